/*
 * Walks a depth contour through tiled chart data with a cursor made of tile, geometry, chain index
 * and vertex index. Create searches for the nearest contour and saves the cursor as the original
 * one. Each step then moves the vertex index, and at a chain's end looks for a joining chain on
 * the same tile before it searches the other tiles. Search results reach the cursor through
 * takeFound, which checks the indexes before it writes. Positions stay in root coordinates until
 * rootToMM converts them for the metre methods.
 */
#include "tovrine/DuzContourFollower.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "tovrine/DuzFindObjects.h"
#include "tovrine/DuzLine.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace DuzLib {

namespace {

// Chain ends this close in x and in y (tile units) are one point.
constexpr float kJoinTolerance = 1e-5f;

// A tile point to root coordinates, in single precision as the chart's
// points are held.
QPointF tileToRoot(const DuzTileId& tile, QPointF point) {
  // ldexp gives 2^level, the number of tiles along one axis, and 0.00390625 is 1/256. Tile x 3 at
  // level 2 with point x 128 gives (3 + 0.5) / 4 = 0.875.
  const float scale = std::ldexp(1.0f, tile.GetLevel());
  const float x = (static_cast<float>(tile.GetX()) + static_cast<float>(point.x()) * 0.00390625f) / scale;
  const float y = (static_cast<float>(tile.GetY()) + static_cast<float>(point.y()) * 0.00390625f) / scale;
  return QPointF(x, y);
}

// The contour's depth: its own depth when valid, else the metres of its
// depth attribute; invalid when it has neither.
DuzDepth contourDepth(const DuzFeature& feature) {
  if (feature.hasDuzDepth()) return feature.duzDepth();
  DuzDepth depth;
  if (feature.definition()->depthAttributeIndex() >= 0) depth.setMeters(feature.depth());
  return depth;
}

// Asks about the same two sources as contourDepth, so a true answer means contourDepth had
// something to read. Change the two together.
bool hasAnyDepth(const DuzFeature& feature) {
  return feature.hasDuzDepth() || feature.definition()->depthAttributeIndex() >= 0;
}

// The feature's visibility; without view options (or without the settings
// that high-definition data needs) nothing can be judged visible.
bool visibleIn(const DuzContextPtr& context, const DuzFeature& feature, const DuzGeometryPtr& geometry) {
  if (context.isNull() || context->m_viewOptions.isNull()) return false;
  if (feature.hasHDDepthSource() && context->m_settings.isNull()) return false;
  return feature.isVisible(context, geometry);
}

DuzMMPointF rootToMM(QPointF root) {
  DuzMMPointF mm;
  WebMercator::RootToMM(root.x(), root.y(), mm.x, mm.y);
  return mm;
}

}  // namespace

// ---- The contour filters ---------------------------------------------------------------

ContourLineFilter::ContourLineFilter(DuzDepthRange depthRange, QVector<DuzLib::DuzTileId> excludeTiles,
                                     DuzRenderAssetsPtr renderAssets, int level)
    : m_depthRange(depthRange),
      m_excludeTiles(std::move(excludeTiles)),
      m_renderAssets(std::move(renderAssets)),
      m_level(level) {}

ContourLineFilter::~ContourLineFilter() {
  m_renderAssets.reset();
  m_excludeTiles.clear();
}

// Excluded tiles are settled here, before any object is fetched, because FilterObjects is not told
// which tile an object came from. The level used is the argument, not m_level, and whether a line
// is a contour is left to FilterObjects.
std::vector<DuzVectorObject> ContourLineFilter::SelectObjects(DuzVectorTilePtr tile, int level) {
  if (tile.isNull() || m_excludeTiles.contains(tile->TileId())) return {};
  return tile->SelectObjects(level, DuzGeometryType_Line, DuzEncObjl_None);
}

