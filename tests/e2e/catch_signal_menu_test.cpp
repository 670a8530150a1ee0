// End to end: the fishing-spot menu over the chart view. A lake-chart card
// made by the lake-chart library's card builder (tools/lakecard) also holds
// two fishing-spot lake packages of the package generator
// (tools/fishspot/make_lake_package.py); one of them, laid over the card's
// lake, is installed on the unit as well and loaded at start. The unit runs
// in its simulator on the chart view, the boat on that lake:
//  - INFO, "Chart Info", "CatchSignal" opens the menu for the loaded lake
//    ("CatchSignal: <name>" in its title bar);
//  - on the Species tab "Execute Search" searches the lake for its species:
//    the unit logs the number of points the brute-force search of
//    tools/fishspot/search_oracle.py finds for the lake's own request, the
//    menu closes and the chart shows the marked cells (magenta squares);
//  - opened again, "Clear Results" takes the cells off the chart (a search
//    adds to the result until then); "Clear Skies", whose depth change in
//    the lake's data moves every depth range above the water, finds
//    nothing: the message "No results found within search area." shows and
//    the menu stays.
// Every step waits on the log or the screen against a deadline.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/command_output.h"
#include "support/frame_texts.h"
#include "support/keyed_screen_test.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace catch_signal_e2e {
namespace {

using test_support::all_texts;
using test_support::text_record;
using test_support::trimmed;

namespace fs = std::filesystem;

// The card builder's lake: UTM zone 15, centre (500000, 5000000), an
// ellipse of 1400 × 900 m half-axes.
constexpr double kLakeLat = 45.15347718;
constexpr double kLakeLon = -93.0;
// The fishing-spot lake over it: 90 × 60 cells of 30 m centred on the
// card's lake (the grid's numbers are the lower-left cell's centre).
constexpr int kCols = 90;
constexpr int kRows = 60;
constexpr const char* kLake = "Dravik";
// The lake's one request for its species, season and time of day (depth,
// plan, profile and slope ranges, shoreline class at most 3, regions 0 to
// 4), and the depth change its data gives for clear skies.
constexpr const char* kRequest = "5,20,0,15,0,15,1,5,0,3,0,4";
constexpr int kClearSkiesChange = -100;

// The cells inside the ellipse, every field from its row and column.
std::string lake_cells() {
  std::ostringstream j;
  bool first = true;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const double dx = (c - (kCols - 1) / 2.0) * 30 / 1400, dy = (r - (kRows - 1) / 2.0) * 30 / 900;
      if (dx * dx + dy * dy >= 1) continue;
      j << (first ? "" : ", ") << R"({"pos": )" << r * kCols + c << R"(, "depth": )" << 2 + (r * 7 + c * 3) % 30
        << R"(, "plan": )" << c % 16 << R"(, "prof": )" << r % 16 << R"(, "slope": )" << (r + c) % 6
        << R"(, "shorelineDist": )" << (r * c) % 10 << R"(, "region": )" << r % 5 << "}";
      first = false;
    }
  }
  return j.str();
}

// `display`: the name the lake's data carries.
std::string lake_json(const std::string& display) {
  std::ostringstream j;
  j << R"({"name": ")" << kLake << R"(", "display": ")" << display << R"(", "rows": )" << kRows << R"(, "cols": )" << kCols
    << R"(, "cell_size": 30, "xll": )" << 500000 - kCols * 15 + 15 << R"(, "yll": )" << 5000000 - kRows * 15 + 15
    << R"(, "zone": 15, "cells": [)" << lake_cells() << R"(], "species": [{"name": "Largemouth Bass", "seasons": [)"
    << R"({"name": "Summer", "times": [{"name": "Morning", "conditions": [)"
    << R"({"name": "none", "strs": [{"text": ")" << kRequest << R"("}]}, )"
    << R"({"name": "clear skies", "strs": [{"name": "changeInDepth", "text": ")" << kClearSkiesChange
    << R"("}]}]}]}]}]})";
  return j.str();
}

// A second lake of the card, elsewhere.
constexpr const char* kOtherLake =
    R"({"name": "Ada", "rows": 30, "cols": 40, "cell_size": 30, "xll": 376015, "yll": 5210015, "zone": 15,)"
    R"( "cells": [{"pos": 3, "depth": 9}]})";

