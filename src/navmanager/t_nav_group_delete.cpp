// The manager's deletes and its export to the card.
//
// A delete removes links: the item leaves the group or route it is deleted
// in, and the collection of the group tree then removes every record that
// nothing links any more. What the route being navigated uses is refused.
// The menu actions run in the navigation task without RES_NAV_DATA held
// (they post confirmations, whose mutex comes first); the actions behind a
// confirmation run in the message-box task, the single deletes' and the
// multiple selection's through the relay (which holds RES_NAV_DATA), the
// all-instances and export ones directly (each takes RES_NAV_DATA itself).
#include <algorithm>

#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nav_group_records.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

namespace t_nav_group {

U16 s_u16SelectedForExportCount = 0;

namespace {

// An unlink succeeds at most once per link of the table, so the restarts of
// one group's walk end; the bound only guards a store that claims removals
// it did not make.
constexpr U32 kUnlinkRestarts = NAV_WAYPOINT_SLOTS * NAV_GROUP_BODY_ITEMS;

// The all-instances walk's marks and its own stack of groups still to walk
// (the tree may be 3000 deep).
SlotMarks s_walkGroups;
SlotMarks s_walkBodies;
std::array<U16, NAV_WAYPOINT_SLOTS> s_u16WalkStack{};

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

void confirm(const ARRAY_OF_STRING_PTRS* pText, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle(pcPhrase(pText), pNo, pYes, TRUE, 0);
}

// The highlighted item, read under the mutex.
U16 highlighted() {
  MutexGuard lock(RES_NAV_DATA);
  return u16HighlightedId();
}

// A point of the route being navigated.
bool waypoint_in_use(U16 id) { return T_NAV_bWaypointUsedInRoute(id, T_NAV_pGetCurrentRoute()) != FALSE; }
// One of the route's points is part of the route being navigated.
bool route_in_use(U16 id) { return T_NAV_bIsRouteActive(u32RouteIndex(id)) != FALSE; }

bool waypoint_exists(U16 id) {
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  return w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits);
}

void refuse_used_waypoint() {
  T_NAV_vSetNavUIError(&Cannot_delete_used_waypoint);
  bad();
}

void refuse_used_route() {
  T_NAV_vSetNavUINote(&Route_Del_Canceled_By_Nav, nullptr, FALSE);
  bad();
}

// The root group becomes the default group, with the note.
void reset_default_to_root() {
  T_NAV_vSetNavUINoteWithTimeout(&Delete_Default_Group, nullptr, 2, FALSE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  H_DATABASE_bUpdateValueU32(NAV_ITEM_DEFAULT_GROUP, root, P_NORMAL);
}

void collect() { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }

// After a delete: the container again, nothing highlighted; the hidden state
// of the waypoints recomputed.
void reopen() {
  vReenterCurrent(kNone);
  T_NAV_vActivateUpdateHideStatus();
}

// Every selection entry unlinked from its parent; the default group's
// entries reset the default to the root first.
void unlink_selection() {
  for (U16 i = 0; i < s_u16SelectedCount && i < kListMax; ++i) {
    const U16 id = s_u16SelectedIDs[i];
    const U16 parent = s_u16SelectedIDParents[i];
    if (id == T_NAV_GROUP_DATA_nGetDefaultGroup()) reset_default_to_root();
    if (id != kNone && parent != kNone) T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  }
}

// The selection done: browse mode in the current container.
void end_selection() {
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  vReenterCurrent(kNone);
}

// The selection for delete continues: the low bar runs the confirmation again.
void resume_delete_selection() {
  s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vDeleteSelectedConfirm;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
}

bool selection_in_use() {
  U32 navigating = 0;
  if (H_DATABASE_bFetchU32(FOURCC("INIP"), &navigating, nullptr, nullptr) == FALSE || (navigating & 0xFFu) == 0) {
    return false;
  }
  for (U16 i = 0; i < s_u16SelectedCount && i < kListMax; ++i) {
    const U16 id = s_u16SelectedIDs[i];
    if ((bIsRoute(id) != FALSE && route_in_use(id)) || (bIsWaypoint(id) != FALSE && waypoint_in_use(id))) return true;
  }
  return false;
}

// Every point equal to the item leaves the route (each removal takes the
// first occurrence).
void remove_from_route(U16 route, U16 item) {
  for (U32 n = 0; n < NAV_ROUTE_POINTS && T_NAV_GROUP_DATA_bRemoveLink(route, item) != FALSE; ++n) {
  }
}

// One walk of the group's body chain: the first entry equal to the item is
// unlinked (TRUE: the walk starts again); groups not met before in this
// delete are pushed, routes cleaned.
bool walk_group_once(U16 group, U16 item, U32 groupSerial, U32* pTop) {
  const GROUP_HEADER* h = pGroupHeader(group);
  if (h == nullptr) return false;
  const U32 bodySerial = s_walkBodies.begin();
  U16 body = h->u16FirstBodyIndex;
  while (body != kNone && s_walkBodies.visit(body, bodySerial)) {
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(body);
    if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY) return false;
    for (U16 entry : s->body.u16Item) {
      if (entry == kNone) continue;
      if (entry == item) {
        if (T_NAV_GROUP_DATA_bRemoveLink(group, item) != FALSE) return true;
      } else if (bIsGroup(entry) != FALSE) {
        if (*pTop < s_u16WalkStack.size() && s_walkGroups.visit(entry, groupSerial)) s_u16WalkStack[(*pTop)++] = entry;
      } else if (bIsRoute(entry) != FALSE) {
        remove_from_route(entry, item);
      }
    }
    body = s->body.u16NextIndex;
  }
  return false;
}

}  // namespace

}  // namespace t_nav_group

using namespace t_nav_group;

// ---- Single items ----

void T_NAV_GROUP_vDeleteWaypointEX(U32) {
  const U16 id = highlighted();
  if (bIsWaypoint(id) == FALSE) return;
  if (waypoint_in_use(id)) {
    refuse_used_waypoint();
    return;
  }
  {
    MutexGuard lock(RES_NAV_DATA);
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vDeleteWaypoint;
  }
  confirm(&Delete_Waypoint, nullptr, T_NAV_GROUP_vNavConfYes);
}

void T_NAV_GROUP_vDeleteWaypoint() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (bIsWaypoint(id) == FALSE || !waypoint_exists(id)) return;
  // In an open route this takes the waypoint out of the route only; what no
  // group links any more goes at the next collection.
  T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id);
  reopen();
}

void T_NAV_GROUP_vDeleteRouteEX(U32) {
  {
    MutexGuard lock(RES_NAV_DATA);
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vDeleteRoute;
  }
  confirm(&Delete_Route, nullptr, T_NAV_GROUP_vNavConfYes);
}

void T_NAV_GROUP_vDeleteRoute() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (bIsRoute(id) == FALSE) return;
  if (route_in_use(id)) {
    refuse_used_route();
    return;
  }
  T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id);
  collect();
  reopen();
}

void T_NAV_GROUP_vDeleteTrackEX(U32) {
  {
    MutexGuard lock(RES_NAV_DATA);
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vDeleteTrack;
  }
  confirm(&Delete_Track, nullptr, T_NAV_GROUP_vNavConfYes);
}

void T_NAV_GROUP_vDeleteTrack() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (bIsTrack(id) == FALSE) return;
  T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id);
  reopen();
}

void T_NAV_GROUP_vDeleteGroupEX(U32) {
  {
    MutexGuard lock(RES_NAV_DATA);
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vDeleteGroup;
  }
  confirm(&Delete_Group, nullptr, T_NAV_GROUP_vNavConfYes);
}

void T_NAV_GROUP_vDeleteGroup() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (bIsGroup(id) == FALSE || pGroupHeader(id) == nullptr) return;
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  bool holdsDefault = false;
  if (const GROUP_HEADER* d = pGroupHeader(def)) {
    GROUP_HEADER copy = *d;
    holdsDefault = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &copy, id) != kNone;
  }
  if (id == def || holdsDefault) {
    reset_default_to_root();
    T_NAV_GROUP_vSwitchToBrowseMode();
  }
  T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id);
  if (const GROUP_HEADER* h = pGroupHeader(id)) {
    // Cut off, so that a default group deeper inside no longer reaches the
    // root and is reset too.
    GROUP_HEADER cut = *h;
    cut.u16ParentIndex = kNone;
    T_NAV_GROUP_DATA_bModifyGroup(id, &cut);
    T_NAV_GROUP_vUpdateDefaultGroup();
  }
  collect();
  reopen();
}

// ---- All instances ----

