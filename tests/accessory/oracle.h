// Running the oracles of the accessory tests (Debian's python3 modules and
// openssl) and passing them bytes as hexadecimal text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/types.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace accessory_test {

struct Run {
  std::string out;
  int status = -1;
};

// Runs a shell command and collects its standard output.
inline Run run(const std::string& cmd) {
  Run r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, got);
  r.status = ::pclose(p);
  return r;
}

inline std::string source(const std::string& relative) { return std::string(TORVEX_SOURCE_DIR) + "/" + relative; }

inline std::string python() { return "/usr/bin/python3 "; }

// Python's pow(c, d, n) as it prints it.
inline Run python_pow(U64 c, U64 d, U64 n) {
  return run(python() + "-c 'print(pow(" + std::to_string(c) + "," + std::to_string(d) + "," + std::to_string(n) +
             "))'");
}

inline std::string hex(const U8* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

inline std::string hex(const std::string& bytes) {
  return hex(reinterpret_cast<const U8*>(bytes.data()), bytes.size());
}

inline std::vector<U8> unhex(const std::string& text) {
  std::vector<U8> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<U8>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

// The test program's own folder for the oracles' files, removed at its end.
inline const std::string& scratch_dir() {
  static const test_support::TempRoot folder(test_support::kFolderOnly);
  return folder.path();
}

// A file in that folder with the given content; its path.
inline std::string temp_file(const std::string& name, const std::string& content) {
  const std::string path = scratch_dir() + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f << content;
  return path;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace accessory_test
