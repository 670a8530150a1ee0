// gdal-data's S-57 catalogue tables (/usr/share/gdal/s57*.csv), read at test
// time as the oracle of the engine's S-57 codes.
#pragma once

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace duz_test {

inline const char kGdalDataDir[] = "/usr/share/gdal/";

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

// The rows of one table under the column names, or nothing when the file
// cannot be opened.
inline std::optional<std::vector<std::vector<std::string>>> GdalCsvRows(const std::string& file) {
  std::ifstream csv(std::string(kGdalDataDir) + file);
  if (!csv.good()) return std::nullopt;
  std::string line;
  std::getline(csv, line);  // column names
  std::vector<std::vector<std::string>> rows;
  while (std::getline(csv, line)) rows.push_back(CsvFields(line));
  return rows;
}

// Acronym (third column) to code (first column) of every row of one table;
// empty when the table cannot be read.
inline std::map<std::string, int> CsvCodesByAcronym(const std::string& file) {
  std::map<std::string, int> out;
  if (const auto rows = GdalCsvRows(file)) {
    for (const auto& f : *rows) {
      if (f.size() >= 3 && !f[0].empty()) out[f[2]] = std::stoi(f[0]);
    }
  }
  return out;
}

}  // namespace duz_test
