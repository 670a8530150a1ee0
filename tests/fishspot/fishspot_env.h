// What the fishing-spot tests share: the lake-package generator of
// tools/fishspot run on a description, and a file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "navdata/oracle.h"
#include "support/test_paths.h"

namespace fishspot_test {

inline std::string tool(const char* name) { return std::string(TORVEX_SOURCE_DIR) + "/tools/fishspot/" + name; }

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs "make_lake_package.py COMMAND DESC OUT" on the JSON description
// (written beside OUT); TRUE when it ran.
inline bool generate(const std::string& command, const std::string& json, const std::string& out) {
  const std::string desc = out + ".json";
  write_text(desc, json);
  return navdata_test::run_program({"python3", tool("make_lake_package.py"), command, desc, out}, "").has_value();
}

}  // namespace fishspot_test
