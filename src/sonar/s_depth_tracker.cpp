// The bottom tracker of the 2D beams (0 and 1): places each candidate on the
// leading edge of its echo, chooses one (multiple returns, lock window,
// strongest-echo watch) and filters the choice through a median of the last
// eleven picks with a lock count.
#include <algorithm>

#include "sonar/s_depth.h"

namespace {

// x within ±20 % of r: both bounds exclusive, r/5 in whole samples.
bool within20(U32 x, U32 r) {
  // For r below 5 the fifth is 0 and nothing matches, so a stored depth of 0 matches no candidate.
  // With r = 100, x from 81 to 119 passes.
  const U32 fifth = r / 5;
  return r - fifth < x && x < r + fifth;
}

// An index of 0 matches nothing in within20, so the next ping that reaches the watch starts it
// afresh.
void zero_strongest(BottomTracker2018* t) {
  t->u32EnergyPeakZero = 0;
  t->u32PeakZeroPeakIndex = 0;
  t->u32PeakZeroPeakCnt = 0;
}

// A half-depth relation: d of −lo..29 samples.
bool half_match(S64 d, S64 lo) { return -lo <= d && d <= 29; }

}  // namespace

// Slides two adjacent windows of L samples from start to peak and returns the position where the
// mean, taken through the antilog table, rises most from the window behind to the one ahead. Equal
// rises keep the shallower position; without a rise the start is returned.
U32 S_DEPTH_u32RefinePeakLocation(const TARGETCANDIDATE* cands, const PING_DESCRIPTOR* p, U8 i) {
  const U8* A = S_DEPTH_pu8ExpAveragedData(p->Beam);
  const U32 s = cands[i].u32StartIndex;
  const U32 P = cands[i].u32PeakIndex;
  if (A == nullptr || s > P) return s;
  const U32 L = s < 30 ? 10 : (s < 301 ? 16 : (s < 601 ? 28 : 40));
  // The loop below reads from s - 1 - L, which would wrap below zero.
  if (s < L + 1) return s;
  // Reads past the end of the average count as silence.
  const auto a = [A](U32 at) -> U32 { return at < MAX_SAMPLES_PER_PING ? A[at] : 0; };
  U32 back = 0;
  U32 fwd = 0;
  for (U32 k = 0; k < L; ++k) {
    back += a(s - 1 - L + k);
    fwd += a(s - 1 + k);
  }
  U32 best = 0;
  U32 answer = s;
  for (U32 j = s; j <= P; ++j) {
    // Moves both windows one sample: back now covers j - L to j - 1, fwd j to j + L - 1. Negative
    // differences wrap in U32, but the sums still come out right.
    back += a(j - 1) - a(j - 1 - L);
    fwd += a(j + L - 1) - a(j - 1);
    if (back < fwd) {
      const U32 rise = PU32_ANTI_LOG_TABLE_AMP[std::min<U32>(fwd / L, 255)] - PU32_ANTI_LOG_TABLE_AMP[back / L];
      if (rise > best) {
        best = rise;
        answer = j;
      }
    }
  }
  return answer;
}

