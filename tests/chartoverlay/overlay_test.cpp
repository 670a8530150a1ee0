// The whole navigation overlay of a chart pane: which saved routes it draws,
// the highlighted route under the cursor, saved and current tracks and the
// boat in point-of-sale demo mode, the north arrow and its orientation label
// in each view, and the locks it holds while it reads the navigation data.
#include "chartoverlay/t_nav_overlay.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "assets/images.h"
#include "chart/u_chart_generic.h"
#include "chartoverlay/t_nav_boat.h"
#include "graphics/g_icon.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/nv_math.h"
#include "nmea/ais/t_nmea_ais.h"
#include "chartoverlay/t_nav_ais_draw.h"
#include "chartoverlay/t_nav_proximity.h"
#include "chartoverlay/t_nav_waypoint_draw.h"
#include "chart/t_chart_view.h"
#include "route_draw_env.h"
#include "runtime/svc_clock.h"
#include "runtime/u_wstring.h"
#include "ui/u_view.h"

namespace route_draw_test {
namespace {

// The owners of the navigation data and AIS pool mutexes when a hook ran.
struct LOCK_SEEN {
  TASK navData;
  TASK aisData;
};
std::vector<LOCK_SEEN> g_overlayLocksSeen;

void overlay_test_name_with_locks(BITMAP* b, COLOR colour, POINT* pAnchor, const FONT_DEF* pFont, BYTE* pString) {
  g_overlayLocksSeen.push_back(LOCK_SEEN{L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), L_MUTEX_GetOwnerTaskID(RES_AIS_DATA)});
  record_name(b, colour, pAnchor, pFont, pString);
}

class Overlay : public RouteDrawTest {
 protected:
  void SetUp() override {
    RouteDrawTest::SetUp();
    T_NAV_NVRAM_vInit();
    std::memset(T_NAV_pTrackHeaderTable(), 0, sizeof(TRACK_HEADER) * NAV_TRACKS);
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrackPtr()->header);
    U_CHART_GENERIC_vSetPOSMode(FALSE);
    g_overlayLocksSeen.clear();
    expectedPixels_.assign(pixels_.size(), kBackground);
    G_BUFFERS_pCreateBitmap(kW, kH, &expectedBitmap_, reinterpret_cast<const U32*>(expectedPixels_.data()));
    T_NMEA_vAisResetForTest();
    // The boat far outside the pane and no cursor: it draws nothing.
    view_.ptBoatMM = at(5000, 5000);
    set_s32("CVEW", 1);
  }
  void TearDown() override {
    T_NMEA_vAisResetForTest();
    U_CHART_GENERIC_vSetPOSMode(FALSE);
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrackPtr()->header);
    std::memset(T_NAV_pTrackHeaderTable(), 0, sizeof(TRACK_HEADER) * NAV_TRACKS);
    RouteDrawTest::TearDown();
  }

  // Saved route `slot` from waypoint 2 x slot to 2 x slot + 1, a level line
  // at y offset dy from x -60 to 60.
  void saved_route(U32 slot, S32 dy) {
    const U16 a = static_cast<U16>(2 * slot), b = static_cast<U16>(2 * slot + 1);
    put_waypoint(a, -60, dy);
    put_waypoint(b, 60, dy);
    store_route(slot, route_of({a, b}));
  }
  // The level lines drawn at pane row y, in the colour.
  static int lines_at(const std::vector<LINE>& lines, S32 y, U32 colour) {
    int n = 0;
    for (const LINE& l : lines) n += (l.from.y == y && l.to.y == y && l.colour == colour) ? 1 : 0;
    return n;
  }
  // A saved track in the store, a level line at y offset dy.
  U16 saved_track(S32 dy, U32 colour) {
    auto t = std::make_unique<TRACK>();
    U_NAV_vAddTrackPoint(t.get(), at(-50, dy), 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), at(50, dy), 0, FALSE);
    const U16 slot = T_NAV_nAddTrack(t.get(), 1750000000u, nullptr, FALSE);
    EXPECT_NE(slot, 0xFFFF);
    EXPECT_TRUE(T_NAV_bSetTrackStyle(slot, TRACK_STYLE_THIN_LINE));
    EXPECT_TRUE(T_NAV_bSetTrackColor(slot, colour));
    return slot;
  }
  static void set_float(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void draw(BOOLEAN cursorPane = TRUE, BOOLEAN leftPane = FALSE) {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    T_NAV_vDrawChartOverlay(&view_, cursorPane, leftPane);
  }
  // The pane's view drawing into the expected picture (its kit context too).
  NAV_VIEW_INFO expected_view() {
    NAV_VIEW_INFO v = view_;
    v.pBitmap = &expectedBitmap_;
    EXPECT_EQ(gr_InitGC(&v.GrContext, kW, kH, expectedPixels_.data()), VENDOR_OK);
    return v;
  }
  int differences() const {
    int n = 0;
    for (size_t i = 0; i < pixels_.size(); ++i) n += pixels_[i] != expectedPixels_[i] ? 1 : 0;
    return n;
  }
  std::vector<COLOR> expectedPixels_;
  BITMAP expectedBitmap_{};
};

