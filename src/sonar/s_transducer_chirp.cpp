// CHIRP configuration: the factory bands per transducer, the "CHIRP
// Configuration" sub-menu of the setup tab with its band sliders, the CHIRP
// on/off selectors and the display-frequency selectors of the imaging beams.
//
// Every rebuild first removes what it may have registered (and closes the
// open menu when it is the one being rebuilt), so repeated calls leave one
// copy.
#include <atomic>

#include "runtime/l_sema.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_chirp.h"
#include "sonar/s_transducer_menu_util.h"
#include "sonar/sonar_hooks.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"

using namespace sonar_text;
using namespace sonar_menu;

namespace {

// Makes vMenuChirpConfig idempotent: a second enable returns at once, and a disable without a
// registered menu does nothing.
std::atomic<bool> s_bChirpConfigMenuRegistered{false};
std::atomic<bool> s_bChirpMenusRegistered{false};
// Written by S_TRANSDUCER_vUpdateICEMenus. vMenuChirpConfig offers its menu only while this is
// IR_Setting_Off, so the starting value matters: the menu waits until another setting has been
// stored.
std::atomic<U32> s_eInterferenceRejection{IR_Setting1};

constexpr MENU_TITLE kOffOn[] = {&Off, &On};
constexpr U32 kOffOnValues[] = {0, 1};

// A missing item reads the same as a stored FALSE. The array parameter accepts only four-character
// names, as a literal of any other length does not compile.
bool fetch_flag(const char (&name)[5]) {
  BOOLEAN b = FALSE;
  return sonar_svc::fetch_bool(FOURCC(name), &b) && b;
}
// The fallback stands in only for a missing item; a stored 0 is returned as 0.
U32 fetch_or(const char (&name)[5], U32 fallback) {
  U32 v = 0;
  return sonar_svc::fetch_u32(FOURCC(name), &v) ? v : fallback;
}
bool is_one_of(U32 v, std::initializer_list<U32> set) {
  for (U32 s : set) {
    if (s == v) return true;
  }
  return false;
}
bool composite_mode() { return SONAR_hooks().compositeDIMode() == TRUE; }

// Closes every menu when the given sub-menu is the one open.
void close_if_open(MENU_TITLE subMenu) {
  // Compares title addresses, so it works only with the same title object that was registered.
  if (T_MENU_aGetActiveMenuTitle() == subMenu) U_MENU_vClearMenus();
}
// Stricter than close_if_open: "CMNU" must also say that a first-level sub-menu is showing. The
// rebuild functions use it for the sub-menus under CHIRP_Config.
void close_if_open_at_level(MENU_TITLE subMenu) {
  const U32 menu = fetch_or("CMNU", 0);
  if (menu == MAIN_SUB_MENU_1 && T_MENU_aGetActiveMenuTitle() == subMenu) {
    sonar_svc::log("[%d]%s: u32CurrentMenu %d, clear menu\n", __LINE__, __func__, static_cast<int>(menu));
    U_MENU_vClearMenus();
  }
}

// The title does double duty: it is the text shown and the key by which remove_pair finds the
// slider again.
struct SLIDER {
  MENU_TITLE title;
  MENU_PRIORITY priority;
  FOURCHARID item;
};
// A start and end slider sharing one limits entry.
struct PAIR {
  SLIDER start;
  SLIDER end;
};

constexpr PAIR kLowPair = {{&Low_Start, MENU_CHIRP_LOW_FREQ_LOW, FOURCC("SCLL")},
                           {&Low_End, MENU_CHIRP_LOW_FREQ_HIGH, FOURCC("SCLU")}};
constexpr PAIR kMediumPair = {{&Medium_Start, MENU_CHIRP_MED_FREQ_LOW, FOURCC("SCML")},
                              {&Medium_End, MENU_CHIRP_MED_FREQ_HIGH, FOURCC("SCMU")}};
constexpr PAIR kHighPair = {{&High_Start, MENU_CHIRP_HIGH_FREQ_LOW, FOURCC("SCHL")},
                            {&High_End, MENU_CHIRP_HIGH_FREQ_HIGH, FOURCC("SCHU")}};
constexpr PAIR k455Pair = {{&High455_Start, MENU_CHIRP_455_HIGH_FREQ_LOW, FOURCC("SCTL")},
                           {&High455_End, MENU_CHIRP_455_HIGH_FREQ_HIGH, FOURCC("SCTU")}};
constexpr PAIR kIce15Pair = {{&Ice15_Start, MENU_CHIRP_ICE_15_FREQ_LOW, FOURCC("SCF1")},
                             {&Ice15_End, MENU_CHIRP_ICE_15_FREQ_HIGH, FOURCC("SCF2")}};
constexpr PAIR kIce21Pair = {{&Ice21_Start, MENU_CHIRP_ICE_21_FREQ_LOW, FOURCC("SCF3")},
                             {&Ice21_End, MENU_CHIRP_ICE_21_FREQ_HIGH, FOURCC("SCF4")}};
constexpr PAIR kIce1521Pair = {{&Ice1521_Start, MENU_CHIRP_ICE_15_21_FREQ_LOW, FOURCC("SCF5")},
                               {&Ice1521_End, MENU_CHIRP_ICE_15_21_FREQ_HIGH, FOURCC("SCF6")}};
// Edits the same two items as kIce1521Pair under other titles. The ice transducer shows that pair
// beside its two narrower ones, while transducers with only the full band show this one.
constexpr PAIR kFullPair = {{&Full_Start, MENU_CHIRP_ICE_15_21_FREQ_LOW, FOURCC("SCF5")},
                            {&Full_End, MENU_CHIRP_ICE_15_21_FREQ_HIGH, FOURCC("SCF6")}};
// Each pair that S_TRANSDUCER_vUpdateChirpFreqMenu can add has to be listed here. A pair left out
// would keep its sliders after a switch to a transducer that does not have that band.
constexpr PAIR k2DPairs[] = {kLowPair,   kMediumPair, kHighPair,    k455Pair,
                             kIce15Pair, kIce21Pair,  kIce1521Pair, kFullPair};

constexpr PAIR kDI455 = {{&DI455_Start, MENU_CHIRP_IMAG_455_FREQ_LOW, FOURCC("SC4L")},
                         {&DI455_End, MENU_CHIRP_IMAG_455_FREQ_HIGH, FOURCC("SC4U")}};
constexpr PAIR kDI800 = {{&DI800_Start, MENU_CHIRP_IMAG_800_FREQ_LOW, FOURCC("SC8L")},
                         {&DI800_End, MENU_CHIRP_IMAG_800_FREQ_HIGH, FOURCC("SC8U")}};
constexpr PAIR kDIVexa = {{&DIVexa_Start, MENU_CHIRP_IMAG_1200_FREQ_LOW, FOURCC("SC1L")},
                          {&DIVexa_End, MENU_CHIRP_IMAG_1200_FREQ_HIGH, FOURCC("SC1U")}};
constexpr PAIR kSI455 = {{&SI455_Start, MENU_CHIRP_IMAG_455_FREQ_LOW, FOURCC("SCEL")},
                         {&SI455_End, MENU_CHIRP_IMAG_455_FREQ_HIGH, FOURCC("SCEU")}};
constexpr PAIR kSI800 = {{&SI800_Start, MENU_CHIRP_IMAG_800_FREQ_LOW, FOURCC("SCFL")},
                         {&SI800_End, MENU_CHIRP_IMAG_800_FREQ_HIGH, FOURCC("SCFU")}};
constexpr PAIR kSIVexa = {{&SIVexa_Start, MENU_CHIRP_IMAG_1200_FREQ_LOW, FOURCC("SCAL")},
                          {&SIVexa_End, MENU_CHIRP_IMAG_1200_FREQ_HIGH, FOURCC("SCAU")}};
// Same items as kSI455, so in composite mode the imaging sliders edit the side-imaging band and
// the values carry over when the mode changes.
constexpr PAIR kImg455 = {{&Img455_Start, MENU_CHIRP_IMAG_455_FREQ_LOW, FOURCC("SCEL")},
                          {&Img455_End, MENU_CHIRP_IMAG_455_FREQ_HIGH, FOURCC("SCEU")}};
constexpr PAIR kImg800 = {{&Img800_Start, MENU_CHIRP_IMAG_800_FREQ_LOW, FOURCC("SCFL")},
                          {&Img800_End, MENU_CHIRP_IMAG_800_FREQ_HIGH, FOURCC("SCFU")}};
constexpr PAIR kM455 = {{&M455_Start, MENU_CHIRP_IMAG_455_FREQ_LOW, FOURCC("SM4L")},
                        {&M455_End, MENU_CHIRP_IMAG_455_FREQ_HIGH, FOURCC("SM4U")}};
constexpr PAIR kMVexa = {{&MVexa_Start, MENU_CHIRP_IMAG_1200_FREQ_LOW, FOURCC("SM1L")},
                         {&MVexa_End, MENU_CHIRP_IMAG_1200_FREQ_HIGH, FOURCC("SM1U")}};

// Band limits in kHz (1.2 MHz bands in MHz).
constexpr MENU_LIMITS khz(float lo, float hi) { return {U_NONE, lo, hi, 1.0f}; }
// Arrays of one entry, because registration takes a pointer to the limits. They have static
// storage, so the pointer stays valid after the registering function returns.
constexpr MENU_LIMITS kMedium75to95[] = {khz(75, 95)};
constexpr MENU_LIMITS kHigh175to225[] = {khz(175, 225)};
constexpr MENU_LIMITS kLow40to60[] = {khz(40, 60)};
constexpr MENU_LIMITS kHigh180to220[] = {khz(180, 220)};
constexpr MENU_LIMITS kHigh185to225[] = {khz(185, 225)};
constexpr MENU_LIMITS k455_440to490[] = {khz(440, 490)};
constexpr MENU_LIMITS kLow28to75[] = {khz(28, 75)};
constexpr MENU_LIMITS kMedium75to155[] = {khz(75, 155)};
constexpr MENU_LIMITS kHigh130to250[] = {khz(130, 250)};
constexpr MENU_LIMITS kIce170to250[] = {khz(170, 250)};
constexpr MENU_LIMITS kIce130to210[] = {khz(130, 210)};
constexpr MENU_LIMITS kIce140to240[] = {khz(140, 240)};

// Limits of the imaging sliders, one set per user level. The 360 beam has its own 455 kHz entry
// because its normal range starts at 405 rather than 400 kHz.
struct IMAGING_LIMITS_SET {
  MENU_LIMITS l455[1];
  MENU_LIMITS l455_360[1];
  MENU_LIMITS l800[1];
  MENU_LIMITS l1200[1];
};
constexpr IMAGING_LIMITS_SET kImagingNormal = {
    {khz(400, 535)}, {khz(405, 535)}, {khz(780, 860)}, {{U_NONE, 1.0f, 1.3f, 0.001f}}};
constexpr IMAGING_LIMITS_SET kImagingSuperUser = {
    {khz(400, 600)}, {khz(400, 600)}, {khz(700, 900)}, {{U_NONE, 0.8f, 2.0f, 0.001f}}};
// Evaluated at each rebuild, so a change of user level reaches the sliders only when their
// sub-menu is next built.
const IMAGING_LIMITS_SET& imaging_limits() { return super_user() ? kImagingSuperUser : kImagingNormal; }

// Start and end get the same limits, so each of the two sliders can travel over the whole range.
void add_pair(const PAIR& p, MENU_TITLE subMenu, const MENU_LIMITS* limits, MENU_USER_LEVEL level) {
  for (const SLIDER& s : {p.start, p.end}) {
    U_MENU_bRegisterSubMenuSliderMenu(s.title, subMenu, nullptr, s.priority, s.item, limits, nullptr, nullptr, nullptr,
                                      level);
  }
}
void remove_pair(const PAIR& p, MENU_TITLE subMenu) {
  U_MENU_bUnregisterSubMenuItem(subMenu, p.start.title);
  U_MENU_bUnregisterSubMenuItem(subMenu, p.end.title);
}
// The sub-menu itself is for advanced users, whatever level its sliders are given.
void add_sub_menu(MENU_TITLE subMenu, MENU_PRIORITY priority) {
  U_MENU_bRegisterSubMenuSubMenu(subMenu, &CHIRP_Config, nullptr, priority, nullptr, nullptr, nullptr, 0, M_ADVANCED);
}

// Tries all pairs without asking which were registered, so it needs no memory of the previous
// transducer. The sliders go first and the entry that holds them last.
void remove_2d_spectrum() {
  for (const PAIR& p : k2DPairs) remove_pair(p, &Chirp_Frequencies);
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &Chirp_Frequencies);
}
// This is the composite-mode sub-menu. Both the DI and the SI rebuild remove it, but only the SI
// rebuild registers it.
void remove_imaging_spectrum() {
  remove_pair(kImg455, &CHIRP_Imaging_Spectrum);
  remove_pair(kImg800, &CHIRP_Imaging_Spectrum);
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &CHIRP_Imaging_Spectrum);
}
void remove_di_spectrum() {
  for (const PAIR& p : {kDI455, kDI800, kDIVexa}) remove_pair(p, &CHIRP_Imaging_DI_Spectrum);
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &CHIRP_Imaging_DI_Spectrum);
}
void remove_si_spectrum() {
  for (const PAIR& p : {kSI455, kSI800, kSIVexa}) remove_pair(p, &CHIRP_Imaging_SI_Spectrum);
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &CHIRP_Imaging_SI_Spectrum);
}
void remove_360_spectrum() {
  remove_pair(kM455, &Spectrum_360);
  remove_pair(kMVexa, &Spectrum_360);
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &Spectrum_360);
}

