// The manager's keys (navigation task): the dispatch in its order, the keys
// taken in every state (EXIT, zoom, MARK, GO TO), the high and low selection
// bars and the item list in every mode, with the adding of items to the
// edited group and route.
#include <algorithm>
#include <cstring>

#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_marks.h"
#include "navdata/nav_group_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "navmanager/t_nav_group_priv.h"
#include "navmanager/t_nav_group_search.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

namespace t_nav_group {
namespace {

// Both limits bound the stored zoom level INCN, where a smaller number means zoomed further in.
// Zooming in stops at 8 and zooming out stops at 25.
constexpr S32 kZoomMin = 8;
constexpr S32 kZoomMax = 25;
constexpr U16 kNoteTicks = 2;
// Highest sort position on the high selection bar. The positions run from 0 to 5, and high_bar
// checks this limit before it calls sort_step, which has no check of its own.
constexpr S16 kLastSort = 5;

// The notes of the edited group, one buffer per kind and outcome, and the
// note of the edited route.
char s_strGroupNotes[3][2][64];
char s_strRouteNote[128];
// A confirmation asked for while RES_NAV_DATA was held: the message box
// takes its own lock first, so the box is set up once the mutex is released.
const ARRAY_OF_STRING_PTRS* s_pPendingConfirm = nullptr;
void (*s_pPendingConfirmNo)() = nullptr;
void (*s_pPendingConfirmYes)() = nullptr;

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// An id that isn't a waypoint, or whose record can't be fetched, counts as not being a MOB
// waypoint, so callers need no null check of their own.
bool is_mob_waypoint(U16 id) {
  if (bIsWaypoint(id) == FALSE) return false;
  const WAYPOINT* w = T_NAV_pGetWaypoint(id);
  return w != nullptr && NAV_SLOT_u8Kind(w->u8StatusBits) == NAV_SLOT_MOB_WAYPOINT;
}

// The item's name (already in the language's form) appended within room.
void append_name(char* pDest, U32 room, U16 id) {
  char name[48];
  vItemName(id, name, sizeof name);
  vAppendRawText(pDest, room, name);
}

// Both depth helpers stop at their limit instead of wrapping: going down at 0 stays at 0, and
// going up at kPathRows stays there.
void depth_down() {
  if (s_u16CurrentGroupPathDepth > 0) --s_u16CurrentGroupPathDepth;
}
void depth_up() {
  if (s_u16CurrentGroupPathDepth < kPathRows) ++s_u16CurrentGroupPathDepth;
}

void route_edit_texts() { vRouteEditTexts(s_u16CurrentGroupID); }

// Two steps lie between the question and the action. The action is kept in s_FuncPtr_NavConf_Yes,
// and the box gets T_NAV_GROUP_vNavConfYes as its yes handler, which later takes the action out
// and runs it. The box has no handler for no. Callers may already hold RES_NAV_DATA, as the item
// list does, so this mutex must allow the same task to lock it again.
void confirm(const ARRAY_OF_STRING_PTRS* pText, void (*pYes)()) {
  MutexGuard lock(RES_NAV_DATA);
  s_FuncPtr_NavConf_Yes = pYes;
  vConfirmLater(pText, nullptr, T_NAV_GROUP_vNavConfYes);
}

void post_pending_confirm() { vPostPendingConfirm(); }

void exit_search() { T_NAV_GROUP_vExitSearch(); }
void paste_selected() { T_NAV_GROUP_vPasteSelectedItems(); }
void waypoint_settings() { T_NAV_GROUP_vEditWaypointSettingsDiag(); }

void rebuild_rows() {
  vRebuildShowItems();
  // With an empty list the first row is set to kNone, so row 0 can't still carry an id from the
  // list shown before.
  if (s_u16ShowItemsCount == 0) s_u16ShowItemIDs[0] = kNone;
}

// Opens a route or group one level deeper, with the highlight on its first row. Any id that isn't
// a route is entered as a group, so callers test the id first.
void enter_as_child(U16 id) {
  depth_up();
  if (bIsRoute(id) != FALSE) {
    T_NAV_GROUP_bEnterRoute(id, kNone);
  } else {
    T_NAV_GROUP_bEnterGroup(id, kNone);
  }
  s_u16HighlightIndex = 0;
}

// Up to the parent. False (nothing done) at the top of the tree.
bool to_parent() {
  // A group as parent is handled the same way for a current group and a current route. Only a
  // route gets past this block, because its parent may also be another route. The id being left is
  // passed along as the second argument in each case.
  if (bIsGroup(s_u16ParentGroupID) != FALSE) {
    depth_down();
    T_NAV_GROUP_bEnterGroup(s_u16ParentGroupID, s_u16CurrentGroupID);
    return true;
  }
  if (bIsRoute(s_u16CurrentGroupID) == FALSE) return false;
  depth_down();
  if (bIsRoute(s_u16ParentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterRoute(s_u16ParentGroupID, s_u16CurrentGroupID);
  } else if (bIsGroup(s_u16ParentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterGroup(s_u16ParentGroupID, s_u16CurrentGroupID);
  }
  return true;
}

// ---- The keys of every state ----

void exit_key() {
  GROUP_MGR_MODE mode = MODE_INVALID;
  {
    // The mode is copied under the mutex and the switch runs after its release, so the reset and
    // the end of the search are not called with the lock held from here.
    MutexGuard lock(RES_NAV_DATA);
    if (s_InputState == STATE_ITEM_LIST) {
      s_u16HighlightIndex = kNone;
      s_InputState = STATE_OPTIONS_MENU;
      if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) route_edit_texts();
      good();
      return;
    }
    mode = s_GroupMgrMode;
  }
  switch (mode) {
    case MODE_BROWSE:
      T_NAV_GROUP_vReset(0);
      good();
      break;
    case MODE_SEARCH:
      exit_search();
      break;
    case MODE_EDIT_GROUP:
    case MODE_EDIT_ROUTE:
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
      confirm(&Mgr_Exit_And_Discard, T_NAV_GROUP_vDiscardChangesConfirm);
      good();
      break;
    // The remaining modes, such as multi select and paste, have no edits to confirm. They go
    // straight back to browsing with the selection emptied and the current directory entered
    // again.
    default: {
      MutexGuard lock(RES_NAV_DATA);
      T_NAV_GROUP_vSwitchToBrowseMode();
      s_InputState = STATE_ITEM_LIST;
      s_u16HighlightIndex = 0;
      s_u16SelectedCount = 0;
      vReenterCurrent(kNone);
      good();
      break;
    }
  }
}

void zoom_key(bool in) {
  S32 level = 0;
  // A failed fetch is refused before level is looked at. Zooming in from 9 stores 8 and is
  // accepted; the next press finds 8 <= kZoomMin and gets the bad click. Zooming out works the
  // same way at 25.
  if (H_DATABASE_bFetchS32(FOURCC("INCN"), &level, nullptr, nullptr) == FALSE ||
      (in ? level <= kZoomMin : level >= kZoomMax)) {
    bad();
    return;
  }
  H_DATABASE_bUpdateValueS32(FOURCC("INCN"), in ? level - 1 : level + 1, P_NORMAL);
  good();
}

void mark_key() {
  // Search is left first, so that the re-entry below shows a normal directory and not the result
  // list.
  if (s_GroupMgrMode == MODE_SEARCH) exit_search();
  BOOLEAN cursor = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &cursor, nullptr, nullptr) != FALSE && cursor != FALSE) {
    H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), FALSE, P_NORMAL);
  }
  log_me("nav group: mark from the manager\n");
  T_NAV_vHandleMark();
  // The mutex is taken only after T_NAV_vHandleMark has returned. s_u16NewMarkedWpUid is read
  // after the mark too, so the list is entered again with the id as it stands then.
  MutexGuard lock(RES_NAV_DATA);
  s_InputState = STATE_ITEM_LIST;
  vReenterCurrent(s_u16NewMarkedWpUid);
}

void goto_key() {
  U16 id = kNone;
  GROUP_MGR_MODE mode = MODE_INVALID;
  {
    // Id and mode are read together under one lock, so they belong to the same moment. The id must
    // be kept before T_NAV_GROUP_vReset clears the window's state.
    MutexGuard lock(RES_NAV_DATA);
    id = u16HighlightedId();
    mode = s_GroupMgrMode;
  }
  if ((mode == MODE_BROWSE || mode == MODE_SEARCH) && bIsWaypoint(id) != FALSE) {
    T_NAV_vGoToWaypoint(NAV_ITEM_u16WaypointIndex(id));
    T_NAV_GROUP_vReset(0);
    good();
    return;
  }
  bad();
}

// ---- The high selection bar ----

void sort_step(S16 step) {
  s_s16SortByMenuSelection = static_cast<S16>(s_s16SortByMenuSelection + step);
  s_SortByOrder = static_cast<SORTBY_ORDER>(static_cast<S32>(s_SortByOrder) + step);
  T_NAV_GROUP_vSortByOrder(s_SortByOrder);
  s_u16FirstShowItemIndexInList = 0;
  rebuild_rows();
  s_u16HighlightIndex = kNone;
  good();
}

// Reverses the shown list and the stored route together. A route in active use is refused with a
// note before anything changes.
void reverse_route() {
  const U32 index = u32RouteIndex(s_u16CurrentGroupID);
  if (T_NAV_bIsRouteActive(index) != FALSE) {
    T_NAV_vSetNavUINote(&Mgr_Data_In_Use, nullptr, FALSE);
    bad();
    return;
  }
  std::reverse(s_u16ListIDs.begin(), s_u16ListIDs.begin() + s_u16ListCount);
  rebuild_rows();
  const ROUTE* stored = T_NAV_pGetRoute(index);
  if (stored != nullptr) {
    // The change is made on a copy, and the old route is stored before the new one is saved. Only
    // the first n points are overwritten, with n capped at NAV_ROUTE_POINTS, so the list can't
    // write past the array.
    ROUTE route = *stored;
    T_NAV_bStoreOldRoute(index);
    const U16 n = std::min<U16>(s_u16ListCount, NAV_ROUTE_POINTS);
    for (U16 i = 0; i < n; ++i) route.anWaypoint[i] = s_u16ListIDs[i];
    T_NAV_bSaveRoute(index, &route, FALSE);
  }
  good();
}

