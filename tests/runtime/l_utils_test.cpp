// The process log, the exits, the option words, the name getters and the
// small helpers of the service layer.
#include "runtime/l_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/l_task.h"
#include "runtime/runtime_hooks.h"
#include "runtime/svc_clock.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

// Matches the text of a death test's standard error with an ECMAScript regex.
::testing::Matcher<const std::string&> Search(const std::string& pattern) {
  // The regex is compiled once, when the matcher is built, and kept inside it. It may match
  // anywhere in the text, so a test that allows no other output has to anchor its pattern with ^
  // and $. A dot stops at line ends in this grammar, which is why patterns spanning several log
  // lines use [\s\S]*.
  return ::testing::Truly(
      [re = std::regex(pattern), pattern](const std::string& text) { return std::regex_search(text, re); });
}

// Puts every option back to its default.
void reset_options() {
  // The flags are atomics, so they are stored one by one.
  for (auto& f : task_disabled) f.store(FALSE);
  quit_seconds = 0;
  debug_seconds = 0;
  // This default lies outside the contacts 0 to 12 that the word fake_key accepts, so it cannot be
  // mistaken for a chosen key.
  opt_fakekey = 0xFFFFFFFFu;
  // Milliseconds: the same as giving "sleeper 1" on the command line.
  opt_sleeper = 1000;
  opt_fake_transducer = FALSE;
  opt_nolog = FALSE;
  opt_noadc = FALSE;
  opt_fsync = FALSE;
  opt_nodisclaimer = FALSE;
  opt_notone = FALSE;
}

// Builds an argument vector as main would get it and hands it to the reader, which ends the
// process on a bad word. The words are taken by value because the vector needs writable character
// pointers; these point into the strings and are good only until this function returns.
void read_options(std::vector<std::string> words) {
  // The program name has to go in before the pointers are collected: inserting later would move
  // the strings and leave the pointers dangling.
  words.insert(words.begin(), "torvex");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // The closing null is not counted in the size passed on, as with the argv of main.
  argv.push_back(nullptr);
  L_UTILS_vReadOptions(static_cast<int>(words.size()), argv.data());
}

// The options and the clock are global to the process, so they are put back both before and after
// each test. The reset before protects against what other tests in the program left behind; the
// one after also returns from the virtual clock that many tests switch to.
class LUtils : public ::testing::Test {
 protected:
  void SetUp() override { reset_options(); }
  void TearDown() override {
    reset_options();
    svc_clock::use_real();
  }
};

// Lists the disabled tasks by their ids, which start at 1 while the array starts at 0. Each id is
// followed by a comma, so flags at indexes 2 and 40 give "3,41,".
std::string disabled_list() {
  std::string s;
  for (size_t i = 0; i < task_disabled.size(); ++i) {
    if (task_disabled[i].load()) s += std::to_string(i + 1) + ",";
  }
  return s;
}

TEST_F(LUtils, TaskListsApplyInCommandLineOrder) {
  struct Case {
    std::vector<std::string> words;
    std::string disabled;
  };
  // Expected lists for the flush cases, built over the 73 task ids in the same trailing-comma form
  // as disabled_list.
  std::string all_but_2_18;
  std::string all;
  for (int id = 1; id <= 73; ++id) {
    if (id != 2 && id != 18) all_but_2_18 += std::to_string(id) + ",";
    all += std::to_string(id) + ",";
  }
  // task_rem sets the flags of its ids, task_add clears them and task_flush sets them all. In the
  // second case 3 and 41 are disabled, then 3 is enabled again, which leaves "41,". The two flush
  // cases hold the same words in opposite order: a flush at the end undoes the add before it.
  const Case cases[] = {
      {{}, ""},
      {{"task_rem", "3,41", "task_add", "3"}, "41,"},
      {{"task_flush", "task_add", "2,18"}, all_but_2_18},
      {{"task_add", "2,18", "task_flush"}, all},
      {{"task_rem", "1,73"}, "1,73,"},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults; otherwise the flags of the case before would show up in
    // its list.
    reset_options();
    read_options(c.words);
    EXPECT_EQ(disabled_list(), c.disabled) << ::testing::PrintToString(c.words);
  }
}

