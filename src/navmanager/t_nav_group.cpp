// The manager window's life cycle: opening, the three closes, browse mode,
// the note pop-ups and their count-down, the reaction to new data and the
// confirmed removal and discard of the edit modes.
#include "navmanager/t_nav_group.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "graphics/g_fonts.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nav_group_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_clock.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/u_active_menu.h"
#include "ui/u_dialog.h"

namespace t_nav_group {

// STATE_SLEEP means the window is closed. The closing functions, the new-data handler and the
// window queries all go by this value, so it has to change under RES_NAV_DATA.
GROUP_MGR_INPUT_STATE s_InputState = STATE_SLEEP;
GROUP_MGR_MODE s_GroupMgrMode = MODE_INVALID;
GROUP_MGR_MULTI_SELECT_MODE s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
void (*s_FuncPtr_MultiSelectDone)(U32) = nullptr;
void (*s_FuncPtr_NavConf_Yes)() = nullptr;
void (*s_FuncPtr_NavConf_No)() = nullptr;
POPUP_WINDOW* s_pPopupWindow = nullptr;
// Points at one of the two static windows below or is null when no note is up. It owns nothing:
// ending a note only clears the pointer.
POPUP_ALARMWINDOW* s_pPopupAlarmWindow = nullptr;
POPUP_ALARMWINDOW s_AlarmWindow{};
POPUP_ALARMWINDOW s_AlarmWindowLeft{};

U16 s_u16CurrentGroupID = kNone;
U16 s_u16ParentGroupID = kNone;
// The group whose links the undo list describes; discarding applies each undo entry to this group.
U16 s_u16CurrentEditGroupID = kNone;
std::array<U16, kListMax> s_u16ListIDs{};
U16 s_u16ListCount = 0;
std::array<U16, kListMax> s_u16CurrentParentID{};
std::array<U16, kListMax> s_u16CurrentGrandParentID{};
// T_NAV_GROUP_vSetup lowers this to 6 whenever the window opens.
U16 s_u16MaxShowItems = 12;
U16 s_u16FirstShowItemIndexInList = 0;
U16 s_u16ShowItemsCount = 0;
// Only the first s_u16ShowItemsCount entries belong to the visible list, so a reader must check
// the highlight against that count.
std::array<U16, kShowMax> s_u16ShowItemIDs{};
std::array<U16, kListMax> s_u16ShowCurrentParentID{};
U16 s_u16HighlightIndex = 0;
U16 s_u16CurrentGroupPathDepth = 0;
char s_strGroupPath[kPathRows][kPathBytes] = {};
char s_strInstructionText[256] = {};
char s_strHighSelectionBarText[64] = {};
char s_strLowSelectionBarText[64] = {};
POINT s_PtItemListRightClickMenu{};

std::array<U16, kListMax> s_u16SelectedIDs{};
std::array<U16, kListMax> s_u16SelectedIDParents{};
std::array<U16, kListMax> s_u16SelectedIDGrandparents{};
U16 s_u16SelectedCount = 0;
BOOLEAN s_bCutSelectedItems = FALSE;
// Each entry holds an item id in its low 16 bits. Bit 31 set means that the link was removed and
// must be added again; clear means that it was added and must be removed. Removing item 5 is kept
// as 0x80000005.
std::array<U32, kUndoMax> s_GroupEditUndoList{};
U32 s_u32GroupEditUndoListCount = 0;
// A group that discarding the edit has to unlink from its parent again, or kNone.
U16 s_u16GroupIndexBackupForDelete = kNone;
// The route being edited; s_RouteBackupForEdit holds the contents that discarding writes back to
// it.
U16 s_u16RouteIndexBackupForEdit = kNone;
ROUTE s_RouteBackupForEdit{};
// A route that discarding the edit deletes, linked under s_u16NewAddedItemParentGroupID when that
// is not kNone.
U16 s_u16RouteIndexBackupForDelete = kNone;
U16 s_u16NewAddedItemParentGroupID = kNone;
SORTBY_ORDER s_SortByOrder = SORTBY_ATOZ;
S16 s_s16SortByMenuSelection = 0;
U16 s_u16NewMarkedWpUid = kNone;
U16 s_u16HighLightSearchResultListIndex = 0;
U16 s_u16SearchResultListCount = 0;
// Atomic because T_NAV_GROUP_bIsWPMWindowUp reads it without taking the mutex.
std::atomic<BOOLEAN> s_bWPMWindowUp{FALSE};
// Counts timer ticks and is set back to zero when a note's count starts, so it is no measure of
// running time.
U32 s_u32NavTimerCount = 0;

namespace {

// The count-down's first-tick flag: the next tick that sees a note starts its count.
BOOLEAN s_bNoteFirstTick = TRUE;
// The buffer of the "Set As Default" refusal.
char s_strOnlyGroupsNote[64];

void signal(SEMA s) { L_SEMA_Signal(s); }

BOOLEAN unicode() { return U_WSTRING_bIsUnicodeLanguage(); }

const FONT_DEF* note_font() {
  return unicode() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// Fills one of the static note windows and makes it the current note, replacing any note still up.
// Only the pointer to the text is kept, so the text must stay valid for as long as the note can be
// drawn.
void set_note(POPUP_ALARMWINDOW* pWindow, void (*pDraw)(POPUP_WINDOW*, BITMAP*), const char* pString,
              U32 u32Countdown) {
  MutexGuard lock(RES_NAV_DATA);
  pWindow->parent = POPUP_WINDOW{};
  pWindow->parent.pDrawFunc = pDraw;
  pWindow->parent.bActive = TRUE;
  pWindow->pStrMessage = pString;
  pWindow->nUINoteCountdown = u32Countdown;
  pWindow->pExitHandleFunc = T_NAV_GROUP_vExitAlarmMessage;
  s_pPopupAlarmWindow = pWindow;
  // Without this a note that replaces another would go on with the old count and could vanish
  // early or be missed by the equality test in the timer.
  s_bNoteFirstTick = TRUE;
}

// A text in the language's form appended to the buffer (room: bytes, with
// the two zero bytes of a wide end kept free).
void append_raw(char* pDest, U32 room, const char* pText) {
  const BOOLEAN w = unicode();
  const U32 used = U_WSTRING_u32w_strlen(pDest, w);
  const U32 add = U_WSTRING_u32w_strlen(pText, w);
  // Lengths are in bytes and a text is added whole or not at all. With room 64 and 50 bytes used,
  // 12 more fit exactly with the two zero bytes, while 13 leave the buffer unchanged.
  if (used + add + 2 > room) return;
  std::memcpy(pDest + used, pText, add);
  pDest[used + add] = '\0';
  pDest[used + add + 1] = '\0';
}

// Brings the text into the current language's form before appending it, so the destination never
// mixes byte and wide characters.
void append(char* pDest, U32 room, const char* pText) {
  char wide[300];
  U_WSTRING_vAscii2Unicode(wide, pText, sizeof wide - 2, FALSE);
  append_raw(pDest, room, wide);
}

// The default group's path, "Home/Lakes", walked up through the parents and
// kept within 64 characters.
void default_group_path(char* pDest, U32 room) {
  // Two zero bytes make the buffer empty in both the byte and the wide form, which the first
  // append relies on to find the end.
  pDest[0] = pDest[1] = '\0';
  char names[64][kPathBytes];
  U32 count = 0;
  U32 chars = 0;
  U16 id = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // The step limit ends the walk even if the parent links were to form a loop, and the count keeps
  // within the names array.
  for (U32 step = 0; id != kNone && step < kParentSteps && count < 64; ++step) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h == nullptr) break;
    char name[kPathBytes];
    vCopyName(name, h->sName, NAV_WAYPOINT_NAME_BYTES);
    char wide[2 * kPathBytes];
    U_WSTRING_vAscii2Unicode(wide, name, sizeof wide - 2, FALSE);
    // The length routine counts bytes, so a wide text is halved to get characters.
    const U32 len = U_WSTRING_u32w_strlen(wide, unicode()) / (unicode() != FALSE ? 2 : 1);
    // Names are collected from the default group upwards, so a path that grows too long loses its
    // topmost groups. With names of 30 characters the first gives 62 and the second (30 + 30 + 1)
    // * 2 = 122, but a third exceeds 127 and ends the walk.
    if ((len + chars + 1) * 2 > 127) break;
    // Every name after the first also counts the slash that will join it.
    chars += len + (count > 0 ? 1 : 0);
    std::memcpy(names[count++], name, kPathBytes);
    id = h->u16ParentIndex;
  }
  // The names were gathered from the innermost group outwards, so they are written in reverse,
  // with a slash after each but the last.
  for (U32 i = count; i-- > 0;) {
    append(pDest, room, names[i]);
    if (i > 0) append(pDest, room, "/");
  }
}

void unregister_window() {
  U_KEYBOARD_bUnregisterKeys(kMailbox, kKeysRelease);
  U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}

// The current group or route listed again.
void reenter(U16 u16Child) {
  // Whatever is not a route is entered as a group here, while enter_any does nothing for an id
  // that is neither.
  if (bIsRoute(s_u16CurrentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterRoute(s_u16CurrentGroupID, u16Child);
  } else {
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, u16Child);
  }
}

void enter_any(U16 id) {
  if (bIsRoute(id) != FALSE) {
    T_NAV_GROUP_bEnterRoute(id, kNone);
  } else if (bIsGroup(id) != FALSE) {
    T_NAV_GROUP_bEnterGroup(id, kNone);
  }
}

U16 highlighted_id() {
  // An empty list, or a highlight left beyond a list that became shorter, gives kNone instead of
  // an old id.
  if (s_u16HighlightIndex >= s_u16ShowItemsCount || s_u16HighlightIndex >= kShowMax) return kNone;
  return s_u16ShowItemIDs[s_u16HighlightIndex];
}

void make_root_default() {
  T_NAV_vSetNavUINoteWithTimeout(&Default_Group_Reset, nullptr, 2, FALSE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // The new default goes both to the group data and to the database value, so that the two agree.
  T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  H_DATABASE_bUpdateValueU32(FOURCC("SNDG"), root, P_NORMAL);
}

// Takes the link changes back, removes the group noted in s_u16GroupIndexBackupForDelete, then
// lists again and returns to browse mode. It runs under the caller's RES_NAV_DATA lock, and
// T_NAV_GROUP_vSwitchToBrowseMode takes the same mutex again, so the lock has to nest.
void discard_group_edit() {
  while (s_u32GroupEditUndoListCount > 0) {
    // The newest change is undone first, so an item that was removed and then added again passes
    // back through the same states. The list is empty afterwards.
    const U32 entry = s_GroupEditUndoList[--s_u32GroupEditUndoListCount];
    const U16 id = static_cast<U16>(entry & 0xFFFFu);
    if ((entry & 0x80000000u) != 0) {
      T_NAV_GROUP_DATA_bAddLink(s_u16CurrentEditGroupID, id);
    } else {
      T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentEditGroupID, id);
    }
  }
  if (bIsGroup(s_u16GroupIndexBackupForDelete) != FALSE) {
    const U16 removed = s_u16GroupIndexBackupForDelete;
    // The default moves to the root before the link is cut, so the default is not left on a group
    // taken out of the tree.
    if (removed == T_NAV_GROUP_DATA_nGetDefaultGroup()) make_root_default();
    const GROUP_HEADER* h = pGroupHeader(removed);
    // The parent is read while the group is still linked; it is needed both for the unlinking and
    // as the group to show afterwards.
    const U16 parent = h != nullptr ? h->u16ParentIndex : kNone;
    if (parent != kNone) T_NAV_GROUP_DATA_bRemoveLink(parent, removed);
    T_NAV_GROUP_vSwitchToBrowseMode();
    // A window that was closed meanwhile stays closed; only an open one goes back to its item
    // list.
    if (s_InputState != STATE_SLEEP) s_InputState = STATE_ITEM_LIST;
    // The group on view is the one being removed, so its parent is listed in its place.
    if (removed == s_u16CurrentGroupID && parent != kNone) {
      enter_any(parent);
    } else {
      reenter(kNone);
    }
    T_NAV_vActivateUpdateHideStatus();
    s_u16GroupIndexBackupForDelete = kNone;
  }
  if (bIsRoute(s_u16CurrentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterRoute(s_u16CurrentGroupID, kNone);
  } else {
    // The highlighted id is read before the call rebuilds the list, so the same item can be passed
    // on as the child.
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, highlighted_id());
  }
  // Needed again after the listing: the first selection bar reads Sort By or Reverse according to
  // the current group or route, which may have changed above.
  T_NAV_GROUP_vSwitchToBrowseMode();
}

// Restores the edited route from its copy, deletes the route noted in
// s_u16RouteIndexBackupForDelete, then lists what remains. Either step is skipped when its id
// gives no route index below NAV_ROUTES. Route 3, for example, is held as 0x8803.
void discard_route_edit() {
  // The backups hold route ids (0x8800 | index).
  const U32 edited = u32RouteIndex(s_u16RouteIndexBackupForEdit);
  if (edited < NAV_ROUTES) {
    // Called while the route still has its edited contents, before the next line writes the copy
    // over them.
    T_NAV_bStoreOldRoute(edited);
    T_NAV_bSaveRoute(edited, &s_RouteBackupForEdit, FALSE);
  }
  BOOLEAN deletedCurrent = FALSE;
  const U32 made = u32RouteIndex(s_u16RouteIndexBackupForDelete);
  if (made < NAV_ROUTES) {
    const U16 uid = NAV_ITEM_uidRoute(static_cast<U16>(made));
    // The link is taken out of the parent group before the route is deleted, so the group does not
    // keep an entry for a route that is gone.
    if (s_u16NewAddedItemParentGroupID != kNone) T_NAV_GROUP_DATA_bRemoveLink(s_u16NewAddedItemParentGroupID, uid);
    T_NAV_bDeleteRoute(made, FALSE);
    // When the route on view was itself deleted it cannot be listed again, and the group that held
    // it is shown instead.
    deletedCurrent = uid == s_u16CurrentGroupID ? TRUE : FALSE;
  }
  if (s_InputState != STATE_SLEEP) s_InputState = STATE_ITEM_LIST;
  if (deletedCurrent != FALSE) {
    enter_any(s_u16NewAddedItemParentGroupID);
  } else if (bIsRoute(s_u16CurrentGroupID) != FALSE) {
    T_NAV_GROUP_bEnterRoute(s_u16CurrentGroupID, kNone);
  } else {
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, highlighted_id());
  }
  // Cleared only now because the listing above still needs the parent id; once cleared, a later
  // discard does not touch these routes again.
  s_u16RouteIndexBackupForEdit = kNone;
  s_u16RouteIndexBackupForDelete = kNone;
  s_u16NewAddedItemParentGroupID = kNone;
  T_NAV_GROUP_vSwitchToBrowseMode();
}

}  // namespace

