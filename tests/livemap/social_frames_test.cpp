// The frames of the shared tiles on the chart: the scale window and its
// zooms, the tiles that cover a pane's box, and for each whether it is
// present and which of its edges the chart overlay draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "livemap/u_socialdatamng.h"
#include "social_env.h"

namespace {

using social_test::reset_social_state;

// A frame tile's result and bounds.
struct Frame {
  U32 bits;
  double latMin, latMax, lonMin, lonMax;
};

class SocialFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_social_state();
    SocialDataMng.bDisplaySocialFrames = TRUE;
  }
  void TearDown() override { reset_social_state(); }

  // The inventory holds exactly these zoom-15 tiles.
  static void inventory(const std::vector<std::pair<U32, U32>>& tiles) {
    SocialDataMng.u32InventoryEntries = 0;
    U32 n = 0;
    for (const auto& [x, y] : tiles) SocialDataMng.u32InventoryQK[n++] = U_SOCIALDATAMNG_u32QuadKey(x, y);
    std::sort(SocialDataMng.u32InventoryQK, SocialDataMng.u32InventoryQK + n);
    SocialDataMng.u32InventoryEntries = n;
    SocialDataMng.bHasInventory = TRUE;
  }
  // The zoom of the scale (pixels per 2^20 Mercator metres): a scale of 20
  // m per pixel gives 15, 50 gives 14, 100 gives 13, 200 gives 12.
  static void zoom(int z) {
    const S32 scale[] = {5243, 10486, 20972, 52429};  // 200, 100, 50, 20 m per pixel
    ASSERT_EQ(U_SOCIALDATAMNG_bDisplayChartTiles(scale[z - 12]), TRUE);
    ASSERT_EQ(SocialDataMng.s32ChartEnumZoom, z);
  }
  // Enumerates the tiles (x0..x1, y0..y1) of the current zoom through a box
  // a little inside them, and returns every result.
  static std::vector<Frame> frames(S32 x0, S32 y0, S32 x1, S32 y1) {
    const int z = SocialDataMng.s32ChartEnumZoom;
    double latMax = 0, lonMin = 0, latMin = 0, lonMax = 0;
    U_SOCIALDATAMNG_XY2LatLong(&latMax, &lonMin, z, x0 + 0.25, y0 + 0.25);
    U_SOCIALDATAMNG_XY2LatLong(&latMin, &lonMax, z, x1 + 0.75, y1 + 0.75);
    const S32 count = U_SOCIALDATAMNG_s32EnumerateChartTiles(latMin, latMax, lonMin, lonMax);
    EXPECT_EQ(count, (x1 - x0 + 1) * (y1 - y0 + 1));
    std::vector<Frame> out;
    for (S32 k = 0; k < count; ++k) {
      Frame f{0, -1, -1, -1, -1};
      f.bits = U_SOCIALDATAMNG_u32GetNextChartTile(&f.latMin, &f.latMax, &f.lonMin, &f.lonMax);
      out.push_back(f);
    }
    return out;
  }
  static std::vector<U32> bits(const std::vector<Frame>& f) {
    std::vector<U32> out;
    for (const Frame& x : f) out.push_back(x.bits);
    return out;
  }
};

constexpr U32 kX = 17000;
constexpr U32 kY = 11000;

