// The edit layer's state, its opening and closing, and the two dispatchers:
// keys from the navigation task, drawing from the view task.
#include "navmanager/t_nav_edit.h"

#include <mutex>

#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_group_priv.h"  // pcPhrase
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "ui/t_messagebox.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

std::atomic<NAV_EDIT_STATE> s_eNavEditState{NAV_EDIT_NONE};
NAV_EDIT_STATE s_eNavEditStateSaved = NAV_EDIT_NONE;
const ARRAY_OF_STRING_PTRS* s_pNavEditTitle = nullptr;

NAV_EDIT_TRK_SEL s_TrkSel;
NAV_EDIT_TRK_EDIT s_TrkEdit;
NAV_EDIT_WPT_SEL s_WptSel;
NAV_EDIT_WPT_EDIT s_WptEdit;
NAV_EDIT_RTE_SEL s_RteSel;
NAV_EDIT_RTE_EDIT s_RteEdit;
NAV_EDIT_RTE_INFO s_RteInfo;
NAV_EDIT_AIS_EDIT s_AisEdit;
NAV_EDIT_AIS_LIST s_AisList;
NAV_EDIT_TWR_POINT_SEL s_TwrPointSel;
NAV_EDIT_TWR_POINT_SEL s_TwrPointSelAction;
BOOLEAN s_bLakeListMode = FALSE;
BOOLEAN s_bCGLakeListMode = FALSE;
U16 s_au16SortedIndexes[NAV_EDIT_SORTED_WAYPOINTS];
ST_POINT_TYPE_INDEX s_aRerservedBuffer2[NAV_SORTED_POINTS_MAX];
U32 u32GotoMenuWidth = 0;

namespace {

constexpr MBOX kMailbox = NAVTASK;
// Every key but the cursor; the cursor; every key but POWER (the give-back).
constexpr U32 kKeysButCursor = 0x1FFEF;
constexpr U32 kKeysCursor = KEY_BIT_CURSOR;
constexpr U32 kKeysButPower = 0x1FFFE;

// Keys a dialog never takes: the navigation task handles them while the
// dialog stays open.
constexpr U32 kPassedKeys = KEY_BIT_MENU | KEY_BIT_VIEW | KEY_BIT_POWER;

// Orders a close from another task against an opening: the state change and
// its claims or give-backs go out together, so the keyboard and view tasks
// never keep a layer that the state says is closed (nor lose one it says is
// open). A leaf lock: only the mail is posted inside it, so the unlocked close
// keeps clear of RES_NAV_EDIT's lock order.
std::mutex s_registration;

}  // namespace

NAV_EDIT_STATE T_NAV_EDIT_eState() { return s_eNavEditState.load(); }

