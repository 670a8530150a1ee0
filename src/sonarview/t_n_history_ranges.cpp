// Depth ranges of the sonar windows: the automatic lower range that follows
// the deepest recent bottom, the user's upper and lower depths, their
// conversion into display units and sample numbers, and the zoom window
// (following the bottom, placed by the user, or locked to the bottom).
//
// Callers hold RES_S_INFO (the column path and the history task's message
// loop); the key handler calls vSetupZoomRange without it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/h_keyboard.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_depth.h"
#include "sonar/s_transducer_icons.h"
#include "sonar/t_n_ping_depth.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

// Divisors for the main window's range, indexed by the zoom level 0 to 3. A main range of 40 units
// at level 1 gives a zoom window 40 / 4 = 10 units high.
const U8 u8ZoomLevelTable[4] = {2, 4, 6, 8};
const float fIceModeZoomLevelTable[4] = {1.5f, 3.0f, 4.5f, 6.0f};
const MENU_LIMITS BottomRangeLimits[4] = {
    {U_FEET, 10.0f, 60.0f, 5.0f},
    {U_METRES, 3.0f, 20.0f, 1.0f},
    {U_FATHOMS, 2.0f, 10.0f, 1.0f},
    {U_NONE, 1.0f, 10.0f, 1.0f},
};

// Metres. Zero means no bottom, and vSetupZoomRange then leaves the zoom window where it is.
float s_fCurrentDepth = 0.0f;
// The last lower depth picked automatically, in metres. It is what gets displayed when the lower
// depth setting itself only says "automatic".
float s_fCurrentDisplayedLowerRange = 0.0f;
float s_fDeepestDepth = 0.0f;
TICKS s_tDeepestDepthTime = 0;
// The main window's depths at their last conversion, in metres. vCalculateDisplayedDepthRanges
// compares against them to skip edges that have not moved.
float s_fOldUpperDisplayedDepthMetres = 0.0f;
float s_fOldLowerDisplayedDepthMetres = 0.0f;
// The zoom window's top as last applied, in display units. Besides detecting changes, it is the
// position from which a user-placed window moves, so switching off bottom following continues from
// the place last shown.
U32 s_u32OldUpperZoomDepthDigits = 0;
U32 s_u32OldLowerZoomDepthDigits = 0;
U32 s_u32LastZoomLevel = 0;
// The top of the bottom-following window in metres, kept unrounded so that rounding to whole units
// does not build up from one call to the next.
float s_fUpperZoomDisplayedDepthMetres = 0.0f;
BOOLEAN s_bTrackBottomZoom = TRUE;

namespace {

constexpr const char* kSourceName = "t_n_history_ranges.cpp";
// Range changes below this (metres) are not changes.
constexpr double kRangeEpsilonMetres = 0.0001;
// The remembered deepest bottom holds this long before it decays.
constexpr TICKS kDeepestHoldMs = 5000;

#define BOTTOM_RANGE_TEXT "Bottom Range"
const ARRAY_OF_STRING_PTRS Bottom_Range = {BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT, BOTTOM_RANGE_TEXT,
                                           BOTTOM_RANGE_TEXT, nullptr,           nullptr,
                                           nullptr,           nullptr,           nullptr};
#undef BOTTOM_RANGE_TEXT

const ICON* BottomRange_icon() { return S_TRANSDUCER_pIcon(SONAR_ICON_BOTTOM_RANGE); }

UNIT_TYPE units() { return SonarViewInfo.unitsDepth; }

double from_metres(double metres) { return dConvertFromInternal(metres, D_DEPTH, units()); }
double to_metres(double digits) { return dConvertToInternal(digits, D_DEPTH, units()); }

// Falls back to fresh water while no speed is set, because the sample conversions divide by this
// value.
U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

// Whole display units, rounded; a negative value is 0.
U32 round_digits(double digits) { return digits > 0.0 ? static_cast<U32>(digits + 0.5) : 0; }

// Height divisor for the current level. The level is capped at 3, the last index of both tables.
double zoom_factor() {
  const U32 level = std::min<U32>(SonarViewInfo.u32ZoomLevel, 3);
  return s_bFlasherICEOn.load() ? static_cast<double>(fIceModeZoomLevelTable[level])
                                : static_cast<double>(u8ZoomLevelTable[level]);
}

BOOLEAN in_zoom_view() { return T_N_HISTORY_bZoomView(CurrentView); }

// The views whose second pane shows the main window's range: the dual-beam
// views, and the imaging split views (their imaging pane's range).
BOOLEAN shares_main_range() {
  return (T_N_HISTORY_bDualBeamView(CurrentView) || CurrentView == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY ||
          CurrentView == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY ||
          CurrentView == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY)
             ? TRUE
             : FALSE;
}

// 3 m, 10 ft or 2 fathoms in metres; any other depth unit is fatal.
void set_min_depth_range_difference() {
  double d = 0.0;
  switch (SonarViewInfo.unitsDepth) {
    case U_METRES:
      d = 3.0;
      break;
    case U_FEET:
      d = 10.0;
      break;
    case U_FATHOMS:
      d = 2.0;
      break;
    default:
      ERROR_error(kSourceName, __LINE__, "Invalid units");
      U_RESET_vReset(FALSE, FALSE);
  }
  // Stored in metres because the range handlers compare it with depths in metres; 10 ft becomes
  // about 3.05 m.
  SonarViewInfo.fMinDepthRangeDifference = static_cast<float>(to_metres(d));
}

BOOLEAN lower_is_automatic(float fLowerMetres) {
  return T_N_PING_bAutoDepthRange(fLowerMetres, SonarViewInfo.unitsDepth);
}

// In bottom lock the window's fields are distances from the bottom, not depths: "upper" is the
// height shown above it and "lower" a fifth of that shown below it. sample_window therefore adds
// the two sample counts where the other modes subtract them.
void place_bottom_lock(SONAR_WINDOW& z, BOOLEAN force) {
  // At least one unit high: a band of 0 would give equal samples.
  const U32 d = std::max<U32>(1, round_digits(from_metres(SonarViewInfo.fBottomRange)));
  z.bManualDepthRange = FALSE;
  z.u32UpperDigits = d;
  // The same height needs no redraw unless forced. Force matters when the lock is switched on,
  // since an equal number left by the other mode stands for a depth and has different samples.
  if (!force && d == s_u32OldUpperZoomDepthDigits) return;
  // Two-way travel time in microseconds, for a speed in metres per second, plus 13 to round the
  // division by 26 to the nearest sample. With 10 m and a speed of 1500 this is 13333 + 13 =
  // 13346, giving 513 samples above the bottom and, through 130 = 5 * 26, 102 below it.
  const U32 x = static_cast<U32>(dGenericConvert(d, units(), U_METRES) * 2000000.0 / static_cast<double>(speed())) + 13;
  z.u32UpperSample = x / 26;
  z.u32LowerSample = x / 130;
  z.fUpperDisplayedMetres = static_cast<float>(to_metres(d));
  z.fLowerDisplayedMetres = 0.2f * z.fUpperDisplayedMetres;
  z.u32LowerDigits = 0;
  z.bTriggerTotalScreenUpdate = TRUE;
  bForceResample.store(TRUE);
  s_u32OldUpperZoomDepthDigits = d;
}

}  // namespace

// Converts a depth in whole display units into the nearest sample number: travel time in
// microseconds, divided by 26 with rounding. At a speed of 1500, 30 m gives 40000, and 40013 / 26
// = 1538. The result depends on both the unit and the speed of sound, so a change of either makes
// stored sample numbers stale.
U32 T_N_HISTORY_u32DigitsToSamples(U32 u32Digits) {
  const double metres = dGenericConvert(u32Digits, units(), U_METRES);
  return (static_cast<U32>(metres * 2000000.0 / static_cast<double>(speed())) + 13) / 26;
}

