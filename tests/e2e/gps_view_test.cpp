// End to end: a receiver on the internal channel (a scripted peer sending the
// generator's GGA, RMC, GSA and GSV) is detected; with the GPS diagnostic
// view switched on ("SVGD") VIEW reaches it, and the screen holds the title
// band and a satellite dot at each satellite's place. With the NMEA output
// on ("SNOE") channel 2 carries the unit's sentences at 4800 baud.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/g_color.h"
#include "navdata/u_nav_geometry.h"
#include "support/gpsd_oracle.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"
#include "support/test_paths.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct Sat {
  int el, az;
};

// The satellites of the generator's GSV sentences.
std::vector<Sat> satellites(const std::string& epoch) {
  std::vector<Sat> out;
  size_t at = 0;
  while ((at = epoch.find("GSV,", at)) != std::string::npos) {
    const size_t end = epoch.find('*', at);
    std::vector<std::string> f;
    std::string cur;
    for (size_t i = at + 4; i < end; ++i) {
      if (epoch[i] == ',') {
        f.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(epoch[i]);
      }
    }
    f.push_back(cur);
    for (size_t i = 3; i + 2 < f.size(); i += 4) {
      out.push_back({std::atoi(f[i + 1].c_str()), std::atoi(f[i + 2].c_str())});
    }
    at = end;
  }
  return out;
}

TEST(GpsView, TheDiagnosticViewShowsTheSkyAndChannelTwoCarriesTheOutput) {
  const std::vector<std::string> epochs = test_support::generate_track("--epochs 1");
  ASSERT_EQ(epochs.size(), 1u);
  const std::vector<Sat> sky = satellites(epochs[0]);
  ASSERT_EQ(sky.size(), 6u) << epochs[0];

  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"task_rem", "12"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SVGD=1,SNOE=1"},
                      {"TORVEX_WATCH", "GPSI,CVEW"}});
  // The test's clock: the unit's simulated time, on which the receiver talks.
  const auto now = [&unit] { return unit.now(); };
  const int fd = test_support::open_serial_peer(root.path(), 1, 60s, [&unit] { unit.pump(5); }, now);
  const int out_fd = test_support::open_serial_peer(root.path(), 2, 60s, [&unit] { unit.pump(5); }, now);
  ASSERT_GE(fd, 0) << unit.out() << unit.err();
  ASSERT_GE(out_fd, 0) << unit.out() << unit.err();
  test_support::UbloxPeer receiver(fd, 9600);
  receiver.set_clock(now);
  receiver.set_talk(epochs[0]);
  // Channel 2's peer only listens.
  std::string heard;
  const auto listen = [&] {
    char buf[512];
    ssize_t n = 0;
    while ((n = read(out_fd, buf, sizeof buf)) > 0) heard.append(buf, static_cast<size_t>(n));
  };

  const auto serve = [&] {
    receiver.poll(true);
    listen();
    unit.pump(5);
  };
  // The receiver's first detection brings the diagnostic view, and the
  // start-up's restored view follows it as soon as the navigation task
  // registers it; then VIEW, one view at a time (each press once the one
  // before it has moved the view), until it is the view last set. The peer
  // is served all along.
  const auto until_detected = now() + 60s;
  while (unit.out().find("watch GPSI = 2") == std::string::npos && now() < until_detected) {
    serve();
  }
  ASSERT_NE(unit.out().find("watch GPSI = 2"), std::string::npos)
      << "the receiver's reads:" << receiver.reads() << "\n"
      << unit.out();
  const auto views_seen = [&] {
    int n = 0;
    for (size_t at = unit.out().find("watch CVEW = "); at != std::string::npos;
         at = unit.out().find("watch CVEW = ", at + 1)) {
      ++n;
    }
    return n;
  };
  for (int i = 0; i < 16 && test_support::watched_value(unit.out(), "CVEW") != 152; ++i) {
    const int seen = views_seen();
    ASSERT_TRUE(pad.press_serving("view", serve)) << pad.error();
    const auto until_moved = now() + 60s;
    while (views_seen() == seen && now() < until_moved) serve();
    ASSERT_GT(views_seen(), seen) << "VIEW moved no view\n" << unit.out();
  }
  const std::uint32_t band = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[237]);
  const std::uint32_t dot = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[35]);
  test_support::DecodedPng shot;
  bool shown = false;
  int left = -1;
  // A dot at each satellite's place: 1 pixel per degree from the zenith at
  // (left + 211, 297) from the bottom, north up.
  const auto place = [&](const Sat& s) {
    const int x = left + 211 + 2 * static_cast<int>(std::lround((90 - s.el) * U_NAV_nIntSin(s.az) / 65536.0 / 2.0));
    const int y = 297 + 2 * static_cast<int>(std::lround((90 - s.el) * U_NAV_nIntCos(s.az) / 65536.0 / 2.0));
    return std::make_pair(x, 479 - y);
  };
  const auto sky_drawn = [&] {
    for (const Sat& s : sky) {
      const auto [x, y] = place(s);
      if (shot.at(x, y) != dot) return false;
    }
    return true;
  };
  // The frame judged is one that shows the view with the receiver's sky: a
  // satellite's item lives 4 s past its last sentence, so a frame drawn
  // while a loaded machine held the sentences back rightly shows fewer.
  const auto until = now() + 60s;
  while (!(shown && sky_drawn()) && now() < until) {
    shown = false;
    receiver.poll(true);
    listen();
    unit.pump(5);
    if (test_support::watched_value(unit.out(), "CVEW") != 152) continue;
    std::string error;
    if (!test_support::decode_png(png, &shot, &error) || shot.width != 800) continue;
    // The title band along the top (rows from the top of the image), from
    // the view's left edge (the readouts may take a column to its left).
    left = -1;
    for (int x = 0; x < 400 && left < 0; ++x) left = shot.at(x, 2) == band ? x : -1;
    if (left < 0) continue;
    int inBand = 0;
    for (int y = 1; y < 37; ++y) inBand += shot.at(left + 2, y) == band ? 1 : 0;
    shown = inBand > 30;
  }
  if (!shown || !sky_drawn())
    std::filesystem::copy_file(png, std::string(TORVEX_BINARY_DIR) + "/gps_view_e2e_failed.png",
                               std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(shown) << unit.out();
  // With TORVEX_UI_PNG_DIR set, the screen is left there to be looked at.
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    std::error_code ec;
    std::filesystem::copy_file(png, std::string(dir) + "/gps_view_e2e.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  for (const Sat& s : sky) {
    const auto [x, y] = place(s);
    EXPECT_EQ(shot.at(x, y), dot) << "satellite at " << s.el << "/" << s.az;
  }
  // Channel 2: the output at 4800 baud, once the start-up scan period (20 s)
  // is over.
  const auto until_out = now() + 45s;
  while (heard.find("$INRMC,") == std::string::npos && now() < until_out) {
    receiver.poll(true);
    listen();
    unit.pump(5);
  }
  termios t{};
  ASSERT_EQ(tcgetattr(out_fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B4800);
  EXPECT_NE(heard.find("$INDPT,"), std::string::npos) << heard.substr(0, 400);
  EXPECT_NE(heard.find("$INRMC,"), std::string::npos) << heard.substr(0, 400);

  close(fd);
  close(out_fd);
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace
