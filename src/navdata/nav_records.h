// The records of the navigation store (waypoints, routes, saved tracks, the
// current track), the kinds of slot of the shared waypoint table, the 16-bit
// item ids by which groups, selections and menus name any navigation item,
// and the store's limits.
//
// The records are plain fixed-size structures without pointers whose bytes
// are the flash and exchange layouts (little-endian in memory and on the
// flash); each carries a static_assert of its size and field offsets. The
// flag bits that share a byte or a word with a count (byte 0 of a waypoint
// slot, the count word of a route, the selectable-point word) are read and
// written only through the accessors below, never through compiler
// bit-fields, whose order the layout must not depend on.
//
// Units: positions in Mercator metres (navdata/nv_math.h), dates in U32
// seconds since 1970-01-01 UTC (0 none), depths in U16 centimetres (0 none).
#pragma once

#include <cstddef>

#include "runtime/types.h"

// ---- Limits ----
inline constexpr U16 NAV_WAYPOINT_SLOTS = 3000;  // waypoints and group slots together
inline constexpr U16 NAV_WAYPOINT_NAME_BYTES = 12;
inline constexpr U16 NAV_ROUTES = 50;
inline constexpr U16 NAV_ROUTE_POINTS = 50;
inline constexpr U16 NAV_ROUTE_NAME_BYTES = 20;
inline constexpr U16 NAV_TRACK_NAME_BYTES = 20;
inline constexpr U16 NAV_TRACKS = 50;
inline constexpr U16 NAV_TRACK_RING_ENTRIES = 21835;
inline constexpr U16 NAV_TRACK_FULL_COUNT = 21836;
inline constexpr S16 NAV_TRACK_STEP_MAX = 32767;
inline constexpr S16 NAV_TRACK_STEP_MIN = -32767;

// ---- Slot kinds (bits 0-5 of byte 0 of a waypoint-table slot) ----
enum NAV_SLOT_KIND : U8 {
  NAV_SLOT_FREE = 0,
  NAV_SLOT_WAYPOINT = 1,
  NAV_SLOT_TEMPORARY_WAYPOINT = 2,  // origin or target of a go-to; not persisted
  NAV_SLOT_MOB_WAYPOINT = 3,
  NAV_SLOT_GROUP_HEADER = 16,
  NAV_SLOT_GROUP_BODY = 17,
  NAV_SLOT_GROUP_ALLOCATED = 63,  // allocated for a group slot, not yet written
};

// Byte 0 of a waypoint-table slot (waypoints and group slots alike).
inline constexpr U8 NAV_SLOT_KIND_MASK = 0x3F;
inline constexpr U8 NAV_SLOT_HIDE_BIT = 0x40;
inline constexpr U8 NAV_SLOT_NOT_SHARED_BIT = 0x80;

constexpr U8 NAV_SLOT_u8Kind(U8 byte0) { return static_cast<U8>(byte0 & NAV_SLOT_KIND_MASK); }
constexpr BOOLEAN NAV_SLOT_bHide(U8 byte0) { return (byte0 & NAV_SLOT_HIDE_BIT) != 0 ? TRUE : FALSE; }
constexpr BOOLEAN NAV_SLOT_bNotShared(U8 byte0) { return (byte0 & NAV_SLOT_NOT_SHARED_BIT) != 0 ? TRUE : FALSE; }
constexpr U8 NAV_SLOT_u8MakeByte0(U8 kind, BOOLEAN bHide, BOOLEAN bNotShared) {
  return static_cast<U8>((kind & NAV_SLOT_KIND_MASK) | (bHide ? NAV_SLOT_HIDE_BIT : 0) |
                         (bNotShared ? NAV_SLOT_NOT_SHARED_BIT : 0));
}
constexpr BOOLEAN NAV_SLOT_bIsUsed(U8 byte0) { return NAV_SLOT_u8Kind(byte0) != NAV_SLOT_FREE ? TRUE : FALSE; }
constexpr BOOLEAN NAV_SLOT_bIsWaypoint(U8 byte0) {
  const U8 k = NAV_SLOT_u8Kind(byte0);
  return (k == NAV_SLOT_WAYPOINT || k == NAV_SLOT_TEMPORARY_WAYPOINT || k == NAV_SLOT_MOB_WAYPOINT) ? TRUE : FALSE;
}
constexpr BOOLEAN NAV_SLOT_bIsPersistedWaypoint(U8 byte0) {
  const U8 k = NAV_SLOT_u8Kind(byte0);
  return (k == NAV_SLOT_WAYPOINT || k == NAV_SLOT_MOB_WAYPOINT) ? TRUE : FALSE;
}
constexpr BOOLEAN NAV_SLOT_bIsGroupSlot(U8 byte0) {
  const U8 k = NAV_SLOT_u8Kind(byte0);
  return (k == NAV_SLOT_GROUP_HEADER || k == NAV_SLOT_GROUP_BODY || k == NAV_SLOT_GROUP_ALLOCATED) ? TRUE : FALSE;
}

// ---- WAYPOINT: one slot of the waypoint table, 28 bytes ----
struct WAYPOINT {
  U8 u8StatusBits;  // byte 0: u8Status bits 0-5, bHide bit 6, bWpNotShared bit 7
  U8 u8Icon;        // a tag_NAV_ICON_TYPE value
  U16 u16Depth;     // cm
  U32 u32DateTime;
  POINT pt;
  char sName[NAV_WAYPOINT_NAME_BYTES];
};
using WAYPOINT_V1 = WAYPOINT;
using WAYPOINT_V2 = WAYPOINT;
static_assert(sizeof(WAYPOINT) == 28);
static_assert(offsetof(WAYPOINT, u8Icon) == 1 && offsetof(WAYPOINT, u16Depth) == 2 &&
              offsetof(WAYPOINT, u32DateTime) == 4 && offsetof(WAYPOINT, pt) == 8 && offsetof(WAYPOINT, sName) == 16);

constexpr U8 WAYPOINT_u8Status(const WAYPOINT& w) { return NAV_SLOT_u8Kind(w.u8StatusBits); }
constexpr BOOLEAN WAYPOINT_bHide(const WAYPOINT& w) { return NAV_SLOT_bHide(w.u8StatusBits); }
constexpr BOOLEAN WAYPOINT_bWpNotShared(const WAYPOINT& w) { return NAV_SLOT_bNotShared(w.u8StatusBits); }
constexpr void WAYPOINT_vSetStatus(WAYPOINT& w, U8 kind) {
  w.u8StatusBits = static_cast<U8>((w.u8StatusBits & ~NAV_SLOT_KIND_MASK) | (kind & NAV_SLOT_KIND_MASK));
}
constexpr void WAYPOINT_vSetHide(WAYPOINT& w, BOOLEAN b) {
  w.u8StatusBits = static_cast<U8>(b ? (w.u8StatusBits | NAV_SLOT_HIDE_BIT) : (w.u8StatusBits & ~NAV_SLOT_HIDE_BIT));
}
constexpr void WAYPOINT_vSetWpNotShared(WAYPOINT& w, BOOLEAN b) {
  w.u8StatusBits =
      static_cast<U8>(b ? (w.u8StatusBits | NAV_SLOT_NOT_SHARED_BIT) : (w.u8StatusBits & ~NAV_SLOT_NOT_SHARED_BIT));
}

// ---- ROUTE: 128 bytes ----
inline constexpr U32 ROUTE_COUNT_MASK = 0x3FFFFFFFu;
inline constexpr U32 ROUTE_HIDE_BIT = 0x40000000u;
inline constexpr U32 ROUTE_NOT_SHARED_BIT = 0x80000000u;

struct ROUTE {
  U32 u32CountBits;  // nCount bits 0-29, bHide bit 30, bRtNotShared bit 31
  U32 u32DateTime;
  char sName[NAV_ROUTE_NAME_BYTES];
  U16 anWaypoint[NAV_ROUTE_POINTS];  // waypoint ids in travel order; the first nCount count
};
using ROUTE_V3 = ROUTE;
static_assert(sizeof(ROUTE) == 128);
static_assert(offsetof(ROUTE, u32DateTime) == 4 && offsetof(ROUTE, sName) == 8 && offsetof(ROUTE, anWaypoint) == 28);

