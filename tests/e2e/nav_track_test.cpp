// End to end: a GPS on the external serial line starts the navigation tick.
// The boat's track is recorded once a second into the current-track journal
// on the unit's flash, where every point is one of gpsd's fixes for the same
// bytes in Mercator metres; with the drift alarm set to 10 m around the first
// fix, the alarm banner "Drift Alarm" comes up with its tone once the boat has
// left. The next start replays the journal and goes on after a gap.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nav_records.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/u_nav_track.h"
#include "support/gpsd_oracle.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// Opens channel 2's peer and waits until the NMEA task has sent its switch
// frame and its three rounds of rate commands: input counts from then on.
int open_gps_line(TorvexProcess& unit, const std::string& root) {
  // Deadlines of the clock, not counts of pumps: a pump returns early when
  // the unit logs, so 2000 of them ran out before the rounds on a loaded
  // machine.
  const auto now = [&unit] { return unit.now(); };
  const int fd = test_support::open_serial_peer(root, 2, 60s, [&unit] { unit.pump(5); }, now);
  if (fd < 0 || !unit.wait_for_output("system started", 60s)) return -1;
  std::string got;
  char buf[256];
  const std::string last_round = "$PSRF100,1,38400,8,1,0*";
  const auto rounds = [&] {
    int n = 0;
    for (size_t at = got.find(last_round); at != std::string::npos; at = got.find(last_round, at + 1)) ++n;
    return n;
  };
  for (const auto end = now() + 60s; rounds() < 3 && now() < end;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    unit.pump(10);
  }
  if (rounds() < 3) {
    close(fd);
    return -1;
  }
  unit.pump(500);
  return fd;
}

// The epochs written a second apart, as the receiver sends them.
void sail(TorvexProcess& unit, int fd, const std::vector<std::string>& epochs) {
  for (const std::string& e : epochs) {
    const auto now = [&unit] { return unit.now(); };
    ASSERT_EQ(test_support::write_serial_all(fd, e, 10s, [&unit] { unit.pump(10); }, now), 0);
    const auto next = unit.now() + 1s;
    while (unit.now() < next) unit.pump(50);
  }
}

