// The mapping of the unit's absolute paths under the root of TORVEX_ROOT.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "runtime/path_map.h"

namespace {

class PathMap : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = std::getenv("TORVEX_ROOT");
    had_root_ = env != nullptr;
    if (had_root_) saved_root_ = env;
  }
  void TearDown() override {
    if (had_root_) {
      ::setenv("TORVEX_ROOT", saved_root_.c_str(), 1);
    } else {
      ::unsetenv("TORVEX_ROOT");
    }
    path_map::reset_for_tests();
  }
  static void use_root(const char* root) {
    if (root == nullptr) {
      ::unsetenv("TORVEX_ROOT");
    } else {
      ::setenv("TORVEX_ROOT", root, 1);
    }
    path_map::reset_for_tests();
  }

  bool had_root_ = false;
  std::string saved_root_;
};

TEST_F(PathMap, AbsolutePathsGoUnderTheRootAndRelativeOnesStayAsTheyAre) {
  struct Case {
    const char* env;  // nullptr: unset
    const char* path;
    const char* mapped;
  };
  const Case cases[] = {
      {nullptr, "/dev/input/event0", "/dev/input/event0"},
      {"", "/mnt/mmc1", "/mnt/mmc1"},
      {"/", "/usr/torvex", "/usr/torvex"},
      {"/tmp/r", "/dev/ttyS1", "/tmp/r/dev/ttyS1"},
      {"/tmp/r//", "/sys/x", "/tmp/r/sys/x"},  // trailing slashes dropped
      {"/tmp/r", "data/file", "data/file"},
      {"/tmp/r", "", ""},
  };
  for (const Case& c : cases) {
    use_root(c.env);
    EXPECT_EQ(path_map::map(c.path), c.mapped) << (c.env != nullptr ? c.env : "(unset)") << " " << c.path;
  }
  use_root("/tmp/r/");
  EXPECT_EQ(path_map::root(), "/tmp/r");
}

// A detached thread of the unit (the key reader, a serial relay) may still map
// a path while the process ends and its static destructors run; the mapping
// must outlive them. Under AddressSanitizer a destroyed root is a
// use-after-free report, which can deadlock with the leak check at the exit:
// the alarm ends such a child, a failure rather than a hang.
TEST(PathMapDeathTest, AThreadMappingWhileTheProcessEndsFindsTheRootStillThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(30);
        ::setenv("TORVEX_ROOT", "/tmp/torvex-path-map-exit", 1);
        path_map::reset_for_tests();
        static std::atomic<bool> mapped{false};
        std::thread([] {
          for (;;) {
            if (path_map::map("/dev/input/event0").size() > 10) mapped.store(true);
          }
        }).detach();
        while (!mapped.load()) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
