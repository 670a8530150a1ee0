/*
 * Keeps the ping task's settings in one shared PING_SETTINGS object and in step with the database
 * items behind them. vRegisterDatabaseItems comes first: its groups write defaults, read stored
 * values into the copies and subscribe the M_PING mailbox. After that T_N_PING_vSettingsNewData
 * takes one item and its raw value at a time, updates the matching copy and, for some items,
 * writes dependent items or changes U_PING state. The functions at the end derive CHIRP bands,
 * limits and bandwidth from those copies and the selected transducer's row, so their answers
 * change as soon as a copy does.
 */
#include "sonar/t_n_ping_settings.h"

#include <algorithm>
#include <iterator>

#include <cstring>
#include <initializer_list>

#include "runtime/l_mutex.h"
#include "runtime/svc_clock.h"
#include "sonar/sonar_hooks.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/u_ping.h"

namespace {

PING_SETTINGS s_settings{};

constexpr const char* kTask = "T_N_PING";
constexpr float kTwoFeetInMetres = 0.6096f;

using sonar_svc::fetch_bool;
using sonar_svc::fetch_float;
using sonar_svc::fetch_s32;
using sonar_svc::fetch_u32;
using sonar_svc::subscribe;

// The phrases of the items that carry one (every language shows the English
// text until the translations are written).
#define PHRASE(name, text)                                                                           \
  constexpr const char* name[NUM_LANGUAGES] = {text, text, text, text, text, text, text, text, text, \
                                               text, text, text, text, text, text, text, text, text, \
                                               text, text, text, text, text, text, text, text, text}
// Each phrase array has 27 initialisers: a larger NUM_LANGUAGES leaves the extra entries null, a
// smaller one does not compile. The arrays have static storage, so a pointer handed to the
// services stays valid.
PHRASE(kPingDepth, "Ping Depth");
PHRASE(k2DChirpMode, "2D CHIRP Mode");
PHRASE(kDIChirpMode, "DI CHIRP Mode");
PHRASE(kSIChirpMode, "SI CHIRP Mode");
#undef PHRASE

// Writes a default with the given priority, type and phrase; it never expires.
void def_u32(FOURCHARID id, U32 value, U32 priority, U32 type = D_UNKNOWN, const char* const* texts = nullptr) {
  sonar_svc::update_everything_u32(id, value, priority, type, texts, DB_NEVER_EXPIRES);
}
void def_float(FOURCHARID id, float value, U32 priority, U32 type, const char* const* texts = nullptr) {
  sonar_svc::update_everything_float(id, value, priority, type, texts, DB_NEVER_EXPIRES);
}
// Reads an item into a copy; a missing item leaves the copy as it was.
void copy_u32(FOURCHARID id, U32* copy) { fetch_u32(id, copy); }
void copy_bool(FOURCHARID id, BOOLEAN* copy) { fetch_bool(id, copy); }
// A limit: default written, copy read back (a stronger persisted value wins).
void limit(FOURCHARID id, U32 value, U32 priority, U32* copy, U32 type = D_FREQUENCY) {
  def_u32(id, value, priority, type);
  *copy = value;
  // The copy already holds the default at this point, so a read that finds nothing still leaves a
  // usable limit.
  copy_u32(id, copy);
  subscribe(id, M_PING);
}
// A 1.2 MHz limit: MHz float in the item, kHz in the copy.
U32 mhz_to_khz(float mhz) { return static_cast<U32>(mhz * 1000.0f); }
void limit_mhz(FOURCHARID id, float mhz, U32 priority, U32* copy) {
  def_float(id, mhz, priority, D_FREQUENCY_MHZ);
  // The item holds MHz and the copy holds kHz, so the value read back must go through mhz_to_khz;
  // 1.125 in the item becomes 1125 in the copy. The default stays in f if the read finds nothing.
  float f = mhz;
  fetch_float(id, &f);
  *copy = mhz_to_khz(f);
  subscribe(id, M_PING);
}

// The twin of an item: 'Y' in place of 'S'.
FOURCHARID twin(FOURCHARID id) { return (id & 0xFFFFFF00u) | static_cast<U8>('Y'); }

// A linear search that suits the short lists used here; an empty list gives false.
bool is_one_of(U32 v, std::initializer_list<U32> set) {
  for (U32 s : set) {
    if (v == s) return true;
  }
  return false;
}

// The set skips 13, the default that register_2d_chirp writes to "SCFT", but holds 15, the value
// it puts in the copy. Until a "SCFT" notice changes the copy, the type therefore counts as deep
// when "SCFE" turns on in water type 1.
bool chirp_type_deep(U32 type) { return is_one_of(type, {11, 12, 14, 15, 16, 17}); }

// "CSF2" for the cone transducers: 170 with cone 1, 210 with cone 0 or 2, 200 otherwise.
U32 cone_high_frequency(U32 cone) {
  if (cone == 1) return 170;
  if (cone == 0 || cone == 2) return 210;
  return 200;
}

// Depends on the transducer, the ice flag and the cone angle, so those copies must be filled
// before the call. A cone transducer with cone 1 gives 170; any transducer without a cone gives
// 200 whatever the cone angle says.
U32 csf2_for_chirp_off() {
  return T_N_PING_bIsConeTransducer(s_settings.s_db_TransducerSelect) ? cone_high_frequency(s_settings.s_u32ConeAngle)
                                                                      : 200;
}

// High-band presets of a cone transducer: by cone, then by interference rejection.
void cone_presets(U32* lo, U32* hi) {
  // Three layers, each replacing the one before: the built-in pair of the cone, the stored preset
  // items where they exist, then the rejection table. With cone 2 the pair starts at 180 to 240
  // and may be changed by "SCF1" and "SCF2"; with rejection 3 it ends at 220 to 250 regardless.
  FOURCHARID loId = FOURCC("SCF5"), hiId = FOURCC("SCF6");
  U32 defLo = 150, defHi = 220;
  if (s_settings.s_u32ConeAngle == 1) {
    loId = FOURCC("SCF3"), hiId = FOURCC("SCF4"), defLo = 140, defHi = 200;
  } else if (s_settings.s_u32ConeAngle == 2) {
    loId = FOURCC("SCF1"), hiId = FOURCC("SCF2"), defLo = 180, defHi = 240;
  }
  *lo = defLo;
  *hi = defHi;
  fetch_u32(loId, lo);
  fetch_u32(hiId, hi);
  static constexpr U32 kByRejection[7][2] = {{0, 0},     {210, 240}, {135, 175}, {220, 250},
                                             {140, 180}, {215, 245}, {130, 170}};
  const U32 r = s_settings.s_u32InterferenceRejection;
  // Row 0 of the table only fills the index. Rejection 0 or anything above 6 keeps the cone's
  // pair, and the test also keeps the index inside the seven rows.
  if (r >= 1 && r <= 6) {
    *lo = kByRejection[r][0];
    *hi = kByRejection[r][1];
  }
}

// Each pair is low limit, then upper limit, in kHz, including the 1200 ones that are stored as MHz
// items. Where a Written flag is false its 800 pair is 0, 0, and register_imaging_beam does not
// write it.
struct ImagingDefaults {
  U32 di1200[2], di455[2], di800[2];
  bool di800Written;
  U32 si1200[2], si455[2], si800[2];
  bool si800Written;
};

// By the transducer's IMAGING_LIMITS column.
ImagingDefaults imaging_defaults(U32 t) {
  switch (S_TRANSDUCER_sFacts(t).eImagingLimits) {
    case IMAGING_LIMITS_WIDE_DI:
      return {{1100, 1200}, {420, 520}, {800, 860}, true, {1150, 1275}, {420, 520}, {790, 850}, true};
    case IMAGING_LIMITS_WIDE_MEGA:
      return {{1100, 1200}, {420, 520}, {800, 860}, true, {1050, 1175}, {405, 505}, {780, 840}, true};
    case IMAGING_LIMITS_WIDE_MEGA_III:
      return {{1075, 1175}, {420, 520}, {790, 850}, true, {1025, 1125}, {400, 500}, {790, 850}, true};
    case IMAGING_LIMITS_WIDE_DI_455:
      return {{1075, 1150}, {440, 500}, {0, 0}, false, {1150, 1275}, {420, 520}, {790, 850}, true};
    case IMAGING_LIMITS_WIDE_SI_455:
      return {{1075, 1150}, {440, 500}, {0, 0}, false, {1075, 1150}, {440, 500}, {0, 0}, false};
    case IMAGING_LIMITS_STANDARD:
      break;
  }
  // Reached by the standard column and by a column value that has no case above, so an unlisted
  // one gets the standard bands.
  return {{1150, 1275}, {420, 520}, {790, 850}, true, {1150, 1275}, {420, 520}, {790, 850}, true};
}

// An imaging limit pair and its twins.
void imaging_pair(const char (&lo)[5], const char (&hi)[5], const U32 (&values)[2], U32 priority, U32* loCopy,
                  U32* hiCopy) {
  limit(FOURCC(lo), values[0], priority, loCopy);
  limit(FOURCC(hi), values[1], priority, hiCopy);
  // The twins get the same default but neither a copy nor a subscription, so a change to a 'Y'
  // item does not reach the ping settings through this pair.
  def_u32(twin(FOURCC(lo)), values[0], priority, D_FREQUENCY);
  def_u32(twin(FOURCC(hi)), values[1], priority, D_FREQUENCY);
}
void imaging_pair_mhz(const char (&lo)[5], const char (&hi)[5], const U32 (&khz)[2], U32 priority, U32* loCopy,
                      U32* hiCopy) {
  // The tables are in kHz for all bands, so the pair is converted for the MHz items, 1150 becoming
  // 1.15. limit_mhz converts back when it fills the copies.
  const float l = static_cast<float>(khz[0]) / 1000.0f, h = static_cast<float>(khz[1]) / 1000.0f;
  limit_mhz(FOURCC(lo), l, priority, loCopy);
  limit_mhz(FOURCC(hi), h, priority, hiCopy);
  def_float(twin(FOURCC(lo)), l, priority, D_FREQUENCY_MHZ);
  def_float(twin(FOURCC(hi)), h, priority, D_FREQUENCY_MHZ);
}

// Both calls change shared ping state, and each caller in T_N_PING_vSettingsNewData holds
// RES_SONAR_SHARE around them. A new caller must take that mutex too.
void deep_water_on() {
  U_PING_vSetDeepWaterMode(TRUE);
  U_PING_vSetDepthKnownCnt(0);
}

}  // namespace