// ---- Factory bands ----
void write_khz(const char (&name)[5], U32 khz) {
  // Factory bands are stored without expiry and with a frequency dimension, unlike the plain
  // updates used for selections such as "SSSV".
  sonar_svc::update_everything_u32(FOURCC(name), khz, P_NORMAL, D_FREQUENCY, nullptr, DB_NEVER_EXPIRES);
}
void write_band(const char (&lo)[5], const char (&hi)[5], U32 l, U32 h) {
  write_khz(lo, l);
  write_khz(hi, h);
}
// The 1.2 MHz bands are floats in MHz, since their bounds, such as 1.275, are finer than whole
// units of that scale. Mixing them up with write_band would store a wrong unit.
void write_mhz_band(const char (&lo)[5], const char (&hi)[5], float l, float h) {
  sonar_svc::update_everything_float(FOURCC(lo), l, P_NORMAL, D_FREQUENCY_MHZ, nullptr, DB_NEVER_EXPIRES);
  sonar_svc::update_everything_float(FOURCC(hi), h, P_NORMAL, D_FREQUENCY_MHZ, nullptr, DB_NEVER_EXPIRES);
}

// Each array is {lower, upper}. The initialisers below are positional: the three DI bands come
// first, then the three SI bands.
struct IMAGING_BANDS {
  U32 di455[2], di800[2];
  float di1200[2];
  U32 si455[2], si800[2];
  float si1200[2];
};
// Where a transducer has both beams, the bands may differ between them: 33 narrows 455 kHz to 440
// to 500 for DI and keeps 420 to 520 for SI, while 34 does the reverse. Any id not named gets the
// common set, even if it has no imaging beam.
IMAGING_BANDS imaging_bands(U32 t) {
  if (t == 30 || t == 35) return {{420, 520}, {800, 860}, {1.1f, 1.2f}, {420, 520}, {790, 850}, {1.15f, 1.275f}};
  if (t == 31 || t == 36) return {{420, 520}, {800, 860}, {1.1f, 1.2f}, {405, 505}, {780, 840}, {1.05f, 1.175f}};
  if (t == 33) return {{440, 500}, {790, 850}, {1.075f, 1.15f}, {420, 520}, {790, 850}, {1.15f, 1.275f}};
  if (t == 34) return {{420, 520}, {790, 850}, {1.15f, 1.275f}, {440, 500}, {790, 850}, {1.075f, 1.15f}};
  if (t == 37) return {{420, 520}, {790, 850}, {1.075f, 1.175f}, {400, 500}, {790, 850}, {1.025f, 1.125f}};
  return {{420, 520}, {790, 850}, {1.15f, 1.275f}, {420, 520}, {790, 850}, {1.15f, 1.275f}};
}

}  // namespace

