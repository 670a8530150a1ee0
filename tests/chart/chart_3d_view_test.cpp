// The 3-D chart view's geometry: the camera against a model of the eye
// above and behind the centre, the clip factors against the renderer's own
// projection, the vertex offset's step, the view stack and its fatal ends,
// the tile order around the centre, visibility, the 3-D line, the clipping
// of segments to the ground trapezoid, and the date line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart/t_chart_3d_view.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "support/dam_writer.h"
#include "support/fatal_log.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/u_view.h"
#include "vendorkit/dam_lib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr S32 kEye = 2000;

// A display of the task's size over its own buffers.
struct View3dDisplay {
  std::unique_ptr<tsDisplay> d = std::make_unique<tsDisplay>();
  std::vector<u16> front = std::vector<u16>(800 * 480);
  std::vector<u16> back = std::vector<u16>(800 * 480);
  std::array<tsTVertex, 4> trans{};
  std::array<tsVertex, 4> screen{};
  View3dDisplay() {
    *d = tsDisplay{};
    tsDisplay_Init(d.get(), 800, 480, front.data(), back.data(), nullptr);
    tsDisplay_SetVertexBuffers(d.get(), trans.data(), screen.data(), 4);
    tsDisplay_MatrixMode(d.get(), TS_PROJECTION);
    tsDisplay_LoadIdentity(d.get());
    tsDisplay_MatrixMode(d.get(), TS_MODELVIEW);
    tsDisplay_LoadIdentity(d.get());
  }
  ~View3dDisplay() { tsDisplay_ReleaseVertexBuffers(d.get()); }
  View3dDisplay(const View3dDisplay&) = delete;
  View3dDisplay& operator=(const View3dDisplay&) = delete;
};

// Where the eye E behind the centre (against the heading) and E / 2 above
// the ground, looking 23 degrees down through a 35-degree field, sees a
// centre-relative point: x, and 479 - row.
struct Seen {
  double x, y;
};
Seen model(const NAV_VIEW_INFO& v, double px, double py, double alt) {
  const double h = static_cast<double>(v.fHeading) * kPi / 180.0;
  const double p = 23.0 * kPi / 180.0;
  const double e = v.nEyeOffsetMM;
  const double fx = std::sin(h), fy = std::cos(h);
  const double dx = px + e * fx, dy = py + e * fy, dz = alt - e / 2;
  const double depth = dx * fx * std::cos(p) + dy * fy * std::cos(p) - dz * std::sin(p);
  const double right = dx * fy - dy * fx;
  const double up = dx * fx * std::sin(p) + dy * fy * std::sin(p) + dz * std::cos(p);
  const double t = std::tan(17.5 * kPi / 180.0);
  const double aspect = static_cast<double>(v.nWindowWidth) / v.nWindowHeight;
  const double ndcX = right / depth / (t * aspect);
  const double ndcY = up / depth / t;
  const double x = v.CenterOffset.x + ndcX * v.nWindowWidth / 2.0;
  const double row = v.nWindowHeight / 2.0 - ndcY * v.nWindowHeight / 2.0;
  return {x, 479.0 - row};
}

class View3d : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    saved_ = g_CurDisplay;
    g_CurDisplay = display_.d.get();
    T_CHART_3D_vInitViewStack();
  }
  void TearDown() override {
    T_CHART_3D_vInitViewStack();
    g_CurDisplay = saved_;
    ShutDownDamLib();
    test_support::end_virtual_clock();
  }

  // The task's view: centre (cx, cy), origin (ox, oy), the whole pane.
  NAV_VIEW_INFO* view(S32 cx = 1000000, S32 cy = 2000000, S32 ox = 990000, S32 oy = 1990000, float heading = 0.0f,
                      S32 width = 800, S32 height = 480, S32 eye = kEye) {
    NAV_VIEW_INFO* v = T_CHART_3D_pTop3DView();
    v->ptOffsetCenterMM = POINT{cx, cy};
    v->ptDataOrigin = POINT{ox, oy};
    v->fHeading = heading;
    v->nWindowWidth = width;
    v->nWindowHeight = height;
    v->CenterOffset = POINT{width / 2, 0};
    v->nEyeOffsetMM = eye;
    v->u32VerticalExaggeration = 1;
    return v;
  }
  POINT project(NAV_VIEW_INFO* v, S32 x, S32 y, S32 alt = 0, tsDisplay* d = nullptr) {
    POINT p{x, y};
    T_CHART_3D_vProjectPoint(&p, alt, &v->ptOffsetCenterMM, &v->ptDataOrigin, d);
    return p;
  }
  // A pixel of the colour on the row or one either side of it.
  bool red_near(S32 row, S32 column) const {
    for (S32 r = row - 1; r <= row + 1; ++r) {
      if (r >= 0 && r < 480 && display_.back[static_cast<size_t>(r) * 800 + static_cast<size_t>(column)] == 0xF800) {
        return true;
      }
    }
    return false;
  }
  void set_view_item(S32 view) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), view, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }

  View3dDisplay display_;
  tsDisplay* saved_ = nullptr;
};

