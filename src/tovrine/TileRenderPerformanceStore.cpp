/*
 * Keeps the render times of a limited number of tiles, one record for each tile. A lookup by tile
 * id turns repeats away, while a list sorted by render time shows which record to give up when the
 * store is full. add changes both together, so that they hold the same tiles.
 */
#include "tovrine/TileRenderPerformanceStore.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace DuzLib {

namespace {

// A record without metrics counts as 0 ms and so sorts among the fastest, the first to be dropped.
Int64 RenderMSec(const QSharedPointer<TileRenderPerformanceItem>& item) {
  const TilePerformanceMetricPtr& metrics = item->m_tilePerformanceMetrics;
  return metrics.isNull() ? 0 : metrics->renderMSec();
}

}  // namespace

TileRenderPerformanceItem::TileRenderPerformanceItem(const DuzTileId& tileId,
                                                     TilePerformanceMetricPtr tilePerformanceMetrics)
    : m_tileId(tileId), m_tilePerformanceMetrics(std::move(tilePerformanceMetrics)) {}

bool TileRenderPerformanceItem::lessComparer(QSharedPointer<TileRenderPerformanceItem> a,
                                             QSharedPointer<TileRenderPerformanceItem> b) {
  return RenderMSec(a) < RenderMSec(b);
}

bool TileRenderPerformanceItem::greaterComparer(QSharedPointer<TileRenderPerformanceItem> a,
                                                QSharedPointer<TileRenderPerformanceItem> b) {
  return RenderMSec(a) > RenderMSec(b);
}

// A limit of zero or less becomes 1.
TileRenderPerformanceStore::TileRenderPerformanceStore(int limit, bool worstToBest)
    : m_limit(std::max(limit, 1)), m_worstToBest(worstToBest) {}

bool TileRenderPerformanceStore::add(DuzTileId tileId, TilePerformanceMetricPtr performanceMetrics) {
  // Checked before making room, so a repeat costs no other tile its record; the first metrics
  // stay.
  if (m_store.contains(tileId)) return false;
  // With a limit of 2 and tiles of 90 and 40 ms, adding one of 10 ms drops the 40.
  if (m_store.size() >= m_limit && !m_orderedStore.isEmpty()) {
    // The fastest kept tile goes, before the new record is looked at.
    const QSharedPointer<TileRenderPerformanceItem> fastest =
        m_worstToBest ? m_orderedStore.takeLast() : m_orderedStore.takeFirst();
    m_store.remove(fastest->m_tileId);
  }
  m_store.insert(tileId, performanceMetrics);
  // The pointer is moved only after m_store has been given it.
  m_orderedStore.append(QSharedPointer<TileRenderPerformanceItem>::create(tileId, std::move(performanceMetrics)));
  // Sorting on each add keeps the fastest record at a known end for the next removal.
  std::sort(m_orderedStore.begin(), m_orderedStore.end(),
            m_worstToBest ? &TileRenderPerformanceItem::greaterComparer : &TileRenderPerformanceItem::lessComparer);
  return true;
}

void TileRenderPerformanceStore::printOrdered() const {
  for (const QSharedPointer<TileRenderPerformanceItem>& item : m_orderedStore) {
    qDebug() << item->m_tileId.ToString() << static_cast<qint64>(RenderMSec(item));
  }
}

}  // namespace DuzLib
