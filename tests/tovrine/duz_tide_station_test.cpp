// The tide station: its texts and series from a record, the half-cosine
// height and current queries with their 12-hour window, and the ranges.
#include <gtest/gtest.h>

#include "tovrine/DuzException.h"
#include "tovrine/DuzTideStation.h"

#include "duz_tide_station_fixtures.h"

#include <cmath>

using namespace DuzLib;
using namespace duz_tide_test;

namespace {

// 10:00 on the fixture's day, in milliseconds since the epoch as MSecsSinceEpoch() returns them.
// Expected times below are offsets from it, so a clock time in a comment such as 11:30 means this
// plus one and a half hours.
constexpr Int64 kStationTen = kTideMidnight + 10 * kTideHour;

// Holds what a station is built from: a record whose fields are indexes, and the two dictionaries
// that those indexes point into. A test adds a text or blob, stores the returned index in the
// record, and then asks for a station. An index means something only together with the dictionary
// that returned it.
struct StationBuilt {
  QSharedPointer<BlobDictionary> texts = QSharedPointer<BlobDictionary>::create();
  QSharedPointer<BlobDictionary> blobs = QSharedPointer<BlobDictionary>::create();
  DuzTideStationStruct record = StationRecord();

  // Builds a new station from the record as it stands now, so the record's indexes have to be
  // filled in before the call.
  DuzTideStation Station() { return DuzTideStation(record, texts, blobs); }
  // Builds from the same record and dictionaries but with a time window: `at` is an epoch time in
  // milliseconds, while `before` and `after` are lengths in milliseconds on either side of it.
  DuzTideStation Windowed(Int64 at, Int64 before, Int64 after) {
    return DuzTideStation(record, texts, blobs, DuzDateTime(at), DuzTimeSpan(before), DuzTimeSpan(after));
  }
};

// 1.00 m at 10:00, 2.00 m at 12:00 (and a closing sample at 14:00).
StationBuilt StationTwoSamples() {
  // Returning this by value is fine because the dictionaries sit behind shared pointers: the index
  // stored in the record still refers to the same blobs.
  StationBuilt b;
  // Heights are in tenths of a millimetre, so 10000 is 1.00 m. The last two samples are equal,
  // which leaves 10:00 to 12:00 as the only stretch where the height changes.
  b.record.IntervalPredictionsIndex = b.blobs->Add(StationIntervalBlob(kStationTen, 2 * kTideHour, {10000, 20000, 20000}, 100));
  return b;
}

// A slack 15 h before 10:00 (so that a window from 12 h before finds the
// series begun), a flood of 2.0 kn at 10:00, a slack 3 h later, an ebb of
// 3.0 kn 3 h after that and a last slack at 19:00.
QByteArray StationCurrents() {
  // Each pair is the minutes since the event before and a signed speed in tenths of a knot, with
  // an ebb negative. 900 minutes after 19:00 the day before is 10:00, and three steps of 180 then
  // give 13:00, 16:00 and 19:00.
  return StationCurrentBlob(kStationTen - 15 * kTideHour, {{0, 0}, {900, 20}, {180, 0}, {180, -30}, {180, 0}});
}

// Gathers the return value and the four reference arguments of one tide query, so that a test can
// check them side by side.
struct StationValues {
  DuzHeight height;
  DuzHeight heightDelta{0};
  DuzDateTime timeDelta{0};
  DuzHeight high;
  DuzHeight low;
};

// High and low go in as well as out. A default DuzHeight is invalid, so by default the query finds
// the extremes from the window alone; a valid value passed here is a starting point that the query
// may widen.
StationValues StationValuesAt(DuzTideStation& station, Int64 at, DuzHeight high = DuzHeight(), DuzHeight low = DuzHeight()) {
  StationValues v;
  v.high = high;
  v.low = low;
  v.height = station.GetTidePredictionValues(DuzDateTime(at), v.heightDelta, v.timeDelta, v.high, v.low);
  return v;
}

}  // namespace

