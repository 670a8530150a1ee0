// Glyph atlases: the one-row layout (gaps, cells, power-of-two sizes) from
// box widths, the blank map, and atlases drawn in a real font with and without
// an outline. Fonts need the GUI application, made once on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPen>

#include <limits>
#include <string>
#include <vector>

#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzDynamicTextureMap.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzGlyphLayout.h"

using namespace DuzLib;

namespace {

// The pointer to member picks one column out of the cells, so a test compares a whole column in
// one check and a failure prints every value of it.
std::vector<Int32> Field(const std::vector<DuzSoundingsTextureInfo>& cells, Int32 DuzSoundingsTextureInfo::*field) {
  std::vector<Int32> out;
  for (const auto& c : cells) out.push_back(c.*field);
  return out;
}

TEST(DuzGlyphLayout, WithoutAnOutlineTheCharactersAreTwoPixelsApart) {
  // The arguments are the box widths, the ascent, the full height, whether there is an outline,
  // and its pen width; GlyphCellsOf passes a real font's metrics in the same order.
  const DuzGlyphLayout layout = LayOutGlyphs({5, 6, 5}, 10, 13, false, 0);
  EXPECT_EQ(layout.imageWidth, 32);  // 5 + 6 + 5 + 2 × 2 = 20
  EXPECT_EQ(layout.imageHeight, 16);
  EXPECT_EQ(layout.baseline, 10);
  // Each x is the previous one plus its box and the gap of 2: 0, then 0 + 5 + 2 = 7, then 7 + 6 +
  // 2 = 15. Without an outline the cells start at these same x.
  EXPECT_EQ(layout.drawX, (std::vector<int>{0, 7, 15}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::OriginX), (std::vector<Int32>{0, 7, 15}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::OriginY), (std::vector<Int32>{1, 1, 1}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::Width), (std::vector<Int32>{5, 6, 5}));
  // The cell height is the ascent, 10, and not the full height of 13; the full height decides the
  // image's rows, 13 rounded up to 16.
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::Height), (std::vector<Int32>{10, 10, 10}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::CharacterWidth), (std::vector<Int32>{5, 6, 5}));
}

TEST(DuzGlyphLayout, AnOutlineWidensTheGapCellsAndImage) {
  const DuzGlyphLayout layout = LayOutGlyphs({5, 6, 5}, 10, 13, true, 1);
  // Gap 2 × (1 + 1) = 4; the first character at x 1, its cell one to the left.
  EXPECT_EQ(layout.drawX, (std::vector<int>{1, 10, 20}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::OriginX), (std::vector<Int32>{0, 9, 19}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::OriginY), (std::vector<Int32>{1, 1, 1}));
  // Here a cell is 3 wider than its box (5 gives 8), while the character width grows by 2 (5 gives
  // 7). Height and baseline change too: the ascent of 10 becomes 12 rows, and the baseline moves
  // down one to 11.
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::Width), (std::vector<Int32>{8, 9, 8}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::Height), (std::vector<Int32>{12, 12, 12}));
  EXPECT_EQ(Field(layout.cells, &DuzSoundingsTextureInfo::CharacterWidth), (std::vector<Int32>{7, 8, 7}));
  EXPECT_EQ(layout.baseline, 11);
  EXPECT_EQ(layout.imageWidth, 32);   // 16 + 2 × 4 = 24
  EXPECT_EQ(layout.imageHeight, 16);  // 13 + 2 = 15
}

TEST(DuzGlyphLayout, TheOutlineGapIsTwicePenWidthPlusOneAndAtLeastFour) {
  // The formula is 2 × (pen width + 1). A pen of 0 would give 2 and is raised to 4, a pen of 1
  // gives exactly 4, and a pen of 10 gives 22.
  const struct {
    int penWidth;
    int gap;
  } cases[] = {{0, 4}, {1, 4}, {2, 6}, {3, 8}, {10, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.penWidth);
    const DuzGlyphLayout layout = LayOutGlyphs({3, 3}, 5, 6, true, c.penWidth);
    // The distance between the two drawing positions is the first box, 3, plus the gap, so the
    // starting x drops out of the comparison.
    EXPECT_EQ(layout.drawX[1] - layout.drawX[0], 3 + c.gap);
  }
}