// Looks for a shallower echo at about half the depth of r, which would make r a repeat of it.
// Returns its index, or -1 when nothing fits or the echo is too weak beside r.
S32 S_DEPTH_s32FindMultiReturnPattern(const TARGETCANDIDATE* c, U32 n, S32 r, U32 last) {
  if (n < 2 || r < 0 || static_cast<U32>(r) >= n) return -1;
  const U32 K = c[r].u32PeakIndex;
  S32 found = -1;
  U32 shallower = 0;
  const auto by_energy = [&](U32 i) {
    if (found <= 0 || c[i].u64Energy > c[found].u64Energy) found = static_cast<S32>(i);
  };
  for (U32 i = 0; i < n; ++i) {
    if (static_cast<S32>(i) == r || c[i].u32PeakIndex >= K) continue;
    ++shallower;
    // With K = 400 a peak from 171 to 204 matches.
    if (half_match(static_cast<S64>(K / 2) - c[i].u32PeakIndex, 4)) by_energy(i);
  }
  if (found < 0) {
    // The same test on the centres of the stretches.
    const S64 centreR = (static_cast<S64>(c[r].u32StartIndex) + c[r].u32StopIndex) / 2;
    for (U32 i = 1; i < n; ++i) {
      if (c[i].u32PeakIndex >= K) continue;
      // Start plus stop is left undivided, so the one halving yields half of centreR minus the
      // centre of i. For centreR 400 and a stretch from 180 to 200, d is (400 - 380) / 2 = 10.
      const S64 d = (centreR - (static_cast<S64>(c[i].u32StartIndex) + c[i].u32StopIndex)) / 2;
      if (half_match(d, 4)) by_energy(i);
    }
  }
  if (shallower > 1) {
    // Two shallower echoes of which one is at half the depth of the other: the shallower is the bottom.
    const auto by_depth = [&](U32 i) {
      if (found <= 0 || c[i].u32PeakIndex < c[found].u32PeakIndex) found = static_cast<S32>(i);
    };
    for (U32 a = 0; a < n; ++a) {
      if (c[a].u32PeakIndex >= K) continue;
      for (U32 b = a + 1; b < n; ++b) {
        if (c[b].u32PeakIndex >= K) continue;
        const S64 Pa = c[a].u32PeakIndex;
        const S64 Pb = c[b].u32PeakIndex;
        if (Pa > Pb) {
          if (half_match(Pa / 2 - Pb, 7)) by_depth(b);
        } else if (half_match(Pb / 2 - Pa, 7)) {
          by_depth(a);
        }
      }
    }
  }
  if (found < 0) return -1;
  const U64 EF = c[found].u64Energy;
  const U64 ER = c[r].u64Energy;
  const U32 PF = c[found].u32PeakIndex;
  // A shallow echo may be weaker than r: at a peak of 60 a sixteenth of its energy is enough, from
  // 500 on it needs at least as much.
  const U64 f1 = PF <= 74 ? 16 : (PF <= 124 ? 12 : (PF <= 249 ? 8 : (PF <= 499 ? 2 : 1)));
  if (EF * f1 < ER) return -1;
  if (r <= 0) return found;
  const U64 f2 = last <= 149 ? 16 : (last <= 249 ? 12 : (last <= 499 ? 8 : (last <= 999 ? 2 : 1)));
  if (EF * f2 < ER) return -1;
  return found;
}

// Six rounds of selection sort put the six smallest of the eleven picks in order, and the sixth is
// the median. It sorts a copy because MedianFilt relies on the ring's order.
U32 S_DEPTH_u32MedianFind(BottomTracker2018* t) {
  U32* tmp = t->u32PeakHistTemp;
  std::copy(t->u32PeakHist, t->u32PeakHist + PEAK_HISTORY_LENGTH, tmp);
  for (U32 i = 0; i < 6; ++i) {
    U32 m = i;
    for (U32 j = i + 1; j < PEAK_HISTORY_LENGTH; ++j) {
      if (tmp[j] < tmp[m]) m = j;
    }
    std::swap(tmp[i], tmp[m]);
  }
  return tmp[5];
}

