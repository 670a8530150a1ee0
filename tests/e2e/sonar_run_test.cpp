// End-to-end: against the simulated coprocessor the unit pings on its own
// and reports its ping period and the descriptors in circulation.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

TEST(SonarRun, PingsContinuouslyAndReportsThePeriodAndTheDescriptors) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess p(root.path(), {});
  ASSERT_TRUE(p.wait_for_output("running, state 3, pinging 1", 60s)) << p.out();
  ASSERT_TRUE(p.wait_for_output("Downloaded to Blackfin all 22908 bytes", 60s)) << p.out();
  // The report comes with the first ping and then every 5 s.
  static const std::regex kReport(
      R"(PINGTASK \[\d+\]T_N_PING_vMain: (\d+) pings, ping period (\d+) ms, 12 descriptors in circulation \((\d+) free\))");
  std::smatch m;
  ASSERT_TRUE(p.wait_for_output(" pings, ping period ", 60s)) << p.out();
  ASSERT_TRUE(p.wait_for_output("ms, 12 descriptors in circulation", 60s)) << p.out();
  // A second report, 5 s on: more pings, a measured period.
  const size_t first = p.out().find("descriptors in circulation");
  const auto later = [&] { return p.out().find("descriptors in circulation", first + 1) != std::string::npos; };
  for (const auto end = p.now() + 60s; !later() && p.now() < end;) p.pump(100);
  ASSERT_TRUE(later()) << p.out();
  const std::string tail = p.out().substr(first + 1);
  ASSERT_TRUE(std::regex_search(tail, m, kReport)) << tail;
  EXPECT_GT(std::stoi(m[1].str()), 5) << p.out();
  EXPECT_GT(std::stoi(m[2].str()), 0) << p.out();
  EXPECT_LE(std::stoi(m[3].str()), 12);
  p.send_signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(5s), 2);
}

}  // namespace