// Returns the live object, not a snapshot: a write through the reference is seen at once by the
// functions here, and a later notice can change what the caller reads.
PING_SETTINGS& T_N_PING_sSettings() { return s_settings; }

// Only the copies go back to their initial values; database items and subscriptions stay as they
// are.
void T_N_PING_vResetSettingsForTests() { s_settings = PING_SETTINGS{}; }

// The order is high, low, medium, so index 2 is the low band's lower limit and index 4 the medium
// band's. The array parameter is really a pointer, so the compiler does not check that the caller
// supplies room for six values.
void T_N_PING_vChirpLimits(const ChirpInfo& c, U32 au32Limits[6]) {
  const U32 limits[6] = {c.u32HighFreqLowLimit,  c.u32HighFreqUpperLimit, c.u32LowFreqLowLimit,
                         c.u32LowFreqUpperLimit, c.u32MedFreqLowLimit,    c.u32MedFreqUpperLimit};
  std::copy(std::begin(limits), std::end(limits), au32Limits);
}

// The result does not rise with the setting: 25 and 75 both give 2 while 50 gives 1. Values
// outside the five listed ones give 0, whereas a setting of 0 itself gives 2.
U8 T_N_PING_u8NoiseFilterLevel(U32 v) {
  if (v == 0 || v == 25 || v == 75) return 2;
  if (v == 50 || v == 100) return 1;
  return 0;
}

// The ice transducer counts as a cone transducer only while the ice flag is on, so the answer for
// the same number can change with "SICE". During registration it is reliable only after
// register_views_and_ice has read that flag.
BOOLEAN T_N_PING_bIsConeTransducer(U32 t) {
  if (S_TRANSDUCER_sFacts(t).bCone) return TRUE;
  return (t == ICE_TRANSDUCER && s_settings.s_bFlasherICEOn) ? TRUE : FALSE;
}

// ---- Registration, group by group ----

namespace {

// What every group of the registration is given: the copies and the priority
// of its defaults (weak, or P_NORMAL when the factory defaults are forced).
struct Registration {
  PING_SETTINGS& s;
  ChirpInfo& c;
  U32 P;
};

// For items that need a subscription but no default or copy at this point.
void subscribe_all(std::initializer_list<FOURCHARID> ids) {
  for (FOURCHARID id : ids) subscribe(id, M_PING);
}

void register_general(Registration& r) {
  PING_SETTINGS& s = r.s;
  def_u32(FOURCC("CSFL"), 83, r.P);
  def_u32(FOURCC("CSF2"), 200, r.P);
  subscribe_all({FOURCC("SSCL"), FOURCC("SSSF"), FOURCC("SDIF"), FOURCC("SSIF"), FOURCC("CVEW")});
  def_u32(FOURCC("SSW1"), 0, r.P);
  def_u32(FOURCC("SSW2"), 0, r.P);
  def_u32(FOURCC("SSEN"), TRUE, r.P);
  def_u32(FOURCC("ISEN"), TRUE, r.P);
  // The default is written first, so on a fresh database this read finds TRUE.
  copy_bool(FOURCC("SSEN"), &s.s_bSonarEnabled);
  subscribe(FOURCC("SSEN"), M_PING);
  // Maximum depth, transmit cycles, transmit power and depth units start at fixed values here
  // without reading their items. A stored value gets into these copies only when its notice
  // reaches T_N_PING_vSettingsNewData.
  s.s_fMaximumDepth = 0.0f;
  def_float(FOURCC("SSMD"), 0.0f, r.P, D_DEPTH);
  subscribe_all({FOURCC("SSMD"), FOURCC("SSSV")});
  def_u32(FOURCC("SSTC"), 0, r.P);
  s.s_u32TxCyclesSetting = 0;
  subscribe(FOURCC("SSTC"), M_PING);
  def_u32(FOURCC("SSTP"), 0, r.P);
  s.s_u32TxPowerSetting = 0;
  subscribe(FOURCC("SSTP"), M_PING);
  // Uses P_UNOWNED instead of the group's priority, so forcing the factory defaults does not raise
  // the priority of the depth units.
  def_u32(FOURCC("SUDP"), U_FEET, P_UNOWNED, D_UNITS);
  s.s_u32DepthUnits = U_FEET;
  subscribe(FOURCC("SUDP"), M_PING);
  // Read in the first group because the band groups later pick their defaults by this transducer.
  copy_u32(FOURCC("SSTS"), &s.s_db_TransducerSelect);
  subscribe(FOURCC("SSTS"), M_PING);
  copy_u32(FOURCC("SSMS"), &s.s_u32LocalMSSTransducer);
  subscribe_all({FOURCC("SSMS"), FOURCC("SSCS"), FOURCC("SSES")});
}

void register_rate_and_playback(Registration& r) {
  def_float(FOURCC("CSPD"), 0.0f, P_NORMAL, D_DEPTH, kPingDepth);
  // 11 is what the copy gets if read_or_set_default leaves the variable alone; a stored rate
  // replaces it.
  U32 rate = 11;
  sonar_svc::read_or_set_default(FOURCC("SRPS"), &rate, P_NORMAL, D_UNKNOWN);
  r.s.s_u32MaxPingsPerSecond = rate;
  subscribe(FOURCC("SRPS"), M_PING);
  // The recording, seek and reverse-scroll flags and the playback mode are the
  // ping task's own and it clears them itself; the playback flag is shared.
  MutexGuard lock(RES_SONAR_SHARE);
  U_PING_vSetPlayback(FALSE);
}

void register_views_and_ice(Registration& r) {
  PING_SETTINGS& s = r.s;
  subscribe_all({FOURCC("SICA"), FOURCC("SICR")});
  s.s_bGainView = TRUE;
  copy_bool(FOURCC("STVG"), &s.s_bGainView);
  subscribe_all({FOURCC("STVG"), FOURCC("CCST")});
  s.s_s32ImagingGainView = 0;
  fetch_s32(FOURCC("SISF"), &s.s_s32ImagingGainView);
  subscribe(FOURCC("SISF"), M_PING);
  // The ice flag and the cone angle must be in the copies before "CSF2" is written below, because
  // csf2_for_chirp_off reads both. The interference rejection read with them is needed later, by
  // cone_presets in register_chirp_bands.
  copy_bool(FOURCC("SICE"), &s.s_bFlasherICEOn);
  copy_u32(FOURCC("SICR"), &s.s_u32InterferenceRejection);
  copy_u32(FOURCC("SICA"), &s.s_u32ConeAngle);
  sonar_svc::update_u32(FOURCC("CSF2"), csf2_for_chirp_off(), P_NORMAL);
  subscribe(FOURCC("CSBM"), M_PING);
}

void register_2d_chirp(Registration& r) {
  ChirpInfo& c = r.c;
  def_u32(FOURCC("SCFE"), TRUE, r.P, D_UNKNOWN, k2DChirpMode);
  // TRUE is set before the read so that a missing item means CHIRP on. The imaging switches in
  // register_imaging_modes follow the same pattern.
  c.bLocalChirpOn = TRUE;
  copy_bool(FOURCC("SCFE"), &c.bLocalChirpOn);
  subscribe(FOURCC("SCFE"), M_PING);
  def_u32(FOURCC("SCHC"), TRUE, r.P);
  def_u32(FOURCC("SCFT"), 13, r.P);
  subscribe(FOURCC("SCFT"), M_PING);
  c.u32ChirpType = 15;  // not the item's 13
  def_u32(FOURCC("SSCG"), 0, r.P);
  c.u32ChirpGain = 0;
  subscribe(FOURCC("SSCG"), M_PING);
}

// The CHIRP band limits: item, default (kHz) and the copy it fills.
struct BandLimit {
  FOURCHARID id;
  U32 value;
  // A pointer to member, so that one table row can name both the item and the field that
  // r.c.*b.copy fills in the live settings.
  U32 ChirpInfo::*copy;
};
constexpr BandLimit kBandLimits[] = {
    {FOURCC("SCLL"), 40, &ChirpInfo::u32LowFreqLowLimit},
    {FOURCC("SCLU"), 60, &ChirpInfo::u32LowFreqUpperLimit},
    {FOURCC("SCML"), 75, &ChirpInfo::u32MedFreqLowLimit},
    {FOURCC("SCMU"), 95, &ChirpInfo::u32MedFreqUpperLimit},
    {FOURCC("SCHL"), 0, &ChirpInfo::u32HighFreqLowLimit},  // the transducer's u16ChirpHighStart
    {FOURCC("SCHU"), 225, &ChirpInfo::u32HighFreqUpperLimit},
    {FOURCC("SCTL"), 440, &ChirpInfo::u32High455FreqLowLimit},
    {FOURCC("SCTU"), 490, &ChirpInfo::u32High455FreqUpperLimit},
};

void register_chirp_bands(Registration& r) {
  const U32 t = r.s.s_db_TransducerSelect;
  for (const BandLimit& b : kBandLimits) {
    // "SCHL" is the one band limit whose default depends on the transducer, so the 0 in its table
    // row is not used.
    const U32 value = b.id == FOURCC("SCHL") ? S_TRANSDUCER_sFacts(t).u16ChirpHighStart : b.value;
    limit(b.id, value, r.P, &(r.c.*b.copy));
  }
  // The values are in pairs: cone 2, then cone 1, then the remaining cones, matching the item
  // names in cone_presets. Index 4 becomes digit '5', so "SCF5" gets 150 and "SCF6" gets 220.
  static constexpr U32 kConePresets[6] = {180, 240, 140, 200, 150, 220};
  for (U32 i = 0; i < 6; ++i) {
    const char digit = static_cast<char>('1' + i);
    def_u32(MAKE_FOURCHARID('S', 'C', 'F', digit), kConePresets[i], r.P);
    def_u32(MAKE_FOURCHARID('Y', 'C', 'F', digit), kConePresets[i], r.P);
  }
  // Must follow both loops. The first writes the ordinary "SCHL" and "SCHU" defaults that are
  // replaced here, and the second writes the preset items that cone_presets reads. The copies are
  // set directly as well, so they are right before any notice arrives.
  if (T_N_PING_bIsConeTransducer(t)) {
    U32 lo = 0, hi = 0;
    cone_presets(&lo, &hi);
    sonar_svc::update_u32(FOURCC("SCHL"), lo, P_NORMAL);
    sonar_svc::update_u32(FOURCC("SCHU"), hi, P_NORMAL);
    r.c.u32HighFreqLowLimit = lo;
    r.c.u32HighFreqUpperLimit = hi;
    sonar_svc::log("[%d]%s: low %u high %u\n", __LINE__, kTask, lo, hi);
  }
}

void register_imaging_modes(Registration& r) {
  PING_SETTINGS& s = r.s;
  ChirpInfo& c = r.c;
  def_u32(FOURCC("SMDI"), 1, r.P, D_UNSIGNED32);
  def_u32(FOURCC("YMDI"), 1, r.P, D_UNSIGNED32);
  s.s_bMaxDIMode = TRUE;
  copy_bool(FOURCC("SMDI"), &s.s_bMaxDIMode);
  subscribe(FOURCC("SMDI"), M_PING);
  def_u32(FOURCC("SCIC"), TRUE, r.P);
  def_u32(FOURCC("SCJC"), TRUE, r.P);
  def_u32(FOURCC("SCIE"), TRUE, r.P, D_UNKNOWN, kDIChirpMode);
  c.ImagingDI.bLocalChirpOn = TRUE;
  copy_bool(FOURCC("SCIE"), &c.ImagingDI.bLocalChirpOn);
  subscribe(FOURCC("SCIE"), M_PING);
  def_u32(FOURCC("SCJE"), TRUE, r.P, D_UNKNOWN, kSIChirpMode);
  c.ImagingSI.bLocalChirpOn = TRUE;
  copy_bool(FOURCC("SCJE"), &c.ImagingSI.bLocalChirpOn);
  subscribe(FOURCC("SCJE"), M_PING);
}

// One beam's imaging bands (down or side): the 262 kHz pair, then the 1.2 MHz,
// 455 kHz and 800 kHz pairs of the transducer's defaults (an 800 kHz pair it
// has no default for is only listened to).
struct ImagingItems {
  // The names are references to arrays of five characters, four letters and the terminator, so a
  // name of another length does not compile.
  const char (&l262)[5], (&u262)[5], (&l1200)[5], (&u1200)[5], (&l455)[5], (&u455)[5], (&l800)[5], (&u800)[5];
};
// The 262 kHz pair is 210 to 300 for every transducer and gets no twins; the other bands come from
// imaging_defaults and do get them.
void register_imaging_beam(const ImagingItems& n, const U32 (&b1200)[2], const U32 (&b455)[2], const U32 (&b800)[2],
                           bool with800, U32 P, ImagingInfo& info) {
  limit(FOURCC(n.l262), 210, P, &info.u32Imaging262kHzLowLimit);
  limit(FOURCC(n.u262), 300, P, &info.u32Imaging262kHzUpperLimit);
  imaging_pair_mhz(n.l1200, n.u1200, b1200, P, &info.u32Imaging1200kHzLowLimit, &info.u32Imaging1200kHzUpperLimit);
  imaging_pair(n.l455, n.u455, b455, P, &info.u32Imaging455kHzLowLimit, &info.u32Imaging455kHzUpperLimit);
  if (with800) {
    imaging_pair(n.l800, n.u800, b800, P, &info.u32Imaging800kHzLowLimit, &info.u32Imaging800kHzUpperLimit);
  } else {
    // The copies of this pair are left alone here; they change only if a notice for these items
    // arrives.
    subscribe_all({FOURCC(n.l800), FOURCC(n.u800)});
  }
}

void register_imaging_bands(Registration& r) {
  // Chosen once, for the transducer selected at registration, which register_general must already
  // have read.
  const ImagingDefaults d = imaging_defaults(r.s.s_db_TransducerSelect);
  register_imaging_beam({"SC2L", "SC2U", "SC1L", "SC1U", "SC4L", "SC4U", "SC8L", "SC8U"}, d.di1200, d.di455, d.di800,
                        d.di800Written, r.P, r.c.ImagingDI);
  register_imaging_beam({"SCBL", "SCBU", "SCAL", "SCAU", "SCEL", "SCEU", "SCFL", "SCFU"}, d.si1200, d.si455, d.si800,
                        d.si800Written, r.P, r.c.ImagingSI);
  ImagingInfo& i360 = r.c.Imaging360;
  static constexpr U32 k360_1200[2] = {1050, 1175};
  static constexpr U32 k360_455[2] = {405, 505};
  imaging_pair_mhz("SM1L", "SM1U", k360_1200, r.P, &i360.u32Imaging1200kHzLowLimit, &i360.u32Imaging1200kHzUpperLimit);
  imaging_pair("SM4L", "SM4U", k360_455, r.P, &i360.u32Imaging455kHzLowLimit, &i360.u32Imaging455kHzUpperLimit);
  // The 360 beam has no 262 kHz items, and T_N_PING_vSettingsNewData has no case that fills these
  // two fields.
  i360.u32Imaging262kHzLowLimit = 0;
  i360.u32Imaging262kHzUpperLimit = 0;
}

void register_side_imaging_and_filters(Registration& r) {
  PING_SETTINGS& s = r.s;
  def_u32(FOURCC("SSIA"), TRUE, r.P);
  def_u32(FOURCC("YSIA"), TRUE, r.P);
  s.s_bSIBackgroundPinging = TRUE;
  copy_bool(FOURCC("SSIA"), &s.s_bSIBackgroundPinging);
  subscribe(FOURCC("SSIA"), M_PING);
  def_u32(FOURCC("YSIO"), 0, r.P);
  def_u32(FOURCC("SSIO"), 0, r.P);
  copy_u32(FOURCC("SSIO"), &s.s_u32SIOrientation);
  subscribe_all({FOURCC("SSIO"), FOURCC("SSWA"), FOURCC("SSLD"), FOURCC("CLDC")});
  // This goes the other way from the copies above: the item takes the value already held in the
  // settings, which overrides what was stored at this priority or a lower one.
  sonar_svc::update_u32(FOURCC("SLFD"), s.s_u32LFDelayMs, P_NORMAL);
  subscribe(FOURCC("SLFD"), M_PING);
  sonar_svc::update_u32(FOURCC("CSIC"), FALSE, P_NORMAL);
  subscribe(FOURCC("CSIC"), M_PING);
  copy_u32(FOURCC("SSNF"), &s.s_u32NoiseFilterSetting);
  // Both forms are kept, the raw setting and the level derived from it, so they must change
  // together here and in the "SSNF" case.
  s.s_u8NoiseFilter = T_N_PING_u8NoiseFilterLevel(s.s_u32NoiseFilterSetting);
  subscribe(FOURCC("SSNF"), M_PING);
  // Tested once, at registration: turning the ice flag on later does not add this subscription.
  if (s.s_bFlasherICEOn) subscribe(FOURCC("ITXD"), M_PING);
}

// The 360 mode and the combined transducer keep what a point-of-sale unit
// was given; the mailbox item names the task.
void register_modes_and_mailbox(Registration& r) {
  U32 state = 0;
  fetch_u32(FOURCC("CCST"), &state);
  if (state != STATE_POINT_OF_SALE) {
    def_u32(FOURCC("SSPM"), 0, r.P, D_UNSIGNED32);
    def_u32(FOURCC("SSMS"), 0, r.P, D_UNSIGNED32);
    def_u32(FOURCC("SSCS"), 0, r.P, D_UNSIGNED32);
  }
  subscribe(FOURCC("SSPM"), M_PING);
  copy_u32(FOURCC("SSPM"), &r.s.s_u32Vexa360Mode);
  def_u32(FOURCC("TPNG"), M_PING, P_NORMAL, D_MAILBOX);
}

// The groups in the order they run: later ones read the copies earlier ones
// filled (the transducer, the cone angle, the ice flag).
constexpr void (*kRegistration[])(Registration&) = {
    register_general,           register_rate_and_playback, register_views_and_ice, register_2d_chirp,
    register_chirp_bands,       register_imaging_modes,     register_imaging_bands, register_side_imaging_and_filters,
    register_modes_and_mailbox,
};

}  // namespace