// Runs a tool; false with the command and what it printed in *error.
bool run_tool(const std::string& line, std::string* error) {
  std::string printed;
  if (test_support::command_output(line + " 2>&1", &printed) == 0) return true;
  *error = line + ": " + printed;
  return false;
}

// The number of cells the brute-force search marks in `cells` for the
// request `conditions` (its depth ranges moved by `shift`); -1 on failure.
int oracle_points(const std::string& folder, const std::string& cells, int shift) {
  std::vector<int> v;
  std::stringstream in(kRequest);
  for (std::string n; std::getline(in, n, ',');) v.push_back(std::atoi(n.c_str()));
  v[0] += shift;
  v[1] += shift;
  std::ostringstream q;
  q << R"({"species": [[)";
  for (size_t i = 0; i < v.size(); ++i) q << (i ? ", " : "") << v[i];
  q << "]]}";
  const std::string query = folder + "/query.json";
  std::ofstream(query) << q.str();
  const std::string line = "/usr/bin/python3 '" + std::string(test_support::source_dir()) +
                           "/tools/fishspot/search_oracle.py' '" + cells + "' " + std::to_string(kCols) + " " +
                           std::to_string(kRows) + " '" + query + "'";
  std::string printed;
  if (test_support::command_output(line, &printed) != 0) return -1;
  int count = -1;
  return std::sscanf(printed.c_str(), "%d", &count) == 1 ? count : -1;
}

// The menu's title bar on screen: "CatchSignal", ": " and the lake's name on
// one line, in that order, in its top 40 rows.
bool title_bar_shows(const test_support::DrawLog& log, const std::string& name) {
  const auto* head = text_record(log, "CatchSignal", [](const auto& r) { return r.bottom < 40; });
  if (head == nullptr) return false;
  const auto* lake = text_record(log, name, [head](const auto& r) {
    return r.layer == head->layer && r.left > head->right && r.top <= head->bottom && head->top <= r.bottom;
  });
  return lake != nullptr;
}

// The simulated screen's magenta, the colour of a marked cell.
int magenta_pixels(const test_support::DecodedPng& img) {
  const auto magenta = test_support::rgb565_to_rgb888(0xF81F);
  return test_support::count_pixels(img, 0, 0, img.width - 1, img.height - 1,
                                    [magenta](std::uint32_t c) { return c == magenta; });
}

class CatchSignalMenuE2e : public test_support::KeyedScreenTest {
 protected:
  // The card in slot 0 and the installed lake; false with a message.
  bool write_card(std::string* error) {
    const std::string card = root_.path() + "/cards/sd0";
    fs::create_directories(card);
    fs::copy(std::string(TORVEX_BINARY_DIR) + "/lakecard/ScMaster", card + "/ScMaster", fs::copy_options::recursive);
    const std::string tools = std::string(test_support::source_dir()) + "/tools/";
    const std::string lake = root_.path() + "/lake.json", both = root_.path() + "/card.json";
    // The card's list names a lake with the blank before its '|', and the
    // unit keeps that name when it installs the lake: the installed copy
    // carries it as if the unit had installed it from this card.
    std::ofstream(lake) << lake_json(std::string(kLake) + " ");
    std::ofstream(both) << R"({"lakes": [)" << lake_json(kLake) << ", " << kOtherLake << "]}";
    const std::string make = "/usr/bin/python3 '" + tools + "fishspot/make_lake_package.py' ";
    // The flash's chart of the region, from which the chart task takes the
    // views it renders.
    const std::string chart = root_.path() + "/usr/torvex/VENDOR/CHARTS/TVWC.VC2";
    fs::create_directories(fs::path(chart).parent_path());
    return run_tool(make + "card '" + both + "' '" + card + "'", error) &&
           run_tool(make + "installed '" + lake + "' '" + root_.path() + "/usr/torvex/cgresult'", error) &&
           run_tool("/usr/bin/python3 '" + tools + "charts/make_charts.py' region '" + chart +
                        "' --bbox -93.5 44.9 -92.5 45.4 --resolution high",
                    error);
  }
  std::string cells() const { return root_.path() + "/usr/torvex/cgresult/" + kLake + "/" + kLake + ".dec"; }

  // Presses a key of the fishing-spot menu: once the menu handled it, waits
  // for a frame whose drawing began after that, as the menu acts on the row
  // its drawing highlighted last.
  bool menu_key(const char* key) {
    const size_t from = unit_->out().size();
    if (!press(key)) return false;
    const size_t at = unit_->out().find(std::string("M_CATCH_SIGNAL: ") + key + " pressed, handled", from);
    if (at == std::string::npos) {
      ADD_FAILURE() << key << " did not reach the fishing-spot menu";
      return false;
    }
    const long long handled = test_support::log_line_ms(unit_->out(), at);
    return frame([handled](const test_support::DrawLog& l, const test_support::DecodedPng&) {
      return l.drawn && l.drawn_from_ms > handled;
    });
  }

  // INFO, then "CatchSignal" of "Chart Info": DOWN to its line, RIGHT after
  // the menu's hold-off. True once the fishing-spot menu shows its title.
  bool open_menu() {
    if (!press("info")) return false;
    if (!frame([](const test_support::DrawLog& l, const test_support::DecodedPng&) {
          return text_record(l, "Chart Info") != nullptr && text_record(l, "CatchSignal") != nullptr;
        })) {
      ADD_FAILURE() << "no \"Chart Info\" menu\n" << all_texts(log_);
      return false;
    }
    menu_seen();
    // The menu's lines above "CatchSignal", in its column.
    const auto* entry = text_record(log_, "CatchSignal");
    if (entry == nullptr) {
      ADD_FAILURE() << "no \"CatchSignal\" in \"Chart Info\"\n" << all_texts(log_);
      return false;
    }
    int above = 0;
    for (const auto& r : log_.records) {
      if (r.kind == test_support::DrawRecord::kText && r.layer == entry->layer && r.left == entry->left &&
          r.top < entry->top && !trimmed(r.text).empty()) {
        ++above;
      }
    }
    // The menu's own title sits in the same column above its lines.
    const auto* title = text_record(log_, "Chart Info", [entry](const auto& r) { return r.layer == entry->layer; });
    if (title != nullptr && title->left == entry->left && title->top < entry->top) --above;
    if (!pick(above)) return false;
    return frame([](const test_support::DrawLog& l, const test_support::DecodedPng&) {
      return title_bar_shows(l, kLake);
    });
  }
};

