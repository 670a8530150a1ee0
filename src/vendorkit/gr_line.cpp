// Lines of the pen: solid or dashed, one pixel or the pen's pixel size.
#include <algorithm>
#include <cstdlib>

#include "vendorkit/gr_graphics.h"
#include "vendorkit/gr_pen_record.h"
#include "vendorkit/gr_raster.h"

namespace {

// Dash masks of pattern 49 by pattern index, the first step in bit 7.
constexpr U8 kDashes[] = {0xF0, 0xCC, 0xFC};

bool dash_on(const GR_CONTEXT& gc, U32 step) {
  if (gc.patternOn == FALSE || gc.patternType != GR_PATTERN_DASHED) return true;
  const U8 mask = kDashes[gc.patternIndex % (sizeof kDashes)];
  return ((mask >> (7 - step % 8)) & 1) != 0;
}

void dot(const GR_CONTEXT& gc, SINT x, SINT y, SINT size) {
  if (size == 1) {
    vendor_kit::plot(gc, x, y, gc.rgb);
    return;
  }
  // The pen's square, centred on the point (the extra pixel of an even size
  // goes to the left and below).
  const SINT lo = size / 2;
  for (SINT dy = 0; dy < size; ++dy) vendor_kit::span(gc, x - lo, x - lo + size - 1, y - lo + dy, gc.rgb);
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
  // Step i lies at the start plus i/n of the way, rounded to the nearest pixel.
  for (S64 i = first; i <= last; ++i) {
    if (!dash_on(*gc, phase + static_cast<U32>(i))) continue;
    S64 px = x0, py = y0;
    if (n != 0) {
      const S64 ex = 2 * i * dx, ey = 2 * i * dy;
      px = x0 + (ex >= 0 ? (ex + n) / (2 * n) : -((-ex + n) / (2 * n)));
      py = y0 + (ey >= 0 ? (ey + n) / (2 * n) : -((-ey + n) / (2 * n)));
    }
    dot(*gc, static_cast<SINT>(px), static_cast<SINT>(py), size);
  }
  return VENDOR_OK;
}
