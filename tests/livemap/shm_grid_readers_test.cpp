// A reader in another thread holding RES_MWL_BUFFER while sub-tiles are
// placed sees every placement whole: counter, pair, ranges and cells agree.
// Also run under ThreadSanitizer (scripts/test.sh tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gridder_env.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

using gridder_test::GridderTest;

TEST_F(GridderTest, AReaderUnderTheMutexSeesPlacementsWhole) {
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  std::atomic<int> torn{0};
  // Each placement fills its sub-tile with the counter it publishes, so a
  // reader can tell a half-written placement from a whole one.
  const auto check = [&] {
    const MutexGuard lock(RES_MWL_BUFFER);
    if (!MWShmGrid.bValid) return;
    const U32 counter = MWShmGrid.u32SequencyNo;
    const S32 pair = MWShmGrid.s32CurrentArray;
    const S16* r = MWShmGrid.s16UpdateRangeLast;
    const S16* total = MWShmGrid.s16UpdateRangeTotalInTile;
    const S16(*d)[MWSHMGRID_SIZE] = pair == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
    const S16 want = static_cast<S16>(counter);
    const bool whole = d[r[0]][r[2]] == want && d[r[1] - 1][r[3] - 1] == want &&
                       d[(r[0] + r[1]) / 2][(r[2] + r[3]) / 2] == want && total[0] <= r[0] && total[1] >= r[1] &&
                       total[2] <= r[2] && total[3] >= r[3];
    if (!whole) torn.fetch_add(1);
    seen.fetch_add(1);
  };
  std::thread reader([&] {
    while (!done.load()) check();
    check();
  });
  // No ASSERT before the join: returning with the reader running would
  // end the whole program.
  bool sequenced = true;
  for (int map = 0; map < 3 && sequenced; ++map) {
    U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
    for (S16 tile = 0; tile < MAPGENERATOR_TILES && sequenced; ++tile) {
      const U32 next = MapGenerator.u32SequenceNo + (MapGenerator.bMapAvailable ? 1 : 10);
      for (auto& col : MapGenerator.s16SubArrayA) std::fill(std::begin(col), std::end(col), static_cast<S16>(next));
      MapGenerator_Tile.s16xmin = MapGenerator_Tile.s16ymin = 0;
      MapGenerator_Tile.s16xmax = MapGenerator_Tile.s16ymax = MAPGENERATOR_SUB_SIZE;
      MapGenerator.s16TileProcessing = tile;
      MapGenerator.bThreadOn = TRUE;
      U_MAPGENERATOR_vTileMapper_V2_Finalize();
      sequenced = MapGenerator.u32SequenceNo == next;
      EXPECT_EQ(MapGenerator.u32SequenceNo, next);
    }
  }
  done.store(true);
  reader.join();
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
