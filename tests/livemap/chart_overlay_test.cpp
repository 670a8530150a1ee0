// The live map on a chart pane: which overlays a pane shows, where the map
// frame lies in the image, the drawing order, the menu cadence of the
// picture updates, the "Delete" item over raw points, the colour-bar answer
// and the rebuild entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "chart/t_chart_view.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_live_map_menus.h"
#include "graphics/g_buffers.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_render.h"
#include "nav/t_nav.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "render_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/chartoverlay_hook_double.h"
#include "support/log_capture.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_msg.h"

void T_NAV_vResetMainForTests();

namespace chart_overlay_test {

using render_test::RenderTest;

constexpr S32 kW = 800;
constexpr S32 kH = 480;
constexpr COLOR kBack = 0x1234;

POINT mercator(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

void cache(const char (&id)[5], U32 v) { T_NAV_vCacheLiveMapSetting(FOURCC(id), DB_U32(v)); }
void db_bool(FOURCHARID id, bool v) {
  H_DATABASE_bUpdateEverythingBoolean(id, v ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void db_u32(FOURCHARID id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void db_float(FOURCHARID id, float v) {
  H_DATABASE_bUpdateEverythingFloat(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
bool flag(FOURCHARID id) {
  BOOLEAN b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr));
  return b != FALSE;
}

// One menu message: command, container, item.
using MenuMsg = std::tuple<U32, MENU_TITLE, MENU_TITLE>;

// What the "Delete" action handed on.
std::vector<std::tuple<double, double, double>> g_deleted;

class ChartOverlayTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    T_NAV_vResetRenderMWLForTests();
    T_NAV_vResetMainForTests();
    T_NAV_vResetLiveMapMenusForTests();
    s_s32hasMapWeaverOnChartImageMain.store(0);
    s_s32hasMapWeaverOnChartImageRight.store(0);
    g_deleted.clear();
    overlay_.uninstall();
    overlay_.table.U_LIVEMAPPER_vDeleteDataAndRefresh = [](double a, double b, double c) {
      g_deleted.emplace_back(a, b, c);
    };
    overlay_.install();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    pixels.assign(static_cast<size_t>(kW * kH), kBack);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap, reinterpret_cast<const U32*>(pixels.data()));
    // A map of 5 m everywhere, hardness 5 everywhere.
    fill_depth([](S32, S32) { return S16{400}; });
    fill_bt([](S32, S32) { return S16{50}; });
    // Another chart source; the depth overlay on and shown on both panes,
    // no bottom layer.
    db_u32(FOURCC("SCSL"), 1);
    db_bool(FOURCC("SACH"), true);
    db_bool(FOURCC("SARO"), true);
    db_u32(FOURCC("CMNU"), 0);
    db_u32(FOURCC("SUDP"), U_METRES);
    cache("SACT", 0);  // kept as opacity 100
    cache("SART", 0);
    cache("SACN", 0);
    T_NAV_vCacheLiveMapSetting(FOURCC("SACX"), [] {
      DB_DATA_TYPE v{};
      v.fVal = 20.0f;
      return v;
    }());
    cache("SAC1", 1);
    cache("SABL", 0);
    cache("SABR", 0);
    cache("SABT", 1);
    cache("SAHL", 0);  // opacity 100
    cache("SARH", 0);
    cache("SABI", 0);
    cache("SABA", 10);
    cache("SABC", 1);
    cache("SACD", 1);
    db_bool(FOURCC("CALL"), true);
    db_bool(FOURCC("CACD"), true);
    // The chart image centred on the map, the frame about 1024 pixels wide.
    centre = mercator(render_test::kLat, render_test::kLong);
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = &bitmap;
    nvi.nChartScale = 10;
    nvi.ptCenterMM = centre;
    nvi.nPixelsPerMMM = ppm_for_width(1024.0);
  }
  void TearDown() override {
    T_NAV_vResetRenderMWLForTests();
    T_NAV_vResetMainForTests();
    T_NAV_vResetLiveMapMenusForTests();
    s_s32hasMapWeaverOnChartImageMain.store(0);
    s_s32hasMapWeaverOnChartImageRight.store(0);
    take_menu();
    overlay_.uninstall();
    RenderTest::TearDown();
  }

  // Pixels per 2^20 Mercator metres for a frame `width` pixels wide.
  S32 ppm_for_width(double width) const {
    double w = 0, s = 0, e = 0, n = 0;
    EXPECT_TRUE(U_MAPGENERATOR_bGetMapWeaverBoundary(&w, &s, &e, &n));
    const double mm = mercator(s, e).x - mercator(s, w).x;
    return static_cast<S32>(width * 1048576.0 / mm);
  }
  // The frame's corners relative to a chart centre, in pixels.
  std::pair<POINT, POINT> corners(S32 cx, S32 cy, S32 ppm) const {
    double w = 0, s = 0, e = 0, n = 0;
    EXPECT_TRUE(U_MAPGENERATOR_bGetMapWeaverBoundary(&w, &s, &e, &n));
    POINT ll = mercator(s, w);
    POINT ur = mercator(n, e);
    ll = {ll.x - cx, ll.y - cy};
    ur = {ur.x - cx, ur.y - cy};
    U_NAV_vConvertMMToPixelMWL(&ll, ppm, kW / 2, kH / 2);
    U_NAV_vConvertMMToPixelMWL(&ur, ppm, kW / 2, kH / 2);
    return {ll, ur};
  }

  void render(BOOLEAN left = TRUE, S32 cx = INT32_MIN) {
    T_NAV_vRenderMWL(&nvi, &bitmap, cx == INT32_MIN ? centre.x : cx, centre.y, 0, 0, kW, kH, left);
  }
  COLOR at(S32 x, S32 y) const { return pixels[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  bool blank() const { return std::all_of(pixels.begin(), pixels.end(), [](COLOR c) { return c == kBack; }); }
  void clear() { std::fill(pixels.begin(), pixels.end(), kBack); }

  // The menu messages posted since the last call.
  static std::vector<MenuMsg> take_menu() {
    std::vector<MenuMsg> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
      const U32 cmd = reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd;
      if (cmd == CMD_ID_REGISTER_MENU_ITEM || cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
        out.emplace_back(cmd, cmd == CMD_ID_REGISTER_MENU_ITEM ? m->pSubMenuName : m->pTabName,
                         m->descriptor.pMenuName);
      } else if (cmd == CMD_ID_UNREGISTER_MENU_ITEM || cmd == CMD_ID_UNREGISTER_FLOATING_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(msg);
        out.emplace_back(cmd, cmd == CMD_ID_UNREGISTER_MENU_ITEM ? m->pSubMenuName : m->pTabName, m->pMenuName);
      }
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }

  test_support::ChartoverlayHookDouble overlay_;
  std::vector<COLOR> pixels;
  BITMAP bitmap{};
  NAV_VIEW_INFO nvi{};
  POINT centre{};
};

// Depth opacity 0 and no bottom layer: nothing drawn, the pane's flag and
// marker untouched, yet the four pictures and records are set up.
TEST_F(ChartOverlayTest, NothingWantedDrawsNothingButSetsTheBuffersUp) {
  cache("SACT", 100);
  MapWeaverRenderingOverlayRight.ps32MapWeaverBuffer = nullptr;
  BTRenderingOverlayRight.ps32BtBuffer = nullptr;
  render();
  EXPECT_TRUE(blank());
  EXPECT_TRUE(flag(FOURCC("CALL")));
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), 0);
  EXPECT_EQ(MapWeaverRenderingOverlay.ps32MapWeaverBuffer, pMapWeaverOverlay);
  EXPECT_EQ(MapWeaverRenderingOverlayRight.ps32MapWeaverBuffer, pMapWeaverOverlayRight);
  EXPECT_EQ(BTRenderingOverlay.ps32BtBuffer, pBTOverlay);
  EXPECT_EQ(BTRenderingOverlayRight.ps32BtBuffer, pBTOverlayRight);
  EXPECT_EQ(pMapWeaverOverlay[1234], 0);

  // With the overlay on the same frame is drawn and the flag lowered.
  cache("SACT", 0);
  render();
  EXPECT_FALSE(blank());
  EXPECT_FALSE(flag(FOURCC("CALL")));
  EXPECT_TRUE(flag(FOURCC("CACD")));
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), T_CHART_MWL_DRAWN);
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageRight.load(), 0);
}