TEST(DuzGlyphLayout, SizesArePowersOfTwoAtTheirBounds) {
  // The total is the boxes plus 2 between neighbours, as in 16 + 14 + 2 = 32. A size already a
  // power of two stays, and one more pixel doubles it: height 16 keeps 16 rows, 17 needs 32. An
  // empty list still gives a 1 x 1 image, with no cells.
  const struct {
    std::vector<int> boxes;
    int height;
    int width;
    int rows;
  } cases[] = {
      {{16, 14}, 16, 32, 16},  // total 32 on the bound
      {{16, 15}, 17, 64, 32},  // 33 one past it
      {{15, 14}, 15, 32, 16},  // 31 below it
      {{1}, 1, 1, 1},          // a total of 1
      {{}, 0, 1, 1},           // no characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const DuzGlyphLayout layout = LayOutGlyphs(c.boxes, c.height, c.height, false, 0);
    EXPECT_EQ(layout.imageWidth, c.width);
    EXPECT_EQ(layout.imageHeight, c.rows);
    EXPECT_EQ(layout.cells.size(), c.boxes.size());
  }
}

TEST(DuzGlyphLayout, ARowNoPainterDrawsIsRefused) {
  // The bound of 32767 applies to the total before it is rounded up to a power of two, in width
  // and height alike. The next case has 32766 + 1 + 2 = 32769 columns, and the one after it is a
  // single row too tall at 32768.
  EXPECT_NO_THROW(LayOutGlyphs({32767}, 10, 32767, false, 0));
  EXPECT_THROW(LayOutGlyphs({32766, 1}, 10, 12, false, 0), DuzException);
  EXPECT_THROW(LayOutGlyphs({5}, 10, 32766, true, 0), DuzException);  // 32766 + 2 rows
  // The gap here is 2 × (2147483647 + 1), which is 2^32. In 32-bit arithmetic it would wrap to 0
  // and the row would look short enough, so the sum has to hold larger values for the exception to
  // come.
  EXPECT_THROW(LayOutGlyphs({5, 5}, 10, 12, true, std::numeric_limits<int>::max()), DuzException);
  EXPECT_NO_THROW(LayOutGlyphs({5}, 10, 12, true, std::numeric_limits<int>::max())) << "one character, no gap";
}

TEST(DuzDynamicTextureMap, NextPowerOfTwo) {
  // The result is the smallest power of two not below the value, and 1 for zero and negatives.
  // Above 1 << 30 the next power does not fit in an int and the result is 0, which a caller must
  // not take for a size.
  const struct {
    int value;
    int power;
  } cases[] = {{std::numeric_limits<int>::min(), 1},
               {-5, 1},
               {0, 1},
               {1, 1},
               {2, 2},
               {3, 4},
               {1024, 1024},
               {1025, 2048},
               {1 << 30, 1 << 30},
               {(1 << 30) + 1, 0},
               {std::numeric_limits<int>::max(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DuzDynamicTextureMap::next2power(c.value), c.power);
  }
}

TEST(DuzDynamicTextureMap, CharactersPerRow) {
  DuzDynamicTextureMap map(QStringLiteral("x"));
  // The count is taken from the argument, not from the map's own "x". Up to three characters share
  // one row; longer strings are split, and the count grows in steps: 8, 10 and 11 characters all
  // give 5 per row, 12 give 6.
  const struct {
    const char* characters;
    int perRow;
  } cases[] = {{"", 0},         {"a", 1},          {"ab", 2},          {"abc", 3},
               {"abcdefgh", 5}, {"0123456789", 5}, {"0123456789-", 5}, {"abcdefghijkl", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.characters);
    EXPECT_EQ(map.charactersPerRow(QString::fromLatin1(c.characters)), c.perRow);
  }
}

// The 2 x 2 transparent map with every character in an empty 1 x 1 cell.
::testing::AssertionResult IsBlank(const DuzDynamicTextureMap& map, const QString& characters) {
  // The image pointer is tested first because the checks after it dereference it. Each failure
  // returns its own reason, which EXPECT_TRUE prints.
  if (!map.m_image) return ::testing::AssertionFailure() << "no image";
  if (map.m_image->size() != QSize(2, 2)) return ::testing::AssertionFailure() << "not 2 x 2";
  if (map.m_image->format() != QImage::Format_ARGB32_Premultiplied) return ::testing::AssertionFailure() << "format";
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      if (map.m_image->pixel(x, y) != 0u) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  }
  // The map is keyed by character, so this comparison holds only for a string without repeats;
  // "00" would make one cell for two characters.
  if (map.m_charMap.size() != characters.size()) return ::testing::AssertionFailure() << "cell count";
  for (const QChar c : characters) {
    // The fallback of nines makes a missing character fail the comparison below instead of passing
    // as some default cell.
    const DuzSoundingsTextureInfo cell = map.m_charMap.value(QString(c), DuzSoundingsTextureInfo{9, 9, 9, 9, 9});
    if ((std::vector<Int32>{cell.OriginX, cell.OriginY, cell.Width, cell.Height, cell.CharacterWidth}) !=
        (std::vector<Int32>{0, 0, 1, 1, 0})) {
      return ::testing::AssertionFailure() << "the cell of " << static_cast<int>(c.unicode());
    }
  }
  return ::testing::AssertionSuccess();
}

