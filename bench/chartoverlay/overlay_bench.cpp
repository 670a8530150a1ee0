// Speed of the whole navigation overlay of an 800 x 480 chart pane (compare
// with the page memcpy of this program): 3000 waypoints spread over the pane
// and around it with their names and proximity flags, 50 saved routes of 50
// points through them, the boat and the north arrow. The overlay holds the
// store's mutex for most of this, so it is also how long the navigation data
// stay locked once a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "chart/nav_view_info.h"
#include "chartoverlay/t_nav_overlay.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/vendor_kit.h"
#include "../support/services.h"

namespace {

constexpr S32 kW = 800;
constexpr S32 kH = 480;
// Chart scale 12: one pixel a Mercator metre.
constexpr S32 kScale = 12;
constexpr POINT kCentre{1000000, 5000000};

struct Pane {
  std::vector<COLOR> pixels = std::vector<COLOR>(static_cast<size_t>(kW * kH), 0);
  BITMAP bitmap{};
  NAV_VIEW_INFO view{};
};

Pane& pane() {
  static Pane p;
  return p;
}

void start() {
  static const bool started = [] {
    bench_support::use_own_root("overlay_bench");
    bench_support::start_services();
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_HIGHEST);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SNWP"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("ISPD"), 2.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("ISOG"), 2.0f, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SNUP"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SCOR"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("CCRT"), -1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SNCS"), kScale, P_NORMAL);
    if (G_TRUETYPE_bInit() == FALSE) std::abort();
    vendor_kit::reset();

    // 3000 waypoints over three pane widths around the centre, so that
    // about a third of them are in view.
    std::mt19937 rng(11);
    std::uniform_int_distribution<S32> dx(-3 * kW / 2, 3 * kW / 2), dy(-3 * kH / 2, 3 * kH / 2);
    WAYPOINT* table = T_NAV_pWaypointTable();
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      WAYPOINT& w = table[i];
      w = WAYPOINT{};
      w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
      w.u8Icon = static_cast<U8>(i % 40);
      w.u32DateTime = 1700000000 + i;
      w.pt = POINT{kCentre.x + dx(rng), kCentre.y + dy(rng)};
      std::snprintf(w.sName, sizeof w.sName, "WP%04u", i);
    }
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
    // 50 routes of 50 points.
    for (U16 r = 0; r < NAV_ROUTES; ++r) {
      ROUTE route{};
      for (U16 k = 0; k < NAV_ROUTE_POINTS; ++k) route.anWaypoint[k] = static_cast<U16>((r * 60 + k) % 3000);
      ROUTE_vSetCount(route, NAV_ROUTE_POINTS);
      std::snprintf(route.sName, sizeof route.sName, "Route %u", r);
      *T_NAV_pGetRoute(r) = route;
    }

    Pane& p = pane();
    G_BUFFERS_pCreateBitmap(kW, kH, &p.bitmap, reinterpret_cast<const U32*>(p.pixels.data()));
    p.view.pBitmap = &p.bitmap;
    if (gr_InitGC(&p.view.GrContext, kW, kH, p.pixels.data()) != VENDOR_OK) std::abort();
    gr_ResetRotationContext(&p.view.RotContext);
    p.view.CenterOffset = POINT{kW / 2, kH / 2};
    p.view.nWindowWidth = kW;
    p.view.nWindowHeight = kH;
    p.view.nChartScale = kScale;
    p.view.nPixelsPerMMM = 1 << (32 - kScale);
    p.view.ptCenterMM = kCentre;
    p.view.ptBoatMM = POINT{kCentre.x + 30, kCentre.y - 20};
    p.view.fBoatHeading = 45.0f;
    return true;
  }();
  if (!started) std::abort();
}

void BM_ChartOverlayWholePane(benchmark::State& state) {
  start();
  Pane& p = pane();
  for (auto _ : state) {
    T_NAV_vDrawChartOverlay(&p.view, TRUE, FALSE);
    benchmark::DoNotOptimize(p.pixels.data());
  }
}
BENCHMARK(BM_ChartOverlayWholePane)->Unit(benchmark::kMillisecond);

// `count` outlined names ("<prefix><number>", the numbers `step` apart) in
// the waypoints' font, 20 to a row and 50 rows at most (later ones over the
// first), drawn once a timed iteration.
void OutlinedNames(benchmark::State& state, Pane& p, int count, const char* prefix, int step) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%04d", prefix, i * step);
    names.emplace_back(name);
  }
  const FONT_DEF* font = G_TRUETYPE_pFontOf(14, 0);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      POINT at{10 + (i % 20) * 39, 20 + (i / 20) % 50 * 9};
      G_STRING_vPutWithOutline(&p.bitmap, 0xFFFF, &at, font, reinterpret_cast<const BYTE*>(names[i].c_str()), 0x0000);
    }
    benchmark::DoNotOptimize(p.pixels.data());
  }
}

// The names part of it: 1000 names of the waypoints' font drawn with their
// one-pixel outline (four outline copies and the fill, composed once a name
// and blended in one pass), spread over the pane.
void BM_OutlinedWaypointNames(benchmark::State& state) {
  start();
  Pane& p = pane();
  OutlinedNames(state, p, 1000, "WP", 3);
}
BENCHMARK(BM_OutlinedWaypointNames)->Unit(benchmark::kMillisecond);

// More outlined names than the text engine keeps composed (2000 names of
// some 3 KB each past its 4 MB): the ones it keeps stay composed from frame
// to frame and the others are drawn copy by copy, instead of every name
// composed again at every frame.
void BM_OutlinedNamesPastTheCompositionBound(benchmark::State& state) {
  start();
  Pane& p = pane();
  OutlinedNames(state, p, 2000, "NB", 1);
}
BENCHMARK(BM_OutlinedNamesPastTheCompositionBound)->Unit(benchmark::kMillisecond);

}  // namespace
