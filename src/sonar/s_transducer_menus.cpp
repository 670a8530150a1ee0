// The sonar menu handlers: each registers (TRUE) or removes (FALSE) one group
// of lines in the sonar, setup or alarms tab or in the express menus of the
// 2D sonar panes.
#include "sonar/s_transducer_menus.h"

#include <atomic>

#include "runtime/system_states.h"
#include "sonar/s_palettes.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_icons.h"
#include "sonar/s_transducer_menu_util.h"

using namespace sonar_text;

// Turns enable and disable calls into register and unregister calls on the menu task, each line
// tying a title to the four-character database item its choice is stored in. Modes are fetched at
// the moment of the call and decide which form a line takes, so removal often covers more than the
// last enable added. Main lines are removed by title and tab, express lines by title, view and
// split. The pane table here drives the express loops, so its entries decide where those lines can
// appear. Two atomic flags remember whether the super-user and jigging lines were added, and the
// reset function clears them.
const VIEW_AND_SPLIT All2DViews[NUMBER_OF_2D_VIEWS] = {
    {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW},
    {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW},
    {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW},
    {VEXA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {VEXA_DIGIT_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_3D_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
};

namespace sonar_menu {

// The fetch stands first in the chain, so the two flags are judged only after it has succeeded. A
// failed fetch, a value marked invalid and a stored FALSE all give the same answer, and the
// handlers then take their ordinary branch.
bool ice_mode() {
  BOOLEAN ice = FALSE;
  BOOLEAN valid = FALSE;
  return sonar_svc::fetch_bool(FOURCC("SICE"), &ice, &valid) && valid && ice;
}
// Unlike ice_mode() this asks for no validity flag: a successful fetch is enough for the value to
// count.
bool super_user() {
  BOOLEAN su = FALSE;
  return sonar_svc::fetch_bool(FOURCC("SMSU"), &su) && su;
}
// With the default fallback a failed fetch looks like transducer 0. That number is not in the list
// of vMenuDisplaySpectrumSelect, so the handler then registers nothing.
U32 selected_transducer(U32 fallback) {
  U32 t = 0;
  return sonar_svc::fetch_u32(FOURCC("SSTS"), &t) ? t : fallback;
}
U32 system_state(U32 fallback) {
  U32 s = 0;
  return sonar_svc::fetch_u32(FOURCC("CCST"), &s) ? s : fallback;
}
// Takes the default fallback, so a failed fetch is compared as state 0.
bool in_playback() { return system_state() == STATE_PLAYBACK; }

// Makes the call for every pane given, whether or not the title was registered there, and drops
// the results. Callers rely on this: vMenuChartSpeed registers on fewer panes than it removes
// from.
void remove_hot(MENU_TITLE title, const VIEW_AND_SPLIT* panes, U32 count) {
  for (U32 i = 0; i < count; ++i) U_MENU_bUnregisterHotMenuItem(title, panes[i].eView, panes[i].eSplit);
}
// CHOICES carries pointers and a count, not the entries, so the arrays behind it must live as long
// as they are used. The constexpr tables below have static storage, which is why a CHOICES built
// on the stack in a handler is enough.
void hot_selector(MENU_TITLE title, const ICON* icon, MENU_PRIORITY priority, FOURCHARID item, const CHOICES& c,
                  MENU_USER_LEVEL level, const VIEW_AND_SPLIT& pane) {
  U_MENU_bRegisterHotSelectorMenu(title, icon, priority, item, c.count, c.texts, c.values, level, pane.eView,
                                  pane.eSplit);
}
void main_selector(MENU_TITLE title, MENU_TITLE tab, MENU_PRIORITY priority, FOURCHARID item, const CHOICES& c,
                   MENU_USER_LEVEL level) {
  U_MENU_bRegisterMainSelectorMenu(title, tab, priority, item, c.count, c.texts, c.values, level);
}

}  // namespace sonar_menu

using namespace sonar_menu;

namespace {

constexpr MENU_TITLE kOffOn[] = {&Off, &On};
// Also paired with texts other than Off and On: Structure_Detect and Max_Mode store 0, WhiteLine
// and Clear_Mode store 1. A change here reaches those items as well.
constexpr U32 kOffOnValues[] = {0, 1};
constexpr CHOICES kOffOnChoices = choices(kOffOn, kOffOnValues);

// A unit-less range: one entry (the menu uses the first entry whose unit is
// the current one and falls back to the U_NONE row).
constexpr MENU_LIMITS limits_1_to(float max) { return {U_NONE, 1.0f, max, 1.0f}; }
constexpr MENU_LIMITS kLimits1To10[] = {limits_1_to(10.0f)};
constexpr MENU_LIMITS kLimits1To20[] = {limits_1_to(20.0f)};
constexpr MENU_LIMITS kLimits1To40[] = {limits_1_to(40.0f)};

// Depth items pass four entries: feet, metres, fathoms, then the U_NONE one.
constexpr MENU_LIMITS kDepthOffsetLimits[] = {{U_FEET, -10.0f, 10.0f, 0.1f},
                                              {U_METRES, -3.0f, 3.0f, 0.1f},
                                              {U_FATHOMS, -4.0f, 4.0f, 0.1f},
                                              {U_NONE, 1.0f, 10.0f, 1.0f}};
// Each row has its own range and step: in feet 0 to 100 by 1, which is 100 steps, in metres 0 to
// 30 by 0.5, which is 60 steps.
constexpr MENU_LIMITS kDepthAlarmLimits[] = {{U_FEET, 0.0f, 100.0f, 1.0f},
                                             {U_METRES, 0.0f, 30.0f, 0.5f},
                                             {U_FATHOMS, 0.0f, 50.0f, 0.1f},
                                             {U_NONE, 1.0f, 10.0f, 1.0f}};

constexpr MENU_TITLE kNoiseTexts[] = {&Off, &Num_1, &Num_2, &Num_3, &Num_4};
// Texts and values pair by index, so Num_2 at index 2 stores 50. Adding to just one of the two
// arrays does not compile, because choices() takes a single length for both.
constexpr U32 kNoiseValues[] = {0, 25, 50, 75, 100};
constexpr MENU_TITLE kZoomWidthTexts[] = {&Narrow, &Medium, &Wide};
// The numbers fall as the texts widen: Narrow stores 320, Wide stores 160.
constexpr U32 kZoomWidthValues[] = {320, 240, 160};
constexpr MENU_TITLE kWaterTexts[] = {&Fresh, &Salt_Shallow, &Salt_Deep};
// Not in index order: Salt_Shallow stores 2 and Salt_Deep stores 1, so a stored value cannot serve
// as an index into the texts.
constexpr U32 kWaterValues[] = {0, 2, 1};
// Used with the Off and On texts, so On stores 3 here. Code that tests "SSDL" for 1 would miss it.
constexpr U32 kDepthLineValues[] = {0, 3};
constexpr MENU_TITLE kBottomViewTexts[] = {&Structure_Detect, &WhiteLine};
constexpr MENU_TITLE kRtsWindowTexts[] = {&Mono, &Color_Full, &Color_AScope, &Off};
// Off is the last line of the menu yet stores 0, so neither the order nor the index tells the
// value.
constexpr U32 kRtsWindowValues[] = {100, 66, 67, 0};
constexpr MENU_TITLE kRtsModeTexts[] = {&Narrow, &Medium, &Wide};
// The RTS mode items hold floats: 1.0, 1.5 and 2.0 as their bit patterns.
constexpr U32 kRtsModeValues[] = {0x3F800000u, 0x3FC00000u, 0x40000000u};
constexpr MENU_TITLE kTvgTexts[] = {&Max_Mode, &Clear_Mode};
constexpr MENU_TITLE kSpectrumTexts[] = {&Full, &Wide, &Narrow};
// Goes to "SICA", the item that kConeValues also writes. A stored 1 is Wide in this list and
// Cone_21 in the other, so the meaning depends on which menu is in use.
constexpr U32 kSpectrumValues[] = {0, 1, 2};
constexpr MENU_TITLE kPowerTexts[] = {&Auto, &Low, &Medium, &High};
constexpr U32 kPowerValues[] = {0, 1, 2, 3};
constexpr MENU_TITLE kBandwidthTexts[] = {&Auto, &Narrow, &Medium, &Wide};
// Medium stores 3 and Wide stores 2. Sorting this row without the texts would swap the two
// choices.
constexpr U32 kBandwidthValues[] = {0, 1, 3, 2};
constexpr MENU_TITLE kIrTexts[] = {&Off, &Num_1, &Num_2, &Num_3, &Num_4, &Num_5, &Num_6};
constexpr U32 kIrValues[] = {0, 1, 2, 3, 4, 5, 6};
constexpr MENU_TITLE kConeTexts[] = {&Cone_15_21, &Cone_21, &Cone_15};
constexpr U32 kConeValues[] = {0, 1, 2};

constexpr MENU_LIMITS kTransmitCyclesLimits[] = {{U_NONE, 0.0f, 80.0f, 1.0f}};
constexpr MENU_LIMITS kWhiteLineLimits[] = {{U_NONE, 1.0f, 256.0f, 1.0f}};
constexpr MENU_LIMITS kCutoffLimits[] = {{U_NONE, 1.0f, 255.0f, 1.0f}};
constexpr MENU_LIMITS kLFLimits[] = {{U_NONE, 10.0f, 200.0f, 1.0f}};
constexpr MENU_LIMITS k200kHzLimits[] = {{U_NONE, 50.0f, 400.0f, 1.0f}};

// The palettes of "Sonar Colors", in menu order; in ice mode the three
// flasher palettes come first.
constexpr U32 kPaletteValues[] = {1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 7, 14, 6, 13, 15, 16, 17, 18, 19};
// The length, 22, is written out as a number in vMenu2DSonarColors and must follow any change
// here. Each value must stay within 1 to 22, since the thumbnail function returns null outside it.
// After the first three entries the order is that of kPaletteValues.
constexpr U32 kIcePaletteValues[] = {20, 21, 22, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 7, 14, 6, 13, 15, 16, 17, 18, 19};
// Pairs by index with the icons in vMenuFishAlarm: 0 is off, 1 large, medium and small fish, 2
// large and medium, 3 large only.
constexpr U32 kFishAlarmValues[] = {0, 1, 2, 3};

// A plain linear search; an empty set gives false.
bool is_one_of(U32 v, std::initializer_list<U32> set) {
  for (U32 s : set) {
    if (s == v) return true;
  }
  return false;
}

bool pane_is(const VIEW_AND_SPLIT& p, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  return p.eView == view && p.eSplit == split;
}

// Lets the extras be removed without asking for super-user mode again, which may have been
// switched off since they were registered.
std::atomic<bool> s_bSuperUserExtras{false};
// Keeps repeated enabling calls from registering all panes again, and keeps a disabling call from
// writing "SJIG" when no jigging lines are there.
std::atomic<bool> s_bJiggingRegistered{false};

// A simple main selector handler: register with TRUE, remove with FALSE.
void main_toggle(BOOLEAN bEnable, MENU_TITLE title, MENU_TITLE tab, MENU_PRIORITY priority, FOURCHARID item,
                 const CHOICES& c, MENU_USER_LEVEL level) {
  // Removal needs just the title and the tab, so with FALSE the priority, item, choices and level
  // have no effect.
  if (bEnable) {
    main_selector(title, tab, priority, item, c, level);
  } else {
    U_MENU_bUnregisterMainMenuItem(title, tab);
  }
}

}  // namespace

void vMenuNoiseFilter(BOOLEAN bEnable) {
  main_toggle(bEnable, &Noise_Filter, &Sonar_Tab, MENU_NOISE_FILTER, FOURCC("SSNF"), choices(kNoiseTexts, kNoiseValues),
              M_ADVANCED);
}

void vMenuDebugDepthLine(BOOLEAN bEnable) {
  if (!super_user()) return;
  main_toggle(bEnable, &Debug_Depth_Line, &Sonar_Tab, MENU_DEBUG_DEPTH_LINE, FOURCC("SDLN"), kOffOnChoices, M_BASIC);
}

// An enabling call in ice mode is turned into a removal instead of being ignored, so a line
// registered before the mode changed disappears too.
void vMenuTemperatureOverlay(BOOLEAN bEnable) {
  // The ice views have no temperature graph.
  main_toggle(bEnable && !ice_mode() ? TRUE : FALSE, &Temperature_Graph, &Sonar_Tab, MENU_TEMPERATURE_OVERLAY,
              FOURCC("SSTO"), kOffOnChoices, M_ADVANCED);
}

void vMenuColorIntensityBar(BOOLEAN bEnable) {
  main_toggle(bEnable, &Color_Bar, &Sonar_Tab, MENU_COLOR_INTENSITY_BAR, FOURCC("SSCI"), kOffOnChoices, M_ADVANCED);
}

void vMenuZoomWidthWindow(BOOLEAN bEnable) {
  main_toggle(bEnable, &Zoom_Width, &Sonar_Tab, MENU_ZOOM_WIDTH_WINDOW, FOURCC("SSZW"),
              choices(kZoomWidthTexts, kZoomWidthValues), M_ADVANCED);
}

void vMenuWaterType(BOOLEAN bEnable) {
  main_toggle(bEnable, &Water_Type, &Sonar_Tab, MENU_WATER_TYPE, FOURCC("SSWA"), choices(kWaterTexts, kWaterValues),
              M_ADVANCED);
}

void vMenuDepthLines(BOOLEAN bEnable) {
  main_toggle(bEnable, &Depth_Lines, &Sonar_Tab, MENU_DEPTH_LINES, FOURCC("SSDL"), choices(kOffOn, kDepthLineValues),
              M_ADVANCED);
}

void vMenuFishId(BOOLEAN bEnable) {
  main_toggle(bEnable, &Fish_Detect_Plus, &Sonar_Tab, MENU_FISH_ID, FOURCC("SSFI"), kOffOnChoices, M_BASIC);
}

void vMenuFrequencyLabel(BOOLEAN bEnable) {
  main_toggle(bEnable, &Frequency_Label, &Sonar_Tab, MENU_SONAR_FREQ_LABEL, FOURCC("SCFB"), kOffOnChoices, M_ADVANCED);
}

// Ice mode is looked at only when enabling; a call with FALSE removes the line in either mode.
void vMenuBottomView(BOOLEAN bEnable) {
  if (bEnable && ice_mode()) {
    // The ice views always show the structure: the white line is forced off.
    sonar_svc::update_u32(FOURCC("SSBV"), 0, P_NORMAL);
    return;
  }
  main_toggle(bEnable, &Bottom_View, &Sonar_Tab, MENU_BOTTOM_VIEW, FOURCC("SSBV"),
              choices(kBottomViewTexts, kOffOnValues), M_ADVANCED);
}

void vMenuLFFrequency(BOOLEAN bEnable) {
  if (!super_user()) return;
  if (bEnable) {
    U_MENU_bRegisterMainSliderMenu(&LF_Adj, &Sonar_Tab, MENU_LF_FREQUENCY, FOURCC("CSFL"), kLFLimits, nullptr, nullptr,
                                   nullptr, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(&LF_Adj, &Sonar_Tab);
  }
}

void vMenu200kHzFrequency(BOOLEAN bEnable) {
  if (!super_user()) return;
  if (bEnable) {
    U_MENU_bRegisterMainSliderMenu(&Adj_200kHz, &Sonar_Tab, MENU_200KHZ_FREQUENCY, FOURCC("CSF2"), k200kHzLimits,
                                   nullptr, nullptr, nullptr, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Adj_200kHz, &Sonar_Tab);
  }
}

void vMenuDepthOffset(BOOLEAN bEnable) {
  if (bEnable) {
    U_MENU_bRegisterMainSliderMenu(&Depth_Offset, &UI_Setup, MENU_DEPTH_OFFSET, FOURCC("SDPO"), kDepthOffsetLimits,
                                   nullptr, nullptr, nullptr, M_ADVANCED);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Depth_Offset, &UI_Setup);
  }
}

void vMenuDepthAlarm(BOOLEAN bEnable) {
  if (bEnable) {
    U_MENU_bRegisterMainSliderMenu(&Depth_Alarm, &UI_Alarms, MENU_DEPTH_ALARM, FOURCC("SSDA"), kDepthAlarmLimits, &Off,
                                   nullptr, nullptr, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Depth_Alarm, &UI_Alarms);
  }
}

void vMenuFishSensitivity(BOOLEAN bEnable) {
  if (bEnable) {
    U_MENU_bRegisterMainProgBarMenu(&Fish_Detect_Sensitivity, &Sonar_Tab, MENU_FISH_ID_SENSITIVITY, FOURCC("SSFS"),
                                    kLimits1To10, nullptr, nullptr, nullptr, M_ADVANCED);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Fish_Detect_Sensitivity, &Sonar_Tab);
  }
}

void vMenuFishAlarm(BOOLEAN bEnable) {
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(&Fish_Detect_Alarm, &UI_Alarms);
    return;
  }
  // Filled once, on the first enabling call, and kept for the rest of the program, so the array
  // stays valid after the handler returns. The order must match kFishAlarmValues.
  static const ICON* const icons[] = {S_TRANSDUCER_pIcon(SONAR_ICON_FISH_OFF), S_TRANSDUCER_pIcon(SONAR_ICON_FISH_LRMS),
                                      S_TRANSDUCER_pIcon(SONAR_ICON_FISH_LRM), S_TRANSDUCER_pIcon(SONAR_ICON_FISH_LR)};
  // The 4 is the length of both icons and kFishAlarmValues. Nothing ties the three together at
  // compile time, so change them as one.
  U_MENU_bRegisterMainIconSelectorMenu(&Fish_Detect_Alarm, &UI_Alarms, MENU_FISH_ID_ALARM, FOURCC("SSFA"), 4, icons,
                                       kFishAlarmValues, M_BASIC);
}

