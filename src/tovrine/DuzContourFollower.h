// The contour follower: finds the depth contour line nearest to a location
// and walks along it vertex by vertex, either way, from chain to chain within
// a tile and from tile to tile, handing out the vertices in root coordinates
// or Web Mercator metres.
//
// It is built on the object search (DuzFindObjects) with two object filters:
// ContourLineFilter admits depth contours within a depth range, and
// ContourNextContourFilter looks for the continuation of the contour being
// followed (any contour line of exactly its depth, on any tile but the
// current one).
//
// A root point of vertex p of a chain on tile t is
// ((t.x + p.x / 256) / 2^t.level, (t.y + p.y / 256) / 2^t.level), worked out
// in single precision as the chart's points are held.
//
// Calling order: Create; while m_found, read GetCurrentPoint and step with
// GetNextPoint or GetPreviousPoint; ResetToStart to walk the other way from
// the start; ResetTo to jump. A dead end keeps the position and clears
// m_found. No lock of its own: the caller serialises it with rendering.
#pragma once

#include "tovrine/DuzChain.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzObjectFilterInterface.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorObject.h"
#include "tovrine/DuzVectorTile.h"

#include <QPointF>
#include <QSharedPointer>
#include <QVector>
#include <QWeakPointer>

#include <vector>

namespace DuzLib {

class DuzLineGeometry;
class DuzContourFollower;
using DuzContourFollowerPtr = QSharedPointer<DuzLib::DuzContourFollower>;

// The object filter of a contour search: line objects that are depth
// contours (feature type 5, or an ENC feature of object class 43) with a
// depth inside m_depthRange (each end applies only when it is a valid depth)
// and visible, on any tile but those of m_excludeTiles.
class ContourLineFilter : public DuzObjectFilterInterface {
 public:
  ContourLineFilter(DuzDepthRange depthRange, QVector<DuzLib::DuzTileId> excludeTiles,
                    DuzRenderAssetsPtr renderAssets, int level);

  // Nothing from an excluded tile; otherwise the tile's line objects shown
  // at `level`, of any ENC object class.
  std::vector<DuzVectorObject> SelectObjects(DuzVectorTilePtr tile, int level) override;
  // True when a segment of the line comes strictly nearer to `origin` than
  // `distanceSqr`; then `distanceSqr` takes that segment's distance, and
  // `closest` and `vertexIndexOut` the nearer end of the segment (the later
  // one when both ends are equally far), `chainIndexOut` its chain.
  // `ringIndexOut` is never written. Anything but a line answers false.
  bool FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj, QPointF& closest,
                          double& distanceSqr, Int32& vertexIndexOut, Int32& chainIndexOut,
                          Int32& ringIndexOut) override;
  // Erases, in place and keeping the order of the rest, each object that is
  // not a depth contour, has no depth, lies outside the depth range, or is
  // not visible. `duzFile`, `level` and `renderAssets` are not used.
  void FilterObjects(DuzFilePtr duzFile, std::vector<DuzVectorObject>& objects, int level, DuzContextPtr context,
                     DuzRenderAssetsPtr renderAssets) override;
  ~ContourLineFilter() override;

  DuzDepthRange m_depthRange;
  QVector<DuzLib::DuzTileId> m_excludeTiles;
  // Kept from construction; the filter's operations do not consult them.
  DuzRenderAssetsPtr m_renderAssets;
  int m_level;
};

// The search for the continuation of a followed contour: any contour line of
// exactly `depth` (the feature id is kept, not consulted).
class ContourNextContourFilter : public ContourLineFilter {
 public:
  ContourNextContourFilter(int featureId, int tileLevel, DuzDepth depth, DuzRenderAssetsPtr renderAssets,
                           QVector<DuzLib::DuzTileId> excludeTiles);
  ~ContourNextContourFilter() override;

  int m_featureId;
  DuzDepth m_depth;
};

