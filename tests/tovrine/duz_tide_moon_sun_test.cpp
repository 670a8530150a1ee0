// Sun and moon rise and set, and the chart's moon phases, from hand-made
// blobs and from charts our writer makes.
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzMoonPhasePredictor.h"
#include "tovrine/DuzMoonSunPredictor.h"

#include "duz_chart_writer.h"
#include "duz_tide_blobs.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

using namespace DuzLib;
using duz_tide_test::Bytes;
using duz_tide_test::MoonSunHeader;
using duz_tide_test::TideThrownBy;

// Most series below start here. The time of day matters for the tests that reckon the noon of the
// next day from it.
constexpr Int64 kRise = 1718862000000;  // 2024-06-20 05:40 UTC
constexpr Int64 kDayMs = 86400000;

// Holds just the time and kind of an event, and the defaulted comparison lets whole walks be
// compared as vectors.
struct Event {
  Int64 at;
  DuzMoonSunEventFlags kind;
  bool operator==(const Event&) const = default;
};

// Serves both predictors, as they share the same walk. It begins with GetFirst, so an earlier
// position does not matter, but a phase predictor without a series must not be passed in, because
// its GetFirst throws.
template <typename P>
std::vector<Event> WalkAll(P& p) {
  std::vector<Event> out;
  for (auto e = p.GetFirst(); e.m_isValid; e = p.GetNext()) out.push_back({e.m_dateTime.MSecsSinceEpoch(), e.m_flags});
  return out;
}

// A record changes the running gap by record * deltaFactor - positiveDeltaFactor, and the gap is
// then added to the time. The gap starts at 0, so the first record here sets it: 55200 * 2000 -
// 60000000 = 50400000 ms, or 14 h. The third gives 28200 * 2000 - 60000000 = -3600000 ms, which
// shortens it to 13 h.
TEST(DuzMoonSun, NRecordsGiveNPlusOneEvents) {
  MoonSunHeader h;
  h.start = kRise;
  h.deltaFactor = 2000;
  h.positiveDeltaFactor = 60000000;  // records of 30000 keep the gap as it is
  // Gaps: +14 h, then the same, then 1 h shorter, then the same.
  const auto p = DuzMoonSunPredictor::Create(h.bytes().u16(30000 + 25200).u16(30000).u16(30000 - 1800).u16(30000).get());
  // The count is that of the records; the start event from the header comes on top, which makes
  // five events.
  EXPECT_EQ(p->PredictionCount(), 4);
  EXPECT_FALSE(p->GetNext().m_isValid);  // no walk begun yet
  const std::vector<Event> expect{
      {kRise, DuzMoonSunEventFlags_Rise},
      {kRise + 50400000, DuzMoonSunEventFlags_Set},
      {kRise + 2 * 50400000, DuzMoonSunEventFlags_Rise},
      {kRise + 2 * 50400000 + 46800000, DuzMoonSunEventFlags_Set},
      {kRise + 2 * 50400000 + 2 * 46800000, DuzMoonSunEventFlags_Rise},
  };
  EXPECT_EQ(WalkAll(*p), expect);
  EXPECT_FALSE(p->GetNext().m_isValid);  // stays at the end
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(expect.back().at));
  EXPECT_EQ(p->FirstPredictionDateTime(), DuzDateTime(kRise));
  // First after: at an event's time that event, after the last invalid.
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(expect[2].at)).m_dateTime, DuzDateTime(expect[2].at));
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(expect[2].at + 1)).m_dateTime, DuzDateTime(expect[3].at));
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(0)).m_dateTime, DuzDateTime(kRise));
  // The last event can be found by a search as well; only a time after it is refused.
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(expect[4].at)).m_flags, DuzMoonSunEventFlags_Rise);
  EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(expect[4].at + 1)).m_isValid);
}

