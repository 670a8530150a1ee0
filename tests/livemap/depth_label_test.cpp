// The live map's depth labels on a chart pane (spacing by pixel scale, the
// strict pane test, upright text, the user's unit) and the colour bar (its
// image by palette, its placement table, the range numbers, and no bar for a
// bottom-type palette value outside the tables); the bar pictures against
// the palettes they show.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/images.h"
#include "graphics/canvas.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "livemap/t_nav_mwl_blit.h"
#include "nav/t_nav.h"
#include "navdata/nv_math.h"
#include "render_env.h"
#include "support/language_env.h"

namespace {

// These three RGB565 colours go into the fixture's colour table at indexes 32, 35 and 237. The
// expected pictures below are drawn with the same constants, while the code under test draws
// through the table.
constexpr COLOR kLabelWhite = 0xFFFF;
constexpr COLOR kTextYellow = 0xFFE0;
constexpr COLOR kBoxGrey = 0x4208;
// The chart position that draw() passes as the centre. At a pixel a metre it falls on pixel (400,
// 400) of an 800 × 800 image, so label() turns x = 50 into 1000000 + 50 - 400 = 999650.
constexpr S32 kCentreX = 1000000;
constexpr S32 kCentreY = 2000000;

using PointSet = std::set<std::pair<int, int>>;

// The colour table and the navigation task's live-map settings are shared
// state: every test puts back what it changed.
class LabelBarTest : public render_test::RenderTest {
 protected:
  // Derived fixtures must call this before they change a setting: the values saved here are the
  // ones TearDown puts back, so a change made earlier would be saved as if it were the original.
  void SetUp() override {
    RenderTest::SetUp();
    // The text engine of an international model in English.
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
    language_env::set_language(LANGUAGE_ENGLISH);
    // The reset comes after the model and language are set, so that the engine starts up with both
    // already in place.
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // Taken before the global pointer is redirected. table_ is a member and dies with the fixture,
    // so the global must not keep pointing at it after TearDown.
    saved_table_ = gCOLOR_pcolColorTable;
    // The filler is non-zero because drawn_near() takes any non-zero pixel as drawn; a colour read
    // from another entry would otherwise be invisible to it.
    table_.fill(0x0841);
    table_[32] = kLabelWhite;
    table_[35] = kTextYellow;
    table_[237] = kBoxGrey;
    gCOLOR_pcolColorTable = table_.data();
    // Values are pushed in the order of kIds, and TearDown pairs them with their ids by index
    // alone.
    for (const char* id : kIds) {
      DB_DATA_TYPE v{};
      T_NAV_bLiveMapSetting(FOURCC4(id), &v);
      saved_.push_back(v);
    }
    // Clearing the whole record makes each cell invalid, so a test sees just the labels it fills
    // in. It also clears bValid, which therefore has to be set afterwards.
    std::memset(&p->MapLabels, 0, sizeof p->MapLabels);
    p->MapLabels.bValid = TRUE;
    // The last member is the chart's own turn in radians; TextIsKeptUpright varies it and keeps
    // the other three.
    nvi_.RotContext = GP_ROTCONTEXT{0, 1024, 0, 0.0};
    nvi_.nPixelsPerMMM = 1 << 20;  // a pixel a metre
  }
  void TearDown() override {
    for (size_t k = 0; k < std::size(kIds); ++k) {
      DB_DATA_TYPE v = saved_[k];
      // A saved opacity is the percent shown, but the cache function expects the complement: a
      // saved 60 is handed over as 40 and is kept as 60 again.
      if (inverted(kIds[k])) v.u32Val = 100 - v.u32Val;  // the cache inverts again
      T_NAV_vCacheLiveMapSetting(FOURCC4(kIds[k]), v);
    }
    gCOLOR_pcolColorTable = saved_table_;
    G_TRUETYPE_vResetForTests();
    RenderTest::TearDown();
  }

  // Builds the id from a run-time string, for ids held in tables. It reads the first four
  // characters, so the string must have at least that many.
  static FOURCHARID FOURCC4(const char* id) { return MAKE_FOURCHARID(id[0], id[1], id[2], id[3]); }
  // The six opacity settings whose cached value is 100 minus the value handed in. setting() and
  // the code that restores saved values must agree on this list, or an opacity comes back as its
  // complement.
  static bool inverted(const std::string& id) {
    return id == "SACT" || id == "SART" || id == "SAHL" || id == "SARH" || id == "SAVL" || id == "SARV";
  }
  // Opacities are given as the cache keeps them (percent shown).
  static void setting(const char* id, U32 value) {
    DB_DATA_TYPE v{};
    // setting("SACT", 60) hands over 40, which the cache turns back into 60. For these ids the
    // value must lie in 0 … 100, because the unsigned subtraction wraps above that.
    v.u32Val = inverted(id) ? 100 - value : value;
    T_NAV_vCacheLiveMapSetting(FOURCC4(id), v);
  }