void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupID, U16 itemID) {
  if (bIsGroup(groupID) == FALSE || bIsGroup(itemID) != FALSE || itemID == kNone) return;
  {
    MutexGuard lock(RES_NAV_DATA);
    // Each group is walked once however often the tree links it (a group
    // that holds itself, a loop of groups); its own walk starts again after
    // each unlink.
    const U32 groupSerial = s_walkGroups.begin();
    s_walkGroups.visit(groupID, groupSerial);
    U32 top = 0;
    s_u16WalkStack[top++] = groupID;
    while (top > 0) {
      const U16 group = s_u16WalkStack[--top];
      for (U32 restart = 0; restart < kUnlinkRestarts && walk_group_once(group, itemID, groupSerial, &top); ++restart) {
      }
    }
  }
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vDeleteAllInstancesWaypoint(U32) {
  const U16 id = highlighted();
  if (bIsWaypoint(id) == FALSE) return;
  if (waypoint_in_use(id)) {
    refuse_used_waypoint();
    return;
  }
  confirm(&Delete_All_Waypoint_Instances, nullptr, T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm);
  good();
}

void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm() {
  const U16 id = highlighted();
  if (bIsWaypoint(id) == FALSE) return;
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  collect();
  MutexGuard lock(RES_NAV_DATA);
  vReenterCurrent(kNone);
}

void T_NAV_GROUP_vDeleteAllInstancesRoute(U32) {
  if (bIsRoute(highlighted()) == FALSE) return;
  confirm(&Delete_All_Route_Instances, nullptr, T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm);
  good();
}

void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm() {
  const U16 id = highlighted();
  if (bIsRoute(id) == FALSE) return;
  if (route_in_use(id)) {
    refuse_used_route();
    return;
  }
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  collect();
  MutexGuard lock(RES_NAV_DATA);
  vReenterCurrent(kNone);
}

void T_NAV_GROUP_vDeleteAllInstancesTrack(U32) {
  const U16 id = highlighted();
  if (bIsTrack(id) == FALSE) return;
  // The record stays until the collection (the manager's close).
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  MutexGuard lock(RES_NAV_DATA);
  vReenterCurrent(kNone);
}

// ---- The multiple selection ----

// The low bar runs it with RES_NAV_DATA held: the box is set up by the key
// handler afterwards.
void T_NAV_GROUP_vDeleteSelectedConfirm(U32) {
  {
    MutexGuard lock(RES_NAV_DATA);
    s_FuncPtr_NavConf_No = T_NAV_GROUP_vCancelDeleteSelectedItemsEx;
    s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vDeleteSelectedItemsEx;
  }
  vConfirmLater(&Are_you_sure_to_delete, T_NAV_GROUP_vNavConfNo, T_NAV_GROUP_vNavConfYes);
}

void T_NAV_GROUP_vCancelDeleteSelectedItemsEx() {
  MutexGuard lock(RES_NAV_DATA);
  resume_delete_selection();
  good();
}

void T_NAV_GROUP_vDeleteSelectedItemsEx() {
  {
    MutexGuard lock(RES_NAV_DATA);
    if (selection_in_use()) {
      T_NAV_vSetNavUINote(&MultiDelete_Canceled_By_Nav, nullptr, FALSE);
      bad();
      resume_delete_selection();
      return;
    }
  }
  // The relay's level of the mutex is let go while the notice shows.
  vBusyBracketOn();
  {
    MutexGuard lock(RES_NAV_DATA);
    unlink_selection();
    collect();
    end_selection();
  }
  T_NAV_vStopBusy();
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vDeleteSelectedItems(U32) {
  MutexGuard lock(RES_NAV_DATA);
  unlink_selection();
  end_selection();
  T_NAV_vActivateUpdateHideStatus();
}

// ---- Everything ----

void T_NAV_GROUP_vSelectAllAndDelete(U32) { T_NAV_vDeleteAllNavData(); }
void T_NAV_GROUP_vSelectAllAndExport(U32) { T_NAV_vExportAllNavData(); }
// What the shared-data delete should remove is not settled: it removes nothing.
void T_NAV_GROUP_vSelectAllAndDeleteShared(U32) {}

// ---- Export ----

// The low bar (or a menu) runs it; the key handler sets the box up.
void T_NAV_GROUP_vExportSelectedItems(U32) {
  vConfirmLater(&Chartplotter_save, T_NAV_GROUP_vCancelExportSelectedItems, T_NAV_GROUP_vDoExportSelectedItems);
  good();
}

void T_NAV_GROUP_vCancelExportSelectedItems() {
  MutexGuard lock(RES_NAV_DATA);
  s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vExportSelectedItems;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_EXPORT;
  good();
}

void T_NAV_GROUP_vDoExportSelectedItems() {
  MutexGuard lock(RES_NAV_DATA);
  // The card task reads the ids under this mutex, after it is released.
  s_u16SelectedForExportCount = s_u16SelectedCount;
  T_NAV_vExportSelectNavData();
  good();
  end_selection();
}

SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* ExportNavData) {
  if (ExportNavData == nullptr) return nullptr;
  MutexGuard lock(RES_NAV_DATA);
  const U16 n = std::min<U16>(s_u16SelectedForExportCount, static_cast<U16>(NAV_WAYPOINT_SLOTS));
  ExportNavData->u16Count = n;
  std::copy_n(s_u16SelectedIDs.begin(), n, ExportNavData->au16Item);
  s_u16SelectedForExportCount = 0;
  return ExportNavData;
}
