// Contour label placement: the occupancy grids (cells, dead margins, deeper
// levels), the candidate walk along a chain, the line's chain limit, the
// per-level position lists, the settings, and the guards against a spacing
// of 0 or less and against grids too small or too large.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <vector>

#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzContourLabel.h"
#include "tovrine/DuzSettings.h"

using namespace DuzLib;

namespace duz_contour_label_test {
namespace {

// The settings' defaults.
DuzContourLabel Placer(int distance = 60, int overzoom = 3, int labelsPerChain = 6, int chainsPerFeature = 100) {
  // The constructor takes its limits in another order than this helper: chains per feature, labels
  // per chain, distance, overzoom. Swapped ints would compile without complaint.
  return DuzContourLabel(4, 0.3, chainsPerFeature, labelsPerChain, distance, overzoom);
}

DuzChain Chain(std::initializer_list<QPointF> points, DuzChainFlags flags = DuzChainFlags_None) {
  return DuzChain(flags, QVector<QPointF>(points));
}

DuzLineGeometry Line(std::vector<DuzChain> chains) { return DuzLineGeometry(DuzGeometryType_Line, std::move(chains)); }

// Keeps list order, which is the order of placement, so tests can check the walk as well as the
// cells. The level must have a list: the pointer is dereferenced without a null check.
std::vector<double> XsAt(const DuzContourLabel& label, int level) {
  std::vector<double> xs;
  for (const DuzRenderPosition& p : *label.GetRenderPositions(level)) xs.push_back(p.m_location.x);
  return xs;
}

// A label stands in the list of one level only, so the sum over the levels counts it once.
std::size_t Placed(const DuzContourLabel& label) {
  std::size_t n = 0;
  for (int level = 0; level < label.levelCount(); ++level) n += label.GetRenderPositions(level)->size();
  return n;
}

// The single-precision half pi folded by the single-precision pi.
const float kFoldedDown = static_cast<float>(static_cast<double>(1.5707963705062866f) - 3.1415927410125732);

}  // namespace

// ---- The worked example ----

TEST(DuzContourLabelPlacement, ChainOnTheTopEdgeIsAllDeadSpace) {
  DuzContourLabel label = Placer();
  // y = 0 lies 0 into its cell at each of the four levels, less than the dead space of 0.3, so no
  // x along this chain can find a level.
  label.Add(Line({Chain({{0, 0}, {100, 0}, {200, 0}})}));
  ASSERT_EQ(label.levelCount(), 4);
  EXPECT_EQ(Placed(label), 0u);
}

TEST(DuzContourLabelPlacement, ChainAcrossTheTileFillsLevelZeroThenThree) {
  DuzContourLabel label = Placer();
  // The walk starts with 59 of the 60 units, so candidates lie 1 and 61 units back from the first
  // segment's end: x = 99 and 39. Of 59 + 100 units, 39 carry over, which puts the next ones 21
  // and 81 back from 200: x = 179 and 119. Over a tile of 256 units these are the fractions
  // expected below.
  label.Add(Line({Chain({{0, 100}, {100, 100}, {200, 100}})}));
  EXPECT_EQ(XsAt(label, 0), (std::vector<double>{0.38671875, 0.15234375, 0.69921875}));
  EXPECT_TRUE(XsAt(label, 1).empty());
  EXPECT_TRUE(XsAt(label, 2).empty());
  // x = 119 falls in level 0 cell (1, 1), already taken by x = 99. Its y of 0.390625 is dead at
  // level 1 (0.390625 * 8 = 3.125) and level 2 (6.25), but live at level 3 (12.5), where cell (14,
  // 12) is free.
  EXPECT_EQ(XsAt(label, 3), (std::vector<double>{0.46484375}));
  for (int level : {0, 3}) {
    for (const DuzRenderPosition& p : *label.GetRenderPositions(level)) {
      EXPECT_EQ(p.m_location.y, 0.390625);
      EXPECT_EQ(p.m_angleRad, 0.0f);
    }
  }
}

TEST(DuzContourLabelPlacement, AnglesAreFoldedUpright) {
  // Right to left: pi less pi is exactly 0. Vertical, upward on the tile
  // (y falling): about -pi/2; downward: about +pi/2.
  const struct {
    std::vector<DuzChain> chains;
    float angle;
  } cases[] = {
      {{Chain({{200, 100}, {100, 100}, {0, 100}})}, 0.0f},
      {{Chain({{100, 200}, {100, 0}})}, kFoldedDown},
      {{Chain({{100, 0}, {100, 200}})}, -kFoldedDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    DuzContourLabel label = Placer();
    label.Add(Line(c.chains));
    // Without this the loops below would pass on a placer that placed nothing.
    ASSERT_GT(Placed(label), 0u);
    for (int level = 0; level < label.levelCount(); ++level) {
      for (const DuzRenderPosition& p : *label.GetRenderPositions(level)) {
        EXPECT_EQ(p.m_angleRad, c.angle);
        if (c.angle != 0.0f) {
          EXPECT_NEAR(p.m_angleRad, c.angle > 0 ? 1.5707963267948966 : -1.5707963267948966, 1e-6);
        }
      }
    }
  }
}

TEST(DuzContourLabelPlacement, LabelsPerChainOnlySwitchesPlacementOff) {
  const auto run = [](int labelsPerChain) {
    DuzContourLabel label = Placer(60, 3, labelsPerChain);
    label.Add(Line({Chain({{0, 100}, {100, 100}, {200, 100}})}));
    std::vector<std::vector<double>> levels;
    for (int level = 0; level < label.levelCount(); ++level) levels.push_back(XsAt(label, level));
    return levels;
  };
  // The limit is no count: this chain places four labels even with a limit of 1, and only 0 stops
  // it.
  EXPECT_EQ(run(1), run(6));
  EXPECT_EQ(run(0), (std::vector<std::vector<double>>(4)));
}

TEST(DuzContourLabelPlacement, ChainsPerFeatureCountsUnmaskedChains) {
  // Three short chains, each placing one label in a cell of its own.
  const std::vector<DuzChain> chains = {
      Chain({{0, 30}, {20, 30}}, DuzChainFlags_Masked),
      Chain({{0, 100}, {20, 100}}),
      Chain({{0, 164}, {20, 164}}),
      Chain({{0, 228}, {20, 228}}),
  };
  // Each chain has one candidate, at x = 19. It is dead at level 0 (19 / 64 = 0.297), and the y
  // values are dead at levels 1 and 2, so the labels land at level 3 in cells (2, 12), (2, 20) and
  // (2, 28). The masked chain comes first so that counting it would give 0 for a limit of 1, and
  // labelling it would give 4 for a limit of 100.
  const struct {
    int chainsPerFeature;
    std::size_t placed;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chainsPerFeature);
    DuzContourLabel label = Placer(60, 3, 6, c.chainsPerFeature);
    label.Add(Line(chains));
    EXPECT_EQ(Placed(label), c.placed);
  }
}

TEST(DuzContourLabelPlacement, ShortChainsPlaceNothingAndTheSpacingBoundHolds) {
  DuzContourLabel label = Placer();
  // The lower-case add takes a single chain; one point or none makes no segment to walk.
  label.add(Chain({{50, 100}}));
  label.add(Chain({}));
  EXPECT_EQ(Placed(label), 0u);
  // A chain starts one unit short of the spacing: a segment of 1 unit reaches
  // it exactly and places nothing; 1.5 units pass it and place one label one
  // unit back from the segment's end.
  label.add(Chain({{100, 100}, {101, 100}}));
  EXPECT_EQ(Placed(label), 0u);
  label.add(Chain({{100, 100}, {101.5, 100}}));
  // 100.5 also shows that each chain starts afresh: had the 60 units of the chain before carried
  // over, the label would sit at the segment's end, 101.5.
  EXPECT_EQ(XsAt(label, 0), (std::vector<double>{100.5 / 256.0}));
}

TEST(DuzContourLabelPlacement, OverzoomZeroGivesOneList) {
  DuzContourLabel label = Placer(60, 0);
  EXPECT_EQ(label.levelCount(), 1);
  ASSERT_FALSE(label.GetRenderPositions(0).isNull());
  // A level outside the range gives a null pointer, not an empty list, so callers must test it
  // before use.
  EXPECT_TRUE(label.GetRenderPositions(1).isNull());
  EXPECT_TRUE(label.GetRenderPositions(-1).isNull());
  label.Add(Line({Chain({{0, 100}, {100, 100}, {200, 100}})}));
  // The candidate at x = 119, which goes to level 3 when there is one, is dropped here.
  EXPECT_EQ(XsAt(label, 0), (std::vector<double>{0.38671875, 0.15234375, 0.69921875}));
}

TEST(DuzContourLabelPlacement, InitRenderPositionsKeepsTheGrids) {
  DuzContourLabel label = Placer();
  const DuzLineGeometry line = Line({Chain({{0, 100}, {100, 100}, {200, 100}})});
  label.Add(line);
  // Holding this pointer keeps the old list alive, so the new list cannot get the same address and
  // the comparison further down means something.
  const DuzRenderPositionVectorPtr first = label.GetRenderPositions(0);
  const DuzRenderPositionVectors* outer = label.m_positions.data();
  label.InitRenderPositions();
  // The outer vector must stay the same object, so that whoever holds its pointer reaches the
  // fresh lists through it.
  EXPECT_EQ(label.m_positions.data(), outer);
  EXPECT_NE(label.GetRenderPositions(0).data(), first.data());
  EXPECT_EQ(first->size(), 3u) << "a holder keeps the old list";
  EXPECT_EQ(Placed(label), 0u);
  // The same line again finds every cell it could take already taken.
  label.Add(line);
  EXPECT_EQ(Placed(label), 0u);
}

TEST(DuzContourLabelPlacement, SinglePointAddTakesTheLowestLevel) {
  DuzContourLabel label = Placer();
  label.add(DuzTilePointF{0.4, 0.4}, 0.5);
  // 0.47 shares the cells of 0.4 at level 0 (1, 1) and level 1 (3, 3). At level 2 it is in (7, 7)
  // while 0.4 took (6, 6), so it lands there.
  label.add(DuzTilePointF{0.47, 0.47}, 0.25);
  // A point outside the tile is dropped without a trace in any list.
  label.add(DuzTilePointF{-0.1, 0.4}, 0.0);
  ASSERT_EQ(label.GetRenderPositions(0)->size(), 1u);
  EXPECT_EQ(label.GetRenderPositions(0)->front().m_angleRad, 0.5f);
  ASSERT_EQ(label.GetRenderPositions(2)->size(), 1u);
  EXPECT_EQ(label.GetRenderPositions(2)->front().m_location.x, 0.47);
}

TEST(DuzContourLabelPlacement, BetweenPointWeighsTheStart) {
  // The fraction is the weight of the start: x = 0.25 * 0 + 0.75 * 100 = 75 and y = 0.25 * 10 +
  // 0.75 * 30 = 25.
  EXPECT_EQ(DuzContourLabel::betweenPoint(QPointF(0, 10), QPointF(100, 30), 0.25), QPointF(75, 25));
  // The fraction is not clamped: 1.5 runs on past the start.
  EXPECT_EQ(DuzContourLabel::betweenPoint(QPointF(0, 10), QPointF(100, 30), 1.5), QPointF(-50, 0));
}

// ---- The grids ----

TEST(DuzGridNestCells, LastEdgeMapsToTheLastCellAndIsLive) {
  DuzGridNest nest(4, 0.3, 3, {});
  // 1.0 * 4 would be cell 4, one past the grid, so it is counted as the far edge of cell 3. The
  // dead margin is only on a cell's low side, which leaves this edge live.
  EXPECT_EQ(nest.LowestFit(1.0, 0.6), 0);
  EXPECT_EQ(nest.LowestFit(0.6, 1.0), 0);
  nest.Add(0, 1.0, 1.0, 0);
  EXPECT_TRUE(nest.occupied(0, 3, 3));
  EXPECT_TRUE(nest.occupied(1, 7, 7));
  EXPECT_TRUE(nest.occupied(3, 31, 31));
  EXPECT_EQ(nest.LowestFit(1.0, 1.0), -1) << "taken at every level";
}

TEST(DuzGridNestCells, OutsideTheUnitSquareNeverFits) {
  DuzGridNest nest(4, 0.3, 3, {});
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {-0.0001, 0.6}, {1.0001, 0.6}, {0.6, -0.0001}, {0.6, 1.0001}}) {
    EXPECT_EQ(nest.LowestFit(x, y), -1);
    EXPECT_FALSE(nest.Fits(0, x, y));
  }
  // Shows that 0.6 itself fits, so each refusal above comes from the other coordinate.
  EXPECT_EQ(nest.LowestFit(0.6, 0.6), 0);
}

