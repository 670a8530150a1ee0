// What the tests of the manager's keys, menus and actions share: key events
// pressed into the dispatch with the clicks and redraw they gave, and a
// manager opened on a group of the root.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "manager_env.h"
#include "nav/t_nav.h"
#include "support/svc_fixture.h"
#include "ui/u_alarm_msg.h"

namespace keys_env {

namespace g = t_nav_group;

// What one key gave.
struct Pressed {
  BOOLEAN used;
  bool good;
  bool bad;
  bool redraw;
};

class KeysTest : public manager_env::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    clear_signals();
  }
  void TearDown() override {
    clear_signals();
    ManagerTest::TearDown();
  }
  static void clear_signals() {
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
    test_support::took_signal(SEMA_KEYCLICK_BAD);
    test_support::took_signal(SEMA_VIEW_UPDATE);
  }
  static Pressed key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP, KEY_STATE state = KEY_DOWN) {
    clear_signals();
    MSG_KEY_CHANGE m{};
    m.key = bit;
    m.state = state;
    m.cursor = cursor;
    const BOOLEAN used = T_NAV_GROUP_bHandleKeys(&m);
    Pressed p{used, test_support::took_signal(SEMA_KEYCLICK_GOOD), test_support::took_signal(SEMA_KEYCLICK_BAD),
              test_support::took_signal(SEMA_VIEW_UPDATE)};
    return p;
  }
  static Pressed up() { return key(KEY_BIT_CURSOR, CURSOR_NORTH); }
  static Pressed down() { return key(KEY_BIT_CURSOR, CURSOR_SOUTH); }
  static Pressed left() { return key(KEY_BIT_CURSOR, CURSOR_WEST); }
  static Pressed right() { return key(KEY_BIT_CURSOR, CURSOR_EAST); }
  static bool good(const Pressed& p) { return p.used != FALSE && p.good && !p.bad && p.redraw; }
  static bool bad(const Pressed& p) { return p.used != FALSE && p.bad && !p.good && p.redraw; }
  // A group of the root holding the items, made the default and opened.
  U16 open_group(const char* name, std::initializer_list<U16> items) {
    const U16 grp = group(name, root_);
    for (U16 id : items) link(grp, id);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
    T_NAV_GROUP_vSetup();
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
    return grp;
  }
  // The text of the highlighted item of the open pop-up menu, "" without one.
  static std::string current_menu_text() {
    if (g::s_pPopupWindow == nullptr || g::s_pPopupWindow->bActive == FALSE) return "";
    auto* w = reinterpret_cast<POPUP_MENU_WINDOW*>(g::s_pPopupWindow);
    GROUP_MGR_MENU_ITEM* p = w->pMenu;
    for (int step = 0; p != nullptr && step < 100; ++step) {
      if (p->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return g::pcPhrase(p->strName);
      p = p->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED ? p->first_child : p->next;
    }
    return "";
  }
  // The texts of the notes and errors posted to the alarm task since the
  // last look (its mailbox is published by the tests that read it).
  static std::vector<std::string> drain_alarms() {
    std::vector<std::string> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_ALARM)) {
      const auto* gm = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      if (gm->Cmd == CMD_ID_SET_ALARM) {
        const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(m);
        out.emplace_back(a->pMessageString != nullptr ? a->pMessageString : "");
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  // The route being navigated: these points (the navigation task's current
  // route, which the test's tear-down restores).
  static void set_navigated_route(std::initializer_list<U16> points) {
    ROUTE* current = T_NAV_pGetCurrentRoute();
    *current = ROUTE{};
    U32 n = 0;
    for (U16 p : points) current->anWaypoint[n++] = p;
    ROUTE_vSetCount(*current, n);
  }
  static bool menu_open() { return g::s_pPopupWindow != nullptr && g::s_pPopupWindow->bActive != FALSE; }
  static std::string note() {
    if (g::s_pPopupAlarmWindow == nullptr || g::s_pPopupAlarmWindow->pStrMessage == nullptr) return "";
    return g::s_pPopupAlarmWindow->pStrMessage;
  }
};

}  // namespace keys_env
