/*
 * Moves the sonar menus and views from one transducer to another by walking a constant table that
 * pairs transducer ids with register/unregister functions. S_TRANSDUCER_vEnable drives it: it
 * calls the old transducer's rows with FALSE, then the new one's with TRUE, and stores the new id
 * last. The current id lives behind S_TRANSDUCER_u8CurrentTransducer and
 * S_TRANSDUCER_vSet2DTransducer, with 0 meaning that sonar is off. Leaving 0 also registers the
 * sonar tab and, inside it, the transducer selector, whose choices are kept in static arrays here.
 */
#include "sonar/s_transducer_enable.h"

#include <atomic>

#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_beams.h"
#include "sonar/s_transducer_chirp.h"
#include "sonar/s_transducer_menu_util.h"
#include "sonar/s_transducer_views.h"
#include "assets/images.h"

using namespace sonar_text;
using namespace sonar_menu;

namespace {

constexpr U8 ALL = ALL_TRANSDUCERS;

// Written by the dispatcher under the sonar share but read by S_TRANSDUCER_bSonarTabOn without it,
// hence atomic.
std::atomic<bool> s_bSonarTabOn{false};

// The choices of "Connected Transducer": rebuilt on every registration; the
// menu task keeps the pointers, so they live here.
constexpr U32 kMaxTransducersInList = 40;
// Parallel to the texts below: entry i is the value behind label i, and only the first
// u8TransducersInList entries count.
U32 s_au32TransducerValues[kMaxTransducersInList] = {};
MENU_TITLE s_apTransducerTexts[kMaxTransducersInList] = {};
U8 u8TransducersInList = 0;

}  // namespace

// Each ROWS macro expands to the table rows of one id without a trailing comma, so the table
// supplies it at each use. This one gives seven rows, and the row numbers noted in the table
// depend on that count.
#define ROWS_LOW_83(id)                                                                                      \
  {id, vViewDualBeamScreen}, {id, vMenuBeam83kHzSelect}, {id, vMenu83kHzSensitivity}, {id, vSetLFBeam83kHz}, \
      {id, vMenuLowerRange1875ft}, {id, vMenuUpperRange1875ft}, {                                            \
    id, vMenuNoiseFilter                                                                                     \
  }
#define ROWS_LOW_50(id)                                                                                      \
  {id, vViewDualBeamScreen}, {id, vMenuBeam50kHzSelect}, {id, vMenu50kHzSensitivity}, {id, vSetLFBeam50kHz}, \
      {id, vMenuLowerRange1875ft}, {id, vMenuUpperRange1875ft}, {                                            \
    id, vMenuNoiseFilter                                                                                     \
  }
#define ROWS_DOWN_IMAGING(id)                                                                                         \
  {id, vViewDualBeamScreen}, {id, vMenuBeam200kHzSelect}, {id, vMenuLowerRange1875ft}, {id, vMenuUpperRange1875ft}, { \
    id, vMenuNoiseFilter                                                                                              \
  }
#define ROWS_WIDE_CHIRP(id) \
  {id, vMenuDisplaySpectrumSelect}, {id, vMenuLowerRange1000ft}, {id, vMenuUpperRange1000ft}, { id, vMenuNoiseFilter }

