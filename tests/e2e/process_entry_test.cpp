// End-to-end: the real binary's command line, exits and log lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// Every line the unit writes has this layout:
// "%5d.%03d %5d.%03d %2d %s %s\r\n" (a message may end in its own line feed).
const std::regex kLogLine(R"( {0,4}-?\d+\.\d{3} {0,4}\d+\.\d{3} [ \d]\d \S+ .*\n?)");

// True when the texts appear in `text` in this order. (std::regex recurses
// per character and cannot search the few hundred lines of a dump.)
bool in_order(const std::string& text, std::initializer_list<std::string> parts) {
  size_t pos = 0;
  for (const std::string& part : parts) {
    pos = text.find(part, pos);
    if (pos == std::string::npos) return false;
    pos += part.size();
  }
  return true;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Standard output less the few lines the live map prints bare (without a
// time stamp and ending in a lone line feed) as it starts: the log's own
// lines all end in a carriage return and a line feed.
std::string log_output(const std::string& out) {
  static const std::regex kBare(R"(\[\d+\]U_LIVEMAPPER_vSwitchDisplayMode: (map|raw) display on|m_dBTGain -?\d+\.\d{6})");
  std::string kept;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    end = end == std::string::npos ? out.size() : end + 1;
    const std::string line = out.substr(pos, end - pos);
    const bool bare = line.back() == '\n' && (line.size() < 2 || line[line.size() - 2] != '\r') &&
                      std::regex_match(line.substr(0, line.size() - 1), kBare);
    if (!bare) kept += line;
    pos = end;
  }
  return kept;
}

std::vector<std::string> entry_lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The ids listed in the "disabled tasks: …" line.
std::set<int> disabled_tasks(const std::string& out) {
  std::smatch m;
  static const std::regex kLine(R"(disabled tasks: ([0-9,]*|none)\r\n)");
  std::set<int> ids;
  if (!std::regex_search(out, m, kLine)) return {-1};
  std::stringstream list(m[1].str());
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item != "none" && !item.empty()) ids.insert(std::stoi(item));
  }
  return ids;
}

// The ids of the "starting task %d %s" and "task %d %s is not built" lines:
// every task Main tried to start.
std::set<int> tasks_tried(const std::string& out) {
  static const std::regex kLine(R"((?:starting task|task) (\d+) [A-Z0-9]+(?: is not built)?\r\n)");
  std::set<int> ids;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kLine); it != std::sregex_iterator(); ++it) {
    ids.insert(std::stoi((*it)[1].str()));
  }
  return ids;
}

TEST(ProcessEntry, BadCommandLinesExitWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"task_add"}, "specifier required for argument task_add"},
      {{"no_log", "quit_sec"}, "specifier required for argument quit_sec"},
      {{"xyz"}, "invalid argument xyz"},
      {{"task_rem", "3,74"}, "invalid argument 3,74"},
      {{"quit_sec", "ten"}, "invalid argument ten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_support::TempRoot root{test_support::kFolderOnly};
    TorvexProcess p(root.path(), c.args);
    EXPECT_EQ(p.wait_exit(30s), 1);
    const auto lines = entry_lines_of(log_output(p.out()));
    // With "no_log" the message is printed all the same, but the exit line,
    // an ordinary log line, is not.
    const bool nolog = c.args.front() == "no_log";
    ASSERT_EQ(lines.size(), nolog ? 1u : 2u) << p.out();
    const std::string& msg = lines.front();
    EXPECT_TRUE(std::regex_match(msg, kLogLine)) << msg;
    EXPECT_NE(msg.find(" 74 MAINTHREAD " + c.message), std::string::npos) << msg;
    if (nolog) continue;
    const std::string& exit_line = lines.back();
    EXPECT_TRUE(std::regex_match(exit_line, kLogLine)) << exit_line;
    EXPECT_NE(exit_line.find("exit from file ./Working/LSVC/l_utils line #345 status 1"), std::string::npos)
        << exit_line;
  }
}

TEST(ProcessEntry, SigtermEndsWithStatusTwo) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess p(root.path(), {});
  ASSERT_TRUE(p.wait_for_output("start\r\n", 60s)) << p.out() << p.err();
  p.send_signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(30s), 2);
  const auto lines = entry_lines_of(log_output(p.out()));
  ASSERT_FALSE(lines.empty());
  // Threads still starting may log a line after the exit line before the
  // process ends, so the exit line is looked for among them all.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("exit from file ./Working/LSVC/l_utils line #206 status 2") !=
                                   std::string::npos;
                          }),
            1)
      << p.out();
  // Every line on standard output has the log's layout.
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, kLogLine)) << line;
  const std::string out = log_output(p.out());
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST(ProcessEntry, SigintDumpsTheTablesThenEndsWithStatusTwo) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess p(root.path(), {});
  // Once Main has started its last task, every table exists.
  ASSERT_TRUE(p.wait_for_output("starting task 72 ZENLITHNETWORKTASK\r\n", 60s)) << p.out() << p.err();
  p.send_signal(SIGINT);
  EXPECT_EQ(p.wait_exit(30s), 2);
  // The dump and the exit line after it go to standard error.
  EXPECT_TRUE(in_order(
      p.err(), {"task information (74 total)\r\n", "mbox information (83 total)\r\n", "memory block information"}))
      << p.err();
  EXPECT_TRUE(ends_with(p.err(), " 74 MAINTHREAD exit from file ./Working/LSVC/l_utils line #206 status 2\r\n"))
      << p.err();
}