TEST_F(LUtils, ValuesAndFlagsAreStored) {
  read_options({"quit_sec", "7", "debug_sec", "9", "fake_key", "12", "sleeper", "3", "fake_transducer", "no_log",
                "no_adc", "fsync", "nodisclaimer", "notone"});
  // The quit time and the sleeper are stored in milliseconds, 7 becoming 7000 and 3 becoming 3000,
  // while the debug time stays in seconds.
  EXPECT_EQ(quit_seconds.load(), 7000u);
  EXPECT_EQ(debug_seconds.load(), 9u);
  EXPECT_EQ(opt_fakekey.load(), 12u);
  EXPECT_EQ(opt_sleeper.load(), 3000u);
  EXPECT_EQ(opt_fake_transducer.load(), TRUE);
  EXPECT_EQ(opt_nolog.load(), TRUE);
  EXPECT_EQ(opt_noadc.load(), TRUE);
  EXPECT_EQ(opt_fsync.load(), TRUE);
  EXPECT_EQ(opt_nodisclaimer.load(), TRUE);
  EXPECT_EQ(opt_notone.load(), TRUE);
}

TEST_F(LUtils, DefaultsWithoutOptions) {
  // SetUp has already stored the defaults, so this checks that a command line with the program
  // name alone leaves them as they are.
  read_options({});
  EXPECT_EQ(quit_seconds.load(), 0u);
  EXPECT_EQ(opt_fakekey.load(), 0xFFFFFFFFu);
  EXPECT_EQ(opt_sleeper.load(), 1000u);
  EXPECT_EQ(opt_nolog.load(), FALSE);
}

TEST_F(LUtils, BadCommandLinesEndWithStatusOne) {
  // In this style the child runs the test program afresh up to the death test instead of going on
  // from a bare fork, so it does not inherit a half-copied set of threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  // When a value is missing, the message names the option word; when a value is bad, it names the
  // value, and for a list the whole list, as in "5,,6". Option words are matched with their case.
  const Case cases[] = {
      {{"task_add"}, "specifier required for argument task_add"},
      {{"notone", "sleeper"}, "specifier required for argument sleeper"},
      {{"xyz"}, "invalid argument xyz"},
      {{"TASK_FLUSH"}, "invalid argument TASK_FLUSH"},
      {{"task_add", "0"}, "invalid argument 0"},
      {{"task_rem", "5,,6"}, "invalid argument 5,,6"},
      {{"task_rem", "74"}, "invalid argument 74"},
      {{"quit_sec", "-1"}, "invalid argument -1"},
      // The fake key names one of the thirteen contacts.
      {{"fake_key", "13"}, "invalid argument 13"},
      {{"fake_key", "4294967295"}, "invalid argument 4294967295"},
      // A bad list moves no flag: the process ends anyway, but not half-applied.
  };
  // The message goes into the pattern unescaped, so a new case with characters special to a regex
  // would need them escaped.
  for (const Case& c : cases) {
    // Log lines go to standard output; the death test reads standard error.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          read_options(c.words);
        },
        ::testing::ExitedWithCode(1),
        Search(std::string(" 74 MAINTHREAD ") + c.message +
               "\r\n[\\s\\S]*exit from file \\./Working/LSVC/l_utils line #345 status 1\r\n$"))
        << c.message;
  }
}