// These four give the manager's other sources the helpers that are local to this one.
void vAppendText(char* pDest, U32 room, const char* pText) { append(pDest, room, pText); }
void vAppendRawText(char* pDest, U32 room, const char* pText) { append_raw(pDest, room, pText); }
U16 u16HighlightedId() { return highlighted_id(); }
void vReenterCurrent(U16 u16Child) { reenter(u16Child); }

// Brings the window's state back to a closed, empty manager. The id arrays are filled with kNone,
// the value used for no item, and not with zero.
void vResetForTests() {
  MutexGuard lock(RES_NAV_DATA);
  vResetEditWindowForTests();
  vResetWaypointSettingsForTests();
  vResetRouteInfoForTests();
  s_InputState = STATE_SLEEP;
  s_GroupMgrMode = MODE_INVALID;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
  s_FuncPtr_MultiSelectDone = nullptr;
  s_FuncPtr_NavConf_Yes = s_FuncPtr_NavConf_No = nullptr;
  s_pPopupWindow = nullptr;
  s_pPopupAlarmWindow = nullptr;
  s_AlarmWindow = POPUP_ALARMWINDOW{};
  s_AlarmWindowLeft = POPUP_ALARMWINDOW{};
  s_bNoteFirstTick = TRUE;
  s_u16CurrentGroupID = s_u16ParentGroupID = s_u16CurrentEditGroupID = kNone;
  s_u16ListIDs.fill(kNone);
  s_u16ListCount = 0;
  s_u16CurrentParentID.fill(kNone);
  s_u16CurrentGrandParentID.fill(kNone);
  s_u16MaxShowItems = 12;
  s_u16FirstShowItemIndexInList = 0;
  s_u16ShowItemsCount = 0;
  s_u16ShowItemIDs.fill(kNone);
  s_u16ShowCurrentParentID.fill(kNone);
  s_u16HighlightIndex = 0;
  s_u16CurrentGroupPathDepth = 0;
  std::memset(s_strGroupPath, 0, sizeof s_strGroupPath);
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  std::memset(s_strHighSelectionBarText, 0, sizeof s_strHighSelectionBarText);
  std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
  s_PtItemListRightClickMenu = POINT{};
  s_u16SelectedIDs.fill(kNone);
  s_u16SelectedIDParents.fill(kNone);
  s_u16SelectedIDGrandparents.fill(kNone);
  s_u16SelectedCount = 0;
  s_u16SelectedForExportCount = 0;
  s_bCutSelectedItems = FALSE;
  s_u32GroupEditUndoListCount = 0;
  s_u16GroupIndexBackupForDelete = s_u16RouteIndexBackupForEdit = kNone;
  s_RouteBackupForEdit = ROUTE{};
  s_u16RouteIndexBackupForDelete = s_u16NewAddedItemParentGroupID = kNone;
  s_SortByOrder = SORTBY_ATOZ;
  s_s16SortByMenuSelection = 0;
  s_u16NewMarkedWpUid = kNone;
  s_u16HighLightSearchResultListIndex = s_u16SearchResultListCount = 0;
  s_bWPMWindowUp = FALSE;
  s_u32NavTimerCount = 0;
  s_bSelectedWaypointInRoute.fill(FALSE);
  s_u32XOriginOffset = 0;
  s_u16ShowGroupListIDs.fill(kNone);
  s_u16ShowGroupListCount = 0;
  s_u16ItemsToDisplayOnChart.fill(kNone);
  positionChartCenter = POINT{};
  vClearVisibleTable();
}

