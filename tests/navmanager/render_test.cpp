// The manager window's drawing at the view origins 0 and 160: the row frame,
// the scroll thumb, names cut at 232 pixels, rows whose icon number lies
// beyond the icon table, the rectangle, centre and items the pop-up chart
// gets, the level "INCN" of the preview, the cut of a body chain that links
// back, and the fall-back when the browsed group left the tree.
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "manager_env.h"
#include "unit/t_info.h"

namespace render_test {
namespace {

using manager_env::g_chartCalls;
using manager_env::ManagerTest;
namespace g = t_nav_group;

constexpr S32 kW = 800;
constexpr S32 kH = 480;

class Render : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    pixels_.assign(static_cast<size_t>(kW * kH), 0x1234);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    ManagerTest::TearDown();
  }
  // Distinct colours: entry i.
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  void draw() {
    WINDOW_SPECIFICATION window{};
    window.currentLayer = CHART_VIEW_PRIORITY;
    T_NAV_GROUP_vRender(&bitmap_, &window);
    lastWindow_ = window;
  }
  // The views' left origin 160: data boxes on a chart view with one readout.
  static void origin_160() {
    H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SDBO"), DATA_BOXES_ON, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("IDEP"), 5.0f, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FOURCC("SIS1"), FOURCC("IDEP"), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
    ASSERT_EQ(T_INFO_u32XOrigin(), 160u);
  }
  // A group under the root with the waypoints, opened, the first row highlighted.
  U16 open_with(std::initializer_list<const char*> names, std::vector<U16>* ids = nullptr) {
    char name[12];
    std::snprintf(name, sizeof name, "G%d", ++groups_ % 1000);
    const U16 grp = group(name, root_);
    for (const char* n : names) {
      const U16 id = wp(n);
      link(grp, id);
      if (ids != nullptr) ids->push_back(id);
    }
    EXPECT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
    T_NAV_GROUP_vSetup();
    return grp;
  }
  // True when the text drawn at the anchor on a blank copy of the band
  // equals what the window drew there (the band: y - 6 .. y + 16, x0 .. x1).
  bool text_at(S32 x, S32 y, S32 x1, const char* text, U32 background) {
    std::vector<COLOR> copy = pixels_;
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(copy.data()));
    for (S32 yy = y - 6; yy <= y + 16; ++yy)
      for (S32 xx = x; xx < x1; ++xx) copy[static_cast<size_t>((kH - 1 - yy) * kW + xx)] = entry(background);
    POINT a{x, y};
    G_STRING_vPut(&b, entry(35), &a, myriad_pro_size17_font_def_ptr, reinterpret_cast<const BYTE*>(text));
    for (S32 yy = y - 6; yy <= y + 16; ++yy)
      for (S32 xx = x; xx < x1; ++xx)
        if (copy[static_cast<size_t>((kH - 1 - yy) * kW + xx)] != at(xx, yy)) return false;
    return true;
  }

  int groups_ = 0;
  std::vector<COLOR> saved_;
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
  WINDOW_SPECIFICATION lastWindow_{};
};

TEST_F(Render, NothingIsDrawnWhileAsleep) {
  draw();
  for (COLOR c : pixels_) ASSERT_EQ(c, 0x1234);
}