TEST(ProcessEntry, TaskListsApplyInCommandLineOrder) {
  {
    test_support::TempRoot root{test_support::kFolderOnly};
    TorvexProcess p(root.path(), {"task_rem", "3,41", "task_add", "3", "quit_sec", "1"});
    EXPECT_EQ(p.wait_exit(30s), 4);
    EXPECT_EQ(disabled_tasks(p.out()), std::set<int>{41}) << p.out();
  }
  {
    test_support::TempRoot root{test_support::kFolderOnly};
    TorvexProcess p(root.path(), {"task_flush", "task_add", "2,18"});
    // Main has tried its last start once it has come to the later tasks' list
    // (all disabled here) and gone to sleep; SIGTERM then ends it.
    EXPECT_TRUE(p.wait_for_output("task 18 STARTTASK", 60s)) << p.out() << p.err();
    p.send_signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(30s), 2);
    std::set<int> others;
    for (int id = 1; id <= 73; ++id) {
      if (id != 2 && id != 18) others.insert(id);
    }
    EXPECT_EQ(disabled_tasks(p.out()), others) << p.out();
    EXPECT_EQ(tasks_tried(p.out()), (std::set<int>{2, 18})) << p.out();
  }
}

TEST(ProcessEntry, MainStartsItsTasksWhenNoneIsDisabled) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess p(root.path(), {});
  // The last task Main starts; a loaded machine may take seconds to get there.
  EXPECT_TRUE(p.wait_for_output("72 ZENLITHNETWORKTASK", 60s)) << p.out() << p.err();
  p.send_signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(30s), 2);
  EXPECT_EQ(disabled_tasks(p.out()), std::set<int>{}) << p.out();
  // UARTTASK, STARTTASK, the display, view, ADC, view-key, keyboard, NVRAM
  // and menu tasks (started in the start-up task's stead) and the 28 later
  // tasks.
  const std::set<int> expected{2,  18, 4,  5,  6,  7,  8,  14, 15, 27, 65, 66, 68, 19, 10, 24, 64, 9, 29,
                               13, 38, 39, 16, 32, 20, 21, 26, 22, 25, 12, 55, 11, 30, 63, 17, 71, 72};
  EXPECT_EQ(tasks_tried(p.out()), expected) << p.out();
  EXPECT_NE(p.out().find("starting task 17 BTNCTASK\r\n"), std::string::npos);
  // The temporary directory exists under the root, open to all.
  struct stat st {};
  ASSERT_EQ(stat((root.path() + "/tmp/torvex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u);
}

TEST(ProcessEntry, QuitSecondsEndsOnTimeEvenWithoutLog) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // Timed on the unit's clock (it stands at its start once made).
  TorvexProcess p(root.path(), {"no_log", "quit_sec", "1"});
  const auto t0 = p.now();
  EXPECT_EQ(p.wait_exit(30s), 4);
  const auto took = p.now() - t0;
  EXPECT_EQ(log_output(p.out()), "");
  EXPECT_NE(p.err().find("quit seconds expired\r\n"), std::string::npos) << p.err();
  EXPECT_GE(took, 1s);
  // The quit comes at the first log call after the second; a machine loaded
  // five times over took 12 s to start the unit under the sanitizers and get there.
  EXPECT_LT(took, 20s);
}

TEST(ProcessEntry, QuitSecondsLogsTheExit) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess p(root.path(), {"quit_sec", "1"});
  EXPECT_EQ(p.wait_exit(30s), 4);
  const auto out_lines = entry_lines_of(log_output(p.out()));
  ASSERT_FALSE(out_lines.empty());
  for (const auto& line : out_lines) EXPECT_TRUE(std::regex_match(line, kLogLine)) << line;
  // The quit line and the exit line go to standard error, where the dump is.
  // Whichever task logs first once the time is up ends the process (under
  // load that need not be the main thread): both lines name that one task.
  const std::string& err = p.err();
  const size_t dump = err.find("task information (74 total)\r\n");
  ASSERT_NE(dump, std::string::npos) << err;
  static const std::regex kQuit(R"(.* (\d+ [A-Z0-9_]+) quit seconds expired\r?)");
  std::istringstream after(err.substr(dump));
  // Lines of the host's libraries (the window system's warnings) may still
  // come after the exit line: it is the quitter's own line after its quit.
  std::string line, quitter;
  bool exit_line = false;
  std::smatch m;
  while (std::getline(after, line)) {
    if (quitter.empty()) {
      if (std::regex_match(line, m, kQuit)) quitter = m[1];
    } else if (line.find(" " + quitter + " exit from file ./Working/LSVC/l_utils line #") != std::string::npos) {
      exit_line = true;
    }
  }
  ASSERT_FALSE(quitter.empty()) << err;
  EXPECT_TRUE(exit_line) << quitter << " quit without its exit line: " << err;
  EXPECT_TRUE(ends_with(err, " status 4\r\n")) << err;
}

TEST(ProcessEntry, DebugSecondsWatchdogEndsASilentProcess) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess p(root.path(), {"debug_sec", "1"});
  EXPECT_EQ(p.wait_exit(30s), 3);
  EXPECT_NE(p.err().find("exit from file ./Working/LSVC/l_utils line #181 status 3"), std::string::npos)
      << p.out() << p.err();
}

}  // namespace
