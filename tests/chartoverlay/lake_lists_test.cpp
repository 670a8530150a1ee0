// The lake lists: the cursor put on a chosen lake with its zoom, bearing and
// distance (the bearing and distance against GeographicLib's RhumbSolve), the
// dialogs and their empty-list error, the fishing-data lake's shortcut, the
// "Lake List" item, and the slot choice of the fishing-data list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../navdata/oracle.h"
#include "board/h_keyboard.h"
#include "chart_menus_env.h"
#include "chartoverlay/t_nav_chart_settings.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_keyboard.h"

namespace {

using namespace chart_menus_test;

// What the doubles of the edit dialogs and the fishing-spot search were
// asked and answer.
struct LAKES {
  POINT point{0, 0};
  S32 scale = 0;
  U32 copiedIndex = 0xFFFFFFFF;
  BOOLEAN listOpens = FALSE;
  int dialogs = 0;
  int cgDialogs = 0;
  LAKE_LIST_SELECT_FUNCTION select = nullptr;
  CG_LAKE_LIST_SELECT_FUNCTION cgSelect = nullptr;
  MENU_TITLE title = nullptr;
  BOOLEAN loaded = FALSE;
  S32 existing = -1;
  std::string askedName;
  std::vector<U32> catchMenus;
  std::vector<CFS_CARD_LOCATION> loads;
};
LAKES g_lakes;

void copy_point(U32 nIndex, POINT* ppt, S32* pnScale) {
  g_lakes.copiedIndex = nIndex;
  *ppt = g_lakes.point;
  *pnScale = g_lakes.scale;
}
BOOLEAN lake_dialog(LAKE_LIST_SELECT_FUNCTION pSelect, MENU_TITLE, MENU_TITLE pTitle) {
  ++g_lakes.dialogs;
  g_lakes.select = pSelect;
  g_lakes.title = pTitle;
  return g_lakes.listOpens;
}
BOOLEAN cg_dialog(CG_LAKE_LIST_SELECT_FUNCTION pSelect, MENU_TITLE, MENU_TITLE pTitle) {
  ++g_lakes.cgDialogs;
  g_lakes.cgSelect = pSelect;
  g_lakes.title = pTitle;
  return g_lakes.listOpens;
}
BOOLEAN lake_loaded() { return g_lakes.loaded; }
void lake_status(char* pName, U32 u32Size, BOOLEAN*, BOOLEAN*) { std::snprintf(pName, u32Size, "%s", "Lake Erie"); }
S32 existing_index(char* pName, S32) {
  g_lakes.askedName = pName;
  return g_lakes.existing;
}
void catch_menu(U32 u32Index) { g_lakes.catchMenus.push_back(u32Index); }
BOOLEAN load_list(CFS_CARD_LOCATION where) {
  g_lakes.loads.push_back(where);
  return TRUE;
}
S32 two_lakes(S32) { return 2; }
S32 no_lakes(S32) { return 0; }

class LakeLists : public ChartMenusTest {
 protected:
  void SetUp() override {
    ChartMenusTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    g_lakes = LAKES{};
    overlay_.table.T_NAV_vCopyLakeListPoint = copy_point;
    overlay_.table.T_NAV_EDIT_bSelectLakeListSetup = lake_dialog;
    overlay_.table.T_NAV_EDIT_bSelectCGLakeListSetup = cg_dialog;
    overlay_.table.Cfs_IsLakeLoaded = lake_loaded;
    overlay_.table.vGetCfsStatus = lake_status;
    overlay_.table.U_CFS_s32ExistingLakeIndex = existing_index;
    overlay_.table.T_CATCH_SIGNAL_vSetupCatchSignalMenu = catch_menu;
    overlay_.table.U_CFS_bLoadLakeList = load_list;
    overlay_.install();
    // The keyboard and alarm tasks' mailboxes, read by the test.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
    test_support::took_signal(SEMA_KEYCLICK_BAD);
  }
  void TearDown() override {
    T_NAV_vClearNavUIError();
    drain(M_KEYB);
    drain(M_ALARM);
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
    test_support::took_signal(SEMA_KEYCLICK_BAD);
    ChartMenusTest::TearDown();
  }
  static int drain(MBOX box) {
    int n = 0;
    while (MSGHEADER* m = L_MBOX_Receive(box)) {
      H_MEMORY_vDumpMail(m);
      ++n;
    }
    return n;
  }
  // The key claims posted to the keyboard task, as (keys, state) pairs.
  static std::vector<U32> key_claims() {
    std::vector<U32> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_KEYB)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* claim = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m);
        EXPECT_EQ(claim->mailbox, M_NAV);
        EXPECT_EQ(claim->state, KEY_DOWN);
        EXPECT_EQ(claim->usage, REGISTER_VIEW);
        out.push_back(claim->keys);
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  // The texts of the alarms set since the last look.
  static std::vector<std::string> alarm_texts() {
    std::vector<std::string> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_ALARM)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* set = reinterpret_cast<const ALARM_SET_MESSAGE*>(m);
        out.emplace_back(set->pMessageString != nullptr ? set->pMessageString : "");
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  static void boat(S32 x, S32 y, float heading) {
    put_s32("ILON", x);
    put_s32("ILAT", y);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), heading, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  }
  static bool exists(const char (&id)[5]) {
    DB_DATA_TYPE v{};
    return H_DATABASE_bFetch(FOURCC(id), &v, nullptr, nullptr) != FALSE;
  }
  static float get_float(const char (&id)[5]) {
    float v = -12345.0f;
    H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
};

