// The station reader: the station records of a block, the stations built
// on demand and the cache that keeps them (reuse, the windowed cover test,
// the 28-day floor, eviction by cost), and the reader the file source makes
// from a chart's tide chain.
#include <gtest/gtest.h>

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzTideStationReader.h"

#include "duz_chart_writer.h"
#include "duz_tide_station_fixtures.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace DuzLib;
using namespace duz_tide_test;

namespace {

// Exercises the station reader at two levels: directly on hand-built station records and
// dictionaries, and through chart files written by a Python script. Records are packed into one
// payload and given to the reader with a text and a blob dictionary; stations are then built when
// an index is read and kept in a cache. The tests tell reuse from rebuilding by comparing station
// pointers, and check cost, eviction and exception texts. Blobs have to be added before the
// records are packed, because a record carries the index its blob was given.
struct ReaderWorld {
  QSharedPointer<BlobDictionary> texts = QSharedPointer<BlobDictionary>::create();
  QSharedPointer<BlobDictionary> blobs = QSharedPointer<BlobDictionary>::create();
  DuzTideStationReaderPtr reader = DuzTideStationReader::Create();

  void Load(const std::vector<DuzTideStationStruct>& records) {
    QByteArray payload;
    for (const auto& r : records) payload += RecordBytes(r, 64, 64);
    reader->ProcessStations(payload, texts, blobs);
  }
};

// Heights every 6 minutes for 100 days from midnight.
QByteArray LongHeights() {
  // A day holds 240 six-minute samples, so 100 days give 24,000 steps plus the closing sample,
  // 24,001 in all. The heights form a sawtooth from 0 to 390, because the blob stores each step
  // divided by the factor 10 in a signed byte: a rise is stored as 1 and the drop from 390 to 0 as
  // -39, both well in range.
  std::vector<std::int32_t> heights(100 * 240 + 1);
  for (std::size_t k = 0; k < heights.size(); ++k) heights[k] = static_cast<std::int32_t>((k % 40) * 10);
  return StationIntervalBlob(kTideMidnight, kTideSixMinutes, heights);
}

std::string ThrownText(const std::function<void()>& f) { return TideThrownBy(f); }

}  // namespace

TEST(DuzTideStationReader, CreateGivesAnEmptyReader) {
  const DuzTideStationReaderPtr reader = DuzTideStationReader::Create();
  ASSERT_FALSE(reader.isNull());
  EXPECT_EQ(reader->m_count, 0);
  EXPECT_EQ(reader->CachedCost(), 0);
  EXPECT_TRUE(reader->CheckBlockId(DuzBlockId_TideStations));
  for (const DuzBlockId other : {DuzBlockId_TideAndCurrentsDictionary, DuzBlockId_TidePredictions,
                                 DuzBlockId_MoonPhaseTable, DuzBlockId_Dictionary, DuzBlockId_ANY}) {
    EXPECT_FALSE(reader->CheckBlockId(other)) << other;
  }
  // With no stations processed the count is 0, so even index 0 is outside the range and has to
  // throw instead of returning a null station.
  EXPECT_EQ(ThrownText([&] { reader->ReadTideStation(0); }), "tide: Station index out of range.");
}