TEST(DuzGridNestCells, DeadMarginOnItsBound) {
  // Dead space 0.25 on a 4-cell grid: x = 0.3125 lies exactly 0.25 into its
  // cell and is live; a hair less is dead at level 0 and goes deeper.
  DuzGridNest nest(4, 0.25, 3, {});
  EXPECT_EQ(nest.LowestFit(0.3125, 0.6), 0);
  // At level 1 the same x is just under 2.5 cells, about half way in, and so live. The step is a
  // power of two, which keeps the bound free of rounding.
  EXPECT_EQ(nest.LowestFit(0.3125 - 1.0 / 1048576, 0.6), 1);
  EXPECT_EQ(nest.LowestFit(0.6, 0.3125 - 1.0 / 1048576), 1);
}

TEST(DuzGridNestCells, DeadAtLevelZeroLiveAtLevelOne) {
  DuzGridNest nest(4, 0.3, 3, {});
  // y = 0.48 is live at every level.
  EXPECT_EQ(nest.LowestFit(0.3, 0.48), 1);
  EXPECT_FALSE(nest.Fits(0, 0.3, 0.48));
  EXPECT_TRUE(nest.Fits(1, 0.3, 0.48));
  nest.Add(1, 0.3, 0.48, 0);
  EXPECT_FALSE(nest.occupied(0, 1, 1)) << "levels above the label stay free";
  EXPECT_TRUE(nest.occupied(1, 2, 3));
  EXPECT_TRUE(nest.occupied(3, 9, 15));
  // Level 0 is still free but dead for this x (0.3 * 4 = 1.2), and levels 1 to 3 are now taken.
  EXPECT_EQ(nest.LowestFit(0.3, 0.48), -1);
}

