/*
 * Runs the sonar process task: it takes pings from the task's mailbox, filters and gain-corrects
 * their samples, shifts them by the keel offset, finds the bottom and the fish, and places the
 * result in the beam's accumulator before new columns are scheduled. T_N_PROCESS_vMain starts the
 * task and passes each message to T_N_PROCESS_bHandleMessage; setting changes update file-level
 * copies that later pings read, and T_N_PROCESS_vProcessPing is the pipeline. The order of its
 * steps matters, because they share the descriptor's buffers and one display buffer. A ping's
 * descriptor goes back to its queue on whichever path ends the ping.
 */
#include "sonar/t_n_process.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_fishid.h"
#include "sonar/s_transducer.h"
#include "sonar/s_tvg.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/t_n_process_bestdepth.h"
#include "sonar/t_n_process_boost.h"
#include "sonar/t_n_process_columns.h"
#include "text/phrases.h"

namespace {

constexpr const char* kSourceFile = "./Working/SOURCE/t_n_process";
constexpr const char* kTask = "T_N_PROCESS_vMain";
// Lifetime given to each per-beam depth item. If no further ping renews it within two seconds it
// expires, so a lost bottom does not leave an old depth standing.
constexpr U32 kDepthTimeOutSeconds = 2;
// Offsets within 3 cm of zero move nothing. The sample shift and the shift of simulated fish use
// the same limit, so echoes and fish marks move together or not at all.
constexpr float kKeelDeadBandMetres = 0.03f;
constexpr float kMetresToFeet = 3.2808333f;

// The bottom finder: S_DEPTH_u32FindDepth, unless a test replaced it.
std::atomic<T_N_PROCESS_BOTTOM_FINDER> s_pfnFindDepth{S_DEPTH_u32FindDepth};

// ---- Task state: the process task's thread only, unless atomic ----
std::atomic<BOOLEAN> s_bSonarEnabled{TRUE};
std::atomic<BOOLEAN> s_bRecordSonarActive{FALSE};
BOOLEAN s_bPrepareForPlayback = FALSE;
U32 s_u32PlaybackMode = PLAYBACK_MODE_STOP;
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
// Number of coming pings that may fill the accumulators without adding columns.
// T_N_PROCESS_vSetPlaybackMode loads it when the scroll direction changes and finish_ping counts
// it down.
std::atomic<U32> s_u32RefillAccumulatorBeams{0};
U32 s_u32SystemState = 0;
BOOLEAN s_bIceModeOn = FALSE;
WATER_TYPE db_u32WaterType = WATER_FRESH;
U32 db_u32FishSensitivity = 5;
U8 u8FishIDCutOffThreshold83kHz = 100;
U8 u8FishIDCutOffThreshold50kHz = 80;
U8 u8FishIDCutOffThreshold200kHz = 160;
float db_fDepthAlarm = 0.0f;
float s_fLowerDepth = 0.0f;
float s_fCurrentDepth = 0.0f;
BOOLEAN s_bSelectTvgView = TRUE;
S32 s_s32SelectImagingTvgView = 0;
U32 s_u32DigitalDepthSource = 1;
U32 s_u32Selected2DTransducer = DEFAULT_TRANSDUCER;
BEAM s_BeamSelected = BEAM_200KHZ;
S32 s_CurrentView = -2;
FOURCHARID s_fcidDIFreq = FOURCC("SSF4");
BOOLEAN s_bSourceChirpOn = FALSE;
U32 s_u32ChirpType = 10;
S32 s_s32BTGain = 0;
U32 s_u32SonarLocalElementSelect = 0;
U32 s_u32SupportedBeams = 0;
std::array<U32, NUMBER_OF_BEAMS> s_u32ThresholdCntForExpAvg{};
// Display samples of the ping in work. One buffer serves the beams in turn, so its contents count
// only until the next ping is processed.
U8 s_u8TmpTvgData[MAX_SAMPLES_PER_PING];
FISH_TARGET_LIST FishTargetList{};
float sfPlaybackDepth[NUMBER_OF_BEAMS] = {};

// Ping period.
U8 s_u8PeriodIndex = 0;
U32 s_u32LastPingTime = 0;
bool s_bHaveLastPingTime = false;  // a 200 kHz ping has been timed
// Kept equal to the sum of s_au32Periods, so an average needs no loop. Whoever changes an entry of
// the ring must change the sum with it.
U32 s_u32PeriodSum = 0;
std::array<U32, PING_PERIODS_AVERAGED> s_au32Periods{};
std::atomic<U32> s_u32PeriodAverage{0};

[[noreturn]] void fatal(int line, const char* text) { sonar_svc::fatal(kSourceFile, line, text); }

// A refused return ends in fatal, which does not come back, so callers need no error path. The
// descriptor must not be touched after this call.
void give_back(PING_DESCRIPTOR* p) {
  if (!T_N_PING_bGiveBackDescriptor(p)) fatal(__LINE__, "Couldn't return descriptor to queue");
}

// Four menu values fold into two strengths: 25 and 50 give 25, 75 and 100 give 75. Zero and
// unlisted values switch the strength to 0.
U32 noise_strength(U32 menu) {
  if (menu == 25 || menu == 50) return 25;
  if (menu == 75 || menu == 100) return 75;
  return 0;
}

// Falls back to the fresh-water speed while the global is still 0, because the callers divide by
// the result.
U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

// Depth to samples: (integer part of depth × 2 000 000 / speed, plus half the
// sample period) / sample period.
U32 depth_to_samples(float metres, U32 periodUs) {
  // Written as a negated comparison so that a NaN depth also ends here, along with zero and
  // negative ones. The period test prevents a division by zero.
  if (!(metres > 0.0f) || periodUs == 0) return 0;
  // The factor 2 000 000 turns a depth in metres into the echo's travel time there and back in
  // microseconds. At 1500 m/s, 1.5 m gives 2000 us; with a 100 us period that is (2000 + 50) / 100
  // = 20 samples.
  const double us = static_cast<double>(metres) * 2000000.0 / speed();
  // Tested before the cast, since a larger value might not fit 32 bits. The returned maximum makes
  // apply_keel_offset blank the buffers.
  if (us >= 4.0e9) return MAX_SAMPLES_PER_PING;
  return (static_cast<U32>(us) + periodUs / 2) / periodUs;
}

void def_u32(FOURCHARID id, U32 value, U32 priority, U32 type = D_UNKNOWN) {
  sonar_svc::update_everything_u32(id, value, priority, type, nullptr, DB_NEVER_EXPIRES);
}
void def_float(FOURCHARID id, float value, U32 priority, U32 type) {
  sonar_svc::update_everything_float(id, value, priority, type, nullptr, DB_NEVER_EXPIRES);
}
void subscribe(FOURCHARID id) { sonar_svc::subscribe(id, M_PROCESS); }

void set_noise_filter(U32 menu) {
  SONAR_FILTER_SETTINGS& f = S_FILTER_sSettings();
  f.u32NoiseFilterMenu = menu;
  f.u32NoiseFilterValue = noise_strength(menu);
}

// ---- New data ----

void on_recording(U32 value) {
  // Repeated notices are harmless: files are closed only while a recording runs and opened only
  // when none does. If opening fails, the item is set back to 0 and the flag stays FALSE, so a
  // notice of that 0 finds nothing to close.
  if (value == 0) {
    if (s_bRecordSonarActive.load()) {
      SONAR_hooks().closeSonarFiles(FALSE);
      s_bRecordSonarActive.store(FALSE);
    }
    return;
  }
  if (s_bRecordSonarActive.load()) return;
  if (!SONAR_hooks().openSonarFiles()) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    sonar_svc::update_u32(FOURCC("CSRE"), 0, P_NORMAL);
    SONAR_hooks().drawErrorMessage();
    return;
  }
  s_bRecordSonarActive.store(TRUE);
}

