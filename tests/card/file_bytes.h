// A file's bytes for the card tests (empty when it cannot be read): one
// definition for every header of the card tests that reads files back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/types.h"

namespace card_test {

inline std::vector<U8> read_bytes(const std::string& path) {
  std::vector<U8> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    U8 buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

}  // namespace card_test