TEST_F(Render, RowZeroFrameAndPreviewRectangleAtBothOrigins) {
  struct Case {
    bool origin160;
    S32 frameX;
    U32 frameW;
    S32 left;
    S32 right;
  };
  for (const Case& c : {Case{false, 2, 391, 421, 778}, Case{true, 160, 313, 501, 778}}) {
    SCOPED_TRACE(c.origin160);
    if (c.origin160) origin_160();
    g::vResetForTests();
    g_chartCalls.clear();
    const std::vector<U16> none;
    open_with({"A", "B"});
    draw();
    // The outer frame of row 0: its bottom edge and both sides.
    for (S32 x = c.frameX; x < c.frameX + static_cast<S32>(c.frameW); ++x) ASSERT_EQ(at(x, 290), entry(241)) << x;
    EXPECT_NE(at(c.frameX + static_cast<S32>(c.frameW), 290), entry(241));
    EXPECT_EQ(at(c.frameX, 330), entry(241));
    EXPECT_NE(at(c.frameX, 331), entry(241));
    EXPECT_EQ(at(c.frameX + static_cast<S32>(c.frameW) - 1, 330), entry(241));
    ASSERT_EQ(g_chartCalls.size(), 1u);
    const WINDOW_LOCATION w = g_chartCalls[0].window;
    EXPECT_EQ(w.s32ClipLeft, c.left);
    EXPECT_EQ(w.s32ClipRight, c.right);
    EXPECT_EQ(w.s32ClipBottom, 278);
    EXPECT_EQ(w.s32ClipTop, 418);
    EXPECT_EQ(g_chartCalls[0].layer, NAV_GROUP_MAIN_LAYER);
    EXPECT_EQ(lastWindow_.drawWindow.s32ClipLeft, c.left);
    // The 2-pixel black frame around the preview.
    EXPECT_EQ(at(c.left - 2, 300), entry(32));
    EXPECT_EQ(at(c.left - 1, 300), entry(32));
    // The title and the rows' names.
    EXPECT_TRUE(text_at(c.frameX + 64, 42 + 262, c.frameX + 200, "A", 237));
    EXPECT_TRUE(text_at(c.frameX + 64, 42 + 262 - 41, c.frameX + 200, "B", 237));
  }
}

TEST_F(Render, ScrollThumbIsAtLeastFivePixelsAndNeverAboveItsTrack) {
  // The track: x 393 at origin 0, y 83 .. 331 (249 pixels).
  struct Case {
    int items;
    int child;
  };
  for (const Case& c : {Case{7, 0}, Case{7, 6}, Case{100, 0}, Case{100, 99}, Case{3000 / 12, 130}}) {
    SCOPED_TRACE(std::to_string(c.items) + "/" + std::to_string(c.child));
    g::vResetForTests();
    char gname[12];
    std::snprintf(gname, sizeof gname, "T%d", c.items * 1000 + c.child);
    const U16 grp = group(gname, root_);
    std::vector<U16> ids;
    for (int i = 0; i < c.items; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "W%04d", i % 10000);
      ids.push_back(wp(n));
      link(grp, ids.back());
    }
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
    T_NAV_GROUP_vSetup();
    T_NAV_GROUP_bEnterGroup(grp, ids[c.child]);
    draw();
    S32 low = 1000;
    S32 high = -1;
    for (S32 y = 0; y < kH; ++y) {
      const COLOR p = at(395, y);
      if (p == entry(240) || p == entry(241) || p == entry(242)) {
        low = std::min(low, y);
        high = std::max(high, y);
      }
    }
    ASSERT_GE(high, 0);
    // The path bar's two lines cross the track's lowest two rows (y 83, 84):
    // a thumb at the bottom shows from 85.
    const S32 bottom = low == 85 ? 83 : low;
    EXPECT_GE(high - bottom + 1, 5);
    EXPECT_GE(low, 85);
    EXPECT_LE(high, 331);
    for (S32 y = 85; y <= 331; ++y) {
      const COLOR p = at(395, y);
      EXPECT_TRUE(p == entry(239) || p == entry(240) || p == entry(241) || p == entry(242)) << y;
    }
    T_NAV_GROUP_vReset(0);
    for (U16 id : ids) T_NAV_bDeleteWaypoint(id, TRUE);
  }
}

