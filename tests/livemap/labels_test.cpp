// Depth labels: the cell layout, both invalidation rules, the ring search
// with its shared memory, the point test with its refined position and
// rotation, and the pass over a pane with its label interval.
#include <gtest/gtest.h>

#include <cmath>

#include "render_env.h"

namespace {

using render_test::kGrid;
using render_test::RenderTest;

class LabelTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    s32LastStartSearchX = 15;
    s32LastStartSearchY = 15;
    fill_latest([](S32, S32) { return S16{100}; });
  }
  void TearDown() override {
    std::fill(std::begin(s16LatestMwlDepthBufferV2), std::end(s16LatestMwlDepthBufferV2), S16{-1});
    RenderTest::TearDown();
  }
  static void fill_latest(const render_test::CellFn& f) {
    for (S32 y = 0; y < kGrid; ++y) {
      for (S32 x = 0; x < kGrid; ++x) s16LatestMwlDepthBufferV2[y * kGrid + x] = f(x, y);
    }
  }
  static void set(S32 x, S32 y, S16 v) { s16LatestMwlDepthBufferV2[y * kGrid + x] = v; }
  // A cell search over the whole data area, metres, 1 m interval.
  BOOLEAN search(MWL_DEPTH_LABEL* cell) { return U_MAPGENERATOR_bUpdateLabelInArea(cell, 0, 1, 80.0, 4, 4, 1019, 1019); }
  MWL_DEPTH_LABEL& cell(int i, int j) { return p->MapLabels.eDepthLabels[i][j]; }
};

TEST_F(LabelTest, CellsAreLaidOutOnAPitchOf39) {
  EXPECT_EQ(cell(0, 0).s32StartX, 9);
  EXPECT_EQ(cell(0, 0).s32EndX, 39);
  EXPECT_EQ(cell(1, 0).s32StartX, 48);
  EXPECT_EQ(cell(3, 7).s32StartY, 9 + 39 * 7);
  EXPECT_EQ(cell(25, 25).s32EndX, 1014);
  EXPECT_EQ(cell(25, 25).s32EndY, 1014);
  EXPECT_EQ(cell(4, 4).bIsValid, FALSE);
  EXPECT_EQ(cell(4, 4).bNeedUpdate, TRUE);
}

TEST_F(LabelTest, AreaInvalidationTouchesOnlyOverlappingCells) {
  for (auto& col : p->MapLabels.eDepthLabels) {
    for (auto& c : col) {
      c.bIsValid = TRUE;
      c.bNeedUpdate = FALSE;
      c.bConvertedIntoMM = TRUE;
    }
  }
  p->MapLabels.bValid = TRUE;
  // Cell [0][0] spans 9 … 39, [1][0] 48 … 78: a rectangle ending at 48
  // misses [1][0], one starting at 39 misses [0][0], one starting at 78
  // misses [1][0]; one cell further in either way overlaps.
  U_MAPGENERATOR_bInvalidLabelsInArea(p, 39, 10, 48, 20);
  EXPECT_EQ(cell(0, 0).bNeedUpdate, FALSE);
  EXPECT_EQ(p->MapLabels.bValid, FALSE);
  U_MAPGENERATOR_bInvalidLabelsInArea(p, 38, 10, 48, 20);
  EXPECT_EQ(p->MapLabels.bValid, FALSE);
  EXPECT_EQ(cell(1, 0).bNeedUpdate, FALSE);
  EXPECT_EQ(cell(0, 0).bNeedUpdate, TRUE);
  EXPECT_EQ(cell(0, 0).bIsValid, FALSE);
  EXPECT_EQ(cell(0, 0).bConvertedIntoMM, FALSE);
  U_MAPGENERATOR_bInvalidLabelsInArea(p, 78, 10, 80, 20);
  EXPECT_EQ(cell(1, 0).bNeedUpdate, FALSE);
  EXPECT_EQ(cell(2, 0).bNeedUpdate, FALSE);
  U_MAPGENERATOR_bInvalidLabelsInArea(p, 77, 10, 80, 20);
  EXPECT_EQ(cell(1, 0).bNeedUpdate, TRUE);
  EXPECT_EQ(cell(5, 5).bNeedUpdate, FALSE);
  U_MAPGENERATOR_bInvalidAllLabels(p);
  EXPECT_EQ(p->MapLabels.u32SequencyNoLast, 0xFFFFFFFFu);
  EXPECT_EQ(cell(5, 5).bNeedUpdate, TRUE);
  EXPECT_EQ(cell(25, 25).bConvertedIntoMM, FALSE);
}

