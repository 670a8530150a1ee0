// End to end: the unit's start burst and, with the depth alarm set deeper
// than the simulated bottom (through the settings testing aid), the alarm
// banner "Depth Alarm" with its 2500 Hz tone until EXIT acknowledges it; no
// new alarm comes while the bottom stays shallower.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/text_count.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The monotonic seconds of each log line that contains `text`.
std::vector<double> times_of(const std::string& out, const std::string& text) {
  std::vector<double> t;
  static const std::regex kLine(R"(^\s*[\d.]+\s+([\d.]+)\s.*$)");
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t end = std::min(out.find('\n', pos), out.size());
    std::string line = out.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (line.find(text) != std::string::npos && std::regex_match(line, m, kLine)) t.push_back(std::stod(m[1].str()));
    pos = end + 1;
  }
  return t;
}

int tones_count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

// The unit's log times are seconds of the monotonic clock, which the test
// reads as well.
double alarm_clock_now(const TorvexProcess& unit) {
  return std::chrono::duration<double>(unit.now().time_since_epoch()).count();
}

const auto kGold = test_support::rgb565_to_rgb888(0xFDC4);  // the alarm banner's fill (entry 241)
const auto kBlack = test_support::rgb565_to_rgb888(0x0000);

TEST(TonesAndAlarms, StartBurstSoundsFiftyMilliseconds) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // The burst has ended once the buzzer is off; the unit is then stopped.
  TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}});
  ASSERT_TRUE(unit.wait_for_output("buzzer 0 Hz", 60s)) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
  const auto on = times_of(unit.out(), "buzzer 1000 Hz");
  ASSERT_EQ(on.size(), 1u) << unit.out();
  const auto off = times_of(unit.out(), "buzzer 0 Hz");
  ASSERT_FALSE(off.empty()) << unit.out();
  // The burst's exact 50 ms are the tone task's test, on the virtual clock;
  // here the unit's real timer ends it, never sooner, and a loaded machine
  // wakes the task late (262 ms seen beside a CI run): a burst, not a tone
  // that runs on until something else stops it.
  const double ms = (off.front() - on.front()) * 1000.0;
  EXPECT_GE(ms, 49.0) << unit.out();
  EXPECT_LT(ms, 2000.0) << unit.out();
}

TEST(TonesAndAlarms, NotoneKeepsTheBuzzerSilent) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // The start burst is the first tone: kept silent, and said so once.
  TorvexProcess unit(root.path(), {"notone"}, {{"TORVEX_HEADLESS", "1"}});
  ASSERT_TRUE(unit.wait_for_output("notone: a tone of 1000 Hz and every later one stay silent", 60s)) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
  EXPECT_FALSE(std::regex_search(unit.out(), std::regex(R"(buzzer \d+ Hz)"))) << unit.out();
  EXPECT_NE(unit.out().find("starting task 19 TONETASK"), std::string::npos) << unit.out();
}

TEST(TonesAndAlarms, DepthAlarmShowsItsBannerAndSoundsUntilExit) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // "SSDA" 20.0 m (its float's bits): deeper than the simulated bottom.
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SSDA=1101004800"}});
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.output("buzzer 2500 Hz")) << unit.out();
  // The banner across the top of the screen (PNG rows run down), with its
  // text in black on the gold: drawn at the next refresh, which a busy
  // machine delays.
  ASSERT_TRUE(wait.until([](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && tones_count(s, 0, 0, 799, 60, kGold) > 15000;
  })) << unit.out();
  const test_support::DecodedPng banner = wait.screen();
  EXPECT_GT(tones_count(banner, 250, 0, 550, 60, kBlack), 100);
  // EXIT once the tone has sounded again twice (reminders come 1.5 s apart).
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return test_support::occurrences(out, "buzzer 2500 Hz") >= 3;
  })) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
  ASSERT_TRUE(wait.output("alarm 3 acknowledged")) << unit.out();
  // Ten seconds of the unit's clock (its log times are monotonic seconds)
  // with the bottom still shallower, and the banner gone.
  const double acked = times_of(unit.out(), "alarm 3 acknowledged").front();
  ASSERT_TRUE(wait.until([acked, &unit](const std::string&, const test_support::DecodedPng& s) {
    return alarm_clock_now(unit) - acked >= 10.0 && s.width == 800 && tones_count(s, 0, 0, 799, 60, kGold) == 0;
  })) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
  const std::string& out = unit.out();
  const auto ack = times_of(out, "alarm 3 acknowledged");
  ASSERT_EQ(ack.size(), 1u) << out;
  // The initial tone and the reminders until then, none after. One the
  // alarm task asked for just before the EXIT is logged by the tone task a
  // moment later, even after the acknowledgement.
  const auto tones = times_of(out, "buzzer 2500 Hz");
  ASSERT_GE(tones.size(), 3u) << out;
  EXPECT_LT(tones.back(), ack.front() + 0.5) << out;
  EXPECT_EQ(out.find("alarm 3", out.find("alarm 3 acknowledged") + 1), std::string::npos) << out;
  test_support::DecodedPng last;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(png, &last, &error)) << error;
  EXPECT_EQ(tones_count(last, 0, 0, 799, 60, kGold), 0) << out;
}

}  // namespace
