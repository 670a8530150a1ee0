// The track ring (navdata/u_nav_track.h).
#include "navdata/u_nav_track.h"

#include "navdata/nv_math.h"

namespace {

constexpr U32 kRing = NAV_TRACK_RING_ENTRIES;

void extend_box(TRACK_HEADER& h, const POINT& p) {
  if (p.x < h.ptLowerLeft.x) h.ptLowerLeft.x = p.x;
  if (p.y < h.ptLowerLeft.y) h.ptLowerLeft.y = p.y;
  if (p.x > h.ptUpperRight.x) h.ptUpperRight.x = p.x;
  if (p.y > h.ptUpperRight.y) h.ptUpperRight.y = p.y;
}

POINT moved(const POINT& p, const TRACK_DELTA_DEPTH_TRIPLE& e) {
  return POINT{U_NAV_s32WrapX(static_cast<S64>(p.x) + e.x), U_NAV_s32ClampY(static_cast<S64>(p.y) + e.y)};
}

// Forgets the oldest point: a marker pair goes at once with the step after it.
void drop_oldest(TRACK* pTrack) {
  TRACK_HEADER& h = pTrack->header;
  if (h.u16Count <= 1) return;
  const U32 first = h.u16FirstDelta % kRing;
  if (U_NAV_bTrackDeltaIsGapPoint(pTrack, static_cast<U16>(first))) {
    h.ptFirst = moved(h.ptFirst, pTrack->aDelta[U_NAV_u16RingIndex(first, 2)]);
    h.u16FirstDelta = U_NAV_u16RingIndex(first, 3);
    h.u16Count = static_cast<U16>(h.u16Count - 3);
  } else {
    h.ptFirst = moved(h.ptFirst, pTrack->aDelta[first]);
    h.u16FirstDelta = U_NAV_u16RingIndex(first, 1);
    h.u16Count = static_cast<U16>(h.u16Count - 1);
  }
}

void write_entry(TRACK* pTrack, S16 x, S16 y, U16 depth) {
  TRACK_HEADER& h = pTrack->header;
  TRACK_DELTA_DEPTH_TRIPLE& e = pTrack->aDelta[U_NAV_u16RingIndex(h.u16FirstDelta, h.u16Count - 1u)];
  e.x = x;
  e.y = y;
  e.u16Depth = depth;
  h.u16Count = static_cast<U16>(h.u16Count + 1);
}

S64 abs64(S64 v) { return v < 0 ? -v : v; }

}  // namespace

S32 U_NAV_s32WrapX(S64 x) {
  // Whatever a file or a caller holds, the result lies in range.
  x %= NV_X_WRAP;
  if (x > NV_X_LIMIT) x -= NV_X_WRAP;
  if (x < -NV_X_LIMIT) x += NV_X_WRAP;
  return static_cast<S32>(x);
}

S32 U_NAV_s32ClampY(S64 y) {
  if (y > NV_Y_LIMIT) return NV_Y_LIMIT;
  if (y < -NV_Y_LIMIT) return -NV_Y_LIMIT;
  return static_cast<S32>(y);
}

void U_NAV_vClearTrack(TRACK_HEADER* pTrackHeader) {
  if (pTrackHeader == nullptr) return;
  pTrackHeader->u16Count = 0;
  pTrackHeader->u16FirstDelta = 0;
}

U16 U_NAV_u16NewestDeltaIndex(const TRACK_HEADER* pHeader) {
  return U_NAV_u16RingIndex(pHeader->u16FirstDelta, pHeader->u16Count + kRing - 2u);
}

void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGapPoint) {
  if (pTrack == nullptr) return;
  TRACK_HEADER& h = pTrack->header;
  // A point outside the plane is brought into it first, so the halving below
  // always reaches it.
  ptNew.x = U_NAV_s32WrapX(ptNew.x);
  ptNew.y = U_NAV_s32ClampY(ptNew.y);
  if (h.u16Count == 0) {
    h.ptFirst = h.ptLast = h.ptLowerLeft = h.ptUpperRight = ptNew;
    h.u16Count = 1;
    return;
  }
  // A count from a file beyond a full ring is cut to a full ring.
  while (h.u16Count > NAV_TRACK_FULL_COUNT) drop_oldest(pTrack);
  for (;;) {
    // The short way round: a step longer than half the circumference crosses
    // the 180th meridian instead.
    S64 candidate = ptNew.x;
    const S64 lastX = h.ptLast.x;
    if (candidate - lastX > NV_X_LIMIT) candidate -= NV_X_WRAP;
    if (candidate - lastX < -NV_X_LIMIT) candidate += NV_X_WRAP;
    const S64 dx = candidate - lastX;
    const S64 dy = static_cast<S64>(ptNew.y) - h.ptLast.y;
    if (abs64(dx) <= NAV_TRACK_STEP_MAX && abs64(dy) <= NAV_TRACK_STEP_MAX) {
      if (bGapPoint) {
        while (h.u16Count > NAV_TRACK_FULL_COUNT - 3) drop_oldest(pTrack);
        write_entry(pTrack, NAV_GAP_FIRST, NAV_GAP_FIRST, 0);
        write_entry(pTrack, NAV_GAP_SECOND, NAV_GAP_SECOND, 0);
      } else if (h.u16Count == NAV_TRACK_FULL_COUNT) {
        drop_oldest(pTrack);
      }
      write_entry(pTrack, static_cast<S16>(dx), static_cast<S16>(dy), u16Depth);
      h.ptLast = ptNew;
      extend_box(h, h.ptLast);
      return;
    }
    // Halving truncates toward zero, as C division does.
    const POINT mid{U_NAV_s32WrapX((lastX + candidate) / 2),
                    U_NAV_s32ClampY((static_cast<S64>(h.ptLast.y) + ptNew.y) / 2)};
    U_NAV_vAddTrackPoint(pTrack, mid, u16Depth, bGapPoint);
  }
}

BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK* pTrack, U16 nDeltaIndex) {
  if (pTrack == nullptr || nDeltaIndex >= kRing) return FALSE;
  const TRACK_HEADER& h = pTrack->header;
  if (h.u16Count < 2) return FALSE;
  if (!NAV_bIsGapFirst(pTrack->aDelta[nDeltaIndex])) return FALSE;
  // Position of the entry counted from the oldest one; the pair and the step
  // after it must all be entries of the track.
  const U32 pos = (nDeltaIndex + kRing - h.u16FirstDelta % kRing) % kRing;
  if (pos + 2 > static_cast<U32>(h.u16Count) - 2u) return FALSE;
  return NAV_bIsGapSecond(pTrack->aDelta[U_NAV_u16RingIndex(nDeltaIndex, 1)]) ? TRUE : FALSE;
}

TRACKPOINT_TYPE U_NAV_eScanTrack(const TRACK* pTrack, U16* pu16Iterator, POINT* ppt, U16* pu16Depth) {
  if (pTrack == nullptr || pu16Iterator == nullptr || ppt == nullptr) return TRACKPOINT_INVALID;
  const TRACK_HEADER& h = pTrack->header;
  U16& it = *pu16Iterator;
  if (it >= h.u16Count) {
    if (it != 0xFFFF) ++it;
    return TRACKPOINT_INVALID;
  }
  if (it == 0) {
    *ppt = h.ptFirst;
    if (pu16Depth != nullptr) *pu16Depth = 0;
    it = 1;
    return TRACKPOINT_NORMAL;
  }
  U16 index = U_NAV_u16RingIndex(h.u16FirstDelta, it - 1u);
  TRACKPOINT_TYPE type = TRACKPOINT_NORMAL;
  if (U_NAV_bTrackDeltaIsGapPoint(pTrack, index)) {
    index = U_NAV_u16RingIndex(index, 2);
    it = static_cast<U16>(it + 2);
    type = TRACKPOINT_GAP;
  }
  *ppt = moved(*ppt, pTrack->aDelta[index]);
  if (pu16Depth != nullptr) *pu16Depth = pTrack->aDelta[index].u16Depth;
  it = static_cast<U16>(it + 1);
  return type;
}

namespace {

// The smallest box that holds every point the track keeps.
void recompute_box(TRACK* pTrack) {
  TRACK_HEADER& h = pTrack->header;
  U16 it = 0;
  POINT p{};
  h.ptLowerLeft = h.ptUpperRight = h.ptFirst;
  while (U_NAV_eScanTrack(pTrack, &it, &p, nullptr) != TRACKPOINT_INVALID) extend_box(h, p);
}

// Whether a coordinate of the position lies on the step that ends at c: the
// differences to both ends have different signs, or the position is c.
bool on_step(S64 difference, S16 step) {
  if (difference == 0) return true;
  const S64 other = difference + step;
  return (difference < 0) != (other < 0);
}

bool same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT ptRemove) {
  if (pTrack == nullptr) return FALSE;
  TRACK_HEADER& h = pTrack->header;
  if (h.u16Count == 0) return FALSE;
  if (h.u16Count == 1) {
    if (!same(ptRemove, h.ptLast)) return FALSE;
    h.u16Count = 0;
    return TRUE;
  }
  if (h.u16Count > NAV_TRACK_FULL_COUNT) return FALSE;
  // Walk back from the newest entry. A (-32768, -32768) entry is always the
  // second of a marker pair: a real step never has that component.
  POINT current = h.ptLast;
  S32 k = static_cast<S32>(h.u16Count) - 2;  // offset of the entry from the oldest
  while (k >= 0) {
    const TRACK_DELTA_DEPTH_TRIPLE& e = pTrack->aDelta[U_NAV_u16RingIndex(h.u16FirstDelta, static_cast<U32>(k))];
    S32 groupStart = k;
    if (k >= 2 && NAV_bIsGapSecond(pTrack->aDelta[U_NAV_u16RingIndex(h.u16FirstDelta, static_cast<U32>(k - 1))]) &&
        NAV_bIsGapFirst(pTrack->aDelta[U_NAV_u16RingIndex(h.u16FirstDelta, static_cast<U32>(k - 2))])) {
      groupStart = k - 2;
    }
    const POINT previous{U_NAV_s32WrapX(static_cast<S64>(current.x) - e.x),
                         U_NAV_s32ClampY(static_cast<S64>(current.y) - e.y)};
    const S64 ddx = U_NAV_s32WrapX(static_cast<S64>(ptRemove.x) - current.x);
    const S64 ddy = static_cast<S64>(ptRemove.y) - current.y;
    // Within reach of a 16-bit step only: a far position is never on it.
    if (ddx >= -65535 && ddx <= 65535 && ddy >= -65535 && ddy <= 65535 && on_step(ddx, e.x) && on_step(ddy, e.y)) {
      h.u16Count = static_cast<U16>(groupStart + 1);
      h.ptLast = previous;
      recompute_box(pTrack);
      return TRUE;
    }
    current = previous;
    k = groupStart - 1;
  }
  if (same(ptRemove, h.ptFirst)) {
    h.u16Count = 0;
    return TRUE;
  }
  return FALSE;
}
