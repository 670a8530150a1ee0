// End to end: the live map records. A receiver on serial channel 1 sends a
// track at 1 Hz, the simulated bottom lies at 8.5 m; "Record" ("CMWL") of
// the "QV Chart" tab's "MapWeaver" sub-menu switches recording on by keys.
// The active log grows by one 32-byte record per accepted sample, each with
// a depth on the bottom, and the live map's update flag "CALL" rises;
// switching off files the log as a dated log; a unit killed while recording
// files, at its next start, every record written before the kill.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/gpsd_oracle.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/menu_walk.h"
#include "support/serial_peer.h"
#include "support/step_until.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"
#include "support/unit_wait.h"
#include "track_receiver.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

namespace fs = std::filesystem;

// The log layout as its description gives it: 64 bytes of headers, then
// records of latitude and longitude (f64), depth (f32), stamp, hardness and
// vegetation (32 bytes, little-endian).
constexpr size_t kLogDataOffset = 64;
constexpr size_t kLogRecord = 32;

std::vector<unsigned char> live_map_read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

float live_map_depth(const std::vector<unsigned char>& b, size_t record) {
  const size_t at = kLogDataOffset + record * kLogRecord + 16;
  const std::uint32_t v = static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                          static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
  return std::bit_cast<float>(v);
}

// The dated logs of the folder ("YYMMDDSS.mwu").
std::vector<std::string> live_map_dated(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    // Eight digits: the active log "actvelog.mwu" has the same length.
    if (n.size() == 12 && n.substr(8) == ".mwu" &&
        std::all_of(n.begin(), n.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) {
      out.push_back(e.path().string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

class LiveMapRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    track_.epochs = test_support::generate_track("--epochs 600 --knots 6 --lat 46.5 --lon 8.25");
    ASSERT_EQ(track_.epochs.size(), 600u);
    // The unit's data folder, where the live map keeps its logs.
    fs::create_directories(root_.path() + "/usr/torvex");
  }
  std::vector<TorvexProcess::EnvChange> env() const {
    return {{"TORVEX_HEADLESS", "1"},
            {"TORVEX_SCREEN_PNG", root_.path() + "/screen.png"},
            {"TORVEX_WATCH", "CALL,CMWL,CMNU,GPSI"},
            {"TORVEX_SIM_BOTTOM", "8.5"}};
  }
  std::string folder() const { return root_.path() + "/usr/torvex/mwdata"; }
  std::string active() const { return folder() + "/actvelog.mwu"; }

  // The receiver: the next epoch of the track each second.
  void serve(TorvexProcess& unit) { track_.serve(unit); }
  bool serve_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit = 120s) {
    return track_.serve_until(unit, done, limit);
  }
  void attach_receiver(TorvexProcess& unit) { ASSERT_TRUE(track_.attach(root_.path(), unit)) << unit.out() << unit.err(); }
  // The number of records in the active log (0 when there is none).
  size_t records() const {
    std::error_code ec;
    const auto size = fs::file_size(active(), ec);
    if (ec || size < kLogDataOffset) return 0;
    return (size - kLogDataOffset) / kLogRecord;
  }

  test_support::TempRoot root_{test_support::kFolderOnly};
  torvex_test::TrackReceiver track_;
};

TEST_F(LiveMapRecord, RecordsTheBottomAlongTheTrackFilesTheLogAndSurvivesAKill) {
  torvex_test::KeyPad pad(root_.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  {
    TorvexProcess unit(root_.path(), {}, env());
    torvex_test::UnitWait wait(unit, root_.path() + "/screen.png");
    attach_receiver(unit);
    if (HasFatalFailure()) return;
    // The receiver found: the live map's menus come with it.
    ASSERT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "GPSI") == 2; })) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return unit.out().find("eCurrentView") != std::string::npos; }))
        << unit.out() << unit.err();
    // MENU to the main menu (through the view's X-Press menu when it has one),
    // RIGHT to "QV Chart"; DOWN to its first line, "MapWeaver"; RIGHT opens
    // it; DOWN to "Record" and RIGHT on it. The receiver is served between keys.
    test_support::MenuWalk menu(
        [&unit]() -> const std::string& { return unit.out(); },
        [&wait, &pad](const std::string& key) {
          return key == "menu" ? wait.press_taken(pad, key) : wait.press_handled(pad, key, "M_MENU");
        },
        [&](const test_support::MenuWalk::Done& done) { return serve_until(unit, [&] { return done(unit.out()); }); });
    ASSERT_TRUE(menu.to_tab("QV Chart")) << unit.out() << unit.err();
    ASSERT_EQ(test_support::main_menu_shown_tab(unit.out()), "QV Chart") << unit.out() << unit.err();
    const std::vector<std::string> tab = test_support::main_menu_lines(unit.out(), "tab", "QV Chart");
    ASSERT_FALSE(tab.empty()) << unit.out() << unit.err();
    ASSERT_EQ(tab.front(), "MapWeaver") << unit.out() << unit.err();
    ASSERT_TRUE(menu.into_line("QV Chart", "MapWeaver")) << unit.out() << unit.err();
    ASSERT_TRUE(menu.choose("MapWeaver", "Record")) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "CMWL") == 1; })) << unit.out() << unit.err();

    // Recording: the log grows by whole records, each on the bottom.
    ASSERT_TRUE(serve_until(unit, [&] { return records() >= 3; })) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return records() >= 8; })) << unit.out() << unit.err();
    const std::vector<unsigned char> log = live_map_read(active());
    ASSERT_GE(log.size(), kLogDataOffset + 8 * kLogRecord);
    EXPECT_EQ((log.size() - kLogDataOffset) % kLogRecord, 0u) << log.size();
    for (size_t r = 0; r < (log.size() - kLogDataOffset) / kLogRecord; ++r) {
      EXPECT_NEAR(live_map_depth(log, r), 8.5F, 0.02F) << "record " << r;
    }
    EXPECT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "CALL") == 1; }, 60s)) << unit.out() << unit.err();

    // Off: the log is filed as a dated log holding every record.
    const size_t before_off = records();
    ASSERT_TRUE(wait.press_taken(pad, "left")) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "CMWL") == 0; })) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return !fs::exists(active()) && !live_map_dated(folder()).empty(); }))
        << unit.out() << unit.err();
    const std::vector<std::string> dated = live_map_dated(folder());
    ASSERT_EQ(dated.size(), 1u);
    const std::vector<unsigned char> filed = live_map_read(dated[0]);
    EXPECT_GE((filed.size() - kLogDataOffset) / kLogRecord, before_off);

    // On again, then killed while recording.
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "CMWL") == 1; })) << unit.out() << unit.err();
    ASSERT_TRUE(serve_until(unit, [&] { return records() >= 4; })) << unit.out() << unit.err();
    unit.send_signal(SIGKILL);
    unit.wait_exit(30s);
  }
  const std::vector<unsigned char> killed = live_map_read(active());
  const size_t written = (killed.size() - kLogDataOffset) / kLogRecord;
  ASSERT_GE(written, 4u);
  const std::vector<std::string> dated_logs = live_map_dated(folder());
  const size_t dated_before = dated_logs.size();
  {
    TorvexProcess unit(root_.path(), {}, env());
    attach_receiver(unit);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(serve_until(unit, [&] { return live_map_dated(folder()).size() > dated_before; }))
        << "dated logs before the restart: " << testing::PrintToString(dated_logs) << "\n"
        << unit.out() << unit.err();
    unit.send_signal(SIGTERM);
    unit.wait_exit(30s);
  }
  // The restart filed the killed log: every record written before the kill.
  std::vector<unsigned char> restored;
  for (const std::string& path : live_map_dated(folder())) {
    const std::vector<unsigned char> b = live_map_read(path);
    if (b.size() >= kLogDataOffset + written * kLogRecord &&
        std::equal(killed.begin() + kLogDataOffset, killed.begin() + static_cast<long>(kLogDataOffset + written * kLogRecord),
                   b.begin() + kLogDataOffset)) {
      restored = b;
    }
  }
  EXPECT_FALSE(restored.empty()) << "no dated log holds the records written before the kill";
}