// A record of 0xFFFF is not a change of the gap but stands for a day without a rise or set. Its
// kind follows from the event before: after a rise or up it is AlwaysUp, after a set or down
// AlwaysDown. The next event then ends that state with a set or a rise.
TEST(DuzMoonSun, DayWithoutEventIsNoonNextDay) {
  const struct {
    std::uint32_t first;
    DuzMoonSunEventFlags missing;  // kind of the 0xFFFF event
    DuzMoonSunEventFlags after;    // kind of the event after it
  } cases[] = {
      {DuzTidePredictionsFlags_FirstRise, DuzMoonSunEventFlags_AlwaysUp, DuzMoonSunEventFlags_Set},
      {DuzTidePredictionsFlags_FirstSet, DuzMoonSunEventFlags_AlwaysDown, DuzMoonSunEventFlags_Rise},
      {DuzTidePredictionsFlags_FirstUp, DuzMoonSunEventFlags_AlwaysUp, DuzMoonSunEventFlags_Set},
      {DuzTidePredictionsFlags_FirstDown, DuzMoonSunEventFlags_AlwaysDown, DuzMoonSunEventFlags_Rise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    MoonSunHeader h;
    h.flags = c.first;
    h.start = kRise;
    h.deltaFactor = 60000;
    // With nothing subtracted, the record of 60 adds 60 * 60000 ms, exactly one hour, to the gap.
    h.positiveDeltaFactor = 0;
    const auto p = DuzMoonSunPredictor::Create(h.bytes().u16(0xFFFF).u16(60).get());
    const auto all = WalkAll(*p);
    // Stops here if the walk has another length, since the lines below index into it.
    ASSERT_EQ(all.size(), 3u);
    // 2024-06-21 12:00 UTC: the day after the event's UTC date, at noon.
    constexpr Int64 kNoon = 1718971200000;
    EXPECT_EQ(all[1], (Event{kNoon, c.missing}));
    // The running interval became the distance to that noon; one more hour.
    EXPECT_EQ(all[2], (Event{kNoon + (kNoon - kRise) + 3600000, c.after}));
    EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(all[2].at));
  }
}

// The noon is reckoned from the UTC day number, which has to be rounded down. For -1 ms the day is
// -1 and the noon that of day 0, 43200000. Rounding toward zero would take the day as 0 and answer
// 129600000, a day too late.
TEST(DuzMoonSun, NoonRuleAtDayBoundsAndBefore1970) {
  const struct {
    Int64 at, noon;
  } cases[] = {
      {0, 129600000},
      {kDayMs - 1, 129600000},
      {kDayMs, kDayMs + 129600000},
      {-1, 43200000},  // 1969-12-31 23:59:59.999: noon of 1970-01-01
      {-kDayMs, 43200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    MoonSunHeader h;
    h.start = c.at;
    const auto p = DuzMoonSunPredictor::Create(h.bytes().u16(0xFFFF).get());
    p->GetFirst();
    // The only record is 0xFFFF, so the first step gives the noon itself.
    EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(c.noon));
  }
}