// The pure reading of a command line: values in a structure, the refused
// word named, nothing of the process touched and no exit.
TEST_F(LUtils, ParsingReadsIntoTheStructureAndTouchesNoOption) {
  struct Case {
    std::vector<const char*> words;
    L_UTILS_OPTIONS_RESULT result;
    const char* refused;
    U32 fake_key;  // what the words before a refusal set stays set
    BOOLEAN task_73;
    BOOLEAN no_log;
  };
  // 4294967295 is the largest quit time taken; one more is refused. Reading stops at the first
  // refusal but keeps what came before it: "fake_key 12 fake_key 13" leaves 12, and the no_log
  // after "bogus" is not reached.
  const Case cases[] = {
      {{"quit_sec", "4294967295", "fake_key", "12", "task_rem", "73"}, L_UTILS_OPTIONS_OK, "", 12, TRUE, FALSE},
      {{"quit_sec", "4294967296"}, L_UTILS_OPTIONS_INVALID, "4294967296", 0xFFFFFFFFu, FALSE, FALSE},
      {{"fake_key", "12", "fake_key", "13"}, L_UTILS_OPTIONS_INVALID, "13", 12, FALSE, FALSE},
      {{"task_rem", "73", "task_add", "72,74"}, L_UTILS_OPTIONS_INVALID, "72,74", 0xFFFFFFFFu, TRUE, FALSE},
      {{"no_log", "debug_sec"}, L_UTILS_OPTIONS_MISSING, "debug_sec", 0xFFFFFFFFu, FALSE, TRUE},
      {{"notone", "bogus", "no_log"}, L_UTILS_OPTIONS_INVALID, "bogus", 0xFFFFFFFFu, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    // No closing null is added here, so the parser has to go by the count alone.
    std::vector<const char*> argv{"torvex"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    // The parser changes only the fields its words name, so the structure must be filled first.
    // After SetUp these are the defaults, which is where the expected 0xFFFFFFFF comes from.
    L_UTILS_OPTIONS o = L_UTILS_sCurrentOptions();
    // Starts as "x" so that an accepted command line has to be seen writing the empty string.
    char refused[16] = "x";
    const L_UTILS_OPTIONS_RESULT r =
        L_UTILS_eParseOptions(static_cast<int>(argv.size()), argv.data(), &o, refused, sizeof refused);
    EXPECT_EQ(r, c.result) << c.refused;
    EXPECT_STREQ(refused, c.refused);
    // The check holds for the one accepted case in the table; another accepted case would need the
    // same quit_sec or a column of its own. The product, 4294967295 times 1000, no longer fits 32
    // bits, hence the 64-bit field.
    if (r == L_UTILS_OPTIONS_OK) {
      EXPECT_EQ(o.u64QuitMs, 4294967295000ull);
    }
    EXPECT_EQ(o.u32FakeKey, c.fake_key) << c.refused;
    // Index 72 is task 73, as ids start at 1.
    EXPECT_EQ(o.abTaskDisabled[72], c.task_73) << c.refused;
    EXPECT_EQ(o.abTaskDisabled[71], FALSE) << c.refused;  // a refused list moves no flag
    EXPECT_EQ(o.bNoLog, c.no_log) << c.refused;
    // The process's own options never move.
    EXPECT_EQ(quit_seconds.load(), 0u);
    EXPECT_EQ(opt_fakekey.load(), 0xFFFFFFFFu);
    EXPECT_EQ(task_disabled[72].load(), FALSE);
    EXPECT_EQ(opt_nolog.load(), FALSE);
  }
  // A refused word longer than the room is cut, still terminated.
  const char* argv[] = {"torvex", "a-word-much-longer-than-sixteen-bytes"};
  L_UTILS_OPTIONS o = L_UTILS_sCurrentOptions();
  // Eight bytes leave room for seven characters and the terminator, which gives "a-word-".
  char refused[8];
  EXPECT_EQ(L_UTILS_eParseOptions(2, argv, &o, refused, sizeof refused), L_UTILS_OPTIONS_INVALID);
  EXPECT_STREQ(refused, "a-word-");
}

TEST_F(LUtils, LogLineLayout) {
  // The virtual clock takes nanoseconds: 1000 s and 234 ms, printed as 1000.234.
  svc_clock::use_virtual(1000ull * 1000000000ull + 234ull * 1000000ull);
  testing::internal::CaptureStdout();
  log_me("first %d", 1);
  svc_clock::advance_ms(1500);
  log_me("second %s", "line");
  svc_clock::advance_ms(12345678);
  log_me("%s", "third");
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::stringstream ss(out);
  // getline removes only the newline, so it is put back and the \r\n ending of each line can be
  // compared as well.
  for (std::string l; std::getline(ss, l);) lines.push_back(l + "\n");
  ASSERT_EQ(lines.size(), 3u) << out;
  // The first line's gap depends on the lines before it in this program.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"( *\d+\.\d{3}  1000\.234 74 MAINTHREAD first 1\r\n)")))
      << lines[0];
  // The first column is the time since the previous line, the second the clock itself: 1000.234 +
  // 1.500 = 1001.734.
  EXPECT_EQ(lines[1], "    1.500  1001.734 74 MAINTHREAD second line\r\n");
  // 12345678 ms later the clock reads 1001.734 + 12345.678 = 13347.412. Both numbers now fill
  // their nine places, with one space left between them.
  EXPECT_EQ(lines[2], "12345.678 13347.412 74 MAINTHREAD third\r\n");
}

// A line whose time is earlier than the previous line's (another thread read
// the clock later but wrote first) shows no gap, never a negative one.
TEST_F(LUtils, LogLineEarlierThanThePreviousShowsNoGap) {
  svc_clock::use_virtual(2000ull * 1000000000ull);
  // Logged before the capture starts: it only sets the previous time to 2000 s.
  log_me("later");
  // Ten milliseconds back, so a plain difference would print as -0.010.
  svc_clock::use_virtual(1999ull * 1000000000ull + 990ull * 1000000ull);
  testing::internal::CaptureStdout();
  log_me("earlier");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "    0.000  1999.990 74 MAINTHREAD earlier\r\n");
}

TEST_F(LUtils, LongTextIsCutBelow256Characters) {
  svc_clock::use_virtual();
  const std::string text(400, 'x');
  testing::internal::CaptureStdout();
  log_me("%s", text.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t start = out.find("MAINTHREAD ") + std::strlen("MAINTHREAD ");
  ASSERT_NE(start, std::string::npos);
  // The limit applies to the text alone: 255 of the 400 characters remain, and the line ending
  // still follows them.
  EXPECT_EQ(out.substr(start), std::string(255, 'x') + "\r\n");
}

TEST_F(LUtils, NoLogPrintsNothing) {
  opt_nolog = TRUE;
  testing::internal::CaptureStdout();
  log_me("hidden");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LUtils, QuitSecondsCountFromTheStartOfTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The virtual clock stands at 100000 s since the system started: counting
  // from there, "quit_sec 5" would end the process at the first line.
  for (BOOLEAN nolog : {FALSE, TRUE}) {
    // quit_seconds holds milliseconds, so the limit of 5000 is reached 5 s after the marked start.
    // At 4999 ms the process goes on; one more millisecond makes the limit exact, and the next
    // log_me ends it with status 4. That check also runs with logging off: then the ordinary lines
    // and the exit line are missing, but the expiry line is still printed.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          svc_clock::use_virtual(100000ull * 1000000000ull);
          L_UTILS_vMarkProcessStart();
          quit_seconds = 5000;
          opt_nolog = nolog;
          log_me("at start");
          svc_clock::advance_ms(4999);
          log_me("just before");
          fprintf(stderr, "still running\n");
          svc_clock::advance_ms(1);
          log_me("on time");
          fprintf(stderr, "not reached\n");
        },
        ::testing::ExitedWithCode(4),
        Search(
            nolog
                ? R"(^still running\n *\d+\.\d{3} 100005\.000 74 MAINTHREAD quit seconds expired\r\n$)"
                : R"(just before\r\nstill running\n[\s\S]*on time\r\n[\s\S]*)"
                  R"(quit seconds expired\r\n[\s\S]*exit from file \./Working/LSVC/l_utils line #\d+ status 4\r\n$)"));
  }
}

