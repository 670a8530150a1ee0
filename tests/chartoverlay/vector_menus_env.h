// Shared set-up of the vector chart settings tests: the service tables and
// the database on the virtual clock, the menu task's state with the "QV
// Chart" and "Chart" tabs, the express menus of the 17 navigation panes and
// the floating menu "MapWeaver"; a pump that hands what was posted to the
// menu task to its registration handlers; and readers of the menu task's
// containers (label, kind, priority, bound item, user level of each line).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chart/u_chart_generic_tovrine.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_setup.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "support/chart_hook_double.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "support/menu_lines.h"
#include "ui/ui_hooks.h"

namespace vector_menus_test {

// One line of a container as the menu task keeps it.
using Line = test_support::MenuLine;

inline std::vector<Line> lines(const MENU_ITEM* head) { return test_support::menu_lines(head); }

inline std::vector<MENU_TITLE> titles(const std::vector<Line>& ls) {
  std::vector<MENU_TITLE> out;
  for (const Line& l : ls) out.push_back(l.title);
  return out;
}

// The line of a title, copied out (the containers are read into
// temporaries).
inline std::optional<Line> find(const std::vector<Line>& ls, MENU_TITLE title) {
  for (const Line& l : ls) {
    if (l.title == title) return l;
  }
  return std::nullopt;
}

inline std::string english(MENU_TITLE t) { return t == nullptr ? std::string("(null)") : std::string((*t)[0]); }

inline std::string fcc(FOURCHARID id) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((id >> (8 * i)) & 0xFF);
  return s;
}

// Hands every message queued for the menu task to its handlers.
inline void pump() {
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    T_MENU_bHandleRegistration(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
  }
}

// The ids of the database notices waiting in a task's mailbox, taken out.
inline std::vector<FOURCHARID> take_notices(MBOX mbox) {
  std::vector<FOURCHARID> out;
  while (MSGHEADER* msg = L_MBOX_Receive(mbox)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_NEW_DATA) out.push_back(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg)->FourCharId);
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

inline void set_u32(FOURCHARID id, U32 v, U32 priority = P_NORMAL) {
  H_DATABASE_bUpdateEverythingU32(id, v, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void set_bool(FOURCHARID id, bool v, U32 priority = P_NORMAL) {
  H_DATABASE_bUpdateEverythingBoolean(id, v ? TRUE : FALSE, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void set_depth(FOURCHARID id, float internal, U32 priority = P_NORMAL) {
  H_DATABASE_bUpdateEverythingFloat(id, internal, priority, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
}
inline U32 get_u32(FOURCHARID id) {
  DB_DATA_TYPE v{};
  EXPECT_TRUE(H_DATABASE_bFetch(id, &v, nullptr, nullptr)) << fcc(id) << " is missing";
  return v.u32Val;
}
inline float get_float(FOURCHARID id) {
  DB_DATA_TYPE v{};
  EXPECT_TRUE(H_DATABASE_bFetch(id, &v, nullptr, nullptr)) << fcc(id) << " is missing";
  return v.fVal;
}
inline DB_ATTRIBUTES attributes(FOURCHARID id) {
  DB_ATTRIBUTES a{};
  H_DATABASE_bFetch(id, nullptr, nullptr, &a);
  return a;
}

// Models: 481 domestic (no international bit: feet), 663 international
// (metres).
inline constexpr U32 kDomesticModel = 481;
inline constexpr U32 kMetricModel = 663;
inline void set_model(U32 model) { set_u32(FOURCC("SMDL"), model); }

class VectorMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_DATABASE_vInit();
    peers_.uninstall();
    peers_.install();
    ui_.uninstall();
    ui_.table.dConvertFromInternal = dConvertFromInternal;
    ui_.table.dConvertToInternal = dConvertToInternal;
    ui_.install();
    chart_.uninstall();
    chart_.install();
    vector_card(false);
    nav_.uninstall();
    nav_.table.chartSettings = [](NAV_CHART_SETTINGS e, S32 a) { s_chartSettingsCalls.push_back({e, a}); };
    nav_.install();
    s_chartSettingsCalls.clear();
    T_MENU_vResetState();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    set_u32(FOURCC("CUSR"), M_ADVANCED);
    set_model(kMetricModel);
    set_u32(FOURCC("SUDP"), U_METRES);
    U_MENU_bRegisterTab(&QV_Cartography, QV_CARTOGRAPHY_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterTab(&Chart, CHART_TAB_PRIORITY, nullptr, M_BASIC);
    // The live map's submenu and floating menu, as the navigation task
    // registers them.
    static const MENU_TITLE kLiveMapPage[] = {&MapWeaver};
    U_MENU_bRegisterMainSubMenu(&MapWeaver, &QV_Cartography, MENU_MAPWEAVER_LIVE, kLiveMapPage, kLiveMapPage, nullptr,
                                1, M_BASIC);
    U_MENU_bRegisterFloatingMenu(&MapWeaver, nullptr, nullptr, FALSE, nullptr);
    pump();
    for (const NAV_PANE& p : g_T_NAV_aNavViews) T_MENU_vRegisterHotMenu(p.view, p.split);
    flag_before_ = T_NAV_bDepthHighLightOn();
    // Nothing of the set-up is left for the tests' mailbox readers.
    take_notices(M_NAV);
    take_notices(M_CHART);
  }
  void TearDown() override {
    T_NAV_vSetDepthHighLightOn(flag_before_);
    pump();
    T_MENU_vResetState();
    take_notices(M_NAV);
    take_notices(M_CHART);
    H_DATABASE_vInit();
    nav_.uninstall();
    vector_card(false);
    chart_.uninstall();
    ui_.uninstall();
    peers_.uninstall();
    svc_clock::use_real();
  }

  static std::vector<Line> qv_tab() { return lines(g_menu.mainMenuTabs[QV_CARTOGRAPHY_TAB_PRIORITY].pFirstItem); }
  static std::vector<Line> sub(MENU_TITLE name) {
    for (const SUB_MENU& s : g_menu.subMenus) {
      if (s.menuRegistered && s.pSubMenuName == name) return lines(s.pFirstItem);
    }
    return {};
  }
  static std::vector<Line> tab_menu_page(MENU_TITLE menu, MENU_TITLE page) {
    for (const TAB_MENU& t : g_menu.tabMenus) {
      if (!t.menuRegistered || t.pTabMenuName != menu) continue;
      for (S32 i = 0; i < t.numTabs; ++i) {
        if (t.tabs[i].pTabName == page) return lines(t.tabs[i].pFirstItem);
      }
    }
    return {};
  }
  static std::vector<Line> express(const NAV_PANE& pane) {
    for (const HOT_MENU& h : g_menu.hotMenus) {
      if (h.view == pane.view && h.type == pane.split) return lines(h.pFirstItem);
    }
    return {};
  }
  static std::vector<Line> floating(MENU_TITLE name) {
    for (const FLOATING_MENU_TYPE& f : g_menu.floatingMenus) {
      if (f.pFloatingMenuName == name) return lines(f.pFirstItem);
    }
    return {};
  }

  struct Call {
    NAV_CHART_SETTINGS e;
    S32 arg;
  };
  // An in-house vector card in slot 0 (assumed: the unit recognises no
  // engine detail charts on the cards) or none.
  static void vector_card(bool present) { U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(0, present ? TRUE : FALSE); }
  static inline std::vector<Call> s_chartSettingsCalls;

  test_support::HookDouble<MENU_PEERS, T_MENU_defaultPeers, T_MENU_vSetPeers> peers_;
  test_support::UiHookDouble ui_;
  test_support::ChartHookDouble chart_;
  test_support::HookDouble<NAV_HOOKS, NAV_defaultHooks, NAV_vSetHooks> nav_;
  BOOLEAN flag_before_ = FALSE;
};

}  // namespace vector_menus_test
