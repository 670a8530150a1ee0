// The fixed frames the task sends, each re-checked against its checksum rule
// computed here, and the text checksum fill.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmea/t_nmea_frames.h"

namespace {

// The array's size is part of its type; a vector lets one checker take frames of different
// lengths.
template <size_t N>
std::vector<U8> frame_bytes(const std::array<U8, N>& a) {
  return {a.begin(), a.end()};
}

// Checks a UBX frame: sync, its length field against its size, the Fletcher sum.
void expect_ubx(const std::vector<U8>& f, U8 cls, U8 id) {
  // Six bytes of header and two of checksum are the least a frame can have; stopping here keeps
  // the reads below inside it.
  ASSERT_GE(f.size(), 8u);
  EXPECT_EQ(f[0], 0xB5);
  EXPECT_EQ(f[1], 0x62);
  EXPECT_EQ(f[2], cls);
  EXPECT_EQ(f[3], id);
  const size_t len = f[4] + f[5] * 256u;
  // The length is little-endian, so 0x0C 0x00 is 12 and the frame 20 bytes. A mismatch has to stop
  // the check, since the loop below trusts this length.
  ASSERT_EQ(f.size(), len + 8);
  unsigned a = 0, b = 0;
  // Starts at the class byte, leaving out the two sync bytes, and ends with the last payload byte.
  for (size_t i = 2; i < len + 6; ++i) {
    a = (a + f[i]) % 256;
    b = (b + a) % 256;
  }
  EXPECT_EQ(f[len + 6], a);
  EXPECT_EQ(f[len + 7], b);
}

// Checks a SiRF frame: start, big-endian length, 15-bit payload sum, end.
unsigned expect_sirf(const std::vector<U8>& f) {
  EXPECT_EQ(f[0], 0xA0);
  EXPECT_EQ(f[1], 0xA2);
  const size_t len = f[2] * 256u + f[3];
  EXPECT_EQ(f.size(), len + 8);
  unsigned sum = 0;
  for (size_t i = 4; i < 4 + len; ++i) sum += f[i];
  // Keeps the low 15 bits, the same as masking with 0x7FFF.
  sum %= 32768;
  EXPECT_EQ(f[len + 4] * 256u + f[len + 5], sum);
  EXPECT_EQ(f[len + 6], 0xB0);
  EXPECT_EQ(f[len + 7], 0xB3);
  // Handed back so that the caller can also compare it with a literal value.
  return sum;
}

TEST(FixedFrames, GnssConfigurationForBothGlonassChoices) {
  const std::vector<U8> off = frame_bytes(NMEA_aGnssConfig(FALSE));
  const std::vector<U8> on = frame_bytes(NMEA_aGnssConfig(TRUE));
  expect_ubx(off, 0x06, 0x3E);
  expect_ubx(on, 0x06, 0x3E);
  ASSERT_EQ(off.size(), 52u);
  EXPECT_EQ(off[50], 0x1A);
  EXPECT_EQ(off[51], 0x6F);
  // The two extra ones raise the first sum by 2, from 0x1A to 0x1C. The second sum counts a byte
  // once for each position up to the payload's end, 4 for index 46 and 2 for index 48, so 0x6F
  // becomes 0x75.
  EXPECT_EQ(on[50], 0x1C);
  EXPECT_EQ(on[51], 0x75);
  // Only the GLONASS block's enable and signal bytes differ.
  for (size_t i = 0; i < 50; ++i) {
    // Six header bytes, four at the head of the payload, four blocks of eight, then offsets 4 and
    // 6 in the GLONASS block: indexes 46 and 48.
    const bool glonass_flag = i == 6 + 4 + 32 + 4 || i == 6 + 4 + 32 + 6;
    EXPECT_EQ(on[i], glonass_flag ? 1 : off[i]) << i;
    if (glonass_flag) {
      EXPECT_EQ(off[i], 0) << i;
    }
  }
}

TEST(FixedFrames, SirfFramesAndUbxCommands) {
  const std::vector<U8> sw = frame_bytes(kNMEA_SirfSwitchToNmea);
  ASSERT_EQ(sw.size(), 32u);
  EXPECT_EQ(expect_sirf(sw), 0x0127u);
  const std::vector<U8> head = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02};
  EXPECT_EQ(std::vector<U8>(sw.begin(), sw.begin() + 6), head);
  // 38400 baud, big-endian, at the end of the payload.
  EXPECT_EQ(sw[26] * 256u + sw[27], 38400u);

  const std::vector<U8> dgps = frame_bytes(kNMEA_SirfDgpsSource);
  ASSERT_EQ(dgps.size(), 15u);
  // 0x85 + 0x01 already makes 0x86, so the other payload bytes have to be zero.
  EXPECT_EQ(expect_sirf(dgps), 0x86u);
  EXPECT_EQ(dgps[4], 0x85);
  EXPECT_EQ(dgps[5], 0x01);

  const std::vector<U8> program = frame_bytes(kNMEA_UbxProgramOtp);
  const std::vector<U8> program_expected = {0xB5, 0x62, 0x06, 0x41, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x1F,
                                            0xC6, 0xFF, 0xB0, 0xDD, 0xFF, 0x76, 0xF2, 0xFF, 0x2D, 0xE7};
  EXPECT_EQ(program, program_expected);
  expect_ubx(program, 0x06, 0x41);
  const std::vector<U8> reset = frame_bytes(kNMEA_UbxReset);
  // Written out in full, checksum included: 0x06 + 0x04 + 0x04 = 0x0E, and the running sums 6 + 10
  // + 6 * 14 = 100 = 0x64.
  const std::vector<U8> reset_expected = {0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x64};
  EXPECT_EQ(reset, reset_expected);
  expect_ubx(reset, 0x06, 0x04);
}

TEST(ChecksumFill, XorBetweenDollarAndStarAsTwoUpperCaseDigits) {
  struct Case {
    std::string in;
    std::string out;
    // -2 is a marker and not a result: for that case the sum is worked out in the loop and `out`
    // ends at the '*'.
    int sum;
  } cases[] = {
      {"$PUBX,04*XX\r\n", "$PUBX,04*37\r\n", 0x37},
      {"$*", "$*00\r\n", 0},
      {"$PTSI153,5*XX\r\n", "$PTSI153,5*", -2},
      {"$A*", "$A*41\r\n", 0x41},
      {"$a*", "$a*61\r\n", 0x61},
  };
  for (const Case& c : cases) {
    // Zeroed and larger than the input: the copy adds no terminator of its own, and the fill may
    // lengthen the text, "$A*" growing from 3 to 7 characters.
    char buf[64] = {};
    c.in.copy(buf, c.in.size());
    const int sum = NMEA_nFillChecksum(buf);
    if (c.sum == -2) {
      // Checked against the rule here.
      unsigned x = 0;
      for (char ch : std::string("PTSI153,5")) x ^= static_cast<U8>(ch);
      EXPECT_EQ(sum, static_cast<int>(x));
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X\r\n", x);
      EXPECT_EQ(std::string(buf), c.out + hex);
    } else {
      EXPECT_EQ(sum, c.sum) << c.in;
      EXPECT_EQ(std::string(buf), c.out) << c.in;
    }
  }
  char none[16] = "PUBX,04*XX";
  // Without a '$' nothing is written and the placeholder stays; without a '*', as in the next
  // case, the result is -1 too.
  EXPECT_EQ(NMEA_nFillChecksum(none), -1);
  EXPECT_EQ(std::string(none), "PUBX,04*XX");
  char open[16] = "$PUBX,04";
  EXPECT_EQ(NMEA_nFillChecksum(open), -1);
}

}  // namespace
