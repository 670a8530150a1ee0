/*
 * Draws circle outlines and filled circles from one shared trace. circle_trace walks an eighth of
 * the circle and hands each offset pair to a callback, which mirrors it around the centre: as
 * eight pixels for an outline, as four horizontal lines for a filled circle.
 */
#include "graphics/g_circle.h"

#include <algorithm>

#include "graphics/g_line.h"
#include "graphics/g_pixel.h"

namespace {

// Calls step(i, j) for every writing step of the circle trace of diameter D.
template <typename Fn>
void circle_trace(U32 u32Diameter, Fn step) {
  // e equals p*p + q*q - D*D - D throughout, so q steps inwards once the point lies more than
  // about half a unit outside radius D. Only even p is passed on, since halving would repeat the
  // offset. D = 4 gives the steps (0, 2) and (1, 1).
  S64 p = 0;
  S64 q = u32Diameter;
  S64 e = -q;
  while (q >= p) {
    if ((p & 1) == 0) step(static_cast<PIXEL>(p >> 1), static_cast<PIXEL>(q >> 1));
    e += 2 * p + 1;
    p += 1;
    if (e >= 0) {
      e -= 2 * q - 1;
      q -= 1;
    }
  }
}

void outline(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter, bool clamp) {
  const PIXEL cx = pCenter->x;
  const PIXEL cy = pCenter->y;
  auto put = [&](PIXEL x, PIXEL y) {
    if (clamp) {
      // The inner max keeps the upper limit from falling below 0 for a bitmap without pixels,
      // which std::clamp does not allow.
      x = std::clamp(x, 0, std::max(0, pDest->pixels_wide - 1));
      y = std::clamp(y, 0, std::max(0, pDest->pixels_high - 1));
    }
    G_PIXEL_vPut(pDest, x, y, color);
  };
  circle_trace(u32Diameter, [&](PIXEL i, PIXEL j) {
    put(cx + i, cy + j);
    put(cx + i, cy - j);
    put(cx - i, cy - j);
    put(cx - i, cy + j);
    put(cx + j, cy + i);
    put(cx + j, cy - i);
    put(cx - j, cy - i);
    put(cx - j, cy + i);
  });
}

}  // namespace

void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Diameter) {
  outline(pDest, color, pCenter, u32Diameter, true);
}

void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Diameter) {
  outline(pDest, color, pCenter, u32Diameter, false);
}

void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Diameter) {
  const PIXEL cx = pCenter->x;
  const PIXEL cy = pCenter->y;
  auto hline = [&](PIXEL xa, PIXEL xb, PIXEL y) {
    POINT s{xa, y};
    POINT e{xb, y};
    G_LINE_vDraw(pDest, color, &s, &e);
  };
  circle_trace(u32Diameter, [&](PIXEL i, PIXEL j) {
    hline(cx - i, cx + i, cy + j);
    hline(cx - j, cx + j, cy + i);
    hline(cx - i, cx + i, cy - j);
    hline(cx - j, cx + j, cy - i);
  });
}
