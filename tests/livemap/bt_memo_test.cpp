// The bottom-type picture's full redraw over what the pane's last one left:
// after every update the picture and its stamp are those of a pane record
// that redraws every full update plainly, scene by scene (grids with holes,
// cells that gain, lose or change data, incremental steps in between, the
// window grown or shrunk, settings, the other array pair, foreign writes and
// two panes by turns).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "livemap/u_mapgenerator_internal.h"
#include "render_env.h"
#include "support/log_capture.h"

namespace {

using render_test::bt_byte;
using render_test::kGrid;
using render_test::RenderTest;

// A pane of the test's own with its picture.
struct OwnPane {
  OwnPane() : rec(std::make_unique<BT_OVERLAY>()), buffer(MWL_BT_BYTES, U8{0}) {}
  std::unique_ptr<BT_OVERLAY> rec;
  std::vector<U8> buffer;
};

// The memo's switch as it was when the scope began.
class MemoSwitch {
 public:
  explicit MemoSwitch(bool bOn) : was_(mapgenerator_detail::bt_memo(bOn)) {}
  ~MemoSwitch() { mapgenerator_detail::bt_memo(was_); }
  MemoSwitch(const MemoSwitch&) = delete;
  MemoSwitch& operator=(const MemoSwitch&) = delete;

