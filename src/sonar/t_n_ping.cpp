#include "sonar/t_n_ping.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_shutdown.h"
#include "sonar/h_coproc.h"
#include "sonar/h_xmitpower.h"
#include "sonar/s_coproc.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_enable.h"
#include "sonar/s_txcycles.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_read_record_pingdata.h"
#include "sonar/u_ping.h"

namespace {

constexpr const char* kSourceFile = "./Working/SOURCE/t_n_ping.c";
constexpr const char* kTask = "T_N_PING_vMain";

// ---- Descriptors: each one is touched only by the task that holds it; it
// changes hands through Q_PING and the process task's messages. ----
std::array<PING_DESCRIPTOR, NUMBER_OF_PING_DESCRIPTORS> PingDescriptor{};
// Q_PING's storage (guarded by the queue's own mutex). The unit's pointers
// are 4 bytes; the host's elements are as wide as its pointers.
std::array<PING_DESCRIPTOR*, NUMBER_OF_PING_DESCRIPTORS> QueueOfAvailableDescriptorPointers{};
std::array<U8*, NUMBER_OF_PING_DESCRIPTORS / PING_DESCRIPTORS_PER_BLOCK> s_apu8Blocks{};
std::atomic<U32> s_u32DescriptorsOut{0};

// ---- Ping list: guarded by RES_PINGLIST ----
BEAM s_PingList[PING_LIST_CAPACITY] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
std::atomic<U8> s_u8PingListSize{0};

// ---- Task state: written by the ping task; the atomics are read by others ----
std::atomic<BOOLEAN> s_bSystemPinging{FALSE};
std::atomic<BOOLEAN> s_bSimulateCoprocessor{FALSE};
BOOLEAN s_bBurnInMode = FALSE;
std::atomic<BOOLEAN> s_bICEModeChanged{FALSE};
std::atomic<U32> s_u32PlaybackMode{PLAYBACK_MODE_STOP};
BOOLEAN s_bRecordingActive = FALSE;
TICKS s_TimeStampOfLastPing = 0;
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
// Set by the ping task when the scroll direction turns; cleared by the
// playback reader once the card has sought.
std::atomic<BOOLEAN> s_bNeedSeekPing{FALSE};
U32 s_u32TimeOfNextRecordedPing = 0;
std::atomic<BOOLEAN> s_bRunning{TRUE};
S8 s_s8BeamSequenceCountDown = 0;
S8 s_s8BeamSequenceSave = 1;
BOOLEAN s_bIceClearModePingStateDeep = FALSE;
U8 au8NoiseData[NOISE_SAMPLES_PER_PING] = {};
BOOLEAN s_bLastTxFail = FALSE;
TIMER_INFO* s_pTriggerTimer = nullptr;
std::atomic<U32> s_u32RequestsBuilt{0};
std::atomic<U32> s_u32PingsHandedOn{0};
U32 s_u32LastReportMs = 0;

// What the last transmit request was built from.
struct REQUEST_INPUTS {
  BEAM beamSelected;
  U32 txPower;   // "SSTP"
  U32 txCycles;  // "SSTC"
  float depthToPing;
  float depthToListen;
  U8 bandwidth200;
  U8 bandwidthLF;
  BOOLEAN simulate;
  U32 view;
  BOOLEAN burnIn;
  U32 startHigh;
  U32 startLow;
  U32 transducer;
  U8 pingListSize;
  U32 lowerRangeFeet;
  BOOLEAN localChirp;
  U32 chirpLimits[6];
  U32 chirpGain;
  U8 noiseFilter;
};
REQUEST_INPUTS s_LastBuild{};
BOOLEAN s_bLastBuildValid = FALSE;

[[noreturn]] void fatal(int line, const char* text) { sonar_svc::fatal(kSourceFile, line, text); }

PING_SETTINGS& settings() { return T_N_PING_sSettings(); }

U32 now_ms() { return static_cast<U32>(svc_clock::mono_ms()); }

BOOLEAN sfef_on() {
  BOOLEAN v = FALSE, valid = FALSE;
  return (sonar_svc::fetch_bool(FOURCC("SFEF"), &v, &valid) && valid && v) ? TRUE : FALSE;
}

// The pinging decision.
BOOLEAN bShouldSystemPing() {
  const U32 state = U_PING_eGetSystemState();
  if (state == STATE_PLAYBACK) {
    const U32 m = s_u32PlaybackMode.load();
    const bool quiet = (m >= PLAYBACK_MODE_4XREVERSE && m <= PLAYBACK_MODE_4XFORWARD) ||
                       (m >= PLAYBACK_MODE_STOP && m <= PLAYBACK_MODE_PAUSED_END);
    return quiet ? FALSE : TRUE;
  }
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) return TRUE;
  if (sfef_on() && !SONAR_hooks().isSonarTransducerDetected()) return FALSE;
  return (state == 0 || state == STATE_PC_CONNECT) ? FALSE : TRUE;
}

