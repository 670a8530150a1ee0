// Mercator metres to image pixels, the depth colour lookups and the two depth
// blits (the overlay's and the older anchored one).
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "graphics/g_pixel.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_blit_internal.h"
#include "navdata/u_nav_geometry.h"

U16 s_MapWeaverNeonLookup[MWL_PALETTE_SIZE];
U8 s_MapWeaverNeonLookupRed[MWL_PALETTE_SIZE];
U8 s_MapWeaverNeonLookupGreen[MWL_PALETTE_SIZE];
U8 s_MapWeaverNeonLookupBlue[MWL_PALETTE_SIZE];
U16 s_u16MapWeaverTransparency;

namespace mwl_blit {

S32 s32ToPixel(double d) {
  // Keeps a box corner finite and far from the integer limits; the clip to the
  // pane then decides.
  if (!(d == d)) return 0;
  return static_cast<S32>(std::clamp(d, -1.0e9, 1.0e9));
}

COLOR colorBlend(COLOR D, U32 u32Red, U32 u32Green, U32 u32Blue, U32 k) {
  const U32 r = (D >> 8) & 0xF8u;
  const U32 g = (D >> 3) & 0xFCu;
  const U32 b = (static_cast<U32>(D) << 3) & 0xFFu;
  // A sum beyond a byte (entries of differing alpha) stays at full intensity
  // rather than wrapping into the neighbouring channel.
  const U32 red = std::min<U32>(((r * k) >> 8) + u32Red, 255u) & 0xF8u;
  const U32 green = std::min<U32>(((g * k) >> 8) + u32Green, 255u) & 0xFCu;
  const U32 blue = std::min<U32>(((b * k) >> 8) + u32Blue, 255u) >> 3;
  return static_cast<COLOR>((red << 8) | (green << 3) | blue);
}

void vBlendRun(COLOR* pRow, const ROW_RUN& run, S32 n) {
  // colorBlend in 16-bit lanes: a channel times k stays under 2^16 and the
  // sum under 2^9, so the compiler can take eight or sixteen pixels a step.
  for (S32 j = 0; j < n; ++j) {
    const U16 D = pRow[j];
    const U16 k = run.k[j];
    const U16 r = static_cast<U16>((D >> 8) & 0xF8u);
    const U16 g = static_cast<U16>((D >> 3) & 0xFCu);
    const U16 b = static_cast<U16>((D << 3) & 0xF8u);
    const U16 red = static_cast<U16>(std::min<U16>(static_cast<U16>((static_cast<U16>(r * k) >> 8) + run.r[j]), 255));
    const U16 green =
        static_cast<U16>(std::min<U16>(static_cast<U16>((static_cast<U16>(g * k) >> 8) + run.g[j]), 255));
    const U16 blue = static_cast<U16>(std::min<U16>(static_cast<U16>((static_cast<U16>(b * k) >> 8) + run.b[j]), 255));
    pRow[j] = static_cast<COLOR>(((red & 0xF8u) << 8) | ((green & 0xFCu) << 3) | (blue >> 3));
  }
}

bool bClipBox(const BITMAP* pDest, S32 s32MinX, S32 s32MaxX, S32 s32MinY, S32 s32MaxY, int s32ClipXLeft,
              int s32ClipYBottom, int s32ClipWidth, int s32ClipHeight, BOX* pBox) {
  pBox->x0 = std::max({s32MinX, s32ClipXLeft, 0});
  pBox->x1 = std::min({s32MaxX, s32ClipXLeft + s32ClipWidth, pDest->pixels_wide});
  pBox->y0 = std::max({s32MinY, s32ClipYBottom, 0});
  pBox->y1 = std::min({s32MaxY, s32ClipYBottom + s32ClipHeight, pDest->pixels_high});
  return pBox->x0 < pBox->x1 && pBox->y0 < pBox->y1;
}

bool bTurnedBox(const BITMAP* pDest, S32 cx, S32 cy, double c, double s, const double us[2], const double vs[2],
                int s32ClipXLeft, int s32ClipYBottom, int s32ClipWidth, int s32ClipHeight, BOX* pBox) {
  S32 minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int k = 0; k < 4; ++k) {
    const double u = us[k & 1];
    const double v = vs[k >> 1];
    const S32 X = cx + s32ToPixel(std::trunc(c * u - s * v + 0.5));
    const S32 Y = cy + s32ToPixel(std::trunc(s * u + c * v + 0.5));
    minX = k == 0 ? X : std::min(minX, X);
    maxX = k == 0 ? X : std::max(maxX, X);
    minY = k == 0 ? Y : std::min(minY, Y);
    maxY = k == 0 ? Y : std::max(maxY, Y);
  }
  return bClipBox(pDest, minX, maxX, minY, maxY, s32ClipXLeft, s32ClipYBottom, s32ClipWidth, s32ClipHeight, pBox);
}

KEPT_USE eUseKept(MWL_BLIT_MEMO* pMemo, SAMPLE_KEY&& key, const MWL_PICTURE_STAMP& stamp, size_t runs) {
  KEPT_USE use = KEPT_USE::kNone;
  if (pMemo->bValid && pMemo->key == key && pMemo->kept.runs.size() == runs) {
    if (pMemo->u32Generation == stamp.u32Generation) {
      use = KEPT_USE::kAll;
    } else if (stamp.u32Before != 0 && pMemo->u32Generation == stamp.u32Before) {
      use = KEPT_USE::kChanged;
    }
  }
  if (use == KEPT_USE::kNone) {
    pMemo->bValid = false;
    pMemo->kept.size_for(runs);
    pMemo->key = std::move(key);
  }
  pMemo->u32Generation = stamp.u32Generation;
  return use;
}

bool bRunReadsChange(const MWL_PICTURE_STAMP& stamp, S64 sx, S64 sy, S64 ax, S64 ay, S32 n, S32 reach) {
  if (stamp.s32X0 >= stamp.s32X1 || stamp.s32Y0 >= stamp.s32Y1) return false;
  // The points lie on a line: its ends bound them.
  const S64 ex = sx + static_cast<S64>(n - 1) * ax;
  const S64 ey = sy + static_cast<S64>(n - 1) * ay;
  const S64 x0 = std::min(sx, ex) >> 16;
  const S64 x1 = (std::max(sx, ex) >> 16) + reach;
  const S64 y0 = std::min(sy, ey) >> 16;
  const S64 y1 = (std::max(sy, ey) >> 16) + reach;
  return x0 < stamp.s32X1 && x1 >= stamp.s32X0 && y0 < stamp.s32Y1 && y1 >= stamp.s32Y0;
}

}  // namespace mwl_blit

using namespace mwl_blit;

// ---- Mercator metres to image pixels ----

namespace {

S32 scale_axis(S64 v, S64 n, int offset) { return static_cast<S32>(((v * n + 524288) >> 20) + offset); }

}  // namespace

void U_NAV_vConvertMMToPixelMWLRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, S32 nPixelsPerMMM,
                                        int offsetX, int offsetY) {
  if (pPoint == nullptr) return;
  S64 n = nPixelsPerMMM;
  POINT p = *pPoint;
  if (n > 65536) {
    // Deep zoom: a sixteenth of the scale on sixteen times the point.
    p.x *= 16;
    p.y *= 16;
    n >>= 4;
  }
  if (pRotContext != nullptr) U_NAV_vRotatePoint(pRotContext, &p, &p);
  pPoint->x = scale_axis(p.x, n, offsetX);
  pPoint->y = scale_axis(p.y, n, offsetY);
}

void U_NAV_vConvertMMToPixelMWL(POINT* pPoint, S32 nPixelsPerMMM, int offsetX, int offsetY) {
  U_NAV_vConvertMMToPixelMWLRotation(pPoint, nullptr, nPixelsPerMMM, offsetX, offsetY);
}

// ---- Depth colour lookups ----

void T_NAV_vUpdateMWLNeonColorPaletteVector(Union_CLR* pMWLPalette, int s32ValidColorNum) {
  if (pMWLPalette == nullptr) return;
  const int n = (s32ValidColorNum <= 0 || s32ValidColorNum > MWL_PALETTE_SIZE) ? MWL_PALETTE_SIZE : s32ValidColorNum;
  const U8 a0 = pMWLPalette[0].a;
  s_u16MapWeaverTransparency = a0 > 248 ? 256 : a0 <= 7 ? 0 : a0;
  for (int i = 0; i < MWL_PALETTE_SIZE; ++i) {
    if (i >= n) {
      s_MapWeaverNeonLookupRed[i] = s_MapWeaverNeonLookupGreen[i] = s_MapWeaverNeonLookupBlue[i] = 0;
      continue;
    }
    const Union_CLR& c = pMWLPalette[i];
    s_MapWeaverNeonLookup[i] = static_cast<U16>(((c.r & 0xF8u) << 8) | ((c.g & 0xFCu) << 3) | (c.b >> 3));
    auto pre = [&c](U8 v) -> U8 {
      if (c.a <= 7) return 0;
      if (c.a > 248) return v;
      return static_cast<U8>((static_cast<U32>(v) * c.a) >> 8);
    };
    s_MapWeaverNeonLookupRed[i] = pre(c.r);
    s_MapWeaverNeonLookupGreen[i] = pre(c.g);
    s_MapWeaverNeonLookupBlue[i] = pre(c.b);
  }
}

