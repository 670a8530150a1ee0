// Shared set-up of the contour-follow tests: the gridder's fixture with a map
// at 0° N 0° E covering cells 0 … 1014, a valid shared grid whose four arrays
// start empty (-1), pair 0 current, and the tracer's data cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gridder_env.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_ftc_internal.h"

namespace ftc_test {

constexpr double kK = 111177.4733520388;  // metres per degree

// The position at the middle of cell (x, y) of the map around 0° N 0° E.
inline double lat_of(S32 y) { return (507 - y) / kK; }
inline double lon_of(S32 x) { return (x - 507) / kK; }

using Grid = ftc_detail::Grid;
inline Grid& depth_grid() { return MWShmGrid.s16Depth0; }
inline Grid& bt_grid() { return MWShmGrid.s16BT0; }
// The trace map while pair 0 is current.
inline Grid& trace_map() { return MWShmGrid.s16Depth1; }

inline void fill(Grid& g, const std::function<S32(S32, S32)>& value) {
  for (S32 x = 0; x < MWSHMGRID_SIZE; ++x) {
    for (S32 y = 0; y < MWSHMGRID_SIZE; ++y) g[x][y] = static_cast<S16>(value(x, y));
  }
}

class TracerTest : public gridder_test::GridderTest {
 protected:
  void SetUp() override {
    GridderTest::SetUp();
    const S16 range[4] = {0, 1015, 0, 1015};
    std::memcpy(MapGenerator.s16M2MRange, range, sizeof range);
    MWShmGrid.s32CurrentArray = 0;
    MWShmGrid.bValid = TRUE;
    MWShmGrid.bValidBT = TRUE;
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth0);
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth1);
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16BT0);
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16BT1);
    std::memset(&MapGenerator_FTCData, 0, sizeof MapGenerator_FTCData);
    std::memset(&MWShmFTCResult, 0, sizeof MWShmFTCResult);
    saved_use_offset_ = LiveMapper.bUseDptOffset;
    saved_offset_ = LiveMapper.fDptOffset;
    LiveMapper.bUseDptOffset = FALSE;
    LiveMapper.fDptOffset = 0.0F;
  }
  void TearDown() override {
    LiveMapper.bUseDptOffset = saved_use_offset_;
    LiveMapper.fDptOffset = saved_offset_;
    GridderTest::TearDown();
  }

 private:
  BOOLEAN saved_use_offset_ = FALSE;
  float saved_offset_ = 0.0F;
};

}  // namespace ftc_test
