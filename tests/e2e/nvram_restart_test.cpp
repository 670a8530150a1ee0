// End to end: the unit keeps its settings in TORVEX_CWD from one run to the next.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The NVRAM task's test aid: TORVEX_NVR_SET writes settings once the store is
// loaded, TORVEX_NVR_SHOW logs them as loaded.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// Runs the unit until the given line appears, then ends it as SIGTERM does.
std::string run_until(const std::string& root, const std::string& line) {
  TorvexProcess unit(root, {});
  EXPECT_TRUE(unit.wait_for_output(line, 60s)) << unit.out() << unit.err();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s));
  return unit.out();
}

TEST(NvramRestart, ChangedSettingComesBackAtTheNextStart) {
  test_support::TempRoot root{test_support::kFolderOnly};
  {
    ScopedEnv show("TORVEX_NVR_SHOW", "SCFO");
    const std::string out = run_until(root.path(), "NVRAM test: SCFO");
    EXPECT_NE(std::string::npos, out.find("NVRAM test: SCFO absent"));
  }
  {
    // A header setting is written through as soon as it changes.
    ScopedEnv set("TORVEX_NVR_SET", "SCFO=4711");
    run_until(root.path(), "NVRAM: header item SCFO written");
  }
  {
    ScopedEnv show("TORVEX_NVR_SHOW", "SCFO");
    const std::string out = run_until(root.path(), "NVRAM test: SCFO");
    EXPECT_NE(std::string::npos, out.find("NVRAM test: SCFO = 4711")) << out;
  }
}

// A setting changed a second before a SIGTERM (long before the periodic
// save) comes back at the next start: the signal saves before the end.
TEST(NvramRestart, SigtermKeepsASettingChangedASecondBefore) {
  test_support::TempRoot root{test_support::kFolderOnly};
  {
    ScopedEnv set("TORVEX_NVR_SET", "SFSR=4711");
    TorvexProcess unit(root.path(), {});
    ASSERT_TRUE(unit.wait_for_output("NVRAM test: SFSR set to 4711", 60s)) << unit.out() << unit.err();
    unit.pump(1000);
    unit.send_signal(SIGTERM);
    EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
    EXPECT_NE(std::string::npos, unit.out().find("NVRAM: settings saved before the end")) << unit.out();
  }
  {
    ScopedEnv show("TORVEX_NVR_SHOW", "SFSR");
    const std::string out = run_until(root.path(), "NVRAM test: SFSR");
    EXPECT_NE(std::string::npos, out.find("NVRAM test: SFSR = 4711")) << out;
  }
}

}  // namespace
