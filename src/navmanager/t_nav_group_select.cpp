// The manager's multiple selection: the starts of a selection for one
// purpose, the actions on a selection that are neither clipboard, delete nor
// export (sharing, locking, hiding, showing, icons), the select-all changes
// of everything in the root, and the busy notice of the long ones.
//
// Everything runs in the navigation task: the menus call the starts and the
// select-all changes without RES_NAV_DATA, the low bar calls the done actions
// with it held, the edit windows their save functions with it held. Each
// entry takes the mutex itself (it is recursive), and the busy bracket lowers
// it by one level while the notice starts.
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "navmanager/t_nav_group_dialogs_priv.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"
#include "text/phrases.h"
#include "ui/t_view.h"

namespace t_nav_group {
namespace {

constexpr U8 kMobIcon = MOB_ICON;
constexpr S32 kIconWindowWidth = 410;
constexpr S32 kSetIconHeight = 148;
constexpr S32 kWaypointIconHeight = 202;
constexpr S32 kOutOfRoomSeconds = 5;
constexpr U32 kShareLockPauseUs = 3000;

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// The bodies met by one walk of a group's chain.
SlotMarks s_changeBodies;

// The icon windows: their rows and the one-byte values behind them.
std::array<EDIT_FIELD, 3> s_SetIconFields{};
U8 s_u8SetIcon = 0;
std::array<EDIT_FIELD, 4> s_WaypointIconFields{};
char s_WaypointIconCategory = 0;
char s_WaypointIconPosition = 0;
U8 s_u8WaypointIcon = 0;

// A stored waypoint (status 1 or 3) of a waypoint id, else null.
WAYPOINT* waypoint_record(U16 id) {
  if (bIsWaypoint(id) == FALSE) return nullptr;
  WAYPOINT* w = T_NAV_pGetWaypoint(id);
  if (w == nullptr || NAV_SLOT_bIsPersistedWaypoint(w->u8StatusBits) == FALSE) return nullptr;
  return w;
}

bool is_mob(U16 id) {
  const WAYPOINT* w = waypoint_record(id);
  return w != nullptr && WAYPOINT_u8Status(*w) == NAV_SLOT_MOB_WAYPOINT;
}

// A route record of a route id whose index is below 50, else null.
ROUTE* route_record(U16 id) {
  const U32 index = u32RouteIndex(id);
  if (index >= NAV_ROUTES) return nullptr;
  return T_NAV_pGetRoute(index);
}

const GROUP_BODY* body_of(U16 id) {
  if (NAV_ITEM_bIsGroup(id) == FALSE) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY) return nullptr;
  return &s->body;
}

void out_of_room() {
  T_NAV_vSetNavUINoteWithTimeout(&Out_of_waypoint_route_memory, nullptr, kOutOfRoomSeconds, FALSE);
  T_VIEW_vRequestExpeditedViewUpdate();
}

// The low bar, the instruction "Select items to <action>", the done action
// and the purpose of a selection that starts empty.
void start(GROUP_MGR_MULTI_SELECT_MODE mode, const ARRAY_OF_STRING_PTRS* bar, const ARRAY_OF_STRING_PTRS* action,
           void (*done)(U32), bool hideRefresh) {
  {
    MutexGuard lock(RES_NAV_DATA);
    s_u16SelectedCount = 0;
    s_GroupMgrMode = MODE_MULTI_SELECT;
    s_InputState = STATE_ITEM_LIST;
    s_u16HighlightIndex = 0;
    std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
    vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcPhrase(bar));
    std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
    vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Select_Items_To));
    vAppendText(s_strInstructionText, sizeof s_strInstructionText, " ");
    vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(action));
    s_FuncPtr_MultiSelectDone = done;
    s_GroupMultiSelectMode = mode;
  }
  if (hideRefresh) T_NAV_vActivateUpdateHideStatus();
}

// The root, or an existing group or route of the shared side.
bool shareable_container(U16 c) {
  if (c == T_NAV_GROUP_DATA_vGetRootGroupIndex()) return true;
  if (const GROUP_HEADER* h = pGroupHeader(c)) return NAV_SLOT_bNotShared(h->u8StatusBits) == FALSE;
  if (bIsRoute(c) != FALSE) {
    const ROUTE* r = route_record(c);
    return r != nullptr && ROUTE_bRtNotShared(*r) == FALSE;
  }
  return false;
}

// Anything but an existing group or route of the shared side (the root is
// always lockable).
bool lockable_container(U16 c) {
  if (c == T_NAV_GROUP_DATA_vGetRootGroupIndex()) return true;
  if (const GROUP_HEADER* h = pGroupHeader(c)) return NAV_SLOT_bNotShared(h->u8StatusBits) != FALSE;
  if (bIsRoute(c) != FALSE) {
    const ROUTE* r = route_record(c);
    return r == nullptr || ROUTE_bRtNotShared(*r) != FALSE;
  }
  return true;
}

// Share and lock start only where the container allows them; elsewhere the
// note, and browsing goes on.
void start_in_side(bool (*allowed)(U16), const ARRAY_OF_STRING_PTRS* refusal, GROUP_MGR_MULTI_SELECT_MODE mode,
                   const ARRAY_OF_STRING_PTRS* action, void (*done)(U32)) {
  bool ok = false;
  {
    MutexGuard lock(RES_NAV_DATA);
    ok = allowed(s_u16CurrentGroupID);
  }
  if (!ok) {
    T_NAV_vSetNavUINote(refusal, nullptr, FALSE);
    return;
  }
  start(mode, &Done, action, done, false);
}

// A waypoint record on the side: an identical stored one, or the copy added;
// 0xFFFF when the store has no room. A man-overboard waypoint stays one; any
// other kind becomes a plain waypoint.
U16 waypoint_on_side(const WAYPOINT& source, BOOLEAN bDestNotShared) {
  WAYPOINT copy = source;
  WAYPOINT_vSetStatus(copy, WAYPOINT_u8Status(source) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT
                                                                               : NAV_SLOT_WAYPOINT);
  WAYPOINT_vSetWpNotShared(copy, bDestNotShared);
  const U16 found = T_NAV_GROUP_u16FindWaypoint(&copy);
  if (found != kNone) return found;
  return T_NAV_nAddWaypoint(&copy, FALSE);
}

// Whether the container can hold an item of that side: the root holds both,
// a group or route only items of its own side (a missing one is not asked).
bool holds_side(U16 parent, BOOLEAN bDestNotShared) {
  if (parent == T_NAV_GROUP_DATA_vGetRootGroupIndex()) return true;
  if (const GROUP_HEADER* h = pGroupHeader(parent)) return NAV_SLOT_bNotShared(h->u8StatusBits) == bDestNotShared;
  if (bIsRoute(parent) != FALSE) {
    const ROUTE* r = route_record(parent);
    return r == nullptr || ROUTE_bRtNotShared(*r) == bDestNotShared;
  }
  return true;
}

// An item is moved to the other side only where its copy can be linked in
// its place: in a container of the first side it stays as it is (unlinking
// it there would leave it, and its copy, in no group).
S32 share_lock_group(U16 id, U16 parent, BOOLEAN bDestNotShared) {
  const GROUP_HEADER* h = pGroupHeader(id);
  if (h == nullptr || NAV_SLOT_bNotShared(h->u8StatusBits) == bDestNotShared) return 1;
  if (!holds_side(parent, bDestNotShared)) return 1;
  const bool wasDefault = id == T_NAV_GROUP_DATA_nGetDefaultGroup();
  const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(id, parent, bDestNotShared);
  if (copy == kNone) return -1;
  if (wasDefault) T_NAV_GROUP_DATA_bSetDefaultGroup(copy);
  // The old group stays in the store until the collection finds it unlinked.
  T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  return 1;
}

S32 share_lock_waypoint(U16 id, U16 parent, BOOLEAN bDestNotShared) {
  const WAYPOINT* w = waypoint_record(id);
  if (w == nullptr || WAYPOINT_bWpNotShared(*w) == bDestNotShared) return 1;
  if (!holds_side(parent, bDestNotShared)) return 1;
  const WAYPOINT source = *w;
  const U16 moved = waypoint_on_side(source, bDestNotShared);
  if (moved == kNone) return -1;
  T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  T_NAV_GROUP_DATA_bAddLink(parent, moved);
  if (T_NAV_GROUP_DATA_bIsInAnyGroup(id) == FALSE) T_NAV_bDeleteWaypoint(id, FALSE);
  return 1;
}

S32 share_lock_route(U16 id, U16 parent, BOOLEAN bDestNotShared) {
  const ROUTE* r = route_record(id);
  if (r == nullptr || ROUTE_bRtNotShared(*r) == bDestNotShared) return 1;
  if (!holds_side(parent, bDestNotShared)) return 1;
  const U32 oldIndex = u32RouteIndex(id);
  const ROUTE source = *r;
  ROUTE copy = source;
  ROUTE_vSetRtNotShared(copy, bDestNotShared);
  const U32 n = ROUTE_nCount(source) < NAV_ROUTE_POINTS ? ROUTE_nCount(source) : NAV_ROUTE_POINTS;
  for (U32 i = 0; i < n; ++i) {
    const WAYPOINT* p = waypoint_record(source.anWaypoint[i]);
    if (p == nullptr || WAYPOINT_bWpNotShared(*p) == bDestNotShared) continue;
    const U16 point = waypoint_on_side(*p, bDestNotShared);
    if (point == kNone) return -1;
    copy.anWaypoint[i] = point;
  }
  U16 newIndex = T_NAV_u16FindRoute(&copy);
  const bool added = newIndex == kNone;
  if (added) {
    newIndex = T_NAV_nAddRoute(&copy);
    if (newIndex == kNone) return -1;
  } else {
    T_NAV_vActivateUpdateHideStatus();
  }
  const U16 newId = NAV_ITEM_uidRoute(newIndex);
  T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  const BOOLEAN linked = T_NAV_GROUP_DATA_bAddLink(parent, newId);
  if (T_NAV_GROUP_DATA_bIsInAnyGroup(id) == FALSE) T_NAV_bDeleteRoute(oldIndex, FALSE);
  T_NAV_bStoreOldRoute(newIndex);
  if (added && linked != FALSE) T_NAV_bSaveRoute(newIndex, &copy, FALSE);
  return 1;
}

// Share (dest FALSE) or lock (dest TRUE) the selection, the root opened after.
void share_lock_selection(BOOLEAN bDestNotShared) {
  MutexGuard lock(RES_NAV_DATA);
  vBusyBracketOn();
  bool outOfRoom = false;
  for (U16 i = 0; i < s_u16SelectedCount && i < kListMax; ++i) {
    const U16 id = s_u16SelectedIDs[i];
    const U16 parent = s_u16SelectedIDParents[i];
    if (id == kNone || parent == kNone) continue;
    if (T_NAV_GROUP_s32HandleShareLockSelectedItem(id, parent, bDestNotShared) < 0) {
      outOfRoom = true;
      break;
    }
  }
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vSwitchToBrowseMode();
  T_NAV_GROUP_bEnterGroup(root, kNone);
  s_u16SelectedCount = 0;
  T_NAV_vStopBusy();
  if (outOfRoom) out_of_room();
}

void select_all_share_lock(CHANGE_ITEM_MODE mode) {
  MutexGuard lock(RES_NAV_DATA);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  vBusyBracketOn();
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const S32 r = T_NAV_GROUP_s32ChangeAllItemShareOrHide(root, mode);
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_vStopBusy();
  if (r < 0) out_of_room();
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vSwitchToBrowseMode();
  T_NAV_GROUP_bEnterGroup(root, kNone);
}

void select_all_visibility(CHANGE_ITEM_MODE mode) {
  MutexGuard lock(RES_NAV_DATA);
  vBusyBracketOn();
  T_NAV_GROUP_s32ChangeAllItemShareOrHide(T_NAV_GROUP_DATA_nGetRootGroup(), mode);
  T_NAV_vStopBusy();
  T_NAV_GROUP_vSwitchToBrowseMode();
}

// One item's hide flag, without the hide-status refresh.
void set_hidden(U16 id, BOOLEAN bHide) {
  if (id == kNone) return;
  if (bIsGroup(id) != FALSE) {
    if (const GROUP_HEADER* h = pGroupHeader(id)) {
      GROUP_HEADER header = *h;
      header.u8StatusBits = static_cast<U8>(bHide != FALSE ? (header.u8StatusBits | NAV_SLOT_HIDE_BIT)
                                                           : (header.u8StatusBits & ~NAV_SLOT_HIDE_BIT));
      T_NAV_GROUP_DATA_bModifyGroup(id, &header);
    }
  } else if (bIsWaypoint(id) != FALSE) {
    if (const WAYPOINT* w = waypoint_record(id)) {
      WAYPOINT copy = *w;
      WAYPOINT_vSetHide(copy, bHide);
      T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
    }
  } else if (bIsRoute(id) != FALSE) {
    const U32 index = u32RouteIndex(id);
    if (const ROUTE* r = route_record(id)) {
      T_NAV_bStoreOldRoute(index);
      ROUTE route = *r;
      ROUTE_vSetHide(route, bHide);
      T_NAV_bSaveRoute(index, &route, FALSE);
    }
  } else if (bIsTrack(id) != FALSE) {
    const U32 index = NAV_ITEM_u16TrackIndex(id);
    const TRACK_HEADER* header = T_NAV_pGetTrackHeader(index);
    if (header != nullptr && header->u16Count != 0) {
      const BOOLEAN visible = T_NAV_bGetTrackVisibility(index);
      if (bHide != FALSE && visible != FALSE) T_NAV_vSetTrackVisibility(index, FALSE);
      if (bHide == FALSE && visible == FALSE) T_NAV_vSetTrackVisibility(index, TRUE);
    }
  }
}

void visibility_of_selection(BOOLEAN bHide) {
  MutexGuard lock(RES_NAV_DATA);
  vBusyBracketOn();
  for (U16 i = 0; i < s_u16SelectedCount && i < kListMax; ++i) {
    if (s_u16SelectedIDs[i] == kNone || s_u16SelectedIDParents[i] == kNone) continue;
    set_hidden(s_u16SelectedIDs[i], bHide);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16SelectedCount = 0;
  T_NAV_vStopBusy();
  T_NAV_vActivateUpdateHideStatus();
}

// A waypoint written back with the icon, unless it shows the man-overboard one.
void set_waypoint_icon(U16 id, U8 icon) {
  const WAYPOINT* w = waypoint_record(id);
  if (w == nullptr || w->u8Icon == kMobIcon) return;
  WAYPOINT copy = *w;
  copy.u8Icon = icon;
  T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
}

// The end of an icon change: browsing the current group or route again.
void back_to_current() {
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  vReenterContainer(kNone);
}

}  // namespace

void vBusyBracketOn() {
  const ERC released = L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vStartBusy();
  if (released == 0 || released == -lsMUTEX_NESTED) L_MUTEX_LockWait(RES_NAV_DATA);
}

POPUP_EDIT_WINDOW s_SetIconWindow{};
POPUP_EDIT_WINDOW s_WaypointIconForMultiSelectWindow{};

}  // namespace t_nav_group

using namespace t_nav_group;

// ---- The starts ----

void T_NAV_GROUP_vSelectMultipleAndDelete(U32) {
  start(GROUP_MULTI_SELECT_DELETE, &Done, &Delete, T_NAV_GROUP_vDeleteSelectedConfirm, true);
}
void T_NAV_GROUP_vSelectMultipleAndExport(U32) {
  start(GROUP_MULTI_SELECT_EXPORT, &Export_Selected, &Mgr_Export, T_NAV_GROUP_vExportSelectedItems, false);
}
void T_NAV_GROUP_vSelectMultipleAndDuplicate(U32) {
  start(GROUP_MULTI_SELECT_DUPLICATE, &Paste_here, &Mgr_Duplicate, T_NAV_GROUP_vCopySelectedItems, true);
}
void T_NAV_GROUP_vSelectMultipleAndMove(U32) {
  start(GROUP_MULTI_SELECT_MOVE, &Paste_here, &Mgr_Move, T_NAV_GROUP_vCutSelectedItems, true);
}

void T_NAV_GROUP_vSelectMultipleAndShare(U32) {
  start_in_side(shareable_container, &Can_not_be_shared, GROUP_MULTI_SELECT_SHARE, &Mgr_Share,
                T_NAV_GROUP_vShareSelectedItems);
}

void T_NAV_GROUP_vSelectMultipleAndLock(U32) {
  start_in_side(lockable_container, &can_not_be_locked, GROUP_MULTI_SELECT_LOCK, &Mgr_Lock,
                T_NAV_GROUP_vNoShareSelectedItems);
}

void T_NAV_GROUP_vSelectMultipleAndShow(U32) {
  start(GROUP_MULTI_SELECT_SHOW, &Done, &Mgr_Show, T_NAV_GROUP_vShowSelectedItems, false);
}
void T_NAV_GROUP_vSelectMultipleAndHide(U32) {
  start(GROUP_MULTI_SELECT_HIDE, &Done, &Mgr_Hide, T_NAV_GROUP_vHideSelectedItems, false);
}
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(U32) {
  start(GROUP_MULTI_SELECT_SETWAYPOINTICON, &Select_Icon, &Mgr_Set_Waypoint_Icon,
        T_NAV_GROUP_vSetWaypointIconForSelectedItems, false);
}

// ---- Sharing and locking ----

S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 uId, U16 uParentGpIndex, BOOLEAN bDestNotShared) {
  MutexGuard lock(RES_NAV_DATA);
  if (bIsGroup(uId) != FALSE) return share_lock_group(uId, uParentGpIndex, bDestNotShared);
  if (bIsWaypoint(uId) != FALSE) return share_lock_waypoint(uId, uParentGpIndex, bDestNotShared);
  if (bIsRoute(uId) != FALSE) return share_lock_route(uId, uParentGpIndex, bDestNotShared);
  return 1;
}

void T_NAV_GROUP_vShareSelectedItems(U32) { share_lock_selection(FALSE); }
void T_NAV_GROUP_vNoShareSelectedItems(U32) { share_lock_selection(TRUE); }

S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode) {
  MutexGuard lock(RES_NAV_DATA);
  const GROUP_HEADER* h = pGroupHeader(indexGroup);
  if (h == nullptr) return 1;
  // Each body once: a chain that loops back ends where it met itself.
  const U32 serial = s_changeBodies.begin();
  U16 body = h->u16FirstBodyIndex;
  while (body != kNone && s_changeBodies.visit(body, serial)) {
    const GROUP_BODY* b = body_of(body);
    if (b == nullptr) break;
    // The changes below relink items of this group: the walk goes on from
    // the body as it was.
    const GROUP_BODY copy = *b;
    for (U16 entry : copy.u16Item) {
      if (is_mob(entry)) {
        bad();
        continue;
      }
      const bool handled = bIsGroup(entry) != FALSE || bIsWaypoint(entry) != FALSE ||
                           u32RouteIndex(entry) < NAV_ROUTES || bIsTrack(entry) != FALSE;
      if (!handled) continue;
      switch (changeMode) {
        case CHANGE_ITEM_TO_SHARE:
        case CHANGE_ITEM_TO_LOCK: {
          // A pause before each step lets the other tasks run during a long conversion.
          svc_clock::svc_usleep(kShareLockPauseUs);
          const BOOLEAN dest = changeMode == CHANGE_ITEM_TO_LOCK ? TRUE : FALSE;
          if (T_NAV_GROUP_s32HandleShareLockSelectedItem(entry, indexGroup, dest) < 0) return -1;
          break;
        }
        case CHANGE_ITEM_TO_HIDE:
          T_NAV_GROUP_vHideOneItem(entry);
          break;
        case CHANGE_ITEM_TO_SHOW:
          T_NAV_GROUP_vShowOneItem(entry);
          break;
      }
    }
    body = copy.u16NextIndex;
  }
  return 1;
}

void T_NAV_GROUP_vSelectAllAndShare(U32) { select_all_share_lock(CHANGE_ITEM_TO_SHARE); }
void T_NAV_GROUP_vSelectAllAndLock(U32) { select_all_share_lock(CHANGE_ITEM_TO_LOCK); }

// ---- Visibility ----

void T_NAV_GROUP_vSelectAllAndHide(U32) { select_all_visibility(CHANGE_ITEM_TO_HIDE); }
void T_NAV_GROUP_vSelectAllAndShow(U32) { select_all_visibility(CHANGE_ITEM_TO_SHOW); }

