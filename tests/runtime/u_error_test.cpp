// The fatal path: "FATAL.LOG" in the data directory, then exit status 10.
#include "runtime/u_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "runtime/l_utils.h"
#include "runtime/u_reset.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

::testing::Matcher<const std::string&> Search(const std::string& pattern) {
  // regex_search accepts a match anywhere in the text, so a pattern that has to end the output
  // carries its own $.
  return ::testing::Truly([re = std::regex(pattern)](const std::string& text) { return std::regex_search(text, re); });
}

std::string read_all(const std::string& path) {
  // Binary mode keeps the line ends as written. A file that cannot be opened gives an empty text,
  // which then fails the comparison.
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The data directory of a test. A death test's child runs the fixture again:
// it finds the parent's directory in the environment and uses that one.
class UError : public ::testing::Test {
 protected:
  void SetUp() override {
    // In this style the child is a fresh run of the test program, not a bare fork, so the
    // directory has to reach it through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("UERROR_TEST_DIR");
    if (inherited != nullptr) {
      dir_path_ = inherited;
    } else {
      own_dir_ = std::make_unique<test_support::TempRoot>(test_support::kFolderOnly);
      dir_path_ = own_dir_->path();
      setenv("UERROR_TEST_DIR", dir_path_.c_str(), 1);
    }
    setenv("TORVEX_CWD", dir_path_.c_str(), 1);
    L_UTILS_vResetPathnameForTests();
  }
  void TearDown() override {
    // The process that set the variable removes it; left behind, it would make the next test take
    // this directory for an inherited one.
    if (own_dir_) unsetenv("UERROR_TEST_DIR");
    unsetenv("TORVEX_CWD");
    L_UTILS_vResetPathnameForTests();
  }
  std::string dir_path_;
  std::unique_ptr<test_support::TempRoot> own_dir_;
};

// The ctime() layout of a report's first line.
const char* const kStamp = R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d{2}:\d{2}:\d{2} \d{4}\n)";

TEST_F(UError, ReportAppendsTwoLinesAndResetEndsWithStatusTen) {
  // Each round's child skips the other round's death test, so each adds one report to the log.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          ERROR_error("./Working/SOURCE/h_memory", 123, "Out of memory");
          U_RESET_vReset(TRUE, TRUE);
        },
        ::testing::ExitedWithCode(10),
        Search(
            R"(74 MAINTHREAD error: Out of memory in \./Working/SOURCE/h_memory at 123\r\n)"
            R"( *\d+\.\d{3} +\d+\.\d{3} 74 MAINTHREAD exit from file \./Working/SOURCE/Platform/AM335X/dd_power line #88 status 10\r\n$)"));
  }
  // Only appended: two reports, two line pairs.
  const std::string log = read_all(dir_path_ + "/FATAL.LOG");
  // The file's lines end in \n, the console's in \r\n. regex_match has to cover the whole file, so
  // the exit line seen on the console must not be in it.
  const std::string pair = std::string(kStamp) + R"(error: Out of memory in \./Working/SOURCE/h_memory at 123\n)";
  EXPECT_TRUE(std::regex_match(log, std::regex(pair + pair))) << log;
}

TEST_F(UError, WithoutDataDirectoryTheErrorIsStillLogged) {
  // The child runs the test body up to its death test, so it makes this change too.
  setenv("TORVEX_CWD", (dir_path_ + "/missing").c_str(), 1);
  L_UTILS_vResetPathnameForTests();
  // Error 2 is ENOENT. The gaps use [\s\S]* because a dot does not match line ends.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        ERROR_error("./x", 7, "broken");
        U_RESET_vReset(FALSE, FALSE);
      },
      ::testing::ExitedWithCode(10),
      Search(R"( Error opening .*/missing/FATAL\.LOG, Result = -1, error 2, No such file or directory\r\n)"
             R"([\s\S]*error: broken in \./x at 7\r\n[\s\S]*status 10\r\n$)"));
}

TEST_F(UError, LongTextsAreCutToTheLineSize) {
  const std::string desc(300, 'd');
  ERROR_error("./f", 1, desc.c_str());
  const std::string log = read_all(dir_path_ + "/FATAL.LOG");
  // The second line starts after the stamp's line end. Its 127 characters are 7 for "error: ", 1
  // for the line end and 119 between them, so the 300 of the text cannot fit.
  const size_t second = log.find('\n') + 1;
  // Each line fits 128 bytes with its zero: 127 characters at most, the
  // line end kept.
  EXPECT_EQ(log.size() - second, 127u);
  EXPECT_EQ(log.substr(second, 7), "error: ");
  EXPECT_EQ(log.back(), '\n');
}

// No reset call follows here: __rt_raise itself has to end the process with status 10.
TEST_F(UError, RtRaiseReportsAndResets) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        __rt_raise();
      },
      ::testing::ExitedWithCode(10), Search(R"(error: rt_raise in \./Working/SOURCE/Error at 514\r\n)"));
}

}  // namespace