// distanceSqr enters as the limit to beat and leaves as the new best, so one value can be carried
// from object to object to find the nearest of them all. The outputs are written only on an
// improvement; a false answer leaves them as they were.
bool ContourLineFilter::FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj,
                                           QPointF& closest, double& distanceSqr, Int32& vertexIndexOut,
                                           Int32& chainIndexOut, Int32& /*ringIndexOut*/) {
  if (ptileId.isNull() || obj.m_geometry.isNull() || obj.m_geometry->Type() != DuzGeometryType_Line) return false;
  const auto* line = dynamic_cast<const DuzLineGeometry*>(obj.m_geometry.data());
  if (line == nullptr) return false;

  // The origin must be in root coordinates, since every vertex is converted to them before it is
  // compared.
  const DuzVertex o(origin.x(), origin.y());
  bool found = false;
  const std::vector<DuzChain>& chains = line->chains();
  for (std::size_t c = 0; c < chains.size(); ++c) {
    const QVector<QPointF>& points = chains[c].points();
    // Segments are taken as pairs ending at i, so a chain of fewer than two points has none and is
    // never found.
    for (qsizetype i = 1; i < points.size(); ++i) {
      const DuzVertex a(tileToRoot(*ptileId, points[i - 1]));
      const DuzVertex b(tileToRoot(*ptileId, points[i]));
      // The distance is measured to the segment, while the answer names a vertex. For an origin at
      // (3, 1) and a segment from (0, 0) to (10, 0) the squared distance is 1, from (3, 0), yet
      // the vertex reported is (0, 0), whose own squared distance is 10.
      const DuzVertex q = DuzLine(a, b).Closest(o);
      const double d = o.DistanceSquared(q);
      // A tie does not replace the earlier hit, so of equally near segments the first in chain
      // order wins. The negated form also skips a distance that is not a number.
      if (!(d < distanceSqr)) continue;
      distanceSqr = d;
      chainIndexOut = static_cast<Int32>(c);
      // The answer is a vertex: the nearer end, the later one on a tie.
      if (o.DistanceSquared(b) > o.DistanceSquared(a)) {
        vertexIndexOut = static_cast<Int32>(i - 1);
        closest = a.ToQPointF();
      } else {
        vertexIndexOut = static_cast<Int32>(i);
        closest = b.ToQPointF();
      }
      found = true;
    }
  }
  return found;
}

void ContourLineFilter::FilterObjects(DuzFilePtr /*duzFile*/, std::vector<DuzVectorObject>& objects, int /*level*/,
                                      DuzContextPtr context, DuzRenderAssetsPtr /*renderAssets*/) {
  const auto rejected = [&](const DuzVectorObject& object) {
    if (object.m_feature.isNull()) return true;
    const DuzFeature& feature = *object.m_feature;
    const bool isContour =
        static_cast<int>(feature.featureType()) == DuzFeatureTypes_ShoalcraftContour || feature.EncObjl() == DuzEncObjl_DEPCNT;
    if (!isContour) return true;
    if (!hasAnyDepth(feature)) return true;
    const DuzDepth depth = contourDepth(feature);
    // Both ends belong to the range: 5 to 10 keeps contours at 5 and at 10 and drops 4 and 11.
    // With equal ends, as ContourNextContourFilter passes them, only that exact depth is kept.
    if (m_depthRange.m_shallow.IsValid() && depth < m_depthRange.m_shallow) return true;
    if (m_depthRange.m_deep.IsValid() && depth > m_depthRange.m_deep) return true;
    // A null context makes visibleIn answer false, so such a call empties the list.
    return !visibleIn(context, feature, object.m_geometry);
  };
  objects.erase(std::remove_if(objects.begin(), objects.end(), rejected), objects.end());
}

// The depth serves as both ends of the base filter's range, which turns the inherited range test
// into a test for equality. The selection, distance and visibility rules are inherited unchanged.
ContourNextContourFilter::ContourNextContourFilter(int featureId, int tileLevel, DuzDepth depth,
                                                   DuzRenderAssetsPtr renderAssets,
                                                   QVector<DuzLib::DuzTileId> excludeTiles)
    : ContourLineFilter(DuzDepthRange(depth, depth), std::move(excludeTiles), std::move(renderAssets), tileLevel),
      m_featureId(featureId),
      m_depth(depth) {}

ContourNextContourFilter::~ContourNextContourFilter() = default;

// ---- Construction ---------------------------------------------------------------------

