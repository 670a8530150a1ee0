// The navigation store's three tables as one block of bytes, so a fuzz
// target can start every input from the same store.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/types.h"

namespace fuzz_nav {

constexpr size_t kWpBytes = sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS;
constexpr size_t kRtBytes = sizeof(ROUTE) * NAV_ROUTES;
constexpr size_t kTrBytes = sizeof(TRACK_HEADER) * NAV_TRACKS;

inline std::vector<U8> snapshot() {
  std::vector<U8> s(kWpBytes + kRtBytes + kTrBytes);
  std::memcpy(s.data(), T_NAV_pWaypointTable(), kWpBytes);
  std::memcpy(s.data() + kWpBytes, T_NAV_pRouteTable(), kRtBytes);
  std::memcpy(s.data() + kWpBytes + kRtBytes, T_NAV_pTrackHeaderTable(), kTrBytes);
  return s;
}

inline void restore(const std::vector<U8>& s) {
  std::memcpy(T_NAV_pWaypointTable(), s.data(), kWpBytes);
  std::memcpy(T_NAV_pRouteTable(), s.data() + kWpBytes, kRtBytes);
  std::memcpy(T_NAV_pTrackHeaderTable(), s.data() + kWpBytes + kRtBytes, kTrBytes);
}

}  // namespace fuzz_nav