TEST_F(ChartOverlayTest, NullBitmapIsLoggedAndNothingHappens) {
  test_support::LogCapture log;
  T_NAV_vRenderMWL(&nvi, nullptr, centre.x, centre.y, 0, 0, kW, kH, TRUE);
  EXPECT_TRUE(log.contains("T_NAV_vRenderMWL: MWL will fail because pBitmap is NULL"));
  EXPECT_TRUE(flag(FOURCC("CALL")));
  EXPECT_EQ(MapWeaverRenderingOverlay.dChartRot, 0.0);
}

// The in-house engine reads the preset's item of the pane and its depth
// highlight switch; another source reads "SACH"/"SARO" and highlights always.
TEST_F(ChartOverlayTest, ChartSourceDecidesWhichItemShowsTheMap) {
  const struct {
    const char* name;
    U32 source;
    BOOLEAN left;
    bool sach, saro, sdz0, sdz2, sdu1;
    U32 sccs, sccr;
    bool drawn;
    S32 highlight;
  } cases[] = {
      {"other source, SACH on", 1, TRUE, true, false, false, false, false, 0, 0, true, TRUE},
      {"other source, SACH off", 1, TRUE, false, true, true, true, true, 0, 0, false, 0},
      {"other source, right pane SARO on", 1, FALSE, false, true, false, false, false, 0, 0, true, TRUE},
      {"other source, right pane SARO off", 1, FALSE, true, false, true, true, true, 0, 1, false, 0},
      {"in-house, SDz0 on", 4, TRUE, false, false, true, false, false, 0, 0, true, FALSE},
      {"in-house, SDz0 off", 4, TRUE, true, true, false, true, true, 0, 0, false, 0},
      {"in-house, preset 2: SDz2", 4, TRUE, false, false, false, true, false, 2, 0, true, FALSE},
      {"in-house, right pane preset 1: SDU1", 4, FALSE, false, false, false, false, true, 0, 1, true, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    db_u32(FOURCC("SCSL"), c.source);
    db_bool(FOURCC("SACH"), c.sach);
    db_bool(FOURCC("SARO"), c.saro);
    db_bool(FOURCC("SDz0"), c.sdz0);
    db_bool(FOURCC("SDz2"), c.sdz2);
    db_bool(FOURCC("SDU1"), c.sdu1);
    db_u32(FOURCC("SCCS"), c.sccs);
    db_u32(FOURCC("SCCR"), c.sccr);
    db_bool(FOURCC("SDH0"), false);
    render(c.left);
    EXPECT_EQ(!blank(), c.drawn);
    if (c.drawn) {
      const MWL_OVERLAY& r = c.left != FALSE ? MapWeaverRenderingOverlay : MapWeaverRenderingOverlayRight;
      EXPECT_EQ(r.m_bHighlightDepth, c.highlight);
      EXPECT_EQ(r.m_bShallowWaterHighlight, c.highlight);
    }
  }
}

// A failed fetch of the pane's item keeps the flag as it was.
TEST_F(ChartOverlayTest, MissingShownItemKeepsTheLastAnswer) {
  db_u32(FOURCC("SCSL"), 4);
  db_bool(FOURCC("SDz0"), true);
  render();
  EXPECT_FALSE(blank());
  clear();
  db_u32(FOURCC("SCCS"), 5);  // "SDz5" does not exist
  render();
  EXPECT_FALSE(blank());
}

// Both corners within 49 pixels of the left edge: nothing, marker 0, the
// flag kept; at 50 pixels the frame is drawn.
TEST_F(ChartOverlayTest, FrameAtTheLeftEdgeBound) {
  nvi.nPixelsPerMMM = ppm_for_width(40.0);
  // The chart centre at which the frame's right edge lands on pixel 49.
  S32 cx = centre.x;
  while (corners(cx, centre.y, nvi.nPixelsPerMMM).second.x > 49) cx += 1000;
  while (corners(cx, centre.y, nvi.nPixelsPerMMM).second.x < 49) --cx;
  while (corners(cx, centre.y, nvi.nPixelsPerMMM).second.x > 49) ++cx;
  ASSERT_EQ(corners(cx, centre.y, nvi.nPixelsPerMMM).second.x, 49);
  render(TRUE, cx);
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), 0);
  EXPECT_TRUE(flag(FOURCC("CALL")));
  EXPECT_TRUE(blank());

  while (corners(cx, centre.y, nvi.nPixelsPerMMM).second.x < 50) --cx;
  ASSERT_EQ(corners(cx, centre.y, nvi.nPixelsPerMMM).second.x, 50);
  render(TRUE, cx);
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), T_CHART_MWL_DRAWN);
  EXPECT_FALSE(flag(FOURCC("CALL")));
}

// Zoomed far out the frame spans less than a pixel: it counts as outside
// the image (no scale of 0, no division by it). One pixel wide is drawn.
TEST_F(ChartOverlayTest, FrameUnderOnePixelIsOutsideTheImage) {
  S32 ppm = 1;
  auto width = [&](S32 p) {
    const auto c = corners(centre.x, centre.y, p);
    return std::min(c.second.x - c.first.x, c.second.y - c.first.y);
  };
  while (width(ppm) < 1) ppm += 16;
  while (width(ppm - 1) >= 1) --ppm;
  ASSERT_EQ(width(ppm), 1);
  nvi.nPixelsPerMMM = ppm - 1;
  render();
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), 0);
  EXPECT_TRUE(flag(FOURCC("CALL")));
  EXPECT_TRUE(blank());
  nvi.nPixelsPerMMM = 1;
  render();
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), 0);
  EXPECT_TRUE(flag(FOURCC("CALL")));

  nvi.nPixelsPerMMM = ppm;
  render();
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), T_CHART_MWL_DRAWN);
  EXPECT_FALSE(flag(FOURCC("CALL")));
  EXPECT_TRUE(std::isfinite(BTRenderingOverlay.dPixRelScale));
  EXPECT_TRUE(std::isfinite(MapWeaverRenderingOverlay.dScale));
}