  // Cell (e, f) at pane pixel (x, y) of an 800 × 800 image.
  MWL_DEPTH_LABEL& label(int e, int f, int x, int y, double depth = 5.0, double rotation = 0.0) {
    // The cell is edited in place and returned by reference, so a caller can fill in a good label
    // and then spoil one flag, as in label(2, 2, 110, 110).bNeedUpdate = TRUE.
    MWL_DEPTH_LABEL& L = p->MapLabels.eDepthLabels[e][f];
    L.bIsValid = TRUE;
    L.bNeedUpdate = FALSE;
    // Marks the metre coordinates below as final. With FALSE the renderer works them out from
    // dLabelLat and dLabelLong, which DegreesAreConvertedOnceAndTheWorldSeamIsFolded relies on.
    L.bConvertedIntoMM = TRUE;
    L.s32LabelLongMM = kCentreX + x - 400;
    // Latitude grows with y, so pixel rows count upwards from the bottom of the image.
    L.s32LabelLatMM = kCentreY + y - 400;
    L.dDepth = depth;
    L.dRotation = rotation;
    return L;
  }
  // Row e stands at y = 20 + 30e and column f at x = 20 + 30f, the layout drawn_cells() reads
  // back. With row0 false, row 0 is skipped, not cleared, so the caller must have emptied the
  // cells first.
  void grid_of_labels(bool row0 = true) {
    for (int e = row0 ? 0 : 1; e < MWL_LABEL_CELLS; ++e)
      for (int f = 0; f < MWL_LABEL_CELLS; ++f) label(e, f, 20 + 30 * f, 20 + 30 * e);
  }
  void draw(Canvas& c, double scale, int clipLeft = 0, int clipBottom = 0, int clipW = 800, int clipH = 800) {
    // The view info keeps a bare pointer to the caller's canvas, so it is set again for each
    // drawing; the previous canvas may be gone by then.
    nvi_.pBitmap = &c.bmp;
    T_NAV_vRenderMWLLabel(&nvi_, &c.bmp, p, kCentreX, kCentreY, clipLeft, clipBottom, clipW, clipH, scale);
  }
  // The window is smaller than the 30-pixel grid, so neighbours are not mistaken for each other:
  // around x = 20 it ends at 32 and the next begins at 38; around y = 20 it ends at 34 and the
  // next begins at 40.
  static bool drawn_near(const Canvas& c, int x, int y) {
    for (int yy = y - 10; yy <= y + 14; ++yy)
      for (int xx = x - 12; xx <= x + 12; ++xx)
        if (xx >= 0 && yy >= 0 && xx < c.bmp.pixels_wide && yy < c.bmp.pixels_high && c.at(xx, yy) != 0)
          return true;
    return false;
  }
  // Cells of the 30-pixel grid that carry a label.
  static std::set<std::pair<int, int>> drawn_cells(const Canvas& c) {
    // Pairs are (row, column), in the same order as the indexes of eDepthLabels.
    std::set<std::pair<int, int>> out;
    for (int e = 0; e < MWL_LABEL_CELLS; ++e)
      for (int f = 0; f < MWL_LABEL_CELLS; ++f)
        if (drawn_near(c, 20 + 30 * f, 20 + 30 * e)) out.insert({e, f});
    return out;
  }

