// End to end: the unit started in its simulator (the start-up option
// "Simulator") publishes the simulated receiver at its start point; once the
// NMEA task's run command has set up the receiver lines (about 13 s) and told
// of the receiver, the navigation tick moves the boat once a second: the
// position and the time change while it runs.
#include <chrono>
#include <csignal>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/key_pad.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The distinct values of one watched item in the output.
std::set<std::string> values_of(const std::string& out, const std::string& id) {
  std::set<std::string> seen;
  const std::string head = "watch " + id + " = ";
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
    const size_t end = out.find(' ', at + head.size());
    seen.insert(out.substr(at + head.size(), end - at - head.size()));
  }
  return seen;
}

TEST(NavSimulator, TheSimulatedBoatMovesOnceASecond) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // MENU on the splash opens the start-up options; down to "Simulator",
  // right chooses it. The keys wait for the start-up task's and for the
  // options' screen.
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0"},
                      {"TORVEX_WATCH", "ILAT,ILON,IDTM"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.output("STARTUP: start state")) << unit.out();
  for (const char* key : {"menu", "down"}) {
    ASSERT_TRUE(wait.until([](const std::string&, const test_support::DecodedPng& s) { return s.width == 800; }));
    const test_support::DecodedPng before = wait.screen();
    ASSERT_TRUE(pad.press(key)) << pad.error();
    EXPECT_TRUE(wait.screen_changes(before)) << key << "\n" << unit.out();
  }
  ASSERT_TRUE(pad.press("right")) << pad.error();
  ASSERT_TRUE(unit.wait_for_output("system started (state 4)", 60s)) << unit.out();
  // The boat's course and the clock, watched until the check below can hold
  // (on a loaded machine the start takes longer; no fixed run time).
  wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return values_of(out, "ILAT").size() + values_of(out, "ILON").size() >= 6 &&
           values_of(out, "IDTM").size() >= 4 && values_of(out, "IDTM").count("1565800200") != 0;
  });
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
  const std::string& out = unit.out();
  // The start point of the navigation defaults, about 25.55 N 80.23 W, in
  // Mercator metres.
  EXPECT_NE(out.find("watch ILAT = 2944465 (valid)"), std::string::npos) << out;
  EXPECT_NE(out.find("watch ILON = -8930670 (valid)"), std::string::npos) << out;
  // The boat runs its square course: several positions, the time running.
  const std::set<std::string> lat = values_of(out, "ILAT");
  const std::set<std::string> lon = values_of(out, "ILON");
  const std::set<std::string> time = values_of(out, "IDTM");
  EXPECT_GE(lat.size() + lon.size(), 6u) << out;
  EXPECT_GE(time.size(), 4u) << out;
  EXPECT_NE(time.count("1565800200"), 0u) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

}  // namespace
