// Runs tools/navfiles/make_navfiles.py, the writer of navigation test files
// that shares no code with the unit's readers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "support/test_paths.h"

namespace navfiles {

// Writes the JSON list of file descriptions and runs the writer on it; true when it
// succeeded.
inline bool make(const std::string& folder, const std::string& json) {
  const std::string list = folder + "/navfiles_list.json";
  {
    std::ofstream out(list);
    out << json;
  }
  const std::string cmd =
      "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/navfiles/make_navfiles.py " + list;
  return std::system(cmd.c_str()) == 0;
}

inline std::vector<unsigned char> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace navfiles