 private:
  bool was_;
};

// The four records of a scene: two panes drawn with the memo (the unit's
// own two) and, for each, a record with the same settings drawn plainly.
struct Panes {
  BT_OVERLAY* memo[2];
  BT_OVERLAY* plain[2];
  // Applied to a pane and to its plain twin alike.
  void both(S32 k, const std::function<void(BT_OVERLAY*)>& f) const {
    f(memo[k]);
    f(plain[k]);
  }
  void all(const std::function<void(BT_OVERLAY*)>& f) const {
    both(0, f);
    both(1, f);
  }
};

class BtMemoTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    panes_.memo[0] = bt;
    panes_.memo[1] = &BTRenderingOverlayRight;
    panes_.plain[0] = twin_[0].rec.get();
    panes_.plain[1] = twin_[1].rec.get();
    begin_scene();
  }
  // The grid's counters and ranges as the fixture sets them, the default
  // tables and the four records set up afresh.
  void begin_scene() {
    MWShmGrid.s32CurrentArray = 1;
    set_total(4, 1019, 4, 1019);
    set_last(0, 0, 0, 0);
    MWShmGrid.u32SequencyNo = 10;
    MWShmGrid.bValidBT = TRUE;
    U_MAPGENERATOR_vInitMapWeaverRendering();
    start(bt, pBTOverlay, 0);
    start(&BTRenderingOverlayRight, pBTOverlayRight, 1);
    start(panes_.plain[0], twin_[0].buffer.data(), 0);
    start(panes_.plain[1], twin_[1].buffer.data(), 1);
  }
  void TearDown() override {
    mapgenerator_detail::bt_memo(true);
    RenderTest::TearDown();
  }

  // A record as the chart overlay sets it up; the second pane shows a
  // narrower hardness range.
  static void start(BT_OVERLAY* o, U8* pBuffer, S32 k) {
    std::memset(static_cast<void*>(o), 0, sizeof *o);
    std::memset(pBuffer, 0x5A, MWL_BT_BYTES);
    U_MAPGENERATOR_bInitBtOverlay(o, reinterpret_cast<char*>(pBuffer));
    o->m_s32BTBHMinRange = k == 0 ? 0 : 2;
    o->m_s32BTBHMaxRange = k == 0 ? 10 : 8;
    o->m_s32BTBHColorPalette = 1;
    o->m_s32BTVegMinRange = 1;
    o->m_s32BTVegMaxRange = 9;
    o->m_s32BTVegColorPalette = 3;
  }

  // Pane k drawn with the memo and its twin plainly: the same result, the
  // same bytes and the same stamp (written or not, over the picture before
  // or as a whole, and the box).
  void update(S32 k, BOOLEAN frequent = FALSE) { update(panes_.memo[k], panes_.plain[k], k, frequent); }
  static void update(BT_OVERLAY* m, BT_OVERLAY* r, S32 k, BOOLEAN frequent = FALSE) {
    const MWL_PICTURE_STAMP m0 = m->sPicture, r0 = r->sPicture;
    const BOOLEAN got = U_MAPGENERATOR_bUpdateBTBuffer(m, frequent);
    BOOLEAN want;
    {
      const MemoSwitch off(false);
      want = U_MAPGENERATOR_bUpdateBTBuffer(r, frequent);
    }
    EXPECT_EQ(got, want);
    const U8* a = m->ps32BtBuffer;
    const U8* b = r->ps32BtBuffer;
    if (std::memcmp(a, b, MWL_BT_BYTES) != 0) {
      S32 i = 0;
      while (a[i] == b[i]) ++i;
      ADD_FAILURE() << "pane " << k << ": first differing byte at x " << i % kGrid << ", stored row " << i / kGrid
                    << ": " << int{a[i]} << " against " << int{b[i]};
    }
    const MWL_PICTURE_STAMP& ms = m->sPicture;
    const MWL_PICTURE_STAMP& rs = r->sPicture;
    EXPECT_EQ(ms.u32Generation != m0.u32Generation, rs.u32Generation != r0.u32Generation) << "pane " << k;
    if (rs.u32Generation != r0.u32Generation) {
      EXPECT_EQ(ms.u32Before == m0.u32Generation, rs.u32Before == r0.u32Generation) << "pane " << k;
      if (rs.u32Before == r0.u32Generation) {
        EXPECT_EQ(ms.s32X0, rs.s32X0) << "pane " << k;
        EXPECT_EQ(ms.s32X1, rs.s32X1) << "pane " << k;
        EXPECT_EQ(ms.s32Y0, rs.s32Y0) << "pane " << k;
        EXPECT_EQ(ms.s32Y1, rs.s32Y1) << "pane " << k;
      }
    }
  }
  void update_both() {
    update(0);
    update(1);
  }

  // Every cell of the current array: values from -20 to 119, holes (-1)
  // with probability `holes`, also outside the total range.
  static void noise(U32 seed, double holes) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-20, 119);
    std::bernoulli_distribution hole(holes);
    S16(*a)[kGrid] = bt_array();
    for (S32 x = 0; x < kGrid; ++x) {
      for (S32 y = 0; y < kGrid; ++y) a[x][y] = static_cast<S16>(hole(rng) ? -1 : value(rng));
    }
  }
  // n cells within [x0, x1) × [y0, y1) by turns gaining data, losing it and
  // changing value.
  static void scatter(U32 seed, S32 n, S32 x0 = 4, S32 x1 = 1019, S32 y0 = 4, S32 y1 = 1019) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<S32> px(x0, x1 - 1), py(y0, y1 - 1);
    std::uniform_int_distribution<int> value(-20, 119);
    S16(*a)[kGrid] = bt_array();
    for (S32 k = 0; k < n; ++k) {
      S16& c = a[px(rng)][py(rng)];
      switch (k % 3) {
        case 0: c = static_cast<S16>(c == -1 ? value(rng) : -1); break;
        case 1: c = -1; break;
        default: c = static_cast<S16>(c == -1 ? 0 : (c + 37) % 140 - 20); break;
      }
    }
  }
  // Cells [x0, x1) × [y0, y1) given new values (every fifth one none) as
  // one step of the gridder.
  static void grid_step(S32 x0, S32 x1, S32 y0, S32 y1, S16 base) {
    for (S32 x = x0; x < x1; ++x) {
      for (S32 y = y0; y < y1; ++y) bt_array()[x][y] = static_cast<S16>((x + y) % 5 == 0 ? -1 : base + (x - y) % 7);
    }
    set_last(static_cast<S16>(x0), static_cast<S16>(x1), static_cast<S16>(y0), static_cast<S16>(y1));
    step(1);
  }
  static void poke(S32 x, S32 y, S16 v) { bt_array()[x][y] = v; }

  Panes panes_{};
  OwnPane twin_[2];
};

// Draws both panes in the middle of a step (set while a step runs).
std::function<void()> g_draw;
void draw_now() { g_draw(); }

struct STEP {
  const char* what;
  std::function<void(const Panes&)> act;
};

struct SCENE {
  const char* name;
  U32 seed;
  double holes;
  std::vector<STEP> steps;
};

void jump(const Panes&) { MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 2; }

