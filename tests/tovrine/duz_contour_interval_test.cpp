// Contour interval sets (block 781): reading the sets and their self-sized
// records, the checker per zoom level built from them and the user's
// interval, which contours it shows, the next deeper contour, and the blocks
// that are refused before anything is allocated for them.
#include <gtest/gtest.h>

#include <QIODevice>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_contour_blocks.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzContourInterval.h"
#include "tovrine/DuzPresentation.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::ContourBlock;
using duz_test::ContourPayload;
using duz_test::ContourRange;
using duz_test::ContourSet;
using duz_test::DepthCount;
using duz_test::KindThrownBy;
using duz_test::MetersRange;

namespace {

// Serves as a count or level far past what a block can hold, as a maximum depth that never ends a
// walk, and as the result expected of nextDeeperContour when no deeper contour exists.
constexpr Int32 kContourMax = std::numeric_limits<Int32>::max();

// Depths are whole counts of 0.1 mm, so ContourM(1) holds 10000 and a difference of 0.0001 m is
// exactly one count.
DuzDepth ContourM(double meters) { return DuzDepth(DepthCount(meters)); }

// The set of the worked example: 1 m spacing down to 5 m, 2 m to 20 m,
// 10 m to 100 m.
ContourSet ContourWorkedSet(Int32 minLevel = 0, Int32 maxLevel = 4) {
  // Two ranges are listed but three are read back: the third field is the shallow spacing, and the
  // reader puts a range from 0 to the first listed start (5 m) ahead of the others.
  return {minLevel, maxLevel, DepthCount(1), {MetersRange(5, 20, 2), MetersRange(20, 100, 10)}};
}

// Goes through the real block reader, so a set that breaks a reading rule throws here instead of
// reaching the checker.
DuzContourIntervalSetCollectionPtr ContourCollection(const std::vector<ContourSet>& sets) {
  return DuzContourIntervalSetCollectionPtr::create(ContourBlock(ContourPayload(sets)));
}

// Raw counts in an ordered set let a whole walk be compared in one expectation, whatever order the
// checker keeps its depths in.
std::set<Int32> ContourShown(const DuzContourIntervalChecker& checker) {
  std::set<Int32> out;
  for (const DuzDepth& d : checker.m_shownIntervals) out.insert(d.ToInt());
  return out;
}

// Converts with DepthCount, as the blocks do, so both sides of a comparison round alike.
std::set<Int32> ContourMetersSet(std::initializer_list<double> meters) {
  std::set<Int32> out;
  for (double m : meters) out.insert(DepthCount(m));
  return out;
}

// The walk exactly as described, one spacing step at a time: the reference
// that the checker's shortcut must match.
struct ContourReference {
  std::set<Int32> shown;
  Int32 maxDepth;
};
// For a user interval of 3 m the worked set is walked at 0, 1, 2, 3, 4, then 5, 7, 9 and so on to
// 19. Shown are 0, 3, 7, 11, 15 and 19, each the first step at least 3 m past the last one shown.
// The depth returned with them is the one from which every contour is drawn.
ContourReference ContourWalkStepByStep(const DuzContourIntervalSet& set, DuzDepth user, DuzDepth maxDepth) {
  // The 0 m contour is shown before the walk starts; the loop itself would not add it, since 0 is
  // not a full user interval past lastUsed.
  ContourReference out{{0}, 0};
  DuzDepth depth(0);
  DuzDepth lastUsed(0);
  for (const DuzContourInterval& range : set.m_intervals) {
    // A range coarser than the user's interval needs no thinning. The walk ends and everything
    // from that range's start on is drawn, even if the maximum depth had already stopped the steps
    // in earlier ranges.
    if (range.m_interval > user) {
      depth = range.m_minDepth;
      break;
    }
    // Both ends are exclusive, so a step landing on the range's end is judged by the next range,
    // and one landing on the maximum depth is not judged at all.
    while (depth < range.m_maxDepth && depth < maxDepth) {
      // Measured from the last contour shown, not from multiples of the user's interval: after 3 m
      // the next candidate must reach 6 m, and the 2 m steps from 5 m first do so at 7 m.
      if (depth >= lastUsed + user) {
        out.shown.insert(depth.ToInt());
        lastUsed = depth;
      }
      // The step may pass the range's end, and the next range goes on from there without moving to
      // its own start: 19 m plus 2 m gives 21 m, not 20 m.
      depth += range.m_interval;
    }
  }
  // Without a coarser range this is simply where the steps stopped, which can lie past the maximum
  // depth.
  out.maxDepth = depth.ToInt();
  return out;
}

}  // namespace

