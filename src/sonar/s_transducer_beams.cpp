// Which beam the 2D sonar shows and how the low beam's sensitivity is trimmed
// against the 200 kHz beam.
#include "sonar/s_transducer_beams.h"

#include "sonar/s_transducer.h"
#include "sonar/s_transducer_chirp.h"
#include "sonar/s_transducer_menu_util.h"

using namespace sonar_text;
using namespace sonar_menu;

namespace {

// Codes kept in "SCFT". The choice lists below go on from these with 14 (low and medium), 15 (low
// and high), 16 (medium and high) and 17 (the 455 kHz band), so one number names either a single
// band or a pair.
constexpr U32 CHIRP_BAND_OFF = 10;
constexpr U32 CHIRP_BAND_LOW = 11;
constexpr U32 CHIRP_BAND_MEDIUM = 12;
constexpr U32 CHIRP_BAND_HIGH = 13;

// Texts and values are matched by position. "SSSV" holds 0 for the low beam, 1 for 200 kHz and 5
// for both, whichever low beam the transducer has.
constexpr MENU_TITLE k83Dual[] = {&kHz83, &kHz200, &kHz83_200};
constexpr MENU_TITLE k50Dual[] = {&kHz50, &kHz200, &kHz50_200};
constexpr U32 kDualValues[] = {0, 1, 5};
constexpr MENU_TITLE k83Pair[] = {&kHz83, &kHz200};
constexpr MENU_TITLE k50Pair[] = {&kHz50, &kHz200};
constexpr U32 kPairValues[] = {0, 1};
constexpr MENU_TITLE k455Single[] = {&kHz200};
constexpr U32 k455SingleValues[] = {1};
constexpr MENU_TITLE kChirpMedHigh[] = {&Medium_Frequency, &High_Frequency, &Medium_High_Frequency};
constexpr U32 kChirpMedHighValues[] = {12, 13, 16};
constexpr MENU_TITLE kChirpLowHigh[] = {&Low_Frequency, &High_Frequency, &Low_High_Frequency};
constexpr U32 kChirpLowHighValues[] = {11, 13, 15};
constexpr MENU_TITLE kChirpLowMed[] = {&Low_Frequency, &Medium_Frequency, &Low_Medium_Frequency};
constexpr U32 kChirpLowMedValues[] = {11, 12, 14};
constexpr MENU_TITLE kChirpHigh455[] = {&High_Frequency, &High455_Frequency};
constexpr U32 kChirpHigh455Values[] = {13, 17};

constexpr MENU_LIMITS kOffsetLimits[] = {{U_NONE, -10.0f, 10.0f, 1.0f}};

enum BEAM_GROUP { GROUP_NONE, GROUP_83, GROUP_50, GROUP_15, GROUP_23, GROUP_ICE };

bool is_one_of(U32 v, std::initializer_list<U32> set) {
  for (U32 s : set) {
    if (s == v) return true;
  }
  return false;
}

// Sorts transducers by the beams they can choose between. Ids without a choice, such as 19 to 21,
// fall to GROUP_NONE.
BEAM_GROUP group_of(U32 t) {
  if (is_one_of(t, {1, 2, 9, 10, 11, 17, 24, 26})) return GROUP_83;
  if (is_one_of(t, {4, 5, 8, 18, 22, 25})) return GROUP_50;
  if (t == 15) return GROUP_15;
  if (t == 23) return GROUP_23;
  if (t == ICE_TRANSDUCER) return GROUP_ICE;
  return GROUP_NONE;
}

CHOICES chirp_choices(BEAM_GROUP g) {
  switch (g) {
    case GROUP_83:
      return choices(kChirpMedHigh, kChirpMedHighValues);
    case GROUP_50:
      return choices(kChirpLowHigh, kChirpLowHighValues);
    case GROUP_15:
      return choices(kChirpHigh455, kChirpHigh455Values);
    case GROUP_23:
      return choices(kChirpLowMed, kChirpLowMedValues);
    default:
      // A count of 0 tells callers that there is no CHIRP band to choose and no selector to
      // register.
      return {nullptr, nullptr, 0};
  }
}

void write_band(U32 band) {
  sonar_svc::update_everything_u32(FOURCC("SCFT"), band, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The displayed CHIRP band after a switch: CHIRP off shows none; CHIRP on
// restores the saved band and keeps it when the transducer offers it.
void correct_chirp_band(U32 t, bool chirpOn) {
  // With CHIRP off the displayed band is overwritten, so turning CHIRP on again depends on the
  // copy in "SCMS".
  if (!chirpOn) {
    write_band(CHIRP_BAND_OFF);
    return;
  }
  U32 band = CHIRP_BAND_OFF;
  sonar_svc::fetch_u32(FOURCC("SCFT"), &band);
  // The saved band is used only when none is displayed; a band already in "SCFT" wins. If nothing
  // is saved, band stays 10, which no list contains, so the code below picks a default.
  if (band == CHIRP_BAND_OFF) {
    U32 saved = CHIRP_BAND_OFF;
    if (sonar_svc::fetch_u32(FOURCC("SCMS"), &saved)) {
      write_band(saved);
      band = saved;
    }
  }
  const CHOICES c = chirp_choices(group_of(t));
  if (c.count != 0) {
    for (U32 i = 0; i < c.count; ++i) {
      if (c.values[i] == band) return;
    }
    // The band is not offered by this transducer. Band 16 carried over to transducer 4, whose list
    // is 11, 13 and 15, becomes 13. Transducer 23 has no high band, so it falls back to medium.
    write_band(t == 23 ? CHIRP_BAND_MEDIUM : CHIRP_BAND_HIGH);
    return;
  }
  // These transducers have no choice list, so their one band is forced whatever was displayed or
  // saved. For ids not named here the displayed or restored band stands.
  if (t == 19) {
    write_band(CHIRP_BAND_LOW);
  } else if (t == 20) {
    write_band(CHIRP_BAND_MEDIUM);
  } else if (is_one_of(t, {21, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37})) {
    write_band(CHIRP_BAND_HIGH);
  }
}

void register_display_frequency(const CHOICES& c) {
  main_selector(&Display_Frequency_2D, &Sonar_Tab, MENU_BEAM_SELECT, FOURCC("SSSV"), c, M_BASIC);
}

// Removes all eight wordings, because the CHIRP or ice mode may have changed since the slider was
// registered and its old title is no longer known.
void remove_sensitivity_titles() {
  for (MENU_TITLE t : {&Gain_83kHz, &Sensitivity_83kHz, &Sensitivity_50kHz, &Gain_50kHz, &Medium_Gain_Offset,
                       &Medium_Sensitivity_Offset, &Low_Sensitivity_Offset, &Low_Gain_Offset}) {
    U_MENU_bUnregisterMainMenuItem(t, &Sonar_Tab);
  }
}

// One stored offset with four possible titles. The item is the same in each mode, so a trim set
// with CHIRP off still applies with CHIRP on.
struct SENSITIVITY {
  FOURCHARID item;
  MENU_TITLE plain, plainIce, chirp, chirpIce;
  MENU_PRIORITY plainPriority, chirpPriority;
};
void sensitivity(BOOLEAN bEnable, const SENSITIVITY& s) {
  remove_sensitivity_titles();
  // Disabling ends here, with the old slider already removed.
  if (!bEnable) return;
  BOOLEAN chirpOn = FALSE;
  sonar_svc::fetch_bool(FOURCC("SCFE"), &chirpOn);
  const bool ice = ice_mode();
  MENU_TITLE title = chirpOn ? (ice ? s.chirpIce : s.chirp) : (ice ? s.plainIce : s.plain);
  U_MENU_bRegisterMainSliderMenu(title, &Sonar_Tab, chirpOn ? s.chirpPriority : s.plainPriority, s.item, kOffsetLimits,
                                 nullptr, nullptr, nullptr, M_ADVANCED);
}

// Writes the low beam's frequency only if the model has that beam. Disabling leaves the last value
// in "CSFL".
void set_lf(BOOLEAN bEnable, U32 beamBit, U32 khz) {
  if (!bEnable) return;
  if ((S_TRANSDUCER_u32GetBeamsSupportedByModel() & beamBit) != 0) sonar_svc::update_u32(FOURCC("CSFL"), khz, P_NORMAL);
}

}  // namespace

void vMenu83kHzSensitivity(BOOLEAN bEnable) {
  sensitivity(bEnable, {FOURCC("SSS8"), &Sensitivity_83kHz, &Gain_83kHz, &Medium_Sensitivity_Offset,
                        &Medium_Gain_Offset, MENU_83KHZ_SENSITIVITY, MENU_MED_SENSITIVITY});
}

void vMenu50kHzSensitivity(BOOLEAN bEnable) {
  sensitivity(bEnable, {FOURCC("SSS5"), &Sensitivity_50kHz, &Gain_50kHz, &Low_Sensitivity_Offset, &Low_Gain_Offset,
                        MENU_50KHZ_SENSITIVITY, MENU_LOW_SENSITIVITY});
}

void vMenuBeam83kHzSelect(BOOLEAN bEnable) {
  if (bEnable) {
    register_display_frequency(choices(k83Dual, kDualValues));
  } else {
    U_MENU_bUnregisterMainMenuItem(&Display_Frequency_2D, &Sonar_Tab);
  }
}

void vMenuBeam50kHzSelect(BOOLEAN bEnable) {
  if (bEnable) {
    register_display_frequency(choices(k50Dual, kDualValues));
  } else {
    U_MENU_bUnregisterMainMenuItem(&Display_Frequency_2D, &Sonar_Tab);
  }
}

// Transducers 17 and 18 choose between single beams here, without the combined entry. Others get
// the lone 200 kHz entry if the model has a 455 kHz 2D beam; without one the menu is left
// untouched, for enable and disable alike.
void vMenuBeam200kHzSelect(BOOLEAN bEnable) {
  const U32 t = selected_transducer();
  CHOICES c{nullptr, nullptr, 0};
  if (t == 17) {
    c = choices(k83Pair, kPairValues);
  } else if (t == 18) {
    c = choices(k50Pair, kPairValues);
  } else if ((S_TRANSDUCER_u32GetBeamsSupportedByModel() & BEAM_MASK_2D_455KHZ) != 0) {
    c = choices(k455Single, k455SingleValues);
  } else {
    return;
  }
  if (bEnable) {
    register_display_frequency(c);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Display_Frequency_2D, &Sonar_Tab);
  }
}

void vSetLFBeam83kHz(BOOLEAN bEnable) { set_lf(bEnable, BEAM_MASK_2D_83KHZ, 83); }
void vSetLFBeam50kHz(BOOLEAN bEnable) { set_lf(bEnable, BEAM_MASK_2D_50KHZ, 50); }
void vSetLFBeamNone(BOOLEAN bEnable) {
  if (bEnable) sonar_svc::update_u32(FOURCC("CSFL"), 83, P_NORMAL);
}

void S_TRANSDUCER_vUpdateBeamSelect(U8 u8Transducer) {
  const U32 t = u8Transducer;
  BOOLEAN capable = FALSE;
  BOOLEAN chirpOn = FALSE;
  sonar_svc::fetch_bool(FOURCC("SCHC"), &capable);
  sonar_svc::fetch_bool(FOURCC("SCFE"), &chirpOn);
  U_MENU_bUnregisterMainMenuItem(&Display_Frequency_2D, &Sonar_Tab);
  U_MENU_bUnregisterMainMenuItem(&CHIRP_Display_Frequency_2D, &Sonar_Tab);
  // Must come before the selector on "SCFT" is registered below, so that the selector starts from
  // a band in its list.
  correct_chirp_band(t, chirpOn == TRUE);
  const BEAM_GROUP g = group_of(t);
  if (g == GROUP_83) vMenu83kHzSensitivity(TRUE);
  if (g == GROUP_50) vMenu50kHzSensitivity(TRUE);
  if (chirpOn) {
    const CHOICES c = chirp_choices(g);
    if (c.count != 0)
      main_selector(&CHIRP_Display_Frequency_2D, &Sonar_Tab, MENU_BEAM_SELECT, FOURCC("SCFT"), c, M_BASIC);
  } else if (g == GROUP_83) {
    register_display_frequency(choices(k83Dual, kDualValues));
  } else if (g == GROUP_50) {
    register_display_frequency(choices(k50Dual, kDualValues));
  }
  // The ice transducer has no beam choice; it gets the cone angle instead, and the CHIRP
  // interference rejection item only while CHIRP is on.
  if (g == GROUP_ICE) {
    register_cone_angle();
    if (chirpOn) {
      register_chirp_ir();
    } else {
      remove_hot_all(&CHIRP_IR);
    }
  }
  // Also rebuilds the CHIRP frequency sliders, which depend on the same transducer and mode.
  if (capable) vMenuChirpSelect(TRUE);
}
