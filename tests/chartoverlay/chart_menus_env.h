// Shared set-up of the chart menu and lake list tests: the service tables
// and the database on the virtual clock; the menu task's state empty, with
// the "Chart" and "QV Chart" tabs and the express menus of the 17 navigation
// panes registered, and a pump that hands what the menus post to the menu
// task's registration handlers; readers of the menu task's model (the lines
// of a container with their kind, priority, bound item and level); the chart
// sources and cards set through the chart area's own state and a double of
// its hooks; every global back at its start value after each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_tovrine.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_chart_menus.h"
#include "nav/t_nav.h"
#include "nav/t_nav_setup.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "support/chart_hook_double.h"
#include "support/chartoverlay_hook_double.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "support/menu_lines.h"

namespace chart_menus_test {

// One line of a container as the menu task keeps it.
using LINE = test_support::MenuLine;

inline std::vector<LINE> lines_of(const MENU_ITEM* head) { return test_support::menu_lines(head); }

// Hands every message queued for the menu task to its handlers.
inline int pump() {
  int n = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    T_MENU_bHandleRegistration(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
    ++n;
  }
  return n;
}

inline std::vector<LINE> tab_lines(MENU_TITLE tab) {
  pump();
  for (const MENU_TAB& t : g_menu.mainMenuTabs) {
    if (t.pTabTitle == tab) return lines_of(t.pFirstItem);
  }
  return {};
}
inline std::vector<LINE> pane_lines(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  pump();
  for (const HOT_MENU& h : g_menu.hotMenus) {
    if (h.view == view && h.type == split) return lines_of(h.pFirstItem);
  }
  return {};
}
inline std::vector<LINE> submenu_lines(MENU_TITLE name) {
  pump();
  for (const SUB_MENU& s : g_menu.subMenus) {
    if (s.pSubMenuName == name) return lines_of(s.pFirstItem);
  }
  return {};
}
inline std::vector<LINE> floating_lines(MENU_TITLE name) {
  pump();
  for (const FLOATING_MENU_TYPE& f : g_menu.floatingMenus) {
    if (f.pFloatingMenuName == name) return lines_of(f.pFirstItem);
  }
  return {};
}

// The line of that title, or none.
inline std::optional<LINE> find(const std::vector<LINE>& lines, MENU_TITLE title) {
  for (const LINE& l : lines) {
    if (l.title == title) return l;
  }
  return std::nullopt;
}
inline bool has(const std::vector<LINE>& lines, MENU_TITLE title) { return find(lines, title).has_value(); }

inline void put_u32(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void put_s32(const char (&id)[5], S32 value) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void put_bool(const char (&id)[5], BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline S32 get_s32(const char (&id)[5], S32 fallback) {
  S32 v = fallback;
  H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

// A body run as the navigation task (the chart cache serves chart reads
// only to the tasks that read charts).
inline std::function<void()> g_navBody;
inline std::atomic<bool> g_navDone{false};
inline void run_nav_body() {
  g_navBody();
  g_navDone = true;
}

// An in-house vector card in slot 0 (assumed: the unit recognises no engine
// detail charts on the cards) or none.
inline void vector_card(BOOLEAN bPresent) { U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(0, bPresent); }
// A chart layer list of n entries: n whole lake-chart cards of slot 0.
inline void layer_records(U32 n) {
  U_CHART_GENERIC_vResetLayerListForTests();
  for (U32 i = 0; i < n; ++i) U_CHART_GENERIC_vAddCard(SHOALCRAFT, 0);
}

class ChartMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tasks_ = test_support::make_task_table(16384);
    tasks_[NAVTASK - 1].TParamStartFunction = run_nav_body;
    test_support::init_service_tables(tasks_.data());
    U_CHART_CACHE_vInit();
    H_DATABASE_vInit();
    T_MENU_vResetState();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("CUSR"), M_ADVANCED, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    U_MENU_bRegisterTab(&Chart, CHART_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterTab(&QV_Cartography, QV_CARTOGRAPHY_TAB_PRIORITY, nullptr, M_BASIC);
    for (const NAV_PANE& p : g_T_NAV_aNavViews) U_MENU_bRegisterExpressMenu(p.view, p.split);
    pump();
    vector_card(FALSE);
    chart_.install();
    overlay_.install();
    U_CHART_GENERIC_vResetForTests();
    T_NAV_vResetChartMenusForTests();
    t_chart::s_eSlotType = {UNKNOWN, UNKNOWN};
    T_NAV_vSetDepthHighLightOn(FALSE);
  }
  void TearDown() override {
    pump();
    T_MENU_vResetState();
    t_chart::s_eSlotType = {UNKNOWN, UNKNOWN};
    T_NAV_vResetChartMenusForTests();
    T_NAV_vSetDepthHighLightOn(FALSE);
    U_CHART_GENERIC_vResetForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    vector_card(FALSE);
    chart_.uninstall();
    overlay_.uninstall();
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    U_CHART_CACHE_vCloseAllChartFiles();
    pump();
    T_MENU_vResetState();
    H_DATABASE_vInit();
    L_TASK_vReapEnded();
    test_support::end_virtual_clock();
  }
  // Runs `body` as the navigation task and waits (in real time) until it has
  // ended.
  static bool run_as_nav_task(const std::function<void()>& body) {
    g_navBody = body;
    g_navDone = false;
    if (L_TASK_Start(NAVTASK) != 0) return false;
    return test_support::eventually([] { return g_navDone.load() && !TASK_psBlock(NAVTASK)->bAlive.load(); },
                                    60000);
  }
  // A lake-chart card in the first slot.
  static void lake_chart_card() { t_chart::s_eSlotType[0] = SHOALCRAFT; }

  // The unit's root for what the chart reload reads and writes.
  test_support::TempRoot root_;
  std::array<TASK_PARAM, ntasks> tasks_{};
  test_support::ChartHookDouble chart_;
  test_support::ChartoverlayHookDouble overlay_;
};

}  // namespace chart_menus_test