// A refused frequency leaves the previous choice in force. The beam mask is filled in
// T_N_PROCESS_vStart before the first message is handled, so the notices that registration asks
// for are already checked against it.
void on_di_frequency(U32 value) {
  if (value == FOURCC("SSF3") && (s_u32SupportedBeams & BEAM_MASK_SI_262KHZ) == 0) {
    sonar_svc::log("[%d]: t_n_process - <DRT> 262kHz not supported\n", __LINE__);
    return;
  }
  if (value == FOURCC("SSF5") && (s_u32SupportedBeams & BEAM_MASK_SI_800KHZ) == 0) {
    sonar_svc::log("[%d]: t_n_process - <DRT> 800kHz not supported\n", __LINE__);
    return;
  }
  s_fcidDIFreq = value;
  sonar_svc::log("[%d]: t_n_process - <DRT> value OK YDIF/SDIF to %X\n", __LINE__, value);
}

// Hands the settings the best-depth choice reads to its module, which keeps
// them under its own lock (the history asks it from the view thread).
void share_best_depth_settings() {
  BEST_DEPTH_SETTINGS b;
  b.db_u32WaterType = db_u32WaterType;
  b.s_fLowerDepth = s_fLowerDepth;
  b.s_BeamSelected = s_BeamSelected;
  b.s_CurrentView = s_CurrentView;
  b.s_u32DigitalDepthSource = s_u32DigitalDepthSource;
  b.s_u32SystemState = s_u32SystemState;
  b.db_fDepthAlarm = db_fDepthAlarm;
  b.s_u32Selected2DTransducer = s_u32Selected2DTransducer;
  T_N_PROCESS_vSetBestDepthSettings(b);
}

// Every notice carries one 32-bit word; for depth items the same bits are read as a float. The
// best-depth module gets a fresh copy of its settings after each notice, whatever the item, so a
// case that changes one of them needs no call of its own.
void on_new_data(const MESSAGE_NEW_DATA* m) {
  const U32 value = m->dbValue.u32Val;
  const float f = sonar_svc::bits_float(value);
  SONAR_FILTER_SETTINGS& fs = S_FILTER_sSettings();
  switch (m->FourCharId) {
    case FOURCC("SISF"):
      s_s32SelectImagingTvgView = static_cast<S32>(value);
      break;
    case FOURCC("SSLD"):
      s_fLowerDepth = f;
      break;
    case FOURCC("SSN8"):
      u8FishIDCutOffThreshold83kHz = static_cast<U8>(value & 0xFF);
      break;
    case FOURCC("SSN5"):
      u8FishIDCutOffThreshold50kHz = static_cast<U8>(value & 0xFF);
      break;
    case FOURCC("SSN2"):
      u8FishIDCutOffThreshold200kHz = static_cast<U8>(value & 0xFF);
      break;
    case FOURCC("SSDA"):
      db_fDepthAlarm = f;
      break;
    case FOURCC("SSWA"):
      db_u32WaterType = value;
      break;
    case FOURCC("SEAF"):
      fs.u32ExpAverageFactor = value;
      break;
    case FOURCC("SCFE"):
      s_bSourceChirpOn = value != 0 ? TRUE : FALSE;
      break;
    case FOURCC("CSRE"):
      on_recording(value);
      break;
    case FOURCC("SDIF"):
      on_di_frequency(value);
      break;
    case FOURCC("SSNF"):
      set_noise_filter(value);
      break;
    case FOURCC("SDDS"):
      s_u32DigitalDepthSource = value;
      break;
    case FOURCC("ELPM"):
      s_u32SonarLocalElementSelect = value;
      break;
    case FOURCC("SACG"):
      s_s32BTGain = static_cast<S32>(value);
      SONAR_hooks().setBtGain(s_s32BTGain);
      break;
    case FOURCC("STVG"):
      s_bSelectTvgView = value != 0 ? TRUE : FALSE;
      S_TVG_TvgRawSonarSet2DMode(s_bSelectTvgView);
      break;
    case FOURCC("SSEN"):
      // Besides stopping the pipeline, switching off removes the item the depth readout refers to,
      // so the last depth does not stay on show. Pings that still arrive are given back
      // unprocessed.
      if (value == 0) {
        s_bSonarEnabled.store(FALSE);
        sonar_svc::remove_item(FOURCC("IDEP"));
      } else {
        s_bSonarEnabled.store(TRUE);
      }
      break;
    case FOURCC("SEAS"):
      fs.bExpAverageSelect = value != 0 ? TRUE : FALSE;
      // Turning averaging on starts from fresh data; otherwise samples from before it was switched
      // off would blend into the new average.
      if (value != 0) S_FILTER_vInitExponentialAverageData();
      break;
    case FOURCC("SCFT"):
      // SCFT and SSSV both choose the beam, and s_bSourceChirpOn decides which one counts when its
      // notice is handled. A notice for the other is dropped, not kept for later, so the order in
      // which SCFE and these two arrive matters.
      if (s_bSourceChirpOn) {
        s_BeamSelected = static_cast<BEAM>(value);
        if (value == 11 || value == 12) T_N_PROCESS_vPresetLowFrequencyBeam();
      }
      break;
    case FOURCC("SSSV"):
      if (!s_bSourceChirpOn) {
        s_BeamSelected = static_cast<BEAM>(value);
        if (value == 0) T_N_PROCESS_vPresetLowFrequencyBeam();
      }
      break;
    case FOURCC("SSFS"):
      db_u32FishSensitivity = value;
      break;
    case FOURCC("SSTS"):
      s_u32Selected2DTransducer = value;
      break;
    case FOURCC("CVEW"):
      s_CurrentView = static_cast<S32>(value);
      break;
    case FOURCC("CCST"):
      s_u32SystemState = value;
      // Only notes the request. The hook runs with the first ping whose index is not 0, in
      // T_N_PROCESS_vProcessPing.
      if (value == STATE_PLAYBACK) s_bPrepareForPlayback = TRUE;
      break;
    default:
      break;
  }
  share_best_depth_settings();
}

// ---- The pipeline's steps ----

// Moves the three sample buffers by the keel offset.
void apply_keel_offset(PING_DESCRIPTOR* p, float offset) {
  const U32 period = p->u32SamplePeriodMicroSeconds != 0 ? p->u32SamplePeriodMicroSeconds : SAMPLE_PERIOD_MICROSECONDS;
  // The three buffers move as one, so that a sample index means the same depth in each of them.
  // Noise removal relies on this when it reads the raw samples beside the display samples.
  U8* const buffers[3] = {p->pu8RawSonarData, p->pu8TvgdData, s_u8TmpTvgData};
  const U32 count = std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  if (offset > kKeelDeadBandMetres) {
    const U32 n = depth_to_samples(offset, period);
    if (n >= MAX_SAMPLES_PER_PING) {
      for (U8* b : buffers) std::memset(b, 0, MAX_SAMPLES_PER_PING);
      p->u32NumberOfSamples = MAX_SAMPLES_PER_PING;
      return;
    }
    // A positive offset pushes the echoes deeper. With 1000 samples and n = 20, the count grows to
    // 1020, the 1000 old samples move to index 20 and the first 20 become 0. At the buffer's limit
    // the deepest samples fall off the end. The ranges overlap, hence memmove.
    const U32 grown = std::min(count + n, MAX_SAMPLES_PER_PING);
    for (U8* b : buffers) {
      std::memmove(b + n, b, grown - n);
      std::memset(b, 0, n);
    }
    p->u32NumberOfSamples = grown;
  } else if (offset < -kKeelDeadBandMetres) {
    const U32 n = depth_to_samples(-offset, period);
    if (n >= MAX_SAMPLES_PER_PING) {
      for (U8* b : buffers) std::memset(b, 0, MAX_SAMPLES_PER_PING);
      p->u32NumberOfSamples = 0;
      return;
    }
    // The offset swallows the whole ping. Leaving here also keeps count - n below from wrapping
    // round, as both are unsigned.
    if (n >= count) {
      for (U8* b : buffers) std::memset(b, 0, count);
      p->u32NumberOfSamples = 0;
      return;
    }
    // A negative offset pulls the echoes up. With 1000 samples and n = 20, samples 20 to 999 move
    // to the front, the last 20 are cleared and the count becomes 980.
    for (U8* b : buffers) {
      std::memmove(b, b + n, count - n);
      std::memset(b + count - n, 0, n);
    }
    p->u32NumberOfSamples = count - n;
  }
}

void measure_ping_period() {
  const U32 now = static_cast<U32>(svc_clock::mono_ms());
  // The first ping only starts the measure: a period from 0 would be the
  // machine's uptime.
  if (!s_bHaveLastPingTime) {
    s_bHaveLastPingTime = true;
    s_u32LastPingTime = now;
    return;
  }
  // Unsigned subtraction gives the right period even when the 32-bit millisecond count wraps
  // between two pings.
  const U32 period = now - s_u32LastPingTime;
  s_u32LastPingTime = now;
  // Swaps the oldest period in the ring for the new one: the sum gains the new value and loses the
  // one about to be overwritten. The subtraction must therefore come before the store.
  s_u32PeriodSum = s_u32PeriodSum + period - s_au32Periods[s_u8PeriodIndex];
  s_au32Periods[s_u8PeriodIndex] = period;
  s_u8PeriodIndex = static_cast<U8>((s_u8PeriodIndex + 1) % PING_PERIODS_AVERAGED);
  U32 average = s_u32PeriodSum / PING_PERIODS_AVERAGED;
  // A jump in the ping rate restarts the average instead of fading in slowly. Against an average
  // of 100 ms, which already includes the new period, 151 or 49 refills the ring while 150 and 50
  // are blended. The 64-bit products cannot overflow.
  if (static_cast<U64>(period) * 2 > static_cast<U64>(average) * 3 || period < average / 2) {
    s_au32Periods.fill(period);
    s_u32PeriodSum = period * PING_PERIODS_AVERAGED;
    average = period;
  }
  s_u32PeriodAverage.store(average);
  sonar_svc::update_everything_u32(FOURCC("CSPT"), average, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Bottom and depth (steps 11 to 14). Returns the depth of the ping.
void find_and_publish_depth(PING_DESCRIPTOR* p, float keel) {
  const BEAM beam = p->Beam;
  const U32 t = p->u8Transducer;
  const bool di = S_TRANSDUCER_sFacts(t).bDownImaging;
  // The two 2D beams search for the bottom themselves. Down imaging does so only on a transducer
  // that has it and with the digital depth source at 0; other pings take the best depth already
  // known and publish nothing.
  const bool finds = beam == BEAM_LOW_FREQUENCY || beam == BEAM_200KHZ ||
                     (beam == BEAM_DOWN_IMAGING && di && s_u32DigitalDepthSource == 0);
  if (!finds) {
    p->fDepthMetres = fSelectBestDepth();
    return;
  }
  FOURCHARID item;
  if (beam == BEAM_200KHZ) {
    item = FOURCC("IDE2");
  } else if (di) {
    item = s_u32DigitalDepthSource == 0 ? FOURCC("IDE4") : FOURCC("IDE8");
  } else {
    item = FOURCC("IDE8");
  }

  float depth;
  if (!p->bSimulated) {
    // The search window is in microseconds of echo time, where a depth d is 2 000 000 * d / c. The
    // end comes from the sample count after the keel shift, so the depth found needs no further
    // keel correction.
    const U32 period = p->u32SamplePeriodMicroSeconds;
    const U32 end = p->u32NumberOfSamples * period;
    const U32 c = speed();
    U32 start;
    if (db_u32WaterType == WATER_SALT_DEEP && s_fLowerDepth > 0.0f) {
      // Deep salt water skips the top 5 % of the range, but at most 22 m: a lower limit of 100 m
      // starts the search at 5 m, and beyond 440 m the start stays at 22 m.
      start = static_cast<U32>(std::min(0.05f * s_fLowerDepth, 22.0f) * 2000000.0f / static_cast<float>(c));
    } else if (db_u32WaterType == WATER_SALT_DEEP) {
      // Without a lower limit the ping's length decides. By the same formula, a window longer than
      // 61 m starts at 3.048 m, and a shorter one at 0.61 m like the other water types.
      start = end > 122000000u / c ? 6096000u / c : 1220000u / c;
    } else {
      start = 1220000u / c;
    }
    const U32 echoUs = s_pfnFindDepth.load()(p, start, end);
    // Half the distance the sound covered: 5e-7 is one millionth for the microseconds, divided by
    // 2 for the way back. At 1500 m/s an echo after 20000 us lies at 15 m.
    depth = static_cast<float>(c * 5e-7 * echoUs);
    if (p->u32TransmitFrequencyHertz == 200000 && depth > 0.0f) SONAR_hooks().btUpdate(p, depth, db_u32WaterType);
  } else {
    // A simulated ping brings its depth in the descriptor, so no search is run. The field must be
    // read here, as the branches below overwrite it.
    depth = keel + p->fDepthMetres;
  }

  if (s_u32SystemState == STATE_PLAYBACK && s_bReverseScroll.load()) {
    // In reverse playback the depth items are not written. Clearing the array first makes the
    // choice rest on this ping alone, and an entry left by another beam cannot win.
    std::fill(std::begin(sfPlaybackDepth), std::end(sfPlaybackDepth), 0.0f);
    if (depth > 0.0f) sfPlaybackDepth[beam] = depth;
    p->fDepthMetres =
        T_N_PROCESS_fSelectBestDepthInMeters(sfPlaybackDepth[BEAM_200KHZ], sfPlaybackDepth[BEAM_LOW_FREQUENCY], -1.0f);
  } else if (beam == BEAM_DOWN_IMAGING && s_fcidDIFreq == FOURCC("SSF5") && depth > 6.0f) {
    // Down imaging on SSF5 reports no depth beyond 6 m. Nothing is published either, so the item
    // keeps its earlier value until that expires.
    p->fDepthMetres = 0.0f;
  } else {
    sonar_svc::update_everything_float(item, depth, P_NORMAL, D_DEPTH, nullptr, kDepthTimeOutSeconds);
    p->fDepthMetres = fSelectBestDepth();
    // Kept for the deep-water count. The gain step runs before the depth search, so it is the next
    // ping that sees this value.
    s_fCurrentDepth = p->fDepthMetres;
    T_N_PROCESS_vUpdateDepthInDatabase(p->fDepthMetres);
  }
  if (beam == BEAM_200KHZ) measure_ping_period();
}

void identify_fish(PING_DESCRIPTOR* p, bool imaging, float keel) {
  if (p->bSimulated) {
    FishTargetList = p->SimulatedFishList;
    // The count comes with the ping, so it is limited before it serves as a loop bound over the
    // target array.
    FishTargetList.u8NumberOfTargets = std::min<U8>(FishTargetList.u8NumberOfTargets, MAX_FISH_PER_PING);
    if (keel > kKeelDeadBandMetres || keel < -kKeelDeadBandMetres) {
      const U32 period =
          p->u32SamplePeriodMicroSeconds != 0 ? p->u32SamplePeriodMicroSeconds : SAMPLE_PERIOD_MICROSECONDS;
      const U32 n = depth_to_samples(keel > 0 ? keel : -keel, period);
      for (U8 i = 0; i < FishTargetList.u8NumberOfTargets; ++i) {
        U32& d = FishTargetList.target[i].u32DepthInSamples;
        // Targets follow the samples. With n = 20, a target at 100 moves to 120 for a positive
        // offset and to 80 for a negative one; a target at 15 stops at 0, where an unsigned
        // subtraction would wrap.
        d = keel > 0 ? d + n : (d > n ? d - n : 0);
      }
    }
    return;
  }
  FishTargetList.u8NumberOfTargets = 0;
  FishTargetList.bSimulatedFishList = FALSE;
  if (imaging) return;
  U8 cutoff = 255;
  if (p->Beam == BEAM_LOW_FREQUENCY) {
    // The low beam's threshold follows the ping's own frequency: exactly 50000 Hz takes the 50 kHz
    // one, anything else the 83 kHz one. Peak noise must lie below the threshold, so with 160 a
    // level of 159 is searched and 160 is not.
    cutoff = p->u32TransmitFrequencyHertz == 50000 ? u8FishIDCutOffThreshold50kHz : u8FishIDCutOffThreshold83kHz;
  } else if (p->Beam == BEAM_200KHZ) {
    cutoff = u8FishIDCutOffThreshold200kHz;
  }
  // Fish are searched for in the 2D beams only: the fish module takes any
  // other beam for a broken invariant, and a non-imaging ping of beams 2 to
  // 4 (a transducer without imaging) must not end the unit.
  if (p->u8PeakNoiseLevel < cutoff && p->Beam <= BEAM_200KHZ) {
    S_FISHID_vScanForFish(&FishTargetList, p, db_u32WaterType,
                          static_cast<U8>(std::min<U32>(db_u32FishSensitivity, FISH_SENSITIVITY_LEVELS - 1)));
  }
}

// Steps 18: give the descriptor back, then schedule the columns.
void finish_ping(PING_DESCRIPTOR* p) {
  // Beam, transducer and cycles are copied out first, because the descriptor may be filled with
  // another ping as soon as it is given back.
  const BEAM beam = p->Beam;
  const U32 transducer = p->u8Transducer;
  const U8 cycles = p->u8TransmitCycles;
  give_back(p);
  if (s_u32RefillAccumulatorBeams.load() != 0) {
    s_u32RefillAccumulatorBeams.fetch_sub(1);
    return;
  }
  // In playback, columns are added whatever the schedule answers, so recorded pings are not held
  // back by the live timing.
  if (bCheckAddColumns(beam, cycles, static_cast<U8>(transducer)) ||
      (beam < NUMBER_OF_BEAMS && s_u32SystemState == STATE_PLAYBACK)) {
    vAddNewColumns(beam, static_cast<U8>(transducer));
  }
}

void shut_down() {
  if (s_bRecordSonarActive.load()) {
    SONAR_hooks().closeSonarFiles(FALSE);
    s_bRecordSonarActive.store(FALSE);
  }
}

}  // namespace

void T_N_PROCESS_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  // A factory reset repeats this method with normal priority, while start-up uses the priority
  // meant for defaults. Several items are fetched again after being defined, because the database
  // may hold a value other than the default.
  const U32 P = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  U32 v = 0;
  if (sonar_svc::fetch_u32(FOURCC("CPSP"), &v)) s_u32PlaybackMode = v;
  subscribe(FOURCC("CSRE"));
  subscribe(FOURCC("CCST"));
  def_float(FOURCC("SSDA"), 0.0f, P, D_DEPTH);
  subscribe(FOURCC("SSDA"));
  BOOLEAN ice = FALSE;
  sonar_svc::fetch_bool(FOURCC("SICE"), &ice);
  s_bIceModeOn = ice;
  S_TVG_vSetIceMode(ice);
  S_FILTER_sSettings().bMinFilter = ice;
  def_u32(FOURCC("SSCL"), 5, P);
  if (sonar_svc::fetch_u32(FOURCC("SSTS"), &v)) s_u32Selected2DTransducer = v;
  subscribe(FOURCC("SSTS"));
  if (sonar_svc::fetch_u32(FOURCC("CCST"), &v)) s_u32SystemState = v;
  def_u32(FOURCC("SSNF"), 25, P);
  subscribe(FOURCC("SSNF"));
  v = 25;
  sonar_svc::fetch_u32(FOURCC("SSNF"), &v);
  set_noise_filter(v);
  S_DEPTH_vSetEnergyCriteriaFlag(TRUE);
  def_float(FOURCC("SDPO"), 0.0f, P, D_DEPTH);
  def_u32(FOURCC("SSZC"), 0, P);
  def_u32(FOURCC("SSWA"), WATER_FRESH, P);
  subscribe(FOURCC("SSWA"));
  def_u32(FOURCC("SSFS"), 5, P);
  subscribe(FOURCC("SSFS"));
  def_u32(FOURCC("SSN8"), 100, P);
  subscribe(FOURCC("SSN8"));
  def_u32(FOURCC("SSN5"), 80, P);
  subscribe(FOURCC("SSN5"));
  def_u32(FOURCC("SSN2"), 160, P);
  subscribe(FOURCC("SSN2"));
  // These copies start from the defaults and are not read back here. The notices requested at the
  // end of the method bring the values the database holds.
  db_u32WaterType = WATER_FRESH;
  db_u32FishSensitivity = 5;
  u8FishIDCutOffThreshold83kHz = 100;
  u8FishIDCutOffThreshold50kHz = 80;
  u8FishIDCutOffThreshold200kHz = 160;
  def_u32(FOURCC("CSRB"), 255, P_UNOWNED);
  // The depth readout's descriptor, offered in the readout menus by its name.
  sonar_svc::update_everything_u32(FOURCC("BDEP"), FOURCC("IDEP"), P_NORMAL, D_FCID, Info_Depth, DB_NEVER_EXPIRES);
  def_u32(FOURCC("SSDB"), 1637, P, D_SIGNED32);
  def_u32(FOURCC("SSMB"), 3, P, D_SIGNED32);
  def_float(FOURCC("SSSD"), 0.3048f, P, D_DEPTH);
  if (sonar_svc::update_everything_u32(FOURCC("TSNR"), M_PROCESS, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    fatal(__LINE__, "Somebody else registered the process task's mailbox");
  }
  subscribe(FOURCC("SSEN"));
  s_bSelectTvgView = TRUE;
  def_u32(FOURCC("STVG"), TRUE, P);
  subscribe(FOURCC("STVG"));
  BOOLEAN tvg = TRUE;
  sonar_svc::fetch_bool(FOURCC("STVG"), &tvg);
  s_bSelectTvgView = tvg;
  // Needs the system state, which was fetched further up. At a point of sale a unit that is not an
  // ice model starts with the view off, whatever the stored setting says.
  if (!MODEL_bIceModel() && s_u32SystemState == STATE_POINT_OF_SALE) s_bSelectTvgView = FALSE;
  S_TVG_TvgRawSonarSet2DMode(s_bSelectTvgView);
  def_u32(FOURCC("SISF"), 0, P);
  subscribe(FOURCC("SISF"));
  S32 sisf = 0;
  sonar_svc::fetch_s32(FOURCC("SISF"), &sisf);
  s_s32SelectImagingTvgView = sisf;
  S_TVG_TvgRawSonarSetImagingMode(FALSE);
  def_u32(FOURCC("SEAS"), TRUE, P);
  def_u32(FOURCC("SEAF"), 3, P);
  S_FILTER_vInitExponentialAverageData();
  subscribe(FOURCC("SEAS"));
  subscribe(FOURCC("SEAF"));
  def_u32(FOURCC("SDDS"), 1, P);
  if (sonar_svc::fetch_u32(FOURCC("SDDS"), &v)) s_u32DigitalDepthSource = v;
  subscribe(FOURCC("SDDS"));
  subscribe(FOURCC("SSSV"));
  subscribe(FOURCC("SDIF"));
  subscribe(FOURCC("SSLD"));
  s_bSourceChirpOn = FALSE;
  s_u32ChirpType = 10;
  subscribe(FOURCC("SCFE"));
  subscribe(FOURCC("SCFT"));
  subscribe(FOURCC("CVEW"));
  sonar_svc::db().subscribe(FOURCC("SACG"), M_PROCESS, TRUE, FALSE, TRUE);
  S32 gain = 0;
  sonar_svc::fetch_s32(FOURCC("SACG"), &gain);
  s_s32BTGain = gain;
  SONAR_hooks().setBtGain(gain);
  share_best_depth_settings();
  sonar_svc::send_all_registered(M_PROCESS);
}

void T_N_PROCESS_vStart() {
  vInitColumnScheduling();
  sonar_svc::log("[%d]%s: LWP ID %ld", __LINE__, kTask, static_cast<long>(syscall(SYS_gettid)));
  T_N_PROCESS_vRegisterDatabaseItems(FALSE);
  vInitializeAccumulators();
  s_u32ThresholdCntForExpAvg.fill(0);
  SONAR_hooks().initDepthAlarms();
  s_u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  T_N_PROCESS_vInitBestDepth();
  // With a history present, start-up waits here until the semaphore is signalled. The message loop
  // has not begun yet, so no ping is processed before then.
  if (SONAR_hooks().historyPresent()) L_SEMA_Wait(SEMA_TNHIST_WAIT);
}

void T_N_PROCESS_vProcessPing(PING_DESCRIPTOR* p) {
  if (p == nullptr) return;
  if (!s_bSonarEnabled.load()) {
    give_back(p);
    return;
  }
  // The beam number indexes the per-beam arrays further on, so a ping out of range is returned
  // before any of them is touched.
  if (p->Beam >= NUMBER_OF_BEAMS) {
    sonar_svc::log("[%d]%s: ping of beam %u refused\n", __LINE__, kTask, static_cast<unsigned>(p->Beam));
    give_back(p);
    return;
  }
  if (p->u32NumberOfSamples > MAX_SAMPLES_PER_PING) p->u32NumberOfSamples = MAX_SAMPLES_PER_PING;
  // Recording comes before the keel shift, which moves the raw buffer in place. A file saved later
  // would hold the offset within its samples.
  if (s_bRecordSonarActive.load()) SONAR_hooks().saveRawData(p);
  if (s_bPrepareForPlayback && p->u32PingIndex != 0) {
    SONAR_hooks().prepareForPlayback();
    s_bPrepareForPlayback = FALSE;
  }
  SONAR_hooks().invalidBtData();
  // A ping without transmit cycles is neither filtered nor placed in an accumulator, but it still
  // goes through finish_ping, so its descriptor returns and column scheduling carries on.
  if (p->u8TransmitCycles == 0) {
    finish_ping(p);
    return;
  }

  const BEAM beam = p->Beam;
  U32 clutter = 5;
  // SSCL, like SDPO below, is fetched with every ping instead of being subscribed, so a change
  // takes effect on the next ping without a notice.
  sonar_svc::fetch_u32(FOURCC("SSCL"), &clutter);
  U32 cutoff = 0;
  vFilterSonarData(p, &cutoff);
  const SONAR_FILTER_SETTINGS& fs = S_FILTER_sSettings();
  const bool twoD = beam <= BEAM_200KHZ;
  const U8* filtered = (fs.bExpAverageSelect && twoD) ? S_FILTER_pu8ExpAveragedData() : S_FILTER_pu8TemporaryStore();

  const U32 t = p->u8Transducer;
  // The beam number alone does not make a ping imaging; its transducer must support that kind too.
  // Otherwise it takes the display path below like a 2D ping.
  const bool imaging = ((beam == BEAM_SIDE_LEFT || beam == BEAM_SIDE_RIGHT) && S_TRANSDUCER_sFacts(t).bSideImaging) ||
                       (beam == BEAM_DOWN_IMAGING && S_TRANSDUCER_sFacts(t).bDownImaging);
  const BOOLEAN suppression = twoD ? TRUE : FALSE;
  const U8 level = static_cast<U8>(std::min<U32>(clutter, 255));
  S_TVG_TvgRawSonar(p, filtered, p->pu8TvgdData, level, suppression, db_u32WaterType, 0);
  if (!imaging) {
    const U32 scale = (!s_bSelectTvgView && twoD) ? (beam == BEAM_LOW_FREQUENCY ? 308 : 1) : 0;
    U32& deep = s_u32ThresholdCntForExpAvg[beam];
    // Counts per beam how long the water has been deep, using the last published depth. The
    // averaged samples are shown from the sixth ping beyond 50 m. From the top value of 13, seven
    // shallow pings still show the average; the eighth brings the count to 5 and ends it, and the
    // next clears it. A short visit to deep water thus changes nothing.
    if (s_fCurrentDepth > 50.0f) {
      deep = std::min<U32>(deep + 1, 13);
    } else {
      deep = deep > 5 ? deep - 1 : 0;
    }
    const U8* display =
        (fs.bExpAverageSelect && twoD && deep > 5) ? S_FILTER_pu8ExpAveragedData() : S_FILTER_pu8TemporaryStore();
    S_TVG_TvgRawSonar(p, display, s_u8TmpTvgData, level, suppression, db_u32WaterType, scale);
  }

  float keel = 0.0f;
  sonar_svc::fetch_float(FOURCC("SDPO"), &keel);
  p->fDepthOffsetFeet = keel > 0.0f ? keel * kMetresToFeet : 0.0f;
  // The shift follows both gain passes, which therefore see samples counted from the transducer,
  // and precedes the bottom search, which sees them with the offset included.
  apply_keel_offset(p, keel);

  if (cutoff != 0) {
    // Works in place on the display buffer, with the raw samples as reference. The sample count is
    // the one the keel shift may just have changed.
    S_FILTER_vNoiseRemoval(p->u32NumberOfSamples, p->pu8RawSonarData, s_u8TmpTvgData, s_u8TmpTvgData,
                           static_cast<U8>(std::min<U32>(cutoff, 255)));
  }

  find_and_publish_depth(p, keel);
  identify_fish(p, imaging, keel);
  // The boost works on the ping's gain-corrected samples and keeps its
  // per-sample thresholds in a buffer of its own.
  if (beam >= BEAM_SIDE_LEFT) bWaterColBoost(p, p->pu8TvgdData, s_s32SelectImagingTvgView);
  // An imaging-path ping does not write the display buffer (which the boost
  // uses as its threshold store): it places its own gain-corrected samples.
  vPlaceInAccumulator(beam, p, imaging ? p->pu8TvgdData : s_u8TmpTvgData, &FishTargetList);
  U32 rtsBeam = 0;
  // Signalled only after the ping is in the accumulator, so a task waiting for this beam finds the
  // new samples there.
  if (sonar_svc::fetch_u32(FOURCC("CSRB"), &rtsBeam) && rtsBeam == beam) L_SEMA_Signal(SEMA_RTS);
  finish_ping(p);
}

void T_N_PROCESS_vSetPlaybackMode(U32 m) {
  if (m == s_u32PlaybackMode) return;
  if (s_u32SystemState == STATE_PLAYBACK) {
    const BOOLEAN old = s_bReverseScroll.load();
    const BOOLEAN dir = SONAR_hooks().reverseScrollForMode(m, old);
    s_bReverseScroll.store(dir);
    // Leaving the end fill only sets the direction. A change of direction otherwise needs a
    // refill, and unless the new mode is the end fill the reader is first moved to the times of
    // the columns on show, so the next pings continue from them.
    if (s_u32PlaybackMode == PLAYBACK_MODE_END_FILL) {
      SONAR_hooks().setReverseScroll(dir, FALSE);
    } else if (dir != old) {
      if (m == PLAYBACK_MODE_END_FILL) {
        SONAR_hooks().setReverseScroll(dir, TRUE);
      } else {
        U32 stamps[NUMBER_OF_BEAMS] = {};
        SONAR_hooks().lookupColumnPingTimeStamps(dir, stamps);
        SONAR_hooks().seekPings(stamps);
        SONAR_hooks().setReverseScroll(dir, FALSE);
      }
      // The accumulators still hold pings from the old direction. The next PROCESS_REFILL_PINGS
      // pings replace them without drawing columns.
      s_u32RefillAccumulatorBeams.store(PROCESS_REFILL_PINGS);
    }
  } else if (s_bReverseScroll.load()) {
    s_bReverseScroll.store(FALSE);
    SONAR_hooks().setReverseScroll(FALSE, FALSE);
  }
  // Stored last, because the branches above compare the new mode with the one being left.
  s_u32PlaybackMode = m;
}

// Returns FALSE for the shutdown command alone, which ends the main loop. The message is released
// here in every case, so a handler must not keep a pointer into it; a ping's descriptor is
// returned separately by the pipeline.
BOOLEAN T_N_PROCESS_bHandleMessage(MSGHEADER* header) {
  auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(header);
  BOOLEAN running = TRUE;
  switch (msg->Cmd) {
    case CMD_ID_SHUTDOWN:
      shut_down();
      running = FALSE;
      break;
    case CMD_ID_NEW_DATA:
      on_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg));
      break;
    case CMD_ID_RESET_POS:
      T_N_PROCESS_vRegisterDatabaseItems(TRUE);
      break;
    case CMD_ID_SONAR_PROCESS_PING:
      T_N_PROCESS_vProcessPing(reinterpret_cast<PING_MESSAGE*>(msg)->pReturnDescriptor);
      break;
    case CMD_ID_BLANK_SCROLL_PING: {
      const BEAM beam = reinterpret_cast<MSG_BLANK_SCROLL_PING*>(msg)->Beam;
      if (beam < NUMBER_OF_BEAMS) {
        {
          // The inner block frees the accumulator's lock before the columns are added, so it is
          // held for the clearing only.
          MutexGuard lock(T_N_PROCESS_accumulatorMutex(beam));
          vClearAccumulator(beam, TRUE);
        }
        vAddNewColumns(beam, 0);
      }
      break;
    }
    case CMD_ID_NEW_PLAYBACK_STATE:
      T_N_PROCESS_vSetPlaybackMode(reinterpret_cast<MSG_NEW_PLAYBACK_STATE*>(msg)->u32NewPlaybackState);
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(header);
  return running;
}