// The next day's noon has to be noon in UTC. The zones lie on both sides of it, so a calculation
// in local time would give another instant.
TEST(DuzMoonSun, ZoneOfTheProcessDoesNotMatter) {
  const char* old = std::getenv("TZ");
  // Copied before the first setenv, which may overwrite the text that getenv points to. Afterwards
  // the pointer is only compared with null.
  const std::string saved = old != nullptr ? old : "";
  for (const char* zone : {"UTC", "Pacific/Auckland", "America/St_Johns"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ::tzset();
    MoonSunHeader h;
    h.start = kRise;
    const auto p = DuzMoonSunPredictor::Create(h.bytes().u16(0xFFFF).get());
    p->GetFirst();
    // A check that does not end the test on failure, so the zone is put back below in either case.
    EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(1718971200000));
  }
  // Later tests in the same process would otherwise run in the last zone of the list. An unset TZ
  // is not the same as an empty one, so the two cases are restored differently.
  if (old != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// Makes the payload of a phase table: the sun and moon header with another encoding, then the
// records. With these factors a record of 10000 + n lengthens the gap by n seconds.
QByteArray PhaseBlock(std::uint32_t flags, std::initializer_list<int> records, Int64 start = kRise) {
  MoonSunHeader h;
  h.encoding = DuzTideEncoding_MoonPhase001;
  h.flags = flags;
  h.start = start;
  h.deltaFactor = 1000;
  h.positiveDeltaFactor = 10000000;  // records of 10000 keep the gap
  h.headerSize = 7;                   // not consulted in the block
  Bytes b = h.bytes();
  // Taking the records as int lets callers write sums in the list; each has to fit in 16 unsigned
  // bits.
  for (int r : records) b.u16(static_cast<std::uint16_t>(r));
  return b.get();
}

// A phase predictor is created empty and gets its series from a block, as it does when a chart is
// read.
DuzMoonPhasePredictorPtr PhasesOf(const QByteArray& payload) {
  const auto p = DuzMoonPhasePredictor::Create();
  EXPECT_TRUE(p->ProcessBlock(DuzBlockPtr::create(payload, DuzBlockId_MoonPhaseTable, DuzBlockFlags_None, 0), 0, {}));
  return p;
}

// The flag picks where in the cycle of four the series starts, and each event moves on by one,
// from the third quarter back to new moon. The four rounds together cover each start and each
// change.
TEST(DuzMoonPhases, CycleFromEachFirstPhase) {
  const DuzMoonSunEventFlags cycle[] = {DuzMoonSunEventFlags_New, DuzMoonSunEventFlags_FirstQuarter,
                                        DuzMoonSunEventFlags_Full, DuzMoonSunEventFlags_ThirdQuarter};
  const std::uint32_t flags[] = {DuzTidePredictionsFlags_FirstNew, DuzTidePredictionsFlags_FirstFirstQuarter,
                                 DuzTidePredictionsFlags_FirstFull, DuzTidePredictionsFlags_FirstThirdQuarter};
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    // 0xFFFF is an ordinary record here: 55535 s more gap.
    const auto p = PhasesOf(PhaseBlock(flags[f], {10000 + 10631, 10000, 10000, 0xFFFF}));
    const auto all = WalkAll(*p);
    ASSERT_EQ(all.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(all[k].kind, cycle[(f + k) % 4]);
    const Int64 gap = 10631 * 1000LL;
    EXPECT_EQ(all[1].at, kRise + gap);
    EXPECT_EQ(all[3].at, kRise + 3 * gap);
    EXPECT_EQ(all[4].at, kRise + 4 * gap + (0xFFFF - 10000) * 1000LL);
    EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(all[4].at));
  }
  // From Full: Full, ThirdQuarter, New, FirstQuarter, Full.
  const auto full = PhasesOf(PhaseBlock(DuzTidePredictionsFlags_FirstFull | DuzTidePredictionsFlags_FirstThirdQuarter,
                                        {10000, 10000, 10000, 10000}));
  std::vector<DuzMoonSunEventFlags> kinds;
  for (const auto& e : WalkAll(*full)) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<DuzMoonSunEventFlags>{DuzMoonSunEventFlags_Full, DuzMoonSunEventFlags_ThirdQuarter,
                                                      DuzMoonSunEventFlags_New, DuzMoonSunEventFlags_FirstQuarter,
                                                      DuzMoonSunEventFlags_Full}));
}

