// Collecting a box's points for the gridder, placing the local-update window,
// and drawing the points raw into the shared grid.
#include <gtest/gtest.h>

#include <vector>

#include "gridder_env.h"
#include "livemap/u_mapgenerator.h"
#include "support/log_capture.h"

namespace {

// One degree of arc on a sphere of 6,370,000 m radius. The tests use it for longitude as well as
// latitude, which holds only because their points lie around the equator, where the two scales
// agree.
constexpr double kMetresPerDegree = 111177.4733520388;

// Parallel arrays as the data store keeps them.
struct Points {
  // Index i means the same point in the four vectors, so points go in only through add(), which
  // keeps the lengths equal.
  std::vector<double> lat, lon;
  std::vector<float> dpt, bt;
  // Positions are in degrees. The default of -1 for the bottom type stands for a point without
  // one.
  void add(double la, double lo, float d, float b = -1.0F) {
    lat.push_back(la);
    lon.push_back(lo);
    dpt.push_back(d);
    bt.push_back(b);
  }
  S32 n() const { return static_cast<S32>(lat.size()); }
};

// `count` distinct points on a grid of 1 m steps around (0, 0), inside the
// centre sub-tile's box (±137 m) and the local update's (±61 m).
Points grid_points(int count, float depth, float bt = -1.0F) {
  Points p;
  for (int i = 0; i < count; ++i) {
    // Rows of 100 points lie 1 m apart in longitude, and the rows 0.2 m apart in latitude from 10
    // m south. The 36000 points of the largest case therefore reach row 309, 61.8 m north, and
    // stay inside the ±137 m box.
    const int row = i / 100, col = i % 100;
    p.add((row - 50) * 0.2 / kMetresPerDegree, (col - 50) * 1.0 / kMetresPerDegree, depth, bt);
  }
  return p;
}

// Runs the generator on the global state that the base fixture prepares. Tests change MapGenerator
// fields directly and then read the results back from the same globals.
class MapData : public gridder_test::GridderTest {
 protected:
  // Passes the active log first and the load buffer second. By default the active log is used and
  // the bottom-type layer is on; the result says whether the box holds something worth gridding.
  BOOLEAN add(const Points& active, const Points& load, BOOLEAN bUseActive = TRUE, U32 bt = 1) {
    return U_MAPGENERATOR_bAddMapData(active.lat.data(), active.lon.data(), active.dpt.data(), active.bt.data(),
                                      active.n(), load.lat.data(), load.lon.data(), load.dpt.data(), load.bt.data(),
                                      load.n(), bUseActive, bt);
  }
  // Captured text accumulates over a whole test, so loops compare counts taken before and after a
  // call.
  test_support::LogCapture log_;
};

// The stored count is inside / step rounded down: 20000 points at step 3 leave 6666, and 7563 at
// step 2 leave 3781.
struct ThinCase {
  int inside;
  BOOLEAN local;
  S32 stored;
  int step;  // every step-th inside point is stored; 0: no thinning line
};

// The cases sit on both sides of the two limits: 7562 points for a whole sub-tile and 3364 for a
// local update. One point more already halves the stored data.
TEST_F(MapData, LoadBufferIsThinnedAboveItsLimit) {
  const ThinCase cases[] = {
      {20000, FALSE, 6666, 3}, {7562, FALSE, 7562, 0}, {7563, FALSE, 3781, 2},
      {3364, TRUE, 3364, 0},   {3365, TRUE, 1682, 2},
  };
  for (const ThinCase& c : cases) {
    SCOPED_TRACE(c.inside);
    MapGenerator.bLocalUpdate = c.local;
    if (c.local != FALSE) {
      // The local box is taken around the update window, so the window has to be placed over the
      // grid's centre before points are collected.
      ASSERT_EQ(U_MAPGENERATOR_bSetLUPos(0.0, 0.0), TRUE);
    }
    const Points load = grid_points(c.inside, 5.0F);
    const int before = log_.count("s32Decimation: ");
    ASSERT_EQ(add(Points{}, load), TRUE);
    EXPECT_EQ(MapGenerator.s32MapperDataIndex, c.stored);
    if (c.step == 0) {
      // A box at or below its limit must not log a thinning line.
      EXPECT_EQ(log_.count("s32Decimation: "), before);
      continue;
    }
    EXPECT_TRUE(log_.contains("Sub Tile data requires D, s32Decimation: " + std::to_string(c.step)));
    // The step-th, 2·step-th … inside points, in the buffer's order.
    for (S32 k : {0, 1, c.stored - 1}) {
      // With step 3, k = 0 reads inside point 2 and k = 6665 reads point 19997; points 19998 and
      // 19999 fill no further step and are dropped.
      const size_t i = static_cast<size_t>((k + 1) * c.step - 1);
      // Rounds to whole decimetres. The cast cuts toward zero, so the 10000 offset keeps the sum
      // positive and negative values round the same way: -34.4 becomes 9966.1, then 9966, then
      // -34.
      const S32 x = static_cast<S32>(10000.5 + load.lon[i] * MapGenerator.ddLong2dm) - 10000;
      const S32 y = static_cast<S32>(10000.5 + load.lat[i] * MapGenerator.ddLat2dm) - 10000;
      EXPECT_EQ(MapGenerator.s32MapDataX[k], x) << k;
      EXPECT_EQ(MapGenerator.s32MapDataY[k], y) << k;
    }
  }
}

// The active log is stored first and fills the buffer with its 36000 points. The load points are
// then dropped with a log line, but the call still succeeds.
TEST_F(MapData, FullActiveLogLeavesNoRoom) {
  const Points active = grid_points(36000, 4.0F);
  const Points load = grid_points(10, 6.0F);
  ASSERT_EQ(add(active, load), TRUE);
  EXPECT_EQ(MapGenerator.s32MapperDataIndex, 36000);
  EXPECT_TRUE(log_.contains("loading act data to subtile arrays, buffer ran out of space"));
  // The two sources differ in depth, so a 4.0 shows that no load point overwrote the active log at
  // the sampled places.
  for (S32 i = 0; i < 36000; i += 997) EXPECT_EQ(MapGenerator.fMapDataDpt[i], 4.0F);
  // Without the active log the same load buffer is stored whole.
  ASSERT_EQ(add(active, load, FALSE), TRUE);
  // A count of 10 also shows that a new call starts filling at index 0 instead of appending to the
  // previous 36000.
  EXPECT_EQ(MapGenerator.s32MapperDataIndex, 10);
  EXPECT_EQ(MapGenerator.fMapDataDpt[0], 6.0F);
}

// The result and the flag are independent: a box can be worth gridding without bottom-type data
// being flagged.
struct SkipCase {
  const char* name;
  float depth, bt;
  U32 btType;
  BOOLEAN result, flag;
  const char* line;
};

// A box is skipped when it has neither depth data nor a bottom type. Shoreline points with a
// bottom type are still gridded, and switching the layer off clears the flag even if the points
// carry one.
TEST_F(MapData, BoxesWorthGriddingAndTheirBottomTypeFlag) {
  const SkipCase cases[] = {
      {"shoreline only", 0.0F, -1.0F, 1, FALSE, FALSE, "Only SL data in this subtile, skip!"},
      {"depth 0.09 is not depth data", 0.09F, -1.0F, 1, FALSE, FALSE, "Only SL data in this subtile, skip!"},
      // 0.1F as a double lies just above 0.1.
      {"depth 0.1F is depth data", 0.1F, -1.0F, 1, TRUE, FALSE, "Subtile has no BT data!"},
      {"shoreline with bottom type", 0.0F, 2.0F, 1, TRUE, TRUE, "Subtile has BT data!"},
      {"depth without bottom type", 5.0F, -1.0F, 1, TRUE, FALSE, "Subtile has no BT data!"},
      {"bottom-type layer off", 5.0F, 2.0F, 0, TRUE, FALSE, "BT layer not on, unflagging BT data"},
      {"layer off, no bottom type", 5.0F, -1.0F, 0, TRUE, FALSE, "BT layer not on\n"},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = log_.count(c.line);
    EXPECT_EQ(add(Points{}, grid_points(5, c.depth, c.bt), TRUE, c.btType), c.result);
    EXPECT_EQ(MapGenerator.bSubTileHasBTData, c.flag);
    // Exactly one new line per case. The line break in the last case's text keeps it from matching
    // the longer "unflagging" message.
    EXPECT_EQ(log_.count(c.line), before + 1);
  }
  // No point at all: FALSE without a line.
  const int lines = log_.count("[");
  EXPECT_EQ(add(Points{}, Points{}), FALSE);
  EXPECT_EQ(MapGenerator.s32MapperDataIndex, 0);
  EXPECT_EQ(log_.count("["), lines);
}

// The box comparison includes its edge. nextafter gives the closest double beyond it, so the
// smallest possible step outside is already rejected.
TEST_F(MapData, BoxEdgeIsInside) {
  Points load;
  const double north = MapGenerator.dMapCenterLat + MapGenerator.dDataBBLatStep;
  const double east = MapGenerator.dMapCenterLong + MapGenerator.dDataBBLongStep;
  load.add(north, 0.0, 5.0F);
  load.add(0.0, east, 5.0F);
  load.add(std::nextafter(north, 1.0), 0.0, 5.0F);
  load.add(0.0, std::nextafter(east, 1.0), 5.0F);
  ASSERT_EQ(add(Points{}, load), TRUE);
  // The two edge points are kept in input order, north at index 0 and east at index 1.
  EXPECT_EQ(MapGenerator.s32MapperDataIndex, 2);
  // 137 m north is 1370 dm north (y grows southward).
  EXPECT_EQ(MapGenerator.s32MapDataY[0], -1370);
  EXPECT_EQ(MapGenerator.s32MapDataX[1], 1370);
}

// Both the box test and the stored coordinates are relative to the sub-tile being processed, so a
// point 203 m east of the map centre is stored at about x = 0.
TEST_F(MapData, OuterSubTileBoxIsAroundItsOwnCentre) {
  // Sub-tile 1 lies 203 m east of the map centre.
  MapGenerator.s16TileProcessing = 1;
  Points load;
  load.add(0.0, 203.0 / kMetresPerDegree, 7.0F);
  load.add(0.0, 0.0, 7.0F);  // 203 m west of its centre: outside
  ASSERT_EQ(add(Points{}, load), TRUE);
  ASSERT_EQ(MapGenerator.s32MapperDataIndex, 1);
  EXPECT_NEAR(MapGenerator.s32MapDataX[0], 0, 1);
}

// Offsets are rounded to whole metres, so 12.4 m south and 3.6 m west become 12 and -4. The limit
// applies to both axes and both directions.
TEST_F(MapData, LocalUpdateWindowWithin507Metres) {
  struct Case {
    double south, east;
    BOOLEAN ok;
  } const cases[] = {{507, 0, TRUE}, {508, 0, FALSE}, {-507, 0, TRUE}, {-508, 0, FALSE},
                     {0, 507, TRUE}, {0, 508, FALSE}, {0, -508, FALSE}, {12.4, -3.6, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.south << " " << c.east);
    const double lat = -c.south / kMetresPerDegree;
    const double lon = c.east / kMetresPerDegree;
    EXPECT_EQ(U_MAPGENERATOR_bSetLUPos(lat, lon), c.ok);
    if (c.east == 0.0) {
      // The south offset is written even when the position is refused, as the 508 m cases show;
      // the east offset is checked only on success.
      EXPECT_EQ(MapGenerator.s32LUDeltaY, static_cast<S32>(std::lround(c.south)));
    }
    if (c.ok != FALSE) {
      EXPECT_EQ(MapGenerator.s32LUDeltaX, static_cast<S32>(std::lround(c.east)));
      // The window centre lies on whole metres from the map centre.
      EXPECT_NEAR(MapGenerator.dLULat * kMetresPerDegree, -std::lround(c.south), 1e-6);
      EXPECT_NEAR(MapGenerator.dLULong * kMetresPerDegree, std::lround(c.east), 1e-6);
    }
  }
}

// A point is drawn as a 3 x 3 square with its depth times 80: 2.5 gives 200 and 3.0 gives 240. The
// full drawing and the newest-point drawing place the same position one cell apart, on 506 and
// 507.
TEST_F(MapData, RawPointOnTheCentreLandsOnCell506ThenOn507) {
  Points active;
  active.add(0.0, 0.0, 2.5F);
  U_MAPGENERATOR_vDrawAllRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.n(), nullptr, nullptr,
                                 nullptr, 0, FALSE);
  ASSERT_EQ(MapGenerator.s32CurrentArray, 0);
  EXPECT_EQ(MWShmGrid.bSurfaceIsRawData, TRUE);
  EXPECT_EQ(MWShmGrid.bValid.load(), TRUE);
  for (S32 x = 504; x <= 508; ++x) {
    for (S32 y = 504; y <= 508; ++y) {
      const bool in = x >= 505 && x <= 507 && y >= 505 && y <= 507;
      EXPECT_EQ(MWShmGrid.s16Depth0[x][y], in ? 200 : -1) << x << "," << y;
    }
  }
  // Ranges hold the first x, the end of x, the first y and the end of y. The ends are exclusive,
  // so cells 505 to 507 give 505 and 508.
  const S16 full[4] = {505, 508, 505, 508};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(MapGenerator.s16M2MRange[k], full[k]);
    EXPECT_EQ(MWShmGrid.s16UpdateRangeLast[k], full[k]);
  }
  const U32 seq = MWShmGrid.u32SequencyNo;
  active.add(0.0, 0.0, 3.0F);
  // Draws only the last point of the arrays and advances the sequence by one, leaving the grid in
  // place.
  U_MAPGENERATOR_vDrawLatestRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.n());
  EXPECT_EQ(MWShmGrid.u32SequencyNo, seq + 1);
  EXPECT_EQ(MWShmGrid.s16Depth0[508][508], 240);
  EXPECT_EQ(MWShmGrid.s16Depth0[506][506], 240);
  // This corner lies outside the second square, which covers 506 to 508, and keeps the first
  // point's depth.
  EXPECT_EQ(MWShmGrid.s16Depth0[505][505], 200);
  const S16 last[4] = {506, 509, 506, 509};
  // The last range covers only the new square, while the total is the union of both squares: 505
  // to 509.
  const S16 total[4] = {505, 509, 505, 509};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(MWShmGrid.s16UpdateRangeLast[k], last[k]);
    EXPECT_EQ(MWShmGrid.s16UpdateRangeTotalInTile[k], total[k]);
  }
  EXPECT_TRUE(log_.contains("shm raw data incremental ud, new data is in bounds"));
}

