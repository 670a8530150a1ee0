// The keys of the sonar views and the sonar cursor.
//
// The cursor pad moves the sonar cursor (in ice mode the zoom window or the
// flasher cursor), ZOOM IN / ZOOM OUT change the 2D sensitivity and the zoom,
// INFO steps the transducer's cone angle, beam or CHIRP choice and EXIT
// removes the cursor. While the cursor is shown the picture stands still
// (the column path adds no columns) and the readouts under it are published.
#include "sonarview/t_n_history_keys.h"

#include <algorithm>
#include <cstdlib>

#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_states.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "ui/t_menu.h"
#include "ui/t_view.h"
#include "ui/u_keyboard.h"

// Turns key changes into cursor moves, zoom and sensitivity steps and transducer settings, and
// publishes the data under the cursor. vCheckKeyRegistration decides which keys are held in a
// view, and T_N_HISTORY_vHandleKeyChange passes a key to its handler. A first cursor press places
// the sonar cursor and later ones move it; both paths end in
// vUpdateSonarCursorPositionHorizScroll, which finds the stored column and has the depth worked
// out. CurrentView must be set before that call, as the view is read from it. A press in a view
// not yet drawn waits in s_eCursorPendingView until the drawing wakes the task.
BOOLEAN s_bZoomKeysRegistered = FALSE;
// Like its two neighbours, this flag mirrors a claim that is held, so vCheckKeyRegistration claims
// or gives back a key only when the answer changes between views.
BOOLEAN s_bInfoKeyRegistered = FALSE;
BOOLEAN s_bCursorKeysRegistered = FALSE;
POINT s_CurrentCursorPosition{0, 0};
// Edge detector for the zoom views: "ICCV" is published only when the cursor enters or leaves the
// real-time strip, not at each move.
BOOLEAN bCursorDataValid = TRUE;
// Also the fallback when "CPSP" cannot be fetched at the pause: the value already here is kept and
// later restored.
U32 s_u32OldPlaybackMode = 8;
std::atomic<BOOLEAN> s_bFlasherCurorOn{FALSE};
std::atomic<U16> s_u16FlasherCursorPos{0};
std::atomic<U16> s_u8FlasherCursorPressed{0};
std::atomic<U8> s_u8cursor_counter{0};
std::atomic<BOOLEAN> s_bShowCursorData{FALSE};
std::atomic<BOOLEAN> s_bFlasherZoomOn{FALSE};
std::atomic<U8> s_zoomFlasherLevel{0};
std::atomic<U8> s_u8FlasherZoomPos{10};
// The view whose pane CursorWindow holds. Until it equals the current view, the clip edges belong
// to another view and must not be used to place a cursor.
std::atomic<S32> s_eCursorWindowView{NO_VIEW_PRIORITY};
// The view in which a cursor key still waits for the first picture; NO_VIEW_PRIORITY means that no
// key waits.
std::atomic<S32> s_eCursorPendingView{NO_VIEW_PRIORITY};

namespace {

constexpr const char* kSourceName = "t_n_history_keys.cpp";
constexpr const char* kTask = "T_N_HISTORY_vMain";
constexpr U32 kPriority = 2;  // every item written here
constexpr U16 kFlasherCursorMax = 1022;
constexpr U8 kFlasherZoomPosMax = 10;
// Together with the test against 1 in zoom_key this keeps stepped values of "SSS2" within 1 to 20.
constexpr U32 kSensitivityMax = 20;
// Columns in the ring of a store, so valid indices run from 0 to 819.
constexpr U32 kRingColumns = 820;

// Allocated at the first key release that needs it, then reused for later ones.
TIMER_INFO* s_pFlasherCursorDataTimer = nullptr;

template <size_t N>
bool among(S32 v, const S32 (&list)[N]) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// The placeholder is replaced by the view task's value at this moment. A second call may give
// another view, so a function that tests several conditions should resolve once and pass the
// result on.
LAYER_ID resolve(LAYER_ID view) { return view == HISTORY_VIEW_CURRENT ? U_VIEW_eCurrentView() : view; }
SPLIT_WINDOW_TYPE resolve(SPLIT_WINDOW_TYPE split) {
  return split == HISTORY_SPLIT_CURRENT ? U_VIEW_eCurrentSplit() : split;
}

U32 fetch_u32_or(const char (&item)[5], U32 absent) {
  U32 v = absent;
  // The return value decides, not v: after a failed fetch the caller gets its own default.
  if (H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr) == FALSE) return absent;
  return v;
}

void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

void publish_u32(const char (&item)[5], U32 v) { H_DATABASE_bUpdateValueU32(FOURCC(item), v, kPriority); }
void publish_s32(const char (&item)[5], S32 v, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(item), v, kPriority, type, nullptr, 0);
}
void publish_float(const char (&item)[5], float v, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(item), v, kPriority, type, nullptr, 0);
}

bool zoom_view(LAYER_ID v) { return v == SONAR_ZOOM_VIEW_PRIORITY || v == SONAR_ZOOM_ICE_VIEW_PRIORITY; }
bool dual_beam_view(LAYER_ID v) {
  return v == SONAR_DUAL_BEAM_VIEW_PRIORITY || v == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY;
}
bool zoom_pane_67(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  return v == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && s == SPLIT_RIGHT_WINDOW;
}
bool in_playback() { return fetch_u32_or("CCST", 0) == STATE_PLAYBACK; }

// The width of the zoom view's real-time strip; bIceOnly: 0 outside ice mode.
U32 zoom_strip_width(bool bIceOnly) {
  if (bIceOnly && !s_bFlasherICEOn.load()) return 0;
  // The product is cut to whole pixels, so a strip of 40.9 pixels counts as 40.
  return static_cast<U32>(static_cast<float>(s_u32SonarZoomRtsWidth) * s_fZoomViewRtsWidthMultiplier);
}

