// End to end: the navigation overlay over the chart view. The unit started
// in its simulator, north up at chart scale 13, marks "WP001" in the chart
// view and some 40 s later goes to it from the chart view's hot menu. On the
// screen the boat icon and WP001's icon lie apart by their Mercator
// difference (the boat's position at the mark and at the picture, from the
// watched items, the latter at the moment the picture's frame was drawn, which
// its drawing log tells) times the pane's pixels per 2^20 Mercator metres, y up; the
// line between them is the current leg's colour; "WP001" stands right of
// its icon.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/images.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_truetype.h"
#include "navdata/nav_icons.h"
#include "support/key_pad.h"
#include "support/layout_check.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/solid_pixels.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

constexpr double kOverlayPi = 3.14159265358979323846;

// The watched Mercator position at one place of the log.
struct OverlayFix {
  double x, y;
};

// Every (ILON, ILAT) the log held between byte positions `from` and `to`:
// the pair in force at `from` and the pair of latest values after each
// watch line of either.
std::vector<OverlayFix> overlay_fixes_between(const std::string& out, size_t from, size_t to) {
  static const std::regex kWatch(R"(watch (ILAT|ILON) = (-?\d+) \(valid\))");
  std::vector<OverlayFix> fixes;
  std::optional<double> lat, lon;
  std::optional<OverlayFix> before;
  for (auto it = std::sregex_iterator(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(to), kWatch);
       it != std::sregex_iterator(); ++it) {
    const double v = std::strtod((*it)[2].str().c_str(), nullptr);
    ((*it)[1] == "ILAT" ? lat : lon) = v;
    if (!lat || !lon) continue;
    if (static_cast<size_t>(it->position()) >= from) {
      fixes.push_back(OverlayFix{*lon, *lat});
    } else {
      before = OverlayFix{*lon, *lat};
    }
  }
  // The position in force when the span began.
  if (before) fixes.push_back(*before);
  return fixes;
}

// The last value of a watched item before `pos`.
bool overlay_watched(const std::string& out, const std::string& item, size_t pos, double* value) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key, pos);
  if (at == std::string::npos) return false;
  *value = std::strtod(out.c_str() + at + key.size(), nullptr);
  return true;
}

// The log position `seconds` of monotonic time before the line at `pos`.
size_t overlay_seconds_before(const std::string& out, size_t pos, double seconds) {
  static const std::regex kLine(R"(^\s*[\d.]+\s+([\d.]+)\s)");
  auto time_at = [&](size_t p) {
    const size_t begin = out.rfind('\n', p);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    std::smatch m;
    const std::string line = out.substr(from, std::min<size_t>(80, out.size() - from));
    return std::regex_search(line, m, kLine) ? std::stod(m[1].str()) : -1.0;
  };
  const double t = time_at(pos > 0 ? pos - 1 : 0);
  size_t p = pos;
  while (p > 0) {
    const size_t prev = out.rfind('\n', p - 1);
    if (prev == std::string::npos) return 0;
    const double tp = time_at(prev > 0 ? prev - 1 : 0);
    if (tp >= 0 && t - tp > seconds) return prev;
    p = prev;
  }
  return 0;
}

// The watched positions a frame drawn from `from_ms` to `to_ms` (the log's
// clock) can have been drawn with: the (ILON, ILAT) pair in force when the
// drawing began and each pair logged until `late_ms` after it ended (the
// watcher logs a change on its own thread, a moment after the item changed).
std::vector<OverlayFix> overlay_fixes_drawn(const std::string& out, long long from_ms, long long to_ms,
                                            long long late_ms) {
  static const std::regex kWatch(R"(watch (ILAT|ILON) = (-?\d+) \(valid\))");
  std::vector<OverlayFix> fixes;
  std::optional<double> lat, lon;
  std::optional<OverlayFix> before;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kWatch); it != std::sregex_iterator(); ++it) {
    const long long ms = test_support::log_line_ms(out, static_cast<size_t>(it->position()));
    if (ms < 0 || ms > to_ms + late_ms) break;
    ((*it)[1] == "ILAT" ? lat : lon) = std::strtod((*it)[2].str().c_str(), nullptr);
    if (!lat || !lon) continue;
    if (ms <= from_ms) {
      before = OverlayFix{*lon, *lat};
    } else {
      fixes.push_back(OverlayFix{*lon, *lat});
    }
  }
  if (before) fixes.push_back(*before);
  return fixes;
}