DuzContourFollower::DuzContourFollower() = default;

// Only stores the search inputs and turns the location into the root centre. No search runs here,
// so m_found is false and the current point is root (0, 0) until one succeeds.
DuzContourFollower::DuzContourFollower(DuzFileWithBackgroundPtr file, int layer, const DuzLocation location,
                                       double radius, DuzDepthRange depthRange, DuzRenderAssetsPtr renderAssets)
    : m_files(std::move(file)),
      m_radius(radius),
      m_depthRange(depthRange),
      m_layer(layer),
      m_renderAssets(std::move(renderAssets)),
      m_centerRoot(location.ToRoot()) {}

DuzContourFollower::~DuzContourFollower() {
  m_currentContourGeometry.reset();
  m_originalGeometry.reset();
  m_renderAssets.reset();
  m_files.reset();
}

DuzContourFollowerPtr DuzContourFollower::Create(DuzFileWithBackgroundPtr file, DuzRenderAssetsPtr renderAssets,
                                                 int level, const DuzLocation location, int layer, double radius,
                                                 DuzDepthRange depthRange) {
  // The follower is owned by the shared pointer before the search starts, so a "no depth?"
  // exception on the way out also destroys it.
  DuzContourFollowerPtr follower(new DuzContourFollower(file, layer, location, radius, depthRange, renderAssets));
  // This has to wait until a shared pointer exists. The reference is weak because a strong one to
  // itself would keep the follower alive for ever.
  follower->m_self = follower.toWeakRef();
  follower->findNearestContourPoint(file, location, level, radius, layer, depthRange);
  return follower;
}

// Changes only the centre that findNearestContourPoint searches around. The cursor stays where it
// is, and ResetTo uses its own argument instead.
void DuzContourFollower::setCenter(const DuzLocation& location) { m_centerRoot = location.ToRoot(); }

// ---- Searches -------------------------------------------------------------------------

bool DuzContourFollower::takeFound(const DuzTileId& tile, const DuzGeometryPtr& geometry, Int32 chainIndex,
                                   Int32 vertexIndex) {
  // A null geometry gives a null cast and is refused with the rest. All the checks come before the
  // first assignment, so a false answer leaves the whole cursor untouched and callers can keep
  // their old position.
  const auto* line = dynamic_cast<const DuzLineGeometry*>(geometry.data());
  if (line == nullptr || chainIndex < 0 || static_cast<std::size_t>(chainIndex) >= line->chains().size()) {
    return false;
  }
  const DuzChain& chain = line->chains()[static_cast<std::size_t>(chainIndex)];
  if (vertexIndex < 0 || vertexIndex >= chain.points().size()) return false;
  m_currentTile = tile;
  m_currentContourGeometry = geometry;
  m_chainIndex = chainIndex;
  m_vertexIndex = vertexIndex;
  return true;
}

void DuzContourFollower::findNearestContourPoint(DuzFileWithBackgroundPtr duzFile, DuzLocation /*location*/,
                                                 int startLevel, double searchRadius, int layer,
                                                 DuzDepthRange depthRange) {
  // Without a file nothing changes, so a new follower keeps m_found false.
  if (duzFile.isNull()) return;
  const DuzObjectFilterPtr filter(new ContourLineFilter(depthRange, {}, m_renderAssets, startLevel));
  // The centre is the follower's own, not the location passed.
  DuzFindObjects search(m_centerRoot, searchRadius, startLevel, layer, duzFile, filter, 1, m_renderAssets);
  if (!search.Find(true)) return;
  const FoundObjectPtr found = search.at(0);
  const DuzVectorObject& object = found->VectorObject;
  if (!takeFound(found->m_tileId, object.m_geometry, found->m_chainIndex, found->m_vertexIndex)) return;

  m_found = true;
  // The start is copied from the cursor after takeFound has checked it. Neither the steps nor
  // ResetTo write these fields, so ResetToStart still leads back here after a jump.
  m_originalChainIndex = m_chainIndex;
  m_originalVertexIndex = m_vertexIndex;
  m_originalTile = m_currentTile;
  m_originalGeometry = m_currentContourGeometry;
  m_contourFeatureId = object.m_objectStruct.FeatureId;
  if (object.m_feature.isNull() || !hasAnyDepth(*object.m_feature)) throw DuzException("no depth?");
  // This depth identifies the contour from now on: ResetTo and the search at a tile's edge accept
  // only lines of exactly this depth.
  m_depth = contourDepth(*object.m_feature);
  m_startingPoint = rootToMM(found->m_location);
}