void high_bar(CURSOR_POSITION dir) {
  const bool route = bIsRoute(s_u16CurrentGroupID) != FALSE;
  const bool search = s_GroupMgrMode == MODE_SEARCH;
  switch (dir) {
    case CURSOR_NORTH:
      bad();
      return;
    case CURSOR_SOUTH:
      s_InputState = STATE_OPTIONS_MENU;
      good();
      return;
    // On a route, east reverses the points, as a route's order is its own and is not sorted. West
    // has no meaning there and gets the bad click, as do both directions in search.
    case CURSOR_EAST:
      if (search) break;
      if (route) {
        reverse_route();
        return;
      }
      if (s_s16SortByMenuSelection < kLastSort) {
        sort_step(1);
        return;
      }
      break;
    case CURSOR_WEST:
      if (search || route) break;
      if (s_s16SortByMenuSelection >= 1 && s_s16SortByMenuSelection <= kLastSort) {
        sort_step(-1);
        return;
      }
      break;
    default:
      return;
  }
  bad();
}

// ---- The item list ----

void list_up() {
  // The waypoint is moved before the highlight. The index passed is its place in the whole list:
  // with the first shown row at 3 and the highlight at 2, it is 5. The highlight or the scrolling
  // below then follows the moved waypoint.
  if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(s_u16FirstShowItemIndexInList + s_u16HighlightIndex, TRUE);
  }
  if (s_u16HighlightIndex != kNone && s_u16HighlightIndex > 0) {
    --s_u16HighlightIndex;
    T_NAV_GROUP_vComputeChartScale();
    // At the top row the highlight stays and the window scrolls instead: with first index 3 and
    // highlight 0, the first index becomes 2 and the rows are rebuilt.
    good();
  } else if (s_u16FirstShowItemIndexInList > 0) {
    --s_u16FirstShowItemIndexInList;
    rebuild_rows();
    T_NAV_GROUP_vComputeChartScale();
    // At the very top of the list, a reorder stays in the item list, while the other modes leave
    // it for the options bar.
    good();
  } else if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
    good();
  } else {
    s_u16HighlightIndex = kNone;
    s_InputState = STATE_OPTIONS_MENU;
    good();
  }
  // The position in the search results is kept apart from the highlight and follows it here,
  // stopping at 0. If the key has just left the list, it stays as it was.
  if (s_GroupMgrMode == MODE_SEARCH && s_InputState == STATE_ITEM_LIST) {
    if (s_u16HighLightSearchResultListIndex > 0) --s_u16HighLightSearchResultListIndex;
    T_NAV_GROUP_vGetRootPath();
  }
}

