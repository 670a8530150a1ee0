/*
 * Draws the line and point geometry of chart features and supplies anchor positions for lines,
 * points and soundings. The two line overloads that take a pass stroke the casing in pass 0 and
 * the foreground in pass 1, and return true when no later pass has work; with render assets,
 * contours are also filtered by visibility and depth and recoloured. Anchors are tile fractions,
 * built by createRenderPositions when a getter first needs them and kept in m_renderPositions,
 * while contour label candidates are computed afresh on each call.
 */
#include "tovrine/DuzLineGeometry.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzS52SymbologyAssets.h"

#include <QPainter>

#include <cmath>

namespace DuzLib {

namespace {

const char* const kPointRenderNotImplemented = "Not implemented for DuzPointGeometry::Render()";

// The anchor of segment P-Q: its midpoint as a tile fraction and its
// direction (y upward), folded so that a label never stands upside down.
DuzRenderPosition SegmentPosition(const QPointF& p, const QPointF& q) {
  const double angle = FoldUprightAngle(atan2f(static_cast<float>(p.y() - q.y()), static_cast<float>(q.x() - p.x())));
  DuzRenderPosition position;
  // Tiles are 256 units wide, so 1/512 averages the ends and scales in one step: (0, 128) and
  // (256, 128) give (0.5, 0.5).
  position.m_location = DuzTilePointF{(p.x() + q.x()) * (1.0 / 512.0), (p.y() + q.y()) * (1.0 / 512.0)};
  position.m_angleRad = static_cast<float>(angle);
  return position;
}

DuzRenderPosition PointPosition(const QPointF& p) {
  DuzRenderPosition position;
  position.m_location = DuzTilePointF{p.x() * (1.0 / 256.0), p.y() * (1.0 / 256.0)};
  position.m_angleRad = 0.0f;
  return position;
}

// A missing vector or an index outside it gives a default position instead of an error.
DuzRenderPosition PositionAt(const DuzRenderPositionVectorPtr& positions, int index) {
  if (positions.isNull() || index < 0 || static_cast<std::size_t>(index) >= positions->size()) return {};
  return (*positions)[static_cast<std::size_t>(index)];
}

// The depths of a contour with the display offset added: its own depth
// attribute (else its depth), shallow and deep; invalid where it has none.
struct ContourDepths {
  DuzDepth shallow;
  DuzDepth deep;
  DuzDepth depth;
};

ContourDepths DepthsOf(const DuzFeature& feature, const DuzDepth& offset) {
  ContourDepths d;
  // The offset is added only to a depth that is there; an absent one stays as constructed, and
  // users of the result test IsValid first.
  if (feature.hasDuzShallowDepth()) d.shallow = feature.duzShallowDepth() + offset;
  if (feature.hasDuzDeepDepth()) d.deep = feature.duzDeepDepth() + offset;
  if (feature.hasDepth()) {
    d.depth = DuzDepth::FromMeters(feature.depth()) + offset;
  } else if (feature.hasDuzDepth()) {
    d.depth = feature.duzDepth() + offset;
  }
  return d;
}

// DuzFeatureTypes_DepthContour does not count here: without ENC depth contours such a feature
// skips the visibility and depth filter, though Render still recolours it.
bool IsContour(const DuzFeature& feature) {
  const DuzFeatureTypes type = feature.featureType();
  return type == DuzFeatureTypes_ShoalcraftContour || type == DuzFeatureTypes_ENC_DEPCNT ||
         feature.hasEncDepthContours();
}

}  // namespace

// Turns an angle by half a turn when it lies outside -pi/2..pi/2: 3.0 becomes 3.0 - 3.1415927 =
// -0.1416. One step is enough only for input within -pi..pi, which is what atan2f returns.
double FoldUprightAngle(float radians) {
  constexpr double kHalfPi = 1.5707963267948966;
  // The limit is in double precision but the angle arrives in single: a vertical segment's
  // 1.57079637 is just above kHalfPi and folds to -1.57079637, and its negative folds to the
  // positive value. Changing either constant's precision can change which way vertical labels
  // read.
  constexpr double kPiSingle = static_cast<double>(3.1415927f);
  double angle = radians;
  if (angle < -kHalfPi) {
    angle += kPiSingle;
  } else if (angle > kHalfPi) {
    angle -= kPiSingle;
  }
  return angle;
}

bool shouldDrawContour(const DuzFeature& feature, const DuzViewOptions& viewOptions) {
  const QList<DuzDepthRange> ranges = viewOptions.getDepthFilters(static_cast<int>(feature.featureType()));
  const ContourDepths d = DepthsOf(feature, viewOptions.offset());
  // The depth is tested with the offset included and before the empty filter list, so a contour
  // brought below zero is hidden even with no filters: 3 m with an offset of -5 m gives -2 m.
  if (d.depth.IsValid() && d.depth < 0) return false;
  if (ranges.isEmpty()) return true;
  for (const DuzDepthRange& range : ranges) {
    // One of the three depths inside one range is enough; with filters set, a contour with no
    // valid depth is hidden.
    if ((d.depth.IsValid() && range.contains(d.depth)) || (d.shallow.IsValid() && range.contains(d.shallow)) ||
        (d.deep.IsValid() && range.contains(d.deep))) {
      return true;
    }
  }
  return false;
}

bool shouldDrawContour(DuzFeaturePtr feature, DuzViewOptionsPtr viewOptions) {
  if (feature.isNull() || viewOptions.isNull()) return false;
  return shouldDrawContour(*feature, *viewOptions);
}

// ---- DuzLineGeometry ----

DuzLineGeometry::DuzLineGeometry(DuzGeometryType type, std::vector<DuzChain> chains)
    : m_type(type), m_chains(std::move(chains)) {}

DuzLineGeometry::~DuzLineGeometry() = default;

void DuzLineGeometry::strokeChains(QPainter& painter, const QPenPtr& pen) const {
  for (const DuzChain& chain : m_chains) chain.strokeWithOwnPhase(painter, pen);
}

// For a line with a casing, pass 0 strokes it and returns false; pass 1 strokes the foreground on
// top and returns true. Features hidden by the options return true at once, since a second pass
// would hide them again.
bool DuzLineGeometry::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                             DuzFeaturePtr feature, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                             DuzContextPtr /*context*/, int pass) const {
  if (renderAssets.isNull() || feature.isNull()) return true;
  const DuzViewOptionsPtr viewOptions = renderAssets->viewOptions();
  const DuzFeatureTypes type = feature->featureType();
  const bool encContour = feature->hasEncDepthContours();

  // Without display options nothing says contours or HD boundaries are shown.
  if (IsContour(*feature)) {
    if (viewOptions.isNull() || !viewOptions->GetContourLinesVisibility() ||
        !shouldDrawContour(*feature, *viewOptions)) {
      return true;
    }
  }
  if (type == DuzFeatureTypes_InternalBoundary && feature->hasHDDepthSource()) {
    if (viewOptions.isNull() || !viewOptions->useFishingBoundaries() || !viewOptions->hdDepthSourcesVisible()) {
      return true;
    }
  }

  QPenPtr pen;
  if (encContour) {
    // One device pixel wide at every zoom: past the chart's deepest level the
    // painter's scale doubles per level, and a pen of width 1 with it.
    pen = QPenPtr::create(QColor(Qt::white));
    pen->setCosmetic(true);
  } else if (type == DuzFeatureTypes_ENC_DEPCNT) {
    pen = DuzS52SymbologyAssets::instance()->DefaultContourPen(renderAssets);
    if (pen.isNull()) return true;  // no presentation, no theme to draw in
  } else {
    const Int32 index = feature->lineDefinitionIndex();
    if (index < 0) return true;
    const qreal scale = static_cast<float>(scaleFactor);
    if (pass == 0) {
      pen = renderAssets->GetBackgroundPen(index, scale);
      // With no casing the answer depends on the foreground: false asks for pass 1, true says
      // there is nothing to draw in either.
      if (pen.isNull()) return renderAssets->GetPen(index, scale).isNull();
    } else if (pass == 1) {
      pen = renderAssets->GetPen(index, scale);
      if (pen.isNull()) return true;
    } else {
      return true;
    }
  }

  if (type == DuzFeatureTypes_DepthContour || type == DuzFeatureTypes_ShoalcraftContour ||
      type == DuzFeatureTypes_ENC_DEPCNT || encContour) {
    // Recoloured on a copy: the other pens are the assets' cached ones.
    pen = QPenPtr::create(*pen);
    // The options can be null here only for DuzFeatureTypes_DepthContour without ENC depth
    // contours; the other contours have returned above.
    if (!viewOptions.isNull()) {
      if (viewOptions->contourLinesColorByDepth() && type != DuzFeatureTypes_DepthContour) {
        const ContourDepths d = DepthsOf(*feature, viewOptions->offset());
        QBrushPtr brush;
        // A full shallow-deep pair picks the brush for that span; otherwise the single depth is
        // passed as both ends. With neither, brush stays null and the pen keeps its colour.
        if (d.shallow.IsValid() && d.deep.IsValid()) {
          brush = renderAssets->GetDepthBrush(d.shallow, d.deep, true);
        } else if (d.depth.IsValid()) {
          brush = renderAssets->GetDepthBrush(d.depth, d.depth, true);
        }
        if (!brush.isNull()) pen->setColor(brush->color());
      } else {
        pen->setColor(viewOptions->contourLinesColor());
      }
    }
  }

  strokeChains(painter, pen);
  return pass == 1;
}

bool DuzLineGeometry::Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets,
                             DuzFeaturePtr feature, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                             DuzContextPtr /*context*/) const {
  if (encRenderAssets.isNull() || feature.isNull()) return true;
  const Int32 index = feature->lineDefinitionIndex();
  // Without a line definition the feature can still be drawn with the assets' own pen or line
  // image; it is skipped only when all three are absent.
  if (index < 0 && !encRenderAssets->hasPen() && !encRenderAssets->hasLineImage()) return true;

  std::vector<const DuzChain*> chains;
  chains.reserve(m_chains.size());
  // The list borrows pointers into m_chains, so it must not be kept beyond the life of this
  // geometry.
  for (const DuzChain& chain : m_chains) chains.push_back(&chain);
  DuzDrawEncOutline(painter, scaleFactor, *encRenderAssets, index, chains);
  return true;
}

// Follows the same pass protocol as the render assets overload, but takes its pens straight from
// the presentation's line definitions and colour table, with no contour filter or recolouring.
bool DuzLineGeometry::Render(QPainter& painter, double scaleFactor, DuzPresentationPtr presentation,
                             DuzFeaturePtr feature, DuzContextPtr /*context*/, int pass) const {
  if (presentation.isNull() || feature.isNull()) return true;
  const Int32 index = feature->lineDefinitionIndex();
  if (index < 0 || presentation->m_lineDefinitions.isNull()) return true;
  QPenPtr pen;
  if (pass == 0) {
    pen = presentation->m_lineDefinitions->GetBackgroundPen(index, presentation->m_colorTable, scaleFactor);
    if (pen.isNull()) return presentation->GetPen(index, scaleFactor).isNull();
  } else if (pass == 1) {
    pen = presentation->m_lineDefinitions->GetPen(index, presentation->m_colorTable, scaleFactor);
    if (pen.isNull()) return true;
  } else {
    return true;
  }
  strokeChains(painter, pen);
  return pass == 1;
}

