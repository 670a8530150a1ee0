// The 3-D chart task: its colour map, texture cache, dataset directory and
// dataset choice, its mail, its frames (one new tile each) and its
// refinements on the virtual clock, and the bird's-eye pane it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "chart/t_chart_3d.h"
#include "chart/t_chart_3d_view.h"
#include "dam_files.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/t_view.h"
#include "ui/u_view.h"
#include "vendorkit/dam_lib.h"
#include "vendorkit/iit_image.h"

namespace {

// ---- Database items ----
void put_bool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_s32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_float(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
BOOLEAN get_bool(const char (&id)[5], BOOLEAN absent = 2) {
  BOOLEAN v = absent;
  H_DATABASE_bFetchBoolean(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

// The dataset of the tests: origin O, 4 x 4 tiles of 4096 m around it.
constexpr S32 kOriginX = 1000000;
constexpr S32 kOriginY = 5000000;
constexpr S32 kTileSide = 4096;
constexpr S32 kReach = 2 * kTileSide;

std::vector<dam_files::Tile> grid_tiles(std::uint8_t height = 100, std::uint8_t shade = 200) {
  std::vector<dam_files::Tile> tiles;
  for (S32 row = 0; row < 4; ++row) {
    for (S32 col = 0; col < 4; ++col) {
      const S32 w = -kReach + col * kTileSide;
      const S32 s = -kReach + row * kTileSide;
      tiles.push_back(dam_files::Tile{w, s, w + kTileSide, s + kTileSide, height, shade});
    }
  }
  return tiles;
}

// Counts the cache nodes that hold a tile.
U32 cached_tiles() {
  U32 n = 0;
  for (U32 i = 0; i < T_CHART_3D_CACHE_NODES; ++i) n += T_CHART_3D_pTextureNode(i)->s32TileIdx >= 0 ? 1u : 0u;
  return n;
}

std::atomic<bool> s_loop_ended{false};
void task_body() {
  T_CHART_3D_vMain();
  s_loop_ended = true;
}

class Chart3DTask : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    table_ = test_support::make_task_table(32768);
    table_[CHART3DTASK - 1].TParamStartFunction = task_body;
    test_support::init_service_tables(table_.data());
    COLOR_vResetForTests();
    T_CHART_3D_vResetForTests();
    drain();
    s_loop_ended = false;
    card_ = root_.host("/mnt/mmc0/VENDOR/CHARTS");
    std::filesystem::create_directories(card_);
    put_bool("CSD0", TRUE);
  }
  void TearDown() override {
    if (TASK_psBlock(CHART3DTASK)->bAlive.load()) {
      T_CHART_3D_vRequestStop();
      EXPECT_TRUE(test_support::task_ended(CHART3DTASK, 60000));
    }
    ShutDownDamLib();
    T_CHART_3D_vResetForTests();
    drain();
    COLOR_vResetForTests();
    test_support::end_virtual_clock();
  }

  // Throws away what waits at the task's mailbox: a loop stopped with mail
  // waiting would leave the next test's mailbox without its signal.
  static void drain() {
    while (MSGHEADER* msg = L_MBOX_Receive(M_CHART3D)) H_MEMORY_vDumpMail(msg);
  }
  // The unit's items of a bird's-eye view of the boat at the dataset's
  // origin plus (dx, dy), heading north, with 3-D on at scale `scale`.
  static void birds_eye_items(S32 scale = 18, S32 dx = 100, S32 dy = 100) {
    put_bool("SP3E", TRUE);
    put_s32("CVEW", BIRDS_EYE_VIEW_PRIORITY);
    put_s32("CVAS", SPLIT_FULL_WINDOW);
    put_s32("ILAT", kOriginY + dy);
    put_s32("ILON", kOriginX + dx);
    put_float("IHDG", 0.0F);
    put_s32("SNBS", scale);
  }
  void write_grid_dataset(const std::string& name = "TERRAIN", std::uint8_t height = 100,
                          const std::vector<dam_files::Link>& links = {}) {
    dam_files::write_dataset(card_, name, kOriginX, kOriginY, kOriginX - kReach, kOriginY - kReach,
                             kOriginX + kReach, kOriginY + kReach, grid_tiles(height), links);
  }
  // The task's start and the directory of the cards, in the test's thread.
  static void init_and_scan() {
    T_CHART_3D_vInit();
    L_SEMA_Signal(SEMA_CHART3D_SETUP);
    T_CHART_3D_vSetup3dCharts();
  }
  // A refinement prepared on the task's own view.
  static BOOLEAN prepare() { return T_CHART_3D_bNewDirarovaRender(T_CHART_3D_pTop3DView()); }

  // The loop in the task, the system run (its directory scanned), waiting
  // for mail.
  void start_loop() {
    // Changes an earlier test's subscriptions posted while the mailbox had
    // no semaphore would keep its first message from signalling.
    drain();
    ASSERT_EQ(L_MBOX_DefineSema(M_CHART3D, SEMA_MBOX_CHART3D), 0);
    ASSERT_EQ(L_TASK_Start(CHART3DTASK), 0);
    L_SEMA_Signal(SEMA_CHART3D_SETUP);
    auto* run = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
    ASSERT_EQ(H_MEMORY_eSendMail(M_CHART3D, &run->msghdr, NORMAL_PRIORITY), 0);
    ASSERT_TRUE(test_support::eventually([] { return T_CHART_3D_u32NumDatasets() > 0 && waiting(); }, 60000));
  }
  // The loop started and its first frame drawn (one tile built).
  void start_loop_with_frame() {
    start_loop();
    ASSERT_TRUE(test_support::eventually([] { return T_CHART_3D_u32Frames() >= 1 && waiting(); }, 60000));
    ASSERT_EQ(T_CHART_3D_u32Frames(), 1u);
    ASSERT_EQ(T_CHART_3D_u32TexturesBuilt(), 1u);
  }
  static bool waiting() { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART3D) == CHART3DTASK; }
  // Moves the virtual clock by `ms` and waits until the task, having drawn
  // `frames` frames in all, waits again.
  static bool advance_to_frames(U64 ms, U32 frames) {
    svc_clock::advance_ms(ms);
    return frames_then_waiting(frames);
  }
  static bool frames_then_waiting(U32 frames) {
    return test_support::eventually([frames] { return T_CHART_3D_u32Frames() >= frames && waiting(); }, 60000);
  }

  test_support::TempRoot root_;
  std::array<TASK_PARAM, ntasks> table_{};
  std::filesystem::path card_;
};

// ---- Colour map ----

// The expected colour of a base colour at a shade, by the three shifts.
u16 shaded(S32 r, S32 g, S32 b, S32 s) {
  return static_cast<u16>((((255 + s * r) >> 11) << 11) | (((255 + s * g) >> 10) << 5) | ((255 + s * b) >> 11));
}

TEST_F(Chart3DTask, ColourMapInterpolatesTheElevationEntriesAndShadesByThreeShifts) {
  T_CHART_3D_vCreateColorMap();
  const u16* map = T_CHART_3D_pColorMap();
  // Base colours worked by hand from the elevation table (rounded integer
  // interpolation between the entries whose heights enclose h).
  const struct {
    S32 h;
    S32 r, g, b;
  } cases[] = {
      {0, 17, 82, 97},       // entry 0
      {21, 32, 99, 116},     // half way to entry 1: 17 + (21 x 29 + 21) / 42 ...
      {42, 46, 115, 135},    // entry 1 reached: the pair advances
      {126, 78, 202, 235},   // one below entry 3
      {127, 78, 203, 236},   // entry 3
      {128, 167, 224, 163},  // the rounded midpoint of entries 3 and 4
      {129, 255, 244, 89},   // entry 4
      {200, 255, 244, 89},   // entries 4 and 5 have one colour
      {255, 255, 244, 89},   // entry 5 (entry 6 shares its height)
  };
  for (const auto& c : cases) {
    for (S32 s : {0, 1, 128, 254, 255}) {
      EXPECT_EQ(map[c.h * 256 + s], shaded(c.r, c.g, c.b, s)) << "height " << c.h << " shade " << s;
    }
  }
  // Shade 0 is black at every height.
  for (S32 h = 0; h < 256; ++h) EXPECT_EQ(map[h * 256], 0) << h;
}

// ---- Texture cache ----

TEST_F(Chart3DTask, TextureCacheChainsAllNodesAndHandsOutTheLeastRecentlyUsed) {
  T_CHART_3D_vInitTextureCache();
  const TEXTURE_CACHE_LIST& c = T_CHART_3D_rTextureCache();
  EXPECT_EQ(c.pHeadNode, T_CHART_3D_pTextureNode(0));
  EXPECT_EQ(c.pTailNode, T_CHART_3D_pTextureNode(127));
  EXPECT_EQ(c.pMarkerNode, c.pHeadNode);
  // Node i owns block i / 32 at (i mod 32) x 512 KiB: consecutive in a block.
  for (U32 i = 0; i < T_CHART_3D_CACHE_NODES; ++i) {
    const TEXTURE_CACHE_NODE* n = T_CHART_3D_pTextureNode(i);
    EXPECT_EQ(n->s32TileIdx, -1);
    if (i % 32 != 0) {
      EXPECT_EQ(n->pData - T_CHART_3D_pTextureNode(i - 1)->pData, 512 * 512) << i;
    }
  }
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(7), T_CHART_3D_CACHE_NODES);
  // The tail goes to the head with the tile.
  EXPECT_EQ(T_CHART_3D_u32GetTextureCache(7), 127u);
  EXPECT_EQ(T_CHART_3D_u32GetTextureCache(8), 126u);
  EXPECT_EQ(c.pHeadNode, T_CHART_3D_pTextureNode(126));
  EXPECT_EQ(c.pTailNode, T_CHART_3D_pTextureNode(125));
  EXPECT_EQ(c.pMarkerNode, T_CHART_3D_pTextureNode(0));  // not moved by allocations
}

TEST_F(Chart3DTask, TextureCacheLookupStartsAtTheFrameMarker) {
  T_CHART_3D_vInitTextureCache();
  T_CHART_3D_u32GetTextureCache(7);  // node 127
  T_CHART_3D_u32GetTextureCache(8);  // node 126, now the head
  const TEXTURE_CACHE_LIST& c = T_CHART_3D_rTextureCache();
  T_CHART_3D_vResetTextureCache();
  EXPECT_EQ(c.pMarkerNode, T_CHART_3D_pTextureNode(126));
  // Tile 7 lies after the marker: found and moved to the head.
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(7), 127u);
  EXPECT_EQ(c.pHeadNode, T_CHART_3D_pTextureNode(127));
  EXPECT_EQ(c.pMarkerNode, T_CHART_3D_pTextureNode(126));
  // Used in this frame: before the marker now, so not scanned again.
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(7), T_CHART_3D_CACHE_NODES);
  // Tile 8 is the marker: the marker steps on first.
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(8), 126u);
  EXPECT_EQ(c.pMarkerNode, T_CHART_3D_pTextureNode(0));
  EXPECT_EQ(c.pHeadNode, T_CHART_3D_pTextureNode(126));
  // The next frame finds both again.
  T_CHART_3D_vResetTextureCache();
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(7), 127u);
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(8), 126u);
}