// The camera: points of the ground and above it land where the model's eye
// sees them, at several headings, centre columns and pane sizes.
TEST_F(View3d, TheCameraSeesPointsWhereTheEyeAboveAndBehindSeesThem) {
  struct Case {
    float heading;
    S32 width, height, centreColumn;
  };
  const Case cases[] = {{0.0f, 800, 480, 400},
                        {90.0f, 800, 480, 400},
                        {-135.5f, 800, 480, 400},
                        {30.0f, 640, 449, 496},
                        {359.9f, 500, 480, 250}};
  const S32 points[][3] = {{0, 0, 0}, {500, 1500, 0}, {-800, 3000, 0}, {0, 6000, 0}, {300, -200, 0}, {0, 2000, 400}};
  for (const Case& c : cases) {
    T_CHART_3D_vInitViewStack();
    NAV_VIEW_INFO* v = view(1000000, 2000000, 990000, 1990000, c.heading, c.width, c.height);
    v->CenterOffset.x = c.centreColumn;
    T_CHART_3D_vUpdate3DView(v);
    EXPECT_EQ(display_.d->Width, c.width);
    EXPECT_EQ(display_.d->Height, c.height);
    for (const auto& p : points) {
      // The point given in the view's heading frame: p[1] ahead, p[0] right.
      const double h = static_cast<double>(c.heading) * kPi / 180.0;
      const S32 x = static_cast<S32>(std::lround(p[0] * std::cos(h) + p[1] * std::sin(h)));
      const S32 y = static_cast<S32>(std::lround(-p[0] * std::sin(h) + p[1] * std::cos(h)));
      const Seen want = model(*v, x, y, p[2]);
      const POINT got = project(v, x, y, p[2]);
      EXPECT_NEAR(got.x, want.x, 1.5) << "heading " << c.heading << " point " << p[0] << "," << p[1];
      EXPECT_NEAR(got.y, want.y, 1.5) << "heading " << c.heading << " point " << p[0] << "," << p[1];
    }
  }
}

// The clip factors describe the ground seen at the bottom row and at the
// horizon row: the renderer projects their corners onto those rows' ends.
TEST_F(View3d, ClipFactorsAreTheGroundAtTheBottomAndHorizonRows) {
  struct Case {
    S32 view;
    S32 width;
    S32 horizonRow;
  };
  const Case cases[] = {{CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 800, 94},
                        {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, 800, 125},
                        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 560, 94}};
  for (const Case& c : cases) {
    T_CHART_3D_vInitViewStack();
    set_view_item(c.view);
    NAV_VIEW_INFO* v = view(1000000, 2000000, 990000, 1990000, 47.0f, c.width);
    T_CHART_3D_vUpdate3DView(v);
    EXPECT_EQ(v->nHorizonMM, 4 * kEye);
    // The factors hold for heading 0 whatever the view's heading.
    v->fHeading = 0.0f;
    T_CHART_3D_vUpdate3DView(v);
    const POINT lb = project(v, v->nClipLeftBottom, v->nClipBottom);
    const POINT rb = project(v, v->nClipRightBottom, v->nClipBottom);
    EXPECT_NEAR(lb.x, 0, 1) << c.view;
    EXPECT_NEAR(rb.x, c.width - 1, 1) << c.view;
    EXPECT_NEAR(lb.y, 479 - 479, 1) << c.view;
    EXPECT_NEAR(rb.y, 479 - 479, 1) << c.view;
    // The horizon row's distance: where the ground's centre line crosses it.
    S32 ahead = 0;
    for (S32 step = 1 << 16; step > 0; step >>= 1) {
      if (project(v, 0, ahead + step).y <= 479 - c.horizonRow) ahead += step;
    }
    const POINT lh = project(v, v->nClipLeftHorizon, ahead);
    const POINT rh = project(v, v->nClipRightHorizon, ahead);
    EXPECT_NEAR(lh.x, 0, 2) << c.view;
    EXPECT_NEAR(rh.x, c.width - 1, 2) << c.view;
    // The trapezoid widens away from the eye and starts behind the centre.
    EXPECT_LT(v->nClipBottom, 0);
    EXPECT_LT(v->nClipLeftHorizon, v->nClipLeftBottom);
    EXPECT_GT(v->nClipRightHorizon, v->nClipRightBottom);
  }
}

