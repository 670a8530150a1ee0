// The view thread's picture updates against the live-mapping task's writes
// to the shared grid: sub-tile placements of new maps and raw soundings drawn
// into the current surface. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "render_env.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

using render_test::kGrid;
using render_test::RenderTest;

// What a raw drawing does to the grid: a few cells of the current surface
// under the mutex, marked as raw soundings, one step of the counter.
void draw_raw(S32 s32Seed) {
  const MutexGuard lock(RES_MWL_BUFFER);
  S16(*d)[kGrid] = MWShmGrid.s32CurrentArray ? MWShmGrid.s16Depth1 : MWShmGrid.s16Depth0;
  S16(*b)[kGrid] = MWShmGrid.s32CurrentArray ? MWShmGrid.s16BT1 : MWShmGrid.s16BT0;
  const S32 x = 100 + (s32Seed * 37) % 800, y = 100 + (s32Seed * 61) % 800;
  for (S32 k = 0; k < 5; ++k) {
    d[x + k][y] = static_cast<S16>(200 + 40 * k);
    b[x + k][y] = static_cast<S16>(10 * k);
  }
  MWShmGrid.bSurfaceIsRawData = TRUE;
  const S16 r[4] = {static_cast<S16>(x), static_cast<S16>(x + 5), static_cast<S16>(y), static_cast<S16>(y + 1)};
  std::copy_n(r, 4, MWShmGrid.s16UpdateRangeLast);
  MapGenerator.u32SequenceNo += 1;
  MWShmGrid.u32SequencyNo = MapGenerator.u32SequenceNo;
}

TEST_F(RenderTest, ViewUpdatesRunBesidePlacementsAndRawDrawings) {
  U_MAPGENERATOR_vInit();
  MapGenerator.dMapCenterLat = render_test::kLat;
  MapGenerator.dMapCenterLong = render_test::kLong;
  MWShmGrid.bValid = FALSE;
  MWShmGrid.bValidBT = FALSE;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int map = 0; map < 2; ++map) {
      U_MAPGENERATOR_vMappingPrepare(render_test::kLat, render_test::kLong);
      for (S16 tile = 0; tile < (map == 0 ? MAPGENERATOR_TILES : 5); ++tile) {
        for (S32 kx = 0; kx < MAPGENERATOR_SUB_SIZE; ++kx) {
          for (S32 ky = 0; ky < MAPGENERATOR_SUB_SIZE; ++ky) {
            MapGenerator.s16SubArrayA[kx][ky] = static_cast<S16>(100 + 3 * kx + ky + 50 * map);
            MapGenerator.s16SubArrayA_bt[kx][ky] = static_cast<S16>(kx % 60);
          }
        }
        MapGenerator.bSubTileHasBTData = TRUE;
        MapGenerator_Tile.s16xmin = MapGenerator_Tile.s16ymin = 0;
        MapGenerator_Tile.s16xmax = MapGenerator_Tile.s16ymax = MAPGENERATOR_SUB_SIZE;
        MapGenerator.s16TileProcessing = tile;
        MapGenerator.bThreadOn = TRUE;
        U_MAPGENERATOR_vTileMapper_V2_Finalize();
        if (tile % 5 == 4) draw_raw(tile + 25 * map);  // the last write is raw
      }
    }
    done.store(true);
  });
  int drawn = 0;
  U32 lastSeen = 0;
  bool monotonic = true;
  const auto frame = [&] {
    view(0.5 + 0.5 * (drawn % 3), render_test::kLat, render_test::kLong);
    if (U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, drawn % 4 == 3) && p->u32SequencyNoLast != 0) ++drawn;
    if (p->u32SequencyNoLast < lastSeen) monotonic = false;
    lastSeen = p->u32SequencyNoLast;
    U_MAPGENERATOR_bUpdateBTBuffer(bt, FALSE);
  };
  while (!done.load()) frame();
  writer.join();
  frame();
  // A last full redraw of the final surface.
  p->dLastScale2 = 0.0;
  ASSERT_EQ(U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, FALSE), TRUE);
  EXPECT_TRUE(monotonic);
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(p->u32SequencyNoLast, MWShmGrid.u32SequencyNo.load());
  EXPECT_EQ(bt->u32SequencyNoLast, MWShmGrid.u32SequencyNo.load());
  EXPECT_EQ(bt->bValidBT, TRUE);
  // The last surface is raw soundings: the picture shows them, shaded only.
  const S32 n = p->s32MapWeaverTransparentColorIndex;
  S32 painted = 0;
  for (S32 k = 0; k < MWL_PIC_BYTES; ++k) {
    ASSERT_LE(pMapWeaverOverlay[k], n);
    painted += pMapWeaverOverlay[k] != n;
  }
  EXPECT_GT(painted, 0);
  U_MAPGENERATOR_vExit();
}

}  // namespace
