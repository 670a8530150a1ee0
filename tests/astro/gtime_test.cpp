// The date helpers: making, comparing, adding and subtracting times; reading
// and setting the application clock (never the host's); the time-server
// query run as a child without a shell, and the name it refuses.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "astro/gtime.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/scoped_zone.h"
#include "support/temp_root.h"

namespace {

// Stores both fields exactly as given, with no normalizing, so a case can hold a negative
// nanosecond part or one that is too large, such as the 1000000000 in the refusal test.
GTIME at(time_t s, long ns) {
  GTIME t{};
  t.tv_sec = s;
  t.tv_nsec = ns;
  return t;
}

// Both fields carry the sign: -1500 ms becomes -1 s and -500000000 ns, not -2 s and +500000000 ns,
// and -1 ms leaves the seconds at 0 with -1000000 ns.
TEST(GtimeMake, InitTimeTruncatesTowardZero) {
  struct Case {
    S32 ms;
    time_t sec;
    long nsec;
  };
  const Case cases[] = {{1500, 1, 500000000}, {-1500, -1, -500000000}, {0, 0, 0}, {999, 0, 999000000},
                        {1000, 1, 0},         {-1, 0, -1000000}};
  for (const Case& c : cases) {
    // The 77s match no case, so a field the call fails to write shows up.
    GTIME t = at(77, 77);
    EXPECT_EQ(GTIME_bInitTime(&t, c.ms), TRUE);
    EXPECT_EQ(t.tv_sec, c.sec) << c.ms;
    EXPECT_EQ(t.tv_nsec, c.nsec) << c.ms;
  }
}

// Milliseconds beyond a second spill into the seconds: 5678 ms adds 5 s to 2:03:04, giving 7389 s,
// and leaves 678000000 ns. Negative fields are accepted too, and each result field keeps its sign.
TEST(GtimeMake, MakeTimeAddsTheFields) {
  GTIME t{};
  EXPECT_EQ(GTIME_bMakeTime(&t, 2, 3, 4, 5678), TRUE);
  EXPECT_EQ(t.tv_sec, 2 * 3600 + 3 * 60 + 4 + 5);
  EXPECT_EQ(t.tv_nsec, 678000000);
  EXPECT_EQ(GTIME_bMakeTime(&t, -1, 0, 0, -250), TRUE);
  EXPECT_EQ(t.tv_sec, -3600);
  EXPECT_EQ(t.tv_nsec, -250000000);
}

TEST(GtimeMake, MakeDateInUtcAndInTheLocalZone) {
  for (const char* zone : {"UTC", "Asia/Kolkata"}) {
    test_support::ScopedZone z(zone);
    // The start is nonzero in both fields, so the zero nanoseconds expected below must have been
    // written by the call.
    GTIME t = at(1, 2);
    EXPECT_EQ(GTIME_bMakeDate(&t, 2000, 1, 1, TRUE), TRUE);
    EXPECT_EQ(t.tv_sec, 946684800) << zone;
    EXPECT_EQ(t.tv_nsec, 0);
    EXPECT_EQ(GTIME_bMakeDate(&t, 2024, 2, 29, TRUE), TRUE);
    EXPECT_EQ(t.tv_sec, 1709164800) << zone;
  }
  // With the last argument FALSE the date is midnight in the process's zone. Kolkata is 5 h 30 min
  // ahead of UTC, so its midnight falls 19800 s before the UTC one.
  test_support::ScopedZone z("Asia/Kolkata");
  GTIME t{};
  EXPECT_EQ(GTIME_bMakeDate(&t, 2000, 1, 1, FALSE), TRUE);
  EXPECT_EQ(t.tv_sec, 946684800 - (5 * 3600 + 30 * 60));
}

// Taking 1900 from this year, or 1 from this month, as struct tm counts them, would go below the
// range of an int. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit
// an int literal.
TEST(GtimeMake, MakeDateThatCannotBeRepresentedLeavesTheTimeAlone) {
  GTIME t = at(123, 456);
  EXPECT_EQ(GTIME_bMakeDate(&t, -2147483647, 12, 31, TRUE), FALSE);
  EXPECT_EQ(GTIME_bMakeDate(&t, 2000, -2147483647 - 1, 31, TRUE), FALSE);
  EXPECT_EQ(t.tv_sec, 123);
  EXPECT_EQ(t.tv_nsec, 456);
}

TEST(GtimeArithmetic, CompareSecondsThenNanoseconds) {
  struct Case {
    GTIME a, b;
    int result;
  };
  // Seconds decide first: 6 s beats 5.999999999 s. With equal negative seconds the nanoseconds are
  // still compared as signed numbers, so -5 comes before -4.
  const Case cases[] = {
      {at(5, 0), at(5, 0), 0},          {at(6, 0), at(5, 999999999), 1}, {at(5, 1), at(5, 2), -1},
      {at(-1, -5), at(-1, -4), -1},     {at(-1, 0), at(0, -1), -1},      {at(0, 2), at(0, 1), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GTIME_nCompareTime(&c.a, &c.b), c.result) << c.a.tv_sec << "." << c.a.tv_nsec;
  }
}

TEST(GtimeArithmetic, AddCarriesOneSecond) {
  struct Case {
    GTIME a, b, sum;
  };
  // The first and third cases sit on either side of the carry: 600000000 + 400000000 reaches a
  // full second and gives (1, 0), while one nanosecond less stays at 999999999 with no carry.
  const Case cases[] = {
      {at(0, 600000000), at(0, 400000000), at(1, 0)},
      {at(0, 600000000), at(0, 600000000), at(1, 200000000)},
      {at(0, 600000000), at(0, 399999999), at(0, 999999999)},
      {at(3, 1), at(4, 2), at(7, 3)},
  };
  for (const Case& c : cases) {
    GTIME sum = at(99, 99);
    EXPECT_EQ(GTIME_bAddTime(&c.a, &c.b, &sum), TRUE);
    EXPECT_EQ(sum.tv_sec, c.sum.tv_sec);
    EXPECT_EQ(sum.tv_nsec, c.sum.tv_nsec);
  }
}

TEST(GtimeArithmetic, SubtractKeepsBothFieldsOfANegativeDifferenceAtOrBelowZero) {
  struct Case {
    GTIME a, b, diff;
  };
  // 2.5 - 1.7 borrows: the fields differ by 1 s and -200000000 ns, which becomes 0 s and 800000000
  // ns. The reverse, -1 s and +200000000 ns, must become 0 s and -800000000 ns, so the sign then
  // lives in the nanoseconds alone.
  const Case cases[] = {
      {at(1, 200000000), at(2, 500000000), at(-1, -300000000)},
      {at(2, 500000000), at(1, 700000000), at(0, 800000000)},
      {at(1, 700000000), at(2, 500000000), at(0, -800000000)},
      {at(2, 0), at(2, 0), at(0, 0)},
      {at(3, 5), at(1, 2), at(2, 3)},
  };
  for (const Case& c : cases) {
    GTIME diff = at(99, 99);
    EXPECT_EQ(GTIME_bSubTime(&c.a, &c.b, &diff), TRUE);
    EXPECT_EQ(diff.tv_sec, c.diff.tv_sec) << c.a.tv_sec << "." << c.a.tv_nsec;
    EXPECT_EQ(diff.tv_nsec, c.diff.tv_nsec) << c.a.tv_sec << "." << c.a.tv_nsec;
  }
}

TEST(GtimeArithmetic, AbsoluteValueOfBothFields) {
  GTIME t = at(-1, -300000000);
  EXPECT_EQ(GTIME_bAbsTime(&t), TRUE);
  EXPECT_EQ(t.tv_sec, 1);
  EXPECT_EQ(t.tv_nsec, 300000000);
  // A time that is already positive must come back unchanged, so the call may not simply negate.
  t = at(4, 5);
  GTIME_bAbsTime(&t);
  EXPECT_EQ(t.tv_sec, 4);
  EXPECT_EQ(t.tv_nsec, 5);
}

// ---- The application clock ----

S64 host_now_ns() {
  // Asks the system clock directly instead of svc_clock, which lets the set test tell the host's
  // calendar from the application's.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Gives each test a virtual clock whose calendar stands at 2019-08-14 16:30:00 UTC, and goes back
// to the real clock afterwards so that later tests do not inherit it.
class GtimeClock : public ::testing::Test {
 protected:
  void SetUp() override { svc_clock::use_virtual(1000ull * 1000000000ull, 1565800200ll * 1000000000ll); }
  void TearDown() override { svc_clock::use_real(); }
};

TEST_F(GtimeClock, GetTimeReadsTheServiceCalendar) {
  GTIME t{};
  EXPECT_EQ(GTIME_bGetTime(&t), TRUE);
  EXPECT_EQ(t.tv_sec, 1565800200);
  EXPECT_EQ(t.tv_nsec, 0);
  // 1.5 s on the virtual clock must show as one more second and 500000000 ns, with the fraction
  // kept.
  svc_clock::advance_ns(1500000000);
  EXPECT_EQ(GTIME_bGetTime(&t), TRUE);
  EXPECT_EQ(t.tv_sec, 1565800201);
  EXPECT_EQ(t.tv_nsec, 500000000);
}

TEST_F(GtimeClock, SetTimeMovesTheServiceCalendarNotTheHost) {
  // Sampled before the set, so the difference taken later covers just the run time of the test; a
  // host moved to 2030 would jump far past the one-hour limit.
  const S64 hostBefore = host_now_ns();
  const GTIME target = at(1893456000, 250000000);  // 2030-01-01
  EXPECT_EQ(GTIME_bSetTime(&target), TRUE);
  EXPECT_EQ(svc_clock::wall_ns(), 1893456000ll * 1000000000ll + 250000000);
  GTIME back{};
  GTIME_bGetTime(&back);
  EXPECT_EQ(GTIME_nCompareTime(&back, &target), 0);
  // The host's calendar went on as before (a day's drift would be a set).
  EXPECT_LT(std::llabs(host_now_ns() - hostBefore), 3600ll * 1000000000ll);
  EXPECT_LT(host_now_ns() / 1000000000, 1893456000);
}

TEST_F(GtimeClock, SetTimeRefusesAnUnnormalizedTime) {
  test_support::LogCapture log;
  // One nanosecond past the largest normalized value, 999999999. The set must fail, log its
  // message and leave the calendar where the fixture put it.
  const GTIME bad = at(5, 1000000000);
  EXPECT_EQ(GTIME_bSetTime(&bad), FALSE);
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll);
  EXPECT_TRUE(log.contains("Is sudo setup to work with 'date'?"));
}

// ---- The time server ----

// A stand-in ntpdate first on PATH: it writes its arguments, one a line,
// after their count, prints `answer` and ends with `status`.
class StandInNtpdate : public GtimeClock {
 protected:
  void SetUp() override {
    GtimeClock::SetUp();
    if (const char* p = std::getenv("PATH"); p != nullptr) savedPath_ = p;
    ::setenv("PATH", (dir_.path() + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    GtimeClock::TearDown();
  }
  // The answer must end with a newline, since the closing EOF is written straight after it and has
  // to stand on its own line. Quoting 'EOF' keeps the shell from expanding the answer. The count
  // is written with > and the arguments with >>, so the file holds the latest run alone.
  void install(const std::string& answer, int status) {
    const std::string script = dir_.path() + "/ntpdate";
    std::ofstream f(script);
    f << "#!/bin/sh\n"
      << "printf '%s\\n' \"$#\" > '" << args_path() << "'\n"
      << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << args_path() << "'; done\n"
      << "cat <<'EOF'\n"
      << answer << "EOF\n"
      << "exit " << status << "\n";
    // Closing flushes the script and gives up the write handle; a file still open for writing may
    // be refused when it is executed.
    f.close();
    ::chmod(script.c_str(), 0755);
  }
  std::string args_path() const { return dir_.path() + "/args"; }
  std::string args() const {
    std::ifstream f(args_path());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  test_support::TempRoot dir_{test_support::kFolderOnly};
  std::string savedPath_;
};

// Holds two different offsets, -0.4 in the server line and 2.5 in the summary, so the tests can
// tell that the last one counts.
constexpr const char* kClassicAnswer =
    "server 192.0.2.1, stratum 2, offset -0.400000, delay 0.02571\n"
    "14 Dec 19:30:00 ntpdate[4242]: adjust time server 192.0.2.1 offset 2.500000 sec\n";

TEST_F(StandInNtpdate, QueryGetsTheNameAsOneArgumentAndTheClockMovesByTheOffset) {
  install(kClassicAnswer, 0);
  test_support::LogCapture log;
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer("pool.ntp.org"), TRUE);
  EXPECT_EQ(args(), "2\n-q\npool.ntp.org\n");
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll + 2500000000ll);
  EXPECT_TRUE(log.contains("ntpdate -q pool.ntp.org"));
  EXPECT_TRUE(log.contains("Return value = 0"));
}

TEST_F(StandInNtpdate, NtpsecAnswerAndANameWithColons) {
  // In this form the offset is the signed number before "+/-", here -1.25 s, so the clock goes
  // back by 1250000000 ns.
  install("2019-08-14 16:30:00.123456 (+0000) -1.250000 +/- 0.012345 2001:db8::1 192.0.2.1 s2 no-leap\n", 0);
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer("2001:db8::1"), TRUE);
  EXPECT_EQ(args(), "2\n-q\n2001:db8::1\n");
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll - 1250000000ll);
}

