#include "temp_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace test_support {

namespace {

constexpr const char* kRunVariable = "TORVEX_TEST_RUN_FOLDER";

}  // namespace

std::string temporary_base() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && base[0] != '\0' ? base : "/tmp";
}

TestRun::TestRun() {
  if (std::getenv(kRunVariable) != nullptr) return;  // a child: the run is its parent's
  std::string pattern = temporary_base() + "/torvex-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;  // children then leave what they make, as without a run
  folder_ = pattern;
  setenv(kRunVariable, folder_.c_str(), 1);
  // Qt's runtime folder, which it would otherwise make as /tmp/runtime-<user>
  // and leave: the run's folder is the user's alone (mkdtemp makes it 0700).
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 0);
}

TestRun::~TestRun() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::ifstream list(folder_ + "/made");
  for (std::string path; std::getline(list, path);) {
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::remove_all(folder_, ignored);
  unsetenv(kRunVariable);
}

void remove_at_run_end(const std::string& path) {
  const char* folder = std::getenv(kRunVariable);
  if (folder == nullptr) return;
  const int fd = open((std::string(folder) + "/made").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write of a whole line: processes that list at once never mix their lines.
  const std::string line = path + "\n";
  if (write(fd, line.data(), line.size()) < 0) {
    // Nothing to do: the path is then left, as without a run.
  }
  close(fd);
}

TempRoot::TempRoot(Kind kind) {
  std::string templ = temporary_base() + "/torvex-test-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  path_ = templ;
  remove_at_run_end(path_);
  if (kind == Kind::Root) activate();
}

void activate_root(const std::string& root, const std::string& cwd) {
  std::filesystem::create_directories(root + cwd);
  setenv("TORVEX_ROOT", root.c_str(), 1);
  setenv("TORVEX_CWD", (root + cwd).c_str(), 1);
  path_map::reset_for_tests();
  L_UTILS_vResetPathnameForTests();
}

void TempRoot::activate(const std::string& cwd) const {
  activate_root(path_, cwd);
  active_ = true;
}

TempRoot& shared_root() {
  static TempRoot root;
  return root;
}

TempRoot::~TempRoot() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (!active_) return;
  unsetenv("TORVEX_ROOT");
  unsetenv("TORVEX_CWD");
  path_map::reset_for_tests();
  L_UTILS_vResetPathnameForTests();
}

}  // namespace test_support