INTERFERENCE_REJECTION S_TRANSDUCER_eInterferenceRejection() {
  return static_cast<INTERFERENCE_REJECTION>(s_eInterferenceRejection.load());
}

// Runs as the action of the Local_CHIRP_Reset item. Bands are written for each frequency whether
// or not the transducer has it, so nothing from an earlier transducer survives. Later writes to
// the same item win, which the high band below relies on.
void S_TRANSDUCER_vChirpConfigReset() {
  // Without a stored transducer the id is 0, which takes the general defaults.
  const U32 t = fetch_or("SSTS", 0);
  write_band("SCLL", "SCLU", 40, 60);
  write_band("SCML", "SCMU", 75, 95);
  if (is_one_of(t, {4, 5, 8, 18})) {
    write_band("SCHL", "SCHU", 180, 220);
  } else if (t == 15) {
    write_band("SCHL", "SCHU", 185, 225);
  } else {
    write_band("SCHL", "SCHU", 175, 225);
  }
  if (t <= 18) {
    write_band("SCTL", "SCTU", 440, 490);
  } else {
    write_band("SCTL", "SCTU", 410, 500);
  }
  // Transducer 32 is left out on purpose of the range test. For the others the high band written
  // above is only provisional and is replaced in this block.
  if ((t >= 27 && t <= 31) || (t >= 33 && t <= 37)) {
    const U32 rejection = fetch_or("SICR", 0);
    // Selects the 200 kHz beam (1) and the high CHIRP band (13), the only band these transducers
    // work with.
    sonar_svc::update_u32(FOURCC("SSSV"), 1, P_NORMAL);
    sonar_svc::update_u32(FOURCC("SCFT"), 13, P_NORMAL);
    write_band("SCF1", "SCF2", 180, 240);
    write_band("SCF3", "SCF4", 140, 200);
    write_band("SCF5", "SCF6", 150, 220);
    // Only the ice transducer looks at interference rejection, and only when it is not 0.
    // Otherwise "SICA" picks the high band, repeating one of the three bands just stored: 1 gives
    // 140 to 200, 2 gives 180 to 240 and any other value 150 to 220.
    if (t != ICE_TRANSDUCER || rejection == 0) {
      switch (fetch_or("SICA", 0)) {
        case 1:
          write_band("SCHL", "SCHU", 140, 200);
          break;
        case 2:
          write_band("SCHL", "SCHU", 180, 240);
          break;
        default:
          write_band("SCHL", "SCHU", 150, 220);
          break;
      }
    } else {
      // A rejection setting narrows the CHIRP band, so 2D CHIRP is switched on with it.
      sonar_svc::update_u32(FOURCC("SCFE"), 1, P_NORMAL);
      static constexpr U32 kByRejection[][2] = {{140, 240}, {210, 240}, {135, 175}, {220, 250},
                                                {140, 180}, {215, 245}, {130, 170}};
      // Setting 3 gives 220 to 250 kHz, whatever "SICA" says. Row 0 serves only settings above 6,
      // because 0 itself took the branch above; the check keeps the index inside the table.
      const U32* band = kByRejection[rejection <= 6 ? rejection : 0];
      write_band("SCHL", "SCHU", band[0], band[1]);
      sonar_svc::log("[%d]%s: SCHU to %d\n", __LINE__, __func__, static_cast<int>(band[1]));
    }
  }
  const IMAGING_BANDS b = imaging_bands(t);
  write_band("SC2L", "SC2U", 210, 300);
  write_band("SC4L", "SC4U", b.di455[0], b.di455[1]);
  write_band("SC8L", "SC8U", b.di800[0], b.di800[1]);
  write_mhz_band("SC1L", "SC1U", b.di1200[0], b.di1200[1]);
  write_band("SCBL", "SCBU", 210, 300);
  write_band("SCEL", "SCEU", b.si455[0], b.si455[1]);
  write_band("SCFL", "SCFU", b.si800[0], b.si800[1]);
  write_mhz_band("SCAL", "SCAU", b.si1200[0], b.si1200[1]);
  // All three modes are switched on without asking for the capability; the menu code tests
  // capability and mode together before it offers bands.
  sonar_svc::update_everything_u32(FOURCC("SCFE"), TRUE, P_NORMAL, D_UNKNOWN, Chirp_Mode_2D, DB_NEVER_EXPIRES);
  sonar_svc::update_everything_u32(FOURCC("SCIE"), TRUE, P_NORMAL, D_UNKNOWN, DI_CHIRP_Mode, DB_NEVER_EXPIRES);
  sonar_svc::update_everything_u32(FOURCC("SCJE"), TRUE, P_NORMAL, D_UNKNOWN, SI_CHIRP_Mode, DB_NEVER_EXPIRES);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Builds or tears down the whole configuration menu. Enabling is a request: if the conditions
// below do not hold, the call takes the tear-down path just as a disable would.
void vMenuChirpConfig(BOOLEAN bEnable) {
  const bool capable2D = fetch_flag("SCHC");
  const bool capableSI = fetch_flag("SCJC");
  // In composite mode the DI capability follows the SI one, and "SCIC" is not consulted.
  const bool capableDI = composite_mode() ? capableSI : fetch_flag("SCIC");
  const U32 t = fetch_or("SSTS", 0);
  const U32 module = fetch_or("SSMS", 0);
  sonar_svc::log("[%d]%s: bChirpCapable2D %d, bChirpCapableDI %d, bChirpCapableSI %d\n", __LINE__, __func__, capable2D,
                 capableDI, capableSI);
  // One capable beam type is enough, but interference rejection must be off, because its settings
  // fix the band themselves.
  if (bEnable && S_TRANSDUCER_eInterferenceRejection() == IR_Setting_Off && (capable2D || capableDI || capableSI)) {
    // Contents are not refreshed here; after a transducer or mode change the update functions
    // below do that.
    if (s_bChirpConfigMenuRegistered) return;
    sonar_svc::log("[%d]%s: setup config config menu\n", __LINE__, __func__);
    // The parent has to exist before the three calls that hang their sub-menus under it.
    U_MENU_bRegisterMainSubMenu(&CHIRP_Config, &UI_Setup, MENU_CHIRP_CONFIG, nullptr, nullptr, nullptr, 0, M_ADVANCED);
    // DI goes before SI. The DI rebuild removes the composite sub-menu that the SI rebuild
    // registers, so the other order would lose it.
    S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(t);
    S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(t);
    S_TRANSDUCER_vUpdateChirpImaging360FreqMenu(module);
    U_MENU_bRegisterSubMenuActionMenu(&Local_CHIRP_Reset, &CHIRP_Config, nullptr, MENU_LOCAL_CHIRP_CONFIG_RESET,
                                      S_TRANSDUCER_vChirpConfigReset, FALSE, M_ADVANCED);
    s_bChirpConfigMenuRegistered = true;
    return;
  }
  if (!s_bChirpConfigMenuRegistered) return;
  sonar_svc::log("[%d]%s: tear down config config menu\n", __LINE__, __func__);
  // Closed before its entries go, so that the user is not left in a menu whose items are being
  // removed.
  close_if_open(&CHIRP_Config);
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &Imaging_CHIRP_Mode);
  remove_2d_spectrum();
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &DI_CHIRP_Mode);
  remove_imaging_spectrum();
  remove_di_spectrum();
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &SI_CHIRP_Mode);
  remove_si_spectrum();
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &Local_CHIRP_Reset);
  // The entry in the setup tab goes last, once the items under it have been taken out.
  U_MENU_bUnregisterMainMenuItem(&CHIRP_Config, &UI_Setup);
  s_bChirpConfigMenuRegistered = false;
}

