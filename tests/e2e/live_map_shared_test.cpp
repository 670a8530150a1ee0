// End to end: the live map with shared tiles and an edge-mark card. A card in
// slot 0, chosen as the save location, holds a package of shared tiles at
// 12 m around a receiver's position and an edge-mark card whose shoreline
// runs east-west a little north of it. With the layer "Both" the chart pane
// shows the map gridded from the tiles: the depth colours of 12 m around the
// boat, and the shallow end of the colour bar along the card's shore. With
// "FleetPool Data Borders" hidden no tile outline is drawn; chosen "Visible"
// in the "MapWeaver Options" of the "MapWeaver" sub-menu, the outlines of the
// shared tiles appear on the pane.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/gpsd_oracle.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/menu_walk.h"
#include "support/png_decode.h"
#include "support/serial_peer.h"
#include "support/step_until.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/ublox_peer.h"
#include "support/unit_wait.h"
#include "track_receiver.h"

// Its own namespace: the area's test files are compiled a batch at a time,
// and its file-local names are those of the live-map recording test too.
namespace live_map_shared_test {

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

namespace fs = std::filesystem;

// The boat's waters: off the coast east of Miami, where the basemap chart
// is sea.
constexpr double kLat = 25.7;
constexpr double kLon = -80.05;
constexpr int kUtmZone = 17;

// Shared tiles: zoom-15 Web Mercator tiles (the usual numbering), the one
// under the boat and its eight neighbours, each holding a grid of points
// at 12 m (code 24, scale 0.5).
constexpr int kTileZoom = 15;
constexpr int kTileSide = 200;
constexpr double kTileDepth = 12.0;

int tile_x(double lon) { return static_cast<int>(std::floor((lon + 180.0) / 360.0 * (1 << kTileZoom))); }

// The edge-mark grid: 7 x 7 cells of 300 m in the card's UTM zone, the boat
// in the middle cell; the shore runs east-west 200 m north of the boat,
// two pixel rows of the cells it crosses.
constexpr int kCell = 300;
constexpr int kCells = 7;
constexpr double kShoreNorth = 200.0;

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string tool(const std::string& path) {
  return "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/" + path;
}

// Easting and northing of (lat, lon) in the zone, by PROJ.
bool utm_of(double lat, double lon, double* easting, double* northing) {
  char command[160];
  std::snprintf(command, sizeof command, "echo '%.9f %.9f' | proj +proj=utm +zone=%d +ellps=WGS84 -f %%.3f", lon, lat,
                kUtmZone);
  FILE* f = popen(command, "r");
  if (f == nullptr) return false;
  const int got = std::fscanf(f, "%lf %lf", easting, northing);
  return pclose(f) == 0 && got == 2;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The colour bar of the chart view: its gradient along the row across its
// middle, shallow (left, 0) to deep (right, the range maximum of 50 ft, the
// default 15.24 m), inside its dark border.
constexpr int kBarRow = 379;
constexpr int kBarLeft = 663;
constexpr int kBarRight = 787;
constexpr double kRangeMaxMetres = 15.24;
// The chart area searched: right of the readouts, left of the colour bar,
// below the top line and above the status line.
constexpr int kPaneLeft = 180;
constexpr int kPaneRight = 650;
constexpr int kPaneTop = 40;
constexpr int kPaneBottom = 460;
// The tile outlines: pure red.
constexpr std::uint32_t kFrameColour = 0xFF0000;

// Where a colour lies along the bar (0 shallow end, 1 deep end), or -1 when
// the bar does not show it.
double bar_place(const test_support::DecodedPng& img, std::uint32_t c) {
  int sum = 0, n = 0;
  for (int x = kBarLeft; x <= kBarRight; ++x) {
    if (img.at(x, kBarRow) == c) {
      sum += x - kBarLeft;
      ++n;
    }
  }
  return n == 0 ? -1.0 : static_cast<double>(sum) / n / (kBarRight - kBarLeft);
}

// What the pane shows of the map: pixels in the bar's colours at the tiles'
// depth, pixels at the shallow end, and the boxes around each.
struct Box {
  int pixels = 0;
  int left = 800, right = -1, top = 480, bottom = -1;
  void add(int x, int y) {
    ++pixels;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  int centre_y() const { return (top + bottom) / 2; }
};
struct MapPicture {
  Box deep, shallow;
  std::vector<std::pair<int, int>> shallow_pixels;  // (x, y)
};

MapPicture map_picture(const test_support::DecodedPng& img) {
  MapPicture m;
  // The bar's colours once, with their places.
  std::vector<std::pair<std::uint32_t, double>> places;
  for (int x = kBarLeft; x <= kBarRight; ++x) {
    const std::uint32_t c = img.at(x, kBarRow);
    if (std::none_of(places.begin(), places.end(), [c](const auto& p) { return p.first == c; })) {
      places.emplace_back(c, bar_place(img, c));
    }
  }
  if (places.size() < 16) return m;  // no colour bar, no map
  const double depth = kTileDepth / kRangeMaxMetres;
  for (int y = kPaneTop; y <= kPaneBottom; ++y) {
    for (int x = kPaneLeft; x <= kPaneRight; ++x) {
      const std::uint32_t c = img.at(x, y);
      const auto at = std::find_if(places.begin(), places.end(), [c](const auto& p) { return p.first == c; });
      if (at == places.end()) continue;
      if (std::fabs(at->second - depth) < 0.1) m.deep.add(x, y);
      if (at->second < 0.3) {
        m.shallow.add(x, y);
        m.shallow_pixels.emplace_back(x, y);
      }
    }
  }
  return m;
}

// The rows (or columns) that the tile outlines cross: at least `min` pixels
// of the outline colour along them.
std::vector<int> outline_lines(const test_support::DecodedPng& img, bool rows, int min) {
  std::vector<int> lines;
  const int across = rows ? img.height : img.width;
  const int along = rows ? img.width : img.height;
  for (int i = 0; i < across; ++i) {
    int n = 0;
    for (int j = 0; j < along; ++j) n += img.at(rows ? j : i, rows ? i : j) == kFrameColour ? 1 : 0;
    if (n >= min) lines.push_back(i);
  }
  return lines;
}

// The shore line across the map: the rows holding at least 40 shallow
// pixels (the boat's yellow icon holds fewer in any row), the box around
// their shallow pixels and its middle row; row -1 when there is none.
struct ShoreLine {
  int row = -1;
  Box box;
};

ShoreLine shore_line(const MapPicture& m) {
  std::vector<int> count(480, 0);
  for (const auto& [x, y] : m.shallow_pixels) ++count[static_cast<size_t>(y)];
  ShoreLine line;
  for (const auto& [x, y] : m.shallow_pixels) {
    if (count[static_cast<size_t>(y)] >= 40) line.box.add(x, y);
  }
  if (line.box.pixels > 0) line.row = line.box.centre_y();
  return line;
}

// Fractional Web Mercator tile row of a latitude at the tiles' zoom.
double tile_row(double lat) {
  const double r = lat * M_PI / 180.0;
  return (1.0 - std::asinh(std::tan(r)) / M_PI) / 2.0 * (1 << kTileZoom);
}

// Latitude of (easting, northing) in the zone, by PROJ.
bool latitude_of(double easting, double northing, double* lat) {
  char command[160];
  std::snprintf(command, sizeof command, "echo '%.3f %.3f' | invproj +proj=utm +zone=%d +ellps=WGS84 -f %%.9f", easting,
                northing, kUtmZone);
  FILE* f = popen(command, "r");
  if (f == nullptr) return false;
  double lon = 0.0;
  const int got = std::fscanf(f, "%lf %lf", &lon, lat);
  return pclose(f) == 0 && got == 2;
}

}  // namespace

class LiveMapShared : public ::testing::Test {
 protected:
  void SetUp() override {
    track_.epochs = test_support::generate_track("--epochs 900 --knots 0.5 --course 90 --lat 25.7 --lon -80.05");
    ASSERT_EQ(track_.epochs.size(), 900u);
    fs::create_directories(root_.path() + "/usr/torvex");
    fs::create_directories(card());
    write_text(card() + ".space", "1024 1000000 500000\n");
    write_tiles();
    if (HasFatalFailure()) return;
    write_edge_mark_card();
    if (HasFatalFailure()) return;
    // The basemap around the boat: the chart pane draws.
    const std::string chart = root_.path() + "/usr/torvex/VENDOR/CHARTS/TVWH01.VC2";
    fs::create_directories(fs::path(chart).parent_path());
    ASSERT_TRUE(run(tool("charts/make_charts.py") + " region " + chart +
                    " --bbox -80.3 25.55 -79.8 25.85 --resolution high >/dev/null 2>&1"));
  }

  std::string card() const { return root_.path() + "/cards/sd0"; }

  void write_tiles() {
    x0_ = tile_x(kLon);
    y0_ = static_cast<int>(std::floor(tile_row(kLat)));
    std::ostringstream entries;
    entries << R"({"entries": [)";
    const std::string desc = root_.path() + "/tile.json";
    bool first = true;
    for (int y = y0_ - 1; y <= y0_ + 1; ++y) {
      for (int x = x0_ - 1; x <= x0_ + 1; ++x) {
        std::ostringstream t;
        t << R"({"version": 20, "scale": 0.5, "records": [)";
        for (int i = 0; i < kTileSide; ++i) {
          for (int j = 0; j < kTileSide; ++j) {
            t << (i + j > 0 ? "," : "") << "[" << (65535 * i / (kTileSide - 1)) << "," << (65535 * j / (kTileSide - 1))
              << "," << static_cast<int>(kTileDepth / 0.5) << "]";
          }
        }
        t << "]}";
        write_text(desc, t.str());
        char name[16];
        std::snprintf(name, sizeof name, "%04X%04X.mws", x, y);
        const std::string file = root_.path() + "/" + name;
        ASSERT_TRUE(run(tool("socialtiles/socialtiles.py") + " tile " + desc + " " + file));
        entries << (first ? "" : ",") << R"({"name": ")" << name << R"(", "file": ")" << file << R"("})";
        first = false;
      }
    }
    entries << "]}";
    write_text(desc, entries.str());
    ASSERT_TRUE(run(tool("socialtiles/socialtiles.py") + " package " + desc + " " + card() + "/mws1area.zip"));
  }

  void write_edge_mark_card() {
    double e = 0.0, n = 0.0;
    ASSERT_TRUE(utm_of(kLat, kLon, &e, &n));
    easting_ = e;
    min_x_ = static_cast<int>(std::floor(e / kCell)) * kCell - 3 * kCell;
    min_y_ = static_cast<int>(std::floor(n / kCell)) * kCell - 3 * kCell;
    // Cell images: all water of the marked colour (1), the shore of the
    // zero-depth symbol (2) in pixel rows r and r + 1 (rows stored from the
    // south) of the cells of grid row `shore`; its northing is that of the
    // pixel edge between them.
    const double north = n + kShoreNorth - min_y_;
    const int shore = static_cast<int>(north / kCell);
    const int r = static_cast<int>((north - shore * kCell) * 256 / kCell);
    ASSERT_LT(r, 255);
    shore_northing_ = min_y_ + shore * kCell + (r + 1) * kCell / 256.0;
    std::ostringstream cells;
    for (int row = 0; row < kCells; ++row) {
      for (int col = 0; col < kCells; ++col) {
        const int id = row * kCells + col;
        cells << (id > 0 ? "," : "") << R"({"id": )" << id
              << R"(, "image": {"palette": [[1, 251, 128, 0, 0], [2, 254, 128, 0, 0]], "fill": 1, "rects": [)"
              << (row == shore ? "[0, " + std::to_string(r) + ", 255, " + std::to_string(r + 1) + ", 2]" : "") << "]}}";
      }
    }
    std::ostringstream d;
    d << R"({"root": ")" << card() << R"(", "zone": )" << kUtmZone << R"(, "level": 20, "grid": {"min_x": )" << min_x_
      << R"(, "min_y": )" << min_y_ << R"(, "width": )" << kCell << R"(, "height": )" << kCell << R"(, "cols": )"
      << kCells << R"(, "rows": )" << kCells << R"(}, "subfiles": [{"bounds": [)" << min_x_ << "," << min_y_ << ","
      << min_x_ + kCells * kCell << "," << min_y_ + kCells * kCell << R"(], "cells": [)" << cells.str() << "]}]}";
    const std::string desc = root_.path() + "/card.json";
    write_text(desc, d.str());
    ASSERT_TRUE(run(tool("edgemark/edgemark.py") + " " + desc));
    ASSERT_TRUE(fs::exists(card() + "/ScMaster/mwudgrid.bin"));
  }

  std::vector<TorvexProcess::EnvChange> env(const std::string& settings) const {
    return {{"TORVEX_HEADLESS", "1"},
            {"TORVEX_SCREEN_PNG", root_.path() + "/screen.png"},
            {"TORVEX_NVR_SET", settings},
            {"TORVEX_WATCH", "GPSI,CVEW,CMNU,SACC,SACE"}};
  }

  // The receiver: the next epoch of the track each second.
  void serve(TorvexProcess& unit) { track_.serve(unit); }
  bool serve_until(TorvexProcess& unit, const std::function<bool()>& done, std::chrono::seconds limit = 120s) {
    return track_.serve_until(unit, done, limit);
  }
  // Serves the receiver until `ready` holds for a whole screen the unit
  // wrote (a file caught half written does not decode and is passed over).
  // A screen is judged once: the same bytes again are not decoded again.
  bool screen_until(TorvexProcess& unit, const std::function<bool(const test_support::DecodedPng&)>& ready,
                    std::chrono::seconds limit = 120s) {
    std::string judged;
    return serve_until(
               unit,
               [&] {
                 std::ifstream in(root_.path() + "/screen.png", std::ios::binary);
                 std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                 if (bytes.empty() || bytes == judged) return false;
                 std::string error;
                 test_support::DecodedPng img;
                 if (!test_support::decode_png(root_.path() + "/screen.png", &img, &error) || img.width != 800 ||
                     img.height != 480) {
                   return false;
                 }
                 judged = std::move(bytes);
                 screen_ = img;
                 return ready(img);
               },
               limit) ||
           keep_screen();
  }
  // A screen that did not show what was awaited is left in the build folder
  // to be looked at; false.
  bool keep_screen() const {
    std::error_code ec;
    fs::copy_file(root_.path() + "/screen.png", std::string(TORVEX_BINARY_DIR) + "/live_map_shared_e2e_failed.png",
                  fs::copy_options::overwrite_existing, ec);
    return false;
  }
  void attach_receiver(TorvexProcess& unit) { ASSERT_TRUE(track_.attach(root_.path(), unit)) << unit.out() << unit.err(); }

  test_support::TempRoot root_{test_support::kFolderOnly};
  torvex_test::TrackReceiver track_;
  int x0_ = 0, y0_ = 0;
  int min_x_ = 0, min_y_ = 0;
  double easting_ = 0.0, shore_northing_ = 0.0;
  test_support::DecodedPng screen_;
};

TEST_F(LiveMapShared, BothLayersShowTheTileDepthsPinnedToTheShoreAndTheBordersOutlineTheTiles) {
  torvex_test::KeyPad pad(root_.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // The chart view; the layer "Both" (the default, given all the same);
  // the tile outlines hidden; no contour lines and no highlights of shallow
  // water or a depth range, so that the shore shows the bar's own colours.
  // The map source is the internal flash's chart ("SCSL" 1): the live map's card is
  // an edge-mark card, which the automatic choice hands to the lake-chart
  // source, and this card carries the live map's grid but no lake chart.
  TorvexProcess unit(root_.path(), {}, env("SACS=0,SACC=2,SACE=0,SVEW=40,SHP0=0,SH10=0,SACL=0,SCSL=1"));
  torvex_test::UnitWait wait(unit, root_.path() + "/screen.png");
  attach_receiver(unit);
  if (HasFatalFailure()) return;
  // The card taken as save location: the package unpacked and removed, the
  // edge-mark card verified, and the map loaded around the boat from its
  // tiles (a tile of the load box read).
  char tile[32];
  std::snprintf(tile, sizeof tile, "/mwsocial/%04X%04X.mws", x0_, y0_);
  ASSERT_TRUE(serve_until(unit,
                          [&] {
                            return unit.out().find("MW EM card ok") != std::string::npos &&
                                   unit.out().find("cLoadTilePath /mnt/mmc0" + std::string(tile)) != std::string::npos;
                          }))
      << unit.out() << unit.err();
  EXPECT_FALSE(fs::exists(card() + "/mws1area.zip"));
  EXPECT_TRUE(fs::exists(card() + tile)) << tile;
  // When the card was not yet ready at start, the receiver's detection
  // chose it, and a prompt says so: confirmed.
  if (unit.out().find("Mapweaver live message = 5") != std::string::npos) {
    ASSERT_TRUE(serve_until(unit, [&] { return unit.out().find("M_MESSAGEBOX claims cursor") != std::string::npos; }))
        << unit.out();
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  }
  // Zoomed in where the map's kilometre spans a good part of the pane and
  // the tile outlines are still drawn (at least 3 m per pixel).
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(wait.press_handled(pad, "zoom_in", "M_NAV")) << unit.out();

  // The map gridded from the tiles and the shore: the tiles' depth around
  // the boat, the bar's shallow end along one east-west line north of it.
  MapPicture map;
  ShoreLine shore;
  ASSERT_TRUE(screen_until(unit,
                           [&](const test_support::DecodedPng& img) {
                             map = map_picture(img);
                             shore = shore_line(map);
                             return map.deep.pixels >= 10000 &&
                                    shore.box.right - shore.box.left >= (map.deep.right - map.deep.left) * 8 / 10;
                           }))
      << "deep " << map.deep.pixels << ", shallow " << map.shallow.pixels << "\n"
      << unit.out();
  const test_support::DecodedPng shown = screen_;
  // The line: a few rows high, north of the boat in the middle of the map.
  EXPECT_LE(shore.box.bottom - shore.box.top, 8);
  EXPECT_GT(shore.row, map.deep.top);
  EXPECT_LT(shore.row, map.deep.centre_y());
  // Hardly a shallow pixel off the line but the boat's icon.
  EXPECT_LT(map.shallow.pixels - shore.box.pixels, 300);
  // Hidden: no outline.
  EXPECT_EQ(test_support::count_pixels(shown, kPaneLeft, kPaneTop, kPaneRight, kPaneBottom, kFrameColour), 0);

  // The live map's sub-menu offers the layer, at "Both"; its options page
  // offers the borders: RIGHT makes them "Visible".
  test_support::MenuWalk menu(
      [&unit]() -> const std::string& { return unit.out(); },
      [&wait, &pad](const std::string& key) {
        return key == "menu" ? wait.press_taken(pad, key) : wait.press_handled(pad, key, "M_MENU");
      },
      [&](const test_support::MenuWalk::Done& done) { return serve_until(unit, [&] { return done(unit.out()); }); });
  ASSERT_TRUE(menu.to_tab("QV Chart")) << unit.out();
  ASSERT_TRUE(menu.into_line("QV Chart", "MapWeaver")) << unit.out();
  const std::vector<std::string> sub = test_support::main_menu_lines(unit.out(), "sub-menu", "MapWeaver");
  EXPECT_NE(std::find(sub.begin(), sub.end(), "MapWeaver Layer"), sub.end()) << unit.out();
  EXPECT_EQ(test_support::watched_value(unit.out(), "SACC"), 2);
  ASSERT_TRUE(menu.choose("MapWeaver", "MapWeaver Options")) << unit.out();
  ASSERT_TRUE(serve_until(unit, [&] {
    return !test_support::main_menu_lines(unit.out(), "sub-menu", "MapWeaver Options").empty();
  })) << unit.out();
  ASSERT_TRUE(menu.choose("MapWeaver Options", "FleetPool Data Borders")) << unit.out();
  ASSERT_TRUE(serve_until(unit, [&] { return test_support::watched_value(unit.out(), "SACE") == 1; })) << unit.out();
  for (int i = 0; i < 8 && test_support::watched_value(unit.out(), "CMNU") != 0; ++i) {
    ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
    serve_until(
        unit, [&] { return test_support::watched_value(unit.out(), "CMNU") == 0; }, 2s);
  }
  ASSERT_EQ(test_support::watched_value(unit.out(), "CMNU"), 0) << unit.out();

  // The outlines: straight red lines, a tile apart both ways (the tiles are
  // squares on the Mercator chart), around the map.
  std::vector<int> rows, columns;
  ASSERT_TRUE(screen_until(unit,
                           [&](const test_support::DecodedPng& img) {
                             rows = outline_lines(img, true, 200);
                             columns = outline_lines(img, false, 100);
                             return rows.size() >= 2 && columns.size() >= 3;
                           }))
      << rows.size() << " rows, " << columns.size() << " columns of outline\n"
      << unit.out();
  const int side = columns[1] - columns[0];
  EXPECT_GT(side, 100);
  for (size_t i = 1; i < columns.size(); ++i) EXPECT_NEAR(columns[i] - columns[i - 1], side, 2) << "column " << i;
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_NEAR(rows[i] - rows[i - 1], side, 2) << "row " << i;
  // The map lies inside the outlined block.
  const test_support::DecodedPng framed = screen_;
  const MapPicture now = map_picture(framed);
  const ShoreLine framed_shore = shore_line(now);
  ASSERT_GE(framed_shore.row, 0);
  EXPECT_GE(now.deep.left, columns.front());
  EXPECT_LE(now.deep.right, columns.back());

  // The shore where the card puts it: the rows of the outline are tile edges
  // (the boat's tile between the two around the map's middle), and the
  // shoreline's latitude, a tile row and a fraction, falls between them.
  const auto below = std::upper_bound(rows.begin(), rows.end(), now.deep.centre_y());
  ASSERT_TRUE(below != rows.begin() && below != rows.end()) << "no tile edges around the boat";
  const int north = *(below - 1);
  double shore_lat = 0.0;
  ASSERT_TRUE(latitude_of(easting_, shore_northing_, &shore_lat));
  const double expected = north + (tile_row(shore_lat) - y0_) * (*below - north);
  EXPECT_NEAR(framed_shore.row, expected, 4.0) << "shore at latitude " << shore_lat;

  EXPECT_EQ(unit.out().find("ERROR"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace live_map_shared_test
