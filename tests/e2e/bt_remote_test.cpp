// End to end: the wireless remote and its dongle, played by our python peer
// (tools/btremote/dongle_peer.py) on the peer side of channel 2, against the
// real unit. The dongle's greeting is answered with the status request; the
// main menu's "Accessories" tab then holds "Wireless Remote", whose "Sync New
// Remote" sends the dongle into pairing; the remote's DATA_BOX button shows
// the data page with its battery gauge, and VIEW2 steps the view.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/text_count.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

std::string peer_tool() { return "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/btremote/dongle_peer.py"; }

// The peer run with `steps` in a thread of its own, so that the test presses
// the unit's keys while the peer waits for what they make the unit send.
class PeerRun {
 public:
  PeerRun(const std::string& peer, const std::vector<std::string>& steps) {
    std::string cmd = peer_tool() + " " + peer;
    for (const std::string& s : steps) cmd += " '" + s + "'";
    cmd += " 2>&1";
    thread_ = std::thread([this, cmd] {
      FILE* p = ::popen(cmd.c_str(), "r");
      if (p != nullptr) {
        char buf[512];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out_.append(buf, n);
        ::pclose(p);
      }
      done_ = true;
    });
  }
  ~PeerRun() {
    if (thread_.joinable()) thread_.join();
  }
  PeerRun(const PeerRun&) = delete;
  PeerRun& operator=(const PeerRun&) = delete;
  // Drains the unit's output until the peer has ended (at most `limit`); the
  // peer's output.
  std::string finish(TorvexProcess& unit, std::chrono::seconds limit) {
    const auto end = unit.now() + limit;
    while (!done_.load() && unit.now() < end) unit.pump(20);
    thread_.join();
    return out_;
  }

 private:
  std::string out_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Runs the peer with `steps` while the unit's output is drained; its output.
std::string run_peer(TorvexProcess& unit, const std::string& peer, const std::vector<std::string>& steps,
                     std::chrono::seconds limit) {
  return PeerRun(peer, steps).finish(unit, limit);
}

// The lines the log says the main menu's tab or sub-menu `name` lists, at its
// last listing.
std::vector<std::string> remote_menu_lines(const std::string& out, const std::string& name) {
  std::vector<std::string> lines;
  for (const char* kind : {"tab", "sub-menu"}) {
    const std::string head = std::string("main menu: ") + kind + " \"" + name + "\" lists ";
    const size_t at = out.rfind(head);
    if (at == std::string::npos) continue;
    const int n = std::atoi(out.c_str() + at + head.size());
    for (int i = 1; i <= n; ++i) {
      const std::string mark = std::string("main menu: ") + kind + " \"" + name + "\" line " + std::to_string(i) + " \"";
      const size_t l = out.find(mark, at);
      if (l == std::string::npos) break;
      const size_t b = l + mark.size();
      lines.push_back(out.substr(b, out.find('"', b) - b));
    }
  }
  return lines;
}

// Polls the screen PNG until `shown` holds (at most `limit`).
bool screen_reaches(TorvexProcess& unit, const std::string& png,
                    const std::function<bool(const test_support::DecodedPng&)>& shown, std::chrono::seconds limit,
                    test_support::DecodedPng* last) {
  const auto end = unit.now() + limit;
  while (unit.now() < end) {
    std::string error;
    if (test_support::decode_png(png, last, &error) && last->width == 800 && shown(*last)) return true;
    unit.pump(50);
  }
  return false;
}

// Pixel (x, y) of the unit's drawing coordinates (origin lower left).
std::uint32_t px(const test_support::DecodedPng& img, int x, int y) { return img.at(x, 479 - y); }

TEST(BtRemote, DongleMenusSyncDataPageAndViewStep) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_WATCH", "CMNU"},
                      TorvexProcess::real_time()});
  torvex_test::UnitWait wait(unit, png);
  // Each key once the unit has handled the one before it; each wait allows a
  // minute (the dialog's end was 40 s), as the unit is seconds late on a
  // loaded machine.
  const auto taken = [&](const char* key) { return wait.press_taken(pad, key); };
  const std::string peer = test_support::wait_serial_peer(root.path(), 2, 60s, [&unit] { unit.pump(10); });
  ASSERT_FALSE(peer.empty()) << unit.out();

  // The greeting: acknowledged, then the status request {STATUS, 1}.
  const std::string hello = run_peer(unit, peer, {"hello"}, 60s);
  EXPECT_NE(hello.find("$PTSI125,"), std::string::npos) << hello;
  ASSERT_NE(hello.find("$PTSI127,01*07"), std::string::npos) << hello << unit.out();

  // The main menu: MENU opens the view's X-Press menu, and MENU again the
  // main menu (a view whose X-Press menu has no lines yet opens the main
  // menu at once). It opens on "Setup"; RIGHT steps the tabs to
  // "Accessories".
  ASSERT_TRUE(wait.output("system started")) << unit.out();
  // MENU once the menu task holds it (it claims it just after the start; a
  // press between the two has no owner).
  ASSERT_TRUE(wait.output("keyboard: M_MENU claims menu")) << unit.out();
  constexpr long long kMainMenu = 3;
  const auto menu_kind = [](const std::string& out) {
    const size_t at = out.rfind("watch CMNU = ");
    return at == std::string::npos ? -1LL : std::atoll(out.c_str() + at + 13);
  };
  ASSERT_TRUE(taken("menu")) << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) { return menu_kind(out) > 0; }))
      << unit.out();
  if (menu_kind(unit.out()) != kMainMenu) {
    ASSERT_TRUE(taken("menu")) << unit.out();
  }
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return menu_kind(out) == kMainMenu && out.find("main menu: tab \"") != std::string::npos;
  })) << unit.out();
  for (int i = 0; i < 6 && unit.out().find("main menu: tab \"Accessories\" lists") == std::string::npos; ++i) {
    const size_t from = unit.out().size();
    ASSERT_TRUE(taken("right")) << unit.out();
    ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
      return out.find("main menu: tab \"", from) != std::string::npos;
    })) << unit.out();
  }
  // "Accessories": "Screen Snapshot Waypoint" and below it "Wireless Remote",
  // nothing further down.
  const std::vector<std::string> accessories = remote_menu_lines(unit.out(), "Accessories");
  ASSERT_EQ(accessories, (std::vector<std::string>{"Screen Snapshot Waypoint", "Wireless Remote"})) << unit.out();
  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);
  const auto white = test_support::rgb565_to_rgb888(0xFFFF);
  test_support::DecodedPng img;
  const bool shown = wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && test_support::count_pixels(s, 230, 100, 570, 145, grey) > 3000 &&
           test_support::count_pixels(s, 230, 100, 570, 125, white) > 100 &&
           test_support::count_pixels(s, 230, 160, 570, 220, grey) == 0 &&
           test_support::count_pixels(s, 230, 45, 570, 70, white) > 100;
  });
  ASSERT_TRUE(shown) << unit.out();

  // Down to "Wireless Remote", into it, down to "Options", into it, down to
  // "Sync New Remote" and run it: the dongle is set to pairing.
  for (const char* key : {"down", "down", "right"}) {
    ASSERT_TRUE(taken(key)) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(wait.output("main menu: sub-menu \"Wireless Remote\" lists")) << unit.out();
  for (const char* key : {"down", "down", "down", "right"}) {
    ASSERT_TRUE(taken(key)) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(wait.output("main menu: sub-menu \"Options\" lists")) << unit.out();
  ASSERT_TRUE(taken("down")) << unit.out();
  PeerRun pairing(peer, {"expect:$PTSI126,04*03:40"});
  ASSERT_TRUE(taken("right")) << unit.out();
  const std::string sync = pairing.finish(unit, 60s);
  ASSERT_NE(sync.find("$PTSI126,04*03"), std::string::npos) << sync << unit.out();
  ASSERT_TRUE(wait.output("remote: sync dialog shown, dongle set to pairing")) << unit.out();
  // EXIT closes the dialog (the remote's task logs no key it handled: the
  // dialog's end is the sign).
  ASSERT_TRUE(pad.press("exit")) << pad.error();
  ASSERT_TRUE(wait.output("remote: sync dialog closed")) << unit.out();

  // With no receiver on the external port (the dongle's sentences do not
  // count as one) the unit releases channel 2 twenty seconds after its
  // start, and then drops what comes up to the next line end before a '$'
  // hands the channel back: a button sent across that moment is lost. The
  // buttons come after it, behind a heartbeat that the unit may drop.
  ASSERT_TRUE(wait.output("nmea: no receiver on the external port, channel 2 released")) << unit.out();
  // A 50 % heartbeat and DATA_BOX: the data page with "Depth" top left and
  // the battery gauge at level 5 (29 pixels), green.
  run_peer(unit, peer, {"heartbeat:50", "heartbeat:50", "click:data", "sleep:1"}, 30s);
  const auto g1 = test_support::rgb565_to_rgb888(0x9ED4);
  const auto g2 = test_support::rgb565_to_rgb888(0x3DA9);
  const auto g3 = test_support::rgb565_to_rgb888(0x1AC4);
  const bool page = screen_reaches(
      unit, png,
      [&](const test_support::DecodedPng& s) {
        return px(s, 752, 416) == g1 && px(s, 754, 444) == g1 && px(s, 760, 418) == g2 && px(s, 791, 444) == g3;
      },
      30s, &img);
  ASSERT_TRUE(page) << unit.out();
  EXPECT_NE(px(img, 752, 445), g1);
  EXPECT_NE(px(img, 791, 445), g3);
  // "Depth": the title's pixels in the top-left slot, on the page's background.
  const std::uint32_t back = px(img, 200, 300);
  EXPECT_GT(test_support::count_pixels(img, 13, 479 - 470, 250, 479 - 430, [&](std::uint32_t c) { return c != back; }), 200);

  // VIEW2 steps the view.
  const int before = test_support::occurrences(unit.out(), "update CVEW to");
  run_peer(unit, peer, {"click:view2", "sleep:2"}, 30s);
  const auto end = unit.now() + 20s;
  while (test_support::occurrences(unit.out(), "update CVEW to") == before && unit.now() < end) {
    unit.pump(50);
  }
  EXPECT_GT(test_support::occurrences(unit.out(), "update CVEW to"), before) << unit.out();
}

}  // namespace
