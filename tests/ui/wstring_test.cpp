// The wide-text helpers and the code-page converters, checked against the C
// library in the narrow languages and against glibc's iconv (UTF-16BE, and
// the Windows code pages the unit's pages are built on) for the conversions.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/code_pages.h"
#include "runtime/u_wstring.h"
#include "ui/u_unicode.h"
#include "dialog_env.h"

namespace {

using dialog_test::wide;

class WideText : public ::testing::Test {
 protected:
  void SetUp() override { U_WSTRING_vSetUnicodeLanguageForTests(TRUE); }
  void TearDown() override { U_WSTRING_vSetUnicodeLanguageForTests(FALSE); }
};

std::vector<U16> units(const char* p, size_t bytes) {
  std::vector<U16> out;
  for (size_t i = 0; i + 1 < bytes; i += 2)
    out.push_back(static_cast<U16>((static_cast<U8>(p[i]) << 8) | static_cast<U8>(p[i + 1])));
  return out;
}

TEST(WideTextFlag, FollowsTheLanguage) {
  const struct {
    U32 lang;
    BOOLEAN wide;
  } cases[] = {{LANGUAGE_ENGLISH, FALSE},
               {LANGUAGE_TURKISH, FALSE},
               {LANGUAGE_RUSSIAN, FALSE},
               {LANGUAGE_JAPANESE, TRUE},
               {LANGUAGE_CHINESE_TRADITIONAL, TRUE},
               {LANGUAGE_ENGLISH_UNICODE, TRUE}};
  for (const auto& c : cases) {
    dialog_test::set_language(c.lang);
    EXPECT_EQ(U_WSTRING_bIsUnicodeLanguage(), c.wide) << c.lang;
  }
  dialog_test::set_language(LANGUAGE_ENGLISH);
}

TEST(NarrowLanguage, EveryRoutineIsTheCLibraryOne) {
  U_WSTRING_vSetUnicodeLanguageForTests(FALSE);
  char a[32];
  char b[32];
  EXPECT_EQ(U_WSTRING_u32w_strlen("hello", FALSE), 5u);
  std::memset(a, 'x', sizeof(a));
  U_WSTRING_vw_strncpy(a, "hello", 3, FALSE);  // strncpy: three bytes, no terminator
  EXPECT_EQ(std::memcmp(a, "helx", 4), 0);
  U_WSTRING_vw_strncpy(a, "hello", 0, FALSE);
  EXPECT_STREQ(a, "hello");
  U_WSTRING_vw_strncat(a, " world", 3, FALSE);
  EXPECT_STREQ(a, "hello wo");
  U_WSTRING_vw_strncat(a, "!", 0, FALSE);
  EXPECT_STREQ(a, "hello wo!");
  EXPECT_LT(U_WSTRING_s32w_strncmp("AB", "ABC", 0), 0);
  EXPECT_EQ(U_WSTRING_s32w_strncmp("ABX", "ABY", 2), 0);
  EXPECT_EQ(U_WSTRING_pw_strchr(a, 'w'), a + 6);
  EXPECT_EQ(U_WSTRING_pw_strstr(a, "wo"), a + 6);
  U_WSTRING_vAscii2Unicode(b, "abc", 0, FALSE);
  EXPECT_STREQ(b, "abc");
  U_WSTRING_vUnicode2Ascii(b, "xyz", 2, FALSE);  // strncpy: two bytes, no terminator
  EXPECT_EQ(std::memcmp(b, "xyc", 4), 0);
  U_WSTRING_vAscii2UnicodeCat(b, "12", 0);
  EXPECT_STREQ(b, "xyc12");
  char keep[] = "narrow";
  U_WSTRING_vReplaceNarrowWithWide(keep);
  EXPECT_STREQ(keep, "narrow");
  EXPECT_TRUE(U_WSTRING_bIsStringNull(""));
  EXPECT_FALSE(U_WSTRING_bIsStringNull("a"));
}

TEST_F(WideText, LengthCountsBytesBeforeTheZeroUnit) {
  EXPECT_EQ(U_WSTRING_u32w_strlen(wide(u"AB").data(), FALSE), 4u);
  EXPECT_EQ(U_WSTRING_u32w_strlen(wide(u"").data(), FALSE), 0u);
  // A zero byte inside a unit does not end the text.
  EXPECT_EQ(U_WSTRING_u32w_strlen(wide(u"\u4E00\u0100").data(), FALSE), 4u);
}

TEST_F(WideText, BoundedCopyWritesTheTerminatorOnlyBelowTheLimit) {
  const std::string src = wide(u"ABCD");
  char out[12];
  std::memset(out, 0x55, sizeof(out));
  U_WSTRING_vw_strncpy(out, src.data(), 6, FALSE);
  EXPECT_EQ(units(out, 6), (std::vector<U16>{'A', 'B', 'C'}));
  EXPECT_EQ(static_cast<U8>(out[6]), 0x55) << "no terminator at limit 6";
  std::memset(out, 0x55, sizeof(out));
  U_WSTRING_vw_strncpy(out, src.data(), 7, FALSE);
  EXPECT_EQ(units(out, 8), (std::vector<U16>{'A', 'B', 'C', 0}));
  std::memset(out, 0x55, sizeof(out));
  U_WSTRING_vw_strncpy(out, src.data(), 0, FALSE);
  EXPECT_EQ(units(out, 10), (std::vector<U16>{'A', 'B', 'C', 'D', 0}));
}

TEST_F(WideText, BoundedAppendLimitsTheAppendedPart) {
  char out[20];
  const std::string ab = wide(u"AB");
  std::memcpy(out, ab.data(), ab.size());
  U_WSTRING_vw_strncat(out, wide(u"CDE").data(), 4, FALSE);
  EXPECT_EQ(units(out, 8), (std::vector<U16>{'A', 'B', 'C', 'D'}));
  std::memcpy(out, ab.data(), ab.size());
  U_WSTRING_vw_strncat(out, wide(u"CDE").data(), 0, FALSE);
  EXPECT_EQ(units(out, 12), (std::vector<U16>{'A', 'B', 'C', 'D', 'E', 0}));
}

TEST_F(WideText, ComparisonIsUnitWiseOverTheLongerText) {
  EXPECT_EQ(U_WSTRING_s32w_strncmp(wide(u"AB").data(), wide(u"ABC").data(), 0), -0x43);
  EXPECT_EQ(U_WSTRING_s32w_strncmp(wide(u"ABC").data(), wide(u"ABC").data(), 0), 0);
  EXPECT_EQ(U_WSTRING_s32w_strncmp(wide(u"AB").data(), wide(u"XY").data(), 1), 0);
  EXPECT_EQ(U_WSTRING_s32w_strncmp(wide(u"ABX").data(), wide(u"ABY").data(), 4), 0);
  EXPECT_GT(U_WSTRING_s32w_strncmp(wide(u"\u4E2D").data(), wide(u"A").data(), 0), 0);
}

TEST_F(WideText, SearchesFindUnitsAndTexts) {
  const std::string t = wide(u"ABCBC");
  EXPECT_EQ(U_WSTRING_pw_strchr(t.data(), 'C'), t.data() + 4);
  EXPECT_EQ(U_WSTRING_pw_strchr(t.data(), 0), t.data() + 10);
  EXPECT_EQ(U_WSTRING_pw_strchr(t.data(), 'Z'), nullptr);
  EXPECT_EQ(U_WSTRING_pw_strstr(t.data(), wide(u"").data()), t.data());
  EXPECT_EQ(U_WSTRING_pw_strstr(t.data(), t.data()), t.data());
  EXPECT_EQ(U_WSTRING_pw_strstr(t.data(), wide(u"BC").data()), t.data() + 2);
  EXPECT_EQ(U_WSTRING_pw_strstr(t.data(), wide(u"ABCBCX").data()), nullptr);
  // Only whole units match: "\u4142" spans the bytes of "A" and "B" but is
  // not at a unit boundary in "\u0041\u4200".
  const std::string odd = wide(u"\u0041\u4200");
  EXPECT_EQ(U_WSTRING_pw_strstr(odd.data(), wide(u"\u4142").data()), nullptr);
}

TEST_F(WideText, WideningAndItsPassThrough) {
  char out[16];
  U_WSTRING_vAscii2Unicode(out, "Abc", 0, FALSE);
  EXPECT_EQ(units(out, 8), (std::vector<U16>{0x41, 0x62, 0x63, 0}));
  const std::string already = wide(u"Hi");
  U_WSTRING_vAscii2Unicode(out, already.data(), 0, FALSE);
  EXPECT_EQ(units(out, 6), (std::vector<U16>{'H', 'i', 0}));
  std::memset(out, 0x55, sizeof(out));
  U_WSTRING_vAscii2Unicode(out, "Abcdef", 6, FALSE);
  EXPECT_EQ(units(out, 6), (std::vector<U16>{'A', 'b', 'c'}));
  EXPECT_EQ(static_cast<U8>(out[6]), 0x55) << "limit reached: no terminator";
}

TEST_F(WideText, NarrowingOfTheSpecialUnits) {
  const std::string t = wide(u"\u0041\u3000\uFF21\u00E9\u00FF\u4E2D\uFDD5");
  char out[16];
  U_WSTRING_vUnicode2Ascii(out, t.data(), 0, FALSE);
  EXPECT_EQ(std::string(out), std::string("A A\xE9__"));
  // A text starting with the ideographic space fails the test: a byte copy.
  const std::string space = wide(u"\u3000A");
  U_WSTRING_vUnicode2Ascii(out, space.data(), 0, FALSE);
  EXPECT_EQ(std::string(out), std::string("\x30"));
  // The limit: at most limit - 1 bytes of source, then the zero byte.
  U_WSTRING_vUnicode2Ascii(out, wide(u"ABCDEF").data(), 7, FALSE);
  EXPECT_STREQ(out, "ABC");
}

TEST_F(WideText, AppendWidensOrPassesThrough) {
  char out[32];
  const std::string ab = wide(u"AB");
  std::memcpy(out, ab.data(), ab.size());
  U_WSTRING_vAscii2UnicodeCat(out, "cd", 0);
  EXPECT_EQ(units(out, 10), (std::vector<U16>{'A', 'B', 'c', 'd', 0}));
  U_WSTRING_vAscii2UnicodeCat(out, wide(u"\u30A2\u30A2").data(), 0);
  EXPECT_EQ(units(out, 14), (std::vector<U16>{'A', 'B', 'c', 'd', 0x30A2, 0x30A2, 0}));
}

TEST_F(WideText, TemplateFilling) {
  struct Case {
    std::u16string tmpl;
    std::vector<std::u16string> args;
    BOOLEAN fixed;
    BOOLEAN brace;
    std::u16string expect;
  } cases[] = {
      {u"Version #", {u"2.1"}, FALSE, FALSE, u"Version 2.1"},
      {u"{x} of {y}", {u"3", u"7"}, FALSE, TRUE, u"3 of 7"},
      {u"#####|", {u"ab"}, TRUE, FALSE, u"ab##|"},
      {u"# and # and #", {u"1"}, FALSE, FALSE, u"1 and # and #"},
      {u"\uFF03\u304C", {u"\u6C34"}, FALSE, FALSE, u"\u6C34\u304C"},
      {u"a{b", {u"Z"}, FALSE, TRUE, u"aZ"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> store;
    for (const auto& a : c.args) store.push_back(wide(a));
    std::vector<char*> ptrs;
    for (auto& s : store) ptrs.push_back(s.data());
    char out[128];
    U_WSTRING_vReplaceCrossHatchWithWString(wide(c.tmpl).data(), out, ptrs.data(), static_cast<int>(ptrs.size()),
                                            c.fixed, c.brace);
    const std::string want = wide(c.expect);
    EXPECT_EQ(std::string(out, want.size()), want) << std::string(c.tmpl.begin(), c.tmpl.end());
  }
}

TEST_F(WideText, TemplateWithNarrowArguments) {
  char a0[] = "12";
  char a1[] = "0\xB0";  // a zero and the degree sign
  char* args[] = {a0, a1};
  char out[64];
  U_WSTRING_vReplaceCrossHatchWithNString(wide(u"# at #").data(), out, args, 2, FALSE, FALSE);
  EXPECT_EQ(std::string(out, 18), wide(u"12 at 0\u00B0"));
  // An empty narrow argument is empty, whatever follows its terminator.
  char empty[] = {0, 'Z', 'Z', 0};
  char* one[] = {empty};
  U_WSTRING_vReplaceCrossHatchWithNString(wide(u"[#]").data(), out, one, 1, FALSE, FALSE);
  EXPECT_EQ(std::string(out, 6), wide(u"[]"));
}

TEST_F(WideText, InPlaceWideningAndNullTest) {
  char text[32] = "Hi";
  U_WSTRING_vReplaceNarrowWithWide(text);
  EXPECT_EQ(units(text, 6), (std::vector<U16>{'H', 'i', 0}));
  U_WSTRING_vReplaceNarrowWithWide(text);  // already wide: unchanged
  EXPECT_EQ(units(text, 6), (std::vector<U16>{'H', 'i', 0}));
  EXPECT_TRUE(U_WSTRING_bIsStringNull(wide(u"").data()));
  EXPECT_FALSE(U_WSTRING_bIsStringNull(wide(u"\u0100").data()));
  EXPECT_TRUE(U_WSTRING_bIsCharEqual(0xFF21, 'A'));
  EXPECT_TRUE(U_WSTRING_bIsCharEqual(0x0041, 'A'));
  EXPECT_FALSE(U_WSTRING_bIsCharEqual(0x0061, 'A'));
}

// The wide-text test on narrow texts that look wide by their first two bytes.
TEST_F(WideText, NarrowTextsThatBeginLikeKatakanaAreNarrow) {
  // Each narrow text sits at the very end of its own heap block, so that a
  // read past its terminator is caught by the address sanitizer.
  const char* narrow[] = {"0\xB0",
                          "0\xB0"
                          "C",
                          "0\xB0"
                          "00.000'N",
                          "0\xBD",
                          "0\xB5"
                          "s",
                          "\xFF"};
  for (const char* n : narrow) {
    const size_t size = std::strlen(n) + 1;
    std::vector<char>* block = new std::vector<char>(n, n + size);
    char out[64];
    U_WSTRING_vAscii2Unicode(out, block->data(), 0, FALSE);
    std::string want;
    for (size_t i = 0; i + 1 < size; ++i) {
      want.push_back(0);
      want.push_back(n[i]);
    }
    want.append(2, '\0');
    if (static_cast<U8>(n[0]) == 0xFF) want = std::string("\0\xFF\0\0", 4);
    EXPECT_EQ(std::string(out, want.size()), want) << n;
    EXPECT_FALSE(U_WSTRING_bIsWideText(block->data())) << n;
    delete block;
  }
}

TEST_F(WideText, RealWideTextsKeepTheirAnswer) {
  const std::u16string texts[] = {u"\u30BD\u30CA\u30FC",  // Katakana word
                                  u"\u30A2\u3002",        // Katakana and a full stop
                                  u"\uFF21\uFF22",       u"\uFDD3Wpt", u"Hello", u""};
  for (const auto& t : texts) {
    const std::string w = wide(t);
    EXPECT_TRUE(U_WSTRING_bIsWideText(w.data()));
    char out[64];
    U_WSTRING_vAscii2Unicode(out, w.data(), 0, FALSE);
    EXPECT_EQ(std::string(out, w.size()), w);
  }
  EXPECT_FALSE(U_WSTRING_bIsWideText("Chart"));
  EXPECT_FALSE(U_WSTRING_bIsWideText("\xE9t\xE9"));
}

// ---- Code pages ----

// iconv of one buffer; empty when the converter refuses it.
std::string iconv_convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(in.size() * 4 + 8, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - ol);
  return out;
}

// Every byte the table maps, through our converter and through iconv from
// the Windows code page the page is built on, to UTF-16BE: the same unit,
// except the unit's own slots (bytes CP1252 leaves undefined, which hold
// Hungarian and Turkish letters, and the CP1251 slots that hold the Croatian
// letters and the degree mark of positions, U+00BA at 0xBA as in page 0).
// Our unit back through U_UNICODE_vToQV gives the byte again.
TEST(CodePages, EveryMappedByteAgreesWithIconvUtf16be) {
  const char* const iconvNames[2] = {"CP1252", "CP1251"};
  const std::vector<U16> ownSlots[2] = {
      {0x0150, 0x0151, 0x0170, 0x0171, 0x0131},
      {0x0106, 0x0107, 0x010C, 0x010D, 0x0110, 0x0111, 0x0160, 0x0161, 0x017D, 0x017E, 0x00BA}};
  ASSERT_GT(UNICODE_TABLE_ROWS, 200);
  for (int col = 0; col < 2; ++col) {
    const U32 lang = col == 0 ? LANGUAGE_ENGLISH : LANGUAGE_RUSSIAN;
    int compared = 0;
    int own = 0;
    for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex) {
      const U8 b = row.charMap[col];
      if (b == 0) continue;
      const char byte[2] = {static_cast<char>(b), 0};
      UCHAR16 ours[2] = {1, 1};
      U_UNICODE_vFromQV(ours, byte, 2, lang);
      ASSERT_EQ(ours[0], row.uniValue);
      ASSERT_EQ(ours[1], 0);
      char back[4] = {};
      U_UNICODE_vToQV(back, ours, 4, lang);
      EXPECT_EQ(static_cast<U8>(back[0]), b) << std::hex << ours[0];
      const std::string be = iconv_convert("UTF-16BE", iconvNames[col], std::string(1, static_cast<char>(b)));
      const bool isOwn = std::find(ownSlots[col].begin(), ownSlots[col].end(), ours[0]) != ownSlots[col].end();
      if (be.size() != 2) {
        EXPECT_TRUE(isOwn) << iconvNames[col] << " refuses byte " << std::hex << int(b);
        ++own;
        continue;
      }
      const U16 theirs = static_cast<U16>((static_cast<U8>(be[0]) << 8) | static_cast<U8>(be[1]));
      if (theirs != ours[0]) {
        EXPECT_TRUE(isOwn) << iconvNames[col] << " byte " << std::hex << int(b) << ": ours " << ours[0] << ", iconv "
                           << theirs;
        ++own;
        continue;
      }
      ++compared;
    }
    EXPECT_GT(compared, 180) << iconvNames[col];
    EXPECT_LE(own, static_cast<int>(ownSlots[col].size())) << iconvNames[col];
  }
}

