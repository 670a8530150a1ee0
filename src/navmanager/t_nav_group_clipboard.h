// The manager's clipboard: taking items for a duplicate or a move, the paste
// into the browsed group or route, and the copies that carry an item across
// the store's shared and locked sides (a waypoint, a route with its points, a
// group with everything below it). "Add/Remove" on a group, the entry into
// group editing, lives here too.
//
// Everything runs in the navigation task. The menu callbacks run without
// RES_NAV_DATA and take it (recursive) for their changes; the copy for a link
// across the sides runs inside the store's T_NAV_GROUP_DATA_bAddLink, with
// RES_NAV_DATA held by the store.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

// ---- Taking items into the clipboard (menu callbacks; the argument is unused) ----
// The running selection as the clipboard: duplicate or move.
void T_NAV_GROUP_vCopySelectedItems(U32 u32Unused = 0);
void T_NAV_GROUP_vCutSelectedItems(U32 u32Unused = 0);
// The highlighted item as the only entry: duplicate ("Duplicate" of a
// waypoint, route or track) or move ("Move" of a waypoint, track, group or
// route). A man-overboard waypoint is refused with the bad click.
void T_NAV_GROUP_vCopyHighlightedItem(U32 u32Unused = 0);
void T_NAV_GROUP_vDupicateRoute(U32 u32Unused = 0);
void T_NAV_GROUP_vDupicateTrack(U32 u32Unused = 0);
void T_NAV_GROUP_vCutHighlightedItem(U32 u32Unused = 0);
void T_NAV_GROUP_vMoveTrack(U32 u32Unused = 0);
void T_NAV_GROUP_vMoveGroup(U32 u32Unused = 0);
void T_NAV_GROUP_vMoveRoute(U32 u32Unused = 0);

// ---- Paste ----
// Pastes the clipboard into the browsed group or route and returns to
// browsing it.
void T_NAV_GROUP_vPasteSelectedItems();

// ---- Copies across the sides ----
// The lowest stored waypoint (kind 1 or 3) identical to the record (kind,
// side, icon, depth, date, position and 12-byte name; the hide flag is not
// compared); 0xFFFF when none.
U16 T_NAV_GROUP_u16FindWaypoint(const WAYPOINT* pWaypoint);
// A copy of group FromIndexGroup and all it holds on the side bNotShared,
// linked into ToParentIndexGroup; the new group's id, 0xFFFF when no group
// slot was free.
U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 FromIndexGroup, U16 ToParentIndexGroup, BOOLEAN bNotShared);
// A new route like pEditRoute whose points of the other side are copied to
// the route's side; its id (0x8800 | index), 0xFFFF on failure.
U16 T_NAV_GROUP_u16CopyRouteContent(ROUTE* pEditRoute);
// The id to link into a group of side bDestNotShared: a copy on that side
// when the item lies on the other one (only in the browse, edit and paste
// modes); 0xFFFF when the item's record is missing.
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestNotShared, U16 uToParentGroup, U16 nUidLinkToAdd);

// ---- Group editing ----
// "Add/Remove" on a group: the group edit mode on the highlighted group.
void T_NAV_GROUP_vAddRemoveGroup(U32 u32Unused = 0);