TEST_F(CatchSignalMenuE2e, InfoOpensTheMenuASpeciesSearchMarksTheOraclesCellsAndOneWithoutMatchesSaysSo) {
  std::string error;
  ASSERT_TRUE(write_card(&error)) << error;
  const int expected = oracle_points(root_.path(), cells(), 0);
  ASSERT_GT(expected, 0);
  // Clear skies lift every depth range above the water: nothing matches.
  ASSERT_EQ(oracle_points(root_.path(), cells(), kClearSkiesChange), 0);

  POSITION start{kLakeLat, kLakeLon};
  POINT mm{};
  ASSERT_EQ(nv_DegrToMeter(&start, &mm), NV_OK);
  // North up, no vessel offset, step 12: close enough in for the result's
  // cells to be drawn as squares.
  std::ostringstream nvr;
  nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=0,SVOS=0,SNCS=12,SNLT=" << static_cast<std::uint32_t>(mm.y)
      << ",SNLN=" << static_cast<std::uint32_t>(mm.x);
  ASSERT_TRUE(start_unit(nvr.str(), "CSL0,IPCS,CS04"));
  TorvexProcess& unit = *unit_;
  // The installed lake loaded at start, the card's lake chart and its
  // fishing-spot lake list.
  ASSERT_TRUE(wait_->output(std::string("Lake ") + kLake + "  was loaded")) << unit.out();
  ASSERT_TRUE(wait_->output("watch CSL0 = 4")) << unit.out();
  ASSERT_TRUE(wait_->output("watch IPCS = 1")) << unit.out();
  ASSERT_TRUE(wait_->output("U_CFS_bLoadLakeList: number of mismatches 0")) << unit.out();
  ASSERT_TRUE(wait_->output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait_->press_handled(*pad_, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait_->output("update CVEW to 40")) << unit.out();
  // No search yet: nothing marked on the chart.
  ASSERT_TRUE(frame([](const test_support::DrawLog&, const test_support::DecodedPng&) { return true; }));
  EXPECT_EQ(magenta_pixels(img_), 0);

  // ---- INFO, "CatchSignal": the menu for the loaded lake, not loaded again.
  ASSERT_TRUE(open_menu()) << "no menu titled \"CatchSignal: " << kLake << "\"\n" << all_texts(log_) << unit.out();
  test_support::keep_screen(png_, "catch_signal_menu.png");
  EXPECT_NE(unit.out().find("T_NAV_vSelectCGLake: lake Dravik  previously loaded at index 1"), std::string::npos)
      << unit.out();
  EXPECT_EQ(unit.out().find("bLoadLake "), std::string::npos) << unit.out();

  // ---- Species tab, "Execute Search" (up from the tab row): the oracle's
  // count, the menu closed, the cells on the chart.
  ASSERT_TRUE(menu_key("right")) << unit.out();
  ASSERT_TRUE(frame_with({"Target Species"})) << all_texts(log_) << unit.out();
  EXPECT_NE(text_record(log_, "Largemouth Bass"), nullptr) << all_texts(log_);
  ASSERT_TRUE(menu_key("up")) << unit.out();
  const size_t beforeSearch = unit.out().size();
  ASSERT_TRUE(press("right")) << unit.out();
  ASSERT_TRUE(wait_->output("found " + std::to_string(expected) + " points")) << unit.out();
  EXPECT_NE(unit.out().find("unregister NAV_CATCH_SIGNAL_LAYER", beforeSearch), std::string::npos) << unit.out();
  ASSERT_TRUE(frame([](const test_support::DrawLog& l, const test_support::DecodedPng& s) {
    return !title_bar_shows(l, kLake) && magenta_pixels(s) > 0;
  })) << "no marked cells on the chart after the menu closed\n" << all_texts(log_) << unit.out();
  test_support::keep_screen(png_, "catch_signal_result.png");

  // ---- Again: the criteria kept; "Clear Results" (a search adds to the
  // result until it is cleared) takes the cells off the chart.
  ASSERT_TRUE(open_menu()) << all_texts(log_) << unit.out();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(menu_key("down")) << unit.out();
  ASSERT_TRUE(press("right")) << unit.out();
  // A basic message: it takes no key, the menu keeps them.
  ASSERT_TRUE(frame_with({"Results Cleared"})) << all_texts(log_) << unit.out();
  ASSERT_TRUE(frame([](const test_support::DrawLog& l, const test_support::DecodedPng& s) {
    return title_bar_shows(l, kLake) && magenta_pixels(s) == 0;
  })) << "marked cells left after \"Clear Results\"\n" << unit.out();

  // ---- "Weather" "Clear Skies" (row 4 of Species), "Execute Search" (row 7):
  // nothing found, the message, the menu stays.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(menu_key("up")) << unit.out();
  ASSERT_TRUE(menu_key("right")) << unit.out();
  ASSERT_TRUE(frame_with({"Target Species"})) << all_texts(log_) << unit.out();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(menu_key("down")) << unit.out();
  ASSERT_TRUE(menu_key("right")) << unit.out();
  ASSERT_TRUE(wait_->output("watch CS04 = 1")) << unit.out();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(menu_key("down")) << unit.out();
  const size_t beforeEmpty = unit.out().size();
  ASSERT_TRUE(press("right")) << unit.out();
  ASSERT_TRUE(frame([](const test_support::DrawLog& l, const test_support::DecodedPng&) {
    return text_record(l, "No results found within search area.") != nullptr && title_bar_shows(l, kLake);
  })) << "no message over the menu\n" << all_texts(log_) << unit.out();
  test_support::keep_screen(png_, "catch_signal_no_results.png");
  EXPECT_EQ(magenta_pixels(img_), 0);
  EXPECT_EQ(unit.out().find("unregister NAV_CATCH_SIGNAL_LAYER", beforeEmpty), std::string::npos) << unit.out();
  EXPECT_EQ(unit.out().find("found ", beforeEmpty), std::string::npos) << unit.out();

  EXPECT_EQ(unit.out().find("FATAL"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_GE(unit.wait_exit(30s), 0);
}

}  // namespace
}  // namespace catch_signal_e2e
