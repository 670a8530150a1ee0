// Shared set-up of the tests of route travel, the go-to menus, the hot menus
// and the small navigation actions: saved routes w0 ... wN-1 made through
// the store, the boat away from every point, and the menu traffic read back
// as whole messages.
#pragma once

#include <string>
#include <vector>

#include "active_env.h"
#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_route_travel.h"
#include "nav/t_nav_small.h"
#include "navdata/navdata_hooks.h"
#include "ui/t_menu_phrases.h"

namespace nav_test {

using NavdataHookDouble = test_support::HookDouble<NAVDATA_HOOKS, NAVDATA_defaultHooks, NAVDATA_vSetHooks>;

// One message to the menu task, kept whole enough to check.
struct MenuMsg {
  CMD_ID cmd;
  MENU_TITLE title;  // the item, or the menu activated
  MENU_TITLE menu;   // the tab or floating menu of an item
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  MENU_PRIORITY priority;
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
  const ICON* icon;
  MENU_USER_LEVEL level;
  std::vector<MENU_TITLE> list;  // the names an info menu shows
  BOOLEAN altName;
  std::string alt;
};

class GoToTest : public ActiveTest {
 protected:
  void SetUp() override {
    ActiveTest::SetUp();
    reset();
    boat_ = at(45.0, 10.0);
    boat_at(boat_);
    set_u32("IDTM", 1750000000u);
    // The route menus of the end of navigation are this module's.
    hooks_.table.routesUnderCursorSlot = T_NAV_s32RoutesUnderCursorSlot;
    hooks_.table.registerRoutesUnderCursorMenu = T_NAV_vRegister_Routes_Under_Cursor_Menu;
    hooks_.table.unregisterRoutesUnderCursorMenu = T_NAV_vUnregister_Routes_Under_Cursor_Menu;
    hooks_.table.travelRoute = T_NAV_vTravelRoute;
    hooks_.install();
    clear_all();
    good();
    bad();
  }
  void TearDown() override {
    hooks_.uninstall();
    reset();
    clear_all();
    ActiveTest::TearDown();
  }
  static void reset() {
    T_NAV_vResetRouteTravelForTests();
    T_NAV_vResetHotMenusForTests();
    T_NAV_vClearGoToMenu();
  }
  // Waypoint w_i of a route: north-east of the boat, never at it.
  POINT point(U32 i) const { return POINT{boat_.x + 2000 * static_cast<S32>(i + 1), boat_.y + 3000}; }
  // A saved route through the store of the waypoints at the slots, named.
  static U16 saved_route(const std::vector<U16>& slots, const char* name) {
    ROUTE r{};
    for (size_t i = 0; i < slots.size(); ++i) r.anWaypoint[i] = slots[i];
    ROUTE_vSetCount(r, static_cast<U32>(slots.size()));
    std::strncpy(r.sName, name, NAV_ROUTE_NAME_BYTES);
    return T_NAV_nAddRoute(&r);
  }
  // Waypoints w0 ... wN-1 at the slots first ..., and their route.
  U16 route_of(U32 n, const char* name, U16 first = 100) {
    std::vector<U16> slots;
    for (U32 i = 0; i < n; ++i) {
      const U16 w = static_cast<U16>(first + i);
      put_waypoint(w, point(i), ("W" + std::to_string(i)).c_str());
      slots.push_back(w);
    }
    return saved_route(slots, name);
  }
  static std::vector<MenuMsg> menu_msgs() {
    std::vector<MenuMsg> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      MenuMsg m{};
      m.cmd = g->Cmd;
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM || g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
        const auto* a = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
        m.title = a->descriptor.pMenuName;
        m.menu = a->pTabName;
        m.view = a->view;
        m.split = a->splitType;
        m.priority = a->descriptor.menuPriority;
        m.control = a->descriptor.control;
        m.parameters = a->descriptor.parameters;
        m.icon = a->pMenuIcon;
        m.level = a->descriptor.menuUserLevel;
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* r = reinterpret_cast<const MSG_REMOVE_MENU*>(msg);
        m.title = r->pMenuName;
        m.menu = r->pTabName;
        m.view = r->view;
        m.split = r->splitType;
      } else if (g->Cmd == CMD_ID_ACTIVATE_INFO_MENU) {
        const auto* a = reinterpret_cast<const MSG_ACTIVATE_INFO_MENU*>(msg);
        m.title = a->pInfoMenuName;
        m.list.assign(a->pActiveMenus, a->pActiveMenus + a->u8numActiveMenus);
        m.altName = a->bDisplayAltName;
        m.alt = a->aStrAltName;
      } else if (g->Cmd == CMD_ID_ACTIVATE_FLOATING_MENU) {
        m.title = reinterpret_cast<const MSG_ACTIVATE_FLOATING_MENU*>(msg)->pFloatingMenuName;
      } else if (g->Cmd == CMD_ID_REGISTER_FLOATING_MENU) {
        m.title = reinterpret_cast<const MSG_ADD_FLOATING_MENU*>(msg)->pFloatingMenuName;
      }
      out.push_back(m);
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  static std::vector<MenuMsg> of(const std::vector<MenuMsg>& all, CMD_ID cmd, MENU_TITLE title = nullptr) {
    std::vector<MenuMsg> out;
    for (const MenuMsg& m : all)
      if (m.cmd == cmd && (title == nullptr || m.title == title)) out.push_back(m);
    return out;
  }
  static std::vector<U16> saved_points(U16 route) {
    std::vector<U16> v;
    const ROUTE* r = T_NAV_pGetRoute(route);
    for (U32 i = 0; r != nullptr && i < ROUTE_nCount(*r); ++i) v.push_back(r->anWaypoint[i]);
    return v;
  }
  // The current route without its origin.
  static std::vector<U16> travelled() {
    std::vector<U16> v = route_points();
    if (!v.empty()) v.erase(v.begin());
    return v;
  }
  static double brg(POINT a, POINT b) {
    DOUBLE d = 0;
    nv_RouteAngle(&a, &b, &d);
    return d;
  }
  // Neither click since the last look.
  static bool no_click() { return !good() && !bad(); }
  POINT boat_{};
};

}  // namespace nav_test