// Clip factors are computed again only for another width or eye offset.
TEST_F(View3d, ClipFactorsFollowOnlyTheWidthAndEyeOffset) {
  NAV_VIEW_INFO* v = view();
  T_CHART_3D_vUpdate3DView(v);
  const S32 bottom = v->nClipBottom;
  v->nClipBottom = 12345;
  v->ptOffsetCenterMM.x += 5000;
  v->fHeading = 80.0f;
  T_CHART_3D_vUpdate3DView(v);
  EXPECT_EQ(v->nClipBottom, 12345) << "the same width and eye offset: not computed again";
  v->nEyeOffsetMM = kEye + 1;
  T_CHART_3D_vUpdate3DView(v);
  EXPECT_NE(v->nClipBottom, 12345);
  EXPECT_EQ(v->nHorizonMM, 4 * (kEye + 1));
  v->nEyeOffsetMM = kEye;
  T_CHART_3D_vUpdate3DView(v);
  EXPECT_EQ(v->nClipBottom, bottom);
  EXPECT_EQ(T_CHART_3D_s32ViewStackDepth(), 1) << "the copy used for them is popped";
}

// The two bird's-eye views of a split can be as wide, with the same eye
// offset, and still see another trapezoid: the instrument view is 449 rows
// high and has its horizon on row 125. A change of view or of the height
// computes the factors again, as a fresh computation for that view gives them.
TEST_F(View3d, ClipFactorsFollowTheViewsHeightAndHorizonRowToo) {
  struct Factors {
    S32 bottom, leftBottom, rightBottom, leftHorizon, rightHorizon;
    bool operator==(const Factors&) const = default;
  };
  const auto factors = [](const NAV_VIEW_INFO* v) {
    return Factors{v->nClipBottom, v->nClipLeftBottom, v->nClipRightBottom, v->nClipLeftHorizon, v->nClipRightHorizon};
  };
  const struct {
    S32 view;
    S32 height;
  } steps[] = {{CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 480},
               {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, 480},
               {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, 449},
               {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 449}};
  std::vector<Factors> fresh;
  for (const auto& s : steps) {
    T_CHART_3D_vInitViewStack();
    set_view_item(s.view);
    NAV_VIEW_INFO* v = view(1000000, 2000000, 990000, 1990000, 0.0f, 560, s.height);
    T_CHART_3D_vUpdate3DView(v);
    fresh.push_back(factors(v));
  }
  EXPECT_NE(fresh[0].leftHorizon, fresh[1].leftHorizon) << "another horizon row";
  EXPECT_NE(fresh[1], fresh[2]) << "another height";
  // The same views one after the other on the task's one view description.
  T_CHART_3D_vInitViewStack();
  for (size_t i = 0; i < std::size(steps); ++i) {
    set_view_item(steps[i].view);
    NAV_VIEW_INFO* v = view(1000000, 2000000, 990000, 1990000, 0.0f, 560, steps[i].height);
    T_CHART_3D_vUpdate3DView(v);
    EXPECT_EQ(factors(v), fresh[i]) << "step " << i;
  }
}

