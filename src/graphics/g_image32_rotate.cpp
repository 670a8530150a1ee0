// Turned drawing of RGBA pictures: bilinear filtering with alpha, 16.16
// fixed point per destination pixel, over the turned picture's bounding box.
//
// Each destination pixel (x, y) samples the picture at
//   sx = cx + cos * (x - ax) + sin * (y - ay),  sy = cy - sin * (x - ax) + cos * (y - ay)
// (16.16, sin and cos truncated to 16 fractional bits) and weights its four
// neighbours by 8-bit fractions. The walk goes by rows: along a row sx and sy
// step by constants, and the columns whose neighbours can touch the
// picture's ink are found once per row, so the inner loop is plain
// arithmetic. A picture of one colour (a text) sums its alpha alone: the
// colour sums are that colour times the alpha sum.
#include "graphics/g_image32_rotate.h"

#include <algorithm>
#include <cmath>

#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_pixel.h"

namespace {

S64 fixed16(double v) {
  const S64 f = static_cast<S64>(v * 65536.0);  // truncated
  return std::clamp<S64>(f, -65536, 65536);
}

// The samples whose neighbours can reach the ink: along a row sx = bx + ux t
// and sy = by + uy t must lie within [lowx, highx] and [lowy, highy]. The
// columns t meeting that form one run.
struct Window {
  S64 lowx, highx, lowy, highy;
  bool inside(S64 bx, S64 ux, S64 by, S64 uy, S64 t) const {
    const S64 sx = bx + ux * t, sy = by + uy * t;
    return sx >= lowx && sx <= highx && sy >= lowy && sy <= highy;
  }
};

// Narrows [*lo, *hi] by the floating estimate of low <= b + u t <= high
// (ru = 1 / u); the estimate is within far less than a column of the truth.
void estimate(S64 u, double ru, S64 b, S64 low, S64 high, double* lo, double* hi) {
  if (u == 0) {
    if (b < low || b > high) *hi = *lo - 4;
    return;
  }
  double first = static_cast<double>(low - b) * ru;
  double last = static_cast<double>(high - b) * ru;
  if (u < 0) std::swap(first, last);
  *lo = std::max(*lo, std::ceil(first));
  *hi = std::min(*hi, std::floor(last));
}

// The run of a row within [x0, x1]: the estimate widened by a column each
// way holds it, and exact tests trim the ends. Empty when *lo > *hi.
void row_run(const Window& win, S64 bx, S64 ux, double rux, S64 by, S64 uy, double ruy, S32 x0, S32 x1, S64* lo,
             S64* hi) {
  double flo = x0, fhi = x1;
  estimate(ux, rux, bx, win.lowx, win.highx, &flo, &fhi);
  estimate(uy, ruy, by, win.lowy, win.highy, &flo, &fhi);
  if (flo > fhi + 2) {
    *lo = 1;
    *hi = 0;
    return;
  }
  S64 l = static_cast<S64>(std::max(flo - 1, static_cast<double>(x0)));
  S64 h = static_cast<S64>(std::min(fhi + 1, static_cast<double>(x1)));
  while (l <= h && !win.inside(bx, ux, by, uy, l)) ++l;
  while (h >= l && !win.inside(bx, ux, by, uy, h)) --h;
  *lo = l;
  *hi = h;
}

// The destination pixels a turned W x H picture may touch: its corners mapped
// forward, widened by a pixel, within the bitmap and the clip rectangle.
struct Box {
  S32 x0, x1, y0, y1;  // inclusive
  bool empty() const { return x0 > x1 || y0 > y1; }
};
Box turned_box(const BITMAP* pDest, S32 w, S32 h, const POINT* pptAnchor, const POINT* pptRotateCenter, double s,
               double c) {
  const double ax = pptAnchor->x, ay = pptAnchor->y;
  const double cx = pptRotateCenter->x, cy = pptRotateCenter->y;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  const double corners[4][2] = {{0, 0},
                                {static_cast<double>(w), 0},
                                {0, static_cast<double>(h)},
                                {static_cast<double>(w), static_cast<double>(h)}};
  for (const auto& k : corners) {
    const double x = ax + c * (k[0] - cx) - s * (k[1] - cy);
    const double y = ay + s * (k[0] - cx) + c * (k[1] - cy);
    minx = std::min(minx, x);
    maxx = std::max(maxx, x);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
  }
  const auto clampi = [](double v, S32 hi) { return static_cast<S32>(std::clamp<double>(std::trunc(v), 0.0, hi)); };
  Box b{clampi(std::trunc(minx) - 1, pDest->pixels_wide), clampi(std::trunc(maxx) + 2, pDest->pixels_wide) - 1,
        clampi(std::trunc(miny) - 1, pDest->pixels_high), clampi(std::trunc(maxy) + 2, pDest->pixels_high) - 1};
  // Only pixels inside the clip rectangle are written (and blended with).
  b.x0 = std::max(b.x0, pDest->s32ClipLeft);
  b.x1 = std::min(b.x1, pDest->s32ClipRight);
  b.y0 = std::max(b.y0, pDest->s32ClipBottom);
  b.y1 = std::min(b.y1, pDest->s32ClipTop);
  return b;
}

// w a + (256 - w) b for w in 0 ... 256, in modular arithmetic: exact while
// the result fits 32 bits, as every sum here does.
inline U32 lerp(U32 w, U32 a, U32 b) { return (b << 8) + w * (a - b); }

// The pixel for the sums of a sample: nearly opaque replaces the pixel,
// faint (alpha sum up to 0x10000) leaves it, the rest blend with it.
inline void put_sums(COLOR* px, U32 asum, U32 rsum, U32 gsum, U32 bsum) {
  U32 r, g, b;
  if (asum >= 254u * 65536u) {
    r = rsum >> 27;
    g = gsum >> 26;
    b = bsum >> 27;
  } else {
    const COLOR old = *px;
    const U32 k = (1u << 24) - asum;
    r = ((rsum >> 3) + ((old >> 11) & 0x1Fu) * k) >> 24;
    g = ((gsum >> 2) + ((old >> 5) & 0x3Fu) * k) >> 24;
    b = ((bsum >> 3) + (old & 0x1Fu) * k) >> 24;
  }
  r = std::min<U32>(r, 31);
  g = std::min<U32>(g, 63);
  b = std::min<U32>(b, 31);
  *px = static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// Walks the rows of a turned prepared picture within the box (relative to
// the anchor, or on the bitmap): row(y, lo, hi, sx, sy, ux, uy) for each row
// with a run of samples that can reach the ink, sx and sy the first sample
// relative to the stored records (never negative), stepping by ux and uy.
template <class Row>
void walk(const G_IMAGE32_TURNABLE& t, const POINT* pptAnchor, const POINT* pptRotateCenter, double s, double c,
          const Box& box, Row&& row) {
  const S64 sin16 = fixed16(s);
  const S64 cos16 = fixed16(c);
  const S64 cx16 = static_cast<S64>(pptRotateCenter->x) * 65536;
  const S64 cy16 = static_cast<S64>(pptRotateCenter->y) * 65536;
  const S64 ax = pptAnchor->x, ay = pptAnchor->y;
  // Outside the window the four neighbours hold no ink: the alpha sum is 0
  // and nothing is drawn (the samples beyond the picture's own bounds are
  // left out as ever).
  const Window win{std::max<S64>(-65535, static_cast<S64>(t.s32InkLeft - 1) * 65536),
                   static_cast<S64>(t.s32InkLeft + t.s32InkWidth) * 65536 - 1,
                   std::max<S64>(-65535, static_cast<S64>(t.s32InkBottom - 1) * 65536),
                   static_cast<S64>(t.s32InkBottom + t.s32InkHeight) * 65536 - 1};
  const double rux = cos16 != 0 ? 1.0 / static_cast<double>(cos16) : 0.0;
  const double ruy = sin16 != 0 ? -1.0 / static_cast<double>(sin16) : 0.0;
  const S64 ox = static_cast<S64>(t.s32InkLeft - 1) * 65536;  // the sample of stored record (0, 0)
  const S64 oy = static_cast<S64>(t.s32InkBottom - 1) * 65536;

  // Rows beyond the window's corners mapped forward hold no run: the fixed
  // point's sine and cosine are within 2^-16 of the true ones, so a margin of
  // a row and twice 2^-16 of the largest offset from the anchor is enough.
  S32 y0 = box.y0, y1 = box.y1;
  {
    double miny = 1e300, maxy = -1e300;
    for (const S64 u : {win.lowx, win.highx})
      for (const S64 v : {win.lowy, win.highy}) {
        const double y = static_cast<double>(ay) + s * (static_cast<double>(u) / 65536.0 - pptRotateCenter->x) +
                         c * (static_cast<double>(v) / 65536.0 - pptRotateCenter->y);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
    const double reach = static_cast<double>(std::max(std::abs(box.x0 - ax), std::abs(box.x1 - ax)) +
                                             std::max(std::abs(box.y0 - ay), std::abs(box.y1 - ay)));
    const double margin = 1.0 + 2.0 * reach / 65536.0;
    y0 = static_cast<S32>(std::max(static_cast<double>(y0), std::floor(miny - margin)));
    y1 = static_cast<S32>(std::min(static_cast<double>(y1), std::ceil(maxy + margin)));
  }
  for (S32 y = y0; y <= y1; ++y) {
    const S64 dy = y - ay;
    // Along the row: sx = bx + cos16 x, sy = by - sin16 x.
    const S64 bx = cx16 - cos16 * ax + sin16 * dy;
    const S64 by = cy16 + sin16 * ax + cos16 * dy;
    S64 lo, hi;
    row_run(win, bx, cos16, rux, by, -sin16, ruy, box.x0, box.x1, &lo, &hi);
    if (lo > hi) continue;
    row(y, lo, hi, bx + cos16 * lo - ox, by - sin16 * lo - oy, cos16, -sin16);
  }
}

// The alpha sum of a sample of a picture of one colour.
inline U32 mono_sum(const U8* alpha, std::ptrdiff_t records, S64 sx, S64 sy) {
  const U8* p = alpha + (sy >> 16) * records + (sx >> 16);
  const U32 a00 = p[0], a10 = p[1], a01 = p[records], a11 = p[records + 1];
  if ((a00 | a10 | a01 | a11) == 0) return 0;
  const U32 wx = (65536u - static_cast<U32>(sx & 0xFFFF)) >> 8;
  const U32 wy = (65536u - static_cast<U32>(sy & 0xFFFF)) >> 8;
  return lerp(wy, lerp(wx, a00, a10), lerp(wx, a01, a11));
}

void put_turnable(BITMAP* pDest, const G_IMAGE32_TURNABLE& t, const POINT* pptAnchor, const POINT* pptRotateCenter,
                  double dRotateAngle) {
  if (t.s32Width <= 0 || t.s32Height <= 0 || t.s32InkWidth <= 0 || t.s32InkHeight <= 0) return;
  const double s = std::sin(dRotateAngle);
  const double c = std::cos(dRotateAngle);
  const Box box = turned_box(pDest, t.s32Width, t.s32Height, pptAnchor, pptRotateCenter, s, c);
  if (box.empty()) return;
  const std::ptrdiff_t records = t.s32InkWidth + 2;  // a stored row
  const U32 tr = t.u8Red, tg = t.u8Green, tb = t.u8Blue;
  if (!t.au8Alpha.empty()) {
    walk(t, pptAnchor, pptRotateCenter, s, c, box, [&](S32 y, S64 lo, S64 hi, S64 sx, S64 sy, S64 ux, S64 uy) {
      COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y));
      for (S64 x = lo; x <= hi; ++x, sx += ux, sy += uy) {
        const U32 asum = mono_sum(t.au8Alpha.data(), records, sx, sy);
        if (asum <= 0x10000) continue;
        put_sums(row + x, asum, tr * asum, tg * asum, tb * asum);
      }
    });
    return;
  }
  const U16* const ink = t.au16Weighted.data();
  walk(t, pptAnchor, pptRotateCenter, s, c, box, [&](S32 y, S64 lo, S64 hi, S64 sx, S64 sy, S64 ux, S64 uy) {
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y));
    for (S64 x = lo; x <= hi; ++x, sx += ux, sy += uy) {
      const U32 wx = (65536u - static_cast<U32>(sx & 0xFFFF)) >> 8;
      const U32 wy = (65536u - static_cast<U32>(sy & 0xFFFF)) >> 8;
      const U16* p = ink + ((sy >> 16) * records + (sx >> 16)) * 4;
      const U16* q = p + records * 4;  // the row above
      const U32 asum = lerp(wy, lerp(wx, p[0], p[4]), lerp(wx, q[0], q[4]));
      if (asum <= 0x10000) continue;
      put_sums(row + x, asum, lerp(wy, lerp(wx, p[1], p[5]), lerp(wx, q[1], q[5])),
               lerp(wy, lerp(wx, p[2], p[6]), lerp(wx, q[2], q[6])), lerp(wy, lerp(wx, p[3], p[7]), lerp(wx, q[3], q[7])));
    }
  });
}

void put_rotated(BITMAP* pDest, const U8* data, S32 w, S32 h, const POINT* pptAnchor, const POINT* pptRotateCenter,
                 double dRotateAngle) {
  if (w <= 0 || h <= 0) return;
  if (!G_IMAGE32_bTurnedBoxMeets(pDest, w, h, pptAnchor, pptRotateCenter, dRotateAngle)) return;
  thread_local G_IMAGE32_TURNABLE t;
  G_IMAGE32_vMakeTurnable(data, w, h, &t);
  put_turnable(pDest, t, pptAnchor, pptRotateCenter, dRotateAngle);
}

}  // namespace

void G_IMAGE32_vMakeTurnable(const U8* pu8Records, S32 s32Width, S32 s32Height, G_IMAGE32_TURNABLE* pOut) {
  G_IMAGE32_TURNABLE& t = *pOut;
  t.s32Width = std::max<S32>(s32Width, 0);
  t.s32Height = std::max<S32>(s32Height, 0);
  t.s32InkLeft = t.s32InkBottom = t.s32InkWidth = t.s32InkHeight = 0;
  t.u8Red = t.u8Green = t.u8Blue = 0;
  t.au8Alpha.clear();
  t.au16Weighted.clear();
  S32 left = t.s32Width, right = -1, bottom = t.s32Height, top = -1;
  bool mono = true;
  const U8* first = nullptr;  // the first record with ink
  for (S32 y = 0; y < t.s32Height; ++y) {
    const U8* rec = pu8Records + static_cast<std::ptrdiff_t>(y) * t.s32Width * 4;
    for (S32 x = 0; x < t.s32Width; ++x, rec += 4) {
      if (rec[3] == 0) continue;
      if (first == nullptr) first = rec;
      mono = mono && rec[0] == first[0] && rec[1] == first[1] && rec[2] == first[2];
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = y;
    }
  }
  if (right < 0) return;
  t.s32InkLeft = left;
  t.s32InkBottom = bottom;
  t.s32InkWidth = right - left + 1;
  t.s32InkHeight = top - bottom + 1;
  const std::size_t records = static_cast<std::size_t>(t.s32InkWidth + 2);
  const std::size_t rows = static_cast<std::size_t>(t.s32InkHeight + 2);
  if (mono) {
    t.u8Red = first[0];
    t.u8Green = first[1];
    t.u8Blue = first[2];
    t.au8Alpha.assign(records * rows, 0);
  } else {
    t.au16Weighted.assign(records * rows * 4, 0);
  }
  for (S32 y = 0; y < t.s32InkHeight; ++y) {
    const U8* rec = pu8Records + (static_cast<std::ptrdiff_t>(y + bottom) * t.s32Width + left) * 4;
    const std::size_t at = (static_cast<std::size_t>(y) + 1) * records + 1;
    if (mono) {
      U8* out = t.au8Alpha.data() + at;
      for (S32 x = 0; x < t.s32InkWidth; ++x, rec += 4) out[x] = rec[3];
      continue;
    }
    U16* out = t.au16Weighted.data() + at * 4;
    for (S32 x = 0; x < t.s32InkWidth; ++x, rec += 4, out += 4) {
      const U16 a = rec[3];
      out[0] = a;
      out[1] = static_cast<U16>(rec[0] * a);
      out[2] = static_cast<U16>(rec[1] * a);
      out[3] = static_cast<U16>(rec[2] * a);
    }
  }
}

bool G_IMAGE32_bMakeTurned(const G_IMAGE32_TURNABLE& t, const POINT* pptRotateCenter, double dRotateAngle,
                           G_IMAGE32_TURNED* pOut) {
  G_IMAGE32_TURNED& u = *pOut;
  u.dAngle = dRotateAngle;
  u.ptCentre = *pptRotateCenter;
  u.dSin = std::sin(dRotateAngle);
  u.dCos = std::cos(dRotateAngle);
  u.aRuns.clear();
  u.au32Sums.clear();
  if (!std::isfinite(dRotateAngle)) return false;
  if (t.au8Alpha.empty()) return t.s32InkWidth <= 0 || t.s32InkHeight <= 0;  // nothing to draw, or many colours
  // Every pixel whose sample can reach the picture lies this near the anchor.
  const S64 reach = static_cast<S64>(t.s32Width) + t.s32Height + std::abs(static_cast<S64>(pptRotateCenter->x)) +
                    std::abs(static_cast<S64>(pptRotateCenter->y)) + 4;
  if (reach > 1 << 20) return false;
  const S32 r = static_cast<S32>(reach);
  const POINT origin{0, 0};
  const std::ptrdiff_t records = t.s32InkWidth + 2;
  walk(t, &origin, pptRotateCenter, u.dSin, u.dCos, Box{-r, r, -r, r},
       [&](S32 y, S64 lo, S64 hi, S64 sx, S64 sy, S64 ux, S64 uy) {
         // Runs of the pixels drawn: faint sums draw nothing, so a gap of
         // them ends a run (short gaps are kept inside one).
         const std::size_t start = u.au32Sums.size();
         for (S64 x = lo; x <= hi; ++x, sx += ux, sy += uy) u.au32Sums.push_back(mono_sum(t.au8Alpha.data(), records, sx, sy));
         std::size_t i = start;
         const std::size_t end = u.au32Sums.size();
         std::size_t kept = start;
         while (i < end) {
           while (i < end && u.au32Sums[i] <= 0x10000) ++i;
           if (i == end) break;
           std::size_t j = i + 1, last = i;
           while (j < end && j <= last + 4) {
             if (u.au32Sums[j] > 0x10000) last = j;
             ++j;
           }
           const std::size_t n = last - i + 1;
           u.aRuns.push_back(G_IMAGE32_TURNED::Run{y, static_cast<S32>(lo + static_cast<S64>(i - start)),
                                                   static_cast<S32>(n), static_cast<U32>(kept)});
           std::copy(u.au32Sums.begin() + static_cast<std::ptrdiff_t>(i),
                     u.au32Sums.begin() + static_cast<std::ptrdiff_t>(last + 1),
                     u.au32Sums.begin() + static_cast<std::ptrdiff_t>(kept));
           kept += n;
           i = last + 1;
         }
         u.au32Sums.resize(kept);
       });
  return true;
}

