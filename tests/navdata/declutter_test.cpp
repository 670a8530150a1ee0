// The waypoint declutter tables: pairs, rescans, single adds, the scale, and
// the tables kept equal to a fresh rescan under adds, moves and deletions,
// also while other tasks change the table.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "nav_tables_env.h"
#include "navdata/nav_icons.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

using namespace nav_tables;

// Scale 20: 4096 / 2^20 pixels per metre, 256 m a pixel; 800 px = 204800 m.
constexpr U32 kScale = 20;
// Holds for kScale only. Tests at another scale have to work out their own metres per pixel, as
// the clustered sweep does with 2^(scale - 12).
constexpr S32 kMetresPerPixel = 256;

// The tests place waypoints with put(), rescan, and read the table entry of a slot. An entry is -1
// when the waypoint overlaps another, the distance in metres to its neighbour in the east, or
// NAV_DECLUTTER_NONE when there is neither. The right and the left pane each have a table of their
// own, with a scale of its own.
class Declutter : public TablesFixture {
 protected:
  void SetUp() override {
    TablesFixture::SetUp();
    scales(kScale, kScale);
  }
  // SNCS is the scale of the right table and SNCL that of the left; a change takes effect in the
  // tables with the next scan.
  static void scales(U32 right, U32 left) {
    H_DATABASE_bUpdateValueU32(FOURCC("SNCS"), right, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SNCL"), left, P_NORMAL);
  }
  static S32 right(U16 slot) { return T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[slot]; }
  static S32 left(U16 slot) { return T_NAV_TWR_pGetDeclutterWaypointTable(TRUE)[slot]; }
  // The waypoints come from put() and not from T_NAV_nAddWaypoint, so the highest used index is
  // recounted before the scan.
  static void rescan() {
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  }
};

TEST_F(Declutter, TheBoxIsOneAndAHalfOfTheFirstIcon) {
  ASSERT_NE(nullptr, g_NAV_Icons_Large[WAYPOINT1_ICON]);
  EXPECT_EQ(G_ICON_u32GetWidth(g_NAV_Icons_Large[WAYPOINT1_ICON]) * 3 / 2, T_NAV_TWR_u32DeclutterBoxWidth());
  // An icon of at most 65 pixels keeps the box at 65 * 3 / 2 = 97 pixels or less, so the waypoints
  // that the other tests set 100 pixels apart stay clear of each other.
  EXPECT_LT(G_ICON_u32GetWidth(g_NAV_Icons_Large[WAYPOINT1_ICON]), 66u);
  EXPECT_EQ(36u, T_NAV_TWR_u32DeclutterBoxHeight());
}

TEST_F(Declutter, TwoWaypointsAtOnePositionOverlap) {
  put(3, NAV_SLOT_WAYPOINT, false, 5000, 5000);
  put(9, NAV_SLOT_WAYPOINT, false, 5000, 5000);
  // 895000 m east of the other two and on the same row, so only the limit of 204800 m keeps it
  // from being their neighbour.
  put(12, NAV_SLOT_WAYPOINT, false, 900000, 5000);
  rescan();
  EXPECT_EQ(-1, right(3));
  EXPECT_EQ(-1, right(9));
  EXPECT_EQ(-1, left(3));
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(12)) << "farther than 800 pixels";
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(5)) << "a free slot";
}

// One pair of waypoints on the same row, with the entries expected for both.
struct RowCase {
  S32 pixelsApart;
  S32 western;  // expected entry of the western waypoint
  S32 eastern;
};

class DeclutterRow : public Declutter, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DeclutterRow, TheWesternGetsTheDistanceEastward) {
  const RowCase c = GetParam();
  // The eastern waypoint has the lower slot, so the result must come from the positions and not
  // from the order of the slots.
  put(4, NAV_SLOT_WAYPOINT, false, 100000 + c.pixelsApart * kMetresPerPixel, 0);  // eastern
  put(6, NAV_SLOT_WAYPOINT, false, 100000, 0);                                   // western
  rescan();
  EXPECT_EQ(c.western, right(6));
  // Nothing lies east of this waypoint, so it has no neighbour unless the two overlap, which marks
  // both.
  EXPECT_EQ(c.eastern, right(4));
}

// The bound is at 36 pixels: 36 * 256 = 9216 m is still a neighbour at that distance, and 35
// pixels overlap.
INSTANTIATE_TEST_SUITE_P(Pixels, DeclutterRow,
                         ::testing::Values(RowCase{100, 100 * kMetresPerPixel, NAV_DECLUTTER_NONE},
                                           RowCase{37, 37 * kMetresPerPixel, NAV_DECLUTTER_NONE},
                                           RowCase{36, 36 * kMetresPerPixel, NAV_DECLUTTER_NONE},
                                           RowCase{35, -1, -1}, RowCase{0, -1, -1}));

TEST_F(Declutter, ARowIsTheIconHeight) {
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0);
  // 35 pixels above waypoint 1 is still within the row height of 36, so 1 gets 2 as its neighbour
  // at 100 * 256 = 25600 m. Waypoint 3 is 71 pixels above 1 and 36 above 2, and shares a row with
  // neither.
  put(2, NAV_SLOT_WAYPOINT, false, 100 * kMetresPerPixel, 35 * kMetresPerPixel);
  put(3, NAV_SLOT_WAYPOINT, false, 200 * kMetresPerPixel, 71 * kMetresPerPixel);
  rescan();
  EXPECT_EQ(100 * kMetresPerPixel, right(1));
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(2)) << "3 lies 36 pixels higher than 2: no row in common";
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(3));
}

TEST_F(Declutter, PairsAcrossTheDateLineCompareTheShortWay) {
  // The plane ends at 20038300 m on both sides. The short way between the two is 2000 m, well
  // inside the 9216 m of the box; the long way round would be over 40 million metres and out of
  // reach.
  put(1, NAV_SLOT_WAYPOINT, false, 20038300 - 1000, 0);
  put(2, NAV_SLOT_WAYPOINT, false, -20038300 + 1000, 0);
  rescan();
  EXPECT_EQ(-1, right(1));
  EXPECT_EQ(-1, right(2));
  // Now 1000 m to the date line and 20000 m beyond it, 21000 m in all: outside the box, within the
  // 800 pixels.
  put(2, NAV_SLOT_WAYPOINT, false, -20038300 + 20000, 0);
  rescan();
  EXPECT_EQ(21000, right(1)) << "the eastern one lies across the date line";
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(2));
}

TEST_F(Declutter, DateZeroAndGroupSlotsChangeNothing) {
  // The last argument is the date; with 0 the waypoint is left out, although it lies on the same
  // spot as 4 and 5.
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0, 0);
  put(2, NAV_SLOT_GROUP_HEADER, false, 0, 0);
  put(3, NAV_SLOT_GROUP_BODY, false, 0, 0);
  put(4, NAV_SLOT_WAYPOINT, false, 0, 0);
  put(5, NAV_SLOT_WAYPOINT, false, 0, 0);
  rescan();
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(1));
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(2));
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(3));
  EXPECT_EQ(-1, right(4));
  S32 table[NAV_WAYPOINT_SLOTS];
  for (S32& e : table) e = NAV_DECLUTTER_NONE;
  // Asked directly, with the comparison starting from slot 0: a date-zero waypoint and a group
  // header leave the whole table as it was, even with valid waypoints at their position.
  T_NAV_TWR_vSetDeclutterFlag(1, 0, kScale, table);
  T_NAV_TWR_vSetDeclutterFlag(2, 0, kScale, table);
  for (U16 i = 0; i < 10; ++i) EXPECT_EQ(NAV_DECLUTTER_NONE, table[i]) << i;
}

TEST_F(Declutter, DisabledScansChangeNothing) {
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0);
  put(2, NAV_SLOT_WAYPOINT, false, 0, 0);
  rescan();
  ASSERT_EQ(-1, right(1));
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  // 500000 m is beyond the 204800 m limit, so a scan that did run would clear the overlap. The old
  // -1 shows that it did not.
  put(2, NAV_SLOT_WAYPOINT, false, 500000, 0);
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
  EXPECT_EQ(-1, right(1));
  EXPECT_EQ(-1, left(2));
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_LEFT);
  EXPECT_EQ(NAV_DECLUTTER_NONE, left(1));
  // The right table still shows the state before the move, since no scan has been made for it
  // after scans were allowed again.
  EXPECT_EQ(-1, right(1)) << "only the left table was asked for";
}