// The vertex offset moves only when the camera has gone more than 1024 m;
// the picture's transform is the same with or without the update flag, and
// the reference transform is the camera's less the offset.
TEST_F(View3d, TheVertexOffsetMovesAfterMoreThan1024Metres) {
  NAV_VIEW_INFO* v = view();
  T_CHART_3D_vUpdate3DView(v);
  const tsMatrix plain = display_.d->Combine;
  display_.d->UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(v);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(display_.d->Combine.m[r][c], plain.m[r][c]) << r << c;
  }
  // Heading 0: t = (-x, E / 2, E - y) x 256 with (x, y) the centre less the origin.
  const S32 x0 = -10000 * 256;
  const S32 y0 = (kEye - 10000) * 256;
  EXPECT_EQ(display_.d->vertOffsetX, x0);
  EXPECT_EQ(display_.d->vertOffsetY, y0);
  struct Case {
    S32 dx, dy;
    bool moves;
  };
  const Case cases[] = {{1024, 0, false}, {1025, 0, true},      {0, -1024, false},
                        {0, -1025, true}, {-1024, 1024, false}, {-1025, 1024, true}};
  for (const Case& c : cases) {
    v->ptOffsetCenterMM = POINT{1000000 + c.dx, 2000000 + c.dy};
    T_CHART_3D_vUpdate3DView(v);
    EXPECT_EQ(display_.d->vertOffsetX, c.moves ? x0 - c.dx * 256 : x0) << c.dx << "," << c.dy;
    EXPECT_EQ(display_.d->vertOffsetY, c.moves ? y0 - c.dy * 256 : y0) << c.dx << "," << c.dy;
    // The reference: the same camera set at t less the offset, with the
    // same projection, combined by the renderer.
    View3dDisplay ref;
    *ref.d = *display_.d;
    std::array<i32, 3> near{-(10000 + c.dx) * 256 - display_.d->vertOffsetX, kEye / 2 * 256,
                            (kEye - 10000 - c.dy) * 256 - display_.d->vertOffsetY};
    tsMatrix mv{};
    tsMatrix_Set(&mv, 0, T_CHART_3D_PITCH, 0, near.data());
    tsDisplay_MatrixMode(ref.d.get(), TS_MODELVIEW);
    tsDisplay_LoadMatrixx(ref.d.get(), &mv);
    tsDisplay_CombineMatrices(ref.d.get());
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(display_.d->OpenGlMatrix.m[r][k], ref.d->Combine.m[r][k]) << r << k;
    }
    // Back to the start (moving the offset back when it moved).
    v->ptOffsetCenterMM = POINT{1000000, 2000000};
    T_CHART_3D_vUpdate3DView(v);
    ASSERT_EQ(display_.d->vertOffsetX, x0);
    ASSERT_EQ(display_.d->vertOffsetY, y0);
  }
  display_.d->UpdateOpenGlMatrix = FALSE;
}

// Two pushes and one pop: the first copy is on top again, with the
// renderer's transforms as they were and clip factors for its own width.
TEST_F(View3d, TwoPushesAndOnePopRestoreTheFirstPushedView) {
  // The clip factors a 600-wide pane has.
  NAV_VIEW_INFO* v = view(1000000, 2000000, 990000, 1990000, 0.0f, 600);
  T_CHART_3D_vUpdate3DView(v);
  const NAV_VIEW_INFO want = *v;
  T_CHART_3D_vInitViewStack();

  v = view();
  T_CHART_3D_vUpdate3DView(v);
  NAV_VIEW_INFO* first = T_CHART_3D_pPush3DView();
  ASSERT_NE(first, v);
  EXPECT_EQ(first->nClipLeftBottom, v->nClipLeftBottom) << "a copy of the top";
  EXPECT_TRUE(first->bDirarovaRender);
  // The copy's block holds the whole record.
  EXPECT_GE(H_MEMORY_u32UsableSize(H_MEMORY_GetMap(first)), sizeof(NAV_VIEW_INFO));
  first->nWindowWidth = 600;  // its factors are now those of 800
  first->CenterOffset.x = 300;
  const tsMatrix combine = display_.d->Combine;
  NAV_VIEW_INFO* second = T_CHART_3D_pPush3DView();
  second->nWindowWidth = 400;
  second->CenterOffset.x = 200;
  second->fHeading = 33.0f;
  T_CHART_3D_vUpdate3DView(second);
  EXPECT_EQ(T_CHART_3D_s32ViewStackDepth(), 3);

  NAV_VIEW_INFO* top = T_CHART_3D_pPop3DView();
  EXPECT_EQ(top, first);
  EXPECT_EQ(T_CHART_3D_pTop3DView(), first);
  EXPECT_EQ(T_CHART_3D_s32ViewStackDepth(), 2);
  EXPECT_EQ(first->nClipBottom, want.nClipBottom);
  EXPECT_EQ(first->nClipLeftBottom, want.nClipLeftBottom);
  EXPECT_EQ(first->nClipRightBottom, want.nClipRightBottom);
  EXPECT_EQ(first->nClipLeftHorizon, want.nClipLeftHorizon);
  EXPECT_EQ(first->nClipRightHorizon, want.nClipRightHorizon);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(display_.d->Combine.m[r][c], combine.m[r][c]) << r << c;
  }
  EXPECT_EQ(T_CHART_3D_pPop3DView(), v);
  EXPECT_EQ(T_CHART_3D_s32ViewStackDepth(), 1);
}

class View3dDeathTest : public View3d {};