void S_TRANSDUCER_vUpdateChirpConfigMenu() {
  // Passing TRUE can still remove the menu, if rejection was switched on or the last capability
  // was lost.
  sonar_svc::log("[%d]%s: call vMenuChirpConfig(%d)\n", __LINE__, __func__, TRUE);
  vMenuChirpConfig(TRUE);
}

void vMenuChirpSelect(BOOLEAN bEnable) {
  // Playback leaves the registered items as they are, on disable too.
  if (in_playback()) return;
  U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &Chirp_Mode_2D);
  s_bChirpMenusRegistered = false;
  // The switch needs the capability as well as the request. Without either it stays removed, while
  // the frequency sliders below are still rebuilt.
  if (bEnable && fetch_flag("SCHC")) {
    U_MENU_bRegisterSubMenuSelectorMenu(&Chirp_Mode_2D, &CHIRP_Config, nullptr, MENU_SONAR_CHIRP_MODE, FOURCC("SCFE"),
                                        2, kOffOn, kOffOnValues, M_ADVANCED);
    s_bChirpMenusRegistered = true;
  }
  sonar_svc::log("[%d]%s: call S_TRANSDUCER_vUpdateChirpFreqMenu\n", __LINE__, __func__);
  // Depends on "SCFE" and not on bEnable, so the sliders stay available while the stored mode is
  // on.
  S_TRANSDUCER_vUpdateChirpFreqMenu();
}

