// Chart decorations: both scale bars (length by the bar's formula, the side
// they sit on, the label, the data boxes and the live-map colour bar), the
// corner texts (their order, the cursor box, the pop-up chart) and the
// latitude/longitude grid (spacing by scale, colours, the date line, point
// of sale and the in-house source).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "scale_bar_rows.h"
#include "support/chart_hook_double.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "nav/t_nav_keys.h"
#include "sonarview/t_n_history_keys.h"
#include "text/phrases.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"

namespace chart_decor_cases {

using test_support::ChartHookDouble;

// The pane's size in pixels. Both pixel buffers have it, and the view's centre is drawn at half of
// each side, (400, 240).
constexpr S32 kW = 800;
constexpr S32 kH = 480;
// Colours the test gives the entries it reads back.
constexpr COLOR kBackground = 0x0000;
// This and the next four values differ from each other and from the background, so a pixel read
// back tells which table entry drew it.
constexpr COLOR kLight = 0x07E0;
constexpr COLOR kDark = 0x001F;
constexpr COLOR kShadow = 0xF800;
constexpr COLOR kBox = 0x1234;
constexpr COLOR kText = 0xFFFF;
// Kit palette: grid colours 16, 17, 18.
constexpr COLOR kDegree = 0x8001;
constexpr COLOR kMinute = 0x8002;
constexpr COLOR kOther = 0x8003;
// An international model, whose Unicode face the Unicode languages draw with.
constexpr U32 kInternationalModel = 622;

// Read by the hook's lambda, which captures nothing, so a test can switch the colour bar on after
// the hook is installed.
std::atomic<bool> g_colourBar{false};
// The point-of-sale picture as the source switch reads it: the unit in its
// point-of-sale state with the picture asked for.
void point_of_sale(bool on) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), on ? STATE_POINT_OF_SALE : 0, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  // The mode goes on and off together with the state above, so a test can return to normal charts
  // halfway through.
  U_CHART_GENERIC_vSetPOSMode(on ? TRUE : FALSE);
}
// The in-house engine as the active source, or the vendor's charts.
void in_house(bool on) { U_CHART_GENERIC_vSetChartSourceMode(on ? CSM_TOVRINEBASEMAP : CSM_NORMAL); }

// Mercator metres of a position in degrees. A degree of latitude grows with 1 / cos lat in them,
// about twofold at latitude 60, and the scale bar's length has to allow for that.
POINT at(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

// Two bytes a character, high byte first, ended by two zero bytes: "1km" becomes 00 31 00 6B 00 6D
// 00 00. This holds for plain ASCII input, where the high byte is zero.
std::string wide_of(const std::string& narrow) {
  std::string out;
  for (char c : narrow) {
    out.push_back('\0');
    out.push_back(c);
  }
  out.append(2, '\0');
  return out;
}

// Fixture that draws into two separate buffers, `pixels_` for the pane and `kit_` for the kit's
// context, so a test can tell which of the two a routine draws to. The colour table, the hooks and
// the database are shared by the whole process, so TearDown puts them back.
class ChartDecorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), kInternationalModel, P_NORMAL);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());

    // The whole table is saved because the next line overwrites every entry; TearDown copies it
    // back.
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    std::fill(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES, kBackground);
    gCOLOR_pcolColorTable[T_CHART_BAR_LIGHT_COLOR] = kLight;
    gCOLOR_pcolColorTable[T_CHART_BAR_DARK_COLOR] = kDark;
    gCOLOR_pcolColorTable[T_CHART_BAR_SHADOW_COLOR] = kShadow;
    gCOLOR_pcolColorTable[T_CHART_TEXT_BOX_COLOR] = kBox;
    gCOLOR_pcolColorTable[T_CHART_TEXT_COLOR] = kText;

    vendor_kit::reset();
    // Each entry gets a colour of its own and none is the background, so a line drawn with the
    // wrong palette index still shows, in a colour the test does not expect.
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette_[i] = static_cast<COLOR>(0x4000 + i);
    palette_[T_CHART_GRID_DEGREE_COLOR] = kDegree;
    palette_[T_CHART_GRID_MINUTE_COLOR] = kMinute;
    palette_[T_CHART_GRID_OTHER_COLOR] = kOther;
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);

    g_colourBar = false;
    point_of_sale(false);
    in_house(false);
    hooks_.fresh();
    // The fresh hook table gets its own rows for the scale bar and a switch for the colour bar,
    // the two answers these tests steer.
    hooks_.table.T_NAV_pGetScaleBarLengths = chart_test::scale_bar_rows;
    hooks_.table.T_NAV_bWillRenderMWLColorBar = [] { return g_colourBar.load() ? TRUE : FALSE; };

    pixels_.assign(static_cast<size_t>(kW * kH), kBackground);
    // The bitmap is made over the vector's storage, so `pixels_` must keep its size from here on.
    // The same goes for `kit_` after `gr_InitGC`, which is why `clear` overwrites both in place.
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
    kit_.assign(static_cast<size_t>(kW * kH), kBackground);
    view_ = NAV_VIEW_INFO{};
    view_.pBitmap = &bitmap_;
    ASSERT_EQ(gr_InitGC(&view_.GrContext, kW, kH, kit_.data()), VENDOR_OK);
    gr_ResetRotationContext(&view_.RotContext);
    view_.CenterOffset = POINT{kW / 2, kH / 2};
    view_.nWindowWidth = kW;
    view_.nWindowHeight = kH;
    // Step 17 gives 32768 pixels per 2^20 metres, or 32 metres a pixel.
    scale(17);
    view_.ptCenterMM = at(0.0, 0.0);
    t_chart::s_eDataBoxOption.store(DATA_BOXES_OFF);
    t_chart::s_bHasChartInPopupWindow.store(FALSE);
  }
  void TearDown() override {
    hooks_.uninstall();
    t_chart::s_eDataBoxOption.store(DATA_BOXES_OFF);
    t_chart::s_bHasChartInPopupWindow.store(FALSE);
    vendor_kit::reset();
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    U_CHART_GENERIC_vResetForTests();
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }

  void scale(S32 step) {
    view_.nChartScale = step;
    // Pixels per 2^20 metres, halved by each coarser step: 32768 at step 17 and 4096 at step 20.
    // Outside 2 to 31 the value is 1, because step 1 would give 2^31, too large for S32, and a
    // step of 0 or less would shift by 32 or more, which is undefined.
    view_.nPixelsPerMMM = step > 1 && step < 32 ? static_cast<S32>(1u << (32 - step)) : 1;
  }

 public:
  // The pane's pixel at logical (x, y) and the kit context's.
  COLOR pane(S32 x, S32 y) const { return G_PIXEL_pcolRow(&bitmap_, kH - 1 - y)[x]; }
  // Logical y counts from the bottom while the buffers store the top row first, so y = 0 is read
  // from row 479.
  COLOR kit(S32 x, S32 y) const { return kit_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }

 protected:
  bool pane_blank() const {
    return std::all_of(pixels_.begin(), pixels_.end(), [](COLOR c) { return c == kBackground; });
  }
  bool kit_blank() const {
    return std::all_of(kit_.begin(), kit_.end(), [](COLOR c) { return c == kBackground; });
  }
  void clear() {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    std::fill(kit_.begin(), kit_.end(), kBackground);
  }

  ChartHookDouble hooks_;
  std::vector<COLOR> saved_;
  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  std::vector<COLOR> pixels_;
  std::vector<COLOR> kit_;
  BITMAP bitmap_{};
  NAV_VIEW_INFO view_{};
};

