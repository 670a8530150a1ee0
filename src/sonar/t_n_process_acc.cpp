/*
 * Collects the processed pings of each beam into one column until the history takes it.
 * vPlaceInAccumulator merges a ping into the current half under the beam's mutex;
 * T_N_PROCESS_eGetDataForDisplay resamples that half and then has vClearAccumulator swap the
 * halves, so the column just taken stays readable for a forced repeat. The noise flags come in
 * separately through atomics and are copied into a half when a ping is placed.
 * vInitializeAccumulators has to run first, because placing and taking lock the mutex it stores in
 * each accumulator.
 */
#include "sonar/t_n_process_acc.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/l_mutex.h"
#include "runtime/svc_clock.h"
#include "sonar/s_fishid.h"
#include "sonar/s_fresample.h"
#include "sonar/sonar_services.h"

namespace {

// Indexed by beam number, so the order must follow the beam numbering.
constexpr MUTEX kMutex[NUMBER_OF_BEAMS] = {RES_ACC_83, RES_ACC_200, RES_ACC_455_L, RES_ACC_455_R,
                                           RES_ACC_SHORT_TRANMIT};

// Each entry guarded by its own Resource.
RETURN_ACCUMULATOR Accumulator[NUMBER_OF_BEAMS];

// Per-beam noise state that placing copies into the current half. Written
// by whoever feeds noise measures, read by the process task.
std::atomic<BOOLEAN> bNoiseTooHighFlag[NUMBER_OF_BEAMS + 1];
// The damped noise measure of beams 0 to 3 and when it last jumped; the
// feeder's thread only.
constexpr U32 kNoiseThreshold[4] = {145, 255, 255, 255};
U32 s_u32DampedNoise[4] = {};
U64 s_u64NoiseRestartMs[4] = {};

std::atomic<U32> s_u32PingsPlaced{0};

U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

// Only the count and the simulated flag are reset; the old target entries stay in memory.
void empty_fish(RETURN_ACCUMULATOR& a) {
  a.FishTargetList.u8NumberOfTargets = 0;
  a.FishTargetList.bSimulatedFishList = FALSE;
}

// Clears what every emptying clears: both halves, the position, the depths,
// the fish, the stamps (not the current half's index).
void clear_contents(RETURN_ACCUMULATOR& a) {
  // A zero count is all that empties a half. The old bytes remain, and the next ping overwrites
  // them instead of being compared with them.
  a.u32NumberOfSamples[0] = a.u32NumberOfSamples[1] = 0;
  a.bNoiseTooHigh[0] = a.bNoiseTooHigh[1] = FALSE;
  a.Location = SONAR_PING_LOCATION{};
  a.fDepthMetres = 0.0f;
  a.u32DepthInSamples = 0;
  // Zero makes the next ping's depth seed the smoothing instead of being averaged with an old
  // bottom.
  a.u32SmoothedDepthInSamples = 0;
  empty_fish(a);
  a.u32TimeStamp = 0;
  a.u32PingIndex = 0;
}

// The input of a resampling from `offset` on, with `held` real samples in
// the buffer: the pointer never leaves the buffer.
struct Window {
  const U8* p;
  U32 real;
};
Window window(const U8* base, U32 held, U32 offset) {
  // With 100 samples held, offset 30 leaves 70 real samples, while offset 150 is cut to 100 and
  // leaves none.
  const U32 at = std::min(offset, held);
  return {base + at, held - at};
}

}  // namespace

// A beam out of range gets beam 0's mutex, so the caller always has one to lock.
MUTEX T_N_PROCESS_accumulatorMutex(BEAM Beam) { return kMutex[Beam < NUMBER_OF_BEAMS ? Beam : 0]; }

void vInitializeAccumulators() {
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    MutexGuard lock(kMutex[b]);
    RETURN_ACCUMULATOR& a = Accumulator[b];
    clear_contents(a);
    a.u8Use = 0;
    a.u32RtsSamples = 0;
    // Some functions lock through kMutex and others through this field; both must name the same
    // mutex for the guard to hold.
    a.Resource = kMutex[b];
  }
  for (auto& f : bNoiseTooHighFlag) f.store(FALSE);
  std::fill(std::begin(s_u32DampedNoise), std::end(s_u32DampedNoise), 0);
  std::fill(std::begin(s_u64NoiseRestartMs), std::end(s_u64NoiseRestartMs), 0);
}

void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* p, const U8* pu8Display, const FISH_TARGET_LIST* pFish) {
  if (Beam >= NUMBER_OF_BEAMS || p == nullptr || pu8Display == nullptr) return;
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  MutexGuard lock(a.Resource);
  const U8 h = a.u8Use;
  U8* const half = a.pu8Data[h];
  const U32 n = std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  // The overlap of the half with the new ping. It is 0 for an empty half, so stale bytes never
  // enter the maximum.
  const U32 m = std::min(a.u32NumberOfSamples[h], n);
  // Keeps the peak where both have samples and copies the rest: a half of 10, 50, 20 merged with a
  // ping of 30, 40, 20, 7 becomes 30, 50, 20, 7. A shorter ping leaves the tail of a longer one in
  // place.
  for (U32 i = 0; i < m; ++i) half[i] = std::max(half[i], pu8Display[i]);
  std::memcpy(half + m, pu8Display + m, n - m);
  std::memcpy(a.pu8RtsData, pu8Display, n);
  a.u32NumberOfSamples[h] = std::max(a.u32NumberOfSamples[h], n);
  a.u32RtsSamples = n;

  // Position and depth are overwritten by each ping, so a column carries those of its last one,
  // while the time stamp and index below keep the first.
  a.Location = p->Location;
  a.fDepthMetres = p->fDepthMetres;
  a.u32DepthInSamples = SONAR_u32DepthToSamples(p->fDepthMetres, speed());
  const U32 d = a.u32DepthInSamples;
  // A simulated ping, or the first depth after a clearing, is taken over unsmoothed.
  if (p->bSimulated || a.u32SmoothedDepthInSamples == 0) {
    a.u32SmoothedDepthInSamples = d;
  } else if (d != 0) {
    // The new depth weighs one eighth: 800 followed by 1600 gives (1600 + 5600) >> 3 = 900. The
    // shift truncates, so a rise of less than 8 samples changes nothing. A ping without a bottom
    // keeps the old value.
    a.u32SmoothedDepthInSamples = (d + 7 * a.u32SmoothedDepthInSamples) >> 3;
  }
  // Set but not cleared here: one noisy ping marks the half until it is emptied.
  if (bNoiseTooHighFlag[Beam].load()) a.bNoiseTooHigh[h] = TRUE;
  if (pFish != nullptr) S_FISHID_vMergeFishTargetLists(&a.FishTargetList, pFish);
  if (a.u32TimeStamp == 0) a.u32TimeStamp = p->u32TimeStampMilliSeconds;
  if (a.u32PingIndex == 0) a.u32PingIndex = p->u32PingIndex;
  s_u32PingsPlaced.fetch_add(1);
}

// Neither mode touches the position, the depths or the A-scope data. The swap empties the half it
// moves to and leaves the one just read intact.
void vClearAccumulator(BEAM Beam, BOOLEAN bClearAll) {
  if (Beam >= NUMBER_OF_BEAMS) return;
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  if (bClearAll) {
    a.u32NumberOfSamples[0] = a.u32NumberOfSamples[1] = 0;
    a.bNoiseTooHigh[0] = a.bNoiseTooHigh[1] = FALSE;
    a.u8Use = 0;
    empty_fish(a);
    a.u32TimeStamp = 0;
    a.u32PingIndex = 0;
    return;
  }
  // Without this test, a take with nothing new would swap back and empty the last column, which a
  // forced read may still need.
  if (a.u32NumberOfSamples[a.u8Use] == 0) return;
  a.u8Use = static_cast<U8>(a.u8Use ^ 1);
  a.u32NumberOfSamples[a.u8Use] = 0;
  a.bNoiseTooHigh[a.u8Use] = FALSE;
}

// Locks one beam at a time. The current half's index and the A-scope samples survive.
void T_N_PROCESS_vClearAllAccumulators() {
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    MutexGuard lock(kMutex[b]);
    clear_contents(Accumulator[b]);
  }
}

U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam) {
  if (Beam >= NUMBER_OF_BEAMS) return 0;
  MutexGuard lock(kMutex[Beam]);
  return Accumulator[Beam].u32SmoothedDepthInSamples;
}

ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(BEAM Beam, TSU_STORE_COLUMN* pTsu, U8* pu8Display, U32 u32Offset,
                                                  U32 u32Samples, U8* pu8Zoom, U32 u32ZoomOffset, U32 u32ZoomSamples,
                                                  FISH_TARGET_LIST* pFish, U32 u32DisplaySize, U32 u32ZoomSize,
                                                  BOOLEAN bForceResample, BOOLEAN* pbNoiseTooHigh) {
  if (Beam >= NUMBER_OF_BEAMS) {
    sonar_svc::log("T_N_PROCESS: no accumulator for beam %u\n", static_cast<unsigned>(Beam));
    return ACCUMULATOR_HAD_NO_DATA;
  }
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  MutexGuard lock(a.Resource);

  ACCUMULATOR_STATUS status;
  U8 r = a.u8Use;
  bool read = false;
  if (a.u32NumberOfSamples[r] != 0) {
    status = ACCUMULATOR_HAD_NEW_DATA;
    read = true;
  } else {
    // Nothing new has arrived, so look at the half taken last. A forced read reports new data even
    // if that half holds no samples.
    r = static_cast<U8>(r ^ 1);
    if (bForceResample) {
      status = ACCUMULATOR_HAD_NEW_DATA;
      read = true;
    } else {
      status = a.u32NumberOfSamples[r] != 0 ? ACCUMULATOR_HAD_NO_NEW_DATA : ACCUMULATOR_HAD_NO_DATA;
    }
  }
  if (pbNoiseTooHigh != nullptr) *pbNoiseTooHigh = a.bNoiseTooHigh[r];

  if (read) {
    const U8* half = a.pu8Data[r];
    const U32 S = a.u32NumberOfSamples[r];
    U32 factor = 1;
    const bool store = pTsu != nullptr && pTsu->au8Data != nullptr && pTsu->u32TSUDataLength != 0;
    if (store) {
      const U32 len = pTsu->u32TSUDataLength;
      // The factor is kept in 8 bits; a store too small for 255 samples a
      // stored sample keeps the part of the column that fits.
      factor = std::clamp<U32>((S + len - 1) / len, 1, 255);
      pTsu->u8SampleFactor = static_cast<U8>(factor);
      const U32 stored = S / factor;
      pTsu->u32SamplesInStore = std::min(stored, len);
      // Only the limit of 255 can make the stored count exceed the store: 1000 samples into 2
      // would give 3, so just the first 2 * 255 = 510 are used.
      const U32 input = stored > len ? len * factor : S;
      S_FRESAMPLE_vFastResample(half, input, S, pTsu->au8Data, pTsu->u32SamplesInStore);
      pTsu->Location = a.Location;
      pTsu->fDepthMetres = a.fDepthMetres;
      pTsu->u32SmoothedDepthInSamples = a.u32SmoothedDepthInSamples;
      pTsu->bNoiseTooHighForBlend = a.bNoiseTooHigh[r];
      pTsu->u32TimeStamp = a.u32TimeStamp;
      pTsu->u32PingIndex = a.u32PingIndex;
      if (pu8Display != nullptr) {
        // The display column is read from the already reduced store column, so offset and length
        // shrink by the same factor: offset 900 at factor 3 starts at stored sample 300.
        const Window w = window(pTsu->au8Data, pTsu->u32SamplesInStore, u32Offset / factor);
        S_FRESAMPLE_vFastResample(w.p, u32Samples / factor, w.real, pu8Display, u32DisplaySize);
      }
    } else if (pu8Display != nullptr) {
      sonar_svc::log("T_N_PROCESS: a display column needs a store column\n");
    }
    if (pu8Zoom != nullptr) {
      // The zoom reads the half at full resolution, so its offset needs no division.
      const Window w = window(half, S, u32ZoomOffset);
      S_FRESAMPLE_vFastResample(w.p, u32ZoomSamples, w.real, pu8Zoom, u32ZoomSize);
    }
    if (pFish != nullptr) S_FISHID_vCopyFishTargetList(pFish, &a.FishTargetList);
    // Must follow all reads of the half and of the fish. After a forced read with an empty current
    // half it does not swap, so the same column can be forced again.
    vClearAccumulator(Beam, FALSE);
  }
  // Also runs when no half was read, so the next ping placed starts a new time stamp and index.
  empty_fish(a);
  a.u32TimeStamp = 0;
  a.u32PingIndex = 0;
  return status;
}

