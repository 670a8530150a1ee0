// The live map's shared-tile frames (through the overlay's hook double of the
// tile store, read from the kit's pen record) and the snapshot preview (read
// from the pane's bitmap), with its hand-over from the navigation task's
// cursor through a real thumbnail file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chartoverlay/t_nav_social_frames.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_keys_internal.h"
#include "navdata/nav_records.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "overlay_pane.h"
#include "route_draw_env.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "support/chartoverlay_hook_double.h"
#include "support/hook_double.h"
#include "support/temp_root.h"
#include "ui/u_view.h"
#include "vendorkit/gr_pen_record.h"

namespace {

using overlay_test::kBack;

// ---- The tile store's double ----

struct SOCIAL_TILE {
  double latMin, latMax, lonMin, lonMax;
  U32 flags;
};
std::vector<SOCIAL_TILE> g_socialTiles;
size_t g_socialNext = 0;
int g_socialDisplayAsked = 0;
int g_socialEnumerations = 0;
int g_socialFetches = 0;
BOOLEAN g_socialDisplay = TRUE;
double g_socialArea[4] = {};

BOOLEAN social_display(S32) {
  ++g_socialDisplayAsked;
  return g_socialDisplay;
}
S32 social_enumerate(double latMin, double latMax, double lonMin, double lonMax) {
  ++g_socialEnumerations;
  g_socialArea[0] = latMin;
  g_socialArea[1] = latMax;
  g_socialArea[2] = lonMin;
  g_socialArea[3] = lonMax;
  g_socialNext = 0;
  return static_cast<S32>(g_socialTiles.size());
}
U32 social_next(double* latMin, double* latMax, double* lonMin, double* lonMax) {
  ++g_socialFetches;
  if (g_socialNext >= g_socialTiles.size()) return T_NAV_TILE_LAST;
  const SOCIAL_TILE& t = g_socialTiles[g_socialNext++];
  *latMin = t.latMin;
  *latMax = t.latMax;
  *lonMin = t.lonMin;
  *lonMax = t.lonMax;
  return t.flags;
}

class SocialFrames : public overlay_test::OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    g_socialTiles.clear();
    g_socialNext = 0;
    g_socialDisplayAsked = g_socialEnumerations = g_socialFetches = 0;
    g_socialDisplay = TRUE;
    hooks_.table.U_SOCIALDATAMNG_bDisplayChartTiles = social_display;
    hooks_.table.U_SOCIALDATAMNG_s32EnumerateChartTiles = social_enumerate;
    hooks_.table.U_SOCIALDATAMNG_u32GetNextChartTile = social_next;
    hooks_.install();
    set_u32("SACE", 1);
    set_u32("SARE", 1);
  }
  void TearDown() override {
    hooks_.uninstall();
    OverlayPane::TearDown();
  }
  void draw(BOOLEAN bLeftPane) {
    T_NAV_vRenderSocialFrames(&view_, bLeftPane);
  }
  POINT corner(double lat, double lon) const { return pixel_of(overlay_test::mercator(lat, lon)); }

  test_support::ChartoverlayHookDouble hooks_;
};

// The pane's own setting chooses, and the store's answer for the scale:
// without both no enumeration starts.
TEST_F(SocialFrames, NoEnumerationWithoutTheSettingOrAtAScaleWithoutFrames) {
  g_socialTiles = {{-0.01, 0.0, -0.01, 0.0, T_NAV_TILE_DRAW | T_NAV_TILE_LAST | 12}};
  const struct {
    U32 main, right;
    BOOLEAN left;
    BOOLEAN display;
    bool enumerated;
  } cases[] = {
      {1, 1, TRUE, TRUE, true},   {0, 1, TRUE, TRUE, false},  {1, 0, TRUE, TRUE, true},
      {1, 1, FALSE, TRUE, true},  {1, 0, FALSE, TRUE, false}, {0, 1, FALSE, TRUE, true},
      {1, 1, TRUE, FALSE, false}, {1, 1, FALSE, FALSE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.main) + std::to_string(c.right) + (c.left ? " left" : " right") +
                 (c.display ? " shown" : " not shown"));
    set_u32("SACE", c.main);
    set_u32("SARE", c.right);
    g_socialDisplay = c.display;
    g_socialEnumerations = g_socialFetches = 0;
    GR_PEN_RECORD record;
    draw(c.left);
    EXPECT_EQ(g_socialEnumerations, c.enumerated ? 1 : 0);
    EXPECT_EQ(record.lines().size(), c.enumerated ? 4u : 0u);
  }
  // A setting that cannot be read counts as off.
  H_DATABASE_vInit();
  g_socialDisplayAsked = g_socialEnumerations = 0;
  draw(TRUE);
  EXPECT_EQ(g_socialEnumerations, 0);
}

