// The chart task: its start-up, the redraw, auto-zoom and declutter timers
// on the virtual clock, and the mail handler's reactions, in the main loop
// and at a render's checkpoint (the handler called with TRUE).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basemap_writer.h"
#include "cards_env.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "chart/u_chart_generic_layers.h"
#include "layer_folders.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_select.h"
#include "chart/t_chart_task.h"
#include "graphics/g_color.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_declutter.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace {

using namespace cards_test;

void put_u32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_s32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_float(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
U32 get_u32(const char (&id)[5], U32 absent = 0xDEADBEEF) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
S32 get_s32(const char (&id)[5], S32 absent = -999) {
  S32 v = absent;
  H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

void post(CMD_ID cmd) {
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
  ASSERT_EQ(H_MEMORY_eSendMail(M_CHART, &msg->msghdr, NORMAL_PRIORITY), 0);
}

// What the chart task's calls out of the area were asked.
struct TASK_CALLS {
  std::vector<std::string> log;
};
TASK_CALLS& task_calls() {
  static TASK_CALLS c;
  return c;
}

class ChartTaskFixture : public CardsTest {
 protected:
  void SetUp() override {
    CardsTest::SetUp();
    T_CHART_vResetForTests();
    T_CHART_SELECT_vResetState();
    task_calls() = TASK_CALLS{};
    CHART_HOOKS& t = hooks_.table;
    t.T_NAV_vRegisterChartDetailMenuItem = [] { task_calls().log.push_back("detail menu"); };
    hooks_.install();
    COLOR_vResetForTests();
    T_CHART_vStart();
    drain();
    test_support::took_signal(SEMA_VIEW_UPDATE);
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
  }
  void TearDown() override {
    // A loop left running by a failed test ends before the next test.
    if (TASK_psBlock(CHARTTASK)->bAlive.load()) {
      T_CHART_vRequestStop();
      EXPECT_TRUE(test_support::task_ended(CHARTTASK, 60000));
    }
    T_CHART_vResetForTests();
    T_CHART_SELECT_vResetState();
    drain();
    COLOR_vResetForTests();
    CardsTest::TearDown();
  }
  // Throws away what waits at the chart mailbox.
  static void drain() {
    while (MSGHEADER* msg = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(msg);
  }
  // The handler in the main loop (FALSE) or at a render's checkpoint (TRUE).
  static void handle(BOOLEAN bInRender = FALSE) {
    if (bInRender != FALSE) {
      T_CHART_vHandleMail(TRUE);
    } else {
      T_CHART_vHandle(SEMA_MBOX_CHART);
    }
  }
  // Everything the flags of one reaction start from.
  static void clear_flags() {
    s_bAbortDetailedRender = FALSE;
    s_bInvalidateChartImages = FALSE;
    s_stateMain.bInvalidateSavedBitmap = FALSE;
    s_stateLeft.bInvalidateSavedBitmap = FALSE;
    test_support::took_signal(SEMA_VIEW_UPDATE);
    task_calls().log.clear();
  }
  // Runs `body` in the chart task, answering the layer-list request as the
  // navigation task does, until the body has ended.
  void in_chart_task_answering(const std::function<void()>& body) {
    static std::atomic<bool> s_ended{false};
    static std::function<void()> s_run;
    s_ended = false;
    s_run = body;
    start_in(CHARTTASK, [] {
      s_run();
      s_ended = true;
    });
    answer_until([] { return s_ended.load(); });
    ASSERT_TRUE(ended(CHARTTASK));
  }
  // Answers the layer-list request ("CSLR") whenever the chart set-up sleeps
  // on it, moving the virtual clock to the end of that sleep, until `done`.
  static void answer_until(const std::function<bool()>& done) {
    ASSERT_TRUE(test_support::eventually(
        [&] {
          if (done()) return true;
          U64 deadline = 0;
          if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
            put_s32("CSLR", 0);
            svc_clock::advance_ns(deadline - svc_clock::mono_ns());
          }
          return false;
        },
        60000));
  }
  // Starts the task's loop and waits until it waits on its semaphores.
  // The mailbox is bound to the task's semaphore as the unit's start binds it
  // (the service tables of the next test unbind it again).
  void start_loop() {
    ASSERT_EQ(L_MBOX_DefineSema(M_CHART, SEMA_MBOX_CHART), 0);
    start_in(CHARTTASK, [] { T_CHART_vMain(); });
    ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART) == CHARTTASK; }));
  }
  // The card slots' items, which the task subscribes at the system's start.
  static void subscribe_cards() {
    for (const FOURCHARID id : {FOURCC("CSD0"), FOURCC("CSD1")}) {
      H_DATABASE_bRegisterForDataWithConditions(id, M_CHART, TRUE, FALSE, FALSE);
    }
  }
  // A basemap of the given part, version and software number (thousandths)
  // in a unit folder ("/usr/torvex/Tovrine/", "/mnt/mmc0/" ...), in place of
  // the basemaps there before; part 0: none.
  void basemap_in(const std::string& unitFolder, const U32 (&numbers)[3]) {
    const std::string folder = root_.host(unitFolder);
    for (const auto& name : {"unified-basemap-r7.duz", "unified-basemap-r7.ini"}) {
      std::filesystem::remove(folder + name);
    }
    if (numbers[0] == 0) return;
    ASSERT_TRUE(chart_test::write_basemap(folder, root_.path() + "/basemaps", numbers[0], numbers[1], numbers[2]));
  }
  // The flash's basemap written and recorded by the map-data check.
  void flash_basemap_of(const U32 (&numbers)[3]) {
    basemap_in("/usr/torvex/Tovrine/", numbers);
    U_CHART_GENERIC_bIsChartCardValid_TovrineChartData();
  }
  // The lake-chart instance open on layer entry `index`.
  static void open_lake(U32 index) {
    U_CHART_GENERIC_vChartCardOpen_Shoalcraft(index, 1024, 768, FALSE);
    ASSERT_TRUE(lake_open_on(index));
  }
  bool logged(const std::string& call) const {
    for (const std::string& c : task_calls().log)
      if (c == call) return true;
    return false;
  }
};

