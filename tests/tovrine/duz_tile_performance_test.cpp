// Tile render timing: the stopwatch on the service layer's clock (run
// virtually here) with its carry and its 64-bit span, and the store of the
// slowest tiles with its limit, its order and its printed lines.
#include <gtest/gtest.h>

#include "runtime/svc_clock.h"
#include "tovrine/PerformanceTimer.h"
#include "tovrine/TileRenderPerformanceStore.h"
#include "tovrine/duz_style_blocks.h"

#include <initializer_list>

namespace DuzLib {

// Sets and reads the stopwatch's stored times.
struct PerformanceTimerProbe {
  // Writes both times straight into the timer without touching the clock, so a test can store
  // microsecond counts of a second or more, such as 1 500 000.
  static void Set(PerformanceTimer& timer, timeval begin, timeval end) {
    timer.m_beginTime = begin;
    timer.m_endTime = end;
  }
  // Returns the member as it stands, without calling Elapsed(), so a test can tell what Elapsed()
  // left behind in it.
  static timeval Begin(const PerformanceTimer& timer) { return timer.m_beginTime; }
  static timeval End(const PerformanceTimer& timer) { return timer.m_endTime; }
};

}  // namespace DuzLib

using DuzLib::Int64;
using DuzLib::PerformanceTimer;
using DuzLib::PerformanceTimerProbe;
using DuzLib::TilePerformanceMetricPtr;
using DuzLib::TilePerformanceMetrics;
using DuzLib::TileRenderPerformanceItem;
using DuzLib::TileRenderPerformanceStore;

