// The tide chain's bytes as the predictors read them (hand-made blobs), and
// the current series with the slacks its walk inserts.
#include "tovrine/DuzMoonPhasePredictor.h"
#include "tovrine/DuzMoonSunPredictor.h"
#include "tovrine/DuzTideCurrentPredictor.h"
#include "tovrine/DuzTideExtremesPredictor.h"
#include "tovrine/DuzTideIntervalPredictor.h"

#include "duz_chart_writer.h"
#include "duz_tide_blobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace DuzLib;
using duz_tide_test::Bytes;
using duz_tide_test::CurrentHeader;
using duz_tide_test::MoonSunHeader;
using duz_tide_test::TideHeader;
using duz_tide_test::TideThrownBy;

constexpr Int64 kT0 = 1700000000000;  // 2023-11-14 22:13:20 UTC

// Builds a header followed by 4-byte records: a 16-bit interval since the previous event, a signed
// speed byte and a zero byte. With the default interval factor of 60000 ms the intervals are
// minutes. Values that do not fit their field are cut by the casts.
QByteArray CurrentBlob(std::initializer_list<std::pair<int, int>> records, CurrentHeader h = {}) {
  // A start of 0 counts as not set and becomes kT0, so this helper cannot build a series that
  // starts at 0.
  h.start = h.start == 0 ? kT0 : h.start;
  Bytes b = h.bytes();
  for (const auto& [interval, speed] : records) b.i16(static_cast<Int16>(interval)).i8(static_cast<sbyte>(speed)).u8(0);
  return b.get();
}

// ---- The format ------------------------------------------------------------------

TEST(DuzTideFormat, StationOf52BytesHasNoSunOrMoon) {
  Bytes b;
  // These fields fill exactly 52 bytes: four of 4, two of 8, two of 2 and four more of 4. The sun
  // and moon indices written next lie beyond the short record.
  b.i32(52).u32(1).u32(2).u32(0xFFFFFFFF).f64(50.5).f64(-1.25).u16(0).u16(0).u32(7).u32(10).u32(11).u32(12);
  b.u32(13).u32(14).zeros(4);  // what a 64-byte record would say of its sun and moon
  ASSERT_EQ(b.size(), 64);
  // The size passed in decides how much is read, not the record's first field: both readings see
  // 52 there, but the one given 64 also takes the two last indices. In the short reading those
  // indices are 0xFFFFFFFF, although 13 and 14 follow in the buffer.
  const DuzTideStationStruct s(duz_test::OpenBuffer(b.get()), 52);
  EXPECT_EQ(s.ExtremePredictionsIndex, 11u);
  EXPECT_EQ(s.CurrentPredictionsIndex, 12u);
  EXPECT_EQ(s.MoonEventsIndex, 0xFFFFFFFFu);
  EXPECT_EQ(s.SunEventsIndex, 0xFFFFFFFFu);
  const DuzTideStationStruct whole(duz_test::OpenBuffer(b.get()), 64);
  EXPECT_EQ(whole.MoonEventsIndex, 13u);
  EXPECT_EQ(whole.SunEventsIndex, 14u);
}

// The sign of the speed byte gives the direction, and both 0 and 63 mean slack with speed 0. So 62
// and 64 are floods around a gap, and -63 is an ordinary ebb. The unit count is the magnitude, and
// -128 gives 128, which a signed byte could not hold. Knots are units divided by the header's
// speed factor: 63 / 10 = 6.3.
TEST(DuzTideFormat, SpeedsOfRecordsDecode) {
  const struct {
    int speed;
    DuzTideCurrentFlags flags;
    int units;
    float knots;
  } cases[] = {
      {63, DuzTideCurrentFlags_Slack, 0, 0.0f},   {0, DuzTideCurrentFlags_Slack, 0, 0.0f},
      {-63, DuzTideCurrentFlags_Ebb, 63, 6.3f},   {62, DuzTideCurrentFlags_Flood, 62, 6.2f},
      {64, DuzTideCurrentFlags_Flood, 64, 6.4f},  {1, DuzTideCurrentFlags_Flood, 1, 0.1f},
      {-1, DuzTideCurrentFlags_Ebb, 1, 0.1f},     {-128, DuzTideCurrentFlags_Ebb, 128, 12.8f},
      {127, DuzTideCurrentFlags_Flood, 127, 12.7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, c.speed}}));
    const DuzTideCurrentPrediction e = p->GetFirst();
    EXPECT_TRUE(e.m_isValid);
    EXPECT_EQ(e.m_flags, c.flags);
    EXPECT_EQ(e.m_speed, c.units);
    EXPECT_FLOAT_EQ(e.m_knots, c.knots);
  }
}

