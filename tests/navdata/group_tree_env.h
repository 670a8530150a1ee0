// What the group tree tests share: the tables fixture with the tree started
// on an empty unit, a double of the manager's note, builders of groups,
// waypoints, routes and tracks through the store's own operations, readers
// of chains, and the generator of test trees: nested groups on both sides,
// routes, tracks of this and other units, and the damage done to them on
// purpose (loops, self links, dangling and stray-bit ids).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "nav_tables_env.h"
#include "navdata/t_nav_group_data.h"

namespace group_tree {

using nav_tables::kNow;

inline std::vector<std::string> g_notes;

class GroupFixture : public nav_tables::TablesFixture {
 protected:
  using nav_tables::TablesFixture::TablesFixture;
  void SetUp() override {
    nav_tables::TablesFixture::SetUp();
    g_notes.clear();
    hooks_.table.setNavUIRawNoteWithTimeout = [](const char* text, U32) { g_notes.emplace_back(text); };
    hooks_.install();
    T_NAV_GROUP_DATA_vResetForTests();
  }
  void TearDown() override {
    T_NAV_vFreeNavDataBuffer();
    T_NAV_vFreeImportingBuffer();
    T_NAV_GROUP_DATA_vResetForTests();
    nav_tables::TablesFixture::TearDown();
  }


 public:
  // The tree started on whatever the tables hold.
  static U16 start() {
    recount();
    T_NAV_GROUP_DATA_vInitGroups();
    return T_NAV_GROUP_DATA_nGetRootGroup();
  }
  static GROUP_SLOT& slot(U16 id) {
    return reinterpret_cast<GROUP_SLOT*>(T_NAV_pWaypointTable())[NAV_ITEM_u16GroupIndex(id)];
  }
  static GROUP_HEADER header(const char* name, bool notShared = false, bool hide = false) {
    GROUP_HEADER h{};
    h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, hide ? TRUE : FALSE, notShared ? TRUE : FALSE);
    h.u8Icon = 1;
    h.u32DateTime = kNow;
    h.u16ParentIndex = 0xFFFF;
    h.u16FirstBodyIndex = 0xFFFF;
    std::strncpy(h.sName, name, sizeof(h.sName));
    return h;
  }
  static U16 group(const char* name, U16 parent, bool notShared = false, bool hide = false) {
    GROUP_HEADER h = header(name, notShared, hide);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(id, 0xFFFF);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
    return id;
  }
  static U16 waypoint(const char* name, bool notShared = false, S32 x = 1000, U8 kind = NAV_SLOT_WAYPOINT,
                      U32 date = kNow) {
    WAYPOINT w = nav_tables::make_waypoint(kind, notShared, x, 2000, date, name);
    const U16 i = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(i, 0xFFFF);
    return i;
  }
  static U16 route(const char* name, bool notShared, std::initializer_list<U16> points, U32 date = kNow) {
    ROUTE r = nav_tables::make_route(notShared, date, name, points);
    const U16 i = T_NAV_nAddRoute(&r);
    EXPECT_NE(i, 0xFFFF);
    return NAV_ITEM_uidRoute(i);
  }
  // A saved track's header straight into the table (no file).
  static U16 track(U16 index, U32 date = kNow) {
    TRACK_HEADER& h = T_NAV_pTrackHeaderTable()[index];
    h = TRACK_HEADER{};
    h.u16Count = 5;
    h.u32DateTime = date;
    std::snprintf(h.sName, sizeof(h.sName), "T%02u", index);
    return NAV_ITEM_uidTrack(index, T_NAV_GROUP_DATA_u16Getu7UnitID());
  }
  // The items of a group in chain order (every next id followed; each body once).
  static std::vector<U16> items(U16 group) {
    std::vector<U16> out;
    std::set<U16> seen;
    U16 body = slot(group).header.u16FirstBodyIndex;
    while (body != 0xFFFF && NAV_ITEM_bIsGroup(body) && seen.insert(NAV_ITEM_u16GroupIndex(body)).second) {
      const GROUP_BODY& b = slot(body).body;
      if (WAYPOINT_u8Status(reinterpret_cast<const WAYPOINT&>(b)) != NAV_SLOT_GROUP_BODY) break;
      for (U16 item : b.u16Item)
        if (item != 0xFFFF) out.push_back(item);
      body = b.u16NextIndex;
    }
    return out;
  }
  static std::vector<U16> bodies(U16 group) {
    std::vector<U16> out;
    std::set<U16> seen;
    U16 body = slot(group).header.u16FirstBodyIndex;
    while (body != 0xFFFF && NAV_ITEM_bIsGroup(body) && seen.insert(NAV_ITEM_u16GroupIndex(body)).second) {
      out.push_back(body);
      body = slot(body).body.u16NextIndex;
    }
    return out;
  }
  static bool holds(U16 group, U16 item) {
    for (U16 i : items(group))
      if (i == item) return true;
    return false;
  }
  static U8 kind(U16 slotIndex) { return WAYPOINT_u8Status(T_NAV_pWaypointTable()[slotIndex]); }
  static void collect() { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }
  // The three tables as bytes.
  static std::vector<U8> snapshot() {
    std::vector<U8> s(sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS + sizeof(ROUTE) * NAV_ROUTES +
                      sizeof(TRACK_HEADER) * NAV_TRACKS);
    U8* p = s.data();
    std::memcpy(p, T_NAV_pWaypointTable(), sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    p += sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS;
    std::memcpy(p, T_NAV_pRouteTable(), sizeof(ROUTE) * NAV_ROUTES);
    p += sizeof(ROUTE) * NAV_ROUTES;
    std::memcpy(p, T_NAV_pTrackHeaderTable(), sizeof(TRACK_HEADER) * NAV_TRACKS);
    return s;
  }
};

// ---- The generator of test trees ----
class TreeGen {
 public:
  explicit TreeGen(U32 seed) : rng_(seed) {}

