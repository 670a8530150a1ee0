/*
 * Runs one imaging ping per call, for either the side cycle or the vexa cycle, through the shared
 * function perform. A pass takes a descriptor, works out the depths and, when the echoes of the
 * last request are used up, compares the present inputs with those that request was built from and
 * builds a new one if they differ. It then reads one echo block, or synthesizes a return in
 * simulation, and hands the descriptor on or puts it back. Each cycle keeps its own CYCLE_STATE,
 * while the transfer buffer, the settings and the bad-ping flag are shared.
 */
#include "sonar/t_n_ping_imaging.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/h_xmitpower.h"
#include "sonar/s_coproc.h"
#include "sonar/s_transducer.h"
#include "sonar/s_txcycles.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"

namespace {

// What a request was built from. The down-imaging fields stay 0 in the side
// cycle.
struct IMAGING_INPUTS {
  BEAM beamSelected;
  U32 txPower;   // "SSTP"
  U32 txCycles;  // "SSTC"
  float depthToPing;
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
  U32 sideFrequency;
  float rangeToAcquire;
  BOOLEAN sideChirp;
  U32 sideLimits[8];
  U32 diFrequency;
  BOOLEAN maxDIMode;
  BOOLEAN diChirp;
  U32 diLimits[8];
};

// One cycle's own state (the ping task's thread only).
struct CYCLE_STATE {
  IMAGING_INPUTS last{};
  BOOLEAN lastValid = FALSE;
  // Passes left before the inputs are compared again; a pass reads at most one echo block.
  S8 countDown = 0;
  S8 sequences = 1;
  // Flips on each ice-mode pass, so that the depth clamp is applied on every second one.
  BOOLEAN iceDeep = FALSE;
  // Kept between pings, since a block may carry fewer than 50 noise bytes and the rest then stays
  // as it was.
  U8 noise[NOISE_SAMPLES_PER_PING] = {};
  // The last decoded echo reported a transmit failure; the next comparison then rebuilds even with
  // equal inputs.
  BOOLEAN lastTxFail = FALSE;
};

CYCLE_STATE s_side;
CYCLE_STATE s_vexa;
std::atomic<U32> s_u32RequestsBuilt{0};

PING_SETTINGS& settings() { return T_N_PING_sSettings(); }

void limits_of(const ImagingInfo& i, U32 out[8]) {
  const U32 v[8] = {i.u32Imaging262kHzLowLimit,   i.u32Imaging262kHzUpperLimit, i.u32Imaging455kHzLowLimit,
                    i.u32Imaging455kHzUpperLimit, i.u32Imaging800kHzLowLimit,   i.u32Imaging800kHzUpperLimit,
                    i.u32Imaging1200kHzLowLimit,  i.u32Imaging1200kHzUpperLimit};
  std::copy(std::begin(v), std::end(v), out);
}

// The frequency in kHz of the item whose id the given item holds.
U32 frequency_through(FOURCHARID item, U32* pu32Id) {
  // Two steps: the item gives the id of a second item, and that one gives the kHz. The id is
  // handed out too because the vexa override picks its band by id.
  U32 id = 0, khz = 0;
  if (sonar_svc::fetch_u32(item, &id)) sonar_svc::fetch_u32(id, &khz);
  *pu32Id = id;
  return khz;
}

bool same(const IMAGING_INPUTS& a, const IMAGING_INPUTS& b) {
  if (std::fabs(a.depthToPing - b.depthToPing) > 0.05f) return false;
  if (std::fabs(a.rangeToAcquire - b.rangeToAcquire) > 0.05f) return false;
  if (a.localChirp && (!std::equal(std::begin(a.chirpLimits), std::end(a.chirpLimits), std::begin(b.chirpLimits)) ||
                       a.chirpGain != b.chirpGain)) {
    return false;
  }
  if (a.sideChirp && !std::equal(std::begin(a.sideLimits), std::end(a.sideLimits), std::begin(b.sideLimits))) {
    return false;
  }
  if (a.diChirp && !std::equal(std::begin(a.diLimits), std::end(a.diLimits), std::begin(b.diLimits))) return false;
  return a.beamSelected == b.beamSelected && a.txPower == b.txPower && a.txCycles == b.txCycles &&
         a.simulate == b.simulate && a.view == b.view && a.burnIn == b.burnIn && a.startHigh == b.startHigh &&
         a.startLow == b.startLow && a.transducer == b.transducer && a.pingListSize == b.pingListSize &&
         a.lowerRangeFeet == b.lowerRangeFeet && a.localChirp == b.localChirp && a.noiseFilter == b.noiseFilter &&
         a.sideFrequency == b.sideFrequency && a.sideChirp == b.sideChirp && a.diFrequency == b.diFrequency &&
         a.maxDIMode == b.maxDIMode && a.diChirp == b.diChirp;
}

U16 down_samples(float metres) {
  // A stored speed of 0 would divide by zero, so the fresh-water value replaces it.
  const U32 speed = g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH;
  if (!(metres > 0.0f)) return 0;
  const U32 us = static_cast<U32>(metres * 2000000.0f / static_cast<float>(speed));
  return static_cast<U16>((us + SAMPLE_PERIOD_MICROSECONDS / 2) / SAMPLE_PERIOD_MICROSECONDS);
}

void noise_levels(PING_DESCRIPTOR* p, const U8 noise[NOISE_SAMPLES_PER_PING]) {
  U32 sum = 0;
  U8 peak = 0;
  for (U32 i = 0; i < NOISE_SAMPLES_PER_PING; ++i) {
    sum += noise[i];
    peak = std::max(peak, noise[i]);
  }
  p->u8NoiseLevel = static_cast<U8>(sum / NOISE_SAMPLES_PER_PING);
  p->u8PeakNoiseLevel = peak;
}

void perform(CYCLE_STATE& st, bool vexa) {
  PING_SETTINGS& s = settings();
  const ChirpInfo& c = s.s_ChirpSettings;
  const U8 listSize = T_N_PING_u8PingListSize();
  const bool burnIn = U_PING_eGetSystemState() == STATE_BURN_IN;
  const bool simulate = T_N_PING_bSimulateCoprocessor() != FALSE;
  // With an empty list nothing is received from the coprocessor below, so this pause keeps the
  // task from spinning.
  if (listSize == 0) svc_clock::sleep_ms(100);

  // Inputs.
  const U32 lowerFeet = SONAR_hooks().displayedLowerRangeInFeet();
  U32 siId = 0, diId = 0;
  const U32 siKHz = frequency_through(FOURCC("SSIF"), &siId);
  const U32 diKHz = vexa ? frequency_through(FOURCC("SDIF"), &diId) : 0;
  float sssr = 0.0f, csir = 0.0f;
  sonar_svc::fetch_float(FOURCC("SSSR"), &sssr);
  sonar_svc::fetch_float(FOURCC("CSIR"), &csir);
  const float range = csir > 0.0f ? csir : sssr;
  U32 view = 0, csf2 = 0, csfl = 0;
  sonar_svc::fetch_u32(FOURCC("CVEW"), &view);
  sonar_svc::fetch_u32(FOURCC("CSF2"), &csf2);
  sonar_svc::fetch_u32(FOURCC("CSFL"), &csfl);
  IMAGING_BAND side = T_N_PING_sImagingBand(siKHz, FALSE);
  IMAGING_BAND di = vexa ? T_N_PING_sImagingBand(diKHz, TRUE) : IMAGING_BAND{0, 0};

  // From here on each way out must either return the descriptor or hand it to X_pingDataDirector,
  // or the queue loses it for good.
  PING_DESCRIPTOR* p = T_N_PING_pTakeDescriptor();
  p->u32PingIndex = 0;
  p->bReversePing = FALSE;

  float depthToListen = 0.0f;
  float depthToPing = fLocalFindDepthToPing(&depthToListen);
  if (!s.s_bFlasherICEOn) {
    T_N_PING_vModifyPingDepth(&depthToPing, &depthToListen);
  } else if (!st.iceDeep) {
    T_N_PING_vModifyPingDepth(&depthToPing, &depthToListen);
    st.iceDeep = TRUE;
  } else {
    st.iceDeep = FALSE;
  }
  U32 startHigh = csf2, endHigh = csf2, startLow = csfl, endLow = csfl;
  T_N_PING_vSetChirpSettings(&startHigh, &endHigh, &startLow, &endLow);
  const U32 transducer = s.s_db_TransducerSelect;

  if (vexa) {
    U32 yst3 = 0;
    sonar_svc::fetch_u32(FOURCC("YST3"), &yst3);
    if (!s.s_bMaxDIMode && (transducer == 31 || yst3 == 36)) {
      side = T_N_PING_sVexaBandOverride(siId, FALSE, side);
      di = T_N_PING_sVexaBandOverride(diId, TRUE, di);
    }
  }

  // Inputs are compared only when the blocks of the last request are counted off; a change made
  // meanwhile waits until then.
  if (st.countDown == 0) {
    IMAGING_INPUTS now{};
    now.beamSelected = U_PING_beamGetBeamSelected();
    now.txPower = s.s_u32TxPowerSetting;
    now.txCycles = s.s_u32TxCyclesSetting;
    now.depthToPing = depthToPing;
    now.simulate = simulate ? TRUE : FALSE;
    now.view = view;
    now.burnIn = burnIn ? TRUE : FALSE;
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
    now.sideFrequency = siKHz;
    now.rangeToAcquire = range;
    now.sideChirp = c.ImagingSI.bLocalChirpOn;
    if (now.sideChirp) limits_of(c.ImagingSI, now.sideLimits);
    if (vexa) {
      now.diFrequency = diKHz;
      now.maxDIMode = s.s_bMaxDIMode;
      now.diChirp = c.ImagingDI.bLocalChirpOn;
      if (now.diChirp) limits_of(c.ImagingDI, now.diLimits);
    }
    const bool rebuild = !st.lastValid || !same(now, st.last) || T_N_PING_bBadPing() || st.lastTxFail;
    if (rebuild) {
      // The buffer also receives echo blocks, so remains of the last one are wiped before packing.
      if (gpu8NonCachedDataBlock != nullptr) std::memset(gpu8NonCachedDataBlock, 0, MULTI_TX_WIRE_SIZE);
      TXPOWER downPower, sidePower;
      // Burn-in outranks the user's power, and a setting of 0 means automatic: depth decides for
      // the down beams, while the side beams get high power.
      if (burnIn) {
        downPower = sidePower = TXPOWER_MED;
      } else if (now.txPower != 0) {
        downPower = sidePower = static_cast<TXPOWER>(now.txPower);
      } else {
        downPower = H_XMITPOWER_eSelectTransmitPower(depthToPing, s.s_bFlasherICEOn);
        sidePower = TXPOWER_HI;
      }
      U8 cycles200, cyclesLF, cyclesSide;
      const U8 cyclesDI = static_cast<U8>(now.txCycles & 0xFFu);
      if (now.txCycles != 0) {
        cycles200 = cyclesLF = cyclesSide = static_cast<U8>(now.txCycles & 0xFFu);
      } else {
        cycles200 = S_TXCYCLES_u8CalculateTxCycles(BEAM_200KHZ, depthToPing, 0, transducer);
        cyclesLF = S_TXCYCLES_u8CalculateTxCycles(BEAM_LOW_FREQUENCY, depthToPing, 0, transducer);
        cyclesSide = S_TXCYCLES_u8CalculateTxCycles(BEAM_SIDE_LEFT, depthToPing, 0, transducer);
      }
      if (burnIn) {
        for (U8* n : {&cycles200, &cyclesLF, &cyclesSide}) {
          // Burn-in uses a third of the cycles: 30 becomes 10 and 3 becomes 1, while 1 and 2 stay,
          // since dividing them would give 0.
          if (*n > 2) *n = static_cast<U8>(*n / 3);
        }
      }
      sonar_svc::update_float(FOURCC("CSPD"), depthToPing, P_NORMAL);
      sonar_svc::update_float(FOURCC("CSSD"), sssr, P_NORMAL);

      MULTI_TX tx{};
      if (!vexa) {
        U16 samples200 = 0, samplesLF = 0, samplesSide = 0;
        {
          // One lock around all the tests, so the sample counts describe the same state of the
          // list. A beam that is not listed keeps 0 samples.
          MutexGuard lock(RES_PINGLIST);
          if (T_N_PING_bPingListHas(BEAM_200KHZ)) samples200 = down_samples(std::min(depthToListen, 350.0f));
          if (T_N_PING_bPingListHas(BEAM_LOW_FREQUENCY)) samplesLF = down_samples(depthToListen);
          if (T_N_PING_bPingListHas(BEAM_SIDE_LEFT) || T_N_PING_bPingListHas(BEAM_SIDE_RIGHT)) {
            samplesSide = T_N_PING_u16ImagingSamples(range);
          }
        }
        S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(
            &tx, cycles200, samples200, static_cast<U16>(startHigh), static_cast<U16>(endHigh), downPower, cyclesLF,
            samplesLF, static_cast<U16>(startLow), static_cast<U16>(endLow), downPower, cyclesSide, samplesSide,
            static_cast<U16>(side.u32Start), static_cast<U16>(side.u32End), sidePower, 0, 0, 0, 0, TXPOWER_AUTO, BOTH,
            transducer, s.s_bFlasherICEOn, s.s_u8NoiseFilter);
      } else {
        // The vexa cycle passes 0 for every sample count and does not look up which beams are
        // listed.
        S_COPROC_vBuildTxSequenceForAllBeams(&tx, cycles200, 0, static_cast<U16>(startHigh), static_cast<U16>(endHigh),
                                             downPower, cyclesLF, 0, static_cast<U16>(startLow),
                                             static_cast<U16>(endLow), downPower, cyclesSide, 0,
                                             static_cast<U16>(side.u32Start), static_cast<U16>(side.u32End), sidePower,
                                             cyclesDI, 0, static_cast<U16>(di.u32Start), static_cast<U16>(di.u32End),
                                             sidePower, BOTH, transducer, s.s_bMaxDIMode, s.s_u8NoiseFilter);
      }
      // Recorded with the request, because the echo conversion checks for a down-imaging channel
      // against this transducer.
      T_N_PING_vSetCurrentTransducer(transducer);
      if (!simulate && gpu8NonCachedDataBlock != nullptr) {
        S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
        H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
      }
      s_u32RequestsBuilt.fetch_add(1);
      st.sequences = static_cast<S8>(tx.u8NumberOfSequences);
      st.last = now;
      st.lastValid = TRUE;
    }
  }
  const S8 sequences = st.sequences;
  // The pass that built the request counts as the first: 3 sequences set the count to 2, then 1,
  // then 0, and the fourth pass compares inputs again. Without a rebuild the old sequence count is
  // loaded again. A failed receive uses up a pass too.
  if (st.countDown > 0) {
    --st.countDown;
  } else if (sequences > 0) {
    st.countDown = static_cast<S8>(sequences - 1);
  }

  S32 lat = 0, lon = 0;
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  const bool haveLat = sonar_svc::fetch_s32(FOURCC("ILAT"), &lat, &latValid);
  const bool haveLon = sonar_svc::fetch_s32(FOURCC("ILON"), &lon, &lonValid);
  // Both coordinates must be fetched and valid; the values are stored either way, so readers have
  // to check the flag first.
  p->Location.bPositionValid = (haveLat && haveLon && latValid && lonValid) ? TRUE : FALSE;
  p->Location.s32LongitudeMM = lon;
  p->Location.s32LatitudeMM = lat;
  p->u32TimeStampMilliSeconds = static_cast<U32>(svc_clock::mono_ms());

  if (!simulate) {
    S32 got = 0;
    if (listSize != 0 && sequences != 0 && gpu8NonCachedDataBlock != nullptr) {
      got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    }
    // Covers a receive that failed, gave nothing or was never started. The pause keeps an idle
    // coprocessor from being polled without a break.
    if (got < 1) {
      T_N_PING_vReturnDescriptor(p);
      svc_clock::sleep_ms(40);
      return;
    }
    BOOLEAN txFail = FALSE;
    const BOOLEAN usable = T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, p, st.noise, &txFail);
    st.lastTxFail = txFail;
    if (!usable || txFail) {
      T_N_PING_vReturnDescriptor(p);
      return;
    }
    // Recomputes both levels from the raw noise, replacing the fixed 20s that the fill sets in ice
    // mode.
    noise_levels(p, st.noise);
    X_pingDataDirector(NETWORK_SONAR_PROCESS, p);
    return;
  }

