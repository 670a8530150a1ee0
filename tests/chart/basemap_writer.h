// In-house basemaps for the chart tests, written by our chart writer
// (tools/duzgen) from its "unified-basemap-r7" description with the part,
// version and build number a test asks for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_paths.h"

namespace chart_test {

// Writes "<name>.duz" (with its segment files) into the host folder `folder`:
// part `part`, version `minor`, build number `build` thousandths (its text
// "<build / 1000>.<build % 1000>"). `work` is a folder for the description.
// True when the writer ran.
inline bool write_basemap(const std::string& folder, const std::string& work, unsigned part, unsigned minor,
                          unsigned build, const std::string& name = "unified-basemap-r7") {
  const std::string source = std::string(TORVEX_SOURCE_DIR) + "/tools/duzgen/descriptions/unified-basemap-r7.json";
  std::ifstream in(source);
  std::string text(std::istreambuf_iterator<char>(in), {});
  const auto swap = [&text](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
  };
  char buildText[32];
  std::snprintf(buildText, sizeof buildText, "%u.%03u", build / 1000, build % 1000);
  if (!swap("\"name\": \"unified-basemap-r7\"", "\"name\": \"" + name + "\"") ||
      !swap("\"build_number_text\": \"12.345\"", std::string("\"build_number_text\": \"") + buildText + "\"") ||
      !swap("\"PartNumberMajor\": 590843", "\"PartNumberMajor\": " + std::to_string(part)) ||
      !swap("\"PartNumberMinor\": 7", "\"PartNumberMinor\": " + std::to_string(minor)) ||
      !swap("\"BuildNumber\": 12345", "\"BuildNumber\": " + std::to_string(build))) {
    return false;
  }
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(folder);
  const std::string description = work + "/" + name + ".json";
  std::ofstream(description) << text;
  const auto quoted = [](const std::string& s) { return "'" + s + "'"; };
  const std::string line = "/usr/bin/python3 " + quoted(std::string(TORVEX_SOURCE_DIR) + "/tools/duzgen/duzgen.py") +
                           " " + quoted(description) + " " + quoted(folder);
  return std::system(line.c_str()) == 0 && std::filesystem::exists(folder + "/" + name + ".duz");
}

}  // namespace chart_test
