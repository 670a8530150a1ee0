// Which beams ping, the transducer in use, the chirp frequency limits and
// their defaults per transducer, the low-frequency gain balance and the
// accessory menus of the sonar views. Runs in the history task, from its
// new-data handlers and from the window set-up.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_grayscale.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_beams.h"
#include "sonar/s_transducer_chirp.h"
#include "sonar/s_transducer_enable.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

// Atomic, unlike the plain flags around it. While it is set, a down-imaging chirp flag is copied
// to the side-imaging one as well, see handle_imaging_chirp_flag.
std::atomic<BOOLEAN> s_bCompositeDIMode{FALSE};
// The transducer last handled. handle_transducer compares a new one with it and overwrites it near
// its end, so until then it still holds the previous one.
U32 s_u32LocalTransducer = 0;
// Kept apart from the enabled state: switching the sonar off enables transducer 0 but leaves this
// value, so switching on again can restore it.
U32 s_db_TransducerSelect = 0;
BOOLEAN s_bTransducerKnown = FALSE;
// Zero until a first "SSTS" has been handled. That first notice therefore leaves the stored chirp
// bands alone, and later changes write the defaults.
U32 s_u32SSTSUpdateTransducer = 0;
// While set, handle_limit does not push the opposite end of an ordinary band. New defaults arrive
// one end at a time and may cross the old band for a moment.
BOOLEAN s_bTransducerChanged = FALSE;
BOOLEAN s_bIceModeChanged = FALSE;
BOOLEAN s_bLocalTransducerChange = FALSE;
BOOLEAN s_bTransducerWarning = FALSE;
// One bit per beam, bit 0 for beam 0. vSelectPingMode uses it during playback only.
U32 s_u32ReadBeamPingMask = 0;
U32 s_eConeAngleSelection = 0;
U32 s_eInterferenceRejection = 0;
BOOLEAN s_bSonarEnabled = TRUE;
BOOLEAN s_b360ImagingMode = FALSE;
ChirpInfo s_ChirpInfo;
// Kept in step with the menu by T_N_HISTORY_vMenuVirtualRemoteSelect. The connection handlers test
// it so that the entry is neither registered nor removed twice.
BOOLEAN s_bVirtualRemoteSelectAdded = FALSE;
TIMER_INFO* s_pTransducerSelectionDelay = nullptr;

namespace {

BOOLEAN s_bDownriggerConnected = FALSE;
BOOLEAN s_bRemoteConnected = FALSE;
U32 s_u32ProbeState = 0;
std::atomic<BOOLEAN> s_bVelmaroData{FALSE};
S32 s_s32Balance83 = 0;
S32 s_s32Sensitivity50 = 0;

// Linear search, meant for short literal lists of transducer or chirp type numbers.
BOOLEAN is_one_of(U32 v, std::initializer_list<U32> list) {
  return std::find(list.begin(), list.end(), v) != list.end() ? TRUE : FALSE;
}
// Two ranges with a gap: 32 is not an ice transducer, and neither are 26 and 38 at the outer
// edges.
BOOLEAN ice_transducer(U32 t) { return ((t >= 27 && t <= 31) || (t >= 33 && t <= 37)) ? TRUE : FALSE; }
// The 200/50 kHz transducers, whose 2D CHIRP bands are low and high.
BOOLEAN low_high_chirp(U32 t) { return is_one_of(t, {4, 5, 8, 18, 19, 22, 25}); }

// The array parameter accepts exactly a four-character literal plus its terminator, so an id of
// the wrong length does not compile. The preset value is what the caller gets when the fetch
// stores nothing.
U32 fetch_u32_or(const char (&id)[5], U32 absent) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
// Copies the bit pattern instead of converting the number. memcpy avoids the undefined behaviour
// of reading a U32 through a float pointer.
float as_float(U32 bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
void write_u32(FOURCHARID id, U32 v) { H_DATABASE_bUpdateValueU32(id, v, P_NORMAL); }
// Writes the unit and the expiry along with the value, which write_u32 does not do. Frequency
// items go through here or through write_mhz.
void write_khz(FOURCHARID id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_FREQUENCY, nullptr, DB_NEVER_EXPIRES);
}
void write_mhz(FOURCHARID id, float v) {
  H_DATABASE_bUpdateEverythingFloat(id, v, P_NORMAL, D_FREQUENCY_MHZ, nullptr, DB_NEVER_EXPIRES);
}
// Writes the lower end first, then the upper end, as two separate updates. A reader between them
// can see the new lower end with the old upper end.
void write_band(const char (&lo)[5], const char (&hi)[5], U32 l, U32 h) {
  write_khz(FOURCC(lo), l);
  write_khz(FOURCC(hi), h);
}
void write_mhz_band(const char (&lo)[5], const char (&hi)[5], float l, float h) {
  write_mhz(FOURCC(lo), l);
  write_mhz(FOURCC(hi), h);
}

// A beam counts as shown when a window has it directly or has the blend it belongs to. Without the
// BEAM_NONE test, a beam with no blend would match a window whose beam is BEAM_NONE.
BOOLEAN window_shows(BEAM beam) {
  const BEAM comp = s_sBeamInfo[beam].beamBlend;
  for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
    if (w.Beam == beam || (comp != BEAM_NONE && w.Beam == comp)) return TRUE;
  }
  return FALSE;
}

void rebuild_both_windows() {
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
}

