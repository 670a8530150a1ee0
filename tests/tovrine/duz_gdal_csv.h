// gdal-data's S-57 catalogue tables (/usr/share/gdal/s57*.csv), read at test
// time as the oracle of the engine's S-57 codes.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace duz_test {

// Splits one csv line; quoted fields may hold commas.
inline std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      out.emplace_back();
    } else if (ch != '\r') {
      out.back() += ch;
    }
  }
  return out;
}

// Acronym (third column) to code (first column) of every row of one of the
// tables; empty when the table cannot be read.
inline std::map<std::string, int> CsvCodesByAcronym(const std::string& path) {
  std::map<std::string, int> out;
  std::ifstream csv(path);
  std::string line;
  std::getline(csv, line);  // column names
  while (std::getline(csv, line)) {
    const std::vector<std::string> f = CsvFields(line);
    if (f.size() < 3 || f[0].empty()) continue;
    out[f[2]] = std::stoi(f[0]);
  }
  return out;
}

}  // namespace duz_test