// A found picture's anchor (bottom-up y).
struct OverlayFound {
  int x = -1, y = -1;
};

OverlayFound overlay_find(const test_support::SolidPixels& s, const test_support::DecodedPng& img, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (s.found_in(img, x, x, y, y)) return OverlayFound{x, y};
    }
  }
  return OverlayFound{};
}

TEST(ChartOverlay, BoatWaypointLegAndNameOnTheChartView) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  const std::string drawLogPath = root.path() + "/draw.log";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_DRAW_LOG", drawLogPath},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32,SNCS=13,SCOR=0,SVOS=0,SWDI=0"},
                      {"TORVEX_WATCH", "ILAT,ILON,ICPM,CLWC,INIP"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 40")) << unit.out();

  // MARK, then forty seconds of the simulated boat's travel, then "Go To"
  // WP001 from the hot menu.
  ASSERT_TRUE(wait.press_handled(pad, "mark", "M_NAV")) << unit.out();
  ASSERT_TRUE(wait.output("watch CLWC = ")) << unit.out();
  const size_t markPos = unit.out().find("watch CLWC = ");
  const auto marked = unit.now();
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng&) {
    return unit.now() - marked >= 40s;
  }, 120s)) << unit.out();
  for (const char* key : {"menu", "down", "down", "right", "down", "down", "right"}) {
    ASSERT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(unit.wait_for_output("watch INIP = 1 (valid)", 60s)) << unit.out();

  // The pictures to look for: WP001's icon, its name, the boat turned to
  // each of its 36 steps (anchored half a diagonal below-left of its
  // centre).
  const ICON* wpIcon = g_NAV_Icons_Large[0];
  const int wpW = static_cast<int>(G_ICON_u32GetWidth(wpIcon)), wpH = static_cast<int>(G_ICON_u32GetHeight(wpIcon));
  const auto wpSolid = test_support::SolidPixels::of(
      [wpIcon](BITMAP* b, const POINT& at) { G_ICON_vPut(b, wpIcon, &at); }, wpW, wpH);
  // The name's text colour: entry 35, or 32 under the alternative palette.
  std::vector<test_support::SolidPixels> names;
  for (const U32 entry : {35u, 32u}) {
    names.push_back(test_support::SolidPixels::of(
        [entry](BITMAP* b, const POINT& at) {
          POINT p = at;
          G_STRING_vPut(b, gCOLOR_pcolColorTable[entry], &p, myriad_pro_bold_size14_font_def_ptr,
                        reinterpret_cast<const BYTE*>("WP001"));
        },
        60, 20));
  }
  const IMAGE32& boat = boat_icon_0;
  const int R = static_cast<int>(std::ceil(std::hypot(boat.s32Width, boat.s32Height) / 2.0)) + 1;
  std::vector<test_support::SolidPixels> boats;
  for (int step = 0; step < 36; ++step) {
    boats.push_back(test_support::SolidPixels::of(
        [&, step](BITMAP* b, const POINT& at) {
          const POINT c{at.x + R, at.y + R};
          const POINT centre{boat.s32Width / 2, boat.s32Height / 2};
          G_IMAGE32_vPutRotated(b, &boat, &c, &centre, (36 - step) * 10 * kOverlayPi / 180.0);
        },
        2 * R, 2 * R));
  }
  const auto legColour = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[35]);

  // A screen that shows the boat, the waypoint with its name and the leg,
  // with the drawing log of its frame.
  OverlayFound wp, boatAt, name;
  size_t shotPos = 0;
  int legSamples = 0, legHits = 0;
  test_support::DrawLog drawn;
  const bool seen = wait.until([&](const std::string& out, const test_support::DecodedPng& img) {
    if (img.width != 800) return false;
    wp = overlay_find(wpSolid, img, 0, 800 - wpW, 0, 480 - wpH);
    if (wp.x < 0) return false;
    boatAt = OverlayFound{};
    for (const auto& s : boats) {
      boatAt = overlay_find(s, img, 400 - R - 40, 400 - R + 40, 240 - R - 40, 240 - R + 40);
      if (boatAt.x >= 0) break;
    }
    if (boatAt.x < 0) return false;
    name = OverlayFound{};
    for (const auto& n : names) {
      name = overlay_find(n, img, wp.x + wpW / 2, wp.x + wpW + 10, wp.y - 20, wp.y + wpH);
      if (name.x >= 0) break;
    }
    // The leg: samples at 30 to 70 % of the way between the icons' centres,
    // each within a pixel of the line.
    const double ax = wp.x + wpW / 2 - 1, ay = wp.y + wpH / 2;
    const double bx = boatAt.x + R, by = boatAt.y + R;
    legSamples = legHits = 0;
    for (int k = 3; k <= 7; ++k) {
      const int sx = static_cast<int>(std::lround(ax + (bx - ax) * k / 10.0));
      const int sy = static_cast<int>(std::lround(ay + (by - ay) * k / 10.0));
      ++legSamples;
      bool hit = false;
      for (int dy = -1; dy <= 1 && !hit; ++dy) {
        for (int dx = -1; dx <= 1 && !hit; ++dx) hit = img.at(sx + dx, 479 - (sy + dy)) == legColour;
      }
      legHits += hit ? 1 : 0;
    }
    shotPos = out.size();
    if (name.x < 0 || legHits != legSamples) return false;
    // The log beside the picture belongs to it when it carries its checksum
    // (the panel writes the two one after the other).
    std::ifstream in(drawLogPath);
    std::stringstream body;
    body << in.rdbuf();
    std::string error;
    return test_support::parse_draw_log(body.str(), &drawn, &error) && drawn.drawn &&
           drawn.checksum == test_support::screen_checksum(img);
  }, 90s);
  ASSERT_TRUE(seen) << "waypoint at " << wp.x << "," << wp.y << " boat at " << boatAt.x << "," << boatAt.y
                    << " name at " << name.x << " leg " << legHits << "/" << legSamples << "\n"
                    << unit.out();

  // The icons' centres against the positions.
  double ppm = 0;
  ASSERT_TRUE(overlay_watched(unit.out(), "ICPM", shotPos, &ppm));
  ASSERT_GT(ppm, 0);
  const double dxPx = (wp.x + wpW / 2 - 1) - (boatAt.x + R);
  const double dyPx = (wp.y + wpH / 2) - (boatAt.y + R);
  // The mark took the boat's position of its moment (the closest of the
  // watched positions of the two seconds before it), the picture the one of
  // its drawing, which its log dates: the positions of that span, and the
  // log read until a second after it, so that a change the watcher logs
  // late is there.
  constexpr long long kWatchLateMs = 1000;
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return test_support::log_line_ms(out, out.size() > 0 ? out.size() - 1 : 0) > drawn.drawn_to_ms + kWatchLateMs;
  }, 60s)) << unit.out();
  const std::vector<OverlayFix> atMark = overlay_fixes_between(unit.out(), overlay_seconds_before(unit.out(), markPos, 2.0), markPos);
  const std::vector<OverlayFix> atShot =
      overlay_fixes_drawn(unit.out(), drawn.drawn_from_ms, drawn.drawn_to_ms, kWatchLateMs);
  ASSERT_FALSE(atMark.empty());
  ASSERT_FALSE(atShot.empty());
  double best = 1e9;
  for (const OverlayFix& m : atMark) {
    for (const OverlayFix& s : atShot) {
      const double ex = (m.x - s.x) * ppm / 1048576.0, ey = (m.y - s.y) * ppm / 1048576.0;
      best = std::min(best, std::max(std::fabs(ex - dxPx), std::fabs(ey - dyPx)));
    }
  }
  std::printf("icons %.0f,%.0f pixels apart, %.2f from the positions' difference\n", dxPx, dyPx, best);
  EXPECT_LE(best, 2.0) << "icons " << dxPx << "," << dyPx << " apart";
  EXPECT_GT(std::hypot(dxPx, dyPx), 20.0) << "the boat has left the waypoint";
  EXPECT_GT(name.x, wp.x + wpW / 2) << "the name stands right of its icon";

  EXPECT_EQ(unit.out().find("ERROR"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
