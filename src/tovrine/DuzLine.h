// Small planar helpers in double precision: a point (DuzVertex), a segment
// with intersection, closest point and distance (DuzLine), and a vertex ring
// with an even-odd point-in-polygon test (DuzPolygon).
#pragma once

#include <QPointF>
#include <QString>

#include <vector>

namespace DuzLib {

enum IntersectType {
  NoIntersection = 0,
  BoundedIntersection = 1,
  UnboundedIntersection = 2,
};

enum FillRule {
  OddEvenFill = 0,
  WindingFill = 1,
};

// A point; a NaN coordinate makes it the invalid vertex.
class DuzVertex {
 public:
  DuzVertex(int x = 0, int y = 0) : m_x(x), m_y(y) {}
  DuzVertex(double x, double y) : m_x(x), m_y(y) {}
  explicit DuzVertex(QPointF point) : m_x(point.x()), m_y(point.y()) {}
  static DuzVertex InvalidVertex();

  double x() const { return m_x; }
  double y() const { return m_y; }
  double& rx() { return m_x; }
  double& ry() { return m_y; }
  void SetX(double x) { m_x = x; }
  void SetY(double y) { m_y = y; }
  bool IsValid() const;

  // Both coordinates exactly equal.
  bool Equals(double x, double y) const { return m_x == x && m_y == y; }
  bool operator==(const DuzVertex& other) const { return Equals(other.m_x, other.m_y); }
  DuzVertex operator-(const DuzVertex& other) const { return DuzVertex(m_x - other.m_x, m_y - other.m_y); }
  QPointF ToQPointF() const { return QPointF(m_x, m_y); }

  // Positive infinity from an invalid vertex.
  double Distance(double x, double y) const;
  double DistanceSquared(double x, double y) const;
  double DistanceSquared(const DuzVertex& other) const { return DistanceSquared(other.m_x, other.m_y); }
  QString ToString() const;

  double m_x;
  double m_y;
};

// A segment. The cached deltas always equal end minus start: whatever moves
// an end recomputes them.
class DuzLine {
 public:
  DuzLine() : DuzLine(0.0, 0.0, 0.0, 0.0) {}
  DuzLine(DuzVertex start, DuzVertex end);
  DuzLine(double startX, double startY, double endX, double endY);

  const DuzVertex& Start() const { return m_start; }
  const DuzVertex& End() const { return m_end; }
  void SetStartX(double x);
  void SetEndX(double x);
  double DeltaX() const { return m_deltaX; }
  double DeltaY() const { return m_deltaY; }
  // The bearing (radians, 0 along +y, positive towards +x) and its negation,
  // worked out on first use.
  double DirectionTo();
  double DirectionFrom();

  // Where the two segments cross, both closed. Parallel segments give
  // NoIntersection, crossing lines beyond either segment
  // UnboundedIntersection; both leave (NaN, NaN) in the point.
  IntersectType intersect(const DuzLine& other, DuzVertex& intersectionPoint) const;
  // The point of the segment nearest to vertex.
  DuzVertex Closest(const DuzVertex& vertex) const;
  double Distance(double x, double y) const;
  double Distance(const DuzVertex& vertex) const { return Distance(vertex.m_x, vertex.m_y); }
  double DistanceSquared(double x, double y) const;
  double DistanceSquared(const DuzVertex& vertex) const { return DistanceSquared(vertex.m_x, vertex.m_y); }
  // Distance from point to the segment start-end.
  static double Distance(const DuzVertex& point, const DuzVertex& start, const DuzVertex& end);

  // The side of the line through the segment a point lies on, seen along
  // the segment in a frame whose y grows upward; points on the line are on
  // neither side.
  bool LeftOf(double x, double y) const { return Side(x, y) > 0.0; }
  bool LeftOf(const DuzVertex& point) const { return LeftOf(point.m_x, point.m_y); }
  bool RightOf(double x, double y) const { return Side(x, y) < 0.0; }
  bool RightOf(const DuzVertex& point) const { return RightOf(point.m_x, point.m_y); }

  DuzVertex m_start;
  DuzVertex m_end;
  double m_deltaX;
  double m_deltaY;
  double m_directionTo;
  double m_directionFrom;

 private:
  void calculateDirections();
  void Recompute();
  double Side(double x, double y) const;
  // The parameter of the nearest point, clamped to 0..1; 0 for a segment of
  // no length.
  double NearestT(double x, double y) const;
};

// A vertex ring, expected closed (last point equal to the first).
class DuzPolygon {
 public:
  DuzPolygon() = default;
  void push_back(const DuzVertex& vertex) { m_points.push_back(vertex); }
  // The point at index, by value; the invalid vertex past the end.
  DuzVertex operator[](unsigned int index) const;
  void clear() { m_points.clear(); }
  int count() const { return static_cast<int>(m_points.size()); }
  bool isClosed() const { return !m_points.empty() && m_points.front() == m_points.back(); }
  // Even-odd test; a point on an edge is inside. Rings of 3 points or fewer
  // hold nothing. WindingFill throws "Not supported!".
  bool containsPoint(const DuzVertex& point, FillRule rule) const;

  std::vector<DuzVertex> m_points;
};

}  // namespace DuzLib