void G_IMAGE32_vPutTurned(BITMAP* pDest, const G_IMAGE32_TURNABLE& t, const G_IMAGE32_TURNED& u,
                          const POINT* pptAnchor) {
  if (t.s32Width <= 0 || t.s32Height <= 0 || u.aRuns.empty()) return;
  const Box box = turned_box(pDest, t.s32Width, t.s32Height, pptAnchor, &u.ptCentre, u.dSin, u.dCos);
  if (box.empty()) return;
  const U32 tr = t.u8Red, tg = t.u8Green, tb = t.u8Blue;
  for (const G_IMAGE32_TURNED::Run& run : u.aRuns) {
    const S64 y = static_cast<S64>(pptAnchor->y) + run.s32Dy;
    if (y < box.y0 || y > box.y1) continue;
    const S64 first = static_cast<S64>(pptAnchor->x) + run.s32Dx;
    const S64 lo = std::max<S64>(first, box.x0);
    const S64 hi = std::min<S64>(first + run.s32Count - 1, box.x1);
    if (lo > hi) continue;
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, static_cast<S32>(y)));
    const U32* sums = u.au32Sums.data() + run.u32First + (lo - first);
    COLOR* px = row + lo;
    const S64 n = hi - lo + 1;
    // Without branches, so that the run is blended several pixels at once:
    // a faint sum keeps the pixel (no colour, k = 2^24), a nearly opaque
    // one replaces it (k = 0), the rest blend with it.
    for (S64 i = 0; i < n; ++i) {
      const U32 sum = sums[i];
      const bool faint = sum <= 0x10000;
      const U32 asum = faint ? 0u : sum;
      const U32 k = faint ? (1u << 24) : sum >= 254u * 65536u ? 0u : (1u << 24) - sum;
      const U32 old = px[i];
      const U32 r = std::min<U32>((((tr * asum) >> 3) + ((old >> 11) & 0x1Fu) * k) >> 24, 31);
      const U32 g = std::min<U32>((((tg * asum) >> 2) + ((old >> 5) & 0x3Fu) * k) >> 24, 63);
      const U32 b = std::min<U32>((((tb * asum) >> 3) + (old & 0x1Fu) * k) >> 24, 31);
      px[i] = static_cast<COLOR>((r << 11) | (g << 5) | b);
    }
  }
}