  // Any live-map setting changed through setting() must be listed here, or its value leaks into
  // the tests that follow.
  static constexpr const char* kIds[] = {"SACB", "SARA", "SACT", "SART", "SACH", "SARO", "SABL", "SABR", "SABT",
                                         "SAHL", "SARH", "SAVL", "SARV", "SAC1", "SABC", "SAVC"};
  std::array<COLOR, 256> table_{};
  COLOR* saved_table_ = nullptr;
  std::vector<DB_DATA_TYPE> saved_;
  NAV_VIEW_INFO nvi_{};
};

// ---- Labels ----

TEST_F(LabelBarTest, PixelScaleSetsTheStepBetweenDrawnLabels) {
  // The limits 0.9, 0.5 and 0.25 belong to the denser side: 0.9 still draws each column, while
  // 0.8999 draws every second one. Below 0.25 the step is 5, down to a scale of 0.
  struct Case {
    double scale;
    int step;
  } cases[] = {{1.0, 1}, {0.9, 1}, {0.8999, 2}, {0.5, 2}, {0.4999, 3}, {0.25, 3}, {0.2499, 5}, {0.0, 5}};
  for (const Case& k : cases) {
    // Clears just the cells; bValid lies outside them and stays TRUE, so the record is still
    // drawn.
    std::memset(&p->MapLabels.eDepthLabels, 0, sizeof p->MapLabels.eDepthLabels);
    for (int f = 0; f < MWL_LABEL_CELLS; ++f) label(0, f, 20 + 30 * f, 20);
    Canvas c(800, 800);
    draw(c, k.scale);
    std::set<std::pair<int, int>> want;
    for (int f = 0; f < MWL_LABEL_CELLS; f += k.step) want.insert({0, f});
    EXPECT_EQ(drawn_cells(c), want) << k.scale;
  }
}

TEST_F(LabelBarTest, AtScaleThreeTenthsEveryThirdRowAndColumnAfterADrawnOne) {
  grid_of_labels();
  Canvas c(800, 800);
  draw(c, 0.3);
  std::set<std::pair<int, int>> want;
  // Scale 0.3 lies between 0.25 and 0.5, so the step is 3, and it applies to rows as well as
  // columns: (0, 0), (0, 3), (3, 0) and so on.
  for (int e = 0; e < MWL_LABEL_CELLS; e += 3)
    for (int f = 0; f < MWL_LABEL_CELLS; f += 3) want.insert({e, f});
  EXPECT_EQ(drawn_cells(c), want);
  // A row with nothing drawn advances by one: row 0 empty, rows 1, 4, 7 … drawn.
  std::memset(&p->MapLabels.eDepthLabels, 0, sizeof p->MapLabels.eDepthLabels);
  grid_of_labels(false);
  Canvas d(800, 800);
  draw(d, 0.3);
  want.clear();
  for (int e = 1; e < MWL_LABEL_CELLS; e += 3)
    for (int f = 0; f < MWL_LABEL_CELLS; f += 3) want.insert({e, f});
  EXPECT_EQ(drawn_cells(d), want);
  // After a label that is not drawn (outside the pane) the next column is tried.
  std::memset(&p->MapLabels.eDepthLabels, 0, sizeof p->MapLabels.eDepthLabels);
  // Column 0 is then moved off the pane. The search goes on to column 1, draws it, and steps by 3
  // to column 4; had the failed column also stepped by 3, column 3 would be drawn instead.
  for (int f = 0; f < 6; ++f) label(0, f, 20 + 30 * f, 20);
  label(0, 0, -50, 20);  // outside
  Canvas g(800, 800);
  draw(g, 0.3);
  EXPECT_EQ(drawn_cells(g), (std::set<std::pair<int, int>>{{0, 1}, {0, 4}}));
}

TEST_F(LabelBarTest, OnlyValidSettledCellsCountAndTheRecordMustBeValid) {
  label(0, 0, 50, 50);
  label(2, 2, 110, 110).bNeedUpdate = TRUE;
  label(4, 4, 170, 170).bIsValid = FALSE;
  Canvas c(800, 800);
  // Scale 1.0 gives a step of 1, so no cell is passed over for spacing and a missing label can be
  // put down to its flag.
  draw(c, 1.0);
  EXPECT_TRUE(drawn_near(c, 50, 50));
  EXPECT_FALSE(drawn_near(c, 110, 110));
  EXPECT_FALSE(drawn_near(c, 170, 170));
  // The label in cell (0, 0) is still good, so the empty picture comes from the record's flag
  // alone.
  p->MapLabels.bValid = FALSE;
  Canvas d(800, 800);
  draw(d, 1.0);
  EXPECT_TRUE(d.painted().empty());
  nvi_.pBitmap = &d.bmp;
  // Called directly because draw() passes the fixture's own record; a null record must draw
  // nothing.
  T_NAV_vRenderMWLLabel(&nvi_, &d.bmp, nullptr, kCentreX, kCentreY, 0, 0, 800, 800, 1.0);
  EXPECT_TRUE(d.painted().empty());
}

TEST_F(LabelBarTest, ALabelIsDrawnOnlyStrictlyInsideThePane) {
  // Pane: x 100 … 500, y 200 … 600 (ends excluded).
  struct Case {
    // The cases come in pairs one pixel apart at one edge, with the other coordinate at the middle
    // of the pane (x = 300 or y = 400), so that a single edge decides the outcome.
    int x, y;
    bool drawn;
  } cases[] = {{100, 400, false}, {101, 400, true},  {500, 400, false}, {499, 400, true},
               {300, 200, false}, {300, 201, true},  {300, 600, false}, {300, 599, true}};
  for (const Case& k : cases) {
    std::memset(&p->MapLabels.eDepthLabels, 0, sizeof p->MapLabels.eDepthLabels);
    label(3, 3, k.x, k.y);
    Canvas c(800, 800);
    draw(c, 1.0, 100, 200, 400, 400);
    EXPECT_EQ(!c.painted().empty(), k.drawn) << k.x << "," << k.y;
  }
}

TEST_F(LabelBarTest, DegreesAreConvertedOnceAndTheWorldSeamIsFolded) {
  MWL_DEPTH_LABEL& L = label(1, 1, 0, 0);
  // label() has already filled the metre fields with values for pixel (0, 0). Clearing the flag
  // makes them stale, and the checks below show that they are overwritten.
  L.bConvertedIntoMM = FALSE;
  L.dLabelLat = 45.0;
  L.dLabelLong = 10.0;
  const POSITION pos{45.0, 10.0};
  POINT mm{0, 0};
  nv_DegrToMeter(&pos, &mm);
  Canvas c(800, 800);
  nvi_.pBitmap = &c.bmp;
  // The centre is 100 m west and 50 m north of the label, which puts the label at (400 + 100, 400
  // - 50) = (500, 350).
  T_NAV_vRenderMWLLabel(&nvi_, &c.bmp, p, mm.x - 100, mm.y + 50, 0, 0, 800, 800, 1.0);
  EXPECT_EQ(L.bConvertedIntoMM, TRUE);
  EXPECT_EQ(L.s32LabelLongMM, mm.x);
  EXPECT_EQ(L.s32LabelLatMM, mm.y);
  EXPECT_TRUE(drawn_near(c, 500, 350));
  // A label just east of the date line seen from just west of it.
  MWL_DEPTH_LABEL& W = label(2, 2, 0, 0);
  // Taken directly, the label lies 40,076,450 m west of the centre used below. Folding by a world
  // width of about 40,076,600 m leaves 150 m east.
  W.s32LabelLongMM = -20038200;
  W.s32LabelLatMM = 0;
  Canvas d(800, 800);
  L.bIsValid = FALSE;
  nvi_.pBitmap = &d.bmp;
  T_NAV_vRenderMWLLabel(&nvi_, &d.bmp, p, 20038250, 0, 0, 0, 800, 800, 1.0);
  EXPECT_TRUE(drawn_near(d, 400 + 150, 400));  // 150 m east across the seam
}

TEST_F(LabelBarTest, TextIsKeptUpright) {
  // Draws one label in the middle of the image, with its own angle in degrees and the chart's in
  // radians, and returns the painted pixels. Two angles that end in the same text position give
  // equal sets.
  auto pixels = [&](double rotation, double chartRad) {
    std::memset(&p->MapLabels.eDepthLabels, 0, sizeof p->MapLabels.eDepthLabels);
    label(5, 5, 400, 400, 12.0, rotation);
    nvi_.RotContext = GP_ROTCONTEXT{0, 1024, 0, chartRad};
    Canvas c(800, 800);
    draw(c, 1.0);
    return c.painted();
  };
  // The label's angle is taken with its sign reversed, so -45 stands at 45. An angle of 135
  // becomes -135, which is upside down, and half a turn brings it to 45 as well.
  const PointSet at45 = pixels(-45.0, 0.0);
  EXPECT_FALSE(at45.empty());
  EXPECT_EQ(pixels(135.0, 0.0), at45);      // would stand upside down: turned by 180
  EXPECT_NE(pixels(45.0, 0.0), at45);       // −45°
  EXPECT_EQ(pixels(-225.0, 0.0), at45);     // 225 → 45
  EXPECT_EQ(pixels(0.0, M_PI / 4), at45);   // the chart's own turn counts
}

TEST_F(LabelBarTest, DepthsReadInTheUsersUnit) {
  // Depths are stored in metres and rounded to whole units: 3 m is 9.84 feet and reads 10, or 1.64
  // fathoms and reads 2, and 2.5 m rounds up to 3. Negative depths read 0.
  struct Case {
    U32 unit;
    double depth;
    const char* text;
  } cases[] = {{U_FEET, 3.0, "10"}, {U_METRES, 3.0, "3"}, {U_METRES, 2.5, "3"}, {U_FATHOMS, 3.0, "2"},
               {U_METRES, -4.0, "0"}, {U_FEET, -1.0, "0"}};
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  for (const Case& k : cases) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), k.unit, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    std::memset(&p->MapLabels.eDepthLabels, 0, sizeof p->MapLabels.eDepthLabels);
    label(5, 5, 400, 400, k.depth, 0.0);
    Canvas c(800, 800);
    draw(c, 1.0);
    Canvas want(800, 800);
    POINT at{400, 400};
    // The text turns about a point half its width along and 6 pixels up, and that point lies on
    // the label's position. A change to the renderer's anchor has to be repeated here.
    const POINT centre{static_cast<S32>(G_TRUETYPE_M_u32GetWidth(k.text, font) / 2), 6};
    G_TRUETYPE_M_vPutRotated(&want.bmp, k.text, &at, kLabelWhite, font, &centre, 0.0);
    // Without this check, two empty pictures would compare as equal and the case would pass with
    // nothing drawn.
    EXPECT_FALSE(want.painted().empty());
    EXPECT_EQ(c.painted(), want.painted()) << k.text;
  }
}

