// Clipping in clip space: polygons and segments against five planes.
#include <climits>

#include "graphics/tsclip.h"

namespace {

// Cuts polygons and segments down to the visible volume, in clip coordinates before the division
// by w. Both clippers take the planes in turn, use the vertices' clip codes to skip planes that
// nothing crosses, and append each crossing to ClipTVerts with a code of its own for the planes
// still to come. They pass vertices on as store indexes, which tsClip_Project then turns into
// entries of ClipVerts at the same positions. Nothing is cut at the far plane.
enum Plane { kNear, kLeft, kRight, kBottom, kTop };
constexpr Plane kPlanes[] = {kNear, kLeft, kRight, kBottom, kTop};
// Runs parallel to kPlanes: one index k selects both the plane and its bit, so the two orders must
// match.
constexpr i32 kBit[] = {TS_CLIP_NEAR, TS_CLIP_LEFT, TS_CLIP_RIGHT, TS_CLIP_BOTTOM, TS_CLIP_TOP};

// Signed distance to the plane: not negative inside.
i64 distance(const tsTVertex& v, Plane p) {
  // The sums are formed in 64 bits because x + w or w - x may exceed an i32.
  switch (p) {
    case kNear:
      return v.z;
    case kLeft:
      return static_cast<i64>(v.x) + v.w;
    case kRight:
      return static_cast<i64>(v.w) - v.x;
    case kBottom:
      return static_cast<i64>(v.y) + v.w;
    default:
      return static_cast<i64>(v.w) - v.y;
  }
}

i32 lerp(i32 p, i32 q, i64 t) { return static_cast<i32>(ts_addw(ts_mulw(p, 65536 - t), ts_mulw(q, t)) >> 16); }

// The crossing of edge a -> b with the plane. For the near plane the start
// is the edge's first vertex; for the others the end outside the plane.
tsTVertex crossing(const tsTVertex& a, const tsTVertex& b, Plane plane) {
  // Starting from the outside end makes the result independent of the edge's direction, so two
  // polygons that walk a shared edge opposite ways get the same vertex.
  const bool fromA = plane == kNear || distance(a, plane) < 0;
  const tsTVertex& P = fromA ? a : b;
  const tsTVertex& Q = fromA ? b : a;
  const i64 dp = distance(P, plane);
  const i64 dq = distance(Q, plane);
  // The fraction of the way from P to Q in 16.16: distances -1 and 3 give -65536 / -4 = 16384, a
  // quarter.
  const i64 t = ts_divw(dp * 65536, dp - dq);  // sides differ: dp != dq
  tsTVertex r{};
  r.x = lerp(P.x, Q.x, t);
  r.y = lerp(P.y, Q.y, t);
  r.z = lerp(P.z, Q.z, t);
  r.w = lerp(P.w, Q.w, t);
  r.u = lerp(P.u, Q.u, t);
  r.v = lerp(P.v, Q.v, t);
  // Rounding in lerp can miss the plane by a little. Setting the coordinate outright makes the
  // distance exactly 0, which counts as inside.
  switch (plane) {
    case kNear:
      r.z = 0;
      break;
    case kLeft:
      r.x = static_cast<i32>(ts_subw(0, r.w));
      break;
    case kRight:
      r.x = r.w;
      break;
    case kBottom:
      r.y = static_cast<i32>(ts_subw(0, r.w));
      break;
    case kTop:
      r.y = r.w;
      break;
  }
  r.clip = r.w == 0 ? TS_CLIP_W0 : tsClip_Code(r.x, r.y, r.z, r.w);
  return r;
}

}  // namespace

// A point on a plane gets no bit for it. With w = 65536, x = -70000, y = 0 and z = -1 the code is
// 4 + 16 = 20. A w of 0 is left to the caller, since all-zero coordinates would yield code 0.
i32 tsClip_Code(i64 x, i64 y, i64 z, i64 w) {
  i32 code = 0;
  if (y < -w) {
    code |= TS_CLIP_BOTTOM;
  } else if (y > w) {
    code |= TS_CLIP_TOP;
  }
  if (x < -w) {
    code |= TS_CLIP_LEFT;
  } else if (x > w) {
    code |= TS_CLIP_RIGHT;
  }
  if (z < 0) {
    code |= TS_CLIP_NEAR;
  } else if (z > w) {
    code |= TS_CLIP_FAR;
  }
  return code;
}

// The ring needs room for TS_CLIP_VERTS entries, as it can grow, and `used` must lie past every
// index in it, or a crossing would overwrite a live vertex.
i32 tsClip_Polygon(tsDisplay* m, i32* ring, i32 n, i32 used) {
  tsTVertex* store = m->ClipTVerts;
  for (int k = 0; k < 5; ++k) {
    const Plane plane = kPlanes[k];
    i32 any = 0;
    for (i32 i = 0; i < n; ++i) any |= store[ring[i]].clip;
    if ((any & kBit[k]) == 0) continue;
    i32 out[TS_CLIP_VERTS];
    i32 count = 0;
    for (i32 i = 0; i < n; ++i) {
      const tsTVertex& a = store[ring[i]];
      const tsTVertex& b = store[ring[(i + 1) % n]];
      const bool aIn = distance(a, plane) >= 0;
      const bool bIn = distance(b, plane) >= 0;
      // An inside vertex is kept, and an edge that changes sides adds its crossing. A triangle
      // with one corner outside thus becomes a ring of four.
      if (aIn) {
        if (count >= TS_CLIP_VERTS) return -1;
        out[count++] = ring[i];
      }
      if (aIn != bIn) {
        if (count >= TS_CLIP_VERTS || used >= TS_CLIP_VERTS) return -1;
        store[used] = crossing(a, b, plane);
        out[count++] = used++;
      }
    }
    for (i32 i = 0; i < count; ++i) ring[i] = out[i];
    n = count;
    if (n == 0) return 0;
  }
  return n;
}

bool tsClip_Segment(tsDisplay* m, i32 ends[2], i32 used) {
  tsTVertex* store = m->ClipTVerts;
  for (int k = 0; k < 5; ++k) {
    const Plane plane = kPlanes[k];
    const tsTVertex& a = store[ends[0]];
    const tsTVertex& b = store[ends[1]];
    if (((a.clip | b.clip) & kBit[k]) == 0) continue;
    const bool aIn = distance(a, plane) >= 0;
    const bool bIn = distance(b, plane) >= 0;
    if (!aIn && !bIn) return false;
    if (aIn && bIn) continue;
    if (used >= TS_CLIP_VERTS) return false;
    store[used] = crossing(a, b, plane);
    // The crossing takes the place of the outside end, so the segment keeps its direction. Each
    // plane adds at most one vertex.
    ends[aIn ? 1 : 0] = used++;
  }
  return true;
}

bool tsClip_Project(tsDisplay* m, const i32* ring, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    const tsTVertex& t = m->ClipTVerts[ring[i]];
    tsVertex& s = m->ClipVerts[ring[i]];
    // Entries before this one have already been written when the call fails.
    if (t.w == 0) return false;
    const i64 iw = ts_divw(i64{1} << 32, t.w);
    s.x = static_cast<i32>(ts_addw(m->ViewTransX, ts_mulw(m->ViewScaleX, tsClip_SnappedNdc(t.x, t.w, iw))));
    s.y = static_cast<i32>(ts_addw(m->ViewTransY, ts_mulw(m->ViewScaleY, tsClip_SnappedNdc(t.y, t.w, iw))));
    s.w = t.w;
    s.iw = tsClip_StoredReciprocal(iw);
    s.u = t.u;
    s.v = t.v;
    s.color = 0;
  }
  return true;
}