const char* pcPhrase(const ARRAY_OF_STRING_PTRS* pTable) {
  const U32 lang = nCurrentLanguage();
  return (*pTable)[lang < LANGUAGE_COUNT ? lang : 0];
}

void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
  // The cast holds because set_note installs this function only in the parent part of a
  // POPUP_ALARMWINDOW; it must not be set as the draw function of another kind of window.
  const auto* note = reinterpret_cast<POPUP_ALARMWINDOW*>(pWindow);
  if (note == nullptr || note->pStrMessage == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, note->pStrMessage, note_font(), nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
  const auto* note = reinterpret_cast<POPUP_ALARMWINDOW*>(pWindow);
  if (note == nullptr || note->pStrMessage == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, note->pStrMessage, note_font(), nullptr, nullptr, JUSTIFICATION_LEFT,
                       JUSTIFICATION_CENTER);
}

// Only forgets the current note; the static window keeps its contents. The result is TRUE even
// when no note was up, and T_NAV_GROUP_vHandleNewData takes it as a reason to redraw.
BOOLEAN T_NAV_GROUP_vExitAlarmMessage() {
  if (s_pPopupAlarmWindow != nullptr && s_pPopupAlarmWindow->parent.bActive != FALSE) s_pPopupAlarmWindow = nullptr;
  return TRUE;
}

