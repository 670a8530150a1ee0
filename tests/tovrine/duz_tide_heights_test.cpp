// High and low waters and fixed-interval heights from hand-made blobs.
#include "tovrine/DuzTideExtremesPredictor.h"
#include "tovrine/DuzTideIntervalPredictor.h"

#include "duz_tide_blobs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace DuzLib;
using duz_tide_test::Bytes;
using duz_tide_test::TideHeader;
using duz_tide_test::TideThrownBy;

// Both groups of tests put this instant in the blob header as the series start and state expected
// times as offsets from it, in milliseconds.
constexpr Int64 kStart = 1735689600000;  // 2025-01-01 00:00 UTC

// Extreme 0 a high of 2 m; then six steps of 6 h 12 min, 1.2 m down and up.
QByteArray Extremes(std::uint32_t flags = DuzTidePredictionsFlags_FirstHigh, std::int32_t mllw = 0, int records = 6) {
  // Heights count 10000 to the metre, so startHeight 20000 is the 2 m. A record's height step of
  // 1200 times heightFactor 10 is 12000, and its time step of 372 times intervalFactor 60000 is
  // 22320000 ms, or 6 h 12 min.
  TideHeader h;
  h.flags = flags;
  h.start = kStart;
  h.startHeight = 20000;
  h.heightFactor = 10;
  h.intervalFactor = 60000;
  h.mllw = mllw;
  Bytes b = h.bytes();
  // A record is two signed 16-bit numbers, the time step and then the height step. Even records go
  // down and odd ones up, so leaving out record 0 makes the first forward step a rise.
  for (int i = 0; i < records; ++i) b.i16(372).i16(i % 2 == 0 ? -1200 : 1200);
  return b.get();
}

// The length of one step in milliseconds: a record's raw 372 times the header's intervalFactor.
constexpr Int64 kHalf = 372 * 60000;

// Walks the six-record series from end to end and back. Forward steps add a record and backward
// steps take the same record off again, so both directions have to meet at the same times and
// heights.
TEST(DuzTideExtremes, WalkForwardAndBack) {
  const auto p = DuzTideExtremesPredictor::Create(Extremes());
  EXPECT_EQ(p->PredictionCount(), 6);
  EXPECT_EQ(p->FirstPredictionDateTime(), DuzDateTime(kStart));
  // Six records reach only five steps past the start, because record 0 is not used on the way
  // forward.
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kStart + 5 * kHalf));
  auto e = p->GetFirst();
  std::vector<std::tuple<Int64, int, bool>> seen;
  // The kind is expected to flip with each step, whatever the heights do: in the list below the
  // highs stand at 20000 and the lows at 32000.
  for (; e.m_isValid; e = p->GetNext()) seen.emplace_back(e.m_dateTime.MSecsSinceEpoch() - kStart, e.m_height.ToInt(), e.m_isHigh);
  // Record 0 is not applied going forward: extreme 1 comes from record 1 (+12000).
  const std::vector<std::tuple<Int64, int, bool>> expect{
      {0, 20000, true},          {kHalf, 32000, false},     {2 * kHalf, 20000, true},
      {3 * kHalf, 32000, false}, {4 * kHalf, 20000, true},  {5 * kHalf, 32000, false},
  };
  EXPECT_EQ(seen, expect);
  EXPECT_FALSE(p->GetNext().m_isValid);
  // Back from the last, then by record 0 to the extreme before the series.
  for (int k = 4; k >= 0; --k) {
    // The refused GetNext above did not move the walk, so it still stands on extreme 5. The first
    // step back takes off record 5 and gives extreme 4: 32000 - 12000 = 20000.
    const auto b = p->GetPrevious();
    ASSERT_TRUE(b.m_isValid);
    EXPECT_EQ(b.m_dateTime, DuzDateTime(kStart + k * kHalf));
    EXPECT_EQ(b.m_height.ToInt(), std::get<1>(expect[k]));
  }
  const auto before = p->GetPrevious();
  EXPECT_TRUE(before.m_isValid);
  EXPECT_EQ(before.m_dateTime, DuzDateTime(kStart - kHalf));
  // Taking off record 0, whose step is -12000, raises the height from 20000 to 32000. The kind
  // flips here too, so the extreme before a first high is a low.
  EXPECT_EQ(before.m_height.ToInt(), 32000);
  EXPECT_FALSE(before.m_isHigh);
  EXPECT_FALSE(p->GetPrevious().m_isValid);
  // The refused step back left the walk one step before the start, and GetNext now applies record
  // 0, which a walk from GetFirst passes over.
  EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kStart));  // back onto extreme 0
}

