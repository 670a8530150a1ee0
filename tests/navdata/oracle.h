// Runs a reference program of the host (an oracle of the navigation math) with
// some standard input and returns its standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace navdata_test {

// The program's path when it is on PATH.
std::optional<std::string> find_program(const std::string& name);

// Runs args[0] (looked up on PATH) with `input` on its standard input; its
// standard output, or nothing when it could not run or did not exit with 0.
std::optional<std::string> run_program(const std::vector<std::string>& args, const std::string& input);

// The whitespace-separated lines of a program's output.
std::vector<std::vector<std::string>> split_lines(const std::string& text);

}  // namespace navdata_test

// Skips the test, saying so, when the oracle is not installed.
#define NAVDATA_REQUIRE_PROGRAM(name, package)                                                       \
  do {                                                                                               \
    if (!navdata_test::find_program(name)) {                                                         \
      GTEST_SKIP() << "oracle " << (name) << " is missing: install the Debian package " << (package) \
                   << " (scripts/deps.sh)";                                                          \
    }                                                                                                \
  } while (0)
