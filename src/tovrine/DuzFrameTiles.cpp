// Drawing one tile of the frame: from the tile caches, from a cached
// ancestor, or newly into an RGB16 image, the composite tile of every chart
// and layer that covers the id, with the tile debug overlay when duz.ini
// asks for it.
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzLogging.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzVectorTile.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace DuzLib {

namespace {

// A violated precondition of the tile road: the walk never breaks one, so a
// break is a caller's misuse, refused as bad data is.
void Require(bool condition, const char* text) {
  if (!condition) throw DuzException(text);
}

// The chart of the render info's frame tile, alive.
struct TileSource {
  DuzFrameTilePtr frameTile;
  DuzFilePtr file;
  bool overlay = false;
};

TileSource SourceOf(const DuzTileRenderInfoPtr& renderInfo) {
  TileSource source;
  source.frameTile = renderInfo ? renderInfo->frameTilePtr() : DuzFrameTilePtr();
  Require(!source.frameTile.isNull(), "!tileToRender.isNull()");
  source.file = source.frameTile->getFile().toStrongRef();
  Require(!source.file.isNull(), "!tileFile.isNull()");
  const DuzSettingsPtr settings =
      source.file->m_pfileSource ? source.file->m_pfileSource->GetDuzSettings() : DuzSettingsPtr();
  source.overlay = settings && settings->m_displayTileId && settings->m_displayRenderTime;
  return source;
}

QFont OverlayFont() {
  QFont font(QStringLiteral("Arial"), 9);
  font.setWeight(QFont::Bold);  // 75 on the old 0-99 scale
  font.setItalic(false);
  return font;
}

// 1 / the tile's side in pixels at the view's deepest level.
double TargetScaleFactor(int tileSize, int maxLevel, int level) {
  return 1.0 / (static_cast<double>(tileSize) * std::ldexp(1.0, maxLevel - level));
}

}  // namespace

DuzQImagePtr DuzFrame::RenderTile(DuzViewOptionsPtr viewOptions, TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo,
                                  DuzTilePtr& renderedTile, bool useLayers, bool useCache, int tileSize,
                                  int oversampleLimit) {
  Require(!tileId.isNull(), "!tileId.isNull()");
  const DuzTileId id = *tileId;
  DuzQImagePtr result;

  if (useCache) {
    if (m_cachedTileImages.contains(id) && m_cachedTiles.contains(id)) {
      result = *m_cachedTileImages.object(id);
      renderedTile = *m_cachedTiles.object(id);
      m_cachedCompositeTiles[id] = renderedTile;
    }
    if (oversampleLimit > 0 && result.isNull() && id.GetLevel() > 0) {
      // The nearest cached ancestor stands in; the caller draws it enlarged.
      DuzTileId ancestor = id.Parent();
      for (int i = 0; i < oversampleLimit && ancestor.GetLevel() >= 0; ++i) {
        if (m_cachedTileImages.contains(ancestor) && m_cachedTiles.contains(ancestor)) {
          result = *m_cachedTileImages.object(ancestor);
          renderedTile = *m_cachedTiles.object(ancestor);
          break;
        }
        ancestor = ancestor.Parent();
      }
    }
  }

  m_lastTileRenderStartTimeMSec = GetCurrentTimeMSec();
  m_lastTileRendered = id;
  Require(m_tileSize != 0, "m_tileSize != 0");
  QColor colour = QColor::fromRgb(255, 85, 255);

  if (result.isNull()) {
    result = DuzQImagePtr::create(tileSize, tileSize, QImage::Format_RGB16);
    Require(!result->isNull(), "!tileImage.isNull()");
    const DuzRenderAssetsMapPtr assetsMap = GetRenderAssetsMap();
    if (assetsMap && renderInfo) {
      const DuzFrameTilePtr frameTile = renderInfo->frameTilePtr();
      const DuzFilePtr file = frameTile ? frameTile->getFile().toStrongRef() : DuzFilePtr();
      // A chart the map does not know gets no entry here: an empty entry
      // would later stand for its assets.
      const auto found = file ? assetsMap->find(file) : assetsMap->end();
      const DuzRenderAssetsPtr assets = found != assetsMap->end() ? found->second : DuzRenderAssetsPtr();
      const DuzPresentationPtr presentation = assets ? assets->presentation() : DuzPresentationPtr();
      if (presentation) {
        colour = presentation->GetChartBackgroundColor();
        if (viewOptions) {
          viewOptions->m_landaBrush = assets->GetEncBrush(presentation->EncColourIndex(QStringLiteral("LANDA")), 255);
        }
      }
    }
    result->fill(ToRgb565(colour.rgba()));
    const float s = static_cast<float>(tileSize) / static_cast<float>(m_tileSize);
    const QTransform transform = QTransform::fromScale(s, s);
    renderedTile = RenderTileToDevice(result.data(), viewOptions, tileId, renderInfo, useLayers, transform);
    if (useCache) {
      m_cachedTileImages.insert(id, new QSharedPointer<QImage>(result), 1);
      m_cachedTiles.insert(id, new QSharedPointer<DuzTileInterface>(renderedTile), 1);
    }
  }
  return result;
}

DuzTilePtr DuzFrame::RenderTileToDevice(QPaintDevice* paintDevice, DuzViewOptionsPtr viewOptions, TileIdPtr tileId,
                                        DuzTileRenderInfoPtr renderInfo, bool useLayers, QTransform transform) {
  QPainter painter(paintDevice);
  painter.setTransform(transform, false);
  DuzTilePtr tile;
  if (!useLayers) {
    tile = RenderTile(painter, viewOptions, tileId, renderInfo);
  } else {
    tile = RenderCompositeTile(painter, viewOptions, tileId, renderInfo, true);
    m_cachedCompositeTiles[*tileId] = tile;
  }
  painter.end();
  return tile;
}

DuzTilePtr DuzFrame::RenderCompositeTile(QPainter& painter, DuzViewOptionsPtr viewOptions, TileIdPtr tileId,
                                         DuzTileRenderInfoPtr renderInfo, bool directRender) {
  Require(!tileId.isNull(), "!tileId.isNull()");
  const TileSource source = SourceOf(renderInfo);
  const auto tileIt = m_cachedLayerFrameTiles.find(*tileId);
  Require(tileIt != m_cachedLayerFrameTiles.end(), "tileIt != m_cachedLayerFrameTiles.end()");
  const std::vector<DuzFrameTilePtr> frameTiles = tileIt->second;
  Require(!m_view.isNull(), "!m_view.isNull()");

  const DuzTilePtr tile = DuzCompositeTile::Create(frameTiles, GetRenderAssetsMap(), source.frameTile->isLeaf());
  painter.save();
  QElapsedTimer timer;
  if (source.overlay) timer.start();
  tile->PreRender(*tileId, 1.0);
  const int maxLevel = m_view->MaxLevel();
  const int level = tileId->GetLevel();
  // The tile's pixel origin in its level's grid, for patterns to line up.
  // Deep levels take the origin past the int range: it wraps (modulo 2^32),
  // which keeps the phase of every pattern whose side is a power of two.
  const Int64 k = static_cast<int>(m_tileSize * painter.transform().m11());
  tile->SetDuzTileRenderAssets(DuzTileRenderAssetsPtr::create(static_cast<int>(k * tileId->GetX(true)),
                                                              static_cast<int>(k * tileId->GetY()), static_cast<qreal>(0)));
  tile->Render(painter, TargetScaleFactor(m_tileSize, maxLevel, level), *tileId, false, false, directRender,
               QTransform());
  if (source.overlay) m_lastRenderTimeMSec = timer.elapsed();
  qCDebug(lcDuzRender) << "TileId" << tileId->ToString() << "RenderTime:" << m_lastRenderTimeMSec;
  if (source.overlay) {
    const QFont font = OverlayFont();
    const qreal h = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.drawText(QPointF(0.25 * h, 3 * h), QStringLiteral("Render: %1 ms").arg(m_lastRenderTimeMSec));
    painter.drawText(QPointF(0.25 * h, 4 * h), QStringLiteral("Tile render count: ") + QString::number(m_tileRenderCount));
    ++m_tileRenderCount;
  }
  painter.restore();

  const DuzRenderItemVectorPtr items = plotTextItems(painter, tileId, viewOptions, tile, source.file);
  finishTile(*tileId, items, source.frameTile);
  return tile;
}

DuzTilePtr DuzFrame::RenderTile(QPainter& painter, DuzViewOptionsPtr viewOptions, TileIdPtr tileId,
                                DuzTileRenderInfoPtr renderInfo) {
  Require(!tileId.isNull(), "!tileId.isNull()");
  const TileSource source = SourceOf(renderInfo);
  Require(!m_view.isNull(), "!m_view.isNull()");
  const DuzFrameTilePtr& frameTile = source.frameTile;
  const DuzRenderAssetsMapPtr assetsMap = GetRenderAssetsMap();
  const auto found = assetsMap->find(source.file);
  const DuzRenderAssetsPtr assets = found != assetsMap->end() ? found->second : DuzRenderAssetsPtr();

  DuzTilePtr tile;
  if (!frameTile->sourceTileLoaded()) {
    QElapsedTimer loadTimer;
    if (source.overlay) loadTimer.start();
    Require(!source.file->m_pfileSource.isNull(), "!m_pfileSource.isNull()");
    const DuzBlockPtr block = source.file->m_pfileSource->GetBlock(frameTile->getOffset(renderInfo->layer()), DuzBlockId_ANY);
    const Int64 loadTime = source.overlay ? loadTimer.elapsed() : 0;
    tile = DuzVectorTile::Create(frameTile->getSourceTileId(), renderInfo->layer(), block, source.file.toWeakRef(),
                                 assets, loadTime, frameTile->isLeaf(), DuzTileOptions_RenderItems);
    frameTile->setTile(tile);
  } else {
    tile = frameTile->getTile();
    Require(!tile.isNull(), "!tile.isNull()");
    tile->SetRenderAssets(assets);
  }

  painter.save();
  QElapsedTimer timer;
  if (source.overlay) timer.start();
  // Tiles draw in tile coordinates (0 to 256 a side), which the device
  // transform already maps onto the image: a further scale by the tile size
  // would show only the tile's top-left corner.
  const int maxLevel = m_view->MaxLevel();
  const int level = tileId->GetLevel();
  tile->PreRender(*tileId, 1.0);
  tile->Render(painter, TargetScaleFactor(m_tileSize, maxLevel, level), *tileId, false, false, false, QTransform());
  if (source.overlay) {
    const QFont font = OverlayFont();
    const qreal h = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.drawText(QPointF(0.25 * h, 3 * h), QStringLiteral("Render: %1 ms").arg(timer.elapsed()));
    painter.drawText(QPointF(0.25 * h, 4 * h),
                     QStringLiteral("x: %1 y: %2").arg(tileId->GetX(true)).arg(tileId->GetY()));
  }
  painter.restore();

  const DuzRenderItemVectorPtr items = plotTextItems(painter, tileId, viewOptions, tile, source.file);
  finishTile(*tileId, items, frameTile);
  return tile;
}

void DuzFrame::finishTile(const DuzTileId& tileId, DuzRenderItemVectorPtr items, const DuzFrameTilePtr& frameTile) {
  m_renderTileIds->push_back(tileId);
  m_renderItems[tileId] = std::move(items);
  m_tilesInFrame[tileId] = true;
  // The drawn tile no longer needs the shared ancestor of its sub-tiles.
  const DuzTileId drawn = frameTile->getFrameTileId();
  for (const DuzFrameTilePtr& selected : m_cachedFrameTiles) {
    if (selected && selected->getFrameTileId() == drawn) {
      selected->setAncestor(DuzCommonAncestorPtr());
      break;
    }
  }
}

}  // namespace DuzLib