// ---- Start-up ----

TEST_F(ChartTaskFixture, StartPublishesTheMailboxAndResetsTheSlotKinds) {
  MBOX mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchMailbox(FOURCC("TCRT"), &mbox));
  EXPECT_EQ(mbox, M_CHART);
  EXPECT_EQ(get_s32("CSL0"), -1);
  EXPECT_EQ(get_s32("CSL1"), -1);
  EXPECT_EQ(get_u32("SCTS"), 0u);
  EXPECT_EQ(get_u32("SCSY"), 0u);
  // No redraw timer before the system runs; the auto-zoom timer idles.
  EXPECT_FALSE(T_CHART_bRedrawTimerRunning());
  EXPECT_FALSE(T_CHART_bAutoZoomTimerRunning());
  EXPECT_FALSE(T_CHART_bDeclutterTimerRunning());
}

// "Display Results" ("CS07") set before the chart task subscribed to it (the
// fishing-spot task may start first) is taken at the start: without it the
// result overlay stayed off for the whole run. Unset, the overlay stays off.
TEST_F(ChartTaskFixture, DisplayResultsSetBeforeTheStartIsTaken) {
  for (const BOOLEAN on : {TRUE, FALSE}) {
    SCOPED_TRACE(static_cast<int>(on));
    T_CHART_vResetForTests();
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("CS07"), on, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_CHART_vStart();
    drain();
    EXPECT_EQ(t_chart::s_CatchSignalOverlayOnOff, on);
  }
  T_CHART_vResetForTests();
  H_DATABASE_vInit();
  T_CHART_vStart();
  drain();
  EXPECT_EQ(t_chart::s_CatchSignalOverlayOnOff, FALSE) << "not set: off";
}

// ---- Chart-look items ----

TEST_F(ChartTaskFixture, ChartLookItemsAreExactlyTheListedOnes) {
  const struct {
    const char* id;
    bool look;
  } cases[] = {
      {"SH10", true},  {"SH42", true},  {"SH00", false}, {"SH50", false}, {"SH13", false}, {"SJ21", true},
      {"SM32", true},  {"SX40", true},  {"SK10", false}, {"SDH0", true},  {"SDy2", true},  {"SDt1", true},
      {"SDA0", false}, {"SDz0", false}, {"SDH3", false}, {"SYA0", true},  {"SYZ2", true},  {"SYY0", false},
      {"SYa0", false}, {"SYB3", false}, {"SZA0", true},  {"SZA2", true},  {"SZA3", false}, {"SFB1", true},
      {"SCL2", true},  {"SCL3", false}, {"SHC0", true},  {"SHC1", false}, {"SHP0", true},  {"SWH0", true},
      {"SCCR", true},  {"SCCS", true},  {"SCDT", true},  {"SCSY", true},  {"SHSR", true},  {"SOSR", true},
      {"SRDS", true},  {"SSDJ", true},  {"SSDS", true},  {"SSDT", false}, {"SNSC", false}, {"SCSL", false},
  };
  for (const auto& c : cases) {
    const FOURCHARID id = MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3]);
    EXPECT_EQ(T_CHART_bIsChartLookItem(id) != FALSE, c.look) << c.id;
  }
  // 48 + 36 + 75 + 3 x 3 + 12 items in all, over every letter and digit.
  const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  U32 count = 0;
  for (char b : chars)
    for (char c : chars)
      for (char d : chars) count += T_CHART_bIsChartLookItem(MAKE_FOURCHARID('S', b, c, d)) != FALSE ? 1u : 0u;
  EXPECT_EQ(count, 180u);
}

// ---- Reactions at a render's checkpoint ----

TEST_F(ChartTaskFixture, ReactionsDuringARenderStopItOnlyWhenTheyNeedNewPictures) {
  S32* right = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
  S32* left = T_NAV_TWR_pGetDeclutterWaypointTable(TRUE);
  const S32 savedRight = right[0];
  const S32 savedLeft = left[0];
  const struct {
    const char* id;
    U32 value;
    bool abort;
    bool images;
    bool saved;
    bool rescanRight;
    bool rescanLeft;
  } cases[] = {
      {"SDH0", 1, false, true, false, false, false},  // a chart-look item: the images only
      {"SNSC", 1, false, true, false, false, false},
      // The scales join at (h): the cached images stay.
      {"SNCS", 14, true, false, true, true, false},
      {"SNCL", 15, true, false, true, false, true},
      {"INCN", 16, true, false, true, false, false},
      {"SUDS", 2, false, false, true, false, false},  // from (i): no stop
      {"SCOE", 1, true, true, true, false, false},
      {"SCLO", 1, true, true, true, false, false},
      {"SPAL", 1, true, true, true, false, false},
  };
  for (const auto& c : cases) {
    clear_flags();
    right[0] = 12345;
    left[0] = 12345;
    put_u32(*reinterpret_cast<const char(*)[5]>(c.id), c.value);
    handle(TRUE);
    EXPECT_EQ(s_bAbortDetailedRender.load() != FALSE, c.abort) << c.id;
    EXPECT_EQ(s_bInvalidateChartImages.load() != FALSE, c.images) << c.id;
    EXPECT_EQ(s_stateMain.bInvalidateSavedBitmap.load() != FALSE, c.saved) << c.id;
    EXPECT_EQ(s_stateLeft.bInvalidateSavedBitmap.load() != FALSE, c.saved) << c.id;
    EXPECT_EQ(test_support::took_signal(SEMA_VIEW_UPDATE), c.saved) << c.id;
    EXPECT_EQ(right[0] != 12345, c.rescanRight) << c.id;
    EXPECT_EQ(left[0] != 12345, c.rescanLeft) << c.id;
  }
  right[0] = savedRight;
  left[0] = savedLeft;
}

TEST_F(ChartTaskFixture, ScaleChangeOutsideARenderNeitherStopsNorRescans) {
  S32* right = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
  const S32 saved = right[0];
  right[0] = 12345;
  clear_flags();
  put_u32("SNCS", 13);
  handle(FALSE);
  EXPECT_FALSE(s_bAbortDetailedRender.load());
  EXPECT_EQ(right[0], 12345);
  EXPECT_TRUE(s_stateMain.bInvalidateSavedBitmap.load());
  right[0] = saved;
}

TEST_F(ChartTaskFixture, ChartLookChangeKeepsTheRenderAndDropsItsImageAtTheNextWakeUp) {
  CHART_IMAGE* image = T_CHART_pGetUnusedChartImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(s_pNewest, image);
  clear_flags();
  put_u32("SDH0", 2);
  handle(TRUE);
  EXPECT_FALSE(s_bAbortDetailedRender.load());
  // The render's image stays in the list until the task wakes next.
  EXPECT_EQ(s_pNewest, image);
  post(CMD_ID_CHART_WAKE_UP);
  T_CHART_vHandle(SEMA_MBOX_CHART);
  EXPECT_EQ(s_pNewest, nullptr);
  EXPECT_EQ(s_pUnused, &s_aChartImage[0]);
  EXPECT_FALSE(s_bInvalidateChartImages.load());
}

TEST_F(ChartTaskFixture, FullRefreshStepsWriteTheirCopies) {
  const struct {
    const char* id;
    float value;
    const char* copy;  // the item the value is copied to, or none
    bool detailMenu;
    bool savedReset;  // "CSMR" written FALSE
  } cases[] = {
      {"SCHD", 2.5F, "SCOD", false, true}, {"SCHR", 3.5F, "SCOQ", false, true}, {"SCHZ", 4.5F, "SCOZ", false, true},
      {"SLNG", 1.0F, nullptr, true, true},
  };
  for (const auto& c : cases) {
    clear_flags();
    put_u32("CSMR", 1);
    drain();
    put_float(*reinterpret_cast<const char(*)[5]>(c.id), c.value);
    handle(FALSE);
    if (c.copy != nullptr) {
      float copied = 0.0F;
      ASSERT_TRUE(H_DATABASE_bFetchFloat(MAKE_FOURCHARID(c.copy[0], c.copy[1], c.copy[2], c.copy[3]), &copied,
                                         nullptr, nullptr))
          << c.id;
      EXPECT_FLOAT_EQ(copied, c.value) << c.id;
    }
    EXPECT_EQ(logged("detail menu"), c.detailMenu) << c.id;
    EXPECT_EQ(get_u32("CSMR") == 0, c.savedReset) << c.id;
    drain();
  }
  // The overlay style joins at (g): "CSMR" stays (it is subscribed at the
  // system's start, as here by hand).
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SPCO"), M_CHART, TRUE, FALSE, FALSE);
  put_u32("CSMR", 1);
  drain();
  put_u32("SPCO", 2);
  handle(FALSE);
  EXPECT_EQ(s_eOverlayStyle, static_cast<DIRAROVA_OVERLAY_STYLE>(2));
  EXPECT_EQ(get_u32("CSMR"), 1u);
  EXPECT_TRUE(s_stateLeft.bInvalidateSavedBitmap.load());
  // "SCCL" copies into "SCOL" and goes on at (e).
  clear_flags();
  put_u32("SCCL", 1);
  handle(FALSE);
  EXPECT_EQ(get_u32("SCOL"), 1u);
  // "SCOC" writes -1 as 0 into "SCDC".
  put_s32("SCOC", -1);
  handle(FALSE);
  EXPECT_EQ(get_s32("SCDC"), 0);
}

// ---- Single reactions ----

TEST_F(ChartTaskFixture, OverlayTransparencyGivesTheAlpha) {
  const struct {
    U32 percent;
    U8 alpha;
  } cases[] = {{0, 255}, {1, 252}, {50, 127}, {99, 2}, {100, 0}};
  for (const auto& c : cases) EXPECT_EQ(T_CHART_u8OverlayAlpha(c.percent), c.alpha) << c.percent;
  put_u32("CALT", 50);
  handle();
  EXPECT_EQ(s_u8MapWeaverUserDataAlpha, 127);
  EXPECT_EQ(s_u8MapWeaverUserDataAlphaR, 255);
  put_u32("CART", 100);
  handle();
  EXPECT_EQ(s_u8MapWeaverUserDataAlphaR, 0);
  EXPECT_EQ(s_u8MapWeaverUserDataAlpha, 127);
}

