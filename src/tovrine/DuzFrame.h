// The frame renderer of one chart view. The C interface keeps one frame per
// view id and, per redraw, sets the open-chart set, the view and the target
// image, then calls RenderTiles: the frame selects the tiles the view covers,
// orders them nearest to the centre first with the tiles whose images are
// cached ahead, and hands them one by one to the caller's tile callback,
// which normally draws each through RenderTile and paints the image into the
// frame. The callback may stop the walk at any tile; the next RenderTiles
// walks the same order again, the cached part costing next to nothing.
//
// Tile drawing (RenderTile and its kin) answers from a 100-entry image cache
// and tile cache, or from a cached ancestor, or draws the composite tile of
// every chart and layer into a new RGB16 image. The text and icon passes
// (plotTextItems, RenderRenderItems) declutter with the two overlap checkers
// declared here.
//
// Runs in the chart task's thread under the C interface's chart mutex; the
// frame's own two mutexes guard only the rendering flag (m_renderMutex) and
// the swap of the view (m_fillMutex).
#pragma once

#include "tovrine/DuzCompositeTile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzTextPlotInterface.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTileInterface.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzView.h"
#include "tovrine/DuzViewOptions.h"
#include "tovrine/TileRenderInfo.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QMultiMap>
#include <QQueue>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QUuid>
#include <QVector>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

class QPaintDevice;
class QPainter;

namespace DuzLib {

class DuzFrame;
using DuzFramePtr = QSharedPointer<DuzFrame>;

// The engine's wall clock in milliseconds: seconds x 1000 + microseconds /
// 1000 of the service layer's calendar time.
Int64 GetCurrentTimeMSec();

// ---- Callbacks of a render ------------------------------------------------------------

// Draws one tile handed out by the walk; false stops the render.
class DuzTileCallbackInterface {
 public:
  virtual bool TileCallback(TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo) = 0;
  virtual ~DuzTileCallbackInterface() = default;
};
using DuzTileCallbackPtr = QSharedPointer<DuzTileCallbackInterface>;

// Told before every tile of the layered walk and once after the last: how
// many tiles there are, how many were handed out so far and how many of them
// come from the image cache.
class DuzRenderProgressCallbackInterface {
 public:
  virtual void RenderProgressCallback() = 0;
  virtual ~DuzRenderProgressCallbackInterface() = default;

  float getPercentageComplete() const { return m_percentageComplete; }
  void setPercentageComplete(float value) { m_percentageComplete = value; }
  int getTileCount() const { return m_tileCount; }
  void setTileCount(int value) { m_tileCount = value; }
  int getTileIndex() const { return m_tileIndex; }
  void setTileIndex(int value) { m_tileIndex = value; }
  int getCachedCount() const { return m_cachedCount; }
  void setCachedCount(int value) { m_cachedCount = value; }
  DuzFrame* getFrame() const { return m_frame; }
  void setFrame(DuzFrame* frame) { m_frame = frame; }

  float m_percentageComplete = 0.0f;
  int m_tileCount = 0;
  int m_tileIndex = 0;
  int m_cachedCount = 0;
  DuzFrame* m_frame = nullptr;
};
using DuzRenderProgressCallbackPtr = QSharedPointer<DuzRenderProgressCallbackInterface>;

// ---- Tile processors: the adapters through which a walk reaches the callback ----

class DuzTileProcessorInterface {
 public:
  virtual bool ProcessTile(TileIdPtr tileId, Int64 blockOffset, int quadrant) = 0;
  virtual ~DuzTileProcessorInterface() = default;
};

class DuzRenderCompositeTileProcessorInterface {
 public:
  virtual bool ProcessRenderTiles(std::vector<DuzFrameTilePtr> frameTiles) = 0;
  virtual ~DuzRenderCompositeTileProcessorInterface() = default;
};

class DuzRenderTileProcessorInterface {
 public:
  virtual bool ProcessRenderTile(DuzFrameTilePtr frameTile) = 0;
  virtual ~DuzRenderTileProcessorInterface() = default;
};

// The layered walk's processor: the first frame tile of an id stands for all
// of them (tile rendering finds the others through the frame's selection).
class CompositeTileRenderProcessor : public DuzTileProcessorInterface, public DuzRenderCompositeTileProcessorInterface {
 public:
  CompositeTileRenderProcessor(DuzFrame* frame, DuzFileWithBackgroundPtr duzFile, DuzTileCallbackPtr callback);
  bool ProcessTile(TileIdPtr tileId, Int64 blockOffset, int quadrant) override;
  bool ProcessRenderTiles(std::vector<DuzFrameTilePtr> frameTiles) override;

