// What the record stream and card export tests share: the group fixture with
// a filled store (groups, waypoints of both sides, a man-overboard point, a
// hidden point with icon 45, routes, saved tracks with their files), the
// whole stream pulled from a filler, records built by hand, the store's
// records written as the lines of tools/navfiles/read_navstream.py, and that
// reader run on a file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "group_tree_env.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_data_stream.h"
#include "navdata/u_nav_track.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/test_paths.h"

namespace nav_stream {

using group_tree::GroupFixture;
using nav_tables::kNow;

// TRUE when no task holds RES_NAV_DATA, this thread included (one try;
// a level taken is given back at once).
inline bool nav_lock_free() {
  const S32 r = L_MUTEX_Lock(RES_NAV_DATA);
  if (r == 0 || r == -23) L_MUTEX_Unlock(RES_NAV_DATA);
  return r == 0;
}

// The whole stream of a started filler, segment by segment.
template <class FILL>
std::vector<std::vector<U8>> pull(FILL fill) {
  std::vector<std::vector<U8>> segments;
  for (int guard = 0; guard < 100000; ++guard) {
    std::vector<U8> s(NAV_STREAM_SEGMENT_BYTES, 0xEE);
    const U32 n = fill(s.data());
    if (n == 0) break;
    s.resize(n);
    segments.push_back(std::move(s));
  }
  return segments;
}

inline std::vector<U8> joined(const std::vector<std::vector<U8>>& segments) {
  std::vector<U8> all;
  for (const auto& s : segments) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// A record: header and body in host order, made big-endian; `size` as the
// header declares it.
inline std::vector<U8> record(U8 type, U16 index, const void* body, U32 bytes, U16 size) {
  std::vector<U8> r(sizeof(NAV_DATA_STRUCTURE_HEADER) + bytes);
  NAV_DATA_STRUCTURE_HEADER h{type, NAV_DATA_VERSION, size, index, 0};
  std::memcpy(r.data(), &h, sizeof(h));
  if (bytes != 0) std::memcpy(r.data() + sizeof(h), body, bytes);
  T_NAV_DATA_vHostToBigEndian(r.data(), bytes);
  return r;
}
inline std::vector<U8> waypoint_record(U16 index, const WAYPOINT& w) {
  return record(NAV_DATA_TYPE_WAYPOINT, index, &w, sizeof(w), NAV_DATA_WAYPOINT_RECORD_BYTES);
}
inline std::vector<U8> route_record(U16 index, const ROUTE& r) {
  return record(NAV_DATA_TYPE_ROUTE, index, &r, sizeof(r), NAV_DATA_ROUTE_RECORD_BYTES);
}
inline std::vector<U8> track_record(U16 index, const TRACK& t) {
  return record(NAV_DATA_TYPE_TRACK, index, &t, sizeof(t), 0);
}
// `bytes` bytes that read as one record the receiver drops (a waypoint
// header declaring that size), at least 8.
inline std::vector<U8> dropped_record(U16 bytes) {
  std::vector<U8> r(bytes, 0x55);
  r[0] = NAV_DATA_TYPE_WAYPOINT;
  r[1] = NAV_DATA_VERSION;
  r[2] = static_cast<U8>(bytes >> 8);
  r[3] = static_cast<U8>(bytes);
  return r;
}

inline void append(std::vector<U8>& to, const std::vector<U8>& more) { to.insert(to.end(), more.begin(), more.end()); }

// A track of n points from (x, y), 300 m apart, depths 100 cm on.
inline std::unique_ptr<TRACK> make_track(int n, S32 x, S32 y, const char* name) {
  std::unique_ptr<TRACK> t(new TRACK{});
  U_NAV_vClearTrack(&t->header);
  for (int i = 0; i < n; ++i)
    U_NAV_vAddTrackPoint(t.get(), POINT{x + 300 * i, y + 200 * i}, static_cast<U16>(100 + i), FALSE);
  std::strncpy(t->header.sName, name, sizeof(t->header.sName));
  return t;
}

// ---- The lines of the reader ----
inline std::string hex(const char* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof(b), "%02x", static_cast<U8>(p[i]));
    s += b;
  }
  return s;
}