// ---- Reading ----

TEST(DuzContourIntervalRead, SetsAndRangesInBlockOrderWithTheShallowRangeFirst) {
  // Differs from the first set in levels, spacing and units, so a reader that mixed up the two
  // sets would show.
  ContourSet second{5, 9, DepthCount(2), {MetersRange(10, 50, 5)}, /*units=*/0};
  const auto collection = ContourCollection({ContourWorkedSet(0, 4), second});
  ASSERT_EQ(collection->m_intervalSets.size(), 2u);

  const DuzContourIntervalSet& first = collection->m_intervalSets[0];
  EXPECT_EQ(first.m_units, DuzDepthUnits_Meters);
  EXPECT_EQ(first.m_minLevel, 0);
  EXPECT_EQ(first.m_maxLevel, 4);
  EXPECT_EQ(first.m_initialInterval, ContourM(1));
  // Three, not the two records stored, because the shallow range is added in front.
  ASSERT_EQ(first.m_intervals.size(), 3u);
  // Minimum depth, maximum depth and spacing of each range; the first row is built from the
  // shallow spacing and the start of the first record.
  const Int32 expected[3][3] = {{0, DepthCount(5), DepthCount(1)},
                                {DepthCount(5), DepthCount(20), DepthCount(2)},
                                {DepthCount(20), DepthCount(100), DepthCount(10)}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first.m_intervals[i].m_minDepth.ToInt(), expected[i][0]);
    EXPECT_EQ(first.m_intervals[i].m_maxDepth.ToInt(), expected[i][1]);
    EXPECT_EQ(first.m_intervals[i].m_interval.ToInt(), expected[i][2]);
  }

  const DuzContourIntervalSet& feet = collection->m_intervalSets[1];
  EXPECT_EQ(feet.m_units, DuzDepthUnits_Feet);
  EXPECT_EQ(feet.m_minLevel, 5);
  EXPECT_EQ(feet.m_maxLevel, 9);
  ASSERT_EQ(feet.m_intervals.size(), 2u);
  // The unit is only carried along: the stored counts of a feet set are read as the same depths as
  // those of a metre set.
  EXPECT_EQ(feet.m_intervals[0].m_maxDepth, ContourM(10));
  EXPECT_EQ(feet.m_intervals[0].m_interval, ContourM(2));
}

TEST(DuzContourIntervalRead, LongerRecordsAreSkippedToTheirEnd) {
  // A 24-byte set header: its last 4 bytes (0xEE) are skipped, and so are the
  // 4 surplus bytes of each 16-byte record.
  const QByteArray payload = ContourPayload({ContourWorkedSet(2, 3), {4, 6, DepthCount(3), {MetersRange(7, 9, 1)}}}, 24, 16);
  // The second set is found only by striding with the stored sizes: 24 + 2 * 16 = 56 bytes after
  // the first, where the sizes 20 and 12 would give 44.
  const DuzContourIntervalSetCollection collection(ContourBlock(payload));
  ASSERT_EQ(collection.m_intervalSets.size(), 2u);
  EXPECT_EQ(collection.m_intervalSets[0].m_minLevel, 2);
  EXPECT_EQ(collection.m_intervalSets[0].m_intervals[2].m_interval, ContourM(10));
  const DuzContourIntervalSet& next = collection.m_intervalSets[1];
  EXPECT_EQ(next.m_minLevel, 4);
  EXPECT_EQ(next.m_maxLevel, 6);
  EXPECT_EQ(next.m_initialInterval, ContourM(3));
  ASSERT_EQ(next.m_intervals.size(), 2u);
  EXPECT_EQ(next.m_intervals[1].m_minDepth, ContourM(7));
  EXPECT_EQ(next.m_intervals[1].m_interval, ContourM(1));
}

