#include "tovrine/DuzContourLabel.h"

#include <QDebug>

#include <cmath>

namespace DuzLib {

namespace {

constexpr int kDefaultGridSize = 4;
constexpr int kDefaultOverzoomLevels = 3;
constexpr int kFinestGridLimit = 256;  // cells a side of the finest grid

}  // namespace

// ---- DepthContourCallback ----

void DepthContourCallback::ContourLabelCallback(int level, double x, double y, double angle) {
  if (m_positions.isNull() || level < 0 || static_cast<std::size_t>(level) >= m_positions->size()) return;
  const DuzRenderPositionVectorPtr& list = (*m_positions)[static_cast<std::size_t>(level)];
  if (list.isNull()) return;
  DuzRenderPosition position;
  position.m_location = DuzTilePointF{x, y};
  position.m_angleRad = static_cast<float>(angle);
  list->push_back(position);
}

// ---- DuzGridNest ----

void DuzGridNest::CheckShape(int& gridSize, int& overzoomLevels) {
  // Over-zoom beyond 8 levels doubles a grid of at least one cell past 256.
  const bool inRange = gridSize >= 1 && overzoomLevels >= 0 && overzoomLevels <= 8 &&
                       (static_cast<long long>(gridSize) << overzoomLevels) <= kFinestGridLimit;
  if (inRange) return;
  qDebug() << "DuzGridNest" << "grid size" << gridSize << "over-zoom levels" << overzoomLevels
           << "out of range, using" << kDefaultGridSize << "and" << kDefaultOverzoomLevels;
  gridSize = kDefaultGridSize;
  overzoomLevels = kDefaultOverzoomLevels;
}

DuzGridNest::DuzGridNest(int gridSize, double deadspace, int overzoomLevels, DuzContourLabelCallbackPtr callback)
    : m_gridSize(0), m_levels(0), m_deadspace(deadspace), m_callback(std::move(callback)) {
  CheckShape(gridSize, overzoomLevels);
  m_gridSize = gridSize;
  m_levels = overzoomLevels + 1;
  m_grids.resize(static_cast<std::size_t>(m_levels));
  for (int level = 0; level < m_levels; ++level) {
    const std::size_t side = static_cast<std::size_t>(m_gridSize) << level;
    m_grids[static_cast<std::size_t>(level)].assign(side, std::vector<bool>(side, false));
  }
}

DuzGridNest::Cell DuzGridNest::CellOf(int level, double x, double y) const {
  const int side = m_gridSize << level;
  const double sx = side * x;
  const double sy = side * y;
  Cell cell{static_cast<int>(sx), static_cast<int>(sy), 0.0, 0.0};
  if (cell.cx >= side) cell.cx = side - 1;
  if (cell.cy >= side) cell.cy = side - 1;
  cell.fx = sx - cell.cx;
  cell.fy = sy - cell.cy;
  return cell;
}

bool DuzGridNest::occupied(int level, int cx, int cy) const {
  if (level < 0 || level >= m_levels) return false;
  const int side = m_gridSize << level;
  if (cx < 0 || cy < 0 || cx >= side || cy >= side) return false;
  return m_grids[static_cast<std::size_t>(level)][static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)];
}

int DuzGridNest::LowestFit(double x, double y) const {
  if (!(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0)) return -1;
  for (int level = 0; level < m_levels; ++level) {
    const Cell cell = CellOf(level, x, y);
    if (Live(cell) && !occupied(level, cell.cx, cell.cy)) return level;
  }
  return -1;
}

bool DuzGridNest::Fits(int level, double x, double y) const {
  if (!(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0)) return false;
  for (int l = level < 0 ? 0 : level; l < m_levels; ++l) {
    const Cell cell = CellOf(l, x, y);
    if (!Live(cell) || occupied(l, cell.cx, cell.cy)) return false;
  }
  return true;
}

void DuzGridNest::Add(int level, double x, double y, double angle) {
  if (!m_callback.isNull()) m_callback->ContourLabelCallback(level, x, y, angle);
  for (int l = level < 0 ? 0 : level; l < m_levels; ++l) {
    Cell cell = CellOf(l, x, y);
    if (cell.cx < 0) cell.cx = 0;
    if (cell.cy < 0) cell.cy = 0;
    m_grids[static_cast<std::size_t>(l)][static_cast<std::size_t>(cell.cy)][static_cast<std::size_t>(cell.cx)] = true;
  }
}

// ---- DuzContourLabel ----

DuzContourLabel::DuzContourLabel(int gridSize, double deadspace, int chainsPerFeature, int labelsPerChain,
                                 int distanceBetween, int overzoomLevels)
    : m_gridNest(gridSize, deadspace, overzoomLevels, {}),
      m_chainsPerFeature(chainsPerFeature),
      m_labelsPerChain(labelsPerChain),
      m_distanceBetween(distanceBetween),
      m_positions(DuzRenderPositionVectorsPtr::create()) {
  if (m_distanceBetween <= 0) {
    qDebug() << "DuzContourLabel" << "distance between labels" << m_distanceBetween
             << "is not positive, no contour labels";
  }
  InitRenderPositions();
  m_gridNest.m_callback = DuzContourLabelCallbackPtr(new DepthContourCallback(m_positions));
}

void DuzContourLabel::InitRenderPositions() {
  m_positions->clear();
  m_positions->reserve(static_cast<std::size_t>(levelCount()));
  for (int level = 0; level < levelCount(); ++level) m_positions->push_back(DuzRenderPositionVectorPtr::create());
}

void DuzContourLabel::Add(const DuzLineGeometry& line) {
  if (m_chainsPerFeature <= 0) return;
  int used = 0;
  for (const DuzChain& chain : line.chains()) {
    if (used >= m_chainsPerFeature) break;
    if (chain.masked()) continue;
    add(chain);
    ++used;
  }
}

QPointF DuzContourLabel::betweenPoint(const QPointF& start, const QPointF& end, double fraction) {
  return QPointF(fraction * start.x() + (1.0 - fraction) * end.x(), fraction * start.y() + (1.0 - fraction) * end.y());
}

void DuzContourLabel::add(const DuzChain& chain) {
  const QVector<QPointF>& points = chain.points();
  const qsizetype n = points.size();
  // A spacing of 0 or less would never advance along the chain.
  if (n <= 1 || m_labelsPerChain == 0 || m_distanceBetween <= 0) return;
  const double spacing = m_distanceBetween;
  double carry = spacing - 1.0;
  for (qsizetype k = 0; k + 1 < n; ++k) {
    const QPointF& p0 = points[k];
    const QPointF& p1 = points[k + 1];
    const float dx = static_cast<float>(p1.x()) - static_cast<float>(p0.x());
    const float dy = static_cast<float>(p1.y()) - static_cast<float>(p0.y());
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double total = length + carry;
    if (total <= spacing) {
      carry = total;
      continue;
    }
    const double angle = FoldUprightAngle(atan2f(static_cast<float>(p0.y()) - static_cast<float>(p1.y()),
                                                 static_cast<float>(p1.x()) - static_cast<float>(p0.x())));
    // Candidates are measured from p1 back toward p0.
    const int count = static_cast<int>(length / spacing + 1.0);
    const double phase = std::fmod(carry, spacing);
    for (int m = 1; m <= count; ++m) {
      const double fraction = (m * spacing - phase) / length;
      const QPointF candidate = betweenPoint(p0, p1, fraction);
      const float x = static_cast<float>(candidate.x()) * (1.0f / 256.0f);
      const float y = static_cast<float>(candidate.y()) * (1.0f / 256.0f);
      const int level = m_gridNest.LowestFit(x, y);
      if (level != -1) m_gridNest.Add(level, x, y, angle);
    }
    carry = total - spacing;
  }
}

void DuzContourLabel::add(const DuzTilePointF& point, double angle) {
  const int level = m_gridNest.LowestFit(point.x, point.y);
  if (level != -1) m_gridNest.Add(level, point.x, point.y, angle);
}

DuzRenderPositionVectorPtr DuzContourLabel::GetRenderPositions(int level) const {
  if (level < 0 || static_cast<std::size_t>(level) >= m_positions->size()) return {};
  return (*m_positions)[static_cast<std::size_t>(level)];
}

}  // namespace DuzLib
