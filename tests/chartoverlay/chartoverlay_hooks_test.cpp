// The navigation overlay's hook defaults: no 3-D view, and names drawn and
// measured as plain text with the font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "chartoverlay/chartoverlay_hooks.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "support/chartoverlay_hook_double.h"

namespace {

TEST(ChartoverlayHookDefaults, NoThreeDViewIsEverOffered) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  EXPECT_EQ(&CHARTOVERLAY_hooks(), &d);
  NAV_VIEW_INFO view{};
  view.nHorizonMM = 1234;
  tsDisplay display{};
  display.Width = 77;
  EXPECT_EQ(d.T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&view, &display), FALSE);
  EXPECT_EQ(view.nHorizonMM, 1234);
  EXPECT_EQ(display.Width, 77);
  POINT p{10, -20};
  POINT centre{1, 2};
  POINT origin{3, 4};
  d.T_CHART_3D_vProjectPoint(&p, 0, &centre, &origin, &display);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, -20);
  for (U32 mask : {0u, 4u, 8u, 0x12u, 0x7Fu}) EXPECT_EQ(d.T_CHART_3D_bIn3DView(&p, mask, &view), FALSE) << mask;
  POINT q{500, 600};
  GP_ROTCONTEXT rot{};
  EXPECT_EQ(d.T_CHART_3D_bClipLineTo3DView(&p, &q, &rot, &view), FALSE);
  EXPECT_EQ(q.x, 500);
  EXPECT_EQ(q.y, 600);
  // An id no table holds counts 2 pixels.
  EXPECT_EQ(d.T_NAV_EDIT_u32GetWidthChineseWypt(myriad_pro_bold_size17_font_def_ptr, 0xFDD3), 2u);
}

class PlainNames : public ::testing::Test {
 protected:
  static constexpr S32 kW = 200;
  static constexpr S32 kH = 140;  // room above the clip top for a whole glyph
  void SetUp() override {
    ASSERT_TRUE(G_TRUETYPE_bInit());
    pixels_.assign(static_cast<size_t>(kW * kH / 2), 0u);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, pixels_.data());
    // A clip rectangle inside the bitmap.
    bitmap_.s32ClipLeft = 20;
    bitmap_.s32ClipRight = 180;
    bitmap_.s32ClipBottom = 10;
    bitmap_.s32ClipTop = 90;
  }
  bool any_pixel() const {
    return std::any_of(pixels_.begin(), pixels_.end(), [](U32 v) { return v != 0; });
  }
  std::vector<U32> pixels_;
  BITMAP bitmap_{};
};

TEST_F(PlainNames, WidthIsTheFontsWidth) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  const BYTE name[] = "WPT 007";
  const U32 w = G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, name);
  EXPECT_GT(w, 0u);
  EXPECT_EQ(d.T_NAV_EDIT_u32GetWidthWaypointName(myriad_pro_bold_size17_font_def_ptr, name), w);
  EXPECT_GT(d.T_NAV_EDIT_u32GetWidthWaypointName(myriad_pro_bold_size17_font_def_ptr, name),
            d.T_NAV_EDIT_u32GetWidthWaypointName(myriad_pro_bold_size14_font_def_ptr, name));
  EXPECT_EQ(d.T_NAV_EDIT_u32GetWidthWaypointName(nullptr, name), 0u);
}

// The anchor is raised by 3; a name is drawn whole when its anchor lies in
// the clip rectangle and its end not right of it, else not at all (drawing
// moves the anchor to the name's end, so the anchor tells).
TEST_F(PlainNames, DrawnWholeOrNotAtAllAtTheClipBounds) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  BYTE name[] = "ABC";
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, name));
  struct Case {
    S32 x, y;
    bool drawn;
  };
  const Case cases[] = {
      {19, 40, false},       {20, 40, true},        {21, 40, true},          // left bound
      {180 - w, 40, true},   {181 - w, 40, false},  {179 - w, 40, true},     // the name's end at the right bound
      {60, 6, false},        {60, 7, true},         {60, 8, true},           // bottom bound (anchor y + 3)
      {60, 86, true},        {60, 87, true},        {60, 88, false},         // top bound
  };
  for (const Case& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    POINT anchor{c.x, c.y};
    d.T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, 0xFFFF, &anchor, font, name);
    EXPECT_EQ(anchor.y, c.y + 3) << c.x << "," << c.y;
    EXPECT_EQ(anchor.x, c.drawn ? c.x + w : c.x) << c.x << "," << c.y;
    if (!c.drawn) {
      EXPECT_FALSE(any_pixel()) << c.x << "," << c.y;
    }
  }
  // Inside, the text shows.
  POINT anchor{60, 40};
  d.T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, 0xFFFF, &anchor, font, name);
  EXPECT_TRUE(any_pixel());
}

// Copies of a plain name drawn at once: the pixels and anchors of the plain
// name drawn at each anchor in turn, at every clip bound; ten copies (more
// than are put together).
TEST_F(PlainNames, CopiesAreThePlainNameDrawnAtEachAnchorInTurn) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  BYTE name[] = "ABC";
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, name));
  const std::vector<POINT> starts = {{19, 40}, {20, 40},     {21, 40},     {180 - w, 40}, {181 - w, 40},
                                     {60, 6},  {60, 7},      {60, 87},     {60, 88},      {100, 50}};
  std::vector<COLOR> colours;
  for (size_t i = 0; i < starts.size(); ++i) colours.push_back(static_cast<COLOR>(0x1111 * (i + 1)));
  std::vector<POINT> want = starts;
  for (size_t i = 0; i < want.size(); ++i) d.T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap_, colours[i], &want[i], font, name);
  const std::vector<U32> apart = pixels_;
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  std::vector<POINT> got = starts;
  d.T_NAV_EDIT_vRenderWyptRteTrkNameCopies(&bitmap_, colours.data(), got.data(), static_cast<U32>(got.size()), font, name,
                                           sizeof name);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(want[i].x, got[i].x) << i;
    EXPECT_EQ(want[i].y, got[i].y) << i;
  }
  EXPECT_TRUE(any_pixel());
  EXPECT_TRUE(apart == pixels_);
}

// With another name drawing in the table, the copies go through it one by
// one, each with a buffer of its own holding the name.
std::vector<std::pair<std::string, POINT>> s_drawnNames;
void record_name(BITMAP*, COLOR, POINT* pAnchor, const FONT_DEF*, BYTE* pString) {
  s_drawnNames.emplace_back(reinterpret_cast<const char*>(pString), *pAnchor);
  pString[0] = 'X';  // a drawing that changes its buffer changes no other copy's
  pAnchor->x += 100;
}

TEST(ChartoverlayHookDefaults, NameCopiesGoThroughTheTablesNameDrawing) {
  test_support::ChartoverlayHookDouble hooks;
  hooks.table.T_NAV_EDIT_vRenderWyptRteTrkName = record_name;
  hooks.install();
  s_drawnNames.clear();
  const BYTE name[8] = "WP01";
  POINT at[3] = {{1, 2}, {3, 4}, {5, 6}};
  const COLOR colours[3] = {1, 2, 3};
  BITMAP bitmap{};
  CHARTOVERLAY_hooks().T_NAV_EDIT_vRenderWyptRteTrkNameCopies(&bitmap, colours, at, 3, myriad_pro_bold_size14_font_def_ptr,
                                                              name, sizeof name);
  ASSERT_EQ(s_drawnNames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s_drawnNames[i].first, "WP01") << i;
    EXPECT_EQ(s_drawnNames[i].second.x, static_cast<S32>(2 * i + 1)) << i;
    EXPECT_EQ(at[i].x, static_cast<S32>(2 * i + 101)) << i;
  }
  EXPECT_EQ(name[0], 'W');
}

BOOLEAN always_in_view(const POINT*, U32, NAV_VIEW_INFO*) { return TRUE; }

TEST(ChartoverlayHookDefaults, DoubleIsInForceAndNullRestoresTheDefaults) {
  {
    test_support::ChartoverlayHookDouble hooks;
    hooks.table.T_CHART_3D_bIn3DView = always_in_view;
    hooks.install();
    POINT p{0, 0};
    EXPECT_EQ(CHARTOVERLAY_hooks().T_CHART_3D_bIn3DView(&p, 0x7F, nullptr), TRUE);
  }
  EXPECT_EQ(&CHARTOVERLAY_hooks(), &CHARTOVERLAY_defaultHooks());
  CHARTOVERLAY_vSetHooks(nullptr);
  EXPECT_EQ(&CHARTOVERLAY_hooks(), &CHARTOVERLAY_defaultHooks());
}

// Without the live depth map no shared tile is offered: no frames at any
// scale, an enumeration of none whose first fetch is the last tile and is not
// drawn, the bounds untouched; the colour bar draws nothing.
TEST(ChartoverlayHookDefaults, NoSharedTilesAndNoColourBar) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  for (S32 scale : {1, 0xFFFF, 0x10000, 0x7FFFFFFF}) EXPECT_EQ(d.U_SOCIALDATAMNG_bDisplayChartTiles(scale), FALSE);
  EXPECT_EQ(d.U_SOCIALDATAMNG_s32EnumerateChartTiles(59.0, 60.0, 17.0, 19.0), 0);
  double lat0 = 1.5, lat1 = 2.5, lon0 = 3.5, lon1 = 4.5;
  EXPECT_EQ(d.U_SOCIALDATAMNG_u32GetNextChartTile(&lat0, &lat1, &lon0, &lon1), 1u);
  EXPECT_EQ(lat0, 1.5);
  EXPECT_EQ(lat1, 2.5);
  EXPECT_EQ(lon0, 3.5);
  EXPECT_EQ(lon1, 4.5);
  d.T_NAV_vRenderMWLColorBar(nullptr, FALSE);
  d.T_NAV_vRenderMWLColorBar(nullptr, TRUE);
}

// Without the manager every waypoint index that can exist (below 3000) is in
// a visible group; one from 3000 on is in none.
TEST(ChartoverlayHookDefaults, EveryExistingWaypointIsInAVisibleGroup) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  const struct {
    U32 index;
    BOOLEAN visible;
  } cases[] = {{0, TRUE}, {1, TRUE}, {2998, TRUE}, {2999, TRUE}, {3000, FALSE}, {3001, FALSE}, {0xFFFFFFFFu, FALSE}};
  for (const auto& c : cases) EXPECT_EQ(d.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(c.index), c.visible) << c.index;
}

}  // namespace

namespace {

// Without the almanac there are no times and no phase dates: FALSE, and the
// caller's values are left as they were.
TEST(ChartoverlayHookDefaults, NoAlmanacAnswers) {
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  S32 v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
  EXPECT_EQ(d.ASTRO_bGetSunriseSunsetTimes(45.0, -93.0, 2026, 6, 21, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
            FALSE);
  EXPECT_EQ(
      d.ASTRO_bGetMoonPhaseDates(45.0, -93.0, 2026, 6, 21, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
      FALSE);
  for (S32 x : v) EXPECT_EQ(x, -7);
}

}  // namespace