inline std::string slot_line(U16 index, const WAYPOINT& w) {
  char line[512];
  const U8 kind = WAYPOINT_u8Status(w);
  if (kind == NAV_SLOT_GROUP_HEADER) {
    GROUP_HEADER h;
    std::memcpy(&h, &w, sizeof(h));
    std::snprintf(line, sizeof(line), "G %u byte0=%u icon=%u date=%u parent=%u first=%u name=%s", index, h.u8StatusBits,
                  h.u8Icon, h.u32DateTime, h.u16ParentIndex, h.u16FirstBodyIndex, hex(h.sName, 12).c_str());
    return line;
  }
  if (kind == NAV_SLOT_GROUP_BODY) {
    GROUP_BODY b;
    std::memcpy(&b, &w, sizeof(b));
    std::string items;
    for (U16 i : b.u16Item) items += (items.empty() ? "" : ",") + std::to_string(i);
    std::snprintf(line, sizeof(line), "B %u byte0=%u next=%u items=%s", index, b.u8StatusBits, b.u16NextIndex,
                  items.c_str());
    return line;
  }
  std::snprintf(line, sizeof(line), "W %u byte0=%u icon=%u depth=%u date=%u x=%d y=%d name=%s", index, w.u8StatusBits,
                w.u8Icon, w.u16Depth, w.u32DateTime, w.pt.x, w.pt.y, hex(w.sName, 12).c_str());
  return line;
}

inline std::string route_line(U16 index, const ROUTE& r) {
  std::string points;
  const U32 n = ROUTE_nCount(r) < NAV_ROUTE_POINTS ? ROUTE_nCount(r) : NAV_ROUTE_POINTS;
  for (U32 i = 0; i < n; ++i) points += (i ? "," : "") + std::to_string(r.anWaypoint[i]);
  char line[512];
  std::snprintf(line, sizeof(line), "R %u count=%u hide=%d notshared=%d date=%u name=%s points=%s", index,
                ROUTE_nCount(r), ROUTE_bHide(r) ? 1 : 0, ROUTE_bRtNotShared(r) ? 1 : 0, r.u32DateTime,
                hex(r.sName, 20).c_str(), points.c_str());
  return line;
}

inline std::string track_line(U16 index, const TRACK& t) {
  const TRACK_HEADER& h = t.header;
  std::string entries;
  const U32 n = h.u16Count < NAV_TRACK_RING_ENTRIES ? h.u16Count : NAV_TRACK_RING_ENTRIES;
  for (U32 i = 0; i < n; ++i) {
    entries += (i ? "," : "") + std::to_string(t.aDelta[i].x) + ":" + std::to_string(t.aDelta[i].y) + ":" +
               std::to_string(t.aDelta[i].u16Depth);
  }
  char head[512];
  std::snprintf(head, sizeof(head),
                "T %u count=%u first=%u date=%u pts=%d,%d,%d,%d,%d,%d,%d,%d name=%s entries=", index, h.u16Count,
                h.u16FirstDelta, h.u32DateTime, h.ptFirst.x, h.ptFirst.y, h.ptLast.x, h.ptLast.y, h.ptLowerLeft.x,
                h.ptLowerLeft.y, h.ptUpperRight.x, h.ptUpperRight.y, hex(h.sName, 20).c_str());
  return head + entries;
}

// The reader's lines for a file.
inline std::vector<std::string> read_with_python(const std::string& path) {
  const std::string cmd =
      "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/navfiles/read_navstream.py '" + path + "'";
  std::vector<std::string> lines;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return lines;
  std::string cur;
  int c;
  while ((c = std::fgetc(p)) != EOF) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  ::pclose(p);
  return lines;
}

class StreamFixture : public GroupFixture {
 protected:
  void TearDown() override {
    T_NAV_DATA_vFillBufferAbort();
    T_NAV_DATA_vSaveBufferFree();
    GroupFixture::TearDown();
  }

 public:
  // A saved track with its file, at the lowest free slot.
  static U16 saved_track(int n, S32 x, const char* name) {
    auto t = make_track(n, x, 5000, name);
    const U16 i = T_NAV_nAddTrack(t.get(), kNow, name, TRUE);
    EXPECT_NE(i, 0xFFFF);
    return i;
  }
  // The store of most tests: the tree started, a group with waypoints, a
  // locked-side group, a man-overboard point, a hidden waypoint with icon 45,
  // two routes and two saved tracks.
  void fill_store() {
    const U16 root = start();
    const U16 lake = group("LAKE", root);
    const U16 mine = group("MINE", root, true);
    pike_ = waypoint("PIKE", false, 1000);
    bass_ = waypoint("BASS", false, 2000);
    secret_ = waypoint("SECRET", true, 3000);
    mob_ = waypoint("MOB", false, 4000, NAV_SLOT_MOB_WAYPOINT);
    hidden_ = waypoint("ICON45", false, 5000);
    WAYPOINT* h = &T_NAV_pWaypointTable()[hidden_];
    h->u8Icon = 45;
    WAYPOINT_vSetHide(*h, TRUE);
    T_NAV_GROUP_DATA_bAddLink(lake, pike_);
    T_NAV_GROUP_DATA_bAddLink(lake, bass_);
    T_NAV_GROUP_DATA_bAddLink(mine, secret_);
    T_NAV_GROUP_DATA_bAddLink(root, mob_);
    T_NAV_GROUP_DATA_bAddLink(root, hidden_);
    run_ = route("RUN", false, {pike_, bass_, mob_});
    T_NAV_GROUP_DATA_bAddLink(lake, run_);
    back_ = route("BACK", false, {bass_, pike_});
    T_NAV_GROUP_DATA_bAddLink(root, back_);
    trackA_ = saved_track(40, 100000, "MORNING");
    trackB_ = saved_track(3, -200000, "EVENING");
    T_NAV_GROUP_DATA_bAddLink(root, NAV_ITEM_uidTrack(trackA_, T_NAV_GROUP_DATA_u16Getu7UnitID()));
    T_NAV_GROUP_DATA_bAddLink(lake, NAV_ITEM_uidTrack(trackB_, T_NAV_GROUP_DATA_u16Getu7UnitID()));
  }
  // The lines of the stream with groups: tracks, slots, routes (and the end
  // the reader sees after them).
  static std::vector<std::string> store_lines(bool tracks, bool groups) {
    std::vector<std::string> lines;
    if (tracks) {
      for (U16 i = 0; i < NAV_TRACKS; ++i) {
        if (T_NAV_pTrackHeaderTable()[i].u16Count == 0) continue;
        const TRACK* t = T_NAV_NVRAM_pLoadTrack(i);
        lines.push_back(track_line(i, *t));
        T_NAV_NVRAM_vReleaseTrack();
      }
    }
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      WAYPOINT w = T_NAV_pWaypointTable()[i];
      const U8 k = WAYPOINT_u8Status(w);
      const bool point = k == NAV_SLOT_WAYPOINT || k == NAV_SLOT_MOB_WAYPOINT;
      const bool groupSlot = k == NAV_SLOT_GROUP_HEADER || k == NAV_SLOT_GROUP_BODY;
      if (!point && !(groups && groupSlot)) continue;
      if (!groups) {
        WAYPOINT_vSetHide(w, FALSE);
        if (w.u8Icon > 30) w.u8Icon = 0;
      }
      lines.push_back(slot_line(i, w));
    }
    for (U16 i = 0; i < NAV_ROUTES; ++i)
      if (!ROUTE_bIsFree(T_NAV_pRouteTable()[i])) lines.push_back(route_line(i, T_NAV_pRouteTable()[i]));
    return lines;
  }

  U16 pike_ = 0, bass_ = 0, secret_ = 0, mob_ = 0, hidden_ = 0, run_ = 0, back_ = 0, trackA_ = 0, trackB_ = 0;
};

}  // namespace nav_stream