// Picks the main window's lower depth from the deepest recent bottom. A deeper or equal reading
// takes over at once, while a shallower one has to wait out the hold time, which keeps the range
// from jumping at each bump. The caller still has to run vCalculateDisplayedDepthRanges to turn
// the new metres into units and samples.
void vAutoSelectLowerDepthRange() {
  if (s_fCurrentDepth >= s_fDeepestDepth) {
    s_fDeepestDepth = s_fCurrentDepth;
    L_TIMER_GetElapsed(&s_tDeepestDepthTime);
  } else {
    TICKS stamp = s_tDeepestDepthTime;  // the stamp keeps the deepest reading's time
    const TICKS a = L_TIMER_GetElapsed(&stamp);
    if (a > kDeepestHoldMs) {
      // Shrinks the excess over the current depth by hold time / age. With 50 m remembered, 30 m
      // now and an age of 10000 ms, the result is 30 + 20 * 0.5 = 40 m. The stamp is not renewed,
      // so later calls shrink what remains by an ever smaller factor.
      s_fDeepestDepth = s_fCurrentDepth + (s_fDeepestDepth - s_fCurrentDepth) * static_cast<float>(kDeepestHoldMs) /
                                              static_cast<float>(a);
    }
  }
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  // The range is selected for a depth no shallower than the top of the window, even when the
  // bottom lies above that top.
  const float m = std::max(s_fDeepestDepth, w0.fUpperDisplayedMetres);
  const U16 u = static_cast<U16>(round_digits(from_metres(m)));
  const U16 r = S_DEPTH_u16SelectDepthRange(u, units());
  w0.fLowerDisplayedMetres = static_cast<float>(to_metres(r));
  // Exact comparison is enough here: the same whole number in the same unit converts to the same
  // float.
  if (w0.fLowerDisplayedMetres != s_fCurrentDisplayedLowerRange) {
    s_fCurrentDisplayedLowerRange = w0.fLowerDisplayedMetres;
    H_DATABASE_bUpdateValueBoolean(FOURCC("CLDC"), TRUE, P_NORMAL);
  }
}

// Brings the main window's units and samples in line with its depths in metres, each edge on its
// own. Samples are taken from the rounded units, so the picture's edge matches the number shown:
// 12.4 m becomes 12 and then the sample of 12 m. Force is needed after a change of unit or speed
// of sound, when the metres stay equal but the derived values do not.
void vCalculateDisplayedDepthRanges(const BOOLEAN bForceRecalculation) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  BOOLEAN changed = FALSE;
  if (bForceRecalculation || std::fabs(static_cast<double>(w0.fUpperDisplayedMetres) -
                                       s_fOldUpperDisplayedDepthMetres) > kRangeEpsilonMetres) {
    w0.u32UpperDigits = round_digits(from_metres(w0.fUpperDisplayedMetres));
    s_fOldUpperDisplayedDepthMetres = w0.fUpperDisplayedMetres;
    w0.u32UpperSample = T_N_HISTORY_u32DigitsToSamples(w0.u32UpperDigits);
    changed = TRUE;
  }
  if (bForceRecalculation || std::fabs(static_cast<double>(w0.fLowerDisplayedMetres) -
                                       s_fOldLowerDisplayedDepthMetres) > kRangeEpsilonMetres) {
    H_DATABASE_bUpdateValueFloat(FOURCC("CSLD"), w0.fLowerDisplayedMetres, P_NORMAL);
    w0.u32LowerDigits = round_digits(from_metres(w0.fLowerDisplayedMetres));
    s_fOldLowerDisplayedDepthMetres = w0.fLowerDisplayedMetres;
    w0.u32LowerSample = T_N_HISTORY_u32DigitsToSamples(w0.u32LowerDigits);
    changed = TRUE;
  }
  if (changed) {
    w0.bTriggerTotalScreenUpdate = TRUE;
    bForceResample.store(TRUE);
  }
}

