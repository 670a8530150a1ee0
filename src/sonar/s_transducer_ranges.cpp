// The depth-range menus: upper and lower edge of the shown range and the
// deepest depth to ping, per depth class (240, 1000 and 1875 ft). The lower
// range handler also sets the deepest range the ping task may use.
#include <atomic>

#include "sonar/s_transducer.h"
#include "sonar/s_transducer_icons.h"
#include "sonar/s_transducer_menu_util.h"

using namespace sonar_text;
using namespace sonar_menu;

// Feet, metres, fathoms, none.
const MENU_STEP_LEVELS s_asRangeStepLevels[4] = {
    {U_FEET, 50.0f, 150.0f, 150.0f},
    {U_METRES, 15.0f, 45.0f, 45.0f},
    {U_FATHOMS, 10.0f, 25.0f, 25.0f},
    {U_NONE, 15.0f, 45.0f, 45.0f},
};
// The rows keep the unit order of the step levels above and of the limits in each depth class:
// feet, metres, fathoms, none.
const MENU_STEP_MULTIPLIER s_incMultiplier[4] = {
    {U_FEET, 1, 5, 10, 10},
    {U_METRES, 1, 5, 10, 10},
    {U_FATHOMS, 1, 5, 10, 10},
    {U_NONE, 1, 5, 10, 10},
};

namespace {

// Holds from start-up, and again after reset_maximum_range(), until a lower range handler runs.
constexpr float kInitialMaximumRangeMetres = 200.0f;
// Takes over as soon as a lower range handler is called with FALSE, whichever depth class it
// belongs to.
constexpr float kNoTransducerMaximumRangeMetres = 100.0f;

// Atomic because the menu handlers write it while the ping side may read it from another task. The
// last writer wins: enabling the 1000 ft class stores 330, disabling any class stores 100.
std::atomic<float> s_fMaximumDepthRangeMetres{kInitialMaximumRangeMetres};

// The limits of one depth class, one row per unit. In feet, metres and fathoms the upper edge
// stops short of the lower edge's maximum by 10 ft, 3 m or 2 fathoms, as with 230 against 240 ft,
// so some range is left below it. fMaximumMetres equals the metre maximum of the lower edge;
// change the two together.
struct DEPTH_CLASS {
  MENU_LIMITS upper[4];
  MENU_LIMITS lower[4];
  float fMaximumMetres;
};

constexpr DEPTH_CLASS k240ft = {{{U_FEET, 0, 230, 1}, {U_METRES, 0, 72, 1}, {U_FATHOMS, 0, 38, 1}, {U_NONE, 1, 10, 1}},
                                {{U_FEET, 1, 240, 1}, {U_METRES, 0, 75, 1}, {U_FATHOMS, 0, 40, 1}, {U_NONE, 1, 10, 1}},
                                75.0f};
constexpr DEPTH_CLASS k1000ft = {
    {{U_FEET, 0, 990, 1}, {U_METRES, 0, 327, 1}, {U_FATHOMS, 0, 168, 1}, {U_NONE, 1, 10, 1}},
    {{U_FEET, 1, 1000, 1}, {U_METRES, 0, 330, 1}, {U_FATHOMS, 0, 170, 1}, {U_NONE, 1, 10, 1}},
    330.0f};
constexpr DEPTH_CLASS k1875ft = {
    {{U_FEET, 0, 1865, 1}, {U_METRES, 0, 622, 1}, {U_FATHOMS, 0, 313, 1}, {U_NONE, 1, 10, 1}},
    {{U_FEET, 1, 1875, 1}, {U_METRES, 0, 625, 1}, {U_FATHOMS, 0, 315, 1}, {U_NONE, 1, 10, 1}},
    625.0f};

// True for the two full-screen zoom views and for the right half of the zoom and flasher split.
// The left half of that split is not a zoom pane and keeps its range lines.
bool is_zoom_pane(const VIEW_AND_SPLIT& p) {
  return p.eView == SONAR_ZOOM_VIEW_PRIORITY || p.eView == SONAR_ZOOM_ICE_VIEW_PRIORITY ||
         (p.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && p.eSplit == SPLIT_RIGHT_WINDOW);
}
// Narrower than is_zoom_pane(): the full-screen zoom views fail this test, so they keep a lower
// edge although they have no upper one.
bool is_zoom_right(const VIEW_AND_SPLIT& p) {
  return p.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && p.eSplit == SPLIT_RIGHT_WINDOW;
}

// The upper edge: every 2D pane but the three zoom panes.
void upper_range(BOOLEAN bEnable, const DEPTH_CLASS& c) {
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    // The skip comes before the test of bEnable, so registering and removing walk the same panes.
    if (is_zoom_pane(p)) continue;
    if (bEnable) {
      U_MENU_bRegisterHotVarStepSliderMenu(&Upper_Range, S_TRANSDUCER_pIcon(SONAR_ICON_UPPER_RANGE), MENU_UPPER_DEPTH,
                                           FOURCC("SSUD"), c.upper, s_asRangeStepLevels, s_incMultiplier, nullptr,
                                           nullptr, nullptr, M_ADVANCED, p.eView, p.eSplit);
    } else {
      U_MENU_bUnregisterHotMenuItem(&Upper_Range, p.eView, p.eSplit);
    }
  }
}