// Fills in each index the station reads, then checks that every text and series arrives in its own
// member.
TEST(DuzTideStation, TextsPositionAndSeriesFromTheRecord) {
  StationBuilt b;
  b.record.IdStrIndex = b.texts->Add("8723214");
  b.record.NameStrIndex = b.texts->Add("Virginia Key, Biscayne Bay");
  b.record.ReferenceIdStrIndex = b.texts->Add("8723170");
  b.record.IntervalPredictionsIndex = b.blobs->Add(StationIntervalBlob(kStationTen, kTideSixMinutes, {0, 10, 20}));
  b.record.ExtremePredictionsIndex = b.blobs->Add(StationExtremesBlob({{kStationTen, 0}, {kStationTen + 6 * kTideHour, 5000}}));
  b.record.CurrentPredictionsIndex = b.blobs->Add(StationCurrentBlob(kStationTen, {{0, 20}, {180, 0}}));
  b.record.SunEventsIndex = b.blobs->Add(StationRiseSetBlob(kStationTen, 4));
  // The moon series starts an hour after the sun series, so that swapping the two would show in
  // their first prediction times.
  b.record.MoonEventsIndex = b.blobs->Add(StationRiseSetBlob(kStationTen + kTideHour, 3));
  DuzTideStation s = b.Station();
  EXPECT_EQ(s.m_id.toStdString(), "8723214");
  EXPECT_EQ(s.m_name.toStdString(), "Virginia Key, Biscayne Bay");
  EXPECT_EQ(s.m_referenceID.toStdString(), "8723170");
  EXPECT_DOUBLE_EQ(s.m_location.lat, 25.5);
  EXPECT_DOUBLE_EQ(s.m_location.lon, -80.25);
  // The record gives no datum and no station type here, so the pointer stays null and the type
  // stays Unknown.
  EXPECT_TRUE(s.m_datum.isNull());
  EXPECT_EQ(s.m_type, DuzTideStationType_Unknown);
  ASSERT_FALSE(s.m_tideIntervalPredictor.isNull());
  ASSERT_FALSE(s.m_tideExtremesPredictor.isNull());
  ASSERT_FALSE(s.m_tideCurrentPredictor.isNull());
  ASSERT_FALSE(s.m_sunPredictor.isNull());
  ASSERT_FALSE(s.m_moonPredictor.isNull());
  EXPECT_EQ(s.m_sunPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), kStationTen);
  EXPECT_EQ(s.m_moonPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), kStationTen + kTideHour);
  EXPECT_EQ(s.m_tideCurrentPredictor->PredictionCount(), 2);
}

// Missing parts are a normal state: a text without an index is empty and a series without one is a
// null pointer, which callers have to test before use.
TEST(DuzTideStation, NoReferenceNoSeriesAndAnEmptyStation) {
  StationBuilt b;
  b.record.IdStrIndex = b.texts->Add("A");
  b.record.NameStrIndex = b.texts->Add("B");
  // This index marks an absent text, so it must not be looked up in the dictionary.
  b.record.ReferenceIdStrIndex = 0xFFFFFFFF;
  DuzTideStation s = b.Station();
  EXPECT_EQ(s.m_id.toStdString(), "A");
  EXPECT_TRUE(s.m_referenceID.isEmpty());
  EXPECT_TRUE(s.m_tideIntervalPredictor.isNull());
  EXPECT_TRUE(s.m_tideExtremesPredictor.isNull());
  EXPECT_TRUE(s.m_tideCurrentPredictor.isNull());
  EXPECT_TRUE(s.m_sunPredictor.isNull());
  EXPECT_TRUE(s.m_moonPredictor.isNull());
  // The series are absent because their indexes say so: the blob dictionary is not even asked.
  EXPECT_EQ(b.blobs->reads, 0);
  const DuzTideStation empty;
  EXPECT_TRUE(empty.m_id.isEmpty() && empty.m_name.isEmpty() && empty.m_datum.isNull());
  const DuzTideStationDatum datum;
  EXPECT_TRUE(datum.m_orthometricDatum.isEmpty());
  EXPECT_TRUE(datum.m_datums.isEmpty());
}

// A blob too short to read costs the station that one series and throws nothing, unlike a blob
// with a wrong encoding in the next test.
TEST(DuzTideStation, ShortBlobsAreLeftOutAndEmptyBlobsGiveNoSeries) {
  StationBuilt b;
  b.record.CurrentPredictionsIndex = b.blobs->Add(QByteArray(10, '\x06'));
  b.record.IntervalPredictionsIndex = b.blobs->Add(QByteArray(47, '\x01'));
  b.record.SunEventsIndex = b.blobs->Add(QByteArray());
  // The one sound series sits among the broken ones, to show that leaving one out does not end the
  // building of the rest.
  b.record.ExtremePredictionsIndex = b.blobs->Add(StationExtremesBlob({{kStationTen, 0}, {kStationTen + 6 * kTideHour, 5000}}));
  b.record.MoonEventsIndex = b.blobs->Add(QByteArray(31, '\x04'));
  DuzTideStation s = b.Station();
  EXPECT_TRUE(s.m_tideCurrentPredictor.isNull());
  EXPECT_TRUE(s.m_tideIntervalPredictor.isNull());
  EXPECT_TRUE(s.m_sunPredictor.isNull());
  EXPECT_TRUE(s.m_moonPredictor.isNull());
  // The series after a short one is still built.
  EXPECT_FALSE(s.m_tideExtremesPredictor.isNull());
}