void DuzContourFollower::ResetTo(DuzLocation location) {
  // The search stays on the level of the tile last stood on, so a jump does not change the level
  // of the walk.
  const int level = m_currentTile.GetLevel();
  // The exclusion list is empty because the nearest vertex may well lie on the current tile,
  // unlike in getAdjacentPoint, which has to leave that tile.
  const DuzObjectFilterPtr filter(
      new ContourNextContourFilter(m_contourFeatureId, level, m_depth, m_renderAssets, {}));
  if (!m_files.isNull()) {
    DuzFindObjects search(location.ToRoot(), m_radius, level, m_layer, m_files, filter, 1, m_renderAssets);
    if (search.Find(true)) {
      const FoundObjectPtr found = search.at(0);
      if (takeFound(found->m_tileId, found->VectorObject.m_geometry, found->m_chainIndex, found->m_vertexIndex)) {
        m_found = true;
        return;
      }
    }
  }
  // Reached without a file, without a hit, or with a hit that takeFound refused; in each case the
  // cursor has not been changed.
  m_found = false;
}

// The four values belong together: the indexes have a meaning only within their geometry, and its
// points only with their tile.
void DuzContourFollower::ResetToStart() {
  m_chainIndex = m_originalChainIndex;
  m_vertexIndex = m_originalVertexIndex;
  m_currentTile = m_originalTile;
  m_currentContourGeometry = m_originalGeometry;
}

// ---- The walk -------------------------------------------------------------------------

QPointF DuzContourFollower::rootPoint(const DuzTileId& tile, const DuzChain& chain, int index) {
  if (index < 0 || index >= chain.points().size()) return QPointF(0, 0);
  return tileToRoot(tile, chain.points()[index]);
}

// Fetched anew for each use because the geometry behind it can be replaced by a step. Only the
// chain index is checked here, so callers can index the chains with it; the vertex index is left
// to rootPoint.
const DuzLineGeometry* DuzContourFollower::currentLine() const {
  if (m_currentContourGeometry.isNull()) return nullptr;
  const auto* line = dynamic_cast<const DuzLineGeometry*>(m_currentContourGeometry.data());
  if (line == nullptr || m_chainIndex < 0 || static_cast<std::size_t>(m_chainIndex) >= line->chains().size()) {
    return nullptr;
  }
  return line;
}

bool DuzContourFollower::findContinuingChainOnThisTile(bool forward, const DuzLineGeometry* lineGeometry,
                                                       const DuzChain& chain, int& chainIndex, int& vertexIndex) {
  // The chain passed must be the one at m_chainIndex, because m_vertexIndex is read as a position
  // in it.
  if (lineGeometry == nullptr || m_vertexIndex < 0 || m_vertexIndex >= chain.points().size()) return false;
  const QPointF p = chain.points()[m_vertexIndex];
  const float px = static_cast<float>(p.x());
  const float py = static_cast<float>(p.y());
  // Selects which end of a candidate must touch the current vertex. Forward on a chain that is not
  // reversed gives true and compares first points; forward on a reversed one gives false and
  // compares last points.
  const bool fromFirst = forward != chain.reversed();
  const std::vector<DuzChain>& chains = lineGeometry->chains();
  for (std::size_t c = 0; c < chains.size(); ++c) {
    const QVector<QPointF>& points = chains[c].points();
    // An empty chain has no end to compare, and its last index would be -1.
    if (points.isEmpty()) continue;
    const qsizetype index = fromFirst ? 0 : points.size() - 1;
    const float dx = std::fabs(static_cast<float>(points[index].x()) - px);
    const float dy = std::fabs(static_cast<float>(points[index].y()) - py);
    // Each axis is compared by itself, so the tolerance is a small square and not a circle. The
    // first chain that fits is taken, and the outputs are written only then.
    if (dx <= kJoinTolerance && dy <= kJoinTolerance) {
      chainIndex = static_cast<int>(c);
      vertexIndex = static_cast<int>(index);
      return true;
    }
  }
  return false;
}