constexpr U32 ROUTE_nCount(const ROUTE& r) { return r.u32CountBits & ROUTE_COUNT_MASK; }
constexpr BOOLEAN ROUTE_bHide(const ROUTE& r) { return (r.u32CountBits & ROUTE_HIDE_BIT) != 0 ? TRUE : FALSE; }
constexpr BOOLEAN ROUTE_bRtNotShared(const ROUTE& r) {
  return (r.u32CountBits & ROUTE_NOT_SHARED_BIT) != 0 ? TRUE : FALSE;
}
constexpr void ROUTE_vSetCount(ROUTE& r, U32 count) {
  r.u32CountBits = (r.u32CountBits & ~ROUTE_COUNT_MASK) | (count & ROUTE_COUNT_MASK);
}
constexpr void ROUTE_vSetHide(ROUTE& r, BOOLEAN b) {
  r.u32CountBits = b ? (r.u32CountBits | ROUTE_HIDE_BIT) : (r.u32CountBits & ~ROUTE_HIDE_BIT);
}
constexpr void ROUTE_vSetRtNotShared(ROUTE& r, BOOLEAN b) {
  r.u32CountBits = b ? (r.u32CountBits | ROUTE_NOT_SHARED_BIT) : (r.u32CountBits & ~ROUTE_NOT_SHARED_BIT);
}
// Free: no points and no date. A route with a date and no points is used.
constexpr BOOLEAN ROUTE_bIsFree(const ROUTE& r) { return (ROUTE_nCount(r) == 0 && r.u32DateTime == 0) ? TRUE : FALSE; }

// ---- Tracks ----
struct TRACK_HEADER {
  U16 u16Count;       // 1 + ring entries in use; 0 = empty track (free slot)
  U16 u16FirstDelta;  // ring index of the oldest entry
  U32 u32DateTime;
  POINT ptFirst;      // oldest point
  POINT ptLast;       // newest point
  POINT ptLowerLeft;  // bounding box
  POINT ptUpperRight;
  char sName[NAV_TRACK_NAME_BYTES];
};
using TRACK_HEADER_V3 = TRACK_HEADER;
static_assert(sizeof(TRACK_HEADER) == 60);
static_assert(offsetof(TRACK_HEADER, u16FirstDelta) == 2 && offsetof(TRACK_HEADER, u32DateTime) == 4 &&
              offsetof(TRACK_HEADER, ptFirst) == 8 && offsetof(TRACK_HEADER, ptLast) == 16 &&
              offsetof(TRACK_HEADER, ptLowerLeft) == 24 && offsetof(TRACK_HEADER, ptUpperRight) == 32 &&
              offsetof(TRACK_HEADER, sName) == 40);

// One ring entry: the step from the previous point and the depth reached.
struct TRACK_DELTA_DEPTH_TRIPLE {
  S16 x;
  S16 y;
  U16 u16Depth;  // cm
};
static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == 6);

// A gap is two consecutive entries (0x7FFF, 0x7FFF) then (0x8000, 0x8000),
// depth 0: the next point is reached without a line and the pair adds no
// movement. A real step never has a component of -32768.
inline constexpr S16 NAV_GAP_FIRST = 0x7FFF;
inline constexpr S16 NAV_GAP_SECOND = static_cast<S16>(-32768);
constexpr bool NAV_bIsGapFirst(const TRACK_DELTA_DEPTH_TRIPLE& e) {
  return e.x == NAV_GAP_FIRST && e.y == NAV_GAP_FIRST;
}
constexpr bool NAV_bIsGapSecond(const TRACK_DELTA_DEPTH_TRIPLE& e) {
  return e.x == NAV_GAP_SECOND && e.y == NAV_GAP_SECOND;
}
// An entry that opens a gap: (0x7FFF, 0x7FFF) followed by (0x8000, 0x8000).
// (32767, 32767) followed by anything else is an ordinary step.
constexpr bool NAV_bIsGapMarker(const TRACK_DELTA_DEPTH_TRIPLE& e, const TRACK_DELTA_DEPTH_TRIPLE& next) {
  return NAV_bIsGapFirst(e) && NAV_bIsGapSecond(next);
}

struct TRACK {
  TRACK_HEADER header;
  TRACK_DELTA_DEPTH_TRIPLE aDelta[NAV_TRACK_RING_ENTRIES];
  U16 u16Reserved;
};
using TRACK_V3 = TRACK;
static_assert(sizeof(TRACK) == 131072);
static_assert(offsetof(TRACK, aDelta) == 60 && offsetof(TRACK, u16Reserved) == 131070);