TEST_F(View3dDeathTest, AFourthPushedViewEndsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  T_CHART_3D_pPush3DView();
  T_CHART_3D_pPush3DView();
  T_CHART_3D_pPush3DView();
  EXPECT_EQ(T_CHART_3D_s32ViewStackDepth(), 4);
  EXPECT_EXIT(T_CHART_3D_pPush3DView(), ::testing::ExitedWithCode(10), "");
  const std::string log = folder.log();
  EXPECT_NE(log.find("error: 3D View Stack Overflow in ./Working/SOURCE/t_chart_3d_view at "), std::string::npos)
      << log;
}

TEST_F(View3dDeathTest, PoppingTheTasksOwnViewEndsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  T_CHART_3D_pPush3DView();
  T_CHART_3D_pPop3DView();
  EXPECT_EXIT(T_CHART_3D_pPop3DView(), ::testing::ExitedWithCode(10), "");
  const std::string log = folder.log();
  EXPECT_NE(log.find("error: 3D View Stack Underflow in ./Working/SOURCE/t_chart_3d_view at "), std::string::npos)
      << log;
}

// A trapezoid of round numbers and no rotation.
NAV_VIEW_INFO trapezoid() {
  NAV_VIEW_INFO v{};
  v.nClipBottom = -400;
  v.nClipLeftBottom = -300;
  v.nClipRightBottom = 300;
  v.nClipLeftHorizon = -3000;
  v.nClipRightHorizon = 3000;
  v.nHorizonMM = 4000;  // chords from (-2000, 3464) over (0, 4000) to (2000, 3464)
  return v;
}
GP_ROTCONTEXT turn(SLONG cos1024, SLONG sin1024) { return GP_ROTCONTEXT{0, cos1024, sin1024, 0.0}; }

TEST(View3dClip, ClipsSegmentsToTheGroundTrapezoid) {
  struct Case {
    const char* what;
    POINT a, b;
    bool accepted;
    POINT a2, b2;
  };
  const Case cases[] = {
      {"inside", {0, 0}, {100, 1000}, true, {0, 0}, {100, 1000}},
      {"along the bottom, inside", {-100, 0}, {100, 0}, true, {-100, 0}, {100, 0}},
      {"on the bottom edge", {-100, -400}, {100, -400}, true, {-100, -400}, {100, -400}},
      {"beyond the horizon", {0, 4100}, {100, 4100}, false, {}, {}},
      {"beyond a chord, below the horizon", {-1900, 3900}, {-1800, 3950}, false, {}, {}},
      {"below the bottom", {0, -1000}, {0, -401}, false, {}, {}},
      {"left of the left side", {-2000, 0}, {-1300, 1000}, false, {}, {}},
      // Entering through the bottom at parameter 13107.2: cut at entry + 1,
      // just inside (entry alone gives -401).
      {"up through the bottom", {0, -1000}, {0, 2000}, true, {0, -400}, {0, 2000}},
      // Leaving through the bottom: exit - 1 rounded towards minus
      // infinity lands on -400 (towards zero would give -399).
      {"down through the bottom", {0, 1000}, {0, -2000}, true, {0, 1000}, {0, -400}},
      // Leaving at the chords' meeting point (0, 4000): exit - 1.
      {"up through the horizon", {0, 0}, {0, 5000}, true, {0, 0}, {0, 3999}},
      // The sides cross y 1000 at -+1159.09 (parameters 25171.78 and
      // 40364.2): entry + 1 and exit - 1, each rounded down.
      {"across both sides", {-5000, 1000}, {5000, 1000}, true, {-1160, 1000}, {1158, 1000}},
      {"a point", {10, 10}, {10, 10}, true, {10, 10}, {10, 10}},
  };
  const GP_ROTCONTEXT none = turn(1024, 0);
  for (const Case& c : cases) {
    NAV_VIEW_INFO v = trapezoid();
    GP_ROTCONTEXT rot = none;
    POINT a = c.a, b = c.b;
    EXPECT_EQ(T_CHART_3D_bClipLineTo3DView(&a, &b, &rot, &v) != FALSE, c.accepted) << c.what;
    const POINT wantA = c.accepted ? c.a2 : c.a;
    const POINT wantB = c.accepted ? c.b2 : c.b;
    EXPECT_EQ(a.x, wantA.x) << c.what;
    EXPECT_EQ(a.y, wantA.y) << c.what;
    EXPECT_EQ(b.x, wantB.x) << c.what;
    EXPECT_EQ(b.y, wantB.y) << c.what;
  }
}