void DuzLineGeometry::createRenderPositions() {
  // Creating the vector first records that the search was done: with no usable chain it stays
  // empty but not null, and GetRenderPositions does not search again.
  m_renderPositions = DuzRenderPositionVectorPtr::create();
  for (const DuzChain& chain : m_chains) {
    if (chain.masked()) continue;
    const QVector<QPointF> points = chain.linePoints();
    if (points.size() < 2) continue;
    // The middle segment starts at (n - 1) / 2: 0 for 2 points, 1 for 3, 2 for 5. With at least 2
    // points, i + 1 stays in range. The first unmasked chain that has a segment supplies the only
    // anchor.
    const qsizetype i = (points.size() - 1) / 2;
    m_renderPositions->push_back(SegmentPosition(points[i], points[i + 1]));
    return;
  }
}

DuzRenderPositionVectorPtr DuzLineGeometry::GetRenderPositions() {
  if (m_renderPositions.isNull()) createRenderPositions();
  return m_renderPositions;
}

DuzRenderPosition DuzLineGeometry::GetRenderPosition(int index) { return PositionAt(GetRenderPositions(), index); }

// Counting builds the positions itself when needed, so forceCreation changes nothing.
int DuzLineGeometry::GetRenderPositionCount(bool /*forceCreation*/) {
  return static_cast<int>(GetRenderPositions()->size());
}

