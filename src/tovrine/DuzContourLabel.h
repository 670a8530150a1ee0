// Depth labels of a tile's contour lines. Candidate points are taken along each
// contour chain at a fixed spacing; a nest of occupancy grids, one per
// over-zoom level and each twice as fine as the one before, keeps labels
// apart. A label goes to the lowest level at which its cell is free and the
// point lies outside the cell's dead margin (its low x and low y edges), and
// from that level on occupies its cell at every deeper level. The result is
// one list of label positions (unit-tile location and angle) per level.
//
// The tile builds one placer per build of its render items from the settings
// "contour_grid_size", "contour_grid_deadspace", "contour_chains_per_feature",
// "contour_labels_per_chain", "contour_distance_between_labels" and
// "contour_overzoom_levels". A spacing of 0 or less places no labels; a grid
// size and over-zoom whose finest grid is not 1 to 256 cells a side fall back
// to 4 and 3. Each is said once in the log.
#pragma once

#include "tovrine/DuzChain.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzRenderItem.h"

#include <QPointF>
#include <QSharedPointer>

#include <vector>

namespace DuzLib {

// One position list per over-zoom level.
using DuzRenderPositionVectors = std::vector<DuzRenderPositionVectorPtr>;
using DuzRenderPositionVectorsPtr = QSharedPointer<DuzRenderPositionVectors>;

class DuzContourLabelCallbackInterface {
 public:
  // A label was placed at `level`, at the unit-tile point (x, y), with the
  // angle in radians.
  virtual void ContourLabelCallback(int level, double x, double y, double angle) = 0;
  virtual ~DuzContourLabelCallbackInterface() = default;
};
using DuzContourLabelCallbackPtr = QSharedPointer<DuzContourLabelCallbackInterface>;

// Appends each label to the position list of its level.
class DepthContourCallback : public DuzContourLabelCallbackInterface {
 public:
  explicit DepthContourCallback(DuzRenderPositionVectorsPtr positions) : m_positions(std::move(positions)) {}
  ~DepthContourCallback() override = default;

  // A level without a list is ignored.
  void ContourLabelCallback(int level, double x, double y, double angle) override;

  DuzRenderPositionVectorsPtr m_positions;
};

class DuzGridNest {
 public:
  // Level L has (gridSize x 2^L) cells a side, all free. A shape whose finest
  // grid is not 1 to 256 cells a side is replaced by 4 and 3 (one log line).
  DuzGridNest(int gridSize, double deadspace, int overzoomLevels, DuzContourLabelCallbackPtr callback);

  // The lowest level at which (x, y) lies in a free cell outside the dead
  // margin; -1 outside [0, 1] x [0, 1] or when no level has one.
  int LowestFit(double x, double y) const;
  // Whether (x, y) is free and live at `level` and every deeper level.
  bool Fits(int level, double x, double y) const;
  // Tells the callback, then occupies the point's cell at `level` and every
  // deeper level (the dead margin is not consulted).
  void Add(int level, double x, double y, double angle);

  int levels() const { return m_levels; }
  int gridSize() const { return m_gridSize; }
  // Whether the cell (cx, cy) of `level` is taken; false outside the grid.
  bool occupied(int level, int cx, int cy) const;

  int m_gridSize;
  int m_levels;
  double m_deadspace;
  std::vector<std::vector<std::vector<bool>>> m_grids;  // [level][cell y][cell x]
  DuzContourLabelCallbackPtr m_callback;

 private:
  // Replaces a grid size and over-zoom out of range by 4 and 3 with one log line.
  static void CheckShape(int& gridSize, int& overzoomLevels);

  struct Cell {
    int cx;
    int cy;
    double fx;
    double fy;
  };
  Cell CellOf(int level, double x, double y) const;
  bool Live(const Cell& cell) const { return cell.fx >= m_deadspace && cell.fy >= m_deadspace; }
};

class DuzContourLabel {
 public:
  DuzContourLabel(int gridSize, double deadspace, int chainsPerFeature, int labelsPerChain, int distanceBetween,
                  int overzoomLevels);

  // Gives every level a new empty list; the grids keep their labels.
  void InitRenderPositions();
  // The labels of one contour line: its first `chainsPerFeature` unmasked
  // chains in order.
  void Add(const DuzLineGeometry& line);
  // The labels of one chain.
  void add(const DuzChain& chain);
  // One label at a unit-tile point, at the lowest level that takes it.
  void add(const DuzTilePointF& point, double angle);
  // fraction x start + (1 - fraction) x end.
  static QPointF betweenPoint(const QPointF& start, const QPointF& end, double fraction);
  // The shared list of `level`; null outside 0 to levels - 1.
  DuzRenderPositionVectorPtr GetRenderPositions(int level) const;

  int levelCount() const { return m_gridNest.levels(); }
  const DuzGridNest& gridNest() const { return m_gridNest; }

  DuzGridNest m_gridNest;
  int m_chainsPerFeature;
  int m_labelsPerChain;
  int m_distanceBetween;
  DuzRenderPositionVectorsPtr m_positions;
};

}  // namespace DuzLib