// ---- Scale bar ----

// Where a bar was drawn: the column of its light line, its bottom row and
// its length, read back from the pane.
struct DrawnBar {
  // Stays -1 when no column qualifies, so a test can tell that no bar was drawn.
  S32 x = -1;
  S32 y0 = 0;
  S32 len = 0;
};
// The pixel reader comes in as a pointer to member, so the same search can serve the pane and the
// kit's buffer. The leftmost column that qualifies is the one reported.
DrawnBar find_bar(const ChartDecorTest& t, COLOR (ChartDecorTest::*pixel)(S32, S32) const) {
  DrawnBar bar;
  // The light line is the only column with more than 4 pixels of that colour.
  for (S32 x = 0; x < kW && bar.x < 0; ++x) {
    // `lo` and `hi` start beyond the opposite ends, so the first light pixel found sets both.
    S32 lo = kH, hi = -1, n = 0;
    for (S32 y = 0; y < kH; ++y) {
      if ((t.*pixel)(x, y) == kLight) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
        ++n;
      }
    }
    // The light line stops one pixel short of the bar at either end. Light rows 200 to 279 give a
    // bottom row of 199 and a length of 279 - 200 + 3 = 82, that is rows 199 to 280.
    if (n > 4) bar = DrawnBar{x, lo - 1, hi - lo + 3};
  }
  return bar;
}

// The bar's length by its formula: unsigned 32-bit.
S32 formula_len(S32 pixelsPerMMM, U32 metres, S32 y) {
  // The two shifts, by 10 and by 20, divide by 2^30 in all, and 0x80000 rounds the second to the
  // nearest pixel. For 1852 metres at step 17 the first part is 32768 * 1852 >> 10 = 59264; a
  // scaling of 1024 means no stretching and gives 58 pixels, and twice that scaling, as near
  // latitude 60, gives 116.
  const U32 L = ((static_cast<U32>(pixelsPerMMM) * metres + 512u) >> 10) * U_NAV_u16ScalingMMPerKm(y) + 0x80000u;
  return static_cast<S32>(L >> 20);
}

