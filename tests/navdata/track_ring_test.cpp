// The track ring: steps, halving of long jumps, the 180th meridian, gap
// markers, a full ring forgetting its oldest points, iteration and cutting
// back.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "navdata/nav_records.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_track.h"

namespace {

struct RingPoint {
  POINT pt;
  U16 depth;
  TRACKPOINT_TYPE type;
};

// make_unique value-initialises the track, so it starts with no points and the first entry at
// index 0.
std::unique_ptr<TRACK> empty_track() { return std::make_unique<TRACK>(); }

// Walks the track from its oldest point until the scan reports the end. The cursor, position and
// depth live outside the loop, since the same variables are handed to each call. A gap comes out
// as one point, so the result can be shorter than the header's count.
std::vector<RingPoint> ring_points_of(const TRACK& t) {
  std::vector<RingPoint> out;
  U16 it = 0;
  POINT p{};
  U16 depth = 0;
  for (;;) {
    const TRACKPOINT_TYPE type = U_NAV_eScanTrack(&t, &it, &p, &depth);
    if (type == TRACKPOINT_INVALID) break;
    out.push_back(RingPoint{p, depth, type});
  }
  return out;
}

// Offsets count from the oldest entry and wrap at the end of the ring, so a test need not know
// where the track starts in the array.
const TRACK_DELTA_DEPTH_TRIPLE& entry(const TRACK& t, U32 offset) {
  return t.aDelta[U_NAV_u16RingIndex(t.header.u16FirstDelta, offset)];
}

// First point at the origin, then n normal points zig-zagging 1 m east and back.
void fill_ring(TRACK* t, U32 n) {
  // The first call sets the starting point and stores no step, so n calls give a count of n with n
  // - 1 entries, alternately +1 and -1 in x.
  for (U32 i = 0; i < n; ++i) U_NAV_vAddTrackPoint(t, POINT{static_cast<S32>(i % 2), 0}, 5, FALSE);
}

TEST(TrackRing, FirstPointStoresNoStep) {
  auto t = empty_track();
  // An arbitrary start that the first point must leave as it is, since it writes no entry.
  t->header.u16FirstDelta = 77;
  // Depth and gap flag are stored with a step. The first point has none, so 300 and TRUE are both
  // lost and the scan reports depth 0 and a normal point.
  U_NAV_vAddTrackPoint(t.get(), POINT{1000, -2000}, 300, TRUE);
  EXPECT_EQ(t->header.u16Count, 1);
  EXPECT_EQ(t->header.u16FirstDelta, 77);
  EXPECT_EQ(t->header.ptFirst.x, 1000);
  EXPECT_EQ(t->header.ptLast.y, -2000);
  EXPECT_EQ(t->header.ptLowerLeft.x, 1000);
  EXPECT_EQ(t->header.ptUpperRight.y, -2000);
  const auto pts = ring_points_of(*t);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].depth, 0) << "the first point reports depth 0";
  EXPECT_EQ(pts[0].type, TRACKPOINT_NORMAL);
}

TEST(TrackRing, LongJumpIsHalvedIntoSteps) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{100000, 0}, 700, FALSE);
  // 100000 is halved to 50000 and again to 25000, the first value within 32767. Four steps and the
  // first point make 5.
  ASSERT_EQ(t->header.u16Count, 5);
  for (U32 i = 0; i < 4; ++i) {
    EXPECT_EQ(entry(*t, i).x, 25000);
    EXPECT_EQ(entry(*t, i).y, 0);
    // The steps in between carry the depth of the new point, with no interpolation from the point
    // before.
    EXPECT_EQ(entry(*t, i).u16Depth, 700);
  }
  EXPECT_EQ(t->header.ptLast.x, 100000);
  EXPECT_EQ(t->header.ptUpperRight.x, 100000);
  // On the bound: a step of exactly 32767 is one step; 32768 is halved.
  auto u = empty_track();
  U_NAV_vAddTrackPoint(u.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(u.get(), POINT{0, 32767}, 0, FALSE);
  EXPECT_EQ(u->header.u16Count, 2);
  U_NAV_vAddTrackPoint(u.get(), POINT{0, 32767 + 32768}, 0, FALSE);
  // 32767 took one step and 32768 takes two of 16384, so the count goes from 2 to 4.
  EXPECT_EQ(u->header.u16Count, 4);
  EXPECT_EQ(entry(*u, 1).y, 16384);
  EXPECT_EQ(entry(*u, 2).y, 16384);
}

