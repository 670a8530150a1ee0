// The bottom-type blit: one code a grid cell (palette entry code / 8 - 2, the
// low three bits a fraction between entries), turned with the chart and
// scaled to the screen; codes are interpolated when a cell covers more than
// one pixel.
#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/g_pixel.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_blit_internal.h"

using namespace mwl_blit;

namespace {

constexpr S32 kBtSide = 1024;

// Interpolated code of the cell (ix, iy) at fraction (fx, fy); -1 when the
// cell lies on the last row or column or touches the transparent code.
inline S32 smoothed_code(const U8* pSrc, S32 w, S32 h, S64 ix, S64 iy, U32 fx, U32 fy, U32 transparent) {
  if (ix < 0 || ix >= w - 1 || iy < 0 || iy >= h - 1) return -1;
  const U8* p = pSrc + iy * w + ix;
  const U32 a = p[0], b = p[1], c = p[w], d = p[w + 1];
  if (a == transparent || b == transparent || c == transparent || d == transparent) return -1;
  // 32 bits hold every sum: g a + f b is at most 65536 × 255, and the top
  // and bottom at most 16320, so g top + f bottom stays under 2^30.
  const U32 gx = 65536u - fx;
  const U32 gy = 65536u - fy;
  const U32 top = (gx * a + fx * b + 511) >> 10;
  const U32 bottom = (gx * c + fx * d + 511) >> 10;
  return static_cast<S32>((gy * top + 2097151u + fy * bottom) >> 22);
}

}  // namespace

void vPutRotatedBT(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                   int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight, BT_OVERLAY* pBtOverlay) {
  vPutRotatedBTKept(pDest, pImage32, dRotateAngle, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
                    s32ScreenClipHeight, pBtOverlay, MWL_PICTURE_STAMP{}, nullptr);
}

