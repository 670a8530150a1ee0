// Lines of the pen: solid or dashed, one pixel or the pen's pixel size.
#include <algorithm>
#include <cstdlib>

#include "vendorkit/gr_graphics.h"
#include "vendorkit/gr_pen_record.h"

namespace {

// Dash masks of pattern 49 by pattern index, the first step in bit 7.
constexpr U8 kDashes[] = {0xF0, 0xCC, 0xFC};

// The dash mask of the pen: one bit a step, the first step in bit 7; all
// steps on while no dashed pattern is on.
U8 dash_mask(const GR_CONTEXT& gc) {
  if (gc.patternOn == FALSE || gc.patternType != GR_PATTERN_DASHED) return 0xFF;
  return kDashes[gc.patternIndex % (sizeof kDashes)];
}

// The pixels x0..x1 by y0..y1 (any order), cut to the clip area. A pen
// square is size x size pixels about its point, the extra pixel of an even
// size to the left and below.
void box(const GR_CONTEXT& gc, S64 x0, S64 x1, S64 y0, S64 y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max<S64>(x0, gc.clipLeft);
  x1 = std::min<S64>(x1, gc.clipRight);
  y0 = std::max<S64>(y0, gc.clipBottom);
  y1 = std::min<S64>(y1, gc.clipTop);
  if (x0 > x1 || y0 > y1) return;
  for (S64 y = y0; y <= y1; ++y) {
    COLOR* row = gc.pixels + static_cast<size_t>(gc.height - 1 - y) * static_cast<size_t>(gc.width);
    std::fill(row + x0, row + x1 + 1, gc.rgb);
  }
}

using I128 = __int128;

// One axis of the walk: the offset from the start at step i is i x d / n
// rounded to the nearest pixel, halves away from zero, that is
// sign(d) x floor((2 i |d| + n) / 2n). The quotient and its remainder are
// carried from step to step, so only the first step divides.
struct Axis {
  S64 quotient = 0;
  S64 remainder = 0;
  S64 increment = 0;  // 2 |d|, at most 2n: at most one carry a step
  S64 divisor = 1;    // 2n
  bool negative = false;

