// End to end: a factory test station (our python station) on the peer side
// of channel 2 takes a running unit over with '?' and drives the in-line
// test: the status line and the display test on the screen (PNG), the keypad
// check with each key pressed once the unit has taken the one before,
// measurements, cards, the Bluetooth peer, and the exit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/test_paths.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

// The keypad check's keys in its order: each pressed and released.
const char* const kKeypadOrder[] = {"view",     "menu",    "exit", "power", "goto",  "mark", "info",
                                    "zoom_out", "zoom_in", "up",   "down",  "right", "left"};

// One event of the keypad check: `key` put down (or let up), then waited for
// until the in-line test task has handled it and the screen shows what
// follows. The drawing of that screen sends the station its next prompt
// ("Release INFO Key"): an event before that drawing would skip the prompt.
bool keypad_event(TorvexProcess& unit, torvex_test::UnitWait& wait, torvex_test::KeyPad& pad, const std::string& key,
                  bool down) {
  if (!wait.until([](const std::string&, const test_support::DecodedPng& s) { return s.width == 800; })) return false;
  const test_support::DecodedPng before = wait.screen();
  const size_t from = unit.out().size();
  // A cursor key is pressed by its direction ("left") and released as "cursor".
  const bool cursor = key == "up" || key == "down" || key == "left" || key == "right";
  const std::string line =
      " M_INLINETEST: " + (down || !cursor ? key : std::string("cursor")) + (down ? " pressed" : " released") + ", handled";
  if (!(down ? pad.down(key) : pad.up(key))) return false;
  return wait.until([&](const std::string& out, const test_support::DecodedPng& s) {
    return out.find(line, from) != std::string::npos && s.width == 800 && s.rgb != before.rgb;
  });
}

// The station run with `steps` on a thread of its own, its lines collected,
// while the test presses keys and pumps the unit's output.
class Station {
 public:
  Station(const std::string& peer, const std::vector<std::string>& steps) {
    std::string cmd = "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/inlinetest/station.py " + peer;
    for (const std::string& s : steps) cmd += " '" + s + "'";
    thread_ = std::thread([this, cmd] {
      FILE* p = ::popen(cmd.c_str(), "r");
      if (p != nullptr) {
        std::string cur;
        int c;
        while ((c = std::fgetc(p)) != EOF) {
          if (c == '\n') {
            lines_.push_back(cur);
            cur.clear();
          } else {
            cur.push_back(static_cast<char>(c));
          }
        }
        ::pclose(p);
      }
      done_ = true;
    });
  }
  // The station ends by its own limits; a test that stopped early waits for it.
  ~Station() {
    if (thread_.joinable()) thread_.join();
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Pumps the unit until the station has ended (at most `limit`); its lines.
  std::vector<std::string> finish(TorvexProcess& unit, std::chrono::seconds limit) {
    const auto end = unit.now() + limit;
    while (!done_.load() && unit.now() < end) unit.pump(20);
    thread_.join();
    return lines_;
  }

 private:
  std::vector<std::string> lines_;  // written by the thread until done_
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Runs the station with `steps` while the unit's output is pumped; its lines.
std::vector<std::string> station(TorvexProcess& unit, const std::string& peer, const std::vector<std::string>& steps,
                                 std::chrono::seconds limit) {
  return Station(peer, steps).finish(unit, limit);
}

// Waits until the screen PNG satisfies `ok`.
bool screen_shows(TorvexProcess& unit, const std::string& png,
                  const std::function<bool(const test_support::DecodedPng&)>& ok) {
  for (const auto end = unit.now() + 60s; unit.now() < end;) {
    test_support::DecodedPng img;
    std::string error;
    if (test_support::decode_png(png, &img, &error) && img.width == 800 && img.height == 480 && ok(img)) return true;
    unit.pump(200);
  }
  return false;
}

TEST(InlineTestStation, TakesTheUnitOverAndDrivesTheTests) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // A writable card in the left slot, a write-protected one in the right.
  fs::create_directories(root.path() + "/cards/sd0");
  fs::create_directories(root.path() + "/cards/sd1");
  std::ofstream(root.path() + "/cards/sd1.readonly") << "\n";
  fs::create_directories(root.path() + "/sys/class/bluetooth/peers");
  std::ofstream(root.path() + "/sys/class/bluetooth/peers/00:11:22:33:44:55") << "-48 echo\n";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"quit_sec", "600"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_WATCH", "CCST,CVEW,STTP"},
                      TorvexProcess::real_time()});
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(unit.wait_for_output("system started", 60s)) << unit.out();
  const std::string peer = test_support::wait_serial_peer(root.path(), 2, 60s, [&unit] { unit.pump(10); });
  ASSERT_FALSE(peer.empty());

  // Take-over (the NMEA task gives channel 2 back only after 20 s without
  // NMEA input).
  std::vector<std::string> out = station(unit, peer, {"take-over"}, 200s);
  ASSERT_EQ(out.size(), 1u) << unit.out();
  EXPECT_NE(out[0].find(R"(#ACK\r\nWaiting for Coprocessor\r\nCoprocessor Ready\r\nShutting down Tasks\r\n)"
                        R"(All Conflicting tasks shut down\r\nUnit Ready for Test--)"),
            std::string::npos)
      << out[0];
  // The keypad check: each key put down and let up once the check has begun
  // and the event before was handled and its screen drawn.
  {
    ASSERT_TRUE(wait.until([](const std::string&, const test_support::DecodedPng& s) { return s.width == 800; }))
        << unit.out();
    const test_support::DecodedPng status = wait.screen();
    Station keypad(peer, {"until:#t1,150000\\r:Pass\\r\\n:170", "until:#dHello\\r:Hello\\r\\n:30"});
    ASSERT_TRUE(wait.output("in-line test: keypad check started", 120s)) << unit.out();
    ASSERT_TRUE(wait.screen_changes(status)) << "the first prompt drawn\n" << unit.out();
    for (const char* key : kKeypadOrder) {
      ASSERT_TRUE(keypad_event(unit, wait, pad, key, true)) << key << "\n" << unit.out();
      ASSERT_TRUE(keypad_event(unit, wait, pad, key, false)) << key << "\n" << unit.out();
    }
    out = keypad.finish(unit, 200s);
  }
  ASSERT_EQ(out.size(), 2u) << unit.out();
  EXPECT_NE(out[0].find(R"(Press VIEW Key\r\n)"), std::string::npos) << out[0];
  EXPECT_NE(out[0].find(R"(Release INFO Key\r\n)"), std::string::npos) << out[0];
  EXPECT_NE(out[0].find(R"(Cursor Key--Released\r\nPass\r\n)"), std::string::npos) << out[0];
  EXPECT_EQ(out[1], R"(["until:#dHello\\r:Hello\\r\\n:30", "Command received--processing\r\nHello\r\n"])");
  EXPECT_NE(unit.out().find("watch CCST = 9"), std::string::npos);
  EXPECT_NE(unit.out().find("watch CVEW = 349"), std::string::npos);
  // The status line as a dialog in the middle of the screen.
  EXPECT_TRUE(screen_shows(unit, png, [](const test_support::DecodedPng& img) {
    return img.at(5, 5) == img.at(795, 475) && img.at(400, 240) != img.at(5, 5);
  }));

  // Measurements, cards and the Bluetooth peer.
  out = station(unit, peer,
                {"until:#t12,15,10,0\\r:Battery Test:30", "until:#t16,0\\r:MMC Test:30",
                 "until:#t16,1\\r:MMC Test:30",
                 "until:#t47,00:11:22:33:44:55\\r:Bluetooth Test--:20", "keys-quiet"},
                300s);
  ASSERT_EQ(out.size(), 5u) << unit.out();
  EXPECT_NE(out[0].find("Battery Test Pass , 1"), std::string::npos) << out[0];
  EXPECT_NE(out[1].find(R"(MMC Test Pass in Left slot\r\n)"), std::string::npos) << out[1] << unit.out();
  EXPECT_NE(out[2].find(R"(MMC Test Fail on write in Right slot\r\n)"), std::string::npos) << out[2] << unit.out();
  EXPECT_NE(out[3].find(R"(Bluetooth Test--Pass--RSSI value: -48\r\n)"), std::string::npos) << out[3];
  EXPECT_EQ(out[4].find("never"), std::string::npos) << out[4];
  // The card's test file is gone.
  for (const auto& e : fs::directory_iterator(root.path() + "/cards/sd0")) {
    EXPECT_EQ(e.path().filename().string().rfind("test", 0), std::string::npos) << e.path();
  }

  // The display test in green, then the exit.
  out = station(unit, peer, {"until:#t2,2,0,255,0\\r:processing\\r\\n\\r\\n:30"}, 60s);
  ASSERT_EQ(out.size(), 1u);
  const std::uint32_t green = test_support::rgb565_to_rgb888(0x07E0);
  EXPECT_TRUE(screen_shows(unit, png, [green](const test_support::DecodedPng& img) {
    for (int y = 0; y < 480; y += 16) {
      for (int x = 0; x < 800; x += 16) {
        if (img.at(x, y) != green) return false;
      }
    }
    return img.at(799, 479) == green;
  }));
  // The verdict stores the test-parameter record in the sonar data block.
  out = station(unit, peer, {"until:#t31\\r:#ACK:30", "exit:#x\\r"}, 60s);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], R"(["until:#t31\\r:#ACK:30", "Command received--processing\r\n#ACK\r\n"])");
  EXPECT_NE(out[1].find(R"(Command received--processing\r\n#ACK\r\n)"), std::string::npos) << out[1];
  EXPECT_EQ(unit.wait_exit(60s), 10);
  EXPECT_NE(unit.out().find("watch STTP = 1073741824"), std::string::npos);
  // Read back by an independent reader: version 30, the battery limits 15 and 10.
  const std::string cmd =
      "/usr/bin/python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
      "h=struct.unpack_from('<I11h2B6h', d); print(len(d), h[0], h[7], h[8])\" " +
      root.path() + "/data/sonar.dat";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  ::pclose(p);
  ASSERT_TRUE(read);
  EXPECT_STREQ(line, "508 30 15 10\n");
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace
