// What the flash, journal and saved-track tests share: a root of their own
// with the four folders, the database with the system state, empty tables,
// and a current track journaled as the navigation task journals it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "navdata/nav_records.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_twr.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/system_states.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace nav_store {

struct Point {
  POINT pt;
  U16 depth;
  TRACKPOINT_TYPE type;
  bool operator==(const Point& o) const {
    return pt.x == o.pt.x && pt.y == o.pt.y && depth == o.depth && type == o.type;
  }
};

inline std::vector<Point> points_of(const TRACK& t) {
  std::vector<Point> out;
  U16 it = 0;
  POINT p{};
  U16 depth = 0;
  for (;;) {
    const TRACKPOINT_TYPE type = U_NAV_eScanTrack(&t, &it, &p, &depth);
    if (type == TRACKPOINT_INVALID) break;
    out.push_back(Point{p, depth, type});
  }
  return out;
}

inline void clear_tables() {
  std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
  std::memset(T_NAV_pRouteTable(), 0, sizeof(ROUTE) * NAV_ROUTES);
  std::memset(T_NAV_pTrackHeaderTable(), 0, sizeof(TRACK_HEADER) * NAV_TRACKS);
}

inline void set_state(U32 state) { H_DATABASE_bUpdateValueU32(FOURCC("CCST"), state, P_HIGHEST); }

// Appends a point to the current track and journals every new entry, as the
// navigation task does after each point it records. Returns the points the
// track gained (more than one when a long jump was halved).
inline int add_journaled(TRACK* t, POINT p, U16 depth, BOOLEAN gap) {
  const U16 countBefore = t->header.u16Count;
  const U16 start =
      countBefore >= 2 ? U_NAV_u16RingIndex(U_NAV_u16NewestDeltaIndex(&t->header), 1) : t->header.u16FirstDelta;
  U_NAV_vAddTrackPoint(t, p, depth, gap);
  if (countBefore == 0) {
    T_NAV_NVRAM_vAddCurrentTrackPoint(t, t->header.u16FirstDelta, 0xFFFF, FALSE);
    return 1;
  }
  const U16 newest = U_NAV_u16NewestDeltaIndex(&t->header);
  U16 index = start;
  for (int points = 1;; ++points) {
    const BOOLEAN isGap = U_NAV_bTrackDeltaIsGapPoint(t, index);
    T_NAV_NVRAM_vAddCurrentTrackPoint(t, index, newest, isGap);
    const U16 step = U_NAV_u16RingIndex(index, isGap ? 2 : 0);
    if (step == newest) return points;
    index = U_NAV_u16RingIndex(step, 1);
  }
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    set_state(STATE_NORMAL_RUN);
    T_NAV_NVRAM_vInit();
    T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
    clear_tables();
  }
  void TearDown() override {
    T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
    clear_tables();
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }
  std::string host(const std::string& unit) const { return root_.host(unit); }
  std::string folder() const { return root_.path(); }

  test_support::TempRoot root_;
};

}  // namespace nav_store
