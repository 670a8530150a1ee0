// End to end: how a running unit ends and what it keeps. Closing the window
// powers the unit off and saves the settings; a second unit on the same
// folders is refused while the first runs on; losing the X server ends the
// unit through its power-off, never through a crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/x_server.h"

using namespace std::chrono_literals;
using TempDir = test_support::TempRoot;
using torvex_test::TorvexProcess;
using torvex_test::XServer;

namespace {

using Env = std::vector<TorvexProcess::EnvChange>;

// A windowed unit on `x`'s display.
Env windowed(const XServer& x, Env more = {}) {
  more.push_back({"DISPLAY", x.display()});
  more.push_back({"TORVEX_HEADLESS", "", true});
  more.push_back({"SDL_VIDEODRIVER", "x11"});
  more.push_back({"TORVEX_SCALE", "1"});
  // Real time: the window's X server is a peer that keeps its own time.
  more.push_back(TorvexProcess::real_time());
  return more;
}

// A headless unit.
Env headless(Env more = {}) {
  more.push_back({"TORVEX_HEADLESS", "1"});
  return more;
}

// Nothing of a crash: no abort, no sanitizer report, no uncaught exception.
void expect_no_crash(const TorvexProcess& unit) {
  EXPECT_EQ(std::string::npos, unit.err().find("terminate called")) << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("runtime error")) << unit.err();
}

// What a headless run finds stored for SUDS.
std::string stored_suds(const std::string& root) {
  TorvexProcess unit(root, {}, headless({{"TORVEX_NVR_SHOW", "SUDS"}}));
  EXPECT_TRUE(unit.wait_for_output("NVRAM test: SUDS", 60s)) << unit.out() << unit.err();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s));
  const size_t at = unit.out().find("NVRAM test: SUDS");
  return at == std::string::npos ? "" : unit.out().substr(at, unit.out().find('\r', at) - at);
}

TEST(UnitLifecycle, ClosingTheWindowPowersOffAndKeepsTheSessionsSettings) {
  XServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb (Debian package xvfb) did not start";
  TempDir root{test_support::kFolderOnly};
  {
    // SUDS is no header item: only a save writes it (the periodic one is
    // ten minutes away).
    TorvexProcess unit(root.path(), {}, windowed(x, {{"TORVEX_NVR_SET", "SUDS=2"}}));
    ASSERT_TRUE(unit.wait_for_output("NVRAM test: SUDS set to 2", 60s)) << unit.out() << unit.err();
    ASSERT_TRUE(unit.wait_for_output("system started", 60s)) << unit.out();
    ASSERT_NE(std::string::npos, unit.out().find("SDL driver x11")) << unit.out();
    ASSERT_TRUE(x.close_window("Torvex", 10000));
    EXPECT_EQ(10, unit.wait_exit(30s)) << unit.out() << unit.err();
    EXPECT_NE(std::string::npos, unit.out().find("display: the window was closed: powering off")) << unit.out();
    EXPECT_NE(std::string::npos, unit.out().find("keyboard: shutdown of the system")) << unit.out();
    expect_no_crash(unit);
  }
  EXPECT_EQ("NVRAM test: SUDS = 2", stored_suds(root.path()));
}

// A kill saves the session's settings as the power key does, then ends with
// status 2 (the periodic save is ten minutes away).
TEST(UnitLifecycle, SigtermSavesTheSessionsSettingsAndEndsWithStatusTwo) {
  TempDir root{test_support::kFolderOnly};
  {
    TorvexProcess unit(root.path(), {}, headless({{"TORVEX_NVR_SET", "SUDS=2"}}));
    ASSERT_TRUE(unit.wait_for_output("NVRAM test: SUDS set to 2", 60s)) << unit.out() << unit.err();
    ASSERT_TRUE(unit.wait_for_output("system started", 60s)) << unit.out();
    unit.send_signal(SIGTERM);
    EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out();
  }
  EXPECT_EQ("NVRAM test: SUDS = 2", stored_suds(root.path()));
}

TEST(UnitLifecycle, SecondUnitOnTheSameFoldersIsRefusedWhileTheFirstRunsOn) {
  TempDir root{test_support::kFolderOnly};
  TorvexProcess first(root.path(), {}, headless());
  ASSERT_TRUE(first.wait_for_output("system started", 60s)) << first.out() << first.err();
  const std::string pid = std::to_string(first.pid());

  // Same data folder (and root).
  {
    TorvexProcess second(root.path(), {}, headless());
    EXPECT_EQ(1, second.wait_exit(30s)) << second.out();
    EXPECT_NE(std::string::npos,
              second.out().find("start: the data folder " + root.path() + "/data is in use by process " + pid +
                                " (torvex): one unit per folder"))
        << second.out();
    expect_no_crash(second);
  }
  // Another data folder under the same root: the serial lines and cards are
  // the root's, so it is refused too.
  {
    TorvexProcess second(root.path(), {}, headless(), root.path() + "/other");
    EXPECT_EQ(1, second.wait_exit(30s)) << second.out();
    EXPECT_NE(std::string::npos, second.out().find("start: the root " + root.path() + " is in use by process " + pid))
        << second.out();
  }
  // The first runs on and ends as asked.
  EXPECT_EQ(0, kill(first.pid(), 0));
  first.send_signal(SIGTERM);
  EXPECT_EQ(2, first.wait_exit(30s)) << first.out();
  // Once it has ended, the folders are free again.
  TorvexProcess again(root.path(), {}, headless());
  EXPECT_TRUE(again.wait_for_output("system started", 60s)) << again.out();
  again.send_signal(SIGTERM);
  EXPECT_EQ(2, again.wait_exit(30s));
}

TEST(UnitLifecycle, LosingTheXServerPowersOffAsAClosedWindowNeverACrash) {
  XServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb (Debian package xvfb) did not start";
  TempDir root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {}, windowed(x, {{"TORVEX_NVR_SET", "SUDS=3"}}));
  ASSERT_TRUE(unit.wait_for_output("system started", 60s)) << unit.out() << unit.err();
  ASSERT_NE(std::string::npos, unit.out().find("SDL driver x11")) << unit.out();
  x.kill_now();
  EXPECT_EQ(10, unit.wait_exit(30s)) << unit.out() << unit.err();
  EXPECT_NE(std::string::npos, unit.out().find("display: the X display was lost: powering off")) << unit.out();
  expect_no_crash(unit);
  EXPECT_EQ("NVRAM test: SUDS = 3", stored_suds(root.path()));
}

}  // namespace