class ChartScaleBarTest : public ChartDecorTest {
 protected:
  DrawnBar left(S32 x = 20, S32 y = 240) {
    // Clearing first makes sure that the bar found is the one this call drew.
    clear();
    T_CHART_vRenderChartScale(&view_, x, y, myriad_pro_bold_size14_font_def_ptr);
    return find_bar(*this, &ChartDecorTest::pane);
  }
  DrawnBar right(S32 x = 780, S32 y = 240) {
    clear();
    T_CHART_vRenderChartScaleOnRight(&view_, x, y, myriad_pro_bold_size14_font_def_ptr);
    return find_bar(*this, &ChartDecorTest::pane);
  }
  // Columns of the label box on row y: first and last.
  std::pair<S32, S32> box_columns(S32 y) const {
    // The first and the last box pixel of the row are what counts, so text drawn over the box
    // between them does not disturb the result.
    S32 first = -1, last = -1;
    for (S32 x = 0; x < kW; ++x) {
      if (pane(x, y) == kBox) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
};

TEST_F(ChartScaleBarTest, LengthFollowsTheFormulaAtTwoLatitudes) {
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_NAUT_MILES_M, P_NORMAL);
  const struct {
    double lat;
    S32 step;
    U32 metres;
  } cases[] = {{0.0, 17, 1852}, {60.0, 17, 1852}, {0.0, 13, 100}, {60.0, 20, 18520}, {-45.0, 15, 463}};
  for (const auto& c : cases) {
    scale(c.step);
    view_.ptCenterMM = at(c.lat, 5.0);
    // For 1852 metres at latitude 60 and step 17 this is about 116 pixels, twice the 58 at the
    // equator, because Mercator stretches distances there by two.
    const S32 expected = formula_len(view_.nPixelsPerMMM, c.metres, view_.ptCenterMM.y);
    // The same length from the latitude, independently: true metres to
    // Mercator metres (1 / cos lat) to pixels.
    const double approx = c.metres / std::cos(c.lat * M_PI / 180.0) * view_.nPixelsPerMMM / 1048576.0;
    // The estimate treats the earth as a sphere and does not round, so two per cent and one pixel
    // are allowed between the two.
    EXPECT_NEAR(expected, approx, approx * 0.02 + 1.0) << c.lat;
    const DrawnBar bar = left(20, 240);
    EXPECT_EQ(bar.x, 20) << c.lat << " step " << c.step;
    EXPECT_EQ(bar.len, expected) << c.lat << " step " << c.step;
    // Centred on the middle given: y0 = 240 - (L >> 21).
    EXPECT_NEAR(bar.y0 + bar.len / 2.0, 240.0, 1.0) << c.lat;
    EXPECT_EQ(pane(21, bar.y0 + 1), kDark) << "the dark line beside the light one";
    // The ticks run to the right from the line at 20, so column 25 meets them at the bottom and
    // top rows of the bar.
    EXPECT_EQ(pane(25, bar.y0), kLight) << "bottom tick";
    EXPECT_EQ(pane(25, bar.y0 + bar.len - 1), kLight) << "top tick";
  }
}

TEST_F(ChartScaleBarTest, RowsComeFromTheUnitsTable) {
  view_.ptCenterMM = at(0.0, 0.0);
  // Each row pairs a unit and a step with the length the bar should stand for: 926 metres is half
  // a nautical mile, 61 about 200 feet and 32187 about 20 statute miles.
  const struct {
    U32 unit;
    S32 step;
    U32 metres;
  } cases[] = {{U_KM, 16, 1000}, {U_NAUT_MILES_M, 16, 926}, {U_NAUT_MILES_FT, 12, 61}, {U_STAT_MILES, 21, 32187}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), c.unit, P_NORMAL);
    scale(c.step);
    EXPECT_EQ(left().len, formula_len(view_.nPixelsPerMMM, c.metres, view_.ptCenterMM.y)) << c.unit;
  }
}

TEST_F(ChartScaleBarTest, LabelIsTheNumberAndTheUnitInABoxBesideTheMiddle) {
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_NAUT_MILES_M, P_NORMAL);
  scale(15);  // "0.25" nm
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  // Number and unit are joined without a space, and the width is measured on exactly the text that
  // should be drawn.
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("0.25nm")));
  const S32 h = static_cast<S32>(G_FONTS_u32GetCoreHeight(font));
  ASSERT_GT(w, 0);
  left(20, 240);
  // Box (w + 8) x h from (x + 4, y - h/2 - 1).
  EXPECT_EQ(box_columns(240), std::make_pair(24, 24 + w + 7));
  // These four rows pin the box's height: its lowest and highest rows are filled, and the row just
  // beyond each is not.
  EXPECT_EQ(pane(25, 240 - h / 2 - 1), kBox);
  EXPECT_EQ(pane(25, 240 - h / 2 - 2), kBackground);
  EXPECT_EQ(pane(25, 240 - h / 2 - 1 + h - 1), kBox);
  EXPECT_EQ(pane(25, 240 - h / 2 - 1 + h), kBackground);
  right(780, 240);
  // The mirror of the left box: it ends four pixels before the bar, at column 776, and is w + 8
  // columns wide as well.
  EXPECT_EQ(box_columns(240), std::make_pair(780 - w - 11, 780 - 4));
}

TEST_F(ChartScaleBarTest, LabelInAUnicodeLanguageIsWide) {
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_KM, P_NORMAL);
  language_env::set_language(LANGUAGE_JAPANESE);
  scale(16);  // "1" km
  const FONT_DEF* font = arialuni_size14_font_def_ptr;
  // The Unicode face takes two bytes a character, so the expected width has to be measured on the
  // wide text; narrow bytes would be read in pairs.
  const std::string text = wide_of("1km");
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text.c_str())));
  ASSERT_GT(w, 0);
  clear();
  T_CHART_vRenderChartScale(&view_, 20, 240, font);
  EXPECT_EQ(box_columns(240), std::make_pair(24, 24 + w + 7));
}

TEST_F(ChartScaleBarTest, RightBarIsTheMirrorAndMovesForTheColourBar) {
  const DrawnBar plain = right(780, 240);
  EXPECT_EQ(plain.x, 780);
  EXPECT_EQ(pane(779, plain.y0 + 1), kDark) << "the dark line on the inner side";
  EXPECT_EQ(pane(775, plain.y0), kLight) << "ticks point left";
  // A tick to the outer side would light this column too, so the background here confirms the
  // direction.
  EXPECT_EQ(pane(785, plain.y0), kBackground);
  g_colourBar = true;
  const DrawnBar moved = right(780, 240);
  // The colour bar takes 26 pixels at the right, and the bar gives way by moving while its length
  // stays the same.
  EXPECT_EQ(moved.x, 780 - 26);
  EXPECT_EQ(moved.len, plain.len);
  // The left bar never moves for the colour bar.
  EXPECT_EQ(left(20, 240).x, 20);
}

