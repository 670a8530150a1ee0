// What the tiles that hold vector objects share (the vector tile of one
// chart layer, and the composite tile that stacks several on one tile id):
// the tile's id, chart, objects, z-order, drawing assets and render items,
// the tile-interface operations that need nothing more, and the pieces of
// drawing every such tile uses: its background, the debug displays (test
// pattern, tile id and load times, boundary) and the transform that draws a
// tile into one of its sub-tiles.
//
// A tile is drawn in the chart task's thread only and takes no lock. The
// background pieces cover the painter's unit square; the sub-tile transform
// works in the tiles' pixels (the chart's tile size a side).
#pragma once

#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzTileInterface.h"

#include <QSharedPointer>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;

namespace DuzLib {

class DuzBaseVectorTile;
using DuzBaseVectorTilePtr = QSharedPointer<DuzLib::DuzBaseVectorTile>;

class DuzBaseVectorTile : public DuzTileInterface {
 public:
  // An empty tile (the invalid id).
  DuzBaseVectorTile();
  // The z-order and load time are not kept: the z-order comes with SetZOrder.
  DuzBaseVectorTile(DuzTileId tileId, DuzFileWeakPtr file, double zOrder, bool isLeaf);
  DuzBaseVectorTile(DuzTileId tileId, DuzFileWeakPtr file, DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec,
                    double zOrder, bool isLeaf);
  ~DuzBaseVectorTile() override;

  // ---- Tile interface ----
  qreal GetZOrder() const override { return m_zOrder; }
  DuzTileId TileId() override { return m_tileId; }
  DuzRenderItemVectorPtr GetRenderItems() override { return m_renderItems; }
  // The render items of a descendant tile: positions mapped into it, those
  // not strictly inside it dropped, items left without positions dropped;
  // the tile's own vector for its own id.
  DuzRenderItemVectorPtr GetRenderItems(TileIdPtr targetTileId) override;
  std::vector<DuzVectorObject> GetObjects() const override { return m_objects; }
  Int64 getDecodeMSecs() const override { return m_decodeMSecs; }
  void SetRenderAssets(DuzRenderAssetsPtr renderAssets) override { m_renderAssets = std::move(renderAssets); }
  void SetDuzTileRenderAssets(DuzTileRenderAssetsPtr tileRenderAssets) override {
    m_tileRenderAssets = std::move(tileRenderAssets);
  }
  bool isRaster() const override { return false; }
  bool opaque() const override { return m_opaque; }
  // The first object's z-order above the given one, in object order.
  double GetNextObjectZOrder(double currentObjectZOrder) override;
  DuzFileWeakPtr file() const override { return m_duzFile; }

  // ---- Z-order ----
  // Kept in single precision, as every z-order of the engine.
  void SetZOrder(double zOrder) { m_zOrder = static_cast<float>(zOrder); }
  void SetNextObjectZOrder(double zOrder) { m_currentObjectZOrder = static_cast<float>(zOrder); }

  // ---- Drawing pieces ----
  // The presentation's chart background over the unit square; yellow when
  // the presentation has none.
  void renderBackground(QPainter& painter, double scaleFactor) const;
  // The debug background: a blue (even level) or red (odd level) square,
  // lighter on odd x + y, outlined in black.
  void renderBackgroundTestPattern(QPainter& painter, double scaleFactor) const;
  // The outline of the unit square in the settings' boundary pen.
  void renderTileBoundary(QPainter& painter, double scaleFactor) const;
  // The tile id of the target (and the load times), when the settings ask
  // for it and hideTileId is false.
  void displayTileInfo(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool hideTileId) const;
  // The id text ("*" after it for a chart of a product family other than 0)
  // in bold Arial 9, blue for a sub-tile and black otherwise, and the extra
  // line below it unless it is a null string.
  void RenderTileId(QPainter& painter, double scaleFactor, const DuzTileId& tileId, const QString& extraInfo,
                    bool isSubTile) const;
  // `transform` translated so that the source tile's unit square lands on
  // its place in the target tile's, then scaled by 2^(level difference).
  QTransform getSubTileTransform(QTransform transform, const DuzTileId& sourceTileId,
                                 const DuzTileId& targetTileId) const;
  QTransform getSubTileTransform(QTransform transform, const DuzTileId& targetTileId) const;

  DuzTileId m_tileId;
  bool m_loaded = false;
  Int64 m_loadMSecs = 0;
  Int64 m_decodeMSecs = 0;
  int m_tileSize = 0;
  bool m_isLeaf = false;
  qreal m_zOrder = 0;
  bool m_opaque = false;
  std::vector<DuzVectorObject> m_objects;
  DuzFileWeakPtr m_duzFile;
  DuzPresentationPtr m_presentation;
  DuzRenderAssetsPtr m_renderAssets;
  DuzSettingsPtr m_duzSettings;
  DuzRenderItemVectorPtr m_renderItems;
  qreal m_currentObjectZOrder = 0;
  DuzTileRenderAssetsPtr m_tileRenderAssets;
  DuzProductFamily m_productFamily = DuzProductFamily_Test;
};

}  // namespace DuzLib
