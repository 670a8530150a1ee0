/*
 * Turns the payload of a station block into an array of equally spaced records and builds a
 * station object from a record only when it is asked for. ProcessBlock finds the two dictionaries
 * and hands them to ProcessStations, which replaces records, dictionaries and cached stations
 * together, because a cached station belongs to the records it was built from. Both forms of
 * ReadTideStation check the index, try the cache and otherwise build a station and store it
 * through Cache. They share one cache entry per index, so a windowed station and a complete one
 * displace each other.
 */
#include "tovrine/DuzTideStationReader.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSource.h"

#include <QBuffer>

#include <algorithm>

std::mutex m_tideStationMutex;

namespace DuzLib {

namespace {

// The first and last times of the series a windowed station is judged by:
// the fixed-interval heights, else the currents, else the high and low
// waters; both 0 without any.
struct Reference {
  Int64 first = 0;
  Int64 last = 0;
};

Reference ReferenceOf(DuzTideStation& station) {
  DuzTidePredictor* series = nullptr;
  if (station.m_tideIntervalPredictor) {
    series = station.m_tideIntervalPredictor.data();
  } else if (station.m_tideCurrentPredictor) {
    series = station.m_tideCurrentPredictor.data();
  } else if (station.m_tideExtremesPredictor) {
    series = station.m_tideExtremesPredictor.data();
  }
  // With first and last both 0, the coverage test in ReadTideStation cannot pass while the spans
  // are not negative, so a windowed read builds such a station anew.
  if (series == nullptr) return {};
  return {series->FirstPredictionDateTime().MSecsSinceEpoch(), series->LastPredictionDateTime().MSecsSinceEpoch()};
}

template <typename Ptr>
std::size_t SeriesSize(const Ptr& series, std::size_t bytesPerRecord) {
  if (series.isNull()) return 0;
  // A negative count would become a huge value when cast to size_t, so it is raised to 0 first.
  const Int32 count = std::max<Int32>(series->PredictionCount(), 0);
  return sizeof(*series) + static_cast<std::size_t>(count) * bytesPerRecord;
}

}  // namespace

std::size_t stationMemorySize(const DuzTideStationPtr& station) {
  if (station.isNull()) return 0;
  std::size_t size = sizeof(DuzTideStation);
  if (station->m_datum) size += sizeof(DuzTideStationDatum);
  size += SeriesSize(station->m_tideIntervalPredictor, 1);
  size += SeriesSize(station->m_tideExtremesPredictor, 4);
  size += SeriesSize(station->m_tideCurrentPredictor, 4);
  size += SeriesSize(station->m_sunPredictor, 2);
  size += SeriesSize(station->m_moonPredictor, 2);
  return size;
}

DuzTideStationReaderPtr DuzTideStationReader::Create() {
  DuzTideStationReaderPtr reader(new DuzTideStationReader());
  // The reader keeps only a weak pointer to itself; a strong one would hold its own count above
  // zero and it would never be freed.
  reader->m_self = reader;
  return reader;
}

bool DuzTideStationReader::CheckBlockId(DuzBlockId blockId) { return blockId == DuzBlockId_TideStations; }

bool DuzTideStationReader::ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) {
  // Both dictionaries lie after the station block in the chain.
  const DuzDictionaryPtr strings =
      fileSource->GetDictionary(offset, DuzBlockId_TideAndCurrentsDictionary, DictionaryLanguage_Unknown);
  const DuzDictionaryPtr blobs =
      fileSource->GetDictionary(offset, DuzBlockId_TidePredictions, DictionaryLanguage_Unknown);
  // Both lookups come first, so one that throws leaves the stations of an earlier block in place.
  ProcessStations(block->Data(), strings, blobs);
  return true;
}

void DuzTideStationReader::ProcessStations(const QByteArray& payload, const DuzDictionaryPtr& stringDictionary,
                                           const DuzDictionaryPtr& binaryDictionary) {
  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(payload);
  buffer->open(QIODevice::ReadOnly);
  // A payload too short for one record throws before anything is replaced.
  const DuzTideStationStruct first(buffer, static_cast<Int32>(sizeof(DuzTideStationStruct)));
  m_stringDictionary = stringDictionary;
  m_binaryDictionary = binaryDictionary;
  // Stations read before belong to the block replaced.
  m_stationCache.clear();
  m_stationStructs.clear();
  // CheckIndex judges by m_count, so with 0 here the early return below leaves a reader that
  // refuses every index.
  m_count = 0;
  if (first.StructSize < 1) return;
  const Int32 structSize = first.StructSize;
  // The division drops an incomplete record at the end: 200 bytes with a StructSize of 64 give 3
  // records, and the last 8 bytes are ignored.
  const Int32 count = static_cast<Int32>(payload.size() / structSize);
  m_stationStructs.resize(count);
  for (Int32 i = 0; i < count; ++i) {
    // Each record is sought from the start of the payload, so the spacing follows the file's
    // StructSize and not how much Read consumed. With a StructSize of 80, record 2 starts at byte
    // 160.
    buffer->seek(static_cast<qint64>(i) * structSize);
    m_stationStructs[i].Read(buffer, structSize);
  }
  m_count = count;
}

void DuzTideStationReader::CheckIndex(int index) const {
  if (index < 0 || index >= m_count) throw DuzTideCurrentException("Station index out of range.");
}

// The cache owns the heap-allocated shared pointer, not the station alone. Evicting an entry drops
// one reference, and a station that a caller still holds stays alive.
DuzTideStationPtr DuzTideStationReader::Cache(int index, const DuzTideStationPtr& station) {
  // A station costlier than the whole cache is not kept (QCache drops it
  // and whatever the index held); the caller still has it.
  m_stationCache.insert(index, new DuzTideStationPtr(station), static_cast<qsizetype>(stationMemorySize(station)));
  return station;
}

DuzTideStationPtr DuzTideStationReader::ReadTideStation(int index) {
  CheckIndex(index);
  if (const DuzTideStationPtr* cached = m_stationCache.object(index)) return *cached;
  return Cache(index, DuzTideStationPtr::create(m_stationStructs[index], m_stringDictionary, m_binaryDictionary));
}

DuzTideStationPtr DuzTideStationReader::ReadTideStation(int index, DuzDateTime dateTime, DuzTimeSpan before,
                                                        DuzTimeSpan after) {
  CheckIndex(index);
  if (const DuzTideStationPtr* cached = m_stationCache.object(index)) {
    const Reference r = ReferenceOf(**cached);
    const Int64 from = (dateTime - before).MSecsSinceEpoch();
    const Int64 to = (dateTime + after).MSecsSinceEpoch();
    // The comparison is strict at both ends, so a series that starts or ends exactly on the edge
    // of the window is built again.
    if (r.first >= 0 && r.last >= 0 && r.first < from && to < r.last) return *cached;
  }
  // Each side is widened by itself: 12 h before and 40 days after become 28 days before and 40
  // days after. Later reads at nearby times can then be answered from the cache.
  const DuzTimeSpan wideBefore(std::max(before.Milliseconds(), kLeastWindow));
  const DuzTimeSpan wideAfter(std::max(after.Milliseconds(), kLeastWindow));
  return Cache(index, DuzTideStationPtr::create(m_stationStructs[index], m_stringDictionary, m_binaryDictionary,
                                                dateTime, wideBefore, wideAfter));
}

}  // namespace DuzLib
