// The navigation task's keys: the dispatch order, the zoom steps and their
// limits, the zoom hold, the MARK key's timing, GOTO's paths, INFO and the
// chart info menu, and the map offset.
#include "cursor_env.h"
#include "nav/t_nav_tick.h"
#include "navdata/t_nav_route.h"

namespace nav_test {
namespace {

// Feeds key presses and releases to the key code, moves the test clock between them and reads the
// results: clicks as a string (g good, b bad), the last note, the menu trace and database items.
// watch_hooks swaps calls that leave the key code for recorders, which add a line to Seen::calls,
// and for queries answered from the flags in Seen. The length of a hold is the clock time between
// press and release, so the clock steps are part of what is tested. Reading clicks or the menu
// trace empties them, which also serves to discard earlier ones.
class NavKeys : public CursorTest {};

// Static because the hooks are plain function pointers, whose lambdas cannot capture. watch_hooks
// empties calls but leaves the flags, so a flag keeps its value until a test sets it again.
struct Seen {
  static inline std::vector<std::string> calls;
  static inline BOOLEAN shoalcraft = FALSE;
  static inline BOOLEAN ais = FALSE;
  static inline BOOLEAN catchCard = FALSE;
};

// Changes the caller's table in place. The recorded text carries arguments that matter, such as
// the number of routes or whether the cursor is active, so comparing the list checks calls, their
// order and these arguments together.
void watch_hooks(NAV_HOOKS& t) {
  Seen::calls.clear();
  t.goToCommon = [](BOOLEAN active) { Seen::calls.push_back(active ? "go to, cursor" : "go to"); };
  t.activateGoToMenu = [](U32 n) { Seen::calls.push_back("go-to menu " + std::to_string(n)); };
  t.goToCursorPosition = [] { Seen::calls.push_back("go to cursor"); };
  t.isChartShoalcraft = [] { return Seen::shoalcraft; };
  t.aisMenusRegistered = [] { return Seen::ais; };
  t.isCatchSignalCard = [](U32) { return Seen::catchCard; };
  t.loadCatchSignalLakeList = [](U32 slots) {
    Seen::calls.push_back("lake list " + std::to_string(slots));
    return TRUE;
  };
  t.chartPortInfoMenu = [](POINT, POSITION) { Seen::calls.push_back("port info"); };
  t.chartInfoSetup = [](BOOLEAN, BOOLEAN) { Seen::calls.push_back("info window"); };
  t.chartInfoRequest = [](POINT, POSITION) { Seen::calls.push_back("info request"); };
  t.chartReRenderAll = [] { Seen::calls.push_back("re-render"); };
}

TEST_F(NavKeys, ZoomStepsWithinTheirLimits) {
  watch_hooks(hooks_.table);
  // A lower level is closer in. Zooming in stops at 8, or at 9 on a lake chart: 9 goes to 8 with a
  // good click, 8 stays with a bad one, and with lakeChart 10 goes to 9 and 9 stays. Zooming out
  // stops at 25. The left pane steps SNCL, the full window and the right pane SNCS, the bird's eye
  // view SNBS. Only a successful zoom-in on a chart writes a notice.
  const struct {
    U32 key;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    const char* item;
    S32 level;
    BOOLEAN lakeChart;
    S32 after;
    const char* click;
    const char* notice;  // the chart task's step items written
  } cases[] = {
      {KEY_BIT_ZOOM_IN, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS", 9, FALSE, 8, "g", "KZMC"},
      {KEY_BIT_ZOOM_IN, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS", 8, FALSE, 8, "b", ""},
      {KEY_BIT_ZOOM_IN, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS", 10, TRUE, 9, "g", "KZMC"},
      {KEY_BIT_ZOOM_IN, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS", 9, TRUE, 9, "b", ""},
      {KEY_BIT_ZOOM_OUT, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS", 24, FALSE, 25, "g", ""},
      {KEY_BIT_ZOOM_OUT, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS", 25, FALSE, 25, "b", ""},
      {KEY_BIT_ZOOM_IN, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SNCL", 12, FALSE, 11, "g", "KZLC"},
      {KEY_BIT_ZOOM_IN, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, "SNCS", 12, FALSE, 11, "g", "KZMC"},
      {KEY_BIT_ZOOM_IN, BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNBS", 12, FALSE, 11, "g", ""},
      {KEY_BIT_ZOOM_OUT, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SNCL", 3, FALSE, 4, "g", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.level));
    set_view(c.view, c.split);
    Seen::shoalcraft = c.lakeChart;
    // Remove the level and step items first, so that has() below reports what this case wrote and
    // nothing older.
    for (const char* id : {"SNCS", "SNCL", "SNBS", "KZMC", "KSMC", "KTMC", "KZLC", "KSLC", "KTLC"}) {
      // remove takes a reference to an array of five chars, four letters and the end mark, but the
      // loop variable is a pointer; the cast holds only for literals of four letters.
      remove(*reinterpret_cast<const char(*)[5]>(id));
    }
    set_s32(*reinterpret_cast<const char(*)[5]>(c.item), c.level);
    svc_clock::advance_ms(10);
    press(c.key, KEY_DOWN);
    // 100 ms is far below the 1800 ms of a hold, so the release makes a single step.
    svc_clock::advance_ms(100);
    press(c.key, KEY_UP);
    EXPECT_EQ(get_s32(*reinterpret_cast<const char(*)[5]>(c.item)), c.after);
    EXPECT_EQ(clicks(), c.click);
    const std::string n = c.notice;
    EXPECT_EQ(has("KZMC"), n == "KZMC");
    EXPECT_EQ(has("KZLC"), n == "KZLC");
    if (n == "KZMC") {
      EXPECT_EQ(get_s32("KZMC"), 1);
      EXPECT_FLOAT_EQ(get_float("KSMC"), 0.0f);
      EXPECT_EQ(get_s32("KTMC"), 0);
    }
    if (n == "KZLC") {
      EXPECT_EQ(get_s32("KZLC"), 1);
      EXPECT_FLOAT_EQ(get_float("KSLC"), 0.0f);
      EXPECT_EQ(get_s32("KTLC"), 0);
    }
  }
  Seen::shoalcraft = FALSE;
  // A missing level: a bad click.
  set_view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  remove("SNCS");
  press(KEY_BIT_ZOOM_IN, KEY_DOWN);
  press(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(clicks(), "b");
}

TEST_F(NavKeys, ZoomingWhileNavigatingStopsTheAutoZoom) {
  set_s32("SNCS", 12);
  for (U32 inip : {0u, 2u}) {
    SCOPED_TRACE(inip);
    set_u32("INIP", inip);
    // Cleared for each pass, since a 1 must come from this key press. Only the low byte is
    // compared below because the item is written as a BOOLEAN.
    set_bool("IARO", FALSE);
    press(KEY_BIT_ZOOM_OUT, KEY_DOWN);
    press(KEY_BIT_ZOOM_OUT, KEY_UP);
    EXPECT_EQ(get_u32("IARO") & 0xFF, inip != 0 ? 1u : 0u);
  }
}

TEST_F(NavKeys, ZoomHeldPast1800MsTurnsContinuousAndItsReleaseMakesNoStep) {
  set_s32("SNCS", 12);
  svc_clock::advance_ms(5);
  press(KEY_BIT_ZOOM_IN, KEY_DOWN);
  svc_clock::advance_ms(1799);
  // The hold is noticed by this check and not by the clock alone, so it is called by hand on both
  // sides of the limit; 1799 + 1 = 1800 ms already counts.
  T_NAV_vCheckZoomKeyHold();
  EXPECT_EQ(get_u32("KZHD") & 0xFF, 0u) << "1799 ms is no hold yet";
  svc_clock::advance_ms(1);
  T_NAV_vCheckZoomKeyHold();
  EXPECT_EQ(get_u32("KZHD") & 0xFF, 1u);
  press(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(get_u32("KZHD") & 0xFF, 0u);
  EXPECT_EQ(get_s32("SNCS"), 12) << "the release makes no extra step";
  EXPECT_EQ(clicks(), "");
  // Released at 1799 ms: a step.
  press(KEY_BIT_ZOOM_IN, KEY_DOWN);
  svc_clock::advance_ms(1799);
  T_NAV_vCheckZoomKeyHold();
  press(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(get_s32("SNCS"), 11);
  EXPECT_EQ(clicks(), "g");
}

TEST_F(NavKeys, MarkReleasedWithin1499MsMarks) {
  for (const auto& [held, marks] : {std::pair{1499u, true}, {1500u, false}, {1501u, false}, {0u, true}}) {
    SCOPED_TRACE(held);
    // The boat moves by the held time, so each case looks at its own place. The mark of 1499 lies
    // one unit from the place of 1500, which the search must still report as empty.
    set_boat(POINT{kBoat.x + static_cast<S32>(held), kBoat.y}, 0.0f);
    press(KEY_BIT_MARK, KEY_DOWN);
    svc_clock::advance_ms(held);
    press(KEY_BIT_MARK, KEY_UP);
    const POINT at{kBoat.x + static_cast<S32>(held), kBoat.y};
    EXPECT_EQ(T_NAV_nFindWaypointAtPosition(at, FALSE) != 0xFFFF, marks);
    EXPECT_EQ(clicks(), marks ? "g" : "");
  }
  press(KEY_BIT_MARK, KEY_UP);
  EXPECT_EQ(clicks(), "") << "a release without its press";
}

TEST_F(NavKeys, OtherKeysClickBadAndTheWindowsAboveComeFirst) {
  for (U32 bit : {KEY_BIT_VIEW, KEY_BIT_MENU, KEY_BIT_POWER}) {
    press(bit, KEY_DOWN);
    EXPECT_EQ(clicks(), "b") << bit;
  }
  // The track-room warning up (no room left at a 1 s interval).
  T_NAV_vCheckTrackMemory(1, 21836);
  ASSERT_EQ(T_NAV_trackWarningState().bDisplayed, TRUE);
  // An active cursor makes it visible whether EXIT got through: ICAC staying 1 shows that the key
  // stopped at the window above.
  set_cursor(kBoat);
  press(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(T_NAV_trackWarningState().bDisplayed, FALSE);
  EXPECT_EQ(clicks(), "") << "the warning took the key";
  EXPECT_EQ(get_u32("ICAC") & 0xFF, 1u);
  for (int which = 0; which < 3; ++which) {
    // A fresh table each pass leaves just one of the three handlers claiming the key, so each is
    // shown to stop it alone.
    hooks_.fresh();
    auto used = [](const MSG_KEY_CHANGE*) -> BOOLEAN { return TRUE; };
    if (which == 0) hooks_.table.editHandleKeys = used;
    if (which == 1) hooks_.table.groupHandleKeys = used;
    if (which == 2) hooks_.table.chartInfoHandleKeys = used;
    press(KEY_BIT_EXIT, KEY_DOWN);
    EXPECT_EQ(get_u32("ICAC") & 0xFF, 1u) << which;
    EXPECT_EQ(clicks(), "") << which;
  }
}

TEST_F(NavKeys, GoToKeyPaths) {
  watch_hooks(hooks_.table);
  // Man overboard refuses, after the key's first click.
  T_NAV_vSetMOBWaypoint(7);
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(clicks(), "gb");
  EXPECT_EQ(last_note(), "MOB navigation is in progress");
  T_NAV_vSetMOBWaypoint(0xFFFF);
  // No fix.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), kBoat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, 1);
  svc_clock::advance_ms(2000);
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(clicks(), "gb");
  EXPECT_EQ(last_note(), "GPS Fix required for this operation");
  set_boat(kBoat, 0.0f);
  EXPECT_TRUE(Seen::calls.empty());
  // Cursor inactive: the floating menu without the cursor.
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(Seen::calls, std::vector<std::string>{"go to"});
  EXPECT_EQ(clicks(), "g");
  // Cursor active on a bare point, then on a waypoint of two saved routes.
  Seen::calls.clear();
  set_cursor(kBoat);
  press(KEY_BIT_GOTO, KEY_DOWN);
  const U16 a = add_waypoint(POINT{kBoat.x, kBoat.y + 100}, "A");
  const U16 b = add_waypoint(POINT{kBoat.x, kBoat.y + 200}, "B");
  ROUTE r{};
  r.u32CountBits = 2;
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  T_NAV_nAddRoute(&r);
  T_NAV_nAddRoute(&r);
  set_u32("ICWP", a);
  press(KEY_BIT_GOTO, KEY_DOWN);
  // A number that no stored route uses, so the key treats the point as bare and opens the floating
  // menu.
  set_u32("ICWP", b + 100);
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(Seen::calls, (std::vector<std::string>{"go to, cursor", "go-to menu 2", "go to, cursor"}));
  // The cursor point unreadable: a bad click after the first.
  Seen::calls.clear();
  remove("ICLT");
  clicks();
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(clicks(), "gb");
  EXPECT_TRUE(Seen::calls.empty());
  // While the floating menu is open GOTO goes to the cursor.
  T_NAV_vSetGoToMenu(TRUE);
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(Seen::calls, std::vector<std::string>{"go to cursor"});
  EXPECT_EQ(clicks(), "g");
  set_bool("ICAC", FALSE);
  press(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(clicks(), "b");
  T_NAV_vClearGoToMenu();
  EXPECT_FALSE(T_NAV_bGoToMenu());
}

TEST_F(NavKeys, ChartInfoMenuByItsSourceTheFishingSpotsAndTheAisMenus) {
  watch_hooks(hooks_.table);
  // A fishing card with source 1 offers CatchSignal, and without such a card sources 1 and 4 have
  // no chart entries. The other rows list port, tide and current stations. AIS menus add Nearest
  // Target Vessel at the end, and where neither part gives an entry no menu opens, as for card
  // FALSE, source 4, AIS FALSE.
  const struct {
    BOOLEAN catchCard;
    U32 source;
    BOOLEAN ais;
    const char* menu;  // empty: no menu, a bad click
  } cases[] = {
      {TRUE, 1, TRUE, "info Chart Info: CatchSignal, Nearest Target Vessel"},
      {TRUE, 1, FALSE, "info Chart Info: CatchSignal"},
      {TRUE, 2, TRUE, "info Chart Info: Nearest Port, Nearest Tide Station, Nearest Current Station, Nearest Target Vessel"},
      {TRUE, 4, FALSE, "info Chart Info: Nearest Port, Nearest Tide Station, Nearest Current Station"},
      {FALSE, 1, TRUE, "info Chart Info: Nearest Target Vessel"},
      {FALSE, 4, TRUE, "info Chart Info: Nearest Target Vessel"},
      {FALSE, 1, FALSE, ""},
      {FALSE, 4, FALSE, ""},
      {FALSE, 2, TRUE, "info Chart Info: Nearest Port, Nearest Tide Station, Nearest Current Station, Nearest Target Vessel"},
      {FALSE, 0, FALSE, "info Chart Info: Nearest Port, Nearest Tide Station, Nearest Current Station"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " source " + std::to_string(c.source));
    // Forget what an earlier case found on the cards, since that result is kept for the run.
    T_NAV_vResetKeysForTests();
    Seen::catchCard = c.catchCard;
    Seen::ais = c.ais;
    set_u32("CSD0", 1);
    set_u32("CSD1", 1);
    set_u32("IPCS", c.source);
    menu_trace();
    clicks();
    // INFO with the cursor down; the vector chart source is not active.
    press(KEY_BIT_INFO, KEY_DOWN);
    const std::vector<std::string> menus = menu_trace();
    if (c.menu[0] == 0) {
      EXPECT_TRUE(menus.empty());
      EXPECT_EQ(clicks(), "b");
    } else {
      EXPECT_EQ(menus, std::vector<std::string>{c.menu});
      EXPECT_EQ(clicks(), "g");
    }
  }
  // Fishing-spot data on both cards loads both lake lists, once per run.
  EXPECT_EQ(std::count(Seen::calls.begin(), Seen::calls.end(), "lake list 2"), 4);
  Seen::calls.clear();
  T_NAV_vSetupChartInfo();
  T_NAV_vSetupChartInfo();
  EXPECT_TRUE(Seen::calls.empty()) << "found once, kept for the run";
  // No fix: an error and a bad click.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), kBoat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, 1);
  svc_clock::advance_ms(2000);
  clicks();
  T_NAV_vSetupChartInfo();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(last_note(), "GPS Fix required for this operation");
}

TEST_F(NavKeys, InfoWithTheCursorAsksForThePortInfoAtIt) {
  watch_hooks(hooks_.table);
  set_cursor(kBoat);
  set_float("ICTD", 34.3f);
  set_float("ICND", -83.9f);
  press(KEY_BIT_INFO, KEY_DOWN);
  EXPECT_EQ(Seen::calls, std::vector<std::string>{"port info"});
  EXPECT_EQ(clicks(), "g");
  remove("ICND");
  press(KEY_BIT_INFO, KEY_DOWN);
  EXPECT_EQ(clicks(), "b");
  // The vector chart source without AIS menus: the info window at the boat.
  Seen::calls.clear();
  set_bool("ICAC", FALSE);
  hooks_.table.isChartTovrine = []() -> BOOLEAN { return TRUE; };
  press(KEY_BIT_INFO, KEY_DOWN);
  // The window is set up before the request is sent, and the list checks that order.
  EXPECT_EQ(Seen::calls, (std::vector<std::string>{"info window", "info request"}));
  EXPECT_EQ(clicks(), "g");
}

TEST_F(NavKeys, MapOffsetFromTheCursorAndBack) {
  watch_hooks(hooks_.table);
  // Start from zero so that a refused call can be seen to leave both offsets alone.
  set_s32("SCOT", 0);
  set_s32("SCON", 0);
  // Cursor down: the hint, nothing changed, a bad click.
  T_NAV_vSetMapOffset();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(last_note(),
            "Exit menu mode and move the cursor to the position on the chart where you are currently located, then "
            "select \"Set Map Offset\" again.");
  EXPECT_EQ(get_s32("SCOT"), 0);
  EXPECT_EQ(get_s32("SCON"), 0);
  // A cursor raised without a position (the sonar cursor's way) answers the
  // same, where it would reset the unit.
  set_bool("ICAC", TRUE);
  T_NAV_vSetMapOffset();
  EXPECT_EQ(clicks(), "b");
  EXPECT_NE(last_note().find("Set Map Offset"), std::string::npos);
  EXPECT_EQ(get_s32("SCOT"), 0);
  // The cursor 120 m north and 45 m west of the boat.
  set_cursor(POINT{kBoat.x - 45, kBoat.y + 120});
  menu_trace();
  T_NAV_vSetMapOffset();
  EXPECT_EQ(clicks(), "g");
  // SCOT takes the north difference and SCON the east one, cursor minus boat: +120 and -45.
  EXPECT_EQ(get_s32("SCOT"), 120);
  EXPECT_EQ(get_s32("SCON"), -45);
  EXPECT_EQ(get_u32("ICAC") & 0xFF, 0u);
  EXPECT_EQ(get_u32("ICWP"), 0xFFFFu);
  std::vector<std::string> m = menu_lines("");
  // Minus marks a removed entry and plus an added one: Set and Clear replace each other, so the
  // menu offers the one that fits.
  EXPECT_NE(std::find(m.begin(), m.end(), "-main Set Map Offset @Chart"), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "+main Clear Map Offset @Chart"), m.end());
  EXPECT_EQ(std::count(Seen::calls.begin(), Seen::calls.end(), "re-render"), 1);
  // Across 180 degrees the east difference is the short way.
  set_boat(POINT{NV_X_LIMIT - 10, kBoat.y}, 0.0f);
  set_cursor(POINT{-NV_X_LIMIT + 10, kBoat.y});
  T_NAV_vSetMapOffset();
  EXPECT_EQ(get_s32("SCON"), 20);
  set_boat(POINT{-NV_X_LIMIT + 10, kBoat.y}, 0.0f);
  set_cursor(POINT{NV_X_LIMIT - 10, kBoat.y});
  T_NAV_vSetMapOffset();
  EXPECT_EQ(get_s32("SCON"), -20);
  // Clear: both zero and the entry back.
  menu_trace();
  clicks();
  T_NAV_vClearMapOffset();
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(get_s32("SCOT"), 0);
  EXPECT_EQ(get_s32("SCON"), 0);
  m = menu_lines("");
  EXPECT_NE(std::find(m.begin(), m.end(), "-main Clear Map Offset @Chart"), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "+main Set Map Offset @Chart"), m.end());
  // Without a fix: the error.
  set_cursor(kBoat);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), kBoat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, 1);
  svc_clock::advance_ms(2000);
  T_NAV_vSetMapOffset();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(last_note(), "GPS Fix required for this operation");
}

}  // namespace
}  // namespace nav_test