// Our wide text (big-endian units) of every byte read as Latin-1 is iconv's
// UTF-16BE of it: the widening copy and glibc agree.
TEST(CodePages, WideningAgreesWithIconvLatin1) {
  U_WSTRING_vSetUnicodeLanguageForTests(TRUE);
  std::string all;
  for (int b = 0x20; b <= 0xFE; ++b)
    if (b != 0x7F) all.push_back(static_cast<char>(b));
  std::string ours(all.size() * 2 + 2, '\x55');
  U_WSTRING_vAscii2Unicode(ours.data(), all.c_str(), 0, FALSE);
  const std::string theirs = iconv_convert("UTF-16BE", "ISO-8859-1", all);
  ASSERT_EQ(theirs.size(), all.size() * 2);
  EXPECT_EQ(ours.substr(0, theirs.size()), theirs);
  EXPECT_EQ(ours.substr(theirs.size()), std::string(2, '\0'));
  // And iconv's UTF-16BE narrowed by us gives the bytes back.
  std::string narrow(all.size() + 1, '\x55');
  const std::string wideZ = theirs + std::string(2, '\0');
  U_WSTRING_vUnicode2Ascii(narrow.data(), wideZ.data(), 0, FALSE);
  EXPECT_EQ(std::string(narrow.c_str()), all);
  U_WSTRING_vSetUnicodeLanguageForTests(FALSE);
}

