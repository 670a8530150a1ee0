// End to end: what lies at the cursor on a vendor chart card. A card made
// by the chart tools (a region chart with its port section, its ".BP2",
// guide and photo companions, and a pilot book) stands in slot 0 of the
// unit started in its simulator on the chart view, the boat a little south
// of the chart's first port. INFO opens "Chart Info":
//  - "Nearest Port" puts the cursor on the port and, as the port has a
//    pilot-book page and a photo, opens "Port Info"; its "Port Information"
//    opens the window with "PORT: " and the port's name on one row, its
//    position, telephone and services, which the cursor keys scroll into
//    view until the last line gives the bad click;
//  - "Nearest Tide Station" puts the cursor on the nearest tide station and
//    shows its day as a graph under the lines: the panel's grid, the tide
//    curve across the whole day and the marker of the time of day; RIGHT
//    and LEFT step the graph's day;
//  - "Pilot Book" of "Port Info" opens the chart-and-pilot-book view with the
//    port's page beside the chart.
// Texts are read from the unit's drawing log of the frame (TORVEX_DRAW_LOG),
// the graph and the page from the screen's pixels. Every step waits on the
// log, the watched items or the screen against a deadline.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/frame_texts.h"
#include "support/key_pad.h"
#include "support/keyed_screen_test.h"
#include "support/layout_check.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace chart_port_info_e2e {
namespace {

using test_support::all_texts;
using test_support::text_record;
using test_support::trimmed;

namespace fs = std::filesystem;

// A site of a chart's port section: its record's place is its code.
struct Site {
  std::int32_t x = 0, y = 0;  // Mercator metres
  int kind = 0;               // 1 port, 5 tide station, 6 current station
  std::string name;
};
constexpr int kPort = 1;
constexpr int kTideStation = 5;

std::uint32_t u32_at(const std::string& b, size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The sites of the chart file's port section (tools/charts/README.md:
// "portsOffset" at byte 28 of the header; the section's 16-byte header with
// its site count at 6, then 40-byte records: x, y, number, kind, name).
bool read_sites(const std::string& path, std::vector<Site>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 32 || b.compare(0, 4, "TVKC") != 0) {
    *error = "not a chart file: " + path;
    return false;
  }
  const size_t at = u32_at(b, 28);
  if (at == 0 || at + 16 > b.size() || b.compare(at, 4, "TVKP") != 0) {
    *error = "no port section";
    return false;
  }
  const size_t n = static_cast<std::uint8_t>(b[at + 6]) | static_cast<size_t>(static_cast<std::uint8_t>(b[at + 7])) << 8;
  if (at + 16 + 40 * n > b.size()) {
    *error = "port section past the file's end";
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t r = at + 16 + 40 * i;
    Site s;
    s.x = static_cast<std::int32_t>(u32_at(b, r));
    s.y = static_cast<std::int32_t>(u32_at(b, r + 4));
    s.kind = static_cast<std::uint8_t>(b[r + 10]);
    s.name = std::string(b.c_str() + r + 12, strnlen(b.c_str() + r + 12, 28));
    out->push_back(s);
  }
  return true;
}

double distance2(const Site& s, std::int64_t x, std::int64_t y) {
  const double dx = static_cast<double>(s.x - x), dy = static_cast<double>(s.y - y);
  return dx * dx + dy * dy;
}

// The nearest site of a kind to a point (Mercator metres; near the boat the
// rhumb-line order is the plane's).
const Site* nearest(const std::vector<Site>& sites, int kind, std::int64_t x, std::int64_t y) {
  const Site* best = nullptr;
  for (const Site& s : sites) {
    if (s.kind == kind && (best == nullptr || distance2(s, x, y) < distance2(*best, x, y))) best = &s;
  }
  return best;
}

// The window's own texts that are not lines: its title and the box shown
// while it is filled.
bool is_frame_text(const std::string& text) {
  const std::string t = trimmed(text);
  return t == "Chart Info" || t.rfind("Retrieving", 0) == 0;
}

bool retrieving(const test_support::DrawLog& log) {
  for (const auto& r : log.records) {
    if (r.kind == test_support::DrawRecord::kText && trimmed(r.text).rfind("Retrieving", 0) == 0) return true;
  }
  return false;
}

bool same_row(const test_support::DrawRecord& a, const test_support::DrawRecord& b) {
  return a.top <= b.bottom && b.top <= a.bottom;
}

// The texts a layer drew, top row first, left to right within a row.
std::vector<test_support::DrawRecord> layer_texts(const test_support::DrawLog& log, int layer) {
  std::vector<test_support::DrawRecord> out;
  for (const auto& r : log.records) {
    if (r.kind == test_support::DrawRecord::kText && r.layer == layer) out.push_back(r);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.bottom != b.bottom ? a.bottom < b.bottom : a.left < b.left;
  });
  return out;
}

// The tide graph on the screen, found by its shape (its colours are the
// unit's chart palette): the panel's bottom and top grid lines, one-pixel
// lines of one colour 385 pixels long (the graph's x 68 to 452) 120 rows
// apart, which the curve may touch and cross, joined by the hour line at
// the left; between them, in the
// panel's background, the curve in one colour through the day's columns and
// the marker, a vertical line of another.
struct TideGraph {
  bool found = false;
  int left = -1;  // the screen column of the graph's x 68
  int top = -1, bottom = -1;
  int curveColumns = 0;  // columns of the day (x 69 … 451) holding the curve
  int markerColumn = -1;
  std::uint32_t curve = 0;
};

// A row's longest line of one colour, gaps of at most 12 other pixels
// bridged (where the curve or the marker crosses it).
struct RowLine {
  int from = -1, to = -1, count = 0;
  std::uint32_t colour = 0;
};

RowLine row_line(const test_support::DecodedPng& img, int y) {
  RowLine best;
  for (int x0 = 0; x0 < img.width;) {
    const std::uint32_t c = img.at(x0, y);
    int last = x0, n = 0;
    for (int x = x0; x < img.width && x - last <= 12; ++x) {
      if (img.at(x, y) == c) {
        last = x;
        ++n;
      }
    }
    if (n > best.count) best = RowLine{x0, last, n, c};
    x0 = last + 1;
  }
  return best;
}

