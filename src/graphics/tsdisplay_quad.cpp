// Textured quads: clip-space clipping, the scan table and the row filling.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "graphics/tsclip.h"
#include "graphics/tsdisplay.h"

namespace {

// Two pixels at once, the first in the lower address (the buffer is
// little-endian RGB565).
inline void store_pair(u16* at, u32 pair) {
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(at, &pair, sizeof(pair));
}

// Ceiling of a 16.16 value, in whole units.
i64 ceil16(i64 v) { return (v + 0xFFFF) >> 16; }

void enter_ring(tsDisplay* m, const i32* ring, i32 n) {
  m->MinScan = TS_MAX_HEIGHT;
  m->MaxScan = 0;
  for (i32 k = 0; k < n; ++k) {
    tsDisplay_CalcScans(m, &m->ClipVerts[ring[k]], &m->ClipVerts[ring[(k + 1) % n]]);
  }
  tsDisplay_DrawScans(m);
}

}  // namespace

void tsDisplay_DrawTextureQuad(tsDisplay* m, i32 count, i32* indices) {
  if (m->CurTexturePtr == nullptr || m->BackBuffer == nullptr || indices == nullptr) return;
  const i32 avail = std::min(m->TVertCount, m->SVertCount);
  for (i32 q = 0; q + 4 <= count; q += 4) {
    const i32* idx = indices + q;
    if (std::any_of(idx, idx + 4, [avail](i32 i) { return i < 0 || i >= avail; })) continue;
    i32 all = 127;
    i32 any = 0;
    for (int k = 0; k < 4; ++k) {
      all &= m->TVerts[idx[k]].clip;
      any |= m->TVerts[idx[k]].clip;
    }
    if (all != 0 || (any & TS_CLIP_W0) != 0) continue;  // all outside one plane, or a w of 0
    if ((any & 0x7F) == 0) {
      // Wholly inside: the pipeline's screen vertices as they are.
      m->MinScan = TS_MAX_HEIGHT;
      m->MaxScan = 0;
      for (int k = 0; k < 4; ++k) tsDisplay_CalcScans(m, &m->SVerts[idx[k]], &m->SVerts[idx[(k + 1) & 3]]);
      tsDisplay_DrawScans(m);
      continue;
    }
    for (int k = 0; k < 4; ++k) m->ClipTVerts[k] = m->TVerts[idx[k]];
    i32 ring[TS_CLIP_VERTS];
    for (int k = 0; k < 4; ++k) ring[k] = k;
    const i32 n = tsClip_Polygon(m, ring, 4, 4);
    m->ClipRingCount = n;
    std::copy(ring, ring + std::max(n, 0), m->ClipIndices);
    if (n < 3) continue;
    if (!tsClip_Project(m, ring, n)) continue;
    enter_ring(m, ring, n);
  }
}