// ---- Colour bar ----

TEST(ColorBarPlace, BaseLineByViewPaneAndNorthUp) {
  // In the two-chart views the left pane stays at 10 and the right one rises to 73 with north up.
  // The instrument views use 96 and, with north up, also move 113 pixels left. The remaining views
  // use 10, or 73 with north up.
  struct Case {
    U32 view;
    BOOLEAN right, northUp;
    S32 y, shift;
  } cases[] = {
      {CHART_PLUS_CHART_VIEW_PRIORITY, FALSE, TRUE, 10, 0},
      {CHART_PLUS_CHART_VIEW_PRIORITY, FALSE, FALSE, 10, 0},
      {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, FALSE, TRUE, 10, 0},
      {CHART_PLUS_CHART_VIEW_PRIORITY, TRUE, TRUE, 73, 0},
      {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, TRUE, TRUE, 73, 0},
      {CHART_PLUS_CHART_VIEW_PRIORITY, TRUE, FALSE, 10, 0},
      {CHART_INSTRUMENT_VIEW_PRIORITY, FALSE, FALSE, 96, 0},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, FALSE, FALSE, 96, 0},
      {CHART_INSTRUMENT_VIEW_PRIORITY, FALSE, TRUE, 96, 113},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, FALSE, TRUE, 96, 113},
      {CHART_VIEW_PRIORITY, FALSE, FALSE, 10, 0},
      {CHART_VIEW_PRIORITY, FALSE, TRUE, 73, 0},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, FALSE, TRUE, 73, 0},
  };
  for (const Case& k : cases) {
    const MWL_COLORBAR_PLACE at = T_NAV_sMWLColorBarPlace(k.view, k.right, k.northUp);
    EXPECT_EQ(at.s32BaseY, k.y) << k.view << " right " << k.right << " north-up " << k.northUp;
    EXPECT_EQ(at.s32ShiftLeft, k.shift) << k.view << " right " << k.right << " north-up " << k.northUp;
  }
}

