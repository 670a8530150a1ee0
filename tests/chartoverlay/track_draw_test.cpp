// Tracks on the chart: breadcrumbs and the three line styles, gaps, points
// off the bitmap, the line to the boat, and when tracks are hidden or
// recoloured.
#include "route_draw_env.h"

namespace route_draw_test {
namespace {

struct TRACK_POINT {
  S32 dx, dy;
  bool gap;
};

class TrackDraw : public RouteDrawTest {
 protected:
  void SetUp() override {
    RouteDrawTest::SetUp();
    track_ = std::make_unique<TRACK>();
  }
  // The track of the points (offsets from the pane centre).
  TRACK* track(const std::vector<TRACK_POINT>& points) {
    U_NAV_vClearTrack(&track_->header);
    for (const TRACK_POINT& p : points) U_NAV_vAddTrackPoint(track_.get(), at(p.dx, p.dy), 0, p.gap ? TRUE : FALSE);
    return track_.get();
  }
  static std::vector<GR_PEN_CALL> prints(const GR_PEN_RECORD& record) {
    std::vector<GR_PEN_CALL> out;
    for (const GR_PEN_CALL& c : record.calls())
      if (c.op == GR_PEN_OP::PRINT_BITMAP) out.push_back(c);
    return out;
  }
  std::unique_ptr<TRACK> track_;
};

// A crumb within 3 pixels of the last one in both x and y is left out; a gap
// point makes no crumb but becomes the reference.
TEST_F(TrackDraw, BreadcrumbsKeepMoreThanThreePixelsApart) {
  TRACK* t = track({{0, 0, false},
                    {3, 3, false},   // within 3 in x and y: skipped
                    {4, 0, false},   // 4 in x: a crumb
                    {7, -3, false},  // 3 and 3 from it: skipped
                    {4, 4, false},   // 4 in y: a crumb
                    {30, 0, true},   // gap: no crumb, the new reference
                    {32, 2, false},  // within 3 of the gap point: skipped
                    {34, 0, false}});
  const POINT crumbs[] = {px(0, 0), px(4, 0), px(4, 4), px(34, 0)};
  for (const BOOLEAN current : {TRUE, FALSE}) {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    GR_PEN_RECORD record;
    T_NAV_vRenderTrack(t, &view_, current, TRACK_STYLE_BREADCRUMBS, 9);
    const std::vector<GR_PEN_CALL> p = prints(record);
    ASSERT_EQ(p.size(), std::size(crumbs)) << current;
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].arg0, current ? T_NAV_BREADCRUMB_CURRENT : T_NAV_BREADCRUMB_SAVED) << i;
      EXPECT_EQ(p[i].fromX, crumbs[i].x - 1) << i;
      EXPECT_EQ(p[i].fromY, crumbs[i].y - 1) << i;
    }
    EXPECT_TRUE(record.lines().empty());
    // The kit's marks are 3 x 3 pixels centred on the point, in its colours
    // 1 (current) and 2 (saved).
    const COLOR mark = kit_colour(current ? 1 : 2);
    EXPECT_EQ(count_colour(mark), 9 * 4) << "four crumbs, none overlapping";
    EXPECT_EQ(pixel(101, 81), mark);
    EXPECT_EQ(pixel(102, 81), kBackground);
  }
}

// Lines join normal points: a gap point is joined to neither neighbour, and
// a point off the bitmap ends the line. The track being recorded goes on to the boat, a saved one does not.
TEST_F(TrackDraw, LineStylesGapsAndTheBoat) {
  ASSERT_EQ(T_NAV_s32BitmapExtentMM(&view_), 200);
  TRACK* t = track({{0, 0, false},
                    {10, 0, false},
                    {20, 10, true},
                    {30, 10, false},
                    {35, 15, false},
                    {200, 0, false},  // on the bitmap's extent: off it
                    {40, -10, false},
                    {50, -10, false}});
  view_.ptBoatMM = at(60, 20);
  struct Case {
    U32 style;
    SINT width;
    bool dashed;
  } cases[] = {{TRACK_STYLE_SHORT_DASHED_LINE, 1, true}, {TRACK_STYLE_THIN_LINE, 1, false}, {TRACK_STYLE_WIDE_LINE, 2, false}};
  for (const Case& k : cases) {
    for (const BOOLEAN current : {TRUE, FALSE}) {
      GR_PEN_RECORD record;
      T_NAV_vRenderTrack(t, &view_, current, k.style, 0x109);
      std::vector<LINE> expected = {line(px(0, 0), px(10, 0), 9, k.width, k.dashed),
                                    line(px(30, 10), px(35, 15), 9, k.width, k.dashed),
                                    line(px(40, -10), px(50, -10), 9, k.width, k.dashed)};
      if (current) expected.push_back(line(px(50, -10), px(60, 20), 9, k.width, k.dashed));
      EXPECT_EQ(lines_of(record), expected) << k.style << " " << current;
      // The pen ends plain: pattern off, one pixel.
      const std::vector<GR_PEN_CALL>& calls = record.calls();
      ASSERT_GE(calls.size(), 3u);
      EXPECT_EQ(calls[calls.size() - 3].op, GR_PEN_OP::PATTERN_STATUS);
      EXPECT_EQ(calls[calls.size() - 3].arg0, 0);
      EXPECT_EQ(calls[calls.size() - 2].op, GR_PEN_OP::DRAWING_TOOL);
      EXPECT_EQ(calls[calls.size() - 2].arg0, 0);
      EXPECT_EQ(calls.back().op, GR_PEN_OP::PIXEL_SIZE);
      EXPECT_EQ(calls.back().arg0, 1);
    }
  }
}