TEST_F(Chart3DTask, TakingTheMarkerNodeLeavesNoMarker) {
  T_CHART_3D_vInitTextureCache();
  const TEXTURE_CACHE_LIST& c = T_CHART_3D_rTextureCache();
  // 127 allocations take nodes 127 down to 1; node 0, the marker, is the tail.
  for (S32 t = 0; t < 127; ++t) ASSERT_EQ(T_CHART_3D_u32GetTextureCache(t), static_cast<U32>(127 - t));
  ASSERT_EQ(c.pTailNode, T_CHART_3D_pTextureNode(0));
  ASSERT_EQ(c.pMarkerNode, T_CHART_3D_pTextureNode(0));
  EXPECT_EQ(T_CHART_3D_u32GetTextureCache(500), 0u);
  EXPECT_EQ(c.pMarkerNode, nullptr);
  // Without a marker nothing is scanned until the next frame.
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(5), T_CHART_3D_CACHE_NODES);
  T_CHART_3D_vResetTextureCache();
  EXPECT_EQ(T_CHART_3D_u32CheckTextureCache(5), 122u);
}

// ---- Dataset directory ----

TEST_F(Chart3DTask, DirectoryTakesTheDatasetsOfBothCardsUpToSixtyFour) {
  const struct {
    int slot0;
    int slot1;
    U32 expected;
  } cases[] = {{1, 0, 1}, {40, 24, 64}, {64, 0, 64}, {40, 25, 64}, {65, 0, 64}, {0, 3, 3}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(root_.host("/mnt"));
    const std::filesystem::path card1 = root_.host("/mnt/mmc1/VENDOR/CHARTS");
    std::filesystem::create_directories(card_);
    std::filesystem::create_directories(card1);
    for (int i = 0; i < c.slot0; ++i) {
      dam_files::write(card_ / ("A" + std::to_string(i) + ".DDS"),
                       dam_files::dataset_bytes("A", kOriginX, kOriginY, i, 0, i + 10, 10, {{0, 0, 10, 10}}));
    }
    for (int i = 0; i < c.slot1; ++i) {
      dam_files::write(card1 / ("b" + std::to_string(i) + ".dds"),
                       dam_files::dataset_bytes("b", kOriginX, kOriginY, i, 0, i + 10, 10, {{0, 0, 10, 10}}));
    }
    put_bool("CSD1", TRUE);
    L_SEMA_Signal(SEMA_CHART3D_SETUP);
    T_CHART_3D_vSetup3dCharts();
    EXPECT_EQ(T_CHART_3D_u32NumDatasets(), c.expected) << c.slot0 << " + " << c.slot1;
    EXPECT_FALSE(test_support::signalled(SEMA_CHART3D_SETUP));
    std::set<std::string> names;
    for (U32 i = 0; i < T_CHART_3D_u32NumDatasets(); ++i) {
      const CHART_3D_DIR_ENTRY* e = T_CHART_3D_pDirEntry(i);
      names.insert(e->filename);
      EXPECT_EQ(e->nDevice, std::string(e->filename).find("/mmc1/") != std::string::npos ? 1 : 0);
    }
    EXPECT_EQ(names.size(), c.expected);
  }
  EXPECT_EQ(T_CHART_3D_pDirEntry(64), nullptr);
}

