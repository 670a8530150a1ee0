// CRCs, Base64, hexadecimal text, base-36 digits, the byte swap and the block
// copy. The CRC, Base64 and hex results are checked against Python's binascii,
// base64 and zlib, run at test time over the table of tools/checksum_reference.py.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/base64.h"
#include "runtime/ccittcrc.h"
#include "runtime/dd_util.h"
#include "runtime/h_memory.h"
#include "runtime/u_crc16.h"
#include "runtime/u_crcst.h"
#include "runtime/u_hex.h"
#include "support/command_output.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<U8>;

// One line of the script's table. has_crc32 is kept apart because every 32-bit value, 0 included,
// is a possible CRC; crc32 means something only when it is set.
struct Reference {
  Bytes data;
  U16 crc16_xmodem = 0;
  U16 crc16_register = 0;
  U16 crc16_ccitt_false = 0;
  std::string base64;
  std::string hex;
  U32 crc32_start = 0;
  bool has_crc32 = false;
  U32 crc32 = 0;
};

Bytes from_hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<U8>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The table writes "-" for an empty field, because reading with >> splits at white space and could
// never deliver an empty string.
std::string field(const std::string& f) { return f == "-" ? std::string() : f; }

// Runs the reference script and parses its table; fails the test on any error.
std::vector<Reference> load_references() {
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tools/checksum_reference.py";
  std::string output;
  EXPECT_EQ(test_support::command_output(cmd, &output), 0) << cmd;

  std::vector<Reference> refs;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string data, xmodem, reg, ccitt, b64, hex, start, crc32;
    // All eight fields must be there. A short line fails the test but is skipped, so the remaining
    // lines are still parsed.
    if (!(in >> data >> xmodem >> reg >> ccitt >> b64 >> hex >> start >> crc32)) {
      ADD_FAILURE() << "bad reference line: " << line;
      continue;
    }
    Reference r;
    r.data = from_hex(field(data));
    r.crc16_xmodem = static_cast<U16>(std::stoul(xmodem, nullptr, 16));
    r.crc16_register = static_cast<U16>(std::stoul(reg, nullptr, 16));
    r.crc16_ccitt_false = static_cast<U16>(std::stoul(ccitt, nullptr, 16));
    r.base64 = field(b64);
    r.hex = field(hex);
    r.crc32_start = static_cast<U32>(std::stoul(start, nullptr, 16));
    r.has_crc32 = crc32 != "-";
    if (r.has_crc32) {
      r.crc32 = static_cast<U32>(std::stoul(crc32, nullptr, 16));
    }
    refs.push_back(std::move(r));
  }
  return refs;
}

// The script runs once, at the first call, and the tests share the parsed table. A reference is
// returned so that looping over it does not copy all the rows.
const std::vector<Reference>& references() {
  static const std::vector<Reference> refs = load_references();
  return refs;
}

// ---- Against the independent implementation ----

TEST(ChecksumReference, TableIsLoaded) {
  // The table holds fixed and random inputs; an empty read means the script
  // did not run and every other reference test would pass vacuously.
  ASSERT_GE(references().size(), 20u);
}

TEST(ChecksumReference, TableCrc16RegisterAndXmodem) {
  for (const Reference& r : references()) {
    SCOPED_TRACE(r.hex);
    // The CRC routine takes a pointer to writable bytes, so it gets a copy of the shared row. Its
    // length is a U16, so rows have to stay below 65536 bytes.
    Bytes data = r.data;
    U16 crc = 0xBEEF;  // cleared by the flag
    U_CRC16_vCrc16(&crc, data.data(), static_cast<U16>(data.size()), TRUE);
    EXPECT_EQ(crc, r.crc16_register);

    // Two zero bytes push the message through: the CRC-16/XMODEM.
    U8 zeros[2] = {0, 0};
    U_CRC16_vCrc16(&crc, zeros, 2, FALSE);
    EXPECT_EQ(crc, r.crc16_xmodem);

    // Continuing over a split gives the same register.
    const std::size_t half = data.size() / 2;
    // Only the first part passes TRUE; clearing the register again for the second would lose the
    // first half. An empty row makes both parts zero bytes long.
    U16 split = 0;
    U_CRC16_vCrc16(&split, data.data(), static_cast<U16>(half), TRUE);
    U_CRC16_vCrc16(&split, data.data() + half, static_cast<U16>(data.size() - half), FALSE);
    EXPECT_EQ(split, r.crc16_register);
  }
}

TEST(ChecksumReference, TableCcittCrcIsCcittFalse) {
  for (const Reference& r : references()) {
    SCOPED_TRACE(r.hex);
    EXPECT_EQ(ccittcrc_Calculate(r.data.data(), static_cast<U16>(r.data.size())), r.crc16_ccitt_false);
    // Cutting at a third gives parts of different length. For rows under three bytes the first
    // part is empty, so the update then starts from the bare initial value.
    const std::size_t cut = r.data.size() / 3;
    const U16 first = ccittcrc_Calculate(r.data.data(), static_cast<U16>(cut));
    EXPECT_EQ(ccittcrc_Update(r.data.data() + cut, static_cast<U16>(r.data.size() - cut), first), r.crc16_ccitt_false);
  }
}

TEST(ChecksumReference, TableCrc32Words) {
  // Counts the rows really compared, since a table without any CRC-32 column values would
  // otherwise skip every row and pass.
  int checked = 0;
  for (const Reference& r : references()) {
    if (!r.has_crc32) {
      continue;
    }
    SCOPED_TRACE(r.hex);
    // The words carry the data most significant byte first.
    std::vector<U32> words(r.data.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
      // Bytes 12 34 56 78 become the word 0x12345678 whatever the host's byte order, because the
      // word is built by shifts and not by copying memory.
      words[i] = (static_cast<U32>(r.data[4 * i]) << 24) | (static_cast<U32>(r.data[4 * i + 1]) << 16) |
                 (static_cast<U32>(r.data[4 * i + 2]) << 8) | r.data[4 * i + 3];
    }
    EXPECT_EQ(U_CRCST_u32Calc(r.crc32_start, words.data(), static_cast<int>(words.size())), r.crc32);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

TEST(ChecksumReference, TableBase64BothWays) {
  for (const Reference& r : references()) {
    SCOPED_TRACE(r.hex);
    Bytes data = r.data;
    char* text = BASE64_pcEncode(data.data(), static_cast<int>(data.size()));
    // No text is made for empty input, so the row ends here and its decoding is skipped too.
    if (data.empty()) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), r.base64);
    EXPECT_EQ(BASE64_bIsBase64(text), TRUE);
    H_MEMORY_vFree(text);

    int count = -1;
    // Decodes the script's text and not the encoder's own output, so an error shared by encoder
    // and decoder cannot hide. The count starts at -1 to show that the call sets it.
    U8* bytes = BASE64_pu8Decode(r.base64.c_str(), &count);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(count, static_cast<int>(data.size()));
    EXPECT_EQ(0, std::memcmp(bytes, data.data(), data.size()));
    H_MEMORY_vFree(bytes);
  }
}

TEST(ChecksumReference, TableHexBothWays) {
  for (const Reference& r : references()) {
    SCOPED_TRACE(r.hex);
    const U32 n = static_cast<U32>(r.data.size());
    // One spare byte filled with '#' reveals a terminator or any other write past the 2 * n
    // digits; the way back uses 0x5A for the same purpose.
    std::vector<U8> text(2 * n + 1, '#');
    U_HEX_v2ASCII(r.data.data(), text.data(), n);
    EXPECT_EQ(std::string(text.begin(), text.end() - 1), r.hex);
    EXPECT_EQ(text.back(), '#') << "no terminator is written";

    std::string lower = r.hex;
    for (char& c : lower) {
      // The cast matters because std::tolower is undefined for negative values other than EOF,
      // which a plain char can hold.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string& hex : {r.hex, lower}) {
      Bytes back(n + 1, 0x5A);
      U_HEX_v2Hex(reinterpret_cast<const U8*>(hex.data()), back.data(), n);
      EXPECT_EQ(Bytes(back.begin(), back.end() - 1), r.data) << hex;
      EXPECT_EQ(back.back(), 0x5A);
    }
  }
}

