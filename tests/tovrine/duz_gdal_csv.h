// gdal-data's S-57 catalogue tables (/usr/share/gdal/s57*.csv), read at test
// time as the oracle of the engine's S-57 codes.
#pragma once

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

}  // namespace duz_test