TEST_F(LUtils, ExitLogsItsLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends, so the exit line must be the only output. File, line and
  // status in it are the arguments as given.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        lm_exit("./Working/SOURCE/foo", 77, 9);
      },
      ::testing::ExitedWithCode(9),
      Search(R"(^ *\d+\.\d{3} +\d+\.\d{3} 74 MAINTHREAD exit from file \./Working/SOURCE/foo line #77 status 9\r\n$)"));
}

TEST_F(LUtils, ExitRunsItsHookOnceBeforeTheLine) {
  // The hook (the simulated panel keeping its last picture) runs before the
  // exit line and the end of the process; a hook put back to null is not run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The hook is set inside the child, so the test process itself keeps none. The pattern wants the
  // exit line directly after the hook's line.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        lm_set_exit_hook([] { log_me("hook ran"); });
        lm_exit("./Working/SOURCE/foo", 78, 21);
      },
      ::testing::ExitedWithCode(21),
      Search(R"(MAINTHREAD hook ran\r\n *\d+\.\d{3} +\d+\.\d{3} 74 MAINTHREAD exit from file \./Working/SOURCE/foo line #78 status 21\r\n$)"));
  // Here the anchored pattern leaves no room for a line from the hook that was taken back.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        lm_set_exit_hook([] { log_me("hook ran"); });
        lm_set_exit_hook(nullptr);
        lm_exit("./Working/SOURCE/foo", 79, 3);
      },
      ::testing::ExitedWithCode(3),
      Search(R"(^ *\d+\.\d{3} +\d+\.\d{3} 74 MAINTHREAD exit from file \./Working/SOURCE/foo line #79 status 3\r\n$)"));
}