constexpr U32 kSavedRouteColour = GR_DIRECT_COLOR | T_NAV_SAVED_ROUTE_RGB;

// With no route travelled every one of the 50 slots is drawn in slot order;
// the travelled one never as a saved route, a hidden or empty one never.
TEST_F(Overlay, EveryVisibleSavedRouteButTheTravelledOne) {
  for (U32 slot = 0; slot < NAV_ROUTES; ++slot) saved_route(slot, -75 + 3 * static_cast<S32>(slot));
  const struct {
    S32 travelled;
    std::vector<U32> absent;
  } cases[] = {{-1, {}}, {0, {0}}, {7, {7}}, {49, {49}}, {50, {}}};
  size_t labelsPerRoute = 0;
  for (const auto& c : cases) {
    set_s32("CCRT", c.travelled);
    GR_PEN_RECORD record;
    draw();
    const std::vector<LINE> lines = lines_of(record);
    for (U32 slot = 0; slot < NAV_ROUTES; ++slot) {
      const bool absent = std::find(c.absent.begin(), c.absent.end(), slot) != c.absent.end();
      EXPECT_EQ(lines_at(lines, kCentrePx.y - 75 + 3 * static_cast<S32>(slot), kSavedRouteColour), absent ? 0 : 1)
          << "CCRT " << c.travelled << " slot " << slot;
    }
    // One label per route drawn (each drawn as often as the first case's).
    const size_t labels = static_cast<size_t>(
        std::count_if(g_names.begin(), g_names.end(), [](const NAME_CALL& n) { return n.text == "RTE"; }));
    if (c.travelled == -1) labelsPerRoute = labels / NAV_ROUTES;
    ASSERT_GT(labelsPerRoute, 0u);
    EXPECT_EQ(labels, labelsPerRoute * (NAV_ROUTES - c.absent.size())) << c.travelled;
    g_names.clear();
  }
  // Hidden and empty routes are not candidates.
  set_s32("CCRT", -1);
  T_NAV_pGetRoute(3)->u32CountBits |= ROUTE_HIDE_BIT;
  ROUTE_vSetCount(*T_NAV_pGetRoute(4), 0);
  GR_PEN_RECORD record;
  draw();
  const std::vector<LINE> lines = lines_of(record);
  EXPECT_EQ(lines_at(lines, kCentrePx.y - 75 + 9, kSavedRouteColour), 0);
  EXPECT_EQ(lines_at(lines, kCentrePx.y - 75 + 12, kSavedRouteColour), 0);
  EXPECT_EQ(lines_at(lines, kCentrePx.y - 75 + 15, kSavedRouteColour), 1);
}