void T_NAV_EDIT_vOpen(NAV_EDIT_STATE eState, const ARRAY_OF_STRING_PTRS* pTitle, DRAW_FUNCTION* pDraw) {
  s_pNavEditTitle = pTitle;
  const std::lock_guard<std::mutex> order(s_registration);
  s_eNavEditState.store(eState);
  U_KEYBOARD_bRegisterKeys(kMailbox, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(kMailbox, kKeysCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(pDraw, NAV_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void T_NAV_EDIT_vGoodClick() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void T_NAV_EDIT_vBadClick() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

void T_NAV_EDIT_vClickOnFirst(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->count == 1) T_NAV_EDIT_vGoodClick();
}

void T_NAV_EDIT_vConfirm(const ARRAY_OF_STRING_PTRS* pText, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle(t_nav_group::pcPhrase(pText), pNo, pYes, TRUE, 0);
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_EDIT_vResetState() {
  const std::lock_guard<std::mutex> order(s_registration);
  if (s_eNavEditState.exchange(NAV_EDIT_NONE) == NAV_EDIT_NONE) return;
  U_KEYBOARD_bUnregisterKeys(kMailbox, kKeysButPower);
  U_VIEW_bUnRegisterLayer(NAV_EDIT_LAYER);
}

void T_NAV_EDIT_vReset(U32 u32Priority) {
  MutexGuard lock(RES_NAV_EDIT);
  T_NAV_EDIT_vResetState();
  H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), NAV_WPT_SORT_BY_NAME, u32Priority, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
}

void T_NAV_EDIT_vResetState_PointAction() {
  MutexGuard lock(RES_NAV_EDIT);
  NAV_EDIT_STATE eAction = NAV_EDIT_SELECT_TWR_POINT_ACTION;
  s_eNavEditState.compare_exchange_strong(eAction, s_eNavEditStateSaved);
  s_eNavEditStateSaved = NAV_EDIT_NONE;
}

BOOLEAN T_NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  MutexGuard lock(RES_NAV_EDIT);
  const NAV_EDIT_STATE eState = s_eNavEditState.load();
  if (eState == NAV_EDIT_NONE) return FALSE;

  // Every handler takes EXIT and the cursor; the AIS limits also the check
  // key (INFO), the AIS list every key, the route editor gives its verdict.
  const BOOLEAN bCommon = (pMsg->key == KEY_BIT_EXIT || pMsg->key == KEY_BIT_CURSOR) ? TRUE : FALSE;
  BOOLEAN bConsumed = bCommon;
  switch (eState) {
    case NAV_EDIT_SELECT_TRACK:
      if (bCommon != FALSE) T_NAV_vSelectTrackHandleKeys(pMsg);
      break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
      if (bCommon != FALSE) T_NAV_vCurrentTrackAppearanceHandleKeys(pMsg);
      break;
    case NAV_EDIT_TRACK:
      if (bCommon != FALSE) T_NAV_vEditTrackHandleKeys(pMsg);
      break;
    case NAV_EDIT_TRACK_DEFAULT:
      if (bCommon != FALSE) T_NAV_vTrackDefaultsHandleKeys(pMsg);
      break;
    case NAV_EDIT_SELECT_WAYPOINT:
      if (bCommon != FALSE) T_NAV_vSelectWaypointHandleKeys(pMsg);
      break;
    case NAV_EDIT_WAYPOINT:
      if (bCommon != FALSE) T_NAV_vEditWaypointHandleKeys(pMsg);
      break;
    case NAV_EDIT_SELECT_ROUTE:
      if (bCommon != FALSE) T_NAV_vSelectRouteHandleKeys(pMsg);
      break;
    case NAV_EDIT_ROUTE:
      bConsumed = T_NAV_vEditRouteHandleKeys(pMsg);
      break;
    case NAV_EDIT_ROUTE_INFO:
      if (bCommon != FALSE) T_NAV_vRouteInfoHandleKeys(pMsg);
      break;
    case NAV_EDIT_AIS_CPA_LIMIT:
      bConsumed = T_NAV_EDIT_bEditAisCPALimitsHandleKeys(pMsg);
      break;
    case NAV_AIS_LIST:
      bConsumed = T_NAV_EDIT_bEditAisListHandleKeys(pMsg);
      break;
    case NAV_EDIT_SELECT_TWR_POINT:
      if (bCommon != FALSE) T_NAV_vSelectTwrPointHandleKeys(pMsg);
      break;
    default:
      // The point action menu: never entered, it has no keys of its own.
      break;
  }

  if (bConsumed == FALSE) {
    if ((pMsg->key & kPassedKeys) != 0) return FALSE;
    // INFO, GOTO, ZOOM IN, ZOOM OUT and MARK are refused but kept from the
    // views under the dialog.
    T_NAV_EDIT_vBadClick();
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER /*psWindowSpec*/) {
  if (pBitmap == nullptr) return;
  MutexGuard lock(RES_NAV_EDIT);
  const NAV_EDIT_STATE eState = s_eNavEditState.load();
  switch (eState) {
    case NAV_EDIT_SELECT_TRACK:
      T_NAV_vSelectTrackRender(pBitmap);
      break;
    case NAV_EDIT_SELECT_WAYPOINT:
      T_NAV_vSelectWaypointRender(pBitmap);
      break;
    case NAV_EDIT_SELECT_ROUTE:
      T_NAV_vSelectRouteRender(pBitmap);
      break;
    case NAV_EDIT_AIS_CPA_LIMIT:
      T_NAV_vAisLimitsRender(pBitmap);
      break;
    case NAV_EDIT_SELECT_TWR_POINT:
    case NAV_EDIT_SELECT_TWR_POINT_ACTION:
      T_NAV_vSelectTWRPointRender(pBitmap);
      break;
    case NAV_EDIT_WAYPOINT:
      T_NAV_vEditWaypointRender(pBitmap);
      break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT:
      NAVMANAGER_hooks().editorRender(eState, pBitmap);
      break;
    // The route editor and the route information.
    case NAV_EDIT_ROUTE:
      T_NAV_vEditRouteRender(pBitmap);
      break;
    case NAV_EDIT_ROUTE_INFO:
      T_NAV_vRouteInfoRender(pBitmap);
      break;
    default:
      // Nothing open, or the AIS list (which draws through its own layer
      // function).
      break;
  }
}