void write_zero_depths() {
  sonar_svc::update_everything_float(FOURCC("IDE2"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  sonar_svc::update_everything_float(FOURCC("IDE8"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
}

void simulate(BOOLEAN on) {
  s_bSimulateCoprocessor.store(on);
  H_COPROC_vSimulate(on);
}

// Applies a new system state (caller holds RES_SONAR_SHARE).
void vUpdateSystemState(U32 n) {
  const U32 current = U_PING_eGetSystemState();
  if (n == current) return;
  bool asOther = false;
  if (current == STATE_PLAYBACK) {
    SONAR_hooks().closePlaybackFiles();
    if (n == STATE_NORMAL_RUN) {
      SONAR_hooks().cleanupDatabaseAfterPlayback();
      asOther = true;
    }
  }
  if (!asOther && (n == STATE_SIMULATION || n == STATE_POINT_OF_SALE)) {
    simulate(TRUE);
    U_PING_vSetPlayback(FALSE);
    s_bNeedSeekPing.store(FALSE);
    s_bReverseScroll.store(FALSE);
    write_zero_depths();
  } else if (!asOther && n == STATE_PLAYBACK) {
    simulate(FALSE);
    U_PING_vSetPlayback(TRUE);
    s_bNeedSeekPing.store(FALSE);
    s_bReverseScroll.store(FALSE);
    s_u32TimeOfNextRecordedPing = 0;
    write_zero_depths();
    T_N_PING_vClearPlaybackBeams();
    sonar_svc::update_everything_u32(FOURCC("CSBP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  } else {
    simulate(FALSE);
    U_PING_vSetPlayback(FALSE);
    s_bNeedSeekPing.store(FALSE);
    s_bReverseScroll.store(FALSE);
  }
  U_PING_vSetSystemState(n);
}

void select_ping_mode_without_history() {
  if (!SONAR_hooks().historyPresent()) SONAR_hooks().selectPingMode();
}

void on_system_state(U32 n) {
  const BOOLEAN sfef = sfef_on();
  {
    MutexGuard lock(RES_SONAR_SHARE);
    vUpdateSystemState(n);
    s_bSystemPinging.store(bShouldSystemPing());
    s_bBurnInMode = n == STATE_BURN_IN ? TRUE : FALSE;
  }
  if (n == STATE_SIMULATION || n == STATE_POINT_OF_SALE || (!sfef && (n == STATE_BURN_IN || n == STATE_NORMAL_RUN))) {
    s_bSystemPinging.store(bShouldSystemPing());
    U32 t = 0;
    if (sonar_svc::fetch_u32(FOURCC("SSTS"), &t)) settings().s_db_TransducerSelect = t;
    if (n != STATE_NORMAL_RUN) sonar_svc::update_u32(FOURCC("ITXD"), 1, P_NORMAL);
  }
  select_ping_mode_without_history();
}

void send_playback_state(U32 mode) {
  auto* m = H_MEMORY_pNewMessage<MSG_NEW_PLAYBACK_STATE>(CMD_ID_NEW_PLAYBACK_STATE);
  m->u32NewPlaybackState = mode;
  H_MEMORY_eSendMail(M_PROCESS, &m->header.msghdr, NORMAL_PRIORITY);
}

void on_playback_mode(U32 mode) {
  if (mode == s_u32PlaybackMode.load()) return;
  send_playback_state(mode);
  const BOOLEAN old = s_bReverseScroll.load();
  const BOOLEAN dir = SONAR_hooks().reverseScrollForMode(mode, old);
  if (dir != old && mode != PLAYBACK_MODE_END_FILL) s_bNeedSeekPing.store(TRUE);
  s_bReverseScroll.store(dir);
  s_u32PlaybackMode.store(mode);
  s_bSystemPinging.store(bShouldSystemPing());
}

void on_transducer(FOURCHARID id, U32 value) {
  PING_SETTINGS& s = settings();
  if (id != FOURCC("SSTS") && !s.s_bFlasherICEOn) return;
  MutexGuard lock(RES_SONAR_SHARE);
  if (id == FOURCC("SSTS")) s.s_db_TransducerSelect = value;
  S_TRANSDUCER_vEnable(static_cast<U8>(s.s_db_TransducerSelect));
  select_ping_mode_without_history();
}

void on_new_data(const MESSAGE_NEW_DATA* m) {
  const U32 value = m->dbValue.u32Val;
  T_N_PING_vSettingsNewData(m->FourCharId, value);
  switch (m->FourCharId) {
    case FOURCC("CSRE"):
      if (value != 0 && !s_bRecordingActive) s_TimeStampOfLastPing = now_ms();
      s_bRecordingActive = value != 0 ? TRUE : FALSE;
      break;
    case FOURCC("CSIC"):
      if (value != 0) s_bICEModeChanged.store(TRUE);
      break;
    case FOURCC("CPSP"):
      on_playback_mode(value);
      break;
    case FOURCC("CCST"):
      on_system_state(value);
      break;
    case FOURCC("SSTS"):
    case FOURCC("SSMS"):
    case FOURCC("ITXD"):
      on_transducer(m->FourCharId, value);
      break;
    default:
      break;
  }
}

void on_run_system() {
  SONAR_hooks().publishSelectedTransducer();
  U32 state = 0;
  if (sonar_svc::fetch_u32(FOURCC("CCST"), &state)) {
    MutexGuard lock(RES_SONAR_SHARE);
    vUpdateSystemState(state);
    s_bSystemPinging.store(bShouldSystemPing());
    s_bBurnInMode = state == STATE_BURN_IN ? TRUE : FALSE;
  }
  if (s_bSystemPinging.load()) H_COPROC_vInitialize();
  sonar_svc::subscribe(FOURCC("CCST"), M_PING);
  U32 mode = PLAYBACK_MODE_STOP;
  if (sonar_svc::fetch_u32(FOURCC("CPSP"), &mode)) s_u32PlaybackMode.store(mode);
  sonar_svc::subscribe(FOURCC("CPSP"), M_PING);
  BOOLEAN rec = FALSE;
  if (sonar_svc::fetch_bool(FOURCC("CSRE"), &rec)) s_bRecordingActive = rec;
  sonar_svc::subscribe(FOURCC("CSRE"), M_PING);
  if (!SONAR_hooks().historyPresent()) {
    // The history task enables the selected transducer at system start; while
    // there is none, the ping task does, as it chooses the ping list.
    U32 transducer = 0;
    if (sonar_svc::fetch_u32(FOURCC("SSTS"), &transducer) && transducer < NUMBER_OF_TRANSDUCERS) {
      MutexGuard lock(RES_SONAR_SHARE);
      S_TRANSDUCER_vEnable(static_cast<U8>(transducer));
    }
  }
  select_ping_mode_without_history();
  sonar_svc::log("[%d]%s: running, state %u, pinging %d\n", __LINE__, kTask, U_PING_eGetSystemState(),
                 static_cast<int>(s_bSystemPinging.load()));
}

// ---- The ping pass ----

void vIdleStep() {
  const U32 state = U_PING_eGetSystemState();
  if (state == STATE_NORMAL_RUN || state == STATE_BURN_IN) H_COPROC_vReadAdcInputs();
  PING_DESCRIPTOR* p = nullptr;
  if (L_QUEUE_Get(Q_PING, &p) == 0) {
    s_u32DescriptorsOut.fetch_add(1);
    T_N_PING_vReturnDescriptor(p);
  }
  svc_clock::sleep_ms(2);
}

void vRecordingPace() {
  const U32 now = now_ms();
  const U32 e = now - s_TimeStampOfLastPing;
  const U32 srps = settings().s_u32MaxPingsPerSecond;
  if (s_bRecordingActive && srps >= 1 && srps <= 10 && e < 1000 / srps) svc_clock::sleep_ms(1000 / srps - e);
  s_TimeStampOfLastPing = now_ms();
}

bool ping_list_has(BEAM beam) {
  MutexGuard lock(RES_PINGLIST);
  const U8 n = std::min<U8>(s_u8PingListSize.load(), PING_LIST_CAPACITY);
  for (U8 i = 0; i < n; ++i) {
    if (s_PingList[i] == beam) return true;
  }
  return false;
}

bool same_inputs(const REQUEST_INPUTS& a, const REQUEST_INPUTS& b, BOOLEAN ice) {
  if (std::fabs(a.depthToPing - b.depthToPing) > 0.05f) return false;
  if (ice && std::fabs(a.depthToListen - b.depthToListen) > 0.5f) return false;
  if (a.localChirp && !std::equal(std::begin(a.chirpLimits), std::end(a.chirpLimits), std::begin(b.chirpLimits))) {
    return false;
  }
  if (a.localChirp && a.chirpGain != b.chirpGain) return false;
  return a.beamSelected == b.beamSelected && a.txPower == b.txPower && a.txCycles == b.txCycles &&
         a.bandwidth200 == b.bandwidth200 && a.bandwidthLF == b.bandwidthLF && a.simulate == b.simulate &&
         a.view == b.view && a.burnIn == b.burnIn && a.startHigh == b.startHigh && a.startLow == b.startLow &&
         a.transducer == b.transducer && a.pingListSize == b.pingListSize && a.lowerRangeFeet == b.lowerRangeFeet &&
         a.localChirp == b.localChirp && a.noiseFilter == b.noiseFilter;
}

U16 samples_for(float metres) {
  const U32 speed = g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH;
  if (!(metres > 0.0f)) return 0;
  const U32 us = static_cast<U32>(metres * 2000000.0f / static_cast<float>(speed));
  return static_cast<U16>((us + SAMPLE_PERIOD_MICROSECONDS / 2) / SAMPLE_PERIOD_MICROSECONDS);
}

// Builds the request from the inputs and sends it; returns its sequence count.
U8 build_and_send(const REQUEST_INPUTS& in, U32 endHigh, U32 endLow) {
  PING_SETTINGS& s = settings();
  U8 cycles200 = static_cast<U8>(in.txCycles & 0xFFu);
  if (gpu8NonCachedDataBlock != nullptr) std::memset(gpu8NonCachedDataBlock, 0, MULTI_TX_WIRE_SIZE);

  TXPOWER power;
  if (in.burnIn) {
    power = TXPOWER_MED;
  } else if (in.txPower != 0) {
    power = static_cast<TXPOWER>(in.txPower);
  } else {
    power = H_XMITPOWER_eSelectTransmitPower(in.depthToPing, s.s_bFlasherICEOn);
  }
  U8 cyclesLF;
  if (in.txCycles == 0) {
    cycles200 = S_TXCYCLES_u8CalculateTxCycles(BEAM_200KHZ, in.depthToPing, 0, in.transducer);
    cyclesLF = S_TXCYCLES_u8CalculateTxCycles(BEAM_LOW_FREQUENCY, in.depthToPing, 0, in.transducer);
  } else {
    cyclesLF = cycles200;
  }
  if (in.burnIn) {
    if (cycles200 > 2) cycles200 = static_cast<U8>(cycles200 / 3);
    if (cyclesLF > 2) cyclesLF = static_cast<U8>(cyclesLF / 3);
  }
  sonar_svc::update_float(FOURCC("CSPD"), in.depthToPing, P_NORMAL);
  float sssr = 0.0f;
  sonar_svc::fetch_float(FOURCC("SSSR"), &sssr);
  sonar_svc::update_float(FOURCC("CSSD"), sssr, P_NORMAL);

  const bool has200 = ping_list_has(BEAM_200KHZ);
  const bool hasLF = ping_list_has(BEAM_LOW_FREQUENCY);
  const U16 samples200 = has200 ? samples_for(std::min(in.depthToListen, 350.0f)) : 0;
  const U16 samplesLF = hasLF ? samples_for(in.depthToListen) : 0;

  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(
      &tx, cycles200, samples200, static_cast<U16>(in.startHigh), static_cast<U16>(endHigh), power, cyclesLF, samplesLF,
      static_cast<U16>(in.startLow), static_cast<U16>(endLow), power, 0, 0, 0, 0, TXPOWER_AUTO, 0, 0, 0, 0,
      TXPOWER_AUTO, BOTH, in.transducer, s.s_bFlasherICEOn, in.noiseFilter);
  T_N_PING_vSetCurrentTransducer(in.transducer);
  if (!in.simulate && gpu8NonCachedDataBlock != nullptr) {
    S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
    H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  }
  s_u32RequestsBuilt.fetch_add(1);
  return tx.u8NumberOfSequences;
}

void report_circulation() {
  const U32 n = s_u32PingsHandedOn.load();
  const U32 now = now_ms();
  if (now - s_u32LastReportMs < PING_REPORT_PERIOD_MS) return;
  s_u32LastReportMs = now;
  U32 period = 0;
  sonar_svc::fetch_u32(FOURCC("CSPT"), &period);
  const U32 out = s_u32DescriptorsOut.load();
  const ERC free = L_QUEUE_Inquire(Q_PING);
  sonar_svc::log("[%d]%s: %u pings, ping period %u ms, %u descriptors in circulation (%d free)\n", __LINE__, kTask, n,
                 period, out + static_cast<U32>(std::max<ERC>(free, 0)), static_cast<int>(free));
}

void vPing2D() {
  PING_SETTINGS& s = settings();
  const ChirpInfo& c = s.s_ChirpSettings;
  SONAR_PING_LOCATION location{};
  const U8 listSize = s_u8PingListSize.load();
  U8 b200 = u8FetchBandwidth(BEAM_200KHZ);
  U8 bLF = u8FetchBandwidth(BEAM_LOW_FREQUENCY);
  bool empty;
  {
    MutexGuard lock(RES_PINGLIST);
    empty = s_u8PingListSize.load() == 0;
  }
  if (empty) svc_clock::sleep_ms(100);

  const U32 lowerFeet = SONAR_hooks().displayedLowerRangeInFeet();
  U32 view = 0, csf2 = 0, csfl = 0;
  sonar_svc::fetch_u32(FOURCC("CVEW"), &view);
  sonar_svc::fetch_u32(FOURCC("CSF2"), &csf2);
  sonar_svc::fetch_u32(FOURCC("CSFL"), &csfl);
  if (b200 == 0) b200 = 1;
  if (bLF == 0) bLF = 2;

  PING_DESCRIPTOR* p = T_N_PING_pTakeDescriptor();
  p->u32PingIndex = 0;
  p->bReversePing = FALSE;

  float depthToListen = 0.0f;
  float depthToPing = fLocalFindDepthToPing(&depthToListen);
  if (!s.s_bFlasherICEOn) {
    T_N_PING_vModifyPingDepth(&depthToPing, &depthToListen);
  } else if (!s_bIceClearModePingStateDeep) {
    T_N_PING_vModifyPingDepth(&depthToPing, &depthToListen);
    s_bIceClearModePingStateDeep = TRUE;
  } else {
    s_bIceClearModePingStateDeep = FALSE;
  }

  U32 startHigh = csf2, endHigh = csf2, startLow = csfl, endLow = csfl;
  T_N_PING_vSetChirpSettings(&startHigh, &endHigh, &startLow, &endLow);
  const U32 transducer = s.s_db_TransducerSelect;
  if (S_TRANSDUCER_sFacts(transducer).bLowFrequencyOnly) b200 = bLF;

  if (s_s8BeamSequenceCountDown == 0) {
    REQUEST_INPUTS now{};
    now.beamSelected = U_PING_beamGetBeamSelected();
    now.txPower = s.s_u32TxPowerSetting;
    now.txCycles = s.s_u32TxCyclesSetting;
    now.depthToPing = depthToPing;
    now.depthToListen = depthToListen;
    now.bandwidth200 = b200;
    now.bandwidthLF = bLF;
    now.simulate = s_bSimulateCoprocessor.load();
    now.view = view;
    now.burnIn = s_bBurnInMode;
    now.startHigh = startHigh;
    now.startLow = startLow;
    now.transducer = transducer;
    now.pingListSize = listSize;
    now.lowerRangeFeet = lowerFeet;
    now.localChirp = c.bLocalChirpOn;
    if (c.bLocalChirpOn) {
      T_N_PING_vChirpLimits(c, now.chirpLimits);
      now.chirpGain = c.u32ChirpGain;
    }
    now.noiseFilter = s.s_u8NoiseFilter;
    const bool rebuild =
        !s_bLastBuildValid || !same_inputs(now, s_LastBuild, s.s_bFlasherICEOn) || T_N_PING_bBadPing() || s_bLastTxFail;
    if (rebuild) {
      s_s8BeamSequenceSave = static_cast<S8>(build_and_send(now, endHigh, endLow));
      s_LastBuild = now;
      s_bLastBuildValid = TRUE;
    }
  }
  const S8 sequences = s_s8BeamSequenceSave;
  if (s_s8BeamSequenceCountDown > 0) {
    --s_s8BeamSequenceCountDown;
  } else if (sequences > 0) {
    s_s8BeamSequenceCountDown = static_cast<S8>(sequences - 1);
  }

  S32 lat = 0, lon = 0;
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  const bool haveLat = sonar_svc::fetch_s32(FOURCC("ILAT"), &lat, &latValid);
  const bool haveLon = sonar_svc::fetch_s32(FOURCC("ILON"), &lon, &lonValid);
  location.bPositionValid = (haveLat && haveLon && latValid && lonValid) ? TRUE : FALSE;
  location.s32LongitudeMM = lon;
  location.s32LatitudeMM = lat;
  p->Location = location;
  p->u32TimeStampMilliSeconds = now_ms();

  if (!s_bSimulateCoprocessor.load()) {
    S32 got = 0;
    if (listSize != 0 && sequences != 0 && gpu8NonCachedDataBlock != nullptr) {
      got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    }
    if (got < 1) {
      T_N_PING_vReturnDescriptor(p);
      svc_clock::sleep_ms(40);
      return;
    }
    BOOLEAN txFail = FALSE;
    const BOOLEAN usable = T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, p, au8NoiseData, &txFail);
    s_bLastTxFail = txFail;
    if (!usable) {
      T_N_PING_vReturnDescriptor(p);
      return;
    }
    X_pingDataDirector(NETWORK_SONAR_PROCESS, p);
    report_circulation();
    return;
  }

  if (!SONAR_hooks().synthesizeReturn(p)) {
    T_N_PING_vReturnDescriptor(p);
    svc_clock::sleep_ms(40);
    return;
  }
  p->u8NoiseLevel = 0;
  p->u8PeakNoiseLevel = 0;
  const U32 listenMs =
      static_cast<U32>(static_cast<U64>(p->u32NumberOfSamples) * p->u32SamplePeriodMicroSeconds / 1000);
  X_pingDataDirector(NETWORK_SONAR_PROCESS, p);
  report_circulation();
  svc_clock::sleep_ms(listenMs);
}

void handle_message(GENERIC_MESSAGE* msg) {
  switch (msg->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_bRunning.store(FALSE);
      break;
    case CMD_ID_NEW_DATA:
      if (s_bRunning.load()) on_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg));
      break;
    case CMD_ID_RESET_POS:
      if (s_bRunning.load()) vRegisterDatabaseItems(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      if (s_bRunning.load()) on_run_system();
      break;
    default:
      break;
  }
}

}  // namespace

// ---- Ping list ----

BOOLEAN T_N_PING_bAddBeamToPingList(BEAM Beam) {
  MutexGuard lock(RES_PINGLIST);
  const U8 n = s_u8PingListSize.load();
  if (n >= PING_LIST_CAPACITY) return FALSE;
  s_PingList[n] = Beam;
  s_u8PingListSize.store(static_cast<U8>(n + 1));
  return TRUE;
}

void T_N_PING_vClearPingList() {
  MutexGuard lock(RES_PINGLIST);
  const U8 n = std::min<U8>(s_u8PingListSize.load(), PING_LIST_CAPACITY);
  for (U8 i = 0; i < n; ++i) s_PingList[i] = BEAM_NONE;
  s_u8PingListSize.store(0);
}

U8 T_N_PING_u8PingListSize() { return s_u8PingListSize.load(); }
BOOLEAN T_N_PING_bPingListHas(BEAM Beam) { return ping_list_has(Beam) ? TRUE : FALSE; }

// ---- Descriptors ----

PING_DESCRIPTOR* T_N_PING_pTakeDescriptor() {
  PING_DESCRIPTOR* p = nullptr;
  if (L_QUEUE_GetWait(Q_PING, &p) != 0 || p == nullptr) fatal(__LINE__, "Couldn't take descriptor from queue");
  s_u32DescriptorsOut.fetch_add(1);
  return p;
}

BOOLEAN T_N_PING_bGiveBackDescriptor(PING_DESCRIPTOR* pDescriptor) {
  s_u32DescriptorsOut.fetch_sub(1);
  return L_QUEUE_PutWait(Q_PING, &pDescriptor) == 0 ? TRUE : FALSE;
}

void T_N_PING_vReturnDescriptor(PING_DESCRIPTOR* pDescriptor) {
  if (!T_N_PING_bGiveBackDescriptor(pDescriptor)) fatal(__LINE__, "Couldn't return descriptor to queue");
}

void X_pingDataDirector(U32 processType, PING_DESCRIPTOR* pDescriptor) {
  switch (processType) {
    case NETWORK_SONAR_PROCESS: {
      auto* m = H_MEMORY_pNewMessage<PING_MESSAGE>(CMD_ID_SONAR_PROCESS_PING);
      m->pReturnDescriptor = pDescriptor;
      if (L_MBOX_Send(M_PROCESS, &m->header.msghdr, NORMAL_PRIORITY, 0) != 0) {
        H_MEMORY_vFree(m);
        T_N_PING_vReturnDescriptor(pDescriptor);
        return;
      }
      s_u32PingsHandedOn.fetch_add(1);
      break;
    }
    case NETWORK_SONAR_PROCESS_BLANK: {
      const BEAM beam = pDescriptor->Beam;
      const U32 hz = pDescriptor->u32TransmitFrequencyHertz;
      T_N_PING_vReturnDescriptor(pDescriptor);
      auto* m = H_MEMORY_pNewMessage<MSG_BLANK_SCROLL_PING>(CMD_ID_BLANK_SCROLL_PING);
      m->Beam = beam;
      m->u32TransmitFrequencyHertz = hz;
      H_MEMORY_eSendMail(M_PROCESS, &m->header.msghdr, NORMAL_PRIORITY);
      break;
    }
    case NETWORK_SONAR_PROCESS_3D: {
      auto* m = H_MEMORY_pNewMessage<MSG_TRIPLE_PING>(CMD_ID_SONAR_PROCESS_TRIPLE_PING);
      m->pReturnDescriptor = pDescriptor;
      H_MEMORY_eSendMail(M_3D_PROCESS, &m->header.msghdr, NORMAL_PRIORITY);
      break;
    }
    default:
      break;
  }
}

// ---- Task ----

void T_N_PING_vStart() {
  sonar_svc::log("[%d]%s: LWP ID %ld", __LINE__, kTask, static_cast<long>(syscall(SYS_gettid)));
  vRegisterDatabaseItems(FALSE);

  if (L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), NUMBER_OF_PING_DESCRIPTORS,
                     reinterpret_cast<U8*>(QueueOfAvailableDescriptorPointers.data()), 0) != 0) {
    fatal(__LINE__, "Couldn't define queue");
  }
  L_QUEUE_DefineSema(Q_PING, SEMA_PING_QNE, QNE);

  for (U8*& block : s_apu8Blocks) {
    if (block == nullptr) block = static_cast<U8*>(H_MEMORY_pvMalloc(PING_BUFFER_BLOCK_BYTES));
  }
  s_u32DescriptorsOut.store(0);
  for (U32 i = 0; i < NUMBER_OF_PING_DESCRIPTORS; ++i) {
    PING_DESCRIPTOR& d = PingDescriptor[i];
    d = PING_DESCRIPTOR{};
    U8* block = s_apu8Blocks[i / PING_DESCRIPTORS_PER_BLOCK];
    d.pu8RawSonarData = block + (i % PING_DESCRIPTORS_PER_BLOCK) * 2 * MAX_SAMPLES_PER_PING;
    d.pu8TvgdData = d.pu8RawSonarData + MAX_SAMPLES_PER_PING;
    d.u16MilliSecondsBetweenPings = 0;
    d.u16MilliSecondsBeforeNextPing = 0;
    PING_DESCRIPTOR* ptr = &d;
    if (L_QUEUE_Put(Q_PING, &ptr) != 0) fatal(__LINE__, "Queue initialization failure");
  }

  const PRIORITY prio = L_TASK_GetPriority(0);
  if (prio > 5 && L_TASK_SetPriority(0, static_cast<PRIORITY>(prio - 5)) != 0) {
    sonar_svc::log("[%d]%s: priority %u refused by the system; running at the ordinary priority\n", __LINE__, kTask,
                   static_cast<unsigned>(prio - 5));
  }

  if (SONAR_hooks().historyPresent()) {
    while (!sonar_svc::fetch_u32(FOURCC("TSMG"), nullptr)) svc_clock::sleep_ms(5);
  }

  s_pTriggerTimer = L_TIMER_Start(nullptr, 500, 0, SEMA_TRIGGER_SONAR);
  if (s_pTriggerTimer == nullptr) fatal(__LINE__, "No timers available");
}

void T_N_PING_vLoopPass() {
  if (s_bICEModeChanged.load()) {
    static const FOURCHARID noKill[] = {FOURCC("TPCC"), FOURCC("TVUE"), FOURCC("TDSP"), 0};
    sonar_svc::log("[%d]%s: ice mode changed; restarting\n", __LINE__, kTask);
    U_SHUTDOWN_vShutdown(noKill);
    lm_exit(kSourceFile, __LINE__, 25);
  }
  const U32 state = U_PING_eGetSystemState();
  {
    MutexGuard lock(RES_SONAR_SHARE);
    simulate((settings().s_bSonarEnabled && state != STATE_SIMULATION && state != STATE_POINT_OF_SALE) ? FALSE : TRUE);
  }
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) {
    MutexGuard lock(RES_SONAR_SHARE);
    sonar_svc::update_u32(FOURCC("ISEN"), TRUE, P_NORMAL);
  }
  static const SEMA waitList[] = {SEMA_MBOX_PING, SEMA_PING_QNE, 0};
  const SEMA fired = L_SEMA_WaitMultiple(waitList);
  if (fired == SEMA_MBOX_PING) {
    T_N_PING_bDrainMailbox();
  } else if (fired == SEMA_PING_QNE) {
    T_N_PING_vPingPass();
  } else {
    fatal(__LINE__, "RTXC Fault");
  }
}