TEST(DuzTideStationReader, StationCountFromTheFirstRecordsSize) {
  DuzTideStationStruct a = StationRecord();
  a.IdStrIndex = 1;
  a.MoonEventsIndex = 0xFFFFFFFF;
  DuzTideStationStruct b = StationRecord();
  b.IdStrIndex = 2;
  b.ReferenceIdStrIndex = 7;
  // The count is the payload size divided by the first record's StructSize, rounded down, so a
  // tail shorter than a record adds no station. With 64-byte records and 63 trailing bytes, 191 /
  // 64 gives 2; with 80-byte records and 79 trailing bytes, 239 / 80 gives 2.
  const struct {
    int recordBytes;    // bytes each record takes
    Int32 declared;     // the first record's StructSize
    int trailing;       // bytes after the records
    Int32 count;
  } cases[] = {
      {64, 64, 2, 2},   // 130 bytes
      {64, 64, 0, 2},
      {64, 64, 63, 2},
      {48, 48, 10, 2},  // 2 x StructSize + 10
      {80, 80, 10, 2},  // longer records: the surplus is skipped
      {80, 80, 79, 2},
  };
  for (const auto& c : cases) {
    ReaderWorld w;
    QByteArray payload = RecordBytes(a, c.recordBytes, c.declared) + RecordBytes(b, c.recordBytes, c.declared);
    payload += QByteArray(c.trailing, '\0');
    w.reader->ProcessStations(payload, w.texts, w.blobs);
    EXPECT_EQ(w.reader->m_count, c.count) << c.recordBytes << " " << c.trailing;
  }
  // A record of 48 bytes leaves the fields past them at their defaults: the
  // second station's moon index (past byte 48) is none although its bytes
  // in the first record's image are set.
  ReaderWorld w;
  // This entry only fills index 0, so that "first" and "second" land on 1 and 2, the id indices
  // the two records carry.
  w.texts->Add("zero");
  w.texts->Add("first");
  w.texts->Add("second");
  DuzTideStationStruct c = b;
  c.MoonEventsIndex = 0;
  // The blob gets index 0, which is a real index and not the mark for no series. If the reader
  // took the moon index from the cut record, or let a missing field default to 0, this blob would
  // give the second station a moon predictor and the null check below would fail.
  w.blobs->Add(StationRiseSetBlob(kTideMidnight, 2));
  w.reader->ProcessStations(RecordBytes(a, 48, 48) + RecordBytes(c, 48, 48), w.texts, w.blobs);
  ASSERT_EQ(w.reader->m_count, 2);
  const DuzTideStationPtr second = w.reader->ReadTideStation(1);
  EXPECT_EQ(second->m_id.toStdString(), "second");
  EXPECT_TRUE(second->m_moonPredictor.isNull());
  EXPECT_DOUBLE_EQ(second->m_location.lat, 25.5);
  // At 64 bytes the same record carries its moon series.
  w.reader->ProcessStations(RecordBytes(a, 64, 64) + RecordBytes(c, 64, 64), w.texts, w.blobs);
  // Station 1 was already read and cached without a moon series. Getting one now shows that
  // processing a new block also drops the stations built from the old one; a cache left in place
  // would hand back the earlier station.
  EXPECT_FALSE(w.reader->ReadTideStation(1)->m_moonPredictor.isNull());
}

TEST(DuzTideStationReader, AStructSizeBelowOneGivesNoStations) {
  for (const Int32 declared : {0, -1, -64, std::numeric_limits<Int32>::min()}) {
    ReaderWorld w;
    // The payload is 264 bytes, longer than a record, so the short-payload error does not apply.
    // What is tested is the divisor: a zero StructSize must not reach the division, and a negative
    // one must not yield a negative count.
    w.reader->ProcessStations(RecordBytes(StationRecord(), 64, declared) + QByteArray(200, '\0'), w.texts, w.blobs);
    EXPECT_EQ(w.reader->m_count, 0) << declared;
    EXPECT_EQ(ThrownText([&] { w.reader->ReadTideStation(0); }), "tide: Station index out of range.");
  }
  ReaderWorld one;
  one.reader->ProcessStations(RecordBytes(StationRecord(), 64, 1), one.texts, one.blobs);
  // A StructSize smaller than the record is still used as the stride, so 64 bytes at a stride of 1
  // count as 64 stations.
  EXPECT_EQ(one.reader->m_count, 64);
}

TEST(DuzTideStationReader, APayloadShorterThanOneRecordIsRefused) {
  for (const int size : {0, 1, 63}) {
    ReaderWorld w;
    EXPECT_EQ(ThrownText([&] { w.reader->ProcessStations(QByteArray(size, '\x40'), w.texts, w.blobs); }),
              "tide: Error reading tide station struct.")
        << size;
    EXPECT_EQ(w.reader->m_count, 0);
  }
  // A short block after a good one changes nothing.
  ReaderWorld w;
  w.texts->Add("kept");
  w.reader->ProcessStations(RecordBytes(StationRecord(), 64, 64), w.texts, w.blobs);
  EXPECT_EQ(w.reader->m_count, 1);
  // The refused call passes null dictionaries on purpose. The reader has to check the payload
  // before it replaces its records or dictionaries. Station 0 has not been read yet at this point,
  // so the later "kept" can only come from the dictionary of the first call, not from a cached
  // station.
  EXPECT_EQ(ThrownText([&] { w.reader->ProcessStations(QByteArray(63, '\x40'), {}, {}); }),
            "tide: Error reading tide station struct.");
  EXPECT_EQ(w.reader->m_count, 1);
  EXPECT_EQ(w.reader->ReadTideStation(0)->m_id.toStdString(), "kept");
}

