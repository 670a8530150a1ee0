/*
 * Turns one record of a tile's object table into a feature with a geometry, and decides whether
 * that object is shown. The constructor picks the source by geometry type: points and soundings
 * are copied as a slice, a line is one chain walk, and an area is one walk per ring. The walk
 * collects the padding and offset that precede a chain and passes them to decodeChain, which cuts
 * out the vertices. Indexes taken from the tile are checked against their table first, and a bad
 * one throws instead of shortening the geometry.
 */
#include "tovrine/DuzVectorObject.h"

#include "tovrine/DuzAreaGeometry.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzSettings.h"

#include <algorithm>

namespace DuzLib {

namespace {

[[noreturn]] void Refuse() { throw DuzException(kVectorTileHeaderError); }

// [first, first + count) must lie in [0, size); an empty range reads nothing.
void CheckRange(Int64 first, Int64 count, Int64 size) {
  // A count of zero or less passes whatever first is, so a caller must test count > 0 before it
  // uses first as an offset.
  if (count <= 0) return;
  // Both values are Int64, so the sum of two 32-bit table values cannot wrap. With size 10 and
  // first 8, a count of 2 passes and a count of 3 is refused.
  if (first < 0 || first + count > size) Refuse();
}

// What one chain walk reads: the chain table, the decoded vertices and the
// factors of the tile and its chart.
struct Walk {
  // All references and pointers here are borrowed, so a Walk must not outlive the constructor call
  // that makes it. The object is still being built at that point, which works because decodeChain
  // touches none of its members.
  const DuzVectorObject& object;
  const ChainStruct* chains;
  Int64 chainCount;
  const std::vector<QPointF>& points;
  Int64 vertexCount;
  byte vertexEncoding;
  int tileSize;
  // -1 stands for no default; any other value replaces what the Offset entries say.
  int defaultLineOffset;

  // Offset entries are in vertex units of the encoding's width.
  float offsetFactor(bool& known) const {
    known = true;
    // An entry of 51 in the 2-byte encoding gives 51 / 255 = 0.2 of a tile, which chainsFrom turns
    // into 51.2 for a tile size of 256.
    switch (VertexRecordSize(vertexEncoding)) {
      case 2:
        return 1.0f / 255.0f;
      case 4:
        return 1.0f / 65535.0f;
      case 8:
        return 1.0f / 4294967296.0f;
      default:
        known = false;
        return 0.0f;
    }
  }

  std::vector<DuzChain> chainsFrom(Int64 first, Int64 wanted) const {
    std::vector<DuzChain> result;
    if (wanted <= 0) return result;
    // The wanted count comes from the tile, so the reservation is capped by what the chain table
    // could supply at most.
    result.reserve(static_cast<std::size_t>(std::min<Int64>(wanted, chainCount)));
    // These three hold the values waiting for the next Pointer entry.
    float startExtension = 0.0f;
    float endExtension = 0.0f;
    float offset = 0.0f;
    // Counts finished chains, not entries: two wanted chains stored as Padding, Pointer, Offset,
    // Pointer take four steps.
    for (Int64 index = first; Int64(result.size()) < wanted; ++index) {
      // This also ends the loop when the table holds too few Pointer entries, since the other
      // kinds never bring the count closer to wanted.
      if (index < 0 || index >= chainCount) Refuse();
      const ChainStruct entry = LoadRecord<ChainStruct>(chains, index);
      switch (entry.Type()) {
        case DuzChainType_Padding:
          startExtension = entry.Padding.StartExtension * 256.0f;
          endExtension = entry.Padding.EndExtension * 256.0f;
          break;
        case DuzChainType_Offset: {
          bool known = false;
          const float factor = offsetFactor(known);
          // A later Offset entry replaces the waiting one and does not add to it. With an unknown
          // encoding width the waiting value stays as it was.
          if (known) offset = entry.Offset.Offset * factor;
          break;
        }
        case DuzChainType_Pointer: {
          CheckRange(entry.VertexPointer.VertexIndex, entry.VertexPointer.Count, vertexCount);
          // The default wins over an Offset entry just read and also applies to chains that have
          // none. It counts in whole tiles, as the next line multiplies it by the tile size.
          if (defaultLineOffset != -1) offset = static_cast<float>(defaultLineOffset);
          const float startOffset = static_cast<float>(double(tileSize) * double(offset));
          result.push_back(object.decodeChain(entry, points, startExtension, endExtension, startOffset));
          // The values belong to one chain only; without this reset the next Pointer entry would
          // inherit them.
          startExtension = endExtension = offset = 0.0f;
          break;
        }
        default:
          break;
      }
    }
    return result;
  }
};

}  // namespace

DuzVectorObject::DuzVectorObject(DuzFeaturePtr feature, const VectorObjectStruct objectStruct,
                                 const VectorTileHeaderStruct tileHeader, const RingStruct* rings,
                                 const ChainStruct* chains, const std::vector<QPointF>& points,
                                 const std::vector<DuzSounding>& soundings, DuzFilePtr a_duzFile, bool /*useEnc*/)
    : m_objectStruct(objectStruct), m_feature(std::move(feature)) {
  const auto type = static_cast<DuzGeometryType>(objectStruct.GeometryType);
  const Int64 first = objectStruct.GeometryIndex;
  const Int64 count = objectStruct.Count;
  // The lower count is the limit, so neither a short decoded list nor a smaller header count can
  // be overrun.
  const Int64 vertexCount = std::min<Int64>(Int64(points.size()), VertexCount(tileHeader));
  switch (type) {
    case DuzGeometryType_None:
      // The geometry stays null, which isVisible answers with false.
      return;
    case DuzGeometryType_Point:
    case DuzGeometryType_VirtualPoint: {
      CheckRange(first, count, vertexCount);
      std::vector<QPointF> own;
      if (count > 0) own.assign(points.begin() + first, points.begin() + first + count);
      m_geometry = DuzGeometryPtr(new DuzPointGeometry(type, std::move(own)));
      return;
    }
    case DuzGeometryType_Sounding:
    case DuzGeometryType_VirtualSounding: {
      // The header's count is the limit even when no soundings were decoded. In that case the
      // record still gets a geometry, but one without soundings.
      CheckRange(first, count, SoundingCount(tileHeader));
      std::vector<DuzSounding> own;
      if (!soundings.empty() && count > 0) {
        CheckRange(first, count, Int64(soundings.size()));
        own.assign(soundings.begin() + first, soundings.begin() + first + count);
      }
      m_geometry = DuzGeometryPtr(new DuzSoundingGeometry(type, std::move(own)));
      return;
    }
    case DuzGeometryType_Line:
    case DuzGeometryType_VirtualLine:
    case DuzGeometryType_Area:
    case DuzGeometryType_VirtualArea:
      break;
    default:
      throw DuzNotImplementedException("Unsupported geometry type.");
  }

  // A null table pointer is a table without records.
  int tileSize = 256;
  int defaultLineOffset = -1;
  if (a_duzFile) {
    tileSize = a_duzFile->TileSize();
    if (a_duzFile->m_pfileSource) {
      if (const DuzSettingsPtr settings = a_duzFile->m_pfileSource->GetDuzSettings()) {
        defaultLineOffset = settings->m_defaultLineOffset;
      }
    }
  }
  // A null chain table gets a count of 0, so the first entry a walk asks for is refused before the
  // pointer is read.
  const Walk walk{*this,  chains,   chains ? ChainCount(tileHeader) : 0, points, vertexCount, tileHeader.m_vertexEncoding,
                  tileSize, defaultLineOffset};
  // Only the four line and area kinds get this far, so whatever does not mask to Line is built
  // from rings.
  if ((type & DuzGeometryType_Type) == DuzGeometryType_Line) {
    m_geometry = DuzGeometryPtr(new DuzLineGeometry(type, walk.chainsFrom(first, count)));
    return;
  }
  CheckRange(first, count, rings ? RingCount(tileHeader) : 0);
  std::vector<DuzRing> own;
  own.reserve(static_cast<std::size_t>(count));
  for (Int64 k = 0; k < count; ++k) {
    const RingStruct ring = LoadRecord<RingStruct>(rings, first + k);
    // Each ring starts a walk of its own, so padding or offset left over from one ring never
    // reaches the next. ChainIndex needs no check here because the walk tests each index.
    own.emplace_back(walk.chainsFrom(ring.ChainIndex, ring.Count));
  }
  m_geometry = DuzGeometryPtr(new DuzAreaGeometry(type, std::move(own)));
}

DuzChain DuzVectorObject::decodeChain(const ChainStruct& chainStruct, const std::vector<QPointF>& points,
                                      qreal startExtension, qreal endExtension, qreal startOffset) const {
  const Int64 first = chainStruct.VertexPointer.VertexIndex;
  const Int64 count = chainStruct.VertexPointer.Count;
  // The walk has already checked this range, but the method is public and must hold for a direct
  // caller's list too.
  CheckRange(first, count, Int64(points.size()));
  QVector<QPointF> own;
  if (count > 0) own = QVector<QPointF>(points.begin() + first, points.begin() + first + count);
  const auto flags = static_cast<DuzChainFlags>(chainStruct.Flags());
  if (own.size() < 2) return DuzChain(flags, std::move(own));
  return DuzChain(flags, std::move(own), startExtension, endExtension, startOffset);
}

bool DuzVectorObject::availableAt(int level) const {
  // The low five bits of RenderHints are a level from 0 to 31. Hints of 0x2C give 12, and with a
  // definition minimum of 14 the object appears from level 14 on.
  return level >= (m_objectStruct.RenderHints & 0x1F) && level >= m_feature->definition()->minLevel();
}

bool DuzVectorObject::isVisible(DuzFilePtr duzFile, DuzContextPtr context, DuzRenderAssetsPtr renderAssets) const {
  if (!m_feature || !m_geometry || !renderAssets) return false;
  const DuzViewOptionsPtr options = renderAssets->viewOptions();
  if (!options) return false;
  const DuzFeature& f = *m_feature;
  const DuzViewOptions& v = *options;
  const DuzFeatureTypes featureType = f.featureType();

  const DuzDepth waterLevel = v.offset();
  const DuzDepth safetyDepth = v.safetyDepth();
  QList<DuzDepthRange> ranges = v.getDepthFilters(static_cast<int>(featureType));
  if (f.hasEncObjl()) ranges.append(v.getEncDepthFilters(f.EncObjl()));

  // Depths are worked out only if one of these holds; otherwise the object cannot become a hazard
  // and has no range to meet.
  const bool depthRelevant = v.getHazardTypes().contains(static_cast<int>(featureType)) ||
                             (v.getHazardCategories() & f.categories()) != 0 || v.forcedHazards() ||
                             !ranges.isEmpty();
  DuzDepth depth;
  DuzDepth shallow;
  DuzDepth deep;
  bool hazard = false;
  if (depthRelevant) {
    if (f.hasDuzDepth() || f.hasHazardDuzDepth()) {
      depth = f.duzDepth();
    } else if (f.definition()->depthAttributeIndex() >= 0 || f.hasHazardDepth()) {
      depth = DuzDepth::FromMeters(f.depth());
    }
    if (depth.IsValid()) depth = depth + waterLevel;
    if (f.hasDuzShallowDepth()) shallow = f.duzShallowDepth() + waterLevel;
    if (f.hasDuzDeepDepth()) deep = f.duzDeepDepth() + waterLevel;
    // The comparison is inclusive: a depth of 9 raised by a water level of 1 is a hazard at a
    // safety depth of 10. The deep value plays no part here and serves only the range test below.
    hazard = (safetyDepth.IsValid() && depth.IsValid() && depth <= safetyDepth) ||
             (shallow.IsValid() && shallow <= safetyDepth);
  }

  // The feature's own answer is final, so being a hazard does not bring back an object it hides.
  if (!f.isVisible(context, m_geometry)) return false;

  bool typeShown = true;
  if (featureType == DuzFeatureTypes_DepthSounding) {
    // A depth sounding never counts as a hazard, so it gets no way around the category filter.
    hazard = false;
    typeShown = v.GetSpotSounding();
  }

  if (f.categories() != 0 && duzFile) {
    const UInt32 mask =
        duzFile->GetFeatureCategoryMaskByCategories(static_cast<DuzTarrowFeatureCategories>(v.getDisplayCategories()));
    if ((mask & f.categories()) == 0 && !hazard) return false;
  }

  const DuzGeometryType geometryType = m_geometry->Type();
  const bool soundingGeometry = geometryType == DuzGeometryType_Sounding ||
                                geometryType == DuzGeometryType_VirtualSounding;
  if (soundingGeometry) {
    if (!v.forcedHazards() && !v.GetSpotSounding()) return false;
  } else if (!hazard) {
    if (!typeShown) return false;
    // An object without a valid depth is not held to the ranges and stays shown; otherwise one of
    // its depths inside one range is enough.
    if (!ranges.isEmpty() && (depth.IsValid() || shallow.IsValid() || deep.IsValid())) {
      const bool inRange = std::any_of(ranges.begin(), ranges.end(), [&](const DuzDepthRange& range) {
        return (depth.IsValid() && range.contains(depth)) || (shallow.IsValid() && range.contains(shallow)) ||
               (deep.IsValid() && range.contains(deep));
      });
      if (!inRange) return false;
    }
  }

  // typeShown is false only for depth soundings while spot soundings are off, and their hazard was
  // cleared above. They therefore end here even when forced hazards let their sounding geometry
  // through.
  if (!typeShown && !(hazard && v.forcedHazards())) return false;

  // This relies on the numeric order of the enum, so a kind inserted between these bounds would
  // count as visible.
  const int kind = geometryType;
  return (kind >= DuzGeometryType_Point && kind <= DuzGeometryType_Sounding) ||
         (kind >= DuzGeometryType_VirtualPoint && kind <= DuzGeometryType_VirtualSounding);
}

bool DuzVectorObject::checkQueryFlags(DuzQueryFlags queryFlags, DuzPresentation* /*presentation*/) const {
  if ((queryFlags & DuzQueryFlags_FindNearest) != 0) return true;
  return m_feature && (queryFlags & m_feature->queryFlags()) != 0;
}

bool operator>(const DuzVectorObject& lhs, const DuzVectorObject& rhs) {
  return lhs.m_feature->zOrder() > rhs.m_feature->zOrder();
}

// Equal means the same z-order, not the same object, so this must not be used to look an object
// up.
bool operator==(const DuzVectorObject& lhs, const DuzVectorObject& rhs) {
  return lhs.m_feature->zOrder() == rhs.m_feature->zOrder();
}

}  // namespace DuzLib