TEST(DuzTideFormat, SpeedFactorOfZeroGivesNoKnots) {
  CurrentHeader h;
  // With no factor to divide by, the knots are 0 while the raw units stay readable.
  h.speedFactor = 0;
  const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 20}, {10, -20}}, h));
  const auto e = p->GetFirst();
  EXPECT_EQ(e.m_speed, 20);
  EXPECT_EQ(e.m_knots, 0.0f);
}

// The tide and current headers take 48 bytes and the sun and moon header 32, so the cut blobs have
// 47 or 31 bytes. A header alone, without records, is accepted. The "tide: " prefix shows that the
// more specific exception type was thrown, as TideThrownBy tries it first.
TEST(DuzTideFormat, BlobOneByteShortOfItsHeaderThrowsItsText) {
  const QByteArray tide = TideHeader{}.bytes().get();
  TideHeader interval;
  interval.encoding = DuzTideEncoding_Interval001;
  interval.interval = 360000;
  const QByteArray current = CurrentHeader{}.bytes().get();
  const QByteArray sun = MoonSunHeader{}.bytes().get();
  const struct {
    const char* name;
    std::function<void(const QByteArray&)> build;
    QByteArray blob;
    const char* text;
  } cases[] = {
      {"extremes", [](const QByteArray& b) { DuzTideExtremesPredictor::Create(b); }, tide,
       "tide: Error reading tide prediction header struct."},
      {"interval", [](const QByteArray& b) { DuzTideIntervalPredictor::Create(b); }, interval.bytes().get(),
       "tide: Error reading tide prediction header struct."},
      {"interval window",
       [](const QByteArray& b) { DuzTideIntervalPredictor::Create(b, DuzDateTime(kT0), DuzTimeSpan(1), DuzTimeSpan(1)); },
       interval.bytes().get(), "tide: Error reading tide prediction header struct."},
      {"current", [](const QByteArray& b) { DuzTideCurrentPredictor::Create(b); }, current,
       "tide: Error reading current prediction header struct."},
      {"current window",
       [](const QByteArray& b) { DuzTideCurrentPredictor::Create(b, DuzDateTime(kT0), DuzTimeSpan(1), DuzTimeSpan(1)); },
       current, "tide: Error reading current prediction header struct."},
      {"sun", [](const QByteArray& b) { DuzMoonSunPredictor::Create(b); }, sun, "tide: Error reading sun/moon header struct."},
      {"phases",
       [](const QByteArray& b) {
         // The phase predictor is created empty and meets its header in ProcessBlock, so that is
         // the call which throws.
         DuzMoonPhasePredictor::Create()->ProcessBlock(DuzBlockPtr::create(b, DuzBlockId_MoonPhaseTable, DuzBlockFlags_None, 0),
                                                       0, {});
       },
       [] {
         // Moon phases use the same header layout as sunrise and sunset, and with it the same
         // error text.
         MoonSunHeader h;
         h.encoding = DuzTideEncoding_MoonPhase001;
         return h.bytes().get();
       }(),
       "tide: Error reading sun/moon header struct."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TideThrownBy([&] { c.build(c.blob.left(c.blob.size() - 1)); }), c.text);
    EXPECT_EQ(TideThrownBy([&] { c.build(c.blob); }), "(nothing thrown)");
    // A single byte does not even hold the header size field, and must end in the same error.
    EXPECT_EQ(TideThrownBy([&] { c.build(c.blob.left(1)); }), c.text);
  }
  // An empty blob is no series at all.
  EXPECT_TRUE(DuzTideExtremesPredictor::Create(QByteArray()).isNull());
  // An empty blob yields a null pointer instead of an exception, so a caller has to test the
  // pointer before using the series.
  EXPECT_TRUE(DuzTideIntervalPredictor::Create(QByteArray()).isNull());
  EXPECT_TRUE(DuzTideCurrentPredictor::Create(QByteArray()).isNull());
  EXPECT_TRUE(DuzMoonSunPredictor::Create(QByteArray()).isNull());
}

// Ten encodings, 0 to 9, are tried on each predictor with an otherwise complete header, so a
// refusal can come from the encoding alone. It is reported as the general engine exception, not
// the tide one, which the "engine: " prefix shows.
TEST(DuzTideFormat, EachPredictorAcceptsOnlyItsEncoding) {
  const struct {
    const char* name;
    int accepted;
    std::function<QByteArray(int)> blob;
  } kinds[] = {
      {"extremes", DuzTideEncoding_Extremes001,
       [](int e) {
         TideHeader h;
         h.encoding = static_cast<std::uint16_t>(e);
         return h.bytes().get();
       }},
      {"interval", DuzTideEncoding_Interval001,
       [](int e) {
         TideHeader h;
         h.encoding = static_cast<std::uint16_t>(e);
         h.interval = 360000;
         return h.bytes().get();
       }},
      {"current", DuzTideEncoding_Current001,
       [](int e) {
         CurrentHeader h;
         h.encoding = static_cast<std::uint16_t>(e);
         return h.bytes().get();
       }},
      {"sun", DuzTideEncoding_RiseSet001,
       [](int e) {
         MoonSunHeader h;
         h.encoding = static_cast<std::uint16_t>(e);
         return h.bytes().get();
       }},
      {"phases", DuzTideEncoding_MoonPhase001,
       [](int e) {
         MoonSunHeader h;
         h.encoding = static_cast<std::uint16_t>(e);
         return h.bytes().get();
       }},
  };
  for (const auto& k : kinds) {
    for (int e = 0; e <= 9; ++e) {
      SCOPED_TRACE(std::string(k.name) + " encoding " + std::to_string(e));
      const QByteArray blob = k.blob(e);
      const std::string got = TideThrownBy([&] {
        const std::string n = k.name;
        // The predictors share no common way to be built, so the name selects the call. The
        // interval series is also built through its window form.
        if (n == "extremes") DuzTideExtremesPredictor::Create(blob);
        if (n == "interval") DuzTideIntervalPredictor::Create(blob);
        if (n == "interval") DuzTideIntervalPredictor::Create(blob, DuzDateTime(kT0), DuzTimeSpan(1), DuzTimeSpan(1));
        if (n == "current") DuzTideCurrentPredictor::Create(blob);
        if (n == "sun") DuzMoonSunPredictor::Create(blob);
        if (n == "phases") {
          DuzMoonPhasePredictor::Create()->ProcessBlock(
              DuzBlockPtr::create(blob, DuzBlockId_MoonPhaseTable, DuzBlockFlags_None, 0), 0, {});
        }
      });
      EXPECT_EQ(got, e == k.accepted ? "(nothing thrown)" : "engine: can't understand encoding");
    }
  }
}

TEST(DuzTideFormat, RiseSetWithoutFirstFlagBuildsThenRefusesToWalk) {
  MoonSunHeader h;
  // These flags name the first event of other kinds of series. A rise and set series needs to know
  // whether it opens with a rise or a set, and none of the three tells it.
  h.flags = DuzTidePredictionsFlags_FirstHigh | DuzTidePredictionsFlags_FirstNew | DuzTidePredictionsFlags_FirstEbb;
  const auto p = DuzMoonSunPredictor::Create(h.bytes().u16(10).u16(20).get());
  ASSERT_FALSE(p.isNull());
  // Building and counting do not need the flag: 4 bytes of 2-byte records make two predictions.
  // The flag is missed when a walk has to name its first event.
  EXPECT_EQ(p->PredictionCount(), 2);
  EXPECT_EQ(duz_test::ThrownBy([&] { p->GetFirst(); }), "no first flag for sun?");
  EXPECT_EQ(duz_test::ThrownBy([&] { p->GetFirstAfter(DuzDateTime(0)); }), "no first flag for sun?");
  // The refused walks leave no position behind, so stepping on is answered with an invalid event
  // and no exception.
  EXPECT_FALSE(p->GetNext().m_isValid);
}

// ---- Compressed payloads -------------------------------------------------------------

using duz_tide_test::PythonCompressed;

TEST(DuzTideCompression, PythonZlibPayloadsDecode) {
  Bytes records;
  records.i16(0).i8(20).u8(0).i16(30).i8(-10).u8(0);  // 8 bytes: two records
  CurrentHeader h;
  h.flags = DuzTidePredictionsFlags_qCompressed;
  h.start = kT0;
  // Only the records are compressed. The header stays in plain bytes in front of them, because its
  // flag is what announces the compression.
  const auto current = DuzTideCurrentPredictor::Create(h.bytes().raw(PythonCompressed(records.get())).get());
  EXPECT_EQ(current->PredictionCount(), 2);
  EXPECT_EQ(current->GetFirst().m_speed, 20);

  // Three extremes of two 16-bit values each follow, interval and height. With an interval factor
  // of 1000 ms, the second extreme lies 600 x 1000 = 600000 ms after the start.
  TideHeader t;
  t.flags = DuzTidePredictionsFlags_qCompressed | DuzTidePredictionsFlags_FirstHigh;
  t.start = kT0;
  t.intervalFactor = 1000;
  Bytes ext;
  ext.i16(0).i16(0).i16(600).i16(-5).i16(700).i16(4);
  const auto extremes = DuzTideExtremesPredictor::Create(t.bytes().raw(PythonCompressed(ext.get())).get());
  EXPECT_EQ(extremes->PredictionCount(), 3);
  // The walk has to be placed on the first event before GetNext can give the second.
  extremes->GetFirst();
  EXPECT_EQ(extremes->GetNext().m_dateTime, DuzDateTime(kT0 + 600000));

  t.encoding = DuzTideEncoding_Interval001;
  t.interval = 360000;
  // An interval series stores one byte for each prediction, so 300 bytes are 300 predictions.
  const auto interval = DuzTideIntervalPredictor::Create(t.bytes().raw(PythonCompressed(Bytes().ramp(300).get())).get());
  EXPECT_EQ(interval->PredictionCount(), 300);

  MoonSunHeader m;
  m.flags = DuzTidePredictionsFlags_qCompressed | DuzTidePredictionsFlags_FirstSet;
  // Rise and set records are single 16-bit deltas, so three of them give three events.
  const auto sun = DuzMoonSunPredictor::Create(m.bytes().raw(PythonCompressed(Bytes().u16(1).u16(2).u16(3).get())).get());
  EXPECT_EQ(sun->PredictionCount(), 3);
}

TEST(DuzTideCompression, StreamThatDoesNotInflateGivesNoRecords) {
  Bytes records;
  records.i16(0).i8(20).u8(0).i16(30).i8(-10).u8(0);
  QByteArray broken = PythonCompressed(records.get());
  // Index 8 is past the 4-byte length and the 2-byte zlib header, so the change damages the
  // deflated data and leaves the framing alone.
  broken[8] = static_cast<char>(broken[8] ^ 0x5A);
  QByteArray huge = PythonCompressed(records.get());
  huge[0] = 0x7F;  // announces nearly 2 GiB
  // The third payload, two bytes, is shorter than the length field itself.
  for (const QByteArray& payload : {broken, huge, QByteArray("\x00\x00", 2)}) {
    CurrentHeader h;
    h.flags = DuzTidePredictionsFlags_qCompressed;
    const auto current = DuzTideCurrentPredictor::Create(h.bytes().raw(payload).get());
    // Data that does not inflate is no error to the caller: the series is created with no records,
    // and its walk answers with an invalid event.
    EXPECT_EQ(current->PredictionCount(), 0);
    EXPECT_FALSE(current->GetFirst().m_isValid);
    TideHeader t;
    t.flags = DuzTidePredictionsFlags_qCompressed;
    EXPECT_EQ(DuzTideExtremesPredictor::Create(t.bytes().raw(payload).get())->PredictionCount(), 0);
  }
  // The same stream without the flag is records as they stand: 8 + bytes.
  CurrentHeader plain;
  // Without the flag the damaged bytes are taken as 4-byte records. The division drops a remainder
  // of one to three bytes that does not make a whole record.
  EXPECT_EQ(DuzTideCurrentPredictor::Create(plain.bytes().raw(broken).get())->PredictionCount(), broken.size() / 4);
}

// ---- Currents ------------------------------------------------------------------------

TEST(DuzTideCurrents, TurnWithoutSlackInsertsOneOnceEachWay) {
  // A flood followed directly by an ebb has no slack between them. The slack is placed in
  // proportion to the speeds: 100 x 4 / (4 + 12) = 25 minutes, or 1500000 ms after the flood.
  const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 4}, {100, -12}}));
  // The count is still the stored one here. The slack is inserted when the walk first crosses the
  // turn, so PredictionCount can grow during a walk.
  EXPECT_EQ(p->PredictionCount(), 2);
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kT0 + 6000000));
  const auto flood = p->GetFirst();
  EXPECT_EQ(flood.m_flags, DuzTideCurrentFlags_Flood);
  // Directions come from the header, 90 for flood and 270 for ebb. Slack has none and answers
  // 0xFFFF.
  EXPECT_EQ(p->GetDirection(flood), 90);
  const auto slack = p->GetNext();
  EXPECT_EQ(slack.m_flags, DuzTideCurrentFlags_Slack);
  EXPECT_EQ(slack.m_dateTime, DuzDateTime(kT0 + 1500000));
  EXPECT_EQ(p->GetDirection(slack), 0xFFFF);
  EXPECT_EQ(p->PredictionCount(), 3);
  const auto ebb = p->GetNext();
  EXPECT_EQ(ebb.m_flags, DuzTideCurrentFlags_Ebb);
  EXPECT_EQ(ebb.m_speed, 12);
  EXPECT_EQ(ebb.m_dateTime, DuzDateTime(kT0 + 6000000));
  EXPECT_EQ(p->GetDirection(ebb), 270);
  EXPECT_FALSE(p->GetNext().m_isValid);
  EXPECT_EQ(p->PredictionCount(), 3);
  // Back over the same turn: the slack is read, not inserted again.
  const auto back = p->GetPrevious();
  EXPECT_EQ(back.m_flags, DuzTideCurrentFlags_Slack);
  EXPECT_EQ(back.m_dateTime, DuzDateTime(kT0 + 1500000));
  EXPECT_EQ(p->PredictionCount(), 3);
  const auto first = p->GetPrevious();
  EXPECT_EQ(first.m_flags, DuzTideCurrentFlags_Flood);
  EXPECT_EQ(first.m_dateTime, DuzDateTime(kT0));
  EXPECT_FALSE(p->GetPrevious().m_isValid);
  // Inserting the slack splits the 100 minute interval into 25 and 75, so the end of the series
  // stays where it was.
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kT0 + 6000000));
}

// The slack falls at interval x |from| / (|from| + |to|), with fractions rounded up in these
// cases: 100 x 5 / 15 = 33.3 gives 34, and 100 x 10 / 15 = 66.7 gives 67. A negative interval
// splits the same way, -10 into -5 and -5. The last row, 32767 x 128 / 129, needs an intermediate
// product wider than 16 bits.
TEST(DuzTideCurrents, SlackSplitsTheIntervalByTheSpeeds) {
  const struct {
    int from, to, interval;
    int slackAt;  // intervals after the first event
  } cases[] = {
      {4, -12, 100, 25}, {5, -10, 100, 34}, {-10, 5, 100, 67}, {-1, 127, 1000, 8},
      {3, -3, 7, 4},     {60, -60, -10, -5}, {-128, 1, 32767, 32513},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.to);
    // The third record is a slack one minute later. It causes no second insertion, and it shows
    // that events beyond the turn keep their times.
    const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, c.from}, {c.interval, c.to}, {1, 0}}));
    p->GetFirst();
    const auto slack = p->GetNext();
    EXPECT_EQ(slack.m_flags, DuzTideCurrentFlags_Slack);
    EXPECT_EQ(slack.m_dateTime, DuzDateTime(kT0 + c.slackAt * 60000LL));
    const auto turned = p->GetNext();
    EXPECT_EQ(turned.m_dateTime, DuzDateTime(kT0 + c.interval * 60000LL));  // the total is kept
    EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kT0 + (c.interval + 1) * 60000LL));
    EXPECT_EQ(p->GetPrevious().m_dateTime, slack.m_dateTime);
    // Three stored records and one inserted slack. Stepping back over the turn has not added
    // another.
    EXPECT_EQ(p->PredictionCount(), 4);
  }
}

// The search counts as a walk: crossing the turn inserts the slack, taking three records to four.
// The event at exactly the time asked for is passed over, so 6000000 answers with the event at
// 9000000. Stepping back from there must find both the ebb and the inserted slack.
TEST(DuzTideCurrents, FirstAfterPassesTheTurnOnceAndStepsBackOverIt) {
  const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 4}, {100, -12}, {50, -3}}));
  p->GetFirst();
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(kT0 + 6000000)).m_dateTime, DuzDateTime(kT0 + 9000000));
  EXPECT_EQ(p->PredictionCount(), 4);
  const auto ebb = p->GetPrevious();
  EXPECT_EQ(ebb.m_flags, DuzTideCurrentFlags_Ebb);
  EXPECT_EQ(ebb.m_dateTime, DuzDateTime(kT0 + 6000000));
  EXPECT_EQ(p->GetPrevious().m_dateTime, DuzDateTime(kT0 + 1500000));
  EXPECT_EQ(p->PredictionCount(), 4);

  const auto q = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 4}, {100, -12}}));
  q->GetFirst();
  // The time asked for is that of the slack which this very search inserts. Since the answer lies
  // strictly after it, the ebb is returned, and the slack is then one step back.
  EXPECT_EQ(q->GetFirstAfter(DuzDateTime(kT0 + 1500000)).m_flags, DuzTideCurrentFlags_Ebb);
  EXPECT_EQ(q->PredictionCount(), 3);
  EXPECT_EQ(q->GetPrevious().m_dateTime, DuzDateTime(kT0 + 1500000));
  EXPECT_EQ(q->PredictionCount(), 3);
}

TEST(DuzTideCurrents, FloodSlackEbbInsertsNothing) {
  // Both slack codes, 63 and 0, stand between opposite directions here. Either one has to be
  // recognised as a slack, or the walk would add a second one beside it.
  const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 10}, {30, 63}, {30, -10}, {30, 0}, {30, 5}}));
  std::vector<DuzTideCurrentFlags> kinds{p->GetFirst().m_flags};
  for (auto e = p->GetNext(); e.m_isValid; e = p->GetNext()) kinds.push_back(e.m_flags);
  EXPECT_EQ(kinds, (std::vector<DuzTideCurrentFlags>{DuzTideCurrentFlags_Flood, DuzTideCurrentFlags_Slack,
                                                     DuzTideCurrentFlags_Ebb, DuzTideCurrentFlags_Slack,
                                                     DuzTideCurrentFlags_Flood}));
  EXPECT_EQ(p->PredictionCount(), 5);
  // The walk back crosses the same two turns from the other side and must not insert anything
  // either.
  while (p->GetPrevious().m_isValid) {
  }
  EXPECT_EQ(p->PredictionCount(), 5);
}

TEST(DuzTideCurrents, FirstAfterAtTheEnds) {
  const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 10}, {30, 63}, {30, -10}}));
  // A time before the first event is answered with an invalid event, not with the first one.
  EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(kT0 - 1)).m_isValid);
  const struct {
    Int64 when;
    Int64 expect;
  } forward[] = {{0, 1800000}, {1, 1800000}, {1799999, 1800000}, {1800000, 3600000}, {3599999, 3600000}};
  for (const auto& c : forward) {
    SCOPED_TRACE(c.when);
    // The search starts from the current position, and its rule depends on the direction it goes.
    // Returning to the first event makes each row a forward search, which answers with the first
    // event strictly after the time: 1799999 gives 1800000, but 1800000 gives 3600000.
    p->GetFirst();
    const auto e = p->GetFirstAfter(DuzDateTime(kT0 + c.when));
    EXPECT_TRUE(e.m_isValid);
    EXPECT_EQ(e.m_dateTime, DuzDateTime(kT0 + c.expect));
  }
  // Past the last event: invalid, standing on the last event.
  EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(kT0 + 3600000)).m_isValid);
  EXPECT_FALSE(p->GetNext().m_isValid);
  // The failed search left the position on the last event, so one step back reaches the middle
  // one.
  EXPECT_EQ(p->GetPrevious().m_dateTime, DuzDateTime(kT0 + 1800000));
  // Backwards from the last event: the first at or after; record 1 from record 0.
  EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kT0 + 3600000));
  // Searching backwards, an event exactly at the time is accepted. The same question asked from
  // the first event would give 3600000, as in the table above.
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(kT0 + 1800000)).m_dateTime, DuzDateTime(kT0 + 1800000));
  // Going back to the time of record 0 still answers with record 1, although record 0 lies exactly
  // at that time.
  EXPECT_EQ(p->GetFirstAfter(DuzDateTime(kT0)).m_dateTime, DuzDateTime(kT0 + 1800000));
}

