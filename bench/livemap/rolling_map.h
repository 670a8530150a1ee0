// The map the picture benchmarks draw: a whole grid of rolling bottom
// 1 … 25 m with bottom types around 45° N 10° E, valid, counter at 10.
#pragma once

#include <algorithm>
#include <cmath>

#include "livemap/u_mapgenerator.h"

namespace bench_livemap {

inline constexpr double kMapLat = 45.0;
inline constexpr double kMapLong = 10.0;

inline void fill_rolling_map() {
  MapGenerator.dMapCenterLat = kMapLat;
  MapGenerator.dMapCenterLong = kMapLong;
  U_MAPGENERATOR_vStoreExtent();
  MWShmGrid.s32CurrentArray = 0;
  for (S32 x = 0; x < MWSHMGRID_SIZE; ++x) {
    for (S32 y = 0; y < MWSHMGRID_SIZE; ++y) {
      const bool in = x >= 4 && x < 1019 && y >= 4 && y < 1019;
      const double d = 1000 + 700 * std::sin(x / 37.0) * std::cos(y / 53.0) + 300 * std::sin((x + 2 * y) / 91.0);
      MWShmGrid.s16Depth0[x][y] = in ? static_cast<S16>(d) : S16{-1};
      MWShmGrid.s16BT0[x][y] = in ? static_cast<S16>((x + y) % 80) : S16{-1};
    }
  }
  const S16 total[4] = {4, 1019, 4, 1019};
  std::copy_n(total, 4, MWShmGrid.s16UpdateRangeTotalInTile);
  MWShmGrid.u32SequencyNo = 10;
  MWShmGrid.bValid = TRUE;
  MWShmGrid.bValidBT = TRUE;
}

}  // namespace bench_livemap
