// The vector tile of one tile of one layer of one chart: its block (516, or
// 531 for ENC features) decoded once, while it is made, into objects kept in
// the order of the tile's object table and grouped into runs of rising
// z-order; then its render items. It draws itself whole or one z-order at a
// time, objects of equal line definition in passes (background pens of the
// run before its pens), and lets ENC features prepare their S-52 drawing in
// a pre-render pass.
//
// The tile is drawn in tile coordinates, 0 to 256 a side, through the
// painter's transform; its background covers that square.
//
// Only Create makes tiles; a tile is complete and loaded when Create returns
// (or Create throws). It holds its chart weakly: the chart must be alive
// while the tile is made. Drawing runs in the chart task's thread; the tile
// takes no lock and its decoded lists are only read after loading.
#pragma once

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzContourLabel.h"
#include "tovrine/DuzEncObjl.h"
#include "tovrine/DuzVectorTileFormat.h"

#include <QBuffer>
#include <QHash>
#include <QPointF>
#include <QSet>
#include <QSharedPointer>
#include <QTransform>
#include <QWeakPointer>

#include <vector>

namespace DuzLib {

class DuzVectorTile;
using DuzVectorTilePtr = QSharedPointer<DuzLib::DuzVectorTile>;
class DuzObjectFilterInterface;
using DuzObjectFilterPtr = QSharedPointer<DuzLib::DuzObjectFilterInterface>;
using DuzQBufferPtr = QSharedPointer<QBuffer>;

// One run of objects of one z-order: [m_begin, m_end) of the tile's objects.
struct VectorTileZOrderTracker {
  double m_zOrder;  // a single-precision z-order, widened
  std::vector<DuzVectorObject>::const_iterator m_begin;
  std::vector<DuzVectorObject>::const_iterator m_end;
};

class DuzVectorTile : public DuzBaseVectorTile, public DuzVectorTileDecoding {
 public:
  // ---- Creation: a loaded tile, or the exception of its loading ----
  // The chart file's tile access: no render assets.
  static DuzVectorTilePtr Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile, bool isLeaf,
                                 DuzTileOptions loadOptions);
  // With the render assets the tile keeps; the load time is not kept.
  static DuzVectorTilePtr Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                                 DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, bool isLeaf,
                                 DuzTileOptions loadOptions);
  // An empty, unloaded tile.
  static DuzVectorTilePtr Create();
  // An unloaded tile with the chart's tile size, presentation, settings and
  // empty item lists; the block at `offset` is read (any id) and dropped.
  static DuzVectorTilePtr Create(DuzTileId tileId, int layer, DuzFileWeakPtr duzFile, Int64 offset, bool isLeaf);

  ~DuzVectorTile() override;

  // ---- Loading ----
  // Marks an ENC tile (block 531) and an opaque one, then the buffer form
  // over the block's payload.
  void Load(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile, DuzTileOptions loadOptions);
  // Decodes the payload. Throws "Tile already loaded" for a loaded tile,
  // "file lost" when the chart is gone, "Error decrypting Vector Tile
  // Header" for a header that cannot be read or tables that do not fit the
  // payload, and the decoding's own exceptions. `tileId` and `layer` are not
  // used (the constructor set them).
  void Load(DuzTileId tileId, int layer, DuzQBufferPtr buffer, DuzFileWeakPtr a_duzFile, DuzTileOptions loadOptions);

  void SetSelf(QWeakPointer<DuzLib::DuzVectorTile> ref) { m_self = std::move(ref); }
  // No objects: the transform is not used.
  std::vector<DuzVectorObject> GetObjects(QTransform transform) const;
  using DuzBaseVectorTile::GetObjects;

  // ---- Tile interface ----
  void Render(QPainter& painter, int targetTileLevel, double scaleFactor, bool debug, bool hideTileId,
              bool directRender, QTransform transform) const override;
  // Throws "Target tile is not a child of this tile!" for a target outside
  // the tile; nothing is drawn then.
  void Render(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool debug, bool hideTileId,
              bool directRender, QTransform transform) const override;
  void PreRender(const DuzTileId& targetTileId, double encScaleFactor) override;
  DuzRenderItemVectorPtr GetEncRenderItems() override { return m_encRenderItems; }
  // The z-order of the first run above the given one; the given one at the top.
  double GetNextObjectZOrder(double currentObjectZOrder) override;
  // Draws the run whose z-order, in single precision, is `zOrder`; nothing
  // when there is none. Leaves the transform it sets on the painter.
  void RenderZOrder(QPainter& painter, int targetTileLevel, double scaleFactor, double zOrder, bool directRender,
                    QTransform transform) const override;
  // Throws like Render with a target. In direct mode a tile drawn magnified
  // (over-zoomed) is not drawn at all.
  void RenderZOrder(QPainter& painter, double scaleFactor, double zOrder, const DuzTileId& targetTileId,
                    bool directRender, QTransform transform) const override;
  void AddEncRenderItem(DuzRenderItem item, DuzFeaturePtr feature) override;

  // ---- Selection for queries (the tile is only read) ----
  // The objects available at `level` (both its RenderHints level and its
  // definition's minimum level reached) whose geometry type is in
  // `geometryTypes` and whose feature type is in `featureTypes`; an empty
  // list admits every type. An object without a geometry has type None.
  std::vector<DuzVectorObject> SelectObjects(Int32 level, const std::vector<unsigned char>& geometryTypes,
                                             const std::vector<int>& featureTypes) const;
  // The objects available at `level` of exactly `geometryType`; an `objl`
  // other than 0xFFFF admits only S-52 features of that object class. Lines
  // are all taken, points of the queryable feature types only. Any other
  // geometry type throws DuzNotImplementedException "Not implemented yet!"
  // at the first object that matches it, so a tile without one answers
  // empty.
  std::vector<DuzVectorObject> SelectObjects(Int32 level, DuzGeometryType geometryType, DuzEncObjl objl) const;
  // Lets `filter` measure every object of `object`'s feature against
  // `location` (root coordinates), starting from a squared distance of 1.0;
  // each that comes nearer replaces `object`, and `location` and the indexes
  // take its closest point. False, with nothing changed, for a location
  // outside the tile (its border is inside) or when none came nearer.
  bool RefineObjectLocation(DuzVectorObject& object, QPointF& location, DuzObjectFilterPtr filter,
                            Int32& vertexIndexOut, Int32& chainIndexOut, Int32& ringIndexOut) const;

  // ---- Drawing ----
  // The background, then the tile info for the target.
  void RenderBackground(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId);
  // Draws the objects of [begin, end) in their order: lines and areas of
  // consecutive objects with one line definition in passes over their run,
  // S-52 features through their instructions with their contour labels.
  void RenderObjectRange(QPainter& painter, std::vector<DuzVectorObject>::const_iterator begin,
                         std::vector<DuzVectorObject>::const_iterator end, int targetTileLevel,
                         double scaleFactor) const;
  // The view options of the render assets; null without render assets.
  DuzViewOptionsPtr viewOptions() const;

  // ---- Render items ----
  // New empty item vectors; with `create`, the items of the objects (needs
  // render assets).
  void createRenderItems(bool create);
  DuzRenderItemVectorPtr createRenderItems(std::vector<DuzVectorObject> objects);
  void addPointRenderItem(const DuzVectorObject& item, int index, DuzRenderItemVectorPtr& renderItems, bool hazard);
  void addLineRenderItem(const DuzVectorObject& item, int index, DuzRenderItemVectorPtr& renderItems, bool hazard);
  void addAreaRenderItem(const DuzVectorObject& item, int index, DuzRenderItemVectorPtr& renderItems, bool hazard);
  void addSoundingRenderItem(const DuzVectorObject& item, DuzRenderItemVectorPtr& renderItems,
                             const std::vector<DuzDepthRange>& depthRanges);

  QWeakPointer<DuzLib::DuzVectorTile> m_self;
  int m_layer = 0;
  bool m_useEnc = false;
  DuzContourLabel m_contourLabel;
  std::vector<VectorTileZOrderTracker> m_zOrders;
  DuzRenderItemVectorPtr m_encRenderItems;
  QHash<int, std::vector<DuzRenderItem>> m_contourLabelRenderItems;

 protected:
  DuzVectorTile();
  DuzVectorTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile, bool isLeaf,
                DuzTileOptions loadOptions);
  DuzVectorTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile, DuzRenderAssetsPtr renderAssets,
                Int64 loadTimeNSec, bool isLeaf, DuzTileOptions loadOptions);

 private:
  // The run the next object joins or opens.
  void TrackZOrder(std::vector<DuzVectorObject>::const_iterator object);
  // Draws passes 0 and 1 of the lines and areas of [runStart, runEnd) until
  // a pass in which every object answers done.
  void FinishRun(QPainter& painter, std::vector<DuzVectorObject>::const_iterator runStart,
                 std::vector<DuzVectorObject>::const_iterator runEnd, int targetTileLevel, double scaleFactor,
                 const DuzContextPtr& context, const QSet<Int32>& skipped, bool& done) const;
  // The contour labels of a feature drawn through its S-52 instructions.
  void RenderContourLabels(QPainter& painter, Int32 featureId, int targetTileLevel) const;
};

}  // namespace DuzLib
