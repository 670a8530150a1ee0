// End to end: the testing aid TORVEX_WATCH follows live items of the running
// unit. With the simulated bottom fixed at 8.5 m and then gone, "IDEP"
// settles at the bottom and is reported invalid once it times out; "CCST"
// reaches the run state. The water holds no fish: the bottom finder may take
// a passing fish for the bottom once the bottom is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The values of the item's "watch" lines, in order, with their validity.
struct Seen {
  double value;
  bool valid;
};
std::vector<Seen> watched(const std::string& log, const std::string& id) {
  std::vector<Seen> out;
  const std::string key = "watch " + id + " = ";
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const char* p = log.c_str() + at + key.size();
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    out.push_back({v, std::string(end, 9) == " (valid)\n" || std::string(end, 8) == " (valid)"});
  }
  return out;
}

TEST(Watch, TheDepthSettlesOnTheSimulatedBottomAndIsReportedInvalidWhenItIsGone) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // The bottom's 8 s count from the first ping, which a loaded machine made
  // 15 s after the process started (the quit's time counts from there), and
  // the depth's time-out follows them: 40 s leave room for all three.
  TorvexProcess unit(root.path(), {"quit_sec", "40"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "IDEP,CCST"}, {"TORVEX_SIM_BOTTOM", "8.5,8000"},
                      {"TORVEX_SIM_FISH", "none"}});
  ASSERT_EQ(unit.wait_exit(70s), 4) << unit.out() << unit.err();
  const std::string log = unit.out();
  EXPECT_NE(log.find("watch IDEP not created yet"), std::string::npos) << log;

  const std::vector<Seen> state = watched(log, "CCST");
  ASSERT_FALSE(state.empty()) << log;
  EXPECT_TRUE(state.back().value == 3 || state.back().value == 4) << log;

  const std::vector<Seen> depth = watched(log, "IDEP");
  ASSERT_GE(depth.size(), 2u) << log;
  // The last valid depth lies on the bottom; then the item times out.
  std::size_t lastValid = depth.size();
  for (std::size_t i = 0; i < depth.size(); ++i) {
    if (depth[i].valid) lastValid = i;
  }
  ASSERT_LT(lastValid, depth.size()) << log;
  EXPECT_NEAR(depth[lastValid].value, 8.5, 0.02) << log;
  EXPECT_FALSE(depth.back().valid) << log;
  EXPECT_EQ(lastValid + 1, depth.size() - 1) << log;  // invalid once, after the last depth
}

}  // namespace