// Places the zoom window in one of three ways: locked to the bottom, following it, or placed by
// the user. The height comes from the main window's range in metres, so that range must be set
// first. The offset, in display units with negative meaning up, acts only on a user-placed window.
void vSetupZoomRange(const BOOLEAN bForceRecalculation, S32 s32ZoomWindowOffset) {
  if (!(s_fCurrentDepth > 0.0f)) return;  // no bottom: the zoom window keeps its place
  SONAR_WINDOW& z = SonarViewInfo.Window[1];
  const SONAR_WINDOW& main = SonarViewInfo.Window[0];
  if (SonarViewInfo.bBottomLockZoom) {
    place_bottom_lock(z, bForceRecalculation);
    return;
  }
  // The zoom height in whole units, at least one: a shallow range at a high
  // zoom would otherwise round to 0 and give equal upper and lower samples.
  const double span = static_cast<double>(main.fLowerDisplayedMetres - main.fUpperDisplayedMetres);
  // A range of 3 units at factor 8 gives 0.375, which rounds to 0 and is raised to 1.
  const U32 h = std::max<U32>(1, round_digits(from_metres(span / zoom_factor())));
  // Converted back from the whole number, so the tracking below works with the height really
  // drawn.
  const double hm = to_metres(h);
  U32 upper = 0;
  U32 lower = 0;
  if (s_bTrackBottomZoom) {
    // The bottom's place in the window, 0 at the top and 1 at the lower edge. Between 0.6 and 0.9
    // the window stays still; outside, it jumps so that the bottom sits at 0.85 or 0.65, both
    // inside the quiet band, which avoids a redraw for each small change. With a height of 10 m
    // and a top of 20 m, a bottom at 25 m gives 0.5 and a new top of 16.5 m; one at 29.5 m gives
    // 0.95 and a top of 23 m.
    const double p = (static_cast<double>(s_fCurrentDepth) - s_fUpperZoomDisplayedDepthMetres) / hm;
    double top = s_fUpperZoomDisplayedDepthMetres;
    if (p < 0.6) {
      top = std::max(0.0, static_cast<double>(s_fCurrentDepth) - 0.85 * hm);
    } else if (p > 0.9) {
      top = std::max(0.0, static_cast<double>(s_fCurrentDepth) - 0.65 * hm);
    }
    s_fUpperZoomDisplayedDepthMetres = static_cast<float>(top);
    upper = round_digits(from_metres(top));
  } else {
    // Placed by the user: the window keeps its top, takes the zoom level's
    // height (whatever the step of a level change) and moves by the offset;
    // it never moves above the surface.
    const U32 u0 = s_u32OldUpperZoomDepthDigits;
    upper = u0;
    if (s32ZoomWindowOffset > 0) {
      upper = u0 + static_cast<U32>(s32ZoomWindowOffset);
    } else if (s32ZoomWindowOffset < 0 && z.u32UpperDigits > 0) {
      // Widened before negating, since the smallest S32 has no positive counterpart. The next line
      // stops at 0 because the unsigned subtraction would wrap.
      const U32 up = static_cast<U32>(-static_cast<S64>(s32ZoomWindowOffset));
      upper = u0 > up ? u0 - up : 0;
    }
  }
  lower = upper + h;
  z.bManualDepthRange = FALSE;
  z.u32UpperDigits = upper;
  z.u32LowerDigits = lower;
  // Equal unit numbers count as no change, so callers must force the call when the unit, the speed
  // of sound or the lock mode has changed: the same numbers then stand for other samples.
  if (!bForceRecalculation && upper == s_u32OldUpperZoomDepthDigits && lower == s_u32OldLowerZoomDepthDigits) return;
  z.u32UpperSample = T_N_HISTORY_u32DigitsToSamples(upper);
  z.u32LowerSample = T_N_HISTORY_u32DigitsToSamples(lower);
  z.fUpperDisplayedMetres = static_cast<float>(to_metres(upper));
  z.fLowerDisplayedMetres = static_cast<float>(to_metres(lower));
  z.bTriggerTotalScreenUpdate = TRUE;
  bForceResample.store(TRUE);
  s_u32OldUpperZoomDepthDigits = upper;
  s_u32OldLowerZoomDepthDigits = lower;
  s_u32LastZoomLevel = SonarViewInfo.u32ZoomLevel;
}