TEST_F(Chart3DTask, DirectoryKeepsOnlyReadableDatasetsOfCardsThatArePresent) {
  dam_files::write(card_ / "GOOD.DDS",
                   dam_files::dataset_bytes("GOOD", 0, 0, -300, -200, 500, 400, {{-300, -200, 500, 400}}));
  dam_files::write(card_ / "OTHER.D2T", dam_files::link_bytes({}));
  dam_files::write(card_ / "NOTDDS", dam_files::dataset_bytes("N", 0, 0, 0, 0, 10, 10, {{0, 0, 10, 10}}));
  std::vector<std::uint8_t> broken = dam_files::dataset_bytes("BAD", 0, 0, 0, 0, 10, 10, {{0, 0, 10, 10}});
  broken[0] = 'X';
  dam_files::write(card_ / "BAD.DDS", broken);
  std::filesystem::create_directories(card_ / "DIR.DDS");
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
  T_CHART_3D_vSetup3dCharts();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
  const CHART_3D_DIR_ENTRY* e = T_CHART_3D_pDirEntry(0);
  EXPECT_EQ(e->sChartBounds.s32West, -300);
  EXPECT_EQ(e->sChartBounds.s32South, -200);
  EXPECT_EQ(e->sChartBounds.s32East, 500);
  EXPECT_EQ(e->sChartBounds.s32North, 400);
  EXPECT_EQ(std::filesystem::path(e->filename).filename(), "GOOD.DDS");
  // The card leaves: the next scan forgets everything.
  put_bool("CSD0", FALSE);
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
  T_CHART_3D_vSetup3dCharts();
  EXPECT_EQ(T_CHART_3D_u32NumDatasets(), 0u);
}

// ---- Dataset choice ----

TEST_F(Chart3DTask, ACentreOnADatasetsEdgeIsOutsideIt) {
  write_grid_dataset();
  init_and_scan();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
  const S32 w = kOriginX - kReach, e = kOriginX + kReach, s = kOriginY - kReach, n = kOriginY + kReach;
  const struct {
    S32 x, y;
    bool inside;
  } cases[] = {
      {w, kOriginY, false},     {w + 1, kOriginY, true}, {e, kOriginY, false},     {e - 1, kOriginY, true},
      {kOriginX, s, false},     {kOriginX, s + 1, true}, {kOriginX, n, false},     {kOriginX, n - 1, true},
      {w - 1, kOriginY, false}, {kOriginX, n + 1, false}, {w + 1, s + 1, true},
  };
  for (const auto& c : cases) {
    NAV_VIEW_INFO view{};
    view.ptOffsetCenterMM = POINT{c.x, c.y};
    const CHART_3D_DIR_ENTRY* chart = T_CHART_3D_pGetCurrentChart(&view);
    EXPECT_EQ(chart != nullptr, c.inside) << c.x << ", " << c.y;
    int count = -1;
    BOX_BOUNDS* bounds = nullptr;
    T_CHART_3D_vGetTilesInCurrentDataset(&bounds, &count);
    EXPECT_EQ(count, c.inside ? 16 : 0);
    if (!c.inside) continue;
    EXPECT_EQ(chart->ptOrigin.x, kOriginX);
    EXPECT_EQ(chart->ptOrigin.y, kOriginY);
    ASSERT_NE(bounds, nullptr);
    // Tile bounds are the extents moved by the origin.
    EXPECT_EQ(bounds[0].s32West, w);
    EXPECT_EQ(bounds[0].s32South, s);
    EXPECT_EQ(bounds[15].s32East, e);
    EXPECT_EQ(bounds[15].s32North, n);
  }
}

TEST_F(Chart3DTask, AnotherDatasetTakesTheCentreWithAnEmptyTextureCache) {
  // Two datasets side by side; the second one's tiles are fewer.
  write_grid_dataset("WEST");
  const S32 eastX = kOriginX + 2 * kReach;
  dam_files::write_dataset(card_, "EAST", eastX, kOriginY, eastX - kReach, kOriginY - kReach, eastX + kReach,
                           kOriginY + kReach, {{-kReach, -kReach, kReach, kReach}});
  init_and_scan();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 2u);
  NAV_VIEW_INFO view{};
  view.ptOffsetCenterMM = POINT{kOriginX, kOriginY};
  const CHART_3D_DIR_ENTRY* west = T_CHART_3D_pGetCurrentChart(&view);
  ASSERT_NE(west, nullptr);
  for (S32 t = 0; t < 3; ++t) T_CHART_3D_u32GetTextureCache(t);
  // Still inside: the same dataset, the cache kept.
  view.ptOffsetCenterMM.x = kOriginX + kReach - 1;
  EXPECT_EQ(T_CHART_3D_pGetCurrentChart(&view), west);
  EXPECT_EQ(cached_tiles(), 3u);
  // Across the shared edge: the other dataset, its own tiles, no textures.
  view.ptOffsetCenterMM.x = kOriginX + kReach + 1;
  const CHART_3D_DIR_ENTRY* east = T_CHART_3D_pGetCurrentChart(&view);
  ASSERT_NE(east, nullptr);
  EXPECT_NE(east, west);
  EXPECT_EQ(east->ptOrigin.x, eastX);
  EXPECT_EQ(cached_tiles(), 0u);
  int count = -1;
  T_CHART_3D_vGetTilesInCurrentDataset(nullptr, &count);
  EXPECT_EQ(count, 1);
  // On the shared edge itself neither dataset holds the centre.
  view.ptOffsetCenterMM.x = kOriginX + kReach;
  EXPECT_EQ(T_CHART_3D_pGetCurrentChart(&view), nullptr);
}

TEST_F(Chart3DTask, ADatasetWithoutItsLinkFileStaysClosed) {
  write_grid_dataset();
  std::filesystem::remove(card_ / "TERRAIN.D2T");
  init_and_scan();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
  birds_eye_items();
  EXPECT_EQ(prepare(), FALSE);
  int count = -1;
  T_CHART_3D_vGetTilesInCurrentDataset(nullptr, &count);
  EXPECT_EQ(count, 0);
}

// ---- A refinement's conditions ----

TEST_F(Chart3DTask, TheTerrainIsMadeOnlyAtBirdsEyeScalesSixteenToTwentyOne) {
  write_grid_dataset();
  init_and_scan();
  birds_eye_items();
  for (S32 scale : {8, 15, 16, 18, 21, 22, 25}) {
    put_s32("SNBS", scale);
    EXPECT_EQ(prepare() != FALSE, scale >= 16 && scale <= 21) << scale;
  }
  // The other conditions, each alone.
  put_s32("SNBS", 18);
  ASSERT_EQ(prepare(), TRUE);
  EXPECT_EQ(T_CHART_3D_pTop3DView()->nChartScale, 18);
  EXPECT_EQ(T_CHART_3D_pTop3DView()->ptDataOrigin.x, kOriginX);
  EXPECT_GT(T_CHART_3D_pTop3DView()->nNumTiles, 0);
  put_bool("SP3E", FALSE);
  EXPECT_EQ(prepare(), FALSE);
  put_bool("SP3E", TRUE);
  put_s32("CVEW", CHART_VIEW_PRIORITY);
  EXPECT_EQ(prepare(), FALSE);
  put_s32("CVEW", BIRDS_EYE_VIEW_PRIORITY);
  put_s32("ILON", kOriginX + kReach + 10);  // the boat off the dataset
  EXPECT_EQ(prepare(), FALSE);
  put_s32("ILON", kOriginX + 100);
  EXPECT_EQ(prepare(), TRUE);
}

TEST_F(Chart3DTask, TheSplitViewsSizeThePaneByTheirSplit) {
  write_grid_dataset();
  init_and_scan();
  birds_eye_items();
  put_s32("SZCB", 50);
  put_s32("SZI2", 30);
  const struct {
    LAYER_ID view;
    S32 width, height;
  } cases[] = {
      {BIRDS_EYE_VIEW_PRIORITY, 800, 480},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, T_VIEW_s32SplitViewLeftWidth(800, 50), 480},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, T_VIEW_s32SplitViewLeftWidth(800, 30), 449},
  };
  ASSERT_NE(cases[1].width, cases[2].width);
  for (const auto& c : cases) {
    put_s32("CVEW", c.view);
    put_s32("CVAS", SPLIT_LEFT_WINDOW);
    ASSERT_EQ(prepare(), TRUE) << c.view;
    EXPECT_EQ(T_CHART_3D_pTop3DView()->nWindowWidth, c.width) << c.view;
    EXPECT_EQ(T_CHART_3D_pTop3DView()->nWindowHeight, c.height) << c.view;
  }
}

// ---- Frames ----

TEST_F(Chart3DTask, EachFrameAddsAtMostOneNewTile) {
  write_grid_dataset();
  init_and_scan();
  birds_eye_items();
  ASSERT_EQ(prepare(), TRUE);
  NAV_VIEW_INFO* view = T_CHART_3D_pTop3DView();
  const S32 tiles = view->nNumTiles;
  ASSERT_GT(tiles, 1);
  T_CHART_3D_vRenderFrame(view);  // the first frame starts the refinement's flag
  for (S32 frame = 1; frame < tiles; ++frame) {
    EXPECT_EQ(cached_tiles(), static_cast<U32>(frame));
    EXPECT_EQ(dam_lib::loaded_tiles(), 0u);  // every tile released
    T_CHART_3D_vRenderFrame(view);
  }
  EXPECT_EQ(cached_tiles(), static_cast<U32>(tiles));
  EXPECT_EQ(T_CHART_3D_u32Frames(), static_cast<U32>(tiles));
  // The order is complete: one more frame loads nothing.
  T_CHART_3D_vRenderFrame(view);
  EXPECT_EQ(cached_tiles(), static_cast<U32>(tiles));
  EXPECT_EQ(T_CHART_3D_u32TexturesBuilt(), static_cast<U32>(tiles));
  // The published frame is this view's.
  NAV_VIEW_INFO copy{};
  tsDisplay display{};
  EXPECT_EQ(T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&copy, &display), TRUE);
  EXPECT_EQ(copy.nNumTiles, tiles);
  EXPECT_EQ(copy.ptOffsetCenterMM.x, view->ptOffsetCenterMM.x);
  EXPECT_EQ(display.Width, 800);
}