// ---- The documented values and edge cases ----

TEST(Crc16, AbcRegisterAndXmodemValue) {
  U8 abc[] = {'a', 'b', 'c'};
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, abc, 3, TRUE);
  EXPECT_EQ(crc, 0x1EE4);
  U8 zeros[2] = {0, 0};
  // The register lags two bytes behind the message, so feeding two zeros turns 0x1EE4 into the
  // usual XMODEM value 0x9DD6.
  U_CRC16_vCrc16(&crc, zeros, 2, FALSE);
  EXPECT_EQ(crc, 0x9DD6);
}

TEST(Crc16, TableEntryOneIsThePolynomial) {
  // Register 0x0100 fed with 0: the shifted-out high byte 1 selects entry 1.
  EXPECT_EQ(U_CRC16_u16CrcByte(0x00, 0x0100), 0x1021);
  // With a high byte of 0 the table adds nothing, and the new byte simply moves in at the low end.
  EXPECT_EQ(U_CRC16_u16CrcByte(0x5A, 0x0000), 0x005A);
}

// From a cleared register the two bytes just shift in: 0x1234 gives 0x0012, then 0x1234. The start
// value 0x7777 proves that the flag does the clearing.
TEST(Crc16, HighLowFeedsHighByteFirst) {
  for (U16 value : {U16{0}, U16{1}, U16{0x1234}, U16{0xA55A}, U16{0xFFFF}}) {
    U16 crc = 0x7777;
    U16 v = value;
    U_CRC16_vCrcU16HighLow(&crc, &v, TRUE);
    EXPECT_EQ(crc, value) << "a cleared register then equals the value";

    // Continuing: the same as feeding the two bytes, high first.
    U16 a = 0x3C3C;
    U16 b = 0x3C3C;
    U_CRC16_vCrcU16HighLow(&a, &v, FALSE);
    U8 bytes[2] = {static_cast<U8>(value >> 8), static_cast<U8>(value & 0xFF)};
    U_CRC16_vCrc16(&b, bytes, 2, FALSE);
    EXPECT_EQ(a, b) << value;
  }
}

// With a count of 0 the pointer is not read, so null is allowed, but the clear flag still takes
// effect.
TEST(Crc16, ZeroBytesLeaveOrClearTheRegister) {
  U16 crc = 0x4321;
  U_CRC16_vCrc16(&crc, nullptr, 0, FALSE);
  EXPECT_EQ(crc, 0x4321);
  U_CRC16_vCrc16(&crc, nullptr, 0, TRUE);
  EXPECT_EQ(crc, 0);
}

TEST(CcittCrc, AbcAndEmptyInputs) {
  const U8 abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(ccittcrc_Calculate(abc, 3), 0x514A);
  // With no bytes the start value 0xFFFF comes back as it is, so nothing is inverted at the end.
  // That is what lets ccittcrc_Update continue from an earlier result.
  EXPECT_EQ(ccittcrc_Calculate(abc, 0), 0xFFFF);
  EXPECT_EQ(ccittcrc_Update(abc, 0, 0x1234), 0x1234);
}

TEST(Crc32Words, CheckValueAndZeroLength) {
  // "123456789" padded is not whole words; "1234" "5678" is.
  U32 words[2] = {0x31323334u, 0x35363738u};
  const U32 whole = U_CRCST_u32Calc(0xFFFFFFFFu, words, 2);
  // The result of one call is the start value of the next, so a block may be processed in pieces.
  // A count of zero or less hands the start value back.
  EXPECT_EQ(U_CRCST_u32Calc(U_CRCST_u32Calc(0xFFFFFFFFu, words, 1), words + 1, 1), whole);
  EXPECT_EQ(U_CRCST_u32Calc(0xCAFEF00Du, words, 0), 0xCAFEF00Du);
  EXPECT_EQ(U_CRCST_u32Calc(0xCAFEF00Du, words, -3), 0xCAFEF00Du);
  // A single zero word from 0 stays 0 (no inversion is applied).
  U32 zero = 0;
  EXPECT_EQ(U_CRCST_u32Calc(0, &zero, 1), 0u);
  // The word 1 from 0: the polynomial itself (table entry 1).
  U32 one = 1;
  EXPECT_EQ(U_CRCST_u32Calc(0, &one, 1), 0x04C11DB7u);
}

