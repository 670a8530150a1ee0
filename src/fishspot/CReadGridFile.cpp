#include "fishspot/CReadGridFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace {

// A key with its comma longer than this makes the line skipped.
constexpr std::size_t kKeyMax = 20;
// A value text (line end included) is taken at these lengths only.
constexpr std::size_t kValueMin = 3;
constexpr std::size_t kValueMax = 19;

// A base-10 integer from the start of a text, as atoi reads it, held to 32 bits.
S32 read_int(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<S32>(v);
}

std::string_view trim_line_end(std::string_view v) {
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.remove_suffix(1);
  return v;
}

// The projection tokens: every '+' starts a key up to and including the next
// '=', its value runs to the next space or the end of the line.
void read_projection(std::string_view line, CReadGridFile::Lake_Data& d) {
  for (std::size_t plus = line.find('+'); plus != std::string_view::npos; plus = line.find('+', plus + 1)) {
    const std::size_t eq = line.find('=', plus + 1);
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(plus + 1, eq - plus);
    std::size_t end = line.find(' ', eq + 1);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view value = trim_line_end(line.substr(eq + 1, end - eq - 1));
    if (key == "proj=" && value == "utm") d.bUtmProjection = true;
    if (key == "zone=") d.s32UtmZone = read_int(std::string(value));
  }
}

struct GridLineReader {
  CReadGridFile::Lake_Data& d;
  std::string value;  // the value text last taken

  void take(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || comma + 1 > kKeyMax) return;
    const std::string_view key = line.substr(0, comma + 1);
    const std::string_view text = line.substr(comma + 1);
    if (text.size() >= kValueMin && text.size() <= kValueMax) value.assign(text);
    if (key == "g_numberRows,") {
      d.iNumberRows = read_int(value);
    } else if (key == "g_numberCols,") {
      d.iNumberCols = read_int(value);
    } else if (key == "g_xllCenter,") {
      d.dUtmXCenter = read_int(value);
    } else if (key == "g_yllCenter,") {
      d.dUtmYCenter = read_int(value);
    } else if (key == "g_cellSize,") {
      d.s32CellSize = read_int(value);
    } else if (key == "g_projeciton,") {
      read_projection(line, d);
    }
  }
};

void clear_record(CReadGridFile::Lake_Data& d) {
  d.iNumberRows = 0;
  d.iNumberCols = 0;
  d.dUtmXCenter = 0;
  d.dUtmYCenter = 0;
  d.s32CellSize = 0;
  d.bUtmProjection = false;
}

}  // namespace

void CReadGridFile::vInitLakeDataRecord(Lake_Data& rLakeDataRecord) { clear_record(rLakeDataRecord); }

void CReadGridFile::vParseLakeGrid(const char* pcText, std::size_t len, Lake_Data& lakeDataRecord) {
  clear_record(lakeDataRecord);
  GridLineReader reader{lakeDataRecord, {}};
  const std::string_view text(pcText == nullptr ? "" : pcText, pcText == nullptr ? 0 : len);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    reader.take(text.substr(start, end - start));
    start = end;
  }
}

bool CReadGridFile::bGetLakeDataFromGrid(const char* pcLakePath, Lake_Data& lakeDataRecord) {
  std::FILE* f = pcLakePath == nullptr ? nullptr : std::fopen(path_map::map(pcLakePath).c_str(), "rb");
  if (f == nullptr) {
    log_me("LakeGridFile file not found");
    return false;
  }
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::fclose(f);
  vParseLakeGrid(text.data(), text.size(), lakeDataRecord);
  return true;
}
