// Picking the objects of a decoded vector tile for a query at a point, and
// moving a found object to the nearest object of its feature in this tile.
// The distance measure is the caller's object filter; the tile is only read.
#include "tovrine/DuzVectorTile.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzObjectFilterInterface.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace DuzLib {

namespace {

// An object without a geometry reads as type None, never as a point or line.
DuzGeometryType geometryType(const DuzVectorObject& object) {
  return object.m_geometry.isNull() ? DuzGeometryType_None : object.m_geometry->Type();
}

template <typename T, typename U>
bool admitted(const std::vector<T>& wanted, U value) {
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), static_cast<T>(value)) != wanted.end();
}

// The feature types a point query answers for, in the order they are tried.
constexpr DuzFeatureTypes kQueryablePointTypes[] = {
    DuzFeatureTypes_DepthSounding, DuzFeatureTypes_General,        DuzFeatureTypes_ENC_Point,
    DuzFeatureTypes_TideStation,   DuzFeatureTypes_CurrentStation, DuzFeatureTypes_TideCurrentStation,
    DuzFeatureTypes_ENC,
};

bool queryablePoint(DuzFeatureTypes type) {
  return std::find(std::begin(kQueryablePointTypes), std::end(kQueryablePointTypes), type) !=
         std::end(kQueryablePointTypes);
}

}  // namespace

std::vector<DuzVectorObject> DuzVectorTile::SelectObjects(Int32 level, const std::vector<unsigned char>& geometryTypes,
                                                          const std::vector<int>& featureTypes) const {
  std::vector<DuzVectorObject> selected;
  selected.reserve(m_objects.size());
  for (const DuzVectorObject& object : m_objects) {
    if (!object.availableAt(level)) continue;
    if (!admitted(geometryTypes, geometryType(object))) continue;
    if (!admitted(featureTypes, object.m_feature->definition()->featureType())) continue;
    selected.push_back(object);
  }
  return selected;
}

std::vector<DuzVectorObject> DuzVectorTile::SelectObjects(Int32 level, DuzGeometryType type, DuzEncObjl objl) const {
  std::vector<DuzVectorObject> selected;
  for (const DuzVectorObject& object : m_objects) {
    const DuzFeature& feature = *object.m_feature;
    if (objl != DuzEncObjl_None && (feature.getEncSymbology().empty() || feature.EncObjl() != objl)) continue;
    if (!object.availableAt(level) || geometryType(object) != type) continue;
    switch (type) {
      case DuzGeometryType_Line:
        selected.push_back(object);
        break;
      case DuzGeometryType_Point:
        if (queryablePoint(feature.definition()->featureType())) selected.push_back(object);
        break;
      default:
        qDebug() << "SelectObjects"
                 << "Not Implemented." << __FILE__ << __LINE__;
        throw DuzNotImplementedException("Not implemented yet!");
    }
  }
  return selected;
}

bool DuzVectorTile::RefineObjectLocation(DuzVectorObject& object, QPointF& location, DuzObjectFilterPtr filter,
                                         Int32& vertexIndexOut, Int32& chainIndexOut, Int32& ringIndexOut) const {
  // Root coordinates run 0 to 1 across the world: the tile's square is
  // [x / n, (x + 1) / n] by [y / n, (y + 1) / n], border included.
  const double n = std::ldexp(1.0, m_tileId.GetLevel());
  const double x = m_tileId.GetX();
  const double y = m_tileId.GetY();
  if (location.x() < x / n || location.x() > (x + 1) / n || location.y() < y / n || location.y() > (y + 1) / n) {
    return false;
  }
  // Without a filter nothing can be measured.
  if (filter.isNull()) return false;

  const TileIdPtr tileId = TileIdPtr::create(m_tileId);
  // Every candidate is measured from the location asked about, also after a
  // hit has moved `location`: the distances compared must share one origin.
  const QPointF origin = location;
  QPointF closest(0, 0);
  double distanceSqr = 1.0;
  Int32 vertexIndex = -1;
  Int32 chainIndex = -1;
  Int32 ringIndex = -1;
  bool found = false;
  const Int32 featureId = object.m_objectStruct.FeatureId;
  for (const DuzVectorObject& candidate : m_objects) {
    if (candidate.m_objectStruct.FeatureId != featureId) continue;
    // Each hit lowers distanceSqr, so the last hit is the nearest.
    if (!filter->FindObjectDistance(tileId, origin, candidate, closest, distanceSqr, vertexIndex, chainIndex,
                                    ringIndex)) {
      continue;
    }
    object = candidate;
    location = closest;
    vertexIndexOut = vertexIndex;
    chainIndexOut = chainIndex;
    ringIndexOut = ringIndex;
    found = true;
  }
  return found;
}

}  // namespace DuzLib