TEST(Base64, EncodePaddingCases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A last group of one byte gives two characters and "==", one of two bytes gives three and "=",
  // and a full group takes no padding.
  const Case cases[] = {{"abc", "YWJj"},      {"a", "YQ=="},         {"ab", "YWI="},
                        {"abcd", "YWJjZA=="}, {"abcde", "YWJjZGU="}, {"abcdef", "YWJjZGVm"}};
  for (const Case& c : cases) {
    Bytes in(c.in, c.in + std::strlen(c.in));
    char* text = BASE64_pcEncode(in.data(), static_cast<int>(in.size()));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.out);
    H_MEMORY_vFree(text);
  }
}

TEST(Base64, EncodeRefusesNullAndEmpty) {
  U8 byte = 1;
  EXPECT_EQ(BASE64_pcEncode(nullptr, 3), nullptr);
  EXPECT_EQ(BASE64_pcEncode(&byte, 0), nullptr);
  EXPECT_EQ(BASE64_pcEncode(&byte, -1), nullptr);
}

TEST(Base64, DecodeCounts) {
  struct Case {
    const char* text;
    int count;
    const char* bytes;
  };
  // Four characters carry three bytes; two left over carry one byte and three carry two. A single
  // one holds just 6 bits and is dropped. Empty text is valid and gives a block with a count of 0,
  // unlike null text.
  const Case cases[] = {
      {"YWJjZA==", 4, "abcd"},
      {"YWJjZGU=", 5, "abcde"},
      {"YWJj", 3, "abc"},
      {"YWJjZA", 4, "abcd"},    // padding missing: the third character is missing
      {"YWJjZGU", 5, "abcde"},  // the fourth is missing
      {"YWJjZ", 3, "abc"},      // a lone character carries no byte
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int count = -1;
    U8* bytes = BASE64_pu8Decode(c.text, &count);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(count, c.count);
    // The string is built from the count, so the check does not depend on a terminator after the
    // decoded bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(count)), c.bytes);
    H_MEMORY_vFree(bytes);
  }
}

