// The navigation task's key dispatch: the windows above first, the snapshot
// preview, then the cursor pad (with its silent snap pass), EXIT, the zoom
// keys and their hold, the MARK key's timing, GOTO and INFO with the chart
// info menu.
#include <atomic>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_keys_internal.h"
#include "nav/t_nav_marks.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_tick.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "sonarview/t_n_history_keys.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/u_active_menu.h"
#include "ui/u_menu.h"

namespace {

// A key change runs down a fixed chain of handlers, and the first one that takes it ends the
// handling. Several keys span two messages: the press stores a time or a flag, and the release
// decides what to do. Letting go of the cursor pad starts a delay, after which T_NAV_vCursorStop
// replays that release to snap the cursor. A long zoom press is caught by T_NAV_vCheckZoomKeyHold,
// which clears the stored time so that the release makes no step. Results go out through database
// items, clicks and the functions in NAV_hooks.
constexpr TICKS kSnapDelayMs = 600;
// Compared with <=, so 1799 ms is still a short press and 1800 ms is a hold.
constexpr U32 kZoomHoldMs = 1799;
constexpr TICKS kMarkPressMs = 1499;
// A lower level is closer in. ZOOM IN stops at the floor and ZOOM OUT at the ceiling, and a press
// at the limit gets a bad click.
constexpr S32 kZoomInFloor = 8;
constexpr S32 kZoomInFloorLakeChart = 9;
constexpr S32 kZoomOutCeiling = 25;

// Set by a pad press and cleared by the first change or release after it. While it is set, the
// snap pass does nothing.
std::atomic<BOOLEAN> s_bCursorMoveKeyDown{FALSE};
// Armed by letting go of the pad, disarmed by EXIT or by the snap itself, so one release gives at
// most one snap.
std::atomic<BOOLEAN> s_bChartSnapEnable{FALSE};
// Allocated on the first release and then reused. When allocation fails it stays nullptr, and the
// next release tries again.
TIMER_INFO* s_clkChartSnap = nullptr;
// A copy of the message, since the replay runs after the handler has returned.
MSG_KEY_CHANGE s_lastCursorKeyChange{};
U32 s_u32ZoomKeyDownTime = 0;
TICKS s_MarkKeyDownStartTimer = 0;
// A release only counts after its own press.
BOOLEAN s_bMarkKeyDown = FALSE;
std::atomic<BOOLEAN> s_bGoToMenu{FALSE};
std::atomic<BOOLEAN> s_bSonarCursorView{FALSE};
// Fishing-spot data was found on a card; kept for the rest of the run.
BOOLEAN s_bCatchSignalAvailable = FALSE;

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

BOOLEAN cursor_active() {
  BOOLEAN active = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr);
  return active != FALSE ? TRUE : FALSE;
}

// An unreadable "INIP" counts as not navigating.
bool navigating() {
  U32 inip = 0;
  return H_DATABASE_bFetchU32(FOURCC("INIP"), &inip, nullptr, nullptr) != FALSE && inip != 0;
}

// ---- Cursor pad ----
void cursor_key(const MSG_KEY_CHANGE* pMsg) {
  log_me("Get cursor message %u", H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
  if (pMsg->state == KEY_DOWN) {
    // A new press cancels the waiting snap, which would otherwise pull at the cursor while it is
    // being moved.
    if (s_clkChartSnap != nullptr) L_TIMER_Stop(s_clkChartSnap);
    T_NAV_vHandleCursor(pMsg->cursor, static_cast<S32>(pMsg->count), KEY_DOWN);
    s_bCursorMoveKeyDown.store(TRUE);
  }
  if (pMsg->state == KEY_UP) T_NAV_vSetCursorKeyBeep(TRUE);
  // A change counts as letting go, just like a release. Clearing the flag keeps the messages that
  // follow from restarting the delay.
  if ((pMsg->state == KEY_UP || pMsg->state == KEY_CHANGE) && s_bCursorMoveKeyDown.load() != FALSE) {
    s_bCursorMoveKeyDown.store(FALSE);
    s_bChartSnapEnable.store(TRUE);
    s_lastCursorKeyChange = *pMsg;
    if (s_clkChartSnap == nullptr) s_clkChartSnap = L_TIMER_Allocate();
    if (s_clkChartSnap != nullptr) L_TIMER_Start(s_clkChartSnap, kSnapDelayMs, 0, SEMA_CURSOR_STOP);
  }
}

// ---- EXIT ----
void exit_key() {
  // Without this, a snap still waiting would replay the cursor key after EXIT had put the cursor
  // away.
  s_bChartSnapEnable.store(FALSE);
  if (T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW) != FALSE) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ICHD"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  }
  if (cursor_active() != FALSE) {
    T_NAV_vMakeCursorInactive();
    click(true);
  } else {
    click(false);
  }
}