// ---- Claims ----
// A repeating claim counts its repeats too (acceleration): the cursor's step
// grows with the count, so a held cursor key speeds up.
void claim(U32 keys, BOOLEAN repeat, CURSOR_MODE mode) {
  U_KEYBOARD_bRegisterKeys(M_HISTORY, keys, KEY_DOWN, repeat, repeat, mode, REGISTER_VIEW);
}
void give_back(U32 keys) { U_KEYBOARD_bUnregisterKeys(M_HISTORY, keys); }

// ---- The ice flasher's cursor and zoom ----
void flasher_cursor_key(const MSG_KEY_CHANGE& k) {
  switch (k.cursor) {
    case CURSOR_SOUTH:
      // The first south key only shows the cursor, at the position it last had; later ones add 1
      // until 1022, where the key is refused.
      if (!s_bFlasherCurorOn.load()) {
        s_bFlasherCurorOn.store(TRUE);
        s_u8FlasherCursorPressed.store(5);
        // EXIT is claimed only once there is a cursor to remove; exit_key gives it back when the
        // cursor goes.
        if (k.state == KEY_DOWN) U_KEYBOARD_bRegisterKeys(M_HISTORY, HISTORY_KEY_EXIT, KEY_DOWN, FALSE, FALSE,
                                                          NOT_CURSOR_KEY, REGISTER_VIEW);
        good_click();
      } else if (s_u16FlasherCursorPos.load() >= kFlasherCursorMax) {
        bad_click();
      } else {
        s_u16FlasherCursorPos.store(static_cast<U16>(s_u16FlasherCursorPos.load() + 1));
        s_u8FlasherCursorPressed.store(5);
        good_click();
      }
      return;
    case CURSOR_NORTH:
      if (!s_bFlasherCurorOn.load()) return;
      // Positions 0 and 1 are both refused, so stepping north never goes below 1.
      if (s_u16FlasherCursorPos.load() <= 1) {
        bad_click();
      } else {
        s_u16FlasherCursorPos.store(static_cast<U16>(s_u16FlasherCursorPos.load() - 1));
        s_u8FlasherCursorPressed.store(1);
        good_click();
      }
      return;
    case CURSOR_WEST:
    case CURSOR_EAST: {
      // Zoom position changes ignore repeats of other states and need the flasher zoom to be on.
      // West raises the position up to 10 and east lowers it to 0; a step past either end gets the
      // bad click.
      if (k.state != KEY_DOWN) return;
      const U8 pos = s_u8FlasherZoomPos.load();
      if (!s_bFlasherZoomOn.load()) {
        bad_click();
      } else if (k.cursor == CURSOR_WEST && pos < kFlasherZoomPosMax) {
        s_u8FlasherZoomPos.store(static_cast<U8>(pos + 1));
        good_click();
      } else if (k.cursor == CURSOR_EAST && pos > 0) {
        s_u8FlasherZoomPos.store(static_cast<U8>(pos - 1));
        good_click();
      } else {
        bad_click();
      }
      return;
    }
    case CURSOR_UP: {
      const U16 pressed = s_u8FlasherCursorPressed.load();
      // Nothing was stepped or shown since the last release, so there is no data timer to start.
      if (pressed == 0) return;
      if (s_u8cursor_counter.load() > 10) good_click();
      if (pressed == 1 || pressed == 5) {
        if (s_pFlasherCursorDataTimer == nullptr) s_pFlasherCursorDataTimer = L_TIMER_Allocate();
        TIMER_INFO* t = s_pFlasherCursorDataTimer;
        // A release while the timer still runs stops it first, so that the data get the full
        // FLASHER_CURSOR_DATA_TICKS again from this release. If no timer could be had, neither
        // branch runs, but the press state is still cleared below.
        if (t != nullptr && t->u8TimerState.load() != TMRST_IDLE) {
          L_TIMER_Stop(t);
          L_TIMER_Start(t, FLASHER_CURSOR_DATA_TICKS, 0, SEMA_TIMER_FLASHER_CURSOR_ON);
          log_me("[%d]: t_n_history - restart show cursor timer\n", __LINE__);
        } else if (t != nullptr) {
          L_TIMER_Start(t, FLASHER_CURSOR_DATA_TICKS, 0, SEMA_TIMER_FLASHER_CURSOR_ON);
          s_bShowCursorData.store(TRUE);
          log_me("[%d]: t_n_history - start show cursor timer\n", __LINE__);
        }
      }
      s_u8cursor_counter.store(0);
      // Clearing the press state makes a second release without a step in between return early.
      s_u8FlasherCursorPressed.store(0);
      return;
    }
    default:
      bad_click();
      return;
  }
}

// ---- The sonar cursor ----
// The cursor's horizontal gaps: it jumps over the dividers between panes.
S32 skip_gaps(LAYER_ID view, S32 x, S32 dx) {
  if (dx > 0 && zoom_view(view)) {
    // Only a move to the right is pushed over this divider. With an unzoomed width of 300 the edge
    // is 500, and an x of 497, 498 or 499 becomes 500.
    const S32 edge = 800 - static_cast<S32>(s_u32UnZoomedWidth);
    if (x > edge - 4 && x < edge) return edge;
  }
  if (dx != 0 && dual_beam_view(view)) {
    // The divider is five pixels wide, both ends included. With data boxes on it is 477 to 481, so
    // a move right lands on 482 and a move left on 476; a purely vertical move has dx 0 and is
    // left alone.
    const S32 lo = s_eDataBoxOption == DATA_BOXES_ON ? 477 : 397;
    const S32 hi = lo + 4;
    if (x >= lo && x <= hi) return dx > 0 ? hi + 1 : lo - 1;
  }
  return x;
}