// The route that starts at the waypoint under the cursor is drawn once more,
// highlighted, on top of the saved routes; not while "CCRT" is 50, not for a
// hidden route, not without a waypoint under the cursor.
TEST_F(Overlay, RouteUnderTheCursorIsDrawnAgainHighlighted) {
  saved_route(2, 10);
  saved_route(5, -10);
  const U32 highlighted = direct(36);
  const struct {
    S32 cursor;
    S32 travelled;
    bool hide;
    int expected;
  } cases[] = {
      {4, -1, false, 1},       // waypoint 4 starts route 2
      {5, -1, false, 0},       // waypoint 5 ends it
      {0xFFFF, -1, false, 0},  // no waypoint under the cursor
      {4, 50, false, 0},       // "CCRT" 50 draws no highlighted route
      {4, 7, false, 1},        // another travelled slot does not matter
      {4, -1, true, 0},        // a hidden route is not drawn at all
  };
  for (const auto& c : cases) {
    set_s32("ICWP", c.cursor);
    set_s32("CCRT", c.travelled);
    if (c.hide) T_NAV_pGetRoute(2)->u32CountBits |= ROUTE_HIDE_BIT;
    GR_PEN_RECORD record;
    draw();
    const std::vector<LINE> lines = lines_of(record);
    EXPECT_EQ(lines_at(lines, kCentrePx.y + 10, highlighted), c.expected) << c.cursor << " " << c.travelled;
    EXPECT_EQ(lines_at(lines, kCentrePx.y + 10, kSavedRouteColour), c.hide ? 0 : 1) << c.cursor;
    EXPECT_EQ(lines_at(lines, kCentrePx.y - 10, highlighted), 0);
    if (c.expected == 1) {
      // The highlighted copy comes after every saved route.
      const auto first = std::find_if(lines.begin(), lines.end(), [&](const LINE& l) { return l.colour == highlighted; });
      const auto lastSaved =
          std::find_if(lines.rbegin(), lines.rend(), [&](const LINE& l) { return l.colour == kSavedRouteColour; });
      EXPECT_GT(first - lines.begin(), lines.rend() - lastSaved - 1);
    }
    T_NAV_pGetRoute(2)->u32CountBits &= ~ROUTE_HIDE_BIT;
  }
}

// Saved tracks are drawn one after the other from the one saved-track
// buffer, each in its own colour; the current track after them; in point-
// of-sale demo mode neither, and no boat.
TEST_F(Overlay, SavedAndCurrentTracksAndTheBoatUnlessPointOfSale) {
  const U16 first = saved_track(20, 3);
  const U16 second = saved_track(-20, 6);
  ASSERT_NE(first, second);
  set_u32("SNCP", TRACK_STYLE_THIN_LINE);
  set_u32("SNCC", 9);
  TRACK* current = T_NAV_pGetCurrentTrackPtr();
  U_NAV_vAddTrackPoint(current, at(-50, 40), 0, FALSE);
  U_NAV_vAddTrackPoint(current, at(50, 40), 0, FALSE);
  view_.ptBoatMM = at(0, -60);
  set_float("ISOG", 0.0f);

  GR_PEN_RECORD record;
  draw();
  std::vector<LINE> lines = lines_of(record);
  const auto row = [&](S32 y, U32 colour) { return lines_at(lines, kCentrePx.y + y, colour); };
  EXPECT_EQ(row(20, 3u), 1) << "first saved track";
  EXPECT_EQ(row(-20, 6u), 1) << "second saved track, not the first one's points again";
  EXPECT_EQ(row(20, 6u) + row(-20, 3u), 0);
  EXPECT_GE(row(40, 9u), 1) << "the current track";
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_STATIC_TRACK), 0) << "the saved-track buffer is released";
  const int boatPixels = count_colour(kBackground);
  ASSERT_LT(boatPixels, kW * kH) << "something is drawn";

  // The saved tracks alone.
  GR_PEN_RECORD alone;
  T_NAV_vRenderSavedTracks(&view_, FALSE);
  lines = lines_of(alone);
  EXPECT_EQ(row(20, 3u), 1);
  EXPECT_EQ(row(-20, 6u), 1);
  EXPECT_EQ(row(40, 9u), 0);

  // Point of sale: nothing of the tracks or the boat.
  set_u32("CCST", STATE_POINT_OF_SALE);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  ASSERT_TRUE(U_CHART_GENERIC_bIsPOSMode());
  GR_PEN_RECORD pos;
  draw();
  EXPECT_TRUE(pos.lines().empty());
  EXPECT_EQ(count_colour(kBackground), kW * kH) << "no boat";
  GR_PEN_RECORD posAlone;
  T_NAV_vRenderSavedTracks(&view_, FALSE);
  EXPECT_TRUE(posAlone.calls().empty());
}