TEST_F(SocialFrames, ScaleWindowAndZoom) {
  inventory({{kX, kY}});
  // 1048576 / n metres per pixel, on either side of each bound.
  const struct {
    S32 n;
    BOOLEAN shown;
    S32 zoom;
  } rows[] = {
      {349526, FALSE, 0},  // 2.99999
      {349525, TRUE, 15},  // 3.000003
      {262144, TRUE, 15},  // 4
      {26215, TRUE, 15},   // 39.9991
      {26214, TRUE, 14},   // 40.0006
      {13108, TRUE, 14},   // 79.997
      {13107, TRUE, 13},   // 80.0006
      {6554, TRUE, 13},    // 159.99
      {6553, TRUE, 12},    // 160.01
      {1311, TRUE, 12},    // 799.8
      {1310, FALSE, 0},    // 800.4
      {1, FALSE, 0},
      {0, FALSE, 0},
      {-1, FALSE, 0},
      {-349525, FALSE, 0},
  };
  for (const auto& r : rows) {
    SocialDataMng.s32ChartEnumZoom = 0;
    EXPECT_EQ(U_SOCIALDATAMNG_bDisplayChartTiles(r.n), r.shown) << r.n;
    EXPECT_EQ(SocialDataMng.s32ChartEnumZoom, r.zoom) << r.n;
  }
  // Not before the first map load, and not without tiles.
  SocialDataMng.bDisplaySocialFrames = FALSE;
  EXPECT_EQ(U_SOCIALDATAMNG_bDisplayChartTiles(262144), FALSE);
  SocialDataMng.bDisplaySocialFrames = TRUE;
  inventory({});
  EXPECT_EQ(U_SOCIALDATAMNG_bDisplayChartTiles(262144), FALSE);
}

TEST_F(SocialFrames, LoneTileHasAllFourEdgesAndItsBounds) {
  inventory({{kX, kY}});
  zoom(15);
  const std::vector<Frame> one = frames(kX, kY, kX, kY);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].bits, 15u);
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, kX, kY);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, kX + 1, kY + 1);
  EXPECT_EQ(one[0].latMax, north);
  EXPECT_EQ(one[0].lonMin, west);
  EXPECT_EQ(one[0].latMin, south);
  EXPECT_EQ(one[0].lonMax, east);
  // Among absent neighbours: 0 … 14 … 0, the last 1.
  EXPECT_EQ(bits(frames(kX - 1, kY - 1, kX + 1, kY + 1)), (std::vector<U32>{0, 0, 0, 0, 14, 0, 0, 0, 1}));
}

TEST_F(SocialFrames, NeighboursShareTheirCommonEdge) {
  // Side by side: the second has no west edge.
  inventory({{kX, kY}, {kX + 1, kY}});
  zoom(15);
  EXPECT_EQ(bits(frames(kX, kY, kX + 1, kY)), (std::vector<U32>{14, 11}));
  // One below another with its west absent: the lower has no north edge.
  inventory({{kX, kY}, {kX, kY + 1}});
  EXPECT_EQ(bits(frames(kX - 1, kY, kX, kY + 1)), (std::vector<U32>{0, 14, 0, 7}));
  // A block of four: each inner edge once.
  inventory({{kX, kY}, {kX + 1, kY}, {kX, kY + 1}, {kX + 1, kY + 1}});
  EXPECT_EQ(bits(frames(kX, kY, kX + 1, kY + 1)), (std::vector<U32>{14, 10, 6, 3}));
  // An absent tile between two present ones gives the second its west edge.
  inventory({{kX, kY}, {kX + 2, kY}});
  EXPECT_EQ(bits(frames(kX, kY, kX + 2, kY)), (std::vector<U32>{14, 0, 15}));
}

TEST_F(SocialFrames, FirstColumnAndRowAlwaysDrawTheirEdges) {
  // Present tiles west of and north of the enumerated area do not matter.
  inventory({{kX - 1, kY}, {kX, kY}, {kX, kY - 1}, {kX + 1, kY}});
  zoom(15);
  EXPECT_EQ(bits(frames(kX, kY, kX + 1, kY)), (std::vector<U32>{14, 11}));
  // At the start of a row the previous tile (the end of the row above) is not consulted.
  inventory({{kX + 1, kY}, {kX, kY + 1}});
  EXPECT_EQ(bits(frames(kX, kY, kX + 1, kY + 1)), (std::vector<U32>{0, 14, 14, 1}));
}