// The area asked for is the centre plus and minus half the larger side of
// the bitmap; an enumeration that finds no tile fetches none.
TEST_F(SocialFrames, AskedAreaIsTheCentrePlusAndMinusHalfTheLargerSide) {
  view_.ptCenterMM = overlay_test::mercator(59.3, 18.1);
  scale(16);  // 16 Mercator metres a pixel: half of 800 pixels is 6400
  draw(TRUE);
  ASSERT_EQ(g_socialEnumerations, 1);
  EXPECT_EQ(g_socialFetches, 0);
  POSITION lowerLeft{}, upperRight{};
  const POINT ll{view_.ptCenterMM.x - 6400, view_.ptCenterMM.y - 6400};
  const POINT ur{view_.ptCenterMM.x + 6400, view_.ptCenterMM.y + 6400};
  nv_MeterToDegr(&ll, &lowerLeft);
  nv_MeterToDegr(&ur, &upperRight);
  EXPECT_DOUBLE_EQ(g_socialArea[0], lowerLeft.lat);
  EXPECT_DOUBLE_EQ(g_socialArea[1], upperRight.lat);
  EXPECT_DOUBLE_EQ(g_socialArea[2], lowerLeft.lon);
  EXPECT_DOUBLE_EQ(g_socialArea[3], upperRight.lon);
}

// Two by two tiles: each draws its right and bottom edges, its left and top
// only when flagged, so every shared edge is drawn once; a tile without the
// draw bit draws nothing; the fetching stops at the last tile.
TEST_F(SocialFrames, NeighbouringTilesShareTheirEdgesEachDrawnOnce) {
  scale(16);
  const double d = 0.01;
  g_socialTiles = {
      {0.0, d, -d, 0.0, T_NAV_TILE_DRAW | T_NAV_TILE_LEFT_EDGE | T_NAV_TILE_TOP_EDGE},  // upper left
      {0.0, d, 0.0, d, T_NAV_TILE_DRAW | T_NAV_TILE_TOP_EDGE},                          // upper right
      {-2 * d, -d, 2 * d, 3 * d, T_NAV_TILE_LEFT_EDGE | T_NAV_TILE_TOP_EDGE},           // no data: not drawn
      {-d, 0.0, -d, 0.0, T_NAV_TILE_DRAW | T_NAV_TILE_LEFT_EDGE},                       // lower left
      {-d, 0.0, 0.0, d, T_NAV_TILE_DRAW | T_NAV_TILE_LAST},                             // lower right
      {-3 * d, -2 * d, 0.0, d, T_NAV_TILE_DRAW | T_NAV_TILE_LEFT_EDGE | T_NAV_TILE_TOP_EDGE},  // after the last
  };
  GR_PEN_RECORD record;
  draw(TRUE);
  EXPECT_EQ(g_socialFetches, 5);
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 12u);
  using Segment = std::pair<std::pair<S32, S32>, std::pair<S32, S32>>;
  auto segment = [](POINT a, POINT b) {
    std::pair<S32, S32> p{a.x, a.y}, q{b.x, b.y};
    return p < q ? Segment{p, q} : Segment{q, p};
  };
  std::set<Segment> drawn;
  for (const GR_PEN_CALL& l : lines) {
    EXPECT_EQ(l.color, T_NAV_SOCIAL_FRAME_COLOR);
    EXPECT_EQ(l.width, 1);
    EXPECT_EQ(l.dashed, FALSE);
    drawn.insert(segment(POINT{static_cast<S32>(l.fromX), static_cast<S32>(l.fromY)},
                         POINT{static_cast<S32>(l.arg0), static_cast<S32>(l.arg1)}));
  }
  EXPECT_EQ(drawn.size(), 12u) << "no edge twice";
  // The twelve unit edges of the 3 x 3 corner lattice.
  std::set<Segment> want;
  const double lats[3] = {-d, 0.0, d};
  const double lons[3] = {-d, 0.0, d};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      want.insert(segment(corner(lats[i], lons[j]), corner(lats[i], lons[j + 1])));
      want.insert(segment(corner(lats[j], lons[i]), corner(lats[j + 1], lons[i])));
    }
  }
  EXPECT_EQ(drawn, want);
  // The pen is left at tool 0, size 1, without pattern.
  const auto& calls = record.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3].op, GR_PEN_OP::PATTERN_STATUS);
  EXPECT_EQ(calls[calls.size() - 3].arg0, 0);
  EXPECT_EQ(calls[calls.size() - 2].op, GR_PEN_OP::DRAWING_TOOL);
  EXPECT_EQ(calls[calls.size() - 2].arg0, 0);
  EXPECT_EQ(calls.back().op, GR_PEN_OP::PIXEL_SIZE);
  EXPECT_EQ(calls.back().arg0, 1);
}