void T_N_PROCESS_vMain() {
  T_N_PROCESS_vStart();
  for (;;) {
    MSGHEADER* header = L_MBOX_ReceiveWait(M_PROCESS);
    if (header != nullptr && !T_N_PROCESS_bHandleMessage(header)) break;
  }
  // Shut down. Pings still on their way (the ping task and the playback
  // reader stop later or not at all) have their descriptors given back, so
  // none is lost; every other message is only released.
  sonar_svc::log("[%d]%s: shut down\n", __LINE__, kTask);
  // This loop has no exit: the task stays alive to drain its mailbox and the method never returns.
  for (;;) {
    MSGHEADER* header = L_MBOX_ReceiveWait(M_PROCESS);
    if (header == nullptr) continue;
    auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(header);
    if (msg->Cmd == CMD_ID_SONAR_PROCESS_PING) give_back(reinterpret_cast<PING_MESSAGE*>(msg)->pReturnDescriptor);
    H_MEMORY_vDumpMail(header);
  }
}

BOOLEAN T_N_PROCESS_bSonarEnabled() { return s_bSonarEnabled.load(); }
BOOLEAN T_N_PROCESS_bRecording() { return s_bRecordSonarActive.load(); }
BOOLEAN T_N_PROCESS_bReverseScroll() { return s_bReverseScroll.load(); }
U32 T_N_PROCESS_u32RefillAccumulatorBeams() { return s_u32RefillAccumulatorBeams.load(); }
U32 T_N_PROCESS_u32PingPeriodAverage() { return s_u32PeriodAverage.load(); }
FOURCHARID T_N_PROCESS_fcidDIFreq() { return s_fcidDIFreq; }
BEAM T_N_PROCESS_beamSelected() { return s_BeamSelected; }
U32 T_N_PROCESS_u32NoiseFilterValue() { return S_FILTER_sSettings().u32NoiseFilterValue; }
// Points at the live buffer, not a copy; the next ping overwrites what the caller sees.
const U8* T_N_PROCESS_pu8DisplayData() { return s_u8TmpTvgData; }
U32 T_N_PROCESS_u32SystemState() { return s_u32SystemState; }
U32 T_N_PROCESS_u32PlaybackMode() { return s_u32PlaybackMode; }
BOOLEAN T_N_PROCESS_bIceMode() { return s_bIceModeOn; }
U32 T_N_PROCESS_u32DeepWaterCount(BEAM beam) { return beam < NUMBER_OF_BEAMS ? s_u32ThresholdCntForExpAvg[beam] : 0; }

