// The timing records of rendered tiles, and a store that keeps the records
// of the slowest tiles ordered by render time and prints them.
#pragma once

#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"

#include <QHash>
#include <QSharedPointer>
#include <QVector>

namespace DuzLib {

// Milliseconds spent on one tile, step by step.
class TilePerformanceMetrics {
 public:
  TilePerformanceMetrics() = default;
  TilePerformanceMetrics(Int64 loadMSec, Int64 decodeMSec, Int64 renderMSec, Int64 renderItemMSec, Int64 textRenderMSec)
      : m_loadMSec(loadMSec),
        m_decodeMSec(decodeMSec),
        m_renderMSec(renderMSec),
        m_renderItemMSec(renderItemMSec),
        m_textRenderMSec(textRenderMSec) {}

  Int64 loadMSec() const { return m_loadMSec; }
  Int64 decodeMSec() const { return m_decodeMSec; }
  Int64 renderMSec() const { return m_renderMSec; }
  Int64 renderItemMSec() const { return m_renderItemMSec; }
  Int64 textRenderMSec() const { return m_textRenderMSec; }
  void setLoadMSec(Int64 value) { m_loadMSec = value; }
  void setDecodeMSec(Int64 value) { m_decodeMSec = value; }
  void setRenderMSec(Int64 value) { m_renderMSec = value; }
  void setRenderItemMSec(Int64 value) { m_renderItemMSec = value; }
  void setTextRenderMSec(Int64 value) { m_textRenderMSec = value; }

 private:
  Int64 m_loadMSec = 0;
  Int64 m_decodeMSec = 0;
  Int64 m_renderMSec = 0;
  Int64 m_renderItemMSec = 0;
  Int64 m_textRenderMSec = 0;
};

using TilePerformanceMetricPtr = QSharedPointer<TilePerformanceMetrics>;

// One entry of the store's order: a tile and its record (shared with the
// store's hash).
class TileRenderPerformanceItem {
 public:
  TileRenderPerformanceItem(const DuzTileId& tileId, TilePerformanceMetricPtr tilePerformanceMetrics);

  // By render time, signed 64-bit.
  static bool lessComparer(QSharedPointer<TileRenderPerformanceItem> a, QSharedPointer<TileRenderPerformanceItem> b);
  static bool greaterComparer(QSharedPointer<TileRenderPerformanceItem> a, QSharedPointer<TileRenderPerformanceItem> b);

  DuzTileId m_tileId;
  TilePerformanceMetricPtr m_tilePerformanceMetrics;
};

class TileRenderPerformanceStore {
 public:
  // Keeps at most `limit` tiles (a limit below 1 keeps one), slowest first
  // when `worstToBest`, else fastest first.
  TileRenderPerformanceStore(int limit, bool worstToBest);

  // False, changing nothing, when the tile is already kept. Otherwise a full
  // store first drops its fastest tile, then takes the record in (even when
  // it is faster than the one dropped). A null record counts as 0 ms.
  bool add(DuzTileId tileId, TilePerformanceMetricPtr performanceMetrics);
  // One debug line per kept tile, in the store's order: the tile id text
  // and its render milliseconds.
  void printOrdered() const;

 private:
  int m_limit;
  bool m_worstToBest;
  QHash<DuzTileId, TilePerformanceMetricPtr> m_store;
  QVector<QSharedPointer<TileRenderPerformanceItem>> m_orderedStore;
};

}  // namespace DuzLib
