// The kit's readers of tables held in memory: signed bytes and words, the
// two-word values and the hand-made decoder of IEEE singles.
#include <cstring>

#include <gtest/gtest.h>

#include "chart/u_chart_cache.h"

namespace {

struct WordCase {
  UCHAR bytes[2];
  SINT value;
};

TEST(ChartMemoryReaders, WordsAreSignedLittleEndian) {
  const WordCase cases[] = {
      {{0xFF, 0x7F}, 32767}, {{0x00, 0x80}, -32768}, {{0xFF, 0xFF}, -1}, {{0x01, 0x00}, 1},
      {{0x00, 0x00}, 0},     {{0x34, 0x12}, 0x1234}, {{0xFF, 0x00}, 255}, {{0x00, 0x01}, 256},
  };
  for (const WordCase& c : cases) {
    UCHAR bytes[2] = {c.bytes[0], c.bytes[1]};
    UCHAR* cursor = bytes;
    EXPECT_EQ(ch_ReadWordCache(&cursor), c.value) << int(c.bytes[0]) << " " << int(c.bytes[1]);
    EXPECT_EQ(cursor, bytes + 2);
  }
}

TEST(ChartMemoryReaders, BytesAreSigned) {
  UCHAR bytes[] = {0x7F, 0x80, 0xFF, 0x00};
  UCHAR* cursor = bytes;
  EXPECT_EQ(ch_ReadByteCache(&cursor), 127);
  EXPECT_EQ(ch_ReadByteCache(&cursor), -128);
  EXPECT_EQ(ch_ReadByteCache(&cursor), -1);
  EXPECT_EQ(ch_ReadByteCache(&cursor), 0);
  EXPECT_EQ(cursor, bytes + 4);
}

struct DblCase {
  UCHAR bytes[4];
  U32 value;
};

// Low word plus high word times 65536, each signed: a second byte of 0x80
// or more takes 65536 off the plain little-endian value.
TEST(ChartMemoryReaders, DoubleWordsAddTwoSignedWords) {
  const DblCase cases[] = {
      {{0x00, 0x80, 0x00, 0x00}, 0xFFFF8000u}, {{0xFF, 0x7F, 0x00, 0x00}, 0x00007FFFu},
      {{0x00, 0x00, 0x01, 0x00}, 0x00010000u}, {{0x00, 0x80, 0x01, 0x00}, 0x00008000u},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFEFFFFu}, {{0x78, 0x56, 0x34, 0x12}, 0x12345678u},
      {{0x00, 0x00, 0x00, 0x80}, 0x80000000u}, {{0x00, 0x80, 0x00, 0x80}, 0x7FFF8000u},
  };
  for (const DblCase& c : cases) {
    UCHAR bytes[4];
    std::memcpy(bytes, c.bytes, 4);
    UCHAR* cursor = bytes;
    EXPECT_EQ(ch_GetChUDblWordCache(&cursor), c.value) << std::hex << c.value;
    EXPECT_EQ(cursor, bytes + 4);
    cursor = bytes;
    EXPECT_EQ(ch_GetChSDblWordCache(&cursor), static_cast<SLONG>(c.value)) << std::hex << c.value;
  }
}

bool all_ones(double v) {
  unsigned char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  for (unsigned char x : b) {
    if (x != 0xFF) return false;
  }
  return true;
}

// The four bytes of a single with this sign, biased exponent and mantissa.
void single_bytes(UCHAR out[4], U32 sign, U32 exponent, U32 mantissa) {
  const U32 bits = (sign << 31) | (exponent << 23) | mantissa;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UCHAR>(bits >> (8 * i));
}

float as_float(const UCHAR b[4]) {
  const U32 bits = b[0] | b[1] << 8 | b[2] << 16 | static_cast<U32>(b[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(ChartMemoryReaders, FloatOfOneAndZero) {
  UCHAR one[] = {0x00, 0x00, 0x80, 0x3F};
  UCHAR* cursor = one;
  EXPECT_EQ(ch_ReadFloatCache(&cursor), 1.0);
  EXPECT_EQ(cursor, one + 4);
  UCHAR zero[] = {0, 0, 0, 0};
  cursor = zero;
  EXPECT_EQ(ch_ReadFloatCache(&cursor), 0.0);
  // 2^40: out of the decoder's range.
  UCHAR big[4];
  single_bytes(big, 0, 127 + 40, 0);
  cursor = big;
  EXPECT_TRUE(all_ones(ch_ReadFloatCache(&cursor)));
}

// Exponents 96 to 158 decode to the host's value of the bytes; 95, 159 and
// every other but 0 to the all-0xFF value; 0 to 0.0.
TEST(ChartMemoryReaders, FloatExponentsAtTheDecodersBounds) {
  struct Case {
    U32 exponent;
    bool exact;
  };
  const Case cases[] = {{0, false},   {1, false},   {94, false},  {95, false},  {96, true},   {97, true},
                        {126, true},  {127, true},  {128, true},  {157, true},  {158, true},  {159, false},
                        {160, false}, {167, false}, {254, false}, {255, false}};
  const U32 mantissas[] = {0, 1, 0x400000, 0x7FFFFF, 0x123456};
  for (const Case& c : cases) {
    for (U32 sign = 0; sign < 2; ++sign) {
      for (U32 m : mantissas) {
        UCHAR b[4];
        single_bytes(b, sign, c.exponent, m);
        UCHAR* cursor = b;
        const double v = ch_ReadFloatCache(&cursor);
        EXPECT_EQ(cursor, b + 4);
        if (c.exact) {
          EXPECT_EQ(v, static_cast<double>(as_float(b))) << "exponent " << c.exponent << " mantissa " << m;
        } else if (c.exponent == 0) {
          EXPECT_EQ(v, 0.0) << "mantissa " << m;
        } else {
          EXPECT_TRUE(all_ones(v)) << "exponent " << c.exponent << " sign " << sign << " mantissa " << m;
        }
      }
    }
  }
}

}  // namespace
