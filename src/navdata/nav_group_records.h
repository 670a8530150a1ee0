// The group slots that share the waypoint table with the waypoints, and the
// data space: a second complete set of navigation tables held in memory (the
// card export's selection, the card import's buffer).
//
// A group slot is 28 bytes, the size of a waypoint slot, and is stored raw in
// the slot's flash file exactly like a waypoint, so its layout is a file
// format too (little-endian; byte 0 read through the accessors of
// navdata/nav_records.h).
#pragma once

#include <cstddef>

#include "navdata/nav_records.h"
#include "runtime/types.h"

inline constexpr U16 NAV_GROUP_BODY_ITEMS = 12;

struct GROUP_HEADER {
  U8 u8StatusBits;  // status 16, bHide bit 6, bWpNotShared bit 7
  U8 u8Icon;
  U16 u16Depth;
  U32 u32DateTime;
  U16 u16ParentIndex;     // id of the group it was last linked into; 0xFFFF for the root
  U16 u16Reserved1;
  U16 u16FirstBodyIndex;  // group id of the first body; 0xFFFF: no body
  U16 u16Reserved2;
  char sName[NAV_WAYPOINT_NAME_BYTES];
};
static_assert(sizeof(GROUP_HEADER) == 28);
static_assert(offsetof(GROUP_HEADER, u8Icon) == 1 && offsetof(GROUP_HEADER, u16Depth) == 2 &&
              offsetof(GROUP_HEADER, u32DateTime) == 4 && offsetof(GROUP_HEADER, u16ParentIndex) == 8 &&
              offsetof(GROUP_HEADER, u16Reserved1) == 10 && offsetof(GROUP_HEADER, u16FirstBodyIndex) == 12 &&
              offsetof(GROUP_HEADER, u16Reserved2) == 14 && offsetof(GROUP_HEADER, sName) == 16);

struct GROUP_BODY {
  U8 u8StatusBits;  // status 17; the not-shared bit gives the body's side
  U8 u8Icon;        // 0
  U16 u16NextIndex;  // group id of the next body; 0xFFFF end; 0xCFFF the root's locked-side body
  U16 u16Item[NAV_GROUP_BODY_ITEMS];  // item ids; 0xFFFF empty
};
static_assert(sizeof(GROUP_BODY) == 28);
static_assert(offsetof(GROUP_BODY, u16NextIndex) == 2 && offsetof(GROUP_BODY, u16Item) == 4);

union GROUP_SLOT {
  GROUP_HEADER header;
  GROUP_BODY body;
  WAYPOINT waypoint;
};
static_assert(sizeof(GROUP_SLOT) == 28);

// A second set of tables; the arrays are owned by whoever made the space.
struct NAV_DATA_SPACE {
  WAYPOINT* pWaypoint;
  ROUTE* pRoute;
  TRACK_HEADER* pTrackHeader;
  U16 u16WaypointCount;
  U16 u16RouteCount;
  U16 u16TrackCount;
};