  DuzFrame* m_frame;
  const DuzFileWithBackgroundPtr m_duzFile;
  DuzTileCallbackPtr m_callback;
};

// The single-layer walk's processor: one frame tile of one layer at a time.
class TileRenderTileProcessor : public DuzTileProcessorInterface, public DuzRenderTileProcessorInterface {
 public:
  TileRenderTileProcessor(DuzFrame* frame, DuzFileWithBackgroundPtr duzFile, DuzTileCallbackPtr callback, int layer);
  bool ProcessTile(TileIdPtr tileId, Int64 blockOffset, int quadrant) override;
  bool ProcessRenderTile(DuzFrameTilePtr frameTile) override;

  DuzFrame* m_frame;
  const DuzFileWithBackgroundPtr m_duzFile;
  DuzTileCallbackPtr m_callback;
  int m_layer;
};

// Drawing assets for every chart of a set.
class RenderAssetsMapFactory {
 public:
  // One DuzRenderAssets per member, on a 1 x 1 reference image at the set's
  // display resolution when the settings give one.
  static DuzRenderAssetsMapPtr Create(DuzFileWithBackgroundPtr file);
};

// One text admitted into the frame by the older item filter.
struct DuzPlottedItem {
  DuzTileId m_sourceTile;
  Int32 m_featureId = 0;
  QRect m_pixelLocation;
};

class DuzFrame {
 public:
  static constexpr int renderItemCacheLimit = 200;
  static const QColor m_defaultBackgroundColor;  // opaque white

  // An empty frame: no set, no view, no image, tile size 256.
  DuzFrame();
  // The empty frame with the view installed, then SetFile(file).
  DuzFrame(DuzFileWithBackgroundPtr file, DuzViewPtr view);
  ~DuzFrame();
  DuzFrame(const DuzFrame&) = delete;
  DuzFrame& operator=(const DuzFrame&) = delete;

  // ---- Set-up ----
  // The installed set again: resets the drawing assets of every chart whose
  // theme changed. Another set: installs it and takes its background colour
  // when the settings carry a valid one.
  void SetFile(DuzFileWithBackgroundPtr file);
  // Writes one debug line; replaces the view unless it is the installed one.
  void SetView(DuzViewPtr view);
  // Installs the image and fills it with the background; a null image is
  // ignored.
  void SetImage(DuzQImagePtr image);
  // Empties the selection's drawn state, the tile caches, the render items,
  // the S-52 instruction store and the charts' presentation caches.
  void Clear();
  // Whether the view covers a tile id the selection does not hold.
  bool HasViewChanged() const;

  // ---- Rendering ----
  // The layered render the C interface uses. True when every selected tile
  // went to the callback; false when the callback stopped the walk, another
  // render is in progress, or an exception ended it.
  bool RenderTiles(DuzViewOptionsPtr viewOptions, DuzTileCallbackPtr callback,
                   DuzRenderProgressCallbackPtr progressCallback, int tileSize, int forceNewRender, int overrideLevel);
  // The render of one layer of the set's first chart.
  bool RenderTiles(DuzViewOptionsPtr viewOptions, int layer, DuzTileCallbackPtr callback, int tileSize,
                   int forceNewRender);
  // The walks behind the two RenderTiles; viewOptions and tileSize unused.
  bool ResumeRender(DuzViewOptionsPtr viewOptions, DuzTileCallbackPtr callback,
                    DuzRenderProgressCallbackPtr progressCallback, int tileSize);
  bool ResumeRender(DuzViewOptionsPtr viewOptions, int layer, DuzTileCallbackPtr callback, int tileSize);

  // The frame tile ids of the single-layer selection.
  DuzTileIdVectorPtr GetTiles() const;
  // The composite tiles of the selection in tile-id order, for the text and
  // icon pass.
  QVector<DuzTilePtr> GetRenderedTiles();

