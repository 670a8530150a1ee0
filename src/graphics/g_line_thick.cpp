/*
 * Builds a thick line from parallel copies of the one-pixel line, each drawn and clipped by
 * G_LINE_vDraw.
 */
#include <cmath>
#include <cstdlib>

#include "graphics/g_line.h"

void G_LINE_vDrawThick(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 thickness) {
  if (thickness == 0) return;
  G_LINE_vDraw(pDest, color, pStart, pEnd);
  // Coincident ends must stop here, as the division below would be 0 / 0.
  if (thickness == 1 || (pStart->x == pEnd->x && pStart->y == pEnd->y)) return;

  const double dx = static_cast<double>(pEnd->x) - pStart->x;
  const double dy = static_cast<double>(pEnd->y) - pStart->y;
  const double h = std::sqrt(dx * dx + dy * dy);
  // n parallel lines, offset along the minor axis, cover a perpendicular
  // width of about the thickness.
  const bool alongX = std::fabs(dy) > std::fabs(dx);
  // Thickness 3 over dx = dy = 10 gives 3 * 14.14 / 10, cut to 4, so the offsets run from -2 to 1;
  // a horizontal line gives 3, from -1 to 1.
  const S32 n = static_cast<S32>(thickness * h / (alongX ? std::fabs(dy) : std::fabs(dx)));
  const S32 lo = (n % 2 != 0) ? -(n - 1) / 2 : -n / 2;
  const S32 hi = (n % 2 != 0) ? (n - 1) / 2 : n / 2 - 1;
  for (S32 off = lo; off <= hi; ++off) {
    if (off == 0) continue;
    POINT s = *pStart;
    POINT e = *pEnd;
    if (alongX) {
      s.x += off;
      e.x += off;
    } else {
      s.y += off;
      e.y += off;
    }
    G_LINE_vDraw(pDest, color, &s, &e);
  }
}