// Returns the index of the candidate to follow, or 255 for none. Refined peak indices are written
// back into c, so the caller's array changes.
U8 S_DEPTH_u8DepthAlgorithmsWindowTest2018(TARGETCANDIDATE* c, const PING_DESCRIPTOR* p, U32 n, BottomTracker2018* T) {
  if (n == 0) return 255;
  for (U32 i = 0; i < n; ++i) {
    if (c[i].u32StartIndex > 16) c[i].u32PeakIndex = S_DEPTH_u32RefinePeakLocation(c, p, static_cast<U8>(i));
  }
  if (T->u32LockCount <= 15) {
    const S32 r = S_DEPTH_s32FindMultiReturnPattern(c, n, 0, T->u32LastPeakIndex);
    T->u32PatternInLockCount = 0;
    T->u32ReverseHoldCount = 0;
    return r >= 0 ? static_cast<U8>(r) : 0;
  }

  // Locked: follow the strongest candidate near the locked depth.
  const U32 last = T->u32LastPeakIndex;
  S32 f = -1;
  for (U32 i = 0; i < n; ++i) {
    if (within20(c[i].u32PeakIndex, last) && (f < 0 || c[i].u64Energy > c[f].u64Energy)) f = static_cast<S32>(i);
  }
  S32 s = -1;
  if (f < 0) {
    const U32 P0 = c[0].u32PeakIndex;
    if (last <= 150) {
      if (T->u32ReverseHoldCount > 0) --T->u32ReverseHoldCount;
      zero_strongest(T);
      return 0;
    }
    // A jump to candidate 0 is accepted at once if it is clear of both ends of the ping and at
    // most 2.5 times the last depth: from 400, up to 1000.
    if (P0 > 74 && static_cast<S64>(P0) <= static_cast<S64>(p->u32NumberOfSamples) - 100 &&
        static_cast<U64>(P0) <= static_cast<U64>(last) * 5 / 2) {
      zero_strongest(T);
      return 0;
    }
    if (T->u32ReverseHoldCount > 49) {
      zero_strongest(T);
      return 0;
    }
    // Other jumps are held back for 49 pings and accepted on the 50th.
    if (++T->u32ReverseHoldCount == 50) {
      zero_strongest(T);
      return 0;
    }
    // While holding, the last depth falls back to the history's median and no candidate is
    // followed, though the watch below may still pick candidate 0.
    T->u32LastPeakIndex = S_DEPTH_u32MedianFind(T);
    s = -1;
  } else {
    const S32 q = S_DEPTH_s32FindMultiReturnPattern(c, n, f, last);
    if (q >= 0 && q != f) {
      const U32 Pq = c[q].u32PeakIndex;
      // A half-depth echo needs 20 hits to replace the followed one. A ping without it takes one
      // off, and a hit at another depth restarts at 1.
      if (T->u32PatternInLockCount == 0) {
        T->u32PatternInLockCount = 1;
      } else if (within20(Pq, T->u32PatternInLockPeakIndex)) {
        if (T->u32PatternInLockCount <= 19) ++T->u32PatternInLockCount;
      } else {
        T->u32PatternInLockCount = 1;
      }
      T->u32PatternInLockPeakIndex = Pq;
      if (T->u32PatternInLockCount > 19) {
        T->u32LockCount = 15;
        s = q;
      } else {
        s = f;
      }
    } else {
      if (T->u32PatternInLockCount > 0) --T->u32PatternInLockCount;
      s = f;
    }
    if (s == 0) {
      zero_strongest(T);
      return 0;
    }
    const U64 Es = c[s].u64Energy;
    // Starts at a fifth of the energy, then blends three parts new with seven parts old: a steady
    // 1000 gives 200, then (3000 + 1400) / 10 = 440.
    T->u32EnergyTrackedPeak = T->u32LockCount <= 17
                                  ? static_cast<U32>(Es / 5)
                                  : static_cast<U32>((3 * Es + 7 * static_cast<U64>(T->u32EnergyTrackedPeak)) / 10);
  }

  // Watch the strongest echo: one that sits still for five pings, shallower
  // than the followed bottom and much stronger, takes over.
  const U32 P0 = c[0].u32PeakIndex;
  if (within20(P0, T->u32PeakZeroPeakIndex)) {
    T->u32EnergyPeakZero = static_cast<U32>((3 * c[0].u64Energy + 7 * static_cast<U64>(T->u32EnergyPeakZero)) / 10);
    T->u32PeakZeroPeakIndex = P0;
    // A first sighting sets the count to 0, so the energies are compared from the sixth matching
    // ping on.
    if (T->u32PeakZeroPeakCnt <= 4) {
      ++T->u32PeakZeroPeakCnt;
    } else {
      const U32 followed = T->u32LastPeakIndex;
      const U64 EPZ = T->u32EnergyPeakZero;
      const U64 ETP = T->u32EnergyTrackedPeak;  // the products below in 64 bits: no wrap for large energies
      bool doSwitch = false;
      // For a followed depth of 1000 this covers 401 to 999. Echoes at 40 % or less need a
      // hundredfold energy and a ping of over 2000 samples.
      if (static_cast<U64>(P0) * 10 > static_cast<U64>(followed) * 4 && P0 < followed) {
        doSwitch = (P0 > 500 && EPZ > 14 * ETP) || (P0 > 250 && P0 <= 500 && EPZ > 20 * ETP);
      } else {
        doSwitch = p->u32NumberOfSamples > 2000 && P0 < followed && EPZ > 100 * ETP;
      }
      if (doSwitch) {
        // The old picks must not outvote the new depth, and a count of 14 selects the unlocked
        // branch.
        T->u32PeakHistIndex = PEAK_HISTORY_EMPTY;
        T->u32LockCount = 14;
        return 0;
      }
    }
  } else {
    T->u32EnergyPeakZero = static_cast<U32>(c[0].u64Energy / 5);
    T->u32PeakZeroPeakIndex = P0;
    T->u32PeakZeroPeakCnt = 0;
  }
  return s >= 0 ? static_cast<U8>(s) : 255;
}

