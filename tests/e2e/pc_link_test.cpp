// End to end: a desktop program on the peer side of channel 2 (our python
// client) drives a running unit. Once the NMEA task has given the channel
// back, a '#' at the start of a line connects (state 8, the PC-connect
// layer on); the frames are answered, and the last Q gives the state back.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

std::string peer_of(const std::string& root, int port) {
  std::ifstream in(root + "/uart_peers.txt");
  int p = -1;
  std::string unit, peer;
  while (in >> p >> unit >> peer) {
    if (p == port) return peer;
  }
  return "";
}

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

TEST(PcLink, FramesAndTheModeThroughTheUnit) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string work = root.path() + "/pc";
  fs::create_directories(work);
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_WATCH", "CCST,SVPC"}});
  ASSERT_TRUE(unit.wait_for_output("system started", 40s)) << unit.out();
  std::string peer;
  for (int i = 0; i < 200 && peer.empty(); ++i) {
    peer = peer_of(root.path(), 2);
    unit.pump(10);
  }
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

}  // namespace