std::size_t G_IMAGE32_uTurnedBytes(const G_IMAGE32_TURNED& u) {
  return sizeof u + u.aRuns.capacity() * sizeof(G_IMAGE32_TURNED::Run) + u.au32Sums.capacity() * sizeof(U32);
}

std::size_t G_IMAGE32_uTurnableBytes(const G_IMAGE32_TURNABLE& t) {
  return sizeof t + t.au8Alpha.capacity() + t.au16Weighted.capacity() * sizeof(U16);
}

bool G_IMAGE32_bTurnedBoxMeets(const BITMAP* pDest, S32 s32Width, S32 s32Height, const POINT* pptAnchor,
                               const POINT* pptRotateCenter, double dRotateAngle) {
  if (s32Width <= 0 || s32Height <= 0) return false;
  return !turned_box(pDest, s32Width, s32Height, pptAnchor, pptRotateCenter, std::sin(dRotateAngle),
                     std::cos(dRotateAngle))
              .empty();
}

void G_IMAGE32_vPutTurnable(BITMAP* pDest, const G_IMAGE32_TURNABLE& t, const POINT* pptAnchor,
                            const POINT* pptRotateCenter, double dRotateAngle) {
  put_turnable(pDest, t, pptAnchor, pptRotateCenter, dRotateAngle);
}

void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor, const POINT* pptRotateCenter,
                           double dRotateAngle) {
  put_rotated(pDest, static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height, pptAnchor,
              pptRotateCenter, dRotateAngle);
}

void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptAnchor, const POINT* pptRotateCenter,
                              double dRotateAngle) {
  put_rotated(pDest, static_cast<const U8*>(pImage32->pBitmap), pImage32->nWidth, pImage32->nHeight, pptAnchor,
              pptRotateCenter, dRotateAngle);
}