TideGraph find_tide_graph(const test_support::DecodedPng& img) {
  TideGraph g;
  if (img.width != 800 || img.height != 480) return g;
  constexpr int kLine = 452 - 68 + 1;
  // Rows holding a thin line at least about the grid's length (it may meet
  // the window's frame), mostly unbroken.
  std::vector<RowLine> lines(480);
  for (int y = 1; y + 1 < 480; ++y) {
    RowLine l = row_line(img, y);
    const int end = std::min(l.to, l.from + kLine - 1);
    if (l.to - l.from + 1 < kLine - 6 || l.count < 300 ||
        test_support::count_pixels(img, l.from, y - 1, end, y - 1, l.colour) >= 60 ||
        test_support::count_pixels(img, l.from, y + 1, end, y + 1, l.colour) >= 60) {
      l.from = -1;
    }
    lines[static_cast<size_t>(y)] = l;
  }
  for (int y = 1; y + 120 < 479 && !g.found; ++y) {
    const RowLine& b = lines[static_cast<size_t>(y)];
    const RowLine& t = lines[static_cast<size_t>(y + 120)];
    if (b.from < 0 || t.from < 0 || b.colour != t.colour || std::abs(b.from - t.from) > 6) continue;
    // The panel's left edge: the column near both lines' starts that the
    // colour fills most between them (the hour line at x 68).
    int best = -1, most = 0;
    for (int x = std::max(0, std::min(b.from, t.from) - 6); x <= std::max(b.from, t.from) + 6 && x + kLine <= 800; ++x) {
      const int n = test_support::count_pixels(img, x, y, x, y + 120, b.colour);
      if (n > most) best = x, most = n;
    }
    if (most < 80) continue;
    g.found = true;
    g.left = best;
    g.top = y;
    g.bottom = y + 120;
  }
  if (!g.found) return g;
  // The panel's colours between the lines: the grid's, the background (the
  // commonest), the curve (the commonest of the rest, outside the marker's
  // column).
  const std::uint32_t grid = lines[static_cast<size_t>(g.top)].colour;
  std::map<std::uint32_t, int> count;
  for (int y = g.top + 1; y < g.bottom; ++y) {
    for (int x = g.left + 1; x < g.left + kLine - 1; ++x) ++count[img.at(x, y)];
  }
  count.erase(grid);
  const auto commonest = [&count]() {
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [c, n] : count) {
      if (n > most) best = c, most = n;
    }
    return best;
  };
  const std::uint32_t background = commonest();
  count.erase(background);
  for (int x = g.left + 1; x < g.left + kLine - 1 && g.markerColumn < 0; ++x) {
    for (const auto& [c, n] : count) {
      if (test_support::count_pixels(img, x, g.top + 1, x, g.bottom - 1, c) >= 100) g.markerColumn = x;
    }
  }
  if (g.markerColumn >= 0) {
    for (int y = g.top + 1; y < g.bottom; ++y) --count[img.at(g.markerColumn, y)];
  }
  const std::uint32_t curve = commonest();
  g.curve = curve;
  for (int x = g.left + 1; x < g.left + kLine - 1; ++x) {
    if (test_support::count_pixels(img, x, g.top, x, g.bottom, curve) > 0) ++g.curveColumns;
  }
  return g;
}

// The curve's topmost row in each column of the day (-1: none there).
std::vector<int> curve_rows(const test_support::DecodedPng& img, const TideGraph& g) {
  std::vector<int> rows;
  for (int x = g.left + 1; x < g.left + 452 - 68; ++x) {
    int row = -1;
    for (int y = g.top; y <= g.bottom && row < 0; ++y) row = img.at(x, y) == g.curve ? y : -1;
    rows.push_back(row);
  }
  return rows;
}