void T_N_PING_vPingPass() {
  const PING_SETTINGS& s = settings();
  if (!s_bSystemPinging.load() || s.s_bInStandByMode || !s.s_bSonarEnabled) {
    vIdleStep();
    return;
  }
  const U32 state = U_PING_eGetSystemState();
  const bool live = (SONAR_hooks().isSonarTransducerDetected() && state == STATE_NORMAL_RUN) ||
                    state == STATE_SIMULATION || state == STATE_POINT_OF_SALE || state == STATE_BURN_IN;
  if (!live) {
    vIdleStep();
    return;
  }
  switch (S_TRANSDUCER_sFacts(s.s_db_TransducerSelect).ePingCycle) {
    case PING_CYCLE_2D:
      vPing2D();
      break;
    case PING_CYCLE_VEXA:
      if (!SONAR_hooks().vexaImagingCycle()) vIdleStep();
      break;
    case PING_CYCLE_SIDE_IMAGING:
      if (!SONAR_hooks().sideImagingCycle()) vIdleStep();
      break;
    case PING_CYCLE_360_SIMULATED:
      if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) {
        if (!SONAR_hooks().sideImagingCycle()) vIdleStep();
      }
      break;
    case PING_CYCLE_NONE:
      vIdleStep();
      break;
  }
  vRecordingPace();
}