// The search answers with the first extreme at or after the given time. The rows sit on an extreme
// and one millisecond to either side of it, where a wrong comparison would pick the neighbour.
TEST(DuzTideExtremes, FirstAfterAroundEachExtreme) {
  const auto p = DuzTideExtremesPredictor::Create(Extremes());
  const struct {
    Int64 when;
    bool valid;
    Int64 at;
  } cases[] = {
      {-1, true, 0},
      {0, true, 0},
      {1, true, kHalf},
      {kHalf, true, kHalf},
      {kHalf + 1, true, 2 * kHalf},
      {4 * kHalf, true, 4 * kHalf},  // the second-to-last
      {4 * kHalf + 1, false, 0},     // the last is never answered
      {5 * kHalf, false, 0},
      {50 * kHalf, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // One predictor serves every row, so each search begins wherever the row before left the walk
    // and must not depend on that position.
    const auto e = p->GetFirstAfter(DuzDateTime(kStart + c.when));
    EXPECT_EQ(e.m_isValid, c.valid);
    // A refused answer carries time 0 and a default-made height, not leftovers of the extreme on
    // which the walk stopped.
    EXPECT_EQ(e.m_dateTime, DuzDateTime(c.valid ? kStart + c.at : 0));
    EXPECT_EQ(e.m_height, c.valid ? e.m_height : DuzHeight());
  }
  // After the refusal the walk stands on the last extreme; GetNext ends.
  p->GetFirstAfter(DuzDateTime(kStart + 4 * kHalf + 1));
  // The refused search has walked through the records up to extreme 5. No record is left for
  // GetNext, and one step back gives extreme 4.
  EXPECT_FALSE(p->GetNext().m_isValid);
  EXPECT_EQ(p->GetPrevious().m_dateTime, DuzDateTime(kStart + 4 * kHalf));
  // GetNext still reaches the last extreme from the second-to-last.
  p->GetFirstAfter(DuzDateTime(kStart + 4 * kHalf));
  EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kStart + 5 * kHalf));
}

// The header's mllw is added to the start height, as in 20000 + 1500 = 21500. Only the exact value
// DuzHeight::invalidValue means that there is no offset; the number one above it is added like any
// other. A first extreme without the FirstHigh flag is a low, whether or not FirstLow is set.
TEST(DuzTideExtremes, FirstHighAndDatumOffset) {
  const struct {
    std::uint32_t flags;
    std::int32_t mllw;
    bool high;
    int height;
  } cases[] = {
      {DuzTidePredictionsFlags_FirstHigh, 0, true, 20000},
      {0, 0, false, 20000},
      {DuzTidePredictionsFlags_FirstLow, 0, false, 20000},
      {DuzTidePredictionsFlags_FirstHigh, 1500, true, 21500},
      {DuzTidePredictionsFlags_FirstHigh, -1500, true, 18500},
      {DuzTidePredictionsFlags_FirstHigh, DuzHeight::invalidValue, true, 20000},
      {DuzTidePredictionsFlags_FirstHigh, DuzHeight::invalidValue + 1, true, 20000 + DuzHeight::invalidValue + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mllw);
    const auto p = DuzTideExtremesPredictor::Create(Extremes(c.flags, c.mllw));
    const auto e = p->GetFirst();
    EXPECT_EQ(e.m_isHigh, c.high);
    EXPECT_EQ(e.m_height.ToInt(), c.height);
    const auto n = p->GetNext();
    EXPECT_EQ(n.m_isHigh, !c.high);
    // The offset enters once, at the start height. Record 1 then adds its 12000 to a height that
    // already holds it.
    EXPECT_EQ(n.m_height.ToInt(), c.height + 12000);  // every height inherits the offset
  }
}

