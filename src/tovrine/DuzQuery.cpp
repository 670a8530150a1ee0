/*
 * Finds the point objects around a centre by handing DuzFindObjects a root-coordinate centre, a
 * radius, a level and an object filter, then wrapping each hit in a result item. The static Query
 * forms bring their differing arguments down to one of the constructors, which store the settings
 * through init and convert the centre; Result relies on both having happened. The filter supplies
 * the search with a tile's candidates, the admission tests and the distance measurement. The
 * default render assets belong to the class and not to one query: they are built on demand and
 * released by the destructor of whichever query ends next.
 */
#include "tovrine/DuzQuery.h"

#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFindObjects.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/WebMercator.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace DuzLib {

// One pointer for the whole class: the end of any DuzQuery empties it, even while another query
// exists, so code that needs the assets for longer must hold its own shared pointer.
DuzRenderAssetsPtr DuzQuery::m_renderAssets;

namespace {

// `tileRadius` tiles of the level in root units: tileRadius / 2^level, exact
// for levels 0 to 30 and still defined beyond them.
double radiusFromTiles(int tileRadius, int level) { return std::ldexp(static_cast<double>(tileRadius), -level); }

}  // namespace

// The search level of a radius: one whose tiles are a few times the radius.
int DuzQuery::LevelFromRadius(double radius) {
  // The negated comparison also catches NaN, which `radius <= 0.0` would let through to a cast to
  // int that is undefined for NaN.
  if (!(radius > 0.0)) return 32;
  // A radius of 1/1024 gives 2.5 + 10 = 12.5, cut to level 12, where a tile is 1/4096 wide and the
  // radius spans four tiles.
  const double level = 2.5 - std::log2(radius);
  // An infinite radius makes the level minus infinity, which must not reach the cast. The upper
  // end needs no such guard: even the smallest positive double, 2^-1074, gives only 1076.
  return level < static_cast<double>(INT_MIN) ? INT_MIN : static_cast<int>(level);
}

// ---- The object filter ----------------------------------------------------------------

DuzQuery::PointQueryFilter::PointQueryFilter(DuzQueryFlags queryFlags, UInt32 categoryMask,
                                             QSet<int> validFeatureTypes)
    : m_queryFlags(queryFlags), m_categoryMask(categoryMask), m_validFeatureTypes(std::move(validFeatureTypes)) {}

std::vector<DuzVectorObject> DuzQuery::PointQueryFilter::SelectObjects(DuzVectorTilePtr tile, int level) {
  // A null tile counts as one without objects, so callers need no test of their own.
  if (!tile) return {};
  return tile->SelectObjects(level, DuzGeometryType_Point, DuzEncObjl_None);
}

bool DuzQuery::PointQueryFilter::FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj,
                                                    QPointF& closest, double& distanceSqr, Int32& vertexIndexOut,
                                                    Int32& /*chainIndexOut*/, Int32& /*ringIndexOut*/) {
  if (!ptileId || !obj.m_geometry || obj.m_geometry->Type() != DuzGeometryType_Point) return false;
  const auto* geometry = dynamic_cast<const DuzPointGeometry*>(obj.m_geometry.data());
  if (geometry == nullptr) return false;

  // Tile pixels to root coordinates in single precision, as the chart's
  // points are held; only the squares are summed in double.
  const float scale = std::ldexp(1.0f, ptileId->GetLevel());
  // The tile's column and row are added to the point's fraction of a tile before dividing by the
  // level's tile count. At level 2, column 1, a point at pixel 128 gives (1 + 128/256) / 4 =
  // 0.375.
  const float tileX = static_cast<float>(ptileId->GetX());
  const float tileY = static_cast<float>(ptileId->GetY());
  const float originX = static_cast<float>(origin.x());
  const float originY = static_cast<float>(origin.y());
  bool found = false;
  const std::vector<QPointF>& points = geometry->points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float rx = (tileX + static_cast<float>(points[i].x()) * 0.00390625f) / scale;
    const float ry = (tileY + static_cast<float>(points[i].y()) * 0.00390625f) / scale;
    const double dy = originY - ry;
    const double dx = originX - rx;
    const double d = dy * dy + dx * dx;
    // The caller's limit is lowered with each nearer point. With a limit of 9 and points at
    // squared distances 10, 4, 4 and 1 it goes to 4 and then 1, and the index ends at 3. A NaN
    // distance fails the comparison and is never taken.
    if (distanceSqr > d) {
      distanceSqr = d;
      closest = QPointF(rx, ry);
      vertexIndexOut = static_cast<Int32>(i);
      found = true;
    }
  }
  return found;
}

