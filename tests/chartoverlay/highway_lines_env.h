// Shared set-up of the perspective drawing tests (highway view, bird's-eye
// view, their overlay and heading scale): the route-drawing fixture's store,
// navigation task, colours and pen record, over a full 800 x 480 screen in
// the highway projection (the vanishing point at (400, 551), E times the
// pixel scale 14 x 2^26 as the highway view sets them); the formula of that
// projection computed in double; and a double of the 3-D view's projection,
// visibility and clip that is a plain linear map, so that pixels read back as
// Mercator metres.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "chartoverlay/t_nav_highway_lines.h"
#include "graphics/g_buffers.h"
#include "navdata/u_nav_geometry.h"
#include "route_draw_env.h"

namespace perspective_test {

using route_draw_test::LINE;
using route_draw_test::lines_of;

inline bool same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

inline constexpr S32 kScreenW = 800;
inline constexpr S32 kScreenH = 480;
inline constexpr POINT kVanishing{400, 551};
// E x P = 14 x 2^26 at every scale.
inline constexpr S64 kEyeTimesScale = S64{14} << 26;

// The linear 3-D double: pixel = (400 + x / 16, 240 + y / 16); every point
// within 4000 x 16 Mercator metres is visible on every plane; the clip
// leaves segments as they are. What the overlay asked is recorded.
struct LINEAR_3D {
  static inline std::vector<U32> masks;
  static inline std::vector<std::pair<POINT*, POINT*>> projectOrigins;
  static inline S32 reach = 4000 * 16;
  static void project(POINT* p, S32, POINT* pOffsetCentre, POINT* pDataOrigin, tsDisplay*) {
    projectOrigins.emplace_back(pOffsetCentre, pDataOrigin);
    *p = POINT{400 + p->x / 16, 240 + p->y / 16};
  }
  static BOOLEAN in_view(const POINT* p, U32 mask, NAV_VIEW_INFO*) {
    masks.push_back(mask);
    return std::abs(p->x) <= reach && std::abs(p->y) <= reach ? TRUE : FALSE;
  }
  static BOOLEAN clip(POINT*, POINT*, GP_ROTCONTEXT*, NAV_VIEW_INFO*) { return TRUE; }
  static POINT metres(POINT px) { return POINT{(px.x - 400) * 16, (px.y - 240) * 16}; }
};

class PerspectiveTest : public route_draw_test::RouteDrawTest {
 protected:
  void SetUp() override {
    RouteDrawTest::SetUp();
    screen_.assign(static_cast<size_t>(kScreenW * kScreenH), kBackground);
    G_BUFFERS_pCreateBitmap(kScreenW, kScreenH, &screenBitmap_, reinterpret_cast<const U32*>(screen_.data()));
    expected_.assign(screen_.size(), kBackground);
    G_BUFFERS_pCreateBitmap(kScreenW, kScreenH, &expectedBitmap_, reinterpret_cast<const U32*>(expected_.data()));
    view_.pBitmap = &screenBitmap_;
    ASSERT_EQ(gr_InitGC(&view_.GrContext, kScreenW, kScreenH, screen_.data()), VENDOR_OK);
    view_.nWindowWidth = kScreenW;
    view_.nWindowHeight = kScreenH;
    view_.CenterOffset = kVanishing;
    view_.ptOffsetCenterMM = kCentreMM;
    view_.ptDataOrigin = POINT{7, 9};
    view_.bDirarovaRender = FALSE;
    highway(16);
    LINEAR_3D::masks.clear();
    LINEAR_3D::projectOrigins.clear();
    LINEAR_3D::reach = 4000 * 16;
  }

  // The highway projection at a chart scale, heading `heading` degrees.
  void highway(S32 scale, double heading = 0.0) {
    view_.nChartScale = scale;
    view_.nPixelsPerMMM = static_cast<S32>(S64{1} << (32 - scale));
    view_.nEyeOffsetMM = static_cast<S32>(kEyeTimesScale / view_.nPixelsPerMMM);
    view_.nHorizonMM = 4 * view_.nEyeOffsetMM;
    gr_ResetRotationContext(&view_.RotContext);
    gr_SetRotationAngle(&view_.RotContext, heading);
    view_.fHeading = static_cast<float>(heading);
    view_.bDirarovaRender = FALSE;
  }
  // The bird's-eye view through the linear 3-D double (which needs no
  // pixel scale of the highway projection).
  void linear_3d() {
    view_.bDirarovaRender = TRUE;
    view_.nPixelsPerMMM = 0;
    hooks_.table.T_CHART_3D_vProjectPoint = LINEAR_3D::project;
    hooks_.table.T_CHART_3D_bIn3DView = LINEAR_3D::in_view;
    hooks_.table.T_CHART_3D_bClipLineTo3DView = LINEAR_3D::clip;
    hooks_.install();
  }

  S64 E() const { return view_.nEyeOffsetMM; }
  // The offset turned as the view turns it: (x', y'), y' ahead.
  std::pair<double, double> turned(double x, double y) const {
    const double c = view_.RotContext.IntCosAngle / 1024.0;
    const double s = view_.RotContext.IntSinAngle / 1024.0;
    return {x * c - y * s, y * c + x * s};
  }
  // The highway projection of a centre-relative point, in double.
  std::pair<double, double> formula(double x, double y) const {
    const auto [xr, yr] = turned(x, y);
    const double e = static_cast<double>(E());
    const double k = view_.nPixelsPerMMM / 1048576.0;
    return {kVanishing.x + e * xr / (e + yr) * k, kVanishing.y - e * e / (2.0 * (e + yr)) * k};
  }
  // The four edges of the highway view, in double.
  bool inside(double x, double y) const {
    const auto [xr, yr] = turned(x, y);
    const double e = static_cast<double>(E());
    return 2 * xr - yr <= e && 2 * xr + yr >= -e && 2 * yr >= -e && std::hypot(x, y) <= 4 * e;
  }
  static bool near(POINT p, std::pair<double, double> f, double within = 1.0) {
    return std::fabs(p.x - f.first) <= within && std::fabs(p.y - f.second) <= within;
  }

  COLOR screen_at(S32 x, S32 y) const { return screen_[static_cast<size_t>((kScreenH - 1 - y) * kScreenW + x)]; }
  int screen_differences() const {
    int n = 0;
    for (size_t i = 0; i < screen_.size(); ++i) n += screen_[i] != expected_[i] ? 1 : 0;
    return n;
  }
  bool screen_blank() const {
    return std::all_of(screen_.begin(), screen_.end(), [](COLOR c) { return c == kBackground; });
  }
  void clear_screens() {
    std::fill(screen_.begin(), screen_.end(), kBackground);
    std::fill(expected_.begin(), expected_.end(), kBackground);
  }

  std::vector<COLOR> screen_;
  BITMAP screenBitmap_{};
  std::vector<COLOR> expected_;
  BITMAP expectedBitmap_{};
};

}  // namespace perspective_test
