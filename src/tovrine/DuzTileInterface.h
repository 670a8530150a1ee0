// What the frame renderer, the composite tile and the object finder see of
// every loaded tile, vector or raster: drawing it whole or one z-order at a
// time (into itself or into one of its sub-tiles), the pre-render pass, its
// render items and objects, its z-order and the chart it came from. The
// operations are declared in their fixed slot order.
//
// The options a vector tile is loaded with are here too, as every creator of
// a tile passes them.
#pragma once

#include "tovrine/DuzFeature.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTileRenderAssets.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorObject.h"

#include <QSharedPointer>
#include <QTransform>

#include <vector>

class QPainter;

namespace DuzLib {

// What a vector tile does besides decoding its objects (a bit set).
using DuzTileOptions = UInt32;
inline constexpr DuzTileOptions DuzTileOptions_None = 0;
// Decode the soundings when the view shows them, and build the render items.
inline constexpr DuzTileOptions DuzTileOptions_RenderItems = 1;
// Keep only the objects whose feature passes the view options.
inline constexpr DuzTileOptions DuzTileOptions_FilterObjects = 2;

class DuzTileInterface {
 public:
  // Whether the options ask for render items.
  static bool renderItems(DuzTileOptions options) { return (options & DuzTileOptions_RenderItems) != 0; }

  // 0
  virtual qreal GetZOrder() const = 0;
  // 1: the whole tile, in the painter's current coordinates (the tile is the
  // unit square there).
  virtual void Render(QPainter& painter, int targetTileLevel, double scaleFactor, bool debug, bool hideTileId,
                      bool directRender, QTransform transform) const = 0;
  // 2: the tile into a target tile (itself or a descendant).
  virtual void Render(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool debug, bool hideTileId,
                      bool directRender, QTransform transform) const = 0;
  // 3: lets the features prepare their drawing for the target tile.
  virtual void PreRender(const DuzTileId& targetTileId, double encScaleFactor) = 0;
  // 4
  virtual DuzTileId TileId() = 0;
  // 5: the tile's own item vector, shared.
  virtual DuzRenderItemVectorPtr GetRenderItems() = 0;
  // 6: the items re-expressed for a sub-tile.
  virtual DuzRenderItemVectorPtr GetRenderItems(TileIdPtr targetTileId) = 0;
  // 7
  virtual DuzRenderItemVectorPtr GetEncRenderItems() = 0;
  // 8: a copy of the objects.
  virtual std::vector<DuzVectorObject> GetObjects() const = 0;
  // 9, 10
  virtual ~DuzTileInterface() = default;
  // 11
  virtual Int64 getDecodeMSecs() const = 0;
  // 12, 13
  virtual void SetRenderAssets(DuzRenderAssetsPtr renderAssets) = 0;
  virtual void SetDuzTileRenderAssets(DuzTileRenderAssetsPtr tileRenderAssets) = 0;
  // 14, 15
  virtual bool isRaster() const = 0;
  virtual bool opaque() const = 0;
  // 16: the lowest z-order of the tile above the given one; the given one
  // when there is none.
  virtual double GetNextObjectZOrder(double currentObjectZOrder) = 0;
  // 17, 18: only the objects of one z-order.
  virtual void RenderZOrder(QPainter& painter, int targetTileLevel, double scaleFactor, double zOrder,
                            bool directRender, QTransform transform) const = 0;
  virtual void RenderZOrder(QPainter& painter, double scaleFactor, double zOrder, const DuzTileId& targetTileId,
                            bool directRender, QTransform transform) const = 0;
  // 19: an item the features' S-52 drawing adds while the tile is pre-rendered.
  virtual void AddEncRenderItem(DuzRenderItem item, DuzFeaturePtr feature) = 0;
  // 20
  virtual DuzFileWeakPtr file() const = 0;
};

}  // namespace DuzLib