TEST_F(Render, NamesFromTwoHundredThirtyTwoPixelsAreCutToNineCharactersAndDots) {
  // Names of the route table (20 bytes) whose widths lie either side of 232.
  std::string at232;
  std::string at231;
  const char letters[] = "WMmwHNUOil.";
  for (int len = 8; len <= 19 && (at232.empty() || at231.empty()); ++len) {
    for (int k = 0; k < 4000 && (at232.empty() || at231.empty()); ++k) {
      std::string s;
      int v = k;
      for (int i = 0; i < len; ++i) {
        s += letters[v % 11];
        v = v / 11 + i * 7 + len;
      }
      const U32 wdt = G_STRING_u32GetWidth(myriad_pro_size17_font_def_ptr, reinterpret_cast<const BYTE*>(s.c_str()));
      if (wdt == 232 && at232.empty()) at232 = s;
      if (wdt == 231 && at231.empty()) at231 = s;
    }
  }
  ASSERT_FALSE(at232.empty());
  ASSERT_FALSE(at231.empty());
  const U16 grp = group("N", root_);
  const U16 r232 = route(at232.c_str(), false, {});
  const U16 r231 = route(at231.c_str(), false, {});
  link(grp, r232);
  link(grp, r231);
  ROUTE_vSetCount(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r232)], 0);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  T_NAV_GROUP_vSetup();
  draw();
  int row232 = g::s_u16ShowItemIDs[0] == r232 ? 0 : 1;
  const std::string cut = at232.substr(0, 9) + "...";
  EXPECT_TRUE(text_at(66, 42 + 262 - 41 * row232, 340, cut.c_str(), 237));
  EXPECT_TRUE(text_at(66, 42 + 262 - 41 * (1 - row232), 340, at231.c_str(), 237));
}

TEST_F(Render, AnIconNumberBeyondTheTableDrawsNoIcon) {
  std::vector<U16> ids;
  open_with({"A", "B"}, &ids);
  // Row 1's icon place left of its separator: the window's background unless
  // an icon is drawn there.
  const auto icon_drawn = [&] {
    bool drawn = false;
    for (S32 y = 42 + 249 - 41; y < 42 + 247 - 41 + 24; ++y)
      for (S32 x = 2; x < 12; ++x) drawn = drawn || at(x, y) != entry(237);
    return drawn;
  };
  const struct {
    U32 icon;
    bool drawn;
  } cases[] = {{0, true}, {NAV_ICON_COUNT - 1, true}, {NAV_ICON_COUNT, false}, {NAV_ICON_COUNT + 1, false}, {255, false}};
  for (const auto& c : cases) {
    T_NAV_pWaypointTable()[ids[1]].u8Icon = static_cast<U8>(c.icon);
    draw();
    EXPECT_EQ(icon_drawn(), c.drawn) << "icon " << c.icon;
  }
}

TEST_F(Render, PreviewCentreItemsAndLevelByTheHighlightedKind) {
  const U16 grp = group("P", root_);
  const U16 a = wp("A", 1000, 5000);
  const U16 b = wp("B", 2000, 5100);
  const U16 sub = group("SUB", grp);
  const U16 c = wp("C", 4000, 9000);
  link(sub, c);
  link(sub, a);
  const U16 r = route("R", false, {a, b});
  const U16 t = track(4);
  T_NAV_pTrackHeaderTable()[4].ptFirst = POINT{777, 888};
  for (U16 id : {a, b, r, t}) link(grp, id);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  T_NAV_GROUP_vSetup();
  // A to Z: A, B, R, SUB, T04.
  ASSERT_EQ(list(), (std::vector<U16>{a, b, r, sub, t}));
  struct Case {
    int row;
    std::vector<U16> items;
    POINT centre;
    S32 level;
  };
  const Case cases[] = {
      {0, {a}, {1000, 5000}, 16},
      {2, {r}, {1500, 5050}, 0},
      {3, {c, a}, {2500, 7000}, 0},
      {4, {t}, {777, 888}, 15},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    g::s_u16HighlightIndex = static_cast<U16>(k.row);
    T_NAV_GROUP_vComputeChartScale();
    g_chartCalls.clear();
    draw();
    ASSERT_EQ(g_chartCalls.size(), 1u);
    EXPECT_EQ(g_chartCalls[0].items, k.items);
    EXPECT_EQ(g_chartCalls[0].centre.x, k.centre.x);
    EXPECT_EQ(g_chartCalls[0].centre.y, k.centre.y);
    if (k.level != 0) {
      EXPECT_EQ(s32("INCN"), k.level);
    }
  }
  // No highlight: no items, the centre kept.
  g::s_u16HighlightIndex = 0xFFFF;
  g_chartCalls.clear();
  draw();
  ASSERT_EQ(g_chartCalls.size(), 1u);
  EXPECT_TRUE(g_chartCalls[0].items.empty());
  EXPECT_EQ(g_chartCalls[0].centre.x, 777);
}