TEST_F(ChartScaleBarTest, LeftBarMovesPastTheDataBoxes) {
  // One readout shown in the middle band (slot 3 of the chart view).
  H_DATABASE_bUpdateEverythingU32(FOURCC("SIS3"), FOURCC("XDBX"), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("XDBX"), 0, P_NORMAL, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  const S32 boxes = T_INFO_nBoxWidth_TrackChartView(200, 280);
  // With a width of zero the moved and the unmoved position would be equal, and the checks below
  // would pass without proving anything.
  ASSERT_GT(boxes, 0);
  EXPECT_EQ(left(2, 240).x, 2) << "data boxes off";
  t_chart::s_eDataBoxOption.store(DATA_BOXES_OVERLAY);
  EXPECT_EQ(left(2, 240).x, 2) << "data boxes over the chart";
  t_chart::s_eDataBoxOption.store(DATA_BOXES_ON);
  EXPECT_EQ(left(2, 240).x, 2 + boxes);
  // The position asked for decides, not the one the bar ends up at: 159 is moved by the width of
  // the boxes and 160 stays.
  EXPECT_EQ(left(159, 240).x, 159 + boxes);
  EXPECT_EQ(left(160, 240).x, 160) << "right of the boxes already";
  EXPECT_EQ(right(780, 240).x, 780) << "the right bar ignores them";
}

TEST_F(ChartScaleBarTest, NothingInPointOfSaleOrWithoutARow) {
  point_of_sale(true);
  left();
  EXPECT_TRUE(pane_blank());
  right();
  EXPECT_TRUE(pane_blank());
  point_of_sale(false);
  // The rows run from step 8 to step 25, so 7 and 26 are the first steps outside on either side; 0
  // and -1 add values far below the range.
  for (S32 step : {7, 26, 0, -1}) {
    scale(step);
    left();
    EXPECT_TRUE(pane_blank()) << step;
    right();
    EXPECT_TRUE(pane_blank()) << step;
  }
  // The outermost steps that have a row must still draw, which shows that the blank panes above
  // come from the step and not from the setup.
  scale(8);
  EXPECT_GE(left().x, 0) << "step 8 has a row";
  scale(25);
  EXPECT_GE(left().x, 0) << "step 25 has a row";
  hooks_.table.T_NAV_pGetScaleBarLengths = CHART_defaultHooks().T_NAV_pGetScaleBarLengths;
  left();
  EXPECT_TRUE(pane_blank()) << "the default: no row, no bar";
}

// ---- Corner texts ----

class ChartCornerTest : public ChartDecorTest {
 protected:
  void SetUp() override {
    ChartDecorTest::SetUp();
    spec_.currentLayer = CHART_VIEW_PRIORITY;
    spec_.activeWindow = SPLIT_FULL_WINDOW;
    spec_.drawWindowType = SPLIT_FULL_WINDOW;
    // Left, top, right, bottom, with y counted from the bottom, so the top edge has the larger
    // value.
    spec_.drawWindow = WINDOW_LOCATION{0, kH - 1, kW - 1, 0};
  }
  const FONT_DEF* font() const {
    // Follows the language in the same way as the drawing should, so that expected widths and line
    // heights are measured with the face in use.
    return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  }
  S32 width(const ARRAY_OF_STRING_PTRS& phrase) const {
    return static_cast<S32>(
        G_STRING_u32GetWidth(font(), reinterpret_cast<const BYTE*>(phrase[nCurrentLanguage()])));
  }
  // The left edge of the box on each row band from the top down, -1 where
  // there is none, for `lines` lines of height h below `top`.
  std::vector<S32> lines(S32 top, S32 count) const {
    const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(font()));
    std::vector<S32> out;
    for (S32 k = 1; k <= count; ++k) {
      const S32 y = top - k * h;  // the box's bottom row
      S32 edge = -1;
      for (S32 x = 0; x < kW && edge < 0; ++x) {
        // A band counts as a line when its lowest and highest rows show the box in the same
        // column. A single box shifted by even one row fails at one of the two, so the height is
        // tested along with the presence. The check on `y` keeps the reads inside the pane.
        if (y >= 0 && pane(x, y) == kBox && pane(x, y + h - 1) == kBox) edge = x;
      }
      out.push_back(edge);
    }
    return out;
  }
  void draw(const ARRAY_OF_STRING_PTRS* a, const ARRAY_OF_STRING_PTRS* b, const ARRAY_OF_STRING_PTRS* c,
            S32 nWindowWidth = kW) {
    clear();
    T_CHART_vDrawUpperRightStrings(&bitmap_, &spec_, nWindowWidth, a, b, c);
  }
  WINDOW_SPECIFICATION spec_{};
};

TEST_F(ChartCornerTest, TextsStackFromTheTopInTheirOrder) {
  // The text ends before column 796 and the box adds four columns before it, so a line's left edge
  // is expected at R - width - 4.
  const S32 R = kW - 4;
  draw(nullptr, nullptr, &Overzoom);
  EXPECT_EQ(lines(kH, 2), (std::vector<S32>{R - width(Overzoom) - 4, -1})) << "alone on line 1";
  draw(&Map_Offset_Active, &Loading_Charts, &Overzoom);
  EXPECT_EQ(lines(kH, 4), (std::vector<S32>{R - width(Map_Offset_Active) - 4, R - width(Loading_Charts) - 4,
                                            R - width(Overzoom) - 4, -1}));
  draw(&Map_Offset_Active, nullptr, &No_Chart);
  EXPECT_EQ(lines(kH, 3), (std::vector<S32>{R - width(Map_Offset_Active) - 4, R - width(No_Chart) - 4, -1}));
  // The box's right edge is R + 3, the text's colour inside it.
  EXPECT_EQ(pane(R + 3, kH - 1), kBox);
  EXPECT_EQ(pane(R + 4, kH - 1), kBackground);
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(font()));
  // One pixel in the text colour is enough, since the aim is to show that the box is not empty,
  // not to check the glyphs.
  bool text = false;
  for (S32 x = R - width(Map_Offset_Active); x < R; ++x) {
    for (S32 y = kH - h; y < kH; ++y) text = text || pane(x, y) == kText;
  }
  EXPECT_TRUE(text);
}