namespace {

// Runs each test on a virtual clock that moves on when advance_ns() is called. The spans are
// therefore exact, and the tests can compare doubles with EXPECT_EQ instead of a tolerance.
class PerformanceTimerTest : public ::testing::Test {
 protected:
  // The calendar clock reads 10 s 999 999 µs.
  void SetUp() override { svc_clock::use_virtual(1000ull * 1000000000ull, 10999999000LL); }
  // The clock is switched by free functions, not by an object the fixture owns, so the switch has
  // to be undone here or later tests would still run on virtual time.
  void TearDown() override { svc_clock::use_real(); }
};

// The start lies one microsecond before a full second, so the microsecond parts run backwards: 1 -
// 999 999 = -999 998. With the one second between them, 1 000 000 - 999 998 gives the 2 expected.
TEST_F(PerformanceTimerTest, ElapsedAcrossASecond) {
  PerformanceTimer timer;
  timer.Start();
  svc_clock::advance_ns(2000);  // 11 s 1 µs
  timer.Stop();
  EXPECT_EQ(timer.Elapsed(), 2.0);
  EXPECT_EQ(PerformanceTimerProbe::Begin(timer).tv_sec, 10);
  EXPECT_EQ(PerformanceTimerProbe::Begin(timer).tv_usec, 999999);
  EXPECT_EQ(PerformanceTimerProbe::End(timer).tv_sec, 11);
  EXPECT_EQ(PerformanceTimerProbe::End(timer).tv_usec, 1);
  // Parts of a microsecond are not counted.
  timer.Start();
  // The second start is at 11 s 1 µs exactly; 999 ns later the clock still reads the same
  // microsecond. One more nanosecond completes it, and Stop() without a new Start() measures from
  // the same beginning.
  svc_clock::advance_ns(999);
  timer.Stop();
  EXPECT_EQ(timer.Elapsed(), 0.0);
  svc_clock::advance_ns(1);
  timer.Stop();
  EXPECT_EQ(timer.Elapsed(), 1.0);
}

// Each row stores a begin time whose microseconds may reach a second or more, which must move into
// the seconds. For 10 s 1 500 000 µs that gives 11 s 500 000 µs, and an end at 11 s 600 000 µs
// leaves 100 000.
TEST_F(PerformanceTimerTest, StoredMicrosecondsAreCarriedFirst) {
  const struct {
    timeval begin;
    timeval end;
    double elapsed;
    timeval carriedBegin;
  } cases[] = {
      {{10, 999999}, {11, 1}, 2.0, {10, 999999}},  // not carried
      {{10, 1000000}, {11, 1}, 1.0, {11, 0}},      // on the bound
      {{10, 1000001}, {11, 1}, 0.0, {11, 1}},           {{10, 1500000}, {11, 600000}, 100000.0, {11, 500000}},
      {{10, 3500000}, {14, 0}, 500000.0, {13, 500000}},  // whole seconds
  };
  for (const auto& c : cases) {
    PerformanceTimer timer;
    PerformanceTimerProbe::Set(timer, c.begin, c.end);
    // Set() merely assigns, so the carry happens inside Elapsed(), which writes it back into the
    // timer. This call must come before the two reads of the begin time below.
    EXPECT_EQ(timer.Elapsed(), c.elapsed) << c.begin.tv_sec << " s " << c.begin.tv_usec << " us";
    EXPECT_EQ(PerformanceTimerProbe::Begin(timer).tv_sec, c.carriedBegin.tv_sec);
    EXPECT_EQ(PerformanceTimerProbe::Begin(timer).tv_usec, c.carriedBegin.tv_usec);
  }
  // The end time is carried the same way.
  PerformanceTimer timer;
  // 11 s 1 500 000 µs becomes 12 s 500 000 µs; one second plus 500 000 µs from the begin time is
  // still 1 500 000.
  PerformanceTimerProbe::Set(timer, {11, 0}, {11, 1500000});
  EXPECT_EQ(timer.Elapsed(), 1500000.0);
  EXPECT_EQ(PerformanceTimerProbe::End(timer).tv_sec, 12);
  EXPECT_EQ(PerformanceTimerProbe::End(timer).tv_usec, 500000);
}

TEST_F(PerformanceTimerTest, LongSpansInSixtyFourBits) {
  // 2^31 µs is about 35 minutes 48 seconds; 32 bits would wrap there.
  for (Int64 micros : {2147483647LL, 2147483648LL, 2147483649LL, 2400000000LL, 86400000000LL}) {
    PerformanceTimer timer;
    timer.Start();
    // The product is formed in 64 bits: the longest span, 86 400 000 000 µs or one day, is 86 400
    // 000 000 000 ns. Each span is also small enough for a double to hold it exactly.
    svc_clock::advance_ns(static_cast<U64>(micros) * 1000u);
    timer.Stop();
    EXPECT_EQ(timer.Elapsed(), static_cast<double>(micros)) << micros;
  }
}

// Puts the given time in the third place, the render time, and fixed values in the other four, so
// an order or a printed number taken from another field would show up.
TilePerformanceMetricPtr PerfRecord(Int64 msec) { return TilePerformanceMetricPtr::create(1, 2, msec, 4, 5); }

// Row 0 of level 5, which is 32 tiles wide; such a tile prints as "(x, 0) [5]".
DuzLib::DuzTileId PerfTile(int x) { return DuzLib::DuzTileId(x, 0, 5); }

// Joins the printed lines with '|', so one comparison covers their number, order and text. The
// capture has to exist before printOrdered() runs; an empty store prints no line and gives an
// empty string.
QString PerfPrinted(const TileRenderPerformanceStore& store) {
  duz_test::QtMessages capture;
  store.printOrdered();
  return duz_test::QtMessages::Lines().join(QLatin1Char('|'));
}

// Five different values make a swapped pair of fields visible, and 2^40 would not survive a setter
// or getter of 32 bits.
TEST(TilePerformanceMetricsTest, FieldsInOrder) {
  TilePerformanceMetrics metrics(1, 2, 3, 4, 5);
  EXPECT_EQ(metrics.loadMSec(), 1);
  EXPECT_EQ(metrics.decodeMSec(), 2);
  EXPECT_EQ(metrics.renderMSec(), 3);
  EXPECT_EQ(metrics.renderItemMSec(), 4);
  EXPECT_EQ(metrics.textRenderMSec(), 5);
  metrics.setLoadMSec(10);
  metrics.setDecodeMSec(20);
  metrics.setRenderMSec(1LL << 40);
  metrics.setRenderItemMSec(40);
  metrics.setTextRenderMSec(50);
  EXPECT_EQ(metrics.loadMSec(), 10);
  EXPECT_EQ(metrics.decodeMSec(), 20);
  EXPECT_EQ(metrics.renderMSec(), 1LL << 40);
  EXPECT_EQ(metrics.renderItemMSec(), 40);
  EXPECT_EQ(metrics.textRenderMSec(), 50);
  const TilePerformanceMetrics none;
  // The bitwise OR of the five is 0 exactly when each of them is 0.
  EXPECT_EQ(none.loadMSec() | none.decodeMSec() | none.renderMSec() | none.renderItemMSec() | none.textRenderMSec(), 0);
}

// Equal times give false from both comparers, as a strict ordering for sorting requires, even
// though the two tiles differ. In the last row both times would be 5 if cut to 32 bits, and
// neither would be greater.
TEST(TileRenderPerformanceItemTest, ComparersOnRenderTime) {
  const struct {
    Int64 a;
    Int64 b;
    bool less;
    bool greater;
  } cases[] = {
      {10, 20, true, false},
      {20, 10, false, true},
      {30, 30, false, false},
      {-1, 0, true, false},                       // signed
      {1LL << 40, (1LL << 40) + 1, true, false},  // 64 bits
      {(1LL << 32) + 5, 5, false, true},
  };
  for (const auto& c : cases) {
    const auto a = QSharedPointer<TileRenderPerformanceItem>::create(PerfTile(1), PerfRecord(c.a));
    const auto b = QSharedPointer<TileRenderPerformanceItem>::create(PerfTile(2), PerfRecord(c.b));
    EXPECT_EQ(TileRenderPerformanceItem::lessComparer(a, b), c.less) << c.a << " " << c.b;
    EXPECT_EQ(TileRenderPerformanceItem::greaterComparer(a, b), c.greater) << c.a << " " << c.b;
  }
}

TEST(TileRenderPerformanceStoreTest, KeepsTheSlowestWorstFirst) {
  TileRenderPerformanceStore store(3, true);
  EXPECT_EQ(PerfPrinted(store), QString());  // nothing for an empty store
  EXPECT_TRUE(store.add(PerfTile(1), PerfRecord(10)));
  EXPECT_TRUE(store.add(PerfTile(2), PerfRecord(50)));
  EXPECT_TRUE(store.add(PerfTile(3), PerfRecord(30)));
  // At the limit nothing has been dropped yet.
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 50|\"(3, 0) [5]\" 30|\"(1, 0) [5]\" 10"));
  // One over: the fastest, 10, goes.
  EXPECT_TRUE(store.add(PerfTile(4), PerfRecord(20)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 50|\"(3, 0) [5]\" 30|\"(4, 0) [5]\" 20"));
  // The dropped tile left the hash too: it can come back.
  EXPECT_TRUE(store.add(PerfTile(1), PerfRecord(40)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 50|\"(1, 0) [5]\" 40|\"(3, 0) [5]\" 30"));
}

TEST(TileRenderPerformanceStoreTest, NewRecordGetsInEvenWhenFastest) {
  TileRenderPerformanceStore store(3, true);
  for (const auto& [x, msec] : {std::pair{1, 10}, {2, 50}, {3, 30}})
    EXPECT_TRUE(store.add(PerfTile(x), PerfRecord(msec)));
  // Room is made among the tiles already kept before the new one is placed: 10 goes, although the
  // newcomer's 5 is faster still.
  EXPECT_TRUE(store.add(PerfTile(4), PerfRecord(5)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 50|\"(3, 0) [5]\" 30|\"(4, 0) [5]\" 5"));
}

// With false the fastest tile stands first, so the drop is made at the front: 10 leaves, and 20
// then takes its place ahead of 30 and 50.
TEST(TileRenderPerformanceStoreTest, BestToWorstDropsTheFirst) {
  TileRenderPerformanceStore store(3, false);
  for (const auto& [x, msec] : {std::pair{1, 10}, {2, 50}, {3, 30}})
    EXPECT_TRUE(store.add(PerfTile(x), PerfRecord(msec)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(1, 0) [5]\" 10|\"(3, 0) [5]\" 30|\"(2, 0) [5]\" 50"));
  EXPECT_TRUE(store.add(PerfTile(4), PerfRecord(20)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(4, 0) [5]\" 20|\"(3, 0) [5]\" 30|\"(2, 0) [5]\" 50"));
}