TEST_F(Chart3DTask, ATileTextureFusesHeightAndShadeOrTheLinkedPhoto) {
  // Land tiles (height 200) whose first tiles link a photo of the dataset.
  const u16 kPhoto = 0xF800;
  write_grid_dataset("TERRAIN", 200, {{0, 2, 256, "north"}, {1, 2, 512, "missing"}, {2, 1, 512, "second"}});
  dam_files::write_photo(card_, "north", 256, kPhoto);
  dam_files::write_photo(card_, "second", 512, kPhoto);
  init_and_scan();
  NAV_VIEW_INFO view{};
  view.ptOffsetCenterMM = POINT{kOriginX, kOriginY};
  ASSERT_NE(T_CHART_3D_pGetCurrentChart(&view), nullptr);
  const u16 plain = T_CHART_3D_pColorMap()[200 * 256 + 200];
  // The photo darkened by min(shade + 16, 255) >> 3 = 27 of 32 per channel.
  const u16 darkened = static_cast<u16>(((31 * 27) >> 5) << 11);
  for (const bool photos : {false, true}) {
    put_bool("SP3O", photos ? TRUE : FALSE);
    for (U32 tile = 0; tile < 4; ++tile) {
      const U32 node = T_CHART_3D_u32GetTextureCache(static_cast<S32>(tile));
      ASSERT_EQ(LoadTile(tile), VENDOR_OK);
      T_CHART_3D_vReadTexture(static_cast<S32>(tile), node);
      ReleaseTile(tile);
      const u16 texel = T_CHART_3D_pTextureNode(node)->pData[1000];
      const bool photo = photos && (tile == 0 || tile == 2);  // tile 1's photo is missing, 3 has none
      EXPECT_EQ(texel, photo ? darkened : plain) << "tile " << tile << " photos " << photos;
    }
  }
}

TEST_F(Chart3DTask, ATileThatCannotLoadEndsTheFrameAndIsTriedAgain) {
  write_grid_dataset();
  init_and_scan();
  birds_eye_items();
  ASSERT_EQ(prepare(), TRUE);
  NAV_VIEW_INFO* view = T_CHART_3D_pTop3DView();
  const U32 first = T_CHART_3D_pu32TileOrder()[0];
  const std::filesystem::path file = card_ / "3D" / dam_files::tile_file("TERRAIN", first);
  std::filesystem::rename(file, file.string() + ".away");
  T_CHART_3D_vRenderFrame(view);
  EXPECT_EQ(cached_tiles(), 0u);
  EXPECT_EQ(T_CHART_3D_u32TileLoadFailures(), 1u);
  EXPECT_EQ(T_CHART_3D_u32Frames(), 1u);  // the frame is still shown
  std::filesystem::rename(file.string() + ".away", file);
  T_CHART_3D_vRenderFrame(view);
  EXPECT_EQ(cached_tiles(), 1u);
  EXPECT_EQ(T_CHART_3D_pTextureNode(127)->s32TileIdx, static_cast<S32>(first));
}

// ---- Mail ----

void new_data(const char (&id)[5]) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FOURCC(id);
  m.bValid = TRUE;
  T_CHART_3D_vHandleMail(&m.Header.msghdr);
}

TEST_F(Chart3DTask, PhotoOverlayChangeEmptiesTheTextureCache) {
  T_CHART_3D_vInit();
  for (S32 t = 0; t < 5; ++t) T_CHART_3D_u32GetTextureCache(t);
  ASSERT_EQ(cached_tiles(), 5u);
  new_data("SPVT");
  EXPECT_EQ(cached_tiles(), 5u);
  new_data("SP3O");
  EXPECT_EQ(cached_tiles(), 0u);
  EXPECT_EQ(T_CHART_3D_rTextureCache().pHeadNode, T_CHART_3D_pTextureNode(0));
}

TEST_F(Chart3DTask, CursorItemsStopTileLoadingOnlyInTheBirdsEyeCursorView) {
  T_CHART_3D_vInit();
  const struct {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    bool cursor;
  } cases[] = {
      {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, false},
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false},
  };
  for (const auto& c : cases) {
    for (const char* id : {"ICLT", "ICLN", "ICHD", "SNBS"}) {
      T_CHART_3D_vResetForTests();
      T_CHART_3D_vInit();
      put_s32("CVEW", c.view);
      put_s32("CVAS", c.split);
      new_data(*reinterpret_cast<const char(*)[5]>(id));
      EXPECT_EQ(T_CHART_3D_bGuiActivity() != FALSE, c.cursor) << c.view << " " << id;
    }
  }
}

TEST_F(Chart3DTask, ShutdownStopsTheLibraryAndTheImageToolkit) {
  T_CHART_3D_vInitImageToolkit();
  ASSERT_EQ(iitIsStarted(), TRUE);
  EXPECT_EQ(iitLoadBufferSize(), 0x300000u);
  EXPECT_EQ(iitLevels(), 3u);
  write_grid_dataset();
  init_and_scan();
  GENERIC_MESSAGE m{};
  m.Cmd = CMD_ID_SHUTDOWN;
  T_CHART_3D_vHandleMail(&m.msghdr);
  EXPECT_EQ(iitIsStarted(), FALSE);
  // The library refuses what needs it.
  EXPECT_NE(LoadTile(0), VENDOR_OK);
}

// ---- The task on the virtual clock ----