TEST_F(MapData, FullDrawingOfNoPointsLeavesEmptyRanges) {
  MapGenerator.s32CurrentArray = 0;
  // A leftover value in the pair not currently shown, to prove that the drawing clears that pair
  // before switching to it.
  MWShmGrid.s16Depth1[3][3] = 77;
  const U32 seq = MapGenerator.u32SequenceNo;
  U_MAPGENERATOR_vDrawAllRawData(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, TRUE);
  EXPECT_EQ(MapGenerator.s32CurrentArray, 1);
  EXPECT_EQ(MWShmGrid.s16Depth1[3][3], -1);  // the new pair is cleared
  EXPECT_EQ(MWShmGrid.u32SequencyNo, seq + 10);
  EXPECT_EQ(MWShmGrid.bValidBT.load(), FALSE);
  // A start of 1024 above an end of 0 covers no cell.
  const S16 empty[4] = {1024, 0, 1024, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(MapGenerator.s16M2MRange[k], empty[k]);
    EXPECT_EQ(MWShmGrid.s16UpdateRangeLast[k], empty[k]);
    EXPECT_EQ(MWShmGrid.s16UpdateRangeTotalInTile[k], empty[k]);
  }
}

// The load buffer is filtered by depth and the active log is not, so a depth of -1 is dropped from
// one and drawn as -80 from the other.
TEST_F(MapData, FullDrawingTakesLoadBufferDepthsAboveMinusPointOneAndTheBox) {
  Points load;
  load.add(0.0, 0.0, -1.0F);                         // no depth: not drawn
  load.add(10.0 / kMetresPerDegree, 0.0, 0.0F);     // shoreline: drawn
  load.add(505.0 / kMetresPerDegree, 0.0, 9.0F);    // outside ±504 m
  Points active;
  active.add(-20.0 / kMetresPerDegree, 0.0, -1.0F);  // the active log is drawn without a depth test
  U_MAPGENERATOR_vDrawAllRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.n(), load.lat.data(),
                                 load.lon.data(), load.dpt.data(), load.n(), TRUE);
  S16(*a)[MWSHMGRID_SIZE] = MapGenerator.s32CurrentArray == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
  EXPECT_EQ(a[506][506], -1);
  EXPECT_EQ(a[506][496], 0);   // 10 m north
  EXPECT_EQ(a[506][526], -80);  // 20 m south, depth -1
  // The northernmost square is centred on 496 and begins at 495; the southernmost is centred on
  // 526, ends at 527 and gives the exclusive end 528.
  EXPECT_EQ(MapGenerator.s16M2MRange[2], 495);
  EXPECT_EQ(MapGenerator.s16M2MRange[3], 528);
  // Without bUseAllData only the active log.
  U_MAPGENERATOR_vDrawAllRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.n(), load.lat.data(),
                                 load.lon.data(), load.dpt.data(), load.n(), FALSE);
  // The current pair is looked up again after the second drawing, since a full drawing switches
  // pairs.
  a = MapGenerator.s32CurrentArray == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
  EXPECT_EQ(a[506][496], -1);
  EXPECT_EQ(a[506][526], -80);
}

// This path centres on cell 507: 505.6 m south rounds to 1013 and is refused, while 505.4 m gives
// 1012 and is drawn. An unchanged sequence number is the sign that nothing was drawn.
TEST_F(MapData, NewestSoundingOutsideCells2To1012IsNotDrawn) {
  Points active;
  active.add(-505.6 / kMetresPerDegree, 0.0, 3.0F);  // y = 1013
  const U32 seq = MWShmGrid.u32SequencyNo;
  U_MAPGENERATOR_vDrawLatestRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.n());
  EXPECT_EQ(MWShmGrid.u32SequencyNo, seq);
  active.add(-505.4 / kMetresPerDegree, 0.0, 3.0F);  // y = 1012
  U_MAPGENERATOR_vDrawLatestRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.n());
  EXPECT_EQ(MWShmGrid.u32SequencyNo, seq + 1);
  // With a count of 0 there is no newest point, so the call leaves the sequence alone although the
  // arrays are not empty.
  U_MAPGENERATOR_vDrawLatestRawData(active.lat.data(), active.lon.data(), active.dpt.data(), 0);
  EXPECT_EQ(MWShmGrid.u32SequencyNo, seq + 1);
}

}  // namespace