TEST(DuzTideStationReader, IndicesOutsideTheStationsThrowAndLeaveTheCache) {
  ReaderWorld w;
  w.Load({StationRecord(), StationRecord()});
  ASSERT_EQ(w.reader->m_count, 2);
  const DuzTideStationPtr zero = w.reader->ReadTideStation(0);
  // The cost is taken before the failing reads and compared after them, so a lookup that throws
  // may neither add an entry nor push station 0 out. The pointer comparison further down confirms
  // that the same object is still cached.
  const qsizetype cost = w.reader->CachedCost();
  EXPECT_GT(cost, 0);
  for (const int index : {-1, 2, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    EXPECT_EQ(ThrownText([&] { w.reader->ReadTideStation(index); }), "tide: Station index out of range.") << index;
    EXPECT_EQ(ThrownText([&] { w.reader->ReadTideStation(index, DuzDateTime(0), DuzTimeSpan(0), DuzTimeSpan(0)); }),
              "tide: Station index out of range.");
  }
  EXPECT_EQ(w.reader->CachedCost(), cost);
  EXPECT_TRUE(w.reader->IsCached(0));
  EXPECT_FALSE(w.reader->IsCached(1));
  EXPECT_EQ(w.reader->ReadTideStation(0), zero);
  EXPECT_NE(w.reader->ReadTideStation(1), nullptr);
}

TEST(DuzTideStationReader, BuiltStationsAreReused) {
  ReaderWorld w;
  DuzTideStationStruct r = StationRecord();
  r.IntervalPredictionsIndex = w.blobs->Add(LongHeights());
  w.Load({r});
  const DuzTideStationPtr first = w.reader->ReadTideStation(0);
  // The blob dictionary counts its GetBytes calls. An unchanged count after the second read shows
  // that the station came from the cache without its series being fetched again, which the equal
  // pointer alone would not show.
  const int reads = w.blobs->reads;
  EXPECT_EQ(w.reader->ReadTideStation(0), first);
  EXPECT_EQ(w.blobs->reads, reads);
  EXPECT_EQ(first->m_tideIntervalPredictor->PredictionCount(), 100 * 240 + 1);
  EXPECT_EQ(w.reader->CachedCost(), static_cast<qsizetype>(stationMemorySize(first)));
}

TEST(DuzTideStationReader, AWindowStrictlyInsideTheCachedSeriesReusesIt) {
  ReaderWorld w;
  DuzTideStationStruct r = StationRecord();
  r.IntervalPredictionsIndex = w.blobs->Add(LongHeights());
  w.Load({r});
  // The middle of the 100-day series leaves 50 days on either side, more than the 28-day floor.
  // The ends of the built station are therefore set by the window and not by where the data runs
  // out.
  const Int64 at = kTideMidnight + 50 * kTideDay;
  const DuzTideStationPtr built = w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
  const Int64 first = built->m_tideIntervalPredictor->FirstPredictionDateTime().MSecsSinceEpoch();
  const Int64 last = built->m_tideIntervalPredictor->LastPredictionDateTime().MSecsSinceEpoch();
  // The 28-day floor either side.
  EXPECT_LE(first, at - DuzTideStationReader::kLeastWindow);
  // The first time may lie up to one six-minute step before the floor, since a cut series has to
  // begin on a stored sample.
  EXPECT_GE(first, at - DuzTideStationReader::kLeastWindow - kTideSixMinutes);
  EXPECT_GE(last, at + DuzTideStationReader::kLeastWindow);
  EXPECT_LE(last, at + DuzTideStationReader::kLeastWindow + 2 * kTideSixMinutes);  // one step past the last sample
  // The asked window's start is `start` ms after the cached first time, its
  // end `end` ms before the cached last time; kDayOnly asks one day instead.
  constexpr Int64 kDayOnly = std::numeric_limits<Int64>::min();
  const struct {
    Int64 start;
    Int64 end;
    bool reused;
  } cases[] = {
      {1, 1, true},           // strictly inside, by a millisecond each side
      {0, kDayOnly, false},   // touching the first time
      {kDayOnly, 0, false},   // touching the last time
      {-1, kDayOnly, false},  // past the first
      {kDayOnly, -1, false},  // past the last
      {kDayOnly, kDayOnly, true},
  };
  for (const auto& c : cases) {
    // Each case first makes sure a station covering one day is cached and then measures its ends
    // afresh. A case that rebuilt has replaced the cached station, and the new one may have other
    // ends, so offsets taken once before the loop could be stale.
    const DuzTideStationPtr cached =
        w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
    const Int64 from = cached->m_tideIntervalPredictor->FirstPredictionDateTime().MSecsSinceEpoch();
    const Int64 to = cached->m_tideIntervalPredictor->LastPredictionDateTime().MSecsSinceEpoch();
    // Turns the offset from the cached end into a span before `at`. If the cached series starts
    // exactly 28 days before, an offset of 1 asks for 2,419,199,999 ms and stays inside, 0 asks
    // for 2,419,200,000 and touches the first time, and -1 asks for one millisecond more than is
    // there. Touching already counts as not covered.
    const Int64 before = c.start == kDayOnly ? kTideDay : at - (from + c.start);
    const Int64 after = c.end == kDayOnly ? kTideDay : (to - c.end) - at;
    const DuzTideStationPtr asked =
        w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(before), DuzTimeSpan(after));
    EXPECT_EQ(asked == cached, c.reused) << c.start << " " << c.end;
    // A rebuilt station takes the cached one's place.
    EXPECT_EQ(w.reader->ReadTideStation(0), asked);
  }
}

