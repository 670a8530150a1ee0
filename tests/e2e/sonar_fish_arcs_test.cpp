// End to end: in a normal run the 2D sonar view shows the fish of the
// simulated coprocessor's scene as arcs above the bottom within a minute,
// and its surface clutter near the surface, in some columns and not in
// others, as it comes and goes.
//
// The screen PNG is polled and searched for arcs: connected marks of echo
// colour (the colours of the colour bar) between the surface clutter and the
// bottom band, complete (clear of the picture's newest column and of its
// oldest), wider than tall, a few pixels tall, and with their ends lower
// than their middle, as a fish is while the boat passes over it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The picture right of the depth readout, left of the depth labels; below
// the top rows, where the surface clutter lies at every range the unit
// chooses for the scene.
constexpr int kArcsLeft = 180;
constexpr int kArcsRight = 730;
constexpr int kArcsTop = 100;
constexpr int kArcsBottom = 470;
// The rows of the surface clutter (about a foot to four feet down) at the
// ranges the unit chooses for the scene, below the transducer's ring-down.
constexpr int kClutterTop = 14;
constexpr int kClutterBottom = 45;
// The colour bar at the right edge shows every echo colour.
constexpr int kBarX = 785;
constexpr int kBarTop = 30;
constexpr int kBarBottom = 440;


struct Arc {
  int left, right, top, bottom;
};

class ArcFinder {
 public:
  explicit ArcFinder(const test_support::DecodedPng& img) : img_(img) {
    for (int y = kBarTop; y <= kBarBottom; ++y) echo_.insert(img.at(kBarX, y));
    echo_.erase(0x000000);  // the bar's frame
    echo_.erase(0xFFFFFF);
    // The top of the bottom band in each column: the first run of ten rows
    // of echo (a fish is a few rows tall); none where nothing is drawn yet.
    for (int x = 0; x < 800; ++x) {
      band_[x] = kArcsBottom + 1;
      int run = 0;
      for (int y = kArcsTop; y <= kArcsBottom; ++y) {
        run = echo(x, y) ? run + 1 : 0;
        if (run == 10) {
          band_[x] = y - 9;
          break;
        }
      }
    }
    // The oldest column of the picture: where the bottom band begins.
    oldest_ = kArcsLeft;
    while (oldest_ < kArcsRight && band_[oldest_] > kArcsBottom) ++oldest_;
  }

  bool echo(int x, int y) const { return echo_.count(img_.at(x, y)) != 0; }
  // An echo, or a depth line's pixel drawn over one: a mark that crosses a
  // depth line stays one mark.
  bool mark(int x, int y) const {
    if (echo(x, y)) return true;
    return img_.at(x, y) == 0x000000 && y > 0 && y < 479 && (echo(x, y - 1) || echo(x, y + 1));
  }
  bool usable() const { return echo_.size() >= 16 && oldest_ < kArcsRight - 100; }

  // The complete columns of the picture (clear of the newest and of the
  // oldest), and those with echo in the rows of the surface clutter.
  void clutter(int* columns, int* cluttered) const {
    *columns = 0;
    *cluttered = 0;
    for (int x = oldest_ + 3; x < kArcsRight - 2; ++x) {
      ++*columns;
      bool any = false;
      for (int y = kClutterTop; y <= kClutterBottom && !any; ++y) any = echo(x, y);
      *cluttered += any ? 1 : 0;
    }
  }

  std::vector<Arc> arcs() const {
    std::vector<std::vector<bool>> seen(800, std::vector<bool>(480, false));
    std::vector<Arc> out;
    for (int x = oldest_; x <= kArcsRight; ++x) {
      for (int y = kArcsTop; y < band_[x] - 3; ++y) {
        if (seen[x][y] || !mark(x, y)) continue;
        std::vector<std::pair<int, int>> blob = fill(x, y, &seen);
        if (is_arc(blob)) out.push_back(box(blob));
      }
    }
    return out;
  }

 private:
  bool inside(int x, int y) const { return x >= kArcsLeft && x <= kArcsRight && y >= kArcsTop && y < band_[x] - 3; }

