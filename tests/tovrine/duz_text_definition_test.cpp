// Text styles (block 776): the self-sized header, the records, the built-in
// font table, the fonts a style makes (size, weight, style bits, spacing) and
// its text and outline pens. Fonts need the GUI application, made once on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPen>
#include <QStringList>

#include <string>
#include <thread>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzTextDefinitionTable.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::QtMessages;
using duz_test::StyleBlock;
using duz_test::TextStyle;
using duz_test::TextTable;
using duz_test::ThrownBy;

namespace {

// The tests write text style blocks as bytes, let DuzTextDefinitionTable parse them, and check the
// records and the fonts and pens made from them. A style's place in the list given to TextTable is
// the index later passed to GetFont, GetPen and GetOutlinePen. A font comes from the built-in
// entry named by the record, changed by the record's size, style bits and spacing and by the
// resolution. Pens also need a colour table, for which this function supplies two colours: index 0
// is blue and index 1 red.
DuzColorTablePtr TextColours() {
  return DuzColorTablePtr::create(
      StyleBlock(DuzBlockId_ColorTable, Bytes().i32(0).u32(0xFF0000FF).u32(0xFFFF0000).get()));
}

class DuzTextStyles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

TEST_F(DuzTextStyles, TheBuiltInFonts) {
  // Entry 0 is a placeholder without family or size, and entry 1 stands outside the pairs that the
  // loop below checks.
  const auto& fonts = DuzTextDefinitionTable::fonts();
  EXPECT_TRUE(fonts[0].family.isEmpty());
  EXPECT_EQ(fonts[0].pointSize, 0);
  EXPECT_FALSE(fonts[0].isBold);
  EXPECT_EQ(fonts[1].family, QStringLiteral("Myriad Pro"));
  EXPECT_EQ(fonts[1].pointSize, 12);
  EXPECT_TRUE(fonts[1].isBold);
  // From entry 2 on each size serves two entries, the normal one at the even index and the bold
  // one at the odd. Entries 4 and 5 give (4 - 2) / 2 = 1 and so 22; the last two, 28 and 29, give
  // 13 and so 181.
  const int sizes[] = {19, 22, 23, 26, 28, 35, 43, 51, 60, 81, 96, 103, 136, 181};
  for (int i = 2; i < OrvantaFontCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fonts[i].family, QStringLiteral("Myriad Pro"));
    EXPECT_EQ(fonts[i].pointSize, sizes[(i - 2) / 2]);
    EXPECT_EQ(fonts[i].isBold, i % 2 == 1);
  }
  // One table, whichever thread asks first.
  std::vector<const void*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    // t is copied because the loop goes on changing it. Each thread writes its own element of
    // seen, so no lock is needed.
    threads.emplace_back([&seen, t] { seen[t] = &DuzTextDefinitionTable::fonts(); });
  }
  // All threads must have ended before seen is read, and a thread destroyed without a join would
  // end the program.
  for (auto& t : threads) t.join();
  for (const void* p : seen) EXPECT_EQ(p, &fonts);
}

TEST_F(DuzTextStyles, BlockLayout) {
  // Fields not named here take the helper's defaults, which the checks below rely on, such as
  // background colours 2 and 3.
  const DuzTextDefinitionTable table = TextTable({TextStyle{.font = 7, .size = 14}, TextStyle{.font = 9}});
  EXPECT_EQ(table.m_header.HeaderSize, 12);
  EXPECT_EQ(table.m_header.ThemeNameIndex, 77u);
  EXPECT_EQ(table.m_definitionsCount, 2);
  ASSERT_EQ(table.m_definitions.size(), 2u);
  const DuzTextDefinitionStruct& first = table.m_definitions[0];
  EXPECT_EQ(first.OrvantaFont, 7);
  EXPECT_EQ(first.BackgroundColorIndex, 2);
  EXPECT_EQ(first.BackgroundOutlineColorIndex, 3);
  EXPECT_EQ(first.TextJustification, DuzTextJustificationType_Centered);
  // The two offsets have opposite signs, so reading them in the wrong order would show.
  EXPECT_EQ(first.HorizontalOffset, 5);
  EXPECT_EQ(first.VerticalOffset, -5);
  EXPECT_EQ(first.MaxLevel, 20);
  EXPECT_EQ(first.PyrelFontSize, 14);
  EXPECT_EQ(table.m_definitions[1].OrvantaFont, 9);

  // A longer header: the records start at HeaderSize.
  const DuzTextDefinitionTable longer = TextTable({TextStyle{.font = 11}}, 16);
  EXPECT_EQ(longer.m_header.HeaderSize, 16);
  // Four more header bytes must not count as part of a record; reading from byte 12 would shift
  // every field of the only record.
  ASSERT_EQ(longer.m_definitionsCount, 1);
  EXPECT_EQ(longer.m_definitions[0].OrvantaFont, 11);
  // Longer records are skipped to their end; shorter ones keep size, spacing and style at 0.
  const DuzTextDefinitionTable wide = TextTable({TextStyle{.font = 3, .style = 0x90}, TextStyle{.font = 5}}, 12, 32);
  // With 32 bytes a record, the second one starts four bytes later than with 28. Its font number
  // comes out as 5 only if the step is the size stated in the header.
  ASSERT_EQ(wide.m_definitionsCount, 2);
  EXPECT_EQ(wide.m_definitions[1].OrvantaFont, 5);
  // Size, spacing and style are given values here, but a record of 24 bytes ends before them; the
  // zeros checked below show that nothing is read from beyond the record.
  const DuzTextDefinitionTable narrow = TextTable({TextStyle{.font = 3, .size = 9, .spacing = 2, .style = 0x90}}, 12, 24);
  ASSERT_EQ(narrow.m_definitionsCount, 1);
  EXPECT_EQ(narrow.m_definitions[0].OrvantaFont, 3);
  EXPECT_EQ(narrow.m_definitions[0].PyrelFontSize, 0);
  EXPECT_EQ(narrow.m_definitions[0].FontSpacing, 0);
  EXPECT_EQ(narrow.m_definitions[0].FontStyle, 0);
}

TEST_F(DuzTextStyles, RefusedBlocks) {
  // The full header is 12 bytes: its own size, the theme name index and the record size. A header
  // size of 8 therefore leaves no record size to read. With 28 + 27 bytes of records the first is
  // whole and the second lacks one byte; that refuses the block instead of dropping the rest.
  const duz_test::Refusal cases[] = {
      {"no size word", Bytes().u16(12).get(), "Error reading Text Definition Block Header."},
      {"header cut", Bytes().i32(12).u32(0).get(), "Error reading Text Definition Block Header."},
      {"negative header", Bytes().i32(-4).u32(0).i32(28).get(), "Error reading Text Definition Block Header."},
      {"header past the end", Bytes().i32(40).u32(0).i32(28).get(), "Error reading Text Definition Block Header."},
      {"record size 0", Bytes().i32(12).u32(0).i32(0).zeros(28).get(), "Error reading Text Definition Block Header."},
      {"record size -28", Bytes().i32(12).u32(0).i32(-28).zeros(28).get(),
       "Error reading Text Definition Block Header."},
      {"short header has no record size", Bytes().i32(8).u32(0).zeros(28).get(),
       "Error reading Text Definition Block Header."},
      {"last record short", Bytes().i32(12).u32(0).i32(28).zeros(28 + 27).get(), "Error reading Text Definition."},
      {"one short of a longer record", Bytes().i32(12).u32(0).i32(32).zeros(32 + 31).get(),
       "Error reading Text Definition."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is built inside the lambda so that ThrownBy can catch the exception and hand back
    // its text for the comparison.
    EXPECT_EQ(ThrownBy([&] { DuzTextDefinitionTable t(StyleBlock(DuzBlockId_TextDefinitions, c.bytes)); }), c.error);
  }
  // The older block id is refused with a text of its own, before the complaints about header or
  // records.
  EXPECT_EQ(ThrownBy([] { DuzTextDefinitionTable t(StyleBlock(DuzBlockId_TextDefinitions_OLD, QByteArray(40, 0))); }),
            "Not a text definitions table block");
  // A table with no records.
  EXPECT_EQ(TextTable({}).m_definitionsCount, 0);
}

TEST_F(DuzTextStyles, FontSizes) {
  // A size of 0 or below means the built-in entry's own size: 22 for entry 4, 12 for entry 1.
  const DuzTextDefinitionTable table = TextTable({
      TextStyle{.font = 4, .size = 0},
      TextStyle{.font = 4, .size = 12},
      TextStyle{.font = 4, .size = 10},
      TextStyle{.font = 1, .size = -3},
      TextStyle{.font = 20, .size = 1},
  });
  // A positive size is multiplied by ppm * 0.00035277..., the dots per inch over 72, and cut to a
  // whole number. At 3780 the factor is about 1.3335, so 12 gives 16 and 10 gives 13; at 2835 it
  // is about 1 and 10 stays 10. Size 1 at 5670 gives 2.0002 and so 2, at 5669 1.9999 and so 1. A
  // built-in size is not scaled: the first style gives 22 at 3780 and at 0.
  const struct {
    Int32 index;
    int ppm;
    int points;
  } cases[] = {
      {0, 3780, 22}, {0, 0, 22},  {1, 3780, 16}, {2, 2835, 10}, {2, 3780, 13},
      {3, 3780, 12}, {4, 2835, 1}, {4, 5670, 2},  {4, 5669, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.ppm));
    const QFontPtr font = table.GetFont(c.index, c.ppm);
    ASSERT_FALSE(font.isNull());
    EXPECT_EQ(font->pointSize(), c.points);
    EXPECT_EQ(font->family(), QStringLiteral("Myriad Pro"));
  }
  // Without a resolution the default one of an image serves.
  const int dpm = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
  EXPECT_EQ(table.GetFont(1, 0)->pointSize(), table.GetFont(1, dpm)->pointSize());
  EXPECT_EQ(table.GetFont(1, -5)->pointSize(), table.GetFont(1, dpm)->pointSize());
  // Despite the name the value is the scale factor used for sizes, about 1.33 at 3780 dots per
  // metre, and not 96.
  EXPECT_DOUBLE_EQ(DuzTextDefinitionTable::getDotsPerInch(), dpm * 0.00035277758727788065);
  // A new font each call.
  EXPECT_NE(table.GetFont(0, 0).data(), table.GetFont(0, 0).data());
}

// Bit 0x80 switches the style byte on. The low three bits then choose the weight, from 0 light
// over normal, demibold and bold to 4 black, and 0x10 adds italic, 0x20 underline and 0x40
// overline. Thus 0xE3 is 0x80 + 0x40 + 0x20 + 3: overline, underline, bold.
TEST_F(DuzTextStyles, FontWeightsAndStyles) {
  const DuzTextDefinitionTable table = TextTable({
      TextStyle{.font = 4, .style = 0},     // 0: normal entry
      TextStyle{.font = 5, .style = 0},     // 1: bold entry
      TextStyle{.font = 4, .style = 0x93},  // 2: bit 128, bold, italic
      TextStyle{.font = 5, .style = 0x13},  // 3: bit 128 clear: nothing, even on a bold entry
      TextStyle{.font = 4, .style = 0x80},  // 4: light
      TextStyle{.font = 4, .style = 0x81},  // 5: normal
      TextStyle{.font = 5, .style = 0x82},  // 6: demibold
      TextStyle{.font = 4, .style = 0x84},  // 7: black
      TextStyle{.font = 4, .style = 0xE3},  // 8: bold, underline, overline
      TextStyle{.font = 5, .style = 0x81},  // 9: a bold entry made normal
  });
  // Rows 1 and 3 use the same bold entry: a style of 0 leaves it bold, while 0x13, set but without
  // bit 0x80, gives a normal font and ignores its own bold and italic bits.
  const struct {
    Int32 index;
    QFont::Weight weight;
    bool italic, underline, overline;
  } cases[] = {
      {0, QFont::Normal, false, false, false},  {1, QFont::Bold, false, false, false},
      {2, QFont::Bold, true, false, false},     {3, QFont::Normal, false, false, false},
      {4, QFont::Light, false, false, false},   {5, QFont::Normal, false, false, false},
      {6, QFont::DemiBold, false, false, false}, {7, QFont::Black, false, false, false},
      {8, QFont::Bold, false, true, true},      {9, QFont::Normal, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const QFontPtr font = table.GetFont(c.index, 3780);
    ASSERT_FALSE(font.isNull());
    EXPECT_EQ(font->weight(), c.weight);
    EXPECT_EQ(font->italic(), c.italic);
    EXPECT_EQ(font->underline(), c.underline);
    EXPECT_EQ(font->overline(), c.overline);
    // Weight and style leave the size alone; entries 4 and 5 share the 22.
    EXPECT_EQ(font->pointSize(), 22);
  }
}

// The weight bits can hold 5, 6 and 7, which stand for no weight. The font is still made and the
// other bits still count, and the whole byte is reported in decimal: 0x95 is 149.
TEST_F(DuzTextStyles, WeightValuesWithoutAWeight) {
  const DuzTextDefinitionTable table = TextTable({
      TextStyle{.font = 5, .style = 0x95},  // 5 with italic
      TextStyle{.font = 4, .style = 0x86},
      TextStyle{.font = 4, .style = 0xA7},  // 7 with underline
  });
  const struct {
    Int32 index;
    const char* line;
    bool italic, underline;
  } cases[] = {{0, "Bad font style: 149", true, false}, {1, "Bad font style: 134", false, false},
               {2, "Bad font style: 167", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // New for each case, so that the one line expected below belongs to this call.
    QtMessages messages;
    const QFontPtr font = table.GetFont(c.index, 3780);
    ASSERT_FALSE(font.isNull());
    // The first case uses the bold entry 5, so this also shows that the entry's weight is not the
    // fallback.
    EXPECT_EQ(font->weight(), QFont::Normal);  // the font's own
    EXPECT_EQ(font->italic(), c.italic);
    EXPECT_EQ(font->underline(), c.underline);
    EXPECT_EQ(QtMessages::Lines(), QStringList{QString::fromLatin1(c.line)});
  }
}

TEST_F(DuzTextStyles, LetterSpacing) {
  // The record holds tenths: -5 becomes -0.5 and 12 becomes 1.2.
  const DuzTextDefinitionTable table = TextTable({
      TextStyle{.spacing = -5},
      TextStyle{.spacing = 0},
      TextStyle{.spacing = 12},
  });
  const QFontPtr tight = table.GetFont(0, 3780);
  EXPECT_EQ(tight->letterSpacingType(), QFont::AbsoluteSpacing);
  // -0.5 is exactly -32/64, so it survives Qt's storage unchanged and can be compared without a
  // tolerance.
  EXPECT_DOUBLE_EQ(tight->letterSpacing(), -0.5);
  const QFontPtr plain = table.GetFont(1, 3780);
  // Spacing 0 sets nothing: type and value remain those of a default QFont, rather than becoming
  // an absolute spacing of 0.
  EXPECT_EQ(plain->letterSpacing(), QFont().letterSpacing());
  EXPECT_EQ(plain->letterSpacingType(), QFont().letterSpacingType());
  // Qt keeps spacing in 64ths of a pixel.
  EXPECT_NEAR(table.GetFont(2, 3780)->letterSpacing(), 1.2, 1.0 / 64);
}

TEST_F(DuzTextStyles, FontsOutsideTheTables) {
  // Two ranges are checked here, the style's index in this table and its font number in the
  // built-in one; the font numbers 0 and 29 are the ends of the latter.
  const DuzTextDefinitionTable table = TextTable({
      TextStyle{.font = 0},
      TextStyle{.font = 29},
      TextStyle{.font = 30},
      TextStyle{.font = -1},
  });
  ASSERT_EQ(table.m_definitionsCount, 4);
  // The count itself is the first index past the styles. It gives a null pointer, as -1 does, and
  // no exception.
  EXPECT_TRUE(table.GetFont(table.m_definitionsCount, 3780).isNull());
  EXPECT_TRUE(table.GetFont(-1, 3780).isNull());
  EXPECT_FALSE(table.GetFont(0, 3780).isNull());
  // Entry 0 has no family name but is a valid entry, so a font is returned.
  EXPECT_TRUE(table.GetFont(0, 3780)->family().isEmpty());
  EXPECT_EQ(table.GetFont(1, 3780)->pointSize(), 181);
  EXPECT_TRUE(table.GetFont(1, 3780)->bold());
  // These styles exist, but their font numbers 30 and -1 name no built-in entry; the table itself
  // is read without complaint and the null appears only here.
  EXPECT_TRUE(table.GetFont(2, 3780).isNull());
  EXPECT_TRUE(table.GetFont(3, 3780).isNull());
}

TEST_F(DuzTextStyles, TextAndOutlinePens) {
  // The second style has a valid outline colour but thickness 0. The third misses the two-colour
  // table on both sides, with 2 just past its end and -1 before its start.
  const DuzTextDefinitionTable table = TextTable({
      TextStyle{.colour = 1, .outlineColour = 0, .outlineThickness = 3},
      TextStyle{.colour = 0, .outlineColour = 1, .outlineThickness = 0},
      TextStyle{.colour = 2, .outlineColour = -1, .outlineThickness = 1},  // past the table
  });
  const auto colours = TextColours();
  const QPenPtr text = table.GetPen(0, colours);
  ASSERT_FALSE(text.isNull());
  EXPECT_EQ(text->color(), QColor(255, 0, 0));
  // A width of 0 is Qt's cosmetic pen, drawn one pixel wide whatever the painter's scale.
  EXPECT_EQ(text->widthF(), 0.0);
  EXPECT_EQ(text->style(), Qt::SolidLine);
  EXPECT_EQ(text->capStyle(), Qt::SquareCap);
  EXPECT_EQ(text->joinStyle(), Qt::BevelJoin);
  EXPECT_EQ(text->brush().style(), Qt::SolidPattern);
  const QPenPtr outline = table.GetOutlinePen(0, colours);
  ASSERT_FALSE(outline.isNull());
  EXPECT_EQ(outline->color(), QColor(0, 0, 255));
  EXPECT_EQ(outline->widthF(), 0.0);  // not the style's thickness
  EXPECT_EQ(outline->joinStyle(), Qt::BevelJoin);

  EXPECT_FALSE(table.GetPen(1, colours).isNull());
  // The thickness only decides whether there is an outline pen at all: 0 gives none, while 3 above
  // gives one whose width is still 0. The text pen of the same style does not depend on it.
  EXPECT_TRUE(table.GetOutlinePen(1, colours).isNull());
  EXPECT_TRUE(table.GetPen(2, colours).isNull());
  EXPECT_TRUE(table.GetOutlinePen(2, colours).isNull());
  // Nothing read past the styles or without colours.
  EXPECT_TRUE(table.GetPen(3, colours).isNull());
  EXPECT_TRUE(table.GetOutlinePen(-1, colours).isNull());
  EXPECT_TRUE(table.GetPen(0, DuzColorTablePtr()).isNull());
  // text still holds the first pen, so a different address proves that a new one is made for each
  // call and that changing one leaves the other as it was.
  EXPECT_NE(table.GetPen(0, colours).data(), text.data());
}

}  // namespace