TEST(Base64, DecodeNullText) {
  // Starts at a value the call must overwrite: a refused text also sets the count, so callers
  // never see an old one.
  int count = 99;
  EXPECT_EQ(BASE64_pu8Decode(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(Base64, TooLongIsRefusedNotFatal) {
  // The largest block holds 819,896 bytes: 273,298 groups of three decode,
  // one more group is refused with a null and a count of 0.
  std::string text(4 * 273298, 'A');
  int count = -1;
  U8* bytes = BASE64_pu8Decode(text.c_str(), &count);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(count, 3 * 273298);
  H_MEMORY_vFree(bytes);

  text.append(4, 'A');
  count = -1;
  EXPECT_EQ(BASE64_pu8Decode(text.c_str(), &count), nullptr);
  EXPECT_EQ(count, 0);

  // Encoding: 614,919 bytes make 819,892 characters and the terminator; one
  // byte more needs 819,897.
  std::vector<U8> data(614920, 0x5A);
  char* encoded = BASE64_pcEncode(data.data(), 614919);
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(std::strlen(encoded), 819892u);
  H_MEMORY_vFree(encoded);
  EXPECT_EQ(BASE64_pcEncode(data.data(), 614920), nullptr);
}

TEST(Base64, IsBase64Table) {
  struct Case {
    const char* text;
    BOOLEAN expected;
  };
  // The check is about form: a length divisible by four, characters of the alphabet, and no '=' at
  // the start of a group. Padding in the middle of a group passes, so TRUE does not promise
  // well-formed padding. Empty text passes, null does not.
  const Case cases[] = {
      {"", TRUE},          {"YWJjZ", FALSE}, {"=WJj", FALSE}, {"Y=Jj", TRUE}, {"YW=j", TRUE},     {"YWJjZA==", TRUE},
      {"YWJj=A==", FALSE}, {"YW J", FALSE},  {"YWJ*", FALSE}, {"+/+/", TRUE}, {"YWJjZGU=", TRUE}, {"YWJ\x80", FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BASE64_bIsBase64(c.text), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(BASE64_bIsBase64(nullptr), FALSE);
}

TEST(Hex, UpperCaseOutAndMixedCaseIn) {
  const U8 in = 0xA5;
  U8 text[2] = {0, 0};
  U_HEX_v2ASCII(&in, text, 1);
  EXPECT_EQ(text[0], 'A');
  EXPECT_EQ(text[1], '5');

  for (const char* pair : {"a5", "A5"}) {
    U8 out = 0;
    U_HEX_v2Hex(reinterpret_cast<const U8*>(pair), &out, 1);
    EXPECT_EQ(out, 0xA5) << pair;
  }
  // The 22 characters form 11 pairs and cover every digit in both cases; the letters must give the
  // same bytes either way.
  const char* all = "0123456789abcdefABCDEF";
  U8 out[11] = {};
  U_HEX_v2Hex(reinterpret_cast<const U8*>(all), out, 11);
  const U8 expected[11] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(0, std::memcmp(out, expected, 11));
}

TEST(Base36, DigitValues) {
  struct Case {
    char c;
    U32 value;
  };
  // '/', ':', '@' and '[' are the direct neighbours of the digit and capital ranges and catch a
  // bound that is off by one. The top bit is ignored, so 0x80 | 'Z' is still 35. Anything else
  // gives 0, which cannot be told from the digit '0'.
  const Case cases[] = {
      {'0', 0},
      {'9', 9},
      {'A', 10},
      {'L', 21},
      {'N', 23},
      {'G', 16},
      {'Z', 35},
      {'z', 0},
      {'a', 0},
      {' ', 0},
      {'/', 0},
      {':', 0},
      {'@', 0},
      {'[', 0},
      {'\0', 0},
      {static_cast<char>(0x80 | 'Z'), 35},
      {static_cast<char>(0x80 | '7'), 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DD_UTIL_XlatCapNumeric(c.c), c.value) << static_cast<int>(c.c);
  }
}

TEST(Base36, FormIsTheInverseOfXlat) {
  EXPECT_EQ(DD_UTIL_FormCapNumeric(35), 'Z');
  EXPECT_EQ(DD_UTIL_FormCapNumeric(10), 'A');
  EXPECT_EQ(DD_UTIL_FormCapNumeric(0), '0');
  EXPECT_EQ(DD_UTIL_FormCapNumeric(9), '9');
  for (U32 v = 0; v < 36; ++v) {
    EXPECT_EQ(DD_UTIL_XlatCapNumeric(DD_UTIL_FormCapNumeric(v)), v);
  }
  // The settings store's slot of "SLNG".
  const char* name = "SLNG";
  // The first letter does not count: L, N and G give 21 * 1296 + 23 * 36 + 16 = 27216 + 828 + 16 =
  // 28060.
  EXPECT_EQ(
      DD_UTIL_XlatCapNumeric(name[1]) * 1296 + DD_UTIL_XlatCapNumeric(name[2]) * 36 + DD_UTIL_XlatCapNumeric(name[3]),
      28060u);
}

TEST(EndianSwap, ReversesTheFourBytes) {
  // The lowest byte, 0x78, ends up on top. Swapping twice restores the word, as the last check
  // shows, so one function serves both directions.
  EXPECT_EQ(DD_UTIL_EndianSwap(0x12345678u), 0x78563412u);
  EXPECT_EQ(DD_UTIL_EndianSwap(0x00001234u), 0x34120000u);
  EXPECT_EQ(DD_UTIL_EndianSwap(0xFF000001u), 0x010000FFu);
  const U32 w = 0xA1B2C3D4u;
  EXPECT_EQ(DD_UTIL_EndianSwap(DD_UTIL_EndianSwap(w)), w);
}

// ---- Block copy ----

// Copies n bytes between offsets of two guarded buffers and checks that the
// range arrived, nothing around it moved, and dest came back.
// Copies n bytes between offset buffers with guards around the target and
// tells what went wrong, if anything.
testing::AssertionResult check_copy(int n, std::size_t src_off, std::size_t dst_off) {
  constexpr std::size_t kGuard = 48;
  // A negative n is taken as 0 here; converted directly to size_t it would become a huge size for
  // the vectors and the comparison.
  const std::size_t span = static_cast<std::size_t>(n > 0 ? n : 0);
  std::vector<U8> src(span + src_off + 2 * kGuard);
  std::vector<U8> dst(span + dst_off + 2 * kGuard, 0xEE);
  for (std::size_t i = 0; i < src.size(); ++i) {
    // The factor 131 is odd, so neighbouring bytes differ and the pattern repeats only after 256
    // bytes; a copy shifted by a few bytes is noticed.
    src[i] = static_cast<U8>(i * 131 + 7);
  }
  // The guard of 48 is a multiple of 16, so the offset alone decides how the pointer lies relative
  // to the buffer's start, modulo 16.
  U8* d = dst.data() + kGuard + dst_off;
  const U8* s = src.data() + kGuard + src_off;
  if (DD_UTIL_Memcpy(d, s, n) != d) return testing::AssertionFailure() << "the target is not returned";
  if (std::memcmp(d, s, span) != 0) return testing::AssertionFailure() << "the copy differs";
  // Walks the whole target buffer, guards and offset gap included, so a stray write before the
  // start is found as well as one past the end.
  for (std::size_t i = 0; i < dst.size(); ++i) {
    const bool inside = i >= kGuard + dst_off && i < kGuard + dst_off + span;
    if (!inside && dst[i] != 0xEE) return testing::AssertionFailure() << "byte " << i << " outside the copy changed";
  }
  return testing::AssertionSuccess();
}

TEST(Memcpy, EveryAlignmentAndShortCount) {
  // Runs 81 counts with 6 source and 16 target offsets, 7776 copies in all. The helper returns a
  // result instead of checking itself, so the failure message can name the combination.
  for (int n = 0; n <= 80; ++n) {
    for (std::size_t s = 0; s < 16; s += 3) {
      for (std::size_t d = 0; d < 16; ++d) {
        EXPECT_TRUE(check_copy(n, s, d)) << "n " << n << " src+" << s << " dst+" << d;
      }
    }
  }
}

TEST(Memcpy, LongCopies) {
  // Block-sized and odd lengths up to a whole 800 × 480 RGB565 page.
  for (int n : {352, 353, 383, 384, 415, 1000, 4096 + 7, 800 * 480 * 2 + 13}) {
    // The source offset stays at 5 while the target moves, so source and target are offset
    // differently in every case. The longest copy is 768,000 + 13 bytes, which leaves an odd tail
    // after any block size that is a power of two.
    for (std::size_t d : {std::size_t{0}, std::size_t{1}, std::size_t{15}}) {
      EXPECT_TRUE(check_copy(n, 5, d)) << "n " << n << " dst+" << d;
    }
  }
}

TEST(Memcpy, ZeroAndNegativeCountsCopyNothing) {
  U8 dst[4] = {1, 2, 3, 4};
  const U8 src[4] = {9, 9, 9, 9};
  EXPECT_EQ(DD_UTIL_Memcpy(dst, src, 0), dst);
  // A negative count must not be treated as an unsigned length; the target is still returned, as
  // for any other count.
  EXPECT_EQ(DD_UTIL_Memcpy(dst, src, -5), dst);
  EXPECT_EQ(dst[0], 1);
  EXPECT_EQ(dst[3], 4);
}

}  // namespace
