// Mercator metres to image pixels, the depth colour lookups and the two depth
// blits (the overlay's and the older anchored one).
#include <algorithm>
#include <cmath>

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

// One palette index onto a pixel: its colour when opaque, else the blend
// with the entry's premultiplied bytes.
inline void put_index(COLOR* pPix, U32 i, U32 T) {
  if (T == 256) {
    *pPix = s_MapWeaverNeonLookup[i];
  } else {
    *pPix = colorBlend(*pPix, s_MapWeaverNeonLookupRed[i], s_MapWeaverNeonLookupGreen[i],
                       s_MapWeaverNeonLookupBlue[i], 256 - T);
  }
}

// Walks the box with the 16.16 source point (sx0, sy0) of its first pixel;
// (ax, ay) is the step along a row, (bx, by) from row to row.
void depth_walk(BITMAP* pDest, const U8* pSrc, S32 w, S32 h, S32 s32Transparent, U32 T, bool bRotated,
                const BOX& box, S64 sx0, S64 sy0, S64 ax, S64 ay, S64 bx, S64 by) {
  if (!bRotated) {
    sx0 += 32767;
    sy0 += 32767;
  }
  for (S32 y = box.y0; y < box.y1; ++y, sx0 += bx, sy0 += by) {
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y));
    S64 sx = sx0;
    S64 sy = sy0;
    for (S32 x = box.x0; x < box.x1; ++x, sx += ax, sy += ay) {
      const S64 ix = sx >> 16;
      const S64 iy = sy >> 16;
      if (!bRotated) {
        // Nearest source pixel.
        if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
        const U32 i = pSrc[iy * w + ix];
        if (static_cast<S32>(i) == s32Transparent || i >= static_cast<U32>(MWL_PALETTE_SIZE)) continue;
        put_index(&row[x], i, T);
        continue;
      }
      if (ix < 0 || ix >= w - 1 || iy < 0 || iy >= h - 1) continue;
      const U8* p = pSrc + iy * w + ix;
      const U32 ia = p[0], ib = p[1], ic = p[w], id = p[w + 1];
      const S32 tr = s32Transparent;
      const bool ta = static_cast<S32>(ia) == tr || ia >= 32u;
      const bool tb = static_cast<S32>(ib) == tr || ib >= 32u;
      const bool tc = static_cast<S32>(ic) == tr || ic >= 32u;
      const bool td = static_cast<S32>(id) == tr || id >= 32u;
      if (ta && tb && tc && td) continue;
      if (ia == ib && ia == ic && ia == id) {
        // Uniform neighbourhood: no interpolation.
        put_index(&row[x], ia, T);
        continue;
      }
      const U32 fx = static_cast<U32>(sx - (ix << 16));
      const U32 fy = static_cast<U32>(sy - (iy << 16));
      const U32 gx = 65536u - fx;
      const U32 gy = 65536u - fy;
      auto lerp = [&](U32 a, U32 b, U32 c, U32 d) -> U32 {
        const U32 top = static_cast<U32>((static_cast<U64>(gx) * a + static_cast<U64>(fx) * b) >> 16);
        const U32 bottom = static_cast<U32>((static_cast<U64>(gx) * c + static_cast<U64>(fx) * d) >> 16);
        return static_cast<U32>((static_cast<U64>(gy) * top + static_cast<U64>(fy) * bottom) >> 16);
      };
      auto chan = [](const U8* lut, U32 i, bool t) -> U32 { return t ? 0u : lut[i]; };
      const U32 red = lerp(chan(s_MapWeaverNeonLookupRed, ia, ta), chan(s_MapWeaverNeonLookupRed, ib, tb),
                           chan(s_MapWeaverNeonLookupRed, ic, tc), chan(s_MapWeaverNeonLookupRed, id, td));
      const U32 green = lerp(chan(s_MapWeaverNeonLookupGreen, ia, ta), chan(s_MapWeaverNeonLookupGreen, ib, tb),
                             chan(s_MapWeaverNeonLookupGreen, ic, tc), chan(s_MapWeaverNeonLookupGreen, id, td));
      const U32 blue = lerp(chan(s_MapWeaverNeonLookupBlue, ia, ta), chan(s_MapWeaverNeonLookupBlue, ib, tb),
                            chan(s_MapWeaverNeonLookupBlue, ic, tc), chan(s_MapWeaverNeonLookupBlue, id, td));
      // Coverage: T weighted by the non-transparent neighbours.
      const U32 wa = ta ? 0 : gx, wb = tb ? 0 : fx, wc = tc ? 0 : gx, wd = td ? 0 : fx;
      const U32 topA = static_cast<U32>((static_cast<U64>(T) * wa + static_cast<U64>(T) * wb) >> 16);
      const U32 bottomA = static_cast<U32>((static_cast<U64>(T) * wc + static_cast<U64>(T) * wd) >> 16);
      const U32 A = static_cast<U32>((static_cast<U64>(gy) * topA + static_cast<U64>(fy) * bottomA) >> 16);
      row[x] = colorBlend(row[x], red, green, blue, 256 - std::min<U32>(A, 256));
    }
  }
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
             -sinF, sinF, cosF);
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
             sy0, cosF, -sinF, sinF, cosF);
}