void DuzQuery::PointQueryFilter::FilterObjects(DuzFilePtr duzFile, std::vector<DuzVectorObject>& objects,
                                               int /*level*/, DuzContextPtr context,
                                               DuzRenderAssetsPtr renderAssets) {
  // With no chart, or no presentation from it, the query-flag test below is skipped and does not
  // reject the object; the other tests still run.
  const DuzPresentationPtr presentation = duzFile ? duzFile->GetPresentation() : DuzPresentationPtr();
  // The mask leaves out the bit of value 2: flags of 2 alone skip the visibility test, as do flags
  // of 0, while flags of 3 keep the bit of value 1 and turn it on. Bits above the lowest eight
  // have no say here.
  const bool testVisibility = (m_queryFlags & 0xFD) != 0;
  const auto rejected = [&](const DuzVectorObject& object) {
    // An object without a feature has no definition to admit it.
    if (!object.m_feature) return true;
    const DuzFeature& feature = *object.m_feature;
    // Of this test and the next, the category one needs only a single shared bit: a mask of 6
    // admits an object with categories 4 (4 & 6 = 4) and drops one with 9 (9 & 6 = 0).
    if (!m_validFeatureTypes.isEmpty() && !m_validFeatureTypes.contains(static_cast<int>(feature.featureType()))) {
      return true;
    }
    // The find-nearest categories, not the display ones.
    if (m_categoryMask != 0 && (feature.findNearestCategories() & m_categoryMask) == 0) return true;
    if (presentation && !object.checkQueryFlags(m_queryFlags, presentation.data())) return true;
    // Comes last, so visibility is worked out only for objects that passed everything else.
    if (testVisibility && !object.isVisible(duzFile, context, renderAssets)) return true;
    return false;
  };
  // remove_if only moves the kept objects forward; without the erase the leftover tail would stay
  // in the vector and be taken for results.
  objects.erase(std::remove_if(objects.begin(), objects.end(), rejected), objects.end());
}

// ---- Construction ----------------------------------------------------------------------

void DuzQuery::init(double radius, int level, int layer, DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit) {
  // Sets neither the filter, which the constructors' initializer lists have already made, nor the
  // centre, which setCenterPoint fills afterwards.
  m_radius = radius;
  m_radiusSqr = radius * radius;
  m_minDistanceSqr = m_radiusSqr;
  m_level = level;
  // Result passes m_maxLevel to the search, not m_level, so changing m_level alone after
  // construction has no effect on what is searched.
  m_maxLevel = level;
  m_layer = layer;
  m_duzFiles = std::move(duzFiles);
  m_resultItemsLimit = resultItemsLimit;
}

// The query flags given here go into the filter alone. Result takes flags of its own for the
// items, so the two can differ.
DuzQuery::DuzQuery(double radius, int level, const DuzMMPointF& centerMM, int layer,
                   DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                   UInt32 categoryMask, QSet<int> validFeatureTypes)
    : m_filter(QSharedPointer<PointQueryFilter>::create(queryFlags, categoryMask, std::move(validFeatureTypes))) {
  // The numeric members have no initializers in the class, so they hold no defined values until
  // this call.
  init(radius, level, layer, std::move(duzFiles), resultItemsLimit);
  setCenterPoint(centerMM);
}

DuzQuery::DuzQuery(double radius, int level, const DuzMMPoint& centerMM, int layer, DuzFileWithBackgroundPtr duzFiles,
                   int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes)
    : m_filter(QSharedPointer<PointQueryFilter>::create(queryFlags, categoryMask, std::move(validFeatureTypes))) {
  init(radius, level, layer, std::move(duzFiles), resultItemsLimit);
  setCenterPoint(centerMM);
}

DuzQuery::DuzQuery(double radius, int level, const DuzLocation& location, int layer,
                   DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                   UInt32 categoryMask, QSet<int> validFeatureTypes)
    : m_filter(QSharedPointer<PointQueryFilter>::create(queryFlags, categoryMask, std::move(validFeatureTypes))) {
  init(radius, level, layer, std::move(duzFiles), resultItemsLimit);
  setCenterPoint(location);
}

DuzQuery::DuzQuery(double radius, int level, double latitude, double longitude, int layer,
                   DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                   UInt32 categoryMask, QSet<int> validFeatureTypes)
    : m_filter(QSharedPointer<PointQueryFilter>::create(queryFlags, categoryMask, std::move(validFeatureTypes))) {
  init(radius, level, layer, std::move(duzFiles), resultItemsLimit);
  setCenterPoint(latitude, longitude);
}