TEST_F(ChartCornerTest, APaneRightOfTheLeftEdgeEndsAtItsOwnWidth) {
  // The text must end at 100 + 300 - 4 = 396, inside its own window, and not near the right edge
  // of the 800 pixel bitmap.
  spec_.drawWindow = WINDOW_LOCATION{100, kH - 1, 399, 0};
  draw(&No_Chart, nullptr, nullptr, 300);
  EXPECT_EQ(lines(kH, 1), (std::vector<S32>{100 + 300 - 4 - width(No_Chart) - 4}));
}

TEST_F(ChartCornerTest, TextsMoveBelowTheCursorBox) {
  // `top` is the row just above the first line, so kH - 51 looks for the text 51 rows lower than
  // its normal place.
  const auto first_line_edge = [&](S32 top) { return lines(top, 1)[0]; };
  const S32 edge = kW - 4 - width(Overzoom) - 4;
  draw(&Overzoom, nullptr, nullptr);
  EXPECT_EQ(first_line_edge(kH), edge) << "no cursor";
  H_DATABASE_bUpdateEverythingU32(FOURCC("ICAC"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  draw(&Overzoom, nullptr, nullptr);
  EXPECT_EQ(first_line_edge(kH - 51), edge) << "chart cursor view";
  // The normal place must be empty as well, which rules out a text drawn at both heights.
  EXPECT_EQ(first_line_edge(kH), -1);
  spec_.currentLayer = SONAR_VIEW_PRIORITY;
  draw(&Overzoom, nullptr, nullptr);
  EXPECT_EQ(first_line_edge(kH - 51), edge) << "sonar cursor view";
  const LAYER_ID other = INFO_GPS_DIAGNOSTIC_LAYER;
  // Both questions are asked beforehand, so the case rests on a layer that is known to have
  // neither a chart cursor nor a sonar cursor.
  ASSERT_EQ(T_NAV_bIsMyChartCursorView(other, SPLIT_FULL_WINDOW), FALSE);
  ASSERT_EQ(T_N_HISTORY_bIsMyCursorView(other, SPLIT_FULL_WINDOW), FALSE);
  spec_.currentLayer = other;
  draw(&Overzoom, nullptr, nullptr);
  EXPECT_EQ(first_line_edge(kH), edge) << "a view without a cursor";
  spec_.currentLayer = CHART_VIEW_PRIORITY;
  // The chart view is back and only the flag is cleared, so the flag by itself must bring the text
  // up again.
  H_DATABASE_bUpdateEverythingU32(FOURCC("ICAC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  draw(&Overzoom, nullptr, nullptr);
  EXPECT_EQ(first_line_edge(kH), edge) << "cursor off";
}

TEST_F(ChartCornerTest, UnicodeLanguagesDropFurtherAndUseTheirFace) {
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  ASSERT_EQ(U_WSTRING_bIsUnicodeLanguage(), TRUE);
  H_DATABASE_bUpdateEverythingU32(FOURCC("ICAC"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  draw(&Overzoom, nullptr, nullptr);
  // The drop is 57 rows here instead of 51, and the width and the line height come from the
  // Unicode face through `font`.
  EXPECT_EQ(lines(kH - 57, 1)[0], kW - 4 - width(Overzoom) - 4);
}

TEST_F(ChartCornerTest, NothingWithoutTextsOrWithThePopUpChart) {
  draw(nullptr, nullptr, nullptr);
  EXPECT_TRUE(pane_blank());
  // The pop-up flag outranks the texts: all three are given below, and still nothing may be drawn.
  t_chart::s_bHasChartInPopupWindow.store(TRUE);
  draw(&Map_Offset_Active, &No_Chart, &Overzoom);
  EXPECT_TRUE(pane_blank());
}

// ---- Latitude/longitude grid ----

class ChartGridTest : public ChartDecorTest {
 protected:
  // Columns on which a meridian of the kit context runs the whole height,
  // and rows on which a parallel runs the whole width (no rotation).
  std::vector<S32> meridians() const {
    std::vector<S32> out;
    for (S32 x = 0; x < kW; ++x) {
      bool whole = true;
      // Any colour other than the background counts, because a parallel that crosses the meridian
      // may have coloured the shared pixel. A single gap rules the column out.
      for (S32 y = 0; y < kH && whole; ++y) whole = kit(x, y) != kBackground;
      if (whole) out.push_back(x);
    }
    return out;
  }
  std::vector<S32> parallels() const {
    std::vector<S32> out;
    for (S32 y = 0; y < kH; ++y) {
      bool whole = true;
      for (S32 x = 0; x < kW && whole; ++x) whole = kit(x, y) != kBackground;
      if (whole) out.push_back(y);
    }
    return out;
  }
  // Sets the scale and the centre and leaves the rotation context alone, so an angle set before
  // the call still applies.
  void grid(double lat, double lon, S32 step, BOOLEAN cartography) {
    clear();
    scale(step);
    view_.ptCenterMM = at(lat, lon);
    T_CHART_vRenderLatLonLines(&view_, cartography);
  }
  // Pixels per degree of longitude at the view's scale.
  double px_per_degree() const { return NV_METRES_PER_DEGREE_LON * view_.nPixelsPerMMM / 1048576.0; }
};

TEST(ChartGridSpacing, TablesByScaleStep) {
  // The tables start at step 8, so the index is the step less 8 and step 25 is entry 17.
  EXPECT_EQ(dLatLonLineSpacing[25 - 8], 10.0);
  EXPECT_EQ(dLatLonLineSpacing[0], 1.0 / 7200);
  EXPECT_EQ(dLatLonLineSpacing[16 - 8], 1.0 / 60);
  EXPECT_EQ(dLatLonLineSpacingCartography[25 - 8], 30.0);
  EXPECT_EQ(dLatLonLineSpacingCartography[0], 1.0 / 3600);
  EXPECT_EQ(dLatLonLineSpacingCartography[20 - 8], 1.0);
  // A coarser step must not bring a finer grid. Neighbouring steps may share a spacing, so equal
  // values are accepted.
  for (size_t i = 1; i < T_CHART_DECOR_SCALES; ++i) {
    EXPECT_GE(dLatLonLineSpacing[i], dLatLonLineSpacing[i - 1]) << i;
    EXPECT_GE(dLatLonLineSpacingCartography[i], dLatLonLineSpacingCartography[i - 1]) << i;
  }
}

TEST_F(ChartGridTest, SpacingIsTenDegreesAtTheCoarsestStepAndHalfASecondAtTheFinest) {
  const struct {
    S32 step;
    BOOLEAN cartography;
    double spacing;
  } cases[] = {{25, FALSE, 10.0}, {25, TRUE, 30.0}, {8, FALSE, 1.0 / 7200}, {8, TRUE, 1.0 / 3600}, {20, FALSE, 0.25}};
  for (const auto& c : cases) {
    grid(33.3, 7.7, c.step, c.cartography);
    const std::vector<S32> cols = meridians();
    const double p = px_per_degree();
    const double gap = c.spacing * p;
    // Positions are whole Mercator metres: each line may sit half a metre
    // off, which at the finest steps is several pixels.
    const double slack = 0.5 * view_.nPixelsPerMMM / 1048576.0 + 1.0;
    // At step 25 a spacing of 30 degrees is about 408 pixels, so the pane may show a single
    // meridian and no gap can be measured. A spacing of 10 degrees is about 136 pixels, and there
    // neighbours are compared.
    if (gap < kW / 2) {
      ASSERT_GE(cols.size(), 2u) << c.step;
      // Both lines of a pair may be off, one to each side, so the tolerance is doubled.
      for (size_t i = 1; i < cols.size(); ++i) EXPECT_NEAR(cols[i] - cols[i - 1], gap, 2 * slack) << c.step;
    }
    ASSERT_GE(cols.size(), 1u) << c.step;
    // Every meridian sits on a multiple of the spacing.
    POSITION centre{};
    ASSERT_EQ(nv_MeterToDegr(&view_.ptCenterMM, &centre), NV_OK);
    for (S32 col : cols) {
      // Turns the column back into a longitude and counts it in spacings. On a grid line `k` is
      // close to a whole number, and the slack is divided by the gap to be in the same unit.
      const double k = (centre.lon + (col - kW / 2) / p) / c.spacing;
      EXPECT_NEAR(k, std::round(k), slack / gap) << c.step << " column " << col;
    }
  }
}

TEST_F(ChartGridTest, NothingOutsideTheStepsOfTheTables) {
  for (S32 step : {7, 26}) {
    grid(33.3, 7.7, step, FALSE);
    EXPECT_TRUE(kit_blank()) << step;
    grid(33.3, 7.7, step, TRUE);
    EXPECT_TRUE(kit_blank()) << step;
  }
  // The same centre does draw at step 8, so the blank buffers above are due to the step.
  grid(33.3, 7.7, 8, FALSE);
  EXPECT_FALSE(kit_blank());
}

TEST_F(ChartGridTest, TheGridTurnsWithTheChart) {
  grid(33.3, 7.7, 20, FALSE);
  const std::vector<S32> cols = meridians();
  const std::vector<S32> rows = parallels();
  ASSERT_FALSE(cols.empty());
  ASSERT_FALSE(rows.empty());
  // A quarter turn: the meridians run across the pane, the parallels up it.
  ASSERT_EQ(gr_SetRotationAngle(&view_.RotContext, 90.0), VENDOR_OK);
  // `grid` sets the centre and the scale again but not the rotation, so the quarter turn stays in
  // force.
  grid(33.3, 7.7, 20, FALSE);
  const std::vector<S32> turnedRows = parallels();
  const std::vector<S32> turnedCols = meridians();
  std::vector<S32> fromCentre;
  // Distances are taken without their sign, so the comparison does not depend on which way the
  // chart turns.
  for (S32 c : cols) fromCentre.push_back(std::abs(c - kW / 2));
  std::vector<S32> turnedFromCentre;
  for (S32 r : turnedRows) turnedFromCentre.push_back(std::abs(r - kH / 2));
  std::sort(fromCentre.begin(), fromCentre.end());
  std::sort(turnedFromCentre.begin(), turnedFromCentre.end());
  // Only the meridians within the pane's height show after the turn.
  ASSERT_FALSE(turnedFromCentre.empty());
  // One pixel is allowed for rounding under the rotation. The reverse is not checked, because
  // meridians more than 240 pixels from the centre no longer fit in the pane's height.
  for (S32 d : turnedFromCentre) {
    const bool match = std::any_of(fromCentre.begin(), fromCentre.end(), [d](S32 e) { return std::abs(e - d) <= 1; });
    EXPECT_TRUE(match) << d;
  }
  EXPECT_FALSE(turnedCols.empty());
}

TEST_F(ChartGridTest, TheGridEndsAtTheMercatorLatitudes) {
  // Near the top of the Mercator plane, and with a square far larger than
  // the world, each direction still ends at the first pair beyond 80 degrees.
  const POINT top{-20038000, MERCATOR_Y_LIMIT - 100};
  POSITION nearTop{};
  // Confirms that this centre, 100 metres below the limit, still has a latitude, so a grid can be
  // expected from it.
  ASSERT_EQ(nv_MeterToDegr(&top, &nearTop), NV_OK);
  // Each of the 18 steps is tried with both tables. The calls must also come to an end here, where
  // the square reaches past the last latitude that can be drawn.
  for (S32 step = 8; step <= 25; ++step) {
    for (BOOLEAN cartography : {FALSE, TRUE}) {
      clear();
      scale(step);
      view_.ptCenterMM = top;
      T_CHART_vRenderLatLonLines(&view_, cartography);
      EXPECT_FALSE(kit_blank()) << step;
    }
  }
  // A centre beyond the plane's limit has no latitude: nothing is drawn.
  clear();
  view_.ptCenterMM = POINT{0, MERCATOR_Y_LIMIT + 1};
  T_CHART_vRenderLatLonLines(&view_, FALSE);
  EXPECT_TRUE(kit_blank());
  clear();
  scale(25);
  // Set after `scale`, which would overwrite it. The square then reaches 838860800 metres from the
  // centre, some 42 times as far as the date line, so its size cannot end the search and the
  // latitude limit has to.
  view_.nPixelsPerMMM = 1;  // lim = 800 x 2^20 Mercator metres
  view_.ptCenterMM = at(0.0, 0.0);
  T_CHART_vRenderLatLonLines(&view_, FALSE);
  EXPECT_FALSE(kit_blank());
}

TEST_F(ChartGridTest, NothingInPointOfSaleOrWithTheInHouseSource) {
  point_of_sale(true);
  grid(33.3, 7.7, 20, FALSE);
  EXPECT_TRUE(kit_blank());
  point_of_sale(false);
  in_house(true);
  grid(33.3, 7.7, 20, TRUE);
  EXPECT_TRUE(kit_blank());
  in_house(false);
  // The same call that drew nothing with the in-house source draws once the vendor's charts are
  // back, so the source alone made the difference.
  grid(33.3, 7.7, 20, TRUE);
  EXPECT_FALSE(kit_blank());
  EXPECT_TRUE(pane_blank()) << "the grid draws through the kit context only";
}

TEST(ChartGridColour, WholeDegreesAndMinutesWithinHalfASecond) {
  // Half a second of arc in degrees, about 0.00014. 59.9999 is 0.36 seconds from 60 and counts as
  // a whole degree, while 10.0004 is 1.44 seconds from 10 and does not.
  const double s = 1.0 / 7200;
  // A whole degree is a whole minute too, so colour 16 must be settled before 17. The fractions of
  // 59.5 and -10.25 are 30 and 15 minutes and give 17; 7.5 seconds past a degree is neither and
  // gives 18.
  const struct {
    double v;
    U32 colour;
  } cases[] = {
      {60.0, 16},         {59.9999, 16},          {60.0001, 16},        {-59.9999, 16},     {0.0, 16},
      {60.0 - 0.9 * s, 16}, {60.0 - 1.1 * s, 18}, {60.0 + 1.1 * s, 18}, {59.5, 17},         {59.5 + 0.9 * s, 17},
      {59.5 - 0.9 * s, 17}, {59.5 + 1.1 * s, 18},  {-10.25, 17},         {10.0 + 7.5 / 3600, 18},
      {179.99999, 16},    {10.0004, 18},
  };
  for (const auto& c : cases) EXPECT_EQ(T_CHART_LatLonLineColor(c.v), c.colour) << c.v;
}

TEST_F(ChartGridTest, APairDrawsItsLinesInTheirColours) {
  scale(16);  // 1/60 spacing
  view_.ptCenterMM = at(59.9999, 10.0);
  // 800 pixels of 16 metres make 12800 metres. The product before the division is 838860800, which
  // still fits in S32.
  const S32 lim = kW * 1048576 / view_.nPixelsPerMMM;
  clear();
  EXPECT_EQ(T_CHART_bRenderLatLonPair(&view_, POSITION{59.9999, 10.0004}, lim, DATUM_WGS_84), TRUE);
  const std::vector<S32> rows = parallels();
  const std::vector<S32> cols = meridians();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(rows[0], kH / 2);
  EXPECT_EQ(kit(0, rows[0]), kDegree) << "59.9999 is a whole degree";
  EXPECT_EQ(kit(cols[0], 0), kOther);
  // 0.0004 degrees are about 45 metres, or nearly 3 pixels at this step, so the meridian must
  // stand just right of the middle.
  EXPECT_NEAR(cols[0], kW / 2 + 0.0004 * px_per_degree(), 1.0);
  clear();
  EXPECT_EQ(T_CHART_bRenderLatLonPair(&view_, POSITION{59.95, 10.0 + 1.0 / 60}, lim, DATUM_WGS_84), TRUE);
  // 59.95 lies about 11100 Mercator metres to the south: within the 12800 of the square, but some
  // 690 pixels down where the pane ends after 240. The pair still counts as drawn because of its
  // meridian.
  EXPECT_EQ(parallels().size(), 0u) << "outside the pane, but within lim";
  ASSERT_EQ(meridians().size(), 1u);
  EXPECT_EQ(kit(meridians()[0], 0), kMinute);
}

TEST_F(ChartGridTest, APairOutsideTheSquareDrawsNothing) {
  scale(16);
  view_.ptCenterMM = at(45.0, 10.0);
  const POINT far = at(45.5, 10.5);
  const S32 dx = far.x - view_.ptCenterMM.x;
  const S32 dy = far.y - view_.ptCenterMM.y;
  clear();
  // Half a degree is about 55700 metres in x and, stretched at this latitude, about 79000 in y.
  // The smaller distance decides: one metre below it both lines are out of reach, while on it the
  // meridian alone is enough for TRUE although the parallel is still too far.
  EXPECT_EQ(T_CHART_bRenderLatLonPair(&view_, POSITION{45.5, 10.5}, std::min(dx, dy) - 1, DATUM_WGS_84), FALSE);
  EXPECT_TRUE(kit_blank());
  EXPECT_EQ(T_CHART_bRenderLatLonPair(&view_, POSITION{45.5, 10.5}, std::min(dx, dy), DATUM_WGS_84), TRUE)
      << "on the bound";
  // A limit of 100000000 metres reaches past the whole plane, so this refusal comes from latitude
  // 85 and not from the distance.
  EXPECT_EQ(T_CHART_bRenderLatLonPair(&view_, POSITION{85.0, 10.0}, 100000000, DATUM_WGS_84), FALSE)
      << "beyond the Mercator latitudes";
}

TEST_F(ChartGridTest, MeridiansAcrossTheDateLineLieOnTheirSide) {
  // 1/4 degree; each centre sees the quarter meridians on both sides of 180.
  const struct {
    double centre;
    // Offsets are used instead of longitudes because they run on across 180: 0.35 degrees east of
    // 179.9 is -179.75.
    std::vector<double> east;  // degrees east of the centre where a meridian must be
  } cases[] = {
      {179.9, {-0.15, 0.1, 0.35, 0.6}},    // 179.75, 180, -179.75, -179.5
      {-179.9, {-0.35, -0.1, 0.15, 0.4}},  // 179.75, 180, -179.75, -179.5
  };
  for (const auto& c : cases) {
    grid(10.0, c.centre, 20, FALSE);
    const double p = px_per_degree();
    const std::vector<S32> cols = meridians();
    const std::set<S32> got(cols.begin(), cols.end());
    for (double d : c.east) {
      const double x = kW / 2 + d * p;
      // The expected position falls between two columns and may be rounded either way, so a line
      // on either one is accepted.
      const bool found = got.count(static_cast<S32>(std::floor(x))) + got.count(static_cast<S32>(std::ceil(x))) > 0;
      EXPECT_TRUE(found) << c.centre << " + " << d << " at " << x;
    }
    // Nothing but quarter meridians: one every quarter degree across the pane.
    EXPECT_NEAR(static_cast<double>(cols.size()), kW / (0.25 * p), 1.0) << c.centre;
  }
}

TEST_F(ChartGridTest, TheGridFollowsTheUsersDatum) {
  const double spacing = 1.0 / 240;  // step 14 without cartography
  grid(50.0, 5.0, 14, FALSE);
  // The rows before the user's datum is set are the reference for the shift checked below.
  const std::vector<S32> wgs = parallels();
  H_DATABASE_bUpdateEverythingU32(FOURCC("SDTM"), DATUM_European_1950_mean, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  grid(50.0, 5.0, 14, FALSE);
  const std::vector<S32> datum = parallels();
  // An empty result would differ from the reference too, so it is ruled out before the comparison.
  ASSERT_FALSE(datum.empty());
  EXPECT_NE(wgs, datum) << "the datum moves the lines";
  // Each parallel drawn lies on a whole multiple of the spacing in the datum.
  const double rowsPerDegree = (at(50.0 + spacing, 5.0).y - at(50.0, 5.0).y) * view_.nPixelsPerMMM / 1048576.0 / spacing;
  for (S32 row : datum) {
    // Goes back from a row to Mercator metres; at step 14 a row is four metres, counted from the
    // pane's middle.
    const POINT mm{view_.ptCenterMM.x,
                   view_.ptCenterMM.y + static_cast<S32>((row - kH / 2) * 1048576.0 / view_.nPixelsPerMMM)};
    POSITION p{};
    ASSERT_EQ(nv_MeterToDegr(&mm, &p), NV_OK);
    double lat = 0.0, lon = 0.0;
    // The lines stand at whole multiples in the user's datum but are placed on the chart by WGS 84
    // coordinates, so the latitude read back has to be converted before it is tested.
    WGS84_2_Datum(p.lat, p.lon, &lat, &lon, DATUM_European_1950_mean);
    const double k = lat / spacing;
    // One and a half rows are allowed, expressed as a part of the gap. At latitude 50 the gap is
    // about 180 rows, so `k` may be off a whole number by roughly 0.008.
    EXPECT_NEAR(k, std::round(k), 1.5 / (rowsPerDegree * spacing)) << row;
  }
}

}  // namespace chart_decor_cases
