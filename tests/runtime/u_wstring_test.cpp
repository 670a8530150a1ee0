// The wide-text flag and length of the wide-text helpers.
#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
