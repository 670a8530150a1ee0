// End to end: what the unit says about its start and about values from
// outside: --help, an unusable root, one line per invalid environment value,
// escaped bytes in log lines, a bounded key-script file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/temp_root.h"
#include "support/text_count.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using TempDir = test_support::TempRoot;
using torvex_test::TorvexProcess;

namespace {

using Env = std::vector<TorvexProcess::EnvChange>;

// How long the unit may take to start and say its first lines: a loaded
// machine starts the sanitizer build's many tasks slowly (20 s did not always
// hold beside a parallel test run).
constexpr auto kStart = 60s;

TEST(StartChecks, HelpPrintsTheCommandLineWords) {
  TempDir root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {"quit_sec", "3", "--help"});
  EXPECT_EQ(0, unit.wait_exit(kStart));
  EXPECT_EQ(0u, unit.out().find("usage: torvex [word [value]] ...\n")) << unit.out();
  EXPECT_NE(std::string::npos, unit.out().find("  fake_key N            press contact N (0 to 12)")) << unit.out();
  EXPECT_EQ(std::string::npos, unit.out().find("MAINTHREAD")) << "no log line: nothing started";
}

TEST(StartChecks, UnusableRootIsNamedBeforeAnythingElseFails) {
  TempDir dir{test_support::kFolderOnly};
  std::ofstream(dir.path() + "/plain") << "x";
  struct Case {
    std::string root;
    std::string line;
  };
  const Case cases[] = {
      {dir.path() + "/missing", "start: TORVEX_ROOT " + dir.path() + "/missing does not exist\r\n"},
      {dir.path() + "/plain", "start: TORVEX_ROOT " + dir.path() + "/plain is not a folder\r\n"},
  };
  for (const Case& c : cases) {
    TorvexProcess unit(c.root, {}, {{"TORVEX_HEADLESS", "1"}}, dir.path());
    EXPECT_EQ(1, unit.wait_exit(kStart)) << unit.out();
    EXPECT_EQ(1, test_support::occurrences(unit.out(), c.line)) << unit.out();
    // The second line, right after the model's start line: nothing failed before.
    const size_t first_end = unit.out().find("\r\n");
    ASSERT_NE(std::string::npos, first_end) << unit.out();
    const std::string second = unit.out().substr(first_end + 2, unit.out().find("\r\n", first_end + 2) - first_end);
    EXPECT_NE(std::string::npos, second.find(" MAINTHREAD " + c.line)) << unit.out();
  }
}

TEST(StartChecks, InvalidValuesFromOutsideAreReportedOneLineEach) {
  TempDir root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_FB", "simulated"},
                      {"TORVEX_UART0", root.path() + "/no-such-device"},
                      {"TORVEX_NVR_SET", "SUDS=,SCFO=7,SUDS=12x"},
                      {"TORVEX_KEYS", "100 vi\x1b[2Jew 50;200 view 50"}});
  // Each line the unit is to log once, from whichever task logs it: the
  // unit is stopped when the last has come, not at a moment fixed before.
  const std::string once[] = {
      "start: data folder " + root.path() + "/data, root " + root.path() + "\r\n",
      "display: TORVEX_FB \"simulated\" is neither sim nor dev: the device at /dev/fb0 decides",
      "uart 0: TORVEX_UART0 \"" + root.path() + "/no-such-device\" names nothing that exists: the simulated line is used",
      "NVRAM test: TORVEX_NVR_SET item \"SUDS=\" refused: the value is missing",
      "NVRAM test: TORVEX_NVR_SET item \"SUDS=12x\" refused: the value is not a decimal number",
      // The escape byte of the refused entry is shown, not sent to the terminal.
      "key script: entry 1 refused: \"100 vi\\x1B[2Jew 50\"",
      // The script is read by the keyboard task.
      "KBDTASK key script: 2 contact changes",
  };
  ASSERT_TRUE(unit.wait_for_output("system started", kStart)) << unit.out() << unit.err();
  ASSERT_TRUE(unit.wait_for_output("NVRAM test: SCFO set to 7", kStart)) << unit.out();
  for (const std::string& line : once) EXPECT_TRUE(unit.wait_for_output(line, kStart)) << line << "\n" << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s));
  const std::string& out = unit.out();
  for (const std::string& line : once) EXPECT_EQ(1, test_support::occurrences(out, line)) << line << "\n" << out;
  EXPECT_EQ(0, test_support::occurrences(out, "SUDS set to")) << out;
  EXPECT_EQ(0, test_support::occurrences(out, "\x1b")) << out;
  // Nothing was mounted: no unmount is reported.
  EXPECT_EQ(0, test_support::occurrences(out, "klv Unmounting")) << out;
}

TEST(StartChecks, EndlessKeyScriptFileIsReadUpToItsBound) {
  TempDir root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_KEYS_FILE", "/dev/zero"}});
  ASSERT_TRUE(unit.wait_for_output("system started", kStart)) << unit.out() << unit.err();
  ASSERT_TRUE(unit.wait_for_output("key script: /dev/zero is longer than 65536 bytes: the rest is ignored", kStart))
      << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s));
}

}  // namespace