// An edge-mark card chosen as save location before the restart: the unit
// records on it, and takes in the shared-tile package found on it, unpacked
// into its "mwsocial" folder, the package removed.
TEST_F(LiveMapRecord, AStoredCardSaveLocationIsTakenAtStartWithItsSharedTilePackage) {
  const std::string card = root_.path() + "/cards/sd0";
  fs::create_directories(card);
  std::ofstream(card + ".space") << "1024 1000000 500000\n";
  const std::string desc = root_.path() + "/package.json";
  std::ofstream(desc) << R"({"entries": [{"name": "00010002.mws", "text": "shared tile"}]})";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                         "/tools/socialtiles/socialtiles.py package " + desc + " " + card + "/mws1tile.zip").c_str()),
            0);
  // An edge-mark card: the live map takes it as a save location.
  std::ofstream(desc) << R"({"root": ")" << card << R"("})";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/edgemark/edgemark.py " + desc +
                         " >/dev/null").c_str()),
            0);
  ASSERT_TRUE(fs::exists(card + "/ScMaster/mwgrddef.bin"));
  std::vector<TorvexProcess::EnvChange> changes = env();
  changes.push_back({"TORVEX_NVR_SET", "SACS=0"});
  TorvexProcess unit(root_.path(), {}, changes);
  attach_receiver(unit);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(serve_until(unit, [&] { return unit.out().find("active log path is /mnt/mmc0/mwdata/") != std::string::npos; }))
      << unit.out() << unit.err();
  ASSERT_TRUE(serve_until(unit, [&] {
    return fs::exists(card + "/mwsocial/00010002.mws") && !fs::exists(card + "/mws1tile.zip");
  })) << unit.out() << unit.err();
  std::ifstream tile(card + "/mwsocial/00010002.mws");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(tile), std::istreambuf_iterator<char>()), "shared tile");
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
