/*
 * Does the arithmetic behind tile addresses: quadtree steps, conversions to root, pixel and Web
 * Mercator coordinates, and tests against a rectangle of tiles. Columns are stored unwrapped:
 * equality, ordering, hashing and ancestry tests wrap them into world copy 0, while corners,
 * distances and metres use them as stored, so copies of one tile compare equal yet lie apart.
 * Level changes are bit shifts, since one level down doubles both coordinates.
 */
#include "tovrine/DuzTileId.h"

#include "tovrine/DuzCoverage.h"
#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {

constexpr double kEquator = 40075016.68557849;
constexpr double kHalfEquator = 20037508.342789244;
constexpr int kTileUnits = 256;

bool WrapsAt(int level) { return level >= 0 && level <= DuzTileMaxLevel; }

// 2^level as a double; levels outside 0..30 are the caller's invalid ids.
double Scale(int level) { return WrapsAt(level) ? static_cast<double>(1 << level) : 1.0; }

// An arithmetic right shift that stays defined for any count.
int ShiftRight(int value, int count) {
  // The sign fill keeps rounding toward minus infinity: -5 shifted by 1 gives -3, and by 31 or
  // more gives -1.
  if (count <= 0) return value;
  return count >= 31 ? (value < 0 ? -1 : 0) : value >> count;
}

}  // namespace

int DuzTileId::normalizedCoord(int coord, int level) {
  if (!WrapsAt(level)) return coord;
  const int size = 1 << level;
  // The remainder takes the sign of coord, so size is added before the second modulo: at level 2,
  // -1 gives (4 - 1) % 4 = 3. At level 30 the sum peaks at 2^31 - 1, which still fits an int.
  return (size + coord % size) % size;
}

bool DuzTileId::operator==(const DuzTileId& other) const {
  return GetX(true) == other.GetX(true) && m_y == other.m_y && m_level == other.m_level;
}

bool DuzTileId::Equals(int x, int y, int level, bool normalize) const {
  const bool sameX = normalize ? normalizedCoord(x, level) == GetX(true) : x == m_x;
  return sameX && y == m_y && level == m_level;
}

bool DuzTileId::operator<(const DuzTileId& other) const {
  if (m_level != other.m_level) return m_level < other.m_level;
  if (GetX(true) != other.GetX(true)) return GetX(true) < other.GetX(true);
  return m_y < other.m_y;
}

UInt32 DuzTileId::Hash() const {
  return (static_cast<UInt32>(m_y) << 16) ^ (static_cast<UInt32>(GetX(true)) << 8) ^ static_cast<UInt32>(m_level);
}

DuzTileId DuzTileId::Child(Quadrant q) const {
  return DuzTileId(2 * m_x + (q & 1), 2 * m_y + ((q >> 1) & 1), m_level + 1);
}

DuzTileId DuzTileId::Parent() const {
  if (m_level <= 0) return DuzTileId();
  return DuzTileId(GetX(true) >> 1, m_y >> 1, m_level - 1);
}

Quadrant DuzTileId::GetRootQuadrant() const {
  if (m_level <= 0) throw DuzException("Cannot find quadrant of root tile");
  // Shifting by level - 1 leaves the top bit of each coordinate: (5, 2) at level 3 gives 1 + 2 * 0
  // = 1. The result stays in 0..3 only for a tile of world copy 0.
  return ShiftRight(m_x, m_level - 1) + 2 * ShiftRight(m_y, m_level - 1);
}

TileIdPtr DuzTileId::RelativeTileId(int levelCount) const {
  if (levelCount > m_level) throw DuzException("Invalid level adjustment");
  const int level = m_level - levelCount;
  // Keeps the low `level` bits, so (13, 6) at level 4 with levelCount 1 becomes (5, 6) at level 3.
  const int mask = WrapsAt(level) ? (1 << level) - 1 : -1;
  return TileIdPtr::create(m_x & mask, m_y & mask, level);
}

bool DuzTileId::isChild(const DuzTileId& target) const {
  const int d = target.m_level - m_level;
  if (d < 0) return false;
  return ShiftRight(target.GetX(true), d) == GetX(true) && ShiftRight(target.m_y, d) == m_y;
}

QPointF DuzTileId::TopLeft() const {
  const double n = Scale(m_level);
  return QPointF(m_x / n, m_y / n);
}

QPointF DuzTileId::BottomRight() const {
  const double n = Scale(m_level);
  return QPointF((m_x + 1.0) / n, (m_y + 1.0) / n);
}