// An encoding that a series does not read makes the constructor throw, so no station results at
// all, not even one without that series.
TEST(DuzTideStation, AnEncodingItsSeriesDoesNotReadStopsTheStation) {
  // `series` picks the record field that gets the blob: 0 for currents, 1 for high and low waters,
  // 2 for sun events. Each blob carries an encoding that its field's series does not accept.
  const struct {
    int series;
    QByteArray blob;
  } cases[] = {
      {0, StationCurrentBlob(kStationTen, {{0, 20}}, DuzTideEncoding_Interval001)},
      {1, StationIntervalBlob(kStationTen, kTideHour, {0, 10, 20})},
      {2, StationCurrentBlob(kStationTen, {{0, 20}}, 0)},
  };
  for (const auto& c : cases) {
    StationBuilt b;
    const UInt32 index = b.blobs->Add(c.blob);
    if (c.series == 0) b.record.CurrentPredictionsIndex = index;
    if (c.series == 1) b.record.ExtremePredictionsIndex = index;
    if (c.series == 2) b.record.SunEventsIndex = index;
    EXPECT_EQ(TideThrownBy([&] { b.Station(); }), "engine: can't understand encoding") << c.series;
    // The windowed constructor has to refuse the same blobs, so the encoding check may not depend
    // on which way the station is built.
    EXPECT_EQ(TideThrownBy([&] { b.Windowed(kStationTen, kTideDay, kTideDay); }), "engine: can't understand encoding");
  }
}

// The height follows h0 + (h1 - h0) * (1 - cos(pi * f)) / 2, where f is the part of the interval
// gone by. The two deltas are what remains until the later point, not what has passed since the
// earlier one.
TEST(DuzTideStation, HalfCosineBetweenTwoSamples) {
  StationBuilt b = StationTwoSamples();
  DuzTideStation s = b.Station();
  // At a quarter, 10000 + 10000 * (1 - 0.70711) / 2 is 11464.47, giving 11464 with 8536 still to
  // rise. At three quarters the curve gives 18535.53 and 18536 is expected, so heights are rounded
  // to the nearest unit, not cut off.
  const struct {
    Int64 at;
    int height;
    int heightDelta;
    Int64 timeDelta;
  } cases[] = {
      {kStationTen + kTideHour, 15000, 5000, kTideHour},                 // half way
      {kStationTen + kTideHour / 2, 11464, 8536, 3 * kTideHour / 2},     // a quarter
      {kStationTen, 10000, 10000, 2 * kTideHour},                    // on the sample: it is the earlier point
      {kStationTen + 2 * kTideHour - 1, 20000, 0, 1},                // a millisecond before the later one
      {kStationTen + 3 * kTideHour / 2, 18536, 1464, kTideHour / 2},
  };
  for (const auto& c : cases) {
    const StationValues v = StationValuesAt(s, c.at);
    EXPECT_EQ(v.height.ToInt(), c.height) << c.at - kStationTen;
    EXPECT_EQ(v.heightDelta.ToInt(), c.heightDelta) << c.at - kStationTen;
    EXPECT_EQ(v.timeDelta.MSecsSinceEpoch(), c.timeDelta) << c.at - kStationTen;
  }
}