DuzRenderPositionVectorPtr DuzLineGeometry::CreateContourLinePossibilities() const {
  DuzRenderPositionVectorPtr result = DuzRenderPositionVectorPtr::create();
  int longest = -1, second = -1;
  qsizetype longestCount = -1, secondCount = -1;
  for (std::size_t i = 0; i < m_chains.size(); ++i) {
    if (m_chains[i].masked()) continue;
    // Length is counted in points, not distance, and the strict comparison below keeps the earlier
    // of two equal chains as longest.
    const qsizetype n = m_chains[i].points().size();
    if (n > longestCount) {
      if (longestCount > secondCount) {
        second = longest;
        secondCount = longestCount;
      }
      longest = static_cast<int>(i);
      longestCount = n;
    }
  }
  // The longest chain's candidates go in first, so a reader that tries them in order starts there;
  // index -1 means no chain and adds nothing.
  AddContourLinePossibilities(longest, result);
  AddContourLinePossibilities(second, result);
  return result;
}

void DuzLineGeometry::AddContourLinePossibilities(int chainIndex, DuzRenderPositionVectorPtr result) const {
  if (chainIndex < 0 || static_cast<std::size_t>(chainIndex) >= m_chains.size()) return;
  const int n = static_cast<int>(m_chains[static_cast<std::size_t>(chainIndex)].points().size());
  if (n <= 2) return;
  // The middle goes in first, then a point to either side: 16 points give 8, 6 and 10, 6 points
  // give 3, 2 and 4, and 3 points give only 1.
  const int middle = n / 2;
  AddContourLinePossibility(chainIndex, middle, result);
  if (n > 8) {
    AddContourLinePossibility(chainIndex, 3 * n / 8, result);
    AddContourLinePossibility(chainIndex, 5 * n / 8, result);
  } else if (n > 4) {
    AddContourLinePossibility(chainIndex, middle - 1, result);
    AddContourLinePossibility(chainIndex, middle + 1, result);
  }
}

void DuzLineGeometry::AddContourLinePossibility(int chainIndex, int pointIndex,
                                                DuzRenderPositionVectorPtr result) const {
  if (result.isNull() || chainIndex < 0 || static_cast<std::size_t>(chainIndex) >= m_chains.size()) return;
  const QVector<QPointF>& points = m_chains[static_cast<std::size_t>(chainIndex)].points();
  // A candidate is the segment from pointIndex to the next point, so the last point cannot start
  // one.
  if (pointIndex < 0 || pointIndex + 1 >= points.size()) return;
  result->push_back(SegmentPosition(points[pointIndex], points[pointIndex + 1]));
}

// ---- DuzPointGeometry ----

DuzPointGeometry::DuzPointGeometry(DuzGeometryType type, std::vector<QPointF> points)
    : m_type(type), m_points(std::move(points)) {}

DuzPointGeometry::~DuzPointGeometry() = default;

// Throws whatever the arguments; of the three overloads, the ENC one is where points are drawn.
bool DuzPointGeometry::Render(QPainter& /*painter*/, double /*scaleFactor*/, DuzRenderAssetsPtr /*renderAssets*/,
                              DuzFeaturePtr /*feature*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                              DuzContextPtr /*context*/, int /*pass*/) const {
  throw DuzNotImplementedException(kPointRenderNotImplemented);
}