  // A started tree: nGroups nested groups on both sides, nWaypoints
  // waypoints filed into groups of their side (or the root), routes over
  // waypoints of their side, and tracks of this unit and of another one.
  void build(int nGroups, int nWaypoints, int nRoutes, int nTracks) {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    shared_ = {root};
    locked_ = {root};
    for (int g = 0; g < nGroups; ++g) {
      const bool notShared = pick(3) == 0;
      std::vector<U16>& side = notShared ? locked_ : shared_;
      const U16 parent = side[pick(static_cast<U32>(side.size()))];
      char name[12];
      std::snprintf(name, sizeof(name), "G%d", g);
      GROUP_HEADER h = GroupFixture::header(name, notShared, pick(5) == 0);
      const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
      if (id == 0xFFFF) continue;
      T_NAV_GROUP_DATA_bAddLink(parent, id);
      side.push_back(id);
      groups_.push_back(id);
    }
    for (int w = 0; w < nWaypoints; ++w) {
      const bool notShared = pick(3) == 0;
      char name[12];
      std::snprintf(name, sizeof(name), "W%d", w);
      WAYPOINT rec = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, notShared, w * 37, w * 11, kNow, name);
      const U16 id = T_NAV_nAddWaypoint(&rec, TRUE);
      if (id == 0xFFFF) continue;
      (notShared ? lockedWps_ : sharedWps_).push_back(id);
      const std::vector<U16>& side = notShared ? locked_ : shared_;
      T_NAV_GROUP_DATA_bAddLink(side[pick(static_cast<U32>(side.size()))], id);
    }
    for (int r = 0; r < nRoutes; ++r) {
      const bool notShared = pick(3) == 0;
      const std::vector<U16>& wps = notShared ? lockedWps_ : sharedWps_;
      if (wps.empty()) continue;
      char name[20];
      std::snprintf(name, sizeof(name), "R%d", r);
      ROUTE rec = nav_tables::make_route(notShared, kNow, name, {});
      const U32 n = 1 + pick(6);
      for (U32 p = 0; p < n; ++p) rec.anWaypoint[p] = wps[pick(static_cast<U32>(wps.size()))];
      ROUTE_vSetCount(rec, n);
      const U16 index = T_NAV_nAddRoute(&rec);
      if (index == 0xFFFF) continue;
      const std::vector<U16>& side = notShared ? locked_ : shared_;
      T_NAV_GROUP_DATA_bAddLink(side[pick(static_cast<U32>(side.size()))], NAV_ITEM_uidRoute(index));
    }
    const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
    const U16 other = static_cast<U16>(unit == (31u << 6) ? (1u << 6) : unit + (1u << 6));
    for (int t = 0; t < nTracks && t < NAV_TRACKS; ++t) {
      const U16 id = GroupFixture::track(static_cast<U16>(t));
      T_NAV_GROUP_DATA_bAddLink(shared_[pick(static_cast<U32>(shared_.size()))], id);
      T_NAV_GROUP_DATA_bAddLink(shared_[pick(static_cast<U32>(shared_.size()))],
                                static_cast<U16>(NAV_ITEM_TRACK_BASE | other | t));
    }
  }