// ---- Depth blits ----

namespace {

// What each source index puts on a pixel of a uniform neighbourhood (or the
// nearest sample): the entry's colour when the picture is opaque (a weight
// of 0 writes it), else its premultiplied bytes over the old pixel weighted
// 256 - T. The transparent index and those past the palette leave the pixel.
// For the bilinear mix: the premultiplied bytes, 0 for those that leave it.
struct INDEX_TABLE {
  RUN_ENTRY e[256];
  S32 r[256], g[256], b[256];
  bool clear[256];
  INDEX_TABLE(S32 s32Transparent, U32 T) {
    for (U32 i = 0; i < 256; ++i) {
      clear[i] = static_cast<S32>(i) == s32Transparent || i >= static_cast<U32>(MWL_PALETTE_SIZE);
      r[i] = clear[i] ? 0 : s_MapWeaverNeonLookupRed[i];
      g[i] = clear[i] ? 0 : s_MapWeaverNeonLookupGreen[i];
      b[i] = clear[i] ? 0 : s_MapWeaverNeonLookupBlue[i];
      if (clear[i]) {
        e[i] = kKeepPixel;
      } else if (T == 256) {
        const U32 c = s_MapWeaverNeonLookup[i];
        e[i] = RUN_ENTRY{static_cast<U16>((c >> 8) & 0xF8u), static_cast<U16>((c >> 3) & 0xFCu),
                         static_cast<U16>((c << 3) & 0xF8u), 0};
      } else {
        e[i] = RUN_ENTRY{s_MapWeaverNeonLookupRed[i], s_MapWeaverNeonLookupGreen[i], s_MapWeaverNeonLookupBlue[i],
                         static_cast<U16>(256 - T)};
      }
    }
  }
};

// The bilinear sample of four entries not all equal, at fraction (fx, fy):
// the premultiplied bytes and the coverage, T weighted by the
// non-transparent neighbours; the pixel is left when all four are
// transparent. (g a + f b) >> 16 with g = 65536 - f is taken as
// ((a << 16) + f (b - a)) >> 16: one product, the same never negative sum,
// under 2^25.
RUN_ENTRY mixed_sample(const INDEX_TABLE& t, U32 ia, U32 ib, U32 ic, U32 id, U32 fx, U32 fy, U32 T) {
  if (t.clear[ia] && t.clear[ib] && t.clear[ic] && t.clear[id]) return kKeepPixel;
  const S32 sfx = static_cast<S32>(fx);
  const S32 sfy = static_cast<S32>(fy);
  auto mix = [](S32 a, S32 b, S32 f) -> S32 { return ((a << 16) + f * (b - a)) >> 16; };
  auto lerp = [&](S32 a, S32 b, S32 c, S32 d) -> U32 {
    return static_cast<U32>(mix(mix(a, b, sfx), mix(c, d, sfx), sfy));
  };
  const U32 red = lerp(t.r[ia], t.r[ib], t.r[ic], t.r[id]);
  const U32 green = lerp(t.g[ia], t.g[ib], t.g[ic], t.g[id]);
  const U32 blue = lerp(t.b[ia], t.b[ib], t.b[ic], t.b[id]);
  const U32 gx = 65536u - fx;
  const U32 wTop = (t.clear[ia] ? 0 : gx) + (t.clear[ib] ? 0 : fx);
  const U32 wBottom = (t.clear[ic] ? 0 : gx) + (t.clear[id] ? 0 : fx);
  const S32 topA = static_cast<S32>((T * wTop) >> 16);
  const S32 bottomA = static_cast<S32>((T * wBottom) >> 16);
  const U32 A = static_cast<U32>(mix(topA, bottomA, sfy));
  return RUN_ENTRY{static_cast<U16>(red), static_cast<U16>(green), static_cast<U16>(blue),
                   static_cast<U16>(256 - std::min<U32>(A, 256))};
}

// The pixels [*pFirst, *pEnd) of a run of n whose 16.16 source points
// (sx + j ax, sy + j ay) fall inside [0, xLimit) × [0, yLimit). Points on a
// line meet a box in one stretch, so it is found from both ends.
void inside_stretch(S64 sx, S64 sy, S64 ax, S64 ay, S64 xLimit, S64 yLimit, S32 n, S32* pFirst, S32* pEnd) {
  const auto inside = [&](S32 j) {
    const S64 px = sx + j * ax;
    const S64 py = sy + j * ay;
    return px >= 0 && px < xLimit && py >= 0 && py < yLimit;
  };
  S32 first = 0;
  while (first < n && !inside(first)) ++first;
  S32 end = n;
  while (end > first && !inside(end - 1)) --end;
  *pFirst = first;
  *pEnd = end;
}

void keep_pixels(ROW_RUN* pRun, S32 j0, S32 j1) {
  for (S32 j = j0; j < j1; ++j) vSetRun(pRun, j, kKeepPixel);
}

// Samples of one run of a row, nearest: (sx, sy) is the 16.16 source point
// of its first pixel, (ax, ay) the step. FALSE when no pixel reached the picture.
bool nearest_run(const U8* pSrc, S32 w, S32 h, const INDEX_TABLE& table, S64 sx, S64 sy, S64 ax, S64 ay, S32 n,
                 ROW_RUN* pRun) {
  S32 first = 0, end = 0;
  inside_stretch(sx, sy, ax, ay, static_cast<S64>(w) << 16, static_cast<S64>(h) << 16, n, &first, &end);
  keep_pixels(pRun, 0, first);
  keep_pixels(pRun, end, n);
  for (S32 j = first; j < end; ++j) {
    const S64 ix = (sx + j * ax) >> 16;
    const S64 iy = (sy + j * ay) >> 16;
    vSetRun(pRun, j, table.e[pSrc[iy * w + ix]]);
  }
  return first < end;
}

// The same, bilinear. A uniform neighbourhood takes its entry; the pixels
// between differing entries are listed and mixed after the run's walk.
bool bilinear_run(const U8* pSrc, S32 w, S32 h, const INDEX_TABLE& table, U32 T, S64 sx, S64 sy, S64 ax, S64 ay,
                  S32 n, ROW_RUN* pRun) {
  S32 first = 0, end = 0;
  inside_stretch(sx, sy, ax, ay, static_cast<S64>(w - 1) << 16, static_cast<S64>(h - 1) << 16, n, &first, &end);
  keep_pixels(pRun, 0, first);
  keep_pixels(pRun, end, n);
  S32 mixed[kRowRun];
  S32 nMixed = 0;
  for (S32 j = first; j < end; ++j) {
    const S64 ix = (sx + j * ax) >> 16;
    const S64 iy = (sy + j * ay) >> 16;
    const U8* p = pSrc + iy * w + ix;
    const U32 ia = p[0];
    // Uniform (all transparent included): no interpolation.
    vSetRun(pRun, j, table.e[ia]);
    // Listed without a branch: which pixels are mixed follows no pattern.
    mixed[nMixed] = j;
    nMixed += ((ia ^ p[1]) | (ia ^ p[w]) | (ia ^ p[w + 1])) != 0 ? 1 : 0;
  }
  for (S32 m = 0; m < nMixed; ++m) {
    const S32 j = mixed[m];
    const S64 px = sx + j * ax;
    const S64 py = sy + j * ay;
    const S64 ix = px >> 16;
    const S64 iy = py >> 16;
    const U8* p = pSrc + iy * w + ix;
    vSetRun(pRun, j,
            mixed_sample(table, p[0], p[1], p[w], p[w + 1], static_cast<U32>(px - (ix << 16)),
                         static_cast<U32>(py - (iy << 16)), T));
  }
  return first < end;
}

// Walks the box with the 16.16 source point (sx0, sy0) of its first pixel;
// (ax, ay) is the step along a row, (bx, by) from row to row. The box goes
// in strips a run wide, so that the source lines of one row's run are still
// cached for the next; each run is sampled, then blended at once. With a
// memo the runs are kept, and a walk of the same inputs blends the kept runs
// again, sampling only those that read what the picture's last write changed.
void depth_walk(BITMAP* pDest, const U8* pSrc, S32 w, S32 h, S32 s32Transparent, U32 T, bool bRotated,
                const BOX& box, S64 sx0, S64 sy0, S64 ax, S64 ay, S64 bx, S64 by, const MWL_PICTURE_STAMP& stamp,
                MWL_BLIT_MEMO* pMemo) {
  if (!bRotated) {
    sx0 += 32767;
    sy0 += 32767;
  }
  T = std::min<U32>(T, 256);  // an opacity past full is full
  const S32 strips = (box.x1 - box.x0 + kRowRun - 1) / kRowRun;
  const S32 rows = box.y1 - box.y0;
  ROW_RUN local;
  KEPT_USE use = KEPT_USE::kNone;
  if (pMemo != nullptr) {
    SAMPLE_KEY key;
    key.add(pSrc).add(w).add(h).add(s32Transparent).add(T).add(bRotated).add(box).add(sx0).add(sy0).add(ax);
    key.add(ay).add(bx).add(by);
    key.add_bytes(s_MapWeaverNeonLookup, sizeof s_MapWeaverNeonLookup);
    key.add_bytes(s_MapWeaverNeonLookupRed, sizeof s_MapWeaverNeonLookupRed);
    key.add_bytes(s_MapWeaverNeonLookupGreen, sizeof s_MapWeaverNeonLookupGreen);
    key.add_bytes(s_MapWeaverNeonLookupBlue, sizeof s_MapWeaverNeonLookupBlue);
    use = eUseKept(pMemo, std::move(key), stamp, static_cast<size_t>(strips) * static_cast<size_t>(rows));
  }
  std::optional<INDEX_TABLE> table;
  if (use != KEPT_USE::kAll) table.emplace(s32Transparent, T);
  const S32 reach = bRotated ? 1 : 0;
  size_t i = 0;
  for (S32 x0 = box.x0; x0 < box.x1; x0 += kRowRun) {
    const S32 n = std::min(kRowRun, box.x1 - x0);
    S64 sx = sx0 + (x0 - box.x0) * ax;
    S64 sy = sy0 + (x0 - box.x0) * ay;
    for (S32 y = box.y0; y < box.y1; ++y, sx += bx, sy += by, ++i) {
      ROW_RUN* run = pMemo != nullptr ? &pMemo->kept.runs[i] : &local;
      bool any = false;
      if (use == KEPT_USE::kAll || (use == KEPT_USE::kChanged && !bRunReadsChange(stamp, sx, sy, ax, ay, n, reach))) {
        any = pMemo->kept.any[i] != 0;
      } else {
        any = bRotated ? bilinear_run(pSrc, w, h, *table, T, sx, sy, ax, ay, n, run)
                       : nearest_run(pSrc, w, h, *table, sx, sy, ax, ay, n, run);
        if (pMemo != nullptr) pMemo->kept.any[i] = any ? 1 : 0;
      }
      if (any) vBlendRun(G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y)) + x0, *run, n);
    }
  }
  if (pMemo != nullptr) pMemo->bValid = true;
}