TEST(ColorBarImage, ImageByModeAndPaletteAndNoneOutsideTheTables) {
  struct Case {
    // Mode 1 looks at the depth palette alone and falls back to the range bar for values without a
    // picture, such as 0, 4 and 35. Mode 2 picks by kind: 1 takes bh from 1 … 6, 2 takes veg from
    // 1 … 7. The palette not in use is often 9, so reading the wrong one would give no image.
    U32 mode, depth, kind, bh, veg;
    const ICON* icon;
  } cases[] = {
      {1, 1, 0, 0, 0, &MapWeaver_Generic_Palette_1},   {1, 3, 0, 0, 0, &MapWeaver_Generic_Palette_3},
      {1, 6, 0, 0, 0, &MapWeaver_Generic_Palette_4},   {1, 8, 0, 0, 0, &MapWeaver_Generic_Palette_5},
      {1, 11, 0, 0, 0, &MapWeaver_Generic_Palette_8},  {1, 31, 0, 0, 0, &MapWeaver_Generic_Palette_9},
      {1, 34, 0, 0, 0, &MapWeaver_Generic_Palette_12}, {1, 4, 0, 0, 0, &MapWeaver_Range_ColorBar},
      {1, 0, 0, 0, 0, &MapWeaver_Range_ColorBar},      {1, 35, 0, 0, 0, &MapWeaver_Range_ColorBar},
      {2, 1, 1, 1, 9, &MapWeaver_Hardness_Palette_1},  {2, 1, 1, 6, 9, &MapWeaver_Hardness_Palette_6},
      {2, 1, 1, 0, 1, nullptr},                        {2, 1, 1, 7, 1, nullptr},
      {2, 1, 2, 9, 1, &MapWeaver_Vegetation_Palette_1}, {2, 1, 2, 1, 7, &MapWeaver_Vegetation_Palette_7},
      {2, 1, 2, 1, 0, nullptr},                        {2, 1, 2, 1, 8, nullptr},
      {2, 1, 2, 1, 0xFFFFFFFFu, nullptr},              {0, 1, 1, 1, 1, nullptr},
      {3, 1, 1, 1, 1, nullptr},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(T_NAV_pMWLColorBarImage(k.mode, k.depth, k.kind, k.bh, k.veg), k.icon)
        << k.mode << " " << k.depth << " " << k.kind << " " << k.bh << " " << k.veg;
  }
  // The tables count from 0 and the palette values from 1, so value 3 is entry 2.
  EXPECT_EQ(g_MWL_Hardness_Palette[2], &MapWeaver_Hardness_Palette_3);
  EXPECT_EQ(g_MWL_Vegetaion_Palette[3], &MapWeaver_Vegetation_Palette_4);
}

