// End to end: AIS targets by keys. A receiver on serial channel 1 gives the
// unit its position and course; AIS position reports of a vessel some 110 m
// north of it arrive on channel 2 with target tracking on ("SAIS"). The
// "Accessories" tab's "AIS" sub-menu opens the "Target List", which draws
// its panel over the view with the target's row selected, and RIGHT on the
// target puts the chart cursor on it ("ICLT", "ICLN" written, "ICAC" on).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/gpsd_oracle.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/menu_walk.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/step_until.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The sentences of one AIS message by our encoder, each closed by CR LF.
std::string ais_message(const std::string& fields) {
  const std::string cmd = "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/ais/ais_encode.py one " + fields;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  std::string sentences;
  size_t from = 0;
  for (size_t nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1) {
    sentences += "!" + out.substr(from, nl - from) + "\r\n";
  }
  return sentences;
}

class AisTargetList : public ::testing::Test {
 protected:
  void SetUp() override {
    epochs_ = test_support::generate_track("--epochs 600 --knots 6 --lat 46.5 --lon 8.25");
    ASSERT_EQ(epochs_.size(), 600u);
    // A class A position report 0.001° north of the track's start, at 5 kn.
    report_ = ais_message(
        "type=1,mmsi=366123456,status=0,turn=0,speed=50,accuracy=1,lon=4950000,lat=27900600,course=900,"
        "heading=90,second=10,maneuver=0,spare=0,raim=0,radio=0");
    ASSERT_EQ(report_.rfind("!AIVDM,1,1,", 0), 0u) << report_;
  }
  // The receiver's next epoch each second, and the AIS report every two.
  void serve(TorvexProcess& unit) {
    const auto now = unit.now();
    if (now - last_epoch_ >= 1s) {
      receiver_->set_talk(epochs_[next_epoch_++ % epochs_.size()]);
      last_epoch_ = now;
      if (next_epoch_ % 2 == 0) test_support::write_serial_all(ais_fd_, report_, 10s, [&unit] { unit.pump(5); });
    }
    receiver_->poll(true);
    unit.pump(5);
  }
  bool serve_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit = 120s) {
    return test_support::step_until([&] { serve(unit); }, done, limit);
  }
  // A key pressed while the peers keep talking, until its owner handled it
  // and its release was dealt out.
  bool press(TorvexProcess& unit, torvex_test::KeyPad& pad, const std::string& key) {
    const size_t from = unit.out().size();
    if (!pad.press(key)) return false;
    return serve_until(unit, [&] {
      const std::string sent = "keyboard: " + key + " pressed, to ";
      const size_t at = unit.out().find(sent, from);
      if (at == std::string::npos) return false;
      const size_t end = unit.out().find_first_of("\r\n", at);
      if (end == std::string::npos) return false;
      const std::string owner = unit.out().substr(at + sent.size(), end - at - sent.size());
      // The release dealt out too: a press recorded before it would be
      // taken for the same press still held.
      const bool cursor = key == "up" || key == "down" || key == "left" || key == "right";
      return unit.out().find(" " + owner + ": " + key + " pressed, handled", at) != std::string::npos &&
             unit.out().find("keyboard: " + std::string(cursor ? "cursor" : key) + " released", at) != std::string::npos;
    }, 60s);
  }

  test_support::TempRoot root_{test_support::kFolderOnly};
  std::vector<std::string> epochs_;
  std::string report_;
  std::unique_ptr<test_support::UbloxPeer> receiver_;
  int ais_fd_ = -1;
  size_t next_epoch_ = 0;
  std::chrono::steady_clock::time_point last_epoch_{};
};