void list_down() {
  if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(s_u16FirstShowItemIndexInList + s_u16HighlightIndex, FALSE);
  }
  // Testing the count first keeps an empty list away from the comparison with count - 1.
  if (s_u16ShowItemsCount > 0 && s_u16HighlightIndex < s_u16ShowItemsCount - 1) {
    ++s_u16HighlightIndex;
    T_NAV_GROUP_vComputeChartScale();
    // Scrolls only while items remain below the window. With 6 rows shown from index 3 of 10
    // items, 9 < 10 scrolls once; from index 4 the sum is 10, and the key is refused.
    good();
  } else if (s_u16ShowItemsCount + s_u16FirstShowItemIndexInList < s_u16ListCount) {
    ++s_u16FirstShowItemIndexInList;
    rebuild_rows();
    T_NAV_GROUP_vComputeChartScale();
    good();
  } else {
    bad();
  }
  if (s_GroupMgrMode == MODE_SEARCH && s_InputState == STATE_ITEM_LIST) {
    if (s_u16SearchResultListCount > 0 && s_u16HighLightSearchResultListIndex < s_u16SearchResultListCount - 1) {
      ++s_u16HighLightSearchResultListIndex;
    }
    T_NAV_GROUP_vGetRootPath();
  }
}

// The order of the tests matters: to_parent changes the directory as it runs, so search and
// reorder are ruled out before it is called.
void list_left() {
  if (s_GroupMgrMode == MODE_SEARCH || s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !to_parent()) {
    bad();
    return;
  }
  T_NAV_GROUP_vComputeChartScale();
  good();
}

void item_menu(GROUP_MGR_MENU_ITEM* pMenu) {
  vOpenMenuWindow(&s_ItemMenuWindow, pMenu, s_PtItemListRightClickMenu, TRUE);
  good();
}

// "Waypoint WP001 added to Group GP001" and the like, for 2 ticks.
void add_to_edited_group(U16 id) {
  // A link that could not be added still gives a note and the good click, but with the other text,
  // and it is not put on the undo list. The undo list therefore holds only items this edit added.
  const bool added = T_NAV_GROUP_DATA_bAddLink(s_u16CurrentEditGroupID, id) != FALSE;
  if (added && s_u32GroupEditUndoListCount < kUndoMax) s_GroupEditUndoList[s_u32GroupEditUndoListCount++] = id;
  // 0 is a waypoint, 1 a route and 2 anything else, which the caller has narrowed down to tracks.
  // The second index of the note buffers is 0 for added and 1 for refused.
  const U32 kind = bIsWaypoint(id) != FALSE ? 0 : bIsRoute(id) != FALSE ? 1 : 2;
  static const ARRAY_OF_STRING_PTRS* const kKinds[] = {&Waypoint, &Route, &Mgr_Track};
  char* note = s_strGroupNotes[kind][added ? 0 : 1];
  constexpr U32 room = sizeof s_strGroupNotes[0][0];
  std::memset(note, 0, room);
  vAppendText(note, room, pcPhrase(kKinds[kind]));
  vAppendText(note, room, " ");
  append_name(note, room, id);
  vAppendText(note, room, " ");
  vAppendText(note, room, pcPhrase(added ? &Mgr_Added_To_Group : &Mgr_Already_In_Group));
  vAppendText(note, room, " ");
  append_name(note, room, s_u16CurrentEditGroupID);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(note, kNoteTicks);
  good();
}

