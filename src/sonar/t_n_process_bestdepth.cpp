// Best depth: the choice of one depth from the beams' bottoms, with
// hysteresis, and its publication.
#include "sonar/t_n_process_bestdepth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "runtime/h_database.h"
#include "runtime/svc_clock.h"
#include "sonar/sonar_hooks.h"
#include "navdata/u_convert.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_phrases.h"
#include "sonar/sonar_services.h"

namespace {

// Guards everything below: the counters are advanced by the process task and
// read by the history's redraw in the view thread.
std::mutex s_bestDepthMutex;
BEAM_DEPTH_HISTORY BeamDepthHistory{1, 0, 0, 0, 0, 0, 0, 0};
BEST_DEPTH_SETTINGS s_settings;
// Consecutive pings in which fSelectBestDepth found no down-imaging depth in its shallow case.
U8 u8Invalid455kHzCnt = 0;
// Paces the publication. In live operation it is also set when the depth then turns out to be
// invalid, unlike s_lastPublicationMs, which marks real publications only.
U64 s_TimeStamp = 0;  // ms of the monotonic clock of the last publication
// Lets the first depth through without waiting for the interval.
bool s_published = false;
float s_fCurrentDepth = 0.0f;
U64 s_lastPublicationMs = 0;

// With 2D CHIRP on the selection is a CHIRP band ("SCFT"): the low and
// medium bands are pinged on the low-frequency beam, the high bands on the
// 200 kHz beam; the combined bands 15 and 16 count as both beams.
bool is_low_chirp_band(U32 band) { return band == 11 || band == 12 || band == 14; }
bool is_high_chirp_band(U32 band) { return band == 13 || band == 17; }

bool is_dual_view(S32 view) {
  return view == SONAR_DUAL_BEAM_VIEW_PRIORITY || view == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY;
}

// The counters are runs of consecutive pings: one miss sets the valid count back to 0, and one hit
// does the same to the invalid count.
void count(bool good, U32* valid, U32* invalid) {
  if (good) {
    ++*valid;
    *invalid = 0;
  } else {
    *valid = 0;
    ++*invalid;
  }
}

// The three-beam rule on the given counters and settings.
float select_best(BEAM_DEPTH_HISTORY& h, const BEST_DEPTH_SETTINGS& st, float f200, float fLF, float fShort) {
  // A short-transmit depth beyond 6 m counts as a miss, just like no depth.
  count(fShort > 0.0f && fShort <= 6.0f, &h.u32ShortTxBeamValidCnt, &h.u32ShortTxBeamInValidCnt);
  // A 200 kHz depth beyond 150 m counts as good only if that beam is selected outside the dual
  // views; otherwise neither counter moves.
  if (f200 <= 0.0f) {
    count(false, &h.u32HFBeamValidCnt, &h.u32HFBeamInValidCnt);
  } else if (f200 <= 150.0f) {
    count(true, &h.u32HFBeamValidCnt, &h.u32HFBeamInValidCnt);
  } else if (st.s_BeamSelected == 1 && !is_dual_view(st.s_CurrentView)) {
    count(true, &h.u32HFBeamValidCnt, &h.u32HFBeamInValidCnt);
  }
  // Low frequency proves itself only in deep water: a reading of 150 m or less counts as a miss.
  count(fLF > 150.0f, &h.u32LFBeamValidCnt, &h.u32LFBeamInValidCnt);

  bool S = fShort > 0.0f;
  bool L = false;
  bool H = false;
  bool proven = true;
  bool forbidLF = false;
  // Comes first, so after 8 short-transmit misses in a row the runs of the other two beams are not
  // consulted, and each of them with a depth becomes a candidate below.
  if (h.u32ShortTxBeamInValidCnt >= 8) {
    S = false;
    proven = false;
  } else if (h.u32ShortTxBeamValidCnt > 5) {
    // More than 5 good pings in a row: the short beam wins whatever the others report.
    S = true;
  } else if (h.u32HFBeamInValidCnt < 8 && h.u32HFBeamValidCnt > 5) {
    S = false;
    H = f200 >= 0.0f;
  } else if (h.u32HFBeamInValidCnt < 8 && h.u32LFBeamInValidCnt < 8 && h.u32LFBeamValidCnt > 5) {
    S = false;
    L = fLF > 0.0f;
  } else if (h.u32HFBeamInValidCnt >= 8) {
    L = fLF > 0.0f;
  } else {
    proven = false;
    // Low frequency stays out of the fallback after 8 misses in a row of its own.
    forbidLF = h.u32LFBeamInValidCnt >= 8;
  }
  if (!proven) {
    // No beam has proved itself: take what there is.
    H = f200 > 0.0f;
    L = !forbidLF && fLF > 0.0f;
  }

  // A short depth of 7 m can still have S set here; it is passed over and the other beams decide.
  if (S && fShort <= 6.0f) return fShort;
  if (st.db_u32WaterType != WATER_SALT_DEEP) {
    // With both beams present, low frequency takes over in deep water: 180 m at 200 kHz and 182 m
    // at low frequency give 182.
    if (H && L) return (st.s_fLowerDepth > 350.0f || f200 > 175.0f) ? fLF : f200;
    if (H) return f200;
    // Low frequency alone is believed only beyond 150 m; a lone reading of 90 m gives no depth.
    if (L) return fLF > 150.0f ? fLF : 0.0f;
    return 0.0f;
  }
  if (H && L) {
    if (st.s_fLowerDepth > 350.0f) return fLF;
    // In deep salt water a 200 kHz bottom must be confirmed: 100 m against 108 m agree within a
    // tenth and give 100. Against 160 m they differ, and the deep reading wins; against 60 m the
    // 200 kHz depth stays.
    if (f200 <= 150.0f) {
      if (std::fabs(f200 - fLF) <= 0.1f * f200) return f200;
      return fLF >= 150.0f ? fLF : f200;
    }
    return fLF;
  }
  if (H) return f200;
  if (L) return fLF;
  return 0.0f;
}

// Deep salt water prefers 200 kHz while both agree within a tenth, and otherwise lets the lower
// depth limit decide. Other water takes down imaging below 30 m: 20 m against 22 m gives 20, but
// 40 m against 42 m gives 42.
float select_di(const BEST_DEPTH_SETTINGS& st, float f200, float f455) {
  if (f200 > 0.0f && f455 > 0.0f) {
    if (st.db_u32WaterType == WATER_SALT_DEEP) {
      if (std::fabs(f200 - f455) < 0.1f * f200) return f200;
      return st.s_fLowerDepth > 350.0f ? f455 : f200;
    }
    return f455 < 30.0f ? f455 : f200;
  }
  if (f200 > 0.0f) return f200;
  if (f455 > 0.0f) return f455;
  return 0.0f;
}

// A per-beam depth item: its value when it exists, is valid and above 0.
bool read_depth(FOURCHARID id, float* value) {
  float v = 0.0f;
  BOOLEAN valid = FALSE;
  // A missing, invalid or non-positive item becomes 0, which the selection rules treat as no
  // depth.
  const bool ok = sonar_svc::fetch_float(id, &v, &valid) != FALSE && valid != FALSE && v > 0.0f;
  *value = ok ? v : 0.0f;
  return ok;
}

}  // namespace

void T_N_PROCESS_vSetBestDepthSettings(const BEST_DEPTH_SETTINGS& settings) {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  s_settings = settings;
}

BEST_DEPTH_SETTINGS T_N_PROCESS_sBestDepthSettings() {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  return s_settings;
}

// Leaves the settings as they are; only the counters and the publication state start again.
void T_N_PROCESS_vInitBestDepth() {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  BeamDepthHistory = BEAM_DEPTH_HISTORY{1, 0, 0, 0, 0, 0, 0, 0};
  u8Invalid455kHzCnt = 0;
  s_TimeStamp = 0;
  s_published = false;
  s_fCurrentDepth = 0.0f;
  s_lastPublicationMs = 0;
}

void T_N_PROCESS_vPresetLowFrequencyBeam() {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  BeamDepthHistory.u32HFBeamValidCnt = 0;
  // 6 just passes the test for more than 5 good pings. The miss counts are left alone, and a
  // low-frequency reading of 150 m or less on the next ping sets this back to 0.
  BeamDepthHistory.u32LFBeamValidCnt = 6;
}

BEAM_DEPTH_HISTORY T_N_PROCESS_sBeamDepthHistory() {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  return BeamDepthHistory;
}

float T_N_PROCESS_fSelectBestDepthInMeters(float f200depth, float fLFdepth, float fShortTxDepth) {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  return select_best(BeamDepthHistory, s_settings, f200depth, fLFdepth, fShortTxDepth);
}

