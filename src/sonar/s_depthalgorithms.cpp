// The window bottom tracker of the imaging beams and the second-return test.
#include "sonar/s_depthalgorithms.h"

#include <algorithm>
#include <limits>

#include "sonar/sonar_types.h"

namespace {

constexpr U64 kU32Max = std::numeric_limits<U32>::max();

U32 key_of(const TARGETCANDIDATE& c, BOOLEAN bUsePeak) { return bUsePeak ? c.u32PeakIndex : c.u32StartIndex; }
U64 energy_of(const TARGETCANDIDATE& c, BOOLEAN bAboveThreshold) {
  return bAboveThreshold ? c.u64Energy : c.u64EnergyTotal;
}
// An unset speed of 0 falls back to fresh water, so the divisions by v below cannot divide by
// zero.
U32 speed() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

void count_up(BOTTOMTRACKER* t) {
  if (t->u8LockedCounter < 255) ++t->u8LockedCounter;
}

}  // namespace

U32 S_DEPTHALGORITHMS_u32ElapsedMs(U32 from, U32 to) {
  const U32 ahead = to - from;  // modulo 2^32: follows a wrap of the counter
  if (ahead <= 0x7FFFFFFFu) return ahead;
  return from - to;  // time ran backwards: its size
}

// Traced at 1500 m/s with prev 2000 µs and 250 ms: base is 914400 / 1500 = 609, the depth adds 40,
// and the two full tenths of a second add 812, which makes 1461 µs.
U32 S_DEPTHALGORITHMS_u32WindowSize(U32 prev, U32 elapsedMs) {
  const U32 v = speed();
  U64 base = 0;
  if (prev < 3048000 / v) {
    base = static_cast<U64>(914400.0 / v);  // 1.5 ft above 5 ft
  } else if (prev < 6096000 / v) {
    base = static_cast<U64>(1524000.0 / v);  // 2.5 ft above 10 ft
  } else if (prev < 12192000 / v) {
    base = 3048000 / v;  // 5 ft above 20 ft
  } else {
    base = 6096000 / v;  // 10 ft
  }
  // Plus 2 % of the depth and one foot per 100 ms since the lock, in 64 bits.
  const U64 half = base + prev / 50 + (static_cast<U64>(elapsedMs / 100) * 609600) / v;
  return static_cast<U32>(std::min(half, kU32Max));
}

U8 S_DEPTHALGORITHMS_u8WindowTest(TARGETCANDIDATE* c, U32 n, U32 period, BOTTOMTRACKER* T, BOOLEAN bUsePeak, U32 ts,
                                  BOOLEAN bAboveThreshold) {
  if (c == nullptr || T == nullptr || n == 0 || period == 0) return 255;
  const U32 v = speed();
  // A counter above 3 means locked, and the window centres on the locked depth; until then it
  // centres on the depth c[0] had in the preceding call.
  const U32 prev = T->u8LockedCounter > 3 ? T->u32LastLockedDepthMicroseconds : T->u32PrevTallestDepthMicroseconds;
  const U64 prevIdx = prev / period;
  const U32 elapsed = S_DEPTHALGORITHMS_u32ElapsedMs(T->u32LastLockTimeMs, ts);
  const U32 half = S_DEPTHALGORITHMS_u32WindowSize(prev, elapsed);
  T->u32DepthWindowSizeDividedBy2 = half;
  const U64 halfIdx = half / period;
  // Both limits are exclusive. At index 100 with halfIdx 10 the window takes 91 to 109, index 0 is
  // never inside, and a half width below one sample accepts nothing.
  const U64 shallow = halfIdx >= prevIdx ? 0 : prevIdx - halfIdx;
  const U64 deep = prevIdx + halfIdx;
  const auto inside = [&](const TARGETCANDIDATE& t) {
    const U64 k = key_of(t, bUsePeak);
    return shallow < k && k < deep;
  };

  // A locked tracker keeps the energy of its last accepted echo, which the takeover test below
  // needs when this ping has nothing inside the window.
  if (T->u8LockedCounter <= 3) T->u64LockedEnergy = 0;
  U8 sel = 255;
  if (inside(c[0])) {
    count_up(T);
    T->u64LockedEnergy = energy_of(c[0], bAboveThreshold);
    T->u8TallestLockedCounter = 0;
    T->u64TallestEnergy = 0;
    sel = 0;
  } else {
    for (U32 i = 1; i < n; ++i) {
      if (inside(c[i])) {
        count_up(T);
        T->u64LockedEnergy = energy_of(c[i], bAboveThreshold);
        sel = static_cast<U8>(i);
        break;
      }
    }
    // A much stronger echo where the strongest one was before takes over.
    if (T->u8LockedCounter > 3 && c[0].u64Energy > 100 && energy_of(c[0], bAboveThreshold) > 10 * T->u64LockedEnergy) {
      const U64 w0 = static_cast<U64>(6096000 / v / period);
      const U64 c0 = T->u32PrevTallestDepthMicroseconds / period;
      const U64 lower = w0 >= c0 ? 0 : c0 - w0;
      const U64 k0 = key_of(c[0], bUsePeak);
      if (lower < k0 && k0 < c0 + w0) {
        // Exactly 3 makes the refresh below adopt the new depth at once, without the speed limit,
        // and the next agreeing ping locks again.
        T->u8LockedCounter = 3;
        T->u64LockedEnergy = c[0].u64Energy;
        T->u8TallestLockedCounter = 0;
        sel = 0;
      }
    }
    if (sel == 255) {
      // The factor 5e-7 turns µs into seconds and halves the round trip: 800000 µs at 1500 m/s are
      // 600 m. While nothing is accepted the lock time stands, so the window widens until the
      // unlock.
      const float lockedMetres = static_cast<float>(T->u32LastLockedDepthMicroseconds) * static_cast<float>(v) * 5e-7f;
      const U32 unlockMs = lockedMetres > 600.0f ? 5000 : 2500;
      if (unlockMs < elapsed) T->u8LockedCounter = 0;
      T->u32PrevTallestDepthMicroseconds =
          static_cast<U32>(std::min<U64>(static_cast<U64>(period) * key_of(c[0], bUsePeak), kU32Max));
      return sel;
    }
  }

  // Lock refresh.
  const U64 selDepth = std::min<U64>(static_cast<U64>(period) * key_of(c[sel], bUsePeak), kU32Max);
  // The speed limit below still spans the time since the former lock, because elapsed was taken
  // before this overwrite.
  T->u32LastLockTimeMs = ts;
  if (T->u8LockedCounter == 3) {
    T->u32LastLockedDepthMicroseconds = static_cast<U32>(selDepth);
  } else if (T->u8LockedCounter > 3) {
    const S64 diff = static_cast<S64>(selDepth) - static_cast<S64>(T->u32LastLockedDepthMicroseconds);
    // Ten feet per second since the last lock, in 64 bits.
    const S64 maxDiff = static_cast<S64>((static_cast<U64>(6096000 / v) * elapsed) / 1000);
    if (maxDiff >= (diff < 0 ? -diff : diff)) {
      T->u32LastLockedDepthMicroseconds = static_cast<U32>(selDepth);
    } else {
      // At 1500 m/s and 500 ms maxDiff is 4064 * 500 / 1000 = 2032 µs, so a jump of 5000 µs moves
      // the locked depth by 2032.
      const S64 moved = static_cast<S64>(T->u32LastLockedDepthMicroseconds) + (diff < 0 ? -maxDiff : maxDiff);
      T->u32LastLockedDepthMicroseconds = static_cast<U32>(std::max<S64>(moved, 0));
    }
  }
  T->u32PrevTallestDepthMicroseconds =
      static_cast<U32>(std::min<U64>(static_cast<U64>(period) * key_of(c[0], bUsePeak), kU32Max));
  return sel;
}