  // Record frame tile ids as selected (an id already held keeps its state).
  void AddTile(DuzFrameTilePtr tileToRender);
  void AddTile(DuzFrameTilePtr tileToRender, QHash<DuzTileId, bool>& tilesInFrame);
  void AddTiles(std::vector<DuzFrameTilePtr> tilesToRender);

  // ---- One tile ----
  // The image of a tile: the cached one, a cached ancestor's (up to
  // oversampleLimit levels up) or a newly drawn one; renderedTile receives
  // the tile object the image shows.
  DuzQImagePtr RenderTile(DuzViewOptionsPtr viewOptions, TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo,
                          DuzTilePtr& renderedTile, bool useLayers, bool useCache, int tileSize, int oversampleLimit);
  // The composite tile of all charts and layers of the id, drawn with the
  // painter; its line texts plotted and its items kept.
  DuzTilePtr RenderCompositeTile(QPainter& painter, DuzViewOptionsPtr viewOptions, TileIdPtr tileId,
                                 DuzTileRenderInfoPtr renderInfo, bool directRender);
  // The render info's single frame tile, without layers.
  DuzTilePtr RenderTile(QPainter& painter, DuzViewOptionsPtr viewOptions, TileIdPtr tileId,
                        DuzTileRenderInfoPtr renderInfo);

  // ---- Texts and icons ----
  // The line texts of a tile into its image; copies of the tile's drawable
  // items, the last first.
  DuzRenderItemVectorPtr plotTextItems(QPainter& painter, TileIdPtr tileId, DuzViewOptionsPtr viewOptions,
                                       DuzTilePtr vectorTile, DuzFilePtr tileFile);
  // The other texts and icons of the tiles over the frame, level by level.
  void RenderRenderItems(QPainter& painter, DuzViewOptionsPtr viewOptions, QVector<QSharedPointer<DuzTileInterface>> tiles,
                         QUuid uuid);
  // Whether an item of the tiles draws with the GPS time (a tide or current
  // station): only then does a later time change the frame's picture.
  static bool ShowsTimedItems(const QVector<QSharedPointer<DuzTileInterface>>& tiles);

  // ---- Whole frames in one call ----
  // Straight into m_image, tile after tile with a progress report after
  // each, loading every tile afresh: no tile cache, no lock of the frame.
  // The entry: clears the pre-rendered S-52 assets when the options' scale
  // changed, takes the layered path (useLayers) or layer 0 of chart 0, then
  // clears the options' m_scaleFactorChanged. Options may be null only on
  // the layered path.
  void RenderChartToFrame(DuzViewOptionsPtr viewOptions, DuzRenderProgressCallbackPtr progressCallback, bool useLayers);
  // One layer of one chart's vector tiles, nearest first, then their texts
  // and icons. Needs both the options and the progress callback.
  void RenderChartToFrame(DuzViewOptionsPtr viewOptions, DuzRenderProgressCallbackPtr progressCallback, int layer,
                          int fileIndex);
  // One layer of one raster chart, in tile-id order; no texts. The options
  // are not used.
  void RenderRasterChartToFrame(DuzViewOptionsPtr viewOptions, DuzRenderProgressCallbackPtr progressCallback, int layer,
                                int fileIndex);
  // Opens a painter on the frame image and closes it: draws nothing.
  void RenderLayeredChartToFrame(DuzViewOptionsPtr viewOptions, DuzRenderProgressCallbackPtr progressCallback);
  // A running whole-frame render stops after its current tile.
  void CancelRenderChartToFrame();