TEST(DuzTideStationReader, TheReferenceSeriesIsHeightsThenCurrentsThenExtremes) {
  std::vector<std::pair<std::int16_t, std::int8_t>> currents{{0, 20}};
  // The events are three hours apart, so 800 of them span 2,397 hours, just under 100 days, and
  // leave room for the floor on both sides of day 50. This spacing is also why the checks on the
  // ends below allow three hours.
  for (int k = 1; k < 800; ++k) currents.push_back({180, static_cast<std::int8_t>(k % 2 == 0 ? 20 : 63)});
  std::vector<std::pair<std::int64_t, std::int32_t>> extremes;
  for (int k = 0; k < 400; ++k) extremes.push_back({kTideMidnight + k * 6 * kTideHour, (k % 2) * 5000});
  ReaderWorld w;
  DuzTideStationStruct currentOnly = StationRecord();
  currentOnly.CurrentPredictionsIndex = w.blobs->Add(StationCurrentBlob(kTideMidnight, currents));
  DuzTideStationStruct extremesOnly = StationRecord();
  extremesOnly.ExtremePredictionsIndex = w.blobs->Add(StationExtremesBlob(extremes));
  w.Load({currentOnly, extremesOnly});
  // Currents: built for 28 days either side, from the last event at or
  // before the start to the first after the end.
  const Int64 at = kTideMidnight + 50 * kTideDay;
  const DuzTideStationPtr c = w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
  const Int64 cFirst = c->m_tideCurrentPredictor->FirstPredictionDateTime().MSecsSinceEpoch();
  const Int64 cLast = c->m_tideCurrentPredictor->LastPredictionDateTime().MSecsSinceEpoch();
  EXPECT_LE(cFirst, at - DuzTideStationReader::kLeastWindow);
  EXPECT_GT(cFirst, at - DuzTideStationReader::kLeastWindow - 3 * kTideHour);
  EXPECT_GT(cLast, at + DuzTideStationReader::kLeastWindow);
  // Day 78 is hour 1,872, a multiple of three, so an event falls exactly on the window's end. The
  // series runs on to the first event after it, which puts the last time three hours past the
  // floor. That is why the lower bound is strict and this one is not.
  EXPECT_LE(cLast, at + DuzTideStationReader::kLeastWindow + 3 * kTideHour);
  // The order of these two reads matters. The first starts one millisecond inside the cached
  // series and must reuse it; the second touches the first event and rebuilds, which replaces `c`
  // in the cache, so swapped round the reuse check would fail.
  EXPECT_EQ(w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(at - cFirst - 1), DuzTimeSpan(0)), c);
  EXPECT_NE(w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(at - cFirst), DuzTimeSpan(0)), c);
  // High and low waters stay complete: their whole span is the reference.
  const DuzTideStationPtr e = w.reader->ReadTideStation(1, DuzDateTime(at), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
  EXPECT_EQ(e->m_tideExtremesPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), kTideMidnight);
  const Int64 eLast = e->m_tideExtremesPredictor->LastPredictionDateTime().MSecsSinceEpoch();
  EXPECT_EQ(eLast, kTideMidnight + 399 * 6 * kTideHour);
  EXPECT_EQ(w.reader->ReadTideStation(1, DuzDateTime(at), DuzTimeSpan(at - kTideMidnight - 1),
                                      DuzTimeSpan(eLast - at - 1)),
            e);
  // The asked start equals the first extreme, and the cover test is strict, so the station is
  // rebuilt although it already holds the whole series and a new build cannot reach any further
  // back.
  EXPECT_NE(w.reader->ReadTideStation(1, DuzDateTime(at), DuzTimeSpan(at - kTideMidnight), DuzTimeSpan(0)), e);
}