// The switches of the chart's look set the task's flags and drop the cached
// images; none of them stops a render or resets the saved pictures.
TEST_F(ChartTaskFixture, LookSwitchesSetTheirFlagsAndDropTheCachedImages) {
  const struct {
    const char* id;
    U32 value;
    U32 (*flag)();
    U32 expected;
  } cases[] = {
      {"CS07", 1, [] { return U32{s_CatchSignalOverlayOnOff != FALSE}; }, 1},
      {"CS07", 0, [] { return U32{s_CatchSignalOverlayOnOff != FALSE}; }, 0},
      {"SCYS", 1, [] { return U32{s_bLargeSymbol != FALSE}; }, 1},
      {"SCYS", 0, [] { return U32{s_bLargeSymbol != FALSE}; }, 0},
      {"SCTS", 1, [] { return U32{s_bLargeText != FALSE}; }, 1},
      {"SCYS", 2, [] { return U32{s_bLargeText != FALSE}; }, 1},  // the symbols leave the texts alone
      {"SDBO", DATA_BOXES_ON, [] { return static_cast<U32>(s_eDataBoxOption.load()); }, DATA_BOXES_ON},
      {"SDBO", DATA_BOXES_OVERLAY, [] { return static_cast<U32>(s_eDataBoxOption.load()); }, DATA_BOXES_OVERLAY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
    clear_flags();
    put_u32(*reinterpret_cast<const char(*)[5]>(c.id), c.value);
    handle(TRUE);  // the loop's turn would reset the pool at once
    EXPECT_EQ(c.flag(), c.expected);
    EXPECT_EQ(s_bInvalidateChartImages.load() != FALSE, std::string(c.id) != "SDBO");
    EXPECT_FALSE(s_stateMain.bInvalidateSavedBitmap.load());
  }
}

// Holding a zoom key on ends the arrow-key cursor mode; letting it go leaves
// the mode as it is.
TEST_F(ChartTaskFixture, ZoomKeyHeldOnEndsTheArrowMode) {
  const struct {
    U32 held;
    BOOLEAN arrow;  // "IARO" after the change
  } cases[] = {{1, FALSE}, {0, TRUE}, {2, FALSE}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("IARO"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    put_u32("KZHD", c.held);
    handle();
    BOOLEAN arrow = 2;
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("IARO"), &arrow, nullptr, nullptr));
    EXPECT_EQ(arrow, c.arrow) << c.held;
  }
}

