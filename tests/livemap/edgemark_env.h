// Edge-mark cards for the shoreline tests, written by tools/edgemark (its
// JSON description in, the card's "ScMaster" folder out), and the geometry
// of the cards' shoreline grid: zone 33 north, 4 x 4 cells of 200 m from
// (400000, 5000000).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lakechart/cl_utm.h"
#include "support/command_output.h"
#include "support/test_paths.h"

namespace edgemark_test {

inline constexpr int kZone = 33;
inline constexpr int kMinX = 400000;
inline constexpr int kMinY = 5000000;
inline constexpr int kCell = 200;
inline constexpr int kCols = 4;
inline constexpr int kRows = 4;

// Palette indexes of the test images and their colour-table entries:
// symbol 1 has depths (0, 0), symbol 2 depths (5, 5).
inline constexpr int kPlain = 0;
inline constexpr int kShore = 7;
inline constexpr int kMarked = 9;
inline constexpr int kDeep = 11;
inline const char* kPalette = "[[7, 254, 128, 1, 0], [9, 251, 128, 0, 0], [11, 255, 128, 2, 0]]";
inline const char* kSymbols = R"({"min": 0, "max": 3, "dep": [[4, 4], [0, 0], [5, 5], [0, 3]]})";

// The bounds of a whole grid, as a sub-file's bounds record.
inline std::string grid_bounds(int minX = kMinX, int minY = kMinY, int span = kCols * kCell) {
  char b[96];
  std::snprintf(b, sizeof b, "[%d, %d, %d, %d]", minX, minY, minX + span, minY + span);
  return b;
}

// Runs the writer on `json`; the test fails when it does not succeed.
inline void write_card(const std::string& folder, const std::string& json) {
  const std::string desc = folder + "/card.json";
  std::filesystem::create_directories(folder);
  std::ofstream(desc) << json;
  std::string out;
  const int rc = test_support::command_output(
      "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/edgemark/edgemark.py " + desc + " 2>&1", &out);
  ASSERT_EQ(rc, 0) << out;
  std::filesystem::remove(desc);
}

// A shoreline grid: zone, south-west corner, cell size, columns and rows.
struct Grid {
  int zone = kZone;
  int minX = kMinX;
  int minY = kMinY;
  int cell = kCell;
  int cols = kCols;
  int rows = kRows;
};

// A card description: the card root (host path), the grid and the rest of
// the object.
inline std::string card_json(const std::string& root, const std::string& rest, const Grid& g = Grid{}) {
  return "{\"root\": \"" + root + "\", \"zone\": " + std::to_string(g.zone) + ", \"grid\": {\"min_x\": " +
         std::to_string(g.minX) + ", \"min_y\": " + std::to_string(g.minY) + ", \"width\": " + std::to_string(g.cell) +
         ", \"height\": " + std::to_string(g.cell) + ", \"cols\": " + std::to_string(g.cols) + ", \"rows\": " +
         std::to_string(g.rows) + "}, \"symbols\": " + kSymbols + (rest.empty() ? "" : ", ") + rest + "}";
}

// One sub-file over the whole grid holding the given cells ("{...}, {...}").
inline std::string one_subfile(const std::string& cells, const std::string& extra = "") {
  return "\"subfiles\": [{\"bounds\": " + grid_bounds() + ", \"cells\": [" + cells + "]" +
         (extra.empty() ? "" : ", ") + extra + "}]";
}

// A cell with an image of `fill` and the rectangles/pixels given.
inline std::string cell(int id, int fill, const std::string& rects = "[]", const std::string& pixels = "[]") {
  return "{\"id\": " + std::to_string(id) + ", \"image\": {\"palette\": " + kPalette + ", \"fill\": " +
         std::to_string(fill) + ", \"rects\": " + rects + ", \"pixels\": " + pixels + "}}";
}

// WGS-84 degrees of a UTM point of the card's zone.
struct LatLon {
  double lat, lon;
};
inline LatLon to_degrees(double easting, double northing) {
  LatLon p{};
  UTMtoLL(WGS84, northing, easting, kZone, 1, &p.lat, &p.lon);
  return p;
}

// A box in degrees holding the cell (col, row) whole, with a margin.
struct Box {
  double latMin, latMax, lonMin, lonMax;
};
inline Box cell_box(int col, int row, double margin = 1e-5) {
  const double w = kMinX + col * kCell, s = kMinY + row * kCell;
  const LatLon c[4] = {to_degrees(w, s), to_degrees(w + kCell, s), to_degrees(w, s + kCell),
                       to_degrees(w + kCell, s + kCell)};
  Box b{90, -90, 180, -180};
  for (const LatLon& p : c) {
    b.latMin = std::min(b.latMin, p.lat - margin);
    b.latMax = std::max(b.latMax, p.lat + margin);
    b.lonMin = std::min(b.lonMin, p.lon - margin);
    b.lonMax = std::max(b.lonMax, p.lon + margin);
  }
  return b;
}

}  // namespace edgemark_test
