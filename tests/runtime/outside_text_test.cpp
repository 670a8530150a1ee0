// Text from outside in the log and the settings testing aid: bytes that are
// not printable are shown escaped, and an item of TORVEX_NVR_SET that is not
// "ID=decimal" (with a '-' for a signed item) is refused with its reason
// instead of being read as 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/l_utils.h"
#include "runtime/t_nvram.h"

namespace {

std::string escaped(const std::string& text, size_t room = 1024) {
  std::string out(room, '\0');
  const size_t n = L_UTILS_uEscapeForLog(text.c_str(), out.data(), room);
  EXPECT_EQ(n, std::strlen(out.c_str()));
  out.resize(n);
  return out;
}

TEST(LogEscape, BytesThatAreNotPrintableAreShownAsHex) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text 0-9 ~", "plain text 0-9 ~"},
      {"", ""},
      {"a\tb", "a\\x09b"},
      {"line\rfake 0.000 line", "line\\x0Dfake 0.000 line"},
      {"in\nside", "in\\x0Aside"},
      {"ends with its own line end\n", "ends with its own line end\n"},
      {"two\n\n", "two\n\n"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {"del\x7f", "del\\x7F"},
      {"\x01", "\\x01"},
      {"\x1f \x20", "\\x1F  "},
      // Printable UTF-8 stays, from two to four bytes.
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9f", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9f"},
      {"\xc2\xa0", "\xc2\xa0"},  // the first printable two-byte character
      // C1 controls, lone bytes, cut, overlong and surrogate sequences do not.
      {"\xc2\x9f", "\\xC2\\x9F"},
      {"\xe9t\xe9", "\\xE9t\\xE9"},
      {"\xe2\x82", "\\xE2\\x82"},
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xe0\x9f\xbf", "\\xE0\\x9F\\xBF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xff\xfe", "\\xFF\\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, escaped(c.in)) << c.out;
}

TEST(LogEscape, OutputIsCutAtWholeCharactersAndEscapes) {
  // Room for 5 characters and the NUL: an escape of 4 does not fit after 2.
  EXPECT_EQ("ab", escaped("ab\x01", 6));
  EXPECT_EQ("ab\\x01", escaped("ab\x01", 7));
  EXPECT_EQ("abcde", escaped("abcdefgh", 6));
  EXPECT_EQ("a", escaped("a\xe2\x82\xac", 4));  // the euro sign needs 3
  EXPECT_EQ("a\xe2\x82\xac", escaped("a\xe2\x82\xac", 5));
  char one[1] = {'x'};
  EXPECT_EQ(0u, L_UTILS_uEscapeForLog("abc", one, 1));
  EXPECT_EQ('\0', one[0]);
  EXPECT_EQ("", escaped(std::string(), 1));
}

TEST(NvrTestItems, OnlyIdEqualsDecimalIsRead) {
  struct Case {
    const char* item;
    bool ok;
    S64 value;
    const char* why;
  };
  const Case cases[] = {
      {"SCFO=5", true, 5, nullptr},
      {"SUDS=0", true, 0, nullptr},
      {"SUDS=4294967295", true, 4294967295ll, nullptr},
      {"SUDS=0004294967295", true, 4294967295ll, nullptr},
      {"SUDS=4294967296", false, 0, "the value exceeds 4294967295"},
      {"SUDS=99999999999999999999999", false, 0, "the value exceeds 4294967295"},
      // A leading '-' reads a signed value, down to -2147483648.
      {"SNLN=-1", true, -1, nullptr},
      {"SNLN=-0", true, 0, nullptr},
      {"SNLN=-2147483647", true, -2147483647ll, nullptr},
      {"SNLN=-2147483648", true, -2147483648ll, nullptr},
      {"SNLN=-0002147483648", true, -2147483648ll, nullptr},
      {"SNLN=-2147483649", false, 0, "the value is below -2147483648"},
      {"SNLN=-99999999999999999999999", false, 0, "the value is below -2147483648"},
      {"SNLN=-", false, 0, "the value is missing"},
      {"SNLN=--1", false, 0, "the value is not a decimal number"},
      {"SNLN=1-", false, 0, "the value is not a decimal number"},
      {"SNLN=- 1", false, 0, "the value is not a decimal number"},
      {"SUDS=", false, 0, "the value is missing"},
      {"SUDS", false, 0, "no '=' and value"},
      {"", false, 0, "empty"},
      {"SUD=1", false, 0, "the id is not four characters"},
      {"SUDSX=1", false, 0, "the id is not four characters"},
      {"=1", false, 0, "the id is not four characters"},
      {"SU S=1", false, 0, "the id holds a character other than a letter, digit or '_'"},
      {"SU\x01S=1", false, 0, "the id holds a character other than a letter, digit or '_'"},
      {"SUDS=+1", false, 0, "the value is not a decimal number"},
      {"SUDS=0x10", false, 0, "the value is not a decimal number"},
      {"SUDS=1 ", false, 0, "the value is not a decimal number"},
      {"SUDS=1=2", false, 0, "the value is not a decimal number"},
  };
  for (const Case& c : cases) {
    FOURCHARID id = 0;
    S64 value = 0x5A5A5A5A5All;
    const char* why = nullptr;
    EXPECT_EQ(c.ok ? TRUE : FALSE, T_NVRAM_bReadTestItem(c.item, &id, &value, &why)) << c.item;
    if (c.ok) {
      EXPECT_EQ(MAKE_FOURCHARID(c.item[0], c.item[1], c.item[2], c.item[3]), id) << c.item;
      EXPECT_EQ(c.value, value) << c.item;
    } else {
      ASSERT_NE(nullptr, why) << c.item;
      EXPECT_STREQ(c.why, why) << c.item;
      EXPECT_EQ(0x5A5A5A5A5All, value) << c.item;
    }
  }
}