void move_cursor(const MSG_KEY_CHANGE& k) {
  // Step in pixels from the repeat count: 0 or 1 gives 1, 2 gives 4, 3 gives 6, and from 100 on it
  // stays at 200. A single press can therefore still reach each pixel.
  const S32 s = k.count < 2 ? 1 : static_cast<S32>(std::min<U32>(2 * k.count, 200));
  S32 dx = 0;
  S32 dy = 0;
  switch (k.cursor) {
    case CURSOR_NORTH: dy = s; break;
    case CURSOR_NORTH_EAST: dx = s; dy = s; break;
    case CURSOR_EAST: dx = s; break;
    case CURSOR_SOUTH_EAST: dx = s; dy = -s; break;
    case CURSOR_SOUTH: dy = -s; break;
    case CURSOR_SOUTH_WEST: dx = -s; dy = -s; break;
    case CURSOR_WEST: dx = -s; break;
    case CURSOR_NORTH_WEST: dx = -s; dy = s; break;
    default: break;
  }
  const LAYER_ID view = T_VIEW_eCurrentLayer();
  const WINDOW_LOCATION w = CursorWindow;
  S32 x = skip_gaps(view, s_CurrentCursorPosition.x + dx, dx);
  S32 y = s_CurrentCursorPosition.y + dy;
  // std::clamp needs its low bound first, and the clip edges may come in either order, hence the
  // min and max. Clamping comes after the gap jump so that a jump cannot leave the pane.
  x = std::clamp(x, std::min(w.s32ClipLeft, w.s32ClipRight), std::max(w.s32ClipLeft, w.s32ClipRight));
  y = std::clamp(y, std::min(w.s32ClipBottom, w.s32ClipTop), std::max(w.s32ClipBottom, w.s32ClipTop));
  s_CurrentCursorPosition = POINT{x, y};
  // Set before the update below, which takes the view from CurrentView and not from a parameter.
  CurrentView = view;
  if (T_N_HISTORY_bIsMyCursorView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT)) {
    vUpdateSonarCursorPositionHorizScroll(w.s32ClipRight);
  }
}

void cursor_key(const MSG_KEY_CHANGE& k) {
  const LAYER_ID view = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
  const bool ice = s_bFlasherICEOn.load() != FALSE;
  // Tested before the key state because the ice flasher also needs the release, which starts its
  // data timer. The cases after it act on KEY_DOWN alone.
  if (ice && T_N_HISTORY_bIsFlasherView(view, split)) {
    flasher_cursor_key(k);
    return;
  }
  if (k.state != KEY_DOWN) return;
  BOOLEAN bottomLock = FALSE;
  {
    // Only the flag is copied under the lock. It is released at once, since showing or moving the
    // cursor further down takes RES_S_INFO itself.
    MutexGuard lock(RES_S_INFO);
    bottomLock = SonarViewInfo.bBottomLockZoom;
  }
  // The pad moves the zoom window only while the user has not asked for the cursor through the
  // menu (s_bShowCursor) and bottom lock is off. Otherwise the key falls through to the sonar
  // cursor.
  if (ice && (zoom_view(view) || zoom_pane_67(view, split)) && !s_bShowCursor.load() && !bottomLock) {
    MutexGuard lock(RES_S_INFO);
    T_N_HISTORY_vZoomWindowCursorKey(k.cursor);
    return;
  }
  if (!s_bCursorActive.load()) {
    const LAYER_ID current = T_VIEW_eCurrentLayer();
    if (s_eCursorWindowView.load() != current) {
      // The view has not been drawn since it became current (the unit has
      // just moved onto it): the cursor window still is the last view's, or
      // none. The cursor comes with the view's first picture.
      s_eCursorPendingView.store(current);
      log_me("[%d]%s: sonar cursor waits for view %d to be drawn", __LINE__, kTask, static_cast<int>(current));
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else {
      T_N_HISTORY_vSetCursorActive();
    }
  } else {
    move_cursor(k);
  }
  // A held key clicks once, at its first count, and not at each repeat.
  if (k.count == 1) good_click();
}

void zoom_key(const MSG_KEY_CHANGE& k) {
  const bool in = k.key == HISTORY_KEY_ZOOM_IN;
  U32 sensitivity = 0;
  // The sensitivity step does not end the key: the same press goes on to the zoom part below. At a
  // limit, such as ZOOM IN at 20, the value stays, the bad click sounds and 20 is published again.
  // If "SSS2" cannot be fetched, this part is skipped.
  if (T_N_HISTORY_bIs2DZoomKeyView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT) &&
      H_DATABASE_bFetchU32(FOURCC("SSS2"), &sensitivity, nullptr, nullptr)) {
    if (in && sensitivity < kSensitivityMax) {
      ++sensitivity;
      good_click();
    } else if (!in && sensitivity > 1) {
      --sensitivity;
      good_click();
    } else {
      bad_click();
    }
    publish_u32("SSS2", sensitivity);
  }
  // Held to the end of the function, so the bottom lock state cannot change between this test and
  // T_N_HISTORY_vZoomLevelKey.
  MutexGuard lock(RES_S_INFO);
  if (SonarViewInfo.bBottomLockZoom) {
    bad_click();
    return;
  }
  // ZOOM IN switches the flasher zoom on at level 0 and is refused while it is on. ZOOM OUT first
  // lowers the level by one; at level 0 it switches the zoom off, so from level 2 it takes three
  // presses to leave it.
  if (s_bFlasherICEOn.load() && T_N_HISTORY_bIsFlasherView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT)) {
    if (in) {
      if (s_bFlasherZoomOn.load()) {
        bad_click();
      } else {
        s_bFlasherZoomOn.store(TRUE);
        s_zoomFlasherLevel.store(0);
        good_click();
      }
    } else if (!s_bFlasherZoomOn.load()) {
      bad_click();
    } else if (s_zoomFlasherLevel.load() > 0) {
      s_zoomFlasherLevel.store(static_cast<U8>(s_zoomFlasherLevel.load() - 1));
      good_click();
    } else {
      s_bFlasherZoomOn.store(FALSE);
      good_click();
    }
    return;
  }
  T_N_HISTORY_vZoomLevelKey(k.key);
}