// ---- Zoom ----
void zoom_key(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->state == KEY_DOWN) {
    // 0 means "no step pending": a press at counter 0 is kept as 1 ms.
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    s_u32ZoomKeyDownTime = now != 0 ? now : 1;
    return;
  }
  if (pMsg->state != KEY_UP) return;
  // Cleared on every release, ahead of the test below, because a release that ends a hold returns
  // there and must still stop the continuous zoom.
  H_DATABASE_bUpdateValueBoolean(FOURCC("KZHD"), FALSE, P_NORMAL);
  // The time is 0 when the hold test used up the press or when no press arrived. Neither case
  // steps or clicks.
  if (s_u32ZoomKeyDownTime == 0) return;
  s_u32ZoomKeyDownTime = 0;
  // Each kind of pane keeps its zoom level in its own item, and "SNCS" serves when neither test
  // below matches.
  FOURCHARID item = FOURCC("SNCS");
  if (T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE) {
    item = FOURCC("SNBS");
  } else if (T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE) {
    item = FOURCC("SNCL");
  }
  S32 level = 0;
  if (H_DATABASE_bFetchS32(item, &level, nullptr, nullptr) == FALSE) {
    click(false);
    return;
  }
  if (pMsg->key == KEY_BIT_ZOOM_IN) {
    const S32 floor = NAV_hooks().isChartShoalcraft() != FALSE ? kZoomInFloorLakeChart : kZoomInFloor;
    // With a floor of 8, level 9 steps to 8 and the next press is refused. On the chart with floor
    // 9, the press at 9 is already refused.
    if (level <= floor) {
      click(false);
      return;
    }
    H_DATABASE_bUpdateValueS32(item, level - 1, P_NORMAL);
    // The chart task is told of the step of the pane it renders.
    if (item == FOURCC("SNCS")) {
      H_DATABASE_bUpdateValueS32(FOURCC("KZMC"), 1, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FOURCC("KSMC"), 0.0f, P_NORMAL);
      H_DATABASE_bUpdateValueS32(FOURCC("KTMC"), 0, P_NORMAL);
    } else if (item == FOURCC("SNCL")) {
      H_DATABASE_bUpdateValueS32(FOURCC("KZLC"), 1, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FOURCC("KSLC"), 0.0f, P_NORMAL);
      H_DATABASE_bUpdateValueS32(FOURCC("KTLC"), 0, P_NORMAL);
    }
  } else {
    // Level 24 steps to 25, and at 25 the press is refused.
    if (level >= kZoomOutCeiling) {
      click(false);
      return;
    }
    H_DATABASE_bUpdateValueS32(item, level + 1, P_NORMAL);
  }
  // Reached only after a step was made, since the refusals above return.
  if (navigating()) H_DATABASE_bUpdateValueBoolean(FOURCC("IARO"), TRUE, P_NORMAL);
  click(true);
}

// ---- MARK ----
void mark_key(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->state == KEY_DOWN) {
    // The result is dropped; the call is made for the start time it leaves in the variable,
    // against which the release is measured.
    L_TIMER_GetElapsed(&s_MarkKeyDownStartTimer);
    s_bMarkKeyDown = TRUE;
    return;
  }
  // A release can arrive alone, for example when an edit window took the press and closed before
  // the key came up.
  if (pMsg->state != KEY_UP || s_bMarkKeyDown == FALSE) return;
  s_bMarkKeyDown = FALSE;
  // A press of 1499 ms still marks, and one of 1500 ms does nothing here.
  if (L_TIMER_GetElapsed(&s_MarkKeyDownStartTimer) <= kMarkPressMs) T_NAV_vHandleMarkKey();
}