// The zoom of the chosen lake goes to the left pane's scale from the left
// pane of view 46, 76 or 59, to the main scale everywhere else (the right
// chart of a chart-plus-chart view among them).
TEST_F(LakeLists, ZoomGoesToTheLeftOrMainScaleByViewAndPane) {
  const struct {
    S32 view, split;
    const char* item;
  } rows[] = {
      {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, "SNCS"},
      {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SNCL"},
      {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SNCL"},
      {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, "SNCS"},
      {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SNCL"},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SNCS"},
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "SNCS"},
  };
  boat(1000, 2000, 45.0f);
  g_lakes.point = {50000, 60000};
  S32 scale = 100;
  for (const auto& r : rows) {
    put_s32("CVEW", r.view);
    put_s32("CVAS", r.split);
    put_s32("SNCS", 0);
    put_s32("SNCL", 0);
    g_lakes.scale = ++scale;
    T_NAV_vCursorToLakeList(7);
    const bool left = std::strcmp(r.item, "SNCL") == 0;
    EXPECT_EQ(get_s32("SNCL", -1), left ? scale : 0) << r.view << "/" << r.split;
    EXPECT_EQ(get_s32("SNCS", -1), left ? 0 : scale) << r.view << "/" << r.split;
    EXPECT_EQ(g_lakes.copiedIndex, 7u);
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  }
}

// A lake scale of 0 or below moves the cursor (less the chart offset) and
// not the zoom; 1 is the least scale that zooms.
TEST_F(LakeLists, ScaleAtOrBelowZeroMovesTheCursorOnly) {
  boat(0, 0, 90.0f);
  put_s32("CVEW", CHART_VIEW_PRIORITY);
  put_s32("CVAS", SPLIT_FULL_WINDOW);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCON"), 100, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  put_s32("SCOT", -40);
  g_lakes.point = {30000, -20000};
  const struct {
    S32 scale;
    S32 zoom;
  } rows[] = {{-1, 77}, {0, 77}, {1, 1}};
  for (const auto& r : rows) {
    put_s32("SNCS", 77);
    put_s32("ICLT", 0);
    put_s32("ICLN", 0);
    g_lakes.scale = r.scale;
    T_NAV_vCursorToLakeList(1);
    EXPECT_EQ(get_s32("SNCS", -1), r.zoom) << r.scale;
    EXPECT_EQ(get_s32("ICLN", 0), 30000 - 100) << r.scale;
    EXPECT_EQ(get_s32("ICLT", 0), -20000 + 40) << r.scale;
    EXPECT_FLOAT_EQ(get_float("ICHD"), 90.0f);
  }
}

// The cursor is switched on with the EXIT key claimed for the navigation
// task; with the cursor already on, no keys are claimed again.
TEST_F(LakeLists, ActiveCursorClaimsNoKeysAgain) {
  boat(0, 0, 0.0f);
  T_NAV_vCursorToLakeList(0);
  BOOLEAN cursor = FALSE;
  ASSERT_EQ(H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &cursor, nullptr, nullptr), TRUE);
  EXPECT_EQ(cursor, TRUE);
  EXPECT_EQ(key_claims(), std::vector<U32>{KEY_BIT_EXIT});
  T_NAV_vCursorToLakeList(1);
  EXPECT_TRUE(key_claims().empty());
  put_bool("ICAC", FALSE);
  T_NAV_vCursorToLakeList(1);
  EXPECT_EQ(key_claims(), std::vector<U32>{KEY_BIT_EXIT});
}