TEST(TrackRing, HalvedGapJumpMakesEveryStepAGapPoint) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{0, -50000}, 9, TRUE);
  // -50000 needs two steps, and each brings its own pair of markers: 1 + 2 * 3 = 7. Marking only
  // the first would join the second half to it as a travelled line.
  EXPECT_EQ(t->header.u16Count, 1 + 2 * 3);
  const auto pts = ring_points_of(*t);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].type, TRACKPOINT_GAP);
  EXPECT_EQ(pts[1].pt.y, -25000);
  EXPECT_EQ(pts[2].type, TRACKPOINT_GAP);
  EXPECT_EQ(pts[2].pt.y, -50000);
}

TEST(TrackRing, StepAcrossTheDateLineGoesTheShortWay) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{20038300 - 300, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{-20038300 + 300, 0}, 0, FALSE);
  ASSERT_EQ(t->header.u16Count, 2);
  // The plain difference is -40076000. The plane is 40076600 wide, so the short way is 600 to the
  // east.
  EXPECT_EQ(entry(*t, 0).x, 600);
  EXPECT_EQ(t->header.ptLast.x, -20038300 + 300);
  const auto pts = ring_points_of(*t);
  EXPECT_EQ(pts[1].pt.x, -20038300 + 300);
  // And back west.
  U_NAV_vAddTrackPoint(t.get(), POINT{20038300 - 100, 0}, 0, FALSE);
  // From -20038000 to 20038200 is 40076200 going east, which is 400 going west.
  EXPECT_EQ(entry(*t, 1).x, -400);
}

// Crossing the prime meridian is an ordinary short step, not a trip round
// the world.
TEST(TrackRing, StepAcrossThePrimeMeridianIsShort) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{-100, 50}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{100, 50}, 0, FALSE);
  ASSERT_EQ(t->header.u16Count, 2);
  EXPECT_EQ(entry(*t, 0).x, 200);
  EXPECT_EQ(t->header.ptLowerLeft.x, -100);
  EXPECT_EQ(t->header.ptUpperRight.x, 100);
}

TEST(TrackRing, PointsBeyondThePlaneAreBroughtIntoIt) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 15433198 - 10}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 2000000000}, 0, FALSE);
  EXPECT_EQ(t->header.ptLast.y, 15433198);
  // The y value is clamped before the step is worked out, leaving a step of 10. Unclamped, two
  // thousand million metres would have been halved into a great many entries.
  EXPECT_EQ(t->header.u16Count, 2);
  U_NAV_vAddTrackPoint(t.get(), POINT{20038300 + 1000, 15433198}, 0, FALSE);
  // 20039300 lies 1000 beyond the edge and comes back in on the western side at -20037300.
  EXPECT_EQ(t->header.ptLast.x, -20038300 + 1000);
}

TEST(TrackRing, GapPointUsesThreeEntriesAndIteratesOnce) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{10, 20}, 111, TRUE);
  // One for the first point and three for the gap: two markers and the step itself. The count is
  // of entries, not of points.
  ASSERT_EQ(t->header.u16Count, 4);
  EXPECT_EQ(entry(*t, 0).x, 0x7FFF);
  EXPECT_EQ(entry(*t, 0).u16Depth, 0);
  EXPECT_EQ(entry(*t, 1).x, -32768);
  EXPECT_EQ(entry(*t, 1).u16Depth, 0);
  EXPECT_EQ(entry(*t, 2).x, 10);
  EXPECT_EQ(entry(*t, 2).u16Depth, 111);
  EXPECT_TRUE(U_NAV_bTrackDeltaIsGapPoint(t.get(), t->header.u16FirstDelta));
  const auto pts = ring_points_of(*t);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1].type, TRACKPOINT_GAP);
  EXPECT_EQ(pts[1].pt.x, 10);
  EXPECT_EQ(pts[1].pt.y, 20);
  EXPECT_EQ(pts[1].depth, 111);
}

TEST(TrackRing, MarkerTestNeedsThePairAndItsStepInsideTheTrack) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  // This step has the same x and y as the first marker, which is why the test for a gap also has
  // to look at the entry behind it.
  U_NAV_vAddTrackPoint(t.get(), POINT{32767, 32767}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{32767, 32767 + 5}, 0, FALSE);
  // (32767, 32767) followed by an ordinary step is an ordinary step.
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 0));
  EXPECT_EQ(ring_points_of(*t).size(), 3u);
  // A pair written as the newest entries, without its step, is no gap.
  t->aDelta[2] = TRACK_DELTA_DEPTH_TRIPLE{0x7FFF, 0x7FFF, 0};
  t->aDelta[3] = TRACK_DELTA_DEPTH_TRIPLE{-32768, -32768, 0};
  // A count of 5 covers entries 0 to 3, so the pair at 2 and 3 is inside but its step at 4 is not.
  // With 6 the step belongs to the track and the pair becomes a gap.
  t->header.u16Count = 5;
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 2));
  t->header.u16Count = 6;
  EXPECT_TRUE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 2));
  // An index equal to the ring size lies behind the array and must be answered without reading it.
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), NAV_TRACK_RING_ENTRIES));
  t->header.u16Count = 1;
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 2));
}