// A layer switch turns its bit of the layer word and refreshes from the
// detail menu; the detail level "custom" (4) brings up the custom layer
// menu and any other level takes it down.
TEST_F(ChartTaskFixture, LayerSwitchesAndTheCustomDetailLevel) {
  for (const FOURCHARID id : {FOURCC("JL05"), FOURCC("JL27")}) {
    H_DATABASE_bUpdateEverythingBoolean(id, FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  put_u32("SLAY", 0);
  drain();
  const struct {
    const char* id;
    BOOLEAN value;
    U32 layers;
  } switches[] = {{"JL05", 1, 1u << 5}, {"JL27", 1, (1u << 5) | (1u << 27)}, {"JL05", 0, 1u << 27}};
  for (const auto& c : switches) {
    clear_flags();
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(*reinterpret_cast<const char(*)[5]>(c.id)), c.value, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    handle(TRUE);
    EXPECT_EQ(get_u32("SLAY"), c.layers) << c.id;
    EXPECT_TRUE(logged("detail menu")) << c.id;
    EXPECT_TRUE(s_stateMain.bInvalidateSavedBitmap.load()) << c.id;
    drain();
  }
  const struct {
    U32 level;
    BOOLEAN up;
  } levels[] = {{4, TRUE}, {3, FALSE}, {4, TRUE}, {5, FALSE}};
  for (const auto& c : levels) {
    clear_flags();
    put_u32("SCDL", c.level);
    handle(TRUE);
    EXPECT_EQ(T_CHART_LAYER_bCustomMenuUp(), c.up) << c.level;
    EXPECT_FALSE(logged("detail menu")) << "joins after the menu step";
    EXPECT_TRUE(s_bInvalidateChartImages.load()) << c.level;
  }
}

// The reset of the unit's settings writes the chart's factory values over the
// user's.
TEST_F(ChartTaskFixture, ResetPositionWritesTheFactoryValuesOverTheUsers) {
  put_u32("SCMB", 2);
  put_u32("SCDL", 1);
  drain();
  post(CMD_ID_RESET_POS);
  handle();
  EXPECT_EQ(get_u32("SCMB"), 1u);
  EXPECT_EQ(get_u32("SCDL"), 3u);
}

TEST_F(ChartTaskFixture, PaletteThreeLoadsTheBlackTablesAndAnyOtherTheWhite) {
  std::array<COLOR, T_CHART_NAV_PALETTE_COUNT> nav{};
  std::array<COLOR, T_CHART_CARTOGRAPHY_PALETTE_COUNT> carto{};
  for (const U32 palette : {3u, 1u, 3u, 2u}) {
    put_u32("SPAL", palette);
    handle();
    COLOR_vFetchColorTableSection(96, 16, nav.data());
    COLOR_vFetchColorTableSection(148, 48, carto.data());
    const bool black = palette == 3;
    EXPECT_EQ(nav, black ? acNavPaletteBlackBackground : acNavPaletteWhiteBackground) << palette;
    EXPECT_EQ(carto, black ? acCartographyPaletteBlackBackground : acCartographyPaletteWhiteBackground) << palette;
  }
  EXPECT_EQ(acNavPaletteBlackBackground[2], 0xFFFF);
  EXPECT_EQ(acCartographyPaletteWhiteBackground[32], 0xE400);
  EXPECT_EQ(acCartographyPaletteBlackBackground[33], 0x0000);
}

TEST_F(ChartTaskFixture, CourseUpFreezesTheHeadingTheCompassCorrectionFirst) {
  put_float("IHDG", 40.0F);
  put_s32("SCOR", 2);
  handle();
  EXPECT_TRUE(s_bGrabInstaneousHeading.load());
  EXPECT_FLOAT_EQ(s_fGrabInstaneousHeading.load(), 40.0F);
  put_s32("SCOR", 0);
  handle();
  EXPECT_FALSE(s_bGrabInstaneousHeading.load());
  put_float("IHDG", 80.0F);
  put_float("IHDC", 75.0F);
  put_s32("SCOR", 2);
  handle();
  EXPECT_TRUE(s_bGrabInstaneousHeading.load());
  EXPECT_FLOAT_EQ(s_fGrabInstaneousHeading.load(), 75.0F);
}

TEST_F(ChartTaskFixture, BasemapUpdateStartsTheRemount) {
  // A finished update from the update folder leaves its progress at 100; the
  // readying of the next one clears it.
  const U32 numbers[3] = {590843, 7, 12345};
  basemap_in("/mnt/mmc_ext4/", numbers);
  ASSERT_EQ(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  ASSERT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  put_u32("IBMU", 2);
  handle();
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 0u);
  EXPECT_EQ(get_u32("IBMU"), 3u);
  EXPECT_FALSE(s_bUpdatingBaseMap.load());
}

// ---- Declutter ----

TEST_F(ChartTaskFixture, SecondDeclutterWithinTenSecondsKeepsTheFirstTimerAndClicksTwice) {
  T_CHART_vChartDeclutter();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(s_bChartDeclutterEnable.load());
  EXPECT_TRUE(s_bInvalidateChartImages.load());
  svc_clock::advance_ms(4000);
  s_bInvalidateChartImages = FALSE;
  T_CHART_vChartDeclutter();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(s_bInvalidateChartImages.load());  // no second period
  svc_clock::advance_ms(5999);
  test_support::settle();
  EXPECT_FALSE(test_support::took_signal(SEMA_CHART_CHART_DECLUTTER));
  svc_clock::advance_ms(1);
  EXPECT_TRUE(test_support::eventually([] { return test_support::took_signal(SEMA_CHART_CHART_DECLUTTER); }));
  CHART_IMAGE* image = T_CHART_pGetUnusedChartImage();
  ASSERT_NE(image, nullptr);
  T_CHART_vHandle(SEMA_CHART_CHART_DECLUTTER);
  EXPECT_FALSE(s_bChartDeclutterEnable.load());
  EXPECT_EQ(s_pNewest, nullptr);  // the pool was reset
  // A new period may start now.
  T_CHART_vChartDeclutter();
  EXPECT_TRUE(s_bChartDeclutterEnable.load());
  EXPECT_TRUE(T_CHART_bDeclutterTimerRunning());
}

// At the end of a declutter period the custom detail level takes its first
// layer switch from the layer word again, which asks for the layer lists to
// be built anew; the other levels build theirs anyway.
TEST_F(ChartTaskFixture, TheDeclutterEndRestoresTheCustomLayersOnly) {
  const struct {
    U32 detail;
    BOOLEAN rebuild;
  } cases[] = {{4, TRUE}, {3, FALSE}, {5, FALSE}};
  for (const auto& c : cases) {
    put_u32("SCDL", c.detail);
    drain();
    T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
    ASSERT_EQ(T_CHART_LAYERS_bListUpdateRequired(), FALSE);
    T_CHART_vChartDeclutter();
    T_CHART_vHandle(SEMA_CHART_CHART_DECLUTTER);
    EXPECT_FALSE(s_bChartDeclutterEnable.load()) << c.detail;
    EXPECT_EQ(T_CHART_LAYERS_bListUpdateRequired(), c.rebuild) << c.detail;
  }
  T_CHART_LAYERS_vResetForTests();
}

TEST_F(ChartTaskFixture, ZoomEndsTheDeclutterPeriodAtOnce) {
  T_CHART_vChartDeclutter();
  ASSERT_TRUE(T_CHART_bDeclutterTimerRunning());
  test_support::LogCapture log;
  T_CHART_vChartDeclutterHandleZoom();
  EXPECT_FALSE(s_bChartDeclutterEnable.load());
  EXPECT_FALSE(T_CHART_bDeclutterTimerRunning());
  EXPECT_TRUE(log.contains("done"));
}

// ---- Auto zoom ----

TEST_F(ChartTaskFixture, TwentiethCheckAfterAManualZoomAsksForTheAutomaticScale) {
  put_u32("SAZM", TRUE);
  handle();
  EXPECT_TRUE(T_CHART_bAutoZoomTimerRunning());
  EXPECT_TRUE(s_bUpdateAutoZoomScale.load());
  EXPECT_EQ(get_u32("KZMC"), 0u);
  s_bUpdateAutoZoomScale = FALSE;
  put_u32("KZMC", 1);
  put_u32("KTMC", 0);
  drain();
  for (U32 check = 1; check < 20; ++check) {
    T_CHART_vHandle(SEMA_CHART_AUTOZOOM_CHECK);
    ASSERT_FALSE(s_bUpdateAutoZoomScale.load()) << check;
    ASSERT_EQ(get_u32("KTMC"), check);
    ASSERT_EQ(get_u32("KZMC"), 1u);
  }
  T_CHART_vHandle(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_TRUE(s_bUpdateAutoZoomScale.load());
  EXPECT_EQ(get_u32("KZMC"), 0u);
  EXPECT_EQ(get_u32("KTMC"), 0u);
  // The left pane counts only after its own zoom, then the same way.
  EXPECT_EQ(get_u32("KTLC"), 0u);
  s_bUpdateAutoZoomScale = FALSE;
  put_u32("KZLC", 1);
  put_u32("KTLC", 18);
  drain();
  T_CHART_vHandle(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_FALSE(s_bUpdateAutoZoomScale.load());
  EXPECT_EQ(get_u32("KTLC"), 19u);
  EXPECT_EQ(get_u32("KTMC"), 0u) << "the main pane does not count without its zoom";
  T_CHART_vHandle(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_TRUE(s_bUpdateAutoZoomScale.load());
  EXPECT_EQ(get_u32("KZLC"), 0u);
  EXPECT_EQ(get_u32("KTLC"), 0u);
  put_u32("SAZM", FALSE);
  handle();
  EXPECT_FALSE(T_CHART_bAutoZoomTimerRunning());
}

// ---- Lake-chart layers ----

TEST_F(ChartTaskFixture, BaseLayerPickedByHandIsRecordedAndTheRightPaneFollows) {
  // Three lakes of one layer each: entry 2 has the cache id 0AC.
  lakes("[" + chart_test::layer_json("A", "A", "2D", 1) + "," + chart_test::layer_json("B", "B", "2D", 1) + "," +
        chart_test::layer_json("C", "C", "2D", 1) + "]");
  open_lake(0);
  s_bManualBase.store(TRUE);
  put_u32("CLMB", 2);
  handle();
  EXPECT_TRUE(lake_open_on(2));
  EXPECT_EQ(s_u32BaseLayerIndex, 2u);
  EXPECT_STREQ(s_pBaseCacheID, "0AC");
  EXPECT_EQ(s_u32BaseLayerIndexR, 2u);
  EXPECT_EQ(s_pBaseCacheIDR, s_pBaseCacheID);
  EXPECT_EQ(get_u32("SCB1"), 2u);
  EXPECT_EQ(get_s32("SCB2"), static_cast<S32>(MAPPICKER));
  void* recorded = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FOURCC("SCB3"), &recorded, nullptr, nullptr));
  EXPECT_EQ(recorded, static_cast<const void*>(s_pBaseCacheID));
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_BASE), FALSE);
  // An index on the list's end is outside it: no entry, no cache id.
  put_u32("CLMB", 3);
  handle();
  EXPECT_TRUE(lake_open_on(2)) << "no entry 3 to point at";
  EXPECT_EQ(s_pBaseCacheID, nullptr);
  EXPECT_EQ(s_pBaseCacheIDR, nullptr);
}

TEST_F(ChartTaskFixture, OverlayWithoutCacheIdIsDroppedWithoutACard) {
  // Three entries whose card folder has gone: no cache ids.
  whole_cards({{SHOALCRAFT, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT, 1}});
  std::filesystem::remove_all(card1("ScMaster"));
  put_s32("CLMO", 1);
  handle();
  EXPECT_EQ(s_s32OverlayLayerIndex, -1);
  EXPECT_EQ(s_s32OverlayLayerIndexR, -1);
  // No overlay on an empty list: the base is put back to the first entry.
  U_CHART_GENERIC_vResetLayerListForTests();
  put_u32("CLMB", 7);
  put_s32("CLRO", -1);
  handle();
  EXPECT_EQ(get_u32("CLMB"), 0u);
  EXPECT_EQ(get_u32("CLGB"), 0u);
}

TEST_F(ChartTaskFixture, NoOverlayPickedByHandClearsItsItems) {
  whole_cards({{SHOALCRAFT, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT, 1}});
  open_lake(2);
  s_bManualOverlay.store(TRUE);
  put_s32("CLMO", 1);
  put_s32("SCO1", 2);
  put_s32("SCO2", 3);
  drain();
  test_support::LogCapture log;
  put_s32("CLMO", -1);
  handle();
  EXPECT_TRUE(lake_open_on(0));  // the base entry reopened
  EXPECT_EQ(get_s32("SCO1"), -1);
  EXPECT_EQ(get_s32("SCO2"), -1);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_OVERLAY), FALSE);
  EXPECT_TRUE(log.contains("set SCO1 to -1"));
}