bool DuzPointGeometry::Render(QPainter& painter, double /*scaleFactor*/, DuzEncRenderAssetsPtr encRenderAssets,
                              DuzFeaturePtr feature, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                              DuzContextPtr /*context*/) const {
  if (feature.isNull() || encRenderAssets.isNull() || !encRenderAssets->hasAreaImage() || m_points.empty()) {
    return true;
  }
  // Just the first point gets the image, with the image's top left corner at that point.
  painter.drawImage(m_points.front(), *encRenderAssets->GetAreaImage());
  return true;
}

bool DuzPointGeometry::Render(QPainter& /*painter*/, double /*scaleFactor*/, DuzPresentationPtr /*presentation*/,
                              DuzFeaturePtr /*feature*/, DuzContextPtr /*context*/, int /*pass*/) const {
  throw DuzNotImplementedException(kPointRenderNotImplemented);
}

void DuzPointGeometry::createRenderPositions() {
  m_renderPositions = DuzRenderPositionVectorPtr::create();
  m_renderPositions->reserve(m_points.size());
  // One position per point in the same order, so index i in GetRenderPosition refers to
  // m_points[i].
  for (const QPointF& p : m_points) m_renderPositions->push_back(PointPosition(p));
}

DuzRenderPositionVectorPtr DuzPointGeometry::GetRenderPositions() {
  if (m_renderPositions.isNull()) createRenderPositions();
  return m_renderPositions;
}

DuzRenderPosition DuzPointGeometry::GetRenderPosition(int index) { return PositionAt(GetRenderPositions(), index); }

int DuzPointGeometry::GetRenderPositionCount(bool /*forceCreation*/) {
  return static_cast<int>(GetRenderPositions()->size());
}

// ---- DuzSoundingGeometry ----

DuzSoundingGeometry::DuzSoundingGeometry(DuzGeometryType type, std::vector<DuzSounding> soundings)
    : m_type(type), m_soundings(std::move(soundings)) {}

DuzSoundingGeometry::~DuzSoundingGeometry() = default;

// Soundings draw nothing in the three Render overloads and return false, where a line with nothing
// to draw returns true.
bool DuzSoundingGeometry::Render(QPainter& /*painter*/, double /*scaleFactor*/, DuzRenderAssetsPtr /*renderAssets*/,
                                 DuzFeaturePtr /*feature*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                 DuzContextPtr /*context*/, int /*pass*/) const {
  return false;
}

bool DuzSoundingGeometry::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                 DuzEncRenderAssetsPtr /*encRenderAssets*/, DuzFeaturePtr /*feature*/,
                                 DuzTileRenderAssetsPtr /*tileRenderAssets*/, DuzContextPtr /*context*/) const {
  return false;
}

bool DuzSoundingGeometry::Render(QPainter& /*painter*/, double /*scaleFactor*/, DuzPresentationPtr /*presentation*/,
                                 DuzFeaturePtr /*feature*/, DuzContextPtr /*context*/, int /*pass*/) const {
  return false;
}

void DuzSoundingGeometry::createRenderPositions() {
  m_renderPositions = DuzRenderPositionVectorPtr::create();
  m_renderPositions->reserve(m_soundings.size());
  // The order of m_soundings is kept, so a position's index also finds its sounding.
  for (const DuzSounding& s : m_soundings) m_renderPositions->push_back(PointPosition(s.m_position));
}

DuzRenderPositionVectorPtr DuzSoundingGeometry::GetRenderPositions() {
  if (m_renderPositions.isNull()) createRenderPositions();
  return m_renderPositions;
}

DuzRenderPosition DuzSoundingGeometry::GetRenderPosition(int index) {
  return PositionAt(GetRenderPositions(), index);
}

int DuzSoundingGeometry::GetRenderPositionCount(bool /*forceCreation*/) {
  return static_cast<int>(GetRenderPositions()->size());
}

}  // namespace DuzLib