TEST(CodePages, RoundTripOfEveryByteOfBothPages) {
  for (int col = 0; col < 2; ++col) {
    const U32 lang = col == 0 ? LANGUAGE_FRENCH : LANGUAGE_CROATIAN;
    std::string all;
    for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex)
      if (row.charMap[col] != 0) all.push_back(static_cast<char>(row.charMap[col]));
    std::vector<UCHAR16> uni(all.size() + 1);
    U_UNICODE_vFromQV(uni.data(), all.c_str(), static_cast<int>(uni.size()), lang);
    std::string back(all.size() + 1, '\0');
    U_UNICODE_vToQV(back.data(), uni.data(), static_cast<int>(back.size()), lang);
    EXPECT_EQ(std::string(back.c_str()), all) << "page " << col;
    // Widening and narrowing keep every byte of the page as well.
    U_WSTRING_vSetUnicodeLanguageForTests(TRUE);
    for (char c : all) {
      const char one[2] = {c, 0};
      char w[8];
      char n[8];
      U_WSTRING_vAscii2Unicode(w, one, 0, TRUE);
      U_WSTRING_vUnicode2Ascii(n, w, 0, TRUE);
      if (static_cast<U8>(c) == 0xFF) {
        EXPECT_STREQ(n, "_");  // 0x00FF narrows to "_"
      } else {
        EXPECT_EQ(n[0], c) << std::hex << int(static_cast<U8>(c));
      }
    }
    U_WSTRING_vSetUnicodeLanguageForTests(FALSE);
  }
}