// ---- Reloads and card changes (in the chart task, which loads charts) ----

// The lake-chart render stops for a mail: its checkpoint takes the map-source
// choice "SCSL", whose reload closes the lake chart and opens the in-house
// engine on the flash's basemap; the dispatch then renders the engine, which
// sees the lake chart's 100.
TEST_F(ChartTaskFixture, LakeChartClosedDuringItsRenderIsFollowedByTheInHouseRender) {
  put_s32("CSLR", 0);
  whole_cards({{SHOALCRAFT, 0}});
  flash_basemap(root_);
  open_lake(0);
  ASSERT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  ASSERT_EQ(L_MBOX_DefineSema(M_CHART, SEMA_MBOX_CHART), 0);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SCSL"), M_CHART, TRUE, FALSE, FALSE);
  put_u32("SCSL", CHART_SELECT_TOVRINE_BASEMAP);
  s_bAbortDetailedRender = TRUE;
  static std::vector<U16> s_pixels;
  static BITMAP s_bitmap;
  static NAV_VIEW_INFO s_view;
  static S32 s_pct;
  static ERRORCODE s_result;
  s_pixels.assign(1024u * 768u, 0x1234);
  s_bitmap = BITMAP{};
  s_bitmap.pBuffer = reinterpret_cast<U32*>(s_pixels.data());
  s_bitmap.pixels_wide = s_bitmap.pixels_wide_full_screen = 1024;
  s_bitmap.pixels_high = s_bitmap.pixels_high_full_screen = 768;
  s_bitmap.__u32PixelWidthOfBuffer = 1024;
  s_bitmap.__u32PixelHeightOfBuffer = 768;
  s_view = NAV_VIEW_INFO{};
  const POSITION lake{45.15347718, -93.0};
  nv_DegrToMeter(&lake, &s_view.ptCenterMM);
  s_view.ptOffsetCenterMM = s_view.ptCenterMM;
  s_view.nChartScale = 12;
  s_view.nPixelsPerMMM = 1 << 20;
  s_view.pBitmap = &s_bitmap;
  s_pct = 0;
  in_chart_task_answering([] { s_result = U_CHART_GENERIC_vRenderChart(&s_view, FALSE, &s_pct); });
  EXPECT_EQ(s_result, CHART_OK);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  EXPECT_TRUE(std::any_of(s_pixels.begin(), s_pixels.end(), [](U16 p) { return p != 0x1234; })) << "the engine drew";
  EXPECT_GT(s_pct, 0);
  EXPECT_LE(s_pct, 100);
  EXPECT_EQ(L_MBOX_Receive(M_CHART), nullptr) << "the checkpoint took the mail";
  H_DATABASE_vUnregisterMailbox(FOURCC("SCSL"), M_CHART);
}