// No map frame: nothing drawn, but the flag is lowered.
TEST_F(ChartOverlayTest, NoFrameLowersTheFlag) {
  MWShmGrid.bValid = FALSE;
  render();
  EXPECT_TRUE(blank());
  EXPECT_FALSE(flag(FOURCC("CALL")));
  EXPECT_EQ(s_s32hasMapWeaverOnChartImageMain.load(), 0);
}

// The pane centre and scales written into both records, unrotated.
TEST_F(ChartOverlayTest, ScalesAndPaneCentre) {
  render();
  const auto c = corners(centre.x, centre.y, nvi.nPixelsPerMMM);
  const double pixelScale = (c.second.x - c.first.x) / 1024.0;
  EXPECT_DOUBLE_EQ(MapWeaverRenderingOverlay.dScale, 1.0 / pixelScale);
  EXPECT_DOUBLE_EQ(MapWeaverRenderingOverlay.dScale2, 1.0 / pixelScale);
  EXPECT_DOUBLE_EQ(BTRenderingOverlay.dScale, 1.0 / pixelScale);
  EXPECT_NEAR(MapWeaverRenderingOverlay.dChartCenterLat, render_test::kLat, 1e-5);
  EXPECT_NEAR(MapWeaverRenderingOverlay.dChartCenterLong, render_test::kLong, 1e-5);
  EXPECT_EQ(MapWeaverRenderingOverlay.s32ScreenW, kW);
  EXPECT_EQ(MapWeaverRenderingOverlay.s32ScreenH, kH);
  // The map centre is cell 507 of 1023 of the frame.
  EXPECT_NEAR(BTRenderingOverlay.dScrCenterPixX, 507.0, 1.5);
  EXPECT_NEAR(BTRenderingOverlay.dScrCenterPixY, 1023.0 - 507.0, 1.5);

  // Half a pane to the right: the centre moves by 200 pixels east.
  T_NAV_vRenderMWL(&nvi, &bitmap, centre.x, centre.y, 400, 0, 400, kH, TRUE);
  EXPECT_NEAR(BTRenderingOverlay.dScrCenterPixX, 507.0 + 200.0 / pixelScale * 1023.0 / 1024.0, 2.0);
}

