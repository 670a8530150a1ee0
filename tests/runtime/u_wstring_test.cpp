// The wide-text flag and length of the wide-text helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/u_wstring.h"
#include "runtime/version.h"

namespace {

std::atomic<U32> g_lang{0};
bool read_lang(U32* v) {
  *v = g_lang.load();
  return true;
}

class WStringTest : public ::testing::Test {
 protected:
  void SetUp() override { L_UTILS_vSetLanguageReader(read_lang); }
  void TearDown() override {
    set(LANGUAGE_ENGLISH);
    VERSION_vSetUnicodeLanguageQuery(nullptr);
  }
  static void set(U32 lang) {
    g_lang.store(lang);
    U_WSTRING_vUpdateCurrentLanguage();
  }
};

TEST_F(WStringTest, UnicodeLanguagesAreTheLastFive) {
  for (U32 lang = 0; lang < LANGUAGE_COUNT; ++lang) {
    set(lang);
    EXPECT_EQ(lang >= 22 ? TRUE : FALSE, U_WSTRING_bIsUnicodeLanguage()) << lang;
  }
}

TEST_F(WStringTest, LengthIsBytesBeforeTheZeroUnit) {
  const char wide_ab[] = {0, 'A', 0, 'B', 0, 0};
  const char with_zero_byte[] = {0x4E, 0x00, 0x00, 0x41, 0, 0};  // U+4E00 U+0041: no zero unit until the end
  set(LANGUAGE_ENGLISH);
  EXPECT_EQ(3u, U_WSTRING_u32w_strlen("abc", FALSE));
  EXPECT_EQ(0u, U_WSTRING_u32w_strlen(wide_ab, FALSE));  // narrow: strlen stops at the zero high byte
  EXPECT_EQ(4u, U_WSTRING_u32w_strlen(wide_ab, TRUE));
  set(LANGUAGE_KOREAN);
  EXPECT_EQ(4u, U_WSTRING_u32w_strlen(wide_ab, FALSE));
  EXPECT_EQ(4u, U_WSTRING_u32w_strlen(with_zero_byte, FALSE));
  const char empty[] = {0, 0};
  EXPECT_EQ(0u, U_WSTRING_u32w_strlen(empty, FALSE));
}

// A text of uncertain kind measured in a buffer of its size: the old results
// wherever the buffer holds the byte after the narrow zero byte, and never a
// byte past the buffer.
TEST_F(WStringTest, TextWideLengthKeepsItsResultsInsideTheBuffer) {
  struct Case {
    const char* what;
    std::string bytes;  // the whole buffer
    U32 expected;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"narrow even, room after", "ab\0\0"s, 2},
      {"narrow odd: the unit of its zero byte", "abc\0\0"s, 4},
      {"wide ASCII units", "\0A\0B\0\0"s, 4},
      {"wide with a zero low byte", "\x4E\0\x4E\x8C\0\0"s, 4},
      {"empty", "\0\0"s, 0},
      {"narrow even, buffer ends at its zero", "ab\0"s, 2},
      {"narrow odd, buffer ends at its zero", "abc\0"s, 4},
      {"empty narrow in one byte", "\0"s, 0},
      {"no zero byte in the buffer", "abc"s, 2},
      {"wide ASCII filling the buffer", "\0A\0B"s, 4},
      {"wide ASCII, half a unit left", "\0A\0B\0"s, 4},
      {"wide after an odd zero, cut by the buffer", "\x4E\0\x4E\x8C\x4E"s, 4},
  };
  for (const Case& c : cases) {
    // A heap block of exactly the buffer's size: a read past it is a fault.
    const U32 size = static_cast<U32>(c.bytes.size());
    auto block = std::make_unique<char[]>(size);
    std::memcpy(block.get(), c.bytes.data(), size);
    EXPECT_EQ(c.expected, U_WSTRING_u32TextWideLength(block.get(), size)) << c.what;
  }
}

// The byte after the narrow zero byte is read only when the buffer holds it:
// one byte more and the text reads as wide, one byte less and it is cut.
TEST_F(WStringTest, TextWideLengthAtTheBufferBound) {
  const char wide_ab[] = {0, 'A', 0, 'B', 0, 0};
  EXPECT_EQ(0u, U_WSTRING_u32TextWideLength(wide_ab, 1));  // ends at the first zero byte
  EXPECT_EQ(2u, U_WSTRING_u32TextWideLength(wide_ab, 2));  // the byte after it: wide, cut at the bound
  EXPECT_EQ(2u, U_WSTRING_u32TextWideLength(wide_ab, 3));
  EXPECT_EQ(4u, U_WSTRING_u32TextWideLength(wide_ab, 4));
  EXPECT_EQ(4u, U_WSTRING_u32TextWideLength(wide_ab, 6));
  EXPECT_EQ(0u, U_WSTRING_u32TextWideLength(wide_ab, 0));
}

}  // namespace