QPointF DuzTileId::ToTile(QPointF rootPoint) const {
  const double n = Scale(m_level);
  return QPointF((n * rootPoint.x() - GetX(true)) * kTileUnits, (n * rootPoint.y() - m_y) * kTileUnits);
}

DuzMMPointF DuzTileId::LocationToMM(DuzTilePointF location) const {
  const double s = kEquator / Scale(m_level);
  // y is subtracted because rows grow southward while Mercator y grows northward.
  return DuzMMPointF{s * (m_x + location.x) - kHalfEquator, kHalfEquator - s * (m_y + location.y)};
}

double DuzTileId::DistanceSqr(QPointF point) const {
  const double n = Scale(m_level);
  const double left = m_x / n;
  const double right = (m_x + 1.0) / n;
  const double top = m_y / n;
  const double bottom = (m_y + 1.0) / n;
  const double px = point.x();
  const double py = point.y();
  // Each axis counts only the overshoot past the nearer edge: tile (1, 1) at level 1 and point
  // (0.25, 0.5) give dx 0.25, dy 0 and a result of 0.0625.
  const double dx = px < left ? left - px : (px > right ? px - right : 0.0);
  const double dy = py < top ? top - py : (py > bottom ? py - bottom : 0.0);
  return dx * dx + dy * dy;
}

double DuzTileId::DistanceSqrCenter(const DuzTileFilterPtr& filter) const { return DistanceSqr(filter->CenterRoot()); }

double DuzTileId::RootDistanceSqr(QPointF p1, QPointF p2) {
  const double dy = static_cast<float>(p2.y()) - static_cast<float>(p1.y());
  const double dx = static_cast<float>(p2.x()) - static_cast<float>(p1.x());
  return dy * dy + dx * dx;
}

QTransform DuzTileId::GetTransform(const DuzTileId& target) const { return GetTransform(target, 1); }

QTransform DuzTileId::GetTransform(const DuzTileId& target, int tileSize) const {
  QTransform transform;
  const int d = target.m_level - m_level;
  if (d <= 0 || !WrapsAt(target.m_level) || !WrapsAt(m_level)) return transform;
  if (ShiftRight(target.GetX(true), d) != GetX(true) || ShiftRight(target.m_y, d) != m_y) return transform;
  const int factor = 1 << d;
  // From (1, 0) at level 1 to (5, 2) at level 3, factor is 4 and, with tileSize 1, the offset is
  // (-1, -2), so (0.25, 0.5) lands on the target's corner (0, 0).
  const double tx = (static_cast<double>(GetX(true)) * factor - target.GetX(true)) * tileSize;
  const double ty = (static_cast<double>(m_y) * factor - target.m_y) * tileSize;
  // Translation first in QTransform's order: the scaling acts on p, the
  // translation stays unscaled.
  transform.translate(tx, ty);
  transform.scale(factor, factor);
  return transform;
}

DuzCoverage DuzTileId::GeographicalCoverage() const { throw DuzNotImplementedException("Not implemented yet!"); }

QString DuzTileId::ToString() const { return QStringLiteral("(%1, %2) [%3]").arg(m_x).arg(m_y).arg(m_level); }

QString DuzTileId::ToStringNormalized() const {
  return QStringLiteral("(%1, %2) [%3]").arg(GetX(true)).arg(m_y).arg(m_level);
}

// ---- DuzTileRange -------------------------------------------------------------------

bool DuzTileRange::Includes(DuzTileId tile) {
  const int level = tile.GetLevel();
  if (level < 0 || level > m_level) return false;
  // The corners are lifted to the tile's level: columns 4 to 6 at level 3 become column 1 for a
  // level 1 tile.
  const int s = m_level - level;
  const int x = tile.GetX(true);
  const int y = tile.GetY();
  return x >= ShiftRight(m_minX, s) && x <= ShiftRight(m_maxX, s) && y >= ShiftRight(m_minY, s) &&
         y <= ShiftRight(m_maxY, s);
}

int DuzTileRange::MinRootX() { return ShiftRight(m_minX, m_level); }

int DuzTileRange::MaxRootX() { return ShiftRight(m_maxX, m_level); }

DuzTileId DuzTileRange::Next(const DuzTileId& last) const {
  const int x = last.GetX(true);
  // Expects a tile of the rectangle. This test comes first, as the last return would otherwise
  // step to a row past m_maxY.
  if (x == m_maxX && last.GetY() == m_maxY) return DuzTileId();
  if (x < m_maxX) return DuzTileId(x + 1, last.GetY(), last.GetLevel());
  return DuzTileId(m_minX, last.GetY() + 1, last.GetLevel());
}

}  // namespace DuzLib