// Outside ice mode this gives one main line for the window. In ice mode it gives express pairs of
// window and mode, and the kind of view picks the items they write.
void vMenuRTSWindow(BOOLEAN bEnable) {
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(&RTS_Window, &Sonar_Tab);
    // Main and express forms are both removed without asking for the mode, because it may have
    // changed since registration. The zoom lines have titles of their own and need their own
    // removal.
    for (MENU_TITLE t : {&RTS_Window, &RTS_Mode, &Zoom_RTS_Window, &Zoom_RTS_Mode}) remove_hot_all(t);
    return;
  }
  const CHOICES window = choices(kRtsWindowTexts, kRtsWindowValues);
  if (!ice_mode()) {
    main_selector(&RTS_Window, &Sonar_Tab, MENU_RTS_WINDOW, FOURCC("SSRW"), window, M_ADVANCED);
    return;
  }
  const CHOICES mode = choices(kRtsModeTexts, kRtsModeValues);
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    if (p.eView == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY || p.eView == SONAR_FLASHER_ICE_PRIORITY) continue;
    // Full zoom panes write "SZRW" and "SZRT", so their choice is stored apart from the "SSRW" and
    // "SSRT" of the other 2D panes.
    if (p.eView == SONAR_ZOOM_VIEW_PRIORITY || p.eView == SONAR_ZOOM_ICE_VIEW_PRIORITY) {
      hot_selector(&Zoom_RTS_Window, nullptr, MENU_RTS_WINDOW_EXPRESS, FOURCC("SZRW"), window, M_BASIC, p);
      hot_selector(&Zoom_RTS_Mode, nullptr, MENU_RTS_MODE_EXPRESS, FOURCC("SZRT"), mode, M_BASIC, p);
    } else if (p.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY) {
      // Only the right pane of this view gets the pair; the left one is a flasher pane, as
      // vMenuChartSpeed also treats it. The items differ again, "SFRW" and "SFRT".
      if (p.eSplit != SPLIT_RIGHT_WINDOW) continue;
      hot_selector(&Zoom_RTS_Window, nullptr, MENU_RTS_WINDOW_EXPRESS, FOURCC("SFRW"), window, M_BASIC, p);
      hot_selector(&Zoom_RTS_Mode, nullptr, MENU_RTS_MODE_EXPRESS, FOURCC("SFRT"), mode, M_BASIC, p);
    } else if (p.eView == CHART_PLUS_2D_ICE_VIEW_PRIORITY || p.eSplit != SPLIT_LEFT_WINDOW) {
      hot_selector(&RTS_Window, nullptr, MENU_RTS_WINDOW_EXPRESS, FOURCC("SSRW"), window, M_BASIC, p);
      hot_selector(&RTS_Mode, nullptr, MENU_RTS_MODE_EXPRESS, FOURCC("SSRT"), mode, M_BASIC, p);
    }
  }
}

