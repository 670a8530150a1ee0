// G_IMAGE32_vPutRotatedCfs: an RGBA image turned about a centre with
// bilinear alpha sampling, in 16.16 and 8-bit fixed point.
#include <algorithm>
#include <cmath>

#include "fishspot/cfs_overlay.h"
#include "graphics/g_pixel.h"

namespace {

// Draws a turned image by working backwards: the rotated corners give a box of destination pixels,
// and each pixel in it is mapped back into the image, so no holes appear. Four neighbouring image
// pixels are then mixed by distance and alpha, and the result is written as 5-6-5 colour, blended
// with what lies beneath unless it is practically opaque.
constexpr S64 kOne = 65536;           // 1.0 in 16.16
constexpr U64 kOpaqueSum = 16646144;  // alpha sum from which the sample covers the pixel
constexpr U64 kFullSum = 16777216;    // 256 x 65536

S64 clamp_unit(double v) { return std::clamp<S64>(static_cast<S64>(std::trunc(v * 65536.0)), -kOne, kOne); }

// The comparisons come before the cast because converting a double outside the S32 range is
// undefined.
S32 clamp_to(double v, S32 hi) {
  if (!(v > 0)) return 0;  // also for NaN
  return v >= hi ? hi : static_cast<S32>(v);
}

}  // namespace

void G_IMAGE32_vPutRotatedCfs(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle) {
  if (pDest == nullptr || pImage32 == nullptr || pptAnchor == nullptr || pptRotateCenter == nullptr) return;
  const auto* src = static_cast<const U8*>(pImage32->data);
  const S64 w = pImage32->s32Width;
  const S64 h = pImage32->s32Height;
  if (src == nullptr || w <= 0 || h <= 0 || !std::isfinite(dRotateAngle)) return;

  const double s = std::sin(dRotateAngle);
  const double c = std::cos(dRotateAngle);
  const S64 ax = pptAnchor->x;
  const S64 ay = pptAnchor->y;
  const S64 cx = pptRotateCenter->x;
  const S64 cy = pptRotateCenter->y;

  // Where the image's corners land: the pixel box, one pixel more each side.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool first = true;
  // At angle 0, with the anchor at x 100, the centre at 10 and a width of 20, the corners fall at
  // 90 and 110, so the columns drawn run from 89 to 111.
  for (const S64 dx : {-cx, w - cx}) {
    for (const S64 dy : {-cy, h - cy}) {
      const double X = static_cast<double>(ax) + c * static_cast<double>(dx) - s * static_cast<double>(dy);
      const double Y = static_cast<double>(ay) + c * static_cast<double>(dy) + s * static_cast<double>(dx);
      minX = first ? X : std::min(minX, X);
      maxX = first ? X : std::max(maxX, X);
      minY = first ? Y : std::min(minY, Y);
      maxY = first ? Y : std::max(maxY, Y);
      first = false;
    }
  }
  const S32 xFrom = clamp_to(std::trunc(minX) - 1, pDest->pixels_wide);
  const S32 xTo = clamp_to(std::trunc(maxX) + 2, pDest->pixels_wide);
  const S32 yFrom = clamp_to(std::trunc(minY) - 1, pDest->pixels_high);
  const S32 yTo = clamp_to(std::trunc(maxY) + 2, pDest->pixels_high);

  const S64 s16 = clamp_unit(s);
  const S64 c16 = clamp_unit(c);
  const S64 sxMax = w * kOne + (kOne - 1);
  const S64 syMax = h * kOne + (kOne - 1);

  for (S32 x = xFrom; x < xTo; ++x) {
    for (S32 y = yFrom; y < yTo; ++y) {
      const S64 sx = cx * kOne + c16 * (x - ax) + s16 * (y - ay);
      const S64 sy = cy * kOne - s16 * (x - ax) + c16 * (y - ay);
      // Positions up to almost one pixel outside the image are kept, so that its border can fade
      // out.
      if (sx < -(kOne - 1) || sx > sxMax || sy < -(kOne - 1) || sy > syMax) continue;
      const S64 x0 = sx >> 16;  // whole parts, rounded down
      const S64 y0 = sy >> 16;
      // The weight of the left neighbour: for sx = 81920 (1.25), x0 is 1 and fx is 49152 >> 8 =
      // 192, leaving 64 for the right one. The four products sum to 65536.
      const U64 fx = static_cast<U64>((x0 * kOne + kOne - sx) >> 8);  // 0 to 256
      const U64 fy = static_cast<U64>((y0 * kOne + kOne - sy) >> 8);
      const struct {
        S64 px, py;
        U64 weight;
      } taps[4] = {{x0, y0, fx * fy},
                   {x0, y0 + 1, fx * (256 - fy)},
                   {x0 + 1, y0, (256 - fx) * fy},
                   {x0 + 1, y0 + 1, (256 - fx) * (256 - fy)}};
      // Opaque white sums to 255 x 255 x 65536, past 2^31: unsigned 64-bit sums.
      U64 sumR = 0, sumG = 0, sumB = 0, sumA = 0;
      for (const auto& t : taps) {
        if (t.px < 0 || t.px >= w || t.py < 0 || t.py >= h) continue;
        const U8* p = src + static_cast<std::size_t>((t.py * w + t.px) * 4);
        const U64 a = p[3];
        if (a == 0) continue;
        // Colours are weighted by alpha too, so the hidden colour of transparent pixels does not
        // bleed into edges.
        sumR += p[0] * a * t.weight;
        sumG += p[1] * a * t.weight;
        sumB += p[2] * a * t.weight;
        sumA += a * t.weight;
      }
      if (sumA <= static_cast<U64>(kOne)) continue;
      U64 red, green, blue;
      // From an average alpha of 254 the background is not read. Full white sums to 4261478400,
      // and the shifts by 27 and 26 bring that to 31 and 63.
      if (sumA >= kOpaqueSum) {
        red = sumR >> 27;
        green = sumG >> 26;
        blue = sumB >> 27;
      } else {
        const COLOR under =
            G_PIXEL_bInClip(pDest, x, y) ? G_PIXEL_colorGetPhysicalPixel(pDest, x, G_PIXEL_s32Row(pDest, y)) : 0;
        // The background gets the remaining share. White at alpha 128 over black gives red
        // 267386880 >> 24 = 15.
        const U64 k = kFullSum - sumA;
        red = (sumR / 8 + ((under >> 11) & 0x1Fu) * k) >> 24;
        green = (sumG / 4 + ((under >> 5) & 0x3Fu) * k) >> 24;
        blue = (sumB / 8 + (under & 0x1Fu) * k) >> 24;
      }
      red = std::min<U64>(red, 31);
      green = std::min<U64>(green, 63);
      blue = std::min<U64>(blue, 31);
      G_PIXEL_vPut(pDest, x, y, static_cast<COLOR>((red << 11) | (green << 5) | blue));
    }
  }
}