TEST(CodePages, InvalidLanguagesAndMissingCharacters) {
  UCHAR16 out[8] = {1, 1, 1};
  U_UNICODE_vFromQV(out, "abc", 8, LANGUAGE_JAPANESE);
  EXPECT_EQ(out[0], 0);
  U_UNICODE_vFromQV(out, "abc", 8, 27);
  EXPECT_EQ(out[0], 0);
  U_UNICODE_vFromQV(out, "abc", 1, LANGUAGE_ENGLISH);
  EXPECT_EQ(out[0], 0);
  // A byte that page 0 does not hold gives ".".
  int unused = 0;
  for (int b = 0x01; b <= 0xFF && unused == 0; ++b) {
    bool held = false;
    for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex) held = held || row.charMap[0] == b;
    if (!held) unused = b;
  }
  ASSERT_NE(unused, 0);
  const char text3[] = {'a', static_cast<char>(unused), 'b', 0};
  U_UNICODE_vFromQV(out, text3, 8, LANGUAGE_ENGLISH);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], u'.');
  EXPECT_EQ(out[2], u'b');
  char text[16];
  const UCHAR16 absent[] = {0x4E2D, 0x6587, 0};
  U_UNICODE_vToQV(text, absent, 16, LANGUAGE_ENGLISH);
  EXPECT_STREQ(text, "U-ERR");
  const UCHAR16 mixed[] = {'A', 0x4E2D, 'B', 0};
  U_UNICODE_vToQV(text, mixed, 16, LANGUAGE_ENGLISH);
  EXPECT_STREQ(text, "AB");
  U_UNICODE_vToQV(text, mixed, 2, LANGUAGE_ENGLISH);
  EXPECT_STREQ(text, "A");
  U_UNICODE_vToQV(text, mixed, 16, LANGUAGE_KOREAN);
  EXPECT_STREQ(text, "U-ERR");
}

}  // namespace

