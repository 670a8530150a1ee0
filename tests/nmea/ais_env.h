// Shared by the AIS tests: sentences from our encoder (tools/ais/ais_encode.py,
// written from the ITU bit layout and sharing nothing with the decoder), one
// message decoded into a pool of the test's own, and the set-up that gives
// every test an empty task pool and an empty assembly buffer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "nmea/ais/ais_exe.h"
#include "nmea/ais/t_nmea_ais.h"
#include "nmea_env.h"
#include "support/test_paths.h"

namespace ais_test {

// The output lines of a command; empty when it cannot be run.
inline std::vector<std::string> run_lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return lines;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  pclose(p);
  return lines;
}

inline std::string encoder() { return std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tools/ais/ais_encode.py"; }

// The sentences (talker through "*hh") of one message: `fields` as
// name=value pairs joined by ',' ('_' for a space in texts).
inline std::vector<std::string> encode(const std::string& fields, int perPart = 60) {
  return run_lines(encoder() + " one '" + fields + "' " + std::to_string(perPart));
}

// One sentence into a pool.
inline U32 decode(AISPOOL* pool, const std::string& sentence, U32 now = 1000) {
  std::vector<char> text(sentence.begin(), sentence.end());
  text.push_back('\0');
  U32 total = 0, number = 0;
  return ais_DecodeVDM(pool, &total, &number, text.data(), &now);
}

class AisFixture : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    ais_InitStruct(&pool_);
  }
  // Every sentence of a message into the test's pool; the last result.
  U32 decode_all(const std::vector<std::string>& sentences, U32 now = 1000) {
    U32 result = 0;
    for (const std::string& s : sentences) result = decode(&pool_, s, now);
    return result;
  }
  AISPOOL pool_{};
};

}  // namespace ais_test