// Starts from settings under which both panes show a bar: the left pane depth palette 2, the right
// pane hardness palette 3. A test then changes what it is about and compares the painted pixels
// with expected().
class ColorBarTest : public LabelBarTest {
 protected:
  void SetUp() override {
    LabelBarTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), U_METRES, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("SACN"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    // 15.24 m is exactly 50 feet, so the upper number is whole in feet and rounds to 15 in metres.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("SACX"), 15.24f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    setting("SACB", 1);
    setting("SARA", 2);
    setting("SACT", 60);
    setting("SART", 60);
    setting("SACH", TRUE);
    setting("SARO", TRUE);
    setting("SAC1", 2);
    setting("SABL", TRUE);
    setting("SABR", TRUE);
    setting("SABT", 1);
    setting("SAHL", 50);
    setting("SARH", 50);
    setting("SAVL", 50);
    setting("SARV", 50);
    setting("SABC", 3);
    setting("SAVC", 2);
  }
  PointSet bar(BOOLEAN right) {
    Canvas c(800, 480);
    nvi_.pBitmap = &c.bmp;
    T_NAV_vRenderMWLColorBar(&nvi_, right);
    return c.painted();
  }
  // The picture expected: the image at its lower-left corner, and for a
  // depth bar the two numbers on their boxes along the base line.
  static PointSet expected(const ICON* icon, S32 x0, S32 y0, const char* minText, const char* maxText) {
    Canvas c(800, 480);
    const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
    // No text means a bottom-type bar: the image stands directly on the base line, with no room
    // left for numbers.
    if (minText == nullptr) {
      const POINT at{x0, y0};
      G_ICON_vPut(&c.bmp, icon, &at);
      return c.painted();
    }
    // The number boxes are 18 pixels high and start on the base line; with a gap of 3 the image
    // begins 21 above it.
    const POINT at{x0, y0 + 21};
    G_ICON_vPut(&c.bmp, icon, &at);
    const S32 maxW = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(maxText)));
    // The upper number is set from the right end of the image and the lower one from the left.
    // Both boxes are 4 pixels wider than their text and start 2 before it, leaving 2 pixels on
    // either side.
    POINT t{x0 + icon->nWidth - 4 - maxW, y0 + 3};
    POINT b{t.x - 2, y0};
    // The box goes down before its number, as a filled box drawn later would cover the digits.
    G_BOX_vDrawFilled(&c.bmp, kBoxGrey, &b, static_cast<U32>(maxW + 4), 18);
    G_STRING_vPut(&c.bmp, kTextYellow, &t, font, reinterpret_cast<const BYTE*>(maxText));
    const S32 minW = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(minText)));
    t = POINT{x0 + 2, y0 + 3};
    b = POINT{x0, y0};
    G_BOX_vDrawFilled(&c.bmp, kBoxGrey, &b, static_cast<U32>(minW + 4), 18);
    G_STRING_vPut(&c.bmp, kTextYellow, &t, font, reinterpret_cast<const BYTE*>(minText));
    return c.painted();
  }
};

