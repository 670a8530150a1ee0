// End to end: a GPS on the external serial line gives the unit its position,
// and the last one survives a restart. The generator's sentences along a
// track are written to channel 2's peer; the unit is powered off by its
// power key (settings saved); the next start logs the saved position, which
// must be gpsd's last report for the same bytes, in Mercator metres.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/gpsd_oracle.h"
#include "support/key_pad.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The value the NVRAM task's test aid logs for a setting ("NVRAM test: ID = n").
bool logged_setting(const std::string& out, const std::string& id, S32* value) {
  const std::string key = "NVRAM test: " + id + " = ";
  const size_t at = out.find(key);
  if (at == std::string::npos) return false;
  *value = static_cast<S32>(static_cast<U32>(std::strtoul(out.c_str() + at + key.size(), nullptr, 10)));
  return true;
}

TEST(GpsPosition, TheLastPositionOfAnExternalGpsSurvivesARestart) {
  const std::vector<std::string> epochs =
      test_support::generate_track("--epochs 12 --lat -33.8612 --lon 151.2095 --knots 9 --course 200 --turn -1");
  ASSERT_EQ(epochs.size(), 12u);
  std::vector<test_support::GPSD_FIX> fixes;
  std::string why;
  ASSERT_TRUE(test_support::run_gpsd(epochs, &fixes, &why)) << why;
  const test_support::GPSD_FIX& last = fixes.back();
  ASSERT_GE(last.mode, 2);
  const POSITION pos{last.lat, last.lon};
  POINT expected{};
  ASSERT_TRUE(NV_bSucceeded(nv_DegrToMeter(&pos, &expected)));

  test_support::TempRoot root{test_support::kFolderOnly};
  {
    // The power key is held once the whole track has reached the database,
    // until the unit shuts down.
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "SLAT,IDTM"}});
    // The test's clock: the unit's simulated time.
    const auto now = [&unit] { return unit.now(); };
    const int fd = test_support::open_serial_peer(root.path(), 2, 60s, [&unit] { unit.pump(5); }, now);
    ASSERT_GE(fd, 0) << unit.out() << unit.err();
    ASSERT_TRUE(unit.wait_for_output("system started", 60s)) << unit.out() << unit.err();
    // The NMEA task takes the line at the run command and first sends its
    // 32-byte switch-to-NMEA frame; input counts from then on.
    std::string got;
    char buf[256];
    // Deadlines of the clock: a pump returns early when the unit logs, so a
    // count of pumps is no measure of time.
    for (const auto end = now() + 60s; got.size() < 32 && now() < end;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      unit.pump(10);
    }
    ASSERT_GE(got.size(), 32u) << unit.out();
    // Then it moves the receiver to the line's rate: the u-blox and the SiRF
    // rate commands at 4800, 9600 and 38400 baud, purging the line after
    // them. Input counts once the last one has gone.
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
    ASSERT_EQ(rounds(), 3) << unit.out();
    // The unit purges the line after its last rate command, at a moment a
    // busy machine may delay: the first second goes again until the unit has
    // taken it, then the rest follow.
    bool first_taken = false;
    for (int attempt = 0; attempt < 10 && !first_taken; ++attempt) {
      ASSERT_EQ(test_support::write_serial_all(fd, epochs.front(), 10s, [&unit] { unit.pump(10); }, now), 0);
      first_taken = unit.wait_for_output("watch IDTM = 1749988800 ", 1s);
    }
    ASSERT_TRUE(first_taken) << unit.out();
    for (size_t i = 1; i < epochs.size(); ++i) {
      ASSERT_EQ(test_support::write_serial_all(fd, epochs[i], 10s, [&unit] { unit.pump(10); }, now), 0);
      unit.pump(150);
    }
    // Every second of the track reached the database, the last position
    // before the power key.
    ASSERT_TRUE(unit.wait_for_output("watch SLAT = " + std::to_string(expected.y), 60s)) << unit.out();
    ASSERT_TRUE(unit.wait_for_output("watch IDTM = 1749988811 ", 60s)) << unit.out();
    EXPECT_NE(std::string::npos, unit.out().find("watch IDTM = 1749988800 ")) << unit.out();
    EXPECT_EQ(std::string::npos, unit.out().find("power key held")) << "the sentences came too late";
    torvex_test::UnitWait wait(unit, "");
    EXPECT_TRUE(wait.hold_until(pad, "power", "KBDTASK keyboard: shutdown of the system")) << unit.out();
    ASSERT_TRUE(unit.wait_for_output("power key held: \"Shutting Down...\"", 60s)) << unit.out() << unit.err();
    EXPECT_EQ(10, unit.wait_exit(30s)) << unit.out();
    close(fd);
    EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
  }
  {
    TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_NVR_SHOW", "SLAT,SLON"}});
    ASSERT_TRUE(unit.wait_for_output("NVRAM test: SLON", 60s)) << unit.out() << unit.err();
    S32 lat = 0, lon = 0;
    ASSERT_TRUE(logged_setting(unit.out(), "SLAT", &lat)) << unit.out();
    ASSERT_TRUE(logged_setting(unit.out(), "SLON", &lon)) << unit.out();
    // Within a metre of gpsd's last position.
    EXPECT_NEAR(lat, expected.y, 1.0);
    EXPECT_NEAR(lon, expected.x, 1.0);
    unit.send_signal(SIGTERM);
    unit.wait_exit(30s);
  }
}

}  // namespace