TEST(DuzGridNestCells, SecondLabelInACellFallsDeeper) {
  DuzGridNest nest(4, 0.3, 3, {});
  // 0.48 is live at every level: cells (1, 1), (3, 3), (7, 7), (15, 15).
  EXPECT_TRUE(nest.Fits(0, 0.48, 0.48));
  nest.Add(0, 0.48, 0.48, 0);
  EXPECT_FALSE(nest.Fits(0, 0.48, 0.48));
  // No grid can refuse past the last level, so true here does not mean the level can be used;
  // LowestFit answers -1 when the real levels run out.
  EXPECT_TRUE(nest.Fits(4, 0.48, 0.48)) << "no level at or past the deepest";
  // 0.43: level 1 cell (3, 3) is taken; level 2 cell (6, 6) is free and live.
  EXPECT_EQ(nest.LowestFit(0.43, 0.43), 2);
  // 0.45: level 2 cell (7, 7) is dead (0.2 in), level 3 cell (14, 14) is live.
  EXPECT_EQ(nest.LowestFit(0.45, 0.45), 3);
  nest.Add(2, 0.43, 0.43, 0);
  EXPECT_TRUE(nest.occupied(3, 13, 13));
  EXPECT_FALSE(nest.Fits(2, 0.43, 0.43));
  EXPECT_EQ(nest.LowestFit(0.45, 0.45), 3) << "its own deeper cell is still free";
}