// Across the 180th meridian a tile just east of it is drawn on the near
// side: right of a pane centred just west of it.
TEST_F(SocialFrames, TilesAcrossTheDateLineAreDrawnOnTheNearSide) {
  scale(16);
  view_.ptCenterMM = overlay_test::mercator(0.0, 179.995);
  g_socialTiles = {{0.0, 0.001, -179.999, -179.998, T_NAV_TILE_DRAW | T_NAV_TILE_LAST | 12}};
  GR_PEN_RECORD record;
  draw(TRUE);
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const GR_PEN_CALL& l : lines) {
    // 0.006 to 0.007 degrees east: some 42 to 49 pixels right of the centre.
    EXPECT_GE(l.arg0, 400 + 40);
    EXPECT_LE(l.arg0, 400 + 52);
    EXPECT_GE(l.arg1, 240 - 1);
    EXPECT_LE(l.arg1, 240 + 8);
  }
}

// A store that never marks its last tile is asked no more often than the
// count it reported.
TEST_F(SocialFrames, FetchingEndsAfterTheReportedCount) {
  const double d = 0.01;
  g_socialTiles = {{0.0, d, 0.0, d, T_NAV_TILE_DRAW | 12}, {-d, 0.0, 0.0, d, T_NAV_TILE_DRAW | 12},
                   {-d, 0.0, -d, 0.0, T_NAV_TILE_DRAW | 12}};
  GR_PEN_RECORD record;
  draw(TRUE);
  EXPECT_EQ(g_socialFetches, 3);
  EXPECT_EQ(record.lines().size(), 12u);
}

// ---- The snapshot preview ----

constexpr COLOR kSocialFrame = 0x0010;   // entry 128
constexpr COLOR kSocialRim = 0x0400;     // entry 131
constexpr S32 kSocialHalfIcon = 12;      // half the cursor icon's width (24)

// Every pixel of the thumbnail tells its row and column: row << 8 | column.
COLOR social_gradient(S32 row, S32 column) { return static_cast<COLOR>((row << 8) | column); }

THUMBNAIL_DATA_FILE social_thumbnail(POINT at) {
  THUMBNAIL_DATA_FILE t{};
  t.WaypointValid = 1;
  t.Image_Waypoint.u8Status = 1;
  t.Image_Waypoint.s32X = at.x;
  t.Image_Waypoint.s32Y = at.y;
  for (S32 i = 0; i < T_NAV_PREVIEW_IMAGE_HEIGHT; ++i) {
    for (S32 c = 0; c < T_NAV_PREVIEW_IMAGE_WIDTH; ++c) {
      t.ImageData[static_cast<size_t>(i * T_NAV_PREVIEW_IMAGE_WIDTH + c)] = social_gradient(i, c);
    }
  }
  return t;
}

class SnapshotPreview : public overlay_test::OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    gCOLOR_pcolColorTable[T_NAV_PREVIEW_FRAME_ENTRY] = kSocialFrame;
    gCOLOR_pcolColorTable[T_NAV_PREVIEW_RIM_ENTRY] = kSocialRim;
    T_NAV_vResetSnapshotPreviewForTests();
    set_s32("CVEW", CHART_VIEW_PRIORITY);
  }
  void TearDown() override {
    T_NAV_vResetSnapshotPreviewForTests();
    OverlayPane::TearDown();
  }
  // A preview of a snapshot taken at pane pixel (x, y) of this view.
  void preview_at(S32 x, S32 y) {
    T_NAV_vCopySnapshotNVI(&view_);
    const THUMBNAIL_DATA_FILE t = social_thumbnail(mm_at(x, y));
    T_NAV_vSetSnapshotPreviewForTests(&t);
  }
  void draw() { T_NAV_vDrawPreviewThumbnail(&pane_.bitmap, nullptr); }

  // The box with its lower-left corner at B: the frame, the rim, the
  // thumbnail's frame and the thumbnail with row 0 at the bottom.
  // The preview box with its top-left corner at (bx, by): frame, rim,
  // background beside it and the thumbnail's gradient inside; each pixel that
  // differs is named.
  ::testing::AssertionResult box_at(S32 bx, S32 by) {
    std::string wrong;
    const auto want = [&](S32 x, S32 y, COLOR c) {
      if (pane_.at(x, y) != c) wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    };
    want(bx, by, kSocialFrame);
    want(bx + 213, by + 133, kSocialFrame);
    if (bx > 0) want(bx - 1, by + 50, kBack);
    if (bx + 214 < overlay_test::kW) want(bx + 214, by + 50, kBack);
    want(bx + 1, by + 1, kSocialRim);
    want(bx + 5, by + 5, kSocialRim);
    want(bx + 212, by + 132, kSocialRim);
    want(bx + 6, by + 6, kSocialFrame);
    want(bx + 207, by + 127, kSocialFrame);
    for (const auto& [i, c] : {std::pair<S32, S32>{0, 0}, {0, 199}, {119, 0}, {119, 199}, {60, 100}, {1, 2}}) {
      want(bx + 7 + c, by + 7 + i, social_gradient(i, c));
    }
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box at " << bx << "," << by << ": pixels not as drawn:" << wrong;
  }
};

// In the full chart view the box hangs below the waypoint, centred on it,
// and a two-pixel connector in entry 131 runs up from the box to the
// waypoint.
TEST_F(SnapshotPreview, BoxHangsBelowTheWaypointWithItsConnector) {
  preview_at(400, 300);
  GR_PEN_RECORD record;
  draw();
  // B = (x - 107, y - 12 - 134).
  EXPECT_TRUE(box_at(400 - 107, 300 - kSocialHalfIcon - 134));
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].fromX, 400);
  EXPECT_EQ(lines[0].fromY, 300 + 1 - kSocialHalfIcon);
  EXPECT_EQ(lines[0].arg0, 400);
  EXPECT_EQ(lines[0].arg1, 300);
  EXPECT_EQ(lines[0].width, 2);
  EXPECT_EQ(lines[0].color, GR_DIRECT_COLOR | kSocialRim);
}

// Near the right edge the box moves left so that it ends at the clip
// right: from the point where x + 107 passes the clip right (799).
TEST_F(SnapshotPreview, NearTheRightEdgeTheBoxEndsAtTheClipRight) {
  const struct {
    S32 x;
    S32 boxLeft;
  } cases[] = {{691, 584}, {692, 585}, {693, 585}, {760, 585}, {799, 585}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    pane_.clear();
    preview_at(c.x, 300);
    draw();
    EXPECT_TRUE(box_at(c.boxLeft, 300 - kSocialHalfIcon - 134));
  }
}

// In the chart-plus-sonar view the box sits beside the waypoint to the
// right, its connector from the box's left to the waypoint.
TEST_F(SnapshotPreview, InTheChartPlusSonarViewTheBoxSitsToTheRight) {
  set_s32("CVEW", CHART_PLUS_SI_VIEW_PRIORITY);
  preview_at(200, 240);
  GR_PEN_RECORD record;
  draw();
  // A = (x + 12 + 107, y + 12 + 67), B = A - (107, 12 + 134).
  EXPECT_TRUE(box_at(200 + kSocialHalfIcon, 240 + 67 - 134));
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].fromX, 200 + kSocialHalfIcon + 1);
  EXPECT_EQ(lines[0].fromY, 240);
  EXPECT_EQ(lines[0].arg0, 200);
  EXPECT_EQ(lines[0].arg1, 240);
}

