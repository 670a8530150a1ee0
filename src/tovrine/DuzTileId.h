// The address of a square tile of the world map, the coordinate conversions
// built on it, the question a traversal of a spatial index asks of whoever
// wants tiles (DuzTileFilterInterface), and a rectangle of tiles at one level
// (DuzTileRange).
//
// A tile of level L is one of 2^L x 2^L squares of one world copy; its column
// is not wrapped, so x + k * 2^L is the same tile in world copy k. Every
// operation that wraps x is defined for levels 0 to 30; the invalid id
// (0, 0, -1) is told by its level.
#pragma once

#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzTypes.h"

#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QTransform>

#include <cstddef>
#include <functional>

namespace DuzLib {

// A quadrant of a tile: bit 0 the east half, bit 1 the south half.
using Quadrant = int;
enum : Quadrant {
  DuzQuandrant_TopLeft = 0,
  DuzQuandrant_TopRight = 1,
  DuzQuandrant_BottomLeft = 2,
  DuzQuandrant_BottomRight = 3,
};

// The deepest level a tile id can hold (2^L is an int shift).
inline constexpr int DuzTileMaxLevel = 30;

class DuzTileFilterInterface;
using DuzTileFilterPtr = QSharedPointer<DuzTileFilterInterface>;
class DuzCoverage;

class DuzTileId;
using TileIdPtr = QSharedPointer<DuzTileId>;

class DuzTileId {
 public:
  // The invalid id: no tile.
  DuzTileId() = default;
  DuzTileId(int x, int y, int level) : m_x(x), m_y(y), m_level(level) {}
  static DuzTileId Root() { return DuzTileId(0, 0, 0); }

  int GetX(bool normalize = false) const { return normalize ? normalizedCoord(m_x, m_level) : m_x; }
  int GetY() const { return m_y; }
  int GetLevel() const { return m_level; }
  void SetX(int x) { m_x = x; }
  void SetY(int y) { m_y = y; }
  void SetLevel(int level) { m_level = level; }

  // coord modulo 2^level, in 0..2^level - 1. A level outside 0..30 (the
  // invalid id's -1) leaves coord as it is.
  static int normalizedCoord(int coord, int level);

  // Same tile: normalised x (each at its own level), y and level equal.
  bool operator==(const DuzTileId& other) const;
  bool operator!=(const DuzTileId& other) const { return !(*this == other); }
  bool Equals(int x, int y, int level, bool normalize) const;
  // Level first, then normalised x, then y.
  bool operator<(const DuzTileId& other) const;
  // (y << 16) ^ (normalised x << 8) ^ level, unsigned 32-bit.
  UInt32 Hash() const;

  // The child in quadrant q; x keeps its world copy.
  DuzTileId Child(Quadrant q) const;
  // The parent in world copy 0; the invalid id for level 0 or less.
  DuzTileId Parent() const;
  // The root quadrant holding the tile, x as stored. Throws "Cannot find
  // quadrant of root tile" at level 0 or less.
  Quadrant GetRootQuadrant() const;
  // The tile's place inside its ancestor levelCount levels up. Throws
  // "Invalid level adjustment" when levelCount exceeds the level.
  TileIdPtr RelativeTileId(int levelCount) const;
  // The target is this tile or lies inside it.
  bool isChild(const DuzTileId& target) const;

  // Corners in root coordinates, x as stored.
  QPointF TopLeft() const;
  QPointF BottomRight() const;
  // A root point in this tile's 0..256 drawing space.
  QPointF ToTile(QPointF rootPoint) const;
  // A point in this tile's units (0..1) as Web Mercator metres.
  DuzMMPointF LocationToMM(DuzTilePointF location) const;
  // Squared distance from a root point to the tile's square (0 inside or on
  // the edge), x as stored.
  double DistanceSqr(QPointF point) const;
  double DistanceSqrCenter(const DuzTileFilterPtr& filter) const;
  // Differences in single precision, squares summed in double.
  static double RootDistanceSqr(QPointF p1, QPointF p2);
  // From this tile's units into a descendant's: p -> 2^d p + (Tx, Ty), the
  // same for any world copy of either; the identity for anything that is not
  // a proper descendant.
  QTransform GetTransform(const DuzTileId& target) const;
  // The same between the two tiles' 0..tileSize pixel spaces.
  QTransform GetTransform(const DuzTileId& target, int tileSize) const;
  // Not available: throws DuzNotImplementedException.
  [[noreturn]] DuzCoverage GeographicalCoverage() const;

  // "(x, y) [level]" with x as stored, or normalised.
  QString ToString() const;
  QString ToStringNormalized() const;

 private:
  int m_x = 0;
  int m_y = 0;
  int m_level = -1;
};

// Hashed containers see the same key for a tile in any world copy.
inline std::size_t qHash(const DuzTileId& id, std::size_t seed = 0) { return id.Hash() ^ seed; }

// Which tiles a traversal of a spatial index wants, how deep it goes, where
// the centre of interest lies and whether the area crosses the date line.
class DuzTileFilterInterface {
 public:
  virtual bool Includes(DuzTileId tile) = 0;
  virtual int MinRootX() = 0;
  virtual bool DateLineCrossEtoW() const = 0;
  virtual int MaxRootX() = 0;
  virtual bool DateLineCrossWtoE() const = 0;
  virtual int MaxLevel() = 0;
  virtual QPointF CenterRoot() = 0;
  virtual ~DuzTileFilterInterface() = default;
};

// An inclusive rectangle of tiles at one level. The date-line flags and the
// centre are left to a derived filter.
class DuzTileRange : public DuzTileFilterInterface {
 public:
  DuzTileRange(int minX, int minY, int maxX, int maxY, int level)
      : m_minX(minX), m_minY(minY), m_maxX(maxX), m_maxY(maxY), m_level(level) {}

  int MinX() const { return m_minX; }
  int MinY() const { return m_minY; }
  int MaxX() const { return m_maxX; }
  int MaxY() const { return m_maxY; }
  int Level() const { return m_level; }

  // A tile of the rectangle, or an ancestor of one; never a deeper tile.
  bool Includes(DuzTileId tile) override;
  // The rectangle's first and last columns shifted right by its level: the
  // world copy each lies in.
  int MinRootX() override;
  int MaxRootX() override;
  int MaxLevel() override { return m_level; }

  DuzTileId First() const { return DuzTileId(m_minX, m_minY, m_level); }
  DuzTileId Last() const { return DuzTileId(m_maxX, m_maxY, m_level); }
  // The tile after last in row order; the invalid id after the last tile.
  DuzTileId Next(const DuzTileId& last) const;

 protected:
  int m_minX;
  int m_minY;
  int m_maxX;
  int m_maxY;
  int m_level;
};

}  // namespace DuzLib

template <>
struct std::hash<DuzLib::DuzTileId> {
  std::size_t operator()(const DuzLib::DuzTileId& id) const noexcept { return id.Hash(); }
};
