// Downloadable layer folders of the chart layer list written by our own
// writer (tools/layerfolders) into a card slot of the test's root.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/test_paths.h"

namespace chart_test {

// Writes the layers of `layersJson` (a JSON array of layer objects, as the
// writer describes them) under the host folder `slotFolder`, the description
// going to `descPath`. True when the writer ran.
inline bool write_layer_folders(const std::string& slotFolder, const std::string& layersJson,
                                const std::string& descPath) {
  std::ofstream(descPath) << "{\"layers\": " << layersJson << "}";
  const auto quoted = [](const std::string& s) { return "'" + s + "'"; };
  const std::string line = "/usr/bin/python3 " +
                           quoted(std::string(TORVEX_SOURCE_DIR) + "/tools/layerfolders/layerfolders.py") +
                           " folders " + quoted(descPath) + " " + quoted(slotFolder);
  return std::system(line.c_str()) == 0;
}

// One layer object: folder, place "<lake>,Polk,MN", type, priority, product
// layer id "P-<lake>-<type>", group lake id "G-<lake>", and `extra` fields
// (", \"lat\": 45.0" ...).
inline std::string layer_json(const std::string& lake, const std::string& folder, const std::string& type,
                              int priority, const std::string& extra = "") {
  return "{\"folder\": \"" + folder + "\", \"prefix\": \"lk\", \"place\": \"" + lake + ",Polk,MN\", \"type\": \"" +
         type + "\", \"priority\": " + std::to_string(priority) + ", \"layer_id\": \"P-" + lake + "-" + type +
         "\", \"group_lake_id\": \"G-" + lake + "\"" + extra + "}";
}

}  // namespace chart_test