void vPutRotatedBTKept(BITMAP* pDest, const IMAGE32* pImage32, double dRotateAngle, int s32ScreenClipXLeft,
                       int s32ScreenClipYBottom, int s32ScreenClipWidth, int s32ScreenClipHeight,
                       BT_OVERLAY* pBtOverlay, const MWL_PICTURE_STAMP& stamp, MWL_BLIT_MEMO* pMemo) {
  if (pBtOverlay == nullptr || pBtOverlay->bValidBT == FALSE) return;
  if (pDest == nullptr || pDest->pBuffer == nullptr || pImage32 == nullptr || pImage32->data == nullptr) return;
  const S32 w = pImage32->s32Width;
  const S32 h = pImage32->s32Height;
  if (w <= 0 || h <= 0) return;
  const U32 T = pBtOverlay->u16BTTransparency;
  if (T == 0) return;  // the colours carry the opacity: nothing would change
  const double sc = pBtOverlay->dScale;
  const double cxPic = pBtOverlay->dScrCenterPixX;
  const double cyPic = pBtOverlay->dScrCenterPixY;
  // A frame under one pixel leaves no usable scale (zero or infinite).
  if (!(sc > 0.0) || !std::isfinite(sc) || !std::isfinite(cxPic) || !std::isfinite(cyPic) ||
      !std::isfinite(dRotateAngle)) {
    return;
  }
  const bool bRotated = std::fabs(dRotateAngle) > 0.001;
  const double c = std::cos(dRotateAngle);
  const double s = bRotated ? std::sin(dRotateAngle) : 0.0;  // unrotated: a fixed source row
  const S32 cx = s32ScreenClipXLeft + s32ScreenClipWidth / 2;
  const S32 cy = s32ScreenClipYBottom + s32ScreenClipHeight / 2;
  const double us[2] = {(0 - cxPic) / sc, (kBtSide - 1 - cxPic) / sc};
  const double vs[2] = {(0 - cyPic) / sc, (kBtSide - 1 - cyPic) / sc};
  BOX box;
  if (!bTurnedBox(pDest, cx, cy, c, s, us, vs, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
                  s32ScreenClipHeight, &box)) {
    return;
  }
  const double dx = box.x0 - cx;
  const double dy = box.y0 - cy;
  S64 sx0 = static_cast<S64>(std::clamp((cxPic + sc * (c * dx + s * dy)) * 65536.0, -4.0e15, 4.0e15));
  S64 sy0 = static_cast<S64>(std::clamp((cyPic + sc * (c * dy - s * dx)) * 65536.0, -4.0e15, 4.0e15));
  const S64 cosF = static_cast<S64>(c * 65536.0 * sc);
  const S64 sinF = static_cast<S64>(s * 65536.0 * sc);
  const bool bSmooth = sc < 1.0;
  if (!bSmooth) {
    sx0 += 32767;
    sy0 += 32767;
  }
  const U8* pSrc = static_cast<const U8*>(pImage32->data);
  const U32 transparent = static_cast<U32>((pBtOverlay->s32BTTransparentColorIndex + 2) * 8);
  const S32 strips = (box.x1 - box.x0 + kRowRun - 1) / kRowRun;
  const S32 rows = box.y1 - box.y0;
  KEPT_USE use = KEPT_USE::kNone;
  if (pMemo != nullptr) {
    SAMPLE_KEY key;
    key.add(pSrc).add(w).add(h).add(T).add(transparent).add(bSmooth).add(box).add(sx0).add(sy0).add(cosF);
    key.add(sinF).add_bytes(pBtOverlay->BTColor, sizeof pBtOverlay->BTColor);
    use = eUseKept(pMemo, std::move(key), stamp, static_cast<size_t>(strips) * static_cast<size_t>(rows));
  }
  const S32 reach = bSmooth ? 1 : 0;
  // What each code puts on a pixel: its entry's colour when opaque (a weight
  // of 0 writes it), else the entry's bytes over the old pixel. Codes up to
  // 15 (no data, or left out above) leave the pixel.
  RUN_ENTRY table[256];
  RUN_ENTRY nearest[256];
  if (use != KEPT_USE::kAll) {
    const U16 k = static_cast<U16>(T == 256 ? 0 : 256 - std::min<U32>(T, 256));
    for (S32 code = 0; code < 256; ++code) {
      if (code <= 15) {
        table[code] = kKeepPixel;
        continue;
      }
      const Union_CLR& e = pBtOverlay->BTColor[std::min(code / 8 - 2, MWL_PALETTE_SIZE - 1)];
      table[code] = RUN_ENTRY{e.r, e.g, e.b, k};
    }
    for (U32 code = 0; code < 256; ++code) nearest[code] = code == transparent ? kKeepPixel : table[code];
  }
  ROW_RUN local;
  size_t i = 0;
  for (S32 y = box.y0; y < box.y1; ++y, sx0 += sinF, sy0 += cosF) {
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y));
    S64 sx = sx0;
    S64 sy = sy0;
    for (S32 x0 = box.x0; x0 < box.x1; x0 += kRowRun, ++i) {
      const S32 n = std::min(kRowRun, box.x1 - x0);
      ROW_RUN& run = pMemo != nullptr ? pMemo->kept.runs[i] : local;
      if (use == KEPT_USE::kAll ||
          (use == KEPT_USE::kChanged && !bRunReadsChange(stamp, sx, sy, cosF, -sinF, n, reach))) {
        if (pMemo->kept.any[i] != 0) vBlendRun(row + x0, run, n);
        sx += static_cast<S64>(n) * cosF;
        sy -= static_cast<S64>(n) * sinF;
        continue;
      }
      bool any = false;
      for (S32 j = 0; j < n; ++j, sx += cosF, sy -= sinF) {
        const S64 ix = sx >> 16;
        const S64 iy = sy >> 16;
        if (!bSmooth) {
          if (ix < 0 || ix >= w || iy < 0 || iy >= h) {
            vSetRun(&run, j, kKeepPixel);
            continue;
          }
          vSetRun(&run, j, nearest[pSrc[iy * w + ix]]);
          any = true;
          continue;
        }
        if (ix < 0 || ix >= w - 1 || iy < 0 || iy >= h - 1) {
          vSetRun(&run, j, kKeepPixel);
          continue;
        }
        any = true;
        const U8* p = pSrc + iy * w + ix;
        const U32 a = p[0];
        if (a == p[1] && a == p[w] && a == p[w + 1]) {
          // Four equal codes interpolate to that code.
          vSetRun(&run, j, a == transparent ? kKeepPixel : table[a]);
          continue;
        }
        const S32 code = smoothed_code(pSrc, w, h, ix, iy, static_cast<U32>(sx - (ix << 16)),
                                       static_cast<U32>(sy - (iy << 16)), transparent);
        // -1 (the transparent code touched) leaves the pixel as well.
        vSetRun(&run, j, code < 0 ? kKeepPixel : table[std::min(code, 255)]);
      }
      if (pMemo != nullptr) pMemo->kept.any[i] = any ? 1 : 0;
      if (any) vBlendRun(row + x0, run, n);
    }
  }
  if (pMemo != nullptr) pMemo->bValid = true;
}
