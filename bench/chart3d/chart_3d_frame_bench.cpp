// One frame of the 3-D chart task with all 128 tiles of the drawing order in
// the texture cache: the clear, 128 textured quads through the renderer, the
// perspective overlay and the hand-over of the frame. Given as a ratio to a
// memcpy of one 768,000-byte page. The dataset (16 x 8 tiles of 2048 m
// around the boat) is written into a temporary card at the start; the task's
// steps run in the benchmark's main thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "../support/services.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_3d_view.h"
#include "dam_files.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "support/temp_root.h"
#include "ui/u_view.h"

namespace {

constexpr S32 kOriginX = 1000000;
constexpr S32 kOriginY = 5000000;
constexpr S32 kSide = 2048;
constexpr S32 kColumns = 16;
constexpr S32 kRows = 8;

std::unique_ptr<test_support::TempRoot> s_root;

// 128 tiles, heights rising from water to land across the columns.
void write_card() {
  std::vector<dam_files::Tile> tiles;
  for (S32 row = 0; row < kRows; ++row) {
    for (S32 col = 0; col < kColumns; ++col) {
      const S32 w = (col - kColumns / 2) * kSide;
      const S32 s = (row - kRows / 2) * kSide;
      tiles.push_back(dam_files::Tile{w, s, w + kSide, s + kSide, static_cast<std::uint8_t>(col * 16),
                                      static_cast<std::uint8_t>(100 + row * 16)});
    }
  }
  const S32 halfW = kColumns / 2 * kSide;
  const S32 halfH = kRows / 2 * kSide;
  dam_files::write_dataset(s_root->host("/mnt/mmc0/VENDOR/CHARTS"), "BENCH", kOriginX, kOriginY, kOriginX - halfW,
                           kOriginY - halfH, kOriginX + halfW, kOriginY + halfH, tiles);
}

void put_s32(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FOURCC(id), v, P_NORMAL); }

// The services, the card, the task's start and directory, a refinement
// prepared at the bird's-eye scale 18 and frames until every tile of the
// order is cached.
void prepare() {
  s_root = std::make_unique<test_support::TempRoot>();
  write_card();
  bench_support::start_services();
  H_DATABASE_bUpdateValueBoolean(FOURCC("CSD0"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SP3E"), TRUE, P_NORMAL);
  put_s32("CVEW", BIRDS_EYE_VIEW_PRIORITY);
  put_s32("CVAS", SPLIT_FULL_WINDOW);
  put_s32("ILAT", kOriginY + 100);
  put_s32("ILON", kOriginX + 100);
  H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), 30.0F, P_NORMAL);
  put_s32("SNBS", 18);
  T_CHART_3D_vInit();
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
  T_CHART_3D_vSetup3dCharts();
  NAV_VIEW_INFO* view = T_CHART_3D_pTop3DView();
  if (T_CHART_3D_bNewDirarovaRender(view) == FALSE || view->nNumTiles != 128) std::abort();
  for (S32 i = 0; i < 130; ++i) T_CHART_3D_vRenderFrame(view);
  if (T_CHART_3D_u32TexturesBuilt() != 128) std::abort();
}

void BM_Chart3DFrameOf128CachedTiles(benchmark::State& state) {
  static std::once_flag flag;
  std::call_once(flag, prepare);
  NAV_VIEW_INFO* view = T_CHART_3D_pTop3DView();
  for (auto _ : state) {
    T_CHART_3D_vRenderFrame(view);
    benchmark::ClobberMemory();
  }
  if (T_CHART_3D_u32TexturesBuilt() != 128) state.SkipWithError("a tile was built again");
}
BENCHMARK(BM_Chart3DFrameOf128CachedTiles);

}  // namespace
