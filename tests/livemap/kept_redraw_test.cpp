// A full redraw of the depth picture that draws only what can have changed
// must leave the picture, the depth copy, the latest depth buffer and the
// picture's stamp exactly as a redraw of everything does. Each scene is
// played twice from the same start, with what full redraws keep turned on
// and off, and the two compared after every update of either pane.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "livemap/u_mapgenerator_internal.h"
#include "render_env.h"

namespace {

using render_test::kGrid;
using render_test::kLat;
using render_test::kLong;
using render_test::kPic;
using render_test::RenderTest;

U64 hash_bytes(const void* data, size_t n) {
  return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), n));
}

// What one update left, the stamp by what it names (generations differ
// between the two plays).
struct SNAPSHOT {
  U64 picture, depth, latest;
  bool bNewGeneration, bOverLast;
  S32 x0, x1, y0, y1;
  bool operator==(const SNAPSHOT&) const = default;
};

class KeptRedrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    q = &MapWeaverRenderingOverlayRight;
    std::memset(static_cast<void*>(q), 0, sizeof *q);
    U_MAPGENERATOR_bInitMwlOverlay(q, reinterpret_cast<char*>(pMapWeaverOverlayRight));
    std::fill(std::begin(pMapWeaverOverlayRight), std::end(pMapWeaverOverlayRight), U8{0xEE});
    q->dScale = q->dScale2 = 1.3;
    q->dChartCenterLat = kLat;
    q->dChartCenterLong = kLong + 0.001;
    q->s32ScreenW = 800;
    q->s32ScreenH = 480;
    q->u32CurrentDepthUnit = U_METRES;
  }
  void TearDown() override {
    mapgenerator_detail::set_kept_redraws(true);
    RenderTest::TearDown();
  }

  // Both panes and the grid as SetUp leaves them, on a rolling bottom (the
  // other array a slope).
  void restart() {
    TearDown();
    SetUp();
    MWShmGrid.s32CurrentArray = 0;
    fill_depth([](S32 x, S32 y) { return static_cast<S16>(200 + x + y / 2); });
    MWShmGrid.s32CurrentArray = 1;
    fill_depth([](S32 x, S32 y) {
      if ((x / 90 + y / 70) % 7 == 3) return S16{-1};
      return static_cast<S16>(600 + 400 * std::sin(x / 37.0) * std::cos(y / 53.0) + x / 3);
    });
    view(0.8, kLat, kLong);
  }

  static SNAPSHOT snap(const MWL_OVERLAY& o, const MWL_PICTURE_STAMP& was) {
    const MWL_PICTURE_STAMP& s = o.sPicture;
    return SNAPSHOT{hash_bytes(o.ps32MapWeaverBuffer, MWL_PIC_BYTES),
                    hash_bytes(o.s16DepthAfterResampleV2, sizeof o.s16DepthAfterResampleV2),
                    hash_bytes(s16LatestMwlDepthBufferV2, sizeof s16LatestMwlDepthBufferV2),
                    s.u32Generation != was.u32Generation,
                    s.u32Before == was.u32Generation,
                    s.s32X0,
                    s.s32X1,
                    s.s32Y0,
                    s.s32Y1};
  }

  // A block of cells set by the gridder: new values, some without data.
  static void place(std::mt19937& rng, bool withHoles) {
    const S32 x0 = 4 + static_cast<S32>(rng() % 900), y0 = 4 + static_cast<S32>(rng() % 900);
    const S32 w = 1 + static_cast<S32>(rng() % 110), h = 1 + static_cast<S32>(rng() % 110);
    const S32 base = static_cast<S32>(rng() % 2000);
    for (S32 x = x0; x < std::min(x0 + w, kGrid); ++x) {
      for (S32 y = y0; y < std::min(y0 + h, kGrid); ++y) {
        depth_array()[x][y] = withHoles && (x + y) % 5 == 0 ? S16{-1} : static_cast<S16>(base + (x - x0) * 3);
      }
    }
    set_last(static_cast<S16>(x0), static_cast<S16>(std::min(x0 + w, kGrid)), static_cast<S16>(y0),
             static_cast<S16>(std::min(y0 + h, kGrid)));
  }

  using Step = std::function<void(std::mt19937&)>;

  // The scene with seed `seed`, played once: a snapshot after every update.
  std::vector<SNAPSHOT> play(bool kept, U32 seed, const std::vector<Step>& steps) {
    restart();
    mapgenerator_detail::set_kept_redraws(kept);
    std::mt19937 rng(seed);
    std::vector<SNAPSHOT> out;
    const auto both = [&](bool right) {
      MWL_PICTURE_STAMP was = p->sPicture;
      update();
      out.push_back(snap(*p, was));
      if (!right) return;
      was = q->sPicture;
      U_MAPGENERATOR_bUpdateMWLBufferResample_V2(q, FALSE);
      out.push_back(snap(*q, was));
    };
    both(true);
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i](rng);
      // The right pane misses every third update: it sees jumps of its own.
      both(i % 3 != 1);
    }
    return out;
  }

  MWL_OVERLAY* q = nullptr;
};