// A tile that is already kept is refused with false, whether its new time is slower (99 against
// 10) or faster (1 against 50), and its first record stays. Column 33 wraps to column 1 at level
// 5.
TEST(TileRenderPerformanceStoreTest, TileAlreadyKept) {
  TileRenderPerformanceStore store(3, true);
  EXPECT_TRUE(store.add(PerfTile(1), PerfRecord(10)));
  EXPECT_TRUE(store.add(PerfTile(2), PerfRecord(50)));
  const QString before = PerfPrinted(store);
  EXPECT_FALSE(store.add(PerfTile(1), PerfRecord(99)));
  EXPECT_FALSE(store.add(PerfTile(2), PerfRecord(1)));
  // The same tile in the next world copy is the same tile.
  EXPECT_FALSE(store.add(PerfTile(1 + 32), PerfRecord(70)));
  EXPECT_EQ(PerfPrinted(store), before);
  // A third tile still fits without a drop: nothing was taken in above.
  EXPECT_TRUE(store.add(PerfTile(3), PerfRecord(30)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 50|\"(3, 0) [5]\" 30|\"(1, 0) [5]\" 10"));
}

TEST(TileRenderPerformanceStoreTest, LimitOfOne) {
  // A limit below 1 keeps one tile, as a limit of 1 does.
  for (int limit : {1, 0, -4}) {
    TileRenderPerformanceStore store(limit, true);
    EXPECT_TRUE(store.add(PerfTile(1), PerfRecord(10)));
    // The one place goes to the newcomer, although 5 is faster than the 10 it replaces.
    EXPECT_TRUE(store.add(PerfTile(2), PerfRecord(5)));
    EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 5")) << limit;
  }
}

TEST(TileRenderPerformanceStoreTest, RecordIsShared) {
  TileRenderPerformanceStore store(2, true);
  const TilePerformanceMetricPtr record = PerfRecord(10);
  EXPECT_TRUE(store.add(PerfTile(1), record));
  // The store holds the caller's record and not a copy, so a change made after add() appears in
  // the next printout.
  record->setRenderMSec(77);
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(1, 0) [5]\" 77"));
}

// A null record is accepted and both prints and sorts as 0. The other tile's -1 proves the order:
// 0 counts as slower than -1, so the tile without a record stands first and survives the next
// drop.
TEST(TileRenderPerformanceStoreTest, MissingRecordCountsAsNoTime) {
  TileRenderPerformanceStore store(2, true);
  EXPECT_TRUE(store.add(PerfTile(1), PerfRecord(-1)));
  EXPECT_TRUE(store.add(PerfTile(2), TilePerformanceMetricPtr()));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(2, 0) [5]\" 0|\"(1, 0) [5]\" -1"));
  // Full: the fastest goes, here the tile with -1 ms.
  EXPECT_TRUE(store.add(PerfTile(3), PerfRecord(4)));
  EXPECT_EQ(PerfPrinted(store), QStringLiteral("\"(3, 0) [5]\" 4|\"(2, 0) [5]\" 0"));
}

}  // namespace
