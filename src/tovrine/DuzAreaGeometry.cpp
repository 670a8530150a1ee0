/*
 * Paints areas made of rings of chains and finds the point where an area's label is anchored. Each
 * of the three Render variants first fills one path built from all rings, then strokes the outline
 * chain by chain; they differ in where brushes and pens come from. The tile variant is the one
 * split into passes, and its caller has to come back with pass 1 when pass 0 returns false. Label
 * positions are computed on demand and cached in m_renderPositions, apart from the drawing, which
 * leaves the object unchanged.
 */
#include "tovrine/DuzAreaGeometry.h"

#include "tovrine/DuzAreaDefinition.h"
#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzSettings.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace DuzLib {

namespace {

// Turns tile coordinates into fractions of the tile: 128 becomes 0.5.
constexpr double kTileToUnit = 1.0 / 256.0;
// Half of the 65536 square units of a tile: smaller areas get no label anchor
// unless one is asked for.
constexpr double kLabelledArea = 32768.0;

QPen bandOutlinePen(const QColor& colour) {
  return QPen(QBrush(colour, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// An area that the HD source alone describes while only ENC depth sources
// are shown: left out entirely.
bool hiddenHdArea(const DuzFeature& feature, const DuzViewOptions* options) {
  return options != nullptr && feature.hasDuzShallowDepth() && feature.hasDuzDeepDepth() &&
         feature.hasHDDepthSource() && !options->hdDepthSourcesVisible() && options->encDepthSourcesVisible();
}

QBrushPtr chartBackground(const DuzRenderAssets& assets) {
  const DuzPresentationPtr presentation = assets.presentation();
  return presentation.isNull() ? QBrushPtr() : presentation->GetChartBackgroundBrush();
}

// The chart has an area definition of that index. A depth area of an ENC
// chart takes its index from its last S-57 attribute, on a converted cell
// its DRVAL2 (30 for a band to 30 m): an index past the definitions gives
// no fill, where the definitions' lookup would throw and end the frame.
bool hasAreaDefinition(const DuzRenderAssets& assets, Int32 index) {
  const DuzPresentationPtr presentation = assets.presentation();
  return !presentation.isNull() && !presentation->m_areaDefinitionTable.isNull() && index >= 0 &&
         index < presentation->m_areaDefinitionTable->Count();
}

// The nearest whole foot, as the depth labels show it.
DuzDepth wholeFeet(const DuzDepth& depth) { return DuzDepth::FromFeet(depth.rounded(DuzDepthUnits_Feet)); }

// Lines a pattern brush up with the frame rather than with the tile: the
// tile's origin modulo the pattern box, less the painter's translation, in the
// brush's own space.
void alignBrushOrigin(QPainter& painter, const QBrush& brush, const QRect& box, const DuzTileRenderAssets* tile) {
  // An empty pattern box has no period to take the offset by, so the painter's brush origin is
  // left as it is.
  if (tile == nullptr || box.width() <= 0 || box.height() <= 0) return;
  const QTransform& transform = painter.transform();
  const QPointF origin(tile->xOffset(box) - transform.dx(), tile->yOffset(box) - transform.dy());
  painter.setBrushOrigin(brush.transform().map(origin));
}

}  // namespace

DuzAreaGeometry::DuzAreaGeometry(DuzGeometryType type, std::vector<DuzRing> rings)
    : m_type(type), m_rings(std::move(rings)) {}

DuzAreaGeometry::~DuzAreaGeometry() = default;

QPainterPath DuzAreaGeometry::ringsPath() const {
  QPainterPath path;  // odd-even fill: inner rings are holes
  for (const DuzRing& ring : m_rings) path.addPolygon(ring.toQPolygonF());
  return path;
}

void DuzAreaGeometry::strokeChains(QPainter& painter, const QPenPtr& pen) const {
  for (const DuzRing& ring : m_rings) {
    for (const DuzChain& chain : ring.m_chains) chain.strokeWithOwnPhase(painter, pen);
  }
}

// Only a dashed pen has a phase to shift, so a missing or solid pen ends here.
void DuzAreaGeometry::useOffsetForChains(QPenPtr pen) const {
  if (pen.isNull() || pen->style() == Qt::SolidLine) return;
  for (const DuzRing& ring : m_rings) ring.useOffsetForChains(pen);
}

// The fill is settled in pass 0 only, in this order: the depth band when view options and both
// depth limits exist, then the area definition's brush if no brush came of that. An index below 0
// means no fill or no outline respectively. An area that hiddenHdArea rejects returns true at
// once, so it gets neither fill nor outline.
bool DuzAreaGeometry::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                             DuzFeaturePtr feature, DuzTileRenderAssetsPtr, DuzContextPtr, int pass) const {
  if (feature.isNull() || renderAssets.isNull()) return true;
  const DuzViewOptionsPtr options = renderAssets->viewOptions();
  if (hiddenHdArea(*feature, options.data())) return true;

  const Int32 areaIndex = feature->areaDefinitionIndex();
  if (pass == 0 && areaIndex >= 0) {
    // Stays without a pen unless one of the depth cases below sets a band outline.
    QPen outline(Qt::NoPen);
    QBrushPtr brush;
    if (!options.isNull() && feature->hasDuzShallowDepth() && feature->hasDuzDeepDepth()) {
      // Here the ENC sources are hidden as well, because hiddenHdArea has already returned for the
      // case where they are shown.
      if (feature->hasHDDepthSource() && !options->hdDepthSourcesVisible()) {
        brush = chartBackground(*renderAssets);
      } else {
        // The offset is added before the rounding to feet, so the band is chosen from the depth as
        // displayed: 9.6 ft with an offset of 0.6 ft counts as 10 ft.
        DuzDepth shallow = feature->duzShallowDepth() + options->offset();
        DuzDepth deep = feature->duzDeepDepth() + options->offset();
        if (options->depthUnits() == DuzDepthUnits_Feet) {
          shallow = wholeFeet(shallow);
          deep = wholeFeet(deep);
        }
        if ((feature->featureType() == DuzFeatureTypes_ENC_DEPARE || feature->EncObjl() == DuzEncObjl_DEPARE) &&
            !options->encDepthSourcesVisible()) {
          // A shallow limit that is negative once the offset is added takes the land brush;
          // otherwise the area shows the plain chart background.
          brush = shallow < 0 ? options->landaBrush() : chartBackground(*renderAssets);
        } else {
          // The band is compared with the two bands of equal width beside it. For 5 to 10 the
          // width is 5, so the brushes for 0 to 5 and 10 to 15 are looked up too.
          const DuzDepth width = deep - shallow;
          const QBrushPtr shallower = renderAssets->GetDepthBrush(shallow - width, deep - width, false);
          const QBrushPtr deeper = renderAssets->GetDepthBrush(shallow + width, deep + width, false);
          const QBrushPtr own = renderAssets->GetDepthBrush(shallow, deep, false);
          if (own.isNull()) {
            brush = chartBackground(*renderAssets);
            // With no brush for the band or for either neighbour, the outline takes the
            // background's colour, so fill and edge look the same.
            if (shallower.isNull() && deeper.isNull() && !brush.isNull()) outline = bandOutlinePen(brush->color());
          } else {
            brush = own;
            // The band lies inside a run of one colour when both neighbours have its own colour.
            // Only then is it outlined in that colour; where the colour changes on either side,
            // the edge stays without a pen.
            const bool insideBand = !shallower.isNull() && !deeper.isNull() &&
                                    shallower->color() == own->color() && deeper->color() == own->color();
            // A band whose shallow limit is zero without the offset gets no outline.
            if (insideBand && shallow - options->offset() != 0) outline = bandOutlinePen(own->color());
          }
        }
      }
    }
    // Reached without a brush when a depth limit or the view options are missing, or when the
    // depth cases gave none. The index is checked first because GetBrush on the definitions throws
    // for one past the end.
    if (brush.isNull() && hasAreaDefinition(*renderAssets, areaIndex)) brush = renderAssets->GetBrush(areaIndex);
    if (!brush.isNull()) {
      painter.setBrush(*brush);
      painter.setPen(outline);
      painter.drawPath(ringsPath());
    }
  }

  const Int32 lineIndex = feature->lineDefinitionIndex();
  if (lineIndex < 0) return true;
  const QPenPtr background = renderAssets->GetBackgroundPen(lineIndex, static_cast<float>(scaleFactor));
  const QPenPtr foreground = renderAssets->GetPen(lineIndex, static_cast<float>(scaleFactor));
  // The background pen belongs to pass 0 so that the foreground pen, drawn in pass 1, lies on top
  // of it.
  if (pass == 0 && !background.isNull()) strokeChains(painter, background);
  if (foreground.isNull()) return true;
  // False asks the caller for pass 1. Nothing of the foreground has been drawn yet.
  if (pass == 0) return false;
  strokeChains(painter, foreground);
  return true;
}

bool DuzAreaGeometry::Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets,
                             DuzFeaturePtr feature, DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr) const {
  if (feature.isNull() || encRenderAssets.isNull()) return true;
  const DuzRenderAssetsPtr chartAssets = encRenderAssets->GetRenderAssets();
  const DuzViewOptionsPtr options = chartAssets.isNull() ? DuzViewOptionsPtr() : chartAssets->viewOptions();
  // True only when view options exist, so the depth cases below use them without another null
  // check.
  const bool encShown = !options.isNull() && options->encDepthSourcesVisible();
  const DuzTileRenderAssets* tile = tileRenderAssets.data();

  if (feature->areaDefinitionIndex() >= 0 || encRenderAssets->hasBrush()) {
    QBrushPtr overlay = encRenderAssets->overlayBrush();
    // The overlay stands in as the main brush while ENC depths are shown; the depth cases below
    // may replace it.
    QBrushPtr brush = !overlay.isNull() && encShown ? overlay : encRenderAssets->GetBrush();
    if (encShown) {
      if (feature->hasDuzShallowDepth() && feature->hasDuzDeepDepth()) {
        brush = encRenderAssets->GetDepthBrush(feature->duzShallowDepth() + options->offset(),
                                               feature->duzDeepDepth() + options->offset());
      } else if (feature->hasDuzShallowDepth()) {
        // With a shallow limit alone, the brush chosen so far moves up to the overlay and the
        // depth colour goes beneath it. The single depth serves as both ends of the band.
        overlay = brush;
        const DuzDepth depth = feature->duzShallowDepth() + options->offset();
        brush = encRenderAssets->GetDepthBrush(depth, depth);
      }
    }
    if (!brush.isNull() || !overlay.isNull()) {
      const QPainterPath path = ringsPath();
      if (!brush.isNull()) {
        painter.setBrush(*brush);
        painter.setPen(Qt::NoPen);
        // The fill and the overlay can have pattern boxes of different sizes, so the brush origin
        // is set anew before each is drawn. The overlay comes second and covers the fill.
        alignBrushOrigin(painter, *brush, encRenderAssets->viewBox(), tile);
        painter.drawPath(path);
      }
      if (!overlay.isNull()) {
        painter.setBrush(*overlay);
        painter.setPen(Qt::NoPen);
        alignBrushOrigin(painter, *overlay, encRenderAssets->overlayViewBox(), tile);
        painter.drawPath(path);
      }
    }
  }

  const Int32 lineIndex = feature->lineDefinitionIndex();
  // A missing line definition does not end the outline by itself, as the instruction may bring its
  // own pen or line image.
  if (lineIndex < 0 && !encRenderAssets->hasPen() && !encRenderAssets->hasLineImage()) return true;
  // The list holds pointers into m_rings, which stays constant for the object's life, so no points
  // are copied. The chains of all rings, holes included, go into the one list.
  std::vector<const DuzChain*> chains;
  for (const DuzRing& ring : m_rings) {
    for (const DuzChain& chain : ring.m_chains) chains.push_back(&chain);
  }
  DuzDrawEncOutline(painter, scaleFactor, *encRenderAssets, lineIndex, chains);
  return true;
}

// Takes the fill from the area definition alone, without looking at the feature's depths or any
// view options. The background pen is stroked before the foreground pen, which therefore lies on
// top.
bool DuzAreaGeometry::Render(QPainter& painter, double scaleFactor, DuzPresentationPtr presentation,
                             DuzFeaturePtr feature, DuzContextPtr, int) const {
  if (feature.isNull() || presentation.isNull()) return true;
  const Int32 areaIndex = feature->areaDefinitionIndex();
  if (areaIndex >= 0 && !presentation->m_areaDefinitionTable.isNull()) {
    const QBrushPtr brush = presentation->m_areaDefinitionTable->GetBrush(areaIndex, presentation->m_colorTable);
    if (!brush.isNull()) {
      painter.setBrush(*brush);
      painter.setPen(QColor(Qt::transparent));
      painter.drawPath(ringsPath());
    }
  }
  const Int32 lineIndex = feature->lineDefinitionIndex();
  if (lineIndex >= 0 && !presentation->m_lineDefinitions.isNull()) {
    const DuzLineDefinition& lines = *presentation->m_lineDefinitions;
    const QPenPtr background = lines.GetBackgroundPen(lineIndex, presentation->m_colorTable, scaleFactor);
    const QPenPtr foreground = lines.GetPen(lineIndex, presentation->m_colorTable, scaleFactor);
    if (!background.isNull()) strokeChains(painter, background);
    if (!foreground.isNull()) strokeChains(painter, foreground);
  }
  return true;
}

void DuzAreaGeometry::createRenderPositions(bool forceCreation) {
  // From here on the list exists even if nothing is added to it, which tells a computed empty
  // result from one not made yet.
  m_renderPositions = DuzRenderPositionVectorPtr::create();
  if (m_rings.empty()) return;
  double area = 0;
  double sx = 0;
  double sy = 0;
  // Sums cross products along the outer ring for its area and centroid; holes are not considered.
  // For the square (0,0), (256,0), (256,256), (0,256) and back, the area is 65536 and sx is 65536
  // * 768, so x is 768 / 6 = 128, or 0.5 of the tile. Only segments within a chain are summed, so
  // neighbouring chains must share their end points.
  for (const DuzChain& chain : m_rings.front().m_chains) {
    const QVector<QPointF>& points = chain.m_points;
    for (qsizetype i = 1; i < points.size(); ++i) {
      const float x0 = static_cast<float>(points[i - 1].x());
      const float y0 = static_cast<float>(points[i - 1].y());
      const float x1 = static_cast<float>(points[i].x());
      const float y1 = static_cast<float>(points[i].y());
      const float cross = x0 * y1 - x1 * y0;
      area += cross * 0.5;
      sx += static_cast<double>(cross) * (x0 + x1);
      sy += static_cast<double>(cross) * (y0 + y1);
    }
  }
  // A ring enclosing no area has no centroid, forced or not.
  if (area == 0) return;
  // The area is signed, so without force only a ring whose direction gives a positive sum can
  // pass. In the centroid the sign cancels out.
  if (area > kLabelledArea || forceCreation) {
    DuzRenderPosition position;
    position.m_location.x = static_cast<float>(sx / (6 * area)) * kTileToUnit;
    position.m_location.y = static_cast<float>(sy / (6 * area)) * kTileToUnit;
    position.m_angleRad = 0;
    m_renderPositions->push_back(position);
  }
}

// Makes the list unforced on first use; one that exists already, forced or not, is returned as it
// stands.
DuzRenderPositionVectorPtr DuzAreaGeometry::GetRenderPositions() {
  if (m_renderPositions.isNull()) createRenderPositions(false);
  return m_renderPositions;
}

// Index 0 is the only one that can exist, as at most one position is made.
DuzRenderPosition DuzAreaGeometry::GetRenderPosition(int index) {
  return GetRenderPositions()->at(static_cast<size_t>(index));
}

int DuzAreaGeometry::GetRenderPositionCount(bool forceCreation) {
  if (m_renderPositions.isNull()) {
    createRenderPositions(false);
  } else if (m_renderPositions->empty() && forceCreation) {
    createRenderPositions(true);
  }
  return static_cast<int>(m_renderPositions->size());
}

QColor DuzAreaGeometry::depthToColor(DuzDepth depth, DuzRenderAssetsPtr renderAssets) const {
  const DuzSettings defaults;
  const DuzSettings& settings =
      !renderAssets.isNull() && !renderAssets->settings().isNull() ? *renderAssets->settings() : defaults;
  const DuzDepth minimum = DuzDepth::FromFeet(settings.m_depthAreaMinimum);
  const DuzDepth maximum = DuzDepth::FromFeet(settings.m_depthAreaMaximum);
  const QColor& minColour = settings.m_defaultDepthAreaMinimumColor;
  const QColor& maxColour = settings.m_defaultDepthAreaMaximumColor;
  // An unknown depth, or one within an empty range, takes the shallow colour.
  if (depth.IsInvalid() || !(depth > minimum)) return minColour;
  // Also keeps an empty range away from the division below.
  if (depth > maximum || !(maximum > minimum)) return maxColour;
  // Falls from 1 at the minimum to 0 at the maximum. With limits of 0 and 100, a depth of 25 gives
  // 0.75, so a channel of 200 at the minimum and 0 at the maximum becomes 150. The subtractions
  // are done in double so that they cannot overflow an integer.
  const double x = static_cast<double>(maximum.ToInt() - static_cast<double>(depth.ToInt())) /
                   (static_cast<double>(maximum.ToInt()) - minimum.ToInt());
  const auto channel = [x](int maxC, int minC) { return static_cast<int>(std::lround(maxC + (minC - maxC) * x) & 0xFF); };
  return QColor(channel(maxColour.red(), minColour.red()), channel(maxColour.green(), minColour.green()),
                channel(maxColour.blue(), minColour.blue()), 255);
}

}  // namespace DuzLib