TEST_F(KeptRedrawTest, EveryUpdateLeavesWhatARedrawOfEverythingLeaves) {
  const Step jump = [](std::mt19937& rng) {
    for (int k = 0; k < 3; ++k) place(rng, k == 1);
    step(2 + rng() % 6);
  };
  const Step one = [](std::mt19937& rng) {
    place(rng, true);
    step(1);
  };
  // Cells that lose their data in an incremental redraw and have it back,
  // as it was at the full redraw before, at the next full one.
  std::vector<S16> saved;
  const Step there = [&saved](std::mt19937&) {
    saved.clear();
    for (S32 x = 300; x < 340; ++x) {
      for (S32 y = 300; y < 340; ++y) {
        saved.push_back(depth_array()[x][y]);
        depth_array()[x][y] = S16{-1};
      }
    }
    set_last(300, 340, 300, 340);
    step(1);
  };
  const Step back = [&saved](std::mt19937&) {
    size_t i = 0;
    for (S32 x = 300; x < 340; ++x) {
      for (S32 y = 300; y < 340; ++y) depth_array()[x][y] = saved[i++];
    }
    step(2);
  };
  // Pixel (px, py) on cell (px, py), whole tiles of pixels on whole tiles
  // of cells, a window on tile edges: changes at the edges of tiles.
  const Step pin = [this](std::mt19937&) {
    p->dIGrid2BaseX = 0.0;
    p->dIGrid2BaseY = 0.0;
    p->dScale = p->dScale2 = p->dLastScale2 = 1.0;  // the box stays where it is
    set_total(64, 960, 96, 928);
    step(2);
  };
  const Step edge_column = [](std::mt19937& rng) {
    const S32 x = 64 * (2 + static_cast<S32>(rng() % 10));
    for (S32 y = 200; y < 260; ++y) depth_array()[x][y] = static_cast<S16>(rng() % 4 == 0 ? -1 : 2400);
    step(2);
  };
  const Step edge_row = [](std::mt19937& rng) {
    const S32 y = 32 * (5 + static_cast<S32>(rng() % 20)) - 1;
    for (S32 x = 300; x < 380; ++x) depth_array()[x][y] = static_cast<S16>(rng() % 4 == 0 ? -1 : 100);
    step(2);
  };
  const Step edge_step = [](std::mt19937&) {
    for (S32 x = 448; x < 480; ++x) {
      for (S32 y = 480; y < 512; ++y) depth_array()[x][y] = S16{-1};
    }
    set_last(448, 480, 480, 512);
    step(1);
  };
  // The total range grown over cells without data: only the pixels the
  // window gained can change (on a raw surface the one past each edge reads
  // the edge's cell).
  const Step grow_into_nothing = [](std::mt19937&) {
    for (S32 x = 0; x < kGrid; ++x) {
      for (S32 y = 0; y < kGrid; ++y) {
        if (x < 100 || x >= 900 || y < 120 || y >= 880) depth_array()[x][y] = S16{-1};
      }
    }
    set_total(2, 1022, 2, 1022);
    step(2);
  };
  // An incremental redraw's range past the total range's edge.
  const Step one_past_the_edge = [](std::mt19937&) {
    for (S32 x = 1000; x < kGrid; ++x) {
      for (S32 y = 500; y < 540; ++y) depth_array()[x][y] = static_cast<S16>(900 + y);
    }
    set_last(1000, kGrid, 500, 540);
    step(1);
  };
  const Step grow_by_a_tile = [](std::mt19937&) {
    set_total(32, 992, 64, 960);
    step(2);
  };
  const Step grow = [](std::mt19937&) {
    set_total(2, 1022, 2, 1022);
    step(3);
  };
  const Step shrink = [](std::mt19937&) {
    set_total(100, 900, 120, 880);
    step(2);
  };
  // Bytes of the picture and the latest buffer written by someone else.
  const Step foreign = [this](std::mt19937& rng) {
    for (int k = 0; k < 40; ++k) p->ps32MapWeaverBuffer[rng() % MWL_PIC_BYTES] = static_cast<U8>(rng());
    for (int k = 0; k < 40; ++k) s16LatestMwlDepthBufferV2[rng() % (kGrid * kGrid)] = static_cast<S16>(rng() % 3000);
    step(2);
  };
  const Step setting = [this](std::mt19937&) {
    p->m_dContourSpacing = 2.0;
    step(2);
  };
  const Step opacity = [this](std::mt19937&) {
    p->m_dTransparency = 0.5;
    step(2);
  };
  const Step other_array = [](std::mt19937&) {
    MWShmGrid.s32CurrentArray = MWShmGrid.s32CurrentArray != 0 ? 0 : 1;
    step(2);
  };
  const Step pan = [this](std::mt19937&) {
    view(0.8, kLat + 0.0004, kLong - 0.0003);
    step(2);
  };
  const Step raw = [](std::mt19937&) {
    MWShmGrid.bSurfaceIsRawData = MWShmGrid.bSurfaceIsRawData != FALSE ? FALSE : TRUE;
    step(2);
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } scenes[] = {
      {"jumps only", {jump, jump, jump, jump}},
      {"steps between jumps", {one, one, jump, one, jump, one, one, one, jump}},
      {"cells lost and found again", {jump, there, back, jump, there, one, back}},
      {"at the edges of tiles",
       {pin, jump, edge_column, edge_row, edge_column, edge_step, jump, grow_by_a_tile, edge_row, edge_column}},
      {"the window grows and shrinks", {jump, grow, jump, shrink, jump}},
      {"written by someone else", {jump, foreign, jump, one, foreign}},
      {"settings, opacity, the other array", {jump, setting, jump, opacity, jump, other_array, jump}},
      {"panned and raw", {jump, pan, jump, raw, jump, raw, jump}},
      {"raw and grown", {raw, jump, shrink, jump, grow_into_nothing, jump, raw, shrink, jump, grow_into_nothing}},
      {"past the edge", {jump, one_past_the_edge, jump, one_past_the_edge, one, jump}},
  };
  U32 seed = 0;
  for (const auto& scene : scenes) {
    ++seed;
    const U32 redraws = mapgenerator_detail::kept_redraws();
    const U32 refreshes = mapgenerator_detail::kept_refreshes();
    const std::vector<SNAPSHOT> kept = play(true, seed, scene.steps);
    // Some of the full redraws and copies were made from what was kept.
    EXPECT_GT(mapgenerator_detail::kept_redraws(), redraws) << scene.name;
    EXPECT_GT(mapgenerator_detail::kept_refreshes(), refreshes) << scene.name;
    const U32 plain = mapgenerator_detail::kept_redraws();
    const std::vector<SNAPSHOT> whole = play(false, seed, scene.steps);
    EXPECT_EQ(mapgenerator_detail::kept_redraws(), plain);
    ASSERT_EQ(kept.size(), whole.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      const std::string at = std::string(scene.name) + ", update " + std::to_string(i);
      EXPECT_EQ(kept[i].picture, whole[i].picture) << at;
      EXPECT_EQ(kept[i].depth, whole[i].depth) << at;
      EXPECT_EQ(kept[i].latest, whole[i].latest) << at;
      EXPECT_TRUE(kept[i] == whole[i]) << at << ": the stamp";
    }
  }
}

}  // namespace