// A transducer's rows need not be adjacent: id 1 owns 33-39 and 48-49. Rows run in table order,
// both when removing and when registering. The row count must equal NUMBER_OF_TRANSDUCER_EVENTS:
// extra rows do not compile, while missing ones would become id 0 with a null function, which the
// removal pass would call when the current id is 0.
const TRANSDUCER_EVENT TransducerDataBase[NUMBER_OF_TRANSDUCER_EVENTS] = {
    // 0-29: every transducer.
    {ALL, vView2D},
    {ALL, vView2DZoom},
    {ALL, vViewVexaDigits},
    {ALL, vViewCircularFlasher},
    {ALL, vMenuChirpSelect},
    {ALL, vMenuImagingChirpSelect},
    {ALL, vMenuFrequencyLabel},
    {ALL, vViewOverlayCombo},
    {ALL, vMenuSensitivity},
    {ALL, vMenuChartSpeed},
    {ALL, vMenuFishAlarm},
    {ALL, vMenuDepthAlarm},
    {ALL, vMenuFishSensitivity},
    {ALL, vMenuFishId},
    {ALL, vMenuBottomView},
    {ALL, vMenuSurfaceClutter},
    {ALL, vMenuRTSWindow},
    {ALL, vMenuDepthLines},
    {ALL, vMenuWaterType},
    {ALL, vMenuChirpConfig},
    {ALL, vMenuDepthOffset},
    {ALL, vMenu200kHzFrequency},
    {ALL, vMenuLFFrequency},
    {ALL, vMenuZoomWidthWindow},
    {ALL, vMenuSuperUserExtras},
    {ALL, vMenu2DSonarColors},
    {ALL, vMenuColorIntensityBar},
    {ALL, vMenuBottomLockZoom},
    {ALL, vMenuTemperatureOverlay},
    {ALL, vMenuDebugDepthLine},
    // 30-32
    {7, vMenuLowerRange1000ft},
    {7, vMenuUpperRange1000ft},
    {7, vMenuNoiseFilter},
    // 33-39
    ROWS_LOW_83(1),
    // 40-43
    ROWS_WIDE_CHIRP(29),
    // 44-47
    {27, vMenuConeAngleSelect},
    {27, vMenuInterferenceRejection},
    {27, vMenuSonarFlasherZoom},
    {27, vMenuSonarSimplified},
    // 48-49
    {1, vMenuSonarFlasherZoom},
    {1, vMenuSonarSimplified},
    // 50-52
    {27, vMenuLowerRange1875ft},
    {27, vMenuUpperRange1875ft},
    {27, vMenuNoiseFilter},
    // 53-59
    ROWS_LOW_83(24),
    // 60-63
    {20, vSetLFBeam83kHz},
    {20, vMenuLowerRange1875ft},
    {20, vMenuUpperRange1875ft},
    {20, vMenuNoiseFilter},
    // 64-66
    {21, vMenuLowerRange1875ft},
    {21, vMenuUpperRange1875ft},
    {21, vMenuNoiseFilter},
    // 67-72
    {11, vViewDualBeamScreen},
    {11, vMenuBeam83kHzSelect},
    {11, vMenu83kHzSensitivity},
    {11, vSetLFBeam83kHz},
    {11, vMenuLowerRange240ft},
    {11, vMenuUpperRange240ft},
    // 73-79
    ROWS_LOW_50(4),
    // 80-83
    {19, vSetLFBeam50kHz},
    {19, vMenuLowerRange1875ft},
    {19, vMenuUpperRange1875ft},
    {19, vMenuNoiseFilter},
    // 84-90, 91-97, 98-104
    ROWS_LOW_50(22),
    ROWS_LOW_50(8),
    ROWS_LOW_83(2),
    // 105-106
    {3, vSetLFBeamNone},
    {3, vMenuNoiseFilter},
    // 107-111, 112-116, 117-121
    ROWS_DOWN_IMAGING(15),
    ROWS_DOWN_IMAGING(17),
    ROWS_DOWN_IMAGING(18),
    // 122-125, 126-129, 130-133, 134-137
    ROWS_WIDE_CHIRP(28),
    ROWS_WIDE_CHIRP(30),
    ROWS_WIDE_CHIRP(35),
    ROWS_WIDE_CHIRP(33),
};

#undef ROWS_LOW_83
#undef ROWS_LOW_50
#undef ROWS_DOWN_IMAGING
#undef ROWS_WIDE_CHIRP

BOOLEAN S_TRANSDUCER_bSonarTabOn() { return s_bSonarTabOn ? TRUE : FALSE; }

// Picks the choices by precedence: ice mode first, then simulation or point of sale, then a valid
// pairing of 1 or 2, and otherwise the general list. The chosen list and the item it is tied to
// are then registered together.
void vTransducerSelectMenu(BOOLEAN bEnable) {
  if (!bEnable) return;
  const U32 state = system_state();
  BOOLEAN ice = FALSE;
  BOOLEAN iceValid = FALSE;
  const bool iceOn = sonar_svc::fetch_bool(FOURCC("SICE"), &ice, &iceValid) && iceValid && ice;
  FOURCHARID item = FOURCC("SSTS");
  // Restarts the list from zero and does not check the array size; the longest list passed here
  // has 8 of the 40 possible entries.
  const auto set_list = [](std::initializer_list<U32> ids) {
    u8TransducersInList = 0;
    for (U32 id : ids) {
      s_au32TransducerValues[u8TransducersInList] = id;
      s_apTransducerTexts[u8TransducersInList] = S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(id));
      ++u8TransducersInList;
    }
  };
  U32 module = 0, pairing = 0;
  BOOLEAN moduleValid = FALSE, pairingValid = FALSE;
  if (iceOn) {
    set_list({ICE_TRANSDUCER, DEFAULT_TRANSDUCER});
  } else if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) {
    set_list({1, 29, 4, 19, 20, 21, 22, 24});
  } else if (sonar_svc::fetch_u32(FOURCC("SSMS"), &module, &moduleValid) && moduleValid &&
             sonar_svc::fetch_u32(FOURCC("SSPM"), &pairing, &pairingValid) && pairingValid &&
             (pairing == 1 || pairing == 2)) {
    // The paired case is tied to another item, and its values are the combination numbers 1 to 4
    // rather than transducer ids.
    item = FOURCC("SSCS");
    if (module == 0 || module == 38) {
      static constexpr MENU_TITLE kCombos[] = {&Combo_360, &Combo_360_Wide, &Combo_360_Wide_DI, &Combo_360_BuiltIn_DI};
      u8TransducersInList = 4;
      for (U32 i = 0; i < 4; ++i) {
        s_au32TransducerValues[i] = i + 1;
        s_apTransducerTexts[i] = kCombos[i];
      }
    } else if (u8TransducersInList == 0) {
      // A module we do not know: nothing sound to offer, no empty line.
      sonar_svc::log("[%d]%s: no transducer choices for module %u\n", __LINE__, __func__,
                     static_cast<unsigned>(module));
      return;
    }
  } else {
    // Also reached when either fetch fails or is not valid, or when the pairing is neither 1 nor
    // 2.
    set_list({1, 29, 4, 19, 20, 21, 22, 24});
  }
  U_MENU_bRegisterMainSelectorMenu(&Connected_Transducer, &Sonar_Tab, MENU_TRANSDUCER_SELECT, item, u8TransducersInList,
                                   s_apTransducerTexts, s_au32TransducerValues, M_BASIC);
}