// ---- Older layouts (old exchange files only; converted on import) ----
struct TRACK_DELTA_PAIR {
  S16 x;
  S16 y;
};
static_assert(sizeof(TRACK_DELTA_PAIR) == 4);

struct TRACK_V2 {
  U16 u16Count;
  U16 u16FirstDelta;
  U32 u32DateTime;
  POINT ptFirst;
  POINT ptLast;
  TRACK_DELTA_PAIR aDelta[1999];
  char sName[NAV_TRACK_NAME_BYTES];
};
static_assert(sizeof(TRACK_V2) == 8040 && offsetof(TRACK_V2, aDelta) == 24 && offsetof(TRACK_V2, sName) == 8020);

struct TRACK_V1 {
  U16 u16Count;
  U16 u16FirstDelta;
  U32 u32DateTime;
  POINT ptFirst;
  POINT ptLast;
  TRACK_DELTA_PAIR aDelta[699];
  char sName[NAV_TRACK_NAME_BYTES];
};
static_assert(sizeof(TRACK_V1) == 2840 && offsetof(TRACK_V1, aDelta) == 24 && offsetof(TRACK_V1, sName) == 2820);

struct ROUTE_V1 {
  U32 u32CountBits;  // as ROUTE's count word
  U32 u32DateTime;
  U16 anWaypoint[20];
  char sName[NAV_ROUTE_NAME_BYTES];
};
static_assert(sizeof(ROUTE_V1) == 68 && offsetof(ROUTE_V1, anWaypoint) == 8 && offsetof(ROUTE_V1, sName) == 48);

// ---- ST_POINT_TYPE_INDEX: one selectable point ----
// A 32-bit word (nIndex bits 0-15, nReserved 16-25, nRouteStartEnd 26-27,
// nIwakerStartEnd 28-29) and a byte (nType bits 0-3). In memory the record is
// padded to the word's alignment.
struct ST_POINT_TYPE_INDEX {
  U32 u32Bits;
  U8 u8TypeBits;
};

enum NAV_POINT_TYPE : U8 { NAV_POINT_WAYPOINT = 0, NAV_POINT_ROUTE = 1 };
enum NAV_ROUTE_START_END : U8 { NAV_ROUTE_WHOLE = 0, NAV_ROUTE_TO_START = 1, NAV_ROUTE_TO_END = 2 };

constexpr U16 POINT_INDEX_nIndex(const ST_POINT_TYPE_INDEX& p) { return static_cast<U16>(p.u32Bits & 0xFFFFu); }
constexpr U16 POINT_INDEX_nReserved(const ST_POINT_TYPE_INDEX& p) {
  return static_cast<U16>((p.u32Bits >> 16) & 0x3FFu);
}
constexpr U8 POINT_INDEX_nRouteStartEnd(const ST_POINT_TYPE_INDEX& p) {
  return static_cast<U8>((p.u32Bits >> 26) & 3u);
}
constexpr U8 POINT_INDEX_nIwakerStartEnd(const ST_POINT_TYPE_INDEX& p) {
  return static_cast<U8>((p.u32Bits >> 28) & 3u);
}
constexpr U8 POINT_INDEX_nType(const ST_POINT_TYPE_INDEX& p) { return static_cast<U8>(p.u8TypeBits & 0x0Fu); }
// A selectable point with the reserved bits 0.
constexpr ST_POINT_TYPE_INDEX POINT_INDEX_make(U8 type, U16 index, U8 routeStartEnd, U8 iwakerStartEnd) {
  return ST_POINT_TYPE_INDEX{static_cast<U32>(index) | (static_cast<U32>(routeStartEnd & 3u) << 26) |
                                 (static_cast<U32>(iwakerStartEnd & 3u) << 28),
                             static_cast<U8>(type & 0x0Fu)};
}

