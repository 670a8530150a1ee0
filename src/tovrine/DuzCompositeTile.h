// One tile of a view joined from the frame tiles every open chart yields for
// its id: each frame tile's source tile (vector or raster, of one chart and
// layer) is loaded once (and shared through the frame tile's common
// ancestor), placed on the composite tile's square, its render items moved
// and clipped to the square, and its objects drawn z-order by z-order among
// those of the other charts, so that a low z-order of one chart lies beneath
// a higher one of another.
//
// Loading happens at the first PreRender or GetRenderItems; Render never
// loads, and reads the settings loading takes. A Load that fails leaves the
// tile unloaded with nothing gathered; a later call loads again. The tile
// is built, loaded and drawn by the rendering side alone and takes no lock.
#pragma once

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzQuadTreeInterface.h"

#include <QSharedPointer>
#include <QTransform>
#include <QWeakPointer>

#include <functional>
#include <map>
#include <vector>

namespace DuzLib {

// Charts ordered by the address of their object.
struct DuzFilePtrAddressLess {
  bool operator()(const DuzFilePtr& a, const DuzFilePtr& b) const {
    return std::less<const DuzFile*>()(a.data(), b.data());
  }
};
// Every open chart's drawing assets.
using DuzRenderAssetsMap = std::map<DuzFilePtr, DuzRenderAssetsPtr, DuzFilePtrAddressLess>;
using DuzRenderAssetsMapPtr = QSharedPointer<DuzRenderAssetsMap>;

// A frame tile and the map from its source tile's unit square onto the
// composite tile's.
struct DuzSourceTile {
  DuzFrameTilePtr m_frameTile;
  QTransform m_transform;
};

// A loaded source tile and the same map.
struct DuzRenderTile {
  DuzTilePtr m_tile;
  QTransform m_transform;
};

class DuzCompositeTile;
using DuzCompositeTilePtr = QSharedPointer<DuzLib::DuzCompositeTile>;

class DuzCompositeTile : public DuzBaseVectorTile {
 public:
  // The new tile with its self pointer. frameTiles must hold at least one
  // frame tile (the first gives the id) and renderAssets must be set.
  static DuzCompositeTilePtr Create(std::vector<DuzFrameTilePtr> frameTiles, DuzRenderAssetsMapPtr renderAssets,
                                    bool isLeaf);

  // The tile id is the first frame tile's; one source tile per frame tile,
  // in order, with its transform. The load time is not kept.
  DuzCompositeTile(std::vector<DuzFrameTilePtr> frameTiles, DuzRenderAssetsMapPtr renderAssets, Int64 loadTimeNSec,
                   bool isLeaf);
  DuzCompositeTile(std::vector<DuzFrameTilePtr> frameTiles, DuzRenderAssetsMapPtr renderAssets, bool isLeaf);
  DuzCompositeTile();
  ~DuzCompositeTile() override;

  // Loads every source tile not loaded yet (reading and decoding its block),
  // takes the loaded ones, gathers their render items and enters them in the
  // z-order map. One source tile gives the chart's tile size, presentation,
  // settings and product family; several give the first chart's tile size,
  // presentation and settings, times summed. A chart missing from the
  // render-assets map throws std::out_of_range; block and tile exceptions
  // pass. On any failure the tile stays unloaded with no tiles, z-orders or
  // items gathered.
  void Load(DuzTileOptions loadOptions);

  void SetSelf(QWeakPointer<DuzLib::DuzCompositeTile> ref) { m_self = std::move(ref); }

  // ---- Tile interface ----
  // The background (the test pattern with debug), then every loaded tile's
  // objects z-order by z-order (tiles of one z-order in load order), then
  // the tile information and boundary.
  void Render(QPainter& painter, int targetTileLevel, double scaleFactor, bool debug, bool hideTileId,
              bool directRender, QTransform transform) const override;
  // Each loaded tile drawn whole into the target through its own transform;
  // the target must be the tile or inside it, or inside a source tile, else
  // "Target tile is not a child of this tile!". An unloaded tile draws its
  // background only.
  void Render(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool debug, bool hideTileId,
              bool directRender, QTransform transform) const override;
  // Loads if needed, pre-renders every loaded tile and gathers their ENC
  // render items that fall in the square.
  void PreRender(const DuzTileId& targetTileId, double scaleFactor) override;
  // Loads if needed.
  DuzRenderItemVectorPtr GetRenderItems() override;
  // Loads if needed; every loaded tile's own items for the target.
  DuzRenderItemVectorPtr GetRenderItems(TileIdPtr targetTileId) override;
  DuzRenderItemVectorPtr GetEncRenderItems() override { return DuzRenderItemVectorPtr::create(); }
  void SetRenderAssets(DuzRenderAssetsPtr /*renderAssets*/) override {}
  // Both throw DuzNotImplementedException
  // "DuzCompositeTile::RenderZOrder not implemented yet".
  void RenderZOrder(QPainter& painter, int targetTileLevel, double scaleFactor, double zOrder, bool directRender,
                    QTransform transform) const override;
  void RenderZOrder(QPainter& painter, double scaleFactor, double zOrder, const DuzTileId& targetTileId,
                    bool directRender, QTransform transform) const override;
  // Appends the item and sorts the items by grouping; the feature is not used.
  void AddEncRenderItem(DuzRenderItem item, DuzFeaturePtr feature) override;

  // ---- Loading steps ----
  // Appends the tile's render items with their positions mapped from the
  // source tile onto this tile, keeping positions inside 0..1 (bounds
  // included) and items that keep one.
  void adjustRenderItemPositions(const DuzTilePtr& tile, const DuzTileId& sourceTileId);
  // Enters the tile once under each of its z-orders above -100.
  void generateZOrderTileMap(const DuzTilePtr& tile);

  QWeakPointer<DuzLib::DuzCompositeTile> m_self;
  DuzRenderAssetsMapPtr m_renderAssetsMap;
  std::vector<DuzSourceTile> m_sourceTiles;
  std::vector<DuzRenderTile> m_renderTiles;
  std::map<float, std::vector<DuzTilePtr>> m_zOrdersToTileMap;
  // Entries below it are not drawn: -100, lowered to the highest z-order of
  // an opaque tile when that is lower (so, as z-orders enter the map only
  // above -100, it never hides anything).
  float m_minimumZOrder = -100.0f;

 private:
  // The body of Load; Load undoes what it gathered when this throws.
  void LoadSources(DuzTileOptions loadOptions);
  // Takes tile size, presentation and settings from the chart; answers
  // whether the timing displays are on.
  bool TakeChartSettings(const DuzFilePtr& chart);
  // Enters a loaded source tile: render tile, items, z-order map.
  void AddRenderTile(const DuzTilePtr& tile, const DuzSourceTile& source);
};

}  // namespace DuzLib
