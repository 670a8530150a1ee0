// The bottom finder: candidate search, the tests of a stretch, the decision,
// the smoothing and the display ranges.
#include "sonar/s_depth.h"

#include <algorithm>

#include "sonar/s_depthalgorithms.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"

namespace {

// ---- Anti-log tables, computed by the compiler ----

// e^x for the few dozen arguments the tables need: x = k·ln 2 + r with
// |r| ≤ ln 2 / 2, a Taylor series for e^r and k exact doublings.
constexpr double const_exp(double x) {
  constexpr double kLn2 = 0.693147180559945309417232121458;
  const double q = x / kLn2;
  // Rounding to the nearest k keeps r small, so 29 series terms suffice. For power entry 0, x =
  // -9·ln 10 ≈ -20.723, q ≈ -29.9, k = -30 and r ≈ 0.071; thirty halvings then scale the sum.
  const int k = static_cast<int>(q >= 0.0 ? q + 0.5 : q - 0.5);
  const double r = x - static_cast<double>(k) * kLn2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 30; ++n) {
    term *= r / n;
    sum += term;
  }
  for (int i = 0; i < k; ++i) sum *= 2.0;
  for (int i = 0; i > k; --i) sum /= 2.0;
  return sum;
}

constexpr std::array<U32, 256> make_power_table() {
  constexpr double kLn10 = 2.30258509299404568401799145468;
  std::array<U32, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // Each 85 steps change the value by a factor of 1000: entry 170 is 4294967295 / 1000, stored
    // as 4294967. At entry 255 the added 0.5 is truncated away again, so the result still fits
    // U32.
    const double v = 4294967295.0 * const_exp(kLn10 * 3.0 * (i - 255) / 85.0);
    t[static_cast<std::size_t>(i)] = static_cast<U32>(v + 0.5);
  }
  return t;
}

constexpr std::array<U32, 256> make_amplitude_table() {
  constexpr double kLn2 = 0.693147180559945309417232121458;
  std::array<U32, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // 16 × 2^(i/17): whole octaves exactly, the remainder through e^x.
    const double octave = static_cast<double>(1u << (4 + i / 17));
    // Entry 102 is six octaves with remainder 0, so it is exactly 1 << 10 = 1024.
    const double v = octave * const_exp(kLn2 * (i % 17) / 17.0);
    t[static_cast<std::size_t>(i)] = static_cast<U32>(v + 0.5);
  }
  return t;
}

constexpr std::array<U32, 256> kPower = make_power_table();
constexpr std::array<U32, 256> kAmplitude = make_amplitude_table();
static_assert(kPower[0] == 4 && kPower[85] == 4295 && kPower[170] == 4294967 && kPower[255] == 4294967295u);
static_assert(kAmplitude[0] == 16 && kAmplitude[102] == 1024 && kAmplitude[255] == 524288);

// ---- Module state (process task's thread only) ----

U8 s_u8ExpAveragedData[NUMBER_OF_BEAMS][MAX_SAMPLES_PER_PING];
// While FALSE, the beam's next ping is copied in whole instead of being averaged with zeros.
BOOLEAN s_bInitialized[NUMBER_OF_BEAMS];
U32 s_u32ExpAvSamples[NUMBER_OF_BEAMS];
U8 u8Threshold[MAX_SAMPLES_PER_PING];
BottomTracker2018 bottomTrackerData[NUMBER_OF_BEAMS];
BOOLEAN s_bBottomTracker2018Initialized = FALSE;
BOTTOMTRACKER BottomTrackerInfo[NUMBER_OF_BEAMS];
constexpr U32 kRingRow = 50;  // the rows are 50 long; the ring uses the first five
constexpr U32 kRingSlots = 5;
U32 u32Depth[NUMBER_OF_BEAMS][kRingRow];
U32 u32Timestamp[NUMBER_OF_BEAMS][kRingRow];
int nIndex[NUMBER_OF_BEAMS];
BOOLEAN m_bUseEngergyAbvThreshold = TRUE;  // written by the process task only
BOOLEAN s_bIceMode = FALSE;                // written by the history's thread; one byte, read once per call

// Half the speed of sound, because sample times are round trips: at 1500 m/s one microsecond
// stands for 0.00075 m of depth.
float metres_per_microsecond() { return static_cast<float>(g_u32SpeedOfSoundInWater) * 5e-7f; }

U32 depth_metres_of(U32 microseconds) {
  return static_cast<U32>(static_cast<float>(microseconds) * metres_per_microsecond());
}

void update_exp_average(const PING_DESCRIPTOR* p, U32 m) {
  const BEAM b = p->Beam;
  U8* a = s_u8ExpAveragedData[b];
  const U8* r = p->pu8RawSonarData;
  if (!s_bInitialized[b]) {
    std::copy(r, r + m, a);
    std::fill(a + m, a + MAX_SAMPLES_PER_PING, 0);
    s_bInitialized[b] = TRUE;
  } else {
    const U32 q = s_u32ExpAvSamples[b];
    const U32 both = std::min(q, m);
    // Old average and new sample weigh the same, so a ping's share halves with each later one. The
    // sum is formed in int and cannot wrap at 255 + 255.
    for (U32 i = 0; i < both; ++i) a[i] = static_cast<U8>((r[i] + a[i]) >> 1);
    // Samples past the previous length have no history and start at their raw value; a shorter
    // ping clears the rest, so the row stays zero beyond s_u32ExpAvSamples.
    if (m > q) std::copy(r + q, r + m, a + q);
    if (m < q) std::fill(a + m, a + q, 0);
  }
  s_u32ExpAvSamples[b] = m;
}

// Averaging half-width by depth: 4, 8, 16 or 32 samples, and the shift that divides by 2L.
void half_width_for(U32 s, U32 period, U32* L, U32* k) {
  // Depth is cut to whole metres, so 250.9 m still gets half-width 4.
  const U32 depth = depth_metres_of(period * s);
  if (depth <= 250) {
    *L = 4;
    *k = 3;
  } else if (depth <= 500) {
    *L = 8;
    *k = 4;
  } else if (depth <= 750) {
    *L = 16;
    *k = 5;
  } else {
    *L = 32;
    *k = 6;
  }
}

// Turns the sorted candidates into a sample index, 0 meaning no depth. Beams up to BEAM_200KHZ use
// the 2D tracker and its median filter; the others use the window tracker, where 254 selects the
// last locked depth and 255 means no pick.
U32 u32DecideDepth(TARGETCANDIDATE* list, U32 count, PING_DESCRIPTOR* p, U32 s4, U32 n) {
  const BEAM b = p->Beam;
  const U32 period = p->u32SamplePeriodMicroSeconds;
  U8 sel = 255;
  U32 index = 0;
  if (b <= BEAM_200KHZ) {
    BottomTracker2018* t = &bottomTrackerData[b];
    sel = S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, p, count, t);
    if (sel != 255) {
      // The filter answers 1 while it is not yet confident: index 0. A peak
      // at sample 0 would answer 0: no depth either.
      const U32 filtered = S_DEPTH_u32MedianFilt(list[sel].u32PeakIndex, t);
      index = filtered > 0 ? filtered - 1 : 0;
    }
  } else {
    BOTTOMTRACKER* t = &BottomTrackerInfo[b];
    sel = S_DEPTHALGORITHMS_u8WindowTest(list, count, period, t, TRUE, p->u32TimeStampMilliSeconds,
                                         m_bUseEngergyAbvThreshold);
    // A locked tracker without a pick holds its last depth instead of dropping to none.
    if (sel == 255 && t->u8LockedCounter > 3) sel = 254;
    U32 h = 0;
    // The list is ordered by energy, so the shallowest candidate has to be searched for.
    for (U32 i = 1; i < count; ++i) {
      if (list[i].u32StartIndex < list[h].u32StartIndex) h = i;
    }
    // The second-return test runs only when the most energetic stretch starts within 10399 µs and
    // the shallowest one is strong; its pick then overrides the tracker's, a held depth included.
    if (static_cast<U64>(list[0].u32StartIndex) * period <= 10399 && list[h].u8RawPeak > 229) {
      const U8 r = S_DEPTHALGORITHMS_u8SecondReturnTest(list, count, period, t, FALSE, TRUE);
      if (r != 255) sel = r;
    }
    if (sel == 254) {
      // The locked depth is kept in microseconds, so it is converted with this ping's own sample
      // period.
      index = t->u32LastLockedDepthMicroseconds / period;
    } else if (sel == 255) {
      index = 0;
    } else if (b == BEAM_DOWN_IMAGING) {
      index = list[sel].u32PeakIndex > 7 ? list[sel].u32PeakIndex - 7 : 0;
    } else {
      index = list[sel].u32StartIndex;
    }
  }
  // A bottom shallower than four feet must be a strong echo.
  if (sel < count && index != 0 && index < s4) {
    const U8 need = n > 1499 ? 230 : 210;
    if (list[sel].u8RawPeak < need) index = 0;
  }
  return index;
}

}  // namespace

// Copied from constexpr tables, so these are constant-initialized and ready before any dynamic
// initializer runs.
const std::array<U32, 256> g_pu32AntiLogTable = kPower;
const std::array<U32, 256> PU32_ANTI_LOG_TABLE_AMP = kAmplitude;
const std::array<U16, 22> u16StandardDepthRangesFeet = {6,   10,  16,  20,  30,  40,  60,  80,   100,  120,  160,
                                                        200, 240, 320, 400, 480, 600, 800, 1000, 1200, 1500, 1875};
const std::array<U16, 24> u16StandardDepthRangesMetres = {2,  4,  6,   8,   10,  12,  16,  20,  24,  30,  40,  50,
                                                          60, 80, 100, 120, 160, 200, 240, 280, 300, 400, 500, 625};
const std::array<U16, 20> u16StandardDepthRangesFathoms = {2,  3,  5,  8,  10,  15,  20,  25,  30,  35,
                                                           40, 60, 70, 90, 100, 120, 160, 200, 250, 315};

void S_DEPTH_vSetEnergyCriteriaFlag(BOOLEAN bEngeryAboveThreshold) {
  m_bUseEngergyAbvThreshold = bEngeryAboveThreshold;
}
void S_DEPTH_vSetIceMode(BOOLEAN bIceMode) { s_bIceMode = bIceMode; }

U16 S_DEPTH_u16SelectDepthRange(U16 d, UNIT_TYPE units) {
  // Dividing by about 0.85 leaves room below the bottom: 50 ft scales to 58 and selects 60, while
  // 55 ft scales to 64 and selects 80.
  const U16 scaled = static_cast<U16>(static_cast<U32>(static_cast<float>(d) * 1.1764706f));
  const U16* table = nullptr;
  std::size_t size = 0;
  switch (units) {
    case U_FEET:
      table = u16StandardDepthRangesFeet.data();
      size = u16StandardDepthRangesFeet.size();
      break;
    case U_METRES:
      table = u16StandardDepthRangesMetres.data();
      size = u16StandardDepthRangesMetres.size();
      break;
    case U_FATHOMS:
      table = u16StandardDepthRangesFathoms.data();
      size = u16StandardDepthRangesFathoms.size();
      break;
    default:
      return 11;
  }
  // Ice mode bypasses the table and answers the scaled depth itself. Below 6 the scaling is lost
  // in truncation, so 5 would stay 5 and is raised to 6. Depth 0 still takes the first table
  // entry.
  if (s_bIceMode && scaled != 0) return scaled == d ? static_cast<U16>(scaled + 1) : scaled;
  for (std::size_t i = 0; i < size; ++i) {
    if (table[i] > scaled) return table[i];
  }
  // Depths beyond the table get its largest range.
  return table[size - 1];
}

// Insertion sort step on the energy chosen by the flag. A candidate equal to an existing one goes
// in front of it.
void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* list, U32* count, const TARGETCANDIDATE* c, U32 size) {
  const bool aboveThreshold = m_bUseEngergyAbvThreshold != FALSE;
  const auto key = [aboveThreshold](const TARGETCANDIDATE& t) {
    return aboveThreshold ? t.u64Energy : t.u64EnergyTotal;
  };
  const U64 k = key(*c);
  U32 at = 0;
  while (at < *count && key(list[at]) > k) ++at;
  // Weaker than everything in a full list: dropped. This also returns for size 0, before size - 1
  // could wrap.
  if (at >= size) return;
  const U32 last = std::min(*count, size - 1);  // the entry that falls off a full list is not moved
  for (U32 i = last; i > at; --i) list[i] = list[i - 1];
  list[at] = *c;
  if (*count < size) ++*count;
}

// A graceful decrease is slow only above 16: from 20 the count goes 19, 18, 17, 16, then 13, 10,
// 7, 4, 1, 0. The lock thus outlasts four pings without candidates and is lost on the fifth.
void S_DEPTH_vDecraseLockCount(const PING_DESCRIPTOR* p, BOOLEAN bGraceful) {
  if (p == nullptr || p->Beam >= NUMBER_OF_BEAMS) return;
  U32& lock = bottomTrackerData[p->Beam].u32LockCount;
  if (bGraceful && lock > 16) {
    lock -= 1;
  } else if (lock < 4) {
    lock = 0;
  } else {
    lock -= 3;
  }
}

U32 S_DEPTH_u32SampleOfFeet(const PING_DESCRIPTOR* p, float fFeet) {
  const U32 period = p->u32SamplePeriodMicroSeconds;
  const U32 speed = g_u32SpeedOfSoundInWater;
  if (period == 0 || speed == 0) return 0;
  // 609600 is two-way travel over one foot (2 × 0.3048 m) in µs at 1 m/s. With no offset, 4 ft at
  // 1500 m/s gives 1625 µs, and a 50 µs period rounds that to sample 33.
  const float us = (p->fDepthOffsetFeet + fFeet) * 609600.0f / static_cast<float>(speed);
  return (static_cast<U32>(us) + period / 2) / period;
}

BOOLEAN S_DEPTH_bElongationTest(const TARGETCANDIDATE* c, const PING_DESCRIPTOR* p) {
  const U32 f = p->u32TransmitFrequencyHertz;
  // These frequencies have no minimum length; every stretch passes.
  if (f == 100000 || f == 250000 || f >= 500000) return TRUE;
  // Minimum lengths (µs) by zone: above 10 ft, 10 to 20 ft, below 20 ft.
  struct Row {
    U32 a, b, c;
  };
  Row row{};
  if (f <= 99999) {
    row = {300, 600, 800};
  } else if (f < 250000) {
    row = p->u8Transducer == ICE_TRANSDUCER ? Row{100, 200, 267} : Row{200, 400, 600};
  } else {
    row = S_TRANSDUCER_sFacts(p->u8Transducer).bDownImaging ? Row{200, 400, 600} : Row{100, 200, 300};
  }
  const U32 s10 = S_DEPTH_u32SampleOfFeet(p, 10.0f);
  const U32 s20 = S_DEPTH_u32SampleOfFeet(p, 20.0f);
  // The zone is chosen by the peak, not the start. At 200 kHz with a transducer other than
  // ICE_TRANSDUCER, a peak at 12 ft needs 400 µs, which is 8 samples of 50 µs.
  const U32 need = c->u32PeakIndex < s10 ? row.a : (c->u32PeakIndex < s20 ? row.b : row.c);
  return c->u32ElongationMicroSeconds >= need ? TRUE : FALSE;
}

// Counts how often single samples cross the threshold inside a stretch that was found on the
// running average. The end is one past the last sample, and two samples at each edge are left out.
// A sample equal to the threshold does not change sides.
BOOLEAN S_DEPTH_bNoiseTest(const U8* D, const U8* thr, BOOLEAN bUseThresholdArray, U32 start, U32 end) {
  const auto t = [&](U32 i) { return bUseThresholdArray ? thr[i] : thr[0]; };
  U32 crossings = 0;
  // Stays inside the data for the finder's stretches: they start before n - L, and L is at least
  // 4.
  bool over = D[start + 2] > t(start + 2);
  for (U32 i = start + 2; i + 2 < end; ++i) {
    if (!over && D[i] > t(i)) {
      ++crossings;
      over = true;
    } else if (over && D[i] < t(i)) {
      ++crossings;
      over = false;
    }
  }
  const U32 stop = end - 1;
  // Fewer than three samples per crossing is noise: from 100 to 130 the span is 29, so 9 crossings
  // pass and 10 fail.
  return (crossings > 45 || (stop - start) < 3 * crossings) ? TRUE : FALSE;
}

U32 S_DEPTH_u32SmoothDepthIndex(BEAM b, U32 index, U32 now) {
  U32* depth = u32Depth[b];
  U32* stamp = u32Timestamp[b];
  const int j = nIndex[b];
  // The index is recorded even when it is 0; the mean skips it but still answers from the recent
  // non-zero ones, so one rejected pick need not blank the depth.
  depth[j] = index;
  stamp[j] = now;
  nIndex[b] = j + 1 >= static_cast<int>(kRingSlots) ? 0 : j + 1;
  U32 maxAge = 0;
  // Unsigned subtraction keeps the ages right when the millisecond clock wraps.
  for (U32 k = 0; k < kRingSlots; ++k) maxAge = std::max(maxAge, now - stamp[k]);
  // In 64 bits: a slot never written is as old as the clock, and a quarter
  // more than that must not wrap to a small window.
  const U64 window = std::min<U64>(static_cast<U64>(maxAge) + maxAge / 4, 500);
  U64 sumW = 0;
  U64 sumDW = 0;
  bool any = false;
  for (U32 k = 0; k < kRingSlots; ++k) {
    const U32 age = now - stamp[k];
    if (depth[k] == 0 || age >= 500) continue;
    // Cannot go negative: the window is either at least the greatest age or 500, and older slots
    // were skipped. With ages 0, 100, 200, 300 and 400 the weights are 500, 400, 300, 200 and 100;
    // a newest index of 200 among four of 100 gives 133.
    const U64 w = window - age;
    sumW += w;
    sumDW += static_cast<U64>(depth[k]) * w;
    any = true;
  }
  // Every slot stamped this very millisecond weighs nothing: the newest index stands.
  if (any && sumW > 0) return static_cast<U32>((sumDW + sumW / 2) / sumW);
  return index;
}

// Runs one ping through threshold, candidate search, tracker choice and smoothing. The order
// matters because the module state is updated on the way: early returns leave the smoothing ring
// untouched.
U32 S_DEPTH_u32FindDepth(PING_DESCRIPTOR* p, U32 u32StartSearchMicroSeconds, U32 /*u32StopSearchMicroSeconds*/) {
  if (p == nullptr || p->Beam >= NUMBER_OF_BEAMS || p->pu8RawSonarData == nullptr || p->pu8TvgdData == nullptr ||
      p->u32SamplePeriodMicroSeconds == 0) {
    return 0;
  }
  const U32 n = std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  const U32 period = p->u32SamplePeriodMicroSeconds;
  const BEAM beam = p->Beam;
  const U8* D = p->pu8TvgdData;
  const U8* R = p->pu8RawSonarData;

  if (!s_bBottomTracker2018Initialized) {
    for (BottomTracker2018& t : bottomTrackerData) {
      // Zeroed memory would read as next slot 0, so the empty mark has to be set before the first
      // ping reaches the tracker.
      t.u32PeakHistIndex = PEAK_HISTORY_EMPTY;
      t.u32LockCount = 0;
    }
    s_bBottomTracker2018Initialized = TRUE;
  }
  // Done before the blank-ping return, so pings with all-zero corrected data still enter the raw
  // average.
  if (beam <= BEAM_SIDE_LEFT) update_exp_average(p, n);

  float fManualLowerDepth = 0.0f;
  const bool haveLowerDepth = sonar_svc::fetch_float(FOURCC("SSLD"), &fManualLowerDepth) != FALSE;

  // A ping without a single non-zero corrected sample shows nothing: it
  // must not cost the trackers their lock either.
  if (std::all_of(D, D + n, [](U8 v) { return v == 0; })) return 0;

  BOOLEAN bUseThresholdArray = FALSE;
  if ((beam == BEAM_LOW_FREQUENCY || beam == BEAM_200KHZ || beam == BEAM_DOWN_IMAGING) && n > 300) {
    S_DEPTH_vMedianThresholdDepthDep2018b(p, u8Threshold, D);
    bUseThresholdArray = TRUE;
  } else {
    U64 sum = 0;
    U32 count = 0;
    for (U32 i = 0; i < n; ++i) {
      if (D[i] != 0) {
        sum += D[i];
        ++count;
      }
    }
    // Mean of the non-zero samples, rounded up: a sum of 10 over 3 samples gives 4. The count
    // cannot be 0, since all-zero pings, and those with no samples, have already returned.
    u8Threshold[0] = static_cast<U8>((sum + count - 1) / count);
  }
  const auto thr = [&](U32 i) -> U32 { return bUseThresholdArray ? u8Threshold[i] : u8Threshold[0]; };

  U32 s = u32StartSearchMicroSeconds / period;
  if (s <= 32) {
    bool saturated = false;
    for (U32 i = 5; i <= 14 && i < n; ++i) saturated = saturated || R[i] > 240;
    // Without a raw value above 240 in samples 5 to 14, an early start is moved closer to the
    // surface, for example from 30 to 15.
    if (!saturated) s /= 2;
  }

  const U32 s4 = S_DEPTH_u32SampleOfFeet(p, 4.0f);
  TARGETCANDIDATE aSortedBottomCandidates[BOTTOM_CANDIDATES];
  U32 count = 0;

  // Candidate search: each round takes a half-width for its depth and a fresh running sum.
  for (;;) {
    U32 L = 0, k = 0;
    half_width_for(s, period, &L, &k);
    // Testing n <= L first keeps n - L from wrapping. The limit leaves L samples ahead of s for
    // the sliding window.
    if (n <= L || s >= n - L) break;
    const U32 limit = n - L;
    U32 sum = 0;
    // The window covers s - L to s + L - 1; positions before the data read as D[0]. For s = 2 and
    // L = 4, D[0] counts three times.
    for (U32 j = 0; j < 2 * L; ++j) {
      const S64 at = static_cast<S64>(s) + static_cast<S64>(j) - static_cast<S64>(L);
      sum += D[at < 0 ? 0 : at];
    }
    // Moves the window from at to at + 1, so it must run before s is incremented. It subtracts
    // D[0] for positions before the data, matching how the sum was filled.
    const auto slide = [&](U32 at) {
      sum += D[at + L];
      sum -= D[at >= L ? at - L : 0];
    };
    bool found = false;
    TARGETCANDIDATE c{};
    while (s < limit) {
      if ((sum >> k) < thr(s)) {
        slide(s);
        ++s;
        continue;
      }
      // A stretch begins.
      c = TARGETCANDIDATE{};
      c.u32StartIndex = s;
      c.u8TVGPeak = D[s];
      c.u8RawPeak = R[s];
      c.u32PeakIndex = s;
      while (s < limit && (sum >> k) >= thr(s)) {
        // The loop condition keeps the index from going negative. An average just at the threshold
        // adds 4, one that is 85 above it adds 4295, so strong excess outweighs length.
        c.u64Energy += g_pu32AntiLogTable[static_cast<U8>(sum >> k) - thr(s)];
        c.u64EnergyTotal += g_pu32AntiLogTable[D[s]];
        c.u8TVGPeak = std::max(c.u8TVGPeak, D[s]);
        if (R[s] > c.u8RawPeak) {
          c.u8RawPeak = R[s];
          c.u32PeakIndex = s;
        }
        slide(s);
        ++s;
      }
      // Here s is one past the stretch: start 100 and s = 130 give stop 129 and a length of 30
      // periods.
      c.u32StopIndex = s - 1;
      c.u32ElongationMicroSeconds = period * (s - c.u32StartIndex);
      // Near the surface only a very strong echo counts; a weak one is
      // dropped and the search goes on with the same sum.
      if (s4 >= c.u32PeakIndex) {
        const U8 peak = R[c.u32PeakIndex];
        // A raw peak of 220 above the four-foot sample is kept with 1499 samples or fewer and
        // dropped with more; exactly at that sample it must exceed 230.
        const bool keep = peak > 230 || (s4 > c.u32PeakIndex && peak > 210 && n <= 1499);
        if (!keep) continue;
      }
      found = true;
      break;
    }
    if (!found) break;
    // A rejected stretch cannot be found again, since s already lies past it; the next round
    // starts there with a new sum.
    if (!S_DEPTH_bElongationTest(&c, p)) continue;
    if (S_DEPTH_bNoiseTest(D, u8Threshold, bUseThresholdArray, c.u32StartIndex, s)) continue;
    if (bUseThresholdArray && haveLowerDepth) {
      // The allowed threshold falls with depth: at peak index 2000 it is 255 / 1.2 = 212.5. A
      // stretch is dropped only if it is over this limit and also deeper than the fetched lower
      // depth.
      const double limitThr = 255.0 / (1.0 + c.u32PeakIndex * 0.0001);
      const float peakMetres = static_cast<float>(period * c.u32PeakIndex) * metres_per_microsecond();
      if (thr(c.u32PeakIndex) > limitThr && peakMetres > fManualLowerDepth) continue;
    }
    S_DEPTH_vAddCandidateToList(aSortedBottomCandidates, &count, &c, BOTTOM_CANDIDATES);
  }

  if (count == 0) {
    // Unlike a blank ping, one with data but no candidate costs the 2D tracker some lock.
    S_DEPTH_vDecraseLockCount(p, TRUE);
    return 0;
  }
  U32 index = u32DecideDepth(aSortedBottomCandidates, count, p, s4, n);
  index = S_DEPTH_u32SmoothDepthIndex(beam, index, p->u32TimeStampMilliSeconds);
  return period * index;
}