// ---- NAV_ITEM_UID: the 16-bit id of any navigation item ----
using NAV_ITEM_UID = U16;
inline constexpr NAV_ITEM_UID NAV_ITEM_NONE = 0xFFFF;
// The root group's locked-side body: names slot 2999.
inline constexpr NAV_ITEM_UID NAV_ITEM_ROOT_LOCKED_BODY = 0xCFFF;
inline constexpr U16 NAV_ITEM_ROUTE_BASE = 0x8800;
inline constexpr U16 NAV_ITEM_TRACK_BASE = 0x8000;
inline constexpr U16 NAV_ITEM_GROUP_BASE = 0xC000;
// A unit id is n << 6 with n in 1..31 (bits 6-10).
inline constexpr U16 NAV_UNIT_ID_MASK = 0x07C0;

constexpr bool NAV_bIsValidUnitId(U16 unitId) { return (unitId & ~NAV_UNIT_ID_MASK) == 0 && unitId != 0; }

// Each test checks the bits its index is taken from, so no id that passes
// indexes outside its table: ids come from cards, the PC link and group
// files. (A waypoint id with bits 12 or 13 set names the slot of its low 12
// bits, as a group id does; a route id's index is its low 11 bits.)
constexpr BOOLEAN NAV_ITEM_bIsWaypoint(NAV_ITEM_UID id) {
  return ((id & 0xC000u) == 0 && (id & 0x0FFFu) < NAV_WAYPOINT_SLOTS) ? TRUE : FALSE;
}
constexpr U16 NAV_ITEM_u16WaypointIndex(NAV_ITEM_UID id) { return static_cast<U16>(id & 0x0FFFu); }

constexpr BOOLEAN NAV_ITEM_bIsRoute(NAV_ITEM_UID id) {
  return ((id & 0xC800u) == NAV_ITEM_ROUTE_BASE && (id & 0x07FFu) < NAV_ROUTES) ? TRUE : FALSE;
}
constexpr U16 NAV_ITEM_u16RouteIndex(NAV_ITEM_UID id) { return static_cast<U16>(id & 0x07FFu); }

// A track of the unit whose id is unitId (the unit bits 0x17C0 include bit
// 12, which a track id never has).
constexpr BOOLEAN NAV_ITEM_bIsTrack(NAV_ITEM_UID id, U16 unitId) {
  return ((id & 0xC800u) == NAV_ITEM_TRACK_BASE && (id & 0x3Fu) < NAV_TRACKS && (id & 0x17C0u) == unitId) ? TRUE
                                                                                                          : FALSE;
}
constexpr U16 NAV_ITEM_u16TrackIndex(NAV_ITEM_UID id) { return static_cast<U16>(id & 0x3Fu); }

// A group slot, 0xCFFF (the root's locked-side body) included.
constexpr BOOLEAN NAV_ITEM_bIsGroup(NAV_ITEM_UID id) {
  return (id == NAV_ITEM_ROOT_LOCKED_BODY ||
          ((id & 0xC000u) == NAV_ITEM_GROUP_BASE && (id & 0x0FFFu) < NAV_WAYPOINT_SLOTS))
             ? TRUE
             : FALSE;
}
constexpr U16 NAV_ITEM_u16GroupIndex(NAV_ITEM_UID id) {
  return id == NAV_ITEM_ROOT_LOCKED_BODY ? static_cast<U16>(NAV_WAYPOINT_SLOTS - 1) : static_cast<U16>(id & 0x0FFFu);
}

// Builders: NAV_ITEM_NONE for an index outside its table (or a bad unit id).
constexpr NAV_ITEM_UID NAV_ITEM_uidWaypoint(U16 index) { return index < NAV_WAYPOINT_SLOTS ? index : NAV_ITEM_NONE; }
constexpr NAV_ITEM_UID NAV_ITEM_uidRoute(U16 index) {
  return index < NAV_ROUTES ? static_cast<NAV_ITEM_UID>(NAV_ITEM_ROUTE_BASE | index) : NAV_ITEM_NONE;
}
constexpr NAV_ITEM_UID NAV_ITEM_uidTrack(U16 index, U16 unitId) {
  return (index < NAV_TRACKS && NAV_bIsValidUnitId(unitId))
             ? static_cast<NAV_ITEM_UID>(NAV_ITEM_TRACK_BASE | unitId | index)
             : NAV_ITEM_NONE;
}
constexpr NAV_ITEM_UID NAV_ITEM_uidGroup(U16 slot) {
  return slot < NAV_WAYPOINT_SLOTS ? static_cast<NAV_ITEM_UID>(NAV_ITEM_GROUP_BASE | slot) : NAV_ITEM_NONE;
}

