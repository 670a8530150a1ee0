#include "temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace test_support {

TempRoot::TempRoot(Kind kind) {
  const char* base = std::getenv("TMPDIR");
  const std::string templ = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/torvex-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = buf.data();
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