// The line to the boat needs the last point and the boat inside the bitmap's
// extent (199 in, 200 out).
TEST_F(TrackDraw, TheLineToTheBoatAtTheExtent) {
  struct Case {
    S32 lastX;
    S32 boatX;
    bool toBoat;
  } cases[] = {{199, 0, true}, {200, 0, false}, {0, 199, true}, {0, 200, false}, {0, -199, true}, {0, -200, false}};
  for (const Case& k : cases) {
    TRACK* t = track({{-10, 5, false}, {k.lastX, 5, false}});
    view_.ptBoatMM = at(k.boatX, 8);
    GR_PEN_RECORD record;
    T_NAV_vRenderTrack(t, &view_, TRUE, TRACK_STYLE_THIN_LINE, 9);
    const std::vector<LINE> lines = lines_of(record);
    const bool boatLine = !lines.empty() && lines.back().to.x == px(k.boatX, 8).x && lines.back().to.y == px(0, 8).y;
    EXPECT_EQ(boatLine, k.toBoat) << k.lastX << " " << k.boatX;
  }
}

// In ice mode the simulator and the point-of-sale states hide tracks; the
// current track hides when "SCTV" is FALSE, and shows when it is missing.
TEST_F(TrackDraw, WhenTracksAreHidden) {
  TRACK* t = track({{0, 0, false}, {10, 0, false}});
  view_.ptBoatMM = at(500, 0);  // off the bitmap: no line to the boat
  struct Case {
    const char* what;
    BOOLEAN ice;
    U32 state;
    int sctv;  // -1: missing
    BOOLEAN current;
    bool drawn;
  } cases[] = {
      {"ice, simulation", TRUE, STATE_SIMULATION, 1, TRUE, false},
      {"ice, point of sale", TRUE, STATE_POINT_OF_SALE, 1, FALSE, false},
      {"ice, normal run", TRUE, STATE_NORMAL_RUN, 1, TRUE, true},
      {"simulation without ice", FALSE, STATE_SIMULATION, 1, TRUE, true},
      {"current, SCTV off", FALSE, STATE_NORMAL_RUN, 0, TRUE, false},
      {"saved, SCTV off", FALSE, STATE_NORMAL_RUN, 0, FALSE, true},
      {"current, SCTV missing", FALSE, STATE_NORMAL_RUN, -1, TRUE, true},
  };
  for (const Case& k : cases) {
    set_bool("SICE", k.ice);
    set_u32("CCST", k.state);
    if (k.sctv < 0) {
      H_DATABASE_vDeleteEntry(FOURCC("SCTV"));
    } else {
      set_bool("SCTV", k.sctv != 0 ? TRUE : FALSE);
    }
    GR_PEN_RECORD record;
    T_NAV_vRenderTrack(t, &view_, k.current, TRACK_STYLE_THIN_LINE, 9);
    EXPECT_EQ(record.lines().size(), k.drawn ? 1u : 0u) << k.what;
  }
  // The point-of-sale demo draws no track, the pen untouched.
  set_bool("SICE", FALSE);
  set_u32("CCST", STATE_POINT_OF_SALE);
  set_bool("IPCG", TRUE);
  GR_PEN_RECORD record;
  T_NAV_vRenderTrack(t, &view_, FALSE, TRACK_STYLE_THIN_LINE, 9);
  EXPECT_TRUE(record.calls().empty());
}

// Colours that would vanish on a palette's background are swapped.
TEST_F(TrackDraw, ColoursByPalette) {
  TRACK* t = track({{0, 0, false}, {10, 0, false}});
  struct Case {
    U32 spal, colour, drawn;
  } cases[] = {{1, 15, 0}, {0, 15, 15}, {2, 15, 15}, {2, 12, 15}, {1, 12, 12},
               {3, 0, 15},  {1, 0, 0},   {0, 7, 7}};
  for (const Case& k : cases) {
    set_u32("SPAL", k.spal);
    GR_PEN_RECORD record;
    T_NAV_vRenderTrack(t, &view_, FALSE, TRACK_STYLE_THIN_LINE, k.colour);
    const std::vector<LINE> lines = lines_of(record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, k.drawn) << k.spal << " " << k.colour;
  }
}

TEST_F(TrackDraw, NothingWithoutATrackOrAScale) {
  TRACK* t = track({{0, 0, false}, {10, 0, false}});
  GR_PEN_RECORD record;
  T_NAV_vRenderTrack(nullptr, &view_, TRUE, TRACK_STYLE_THIN_LINE, 9);
  T_NAV_vRenderTrack(t, nullptr, TRUE, TRACK_STYLE_THIN_LINE, 9);
  EXPECT_TRUE(record.calls().empty());
  view_.nPixelsPerMMM = 0;
  T_NAV_vRenderTrack(t, &view_, TRUE, TRACK_STYLE_THIN_LINE, 9);
  EXPECT_TRUE(record.lines().empty());
  U_NAV_vClearTrack(&t->header);
  view_.nPixelsPerMMM = 1 << 20;
  T_NAV_vRenderTrack(t, &view_, TRUE, TRACK_STYLE_THIN_LINE, 9);
  EXPECT_TRUE(record.lines().empty());
}

}  // namespace
}  // namespace route_draw_test