  if (st.lastTxFail) {
    T_N_PING_vReturnDescriptor(p);
    return;
  }
  const U64 sleeperUs = opt_sleeper.load();
  if (sleeperUs != 0) svc_clock::sleep_ns(sleeperUs * 1000u);
  if (!SONAR_hooks().synthesizeReturn(p)) {
    T_N_PING_vReturnDescriptor(p);
    svc_clock::sleep_ms(40);
    return;
  }
  // Simulated returns bypass the echo conversion, so the left-right swap for orientation 1 is done
  // here.
  if (s.s_u32SIOrientation == 1) {
    if (p->Beam == BEAM_SIDE_LEFT) {
      p->Beam = BEAM_SIDE_RIGHT;
    } else if (p->Beam == BEAM_SIDE_RIGHT) {
      p->Beam = BEAM_SIDE_LEFT;
    }
  }
  // The side cycle does not pass on a simulated down-imaging return; the descriptor goes back to
  // the queue.
  if (!vexa && p->Beam == BEAM_DOWN_IMAGING) {
    T_N_PING_vReturnDescriptor(p);
    return;
  }
  p->u8NoiseLevel = 0;
  p->u8PeakNoiseLevel = 0;
  // Worked out before the hand-on, after which the descriptor belongs to the process task. 1538
  // samples of 26 microseconds give 39988, so the sleep is 39 ms, which paces simulated pings by
  // their listening time. The 64-bit product cannot overflow.
  const U32 listenMs =
      static_cast<U32>(static_cast<U64>(p->u32NumberOfSamples) * p->u32SamplePeriodMicroSeconds / 1000);
  X_pingDataDirector(NETWORK_SONAR_PROCESS, p);
  svc_clock::sleep_ms(listenMs);
}

}  // namespace

// With chirp off, start and end are the same frequency. With chirp on, 812, 262 and 1210 pick
// their own limits and any other value, 0 included, gets the 455 kHz ones.
IMAGING_BAND T_N_PING_sImagingBand(U32 u32FrequencykHz, BOOLEAN bDownImaging) {
  const ChirpInfo& c = settings().s_ChirpSettings;
  const ImagingInfo& i = bDownImaging ? c.ImagingDI : c.ImagingSI;
  if (!i.bLocalChirpOn) return IMAGING_BAND{u32FrequencykHz, u32FrequencykHz};
  switch (u32FrequencykHz) {
    case 812:
      return IMAGING_BAND{i.u32Imaging800kHzLowLimit, i.u32Imaging800kHzUpperLimit};
    case 262:
      return IMAGING_BAND{i.u32Imaging262kHzLowLimit, i.u32Imaging262kHzUpperLimit};
    case 1210:
      return IMAGING_BAND{i.u32Imaging1200kHzLowLimit, i.u32Imaging1200kHzUpperLimit};
    default:
      return IMAGING_BAND{i.u32Imaging455kHzLowLimit, i.u32Imaging455kHzUpperLimit};
  }
}

// Chooses by the id of the frequency item, not by its kHz value. SSF5 gives one band for both
// uses, and an id not listed keeps the band passed in.
IMAGING_BAND T_N_PING_sVexaBandOverride(U32 u32FrequencyItem, BOOLEAN bDownImaging, IMAGING_BAND band) {
  if (u32FrequencyItem == FOURCC("SSF1")) return bDownImaging ? IMAGING_BAND{1075, 1175} : IMAGING_BAND{1025, 1125};
  if (u32FrequencyItem == FOURCC("SSF4")) return bDownImaging ? IMAGING_BAND{420, 520} : IMAGING_BAND{400, 500};
  if (u32FrequencyItem == FOURCC("SSF5")) return IMAGING_BAND{790, 850};
  return band;
}