// With no record or with one, the forward walk holds just the start extreme, since record 0 serves
// only the step back. The two blobs differ in PredictionCount and in what GetPrevious does.
TEST(DuzTideExtremes, HeaderOnlyAndOneRecord) {
  for (int records : {0, 1}) {
    SCOPED_TRACE(records);
    const auto p = DuzTideExtremesPredictor::Create(Extremes(DuzTidePredictionsFlags_FirstHigh, 0, records));
    EXPECT_EQ(p->PredictionCount(), records);
    EXPECT_EQ(p->LastPredictionDateTime(), p->FirstPredictionDateTime());
    // The only extreme is also the last one, which the search does not answer with, so even a time
    // long before the start is refused.
    EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(0)).m_isValid);
    EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(kStart)).m_isValid);
    EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(kStart + 1)).m_isValid);
    const auto e = p->GetFirst();
    // GetFirst takes its answer from the header alone and is therefore valid with no records at
    // all.
    EXPECT_TRUE(e.m_isValid);
    EXPECT_EQ(e.m_dateTime, DuzDateTime(kStart));
    EXPECT_EQ(e.m_height.ToInt(), 20000);
    EXPECT_FALSE(p->GetNext().m_isValid);
    // Back from extreme 0 needs a record 0; without one nothing moves.
    const auto b = p->GetPrevious();
    EXPECT_EQ(b.m_isValid, records == 1);
    if (records == 0) {
      // After the refused step back the walk still stands on extreme 0, and there is no record to
      // go forward by.
      EXPECT_EQ(p->GetNext().m_isValid, false);
      EXPECT_FALSE(p->GetPrevious().m_isValid);
    } else {
      EXPECT_EQ(b.m_dateTime, DuzDateTime(kStart - kHalf));
      EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kStart));
    }
  }
}

// Create does not place this walk on an extreme. Until GetFirst or a search has run, steps in both
// directions are refused, even though the blob has records.
TEST(DuzTideExtremes, NoWalkBeforeTheFirst) {
  const auto p = DuzTideExtremesPredictor::Create(Extremes());
  EXPECT_FALSE(p->GetNext().m_isValid);
  EXPECT_FALSE(p->GetPrevious().m_isValid);
  EXPECT_EQ(DuzTideExtremesPredictor().PredictionCount(), 0);
}

TEST(DuzTideExtremes, NegativeStepsAndWrappedProducts) {
  TideHeader h;
  h.start = kStart;
  h.intervalFactor = 100000;
  h.heightFactor = 100000;
  Bytes b = h.bytes();
  // Record 0 is zero and plays no part going forward. Record 1 gives -10 * 100000 = -1000000 ms
  // and -3 * 100000 = -300000 in height, so a series may also run back in time.
  b.i16(0).i16(0).i16(-10).i16(-3).i16(32767).i16(32767).i16(1).i16(1);
  const auto p = DuzTideExtremesPredictor::Create(b.get());
  p->GetFirst();
  const auto e1 = p->GetNext();
  EXPECT_EQ(e1.m_dateTime, DuzDateTime(kStart - 1000000));
  EXPECT_EQ(e1.m_height.ToInt(), -300000);
  const auto e2 = p->GetNext();
  // 32767 * 100000 is 3276700000, too large for a signed 32-bit number. Less 2^32 it becomes
  // -1018267296, and that wrapped product is what gets added to both time and height.
  EXPECT_EQ(e2.m_dateTime, DuzDateTime(kStart - 1000000 - 1018267296));
  EXPECT_EQ(e2.m_height.ToInt(), -300000 - 1018267296);
  // Back over the same record: the wrapped product again.
  EXPECT_EQ(p->GetPrevious().m_dateTime, DuzDateTime(kStart - 1000000));
  // The last time takes in records 1 to 3, the final 1 * 100000 included, although the walk stands
  // on extreme 1 when it is asked for.
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kStart - 1000000 - 1018267296 + 100000));
}