bool picture_ok(const BITMAP* pDest, const IMAGE32* pImage32) {
  return pDest != nullptr && pDest->pBuffer != nullptr && pImage32 != nullptr && pImage32->data != nullptr &&
         pImage32->s32Width > 0 && pImage32->s32Height > 0;
}

S64 fixed(double d) { return static_cast<S64>(std::clamp(d * 65536.0, -4.0e15, 4.0e15)); }

}  // namespace

void vPutRotatedMWL_V2(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                       int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight,
                       MWL_OVERLAY* pMwlOverlay) {
  vPutRotatedMWL_V2Kept(pDest, pImage32, dRotateAngle, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
                        s32ScreenClipHeight, pMwlOverlay, MWL_PICTURE_STAMP{}, nullptr);
}

void vPutRotatedMWL_V2Kept(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                           int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight,
                           MWL_OVERLAY* pMwlOverlay, const MWL_PICTURE_STAMP& stamp, MWL_BLIT_MEMO* pMemo) {
  const U32 T = s_u16MapWeaverTransparency;
  if (T == 0 || pMwlOverlay == nullptr || !picture_ok(pDest, pImage32)) return;
  const double cxPic = pMwlOverlay->dScrCenterPixX;
  const double cyPic = pMwlOverlay->dScrCenterPixY;
  if (!std::isfinite(cxPic) || !std::isfinite(cyPic) || !std::isfinite(dRotateAngle)) return;
  const S32 cx = s32ScreenClipXLeft + s32ScreenClipWidth / 2;
  const S32 cy = s32ScreenClipYBottom + s32ScreenClipHeight / 2;
  const double c = std::cos(dRotateAngle);
  const double s = std::sin(dRotateAngle);
  // The drawn window's corners, turned about the picture point on the pane centre.
  const double us[2] = {pMwlOverlay->s32FrameMinX - cxPic, pMwlOverlay->s32FrameMaxX - cxPic};
  const double vs[2] = {MWL_PIC_SIZE - pMwlOverlay->s32FrameMaxY - cyPic,
                        MWL_PIC_SIZE - pMwlOverlay->s32FrameMinY - cyPic};
  BOX box;
  if (!bTurnedBox(pDest, cx, cy, c, s, us, vs, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
                  s32ScreenClipHeight, &box)) {
    return;
  }
  const double dx = box.x0 - cx;
  const double dy = box.y0 - cy;
  const S64 sx0 = fixed(cxPic + c * dx + s * dy);
  const S64 sy0 = fixed(cyPic + c * dy - s * dx);
  const S64 cosF = static_cast<S64>(c * 65536.0);
  const S64 sinF = static_cast<S64>(s * 65536.0);
  depth_walk(pDest, static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
             pMwlOverlay->s32MapWeaverTransparentColorIndex, T, std::fabs(dRotateAngle) > 0.001, box, sx0, sy0, cosF,
             -sinF, sinF, cosF, stamp, pMemo);
}

