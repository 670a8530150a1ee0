// Speed of the live map on a chart pane (compare with the page memcpy of
// this program), into an 800 × 480 pane of an 800 × 480 chart image with
// the frame about 1024 pixels wide:
// a whole T_NAV_vRenderMWL frame at 30° with both overlays (depth with
// contours and labels, hardness), the map unchanged (blits and labels),
// after a jump of the map's counter (the pictures redrawn in full as well:
// over an unchanged map, after two sub-tiles placed, and with nothing kept
// from the last full redraw) and after one placed sub-tile (the pictures and
// the blits' samples redrawn where it lies). The blits alone are timed by blit_bench.cpp, the
// labels alone by label_bench.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../support/services.h"
#include "rolling_map.h"
#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "livemap/t_nav_mwl_render.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"
#include "livemap/u_mapgenerator_render.h"
#include "nav/t_nav.h"
#include "navdata/nv_math.h"

namespace {

constexpr double kLat = 45.0;
constexpr double kLong = 10.0;
constexpr S32 kW = 800;
constexpr S32 kH = 480;
constexpr double kDeg30 = 30.0 * 0.017453292519943295;

std::vector<COLOR> g_pixels(static_cast<size_t>(kW) * kH, 0x39E7);
BITMAP g_bitmap{};
NAV_VIEW_INFO g_nvi{};
POINT g_centre{};

void cache(FOURCHARID id, U32 v) { T_NAV_vCacheLiveMapSetting(id, DB_U32(v)); }

// A whole map of rolling bottom 1 … 25 m with hardness, both overlays on.
void start() {
  static bool started = false;
  if (started) return;
  started = true;
  bench_support::start_services();
  (void)G_TRUETYPE_bInit();
  bench_livemap::fill_rolling_map();
  H_DATABASE_bUpdateEverythingU32(FOURCC("SCSL"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SACH"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), U_METRES, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  cache(FOURCC("SACT"), 20);  // opacity 80
  cache(FOURCC("SACL"), 1);
  cache(FOURCC("SACD"), 1);
  cache(FOURCC("SAC1"), 1);
  DB_DATA_TYPE max{};
  max.fVal = 25.0f;
  T_NAV_vCacheLiveMapSetting(FOURCC("SACX"), max);
  cache(FOURCC("SABL"), 1);
  cache(FOURCC("SABT"), 1);
  cache(FOURCC("SAHL"), 50);
  cache(FOURCC("SABA"), 8);
  cache(FOURCC("SABC"), 1);
  G_BUFFERS_pCreateBitmap(kW, kH, &g_bitmap, reinterpret_cast<const U32*>(g_pixels.data()));
  const POSITION c{kLat, kLong};
  nv_DegrToMeter(&c, &g_centre);
  double w = 0, s = 0, e = 0, n = 0;
  U_MAPGENERATOR_bGetMapWeaverBoundary(&w, &s, &e, &n);
  const POSITION sw{s, w};
  const POSITION se{s, e};
  POINT a{}, b{};
  nv_DegrToMeter(&sw, &a);
  nv_DegrToMeter(&se, &b);
  g_nvi.pBitmap = &g_bitmap;
  g_nvi.nChartScale = 10;
  g_nvi.ptCenterMM = g_centre;
  g_nvi.nPixelsPerMMM = static_cast<S32>(1024.0 * 1048576.0 / (b.x - a.x));
  g_nvi.RotContext.AngleRad = kDeg30;
  g_nvi.nChartRotation = 30;
  // The pictures, palettes and pane records of both overlays.
  T_NAV_vRenderMWL(&g_nvi, &g_bitmap, g_centre.x, g_centre.y, 0, 0, kW, kH, TRUE);
}

void frame() { T_NAV_vRenderMWL(&g_nvi, &g_bitmap, g_centre.x, g_centre.y, 0, 0, kW, kH, TRUE); }

// The contour labels the frame draws (contour lines and their labels are on
// by factory setting, so a user sees them in every frame).
int labels() {
  const MWL_OVERLAY& o = MapWeaverRenderingOverlay;
  if (o.MapLabels.bValid == FALSE) return 0;
  int n = 0;
  for (const auto& row : o.MapLabels.eDepthLabels)
    for (const MWL_DEPTH_LABEL& l : row) n += l.bIsValid != FALSE && l.bNeedUpdate == FALSE ? 1 : 0;
  return n;
}

void BM_WholeFrame30DegBothOverlays(benchmark::State& state) {
  start();
  if (labels() < 100) state.SkipWithError("the frame holds no contour labels");
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(g_pixels[kW * kH / 2]);
  }
}
BENCHMARK(BM_WholeFrame30DegBothOverlays)->Unit(benchmark::kMillisecond);

void BM_WholeFrame30DegAfterMapChange(benchmark::State& state) {
  start();
  for (auto _ : state) {
    MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 2;  // a jump over an unchanged map
    frame();
    benchmark::DoNotOptimize(g_pixels[kW * kH / 2]);
  }
}
BENCHMARK(BM_WholeFrame30DegAfterMapChange)->Unit(benchmark::kMillisecond);

// A sub-tile of 120 × 120 cells placed again (deeper and shallower by turns,
// its bottom type changed), as the gridder places one.
void place_sub_tile(S32 x0, S32 y0, S16 shift) {
  for (S32 x = x0; x < x0 + 120; ++x) {
    for (S32 y = y0; y < y0 + 120; ++y) {
      MWShmGrid.s16Depth0[x][y] = static_cast<S16>(900 + shift + (x - x0) * 2);
      MWShmGrid.s16BT0[x][y] = static_cast<S16>((x + y + shift / 10) % 80);
    }
  }
  const S16 last[4] = {static_cast<S16>(x0), static_cast<S16>(x0 + 120), static_cast<S16>(y0),
                       static_cast<S16>(y0 + 120)};
  std::copy_n(last, 4, MWShmGrid.s16UpdateRangeLast);
}

// The gridder placed two sub-tiles between two frames: a jump of two.
void jump_of_two(benchmark::State& state) {
  frame();
  S16 shift = 0;
  for (auto _ : state) {
    shift = static_cast<S16>(shift == 0 ? 150 : 0);
    place_sub_tile(450, 450, shift);
    place_sub_tile(570, 450, shift);
    MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 2;
    frame();
    benchmark::DoNotOptimize(g_pixels[kW * kH / 2]);
  }
}

void BM_WholeFrame30DegAfterTwoSubTiles(benchmark::State& state) {
  start();
  jump_of_two(state);
}
BENCHMARK(BM_WholeFrame30DegAfterTwoSubTiles)->Unit(benchmark::kMillisecond);

// The same with nothing kept from the last full redraw: every pixel of both
// pictures drawn.
void BM_WholeFrame30DegAfterTwoSubTilesDrawnInFull(benchmark::State& state) {
  start();
  mapgenerator_detail::set_kept_redraws(false);
  jump_of_two(state);
  mapgenerator_detail::set_kept_redraws(true);
}
BENCHMARK(BM_WholeFrame30DegAfterTwoSubTilesDrawnInFull)->Unit(benchmark::kMillisecond);

// One step of the gridder while mapping: a sub-tile of 120 × 120 cells
// placed again (deeper and shallower by turns, its bottom type changed) and
// the counter one ahead, as the view thread sees each placement.
void BM_WholeFrame30DegAfterOneSubTile(benchmark::State& state) {
  start();
  frame();
  S16 shift = 0;
  for (auto _ : state) {
    shift = static_cast<S16>(shift == 0 ? 150 : 0);
    place_sub_tile(450, 450, shift);
    MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 1;
    frame();
    benchmark::DoNotOptimize(g_pixels[kW * kH / 2]);
  }
}
BENCHMARK(BM_WholeFrame30DegAfterOneSubTile)->Unit(benchmark::kMillisecond);

}  // namespace