// The north arrow box and the orientation label, drawn on a second bitmap as
// the box and the label's anchor say, against the overlay's picture.
class OverlayLabel : public Overlay {
 protected:
  void SetUp() override {
    Overlay::SetUp();
    set_bool("SNUP", TRUE);
  }
  // The expected picture: the box and, unless null, the label at its anchor.
  void expect(const char* label, S32 view, S32 clipLeft) {
    std::fill(expectedPixels_.begin(), expectedPixels_.end(), kBackground);
    expectedBitmap_.s32ClipLeft = clipLeft;
    NAV_VIEW_INFO v = view_;
    v.pBitmap = &expectedBitmap_;
    T_NAV_vRenderNupArrow(&v);
    if (label == nullptr) return;
    const S32 boxW = static_cast<S32>(G_ICON_u32GetWidth(&NupBox)), boxH = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
    const S32 arrowW = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
    POINT at{view_.nWindowWidth + (view == 59 ? 0 : clipLeft) - boxW - arrowW / 2 - 4, boxH / 2 + 19};
    if (view == 41 || view == 48) at.y += 86;
    G_STRING_vPut(&expectedBitmap_, entry_colour(35), &at, myriad_pro_bold_size14_font_def_ptr,
                  reinterpret_cast<const BYTE*>(label));
  }
};

TEST_F(OverlayLabel, TextByOrientationAndHeading) {
  const struct {
    U32 scor;
    bool heading;
    const char* label;
  } cases[] = {{0, false, "N-up"}, {1, true, "H-up"}, {1, false, "COG"}, {2, true, "C-up"},
               {3, true, nullptr}, {4, false, nullptr}};
  for (const auto& c : cases) {
    set_u32("SCOR", c.scor);
    // An invalid heading: one that has expired.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDC"), 90.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      c.heading ? DB_NEVER_EXPIRES : 1);
    if (!c.heading) svc_clock::advance_ms(2000);
    draw();
    expect(c.label, 1, 0);
    EXPECT_EQ(differences(), 0) << c.scor << " " << c.heading;
    EXPECT_STREQ(T_NAV_pcOrientationLabel(c.scor, c.heading ? TRUE : FALSE), c.label);
  }
  // The comparison tells the labels apart.
  expect("N-up", 1, 0);
  const std::vector<COLOR> northUp = expectedPixels_;
  expect("C-up", 1, 0);
  EXPECT_NE(northUp, expectedPixels_);
  expect(nullptr, 1, 0);
  EXPECT_NE(northUp, expectedPixels_);
}

// The label's place: 86 pixels up in the instrument views, the clip left
// left out in view 59.
TEST_F(OverlayLabel, AnchorByView) {
  set_u32("SCOR", 0);
  view_.nWindowWidth = 160;
  bitmap_.s32ClipLeft = 20;
  for (const S32 view : {1, 41, 48, 59, 40, 47}) {
    set_s32("CVEW", view);
    draw();
    expect("N-up", view, 20);
    EXPECT_EQ(differences(), 0) << "view " << view;
  }
}

// In the chart-plus-chart views the left pane has neither arrow nor label;
// the right pane has both, as have both panes of any other view; "SNUP" off
// draws neither.
TEST_F(OverlayLabel, ChartPlusChartLeftPaneHasNoArrow) {
  set_u32("SCOR", 2);
  const struct {
    S32 view;
    BOOLEAN leftPane;
    BOOLEAN snup;
    bool shown;
  } cases[] = {{46, TRUE, TRUE, false}, {76, TRUE, TRUE, false}, {46, FALSE, TRUE, true},
               {76, FALSE, TRUE, true}, {47, TRUE, TRUE, true},  {1, TRUE, TRUE, true},
               {1, FALSE, FALSE, false}};
  for (const auto& c : cases) {
    set_s32("CVEW", c.view);
    set_bool("SNUP", c.snup);
    draw(TRUE, c.leftPane);
    if (c.shown) {
      expect("C-up", c.view, 0);
      EXPECT_EQ(differences(), 0) << c.view << " " << int{c.leftPane};
    } else {
      EXPECT_EQ(count_colour(kBackground), kW * kH) << c.view << " " << int{c.leftPane};
    }
  }
}