void T_N_PROCESS_vSetBottomFinderForTests(T_N_PROCESS_BOTTOM_FINDER pfnFinder) {
  // Passing nullptr brings back the built-in finder. T_N_PROCESS_vResetForTests leaves the finder
  // alone, so a test that replaces it has to restore it this way.
  s_pfnFindDepth.store(pfnFinder != nullptr ? pfnFinder : S_DEPTH_u32FindDepth);
}

void T_N_PROCESS_vResetForTests() {
  s_bSonarEnabled.store(TRUE);
  s_bRecordSonarActive.store(FALSE);
  s_bPrepareForPlayback = FALSE;
  s_u32PlaybackMode = PLAYBACK_MODE_STOP;
  s_bReverseScroll.store(FALSE);
  s_u32RefillAccumulatorBeams.store(0);
  s_u32SystemState = 0;
  s_bIceModeOn = FALSE;
  db_u32WaterType = WATER_FRESH;
  db_u32FishSensitivity = 5;
  u8FishIDCutOffThreshold83kHz = 100;
  u8FishIDCutOffThreshold50kHz = 80;
  u8FishIDCutOffThreshold200kHz = 160;
  db_fDepthAlarm = 0.0f;
  s_fLowerDepth = 0.0f;
  s_fCurrentDepth = 0.0f;
  s_bSelectTvgView = TRUE;
  s_s32SelectImagingTvgView = 0;
  s_u32DigitalDepthSource = 1;
  s_u32Selected2DTransducer = DEFAULT_TRANSDUCER;
  s_BeamSelected = BEAM_200KHZ;
  s_CurrentView = -2;
  s_fcidDIFreq = FOURCC("SSF4");
  s_bSourceChirpOn = FALSE;
  s_u32ChirpType = 10;
  s_s32BTGain = 0;
  s_u32SonarLocalElementSelect = 0;
  s_u32SupportedBeams = 0;
  s_u32ThresholdCntForExpAvg.fill(0);
  std::memset(s_u8TmpTvgData, 0, sizeof s_u8TmpTvgData);
  FishTargetList = FISH_TARGET_LIST{};
  std::fill(std::begin(sfPlaybackDepth), std::end(sfPlaybackDepth), 0.0f);
  s_u8PeriodIndex = 0;
  s_u32LastPingTime = 0;
  s_bHaveLastPingTime = false;
  s_u32PeriodSum = 0;
  s_au32Periods.fill(0);
  s_u32PeriodAverage.store(0);
  T_N_PROCESS_vInitBestDepth();
  // Comes after the variables above are back at their start values, since it hands the best-depth
  // module a copy of them.
  share_best_depth_settings();
  vInitColumnScheduling();
  vInitializeAccumulators();
  S_DEPTH_vReset();
  S_FILTER_vResetForTests();
  S_TVG_vSetIceMode(FALSE);
  S_TVG_TvgRawSonarSet2DMode(FALSE);
}