TEST(DuzTideExtremes, HeaderSizeDecidesWherePayloadStarts) {
  TideHeader h;
  h.headerSize = 56;
  h.start = kStart;
  h.intervalFactor = 1000;
  Bytes b = h.bytes();
  // The records below must begin at byte 56 as the header says, so the test first makes sure that
  // the helper padded the header to that size.
  ASSERT_EQ(b.size(), 56);
  b.i16(0).i16(0).i16(5).i16(7).u8(1).u8(2);  // 2 whole records and 2 odd bytes
  const auto p = DuzTideExtremesPredictor::Create(b.get());
  EXPECT_EQ(p->PredictionCount(), 2);
  p->GetFirst();
  EXPECT_EQ(p->GetNext().m_dateTime, DuzDateTime(kStart + 5000));
  h.headerSize = 200;  // beyond the blob: no records
  // The blob is cut to 60 bytes while its header claims 200. The payload would start past the end,
  // which has to give an empty series and not a read out of bounds.
  EXPECT_EQ(DuzTideExtremesPredictor::Create(h.bytes().get().left(60))->PredictionCount(), 0);
  // A header size below the record's 48 bytes: the payload starts there, its
  // first record in the header's last field (zero here).
  h.headerSize = 44;
  Bytes shorter = h.bytes();
  shorter.i16(5).i16(7);
  // 48 header bytes and one record of 4. From byte 44 on that makes 8 bytes, or two records: the
  // zero field as record 0 and (5, 7) as record 1.
  ASSERT_EQ(shorter.size(), 52);
  const auto s = DuzTideExtremesPredictor::Create(shorter.get());
  EXPECT_EQ(s->PredictionCount(), 2);
  s->GetFirst();
  EXPECT_EQ(s->GetNext().m_dateTime, DuzDateTime(kStart + 5000));
}

// ---- Fixed-interval heights ---------------------------------------------------------

constexpr Int64 kSix = 360000;  // 6 minutes

// Sample 0 stands at 10000 + 250 = 10250, the start height plus the datum offset. HeightOfSample
// repeats these numbers, so a change here has to be made there too.
TideHeader IntervalHeader() {
  TideHeader h;
  h.encoding = DuzTideEncoding_Interval001;
  h.start = kStart;
  h.startHeight = 10000;
  h.heightFactor = 7;
  h.interval = kSix;
  h.mllw = 250;
  return h;
}

// Steps d(k) = (k * 37) % 255 - 127: every value of a signed byte's range in turn.
QByteArray IntervalBlob(int n) {
  Bytes b = IntervalHeader().bytes();
  // 37 and 255 share no factor, so any 255 bytes in a row take each value from -127 to 127 once.
  // The first ones are -127, -90 and -53.
  for (int k = 0; k < n; ++k) b.i8(static_cast<sbyte>((k * 37) % 255 - 127));
  return b.get();
}

// Works out the expected height apart from the predictor. The sum starts at step 1 because byte 0
// is not applied going forward: sample 1 is 10250 + 7 * -90 = 9620.
int HeightOfSample(int k) {
  int h = 10000 + 250;
  for (int i = 1; i <= k; ++i) h += 7 * ((i * 37) % 255 - 127);
  return h;
}

TEST(DuzTideInterval, NBytesGiveSamplesZeroToNMinusTwo) {
  for (int n : {2, 3, 10, 241}) {
    SCOPED_TRACE(n);
    const auto p = DuzTideIntervalPredictor::Create(IntervalBlob(n));
    EXPECT_EQ(p->PredictionCount(), n);
    // The reported last time is the start plus one interval per byte, not the time of the last
    // sample walked to. With 10 bytes it lies 60 minutes after the start, while the walk ends at
    // sample 8, 48 minutes in.
    EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kStart + n * kSix));
    int k = 0;
    for (auto s = p->GetFirst(); s.m_isValid; s = p->GetNext(), ++k) {
      EXPECT_EQ(s.m_dateTime, DuzDateTime(kStart + k * kSix));
      EXPECT_EQ(s.m_height.ToInt(), HeightOfSample(k));
    }
    EXPECT_EQ(k, n - 1);
    EXPECT_FALSE(p->GetNext().m_isValid);
    // Back down to sample 0 and one step before it by byte 0.
    for (int j = n - 3; j >= 0; --j) EXPECT_EQ(p->GetPrevious().m_height.ToInt(), HeightOfSample(j));
    const auto before = p->GetPrevious();
    EXPECT_EQ(before.m_dateTime, DuzDateTime(kStart - kSix));
    // Byte 0 is -127; taking it off adds 889, so the height before the start is 10250 + 889 =
    // 11139.
    EXPECT_EQ(before.m_height.ToInt(), HeightOfSample(0) - 7 * -127);
    EXPECT_FALSE(p->GetPrevious().m_isValid);
  }
}

// Twenty bytes give samples 0 to 18. A time between two samples goes up to the later one, a time
// before the start gives sample 0, and a time past sample 18 is refused. Unlike the search among
// extremes, this one does answer with the last sample.
TEST(DuzTideInterval, FirstAfterAtAndAroundSamples) {
  const auto p = DuzTideIntervalPredictor::Create(IntervalBlob(20));
  const struct {
    Int64 when;
    int sample;  // -1: invalid
  } cases[] = {
      {-10 * kSix, 0}, {-kSix - 1, 0}, {-kSix, 0}, {-1, 0},     {0, 0},        {1, 1},
      {kSix, 1},       {kSix + 1, 2},  {17 * kSix, 17},         {17 * kSix + 1, 18}, {18 * kSix, 18},
      {18 * kSix + 1, -1},             {19 * kSix, -1},         {100 * kSix, -1},
      // Counts of intervals beyond 32 bits are not cut to their low bits.
      {((Int64{1} << 32) + 5) * kSix, -1},
      {-((Int64{1} << 32) - 5) * kSix, 0},
  };
  // The low 32 bits of both large interval counts are 5, so a count cut to 32 bits would wrongly
  // answer with sample 5 in either row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const auto s = p->GetFirstAfter(DuzDateTime(kStart + c.when));
    EXPECT_EQ(s.m_isValid, c.sample >= 0);
    if (c.sample < 0) continue;
    EXPECT_EQ(s.m_dateTime, DuzDateTime(kStart + c.sample * kSix));
    EXPECT_EQ(s.m_height.ToInt(), HeightOfSample(c.sample));
    // GetPrevious then GetNext come back to the same sample.
    p->GetPrevious();
    // This also holds for sample 0, where the step back goes over byte 0 and the step forward
    // applies it again.
    EXPECT_EQ(p->GetNext().m_height.ToInt(), HeightOfSample(c.sample));
  }
  // A refused search leaves GetNext nothing to do.
  p->GetFirstAfter(DuzDateTime(kStart + 100 * kSix));
  EXPECT_FALSE(p->GetNext().m_isValid);
}

TEST(DuzTideInterval, HeaderOnlyBlob) {
  const auto p = DuzTideIntervalPredictor::Create(IntervalBlob(0));
  EXPECT_EQ(p->PredictionCount(), 0);
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(kStart));
  // Sample 0 comes from the header, so GetFirst is valid without any bytes, whereas a search at
  // that very time is refused. One byte is not enough for the search either, as the last lines
  // show.
  EXPECT_TRUE(p->GetFirst().m_isValid);
  EXPECT_FALSE(p->GetNext().m_isValid);
  // No byte 0 to step back by: nothing read, nothing moved.
  EXPECT_FALSE(p->GetPrevious().m_isValid);
  EXPECT_FALSE(p->GetFirstAfter(DuzDateTime(kStart)).m_isValid);
  EXPECT_FALSE(DuzTideIntervalPredictor::Create(IntervalBlob(1))->GetFirstAfter(DuzDateTime(kStart)).m_isValid);
  EXPECT_FALSE(DuzTideIntervalPredictor().GetNext().m_isValid);
}

// An interval of zero or less would give samples that do not move forward in time. Both forms of
// Create must refuse it with the same message, and an interval of 1 ms is the smallest one
// accepted.
TEST(DuzTideInterval, IntervalOfNoTimeIsRefused) {
  for (std::int64_t interval : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-360000}, INT64_MIN}) {
    SCOPED_TRACE(interval);
    TideHeader h = IntervalHeader();
    h.interval = interval;
    const QByteArray blob = h.bytes().ramp(10).get();
    EXPECT_EQ(TideThrownBy([&] { DuzTideIntervalPredictor::Create(blob); }),
              "tide: Error reading tide prediction header struct.");
    EXPECT_EQ(TideThrownBy([&] {
                DuzTideIntervalPredictor::Create(blob, DuzDateTime(kStart), DuzTimeSpan(1), DuzTimeSpan(1));
              }),
              "tide: Error reading tide prediction header struct.");
  }
  TideHeader h = IntervalHeader();
  h.interval = 1;
  EXPECT_EQ(DuzTideIntervalPredictor::Create(h.bytes().ramp(10).get())->PredictionCount(), 10);
}

// A window keeps only part of the series but must give the same times and heights as the whole. It
// starts at the last sample before the window's start, or at sample 0, and ends at the last sample
// not after the window's end. For a window from sample 400 to 600 that is 399 to 600. A window
// that starts before sample 0 keeps the whole series, whatever its end.
TEST(DuzTideInterval, WindowedHeightsEqualWholeHeights) {
  const QByteArray blob = IntervalBlob(2000);
  const auto whole = DuzTideIntervalPredictor::Create(blob);
  const struct {
    Int64 when, before, after;
    Int64 first;  // time of the windowed sample 0
    int last;     // last sample the forward walk reaches
    bool cut;     // the start was cut: the datum offset is in the heights
  } cases[] = {
      {500 * kSix, 100 * kSix, 100 * kSix, 399 * kSix, 600, true},
      {500 * kSix + 1, 100 * kSix, 100 * kSix, 400 * kSix, 600, true},
      {500 * kSix - 1, 100 * kSix, 100 * kSix, 399 * kSix, 599, true},
      {kSix, kSix, 10 * kSix, 0, 11, false},            // starts on sample 0
      {kSix, kSix + 1, 10 * kSix, 0, 1998, false},      // starts just before sample 0: the whole series
      {0, 50 * kSix, 10 * kSix, 0, 1998, false},        // well before
      {2 * kSix, kSix, 10 * kSix, 0, 12, true},         // starts on sample 1
      {2 * kSix + 1, kSix, 10 * kSix, kSix, 12, true},  // just after sample 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const auto w = DuzTideIntervalPredictor::Create(blob, DuzDateTime(kStart + c.when), DuzTimeSpan(c.before),
                                                    DuzTimeSpan(c.after));
    EXPECT_EQ(w->FirstPredictionDateTime(), DuzDateTime(kStart + c.first));
    // When the start is cut, the new start height already holds the 250 of the datum offset. The
    // offset then reads as invalid, so that it is not added a second time.
    EXPECT_EQ(w->MllwDatumOffset().IsValid(), !c.cut);
    EXPECT_EQ(w->LastPredictionDateTime(), w->FirstPredictionDateTime() + w->PredictionCount() * kSix);
    // The sample's number in the whole series, so that HeightOfSample can be used unchanged for a
    // window that starts later.
    int k = static_cast<int>(c.first / kSix);
    for (auto s = w->GetFirst(); s.m_isValid; s = w->GetNext(), ++k) {
      EXPECT_EQ(s.m_dateTime, DuzDateTime(kStart + k * kSix));
      // Heights are running sums, so one wrong step spoils those that follow it; the assertion
      // stops at the first.
      ASSERT_EQ(s.m_height.ToInt(), HeightOfSample(k)) << k;
    }
    EXPECT_EQ(k - 1, c.last);
    // The window's start finds the same sample as the whole series does.
    const auto a = w->GetFirstAfter(DuzDateTime(kStart + c.when - c.before));
    const auto b = whole->GetFirstAfter(DuzDateTime(kStart + c.when - c.before));
    EXPECT_EQ(a.m_dateTime, b.m_dateTime);
    EXPECT_EQ(a.m_height, b.m_height);
    // GetNext right after building starts from sample 0.
    const auto fresh = DuzTideIntervalPredictor::Create(blob, DuzDateTime(kStart + c.when), DuzTimeSpan(c.before),
                                                        DuzTimeSpan(c.after));
    EXPECT_EQ(fresh->GetNext().m_height.ToInt(), HeightOfSample(static_cast<int>(c.first / kSix) + 1));
  }
}

