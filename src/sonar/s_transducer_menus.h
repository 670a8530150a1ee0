// The transducer-dependent sonar menus: the handlers that register (TRUE) or
// remove (FALSE) one group of menu lines each, with the menu task through the
// registration calls of ui/u_menu.h.
//
// Which handler runs for which transducer is the event table of the enable
// dispatcher; a few handlers are called by the sonar history when a mode
// changes. Every handler reads the modes it depends on (ice fishing "SICE",
// super user "SMSU", the selected transducer "SSTS") at the moment of the call.
#pragma once

#include "runtime/types.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_view.h"

// One express menu: a view and its pane.
struct VIEW_AND_SPLIT {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
};

// The 20 panes that show 2D sonar, in their fixed order.
inline constexpr U32 NUMBER_OF_2D_VIEWS = 20;
extern const VIEW_AND_SPLIT All2DViews[NUMBER_OF_2D_VIEWS];

// The tab the sonar registers (its other lines go into the shared "Setup"
// and "Alarms" tabs, UI_Setup and UI_Alarms of text/phrases.h).
extern const ARRAY_OF_STRING_PTRS Sonar_Tab;

// ---- Sonar menu handlers ----
void vMenuNoiseFilter(BOOLEAN bEnable);
void vMenuDebugDepthLine(BOOLEAN bEnable);
void vMenuTemperatureOverlay(BOOLEAN bEnable);
void vMenuColorIntensityBar(BOOLEAN bEnable);
void vMenuZoomWidthWindow(BOOLEAN bEnable);
void vMenuWaterType(BOOLEAN bEnable);
void vMenuDepthLines(BOOLEAN bEnable);
void vMenuFishId(BOOLEAN bEnable);
void vMenuFrequencyLabel(BOOLEAN bEnable);
void vMenuBottomView(BOOLEAN bEnable);
void vMenuLFFrequency(BOOLEAN bEnable);
void vMenu200kHzFrequency(BOOLEAN bEnable);
void vMenuDepthOffset(BOOLEAN bEnable);
void vMenuDepthAlarm(BOOLEAN bEnable);
void vMenuFishSensitivity(BOOLEAN bEnable);
void vMenuFishAlarm(BOOLEAN bEnable);
void vMenuRTSWindow(BOOLEAN bEnable);
void vMenuSurfaceClutter(BOOLEAN bEnable);
void vMenuDisplaySpectrumSelect(BOOLEAN bEnable);
void vMenuSuperUserExtras(BOOLEAN bEnable);
void vMenuInterferenceRejection(BOOLEAN bEnable);
void vMenuConeAngleSelect(BOOLEAN bEnable);
void vMenuSonarSimplified(BOOLEAN bEnable);
void vMenuBottomLockZoom(BOOLEAN bEnable);
void vMenu2DSonarColors(BOOLEAN bEnable);
void vMenuChartSpeed(BOOLEAN bEnable);
void vMenuSensitivity(BOOLEAN bEnable);
void vMenuSonarFlasherZoom(BOOLEAN bEnable);  // registers nothing
void vViewOverlayCombo(BOOLEAN bEnable);      // registers nothing
void vMenuImagingAutoPingOff(BOOLEAN bEnable);
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI);
void S_TRANSDUCER_vSet2DSonarColorModeMenu(BOOLEAN bEnable);

// ---- Depth range menus ----
void vMenuUpperRange240ft(BOOLEAN bEnable);
void vMenuUpperRange1000ft(BOOLEAN bEnable);
void vMenuUpperRange1875ft(BOOLEAN bEnable);
void vMenuLowerRange240ft(BOOLEAN bEnable);
void vMenuLowerRange1000ft(BOOLEAN bEnable);
void vMenuLowerRange1875ft(BOOLEAN bEnable);
// The step thresholds and multipliers every range slider passes.
extern const MENU_STEP_LEVELS s_asRangeStepLevels[4];
extern const MENU_STEP_MULTIPLIER s_incMultiplier[4];

// ---- Downrigger and trolling-probe menus (called by the sonar history) ----
inline constexpr U32 NUMBER_OF_DROMEL_VIEWS = 3;
extern const VIEW_AND_SPLIT AllDromelViews[NUMBER_OF_DROMEL_VIEWS];
void vMenuDromelWeight(BOOLEAN bEnable);
void vMenuVelmaroData(BOOLEAN bEnable);
void vMenuDromelBatteryLow(BOOLEAN bEnable);

// ---- Module state for tests ----
// Clears the handlers' own flags (super-user extras, jigging, CHIRP menus),
// the sonar tab and the current transducer, as at start.
void S_TRANSDUCER_vResetMenuState();