// ---- Enumerations ----
enum tag_NAV_ICON_TYPE : U8 {
  WAYPOINT1_ICON,
  HOME1_ICON,
  CROSS1_ICON,
  FISH1_ICON,
  DUCK1_ICON,
  BUOY1_ICON,
  ANCHOR1_ICON,
  AIRPORT1_ICON,
  CAMP1_ICON,
  DANGER1_ICON,
  GAS1_ICON,
  ROCKS1_ICON,
  WEED1_ICON,
  WRECK1_ICON,
  PHONE1_ICON,
  RESTAURANT1_ICON,
  BEVERAGE1_ICON,
  MOOR1_ICON,
  PIER1_ICON,
  SLIP1_ICON,
  BOATRAMP1_ICON,
  CIRCLE_ICON,
  DIAMOND_ICON,
  FLAG_ICON,
  PATTERN_ICON,
  SHOWER_ICON,
  WATER_ICON,
  TIMBER_ICON,
  WAYPOINT_RECORDING_ICON,
  WAYPOINT_SNAPSHOT_ICON,
  MOB_ICON,
  BAD_ICE_HOLE_ICON,
  BASS_ICON,
  BEACH_ICON,
  BEACON_ICON,
  CAR_ICON,
  COAST_GUARD_ICON,
  CRACK_IN_ICE_ICON,
  DAM_ICON,
  DROP_OFF_ICON,
  FINE_CROSS_ICON,
  GOOD_CATCH_ICON,
  GOOD_ICE_HOLE_ICON,
  GRASS_ICON,
  GRAVEL_ICON,
  GROUSE_ICON,
  ICE_ICON,
  INFORMATION_ICON,
  LOBSTER_ICON,
  MACKERAL_ICON,
  MUD_ICON,
  NO_ANCHOR_ICON,
  NO_HORN_ICON,
  PANFISH_ICON,
  PICNIC_ICON,
  PLAYGROUND_ICON,
  REDFISH_ICON,
  REEF_ICON_ICON,
  RESTRICTED_AREA_ICON,
  ROCK_PILE_ICON,
  SAILFISH_ICON,
  SAND_ICON,
  SAND_BAR_ICON,
  STRIPER_ICON,
  STUMP_ICON,
  SWIM_AREA_ICON,
  THIN_ICE_ICON,
  TROUT_ICON,
  TURKEY_ICON,
  WATER_SKI_ICON,
  BRIDGE_ICON_ICON,
  IHELMO_HOLDFAST_ICON,  // a position-hold point of the trolling-motor steering system
  ICE_WALLEYE_ICON,
  ICE_PIKE_ICON,
  ICE_PERCH_ICON,
  ICE_TROUT_ICON,
  ICE_CRAPPIE_ICON,
  ICE_FISHING_ICON,
  SNOWFLAKE_ICON,
  ICE_SHACK_ICON,
  SNOWMOBILE_ICON,
  ATV_ICON,
  WAYPOINT_ICE_ICON,
  NAV_ICON_COUNT
};
static_assert(MOB_ICON == 30 && IHELMO_HOLDFAST_ICON == 71 && WAYPOINT_ICE_ICON == 82 && NAV_ICON_COUNT == 83);

enum NAV_WPT_SORT_ORDER : U8 {
  NAV_WPT_SORT_BY_NAME = 0,
  NAV_WPT_SORT_BY_TIME = 1,
  NAV_WPT_SORT_BY_DISTANCE = 2,
  NAV_WPT_SORT_BY_WAYPOINTS = 3,
  NAV_WPT_SORT_BY_HOLDFASTS = 4,
  NAV_WPT_SORT_BY_ROUTES = 5,
  NAV_WPT_SORT_BY_IWAKERS = 6,
};

enum TRACKPOINT_TYPE : U8 {
  TRACKPOINT_INVALID = 0,
  TRACKPOINT_NORMAL = 1,
  TRACKPOINT_GAP = 2,
};

enum DCLTR_TABLE : U8 {
  DCLTR_TABLE_RIGHT = 0,
  DCLTR_TABLE_LEFT = 1,
  DCLTR_TABLE_BOTH = 2,
};
