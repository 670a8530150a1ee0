// Text wrapping: 8-bit text at spaces, the wide English text of language 26
// alike, the other Unicode languages between any two characters. Widths are
// measured with the text engine's own character widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "ui/u_dialog.h"
#include "dialog_env.h"

namespace {

using dialog_test::wide;

class Wrap : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dialog_test::start(LANGUAGE_ENGLISH)); }
  void TearDown() override { dialog_test::stop(); }
  const FONT_DEF* font() const { return myriad_pro_size17_font_def_ptr; }
  U32 width(const std::string& s) const {
    U32 w = 0;
    for (char c : s) w += G_FONTS_u32GetWidth(font(), static_cast<BYTE>(c));
    return w;
  }
  std::string line(const LINEOFTEXT& l) const { return std::string(l.pcStartOfText, l.u8NumberOfCharsInLine); }
  LINEOFTEXT lines[U_DIALOG_MAX_LINES + 2];
};

TEST_F(Wrap, EmptyTextGivesNoLinesAndLeavesTheArray) {
  std::memset(lines, 0x5A, sizeof(lines));
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines("", lines, font(), 200, FALSE), 0);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 0x5A);
}

TEST_F(Wrap, TwoWordsThatDoNotFitGiveTwoLinesWithoutTheSpace) {
  const char* text = "Shallow water";
  const U32 w = width("Shallow") + 4;  // the first word fits, both do not
  ASSERT_LT(w, width(text));
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(text, lines, font(), static_cast<U16>(w), FALSE), 2);
  EXPECT_EQ(line(lines[0]), "Shallow");
  EXPECT_EQ(lines[0].u16WidthOfLine, width("Shallow") - 1);
  EXPECT_EQ(line(lines[1]), "water");
  EXPECT_EQ(lines[1].pcStartOfText, text + 8);
  EXPECT_EQ(lines[1].u16WidthOfLine, width("water") - 1);
  EXPECT_FALSE(lines[1].bIndent);
}

TEST_F(Wrap, ALongWordIsCutOneCharacterShortStoredAsWidthLessOne) {
  const std::string word = "Transducerconnection";
  const U32 w = width("Transducerc") + 2;  // 11 characters fit, the 12th does not
  ASSERT_GT(width("Transducerco"), w);
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(word.c_str(), lines, font(), static_cast<U16>(w), FALSE);
  ASSERT_GE(n, 2);
  EXPECT_EQ(line(lines[0]), "Transducer");  // one fewer than the 11 that fit
  EXPECT_EQ(lines[0].u16WidthOfLine, w - 1);
  EXPECT_EQ(lines[1].pcStartOfText, word.c_str() + 10);
}

TEST_F(Wrap, TheBreakPairCountsOnlyAtAWordsEnd) {
  const char* broken = "Depth\\n alarm";
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(broken, lines, font(), 400, FALSE), 2);
  EXPECT_EQ(line(lines[0]), "Depth");
  EXPECT_EQ(lines[0].u16WidthOfLine, width("Depth") - 1);
  EXPECT_EQ(line(lines[1]), " alarm");  // the leading space kept
  const char* joined = "Depth\\nalarm";
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(joined, lines, font(), 400, FALSE), 1);
  EXPECT_EQ(line(lines[0]), "Depth\\nalarm");
}

TEST_F(Wrap, MoreThanTwentyLinesReturnTwenty) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "word ";
  // Two words a line: 25 lines needed.
  const U16 w = static_cast<U16>(width("word word") + 2);
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, font(), w, FALSE), 20);
  EXPECT_EQ(line(lines[19]), "word word");
  EXPECT_EQ(lines[19].pcStartOfText, text.c_str() + 19 * 10);
}

TEST_F(Wrap, ContinuationLinesGetTheIndent) {
  const char* text = "one two three four";
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text, lines, font(), static_cast<U16>(width("three") + 2), TRUE);
  ASSERT_GE(n, 2);
  EXPECT_FALSE(lines[0].bIndent);
  for (int i = 1; i < n; ++i) EXPECT_TRUE(lines[i].bIndent) << i;
}

TEST_F(Wrap, WidestWord) {
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("  a  bbbb cc ", font()), width("bbbb"));
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("    ", font()), 0u);
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("", font()), 0u);
}