TEST_F(LabelTest, SearchesStartAtTheCellCentreAndWalk14Rings) {
  MWL_DEPTH_LABEL& c = cell(10, 10);
  const int cx = c.s32StartX + 15, cy = c.s32StartY + 15;
  // A deep cell whose western neighbour is the only contour point, 13 rings out.
  set(cx + 14, cy, 200);
  EXPECT_EQ(search(&c), TRUE);
  EXPECT_EQ(c.s32LabelX, cx + 13);
  EXPECT_EQ(c.s32LabelY, cy);
  EXPECT_EQ(s32LastStartSearchX, 28);
  EXPECT_EQ(s32LastStartSearchY, 15);
  // 14 rings out is not reached.
  set(cx + 14, cy, 100);
  set(cx + 15, cy, 200);
  s32LastStartSearchX = s32LastStartSearchY = 15;
  EXPECT_EQ(search(&c), FALSE);
}

TEST_F(LabelTest, AfterALabelAtOffsets2And28TheNextSearchWalks27Rings) {
  MWL_DEPTH_LABEL& c = cell(10, 10);
  const int cy = c.s32StartY + 15;
  s32LastStartSearchX = 2;
  s32LastStartSearchY = 28;
  set(c.s32StartX + 29, cy, 200);  // west neighbour at 26 rings from StartX + 2
  EXPECT_EQ(search(&c), TRUE);
  EXPECT_EQ(c.s32LabelX, c.s32StartX + 28);
  EXPECT_EQ(c.s32LabelY, cy);
  set(c.s32StartX + 29, cy, 100);
  set(c.s32StartX + 30, cy, 200);  // nearest contour point 27 rings out
  s32LastStartSearchX = 2;
  s32LastStartSearchY = 28;
  EXPECT_EQ(search(&c), FALSE);
  // The start is (StartX + 2, StartY + 15): of two deep cells, the one near
  // it is found, not the one near (StartX + 2, StartY + 28).
  set(c.s32StartX + 30, cy, 100);
  set(c.s32StartX + 1, c.s32StartY + 17, 200);
  set(c.s32StartX + 1, c.s32StartY + 28, 200);
  s32LastStartSearchX = 2;
  s32LastStartSearchY = 28;
  ASSERT_EQ(search(&c), TRUE);
  EXPECT_LE(c.s32LabelY, c.s32StartY + 18);
  EXPECT_LE(c.s32LabelX, c.s32StartX + 2);
  set(c.s32StartX + 1, c.s32StartY + 17, 100);
  set(c.s32StartX + 1, c.s32StartY + 28, 100);
  // A start near the corner still reaches the centre.
  s32LastStartSearchX = 15;
  s32LastStartSearchY = 15;
  set(c.s32StartX + 16, cy, 200);
  EXPECT_EQ(search(&c), TRUE);
  s32LastStartSearchX = s32LastStartSearchY = 1;  // min(max(1, 1, 29, 29), 30) − 1 = 28 rings
  EXPECT_EQ(search(&c), TRUE);
}

TEST_F(LabelTest, TheRingBoxKeepsFourCellsInsideTheDataArea) {
  MWL_DEPTH_LABEL& c = cell(10, 10);
  const int cx = c.s32StartX + 15, cy = c.s32StartY + 15;
  set(cx + 3, cy, 200);  // contour point at cx + 2
  EXPECT_EQ(U_MAPGENERATOR_bUpdateLabelInArea(&c, 0, 1, 80.0, 4, 4, cx + 6, 1019), TRUE);
  s32LastStartSearchX = s32LastStartSearchY = 15;
  EXPECT_EQ(U_MAPGENERATOR_bUpdateLabelInArea(&c, 0, 1, 80.0, 4, 4, cx + 5, 1019), FALSE);
}

TEST_F(LabelTest, AContourCellNeedsAPositiveDepthTwoToFiveCellsEastAndNorth) {
  MWL_DEPTH_LABEL label = cell(10, 10);
  const int i = 500, j = 500;
  set(i, j + 1, 200);  // deeper to the south: (i, j) is on the line
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 80.0), TRUE);
  struct Case {
    int dx, dy;  // the direction whose samples are spoiled
    S16 value;
  };
  for (const Case c : {Case{1, 0, -1}, Case{1, 0, 0}, Case{0, -1, -1}, Case{0, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.dx << c.dy << " " << c.value);
    for (int k = 2; k <= 5; ++k) set(i + c.dx * k, j + c.dy * k, c.value);
    EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 80.0), FALSE);
    set(i + c.dx * 5, j + c.dy * 5, 100);  // one positive sample five out is enough
    EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 80.0), TRUE);
    for (int k = 2; k <= 5; ++k) set(i + c.dx * k, j + c.dy * k, 100);
  }
  // The sample right next to the cell does not count.
  for (int k = 2; k <= 5; ++k) set(i + k, j, -1);
  set(i + 1, j, 100);
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 80.0), FALSE);
}

TEST_F(LabelTest, NoDataNoDepthOrNoDeeperNeighbourIsNoLabel) {
  MWL_DEPTH_LABEL label = cell(10, 10);
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, 0, 1, 80.0), FALSE);  // flat
  set(500, 501, 200);
  set(500, 500, -1);
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, 0, 1, 80.0), FALSE);
  set(500, 500, 100);
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, -100, -99, 80.0), FALSE);  // corrected to 0 m
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, 0, 1, 80.0), TRUE);
  EXPECT_DOUBLE_EQ(label.dDepth, 1.25);
  EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, 20, 21, 80.0), TRUE);
  EXPECT_DOUBLE_EQ(label.dDepth, 1.5);
}

TEST_F(LabelTest, APositionMovesTowardTheFirstDeeperNeighbour) {
  MWL_DEPTH_LABEL label = cell(10, 10);
  const int i = 500, j = 500;
  fill_latest([](S32, S32) { return S16{160}; });
  set(i, j - 1, 200);  // north; lev = int(20 − 1 + 8 × 20) = 179
  ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 20.0), TRUE);
  EXPECT_EQ(label.s32LabelY10, 10 * j - 4);
  EXPECT_EQ(label.s32LabelX10, 10 * i);
  struct Case {
    int dx, dy;
    int x10, y10;
  };
  // South, west, east: 10 × 19 / 40 = 4 tenths toward the neighbour.
  for (const Case c : {Case{0, 1, 10 * i, 10 * j + 4}, Case{-1, 0, 10 * i - 4, 10 * j},
                       Case{1, 0, 10 * i + 4, 10 * j}}) {
    fill_latest([](S32, S32) { return S16{160}; });
    set(i + c.dx, j + c.dy, 200);
    ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 20.0), TRUE);
    EXPECT_EQ(label.s32LabelX10, c.x10);
    EXPECT_EQ(label.s32LabelY10, c.y10);
  }
  // North comes first when two neighbours are deeper.
  set(i, j - 1, 180);
  ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(i, j, &label, 0, 1, 20.0), TRUE);
  EXPECT_EQ(label.s32LabelY10, 10 * j - 9);
  EXPECT_EQ(label.s32LabelX10, 10 * i);
}

TEST_F(LabelTest, ANeighbourAsDeepAsTheCellNeverDividesByZero) {
  // A 0.9144 m interval in metres puts the level (72) below a cell of 73.
  MWL_DEPTH_LABEL label = cell(10, 10);
  fill_latest([](S32, S32) { return S16{73}; });
  ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, 0, 1, 73.152), TRUE);
  EXPECT_EQ(label.s32LabelX10, 5000);
  EXPECT_EQ(label.s32LabelY10, 5000);
}

TEST_F(LabelTest, RotationRunsAlongTheContour) {
  MWL_DEPTH_LABEL label = cell(10, 10);
  // Deeper only toward the north: text along an east-west line.
  fill_latest([](S32, S32 y) { return static_cast<S16>(1000 - 10 * y); });
  ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(500, 85, &label, 0, 1, 80.0), TRUE);
  EXPECT_DOUBLE_EQ(label.dRotation, 0.0);
  // Deeper only toward the east: the text stands upright.
  fill_latest([](S32 x, S32) { return static_cast<S16>(10 * x - 4850); });
  ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(500, 500, &label, 0, 1, 80.0), TRUE);
  EXPECT_DOUBLE_EQ(std::fabs(label.dRotation), 90.0);
  // Deeper to the north-east: a diagonal line, 45°.
  fill_latest([](S32 x, S32 y) { return static_cast<S16>(10 * x - 10 * y); });
  ASSERT_EQ(U_MAPGENERATOR_bCheckDepth(500, 485, &label, 0, 1, 80.0), TRUE);
  EXPECT_NEAR(label.dRotation, 45.0, 1e-9);
}

