// The depth picture of a pane: box placement and the kinds of redraw, the
// settings with their InUse copies and the colour table, and the painting
// (shading, contours, highlights, resampling) on synthetic grids.
#include <gtest/gtest.h>

#include <cmath>

#include "render_env.h"
#include "support/log_capture.h"

namespace {

using render_test::kGrid;
using render_test::kLat;
using render_test::kLong;
using render_test::kPic;
using render_test::pixel;
using render_test::RenderTest;
using render_test::rgb_of;

// A slope from 2 m in the west to 25 m in the east, a little deeper to the south.
S16 slope(S32 x, S32 y) { return static_cast<S16>(160 + x * 2 + y / 4); }

TEST_F(RenderTest, FirstUpdatePlacesTheBoxAndRedrawsInFull) {
  fill_depth(slope);
  EXPECT_EQ(update(), TRUE);
  EXPECT_EQ(p->u32SequencyNoLast, 10u);
  EXPECT_EQ(p->dLastScale2, 1.0);
  // Above 0.64 the box sits on the grid's centre.
  EXPECT_NEAR(p->dOverlayCenterLat, (MWShmGrid.dLat[0] + MWShmGrid.dLat[2]) / 2, 1e-12);
  EXPECT_NEAR(p->dOverlayCenterLong, (MWShmGrid.dLong[0] + MWShmGrid.dLong[2]) / 2, 1e-12);
  EXPECT_LT(p->s32FrameMinX, p->s32FrameMaxX);
  EXPECT_LT(p->s32FrameMinY, p->s32FrameMaxY);
  EXPECT_EQ(u32LatestMwlSequencyNo, 10u);
  // Every byte was written: the old fill 0xEE is gone, the corners are clear.
  EXPECT_EQ(std::count(pMapWeaverOverlay, pMapWeaverOverlay + MWL_PIC_BYTES, U8{0xEE}), 0);
  EXPECT_EQ(pixel(*p, 0, 0), 20);
  const S32 cx = (p->s32FrameMinX + p->s32FrameMaxX) / 2, cy = (p->s32FrameMinY + p->s32FrameMaxY) / 2;
  EXPECT_NE(pixel(*p, cx, cy), 20);
}

TEST_F(RenderTest, AtScale064TheBoxFollowsTheClampedChartCentre) {
  fill_depth(slope);
  const double gS = MWShmGrid.dLat[2], gN = MWShmGrid.dLat[0], gW = MWShmGrid.dLong[2], gE = MWShmGrid.dLong[0];
  struct Case {
    double scale;
    bool follows;
  };
  for (const Case c : {Case{0.64, true}, Case{0.641, false}, Case{0.639, true}}) {
    SCOPED_TRACE(c.scale);
    // A chart centre far south-west of the grid.
    view(c.scale, gS - 0.01, gW - 0.01);
    p->dLastScale2 = 0.0;
    update();
    const double halfH = c.scale * 799 * 8.99462786704589e-06;
    const double halfW = c.scale * 799 / (std::cos((gS - 0.01) * 0.017453292519943295) * 111177.4733520388);
    if (c.follows) {
      EXPECT_DOUBLE_EQ(p->dOverlayCenterLat, gS + halfH);
      EXPECT_DOUBLE_EQ(p->dOverlayCenterLong, gW + halfW);
    } else {
      EXPECT_DOUBLE_EQ(p->dOverlayCenterLat, (gS + gN) / 2);
      EXPECT_DOUBLE_EQ(p->dOverlayCenterLong, (gW + gE) / 2);
    }
    EXPECT_NEAR(p->dLatMax - p->dLatMin, 2 * halfH, 1e-12);
  }
  // Within the grid the box centres on the chart centre itself.
  view(0.5, kLat, kLong + 0.0001);
  p->dLastScale2 = 0.0;
  update();
  EXPECT_DOUBLE_EQ(p->dOverlayCenterLong, kLong + 0.0001);
}

TEST_F(RenderTest, OneStepAheadRepaintsOnlyTheLastRangeWidenedByTheMargin) {
  fill_depth(slope);
  p->dScale = p->dScale2 = 2.0;  // margin int(2 + 0.5) = 2
  ASSERT_TRUE(update());
  // Mark every label as found and converted, to see which ones are touched.
  for (auto& col : p->MapLabels.eDepthLabels) {
    for (auto& cell : col) {
      cell.bIsValid = TRUE;
      cell.bNeedUpdate = FALSE;
      cell.bConvertedIntoMM = TRUE;
    }
  }
  const std::vector<U8> before = picture();
  // The gridder changed cells 500 … 519 × 600 … 619 to 40 m.
  for (S32 x = 500; x < 520; ++x) {
    for (S32 y = 600; y < 620; ++y) render_test::RenderTest::depth_array()[x][y] = 3200;
  }
  set_last(500, 520, 600, 620);
  step(1);
  EXPECT_EQ(update(), TRUE);
  EXPECT_EQ(p->u32SequencyNoLast, 11u);
  const auto px_of = [&](S32 cell, double base) { return static_cast<S32>((cell - base) / 2.0 + 0.5); };
  const S32 px0 = px_of(498, p->dIGrid2BaseX), px1 = px_of(522, p->dIGrid2BaseX);
  const S32 py0 = px_of(598, p->dIGrid2BaseY), py1 = px_of(622, p->dIGrid2BaseY);
  const std::vector<U8> after = picture();
  S32 changedInside = 0;
  for (S32 py = 0; py < kPic; ++py) {
    for (S32 px = 0; px < kPic; ++px) {
      const size_t k = static_cast<size_t>((kPic - 1 - py) * kPic + px);
      const bool inside = px >= px0 && px < px1 && py >= py0 && py < py1;
      if (!inside) {
        ASSERT_EQ(after[k], before[k]) << px << ", " << py;
      } else if (after[k] != before[k]) {
        ++changedInside;
      }
    }
  }
  EXPECT_GT(changedInside, 50);
  // Only the label cells over cells 498 … 522 × 598 … 622 were invalidated.
  for (int i = 0; i < MWL_LABEL_CELLS; ++i) {
    for (int j = 0; j < MWL_LABEL_CELLS; ++j) {
      const MWL_DEPTH_LABEL& cell = p->MapLabels.eDepthLabels[i][j];
      const bool over = cell.s32StartX < 522 && cell.s32EndX > 498 && cell.s32StartY < 622 && cell.s32EndY > 598;
      EXPECT_EQ(cell.bConvertedIntoMM, over ? FALSE : TRUE) << i << ", " << j;
    }
  }
}

TEST_F(RenderTest, TwoAheadRedrawsInFullInTheSameBoxNineAheadPlacesItAgain) {
  fill_depth(slope);
  view(0.5, kLat, kLong);
  ASSERT_TRUE(update());
  const double centre = p->dOverlayCenterLong;
  // The chart moves a little, still well inside the picture.
  view(0.5, kLat, kLong + 0.0005);
  for (auto& col : p->MapLabels.eDepthLabels) {
    for (auto& cell : col) cell.bConvertedIntoMM = TRUE;
  }
  step(2);
  EXPECT_EQ(update(), TRUE);
  EXPECT_EQ(p->dOverlayCenterLong, centre);
  EXPECT_EQ(p->u32SequencyNoLast, 12u);
  EXPECT_EQ(p->MapLabels.eDepthLabels[0][0].bConvertedIntoMM, FALSE);
  EXPECT_EQ(p->MapLabels.eDepthLabels[25][25].bConvertedIntoMM, FALSE);
  step(8);  // eight ahead: still the same box
  EXPECT_EQ(update(), TRUE);
  EXPECT_EQ(p->dOverlayCenterLong, centre);
  step(9);
  EXPECT_EQ(update(), TRUE);
  EXPECT_DOUBLE_EQ(p->dOverlayCenterLong, kLong + 0.0005);
}

TEST_F(RenderTest, AMoveDuringAFrequentUpdateEmptiesTheWindowAndPaintsNothing) {
  fill_depth(slope);
  ASSERT_TRUE(update());
  const std::vector<U8> before = picture();
  // Unchanged view: the picture still fits.
  EXPECT_EQ(update(TRUE), TRUE);
  view(1.5, kLat, kLong);
  EXPECT_EQ(update(TRUE), FALSE);
  EXPECT_EQ(p->s32FrameMinX, kPic);
  EXPECT_EQ(p->s32FrameMaxX, 0);
  EXPECT_EQ(p->s32FrameMinY, kPic);
  EXPECT_EQ(p->s32FrameMaxY, 0);
  EXPECT_TRUE(picture() == before);
  // The next ordinary update sees nothing new: same scale, same sequence.
  EXPECT_EQ(update(), TRUE);
  EXPECT_TRUE(picture() == before);
  // A rotated view that runs past the picture's edge moves a fine box.
  view(0.3, kLat, kLong);
  update();
  const double centre = p->dOverlayCenterLat;
  p->dChartCenterLat = p->dLatMax - 0.0001;
  p->dChartRot = 0.5;
  EXPECT_EQ(update(TRUE), FALSE);
  EXPECT_GT(p->dOverlayCenterLat, centre);
  EXPECT_EQ(update(TRUE), TRUE);
}

// The picture's generation (what the pane's blit keeps its samples by) is
// new after every update that writes the picture, and a full redraw that
// leaves every byte as it was keeps it.
TEST_F(RenderTest, EveryWriteOfThePictureGivesItANewGeneration) {
  fill_depth(slope);
  enum Written { kKept, kNew, kIfBytesChanged };
  const struct {
    const char* what;
    void (*before)(MWL_OVERLAY*);
    BOOLEAN frequent;
    Written written;
  } steps[] = {
      {"the first update", [](MWL_OVERLAY*) {}, FALSE, kNew},
      {"nothing new", [](MWL_OVERLAY*) {}, FALSE, kKept},
      {"a frequent update", [](MWL_OVERLAY*) {}, TRUE, kKept},
      {"a jump of the counter, the grid as it was", [](MWL_OVERLAY*) { step(2); }, FALSE, kKept},
      {"a jump of the counter over a changed sub-tile",
       [](MWL_OVERLAY*) {
         for (S32 x = 300; x < 340; ++x) {
           for (S32 y = 600; y < 630; ++y) depth_array()[x][y] = 1500;
         }
         step(2);
       },
       FALSE, kNew},
      {"one step of the gridder",
       [](MWL_OVERLAY*) {
         for (S32 x = 500; x < 520; ++x) {
           for (S32 y = 500; y < 520; ++y) depth_array()[x][y] = 900;
         }
         set_last(500, 520, 500, 520);
         step(1);
       },
       FALSE, kNew},
      {"nothing new again", [](MWL_OVERLAY*) {}, FALSE, kKept},
      {"an opacity change (a full redraw)", [](MWL_OVERLAY* o) { o->m_dTransparency = 0.9; }, FALSE,
       kIfBytesChanged},
      {"the grid gone", [](MWL_OVERLAY*) { MWShmGrid.bValid = FALSE; }, FALSE, kNew},
      {"the grid back, its counter as it was", [](MWL_OVERLAY*) { MWShmGrid.bValid = TRUE; }, FALSE, kKept},
      {"the next step", [](MWL_OVERLAY*) { step(1); }, FALSE, kNew},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.what);
    const U32 generation = p->sPicture.u32Generation;
    const std::vector<U8> before = picture();
    st.before(p);
    update(st.frequent);
    const bool changed = picture() != before;
    const bool written = st.written == kIfBytesChanged ? changed : st.written == kNew;
    EXPECT_EQ(p->sPicture.u32Generation != generation, written);
    if (changed) {
      EXPECT_NE(p->sPicture.u32Generation, generation);
    }
    // A write stamped as a rectangle over the picture before changed nothing
    // outside it.
    const MWL_PICTURE_STAMP& s = p->sPicture;
    if (written && s.u32Before == generation) {
      const std::vector<U8> after = picture();
      for (S32 k = 0; k < MWL_PIC_BYTES; ++k) {
        const S32 x = k % kPic, y = k / kPic;
        const bool inside = x >= s.s32X0 && x < s.s32X1 && y >= s.s32Y0 && y < s.s32Y1;
        if (!inside) {
          ASSERT_EQ(after[static_cast<size_t>(k)], before[static_cast<size_t>(k)]) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(RenderTest, ACounterThatStartedAgainIsDrawnInFull) {
  fill_depth(slope);
  ASSERT_TRUE(update());
  pMapWeaverOverlay[0] = 0xAB;
  MWShmGrid.u32SequencyNo = 3;  // the gridder was initialised again
  EXPECT_EQ(update(), TRUE);
  EXPECT_EQ(pMapWeaverOverlay[0], 20);
  EXPECT_EQ(p->u32SequencyNoLast, 3u);
}

TEST_F(RenderTest, APaneWithoutAScaleDrawsNothingAndStaysPut) {
  fill_depth(slope);
  view(0.0, kLat, kLong);
  EXPECT_EQ(update(), TRUE);
  EXPECT_EQ(std::count(pMapWeaverOverlay, pMapWeaverOverlay + MWL_PIC_BYTES, U8{20}), MWL_PIC_BYTES);
  EXPECT_EQ(p->s32FrameMinX, kPic);
  EXPECT_EQ(update(TRUE), TRUE);
  EXPECT_EQ(update(), TRUE);
}

TEST_F(RenderTest, NoValidGridClearsThePictureAndTheLabelFlag) {
  fill_depth(slope);
  ASSERT_TRUE(update());
  p->MapLabels.bValid = TRUE;
  MWShmGrid.bValid = FALSE;
  EXPECT_EQ(update(), FALSE);
  EXPECT_EQ(p->MapLabels.bValid, FALSE);
  EXPECT_EQ(std::count(pMapWeaverOverlay, pMapWeaverOverlay + MWL_PIC_BYTES, U8{20}), MWL_PIC_BYTES);
  double a = 7, b = 7, c = 7, d = 7;
  EXPECT_EQ(U_MAPGENERATOR_bGetMapWeaverBoundary(&a, &b, &c, &d), FALSE);
  EXPECT_EQ(a + b + c + d, 28.0);
  MWShmGrid.bValid = TRUE;
  EXPECT_EQ(U_MAPGENERATOR_bGetMapWeaverBoundary(&a, &b, &c, &d), TRUE);
  EXPECT_EQ(a, MWShmGrid.dLong[2]);
  EXPECT_EQ(b, MWShmGrid.dLat[2]);
  EXPECT_EQ(c, MWShmGrid.dLong[0]);
  EXPECT_EQ(d, MWShmGrid.dLat[0]);
}

// ---- Settings and the colour table ----

TEST_F(RenderTest, InconsistentRangesAreRepairedAndStoredBack) {
  struct Case {
    double min, max, wantMin, wantMax;
  };
  for (const Case c : {Case{-5, 30, 0, 30}, Case{12, 12, 12, 22}, Case{40, 30, 0, 30}, Case{0, 0.01, 0, 0.01}}) {
    SCOPED_TRACE(c.min);
    p->m_dRangeMin = c.min;
    p->m_dRangeMax = c.max;
    update();
    EXPECT_EQ(p->m_dRangeMin, c.wantMin);
    EXPECT_EQ(p->m_dRangeMax, c.wantMax);
    EXPECT_EQ(p->m_s32RangeMin, static_cast<S32>(0.5 + 80 * c.wantMin));
    EXPECT_EQ(p->m_s32RangeMax, static_cast<S32>(0.5 + 80 * c.wantMax));
  }
}

TEST_F(RenderTest, PaletteNumbersChooseTheirTablesWithTheExtraEntries) {
  struct Case {
    S32 number;
    S32 n;
    U32 first, last;  // rrggbb of entries 0 and N − 1
  };
  for (const Case c : {Case{0, 20, 0xffffff, 0x0000ff}, Case{4, 20, 0xffffff, 0x0000ff},
                       Case{99, 20, 0xffffff, 0x0000ff}, Case{2, 20, 0xff6400, 0xfa00c8},
                       Case{6, 20, 0x00ffff, 0xd01b00}, Case{31, 17, 0xffff7d, 0x0a05fa},
                       Case{32, 3, 0x7391b4, 0xffffff}, Case{34, 7, 0x804040, 0x2bd52f}}) {
    SCOPED_TRACE(c.number);
    p->m_s32MWLColorPalette = c.number;
    step(2);
    update();
    EXPECT_EQ(p->s32MapWeaverTransparentColorIndex, c.n);
    EXPECT_EQ(p->s32MapWeaverContourColorIndex, c.n + 1);
    EXPECT_EQ(p->s32MapWeaverHighlightColorIndex, c.n + 2);
    EXPECT_EQ(p->s32MapWeaverHazardColorIndex, c.n + 3);
    EXPECT_EQ(p->s32MapWeaverActiveColorNumber, c.n + 4);
    EXPECT_EQ(U_MAPGENERATOR_s32GetMapWeaverActiveColorNum(), c.n + 4);
    EXPECT_EQ(U_MAPGENERATOR_s32GetMapWeaverTransparencyColorIndex(), c.n);
    const Union_CLR* t = U_MAPGENERATOR_pGetMapWeaverColor();
    const auto rgb = [](const Union_CLR& k) { return static_cast<U32>(k.r << 16 | k.g << 8 | k.b); };
    EXPECT_EQ(rgb(t[0]), c.first);
    EXPECT_EQ(rgb(t[c.n - 1]), c.last);
    EXPECT_EQ(t[c.n].u32Color(), 0u);
    EXPECT_EQ(rgb(p->m_MapWeaverColor[c.n - 1]), c.last);
  }
}

TEST_F(RenderTest, LineHighlightAndHazardColoursFollowTheirChoices) {
  struct Case {
    S32 choice;
    U32 contour, highlight, hazard;
  };
  for (const Case c : {Case{0, 0x000000, 0x000000, 0x000000}, Case{1, 0x000000, 0x08f300, 0xec0005},
                       Case{2, 0xc0c0c0, 0x960050, 0xf8b820}, Case{3, 0x00a2e8, 0, 0}, Case{4, 0xffffff, 0, 0},
                       Case{5, 0, 0, 0}}) {
    SCOPED_TRACE(c.choice);
    p->m_s32ContourLineColor = p->m_s32HighlightColor = p->m_s32ShallowWaterColor = c.choice;
    update();
    const auto rgb = [&](S32 k) {
      const Union_CLR& e = p->m_MapWeaverColor[k];
      return static_cast<U32>(e.r << 16 | e.g << 8 | e.b);
    };
    EXPECT_EQ(rgb(21), c.contour);
    EXPECT_EQ(rgb(22), c.highlight);
    EXPECT_EQ(rgb(23), c.hazard);
  }
}

TEST_F(RenderTest, OpacityGivesTheAlphaAndTheTransparencyWord) {
  struct Case {
    double opacity;
    U8 alpha;
    U16 word;
  };
  for (const Case c : {Case{1.0, 255, 256}, Case{0.975, 248, 248}, Case{0.98, 249, 256}, Case{0.5, 127, 127},
                       Case{0.0, 0, 0}}) {
    SCOPED_TRACE(c.opacity);
    p->m_dTransparency = c.opacity;
    p->m_dTransparencyInUse = -99.0;
    update();
    EXPECT_EQ(p->u16MapWeaverTransparency, c.word);
    for (S32 k : {0, 19, 21, 22, 23}) EXPECT_EQ(p->m_MapWeaverColor[k].a, c.alpha) << k;
    EXPECT_EQ(m_MapWeaverColor[20].u32Color(), 0u);
  }
}

TEST_F(RenderTest, OpacityChangesOfAHundredthOrLessDoNotRedraw) {
  fill_depth(slope);
  ASSERT_TRUE(update());
  const std::vector<U8> before = picture();
  std::fill(pMapWeaverOverlay, pMapWeaverOverlay + 10, U8{0xAB});  // a full redraw would clear these
  p->m_dTransparency = 0.995;
  update();
  EXPECT_EQ(pMapWeaverOverlay[0], 0xAB);
  p->m_dTransparency = 0.992;
  p->m_dRangeMax = 30.0009;  // below the 0.001 of a depth setting
  update();
  EXPECT_EQ(pMapWeaverOverlay[0], 0xAB);
  p->m_dTransparency = 0.9;
  update();
  EXPECT_EQ(pMapWeaverOverlay[0], 20);
}

TEST_F(RenderTest, AnEmptyOrUnendedPaletteDrawsNothing) {
  fill_depth(slope);
  Union_CLR* blue = U_MAPGENERATOR_pDepthPalette(1);
  test_support::LogCapture log;
  blue[0].vSetU32(MWL_PALETTE_END);  // empty
  update();
  EXPECT_EQ(log.count("color setup was wrong!!"), 1);
  EXPECT_EQ(p->s32MapWeaverTransparentColorIndex, 0);
  EXPECT_EQ(p->s32MapWeaverActiveColorNumber, 4);
  EXPECT_EQ(std::count(pMapWeaverOverlay, pMapWeaverOverlay + MWL_PIC_BYTES, U8{0}), MWL_PIC_BYTES);
  // 28 colours without an end mark among them.
  for (S32 k = 0; k < MWL_PALETTE_SIZE; ++k) blue[k] = Union_CLR{1, 2, 3, 4};
  step(2);
  update();
  EXPECT_EQ(log.count("color setup was wrong!!"), 2);
  EXPECT_EQ(p->s32MapWeaverTransparentColorIndex, 0);
  U_MAPGENERATOR_vInitMapWeaverRendering();  // the palettes as built in
}

// ---- Painting ----

class PaintTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    p->m_bContours = 0;
  }
  static constexpr double kBase = 300.0;  // pixel (px, py) is cell (300 + px, 300 + py)
  static void cell(S32 px, S32 py, S16 v) { depth_array()[300 + px][300 + py] = v; }
};

TEST_F(PaintTest, ShadeMapsTheRangeOntoThePalette) {
  // Range 0 … 30 m in 20 colours: 2400 grid units.
  struct Case {
    S16 depth;
    U8 index;
  };
  const Case cases[] = {{1, 0}, {119, 0}, {120, 1}, {1199, 9}, {1200, 10}, {2399, 19}, {2400, 19}, {9000, 19}};
  fill_depth([&](S32 x, S32) { return cases[std::clamp((x - 300) / 10, 0, 7)].depth; });
  draw_pinned(kBase, kBase);
  for (S32 k = 0; k < 8; ++k) EXPECT_EQ(pixel(*p, 10 * k + 5, 50), cases[k].index) << cases[k].depth;
  // A range starting at 2 m: a depth below its start gets index 0.
  p->m_dRangeMin = 2.0;
  update();
  EXPECT_EQ(pixel(*p, 5, 50), 0);
  EXPECT_EQ(pixel(*p, 45, 50), 9);
  EXPECT_EQ(pixel(*p, 65, 50), 19);
}

TEST_F(PaintTest, ContourPixelsLieBesideADeeperNeighbourPastTheLevel) {
  fill_depth([](S32 x, S32) { return static_cast<S16>(x < 400 ? 80 : 160); });  // 1.00 m | 2.00 m
  p->m_bContours = 1;
  draw_pinned(kBase, kBase);
  EXPECT_EQ(pixel(*p, 99, 50), 21);   // 1.00 m beside 2.00 m: on the line
  EXPECT_EQ(pixel(*p, 98, 50), 0);   // shade of 1 m
  EXPECT_EQ(pixel(*p, 100, 50), 1);  // shade of 2 m
  p->u32CurrentDepthUnit = U_FEET;   // the level is not lowered by one
  step(2);
  update();
  EXPECT_EQ(pixel(*p, 99, 50), 0);
}

TEST_F(PaintTest, ContoursAndHighlightsByPriority) {
  // Depth by column: 0.5 m, 3 m, 6 m, 9 m in 20-pixel bands.
  const S16 bands[] = {40, 240, 480, 720};
  fill_depth([&](S32 x, S32) { return bands[std::clamp((x - 300) / 20, 0, 3)]; });
  p->m_bContours = 1;
  p->m_dContourSpacing = 10.0;
  p->m_bShallowWaterHighlight = 1;
  p->m_dShallowWaterHighlightMax = 1.0;
  p->m_bHighlightDepth = 1;
  p->m_dHighlightDepthMin = 5.0;
  p->m_dHighlightDepthMax = 7.0;
  draw_pinned(kBase, kBase);
  EXPECT_EQ(pixel(*p, 10, 50), 23);  // hazard
  EXPECT_EQ(pixel(*p, 30, 50), 2);   // shade of 3 m
  EXPECT_EQ(pixel(*p, 50, 50), 22);  // band
  EXPECT_EQ(pixel(*p, 70, 50), 6);
  // The band is open at both ends; the hazard limit too.
  p->m_dHighlightDepthMin = 6.0;
  p->m_dShallowWaterHighlightMax = 0.5;
  update();
  EXPECT_EQ(pixel(*p, 50, 50), 4);
  EXPECT_EQ(pixel(*p, 10, 50), 0);
  // Shading off with contours on leaves plain pixels clear.
  p->m_s32MWLDepthShadingOn = 0;
  update();
  EXPECT_EQ(pixel(*p, 30, 50), 20);
  EXPECT_EQ(pixel(*p, 10, 50), 20);
}

TEST_F(PaintTest, ContoursOffShadesEvenWithShadingOff) {
  fill_depth([](S32, S32) { return S16{800}; });
  p->m_s32MWLDepthShadingOn = 0;
  draw_pinned(kBase, kBase);
  EXPECT_EQ(pixel(*p, 50, 50), 6);
  EXPECT_EQ(p->MapLabels.bValid, FALSE);
}

TEST_F(PaintTest, ContourColourFourDrawsLinesInTheirDepthColour) {
  fill_depth([](S32 x, S32) { return static_cast<S16>(x < 400 ? 80 : 160); });
  p->m_bContours = 1;
  draw_pinned(kBase, kBase);
  EXPECT_EQ(pixel(*p, 99, 50), 21);
  p->m_s32ContourLineColor = 4;
  update();
  EXPECT_EQ(pixel(*p, 99, 50), 0);
  EXPECT_EQ(rgb_of(p->m_MapWeaverColor[21]), 0xffffffu);
}

TEST_F(PaintTest, AContourIntervalNotAboveZeroDrawsNoLinesNorLabels) {
  fill_depth([](S32 x, S32) { return static_cast<S16>(x < 400 ? 80 : 160); });
  p->m_bContours = 1;
  p->m_dContourSpacing = 0.0;
  draw_pinned(kBase, kBase);
  EXPECT_EQ(pixel(*p, 99, 50), 0);
  EXPECT_EQ(p->MapLabels.bValid, FALSE);
}

TEST_F(PaintTest, ASquareWithOneCellWithoutDataStaysClear) {
  fill_depth([](S32, S32) { return S16{800}; });
  draw_pinned(kBase + 0.5, kBase + 0.5);  // every pixel between four cells
  cell(50, 50, -1);
  step(2);
  update();
  // Cell (350, 350) is a corner of pixels (49, 49), (50, 49), (49, 50) and (50, 50).
  for (const auto& [px, py] : {std::pair{49, 49}, {50, 49}, {49, 50}, {50, 50}}) {
    EXPECT_EQ(pixel(*p, px, py), 20) << px << ", " << py;
    EXPECT_EQ(p->s16DepthAfterResampleV2[py * kPic + px], -1);
  }
  EXPECT_EQ(pixel(*p, 51, 50), 6);
  EXPECT_EQ(pixel(*p, 48, 48), 6);
  // Cells at or below zero depth are left unpainted too.
  fill_depth([](S32, S32) { return S16{0}; });
  step(2);
  update();
  EXPECT_EQ(pixel(*p, 60, 60), 20);
}

TEST_F(PaintTest, EqualFractionsTakeTheTriangleThroughB) {
  // On the diagonal both triangles agree but for rounding; these corners
  // give 2458.999… by the first formula and 2459 by the second.
  fill_depth([](S32, S32) { return S16{800}; });
  S16(*d)[kGrid] = depth_array();
  d[300][300] = 2461;  // a
  d[300][301] = 1267;  // b (one row south)
  d[301][300] = 2983;  // c (one column east)
  d[301][301] = 2441;  // d
  draw_pinned(300.1, 300.1);
  EXPECT_EQ(p->s16DepthAfterResampleV2[0], 2459);
  // Away from the diagonal: fx > fy takes a, c, d.
  d[310][310] = 100;
  d[311][310] = 300;
  d[311][311] = 500;
  d[310][311] = 0;
  p->dIGrid2BaseX = 300.5;
  p->dIGrid2BaseY = 300.25;
  step(2);
  update();
  EXPECT_EQ(p->s16DepthAfterResampleV2[10 * kPic + 10], 100 + 200 * 0.5 + 200 * 0.25);
}

TEST_F(PaintTest, ARawSurfaceIsShadedOnly) {
  fill_depth([](S32 x, S32) { return static_cast<S16>(x < 400 ? 80 : 160); });
  MWShmGrid.bSurfaceIsRawData = TRUE;
  p->m_bContours = 1;
  p->m_bShallowWaterHighlight = 1;
  p->m_dShallowWaterHighlightMax = 5.0;
  draw_pinned(kBase + 0.7, kBase + 0.7);  // the cell itself, not an interpolation
  EXPECT_EQ(pixel(*p, 99, 50), 0);        // neither a line nor the hazard colour
  EXPECT_EQ(pixel(*p, 100, 50), 1);
  EXPECT_EQ(p->s16DepthAfterResampleV2[50 * kPic + 100], 160);
  // No label pass: no cell was searched.
  EXPECT_EQ(p->MapLabels.bValid, FALSE);
  EXPECT_EQ(p->MapLabels.u32SequencyNoLast, 0xFFFFFFFFu);
  EXPECT_EQ(p->MapLabels.eDepthLabels[10][10].bNeedUpdate, TRUE);
}

TEST_F(RenderTest, SetMwlUpdatedRaisesBothChartFlags) {
  for (const char* id : {"CALL", "CACD"}) {
    ASSERT_EQ(H_DATABASE_bUpdateValueBoolean(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), FALSE, P_NORMAL), FALSE);
  }
  U_MAPGENERATOR_bSetMwlUpdated();
  for (const char* id : {"CALL", "CACD"}) {
    BOOLEAN value = FALSE, valid = FALSE;
    ASSERT_EQ(H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &value, &valid, nullptr), TRUE)
        << id;
    EXPECT_EQ(value, TRUE) << id;
  }
}

TEST_F(RenderTest, InitialValuesLetTheFirstUpdateSeeEveryChange) {
  MWL_OVERLAY& o = *p;
  EXPECT_EQ(o.ps32MapWeaverBuffer, pMapWeaverOverlay);
  EXPECT_EQ(o.m_s32RangeMin, 200);
  EXPECT_EQ(o.m_s32RangeMax, 1200);
  EXPECT_EQ(o.m_dTransparencyInUse, -99.0);
  EXPECT_EQ(o.m_bContours, 1);
  EXPECT_EQ(o.m_s32MWLColorPalette, 1);
  EXPECT_EQ(o.m_s32HighlightDepthMin, 99);
  EXPECT_EQ(o.MapLabels.eDepthLabels[25][25].s32EndX, 1014);
  // Null arguments change nothing.
  U_MAPGENERATOR_bInitMwlOverlay(p, nullptr);
  U_MAPGENERATOR_bInitMwlOverlay(nullptr, reinterpret_cast<char*>(pMapWeaverOverlayRight));
  EXPECT_EQ(o.ps32MapWeaverBuffer, pMapWeaverOverlay);
  EXPECT_EQ(s16LatestMwlDepthBufferV2[0], -1);
  EXPECT_EQ(u32LatestMwlSequencyNo, 0xFFFFFFFFu);
}

}  // namespace