TEST_F(AisTargetList, TheListOpensFromTheMenuAndRightPutsTheCursorOnTheTarget) {
  const std::string png = root_.path() + "/screen.png";
  torvex_test::KeyPad pad(root_.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root_.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SAIS=1"},
                      {"TORVEX_WATCH", "CMNU,ICAC,ICLT,ICLN,GPSI"}});
  torvex_test::UnitWait wait(unit, png);
  const int gps = test_support::open_serial_peer(root_.path(), 1, 60s, [&unit] { unit.pump(5); });
  ASSERT_GE(gps, 0) << unit.out() << unit.err();
  receiver_ = std::make_unique<test_support::UbloxPeer>(gps, 9600);
  receiver_->set_clock([&unit] { return unit.now(); });
  ais_fd_ = test_support::open_serial_peer(root_.path(), 2, 60s, [&unit] { unit.pump(5); });
  ASSERT_GE(ais_fd_, 0) << unit.out() << unit.err();

  // A fix, and the target heard (its menus come with the first sentence).
  ASSERT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "GPSI") == 2; }))
      << unit.out() << unit.err();
  ASSERT_TRUE(serve_until(unit, [&] {
    return unit.out().find("AIS menu items registered") != std::string::npos;
  })) << unit.out();

  // MENU to the main menu, RIGHT to "Accessories", DOWN to "AIS", RIGHT in,
  // DOWN to "Target List" and RIGHT on it; the peers are served between keys,
  // and a sideways key waits out the menu's hold-off after a step.
  test_support::MenuWalk menu(
      [&unit]() -> const std::string& { return unit.out(); },
      [&](const std::string& key) {
        if (key == "right") unit.sleep_for(510ms);
        return press(unit, pad, key);
      },
      [&](const test_support::MenuWalk::Done& done) { return serve_until(unit, [&] { return done(unit.out()); }); });
  ASSERT_TRUE(menu.to_tab("Accessories")) << unit.out();
  const std::vector<std::string> tab = test_support::main_menu_lines(unit.out(), "tab", "Accessories");
  ASSERT_NE(std::find(tab.begin(), tab.end(), "AIS"), tab.end()) << unit.out();
  ASSERT_TRUE(menu.into_line("Accessories", "AIS")) << unit.out();
  const std::vector<std::string> sub = test_support::main_menu_lines(unit.out(), "sub-menu", "AIS");
  ASSERT_NE(std::find(sub.begin(), sub.end(), "Target List"), sub.end()) << unit.out();
  const size_t choosing = unit.out().size();
  ASSERT_TRUE(menu.choose("AIS", "Target List")) << unit.out();

  // The list over the view: the navigation task's dialog takes the keys.
  ASSERT_TRUE(serve_until(unit, [&] {
    return unit.out().find("keyboard: M_NAV claims cursor (dialog box", choosing) != std::string::npos;
  })) << unit.out();
  const size_t opened = unit.out().size();
  // On the screen: the list's grey panel with its empty rows below the one
  // target, and that row framed in the selection's gold.
  const std::uint32_t grey = test_support::rgb565_to_rgb888(0x5ACB);
  const std::uint32_t gold = test_support::rgb565_to_rgb888(0xFDC4);
  int panel = 0;
  int frame = 0;
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    if (s.width != 800) return false;
    panel = test_support::count_pixels(s, 90, 130, 710, 440, grey);
    frame = test_support::count_pixels(s, 78, 75, 722, 130, gold);
    return panel >= 621 * 311 * 3 / 4 && frame >= 1000;
  })) << "grey " << panel << ", gold " << frame;
  EXPECT_NE(test_support::watched_value(unit.out(), "ICAC"), 1) << unit.out();
  // The "AIS" sub-menu stays open under the list (EXIT from the list shows
  // it again), so the menu state is still the sub-menu's.
  EXPECT_EQ(test_support::watched_value(unit.out(), "CMNU"), 6) << unit.out();

  // RIGHT on the (only) target: the cursor on it, and the list and the
  // menus under it close.
  ASSERT_TRUE(press(unit, pad, "right")) << unit.out();
  ASSERT_TRUE(serve_until(unit, [&] {
    return unit.out().find("watch ICLT = ", opened) != std::string::npos &&
           unit.out().find("watch ICLN = ", opened) != std::string::npos &&
           test_support::watched_value(unit.out(), "ICAC") == 1 &&
           unit.out().find("watch CMNU = 0", opened) != std::string::npos;
  })) << unit.out();

  close(ais_fd_);
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