  Axis(S64 d, S64 n, S64 i) : increment(2 * std::llabs(d)), divisor(2 * n), negative(d < 0) {
    // 2 i |d| + n reaches 2^65 on the longest lines.
    const I128 numerator = I128{i} * increment + n;
    quotient = static_cast<S64>(numerator / divisor);
    remainder = static_cast<S64>(numerator % divisor);
  }
  S64 offset() const { return negative ? -quotient : quotient; }
  void step() {
    remainder += increment;
    if (remainder >= divisor) {
      remainder -= divisor;
      ++quotient;
    }
  }
  // The last step from i on whose offset keeps a coordinate start + offset
  // within [low, high], given that step i does; the walk only moves away
  // from one of the two.
  S64 last_within(S64 n, S64 start, S64 low, S64 high) const {
    if (increment == 0) return n;
    const S64 room = negative ? start - low : high - start;  // the largest |offset| allowed
    // floor((2 i |d| + n) / 2n) <= room  <=>  i <= ((room + 1) 2n - n - 1) / 2|d|
    const I128 bound = (I128{room} + 1) * divisor - n - 1;
    return static_cast<S64>(std::min<I128>(bound / increment, n));
  }
};

// Puts `steps` pen squares of SIZE (0: of `size`) along the walk, the first
// with its lower-left pixel at p, none of them clipped; a SOLID walk puts
// every step (its mask is all ones). On the line's major axis (X_MAJOR: x)
// the increment is the divisor, so that axis moves every step and only the
// other one carries.
template <int SIZE, bool SOLID, bool X_MAJOR>
void unclipped_walk(COLOR* p, std::ptrdiff_t width, COLOR rgb, U8 mask, U32 step, const Axis& ax, const Axis& ay,
                S64 steps, std::ptrdiff_t move_x, std::ptrdiff_t move_y, SINT size = SIZE) {
  S64 rx = ax.remainder, ry = ay.remainder;
  const S64 ix = ax.increment, iy = ay.increment, divisor = ax.divisor;
  for (S64 k = 0; k < steps; ++k, ++step) {
    if (SOLID || (mask & (0x80u >> (step % 8))) != 0) {
      if constexpr (SIZE == 1) {
        p[0] = rgb;
      } else if constexpr (SIZE == 2) {
        p[0] = rgb;
        p[1] = rgb;
        p[-width] = rgb;
        p[1 - width] = rgb;
      } else {
        COLOR* row = p;
        for (SINT r = 0; r < size; ++r, row -= width) std::fill(row, row + size, rgb);
      }
    }
    if constexpr (X_MAJOR) {
      ry += iy;
      const bool cy = ry >= divisor;  // as likely as not: no branch
      ry -= cy ? divisor : 0;
      p += move_x + (cy ? move_y : 0);
    } else {
      rx += ix;
      const bool cx = rx >= divisor;
      rx -= cx ? divisor : 0;
      p += (cx ? move_x : 0) + move_y;
    }
  }
  (void)rx;
  (void)ry;
}

// The walk of the pen's size, dash form and major axis.
template <int SIZE, bool SOLID>
void walk_of(bool x_major, COLOR* p, std::ptrdiff_t width, COLOR rgb, U8 mask, U32 step, const Axis& ax,
             const Axis& ay, S64 steps, std::ptrdiff_t move_x, std::ptrdiff_t move_y, SINT size) {
  (x_major ? unclipped_walk<SIZE, SOLID, true> : unclipped_walk<SIZE, SOLID, false>)(p, width, rgb, mask, step, ax, ay,
                                                                                     steps, move_x, move_y, size);
}

// The part [t0, t1] of the step range 0..n of the line that can reach the
// clip area widened by the pen, or false when none does.
bool visible_steps(const GR_CONTEXT& gc, S64 x0, S64 y0, S64 x1, S64 y1, SINT pen, S64 n, S64* first, S64* last) {
  const double lo[2] = {static_cast<double>(gc.clipLeft - pen - 1), static_cast<double>(gc.clipBottom - pen - 1)};
  const double hi[2] = {static_cast<double>(gc.clipRight + pen + 1), static_cast<double>(gc.clipTop + pen + 1)};
  const double p0[2] = {static_cast<double>(x0), static_cast<double>(y0)};
  const double d[2] = {static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)};
  double t0 = 0.0, t1 = 1.0;
  for (int a = 0; a < 2; ++a) {
    if (d[a] == 0.0) {
      if (p0[a] < lo[a] || p0[a] > hi[a]) return false;
      continue;
    }
    double ta = (lo[a] - p0[a]) / d[a], tb = (hi[a] - p0[a]) / d[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  *first = std::max<S64>(0, static_cast<S64>(t0 * static_cast<double>(n)) - 1);
  *last = std::min<S64>(n, static_cast<S64>(t1 * static_cast<double>(n)) + 1);
  return true;
}

}  // namespace

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y) {
  if (gc == nullptr || gc->pixels == nullptr) return VENDOR_ERR_ARGUMENT;
  GR_PEN_RECORD::note(GR_PEN_OP::DRAW_LINE, gc, x, y);
  const S64 x0 = gc->penX, y0 = gc->penY, x1 = x, y1 = y;
  gc->penX = x;
  gc->penY = y;
  const S64 dx = x1 - x0, dy = y1 - y0;
  const S64 n = std::max(std::llabs(dx), std::llabs(dy));
  const SINT size = gc->tool == 1 ? gc->pixelSize : 1;
  const U32 phase = gc->patternPhase;
  gc->patternPhase = phase + static_cast<U32>(n + 1);
  S64 first = 0, last = 0;
  if (!visible_steps(*gc, x0, y0, x1, y1, size, n, &first, &last)) return VENDOR_OK;
  if (n == 0) {
    const S64 lo = size / 2;
    if ((dash_mask(*gc) & (0x80u >> (phase % 8))) != 0) box(*gc, x0 - lo, x0 - lo + size - 1, y0 - lo, y0 - lo + size - 1);
    return VENDOR_OK;
  }
  // Step i lies at the start plus i/n of the way, rounded to the nearest
  // pixel; each step that is on puts the pen's square there. The steps whose
  // square lies wholly in the clip area are one stretch (both coordinates
  // move one way); its squares are put without clipping.
  const U8 mask = dash_mask(*gc);
  const S64 lo = size / 2;
  const S64 sx0 = x0 - lo, sy0 = y0 - lo;  // the lower-left pixel of the first square
  const S64 left = gc->clipLeft, right = S64{gc->clipRight} - size + 1;
  const S64 bottom = gc->clipBottom, upper = S64{gc->clipTop} - size + 1;
  auto inside = [&](const Axis& ax, const Axis& ay) {
    const S64 sx = sx0 + ax.offset(), sy = sy0 + ay.offset();
    return sx >= left && sx <= right && sy >= bottom && sy <= upper;
  };
  auto put_clipped = [&](U32 step, const Axis& ax, const Axis& ay) {
    if ((mask & (0x80u >> (step % 8))) == 0) return;
    const S64 sx = sx0 + ax.offset(), sy = sy0 + ay.offset();
    box(*gc, sx, sx + size - 1, sy, sy + size - 1);
  };
  Axis ax(dx, n, first), ay(dy, n, first);
  S64 i = first;
  U32 step = phase + static_cast<U32>(first);
  for (; i <= last && !inside(ax, ay); ++i, ++step, ax.step(), ay.step()) put_clipped(step, ax, ay);
  if (i > last) return VENDOR_OK;
  const S64 end = std::min({last, ax.last_within(n, sx0, left, right), ay.last_within(n, sy0, bottom, upper)});
  const S64 width = gc->width;
  COLOR* p = gc->pixels + static_cast<size_t>(gc->height - 1 - (sy0 + ay.offset())) * static_cast<size_t>(width) +
             static_cast<size_t>(sx0 + ax.offset());
  const std::ptrdiff_t move_x = dx < 0 ? -1 : 1, move_y = dy < 0 ? width : -width;
  const bool solid = mask == 0xFF;
  const bool x_major = std::llabs(dx) == n;
  switch (size) {
    case 1:
      (solid ? walk_of<1, true> : walk_of<1, false>)(x_major, p, width, gc->rgb, mask, step, ax, ay, end - i + 1, move_x,
                                                     move_y, 1);
      break;
    case 2:
      (solid ? walk_of<2, true> : walk_of<2, false>)(x_major, p, width, gc->rgb, mask, step, ax, ay, end - i + 1, move_x,
                                                     move_y, 2);
      break;
    default:
      (solid ? walk_of<0, true> : walk_of<0, false>)(x_major, p, width, gc->rgb, mask, step, ax, ay, end - i + 1, move_x,
                                                     move_y, size);
      break;
  }
  step += static_cast<U32>(end - i + 1);
  i = end + 1;
  if (i > last) return VENDOR_OK;
  Axis bx(dx, n, i), by(dy, n, i);
  for (; i <= last; ++i, ++step, bx.step(), by.step()) put_clipped(step, bx, by);
  return VENDOR_OK;
}