// The lower edge on every 2D pane but the right half of the zoom split, the
// deepest depth to ping in the sonar tab, and the deepest range.
void lower_range(BOOLEAN bEnable, const DEPTH_CLASS& c) {
  if (bEnable) {
    // Uses the limits of the lower edge, so in the 240 ft class it runs from 1 to 240 ft. It
    // belongs to the sonar tab and not to a pane, and is therefore handled once, outside the loop.
    U_MENU_bRegisterMainVarStepSliderMenu(&Max_Depth, &Sonar_Tab, MENU_MAX_DEPTH_TO_PING, FOURCC("SSMD"), c.lower,
                                          s_asRangeStepLevels, s_incMultiplier, &Auto, nullptr, nullptr, M_ADVANCED);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Max_Depth, &Sonar_Tab);
  }
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    if (is_zoom_right(p)) continue;
    if (bEnable) {
      U_MENU_bRegisterHotVarStepSliderMenu(&Lower_Range, S_TRANSDUCER_pIcon(SONAR_ICON_LOWER_RANGE), MENU_LOWER_DEPTH,
                                           FOURCC("SSLD"), c.lower, s_asRangeStepLevels, s_incMultiplier, &Auto,
                                           nullptr, nullptr, M_BASIC, p.eView, p.eSplit);
    } else {
      U_MENU_bUnregisterHotMenuItem(&Lower_Range, p.eView, p.eSplit);
    }
  }
  // All depth classes share this value and the same menu lines. When changing class, disable the
  // old one before enabling the new one; the other order would remove the new lines and leave the
  // maximum at 100 m.
  s_fMaximumDepthRangeMetres = bEnable ? c.fMaximumMetres : kNoTransducerMaximumRangeMetres;
}

}  // namespace

// These six handlers each bind one depth class, so that a caller passes nothing but the enable
// flag.
void vMenuUpperRange240ft(BOOLEAN bEnable) { upper_range(bEnable, k240ft); }
void vMenuUpperRange1000ft(BOOLEAN bEnable) { upper_range(bEnable, k1000ft); }
void vMenuUpperRange1875ft(BOOLEAN bEnable) { upper_range(bEnable, k1875ft); }
void vMenuLowerRange240ft(BOOLEAN bEnable) { lower_range(bEnable, k240ft); }
void vMenuLowerRange1000ft(BOOLEAN bEnable) { lower_range(bEnable, k1000ft); }
void vMenuLowerRange1875ft(BOOLEAN bEnable) { lower_range(bEnable, k1875ft); }

float S_TRANSDUCER_fMaximumDepthRangeMetres() { return s_fMaximumDepthRangeMetres; }

// Goes back to the 200 m start value, not to the 100 m of a disabled transducer, and leaves the
// menu lines as they are.
void sonar_menu::reset_maximum_range() { s_fMaximumDepthRangeMetres = kInitialMaximumRangeMetres; }
