// The view thread's picture updates against the live-mapping task's writes
// to the shared grid: sub-tile placements of new maps and raw soundings drawn
// into the current surface. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "render_env.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

using render_test::kGrid;
using render_test::RenderTest;

// One raw sounding drawn as the recording draws its latest point: within
// about 450 m of the map centre, so always on the grid.
void draw_raw(S32 s32Seed) {
  const double lat = render_test::kLat + 0.002 * ((s32Seed * 61) % 5 - 2);
  const double lon = render_test::kLong + 0.002 * ((s32Seed * 37) % 5 - 2);
  const float depth = 2.0F + static_cast<float>(s32Seed % 7);
  U_MAPGENERATOR_vDrawLatestRawData(&lat, &lon, &depth, 1);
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
  // A pause between frames lets the writer take the grid's mutex: released
  // and taken again at once, it could go back to this thread every time, and
  // on a loaded machine the writer waited minutes.
  while (!done.load()) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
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
  // A full redraw of the bottom type over what the incremental ones left is
  // what a record redrawn plainly shows.
  std::vector<U8> plain(MWL_BT_BYTES);
  BT_OVERLAY twin{};
  U_MAPGENERATOR_bInitBtOverlay(&twin, reinterpret_cast<char*>(plain.data()));
  step(2);
  ASSERT_EQ(U_MAPGENERATOR_bUpdateBTBuffer(bt, FALSE), TRUE);
  const bool memo = mapgenerator_detail::bt_memo(false);
  const BOOLEAN twinDrawn = U_MAPGENERATOR_bUpdateBTBuffer(&twin, FALSE);
  mapgenerator_detail::bt_memo(memo);
  ASSERT_EQ(twinDrawn, TRUE);
  EXPECT_EQ(std::memcmp(pBTOverlay, plain.data(), MWL_BT_BYTES), 0);
  EXPECT_GT(std::count_if(plain.begin(), plain.end(), [&](U8 b) { return b != plain[0]; }), 0);
  U_MAPGENERATOR_vExit();
}

}  // namespace
