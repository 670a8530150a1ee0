// What the waypoint, route, partition, declutter and list tests share: the
// store fixture (a root of its own, the database, empty tables) with the
// store's partition, flags and declutter tables brought back to a fresh
// start, a double of the store's hook table that counts the calls into the
// navigation task, and writers of slots and routes straight into the tables.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "nav_store_env.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_sort.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/language.h"
#include "support/hook_double.h"
#include "support/language_env.h"

namespace nav_tables {

using NavdataHookDouble = test_support::HookDouble<NAVDATA_HOOKS, NAVDATA_defaultHooks, NAVDATA_vSetHooks>;

// Calls into the navigation task, counted.
struct Calls {
  std::atomic<int> cursor{0};
  std::atomic<int> cursorArg{-2};
  std::atomic<int> lastWaypointMenu{0};
  std::atomic<int> target{0};
  std::atomic<int> grid{0};
  std::atomic<int> cursorMenu{0};
  std::atomic<int> lastRouteMenu{0};
  void reset() {
    cursor = 0;
    cursorArg = -2;
    lastWaypointMenu = 0;
    target = 0;
    grid = 0;
    cursorMenu = 0;
    lastRouteMenu = 0;
  }
};
inline Calls g_calls;

inline constexpr U32 kNow = 1700000000;  // "IDTM" of the tests

inline WAYPOINT make_waypoint(U8 kind, bool notShared, S32 x, S32 y, U32 date, const char* name) {
  WAYPOINT w{};
  w.u8StatusBits = NAV_SLOT_u8MakeByte0(kind, FALSE, notShared ? TRUE : FALSE);
  w.pt = POINT{x, y};
  w.u32DateTime = date;
  if (name != nullptr) std::strncpy(w.sName, name, sizeof(w.sName));
  return w;
}

// Writes a slot straight into the table (no flash, no declutter update).
inline void put(U16 slot, U8 kind, bool notShared, S32 x = 0, S32 y = 0, U32 date = kNow, const char* name = "W") {
  T_NAV_pWaypointTable()[slot] = make_waypoint(kind, notShared, x, y, date, name);
}

inline void fill(U16 from, U16 to, bool notShared) {
  for (U32 i = from; i <= to; ++i) put(static_cast<U16>(i), NAV_SLOT_WAYPOINT, notShared);
}

inline ROUTE make_route(bool notShared, U32 date, const char* name, std::initializer_list<U16> points) {
  ROUTE r{};
  ROUTE_vSetRtNotShared(r, notShared ? TRUE : FALSE);
  r.u32DateTime = date;
  if (name != nullptr) std::strncpy(r.sName, name, sizeof(r.sName));
  U32 n = 0;
  for (U16 p : points) r.anWaypoint[n++] = p;
  ROUTE_vSetCount(r, n);
  return r;
}

class TablesFixture : public nav_store::StoreFixture {
 protected:
  void SetUp() override {
    nav_store::StoreFixture::SetUp();
    g_calls.reset();
    hooks_.table.updateCursorWaypoint = [](U16 n) {
      ++g_calls.cursor;
      g_calls.cursorArg = n;
    };
    hooks_.table.unregisterLastWaypointMenu = [] { ++g_calls.lastWaypointMenu; };
    hooks_.table.removeTargetNow = [] { ++g_calls.target; };
    hooks_.table.removeGridNow = [] { ++g_calls.grid; };
    hooks_.table.updateCursorToWaypointMenuRegistration = [] { ++g_calls.cursorMenu; };
    hooks_.table.unregisterLastSavedRouteMenu = [] { ++g_calls.lastRouteMenu; };
    hooks_.install();
    H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), kNow, P_NORMAL);
    fresh_store();
  }
  void TearDown() override {
    clear_all();
    fresh_store();
    hooks_.uninstall();
    language_env::set_language(LANGUAGE_ENGLISH);
    nav_store::StoreFixture::TearDown();
  }
  static void clear_all() {
    nav_store::clear_tables();
    std::memset(T_NAV_TWR_pu16GetWaypointsHash(), 0, sizeof(U16) * NAV_WAYPOINT_SLOTS);
  }
  // Flags off, counts and partition from the tables as they stand, both
  // declutter tables rescanned.
  static void fresh_store() {
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    recount();
  }
  static void recount() {
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  }
  bool waypoint_file(U16 slot) const {
    char name[64];
    std::snprintf(name, sizeof(name), "%s/%d", NAV_WPTS_DIR, slot);
    return ::access(host(name).c_str(), F_OK) == 0;
  }
  bool route_file(U16 slot) const {
    char name[64];
    std::snprintf(name, sizeof(name), "%s/%d", NAV_ROUTES_DIR, slot);
    return ::access(host(name).c_str(), F_OK) == 0;
  }

  NavdataHookDouble hooks_;
};

}  // namespace nav_tables
