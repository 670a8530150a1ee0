// End to end: the sun and moon lines of the ice sonar view. The unit runs in
// its simulator in ice mode ("SICE" 1) at its start point from 2019-08-14
// 16:30 UTC, on a 24-hour UTC clock. The ice sonar view (69) shows, at the
// bottom of its readout stack, the moon-phase icon with the date of the next
// principal phase, the full moon of 2019-08-15, and above it the sun icon
// with the next event, that day's sunset, within six minutes of libnova's
// for the position the unit reports.
#include <libnova/solar.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/key_pad.h"
#include "support/layout_check.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// "hh:mm", "h:mm" or "hh:mm:ss": minutes of the day; -1 otherwise.
int clock_minutes(const std::string& s) {
  int h = -1;
  int m = -1;
  char tail = 0;
  if (std::sscanf(s.c_str(), "%d:%2d%c", &h, &m, &tail) < 2 || h < 0 || h > 23 || m < 0 || m > 59) return -1;
  if (tail != 0 && tail != ':') return -1;
  return h * 60 + m;
}

bool is_month_day(const std::string& s) {
  return s.size() == 5 && s[2] == '/' && std::isdigit(static_cast<unsigned char>(s[0])) &&
         std::isdigit(static_cast<unsigned char>(s[1])) && std::isdigit(static_cast<unsigned char>(s[3])) &&
         std::isdigit(static_cast<unsigned char>(s[4]));
}

// The readout stack stands at the view's left edge.
bool in_stack(const test_support::DrawRecord& r) { return r.kind == test_support::DrawRecord::kText && r.left < 200; }

const test_support::DrawRecord* moon_date(const test_support::DrawLog& log) {
  for (const auto& r : log.records) {
    if (in_stack(r) && is_month_day(r.text)) return &r;
  }
  return nullptr;
}

// The sun line's time: the lowest clock-like text of the stack (the
// moon's line below it holds a date, the clock line stands above it).
const test_support::DrawRecord* sun_time(const test_support::DrawLog& log) {
  const test_support::DrawRecord* lowest = nullptr;
  for (const auto& r : log.records) {
    if (in_stack(r) && clock_minutes(r.text) >= 0 && (lowest == nullptr || r.bottom > lowest->bottom)) lowest = &r;
  }
  return lowest;
}

// The sonar view's frequency label once the CHIRP band has arrived
// ("150-220 kHz"): a band, not the single frequency shown before.
const test_support::DrawRecord* chirp_label(const test_support::DrawLog& log) {
  for (const auto& r : log.records) {
    if (r.kind == test_support::DrawRecord::kText && r.layer == 69 && r.text.find("kHz") != std::string::npos &&
        r.text.find('-') != std::string::npos) {
      return &r;
    }
  }
  return nullptr;
}

// The first valid value the watch saw of a float item.
double watched(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const size_t end = out.find_first_of("\r\n", at);
    if (out.substr(at, end - at).find("(valid)") != std::string::npos) return std::atof(out.c_str() + at + key.size());
  }
  return NAN;
}

// libnova's sunset on 2019-08-14 at a position, minutes of the UTC day.
double libnova_sunset_minutes(double lat, double lon) {
  ln_lnlat_posn observer{lon, lat};
  ln_rst_time rst{};
  const double noon = 2440587.5 + 1565784000.0 / 86400.0;  // 2019-08-14 12:00 UTC
  EXPECT_EQ(ln_get_solar_rst(noon, &observer, &rst), 0);
  double minutes = std::fmod((rst.set - 2440587.5) * 1440.0, 1440.0);
  return minutes < 0 ? minutes + 1440 : minutes;
}

TEST(IceAlmanacScreen, IceSonarViewShowsTheNextFullMoonAndTheSunset) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  const std::string drawLog = root.path() + "/screen.log";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_DRAW_LOG", drawLog},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SICE=1,SITF=4,SIDF=0,SLTZ=0,SDST=0"},
                      {"TORVEX_WATCH", "ILTD,ILND,IDTM"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  // The splash's MENU opens the start-up options, DOWN steps to
  // "Simulator" and RIGHT chooses it; in ice mode the unit then shows its
  // ice-mode note (view 3), and EXIT puts it away and starts the system.
  // VIEW then steps through the ice views to the ice sonar view.
  ASSERT_TRUE(wait.output("keyboard: M_STARTUP claims menu")) << unit.out();
  for (const char* key : {"menu", "down"}) ASSERT_TRUE(wait.press_handled(pad, key, "M_STARTUP")) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 3\r")) << unit.out();
  ASSERT_TRUE(wait.output("eCurrentView")) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
  ASSERT_TRUE(wait.output("system started (state 4)")) << unit.out();
  bool there = false;
  for (int i = 0; i < 10 && !there; ++i) {
    ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
    there = wait.output("update CVEW to 69\r", 5s);
  }
  ASSERT_TRUE(there) << unit.out();

  // The frame to check: the CHIRP label is shown and the readout stack has
  // taken it in. The stack learns of the label through the info task's copy
  // of "CCLO", which the label's own drawing publishes: the frame that first
  // shows the label (after the start, and again each time the CHIRP setting
  // arrives and clears "CCLO") still has the stack at its low base, and a
  // loaded machine may show that frame before the info task catches up. The
  // stack stands above the label once the copy is in, and stays there; a
  // stack that never rises keeps this wait from ending.
  test_support::DecodedPng img;
  test_support::DrawLog log;
  const bool shown = test_support::grab_logged_screen(
      png, drawLog, &img, &log, 90s, [&] { unit.pump(20); }, [](const test_support::DrawLog& l) {
        const auto* label = chirp_label(l);
        const auto* date = moon_date(l);
        return l.view == 69 && label != nullptr && date != nullptr && sun_time(l) != nullptr &&
               date->bottom < label->top;
      },
      [&unit] { return unit.now(); });
  ASSERT_TRUE(shown) << unit.out();
  const auto* date = moon_date(log);
  const auto* sun = sun_time(log);
  // The next full moon: 2019-08-15, within a day.
  int month = 0;
  int day = 0;
  ASSERT_EQ(std::sscanf(date->text.c_str(), "%d/%d", &month, &day), 2) << date->text;
  EXPECT_EQ(month, 8);
  EXPECT_NEAR(day, 15, 1);
  // The full-moon icon left of the date: a lit disc (the lit colour is a
  // pale yellow), about pi 14^2 pixels; a gibbous moon lights at most 3/4.
  int lit = 0;
  for (int row = date->bottom - 40; row <= date->bottom + 8; ++row) {
    for (int x = date->left - 40; x < date->left; ++x) {
      if (x < 0 || row < 0 || x >= img.width || row >= img.height) continue;
      const std::uint32_t rgb = img.at(x, row);
      const int r = static_cast<int>((rgb >> 16) & 0xFF);
      const int g = static_cast<int>((rgb >> 8) & 0xFF);
      const int b = static_cast<int>(rgb & 0xFF);
      lit += (r > 220 && g > 220 && b > 160 && b < 225) ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 500) << "lit pixels of the moon icon";
  // The sun line below the clock: the next event is the sunset, within six
  // minutes of libnova's (the sunrise was hours before 16:30).
  // The boat's position as the unit has it: the simulator's start point in
  // ice mode (a lake at about 46.3 N, 93.8 W).
  const double lat = watched(unit.out(), "ILTD");
  const double lon = watched(unit.out(), "ILND");
  ASSERT_TRUE(std::isfinite(lat) && std::isfinite(lon)) << unit.out();
  EXPECT_EQ(watched(unit.out(), "IDTM"), 1565800200.0);
  const int shownMinutes = clock_minutes(sun->text);
  const double apart = std::fabs(shownMinutes - libnova_sunset_minutes(lat, lon));
  std::string texts;
  for (const auto& r : log.records) {
    if (in_stack(r)) texts += "\"" + r.text + "\" rows " + std::to_string(r.top) + ".." + std::to_string(r.bottom) + "\n";
  }
  EXPECT_LE(std::min(apart, 1440 - apart), 6.0) << sun->text << "\n" << texts;
  EXPECT_LT(sun->bottom, date->top) << "the sun line above the moon line";
  // The two lines stand clear of the rest of the view.
  std::string faults;
  for (const std::string& f : test_support::layout_faults(log, img)) faults += f + "\n";
  EXPECT_EQ(faults, "");
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

}  // namespace
