// Speed of a whole map frame (compare with the page memcpy of this program):
// - a full map of 25 sub-tiles from a load buffer of 432,000 soundings: each
//   sub-tile's points collected and thinned, gridded with the manager's
//   80 ms budget, finished and placed into the shared grid;
// - loading a frame from a folder of 5000 logs, with the index in use (only
//   the logs whose box overlaps are opened) and without it (every log's
//   header is read).
// The counter "slices" of the map is the number of 80 ms gridder slices the
// map takes on this machine (a sub-tile that grids within its budget is one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../support/services.h"
#include "livemap/livemap_hooks.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_scfslwrapper.h"
#include "livemap/u_datafilemng_format.h"
#include "livemap/u_mapgenerator.h"

namespace {

constexpr double kLat = 45.0;
constexpr double kLong = 10.0;
constexpr double kMetresPerDegree = 111177.4733520388;
const double kLongMetres = kMetresPerDegree * std::cos(kLat * 0.017453292519943295);

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  bench_support::use_own_root("livemap_frame_bench");
  bench_support::start_service_tables();
  U_MAPGENERATOR_vInit();
  U_DATAFILEMNG_vInit();
}

// 432,000 soundings along lanes 2.5 m apart over the 1015 m frame, a bottom
// that slopes gently, every fourth with a hardness.
void fill_load_buffer() {
  DataFileMng_Struct& d = DataFileMng;
  std::mt19937 rng(432000);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  S32 n = 0;
  for (double north = -507.0; north <= 507.0 && n < DATAFILEMNG_ADD_POINTS; north += 2.5) {
    for (double east = -507.0; east <= 507.0 && n < DATAFILEMNG_ADD_POINTS; east += 2.35) {
      d.dAddLat[n] = kLat + (north + jitter(rng)) / kMetresPerDegree;
      d.dAddLong[n] = kLong + (east + jitter(rng)) / kLongMetres;
      d.fAddDpt[n] = static_cast<float>(8.0 + north / 200.0 + east / 300.0);
      d.fAddBT[n] = n % 4 == 0 ? 2.0F : -1.0F;
      ++n;
    }
  }
  d.s32AddIndex = n;
}

void BM_FullMapFrom432000Points(benchmark::State& state) {
  start();
  fill_load_buffer();
  const DataFileMng_Struct& d = DataFileMng;
  S64 slices = 0;
  S64 maps = 0;
  for (auto _ : state) {
    U_MAPGENERATOR_vMappingPrepare(kLat, kLong);
    for (S16 tile = 0; tile < MAPGENERATOR_TILES; ++tile) {
      MapGenerator.s16TileProcessing = tile;
      MapGenerator.bLocalUpdate = FALSE;
      MapGenerator.bMapAvailable = tile > 0 ? TRUE : FALSE;
      if (U_MAPGENERATOR_bAddMapData(d.dActiveLogLat, d.dActiveLogLong, d.fActiveLogDpt, d.fActiveLogHardness, 0,
                                     d.dAddLat, d.dAddLong, d.fAddDpt, d.fAddBT, d.s32AddIndex, TRUE, 1) == FALSE) {
        continue;
      }
      U_MAPGENERATOR_vTileMapper_V2_Setup();
      do {
        ++slices;
      } while (U_MAPGENERATOR_bTileMapper_V2_RunGridder(80) == FALSE);
      U_MAPGENERATOR_vTileMapper_V2_Finalize();
    }
    ++maps;
    benchmark::DoNotOptimize(MWShmGrid.u32SequencyNo.load());
  }
  state.counters["slices"] = maps > 0 ? static_cast<double>(slices) / static_cast<double>(maps) : 0.0;
}
BENCHMARK(BM_FullMapFrom432000Points)->Unit(benchmark::kMillisecond);

void put_u32(std::vector<U8>& b, U32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}
void put_f64(std::vector<U8>& b, double v) {
  U64 u = 0;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<U8>(u >> (8 * i)));
}