TEST_F(Chart3DTask, TaskPublishesItsMailboxAndIdlesWithoutDatasets) {
  birds_eye_items();
  drain();
  ASSERT_EQ(L_MBOX_DefineSema(M_CHART3D, SEMA_MBOX_CHART3D), 0);
  ASSERT_EQ(L_TASK_Start(CHART3DTASK), 0);
  ASSERT_TRUE(test_support::eventually(waiting, 60000));
  MBOX mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchMailbox(FOURCC("TC3D"), &mbox));
  EXPECT_EQ(mbox, M_CHART3D);
  // Idle passes every second, no frame.
  svc_clock::advance_ms(3000);
  test_support::settle();
  EXPECT_EQ(T_CHART_3D_u32Frames(), 0u);
  EXPECT_EQ(T_CHART_3D_b3DDataAvailable(), FALSE);
}

// A card change the chart task loads nothing for: the dataset scan waits for
// the chart task's loading ten seconds at most (on the virtual clock, which
// runs on while every task waits), then reads the cards as they are and the
// task serves its mailbox again.
TEST_F(Chart3DTask, ACardChangeWithoutAChartLoadingWaitsTenSecondsAtMost) {
  write_grid_dataset();
  put_bool("CSD1", FALSE);  // before the task subscribes: the card comes below
  start_loop();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
  const std::filesystem::path card1 = root_.host("/mnt/mmc1/VENDOR/CHARTS");
  std::filesystem::create_directories(card1);
  dam_files::write(card1 / "B.DDS", dam_files::dataset_bytes("B", kOriginX, kOriginY, 0, 0, 10, 10, {{0, 0, 10, 10}}));
  test_support::LogCapture log;
  put_bool("CSD1", TRUE);
  // The task waits with a deadline ten seconds on (its mailbox's idle wait
  // is of one second).
  const pthread_t thread = TASK_psBlock(CHART3DTASK)->ThreadID.load();
  const U64 limit = U64{T_CHART_3D_SETUP_TICKS} * 1000000u;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        U64 deadline = 0;
        return svc_clock::next_wait_deadline_of(thread, &deadline) && deadline - svc_clock::mono_ns() == limit;
      },
      60000))
      << "the wait has its limit";
  EXPECT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
  svc_clock::advance_ns(limit);
  ASSERT_TRUE(test_support::eventually([] { return T_CHART_3D_u32NumDatasets() == 2 && waiting(); }, 60000))
      << "the scan ended without the chart task";
  EXPECT_TRUE(log.contains("the charts were not loaded within 10000 ms; the cards are read as they are"));
}

TEST_F(Chart3DTask, TaskAddsATileEachRefinementUntilTheViewIsComplete) {
  write_grid_dataset();
  birds_eye_items();
  start_loop_with_frame();
  EXPECT_EQ(T_CHART_3D_b3DDataAvailable(), TRUE);
  const S32 tiles = T_CHART_3D_pTop3DView()->nNumTiles;
  ASSERT_GT(tiles, 1);
  // Without events a refinement lasts its second: one frame, one new tile.
  for (U32 frame = 2; frame <= static_cast<U32>(tiles) + 2; ++frame) {
    ASSERT_TRUE(advance_to_frames(1000, frame));
    EXPECT_EQ(T_CHART_3D_u32Frames(), frame);
    EXPECT_EQ(T_CHART_3D_u32TexturesBuilt(), std::min<U32>(frame, static_cast<U32>(tiles)));
  }
  EXPECT_EQ(cached_tiles(), static_cast<U32>(tiles));
  // A scale without terrain ends the refinement: no 3-D picture, no frame.
  const U32 frames = T_CHART_3D_u32Frames();
  put_s32("SNBS", 22);
  ASSERT_TRUE(test_support::eventually([] { return T_CHART_3D_b3DDataAvailable() == FALSE && waiting(); }, 60000));
  svc_clock::advance_ms(3000);
  test_support::settle();
  EXPECT_EQ(T_CHART_3D_u32Frames(), frames);
  // Back at 21 the cached tiles come back at once.
  put_s32("SNBS", 21);
  ASSERT_TRUE(frames_then_waiting(frames + 1));
  EXPECT_EQ(T_CHART_3D_b3DDataAvailable(), TRUE);
}

TEST_F(Chart3DTask, CursorMovesStopTileLoadingUntilTwoSecondsAfterTheLast) {
  write_grid_dataset();
  birds_eye_items();
  start_loop_with_frame();
  // A cursor move ends the refinement; the next frame draws cached tiles only.
  put_s32("ICLT", kOriginY + 150);
  ASSERT_TRUE(frames_then_waiting(2));
  EXPECT_EQ(T_CHART_3D_bGuiActivity(), TRUE);
  ASSERT_TRUE(advance_to_frames(1000, 3));
  EXPECT_EQ(T_CHART_3D_u32TexturesBuilt(), 1u);
  // A second move, 1000 ms after the first, starts the two seconds again.
  put_s32("ICLT", kOriginY + 200);
  ASSERT_TRUE(frames_then_waiting(4));
  ASSERT_TRUE(advance_to_frames(1000, 5));  // 2000 ms after the first move
  EXPECT_EQ(T_CHART_3D_bGuiActivity(), TRUE);
  svc_clock::advance_ms(999);  // 1999 ms after the last
  test_support::settle();
  EXPECT_EQ(T_CHART_3D_bGuiActivity(), TRUE);
  EXPECT_EQ(T_CHART_3D_u32TexturesBuilt(), 1u);
  svc_clock::advance_ms(1);  // 2000 ms after the last: tiles load again
  ASSERT_TRUE(test_support::eventually(
      [] { return T_CHART_3D_bGuiActivity() == FALSE && T_CHART_3D_u32TexturesBuilt() >= 2 && waiting(); }, 60000));
}

