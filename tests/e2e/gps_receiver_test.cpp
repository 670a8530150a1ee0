// End to end: a u-blox receiver on the internal channel, played by a scripted
// peer that hears and talks only at its own rate, is found at that rate,
// identified, initialised byte for byte, and watched: when it falls silent
// it is initialised again. Its first detection adds the "Nav" tab to the
// main menu.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmea/t_nmea_frames.h"
#include "nmea/t_nmea_gps.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

std::string nmea(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", s);
  return "$" + body + "*" + hex + "\r\n";
}

template <size_t N>
std::string bytes(const std::array<U8, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// The u-blox sentence set-up of the internal receiver in the chart profile
// at 5 Hz, GLONASS off.
std::string chart_setup() {
  std::string s = bytes(kUBX_EFUSE_readOtp) + bytes(kUBX_EFUSE_readLlc);
  const char* names[6] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
  const int rates[6] = {1, 5, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    s += nmea(std::string("PUBX,40,") + names[i] + ",0," + std::to_string(rates[i]) + ",0,0");
  }
  return s + bytes(NMEA_aPosllhConfig(0)) + bytes(NMEA_aVelnedConfig(1)) + bytes(NMEA_aGnssConfig(FALSE));
}

int gps_count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

// Whether the keyboard task sent a press of `key` logged after `from` to an
// owner, and that owner has handled it.
bool press_taken_since(const std::string& out, size_t from, const std::string& key) {
  const std::string sent = "keyboard: " + key + " pressed, to ";
  const size_t at = out.find(sent, from);
  if (at == std::string::npos) return false;
  const size_t end = out.find_first_of("\r\n", at);
  if (end == std::string::npos) return false;
  const std::string owner = out.substr(at + sent.size(), end - at - sent.size());
  return out.find(" " + owner + ": " + key + " pressed, handled", at) != std::string::npos;
}

TEST(GpsReceiver, AUbloxOnTheInternalChannelIsFoundConfiguredAndWatched) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // The 2D sonar view as the saved view: MENU opens the main menu there
  // (the default chart/sonar view, which the receiver's set-up brings,
  // would open its hot menu), and EXIT closes it. The chart view the found
  // receiver brings says "No GPS Position Fix" in an alarm box until a fix:
  // EXIT closes it before the second MENU. Each key once the unit is ready
  // for it and has handled the one before it; the waits for the screen allow
  // a minute (was 30-35 s), as the unit is seconds late on a loaded machine.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"task_rem", "12"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SVEW=21"},
                      {"TORVEX_WATCH", "GPSI,CMNU"}});
  // The test's clock: the unit's simulated time, on which the receiver talks.
  const auto now = [&unit] { return unit.now(); };
  const int fd = test_support::open_serial_peer(root.path(), 1, 60s, [&unit] { unit.pump(5); }, now);
  ASSERT_GE(fd, 0) << unit.out() << unit.err();
  test_support::UbloxPeer receiver(fd, 9600);
  receiver.set_clock(now);
  bool talk = false;
  const auto serve = [&] {
    receiver.poll(talk);
    unit.pump(5);
  };
  // Presses `key` once `ready` holds, and waits until its owner has handled
  // it; the receiver is served all along.
  const auto press_when = [&](const char* key, const std::function<bool()>& ready) {
    for (const auto end = now() + 60s; !ready();) {
      if (now() >= end) return false;
      serve();
    }
    const size_t from = unit.out().size();
    if (!pad.press_serving(key, serve)) return false;
    for (const auto end = now() + 60s; !press_taken_since(unit.out(), from, key);) {
      if (now() >= end) return false;
      serve();
    }
    return true;
  };

  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);
  const auto white = test_support::rgb565_to_rgb888(0xFFFF);
  const auto menu_open = [&](test_support::DecodedPng* img) {
    std::string error;
    return test_support::decode_png(png, img, &error) && img->width == 800 &&
           gps_count(*img, 250, 45, 550, 90, grey) > 3000;
  };
  // The menu before any receiver talks, once the menu task holds MENU (it
  // claims it just after the system has started; a press between the two
  // has no owner).
  ASSERT_TRUE(press_when("menu", [&] { return unit.out().find("keyboard: M_MENU claims menu") != std::string::npos; }))
      << unit.out();
  test_support::DecodedPng before;
  const auto until_menu = now() + 60s;
  while (!menu_open(&before) && now() < until_menu) serve();
  ASSERT_TRUE(menu_open(&before)) << unit.out();
  ASSERT_TRUE(press_when("exit", [] { return true; })) << unit.out();
  // At the run command the unit asks the receiver, at each rate in turn, to
  // move to 38400 baud; the peer hears it at its own rate and follows.
  const auto until_rate = now() + 30s;
  while (receiver.rate() != 38400 && now() < until_rate) {
    receiver.poll(false);
    unit.pump(5);
  }
  ASSERT_EQ(receiver.rate(), 38400) << "the start-up rate change was followed; heard " << receiver.heard().size()
                                    << " of " << receiver.arrived().size() << " bytes, line at " << receiver.line_rate()
                                    << "; its reads:" << receiver.reads() << "\n"
                                    << unit.out();

  // The receiver talks at its rate: found, identified and initialised.
  const auto until_found = now() + 25s;
  while (unit.out().find("watch GPSI = 2") == std::string::npos && now() < until_found) {
    receiver.poll(true);
    unit.pump(5);
  }
  ASSERT_NE(unit.out().find("watch GPSI = 2"), std::string::npos) << unit.out();
  const std::string probe = chart_setup() + nmea("PUBX,04") + nmea("PSRF101,0,0,0,0,0,0,12,1");
  const std::string init = chart_setup() + bytes(NMEA_aMeasurementRate(200)) + bytes(kUBX_SBAS_Initialization) +
                           bytes(kUBX_DisableWarnings) + bytes(NMEA_aReceiverMode(0));
  const auto until_init = now() + 5s;
  while (receiver.heard().find(init) == std::string::npos && now() < until_init) {
    receiver.poll(true);
    unit.pump(5);
  }
  const size_t probed = receiver.heard().find(probe);
  ASSERT_NE(probed, std::string::npos) << "the probe, byte for byte";
  EXPECT_NE(receiver.heard().find(init, probed + probe.size()), std::string::npos)
      << "then the initialisation, byte for byte";

  // The alarm box's EXIT, then the main menu again: MENU opens the chart
  // view's X-Press menu, and MENU again the main menu (a view whose X-Press
  // menu has no lines yet opens the main menu at once). It shows the "Nav"
  // tab beside the others.
  talk = true;
  const size_t found = unit.out().find("watch GPSI = 2");
  ASSERT_TRUE(press_when("exit", [&] { return unit.out().find("keyboard: M_ALARM claims", found) != std::string::npos; }))
      << unit.out();
  constexpr long long kMainMenu = 3;
  const auto menu_kind = [&unit] {
    const size_t at = unit.out().rfind("watch CMNU = ");
    return at == std::string::npos ? -1LL : std::atoll(unit.out().c_str() + at + 13);
  };
  ASSERT_TRUE(press_when("menu", [&] { return menu_kind() == 0; })) << unit.out();
  for (const auto end = now() + 60s; menu_kind() <= 0 && now() < end;) {
    serve();
  }
  ASSERT_GT(menu_kind(), 0) << unit.out();
  if (menu_kind() != kMainMenu) {
    ASSERT_TRUE(press_when("menu", [] { return true; })) << unit.out();
  }
  test_support::DecodedPng after;
  const auto until_second = now() + 60s;
  while (now() < until_second) {
    serve();
    test_support::DecodedPng shot;
    if (menu_kind() == kMainMenu && menu_open(&shot)) {
      after = shot;
      break;
    }
  }
  ASSERT_EQ(after.width, 800) << unit.out();
  // A tab without an icon is an empty box of 54 by 38 pixels in the strip.
  int changed = 0;
  for (int y = 0; y <= 39; ++y) {
    for (int x = 0; x < 800; ++x) changed += after.at(x, y) != before.at(x, y) ? 1 : 0;
  }
  EXPECT_GT(changed, 54 * 38 / 2) << "a tab more in the strip";
  // The shown tab's own box, its label as before (the strip's other boxes
  // now carry the navigation tabs' icons and it moves by a few pixels; the
  // view behind the menu is not the one behind the first).
  const int shownBefore = gps_count(before, 253, 0, 436, 39, white);
  EXPECT_NEAR(gps_count(after, 253, 0, 436, 39, white), shownBefore, shownBefore / 20) << "the shown tab unchanged";

  // Silent from now: a new initialisation within 6 s.
  const size_t mark = receiver.heard().size();
  const auto silent_since = receiver.last_sent();
  const std::string restart = bytes(kUBX_SBAS_Initialization);
  while (receiver.heard().find(restart, mark) == std::string::npos &&
         now() < silent_since + 8s) {
    receiver.poll(false);
    unit.pump(5);
  }
  ASSERT_NE(receiver.heard().find(restart, mark), std::string::npos) << unit.out();
  EXPECT_LE(now() - silent_since, 6s);

  close(fd);
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace
