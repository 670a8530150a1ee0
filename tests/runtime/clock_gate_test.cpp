// The clock gate: simulated time that a test steps through. The clock never
// passes the horizon granted on the gate; standing at it, the process says
// "idle <ns>". The test thread plays the test on the gate's other end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/svc_clock.h"

namespace {

constexpr U64 kGateStart = 7000ull * 1000000000ull;
constexpr S64 kGateWall = 1767225600ll * 1000000000ll;
constexpr U64 kGateMs = 1000000ull;

class ClockGate : public ::testing::Test {
 protected:
  void SetUp() override {
    svc_clock::use_simulated(kGateStart, kGateWall, false);
    ASSERT_EQ(svc_clock::sim_counts().joined, 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gate_), 0);
    svc_clock::use_gate(gate_[1]);
  }
  // The process's end is the gate's reader's: it closes it at the end. A
  // thread the clock failed to wake ends once the clock is real again.
  void TearDown() override {
    close_test_end();
    svc_clock::use_real();
    for (std::thread& t : threads_) t.join();
  }

  // A thread that takes part from its first instruction; joined at the end.
  template <typename Body>
  void start(const char* name, Body body) {
    svc_clock::sim_expect();
    threads_.emplace_back([name, body] {
      svc_clock::sim_join_expected(name);
      body();
      svc_clock::sim_leave();
    });
  }

  // The next line the process wrote on the gate; empty when none came in a
  // minute of real time (a guard against a hung test, never met otherwise).
  std::string line() {
    for (;;) {
      const size_t end = in_.find('\n');
      if (end != std::string::npos) {
        std::string text = in_.substr(0, end);
        in_.erase(0, end + 1);
        return text;
      }
      pollfd fd{gate_[0], POLLIN, 0};
      if (poll(&fd, 1, 60000) <= 0) return {};
      char buf[128];
      const ssize_t n = read(gate_[0], buf, sizeof buf);
      if (n <= 0) return {};
      in_.append(buf, static_cast<size_t>(n));
    }
  }
  void say(const std::string& text) {
    ASSERT_EQ(write(gate_[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void grant(U64 until_ns) { say("until " + std::to_string(until_ns) + "\n"); }
  static std::string idle(U64 at_ns) { return "idle " + std::to_string(at_ns); }
  void close_test_end() {
    if (gate_[0] >= 0) close(gate_[0]);
    gate_[0] = -1;
  }

  int gate_[2] = {-1, -1};
  std::string in_;
  std::vector<std::thread> threads_;
};

// The clock stands at the start until the first grant, then at each
// horizon; a sleep past it ends only once a grant reaches its deadline.
TEST_F(ClockGate, TheClockStandsAtEachHorizonAndASleepEndsOnceAGrantReachesIt) {
  std::atomic<U64> woke{0};
  start("sleeper", [&] {
    svc_clock::sleep_ms(100);
    woke = svc_clock::mono_ns();
  });
  EXPECT_EQ(line(), idle(kGateStart));
  grant(kGateStart + 99 * kGateMs);
  EXPECT_EQ(line(), idle(kGateStart + 99 * kGateMs));
  EXPECT_EQ(svc_clock::mono_ns(), kGateStart + 99 * kGateMs);
  EXPECT_EQ(woke.load(), 0u);
  // A line the gate does not know moves nothing.
  say("onward\n");
  grant(kGateStart + 100 * kGateMs);
  // Reported once the sleeper woke at its deadline and ended.
  EXPECT_EQ(line(), idle(kGateStart + 100 * kGateMs));
  EXPECT_EQ(woke.load(), kGateStart + 100 * kGateMs);
  EXPECT_EQ(svc_clock::gate_horizon(), kGateStart + 100 * kGateMs);
}

// With no deadline at all (a wait for the outside) the clock moves to the
// horizon and stands there; a grant at the horizon itself reports again.
TEST_F(ClockGate, WithNoDeadlineTheClockGoesToTheHorizonAndAGrantThereReportsAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<U64> read_at{0};
  start("reader", [&] {
    pollfd fd{fds[0], POLLIN, 0};
    if (svc_clock::poll_until(&fd, 1, svc_clock::kNever) == 1) read_at = svc_clock::mono_ns();
  });
  EXPECT_EQ(line(), idle(kGateStart));
  grant(kGateStart + 250 * kGateMs);
  EXPECT_EQ(line(), idle(kGateStart + 250 * kGateMs));
  grant(kGateStart + 250 * kGateMs);
  EXPECT_EQ(line(), idle(kGateStart + 250 * kGateMs));
  EXPECT_EQ(read_at.load(), 0u);
  const char byte = 'k';
  ASSERT_EQ(write(fds[1], &byte, 1), 1);
  // The reader ends, and the clock stands again where it stood.
  grant(kGateStart + 250 * kGateMs);
  EXPECT_EQ(line(), idle(kGateStart + 250 * kGateMs));
  EXPECT_EQ(read_at.load(), kGateStart + 250 * kGateMs);
  svc_clock::use_real();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  close(fds[0]);
  close(fds[1]);
}

// A byte written while the clock stands, before a grant, is taken at the
// time the clock stood at: the clock looks at every outside wait before it
// jumps to the next deadline, the sleeper's 1 s on. (Without that look the
// grant's jump could come before the reader's own poll saw the byte.)
TEST_F(ClockGate, AByteWrittenBeforeAGrantIsTakenBeforeTheClockMoves) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<U64> read_at{0};
  std::atomic<U64> slept_to{0};
  start("sleeper", [&] {
    svc_clock::sleep_ms(1000);
    slept_to = svc_clock::mono_ns();
  });
  start("reader", [&] {
    pollfd fd{fds[0], POLLIN, 0};
    if (svc_clock::poll_until(&fd, 1, svc_clock::kNever) == 1) read_at = svc_clock::mono_ns();
  });
  EXPECT_EQ(line(), idle(kGateStart));
  const char byte = 'k';
  ASSERT_EQ(write(fds[1], &byte, 1), 1);
  grant(kGateStart + 1000 * kGateMs);
  EXPECT_EQ(line(), idle(kGateStart + 1000 * kGateMs));
  EXPECT_EQ(read_at.load(), kGateStart);
  EXPECT_EQ(slept_to.load(), kGateStart + 1000 * kGateMs);
  svc_clock::use_real();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  close(fds[0]);
  close(fds[1]);
}

// A grant is "until " and the nanoseconds, nothing else: a sign, a space,
// a number past 64 bits or anything after it is refused.
TEST(ClockGateLine, AGrantIsUntilAndADecimalNumberThatFits64Bits) {
  struct Case {
    const char* line;
    bool taken;
    U64 until;
  };
  const Case cases[] = {
      {"until 0", true, 0},
      {"until 7000250000000", true, 7000250000000ull},
      {"until 18446744073709551615", true, 18446744073709551615ull},
      {"until 18446744073709551616", false, 0},
      {"until 99999999999999999999", false, 0},
      {"until -1", false, 0},
      {"until +5", false, 0},
      {"until  5", false, 0},
      {"until 5 ", false, 0},
      {"until 5x", false, 0},
      {"until ", false, 0},
      {"until", false, 0},
      {"Until 5", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    U64 until = 12345;
    EXPECT_EQ(svc_clock::gate_grant_of(c.line, std::strlen(c.line), &until), c.taken) << c.line;
    EXPECT_EQ(until, c.taken ? c.until : 12345u) << c.line;
  }
}

// When the test closes the gate, the clock runs free again.
TEST_F(ClockGate, AtTheGatesEndTheClockRunsFree) {
  std::atomic<U64> woke{0};
  start("sleeper", [&] {
    svc_clock::sleep_ms(3000);
    woke = svc_clock::mono_ns();
  });
  EXPECT_EQ(line(), idle(kGateStart));
  close_test_end();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  EXPECT_EQ(woke.load(), kGateStart + 3000 * kGateMs);
  EXPECT_EQ(svc_clock::gate_horizon(), svc_clock::kNever);
}

}  // namespace