// The selected cone angle's frequency pair.
void cone_pair(FOURCHARID* pLow, FOURCHARID* pHigh) {
  // The numbering does not follow the item names: selection 1 uses SCF3 and SCF4, selection 2 uses
  // SCF1 and SCF2, and any other value uses SCF5 and SCF6. The selection column of kConePairs must
  // agree with this.
  switch (s_eConeAngleSelection) {
    case 1:
      *pLow = FOURCC("SCF3");
      *pHigh = FOURCC("SCF4");
      return;
    case 2:
      *pLow = FOURCC("SCF1");
      *pHigh = FOURCC("SCF2");
      return;
    default:
      *pLow = FOURCC("SCF5");
      *pHigh = FOURCC("SCF6");
      return;
  }
}
// Copies the selected cone's stored pair into the 200 kHz band items. Each end is copied only if
// its fetch succeeds, so a missing item leaves that end of the band as it was instead of writing
// 0.
void publish_cone_pair() {
  FOURCHARID lo = 0;
  FOURCHARID hi = 0;
  cone_pair(&lo, &hi);
  U32 l = 0;
  U32 h = 0;
  if (H_DATABASE_bFetchU32(lo, &l, nullptr, nullptr)) write_khz(FOURCC("SCHL"), l);
  if (H_DATABASE_bFetchU32(hi, &h, nullptr, nullptr)) write_khz(FOURCC("SCHU"), h);
}

// The chirp type's beam selection: 11, 12, 17 low frequency; 13 200 kHz;
// 14, 15, 16 both; any other the stored "SSSV".
BEAM beam_for_chirp_type(U32 type) {
  if (is_one_of(type, {11, 12, 17})) return BEAM_LOW_FREQUENCY;
  if (type == 13) return BEAM_200KHZ;
  if (is_one_of(type, {14, 15, 16})) return BEAM_COMPOSITE_2D;
  // Both a missing and an out-of-range stored value end as BEAM_200KHZ, so the cast never produces
  // a selection beyond BEAM_COMPOSITE_2D.
  const U32 stored = fetch_u32_or("SSSV", BEAM_200KHZ);
  return static_cast<BEAM>(stored <= BEAM_COMPOSITE_2D ? stored : BEAM_200KHZ);
}

// ---- Limit pairs ----
struct LIMIT_PAIR {
  FOURCHARID low;
  FOURCHARID high;
  // Points into s_ChirpInfo, which holds kHz for every pair, including those whose database items
  // are in MHz.
  U32* pLow;
  U32* pHigh;
  // The items hold float MHz. khz_of and publish_end convert on the way in and out, so the
  // comparisons are made in whole kHz.
  BOOLEAN bMHz;
  BOOLEAN b360;  // reacts to a new lower end only, always
};

// Adding a band takes only a new row here, as handle_limit finds its pair by searching this table.
// The ids must be unique, because the first match ends the search.
LIMIT_PAIR limit_pairs[] = {
    {FOURCC("SCLL"), FOURCC("SCLU"), &s_ChirpInfo.u32LowFreqLowLimit, &s_ChirpInfo.u32LowFreqUpperLimit, FALSE, FALSE},
    {FOURCC("SCML"), FOURCC("SCMU"), &s_ChirpInfo.u32MedFreqLowLimit, &s_ChirpInfo.u32MedFreqUpperLimit, FALSE, FALSE},
    {FOURCC("SCHL"), FOURCC("SCHU"), &s_ChirpInfo.u32HighFreqLowLimit, &s_ChirpInfo.u32HighFreqUpperLimit, FALSE,
     FALSE},
    {FOURCC("SCTL"), FOURCC("SCTU"), &s_ChirpInfo.u32High455FreqLowLimit, &s_ChirpInfo.u32High455FreqUpperLimit, FALSE,
     FALSE},
    {FOURCC("SC2L"), FOURCC("SC2U"), &s_ChirpInfo.ImagingDI.u32Imaging262kHzLowLimit,
     &s_ChirpInfo.ImagingDI.u32Imaging262kHzUpperLimit, FALSE, FALSE},
    {FOURCC("SC4L"), FOURCC("SC4U"), &s_ChirpInfo.ImagingDI.u32Imaging455kHzLowLimit,
     &s_ChirpInfo.ImagingDI.u32Imaging455kHzUpperLimit, FALSE, FALSE},
    {FOURCC("SC8L"), FOURCC("SC8U"), &s_ChirpInfo.ImagingDI.u32Imaging800kHzLowLimit,
     &s_ChirpInfo.ImagingDI.u32Imaging800kHzUpperLimit, FALSE, FALSE},
    {FOURCC("SC1L"), FOURCC("SC1U"), &s_ChirpInfo.ImagingDI.u32Imaging1200kHzLowLimit,
     &s_ChirpInfo.ImagingDI.u32Imaging1200kHzUpperLimit, TRUE, FALSE},
    {FOURCC("SCBL"), FOURCC("SCBU"), &s_ChirpInfo.ImagingSI.u32Imaging262kHzLowLimit,
     &s_ChirpInfo.ImagingSI.u32Imaging262kHzUpperLimit, FALSE, FALSE},
    {FOURCC("SCEL"), FOURCC("SCEU"), &s_ChirpInfo.ImagingSI.u32Imaging455kHzLowLimit,
     &s_ChirpInfo.ImagingSI.u32Imaging455kHzUpperLimit, FALSE, FALSE},
    {FOURCC("SCFL"), FOURCC("SCFU"), &s_ChirpInfo.ImagingSI.u32Imaging800kHzLowLimit,
     &s_ChirpInfo.ImagingSI.u32Imaging800kHzUpperLimit, FALSE, FALSE},
    {FOURCC("SCAL"), FOURCC("SCAU"), &s_ChirpInfo.ImagingSI.u32Imaging1200kHzLowLimit,
     &s_ChirpInfo.ImagingSI.u32Imaging1200kHzUpperLimit, TRUE, FALSE},
    {FOURCC("SM4L"), FOURCC("SM4U"), &s_ChirpInfo.Imaging360.u32Imaging455kHzLowLimit,
     &s_ChirpInfo.Imaging360.u32Imaging455kHzUpperLimit, FALSE, TRUE},
    {FOURCC("SM1L"), FOURCC("SM1U"), &s_ChirpInfo.Imaging360.u32Imaging1200kHzLowLimit,
     &s_ChirpInfo.Imaging360.u32Imaging1200kHzUpperLimit, TRUE, TRUE},
};