TEST_F(ColorBarTest, TheDepthBarCarriesItsRangeInTheUsersUnit) {
  // The bar ends 10 pixels short of the last column, 799: for an image 127 wide it starts at 662.
  const S32 x0 = 799 - 127 - 10;
  EXPECT_EQ(bar(FALSE), expected(&MapWeaver_Generic_Palette_2, x0, 10, "0", "15"));
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), U_FEET, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(bar(FALSE), expected(&MapWeaver_Generic_Palette_2, x0, 10, "0", "50"));
  // A lower limit below the surface reads 0, not a negative number. Palette 7 has no picture of
  // its own and gets the range bar, which is 115 wide and so starts at 674.
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SACN"), -2.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  setting("SAC1", 7);
  EXPECT_EQ(bar(FALSE), expected(&MapWeaver_Range_ColorBar, 799 - 115 - 10, 10, "0", "50"));
}

TEST_F(ColorBarTest, TheRightPaneWithNorthUpSitsOnBaseLine73) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), CHART_PLUS_CHART_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SNUP"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Gives the right pane the depth overlay too, so both panes show the same picture and differ
  // just in their base line.
  setting("SARA", 1);
  EXPECT_EQ(bar(TRUE), expected(&MapWeaver_Generic_Palette_2, 799 - 127 - 10, 73, "0", "15"));
  EXPECT_EQ(bar(FALSE), expected(&MapWeaver_Generic_Palette_2, 799 - 127 - 10, 10, "0", "15"));
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), CHART_INSTRUMENT_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  // North-up is still on from above, so the instrument view also moves the bar left by 113: 662 -
  // 113 = 549.
  EXPECT_EQ(bar(FALSE), expected(&MapWeaver_Generic_Palette_2, 799 - 127 - 10 - 113, 96, "0", "15"));
}

TEST_F(ColorBarTest, BottomTypeBarsCarryNoNumbers) {
  const S32 x0 = 799 - 127 - 10;
  EXPECT_EQ(bar(TRUE), expected(&MapWeaver_Hardness_Palette_3, x0, 10, nullptr, nullptr));
  // Switches the right pane from hardness to vegetation; the palette is then taken from SAVC (2)
  // and no longer from SABC (3).
  setting("SABT", 2);
  EXPECT_EQ(bar(TRUE), expected(&MapWeaver_Vegetation_Palette_2, x0, 10, nullptr, nullptr));
}

TEST_F(ColorBarTest, NoBarWhenItsOverlayIsHiddenOrItsPaletteUnknown) {
  struct Case {
    const char* id;
    U32 value;
    BOOLEAN right;
  } cases[] = {
      {"SACB", 0, FALSE}, {"SACB", 3, FALSE}, {"SACT", 0, FALSE}, {"SACH", FALSE, FALSE},
      {"SARA", 0, TRUE},  {"SABR", FALSE, TRUE}, {"SARH", 0, TRUE},
      // Persisted palette values from another version: no image to show.
      {"SABC", 7, TRUE},  {"SABC", 0, TRUE},  {"SABC", 0xFFFFFFFFu, TRUE},
  };
  // Both bars must show at the start, or the empty pictures expected below would prove nothing
  // about the setting changed.
  ASSERT_FALSE(bar(FALSE).empty());
  ASSERT_FALSE(bar(TRUE).empty());
  for (const Case& k : cases) {
    // The value is read before the change and put back at the end of the loop, so that one setting
    // at a time differs from the visible state.
    DB_DATA_TYPE before{};
    T_NAV_bLiveMapSetting(FOURCC4(k.id), &before);
    setting(k.id, k.value);
    EXPECT_TRUE(bar(k.right).empty()) << k.id << " " << k.value;
    DB_DATA_TYPE v = before;
    if (inverted(k.id)) v.u32Val = 100 - v.u32Val;
    T_NAV_vCacheLiveMapSetting(FOURCC4(k.id), v);
  }
  // Vegetation: palette values 1 … 7 only; the hardness opacity no longer counts.
  setting("SABT", 2);
  // With vegetation selected, a hardness opacity of 0 must not hide the bar.
  setting("SARH", 0);
  EXPECT_FALSE(bar(TRUE).empty());
  setting("SAVC", 8);
  EXPECT_TRUE(bar(TRUE).empty());
  // The palette is made valid again first, so the last empty picture is due to the vegetation
  // opacity alone.
  setting("SAVC", 7);
  setting("SARV", 0);
  EXPECT_TRUE(bar(TRUE).empty());
}