// The clutter line is an express line on every 2D pane in ice mode and a main line otherwise, both
// on "SSCL". Disabling therefore removes both forms, whichever mode is on at that moment.
void vMenuSurfaceClutter(BOOLEAN bEnable) {
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(&Surface_Clutter, &Sonar_Tab);
    U_MENU_bUnregisterMainMenuItem(&TwinBlazer_2D, &Sonar_Tab);
    remove_hot_all(&Surface_Clutter);
    return;
  }
  if (ice_mode()) {
    for (const VIEW_AND_SPLIT& p : All2DViews) {
      U_MENU_bRegisterHotProgBarMenu(&Surface_Clutter, nullptr, MENU_SURFACE_CLUTTER_EXPRESS, FOURCC("SSCL"),
                                     kLimits1To10, nullptr, nullptr, nullptr, M_BASIC, p.eView, p.eSplit);
    }
  } else {
    U_MENU_bRegisterMainProgBarMenu(&Surface_Clutter, &Sonar_Tab, MENU_SURFACE_CLUTTER, FOURCC("SSCL"), kLimits1To10,
                                    nullptr, nullptr, nullptr, M_ADVANCED);
  }
  // Outside the mode branch, so this line is registered in ice mode as well.
  main_selector(&TwinBlazer_2D, &Sonar_Tab, MENU_SONAR_TVG_SELECT, FOURCC("STVG"), choices(kTvgTexts, kOffOnValues),
                M_BASIC);
}