// A box reaching off the bitmap's lower left writes only the pixels inside.
TEST_F(SnapshotPreview, PixelsOffTheBitmapAreNotWritten) {
  preview_at(50, 100);
  draw();
  // B = (50 - 107, 100 - 12 - 134) = (-57, -46): the thumbnail's lower left
  // at (-50, -39).
  EXPECT_EQ(pane_.at(0, 0), social_gradient(39, 50));
  EXPECT_EQ(pane_.at(0, 80), social_gradient(119, 50));
  EXPECT_EQ(pane_.at(0, 81), kSocialFrame);
  EXPECT_EQ(pane_.at(149, 0), social_gradient(39, 199));
  EXPECT_EQ(pane_.at(150, 0), kSocialFrame);
}

// Unloaded, the layer draws nothing at all.
TEST_F(SnapshotPreview, UnloadedDrawsNothing) {
  T_NAV_vCopySnapshotNVI(&view_);
  GR_PEN_RECORD record;
  draw();
  EXPECT_TRUE(pane_.blank());
  EXPECT_TRUE(record.calls().empty());
  preview_at(400, 300);
  T_NAV_vSetSnapshotPreviewForTests(nullptr);
  draw();
  EXPECT_TRUE(pane_.blank());
  EXPECT_TRUE(record.calls().empty());
}

// ---- The hand-over from the navigation task's cursor ----

using SocialNavHooks = test_support::HookDouble<NAV_HOOKS, NAV_defaultHooks, NAV_vSetHooks>;
std::string g_socialSnapshotFile;

BOOLEAN social_find_thumbnail(U16, char* pName, U32 u32Room, BOOLEAN* pbWrongSize) {
  std::snprintf(pName, u32Room, "%s", g_socialSnapshotFile.c_str());
  *pbWrongSize = FALSE;
  return TRUE;
}