TEST(DuzMoonPhases, EmptyPredictorAndLaterBlocks) {
  const auto p = DuzMoonPhasePredictor::Create();
  EXPECT_EQ(p->PredictionCount(), 0);
  // Without a series there is no first phase to name, so GetFirst throws, while GetNext merely
  // returns an invalid event.
  EXPECT_EQ(duz_test::ThrownBy([&] { p->GetFirst(); }), "no first phase for moon?");
  EXPECT_FALSE(p->GetNext().m_isValid);
  EXPECT_TRUE(p->CheckBlockId(DuzBlockId_MoonPhaseTable));
  // The ids just below and above the phase table's own, and both ends of the 16-bit range, must be
  // turned down.
  for (int id : {2304, 2305, 2306, 2308, 0, 65535}) EXPECT_FALSE(p->CheckBlockId(static_cast<DuzBlockId>(id)));
  // A later block replaces the series and the walk on it.
  p->ProcessBlock(DuzBlockPtr::create(PhaseBlock(DuzTidePredictionsFlags_FirstNew, {10000, 10000}), DuzBlockId_MoonPhaseTable,
                                      DuzBlockFlags_None, 0),
                  0, {});
  EXPECT_EQ(p->PredictionCount(), 2);
  p->GetFirst();
  // Leaves the walk in the middle of the first series, so that the second block has an old
  // position to clear.
  p->GetNext();
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kRise));  // gap of 0 each time
  p->ProcessBlock(DuzBlockPtr::create(PhaseBlock(DuzTidePredictionsFlags_FirstFull, {10001}, 5), DuzBlockId_MoonPhaseTable,
                                      DuzBlockFlags_None, 0),
                  0, {});
  EXPECT_EQ(p->PredictionCount(), 1);
  // The new series has an event after its first, yet GetNext gives none: the old position is gone
  // and the walk has to begin again with GetFirst.
  EXPECT_FALSE(p->GetNext().m_isValid);
  // The one record of 10001 makes a gap of 1000 ms, counted from the new start at 5.
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(5 + 1000));
  EXPECT_EQ(p->GetFirst().m_flags, DuzMoonSunEventFlags_Full);
  // A refused block leaves what was held.
  EXPECT_EQ(TideThrownBy([&] {
              // One byte less than the 32 of the header, so the block is refused before anything
              // of it can be used.
              p->ProcessBlock(DuzBlockPtr::create(QByteArray(31, '\0'), DuzBlockId_MoonPhaseTable, DuzBlockFlags_None, 0),
                              0, {});
            }),
            "tide: Error reading sun/moon header struct.");
  EXPECT_EQ(p->PredictionCount(), 1);
  EXPECT_EQ(p->GetFirst().m_dateTime, DuzDateTime(5));
  // This header is long enough to be read and fails only on its encoding. Its start of 77 would
  // show up below, in place of 5, if the held series were changed before that check.
  MoonSunHeader riseSet;  // a sun series' header in the phase table's place
  riseSet.start = 77;
  EXPECT_EQ(TideThrownBy([&] {
              p->ProcessBlock(DuzBlockPtr::create(riseSet.bytes().u16(1).get(), DuzBlockId_MoonPhaseTable,
                                                  DuzBlockFlags_None, 0),
                              0, {});
            }),
            "engine: can't understand encoding");
  EXPECT_EQ(p->PredictionCount(), 1);
  EXPECT_EQ(p->GetFirst().m_dateTime, DuzDateTime(5));
  EXPECT_EQ(p->GetFirst().m_flags, DuzMoonSunEventFlags_Full);
}

// ---- Through the chart file --------------------------------------------------------

struct PhaseChart {
  duz_test::ChartFolder folder;
  Int64 tides = 0;
};

// A chart with the tide chain's blocks given as python expressions of their
// payloads (`phase(first, start, records)` makes a 2307 payload).
std::unique_ptr<PhaseChart> WritePhaseChart(const std::string& blocks, int version = 12) {
  auto chart = std::make_unique<PhaseChart>();
  bool ok = false;
  // The script's phase helper packs a 32-byte header with encoding 5 and factors under which a
  // record of 10000 keeps the gap, as 10000 * 60000 = 600000000. A compressed body gets its length
  // in 4 big-endian bytes in front, as qCompress writes it, and flag bit 1.
  const auto w = duz_test::Words(chart->folder.Write(
      "def phase(first, start, records, compressed=False):\n"
      "    body = b''.join(struct.pack('<H', r) for r in records)\n"
      "    flags = first | (1 if compressed else 0)\n"
      "    if compressed: body = len(body).to_bytes(4, 'big') + zlib.compress(body)\n"
      "    return struct.pack('<HHIqqi4x', 32, 5, flags, start, 600000000, 60000) + body\n"
      "c = K.Chart(segment_size=1 << 20, header_fields={'Version': " +
          std::to_string(version) +
          "})\n"
          "c.add(3, R.dictionary_payload(['x'], 0))\n"
          "blocks = [" +
          blocks +
          "]\n"
          "first = None\n"
          "for bid, payload in blocks:\n"
          "    b = c.add(bid, payload)\n"
          "    first = b.offset if first is None else first\n"
          "save(c, 'tides.duz')\n"
          "print('tides', first if first is not None else 0)\n",
      &ok));
  EXPECT_TRUE(ok);
  // The script prints the offset of the first block of the list, or 0 for an empty list.
  chart->tides = duz_test::At(w, "tides");
  return chart;
}