// The groups write straight into the live settings through the references in Registration. The
// notices are requested last, when all the groups have made their subscriptions. Forcing factory
// defaults delays the caller by two seconds before anything is written.
void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  if (bForceFactoryDefaults) svc_clock::sleep_ms(2000);
  Registration r{s_settings, s_settings.s_ChirpSettings, bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING};
  for (void (*group)(Registration&) : kRegistration) group(r);
  sonar_svc::send_all_registered(M_PING);
}

void T_N_PING_vSettingsNewData(FOURCHARID id, U32 value) {
  PING_SETTINGS& s = s_settings;
  ChirpInfo& c = s.s_ChirpSettings;
  // The notice carries 32 raw bits. This reading of them makes sense only for float items such as
  // "SC1L", "SSLD" and "SSMD"; the integer items must use value.
  const float fValue = sonar_svc::bits_float(value);

  switch (id) {
    case FOURCC("SCLL"):
    case FOURCC("SCLU"):
    case FOURCC("SCML"):
    case FOURCC("SCMU"):
    case FOURCC("SCHL"):
    case FOURCC("SCHU"):
    case FOURCC("SCTL"):
    case FOURCC("SCTU"): {
      const U32 clamped = T_N_PING_u32ModifyLimits(id, value);
      // Writing back only on a difference keeps this from going round for ever: a clamped value
      // passes T_N_PING_u32ModifyLimits unchanged while the transducer, cone and rejection stay
      // the same. With cone 1 on a cone transducer, "SCHL" of 120 goes back as 130, and 130 is
      // then accepted.
      if (clamped != value) sonar_svc::update_u32(id, clamped, P_NORMAL);
      U32* copy = id == FOURCC("SCLL")   ? &c.u32LowFreqLowLimit
                  : id == FOURCC("SCLU") ? &c.u32LowFreqUpperLimit
                  : id == FOURCC("SCML") ? &c.u32MedFreqLowLimit
                  : id == FOURCC("SCMU") ? &c.u32MedFreqUpperLimit
                  : id == FOURCC("SCHL") ? &c.u32HighFreqLowLimit
                  : id == FOURCC("SCHU") ? &c.u32HighFreqUpperLimit
                  : id == FOURCC("SCTL") ? &c.u32High455FreqLowLimit
                                         : &c.u32High455FreqUpperLimit;
      *copy = value;  // the clamped write-back arrives as its own notice
      break;
    }
    case FOURCC("SSCG"):
      c.u32ChirpGain = value;
      break;
    case FOURCC("SCFT"): {
      c.u32ChirpType = value;
      U32 beam = 0;
      if (fetch_u32(FOURCC("SSSV"), &beam)) U_PING_vSetBeamSelected(static_cast<BEAM>(beam));
      break;
    }
    case FOURCC("SCFE"):
      c.bLocalChirpOn = static_cast<BOOLEAN>(value != 0);
      sonar_svc::log("[%d]%s: got SCFE\n", __LINE__, kTask);
      // With CHIRP on, "CSF2" is 200 for every transducer; with it off, the cone decides, for
      // example 170 for cone 1. The "SICA" case uses the same rule, so the two must stay alike.
      sonar_svc::update_u32(FOURCC("CSF2"), c.bLocalChirpOn ? 200 : csf2_for_chirp_off(), P_NORMAL);
      if (c.bLocalChirpOn) {
        MutexGuard lock(RES_SONAR_SHARE);
        U_PING_vSetBeamSelected(static_cast<BEAM>(c.u32ChirpType & 0xFFu));
        if (s.s_u32WaterType == 1 && chirp_type_deep(c.u32ChirpType)) deep_water_on();
      }
      break;
    case FOURCC("SCIE"):
      c.ImagingDI.bLocalChirpOn = static_cast<BOOLEAN>(value != 0);
      sonar_svc::log("[%d]%s: got SCIE (DI local chirp)\n", __LINE__, kTask);
      // In composite mode side imaging follows down imaging. The side copy is set at once instead
      // of waiting for the "SCJE" notice, so the two switches do not differ in between.
      if (SONAR_hooks().compositeDIMode()) {
        sonar_svc::update_u32(FOURCC("SCJE"), value, P_NORMAL);
        c.ImagingSI.bLocalChirpOn = c.ImagingDI.bLocalChirpOn;
      }
      break;
    case FOURCC("SCJE"):
      c.ImagingSI.bLocalChirpOn = static_cast<BOOLEAN>(value != 0);
      sonar_svc::log("[%d]%s: got SCJE (SI local chirp)\n", __LINE__, kTask);
      break;
    case FOURCC("SC2L"):
      c.ImagingDI.u32Imaging262kHzLowLimit = value;
      break;
    case FOURCC("SC2U"):
      c.ImagingDI.u32Imaging262kHzUpperLimit = value;
      break;
    case FOURCC("SC4L"):
      c.ImagingDI.u32Imaging455kHzLowLimit = value;
      break;
    case FOURCC("SC4U"):
      c.ImagingDI.u32Imaging455kHzUpperLimit = value;
      break;
    case FOURCC("SC8L"):
      c.ImagingDI.u32Imaging800kHzLowLimit = value;
      break;
    case FOURCC("SC8U"):
      c.ImagingDI.u32Imaging800kHzUpperLimit = value;
      break;
    case FOURCC("SC1L"):
      c.ImagingDI.u32Imaging1200kHzLowLimit = mhz_to_khz(fValue);
      break;
    case FOURCC("SC1U"):
      c.ImagingDI.u32Imaging1200kHzUpperLimit = mhz_to_khz(fValue);
      break;
    case FOURCC("SCBL"):
      c.ImagingSI.u32Imaging262kHzLowLimit = value;
      break;
    case FOURCC("SCBU"):
      c.ImagingSI.u32Imaging262kHzUpperLimit = value;
      break;
    case FOURCC("SCEL"):
      c.ImagingSI.u32Imaging455kHzLowLimit = value;
      break;
    case FOURCC("SCEU"):
      c.ImagingSI.u32Imaging455kHzUpperLimit = value;
      break;
    case FOURCC("SCFL"):
      c.ImagingSI.u32Imaging800kHzLowLimit = value;
      break;
    case FOURCC("SCFU"):
      c.ImagingSI.u32Imaging800kHzUpperLimit = value;
      break;
    case FOURCC("SCAL"):
      c.ImagingSI.u32Imaging1200kHzLowLimit = mhz_to_khz(fValue);
      break;
    case FOURCC("SCAU"):
      c.ImagingSI.u32Imaging1200kHzUpperLimit = mhz_to_khz(fValue);
      break;
    case FOURCC("SM4L"):
      c.Imaging360.u32Imaging455kHzLowLimit = value;
      break;
    case FOURCC("SM4U"):
      c.Imaging360.u32Imaging455kHzUpperLimit = value;
      break;
    case FOURCC("SM1L"):
      c.Imaging360.u32Imaging1200kHzLowLimit = mhz_to_khz(fValue);
      break;
    case FOURCC("SM1U"):
      c.Imaging360.u32Imaging1200kHzUpperLimit = mhz_to_khz(fValue);
      break;
    case FOURCC("SSSV"): {
      MutexGuard lock(RES_SONAR_SHARE);
      // While CHIRP is on, the beam comes from the CHIRP type and the value of this item is not
      // taken. The test below therefore reads back the beam actually selected.
      if (!c.bLocalChirpOn) U_PING_vSetBeamSelected(static_cast<BEAM>(value));
      const BEAM beam = U_PING_beamGetBeamSelected();
      if (s.s_u32WaterType == 1 && (beam == 0 || beam == 5)) deep_water_on();
      break;
    }
    case FOURCC("CVEW"): {
      MutexGuard lock(RES_SONAR_SHARE);
      U_PING_vSetCurrentView(static_cast<SONAR_LAYER_ID>(value));
      if (s.s_u32WaterType == 1 && (value == 33 || value == 72) && U_PING_beamGetBeamSelected() == 1) {
        deep_water_on();
      }
      break;
    }
    case FOURCC("CSBM"):
      s.s_bInStandByMode = static_cast<BOOLEAN>(value != 0);
      break;
    case FOURCC("SSEN"):
      s.s_bSonarEnabled = static_cast<BOOLEAN>(value != 0);
      break;
    case FOURCC("SSIO"):
      s.s_u32SIOrientation = value;
      break;
    case FOURCC("SUDP"):
      s.s_u32DepthUnits = value;
      break;
    case FOURCC("SSTS"):
      // Functions that look up the transducer's row on each call follow the new value at once. The
      // defaults and imaging bands chosen at registration are not chosen again here.
      s.s_db_TransducerSelect = value;
      break;
    case FOURCC("SSMS"):
      s.s_u32LocalMSSTransducer = value;
      break;
    case FOURCC("SSTP"):
      s.s_u32TxPowerSetting = value;
      break;
    case FOURCC("SICR"):
      s.s_u32InterferenceRejection = value;
      sonar_svc::log("[%d]%s: Interference Rejection = %u\n", __LINE__, kTask, value);
      break;
    case FOURCC("SICA"):
      s.s_u32ConeAngle = value;
      sonar_svc::log("[%d]%s: Cone Angle = %u\n", __LINE__, kTask, value);
      sonar_svc::update_u32(FOURCC("CSF2"), c.bLocalChirpOn ? 200 : csf2_for_chirp_off(), P_NORMAL);
      break;
    case FOURCC("SSCS"): {
      sonar_svc::log("[%d]%s: combined transducer %u\n", __LINE__, kTask, value);
      static constexpr U32 kCombined[4] = {0, 0, 29, 30};
      // The range test keeps the index inside the table; 0 and values above 3 leave "SSTS" alone.
      // A value of 2 selects transducer 29 and 3 selects 30. The transducer copy itself changes
      // only through the "SSTS" notice.
      if (value >= 1 && value <= 3) {
        U32 old = 0;
        fetch_u32(FOURCC("SSTS"), &old);
        sonar_svc::update_u32(FOURCC("SSTS"), kCombined[value], P_NORMAL);
        sonar_svc::log("[%d]%s: update SSTS to %u, old SSTS %u\n", __LINE__, kTask, kCombined[value], old);
      }
      break;
    }
    case FOURCC("SRPS"):
      s.s_u32MaxPingsPerSecond = value;
      break;
    case FOURCC("SSIA"):
      s.s_bSIBackgroundPinging = static_cast<BOOLEAN>(value != 0);
      break;
    case FOURCC("SSWA"):
      // Only the low 16 bits count, so 0x10001 is treated as water type 1. Deep water mode is
      // turned on for 1; other values do not touch the mode.
      s.s_u32WaterType = value & 0xFFFFu;
      if (s.s_u32WaterType == 1) {
        MutexGuard lock(RES_SONAR_SHARE);
        deep_water_on();
      }
      break;
    case FOURCC("CLDC"):
      // No copy is kept; each notice is answered by setting the item to FALSE.
      sonar_svc::update_u32(FOURCC("CLDC"), FALSE, P_NORMAL);
      break;
    case FOURCC("SSTC"):
      s.s_u32TxCyclesSetting = value;
      break;
    case FOURCC("SLFD"):
      s.s_u32LFDelayMs = value;
      break;
    case FOURCC("SSLD"):
      // Judged with the depth units known at this moment; a later "SUDP" notice does not repeat
      // the test.
      s.s_bAutoDepthRange = T_N_PING_bAutoDepthRange(fValue, s.s_u32DepthUnits);
      break;
    case FOURCC("SSMD"):
      // Anything under two feet is stored as 0, so 0.5 becomes 0 while 0.6096 and above are kept.
      s.s_fMaximumDepth = fValue < kTwoFeetInMetres ? 0.0f : fValue;
      break;
    case FOURCC("SSNF"):
      s.s_u32NoiseFilterSetting = value;
      s.s_u8NoiseFilter = T_N_PING_u8NoiseFilterLevel(value);
      break;
    case FOURCC("SISF"):
      s.s_s32ImagingGainView = static_cast<S32>(value);
      break;
    case FOURCC("STVG"):
      s.s_bGainView = static_cast<BOOLEAN>(value != 0);
      break;
    case FOURCC("SMDI"):
      s.s_bMaxDIMode = static_cast<BOOLEAN>(value != 0);
      break;
    case FOURCC("SSPM"):
      s.s_u32Vexa360Mode = value;
      break;
    default:
      break;  // an item of the ping task proper, or not one of ours
  }
}