class DuzGlyphAtlas : public ::testing::Test {
 protected:
  // This runs once, before the suite's first test. A new test that makes a QFont or QFontMetrics
  // belongs in this fixture; the plain layout tests work from given numbers and do without it.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

TEST_F(DuzGlyphAtlas, TheBlankMapIsTwoByTwoAndTransparent) {
  const QString digits = QStringLiteral("0123456789");
  EXPECT_TRUE(IsBlank(DuzDynamicTextureMap(digits), digits));
  // Without a font or a foreground pen the layout throws and the blank map stands.
  const QFont font(QStringLiteral("DejaVu Sans"), 20);
  // Each of the two calls leaves out one thing, first the font and then the foreground pen, with
  // valid metrics in both, so each missing argument is shown to be enough by itself.
  EXPECT_TRUE(IsBlank(
      DuzDynamicTextureMap(digits, QFontPtr(), QFontMetrics(font), QPenPtr::create(Qt::blue), QPenPtr()), digits));
  EXPECT_TRUE(
      IsBlank(DuzDynamicTextureMap(digits, QFontPtr::create(font), QFontMetrics(font), QPenPtr(), QPenPtr()), digits));
}

// The cells the layout numbers give for the font's own boxes.
DuzGlyphLayout GlyphCellsOf(const QString& characters, const QFontMetrics& metrics, bool outline, int penWidth) {
  // The widths are those of the bounding rectangles, not the advances. They depend on the font
  // found at run time, so the tests compute the expected layout instead of stating numbers.
  std::vector<int> boxes;
  for (const QChar c : characters) boxes.push_back(metrics.boundingRect(c).width());
  return LayOutGlyphs(boxes, metrics.ascent(), metrics.height(), outline, penWidth);
}

// Whether the image holds a fully opaque pixel of exactly `colour` within
// columns [x0, x1).
bool HasOpaque(const QImage& image, QRgb colour, int x0, int x1) {
  for (int y = 0; y < image.height(); ++y) {
    // The columns are clamped to the image, so a cell that reaches past an edge causes no read
    // outside it.
    for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
      if (image.pixel(x, y) == colour) return true;
    }
  }
  return false;
}