i32 tsDisplay_CalcScans(tsDisplay* m, tsVertex* vtx0, tsVertex* vtx1) {
  if (vtx0->y == vtx1->y) return 1;  // a horizontal edge crosses no row
  const tsVertex* T = vtx0->y < vtx1->y ? vtx0 : vtx1;
  const tsVertex* B = vtx0->y < vtx1->y ? vtx1 : vtx0;
  const i64 r0 = std::max<i64>(ceil16(T->y), 0);
  const i64 r1 = std::min<i64>(ceil16(B->y), std::min(m->Height, TS_MAX_HEIGHT));
  m->MinScan = static_cast<i32>(std::min<i64>(m->MinScan, std::min<i64>(r0, INT32_MAX)));
  m->MaxScan = static_cast<i32>(std::max<i64>(m->MaxScan, r1));
  if (r0 >= r1) return 1;

  const i64 dy = static_cast<i64>(B->y) - T->y;
  // Values along the edge: x (16.16), u/w and v/w (u x iw >> 8), 1/w x 2^40.
  const i64 tu = ts_mulw(T->u, T->iw) >> 8;
  const i64 tv = ts_mulw(T->v, T->iw) >> 8;
  const i64 tz = ts_shlw(T->iw, 24);
  const i64 bu = ts_mulw(B->u, B->iw) >> 8;
  const i64 bv = ts_mulw(B->v, B->iw) >> 8;
  const i64 bz = ts_shlw(B->iw, 24);
  const i64 gx = ts_shlw(static_cast<i64>(B->x) - T->x, 16) / dy;
  const i64 gu = ts_shlw(ts_subw(bu, tu), 16) / dy;
  const i64 gv = ts_shlw(ts_subw(bv, tv), 16) / dy;
  const i64 gz = ts_shlw(ts_subw(bz, tz), 16) / dy;
  // Sampled at the integer y of each row.
  const i64 lead = r0 * 65536 - T->y;
  i64 x = ts_addw(T->x, ts_mulw(gx, lead) >> 16);
  i64 u = ts_addw(tu, ts_mulw(gu, lead) >> 16);
  i64 v = ts_addw(tv, ts_mulw(gv, lead) >> 16);
  i64 z = ts_addw(tz, ts_mulw(gz, lead) >> 16);
  const i64 right = static_cast<i64>(m->Width) * 65536;
  for (i64 r = r0; r < r1; ++r) {
    tsScanInfo& s = m->Scans[r];
    const i32 cx = static_cast<i32>(std::clamp<i64>(x, 0, right));
    s.z1 = z;
    if (s.points++ == 0) {
      s.x1 = s.x2 = cx;
      s.u1 = s.u2 = static_cast<i32>(u);
      s.v1 = s.v2 = static_cast<i32>(v);
    } else if (cx < s.x1) {
      s.x1 = cx;
      s.u1 = static_cast<i32>(u);
      s.v1 = static_cast<i32>(v);
    } else {
      s.x2 = cx;
      s.u2 = static_cast<i32>(u);
      s.v2 = static_cast<i32>(v);
    }
    x = ts_addw(x, gx);
    u = ts_addw(u, gu);
    v = ts_addw(v, gv);
    z = ts_addw(z, gz);
  }
  return 1;
}

i32 tsDisplay_DrawScans(tsDisplay* m) {
  const i32 first = std::max(m->MinScan, 0);
  const i32 end = std::min({m->MaxScan, m->Height, TS_MAX_HEIGHT});
  if (first >= end) return 0;
  const u16* tex = m->CurTexturePtr;
  u16* buffer = reinterpret_cast<u16*>(m->BackBuffer);
  for (i32 r = first; r < end; ++r) {
    tsScanInfo& s = m->Scans[r];
    const bool fill = s.points >= 2 && s.z1 != 0 && tex != nullptr && buffer != nullptr;
    s.points = 0;
    if (!fill) continue;
    const i64 c0 = std::max<i64>(ceil16(s.x1), 0);
    const i64 c1 = std::min<i64>(ceil16(s.x2), m->Width);
    if (c0 >= c1) continue;
    // One perspective division per row: u and v are linear along a row.
    const i64 w = ts_divw(i64{1} << 56, s.z1);
    const i64 a1 = ts_mulw(s.u1, w) >> 16;
    const i64 b1 = ts_mulw(s.v1, w) >> 16;
    const i64 a2 = ts_mulw(s.u2, w) >> 16;
    const i64 b2 = ts_mulw(s.v2, w) >> 16;
    // Steps per pixel divided exactly: a 16.16 reciprocal of the span's
    // width would lose up to 1 % over a wide span (five texels across the
    // screen).
    const i64 span = static_cast<i64>(s.x2) - s.x1;  // > 0 as c0 < c1
    const i64 da = ts_shlw(ts_subw(a2, a1), 16) / span;
    const i64 db = ts_shlw(ts_subw(b2, b1), 16) / span;
    const i64 lead = c0 * 65536 - s.x1;  // from the left end to the first pixel
    i64 a = ts_addw(a1, ts_mulw(da, lead) >> 16);
    i64 b = ts_addw(b1, ts_mulw(db, lead) >> 16);
    u16* p = buffer + static_cast<i64>(r) * m->Width;
    const auto texel = [tex, &a, &b, da, db]() {
      const u16 t = tex[tsTexelIndex(static_cast<i32>((b >> 15) & 511), static_cast<i32>((a >> 15) & 511))];
      a = ts_addw(a, da);
      b = ts_addw(b, db);
      return t;
    };
    i64 c = c0;
    // Two pixels per 32-bit store where the row allows: from an even address on.
    if (((reinterpret_cast<std::uintptr_t>(p + c) & 3) != 0) && c < c1) p[c++] = texel();
    for (; c + 1 < c1; c += 2) {
      const u16 first = texel();
      const u32 pair = first | (static_cast<u32>(texel()) << 16);
      store_pair(p + c, pair);
    }
    if (c < c1) p[c] = texel();
  }
  return 0;
}
