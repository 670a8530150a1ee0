/*
 * Draws one-pixel lines into a BITMAP, picking the cheapest way for each direction. Both public
 * entry points pass through draw, which sends vertical and horizontal lines to helpers that clip
 * once and write the buffer directly, and every other line to line_Draw, which clips each pixel
 * through G_PIXEL_vPut. The blend flag and alpha reach only the two straight helpers. Logical y
 * grows upward while buffer rows count from the top, so rows go through G_PIXEL_s32Row.
 */
#include "graphics/g_line.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/g_drawlog.h"
#include "graphics/g_pixel.h"
#include "graphics/span/g_span.h"

namespace {

// Horizontal run at logical row y from x0 to x1 (either order), clamped.
void draw_hline(const BITMAP* b, COLOR color, PIXEL x0, PIXEL x1, PIXEL y, bool blend, U8 u8Alpha) {
  if (y < b->s32ClipBottom || y > b->s32ClipTop) return;
  // A run wholly beyond one side must leave here: clamping would pull both ends onto the clip edge
  // and draw one stray pixel there.
  if (x0 < b->s32ClipLeft && x1 < b->s32ClipLeft) return;
  if (x0 > b->s32ClipRight && x1 > b->s32ClipRight) return;
  x0 = std::clamp(x0, b->s32ClipLeft, b->s32ClipRight);
  x1 = std::clamp(x1, b->s32ClipLeft, b->s32ClipRight);
  if (x0 > x1) std::swap(x0, x1);
  COLOR* p = G_PIXEL_pcolRow(b, G_PIXEL_s32Row(b, y)) + x0;
  const U32 n = static_cast<U32>(x1 - x0) + 1;
  if (blend) {
    G_SPAN_vBlend(p, n, color, u8Alpha);
  } else {
    G_SPAN_vFill(p, n, color);
  }
}

// Vertical run at logical column x from y0 to y1 (either order), clamped,
// written from the upper end down the buffer.
void draw_vline(const BITMAP* b, COLOR color, PIXEL x, PIXEL y0, PIXEL y1, bool blend, U8 u8Alpha) {
  if (x < b->s32ClipLeft || x > b->s32ClipRight) return;
  if (y0 < b->s32ClipBottom && y1 < b->s32ClipBottom) return;
  if (y0 > b->s32ClipTop && y1 > b->s32ClipTop) return;
  y0 = std::clamp(y0, b->s32ClipBottom, b->s32ClipTop);
  y1 = std::clamp(y1, b->s32ClipBottom, b->s32ClipTop);
  const PIXEL upper = std::max(y0, y1);
  const PIXEL lower = std::min(y0, y1);
  COLOR* p = G_PIXEL_pcolRow(b, G_PIXEL_s32Row(b, upper)) + x;
  // Adding the buffer width moves one row down the buffer, which is one step down in logical y, so
  // p and y stay together.
  const std::ptrdiff_t stride = b->__u32PixelWidthOfBuffer;
  for (PIXEL y = upper; y >= lower; --y, p += stride) {
    *p = blend ? G_PIXEL_colorBlend(color, *p, u8Alpha) : color;
  }
}

void draw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, bool blend, U8 u8Alpha) {
  // Coincident ends take this branch and give a one-pixel vertical run.
  if (pStart->x == pEnd->x) {
    draw_vline(pDest, color, pStart->x, pStart->y, pEnd->y, blend, u8Alpha);
  } else if (pStart->y == pEnd->y) {
    draw_hline(pDest, color, pStart->x, pEnd->x, pStart->y, blend, u8Alpha);
  } else {
    line_Draw(pDest, color, pStart, pEnd);
  }
}

}  // namespace

void G_LINE_vDraw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd) {
  if (DRAW_LOG_bOn() != FALSE) G_DRAWLOG_vLine(pDest, pStart, pEnd);
  draw(pDest, color, pStart, pEnd, false, 0);
}

void G_LINE_vDrawAlpha(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 u8Alpha) {
  draw(pDest, color, pStart, pEnd, true, u8Alpha);
}