void S_DEPTH_vReset() {
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    std::fill(s_u8ExpAveragedData[b], s_u8ExpAveragedData[b] + MAX_SAMPLES_PER_PING, 0);
    std::fill(u32Depth[b], u32Depth[b] + kRingRow, 0);
    std::fill(u32Timestamp[b], u32Timestamp[b] + kRingRow, 0);
    s_bInitialized[b] = FALSE;
    s_u32ExpAvSamples[b] = 0;
    nIndex[b] = 0;
    // This leaves the history index at 0, not at the empty mark; clearing
    // s_bBottomTracker2018Initialized below makes the next ping set it.
    bottomTrackerData[b] = BottomTracker2018{};
    BottomTrackerInfo[b] = BOTTOMTRACKER{};
  }
  std::fill(u8Threshold, u8Threshold + MAX_SAMPLES_PER_PING, 0);
  s_bBottomTracker2018Initialized = FALSE;
  m_bUseEngergyAbvThreshold = TRUE;
  s_bIceMode = FALSE;
}

BottomTracker2018* S_DEPTH_pBottomTracker(BEAM beam) {
  return beam < NUMBER_OF_BEAMS ? &bottomTrackerData[beam] : nullptr;
}
BOTTOMTRACKER* S_DEPTH_pWindowTracker(BEAM beam) { return beam < NUMBER_OF_BEAMS ? &BottomTrackerInfo[beam] : nullptr; }
// A ping using the single threshold writes element 0 only, so the other elements keep values from
// earlier pings.
const U8* S_DEPTH_pu8Threshold() { return u8Threshold; }
U8* S_DEPTH_pu8ExpAveragedData(BEAM beam) { return beam < NUMBER_OF_BEAMS ? s_u8ExpAveragedData[beam] : nullptr; }
// Slots come in ring order, not by age; sort by timestamp to get the sequence. For an invalid beam
// the output arrays are left unwritten.
void S_DEPTH_vGetSmoothingRing(BEAM beam, U32 au32Depth[5], U32 au32Timestamp[5]) {
  if (beam >= NUMBER_OF_BEAMS) return;
  std::copy(u32Depth[beam], u32Depth[beam] + kRingSlots, au32Depth);
  std::copy(u32Timestamp[beam], u32Timestamp[beam] + kRingSlots, au32Timestamp);
}