// Offers the on/off switch of imaging CHIRP. All three wordings are removed first, since the
// previous transducer may have used another one.
void vMenuImagingChirpSelect(BOOLEAN bEnable) {
  for (MENU_TITLE t : {&Imaging_CHIRP_Mode, &DI_CHIRP_Mode, &SI_CHIRP_Mode}) {
    U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, t);
  }
  if (in_playback() || !bEnable || !fetch_flag("SCIC")) return;
  // If no transducer is stored, the default one is assumed. It is in neither list, so no switch is
  // registered.
  const U32 t = fetch_or("SSTS", DEFAULT_TRANSDUCER);
  MENU_TITLE title = nullptr;
  // The two lists differ only in wording: these ids speak of down imaging, the next ones of
  // imaging in general. Both titles switch the same item, "SCIE".
  if (is_one_of(t, {15, 17, 18, 26, 28, 30, 31, 33, 35, 36, 37})) {
    title = &DI_CHIRP_Mode;
  } else if (is_one_of(t, {5, 9, 10, 16, 25, 34, 38})) {
    title = &Imaging_CHIRP_Mode;
  } else {
    return;
  }
  U_MENU_bRegisterSubMenuSelectorMenu(title, &CHIRP_Config, nullptr, MENU_SONAR_CHIRP_DI_IMAGING_MODE, FOURCC("SCIE"),
                                      2, kOffOn, kOffOnValues, M_ADVANCED);
}