void line_Draw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd) {
  // The differences are taken in 64 bits, so that far-apart ends and the multiples of a and b
  // below do not overflow.
  const S64 dx = static_cast<S64>(pEnd->x) - pStart->x;
  const S64 dy = static_cast<S64>(pEnd->y) - pStart->y;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Work in (major, minor) coordinates with the first end at the smaller major.
  S64 m1 = xMajor ? pStart->x : pStart->y;
  S64 n1 = xMajor ? pStart->y : pStart->x;
  S64 m2 = xMajor ? pEnd->x : pEnd->y;
  S64 n2 = xMajor ? pEnd->y : pEnd->x;
  // Ordering the ends by major coordinate makes P to Q and Q to P run through identical steps.
  if (m1 > m2) {
    std::swap(m1, m2);
    std::swap(n1, n2);
  }
  const S64 a = m2 - m1;
  const S64 b = std::llabs(n2 - n1);
  const S64 step = n2 >= n1 ? 1 : -1;
  // Turns (major, minor) back into x and y. Clipping happens here, after the decisions, so the
  // clip rectangle never changes the line's path.
  auto plot = [&](S64 m, S64 n) {
    if (xMajor) {
      G_PIXEL_vPut(pDest, static_cast<PIXEL>(m), static_cast<PIXEL>(n), color);
    } else {
      G_PIXEL_vPut(pDest, static_cast<PIXEL>(n), static_cast<PIXEL>(m), color);
    }
  };

  plot(m1, n1);
  plot(m2, n2);
  // With a below 2 no pixel lies between the two ends.
  if (a < 2) return;

  // Two pixels from each end per step, mirrored about the middle; the
  // decision value picks one of three patterns for each pair.
  S64 x1 = m1, y1 = n1, x2 = m2, y2 = n2;
  // The a - 1 inner pixels are set four per step, with 0 to 3 left for the tail. For a = 12 there
  // are 11: two steps and a rest of 3.
  const S64 steps = (a - 1) / 4;
  const S64 rest = (a - 1) % 4;
  const S64 incr2 = 4 * b - 2 * a;
  S64 d;
  // From (0,0) to (9,3), a = 9, b = 3 and d starts at 3. As 3 < 2b = 6, the first step sets (1,0),
  // (2,1), (8,3) and (7,2), and d becomes -3. The second is flat: (3,1), (4,1), (6,2) and (5,2).
  if (incr2 < 0) {
    // Slope below one half: pairs are flat, or step once.
    d = 4 * b - a;
    for (S64 k = 0; k < steps; ++k) {
      if (d < 0) {
        plot(x1 + 1, y1);
        plot(x1 + 2, y1);
        plot(x2 - 1, y2);
        plot(x2 - 2, y2);
        d += 4 * b;
      } else {
        if (d < 2 * b) {
          plot(x1 + 1, y1);
          plot(x1 + 2, y1 += step);
          plot(x2 - 1, y2);
          plot(x2 - 2, y2 -= step);
        } else {
          plot(x1 + 1, y1 += step);
          plot(x1 + 2, y1);
          plot(x2 - 1, y2 -= step);
          plot(x2 - 2, y2);
        }
        d += incr2;
      }
      x1 += 2;
      x2 -= 2;
    }
    // The tail reads the same decision value but leaves x1 and y1 alone, as nothing follows it.
    // The third pixel comes from the second end.
    if (rest == 0) return;
    if (d < 0) {
      plot(x1 + 1, y1);
      if (rest > 1) plot(x1 + 2, y1);
      if (rest > 2) plot(x2 - 1, y2);
    } else if (d < 2 * b) {
      plot(x1 + 1, y1);
      if (rest > 1) plot(x1 + 2, y1 + step);
      if (rest > 2) plot(x2 - 1, y2);
    } else {
      plot(x1 + 1, y1 + step);
      if (rest > 1) plot(x1 + 2, y1 + step);
      if (rest > 2) plot(x2 - 1, y2 - step);
    }
  } else {
    // Slope of one half or more: pairs step once, or twice (diagonal).
    d = 4 * b - 3 * a;
    for (S64 k = 0; k < steps; ++k) {
      // On an exact diagonal with a = b = 5, d starts at 5 and grows by 4 * (b - a) = 0, so each
      // pair steps twice.
      if (d > 0) {
        plot(x1 + 1, y1 += step);
        plot(x1 + 2, y1 += step);
        plot(x2 - 1, y2 -= step);
        plot(x2 - 2, y2 -= step);
        d += 4 * (b - a);
      } else {
        if (d < 2 * (b - a)) {
          plot(x1 + 1, y1);
          plot(x1 + 2, y1 += step);
          plot(x2 - 1, y2);
          plot(x2 - 2, y2 -= step);
        } else {
          plot(x1 + 1, y1 += step);
          plot(x1 + 2, y1);
          plot(x2 - 1, y2 -= step);
          plot(x2 - 2, y2);
        }
        d += incr2;
      }
      x1 += 2;
      x2 -= 2;
    }
    if (rest == 0) return;
    if (d > 0) {
      plot(x1 + 1, y1 + step);
      if (rest > 1) plot(x1 + 2, y1 + 2 * step);
      if (rest > 2) plot(x2 - 1, y2 - step);
    } else if (d < 2 * (b - a)) {
      plot(x1 + 1, y1);
      if (rest > 1) plot(x1 + 2, y1 + step);
      if (rest > 2) plot(x2 - 1, y2);
    } else {
      // From (0,0) to (4,2) there are no full steps and d = -4 equals 2 * (b - a). The tail sets
      // (1,1), (2,1) and (3,2).
      plot(x1 + 1, y1 + step);
      if (rest > 1) plot(x1 + 2, y1 + step);
      // Exactly on the boundary the middle pixel of the second end stays.
      if (rest > 2) plot(x2 - 1, d == 2 * (b - a) ? y2 : y2 - step);
    }
  }
}