// ---- INFO: the transducer's choices ----
enum INFO_CYCLE : U8 {
  INFO_NONE = 0,
  INFO_ICE_CONE,       // cone angle, whatever the CHIRP setting
  INFO_ICE_CONE_IR,    // cone angle without CHIRP, interference rejection with it
  INFO_BEAMS_50,       // beam choice when the model has the 50 kHz beam; CHIRP 11, 13, 15
  INFO_BEAMS_83,       // beam choice when the model has the 83 kHz beam; CHIRP 12, 13, 16
  INFO_CHIRP_13_17,    // CHIRP 13, 17
  INFO_CHIRP_ONLY_11,  // CHIRP always 11
  INFO_CHIRP_ONLY_12,  // CHIRP always 12
  INFO_CHIRP_ONLY_13,  // CHIRP always 13
  INFO_CHIRP_11_12_14, // CHIRP 11, 12, 14
};

// What INFO steps for each transducer id (the rows not named step nothing).
struct INFO_ROW {
  U8 u8Transducer;
  INFO_CYCLE eCycle;
};
constexpr INFO_ROW kInfoRows[] = {
    {1, INFO_BEAMS_83},   {2, INFO_BEAMS_83},      {4, INFO_BEAMS_50},        {5, INFO_BEAMS_50},
    {8, INFO_BEAMS_50},   {9, INFO_BEAMS_83},      {10, INFO_BEAMS_83},       {11, INFO_BEAMS_83},
    {15, INFO_CHIRP_13_17}, {17, INFO_BEAMS_83},   {18, INFO_BEAMS_50},       {19, INFO_CHIRP_ONLY_11},
    {20, INFO_CHIRP_ONLY_12}, {21, INFO_CHIRP_ONLY_13}, {22, INFO_BEAMS_50},  {23, INFO_CHIRP_11_12_14},
    {24, INFO_BEAMS_83},  {25, INFO_BEAMS_50},     {26, INFO_BEAMS_83},       {27, INFO_ICE_CONE_IR},
    {28, INFO_ICE_CONE},  {29, INFO_ICE_CONE},     {30, INFO_ICE_CONE},       {31, INFO_ICE_CONE},
    {33, INFO_ICE_CONE},  {34, INFO_ICE_CONE},     {35, INFO_ICE_CONE},       {36, INFO_ICE_CONE},
    {37, INFO_ICE_CONE},
};

// An id that is not in the table gives INFO_NONE. For it info_key writes the beam choice back
// unchanged without CHIRP, and with CHIRP chirp_type_step publishes nothing.
INFO_CYCLE info_cycle(U32 transducer) {
  for (const INFO_ROW& r : kInfoRows) {
    if (r.u8Transducer == transducer) return r.eCycle;
  }
  return INFO_NONE;
}

// The next value of a cycle; a value not in it starts the cycle over.
template <size_t N>
U32 next_in(const U32 (&cycle)[N], U32 v) {
  // With the cycle 12, 13, 16 the value 13 gives 16, 16 wraps to 12, and a foreign value such as
  // 11 gives 12.
  for (size_t i = 0; i < N; ++i) {
    if (cycle[i] == v) return cycle[(i + 1) % N];
  }
  return cycle[0];
}

void chirp_type_step(INFO_CYCLE c) {
  // An absent "SCFT" reads as 0, which is in none of the cycles below, so the step then starts at
  // the first value.
  const U32 t = fetch_u32_or("SCFT", 0);
  U32 next = t;
  switch (c) {
    case INFO_BEAMS_83: {
      static constexpr U32 kCycle[] = {12, 13, 16};
      next = next_in(kCycle, t);
      break;
    }
    case INFO_BEAMS_50: {
      static constexpr U32 kCycle[] = {11, 13, 15};
      next = next_in(kCycle, t);
      break;
    }
    case INFO_CHIRP_13_17: {
      static constexpr U32 kCycle[] = {13, 17};
      next = next_in(kCycle, t);
      break;
    }
    // A transducer with a single CHIRP type gets that value whatever was set before, which also
    // corrects a value left by another transducer.
    case INFO_CHIRP_ONLY_11: next = 11; break;
    case INFO_CHIRP_ONLY_12: next = 12; break;
    case INFO_CHIRP_ONLY_13: next = 13; break;
    case INFO_CHIRP_11_12_14: {
      static constexpr U32 kCycle[] = {11, 12, 14};
      next = next_in(kCycle, t);
      break;
    }
    // Leaves before the publish, so "SCFT" stays untouched for a cycle without CHIRP types.
    default:
      return;
  }
  publish_u32("SCFT", next);
}

void exit_key();

void info_key() {
  // Views without INFO choices return before the click and before exit_key, so a cursor shown
  // there stays.
  if (!T_N_HISTORY_bIs2DCheckKeyView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT)) return;
  good_click();
  const BOOLEAN chirp = fetch_u32_or("SCFE", FALSE) != 0 ? TRUE : FALSE;
  const U32 transducer = fetch_u32_or("SSTS", 0);
  const INFO_CYCLE c = info_cycle(transducer);
  const bool ice = c == INFO_ICE_CONE || c == INFO_ICE_CONE_IR;
  // Transducer 28 steps the cone angle in both CHIRP settings. Transducer 27 does so only without
  // CHIRP and steps the interference rejection with it, in the branch further down.
  if (c == INFO_ICE_CONE || (c == INFO_ICE_CONE_IR && !chirp)) {
    static constexpr U32 kCone[] = {0, 1, 2};
    publish_u32("SICA", next_in(kCone, fetch_u32_or("SICA", s_eConeAngleSelection)));
  } else if (!chirp && !ice) {
    static constexpr U32 kBeams[] = {0, 1, 5};
    U32 select = fetch_u32_or("SSSV", s_beamSelect);
    const U32 beams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
    // The choice steps through 0, 1, 5 only if the model reports the 2D beam its row calls for.
    // Otherwise the selection just read is published again unchanged.
    if ((c == INFO_BEAMS_50 && (beams & BEAM_MASK_2D_50KHZ) != 0) ||
        (c == INFO_BEAMS_83 && (beams & BEAM_MASK_2D_83KHZ) != 0)) {
      select = next_in(kBeams, select);
    }
    publish_u32("SSSV", select);
  } else if (chirp && c == INFO_ICE_CONE_IR) {
    static constexpr U32 kRejection[] = {0, 1, 2, 3, 4, 5, 6};
    publish_u32("SICR", next_in(kRejection, fetch_u32_or("SICR", s_eInterferenceRejection)));
  } else if (chirp && !ice) {
    chirp_type_step(c);
  }
  // Ends like EXIT, whatever was stepped: the cursor goes and bForceResample is set. In the
  // flasher case only the flasher cursor goes and no resample is asked for.
  exit_key();
}

void exit_key() {
  // Both flags are needed: once ice mode is off, EXIT belongs to the sonar cursor even if the
  // flasher cursor flag is still set.
  if (s_bFlasherCurorOn.load() && s_bFlasherICEOn.load()) {
    s_bFlasherCurorOn.store(FALSE);
    s_bShowCursorData.store(FALSE);
    log_me("[%d]%s: reset s_u8cursor_counter and s_u8FlasherCursorPressed", __LINE__, kTask);
    s_u8cursor_counter.store(0);
    s_u8FlasherCursorPressed.store(0);
    // A timer left running would signal its semaphore later for data that are no longer shown.
    if (s_pFlasherCursorDataTimer != nullptr && s_pFlasherCursorDataTimer->u8TimerState.load() != TMRST_IDLE) {
      L_TIMER_Stop(s_pFlasherCursorDataTimer);
    }
    give_back(HISTORY_KEY_EXIT);
  } else {
    // Deactivating without an active cursor would, in playback, publish an old
    // s_u32OldPlaybackMode over the present mode, hence the test.
    if (s_bCursorActive.load()) T_N_HISTORY_vDeactivateCursor();
    bForceResample.store(TRUE);
    s_bShowCursor.store(FALSE);
  }
  good_click();
}

// The store behind window 0: its own beam's, or for a composite window the
// first real beam that blends into it; null when there is none.
FULL_SCREEN_TSU* window0_store() {
  // Reads SonarViewInfo, so the caller must hold RES_S_INFO.
  const BEAM beam = SonarViewInfo.Window[0].Beam;
  if (beam < BEAM_COMPOSITE_2D) return s_sBeamInfo[beam].pTSUStore;
  if (beam < NUMBER_OF_BEAM_SLOTS) {
    // For a composite beam the slots are tried in rising order, and one that blends into it but
    // has no store is passed over.
    for (BEAM b = 0; b < BEAM_COMPOSITE_2D; ++b) {
      if (s_sBeamInfo[b].beamBlend == beam && s_sBeamInfo[b].pTSUStore != nullptr) return s_sBeamInfo[b].pTSUStore;
    }
  }
  return nullptr;
}

}  // namespace

// ---- View predicates ----
BOOLEAN T_N_HISTORY_bIs2DZoomKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // The first list counts in either pane, the second only in the left one, and view 66 only in the
  // right one. The other predicates with several lists follow the same pattern.
  static constexpr S32 kViews[] = {21, 22, 33, 69, 71, 72};
  static constexpr S32 kLeft[] = {29, 30, 52, 61, 75};
  const S32 v = resolve(eView);
  const SPLIT_WINDOW_TYPE s = resolve(eSplit);
  return (among(v, kViews) || (s == SPLIT_LEFT_WINDOW && among(v, kLeft)) || (s == SPLIT_RIGHT_WINDOW && v == 66))
             ? TRUE
             : FALSE;
}

// Used both for claiming INFO and for acting on it, so the two cannot disagree. Unlike the zoom
// keys, INFO counts for views 66 and 67 in either pane.
BOOLEAN T_N_HISTORY_bIs2DCheckKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static constexpr S32 kViews[] = {21, 22, 32, 66, 67, 68, 69, 70, 71};
  static constexpr S32 kLeft[] = {29, 30, 52, 61, 74, 75};
  const S32 v = resolve(eView);
  const SPLIT_WINDOW_TYPE s = resolve(eSplit);
  return (among(v, kViews) || (s == SPLIT_LEFT_WINDOW && among(v, kLeft))) ? TRUE : FALSE;
}

// Views 66 and 67 count only in the right pane, because their left pane is the flasher's (see
// T_N_HISTORY_bIsFlasherView).
BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static constexpr S32 kViews[] = {21, 22, 30, 32, 33, 38, 39, 69, 70, 72};
  static constexpr S32 kLeft[] = {29, 52, 61, 75};
  static constexpr S32 kRight[] = {59, 66, 67};
  const S32 v = resolve(eView);
  const SPLIT_WINDOW_TYPE s = resolve(eSplit);
  return (among(v, kViews) || (s == SPLIT_LEFT_WINDOW && among(v, kLeft)) ||
          (s == SPLIT_RIGHT_WINDOW && among(v, kRight)))
             ? TRUE
             : FALSE;
}

// The view alone decides: views such as 29 or 52, which other predicates accept only in the left
// pane, count here whichever pane is current.
BOOLEAN T_N_HISTORY_bIs2DiewWithoutSplit(LAYER_ID eView) {
  static constexpr S32 kViews[] = {21, 22, 29, 30, 32, 52, 61, 66, 67, 68, 69, 70, 71, 74, 75};
  return among(resolve(eView), kViews) ? TRUE : FALSE;
}