void vMenuDisplaySpectrumSelect(BOOLEAN bEnable) {
  if (!bEnable) {
    U_MENU_bUnregisterMainMenuItem(&Display_Spectrum, &Sonar_Tab);
    return;
  }
  // Enabling with a transducer that is not listed returns without touching the menu: 31 and 33 get
  // the line, 32 does not. Removal above does not depend on the transducer.
  if (!is_one_of(selected_transducer(), {28, 29, 30, 31, 33, 34, 35, 36, 37})) return;
  main_selector(&Display_Spectrum, &Sonar_Tab, MENU_BEAM_SELECT, FOURCC("SICA"),
                choices(kSpectrumTexts, kSpectrumValues), M_BASIC);
}

void vMenuSuperUserExtras(BOOLEAN bEnable) {
  if (bEnable) {
    // Super-user mode is required only to add the lines. Checking it for removal too would leave
    // them in place once the mode is off.
    if (!super_user()) return;
    main_selector(&Transmit_Power, &Sonar_Tab, MENU_TRANSMIT_POWER, FOURCC("SSTP"), choices(kPowerTexts, kPowerValues),
                  M_ADVANCED);
    U_MENU_bRegisterMainSliderMenu(&Transmit_Cycles, &Sonar_Tab, MENU_TRANSMIT_CYCLES, FOURCC("SSTC"),
                                   kTransmitCyclesLimits, &Auto, nullptr, nullptr, M_ADVANCED);
    U_MENU_bRegisterMainProgBarMenu(&WhiteLine_Level, &Sonar_Tab, MENU_WHITELINE_LEVEL, FOURCC("SSWF"),
                                    kWhiteLineLimits, nullptr, nullptr, nullptr, M_ADVANCED);
    U_MENU_bRegisterMainProgBarMenu(&Cutoff_50kHz, &Sonar_Tab, MENU_50KHZ_CUTOFF, FOURCC("SSN5"), kCutoffLimits,
                                    nullptr, nullptr, nullptr, M_ADVANCED);
    U_MENU_bRegisterMainProgBarMenu(&Cutoff_83kHz, &Sonar_Tab, MENU_83KHZ_CUTOFF, FOURCC("SSN8"), kCutoffLimits,
                                    nullptr, nullptr, nullptr, M_ADVANCED);
    U_MENU_bRegisterMainProgBarMenu(&Cutoff_200kHz, &Sonar_Tab, MENU_200KHZ_CUTOFF, FOURCC("SSN2"), kCutoffLimits,
                                    nullptr, nullptr, nullptr, M_ADVANCED);
    main_selector(&Bandwidth_50_83, &Sonar_Tab, MENU_BANDWIDTH_50_83, FOURCC("SSW1"),
                  choices(kBandwidthTexts, kBandwidthValues), M_ADVANCED);
    main_selector(&Bandwidth_200, &Sonar_Tab, MENU_BANDWIDTH_200, FOURCC("SSW2"),
                  choices(kBandwidthTexts, kBandwidthValues), M_ADVANCED);
    // Set after the last registration, so the flag stands for the whole group.
    s_bSuperUserExtras = true;
    return;
  }
  // Only what this handler registered is taken away.
  if (!s_bSuperUserExtras.exchange(false)) return;
  // Must name every title registered above. One left out would stay in the tab, and the flag,
  // already cleared, would stop a later call from removing it.
  for (MENU_TITLE t : {&Transmit_Power, &Transmit_Cycles, &WhiteLine_Level, &Cutoff_83kHz, &Cutoff_200kHz,
                       &Cutoff_50kHz, &Bandwidth_50_83, &Bandwidth_200}) {
    U_MENU_bUnregisterMainMenuItem(t, &Sonar_Tab);
  }
}