class DuzContourFollower {
 public:
  // A follower standing on the vertex of the depth contour nearest to
  // `location` within `radius` (root units) whose depth lies in
  // `depthRange`, searched at `level` on `layer`; m_found tells whether one
  // was found. Throws DuzException "no depth?" for a contour whose feature
  // has no depth at all.
  static DuzContourFollowerPtr Create(DuzFileWithBackgroundPtr file, DuzRenderAssetsPtr renderAssets, int level,
                                      const DuzLocation location, int layer, double radius,
                                      DuzDepthRange depthRange);

  DuzContourFollower();
  DuzContourFollower(DuzFileWithBackgroundPtr file, int layer, const DuzLocation location, double radius,
                     DuzDepthRange depthRange, DuzRenderAssetsPtr renderAssets);
  ~DuzContourFollower();
  DuzContourFollower(const DuzContourFollower&) = delete;
  DuzContourFollower& operator=(const DuzContourFollower&) = delete;

  // ---- The walk, in Web Mercator metres ----
  DuzMMPointF GetCurrentPoint();
  // One vertex on, into the next chain or tile at a chain's end; at a dead
  // end the same point again with m_found cleared.
  DuzMMPointF GetNextPoint();
  DuzMMPointF GetPreviousPoint();
  // Back to the position Create found; m_found is not touched.
  void ResetToStart();
  // Onto the nearest vertex of a contour of the followed depth within
  // m_radius of `location`; m_found false (position kept) when none.
  void ResetTo(DuzLocation location);
  void setCenter(const DuzLocation& location);

  // ---- The same in root coordinates ----
  // Root (0, 0) without a current line geometry.
  QPointF getCurrentPoint();
  QPointF getNextPoint();
  QPointF getPreviousPoint();
  QPointF getAdjacentPoint(bool forward);

  // ---- Internal steps ----
  void findNearestContourPoint(DuzFileWithBackgroundPtr duzFile, DuzLocation location, int startLevel,
                               double searchRadius, int layer, DuzDepthRange depthRange);
  // The chain of the line whose end (its first point when `forward` differs
  // from the current chain's Reversed flag, else its last) lies within 1e-5
  // tile units of the current vertex in x and in y; the current chain takes
  // part, so a closed chain continues around itself.
  bool findContinuingChainOnThisTile(bool forward, const DuzLineGeometry* lineGeometry, const DuzChain& chain,
                                     int& chainIndex, int& vertexIndex);

  QWeakPointer<DuzLib::DuzContourFollower> m_self;
  DuzFileWithBackgroundPtr m_files;
  double m_radius = 0.0;
  DuzDepthRange m_depthRange;
  int m_layer = 0;
  DuzRenderAssetsPtr m_renderAssets;
  QPointF m_centerRoot;
  DuzMMPointF m_startingPoint;
  int m_maxLevel = 0;
  DuzTileId m_currentTile;
  Int32 m_contourFeatureId = -1;
  DuzDepth m_depth;
  DuzGeometryPtr m_currentContourGeometry;
  int m_chainIndex = 0;
  int m_vertexIndex = 0;
  bool m_found = false;
  DuzTileId m_originalTile;
  DuzGeometryPtr m_originalGeometry;
  int m_originalChainIndex = 0;
  int m_originalVertexIndex = 0;

 private:
  // The root point of vertex `index` of `chain` on `tile`; (0, 0) for an
  // index outside the chain.
  static QPointF rootPoint(const DuzTileId& tile, const DuzChain& chain, int index);
  // The line geometry behind m_currentContourGeometry; null when none.
  const DuzLineGeometry* currentLine() const;
  // Takes the position of a found object; false for one whose geometry is
  // not a line or whose indexes lie outside it.
  bool takeFound(const DuzTileId& tile, const DuzGeometryPtr& geometry, Int32 chainIndex, Int32 vertexIndex);
};

}  // namespace DuzLib
