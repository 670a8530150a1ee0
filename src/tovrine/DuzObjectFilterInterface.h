// The object filter of a search near a point: it picks the candidate objects
// of a tile, measures how near an object comes to a point and drops the
// objects the search does not admit. The point query and the contour
// follower implement it; the object search and the vector tile's location
// refinement call it. The operations are declared in their fixed slot order.
#pragma once

#include "tovrine/DuzContext.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorObject.h"
#include "tovrine/DuzVectorTile.h"

#include <QPointF>
#include <QSharedPointer>

#include <vector>

namespace DuzLib {

class DuzObjectFilterInterface {
 public:
  // 0: the candidate objects of one tile at `level`.
  virtual std::vector<DuzVectorObject> SelectObjects(DuzVectorTilePtr tile, int level) = 0;
  // 1: true when `obj` comes nearer to `origin` (root coordinates) than the
  // squared distance passed in; it then lowers `distanceSqr` and reports the
  // closest point and the vertex, chain and ring indexes of it.
  virtual bool FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj, QPointF& closest,
                                  double& distanceSqr, Int32& vertexIndexOut, Int32& chainIndexOut,
                                  Int32& ringIndexOut) = 0;
  // 2: removes, in place, the objects the search does not admit.
  virtual void FilterObjects(DuzFilePtr duzFile, std::vector<DuzVectorObject>& objects, int level,
                             DuzContextPtr context, DuzRenderAssetsPtr renderAssets) = 0;
  // 3, 4
  virtual ~DuzObjectFilterInterface() = default;
};

}  // namespace DuzLib