// ---- GOTO ----
void goto_key() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // With the floating menu open, a second GOTO chooses the cursor position, which needs an active
  // cursor.
  if (s_bGoToMenu.load() != FALSE) {
    if (cursor_active() != FALSE) {
      hooks.goToCursorPosition();
      click(true);
    } else {
      click(false);
    }
    return;
  }
  // The key is acknowledged before the checks, so a refusal below is heard as a good click
  // followed by a bad one.
  click(true);
  if (T_NAV_bIsMOBInProgress() != FALSE) {
    T_NAV_vSetNavUINoteWithTimeout(&MOB_navigation_in_progress, nullptr, 2, FALSE);
    click(false);
    return;
  }
  POINT boat{};
  // Only the presence of a fix matters here; the position itself is not used further.
  if (!nav_boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return;
  }
  const BOOLEAN sonar = T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, HISTORY_SPLIT_CURRENT);
  const BOOLEAN chart = T_NAV_bIsMyChartCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT);
  // Stored before the branches, so it is updated on each path that gets past the fix test.
  s_bSonarCursorView.store(sonar);
  const BOOLEAN active = cursor_active();
  if ((sonar == FALSE && chart == FALSE) || active == FALSE) {
    hooks.goToCommon(active);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  S32 y = 0;
  S32 x = 0;
  // The cursor coordinates are read just to prove that they exist; the menus opened below are not
  // given them.
  if (H_DATABASE_bFetchS32(FOURCC("ICLT"), &y, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ICLN"), &x, nullptr, nullptr) == FALSE) {
    click(false);
    return;
  }
  U32 waypoint = 0xFFFF;
  H_DATABASE_bFetchU32(FOURCC("ICWP"), &waypoint, nullptr, nullptr);
  if (chart != FALSE && waypoint != 0xFFFF) {
    // The count decides the menu, and the same call leaves the routes in the shared array. With
    // none, the common menu opens.
    const U32 n = T_NAV_vGetRoutesUsingWaypoint(waypoint, T_NAV_ps32RoutesUnderCursor());
    if (n > 0) {
      hooks.activateGoToMenu(n);
    } else {
      hooks.goToCommon(active);
    }
  } else {
    hooks.goToCommon(active);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- INFO ----
void info_key() {
  // Null name and no room: only the answer whether a snapshot exists is wanted.
  if (T_NAV_bCursorSnapshot(nullptr, 0) != FALSE) {
    static const MENU_TITLE kEntries[] = {&Chart_Info, &View_Snapshot};
    U_MENU_ActivateInfoMenu(&Waypoint_Info, kEntries, 2, FALSE, nullptr);
    click(true);
    return;
  }
  T_NAV_vHandleInfo();
}

// The chart info menu's entries; FALSE (with its click and note) when it
// cannot open.
bool setup_chart_info() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // The cards are looked at until one is found. After that the flag skips this block, so the lake
  // list is not loaded again.
  if (s_bCatchSignalAvailable == FALSE) {
    U32 card0 = 0;
    U32 card1 = 0;
    H_DATABASE_bFetchU32(FOURCC("CSD0"), &card0, nullptr, nullptr);
    H_DATABASE_bFetchU32(FOURCC("CSD1"), &card1, nullptr, nullptr);
    const bool slot0 = card0 == 1 && hooks.isCatchSignalCard(0) != FALSE;
    const bool slot1 = card1 == 1 && hooks.isCatchSignalCard(1) != FALSE;
    if ((slot0 || slot1) && U_WSTRING_bIsUnicodeLanguage() == FALSE) {
      s_bCatchSignalAvailable = TRUE;
      // The argument is 2 for both cards, 0 for the first alone and 1 for the second alone.
      hooks.loadCatchSignalLakeList(slot0 && slot1 ? 2 : slot0 ? 0 : 1);
    }
  }
  U32 menu = 0;
  // An info menu already open is removed before the fix test, so it closes even when the new one
  // is then refused.
  if (H_DATABASE_bFetchU32(FOURCC("CMNU"), &menu, nullptr, nullptr) != FALSE && menu == INFO_MENU) {
    T_MENU_vRemoveMenus();
  }
  BOOLEAN valid = FALSE;
  S32 lat = 0;
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, &valid, nullptr) == FALSE || valid == FALSE) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return false;
  }
  const bool ais = hooks.aisMenusRegistered() != FALSE;
  U32 source = 0;
  H_DATABASE_bFetchU32(FOURCC("IPCS"), &source, nullptr, nullptr);
  static const MENU_TITLE kCatchSignal[] = {&CatchSignal, &Nearest_Target_Vessel};
  static const MENU_TITLE kNearest[] = {&Nearest_Port, &Nearest_Tide_Station, &Nearest_Current_Station,
                                        &Nearest_Target_Vessel};
  static const MENU_TITLE kVessel[] = {&Nearest_Target_Vessel};
  const MENU_TITLE* entries = kNearest;
  // Nearest_Target_Vessel stands last in each list, so a count lower by one hides it when the AIS
  // menus are not registered.
  U8 count = ais ? 4 : 3;
  if (s_bCatchSignalAvailable != FALSE && source == 1) {
    entries = kCatchSignal;
    count = ais ? 2 : 1;
  } else if (s_bCatchSignalAvailable == FALSE && (source == 1 || source == 4)) {
    // The vessel search would be the sole entry, so without AIS the menu would be empty and is
    // refused instead.
    if (!ais) {
      click(false);
      return false;
    }
    entries = kVessel;
    count = 1;
  }
  U_MENU_ActivateInfoMenu(&Chart_Info, entries, count, FALSE, nullptr);
  return true;
}

}  // namespace

// The order of the stages matters: a key that removes the memory warning or is used by a window
// does nothing further. A null message is ignored.
void T_NAV_vHandleKeyChange(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return;
  const NAV_HOOKS& hooks = NAV_hooks();
  // 1.
  if (T_NAV_bRemoveTrackMemoryWarning() != FALSE) return;
  // 2.
  if (hooks.editHandleKeys(pMsg) != FALSE || hooks.groupHandleKeys(pMsg) != FALSE ||
      hooks.chartInfoHandleKeys(pMsg) != FALSE) {
    return;
  }
  // 3.
  if (T_NAV_bSnapshotPreviewShown() != FALSE) {
    // While the preview is up it takes all remaining keys. The state is not tested, so releases of
    // other keys give a bad click too.
    if (pMsg->key == KEY_BIT_EXIT) {
      T_NAV_vUnRegisterSnapshotPreviewLayer();
      click(true);
    } else {
      click(false);
    }
    return;
  }
  // 4.-5.
  if (pMsg->key == KEY_BIT_CURSOR) {
    cursor_key(pMsg);
    return;
  }
  // Keys other than the pad turn the cursor beep back on at once; the pad does so on its release.
  T_NAV_vSetCursorKeyBeep(TRUE);
  switch (pMsg->key) {
    case KEY_BIT_EXIT:
      // EXIT, GOTO and INFO act on any state but the release. Zoom and MARK get every state
      // because they time the press.
      if (pMsg->state != KEY_UP) exit_key();
      break;
    case KEY_BIT_ZOOM_IN:
    case KEY_BIT_ZOOM_OUT:
      zoom_key(pMsg);
      break;
    case KEY_BIT_MARK:
      mark_key(pMsg);
      break;
    case KEY_BIT_GOTO:
      if (pMsg->state != KEY_UP) goto_key();
      break;
    case KEY_BIT_INFO:
      if (pMsg->state != KEY_UP) info_key();
      break;
    default:
      click(false);
      break;
  }
}

void T_NAV_vCursorStop() {
  // The semaphore may arrive late, after EXIT has disarmed the snap or a new press has begun; then
  // nothing is replayed.
  if (s_bChartSnapEnable.load() == FALSE || s_clkChartSnap == nullptr || s_bCursorMoveKeyDown.load() != FALSE) return;
  s_bChartSnapEnable.store(FALSE);
  T_NAV_vSetCursorKeyBeep(FALSE);
  // Passed as KEY_UP whatever was stored, since the kept message may be a KEY_CHANGE. The beep is
  // off just around this call.
  T_NAV_vHandleCursor(s_lastCursorKeyChange.cursor, static_cast<S32>(s_lastCursorKeyChange.count), KEY_UP);
  T_NAV_vSetCursorKeyBeep(TRUE);
}