// The navigation data are read under RES_NAV_DATA, the AIS pool's mutex is
// not held then, and both are free when the overlay returns.
TEST_F(Overlay, NavigationDataAreReadUnderTheirMutex) {
  saved_route(1, 0);
  hooks_.table.T_NAV_EDIT_vRenderWyptRteTrkName = overlay_test_name_with_locks;
  hooks_.install();
  draw();
  ASSERT_FALSE(g_overlayLocksSeen.empty()) << "the route label asked for its name";
  for (const LOCK_SEEN& s : g_overlayLocksSeen) {
    EXPECT_NE(s.navData, 0);
    EXPECT_EQ(s.aisData, 0);
  }
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_AIS_DATA), 0);
}

// One object of each kind at the same place: the overlay's picture is the
// AIS target, then the waypoint over it, then the boat over both.
TEST_F(Overlay, DrawOrderAisThenWaypointThenBoat) {
  set_bool("SAIS", TRUE);
  set_s32("STCL", 0);
  set_bool("SLBL", FALSE);
  set_float("ISOG", 0.0f);
  POSITION where{};
  const POINT target = at(0, 0);
  nv_MeterToDegr(&target, &where);
  AISPOOL* pool = T_NMEA_pAisPool();
  ais_DeviceInfo& t = pool->TargetStruct[pool->NumOfTargets++];
  t = ais_DeviceInfo{};
  t.aisInfo.validTarget = TRUE;
  t.aisInfo.MMSI = 366000001u;
  t.aisInfo.Latitude = where.lat;
  t.aisInfo.Longitude = where.lon;
  t.aisInfo.ShipType = 70;
  t.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
  put_waypoint(9, 2, -3, "W9");
  view_.ptBoatMM = at(6, 4);

  draw();
  NAV_VIEW_INFO v = expected_view();
  const auto piece = [&](int which) {
    if (which == 0) T_NAV_vRenderAisTargets(&v);
    if (which == 1) T_NAV_vRenderWaypoint(9, &T_NAV_pWaypointTable()[9], &v, 0, FALSE);
    if (which == 2) T_NAV_vRenderBoat(&v);
  };
  const auto compose = [&](std::initializer_list<int> order) {
    std::fill(expectedPixels_.begin(), expectedPixels_.end(), kBackground);
    for (int which : order) piece(which);
    return differences();
  };
  EXPECT_EQ(compose({0, 1, 2}), 0);
  // The pieces overlap, so another order is another picture.
  EXPECT_GT(compose({1, 0, 2}), 0) << "the waypoint over the AIS target";
  EXPECT_GT(compose({0, 2, 1}), 0) << "the boat over the waypoint";
  // "SAIS" off: no target.
  set_bool("SAIS", FALSE);
  draw();
  EXPECT_EQ(compose({1, 2}), 0);
}

// A waypoint for the visibility cases: its name tells it in the names the
// overlay asked to draw.
std::vector<U32> g_hiddenGroupWaypoints;
BOOLEAN overlay_test_group_visible(U32 index) {
  return std::find(g_hiddenGroupWaypoints.begin(), g_hiddenGroupWaypoints.end(), index) == g_hiddenGroupWaypoints.end()
             ? TRUE
             : FALSE;
}

