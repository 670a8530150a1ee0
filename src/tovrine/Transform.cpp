/*
 * Computes the coefficients of an affine map and of its inverse together, so that mapping a point
 * either way needs no further solving. The tie-point constructor writes both in closed form, and
 * RootTransform goes through it; the three-point constructor runs calcParameters twice, the second
 * time with sources and destinations exchanged.
 */
#include "tovrine/Transform.h"

#include "tovrine/WebMercator.h"

#include <cmath>

namespace DuzLib {

QString KPoint::ToString() const { return QStringLiteral("(%1, %2)").arg(X).arg(Y); }

QString TiePoint::ToString() const { return QStringLiteral("[%1, %2]").arg(Source.ToString(), Dest.ToString()); }

Transform::Transform(TiePoint tie, double angle, double scaleFactor) {
  const double s = scaleFactor;
  const double c = std::cos(angle);
  const double n = std::sin(angle);
  const double sx = tie.Source.X;
  const double sy = tie.Source.Y;
  const double dx = tie.Dest.X;
  const double dy = tie.Dest.Y;
  forwardParams = TransformParameters(TransformCoefficients(s * c, -s * n, dx - s * c * sx + s * n * sy),
                                      TransformCoefficients(s * n, s * c, dy - s * n * sx - s * c * sy));
  // The inverse turns by -angle and divides by the scale, so scaleFactor must not be 0. The
  // constant terms bring tie.Dest back to tie.Source.
  inverseParams = TransformParameters(TransformCoefficients(c / s, n / s, sx - (c / s) * dx - (n / s) * dy),
                                      TransformCoefficients(std::sin(-angle) / s, c / s, sy + (n / s) * dx - (c / s) * dy));
}

// The destinations act as sources for the inverse, so they must not be collinear either.
Transform::Transform(KPoint source1, KPoint source2, KPoint source3, KPoint dest1, KPoint dest2, KPoint dest3)
    : forwardParams(calcParameters(source1, source2, source3, dest1, dest2, dest3)),
      inverseParams(calcParameters(dest1, dest2, dest3, source1, source2, source3)) {}

Transform Transform::RootTransform(int width, int height, double centerEast, double centerNorth, double angle,
                                   double mpp) {
  constexpr double ec = WebMercator::ec;
  constexpr double halfEC = WebMercator::halfEC;
  // North is subtracted because root y grows southward. A centre of (0, 0) ties the frame's middle
  // to (0.5, 0.5).
  return Transform(TiePoint(width * 0.5, height * 0.5, (centerEast + halfEC) / ec, (halfEC - centerNorth) / ec), angle,
                   mpp / ec);
}

namespace {

// A, B and C with d_i = A x_i + B y_i + C, eliminated against point 3.
TransformCoefficients solve(KPoint p1, KPoint p2, KPoint p3, double d1, double d2, double d3) {
  double b;
  // With equal x, A drops out of the difference of points 1 and 3, and r would divide by zero.
  // Points (0,0), (1,0), (0,1) with d of 5, 7, 8 give b = 3 here, then q = 1, a = 2 and c = 5.
  if (p1.X == p3.X) {
    b = (d3 - d1) / (p3.Y - p1.Y);
  } else {
    const double r = (p2.X - p3.X) / (p1.X - p3.X);
    b = ((d2 - d3) - (d1 - d3) * r) / ((p2.Y - p3.Y) - (p1.Y - p3.Y) * r);
  }
  double a;
  if (p1.Y == p3.Y) {
    a = (d3 - d1) / (p3.X - p1.X);
  } else {
    const double q = (p2.Y - p3.Y) / (p1.Y - p3.Y);
    a = ((d2 - d3) - (d1 - d3) * q) / ((p2.X - p3.X) - (p1.X - p3.X) * q);
  }
  const double c = d1 - b * p1.Y - a * p1.X;
  return TransformCoefficients(a, b, c);
}

}  // namespace

TransformParameters Transform::calcParameters(KPoint source1, KPoint source2, KPoint source3, KPoint dest1,
                                              KPoint dest2, KPoint dest3) {
  return TransformParameters(solve(source1, source2, source3, dest1.X, dest2.X, dest3.X),
                             solve(source1, source2, source3, dest1.Y, dest2.Y, dest3.Y));
}

}  // namespace DuzLib
