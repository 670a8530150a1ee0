// Turned drawing of RGBA pictures: bilinear filtering with alpha, 16.16
// fixed point per destination pixel, over the turned picture's bounding box.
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

void put_rotated(BITMAP* pDest, const U8* data, S32 w, S32 h, const POINT* pptAnchor, const POINT* pptRotateCenter,
                 double dRotateAngle) {
  if (w <= 0 || h <= 0) return;
  const double s = std::sin(dRotateAngle);
  const double c = std::cos(dRotateAngle);
  const double ax = pptAnchor->x, ay = pptAnchor->y;
  const double cx = pptRotateCenter->x, cy = pptRotateCenter->y;

  // Bounding box of the corners mapped forward.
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
  const S32 x0 = clampi(std::trunc(minx) - 1, pDest->pixels_wide);
  const S32 x1 = clampi(std::trunc(maxx) + 2, pDest->pixels_wide);
  const S32 y0 = clampi(std::trunc(miny) - 1, pDest->pixels_high);
  const S32 y1 = clampi(std::trunc(maxy) + 2, pDest->pixels_high);
  if (x0 >= x1 || y0 >= y1) return;

  const S64 sin16 = fixed16(s);
  const S64 cos16 = fixed16(c);
  const S64 cx16 = static_cast<S64>(pptRotateCenter->x) * 65536;
  const S64 cy16 = static_cast<S64>(pptRotateCenter->y) * 65536;
  const S64 maxsx = static_cast<S64>(w) * 65536 + 65535;
  const S64 maxsy = static_cast<S64>(h) * 65536 + 65535;

  for (S32 x = x0; x < x1; ++x) {
    const S64 dx = x - pptAnchor->x;
    for (S32 y = y0; y < y1; ++y) {
      const S64 dy = y - pptAnchor->y;
      const S64 sx = cx16 + cos16 * dx + sin16 * dy;
      const S64 sy = cy16 - sin16 * dx + cos16 * dy;
      if (sx < -65535 || sx > maxsx || sy < -65535 || sy > maxsy) continue;
      const S64 xa = sx >> 16;  // arithmetic shift rounds down
      const S64 ya = sy >> 16;
      const S64 wx = ((xa + 1) * 65536 - sx) >> 8;
      const S64 wy = ((ya + 1) * 65536 - sy) >> 8;
      const S64 px[4] = {xa, xa, xa + 1, xa + 1};
      const S64 py[4] = {ya, ya + 1, ya, ya + 1};
      const S64 wt[4] = {wx * wy, wx * (256 - wy), (256 - wx) * wy, (256 - wx) * (256 - wy)};
      S64 asum = 0, rsum = 0, gsum = 0, bsum = 0;
      for (int k = 0; k < 4; ++k) {
        if (px[k] < 0 || px[k] >= w || py[k] < 0 || py[k] >= h) continue;
        const U8* rec = data + (static_cast<std::ptrdiff_t>(py[k]) * w + px[k]) * 4;
        const S64 a = rec[3];
        if (a == 0) continue;
        const S64 aw = a * wt[k];
        asum += aw;
        rsum += rec[0] * aw;
        gsum += rec[1] * aw;
        bsum += rec[2] * aw;
      }
      if (asum <= 0x10000) continue;
      S64 r, g, b;
      if (asum >= 254LL * 65536) {
        r = rsum >> 27;
        g = gsum >> 26;
        b = bsum >> 27;
      } else {
        // Blend with the pixel under it (taken as black outside the clip).
        S64 or_ = 0, og = 0, ob = 0;
        if (G_PIXEL_bInClip(pDest, x, y)) {
          const COLOR old = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y))[x];
          or_ = (old >> 11) & 0x1F;
          og = (old >> 5) & 0x3F;
          ob = old & 0x1F;
        }
        const S64 k = (1LL << 24) - asum;
        r = (rsum / 8 + or_ * k) >> 24;
        g = (gsum / 4 + og * k) >> 24;
        b = (bsum / 8 + ob * k) >> 24;
      }
      r = std::min<S64>(r, 31);
      g = std::min<S64>(g, 63);
      b = std::min<S64>(b, 31);
      G_PIXEL_vPut(pDest, x, y, static_cast<COLOR>((r << 11) | (g << 5) | b));
    }
  }
}

}  // namespace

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