// ---- The bar pictures ----

TEST_F(LabelBarTest, EachBarShowsThePaletteItNames) {
  // Pairs a bar picture with the palette that the map generator colours depths or bottom types
  // with. If one is changed without the other, the legend no longer matches the map.
  struct Case {
    const ICON* icon;
    Union_CLR* palette;
  };
  std::vector<Case> cases = {
      {&MapWeaver_Range_ColorBar, U_MAPGENERATOR_pDepthPalette(4)},
  };
  const U32 depth[] = {1, 2, 3, 6, 8, 9, 10, 11, 31, 32, 33, 34};
  // The picture is looked up through the mode 1 choice, so this also checks that the function
  // returns the right image for the palette value.
  for (U32 v : depth) cases.push_back({T_NAV_pMWLColorBarImage(1, v, 0, 0, 0), U_MAPGENERATOR_pDepthPalette(v)});
  for (S32 v = 1; v <= 6; ++v) cases.push_back({g_MWL_Hardness_Palette[v - 1], U_MAPGENERATOR_pBHPalette(v)});
  for (S32 v = 1; v <= 7; ++v) cases.push_back({g_MWL_Vegetaion_Palette[v - 1], U_MAPGENERATOR_pVegPalette(v)});
  for (const Case& k : cases) {
    // Counts the colours before the end marker. The size limit is tested first, so a palette that
    // fills its whole array is not read past its end.
    int n = 0;
    while (n < MWL_PALETTE_SIZE && k.palette[n].u32Color() != MWL_PALETTE_END) ++n;
    ASSERT_GT(n, 1);
    Canvas c(200, 100);
    const POINT at{10, 10};
    G_ICON_vPut(&c.bmp, k.icon, &at);
    // Leaves out a border one pixel wide at either end; the colours share the width between.
    const int inner = k.icon->nWidth - 2;
    for (int i = 0; i < n; ++i) {
      // Adding n / 2 rounds the borders between colours to the nearest pixel. With an inner width
      // of 125 and 10 colours, the first runs from 1 to 14 and the last from 114 to 126, so the
      // colours fill the bar without gaps.
      const int x0 = 1 + (i * inner + n / 2) / n;
      const int x1 = 1 + ((i + 1) * inner + n / 2) / n;
      // Samples the middle of the colour's stretch at half height, away from its neighbours and
      // the frame; the 10 is where the icon was put.
      const COLOR v = c.at(10 + (x0 + x1) / 2, 10 + k.icon->nHeight / 2);
      const Union_CLR& e = k.palette[i];
      // The palette has 8 bits a channel and the canvas 5, 6 and 5, so the palette value is
      // shifted down: a red of 200 becomes 25, a green of 200 becomes 50. One step of difference
      // is allowed for rounding.
      EXPECT_NEAR((v >> 11) & 31, e.r >> 3, 1) << k.icon->nWidth << "x" << k.icon->nHeight << " colour " << i;
      EXPECT_NEAR((v >> 5) & 63, e.g >> 2, 1) << k.icon->nWidth << "x" << k.icon->nHeight << " colour " << i;
      EXPECT_NEAR(v & 31, e.b >> 3, 1) << k.icon->nWidth << "x" << k.icon->nHeight << " colour " << i;
    }
  }
}

TEST(ColorBarImage, SizesAreTheBarsOwn) {
  // The widths 127 and 115 are the ones the placement tests subtract from 799, so a picture of
  // another size would also move the bar.
  for (const ICON* i : {&MapWeaver_Generic_Palette_1, &MapWeaver_Generic_Palette_12}) {
    EXPECT_EQ(i->nWidth, 127);
    EXPECT_EQ(i->nHeight, 13);
  }
  EXPECT_EQ(MapWeaver_Range_ColorBar.nWidth, 115);
  EXPECT_EQ(MapWeaver_Range_ColorBar.nHeight, 11);
  // The bottom-type pictures are as wide as the depth bars but taller, 40 and 45 pixels against
  // 13.
  for (const ICON* i : g_MWL_Hardness_Palette) EXPECT_EQ(std::make_pair(i->nWidth, i->nHeight), std::make_pair(127, 40));
  for (const ICON* i : g_MWL_Vegetaion_Palette) EXPECT_EQ(std::make_pair(i->nWidth, i->nHeight), std::make_pair(127, 45));
}

}  // namespace