void sonar_menu::register_chirp_ir() {
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    hot_selector(&CHIRP_IR, nullptr, MENU_INTERFERENCE_REJECTION, FOURCC("SICR"), choices(kIrTexts, kIrValues), M_BASIC,
                 p);
  }
}

// Checks no transducer itself, so the caller has to. vMenuConeAngleSelect does so before calling.
void sonar_menu::register_cone_angle() {
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    hot_selector(&Cone_Angle, nullptr, MENU_CONE_ANGLE, FOURCC("SICA"), choices(kConeTexts, kConeValues), M_BASIC, p);
  }
}

void vMenuInterferenceRejection(BOOLEAN bEnable) {
  if (bEnable) {
    register_chirp_ir();
  } else {
    remove_hot_all(&CHIRP_IR);
  }
}

void vMenuConeAngleSelect(BOOLEAN bEnable) {
  if (!bEnable) {
    // Removed without looking at the transducer, since another one may have been selected after
    // the lines were added.
    remove_hot_all(&Cone_Angle);
    return;
  }
  if (selected_transducer() == ICE_TRANSDUCER) register_cone_angle();
}

void vMenuSonarSimplified(BOOLEAN bEnable) {
  if (!ice_mode()) return;
  // The ice panes of All2DViews except the full flasher and the chart with flasher. Adding and
  // removing walk the same list, so the two stay matched.
  static constexpr VIEW_AND_SPLIT kPanes[] = {
      {SONAR_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
      {SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW},
      {SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW},
      {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW},
      {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW},
      {SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
      {VEXA_DIGIT_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
      {SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
      {CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
  };
  for (const VIEW_AND_SPLIT& p : kPanes) {
    if (bEnable) {
      hot_selector(&Declutter, nullptr, MENU_SONAR_SIMPLIFIED, FOURCC("SICS"), kOffOnChoices, M_BASIC, p);
    } else {
      U_MENU_bUnregisterHotMenuItem(&Declutter, p.eView, p.eSplit);
    }
  }
}

void vMenuBottomLockZoom(BOOLEAN bEnable) {
  // The handler picks panes by index: 0 is used outside ice mode, 1 and 2 in ice mode. Reordering
  // the list would put the line on the wrong views.
  static constexpr VIEW_AND_SPLIT kZoomPanes[] = {{SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                                  {SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                                  {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW}};
  if (!bEnable) {
    // Takes the line from all three panes, so it also clears those of the mode that was on before.
    // The 3 has to follow the length of the list.
    remove_hot(&Bottom_Lock, kZoomPanes, 3);
    return;
  }
  const ICON* icon = S_TRANSDUCER_pIcon(SONAR_ICON_BOTTOM_LOCK);
  if (ice_mode()) {
    hot_selector(&Bottom_Lock, icon, MENU_SONAR_BOTTOM_LOCK_ZOOM, FOURCC("SSBL"), kOffOnChoices, M_ADVANCED,
                 kZoomPanes[1]);
    hot_selector(&Bottom_Lock, icon, MENU_SONAR_BOTTOM_LOCK_ZOOM, FOURCC("SSBL"), kOffOnChoices, M_ADVANCED,
                 kZoomPanes[2]);
  } else {
    // Same item as in ice mode, but offered at the basic user level instead of the advanced one.
    hot_selector(&Bottom_Lock, icon, MENU_SONAR_BOTTOM_LOCK_ZOOM, FOURCC("SSBL"), kOffOnChoices, M_BASIC,
                 kZoomPanes[0]);
  }
}

void vMenu2DSonarColors(BOOLEAN bEnable) {
  if (!bEnable) {
    remove_hot_all(&Sonar_Colors);
    return;
  }
  // Static, so the arrays passed to the menu outlive the call. They are filled again on each
  // enabling call, and SONAR_PALETTE_COUNT has to be at least 22 for the loops below to stay in
  // bounds.
  static const ICON* icons[SONAR_PALETTE_COUNT] = {};
  static const ICON* iceIcons[SONAR_PALETTE_COUNT] = {};
  for (U32 i = 0; i < 19; ++i) icons[i] = S_TRANSDUCER_pPaletteThumbnail(kPaletteValues[i]);
  for (U32 i = 0; i < 22; ++i) iceIcons[i] = S_TRANSDUCER_pPaletteThumbnail(kIcePaletteValues[i]);
  const bool ice = ice_mode();
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    // Count, icons and values must come from the same list. In ice mode entry 0 is palette 20,
    // otherwise palette 1, so mixing the lists would show one palette and store another.
    U_MENU_bRegisterHotIconSelectorMenu(&Sonar_Colors, S_TRANSDUCER_pIcon(SONAR_ICON_PALETTE), MENU_SONAR_COLORS,
                                        FOURCC("SSPL"), ice ? 22 : 19, ice ? iceIcons : icons,
                                        ice ? kIcePaletteValues : kPaletteValues, M_BASIC, p.eView, p.eSplit);
  }
}

void S_TRANSDUCER_vSet2DSonarColorModeMenu(BOOLEAN bEnable) { vMenu2DSonarColors(bEnable); }

void vMenuChartSpeed(BOOLEAN bEnable) {
  if (!bEnable) {
    remove_hot_all(&Chart_Speed);
    return;
  }
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    // The flasher panes do not scroll.
    if (pane_is(p, SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW) ||
        pane_is(p, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW) ||
        pane_is(p, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW) ||
        pane_is(p, CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW)) {
      // Four of the 20 panes are skipped here, so 16 get the line. The removal above still goes
      // over all 20.
      continue;
    }
    U_MENU_bRegisterHotProgBarMenu(&Chart_Speed, S_TRANSDUCER_pIcon(SONAR_ICON_CHART_SPEED), MENU_SONAR_SPEED,
                                   FOURCC("SSSP"), kLimits1To10, nullptr, &Ultra, nullptr, M_BASIC, p.eView, p.eSplit);
  }
}

// Ice mode shows "SSS2" as Gain and puts the contrast in the sonar tab; otherwise "SSS2" is
// Sensitivity_2D and the contrast sits beside it on each pane. The contrast is stored in "S2SG"
// either way.
void vMenuSensitivity(BOOLEAN bEnable) {
  if (!bEnable) {
    // All three titles are removed whatever the mode is now, so lines added under the other mode
    // do not stay behind.
    for (MENU_TITLE t : {&Gain, &Sensitivity_2D, &Contrast_2D}) remove_hot_all(t);
    // Repeats the removal as often as the ice branch repeats the registration, once for each pane.
    for (U32 i = 0; i < NUMBER_OF_2D_VIEWS; ++i) U_MENU_bUnregisterMainMenuItem(&Contrast_2D, &Sonar_Tab);
    return;
  }
  const ICON* icon = S_TRANSDUCER_pIcon(SONAR_ICON_SENSITIVITY);
  const bool ice = ice_mode();
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    if (ice) {
      U_MENU_bRegisterHotProgBarMenu(&Gain, icon, MENU_SENSITIVITY, FOURCC("SSS2"), kLimits1To20, nullptr, nullptr,
                                     nullptr, M_BASIC, p.eView, p.eSplit);
      // The menu task keeps one line per title.
      U_MENU_bRegisterMainProgBarMenu(&Contrast_2D, &Sonar_Tab, MENU_SONAR_2D_CONTRAST_MAIN, FOURCC("S2SG"),
                                      kLimits1To40, nullptr, nullptr, nullptr, M_BASIC);
    } else {
      U_MENU_bRegisterHotProgBarMenu(&Sensitivity_2D, icon, MENU_SENSITIVITY, FOURCC("SSS2"), kLimits1To20, nullptr,
                                     nullptr, nullptr, M_BASIC, p.eView, p.eSplit);
      U_MENU_bRegisterHotProgBarMenu(&Contrast_2D, icon, MENU_SONAR_2D_CONTRAST, FOURCC("S2SG"), kLimits1To40, nullptr,
                                     nullptr, nullptr, M_BASIC, p.eView, p.eSplit);
    }
  }
}

void vMenuSonarFlasherZoom(BOOLEAN) {}
void vViewOverlayCombo(BOOLEAN) {}

// Ignores its argument: a call with TRUE removes the line just as one with FALSE does.
void vMenuImagingAutoPingOff(BOOLEAN) { U_MENU_bUnregisterMainMenuItem(&SI_Background_Pinging, &Sonar_Tab); }

// Takes both transducers as arguments instead of fetching "SSTS". The lines are wanted only when
// the imaging value is not 0 and the 2D value is listed: (9, 5) adds them, while (9, 0) and (3, 5)
// remove them if they are there.
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI) {
  if (u32TransducerSI != 0 && is_one_of(u32Transducer2D, {2, 9, 10, 25, 26})) {
    if (s_bJiggingRegistered) return;
    for (const VIEW_AND_SPLIT& p : All2DViews) {
      hot_selector(&Jigging_Mode, S_TRANSDUCER_pIcon(SONAR_ICON_BOTTOM_LOCK), MENU_JIGGING, FOURCC("SJIG"),
                   kOffOnChoices, M_ADVANCED, p);
    }
    // Set once every pane has its line, which lets the next matching call return at once.
    s_bJiggingRegistered = true;
    sonar_svc::log("[%d]%s: add jigging menu to all 2D views\n", __LINE__, __func__);
    return;
  }
  // Without this, each call for another transducer pair would write "SJIG" and go through all
  // panes for nothing.
  if (!s_bJiggingRegistered) return;
  // The setting is switched off along with its lines, since the user would have no jigging line
  // left to do it. This also happens when only the 2D transducer has left the list.
  sonar_svc::update_u32(FOURCC("SJIG"), FALSE, P_NORMAL);
  sonar_svc::log("[%d]%s: SI not being used locally or remotely, turn jigging off\n", __LINE__, __func__);
  remove_hot_all(&Jigging_Mode);
  s_bJiggingRegistered = false;
  sonar_svc::log("[%d]%s: remove jigging menu from all 2D views\n", __LINE__, __func__);
}

// Only forgets the registrations and removes no lines. After it, disabling the extras does
// nothing, and a matching vMenuJigging call registers its lines again.
void sonar_menu::reset_menu_flags() {
  s_bSuperUserExtras = false;
  s_bJiggingRegistered = false;
}

// Each helper clears one part of the module's state; a new flag in this module belongs in
// reset_menu_flags(), or it would carry over from one test to the next.
void S_TRANSDUCER_vResetMenuState() {
  reset_menu_flags();
  reset_maximum_range();
  reset_chirp_state();
  reset_enable_state();
}