TEST(TrackRing, FullRingKeepsItsCountForANormalPoint) {
  auto t = empty_track();
  fill_ring(t.get(), NAV_TRACK_FULL_COUNT);
  ASSERT_EQ(t->header.u16Count, NAV_TRACK_FULL_COUNT);
  ASSERT_EQ(t->header.u16FirstDelta, 0);
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 3}, 0, FALSE);
  EXPECT_EQ(t->header.u16Count, NAV_TRACK_FULL_COUNT);
  // The oldest entry is given up for the new one, so the start moves on by one and the count
  // stays. The first position has to take in the dropped step, 0 + 1, or all later points would be
  // shifted.
  EXPECT_EQ(t->header.u16FirstDelta, 1);
  EXPECT_EQ(t->header.ptFirst.x, 1) << "the first point moved by the dropped step";
  EXPECT_EQ(t->header.ptLast.y, 3);
  // One below full: nothing is dropped.
  auto u = empty_track();
  fill_ring(u.get(), NAV_TRACK_FULL_COUNT - 1);
  U_NAV_vAddTrackPoint(u.get(), POINT{0, 3}, 0, FALSE);
  EXPECT_EQ(u->header.u16Count, NAV_TRACK_FULL_COUNT);
  EXPECT_EQ(u->header.u16FirstDelta, 0);
}

TEST(TrackRing, FullRingDropsToMakeRoomForAGapPoint) {
  struct Case {
    U16 count;
    U16 droppedTo;  // the count before the three new entries
  };
  // A gap needs three entries, so the count must be down to 21833 first. 21834 drops one entry and
  // ends at 21836, while 21833 and 21832 drop nothing.
  for (const Case c : {Case{NAV_TRACK_FULL_COUNT, 21833}, Case{21834, 21833}, Case{21833, 21833}, Case{21832, 21832}}) {
    auto t = empty_track();
    fill_ring(t.get(), c.count);
    U_NAV_vAddTrackPoint(t.get(), POINT{0, 9}, 0, TRUE);
    EXPECT_EQ(t->header.u16Count, c.droppedTo + 3) << c.count;
    // The dropped points here are ordinary ones of one entry each, so the start moves by exactly
    // the number dropped.
    EXPECT_EQ(t->header.u16FirstDelta, c.count - c.droppedTo) << c.count;
  }
}

TEST(TrackRing, OldestMarkerPairGoesWithItsStep) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{500, 0}, 0, TRUE);  // entries 0..2
  for (U32 i = 0; t->header.u16Count < NAV_TRACK_FULL_COUNT; ++i) {
    U_NAV_vAddTrackPoint(t.get(), POINT{500 + static_cast<S32>(i % 2), 0}, 0, FALSE);
  }
  U_NAV_vAddTrackPoint(t.get(), POINT{500, 1}, 0, FALSE);
  // The oldest point is a gap, and its two markers and step leave together. If the markers stayed
  // or went singly, the rest would be read as steps of 32767 m.
  EXPECT_EQ(t->header.u16FirstDelta, 3);
  // Three entries go and one is added. The first position moves by the step of 500 alone, as the
  // markers are not distances.
  EXPECT_EQ(t->header.u16Count, NAV_TRACK_FULL_COUNT - 2);
  EXPECT_EQ(t->header.ptFirst.x, 500);
  const auto pts = ring_points_of(*t);
  EXPECT_EQ(pts.front().type, TRACKPOINT_NORMAL);
  EXPECT_EQ(pts.back().pt.y, 1);
}

TEST(TrackRing, RingWrapsAndIterationFollowsIt) {
  auto t = empty_track();
  fill_ring(t.get(), NAV_TRACK_FULL_COUNT);
  // The 14 multiples of 7 are gaps of three entries and the other 86 points take one each, so 128
  // entries are written into the full ring.
  for (S32 i = 1; i <= 100; ++i) U_NAV_vAddTrackPoint(t.get(), POINT{0, i}, static_cast<U16>(i), i % 7 == 0);
  const auto pts = ring_points_of(*t);
  ASSERT_FALSE(pts.empty());
  EXPECT_EQ(pts.back().pt.y, 100);
  EXPECT_EQ(pts.back().depth, 100);
  EXPECT_EQ(pts[pts.size() - 2].pt.y, 99);
  EXPECT_EQ(pts[pts.size() - 2].type, TRACKPOINT_NORMAL);
  // The last element is point 100, so the one 30 from the end is point 71, and 71 % 7 = 1 makes it
  // normal.
  EXPECT_EQ(pts[pts.size() - 30].type, (100 - 29) % 7 == 0 ? TRACKPOINT_GAP : TRACKPOINT_NORMAL);
}

