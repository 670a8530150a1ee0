// What the fishing-spot tests share: the lake-package generator of
// tools/fishspot run on a description, and a file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace fishspot_test {

inline std::string tool(const char* name) { return std::string(TORVEX_SOURCE_DIR) + "/tools/fishspot/" + name; }

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path in single quotes for the shell (the tests' own folders).
inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Debian's python, as the build's tools run it.
inline std::string python() { return "/usr/bin/python3"; }

// Runs "make_lake_package.py COMMAND DESC OUT" on the JSON description
// (written beside OUT); TRUE when it ran.
inline bool generate(const std::string& command, const std::string& json, const std::string& out) {
  const std::string desc = out + ".json";
  std::filesystem::create_directories(std::filesystem::path(desc).parent_path());
  write_text(desc, json);
  const std::string line = python() + " " + quoted(tool("make_lake_package.py")) + " " + command + " " + quoted(desc) +
                           " " + quoted(out);
  return std::system(line.c_str()) == 0;
}

// The standard output of the species file's own reader on a file.
inline std::optional<std::string> read_species_oracle(const std::string& path) {
  const std::string line = python() + " " + quoted(tool("read_fish_info.py")) + " " + quoted(path);
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace fishspot_test