// Shading on: depth, then bottom type over it; off: the reverse. The main
// pane's setting orders the right pane too.
TEST_F(ChartOverlayTest, DrawingOrderFollowsTheMainPanesShading) {
  const S32 x = kW / 2, y = kH / 2;
  // Depth alone, bottom type alone.
  render();
  const COLOR depth = at(x, y);
  cache("SACT", 100);
  cache("SABL", 1);
  clear();
  render();
  const COLOR bottom = at(x, y);
  ASSERT_NE(depth, kBack);
  ASSERT_NE(bottom, kBack);
  ASSERT_NE(depth, bottom);
  cache("SACT", 0);
  const struct {
    const char* name;
    BOOLEAN left;
    U32 sacd, sard;
    COLOR top;
  } cases[] = {
      {"main pane shading on", TRUE, 1, 0, bottom},
      {"main pane shading off", TRUE, 0, 1, depth},
      {"right pane, main shading off", FALSE, 0, 1, depth},
      {"right pane, main shading on", FALSE, 1, 0, bottom},
  };
  cache("SART", 0);
  cache("SABR", 1);
  cache("SARH", 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cache("SACD", c.sacd);
    cache("SARD", c.sard);
    clear();
    step(1);
    render(c.left);
    EXPECT_EQ(at(x, y), c.top);
  }
}

// A menu open: two quick updates and one full in every three frames, a full
// one right after a setting changed; no menu: every frame in full.
TEST_F(ChartOverlayTest, MenuCadence) {
  auto full = [&] {
    step(1);
    render();
    return MapWeaverRenderingOverlay.u32SequencyNoLast == MWShmGrid.u32SequencyNo;
  };
  EXPECT_TRUE(full());
  EXPECT_TRUE(full());
  db_u32(FOURCC("CMNU"), 3);
  std::vector<bool> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(full());
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false, false, true}));
  EXPECT_FALSE(full());
  T_NAV_vSetMWLSettingUpdated();
  EXPECT_TRUE(full());  // the eighth frame: full at once
  EXPECT_EQ(T_NAV_bTakeMWLSettingUpdated(), FALSE);  // and the flag lowered
  EXPECT_TRUE(full());  // the ninth
  EXPECT_FALSE(full());
  db_u32(FOURCC("CMNU"), 0);
  EXPECT_TRUE(full());
  db_u32(FOURCC("CMNU"), 3);
  EXPECT_FALSE(full());  // the count started again
  EXPECT_FALSE(full());
  EXPECT_TRUE(full());
}

// ---- The "Delete" item ----

class DeleteItemTest : public ChartOverlayTest {
 protected:
  void SetUp() override {
    ChartOverlayTest::SetUp();
    MWShmGrid.bSurfaceIsRawData = TRUE;
    fill_depth([](S32 x, S32 y) { return (x > 495 && x < 520 && y > 495 && y < 520) ? S16{400} : S16{-1}; });
    nvi.bCursorActive = TRUE;
    nvi.nChartScale = 10;
    cursor(render_test::kLat, render_test::kLong);
    const SCALE_BAR_LENGTHS* bar = T_NAV_pGetScaleBarLengths(nvi.nChartScale);
    ASSERT_NE(bar, nullptr);
    meters = bar->nMeters;
    unitStep = (meters * U_NAV_u16ScalingMMPerKm(nvi.ptCenterMM.y)) >> 10;
    ASSERT_GT(unitStep, 0);
    // 800 pixels span less than 1000 m from this scale on.
    const S64 t = meters * 838860800LL;
    threshold = static_cast<S32>((t / 1000 + 1 + unitStep - 1) / unitStep);
    take_menu();
  }
  static void cursor(double lat, double lon) {
    db_float(FOURCC("ICTD"), static_cast<float>(lat));
    db_float(FOURCC("ICND"), static_cast<float>(lon));
  }
  S64 meters = 0;
  S64 unitStep = 0;
  S32 threshold = 0;
};