  // ---- The older text and icon path: items per tile in frame coordinates ----
  // Keeps a tile's items unless the id is cached already; beyond
  // renderItemCacheLimit ids the oldest goes. The layer is not used.
  void saveRenderItems(DuzTileId tileId, int layer, DuzRenderItemVectorPtr renderItems);
  // The items of the frame's composite tile of the id (null without one),
  // also handed to saveRenderItems.
  DuzRenderItemVectorPtr getRenderItems(const DuzTileId& tileId, int layer);
  // The items whose level fits the view and whose text is shown, does not
  // collide with a text admitted before and is not a repeated string; an
  // item refused for its text keeps its unlinked icon. A new vector.
  DuzRenderItemVectorPtr FilterRenderItems(const DuzTileId& tileId, DuzFilePtr tileFile, DuzViewOptionsPtr viewOptions,
                                           DuzRenderItemVectorPtr rawRenderItems);
  DuzRenderItemVectorPtr GetFilteredRenderItems(const DuzTileId& tileId, DuzFilePtr tileFile, int layer,
                                                DuzViewOptionsPtr viewOptions);
  // The same for a frame tile, the positions mapped into frame pixels / 256.
  DuzRenderItemVectorPtr GetFilteredRenderItemsInFrameCoordinates(DuzFrameTilePtr frameTile, int layer,
                                                                  DuzViewOptionsPtr viewOptions);
  // Whether the candidate's rectangle meets one admitted before.
  bool plottedItemCollides(DuzPlottedItem& candidate) const;
  // The item's text image at its theme's text scale; null when its chart is
  // closed. The tile id is not used.
  DuzQImagePtr GetTextImage(TileIdPtr tileId, DuzRenderItem& renderItem);
  // The item's text image through m_textImageCache; sets the item's text
  // rectangle and offset. Null when its chart is closed.
  DuzQImagePtr getTextImage(DuzRenderItem& renderItem, double scaleFactor);
  // The item's icon image: station glyph, SVG symbol, atlas icon or image,
  // with its depth digits drawn in. Null when its chart is closed.
  DuzQImagePtr GetIcon(DuzRenderItem& renderItem);
  // The frame rectangle of the item's atlas icon standing on its first
  // position; empty for an index outside the icon table.
  QRect GetIconRectangle(const DuzRenderItem& renderItem, QTransform tileToFrame) const;
  // Not implemented: throws DuzNotImplementedException.
  QRect GetIconRectangle(const DuzRenderItem& renderItem);
  QRect getTextCollisionRectangle(DuzPresentationPtr presentation, DuzRenderAssets& renderAssets,
                                  const DuzRenderItem& renderItem, QTransform tileToFrame, int padding) const;

  // ---- Background colour forms ----
  static uint ToRgb565(QRgb value);
  static uint ToRgb555(QRgb value);
  static uint ToRgb565(const QColor& color) { return ToRgb565(color.rgba()); }
  static uint ToRgb555(const QColor& color) { return ToRgb555(color.rgba()); }
  // Declutter of unrotated rectangles: a text is refused where it would
  // overlap one admitted before and, while a one-per flag is set, when the
  // same text was admitted before. The first item admitted keeps its place.
  class RectangleOverlapChecker : public DuzTextPlotInterface {
   public:
    // Nothing occupied, null boundaries, one text per frame.
    RectangleOverlapChecker() = default;

    // Empties the rectangles only; the recorded texts and the flags stay.
    void Clear() override;
    bool Check(const QString& text, QRectF occupies) override;
    bool CheckAndAdd(const QString& text, QRectF occupies) override;
    void Add(const QString& text, QRectF occupies) override;

    QVector<QRectF> m_occupied;    // in insertion order
    QRectF m_tileBoundary;         // the tile's frame rectangle; recorded, not tested
    QRectF m_frameBoundary;        // the frame rectangle; recorded, not tested
    QSet<QString> m_tileStrings;   // texts added while m_onePerTile was set
    QSet<QString> m_frameStrings;  // texts added while m_onePerFrame was set
    bool m_onePerTile = false;
    bool m_onePerFrame = true;
  };

  // Declutter inside a bounding box, where texts are drawn rotated along
  // lines: a rectangle must lie inside the box and overlap nothing admitted
  // before. The text plays no part in the answer.
  class RotatedRectangleOverlapChecker : public DuzTextPlotInterface {
   public:
    explicit RotatedRectangleOverlapChecker(QRectF boundingBox);

    // Empties the rectangles only.
    void Clear() override;
    bool Check(const QString& text, QRectF occupies) override;
    bool CheckAndAdd(const QString& text, QRectF occupies) override;
    void Add(const QString& text, QRectF occupies) override;

    QVector<QRectF> m_occupied;
    QRectF m_boundingBox;
    QTransform m_undoChartRotation;  // identity; nothing reads or changes it
    QSet<QString> m_tileStrings;     // every text added
    QSet<QString> m_frameStrings;    // every text added
  };