// `count` dated logs of 20 soundings each in the folder (a unit path ending
// in '/'), scattered over a 10 km square around the frame: about one in a
// hundred overlaps the frame.
void write_logs(const char* unitFolder, int count) {
  const std::string folder = path_map::map(unitFolder);
  if (std::filesystem::exists(folder)) return;
  std::filesystem::create_directories(folder);
  std::mt19937 rng(5000);
  std::uniform_real_distribution<double> place(-5000.0, 5000.0);
  for (int f = 0; f < count; ++f) {
    const double north = place(rng), east = place(rng);
    DataFileMng_LogHeader h{};
    h.u32vers = DATAFILEMNG_VERSION_11;
    h.u32Ts = 1767225600u;
    h.u32vers2 = DATAFILEMNG_VERSION_10;
    h.u32HasBB = 1;
    h.dBBLatMin = kLat + north / kMetresPerDegree;
    h.dBBLatMax = kLat + (north + 19.0) / kMetresPerDegree;
    h.dBBLongMin = h.dBBLongMax = kLong + east / kLongMetres;
    h.s32Data = 20;
    h.u32csum = U_DATAFILEMNG_u32CheckValue(h);
    U8 head[DATAFILEMNG_HEADER_SIZE];
    U_DATAFILEMNG_vPackHeader(h, head);
    std::vector<U8> b(head, head + sizeof head);
    b.insert(b.end(), {0, 0, 0, DATAFILEMNG_SAMPLE_FIELDS});
    put_u32(b, 0x3F800000u);
    for (int k = 0; k < 20; ++k) {
      put_f64(b, kLat + (north + k) / kMetresPerDegree);
      put_f64(b, h.dBBLongMin);
      put_u32(b, 0x41000000u);  // 8.0 m
      put_u32(b, static_cast<U32>(k));
      put_u32(b, 0x40000000u);  // hardness 2.0
      put_u32(b, 0xBF800000u);  // no vegetation
    }
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d%02d%02X.mwu", 20 + f / 3000, 1 + (f / 250) % 12, 1 + (f / 10) % 25, f % 256);
    FILE* out = std::fopen((folder + name).c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(b.data(), 1, b.size(), out);
    std::fclose(out);
  }
}

// With 5000 logs the index is full (it holds 4999 entries and is then
// overrun) and every log is read as without it; 4999 logs show the index at
// work.
void load_frame(benchmark::State& state, bool index) {
  start();
  const int count = static_cast<int>(state.range(0));
  const char* folder = count == 5000 ? "/usr/torvex/logs5000/" : "/usr/torvex/logs4999/";
  write_logs(folder, count);
  std::snprintf(DataFileMng.cBasePath, sizeof DataFileMng.cBasePath, "%s", folder);
  U_DATAFILEMNG_vClearIndexFlags();
  // The index is read only with an edge-mark card present: the card's
  // answer is set as a verified card leaves it (no shoreline is loaded).
  ScfSLWrapper.bHasScfMW = index ? TRUE : FALSE;
  U_DATAFILEMNG_vSetUseShoreline(0);
  S64 slices = 0, loads = 0;
  for (auto _ : state) {
    U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong);
    do {
      ++slices;
    } while (U_DATAFILEMNG_bLoadAddData_GetFiles(80) == FALSE);
    U_DATAFILEMNG_bLoadAddData_Finalize();
    ++loads;
    benchmark::DoNotOptimize(DataFileMng.s32AddIndex);
  }
  state.counters["points"] = DataFileMng.s32AddIndex;
  state.counters["slices"] = loads > 0 ? static_cast<double>(slices) / static_cast<double>(loads) : 0.0;
  ScfSLWrapper.bHasScfMW = FALSE;
}

void BM_LoadFrameFrom5000LogsWithIndex(benchmark::State& state) { load_frame(state, true); }
void BM_LoadFrameFrom5000LogsWithoutIndex(benchmark::State& state) { load_frame(state, false); }
BENCHMARK(BM_LoadFrameFrom5000LogsWithIndex)->Arg(5000)->Arg(4999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFrameFrom5000LogsWithoutIndex)->Arg(5000)->Arg(4999)->Unit(benchmark::kMillisecond);

}  // namespace

// Closing note, measured on the 8-core build machine under load (release
// build): a full map takes about 61,600 page copies (about 1 s) in 25 slices of
// 80 ms, one per sub-tile, after one slice of loading; loading the frame
// takes about 3,200 to 3,500 page copies without a usable index and about
// 110 with the index of 4999 logs (5000 logs overrun the index, which is then
// not used).