// View 29 scrolls vertically only in its right pane, while its left pane is a 2D view with zoom
// keys and a cursor; the side view counts in either pane.
BOOLEAN bVerticalScrollingWindow(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static constexpr S32 kLeft[] = {55, 38, 39};
  const S32 v = resolve(eView);
  const SPLIT_WINDOW_TYPE s = resolve(eSplit);
  return (v == SONAR_SIDEVIEW || (s == SPLIT_RIGHT_WINDOW && (v == 29 || v == 59)) ||
          (s == SPLIT_LEFT_WINDOW && among(v, kLeft)))
             ? TRUE
             : FALSE;
}

BOOLEAN T_N_HISTORY_bIsFlasherView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static constexpr S32 kLeft[] = {66, 67, 74};
  const S32 v = resolve(eView);
  return (v == SONAR_FLASHER_ICE_PRIORITY || (resolve(eSplit) == SPLIT_LEFT_WINDOW && among(v, kLeft))) ? TRUE
                                                                                                      : FALSE;
}

// ---- Claims ----
void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // Resolved once, so that the zoom, INFO and cursor claims below all rest on the same view and
  // pane even if the view task moves on.
  const LAYER_ID view = resolve(eView);
  const SPLIT_WINDOW_TYPE split = resolve(eSplit);
  if (zoom_view(view) || zoom_pane_67(view, split) || T_N_HISTORY_bIs2DZoomKeyView(view, split)) {
    if (!s_bZoomKeysRegistered) {
      claim(HISTORY_KEY_ZOOM, FALSE, NOT_CURSOR_KEY);
      s_bZoomKeysRegistered = TRUE;
    }
  } else if (s_bZoomKeysRegistered) {
    // INFO goes back together with the zoom keys, so its flag must be cleared too. The next block
    // then claims it afresh where the new view uses it: from view 21 to view 68 the zoom keys go
    // and INFO is given back and claimed again.
    give_back(HISTORY_KEY_ZOOM | HISTORY_KEY_INFO);
    s_bZoomKeysRegistered = FALSE;
    s_bInfoKeyRegistered = FALSE;
  }
  if (T_N_HISTORY_bIs2DCheckKeyView(view, split)) {
    if (!s_bInfoKeyRegistered) {
      claim(HISTORY_KEY_INFO, FALSE, NOT_CURSOR_KEY);
      s_bInfoKeyRegistered = TRUE;
    }
  } else if (s_bInfoKeyRegistered) {
    // A view without INFO of ours must get the key back, or INFO would reach
    // nobody there.
    give_back(HISTORY_KEY_INFO);
    s_bInfoKeyRegistered = FALSE;
  }
  // While the flasher holds its own cursor registration, the pad claim stays as it is, neither
  // taken nor given back here.
  if (s_bFlasherCursorRegistered.load()) return;
  if (T_N_HISTORY_bIsMyCursorView(view, split)) {
    if (!s_bCursorKeysRegistered) {
      claim(HISTORY_KEY_CURSOR, TRUE, CURSOR_8);
      s_bCursorKeysRegistered = TRUE;
    }
  } else if (s_bCursorKeysRegistered) {
    give_back(HISTORY_KEY_CURSOR);
    s_bCursorKeysRegistered = FALSE;
  }
}

void T_N_HISTORY_vViewKeysChanged(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (s_bCursorActive.load()) T_N_HISTORY_vDeactivateCursor();
  vCheckKeyRegistration(eView, eSplit);
}

// ---- Key handler ----
void T_N_HISTORY_vHandleKeyChange(const void* pKeyChange) {
  if (pKeyChange == nullptr) return;
  const auto& k = *static_cast<const MSG_KEY_CHANGE*>(pKeyChange);
  switch (k.key) {
    case HISTORY_KEY_CURSOR:
      // Passed on in any key state, unlike the keys below, because the ice flasher acts on the
      // release as well.
      cursor_key(k);
      return;
    case HISTORY_KEY_ZOOM_IN:
    case HISTORY_KEY_ZOOM_OUT:
      if (k.state == KEY_DOWN) zoom_key(k);
      return;
    case HISTORY_KEY_INFO:
      if (k.state == KEY_DOWN) info_key();
      return;
    case HISTORY_KEY_EXIT:
      if (k.state == KEY_DOWN) exit_key();
      return;
    default:
      return;
  }
}

// ---- Cursor ----
void T_N_HISTORY_vSetCursorActive() {
  const WINDOW_LOCATION w = CursorWindow;
  // A missing "SIRO" counts as rotated, so the side view is then placed by the general rule below.
  const BOOLEAN rotated = fetch_u32_or("SIRO", TRUE) != 0 ? TRUE : FALSE;
  const LAYER_ID view = T_VIEW_eCurrentLayer();
  const S32 cx = (w.s32ClipLeft + w.s32ClipRight) / 2;
  const S32 cy = (w.s32ClipTop + w.s32ClipBottom) / 2;
  if (view == SONAR_SIDEVIEW && !rotated) {
    s_CurrentCursorPosition = POINT{cx, cy};
  } else {
    // With data boxes on, the left 160 pixels are left out of the centring. A clip from 0 to 800
    // puts the cursor at 480 with the boxes and at 400 without; a pane that starts at or right of
    // that limit uses its plain centre.
    const S32 x0 = s_eDataBoxOption == DATA_BOXES_ON ? 160 : 0;
    s_CurrentCursorPosition = w.s32ClipLeft < x0 ? POINT{(x0 + w.s32ClipRight) / 2, cy} : POINT{cx, cy};
  }
  CurrentView = view;
  if (T_N_HISTORY_bIsMyCursorView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT)) {
    vUpdateSonarCursorPositionHorizScroll(w.s32ClipRight);
  }
  // Claimed with the cursor and given back in T_N_HISTORY_vDeactivateCursor; the two must stay
  // paired.
  U_KEYBOARD_bRegisterKeys(M_HISTORY, HISTORY_KEY_EXIT, KEY_DOWN, TRUE, FALSE, CURSOR_8, REGISTER_VIEW);
  s_bCursorActive.store(TRUE);
  publish_u32("ICAC", TRUE);
  log_me("[%d]%s: sonar cursor shown at %d,%d in view %d", __LINE__, kTask, static_cast<int>(s_CurrentCursorPosition.x),
         static_cast<int>(s_CurrentCursorPosition.y), static_cast<int>(view));
  if (in_playback()) {
    // The mode has to be read before the pause is written, or removing the cursor would restore
    // the pause itself.
    s_u32OldPlaybackMode = fetch_u32_or("CPSP", s_u32OldPlaybackMode);
    publish_u32("CPSP", PLAYBACK_MODE_PAUSED);
  }
}

