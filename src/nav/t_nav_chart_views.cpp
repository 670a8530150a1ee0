// The chart views of the view rotation: the full chart, chart-plus-chart,
// chart-instrument, bird's-eye and chart-plus-bird's-eye views and the
// combinations of a chart with a 2D sonar or flasher pane, with their info
// layers. Which of them exist follows ice mode, the chart source and the
// transducer.
#include <atomic>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_setup.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/system_states.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_zoomview.h"
#include "text/phrases.h"
#include "ui/u_view.h"
#include "unit/t_info_layers.h"

namespace {

constexpr const char* kSource = "T_NAV_vEnableSonarDisplays";
// Passed as the user value of info layers that lie over split views; those over full views pass 0.
constexpr U32 kSplitUser = 0x333333;

// Set while the chart-plus-2D view is registered, in its ice or its normal form. One flag serves
// both forms.
std::atomic<BOOLEAN> s_bComboViewRegistered{FALSE};
std::atomic<BOOLEAN> s_bChartFlasherViewRegistered{FALSE};
std::atomic<BOOLEAN> s_bChartPlusSIViewRegistered{FALSE};
// Set from outside through T_NAV_vSetChartSIDIViewRegistered; disabling the sonar may clear it
// here.
std::atomic<BOOLEAN> s_bChartSIDIViewRegistered{FALSE};

// Transducers that bring the chart-plus-side-imaging view, and those with
// which disabling the sonar keeps it.
constexpr U32 kSideImaging[] = {5, 9, 10, 15, 16, 17, 18, 25, 26, 28, 30, 31, 33, 34, 35, 36, 37, 38};
// A subset of kSideImaging. Transducer 9 is in both lists, while 15 is only in the first, so
// disabling the sonar with 15 removes the side-imaging split.
constexpr U32 kKeepsSIDI[] = {5, 9, 10, 16, 25, 26, 31, 34, 36, 37, 38};
template <size_t N>
bool among(const U32 (&list)[N], U32 v) {
  for (U32 x : list) {
    if (x == v) return true;
  }
  return false;
}

// When "SICE" can't be fetched the local keeps FALSE, so a missing setting means normal mode.
bool ice_mode() {
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  return ice != FALSE;
}

// The hook may supply no draw function; view, split and info then register nothing.
DRAW_FUNCTION* chart() { return NAV_hooks().drawFunction(NAV_DRAW_CHART); }
DRAW_FUNCTION* chart3d() { return NAV_hooks().drawFunction(NAV_DRAW_CHART_3D); }

// The array reference accepts exactly four characters plus the terminator, the form FOURCC needs,
// so an item name of another length fails to compile.
void view(DRAW_FUNCTION* draw, LAYER_ID layer, const char (&item)[5], BOOLEAN bDefault) {
  if (draw == nullptr) return;
  U_VIEW_bRegisterLayer(draw, layer, USED_BY_NONE, 0, FOURCC(item), bDefault, &Nav_Playback, &Nav_Simulation, &Nav_Simulation);
}
// Registers both halves or neither, so a missing draw function can't leave a split with one empty
// side. Both halves carry the same menu item and split item.
void split(DRAW_FUNCTION* left, DRAW_FUNCTION* right, LAYER_ID layer, const char (&item)[5], BOOLEAN bDefault,
           const char (&splitItem)[5]) {
  if (left == nullptr || right == nullptr) return;
  U_VIEW_bRegisterLayerSplit(left, layer, USED_BY_NONE, 0, FOURCC(item), bDefault, &Nav_Playback, &Nav_Simulation, &Nav_Simulation, SPLIT_LEFT_WINDOW, FOURCC(splitItem));
  U_VIEW_bRegisterLayerSplit(right, layer, USED_BY_NONE, 0, FOURCC(item), bDefault, &Nav_Playback, &Nav_Simulation, &Nav_Simulation, SPLIT_RIGHT_WINDOW, FOURCC(splitItem));
}
// A split is two registrations under one layer id, so each side has to be removed.
void remove_split(LAYER_ID layer) {
  U_VIEW_bUnRegisterLayerSplit(layer, SPLIT_LEFT_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(layer, SPLIT_RIGHT_WINDOW);
}
// The layer is drawn over the view named by where, and is not offered as a view of its own: its
// item is 0 and it has no labels.
void info(DRAW_FUNCTION* draw, LAYER_ID layer, LAYER_ID where, U32 user) {
  if (draw == nullptr) return;
  U_VIEW_bRegisterLayer(draw, layer, where, user, 0, TRUE, nullptr, nullptr, nullptr);
}

// Removes the two splits that pair the chart with the bird's-eye view, and the info layer of the
// second. The full bird's-eye view stays.
void remove_birds_eye_combinations() {
  remove_split(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  U_VIEW_bUnRegisterLayer(INFO_CHART_PLUS_BIRDS_EYE_INSTRUMENT_LAYER);
  remove_split(CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY);
}

// The chart, 2D and flasher info layers keep one id in both modes but lie over different views, so
// they are first removed and then registered over the view of the current mode.
void register_info_layers(bool ice) {
  DRAW_FUNCTION* track = T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView;
  U_VIEW_bUnRegisterLayer(INFO_CHART_LAYER);
  U_VIEW_bUnRegisterLayer(INFO_CHART_2D_LAYER);
  U_VIEW_bUnRegisterLayer(INFO_CHART_FLASHER_LAYER);
  if (ice) {
    info(track, INFO_CHART_LAYER, CHART_ICE_VIEW_PRIORITY, 0);
    info(track, INFO_CHART_2D_LAYER, CHART_PLUS_2D_ICE_VIEW_PRIORITY, kSplitUser);
    info(track, INFO_CHART_FLASHER_LAYER, CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, kSplitUser);
    // These three lie over views that have no ice form here, so ice mode just removes them.
    U_VIEW_bUnRegisterLayer(INFO_BIRDS_EYE_LAYER);
    U_VIEW_bUnRegisterLayer(INFO_CHART_BIRDS_EYE_LAYER);
    U_VIEW_bUnRegisterLayer(INFO_CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_LAYER);
  } else {
    info(track, INFO_CHART_LAYER, CHART_VIEW_PRIORITY, 0);
    info(track, INFO_CHART_2D_LAYER, CHART_PLUS_2D_VIEW_PRIORITY, kSplitUser);
    info(NAV_hooks().drawFunction(NAV_DRAW_BIG_DIGITS), INFO_BIRDS_EYE_LAYER, BIRDS_EYE_VIEW_PRIORITY, 0);
    info(track, INFO_CHART_BIRDS_EYE_LAYER, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, kSplitUser);
    info(track, INFO_CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_LAYER, CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY,
         kSplitUser);
  }
  info(track, INFO_CHART_CHART_LAYER, ice ? CHART_PLUS_CHART_ICE_VIEW_PRIORITY : CHART_PLUS_CHART_VIEW_PRIORITY,
       kSplitUser);
}

}  // namespace

// Brings the bird's-eye views in line with the chart source in "IPCS". A vector chart removes all
// of them, a valid lake chart keeps only the full view, and any other or unknown source gets the
// full view and both splits. In ice mode it returns without touching anything.
void T_NAV_vRefreshBirdsEyeViews() {
  if (ice_mode()) return;
  U32 source = 0;
  BOOLEAN valid = FALSE;
  // The valid flag matters only for the lake chart: a source fetched as lake but marked invalid
  // falls through and gets the splits, whereas a vector source counts even when marked invalid.
  const bool known = H_DATABASE_bFetchU32(FOURCC("IPCS"), &source, &valid, nullptr) != FALSE;
  if (known && source == NAV_VECTOR_CHART_SOURCE) {
    U_VIEW_bUnRegisterLayer(BIRDS_EYE_VIEW_PRIORITY);
    remove_birds_eye_combinations();
    return;
  }
  // Registered before the lake check, because lake charts keep this view and lose only the
  // combinations.
  view(chart3d(), BIRDS_EYE_VIEW_PRIORITY, "SVHI", TRUE);
  if (known && valid != FALSE && source == NAV_LAKE_CHART_SOURCE) {
    remove_birds_eye_combinations();
    return;
  }
  split(chart3d(), chart(), CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, "SVCB", TRUE, "SZCB");
  split(chart3d(), chart(), CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, "SVI2", FALSE, "SZI2");
  info(T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView, INFO_CHART_PLUS_BIRDS_EYE_INSTRUMENT_LAYER,
       CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, kSplitUser);
}

// Can be called again after ice mode or the chart source changes: for each chart view it removes
// the form of the other mode before registering its own. The sonar combinations and info layers
// come after the plain chart views.
void T_NAV_vRegisterChartViews() {
  const bool ice = ice_mode();
  if (ice) {
    U_VIEW_bUnRegisterLayer(CHART_VIEW_PRIORITY);
    view(chart(), CHART_ICE_VIEW_PRIORITY, "SV17", TRUE);
  } else {
    U_VIEW_bUnRegisterLayer(CHART_ICE_VIEW_PRIORITY);
    view(chart(), CHART_VIEW_PRIORITY, "SVNA", TRUE);
  }
  T_NAV_vRefreshBirdsEyeViews();
  if (ice) {
    remove_split(CHART_PLUS_CHART_VIEW_PRIORITY);
    // Has its own menu item and is off by default, unlike the normal form, but both forms pass the
    // same split item "SZCC".
    split(chart(), chart(), CHART_PLUS_CHART_ICE_VIEW_PRIORITY, "SV20", FALSE, "SZCC");
    // The chart instrument view has no ice form, so it goes together with its info layer.
    U_VIEW_bUnRegisterLayer(CHART_INSTRUMENT_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(INFO_CHART_INSTRUMENT_LAYER);
  } else {
    remove_split(CHART_PLUS_CHART_ICE_VIEW_PRIORITY);
    split(chart(), chart(), CHART_PLUS_CHART_VIEW_PRIORITY, "SVCC", TRUE, "SZCC");
    view(chart(), CHART_INSTRUMENT_VIEW_PRIORITY, "SVIC", FALSE);
    // The chart instrument views frame the chart with the compass strip and
    // the cross-track bar.
    info(T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView, INFO_CHART_INSTRUMENT_LAYER,
         CHART_INSTRUMENT_VIEW_PRIORITY, 0);
  }
  U32 source = 0;
  const bool lake = H_DATABASE_bFetchU32(FOURCC("IPCS"), &source, nullptr, nullptr) != FALSE && source == 1;
  // Ice mode needs this removal here, because T_NAV_vRefreshBirdsEyeViews returned early in that
  // mode.
  if (ice || lake) {
    U_VIEW_bUnRegisterLayer(INFO_CHART_PLUS_BIRDS_EYE_INSTRUMENT_LAYER);
    remove_split(CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY);
  } else {
    split(chart3d(), chart(), CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, "SVI2", FALSE, "SZI2");
    info(T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView, INFO_CHART_PLUS_BIRDS_EYE_INSTRUMENT_LAYER,
         CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, kSplitUser);
  }
  // The sonar combinations follow the sonar settings only while the sonar
  // is known to be on.
  BOOLEAN on = FALSE;
  // Both a successful fetch and a true value are required. If "SSEN" is missing or off, the sonar
  // combinations stay as they are.
  if (H_DATABASE_bFetchBoolean(FOURCC("SSEN"), &on, nullptr, nullptr) != FALSE && on != FALSE) {
    // Stays 0 when "SSTS" can't be fetched, which turns the call below into a disable. A value of
    // 9, for instance, enables the displays for transducer 9.
    U32 transducer = 0;
    H_DATABASE_bFetchU32(FOURCC("SSTS"), &transducer, nullptr, nullptr);
    T_NAV_vEnableSonarDisplays(transducer != 0 ? TRUE : FALSE, transducer);
  }
  register_info_layers(ice);
}

// Adds the sonar combinations when enabled and removes them when disabled. The registration flags
// make repeated enabling harmless: a view whose flag is set is not registered again.
void T_NAV_vEnableSonarDisplays(BOOLEAN bEnable, U32 u32Transducer) {
  // 1. A demonstration at start or in normal run changes nothing without a
  // transducer.
  U32 state = 0;
  BOOLEAN demo = FALSE;
  // Every part must hold for the transducer check to apply. If the system state or the
  // demonstration flag can't be fetched, control goes straight on to step 2.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE &&
      (state == STATE_NORMAL_RUN || state == STATE_STARTUP) &&
      H_DATABASE_bFetchBoolean(FOURCC("SDEN"), &demo, nullptr, nullptr) != FALSE && demo != FALSE) {
    S32 txd = 0;
    BOOLEAN valid = FALSE;
    // Missing, invalid, 0 and -1 all count as no transducer, and the call then returns with views
    // and flags unchanged. A valid 9 goes on.
    if (H_DATABASE_bFetchS32(FOURCC("ITXD"), &txd, &valid, nullptr) == FALSE || valid == FALSE || txd == 0 ||
        txd == -1) {
      return;
    }
  }
  const bool ice = ice_mode();
  if (bEnable != FALSE) {
    // 2.
    if (s_bComboViewRegistered.load() == FALSE) {
      // The mode matters only at the moment of registration. Once the flag is set, the other
      // mode's form is registered only after a disable has cleared it.
      if (ice) {
        split(T_N_HISTORY_vDrawSonarSplit, chart(), CHART_PLUS_2D_ICE_VIEW_PRIORITY, "SV19", TRUE, "SZCO");
      } else {
        split(T_N_HISTORY_vDrawSonarSplit, chart(), CHART_PLUS_2D_VIEW_PRIORITY, "SVCO", TRUE, "SZCO");
      }
      s_bComboViewRegistered.store(TRUE);
    }
    // The flasher split exists only in ice mode; in normal mode its flag is left as it was.
    if (s_bChartFlasherViewRegistered.load() == FALSE && ice) {
      split(T_N_HISTORY_vDrawCircularFlasher, chart(), CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, "SV18", TRUE, "SZGZ");
      s_bChartFlasherViewRegistered.store(TRUE);
    }
    const bool si = among(kSideImaging, u32Transducer);
    if (s_bChartPlusSIViewRegistered.load() != FALSE) {
      s_bChartPlusSIViewRegistered.store(!ice && si ? TRUE : FALSE);
    } else if (si) {
      s_bChartPlusSIViewRegistered.store(TRUE);
    }
    return;
  }
  // 3.
  remove_split(CHART_PLUS_2D_VIEW_PRIORITY);
  // Both forms are removed whatever the current mode, since the mode may have changed after
  // registration.
  remove_split(CHART_PLUS_2D_ICE_VIEW_PRIORITY);
  remove_split(CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY);
  s_bComboViewRegistered.store(FALSE);
  s_bChartFlasherViewRegistered.store(FALSE);
  // The exchange clears the flag and tells whether it was set; only then is the side-imaging split
  // considered.
  if (s_bChartPlusSIViewRegistered.exchange(FALSE) != FALSE) {
    // With transducer 15, or with 0, a registered split is removed; with 9 it stays and its flag
    // remains set.
    if (s_bChartSIDIViewRegistered.load() != FALSE && !among(kKeepsSIDI, u32Transducer)) {
      remove_split(CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY);
      s_bChartSIDIViewRegistered.store(FALSE);
      log_me("[%d]%s: unregister Chart/SI/DI view\n", __LINE__, kSource);
    }
  }
}

// Records the state only. Whoever registers or removes the split has to report it here, because
// the disable path relies on this flag.
void T_NAV_vSetChartSIDIViewRegistered(BOOLEAN bRegistered) { s_bChartSIDIViewRegistered.store(bRegistered); }

// The four flags are loaded one after another, so a change made meanwhile by another task may show
// in some of them and not in others.
NAV_COMBO_STATE T_NAV_comboState() {
  return NAV_COMBO_STATE{s_bComboViewRegistered.load(), s_bChartFlasherViewRegistered.load(),
                         s_bChartPlusSIViewRegistered.load(), s_bChartSIDIViewRegistered.load()};
}

void T_NAV_vResetChartViewsForTests();
// Clears the flags without removing any layer, so the next enable registers its views again.
void T_NAV_vResetChartViewsForTests() {
  s_bComboViewRegistered.store(FALSE);
  s_bChartFlasherViewRegistered.store(FALSE);
  s_bChartPlusSIViewRegistered.store(FALSE);
  s_bChartSIDIViewRegistered.store(FALSE);
}