TEST_F(DeleteItemTest, BoundOfTheScaleTest) {
  // The bound itself, computed in 64 bits (the product exceeds 32 bits).
  ASSERT_GT(meters * 838860800LL, S64{0xFFFFFFFF});
  EXPECT_LT(meters * 838860800LL / (S64{threshold} * unitStep), 1000);
  EXPECT_GE(meters * 838860800LL / (S64{threshold - 1} * unitStep), 1000);

  // Coarser than the bound: the item keeps its state (not registered).
  nvi.nPixelsPerMMM = threshold - 1;
  render();
  EXPECT_TRUE(take_menu().empty());
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), FALSE);

  // On the bound: registered in the submenu and the floating menu.
  nvi.nPixelsPerMMM = threshold;
  render();
  const std::vector<MenuMsg> added = {
      {CMD_ID_REGISTER_MENU_ITEM, &MapWeaver, &Delete},
      {CMD_ID_REGISTER_FLOATING_MENU_ITEM, &MapWeaver, &Delete},
  };
  EXPECT_EQ(take_menu(), added);
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), TRUE);

  // Coarser again, cursor away: the item stays (nothing is tested).
  cursor(render_test::kLat + 0.2, render_test::kLong);
  nvi.nPixelsPerMMM = threshold - 1;
  render();
  EXPECT_TRUE(take_menu().empty());
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), TRUE);
}

TEST_F(DeleteItemTest, CircleOf64PixelsAndRemovalWhenTheCursorMoves) {
  nvi.nPixelsPerMMM = threshold * 4;
  render();
  ASSERT_EQ(T_NAV_bMWLDeleteMenuRegistered(), TRUE);
  ASSERT_EQ(take_menu().size(), 2u);
  // Not registered again while it holds.
  render();
  EXPECT_TRUE(take_menu().empty());
  T_NAV_vDeleteMWLData();
  ASSERT_EQ(g_deleted.size(), 1u);
  const S64 p = S64{threshold} * 4 * unitStep;
  EXPECT_DOUBLE_EQ(std::get<0>(g_deleted[0]), static_cast<double>(static_cast<float>(render_test::kLat)));
  EXPECT_DOUBLE_EQ(std::get<1>(g_deleted[0]), static_cast<double>(static_cast<float>(render_test::kLong)));
  EXPECT_DOUBLE_EQ(std::get<2>(g_deleted[0]), static_cast<double>(meters * 67108864LL / p));
  EXPECT_GT(std::get<2>(g_deleted[0]), 0.0);

  // Away from the points: both removed.
  cursor(render_test::kLat + 0.2, render_test::kLong);
  render();
  const std::vector<MenuMsg> removed = {
      {CMD_ID_UNREGISTER_MENU_ITEM, &MapWeaver, &Delete},
      {CMD_ID_UNREGISTER_FLOATING_MENU_ITEM, &MapWeaver, &Delete},
  };
  EXPECT_EQ(take_menu(), removed);
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), FALSE);
  render();
  EXPECT_TRUE(take_menu().empty());  // nothing more to remove

  // Back, then the cursor put away: removed again.
  cursor(render_test::kLat, render_test::kLong);
  render();
  EXPECT_EQ(take_menu().size(), 2u);
  nvi.bCursorActive = FALSE;
  render();
  EXPECT_EQ(take_menu(), removed);
}