namespace {

// Narrow texts that pass the wide-text test by their first byte (0xFF with a
// non-zero byte, 0xFD with 0xD0-0xFF): taken as wide, they end where their own
// bytes end. Each lies in a block of exactly its bytes and the two zero bytes
// every toolkit buffer ends in, so that a read past it is seen.
TEST_F(WideText, NarrowTextsThatPassTheTestEndWithTheirBytes) {
  struct Case {
    std::vector<U8> narrow;
    std::vector<U16> wide;  // what the wide copy holds before its zero unit
  } cases[] = {
      {{0xFF, 0x41}, {0xFF41}},
      {{0xFF, 0x41, 0x42}, {0xFF41, 0x4200}},
      {{0xFD, 0xD0, 0x61}, {0xFDD0, 0x6100}},
      {{0xFD, 0xFF, 0x61, 0x62, 0x63}, {0xFDFF, 0x6162, 0x6300}},
      {{0xFF, 0x21, 0x00, 0x41}, {0xFF21, 0x0041}},  // a real wide text: read on
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.narrow.begin(), c.narrow.end());
    text.push_back(0);
    text.push_back(0);
    ASSERT_TRUE(U_WSTRING_bIsWideText(text.data()));
    std::vector<char> out(2 * text.size() + 4, 0x55);
    U_WSTRING_vAscii2Unicode(out.data(), text.data(), 0, FALSE);
    const size_t bytes = 2 * c.wide.size();
    EXPECT_EQ(units(out.data(), bytes), c.wide) << c.narrow.size();
    EXPECT_EQ(out[bytes], 0);
    EXPECT_EQ(out[bytes + 1], 0);
    // Appended, the same units follow the wide text already there.
    std::vector<char> joined(2 + 2 * text.size() + 4, 0);
    joined[1] = 'x';
    U_WSTRING_vAscii2UnicodeCat(joined.data(), text.data(), 0);
    EXPECT_EQ(units(joined.data() + 2, bytes), c.wide);
  }
}