BOOLEAN T_N_PING_bDrainMailbox() {
  while (MSGHEADER* header = L_MBOX_Receive(M_PING)) {
    handle_message(reinterpret_cast<GENERIC_MESSAGE*>(header));
    H_MEMORY_vDumpMail(header);
  }
  return s_bRunning.load();
}

void T_N_PING_vMain() {
  T_N_PING_vStart();
  while (s_bRunning.load()) T_N_PING_vLoopPass();
  // Shut down: only the mailbox is served from now on.
  for (;;) {
    if (MSGHEADER* header = L_MBOX_ReceiveWait(M_PING)) H_MEMORY_vDumpMail(header);
  }
}

// ---- Leftover entry points ----

namespace {
std::atomic<S32> s_s32RemoteVexa360Mode{-1};
}

void T_N_PING_vSetRemoteInfo(FOURCHARID fcid, S32 s32Value) {
  const auto ch = [fcid](int i) { return static_cast<char>((fcid >> (8 * i)) & 0xFF); };
  sonar_svc::log("[%d]%s: %c%c%c%c is %d", __LINE__, "T_N_PING_vSetRemoteInfo", ch(0), ch(1), ch(2), ch(3),
                 static_cast<int>(s32Value));
  if (fcid == FOURCC("SSPM")) s_s32RemoteVexa360Mode.store(s32Value);
}