TEST(TrackRing, IteratorPastTheEndIsInvalid) {
  auto t = empty_track();
  U16 it = 0;
  POINT p{};
  // The scan accepts null for the depth. The cursor moves on even when there is nothing to return.
  EXPECT_EQ(U_NAV_eScanTrack(t.get(), &it, &p, nullptr), TRACKPOINT_INVALID);
  EXPECT_EQ(it, 1);
}

TEST(TrackRing, CuttingBackDropsNewerPointsAndRecomputesTheBox) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{100, 0}, 1, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{100, 100}, 2, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{5000, 9000}, 3, TRUE);
  U_NAV_vAddTrackPoint(t.get(), POINT{5000, 9100}, 4, FALSE);
  // A position on the step from (100, 0) to (100, 100).
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), POINT{100, 40}));
  EXPECT_EQ(t->header.u16Count, 2);
  EXPECT_EQ(t->header.ptLast.x, 100);
  EXPECT_EQ(t->header.ptLast.y, 0);
  EXPECT_EQ(t->header.ptUpperRight.x, 100);
  EXPECT_EQ(t->header.ptUpperRight.y, 0) << "the box shrinks to the remaining points";
  // Off every step: nothing changes.
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(t.get(), POINT{-300, 40}));
  EXPECT_EQ(t->header.u16Count, 2);
  // On the first point: the track empties.
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), POINT{50, 0}));
  EXPECT_EQ(t->header.u16Count, 1);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), POINT{0, 0}));
  EXPECT_EQ(t->header.u16Count, 0);
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(t.get(), POINT{0, 0}));
}

TEST(TrackRing, CuttingBackAtAGapPointDropsItsMarkers) {
  auto t = empty_track();
  U_NAV_vAddTrackPoint(t.get(), POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{10, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{10, 300}, 0, TRUE);
  ASSERT_EQ(t->header.u16Count, 5);
  // The gap's three entries go together, from 5 to 2. Removing the step alone would leave a pair
  // of markers as the newest entries.
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), POINT{10, 300}));
  EXPECT_EQ(t->header.u16Count, 2);
  EXPECT_EQ(t->header.ptLast.x, 10);
  EXPECT_EQ(t->header.ptLast.y, 0);
  // A one-point track empties only at its own position.
  auto u = empty_track();
  U_NAV_vAddTrackPoint(u.get(), POINT{7, 7}, 0, FALSE);
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(u.get(), POINT{7, 8}));
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(u.get(), POINT{7, 7}));
  EXPECT_EQ(u->header.u16Count, 0);
}

// Every point added is the newest point afterwards, the iteration ends at it,
// and every point lies inside the box and the plane.
TEST(TrackRing, RandomTracksEndAtTheirNewestPoint) {
  std::mt19937 rng(41);
  std::uniform_int_distribution<S32> x(-NV_X_LIMIT, NV_X_LIMIT);
  std::uniform_int_distribution<S32> y(-NV_Y_LIMIT, NV_Y_LIMIT);
  std::uniform_int_distribution<S32> near(-40000, 40000);
  for (int round = 0; round < 20; ++round) {
    auto t = empty_track();
    POINT p{x(rng), y(rng)};
    for (int i = 0; i < 300; ++i) {
      // About one point in ten is drawn from the whole plane. The others move up to 40000 m per
      // axis, so that some fit in one step and some must be halved.
      if (rng() % 10 == 0) {
        p = POINT{x(rng), y(rng)};
      } else {
        // The point is wrapped and clamped here as the track does it, so that p can be compared
        // directly with the last point in the header.
        p = POINT{U_NAV_s32WrapX(static_cast<S64>(p.x) + near(rng)),
                  U_NAV_s32ClampY(static_cast<S64>(p.y) + near(rng))};
      }
      U_NAV_vAddTrackPoint(t.get(), p, static_cast<U16>(i), rng() % 5 == 0);
      ASSERT_EQ(t->header.ptLast.x, p.x);
      ASSERT_EQ(t->header.ptLast.y, p.y);
    }
    const auto pts = ring_points_of(*t);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.back().pt.x, p.x);
    EXPECT_EQ(pts.back().pt.y, p.y);
    for (const RingPoint& q : pts) {
      // The box is checked in y, while x is held against the plane, since a track may cross the
      // 180th meridian and jump from one edge to the other.
      EXPECT_GE(q.pt.y, t->header.ptLowerLeft.y);
      EXPECT_LE(q.pt.y, t->header.ptUpperRight.y);
      EXPECT_LE(q.pt.x, NV_X_LIMIT);
      EXPECT_GE(q.pt.x, -NV_X_LIMIT);
    }
  }
}

}  // namespace
