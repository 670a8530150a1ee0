/*
 * Draws a tile's background, test pattern, boundary and id label, and computes where one tile lies
 * relative to a tile of another level. The drawing methods expect a painter whose transform maps
 * the square from (0, 0) to (1, 1) onto the tile, and they wrap their changes to it in save() and
 * restore(). Without settings the boundary and the label are left out, while a missing background
 * brush is replaced by a fixed colour.
 */
#include "tovrine/DuzBaseVectorTile.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>

#include <utility>

namespace DuzLib {

namespace {

// The tile's square in the painter's coordinates.
const QPolygon& unitSquare() {
  static const QPolygon square({QPoint(0, 0), QPoint(0, 1), QPoint(1, 1), QPoint(1, 0)});
  return square;
}

}  // namespace

DuzBaseVectorTile::DuzBaseVectorTile() = default;

DuzBaseVectorTile::DuzBaseVectorTile(DuzTileId tileId, DuzFileWeakPtr file, double /*zOrder*/, bool isLeaf)
    : m_tileId(tileId), m_isLeaf(isLeaf), m_duzFile(std::move(file)) {}

// The load time and the order value are accepted but not stored.
DuzBaseVectorTile::DuzBaseVectorTile(DuzTileId tileId, DuzFileWeakPtr file, DuzRenderAssetsPtr renderAssets,
                                     Int64 /*loadTimeNSec*/, double /*zOrder*/, bool isLeaf)
    : m_tileId(tileId), m_isLeaf(isLeaf), m_duzFile(std::move(file)), m_renderAssets(std::move(renderAssets)) {}

DuzBaseVectorTile::~DuzBaseVectorTile() = default;

double DuzBaseVectorTile::GetNextObjectZOrder(double currentObjectZOrder) {
  for (const DuzVectorObject& object : m_objects) {
    // The first larger value wins, so this is the next order only if m_objects is sorted by it.
    // With orders 1, 3, 3, 7, a current 3 gives 7; a current 7 comes back unchanged, which tells
    // the caller that no object follows.
    const double zOrder = object.feature()->definition()->zorder();
    if (zOrder > currentObjectZOrder) return zOrder;
  }
  return currentObjectZOrder;
}

void DuzBaseVectorTile::renderBackground(QPainter& painter, double /*scaleFactor*/) const {
  painter.save();
  QBrushPtr brush = m_presentation ? m_presentation->GetChartBackgroundBrush() : QBrushPtr();
  // Opaque yellow stands in both when there is no presentation and when the presentation has no
  // brush.
  if (brush.isNull()) brush = QBrushPtr::create(QColor(255, 255, 0, 255), Qt::SolidPattern);
  painter.setPen(Qt::NoPen);
  painter.setBrush(*brush);
  painter.drawPolygon(unitSquare());
  painter.restore();
}

void DuzBaseVectorTile::renderBackgroundTestPattern(QPainter& painter, double scaleFactor) const {
  // Tiles that share an edge differ by one in x or y, so the shades form a chequerboard: x 3 and y
  // 4 add up to 7, which is odd and gets the lighter shade. Even levels are blue, odd ones red.
  const bool oddSum = ((m_tileId.GetX(true) + m_tileId.GetY()) & 1) != 0;
  QColor colour;
  if ((m_tileId.GetLevel() & 1) == 0) {
    colour = oddSum ? QColor(128, 128, 255) : QColor(64, 64, 255);
  } else {
    colour = oddSum ? QColor(255, 128, 128) : QColor(255, 64, 64);
  }
  painter.save();
  // The outline's width is in pixels: the square is the whole tile.
  QPen pen(QBrush(Qt::black), scaleFactor, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(QBrush(colour, Qt::SolidPattern));
  painter.drawPolygon(unitSquare());
  painter.restore();
}

void DuzBaseVectorTile::renderTileBoundary(QPainter& painter, double scaleFactor) const {
  if (m_duzSettings.isNull()) return;
  painter.save();
  // A copy, so that making it cosmetic leaves the settings' own pen as it is.
  QPen pen = *m_duzSettings->getBoundaryPen(m_tileSize, scaleFactor);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // drawPolyline does not close its path, so the first corner is repeated as the fifth point.
  const QPoint outline[] = {QPoint(0, 0), QPoint(0, 1), QPoint(1, 1), QPoint(1, 0), QPoint(0, 0)};
  painter.drawPolyline(outline, 5);
  painter.restore();
}

void DuzBaseVectorTile::displayTileInfo(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId,
                                        bool hideTileId) const {
  if (hideTileId || m_duzSettings.isNull() || !m_duzSettings->m_displayTileId) return;
  // Stays null unless render times are shown; RenderTileId() then leaves out the second line.
  QString extraInfo;
  if (m_duzSettings->m_displayRenderTime) {
    extraInfo = QStringLiteral("Load: %1 ms + %2 ms")
                    .arg(static_cast<double>(m_loadMSecs), 0, 'f', 0)
                    .arg(static_cast<double>(m_decodeMSecs), 0, 'f', 0);
  }
  // The label names the target tile, and its blue colour shows that this tile is drawn in place of
  // another.
  RenderTileId(painter, scaleFactor, targetTileId, extraInfo, !(targetTileId == m_tileId));
}

void DuzBaseVectorTile::RenderTileId(QPainter& painter, double /*scaleFactor*/, const DuzTileId& tileId,
                                     const QString& extraInfo, bool isSubTile) const {
  painter.save();
  QString text = tileId.ToString();
  if (m_productFamily != DuzProductFamily_InternalBaseMap) text += QStringLiteral("*");
  QFont font(QStringLiteral("Arial"), 9);
  font.setBold(true);
  QPen pen(QBrush(isSubTile ? Qt::blue : Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  // Text in pixels from the tile's corner: the painter's scale would size it
  // with the tile.
  const QTransform previous = painter.transform();
  // The corner has to be mapped before the transform is replaced, or the tile's place would be
  // lost.
  const QPointF corner = previous.map(QPointF(0, 0));
  painter.setTransform(QTransform::fromTranslate(corner.x(), corner.y()));
  painter.setFont(font);
  painter.setPen(pen);
  const qreal h = QFontMetricsF(font, painter.device()).height();
  // The y coordinate is the text's baseline: with a height of 16 the id stands at (4, 16) and the
  // extra line at (4, 32).
  painter.drawText(QPointF(h / 4, h), text);
  if (!extraInfo.isNull()) painter.drawText(QPointF(h / 4, 2 * h), extraInfo);
  painter.setTransform(previous);
  painter.restore();
}

QTransform DuzBaseVectorTile::getSubTileTransform(QTransform transform, const DuzTileId& sourceTileId,
                                                  const DuzTileId& targetTileId) const {
  const int d = targetTileId.GetLevel() - sourceTileId.GetLevel();
  // Only a target at or below the source has a place in it.
  if (d < 0 || d > DuzTileMaxLevel) return transform;
  // The source's corner, counted in tiles of the target's level, minus the target's. For a source
  // x of 2 at level 3 and a target x of 9 at level 5, d is 2 and 8 - 9 = -1: the source starts one
  // tile size to the left. Widening before the shift keeps large levels from overflowing.
  const Int64 dx = Int64{m_tileSize} * ((Int64{sourceTileId.GetX(true)} << d) - targetTileId.GetX(true));
  const Int64 dy = Int64{m_tileSize} * ((Int64{sourceTileId.GetY()} << d) - targetTileId.GetY());
  // The shift must come before the scale: QTransform applies later calls to the points first, so
  // in the other order the offset would be enlarged too, fourfold for d = 2.
  transform.translate(static_cast<qreal>(dx), static_cast<qreal>(dy));
  const qreal scale = static_cast<qreal>(Int64{1} << d);
  transform.scale(scale, scale);
  return transform;
}

QTransform DuzBaseVectorTile::getSubTileTransform(QTransform transform, const DuzTileId& targetTileId) const {
  return getSubTileTransform(std::move(transform), m_tileId, targetTileId);
}

}  // namespace DuzLib