void S_TRANSDUCER_vEnable(U8 u8RequestedTransducer) {
  // The ping and history tasks both call this; a call that ran into another
  // could remove the views the other had just registered and then find the
  // transducer current and register nothing. The ping task's calls already
  // hold the sonar share, so taking it here adds no new lock order.
  MutexGuard lock(RES_SONAR_SHARE);
  const U32 state = system_state(STATE_NORMAL_RUN);
  if (state == STATE_NORMAL_RUN || state == STATE_STARTUP) {
    BOOLEAN demo = FALSE;
    // In demo mode every request, even 0, is dropped until a detected id is available; 0 and all
    // ones do not count as one. The current transducer stays as it was, so a later call with the
    // same request can still take effect.
    if (sonar_svc::fetch_bool(FOURCC("SDEN"), &demo) && demo) {
      U32 detected = 0;
      BOOLEAN valid = FALSE;
      if (!sonar_svc::fetch_u32(FOURCC("ITXD"), &detected, &valid) || !valid || detected == 0 ||
          detected == 0xFFFFFFFFu) {
        return;
      }
    }
  }
  // A repeated request ends here, so nothing is registered twice.
  if (u8RequestedTransducer == S_TRANSDUCER_u8CurrentTransducer()) return;
  if (u8RequestedTransducer == 0) {
    vTransducerSelectMenu(FALSE);
    U_MENU_bUnregisterTab(&Sonar_Tab);
    s_bSonarTabOn = false;
  } else if (S_TRANSDUCER_u8CurrentTransducer() == 0) {
    // Coming from 0, the new id is stored early, so the removal pass below visits the new
    // transducer's rows, not yet registered, before they are turned on.
    S_TRANSDUCER_vSet2DTransducer(u8RequestedTransducer);
    // The tab goes first because the selector registers into it.
    U_MENU_bRegisterTab(&Sonar_Tab, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
    s_bSonarTabOn = true;
    vTransducerSelectMenu(TRUE);
    for (const VIEW_AND_SPLIT& p : All2DViews) U_MENU_bRegisterExpressMenu(p.eView, p.eSplit);
    vMenuDIFrequency(u8RequestedTransducer);
    vMenuSIFrequency(u8RequestedTransducer);
  }
  // Removal must finish before registration starts, since different ids share functions. Going
  // from 27 to 1 in a single pass, row 39 would register the noise filter and row 52 would then
  // remove it again. The common rows are removed and registered anew on every change.
  for (const TRANSDUCER_EVENT& row : TransducerDataBase) {
    if (row.u8TransducerId == S_TRANSDUCER_u8CurrentTransducer() || row.u8TransducerId == ALL) {
      row.pvfEnableDisable(FALSE);
    }
  }
  if (u8RequestedTransducer != 0) {
    for (const TRANSDUCER_EVENT& row : TransducerDataBase) {
      if (row.u8TransducerId == u8RequestedTransducer || row.u8TransducerId == ALL) row.pvfEnableDisable(TRUE);
    }
  }
  // Stored only now because the removal pass needs the old id to find its rows. For a request of 0
  // this marks sonar as off, so the next nonzero request registers the tab again.
  S_TRANSDUCER_vSet2DTransducer(u8RequestedTransducer);
  S_TRANSDUCER_vUpdateBeamSelect(u8RequestedTransducer);
}

void S_TRANSDUCER_vCompositeEnable(U8) {}
void S_TRANSDUCER_v2DEnable(U8) {}
void S_TRANSDUCER_v360ImagingEnable(U8) {}
void S_TRANSDUCER_vImagingEnable(U8) {}

// Returns to the state before the first enable without calling any row function or unregistering
// the tab; the next nonzero request then takes the path from 0.
void sonar_menu::reset_enable_state() {
  s_bSonarTabOn = false;
  u8TransducersInList = 0;
  S_TRANSDUCER_vSet2DTransducer(0);
}