TEST_F(LUtils, DebugWatchdogEndsASilentProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both loops move the virtual clock by 100 ms a round, and the short real sleeps give the
  // watchdog time to look at it. The first covers 30 virtual seconds, far beyond the limit of 2,
  // and survives because of its lines. The second logs nothing; if the process were still alive at
  // its end, the block would finish without an exit and the test would fail.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        svc_clock::use_virtual();
        debug_seconds = 2;
        log_me("watchdog starts");
        // Lines keep the watchdog quiet ...
        for (int i = 0; i < 300; ++i) {
          svc_clock::advance_ms(100);
          log_me("alive");
          usleep(2000);
        }
        fprintf(stderr, "survived\n");
        // ... silence ends the process.
        for (int i = 0; i < 3000; ++i) {
          // The limit is passed after about twenty silent rounds; the remaining ones allow for a
          // watchdog that gets to run late.
          svc_clock::advance_ms(100);
          usleep(2000);
        }
      },
      ::testing::ExitedWithCode(3),
      Search(R"(survived\n[\s\S]*exit from file \./Working/LSVC/l_utils line #181 status 3\r\n$)"));
}

TEST_F(LUtils, DebugDumpRunsTheTablesToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One millisecond is both the quit limit and the distance from the marked start, so the trigger
  // line itself sets off the end. The table dump has to appear between that line and the expiry
  // message. The hooks are static so that the pointer handed over stays valid until the process
  // ends.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        static RUNTIME_HOOKS hooks = RUNTIME_defaultHooks();
        hooks.vDumpServiceTables = [] { log_me("table dump"); };
        RUNTIME_vSetHooks(&hooks);  // in the child of the death test only
        quit_seconds = 1;
        svc_clock::use_virtual();
        L_UTILS_vMarkProcessStart();
        svc_clock::advance_ms(1);
        log_me("trigger");
      },
      ::testing::ExitedWithCode(4),
      Search(R"(trigger\r\n[\s\S]*table dump\r\n[\s\S]*quit seconds expired\r\n[\s\S]*status 4\r\n$)"));
}

TEST_F(LUtils, NameGetters) {
  struct Case {
    const char* (*get)(U32);
    U32 id;
    const char* name;
  };
  // The ids lie on both sides of each table's end, such as 339 and 340 for semaphores. Task 74 is
  // the main thread, one past the 73 tasks that can be disabled. The value 0xFFFFFFFF has a name
  // of its own only among the semaphores; as a task it is invalid.
  const Case cases[] = {
      {get_semaphore_name, 339, "SEMA_BT_CONF_UNPAIR_REC"},
      {get_semaphore_name, 340, "INVALID"},
      {get_semaphore_name, 0xFFFFFFFFu, "RC_TIMEOUT"},
      {get_semaphore_name, 34, "SEMA_MBOX_COM1A"},
      {get_semaphore_name, 0, ""},
      {get_task_name, 1, "RTXCBUG"},
      {get_task_name, 73, "NMEA2KSTACKTASK"},
      {get_task_name, 74, "MAINTHREAD"},
      {get_task_name, 75, "INVALID"},
      {get_task_name, 0xFFFFFFFFu, "INVALID"},
      {get_mailbox_name, 2, "M_COM1A"},
      {get_mailbox_name, 84, "INVALID"},
      {get_mutex_name, 1, "RES_DATABASE"},
      {get_mutex_name, 119, "RES_NMEA2000_STACK"},
      {get_mutex_name, 120, "INVALID"},
      {get_queue_name, 14, "INVALID"},
      {get_memory_name, 0, "INVALID"},
      {get_memory_name, 1, "INVALID"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.get(c.id), c.name) << c.id;
  // The last queue and mailbox ids before the invalid ones above.
  EXPECT_STRNE(get_queue_name(13), "INVALID");
  EXPECT_STRNE(get_mailbox_name(83), "INVALID");
}

TEST_F(LUtils, ItoaTable) {
  struct Case {
    int value;
    int radix;
    const char* text;
  };
  // Digits above 9 are capitals and the minus sign is written in every radix shown. The smallest
  // int is spelled as a subtraction because 2147483648 does not fit an int. "ZZ" is 35 × 36 + 35 =
  // 1295.
  const Case cases[] = {
      {0, 10, "0"},
      {12345, 10, "12345"},
      {-42, 10, "-42"},
      {255, 16, "FF"},
      {-255, 16, "-FF"},
      {35, 36, "Z"},
      {5, 2, "101"},
      {2147483647, 10, "2147483647"},
      {-2147483647 - 1, 16, "-80000000"},
      {1295, 36, "ZZ"},
      // At most 15 digits: the lowest 15 of 2^31 - 1 in binary.
      {2147483647, 2, "111111111111111"},
  };
  for (const Case& c : cases) {
    char buf[40];
    // The filler makes a missing terminator or leftover characters visible in the comparison.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(itoa(c.value, buf, c.radix), buf);
    EXPECT_STREQ(buf, c.text) << c.value << " radix " << c.radix;
  }
}

TEST_F(LUtils, AtohTable) {
  struct Case {
    const char* text;
    long value;
  };
  // Letters past F count on up to Z = 35, so "10Z" is (1 × 16 + 0) × 16 + 35 = 291. Reading ends
  // at the first character that is neither digit nor letter: "12-3" gives 0x12 = 18, and a leading
  // space gives 0.
  const Case cases[] = {
      {"0", 0},     {"1f", 31},
      {"1F", 31},   {"ff:00", 255},
      {"", 0},      {"G", 16},
      {"z", 35},    {"10Z", 256 + 35},
      {" 12", 0},   {"7fffffff", 0x7fffffffL},
      {"12-3", 18}, {"DEADBEEF", static_cast<long>(0xDEADBEEFul)},  // negative in a 32-bit long
  };
  for (const Case& c : cases) EXPECT_EQ(atoh(c.text), c.value) << c.text;
}

TEST_F(LUtils, SetSysDateMovesOnlyTheApplicationClock) {
  // The last value set is the process's: this test starts from none and
  // gives back what it found (a repeated run started from its own last one).
  struct LastSysDate {
    // The member is initialized before the constructor's body runs, so the old value is kept
    // before it is set to 0.
    U32 kept = L_UTILS_u32LastSysDateForTests();
    LastSysDate() { L_UTILS_vSetLastSysDateForTests(0); }
    ~LastSysDate() { L_UTILS_vSetLastSysDateForTests(kept); }
  } last;
  svc_clock::use_virtual();
  const S64 before = svc_clock::wall_seconds();
  // The first call compares with 0.
  L_UTILS_vSetSysDate(3599);
  EXPECT_EQ(svc_clock::wall_seconds(), before);
  // Far enough from 0 for the first step to be applied.
  const U32 base = 1900000000u;
  struct Step {
    U32 value;
    bool applied;
  };
  // A value counts only when it is at least 3600 away from the last one applied, in either
  // direction. Ignored values do not become the last one: base - 3599 is 7198 below base + 3599,
  // yet it is still ignored. After base + 3600, the value base + 1 is 3599 away and ignored, while
  // base is exactly 3600 away and applied.
  const Step steps[] = {
      {base, true},        {base + 3599, false}, {base - 3599, false},
      {base + 3600, true}, {base + 1, false},    {base, true},  // 3600 below the last value set
  };
  for (const Step& s : steps) {
    // The virtual clock stands still between calls, so an ignored value must leave exactly this
    // time.
    const S64 was = svc_clock::wall_seconds();
    L_UTILS_vSetSysDate(s.value);
    EXPECT_EQ(svc_clock::wall_seconds(), s.applied ? static_cast<S64>(s.value) : was) << s.value;
  }
}

TEST_F(LUtils, CurrentLanguageIsSlngBelow27) {
  struct Case {
    bool (*reader)(U32*);
    U32 expected;
  };
  // A language is taken only when a reader is set, returns true and gives a value below 27;
  // otherwise the result is 0.
  const Case cases[] = {
      {nullptr, 0},
      {[](U32* v) {
         *v = 26;
         return true;
       },
       26},
      {[](U32* v) {
         *v = 27;
         return true;
       },
       0},
      {[](U32* v) {
         *v = 5;
         // The value 5 would be in range, but the false return makes it count for nothing.
         return false;
       },
       0},
      {[](U32* v) {
         *v = 3;
         return true;
       },
       3},
  };
  for (const Case& c : cases) {
    L_UTILS_vSetLanguageReader(c.reader);
    EXPECT_EQ(nCurrentLanguage(), c.expected);
  }
  // The fixture does not reset the reader, so the test takes it back itself.
  L_UTILS_vSetLanguageReader(nullptr);
}

TEST_F(LUtils, DataDirectoryFromTheEnvironment) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  setenv("TORVEX_CWD", dir.path().c_str(), 1);
  // The path is looked up once and kept, so the kept one has to be dropped before the new setting
  // can be seen.
  L_UTILS_vResetPathnameForTests();
  EXPECT_EQ(std::string(L_UTILS_cpGetPathnamePtr()), dir.path());
  // Kept once looked up.
  setenv("TORVEX_CWD", "/elsewhere", 1);
  EXPECT_EQ(std::string(L_UTILS_cpGetPathnamePtr()), dir.path());
  // The variable goes first, then the kept path, so that a later lookup finds neither the folder
  // of this test nor "/elsewhere".
  unsetenv("TORVEX_CWD");
  L_UTILS_vResetPathnameForTests();
}

