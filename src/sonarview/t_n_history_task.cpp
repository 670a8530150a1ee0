// The sonar history task: owns the sonar display settings and the set-up of
// the sonar windows. It registers the settings, creates the history stores
// and bitmaps, and then reacts to settings changes, keys, view changes and
// a few semaphores. It neither draws nor adds columns: the process task adds
// them and the view task's layer functions draw them.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_grayscale.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_enable.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_keys.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/t_view.h"
#include "ui/u_keyboard.h"

// The last known answer of data_box_in_use. It is kept up to date only while the data box option
// is 2, and data_box_check compares against it to notice a change.
BOOLEAN s_bAtLeastOneDataboxOn = FALSE;
U32 s_u32RtsType = 66;

namespace {

constexpr const char* kSourceName = "t_n_history_task.cpp";
// Used as the label in the log lines of the whole task, including those written by helper
// functions.
constexpr const char* kTask = "T_N_HISTORY_vMain";

// Each wait list ends with 0. This one differs from the next only by SEMA_RTS, which wakes the
// task for the real-time strip.
constexpr SEMA kWaitWithStrip[] = {SEMA_MBOX_HISTORY,        SEMA_UPDATE_HISTORY,          SEMA_RTS,
                                   SEMA_TIMER_TRANSELECTION, SEMA_TIMER_FLASHER_CURSOR_ON, 0};
constexpr SEMA kWaitWithoutStrip[] = {SEMA_MBOX_HISTORY, SEMA_UPDATE_HISTORY, SEMA_TIMER_TRANSELECTION,
                                      SEMA_TIMER_FLASHER_CURSOR_ON, 0};
// Used while the sonar is disabled: settings, keys and shutdown still arrive, but updates and
// timers do not wake the task.
constexpr SEMA kWaitMailbox[] = {SEMA_MBOX_HISTORY, 0};

// Set by the shutdown message and cleared only by the reset for tests. Other code reads it through
// T_N_HISTORY_bShutDown.
std::atomic<BOOLEAN> s_bShutDown{FALSE};
TIMER_INFO* s_pCursorDataOnTimer = nullptr;
U32 s_u32SupportedBeams = 0;
BOOLEAN s_bVexaImagingCapable = FALSE;
// The state from the previous CCST message. It is needed to see that playback has just ended.
U32 s_u32SystemState = 0;

// Settings copies this task keeps for the views.
U32 s_u32ZoomBiasBits = 0;
U32 s_u32Language = 0;
// One entry for each of SCW0 to SCW7. The old value is kept so that a drop to zero can be told
// from other changes.
U32 s_au32DownriggerWeight[8] = {};
U32 s_u32FlasherRtsWidth = 66;
U32 s_u32MaxDownImaging = 0;
// The starting width and height repeat the defaults of CSCW and CSCH, 400 and 480.
U32 s_u32CombinationWidth = 400;
U32 s_u32CombinationHeight = 480;

constexpr LAYER_ID kCombinationViews[] = {CHART_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_2D_ICE_VIEW_PRIORITY};
// The views that keep the frequency label's layout ("CCLO").
constexpr S32 kLabelViews[] = {21, 24, 29, 30, 32, 33, 38, 39, 52, 59, 66, 67, 69, 70, 72, 75};

// Messages carry each value as 32 raw bits, so a float must be reinterpreted and not converted.
// The bits 0x41F00000 give 30.0. Copying the bytes avoids reading an integer through a float
// pointer, which the language does not allow.
float as_float(U32 bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
// The parameter type accepts only arrays of five characters, so a literal that does not have
// exactly four letters fails to compile.
U32 fetch_u32_or(const char (&id)[5], U32 absent) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

// The caller holds RES_S_INFO.
void rebuild_both_windows() {
  // Only sets marks. Nothing is redrawn until the view side next looks at them, and some callers
  // leave it at that without a signal.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
}
// The marks and the resample flag are set before the semaphore, so whoever it wakes finds them in
// place.
void rebuild_resample_update() {
  rebuild_both_windows();
  bForceResample.store(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// For changes that affect how echoes are coloured. The table is rebuilt first, as the redraw
// should already use the new colours.
void recolour() {
  T_N_HISTORY_vRebuildColouringTable();
  rebuild_resample_update();
}

// Clears the flags only. Keys registered for the cursor stay registered, so a caller that must
// release them does so itself, as factory_reset does.
void deactivate_cursor() {
  s_bCursorActive.store(FALSE);
  s_bShowCursor.store(FALSE);
}

// At least one data box in use: the navigation boxes while navigating, else
// the sonar boxes.
BOOLEAN data_box_in_use() {
  const BOOLEAN navigating = fetch_u32_or("INIP", 0) != 0 ? TRUE : FALSE;
  // Both lists must keep the same number of entries. The loop below picks one of them with a
  // conditional, which works on whole arrays only if their types match.
  static const char kNav[][5] = {"SC50", "SC51", "SC52", "SC53", "SC54"};
  static const char kSonar[][5] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5"};
  // Stops at the first box with a value other than 0. Boxes of the other group are ignored, so a
  // sonar box in use does not count while navigating.
  for (const auto& id : navigating ? kNav : kSonar) {
    if (fetch_u32_or(id, 0) != 0) return TRUE;
  }
  return FALSE;
}

void set_windows_up_again() {
  vSetupSonarWindows();
  rebuild_resample_update();
}

// With option 2 the space for the boxes depends on whether one is in use, so the windows are set
// up again only when that answer flips. If SIS1 goes from 0 to 1 as the first box, the layout
// changes; SIS2 following it changes nothing.
void data_box_check(BOOLEAN bAlways) {
  if (s_eDataBoxOption == 2) {
    const BOOLEAN on = data_box_in_use();
    if (on != s_bAtLeastOneDataboxOn) {
      s_bAtLeastOneDataboxOn = on;
      log_me("[%d]%s: call vSetupSonarWindows() & vTriggerAllTotalScreenUpdate()\n", __LINE__, kTask);
      set_windows_up_again();
      // Leaves early so that a call with bAlways does not set the windows up twice.
      return;
    }
  }
  if (bAlways) set_windows_up_again();
}

// Follows a change of view: the window settings are adapted first, then the keys, and the cursor
// is switched off because it belonged to the view just left.
void view_change(LAYER_ID view) {
  log_me("[%d]%s: eCurrentView %d, U_VIEW_eCurrentView() %d", __LINE__, kTask, static_cast<int>(view),
         static_cast<int>(U_VIEW_eCurrentView()));
  vVerifyAndUpdateWindowSettings(view);
  SONARVIEW_hooks().checkKeysForView(view, T_VIEW_psWindowSpec()->activeWindow);
  // CCLO survives only between views of the list. Going to view 21 leaves it alone, while going to
  // view 22 clears it.
  if (std::find(std::begin(kLabelViews), std::end(kLabelViews), static_cast<S32>(view)) == std::end(kLabelViews)) {
    H_DATABASE_bUpdateValueU32(FOURCC("CCLO"), FALSE, P_NORMAL);
  }
  deactivate_cursor();
  SONARVIEW_hooks().circularFlasherSetup(s_bFlasherICEOn.load());
}

void system_state(U32 state) {
  // True only on the step out of playback. The replay's ping mask, reverse scrolling and end fill
  // are then undone, since live pings would otherwise be treated with the settings of the replay.
  if (state != s_u32SystemState && s_u32SystemState == STATE_PLAYBACK) {
    s_u32ReadBeamPingMask = 0;
    s_bReverseScroll.store(FALSE);
    H_DATABASE_bUpdateValueU32(FOURCC("YPSP"), 8, P_NORMAL);
    s_bEndFill.store(FALSE);
    s_bWaitEndFillDone.store(FALSE);
    S_FISHID_vSetReverseScroll(FALSE);
    // The table and both windows are renewed so that the picture left by the playback is replaced.
    T_N_HISTORY_vRebuildColouringTable();
    rebuild_both_windows();
    bForceResample.store(TRUE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  // Stored after the comparison above, which needs the previous state.
  s_u32SystemState = state;
  // Before the transducer setting came there is no selection to enable.
  if ((state == STATE_NORMAL_RUN || state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) &&
      s_bTransducerKnown != FALSE) {
    // Not tied to a change of state, so a repeated CCST message enables the transducer again.
    S_TRANSDUCER_vEnable(static_cast<U8>(s_db_TransducerSelect));
  }
}

// Distributes one changed setting. The range and ping mode handlers see it first and may consume
// it, the switch covers the rest, and items without a case fall through to the downrigger weights.
// The caller holds RES_S_INFO.
void new_data(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  const U32 v = m->dbValue.u32Val;
  if (T_N_HISTORY_bHandleRangeItem(id, v)) {
    // A new depth can call for another ping mode, so the choice is made again once the range
    // handler has taken the value in.
    if (id == FOURCC("IDEP")) vSelectPingMode();
    return;
  }
  if (T_N_HISTORY_bHandlePingModeItem(id, v)) return;
  switch (id) {
    case FOURCC("SSDL"):
      SonarViewInfo.u32DepthLines = v;
      return;
    case FOURCC("SSSP"):
      SonarViewInfo.u32ChartSpeed = v;
      return;
    case FOURCC("SSFI"):
      SonarViewInfo.bFishID = v != 0 ? TRUE : FALSE;
      return;
    case FOURCC("SSCI"):
      SonarViewInfo.bColorIntensityBar = v != 0 ? TRUE : FALSE;
      return;
    case FOURCC("SSFA"):
      s_FishAlarmSize.store(static_cast<FISH_SIZE_ALARM>(v));
      return;
    case FOURCC("SSTO"):
      s_bTemperatureOverlay = v != 0 ? TRUE : FALSE;
      return;
    case FOURCC("SSZB"):
      s_u32ZoomBiasBits = v;
      return;
    case FOURCC("CSPD"):
      fCurrentPingDepthMetres = as_float(v);
      return;
    case FOURCC("SMDI"):
      s_u32MaxDownImaging = v;
      return;
    case FOURCC("SLNG"):
      s_u32Language = v;
      return;
    case FOURCC("SDLN"):
      s_bDrawDepthLine.store(v != 0 ? TRUE : FALSE);
      // Only the marks are set here, without a signal or a resample: the line is drawn over data
      // that has not changed.
      rebuild_both_windows();
      return;
    case FOURCC("SSPL"):
      T_N_HISTORY_vSet2DColorTable(COLOR_PALETTE_ID{});
      T_N_HISTORY_vRebuildColouringTable();
      // Stored columns of these two beams still hold colours of the old palette. They are filled
      // with the background so that old and new colours do not mix.
      for (BEAM b : {BEAM_LOW_FREQUENCY, BEAM_200KHZ}) {
        std::fill(std::begin(s_aColorColumnMain[b]), std::end(s_aColorColumnMain[b]), BackGroundColor.load());
        std::fill(std::begin(s_aColorColumnZoom[b]), std::end(s_aColorColumnZoom[b]), BackGroundColor.load());
      }
      rebuild_resample_update();
      return;
    case FOURCC("SSBV"):
      // Must be set before recolour, because the rebuilt table takes the bottom view as an input.
      // The white line level below follows the same rule.
      SonarViewInfo.BottomView = static_cast<POST_PROCESS_MODE>(v);
      recolour();
      return;
    case FOURCC("SSWF"):
      s_u32WhiteLineLevel = v;
      recolour();
      return;
    case FOURCC("SSS2"):
      // In ice mode with the TVG view selected, the working sensitivity is 4 above the setting:
      // the ice default of 12 becomes 16. The database keeps the plain 12.
      s_u32Sensitivity = v + ((s_bFlasherICEOn.load() && s_bSelectTvgView) ? 4 : 0);
      recolour();
      return;
    case FOURCC("STVG"):
      s_bSelectTvgView = v != 0 ? TRUE : FALSE;
      // Starts again from SSS2 and does not add to the copy, so repeated STVG messages stay at 16
      // and do not climb to 20.
      if (s_bFlasherICEOn.load() && s_bSelectTvgView) s_u32Sensitivity = fetch_u32_or("SSS2", 12) + 4;
      recolour();
      return;
    case FOURCC("S2SG"):
      // A repeated value is dropped here, which saves a rebuild of the table and a full redraw.
      if (v != s_u32Gamma) {
        s_u32Gamma = v;
        recolour();
      }
      return;
    case FOURCC("CPFS"):
    case FOURCC("CPTS"):
    case FOURCC("CPFL"):
    case FOURCC("CPF2"):
      // The value is not used. These messages serve only as a trigger to rebuild the colours.
      recolour();
      return;
    case FOURCC("SSRW"):
      SonarViewInfo.u32RTSWidth = v;
      rebuild_both_windows();
      return;
    case FOURCC("SZRW"):
      s_u32SonarZoomRtsWidth = v;
      rebuild_both_windows();
      return;
    case FOURCC("SFRW"):
      s_u32FlasherRtsWidth = v;
      rebuild_both_windows();
      return;
    case FOURCC("SSRF"):
      s_u32RtsType = v;
      rebuild_both_windows();
      return;
    case FOURCC("SSRT"):
    case FOURCC("SZRT"):
    case FOURCC("SFRT"): {
      // The three multipliers are floats sent as raw bits. The conditional below selects the
      // variable itself, so a single assignment serves all three ids.
      const float f = as_float(v);
      (id == FOURCC("SSRT")
           ? s_fRtsWidthMultiplier
           : (id == FOURCC("SZRT") ? s_fZoomViewRtsWidthMultiplier : s_fFlasherZoomViewRtsWidthMultiplier)) = f;
      log_me("[%d]%s: strip multiplier %c%c%c%c = %f", __LINE__, kTask, static_cast<char>(id),
             static_cast<char>(id >> 8), static_cast<char>(id >> 16), static_cast<char>(id >> 24),
             static_cast<double>(f));
      rebuild_both_windows();
      return;
    }
    case FOURCC("SSZW"):
      s_u32UnZoomedWidth = v;
      // The width enters the layout, so the windows are set up before they are marked for a
      // redraw.
      vSetupSonarWindows();
      rebuild_both_windows();
      return;
    case FOURCC("SZDS"):
    case FOURCC("SZDZ"):
    case FOURCC("SZCS"):
    case FOURCC("SZD2"):
    case FOURCC("SZS2"):
    case FOURCC("SZD3"):
    case FOURCC("SZC4"):
    case FOURCC("SZDH"):
      // These messages also act as a trigger only: their values are not read here, and the set-up
      // is simply run again.
      vSetupSonarWindows();
      rebuild_both_windows();
      return;
    case FOURCC("CSCW"):
    case FOURCC("CSCH"):
      (id == FOURCC("CSCW") ? s_u32CombinationWidth : s_u32CombinationHeight) = v;
      // The new size is kept in any view, but the windows are rebuilt only if a combination view
      // is showing.
      if (std::find(std::begin(kCombinationViews), std::end(kCombinationViews), CurrentView) !=
          std::end(kCombinationViews)) {
        vSetupSonarWindows();
        rebuild_both_windows();
        bForceResample.store(TRUE);
      }
      return;
    case FOURCC("SSQL"):
      SonarViewInfo.eQuadLayout = static_cast<QUAD_LAYOUT>(v);
      // Same pattern as the combination size: the layout is remembered at once and applied now
      // only if the view that uses it is showing.
      if (CurrentView == SONAR_SIDEVIEW_AND_DOWN) {
        vSetupSonarWindows();
        rebuild_both_windows();
        bForceResample.store(TRUE);
      }
      return;
    case FOURCC("SDBO"):
      s_eDataBoxOption = v;
      // A changed option can alter the layout by itself, so the windows are set up in any case. A
      // single box, handled below, does so only if the overall answer changes.
      data_box_check(TRUE);
      return;
    case FOURCC("SIS1"):
    case FOURCC("SIS2"):
    case FOURCC("SIS3"):
    case FOURCC("SIS4"):
    case FOURCC("SIS5"):
    case FOURCC("SC50"):
    case FOURCC("SC51"):
    case FOURCC("SC52"):
    case FOURCC("SC53"):
    case FOURCC("SC54"):
      data_box_check(FALSE);
      return;
    case FOURCC("CVEW"):
      view_change(static_cast<LAYER_ID>(static_cast<S32>(v)));
      return;
    case FOURCC("CVAS"):
      SONARVIEW_hooks().checkKeysForView(CurrentView, static_cast<SPLIT_WINDOW_TYPE>(v));
      deactivate_cursor();
      return;
    case FOURCC("CCST"):
      system_state(v);
      return;
    case FOURCC("SICE"):
      T_N_HISTORY_vHandleIceMode(v != 0 ? TRUE : FALSE);
      // With a real change of mode this call is slow, because it registers all settings again
      // while the caller's lock is held.
      return;
    case FOURCC("SCFB"):
      if (v == 0) H_DATABASE_bUpdateValueU32(FOURCC("CCLO"), FALSE, P_NORMAL);
      return;
    case FOURCC("SUDS"):
      // 2 and 32 select feet, 4 and 33 select metres. Any other value leaves SUSD as it was.
      if (v == 2 || v == 32) {
        H_DATABASE_bUpdateEverythingU32(FOURCC("SUSD"), U_FEET, P_NORMAL, D_UNITS, nullptr, DB_NEVER_EXPIRES);
      } else if (v == 4 || v == 33) {
        H_DATABASE_bUpdateEverythingU32(FOURCC("SUSD"), U_METRES, P_NORMAL, D_UNITS, nullptr, DB_NEVER_EXPIRES);
      }
      return;
    default:
      break;
  }
  for (U32 i = 0; i < 8; ++i) {
    // Builds the ids SCW0 to SCW7 from the index, so i = 3 matches SCW3. Ids that match none of
    // them end the loop without effect.
    if (id != MAKE_FOURCHARID('S', 'C', 'W', static_cast<char>('0' + i))) continue;
    const U32 old = s_au32DownriggerWeight[i];
    s_au32DownriggerWeight[i] = v;
    // Only a weight that goes from some value to 0 forces a redraw of the first window, for
    // example 5 to 0. A change from 5 to 8 does not.
    if (v == 0 && old != 0) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
  }
}

// Outside point of sale the fishing mode follows the model after a reset.
void mode_against_model() {
  // Compares the current mode with the one the model is built for and asks the user if they
  // differ. It changes nothing itself: yes writes SICE, and the switch follows through the
  // mailbox.
  const U32 state = fetch_u32_or("CCST", 0);
  if (state == STATE_POINT_OF_SALE) return;
  const BOOLEAN ice = s_bFlasherICEOn.load();
  const BOOLEAN iceModel = MODEL_bIceModel();
  if (ice == iceModel) return;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // The yes action leads to the model's own mode. An ice model running in open water is offered
  // ice fishing, and the other way round.
  T_MESSAGEBOX_vSetupConfMessageNoTitle(
      History_Fishing_Mode_Changed[nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : 0],
      T_N_HISTORY_vFishingModeChangeCancel, iceModel ? T_N_HISTORY_vChangeToIceFishing : T_N_HISTORY_vChangeToOpenWater,
      TRUE, 30);
  svc_clock::sleep_ms(100);
}

// Puts the settings back to their defaults, ends an active cursor and then checks the fishing mode
// against the model.
void factory_reset() {
  SONARVIEW_hooks().resetFlasher();
  {
    // The lock covers the registration only. It is released before the message box is put up,
    // which involves a further sleep.
    MutexGuard lock(RES_S_INFO);
    t_n_history::vRegisterDatabaseItems(TRUE);
  }
  // The flag must be tested before deactivate_cursor clears it, as it tells whether the cursor's
  // keys are registered and have to be given back.
  if (s_bCursorActive.load()) {
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, 8);
    deactivate_cursor();
    H_DATABASE_bUpdateValueU32(FOURCC("ICAC"), FALSE, P_NORMAL);
  }
  // Written after the registration so that the forced defaults cannot come after it.
  H_DATABASE_bUpdateValueU32(FOURCC("YCFT"), 13, P_NORMAL);
  mode_against_model();
}

}  // namespace

void T_N_HISTORY_vRebuildColouringTable() {
  // The index table has to be attached before the calculation, which receives the structure by
  // pointer.
  StandardBeamGrayScaleTable.ps32IndexTable = StandardBeamGrayScaleIndexTable;
  // Each input is limited to 255 before it is narrowed to eight bits. A value of 300 therefore
  // gives 255; the bare cast would wrap it to 44.
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, static_cast<U8>(std::min(s_u32Sensitivity, 255u)),
                                        static_cast<U8>(std::min(s_u32Gamma, 255u)),
                                        static_cast<U8>(std::min(s_u32Contrast, 255u)), SonarViewInfo.BottomView,
                                        static_cast<U8>(std::min(s_u32WhiteLineLevel, 255u)), 0);
}

// Takes over the message and hands it to H_MEMORY_vDumpMail at the end. The cases must therefore
// break and not return, or the message would not be released.
void T_N_HISTORY_vHandleMessage(MSGHEADER* pMsg) {
  if (pMsg == nullptr) return;
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  if (!s_bShutDown.load()) {
    switch (generic->Cmd) {
      case CMD_ID_SHUTDOWN:
        // From here on messages are still received and released, but no longer acted on.
        s_bShutDown.store(TRUE);
        break;
      case CMD_ID_NEW_DATA: {
        // The inner block ends the lock before the message is released.
        MutexGuard lock(RES_S_INFO);
        new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
        break;
      }
      case CMD_ID_RESET_POS:
        // Called without the lock, because the function takes RES_S_INFO itself for the part that
        // needs it.
        factory_reset();
        break;
      case CMD_ID_KEY_CHANGE:
        SONARVIEW_hooks().handleKey(pMsg);
        // A key may have changed the range or the zoom. The automatic range is worked out again
        // unless the user set the range by hand or is using the cursor, where a moving scale would
        // disturb.
        if (!SonarViewInfo.Window[0].bManualDepthRange && !s_bCursorActive.load()) {
          MutexGuard lock(RES_S_INFO);
          vAutoSelectLowerDepthRange();
          vCalculateDisplayedDepthRanges(FALSE);
        }
        U_KEYBOARD_vLogHandled(M_HISTORY, reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
        break;
      case CMD_ID_RUN_SYSTEM:
        vSetupZoomLevelOrBottomRangeMenu();
        break;
      default:
        break;
    }
  }
  H_MEMORY_vDumpMail(pMsg);
}

BOOLEAN T_N_HISTORY_bShutDown() { return s_bShutDown.load(); }

// Picks the semaphores for the next wait from the present settings. It is asked again on each
// pass, so a changed setting takes effect with the next wait.
const SEMA* T_N_HISTORY_pWaitList() {
  if (!s_bSonarEnabled) return kWaitMailbox;
  const LAYER_ID view = T_VIEW_eCurrentLayer();
  // The strip counts only if both widths are set and the window can be updated. One width of 0 is
  // enough to rule it out.
  const BOOLEAN strip = (SonarViewInfo.u32RTSWidth != 0 && s_u32SonarZoomRtsWidth != 0 && bRtsWindowUpdateable.load());
  const BOOLEAN combination = (view == CHART_PLUS_2D_ICE_VIEW_PRIORITY || view == CHART_PLUS_2D_VIEW_PRIORITY);
  // The two flasher views need the wake-up per ping only while the cursor is active.
  const BOOLEAN cursorPane = s_bCursorActive.load() && (view == SONAR_2D_PLUS_FLASHER_ICE_PRIORITY ||
                                                        view == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY);
  return (strip || combination || cursorPane) ? kWaitWithStrip : kWaitWithoutStrip;
}

// Runs once before the loop. The settings are registered first because the data box check and the
// window set-up that follow use their values.
void T_N_HISTORY_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, kTask, static_cast<long>(syscall(SYS_gettid)));
  t_n_history::vRegisterDatabaseItems(FALSE);
  // Records the starting answer, so that the first box message does not look like a change and set
  // the windows up needlessly.
  if (s_eDataBoxOption == 2) s_bAtLeastOneDataboxOn = data_box_in_use();
  s_bVexaImagingCapable = S_TRANSDUCER_bVexaImagingSupportedByModel();
  s_pTransducerSelectionDelay = L_TIMER_Allocate();
  s_pCursorDataOnTimer = L_TIMER_Allocate();
  // Both timers are required. If either is missing, the unit is reset and the rest of the start is
  // skipped.
  if (s_pTransducerSelectionDelay == nullptr || s_pCursorDataOnTimer == nullptr) {
    ERROR_error(kSourceName, __LINE__, "No timers available");
    U_RESET_vReset(FALSE, FALSE);
    return;
  }
  s_u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  T_N_HISTORY_vInitialiseSonarWindows();
  // Waits for each of the three items in turn, without a time limit. Only their presence counts,
  // as the values are not fetched.
  for (const char* item : {"TVUE", "TPNG", "TSNR"}) {
    while (!H_DATABASE_bFetchU32(MAKE_FOURCHARID(item[0], item[1], item[2], item[3]), nullptr, nullptr, nullptr)) {
      svc_clock::sleep_ms(5);
    }
  }
  // Written once all three items exist, so a reader of ICCV may take the start of this task as
  // that far along.
  H_DATABASE_bUpdateValueU32(FOURCC("ICCV"), TRUE, P_NORMAL);
  SONARVIEW_hooks().circularFlasherSetup(fetch_u32_or("SICE", FALSE) != 0 ? TRUE : FALSE);
}

// Deals with one fired semaphore. TRUE ends the current pass, so the wait list is chosen again;
// FALSE keeps waiting on the same list.
BOOLEAN T_N_HISTORY_bWakeUp(SEMA fired) {
  if (fired == SEMA_RTS) {
    // The real-time strip follows each ping: one view update per ping.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return FALSE;
  }
  if (fired == SEMA_TIMER_FLASHER_CURSOR_ON) {
    log_me("[%d]%s: turn off flasher cursor data\n", __LINE__, kTask);
    return FALSE;
  }
  if (fired != SEMA_MBOX_HISTORY) return TRUE;  // SEMA_UPDATE_HISTORY, the selection timer: a wake-up
  while (MSGHEADER* msg = L_MBOX_Receive(M_HISTORY)) T_N_HISTORY_vHandleMessage(msg);
  // Comes after the mailbox has been emptied, so a cursor is shown with all waiting settings and
  // keys already applied.
  T_N_HISTORY_vShowPendingCursor();
  return TRUE;
}

// The list is fetched once per pass. Strip wake-ups return FALSE and stay in the inner loop, while
// a mailbox message ends it, since it may have changed what to wait for.
void T_N_HISTORY_vLoopPass() {
  const SEMA* list = T_N_HISTORY_pWaitList();
  while (!T_N_HISTORY_bWakeUp(L_SEMA_WaitMultiple(list))) {
  }
}

// The loop has no exit: after a shutdown message the task goes on receiving and releasing mail.
void T_N_HISTORY_vMain() {
  T_N_HISTORY_vStart();
  for (;;) T_N_HISTORY_vLoopPass();
}

// Clears the shutdown flag, the last system state, the data box answer and the weights. Timers and
// the other settings copies keep their values.
void T_N_HISTORY_vResetTaskForTests() {
  s_bShutDown.store(FALSE);
  s_u32SystemState = 0;
  s_bAtLeastOneDataboxOn = FALSE;
  std::fill(std::begin(s_au32DownriggerWeight), std::end(s_au32DownriggerWeight), 0u);
}
