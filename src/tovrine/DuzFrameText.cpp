// The frame's text and icon passes: the texts that follow lines go into the
// tile image while the tile is drawn; every other text, icon, depth and
// station glyph of the drawn tiles goes over the finished frame, z-order level
// by level, kept apart by one overlap checker for the whole frame.
//
// An item whose chart is no longer open, or whose chart has no render assets
// in the frame, is skipped: there is nothing to draw it with.
#include "tovrine/DuzFrame.h"

#include "tovrine/DuzFile.h"

#include <QPainter>

#include <cmath>
#include <cstddef>
#include <vector>

namespace DuzLib {

namespace {

// Whether the item's text follows its line (Line or Splined layout).
bool HasLineText(const DuzRenderItem& item, const DuzPresentationPtr& presentation) {
  if (!item.m_hasText || item.m_textStyleIndex < 0 || !presentation || !presentation->m_textDefinitionTable) {
    return false;
  }
  const DuzTextDefinitionTablePtr& table = presentation->m_textDefinitionTable;
  if (item.m_textStyleIndex >= table->m_definitionsCount ||
      static_cast<std::size_t>(item.m_textStyleIndex) >= table->m_definitions.size()) {
    return false;
  }
  const byte type = presentation->GetTextDefinition(item.m_textStyleIndex).TextType;
  return type == DuzTextLayoutType_Line || type == DuzTextLayoutType_Splined;
}

// Z-orders compared so that a NaN from a chart is one level of its own, below
// every number: the frame pass then always moves on.
bool SameLevel(qreal a, qreal b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool LowerLevel(qreal a, qreal b) {
  if (std::isnan(b)) return false;
  return std::isnan(a) || a < b;
}

}  // namespace

DuzRenderItemVectorPtr DuzFrame::plotTextItems(QPainter& painter, TileIdPtr tileId, DuzViewOptionsPtr /*viewOptions*/,
                                               DuzTilePtr vectorTile, DuzFilePtr tileFile) {
  Q_ASSERT_X(!m_view.isNull(), "DuzFrame::plotTextItems", "!m_view.isNull()");
  if (vectorTile.isNull() || m_view.isNull()) return {};
  const DuzRenderItemVectorPtr items = vectorTile->GetRenderItems(tileId);
  if (items.isNull()) return items;

  auto result = DuzRenderItemVectorPtr::create();
  // A closed chart draws nothing and keeps no items.
  if (tileFile.isNull()) return result;
  result->reserve(items->size());
  const DuzPresentationPtr presentation = tileFile->GetPresentation();
  DuzRenderAssetsPtr renderAssets;
  if (const DuzRenderAssetsMapPtr map = GetRenderAssetsMap()) {
    const auto found = map->find(tileFile);
    if (found != map->end()) renderAssets = found->second;
  }

  const QTransform transform = QTransform::fromScale(m_tileSize, m_tileSize);
  const auto checker =
      QSharedPointer<RotatedRectangleOverlapChecker>::create(QRectF(0, 0, m_tileSize, m_tileSize));
  const int maxLevel = m_view->MaxLevel();

  painter.save();
  // Last to first: of two overlapping line texts the later one in the tile's
  // list keeps its place.
  for (auto it = items->rbegin(); it != items->rend(); ++it) {
    DuzRenderItem& item = *it;
    if (item.m_minLevel > maxLevel) continue;
    if (!RenderItemHasContent(item)) continue;
    result->push_back(item);
    if (HasLineText(item, presentation) && !renderAssets.isNull()) {
      item.Render(painter, transform, presentation, renderAssets, maxLevel, 0.0, checker);
      item.m_render = false;  // drawn into the tile image; the copy keeps its flag
    }
  }
  painter.restore();
  return result;
}

void DuzFrame::RenderRenderItems(QPainter& painter, DuzViewOptionsPtr viewOptions,
                                 QVector<QSharedPointer<DuzTileInterface>> tiles, QUuid /*uuid*/) {
  Q_ASSERT_X(!m_view.isNull(), "DuzFrame::RenderRenderItems", "!m_view.isNull()");
  if (m_view.isNull()) return;

  struct TileRecord {
    DuzRenderItemVectorPtr items;
    std::size_t cursor = 0;
    QTransform transform;
    QSharedPointer<RectangleOverlapChecker> checker;
  };
  // One checker for the whole frame: a text near a tile's edge must keep
  // clear of the neighbouring tile's texts as much as of its own tile's.
  const auto frameChecker = QSharedPointer<RectangleOverlapChecker>::create();
  frameChecker->m_frameBoundary = QRectF();
  frameChecker->m_onePerTile = false;
  frameChecker->m_onePerFrame = false;
  std::vector<TileRecord> records;
  for (const QSharedPointer<DuzTileInterface>& tile : tiles) {
    if (tile.isNull()) continue;
    DuzRenderItemVectorPtr items = tile->GetRenderItems();
    if (items.isNull() || items->empty()) continue;
    TileRecord record;
    record.items = items;
    record.transform = m_view->TileToFrame(tile->TileId());
    record.transform.rotateRadians(static_cast<float>(-2.0 * m_view->GetRotation()), Qt::ZAxis);
    record.checker = frameChecker;
    records.push_back(std::move(record));
  }
  if (records.empty()) return;

  const DuzRenderAssetsMapPtr map = GetRenderAssetsMap();
  const int maxLevel = m_view->MaxLevel();
  const double rotation = m_view->GetRotation();

  qreal level = records.front().items->front().m_zOrder;
  for (const TileRecord& record : records) {
    const qreal z = record.items->front().m_zOrder;
    if (LowerLevel(z, level)) level = z;
  }

  while (!records.empty()) {
    qreal next = level;
    bool found = false;
    // Within a level the tiles go from the last to the first.
    for (std::size_t m = records.size(); m-- > 0;) {
      TileRecord& record = records[m];
      DuzRenderItemVector& items = *record.items;
      while (record.cursor < items.size() && SameLevel(items[record.cursor].m_zOrder, level)) {
        DuzRenderItem& item = items[record.cursor];
        ++record.cursor;
        const DuzFilePtr chart = item.m_duzFile.toStrongRef();
        if (chart.isNull()) continue;
        const DuzPresentationPtr presentation = chart->GetPresentation();
        if (item.IsAngledText(presentation) || !item.NeedsRendering(viewOptions, m_view)) continue;
        DuzRenderAssetsPtr renderAssets;
        if (map) {
          const auto entry = map->find(chart);
          if (entry != map->end()) renderAssets = entry->second;
        }
        if (renderAssets.isNull()) continue;
        item.Render(painter, record.transform, presentation, renderAssets, maxLevel, rotation, record.checker);
      }
      if (record.cursor >= items.size()) {
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(m));
        continue;
      }
      const qreal z = items[record.cursor].m_zOrder;
      if (!found || LowerLevel(z, next)) {
        next = z;
        found = true;
      }
    }
    // The next level is the lowest left at any cursor. In a list sorted by
    // z-order it lies above the level just drawn; an unsorted list may put
    // it below, and the pass goes there rather than stand still.
    if (found) level = next;
  }
}

bool DuzFrame::ShowsTimedItems(const QVector<QSharedPointer<DuzTileInterface>>& tiles) {
  for (const QSharedPointer<DuzTileInterface>& tile : tiles) {
    if (tile.isNull()) continue;
    const DuzRenderItemVectorPtr items = tile->GetRenderItems();
    if (items.isNull()) continue;
    for (const DuzRenderItem& item : *items) {
      if (item.m_tideStationId >= 0) return true;
    }
  }
  return false;
}

}  // namespace DuzLib