TEST(DuzTideStation, TheHalfCosineItself) {
  // The arguments are the earlier time and value, the later time and value, and then the time
  // asked for. Both ends must give back their own values exactly.
  EXPECT_DOUBLE_EQ(DuzHalfCosine(0, 1.0, 100, 3.0, 0), 1.0);
  EXPECT_DOUBLE_EQ(DuzHalfCosine(0, 1.0, 100, 3.0, 100), 3.0);
  EXPECT_NEAR(DuzHalfCosine(0, 1.0, 100, 3.0, 50), 2.0, 1e-12);
  // A quarter of the way the curve is at 2 - cos(pi / 4), about 1.293, where a straight line would
  // give 1.5.
  EXPECT_NEAR(DuzHalfCosine(0, 1.0, 100, 3.0, 25), 2.0 - std::sqrt(0.5), 1e-12);
  // Flat at both ends.
  EXPECT_NEAR(DuzHalfCosine(0, 1.0, 100000, 3.0, 1), 1.0, 1e-9);
  // One step from the end the curve is about 5e-10 short of 3.0. A straight line would be 2e-5
  // short, so the tolerance of 1e-9 tells the two apart.
  EXPECT_NEAR(DuzHalfCosine(0, 1.0, 100000, 3.0, 99999), 3.0, 1e-9);
}

// The window is half open: a sample exactly 12 hours before the query counts, one exactly 12 hours
// after does not.
TEST(DuzTideStation, HighAndLowWithinTwelveHoursEitherSide) {
  // Hourly samples rising 1 mm an hour from 0: sample k is k mm.
  std::vector<std::int32_t> heights;
  // Steadily rising heights make the lowest and highest values name the first and last sample in
  // the window.
  for (int k = 0; k <= 40; ++k) heights.push_back(k * 10);
  StationBuilt b;
  b.record.IntervalPredictionsIndex = b.blobs->Add(StationIntervalBlob(kTideMidnight, kTideHour, heights));
  DuzTideStation s = b.Station();
  // At 15:30 the query lies between samples, so neither bound of the window falls on one.
  const Int64 at = kTideMidnight + 15 * kTideHour + kTideHour / 2;
  // The window [3.5 h, 27.5 h) holds samples 4 to 27.
  StationValues v = StationValuesAt(s, at);
  EXPECT_EQ(v.high.ToInt(), 270);
  EXPECT_EQ(v.low.ToInt(), 40);
  // Half way between samples 15 and 16, at 150 and 160.
  EXPECT_EQ(v.height.ToInt(), 155);
  // On the bounds: at 15:00 the window [3 h, 27 h) takes sample 3, not 27.
  v = StationValuesAt(s, kTideMidnight + 15 * kTideHour);
  EXPECT_EQ(v.low.ToInt(), 30);
  EXPECT_EQ(v.high.ToInt(), 260);
  // Valid values are only widened.
  v = StationValuesAt(s, at, DuzHeight(10000), DuzHeight(-5));
  EXPECT_EQ(v.high.ToInt(), 10000);
  EXPECT_EQ(v.low.ToInt(), -5);
  // The values passed in are crossed here, with the high below the low. Each is still widened on
  // its own: 100 goes up to 270 and 200 goes down to 40.
  v = StationValuesAt(s, at, DuzHeight(100), DuzHeight(200));
  EXPECT_EQ(v.high.ToInt(), 270);
  EXPECT_EQ(v.low.ToInt(), 40);
}

// With no fixed-interval series, the same query interpolates between high and low waters, whose
// spacing may vary: 2 hours and then 6 hours here.
TEST(DuzTideStation, HighAndLowWatersServeWithoutFixedIntervalHeights) {
  StationBuilt b;
  b.record.ExtremePredictionsIndex = b.blobs->Add(
      StationExtremesBlob({{kStationTen, 10000}, {kStationTen + 2 * kTideHour, 20000}, {kStationTen + 8 * kTideHour, 5000}, {kStationTen + 14 * kTideHour, 9000}}));
  DuzTideStation s = b.Station();
  StationValues v = StationValuesAt(s, kStationTen + kTideHour);
  EXPECT_EQ(v.height.ToInt(), 15000);
  EXPECT_EQ(v.heightDelta.ToInt(), 5000);
  EXPECT_EQ(v.timeDelta.MSecsSinceEpoch(), kTideHour);
  EXPECT_EQ(v.high.ToInt(), 20000);
  // The low of 5000 comes from 18:00, seven hours after the query and so within the window,
  // although the height itself is interpolated between 10:00 and 12:00.
  EXPECT_EQ(v.low.ToInt(), 5000);
  // Falling after the high: the fall still to come is negative.
  v = StationValuesAt(s, kStationTen + 5 * kTideHour);
  // 15:00 is half way from 20000 at 12:00 to 5000 at 18:00, so the height is 12500 and 5000 -
  // 12500 = -7500 remains.
  EXPECT_EQ(v.height.ToInt(), 12500);
  EXPECT_EQ(v.heightDelta.ToInt(), -7500);
}

