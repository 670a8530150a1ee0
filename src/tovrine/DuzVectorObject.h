// One object of a vector tile: its record from the object table, its feature
// and its geometry decoded from the tile's ring, chain, vertex and sounding
// tables. Copies share the feature and the geometry.
//
// A line or ring is a walk over the chain table: Padding and Offset entries
// set the extensions and the dash offset of the Pointer entry that follows
// them, and only Pointer entries count as chains.
#pragma once

#include "tovrine/DuzChain.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzSounding.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzVectorTileFormat.h"

#include <QPointF>
#include <QTransform>

#include <vector>

namespace DuzLib {

class DuzPresentation;

class DuzVectorObject {
 public:
  // Builds the geometry the record's GeometryType names; `rings` and `chains`
  // are the first records of the tile's ring and chain tables (their counts
  // follow from the header, which must have passed CheckTables), `points` and
  // `soundings` the tile's decoded lists. Only the header's encoding and
  // table offsets are used; `a_duzFile` gives the tile size and the
  // "default_line_offset" setting; `useEnc` is not used.
  // Throws DuzNotImplementedException "Unsupported geometry type." for a
  // type that builds no geometry (the 63-bit kinds, FullTile, …), and
  // DuzException "Error decrypting Vector Tile Header" for an index or a walk
  // that would leave its table.
  DuzVectorObject(DuzFeaturePtr feature, const VectorObjectStruct objectStruct,
                  const VectorTileHeaderStruct tileHeader, const RingStruct* rings, const ChainStruct* chains,
                  const std::vector<QPointF>& points, const std::vector<DuzSounding>& soundings,
                  DuzFilePtr a_duzFile, bool useEnc);
  DuzVectorObject(const DuzVectorObject& other) = default;
  DuzVectorObject& operator=(const DuzVectorObject& other) = default;
  ~DuzVectorObject() = default;

  // The `Count` vertices from `VertexIndex` with the entry's flags; the
  // extensions and the offset only for a chain of 2 or more points. Throws
  // "Error decrypting Vector Tile Header" for vertices outside `points`.
  DuzChain decodeChain(const ChainStruct& chainStruct, const std::vector<QPointF>& points, qreal startExtension,
                       qreal endExtension, qreal startOffset) const;

  DuzFeaturePtr feature() const { return m_feature; }
  // Whether the object is shown at `level`: its RenderHints level and its
  // definition's minimum level are both reached.
  bool availableAt(int level) const;
  DuzGeometryPtr geometry() const { return m_geometry; }

  // Whether a point query counts the object as shown under the view options
  // of `renderAssets`: hazards pass the category filter and the depth
  // ranges; spot soundings only while they are switched on.
  bool isVisible(DuzFilePtr duzFile, DuzContextPtr context, DuzRenderAssetsPtr renderAssets) const;
  // FindNearest always answers; other flags when they share a bit with the
  // definition's own QueryFlags. `presentation` is not used.
  bool checkQueryFlags(DuzQueryFlags queryFlags, DuzPresentation* presentation) const;

  VectorObjectStruct m_objectStruct;
  DuzFeaturePtr m_feature;
  DuzGeometryPtr m_geometry;
  QTransform m_transform;
};

// Comparison by the z-order of the objects' feature definitions.
bool operator>(const DuzVectorObject& lhs, const DuzVectorObject& rhs);
bool operator==(const DuzVectorObject& lhs, const DuzVectorObject& rhs);

}  // namespace DuzLib