TEST_F(Declutter, EachTableUsesItsPanesScale) {
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0);
  put(2, NAV_SLOT_WAYPOINT, false, 100 * kMetresPerPixel, 0);
  // At 1024 m a pixel the 25600 m between the two are only 25 pixels, less than the 36 of the box.
  scales(kScale, kScale + 2);  // the left pane four times farther out: 25 pixels apart
  rescan();
  EXPECT_EQ(100 * kMetresPerPixel, right(1));
  EXPECT_EQ(-1, left(1));
}

TEST_F(Declutter, AMissingOrImpossibleScaleMeansNothingOverlaps) {
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0);
  put(2, NAV_SLOT_WAYPOINT, false, 0, 0);
  // The waypoints lie on one another, so they would overlap at any usable scale. Below 1 and above
  // 31 nothing may be marked.
  for (U32 s : {0u, 32u, 33u, 200u}) {
    scales(s, s);
    rescan();
    EXPECT_EQ(NAV_DECLUTTER_NONE, right(1)) << s;
    EXPECT_EQ(NAV_DECLUTTER_NONE, left(2)) << s;
  }
  for (U32 s : {1u, 31u}) {
    scales(s, s);
    rescan();
    // At scale 1 the 800 pixels are 800 * 2 / 4096 = 0.39 m, cut to 0, so not even two waypoints
    // at one position are within reach.
    EXPECT_EQ(s == 31 ? -1 : NAV_DECLUTTER_NONE, right(1)) << s;  // scale 1: the clip distance is 0
  }
  // The scale was 31 before, with the overlap marked, so the empty entry can only come from the
  // missing scale.
  H_DATABASE_vDeleteEntry(FOURCC("SNCS"));
  rescan();
  EXPECT_EQ(NAV_DECLUTTER_NONE, right(1));
}

// Both tables equal a fresh rescan.
void expect_fresh() {
  // The getters return the live tables, which the scan below overwrites, so both are copied first.
  std::vector<S32> r(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE),
                     T_NAV_TWR_pGetDeclutterWaypointTable(FALSE) + NAV_WAYPOINT_SLOTS);
  std::vector<S32> l(T_NAV_TWR_pGetDeclutterWaypointTable(TRUE),
                     T_NAV_TWR_pGetDeclutterWaypointTable(TRUE) + NAV_WAYPOINT_SLOTS);
  // The scan also leaves the tables fresh, so each check covers only the changes made since the
  // one before.
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    ASSERT_EQ(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[i], r[i]) << "right " << i;
    ASSERT_EQ(T_NAV_TWR_pGetDeclutterWaypointTable(TRUE)[i], l[i]) << "left " << i;
  }
}

TEST_F(Declutter, AddsMovesAndDeletionsKeepTheTablesFresh) {
  put(0, NAV_SLOT_WAYPOINT, false);
  put(2999, NAV_SLOT_GROUP_BODY, true);
  recount();
  std::mt19937 rng(42);
  // The area is 40000 m wide and the box 9216 m, so a few dozen waypoints already overlap.
  std::uniform_int_distribution<S32> near(-20000, 20000);  // clustered: many overlaps
  std::vector<U16> used;
  for (int step = 0; step < 300; ++step) {
    // Half of the steps add, a quarter move and a quarter delete; with nothing left to move or
    // delete, a step adds.
    const int op = static_cast<int>(rng() % 4);
    if (op <= 1 || used.empty()) {
      WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, (rng() & 1) != 0, near(rng), near(rng), 1 + (rng() % 5), "R");
      const U16 slot = T_NAV_nAddWaypoint(&w, FALSE);
      // 0xFFFF means that no slot was given, and the waypoint is then not tracked.
      if (slot != 0xFFFF) used.push_back(slot);
    } else if (op == 2) {
      const size_t k = rng() % used.size();
      const U16 moved = T_NAV_u16MoveWaypoint(used[k]);
      // A move gives the waypoint another slot, so the list must follow or later steps would work
      // on the old one.
      if (moved != 0xFFFF) used[k] = moved;
    } else {
      const size_t k = rng() % used.size();
      T_NAV_bDeleteWaypoint(used[k], FALSE);
      used.erase(used.begin() + static_cast<long>(k));
    }
    if (step % 25 == 0) {
      ASSERT_NO_FATAL_FAILURE(expect_fresh()) << step;
    }
  }
  ASSERT_NO_FATAL_FAILURE(expect_fresh());
}

TEST_F(Declutter, ReadersSeeNoTornTableWhileTwoTasksChangeIt) {
  put(0, NAV_SLOT_WAYPOINT, false);
  put(2999, NAV_SLOT_GROUP_BODY, true);
  recount();
  std::atomic<bool> stop{false};
  // Each writer deletes only slots it got itself, so the two never delete each other's waypoints;
  // they meet only in the shared tables.
  auto writer = [&](unsigned seed, bool notShared) {
    std::mt19937 rng(seed);
    std::vector<U16> mine;
    for (int i = 0; i < 150; ++i) {
      // Builds up to 20 waypoints first, then adds and deletes with equal chance.
      if (mine.size() < 20 || (rng() & 1) != 0) {
        WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, notShared, static_cast<S32>(rng() % 30000),
                                   static_cast<S32>(rng() % 30000), 1, "T");
        const U16 slot = T_NAV_nAddWaypoint(&w, FALSE);
        if (slot != 0xFFFF) mine.push_back(slot);
      } else {
        const size_t k = rng() % mine.size();
        T_NAV_bDeleteWaypoint(mine[k], FALSE);
        mine.erase(mine.begin() + static_cast<long>(k));
      }
    }
  };
  // Plain integers are enough: only the reader writes them, and the main thread reads them after
  // the join.
  int mismatches = 0;
  int reads = 0;
  std::thread reader([&] {
    std::vector<S32> seen(NAV_WAYPOINT_SLOTS);
    while (!stop.load()) {
      // Runs without this thread holding the lock, so that it competes with the adds and deletions
      // of the writers.
      T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
      // The lock is held over the copy, the rescan and the comparison. If it were released in
      // between, a writer could change the waypoints and a correct table would count as a
      // mismatch.
      MutexGuard lock(RES_NAV_DATA);
      const S32* t = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
      seen.assign(t, t + NAV_WAYPOINT_SLOTS);
      T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
      for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
        if (seen[i] != t[i]) ++mismatches;
      ++reads;
    }
  });
  std::thread a(writer, 1u, false);
  std::thread b(writer, 2u, true);
  a.join();
  b.join();
  stop = true;
  reader.join();
  // With no read at all the zero mismatches would prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(0, mismatches) << "a table read under the lock is what a rescan gives";
  // Covers the left table as well, which the reader never looks at.
  ASSERT_NO_FATAL_FAILURE(expect_fresh());
}


// The rescan against every pair compared (T_NAV_TWR_vSetDeclutterFlag of each
// slot with the slots after it, the loop the rescan once was), over random
// tables (the whole plane; off the plane beyond the date line) and clustered
// ones (waypoints on one another and exactly on, inside and outside the box
// and row bounds, around the date line), at scales from a harbour to the
// whole world on one screen.
class DeclutterSweep : public Declutter {
 protected:
  static std::vector<S32> all_pairs(U32 scale) {
    std::vector<S32> t(NAV_WAYPOINT_SLOTS, NAV_DECLUTTER_NONE);
    // Starting at i + 1 compares each pair once, so the call has to mark both slots of a pair. For
    // the last slot the range is empty.
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_TWR_vSetDeclutterFlag(i, i + 1, scale, t.data());
    return t;
  }
  // The slots whose right neighbour differs from what every pair gives
  // (the first three named), after a rescan at `scale`.
  static int differences_from_all_pairs(U32 scale, const char* what) {
    scales(scale, scale);
    rescan();
    const std::vector<S32> want = all_pairs(scale);
    int differ = 0, hidden = 0, neighbours = 0;
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      hidden += want[i] == -1;
      neighbours += want[i] >= 0 && want[i] != NAV_DECLUTTER_NONE;
      // `differ` is raised only when the entries differ, and the first three are reported, so that
      // a broken rescan does not print thousands of lines.
      if (right(i) != want[i] && ++differ <= 3)
        ADD_FAILURE() << what << ", scale " << scale << ": slot " << i << " is " << right(i) << ", all pairs "
                      << want[i];
    }
    if (differ != 0) {
      ADD_FAILURE() << what << ", scale " << scale << " (" << hidden << " hidden, " << neighbours
                    << " with a neighbour)";
    }
    return differ;
  }
  static void clear() {
    // The sweeps reuse one table, so every slot is emptied or waypoints of the previous scale
    // would stay among the new ones.
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_pWaypointTable()[i] = WAYPOINT{};
  }
};

