// End to end: the unit started in its simulator sets up the navigation once
// the simulated receiver is told of: the chart view joins the view rotation,
// MARK there makes waypoint WP001 ("Waypoint WP001 Created"), and some 40 s
// of the unit's time later the chart view's hot menu "WP001" (the last
// waypoint) and its "Go To" start the navigation toward it ("Navigation started toward waypoint
// WP001"). The simulated boat steers back to it: the "Arrival Alarm" banner
// comes up with its tone, and is gone again five seconds later, when the
// navigation ends by itself.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/key_pad.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The monotonic seconds of the first log line from `from` on that contains
// `text`, or -1.
double time_of(const std::string& out, const std::string& text, size_t from_pos = 0) {
  static const std::regex kLine(R"(^\s*[\d.]+\s+([\d.]+)\s.*$)");
  const size_t at = out.find(text, from_pos);
  if (at == std::string::npos) return -1;
  const size_t begin = out.rfind('\n', at);
  const size_t from = begin == std::string::npos ? 0 : begin + 1;
  const size_t end = std::min(out.find('\n', at), out.size());
  std::smatch m;
  std::string line = out.substr(from, end - from);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return std::regex_match(line, m, kLine) ? std::stod(m[1].str()) : -1;
}

// The unit's log times are seconds of the monotonic clock, which the test
// reads as well.
double monotonic_now(const TorvexProcess& unit) {
  return std::chrono::duration<double>(unit.now().time_since_epoch()).count();
}

// The gold pixels of the banner row across the top of the screen.
int banner_gold(const std::string& png) {
  test_support::DecodedPng img;
  std::string error;
  if (!test_support::decode_png(png, &img, &error)) return -1;
  const auto gold = test_support::rgb565_to_rgb888(0xFDC4);
  int n = 0;
  for (int y = 0; y < 34; ++y) {
    for (int x = 0; x < 800; ++x) n += img.at(x, y) == gold ? 1 : 0;
  }
  return n;
}
// The black pixels of the banner's text in its middle.
int banner_text(const std::string& png) {
  test_support::DecodedPng img;
  std::string error;
  if (!test_support::decode_png(png, &img, &error)) return -1;
  const auto black = test_support::rgb565_to_rgb888(0x0000);
  int n = 0;
  for (int y = 2; y < 32; ++y) {
    for (int x = 200; x < 600; ++x) n += img.at(x, y) == black ? 1 : 0;
  }
  return n;
}

std::string snapshot(const std::string& png, const std::string& root, const std::string& name) {
  const std::string copy = root + "/" + name;
  std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// Pumps the unit until the screen shows (or no longer shows) a banner, at
// most `limit`; a copy of the screen that did is left as `name`. The
// seconds it took, or -1.
double await_banner(TorvexProcess& unit, const std::string& png, const std::string& root, const std::string& name,
                    bool shown, std::chrono::milliseconds limit) {
  const auto begin = unit.now();
  while (unit.now() - begin < limit) {
    // A copy first: the unit rewrites the screen's file while it runs.
    const std::string copy = snapshot(png, root, name);
    const int gold = banner_gold(copy);
    if (gold >= 0 && (shown ? gold > 15000 && banner_text(copy) > 100 : gold == 0)) {
      return std::chrono::duration<double>(unit.now() - begin).count();
    }
    unit.pump(100);
  }
  return -1;
}

TEST(NavSetup, ChartViewMarkGoToAndArrivalInTheSimulator) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32"},
                      {"TORVEX_WATCH", "CLWC,INIP"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  // The unit starts in the zoom view; once the receiver is set up the chart
  // view is in the rotation: VIEW from the zoom view reaches it.
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 40")) << unit.out();
  EXPECT_LT(time_of(unit.out(), "navigation set up for the receiver"), time_of(unit.out(), "keyboard: view pressed"))
      << "the receiver came after the VIEW key\n" << unit.out();

  // MARK: the waypoint and its note (the note comes with the next frame: 30 s
  // holds on a loaded machine, where 4 s did not).
  ASSERT_TRUE(wait.press_handled(pad, "mark", "M_NAV")) << unit.out();
  ASSERT_TRUE(wait.output("watch CLWC = ")) << unit.out();
  EXPECT_GE(await_banner(unit, png, root.path(), "marked.png", true, 30s), 0);
  const double marked = time_of(unit.out(), "watch CLWC = ");

  // Forty seconds of the unit's time after the mark (the simulated boat has
  // left the waypoint) and with the note gone, the chart view's hot menu:
  // down twice to the last waypoint, right opens its choices, down twice to
  // "Go To", right starts the navigation toward it, with its note.
  ASSERT_GE(await_banner(unit, png, root.path(), "unmarked.png", false, 120s), 0) << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng&) {
    return monotonic_now(unit) - marked >= 40.0;
  }, 120s)) << unit.out();
  for (const char* key : {"menu", "down", "down", "right", "down", "down", "right"}) {
    ASSERT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(unit.wait_for_output("watch INIP = 1 (valid)", 60s)) << unit.out();
  EXPECT_GE(await_banner(unit, png, root.path(), "started.png", true, 30s), 0);
  const double go = time_of(unit.out(), "watch INIP = 1 (valid)");

  // The arrival: its tone and banner within two minutes.
  ASSERT_TRUE(unit.wait_for_output("buzzer 2070 Hz", 120s)) << unit.out();
  const double arrival = time_of(unit.out(), "buzzer 2070 Hz");
  EXPECT_LT(arrival - go, 120.0);
  EXPECT_GE(await_banner(unit, png, root.path(), "arrival.png", true, 3s), 0) << unit.out();

  // Five ticks later the navigation ends and the banner is gone.
  const size_t going = unit.out().find("watch INIP = 1");
  for (const auto end = unit.now() + 60s;
       unit.out().find("watch INIP = 0 (valid)", going) == std::string::npos && unit.now() < end;)
    unit.pump(100);
  const double ended = time_of(unit.out(), "watch INIP = 0 (valid)", going);
  ASSERT_GT(ended, 0) << unit.out();
  EXPECT_NEAR(ended - arrival, 5.0, 1.5);
  EXPECT_GE(await_banner(unit, png, root.path(), "after.png", false, 3s), 0);

  const std::string& out = unit.out();
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