TEST_F(Render, LevelOfTheGroupPreview) {
  struct Case {
    const char* what;
    std::vector<POINT> points;  // waypoints; empty: a route and a track only
    S32 level;
  };
  const Case cases[] = {
      {"one position", {{5000, 5000}, {5000, 5000}}, 8},
      {"1000 m by 100 m", {{0, 0}, {1000, 100}}, 14},
      {"999 m by 99 m", {{0, 0}, {999, 99}}, 14},
      {"2000 m by 200 m", {{0, 0}, {2000, 200}}, 15},
      {"whole world", {{-20000000, -15000000}, {20000000, 15000000}}, 25},
      {"routes and tracks only", {}, 8},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g::vResetForTests();
    H_DATABASE_bUpdateValueS32(FOURCC("INCN"), 99, P_NORMAL);
    const U16 grp = group(c.what, root_);
    const U16 holder = group("holder", grp);
    for (const POINT& p : c.points) {
      char name[16];
      std::snprintf(name, sizeof name, "p%d", ++n % 1000);
      link(holder, wp(name, p.x, p.y));
    }
    if (c.points.empty()) {
      link(holder, route("rt", false, {}));
      link(holder, track(7));
    }
    T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
    g::positionChartCenter = POINT{42, 43};
    T_NAV_GROUP_vComputeChartScale();
    EXPECT_EQ(s32("INCN"), c.level);
    if (c.points.empty()) {
      POINT centre{42, 43};
      g::T_NAV_GROUP_vComputeCenterPosition(&centre, nullptr, nullptr);
      EXPECT_EQ(centre.x, 42);
      EXPECT_EQ(g::s_u16ShowGroupListCount, 2);
    }
  }
}

TEST_F(Render, ABodyLinkingBackIsCutStoredAndBothAreReadNextTime) {
  const U16 grp = group("loop", root_);
  const U16 holder = group("holder", grp);
  std::vector<U16> ids;
  for (int i = 0; i < 14; ++i) {
    ids.push_back(wp("x", 100 * i, 0));
    link(holder, ids.back());
  }
  const std::vector<U16> chainBodies = bodies(holder);
  ASSERT_EQ(chainBodies.size(), 2u);
  slot(chainBodies[1]).body.u16NextIndex = chainBodies[0];
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  // The first computation took the first body only and cut the link.
  EXPECT_EQ(g::s_u16ShowGroupListCount, 12);
  EXPECT_EQ(slot(chainBodies[1]).body.u16NextIndex, 0xFFFF);
  T_NAV_GROUP_vComputeChartScale();
  EXPECT_EQ(g::s_u16ShowGroupListCount, 14);
  // A group that holds itself is taken once.
  slot(chainBodies[1]).body.u16Item[5] = holder;
  T_NAV_GROUP_vComputeChartScale();
  EXPECT_EQ(g::s_u16ShowGroupListCount, 14);
}

TEST_F(Render, ABrowsedGroupCutOffFromTheRootFallsBackToTheDefaultGroup) {
  const U16 home = group("Lakes", root_);
  const U16 lost = group("Lost", home);
  link(lost, wp("L"));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(home));
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_bEnterGroup(lost, 0xFFFF);
  // The parent chain now loops between the two groups and never reaches the root.
  slot(home).header.u16ParentIndex = lost;
  slot(lost).header.u16ParentIndex = home;
  draw();
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root_);
  slot(home).header.u16ParentIndex = root_;
  slot(lost).header.u16ParentIndex = home;
  T_NAV_GROUP_bEnterGroup(lost, 0xFFFF);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(home));
  slot(lost).header.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_FREE, FALSE, FALSE);
  g::s_InputState = STATE_OPTIONS_MENU;
  draw();
  EXPECT_EQ(g::s_u16CurrentGroupID, home);
  EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
}

}  // namespace
}  // namespace render_test