void vPutRotatedMWL(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor, const POINT* pptRotateCenter,
                    double dRotateAngle, int s32ScreenClipXLeft, int s32ScreenClipYBottom, int s32ScreenClipWidth,
                    int s32ScreenClipHeight) {
  const U32 T = s_u16MapWeaverTransparency;
  if (T == 0 || pptAnchor == nullptr || pptRotateCenter == nullptr || !picture_ok(pDest, pImage32)) return;
  if (!std::isfinite(dRotateAngle)) return;
  const double c = std::cos(dRotateAngle);
  const double s = std::sin(dRotateAngle);
  const S64 cosF = std::clamp<S64>(static_cast<S64>(c * 65536.0), -65536, 65536);
  const S64 sinF = std::clamp<S64>(static_cast<S64>(s * 65536.0), -65536, 65536);
  const double us[2] = {-static_cast<double>(pptRotateCenter->x),
                        static_cast<double>(pImage32->s32Width) - pptRotateCenter->x};
  const double vs[2] = {-static_cast<double>(pptRotateCenter->y),
                        static_cast<double>(pImage32->s32Height) - pptRotateCenter->y};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int k = 0; k < 4; ++k) {
    const double X = pptAnchor->x + c * us[k & 1] - s * vs[k >> 1];
    const double Y = pptAnchor->y + s * us[k & 1] + c * vs[k >> 1];
    minX = k == 0 ? X : std::min(minX, X);
    maxX = k == 0 ? X : std::max(maxX, X);
    minY = k == 0 ? Y : std::min(minY, Y);
    maxY = k == 0 ? Y : std::max(maxY, Y);
  }
  BOX box;
  if (!bClipBox(pDest, s32ToPixel(std::floor(minX)) - 1, s32ToPixel(std::ceil(maxX)) + 2,
                s32ToPixel(std::floor(minY)) - 1, s32ToPixel(std::ceil(maxY)) + 2, s32ScreenClipXLeft,
                s32ScreenClipYBottom, s32ScreenClipWidth, s32ScreenClipHeight, &box)) {
    return;
  }
  const double dx = box.x0 - pptAnchor->x;
  const double dy = box.y0 - pptAnchor->y;
  const S64 sx0 = fixed(pptRotateCenter->x + c * dx + s * dy);
  const S64 sy0 = fixed(pptRotateCenter->y + c * dy - s * dx);
  depth_walk(pDest, static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
             U_MAPGENERATOR_s32GetMapWeaverTransparencyColorIndex(), T, std::fabs(dRotateAngle) > 0.001, box, sx0,
             sy0, cosF, -sinF, sinF, cosF, MWL_PICTURE_STAMP{}, nullptr);
}