TEST_F(Wrap, WideEnglishWrapsAtSpacesWithTwoBytesACharacter) {
  dialog_test::set_language(LANGUAGE_ENGLISH_UNICODE);
  const std::string text = wide(u"Shallow water");
  const U32 w = width("Shallow") + 4;
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, font(), static_cast<U16>(w), FALSE), 2);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 14);
  EXPECT_EQ(lines[0].u16WidthOfLine, width("Shallow") - 2);
  EXPECT_EQ(lines[1].pcStartOfText, text.data() + 16);
  EXPECT_EQ(lines[1].u8NumberOfCharsInLine, 10);
  const std::string forced = wide(u"Depth\\n alarm");
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(forced.data(), lines, font(), 400, FALSE), 2);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 10);
}

TEST_F(Wrap, AsianTextBreaksBetweenAnyCharacters) {
  dialog_test::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  const std::string text = wide(u"\u6C34\u6DF1\u8B66\u62A5\u6C34\u6DF1");
  const std::string one = wide(u"\u6C34");
  const U32 cw = G_TRUETYPE_M_u32GetWidth(one.data(), f);
  ASSERT_GT(cw, 0u);
  // Room for two and a half characters: lines of two.
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, f, static_cast<U16>(cw * 2 + cw / 2), TRUE);
  ASSERT_EQ(n, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].u8NumberOfCharsInLine, 4) << i;
    EXPECT_EQ(lines[i].pcStartOfText, text.data() + 4 * i);
  }
  EXPECT_FALSE(lines[0].bIndent);
  EXPECT_TRUE(lines[2].bIndent);
  // A character wider than the whole width stands alone on its line.
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, f, 3, FALSE), 6);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 2);
}

}  // namespace

namespace {

// Texts of language 26 whose first character fails the wide-text test: they
// are wrapped as wide text all the same, and no line reaches past the text.
TEST_F(Wrap, WideEnglishStartingWithTheEuroSignStaysInsideItsText) {
  dialog_test::set_language(LANGUAGE_ENGLISH_UNICODE);
  struct Case {
    std::u16string text;
    U16 width;
    U16 lines;
  } cases[] = {
      {std::u16string(3, u'\u20AC'), 60, 1},    {std::u16string(255, u'\u20AC'), 60, 20},
      {std::u16string(256, u'\u20AC'), 60, 20},  // twice the narrowing buffer in bytes
      {std::u16string(257, u'\u20AC'), 60, 20}, {u"\u20AC 12 \u0394\u0416\u6C34 water", 400, 1},
  };
  for (const Case& c : cases) {
    const std::string w = wide(c.text);
    // In a block of exactly its size, so that a read past it is seen.
    std::vector<char> text(w.begin(), w.end());
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, font(), c.width, FALSE);
    EXPECT_EQ(n, c.lines) << c.text.size();
    size_t claimed = 0;
    for (U16 i = 0; i < n; ++i) {
      EXPECT_GE(lines[i].pcStartOfText, text.data());
      EXPECT_LE(lines[i].pcStartOfText + lines[i].u8NumberOfCharsInLine, text.data() + text.size() - 2) << i;
      claimed += lines[i].u8NumberOfCharsInLine;
    }
    EXPECT_LE(claimed, 2 * c.text.size());
  }
  // Three euro signs: one line of the three units, six bytes.
  const std::string three = wide(std::u16string(3, u'\u20AC'));
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(three.data(), lines, font(), 400, FALSE), 1);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 6);
}

}  // namespace

namespace {

// A text of a wide language that is narrow bytes of odd length: the wrapper
// reads no further than its own bytes and the two zero bytes after them.
TEST_F(Wrap, AsianWrappingOfNarrowBytesOfOddLengthStaysInsideThem) {
  dialog_test::set_language(LANGUAGE_JAPANESE);
  const FONT_DEF* f = arialuni_size17_font_def_ptr;
  for (const char* narrow : {"0\xa2"
                             "0\xe9"
                             "0\xfcType1m\xf1",
                             "abc", "ab"}) {
    std::vector<char> text(narrow, narrow + std::strlen(narrow));
    text.push_back(0);
    text.push_back(0);
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(text.data(), lines, f, 400, FALSE);
    ASSERT_EQ(n, 1) << narrow;
    // Whole units up to the one holding the zero byte.
    EXPECT_EQ(lines[0].u8NumberOfCharsInLine, (std::strlen(narrow) + 1) & ~1u) << narrow;
  }
}

}  // namespace
