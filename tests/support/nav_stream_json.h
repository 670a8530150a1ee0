// Test data: the description of a navigation stream file for our own
// writer (tools/navfiles/make_navfiles.py).
#pragma once

#include <string>

namespace test_support {

// A stream file at `path`: the root group, a group, waypoints and the route
// "HOME RUN"; with `track` a track in front of them, with `back_route` the
// route "BACK" after them.
inline std::string nav_stream_json(const std::string& path, bool track, bool back_route) {
  return R"([{"kind": "stream", "path": ")" + path + R"(", "records": [)" +
         std::string(track ? R"(
    {"index": 3, "record": {"type": "track", "count": 4, "first": 0, "date": 1600000000,
      "first_pt": [100, -200], "last_pt": [400, 100], "lower_left": [100, -200], "upper_right": [400, 100],
      "name": "MORNING", "entries": [[0, 100, 100, 300], [1, 100, 100, 310], [2, 100, 100, 320]]}},)"
                           : "") +
         R"(
    {"index": 0, "record": {"type": "waypoint", "status": 16, "icon": 1, "parent": 65535, "first_body": 49153,
      "name": "Home"}},
    {"index": 1, "record": {"type": "waypoint", "status": 17, "next": 53247, "items": [49154, 5, 34816]}},
    {"index": 2, "record": {"type": "waypoint", "status": 16, "icon": 1, "date": 1700000000, "parent": 49152,
      "first_body": 49155, "name": "LAKE"}},
    {"index": 3, "record": {"type": "waypoint", "status": 17, "next": 65535, "items": [6, 34817]}},
    {"index": 5, "record": {"type": "waypoint", "icon": 3, "depth": 1234, "date": 1593879057, "x": -1234567,
      "y": 7654321, "name": "PIKE BAY"}},
    {"index": 6, "record": {"type": "waypoint", "byte0": 3, "icon": 30, "date": 1593879058, "x": 5, "y": 6,
      "name": "MOB"}},
    {"index": 2999, "record": {"type": "waypoint", "byte0": 145, "next": 65535, "status": 17}},
    {"index": 0, "record": {"type": "route", "date": 1700000000, "name": "HOME RUN", "points": [5, 6]}})" +
         std::string(back_route ? R"(,
    {"index": 1, "record": {"type": "route", "date": 1700000001, "name": "BACK", "points": [6, 5, 6]}})"
                                : "") +
         R"(
  ]}])";
}

}  // namespace test_support
