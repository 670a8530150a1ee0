/*
 * Traces one eighth of a circle and mirrors every step into all eight octants. G_ARC_vDraw first
 * gives each octant a condition and turns the two angles into pixel bounds; arc_plot then uses
 * both to decide which mirrored points reach G_PIXEL_vPut. The conditions must be complete before
 * the trace starts, because it visits the octants together, not from start to end.
 */
#include "graphics/g_arc.h"

#include <array>
#include <cmath>

#include "graphics/g_pixel.h"

namespace {

// Slightly below pi / 180, and the bounds are truncated, so the digits matter: centre 100, radius
// 10 and 30 degrees give a y bound of 104, not 105.
constexpr double kRadiansPerDegree = 0.017453;
constexpr U32 kRadiusLimit = 1u << 30;

}  // namespace

void arc_plot(BITMAP* pDest, S32 x, S32 y, S32 test_var, ARC_CONDITIONS type, COLOR color, S32 start_test,
              S32 end_test) {
  bool draw = false;
  switch (type) {
    case NO_PART:
      break;
    case STARTS_HERE:
      draw = test_var >= start_test;
      break;
    case ENTIRELY_FILLED:
      draw = true;
      break;
    case ENDS_HERE:
      draw = test_var <= end_test;
      break;
    case ALL_HERE:
      draw = start_test <= test_var && test_var <= end_test;
      break;
    // The arc leaves this octant and re-enters it, so only the gap between end and start is
    // dropped.
    case STARTS_ENDS_HERE:
      draw = test_var <= end_test || test_var >= start_test;
      break;
  }
  if (draw) G_PIXEL_vPut(pDest, x, y, color);
}

void G_ARC_vDraw(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Radius, float fStartAngle, float fEndAngle) {
  if (fStartAngle < 0.0f || fEndAngle < 0.0f) return;
  while (fStartAngle >= 360.0f) fStartAngle -= 360.0f;
  while (fEndAngle >= 360.0f) fEndAngle -= 360.0f;
  if (u32Radius == 0 || u32Radius >= kRadiusLimit) return;

  // Octant k covers [45k, 45k + 45) degrees.
  const int startOctant = static_cast<int>(fStartAngle) / 45;
  const int endOctant = static_cast<int>(fEndAngle) / 45;
  std::array<ARC_CONDITIONS, 8> cond{};
  cond.fill(NO_PART);
  if (startOctant == endOctant) {
    // Start 50 and end 80 stay inside octant 1; start 80 and end 50 go the long way round, through
    // every other octant.
    if (fEndAngle >= fStartAngle) {
      cond[startOctant] = ALL_HERE;
    } else {
      cond.fill(ENTIRELY_FILLED);
      cond[startOctant] = STARTS_ENDS_HERE;
    }
  } else {
    cond[startOctant] = STARTS_HERE;
    cond[endOctant] = ENDS_HERE;
    for (int k = (startOctant + 1) % 8; k != endOctant; k = (k + 1) % 8) cond[k] = ENTIRELY_FILLED;
  }

  const S32 cx = pCenter->x;
  const S32 cy = pCenter->y;
  const double r = u32Radius;
  const double start = fStartAngle * kRadiansPerDegree;
  const double end = fEndAngle * kRadiansPerDegree;
  const S32 xs = static_cast<S32>(std::trunc(cx + r * std::cos(start)));
  const S32 ys = static_cast<S32>(std::trunc(cy + r * std::sin(start)));
  const S32 xe = static_cast<S32>(std::trunc(cx + r * std::cos(end)));
  const S32 ye = static_cast<S32>(std::trunc(cy + r * std::sin(end)));

  // Half-pixel outline trace; the test value of each octant is the
  // coordinate that grows with the angle inside it.
  S64 p = 0;
  S64 q = 2 * static_cast<S64>(u32Radius);
  S64 e = -q;
  while (p <= q) {
    const S32 i = static_cast<S32>(p >> 1);
    const S32 j = static_cast<S32>(q >> 1);
    // Where a coordinate falls as the angle grows, it and its bounds are negated, so arc_plot can
    // compare in one direction.
    arc_plot(pDest, cx + j, cy + i, cy + i, cond[0], color, ys, ye);
    arc_plot(pDest, cx + i, cy + j, -(cx + i), cond[1], color, -xs, -xe);
    arc_plot(pDest, cx - i, cy + j, -(cx - i), cond[2], color, -xs, -xe);
    arc_plot(pDest, cx - j, cy + i, -(cy + i), cond[3], color, -ys, -ye);
    arc_plot(pDest, cx - j, cy - i, -(cy - i), cond[4], color, -ys, -ye);
    arc_plot(pDest, cx - i, cy - j, cx - i, cond[5], color, xs, xe);
    arc_plot(pDest, cx + i, cy - j, cx + i, cond[6], color, xs, xe);
    arc_plot(pDest, cx + j, cy - i, cy - i, cond[7], color, ys, ye);
    // e stays equal to p * p + q * q - 4 * r * r - 2 * r; once it is positive, q moves one half
    // pixel inwards.
    e += 2 * p + 1;
    p += 1;
    if (e > 0) {
      e -= 2 * q - 1;
      q -= 1;
    }
  }
}