// The segment is judged rotated into the view; the ends are cut as given.
TEST(View3dClip, RotatesBeforeClippingAndCutsTheGivenEnds) {
  NAV_VIEW_INFO v = trapezoid();
  GP_ROTCONTEXT half = turn(-1024, 0);
  POINT a{0, -1000}, b{0, -2000};  // below the bottom, but behind a half turn: ahead
  EXPECT_TRUE(T_CHART_3D_bClipLineTo3DView(&a, &b, &half, &v));
  EXPECT_EQ(a.y, -1000);
  EXPECT_EQ(b.y, -2000);
  // Rotated (0, -1000) to (0, 2000): entering at 13108 / 65536 of the way,
  // which on the given ends is 1000 - 600.04, rounded down: 399.
  a = POINT{0, 1000};
  b = POINT{0, -2000};
  EXPECT_TRUE(T_CHART_3D_bClipLineTo3DView(&a, &b, &half, &v));
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 399);
  EXPECT_EQ(b.y, -2000);
  a = POINT{0, 500};
  b = POINT{0, 600};
  EXPECT_FALSE(T_CHART_3D_bClipLineTo3DView(&a, &b, &half, &v)) << "ahead unrotated, below the bottom rotated";
  EXPECT_EQ(a.y, 500);
  // A quarter turn: x' = -y, y' = x.
  GP_ROTCONTEXT quarter = turn(0, 1024);
  a = POINT{-500, 0};
  b = POINT{-600, 100};
  EXPECT_FALSE(T_CHART_3D_bClipLineTo3DView(&a, &b, &quarter, &v)) << "inside unrotated, below the bottom rotated";
  a = POINT{1000, 0};
  b = POINT{1000, -100};
  EXPECT_TRUE(T_CHART_3D_bClipLineTo3DView(&a, &b, &quarter, &v));
}

// The horizon test and the renderer's clip planes.
TEST_F(View3d, PointsAreVisibleWithinTheHorizonAndTheClipPlanes) {
  NAV_VIEW_INFO* v = view();
  T_CHART_3D_vUpdate3DView(v);
  const S32 h = v->nHorizonMM;
  struct Case {
    POINT p;
    U32 mask;
    bool visible;
  };
  const Case cases[] = {
      {{0, h}, T_CHART_3D_CLIP_HORIZON, true},       {{0, h + 1}, T_CHART_3D_CLIP_HORIZON, false},
      {{0, -h}, T_CHART_3D_CLIP_HORIZON, true},      {{h, 0}, T_CHART_3D_CLIP_HORIZON, true},
      {{0, 1000}, T_CHART_3D_CLIP_ALL, true},        {{0, h - 10}, T_CHART_3D_CLIP_ALL, true},
      {{0, h + 10}, T_CHART_3D_CLIP_ALL, false},     // in the frustum, beyond the horizon
      {{0, -3 * kEye}, T_CHART_3D_CLIP_ALL, false},  // behind the eye
      {{0, -3 * kEye}, T_CHART_3D_CLIP_BACK, false}, {{5000, 1000}, T_CHART_3D_CLIP_RIGHT, false},
      {{5000, 1000}, T_CHART_3D_CLIP_LEFT, true},    {{-5000, 1000}, T_CHART_3D_CLIP_LEFT, false},
      {{-5000, 1000}, T_CHART_3D_CLIP_RIGHT, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_3D_bIn3DView(&c.p, c.mask, v) != FALSE, c.visible) << c.p.x << "," << c.p.y << " mask " << c.mask;
  }
}

// Projection on the display given, else on the current one.
TEST_F(View3d, ProjectsOnTheDisplayGiven) {
  NAV_VIEW_INFO* v = view();
  T_CHART_3D_vUpdate3DView(v);
  View3dDisplay copy;
  *copy.d = *display_.d;
  const POINT here = project(v, 300, 1500);
  EXPECT_EQ(project(v, 300, 1500, 0, copy.d.get()).x, here.x);
  v->fHeading = 90.0f;
  T_CHART_3D_vUpdate3DView(v);
  EXPECT_NE(project(v, 300, 1500).x, here.x);
  const POINT onCopy = project(v, 300, 1500, 0, copy.d.get());
  EXPECT_EQ(onCopy.x, here.x);
  EXPECT_EQ(onCopy.y, here.y);
}

