// The lake renderer's geometry: cells of a level, tile points, image
// points, bounds, the placed names and the spare palette entries of a tile.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lakecard_tiles_env.h"

namespace {

using lakecard_tiles_test::CardGlobals;

// Fills the grid globals by hand and derives the upper edges from cell size and count, so the two
// always agree: level(1000, 5000, 500, 200, 4, 3) gives GridMaxX 3000 and GridMaxY 5600.
void level(int minX, int minY, int w, int h, int cols, int rows) {
  GridMinX = minX;
  GridMinY = minY;
  GridWidth = w;
  GridHeight = h;
  nGridCol = cols;
  nGridRow = rows;
  GridMaxX = minX + w * cols;
  GridMaxY = minY + h * rows;
}

TEST(ClGridCells, ColumnsRowsAndTheirUpperBounds) {
  CardGlobals guard;
  level(1000, 5000, 500, 200, 4, 3);
  const struct {
    // Ids run along a row first: (2999, 5599) is column 3 of row 2, so 2 * 4 + 3 = 11. The grid's
    // upper edges lie outside, hence -1 at x 3000 and at y 5600.
    int x, y, id;
  } cases[] = {
      {1000, 5000, 0}, {2999, 5000, 3}, {3000, 5000, -1}, {1499, 5199, 0}, {1500, 5200, 5},
      {2999, 5599, 11}, {2999, 5600, -1}, {1000, 5400, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(GridCellID(c.x, c.y), c.id) << c.x << " " << c.y;
  // GridCellRow counts a y on a row boundary to the row below it, whereas GridCellID puts y 5200
  // in row 1.
  EXPECT_EQ(GridCellRow(0, 5200), 0);
  EXPECT_EQ(GridCellRow(0, 5201), 1);

  MNMXCORL b{};
  // With four columns, id 6 is row 1, column 2, so its lower corner is (1000 + 2 * 500, 5000 +
  // 200).
  ASSERT_EQ(GetGridBounds(6, &b), 1);
  EXPECT_EQ(b.xmn, 1000 + 1000);
  EXPECT_EQ(b.ymn, 5000 + 200);
  EXPECT_EQ(b.xmx, 2500);
  EXPECT_EQ(b.ymx, 5400);
  CL_POINT p{};
  GetGridPoint(&p, 6);
  EXPECT_EQ(p.x, 2000);
  EXPECT_EQ(p.y, 5200);

  // Without columns an id has no row or column. GetGridBounds then returns 0 and leaves the output
  // as it was, while GetGridPoint overwrites the earlier (2000, 5200) with zeros.
  nGridCol = 0;
  MNMXCORL kept{1, 2, 3, 4};
  EXPECT_EQ(GetGridBounds(6, &kept), 0);
  EXPECT_EQ(kept.xmn, 1);
  EXPECT_EQ(kept.ymx, 4);
  GetGridPoint(&p, 6);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST(ClGridCells, SetGridValsCopiesALevelAndItsFilters) {
  CardGlobals guard;
  GridDefs[3] = GRIDDEF{23, 10, 20, 110, 220, 50, 100, 2, 2, 4.0};
  MetersPerPixel = 2.5;
  SameDepthFilterBase = 300;
  DiffDepthFilterBase = 48;
  SetGridVals(3);
  EXPECT_EQ(GridMinX, 10);
  EXPECT_EQ(GridMaxY, 220);
  EXPECT_EQ(GridHeight, 100);
  EXPECT_EQ(nGridRow, 2);
  // Both filters are their base times MetersPerPixel, 300 * 2.5 and 48 * 2.5, so the scale and the
  // bases must be set before SetGridVals.
  EXPECT_EQ(SameDepthFilter, 750);
  EXPECT_EQ(DiffDepthFilter, 120);
}

TEST(ClGridPoints, TilePointsWorldPointsAndImagePoints) {
  CardGlobals guard;
  const MNMXCORL b{500000, 4000000, 500256, 4000512};
  CL_POINT p{};
  TilePointToWorldPoint(&p, 0, 0, &b);
  EXPECT_EQ(p.x, b.xmn);
  EXPECT_EQ(p.y, b.ymx);
  TilePointToWorldPoint(&p, 10000, 10000, &b);
  EXPECT_EQ(p.x, b.xmx);
  EXPECT_EQ(p.y, b.ymn);
  // Tile points span 0 to 10000 on both axes, with y running down from the north edge: 4000512 -
  // 512 * 0.25 = 4000384.
  TilePointToWorldPoint(&p, 5000, 2500, &b);
  EXPECT_EQ(p.x, 500128);
  EXPECT_EQ(p.y, 4000384);

  // A 200 × 100 image at 2 m a pixel centred on (500100, 4000300).
  MetersPerPixel = 2.0;
  // This and QVImageCenterWorld_100 hold the same scale and centre as scaled integers (times
  // 100000 and times 100); a change to one form must be made in the other too.
  MetersPerPixel_100000 = 200000;
  QVImageCenter = CL_POINT{100, 50};
  QVImageCenterWorld = CL_POINT{500100, 4000300};
  QVImageCenterWorld_100[0] = 50010000;
  QVImageCenterWorld_100[1] = 400030000;
  WorldPointToImagePoint(&p, 500100, 4000300);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  // 100 m west is 50 pixels left of the centre, and 212 m north is 106 pixels up. Image y grows
  // downwards, and a point off the image gets a negative coordinate instead of being clipped.
  WorldPointToImagePoint(&p, 500000, 4000512);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 50 - 106);
  TilePointToImagePoint(&p, 0, 0, &b);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 50 - 106);
  TilePointToImagePoint(&p, 10000, 10000, &b);
  EXPECT_EQ(p.x, 178);
  EXPECT_EQ(p.y, 200);
  DPOINT w{};
  // The inverse mapping: 50 pixels left and 100 below the centre are 100 m west and 200 m south of
  // it.
  ScreenPointToWorldPoint(&w, 50, 150);
  EXPECT_DOUBLE_EQ(w.x, 500000.0);
  EXPECT_DOUBLE_EQ(w.y, 4000100.0);

  // Tile pixels of a 64 × 128 tile of those bounds (y from the south).
  ImageTile t{};
  t.TileWidth = 64;
  t.TileHeight = 128;
  t.bounds = b;
  // Here (0, 0) is the south-west corner, unlike in TilePointToImagePoint, where it is the
  // north-west one. Each tile pixel covers 256 / 64 = 4 m.
  TilePointToImagePoint2(&p, 0, 0, &t);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 200);
  TilePointToImagePoint2(&p, 64, 128, &t);
  EXPECT_EQ(p.x, 178);
  EXPECT_EQ(p.y, 50 - 106);
  DPOINT d{};
  TilePointToWorldPoint2(&d, 32, 64, &t);
  EXPECT_DOUBLE_EQ(d.x, 500128.0);
  EXPECT_DOUBLE_EQ(d.y, 4000256.0);
  TilePointToWorldPoint64(&p, 1, 1, &t);
  EXPECT_EQ(p.x, 500004);
  EXPECT_EQ(p.y, 4000004);
  WorldPoint64ToTilePoint(&p, 500128, 4000256, &t);
  EXPECT_EQ(p.x, 32);
  EXPECT_EQ(p.y, 64);
  // Fractions are dropped, not rounded: 255.9 / 4 = 63.975 gives 63, which keeps the point inside
  // the 64-pixel tile.
  WorldPointToTilePoint(&p, 500255.9, 4000000.5, &t);
  EXPECT_EQ(p.x, 63);
  EXPECT_EQ(p.y, 0);
}

TEST(ClGridBounds, InsideOverlapAndInflate) {
  const MNMXCORL a{0, 0, 10, 10};
  const MNMXCORL touching{10, 0, 20, 10};
  const MNMXCORL apart{11, 0, 20, 10};
  const MNMXCORL inner{2, 2, 8, 8};
  // Mode 0 asks whether the first bounds lie wholly within the second, shared edges included; mode
  // 1 asks for an overlap, for which a common edge is enough.
  EXPECT_EQ(BoundsInBound(&a, &a, 0), TRUE);
  EXPECT_EQ(BoundsInBound(&a, &a, 1), TRUE);
  EXPECT_EQ(BoundsInBound(&a, &touching, 1), TRUE);
  EXPECT_EQ(BoundsInBound(&a, &apart, 1), FALSE);
  EXPECT_EQ(BoundsInBound(&inner, &a, 0), TRUE);
  EXPECT_EQ(BoundsInBound(&a, &inner, 0), FALSE);
  EXPECT_EQ(BoundsInBound(&a, &apart, 2), TRUE);
  EXPECT_EQ(PointInBound(10, 10, &a), TRUE);
  EXPECT_EQ(PointInBound(11, 10, &a), FALSE);
  MNMXCORL grown = inner;
  InflateMnMxL(&grown, 2);
  EXPECT_EQ(grown.xmn, 0);
  EXPECT_EQ(grown.ymx, 10);
  CardGlobals guard;
  SetShowContourLines(3);
  SetShowDepthColors(4);
  SetHighlightDepth(5);
  EXPECT_EQ(ShowContourLines, 3);
  EXPECT_EQ(ShowDepthColors, 4);
  EXPECT_EQ(HighlightDepth, 5);
}

// The placed-name list of a render, emptied for each test.
class PlacedNames : public ::testing::Test {
 protected:
  // Points the global list at this fixture's own array, with a count of 0 so that no earlier name
  // takes part.
  void SetUp() override {
    saved_ = {NamesOnScreenBuffer, nNamesOnScreen, MaxNamesOnScreen, MinDistBetweenShields};
    NamesOnScreenBuffer = entries_;
    nNamesOnScreen = 0;
    MaxNamesOnScreen = 3;
    MinDistBetweenShields = 100;
  }
  // The array ends with the fixture, so the global pointer must be put back before then.
  void TearDown() override {
    NamesOnScreenBuffer = saved_.buffer;
    nNamesOnScreen = saved_.n;
    MaxNamesOnScreen = saved_.max;
    MinDistBetweenShields = saved_.dist;
  }
  // SetUp fills this by position, so the order of the three ints matters; a swap would still
  // compile.
  struct {
    NAMEONSCREEN* buffer;
    int n, max, dist;
  } saved_{};
  // Must hold at least MaxNamesOnScreen entries, which SetUp sets to 3.
  NAMEONSCREEN entries_[3]{};
};

TEST_F(PlacedNames, SameNameNearbyIsRefused) {
  const MNMXCORL first{0, 0, 50, 20};
  // After the name come its length, shield, priority, font size, colour and halo colour.
  EXPECT_EQ(RoomForNameOnScreen("I-94", 4, 2, 5, 12, 1, 2, &first), TRUE);
  const MNMXCORL near{200, 0, 250, 20};  // 150 m away: within 100 + 100 once both grow
  EXPECT_EQ(RoomForNameOnScreen("I-94", 4, 2, 5, 12, 1, 2, &near), FALSE);
  const MNMXCORL far{300, 0, 350, 20};   // 250 m away
  EXPECT_EQ(RoomForNameOnScreen("I-94", 4, 2, 5, 12, 1, 2, &far), TRUE);
  EXPECT_EQ(RoomForNameOnScreen("US-10", 5, 2, 5, 12, 1, 2, &near), TRUE) << "another name is not spaced";
  // The refused name took no entry; the two I-94 places and US-10 fill the list.
  EXPECT_EQ(nNamesOnScreen, 3);
  const MNMXCORL more{900, 900, 950, 920};
  EXPECT_EQ(RoomForNameOnScreen("Lake", 4, 0, 5, 12, 1, 2, &more), FALSE) << "the list is full";
}

TEST_F(PlacedNames, PriorityDecidesWhoKeepsAnOverlappedPlace) {
  const MNMXCORL placed{0, 0, 100, 20};
  ASSERT_EQ(RoomForNameOnScreen("Big Lake", 8, 0, 5, 14, 7, 8, &placed), TRUE);
  const MNMXCORL over{50, 10, 150, 30};
  // Priority 4 loses to the placed 5, so the entry stays untouched.
  EXPECT_EQ(RoomForNameOnScreen("Bay", 3, 0, 4, 10, 1, 1, &over), FALSE);
  EXPECT_STREQ(entries_[0].name, "Big Lake");
  EXPECT_EQ(entries_[0].priority, 5);
  EXPECT_EQ(entries_[0].bounds.xmn, 0);
  // Priority 6 beats 5, so the entry is overwritten in place. FALSE therefore does not mean that
  // the list is unchanged.
  EXPECT_EQ(RoomForNameOnScreen("Town", 4, 9, 6, 16, 3, 4, &over), FALSE) << "taken over, still not a new entry";
  EXPECT_EQ(nNamesOnScreen, 1);
  EXPECT_STREQ(entries_[0].name, "Town");
  EXPECT_EQ(entries_[0].priority, 6);
  EXPECT_EQ(entries_[0].shield, 9);
  EXPECT_EQ(entries_[0].fontSize, 16);
  EXPECT_EQ(entries_[0].color, 3);
  EXPECT_EQ(entries_[0].haloColor, 4);
  EXPECT_EQ(entries_[0].bounds.xmx, 150);
  // A name longer than the entry holds is cut.
  const std::string longName(100, 'n');
  // Priority 7 beats Town's 6, so this name reaches the same entry.
  EXPECT_EQ(RoomForNameOnScreen(longName.c_str(), 100, 9, 7, 16, 3, 4, &over), FALSE);
  EXPECT_EQ(std::strlen(entries_[0].name), 67u);
}

// A decoded tile of W × H pixels from `values`.
struct PixelTile {
  std::vector<unsigned char> pixels;
  ImageTile tile{};
  explicit PixelTile(std::vector<unsigned char> v) : pixels(std::move(v)) {
    // The values form a single row, so each one counts as exactly one pixel.
    tile.TileWidth = static_cast<int>(pixels.size());
    tile.TileHeight = 1;
    // Points into this object's own vector; a copy of the struct would still refer to the source's
    // pixels.
    tile.pPixels = pixels.data();
  }
};

TEST(ClSparePalette, UnusedIndexesAfterTheHighestOrTheLeastUsed) {
  // The highest value is 9, so 10 and 11 are spare and the result is the index after them.
  PixelTile low({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9});
  EXPECT_EQ(GetLeastUsedPaletteEntry(&low.tile), 12);
  EXPECT_EQ(low.tile.spareIndex[0], 10);
  EXPECT_EQ(low.tile.spareIndex[1], 11);

  PixelTile at252({252, 0});
  EXPECT_EQ(GetLeastUsedPaletteEntry(&at252.tile), 255);
  EXPECT_EQ(at252.tile.spareIndex[1], 254);

  // 254 used: the two least used values (lowest first on a tie).
  std::vector<unsigned char> all;
  // Values 0 to 254 occur twice, except 3 and 7, which occur once and tie. Only 255 lies above the
  // highest, so the second spare comes from the least used.
  for (int v = 0; v < 256; ++v) {
    if (v == 255) continue;
    for (int k = 0; k < (v == 7 ? 1 : (v == 3 ? 1 : 2)); ++k) all.push_back(static_cast<unsigned char>(v));
  }
  PixelTile full(all);
  EXPECT_EQ(GetLeastUsedPaletteEntry(&full.tile), 256);
  EXPECT_EQ(full.tile.spareIndex[0], 255) << "never used";
  EXPECT_EQ(full.tile.spareIndex[1], 3);

  // Nothing lies above 255, so the lowest unused values, 0 and 3, are chosen and the result is
  // 256.
  PixelTile with255({255, 1, 1, 2});
  EXPECT_EQ(GetLeastUsedPaletteEntry(&with255.tile), 256);
  EXPECT_EQ(with255.tile.spareIndex[0], 0);
  EXPECT_EQ(with255.tile.spareIndex[1], 3);

  // The spares follow the highest value 0 as usual, yet the result is 256, not 3.
  PixelTile zeros({0, 0, 0});
  EXPECT_EQ(GetLeastUsedPaletteEntry(&zeros.tile), 256);
  EXPECT_EQ(zeros.tile.spareIndex[0], 1);
  EXPECT_EQ(zeros.tile.spareIndex[1], 2);
}

}  // namespace