void T_N_HISTORY_vCursorWindowDrawn(LAYER_ID eView) {
  // Stored before the wake-up, because T_N_HISTORY_vShowPendingCursor compares it with the current
  // view and would otherwise leave the key waiting.
  s_eCursorWindowView.store(eView);
  if (s_eCursorPendingView.load() == eView) L_SEMA_Signal(SEMA_MBOX_HISTORY);
}

void T_N_HISTORY_vShowPendingCursor() {
  const LAYER_ID pending = static_cast<LAYER_ID>(s_eCursorPendingView.load());
  if (pending == NO_VIEW_PRIORITY) return;
  const LAYER_ID current = T_VIEW_eCurrentLayer();
  if (current != pending) {
    // The unit left the view before drawing it: the key was for that view.
    s_eCursorPendingView.store(NO_VIEW_PRIORITY);
    return;
  }
  // Not drawn yet: the key stays pending and is looked at again at the next wake-up.
  if (s_eCursorWindowView.load() != current) return;
  // Cleared before the last tests, so one waiting key is used up whether or not it ends in a
  // cursor.
  s_eCursorPendingView.store(NO_VIEW_PRIORITY);
  // The cursor may have been shown by another path while the key waited, or the pane may have
  // changed to one without a sonar cursor.
  if (s_bCursorActive.load() || T_N_HISTORY_bIsMyCursorView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT) == FALSE) {
    return;
  }
  T_N_HISTORY_vSetCursorActive();
}

void T_N_HISTORY_vShowCursor() {
  good_click();
  // In ice mode this flag makes the pad move the cursor instead of the zoom window; exit_key
  // clears it again.
  s_bShowCursor.store(TRUE);
  T_N_HISTORY_vSetCursorActive();
  T_MENU_vRemoveMenus();
  L_SEMA_Signal(SEMA_MBOX_HISTORY);
}

// Call only while the cursor is active, as both callers here check: in playback it writes back the
// mode saved when the cursor was shown.
void T_N_HISTORY_vDeactivateCursor() {
  give_back(HISTORY_KEY_EXIT);
  if (in_playback()) publish_u32("CPSP", s_u32OldPlaybackMode);
  s_bCursorActive.store(FALSE);
  publish_u32("ICAC", FALSE);
  log_me("[%d]%s: sonar cursor removed", __LINE__, kTask);
}