void add_to_edited_route(U16 id) {
  const U32 index = u32RouteIndex(s_u16CurrentEditGroupID);
  const ROUTE* r = T_NAV_pGetRoute(index);
  // A missing route, a full one and a MOB waypoint are refused without a note, before the old
  // route is stored, so a refused key leaves the stored copy alone.
  if (r == nullptr || ROUTE_nCount(*r) >= NAV_ROUTE_POINTS || is_mob_waypoint(id)) {
    bad();
    return;
  }
  // This must come before the link is added, since it keeps the route as it was.
  T_NAV_bStoreOldRoute(index);
  const bool added = T_NAV_GROUP_DATA_bRouteAddLink(s_u16CurrentEditGroupID, id) == 1;
  std::memset(s_strRouteNote, 0, sizeof s_strRouteNote);
  vAppendText(s_strRouteNote, sizeof s_strRouteNote, pcPhrase(&Waypoint));
  vAppendText(s_strRouteNote, sizeof s_strRouteNote, " ");
  append_name(s_strRouteNote, sizeof s_strRouteNote, id);
  vAppendText(s_strRouteNote, sizeof s_strRouteNote, " ");
  if (added) {
    vAppendText(s_strRouteNote, sizeof s_strRouteNote, pcPhrase(&Mgr_Added_To_Route));
    vAppendText(s_strRouteNote, sizeof s_strRouteNote, " ");
    append_name(s_strRouteNote, sizeof s_strRouteNote, s_u16CurrentEditGroupID);
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_strRouteNote, kNoteTicks);
    good();
  } else {
    vAppendText(s_strRouteNote, sizeof s_strRouteNote, pcPhrase(&Mgr_Was_Last_Added));
    vAppendText(s_strRouteNote, sizeof s_strRouteNote, " ");
    T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(s_strRouteNote, kNoteTicks);
    bad();
  }
}

void right_edit_group(U16 id) {
  if (bIsGroup(id) != FALSE) {
    T_NAV_GROUP_vOpenDirectory(0);
    good();
    return;
  }
  const bool item = bIsWaypoint(id) != FALSE || bIsRoute(id) != FALSE || bIsTrack(id) != FALSE;
  if (!item) {
    good();
    return;
  }
  // The place decides what the key means: inside the edited group it asks to remove the item,
  // anywhere else it adds the item to that group. MOB waypoints are refused only for adding, so
  // one already in the group can still be removed.
  if (s_u16CurrentGroupID == s_u16CurrentEditGroupID) {
    confirm(bIsRoute(id) != FALSE      ? &Mgr_Delete_Route_Q
            : bIsWaypoint(id) != FALSE ? &Mgr_Delete_Waypoint_Q
                                       : &Mgr_Delete_Track_Q,
            T_NAV_GROUP_vRemoveItemConfirm);
    good();
    return;
  }
  if (is_mob_waypoint(id)) {
    bad();
    return;
  }
  add_to_edited_group(id);
}

void right_edit_route(U16 id) {
  if (bIsRoute(id) != FALSE || bIsGroup(id) != FALSE) {
    enter_as_child(id);
    // Inside the edited route a waypoint opens the reorder menu; a waypoint shown in another
    // directory is added to the route instead.
    good();
  } else if (bIsWaypoint(id) != FALSE && s_u16CurrentGroupID == s_u16CurrentEditGroupID) {
    vOpenMenuWindow(&s_RouteEditMenuWindow, &s_RouteEditMenuReorder, s_PtItemListRightClickMenu, TRUE);
    good();
  } else if (bIsWaypoint(id) != FALSE) {
    add_to_edited_route(id);
  } else {
    bad();
  }
}

void right_multi_select(U16 id) {
  const GROUP_MGR_MULTI_SELECT_MODE op = s_GroupMultiSelectMode;
  if (bIsWaypoint(id) != FALSE || bIsTrack(id) != FALSE) {
    // Tracks can't take a waypoint icon, and a MOB waypoint can be picked only for delete or
    // export. Other waypoints and tracks are selected directly, without a menu.
    const bool refused = (bIsTrack(id) != FALSE && op == GROUP_MULTI_SELECT_SETWAYPOINTICON) ||
                         (is_mob_waypoint(id) && op != GROUP_MULTI_SELECT_DELETE && op != GROUP_MULTI_SELECT_EXPORT);
    if (refused) {
      bad();
      return;
    }
    T_NAV_GROUP_vSelectItem(0);
    good();
    return;
  }
  if (bIsGroup(id) == FALSE && bIsRoute(id) == FALSE) {
    bad();
    return;
  }
  // Icons are set on waypoints only, so a group or route is opened at once rather than offered for
  // selection.
  if (op == GROUP_MULTI_SELECT_SETWAYPOINTICON) {
    enter_as_child(id);
    good();
    return;
  }
  const bool selected = bCountsAsSelected(id);
  if (op == GROUP_MULTI_SELECT_SHARE || op == GROUP_MULTI_SELECT_LOCK) {
    item_menu(selected ? &s_MenuMSBDeselectForShareOrLock : &s_MenuMSBSelectForShareOrLock);
  } else if (op == GROUP_MULTI_SELECT_DUPLICATE) {
    item_menu(bIsRoute(id) != FALSE ? &s_MenuMSBOpen : &s_MenuMSBOpenForDuplicate);
  } else {
    // The open entry is shared, so its next entry is set again just before the menu opens, to
    // match whether this item is selected now.
    s_MenuMSBOpen.next = selected ? &s_MenuMSBDeSelect : &s_MenuMSBSelect;
    item_menu(&s_MenuMSBOpen);
  }
}

void list_right() {
  const U16 id = u16HighlightedId();
  switch (s_GroupMgrMode) {
    case MODE_BROWSE:
      if (bIsGroup(id) != FALSE) {
        item_menu(&s_GroupMenuOpen);
      } else if (bIsWaypoint(id) != FALSE) {
        item_menu(bIsRoute(s_u16CurrentGroupID) != FALSE ? &s_WaypointMenuReorderInRoute : &s_WaypointMenuEdit);
      } else if (bIsRoute(id) != FALSE) {
        item_menu(&s_RouteMenuOpen);
      } else if (bIsTrack(id) != FALSE) {
        item_menu(&s_TrackMenuEdit);
      } else {
        bad();
      }
      break;
    case MODE_EDIT_GROUP:
      right_edit_group(id);
      break;
    case MODE_EDIT_ROUTE:
      right_edit_route(id);
      break;
    case MODE_MULTI_SELECT:
      right_multi_select(id);
      break;
    case MODE_SEARCH:
      if (bIsGroup(id) != FALSE || bIsWaypoint(id) != FALSE || bIsRoute(id) != FALSE || bIsTrack(id) != FALSE) {
        item_menu(&s_GroupSearchJumpTo);
      } else {
        bad();
      }
      break;
    case MODE_PASTE:
      // The first selected item can't be opened if it is a group, which keeps the user from
      // entering it as the place to paste. It isn't a route either, so it ends at the bad click.
      if (bIsGroup(id) != FALSE && !(s_u16SelectedCount > 0 && id == s_u16SelectedIDs[0])) {
        T_NAV_GROUP_vOpenDirectory(0);
        good();
      } else if (bIsRoute(id) != FALSE) {
        enter_as_child(id);
        good();
      } else {
        bad();
      }
      break;
    case MODE_WAYPOINTSETTINGS:
      waypoint_settings();
      break;
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
      // East ends the reordering and goes back to the route edit, restoring its texts. The mode
      // changes only if the current directory is a route whose record exists.
      if (bIsRoute(s_u16CurrentGroupID) != FALSE && T_NAV_pGetRoute(u32RouteIndex(s_u16CurrentGroupID)) != nullptr) {
        route_edit_texts();
        s_GroupMgrMode = MODE_EDIT_ROUTE;
      }
      good();
      break;
    default:
      bad();
      break;
  }
}

void item_list(CURSOR_POSITION dir) {
  switch (dir) {
    case CURSOR_NORTH:
      list_up();
      break;
    case CURSOR_SOUTH:
      list_down();
      break;
    case CURSOR_WEST:
      list_left();
      break;
    case CURSOR_EAST:
      list_right();
      break;
    default:
      break;
  }
}