TEST(DuzContourIntervalRead, AShortRecordKeepsTheDefaultsOfItsMissingFields) {
  // An interval record stored in 8 bytes: the spacing stays invalid.
  const auto device = duz_test::OpenBuffer(Bytes().i32(DepthCount(5)).i32(DepthCount(20)).i32(77).get());
  // The third value, 77, lies past the 8 bytes the record claims and must not be taken as its
  // spacing.
  const DuzContourInterval record(device, 8);
  EXPECT_EQ(record.m_minDepth, ContourM(5));
  EXPECT_EQ(record.m_maxDepth, ContourM(20));
  EXPECT_FALSE(record.m_interval.IsValid());
  // The reader stops at the record's stated end, so whatever follows is still read from the right
  // place.
  EXPECT_EQ(device->pos(), 8);
  // Such a range has no spacing, so a block made of them is refused.
  EXPECT_EQ(KindThrownBy([] {
              DuzContourIntervalSetCollection{ContourBlock(ContourPayload({ContourWorkedSet()}, 20, 8))};
            }),
            "DuzException: Contour interval spacing not above 0");
}

TEST(DuzContourIntervalRead, RefusedBlocks) {
  const ContourSet good = ContourWorkedSet();
  // One set of 20 + 12 = 32 bytes, too short for two 20-byte set headers. The good set has 44
  // bytes and would have room for both, so it could not stand in for this one where two sets are
  // claimed.
  const ContourSet oneRecord{0, 4, DepthCount(1), {MetersRange(5, 20, 2)}};
  // Each case changes its own copy of the good set, so one fault is tested at a time and none
  // carries over to the next row.
  const auto with = [&good](auto change) {
    ContourSet set = good;
    change(set);
    return ContourPayload({set});
  };
  // Setting a set's count changes only the number written in its header, while the ranges stay as
  // they are; that is how the rows claim more records than exist. The last row keeps 42 bytes
  // after the 16-byte block header, enough for two 20-byte headers by count, so the refusal comes
  // from reading the second one, of which 10 bytes remain.
  const struct {
    const char* name;
    QByteArray payload;
    DuzBlockId id;
    // The message without the exception's name, which the loop below puts in front.
    const char* thrown;
  } cases[] = {
      {"another block", ContourPayload({good}), DuzBlockId_ThemeAliasTable, "Not a contour interval block!"},
      {"payload shorter than its header", Bytes().i32(16).i32(20).get(), DuzBlockId_ContourIntervals,
       "Error reading DuzContourIntervalSetCollectionHeaderStruct"},
      {"no set", ContourPayload({}), DuzBlockId_ContourIntervals, "Contour interval block holds no set"},
      {"negative set count", ContourPayload({good}, 20, 12, -5), DuzBlockId_ContourIntervals,
       "Contour interval block holds no set"},
      {"huge set count", ContourPayload({good}, 20, 12, kContourMax), DuzBlockId_ContourIntervals,
       "Contour interval sets beyond the block"},
      {"two sets where one is", ContourPayload({oneRecord}, 20, 12, 2), DuzBlockId_ContourIntervals,
       "Contour interval sets beyond the block"},
      {"set headers of 0 bytes", ContourPayload({good}, 0, 12), DuzBlockId_ContourIntervals,
       "Contour interval sets beyond the block"},
      {"records of 0 bytes", ContourPayload({good}, 20, 0), DuzBlockId_ContourIntervals,
       "Contour interval sets beyond the block"},
      {"records of -12 bytes", ContourPayload({good}, 20, -12), DuzBlockId_ContourIntervals,
       "Contour interval sets beyond the block"},
      {"set without records", with([](ContourSet& s) { s.ranges.clear(); }), DuzBlockId_ContourIntervals,
       "Contour interval set without intervals"},
      {"negative record count", with([](ContourSet& s) { s.count = -1000; }), DuzBlockId_ContourIntervals,
       "Contour interval set without intervals"},
      {"huge record count", with([](ContourSet& s) { s.count = kContourMax; }), DuzBlockId_ContourIntervals,
       "Contour intervals beyond the block"},
      {"three records where two are", with([](ContourSet& s) { s.count = 3; }), DuzBlockId_ContourIntervals,
       "Contour intervals beyond the block"},
      {"spacing 0", with([](ContourSet& s) { s.ranges[1].interval = 0; }), DuzBlockId_ContourIntervals,
       "Contour interval spacing not above 0"},
      {"spacing -0.1 mm", with([](ContourSet& s) { s.ranges[0].interval = -1; }), DuzBlockId_ContourIntervals,
       "Contour interval spacing not above 0"},
      {"invalid spacing", with([](ContourSet& s) { s.ranges[0].interval = std::numeric_limits<Int32>::min(); }),
       DuzBlockId_ContourIntervals, "Contour interval spacing not above 0"},
      {"shallow spacing 0", with([](ContourSet& s) { s.shallowDepth = 0; }), DuzBlockId_ContourIntervals,
       "Contour interval spacing not above 0"},
      {"minimum level -1", with([](ContourSet& s) { s.minLevel = -1; }), DuzBlockId_ContourIntervals,
       "Contour interval set levels outside 0 to 30"},
      {"maximum level 31", with([](ContourSet& s) { s.maxLevel = 31; }), DuzBlockId_ContourIntervals,
       "Contour interval set levels outside 0 to 30"},
      {"maximum level 2^31 - 1", with([](ContourSet& s) { s.maxLevel = kContourMax; }), DuzBlockId_ContourIntervals,
       "Contour interval set levels outside 0 to 30"},
      {"minimum level 31", with([](ContourSet& s) { s.minLevel = 31; }), DuzBlockId_ContourIntervals,
       "Contour interval set levels outside 0 to 30"},
      {"maximum level -1", with([](ContourSet& s) { s.maxLevel = -1; }), DuzBlockId_ContourIntervals,
       "Contour interval set levels outside 0 to 30"},
      {"second set header cut short", ContourPayload({oneRecord, oneRecord}).left(16 + 32 + 10),
       DuzBlockId_ContourIntervals, "Error reading DuzContourIntervalSetHeaderStruct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The full text is compared, so a block refused for a different reason than the row names
    // fails the test.
    EXPECT_EQ(KindThrownBy([&] { DuzContourIntervalSetCollection{ContourBlock(c.payload, c.id)}; }),
              std::string("DuzException: ") + c.thrown);
  }
  // A null block gets the same refusal as a block of another kind rather than being dereferenced.
  EXPECT_EQ(KindThrownBy([] { DuzContourIntervalSetCollection{DuzBlockPtr()}; }),
            "DuzException: Not a contour interval block!");
}

TEST(DuzContourIntervalRead, TheBoundsOfWhatIsTaken) {
  // Levels 0 and 30, the smallest spacing, one record.
  const auto collection = ContourCollection({{0, 30, 1, {{DepthCount(1), DepthCount(2), 1}}}});
  ASSERT_EQ(collection->m_intervalSets.size(), 1u);
  EXPECT_EQ(collection->m_intervalSets[0].m_maxLevel, 30);
  // The shallow range from 0 to 1 count, and the single record.
  EXPECT_EQ(collection->m_intervalSets[0].m_intervals.size(), 2u);
  // A set whose levels run backwards is taken and covers no level.
  const auto backwards = ContourCollection({{7, 3, DepthCount(1), {MetersRange(5, 20, 2)}}});
  // The 7 entries are levels 0 to 6, filled in below the set's minimum level; running from 7 to 3
  // adds none.
  EXPECT_EQ(DuzContourIntervalSetChecker(backwards, ContourM(3), ContourM(100)).m_intervalCheckers.size(), 7u);
}

TEST(DuzContourIntervalRead, ThePresentationTakesAGoodBlockAndDrawsWithoutABadOne) {
  DuzPresentation good(DuzDictionaryPtr{});
  // The presentation is built without a dictionary, which this block does not need.
  EXPECT_TRUE(good.ProcessBlock(ContourBlock(ContourPayload({ContourWorkedSet()})), 0, {}));
  ASSERT_TRUE(good.m_contourIntervals);
  EXPECT_EQ(good.m_contourIntervals->m_intervalSets.size(), 1u);

  DuzPresentation bad(DuzDictionaryPtr{});
  ContourSet looping = ContourWorkedSet();
  // A spacing of 0 would never move the walk forward, which is why such a block has to be refused
  // on reading.
  looping.ranges[0].interval = 0;
  // The block still counts as processed. The refusal is visible only in the missing interval sets,
  // so callers must test m_contourIntervals before using it.
  EXPECT_TRUE(bad.ProcessBlock(ContourBlock(ContourPayload({looping})), 0, {}));
  EXPECT_FALSE(bad.m_contourIntervals);
}

// ---- The checker ----

TEST(DuzContourIntervalChecker, TheWorkedExample) {
  const auto collection = ContourCollection({ContourWorkedSet(0, 4)});
  // A maximum depth of 10000 m lies far past the last range, so here the ranges alone decide where
  // the walk ends.
  const DuzContourIntervalSetChecker checker(collection, ContourM(3), ContourM(10000));
  const auto one = checker.getContours(collection->m_intervalSets[0], ContourM(3), ContourM(10000));
  EXPECT_EQ(ContourShown(*one), ContourMetersSet({0, 3, 7, 11, 15, 19}));
  // The 10 m spacing exceeds the user's 3 m, so the depth is the start of that range and not the
  // 21 m the steps had reached.
  EXPECT_EQ(one->m_maxDepth, ContourM(20));

  // One entry per level from 0 to the set's maximum level, indexed by the level itself.
  ASSERT_EQ(checker.m_intervalCheckers.size(), 5u);
  // Consecutive levels of one set share one checker.
  EXPECT_EQ(checker.m_intervalCheckers[0], checker.m_intervalCheckers[4]);
  // 19.9999 m is one count short of 20 m and still has to be among the shown depths; from 20 m on,
  // all are drawn. Negative depths are not drawn.
  const struct {
    double meters;
    bool drawn;
  } cases[] = {{0, true},  {1, false},  {2, false},  {3, true},  {4, false}, {5, false}, {7, true},
               {9, false}, {19, true},  {19.9999, false}, {20, true}, {25, true}, {1000, true}, {-3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meters);
    EXPECT_EQ(checker.shouldDrawContour(ContourM(c.meters), 2), c.drawn);
  }
  EXPECT_FALSE(checker.shouldDrawContour(DuzDepth(), 2));
}

TEST(DuzContourIntervalChecker, AUserIntervalBelowTheShallowSpacingDrawsAll) {
  const auto collection = ContourCollection({ContourWorkedSet(0, 4)});
  const DuzDepth shallow = ContourM(1);
  // The bound: just below the shallow spacing draws every contour, from it on
  // the walk decides (0.5 m is not a charted contour).
  const struct {
    // A raw count, so the cases can sit one count either side of the bound: 9999, 10000 and 10001.
    Int32 user;
    bool drawsAll;
  } cases[] = {{shallow.ToInt() - 1, true}, {shallow.ToInt(), false}, {shallow.ToInt() + 1, false},
               {0, true}, {-5, true}, {std::numeric_limits<Int32>::min(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const DuzContourIntervalSetChecker checker(collection, DuzDepth(c.user), ContourM(10000));
    // 0.5 m tells the two behaviours apart: it is no step of the 1 m range and lies above the
    // depth from which all are drawn.
    EXPECT_EQ(checker.shouldDrawContour(ContourM(0.5), 0), c.drawsAll);
    EXPECT_TRUE(checker.shouldDrawContour(ContourM(0), 0));
    // Drawn in every case: where the walk decides, the 2 m spacing is already coarser than the
    // user's interval, so all contours from 5 m on are shown.
    EXPECT_TRUE(checker.shouldDrawContour(ContourM(250), 0));
    // Even the checker that draws everything leaves out depths above 0 m.
    EXPECT_FALSE(checker.shouldDrawContour(ContourM(-0.5), 0));
  }
}

TEST(DuzContourIntervalChecker, AMaximumDepthOfZeroWalksNothing) {
  const auto collection = ContourCollection({ContourWorkedSet()});
  const DuzContourIntervalSetChecker checker(collection, ContourM(3), ContourM(0));
  // The walk stops at once; the 10 m spacing past 20 m exceeds the user's 3 m.
  const auto three = checker.getContours(collection->m_intervalSets[0], ContourM(3), ContourM(0));
  EXPECT_EQ(ContourShown(*three), ContourMetersSet({0}));
  // The coarser range is looked at although no step was taken, so its start replaces the 0 m the
  // walk stood at.
  EXPECT_EQ(three->m_maxDepth, ContourM(20));
  // No range is coarser than 10 m: the maximum depth stays 0, every contour drawn.
  const auto ten = checker.getContours(collection->m_intervalSets[0], ContourM(10), ContourM(0));
  EXPECT_EQ(ContourShown(*ten), ContourMetersSet({0}));
  EXPECT_EQ(ten->m_maxDepth, ContourM(0));
}

TEST(DuzContourIntervalChecker, TheMaximumDepthEndsTheWalk) {
  const auto collection = ContourCollection({ContourWorkedSet()});
  const DuzContourIntervalSetChecker checker(collection, ContourM(3), ContourM(10));
  // The walk stops at 11 m; the 10 m spacing past 20 m still sets the depth
  // from which every contour is drawn.
  const auto three = checker.getContours(collection->m_intervalSets[0], ContourM(3), ContourM(10));
  EXPECT_EQ(ContourShown(*three), ContourMetersSet({0, 3, 7}));
  EXPECT_EQ(three->m_maxDepth, ContourM(20));
  // No range coarser than 10 m: the first step at or past 10 m.
  const auto ten = checker.getContours(collection->m_intervalSets[0], ContourM(10), ContourM(10));
  // The steps run 0 to 5, then 7 and 9, all short of 10 m; 11 m would qualify but the maximum
  // depth ends the walk before it is judged.
  EXPECT_EQ(ContourShown(*ten), ContourMetersSet({0}));
  EXPECT_EQ(ten->m_maxDepth, ContourM(11));
}

TEST(DuzContourIntervalChecker, LevelsByPosition) {
  // Levels 0 to 2 belong to no set, 3 to 5 to the first and 6 to 8 to the second, which gives the
  // 9 entries.
  const auto collection = ContourCollection({ContourWorkedSet(3, 5), {6, 8, DepthCount(1), {MetersRange(5, 20, 5)}}});
  const DuzContourIntervalSetChecker checker(collection, ContourM(3), ContourM(10000));
  ASSERT_EQ(checker.m_intervalCheckers.size(), 9u);
  const struct {
    // Levels below the first set draw every contour, while levels outside the entries, negative or
    // past 8, draw none.
    Int32 level;
    bool at1m;  // 1 m: drawn only by the draw-all checker
    bool at3m;  // 3 m: shown by the walk
  } cases[] = {{-1, false, false}, {0, true, true},   {2, true, true},    {3, false, true},
               {5, false, true},   {6, false, true},  {8, false, true},   {9, false, false},
               {31, false, false}, {std::numeric_limits<Int32>::min(), false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(checker.shouldDrawContour(ContourM(1), c.level), c.at1m);
    EXPECT_EQ(checker.shouldDrawContour(ContourM(3), c.level), c.at3m);
  }
  // The second set's 5 m spacing is coarser than 3 m: from 5 m on all drawn.
  EXPECT_TRUE(checker.shouldDrawContour(ContourM(6), 7));
  // On level 4 the first set applies: 6 m is not among its shown depths and lies above the 20 m
  // from which all are drawn.
  EXPECT_FALSE(checker.shouldDrawContour(ContourM(6), 4));
}

TEST(DuzContourIntervalChecker, NoCollectionGivesNoEntries) {
  const DuzContourIntervalSetChecker none(DuzContourIntervalSetCollectionPtr(), ContourM(3), ContourM(100));
  EXPECT_TRUE(none.m_intervalCheckers.empty());
  // Not even 0 m is drawn, though a checker built from a set shows it: with no entry for the level
  // the answer is no.
  EXPECT_FALSE(none.shouldDrawContour(ContourM(0), 0));
}

TEST(DuzContourIntervalChecker, OneLevelChecker) {
  DuzContourIntervalChecker checker(ContourM(20));
  checker.addInterval(ContourM(3));
  checker.addInterval(ContourM(3));
  checker.addInterval(ContourM(0));
  EXPECT_EQ(ContourShown(checker), ContourMetersSet({0, 3}));
  EXPECT_TRUE(checker.shouldDrawContour(ContourM(3)));
  // The maximum depth is not its business.
  EXPECT_FALSE(checker.shouldDrawContour(ContourM(25)));
  checker.setMaxDepth(ContourM(30));
  EXPECT_EQ(checker.m_maxDepth, ContourM(30));
}

TEST(DuzContourIntervalChecker, AFineSpacingOverADeepRangeIsWalkedQuickly) {
  // 0.1 mm spacing down to the deepest depth there is: two thousand million
  // steps one by one, a handful with the shortcut.
  const auto collection =
      ContourCollection({{0, 0, 1, {{1, std::numeric_limits<Int32>::max(), 1}}}});
  DuzDepth maxDepth;
  // 36000 feet are 10972.8 m, a whole number of counts, so steps of one count land on it exactly.
  maxDepth.setFeet(36000);
  const DuzContourIntervalSetChecker checker(collection, ContourM(1000), maxDepth);
  const auto one = checker.getContours(collection->m_intervalSets[0], ContourM(1000), maxDepth);
  // The list ends at 10000 m because 11000 m would lie past the maximum depth.
  EXPECT_EQ(ContourShown(*one), ContourMetersSet({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
  EXPECT_EQ(one->m_maxDepth, maxDepth);
  // The maximum depth itself is included in what is drawn, and 0.1 m above it is not.
  EXPECT_TRUE(checker.shouldDrawContour(ContourM(10972.8), 0));
  EXPECT_FALSE(checker.shouldDrawContour(ContourM(10972.7), 0));
}

TEST(DuzContourIntervalChecker, MatchesTheStepByStepWalk) {
  // A fixed seed repeats the same rounds on each run, so the round number in a failure's trace is
  // enough to find its set again.
  std::mt19937 random(781);
  // Small counts make steps, range ends and user intervals coincide often, which is where a
  // shortcut can be off by one step.
  std::uniform_int_distribution<int> small(1, 40);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    ContourSet set{0, 0, small(random), {}};
    // The first start is also the end of the shallow range, so it must be above 0 for that range
    // to have any length.
    Int32 at = small(random);
    const int ranges = 1 + round % 4;
    for (int i = 0; i < ranges; ++i) {
      const Int32 end = at + small(random) * 3;
      set.ranges.push_back({at, end, small(random)});
      // Every third round leaves gaps of 1 to 40 counts between ranges, which the walk crosses
      // without moving to the next start.
      at = end + (round % 3 == 0 ? small(random) : 0);
    }
    const auto collection = ContourCollection({set});
    const DuzDepth user(small(random) * 2);
    // Every fifth round has no effective limit; the others stop at 5 to 200 counts, often in the
    // middle of a range.
    const DuzDepth maxDepth(round % 5 == 0 ? kContourMax : small(random) * 5);
    const DuzContourIntervalSetChecker checker(collection, user, maxDepth);
    // Called directly because the set checker replaces the walk by drawing everything when the
    // user's interval is below the shallow spacing; here that case must match the reference too,
    // which ends at once with 0 alone.
    const auto got = checker.getContours(collection->m_intervalSets[0], user, maxDepth);
    const ContourReference want = ContourWalkStepByStep(collection->m_intervalSets[0], user, maxDepth);
    EXPECT_EQ(ContourShown(*got), want.shown);
    EXPECT_EQ(got->m_maxDepth.ToInt(), want.maxDepth);
  }
}

// ---- The next deeper contour ----

TEST(DuzContourIntervalSet, NextDeeperContour) {
  const auto collection = ContourCollection({ContourWorkedSet()});
  const DuzContourIntervalSet& set = collection->m_intervalSets[0];
  // The result is the next multiple of the range's spacing strictly deeper than the given depth: 7
  // m gives 8 m, not the 9 m a walk from 5 m would reach. It may pass the range's end, as 100 m
  // gives 110 m.
  const struct {
    DuzDepth depth;
    Int32 next;
  } cases[] = {
      {ContourM(0.5), DepthCount(1)},   // shallower than ShallowDepth
      {DuzDepth(DepthCount(1) - 1), DepthCount(1)},
      {ContourM(1), DepthCount(2)},     // in the shallow range
      {ContourM(4.5), DepthCount(5)},
      {ContourM(7), DepthCount(8)},     // 2 m range
      {ContourM(8), DepthCount(10)},
      {ContourM(20), DepthCount(22)},   // still the 2 m range, which ends at 20 m inclusive
      {ContourM(20.5), DepthCount(30)}, // 10 m range
      {ContourM(100), DepthCount(110)},
      {ContourM(100.0001), kContourMax},       // past every range
      {DuzDepth(), kContourMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth.ToInt());
    EXPECT_EQ(set.nextDeeperContour(c.depth).ToInt(), c.next);
  }
}
