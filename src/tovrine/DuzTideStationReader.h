// The tide and current stations of one chart file: the station records of
// the tide chain's station block with the two dictionaries they point into
// (texts, prediction blobs), and the stations built from them on demand,
// the recently used ones kept in a cache bounded by an estimate of their
// memory (5 MiB).
//
// The reader takes no lock itself: its cache changes on every read, and the
// stations it hands out change their walking state when queried. Every user
// holds m_tideStationMutex (below) from reading a station to its last
// query: the render's station glyphs, the point query's search and the day
// series of the chart information.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzTideStation.h"
#include "tovrine/DuzTideStructs.h"

#include <QByteArray>
#include <QCache>
#include <QSharedPointer>
#include <QVector>
#include <QWeakPointer>

#include <cstddef>
#include <mutex>

// The one lock of the charts' station readers and the stations they hand
// out (see above).
extern std::mutex m_tideStationMutex;

namespace DuzLib {

class DuzTideStationReader;
using DuzTideStationReaderPtr = QSharedPointer<DuzTideStationReader>;

class DuzTideStationReader : public DuzBlockProcessorInterface {
 public:
  // The cache's bound on the summed cost of its stations.
  static constexpr qsizetype kCacheCost = 0x500000;
  // Windowed stations are built for at least this much either side.
  static constexpr Int64 kLeastWindow = 2419200000;  // 28 days

  // A reader without stations, dictionaries or cached stations.
  static DuzTideStationReaderPtr Create();

  // True for the station block (2305) only.
  bool CheckBlockId(DuzBlockId blockId) override;
  // Takes in one station block with the string and binary dictionaries
  // that follow it in the chain, replacing what an earlier block gave;
  // always true. Throws DuzException "Dictionary not found" when either
  // dictionary is missing after the block, "Cannot open dictionary", and
  // DuzTideCurrentException "Error reading tide station struct." for a
  // payload shorter than 64 bytes.
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) override;
  // The same from the payload and the dictionaries themselves. A first
  // record whose StructSize is below 1 gives no stations.
  void ProcessStations(const QByteArray& payload, const DuzDictionaryPtr& stringDictionary,
                       const DuzDictionaryPtr& binaryDictionary);

  // The station with its complete series (or whatever a windowed read left
  // in the cache). Throws DuzTideCurrentException "Station index out of
  // range." for an index outside 0 .. m_count - 1, the cache untouched;
  // a blob of an encoding its series does not read throws DuzException
  // "can't understand encoding" and nothing is cached.
  DuzTideStationPtr ReadTideStation(int index);
  // A station whose fixed-interval and current series cover at least
  // `before` before and `after` after `dateTime`: the cached one when its
  // reference series strictly covers that, else one built for at least
  // 28 days either side, which replaces it in the cache.
  DuzTideStationPtr ReadTideStation(int index, DuzDateTime dateTime, DuzTimeSpan before, DuzTimeSpan after);

  Int32 m_count = 0;

  // The summed cost of the cached stations.
  qsizetype CachedCost() const { return m_stationCache.totalCost(); }
  bool IsCached(int index) const { return m_stationCache.contains(index); }

 private:
  DuzTideStationReader() = default;
  void CheckIndex(int index) const;
  DuzTideStationPtr Cache(int index, const DuzTideStationPtr& station);

  QWeakPointer<DuzTideStationReader> m_self;
  DuzDictionaryPtr m_stringDictionary;
  DuzDictionaryPtr m_binaryDictionary;
  QVector<DuzTideStationStruct> m_stationStructs;
  QCache<int, DuzTideStationPtr> m_stationCache{kCacheCost};
};

// The cache cost of a station: its object, its datum, and for each series
// its predictor object and its records (1 byte a fixed-interval height, 4 a
// high or low water, 4 a current event, 2 a sun or moon event).
std::size_t stationMemorySize(const DuzTideStationPtr& station);

}  // namespace DuzLib
