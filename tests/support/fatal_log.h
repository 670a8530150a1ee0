// The data directory of a death test, where the unit's FATAL.LOG lands.
//
// A death test's child runs the test again from its start, so a folder made
// there would not be the parent's: the parent makes the folder and hands it
// to the child through the environment, and both read and write one log.
// The data directory (TORVEX_CWD) points at it while the object lives.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/l_utils.h"
#include "support/temp_root.h"

namespace test_support {

class FatalLogFolder {
 public:
  FatalLogFolder() {
    if (const char* inherited = std::getenv(kVariable)) {
      dir_ = inherited;
    } else {
      std::string pattern = temporary_base() + "/torvex_fatal_XXXXXX";
      if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
      owner_ = true;
      setenv(kVariable, dir_.c_str(), 1);
    }
    if (const char* cwd = std::getenv("TORVEX_CWD")) saved_cwd_ = cwd, had_cwd_ = true;
    setenv("TORVEX_CWD", dir_.c_str(), 1);
    L_UTILS_vResetPathnameForTests();
  }
  ~FatalLogFolder() {
    if (had_cwd_) {
      setenv("TORVEX_CWD", saved_cwd_.c_str(), 1);
    } else {
      unsetenv("TORVEX_CWD");
    }
    L_UTILS_vResetPathnameForTests();
    if (owner_) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      unsetenv(kVariable);
    }
  }
  FatalLogFolder(const FatalLogFolder&) = delete;
  FatalLogFolder& operator=(const FatalLogFolder&) = delete;

  // What FATAL.LOG holds now.
  std::string log() const {
    std::ifstream in(dir_ + "/FATAL.LOG");
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  static constexpr const char* kVariable = "TORVEX_FATAL_LOG_DIR";
  std::string dir_;
  std::string saved_cwd_;
  bool had_cwd_ = false;
  bool owner_ = false;
};

}  // namespace test_support
