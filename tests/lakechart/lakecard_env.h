// What the lake-chart picture tests share: our card builder
// (tools/lakecard/lakecard.py, run by /usr/bin/python3 with python3-pil)
// writing fonts and symbol BMPs into a test's folder, the oracle it writes
// from what Pillow reads back, and little-endian byte writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace lakecard_test {

// TRUE when /usr/bin/python3 imports Pillow.
inline bool pillow_present() {
  static const bool present = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  return present;
}

// Runs the card builder with `args` (already quoted where needed); TRUE on exit 0.
inline bool lakecard(const std::string& args) {
  const std::string cmd =
      "/usr/bin/python3 '" + std::string(TORVEX_SOURCE_DIR) + "/tools/lakecard/lakecard.py' " + args + " >/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// What Pillow read from a BMP: size, colours and indices, top row first.
struct Oracle {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;     // 3 bytes a colour
  std::vector<std::uint8_t> pixels;  // width × height, top row first
};

inline bool read_oracle(const std::string& path, Oracle* o) {
  std::ifstream in(path);
  int count = 0;
  if (!(in >> o->width >> o->height >> count)) return false;
  for (int i = 0; i < 3 * count; ++i) {
    int v = 0;
    if (!(in >> v)) return false;
    o->rgb.push_back(static_cast<std::uint8_t>(v));
  }
  for (int i = 0; i < o->width * o->height; ++i) {
    int v = 0;
    if (!(in >> v)) return false;
    o->pixels.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

inline void put32(std::vector<std::uint8_t>& out, std::int64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lakecard_test

// Skips the test, saying so, when the card builder cannot run.
#define LAKECARD_REQUIRE_PILLOW()                                                                      \
  do {                                                                                                 \
    if (!lakecard_test::pillow_present()) {                                                            \
      GTEST_SKIP() << "the card builder needs /usr/bin/python3 with python3-pil (scripts/deps.sh)";    \
    }                                                                                                  \
  } while (0)
