/*
 * Finds fish echoes in the amplitude samples of one ping and turns them into a short fish list. A
 * scan converts the ping's depth to an echo time, searches the water between the transmit
 * ring-down and the bottom, and keeps echoes whose length, strength and symmetry fit. The
 * candidates pass through one shared work list, where they are sorted by peak so that the cut to
 * the list size keeps the strongest. Lists from several pings or beams can then be merged or
 * copied. The scan, merge and copy calls each take RES_FISHID themselves, while the extraction
 * step relies on its caller holding it.
 */
#include "sonar/s_fishid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_depth.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"

namespace {

constexpr const char* kSourceFile = "./Working/SOURCE/s_fishid";

// Guarded by RES_FISHID.
POTENTIAL_FISH_TARGET_LIST ListOfPotentialTargets{};

constexpr U32 kLowSpeedFallback = SPEED_OF_SOUND_FRESH;

// The fallback keeps the divisions by the speed of sound defined while the global is still 0.
U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : kLowSpeedFallback; }

bool salt(WATER_TYPE w) { return w == WATER_SALT_DEEP || w == WATER_SALT_SHALLOW; }

// The first sample from which eight in a row are zero: the end of the
// transmit ring-down. Without such a run the search starts where the scan
// stopped.
U32 u32FindStartSearchIndex(const U8* d, U32 bottom) {
  // Samples 0 to bottom - 1 are scanned, so a bottom of 7 or less cannot hold a run of eight.
  if (bottom <= 7) return 0;
  U32 zeros = 0;
  for (U32 i = 0; i < bottom; ++i) {
    zeros = d[i] == 0 ? zeros + 1 : 0;
    // Returns the first zero of the run: zeros at samples 20 to 27 are noticed at i = 27 and give
    // 20.
    if (zeros == 8) return i - 7;
  }
  // A ping without a run also gets a stop index of 7, or bottom when the zeros reach exactly that
  // far. From a bottom of 14 on it therefore yields no fish.
  return bottom - 7;
}

// From the bottom upwards, the last sample of the first run of eight zeros.
U32 u32FindStopSearchIndex(const U8* d, U32 bottom) {
  // Too shallow for a run, so the search goes right down to the bottom sample.
  if (bottom <= 7) return bottom;
  // Unlike the start scan, this one reads d[bottom] itself, so the caller must keep bottom inside
  // the data. The last window tried is samples 1 to 8, which keeps i - 7 from wrapping.
  for (U32 i = bottom; i > 7; --i) {
    bool all = true;
    for (U32 k = i - 7; k <= i && all; ++k) all = d[k] == 0;
    if (all) return i;
  }
  return 7;
}

// The comparisons are strict, so a peak equal to a threshold falls in the smaller class. With the
// row 124/146/168, a peak of 146 is small (0), 147 medium (1) and 169 large (2). Peaks below the
// small threshold also count as small, because the scan admits echoes down to about three quarters
// of it.
U8 u8CategorizeAFish(U8 peak, const FISH_SIZE_THRESHOLD& row) {
  if (peak > row.u8Large) return 2;
  if (peak > row.u8Medium) return 1;
  return 0;
}

}  // namespace

// Rows 0 to 10 as small/medium/large; sensitivity 0 needs the strongest echoes.
const FISH_SIZING_TABLE FishThresholdTable50kHzSalt = {208,
                                                       {{120, 128, 136},
                                                        {109, 117, 125},
                                                        {99, 107, 115},
                                                        {89, 97, 105},
                                                        {79, 87, 95},
                                                        {69, 77, 85},
                                                        {58, 66, 74},
                                                        {48, 56, 64},
                                                        {38, 46, 54},
                                                        {28, 36, 44},
                                                        {18, 26, 34}}};
// The leading number is u8MaxPeak. The scan accepts peaks below five quarters of it, here below
// 218; for a table with 208 the result of 260 is capped at 255.
const FISH_SIZING_TABLE FishThresholdTable50kHzFresh = {175,
                                                        {{72, 80, 88},
                                                         {66, 74, 82},
                                                         {61, 69, 77},
                                                         {55, 63, 71},
                                                         {50, 58, 66},
                                                         {45, 53, 61},
                                                         {39, 47, 55},
                                                         {34, 42, 50},
                                                         {28, 36, 44},
                                                         {23, 31, 39},
                                                         {18, 26, 34}}};
// Rows 1 to 10 equal rows 0 to 9 of the 50 kHz salt table, so the same sensitivity asks for a
// stronger echo here.
const FISH_SIZING_TABLE FishThresholdTable83kHzSalt = {208,
                                                       {{130, 138, 146},
                                                        {120, 128, 136},
                                                        {109, 117, 125},
                                                        {99, 107, 115},
                                                        {89, 97, 105},
                                                        {79, 87, 95},
                                                        {69, 77, 85},
                                                        {58, 66, 74},
                                                        {48, 56, 64},
                                                        {38, 46, 54},
                                                        {28, 36, 44}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzFresh = {175,
                                                        {{82, 89, 98},
                                                         {77, 84, 93},
                                                         {72, 79, 88},
                                                         {66, 74, 82},
                                                         {61, 69, 77},
                                                         {55, 63, 71},
                                                         {50, 58, 66},
                                                         {45, 53, 61},
                                                         {39, 47, 55},
                                                         {34, 42, 50},
                                                         {28, 36, 44}}};
// Rows 0 to 8 repeat rows 2 to 10 of the plain 83 kHz salt table, and two more sensitive rows
// follow. The other VLII tables are shifted against their plain tables in the same way, so a
// change to one threshold usually has a counterpart two rows away.
const FISH_SIZING_TABLE FishThresholdTable83kHzSaltVLII = {178,
                                                           {{109, 117, 125},
                                                            {99, 107, 115},
                                                            {89, 97, 105},
                                                            {79, 87, 95},
                                                            {69, 77, 85},
                                                            {58, 66, 74},
                                                            {48, 56, 64},
                                                            {38, 46, 54},
                                                            {28, 36, 44},
                                                            {17, 25, 33},
                                                            {7, 15, 23}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzFreshVLII = {157,
                                                            {{72, 79, 88},
                                                             {66, 74, 82},
                                                             {61, 69, 77},
                                                             {55, 63, 71},
                                                             {50, 58, 66},
                                                             {45, 53, 61},
                                                             {39, 47, 55},
                                                             {34, 42, 50},
                                                             {28, 36, 44},
                                                             {23, 31, 39},
                                                             {18, 26, 34}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzSalt = {208,
                                                        {{180, 192, 204},
                                                         {176, 188, 200},
                                                         {164, 178, 194},
                                                         {152, 170, 188},
                                                         {140, 158, 178},
                                                         {124, 146, 168},
                                                         {108, 132, 156},
                                                         {92, 118, 144},
                                                         {78, 102, 128},
                                                         {66, 88, 110},
                                                         {56, 76, 94}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzFresh = {175,
                                                         {{114, 130, 146},
                                                          {110, 126, 142},
                                                          {106, 122, 138},
                                                          {102, 118, 134},
                                                          {98, 114, 130},
                                                          {90, 106, 122},
                                                          {82, 98, 114},
                                                          {74, 90, 106},
                                                          {66, 82, 98},
                                                          {60, 76, 92},
                                                          {56, 72, 88}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzSaltVLII = {198,
                                                            {{164, 178, 194},
                                                             {152, 170, 188},
                                                             {140, 158, 178},
                                                             {124, 146, 168},
                                                             {108, 132, 156},
                                                             {92, 118, 144},
                                                             {78, 102, 128},
                                                             {66, 88, 110},
                                                             {56, 76, 94},
                                                             {41, 68, 94},
                                                             {28, 55, 83}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzFreshVLII = {166,
                                                             {{106, 122, 138},
                                                              {102, 118, 134},
                                                              {98, 114, 130},
                                                              {90, 106, 122},
                                                              {82, 98, 114},
                                                              {74, 90, 106},
                                                              {66, 82, 98},
                                                              {60, 76, 92},
                                                              {56, 72, 88},
                                                              {50, 66, 82},
                                                              {44, 60, 76}}};

// Each entry holds the slope and the last sample it covers, counted in base sample periods. The
// limits must rise, because the lookup stops at the first entry that reaches the sample. The last
// limit is the largest 32-bit value, so no sample lies beyond the table.
const SLOPETESTVALUE FishSlopeTestValues[FISH_SLOPE_TEST_VALUES] = {{5, 240}, {4, 800}, {3, 2240}, {2, 4294967295u}};

// Gives the rise that two neighbouring samples must exceed to start an echo, and through pu32Next
// the sample at which to look it up again. At the base period, sample 240 gives 5 and next 241,
// while sample 241 gives 4 and next 801. At twice the base period, sample 120 scales to 240, which
// gives 5 and next 121. A period of 0 counts as the base period, and pu32Next may be null.
U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32Next, U32 u32Sample, const SLOPETESTVALUE* pTable, U32 u32Period) {
  const U32 period = u32Period != 0 ? u32Period : SAMPLE_PERIOD_MICROSECONDS;
  // The table is in base periods, so other sample rates are scaled first, in 64 bits because the
  // product can exceed 32.
  const U64 b = period == SAMPLE_PERIOD_MICROSECONDS
                    ? u32Sample
                    : static_cast<U64>(u32Sample) * period / SAMPLE_PERIOD_MICROSECONDS;
  U32 k = 0;
  while (k + 1 < FISH_SLOPE_TEST_VALUES && pTable[k].u32ValidUntilSample < b) ++k;
  const U64 until = pTable[k].u32ValidUntilSample;
  U64 next;
  if (k + 1 == FISH_SLOPE_TEST_VALUES) {
    next = 0xFFFFFFFFu;  // the last entry holds for the rest of the ping
  } else if (period == SAMPLE_PERIOD_MICROSECONDS) {
    next = until + 1;
  } else {
    // Converts the limit back to the ping's own samples, rounded up, so that the caller can
    // compare it directly with its index.
    next = (until * SAMPLE_PERIOD_MICROSECONDS + period - 1) / period + 1;
  }
  if (pu32Next != nullptr) *pu32Next = static_cast<U32>(std::min<U64>(next, 0xFFFFFFFFu));
  return pTable[k].u8MinimumSlope;
}

// Picks the thresholds by beam, frequency, echo scale and water. A low-frequency ping at exactly
// 50000 Hz uses the 50 kHz tables whatever the echo scale; other frequencies on that beam use the
// 83 kHz ones. A beam that is neither low-frequency nor 200 kHz ends in the fatal call, which must
// not return, as no table follows it.
const FISH_SIZING_TABLE& S_FISHID_sizingTable(const PING_DESCRIPTOR* p, WATER_TYPE w) {
  const bool plus = S_TRANSDUCER_eEchoScale(S_TRANSDUCER_u8CurrentTransducer()) == ECHO_SCALE_PLUS;
  if (p->Beam == BEAM_LOW_FREQUENCY) {
    if (p->u32TransmitFrequencyHertz == 50000) {
      return salt(w) ? FishThresholdTable50kHzSalt : FishThresholdTable50kHzFresh;
    }
    if (plus) return salt(w) ? FishThresholdTable83kHzSaltVLII : FishThresholdTable83kHzFreshVLII;
    return salt(w) ? FishThresholdTable83kHzSalt : FishThresholdTable83kHzFresh;
  }
  if (p->Beam == BEAM_200KHZ) {
    if (plus) return salt(w) ? FishThresholdTable200kHzSaltVLII : FishThresholdTable200kHzFreshVLII;
    return salt(w) ? FishThresholdTable200kHzSalt : FishThresholdTable200kHzFresh;
  }
  sonar_svc::fatal(kSourceFile, __LINE__, "Invalid beam");
}

// Refills the shared work list from one ping, so the caller must hold RES_FISHID until it has
// copied the result. It walks down the samples, opens an echo at each steep rise, closes it when
// the amplitude falls below its first sample, and tests its shape. The list is emptied first, so
// an early return leaves no fish from the previous ping.
void vExtractFishFromReturnIntoList(const PING_DESCRIPTOR* p, U32 u32DepthUs, WATER_TYPE eWater, U8 u8Sensitivity) {
  ListOfPotentialTargets.u8NumberOfTargets = 0;
  const FISH_SIZING_TABLE& table = S_FISHID_sizingTable(p, eWater);
  // Settings beyond the table use its last, most sensitive row.
  const U8 sens = std::min<U8>(u8Sensitivity, FISH_SENSITIVITY_LEVELS - 1);
  const U8* D = p->pu8TvgdData;
  const U32 period = p->u32SamplePeriodMicroSeconds != 0 ? p->u32SamplePeriodMicroSeconds : SAMPLE_PERIOD_MICROSECONDS;
  const U32 samples = std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  // Fewer than two samples would make samples - 2 wrap around below.
  if (D == nullptr || samples < 2) return;

  TARGETCANDIDATE candidates[MAX_POTENTIAL_FISH] = {};
  U32 count = 0;

  // One carrier cycle in microseconds: 5 at 200 kHz, about 12 at 83 kHz. Multiplied by the
  // transmit cycles it gives the pulse length, from which the permitted echo lengths follow.
  double carrierUs = 5.0;
  if (p->Beam != BEAM_200KHZ) {
    U32 hz = S_TRANSDUCER_u32LFBeamFrequencyHertz();
    if (hz == 0) hz = p->u32TransmitFrequencyHertz;  // the link has not reported its low frequency yet
    carrierUs = hz != 0 ? 1000000.0 / hz : 1000000.0 / 83000.0;
  }
  const U32 tx = static_cast<U32>(carrierUs * p->u8TransmitCycles);

  // The bottom comes from the ping's best depth, which may be another beam's
  // bottom lying beyond this ping's samples: the search stays inside the
  // ping (the last sample is only ever read as a neighbour).
  const U32 bottom = std::min((u32DepthUs + period / 2) / period, samples - 2);
  const U32 start = u32FindStartSearchIndex(D, bottom);
  const U32 stop = u32FindStopSearchIndex(D, bottom);

  // The longest echo is ten pulse lengths, rounded up to whole sample periods. A pulse of 100 µs
  // at 26 µs per sample gives 1025 / 26 = 39 periods, or 1014 µs.
  const U32 maxLen = period * ((period - 1 + 10 * tx) / period);
  // The tests allow a quarter more than the maximum and a quarter less than the minimum. The 1014
  // µs above become 1267, so an echo of 48 samples still passes.
  const U32 maxHold = (5 * maxLen) >> 2;
  const U32 minLen = static_cast<U32>(((period - 1.0) + 1.5 * tx) / period * period);
  const U32 minHold = (3 * minLen) >> 2;
  // The peak must stay below this limit, so where the cap of 255 applies a full-scale sample is
  // rejected and 254 still passes.
  const U32 maxAmp = std::min<U32>((5u * table.u8MaxPeak) >> 2, 255);
  const U32 minAmp = (3u * table.Table[sens].u8Small) >> 2;

  U32 i = start;
  while (i < stop) {
    U32 next = 0;
    // The required slope falls with depth, so it is looked up again whenever the search passes the
    // sample at which the current table entry ends.
    U8 slope = S_DEPTH_u8GetMinimumSlopeValue(&next, i, FishSlopeTestValues, period);
    // Skips falling, flat and gently rising samples. The sum is computed as int, so a high
    // amplitude plus the slope does not wrap at 255. The bound on i keeps D[i + 1] within stop.
    while (i < stop && D[i + 1] <= D[i] + slope) {
      ++i;
      if (i >= next) slope = S_DEPTH_u8GetMinimumSlopeValue(&next, i, FishSlopeTestValues, period);
    }
    if (i >= stop) break;
    // The echo begins after the jump, and D[a] becomes its base level. It is above zero because it
    // exceeds its neighbour by more than the slope, so a zero sample ends the echo.
    const U32 a = i + 1;
    U8 peak = D[a];
    U32 peakIndex = a;
    U32 j = a + 1;
    while (j <= stop && D[j] >= D[a]) {
      // The strict comparison keeps the first of several equal maxima as the peak position.
      if (D[j] > peak) {
        peak = D[j];
        peakIndex = j;
      }
      ++j;
    }
    const U32 len = j - a;
    // Position of the middle of the peak sample along the echo, in tenths. In an echo of 9
    // samples, a peak at offset 4 gives 45 / 9 = 5 and passes, while offset 2 gives 25 / 9 = 2 and
    // fails. A single sample gives 5. The length is at least 1, so the division is defined.
    const U32 r = ((peakIndex - a) * 10 + 5) / len;
    TARGETCANDIDATE c{};
    c.u32StartIndex = a;
    c.u32StopIndex = j - 1;
    c.u32PeakIndex = peakIndex;
    c.u8TVGPeak = (r >= 4 && r <= 6) ? peak : 0;  // a lopsided echo is not a fish
    c.u32ElongationMicroSeconds = period * len;
    // An echo that touches the end of the search range may be cut off, so it is dropped and the
    // search ends.
    if (j >= stop) break;
    // A lopsided echo carries a peak of 0 and fails the first test, since minAmp is not negative.
    if (c.u8TVGPeak > minAmp && c.u8TVGPeak < maxAmp && c.u32ElongationMicroSeconds >= minHold &&
        c.u32ElongationMicroSeconds <= maxHold) {
      // No energy: each new candidate goes to the front, the shallowest falls off.
      S_DEPTH_vAddCandidateToList(candidates, &count, &c, MAX_POTENTIAL_FISH);
    }
    // Resumes at the sample that fell below the base level. It lies beyond the old i, so the loop
    // advances, and a new rise straight after this echo is still found.
    i = j;
  }

  const FISH_SIZE_THRESHOLD& row = table.Table[sens];
  for (U32 k = 0; k < count && ListOfPotentialTargets.u8NumberOfTargets < MAX_POTENTIAL_FISH; ++k) {
    FISH_TARGET& t = ListOfPotentialTargets.target[ListOfPotentialTargets.u8NumberOfTargets++];
    // The depth of a fish is the position of its strongest sample, not the start of the echo.
    t.u32DepthInSamples = candidates[k].u32PeakIndex;
    t.u8Size = u8CategorizeAFish(candidates[k].u8TVGPeak, row);
    t.u8Peak = candidates[k].u8TVGPeak;
    t.beam = p->Beam;
    t.bIgnoreThisFish = FALSE;
    t.bIdPlusThisFish = TRUE;
    // Records the limits before the quarter tolerance is applied, so a measured length may lie
    // outside them.
    t.criteria = {row.u8Small, table.u8MaxPeak, FALSE, minLen, maxLen, candidates[k].u32ElongationMicroSeconds};
    t.pPreviousInstance = nullptr;
  }
}

// Replaces the caller's list with the strongest fish of one ping, sorted by falling peak and not
// by depth.
void S_FISHID_vScanForFish(FISH_TARGET_LIST* pList, const PING_DESCRIPTOR* p, WATER_TYPE eWater, U8 u8Sensitivity) {
  if (pList == nullptr || p == nullptr) return;
  // A missing, negative or NaN depth becomes 0. The search range is then empty and so is the
  // resulting list.
  double depth = p->fDepthMetres > 0.0f ? p->fDepthMetres : 0.0;
  // In salt water the low-frequency search stops at 80 percent of the depth, but not above 30 m:
  // 50 m becomes 40 m, and 35 m becomes 30 m instead of 28.
  if (salt(eWater) && p->Beam == BEAM_LOW_FREQUENCY && depth >= 30.0) depth = std::max(0.8 * depth, 30.0);
  // Time down and back in microseconds: 15 m at 1500 m/s gives 20000.
  const double us = depth * 2000000.0 / speed();
  // Converting a double beyond the 32-bit range is undefined, so long times are capped before the
  // cast.
  const U32 u32Us = us >= 4.0e9 ? 0xFFFFFFFFu : static_cast<U32>(us);

  // Held until the copy at the end, because another scan would overwrite the shared work list.
  MutexGuard lock(RES_FISHID);
  vExtractFishFromReturnIntoList(p, u32Us, eWater, u8Sensitivity);
  if (ListOfPotentialTargets.u8NumberOfTargets > 1) {
    // Sorting must come before the cut below, or weaker fish could displace stronger ones. The
    // order of equal peaks is unspecified. Since qsort moves raw bytes, FISH_TARGET must stay
    // trivially copyable.
    std::qsort(ListOfPotentialTargets.target, ListOfPotentialTargets.u8NumberOfTargets, sizeof(FISH_TARGET),
               iCompareTargets);
  }
  pList->u8NumberOfTargets =
      static_cast<U8>(std::min<U32>(ListOfPotentialTargets.u8NumberOfTargets, MAX_FISH_PER_PING));
  pList->bSimulatedFishList = FALSE;
  std::copy_n(ListOfPotentialTargets.target, pList->u8NumberOfTargets, pList->target);
}

// Adds the fish of pNew to pExisting, joining those at nearly the same depth. Fish appended
// earlier in the same call are compared too, so two close fish within pNew also become one.
void S_FISHID_vMergeFishTargetLists(FISH_TARGET_LIST* pExisting, const FISH_TARGET_LIST* pNew) {
  if (pExisting == nullptr || pNew == nullptr) return;
  MutexGuard lock(RES_FISHID);
  // Half a foot in 26 µs samples.
  const U32 near = (304800u / speed() + 13) / 26;
  pExisting->u8NumberOfTargets = std::min<U8>(pExisting->u8NumberOfTargets, MAX_FISH_PER_PING);
  const U32 incoming = std::min<U32>(pNew->u8NumberOfTargets, MAX_FISH_PER_PING);
  for (U32 n = 0; n < incoming; ++n) {
    const FISH_TARGET& f = pNew->target[n];
    bool merged = false;
    // A fish marked to be ignored is not joined with another; it is appended as it is if there is
    // room.
    if (pExisting->u8NumberOfTargets > 0 && !f.bIgnoreThisFish) {
      for (U32 e = 0; e < pExisting->u8NumberOfTargets; ++e) {
        FISH_TARGET& t = pExisting->target[e];
        if (t.bIgnoreThisFish) continue;
        // The smaller depth is subtracted from the larger because the values are unsigned.
        const U32 d = t.u32DepthInSamples > f.u32DepthInSamples ? t.u32DepthInSamples - f.u32DepthInSamples
                                                                : f.u32DepthInSamples - t.u32DepthInSamples;
        if (d < near) {
          // The existing entry keeps its depth and peak; it takes over the larger size and the
          // higher beam value.
          t.u8Size = std::max(t.u8Size, f.u8Size);
          t.beam = std::max(t.beam, f.beam);
          merged = true;
          // The first fish within range wins, even if a later one is nearer.
          break;
        }
      }
    }
    // Once the list is full, further unmatched fish are dropped, however strong they are.
    if (!merged && pExisting->u8NumberOfTargets < MAX_FISH_PER_PING) {
      pExisting->target[pExisting->u8NumberOfTargets++] = f;
    }
  }
  // One simulated source marks the whole list, and a real one does not clear the mark.
  if (pNew->bSimulatedFishList) pExisting->bSimulatedFishList = TRUE;
}

void S_FISHID_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource) {
  if (pDestination == nullptr || pSource == nullptr) return;
  MutexGuard lock(RES_FISHID);
  // The count is limited before it is used, so a larger value in the source cannot run past the
  // arrays. Destination entries beyond the count keep their old contents.
  const U8 n = std::min<U8>(pSource->u8NumberOfTargets, MAX_FISH_PER_PING);
  pDestination->u8NumberOfTargets = n;
  pDestination->bSimulatedFishList = pSource->bSimulatedFishList;
  std::copy_n(pSource->target, n, pDestination->target);
}

// Orders by falling peak for qsort: peaks 90 and 150 give 60, which puts the second first. Both
// are bytes widened to int, so the difference cannot overflow.
int iCompareTargets(const void* pTarget1, const void* pTarget2) {
  return static_cast<int>(static_cast<const FISH_TARGET*>(pTarget2)->u8Peak) -
         static_cast<int>(static_cast<const FISH_TARGET*>(pTarget1)->u8Peak);
}

// Returns the shared work list itself, not a copy, and takes no lock. The next scan overwrites it,
// so hold RES_FISHID while reading if scans can run meanwhile.
const POTENTIAL_FISH_TARGET_LIST& S_FISHID_potentialTargets() { return ListOfPotentialTargets; }