void T_NAV_GROUP_vHideOneItem(U16 slotIndex) {
  {
    MutexGuard lock(RES_NAV_DATA);
    set_hidden(slotIndex, TRUE);
  }
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vShowOneItem(U16 slotIndex) {
  {
    MutexGuard lock(RES_NAV_DATA);
    set_hidden(slotIndex, FALSE);
  }
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vHideSelectedItems(U32) { visibility_of_selection(TRUE); }
void T_NAV_GROUP_vShowSelectedItems(U32) { visibility_of_selection(FALSE); }

// ---- Icons of a selection ----

void T_NAV_GROUP_vSetIconOfSelectedItems(U32) {
  log_me("[%d]%s: in here\n", __LINE__, __func__);
  MutexGuard lock(RES_NAV_DATA);
  s_u8SetIcon = 0;
  s_SetIconFields[0] = vRow(&Icon, EDIT_TYPE_ICON, reinterpret_cast<char*>(&s_u8SetIcon), "I", 0);
  s_SetIconFields[1] = vRow(&Mgr_Set, EDIT_TYPE_SAVE, nullptr, nullptr, 0);
  s_SetIconFields[2] = EDIT_FIELD{};
  vOpenEditWindow(s_SetIconWindow, &Set_Icon, kIconWindowWidth, kSetIconHeight, s_SetIconFields.data(), &s_u8SetIcon,
                  kNone);
  s_SetIconWindow.pSaveFunc = T_NAV_GROUP_vDoSetIconOfSelectedItems;
  s_pPopupWindow = &s_SetIconWindow.parent;
}

void T_NAV_GROUP_vDoSetIconOfSelectedItems(void* pData, U32) {
  if (pData == nullptr) return;
  const U8 icon = *static_cast<const U8*>(pData);
  MutexGuard lock(RES_NAV_DATA);
  vBusyBracketOn();
  for (U16 i = 0; i < s_u16SelectedCount && i < kListMax; ++i) {
    const U16 id = s_u16SelectedIDs[i];
    if (id == kNone || s_u16SelectedIDParents[i] == kNone) continue;
    if (bIsWaypoint(id) != FALSE) {
      set_waypoint_icon(id, icon);
    } else if (const GROUP_HEADER* h = pGroupHeader(id)) {
      GROUP_HEADER header = *h;
      header.u8Icon = icon;
      T_NAV_GROUP_DATA_bModifyGroup(id, &header);
    }
  }
  T_NAV_vStopBusy();
  back_to_current();
}

void T_NAV_GROUP_vSetWaypointIconForSelectedItems(U32) {
  MutexGuard lock(RES_NAV_DATA);
  s_WaypointIconCategory = 0;
  s_WaypointIconPosition = 0;
  s_u8WaypointIcon = 0;
  s_WaypointIconFields[0] = vCategoryRow(&s_WaypointIconCategory, 0);
  s_WaypointIconFields[1] = vIconRow(&Icon, &s_WaypointIconPosition, 0);
  s_WaypointIconFields[2] = vRow(&Save, EDIT_TYPE_SAVE, nullptr, nullptr, 0);
  s_WaypointIconFields[3] = EDIT_FIELD{};
  vOpenEditWindow(s_WaypointIconForMultiSelectWindow, &New_Waypoint_Icon, kIconWindowWidth, kWaypointIconHeight,
                  s_WaypointIconFields.data(), &s_u8WaypointIcon, kNone);
  s_WaypointIconForMultiSelectWindow.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditWaypointIcon;
  s_WaypointIconForMultiSelectWindow.pSaveFunc = T_NAV_GROUP_vSaveWaypointIconForMultiSelect;
  s_WaypointIconForMultiSelectWindow.pCancelFunc = T_NAV_GROUP_vCancelWaypointIconForMultiSelect;
  s_pPopupWindow = &s_WaypointIconForMultiSelectWindow.parent;
}

void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U32) {
  if (pData == nullptr) return;
  const U8 icon = *static_cast<const U8*>(pData);
  MutexGuard lock(RES_NAV_DATA);
  for (U16 i = 0; i < s_u16SelectedCount && i < kListMax; ++i) {
    if (bIsWaypoint(s_u16SelectedIDs[i]) != FALSE) set_waypoint_icon(s_u16SelectedIDs[i], icon);
  }
  back_to_current();
  good();
}

void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U32) {
  MutexGuard lock(RES_NAV_DATA);
  s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vSetWaypointIconForSelectedItems;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_SETWAYPOINTICON;
}