// A hidden waypoint, or a non-temporary one in a hidden group, is neither
// drawn nor a proximity candidate; a temporary one is drawn whatever its
// group.
TEST_F(Overlay, HiddenWaypointsAndGroups) {
  set_bool("SNWP", TRUE);
  set_float("ISPD", 0.0f);
  view_.nChartScale = 12;
  const struct {
    U16 index;
    U8 kind;
    bool hide;
    bool groupHidden;
    bool shown;
  } cases[] = {
      {1, NAV_SLOT_WAYPOINT, false, false, true},
      {2, NAV_SLOT_WAYPOINT, true, false, false},
      {3, NAV_SLOT_WAYPOINT, false, true, false},
      {4, NAV_SLOT_TEMPORARY_WAYPOINT, false, true, true},
      {5, NAV_SLOT_TEMPORARY_WAYPOINT, true, true, false},
      {6, NAV_SLOT_MOB_WAYPOINT, false, true, false},
      {7, NAV_SLOT_MOB_WAYPOINT, false, false, true},
  };
  g_hiddenGroupWaypoints.clear();
  for (const auto& c : cases) {
    const std::string name = "W" + std::to_string(c.index);
    put_waypoint(c.index, -60 + 15 * c.index, 0, name.c_str());
    WAYPOINT_vSetStatus(T_NAV_pWaypointTable()[c.index], c.kind);
    WAYPOINT_vSetHide(T_NAV_pWaypointTable()[c.index], c.hide ? TRUE : FALSE);
    if (c.groupHidden) g_hiddenGroupWaypoints.push_back(c.index);
  }
  hooks_.table.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup = overlay_test_group_visible;
  hooks_.install();
  draw();
  std::vector<U16> listed;
  for (U32 i = 0; i < T_NAV_u32GetProximityCount(); ++i) listed.push_back(T_NAV_u16GetProximityEntry(i));
  for (const auto& c : cases) {
    const std::string name = "W" + std::to_string(c.index);
    const bool drawn =
        std::any_of(g_names.begin(), g_names.end(), [&](const NAME_CALL& n) { return n.text == name; });
    EXPECT_EQ(drawn, c.shown) << name;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), c.index), c.shown ? 1 : 0) << name;
  }
  g_hiddenGroupWaypoints.clear();
}

// What the steps saw of the two mutexes.
std::atomic<int> g_framesAsked{0};
std::atomic<int> g_groupsAsked{0};
std::atomic<int> g_barsDrawn{0};
std::vector<LOCK_SEEN> g_framesLocks, g_groupLocks, g_barLocks;
BOOLEAN overlay_test_frames(S32) {
  g_framesLocks.push_back(LOCK_SEEN{L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), L_MUTEX_GetOwnerTaskID(RES_AIS_DATA)});
  ++g_framesAsked;
  return FALSE;
}
BOOLEAN overlay_test_group(U32) {
  g_groupLocks.push_back(LOCK_SEEN{L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), L_MUTEX_GetOwnerTaskID(RES_AIS_DATA)});
  ++g_groupsAsked;
  return TRUE;
}
void overlay_test_bar(NAV_VIEW_INFO*, BOOLEAN) {
  g_barLocks.push_back(LOCK_SEEN{L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), L_MUTEX_GetOwnerTaskID(RES_AIS_DATA)});
  ++g_barsDrawn;
}

// RES_NAV_DATA is held from the frames to the waypoints and free for the
// colour bar; RES_AIS_DATA is taken inside it between the frames and the
// waypoints: while another thread holds the pool, the overlay waits there
// with the navigation data held.
TEST_F(Overlay, TheAisPoolIsLockedInsideTheNavigationData) {
  set_u32("SACE", 1);
  set_bool("SAIS", TRUE);
  put_waypoint(1, 10, 10, "W1");
  g_framesAsked = 0;
  g_groupsAsked = 0;
  g_barsDrawn = 0;
  g_framesLocks.clear();
  g_groupLocks.clear();
  g_barLocks.clear();
  hooks_.table.U_SOCIALDATAMNG_bDisplayChartTiles = overlay_test_frames;
  hooks_.table.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup = overlay_test_group;
  hooks_.table.T_NAV_vRenderMWLColorBar = overlay_test_bar;
  hooks_.install();
  s_s32hasMapWeaverOnChartImageMain = 1;

  ASSERT_EQ(L_MUTEX_LockWait(RES_AIS_DATA), 0);
  std::thread pane([&] { T_NAV_vDrawChartOverlay(&view_, TRUE, FALSE); });
  const bool waiting = test_support::eventually([] { return MUTEX_u32Waiters(RES_AIS_DATA) == 1; }, 20000);
  EXPECT_TRUE(waiting);
  if (waiting) {
    EXPECT_EQ(g_framesAsked.load(), 1) << "the frames come before the AIS targets";
    EXPECT_EQ(g_groupsAsked.load(), 0) << "the waypoints come after them";
    EXPECT_NE(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), 0) << "held while the pool is awaited";
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  pane.join();
  s_s32hasMapWeaverOnChartImageMain = 0;

  ASSERT_EQ(g_groupLocks.size(), 1u) << "one waypoint";
  ASSERT_EQ(g_framesLocks.size(), 1u);
  ASSERT_EQ(g_barLocks.size(), 1u);
  // (The test itself held the pool during the frames.)
  EXPECT_NE(g_framesLocks[0].navData, 0);
  EXPECT_NE(g_groupLocks[0].navData, 0);
  EXPECT_EQ(g_groupLocks[0].aisData, 0) << "the pool is released before the waypoints";
  EXPECT_EQ(g_barLocks[0].navData, 0) << "the colour bar comes after the release";
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_AIS_DATA), 0);
}

