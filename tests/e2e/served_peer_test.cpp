// End to end: a peer handed to the unit (TorvexProcess::serve_peer) takes
// its turn while the unit stands, before every step of at most its step
// length, whoever grants the time; it stops when taken back, and a unit
// that has ended serves it no more.
#include <signal.h>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The unit's clock at each of the peer's turns, from the first, in ms.
std::vector<long long> turns_since(const std::vector<std::chrono::steady_clock::time_point>& turns,
                                   std::chrono::steady_clock::time_point from) {
  std::vector<long long> out;
  for (const auto t : turns) out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - from).count());
  return out;
}

TEST(ServedPeer, TakesItsTurnBeforeEachStepOfTheUnitsClockUntilTakenBack) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {"quit_sec", "60"}, {{"TORVEX_HEADLESS", "1"}});
  ASSERT_TRUE(unit.simulated()) << unit.err();
  std::vector<std::chrono::steady_clock::time_point> turns;
  unit.serve_peer([&] { turns.push_back(unit.now()); }, 5ms);

  // A grant of 23 ms: turns at 0, 5, 10, 15 and 20 ms, the last step 3 ms.
  const auto t0 = unit.now();
  ASSERT_TRUE(unit.advance(23ms));
  EXPECT_EQ(unit.now() - t0, 23ms);
  EXPECT_EQ(turns_since(turns, t0), (std::vector<long long>{0, 5, 10, 15, 20}));

  // A grant of exactly one step is one turn; a pump and a sleep are grants too.
  turns.clear();
  const auto t1 = unit.now();
  ASSERT_TRUE(unit.advance(5ms));
  unit.pump(10);
  unit.sleep_for(6ms);
  EXPECT_EQ(turns_since(turns, t1), (std::vector<long long>{0, 5, 10, 15, 20}));
  EXPECT_EQ(unit.now() - t1, 21ms);

  // A grant at the time the unit stands at: the peer's turn, the clock still.
  turns.clear();
  const auto t2 = unit.now();
  ASSERT_TRUE(unit.advance(0ms));
  EXPECT_EQ(turns_since(turns, t2), (std::vector<long long>{0}));
  EXPECT_EQ(unit.now(), t2);

  // Taken back: no more turns.
  unit.serve_peer({});
  turns.clear();
  ASSERT_TRUE(unit.advance(20ms));
  EXPECT_TRUE(turns.empty());

  // A unit that has ended serves no peer; its waits still end.
  unit.serve_peer([&] { turns.push_back(unit.now()); }, 5ms);
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.err();
  turns.clear();
  const auto t3 = unit.now();
  EXPECT_FALSE(unit.advance(50ms));
  EXPECT_TRUE(turns.empty());
  EXPECT_EQ(unit.now() - t3, 50ms);
}

}  // namespace