// Across the date line: a centre given on the far side of the line from the
// origin projects as the same place given unwrapped, and two centres 2 m
// apart across the line see a point nearly alike.
TEST_F(View3d, ProjectionIsContinuousAcrossTheDateLine) {
  // The origin 8300 m west of the line; the centre 1300 m east of it.
  NAV_VIEW_INFO* v = view(-20037000, 0, 20030000, 0);
  T_CHART_3D_vUpdate3DView(v);
  const POINT east = project(v, 300, 1000);
  v->ptOffsetCenterMM.x = 20039600;  // the same place, unwrapped
  const POINT unwrapped = project(v, 300, 1000);
  EXPECT_EQ(unwrapped.x, east.x);
  EXPECT_EQ(unwrapped.y, east.y);
  v->ptOffsetCenterMM.x = 20038299;
  T_CHART_3D_vUpdate3DView(v);
  const POINT before = project(v, 0, 1000);
  v->ptOffsetCenterMM.x = -20038299;
  T_CHART_3D_vUpdate3DView(v);
  const POINT after = project(v, 0, 1000);
  EXPECT_LE(std::abs(after.x - before.x), 1);
  EXPECT_EQ(after.y, before.y);
  EXPECT_NEAR(after.x, 400, 1) << "the centre column";
}

TEST_F(View3d, DrawsAVisibleLineInTheCurrentColour) {
  NAV_VIEW_INFO* v = view();
  T_CHART_3D_vUpdate3DView(v);
  tsDisplay_ClearColorx(display_.d.get(), 0, 0);
  T_CHART_3D_vSetColor(0xF800);
  POINT a{-500, 1000}, b{500, 1000};
  EXPECT_TRUE(T_CHART_3D_bDrawClippedLine(&a, 0, &b, 0, v));
  EXPECT_EQ(display_.d->RenderMode, 1);
  const POINT pa = project(v, -500, 1000), pb = project(v, 500, 1000);
  int red = 0;
  for (u16 px : display_.back) red += px == 0xF800 ? 1 : 0;
  EXPECT_GE(red, std::abs(pb.x - pa.x) - 1);
  EXPECT_LE(red, std::abs(pb.x - pa.x) + 2);
  // Its middle lies on the projected row.
  EXPECT_TRUE(red_near(479 - (pa.y + pb.y) / 2, (pa.x + pb.x) / 2));

  // Behind the eye: nothing drawn.
  tsDisplay_ClearColorx(display_.d.get(), 0, 0);
  a = POINT{-500, -3 * kEye};
  b = POINT{500, -3 * kEye};
  EXPECT_FALSE(T_CHART_3D_bDrawClippedLine(&a, 0, &b, 0, v));
  EXPECT_EQ(display_.d->RenderMode, 1);
  for (u16 px : display_.back) ASSERT_EQ(px, 0);
  // A raised line lies higher on the screen than the ground line.
  a = POINT{-500, 1000};
  b = POINT{500, 1000};
  EXPECT_TRUE(T_CHART_3D_bDrawClippedLine(&a, 300, &b, 300, v));
  const POINT raised = project(v, 0, 1000, 300);
  EXPECT_GT(raised.y, pa.y + 10) << "a raised point lies higher on the screen";
  EXPECT_TRUE(red_near(479 - raised.y, raised.x));
  EXPECT_FALSE(red_near(479 - pa.y, 400)) << "the raised line lies above the ground line";
}

// Tiles around the centre from a dataset on a card.
class View3dTiles : public View3d {
 protected:
  void SetUp() override {
    View3d::SetUp();
    cache_.assign(2 * DAM_MAP_BYTES, 0);
    ASSERT_EQ(InitDamLib(buffer_.data(), static_cast<U32>(buffer_.size() * 8), 4096, 16, cache_.data(),
                         static_cast<U32>(cache_.size())),
              VENDOR_OK);
  }
  // Tiles given relative to the centre (which lies at (50000, 50000) from the origin).
  void open(S32 originX, const std::vector<std::array<S32, 4>>& around) {
    dam_writer::Dataset d;
    d.originX = originX;
    d.originY = 0;
    d.west = originX;
    d.east = T_CHART_3D_s32WrapX(S64{originX} + 100000);
    d.south = 0;
    d.north = 100000;
    int k = 0;
    for (const auto& t : around) {
      d.tiles.push_back(dam_writer::Tile{50000 + t[0],
                                         50000 + t[1],
                                         50000 + t[2],
                                         50000 + t[3],
                                         "T" + std::to_string(k++),
                                         {},
                                         dam_writer::flat_map(1)});
    }
    const std::string folder = root_.path() + "/VENDOR/CHARTS";
    ASSERT_TRUE(dam_writer::write(folder, "AREA", d, false));
    ASSERT_EQ(OpenDataset((folder + "/AREA.DDS").c_str()), VENDOR_OK);
  }
  std::vector<U32> order(const NAV_VIEW_INFO* v) {
    const U32* o = T_CHART_3D_pu32TileOrder();
    return std::vector<U32>(o, o + v->nNumTiles);
  }

  test_support::TempRoot root_{test_support::kFolderOnly};
  std::vector<U64> buffer_ = std::vector<U64>(1u << 15);
  std::vector<U8> cache_;
};

