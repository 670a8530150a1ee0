// The navigation records: their byte layouts, the flag bits read through the
// accessors, the slot kinds and the item ids.
#include <gtest/gtest.h>

#include <cstring>

#include "navdata/nav_records.h"

namespace {

// The low six bits of byte 0 hold the slot kind, 0x40 is the hide flag and 0x80 the locked flag.
// So 0xC1 reads as kind 1 with both flags, and 0x91 as kind 0x11 with the lock alone.
TEST(NavRecords, Byte0OfAWaypointSlot) {
  struct Case {
    U8 byte0;
    U8 kind;
    BOOLEAN hide, locked, waypoint, group;
  };
  const Case cases[] = {
      {0xC1, NAV_SLOT_WAYPOINT, TRUE, TRUE, TRUE, FALSE},     // hidden, locked waypoint
      {0x91, NAV_SLOT_GROUP_BODY, FALSE, TRUE, FALSE, TRUE},  // locked group body
      {0x10, NAV_SLOT_GROUP_HEADER, FALSE, FALSE, FALSE, TRUE},
      {0x7F, NAV_SLOT_GROUP_ALLOCATED, TRUE, FALSE, FALSE, TRUE},
      {0x43, NAV_SLOT_MOB_WAYPOINT, TRUE, FALSE, TRUE, FALSE},
      {0x02, NAV_SLOT_TEMPORARY_WAYPOINT, FALSE, FALSE, TRUE, FALSE},
      {0x80, NAV_SLOT_FREE, FALSE, TRUE, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    WAYPOINT w{};
    // The byte as it lies in a flash file.
    std::memcpy(&w, &c.byte0, 1);
    EXPECT_EQ(WAYPOINT_u8Status(w), c.kind) << std::hex << int{c.byte0};
    EXPECT_EQ(WAYPOINT_bHide(w), c.hide) << std::hex << int{c.byte0};
    EXPECT_EQ(WAYPOINT_bWpNotShared(w), c.locked) << std::hex << int{c.byte0};
    // The slot predicates take the whole byte, not the extracted kind, so they must ignore the
    // flags themselves: 0x43 passes as a waypoint although its hide bit is set.
    EXPECT_EQ(NAV_SLOT_bIsWaypoint(c.byte0), c.waypoint) << std::hex << int{c.byte0};
    EXPECT_EQ(NAV_SLOT_bIsGroupSlot(c.byte0), c.group) << std::hex << int{c.byte0};
    // The reverse direction: packing the kind and the two flags has to give back the same byte,
    // which catches a mask that differs between reader and builder.
    EXPECT_EQ(NAV_SLOT_u8MakeByte0(c.kind, c.hide, c.locked), c.byte0);
  }
  // A temporary waypoint counts as a waypoint in the table above but not as a persisted one. 0x83
  // is kind 3 with the locked flag, which does not affect the answer.
  EXPECT_EQ(NAV_SLOT_bIsPersistedWaypoint(0x02), FALSE);
  EXPECT_EQ(NAV_SLOT_bIsPersistedWaypoint(0x83), TRUE);
  EXPECT_EQ(NAV_SLOT_bIsUsed(0xC0), FALSE) << "flags alone do not use a slot";
}

// Each setter rewrites only its own bits of the shared byte. The steps build on one another, so
// their order matters: every expected value includes what the earlier calls left behind.
TEST(NavRecords, WaypointSettersKeepTheOtherBits) {
  WAYPOINT w{};
  WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
  WAYPOINT_vSetWpNotShared(w, TRUE);
  WAYPOINT_vSetHide(w, TRUE);
  EXPECT_EQ(w.u8StatusBits, 0xC1);
  WAYPOINT_vSetHide(w, FALSE);
  EXPECT_EQ(w.u8StatusBits, 0x81);
  WAYPOINT_vSetStatus(w, NAV_SLOT_GROUP_BODY);
  EXPECT_EQ(w.u8StatusBits, 0x91);
  // 0xFF is cut to 0x3F before it is merged. The locked bit stays set and the hide bit stays
  // clear, giving 0x80 | 0x3F = 0xBF; without the cut, hide would be switched on.
  WAYPOINT_vSetStatus(w, 0xFF);  // only six bits are the kind
  EXPECT_EQ(w.u8StatusBits, 0xBF);
}

// Pins the field offsets and the little-endian order: status at 0, icon at 1, depth at 2, date at
// 4, the two coordinates at 8 and 12, the name from 16. A reordered or padded field would shift
// the bytes and fail the comparison.
TEST(NavRecords, LayoutOfAWaypointInBytes) {
  WAYPOINT w{};
  w.u8StatusBits = 0xC1;
  w.u8Icon = FISH1_ICON;
  w.u16Depth = 0x1234;
  w.u32DateTime = 0x01020304;
  // A small negative and the largest positive value show that the coordinates are signed 32-bit:
  // -2 lies as FE FF FF FF, and 0x7FFFFFFF as FF FF FF 7F.
  w.pt = {-2, 0x7FFFFFFF};
  // The twelve letters fill bytes 16 to 27 with no terminating zero, so the name must be read by
  // length and not as a C string.
  std::memcpy(w.sName, "ABCDEFGHIJKL", 12);
  U8 bytes[28];
  std::memcpy(bytes, &w, sizeof bytes);
  const U8 expected[28] = {0xC1, 3,    0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0x7F, 'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L'};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
}

// Bit 31 of the count word is the not-shared flag, bit 30 the hide flag, and the low 30 bits the
// count. A route slot is free only when both count and date are zero; the hide flag plays no part.
TEST(NavRecords, RouteCountWord) {
  ROUTE r{};
  r.u32CountBits = ROUTE_HIDE_BIT;
  EXPECT_EQ(ROUTE_bIsFree(r), TRUE) << "the hide bit alone with date 0 is a free slot";
  EXPECT_EQ(ROUTE_bHide(r), TRUE);
  EXPECT_EQ(ROUTE_nCount(r), 0u);
  r.u32CountBits = 0;
  r.u32DateTime = 1700000000;
  EXPECT_EQ(ROUTE_bIsFree(r), FALSE) << "count 0 with a date is used";
  r.u32DateTime = 0;
  // The other half of the rule: with the date back at 0, a count of 50 alone makes the slot used.
  ROUTE_vSetCount(r, 50);
  EXPECT_EQ(ROUTE_bIsFree(r), FALSE);

  ROUTE s{};
  ROUTE_vSetCount(s, 7);
  ROUTE_vSetRtNotShared(s, TRUE);
  ROUTE_vSetHide(s, TRUE);
  EXPECT_EQ(s.u32CountBits, 0xC0000007u);
  EXPECT_EQ(ROUTE_nCount(s), 7u);
  EXPECT_EQ(ROUTE_bRtNotShared(s), TRUE);
  // The sum is 0x40000004, whose bit 30 would land on the hide flag. Masking to 30 bits leaves 4,
  // the value seen below once both flags are cleared.
  ROUTE_vSetCount(s, 0x3FFFFFFFu + 5u);  // a count never spills into the flags
  EXPECT_EQ(s.u32CountBits & 0xC0000000u, 0xC0000000u);
  ROUTE_vSetHide(s, FALSE);
  ROUTE_vSetRtNotShared(s, FALSE);
  EXPECT_EQ(s.u32CountBits, 4u);
  // The word as it lies little-endian in a file.
  U8 bytes[4] = {0x02, 0x00, 0x00, 0x80};
  ROUTE t{};
  std::memcpy(&t.u32CountBits, bytes, 4);
  EXPECT_EQ(ROUTE_nCount(t), 2u);
  EXPECT_EQ(ROUTE_bRtNotShared(t), TRUE);
  EXPECT_EQ(ROUTE_bHide(t), FALSE);
}

TEST(NavRecords, TrackRingAndGapMarkers) {
  static TRACK track;  // 128 KiB: not on the stack
  // The address of the last ring entry checks two things at once: a 60-byte header and 6-byte
  // entries without padding. Either one changing moves this offset.
  EXPECT_EQ(reinterpret_cast<U8*>(&track.aDelta[NAV_TRACK_RING_ENTRIES - 1]) - reinterpret_cast<U8*>(&track),
            60 + 6 * (NAV_TRACK_RING_ENTRIES - 1));
  const TRACK_DELTA_DEPTH_TRIPLE first{NAV_GAP_FIRST, NAV_GAP_FIRST, 0};
  const TRACK_DELTA_DEPTH_TRIPLE second{NAV_GAP_SECOND, NAV_GAP_SECOND, 0};
  const TRACK_DELTA_DEPTH_TRIPLE step{100, -200, 350};
  // A gap is recognised from two consecutive entries, in this order, so a reader has to look at
  // the following entry before treating the first as a step.
  EXPECT_TRUE(NAV_bIsGapMarker(first, second));
  EXPECT_FALSE(NAV_bIsGapMarker(first, step)) << "(32767, 32767) before an ordinary entry is a step";
  EXPECT_FALSE(NAV_bIsGapMarker(step, second));
  // Only one coordinate holds the second marker value here; both must match for the pair to be a
  // gap.
  const TRACK_DELTA_DEPTH_TRIPLE half{NAV_GAP_SECOND, 5, 0};
  EXPECT_FALSE(NAV_bIsGapMarker(first, half));
}

// The word packs the index in bits 0-15, a reserved field in bits 16-25, the route end from bit 26
// and the iwaker end from bit 28. The type sits outside the word, in a separate member.
TEST(NavRecords, SelectablePointWord) {
  const ST_POINT_TYPE_INDEX p = POINT_INDEX_make(NAV_POINT_ROUTE, 49, NAV_ROUTE_TO_END, 3);
  EXPECT_EQ(p.u32Bits, 49u | (2u << 26) | (3u << 28));
  EXPECT_EQ(POINT_INDEX_nIndex(p), 49);
  EXPECT_EQ(POINT_INDEX_nRouteStartEnd(p), NAV_ROUTE_TO_END);
  EXPECT_EQ(POINT_INDEX_nIwakerStartEnd(p), 3);
  EXPECT_EQ(POINT_INDEX_nReserved(p), 0);
  EXPECT_EQ(POINT_INDEX_nType(p), NAV_POINT_ROUTE);
  // All bits set shows the width of each field: 0xFFFF for the index and 0x3FF for the ten
  // reserved bits. The type 0xF1 reads as 1, so its high four bits are ignored.
  ST_POINT_TYPE_INDEX q{0xFFFFFFFFu, 0xF1};
  EXPECT_EQ(POINT_INDEX_nIndex(q), 0xFFFF);
  EXPECT_EQ(POINT_INDEX_nReserved(q), 0x3FF);
  EXPECT_EQ(POINT_INDEX_nType(q), 1);
}

TEST(NavItemIds, TestsAndIndexes) {
  // The unit id occupies bits 6-10 of a track id and is passed already shifted. Here it is 0x140,
  // so track 49 of this unit is 0x8171.
  constexpr U16 kUnit = 5 << 6;
  struct Case {
    NAV_ITEM_UID id;
    BOOLEAN waypoint, route, track, group;
    U16 index;  // of the one kind that passes
  };
  // The top two bits pick the family: 00 waypoint, 10 route or track, 11 group, while 01 matches
  // nothing. Within 10, bit 11 set means a route and clear means a track. 0xCFFF is a special case
  // that maps to 2999, but 0xFFFF, with the same low twelve bits, is no group.
  const Case cases[] = {
      {0x0000, TRUE, FALSE, FALSE, FALSE, 0},
      {0x0BB7, TRUE, FALSE, FALSE, FALSE, 2999},  // 2999, the last slot
      {0x0BB8, FALSE, FALSE, FALSE, FALSE, 0},    // 3000
      {0x1005, TRUE, FALSE, FALSE, FALSE, 5},     // bits 12-13 are not index bits
      {0x3BB7, TRUE, FALSE, FALSE, FALSE, 2999},
      {0x8800, FALSE, TRUE, FALSE, FALSE, 0},
      {0x8831, FALSE, TRUE, FALSE, FALSE, 49},
      {0x8832, FALSE, FALSE, FALSE, FALSE, 0},  // route 50
      {0x9805, FALSE, TRUE, FALSE, FALSE, 5},   // bit 12 is not an index bit
      {0xB831, FALSE, TRUE, FALSE, FALSE, 49},
      {static_cast<NAV_ITEM_UID>(0x8000 | kUnit | 0), FALSE, FALSE, TRUE, FALSE, 0},
      {static_cast<NAV_ITEM_UID>(0x8000 | kUnit | 49), FALSE, FALSE, TRUE, FALSE, 49},
      {static_cast<NAV_ITEM_UID>(0x8000 | kUnit | 50), FALSE, FALSE, FALSE, FALSE, 0},
      {static_cast<NAV_ITEM_UID>(0x8000 | (6 << 6) | 3), FALSE, FALSE, FALSE, FALSE, 0},  // another unit's
      {static_cast<NAV_ITEM_UID>(0x9000 | kUnit | 3), FALSE, FALSE, FALSE, FALSE, 0},     // bit 12 set
      {0xC000, FALSE, FALSE, FALSE, TRUE, 0},
      {0xCBB7, FALSE, FALSE, FALSE, TRUE, 2999},
      {0xCFFF, FALSE, FALSE, FALSE, TRUE, 2999},  // the root's locked-side body
      {0xCBB8, FALSE, FALSE, FALSE, FALSE, 0},
      {0xD005, FALSE, FALSE, FALSE, TRUE, 5},
      {0xFFFF, FALSE, FALSE, FALSE, FALSE, 0},
      {0x4000, FALSE, FALSE, FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NAV_ITEM_bIsWaypoint(c.id), c.waypoint) << std::hex << c.id;
    EXPECT_EQ(NAV_ITEM_bIsRoute(c.id), c.route) << std::hex << c.id;
    EXPECT_EQ(NAV_ITEM_bIsTrack(c.id, kUnit), c.track) << std::hex << c.id;
    EXPECT_EQ(NAV_ITEM_bIsGroup(c.id), c.group) << std::hex << c.id;
    // An index is compared only when its test passed, since the index functions are meant to be
    // called after the matching test.
    if (c.waypoint) {
      EXPECT_EQ(NAV_ITEM_u16WaypointIndex(c.id), c.index) << std::hex << c.id;
    }
    if (c.route) {
      EXPECT_EQ(NAV_ITEM_u16RouteIndex(c.id), c.index) << std::hex << c.id;
    }
    if (c.track) {
      EXPECT_EQ(NAV_ITEM_u16TrackIndex(c.id), c.index) << std::hex << c.id;
    }
    if (c.group) {
      EXPECT_EQ(NAV_ITEM_u16GroupIndex(c.id), c.index) << std::hex << c.id;
    }
  }
}

TEST(NavItemIds, NoIdThatPassesIndexesOutsideItsTable) {
  // The highest unit that fits bits 6-10, 0x7C0, puts the track ids right below the route ids at
  // 0x8800, where an overlap would show.
  constexpr U16 kUnit = 31 << 6;
  // The counter is wider than the id on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (U32 i = 0; i <= 0xFFFF; ++i) {
    const auto id = static_cast<NAV_ITEM_UID>(i);
    if (NAV_ITEM_bIsWaypoint(id)) {
      ASSERT_LT(NAV_ITEM_u16WaypointIndex(id), NAV_WAYPOINT_SLOTS) << std::hex << i;
    }
    if (NAV_ITEM_bIsRoute(id)) {
      ASSERT_LT(NAV_ITEM_u16RouteIndex(id), NAV_ROUTES) << std::hex << i;
    }
    if (NAV_ITEM_bIsTrack(id, kUnit)) {
      ASSERT_LT(NAV_ITEM_u16TrackIndex(id), NAV_TRACKS) << std::hex << i;
    }
    if (NAV_ITEM_bIsGroup(id)) {
      ASSERT_LT(NAV_ITEM_u16GroupIndex(id), NAV_WAYPOINT_SLOTS) << std::hex << i;
    }
    // The kinds never overlap.
    const int kinds =
        NAV_ITEM_bIsWaypoint(id) + NAV_ITEM_bIsRoute(id) + NAV_ITEM_bIsTrack(id, kUnit) + NAV_ITEM_bIsGroup(id);
    ASSERT_LE(kinds, 1) << std::hex << i;
  }
}

// The builders check their range, so an index one past the table gives NAV_ITEM_NONE instead of an
// id that names something else.
TEST(NavItemIds, BuildersRoundTripAndRefuseOutsideTheTables) {
  constexpr U16 kUnit = 1 << 6;
  for (U16 i : {U16{0}, U16{1}, U16{2999}}) {
    EXPECT_EQ(NAV_ITEM_u16WaypointIndex(NAV_ITEM_uidWaypoint(i)), i);
    EXPECT_EQ(NAV_ITEM_uidGroup(i), 0xC000 | i);
    EXPECT_EQ(NAV_ITEM_u16GroupIndex(NAV_ITEM_uidGroup(i)), i);
  }
  EXPECT_EQ(NAV_ITEM_uidWaypoint(3000), NAV_ITEM_NONE);
  EXPECT_EQ(NAV_ITEM_uidGroup(3000), NAV_ITEM_NONE);
  EXPECT_EQ(NAV_ITEM_uidRoute(0), 0x8800);
  EXPECT_EQ(NAV_ITEM_uidRoute(49), 0x8831);
  EXPECT_EQ(NAV_ITEM_uidRoute(50), NAV_ITEM_NONE);
  // 0x8000 | 0x40 | 49 = 0x8071: the index takes the low six bits, below the unit.
  EXPECT_EQ(NAV_ITEM_uidTrack(49, kUnit), 0x8071);
  EXPECT_EQ(NAV_ITEM_bIsTrack(NAV_ITEM_uidTrack(49, kUnit), kUnit), TRUE);
  EXPECT_EQ(NAV_ITEM_uidTrack(50, kUnit), NAV_ITEM_NONE);
  EXPECT_EQ(NAV_ITEM_uidTrack(3, 0), NAV_ITEM_NONE) << "no unit id";
  EXPECT_EQ(NAV_ITEM_uidTrack(3, 0x1000), NAV_ITEM_NONE) << "bits outside 6-10";
}

// The icon number is what a waypoint record stores in its icon byte, so inserting an enumerator in
// the middle would change the meaning of records already written. Checking values along the list
// catches such a shift.
TEST(NavRecords, EnumerationValues) {
  EXPECT_EQ(WAYPOINT1_ICON, 0);
  EXPECT_EQ(BOATRAMP1_ICON, 20);
  EXPECT_EQ(MOB_ICON, 30);
  EXPECT_EQ(BRIDGE_ICON_ICON, 70);
  EXPECT_EQ(IHELMO_HOLDFAST_ICON, 71);
  EXPECT_EQ(WAYPOINT_ICE_ICON, 82);
  EXPECT_EQ(NAV_WPT_SORT_BY_IWAKERS, 6);
  EXPECT_EQ(TRACKPOINT_GAP, 2);
  EXPECT_EQ(DCLTR_TABLE_BOTH, 2);
}

}  // namespace