DuzQuery::DuzQuery(double radius, int level, const DuzLocation& location, int layer,
                   DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzObjectFilterPtr filter)
    : m_filter(filter ? std::move(filter)
                      : DuzObjectFilterPtr(QSharedPointer<PointQueryFilter>::create(DuzQueryFlags_ChartInfo, 0U,
                                                                                     QSet<int>()))) {
  // The filter parameter may have been moved from by now; only m_filter is to be used from here
  // on.
  init(radius, level, layer, std::move(duzFiles), resultItemsLimit);
  setCenterPoint(location);
}

DuzQuery::~DuzQuery() {
  // The class-wide default assets go first: the next query that needs them
  // builds them from the charts open then.
  m_renderAssets.clear();
  // This drops the query's own hold on the list. A caller who kept the pointer from Result still
  // has the items.
  m_result.clear();
  m_filter.clear();
  m_duzFiles.clear();
}

// ---- The centre ------------------------------------------------------------------------

void DuzQuery::setCenterPoint(const DuzMMPoint& centerMM) {
  // m_centerMM is the source of both root centres, so setCenterRoot has to follow every change to
  // it, or the search would run around the old centre.
  m_centerMM = DuzMMPointF{static_cast<double>(centerMM.x), static_cast<double>(centerMM.y)};
  setCenterRoot();
}

void DuzQuery::setCenterPoint(const DuzMMPointF& centerMM) {
  m_centerMM = centerMM;
  setCenterRoot();
}

void DuzQuery::setCenterPoint(double lat, double lon) {
  // Degrees become metres first and then take the same path as metre centres. Longitude supplies x
  // and latitude y, the reverse of the parameter order.
  m_centerMM = DuzMMPointF{WebMercator::LonToX(lon, true), WebMercator::LatToY(lat)};
  setCenterRoot();
}

void DuzQuery::setCenterPoint(const DuzLocation& location) { setCenterPoint(location.lat, location.lon); }

void DuzQuery::setCenterRoot() {
  // WebMercator::ec is the side of the root square in metres, with metre 0 at its middle: x = ec/4
  // gives 0.75, and y = ec/4 gives 0.25 because root y grows southward. Nothing is clamped, so a
  // centre beyond half of ec falls outside 0 to 1.
  const float x = static_cast<float>(m_centerMM.x / WebMercator::ec + 0.5);
  const float y = static_cast<float>(0.5 - m_centerMM.y / WebMercator::ec);
  m_centerRoot = QPointF(x, y);
  // Built from the rounded floats and not from m_centerMM, so that both forms of the root centre
  // name exactly the same point.
  m_centerRootVertex = DuzVertex(static_cast<double>(x), static_cast<double>(y));
}

double DuzQuery::distanceSqr(QPointF fromPoint, QPointF toPoint) {
  return DuzTileId::RootDistanceSqr(fromPoint, toPoint);
}

// ---- Result and the default render assets ---------------------------------------------

DuzQueryItemsPtr DuzQuery::Result(DuzQueryFlags queryFlags, DuzRenderAssetsPtr renderAssets) {
  if (m_result) {
    // Empties the list itself, not just the pointer: anyone still holding the result of an earlier
    // call sees it cleared and refilled.
    m_result->clear();
  } else {
    m_result = DuzQueryItemsPtr::create();
  }
  // Without render assets the search has no display options to measure
  // with; without charts there is nothing it could find.
  if (!m_duzFiles || (!renderAssets && m_duzFiles->GetFileCount() == 0)) return m_result;

  // The search takes the plain radius, not the squared one. Null render assets are passed on as
  // they are when the set has charts.
  DuzFindObjects search(m_centerRoot, m_radius, m_maxLevel, m_layer, m_duzFiles, m_filter, m_resultItemsLimit,
                        renderAssets);
  search.Find(true);
  m_result->reserve(static_cast<std::size_t>(search.m_foundObjects.size()));
  // Items are added in the order the search left its objects; nothing is sorted or cut here, so
  // the order and the limit rest on DuzFindObjects.
  for (const FoundObjectPtr& found : search.m_foundObjects) m_result->push_back(DuzQueryItem(found, queryFlags));
  return m_result;
}

