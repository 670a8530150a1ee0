// A planar affine transform kept with its inverse, built from one tie point
// with a rotation and a uniform scale (a similarity), or from three tie
// points (a general affine map). Values only; any thread may use them.
#pragma once

#include "tovrine/DuzLine.h"

#include <QPointF>
#include <QString>

namespace DuzLib {

struct KPoint {
  KPoint() = default;  // no values given: zeros
  KPoint(int x, int y) : X(x), Y(y) {}
  static KPoint New(double x, double y) {
    KPoint point;
    point.X = x;
    point.Y = y;
    return point;
  }
  // "(X, Y)", each number in Qt's shortest form: (1, 2.5).
  QString ToString() const;
  QPointF ToQPointF() const { return QPointF(X, Y); }
  DuzVertex ToDuzVertex() const { return DuzVertex(X, Y); }

  double X = 0.0;
  double Y = 0.0;
};

// One output coordinate: C + x * A + y * B.
struct TransformCoefficients {
  TransformCoefficients() = default;  // no values given: zeros
  TransformCoefficients(double a, double b, double c) : A(a), B(b), C(c) {}
  double Calculate(double x, double y) const { return C + x * A + y * B; }
  double Calculate(KPoint point) const { return Calculate(point.X, point.Y); }

  double A = 0.0;
  double B = 0.0;
  double C = 0.0;
};

struct TransformParameters {
  TransformParameters() = default;
  TransformParameters(TransformCoefficients x, TransformCoefficients y) : X(x), Y(y) {}
  KPoint Transform(double x, double y) const { return KPoint::New(X.Calculate(x, y), Y.Calculate(x, y)); }
  KPoint Transform(KPoint point) const { return Transform(point.X, point.Y); }

  TransformCoefficients X;
  TransformCoefficients Y;
};

// A point of the source plane and the point it stands for in the destination.
struct TiePoint {
  TiePoint() = default;  // no values given: zeros
  TiePoint(KPoint source, KPoint dest) : Source(source), Dest(dest) {}
  TiePoint(double sourceX, double sourceY, double destX, double destY)
      : Source(KPoint::New(sourceX, sourceY)), Dest(KPoint::New(destX, destY)) {}
  static TiePoint New(KPoint source, KPoint dest) { return TiePoint(source, dest); }
  static TiePoint New(double sourceX, double sourceY, double destX, double destY) {
    return TiePoint(sourceX, sourceY, destX, destY);
  }
  // "[(sx, sy), (dx, dy)]".
  QString ToString() const;

  KPoint Source;
  KPoint Dest;
};

class Transform {
 public:
  Transform() = default;  // no values given: maps everything to (0, 0)
  // Turns the plane by angle (radians, counter-clockwise with y up), scales
  // it by scaleFactor and moves tie.Source onto tie.Dest.
  Transform(TiePoint tie, double angle, double scaleFactor);
  // The affine map taking source i to dest i. The sources must not be
  // collinear: nothing checks, and such points give infinite coefficients.
  Transform(KPoint source1, KPoint source2, KPoint source3, KPoint dest1, KPoint dest2, KPoint dest3);

  // Frame pixels to root coordinates for a frame centred at (centerEast,
  // centerNorth) Web Mercator metres, turned by angle, at mpp metres per pixel.
  static Transform RootTransform(int width, int height, double centerEast, double centerNorth, double angle,
                                 double mpp);

  KPoint ToDest(KPoint point) const { return forwardParams.Transform(point); }
  KPoint ToDest(double x, double y) const { return forwardParams.Transform(x, y); }
  KPoint ToSource(KPoint point) const { return inverseParams.Transform(point); }

  static TransformParameters calcParameters(KPoint source1, KPoint source2, KPoint source3, KPoint dest1,
                                            KPoint dest2, KPoint dest3);

  TransformParameters forwardParams;
  TransformParameters inverseParams;
};

}  // namespace DuzLib