// A header without records still gives a series object, unlike an empty blob. All the steps and
// searches on it, and a window cut from it, answer with invalid events.
TEST(DuzTideCurrents, SeriesWithoutRecordsAnswersInvalid) {
  const auto p = DuzTideCurrentPredictor::Create(CurrentHeader{}.bytes().get());
  EXPECT_EQ(p->PredictionCount(), 0);
  EXPECT_FALSE(p->GetFirst().m_isValid);
  EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(0)).m_isValid);
  EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(kT0 + 5)).m_isValid);
  EXPECT_FALSE(p->GetNext().m_isValid);
  EXPECT_FALSE(p->GetPrevious().m_isValid);
  const auto w = DuzTideCurrentPredictor::Create(CurrentHeader{}.bytes().get(), DuzDateTime(kT0), DuzTimeSpan(10),
                                                 DuzTimeSpan(10));
  EXPECT_EQ(w->PredictionCount(), 0);
  EXPECT_FALSE(w->GetFirst().m_isValid);
}

// A long series: alternate flood 20 / slack / ebb 20 / slack, 30 min apart.
QByteArray LongSeries(int events) {
  CurrentHeader h;
  h.start = kT0;
  Bytes b = h.bytes();
  const int speeds[] = {20, 63, -20, 0};
  // The first interval is 0 and the rest are 30 minutes, so event i lies at kT0 + i x 1800000.
  // Slacks separate all the turns, using both codes, so that no walk inserts anything and the
  // counts stay exact.
  for (int i = 0; i < events; ++i) b.i16(i == 0 ? 0 : 30).i8(static_cast<sbyte>(speeds[i % 4])).u8(0);
  return b.get();
}

// The window opens at when - before and closes at when + after, then widens to whole events. In
// the first row it covers steps 90 to 120: event 90 lies on the start and is kept, while the end
// must be passed, which brings in 121. Five milliseconds earlier, the start falls just short of 90
// and takes 89, and the end falls just short of 120 and takes 120.
TEST(DuzTideCurrents, WindowRunsFromTheEventAtOrBeforeItsStartToTheFirstAfterItsEnd) {
  constexpr Int64 kStep = 1800000;
  const QByteArray blob = LongSeries(400);
  const struct {
    Int64 when, before, after;
    Int64 first, last;
  } cases[] = {
      {100 * kStep, 10 * kStep, 20 * kStep, 90 * kStep, 121 * kStep},          // on events
      {100 * kStep + 5, 10 * kStep, 20 * kStep, 90 * kStep, 121 * kStep},      // just after
      {100 * kStep - 5, 10 * kStep, 20 * kStep, 89 * kStep, 120 * kStep},      // just before
      {100 * kStep, 10 * kStep + 1, 20 * kStep - 1, 89 * kStep, 120 * kStep},  // one ms across each end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const auto w = DuzTideCurrentPredictor::Create(blob, DuzDateTime(kT0 + c.when), DuzTimeSpan(c.before),
                                                   DuzTimeSpan(c.after));
    EXPECT_EQ(w->FirstPredictionDateTime(), DuzDateTime(kT0 + c.first));
    EXPECT_EQ(w->LastPredictionDateTime(), DuzDateTime(kT0 + c.last));
    // Both end events belong to the window, hence the 1: steps 90 to 121 make 32 events.
    EXPECT_EQ(w->PredictionCount(), (c.last - c.first) / kStep + 1);
    // The kept events are the whole series' events at the same times.
    const auto whole = DuzTideCurrentPredictor::Create(blob);
    auto a = w->GetFirst();
    // The search answers strictly after its time, so asking one millisecond earlier lands on the
    // window's first event itself.
    auto b = whole->GetFirstAfter(DuzDateTime(kT0 + c.first - 1));
    int n = 0;
    for (; a.m_isValid; a = w->GetNext(), b = whole->GetNext(), ++n) {
      EXPECT_EQ(a.m_dateTime, b.m_dateTime);
      EXPECT_EQ(a.m_flags, b.m_flags);
      EXPECT_EQ(a.m_speed, b.m_speed);
    }
    // The loop stops at the end of the window while the whole series goes on. Comparing the count
    // shows that the walk met all the kept events.
    EXPECT_EQ(n, w->PredictionCount());
  }
}