void T_NAV_vCheckZoomKeyHold() {
  if (s_u32ZoomKeyDownTime == 0) return;
  if (H_TICK_u32ElapsedTime(s_u32ZoomKeyDownTime, H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) <= kZoomHoldMs) {
    return;
  }
  H_DATABASE_bUpdateValueBoolean(FOURCC("KZHD"), TRUE, P_NORMAL);
  // Also keeps later ticks from raising "KZHD" again for the same press.
  s_u32ZoomKeyDownTime = 0;
}

void T_NAV_vHandleInfo() {
  const NAV_HOOKS& hooks = NAV_hooks();
  if (cursor_active() != FALSE) {
    POINT pt{};
    float lat = 0.0f;
    float lon = 0.0f;
    // The flags start FALSE and the return values are not looked at, so an item whose flag is not
    // set blocks the menu.
    BOOLEAN v[4] = {FALSE, FALSE, FALSE, FALSE};
    H_DATABASE_bFetchS32(FOURCC("ICLT"), &pt.y, &v[0], nullptr);
    H_DATABASE_bFetchS32(FOURCC("ICLN"), &pt.x, &v[1], nullptr);
    H_DATABASE_bFetchFloat(FOURCC("ICTD"), &lat, &v[2], nullptr);
    H_DATABASE_bFetchFloat(FOURCC("ICND"), &lon, &v[3], nullptr);
    if (v[0] == FALSE || v[1] == FALSE || v[2] == FALSE || v[3] == FALSE) {
      click(false);
      return;
    }
    click(true);
    hooks.chartPortInfoMenu(pt, POSITION{lat, lon});
    return;
  }
  // The direct request further down is used only on the Tovrine chart without AIS menus; all other
  // cases open the chart info menu.
  if (hooks.isChartTovrine() == FALSE || hooks.aisMenusRegistered() != FALSE) {
    // One click: the menu's failures give their own bad click.
    if (setup_chart_info()) click(true);
    return;
  }
  POINT boat{};
  if (!nav_boat_fix(&boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    return;
  }
  POSITION pos{};
  // The request takes the position in both forms, so the fix is converted to degrees first.
  nv_MeterToDegr(&boat, &pos);
  hooks.chartInfoSetup(FALSE, TRUE);
  hooks.chartInfoRequest(boat, pos);
  click(true);
}

// The result is dropped: failures have already clicked, and on success the click is left to the
// caller.
void T_NAV_vSetupChartInfo() { setup_chart_info(); }

void T_NAV_vSetGoToMenu(BOOLEAN bOpen) { s_bGoToMenu.store(bOpen); }
void T_NAV_vClearGoToMenu() { s_bGoToMenu.store(FALSE); }
BOOLEAN T_NAV_bGoToMenu() { return s_bGoToMenu.load(); }
BOOLEAN T_NAV_bSonarCursorView() { return s_bSonarCursorView.load(); }

void T_NAV_vResetKeysForTests() {
  // Released before the pointer is cleared, which would otherwise lose the timer.
  if (s_clkChartSnap != nullptr) L_TIMER_Release(s_clkChartSnap);
  s_clkChartSnap = nullptr;
  s_bCursorMoveKeyDown.store(FALSE);
  s_bChartSnapEnable.store(FALSE);
  s_lastCursorKeyChange = MSG_KEY_CHANGE{};
  s_u32ZoomKeyDownTime = 0;
  s_MarkKeyDownStartTimer = 0;
  s_bMarkKeyDown = FALSE;
  s_bGoToMenu.store(FALSE);
  s_bSonarCursorView.store(FALSE);
  s_bCatchSignalAvailable = FALSE;
  T_NAV_vResetCursorForTests();
}

// Use pt only when this returns true: the latitude may already be written when the longitude turns
// out missing or invalid.
bool nav_boat_fix(POINT* pt) {
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  return H_DATABASE_bFetchS32(FOURCC("ILAT"), &pt->y, &latValid, nullptr) != FALSE && latValid != FALSE &&
         H_DATABASE_bFetchS32(FOURCC("ILON"), &pt->x, &lonValid, nullptr) != FALSE && lonValid != FALSE;
}

BOOLEAN T_NAV_bCatchSignalCardInUse() { return s_bCatchSignalAvailable; }
// Setting FALSE makes the next chart info menu look at the cards again.
void T_NAV_vSetCatchSignalCardInUse(BOOLEAN bInUse) { s_bCatchSignalAvailable = bInUse; }