U8 S_DEPTHALGORITHMS_u8SecondReturnTest(TARGETCANDIDATE* c, U32 n, U32 period, BOTTOMTRACKER* T,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak) {
  if (c == nullptr || n == 0 || period == 0) return 255;
  if (bUseModifiedSecondReturnTest) {
    // At 26 µs per sample w is 24. A candidate at 100 then needs the strongest echo between 176
    // and 224 and some echo between 276 and 324, that is, a second and a third return.
    const S64 w = 624 / period;
    U32 strongest = 0;
    for (U32 i = 1; i < n; ++i) {
      if (c[i].u64Energy > c[strongest].u64Energy) strongest = i;
    }
    const S64 PS = c[strongest].u32PeakIndex;
    for (U32 j = 0; j < n; ++j) {
      const S64 Pj = c[j].u32PeakIndex;
      if (!(2 * Pj - w < PS && PS < 2 * Pj + w)) continue;
      for (U32 k = 0; k < n; ++k) {
        const S64 Pk = c[k].u32PeakIndex;
        if (3 * Pj - w < Pk && Pk < 3 * Pj + w) return static_cast<U8>(j);
      }
    }
    return 255;
  }
  S32 winner = -1;
  for (U32 m = 0; m < n; ++m) {
    const S64 x = key_of(c[m], bUsePeak);
    // The tolerance is 7.5 % of the index, held within 12 to 48 samples: 100 gives 12, 500 gives
    // 37, and from 640 on it stays 48.
    const S64 w = std::clamp<S64>(static_cast<S64>(static_cast<double>(x) * 0.075), 12, 48);
    bool first = false;
    for (U32 k = 0; k < n && !first; ++k) {
      const S64 y = key_of(c[k], bUsePeak);
      first = c[k].u8RawPeak > 229 && 2 * x - w < y && y < 2 * x + w;
    }
    // The shallowest match wins, so a second return that has its own echo at twice its depth does
    // not displace the first.
    if (first && (winner < 0 || x < static_cast<S64>(key_of(c[winner], bUsePeak)))) winner = static_cast<S32>(m);
  }
  if (winner < 0) return 255;
  // The tracker takes over the depth alone; its counter and lock time stay as they were.
  if (T != nullptr) {
    T->u32LastLockedDepthMicroseconds =
        static_cast<U32>(std::min<U64>(static_cast<U64>(period) * key_of(c[winner], bUsePeak), kU32Max));
  }
  return static_cast<U8>(winner);
}