TEST_F(SocialFrames, CoarseTileIsPresentWhenAnyOfItsTilesIs) {
  // Zoom 12: a frame tile spans 8 x 8 zoom-15 tiles.
  const U32 X = kX / 8, Y = kY / 8;
  for (U32 dx = 0; dx < 8; ++dx) {
    for (U32 dy = 0; dy < 8; ++dy) {
      inventory({{X * 8 + dx, Y * 8 + dy}});
      zoom(12);
      EXPECT_EQ(bits(frames(X, Y, X, Y)), (std::vector<U32>{15})) << dx << " " << dy;
    }
  }
  // Tiles just outside it, on every side: not present.
  for (const auto& t : std::vector<std::pair<U32, U32>>{
           {X * 8 - 1, Y * 8}, {X * 8 + 8, Y * 8}, {X * 8, Y * 8 - 1}, {X * 8 + 7, Y * 8 + 8}}) {
    inventory({t, {1, 1}});
    zoom(12);
    EXPECT_EQ(bits(frames(X, Y, X, Y)), (std::vector<U32>{1})) << t.first << " " << t.second;
  }
  // Zoom 13 and 14 in the same way, at one corner of the coarse tile.
  inventory({{kX | 3, kY | 3}});
  zoom(13);
  EXPECT_EQ(bits(frames(kX / 4, kY / 4, kX / 4, kY / 4)), (std::vector<U32>{15}));
  inventory({{kX | 1, kY}});
  zoom(14);
  EXPECT_EQ(bits(frames(kX / 2, kY / 2, kX / 2 + 1, kY / 2)), (std::vector<U32>{14, 1}));
}

TEST_F(SocialFrames, LastTileCarriesBitZeroWhetherPresentOrNot) {
  inventory({{kX, kY}});
  zoom(15);
  EXPECT_EQ(bits(frames(kX - 1, kY, kX, kY)), (std::vector<U32>{0, 15}));
  EXPECT_EQ(bits(frames(kX, kY, kX + 1, kY)), (std::vector<U32>{14, 1}));
  // The bounds of an absent tile are left as they were.
  const std::vector<Frame> f = frames(kX + 1, kY, kX + 1, kY);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].latMin, -1.0);
  EXPECT_EQ(f[0].lonMax, -1.0);
  // Past the end nothing more is enumerated.
  double a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(U_SOCIALDATAMNG_u32GetNextChartTile(&a, &b, &c, &d), 1u);
}

TEST_F(SocialFrames, RangeOfABox) {
  inventory({{kX, kY}});
  zoom(15);
  // A one-point box: one tile. East and south sides on a tile edge add the
  // neighbour column and row; north and west sides on an edge add nothing.
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, kX + 0.5, kY + 0.5);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateChartTiles(north, north, west, west), 1);
  EXPECT_EQ(SocialDataMng.s32ChartTileX_UL, static_cast<S32>(kX));
  EXPECT_EQ(SocialDataMng.s32ChartTileY_UL, static_cast<S32>(kY));
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, kX, kY);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, kX + 1, kY + 1);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateChartTiles(south + 1e-9, north, west, east - 1e-9), 1);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateChartTiles(south + 1e-9, north, west, east), 2);
  EXPECT_EQ(SocialDataMng.s32ChartSplitX, 2);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateChartTiles(south, north, west, east), 4);
  EXPECT_EQ(SocialDataMng.s32ChartNextTile, 0);
  EXPECT_EQ(SocialDataMng.s32ChartTilesThisArea, 4);
  // The load box of the tile reader is not touched.
  EXPECT_EQ(SocialDataMng.dLoadLatMax, 0.0);
  // The poles and beyond stay within the tiling plus one on either side, the
  // count within 32 bits.
  const S32 all = U_SOCIALDATAMNG_s32EnumerateChartTiles(-90.0, 90.0, -200.0, 200.0);
  for (S32 v : {SocialDataMng.s32ChartTileX_UL, SocialDataMng.s32ChartTileY_UL}) EXPECT_EQ(v, -1);
  for (S32 v : {SocialDataMng.s32ChartTileX_LR, SocialDataMng.s32ChartTileY_LR}) EXPECT_EQ(v, 32770);
  EXPECT_EQ(all, 32771 * 32771);
}

}  // namespace