// ---- CHIRP bands ----

namespace {

struct HighLimits {
  U32 lower;
  U32 upper;
};

HighLimits high_limits() {
  const U32 t = s_settings.s_db_TransducerSelect;
  const U32 cone = s_settings.s_u32ConeAngle;
  // By cone the limits are 130 to 210 for 1, 170 to 250 for 2 and 140 to 240 for the rest. They
  // are wider than the built-in pairs in cone_presets, for example 140 to 200 for cone 1.
  auto by_cone = [&]() {
    HighLimits h{cone == 1 ? 130u : cone == 2 ? 170u : 140u, cone == 1 ? 210u : cone == 2 ? 250u : 240u};
    sonar_svc::log("[%d]%s: SCHU max %u\n", __LINE__, kTask, h.upper);
    return h;
  };
  // The ice transducer is handled before its row is read, and whether or not the ice flag is on.
  // An active interference rejection of 1 to 6 narrows the limits to its own band, so rejection 1
  // allows only 210 to 240.
  if (t == ICE_TRANSDUCER) {
    static constexpr HighLimits kByRejection[7] = {{0, 0},     {210, 240}, {135, 175}, {220, 250},
                                                   {140, 180}, {215, 245}, {130, 170}};
    const U32 r = s_settings.s_u32InterferenceRejection;
    if (r >= 1 && r <= 6) return kByRejection[r];
    return by_cone();
  }
  const TRANSDUCER_SPECIFICS& row = S_TRANSDUCER_sFacts(t);
  if (row.bCone) return by_cone();
  return {row.ChirpHigh.u16Lower, row.ChirpHigh.u16Upper};
}

}  // namespace