TEST_F(BtMemoTest, EveryFullRedrawGivesThePlainRedrawsPictureAndStamp) {
  // Mostly small changes between full redraws, where the memo draws little.
  const std::vector<SCENE> scenes = {
      {"a jump with nothing changed", 1, 0.3, {{"jump", jump}, {"jump again", jump}}},
      {"cells gain, lose and change data between jumps",
       2,
       0.4,
       {{"300 cells",
         [](const Panes& p) {
           scatter(21, 300);
           jump(p);
         }},
        {"3000 cells",
         [](const Panes& p) {
           scatter(22, 3000);
           jump(p);
         }},
        {"one cell",
         [](const Panes& p) {
           scatter(23, 1);
           jump(p);
         }}}},
      {"single cells on the ends of the column pieces and of the window",
       3,
       0.2,
       {{"the last cell of a piece",
         [](const Panes& p) {
           poke(500, 63, 77);
           jump(p);
         }},
        {"the first cell of the next piece",
         [](const Panes& p) {
           poke(300, 64, -1);
           jump(p);
         }},
        {"the window's last row",
         [](const Panes& p) {
           poke(700, 1018, 99);
           jump(p);
         }},
        {"the window's first row",
         [](const Panes& p) {
           poke(200, 4, 30);
           jump(p);
         }},
        {"the window's first and last columns",
         [](const Panes& p) {
           poke(4, 600, 55);
           poke(1018, 601, -1);
           jump(p);
         }},
        {"a cell just outside the window",
         [](const Panes& p) {
           poke(1019, 500, 5);
           poke(3, 3, 5);
           jump(p);
         }}}},
      {"incremental steps between full redraws",
       4,
       0.3,
       {{"a step of the gridder", [](const Panes&) { grid_step(300, 310, 400, 410, 40); }},
        {"another", [](const Panes&) { grid_step(305, 330, 395, 402, 90); }},
        {"a jump", jump},
        {"a step whose cells lose their data",
         [](const Panes&) {
           for (S32 x = 600; x < 620; ++x) {
             for (S32 y = 100; y < 130; ++y) poke(x, y, -1);
           }
           set_last(600, 620, 100, 130);
           step(1);
         }},
        {"a jump, the grid as the step left it", jump},
        {"a step, then its cells back as they were before a jump",
         [](const Panes&) {
           const S16 was = bt_array()[800][800];
           grid_step(790, 810, 790, 810, 70);
           bt_array()[800][800] = was;
         }},
        {"the cell back", [](const Panes& p) { jump(p); }},
        {"a step at the window's corner, one cell beyond drawn with data",
         [](const Panes&) { grid_step(1000, 1019, 1000, 1019, 20); }},
        {"a jump", jump},
        {"a step beyond the window's edge, the window's cells as they were",
         [](const Panes&) { grid_step(1019, 1024, 500, 510, 60); }},
        {"a jump", jump},
        {"a step, then the values it drew put back before a jump",
         [](const Panes& p) {
           std::vector<S16> kept;
           for (S32 x = 100; x < 140; ++x) {
             for (S32 y = 900; y < 940; ++y) kept.push_back(bt_array()[x][y]);
           }
           grid_step(100, 140, 900, 940, 10);
           draw_now();
           size_t k = 0;
           for (S32 x = 100; x < 140; ++x) {
             for (S32 y = 900; y < 940; ++y) bt_array()[x][y] = kept[k++];
           }
           jump(p);
         }}}},
      {"the total range grows and shrinks",
       5,
       0.3,
       {{"grown on every side",
         [](const Panes& p) {
           set_total(0, 1024, 0, 1024);
           jump(p);
         }},
        {"shrunk", [](const Panes& p) {
           set_total(100, 900, 200, 800);
           jump(p);
         }},
        {"grown on one side only",
         [](const Panes& p) {
           set_total(100, 901, 200, 800);
           jump(p);
         }},
        {"grown and one cell changed",
         [](const Panes& p) {
           set_total(100, 901, 150, 800);
           poke(500, 500, 3);
           jump(p);
         }},
        {"empty", [](const Panes& p) {
           set_total(300, 300, 200, 800);
           jump(p);
         }},
        {"grown from empty",
         [](const Panes& p) {
           set_total(10, 1000, 20, 990);
           jump(p);
         }},
        {"reversed, clamped to nothing",
         [](const Panes& p) {
           set_total(900, 100, -5, 2000);
           jump(p);
         }},
        {"beyond the grid, clamped",
         [](const Panes& p) {
           set_total(-3, 1030, -3, 1030);
           jump(p);
         }}}},
      {"settings change",
       6,
       0.3,
       {{"the opacity (the bytes stay)", [](const Panes& p) { p.all([](BT_OVERLAY* o) { o->m_dBTBHTransparency = 0.4; }); }},
        {"a cell, then the opacity",
         [](const Panes& p) {
           poke(400, 400, 12);
           p.all([](BT_OVERLAY* o) { o->m_dBTBHTransparency = 0.7; });
         }},
        {"the range", [](const Panes& p) { p.both(0, [](BT_OVERLAY* o) { o->m_s32BTBHMaxRange = 6; }); }},
        {"a palette of as many colours", [](const Panes& p) { p.all([](BT_OVERLAY* o) { o->m_s32BTBHColorPalette = 2; }); }},
        {"a palette of more colours", [](const Panes& p) { p.all([](BT_OVERLAY* o) { o->m_s32BTBHColorPalette = 5; }); }},
        {"vegetation", [](const Panes& p) { p.all([](BT_OVERLAY* o) { o->s32BtType = 2; }); }},
        {"a jump over vegetation",
         [](const Panes& p) {
           scatter(61, 50);
           jump(p);
         }},
        {"hardness again", [](const Panes& p) { p.all([](BT_OVERLAY* o) { o->s32BtType = 1; }); }},
        {"a jump", jump}}},
      {"the other array pair",
       7,
       0.3,
       {{"the same values in the other pair",
         [](const Panes& p) {
           std::memcpy(MWShmGrid.s16BT0, MWShmGrid.s16BT1, sizeof MWShmGrid.s16BT0);
           MWShmGrid.s32CurrentArray = 0;
           jump(p);
         }},
        {"a few cells changed in the first pair",
         [](const Panes& p) {
           MWShmGrid.s32CurrentArray = 1;
           scatter(71, 100);
           jump(p);
         }},
        {"back to the second pair",
         [](const Panes& p) {
           MWShmGrid.s32CurrentArray = 0;
           jump(p);
         }},
        {"a jump in that pair", jump}}},
      {"the picture written by someone else",
       8,
       0.3,
       {{"a few bytes, stamped",
         [](const Panes& p) {
           p.all([](BT_OVERLAY* o) {
             for (S32 k = 0; k < 40; ++k) o->ps32BtBuffer[k * 25013 % MWL_BT_BYTES] = static_cast<U8>(k);
             U_MAPGENERATOR_vPictureChanged(&o->sPicture, 0, kGrid, 0, kGrid);
           });
           jump(p);
         }},
        {"the whole picture, stamped as rewritten",
         [](const Panes& p) {
           p.all([](BT_OVERLAY* o) {
             std::memset(o->ps32BtBuffer, 3, MWL_BT_BYTES);
             U_MAPGENERATOR_vPictureRewritten(&o->sPicture);
           });
           jump(p);
         }},
        {"after a step", [](const Panes&) { grid_step(50, 60, 50, 60, 33); }},
        {"a byte, stamped, then a jump",
         [](const Panes& p) {
           p.all([](BT_OVERLAY* o) {
             o->ps32BtBuffer[512 * kGrid + 512] ^= 1;
             U_MAPGENERATOR_vPictureChanged(&o->sPicture, 512, 513, 512, 513);
           });
           jump(p);
         }},
        {"bytes written without a stamp, then a jump",
         [](const Panes& p) {
           p.all([](BT_OVERLAY* o) {
             o->ps32BtBuffer[100 * kGrid + 700] ^= 5;
             o->ps32BtBuffer[900 * kGrid + 63] ^= 9;
           });
           jump(p);
         }},
        {"no bottom type for a frame", [](const Panes&) { MWShmGrid.bValidBT = FALSE; }},
        {"bottom type again", [](const Panes&) { MWShmGrid.bValidBT = TRUE; }},
        {"a jump", jump}}},
      {"the counter started again",
       9,
       0.3,
       {{"a lower counter", [](const Panes&) { MWShmGrid.u32SequencyNo = 3; }},
        {"a jump", jump}}},
  };
  const test_support::LogCapture quiet;  // the trims of the long palettes
  for (const SCENE& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const U32 memoDraws = mapgenerator_detail::bt_memo_redraws();
    begin_scene();
    noise(scene.seed, scene.holes);
    update_both();  // the first draw, plain for both
    for (const STEP& s : scene.steps) {
      SCOPED_TRACE(s.what);
      g_draw = [this] { update_both(); };
      s.act(panes_);
      g_draw = nullptr;
      // The two panes by turns, each with its own memo.
      update_both();
      if (HasFailure()) return;
    }
    // The memo drew some of the scene's full redraws: the comparisons above
    // are of its pictures, not of two plain ones.
    EXPECT_GT(mapgenerator_detail::bt_memo_redraws(), memoDraws);
  }
}