// Without the boat's latitude, longitude or heading: the bad click, and the
// cursor, its keys and the zoom are left as they were. The corrected heading
// replaces the heading when there is one.
TEST_F(LakeLists, MissingPositionOrHeadingGivesTheBadClickAndLeavesTheCursor) {
  g_lakes.point = {500, 600};
  g_lakes.scale = 9;
  for (const char* missing : {"ILAT", "ILON", "IHDG"}) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    if (std::strcmp(missing, "ILAT") != 0) put_s32("ILAT", 0);
    if (std::strcmp(missing, "ILON") != 0) put_s32("ILON", 0);
    if (std::strcmp(missing, "IHDG") != 0) {
      H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 10.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
    }
    T_NAV_vCursorToLakeList(2);
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD)) << missing;
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD)) << missing;
    EXPECT_FALSE(exists("ICLT")) << missing;
    EXPECT_FALSE(exists("ICAC")) << missing;
    EXPECT_FALSE(exists("SNCS")) << missing;
    EXPECT_TRUE(key_claims().empty()) << missing;
    EXPECT_EQ(g_lakes.copiedIndex, 0xFFFFFFFFu) << missing;
  }
  boat(0, 0, 10.0f);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDC"), 12.5f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  T_NAV_vCursorToLakeList(2);
  EXPECT_FLOAT_EQ(get_float("ICHD"), 12.5f);
}

// The bearing and distance from the boat to the lake agree with
// GeographicLib's rhumb line: the bearing within 0.01°, the distance within
// 1 %; the lake's degrees are those of its point with no datum set.
TEST_F(LakeLists, BearingAndDistanceAgreeWithRhumbSolve) {
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  const struct {
    POSITION boat, lake;
  } rows[] = {
      {{44.50, -88.00}, {44.80, -87.60}},   // north-east across a lake
      {{30.20, -81.70}, {29.90, -81.71}},   // almost due south
      {{61.00, 24.00}, {61.02, 25.10}},     // almost due east, far north
      {{-33.80, 151.20}, {-34.40, 150.90}},  // south-west
      {{10.00, 179.80}, {10.30, -179.90}},  // east across the 180° meridian
  };
  std::string input;
  std::vector<std::pair<POINT, POINT>> points;
  for (const auto& r : rows) {
    POINT b{};
    POINT l{};
    ASSERT_EQ(nv_DegrToMeter(&r.boat, &b), NV_OK);
    ASSERT_EQ(nv_DegrToMeter(&r.lake, &l), NV_OK);
    points.emplace_back(b, l);
    // The unit works from the Mercator metres: the oracle gets their degrees.
    POSITION bd{};
    POSITION ld{};
    nv_MeterToDegr(&b, &bd);
    nv_MeterToDegr(&l, &ld);
    char line[160];
    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", bd.lat, bd.lon, ld.lat, ld.lon);
    input += line;
  }
  const auto out = navdata_test::run_program({"RhumbSolve", "-i", "-p", "6"}, input);
  ASSERT_TRUE(out.has_value()) << "RhumbSolve did not run";
  const auto oracle = navdata_test::split_lines(*out);
  ASSERT_EQ(oracle.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    boat(points[i].first.x, points[i].first.y, 0.0f);
    g_lakes.point = points[i].second;
    g_lakes.scale = 0;
    T_NAV_vCursorToLakeList(static_cast<U32>(i));
    const double azimuth = nv_RoundTo360(std::stod(oracle[i][0]));
    const double metres = std::stod(oracle[i][1]);
    double diff = std::fabs(get_float("ICBH") - azimuth);
    diff = std::fmin(diff, 360.0 - diff);
    EXPECT_LT(diff, 0.01) << i;
    EXPECT_NEAR(get_float("ICBD"), metres, metres * 0.01) << i;
    POSITION lake{};
    nv_MeterToDegr(&points[i].second, &lake);
    EXPECT_NEAR(get_float("ICTD"), lake.lat, 1e-4) << i;
    EXPECT_NEAR(get_float("ICND"), lake.lon, 1e-4) << i;
  }
}

// The dialogs: open, the good click; no list, "Lake List Empty" and the bad
// click. Each dialog calls back the function that acts on its choice.
TEST_F(LakeLists, DialogsOpenOrSayLakeListEmpty) {
  for (BOOLEAN opens : {TRUE, FALSE}) {
    g_lakes.listOpens = opens;
    T_NAV_vChartSettings(NAV_CS_SELECT_LAKE_LIST, 0);
    EXPECT_EQ(g_lakes.select, &T_NAV_vCursorToLakeList);
    EXPECT_EQ(g_lakes.title, &Select_Chart_Location_To_Move_Cursor_To);
    T_NAV_vSelectCGLakeListToCursorTo();
    EXPECT_EQ(g_lakes.cgSelect, &T_NAV_vCursorToCGLakeList);
    EXPECT_EQ(g_lakes.title, &Select_Lake);
    const auto alarms = alarm_texts();
    if (opens != FALSE) {
      EXPECT_TRUE(alarms.empty());
      EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
      EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
    } else {
      // The second error replaces the first: it is cleared, then set.
      ASSERT_FALSE(alarms.empty());
      EXPECT_EQ(alarms.back(), "Lake List Empty");
      EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
      EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
    }
  }
  EXPECT_EQ(g_lakes.dialogs, 2);
  EXPECT_EQ(g_lakes.cgDialogs, 2);
}