// ---- The pane ----

WINDOW_SPECIFICATION pane(LAYER_ID view, S32 left, S32 right) {
  WINDOW_SPECIFICATION w{};
  w.currentLayer = view;
  w.drawWindowType = SPLIT_LEFT_WINDOW;
  w.drawWindow = WINDOW_LOCATION{left, 479, right, 0};
  return w;
}

struct Page {
  Page() : pixels(800 * 480, 0x1234) {
    bitmap.pBuffer = reinterpret_cast<U32*>(pixels.data());
    bitmap.pixels_wide = bitmap.pixels_wide_full_screen = 800;
    bitmap.pixels_high = bitmap.pixels_high_full_screen = 480;
    bitmap.s32ClipLeft = bitmap.s32ClipLeft_full_screen = 0;
    bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = 799;
    bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = 479;
    bitmap.s32ClipBottom = bitmap.s32ClipBottom_full_screen = 0;
    bitmap.__u32PixelWidthOfBuffer = 800;
    bitmap.__u32PixelHeightOfBuffer = 480;
  }
  u16 at(S32 x, S32 row) const { return pixels[static_cast<size_t>(row) * 800 + static_cast<size_t>(x)]; }
  std::vector<u16> pixels;
  BITMAP bitmap{};
};

// True when the pane's columns [left, left + width) hold the last frame.
bool shows_frame(const Page& page, S32 left, S32 width) {
  NAV_VIEW_INFO nvi{};
  tsDisplay d{};
  if (T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&nvi, &d) == FALSE || d.Width != width) return false;
  const auto* front = reinterpret_cast<const u16*>(d.FrontBuffer);
  for (S32 row = 0; row < d.Height; ++row)
    for (S32 x = 0; x < width; ++x)
      if (page.at(left + x, row) != front[row * width + x]) return false;
  return true;
}

TEST_F(Chart3DTask, PaneShowsTheHighwayViewWithoutATerrainPicture) {
  Page page;
  WINDOW_SPECIFICATION w = pane(BIRDS_EYE_VIEW_PRIORITY, 0, 799);
  put_bool("IBP3", TRUE);
  T_CHART_3D_vDrawDirarova(&page.bitmap, &w);
  EXPECT_EQ(get_bool("IBP3"), FALSE);
}

TEST_F(Chart3DTask, APaneOfAnotherWidthShowsLoadingUntilAFrameOfThatWidth) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  write_grid_dataset();
  birds_eye_items();
  put_s32("SZCB", 50);
  start_loop_with_frame();
  Page page;
  WINDOW_SPECIFICATION full = pane(BIRDS_EYE_VIEW_PRIORITY, 0, 799);
  T_CHART_3D_vDrawDirarova(&page.bitmap, &full);
  EXPECT_TRUE(shows_frame(page, 0, 800));
  EXPECT_EQ(get_bool("IBP3"), TRUE);
  // The split's left pane is narrower: the loading picture, in the custom
  // colour 6 (white on the day palette) with its text in colour 7 (black);
  // right of the pane nothing is touched.
  const S32 width = T_VIEW_s32SplitViewLeftWidth(800, 50);
  const S32 clipLeft = T_VIEW_s32SplitViewClipLeft(800, 50, SPLIT_LEFT_WINDOW);
  const S32 clipRight = T_VIEW_s32SplitViewClipRight(800, 50, SPLIT_LEFT_WINDOW);
  ASSERT_LT(width, 800);
  Page split;
  WINDOW_SPECIFICATION left = pane(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, clipLeft, clipRight);
  T_CHART_3D_vDrawDirarova(&split.bitmap, &left);
  EXPECT_FALSE(shows_frame(split, clipLeft, width));
  EXPECT_EQ(split.at(clipLeft + 2, 2), 0xFFFF);
  EXPECT_EQ(split.at(clipRight - 2, 477), 0xFFFF);
  EXPECT_NE(std::count(split.pixels.begin(), split.pixels.end(), u16{0x0000}), 0);
  EXPECT_EQ(split.at(clipRight + 2, 5), 0x1234);
  EXPECT_EQ(get_bool("IBP3"), TRUE);
  // The view changes: the frame is given up, the next one is 400 wide.
  const U32 frames = T_CHART_3D_u32Frames();
  put_s32("CVAS", SPLIT_LEFT_WINDOW);
  put_s32("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  ASSERT_TRUE(test_support::eventually([frames] { return T_CHART_3D_u32Frames() > frames && waiting(); }, 60000));
  Page again;
  T_CHART_3D_vDrawDirarova(&again.bitmap, &left);
  EXPECT_TRUE(shows_frame(again, clipLeft, width));
}

}  // namespace