  // n damages written straight into the table, past every check of the
  // store: the state a broken flash file or an old bug leaves behind.
  void damage(int n) {
    std::vector<U16> bodySlots;
    std::vector<U16> headerSlots;
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      const U8 k = GroupFixture::kind(i);
      if (k == NAV_SLOT_GROUP_BODY) bodySlots.push_back(i);
      if (k == NAV_SLOT_GROUP_HEADER) headerSlots.push_back(i);
    }
    if (bodySlots.empty()) return;
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    for (int d = 0; d < n; ++d) {
      const U16 self = NAV_ITEM_uidGroup(bodySlots[pick(static_cast<U32>(bodySlots.size()))]);
      GROUP_BODY& b = GroupFixture::slot(self).body;
      const U16 anyBody = NAV_ITEM_uidGroup(bodySlots[pick(static_cast<U32>(bodySlots.size()))]);
      const U16 anyHeader = NAV_ITEM_uidGroup(headerSlots[pick(static_cast<U32>(headerSlots.size()))]);
      U16& pos = b.u16Item[pick(NAV_GROUP_BODY_ITEMS)];
      switch (pick(11)) {
        case 0:  // a loop: the chain runs into a body met before
          b.u16NextIndex = anyBody;
          break;
        case 1:  // a self link
          b.u16NextIndex = self;
          break;
        case 2:  // a dangling waypoint id: a free slot or a group slot
          pos = pick(2) == 0 ? free_slot() : bodySlots[pick(static_cast<U32>(bodySlots.size()))];
          break;
        case 3:  // a dangling route id
          pos = NAV_ITEM_uidRoute(free_route());
          break;
        case 4:  // a group linked a second time, maybe into itself or its own child
          pos = anyHeader;
          break;
        case 5:  // a body or the root's locked body as an item
          pos = pick(2) == 0 ? anyBody : 0xCFFF;
          break;
        case 6:  // stray bits
          pos = static_cast<U16>(pos | (pick(2) == 0 ? 0x3000 : 0x1000));
          break;
        case 7:  // any value at all
          pos = static_cast<U16>(rng_());
          break;
        case 8:  // a header's first body into another chain, or nowhere
          GroupFixture::slot(anyHeader).header.u16FirstBodyIndex =
              pick(2) == 0 ? anyBody : static_cast<U16>(0xC000 | pick(4096));
          break;
        case 9:  // a next id with stray bits or out of range
          b.u16NextIndex = static_cast<U16>(0xC000 | (0x0BB8 + pick(0x0448)));
          break;
        default:  // the root linked below a group
          pos = root;
          break;
      }
    }
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_vUpdateWaypointHashTableItem(i);
  }

  const std::vector<U16>& groups() const { return groups_; }
  U32 pick(U32 n) { return n == 0 ? 0 : static_cast<U32>(rng_() % n); }

 private:
  U16 free_slot() {
    for (int tries = 0; tries < 100; ++tries) {
      const U16 i = static_cast<U16>(pick(NAV_WAYPOINT_SLOTS));
      if (GroupFixture::kind(i) == NAV_SLOT_FREE) return i;
    }
    return 1500;
  }
  U16 free_route() {
    for (U16 i = 0; i < NAV_ROUTES; ++i)
      if (ROUTE_bIsFree(T_NAV_pRouteTable()[i])) return i;
    return 49;
  }

  std::mt19937 rng_;
  std::vector<U16> shared_;
  std::vector<U16> locked_;
  std::vector<U16> groups_;
  std::vector<U16> sharedWps_;
  std::vector<U16> lockedWps_;
};

}  // namespace group_tree