class LabelPassTest : public LabelTest {
 protected:
  // One deep cell in label cell [10][10]; a pass over the pane.
  int pass(S16 shallow, S16 deep, double metres, U32 unit) {
    fill_latest([&](S32, S32) { return shallow; });
    const MWL_DEPTH_LABEL& c = cell(10, 10);
    set(c.s32StartX + 16, c.s32StartY + 15, deep);
    U_MAPGENERATOR_bInvalidAllLabels(p);
    p->m_dContourSpacingInUse = metres;
    p->u32CurrentDepthUnit = unit;
    const S32 corr2 = unit == U_METRES ? 1 : 0;
    U_MAPGENERATOR_vLabelPass(p, 0, corr2, 80.0 * metres);
    int found = 0;
    for (auto& col : p->MapLabels.eDepthLabels) {
      for (auto& k : col) found += k.bIsValid;
    }
    return found;
  }
};

TEST_F(LabelPassTest, FineIntervalsAreLabelledOnWholeMetresAndFathoms) {
  // 1.125 m beside 1.625 m crosses the 1.5 m line only.
  EXPECT_EQ(pass(90, 130, 0.5, U_METRES), 0);
  EXPECT_EQ(pass(90, 130, 1.5, U_METRES), 1);   // a coarse interval is labelled as drawn
  EXPECT_EQ(pass(90, 170, 0.5, U_METRES), 1);   // crosses 2 m
  EXPECT_EQ(pass(90, 130, 0.75, U_METRES), 1);  // 0.75 m is not finer
  // Fathoms: 0.75 m beside 1.25 m crosses 1 m, not the fathom (1.8288 m).
  EXPECT_EQ(pass(60, 100, 1.0, U_FATHOMS), 0);
  EXPECT_EQ(pass(60, 150, 1.0, U_FATHOMS), 1);
  EXPECT_EQ(pass(60, 100, 1.0, U_FEET), 1);
}

TEST_F(LabelPassTest, APassSearchesOnlyCellsThatNeedItAndOverlapTheData) {
  EXPECT_EQ(pass(90, 170, 0.5, U_METRES), 1);
  const MWL_DEPTH_LABEL& c = cell(10, 10);
  EXPECT_EQ(p->MapLabels.bValid, TRUE);
  EXPECT_EQ(p->MapLabels.u32SequencyNoLast, MWShmGrid.u32SequencyNo.load());
  EXPECT_EQ(c.bNeedUpdate, FALSE);
  EXPECT_EQ(cell(3, 3).bNeedUpdate, FALSE);
  // Latitude and longitude from the tenths.
  const double latStep = (MWShmGrid.dLat[0] - MWShmGrid.dLat[2]) / 1023;
  const double lonStep = (MWShmGrid.dLong[0] - MWShmGrid.dLong[2]) / 1023;
  EXPECT_DOUBLE_EQ(c.dLabelLat, MWShmGrid.dLat[0] - c.s32LabelY10 * 0.1 * latStep);
  EXPECT_DOUBLE_EQ(c.dLabelLong, MWShmGrid.dLong[2] + c.s32LabelX10 * 0.1 * lonStep);
  // A cell outside the data area is not searched.
  set_total(4, 200, 4, 200);
  U_MAPGENERATOR_bInvalidAllLabels(p);
  U_MAPGENERATOR_vLabelPass(p, 0, 1, 80.0);
  EXPECT_EQ(cell(10, 10).bNeedUpdate, TRUE);
  EXPECT_EQ(cell(1, 1).bNeedUpdate, FALSE);
  EXPECT_EQ(p->MapLabels.bValid, TRUE);
  EXPECT_EQ(s32LastStartSearchX, 15);  // nothing found in this pass
}

TEST_F(RenderTest, APaintingWithContoursRunsTheLabelPass) {
  fill_depth([](S32 x, S32) { return static_cast<S16>(x < 500 ? 90 : 170); });
  ASSERT_EQ(U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, FALSE), TRUE);
  EXPECT_EQ(p->MapLabels.bValid, TRUE);
  int found = 0;
  for (auto& col : p->MapLabels.eDepthLabels) {
    for (auto& k : col) {
      if (!k.bIsValid) continue;
      ++found;
      EXPECT_EQ(k.s32LabelX, 499);
      EXPECT_DOUBLE_EQ(k.dDepth, 90 * 0.0125);
    }
  }
  EXPECT_EQ(found, 26);  // one per row of cells along x = 499
}

}  // namespace