void T_N_PING_vSendString(const U8* pu8String) {
  if (pu8String == nullptr) return;
  for (const U8* c = pu8String; *c != 0; ++c) L_QUEUE_PutWait(Q_TRANSMIT_UART1, c);
}

void T_N_PING_vSetSideBeamRange(float) {}

// ---- Observation ----

PING_DESCRIPTOR* T_N_PING_pDescriptor(U32 index) {
  return index < NUMBER_OF_PING_DESCRIPTORS ? &PingDescriptor[index] : nullptr;
}
U32 T_N_PING_u32DescriptorsOut() { return s_u32DescriptorsOut.load(); }
BOOLEAN T_N_PING_bSystemPinging() { return s_bSystemPinging.load(); }
BOOLEAN T_N_PING_bSimulateCoprocessor() { return s_bSimulateCoprocessor.load(); }
BOOLEAN T_N_PING_bRunning() { return s_bRunning.load(); }
S32 T_N_PING_s32BeamSequenceCountDown() { return s_s8BeamSequenceCountDown; }
U32 T_N_PING_u32RequestsBuilt() { return s_u32RequestsBuilt.load(); }
U32 T_N_PING_u32PingsHandedOn() { return s_u32PingsHandedOn.load(); }
BOOLEAN T_N_PING_bNeedSeekPing() { return s_bNeedSeekPing.load(); }
void T_N_PING_vSeekDone() {
  BOOLEAN expected = TRUE;
  s_bNeedSeekPing.compare_exchange_strong(expected, FALSE);
}
U32 T_N_PING_u32PlaybackMode() { return s_u32PlaybackMode.load(); }