// An item's value in kHz (MHz items arrive as floats).
U32 khz_of(const LIMIT_PAIR& p, U32 bits) {
  if (!p.bMHz) return bits;
  // Adding 0.5 rounds to the nearest kHz, since a float such as 1.175 may lie just below its
  // decimal value: 1.175 gives 1175, not 1174. Zero, negative and NaN inputs fail the comparison
  // and give 0, which keeps the conversion to unsigned defined.
  const float mhz = as_float(bits);
  return mhz > 0.0f ? static_cast<U32>(mhz * 1000.0f + 0.5f) : 0;
}
BOOLEAN fetch_khz(const LIMIT_PAIR& p, FOURCHARID id, U32* pKhz) {
  U32 bits = 0;
  // On failure *pKhz is untouched, so handle_limit goes on with the limit it already had in
  // s_ChirpInfo.
  if (!H_DATABASE_bFetchU32(id, &bits, nullptr, nullptr)) return FALSE;
  *pKhz = khz_of(p, bits);
  return TRUE;
}
void publish_end(const LIMIT_PAIR& p, FOURCHARID id, U32 khz) {
  if (p.bMHz) {
    write_mhz(id, static_cast<float>(khz) * 0.001f);
  } else {
    write_khz(id, khz);
  }
}

// Stores the new end, refreshes the other end from the database and, if the two have crossed,
// moves the other end to the new value. With a band of 175 to 225, a lower end of 230 writes 230
// to the upper item. Returns FALSE when the id belongs to no pair, so the caller can try other
// handlers.
BOOLEAN handle_limit(FOURCHARID id, U32 bits) {
  for (LIMIT_PAIR& p : limit_pairs) {
    const BOOLEAN isLow = id == p.low ? TRUE : FALSE;
    if (!isLow && id != p.high) continue;
    const U32 khz = khz_of(p, bits);
    // The 360 pairs skip the s_bTransducerChanged test below, and a new upper end is only stored,
    // even if it lies under the lower one.
    if (p.b360) {
      if (!isLow) {
        *p.pHigh = khz;
        return TRUE;
      }
      *p.pLow = khz;
      fetch_khz(p, p.high, p.pHigh);
      if (*p.pLow > *p.pHigh) publish_end(p, p.high, khz);
      return TRUE;
    }
    if (isLow) {
      *p.pLow = khz;
      // The other end is fetched again before comparing, because the copy in s_ChirpInfo may be
      // older than the database.
      fetch_khz(p, p.high, p.pHigh);
    } else {
      *p.pHigh = khz;
      fetch_khz(p, p.low, p.pLow);
    }
    // Only the database item is written here. The copy of the other end in s_ChirpInfo keeps its
    // old value until that item is next handled or fetched. Equal ends are allowed and cause no
    // write.
    if (!s_bTransducerChanged && *p.pLow > *p.pHigh) publish_end(p, isLow ? p.high : p.low, khz);
    return TRUE;
  }
  return FALSE;
}

// ---- Cone-angle pairs ----
struct CONE_PAIR {
  FOURCHARID low;
  FOURCHARID high;
  // For the 15 degree pair, a lower end of 260 becomes 250 and takes the upper end to 250 too.
  U32 cap;    // a lower end at or above it sets both ends to it
  // For the 15 degree pair, an upper end of 160 becomes 170 and takes the lower end to 170 too.
  U32 floor;  // an upper end at or below it sets both ends to it
  // The s_eConeAngleSelection value under which this pair drives the 200 kHz band, matching the
  // cases in cone_pair.
  U32 selection;
  const char* lowLog;
  const char* highLog;
};
constexpr CONE_PAIR kConePairs[] = {
    {FOURCC("SCF1"), FOURCC("SCF2"), 250, 170, 2, "[%d]%s: 15 degree low setting to %d",
     "[%d]%s: 15 degree upper setting to %d"},
    {FOURCC("SCF3"), FOURCC("SCF4"), 210, 130, 1, "[%d]%s: 21 degree low setting to %d",
     "[%d]%s: 21 degree upper setting to %d"},
    {FOURCC("SCF5"), FOURCC("SCF6"), 240, 140, 0, "[%d]%s: 15/21 degree low setting to %d",
     "[%d]%s: 15/21 degree upper setting to %d"},
};