// The colour bar of each pane: the main pane's live map in every view but
// the right pane of a chart-plus-chart view, which shows the right one's.
std::vector<int> g_barPanes;
void overlay_test_bar_pane(NAV_VIEW_INFO*, BOOLEAN bRightPane) { g_barPanes.push_back(bRightPane != FALSE ? 1 : 0); }

TEST_F(Overlay, ColourBarOfEachPane) {
  hooks_.table.T_NAV_vRenderMWLColorBar = overlay_test_bar_pane;
  hooks_.install();
  const struct {
    S32 view;
    BOOLEAN leftPane;
    S32 main, right;
    std::vector<int> bars;
  } cases[] = {
      {1, FALSE, 1, 1, {0}},  {1, TRUE, 1, 0, {0}},   {1, FALSE, 0, 1, {}},   {46, TRUE, 1, 0, {0}},
      {46, TRUE, 0, 1, {}},   {46, FALSE, 1, 0, {}},  {46, FALSE, 0, 1, {1}}, {76, FALSE, 0, 2, {1}},
      {76, TRUE, 2, 2, {0}},  {47, FALSE, 1, 1, {0}},
  };
  for (const auto& c : cases) {
    set_s32("CVEW", c.view);
    s_s32hasMapWeaverOnChartImageMain = c.main;
    s_s32hasMapWeaverOnChartImageRight = c.right;
    g_barPanes.clear();
    draw(TRUE, c.leftPane);
    EXPECT_EQ(g_barPanes, c.bars) << c.view << " " << int{c.leftPane} << " " << c.main << " " << c.right;
  }
  s_s32hasMapWeaverOnChartImageMain = 0;
  s_s32hasMapWeaverOnChartImageRight = 0;
}

// The overlay draws while another thread adds and deletes waypoints and
// routes through the store (which takes RES_NAV_DATA for each change): every
// drawing reads the tables under the mutex, so ThreadSanitizer finds no race
// and nothing is drawn from a half-written record.
TEST_F(Overlay, DrawsWhileTheStoreChanges) {
  set_bool("SNWP", TRUE);
  set_float("ISPD", 0.0f);
  view_.nChartScale = 12;
  for (U32 slot = 0; slot < 5; ++slot) saved_route(slot, -40 + 20 * static_cast<S32>(slot));
  std::atomic<bool> stop{false};
  std::atomic<int> changes{0};
  std::thread store([&] {
    for (int round = 0; !stop.load(); ++round) {
      WAYPOINT w{};
      WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
      w.pt = at(-70 + round % 140, 30 - round % 60);
      std::snprintf(w.sName, sizeof w.sName, "T%d", round % 1000);
      const U16 index = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
      ROUTE r = route_of({0, 1, 2});
      const U16 slot = T_NAV_u16RouteAdd(&r);
      if (slot != 0xFFFF) T_NAV_bDeleteRoute(slot, FALSE);
      if (index != 0xFFFF) T_NAV_bDeleteWaypoint(index, FALSE);
      drain();
      ++changes;
    }
  });
  int drawings = 0;
  const bool enough = test_support::eventually([&] {
    draw();
    ++drawings;
    return drawings >= 40 && changes.load() >= 40;
  }, 120000);
  stop = true;
  store.join();
  drain();
  EXPECT_TRUE(enough) << drawings << " drawings, " << changes.load() << " changes";
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), 0);
  // The saved routes are still drawn whole.
  GR_PEN_RECORD record;
  draw();
  const std::vector<LINE> lines = lines_of(record);
  for (S32 slot = 0; slot < 5; ++slot) EXPECT_EQ(lines_at(lines, kCentrePx.y - 40 + 20 * slot, kSavedRouteColour), 1);
}

}  // namespace
}  // namespace route_draw_test