void T_N_PING_vResetForTests() {
  for (U8*& block : s_apu8Blocks) {
    if (block != nullptr) H_MEMORY_vFree(block);
    block = nullptr;
  }
  PingDescriptor.fill(PING_DESCRIPTOR{});
  QueueOfAvailableDescriptorPointers.fill(nullptr);
  s_u32DescriptorsOut.store(0);
  std::fill(std::begin(s_PingList), std::end(s_PingList), BEAM_NONE);
  s_u8PingListSize.store(0);
  s_bSystemPinging.store(FALSE);
  s_bSimulateCoprocessor.store(FALSE);
  s_bBurnInMode = FALSE;
  s_bICEModeChanged.store(FALSE);
  s_u32PlaybackMode.store(PLAYBACK_MODE_STOP);
  s_bRecordingActive = FALSE;
  s_TimeStampOfLastPing = 0;
  s_bReverseScroll.store(FALSE);
  s_bNeedSeekPing.store(FALSE);
  s_u32TimeOfNextRecordedPing = 0;
  s_bRunning.store(TRUE);
  s_s8BeamSequenceCountDown = 0;
  s_s8BeamSequenceSave = 1;
  s_bIceClearModePingStateDeep = FALSE;
  std::fill(std::begin(au8NoiseData), std::end(au8NoiseData), 0);
  s_bLastTxFail = FALSE;
  if (s_pTriggerTimer != nullptr) {
    L_TIMER_Stop(s_pTriggerTimer);
    L_TIMER_Release(s_pTriggerTimer);
    s_pTriggerTimer = nullptr;
  }
  s_u32RequestsBuilt.store(0);
  s_u32PingsHandedOn.store(0);
  s_u32LastReportMs = 0;
  s_LastBuild = REQUEST_INPUTS{};
  s_bLastBuildValid = FALSE;
  s_s32RemoteVexa360Mode.store(-1);
  T_N_PING_vClearPlaybackBeams();
}