// The value read goes into the item's 32 bits as the item's kind allows: a
// signed item (SNLT, SNLN: Mercator metres) from its smallest to its largest
// value, an unsigned one never below 0.
TEST(NvrTestItems, ValuesFitTheItemsKindAtItsBounds) {
  struct Case {
    S64 value;
    NVR_TEST_ITEM_KIND kind;
    bool ok;
    U32 bits;
    const char* why;
  };
  constexpr S64 kSmallest = -2147483648ll;
  constexpr S64 kLargest = 2147483647ll;
  const Case cases[] = {
      {kSmallest, NVR_TEST_ITEM_SIGNED, true, 0x80000000u, nullptr},
      {kSmallest + 1, NVR_TEST_ITEM_SIGNED, true, 0x80000001u, nullptr},
      {kSmallest - 1, NVR_TEST_ITEM_SIGNED, false, 0, "the value does not fit 32 bits"},
      {-1, NVR_TEST_ITEM_SIGNED, true, 0xFFFFFFFFu, nullptr},
      {0, NVR_TEST_ITEM_SIGNED, true, 0u, nullptr},
      {kLargest - 1, NVR_TEST_ITEM_SIGNED, true, 0x7FFFFFFEu, nullptr},
      {kLargest, NVR_TEST_ITEM_SIGNED, true, 0x7FFFFFFFu, nullptr},
      {kLargest + 1, NVR_TEST_ITEM_SIGNED, false, 0, "the value exceeds 2147483647, the largest of a signed item"},
      {-1, NVR_TEST_ITEM_UNSIGNED, false, 0, "the item is not signed"},
      {kSmallest, NVR_TEST_ITEM_UNSIGNED, false, 0, "the item is not signed"},
      {0, NVR_TEST_ITEM_UNSIGNED, true, 0u, nullptr},
      {kLargest + 1, NVR_TEST_ITEM_UNSIGNED, true, 0x80000000u, nullptr},
      {4294967295ll, NVR_TEST_ITEM_UNSIGNED, true, 0xFFFFFFFFu, nullptr},
      {4294967296ll, NVR_TEST_ITEM_UNSIGNED, false, 0, "the value does not fit 32 bits"},
      // An item not made yet: a '-' makes the value signed, else unsigned.
      {kSmallest, NVR_TEST_ITEM_UNKNOWN, true, 0x80000000u, nullptr},
      {kSmallest - 1, NVR_TEST_ITEM_UNKNOWN, false, 0, "the value does not fit 32 bits"},
      {-1, NVR_TEST_ITEM_UNKNOWN, true, 0xFFFFFFFFu, nullptr},
      {kLargest + 1, NVR_TEST_ITEM_UNKNOWN, true, 0x80000000u, nullptr},
      {4294967295ll, NVR_TEST_ITEM_UNKNOWN, true, 0xFFFFFFFFu, nullptr},
      {4294967296ll, NVR_TEST_ITEM_UNKNOWN, false, 0, "the value does not fit 32 bits"},
  };
  for (const Case& c : cases) {
    U32 bits = 0xA5A5A5A5u;
    const char* why = nullptr;
    EXPECT_EQ(c.ok ? TRUE : FALSE, T_NVRAM_bFitTestValue(c.value, c.kind, &bits, &why))
        << c.value << " kind " << c.kind;
    if (c.ok) {
      EXPECT_EQ(c.bits, bits) << c.value << " kind " << c.kind;
    } else {
      ASSERT_NE(nullptr, why) << c.value;
      EXPECT_STREQ(c.why, why) << c.value << " kind " << c.kind;
      EXPECT_EQ(0xA5A5A5A5u, bits) << c.value;
    }
  }
}

}  // namespace
