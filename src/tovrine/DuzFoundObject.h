// One chart object that a search near a point found: where its nearest point
// lies (root coordinates), the tile and chart it was found in, the vertex,
// chain and ring of that point, its icon as drawn, its squared distance from
// the search centre and a copy of the tile object.
//
// The chart is held weakly, so a found object does not keep a closed chart
// open; the object's feature and geometry are held strongly.
#pragma once

#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorObject.h"

#include <QPointF>
#include <QSharedPointer>

namespace DuzLib {

// What a search can hand out; the found object is the one kind there is.
class DuzFilterableObjectInterface {
 public:
  virtual ~DuzFilterableObjectInterface() = default;
};

class DuzFoundObject : public DuzFilterableObjectInterface {
 public:
  DuzFoundObject(const DuzVectorObject& object, int layer, QPointF location, double distanceSqr,
                 const DuzTileId& tileId, DuzFileWeakPtr duzFile, DuzQImagePtr icon, Int32 vertexIndex,
                 Int32 chainIndex, Int32 ringIndex);
  ~DuzFoundObject() override = default;

  void SetGeometryIndices(Int32 vertexIndex, Int32 chainIndex, Int32 ringIndex);

  QPointF m_location;
  DuzTileId m_tileId;
  int m_layer;
  DuzFileWeakPtr m_duzFile;
  Int32 m_vertexIndex;
  Int32 m_chainIndex;
  Int32 m_ringIndex;
  DuzQImagePtr m_icon;
  double m_distanceSqr;
  DuzVectorObject VectorObject;
};
using FoundObjectPtr = QSharedPointer<DuzLib::DuzFoundObject>;

}  // namespace DuzLib