void S_TRANSDUCER_vUpdateChirpFreqMenu() {
  close_if_open_at_level(&Chirp_Frequencies);
  remove_2d_spectrum();
  // The old sliders are already gone here, so with CHIRP off or in playback the sub-menu simply
  // disappears.
  if (!fetch_flag("SCFE") || in_playback()) return;
  const U32 t = fetch_or("SSTS", 0);
  sonar_svc::log("[%d]%s: u32CurrentTransducer %d\n", __LINE__, __func__, static_cast<int>(t));
  add_sub_menu(&Chirp_Frequencies, MENU_CHIRP_FREQ_SELECT);
  // The sliders are registered at basic level although the sub-menu around them is advanced.
  const auto add = [](const PAIR& p, const MENU_LIMITS* l) { add_pair(p, &Chirp_Frequencies, l, M_BASIC); };
  // Each branch offers the bands its transducers can sweep. Transducer 9 gets medium 75 to 95 and
  // high 175 to 225, while 24 gets the wider 75 to 155 and 130 to 250 for the same two items.
  if (is_one_of(t, {1, 2, 9, 10, 11, 17, 26})) {
    add(kMediumPair, kMedium75to95);
    add(kHighPair, kHigh175to225);
  } else if (is_one_of(t, {4, 5, 8, 18, 25})) {
    add(kLowPair, kLow40to60);
    add(kHighPair, kHigh180to220);
  } else if (t == 15) {
    add(kHighPair, kHigh185to225);
    add(k455Pair, k455_440to490);
  } else if (t == 19) {
    add(kLowPair, kLow28to75);
  } else if (t == 20) {
    add(kMediumPair, kMedium75to155);
  } else if (t == 21) {
    add(kHighPair, kHigh130to250);
  } else if (t == 22) {
    add(kLowPair, kLow28to75);
    add(kHighPair, kHigh130to250);
  } else if (t == 23) {
    add(kLowPair, kLow28to75);
    add(kMediumPair, kMedium75to155);
  } else if (t == 24) {
    add(kMediumPair, kMedium75to155);
    add(kHighPair, kHigh130to250);
  } else if (t == ICE_TRANSDUCER) {
    // Three ranges, one pair of items each, matching the three bands that the reset stores in
    // "SCF1" to "SCF6".
    add(kIce15Pair, kIce170to250);
    add(kIce21Pair, kIce130to210);
    add(kIce1521Pair, kIce140to240);
  } else if ((t >= 28 && t <= 31) || (t >= 33 && t <= 37)) {
    add(kFullPair, kIce140to240);
  } else {
    // Nothing to narrow: no empty sub-menu stays.
    U_MENU_bUnregisterSubMenuItem(&CHIRP_Config, &Chirp_Frequencies);
  }
}

void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 t) {
  close_if_open_at_level(&CHIRP_Imaging_DI_Spectrum);
  const U32 state = system_state();
  const bool capable = fetch_flag("SCIC");
  const bool mode = fetch_flag("SCIE");
  // The composite sub-menu is dropped as well, so a switch out of composite mode leaves no stale
  // copy beside the DI one.
  remove_imaging_spectrum();
  remove_di_spectrum();
  // Comes before the mode test: with "SCIE" off the bands vanish, but the switch must remain so
  // that it can be turned on again.
  vMenuImagingChirpSelect(TRUE);
  if (!capable || !mode || state == STATE_PLAYBACK) {
    sonar_svc::log("[%d]%s: return here bChirpCapable %d bChirpMode %d eState %d\n", __LINE__, __func__, capable, mode,
                   static_cast<int>(state));
    return;
  }
  // The same ids that get the DI wording in vMenuImagingChirpSelect.
  if (!is_one_of(t, {15, 17, 18, 26, 28, 30, 31, 33, 35, 36, 37})) return;
  const IMAGING_LIMITS_SET& l = imaging_limits();
  U_MENU_bRegisterSubMenuSubMenu(&CHIRP_Imaging_DI_Spectrum, &CHIRP_Config, nullptr, MENU_CHIRP_DI_IMAG_FREQ_SELECT,
                                 nullptr, nullptr, nullptr, 0, M_ADVANCED);
  add_pair(kDI455, &CHIRP_Imaging_DI_Spectrum, l.l455, M_ADVANCED);
  // Transducer 33 has no 800 kHz sliders and shows 455 kHz and 1.2 MHz only, while 15, 17 and 18
  // show 455 and 800 kHz.
  if (t != 33) add_pair(kDI800, &CHIRP_Imaging_DI_Spectrum, l.l800, M_ADVANCED);
  if (is_one_of(t, {26, 28, 30, 31, 33, 35, 36, 37}))
    add_pair(kDIVexa, &CHIRP_Imaging_DI_Spectrum, l.l1200, M_ADVANCED);
}

void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 t) {
  close_if_open_at_level(&CHIRP_Imaging_SI_Spectrum);
  close_if_open_at_level(&CHIRP_Imaging_Spectrum);
  const U32 state = system_state();
  const bool capable = fetch_flag("SCJC");
  const bool mode = fetch_flag("SCJE");
  remove_imaging_spectrum();
  remove_si_spectrum();
  vMenuImagingChirpSelect(TRUE);
  if (!capable || !mode || state == STATE_PLAYBACK) {
    sonar_svc::log("[%d]%s: return here bChirpCapable %d bChirpMode %d eState %d\n", __LINE__, __func__, capable, mode,
                   static_cast<int>(state));
    return;
  }
  const bool composite = composite_mode();
  // Every transducer with SI bands has the 455 kHz one, so with455 also decides whether there is a
  // sub-menu at all.
  bool with455 = false, with800 = false, withVexa = false;
  if (is_one_of(t, {9, 25, 34})) with455 = true;
  if (t == 10) with455 = with800 = true;
  if (is_one_of(t, {26, 31, 36, 37})) with455 = with800 = withVexa = true;
  if (t == 34) withVexa = true;
  // Composite mode leaves these four only 455 kHz: transducer 26 has three bands outside it and
  // one inside, while 10 keeps both of its bands.
  if (composite && is_one_of(t, {26, 31, 36, 37})) with800 = withVexa = false;
  if (!with455) return;
  const IMAGING_LIMITS_SET& l = imaging_limits();
  // The title decides which remove function clears the sub-menu later; both run at the top, so a
  // change of mode is covered.
  MENU_TITLE sub = composite ? &CHIRP_Imaging_Spectrum : &CHIRP_Imaging_SI_Spectrum;
  U_MENU_bRegisterSubMenuSubMenu(sub, &CHIRP_Config, nullptr,
                                 composite ? MENU_CHIRP_IMAG_FREQ_SELECT : MENU_CHIRP_SI_IMAG_FREQ_SELECT, nullptr,
                                 nullptr, nullptr, 0, M_ADVANCED);
  add_pair(composite ? kImg455 : kSI455, sub, l.l455, M_ADVANCED);
  if (with800) add_pair(composite ? kImg800 : kSI800, sub, l.l800, M_ADVANCED);
  if (withVexa) add_pair(kSIVexa, sub, l.l1200, M_ADVANCED);
}

