// The sky's oracle (tests/astro/sky_oracle.py, PyEphem) asked from a test:
// the requests go in at once, each answer comes back as its lines, words
// split ("rise 1810114972203" -> {"rise", "1810114972203"}).
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "support/test_paths.h"

namespace sky_oracle {

using Line = std::vector<std::string>;
using Answer = std::vector<Line>;

// One answer per request, in order; empty when the oracle could not run.
inline std::vector<Answer> Ask(const std::vector<std::string>& requests) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string in = folder.path() + "/requests.txt";
  {
    std::ofstream out(in);
    for (const std::string& r : requests) out << r << '\n';
  }
  const std::string command =
      "/usr/bin/python3 '" + std::string(TORVEX_SOURCE_DIR) + "/tests/astro/sky_oracle.py' < '" + in + "'";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return {};
  std::string text;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  if (::pclose(p) != 0) return {};
  std::vector<Answer> answers;
  Answer current;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "end") {
      answers.push_back(current);
      current.clear();
      continue;
    }
    std::istringstream words(line);
    Line l;
    for (std::string w; words >> w;) l.push_back(w);
    current.push_back(l);
  }
  if (answers.size() != requests.size()) return {};
  return answers;
}

}  // namespace sky_oracle
