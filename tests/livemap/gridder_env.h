// Shared set-up of the gridder's tests: the service tables on the virtual
// clock, the generator initialised around a map at 0° N 0° E, and points put
// straight into the generator as the loader would leave them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "support/svc_fixture.h"

namespace gridder_test {

struct Pt {
  S32 x;  // decimetres east of the sub-tile's centre
  S32 y;  // decimetres south
  float depth;
  float bt;
};

inline void load(const std::vector<Pt>& points) {
  MapGenerator_Struct& g = MapGenerator;
  g.s32MapperDataIndex = static_cast<S32>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    g.s32MapDataX[i] = points[i].x;
    g.s32MapDataY[i] = points[i].y;
    g.fMapDataDpt[i] = points[i].depth;
    g.fMapDataBT[i] = points[i].bt;
  }
}

// The working cell of a point offset, for readable expectations.
constexpr S32 kMid = 104;

// The weighted mean of soundings into a cell as the gridder forms it: products
// and quotient in single precision, weights summed as integers.
inline S16 mean_cell(const std::vector<std::pair<S32, float>>& weightedValues, double scale,
                     S64 extraWeight = 0) {
  float sum = 0.0F;
  S64 weights = extraWeight;
  for (const auto& [w, v] : weightedValues) {
    sum += static_cast<float>(w) * v;
    weights += w;
  }
  return static_cast<S16>(static_cast<double>(sum / static_cast<float>(weights)) * scale);
}

class GridderTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    // The shared grid's published fields as a fresh process has them (the
    // arrays are set by the initialisation or cleared by the first switch).
    MWShmGrid.bValid = FALSE;
    MWShmGrid.bValidBT = FALSE;
    MWShmGrid.bSurfaceIsRawData = FALSE;
    MWShmGrid.s32CurrentArray = 0;
    MWShmGrid.u32SequencyNo = 0;
    std::fill(std::begin(MWShmGrid.s16UpdateRangeLast), std::end(MWShmGrid.s16UpdateRangeLast), S16{0});
    std::fill(std::begin(MWShmGrid.s16UpdateRangeTotalInTile), std::end(MWShmGrid.s16UpdateRangeTotalInTile), S16{0});
    U_MAPGENERATOR_vInit();
    U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
    MapGenerator.s16TileProcessing = 0;
    MapGenerator.s16TileNext = 1;
    MapGenerator.bLocalUpdate = FALSE;
    MapGenerator.bSubTileHasBTData = FALSE;
    MapGenerator.bThreadCancelFlag = FALSE;
  }

  // Sets up and grids the loaded points to the end with the manager's budget.
  void grid_all() {
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    for (int call = 0; call < MAPGENERATOR_SUB_SIZE; ++call) {
      if (U_MAPGENERATOR_bTileMapper_V2_RunGridder(80)) return;
    }
    FAIL() << "the gridder never reported the window done";
  }
  void grid(const std::vector<Pt>& points) {
    load(points);
    grid_all();
  }
  // The same with a sounding 170 m north-west that starts the window at cell
  // 0, so that the even cells are the computed ones; it lies beyond the
  // search radius of every cell near the centre.
  void grid_anchored(std::vector<Pt> points) {
    points.push_back({-1200, -1200, 2.0F, 0.0F});
    grid(points);
  }
  static S16 depth(S32 kx, S32 ky) { return MapGenerator.s16SubArrayA[kx][ky]; }
  static S16 bottom(S32 kx, S32 ky) { return MapGenerator.s16SubArrayA_bt[kx][ky]; }
};

}  // namespace gridder_test