// The thumbnail file as the card holds it: big-endian header and pixels.
void social_write_thumbnail(const std::string& path, const THUMBNAIL_DATA_FILE& t, size_t bytes) {
  std::vector<U8> out(32, 0);
  out[1] = t.WaypointValid;
  out[4] = t.Image_Waypoint.u8Status;
  auto be32 = [&](size_t at, U32 v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<U8>(v >> (24 - 8 * k));
  };
  be32(12, static_cast<U32>(t.Image_Waypoint.s32X));
  be32(16, static_cast<U32>(t.Image_Waypoint.s32Y));
  for (U16 px : t.ImageData) {
    out.push_back(static_cast<U8>(px >> 8));
    out.push_back(static_cast<U8>(px & 0xFF));
  }
  out.resize(bytes);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

class PreviewHandOver : public SnapshotPreview {
 protected:
  static constexpr U16 kSocialWaypoint = 4;
  void SetUp() override {
    SnapshotPreview::SetUp();
    root_.activate();
    // The mailboxes the cursor's menus and the layer registration post to.
    route_draw_test::bind_nav_mailboxes();
    drain();
    std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    WAYPOINT& w = T_NAV_pWaypointTable()[kSocialWaypoint];
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    w.pt = mm_at(400, 300);
    std::strncpy(w.sName, "SNAP", NAV_WAYPOINT_NAME_BYTES);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
    g_socialSnapshotFile = root_.path() + "/S00001.DAT";
    nav_.table.findThumbnail = social_find_thumbnail;
    nav_.install();
    T_NAV_vResetCursorForTests();
  }
  void TearDown() override {
    T_NAV_vResetCursorForTests();
    nav_.uninstall();
    std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
    drain();
    SnapshotPreview::TearDown();
  }
  static void drain() {
    for (MBOX m : {M_MENU, M_ALARM, M_VIEW}) {
      while (MSGHEADER* msg = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(msg);
    }
  }
  // The layers registered since the last look: "<layer>@<view>" each, and
  // whether each draws the preview.
  static std::vector<std::string> registrations() {
    std::vector<std::string> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_LAYER*>(msg);
        out.push_back(std::to_string(r->layer) + "@" + std::to_string(r->where_used) +
                      (r->pDrawFunction == T_NAV_vDrawPreviewThumbnail ? " preview" : " other"));
      }
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }

  test_support::TempRoot root_;
  SocialNavHooks nav_;
};

// The cursor comes to rest on the snapshot's waypoint: the hand-over loads
// the thumbnail file, copies the pane's view values and registers layer 209
// once in the current view; later hand-overs only refresh the copy; when the
// cursor leaves, the preview is gone and the copy left alone.
TEST_F(PreviewHandOver, LoadsTheCursorsSnapshotAndRegistersItsLayerOnce) {
  const THUMBNAIL_DATA_FILE file = social_thumbnail(mm_at(400, 300));
  social_write_thumbnail(g_socialSnapshotFile, file, 48032);
  // Before the cursor rests anywhere, nothing is handed over.
  T_NAV_vHandOverSnapshotPreview(&view_);
  EXPECT_EQ(s_pSnapshotThumbnailPreview, nullptr);
  EXPECT_EQ(s_SnapshotNVI.nPixelsPerMMM, 0);

  T_NAV_vUpdateCursorWaypoint(kSocialWaypoint);
  drain();
  s_SnapshotNVI.bOldEyes = TRUE;
  T_NAV_vHandOverSnapshotPreview(&view_);
  ASSERT_NE(s_pSnapshotThumbnailPreview, nullptr);
  ASSERT_NE(s_pSnapshotThumbnailPreview->snapshot, nullptr);
  EXPECT_EQ(std::memcmp(s_pSnapshotThumbnailPreview->snapshot->ImageData, file.ImageData, sizeof file.ImageData), 0);
  EXPECT_EQ(s_SnapshotNVI.bOldEyes, FALSE);
  EXPECT_EQ(s_SnapshotNVI.nPixelsPerMMM, view_.nPixelsPerMMM);
  EXPECT_EQ(s_SnapshotNVI.ptCenterMM.x, view_.ptCenterMM.x);
  EXPECT_EQ(s_SnapshotNVI.CenterOffset.y, view_.CenterOffset.y);
  EXPECT_EQ(registrations(), std::vector<std::string>{"209@" + std::to_string(CHART_VIEW_PRIORITY) + " preview"});
  EXPECT_EQ(T_NAV_bRegisterThumbnailLayerPending(), FALSE);
  // The registered layer draws the thumbnail below the waypoint.
  draw();
  EXPECT_TRUE(box_at(400 - 107, 300 - kSocialHalfIcon - 134));

  // A second pass: no second registration, the copy follows the pane.
  view_.ptCenterMM.x += 1600;
  T_NAV_vHandOverSnapshotPreview(&view_);
  EXPECT_TRUE(registrations().empty());
  EXPECT_EQ(s_SnapshotNVI.ptCenterMM.x, view_.ptCenterMM.x);

  // The cursor leaves: no preview, the copy keeps the last pane's values.
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  drain();
  const S32 before = s_SnapshotNVI.ptCenterMM.x;
  view_.ptCenterMM.x += 1600;
  T_NAV_vHandOverSnapshotPreview(&view_);
  EXPECT_EQ(s_pSnapshotThumbnailPreview, nullptr);
  EXPECT_EQ(s_SnapshotNVI.ptCenterMM.x, before);
  EXPECT_TRUE(registrations().empty());
}

// A thumbnail file of the wrong size is not shown and its layer waits.
TEST_F(PreviewHandOver, AThumbnailOfTheWrongSizeIsNotShown) {
  const THUMBNAIL_DATA_FILE file = social_thumbnail(mm_at(400, 300));
  for (size_t bytes : {size_t{48031}, size_t{32}}) {
    SCOPED_TRACE(bytes);
    T_NAV_vResetCursorForTests();
    T_NAV_vResetSnapshotPreviewForTests();
    social_write_thumbnail(g_socialSnapshotFile, file, bytes);
    T_NAV_vUpdateCursorWaypoint(kSocialWaypoint);
    drain();
    T_NAV_vHandOverSnapshotPreview(&view_);
    EXPECT_EQ(s_pSnapshotThumbnailPreview, nullptr);
    EXPECT_TRUE(registrations().empty());
    EXPECT_EQ(T_NAV_bRegisterThumbnailLayerPending(), TRUE);
    T_NAV_vUpdateCursorWaypoint(0xFFFF);
    drain();
  }
}

}  // namespace