TEST_F(ChartTaskFixture, SlotKindChangeAtACheckpointReloadsAndStopsTheRender) {
  test_support::LogCapture log;
  put_s32("CSLR", 0);
  put_s32("CSL0", 0);
  put_u32("IPEN", TRUE);
  in_chart_task([] { T_CHART_vHandleMail(TRUE); });
  EXPECT_EQ(s_eSlotType[0], 0);
  EXPECT_TRUE(log.contains("CSL0 0, CSL1 -1"));
  EXPECT_TRUE(s_bChartsAvailable.load());
  EXPECT_EQ(get_u32("IPEN"), 0u);
  EXPECT_TRUE(s_bAbortDetailedRender.load());
}

TEST_F(ChartTaskFixture, SlotKindChangeInTheLoopReloadsWithoutAStop) {
  put_s32("CSLR", 0);
  put_s32("CSL1", 5);
  in_chart_task([] { T_CHART_vHandleMail(FALSE); });
  EXPECT_EQ(s_eSlotType[1], 5);
  EXPECT_TRUE(s_bChartsAvailable.load());
  EXPECT_FALSE(s_bAbortDetailedRender.load());
}

TEST_F(ChartTaskFixture, LakeEntryThatCannotOpenWithACardRedoesTheSlotsAndReloads) {
  put_s32("CSLR", 0);
  s_eSlotType[0] = SATVIEW;
  // Entries with their cards, but no lake-chart instance to point at them.
  whole_cards({{SHOALCRAFT, 1}, {SHOALCRAFT, 1}, {SHOALCRAFT, 1}});
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  put_u32("CLMB", 1);
  in_chart_task_answering([] { T_CHART_vHandleMail(TRUE); });
  // The forced detection probed the slots again (no card folder: -1).
  EXPECT_EQ(s_eSlotType[0], UNKNOWN);
  EXPECT_EQ(get_s32("CSL0"), -1);
  EXPECT_TRUE(s_bChartsAvailable.load());
  EXPECT_TRUE(s_bAbortDetailedRender.load());
}

TEST_F(ChartTaskFixture, CardWithANewerBasemapIsOfferedForItsSlot) {
  const struct {
    const char* what;
    U32 flash[3];
    U32 card[3];
    S32 slot;
  } cases[] = {
      {"same part, newer minor", {590843, 1, 100}, {590843, 2, 100}, 0},
      {"same part, other software", {590843, 1, 100}, {590843, 1, 101}, 0},
      {"same version", {590843, 1, 100}, {590843, 1, 100}, -1},
      {"other part", {590843, 1, 100}, {590844, 2, 100}, -1},
      {"flash without a basemap, the engine's part", {0, 0, 0}, {590843, 1, 100}, 0},
      {"flash without a basemap, another part", {0, 0, 0}, {590842, 1, 100}, -1},
  };
  subscribe_cards();
  for (const auto& c : cases) {
    s_s32BaseMapSlot = -1;
    flash_basemap_of(c.flash);
    basemap_in("/mnt/mmc0/", c.card);
    put_u32("CSD0", TRUE);
    in_chart_task_answering([] { T_CHART_vHandleMail(FALSE); });
    EXPECT_EQ(s_s32BaseMapSlot, c.slot) << c.what;
    EXPECT_FALSE(s_bBasemapUpdatePopuped) << c.what;
    EXPECT_TRUE(logged("detail menu")) << c.what;
    EXPECT_TRUE(s_bChartsAvailable.load()) << c.what;
    put_u32("CSD0", FALSE);
    s_s32BaseMapSlot = -1;
    in_chart_task_answering([] { T_CHART_vHandleMail(FALSE); });
    task_calls().log.clear();
  }
}