POINT mercator(const test_support::GPSD_FIX& f) {
  const POSITION p{f.lat, f.lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

struct Point {
  POINT pt;
  bool gap;
};

// The journal on the unit's flash, replayed.
std::vector<Point> journal_points(const std::string& root) {
  std::vector<Point> out;
  std::ifstream in(root + "/usr/torvex/cr_track/track.2", std::ios::binary);
  const std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return out;
  auto track = std::make_unique<TRACK>();
  std::memset(track.get(), 0, sizeof(TRACK));
  BOOLEAN invalid = FALSE;
  T_NAV_NVRAM_nReplayJournal(track.get(), bytes.data(), static_cast<U32>(bytes.size()), &invalid);
  if (invalid != FALSE) return out;
  U16 it = 0;
  POINT p{};
  U16 depth = 0;
  for (TRACKPOINT_TYPE k = U_NAV_eScanTrack(track.get(), &it, &p, &depth); k != TRACKPOINT_INVALID;
       k = U_NAV_eScanTrack(track.get(), &it, &p, &depth)) {
    out.push_back({p, k == TRACKPOINT_GAP});
  }
  return out;
}

// The index of the fix a point lies on (within a Mercator metre), or -1.
int fix_of(const POINT& p, const std::vector<POINT>& fixes) {
  for (size_t i = 0; i < fixes.size(); ++i) {
    if (std::abs(fixes[i].x - p.x) <= 1 && std::abs(fixes[i].y - p.y) <= 1) return static_cast<int>(i);
  }
  return -1;
}

std::string u32_of(S32 v) { return std::to_string(static_cast<U32>(v)); }

TEST(NavTrack, AGpsTrackIsRecordedIntoTheJournalAndTheDriftAlarmSounds) {
  // 20 knots east at 45° N: about 10 m a second, above the 5 m minimum.
  const std::vector<std::string> epochs =
      test_support::generate_track("--epochs 16 --lat 45.0 --lon -93.0 --knots 20 --course 90");
  ASSERT_EQ(epochs.size(), 16u);
  std::vector<test_support::GPSD_FIX> fixes;
  std::string why;
  ASSERT_TRUE(test_support::run_gpsd(epochs, &fixes, &why)) << why;
  std::vector<POINT> expected;
  for (const auto& f : fixes) {
    if (f.mode >= 2) expected.push_back(mercator(f));
  }
  ASSERT_GE(expected.size(), 12u);
  const POINT anchor = expected.front();

  test_support::TempRoot root{test_support::kFolderOnly};
  // The unit's internal flash, where the navigation folders are made.
  std::filesystem::create_directories(root.path() + "/usr/torvex");
  const std::string png = root.path() + "/screen.png";
  {
    // One point a second; the drift alarm at 10.0 m (its float's bits)
    // around the first fix.
    const std::string settings =
        "SNTI=1,CNDA=1092616192,IDLT=" + u32_of(anchor.y) + ",IDLN=" + u32_of(anchor.x);
    TorvexProcess unit(root.path(), {},
                       {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_NVR_SET", settings}});
    const int fd = open_gps_line(unit, root.path());
    ASSERT_GE(fd, 0) << unit.out() << unit.err();
    sail(unit, fd, epochs);
    // A loaded machine leaves the unit behind the epochs: the tone, the
    // banner and the journal are waited for against deadlines.
    // The drift alarm's tone (pulses of 2600 Hz) and its banner across the
    // top of the screen (PNG rows run down).
    EXPECT_TRUE(unit.wait_for_output("buzzer 2600 Hz", 60s)) << unit.out();
    const auto gold = test_support::rgb565_to_rgb888(0xFDC4);
    int banner = 0;
    for (const auto end = unit.now() + 60s; banner <= 15000 && unit.now() < end;) {
      unit.pump(200);
      test_support::DecodedPng screen;
      std::string error;
      if (!test_support::decode_png(png, &screen, &error)) continue;  // being written
      banner = 0;
      for (int y = 0; y <= 60; ++y) {
        for (int x = 0; x < 800; ++x) banner += screen.at(x, y) == gold ? 1 : 0;
      }
    }
    EXPECT_GT(banner, 15000) << unit.out();
    std::vector<Point> recorded = journal_points(root.path());
    for (const auto end = unit.now() + 60s; recorded.size() < 10u && unit.now() < end;) {
      unit.pump(200);
      recorded = journal_points(root.path());
    }
    ASSERT_GE(recorded.size(), 10u) << unit.out();
    EXPECT_FALSE(recorded.front().gap);
    // gpsd reports from its third epoch or so on: points before its first
    // fix lie on the course line, every later one is one of its fixes.
    int previous = -1;
    size_t matched = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
      const POINT& p = recorded[i].pt;
      EXPECT_FALSE(i > 0 && recorded[i].gap) << i;
      if (p.x < expected.front().x - 1) {
        EXPECT_NEAR(p.y, expected.front().y, 1) << "point " << i << " off the course line";
        continue;
      }
      const int at = fix_of(p, expected);
      EXPECT_GE(at, 0) << "point " << i << " " << p.x << "," << p.y << " is no fix";
      EXPECT_GT(at, previous) << "point " << i << " goes back along the track";
      previous = at;
      ++matched;
    }
    EXPECT_GE(matched, 8u);
    unit.send_signal(SIGTERM);
    unit.wait_exit(30s);
    close(fd);
    EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
  }
  const size_t before = journal_points(root.path()).size();
  {
    // The next start replays the journal; the boat goes on from further east.
    const std::vector<std::string> more =
        test_support::generate_track("--epochs 60 --lat 45.0 --lon -92.99 --knots 20 --course 90");
    ASSERT_EQ(more.size(), 60u);
    TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_NVR_SET", "SNTI=1"}});
    const int fd = open_gps_line(unit, root.path());
    ASSERT_GE(fd, 0) << unit.out() << unit.err();
    // The boat sails on, an epoch a second, until the journal holds three new
    // points (a minute at most): a loaded unit reads its first epochs late.
    std::vector<Point> after = journal_points(root.path());
    for (size_t i = 0; i < more.size() && after.size() <= before + 2; ++i) {
      sail(unit, fd, {more[i]});
      after = journal_points(root.path());
    }
    ASSERT_GT(after.size(), before + 2) << unit.out();
    for (size_t i = 0; i < before; ++i) EXPECT_FALSE(after[i].gap) << i;
    EXPECT_TRUE(after[before].gap) << "the first point after the start begins a new line";
    unit.send_signal(SIGTERM);
    unit.wait_exit(30s);
    close(fd);
  }
}

}  // namespace