int columns_differing(const std::vector<int>& a, const std::vector<int>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// The right pane of the chart-and-pilot-book view: the page between its
// title line and its button bar, the text right of the active-pane mark and
// left of the scroll bar; the page's background.
constexpr int kPageLeft = 450, kPageRight = 780, kPageTop = 60, kPageBottom = 426;
const std::uint32_t kPageBackground = test_support::rgb565_to_rgb888(0x3A08);
// The chart's land.
const std::uint32_t kLandFill = test_support::rgb565_to_rgb888(0xFFF5);

double page_share(const test_support::DecodedPng& img, int x0, int x1) {
  const int n = test_support::count_pixels(img, x0, kPageTop, x1, kPageBottom,
                                           [](std::uint32_t c) { return c == kPageBackground; });
  return static_cast<double>(n) / ((x1 - x0 + 1) * (kPageBottom - kPageTop + 1));
}

// The simulated buzzer's line for the second pulse of the bad click.
constexpr const char* kBadClick = "buzzer 990 Hz";

class ChartPortInfo : public test_support::KeyedScreenTest {
 protected:
  // Writes the card; false with a message in *error.
  bool write_card(std::string* error) {
    card_ = root_.path() + "/cards/sd0";
    chart_ = card_ + "/VENDOR/CHARTS/COAST.VC2";
    fs::create_directories(fs::path(chart_).parent_path());
    const std::string tools = std::string(test_support::source_dir()) + "/tools/charts/";
    const std::string make = "/usr/bin/python3 '" + tools + "make_charts.py' region '" + chart_ +
                             "' --bbox -80.6 25.4 -79.8 26.1 --resolution high --bp2 --companions 2>&1";
    const std::string book = "/usr/bin/python3 '" + tools + "make_pilot_book.py' '" + card_ + "' --pages 3 2>&1";
    for (const std::string& cmd : {make, book}) {
      if (std::system((cmd + " >'" + root_.path() + "/tool.log'").c_str()) != 0) {
        std::ifstream in(root_.path() + "/tool.log");
        *error = cmd + ": " + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return false;
      }
    }
    return true;
  }

  long long watched(const char* item) const { return test_support::watched_value(unit_->out(), item); }

  std::string card_, chart_;
};

TEST_F(ChartPortInfo, InfoShowsThePortItsTideStationsGraphAndItsPilotBookPage) {
  std::string error;
  ASSERT_TRUE(write_card(&error)) << error;
  std::vector<Site> sites;
  ASSERT_TRUE(read_sites(chart_, &sites, &error)) << error;
  // The first port has the first pilot-book page ("\1.pbp") and a photo.
  ASSERT_FALSE(sites.empty());
  const Site& port = sites[0];
  ASSERT_EQ(port.kind, kPort);
  ASSERT_EQ(port.name, "Port 1");
  // The boat starts 300 m south of it: the nearest port, well within the
  // window's range at the chart's default scale.
  const std::int64_t startX = port.x, startY = port.y - 300;
  ASSERT_EQ(nearest(sites, kPort, startX, startY), &port);
  const Site* tide = nearest(sites, kTideStation, startX, startY);
  ASSERT_NE(tide, nullptr);

  std::ostringstream nvr;
  nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=0,SVOS=0,SNLT=" << static_cast<std::uint32_t>(startY)
      << ",SNLN=" << static_cast<std::uint32_t>(startX);
  ASSERT_TRUE(start_unit(nvr.str(), "CMNU,CVEW,ICAC,ICLT,ICLN,IPPB,CSL0"));
  TorvexProcess& unit = *unit_;
  // The card's charts and its pilot book.
  ASSERT_TRUE(wait_->output("watch CSL0 = 0")) << unit.out();
  ASSERT_TRUE(wait_->output("charts loaded")) << unit.out();
  ASSERT_TRUE(wait_->output("watch IPPB = 1")) << unit.out();
  ASSERT_TRUE(wait_->output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait_->press_handled(*pad_, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait_->output("update CVEW to 40")) << unit.out();

  const std::vector<std::string> chartInfo = {"Nearest Port", "Nearest Tide Station", "Nearest Current Station"};
  const std::vector<std::string> portInfo = {"Port Information", "Pilot Book", "Panoramic Photo"};

  // ---- INFO, "Nearest Port": the cursor on the port, "Port Info".
  ASSERT_TRUE(press("info")) << unit.out();
  ASSERT_TRUE(frame_with(chartInfo)) << "no \"Chart Info\" menu\n" << all_texts(log_) << unit.out();
  menu_seen();
  ASSERT_TRUE(pick(0)) << unit.out();
  ASSERT_TRUE(frame_with(portInfo)) << "no \"Port Info\" menu\n" << unit.out();
  menu_seen();
  EXPECT_EQ(watched("ICAC"), 1) << unit.out();
  EXPECT_EQ(watched("ICLT"), port.y) << unit.out();
  EXPECT_EQ(watched("ICLN"), port.x) << unit.out();
  test_support::keep_screen(png_, "chart_port_info_menu.png");

  // ---- "Port Information": the port's row, then its lines scrolled into view.
  ASSERT_TRUE(pick(0)) << unit.out();
  // The window filled: the port's row shown, no "Retrieving Data" box.
  ASSERT_TRUE(frame([](const test_support::DrawLog& l, const test_support::DecodedPng&) {
    const auto* label = text_record(l, "PORT:");
    const auto* name = text_record(l, "Port 1");
    return label != nullptr && name != nullptr && same_row(*label, *name) && !retrieving(l);
  })) << "no \"PORT: \" row of \"Port 1\"\n" << all_texts(log_) << unit.out();
  test_support::keep_screen(png_, "chart_port_info_window.png");
  // The texts on the screen: the lines are white.
  for (const char* text : {"PORT:", "Port 1"}) {
    const auto* r = text_record(log_, text);
    EXPECT_GT(test_support::count_pixels(img_, r->left, r->top, r->right, r->bottom, 0xFFFFFFu), 20) << text;
  }
  const int windowLayer = text_record(log_, "PORT:")->layer;
  const int portLeft = text_record(log_, "PORT:")->left;
  // The window's six rows, 27 pixels apart, counted from the first one (the
  // cursor's latitude, never empty): a row is its texts left to right joined
  // by "|", empty without a text.
  constexpr int kRows = 6;
  constexpr int kRowPitch = 27;
  int firstMiddle = 480;
  for (const auto& r : layer_texts(log_, windowLayer)) {
    if (!is_frame_text(r.text)) firstMiddle = std::min(firstMiddle, (r.top + r.bottom) / 2);
  }
  std::map<std::string, int> leftOf;  // a one-text row's left column
  const auto slots = [&](const test_support::DrawLog& l) {
    std::vector<std::vector<test_support::DrawRecord>> in(kRows);
    for (const auto& r : layer_texts(l, windowLayer)) {
      if (is_frame_text(r.text)) continue;
      const long k = std::lround(static_cast<double>((r.top + r.bottom) / 2 - firstMiddle) / kRowPitch);
      if (k >= 0 && k < kRows) in[static_cast<size_t>(k)].push_back(r);
    }
    std::vector<std::string> out(kRows);
    for (size_t k = 0; k < in.size(); ++k) {
      std::sort(in[k].begin(), in[k].end(), [](const auto& a, const auto& b) { return a.left < b.left; });
      for (const auto& r : in[k]) out[k] += (out[k].empty() ? "" : "|") + trimmed(r.text);
      if (in[k].size() == 1) leftOf[out[k]] = in[k].front().left;
    }
    return out;
  };
  // Every line of the window in order, as DOWN scrolls it a line at a time
  // (a new bottom row at each step) until the bad click.
  std::vector<std::string> page = slots(log_);
  std::vector<std::string> rows = page;
  bool end = false;
  for (int step = 0; step < 60 && !end; ++step) {
    const size_t from = unit.out().size();
    const std::vector<std::string> before = page;
    ASSERT_TRUE(press("down")) << unit.out();
    ASSERT_TRUE(frame([&](const test_support::DrawLog& l, const test_support::DecodedPng&) {
      if (unit.out().find(kBadClick, from) != std::string::npos) return true;
      return !retrieving(l) && slots(l) != before;
    })) << "DOWN neither scrolled nor gave the bad click\n" << unit.out();
    end = unit.out().find(kBadClick, from) != std::string::npos;
    page = slots(log_);
    if (!end) {
      // One line up: the rows above the new bottom row are the old ones below the top.
      ASSERT_TRUE(std::equal(page.begin(), page.end() - 1, before.begin() + 1)) << "not a one-line step";
      rows.push_back(page.back());
    }
  }
  ASSERT_TRUE(end) << "the window's lines did not end in 60 steps";
  std::string all;
  for (const std::string& r : rows) all += "\n  " + r;
  const auto at = [&rows](const std::string& row, int after = 0) {
    return static_cast<int>(std::find(rows.begin() + after, rows.end(), row) - rows.begin());
  };
  const int n = static_cast<int>(rows.size());
  // The cursor's position first; the port's row, its position, its
  // telephone and its services in the table's order, sub-services after
  // their principal service ("Bait & Tackle" as the port table has it).
  EXPECT_EQ(rows[0].rfind("Latitude:|N 26.091", 0), 0u) << all;
  EXPECT_EQ(rows[1].rfind("Longitude:|W 080.120", 0), 0u) << all;
  const int portRow = at("PORT:|Port 1");
  ASSERT_LT(portRow + 12, n) << all;
  // The port at the cursor (the cursor's shown position goes through a
  // float: the last digit may differ).
  EXPECT_EQ(rows[static_cast<size_t>(portRow) + 1].rfind("Latitude:|N 26.091", 0), 0u) << all;
  EXPECT_EQ(rows[static_cast<size_t>(portRow) + 2].rfind("Longitude:|W 080.120", 0), 0u) << all;
  EXPECT_EQ(rows[static_cast<size_t>(portRow) + 3], "TEL:|+47 2200 0001") << all;
  const std::vector<std::string> services = {"Fuel", "Diesel", "Petrol", "Bait & Tackle",
                                             "Repairs", "Engine", "Sails", "Moorings"};
  for (size_t i = 0; i < services.size(); ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(portRow) + 4 + i], services[i]) << all;
  }
  // The guide's business beside the port follows, after an empty line, its
  // '&' read as "and".
  EXPECT_EQ(rows[static_cast<size_t>(portRow) + 12], "") << all;
  EXPECT_LT(at("Harbour Bait 1", portRow), n) << all;
  EXPECT_NE(all.find("Bait and Tackle"), std::string::npos) << all;
  // The window does not draw the services' indent: every unlabelled line
  // starts at the window's margin, as the labels do (ink boxes differ by a
  // glyph's side bearing).
  for (const char* service : {"Fuel", "Diesel", "Engine", "Moorings"}) {
    ASSERT_EQ(leftOf.count(service), 1u) << service << all;
    EXPECT_NEAR(leftOf[service], portLeft, 3) << service;
  }

  // EXIT closes the window, EXIT again takes the cursor away.
  ASSERT_TRUE(press("exit")) << unit.out();
  ASSERT_TRUE(frame([](const test_support::DrawLog& l, const test_support::DecodedPng&) {
    return text_record(l, "PORT:") == nullptr;
  })) << unit.out();
  ASSERT_TRUE(press("exit")) << unit.out();
  ASSERT_TRUE(wait_->until([](const std::string& out, const test_support::DecodedPng&) {
    return test_support::watched_value(out, "ICAC") == 0;
  })) << unit.out();

  // ---- INFO, "Nearest Tide Station": the cursor on it, its day's graph.
  ASSERT_TRUE(press("info")) << unit.out();
  ASSERT_TRUE(frame_with(chartInfo)) << unit.out();
  menu_seen();
  ASSERT_TRUE(pick(1)) << unit.out();
  TideGraph graph;
  const bool graphShown = frame([&](const test_support::DrawLog& l, const test_support::DecodedPng& s) {
    const auto* label = text_record(l, "TIDE STATION:");
    const auto* name = text_record(l, tide->name);
    if (label == nullptr || name == nullptr || !same_row(*label, *name)) return false;
    graph = find_tide_graph(s);
    return graph.found;
  });
  test_support::keep_screen(png_, "chart_tide_station_graph.png");
  ASSERT_TRUE(graphShown) << "no tide station's window with a graph\n" << all_texts(log_) << unit.out();
  EXPECT_EQ(watched("ICLT"), tide->y) << unit.out();
  EXPECT_EQ(watched("ICLN"), tide->x) << unit.out();
  // The curve crosses the whole day; the marker stands within it.
  EXPECT_GE(graph.curveColumns, 375);
  EXPECT_GT(graph.markerColumn, graph.left);
  EXPECT_LT(graph.markerColumn, graph.left + 452 - 68);
  // The graph lies in the window (its left edge 10 pixels in, the title's
  // 18), under the lines, the first of which begins the station's tide table.
  const auto* title = text_record(log_, "Chart Info");
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(graph.left - 68 - 10, title->left - 18, 4);
  const auto* label = text_record(log_, "TIDE STATION:");
  EXPECT_GT(graph.top, label->bottom);
  EXPECT_TRUE(text_record(log_, "High Tide:") != nullptr || text_record(log_, "Low Tide:") != nullptr)
      << all_texts(log_);

  // RIGHT steps the graph to the next day (another curve: the tides come
  // some 50 minutes later each day), LEFT back to this one (the marker may
  // have moved on meanwhile: a few columns may differ).
  const std::vector<int> today = curve_rows(img_, graph);
  ASSERT_TRUE(press("right")) << unit.out();
  const bool stepped = frame([&](const test_support::DrawLog&, const test_support::DecodedPng& s) {
    return find_tide_graph(s).found && columns_differing(curve_rows(s, graph), today) >= 100;
  });
  test_support::keep_screen(png_, "chart_tide_station_next_day.png");
  ASSERT_TRUE(stepped) << "RIGHT did not step the graph's day: "
                       << columns_differing(curve_rows(img_, graph), today) << " columns differ\n"
                       << unit.out();
  ASSERT_TRUE(press("left")) << unit.out();
  ASSERT_TRUE(frame([&](const test_support::DrawLog&, const test_support::DecodedPng& s) {
    return find_tide_graph(s).found && columns_differing(curve_rows(s, graph), today) <= 5;
  })) << "LEFT did not bring the graph's day back\n" << unit.out();

  ASSERT_TRUE(press("exit")) << unit.out();
  ASSERT_TRUE(frame([](const test_support::DrawLog& l, const test_support::DecodedPng& s) {
    return text_record(l, "TIDE STATION:") == nullptr && !find_tide_graph(s).found;
  })) << unit.out();
  ASSERT_TRUE(press("exit")) << unit.out();
  ASSERT_TRUE(wait_->until([](const std::string& out, const test_support::DecodedPng&) {
    return test_support::watched_value(out, "ICAC") == 0;
  })) << unit.out();

  // ---- INFO, "Nearest Port", "Pilot Book": the page beside the chart.
  ASSERT_TRUE(press("info")) << unit.out();
  ASSERT_TRUE(frame_with(chartInfo)) << unit.out();
  menu_seen();
  ASSERT_TRUE(pick(0)) << unit.out();
  ASSERT_TRUE(frame_with(portInfo)) << unit.out();
  menu_seen();
  ASSERT_TRUE(pick(1)) << unit.out();
  ASSERT_TRUE(wait_->output("pilot book page /mnt/mmc0/vendor/charts/pb/1.pbp loaded")) << unit.out();
  ASSERT_TRUE(wait_->until([](const std::string& out, const test_support::DecodedPng& s) {
    return test_support::watched_value(out, "CVEW") == 50 && s.width == 800 && page_share(s, kPageLeft, kPageRight) > 0.8;
  })) << "no page in the right pane\n" << unit.out();
  test_support::keep_screen(png_, "chart_pilot_book_page.png");
  // The page's text on it; the chart in the left pane: its land, and no page.
  const test_support::DecodedPng& split = wait_->screen();
  EXPECT_GT(test_support::count_pixels(split, kPageLeft, kPageTop, kPageRight, kPageBottom,
                                       [](std::uint32_t c) { return c != kPageBackground; }),
            500)
      << "the page's text";
  EXPECT_GT(test_support::count_pixels(split, 0, kPageTop, 380, kPageBottom, kLandFill), 2000) << "the chart's land";
  EXPECT_LT(page_share(split, 20, 380), 0.05);
  // The page of the port's entry, loaded once.
  EXPECT_EQ(unit.out().find("pb/1.pbp loaded"), unit.out().rfind("pb/1.pbp loaded")) << unit.out();

  EXPECT_EQ(unit.out().find("FATAL"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  EXPECT_EQ(std::string::npos, unit.err().find("Sanitizer")) << unit.err();
}

}  // namespace
}  // namespace chart_port_info_e2e