TEST(DuzTideCurrents, WindowAtTheEndsOfTheSeries) {
  const QByteArray blob = LongSeries(10);
  // After the last event: the last two.
  const auto late = DuzTideCurrentPredictor::Create(blob, DuzDateTime(kT0 + 100000000), DuzTimeSpan(5), DuzTimeSpan(5));
  EXPECT_EQ(late->PredictionCount(), 2);
  // Events 8 and 9 of ten remain, so a window past the end is not empty.
  EXPECT_EQ(late->FirstPredictionDateTime(), DuzDateTime(kT0 + 8 * 1800000));
  EXPECT_EQ(late->LastPredictionDateTime(), DuzDateTime(kT0 + 9 * 1800000));
  // Before the first: nothing cut at the start.
  const auto early = DuzTideCurrentPredictor::Create(blob, DuzDateTime(kT0 - 100), DuzTimeSpan(5), DuzTimeSpan(3600000));
  EXPECT_EQ(early->FirstPredictionDateTime(), DuzDateTime(kT0));
  // The window closes at 3600000 - 100 ms, and the first event after that is event 2 at 3600000.
  EXPECT_EQ(early->LastPredictionDateTime(), DuzDateTime(kT0 + 2 * 1800000));
  EXPECT_EQ(early->PredictionCount(), 3);
  // A flood then an ebb past the end: the inserted slack is kept with the ebb.
  const auto turn = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 4}, {100, -12}}), DuzDateTime(kT0 + 9000000),
                                                    DuzTimeSpan(1), DuzTimeSpan(1));
  // Cutting the window walks the series, so the slack is inserted before the last two events are
  // chosen. The flood is the one dropped.
  EXPECT_EQ(turn->PredictionCount(), 2);
  EXPECT_EQ(turn->GetFirst().m_flags, DuzTideCurrentFlags_Slack);
  // The slack keeps its absolute time although the flood its interval was counted from is gone.
  EXPECT_EQ(turn->GetFirst().m_dateTime, DuzDateTime(kT0 + 1500000));
  EXPECT_EQ(turn->GetNext().m_flags, DuzTideCurrentFlags_Ebb);
}

TEST(DuzTideCurrents, WrappedIntervalProductsStepWithoutOverflow) {
  CurrentHeader h;
  h.intervalFactor = 100000;
  // All three speeds are floods, so no slack is inserted and the steps show the interval
  // arithmetic alone.
  const auto p = DuzTideCurrentPredictor::Create(CurrentBlob({{0, 5}, {32767, 6}, {-32768, 7}}, h));
  p->GetFirst();
  // 32767 x 100000 wraps to -1,018,267,296 in 32 bits.
  EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kT0 - 1018267296));
  // -32768 x 100000 wraps to +1,018,167,296.
  EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kT0 - 100000));
  // Stepping back has to subtract the same wrapped product that was added on the way forward, or
  // the walk would not return to the start.
  EXPECT_EQ(p->GetPrevious().m_dateTime, DuzDateTime(kT0 - 1018267296));
  EXPECT_EQ(p->GetPrevious().m_dateTime, DuzDateTime(kT0));
}

}  // namespace
