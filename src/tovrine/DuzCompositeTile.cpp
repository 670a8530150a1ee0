/*
 * Merges the tiles of several charts into one picture and one list of render items. Construction
 * only pairs each frame tile with its transform; Load() then reads and decodes what is missing,
 * and AddRenderTile() feeds each result into the tile list, the item list and the z-order map. The
 * level-based Render() draws from the z-order map, the target-based one from the tile list.
 * Neither can load, so PreRender() or a GetRenderItems() has to run first, or no chart objects are
 * drawn.
 */
#include "tovrine/DuzCompositeTile.h"

#include "runtime/l_clock.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzTileFactory.h"

#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace DuzLib {

namespace {

// Tiles draw their objects in 0..256 a side; the composite tile's painter
// has the unit square.
constexpr qreal kUnitPerTileVertex = 0.00390625;

// With both edges inside, a position exactly on the border of two neighbouring tiles is kept by
// both: x = 1 in the left one is x = 0 in the right one.
bool insideUnitSquare(double x, double y) { return x >= 0 && x <= 1 && y >= 0 && y <= 1; }

// Runs in the constructor's base initialiser, before the frame tiles are moved out of the vector.
// An empty vector or a null first entry gives a default id.
DuzTileId firstFrameTileId(const std::vector<DuzFrameTilePtr>& frameTiles) {
  return frameTiles.empty() || frameTiles.front().isNull() ? DuzTileId() : frameTiles.front()->getFrameTileId();
}

// The frame tile refers to its chart only weakly. The strong pointer returned keeps the chart
// alive while its block is read and decoded; a chart already gone is an error.
DuzFilePtr strongChart(const DuzFrameTilePtr& frameTile) {
  DuzFilePtr chart = frameTile->getFile().toStrongRef();
  if (chart.isNull()) throw DuzException("file lost");
  return chart;
}

// Milliseconds spent in f when timing is on; f alone otherwise.
template <typename F>
Int64 timed(bool timing, F f) {
  if (!timing) {
    f();
    return 0;
  }
  const U64 start = L_CLOCK_qwGetTimeInMillis();
  f();
  return static_cast<Int64>(L_CLOCK_qwGetTimeInMillis() - start);
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------

DuzCompositeTilePtr DuzCompositeTile::Create(std::vector<DuzFrameTilePtr> frameTiles,
                                             DuzRenderAssetsMapPtr renderAssets, bool isLeaf) {
  DuzCompositeTilePtr tile(new DuzCompositeTile(std::move(frameTiles), std::move(renderAssets), Int64{0}, isLeaf));
  // Possible only here, once a shared pointer to the tile exists. The reference is weak, so the
  // tile does not keep itself alive.
  tile->SetSelf(tile);
  return tile;
}

// The base gets neither a chart nor assets, since the sources may belong to different charts;
// LoadSources() looks up each chart's assets in m_renderAssetsMap.
DuzCompositeTile::DuzCompositeTile(std::vector<DuzFrameTilePtr> frameTiles, DuzRenderAssetsMapPtr renderAssets,
                                   Int64 loadTimeNSec, bool isLeaf)
    : DuzBaseVectorTile(firstFrameTileId(frameTiles), DuzFileWeakPtr(), DuzRenderAssetsPtr(), loadTimeNSec, 0.0,
                        isLeaf),
      m_renderAssetsMap(std::move(renderAssets)) {
  m_renderItems = DuzRenderItemVectorPtr::create();
  m_sourceTiles.reserve(frameTiles.size());
  for (DuzFrameTilePtr& frameTile : frameTiles) {
    // Dropping null entries here lets the other methods use m_frameTile without a test.
    if (frameTile.isNull()) continue;
    // Needs m_tileId, which the base has already set, and has to come before the next line moves
    // the frame tile away.
    const QTransform transform = frameTile->getSourceTileIdPtr()->GetTransform(m_tileId);
    m_sourceTiles.push_back({std::move(frameTile), transform});
  }
}

DuzCompositeTile::DuzCompositeTile(std::vector<DuzFrameTilePtr> frameTiles, DuzRenderAssetsMapPtr renderAssets,
                                   bool isLeaf)
    : DuzCompositeTile(std::move(frameTiles), std::move(renderAssets), Int64{0}, isLeaf) {}

DuzCompositeTile::DuzCompositeTile() = default;

DuzCompositeTile::~DuzCompositeTile() = default;

// ---- Loading ----------------------------------------------------------------------------

void DuzCompositeTile::Load(DuzTileOptions loadOptions) {
  // Starting from empty lets Load() run again without entering tiles, items or z-orders twice.
  m_renderTiles.clear();
  m_zOrdersToTileMap.clear();
  m_renderItems = DuzRenderItemVectorPtr::create();
  m_minimumZOrder = -100.0f;
  try {
    LoadSources(loadOptions);
  } catch (...) {
    // Nothing half-gathered stays behind: the next call loads anew (the
    // tiles already decoded wait in their frame tiles' ancestors).
    m_renderTiles.clear();
    m_zOrdersToTileMap.clear();
    m_renderItems = DuzRenderItemVectorPtr::create();
    m_minimumZOrder = -100.0f;
    throw;
  }
  m_loaded = true;
}

bool DuzCompositeTile::TakeChartSettings(const DuzFilePtr& chart) {
  m_tileSize = chart->TileSize();
  m_presentation = chart->GetPresentation();
  // A chart without a file source gets default settings, so the drawing code still finds a
  // settings object.
  m_duzSettings = chart->m_pfileSource ? chart->m_pfileSource->GetDuzSettings() : DuzSettingsPtr::create();
  // Both displays must be on; with either one off the clock is never read and both times stay 0.
  return m_duzSettings && m_duzSettings->m_displayTileId && m_duzSettings->m_displayRenderTime;
}

void DuzCompositeTile::LoadSources(DuzTileOptions loadOptions) {
  m_loadMSecs = 0;
  m_decodeMSecs = 0;
  const bool single = m_sourceTiles.size() == 1;
  bool timing = false;
  for (size_t i = 0; i < m_sourceTiles.size(); ++i) {
    const DuzSourceTile& source = m_sourceTiles[i];
    const DuzFrameTilePtr& frameTile = source.m_frameTile;
    const DuzTileId sourceTileId = frameTile->getSourceTileId();
    const DuzFilePtr chart = strongChart(frameTile);
    if (i == 0) {
      // Has to happen on the first pass before anything is read, because the answer decides
      // whether the reads and decodes below are timed.
      timing = TakeChartSettings(chart);
      // With several sources the family is left as it was, as no single chart speaks for them all.
      if (single && chart->m_pfileSource) m_productFamily = chart->m_pfileSource->ProductFamily();
    }

    DuzTilePtr tile;
    // A tile already decoded, perhaps for another composite tile through the common ancestor, is
    // reused without reading its block again.
    if (!frameTile->sourceTileLoaded()) {
      DuzBlockPtr block;
      m_loadMSecs += timed(timing, [&] {
        if (chart->m_pfileSource) block = chart->m_pfileSource->GetBlock(frameTile->getOffset(), DuzBlockId_ANY);
      });
      if (m_renderAssetsMap.isNull()) throw std::out_of_range("no render assets");
      // at() throws for an unknown chart, where operator[] would quietly put a null entry into the
      // shared map.
      const DuzRenderAssetsPtr assets = m_renderAssetsMap->at(chart);
      m_decodeMSecs += timed(timing, [&] {
        // m_loadMSecs is a running sum over the sources, so it is this tile's own load time only
        // when there is a single source.
        tile = DuzTileFactory::Create(sourceTileId, frameTile->layer(), block, chart, assets,
                                      single ? m_loadMSecs : 0, loadOptions, true);
      });
      // Hands the decoded tile to the frame tile for later users; a null result is not stored.
      if (tile) frameTile->setTile(tile);
    } else {
      tile = frameTile->getTile();
    }
    if (tile) AddRenderTile(tile, source);
  }
}

void DuzCompositeTile::AddRenderTile(const DuzTilePtr& tile, const DuzSourceTile& source) {
  m_renderTiles.push_back({tile, source.m_transform});
  adjustRenderItemPositions(tile, source.m_frameTile->getSourceTileId());
  generateZOrderTileMap(tile);
}

void DuzCompositeTile::adjustRenderItemPositions(const DuzTilePtr& tile, const DuzTileId& sourceTileId) {
  // Maps the source's unit square onto this tile's. If this tile is the quarter of the source at
  // its origin, x = 0.25 becomes 0.5 and is kept, while 0.75 becomes 1.5 and is dropped below.
  const QTransform transform = sourceTileId.GetTransform(m_tileId);
  const bool sameTile = m_tileId == sourceTileId;
  if (m_renderItems.isNull()) m_renderItems = DuzRenderItemVectorPtr::create();
  // A raster tile has no items at all: a null list.
  const DuzRenderItemVectorPtr items = tile->GetRenderItems();
  if (items.isNull()) return;
  m_renderItems->reserve(m_renderItems->size() + items->size());
  for (const DuzRenderItem& item : *items) {
    DuzRenderItem moved(item);
    // The kept positions go into a fresh list, so the source tile's own items, which other
    // composite tiles may share, stay unchanged.
    moved.m_positions = DuzRenderPositionVectorPtr::create();
    if (item.m_positions) {
      for (const DuzRenderPosition& position : *item.m_positions) {
        QPointF location(position.m_location.x, position.m_location.y);
        if (!sameTile) location = transform.map(location);
        if (!insideUnitSquare(location.x(), location.y())) continue;
        moved.m_positions->push_back({DuzTilePointF{location.x(), location.y()}, position.m_angleRad});
      }
    }
    if (!moved.m_positions->empty()) m_renderItems->push_back(std::move(moved));
  }
}

void DuzCompositeTile::generateZOrderTileMap(const DuzTilePtr& tile) {
  float previous = -100.0f;
  float zOrder = static_cast<float>(tile->GetNextObjectZOrder(-100.0));
  bool entered = false;
  // Each round asks for the z-order after the last one, until the answer no longer rises. A tile
  // with objects at 2 and 5 is entered under 2, then 5, and the loop ends when the next answer is
  // 5 or less. The strict comparison also prevents two entries under one key.
  while (zOrder > previous) {
    m_zOrdersToTileMap[zOrder].push_back(tile);
    entered = true;
    previous = zOrder;
    zOrder = static_cast<float>(tile->GetNextObjectZOrder(zOrder));
  }
  if (entered && tile->opaque()) m_minimumZOrder = std::min(m_minimumZOrder, previous);
}

// ---- Drawing ----------------------------------------------------------------------------

void DuzCompositeTile::Render(QPainter& painter, int targetTileLevel, double scaleFactor, bool debug,
                              bool hideTileId, bool directRender, QTransform transform) const {
  // Paired with the restore at the end, so the antialiasing hint and the scaling do not reach the
  // caller's later drawing.
  painter.save();
  if (debug) {
    renderBackgroundTestPattern(painter, scaleFactor);
  } else {
    renderBackground(painter, scaleFactor);
  }
  if (m_duzSettings && m_duzSettings->m_antiAlias) painter.setRenderHint(QPainter::Antialiasing);
  const QTransform unitSquare = painter.transform();
  // Scales 0..256 down to the unit square: 256 * 0.00390625 = 1, so an object at 128 lands at 0.5.
  painter.setTransform(QTransform(unitSquare).scale(kUnitPerTileVertex, kUnitPerTileVertex));
  // The map runs in ascending z-order, so higher objects are painted over lower ones whichever
  // chart they come from.
  for (const auto& [zOrder, tiles] : m_zOrdersToTileMap) {
    if (zOrder < m_minimumZOrder) continue;
    for (const DuzTilePtr& tile : tiles) {
      // A tile may leave its own transform on the painter: the next one
      // starts from the composite tile's again.
      painter.save();
      tile->RenderZOrder(painter, targetTileLevel, scaleFactor, zOrder, directRender, transform);
      painter.restore();
    }
  }
  // Tile information and boundary are drawn in the unit square, not in 0..256.
  painter.setTransform(unitSquare);
  displayTileInfo(painter, scaleFactor, m_tileId, hideTileId);
  if (m_duzSettings && m_duzSettings->m_drawBoundaryPen) renderTileBoundary(painter, scaleFactor);
  painter.restore();
}

void DuzCompositeTile::Render(QPainter& painter, double scaleFactor, const DuzTileId& targetTileId, bool debug,
                              bool hideTileId, bool directRender, QTransform /*transform*/) const {
  // A source tile can cover more ground than this tile, so a target outside this tile is still
  // accepted when it lies in one of the sources. The check comes before any drawing.
  bool accepted = m_tileId.isChild(targetTileId);
  for (size_t i = 0; !accepted && i < m_sourceTiles.size(); ++i) {
    accepted = m_sourceTiles[i].m_frameTile->getSourceTileId().isChild(targetTileId);
  }
  if (!accepted) throw DuzException("Target tile is not a child of this tile!");
  if (m_loaded) {
    if (m_duzSettings && m_duzSettings->m_antiAlias) painter.setRenderHint(QPainter::Antialiasing);
    for (const DuzRenderTile& renderTile : m_renderTiles) {
      // Set anew before each draw, as a source tile may be shared with other composite tiles.
      renderTile.m_tile->SetDuzTileRenderAssets(m_tileRenderAssets);
      // The true hides the source tile's id, leaving the id to the single displayTileInfo() call
      // below. The source's own transform is passed on in place of the caller's, which is unused.
      renderTile.m_tile->Render(painter, scaleFactor, targetTileId, debug, true, directRender,
                                renderTile.m_transform);
    }
  } else {
    renderBackground(painter, scaleFactor);
  }
  displayTileInfo(painter, scaleFactor, targetTileId, hideTileId);
  if (m_duzSettings && m_duzSettings->m_drawBoundaryPen) renderTileBoundary(painter, scaleFactor);
}

// The level-based Render() calls this on its sources, so a composite tile cannot itself be a
// source of another one there.
void DuzCompositeTile::RenderZOrder(QPainter& /*painter*/, int /*targetTileLevel*/, double /*scaleFactor*/,
                                    double /*zOrder*/, bool /*directRender*/, QTransform /*transform*/) const {
  throw DuzNotImplementedException("DuzCompositeTile::RenderZOrder not implemented yet");
}

void DuzCompositeTile::RenderZOrder(QPainter& /*painter*/, double /*scaleFactor*/, double /*zOrder*/,
                                    const DuzTileId& /*targetTileId*/, bool /*directRender*/,
                                    QTransform /*transform*/) const {
  throw DuzNotImplementedException("DuzCompositeTile::RenderZOrder not implemented yet");
}

// ---- Render items -----------------------------------------------------------------------

void DuzCompositeTile::PreRender(const DuzTileId& targetTileId, double scaleFactor) {
  // The first call that loads fixes the options: after a GetRenderItems() the tiles were loaded
  // without DuzTileOptions_FilterObjects, and this call does not load them again.
  if (!m_loaded) Load(DuzTileOptions_RenderItems | DuzTileOptions_FilterObjects);
  for (const DuzRenderTile& renderTile : m_renderTiles) {
    // Comes before GetEncRenderItems(), so that what pre-rendering yields for this target and
    // scale is gathered.
    renderTile.m_tile->PreRender(targetTileId, scaleFactor);
    const DuzRenderItemVectorPtr items = renderTile.m_tile->GetEncRenderItems();
    if (items.isNull()) continue;
    m_renderItems->reserve(m_renderItems->size() + items->size());
    bool appended = false;
    for (const DuzRenderItem& item : *items) {
      DuzRenderItem moved(item);  // its own copy of the positions
      moved.AdjustRenderPositions(renderTile.m_transform);
      if (moved.m_positions.isNull()) continue;
      // One position in the square is enough, and the item then keeps its outside positions too,
      // unlike in adjustRenderItemPositions(), which drops them one by one.
      const bool inside = std::any_of(moved.m_positions->cbegin(), moved.m_positions->cend(),
                                      [](const DuzRenderPosition& p) {
                                        return insideUnitSquare(p.m_location.x, p.m_location.y);
                                      });
      if (!inside) continue;
      m_renderItems->push_back(std::move(moved));
      appended = true;
    }
    // Sorts the whole list, not just the new items, so they fall in among those of the other
    // tiles; skipped when nothing was added.
    if (appended) std::sort(m_renderItems->begin(), m_renderItems->end(), DuzRenderItem::SortByZOrder);
  }
}

DuzRenderItemVectorPtr DuzCompositeTile::GetRenderItems() {
  if (!m_loaded) Load(DuzTileOptions_RenderItems);
  // Hands out the list itself, not a copy: items added later show up in it, while a new Load()
  // starts another list.
  return m_renderItems;
}

DuzRenderItemVectorPtr DuzCompositeTile::GetRenderItems(TileIdPtr targetTileId) {
  if (!m_loaded) Load(DuzTileOptions_RenderItems);
  DuzRenderItemVectorPtr items = DuzRenderItemVectorPtr::create();
  for (const DuzRenderTile& renderTile : m_renderTiles) {
    const DuzRenderItemVectorPtr tileItems = renderTile.m_tile->GetRenderItems(targetTileId);
    if (tileItems.isNull()) continue;
    // Joined in load order as the tiles return them, with no mapping, clipping or sorting here.
    items->insert(items->end(), tileItems->cbegin(), tileItems->cend());
  }
  return items;
}

void DuzCompositeTile::AddEncRenderItem(DuzRenderItem item, DuzFeaturePtr /*feature*/) {
  if (m_renderItems.isNull()) m_renderItems = DuzRenderItemVectorPtr::create();
  m_renderItems->push_back(std::move(item));
  // Leaves the list in grouping order, whereas PreRender() sorts it by z-order, so the order a
  // reader finds depends on which of the two added items last.
  std::sort(m_renderItems->begin(), m_renderItems->end(), DuzRenderItem::SortByGrouping);
}

}  // namespace DuzLib