TEST_F(DeclutterSweep, RandomTablesGiveWhatEveryPairGives) {
  std::mt19937 rng(78);
  std::uniform_int_distribution<S32> x(-20038300, 20038300), y(-15433198, 15433198), slot(0, 2999);
  // At 26 the 800 pixels are 13107200 m, and at 27 they are 26214400 m, more than the 20038300 m
  // of half the world. From there on the distance limit no longer leaves out any pair on the
  // plane.
  for (U32 scale : {1u, 12u, 20u, 26u, 27u, 31u}) {
    clear();
    // Slots are drawn at random and may repeat, so a table has at most 700 waypoints, with free
    // slots scattered among them.
    for (int i = 0; i < 700; ++i) put(static_cast<U16>(slot(rng)), NAV_SLOT_WAYPOINT, false, x(rng), y(rng));
    EXPECT_EQ(0, differences_from_all_pairs(scale, "whole plane"));
    // A few off the plane: compared the way every pair is.
    put(5, NAV_SLOT_WAYPOINT, false, 20038301, 0);
    // Slot 5 lies one metre past the date line and this one far off the plane, though still within
    // an S32. A rescan that relies on positions being on the plane must handle both like the
    // pairwise comparison.
    put(6, NAV_SLOT_WAYPOINT, false, -2000000000, 100);
    EXPECT_EQ(0, differences_from_all_pairs(scale, "off the plane"));
  }
}

TEST_F(DeclutterSweep, ClusteredTablesGiveWhatEveryPairGives) {
  std::mt19937 rng(7);
  for (U32 scale : {12u, 16u, 20u, 24u, 27u, 30u}) {
    // Metres of a pixel at this scale; the box and the row in metres.
    const S64 perPixel = S64{1} << (scale - 12);
    const S64 box = T_NAV_TWR_u32DeclutterBoxWidth() * perPixel;
    const S64 row = T_NAV_TWR_u32DeclutterBoxHeight() * perPixel;
    // The distances sit on and one metre beside each bound: the box, the row and the limit of 800
    // pixels. Steps of a pixel and half a pixel catch a difference in rounding to pixels.
    const S64 steps[] = {0, 1, perPixel / 2, box - perPixel, box - perPixel / 2, box - 1, box, box + 1, row - 1,
                         row, row + 1, 3 * box, 800 * perPixel - 1, 800 * perPixel};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(steps)) - 1), sign(0, 1);
    const auto offset = [&] {
      const S64 v = steps[pick(rng)] * (sign(rng) ? 1 : -1);
      return v;
    };
    // In the middle of the plane, on either end of it, and half a box west of the date line, so
    // that single boxes reach across it.
    for (const S64 centreX : {S64{0}, S64{20038300}, S64{-20038300}, S64{20038300} - box / 2}) {
      clear();
      std::uniform_int_distribution<S64> centre(-3 * box, 3 * box);
      for (U16 i = 0; i < 900; ++i) {
        // Three hundred waypoints in a few boxes, and their neighbours exactly
        // on, just inside and just outside each bound.
        S64 px = centreX + (i < 300 ? centre(rng) : offset() + offset());
        const S64 py = 1000000 + (i < 300 ? centre(rng) : offset() + offset());
        // Takes off one turn only. At the largest scales two offsets can add up to more, and such
        // a waypoint stays off the plane, which the rescan has to handle as well.
        if (px > 20038300) px -= 40076600;
        if (px < -20038300) px += 40076600;
        // i * 3 + i % 3 gives 0, 4, 8, 9, 13 and so on up to 2699: no slot twice, and uneven runs
        // of free slots in between.
        put(static_cast<U16>(i * 3 + i % 3), NAV_SLOT_WAYPOINT, false, static_cast<S32>(px), static_cast<S32>(py));
      }
      EXPECT_EQ(0, differences_from_all_pairs(scale, centreX == 0 ? "cluster" : "cluster at the date line"));
    }
  }
}

TEST_F(DeclutterSweep, AFullTableOfOneClusterGivesWhatEveryPairGives) {
  std::mt19937 rng(3000);
  std::uniform_int_distribution<S32> d(-400000, 400000);
  // With every slot in use there is no free one to skip, and the square of 800000 m is about four
  // times the 204800 m limit, so each waypoint has many others within reach.
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) put(i, NAV_SLOT_WAYPOINT, false, d(rng), d(rng));
  EXPECT_EQ(0, differences_from_all_pairs(20, "3000 within four screens"));
}

}  // namespace