U32 T_N_PING_u32GetChirpHighFreqLowerLimit() { return high_limits().lower; }
U32 T_N_PING_u32GetChirpHighFreqUpperLimit() { return high_limits().upper; }

U32 T_N_PING_u32ModifyLimits(FOURCHARID fcid, U32 v) {
  const TRANSDUCER_SPECIFICS& row = S_TRANSDUCER_sFacts(s_settings.s_db_TransducerSelect);
  // A limit of 0 in the transducer's row means no limit, so the value passes unchanged.
  auto at_least = [&](U32 lim) { return (lim != 0 && v < lim) ? lim : v; };
  auto at_most = [&](U32 lim) { return (lim != 0 && v > lim) ? lim : v; };
  // Each item is held on one side only: lower limits can be raised and upper limits lowered.
  // Nothing here compares the two ends of a band with each other. Other items, "SCTL" and "SCTU"
  // among them, come back as given.
  if (fcid == FOURCC("SCHL")) return at_least(T_N_PING_u32GetChirpHighFreqLowerLimit());
  if (fcid == FOURCC("SCHU")) return at_most(T_N_PING_u32GetChirpHighFreqUpperLimit());
  if (fcid == FOURCC("SCLL")) return at_least(row.ChirpLow.u16Lower);
  if (fcid == FOURCC("SCLU")) return at_most(row.ChirpLow.u16Upper);
  if (fcid == FOURCC("SCML")) return at_least(row.ChirpMedium.u16Lower);
  if (fcid == FOURCC("SCMU")) return at_most(row.ChirpMedium.u16Upper);
  return v;
}

void T_N_PING_vSetChirpSettings(U32* pu32StartHigh, U32* pu32EndHigh, U32* pu32StartLow, U32* pu32EndLow) {
  const TRANSDUCER_SPECIFICS& row = S_TRANSDUCER_sFacts(s_settings.s_db_TransducerSelect);
  const ChirpInfo& c = s_settings.s_ChirpSettings;
  // Set before the CHIRP test, so the flag follows the transducer even when CHIRP is off.
  s_settings.s_bSingleChannelPing = row.bSingleChannelPing;
  // With CHIRP off the four outputs keep what the caller put in them, so the caller must fill them
  // before the call.
  if (c.bLocalChirpOn) {
    U32 hl, hu, ll, lu;
    // The order of the tests matters: a 455 kHz second band wins over CHIRP type 14, and type 14
    // wins over the transducer's medium second band. Type 14 moves both channels down a band; with
    // the default limits it gives 75 to 95 as the high pair and 40 to 60 as the low pair.
    if (row.eChirpSecondBand == CHIRP_SECOND_455KHZ) {
      hl = c.u32HighFreqLowLimit, hu = c.u32HighFreqUpperLimit;
      ll = c.u32High455FreqLowLimit, lu = c.u32High455FreqUpperLimit;
    } else if (c.u32ChirpType == 14) {
      hl = c.u32MedFreqLowLimit, hu = c.u32MedFreqUpperLimit;
      ll = c.u32LowFreqLowLimit, lu = c.u32LowFreqUpperLimit;
    } else if (row.eChirpSecondBand == CHIRP_SECOND_MEDIUM) {
      hl = c.u32HighFreqLowLimit, hu = c.u32HighFreqUpperLimit;
      ll = c.u32MedFreqLowLimit, lu = c.u32MedFreqUpperLimit;
    } else {
      hl = c.u32HighFreqLowLimit, hu = c.u32HighFreqUpperLimit;
      ll = c.u32LowFreqLowLimit, lu = c.u32LowFreqUpperLimit;
    }
    *pu32StartHigh = hl, *pu32EndHigh = hu, *pu32StartLow = ll, *pu32EndLow = lu;
  }
  // Runs with CHIRP on or off, so both channels use the low band. With CHIRP off it copies the
  // caller's own low pair.
  if (row.bLowFrequencyOnly) {
    *pu32StartHigh = *pu32StartLow;
    *pu32EndHigh = *pu32EndLow;
  }
}

U8 u8FetchBandwidth(BEAM beam) {
  const PING_SETTINGS& s = s_settings;
  U32 v = 0;
  if (beam == BEAM_200KHZ) {
    // The default of 0 for "SSW1" and "SSW2" means that the width is chosen by the rules below;
    // any other value is used as it is.
    if (fetch_u32(FOURCC("SSW2"), &v) && v != 0) return static_cast<U8>(v);
    return s.s_bGainView ? 3 : 1;
  }
  if (beam == BEAM_LOW_FREQUENCY) {
    if (fetch_u32(FOURCC("SSW1"), &v) && v != 0) return static_cast<U8>(v);
    U32 csfl = 0;
    // The default "CSFL" of 83 takes this branch and gives 1, or 2 when the gain view and the ice
    // flag are both on. The depth rule below is reached only at 60 or less, or when the item is
    // missing.
    if (fetch_u32(FOURCC("CSFL"), &csfl) && csfl > 60) return (s.s_bGainView && s.s_bFlasherICEOn) ? 2 : 1;
    float csld = 0.0f;
    // The lower range limit counts only with a manually set range: 350 still gives 3, anything
    // above gives 2. With automatic range, or without the item, the result is 3.
    if (!s.s_bAutoDepthRange && fetch_float(FOURCC("CSLD"), &csld)) return csld <= 350.0f ? 3 : 2;
    return 3;
  }
  return 3;
}
