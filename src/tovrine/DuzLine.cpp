/*
 * Computes intersections, nearest points, distances, sides and polygon containment in double
 * precision. A line stores its end-minus-start deltas, which the constructors and setters refresh
 * through Recompute and the other calculations read as they are. Closest and both distance methods
 * start from NearestT, intersect and Side from Cross, and containsPoint builds a ray as a DuzLine
 * and counts what intersect reports for the edges. NaN marks both an invalid vertex and a
 * direction not worked out yet.
 */
#include "tovrine/DuzLine.h"

#include "tovrine/DuzException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DuzLib {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Positive when (c, d) is turned counterclockwise from (a, b) with y upward, zero when the two are
// parallel or either has no length.
double Cross(double a, double b, double c, double d) { return a * d - b * c; }

}  // namespace

// ---- DuzVertex ----------------------------------------------------------------------

DuzVertex DuzVertex::InvalidVertex() { return DuzVertex(kNaN, kNaN); }

bool DuzVertex::IsValid() const { return !std::isnan(m_x) && !std::isnan(m_y); }

double DuzVertex::Distance(double x, double y) const {
  if (!IsValid()) return std::numeric_limits<double>::infinity();
  return std::sqrt(DistanceSquared(x, y));
}

double DuzVertex::DistanceSquared(double x, double y) const {
  if (!IsValid()) return std::numeric_limits<double>::infinity();
  const double dx = x - m_x;
  const double dy = y - m_y;
  return dx * dx + dy * dy;
}

QString DuzVertex::ToString() const { return QStringLiteral("(%1, %2)").arg(m_x).arg(m_y); }

// ---- DuzLine ------------------------------------------------------------------------

DuzLine::DuzLine(DuzVertex start, DuzVertex end) : m_start(start), m_end(end) { Recompute(); }

DuzLine::DuzLine(double startX, double startY, double endX, double endY)
    : DuzLine(DuzVertex(startX, startY), DuzVertex(endX, endY)) {}

void DuzLine::Recompute() {
  m_deltaX = m_end.m_x - m_start.m_x;
  m_deltaY = m_end.m_y - m_start.m_y;
  // A moved end makes the cached directions stale, so they are dropped here; DirectionTo and
  // DirectionFrom recompute when they find NaN.
  m_directionTo = kNaN;
  m_directionFrom = kNaN;
}

void DuzLine::SetStartX(double x) {
  m_start.m_x = x;
  Recompute();
}

void DuzLine::SetEndX(double x) {
  m_end.m_x = x;
  Recompute();
}

void DuzLine::calculateDirections() {
  // Delta x goes first, which measures the angle from +y: the line from (0, 0) to (1, 0) gets pi/2
  // here and -pi/2 in m_directionFrom.
  m_directionTo = std::atan2(m_deltaX, m_deltaY);
  m_directionFrom = std::atan2(-m_deltaX, m_deltaY);
}

double DuzLine::DirectionTo() {
  if (std::isnan(m_directionTo)) calculateDirections();
  return m_directionTo;
}

double DuzLine::DirectionFrom() {
  if (std::isnan(m_directionFrom)) calculateDirections();
  return m_directionFrom;
}

IntersectType DuzLine::intersect(const DuzLine& other, DuzVertex& intersectionPoint) const {
  // Solves start + t * delta = other.start + u * other.delta. For (0, 0)-(4, 0) against (1,
  // -1)-(1, 1) the denominator is 4 * 2 - 0 * 0 = 8, t = 2 / 8 = 0.25 and u = 4 / 8 = 0.5, so they
  // meet at (1, 0).
  const double denominator = Cross(m_deltaX, m_deltaY, other.m_deltaX, other.m_deltaY);
  intersectionPoint = DuzVertex::InvalidVertex();
  // Zero also covers collinear overlap and segments of no length, and must leave before the
  // divisions.
  if (denominator == 0.0) return NoIntersection;
  const double ox = other.m_start.m_x - m_start.m_x;
  const double oy = other.m_start.m_y - m_start.m_y;
  const double t = Cross(ox, oy, other.m_deltaX, other.m_deltaY) / denominator;
  if (t < 0.0 || t > 1.0) return UnboundedIntersection;
  const double u = Cross(ox, oy, m_deltaX, m_deltaY) / denominator;
  if (u < 0.0 || u > 1.0) return UnboundedIntersection;
  intersectionPoint = DuzVertex(m_start.m_x + t * m_deltaX, m_start.m_y + t * m_deltaY);
  return BoundedIntersection;
}