U32 S_DEPTH_u32MedianFilt(U32 x, BottomTracker2018* T) {
  // An index past the ring means no history: the first pick fills every place, so the median is
  // valid at once.
  if (T->u32PeakHistIndex >= PEAK_HISTORY_LENGTH) {
    std::fill(T->u32PeakHist, T->u32PeakHist + PEAK_HISTORY_LENGTH, x);
    T->u32PeakHistIndex = 0;
    T->u32LastPeakIndex = x;
    T->u32LockCount = 0;
    return x;
  }
  const U32 h = T->u32PeakHistIndex;
  T->u32PeakHist[h] = x;
  T->u32PeakHistIndex = h + 1 >= PEAK_HISTORY_LENGTH ? 0 : h + 1;
  const U32 c = T->u32LockCount;
  U32 m = 0;
  if (c == 20) {
    // Fully locked: compare with the three picks before this one.
    const auto at = [T, h](U32 back) { return T->u32PeakHist[(h + PEAK_HISTORY_LENGTH - back) % PEAK_HISTORY_LENGTH]; };
    U32 a = at(1), b = at(2), d = at(3);
    // Median of three without sorting: 100, 300 and 120 give max(100, min(300, 120)) = 120.
    m = std::max(std::min(a, b), std::min(std::max(a, b), d));
  } else {
    m = S_DEPTH_u32MedianFind(T);
  }
  if (within20(x, m)) {
    T->u32LastPeakIndex = x;
    if (c > 19) return x;
    T->u32LockCount = c + 1;
    // After a restart, the first four agreeing picks yield 1 instead of a depth; the fifth is
    // passed on.
    return T->u32LockCount > 4 ? x : 1;
  }
  // A firm lock loses one per outlier, a weaker one three. From 20, four outliers lead to 16 and
  // still return the last good depth; the fifth drops to 13 and returns the median.
  if (c >= 17) {
    T->u32LockCount = c - 1;
  } else if (c >= 4) {
    T->u32LockCount = c - 3;
    if (T->u32LockCount <= 4) return 1;
  } else {
    T->u32LockCount = 0;
    return 1;
  }
  return T->u32LockCount > 15 ? T->u32LastPeakIndex : m;
}
