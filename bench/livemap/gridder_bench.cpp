// Speed of the live map's gridding (compare with the page memcpy of this
// program): one sub-tile of 7562 soundings and one local update of 3364, each
// set up, gridded, finished and placed into the shared grid. A sub-tile is
// the work of one 80 ms slice budget at most in the unit; the first placement
// of a map also clears the grid's new pair.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "../support/services.h"

namespace {

struct Point {
  S32 x, y;
  float depth;
};

// Soundings along a boat's back-and-forth lanes 10 m apart, 1 m between
// soundings, over `half` decimetres around the centre.
std::vector<Point> lanes(int count, S32 half) {
  std::mt19937 rng(7562);
  std::uniform_real_distribution<float> noise(-0.3F, 0.3F);
  std::vector<Point> pts;
  S32 x = -half, y = -half, dir = 10;
  while (static_cast<int>(pts.size()) < count) {
    pts.push_back({x, y, 8.0F + static_cast<float>(x + y) / 400.0F + noise(rng)});
    x += dir;
    if (x > half || x < -half) {
      dir = -dir;
      x += 2 * dir;
      y += 100;
      if (y > half) y = -half + 50;
    }
  }
  return pts;
}

void load(const std::vector<Point>& pts) {
  MapGenerator.s32MapperDataIndex = static_cast<S32>(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    MapGenerator.s32MapDataX[i] = pts[i].x;
    MapGenerator.s32MapDataY[i] = pts[i].y;
    MapGenerator.fMapDataDpt[i] = pts[i].depth;
    MapGenerator.fMapDataBT[i] = 0.0F;
  }
}

void start() {
  static bool started = false;
  if (!started) {
    bench_support::start_service_tables();
    U_MAPGENERATOR_vInit();
    started = true;
  }
  U_MAPGENERATOR_vMappingPrepare(45.0, 10.0);
}

void grid_and_place(const std::vector<Point>& pts, bool local) {
  load(pts);
  MapGenerator.bLocalUpdate = local ? TRUE : FALSE;
  MapGenerator.bSubTileHasBTData = FALSE;
  MapGenerator.bThreadCancelFlag = FALSE;
  U_MAPGENERATOR_vTileMapper_V2_Setup();
  while (!U_MAPGENERATOR_bTileMapper_V2_RunGridder(80)) {
  }
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
}

void BM_GridSubTile7562(benchmark::State& state) {
  start();
  const std::vector<Point> pts = lanes(7562, 1370);
  for (auto _ : state) {
    MapGenerator.bMapAvailable = TRUE;  // a later sub-tile: merged, no pair to clear
    MapGenerator.s16TileProcessing = 3;
    grid_and_place(pts, false);
    benchmark::DoNotOptimize(MWShmGrid.u32SequencyNo.load());
  }
}
BENCHMARK(BM_GridSubTile7562)->Unit(benchmark::kMillisecond);

void BM_GridLocalUpdate3364(benchmark::State& state) {
  start();
  const std::vector<Point> pts = lanes(3364, 610);
  MapGenerator.s32LUDeltaX = 120;
  MapGenerator.s32LUDeltaY = -80;
  for (auto _ : state) {
    MapGenerator.bMapAvailable = TRUE;
    grid_and_place(pts, true);
    benchmark::DoNotOptimize(MWShmGrid.u32SequencyNo.load());
  }
}
BENCHMARK(BM_GridLocalUpdate3364)->Unit(benchmark::kMillisecond);

}  // namespace