QPointF DuzContourFollower::getAdjacentPoint(bool forward) {
  const DuzLineGeometry* line = currentLine();
  if (line == nullptr) return QPointF(0, 0);
  const DuzChain* chain = &line->chains()[static_cast<std::size_t>(m_chainIndex)];
  const int n = static_cast<int>(chain->points().size());
  // True when the index has to rise. On a reversed chain a forward step lowers it, so both
  // directions share the branches below.
  const bool along = forward != chain->reversed();

  // In a chain of 5 points index 3 still moves to 4, while index 4 has to look for a continuation.
  if (along && m_vertexIndex < n - 1) {
    ++m_vertexIndex;
  } else if (!along && m_vertexIndex > 0) {
    --m_vertexIndex;
  } else {
    int ci = 0;
    int vi = 0;
    // The current tile is tried first, as this needs no search through the files.
    if (findContinuingChainOnThisTile(forward, line, *chain, ci, vi)) {
      // The vertex found lies on the junction: the position repeats.
      m_chainIndex = ci;
      m_vertexIndex = vi;
    } else {
      // The continuation on another tile, within 2 tile units of this level.
      const QPointF p = rootPoint(m_currentTile, *chain, m_vertexIndex);
      const int level = m_currentTile.GetLevel();
      // The current tile is excluded because the chain just walked ends exactly at p and would
      // otherwise be the nearest hit, at distance zero.
      const DuzObjectFilterPtr filter(new ContourNextContourFilter(m_contourFeatureId, level, m_depth, m_renderAssets,
                                                                   QVector<DuzTileId>{m_currentTile}));
      bool continued = false;
      if (!m_files.isNull()) {
        // 1/128 of a tile is 2 of its 256 units, and the negative exponent scales it to root
        // units. At level 2 this gives 1/512, or 0.001953125.
        DuzFindObjects search(p, std::ldexp(1.0 / 128.0, -level), level, m_layer, m_files, filter, 1,
                              m_renderAssets);
        if (search.Find(true)) {
          const FoundObjectPtr found = search.at(0);
          continued =
              takeFound(found->m_tileId, found->VectorObject.m_geometry, found->m_chainIndex, found->m_vertexIndex);
        }
      }
      if (!continued) m_found = false;  // a dead end: the position stays
    }
    // Both the line and the chain must be read again: the chain index may have changed, and a new
    // tile replaces the geometry that the old pointers led into.
    line = currentLine();
    if (line == nullptr) return QPointF(0, 0);
    chain = &line->chains()[static_cast<std::size_t>(m_chainIndex)];
  }
  return rootPoint(m_currentTile, *chain, m_vertexIndex);
}

// Reads the cursor without moving it, so it can be repeated freely.
QPointF DuzContourFollower::getCurrentPoint() {
  const DuzLineGeometry* line = currentLine();
  if (line == nullptr) return QPointF(0, 0);
  return rootPoint(m_currentTile, line->chains()[static_cast<std::size_t>(m_chainIndex)], m_vertexIndex);
}

QPointF DuzContourFollower::getNextPoint() { return getAdjacentPoint(true); }

QPointF DuzContourFollower::getPreviousPoint() { return getAdjacentPoint(false); }

// The (0, 0) given without a line is converted like any other point, so the value alone does not
// tell that there is no contour.
DuzMMPointF DuzContourFollower::GetCurrentPoint() { return rootToMM(getCurrentPoint()); }

// Moves the cursor as well as reading it; to use the same vertex again, call GetCurrentPoint.
DuzMMPointF DuzContourFollower::GetNextPoint() { return rootToMM(getNextPoint()); }

DuzMMPointF DuzContourFollower::GetPreviousPoint() { return rootToMM(getPreviousPoint()); }

}  // namespace DuzLib
