// The search for chart objects near a point. It is the tile filter that keeps
// the open-chart set's tile walk to the tiles within its radius (and its
// level), and the driver of the search: tile by tile, nearest first, it loads
// the vector tile, lets its object filter select, filter and measure the
// tile's objects, and collects each object that lies within the radius. With
// a result limit it stops once it holds that many and the next tile lies
// farther than the nearest object found. It can then move each found object
// to the deepest tile of its chart that holds it, and sorts the objects by
// distance and cuts them to the limit.
//
// What an object is and how near it lies is the filter's business; positions
// are root coordinates, radii and distances root units, and every distance
// stays squared.
//
// One search object serves one search: construct, Find once, read the found
// objects. No lock of its own; the caller serialises searches and rendering.
#pragma once

#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFoundObject.h"
#include "tovrine/DuzLine.h"
#include "tovrine/DuzObjectFilterInterface.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorObject.h"
#include "tovrine/DuzVectorTile.h"

#include <QHash>
#include <QPointF>
#include <QSharedPointer>
#include <QVector>

#include <cstddef>
#include <map>
#include <utility>

namespace DuzLib {

class DuzFindObjects : public DuzTileFilterInterface {
 public:
  // The `layer` of a search of every layer of the charts: each frame tile is
  // read in its own layer, and each object found names the layer it is in.
  static constexpr int kEveryLayer = -1;

  // `center` in root coordinates (held in single precision), `radius` in root
  // units, `level` the deepest tile level searched (negative: no limit),
  // `layer` the layer index searched (0 the base layer) or kEveryLayer,
  // `resultsLimit` 0 for no limit.
  DuzFindObjects(QPointF center, double radius, int level, int layer, DuzFileWithBackgroundPtr file,
                 DuzObjectFilterPtr filter, int resultsLimit, DuzRenderAssetsPtr renderAssets);
  DuzFindObjects(const DuzFindObjects& other) = default;
  DuzFindObjects& operator=(const DuzFindObjects& other) = delete;
  // Lets the found objects go before the shared members.
  ~DuzFindObjects() override;

  // The centre and the root columns the search circle reaches.
  void setCenterPoint(QPointF center);

  // Runs the walk, refines the found objects on deeper tiles when
  // `findDeepest`, sorts and cuts them; true when at least one was found.
  bool Find(bool findDeepest);
  // The found object at `index` (must be below the count).
  FoundObjectPtr at(std::size_t index) const;

  // ---- Tile filter ----
  // A tile of at most the level limit whose square comes within the radius
  // of the centre (its edge exactly at the radius included).
  bool Includes(DuzTileId tileId) override;
  int MinRootX() override;
  bool DateLineCrossEtoW() const override;
  int MaxRootX() override;
  bool DateLineCrossWtoE() const override;
  int MaxLevel() override;
  QPointF CenterRoot() override;

  QVector<QSharedPointer<DuzLib::DuzFoundObject>> m_foundObjects;
  QPointF m_center;
  DuzVertex m_centerVertex;
  double m_radius;
  double m_radiusSqr;
  double m_minDistanceSqr;
  DuzFileWithBackgroundPtr m_file;
  int m_layer;
  DuzObjectFilterPtr m_filter;
  int m_resultsLimit;
  double m_minRootX = 0.0;
  double m_maxRootX = 0.0;
  int m_maxLevel;
  DuzRenderAssetsPtr m_renderAssets;

 protected:
  // The walk over the tiles and the collection; true when something was found.
  bool findResult();
  // Sorts by distance and cuts to the limit.
  void sortResult();
  // The object's icon from the tile's render items (its ENC items for a
  // feature with S-52 instructions, prepared first when missing). Virtual,
  // after the tile filter's operations, so that a test can see which objects
  // fetch one.
  virtual DuzQImagePtr getIcon(const DuzVectorObject& obj, DuzRenderAssetsPtr renderAssets, DuzVectorTilePtr tile);

 private:
  // The render assets for one chart: this search's, or new ones over the
  // chart's presentation when the search's belong to another presentation.
  DuzRenderAssetsPtr renderAssetsFor(const DuzFilePtr& file) const;
  // The layer is one this search reads.
  bool searchesLayer(int layer) const { return m_layer == kEveryLayer || layer == m_layer; }
  // The vector tile of a tile block of the chart in `layer`, with its render items.
  DuzVectorTilePtr loadTile(const DuzTileId& tileId, int layer, Int64 offset, const DuzFilePtr& file,
                            const DuzRenderAssetsPtr& renderAssets) const;
  // Measures one candidate of a tile of `layer` and keeps it when it lies within reach.
  void measure(const DuzVectorObject& candidate, int layer, const TileIdPtr& sourceTileId, const DuzFilePtr& file,
               const DuzRenderAssetsPtr& renderAssets, const DuzVectorTilePtr& tile);
  // Moves one found object to the deepest tile of its chart that holds it.
  // `tileCache` holds the tiles loaded so far by tile and layer.
  void refine(const FoundObjectPtr& found, std::map<std::pair<DuzTileId, int>, DuzVectorTilePtr>& tileCache);
};

// Nearer first: true when a's distance is smaller than b's (false for equal
// distances and whenever either is not a number).
bool foundObjectsByDistance(const FoundObjectPtr& a, const FoundObjectPtr& b);

// The icon of the first render item of the feature (light sectors passed
// over) that has one; null when none has.
DuzQImagePtr searchRenderItemsForFeatureId(DuzRenderItemVectorPtr renderItems, Int32 featureId,
                                           DuzRenderAssetsPtr renderAssets);

}  // namespace DuzLib