  // ---- State (public: the C interface, the other passes and tests read it) ----
  DuzFileWithBackgroundPtr m_file;
  DuzViewPtr m_view;
  DuzQImagePtr m_image;
  DuzViewOptionsPtr m_previousOptions;  // own copy of the last render's options
  int m_tileSize = 256;
  DuzTileIdVectorPtr m_renderTileIds;   // drawn since the last Clear, in order
  QVector<DuzPlottedItem> m_plottedItems;
  QHash<DuzTileId, DuzRenderItemVectorPtr> m_renderItems;
  QQueue<DuzTileId> m_cachedTileIds;
  QHash<QString, int> m_framePlottedStrings;
  // Every frame tile id of the selection: false selected, true drawn.
  QHash<DuzTileId, bool> m_tilesInFrame;
  std::vector<DuzFrameTilePtr> m_cachedFrameTiles;                      // single-layer selection
  std::map<DuzTileId, std::vector<DuzFrameTilePtr>> m_cachedLayerFrameTiles;  // layered selection
  QMultiMap<float, DuzTileId> m_cachedTilesByDistance;
  DuzRenderAssetsMapPtr m_renderAssets;  // made on first use
  Int64 m_lastRenderTimeMSec = 0;
  Int64 m_lastTileRenderStartTimeMSec = 0;
  Int64 m_lastLoadTimeMSec = 0;
  Int64 m_lastDecodeTimeMSec = 0;
  Int64 m_lastTextRenderTimeMSec = 0;
  DuzTileId m_lastTileRendered;
  std::mutex m_fillMutex;    // held while SetView replaces m_view
  std::mutex m_renderMutex;  // guards m_rendering
  bool m_rendering = false;
  std::atomic<bool> m_cancelFrameRendering{false};  // set by CancelRenderChartToFrame, from any thread
  QMap<DuzTileId, QSharedPointer<DuzTileInterface>> m_cachedCompositeTiles;
  QCache<DuzTileId, QSharedPointer<DuzTileInterface>> m_cachedTiles;
  QCache<DuzTileId, QSharedPointer<QImage>> m_cachedTileImages;
  DuzContourIntervalSetCheckerPtr m_contourIntervalChecker;
  int m_tileRenderCount = 0;
  QColor m_backgroundColor;
  uint m_backgroundColorValue32 = 0;
  uint m_backgroundColorValue565 = 0;
  uint m_backgroundColorValue555 = 0;
  QCache<unsigned int, QSharedPointer<QImage>> m_textImageCache;

 private:
  void generateFrameTiles(int layer, int fileIndex, bool forceNewRender);
  void generateLayeredTilesToProcess(std::map<DuzTileId, std::vector<DuzFrameTilePtr>>& frameTilesToProcess,
                                     bool forceNewRender, int overrideLevel);
  bool hasViewChanged(DuzTileIdVectorPtr viewTiles) const;
  void setContourIntervals(DuzViewOptionsPtr viewOptions);
  void addViewOptionsToRenderAssets(DuzViewOptionsPtr viewOptions);
  DuzRenderAssetsMapPtr GetRenderAssetsMap();
  // A checker of the collection for the user's interval, the maximum depth
  // taken in feet from the settings (their default without settings).
  static DuzContourIntervalSetCheckerPtr makeContourChecker(DuzContourIntervalSetCollectionPtr collection,
                                                            DuzDepth userInterval, DuzSettingsPtr settings);
  void initBlankImage();
  void ClearImage();
  // Fills the image with the background value of its format.
  void fillWithBackground(QImage& image) const;
  // Records a newly drawn tile: its id, its items, its state in the
  // selection; releases the shared ancestor of its single-layer frame tile.
  void finishTile(const DuzTileId& tileId, DuzRenderItemVectorPtr items, const DuzFrameTilePtr& frameTile);
  // Draws a tile onto any device with the given transform.
  DuzTilePtr RenderTileToDevice(QPaintDevice* paintDevice, DuzViewOptionsPtr viewOptions, TileIdPtr tileId,
                                DuzTileRenderInfoPtr renderInfo, bool useLayers, QTransform transform);
};

}  // namespace DuzLib