// The argument is the module id from "SSMS", not the sonar transducer. Only 38 and 39 have bands,
// and 39 has no 1.2 MHz pair.
void S_TRANSDUCER_vUpdateChirpImaging360FreqMenu(U32 m) {
  sonar_svc::log("[%d]%s: u32Transducer %d\n", __LINE__, __func__, static_cast<int>(m));
  close_if_open_at_level(&Spectrum_360);
  remove_360_spectrum();
  vMenuImagingChirpSelect(TRUE);
  if (in_playback() || (m != 38 && m != 39)) return;
  const IMAGING_LIMITS_SET& l = imaging_limits();
  U_MENU_bRegisterSubMenuSubMenu(&Spectrum_360, &CHIRP_Config, nullptr, MENU_CHIRP_SI_IMAG_FREQ_SELECT, nullptr,
                                 nullptr, nullptr, 0, M_ADVANCED);
  add_pair(kM455, &Spectrum_360, l.l455_360, M_ADVANCED);
  if (m == 38) add_pair(kMVexa, &Spectrum_360, l.l1200, M_ADVANCED);
}

namespace {

// The selectors store these four-character codes as their values, not a number of kHz.
constexpr U32 kF455 = FOURCC("SSF4");
constexpr U32 kF800 = FOURCC("SSF5");
constexpr U32 kF262 = FOURCC("SSF3");
constexpr U32 kF1200 = FOURCC("SSF1");

// The imaging frequencies of a transducer, in the wording asked.
struct FREQ_CHOICES {
  MENU_TITLE texts[3];
  U32 values[3];
  U32 count;
};
// Any code other than the first three is taken for the 1.2 MHz one, so a new frequency needs its
// own test here.
MENU_TITLE freq_text(U32 f, bool chirp) {
  if (f == kF455) return chirp ? &kHz455_CHIRP : &kHz455;
  if (f == kF800) return chirp ? &kHz800_CHIRP : &kHz800;
  if (f == kF262) return chirp ? &kHz262_CHIRP : &kHz262;
  return chirp ? &Vexa_CHIRP : &Vexa;
}
// The arrays hold three entries and the loop does not check, so callers may pass at most three
// frequencies.
FREQ_CHOICES make_choices(std::initializer_list<U32> freqs, bool chirp) {
  FREQ_CHOICES c{};
  for (U32 f : freqs) {
    c.texts[c.count] = freq_text(f, chirp);
    c.values[c.count] = f;
    ++c.count;
  }
  return c;
}

// The registered lists must outlive the lines: one static set per handler.
FREQ_CHOICES s_sDIChoices{};
// Kept apart from the DI set because both selectors can be registered at once; a shared one would
// change the texts under the other's line.
FREQ_CHOICES s_sSIChoices{};
constexpr MENU_TITLE k360Texts[] = {&kHz455_CHIRP, &Vexa_CHIRP};
constexpr U32 k360Values[] = {kF455, kF1200};

// Passes 26, 31, 36 and 37 on as 10. The DI rebuild then adds no DI band sliders for them, and the
// SI rebuild offers 455 and 800 kHz without 1.2 MHz.
U32 imaging_menu_transducer(U32 t) { return is_one_of(t, {26, 31, 36, 37}) ? 10 : t; }

}  // namespace

void vMenuDIFrequency(U32 t) {
  const bool composite = composite_mode();
  bool chirp = fetch_flag("SCIC") && fetch_flag("SCIE");
  sonar_svc::log("[%d]%s: bChirpCapable %d, bChirpMode %d, bCompositeMode %d\n", __LINE__, __func__, fetch_flag("SCIC"),
                 fetch_flag("SCIE"), composite);
  const U32 second = fetch_or("YST3", 0);
  // Covers the plain, CHIRP, DI and composite wordings. The two imaging titles are shared with
  // vMenuSIFrequency, so a call here also removes a selector registered there.
  for (MENU_TITLE title : {&Imaging_CHIRP_Display_Frequency, &Imaging_Display_Frequency, &DI_Display_Frequency,
                           &DI_CHIRP_Display_Frequency}) {
    U_MENU_bUnregisterMainMenuItem(title, &Sonar_Tab);
  }
  if (in_playback()) return;
  bool imaging = false;
  // Composite wording also needs a non-zero "YST3". When it applies, the selector writes "SSIF",
  // the item of the SI selector, instead of "SDIF".
  if (composite && second != 0 && is_one_of(t, {5, 10, 26, 31, 34, 36, 37})) {
    imaging = true;
    sonar_svc::log("[%d]%s: in composite mode\n", __LINE__, __func__);
  }
  // Changes the wording only; the band rebuild at the end reads the stored flags for itself.
  if (t == 33) chirp = true;  // its selector always speaks CHIRP
  FREQ_CHOICES c{};
  if (t == 5) {
    c = make_choices({kF455, kF262}, chirp);
  } else if (is_one_of(t, {10, 15, 17, 18, 26, 31, 36, 37})) {
    c = make_choices({kF455, kF800}, chirp);
  } else if (is_one_of(t, {28, 30, 35})) {
    c = make_choices({kF455, kF800, kF1200}, chirp);
  } else if (t == 33 || t == 34) {
    c = make_choices({kF455, kF1200}, chirp);
  }
  if (c.count != 0) {
    // The local set ends with this call, so it is copied to static storage and the pointers
    // registered below refer to that copy.
    s_sDIChoices = c;
    MENU_TITLE title = imaging ? (chirp ? &Imaging_CHIRP_Display_Frequency : &Imaging_Display_Frequency)
                               : (chirp ? &DI_CHIRP_Display_Frequency : &DI_Display_Frequency);
    U_MENU_bRegisterMainSelectorMenu(title, &Sonar_Tab,
                                     imaging ? MENU_IMAGING_FREQUENCY_SELECT : MENU_DI_IMAGING_FREQUENCY_SELECT,
                                     imaging ? FOURCC("SSIF") : FOURCC("SDIF"), s_sDIChoices.count, s_sDIChoices.texts,
                                     s_sDIChoices.values, M_BASIC);
  }
  // Also runs when no selector was registered, so sliders of the previous transducer are cleared.
  S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(imaging_menu_transducer(t));
}