void T_N_PROCESS_vGetRtsDataForDisplay(BEAM Beam, U8* pu8Destination, U32 u32Offset, U32 u32Samples, U32 u32Size) {
  if (pu8Destination == nullptr || Beam >= NUMBER_OF_BEAMS) return;
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  MutexGuard lock(a.Resource);
  // Reading does not use up the ping; it can be asked for again until the next one replaces it.
  const Window w = window(a.pu8RtsData, a.u32RtsSamples, u32Offset);
  S_FRESAMPLE_vFastResample(w.p, u32Samples, w.real, pu8Destination, u32Size);
}

void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM Beam, U8 u8NoiseMeasure) {
  if (Beam > 3) return;
  const U64 now = svc_clock::mono_ms();
  U32& damped = s_u32DampedNoise[Beam];
  // A louder measure takes effect at once; an equal or lower one only lets the old value decay.
  if (u8NoiseMeasure > damped) {
    damped = u8NoiseMeasure;
    s_u64NoiseRestartMs[Beam] = now;
  } else {
    // The time since the last jump, not since the last call, so the decay speeds up while no
    // louder measure comes. The minimum keeps the unsigned difference from wrapping.
    const U64 t = now - std::min(now, s_u64NoiseRestartMs[Beam]);
    if (t == 0) {
      damped = damped * 5 / 6;
    } else {
      // After 100 ms k is 5 and 180 falls to 150; after 300 ms k is 1 and the value halves; beyond
      // 500 ms k is 0 and it drops to 0. The branch above avoids dividing by zero.
      const U64 k = 500 / t;
      damped = static_cast<U32>(k * damped / (k + 1));
    }
  }
  const U32 threshold = kNoiseThreshold[Beam];
  if (!bNoiseTooHighFlag[Beam].load()) {
    // Separate set and clear levels stop the flag from flickering: beam 0 sets at 170 and clears
    // at 145. For beams 1 to 3 the set level is 280, which an 8-bit measure cannot reach.
    if (damped >= threshold + 25) bNoiseTooHighFlag[Beam].store(TRUE);
  } else if (damped <= threshold) {
    bNoiseTooHighFlag[Beam].store(FALSE);
  }
}

BOOLEAN T_N_PROCESS_bNoiseTooHighFlag(BEAM Beam) {
  return Beam < NUMBER_OF_BEAMS ? bNoiseTooHighFlag[Beam].load() : FALSE;
}

const RETURN_ACCUMULATOR& T_N_PROCESS_accumulator(BEAM Beam) { return Accumulator[Beam < NUMBER_OF_BEAMS ? Beam : 0]; }

U32 T_N_PROCESS_u32PingsPlaced() { return s_u32PingsPlaced.load(); }