TEST_F(DuzGlyphAtlas, DrawnWithAnOutlineEachCellHoldsItsGlyph) {
  const QString characters = QStringLiteral("1-8");
  const auto font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 28);
  const QFontMetrics metrics(*font);
  auto outline = QPenPtr::create(QColor(255, 0, 0));
  // This width must match the pen width of 1 given to GlyphCellsOf below, and the box + 3 checked
  // in the loop also rests on it.
  outline->setWidth(1);
  const DuzDynamicTextureMap map(characters, font, metrics, QPenPtr::create(QColor(0, 0, 255)), outline);
  const DuzGlyphLayout expected = GlyphCellsOf(characters, metrics, true, 1);
  ASSERT_TRUE(map.m_image);
  EXPECT_EQ(map.m_image->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(map.m_image->size(), QSize(expected.imageWidth, expected.imageHeight));
  ASSERT_EQ(map.m_charMap.size(), 3);
  for (qsizetype i = 0; i < characters.size(); ++i) {
    SCOPED_TRACE(i);
    const DuzSoundingsTextureInfo cell = map.m_charMap.value(characters.mid(i, 1));
    const DuzSoundingsTextureInfo& want = expected.cells[static_cast<std::size_t>(i)];
    // Cells are matched by position, which works because the three characters differ; a repeated
    // one would be found under its last cell.
    EXPECT_EQ((std::vector<Int32>{cell.OriginX, cell.OriginY, cell.Width, cell.Height, cell.CharacterWidth}),
              (std::vector<Int32>{want.OriginX, want.OriginY, want.Width, want.Height, want.CharacterWidth}));
    const int box = metrics.boundingRect(characters.at(i)).width();
    // These two checks state the numbers for a pen of 1 directly, so they do not depend on the
    // expected layout computed above.
    EXPECT_EQ(cell.Width, box + 3);
    EXPECT_EQ(cell.Height, metrics.ascent() + 2);
    // Ink of both pens lies in the cell's columns.
    const int x0 = cell.OriginX;
    const int x1 = cell.OriginX + cell.Width;
    EXPECT_TRUE(HasOpaque(*map.m_image, qRgba(0, 0, 255, 255), x0, x1));
    EXPECT_TRUE(HasOpaque(*map.m_image, qRgba(255, 0, 0, 255), x0, x1));
  }
  EXPECT_EQ(map.m_charMap.value(QStringLiteral("1")).OriginX, 0) << "the first cell starts at x 0";
}

TEST_F(DuzGlyphAtlas, WithoutAnOutlineOnlyTheForegroundIsDrawnAndARepeatKeepsItsLastCell) {
  const QString characters = QStringLiteral("7a7");
  const auto font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 24);
  const QFontMetrics metrics(*font);
  const DuzDynamicTextureMap map(characters, font, metrics, QPenPtr::create(QColor(0, 128, 0)), QPenPtr());
  const DuzGlyphLayout expected = GlyphCellsOf(characters, metrics, false, 0);
  ASSERT_TRUE(map.m_image);
  EXPECT_EQ(map.m_image->size(), QSize(expected.imageWidth, expected.imageHeight));
  // Three characters give two entries, because the second "7" replaces the cell of the first under
  // the same key.
  ASSERT_EQ(map.m_charMap.size(), 2);
  EXPECT_EQ(map.m_charMap.value(QStringLiteral("7")).OriginX, expected.cells[2].OriginX);
  // The check on "7" means something only if its two cells lie at different x, which this line
  // makes sure of.
  EXPECT_NE(expected.cells[2].OriginX, expected.cells[0].OriginX);
  EXPECT_EQ(map.m_charMap.value(QStringLiteral("a")).OriginX, expected.cells[1].OriginX);
  EXPECT_EQ(map.m_charMap.value(QStringLiteral("a")).Height, metrics.ascent());
  // Every pixel drawn is the foreground colour, at some coverage.
  bool any = false;
  for (int y = 0; y < map.m_image->height(); ++y) {
    for (int x = 0; x < map.m_image->width(); ++x) {
      const QColor c = QColor::fromRgba(map.m_image->pixel(x, y));
      if (c.alpha() == 0) continue;
      any = true;
      // The pen has no red or blue, so both stay 0 at any coverage. Green is left out because
      // converting back from premultiplied alpha can round it.
      EXPECT_EQ(c.red(), 0);
      EXPECT_EQ(c.blue(), 0);
    }
  }
  // Without this, an atlas with nothing drawn would pass, as the loop skips each transparent
  // pixel.
  EXPECT_TRUE(any);
}

}  // namespace