TEST(DuzGridNestCells, AddTellsTheCallbackFirst) {
  auto positions = DuzRenderPositionVectorsPtr::create();
  for (int level = 0; level < 2; ++level) positions->push_back(DuzRenderPositionVectorPtr::create());
  DuzGridNest nest(4, 0.3, 1, DuzContourLabelCallbackPtr(new DepthContourCallback(positions)));
  // Add does not ask whether the place fits: y = 0.65 is dead at level 1 (5.2, only 0.2 in) and is
  // recorded all the same. Callers choose the level with LowestFit first.
  nest.Add(1, 0.55, 0.65, 0.1234567890123);
  ASSERT_EQ((*positions)[1]->size(), 1u);
  const DuzRenderPosition p = (*positions)[1]->front();
  EXPECT_EQ(p.m_location.x, 0.55);
  EXPECT_EQ(p.m_location.y, 0.65);
  // The angle is narrowed to single precision, while the location keeps its doubles.
  EXPECT_EQ(p.m_angleRad, static_cast<float>(0.1234567890123));
  EXPECT_TRUE((*positions)[0]->empty());
  // A level without a list is ignored.
  DepthContourCallback callback(positions);
  callback.ContourLabelCallback(2, 0.5, 0.5, 0);
  callback.ContourLabelCallback(-1, 0.5, 0.5, 0);
  EXPECT_EQ((*positions)[0]->size() + (*positions)[1]->size(), 1u);
}

