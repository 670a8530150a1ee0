// Text from outside in the log and the settings testing aid: bytes that are
// not printable are shown escaped, and an item of TORVEX_NVR_SET that is not
// "ID=decimal" is refused with its reason instead of being read as 0.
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
    U32 value;
    const char* why;
  };
  const Case cases[] = {
      {"SCFO=5", true, 5, nullptr},
      {"SUDS=0", true, 0, nullptr},
      {"SUDS=4294967295", true, 4294967295u, nullptr},
      {"SUDS=0004294967295", true, 4294967295u, nullptr},
      {"SUDS=4294967296", false, 0, "the value exceeds 4294967295"},
      {"SUDS=99999999999999999999999", false, 0, "the value exceeds 4294967295"},
      {"SUDS=", false, 0, "the value is missing"},
      {"SUDS", false, 0, "no '=' and value"},
      {"", false, 0, "empty"},
      {"SUD=1", false, 0, "the id is not four characters"},
      {"SUDSX=1", false, 0, "the id is not four characters"},
      {"=1", false, 0, "the id is not four characters"},
      {"SU S=1", false, 0, "the id holds a character other than a letter, digit or '_'"},
      {"SU\x01S=1", false, 0, "the id holds a character other than a letter, digit or '_'"},
      {"SUDS=-1", false, 0, "the value is not a decimal number"},
      {"SUDS=+1", false, 0, "the value is not a decimal number"},
      {"SUDS=0x10", false, 0, "the value is not a decimal number"},
      {"SUDS=1 ", false, 0, "the value is not a decimal number"},
      {"SUDS=1=2", false, 0, "the value is not a decimal number"},
  };
  for (const Case& c : cases) {
    FOURCHARID id = 0;
    U32 value = 0xA5A5A5A5u;
    const char* why = nullptr;
    EXPECT_EQ(c.ok ? TRUE : FALSE, T_NVRAM_bReadTestItem(c.item, &id, &value, &why)) << c.item;
    if (c.ok) {
      EXPECT_EQ(MAKE_FOURCHARID(c.item[0], c.item[1], c.item[2], c.item[3]), id) << c.item;
      EXPECT_EQ(c.value, value) << c.item;
    } else {
      ASSERT_NE(nullptr, why) << c.item;
      EXPECT_STREQ(c.why, why) << c.item;
      EXPECT_EQ(0xA5A5A5A5u, value) << c.item;
    }
  }
}

}  // namespace
