// Whole frames in one call: every tile of one chart layer loaded afresh from
// its chart file and drawn straight into the frame image, nearest to the
// view centre first (raster charts in tile-id order), a progress report
// after each tile, then the texts and icons of the vector tiles. No tile
// cache is read or filled and no lock of the frame is taken, so a caller must
// not run these on a frame another thread renders.
#include "tovrine/DuzFrame.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzRasterTile.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzVectorTile.h"

#include <QLineF>
#include <QMap>
#include <QPainter>

#include <cmath>

namespace DuzLib {

namespace {

void RequireProgress(const DuzRenderProgressCallbackPtr& progressCallback) {
  if (!progressCallback) throw DuzException("!progressCallback.isNull()");
}

// Vector tiles draw in tile coordinates, 0 to 256 a side.
constexpr qreal kTileUnits = 256.0;

// The tile's place on the frame: its unit square onto the frame, turned the
// way the painter's tile-to-frame transform turns it.
QTransform TileTransform(DuzView& view, const DuzTileId& tileId) {
  QTransform transform = view.TileToFrame(tileId);
  transform.rotateRadians(static_cast<float>(-2.0 * view.GetRotation()), Qt::ZAxis);
  return transform;
}

// The first frame tile of every source id, in the selection's order.
QMap<DuzTileId, DuzFrameTilePtr> FirstOfEachSource(const std::vector<DuzFrameTilePtr>& selection,
                                                   QMultiMap<float, DuzTileId>* byDistance) {
  QMap<DuzTileId, DuzFrameTilePtr> toProcess;
  for (const DuzFrameTilePtr& frameTile : selection) {
    if (!frameTile) continue;
    const DuzTileId source = frameTile->getSourceTileId();
    if (toProcess.contains(source)) continue;
    toProcess.insert(source, frameTile);
    // QMultiMap::insert puts a key's new value before its older ones.
    if (byDistance) byDistance->insert(frameTile->getDistanceSqr(), source);
  }
  return toProcess;
}

// The chart of a frame tile, alive, with its file source.
DuzFilePtr ChartOf(const DuzFrameTilePtr& frameTile) {
  const DuzFilePtr chart = frameTile->getFile().toStrongRef();
  if (chart.isNull()) throw DuzException("file lost");
  if (chart->m_pfileSource.isNull()) throw DuzException("!m_pfileSource.isNull()");
  return chart;
}

// One tile counted: index + 1 and its share of 100 / (n + 1).
void Report(DuzRenderProgressCallbackInterface& progress, int& tileIndex, double step) {
  ++tileIndex;
  progress.setTileIndex(tileIndex);
  progress.setPercentageComplete(static_cast<float>(step * tileIndex));
  progress.RenderProgressCallback();
}

}  // namespace

void DuzFrame::RenderChartToFrame(DuzViewOptionsPtr viewOptions, DuzRenderProgressCallbackPtr progressCallback,
                                  bool useLayers) {
  if (viewOptions && viewOptions->m_scaleFactorChanged) DuzS52SymbologyStore::instance()->ClearPrerenderedAssets();
  if (useLayers) {
    RenderLayeredChartToFrame(viewOptions, progressCallback);
  } else {
    RenderChartToFrame(viewOptions, progressCallback, 0, 0);
  }
  if (viewOptions) viewOptions->m_scaleFactorChanged = false;
}

void DuzFrame::RenderChartToFrame(DuzViewOptionsPtr viewOptions, DuzRenderProgressCallbackPtr progressCallback,
                                  int layer, int fileIndex) {
  RequireProgress(progressCallback);
  if (!viewOptions) throw DuzException("!viewOptions.isNull()");
  if (!m_image) throw DuzException("!m_image.isNull()");
  QPainter painter(m_image.data());
  m_cancelFrameRendering = false;
  progressCallback->setFrame(this);
  generateFrameTiles(layer, fileIndex, true);
  // The tiles' features read the display options from the drawing assets,
  // which refuse to draw without them.
  addViewOptionsToRenderAssets(viewOptions);
  // A whole frame starts from no distances: pairs a live render or an
  // earlier whole frame left would draw their tiles twice.
  m_cachedTilesByDistance.clear();
  const std::vector<DuzFrameTilePtr> selection = m_cachedFrameTiles;
  const QMap<DuzTileId, DuzFrameTilePtr> toProcess = FirstOfEachSource(selection, &m_cachedTilesByDistance);

  const int n = static_cast<int>(toProcess.size());
  progressCallback->setTileCount(n);
  progressCallback->setTileIndex(0);
  const double step = 100.0 / (n + 1);
  int tileIndex = 0;

  const DuzRenderAssetsMapPtr assetsMap = GetRenderAssetsMap();
  QVector<DuzTilePtr> drawn;
  for (auto it = m_cachedTilesByDistance.cbegin(); it != m_cachedTilesByDistance.cend(); ++it) {
    const DuzFrameTilePtr frameTile = toProcess.value(it.value());
    if (!frameTile) continue;
    const DuzTileId source = frameTile->getSourceTileId();
    const DuzFilePtr chart = ChartOf(frameTile);
    const DuzBlockPtr block = chart->m_pfileSource->GetBlock(frameTile->getOffset(layer), DuzBlockId_ANY);
    const auto found = assetsMap->find(chart);
    const DuzRenderAssetsPtr assets = found != assetsMap->end() ? found->second : DuzRenderAssetsPtr();
    const DuzTilePtr tile = DuzVectorTile::Create(source, layer, block, chart.toWeakRef(), assets, 0, true,
                                                  DuzTileOptions_RenderItems);
    if (!tile) continue;
    drawn.append(tile);

    const QTransform transform = TileTransform(*m_view, tile->TileId());
    // Tile units per frame pixel: the unit square's diagonal over its length
    // on the frame.
    const float d = static_cast<float>(QLineF(transform.map(QPointF(0, 0)), transform.map(QPointF(1, 1))).length());
    const double scaleFactor = 1.4142135623730951 / d;
    painter.save();
    // The tile's own coordinates onto its unit square, then onto the frame.
    painter.setTransform(QTransform::fromScale(1.0 / kTileUnits, 1.0 / kTileUnits) * transform, false);
    // Plain backgrounds and no tile ids: the picture is the chart's, not a
    // debugging view of its tiles.
    tile->Render(painter, m_view->MaxLevel(), scaleFactor, false, true, true, QTransform());
    painter.restore();

    Report(*progressCallback, tileIndex, step);
    if (m_cancelFrameRendering) return;
  }
  RenderRenderItems(painter, viewOptions, drawn, QUuid());
  painter.end();
}

void DuzFrame::RenderRasterChartToFrame(DuzViewOptionsPtr /*viewOptions*/,
                                        DuzRenderProgressCallbackPtr progressCallback, int layer, int fileIndex) {
  RequireProgress(progressCallback);
  if (!m_image) throw DuzException("!m_image.isNull()");
  QPainter painter(m_image.data());
  m_cancelFrameRendering = false;
  progressCallback->setFrame(this);
  generateFrameTiles(layer, fileIndex, true);
  const std::vector<DuzFrameTilePtr> selection = m_cachedFrameTiles;
  const QMap<DuzTileId, DuzFrameTilePtr> toProcess = FirstOfEachSource(selection, nullptr);

  const int n = static_cast<int>(toProcess.size());
  progressCallback->setTileCount(n);
  progressCallback->setTileIndex(0);
  const double step = 100.0 / (n + 1);
  int tileIndex = 0;

  // QMap walks its keys in DuzTileId order.
  for (auto it = toProcess.cbegin(); it != toProcess.cend(); ++it) {
    const DuzFrameTilePtr& frameTile = it.value();
    const DuzTileId source = frameTile->getSourceTileId();
    const DuzFilePtr chart = ChartOf(frameTile);
    const DuzBlockPtr block = chart->m_pfileSource->GetBlock(frameTile->getOffset(layer), DuzBlockId_ANY);
    const auto tile = QSharedPointer<DuzRasterTile>::create(source, layer, block, chart.toWeakRef(), true);
    tile->SetSelf(tile.toWeakRef());
    // The raster tile decodes its PNG or JPEG bytes when first prepared.
    tile->PreRender(source, 1.0);

    const QTransform transform = TileTransform(*m_view, tile->TileId());
    const double scaleFactor = m_view->TileToFrameScaleFactor(transform);
    painter.save();
    // Tile units onto the unit square, then onto the frame, as for vector tiles.
    painter.setTransform(QTransform::fromScale(1.0 / kTileUnits, 1.0 / kTileUnits) * transform, false);
    // Plain backgrounds and no tile ids: the picture is the chart's, not a
    // debugging view of its tiles.
    tile->Render(painter, m_view->MaxLevel(), scaleFactor, false, true, true, QTransform());

    Report(*progressCallback, tileIndex, step);
    if (m_cancelFrameRendering) return;
    painter.restore();
  }
  painter.end();
}

void DuzFrame::RenderLayeredChartToFrame(DuzViewOptionsPtr /*viewOptions*/,
                                         DuzRenderProgressCallbackPtr /*progressCallback*/) {
  if (!m_image) return;
  QPainter painter(m_image.data());
  painter.end();
}

void DuzFrame::CancelRenderChartToFrame() { m_cancelFrameRendering = true; }

}  // namespace DuzLib