// A chart without a phase table gives an empty predictor and not a null one, both for a real chain
// and for offset 0. Callers therefore have to look at PredictionCount before GetFirst, which
// throws.
TEST(DuzMoonPhases, ChartWithoutPhaseBlock) {
  const auto chart = WritePhaseChart("(2304, R.dictionary_payload(['a'], 0))");
  const auto source = DuzFileSourceFile::Create(duz_test::Q(chart->folder.file("tides.duz")));
  for (Int64 offset : {chart->tides, Int64{0}}) {
    const auto phases = source->GetMoonPhases(offset);
    ASSERT_FALSE(phases.isNull());
    EXPECT_EQ(phases->PredictionCount(), 0);
    EXPECT_EQ(duz_test::ThrownBy([&] { phases->GetFirst(); }), "no first phase for moon?");
  }
}

// Two phase tables stand in one chain with other blocks between and after them. The later one,
// which is compressed, must replace the earlier one, and the other blocks must not disturb it.
TEST(DuzMoonPhases, LastPhaseBlockOfTheChainCounts) {
  const auto chart = WritePhaseChart(
      "(2307, phase(128, 1000, [10000, 10000])), (2305, b'\\0' * 64), "
      "(2307, phase(512, 2000, [10001, 10001, 10001], compressed=True)), (2306, R.dictionary_payload(['b'], 0))");
  const auto source = DuzFileSourceFile::Create(duz_test::Q(chart->folder.file("tides.duz")));
  const auto phases = source->GetMoonPhases(chart->tides);
  ASSERT_FALSE(phases.isNull());
  EXPECT_EQ(phases->PredictionCount(), 3);
  const auto all = WalkAll(*phases);
  // Each record of 10001 lengthens the gap by 60000 ms, so the gaps are 60000, 120000 and 180000.
  const std::vector<Event> expect{{2000, DuzMoonSunEventFlags_Full},
                                  {2000 + 60000, DuzMoonSunEventFlags_ThirdQuarter},
                                  {2000 + 60000 + 120000, DuzMoonSunEventFlags_New},
                                  {2000 + 60000 + 120000 + 180000, DuzMoonSunEventFlags_FirstQuarter}};
  EXPECT_EQ(all, expect);
}

// The same chain is written under both versions, so only the version number decides: 7 gives a
// null pointer and 8 a predictor with its one record.
TEST(DuzMoonPhases, ChartBeforeVersion8HasNone) {
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    const auto chart = WritePhaseChart("(2307, phase(128, 1000, [10000]))", version);
    const auto source = DuzFileSourceFile::Create(duz_test::Q(chart->folder.file("tides.duz")));
    const auto phases = source->GetMoonPhases(chart->tides);
    EXPECT_EQ(phases.isNull(), version < 8);
    // The -1 stands for the null pointer, which must not be followed for its count.
    EXPECT_EQ(phases.isNull() ? -1 : phases->PredictionCount(), version < 8 ? -1 : 1);
  }
}

// The header is whole but names encoding 4 where a phase table needs 5. The error must reach the
// caller of GetMoonPhases and not turn into an empty predictor, which would look like a chart
// without phases.
TEST(DuzMoonPhases, BadBlockInTheChainPassesToTheCaller) {
  const auto chart = WritePhaseChart("(2307, struct.pack('<HHIqqi4x', 32, 4, 128, 0, 0, 1))");
  const auto source = DuzFileSourceFile::Create(duz_test::Q(chart->folder.file("tides.duz")));
  EXPECT_EQ(duz_test::ThrownBy([&] { source->GetMoonPhases(chart->tides); }), "can't understand encoding");
}

}  // namespace