double DuzLine::NearestT(double x, double y) const {
  const double lengthSquared = m_deltaX * m_deltaX + m_deltaY * m_deltaY;
  if (lengthSquared == 0.0) return 0.0;
  const double t = ((x - m_start.m_x) * m_deltaX + (y - m_start.m_y) * m_deltaY) / lengthSquared;
  // Clamping yields exactly 0.0 or 1.0 beyond the ends, which lets the callers compare t with ==
  // and use the stored end instead of a rounded one.
  return t <= 0.0 ? 0.0 : (t >= 1.0 ? 1.0 : t);
}

DuzVertex DuzLine::Closest(const DuzVertex& vertex) const {
  const double t = NearestT(vertex.m_x, vertex.m_y);
  if (t == 0.0) return m_start;
  if (t == 1.0) return m_end;
  return DuzVertex(m_start.m_x + t * m_deltaX, m_start.m_y + t * m_deltaY);
}

double DuzLine::DistanceSquared(double x, double y) const {
  const double t = NearestT(x, y);
  if (t == 0.0) return m_start.DistanceSquared(x, y);
  if (t == 1.0) return m_end.DistanceSquared(x, y);
  const DuzVertex p(m_start.m_x + t * (m_end.m_x - m_start.m_x), m_start.m_y + t * (m_end.m_y - m_start.m_y));
  return p.DistanceSquared(x, y);
}

double DuzLine::Distance(double x, double y) const {
  const double t = NearestT(x, y);
  if (t == 0.0) return m_start.Distance(x, y);
  if (t == 1.0) return m_end.Distance(x, y);
  return std::sqrt(DistanceSquared(x, y));
}

double DuzLine::Distance(const DuzVertex& point, const DuzVertex& start, const DuzVertex& end) {
  return DuzLine(start, end).Distance(point);
}

double DuzLine::Side(double x, double y) const {
  return Cross(m_deltaX, m_deltaY, x - m_start.m_x, y - m_start.m_y);
}

// ---- DuzPolygon ---------------------------------------------------------------------

DuzVertex DuzPolygon::operator[](unsigned int index) const {
  return index < m_points.size() ? m_points[index] : DuzVertex::InvalidVertex();
}

bool DuzPolygon::containsPoint(const DuzVertex& point, FillRule rule) const {
  // A closed triangle already has 4 points. This test comes before the fill rule's, so a small
  // ring returns false even for WindingFill.
  if (m_points.size() <= 3) return false;
  if (rule == WindingFill) throw DuzNotImplementedException("Not supported!");
  const double px = point.m_x;
  const double py = point.m_y;
  // The ray starts 1 left of the ring's leftmost vertex. Started left of the
  // first vertex only and moved left as vertices further left came up, it
  // would run backwards for a point left of that start, count the edges
  // between the two, and make the answer depend on where the ring starts.
  double left = m_points.front().m_x;
  for (const DuzVertex& v : m_points) left = std::min(left, v.m_x);
  const DuzLine ray(left - 1.0, py, px, py);
  int count = 0;
  // Edges join consecutive points and none is added from last to first, so the ring must repeat
  // its first point.
  for (std::size_t i = 1; i < m_points.size(); ++i) {
    const DuzVertex& from = m_points[i - 1];
    const DuzVertex& to = m_points[i];
    DuzVertex crossing;
    // The ray has no delta y, so horizontal edges are parallel to it and skipped, and a crossing's
    // y is exactly py.
    if (ray.intersect(DuzLine(from, to), crossing) != BoundedIntersection) continue;
    if (crossing.Equals(px, py)) return true;
    // A crossing at the end of the edge with the larger y is not counted: a
    // vertex where the ring turns up or down counts 0 or 2, one on a
    // monotone side once.
    const DuzVertex& upper = from.m_y > to.m_y ? from : to;
    if (crossing == upper) continue;
    ++count;
  }
  // For the square from (0, 0) to (4, 4), the ray to (2, 2) crosses just the left edge, count 1,
  // inside; the ray to (6, 2) crosses two edges, outside.
  return (count % 2) == 1;
}

}  // namespace DuzLib
