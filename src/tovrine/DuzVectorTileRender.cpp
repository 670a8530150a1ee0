// Drawing a vector tile: whole, into a sub-tile, one z-order at a time, and
// the pre-render pass of its features. The tile is drawn in tile coordinates
// (0 to 256 a side) through the painter's transform; render positions are
// fractions of the tile.
#include "tovrine/DuzVectorTile.h"

#include "tovrine/DuzContext.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFrame.h"

#include <QPainter>
#include <QRectF>

#include <cmath>

namespace DuzLib {

namespace {

// Geometry coordinates run from 0 to 256 across a tile.
constexpr qreal kTileVertexRange = 256.0;

using ObjectIterator = std::vector<DuzVectorObject>::const_iterator;

// A null geometry counts as neither line nor area, so callers may ask before they have tested the
// pointer.
bool lineOrArea(const DuzGeometryPtr& geometry) { return geometry && (geometry->isLine() || geometry->isArea()); }

// The settings draw S-52 features ("render_enc") and the others
// ("render_scvector") separately.
bool passedOver(const DuzFeature& feature, const DuzSettings& settings) {
  return feature.getEncSymbology().empty() ? !settings.m_renderSCvector : !settings.m_renderEnc;
}

// An item with something to draw.
bool drawable(const DuzRenderItem& item) {
  // An item switched off by m_render has nothing to draw whatever else it holds. Station ids and
  // SVG indices count from 0, so only a negative one means none.
  return item.m_render &&
         (item.m_hasText || item.m_hasIcon || item.m_tideStationId >= 0 || item.m_svgSymbolIndex >= 0 ||
          !item.m_vectorSymbolName.isEmpty() || item.m_hasDepth || item.m_hasImage || item.m_hasEncText);
}

// The base tile's background pieces cover the painter's unit square; a
// vector tile is drawn in tile coordinates.
template <typename Draw>
void onTileSquare(QPainter& painter, Draw draw) {
  painter.save();
  // A point at 0.5 in the unit square lands at 128 in tile coordinates. The restore after draw()
  // drops this scale again, so the next drawing step is back in tile coordinates.
  painter.scale(kTileVertexRange, kTileVertexRange);
  draw();
  painter.restore();
}

// The sub-tile overloads of Render and RenderZOrder call this before they touch the painter, so a
// throw leaves the painter's state as it was.
void checkTarget(const DuzTileId& tileId, const DuzTileId& targetTileId) {
  if (!tileId.isChild(targetTileId)) throw DuzException("Target tile is not a child of this tile!");
}

}  // namespace

// Draws from bottom to top: background or test pattern, objects, tile info, boundary. The sub-tile
// overload also ends up here, with the painter already mapped to the sub-tile.
void DuzVectorTile::Render(QPainter& painter, int targetTileLevel, double scaleFactor, bool debug, bool hideTileId,
                           bool /*directRender*/, QTransform /*transform*/) const {
  painter.save();
  onTileSquare(painter, [&] {
    if (debug) {
      renderBackgroundTestPattern(painter, scaleFactor);
    } else {
      renderBackground(painter, scaleFactor);
    }
  });
  // The inner save keeps the antialiasing hint to the objects; tile info and boundary are drawn
  // after its restore.
  painter.save();
  if (m_duzSettings && m_duzSettings->m_antiAlias) painter.setRenderHint(QPainter::Antialiasing);
  if (!m_objects.empty()) {
    RenderObjectRange(painter, m_objects.cbegin(), m_objects.cend(), targetTileLevel, scaleFactor);
  }
  painter.restore();
  displayTileInfo(painter, scaleFactor, m_tileId, hideTileId);
  if (m_duzSettings && m_duzSettings->m_drawBoundaryPen) {
    onTileSquare(painter, [&] { renderTileBoundary(painter, scaleFactor); });
  }
  painter.restore();
}

// Maps the painter to the sub-tile and lets the whole-tile overload draw through it. A tile that
// is not loaded shows just its background, even when debug is set.
void DuzVectorTile::Render(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool debug,
                           bool hideTileId, bool /*directRender*/, QTransform /*transform*/) const {
  checkTarget(m_tileId, targetTileId);
  if (m_loaded) {
    // The current transform goes into the calculation because setTransform below replaces the
    // painter's transform instead of adding to it.
    const QTransform subTile = getSubTileTransform(painter.transform(), m_tileId, targetTileId);
    const int levels = targetTileId.GetLevel() - m_tileId.GetLevel();
    painter.save();
    painter.setTransform(subTile);
    // Each level between the tile and its target halves the scale factor: from level 10 to level
    // 12, a factor of 1.0 becomes 0.25. The nested call hides its tile id because the target's id
    // is drawn at the end, under the caller's own flag.
    Render(painter, targetTileId.GetLevel(), scaleFactor / std::ldexp(1.0, levels), debug, true, false,
           QTransform());
    painter.restore();
  } else {
    onTileSquare(painter, [&] { renderBackground(painter, scaleFactor); });
  }
  displayTileInfo(painter, scaleFactor, targetTileId, hideTileId);
}

void DuzVectorTile::RenderBackground(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId) {
  onTileSquare(painter, [&] { renderBackground(painter, scaleFactor); });
  displayTileInfo(painter, scaleFactor, targetTileId, false);
}

// Hands the features that qualify at the target's level to their own PreRender, with the transform
// from this tile's fractions to the target's.
void DuzVectorTile::PreRender(const DuzTileId& targetTileId, double encScaleFactor) {
  const QTransform transform = m_tileId.GetTransform(targetTileId);
  const DuzBaseVectorTilePtr self = m_self.toStrongRef();
  const int level = targetTileId.GetLevel();
  for (const DuzVectorObject& object : m_objects) {
    // The low five bits of RenderHints hold the smallest level of the object: hints of 0x4C give
    // level 12, so a target at level 11 skips it.
    if (level < (object.m_objectStruct.RenderHints & 0x1F)) continue;
    const DuzGeometryPtr& geometry = object.m_geometry;
    if (geometry.isNull()) continue;
    // A point symbol of a coarser tile is prepared only for the sub-tile it
    // falls in.
    if (!object.m_feature->getEncSymbology().empty() && geometry->isPoint() && transform.m11() != 1) {
      const DuzRenderPositionVectorPtr positions = geometry->GetRenderPositions();
      if (positions.isNull() || positions->empty()) continue;
      const DuzTilePointF& first = positions->front().m_location;
      const QPointF mapped = transform.map(QPointF(first.x, first.y));
      // Only the first position decides. The borders count as inside, so a symbol on the edge
      // between two sub-tiles is prepared for both.
      if (!(mapped.x() >= 0 && mapped.x() <= 1 && mapped.y() >= 0 && mapped.y() <= 1)) continue;
    }
    object.m_feature->PreRender(object.m_objectStruct.FeatureId, m_renderAssets, geometry, self, transform,
                                encScaleFactor);
  }
}

// Returns the first run above the given z-order, so m_zOrders has to be in ascending order for a
// caller to step through all runs. With runs at 1, 2.5 and 4, passing 1 gives 2.5. Passing 4 gives
// 4 back, and an unchanged value means that no run is left.
double DuzVectorTile::GetNextObjectZOrder(double currentObjectZOrder) {
  for (const VectorTileZOrderTracker& run : m_zOrders) {
    const double zOrder = static_cast<float>(run.m_zOrder);
    if (zOrder > currentObjectZOrder) return zOrder;
  }
  return currentObjectZOrder;
}

// Draws the first run with exactly this z-order. If none matches, the painter is left untouched.
void DuzVectorTile::RenderZOrder(QPainter& painter, int targetTileLevel, double scaleFactor, double zOrder,
                                 bool directRender, QTransform transform) const {
  for (const VectorTileZOrderTracker& run : m_zOrders) {
    // The run's z-order is a single-precision value: so is every z-order
    // GetNextObjectZOrder hands out, and only those find a run.
    if (static_cast<double>(static_cast<float>(run.m_zOrder)) != zOrder) continue;
    if (directRender) {
      // The given transform applies first and the painter's after it. scale() then puts the
      // division by the tile size in front of both: with a tile size of 256, coordinate 128 enters
      // the transform as 0.5.
      transform *= painter.transform();
      if (m_tileSize > 0) transform.scale(1.0 / m_tileSize, 1.0 / m_tileSize);
    }
    // This replaces the painter's transform and does not put it back; the overload for a target
    // tile brackets the call with save and restore.
    painter.setTransform(transform);
    RenderObjectRange(painter, run.m_begin, run.m_end, targetTileLevel, scaleFactor);
    return;
  }
}

void DuzVectorTile::RenderZOrder(QPainter& painter, double scaleFactor, double zOrder, const DuzTileId& targetTileId,
                                 bool directRender, QTransform transform) const {
  checkTarget(m_tileId, targetTileId);
  if (!m_loaded) {
    onTileSquare(painter, [&] { renderBackground(painter, scaleFactor); });
    return;
  }
  // A magnified tile in direct mode is left out: its content would run far
  // outside the target.
  if (directRender && transform.m11() > 1) return;
  painter.save();
  if (!directRender && transform.m11() > 1) {
    const qreal m11 = transform.m11();
    // translate() multiplies its offsets by the transform's scale, so dividing by m11 first makes
    // the added shift exactly m_tileSize times dx. With a scale of 2, dx of -0.5 and a tile size
    // of 256, the offset is -64 and the shift -128.
    transform.translate(m_tileSize * transform.dx() / m11, m_tileSize * transform.dy() / m11);
  }
  const int levels = targetTileId.GetLevel() - m_tileId.GetLevel();
  RenderZOrder(painter, targetTileId.GetLevel(), scaleFactor / std::ldexp(1.0, levels), zOrder, directRender,
               transform);
  painter.restore();
}

// ---- Objects -------------------------------------------------------------------------

void DuzVectorTile::RenderObjectRange(QPainter& painter, ObjectIterator begin, ObjectIterator end, int targetTileLevel,
                                      double scaleFactor) const {
  if (begin == end) return;
  const DuzViewOptionsPtr options = viewOptions();
  // A tile without render assets cannot be drawn: the context refuses it.
  const DuzContextPtr context(new DuzContext(
      m_presentation, options, m_renderAssets ? m_renderAssets->settings() : DuzSettingsPtr(), targetTileLevel));
  const DuzSettings& settings = *m_duzSettings;
  // Without the chart the category names cannot be mapped: nothing is
  // hidden by category then.
  const DuzFilePtr file = m_duzFile.toStrongRef();
  const UInt32 shownCategories = file ? file->GetFeatureCategoryMaskByCategories(
                                            static_cast<DuzTarrowFeatureCategories>(options->m_displayCategories))
                                      : ~UInt32{0};

  // Ids of features hidden by visibility or category. FinishRun goes over the same objects again
  // and uses this set instead of repeating those tests.
  QSet<Int32> skipped;
  Int32 currentLineDefinition = -1;
  bool done = true;
  // The value end means that no run is open yet.
  ObjectIterator runStart = end;
  // A feature may draw itself completely. Otherwise its line or area geometry is drawn here, and
  // neighbouring objects with the same line definition form a run whose remaining passes FinishRun
  // draws.
  for (ObjectIterator object = begin; object != end; ++object) {
    if (!object->availableAt(targetTileLevel)) continue;
    const DuzFeaturePtr& feature = object->m_feature;
    const DuzGeometryPtr& geometry = object->m_geometry;
    if (passedOver(*feature, settings)) continue;
    const Int32 featureId = object->m_objectStruct.FeatureId;
    if (!feature->isVisible(context, geometry)) {
      skipped.insert(featureId);
      continue;
    }
    const UInt32 categories = feature->definition()->categories();
    // A feature without categories cannot be hidden by category. Otherwise one shared bit is
    // enough: categories 6 and a mask of 4 share bit 4, so the feature shows.
    if (categories != 0 && (categories & shownCategories) == 0) {
      skipped.insert(featureId);
      continue;
    }
    if (geometry.isNull()) continue;
    if (feature->Render(painter, scaleFactor, m_renderAssets, geometry, m_tileRenderAssets, context)) {
      RenderContourLabels(painter, featureId, targetTileLevel);
      continue;
    }
    const Int32 lineDefinition = feature->lineDefinitionIndex();
    if (lineDefinition != currentLineDefinition) {
      // The old run is finished before the new object is drawn, so its later passes stay beneath
      // the next run. Definitions A, A, B, A make three runs, since only neighbours are joined.
      if (runStart != end) FinishRun(painter, runStart, object, targetTileLevel, scaleFactor, context, skipped, done);
      currentLineDefinition = lineDefinition;
      runStart = object;
    }
    if (lineOrArea(geometry)) {
      // Render stands on the left of && so that it still runs once done is false; the other way
      // round, the first unfinished geometry would stop the drawing of those after it.
      done = geometry->Render(painter, scaleFactor, m_renderAssets, feature, m_tileRenderAssets, context, 0) && done;
    }
  }
  // No change of definition follows the last run, so it is finished here.
  if (runStart != end) FinishRun(painter, runStart, end, targetTileLevel, scaleFactor, context, skipped, done);
}

// Goes over the run at most twice, with pass numbers 0 and 1, and stops as soon as a round reports
// that all its geometries are done.
void DuzVectorTile::FinishRun(QPainter& painter, ObjectIterator runStart, ObjectIterator runEnd, int targetTileLevel,
                              double scaleFactor, const DuzContextPtr& context, const QSet<Int32>& skipped,
                              bool& done) const {
  for (int pass = 0; !done && pass != 2; ++pass) {
    done = true;
    for (ObjectIterator object = runStart; object != runEnd; ++object) {
      if (!object->availableAt(targetTileLevel) || !lineOrArea(object->m_geometry)) continue;
      // Objects passed over by the settings never entered the skipped set, so that test is made
      // again.
      if (skipped.contains(object->m_objectStruct.FeatureId) || passedOver(*object->m_feature, *m_duzSettings)) {
        continue;
      }
      done = object->m_geometry->Render(painter, scaleFactor, m_renderAssets, object->m_feature, m_tileRenderAssets,
                                        context, pass) &&
             done;
    }
  }
}

// Draws the labels that addLineRenderItem stored for this feature. Most features have none and
// return at the lookup.
void DuzVectorTile::RenderContourLabels(QPainter& painter, Int32 featureId, int targetTileLevel) const {
  const auto labels = m_contourLabelRenderItems.constFind(featureId);
  if (labels == m_contourLabelRenderItems.cend()) return;
  QTransform coordinateTransform = painter.transform();
  // Label positions are fractions of the tile: 0.5 becomes 128 in tile coordinates, which the
  // painter's transform then takes to the device.
  coordinateTransform.scale(kTileVertexRange, kTileVertexRange);
  // The labels of one feature share this checker; the next feature gets a new one.
  const auto checker = QSharedPointer<DuzFrame::RotatedRectangleOverlapChecker>::create(QRectF(0, 0, 1, 1));
  const DuzPresentationPtr presentation = m_renderAssets ? m_renderAssets->presentation() : DuzPresentationPtr();
  painter.save();
  // The painter is reset because coordinateTransform already carries the whole mapping; keeping
  // both would apply it twice.
  painter.setTransform(QTransform());
  for (const DuzRenderItem& label : *labels) {
    if (targetTileLevel < label.m_minLevel || !drawable(label)) continue;
    DuzRenderItem copy(label);
    copy.Render(painter, coordinateTransform, presentation, m_renderAssets, targetTileLevel, 0.0, checker);
  }
  painter.restore();
}

}  // namespace DuzLib