// West, south, east, north relative to the centre; D is the ordering
// distance max(min(north, south), min(west, east)) in steps of 2048 m.
const std::vector<std::array<S32, 4>> kAround = {
    {16384, -1000, 20480, 1000},  // 0: west edge 16384 m off: D 8, left out
    {14336, -1000, 16000, 1000},  // 1: D 7
    {-6144, -1000, -4096, 1000},  // 2: D 2
    {-1000, 2048, 1000, 3000},    // 3: D 1 (north and south)
    {1000, -1000, 5096, 1000},    // 4: D 0
    {-1000, -1000, 1000, 1000},   // 5: D 0, central
    {16385, -1000, 17000, 1000},  // 6: beyond the query
};

TEST_F(View3dTiles, OrdersTheTilesAroundTheCentreByDistance) {
  open(0, kAround);
  NAV_VIEW_INFO* v = view(50000, 50000, 0, 0);
  v->u32VerticalExaggeration = 2;
  T_CHART_3D_vUpdateDamView(v);
  EXPECT_EQ(order(v), (std::vector<U32>{4, 5, 3, 2, 1})) << "tiles at 8 or more stay out";
  // The same query again keeps the order, and still counts only placed tiles.
  T_CHART_3D_vUpdateDamView(v);
  EXPECT_EQ(order(v), (std::vector<U32>{4, 5, 3, 2, 1}));
  // The library's camera.
  const dam_lib::CAMERA c = dam_lib::camera();
  EXPECT_EQ(c.u32VerticalExaggeration, 2u);
  EXPECT_EQ(c.dScreenError, 10.0);
  EXPECT_EQ(c.dFovHorizontal, 160.0);
  EXPECT_EQ(c.dFovVertical, 160.0);
  EXPECT_EQ(c.nScreenWidth, 800);
  EXPECT_EQ(c.dPosX, 50000.0);
  EXPECT_EQ(c.dPosY, 50000.0);
  EXPECT_EQ(c.dPosZ, kEye / 2.0);
  EXPECT_EQ(c.dDirX, 0.0);
  EXPECT_EQ(c.dDirY, 0.0);
  EXPECT_EQ(c.dDirZ, -1.0);
}

// Central: every edge less than 4096 m off. Without a central tile nothing
// is drawn, however many tiles the query found; the query is then judged
// again each time.
TEST_F(View3dTiles, NoCentralTileDrawsNothing) {
  struct Case {
    S32 west;  // of the tile around the centre, metres off
    S32 tiles;
  };
  const Case cases[] = {{4095, 2}, {4096, 0}, {4097, 0}};
  for (const Case& c : cases) {
    T_CHART_3D_vInitViewStack();
    open(0, {{-c.west, -1000, 1000, 1000}, {1000, -1000, 5000, 1000}});
    NAV_VIEW_INFO* v = view(50000, 50000, 0, 0);
    T_CHART_3D_vUpdateDamView(v);
    EXPECT_EQ(v->nNumTiles, c.tiles) << c.west;
    T_CHART_3D_vUpdateDamView(v);
    EXPECT_EQ(v->nNumTiles, c.tiles) << c.west;
  }
  // A centre whose view finds no tile at all.
  T_CHART_3D_vInitViewStack();
  NAV_VIEW_INFO* v = view(90000000 / 5, 50000, 0, 0);
  T_CHART_3D_vUpdateDamView(v);
  EXPECT_EQ(v->nNumTiles, 0);
}

// A dataset astride the date line: the tiles around a centre on its far
// side come in the same order as where no line is crossed.
TEST_F(View3dTiles, TilesStayContinuousAcrossTheDateLine) {
  open(0, kAround);
  NAV_VIEW_INFO* v = view(50000, 50000, 0, 0);
  T_CHART_3D_vUpdateDamView(v);
  const std::vector<U32> plain = order(v);
  ASSERT_EQ(plain.size(), 5u);
  // The origin 45000 m west of the line, the centre 5000 m east of it.
  T_CHART_3D_vInitViewStack();
  open(20038300 - 45000, kAround);
  v = view(-20038300 + 5000, 50000, 20038300 - 45000, 0);
  T_CHART_3D_vUpdateDamView(v);
  EXPECT_EQ(order(v), plain);
  DAM_RECT e{};
  ASSERT_EQ(GetTileExtents(order(v)[0], &e), VENDOR_OK);
  EXPECT_EQ(e.dWest, 51000.0) << "extents stay relative to the origin";
}

}  // namespace
