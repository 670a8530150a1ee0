// Shared set-up of the tick's tests: the navigation task started on the
// virtual clock with the unit conversion, the boat's position and the leg
// being navigated written as the database items the tick reads.
#pragma once

#include <cmath>
#include <string>

#include "nav/t_nav_keys.h"
#include "nav/t_nav_tick.h"
#include "nav_env.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_twr.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"

namespace nav_test {

inline POINT at(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

inline BOOLEAN get_bool(const char (&item)[5], BOOLEAN absent = 7) {
  BOOLEAN v = absent;
  H_DATABASE_bFetchBoolean(FOURCC(item), &v, nullptr, nullptr);
  return v;
}

class TickTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
  }
  // The boat at a point, a valid fix.
  static void boat(POINT p) {
    set_s32("ILAT", p.y);
    set_s32("ILON", p.x);
  }
  static void fix() { set_u32("IPFI", 1); }
  // ZOOM IN pressed now (down or released), as the keys record it.
  static void zoom_key(KEY_STATE state) {
    MSG_KEY_CHANGE k{};
    k.key = KEY_BIT_ZOOM_IN;
    k.state = state;
    k.count = 1;
    T_NAV_vHandleKeyChange(&k);
  }
  static TRACK& track() { return *T_NAV_pGetCurrentTrackPtr(); }
  static U16 points() { return track().header.u16Count; }
  static void waypoint(U16 index, POINT p) {
    WAYPOINT& w = T_NAV_pWaypointTable()[index];
    w = WAYPOINT{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    w.pt = p;
  }
  // A two-point route from waypoint 0 to waypoint 1, navigated to its end,
  // the desired track `trk`; the boat sails north at 5 m/s.
  static void leg(POINT origin, POINT destination, float trk = 0.0f) {
    waypoint(0, origin);
    waypoint(1, destination);
    ROUTE& r = *T_NAV_pGetCurrentRoute();
    ROUTE_vSetCount(r, 2);
    r.anWaypoint[0] = 0;
    r.anWaypoint[1] = 1;
    set_u32("INIP", 1);
    set_u32("IDWP", 1);
    set_u32("IOWP", 0);
    set_float("ITRK", trk, D_HEADING);
    set_float("SNAO", 100.0f, D_DISTANCE);
    set_float("SNAA", 10.0f, D_DISTANCE);
    set_bool("SNCM", FALSE);
    set_bool("CCNC", FALSE);
    set_float("ISOG", 5.0f, D_SPEED);
    set_float("IHDG", 0.0f, D_HEADING);
  }
  // The alarm messages of one tick, "set 7, clear 13" ...
  static std::string tick_alarms() {
    alarms();
    T_NAV_vHandleUpdateTimer();
    return alarm_trace();
  }
};

}  // namespace nav_test