// Offers the bottom range slider while bottom lock is on and withdraws it otherwise. In ice mode
// this covers a second place, the right half of the split view with the flasher.
void vSetupZoomLevelOrBottomRangeMenu() {
  const BOOLEAN ice = s_bFlasherICEOn.load();
  const LAYER_ID zoomView = ice ? SONAR_ZOOM_ICE_VIEW_PRIORITY : SONAR_ZOOM_VIEW_PRIORITY;
  if (SonarViewInfo.bBottomLockZoom) {
    U_MENU_bRegisterHotSliderMenu(&Bottom_Range, BottomRange_icon(), MENU_SONAR_ZOOM, FOURCC("SSBR"), BottomRangeLimits,
                                  nullptr, nullptr, nullptr, M_BASIC, zoomView, SPLIT_FULL_WINDOW);
    if (ice) {
      U_MENU_bRegisterHotSliderMenu(&Bottom_Range, BottomRange_icon(), MENU_SONAR_ZOOM, FOURCC("SSBR"),
                                    BottomRangeLimits, nullptr, nullptr, nullptr, M_BASIC,
                                    SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW);
    }
    return;
  }
  U_MENU_bUnregisterHotMenuItem(&Bottom_Range, zoomView, SPLIT_FULL_WINDOW);
  if (ice) U_MENU_bUnregisterHotMenuItem(&Bottom_Range, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW);
}

// Lower depth to display, in metres. The setting is returned as it stands unless it means
// "automatic", in which case the depth last picked by vAutoSelectLowerDepthRange replaces it.
float T_N_HISTORY_fGetLowerRangeForDisplay() {
  float ssld = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("SSLD"), &ssld, nullptr, nullptr);
  return lower_is_automatic(ssld) ? s_fCurrentDisplayedLowerRange : ssld;
}

U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet() {
  return round_digits(dConvertFromInternal(T_N_HISTORY_fGetLowerRangeForDisplay(), D_DEPTH, U_FEET));
}

// Only sets the flag; the window returns to the bottom at the next vSetupZoomRange.
void T_N_HISTORY_vResetBottomZoom() {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  s_bTrackBottomZoom = TRUE;
  T_MENU_vRemoveMenus();
}

