// Shared set-up of the tests of active navigation, man overboard and the
// patterns: waypoints written into the table, the boat's fix, and the menu
// traffic to the menu task read back as additions and removals per pane.
#pragma once

#include <string>
#include <vector>

#include "assets/images.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_patterns.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "tick_env.h"
#include "ui/u_menu_priority.h"

namespace nav_test {

// One line added to or taken from a menu.
struct MenuEvent {
  bool add;
  MENU_TITLE title;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  MENU_PRIORITY priority;
  const ICON* icon;
};

class ActiveTest : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    start();
  }
  // A stored waypoint (kind 1 unless given) with a name.
  static void put_waypoint(U16 index, POINT p, const char* name, U8 kind = NAV_SLOT_WAYPOINT, U32 date = 0) {
    WAYPOINT& w = T_NAV_pWaypointTable()[index];
    w = WAYPOINT{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(kind, FALSE, FALSE);
    w.pt = p;
    w.u32DateTime = date;
    std::strncpy(w.sName, name, NAV_WAYPOINT_NAME_BYTES);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  static U8 kind_of(U16 index) { return WAYPOINT_u8Status(T_NAV_pWaypointTable()[index]); }
  static std::string name_of(U16 index) {
    const char* n = T_NAV_pWaypointTable()[index].sName;
    return std::string(n, strnlen(n, NAV_WAYPOINT_NAME_BYTES));
  }
  static ROUTE& current() { return *T_NAV_pGetCurrentRoute(); }
  static U32 route_count() { return ROUTE_nCount(current()); }
  static std::vector<U16> route_points() {
    std::vector<U16> v;
    for (U32 i = 0; i < route_count(); ++i) v.push_back(current().anWaypoint[i]);
    return v;
  }
  // The boat with a valid fix.
  static void boat_at(POINT p) { boat(p); }
  // The menu lines since the last look, released.
  static std::vector<MenuEvent> menu_events() {
    std::vector<MenuEvent> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
        out.push_back(MenuEvent{true, m->descriptor.pMenuName, m->view, m->splitType, m->descriptor.menuPriority,
                                m->pMenuIcon});
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(msg);
        out.push_back(MenuEvent{false, m->pMenuName, m->view, m->splitType, MENU_PRIORITY{}, nullptr});
      }
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  static int count_events(const std::vector<MenuEvent>& e, bool add, MENU_TITLE title) {
    int n = 0;
    for (const MenuEvent& m : e) n += (m.add == add && m.title == title) ? 1 : 0;
    return n;
  }
  // One event of that kind and title in each of the 17 panes, in their order.
  static bool in_every_pane(const std::vector<MenuEvent>& e, bool add, MENU_TITLE title) {
    std::vector<MenuEvent> mine;
    for (const MenuEvent& m : e)
      if (m.add == add && m.title == title) mine.push_back(m);
    if (mine.size() != 17) return false;
    for (size_t i = 0; i < 17; ++i) {
      if (mine[i].view != g_T_NAV_aNavViews[i].view || mine[i].split != g_T_NAV_aNavViews[i].split) return false;
    }
    return true;
  }
  // The note and error texts posted to the alarm task since the last look.
  static std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const Alarm& a : alarms())
      if (a.cmd == CMD_ID_SET_ALARM && a.priority == NAV_UI_ALARM) out.push_back(a.text);
    return out;
  }
  static bool good() { return took_signal(SEMA_KEYCLICK_GOOD); }
  static bool bad() { return took_signal(SEMA_KEYCLICK_BAD); }
};

// The navigation task on its own thread over the tick's fixture: started by
// the test (`started_`), ended at the test's end.
class NavTaskTest : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    table_[NAVTASK - 1] = TASK_PARAM{8192, 100, T_NAV_vMain};
    TASK_vSetTable(table_.data());
    TASK_Init();
    hooks_.table.handleGPSDetected = T_NAV_vStartUpdateTimer;
    hooks_.install();
  }
  void TearDown() override {
    if (started_) {
      L_TASK_Terminate(NAVTASK);
      EXPECT_TRUE(test_support::task_ended(NAVTASK));
    }
    TASK_vSetTable(nullptr);
    after_task();
    TickTest::TearDown();
  }
  // What a test puts back once the task has ended.
  virtual void after_task() {}
  // One second of the virtual clock and the tick it brings; the cursor's
  // distance, the tick's last step, marks that the whole tick has run.
  static void one_tick() {
    H_DATABASE_vDeleteEntry(FOURCC("ICBD"));
    svc_clock::advance_ms(1000);
    ASSERT_TRUE(test_support::eventually([] { return has("ICBD"); }));
  }
  std::array<TASK_PARAM, ntasks> table_ = test_support::make_task_table();
  bool started_ = false;
};

}  // namespace nav_test