// The cursor resting over the points for many frames: "Delete" goes in
// once, in the submenu and the floating menu, while its circle follows the
// cursor; away for many frames it goes out once. A rebuilt floating
// "MapWeaver" (it starts empty) gets the item once more, the submenu not.
TEST_F(DeleteItemTest, RegisteredOnceAndRemovedOnceOverManyFrames) {
  constexpr int kFrames = 60;  // six seconds of frames at 10 Hz
  const auto deletes = [] {
    std::vector<MenuMsg> out;
    for (const MenuMsg& m : take_menu())
      if (std::get<2>(m) == &Delete) out.push_back(m);
    return out;
  };
  const std::vector<MenuMsg> added = {
      {CMD_ID_REGISTER_MENU_ITEM, &MapWeaver, &Delete},
      {CMD_ID_REGISTER_FLOATING_MENU_ITEM, &MapWeaver, &Delete},
  };
  const std::vector<MenuMsg> removed = {
      {CMD_ID_UNREGISTER_MENU_ITEM, &MapWeaver, &Delete},
      {CMD_ID_UNREGISTER_FLOATING_MENU_ITEM, &MapWeaver, &Delete},
  };
  const std::vector<MenuMsg> floating = {{CMD_ID_REGISTER_FLOATING_MENU_ITEM, &MapWeaver, &Delete}};
  nvi.nPixelsPerMMM = threshold * 4;
  for (int frame = 0; frame < kFrames; ++frame) render();
  EXPECT_EQ(deletes(), added);
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), TRUE);

  // The cursor moves a little and rests again, still over the points: no
  // message, and the delete action takes the new circle.
  const double lat = render_test::kLat + 0.00001;
  cursor(lat, render_test::kLong);
  for (int frame = 0; frame < kFrames; ++frame) render();
  EXPECT_TRUE(deletes().empty());
  T_NAV_vDeleteMWLData();
  ASSERT_EQ(g_deleted.size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<0>(g_deleted[0]), static_cast<double>(static_cast<float>(lat)));

  // The right pane's floating "MapWeaver" built anew: the item once more
  // in it, then nothing again.
  T_NAV_vRegisterMWLRighChartFloatingMenus();
  ASSERT_TRUE(deletes().empty()) << "the build itself adds no \"Delete\"";
  for (int frame = 0; frame < kFrames; ++frame) render();
  EXPECT_EQ(deletes(), floating);

  // Away from the points: out once.
  cursor(render_test::kLat + 0.2, render_test::kLong);
  for (int frame = 0; frame < kFrames; ++frame) render();
  EXPECT_EQ(deletes(), removed);
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), FALSE);

  // A build while the item is out adds nothing; back over the points, in
  // once again.
  T_NAV_vRegisterMWLRighChartFloatingMenus();
  for (int frame = 0; frame < kFrames; ++frame) render();
  EXPECT_TRUE(deletes().empty());
  cursor(render_test::kLat, render_test::kLong);
  for (int frame = 0; frame < kFrames; ++frame) render();
  EXPECT_EQ(deletes(), added);
}

// A map (not raw points) offers no "Delete".
TEST_F(DeleteItemTest, GeneratedMapOffersNoDelete) {
  MWShmGrid.bSurfaceIsRawData = FALSE;
  nvi.nPixelsPerMMM = threshold * 4;
  render();
  EXPECT_TRUE(take_menu().empty());
  EXPECT_EQ(T_NAV_bMWLDeleteMenuRegistered(), FALSE);
}

// ---- The colour bar answer and the rebuilds ----

TEST_F(ChartOverlayTest, ColourBarWillBeDrawn) {
  const struct {
    S32 main, right;
    U32 sact;
    bool shown;
    BOOLEAN expected;
  } cases[] = {
      {0, 0, 0, true, FALSE},  {15, 0, 0, true, TRUE},   {0, 1, 0, true, TRUE},
      {15, 0, 100, true, FALSE}, {15, 0, 0, false, FALSE}, {0, 15, 99, true, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.main << " " << c.right << " " << c.sact << " " << c.shown);
    db_bool(FOURCC("SACH"), c.shown);
    cache("SACT", 100);
    render();  // fetches the shown flag, draws nothing
    cache("SACT", c.sact);
    s_s32hasMapWeaverOnChartImageMain.store(c.main);
    s_s32hasMapWeaverOnChartImageRight.store(c.right);
    EXPECT_EQ(T_NAV_bWillRenderMWLColorBar(), c.expected);
  }
}