void vUpdateCursorDepthHorizScroll() {
  S32 x = 0;
  S32 y = 0;
  // The position comes from the database, so "ICPX" and "ICPY" must be published before this call;
  // if they are absent, 0 is used.
  H_DATABASE_bFetchS32(FOURCC("ICPX"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FOURCC("ICPY"), &y, nullptr, nullptr);
  const LAYER_ID view = CurrentView;
  U32 index = 0;
  if (zoom_view(view)) {
    // In the zoom views the zoom window (index 1) lies left of the unzoomed one. With an unzoomed
    // width of 300 and no ice strip, x up to 496 takes window 1 and a larger x takes window 0.
    const S32 limit = 796 - static_cast<S32>(s_u32UnZoomedWidth) - static_cast<S32>(zoom_strip_width(true));
    if (x <= limit) index = 1;
  } else if (zoom_pane_67(view, U_VIEW_eCurrentSplit())) {
    index = 1;
  }
  float upper = 0.0f;
  float lower = 0.0f;
  BOOLEAN bottomLock = FALSE;
  {
    MutexGuard lock(RES_S_INFO);
    upper = SonarViewInfo.Window[index].fUpperDisplayedMetres;
    lower = SonarViewInfo.Window[index].fLowerDisplayedMetres;
    bottomLock = SonarViewInfo.bBottomLockZoom;
  }
  const S32 T = CursorWindow.s32ClipTop;
  const S32 B = CursorWindow.s32ClipBottom;
  // Height as a share of the pane: 0 at the bottom edge, 1 at the top. A pane with no height gives
  // 0 instead of a division by zero.
  const float span = T != B ? static_cast<float>(y - B) / static_cast<float>(T - B) : 0.0f;
  // Normally the depth runs from lower at the bottom to upper at the top: with upper 2, lower 10
  // and span 0.25 it is 8. In the zoom window with bottom lock it runs from minus lower to plus
  // upper: with upper 3 and lower 1, from -1 to 3.
  const float depth = (index == 1 && bottomLock) ? span * (upper + lower) - lower : lower + span * (upper - lower);
  publish_float("ICCD", depth, D_DEPTH);
}

void vUpdateSonarCursorPositionHorizScroll(S32 s32RightPixel) {
  const LAYER_ID view = CurrentView;
  const S32 x = s_CurrentCursorPosition.x;
  const S32 y = s_CurrentCursorPosition.y;
  S32 right = s32RightPixel;
  if (zoom_view(view)) {
    const S32 w = static_cast<S32>(zoom_strip_width(false));
    const S32 e = 800 - static_cast<S32>(s_u32UnZoomedWidth) - w;
    // In the zoom pane the newest column stands left of the divider, not at the caller's edge.
    // With an unzoomed width of 300 and a strip of 40, e is 460 and the newest column lies at 456.
    if (x <= e - 4) right = e - 4;
    if (e - w < x && x < e) {
      // Over the zoom pane's real-time strip: no column lies under it.
      publish_s32("ICPX", x, D_SIGNED32);
      publish_s32("ICPY", y, D_SIGNED32);
      if (bCursorDataValid) {
        bCursorDataValid = FALSE;
        publish_u32("ICCV", FALSE);
        publish_u32("ICLV", FALSE);
      }
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return;
    }
    // Only "ICCV" is restored here; "ICLV" follows below from whether the column has a position
    // fix.
    if (!bCursorDataValid) {
      bCursorDataValid = TRUE;
      publish_u32("ICCV", TRUE);
    }
  } else if (view == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY) {
    right = 800 - static_cast<S32>(static_cast<float>(fetch_u32_or("SFRW", 0)) * s_fFlasherZoomViewRtsWidthMultiplier);
  } else if (dual_beam_view(view) && x < 478) {
    // The left pane of a dual beam view ends at 477, so its columns are counted back from there;
    // from 478 on the caller's edge holds.
    right = 477;
  }
  // The needed fields are copied out under the locks, so the position conversion and the
  // publishing below work on a fixed copy without holding them.
  TSU_STORE_COLUMN column{};
  {
    MutexGuard lock(RES_S_INFO);
    FULL_SCREEN_TSU* store = window0_store();
    if (store == nullptr) {
      ERROR_error(kSourceName, __LINE__, "No TSUStore for Window 0");
      U_RESET_vReset(FALSE, FALSE);
    }
    publish_s32("ICPX", x, D_SIGNED32);
    publish_s32("ICPY", y, D_SIGNED32);
    // Taken while RES_S_INFO is held. Code that needs both locks must take them in this order, or
    // two tasks could block each other.
    MutexGuard tsu(RES_TSU);
    // The ring read backwards from the newest column at the right edge.
    const S32 k = static_cast<S32>(store->u32NextFreeColumn) + x - right;
    const S32 ring = static_cast<S32>(kRingColumns);
    // The newest column is one before the next free one, and the double remainder keeps the index
    // positive, since % keeps the sign in C++. With next free 5 and right 796, x 796 gives column
    // 4, and x 786 gives k -5 and so column 814.
    const S32 index = ((k - 1) % ring + ring) % ring;
    const TSU_STORE_COLUMN& c = store->aTsuStore[index];
    column.Location = c.Location;
    column.fDepthMetres = c.fDepthMetres;
  }
  // Called after the locked block because it takes RES_S_INFO itself, and after "ICPX" and "ICPY"
  // are published because it reads them back.
  vUpdateCursorDepthHorizScroll();
  if (column.Location.bPositionValid) {
    // Longitude goes into x and latitude into y; the boat's point below is built the same way, as
    // the two are handed over together.
    const POINT at{column.Location.s32LongitudeMM, column.Location.s32LatitudeMM};
    publish_s32("ICLN", at.x, D_POSITION_LON_MM);
    publish_s32("ICLT", at.y, D_POSITION_LAT_MM);
    S32 boatLat = 0;
    S32 boatLon = 0;
    // Distance and bearing need both boat coordinates; if either is missing, they are not updated,
    // but the position is still published.
    if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &boatLat, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FOURCC("ILON"), &boatLon, nullptr, nullptr)) {
      const POINT boat{boatLon, boatLat};
      SONARVIEW_hooks().updateCursorDistAndBearing(&boat, &at);
    }
    POSITION pos{};
    nv_MeterToDegr(&at, &pos);
    U32 datum = 0;
    // The shift is made only for a known datum other than WGS 84. If "SDTM" is absent or out of
    // range, the position is published unshifted.
    if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) && datum != DATUM_WGS_84 &&
        datum < static_cast<U32>(GEODETIC_DATUM_ROWS - 1)) {
      WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, static_cast<DATUM_PLANE>(datum));
    }
    publish_float("ICTD", static_cast<float>(pos.lat), D_POSITION_LAT);
    publish_float("ICND", static_cast<float>(pos.lon), D_POSITION_LON);
    publish_u32("ICLV", TRUE);
  } else {
    // A column pinged without a position fix has no position to show.
    publish_u32("ICLV", FALSE);
  }
  // The depth stored with the column, published with or without a fix. It differs from "ICCD",
  // which follows from the cursor's height on the screen.
  publish_float("ICDP", column.fDepthMetres, D_DEPTH);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Flasher state ----
BOOLEAN T_N_HISTORY_bFlasherCursorOn() { return s_bFlasherCurorOn.load(); }

void T_N_HISTORY_vResetFlasher() {
  s_bFlasherZoomOn.store(FALSE);
  s_zoomFlasherLevel.store(0);
  s_bShowCursorData.store(FALSE);
  s_u16FlasherCursorPos.store(0);
  s_u8FlasherCursorPressed.store(0);
  s_u8cursor_counter.store(0);
  s_bFlasherCurorOn.store(FALSE);
  s_u8FlasherZoomPos.store(kFlasherZoomPosMax);
}

// The values must match the initial ones at the top. The timer is stopped but stays allocated, so
// the next test uses it again.
void T_N_HISTORY_vResetKeysForTests() {
  s_bZoomKeysRegistered = s_bInfoKeyRegistered = s_bCursorKeysRegistered = FALSE;
  s_CurrentCursorPosition = POINT{0, 0};
  bCursorDataValid = TRUE;
  s_u32OldPlaybackMode = 8;
  s_eCursorWindowView.store(NO_VIEW_PRIORITY);
  s_eCursorPendingView.store(NO_VIEW_PRIORITY);
  T_N_HISTORY_vResetFlasher();
  if (s_pFlasherCursorDataTimer != nullptr && s_pFlasherCursorDataTimer->u8TimerState.load() != TMRST_IDLE) {
    L_TIMER_Stop(s_pFlasherCursorDataTimer);
  }
}