void vMenuSIFrequency(U32 t) {
  const bool composite = composite_mode();
  const bool chirp = fetch_flag("SCJC") && fetch_flag("SCJE");
  sonar_svc::log("[%d]%s: bChirpCapable %d, bChirpMode %d, bCompositeMode %d\n", __LINE__, __func__, fetch_flag("SCJC"),
                 fetch_flag("SCJE"), composite);
  for (MENU_TITLE title : {&Imaging_CHIRP_Display_Frequency, &Imaging_Display_Frequency, &SI_Display_Frequency,
                           &SI_CHIRP_Display_Frequency}) {
    U_MENU_bUnregisterMainMenuItem(title, &Sonar_Tab);
  }
  if (in_playback()) return;
  FREQ_CHOICES c{};
  if (t == 5) {
    c = make_choices({kF455, kF262}, chirp);
  } else if (is_one_of(t, {10, 26, 31, 36, 37})) {
    c = make_choices({kF455, kF800}, chirp);
  } else if (t == 34) {
    c = make_choices({kF455, kF1200}, chirp);
  }
  if (c.count != 0) {
    s_sSIChoices = c;
    // Here composite mode alone chooses the wording, and the item is "SSIF" either way, so the
    // chosen frequency survives a change of mode.
    MENU_TITLE title = composite ? (chirp ? &Imaging_CHIRP_Display_Frequency : &Imaging_Display_Frequency)
                                 : (chirp ? &SI_CHIRP_Display_Frequency : &SI_Display_Frequency);
    U_MENU_bRegisterMainSelectorMenu(
        title, &Sonar_Tab, composite ? MENU_IMAGING_FREQUENCY_SELECT : MENU_SI_IMAGING_FREQUENCY_SELECT, FOURCC("SSIF"),
        s_sSIChoices.count, s_sSIChoices.texts, s_sSIChoices.values, M_BASIC);
  }
  S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(imaging_menu_transducer(t));
}

void vMenu360Frequency(U32 m) {
  U_MENU_bUnregisterMainMenuItem(&CHIRP_360_Display_Frequency, &Sonar_Tab);
  if (in_playback()) return;
  // Only module 38 has two frequencies to choose between. For other modules the selector stays
  // removed, and the call below still clears or rebuilds their band sliders.
  if (m == 38) {
    U_MENU_bRegisterMainSelectorMenu(&CHIRP_360_Display_Frequency, &Sonar_Tab, MENU_SI_IMAGING_FREQUENCY_SELECT,
                                     FOURCC("SMIF"), 2, k360Texts, k360Values, M_BASIC);
  }
  sonar_svc::log("[%d]%s: call S_TRANSDUCER_vUpdateChirpImaging360FreqMenu(%d)\n", __LINE__, __func__,
                 static_cast<int>(m));
  S_TRANSDUCER_vUpdateChirpImaging360FreqMenu(m);
}

void vMenuVexa360Mode(BOOLEAN) {}

// Item 0 is the cone angle, 1 the interference rejection; any other item only asks for the
// frequency sliders. Whenever something is switched on, the 2D sliders are rebuilt at the end.
void S_TRANSDUCER_vUpdateICEMenus(U32 u32Item, BOOLEAN bOn, U32 u32Param) {
  if (u32Item == 0) {
    if (!bOn) {
      remove_hot_all(&Cone_Angle);
      return;
    }
    vMenuConeAngleSelect(TRUE);
  } else if (u32Item == 1) {
    // Stored before vMenuChirpConfig is called, because that function reads it to decide whether
    // the menu may exist. Larger values count as IR_Setting5, and the value is kept even when bOn
    // is FALSE.
    s_eInterferenceRejection = u32Param <= IR_Setting5 ? u32Param : static_cast<U32>(IR_Setting5);
    sonar_svc::log("[%d]%s: call vMenuChirpConfig(%d,%d)\n", __LINE__, __func__, bOn, static_cast<int>(u32Param));
    vMenuChirpConfig(bOn);
    if (!bOn) return;
  } else if (!bOn) {
    return;
  }
  sonar_svc::log("[%d]%s: call S_TRANSDUCER_vUpdateChirpFreqMenu\n", __LINE__, __func__);
  S_TRANSDUCER_vUpdateChirpFreqMenu();
}

// Resets the remembered state only and unregisters nothing. The next vMenuChirpConfig(TRUE) no
// longer takes the menu for registered, and rejection is back at its starting value.
void sonar_menu::reset_chirp_state() {
  s_bChirpConfigMenuRegistered = false;
  s_bChirpMenusRegistered = false;
  s_eInterferenceRejection = IR_Setting1;
}