TEST_F(LUtils, SimpleThreadRunsNamedAndLogs) {
  // The thread function is a plain function pointer and cannot capture, so what it writes is
  // static and its input comes through the argument.
  static std::atomic<int> ran{0};
  static char name[32];
  static int seven = 7;
  testing::internal::CaptureStdout();
  const pthread_t tid = L_UTILS_threadCreateSimpleThread(
      "plain",
      [](void* arg) -> void* {
        // The name is applied right after creation: wait for it.
        for (int i = 0; i < 1000; ++i) {
          pthread_getname_np(pthread_self(), name, sizeof name);
          if (std::strcmp(name, "plain") == 0) break;
          usleep(1000);
        }
        ran = *static_cast<int*>(arg);
        return nullptr;
      },
      &seven);
  ASSERT_NE(tid, 0u);
  // The join makes the thread's writes to name and ran visible here and must come before both are
  // read.
  pthread_join(tid, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ran.load(), 7);
  EXPECT_STREQ(name, "plain");
  EXPECT_NE(out.find("pthread_create (plain): "), std::string::npos) << out;
}

TEST_F(LUtils, ShowLinuxPriority) {
  testing::internal::CaptureStdout();
  show_linux_priority("probe");
  show_linux_priority("probe");
  const std::string out = testing::internal::GetCapturedStdout();
  // The line has to be printed for both calls, not only the first. On Linux, priority 0 with
  // policy 0 is ordinary time-sharing scheduling, so the test expects to run under that.
  EXPECT_TRUE(std::regex_search(
      out, std::regex(R"(priority for "probe" is 0 policy 0\r\n[\s\S]*priority for "probe" is 0 policy 0)")))
      << out;
}

}  // namespace