DuzRenderAssetsPtr DuzQuery::GetDefaultRenderAssets(DuzFileWithBackgroundPtr file) {
  // Assets already kept are returned whatever file is passed, so a call with another chart set
  // gets those of the earlier set until a query's destructor releases them.
  if (m_renderAssets) return m_renderAssets;
  // A set without charts has no presentation to build them from.
  if (!file || file->GetFileCount() == 0) return {};

  // The pixel is left unset; all this function gives the image is its resolution.
  QImage image(1, 1, QImage::Format_RGB32);
  const DuzSettingsPtr settings = file->GetDuzSettings();
  // A value of -1, or a set without settings, leaves the image at the resolution QImage gives it
  // by default.
  if (settings && settings->m_displayPixelsPerMeter != -1) {
    image.setDotsPerMeterX(settings->m_displayPixelsPerMeter);
    image.setDotsPerMeterY(settings->m_displayPixelsPerMeter);
  }
  // The basemap is first in the list: the last chart is the latest added.
  const DuzPresentationPtr presentation = file->GetPresentation(file->GetFileCount() - 1);
  m_renderAssets = DuzRenderAssetsPtr::create(presentation, settings, image);
  // Default-built view options, so no caller's display choices enter the shared assets.
  m_renderAssets->m_viewOptions = DuzViewOptionsPtr::create();
  return m_renderAssets;
}

// ---- The query operations -------------------------------------------------------------

DuzQueryItemsPtr DuzQuery::Query(double radius, int level, DuzLocation& location, int layer,
                                 DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzObjectFilterPtr filter,
                                 DuzRenderAssetsPtr renderAssets) {
  DuzQuery query(radius, level, location, layer, std::move(duzFiles), resultItemsLimit, std::move(filter));
  // The returned pointer is made before the local query is destroyed, so the items survive the
  // destructor's clearing of m_result.
  return query.Result(DuzQueryFlags_All, std::move(renderAssets));
}

DuzQueryItemsPtr DuzQuery::Query(double radius, int level, DuzMMPoint& centerMM, int layer,
                                 DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                 UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  DuzQuery query(radius, level, centerMM, layer, std::move(duzFiles), resultItemsLimit, queryFlags, categoryMask,
                 std::move(validFeatureTypes));
  // The same flags serve twice: in the filter they decide which objects are admitted, and here
  // they are handed to each item.
  return query.Result(queryFlags, std::move(renderAssets));
}

DuzQueryItemsPtr DuzQuery::Query(double radius, int level, DuzMMPointF& centerMM, int layer,
                                 DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                 UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  DuzQuery query(radius, level, centerMM, layer, std::move(duzFiles), resultItemsLimit, queryFlags, categoryMask,
                 std::move(validFeatureTypes));
  return query.Result(queryFlags, std::move(renderAssets));
}

DuzQueryItemsPtr DuzQuery::Query(double radius, int level, double latitude, double longitude, int layer,
                                 DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                 UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  DuzQuery query(radius, level, latitude, longitude, layer, std::move(duzFiles), resultItemsLimit, queryFlags,
                 categoryMask, std::move(validFeatureTypes));
  return query.Result(queryFlags, std::move(renderAssets));
}

DuzQueryItemsPtr DuzQuery::Query(double radius, DuzLocation& location, int layer, DuzFileWithBackgroundPtr duzFiles,
                                 int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask,
                                 QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  // A radius of 0.001 has a log2 of about -9.97, so the level is 12.47 cut to 12. The radius
  // itself goes on unchanged.
  return Query(radius, LevelFromRadius(radius), location.lat, location.lon, layer, std::move(duzFiles),
               resultItemsLimit, queryFlags, categoryMask, std::move(validFeatureTypes), std::move(renderAssets));
}

DuzQueryItemsPtr DuzQuery::Query(int tileRadius, int level, DuzLocation& location, int layer,
                                 DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                 UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  // The radius must be converted before this call, as the form taking latitude and longitude reads
  // it in root units. Three tiles at level 4 become 3/16 = 0.1875; a bare 3 would compile too and
  // mean three world widths.
  return Query(radiusFromTiles(tileRadius, level), level, location.lat, location.lon, layer, std::move(duzFiles),
               resultItemsLimit, queryFlags, categoryMask, std::move(validFeatureTypes), std::move(renderAssets));
}

// Differs from the form above only in the type of the radius, so the argument's type picks the
// meaning: 3 is three tiles of the level, 3.0 is three root units.
DuzQueryItemsPtr DuzQuery::Query(double radius, int level, DuzLocation& location, int layer,
                                 DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                 UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  return Query(radius, level, location.lat, location.lon, layer, std::move(duzFiles), resultItemsLimit, queryFlags,
               categoryMask, std::move(validFeatureTypes), std::move(renderAssets));
}

}  // namespace DuzLib
