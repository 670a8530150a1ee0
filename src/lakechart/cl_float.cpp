/*
 * Gives rounding, distances and direction angles for points in the plane. The int and DPOINT forms
 * pass their coordinates to LDIST or LGETAZ, and LGETAZ brings the atan2 result into range through
 * BTWNTWOPI.
 */
#include "lakechart/cl_float.h"

#include <climits>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

int ININT(double x) {
  // The cast below truncates toward zero, so the half is added away from zero: −2.5 becomes −3.0,
  // then −3.
  const double r = x >= 0 ? x + 0.5 : x - 0.5;
  // Beyond an int (or not a number) the nearest end stands for it.
  if (!(r > static_cast<double>(INT_MIN) - 1.0)) return INT_MIN;
  if (!(r < static_cast<double>(INT_MAX) + 1.0)) return INT_MAX;
  return static_cast<int>(r);
}

int iSign(const double* p) { return *p < 0 ? -1 : 1; }

double BTWNTWOPI(double a) {
  // fmod keeps the sign of a, hence the added turn: −π/2 gives 3π/2.
  if (a < 0) return std::fmod(a, kTwoPi) + kTwoPi;
  if (a == 0) return 0;
  return std::fmod(a, kTwoPi);
}

double LTWOPI(double a) { return BTWNTWOPI(a); }

double LDIST(double x1, double y1, double x2, double y2) {
  return std::sqrt((y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2));
}

double distpd(const DPOINT* p1, const DPOINT* p2) { return LDIST(p1->x, p1->y, p2->x, p2->y); }

double distp(int x1, int y1, int x2, int y2) { return LDIST(x1, y1, x2, y2); }

double LGETAZ(double x1, double y1, double x2, double y2) { return BTWNTWOPI(std::atan2(y2 - y1, x2 - x1)); }

double getazmd(const DPOINT* p1, const DPOINT* p2) { return LGETAZ(p1->x, p1->y, p2->x, p2->y); }

double getazm(int x1, int y1, int x2, int y2) { return LGETAZ(x1, y1, x2, y2); }

int GetAZMInDegrees(const DPOINT* p1, const DPOINT* p2) { return ININT(getazmd(p1, p2) * 57.29577951308232); }

double DeltaAZ(double a, double b) {
  // One turn of correction is enough only while a and b both lie in 0 … 2π: from 6.2 to 0.1, d is
  // −6.1 and becomes about 0.18.
  double d = b - a;
  if (d < -M_PI) {
    d += kTwoPi;
  } else if (d > M_PI) {
    d -= kTwoPi;
  }
  return d;
}

void inewpt(CL_POINT* out, int x, int y, double angle, double dist) {
  out->x = ININT(x + std::cos(angle) * dist);
  out->y = ININT(y + std::sin(angle) * dist);
}

void dnewpt(DPOINT* out, const DPOINT* p, double angle, double dist) {
  out->x = p->x + std::cos(angle) * dist;
  out->y = p->y + std::sin(angle) * dist;
}