U16 T_N_PING_u16ImagingSamples(float fRangeMetres) {
  const U32 speed = g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH;
  if (!(fRangeMetres > 0.0f)) return 0;
  // Two-way travel time, hence 2000000: 30 m at 1500 m/s takes 40000 microseconds, and adding half
  // of 26 rounds to the nearest sample, here 1538.
  const U32 us = static_cast<U32>(fRangeMetres * 2000000.0f / static_cast<float>(speed));
  return static_cast<U16>((us + 13) / 26);
}

// Reports TRUE whatever became of the ping, so a caller cannot tell a dropped one.
BOOLEAN vPerformSideScanPing() {
  perform(s_side, false);
  return TRUE;
}

BOOLEAN vPerformVexaImagingPing() {
  perform(s_vexa, true);
  return TRUE;
}

U32 T_N_PING_u32ImagingRequestsBuilt() { return s_u32RequestsBuilt.load(); }
S32 T_N_PING_s32ImagingCountDown(BOOLEAN bVexa) { return bVexa ? s_vexa.countDown : s_side.countDown; }

// Forgets the last inputs, so both cycles build a request on their next pass.
void T_N_PING_vResetImagingForTests() {
  s_side = CYCLE_STATE{};
  s_vexa = CYCLE_STATE{};
  s_u32RequestsBuilt.store(0);
}