float T_N_PROCESS_fSelectBestDepthInMetersDIModels(float f200depth, float f455depth) {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  return select_di(s_settings, f200depth, f455depth);
}

float fSelectBestDepth() {
  float f200 = 0.0f, fLF = 0.0f, fShort = 0.0f, f455 = 0.0f;
  read_depth(FOURCC("IDE2"), &f200);
  read_depth(FOURCC("IDE8"), &fLF);
  read_depth(FOURCC("IDES"), &fShort);

  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  const BEST_DEPTH_SETTINGS& st = s_settings;
  const TRANSDUCER_SPECIFICS& row = S_TRANSDUCER_sFacts(st.s_u32Selected2DTransducer);
  // Returns the reading directly, 0 included, and advances no counter.
  if (row.bLowFrequencyOnly) return fLF;

  bool use200 = false;
  bool useLF = false;
  // Decides which beams may take part. A beam left out is passed on as 0 and so counts as a miss
  // in its run; a dual view admits both whatever the selection.
  if (st.s_BeamSelected == 5 || st.s_BeamSelected == 15 || st.s_BeamSelected == 16 || is_dual_view(st.s_CurrentView)) {
    use200 = true;
    useLF = true;
  } else if (st.s_BeamSelected == 0 || is_low_chirp_band(st.s_BeamSelected)) {
    useLF = true;
  } else if (st.s_BeamSelected == 1 || is_high_chirp_band(st.s_BeamSelected)) {
    use200 = true;
  }

  // These models return from here, so the three-beam counters do not move for them.
  if (row.bDownImaging && st.s_u32DigitalDepthSource == 0) {
    bool useDI = read_depth(FOURCC("IDE4"), &f455);
    // Entered while neither down imaging nor an admitted 200 kHz beam shows 5 m or more. After six
    // misses in a row the next ping takes the else branch, where 200 kHz may answer again and the
    // count restarts at 0.
    if (!(f455 >= 5.0f || (use200 && f200 >= 5.0f) || u8Invalid455kHzCnt > 5)) {
      // Shallow water trusts the down-imaging beam.
      if (f455 <= 0.0f) {
        ++u8Invalid455kHzCnt;
      } else {
        u8Invalid455kHzCnt = 0;
      }
      if (st.s_u32SystemState != STATE_POINT_OF_SALE && st.s_u32SystemState != STATE_SIMULATION) {
        // Down imaging is used even if it has no depth: with 0 there and 3 m at 200 kHz the result
        // is 0, not 3.
        useDI = true;
        use200 = false;
      }
    } else {
      u8Invalid455kHzCnt = 0;
    }
    return select_di(st, use200 ? f200 : 0.0f, useDI ? f455 : 0.0f);
  }
  return select_best(BeamDepthHistory, st, use200 ? f200 : 0.0f, useLF ? fLF : 0.0f, fShort);
}

U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF) {
  const U32 speed = g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH;
  // Metres per sample: period in microseconds times speed, halved for the way there and back. At
  // 26 µs and 1500 m/s that is 0.0195 m, so 1000 samples are 19.5 m.
  const float toMetres = static_cast<float>(SAMPLE_PERIOD_MICROSECONDS) * static_cast<float>(speed) * 5e-7f;
  const float f200 = static_cast<float>(u32DepthSamples200) * toMetres;
  const float fLF = static_cast<float>(u32DepthSamplesLF) * toMetres;
  float metres = 0.0f;
  {
    std::lock_guard<std::mutex> lock(s_bestDepthMutex);
    const TRANSDUCER_SPECIFICS& row = S_TRANSDUCER_sFacts(s_settings.s_u32Selected2DTransducer);
    if (row.bLowFrequencyOnly) {
      metres = fLF;
    } else if (row.bDownImagingDepthFromSamples) {
      // In this case the second sample count takes the place of the down-imaging depth.
      metres = select_di(s_settings, f200, fLF);
    } else {
      // The same rule on a copy of the counters: the redraw rate of the
      // history must not move the unit's depth choice.
      BEAM_DEPTH_HISTORY copy = BeamDepthHistory;
      metres = select_best(copy, s_settings, f200, fLF, 0.0f);
    }
  }
  if (!(metres > 0.0f)) return 0;
  // The inverse of the conversion above. Adding half a period rounds to the nearest sample, so
  // precision lost in the float arithmetic does not cost one: 25999 µs still gives 1000 at 26 µs.
  return (static_cast<U32>(metres * 2000000.0f / static_cast<float>(speed)) + SAMPLE_PERIOD_MICROSECONDS / 2) /
         SAMPLE_PERIOD_MICROSECONDS;
}

void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres) {
  const U64 now = svc_clock::mono_ms();
  BEST_DEPTH_SETTINGS st;
  {
    std::lock_guard<std::mutex> lock(s_bestDepthMutex);
    // A depth that comes too early is dropped, not queued; a later ping brings a fresh one.
    if (s_published && now - s_TimeStamp <= 250) return;
    st = s_settings;
    // Live operation claims the interval before the depth is checked, so an invalid depth also
    // starts a new wait. Playback stamps only after publishing.
    if (st.s_u32SystemState != STATE_PLAYBACK) {
      s_TimeStamp = now;
      s_published = true;
    }
  }
  const float depth = static_cast<float>(dConvertToInternal(fDepthInMetres, D_DEPTH, U_METRES));
  // Written as a negation so that a NaN is rejected too. No item is touched then, and the last
  // depth stays until it expires.
  if (!(depth > 0.0f)) return;
  if (st.s_u32SystemState == STATE_PLAYBACK) {
    // A replayed depth does not expire, so it stays on display when no further pings arrive.
    // Hardness and vegetation are not published in playback.
    sonar_svc::update_everything_float(FOURCC("IDEP"), depth, P_NORMAL, D_DEPTH, sonar_text::Depth, DB_NEVER_EXPIRES);
    std::lock_guard<std::mutex> lock(s_bestDepthMutex);
    s_TimeStamp = now;
    s_published = true;
  } else {
    // The hooks and the database writes run without the mutex, so they do not hold up the view
    // thread's depth question.
    const SONAR_HOOKS& hooks = SONAR_hooks();
    double hardness = 0.0;
    double vegetation = 0.0;
    const float fHardness = hooks.getBottomHardness(&hardness) ? static_cast<float>(hardness) : -1.0f;
    const float fVegetation = hooks.getVegetation(&vegetation) ? static_cast<float>(vegetation) : -1.0f;
    sonar_svc::update_everything_float(FOURCC("IDEP"), depth, P_NORMAL, D_DEPTH, sonar_text::Depth, 6);
    sonar_svc::update_everything_float(FOURCC("ITWE"), fHardness, P_NORMAL, D_UNKNOWN, nullptr, 3000);
    sonar_svc::update_everything_float(FOURCC("ITVE"), fVegetation, P_NORMAL, D_UNKNOWN, nullptr, 3000);
  }
  {
    std::lock_guard<std::mutex> lock(s_bestDepthMutex);
    // Kept in metres as passed in, whereas the database item and the alarm get the converted
    // value.
    s_fCurrentDepth = fDepthInMetres;
    s_lastPublicationMs = now;
  }
  // Reached only after a publication, so the alarm sees the same depths as the database and at the
  // same limited rate.
  SONAR_hooks().compareDepthAgainstAlarm(DEPTH_SOURCE_LOCAL_DEPTH, depth, st.db_fDepthAlarm);
}

U64 T_N_PROCESS_u64LastPublicationMs() {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  return s_lastPublicationMs;
}

float T_N_PROCESS_fCurrentDepth() {
  std::lock_guard<std::mutex> lock(s_bestDepthMutex);
  return s_fCurrentDepth;
}
