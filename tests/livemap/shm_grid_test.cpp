// The shared depth grid as a table of steps: pair switches and their
// clearing, the counter, the flags, the update ranges and the extent.
#include <gtest/gtest.h>

#include <cmath>

#include "gridder_env.h"

namespace {

using gridder_test::GridderTest;

// A gridded sub-tile of one depth (and bottom type) everywhere, finished and
// placed as the manager does.
void place_tile(S16 tile, S16 value, S16 bt) {
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  t.s16xmin = t.s16ymin = 0;
  t.s16xmax = t.s16ymax = MAPGENERATOR_SUB_SIZE;
  MapGenerator.bLocalUpdate = FALSE;
  MapGenerator.s16TileProcessing = tile;
  MapGenerator.bThreadOn = TRUE;
  MapGenerator.bSubTileHasBTData = bt >= 0 ? TRUE : FALSE;
  for (auto& col : MapGenerator.s16SubArrayA) std::fill(std::begin(col), std::end(col), value);
  for (auto& col : MapGenerator.s16SubArrayA_bt) std::fill(std::begin(col), std::end(col), bt);
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
}

enum class Op { Prepare, Place, PlaceBT, InvalidateMW, InvalidateBT };

struct Step {
  Op op;
  S16 tile;   // Place: index into the tile sequence
  S32 pair;   // expected after the step
  U32 published;
  U32 writer;
  bool valid, validBT;
  S16 last[4];
  S16 total[4];
};

S16 (*depth_of(S32 pair))[MWSHMGRID_SIZE] { return pair == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1; }
S16 (*bt_of(S32 pair))[MWSHMGRID_SIZE] { return pair == 0 ? MWShmGrid.s16BT0 : MWShmGrid.s16BT1; }

TEST_F(GridderTest, GridStepsSwitchPairsCountAndPublish) {
  // Tile 0 covers 406 ... 608 both ways, tile 1 (X 1, Y 0) 609 ... 811 east of
  // it, tile 2 (X 1, Y 1) south of that.
  const Step steps[] = {
      {Op::Prepare, 0, -1, 0, 0, false, false, {}, {}},
      {Op::Place, 0, 0, 10, 10, true, false, {406, 609, 406, 609}, {406, 609, 406, 609}},
      {Op::PlaceBT, 1, 0, 11, 11, true, true, {609, 812, 406, 609}, {406, 812, 406, 609}},
      {Op::Place, 2, 0, 12, 12, true, true, {609, 812, 609, 812}, {406, 812, 406, 812}},
      {Op::Prepare, 0, 0, 12, 12, false, false, {609, 812, 609, 812}, {406, 812, 406, 812}},
      {Op::Place, 0, 1, 22, 22, true, false, {406, 609, 406, 609}, {406, 609, 406, 609}},
      {Op::PlaceBT, 1, 1, 23, 23, true, true, {609, 812, 406, 609}, {406, 812, 406, 609}},
      {Op::Prepare, 0, 1, 23, 23, false, false, {609, 812, 406, 609}, {406, 812, 406, 609}},
      {Op::PlaceBT, 0, 0, 33, 33, true, true, {406, 609, 406, 609}, {406, 609, 406, 609}},
      {Op::InvalidateMW, 0, 0, 43, 33, false, true, {406, 609, 406, 609}, {406, 609, 406, 609}},
      {Op::Place, 1, 0, 34, 34, true, true, {609, 812, 406, 609}, {406, 812, 406, 609}},
      {Op::InvalidateBT, 0, 0, 34, 34, true, false, {609, 812, 406, 609}, {406, 812, 406, 609}},
  };
  S16 value = 100;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // Left-overs the switch must clear, in both pairs.
    if (s.op == Op::Place || s.op == Op::PlaceBT) {
      for (S32 p = 0; p < 2; ++p) {
        depth_of(p)[1000][1000] = 55;
        bt_of(p)[1000][1000] = 66;
      }
    }
    const S32 before = MapGenerator.s32CurrentArray;
    const bool first = !MapGenerator.bMapAvailable;
    switch (s.op) {
      case Op::Prepare: U_MAPGENERATOR_vMappingPrepare(0.0, 0.0); break;
      case Op::Place: place_tile(s.tile, ++value, -1); break;
      case Op::PlaceBT: place_tile(s.tile, ++value, 30); break;
      case Op::InvalidateMW: U_MAPGENERATOR_vInvalidateMWLayer(); break;
      case Op::InvalidateBT: U_MAPGENERATOR_vInvalidateBTLayer(); break;
    }
    EXPECT_EQ(MapGenerator.s32CurrentArray, s.pair);
    if (s.op != Op::Prepare || i > 0) {
      EXPECT_EQ(MWShmGrid.s32CurrentArray, s.pair);
    }
    EXPECT_EQ(MWShmGrid.u32SequencyNo.load(), s.published);
    EXPECT_EQ(MapGenerator.u32SequenceNo, s.writer);
    EXPECT_EQ(MWShmGrid.bValid.load() != 0, s.valid);
    EXPECT_EQ(MWShmGrid.bValidBT.load() != 0, s.validBT);
    if (s.op == Op::Prepare && i == 0) continue;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(MWShmGrid.s16UpdateRangeLast[k], s.last[k]) << k;
      EXPECT_EQ(MWShmGrid.s16UpdateRangeTotalInTile[k], s.total[k]) << k;
      EXPECT_EQ(MapGenerator.s16M2MRange[k], s.total[k]) << k;
    }
    if (s.op != Op::Place && s.op != Op::PlaceBT) continue;
    const S32 p = s.pair;
    // The sub-tile's core and nothing beside it.
    EXPECT_EQ(depth_of(p)[s.last[0]][s.last[2]], value);
    EXPECT_EQ(depth_of(p)[s.last[1] - 1][s.last[3] - 1], value);
    if (s.op == Op::PlaceBT) {
      EXPECT_EQ(bt_of(p)[s.last[0]][s.last[2]], 30);
    } else if (first) {
      EXPECT_EQ(bt_of(p)[s.last[0]][s.last[2]], -1);  // cleared, not written
    }
    if (s.last[0] > 0) {
      EXPECT_NE(depth_of(p)[s.last[0] - 1][s.last[2]], value);
    }
    // A switch clears the new pair whole; a merge leaves it be.
    EXPECT_EQ(depth_of(p)[1000][1000], first ? -1 : 55);
    EXPECT_EQ(bt_of(p)[1000][1000], first ? -1 : 66);
    EXPECT_EQ(depth_of(1 - p)[1000][1000], 55);  // the other pair is not touched
    if (first) {
      EXPECT_NE(before, p);
    }
  }
}

