// What the manager window's tests share: the store with its group tree
// started (navdata's group fixture), the manager's state back at a fresh
// start, the keyboard and view tasks' mailboxes published so that the
// manager's registrations can be read back, a double of the pop-up chart
// that records what the preview hands it, and builders of trees.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "navdata/group_tree_env.h"
#include "navdata/t_nav_twr.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "support/hook_double.h"
#include "ui/t_menu.h"
#include "ui/u_active_menu.h"

namespace manager_env {

namespace g = t_nav_group;

using NavmanagerHookDouble = test_support::HookDouble<NAVMANAGER_HOOKS, NAVMANAGER_defaultHooks, NAVMANAGER_vSetHooks>;

// What the pop-up chart was handed.
struct ChartCall {
  WINDOW_LOCATION window;
  LAYER_ID layer;
  POINT centre;
  std::vector<U16> items;
};
inline std::vector<ChartCall> g_chartCalls;
inline std::vector<BOOLEAN> g_enableCalls;

// One message of a mailbox: its command and the words that follow.
struct Posted {
  U32 cmd;
  U32 keys;
  U32 mailbox;
  U32 layer;
};

class ManagerTest : public group_tree::GroupFixture {
 protected:
  void SetUp() override {
    group_tree::GroupFixture::SetUp();
    root_ = start();
    g::vResetForTests();
    g_chartCalls.clear();
    g_enableCalls.clear();
    chart_.table.T_CHART_vEnableChartInPopupWindow = [](BOOLEAN b) { g_enableCalls.push_back(b); };
    chart_.table.T_CHART_vDrawChartInPopupWindow = [](BITMAP*, WINDOW_SPECIFICATION* window, POINT* centre,
                                                      U16* items) {
      ChartCall c{window->drawWindow, window->currentLayer, *centre, {}};
      for (U32 i = 0; i < 3101 && items[i] != 0xFFFF; ++i) c.items.push_back(items[i]);
      g_chartCalls.push_back(c);
    };
    chart_.install();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    drain(M_KEYB);
    drain(M_VIEW);
  }
  void TearDown() override {
    g::vResetForTests();
    T_MENU_vUpdateActivateMenu(NO_MENU);
    drain(M_KEYB);
    drain(M_VIEW);
    chart_.uninstall();
    group_tree::GroupFixture::TearDown();
  }

  static std::vector<Posted> drain(MBOX box) {
    std::vector<Posted> out;
    while (MSGHEADER* m = L_MBOX_Receive(box)) {
      const auto* gm = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      Posted p{gm->Cmd, 0, 0, 0};
      if (gm->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m);
        p.keys = r->keys;
        p.mailbox = r->mailbox;
      } else if (gm->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(m);
        p.keys = r->keys;
        p.mailbox = r->mailbox;
      } else if (gm->Cmd == CMD_ID_REGISTER_LAYER) {
        p.layer = static_cast<U32>(reinterpret_cast<const MSG_REGISTER_LAYER*>(m)->layer);
      } else if (gm->Cmd == CMD_ID_UNREGISTER_LAYER) {
        p.layer = static_cast<U32>(reinterpret_cast<const MSG_UNREGISTER_LAYER*>(m)->layer);
      }
      out.push_back(p);
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  static U32 u32(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
  static S32 s32(const char (&id)[5]) {
    S32 v = -999;
    H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
  // A waypoint at (x, y) with the icon.
  static U16 wp(const char* name, S32 x = 1000, S32 y = 2000, U8 icon = 0, U32 date = nav_tables::kNow) {
    WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, x, y, date, name);
    w.u8Icon = icon;
    const U16 i = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(i, 0xFFFF);
    return i;
  }
  // A track stored with its file, three points long; its slot.
  static U16 stored_track(const char* name) {
    auto* t = static_cast<TRACK*>(H_MEMORY_pvMalloc(sizeof(TRACK)));
    std::memset(static_cast<void*>(t), 0, sizeof(TRACK));
    t->header.u16Count = 3;
    t->header.u32DateTime = nav_tables::kNow;
    t->header.ptFirst = POINT{100, 200};
    t->header.ptLast = POINT{130, 260};
    t->aDelta[0] = TRACK_DELTA_DEPTH_TRIPLE{10, 20, 0};
    t->aDelta[1] = TRACK_DELTA_DEPTH_TRIPLE{20, 40, 0};
    const U16 slot = T_NAV_nAddTrack(t, nav_tables::kNow, name, FALSE);
    H_MEMORY_vFree(t);
    EXPECT_LT(slot, NAV_TRACKS);
    return slot;
  }
  static void link(U16 group, U16 item) { EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, item)); }
  // The list as it stands.
  static std::vector<U16> list() { return {g::s_u16ListIDs.begin(), g::s_u16ListIDs.begin() + g::s_u16ListCount}; }
  static std::string path_row(int i) { return std::string(g::s_strGroupPath[i]); }
  // A chain of groups `depth` deep under the root, named L1, L2, ... (another
  // prefix for a second chain); the deepest.
  U16 chain(int depth, char prefix = 'L') {
    U16 parent = root_;
    for (int i = 1; i <= depth; ++i) {
      char name[12];
      std::snprintf(name, sizeof name, "%c%d", prefix, i % 100);
      parent = group(name, parent);
    }
    return parent;
  }

  U16 root_ = 0xFFFF;
  NavmanagerHookDouble chart_;
};

}  // namespace manager_env