// A height needs a point on each side of the query. Without both it is invalid, and callers must
// check for that before using the number.
TEST(DuzTideStation, WithoutAPairTheHeightIsInvalid) {
  StationBuilt b = StationTwoSamples();
  DuzTideStation s = b.Station();
  // Long before the series: nothing within 12 h.
  StationValues v = StationValuesAt(s, kStationTen - kTideDay);
  EXPECT_TRUE(v.height.IsInvalid());
  EXPECT_EQ(v.heightDelta.ToInt(), 0);
  EXPECT_EQ(v.timeDelta.MSecsSinceEpoch(), 0);
  EXPECT_TRUE(v.high.IsInvalid());
  // Before the first sample but within 12 h: a later point and no earlier.
  v = StationValuesAt(s, kStationTen - kTideHour);
  EXPECT_TRUE(v.height.IsInvalid());
  // At 09:00 the window reaches to 21:00 and takes in the samples, so high is filled in even
  // though the height is invalid. The two results have to be checked separately.
  EXPECT_EQ(v.high.ToInt(), 20000);
  // A station without tide series.
  StationBuilt none;
  DuzTideStation e = none.Station();
  EXPECT_TRUE(StationValuesAt(e, kStationTen).height.IsInvalid());
  // Starts at a value the query does not return, so the 0 below shows that the direction is
  // written even when there is no tide series.
  int direction = 7;
  EXPECT_TRUE(e.GetTideHeightAndDirection(DuzDateTime(kStationTen), direction).IsInvalid());
  EXPECT_EQ(direction, 0);
}

// Direction is 1 for rising, -1 for falling and 0 for neither. It depends on the change still to
// come, measured against the range of heights in the window.
TEST(DuzTideStation, RisingFallingAndNeither) {
  StationBuilt up = StationTwoSamples();
  DuzTideStation rising = up.Station();
  int direction = 0;
  EXPECT_EQ(rising.GetTideHeightAndDirection(DuzDateTime(kStationTen + kTideHour), direction).ToInt(), 15000);
  EXPECT_EQ(direction, 1);
  // A millisecond before the top: nothing left to rise.
  EXPECT_EQ(rising.GetTideHeightAndDirection(DuzDateTime(kStationTen + 2 * kTideHour - 1), direction).ToInt(), 20000);
  EXPECT_EQ(direction, 0);
  StationBuilt down;
  down.record.IntervalPredictionsIndex = down.blobs->Add(StationIntervalBlob(kStationTen, 2 * kTideHour, {20000, 10000, 10000}, 100));
  DuzTideStation falling = down.Station();
  EXPECT_EQ(falling.GetTideHeightAndDirection(DuzDateTime(kStationTen + kTideHour), direction).ToInt(), 15000);
  EXPECT_EQ(direction, -1);
  // A rise slower than the range in a day is neither: 1 mm in 2 h against a
  // range of 1 m (the window also holds a fast rise).
  StationBuilt slow;
  // The first pair rises 100 units in two hours, a pace of 1200 a day, against a range of 10100 in
  // the window. In the rising case above, 5000 units in the remaining hour make 120000 a day
  // against a range of 10000.
  slow.record.IntervalPredictionsIndex =
      slow.blobs->Add(StationIntervalBlob(kStationTen, 2 * kTideHour, {0, 100, 10100, 10100}, 100));
  DuzTideStation flat = slow.Station();
  flat.GetTideHeightAndDirection(DuzDateTime(kStationTen + kTideHour), direction);
  EXPECT_EQ(direction, 0);
}

// Speeds come back without a sign; flood and ebb are told apart by the direction, 90 and 270 in
// this blob.
TEST(DuzTideStation, CurrentBetweenAFloodAndASlack) {
  StationBuilt b;
  b.record.CurrentPredictionsIndex = b.blobs->Add(StationCurrents());
  DuzTideStation s = b.Station();
  float knots = -1, high = -1;
  UInt16 direction = 0;
  const DuzTideCurrentPrediction next =
      s.GetCurrentPredictionValues(DuzDateTime(kStationTen + 3 * kTideHour / 2), knots, high, direction);
  // 11:30 is half way from 2.0 knots at 10:00 to the slack at 13:00. The high of 3.0 is the ebb at
  // 16:00, as the strongest speed in the window counts whichever way it runs.
  EXPECT_FLOAT_EQ(knots, 1.0f);
  EXPECT_FLOAT_EQ(high, 3.0f);
  EXPECT_EQ(direction, 90);
  ASSERT_TRUE(next.m_isValid);
  // The returned prediction is the event ahead of the query, not the one behind it.
  EXPECT_EQ(next.m_flags, DuzTideCurrentFlags_Slack);
  EXPECT_EQ(next.m_dateTime.MSecsSinceEpoch(), kStationTen + 3 * kTideHour);
  // Towards the ebb: its own direction, a quarter of the way.
  s.GetCurrentPredictionValues(DuzDateTime(kStationTen + 3 * kTideHour + 3 * kTideHour / 4), knots, high, direction);
  // 13:45 is a quarter of the way from the slack to the ebb of 3.0 knots: 3 * (1 - 0.70711) / 2 is
  // about 0.44.
  EXPECT_NEAR(knots, 3.0 * (1 - std::sqrt(0.5)) / 2, 1e-5);
  EXPECT_EQ(direction, 270);
  // The next event's speed, not interpolated; a slack takes the earlier direction.
  EXPECT_FLOAT_EQ(s.GetCurrentSpeedAndDirection(DuzDateTime(kStationTen + kTideHour), direction), 0.0f);
  EXPECT_EQ(direction, 90);
  EXPECT_FLOAT_EQ(s.GetCurrentSpeedAndDirection(DuzDateTime(kStationTen + 4 * kTideHour), direction), 3.0f);
  EXPECT_EQ(direction, 270);
}

// Without a current series the single queries leave their reference arguments as they were, so
// callers must look at m_isValid or the returned speed first.
TEST(DuzTideStation, CurrentQueriesWithoutACurrentSeries) {
  StationBuilt b = StationTwoSamples();
  DuzTideStation s = b.Station();
  float knots = 5, high = 6;
  UInt16 direction = 7;
  EXPECT_FALSE(s.GetCurrentPredictionValues(DuzDateTime(kStationTen), knots, high, direction).m_isValid);
  EXPECT_EQ(knots, 5);
  EXPECT_EQ(high, 6);
  EXPECT_EQ(direction, 7);
  // A negative speed means that there is no series, which keeps it distinct from the 0 of a slack.
  EXPECT_FLOAT_EQ(s.GetCurrentSpeedAndDirection(DuzDateTime(kStationTen), direction), -1.0f);
  EXPECT_EQ(direction, 7);
  // Unlike the single queries, the range empties its output, so old directions cannot be paired
  // with an empty list of speeds.
  std::vector<UInt16> directions{1, 2};
  EXPECT_TRUE(s.GetCurrentPredictionRange(DuzDateTime(kStationTen), DuzDateTime(kStationTen + kTideDay), DuzTimeSpan(kTideSixMinutes),
                                          directions)
                  .empty());
  EXPECT_TRUE(directions.empty());
}

TEST(DuzTideStation, ADayAtSixMinuteStepsGives241Heights) {
  // A sample every 6 minutes over three days, rising and falling.
  std::vector<std::int32_t> heights;
  // Each sample is 70 above the one before or 930 below it, so no two neighbours are equal. That
  // matters because a flat run is bridged by one curve, and the range would then not give back the
  // samples themselves.
  for (int k = 0; k <= 3 * 240; ++k) heights.push_back(static_cast<std::int32_t>(((k * 7) % 100) * 10));
  StationBuilt b;
  b.record.IntervalPredictionsIndex = b.blobs->Add(StationIntervalBlob(kTideMidnight, kTideSixMinutes, heights));
  DuzTideStation s = b.Station();
  const Int64 start = kTideMidnight + kTideDay;
  const std::vector<DuzHeight> day =
      s.GetTidePredictionRange(DuzDateTime(start), DuzDateTime(start + kTideDay), DuzTimeSpan(kTideSixMinutes));
  // Both ends are included: 240 steps of six minutes make 241 heights. The start is a day into the
  // series, hence the offset of 240 into the samples.
  ASSERT_EQ(day.size(), 241u);
  for (std::size_t i = 0; i < day.size(); ++i) EXPECT_EQ(day[i].ToInt(), heights[240 + i]) << i;
  // Hourly steps land on every tenth sample.
  const std::vector<DuzHeight> hourly =
      s.GetTidePredictionRange(DuzDateTime(start), DuzDateTime(start + kTideDay), DuzTimeSpan(kTideHour));
  ASSERT_EQ(hourly.size(), 25u);
  for (std::size_t i = 0; i < hourly.size(); ++i) EXPECT_EQ(hourly[i].ToInt(), heights[240 + 10 * i]) << i;
  // Half way between samples: the half-cosine middle.
  const std::vector<DuzHeight> middle = s.GetTidePredictionRange(
      DuzDateTime(start + kTideSixMinutes / 2), DuzDateTime(start + kTideHour), DuzTimeSpan(kTideSixMinutes));
  // The times run from 3 to 57 minutes past the start. The next would be at 63 and lies beyond the
  // end, which is not itself on a step.
  ASSERT_EQ(middle.size(), 10u);
  for (std::size_t i = 0; i < middle.size(); ++i) {
    EXPECT_EQ(middle[i].ToInt(), (heights[240 + i] + heights[241 + i]) / 2) << i;
  }
}