TEST_F(GridderTest, TheExtentBoundsTheArraysAroundTheCentre) {
  struct Case {
    double lat, lon;
  } cases[] = {{0.0, 0.0}, {60.0, -3.25}, {-45.5, 170.0}};
  for (const Case& c : cases) {
    U_MAPGENERATOR_vMappingPrepare(c.lat, c.lon);
    place_tile(0, 50, -1);
    const double m = std::cos(c.lat * 0.017453292519943295) * 111177.4733520388;
    EXPECT_DOUBLE_EQ(MWShmGrid.dLat[0], c.lat + 0.0045602763285922665);
    EXPECT_DOUBLE_EQ(MWShmGrid.dLat[1], c.lat + 0.0045602763285922665);
    EXPECT_DOUBLE_EQ(MWShmGrid.dLat[2], c.lat - 0.0046412279793956795);
    EXPECT_DOUBLE_EQ(MWShmGrid.dLat[3], c.lat - 0.0046412279793956795);
    EXPECT_DOUBLE_EQ(MWShmGrid.dLong[0], c.lon + 516 / m);
    EXPECT_DOUBLE_EQ(MWShmGrid.dLong[3], c.lon - 507 / m);
    // 507 m of latitude, as the sphere's conversion has it.
    EXPECT_NEAR(MWShmGrid.dLat[0] - c.lat, U_MAPGENERATOR_dM2DegLat(507), 1e-13);
  }
  U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
  place_tile(0, 50, -1);
  EXPECT_EQ(MWShmGrid.dLat[0], 0.0045602763285922665);
  EXPECT_EQ(MWShmGrid.dLat[2], -0.0046412279793956795);
}

TEST_F(GridderTest, APlacementOutOfLineWritesNothingOutsideTheGrid) {
  U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
  for (auto& col : MapGenerator.s16SubArrayA) std::fill(std::begin(col), std::end(col), S16{7});
  MapGenerator.s16M2MRange[0] = 0;
  // Offsets that would put the window past both ends of the grid.
  U_MAPGENERATOR_vTransferMapResultToShmGrid(TRUE, 0, MAPGENERATOR_SUB_SIZE, 0, MAPGENERATOR_SUB_SIZE, -100, 900);
  const S32 p = MWShmGrid.s32CurrentArray;
  EXPECT_EQ(depth_of(p)[0][897], 7);      // working cell (103, 0)
  EXPECT_EQ(depth_of(p)[105][1023], 7);   // working cell (208, 126)
  EXPECT_EQ(depth_of(p)[106][1023], -1);  // beyond the working array
  EXPECT_EQ(depth_of(p)[0][896], -1);
  EXPECT_EQ(MWShmGrid.s16UpdateRangeLast[0], -103);  // the range as asked, cut only in the copy
  EXPECT_EQ(MWShmGrid.u32SequencyNo.load(), 10u);
}

}  // namespace