// Limits a changed cone frequency, keeps its pair in order and, if that cone is selected, passes
// the result on to SCHL and SCHU. Returns FALSE for an id outside the three pairs.
BOOLEAN handle_cone(FOURCHARID id, U32 v) {
  for (const CONE_PAIR& c : kConePairs) {
    const BOOLEAN isLow = id == c.low ? TRUE : FALSE;
    if (!isLow && id != c.high) continue;
    log_me(isLow ? c.lowLog : c.highLog, __LINE__, "T_N_HISTORY", static_cast<int>(v));
    const FOURCHARID other = isLow ? c.high : c.low;
    U32 o = 0;
    H_DATABASE_bFetchU32(other, &o, nullptr, nullptr);
    U32 value = v;
    BOOLEAN otherChanged = FALSE;
    if (isLow) {
      if (v >= c.cap) {
        value = c.cap;
        // Writes back only when the limit changed the value, so an item already at the limit is
        // not written again.
        if (v != c.cap) write_khz(id, value);
        if (o != c.cap) otherChanged = TRUE;
        o = c.cap;
      } else if (o < v) {
        o = v;
        otherChanged = TRUE;
      }
    } else {
      if (v <= c.floor) {
        value = c.floor;
        if (v != c.floor) write_khz(id, value);
        if (o != c.floor) otherChanged = TRUE;
        o = c.floor;
      } else if (o > v) {
        o = v;
        otherChanged = TRUE;
      }
    }
    if (otherChanged) write_khz(other, o);
    const U32 t = s_u32LocalTransducer;
    // Transducer 27 passes cone changes on only while interference rejection is off, because a
    // rejection setting writes its own band to the same SCHL and SCHU items.
    const BOOLEAN iceOk = ice_transducer(t) && (t != 27 || s_eInterferenceRejection == 0);
    if (iceOk && c.selection == s_eConeAngleSelection) {
      // Uses the limited value, not v, so the active band agrees with what the cone item now
      // holds.
      write_khz(isLow ? FOURCC("SCHL") : FOURCC("SCHU"), value);
      if (otherChanged) write_khz(isLow ? FOURCC("SCHU") : FOURCC("SCHL"), o);
    }
    return TRUE;
  }
  return FALSE;
}

// ---- Gain balance of the low beam ----
S8 low_beam_gain(S32 v) {
  // The limits are where 5 * v + 30 would leave the S8 range: 19 gives 125 and 20 would give 130,
  // while -31 gives -125 and -32 would give -130. Everything beyond saturates.
  if (v > 19) return 127;
  if (v < -31) return -128;
  return static_cast<S8>(5 * v + 30);
}

void handle_balance(BOOLEAN b83, U32 bits) {
  const S32 v = std::clamp(static_cast<S32>(bits), -128, 127);
  (b83 ? s_s32Balance83 : s_s32Sensitivity50) = v;
  const U32 hz = S_TRANSDUCER_u32LFBeamFrequencyHertz();
  // The balance for 83 applies from 83000 Hz upwards and the one for 50 up to 50000 Hz. Otherwise
  // the value is only stored and the gain stays, so moving the control for the other frequency
  // causes no redraw.
  if ((b83 && hz >= 83000) || (!b83 && hz <= 50000)) {
    s_sBeamInfo[BEAM_LOW_FREQUENCY].s8Gain = low_beam_gain(v);
    rebuild_both_windows();
    bForceResample.store(TRUE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// ---- Transducer ----
void handle_transducer(U32 t) {
  // In 360 imaging mode the transducer is still applied below, but SUST keeps the value it had.
  if (!s_b360ImagingMode) write_u32(FOURCC("SUST"), t);
  // Needs an earlier transducer: the first one handled after start, when s_u32LocalTransducer is
  // still 0, raises no warning.
  s_bTransducerWarning = (t >= 19 && t <= 25 && s_u32LocalTransducer != 0) ? TRUE : FALSE;
  if (t != s_u32LocalTransducer) s_bTransducerChanged = TRUE;
  // The defaults are written on a change of transducer or ice mode, but not for the first notice.
  // Starting with 5 keeps the stored bands; going from 5 to 15 then resets them. This must run
  // before s_u32LocalTransducer and s_u32SSTSUpdateTransducer are updated below.
  if ((t != s_u32LocalTransducer || s_bTransducerChanged || s_bIceModeChanged) && s_u32SSTSUpdateTransducer != 0) {
    s_bLocalTransducerChange = TRUE;
    s_bIceModeChanged = FALSE;
    T_N_HISTORY_vResetChirpFrequencies(t);
    if (t == 19 || t == 20) {
      // Matches vSelectPingMode, which never pings the 200 kHz beam for these two.
      write_u32(FOURCC("SSSV"), BEAM_LOW_FREQUENCY);
    } else if (t == 21 || ice_transducer(t)) {
      write_u32(FOURCC("SSSV"), BEAM_200KHZ);
    }
  }
  S_TRANSDUCER_vEnable(static_cast<U8>(t));
  s_db_TransducerSelect = t;
  s_bTransducerKnown = TRUE;
  T_N_HISTORY_vSetCompositeDIMode();
  S_TRANSDUCER_vUpdateBeamSelect(static_cast<U8>(t));
  // Updated after the comparisons above, which need the previous transducer.
  s_u32LocalTransducer = t;
  s_u32SSTSUpdateTransducer = t;
  T_N_HISTORY_vRebuildColouringTable();
  write_u32(FOURCC("SMDI"), 1);
  write_u32(FOURCC("YMDI"), 1);
  rebuild_both_windows();
  bForceResample.store(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Expects s_beamSelect to be set already. The ping list depends on both the selection and the
// beams in the windows, so the window set-up comes before vSelectPingMode.
void apply_beam_select_and_ping() {
  write_u32(FOURCC("SSSV"), s_beamSelect);
  vSetupSonarWindows();
  vSelectPingMode();
  rebuild_both_windows();
}

void handle_2d_chirp_flag(BOOLEAN bSource, BOOLEAN on) {
  if (bSource) {
    log_me("[%d]%s: got YCFE\n", __LINE__, "T_N_HISTORY");
    log_me("[%d]%s: call S_TRANSDUCER_vUpdateChirpFreqMenu", __LINE__, "T_N_HISTORY");
    S_TRANSDUCER_vUpdateChirpFreqMenu();
    s_ChirpInfo.bSourceChirpOn = on;
  } else {
    log_me("[%d]%s: got SCFE\n", __LINE__, "T_N_HISTORY");
    s_ChirpInfo.bLocalChirpOn = on;
  }
  H_DATABASE_bUpdateValueU32(FOURCC("CCLO"), FALSE, P_NORMAL);
  // Takes the transducer from the database and falls back to the local copy if none is stored.
  const U32 t = fetch_u32_or("SSTS", s_u32LocalTransducer);
  S_TRANSDUCER_vUpdateBeamSelect(static_cast<U8>(t));
  // Switching on derives the chirp type from the current beam, and switching off derives the beam
  // from the last chirp type. For transducer 5, the low beam gives 11 and the composite gives 15;
  // for transducer 15 they give 17 and 16. The 200 kHz beam gives 13 for all.
  if (on) {
    U32 type = 13;
    if (s_beamSelect == BEAM_LOW_FREQUENCY) {
      type = t == 15 ? 17 : (low_high_chirp(t) ? 11 : 12);
    } else if (s_beamSelect == BEAM_COMPOSITE_2D) {
      type = low_high_chirp(t) ? 15 : 16;
    }
    write_u32(FOURCC("SCFT"), type);
  } else {
    s_beamSelect = beam_for_chirp_type(s_ChirpInfo.u32ChirpType);
    write_u32(FOURCC("SSSV"), s_beamSelect);
  }
}

void handle_imaging_chirp_flag(BOOLEAN bDown, BOOLEAN bSource, BOOLEAN on) {
  static const char* const kLogs[2][2] = {{"[%d]%s: got SCJE\n", "[%d]%s: got YCJE\n"},
                                          {"[%d]%s: got SCIE\n", "[%d]%s: got YCIE\n"}};
  log_me(kLogs[bDown ? 1 : 0][bSource ? 1 : 0], __LINE__, "T_N_HISTORY");
  const BOOLEAN playback = fetch_u32_or("CCST", 0) == STATE_PLAYBACK ? TRUE : FALSE;
  const U32 t = s_u32LocalTransducer;
  if (bDown) {
    (bSource ? s_ChirpInfo.ImagingDI.bSourceChirpOn : s_ChirpInfo.ImagingDI.bLocalChirpOn) = on;
    // In composite mode the side-imaging flag follows the down-imaging one. The reverse does not
    // hold: a side-imaging flag leaves the down-imaging one alone.
    if (s_bCompositeDIMode.load()) {
      (bSource ? s_ChirpInfo.ImagingSI.bSourceChirpOn : s_ChirpInfo.ImagingSI.bLocalChirpOn) = on;
    }
    S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(t);
    // The frequency menu is left as it is during playback, though the flag and the chirp menu
    // above are still updated.
    if (!playback) vMenuDIFrequency(t);
  } else {
    (bSource ? s_ChirpInfo.ImagingSI.bSourceChirpOn : s_ChirpInfo.ImagingSI.bLocalChirpOn) = on;
    S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(t);
    if (!playback) vMenuSIFrequency(t);
  }
}

void handle_interference_rejection(U32 setting) {
  s_eInterferenceRejection = setting;
  log_me("[%d]%s: s_eInterferenceRejection = %d", __LINE__, "T_N_HISTORY", static_cast<int>(setting));
  // The second argument is 1 for setting 0 and FALSE for the rest. The test for less than 2 keeps
  // the unsigned subtraction from wrapping.
  S_TRANSDUCER_vUpdateICEMenus(1, setting < 2 ? static_cast<BOOLEAN>(1 - setting) : FALSE, setting);
  // Indexed by the setting itself. Row 0 only fills the place, as setting 0 takes the cone angle's
  // band instead, and the range check below keeps larger settings out of the table.
  static constexpr U32 kBands[7][2] = {{0, 0}, {210, 240}, {135, 175}, {220, 250}, {140, 180}, {215, 245}, {130, 170}};
  if (setting >= 1 && setting <= 6) {
    write_u32(FOURCC("SCFE"), TRUE);
    write_khz(FOURCC("SCHL"), kBands[setting][0]);
    write_khz(FOURCC("SCHU"), kBands[setting][1]);
  } else if (setting == 0 && ice_transducer(s_u32LocalTransducer)) {
    // The cone angle's band belongs to the ice transducers: an open-water
    // transducer keeps its own 200 kHz band.
    publish_cone_pair();
  }
}

// The virtual remote entry is present only while both downrigger and remote are connected. Either
// can arrive first, so this handler and handle_remote each check the other's state before adding
// it, and the loss of either one removes it.
void handle_downrigger(BOOLEAN connected) {
  // A repeated notice must not reach the menu calls below.
  if (connected == s_bDownriggerConnected) return;
  s_bDownriggerConnected = connected;
  vMenuDromelWeight(connected);
  vMenuDromelBatteryLow(connected);
  if (connected) {
    if (s_bRemoteConnected && !s_bVirtualRemoteSelectAdded) T_N_HISTORY_vMenuVirtualRemoteSelect(TRUE);
  } else if (s_bVirtualRemoteSelectAdded) {
    T_N_HISTORY_vMenuVirtualRemoteSelect(FALSE);
  }
}

void handle_remote(BOOLEAN connected) {
  if (connected == s_bRemoteConnected) return;
  s_bRemoteConnected = connected;
  if (connected && s_bDownriggerConnected && !s_bVirtualRemoteSelectAdded) {
    T_N_HISTORY_vMenuVirtualRemoteSelect(TRUE);
  } else if (!connected && s_bVirtualRemoteSelectAdded) {
    T_N_HISTORY_vMenuVirtualRemoteSelect(FALSE);
  }
}

void handle_probe(U32 state) {
  if (state == s_u32ProbeState) return;
  if (state == 2) {
    vMenuVelmaroData(TRUE);
    // Read through T_N_HISTORY_bIsVelmaroDataEnabled, hence the atomic store.
    s_bVelmaroData.store(TRUE);
  } else if (state < 2 && s_u32ProbeState == 2) {
    vMenuVelmaroData(FALSE);
    s_bVelmaroData.store(FALSE);
  }
  s_u32ProbeState = state;
}

}  // namespace

// Rebuilds the ping list from nothing and sets each beam's bPinging to agree with it. Outside
// playback the inputs are the beam selection, the windows and the local transducer, so callers set
// those first.
void vSelectPingMode() {
  const U32 state = fetch_u32_or("CCST", 0);
  // Held until return, so another holder of this mutex does not meet the list emptied or half
  // filled.
  MutexGuard lock(RES_PINGLIST);
  T_N_PING_vClearPingList();
  // In playback the list stays empty and bPinging comes from the recorded mask: a mask of 5 marks
  // beams 0 and 2.
  if (state == STATE_PLAYBACK) {
    for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b)
      s_sBeamInfo[b].bPinging = (s_u32ReadBeamPingMask >> b) & 1u ? TRUE : FALSE;
    return;
  }
  const auto add = [](BEAM b) {
    T_N_PING_bAddBeamToPingList(b);
    s_sBeamInfo[b].bPinging = TRUE;
  };
  const U32 t = s_u32LocalTransducer;
  // The transducer's beams decide the imaging part below, so a side or down beam it supports pings
  // even when no window shows it. At the point of sale these beams ping whatever the transducer.
  const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducer(static_cast<U8>(t));
  const BOOLEAN pos = state == STATE_POINT_OF_SALE ? TRUE : FALSE;
  if (s_beamSelect == BEAM_LOW_FREQUENCY || s_beamSelect == BEAM_COMPOSITE_2D || window_shows(BEAM_LOW_FREQUENCY)) {
    add(BEAM_LOW_FREQUENCY);
  } else {
    s_sBeamInfo[BEAM_LOW_FREQUENCY].bPinging = FALSE;
  }
  // These two get no 200 kHz ping, whatever the selection or the windows. For all others the 200
  // kHz beam is always on the list.
  if (t == 19 || t == 20) {
    s_sBeamInfo[BEAM_200KHZ].bPinging = FALSE;
  } else {
    add(BEAM_200KHZ);
  }
  const U32 side = BEAM_MASK_SI_455KHZ | BEAM_MASK_SI_800KHZ | BEAM_MASK_SI_262KHZ | BEAM_MASK_SI_1200KHZ |
                   BEAM_MASK_CHIRP_SI_1200KHZ | BEAM_MASK_SIDE_PAIR_455KHZ;
  const U32 down = BEAM_MASK_DI_800KHZ | BEAM_MASK_DI_455KHZ | BEAM_MASK_DI_1200KHZ | BEAM_MASK_CHIRP_DI_1200KHZ;
  for (BEAM b : {BEAM_SIDE_LEFT, BEAM_SIDE_RIGHT}) {
    if (pos || window_shows(b) || (beams & side) != 0) {
      add(b);
    } else {
      s_sBeamInfo[b].bPinging = FALSE;
    }
  }
  if (pos || window_shows(BEAM_DOWN_IMAGING) || (beams & down) != 0) {
    add(BEAM_DOWN_IMAGING);
  } else {
    s_sBeamInfo[BEAM_DOWN_IMAGING].bPinging = FALSE;
  }
}

void T_N_HISTORY_vSetCompositeDIMode() {
  // Reads the database because handle_transducer calls this before it updates
  // s_u32LocalTransducer. A missing item gives 0, which is not in the list, so the mode goes off.
  const U32 t = fetch_u32_or("SSTS", 0);
  s_bCompositeDIMode.store(is_one_of(t, {5, 9, 10, 16, 25, 34, 38}));
}

// Writes the default bands to the database only; s_ChirpInfo follows when the items are handled.
// Ice transducers take their 200 kHz band from the selected cone, the others get fixed bands, and
// the imaging bands are then chosen per transducer.
void T_N_HISTORY_vResetChirpFrequencies(U32 t) {
  // Cleared directly as well as in the database, so cone changes handled before the SICR notice
  // already see rejection off.
  s_eInterferenceRejection = 0;
  write_u32(FOURCC("SICR"), 0);
  log_me("[%d]%s: u32Transducer %d", __LINE__, "T_N_HISTORY", static_cast<int>(t));
  if (ice_transducer(t)) {
    publish_cone_pair();
    write_u32(FOURCC("SSSV"), BEAM_200KHZ);
    write_u32(FOURCC("SCFT"), 13);
  } else {
    write_band("SCLL", "SCLU", 40, 60);
    write_band("SCML", "SCMU", 75, 95);
    if (t <= 18) {
      // For example, 5 gets 180 to 220, 15 gets 185 to 225 and 10 gets 175 to 225.
      if (is_one_of(t, {4, 5, 8, 18})) {
        write_band("SCHL", "SCHU", 180, 220);
      } else if (t == 15) {
        write_band("SCHL", "SCHU", 185, 225);
      } else {
        write_band("SCHL", "SCHU", 175, 225);
      }
      write_band("SCTL", "SCTU", 440, 490);
    } else {
      write_band("SCHL", "SCHU", 175, 225);
      write_band("SCTL", "SCTU", 410, 500);
    }
  }
  write_band("SC2L", "SC2U", 210, 300);
  write_band("SCBL", "SCBU", 210, 300);
  const BOOLEAN siStar = fetch_u32_or("YST3", 0) != 38 ? TRUE : FALSE;
  U32 sscs = 0;
  BOOLEAN sscsValid = FALSE;
  H_DATABASE_bFetchU32(FOURCC("SSCS"), &sscs, &sscsValid, nullptr);
  // Only 30, 31 and 35 use these two values: 1.075 to 1.175 MHz when SSCS is valid and 5,
  // otherwise 1.1 to 1.2 MHz. An item fetched but not valid counts as not 5.
  const float di1200Low = (sscsValid && sscs == 5) ? 1.075f : 1.1f;
  const float di1200High = (sscsValid && sscs == 5) ? 1.175f : 1.2f;
  // Writes nothing when YST3 is 38. The branches for 31, 34, 36 and 37 do not go through here and
  // write their side bands regardless.
  const auto default_si = [&] {
    if (!siStar) return;
    write_mhz_band("SCAL", "SCAU", 1.15f, 1.275f);
    write_band("SCEL", "SCEU", 405, 535);
    write_band("SCFL", "SCFU", 780, 860);
  };
  if (t == 30 || t == 35) {
    write_mhz_band("SC1L", "SC1U", di1200Low, di1200High);
    write_band("SC4L", "SC4U", 420, 520);
    write_band("SC8L", "SC8U", 800, 860);
    default_si();
  } else if (t == 31) {
    write_mhz_band("SC1L", "SC1U", di1200Low, di1200High);
    write_band("SC4L", "SC4U", 420, 520);
    write_band("SC8L", "SC8U", 800, 860);
    write_mhz_band("SCAL", "SCAU", 1.05f, 1.175f);
    write_band("SCEL", "SCEU", 405, 505);
    write_band("SCFL", "SCFU", 780, 840);
  } else if (t == 36) {
    write_mhz_band("SC1L", "SC1U", 1.075f, 1.175f);
    write_band("SC4L", "SC4U", 420, 520);
    write_band("SC8L", "SC8U", 800, 860);
    write_mhz_band("SCAL", "SCAU", 1.1f, 1.2f);
    write_band("SCEL", "SCEU", 405, 505);
    write_band("SCFL", "SCFU", 780, 840);
  } else if (t == 37) {
    write_mhz_band("SC1L", "SC1U", 1.075f, 1.175f);
    write_band("SC4L", "SC4U", 420, 520);
    write_band("SC8L", "SC8U", 790, 850);
    write_mhz_band("SCAL", "SCAU", 1.025f, 1.125f);
    write_band("SCEL", "SCEU", 400, 500);
    write_band("SCFL", "SCFU", 790, 850);
  } else if (t == 33) {
    write_mhz_band("SC1L", "SC1U", 1.075f, 1.15f);
    write_band("SC4L", "SC4U", 440, 500);
    default_si();
  } else if (t == 34) {
    write_mhz_band("SC1L", "SC1U", 1.15f, 1.275f);
    write_band("SC4L", "SC4U", 405, 535);
    write_band("SC8L", "SC8U", 780, 860);
    write_mhz_band("SCAL", "SCAU", 1.075f, 1.15f);
    write_band("SCEL", "SCEU", 440, 500);
  } else {
    write_mhz_band("SC1L", "SC1U", 1.15f, 1.275f);
    write_band("SC4L", "SC4U", 405, 535);
    write_band("SC8L", "SC8U", 780, 860);
    default_si();
  }
}

// The only place in this code that registers or removes the entry, so the flag changes together
// with the menu.
void T_N_HISTORY_vMenuVirtualRemoteSelect(BOOLEAN bAdd) {
  // Texts and values are matched by position and must both have the count of 2 passed below.
  // Static storage keeps the arrays alive after the call returns.
  static const ARRAY_OF_STRING_PTRS* const kTexts[] = {&History_iHelmo_Controls, &History_Dromel_Controls};
  static constexpr U32 kValues[] = {0, 1};
  if (bAdd) {
    U_MENU_bRegisterMainSelectorMenu(&History_Virtual_Remote, &UI_Accessories, MENU_VIRTUAL_REMOTE_SELECT,
                                     FOURCC("SVMS"), 2, kTexts, kValues, M_BASIC);
    s_bVirtualRemoteSelectAdded = TRUE;
  } else {
    U_MENU_bUnregisterMainMenuItem(&History_Virtual_Remote, &UI_Accessories);
    s_bVirtualRemoteSelectAdded = FALSE;
  }
}

BOOLEAN T_N_HISTORY_bIsVelmaroDataEnabled() { return s_bVelmaroData.load(); }

// Returns TRUE when the item was one of these, even if nothing had to change, and FALSE to let the
// caller look elsewhere. The limit and cone tables are tried first; none of their ids occurs in
// the switch.
BOOLEAN T_N_HISTORY_bHandlePingModeItem(FOURCHARID id, U32 v) {
  if (handle_limit(id, v) || handle_cone(id, v)) return TRUE;
  switch (id) {
    case FOURCC("SSTS"):
      handle_transducer(v);
      return TRUE;
    case FOURCC("LSTS"):
      if (s_pTransducerSelectionDelay != nullptr) {
        // Stopping before starting makes each new LSTS begin the full delay again, so a quick run
        // of changes ends in one expiry. Without a timer the item is still accepted.
        L_TIMER_Stop(s_pTransducerSelectionDelay);
        L_TIMER_Start(s_pTransducerSelectionDelay, 2000, 2000, SEMA_TIMER_TRANSELECTION);
      }
      return TRUE;
    case FOURCC("SSSV"):
      // The selection and the windows are brought up to date before vSelectPingMode, which reads
      // both. An out-of-range value becomes the 200 kHz beam.
      s_beamSelect = static_cast<BEAM>(v <= BEAM_COMPOSITE_2D ? v : BEAM_200KHZ);
      vSetupSonarWindows();
      T_N_PROCESS_vClearAllAccumulators();
      vSelectPingMode();
      rebuild_both_windows();
      return TRUE;
    case FOURCC("SSEN"):
      s_bSonarEnabled = v != 0 ? TRUE : FALSE;
      // The sonar switched on before the transducer setting came names no
      // transducer; the setting's own notice enables it.
      if (s_bSonarEnabled == FALSE || s_bTransducerKnown != FALSE) {
        // Off enables transducer 0 and on restores the remembered one. Switching off never waits
        // for the transducer to be known.
        S_TRANSDUCER_vEnable(static_cast<U8>(s_bSonarEnabled ? s_db_TransducerSelect : 0));
      }
      vSelectPingMode();
      return TRUE;
    case FOURCC("CSBP"):
      // An unchanged mask costs nothing: neither the ping list nor the accumulators are touched.
      if (v != s_u32ReadBeamPingMask) {
        s_u32ReadBeamPingMask = v;
        vSelectPingMode();
        if (fetch_u32_or("CCST", 0) == STATE_PLAYBACK) T_N_PROCESS_vClearAllAccumulators();
      }
      return TRUE;
    case FOURCC("SCFT"):
      // Stored even with local chirp off, since handle_2d_chirp_flag uses it later to find the
      // beam when chirp is switched off.
      s_ChirpInfo.u32ChirpType = v;
      if (s_ChirpInfo.bLocalChirpOn) {
        write_u32(FOURCC("SCMS"), v);
        s_beamSelect = beam_for_chirp_type(v);
        apply_beam_select_and_ping();
      }
      return TRUE;
    case FOURCC("SCFE"):
    case FOURCC("YCFE"):
      handle_2d_chirp_flag(id == FOURCC("YCFE") ? TRUE : FALSE, v != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("SCIE"):
    case FOURCC("YCIE"):
      handle_imaging_chirp_flag(TRUE, id == FOURCC("YCIE") ? TRUE : FALSE, v != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("SCJE"):
    case FOURCC("YCJE"):
      handle_imaging_chirp_flag(FALSE, id == FOURCC("YCJE") ? TRUE : FALSE, v != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("SCIC"):
      s_ChirpInfo.bDIChirpCapable = v != 0 ? TRUE : FALSE;
      return TRUE;
    case FOURCC("SCJC"):
      s_ChirpInfo.bSIChirpCapable = v != 0 ? TRUE : FALSE;
      return TRUE;
    case FOURCC("SSCS"):
      // The 1200 kHz down-imaging defaults of some transducers depend on SSCS, so all bands are
      // written again. This also sets interference rejection to 0.
      T_N_HISTORY_vResetChirpFrequencies(s_u32LocalTransducer);
      return TRUE;
    case FOURCC("SICA"):
      s_eConeAngleSelection = v;
      log_me("[%d]%s: s_eConeAngleSelection = %d", __LINE__, "T_N_HISTORY", static_cast<int>(v));
      // While a rejection setting is active its band stays in SCHL and SCHU. The new cone is
      // remembered and published when rejection returns to 0.
      if (s_eInterferenceRejection == 0 && ice_transducer(s_u32LocalTransducer)) publish_cone_pair();
      return TRUE;
    case FOURCC("SICR"):
      handle_interference_rejection(v);
      return TRUE;
    case FOURCC("SSS8"):
      handle_balance(TRUE, v);
      return TRUE;
    case FOURCC("SSS5"):
      handle_balance(FALSE, v);
      return TRUE;
    case FOURCC("ISPD"):
      return TRUE;
    case FOURCC("SOFC"):
      handle_downrigger(v != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("IPUF"):
      handle_remote(v != 0 ? TRUE : FALSE);
      return TRUE;
    case FOURCC("OFBT"):
      handle_probe(v);
      return TRUE;
    default:
      return FALSE;
  }
}

void T_N_HISTORY_vResetPingModeForTests() {
  s_bCompositeDIMode.store(FALSE);
  s_u32LocalTransducer = s_db_TransducerSelect = s_u32SSTSUpdateTransducer = 0;
  s_bTransducerKnown = FALSE;
  s_bTransducerChanged = s_bIceModeChanged = s_bLocalTransducerChange = s_bTransducerWarning = FALSE;
  s_u32ReadBeamPingMask = 0;
  s_eConeAngleSelection = 0;
  s_eInterferenceRejection = 0;
  s_bSonarEnabled = TRUE;
  s_b360ImagingMode = FALSE;
  // Assigned in place, so the pointers in limit_pairs into this object stay valid.
  s_ChirpInfo = ChirpInfo{};
  s_bVirtualRemoteSelectAdded = FALSE;
  s_bDownriggerConnected = s_bRemoteConnected = FALSE;
  s_u32ProbeState = 0;
  s_bVelmaroData.store(FALSE);
  s_s32Balance83 = s_s32Sensitivity50 = 0;
  // The timer is stopped but kept, so a later LSTS can start it again.
  if (s_pTransducerSelectionDelay != nullptr) L_TIMER_Stop(s_pTransducerSelectionDelay);
}