TEST_F(WideText, NarrowArgumentsThatPassTheTestAreReadNoFurtherThanTheirZeroByte) {
  // Arguments end in one zero byte: each in a block of exactly its size.
  std::vector<char> odd = {'\xFF', 'A', 'B', 0};
  std::vector<char> even = {'\xFD', '\xE0', 0};
  char* args[2] = {odd.data(), even.data()};
  const std::string templ = wide(u"[#|#]");
  std::vector<char> out(64, 0x55);
  U_WSTRING_vReplaceCrossHatchWithNString(templ.data(), out.data(), args, 2, FALSE, FALSE);
  EXPECT_EQ(units(out.data(), 14), (std::vector<U16>{'[', 0xFF41, 0x4200, '|', 0xFDE0, ']', 0}));
}

TEST_F(WideText, NarrowingATextThatFailsTheTestKeepsToTheLimit) {
  // 0x20AC (the euro sign) fails the wide-text test: the text is copied as
  // narrow bytes, never more than the limit allows.
  const std::string euros = wide(std::u16string(40, u'\u20AC'));
  for (U32 limit : {1u, 2u, 16u, 81u}) {
    std::vector<char> out(limit, 0x55);
    U_WSTRING_vUnicode2Ascii(out.data(), euros.data(), limit, FALSE);
    EXPECT_EQ(out[std::min<size_t>(limit - 1, euros.size() - 2)], 0) << limit;
    EXPECT_EQ(std::strlen(out.data()), std::min<size_t>(limit - 1, 80)) << limit;
  }
  // Known to be wide, the same text narrows unit by unit: one "_" a unit.
  std::vector<char> narrow(512, 0x55);
  U_WSTRING_vNarrowWideText(narrow.data(), euros.data(), static_cast<U32>(narrow.size()));
  EXPECT_EQ(std::string(narrow.data()), std::string(40, '_'));
  U_WSTRING_vNarrowWideText(narrow.data(), euros.data(), 9);  // 8 bytes of source: 4 units
  EXPECT_EQ(std::string(narrow.data()), "____");
}

}  // namespace