// A loaded fishing-data lake found in the list skips the dialog and opens
// its menu; one not found, or none loaded, opens the dialog.
TEST_F(LakeLists, LoadedFishingDataLakeFoundSkipsTheDialog) {
  const struct {
    BOOLEAN loaded;
    S32 existing;
    bool direct;
  } rows[] = {{TRUE, 4, true}, {TRUE, 0, true}, {TRUE, -1, false}, {FALSE, 4, false}};
  for (const auto& r : rows) {
    g_lakes.loaded = r.loaded;
    g_lakes.existing = r.existing;
    g_lakes.cgDialogs = 0;
    g_lakes.catchMenus.clear();
    g_lakes.askedName.clear();
    g_lakes.listOpens = TRUE;
    T_NAV_vSelectCGLake();
    if (r.direct) {
      EXPECT_EQ(g_lakes.cgDialogs, 0) << r.existing;
      EXPECT_EQ(g_lakes.catchMenus, std::vector<U32>{static_cast<U32>(r.existing)});
    } else {
      EXPECT_EQ(g_lakes.cgDialogs, 1) << r.loaded << r.existing;
      EXPECT_TRUE(g_lakes.catchMenus.empty());
    }
    EXPECT_EQ(g_lakes.askedName, r.loaded != FALSE ? "Lake Erie" : "");
  }
}

// "Lake List" exists with the lake-chart source in effect and a list with
// records; an empty list removes it; another source leaves the tab alone.
TEST_F(LakeLists, LakeListItemFollowsSourceAndRecords) {
  lake_chart_card();
  put_u32("SCSL", 5);
  overlay_.table.U_CHART_GENERIC_nLakeListGetNumberOfRecords = two_lakes;
  T_NAV_vRegisterLakeList();
  const auto l = find(tab_lines(&QV_Cartography), &Chart_Locations);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->priority, MENU_CHART_LOCATIONS);
  EXPECT_EQ(l->level, M_BASIC);
  EXPECT_EQ(l->entry->parameters.action.pt2Function, &T_NAV_vSelectLakeListToCursorTo);
  put_u32("SCSL", 4);
  overlay_.table.U_CHART_GENERIC_nLakeListGetNumberOfRecords = no_lakes;
  T_NAV_vRegisterLakeList();
  EXPECT_TRUE(has(tab_lines(&QV_Cartography), &Chart_Locations)) << "another source changed the tab";
  put_u32("SCSL", 5);
  T_NAV_vRegisterLakeList();
  EXPECT_FALSE(has(tab_lines(&QV_Cartography), &Chart_Locations));
}

// The fishing-data list is read from the second slot when the first has no
// such card, from both when both have one, else from the first; the
// navigation task's call gives the slots as bits.
TEST_F(LakeLists, FishingDataListSlotChoice) {
  const struct {
    U32 slot1, slot2;
    CFS_CARD_LOCATION where;
  } rows[] = {{0, 0, CFS_MMC1}, {0, 1, CFS_MMC1}, {1, 1, CFS_BOTH}, {1, 0, CFS_MMC0}, {2, 1, CFS_MMC1}};
  for (const auto& r : rows) {
    g_lakes.loads.clear();
    U32 cards[2] = {r.slot1, r.slot2};
    T_NAV_vLoadCfsLakelist(cards);
    EXPECT_EQ(g_lakes.loads, std::vector<CFS_CARD_LOCATION>{r.where}) << r.slot1 << r.slot2;
  }
  g_lakes.loads.clear();
  T_NAV_vLoadCfsLakelist(nullptr);
  EXPECT_TRUE(g_lakes.loads.empty());
  for (S32 bits : {1, 2, 3}) {
    T_NAV_vChartSettings(NAV_CS_LOAD_CFS_LAKELIST, bits);
  }
  EXPECT_EQ(g_lakes.loads, (std::vector<CFS_CARD_LOCATION>{CFS_MMC0, CFS_MMC1, CFS_BOTH}));
}

}  // namespace