// More records than the memo's table has slots, drawn by turns: each still
// draws what the plain redraw draws.
TEST_F(BtMemoTest, MoreRecordsThanSlotsTakeTheirSlotsByTurns) {
  constexpr S32 kRecords = 6;
  OwnPane memo[kRecords], plain[kRecords];
  for (S32 k = 0; k < kRecords; ++k) {
    start(memo[k].rec.get(), memo[k].buffer.data(), k % 2);
    start(plain[k].rec.get(), plain[k].buffer.data(), k % 2);
  }
  noise(12, 0.3);
  const U32 memoDraws = mapgenerator_detail::bt_memo_redraws();
  for (S32 round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (S32 k = 0; k < kRecords; ++k) {
      // Two records in a row, so that some find their memo again.
      for (S32 j : {k, (k + 1) % kRecords}) {
        update(memo[j].rec.get(), plain[j].rec.get(), j);
        update(0);
      }
      scatter(static_cast<U32>(100 + round * kRecords + k), 20);
      step(2);
      if (HasFailure()) return;
    }
  }
  // Records that found their slot again drew from it.
  EXPECT_GT(mapgenerator_detail::bt_memo_redraws(), memoDraws);
}

// A full redraw over an unchanged grid is the memo's and writes no byte; a
// byte written since, with its stamp or without, is put right (with the
// stamp the memo gives way to the plain redraw), the stamp naming it alone.
TEST_F(BtMemoTest, ARedrawOverAnUnchangedGridPutsRightWhatWasWrittenSince) {
  noise(11, 0.3);
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateBTBuffer(bt, FALSE));
  const U8 right = bt_byte(*bt, 500, 500);
  const U8 wrong = static_cast<U8>(right ^ 1);
  const auto jump_and_draw = [this] {
    step(2);
    ASSERT_TRUE(U_MAPGENERATOR_bUpdateBTBuffer(bt, FALSE));
  };
  // Over an unchanged grid the memo draws and the picture keeps its stamp.
  const U32 generation = bt->sPicture.u32Generation;
  U32 memo = mapgenerator_detail::bt_memo_redraws();
  jump_and_draw();
  EXPECT_EQ(mapgenerator_detail::bt_memo_redraws(), memo + 1);
  EXPECT_EQ(bt->sPicture.u32Generation, generation);
  // A byte written without a stamp, and one with it: each put right by the
  // memo, the stamp naming that byte alone.
  for (const bool stamped : {false, true}) {
    bt->ps32BtBuffer[(kGrid - 1 - 500) * kGrid + 500] = wrong;
    if (stamped) U_MAPGENERATOR_vPictureChanged(&bt->sPicture, 500, 501, kGrid - 1 - 500, kGrid - 500);
    memo = mapgenerator_detail::bt_memo_redraws();
    jump_and_draw();
    EXPECT_EQ(bt_byte(*bt, 500, 500), right) << stamped;
    EXPECT_EQ(mapgenerator_detail::bt_memo_redraws(), memo + (stamped ? 0 : 1)) << stamped;
    EXPECT_EQ(bt->sPicture.s32X0, 500) << stamped;
    EXPECT_EQ(bt->sPicture.s32X1, 501) << stamped;
  }
  bt->ps32BtBuffer[(kGrid - 1 - 500) * kGrid + 500] = wrong;
  {
    const MemoSwitch off(false);
    memo = mapgenerator_detail::bt_memo_redraws();
    jump_and_draw();
    EXPECT_EQ(mapgenerator_detail::bt_memo_redraws(), memo);
  }
  EXPECT_EQ(bt_byte(*bt, 500, 500), right);
}

}  // namespace
