/*
 * Turns a frame size, a Mercator centre, a scale and a rotation into two transforms, pixel to
 * metres and pixel to root, and answers the remaining geometry questions from them. Setting size,
 * centre, scale or rotation rebuilds both transforms, the frame's outline in root coordinates and
 * the range of world copies it touches. Tile tests and tile listing read that outline, while point
 * conversions run the transforms forwards or backwards. The deepest level comes from scale and
 * minimum tile size, apart from the transforms, so a new tile size changes which tiles pass but
 * not where they land.
 */
#include "tovrine/DuzView.h"

#include "tovrine/DuzException.h"
#include "tovrine/WebMercator.h"

#include <QDebug>
#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>

namespace DuzLib {

namespace {

// Metres across the whole world: a metre value divided by it is a share of the root square's side.
constexpr double kEc = WebMercator::ec;

// Painter-side values are single precision on the unit.
double single(double value) { return static_cast<double>(static_cast<float>(value)); }

DuzMMPointF mmOfLocation(const DuzLocation& location) {
  return DuzMMPointF{WebMercator::LonToX(location.lon, true), WebMercator::LatToY(location.lat)};
}

// Edges in root coordinates. Top is the smaller y, since root y grows southward.
struct TileRect {
  double left;
  double top;
  double right;
  double bottom;
};

// A level has 2^level tiles per side. At level 1, tile x 1, y 0 gives left 0.5, top 0, right 1,
// bottom 0.5; a negative x gives a rectangle left of 0, in the western world copy.
TileRect rectOf(const DuzTileId& tileId) {
  const double size = std::ldexp(1.0, tileId.GetLevel());
  return TileRect{tileId.GetX() / size, tileId.GetY() / size, (tileId.GetX() + 1) / size, (tileId.GetY() + 1) / size};
}

}  // namespace

DuzView::DuzView() = default;

DuzView::DuzView(int width, int height, double mmpp, double rotation, DuzMMPointF& centerMM, int minTileSize) {
  init(width, height, mmpp, rotation, centerMM, minTileSize);
}

DuzView::DuzView(int width, int height, double mmpp, double rotation, DuzMMPoint& centerMM, int minTileSize) {
  init(width, height, mmpp, rotation, DuzMMPointF{static_cast<double>(centerMM.x), static_cast<double>(centerMM.y)},
       minTileSize);
}

DuzView::DuzView(int width, int height, double mmpp, double rotation, DuzLocation& center, int minTileSize) {
  init(width, height, mmpp, rotation, mmOfLocation(center), minTileSize);
}

void DuzView::init(int width, int height, double mmpp, double rotation, DuzMMPointF centerMM, int minTileSize) {
  m_frameWidth = width;
  m_frameHeight = height;
  m_rotation = rotation;
  m_centerMM = centerMM;
  // The minimum tile size is still -1 here, so this call leaves the level alone and SetMinTileSize
  // below derives it from the scale just stored. If that size is refused, the level stays -1 and
  // the view counts as not initialized.
  SetMMPerPixel(mmpp);  // builds the transforms
  SetMinTileSize(minTileSize);
}

// The middle of the frame ties both transforms to the centre point, so a new size moves every
// pixel position although scale and level stay.
void DuzView::SetFrameSize(int width, int height) {
  m_frameWidth = width;
  m_frameHeight = height;
  updateTransforms();
}

void DuzView::SetCenterPoint(DuzMMPointF& centerMM) {
  m_centerMM = centerMM;
  updateTransforms();
}

void DuzView::SetCenterPoint(DuzMMPoint& centerMM) {
  m_centerMM = DuzMMPointF{static_cast<double>(centerMM.x), static_cast<double>(centerMM.y)};
  updateTransforms();
}

void DuzView::SetCenterPoint(DuzLocation& location) {
  m_centerMM = mmOfLocation(location);
  updateTransforms();
}

void DuzView::SetCenterPoint(double lat, double lon) {
  DuzLocation location{lat, lon};
  SetCenterPoint(location);
}

void DuzView::SetRotation(double rotation) {
  m_rotation = rotation;
  updateTransforms();
}

// The angle is in radians, and the sum is not wrapped to one turn.
void DuzView::Rotate(double rotation) { SetRotation(m_rotation + rotation); }

void DuzView::SetMMPerPixel(double mpp) {
  if (!std::isfinite(mpp) || mpp <= 0.0) {
    qDebug() << "DuzView" << "SetMMPerPixel" << "refused scale" << mpp;
    // A refused scale still rebuilds, because init relies on this call to build the transforms at
    // all: a view constructed with scale 0 keeps the default scale of 1 and gets its size, centre
    // and rotation applied.
    updateTransforms();
    return;
  }
  m_mmpp = mpp;
  updateLevel();
  updateTransforms();
}

void DuzView::SetLevel(int level) {
  if (level < 0 || level > WebMercator::maxLevel || m_minTileSize < 1) {
    qDebug() << "DuzView" << "SetLevel" << "refused level" << level << "minimum tile size" << m_minTileSize;
    return;
  }
  // Stored as given, not derived back from the new scale. A later SetMMPerPixel or SetMinTileSize
  // replaces it with a derived level.
  m_maxLevel = level;
  m_mmpp = WebMercator::MercatorMetersPerPixel(level, m_minTileSize);
  updateTransforms();
}

void DuzView::SetMinTileSize(int minTileSize) {
  if (minTileSize < 1) {
    qDebug() << "DuzView" << "SetMinTileSize" << "refused size" << minTileSize;
    return;
  }
  m_minTileSize = minTileSize;
  updateLevel();
}

void DuzView::updateLevel() {
  // Without a tile size there is no level to derive: the limit stays as it is.
  if (m_minTileSize < 1) return;
  m_maxLevel = WebMercator::Level(m_mmpp, m_minTileSize);
}

// Height alone can stand for the frame size because width and height are stored together wherever
// they change.
bool DuzView::isInitialized() const { return m_frameHeight != -1 && m_minTileSize != -1 && m_maxLevel != -1; }

void DuzView::updateTransforms() {
  const double cx = m_frameWidth * 0.5;
  const double cy = m_frameHeight * 0.5;
  // At rotation 0, one pixel right is m_mmpp metres east and one pixel down m_mmpp south. After a
  // quarter turn c is 0 and n is 1, so right becomes south and down becomes west.
  const double c = std::cos(m_rotation);
  const double n = std::sin(m_rotation);
  // One pixel right and one pixel down from the centre, in metres, with
  // Mercator y mirrored against frame y so that north is up.
  m_pixelToMM = Transform(KPoint::New(cx, cy), KPoint::New(cx + 1.0, cy), KPoint::New(cx, cy + 1.0),
                          KPoint::New(m_centerMM.x, m_centerMM.y),
                          KPoint::New(m_centerMM.x + m_mmpp * c, m_centerMM.y - m_mmpp * n),
                          KPoint::New(m_centerMM.x - m_mmpp * n, m_centerMM.y - m_mmpp * c));
  // Tied to the same centre pixel as m_pixelToMM; metres per pixel over the world's width gives
  // root units per pixel.
  m_pixelToRoot = Transform(TiePoint(cx, cy, WebMercator::EastToRootTile(m_centerMM.x),
                                     WebMercator::NorthToRootTile(m_centerMM.y)),
                            m_rotation, m_mmpp / kEc);

  // Listed around the frame, so that neighbours in the list share a side. Includes depends on this
  // order when it builds the frame's sides.
  const std::array<KPoint, 4> corners = {
      m_pixelToRoot.ToDest(0.0, 0.0), m_pixelToRoot.ToDest(m_frameWidth, 0.0),
      m_pixelToRoot.ToDest(m_frameWidth, m_frameHeight), m_pixelToRoot.ToDest(0.0, m_frameHeight)};
  m_rootCoverage.clear();
  for (const KPoint& corner : corners) m_rootCoverage.push_back(corner.ToDuzVertex());
  m_rootCoverage.push_back(corners[0].ToDuzVertex());

  double minX = corners[0].X;
  double maxX = corners[0].X;
  for (const KPoint& corner : corners) {
    minX = std::min(minX, corner.X);
    maxX = std::max(maxX, corner.X);
  }
  // Rounding comes before the floor so that a tiny excess does not open another world copy:
  // 1.000000000001 becomes exactly 1.
  minX = single(minX);
  maxX = single(maxX);
  m_minRootX = static_cast<int>(std::floor(minX));
  // The extra 1 makes the value exceed 1 once the frame passes the eastern edge, which is what
  // DateLineCrossWtoE tests. A maxX of 0.8 gives 0, 1.3 gives 2, and 1.0 gives 1, which the next
  // step lowers to 0.
  m_maxRootX = static_cast<int>(std::floor(maxX)) + (maxX > 1.0 ? 1 : 0);
  // A frame ending exactly on a world edge does not reach into the next copy.
  if (m_maxRootX == maxX) {
    --m_maxRootX;
    // Keeps the minimum from ending above the maximum when both ends lie on the same world edge.
    m_minRootX = std::min(m_minRootX, m_maxRootX);
  }
}

// Runs from cheap to costly: level limit, bounding boxes, then the exact shapes a turned frame
// needs. A maximum level of -1 sets no limit, and a view whose outline was never built includes
// nothing.
bool DuzView::Includes(DuzTileId tileId) {
  if (m_maxLevel >= 0 && tileId.GetLevel() > m_maxLevel) return false;
  if (m_rootCoverage.count() < 2) return false;

  const std::vector<DuzVertex>& frame = m_rootCoverage.m_points;
  const TileRect tile = rectOf(tileId);
  double minX = frame[0].m_x;
  double maxX = minX;
  double minY = frame[0].m_y;
  double maxY = minY;
  // Stops before the last vertex, which only repeats the first to close the outline.
  for (std::size_t i = 1; i + 1 < frame.size(); ++i) {
    minX = std::min(minX, frame[i].m_x);
    maxX = std::max(maxX, frame[i].m_x);
    minY = std::min(minY, frame[i].m_y);
    maxY = std::max(maxY, frame[i].m_y);
  }
  // Passing this is not yet a yes: the box around a turned frame has corners the frame itself does
  // not cover. Tiles that merely touch the box go on to the tests below.
  if (maxY < tile.top || minY > tile.bottom || maxX < tile.left || tile.right < minX) return false;

  // The tile may lie wholly inside the frame.
  if (m_rootCoverage.containsPoint(DuzVertex(tile.left, tile.top), OddEvenFill)) return true;
  // The frame may lie wholly inside the tile.
  const DuzVertex& first = frame[0];
  if (first.m_x >= tile.left && first.m_x <= tile.right && first.m_y >= tile.top && first.m_y <= tile.bottom) {
    return true;
  }
  // Reached when neither shape lies wholly inside the other, so an overlap that is left must show
  // as a frame side crossing a tile edge.
  const std::array<DuzLine, 4> edges = {
      DuzLine(tile.left, tile.top, tile.right, tile.top), DuzLine(tile.right, tile.top, tile.right, tile.bottom),
      DuzLine(tile.right, tile.bottom, tile.left, tile.bottom), DuzLine(tile.left, tile.bottom, tile.left, tile.top)};
  DuzVertex crossing;
  for (std::size_t i = 1; i < frame.size(); ++i) {
    const DuzLine side(frame[i - 1], frame[i]);
    for (const DuzLine& edge : edges) {
      if (side.intersect(edge, crossing) == BoundedIntersection) return true;
    }
  }
  return false;
}

QPointF DuzView::CenterRoot() {
  // Metre zero is the middle of the world, hence the 0.5, and y flips sign. A centre a quarter of
  // the world east and north of it gives (0.75, 0.25).
  return QPointF(single(m_centerMM.x / kEc + 0.5), single(0.5 - m_centerMM.y / kEc));
}

DuzPixelPointF DuzView::LocationToPixel(DuzLocation& location) {
  double x = WebMercator::LonToX(location.lon, true);
  const double y = WebMercator::LatToY(location.lat);
  // Longitude 170 is at root x 0.972; for a frame reaching over the western edge it moves one
  // world width to -0.028. The western case is tested first, so it wins if the frame crosses both
  // edges.
  if (DateLineCrossEtoW()) {
    if (x > 0.0) x -= kEc;
  } else if (DateLineCrossWtoE() && x < 0.0) {
    x += kEc;
  }
  const KPoint pixel = m_pixelToMM.ToSource(KPoint::New(x, y));
  return DuzPixelPointF{pixel.X, pixel.Y};
}

DuzLocation DuzView::PixelToLocation(DuzPixelPointF& pixel) {
  const KPoint mm = m_pixelToMM.ToDest(pixel.x, pixel.y);
  return DuzLocation{WebMercator::YToLat(mm.Y), WebMercator::XToLon(mm.X)};
}

DuzLocation DuzView::PixelToLocation(DuzPixelPoint& pixel) {
  DuzPixelPointF point{static_cast<double>(pixel.x), static_cast<double>(pixel.y)};
  return PixelToLocation(point);
}

// Takes the metres as they are, without the shift to a neighbouring world copy that
// LocationToPixel makes.
DuzPixelPointF DuzView::MMToPixel(DuzMMPointF& mm) {
  const KPoint pixel = m_pixelToMM.ToSource(KPoint::New(mm.x, mm.y));
  return DuzPixelPointF{pixel.X, pixel.Y};
}

DuzPixelPointF DuzView::rootToPixel(double x, double y) const {
  const KPoint pixel = m_pixelToRoot.ToSource(KPoint::New(x, y));
  return DuzPixelPointF{pixel.X, pixel.Y};
}

DuzPixelPointF DuzView::RootToPixel(DuzRootPointF& root) { return rootToPixel(root.x, root.y); }

// The right edge of one tile and the left edge of the next come from the same quotient, so
// neighbouring tiles meet on identical pixel values.
DuzPixelPointF DuzView::cornerPixel(const DuzTileId& tile, int right, int down) const {
  const double size = std::ldexp(1.0, tile.GetLevel());
  return rootToPixel((tile.GetX() + right) / size, (tile.GetY() + down) / size);
}

DuzPixelPointF DuzView::TopLeftPixel(TileIdPtr tile) { return cornerPixel(*tile, 0, 0); }
DuzPixelPointF DuzView::TopRightPixel(TileIdPtr tile) { return cornerPixel(*tile, 1, 0); }
DuzPixelPointF DuzView::BottomLeftPixel(TileIdPtr tile) { return cornerPixel(*tile, 0, 1); }
DuzPixelPointF DuzView::BottomRightPixel(TileIdPtr tile) { return cornerPixel(*tile, 1, 1); }

QTransform DuzView::getTileTransform(DuzTileId tileId) {
  const DuzPixelPointF a = cornerPixel(tileId, 0, 0);
  const DuzPixelPointF b = cornerPixel(tileId, 1, 0);
  // The top edge may run at a slant in a turned frame, so its length needs both differences.
  const double side = single(std::hypot(b.x - a.x, b.y - a.y));
  QTransform transform;
  // Qt applies the operation added last to a point first: the unit square is scaled, then moved.
  transform.translate(single(a.x), single(a.y));
  transform.scale(side, side);
  return transform;
}

QTransform DuzView::QPainterTileToFrame(DuzTileId tileId) {
  QTransform transform = getTileTransform(tileId);
  // Added last, so it turns the unit square about its top-left corner before scaling and moving,
  // and that corner keeps its pixel. The sign is negative because going from root to frame undoes
  // the turn of m_pixelToRoot.
  transform.rotateRadians(single(-m_rotation));
  return transform;
}

QTransform DuzView::QPainterTileToFrame(TileIdPtr tileId) { return QPainterTileToFrame(*tileId); }

QTransform DuzView::TileToFrame(DuzTileId tileId) {
  QTransform transform = getTileTransform(tileId);
  transform.rotateRadians(single(m_rotation));
  return transform;
}

QTransform DuzView::TileToFrame(TileIdPtr tileId) { return TileToFrame(*tileId); }

QTransform DuzView::TileToFrame(DuzTileId tileId, int /*tileSize*/) { return TileToFrame(tileId); }

QSizeF DuzView::GetFrameTileSize(DuzTileId tileId) {
  const QTransform transform = getTileTransform(tileId);
  // Read from the unturned transform, where the diagonal entries are the plain side; after a turn
  // they would carry the cosine as well.
  return QSizeF(transform.m11(), transform.m22());
}

double DuzView::TileToFrameScaleFactor(DuzTileId tileId) { return TileToFrameScaleFactor(TileToFrame(tileId)); }

double DuzView::TileToFrameScaleFactor(QTransform transform) {
  transform.rotateRadians(single(-2.0 * m_rotation));
  const QLineF diagonal(transform.map(QPointF(0.0, 0.0)), transform.map(QPointF(1.0, 1.0)));
  // The unit square's diagonal is root two long and maps to root two times the side; the turn
  // above does not alter its length. A side of 256 pixels gives 1/256, or 0.00390625.
  return 1.4142135623730951 / diagonal.length();
}

// The walk starts at the children of currentTileId, so a native level that is not deeper than that
// tile gives an empty list, as does one deeper than the view's maximum level, which Includes turns
// down.
DuzTileIdVectorPtr DuzView::GetNativeTiles(DuzTileId currentTileId, int nativeLevel) {
  if (!isInitialized()) return DuzTileIdVectorPtr();
  auto tiles = DuzTileIdVectorPtr::create();
  collectNativeTiles(currentTileId, nativeLevel, *tiles);
  // Each neighbouring copy is walked from its own level 0 tile, whatever currentTileId is.
  if (DateLineCrossEtoW()) collectNativeTiles(DuzTileId(-1, 0, 0), nativeLevel, *tiles);
  if (DateLineCrossWtoE()) collectNativeTiles(DuzTileId(1, 0, 0), nativeLevel, *tiles);
  return tiles;
}

void DuzView::collectNativeTiles(const DuzTileId& tile, int nativeLevel, std::vector<DuzTileId>& tiles) {
  static constexpr std::array<Quadrant, 4> DuzQuandrants = {DuzQuandrant_TopLeft, DuzQuandrant_TopRight,
                                                            DuzQuandrant_BottomLeft, DuzQuandrant_BottomRight};
  // Past the deepest level a tile id holds there is nothing to list.
  if (tile.GetLevel() >= DuzTileMaxLevel) return;
  for (const Quadrant quadrant : DuzQuandrants) {
    const DuzTileId child = tile.Child(quadrant);
    // Dropping a child drops its whole branch, since its descendants lie within its square.
    if (!Includes(child)) continue;
    if (child.GetLevel() == nativeLevel) {
      tiles.push_back(child);
    } else if (child.GetLevel() < nativeLevel) {
      collectNativeTiles(child, nativeLevel, tiles);
    }
  }
}

std::map<DuzTileId, std::vector<DuzFrameTilePtr>> DuzView::MapLayeredFrameTiles(
    const std::vector<QMap<DuzLayerTileId, DuzFrameTilePtr>>& layeredFrameTiles) {
  std::map<DuzTileId, std::vector<DuzFrameTilePtr>> result;
  for (const auto& layerMap : layeredFrameTiles) {
    for (auto entry = layerMap.cbegin(); entry != layerMap.cend(); ++entry) {
      const DuzFrameTilePtr& frameTile = entry.value();
      if (frameTile.isNull() || entry.key().m_tileId.isNull()) continue;
      // The first tile stored under an id fixes the chart, so earlier layers take precedence.
      // Calling front() is valid because a list enters the map only after its first tile was
      // pushed.
      const auto found = result.find(*entry.key().m_tileId);
      if (found == result.end()) {
        std::vector<DuzFrameTilePtr> tiles;
        tiles.reserve(layeredFrameTiles.size());
        tiles.push_back(frameTile);
        result.emplace(*entry.key().m_tileId, std::move(tiles));
      } else if (found->second.front()->getFile() == frameTile->getFile()) {
        found->second.push_back(frameTile);
      }
    }
  }
  return result;
}

void DuzView::Translate(DuzPixelPoint& /*movement*/) { throw DuzNotImplementedException("Not implemented yet!"); }

void DuzView::Translate(DuzPixelPointF& /*movement*/) { throw DuzNotImplementedException("Not implemented yet!"); }

void DuzView::PinchStart(DuzPixelPoint& /*point1*/, DuzPixelPoint& /*point2*/) {
  throw DuzNotImplementedException("Not implemented yet!");
}

void DuzView::PixelCoverage(DuzTileId /*tileId*/) { throw DuzNotImplementedException("Not implemented yet!"); }

void DuzView::RemapPoints(DuzPixelPointF& /*start1*/, DuzPixelPointF& /*start2*/, DuzPixelPointF& /*end1*/,
                          DuzPixelPointF& /*end2*/) {
  qDebug() << "RemapPoints" << "Not Implemented." << __FILE__ << __LINE__;
  throw DuzNotImplementedException("Not implemented yet!");
}

void DuzView::PinchGesture(DuzPixelPoint& /*position1*/, DuzLocation& /*location1*/, DuzPixelPoint /*position2*/,
                           DuzLocation& /*location2*/) {
  qDebug() << "PinchGesture" << "Not Implemented." << __FILE__ << __LINE__;
  throw DuzNotImplementedException("Not implemented yet!");
}

}  // namespace DuzLib