// The rows cover a window between two samples, windows after sample 18, and one that ends before
// sample 0.
TEST(DuzTideInterval, WindowHoldingNoSampleIsEmpty) {
  const QByteArray blob = IntervalBlob(20);
  const struct {
    Int64 when, before, after;
  } cases[] = {
      {5 * kSix + 10, 5, 5},     // between two samples
      {19 * kSix, 0, kSix},      // past the last sample the walk reaches
      {500 * kSix, 0, 0},
      {-10 * kSix, kSix, kSix},  // wholly before sample 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const auto w = DuzTideIntervalPredictor::Create(blob, DuzDateTime(kStart + c.when), DuzTimeSpan(c.before),
                                                    DuzTimeSpan(c.after));
    EXPECT_EQ(w->PredictionCount(), 0);
    // An empty window has no sample 0 either, so GetFirst is refused here, unlike with a blob that
    // is only a header.
    EXPECT_FALSE(w->GetFirst().m_isValid);
    EXPECT_FALSE(w->GetFirstAfter(DuzDateTime(kStart + c.when)).m_isValid);
    EXPECT_FALSE(w->GetNext().m_isValid);
    EXPECT_FALSE(w->GetPrevious().m_isValid);
  }
}

TEST(DuzTideInterval, CompressedPayloadWithReadLimit) {
  // qCompress framing built here: 4-byte big-endian length and a stored
  // (uncompressed) deflate block inside a zlib stream.
  QByteArray steps;
  // The same steps as in IntervalBlob, so HeightOfSample holds for the expanded payload.
  for (int k = 0; k < 100; ++k) steps.append(static_cast<char>((k * 37) % 255 - 127));
  Bytes z;
  z.u8(0).u8(0).u8(0).u8(100);  // length, big-endian
  // Two bytes of zlib header, then a byte that marks a final stored block, then the block's length
  // and its one's complement, which deflate requires to match, and the steps as they are.
  z.u8(0x78).u8(0x01).u8(0x01).u16(100).u16(static_cast<std::uint16_t>(~100)).raw(steps);
  std::uint32_t a = 1, b = 0;
  for (char ch : steps) {
    // This is the Adler-32 checksum that closes a zlib stream. The cast matters: a negative char
    // would otherwise be widened to a huge unsigned number and spoil the sum.
    a = (a + static_cast<std::uint8_t>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  // The checksum goes in with its highest byte first, unlike the block length above.
  z.u8(adler >> 24).u8((adler >> 16) & 0xFF).u8((adler >> 8) & 0xFF).u8(adler & 0xFF);
  TideHeader h = IntervalHeader();
  h.flags = DuzTidePredictionsFlags_qCompressed;
  const QByteArray blob = h.bytes().raw(z.get()).get();
  EXPECT_EQ(DuzTideIntervalPredictor::Create(blob)->PredictionCount(), 100);
  const auto w = DuzTideIntervalPredictor::Create(blob, DuzDateTime(kStart + 50 * kSix), DuzTimeSpan(10 * kSix),
                                                  DuzTimeSpan(10 * kSix));
  // The window runs from sample 40 to 60, and the series starts one sample earlier, at 39.
  EXPECT_EQ(w->FirstPredictionDateTime(), DuzDateTime(kStart + 39 * kSix));
  int k = 39;
  for (auto s = w->GetFirst(); s.m_isValid; s = w->GetNext(), ++k) EXPECT_EQ(s.m_height.ToInt(), HeightOfSample(k));
  EXPECT_EQ(k - 1, 60);
}

TEST(DuzTideInterval, ReadLimitCountsExpandedBytes) {
  // 3000 steps of +1 compress to far fewer bytes than a window needs.
  TideHeader h = IntervalHeader();
  h.flags = DuzTidePredictionsFlags_qCompressed;
  h.heightFactor = 1;
  const QByteArray packed = duz_tide_test::PythonCompressed(QByteArray(3000, '\x01'));
  // Guards the test itself: the window needs some 2000 steps, so a limit counted in packed bytes
  // can only show up as long as the packed form is much shorter than that.
  ASSERT_LT(packed.size(), 200);
  const QByteArray blob = h.bytes().raw(packed).get();
  const auto w = DuzTideIntervalPredictor::Create(blob, DuzDateTime(kStart + 1500 * kSix), DuzTimeSpan(500 * kSix),
                                                  DuzTimeSpan(500 * kSix));
  EXPECT_EQ(w->FirstPredictionDateTime(), DuzDateTime(kStart + 999 * kSix));
  int k = 999;
  // With a factor of 1 and steps of +1, sample k stands k above the 10250 of sample 0.
  for (auto s = w->GetFirst(); s.m_isValid; s = w->GetNext(), ++k) ASSERT_EQ(s.m_height.ToInt(), 10250 + k);
  EXPECT_EQ(k - 1, 2000);
}

}  // namespace