TEST_F(ChartTaskFixture, CardRemovedDuringAnUpdateWaitsUpToTenSeconds) {
  const struct {
    U32 update;
    U64 waitedMs;
  } cases[] = {{0, 0}, {1, 10000}};
  subscribe_cards();
  for (const auto& c : cases) {
    put_u32("CSD1", TRUE);
    in_chart_task_answering([] { T_CHART_vHandleMail(FALSE); });
    s_s32BaseMapSlot = 1;
    put_u32("IBMU", c.update);
    drain();
    put_u32("CSD1", FALSE);
    const U64 start = svc_clock::mono_ms();
    in_chart_task_answering([] { T_CHART_vHandleMail(FALSE); });
    const U64 waited = svc_clock::mono_ms() - start;
    EXPECT_GE(waited, c.waitedMs) << c.update;
    // Only the layer-list answers' few milliseconds come on top.
    EXPECT_LT(waited, c.waitedMs + 100) << c.update;
    EXPECT_EQ(s_s32BaseMapSlot, -1) << c.update;
  }
}

TEST_F(ChartTaskFixture, SystemStartOffersTheLastQualifyingSlotsBasemap) {
  const U32 flash[3] = {590843, 1, 100};
  const U32 card[3] = {590843, 2, 100};
  basemap_in("/usr/torvex/Tovrine/", flash);
  basemap_in("/mnt/mmc0/", card);
  basemap_in("/mnt/mmc1/", card);
  post(CMD_ID_RUN_SYSTEM);
  in_chart_task_answering([] { T_CHART_vHandleMail(FALSE); });
  EXPECT_EQ(s_s32BaseMapSlot, 1);
  EXPECT_TRUE(s_bBasemapUpdatePopuped);
  EXPECT_TRUE(T_CHART_bRedrawTimerRunning());
  EXPECT_TRUE(s_bChartsAvailable.load());
}

TEST_F(ChartTaskFixture, SystemStartOffersNothingForACardWithoutSoftwareNumber) {
  const U32 flash[3] = {590843, 1, 100};
  const U32 card[3] = {590843, 2, 0};
  basemap_in("/usr/torvex/Tovrine/", flash);
  basemap_in("/mnt/mmc0/", card);
  basemap_in("/mnt/mmc1/", card);
  post(CMD_ID_RUN_SYSTEM);
  in_chart_task_answering([] { T_CHART_vHandleMail(FALSE); });
  EXPECT_EQ(s_s32BaseMapSlot, -1);
  EXPECT_FALSE(s_bBasemapUpdatePopuped);
}

// ---- The loop on the virtual clock ----

TEST_F(ChartTaskFixture, WakeUpAloneRendersNothingBeforeTheNextTick) {
  test_support::LogCapture log;
  start_loop();
  post(CMD_ID_RUN_SYSTEM);
  answer_until([] { return T_CHART_u32RedrawTicks() >= 1; });
  // The redraw timer's first expiry is at once.
  EXPECT_EQ(T_CHART_u32RedrawTicks(), 1u);
  EXPECT_TRUE(T_CHART_bRedrawTimerRunning());
  EXPECT_TRUE(s_bChartsAvailable.load());
  EXPECT_TRUE(log.contains("update CSL0 -1, CSL1 -1"));
  // A wake-up is handled (the change behind it shows it) without a render.
  post(CMD_ID_CHART_WAKE_UP);
  put_u32("CALT", 50);
  ASSERT_TRUE(test_support::eventually([] { return s_u8MapWeaverUserDataAlpha == 127; }));
  test_support::settle();
  EXPECT_EQ(T_CHART_u32RedrawTicks(), 1u);
  svc_clock::advance_ms(399);
  put_u32("CALT", 0);
  ASSERT_TRUE(test_support::eventually([] { return s_u8MapWeaverUserDataAlpha == 255; }));
  test_support::settle();
  EXPECT_EQ(T_CHART_u32RedrawTicks(), 1u);
  svc_clock::advance_ms(1);
  EXPECT_TRUE(test_support::eventually([] { return T_CHART_u32RedrawTicks() == 2u; }));
  svc_clock::advance_ms(400);
  EXPECT_TRUE(test_support::eventually([] { return T_CHART_u32RedrawTicks() == 3u; }));
  // The shutdown stops the redraw: no tick after it.
  post(CMD_ID_SHUTDOWN);
  ASSERT_TRUE(test_support::eventually([] { return T_CHART_bRedrawTimerRunning() == FALSE; }));
  svc_clock::advance_ms(800);
  test_support::settle();
  EXPECT_EQ(T_CHART_u32RedrawTicks(), 3u);
}

TEST_F(ChartTaskFixture, InlineTestTakeOverEndsTheTaskAndFreesTheLocks) {
  start_loop();
  T_CHART_vStopChartTask();
  EXPECT_TRUE(test_support::task_ended(CHARTTASK, 60000));
  EXPECT_TRUE(chart_test::mutex_free());
  for (MUTEX m : {RES_FS_FOP, RES_NAND_HDWR, RES_MMC_HDWR, RES_CHART_IMAGES, RES_DATABASE}) {
    MutexGuard lock(m, 1);
    EXPECT_TRUE(lock.held()) << m;
  }
}

}  // namespace