// Equal neighbours do not end a curve in the range: it runs from the first sample of the flat run
// to the next sample of a different height.
TEST(DuzTideStation, AFlatRunIsBridgedByOneCurve) {
  StationBuilt b;
  b.record.IntervalPredictionsIndex =
      b.blobs->Add(StationIntervalBlob(kTideMidnight, kTideHour, {0, 1000, 1000, 1000, 2000, 2000}, 10));
  DuzTideStation s = b.Station();
  const std::vector<DuzHeight> r =
      s.GetTidePredictionRange(DuzDateTime(kTideMidnight), DuzDateTime(kTideMidnight + 4 * kTideHour), DuzTimeSpan(kTideHour));
  // From 1 h the curve runs to the sample at 4 h: the flat run rises.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].ToInt(), 0);
  EXPECT_EQ(r[1].ToInt(), 1000);
  // 2 h is a third of the way from 1 h to 4 h: 1000 + 1000 * (1 - cos(60°)) / 2 = 1250. At 3 h,
  // two thirds of the way, it is 1750.
  EXPECT_EQ(r[2].ToInt(), 1250);
  EXPECT_EQ(r[3].ToInt(), 1750);
  EXPECT_EQ(r[4].ToInt(), 2000);
}

// A range needs an end after its start and a positive interval. Anything else gives an empty list
// and no exception, the same as a missing series does.
TEST(DuzTideStation, RangesRefuseBrokenArgumentsAndMissingSeries) {
  StationBuilt b = StationTwoSamples();
  b.record.CurrentPredictionsIndex = b.blobs->Add(StationCurrents());
  DuzTideStation s = b.Station();
  std::vector<UInt16> directions;
  const struct {
    Int64 start, end, interval;
  } broken[] = {{kStationTen, kStationTen, kTideSixMinutes}, {kStationTen + 1, kStationTen, kTideSixMinutes}, {kStationTen, kStationTen + kTideHour, 0},
                {kStationTen, kStationTen + kTideHour, -1}};
  for (const auto& c : broken) {
    EXPECT_TRUE(s.GetTidePredictionRange(DuzDateTime(c.start), DuzDateTime(c.end), DuzTimeSpan(c.interval)).empty());
    EXPECT_TRUE(s.GetCurrentPredictionRange(DuzDateTime(c.start), DuzDateTime(c.end), DuzTimeSpan(c.interval),
                                            directions)
                    .empty());
  }
  // The smallest allowed: one millisecond span, one step.
  EXPECT_EQ(s.GetTidePredictionRange(DuzDateTime(kStationTen + kTideHour), DuzDateTime(kStationTen + kTideHour + 1), DuzTimeSpan(1)).size(),
            2u);
  StationBuilt none;
  DuzTideStation e = none.Station();
  EXPECT_TRUE(e.GetTidePredictionRange(DuzDateTime(kStationTen), DuzDateTime(kStationTen + kTideDay), DuzTimeSpan(kTideSixMinutes)).empty());
  // A span far past the series ends with the series.
  EXPECT_EQ(s.GetTidePredictionRange(DuzDateTime(kStationTen), DuzDateTime(INT64_MAX), DuzTimeSpan(kTideHour)).size(), 3u);
  // Adding this step to any positive time would overflow an Int64, so the walk has to stop after
  // the first height and not wrap round to an earlier time.
  EXPECT_EQ(s.GetTidePredictionRange(DuzDateTime(kStationTen), DuzDateTime(INT64_MAX), DuzTimeSpan(INT64_MAX)).size(), 1u);
}