// Key 32 zooms in and 64 zooms out by one level. Only the stored setting is written here;
// SonarViewInfo takes the level in T_N_HISTORY_vHandleZoomLevel. Bottom lock refuses the key
// because its height comes from the bottom range, not from the level.
void T_N_HISTORY_vZoomLevelKey(U32 u32Key) {
  U32 level = 0;
  BOOLEAN valid = FALSE;
  const BOOLEAN in = u32Key == 32 ? TRUE : FALSE;
  if (SonarViewInfo.bBottomLockZoom || (u32Key != 32 && u32Key != 64) ||
      !H_DATABASE_bFetchU32(FOURCC("SSZL"), &level, &valid, nullptr) || !valid) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Refuses a step beyond either end. At level 0 the subtraction below would wrap to a huge
  // unsigned number.
  if (in ? level >= 3 : level == 0) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  level = in ? level + 1 : level - 1;
  H_DATABASE_bUpdateValueU32(FOURCC("SSZL"), level, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Moves the zoom window by one display unit per key, north towards the surface and south deeper.
// The move is forced, so it redraws at once.
void T_N_HISTORY_vZoomWindowCursorKey(U32 u32Direction) {
  if (u32Direction == CURSOR_UP) return;
  const SONAR_WINDOW& z = SonarViewInfo.Window[1];
  if (u32Direction == CURSOR_NORTH || u32Direction == CURSOR_SOUTH) {
    s_bTrackBottomZoom = FALSE;  // stops following the bottom even when refused
  }
  if (u32Direction == CURSOR_NORTH) {
    if (z.u32UpperDigits == 0) {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    vSetupZoomRange(TRUE, -1);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  if (u32Direction == CURSOR_SOUTH) {
    const double d = from_metres(s_fCurrentDepth);
    const double deepest = std::max(d, static_cast<double>(SonarViewInfo.Window[0].u32LowerDigits));
    // The window may go a quarter deeper than the deeper of the bottom and the main range. With a
    // bottom at 33.7 and a range to 40, the limit is 50: a lower edge at 50 still moves, one at 51
    // is refused.
    const U32 limit = static_cast<U32>(static_cast<double>(deepest > 0.0 ? static_cast<U32>(deepest) : 0) * 1.25);
    if (limit < z.u32LowerDigits) {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    vSetupZoomRange(TRUE, +1);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

// ---- The range settings ----

void T_N_HISTORY_vRangeFollowUps() {
  // Runs after the main window is converted, because the zoom height and the shared second pane
  // both derive from its range. The cursor depth comes last, once the ranges are settled.
  if (in_zoom_view()) {
    vSetupZoomRange(TRUE, 0);
  } else if (shares_main_range()) {
    vSetSplitSonarRange();
  }
  if (s_bCursorActive.load()) SONARVIEW_hooks().recomputeCursorDepth();
}

// Applies a new upper depth to the main window, except in a zoom view, where the window keeps its
// old top. A manual lower depth that is too close gets pushed down and saved: with a 3 m minimum,
// an upper depth of 9 m moves a lower depth of 10 m to 12 m. An automatic lower depth is not
// pushed here.
void T_N_HISTORY_vHandleUpperDepth(float fUpperMetres) {
  if (!in_zoom_view()) {
    SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    w0.fUpperDisplayedMetres = fUpperMetres;
    vCalculateDisplayedDepthRanges(FALSE);
    if (w0.bManualDepthRange && w0.fLowerDisplayedMetres - SonarViewInfo.fMinDepthRangeDifference < fUpperMetres) {
      w0.fLowerDisplayedMetres = fUpperMetres + SonarViewInfo.fMinDepthRangeDifference;
      H_DATABASE_bUpdateValueFloat(FOURCC("SSLD"), w0.fLowerDisplayedMetres, P_NORMAL);
      vCalculateDisplayedDepthRanges(FALSE);
    }
    if (shares_main_range()) vSetSplitSonarRange();
  }
  if (s_bCursorActive.load()) SONARVIEW_hooks().recomputeCursorDepth();
}

// Applies a new lower depth, automatic or set by the user. Here the lower depth wins and the upper
// one gives way, the reverse of T_N_HISTORY_vHandleUpperDepth.
void T_N_HISTORY_vHandleLowerDepth(float fLowerMetres) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  if (lower_is_automatic(fLowerMetres)) {
    vAutoSelectLowerDepthRange();
    w0.bManualDepthRange = FALSE;
  } else {
    w0.bManualDepthRange = TRUE;
    w0.fLowerDisplayedMetres = fLowerMetres;
    float ssud = 0.0f;
    // Read from the setting, not from the window, because the window does not take upper depths
    // that arrive during a zoom view.
    H_DATABASE_bFetchFloat(FOURCC("SSUD"), &ssud, nullptr, nullptr);
    const float highest = fLowerMetres - SonarViewInfo.fMinDepthRangeDifference;
    if (ssud > highest) {
      // With a 3 m minimum, a lower depth of 5 m limits the upper one to 2 m; a lower depth of 2 m
      // would give -1 m, so the surface is used.
      const float upper = std::max(0.0f, highest);
      H_DATABASE_bUpdateValueFloat(FOURCC("SSUD"), upper, P_NORMAL);
      // The main window takes the new upper depth now, not only when the
      // item's notice comes back.
      if (!in_zoom_view()) w0.fUpperDisplayedMetres = upper;
    }
  }
  vCalculateDisplayedDepthRanges(TRUE);
  T_N_HISTORY_vRangeFollowUps();
}

// The order matters: the unit is stored first because the steps after it read it, then the minimum
// difference and the automatic range are renewed in that unit. The conversion is forced because
// the metres of a manual range have not changed.
void T_N_HISTORY_vHandleDepthUnits(U32 u32Units) {
  SonarViewInfo.unitsDepth = static_cast<UNIT_TYPE>(u32Units);
  set_min_depth_range_difference();
  if (!SonarViewInfo.Window[0].bManualDepthRange) vAutoSelectLowerDepthRange();
  vCalculateDisplayedDepthRanges(TRUE);
  T_N_HISTORY_vRangeFollowUps();
}

// The speed changes the sample number of each depth, so the handler for units is rerun with the
// unit unchanged to recompute them.
void T_N_HISTORY_vHandleSaltWater(BOOLEAN bSalt) {
  g_u32SpeedOfSoundInWater = bSalt ? SPEED_OF_SOUND_SALT : SPEED_OF_SOUND_FRESH;
  T_N_HISTORY_vHandleDepthUnits(SonarViewInfo.unitsDepth);
}

void T_N_HISTORY_vHandleZoomLevel(U32 u32Level) {
  if (u32Level > 3) {
    log_me("T_N_HISTORY: zoom level %u refused (0 to 3), keeping %u", static_cast<unsigned>(u32Level),
           static_cast<unsigned>(SonarViewInfo.u32ZoomLevel));
    return;
  }
  SonarViewInfo.u32ZoomLevel = u32Level;
  // Not forced: if the new level rounds to the same height and the place is unchanged, there is
  // nothing to redraw.
  if (in_zoom_view()) vSetupZoomRange(FALSE, 0);
}

void T_N_HISTORY_vHandleBottomLock(BOOLEAN bOn) {
  SonarViewInfo.bBottomLockZoom = bOn ? TRUE : FALSE;
  // Forced, since the window's numbers change meaning between depths and distances from the
  // bottom.
  if (in_zoom_view()) vSetupZoomRange(TRUE, 0);
  vSetupZoomLevelOrBottomRangeMenu();
}

void T_N_HISTORY_vHandleBottomRange(float fMetres) {
  SonarViewInfo.fBottomRange = fMetres;
  if (in_zoom_view()) vSetupZoomRange(FALSE, 0);
}

// Stores the depth and lets the ping mode be chosen again. It does not itself recalculate a range.
void T_N_HISTORY_vHandleCurrentDepth(float fMetres) {
  s_fCurrentDepth = fMetres;
  SONARVIEW_hooks().selectPingMode();
}

// Routes a changed setting to its handler and returns FALSE for items that are not range settings.
// The 32-bit value holds either an integer or the bits of a float, depending on the item; memcpy
// reads those bits without breaking the aliasing rules, and f has meaning only for the float
// items.
BOOLEAN T_N_HISTORY_bHandleRangeItem(FOURCHARID id, U32 u32Value) {
  float f = 0.0f;
  static_assert(sizeof f == sizeof u32Value);
  std::memcpy(&f, &u32Value, sizeof f);
  switch (id) {
    case FOURCC("SSUD"):
      T_N_HISTORY_vHandleUpperDepth(f);
      return TRUE;
    case FOURCC("SSLD"):
      T_N_HISTORY_vHandleLowerDepth(f);
      return TRUE;
    case FOURCC("SUDP"):
      T_N_HISTORY_vHandleDepthUnits(u32Value);
      return TRUE;
    case FOURCC("SSWA"):
      T_N_HISTORY_vHandleSaltWater(u32Value != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("SSZL"):
      T_N_HISTORY_vHandleZoomLevel(u32Value);
      return TRUE;
    case FOURCC("SSBL"):
      T_N_HISTORY_vHandleBottomLock(u32Value != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("SSBR"):
      T_N_HISTORY_vHandleBottomRange(f);
      return TRUE;
    case FOURCC("IDEP"):
      T_N_HISTORY_vHandleCurrentDepth(f);
      return TRUE;
    default:
      return FALSE;
  }
}

// Restores the range state and the speed of sound to their starting values. SonarViewInfo, with
// its windows, unit and zoom level, is left as it is, so a test has to set those itself.
void T_N_HISTORY_vResetRangesForTests() {
  s_fCurrentDepth = s_fCurrentDisplayedLowerRange = s_fDeepestDepth = 0.0f;
  s_tDeepestDepthTime = 0;
  s_fOldUpperDisplayedDepthMetres = s_fOldLowerDisplayedDepthMetres = 0.0f;
  s_u32OldUpperZoomDepthDigits = s_u32OldLowerZoomDepthDigits = s_u32LastZoomLevel = 0;
  s_fUpperZoomDisplayedDepthMetres = 0.0f;
  s_bTrackBottomZoom = TRUE;
  g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
}
