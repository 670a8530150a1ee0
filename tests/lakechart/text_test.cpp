// The cards' bitmap-font texts: the font list, font image files (ours from
// DejaVu Sans and hand-made ones, damaged ones too), size changes, and the
// drawing: slot 0, centring of several lines, turned text and the halo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lakecard_env.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_text.h"
#include "lakechart_env.h"
#include "font_env.h"
#include "support/temp_root.h"

namespace {

using lakecard_test::put32;
using lakefont_test::TxGlyph;
using lakefont_test::tx_font;
using lakefont_test::tx_solid;

class ClText : public ::testing::Test {
 protected:
  void SetUp() override {
    BmInit(&bm_);
    std::memset(&ti_, 0, sizeof ti_);
  }
  void TearDown() override {
    if (clheap::heap != nullptr) {
      TextImagesDestroy(&ti_);
      BmDestroy(&bm_);
    }
  }
  std::string folder() const { return dir_.path() + "/"; }
  void write_text(const std::string& name, const std::string& text) {
    lakecard_test::write_bytes(folder() + name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // fonts.txt naming size 10 for `glyphs`, loaded.
  void load(const std::vector<TxGlyph>& glyphs) {
    write_text("fonts.txt", "10,t10.bin\n");
    lakecard_test::write_bytes(folder() + "t10.bin", tx_font(glyphs));
    ASSERT_EQ(clError_Success, TextImagesInit(&ti_, folder().c_str(), 10));
  }
  // A w × h bitmap of index 0 (white).
  void canvas(int w, int h) {
    ClPalette pal;
    PaletteClear(&pal);
    int index = 0;
    PaletteColorAdd(&pal, 0xFFFFFF, &index);
    ASSERT_TRUE(BmCreate(&bm_, w, h, &pal));
    BmClear(&bm_, 0);
  }
  // The (column, row from the bottom) of every pixel of index `index`.
  std::set<std::pair<int, int>> pixels(int index) const {
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < bm_.iHeight; ++r) {
      for (int c = 0; c < bm_.iWidth; ++c) {
        if (bm_.pData[r * bm_.iWidth + c] == index) out.insert({c, r});
      }
    }
    return out;
  }
  // Every pixel of the box [c0, c1) × [r0, r1).
  static std::set<std::pair<int, int>> box(int c0, int c1, int r0, int r1) {
    std::set<std::pair<int, int>> out;
    for (int c = c0; c < c1; ++c) {
      for (int r = r0; r < r1; ++r) out.insert({c, r});
    }
    return out;
  }

  lakechart_test::InstalledHeap heap_{300000};
  lakechart_test::FileLayerState state_;
  test_support::TempRoot dir_{test_support::kFolderOnly};
  TextImages ti_;
  BmBitmap bm_;
};

TEST_F(ClText, ListLinesGiveSizeAndNameWithOrWithoutSpacesAndCr) {
  const struct {
    const char* text;
    ClError result;
    int count;
  } cases[] = {
      {"18,f18.bin", clError_Success, 1},
      {"18 , f18.bin", clError_Success, 1},
      {"18,f18.bin\r", clError_Success, 1},
      {"  18\t,\tf18.bin\r\n", clError_Success, 1},
      {"12,f12.bin\n18,f18.bin\n", clError_Success, 2},
      {"12,f12.bin\n18,f18.bin", clError_Success, 2},
      {"12,f12.bin\n\n18,f18.bin\n", clError_Success, 2},
      {"18 f18.bin", clError_FontFileInvalid, 0},
      {"x,f18.bin", clError_FontFileInvalid, 0},
      {"18,", clError_FontFileInvalid, 0},
      {"12,f12.bin\nnonsense\n", clError_FontFileInvalid, 0},
      {"\n\n", clError_FontFileEmpty, 0},
      {"", clError_FontFileEmpty, 0},
  };
  const int freeBefore = ClFreeMemorySize();
  for (const auto& c : cases) {
    TextImages ti{};
    std::string text = c.text;
    EXPECT_EQ(c.result, TextParseFontList(&ti, text.data())) << c.text;
    EXPECT_EQ(c.count, ti.nFontCount) << c.text;
    if (c.count > 0) {
      EXPECT_EQ(c.count == 1 ? 18 : 12, ti.pFontList[0].size);
      EXPECT_STREQ(c.count == 1 ? "f18.bin" : "f12.bin", ti.pFontList[0].name) << c.text;
      EXPECT_EQ(18, ti.pFontList[c.count - 1].size);
    }
    TextImagesDestroy(&ti);
  }
  EXPECT_EQ(freeBefore, ClFreeMemorySize());
}

TEST_F(ClText, ANameIsReadToAtMostOneHundredTwentySevenCharacters) {
  for (const int length : {126, 127, 128, 400}) {
    TextImages ti{};
    std::string text = "18," + std::string(static_cast<size_t>(length), 'n') + "\n";
    ASSERT_EQ(clError_Success, TextParseFontList(&ti, text.data())) << length;
    EXPECT_EQ(std::min(length, 127), static_cast<int>(std::strlen(ti.pFontList[0].name))) << length;
    TextImagesDestroy(&ti);
  }
}

TEST_F(ClText, OurCardFontsLoadAtEverySizeTheCardUses) {
  LAKECARD_REQUIRE_PILLOW();
  ASSERT_TRUE(lakecard_test::lakecard("fonts '" + dir_.path() + "'"));
  ASSERT_EQ(clError_Success, TextImagesInit(&ti_, folder().c_str(), 18));
  EXPECT_TRUE(TextImagesAreValid(&ti_));
  EXPECT_EQ(5, ti_.nFontCount);
  EXPECT_EQ(18, ti_.ucCurrentSize);
  EXPECT_EQ(0, ti_.glyphs[0].code) << "no glyph outside 32..127";
  for (int c = 32; c < 127; ++c) EXPECT_EQ(c, ti_.glyphs[c - 31].code) << c;
  const int height = ti_.glyphs['A' - 31].height;
  EXPECT_GE(height, 18);
  for (const int size : {10, 12, 14, 24}) {
    EXPECT_EQ(clError_Success, TextChangeFontSize(&ti_, folder().c_str(), size)) << size;
    EXPECT_TRUE(TextImagesAreValid(&ti_));
  }
  EXPECT_GT(ti_.glyphs['A' - 31].height, height);  // 24 is taller than 18

  // A text centred at (60, 20): its ink lies in the block around the anchor.
  canvas(120, 40);
  ASSERT_EQ(clError_Success, TextChangeFontSize(&ti_, folder().c_str(), 18));
  TextRender(&ti_, &bm_, "Lake 42", 7, TRUE, 60, 20, 0, 0, 0x0000FF, 0);
  const auto ink = pixels(1);
  EXPECT_GT(ink.size(), 50u);
  int width = 0;
  for (const char ch : std::string("Lake 42")) width += ti_.glyphs[ch - 31].width;
  for (const auto& [c, r] : ink) {
    EXPECT_GE(c, 60 - width / 2);
    EXPECT_LT(c, 60 - width / 2 + width);
    EXPECT_GE(r, 20 + height / 2 - height);
    EXPECT_LT(r, 20 + height / 2);
  }
}

TEST_F(ClText, MissingEmptyOrUnlistedFontsFail) {
  EXPECT_EQ(clError_FontFileIo, TextImagesInit(&ti_, folder().c_str(), 10));
  EXPECT_FALSE(TextImagesAreValid(&ti_));
  write_text("fonts.txt", "");
  EXPECT_EQ(clError_FontFileEmpty, TextImagesInit(&ti_, folder().c_str(), 10));
  EXPECT_FALSE(TextImagesAreValid(&ti_));
  EXPECT_EQ(nullptr, ti_.pFontList);

  write_text("fonts.txt", "10,t10.bin\n12,absent.bin\n");
  lakecard_test::write_bytes(folder() + "t10.bin", tx_font({tx_solid('A', 2, 3)}));
  EXPECT_EQ(clError_FontFileMissing, TextImagesInit(&ti_, folder().c_str(), 11));
  EXPECT_FALSE(TextImagesAreValid(&ti_));
  EXPECT_EQ(clError_FontFileIo, TextImagesInit(&ti_, folder().c_str(), 12));
  EXPECT_FALSE(TextImagesAreValid(&ti_));

  // A failed change keeps the old size: asking for it again loads nothing.
  ASSERT_EQ(clError_Success, TextImagesInit(&ti_, folder().c_str(), 10));
  EXPECT_TRUE(TextImagesAreValid(&ti_));
  EXPECT_EQ(clError_FontFileMissing, TextChangeFontSize(&ti_, folder().c_str(), 14));
  EXPECT_FALSE(TextImagesAreValid(&ti_));
  EXPECT_EQ(clError_Success, TextChangeFontSize(&ti_, folder().c_str(), 10));
  EXPECT_FALSE(TextImagesAreValid(&ti_));
  TextImagesDestroy(&ti_);
  EXPECT_EQ(nullptr, ti_.pFontList);
  EXPECT_EQ(nullptr, ti_.pGlyphData);
}

TEST_F(ClText, FontsWhoseRecordsOrMasksLeaveTheFileAreRefused) {
  const std::vector<TxGlyph> two = {tx_solid('A', 2, 3), tx_solid('B', 3, 2)};  // masks 6 + 6 bytes
  const auto good = tx_font(two);
  auto too_many = good;
  too_many[4] = 5;  // 5 records: 4 + 80 > L = 4 + 32 + 12
  auto count_fills = good;
  count_fills[4] = 3;  // 3 records: 4 + 48 = 52 > 48
  auto negative = good;
  negative[7] = 0x80;  // n < 0
  auto wide = good;
  wide[8 + 16 + 8] = 0xFF;  // B's width 255: 255 × 2 beyond the masks
  auto tall_first = good;
  tall_first[8 + 12] = 4;  // A's height 4: 2 × 4 = 8 bytes; ends at 8 ≤ 12 (fits)
  auto tall_last = good;
  tall_last[8 + 16 + 12] = 3;  // B's height 3: 6 + 9 = 15 > 12
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    ClError result;
  } cases[] = {
      {"sound", good, clError_Success},
      {"the last mask ends on the data's end", tx_font({tx_solid('A', 3, 4)}), clError_Success},
      {"too many records", too_many, clError_FontFileInvalid},
      {"records fill what the masks need", count_fills, clError_FontFileInvalid},
      {"a negative count", negative, clError_FontFileInvalid},
      {"a mask wider than the data", wide, clError_FontFileInvalid},
      {"a first mask running into the second", tall_first, clError_Success},
      {"a last mask one row past the end", tall_last, clError_FontFileInvalid},
      {"an offset before the masks", tx_font(two, -1), clError_FontFileInvalid},
      {"an offset one byte on", tx_font(two, 1), clError_FontFileInvalid},
      {"a length of 3", {3, 0, 0, 0, 0, 0, 0}, clError_FontFileInvalid},
      {"a length beyond the file", {200, 0, 0, 0, 0, 0, 0, 0}, clError_FontFileIo},
      {"no length at all", {1, 0}, clError_FontFileIo},
  };
  write_text("fonts.txt", "10,t10.bin\n");
  for (const auto& c : cases) {
    lakecard_test::write_bytes(folder() + "t10.bin", c.file);
    EXPECT_EQ(c.result, TextImagesInit(&ti_, folder().c_str(), 10)) << c.what;
    EXPECT_EQ(c.result == clError_Success, TextImagesAreValid(&ti_) != FALSE) << c.what;
    TextImagesDestroy(&ti_);
  }
  // An empty mask block (glyphs of no pixels) still loads.
  lakecard_test::write_bytes(folder() + "t10.bin", tx_font({TxGlyph{' ', 4, 0, {}}}));
  EXPECT_EQ(clError_Success, TextImagesInit(&ti_, folder().c_str(), 10));
}

TEST_F(ClText, CodesOutside32To127UseSlotZeroOnlyWhenTheFontHasIt) {
  for (const bool withSlotZero : {true, false}) {
    std::vector<TxGlyph> glyphs = {tx_solid('A', 2, 2)};
    if (withSlotZero) glyphs.push_back(tx_solid(1, 3, 2));
    load(glyphs);
    canvas(20, 10);
    // "A", code 200, "A", left-aligned at column 2 with its block's middle on row 5 from the top.
    TextRender(&ti_, &bm_, "A\xC8" "A", 3, FALSE, 2, 5, 0, 0, 0x000000, 0);
    auto want = box(2, 4, 4, 6);  // rows 10 − 5 + 1 − 2 = 4 and 5
    const int next = withSlotZero ? 7 : 4;
    if (withSlotZero) want.merge(box(4, 7, 4, 6));
    want.merge(box(next, next + 2, 4, 6));
    EXPECT_EQ(want, pixels(1)) << (withSlotZero ? "slot 0 present" : "no slot 0");
    TextImagesDestroy(&ti_);
    BmDestroy(&bm_);
  }
}

TEST_F(ClText, LinesAreCentredOnTheWidestAndOnTheSumOfTheirHeights) {
  // 'A' 2 × 3, 'B' 3 × 2 with a hole in its top row's middle.
  TxGlyph b = tx_solid('B', 3, 2);
  b.mask[4] = 255;
  load({tx_solid('A', 2, 3), b});
  canvas(20, 20);
  // Lines "AA" (4 wide, 3 tall) and "B" (3 wide, 2 tall): block 4 × 5.
  // Anchor (10, 10 from the top) = row 10: penX 8, penY 12.
  TextRender(&ti_, &bm_, "AA\nB", 4, TRUE, 10, 10, 0, 0, 0x112233, 0);
  auto want = box(8, 12, 9, 12);
  want.merge(box(8, 11, 7, 9));
  want.erase({9, 8});
  EXPECT_EQ(want, pixels(1));
  EXPECT_EQ(2, bm_.palette.nColorCount);
  EXPECT_EQ(0x33, bm_.palette.colors[1].ucRed);  // packed: red in the low byte
  EXPECT_EQ(0x11, bm_.palette.colors[1].ucBlue);
  // Not centred: the block starts at x.
  BmClear(&bm_, 0);
  TextRender(&ti_, &bm_, "AA\nB", 4, FALSE, 10, 10, 0, 0, 0x112233, 0);
  auto shifted = box(10, 14, 9, 12);
  shifted.merge(box(10, 13, 7, 9));
  shifted.erase({11, 8});
  EXPECT_EQ(shifted, pixels(1));
  // Cut by the bitmap's edges: the inside pixels only.
  BmClear(&bm_, 0);
  TextRender(&ti_, &bm_, "AA\nB", 4, TRUE, 0, 19, 0, 0, 0x112233, 0);
  std::set<std::pair<int, int>> cut;
  for (const auto& [c, r] : want) {
    if (c - 10 >= 0 && r - 9 >= 0) cut.insert({c - 10, r - 9});
  }
  EXPECT_EQ(cut, pixels(1));
}

TEST_F(ClText, TurnedNinetyDegreesTheTextRunsUpwardAndCoversEveryGlyphPixel) {
  // 'A' 2 × 3 with its top-right pixel blank, 'B' 1 × 3 solid.
  TxGlyph a = tx_solid('A', 2, 3);
  a.mask[5] = 255;
  load({a, tx_solid('B', 1, 3)});
  canvas(30, 30);
  TextRender(&ti_, &bm_, "AB", 2, TRUE, 15, 15, 90, 0, 0x00FF00, 0);
  const auto ink = pixels(1);
  // Upright: penX 15 − 1 = 14, glyph rows from 15 + 1 − 3 = 13. Turned a
  // quarter about (15, 15): column c, row r goes to (15 − (r − 15), 15 + (c − 15)).
  std::set<std::pair<int, int>> turned;
  int highestA = -1;
  int lowestB = 99;
  const struct {
    int c, r;
  } upright[] = {{14, 13}, {15, 13}, {14, 14}, {15, 14}, {14, 15}, {16, 13}, {16, 14}, {16, 15}};
  for (const auto& p : upright) {
    const std::pair<int, int> q{15 - (p.r - 15), 15 + (p.c - 15)};
    turned.insert(q);
    if (p.c == 16) {
      lowestB = std::min(lowestB, q.second);
    } else {
      highestA = std::max(highestA, q.second);
    }
  }
  for (const auto& p : turned) EXPECT_TRUE(ink.count(p)) << "a glyph pixel left out at " << p.first << "," << p.second;
  // Upward: the second glyph's rows lie above the first's.
  EXPECT_EQ(15, highestA);
  EXPECT_EQ(16, lowestB);
  // The splat reaches one column right and one row up of each, no further.
  std::set<std::pair<int, int>> reach;
  for (const auto& [c, r] : turned) {
    for (const int dc : {0, 1}) {
      for (const int dr : {0, 1}) reach.insert({c + dc, r + dr});
    }
  }
  for (const auto& p : ink) EXPECT_TRUE(reach.count(p)) << "stray ink at " << p.first << "," << p.second;
}

TEST_F(ClText, HaloColourZeroDrawsNoHalo) {
  load({tx_solid('A', 1, 1)});
  canvas(9, 9);
  TextRender(&ti_, &bm_, "A", 1, FALSE, 4, 4, 0, 0, 0x0000FF, 0);
  EXPECT_EQ(2, bm_.palette.nColorCount);
  EXPECT_EQ((std::set<std::pair<int, int>>{{4, 4}}), pixels(1));
  // A halo: its colour joins the palette and rings the text at ±1.
  BmClear(&bm_, 0);
  TextRender(&ti_, &bm_, "A", 1, FALSE, 4, 4, 0, 0, 0x0000FF, 0x00FF00);
  EXPECT_EQ(3, bm_.palette.nColorCount);
  EXPECT_EQ((std::set<std::pair<int, int>>{{3, 4}, {5, 4}, {4, 3}, {4, 5}}), pixels(2));
  EXPECT_EQ((std::set<std::pair<int, int>>{{4, 4}}), pixels(1));
  // A full palette: the text in index 0.
  for (int i = 0; bm_.palette.nColorCount < 256; ++i) {
    int index = 0;
    PaletteColorAdd(&bm_.palette, 0x800000 | i, &index);
  }
  BmClear(&bm_, 5);
  TextRender(&ti_, &bm_, "A", 1, FALSE, 4, 4, 0, 0, 0x010203, 0);
  EXPECT_EQ((std::set<std::pair<int, int>>{{4, 4}}), pixels(0));
}

}  // namespace