// ---- Guards ----

TEST(DuzContourLabelGuards, SpacingOfZeroOrLessPlacesNothing) {
  for (int distance : {0, -5, INT_MIN}) {
    SCOPED_TRACE(distance);
    // Must exist before the placer, since the message comes from the constructor.
    duz_test::QtMessages messages;
    DuzContourLabel label = Placer(distance);
    EXPECT_EQ(duz_test::QtMessages::Lines().size(), 1);
    EXPECT_TRUE(duz_test::QtMessages::Lines().value(0).contains("distance between labels"));
    label.Add(Line({Chain({{0, 100}, {100, 100}, {200, 100}})}));
    EXPECT_EQ(Placed(label), 0u);
  }
  duz_test::QtMessages messages;
  DuzContourLabel one = Placer(1);
  EXPECT_TRUE(duz_test::QtMessages::Lines().isEmpty());
  one.Add(Line({Chain({{0, 100}, {100, 100}})}));
  EXPECT_GT(Placed(one), 0u);
}

TEST(DuzContourLabelGuards, GridsOutOfRangeFallBackToFourAndThree) {
  // A pair is kept when both values are in range and the deepest grid, gridSize shifted left by
  // overzoom, is at most 256 cells wide: 128 / 1 gives 256, 128 / 2 gives 512. Overzooms such as
  // 40 or INT_MAX are too wide to shift an int by, so the check has to refuse them before
  // shifting.
  const struct {
    int gridSize, overzoom;
    bool kept;
  } cases[] = {{4, 3, true},     {256, 0, true},   {257, 0, false},   {1, 8, true},     {1, 9, false},
               {128, 1, true},   {128, 2, false},  {1, 0, true},      {0, 3, false},    {-4, 3, false},
               {4, -1, false},   {4, 40, false},   {INT_MAX, 0, false}, {2, INT_MAX, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gridSize << " / " << c.overzoom);
    duz_test::QtMessages messages;
    DuzContourLabel label(c.gridSize, 0.3, 100, 6, 60, c.overzoom);
    // One bad value replaces both: 1 / 9 becomes 4 / 3, not 1 / 3.
    const int grid = c.kept ? c.gridSize : 4;
    const int levels = c.kept ? c.overzoom + 1 : 4;
    EXPECT_EQ(label.gridNest().gridSize(), grid);
    EXPECT_EQ(label.gridNest().levels(), levels);
    EXPECT_EQ(label.levelCount(), levels);
    ASSERT_EQ(label.gridNest().m_grids.size(), static_cast<std::size_t>(levels));
    // The size is the cells along one side: 4 / 3 gives 4 << 3 = 32.
    EXPECT_EQ(label.gridNest().m_grids.back().size(), static_cast<std::size_t>(grid) << (levels - 1));
    EXPECT_EQ(duz_test::QtMessages::Lines().size(), c.kept ? 0 : 1);
    if (!c.kept) {
      EXPECT_TRUE(duz_test::QtMessages::Lines().value(0).contains("out of range"));
    }
  }
}

// ---- Settings ----

TEST(DuzContourLabelSettings, TheSixKeysShapeThePlacer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile ini(dir.filePath("duz.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // Each value differs from its default, so a key that is not read shows up below.
  ini.write(
      "[DuzLib]\ncontour_grid_size=2\ncontour_grid_deadspace=0.5\ncontour_chains_per_feature=1\n"
      "contour_labels_per_chain=0\ncontour_distance_between_labels=30\ncontour_overzoom_levels=1\n");
  // Closing flushes the text to disk before the settings read it.
  ini.close();
  const DuzSettings s(dir.path());
  ASSERT_EQ(s.m_contourGridSize, 2);
  DuzContourLabel label(s.m_contourGridSize, s.m_contourGridDeadspace, s.m_contourChainsPerFeature,
                        s.m_contourLabelsPerChain, s.m_contourDistanceBetween, s.m_contourOverzoomLevels);
  EXPECT_EQ(label.gridNest().gridSize(), 2);
  EXPECT_EQ(label.gridNest().m_deadspace, 0.5);
  EXPECT_EQ(label.levelCount(), 2);
  EXPECT_EQ(label.m_chainsPerFeature, 1);
  EXPECT_EQ(label.m_labelsPerChain, 0);
  EXPECT_EQ(label.m_distanceBetween, 30);
}

}  // namespace duz_contour_label_test