TEST_F(StandInNtpdate, AFailingQueryLeavesTheClock) {
  // The answer holds a good offset, so the exit status alone must stop the clock from moving. The
  // logged 256 is a wait status, with exit code 1 in its second byte.
  install(kClassicAnswer, 1);
  test_support::LogCapture log;
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer("time.example"), FALSE);
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll);
  EXPECT_TRUE(log.contains("Return value = 256"));
}

TEST_F(StandInNtpdate, AnAnswerWithoutAnOffsetLeavesTheClock) {
  install("no server suitable for synchronization found\n", 0);
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer("time.example"), FALSE);
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll);
}

TEST_F(StandInNtpdate, NamesRefusedBeforeAnythingRuns) {
  install(kClassicAnswer, 0);
  const std::string longest(223, 'a');
  const std::string tooLong(224, 'a');
  // Besides shell characters, the list has the empty name, a leading dash that ntpdate would read
  // as an option, a trailing newline, an underscore and a name one character over the limit of
  // 223.
  const char* refused[] = {tooLong.c_str(), "a;touch x", "a b", "a>b", "a$(id)", "", "-s", "name\n", "na_me"};
  for (const char* name : refused) {
    test_support::LogCapture log;
    EXPECT_EQ(GTIME_bSetTimeWithNtpServer(name), FALSE) << name;
    EXPECT_TRUE(log.contains("Time server name refused")) << name;
    // Empty arguments prove that nothing ran only while no earlier query in this test has left a
    // file, so the refused names must come before the accepted ones. The clock check below depends
    // on the same order.
    EXPECT_EQ(args(), "") << name;
  }
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer(nullptr), FALSE);
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll);
  // The longest name and every allowed character pass.
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer(longest.c_str()), TRUE);
  EXPECT_EQ(args(), "2\n-q\n" + longest + "\n");
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer("Az09.-:x"), TRUE);
  EXPECT_EQ(args(), "2\n-q\nAz09.-:x\n");
}

TEST_F(StandInNtpdate, NoNtpdateOnThePath) {
  ::setenv("PATH", dir_.path().c_str(), 1);  // the folder holds no ntpdate yet
  test_support::LogCapture log;
  EXPECT_EQ(GTIME_bSetTimeWithNtpServer("time.example"), FALSE);
  // -1 tells a program that could not be started from one that ran and failed, which gives 256
  // above.
  EXPECT_TRUE(log.contains("Return value = -1"));
  EXPECT_EQ(svc_clock::wall_ns(), 1565800200ll * 1000000000ll);
}

TEST(GtimeNtpdateAnswer, OffsetsOfBothFormsAndRefusals) {
  struct Case {
    const char* text;
    BOOLEAN ok;
    double offset;
  };
  const Case cases[] = {
      {kClassicAnswer, TRUE, 2.5},
      {"server 192.0.2.1, stratum 2, offset -0.004000, delay 0.02\n", TRUE, -0.004},
      {"2026-12-14 19:30:00.1 (+0000) +0.001234 +/- 0.0123 host 192.0.2.1 s2 no-leap\n", TRUE, 0.001234},
      {"offset\n", FALSE, 0},
      {"offset nan\n", FALSE, 0},
      {"offset 1e10\n", FALSE, 0},
      {"offset 5x\n", FALSE, 0},
      {"+/- 0.1\n", FALSE, 0},
      {"", FALSE, 0},
  };
  for (const Case& c : cases) {
    // A refused text must leave the caller's value alone, so 77 has to survive.
    double offset = 77;
    EXPECT_EQ(GTIME_bParseNtpdateOffset(c.text, std::strlen(c.text), &offset), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(offset, c.ok ? c.offset : 77) << c.text;
  }
}

}  // namespace