void T_NAV_GROUP_vExitDialog(POPUP_WINDOW*) {
  {
    // The lock covers the state change alone and is released before the keys and the layer are
    // unregistered.
    MutexGuard lock(RES_NAV_DATA);
    s_InputState = STATE_SLEEP;
  }
  unregister_window();
}

}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pString, U32 u32Countdown) {
  set_note(&s_AlarmWindow, T_NAV_GROUP_vDrawAlarmMessage, pString, u32Countdown);
}

void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const char* pString, U32 u32Countdown) {
  set_note(&s_AlarmWindowLeft, T_NAV_GROUP_vDrawAlarmMessageLeft, pString, u32Countdown);
}

// Builds the instruction line and both selection bars anew for the current group or route and
// language, then sets the mode. Code that changes the current group, the default group or the
// route on view calls this afterwards to keep the texts right.
void T_NAV_GROUP_vSwitchToBrowseMode() {
  MutexGuard lock(RES_NAV_DATA);
  // Appending continues at the end of what is there, so each text is cleared before it is
  // composed.
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  append(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Default_Group));
  append(s_strInstructionText, sizeof s_strInstructionText, ": ");
  char path[160];
  default_group_path(path, sizeof path);
  append(s_strInstructionText, sizeof s_strInstructionText, path);
  // This bar offers sorting for a group and reversing for a route, since a route's order is part
  // of its contents.
  std::memset(s_strHighSelectionBarText, 0, sizeof s_strHighSelectionBarText);
  append(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText,
         pcPhrase(bIsGroup(s_u16CurrentGroupID) != FALSE ? &Sort_By : &Reverse));
  std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
  append(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcPhrase(&Options));
  s_GroupMgrMode = MODE_BROWSE;
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vSetup() {
  T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU);
  T_NAV_GROUP_vSwitchToBrowseMode();
  {
    MutexGuard lock(RES_NAV_DATA);
    s_FuncPtr_MultiSelectDone = nullptr;
    s_u16HighlightIndex = 0;
    s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    // Set before the list is entered, so the window already counts as open while its contents are
    // filled in.
    s_InputState = STATE_ITEM_LIST;
    s_u16MaxShowItems = 6;
    s_u16CurrentGroupPathDepth = 1;
    // The default may be a group or a route; if it is neither, no list is entered and the path is
    // rebuilt from kNone.
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    if (bIsGroup(def) != FALSE) {
      T_NAV_GROUP_bEnterGroup(def, kNone);
    } else if (bIsRoute(def) != FALSE) {
      T_NAV_GROUP_bEnterRoute(def, kNone);
    }
    T_NAV_GROUP_vComputeChartScale();
    if (bIsRoute(def) == FALSE) vRebuildPath(bIsGroup(def) != FALSE ? def : kNone);
  }
  // Keys and drawing are registered last and outside the lock, so the first key or redraw finds a
  // filled list.
  U_KEYBOARD_bRegisterKeys(kMailbox, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(kMailbox, kKeysCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(T_NAV_GROUP_vRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  s_bWPMWindowUp = TRUE;
  NAVMANAGER_hooks().T_CHART_vEnableChartInPopupWindow(TRUE);
  signal(SEMA_KEYCLICK_GOOD);
}

// Asleep: FALSE. Otherwise the state becomes asleep (under the mutex the
// view task draws under) and TRUE.
static bool fall_asleep() {
  MutexGuard lock(RES_NAV_DATA);
  // Test and change happen under one lock, so when two tasks close the window together only one of
  // them goes on to unregister it.
  if (s_InputState == STATE_SLEEP) return false;
  s_InputState = STATE_SLEEP;
  return true;
}

// The full close: besides what T_NAV_GROUP_vShutdown does, it collects groups no longer in use,
// clears the window-up flag and resets the active menu. A second call finds the window asleep and
// does nothing.
void T_NAV_GROUP_vReset(U32) {
  if (!fall_asleep()) return;
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  NAVMANAGER_hooks().T_CHART_vEnableChartInPopupWindow(FALSE);
  unregister_window();
  s_bWPMWindowUp = FALSE;
  T_MENU_vUpdateActivateMenu(NO_MENU);
}

// Called by the menu task too: only the state change takes the mutex, so that
// the menu task's own lock is never held under it.
void T_NAV_GROUP_vShutdown() {
  if (!fall_asleep()) return;
  unregister_window();
  NAVMANAGER_hooks().T_CHART_vEnableChartInPopupWindow(FALSE);
}

BOOLEAN T_NAV_GROUP_bIsWPMWindowUp() { return s_bWPMWindowUp.load(); }
BOOLEAN T_NAV_GROUP_vWindowExist() {
  MutexGuard lock(RES_NAV_DATA);
  return s_InputState != STATE_SLEEP ? TRUE : FALSE;
}
BOOLEAN T_NAV_GROUP_vKeepInputStateMode() {
  MutexGuard lock(RES_NAV_DATA);
  // TRUE while the window is closed, the exact opposite of T_NAV_GROUP_vWindowExist in spite of
  // the name.
  return s_InputState == STATE_SLEEP ? TRUE : FALSE;
}

void T_NAV_GROUP_vReturnToBrowseState() {
  T_NAV_GROUP_vSwitchToBrowseMode();
  MutexGuard lock(RES_NAV_DATA);
  // Clearing the count is enough to drop the selection; the ids left in the arrays no longer
  // count.
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  reenter(kNone);
}

void T_NAV_GROUP_vRemoveItemConfirm() {
  MutexGuard lock(RES_NAV_DATA);
  // Read before the list is entered again, since that replaces the shown ids the highlight refers
  // to.
  const U16 id = highlighted_id();
  // Only a link that was really removed is noted for undoing. Once kUndoMax entries are held, a
  // further removal still takes effect but is not recorded.
  if (T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentEditGroupID, id) != FALSE && s_u32GroupEditUndoListCount < kUndoMax) {
    s_GroupEditUndoList[s_u32GroupEditUndoListCount++] = 0x80000000u | id;
  }
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  reenter(kNone);
}

void T_NAV_GROUP_vDiscardChangesConfirm() {
  MutexGuard lock(RES_NAV_DATA);
  switch (s_GroupMgrMode) {
    case MODE_EDIT_GROUP:
      discard_group_edit();
      break;
    case MODE_EDIT_ROUTE:
    // Reordering works on the same route copy as editing, so both are discarded the same way.
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
      discard_route_edit();
      break;
    default:
      T_NAV_GROUP_vSwitchToBrowseMode();
      break;
  }
}

void T_NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  BOOLEAN dismissed = FALSE;
  MutexGuard lock(RES_NAV_DATA);
  // Any new data ends the current note, even while the window is closed, which is why this comes
  // before the sleep test.
  if (s_pPopupAlarmWindow != nullptr && s_pPopupAlarmWindow->parent.bActive != FALSE &&
      s_pPopupAlarmWindow->pExitHandleFunc != nullptr) {
    dismissed = s_pPopupAlarmWindow->pExitHandleFunc();
  }
  if (s_InputState == STATE_SLEEP) return;
  // A pop-up that handles keys has the user's attention, so the list beneath it is left as it is.
  if (s_pPopupWindow != nullptr && s_pPopupWindow->bActive != FALSE && s_pPopupWindow->pKeyHandleFunc != nullptr) {
    return;
  }
  const FOURCHARID id = pMsg != nullptr ? pMsg->FourCharId : 0;
  if (id == FOURCC("CLWC")) {
    // If the fetch leaves the value untouched, 0xFFFF goes on as the child; otherwise its low 16
    // bits do.
    U32 value = 0xFFFF;
    H_DATABASE_bFetchU32(FOURCC("CLWC"), &value, nullptr, nullptr);
    s_InputState = STATE_ITEM_LIST;
    reenter(static_cast<U16>(value & 0xFFFFu));
    signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (id == FOURCC("CLRT")) {
    U32 value = 0;
    H_DATABASE_bFetchU32(FOURCC("CLRT"), &value, nullptr, nullptr);
    log_me("[%d]%s: last saved route index = %d\n", __LINE__, "T_NAV_GROUP", static_cast<int>(value));
  }
  if (dismissed != FALSE) signal(SEMA_VIEW_UPDATE);
}

void T_NAV_vHandleUpdateNAVUITimer() {
  MutexGuard lock(RES_NAV_DATA);
  ++s_u32NavTimerCount;
  // Keeps the counter within the range that a count-down can be compared with.
  if (s_u32NavTimerCount > 0xFFFE) s_u32NavTimerCount = 0;
  POPUP_ALARMWINDOW* note = s_pPopupAlarmWindow;
  if (note == nullptr || note->parent.bActive == FALSE) {
    // However the last note ended, the next one counts from the tick that sees it.
    s_bNoteFirstTick = TRUE;
    return;
  }
  // A count of 0, or one the counter cannot reach, never runs out; such a note stays until new
  // data or another note ends it.
  if (note->nUINoteCountdown == 0 || note->nUINoteCountdown > 0xFFFE) return;
  if (s_bNoteFirstTick != FALSE) {
    // The count starts at the first tick that sees the note, not when it was set. With a count of
    // 2, that tick sets 0, the next makes 1 and the third makes 2 and removes the note, so it
    // lasts two full tick periods after being seen.
    s_u32NavTimerCount = 0;
    s_bNoteFirstTick = FALSE;
  } else if (s_u32NavTimerCount == note->nUINoteCountdown) {
    s_bNoteFirstTick = TRUE;
    s_pPopupAlarmWindow = nullptr;
    signal(SEMA_VIEW_UPDATE);
  }
}

// Takes the busy notice down as soon as the awaited item is among the shown ids; if it is not
// there yet, the notice stays.
void T_NAV_vCheckShowItemExist(U16 u16Id) {
  if (T_NAV_bIsBusyNotice() == FALSE) return;
  for (U16 shown : s_u16ShowItemIDs) {
    if (shown == u16Id) {
      T_NAV_vSetBusyNotice(FALSE);
      return;
    }
  }
}

BOOLEAN T_NAV_GROUP_vNavGroup() { return FALSE; }

void T_NAV_GROUP_vSetAsDefaultGroup(U32) {
  {
    MutexGuard lock(RES_NAV_DATA);
    if (bIsGroup(s_u16CurrentGroupID) != FALSE) {
      T_NAV_GROUP_DATA_bSetDefaultGroup(s_u16CurrentGroupID);
      T_NAV_GROUP_vSwitchToBrowseMode();
      return;
    }
    if (bIsRoute(s_u16CurrentGroupID) == FALSE) return;
    // The note keeps only a pointer to its text, so the text lives in a static buffer and not on
    // the stack.
    std::memset(s_strOnlyGroupsNote, 0, sizeof s_strOnlyGroupsNote);
    append(s_strOnlyGroupsNote, sizeof s_strOnlyGroupsNote, pcPhrase(&Only_Groups_Default));
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_strOnlyGroupsNote, 2);
  }
  // The wait comes after the lock is released, so that drawing and the note timer are not held up
  // for these 250 ms.
  L_CLOCK_Sleep(250);
  signal(SEMA_KEYCLICK_BAD);
}