TEST(DuzTideStationReader, AStationWithoutSeriesIsRebuiltEveryTime) {
  ReaderWorld w;
  w.Load({StationRecord()});
  const DuzTideStationPtr a = w.reader->ReadTideStation(0, DuzDateTime(kTideMidnight), DuzTimeSpan(0), DuzTimeSpan(0));
  const DuzTideStationPtr b = w.reader->ReadTideStation(0, DuzDateTime(kTideMidnight), DuzTimeSpan(0), DuzTimeSpan(0));
  // Without a series there is no time span to compare the window with, so even a window of zero
  // length counts as not covered. `a` is still held here, so the second station cannot reuse its
  // address and the comparison of pointers is reliable.
  EXPECT_NE(a, b);
  // The index alone takes what is cached.
  EXPECT_EQ(w.reader->ReadTideStation(0), b);
}

TEST(DuzTideStationReader, AnIndexOnlyReadAfterAWindowedOneGetsTheWindowedStation) {
  ReaderWorld w;
  DuzTideStationStruct r = StationRecord();
  r.IntervalPredictionsIndex = w.blobs->Add(LongHeights());
  w.Load({r});
  const Int64 at = kTideMidnight + 50 * kTideDay;
  const DuzTideStationPtr windowed =
      w.reader->ReadTideStation(0, DuzDateTime(at), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
  const DuzTideStationPtr plain = w.reader->ReadTideStation(0);
  EXPECT_EQ(plain, windowed);
  // The windowed station holds about 56 days, some 13,440 samples of the 24,001. A caller that
  // reads by index alone therefore cannot count on the full series once a windowed read has filled
  // the cache.
  EXPECT_LT(plain->m_tideIntervalPredictor->PredictionCount(), 100 * 240);
}

TEST(DuzTideStationReader, LeastRecentlyUsedStationsLeaveAtFiveMiB) {
  // Four stations of about 1.5 MiB of heights each.
  constexpr int kBytes = 1536 * 1024;
  ReaderWorld w;
  std::vector<DuzTideStationStruct> records;
  for (int i = 0; i < 4; ++i) {
    // Each height takes one byte in the blob, so 1,572,864 of them cost 1.5 MiB. Three stations
    // come to 4.5 MiB and leave half a MiB for their fixed parts, while a fourth would make 6 MiB
    // and forces exactly one out.
    std::vector<std::int32_t> heights(kBytes, 0);
    DuzTideStationStruct r = StationRecord();
    r.IntervalPredictionsIndex = w.blobs->Add(StationIntervalBlob(kTideMidnight, 60000, heights));
    records.push_back(r);
  }
  // And one of more than 5 MiB on its own.
  DuzTideStationStruct huge = StationRecord();
  huge.IntervalPredictionsIndex =
      w.blobs->Add(StationIntervalBlob(kTideMidnight, 60000, std::vector<std::int32_t>(5 * 1024 * 1024 + 1, 0)));
  records.push_back(huge);
  w.Load(records);
  const DuzTideStationPtr s0 = w.reader->ReadTideStation(0);
  const std::size_t each = stationMemorySize(s0);
  EXPECT_GT(each, static_cast<std::size_t>(kBytes));
  w.reader->ReadTideStation(1);
  w.reader->ReadTideStation(2);
  EXPECT_EQ(w.reader->CachedCost(), static_cast<qsizetype>(3 * each));
  // Station 0 used again: station 1 is now the least recently used.
  EXPECT_EQ(w.reader->ReadTideStation(0), s0);
  w.reader->ReadTideStation(3);
  EXPECT_TRUE(w.reader->IsCached(0));
  EXPECT_FALSE(w.reader->IsCached(1));
  EXPECT_TRUE(w.reader->IsCached(2));
  EXPECT_TRUE(w.reader->IsCached(3));
  EXPECT_LE(w.reader->CachedCost(), DuzTideStationReader::kCacheCost);
  // Too costly for the cache: handed out, not kept.
  const DuzTideStationPtr big = w.reader->ReadTideStation(4);
  ASSERT_FALSE(big.isNull());
  EXPECT_GT(stationMemorySize(big), static_cast<std::size_t>(DuzTideStationReader::kCacheCost));
  EXPECT_FALSE(w.reader->IsCached(4));
  // As the station was not kept, a second read builds another one. `big` is still alive, so the
  // new station must have a different address.
  EXPECT_NE(w.reader->ReadTideStation(4), big);
  // A caller keeps its station alive after the cache has dropped it.
  const DuzTideStationPtr s1 = w.reader->ReadTideStation(1);
  // Reading three other stations after station 1 makes it the least recently used, and there is
  // room for only three, so it leaves the cache. The shared pointer `s1` then keeps the station
  // and its series valid.
  w.reader->ReadTideStation(2);
  w.reader->ReadTideStation(3);
  w.reader->ReadTideStation(0);
  EXPECT_EQ(s1->m_tideIntervalPredictor->PredictionCount(), kBytes);
}

TEST(DuzTideStationReader, TheCostCountsEachSeriesRecords) {
  // Adding k records to one series adds k times its record size.
  const auto costWith = [](int extra) {
    ReaderWorld w;
    std::vector<std::int32_t> heights(10 + extra, 0);
    std::vector<std::pair<std::int64_t, std::int32_t>> extremes;
    for (int k = 0; k < 10 + extra; ++k) extremes.push_back({kTideMidnight + k * kTideHour, k});
    std::vector<std::pair<std::int16_t, std::int8_t>> currents(10 + extra, {60, 0});
    DuzTideStationStruct r = StationRecord();
    r.IntervalPredictionsIndex = w.blobs->Add(StationIntervalBlob(kTideMidnight, kTideHour, heights));
    r.ExtremePredictionsIndex = w.blobs->Add(StationExtremesBlob(extremes));
    r.CurrentPredictionsIndex = w.blobs->Add(StationCurrentBlob(kTideMidnight, currents));
    r.SunEventsIndex = w.blobs->Add(StationRiseSetBlob(kTideMidnight, 10 + extra));
    r.MoonEventsIndex = w.blobs->Add(StationRiseSetBlob(kTideMidnight, 10 + extra));
    w.Load({r});
    return stationMemorySize(w.reader->ReadTideStation(0));
  };
  // Subtracting the two costs cancels everything that does not grow with the records. What remains
  // is five extra records in each series, at 1 byte for a height, 4 for an extreme, 4 for a
  // current event and 2 each for sun and moon: 5 x 13 = 65 bytes.
  EXPECT_EQ(costWith(5) - costWith(0), 5u * (1 + 4 + 4 + 2 + 2));
  // A null station costs nothing, so the size function has to test the pointer before it looks at
  // any series.
  EXPECT_EQ(stationMemorySize(DuzTideStationPtr()), 0u);
  auto bare = DuzTideStationPtr::create();
  const std::size_t plain = stationMemorySize(bare);
  bare->m_datum = DuzTideStationDatumPtr::create();
  EXPECT_EQ(stationMemorySize(bare), plain + sizeof(DuzTideStationDatum));
}

TEST(DuzTideStationReader, AnUnknownEncodingThrowsAndCachesNothing) {
  ReaderWorld w;
  DuzTideStationStruct bad = StationRecord();
  bad.CurrentPredictionsIndex = w.blobs->Add(StationCurrentBlob(kTideMidnight, {{0, 20}}, 9));
  DuzTideStationStruct shortBlob = StationRecord();
  shortBlob.CurrentPredictionsIndex = w.blobs->Add(QByteArray(10, '\x06'));
  w.Load({bad, shortBlob});
  EXPECT_EQ(ThrownText([&] { w.reader->ReadTideStation(0); }), "engine: can't understand encoding");
  EXPECT_EQ(ThrownText([&] {
              w.reader->ReadTideStation(0, DuzDateTime(kTideMidnight), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
            }),
            "engine: can't understand encoding");
  // The exception leaves the read before anything is stored, so a failed build leaves neither an
  // entry nor a cost behind, and the next read tries again and throws again.
  EXPECT_FALSE(w.reader->IsCached(0));
  EXPECT_EQ(w.reader->CachedCost(), 0);
  // A 10-byte current blob: the station is built without currents.
  const DuzTideStationPtr s = w.reader->ReadTideStation(1);
  // A blob too short to be a series is treated as a missing one, unlike an unknown encoding, which
  // throws. The station is still usable and is cached like any other.
  EXPECT_TRUE(s->m_tideCurrentPredictor.isNull());
  EXPECT_TRUE(w.reader->IsCached(1));
}

// ---- From a chart file -------------------------------------------------------------

namespace {

// A chart whose tide chain holds the python `blocks` (block id, payload) in order.
std::string TideChart(const std::string& blocks, const std::string& name, int version = 12) {
  // The result is Python source, not a chart: `blocks` is pasted in as an expression and evaluated
  // when the script runs. It can therefore use names such as `stations` or `texts`, provided the
  // script defines them earlier. Several of these pieces can be joined to save several charts from
  // one script.
  return "c = K.Chart(segment_size=1 << 20, header_fields={'Version': " + std::to_string(version) +
         "})\n"
         "c.add(1024, b'info')\n"
         "for bid, payload in " +
         blocks + ":\n    c.add(bid, payload)\nsave(c, '" + name + "')\n";
}

// A station record for python: ids, name, reference, lat, lon, then the
// five series indices.
const char* kStationPy =
    "def station(ident, name, ref, lat, lon, iv=0xFFFFFFFF, ex=0xFFFFFFFF, cu=0xFFFFFFFF, mo=0xFFFFFFFF, "
    "su=0xFFFFFFFF, size=64):\n"
    "    return struct.pack('<iIIIddHHIIIIII4x', size, ident, name, ref, lat, lon, 0, 0, 0xFFFFFFFF, iv, ex, cu, mo, "
    "su)\n"
    "def dic(entries, lang=0):\n"
    "    return R.dictionary_payload(entries, language=lang)\n";

// Takes the same route as a real chart: the header gives the offset of the tide chain, and the
// file source walks the chain from there. Exceptions raised on the way are passed on, which the
// tests of broken charts rely on. The source handle is local, so callers use the reader after it
// has gone out of scope.
DuzTideStationReaderPtr ReaderOf(const duz_test::ChartFolder& charts, const std::string& name) {
  const auto source = DuzFileSourceFile::Create(duz_test::Q(charts.file(name)));
  DuzFileHeaderStruct header;
  source->GetFileHeader(&header, sizeof(header));
  return source->GetTideStationReader(header.TidesAndCurrentsOffset);
}

}  // namespace

TEST(DuzTideStationReaderFile, TheChartsStationsWithTheirTextsAndSeries) {
  duz_test::ChartFolder charts;
  bool ok = false;
  const QByteArray blob = StationCurrentBlob(kTideMidnight, {{0, 20}, {180, 0}, {180, -30}});
  // One script writes seven charts that share the same dictionaries and records and differ in the
  // order, number or presence of their blocks. The second station names blob 1, since entry 0 of
  // the blob dictionary is empty, and takes the first station's id text, entry 0, as its
  // reference.
  charts.Write(std::string(kStationPy) + "blob = bytes.fromhex('" + blob.toHex().toStdString() +
                   "')\n"
                   "texts = dic(['8723214', 'Virginia Key', 'Miami Harbor'])\n"
                   "stations = station(0, 1, 0xFFFFFFFF, 25.73, -80.16) + station(2, 2, 0, 25.77, -80.13, cu=1)\n" +
                   TideChart("[(2305, stations), (2304, dic(['old'], 1)), (2304, texts), (2306, dic([b'', blob]))]",
                             "tides.duz") +
                   TideChart("[(2305, stations), (2304, texts), (2306, dic([b'', blob]))]", "old.duz", 7) +
                   TideChart("[(2305, stations + b'x' * 10), (2304, texts), (2306, dic([b'', blob])),"
                             " (2305, station(1, 1, 0, 1.0, 2.0)), (2304, dic(['x', 'later'])), (2306, dic([]))]",
                             "twice.duz") +
                   TideChart("[(2304, texts), (2305, stations), (2306, dic([b'', blob]))]", "before.duz") +
                   TideChart("[(2305, stations), (2304, texts)]", "noblobs.duz") +
                   TideChart("[(2305, b'short'), (2304, texts), (2306, dic([]))]", "short.duz") +
                   TideChart("[(2304, texts)]", "nostations.duz"),
               &ok);
  ASSERT_TRUE(ok);
  const DuzTideStationReaderPtr reader = ReaderOf(charts, "tides.duz");
  ASSERT_FALSE(reader.isNull());
  ASSERT_EQ(reader->m_count, 2);
  const DuzTideStationPtr first = reader->ReadTideStation(0);
  EXPECT_EQ(first->m_id.toStdString(), "8723214");
  EXPECT_EQ(first->m_name.toStdString(), "Virginia Key");
  EXPECT_TRUE(first->m_referenceID.isEmpty());
  EXPECT_DOUBLE_EQ(first->m_location.lat, 25.73);
  EXPECT_TRUE(first->m_tideCurrentPredictor.isNull());
  const DuzTideStationPtr second = reader->ReadTideStation(1);
  // The dictionary of language 0 after one of language 1.
  EXPECT_EQ(second->m_name.toStdString(), "Miami Harbor");
  EXPECT_EQ(second->m_referenceID.toStdString(), "8723214");
  ASSERT_FALSE(second->m_tideCurrentPredictor.isNull());
  EXPECT_EQ(second->m_tideCurrentPredictor->PredictionCount(), 3);
  // Files before version 8 have no reader.
  EXPECT_TRUE(ReaderOf(charts, "old.duz").isNull());
  // A later station block replaces the earlier one and its dictionaries.
  const DuzTideStationReaderPtr twice = ReaderOf(charts, "twice.duz");
  ASSERT_EQ(twice->m_count, 1);
  // The later record has name index 1, which is "later" in its own dictionary but "Virginia Key"
  // in the earlier one. The text therefore shows that the dictionaries were replaced together with
  // the stations.
  EXPECT_EQ(twice->ReadTideStation(0)->m_name.toStdString(), "later");
  // Dictionaries only before the station block, or no blob dictionary.
  EXPECT_EQ(duz_test::ThrownBy([&] { ReaderOf(charts, "before.duz"); }), "Dictionary not found");
  EXPECT_EQ(duz_test::ThrownBy([&] { ReaderOf(charts, "noblobs.duz"); }), "Dictionary not found");
  // This chart has both dictionaries after its station block, so a missing dictionary cannot be
  // what stops it. The error is the reader's own refusal of a five-byte payload, passed on through
  // the file source.
  EXPECT_EQ(TideThrownBy([&] { ReaderOf(charts, "short.duz"); }), "tide: Error reading tide station struct.");
  // No station block: a reader without stations.
  const DuzTideStationReaderPtr none = ReaderOf(charts, "nostations.duz");
  // A chart of a current version without stations still gets a reader, with a count of 0, whereas
  // the version 7 chart above gets a null pointer. Code that asks the file source directly has to
  // handle both.
  ASSERT_FALSE(none.isNull());
  EXPECT_EQ(none->m_count, 0);
}

TEST(DuzTideStationReaderFile, TheChartObjectAnswersThroughItsReader) {
  duz_test::ChartFolder charts;
  bool ok = false;
  // A chart with its dictionary (the chart object needs one) and tides, and
  // the same of version 7, which has no tides.
  const std::string tides =
      "[(3, dic(['w'])), (2305, stations), (2304, texts), (2306, dic([b'', b'']))]";
  charts.Write(std::string(kStationPy) +
                   "texts = dic(['8723214', 'Virginia Key', 'Miami Harbor'])\n"
                   "stations = station(0, 1, 0xFFFFFFFF, 25.73, -80.16) + station(2, 2, 0, 25.77, -80.13)\n" +
                   TideChart(tides, "chart.duz") + TideChart(tides, "old.duz", 7),
               &ok);
  ASSERT_TRUE(ok);
  const DuzFilePtr chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts.file("chart.duz"))));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->GetTideStationCount(), 2);
  EXPECT_EQ(chart->GetTideStation(1)->m_name.toStdString(), "Miami Harbor");
  EXPECT_EQ(chart->GetTideStation(0, DuzDateTime(kTideMidnight), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay))
                ->m_name.toStdString(),
            "Virginia Key");
  for (const int index : {-1, 2}) {
    EXPECT_EQ(TideThrownBy([&] { chart->GetTideStation(index); }), "tide: Station index out of range.") << index;
  }
  const DuzFilePtr old = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts.file("old.duz"))));
  ASSERT_TRUE(old);
  // The version 7 chart contains the same tide blocks, but its file source gives no reader. The
  // chart object hides this from its callers: it reports 0 stations, and both forms of
  // GetTideStation throw the usual out-of-range error instead of using a null reader.
  EXPECT_EQ(old->GetTideStationCount(), 0);
  EXPECT_EQ(TideThrownBy([&] { old->GetTideStation(0); }), "tide: Station index out of range.");
  EXPECT_EQ(TideThrownBy([&] {
              old->GetTideStation(0, DuzDateTime(kTideMidnight), DuzTimeSpan(kTideDay), DuzTimeSpan(kTideDay));
            }),
            "tide: Station index out of range.");
}