TEST_F(ChartOverlayTest, RebuildZeroesTheFourSequenceNumbersAtTheNextFrame) {
  cache("SABL", 1);
  cache("SABR", 1);
  render(TRUE);
  render(FALSE);
  ASSERT_NE(MapWeaverRenderingOverlay.u32SequencyNoLast, 0u);
  ASSERT_NE(BTRenderingOverlay.u32SequencyNoLast, 0u);
  ASSERT_NE(MapWeaverRenderingOverlayRight.u32SequencyNoLast, 0u);
  ASSERT_NE(BTRenderingOverlayRight.u32SequencyNoLast, 0u);
  (void)T_NAV_bTakeMWLSettingUpdated();

  // Without a redraw only the flags go up.
  T_NAV_vLiveMapRegenerate(FALSE);
  EXPECT_TRUE(flag(FOURCC("CALL")));
  EXPECT_TRUE(flag(FOURCC("CACD")));
  EXPECT_EQ(T_NAV_bTakeMWLSettingUpdated(), TRUE);
  cache("SACT", 100);
  cache("SABL", 0);
  render();
  EXPECT_NE(MapWeaverRenderingOverlay.u32SequencyNoLast, 0u);

  db_bool(FOURCC("CALL"), false);
  db_bool(FOURCC("CACD"), false);
  T_NAV_vRebuildMWLOverlays();
  EXPECT_TRUE(flag(FOURCC("CALL")));
  EXPECT_TRUE(flag(FOURCC("CACD")));
  EXPECT_EQ(T_NAV_bTakeMWLSettingUpdated(), TRUE);
  render();  // nothing wanted: the numbers are still zeroed
  EXPECT_EQ(MapWeaverRenderingOverlay.u32SequencyNoLast, 0u);
  EXPECT_EQ(BTRenderingOverlay.u32SequencyNoLast, 0u);
  EXPECT_EQ(MapWeaverRenderingOverlayRight.u32SequencyNoLast, 0u);
  EXPECT_EQ(BTRenderingOverlayRight.u32SequencyNoLast, 0u);
}

// The chart image under the map is drawn again for every frame: a frame
// whose map and view did not change (its samples kept) draws what the first
// drew; one after a step of the gridder shows the step as a pane drawn from
// nothing does; at 30° with both pictures half opaque. Without contour
// lines: a step redraws the lines of the cells it changed only, which a
// picture drawn from nothing need not match at their ends.
TEST_F(ChartOverlayTest, ARepeatedFrameDrawsTheFirstAndAFrameAfterAStepShowsTheStep) {
  cache("SACL", 0);
  cache("SACT", 50);
  cache("SABL", 1);
  cache("SAHL", 50);
  nvi.RotContext.AngleRad = 30.0 * M_PI / 180.0;
  nvi.nChartRotation = 30;
  fill_depth([](S32 x, S32 y) { return static_cast<S16>(200 + x / 3 + y / 5); });
  fill_bt([](S32 x, S32 y) { return static_cast<S16>((x / 7 + y / 11) % 80); });
  step(2);
  render();
  const std::vector<COLOR> first = pixels;
  ASSERT_GT(std::count_if(first.begin(), first.end(), [](COLOR c) { return c != kBack; }), kW * kH / 2);
  for (int frame = 0; frame < 2; ++frame) {
    clear();
    render();
    ASSERT_EQ(pixels, first) << "frame " << frame;
  }
  // One sub-tile deeper, bottom type and depth.
  for (S32 x = 480; x < 540; ++x) {
    for (S32 y = 480; y < 540; ++y) {
      depth_array()[x][y] = 1500;
      bt_array()[x][y] = 75;
    }
  }
  set_last(480, 540, 480, 540);
  step(1);
  clear();
  render();
  const std::vector<COLOR> after = pixels;
  EXPECT_NE(after, first);
  // The same map drawn into a pane set up again from nothing.
  T_NAV_vResetRenderMWLForTests();
  clear();
  render();
  EXPECT_EQ(after, pixels);
}

}  // namespace chart_overlay_test