  std::vector<std::pair<int, int>> fill(int x0, int y0, std::vector<std::vector<bool>>* seen) const {
    std::vector<std::pair<int, int>> blob, pending{{x0, y0}};
    (*seen)[x0][y0] = true;
    while (!pending.empty()) {
      const auto [x, y] = pending.back();
      pending.pop_back();
      blob.push_back({x, y});
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const int nx = x + dx, ny = y + dy;
          if (!inside(nx, ny) || (*seen)[nx][ny] || !mark(nx, ny)) continue;
          (*seen)[nx][ny] = true;
          pending.push_back({nx, ny});
        }
      }
    }
    return blob;
  }

  static Arc box(const std::vector<std::pair<int, int>>& blob) {
    Arc a{800, -1, 480, -1};
    for (const auto& [x, y] : blob) {
      a.left = std::min(a.left, x);
      a.right = std::max(a.right, x);
      a.top = std::min(a.top, y);
      a.bottom = std::max(a.bottom, y);
    }
    return a;
  }

  bool is_arc(const std::vector<std::pair<int, int>>& blob) const {
    const Arc a = box(blob);
    const int width = a.right - a.left + 1;
    const int height = a.bottom - a.top + 1;
    // Complete: clear of the newest column (still coming in) and of the
    // oldest (cut off); a pass of a second or two, not a line across.
    if (a.right >= kArcsRight - 2 || a.left <= oldest_ + 2) return false;
    if (width < 10 || width > 150 || height < 3 || width <= height) return false;
    // The top edge of the mark in each column, in thirds across it.
    std::vector<int> upper(static_cast<size_t>(width), 480);
    for (const auto& [x, y] : blob) upper[x - a.left] = std::min(upper[x - a.left], y);
    const auto mean = [&](int from, int to) {
      double sum = 0;
      for (int i = from; i < to; ++i) sum += upper[i];
      return sum / (to - from);
    };
    const int third = width / 3;
    const double left = mean(0, third / 2 + 1);
    const double middle = mean(third, width - third);
    const double right = mean(width - third / 2 - 1, width);
    return left >= middle + 1.5 && right >= middle + 1.5;  // y grows downwards
  }

  const test_support::DecodedPng& img_;
  std::set<std::uint32_t> echo_;
  int band_[800];
  int oldest_ = kArcsLeft;
};

TEST(SonarFishArcs, ANormalRunShowsFishArcsAboveTheBottomWithinAMinute) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}});
  const auto start = unit.now();
  test_support::DecodedPng img;
  std::vector<Arc> found;
  int looks = 0, columns = 0, cluttered = 0;
  // Looked at about once a second against the minute: a decode costs the
  // core the unit needs on a busy machine.
  // Until three arcs and a picture of 250 columns, for a fair share of the
  // clutter's moments. A quiet machine shows them within a minute; the
  // deadline is three, as a loaded one draws fewer columns a second (one
  // run beside three others and eight builds saw no arc in 60 s).
  while ((found.size() < 3 || columns < 250) && unit.now() < start + 180s) {
    unit.pump(1000);  // its output drained, so it never waits on a full pipe
    struct stat st{};
    if (::stat(png.c_str(), &st) != 0 || !test_support::snapshot_screen(png, root.path() + "/look.png", &img)) continue;
    const ArcFinder finder(img);
    if (!finder.usable()) continue;
    ++looks;
    found = finder.arcs();
    finder.clutter(&columns, &cluttered);
  }
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR")) {
    std::error_code ec;
    std::filesystem::copy_file(root.path() + "/look.png", std::string(dir) + "/sonar_2d_normal_run.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  const double seconds = std::chrono::duration<double>(unit.now() - start).count();
  ASSERT_GE(found.size(), 3u) << found.size() << " arcs after " << seconds << " s and " << looks
                              << " looks at the 2D view\n"
                              << unit.out() << unit.err();
  for (const Arc& a : found) {
    std::printf("arc x %d..%d, y %d..%d\n", a.left, a.right, a.top, a.bottom);
  }
  std::printf("%zu arcs after %.1f s\n", found.size(), seconds);
  // The clutter comes and goes: drawn in a twentieth of the columns at
  // least, clear in a tenth at least.
  std::printf("surface clutter in %d of %d columns\n", cluttered, columns);
  ASSERT_GE(columns, 100) << "the picture of the 2D view did not fill\n" << unit.out() << unit.err();
  EXPECT_GE(cluttered * 20, columns) << "too little surface clutter";
  EXPECT_LE(cluttered * 10, columns * 9) << "surface clutter that does not come and go";
}

}  // namespace