TEST(DuzTideStation, CurrentRangeWithDirections) {
  StationBuilt b;
  b.record.CurrentPredictionsIndex = b.blobs->Add(StationCurrents());
  DuzTideStation s = b.Station();
  // The old entry has to be gone afterwards, since directions and speeds are matched by index and
  // must have the same length.
  std::vector<UInt16> directions{5};
  const std::vector<float> speeds = s.GetCurrentPredictionRange(DuzDateTime(kStationTen + kTideHour / 2),
                                                                DuzDateTime(kStationTen + 8 * kTideHour), DuzTimeSpan(kTideHour / 2),
                                                                directions);
  // Every half hour from 10:30 to 18:00.
  ASSERT_EQ(speeds.size(), 16u);
  ASSERT_EQ(directions.size(), speeds.size());
  EXPECT_FLOAT_EQ(speeds[2], 1.0f);  // 11:30, half way to the slack
  EXPECT_EQ(directions[2], 90);      // the slack ahead has none: the flood's
  // Compared with a fixed tolerance because EXPECT_FLOAT_EQ allows only a few units in the last
  // place, which next to zero is far too tight for a rounding residue of the cosine.
  EXPECT_NEAR(speeds[5], 0.0f, 1e-6);  // 13:00, the slack
  EXPECT_FLOAT_EQ(speeds[8], 1.5f);  // 14:30, half way to the ebb
  EXPECT_EQ(directions[8], 270);
  EXPECT_NEAR(speeds[11], 3.0f, 1e-6);  // 16:00, the ebb
  EXPECT_EQ(directions[14], 270);       // towards the last slack: the ebb's
}

// The window trims the two long series, while the high and low waters are kept whole, even though
// all four lie more than nine days before the window's centre.
TEST(DuzTideStation, AWindowedStationCutsHeightsAndCurrentsOnly) {
  std::vector<std::int32_t> heights(20 * 240 + 1, 0);
  for (std::size_t k = 0; k < heights.size(); ++k) heights[k] = static_cast<std::int32_t>((k % 50) * 10);
  std::vector<std::pair<std::int16_t, std::int8_t>> currents{{0, 20}};
  // Events three hours apart with alternating speeds, so the series has no equal neighbours. 200
  // of them cover almost 25 days, well past the window's end.
  for (int k = 1; k < 200; ++k) currents.push_back({180, static_cast<std::int8_t>(k % 2 == 0 ? 20 : 63)});
  StationBuilt b;
  b.record.IntervalPredictionsIndex = b.blobs->Add(StationIntervalBlob(kTideMidnight, kTideSixMinutes, heights));
  b.record.CurrentPredictionsIndex = b.blobs->Add(StationCurrentBlob(kTideMidnight, currents));
  b.record.ExtremePredictionsIndex = b.blobs->Add(
      StationExtremesBlob({{kTideMidnight, 0}, {kTideMidnight + 6 * kTideHour, 5000}, {kTideMidnight + 12 * kTideHour, 0},
                    {kTideMidnight + 18 * kTideHour, 5000}}));
  const Int64 at = kTideMidnight + 10 * kTideDay;
  DuzTideStation w = b.Windowed(at, kTideDay, kTideDay);
  DuzTideStation full = b.Station();
  EXPECT_GT(w.m_tideIntervalPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), kTideMidnight);
  // The cut keeps a sample at or before the window's start, so that a query at the very edge still
  // has an earlier point.
  EXPECT_LE(w.m_tideIntervalPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), at - kTideDay);
  EXPECT_LT(w.m_tideIntervalPredictor->PredictionCount(), full.m_tideIntervalPredictor->PredictionCount());
  EXPECT_LE(w.m_tideCurrentPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), at - kTideDay);
  // Events are three hours apart, so the one kept at or before the start is less than that away
  // and the cut is no wider than it needs to be.
  EXPECT_GT(w.m_tideCurrentPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), at - kTideDay - 3 * kTideHour);
  EXPECT_LT(w.m_tideCurrentPredictor->PredictionCount(), full.m_tideCurrentPredictor->PredictionCount());
  EXPECT_EQ(w.m_tideExtremesPredictor->PredictionCount(), full.m_tideExtremesPredictor->PredictionCount());
  // The windowed station answers as the complete one inside its window.
  for (Int64 t = at - 6 * kTideHour; t <= at + 6 * kTideHour; t += 37 * 60000) {
    EXPECT_EQ(StationValuesAt(w, t).height.ToInt(), StationValuesAt(full, t).height.ToInt()) << t - at;
  }
}