// Steps 4 to 7 of the dispatch; TRUE when the key was used.
BOOLEAN manager_key(const MSG_KEY_CHANGE* pMsg) {
  switch (pMsg->key) {
    case KEY_BIT_EXIT:
      exit_key();
      return TRUE;
    case KEY_BIT_ZOOM_IN:
      zoom_key(true);
      return TRUE;
    case KEY_BIT_ZOOM_OUT:
      zoom_key(false);
      return TRUE;
    case KEY_BIT_MARK:
      mark_key();
      return TRUE;
    case KEY_BIT_GOTO:
      goto_key();
      return TRUE;
    default:
      break;
  }
  // From here the mutex is held until the key is done. Confirmations asked for on the way are only
  // noted, and T_NAV_GROUP_bHandleKeys posts them after this function returns.
  MutexGuard lock(RES_NAV_DATA);
  switch (s_InputState) {
    case STATE_OPTIONS_MENU:
      return T_NAV_GROUP_bLowSelectionBarHandleKeys(pMsg->key, &pMsg->cursor);
    case STATE_SORTBY_MENU:
      if (pMsg->key != KEY_BIT_CURSOR) {
        bad();
      } else {
        high_bar(pMsg->cursor);
      }
      return TRUE;
    case STATE_ITEM_LIST:
      if (pMsg->key != KEY_BIT_CURSOR) {
        bad();
      } else {
        item_list(pMsg->cursor);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// There is one slot: a second request before the posting replaces the first. Nothing is shown
// until vPostPendingConfirm runs.
void vConfirmLater(const ARRAY_OF_STRING_PTRS* pText, void (*pNo)(), void (*pYes)()) {
  MutexGuard lock(RES_NAV_DATA);
  s_pPendingConfirm = pText;
  s_pPendingConfirmNo = pNo;
  s_pPendingConfirmYes = pYes;
}

void vPostPendingConfirm() {
  const ARRAY_OF_STRING_PTRS* text = nullptr;
  void (*no)() = nullptr;
  void (*yes)() = nullptr;
  {
    MutexGuard lock(RES_NAV_DATA);
    text = s_pPendingConfirm;
    no = s_pPendingConfirmNo;
    yes = s_pPendingConfirmYes;
    // The text pointer alone marks a waiting request. Clearing it under the lock makes each
    // request show one box, even though this runs after every key that reaches a popup or the
    // manager.
    s_pPendingConfirm = nullptr;
  }
  if (text != nullptr) T_MESSAGEBOX_vSetupConfMessageWithTitle(pcPhrase(text), no, yes, TRUE, 0);
}

// The route edit's texts: "Edit Route: <name>, then select Save" and "Save <name>".
void vEditTexts(const ARRAY_OF_STRING_PTRS* pTitle, U16 id) {
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(pTitle));
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, ": ");
  append_name(s_strInstructionText, sizeof s_strInstructionText, id);
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, ", ");
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Mgr_Then_Select));
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, " ");
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Save));
  std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
  vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcPhrase(&Save));
  vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, " ");
  append_name(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, id);
}

void vRouteEditTexts(U16 route) {
  // If the id is not a route, or its record is missing, the existing texts stay as they are.
  if (bIsRoute(route) == FALSE || T_NAV_pGetRoute(u32RouteIndex(route)) == nullptr) return;
  vEditTexts(&Mgr_Edit_Route, route);
}

}  // namespace t_nav_group

using namespace t_nav_group;

// The keys run in the navigation task. RES_NAV_DATA is held while the
// window's state changes, never around the calls that take another task's
// lock (the menus', the message boxes'), which take theirs first.
BOOLEAN T_NAV_GROUP_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  POPUP_WINDOW* popup = nullptr;
  {
    MutexGuard lock(RES_NAV_DATA);
    // The alarm window's exit handler runs first, even when the manager sleeps or the key is a
    // release.
    if (s_pPopupAlarmWindow != nullptr && s_pPopupAlarmWindow->parent.bActive != FALSE &&
        s_pPopupAlarmWindow->pExitHandleFunc != nullptr) {
      s_pPopupAlarmWindow->pExitHandleFunc();
    }
    // Sleep is tested before the release filter, so a sleeping manager leaves releases to others
    // as well.
    if (s_InputState == STATE_SLEEP) return FALSE;
    // The window claims presses only; a release of a key other than the
    // cursor (claimed by the navigation task before) must not act twice.
    if (pMsg->key != KEY_BIT_CURSOR && pMsg->state == KEY_UP) return TRUE;
    if (s_pPopupWindow != nullptr && s_pPopupWindow->bActive != FALSE && s_pPopupWindow->pKeyHandleFunc != nullptr) {
      popup = s_pPopupWindow;
    }
  }
  // The popup is called after the mutex is released, through the pointer copied under it. It has
  // the key to itself: if it declines, FALSE is returned and the manager's own keys are not tried.
  if (popup != nullptr) {
    const BOOLEAN taken = popup->pKeyHandleFunc(popup, pMsg);
    // A menu's action may have asked a confirmation.
    post_pending_confirm();
    if (taken == FALSE) return FALSE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  const BOOLEAN used = manager_key(pMsg);
  post_pending_confirm();
  if (used != FALSE) L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return used;
}

BOOLEAN T_NAV_GROUP_bLowSelectionBarHandleKeys(U32 u32Key, const CURSOR_POSITION* pCursor) {
  MutexGuard lock(RES_NAV_DATA);
  if (u32Key != KEY_BIT_CURSOR || pCursor == nullptr) {
    bad();
    return TRUE;
  }
  switch (*pCursor) {
    case CURSOR_NORTH:
      s_InputState = STATE_SORTBY_MENU;
      good();
      break;
    case CURSOR_SOUTH:
      // Without rows there is nothing to highlight, so the cursor stays on the bar.
      if (s_u16ShowItemsCount == 0) {
        bad();
        break;
      }
      // Returning to the list during a reorder brings back the reorder instruction, which EXIT
      // from the list had replaced with the route edit's texts.
      if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
        vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Mgr_Reorder_Instruction));
        std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
        vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcPhrase(&Options));
      }
      s_u16HighlightIndex = 0;
      s_InputState = STATE_ITEM_LIST;
      T_NAV_GROUP_vComputeChartScale();
      good();
      break;
    case CURSOR_WEST:
      if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !to_parent()) {
        bad();
        break;
      }
      s_InputState = STATE_ITEM_LIST;
      good();
      break;
    case CURSOR_EAST:
      switch (s_GroupMgrMode) {
        case MODE_BROWSE:
          vOpenMenuWindow(&s_OptionsMenuWindow, &s_MenuNew, POINT{s_PtItemListRightClickMenu.x - 3, 385}, FALSE);
          good();
          break;
        case MODE_EDIT_GROUP:
          T_NAV_GROUP_vSwitchToBrowseMode();
          s_u16GroupIndexBackupForDelete = kNone;
          good();
          break;
        case MODE_EDIT_ROUTE:
        case MODE_REORDER_WAYPOINT_IN_ROUTE: {
          // The index is taken from the edited route before the switch to browse mode. The backup
          // ids are then set to kNone, so the finished edit leaves none behind.
          const U32 index = u32RouteIndex(s_u16CurrentEditGroupID);
          if (const ROUTE* r = T_NAV_pGetRoute(index)) {
            ROUTE route = *r;
            T_NAV_bSaveRoute(index, &route, FALSE);
          }
          T_NAV_GROUP_vSwitchToBrowseMode();
          s_u16RouteIndexBackupForEdit = kNone;
          s_u16RouteIndexBackupForDelete = kNone;
          s_u16NewAddedItemParentGroupID = kNone;
          good();
          break;
        }
        case MODE_MULTI_SELECT:
          if (s_FuncPtr_MultiSelectDone != nullptr) {
            // Setting icons with nothing selected skips the done handler and just returns to the
            // browse list. In the other cases the handler runs, and duplicate and move then paste
            // at once.
            if (s_GroupMultiSelectMode == GROUP_MULTI_SELECT_SETWAYPOINTICON && s_u16SelectedCount == 0) {
              T_NAV_GROUP_vSwitchToBrowseMode();
              s_u16SelectedCount = 0;
              s_u16HighlightIndex = 0;
              s_InputState = STATE_ITEM_LIST;
              vReenterCurrent(kNone);
            } else {
              s_FuncPtr_MultiSelectDone(0);
              if (s_GroupMultiSelectMode == GROUP_MULTI_SELECT_DUPLICATE ||
                  s_GroupMultiSelectMode == GROUP_MULTI_SELECT_MOVE) {
                paste_selected();
              }
            }
          }
          s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
          s_FuncPtr_MultiSelectDone = nullptr;
          good();
          break;
        case MODE_SEARCH:
          exit_search();
          good();
          break;
        case MODE_PASTE:
          paste_selected();
          good();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return TRUE;
}

void T_NAV_GROUP_vNavConfYes() {
  MutexGuard lock(RES_NAV_DATA);
  void (*action)() = s_FuncPtr_NavConf_Yes;
  // The pointer is cleared before the action runs, so an action that asks a further question can
  // set a new one without losing it here. A second call without a new question does nothing. The
  // action runs with RES_NAV_DATA held.
  s_FuncPtr_NavConf_Yes = nullptr;
  if (action != nullptr) action();
}

void T_NAV_GROUP_vNavConfNo() {
  MutexGuard lock(RES_NAV_DATA);
  void (*action)() = s_FuncPtr_NavConf_No;
  s_FuncPtr_NavConf_No = nullptr;
  if (action != nullptr) action();
}
