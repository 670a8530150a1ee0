// The tile of a chart layer stored as a picture: a block 256 holding a PNG
// image or a block 257 holding a JPEG image, the square of the tile at the
// chart's tile size. The tile keeps the compressed bytes (shared with the
// block), decodes them at the first PreRender and draws the whole image or
// the part of it that covers a sub-tile. It has no objects and no render
// items: every item getter answers a null pointer, which its callers take as
// an empty list.
//
// The tile holds its chart weakly. A tile whose chart is gone when it is
// loaded stays unloaded; one whose chart goes later draws nothing for a
// target tile. PreRender changes the image and must not run while another
// thread draws the same tile; drawing only reads.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzTileInterface.h"

#include <QByteArray>
#include <QImage>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QWeakPointer>

#include <vector>

class QPainter;

namespace DuzLib {

class DuzRasterTile;
using DuzRasterTilePtr = QSharedPointer<DuzLib::DuzRasterTile>;

class DuzRasterTile : public DuzTileInterface {
 public:
  enum ImageType {
    ImageType_Png = 0,
    ImageType_Jpeg = 1,
  };

  // The composite tile's way: constructs the tile with these arguments and
  // gives it its own weak self pointer. Throws like the constructor.
  static DuzRasterTilePtr Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                                 DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, bool isLeaf);

  // Keeps the render assets, takes the z-order of the layer from the chart
  // and the opaque flag from the block header, then loads. The decode time
  // starts as loadTimeNSec and is replaced by load's. isLeaf is not used.
  DuzRasterTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr file, DuzRenderAssetsPtr renderAssets,
                Int64 loadTimeNSec, bool isLeaf);
  // The same without render assets and load time (the frame's raster
  // drawing; the caller sets the self pointer).
  DuzRasterTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr file, bool isLeaf);
  // An empty, unloaded tile: null image, z-order 0.
  DuzRasterTile();
  ~DuzRasterTile() override;

  // Takes the image bytes: throws "Invalid raster block" for a block whose
  // id lacks bit 0x100 (or no block). The image is decoded later. tileId and
  // layer are not used. With the chart gone the tile stays unloaded.
  void load(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr file);
  void SetSelf(QWeakPointer<DuzLib::DuzRasterTile> ref) { m_self = std::move(ref); }
  // "JPG" for a JPEG tile, "PNG" otherwise.
  QString imageTypeToString() const;

  // ---- Tile interface ----
  qreal GetZOrder() const override { return m_zorder; }
  // The image under the painter's current transform, at the truncated
  // translation of that transform (its source square the truncated
  // horizontal scale a side). Nothing before PreRender or without the chart.
  void Render(QPainter& painter, int targetTileLevel, double scaleFactor, bool debug, bool hideTileId,
              bool directRender, QTransform transform) const override;
  // The image or its part for a target tile (this tile or inside it, else
  // "Target tile is not a child of this tile!"). Direct: the part covering
  // the target into the unit square; otherwise the whole image through the
  // tile-to-target pixel transform. Half opacity when the chart's settings
  // ask for raster transparency. The painter is restored on every way out.
  void Render(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool debug, bool hideTileId,
              bool directRender, QTransform transform) const override;
  // Decodes the image once; undecodable bytes leave it null and are tried
  // again next time.
  void PreRender(const DuzTileId& targetTileId, double encScaleFactor) override;
  DuzTileId TileId() override { return m_tileId; }
  DuzRenderItemVectorPtr GetRenderItems() override { return {}; }
  DuzRenderItemVectorPtr GetRenderItems(TileIdPtr /*targetTileId*/) override { return {}; }
  DuzRenderItemVectorPtr GetEncRenderItems() override { return {}; }
  std::vector<DuzVectorObject> GetObjects() const override { return m_objects; }
  Int64 getDecodeMSecs() const override { return m_decodeSeconds; }
  void SetRenderAssets(DuzRenderAssetsPtr /*renderAssets*/) override {}
  void SetDuzTileRenderAssets(DuzTileRenderAssetsPtr /*tileRenderAssets*/) override {}
  bool isRaster() const override { return true; }
  bool opaque() const override { return m_opaque; }
  // The tile's one z-order, whatever is asked.
  double GetNextObjectZOrder(double /*currentObjectZOrder*/) override { return static_cast<double>(m_zorder); }
  // The level Render (no debug, no tile id, not direct, identity transform)
  // when zOrder is the tile's z-order; nothing otherwise.
  void RenderZOrder(QPainter& painter, int targetTileLevel, double scaleFactor, double zOrder, bool directRender,
                    QTransform transform) const override;
  // The target Render (no debug, tile id hidden) when zOrder is the tile's.
  void RenderZOrder(QPainter& painter, double scaleFactor, double zOrder, const DuzTileId& targetTileId,
                    bool directRender, QTransform transform) const override;
  void AddEncRenderItem(DuzRenderItem /*item*/, DuzFeaturePtr /*feature*/) override {}
  DuzFileWeakPtr file() const override { return m_file; }

  QWeakPointer<DuzLib::DuzRasterTile> m_self;
  DuzTileId m_tileId;
  bool m_loaded = false;
  int m_tileSize = 0;
  QByteArray m_imageData;
  ImageType m_imageType = ImageType_Png;
  QImage m_image;
  Int64 m_decodeSeconds = 0;  // milliseconds, despite the name
  DuzRenderAssetsPtr m_renderAssets;
  std::vector<DuzVectorObject> m_objects;
  qreal m_zorder = 0;
  bool m_opaque = false;
  Int64 m_renderSeconds = 0;
  DuzFileWeakPtr m_file;
};

}  // namespace DuzLib
