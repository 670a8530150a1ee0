// End to end: a desktop program on the peer side of channel 2 (our python
// client, and lrzsz for the transfers) drives a running unit. Once the NMEA
// task has given the channel back, a '#' at the start of a line connects
// (state 8, the PC-connect layer on); the frames are answered, and the last
// Q gives the state back. The navigation store goes to and from the PC with
// XMODEM, and a software download ends the process for the updater.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/nav_stream_json.h"
#include "support/serial_peer.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/test_paths.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& cmd) {
  std::vector<std::string> lines;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return lines;
  std::string cur;
  int c;
  while ((c = std::fgetc(p)) != EOF) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  ::pclose(p);
  return lines;
}

std::string tool(const std::string& rel) {
  return "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/" + rel;
}

// The peer side of channel 2 once the unit has listed it.
std::string channel2_peer(TorvexProcess& unit, const std::string& root) {
  return test_support::wait_serial_peer(root, 2, 60s, [&unit] { unit.pump(10); });
}

// Runs the python client with `steps` in `work` while the unit's output is
// drained; one line per step. The client is ended at `limit` (a transfer
// that hangs then shows as steps missing, with the unit's log, well before
// CTest's own time-out).
std::vector<std::string> run_client(TorvexProcess& unit, const std::string& work, const std::string& peer,
                                    const std::vector<std::string>& steps, std::chrono::seconds limit) {
  std::string cmd = "cd " + work + " && timeout -k 5 " + std::to_string(limit.count()) + " " +
                    tool("pcc/pc_client.py") + " " + peer;
  for (const std::string& s : steps) cmd += " '" + s + "'";
  cmd += " 2>>" + work + "/client.err";
  std::vector<std::string> out;
  std::atomic<bool> done{false};
  std::thread pc([&] {
    out = lines_of(cmd);
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done.load() && std::chrono::steady_clock::now() < end) unit.pump(20);
  pc.join();
  return out;
}

// The records of a stream file as the python reader lists them, without its
// closing "end ..." line, which is returned in `end`.
std::vector<std::string> records_of(const std::string& path, std::string* end) {
  std::vector<std::string> lines = lines_of(tool("navfiles/read_navstream.py") + " '" + path + "'");
  if (!lines.empty()) {
    *end = lines.back();
    lines.pop_back();
  }
  return lines;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screen once it has stood still for a second and differs from `from`
// (a busy unit draws late); empty when none does within `limit`.
std::string settled_screen(TorvexProcess& unit, const std::string& png, const std::string& from,
                           std::chrono::seconds limit) {
  std::string last = read_file(png);
  auto since = std::chrono::steady_clock::now();
  for (const auto end = since + limit; std::chrono::steady_clock::now() < end;) {
    unit.pump(250);
    std::string now = read_file(png);
    if (now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (last != from && std::chrono::steady_clock::now() - since >= 1s) {
      return last;
    }
  }
  return {};
}

// An update file: `payload` bytes, then the 512-byte description block with
// its zero-separated lines.
std::string update_file(size_t payload, const std::string& model, const std::string& version) {
  std::string bytes;
  for (size_t i = 0; i < payload; ++i) bytes.push_back(static_cast<char>(0x20 + (i * 7) % 90));
  std::string description = "model=" + model + std::string(1, '\0') + "version=" + version;
  description.resize(512, '\0');
  return bytes + description;
}

TEST(PcLink, FramesAndTheModeThroughTheUnit) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string work = root.path() + "/pc";
  fs::create_directories(work);
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_WATCH", "CCST,SVPC"}, TorvexProcess::real_time()});
  ASSERT_TRUE(unit.wait_for_output("system started", 40s)) << unit.out();
  const std::string peer = test_support::wait_serial_peer(root.path(), 2, 60s, [&unit] { unit.pump(10); });
  ASSERT_FALSE(peer.empty());
  const std::vector<std::string> steps = {"connect",       "frame:#V\\r\\n", "frame:#X",    "frame:\\r",
                                          "frame:#M#V\\r", "frame:#T\\r",    "frame:#C\\r", "frame:#c\\r",
                                          "frame:#n\\r",   "frame:#I\\r",    "frame:#Q\\r"};
  std::string cmd = "cd " + work + " && " + tool("pcc/pc_client.py") + " " + peer;
  for (const std::string& s : steps) cmd += " '" + s + "'";
  cmd += " 2>" + work + "/client.err";
  std::vector<std::string> out;
  std::atomic<bool> done{false};
  std::thread pc([&] {
    out = lines_of(cmd);
    done = true;
  });
  const auto limit = std::chrono::steady_clock::now() + 200s;
  while (!done.load() && std::chrono::steady_clock::now() < limit) unit.pump(20);
  pc.join();
  unit.pump(500);
  ASSERT_EQ(out.size(), steps.size()) << unit.out();
  const std::vector<std::string> expected = {
      R"(["connect", "connected"])",
      "",  // the version, below
      R"(["frame:#X", "#NAK\n\r"])",
      R"(["frame:\\r", ""])",
      R"(["frame:#M#V\\r", ""])",
      R"(["frame:#T\\r", "#1234567890\r\n"])",
      R"(["frame:#C\\r", "#2\r\n"])",
      R"(["frame:#c\\r", "#3,3,3\r\n"])",
      R"(["frame:#n\\r", "#ACK\n\r"])",
      // A fresh store: no waypoint, route or track; the navigation task's
      // start made the root group (one group slot of three).
      R"(["frame:#I\\r", "#W:0/3000,G:1/3,R:0/50,T:0/50\r\n"])",
      "",  // Q, below
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    if (expected[i].empty()) continue;
    EXPECT_EQ(out[i], expected[i]) << steps[i];
  }
  EXPECT_EQ(out[1].rfind(R"(["frame:#V\\r\\n", "#Ver.)", 0), 0u) << out[1];
  EXPECT_NE(out[1].find(R"(;Dat.)"), std::string::npos) << out[1];
  // What follows the ACK is the NMEA task's output on the channel given back.
  EXPECT_EQ(out[10].rfind(R"(["frame:#Q\\r", "#ACK\n\r)", 0), 0u) << out[10];
  // Connected: state 8 and the layer's item on; after the last Q the state
  // the connection interrupted is back.
  const size_t on = unit.out().find("watch CCST = 8");
  ASSERT_NE(on, std::string::npos) << unit.out();
  EXPECT_NE(unit.out().find("watch SVPC = 1", on), std::string::npos);
  EXPECT_NE(unit.out().find("watch SVPC = 0", on), std::string::npos);
  const size_t back = unit.out().find("watch CCST = ", on + 1);
  ASSERT_NE(back, std::string::npos);
  EXPECT_NE(unit.out().substr(back, 16), "watch CCST = 8 (");
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}



// The unit's internal flash folder, where the navigation task keeps its files.
void make_flash(const std::string& root) { fs::create_directories(root + "/usr/torvex"); }

TEST(PcLink, TheNavigationStoreTravelsWithLrzszThroughTheUnit) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string work = root.path() + "/pc";
  fs::create_directories(work);
  make_flash(root.path());
  const std::string list = work + "/streams.json";
  // Two stream files from our own writer: one with a track (130 blocks of
  // 1024 bytes), one without (128-byte blocks).
  {
    std::string big = test_support::nav_stream_json(work + "/big.bin", true, false);
    std::string small = test_support::nav_stream_json(work + "/small.bin", false, true);
    big.pop_back();
    ASSERT_TRUE(write_file(list, big + "," + small.substr(1)));
  }
  ASSERT_EQ(std::system((tool("navfiles/make_navfiles.py") + " " + list).c_str()), 0);
  std::string end;
  const std::vector<std::string> big = records_of(work + "/big.bin", &end);
  ASSERT_EQ(end, "end eof 0");
  ASSERT_EQ(big.front().rfind("T 3 count=4 ", 0), 0u) << big.front();
  const std::vector<std::string> small = records_of(work + "/small.bin", &end);
  ASSERT_EQ(end, "end eof 0");
  std::vector<std::string> small_without_groups;
  for (const std::string& r : small) {
    if (r[0] != 'G' && r[0] != 'B') small_without_groups.push_back(r);
  }
  ASSERT_EQ(small_without_groups.size(), 4u);

  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {"quit_sec", "600"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, TorvexProcess::real_time()});
  ASSERT_TRUE(unit.wait_for_output("system started", 40s)) << unit.out();
  const std::string peer = channel2_peer(unit, root.path());
  ASSERT_FALSE(peer.empty());
  // An owner text of 300 characters: the settings task keeps 252 of them.
  std::string owner;
  for (int i = 0; i < 300; ++i) owner.push_back(static_cast<char>('a' + i % 26));
  const std::vector<std::string> steps = {
      "connect",
      "frame@60:#P" + owner + "\\r",
      "frame@60:#P\\r",
      "frame:#b\\r",
      "upload:E:big.bin:k",
      "download:e:after_big.bin",
      "download-kill:e:killed.bin:4096",
      "frame:#I\\r",
      "upload:E:small.bin",
      "download:e:after_small.bin",
      "download:g:after_small_g.bin",
      "upload-cancel:E",
      "download:e:after_cancel.bin",
  };
  const std::vector<std::string> out = run_client(unit, work, peer, steps, 200s);
  ASSERT_EQ(out.size(), steps.size()) << unit.out() << read_file(work + "/lrzsz.log");
  EXPECT_EQ(out[1], "[\"frame@60:#P" + owner + R"(\\r", "#ACK\n\r"])") << unit.out();
  EXPECT_EQ(out[2], R"(["frame@60:#P\\r", "#)" + owner.substr(0, 252) + R"(\r\n"])");
  EXPECT_EQ(out[3], R"(["frame:#b\\r", "#ACK\n\r"])");
  const std::string log = read_file(work + "/lrzsz.log");
  EXPECT_EQ(out[4], R"(["upload:E:big.bin:k", "rc", 0])") << log;
  // The store holds exactly the records of each stream it was sent: what
  // "e" gives back decodes to them (the last block's filler reads as a
  // record cut short).
  std::vector<std::string> got = records_of(work + "/after_big.bin", &end);
  EXPECT_EQ(out[5], R"(["download:e:after_big.bin", "rc", 0])") << log;
  EXPECT_EQ(got, big);
  EXPECT_EQ(end.rfind("end short ", 0), 0u) << end;
  // A receiver stopped midway: the stream ends, RES_NAV_DATA is free again,
  // so the next command that reads the store is answered.
  EXPECT_EQ(out[6], R"(["download-kill:e:killed.bin:4096", "killed"])");
  EXPECT_LT(fs::file_size(work + "/killed.bin"), fs::file_size(work + "/after_big.bin"));
  EXPECT_EQ(out[7], R"(["frame:#I\\r", "#W:2/3000,G:2/5,R:1/50,T:1/50\r\n"])");
  EXPECT_EQ(out[8], R"(["upload:E:small.bin", "rc", 0])") << log;
  EXPECT_EQ(out[9], R"(["download:e:after_small.bin", "rc", 0])") << log;
  EXPECT_EQ(records_of(work + "/after_small.bin", &end), small);
  // Without groups: the same records less the group slots.
  EXPECT_EQ(out[10], R"(["download:g:after_small_g.bin", "rc", 0])") << log;
  EXPECT_EQ(records_of(work + "/after_small_g.bin", &end), small_without_groups);
  // A PC that never sends a block and gives up leaves the store as it was.
  EXPECT_EQ(out[11], R"(["upload-cancel:E", "cancelled"])");
  EXPECT_EQ(out[12], R"(["download:e:after_cancel.bin", "rc", 0])") << log;
  EXPECT_EQ(records_of(work + "/after_cancel.bin", &end), small);
  // The "PC Connect" screen.
  const std::string shown = read_file(png);
  EXPECT_EQ(shown.rfind("\x89PNG", 0), 0u);
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) write_file(std::string(dir) + "/pc_connect_e2e.png", shown);
  // "#WNVR": the settings files go, the unit restarts, nothing is sent.
  const std::string data = root.path() + "/data";
  ASSERT_TRUE(fs::exists(data + "/nvr_entries.dat"));
  const std::vector<std::string> wipe = run_client(unit, work, peer, {"frame:#WNVR\\r"}, 60s);
  ASSERT_EQ(wipe.size(), 1u);
  EXPECT_EQ(wipe[0], R"(["frame:#WNVR\\r", ""])");
  EXPECT_EQ(unit.wait_exit(60s), 10) << unit.out();
  EXPECT_FALSE(fs::exists(data + "/nvr_entries.dat"));
  EXPECT_FALSE(fs::exists(data + "/nvr_statbit.dat"));
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

TEST(PcLink, ASoftwareDownloadIsCheckedAndHandedToTheUpdater) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string work = root.path() + "/pc";
  fs::create_directories(work);
  make_flash(root.path());
  std::string payload;
  for (int i = 0; i < 1000; ++i) payload.push_back(static_cast<char>('A' + i % 26));
  ASSERT_TRUE(write_file(work + "/p1000.bin", payload));
  // The running version is 2.330; the unit is model 471.
  ASSERT_TRUE(write_file(work + "/same.bin", update_file(1536, "all", "2330")));
  ASSERT_TRUE(write_file(work + "/other.bin", update_file(1536, "kestrel_9_chirp_g2_int_472", "2400")));
  const std::string accepted = update_file(1536, "all", "2400");
  ASSERT_TRUE(write_file(work + "/accepted.bin", accepted));
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {"quit_sec", "600"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_NVR_SET", "SMDL=471"}, TorvexProcess::real_time()});
  ASSERT_TRUE(unit.wait_for_output("system started", 40s)) << unit.out();
  const std::string peer = channel2_peer(unit, root.path());
  ASSERT_FALSE(peer.empty());
  const std::string update = root.path() + "/tmp/torvex_update.bin";
  const std::string hand_over = root.path() + "/tmp/up_fname.txt";

  // A payload of 1000 bytes travels in one 1024-byte block; its filler is
  // trimmed away. Without a description it is no update.
  std::vector<std::string> out =
      run_client(unit, work, peer, {"connect", "frame:#V\\r", "frame:#sSBAK0x00000007\\r"}, 200s);
  ASSERT_EQ(out.size(), 3u) << unit.out();
  EXPECT_EQ(out[1].rfind(R"(["frame:#V\\r", "#Ver.2.330;)", 0), 0u) << out[1];
  // A setting of the user's, away from its factory value.
  EXPECT_EQ(out[2], R"(["frame:#sSBAK0x00000007\\r", "#ACK\n\r"])");
  const std::string connected = settled_screen(unit, png, {}, 30s);
  ASSERT_FALSE(connected.empty());
  out = run_client(unit, work, peer, {"upload:B:p1000.bin:k"}, 100s);
  ASSERT_EQ(out.size(), 1u) << unit.out();
  EXPECT_EQ(out[0], R"(["upload:B:p1000.bin:k", "rc", 0])") << read_file(work + "/lrzsz.log");
  EXPECT_EQ(read_file(update), payload);
  // The screen shows the download from its start on.
  const std::string downloading = settled_screen(unit, png, connected, 30s);
  EXPECT_FALSE(downloading.empty()) << "the screen stays as it was connected";

  // The same version and another model's update: nothing changes, nothing
  // ends, and the connection goes on.
  for (const char* file : {"same.bin", "other.bin"}) {
    out = run_client(unit, work, peer,
                     {std::string("upload:B:") + file + ":k", "frame:#RSBAK\\r", "frame:#RSSRD\\r", "frame:#T\\r"}, 100s);
    ASSERT_EQ(out.size(), 4u) << file << unit.out();
    EXPECT_EQ(out[0], std::string(R"(["upload:B:)") + file + R"(:k", "rc", 0])") << read_file(work + "/lrzsz.log");
    EXPECT_EQ(out[1], R"(["frame:#RSBAK\\r", "#SBAK0x00000007\r\n"])") << file;
    // The settings were not sent back to the factory's.
    EXPECT_EQ(out[2].find("SSRD0x00000001"), std::string::npos) << file << out[2];
    EXPECT_EQ(out[3], R"(["frame:#T\\r", "#1234567890\r\n"])") << file;
    EXPECT_EQ(read_file(update), read_file(work + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(hand_over)) << file;
    // Still the download text.
    EXPECT_EQ(settled_screen(unit, png, {}, 30s), downloading) << file;
  }

  // Model "all", version 2.400: the hand-over file names the update file,
  // and the process ends with the updater's status.
  out = run_client(unit, work, peer, {"upload:B:accepted.bin:k"}, 100s);
  ASSERT_EQ(out.size(), 1u) << unit.out();
  EXPECT_EQ(out[0], R"(["upload:B:accepted.bin:k", "rc", 0])") << read_file(work + "/lrzsz.log");
  EXPECT_EQ(unit.wait_exit(60s), 30) << unit.out();
  EXPECT_EQ(read_file(hand_over), "/tmp/torvex_update.bin");
  EXPECT_EQ(read_file(update), accepted);
  // The screen changed from the download text to the update text.
  EXPECT_NE(read_file(png), downloading);
  fs::copy_file(png, work + "/updating.png", fs::copy_options::overwrite_existing);
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace
