// The search result drawn into chart images: the overlay's cases as a table
// on a 1024 x 768 bitmap (outside the extents, squares at the size bounds, the
// antimeridian, a lake without a zone), the squares' places against python's
// pixels (GeoConvert, the Mercator and pixel rules), the icons against
// python's walk over the 32-pixel boxes, the metres-to-pixels rule, and the
// rotated image drawing against a python model of its steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/images.h"
#include "fishspot/Cfs.h"
#include "fishspot/cfs_utm.h"
#include "fishspot_env.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "navdata/nv_math.h"
#include "support/fishspot_lake.h"
#include "support/temp_root.h"

namespace cfs_overlay_test {

using fishspot_test::EngineLake;
using Marks = std::vector<std::pair<int, int>>;

// Full red and full blue in RGB565, the colour blocks() takes for the overlay's squares. The tests
// compare it exactly, so a blended or shaded square would not be counted.
constexpr COLOR kMagenta = 0xF81F;
// A fill that is neither black, white nor magenta, so a pixel written with one of those no longer
// equals it and untouched() stops counting it.
constexpr COLOR kGround = 0x0841;
// Put into the sequence variable before a draw. Finding it there afterwards shows that the call
// left the variable unwritten, which a preset of 0 could not tell from a real number.
constexpr int kSentinel = -4242;

// A bitmap over a buffer of its own.
struct Image {
  // Room for both sides rounded up to even, at two pixels to a U32: 9 x 7 becomes 10 x 8 pixels,
  // or 40 words. The bitmap is set up over words.data(), so words must keep its size for as long
  // as bm is in use.
  Image(int w, int h, COLOR fill) : words(static_cast<std::size_t>((w + 1) / 2 * 2) * ((h + 1) / 2 * 2) / 2) {
    G_BUFFERS_pCreateBitmap(static_cast<U32>(w), static_cast<U32>(h), &bm, words.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  COLOR at(int x, int y) const { return G_PIXEL_colorGetPhysicalPixel(&bm, x, G_PIXEL_s32Row(&bm, y)); }
  void set(int x, int y, COLOR c) { G_PIXEL_vPutDirect(&bm, x, G_PIXEL_s32Row(&bm, y), c); }
  std::vector<U32> words;
  BITMAP bm{};
};

// Runs the overlay oracle on a request; its output lines.
std::vector<std::string> oracle(const std::string& folder, const std::string& request) {
  // The request goes through a file of a fixed name, so a second call in the same folder
  // overwrites the first one's request. The calls run one after the other, which makes that
  // harmless.
  const std::string q = folder + "/overlay.json";
  fishspot_test::write_text(q, request);
  const std::string line = fishspot_test::python() + " " +
                           fishspot_test::quoted(fishspot_test::tool("overlay_oracle.py")) + " " +
                           fishspot_test::quoted(q);
  std::vector<std::string> out;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no oracle";
    return out;
  }
  std::string text;
  char chunk[65536];
  // The pipe is read to its end before pclose, since a script still writing to a closed pipe would
  // die and turn a good run into a failed exit status.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  // A script that fails is reported with the start of its request only, as the rotated-image
  // request runs to many thousands of characters. The lines it did print are still returned, so
  // callers check how many they got.
  EXPECT_EQ(::pclose(pipe), 0) << request.substr(0, 200);
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) out.push_back(l);
  return out;
}

std::string marks_json(const Marks& marks) {
  std::ostringstream j;
  j << "[";
  for (std::size_t i = 0; i < marks.size(); ++i) j << (i ? ", " : "") << "[" << marks[i].first << ", " << marks[i].second << "]";
  j << "]";
  return j.str();
}

POINT mercator(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT pt{};
  // The conversion yields whole metres, so a place that passes through here carries a rounding of
  // up to about a metre. At the 10 m a pixel of most tests that can move a result by one pixel at
  // the most.
  nv_DegrToMeter(&p, &pt);
  return pt;
}

NAV_VIEW_INFO view(S32 scale, S32 ppm) {
  NAV_VIEW_INFO nvi{};
  // The scale level picks the kind of drawing: the tests get squares at 12 and icons at 13.
  // nPixelsPerMMM is pixels per metre times 2^20, so 10 m a pixel is 1048576 / 10, rounded to
  // 104858.
  nvi.nChartScale = scale;
  nvi.nPixelsPerMMM = ppm;
  // 1024 stands for a cosine of 1, so the rotation step leaves the point as it is.
  nvi.RotContext.IntCosAngle = 1024;  // north up
  nvi.RotContext.IntSinAngle = 0;
  return nvi;
}

// Mercator metres, in the order in which T_Cfs_vRenderCfsOverlay takes them. The tests fill it by
// position, so reordering the members would swap edges without a compile error. The centre is kept
// apart from the edges because some tests move the edges alone.
struct Extents {
  S32 cx, cy, left, bottom, right, top;
};

// Extents of w x h metres round a centre.
Extents around(POINT c, S32 w, S32 h) { return {c.x, c.y, c.x - w / 2, c.y - h / 2, c.x + (w - w / 2), c.y + (h - h / 2)}; }

class CfsOverlay : public ::testing::Test {
 protected:
  // A lake of `cols` x `rows` cells under the unit's lake root, taken into
  // the engine, with `marks` (column, position from the south) as a finished
  // search's result.
  void lake(int cell, int cols, int rows, double xll, double yll, int zone, const Marks& marks) {
    // The generator needs some cell to write, so one at position 0 is enough. The marks do not
    // come from it: no search runs here, they are written straight into the engine's result.
    std::ostringstream j;
    j << R"({"name": "Ovl", "rows": )" << rows << R"(, "cols": )" << cols << R"(, "cell_size": )" << cell
      << R"(, "xll": )" << xll << R"(, "yll": )" << yll << R"(, "zone": )" << zone
      << R"(, "cells": [{"pos": 0, "depth": 3}]})";
    ASSERT_TRUE(fishspot_test::generate("installed", j.str(), root_.host(pcLakePathOnUnit)));
    ASSERT_TRUE(lake_.take("Ovl"));
    CFishSearch& e = lake_.engine();
    // The table tests call lake() once per row on the same engine, so the marks of the row before
    // must go first.
    e.vClearSearchResult();
    for (const auto& [x, y] : marks) ASSERT_EQ(e.s32WriteMatchPixel(x, y), 1);
    // The overlay wants both a match count above zero and the finished flag. Marks alone would
    // draw nothing, as the test without a result shows for each of the two.
    e.m_s32MatchCount.store(static_cast<S32>(marks.size()));
    e.m_bLakeSearchFinished.store(true);
  }
  CFishSearch& engine() { return lake_.engine(); }
  // The lake's middle in Mercator metres.
  POINT middle() {
    CFishSearch& e = engine();
    // The middle is taken in UTM, where the lake is a true rectangle, and only then turned into
    // degrees and Mercator metres.
    double lat = 0, lon = 0;
    ConvertUTMtoLatLonDouble((e.m_dUtmLeftBottomX + e.m_dUtmRightTopX) / 2, (e.m_dUtmLeftBottomY + e.m_dUtmRightTopY) / 2,
                             &lat, &lon, e.s32GetUtmZone());
    return mercator(lat, lon);
  }
  int draw(Image& img, const NAV_VIEW_INFO& nvi, const Extents& x, int* seq) {
    // The overlay takes a pointer to a view it may change. Working on a copy lets callers pass a
    // temporary and use one view for several draws.
    NAV_VIEW_INFO copy = nvi;
    return T_Cfs_vRenderCfsOverlay(&copy, &img.bm, x.cx, x.cy, x.left, x.bottom, x.right, x.top, seq);
  }

  // Declared before lake_, so the folder exists before the engine holder is built and is removed
  // only after that holder is gone.
  test_support::TempRoot root_;
  EngineLake lake_;
};

// Magenta blocks: each 4-connected patch of magenta pixels as its lower-left
// corner and size.
struct Block {
  int x, y, w, h, pixels;
};
// Scans row by row from the bottom and flood-fills from each magenta pixel not seen yet. Squares
// that share a side merge into one block, while squares that only touch at a corner stay two.
std::vector<Block> blocks(const Image& img) {
  const int W = img.bm.pixels_wide, H = img.bm.pixels_high;
  std::vector<char> seen(static_cast<std::size_t>(W) * H, 0);
  std::vector<Block> out;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (seen[y * W + x] || img.at(x, y) != kMagenta) continue;
      Block b{x, y, 1, 1, 0};
      int x1 = x, y1 = y;
      std::vector<std::pair<int, int>> stack{{x, y}};
      // A pixel is marked when it is pushed, not when it is popped. Otherwise two neighbours could
      // both push it and it would count twice in b.pixels.
      seen[y * W + x] = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++b.pixels;
        // The scan may enter a patch away from its left side, so the left edge has to be widened
        // while filling.
        b.x = std::min(b.x, px);
        b.y = std::min(b.y, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
        for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
          if (nx < 0 || ny < 0 || nx >= W || ny >= H || seen[ny * W + nx] || img.at(nx, ny) != kMagenta) continue;
          seen[ny * W + nx] = 1;
          stack.emplace_back(nx, ny);
        }
      }
      // The size is that of the bounding box. Only together with pixels == w * h does it prove a
      // filled rectangle, since a patch with a hole or a notch has the same box.
      b.w = x1 - b.x + 1;
      b.h = y1 - b.y + 1;
      out.push_back(b);
    }
  }
  return out;
}

int untouched(const Image& img) {
  // Counts pixels that still hold the fill. When this number and the area of the blocks add up to
  // the whole image, nothing was drawn in any other colour.
  int n = 0;
  for (int y = 0; y < img.bm.pixels_high; ++y)
    for (int x = 0; x < img.bm.pixels_wide; ++x) n += img.at(x, y) == kGround ? 1 : 0;
  return n;
}

// ---- The cases of the overlay ----

TEST_F(CfsOverlay, CasesOnA1024By768Bitmap) {
  // The side is four times v, the cell's size in pixels: 10 m cells at 103 m over 1024 pixels give
  // 99.4, so v is 99 and the side 396. At 102 m v is 100 and nothing is drawn, yet the call still
  // returns 1. A result of 0 is kept for a lake outside the extents or without a zone.
  const struct {
    const char* what;
    int cell;
    int zone;
    double xll;
    S32 scale;
    S32 ppm;
    S32 width, height;  // the extents round the lake's middle, metres
    int edge;           // the extents' west edge: 0 as given, else the lake's east edge + edge - 2
    int result;         // 1 drawn (or nothing at this scale), 0 refused
    int blocks;         // magenta blocks drawn
    int side;           // their side in pixels
  } cases[] = {
      {"the lake wholly west of the extents", 5, 15, 376015, 12, 104858, 10240, 7680, 0, 0, 0, 0},
      {"the extents' west edge one metre inside the lake", 5, 15, 376015, 12, 104858, 10240, 7680, 1, 1, 0, 0},
      {"the extents' west edge on the lake's east edge", 5, 15, 376015, 12, 104858, 10240, 7680, 2, 1, 0, 0},
      {"the extents' west edge one metre east of the lake", 5, 15, 376015, 12, 104858, 10240, 7680, 3, 0, 0, 0},
      {"5 m cells at 10 m a pixel: v 1", 5, 15, 376015, 12, 104858, 10240, 7680, 0, 1, 1, 4},
      {"10 m cells at 103 m over 1024 pixels: v 99", 10, 15, 376015, 12, 10424676, 103, 7680, 0, 1, 1, 396},
      {"10 m cells at 102 m over 1024 pixels: v 100, nothing", 10, 15, 376015, 12, 10526880, 102, 7680, 0, 1, 0, 0},
      {"1 m cells at about 0.005 m a pixel: nothing", 1, 15, 376015, 12, 209715200, 5, 4, 0, 1, 0, 0},
      {"a lake without a zone: nothing", 5, 0, 376015, 12, 104858, 10240, 7680, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One marked cell by the lake's middle: the walk's first northing may lie
    // most of a cell above the cell's own, which puts the square of 99
    // pixels about one cell higher still inside the image.
    lake(c.cell, 40, 30, c.xll, 5210015, c.zone, {{20, 14}});
    CFishSearch& e = engine();
    Extents x = around(middle(), c.width, c.height);
    // This row is picked out by its text, so rewording it would drop the shift. The edges move
    // 20000 m east, which puts the west edge 14880 m east of the lake's middle. The centre stays
    // where it was.
    if (std::string(c.what).find("wholly west") != std::string::npos) {
      x.left += 20000;
      x.right += 20000;
    }
    if (c.edge != 0) {
      const POINT ur = mercator(e.m_dRightTopLat, e.m_dRightTopLong);
      // Edge 1 gives one metre inside the lake's east edge, 2 the edge itself and 3 one metre
      // beyond. The first two return 1 and the third 0, so touching counts as overlapping. No
      // block appears in any of them, because the marked cell lies by the middle, west of the cut.
      x.left = ur.x + c.edge - 2;
    }
    Image img(1024, 768, kGround);
    int seq = kSentinel;
    EXPECT_EQ(draw(img, view(c.scale, c.ppm), x, &seq), c.result);
    // The sequence number is written whenever the result is 1, even in the rows that draw nothing
    // at their scale, and is left alone when it is 0.
    EXPECT_EQ(seq, c.result == 1 ? e.s32GetSequenceNo() : kSentinel);
    const std::vector<Block> drawn = blocks(img);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(c.blocks));
    for (const Block& b : drawn) {
      EXPECT_EQ(b.w, c.side);
      EXPECT_EQ(b.h, c.side);
      EXPECT_EQ(b.pixels, c.side * c.side);
    }
    // For v 1 this leaves 786432 - 16 = 786416 pixels of ground. A pixel too many in any colour
    // would break the sum.
    EXPECT_EQ(untouched(img), 1024 * 768 - c.blocks * c.side * c.side);
  }
}

// Takes away one condition at a time: first a finished search with a count of 0, then a count of 1
// with the flag unset. Both draws share seq, so the sentinel check at the end covers the two.
TEST_F(CfsOverlay, NothingBeforeASearchAndNothingWithoutAResult) {
  lake(5, 40, 30, 376015, 5210015, 15, {});
  const Extents x = around(middle(), 10240, 7680);
  Image img(1024, 768, kGround);
  int seq = kSentinel;
  EXPECT_EQ(draw(img, view(12, 104858), x, &seq), 0) << "no marked cell";
  engine().m_bLakeSearchFinished.store(false);
  engine().m_s32MatchCount.store(1);
  EXPECT_EQ(draw(img, view(12, 104858), x, &seq), 0) << "no finished search";
  EXPECT_EQ(seq, kSentinel);
  EXPECT_EQ(untouched(img), 1024 * 768);
}

// Every marked cell in view: one 4 x 4 block whose lower-left corner lies
// within a pixel (a cell at 10 m a pixel and 5 m cells) of python's.
TEST_F(CfsOverlay, SquaresLieWherePythonPutsTheirCells) {
  // A fixed seed gives the same marks on every run, so a failure can be repeated.
  std::mt19937 rng(142);
  Marks marks;
  // Cells 14 apart (about 10 pixels): the blocks never touch.
  for (int col = 3; col < 400; col += 14)
    for (int pos = 2; pos < 300; pos += 14)
      if (rng() % 3 == 0) marks.emplace_back(col, pos);
  lake(5, 400, 300, 376015, 5210015, 15, marks);
  CFishSearch& e = engine();
  // The extents cut the lake's western part off.
  const POINT mid = middle();
  // The centre stays on the lake's middle while the edges are shifted. With 10 m a pixel the west
  // edge lies 1000 m, or 100 pixels, left of column 512, hence pixel 412. The width is still 10240
  // m, or 1024 pixels.
  const Extents x{mid.x, mid.y, mid.x - 1000, mid.y - 3840, mid.x + 9240, mid.y + 3840};
  Image img(1024, 768, kGround);
  int seq = kSentinel;
  ASSERT_EQ(draw(img, view(12, 104858), x, &seq), 1);
  std::ostringstream q;
  q << R"({"pixels": {"zone": 15, "cell": 5, "left": )" << e.m_dUtmLeftBottomX << R"(, "bottom": )"
    << e.m_dUtmLeftBottomY << R"(, "marks": )" << marks_json(marks) << R"(, "centre": [)" << mid.x << ", " << mid.y
    << R"(], "ppm": 104858, "offset": [512, 384]}})";
  const std::vector<std::string> want = oracle(root_.path(), q.str());
  // The script answers with one line per mark in the order they were sent. The loop below relies
  // on that to pair want[i] with marks[i].
  ASSERT_EQ(want.size(), marks.size());
  // The visible part's edges in pixels: the extents' west edge (pixel 412)
  // and the lake's other three. The UTM grid lies turned against the chart
  // by its convergence (about 1.2 degrees here), so cells within 8 pixels of
  // an edge may fall either way.
  const POINT ll = mercator(e.m_dLeftBottomLat, e.m_dLeftBottomLong);
  const POINT ur = mercator(e.m_dRightTopLat, e.m_dRightTopLong);
  // Mercator offsets from the middle divided by 10 give pixels, and 512 and 384 are the middle of
  // the bitmap. A cell inside these bands is neither required nor forbidden.
  const auto near_edge = [&](int px, int py) {
    const int edges[] = {412, 512 + (ur.x - mid.x) / 10};
    const int rows[] = {384 + (ll.y - mid.y) / 10, 384 + (ur.y - mid.y) / 10};
    return std::abs(px - edges[0]) <= 8 || std::abs(px - edges[1]) <= 8 || std::abs(py - rows[0]) <= 8 ||
           std::abs(py - rows[1]) <= 8;
  };
  std::vector<Block> drawn = blocks(img);
  std::size_t inView = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    int px = 0, py = 0;
    ASSERT_EQ(std::sscanf(want[i].c_str(), "%d %d", &px, &py), 2);
    // West of the extents' edge nothing is drawn.
    if (px < 412 || near_edge(px, py)) continue;
    ++inView;
    const auto hit = std::find_if(drawn.begin(), drawn.end(),
                                  [&](const Block& b) { return std::abs(b.x - px) <= 1 && std::abs(b.y - py) <= 1; });
    ASSERT_NE(hit, drawn.end()) << "mark " << marks[i].first << "," << marks[i].second << " at " << px << "," << py;
    EXPECT_EQ(hit->w, 4);
    EXPECT_EQ(hit->h, 4);
    EXPECT_EQ(hit->pixels, 16);
    // A block found is taken out, so one block cannot answer for two marks and whatever remains at
    // the end is a block no mark asked for.
    drawn.erase(hit);
  }
  // Guards against a test that passes because every mark was skipped as outside or near an edge.
  EXPECT_GT(inView, 20u);
  // What is left lies by an edge.
  for (const Block& b : drawn) EXPECT_TRUE(near_edge(b.x, b.y)) << b.x << "," << b.y;
}

// A lake just west of the 180th meridian, the chart's centre just east of it:
// the cell is drawn 40076600 m nearer.
TEST_F(CfsOverlay, ACellAcrossTheAntimeridianIsDrawnTheShortWayRound) {
  // Zone 60, about 179.96 degrees east.
  lake(5, 40, 30, 727000, 5210015, 60, {{10, 10}});
  CFishSearch& e = engine();
  const POINT lakeMid = middle();
  // Checks the set-up itself: the lake must lie close below the eastern end of the Mercator range
  // and the centre close above the western end. Without that the wrap would not be needed.
  ASSERT_GT(lakeMid.x, 20030000);
  // Only x comes from this position; the latitude of 47 has no effect on it. The northing is the
  // lake's own, so the cell differs from the centre east to west alone.
  const POINT centre{mercator(47.0, -179.97).x, lakeMid.y};
  ASSERT_LT(centre.x, -20030000);
  // The extents run round the whole world in x, so the lake falls inside them although its
  // coordinate lies at the other end of the range from the centre's.
  const Extents x{centre.x, centre.y, -CFS_HALF_WORLD_MM, centre.y - 3840, CFS_HALF_WORLD_MM, centre.y + 3840};
  Image img(1024, 768, kGround);
  int seq = kSentinel;
  ASSERT_EQ(draw(img, view(12, 104858), x, &seq), 1);
  std::ostringstream q;
  q << R"({"pixels": {"zone": 60, "cell": 5, "left": )" << e.m_dUtmLeftBottomX << R"(, "bottom": )"
    << e.m_dUtmLeftBottomY << R"(, "marks": [[10, 10]], "centre": [)" << centre.x << ", " << centre.y
    << R"(], "ppm": 104858, "offset": [512, 384]}})";
  const std::vector<std::string> want = oracle(root_.path(), q.str());
  ASSERT_EQ(want.size(), 1u);
  int px = 0, py = 0;
  ASSERT_EQ(std::sscanf(want[0].c_str(), "%d %d", &px, &py), 2);
  // The cell must land in the left half of the image, west of the centre. Without the wrap its
  // offset would be about +40 million metres, some four million pixels to the right.
  ASSERT_GT(px, 0);
  ASSERT_LT(px, 512);
  const std::vector<Block> drawn = blocks(img);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_LE(std::abs(drawn[0].x - px), 1);
  EXPECT_LE(std::abs(drawn[0].y - py), 1);
}

// ---- Icons above scale level 12 ----

// The visible box of the extents in the lake's UTM metres.
void visible_box(CFishSearch& e, const Extents& x, double* L, double* B, double* R, double* T) {
  const POINT ll = mercator(e.m_dLeftBottomLat, e.m_dLeftBottomLong);
  const POINT ur = mercator(e.m_dRightTopLat, e.m_dRightTopLong);
  // The lower-left corner takes the larger of the two edges and the upper-right the smaller, so
  // the box is the overlap of lake and extents. Clipping is done in Mercator metres, and only the
  // two corners are then carried over to UTM.
  const POINT vll{std::max(ll.x, x.left), std::max(ll.y, x.bottom)};
  const POINT vur{std::min(ur.x, x.right), std::min(ur.y, x.top)};
  POSITION a{}, b{};
  nv_MeterToDegr(&vll, &a);
  nv_MeterToDegr(&vur, &b);
  ConvertLatLontoUtmDouble(a.lat, a.lon, e.s32GetUtmZone(), L, B);
  ConvertLatLontoUtmDouble(b.lat, b.lon, e.s32GetUtmZone(), R, T);
}

TEST_F(CfsOverlay, IconsMarkTheBoxesPythonFindsHoldingACell) {
  std::mt19937 rng(7);
  Marks marks;
  for (int i = 0; i < 60; ++i) marks.emplace_back(static_cast<int>(rng() % 400), static_cast<int>(rng() % 300));
  // Duplicates are dropped, so the match count that lake() stores equals the number of distinct
  // cells marked.
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  // A box is 32 pixels: 102400 m over 1024 pixels is 100 m a pixel, or 3200 m. In the last row a
  // box is 64000 m against a lake of 12000 m, so at most one icon can appear. The limit of 10000
  // is far above the 768 boxes the image holds and does not bind.
  const struct {
    const char* what;
    S32 width, height;  // extents, metres over 1024 x 768 pixels
    S32 ppm;
    std::size_t most;   // icons at most
  } cases[] = {
      {"boxes of 3200 m", 102400, 76800, 10486, 10000},
      {"boxes of 1600 m, the lake partly outside", 51200, 12000, 20972, 10000},
      {"a lake narrower than one step", 2048000, 1536000, 524, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lake(30, 400, 300, 376015, 5210015, 15, marks);
    CFishSearch& e = engine();
    const Extents x = around(middle(), c.width, c.height);
    Image img(1024, 768, kGround);
    int seq = kSentinel;
    ASSERT_EQ(draw(img, view(13, c.ppm), x, &seq), 1);
    EXPECT_EQ(seq, e.s32GetSequenceNo());
    double L = 0, B = 0, R = 0, T = 0;
    visible_box(e, x, &L, &B, &R, &T);
    std::ostringstream q;
    // Seventeen significant digits carry a double through text unchanged, so python walks from
    // exactly the same corner as the engine.
    q.precision(17);
    // mx and my are metres per pixel and need not agree: the second row has 50 across and 15.625
    // up. The ppm given to the view follows the width alone.
    q << R"({"icons": {"L": )" << L << R"(, "B": )" << B << R"(, "R": )" << R << R"(, "T": )" << T
      << R"(, "cell": 30, "mx": )" << static_cast<double>(c.width) / 1024 << R"(, "my": )"
      << static_cast<double>(c.height) / 768 << R"(, "left": )" << e.m_dUtmLeftBottomX << R"(, "bottom": )"
      << e.m_dUtmLeftBottomY << R"(, "marks": )" << marks_json(marks) << "}}";
    const std::vector<std::string> want = oracle(root_.path(), q.str());
    EXPECT_GE(want.size(), 1u);
    EXPECT_LE(want.size(), c.most);
    // The same icons drawn at python's cells through the pixel rule.
    Image expected(1024, 768, kGround);
    // The expected image uses the same icon routine as the overlay, so this test checks which
    // boxes get an icon and where, not how an icon looks.
    for (const std::string& line : want) {
      double ux = 0, uy = 0, lat = 0, lon = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &ux, &uy), 2);
      ConvertUTMtoLatLonDouble(ux, uy, &lat, &lon, 15);
      const POINT m = mercator(lat, lon);
      POINT p{m.x - x.cx, m.y - x.cy};
      const NAV_VIEW_INFO nvi = view(13, c.ppm);
      U_NAV_vConvertMMToPixelCfsRotation(&p, &nvi.RotContext, c.ppm, 512, 384);
      // Moves the drawing corner back by half of 32 pixels, so that the box is centred on the
      // converted point.
      p.x -= 16;
      p.y -= 16;
      G_ICON_vPut(&expected.bm, &QV_Druve_CatchSignal_Data_Icon, &p);
    }
    int differ = 0;
    for (int y = 0; y < 768; ++y)
      for (int xx = 0; xx < 1024; ++xx) differ += img.at(xx, y) != expected.at(xx, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    // Two empty images would also be equal; this makes sure that something was drawn.
    EXPECT_LT(untouched(img), 1024 * 768);
  }
}

// ---- Metres to pixels ----

TEST(CfsPixels, MetresToPixelsScaleRotateAndRoundHalfUp) {
  // The members are angle, cosine and sine, with 1024 for 1. The half turn negates both offsets:
  // (100, -50) becomes (-100, 50) and so (412, 434).
  GP_ROTCONTEXT north{0, 1024, 0};
  GP_ROTCONTEXT south{180, -1024, 0};
  // The rule is metres x ppm / 2^20, rounded half up, plus the offset. One metre at 524288 is 0.5
  // and goes to 1, while -0.5 goes to 0, not -1. At 65551 the exact product for 1000000 m is about
  // 62514, but the result stays at the 62500 of 65536, because the low bits are dropped.
  const struct {
    const char* what;
    POINT in;
    const GP_ROTCONTEXT* rot;
    S32 ppm;
    POINT want;
  } cases[] = {
      {"one pixel a metre", {100, -50}, nullptr, 1048576, {612, 334}},
      {"sixteen times the metres at a sixteenth", {1600, -800}, nullptr, 65536, {612, 334}},
      {"north up changes nothing", {100, -50}, &north, 1048576, {612, 334}},
      {"turned half round", {100, -50}, &south, 1048576, {412, 434}},
      {"half a pixel rounds up", {1, 1}, nullptr, 524288, {513, 385}},
      {"minus half a pixel rounds up to 0", {-1, -1}, nullptr, 524288, {512, 384}},
      {"just under half a pixel rounds down", {1, 1}, nullptr, 524287, {512, 384}},
      {"65536 is not scaled down", {1000000, 0}, nullptr, 65536, {63012, 384}},
      {"65551 is, losing its low bits", {1000000, 0}, nullptr, 65551, {63012, 384}},
      {"a metre a pixel, far off", {1000000, -2000000}, nullptr, 1048576, {1000512, -1999616}},
  };
  for (const auto& c : cases) {
    POINT p = c.in;
    U_NAV_vConvertMMToPixelCfsRotation(&p, c.rot, c.ppm, 512, 384);
    EXPECT_EQ(p.x, c.want.x) << c.what;
    EXPECT_EQ(p.y, c.want.y) << c.what;
  }
}

// ---- The rotated image ----

std::vector<U8> rgba(int w, int h, U8 r, U8 g, U8 b, U8 a) {
  std::vector<U8> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
  return px;
}

TEST(CfsRotatedImage, AtAngleZeroAnOpaqueImageIsCopiedPixelForPixel) {
  std::mt19937 rng(3);
  const int w = 9, h = 7;
  std::vector<U8> px;
  for (int i = 0; i < w * h; ++i)
    px.insert(px.end(), {static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()), 255});
  const IMAGE32 image{px.data(), nullptr, w, h, ICON_PNG_IMAGE32};
  Image img(40, 30, kGround);
  const POINT anchor{11, 5};
  const POINT centre{0, 0};
  G_IMAGE32_vPutRotatedCfs(&img.bm, &image, &anchor, &centre, 0.0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // With angle 0 and centre (0, 0) the image's first pixel falls on the anchor, and its rows
      // run upward with the bitmap's y.
      const int ix = x - anchor.x, iy = y - anchor.y;
      if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
        EXPECT_EQ(img.at(x, y), kGround) << x << "," << y;
        continue;
      }
      // The 255 / 256 factor shows in small values: a red of 8 gives 8 x 255 >> 11 = 0, where a
      // plain 8 >> 3 would give 1. A value of 255 still reaches the full 31 or 63.
      const U8* p = &px[static_cast<std::size_t>((iy * w + ix) * 4)];
      // Each channel times 255 / 256 at its width: 255 x v x 65536 >> 27 (or 26).
      const COLOR want = static_cast<COLOR>(((p[0] * 255 >> 11) << 11) | ((p[1] * 255 >> 10) << 5) | (p[2] * 255 >> 11));
      EXPECT_EQ(img.at(x, y), want) << x << "," << y;
    }
  }
}

TEST(CfsRotatedImage, WhiteIsFullAndTransparentKeepsTheDestination) {
  // Opaque white gives 255 x 255 x 65536 = 4261478400, which fits an unsigned 32-bit sum but would
  // be negative in a signed one. Alpha 1 behaves like alpha 0 and leaves the destination alone.
  const struct {
    const char* what;
    U8 alpha;
    COLOR want;
  } cases[] = {
      {"opaque white: sums past 2^31", 255, 0xFFFF},
      {"alpha 0", 0, kGround},
      {"alpha 1: sums at most 65536", 1, kGround},
  };
  for (const auto& c : cases) {
    const std::vector<U8> px = rgba(6, 5, 255, 255, 255, c.alpha);
    const IMAGE32 image{px.data(), nullptr, 6, 5, ICON_PNG_IMAGE32};
    Image img(20, 20, kGround);
    const POINT anchor{3, 4};
    const POINT centre{0, 0};
    G_IMAGE32_vPutRotatedCfs(&img.bm, &image, &anchor, &centre, 0.0);
    for (int y = 4; y < 9; ++y)
      for (int x = 3; x < 9; ++x) EXPECT_EQ(img.at(x, y), c.want) << c.what << " " << x << "," << y;
    // The image covers columns 3 to 8, so these are the pixels just outside on either side.
    EXPECT_EQ(img.at(2, 4), kGround) << c.what;
    EXPECT_EQ(img.at(9, 4), kGround) << c.what;
  }
}

TEST(CfsRotatedImage, RandomImagesAnchorsAndAnglesMatchThePythonModel) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  std::mt19937 rng(2026);
  struct Case {
    std::vector<U8> px;
    int w, h;
    POINT anchor, centre;
    double angle;
    Image img{36, 28, kGround};
  };
  // All elements are built in place and the vector never grows, so no Image is moved away from the
  // buffer its bitmap was set up on.
  std::vector<Case> cases(60);
  std::ostringstream q;
  q.precision(17);
  q << R"({"rotated": [)";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    c.w = 1 + static_cast<int>(rng() % 12);
    c.h = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < c.w * c.h; ++k) {
      // Every fifth pixel is transparent, including the first, and of the others every seventh is
      // opaque. A 1 x 1 image is therefore always invisible.
      const U8 a = k % 5 == 0 ? 0 : k % 7 == 0 ? 255 : static_cast<U8>(rng());
      c.px.insert(c.px.end(), {static_cast<U8>(rng()), static_cast<U8>(rng()), static_cast<U8>(rng()), a});
    }
    // The anchor runs from -7 to 42 and from -6 to 33 on a 36 x 28 bitmap, so images also hang
    // over each edge or miss the bitmap altogether.
    c.anchor = {static_cast<S32>(rng() % 50) - 7, static_cast<S32>(rng() % 40) - 6};
    // The centre may equal the width or height, one past the last pixel.
    c.centre = {static_cast<S32>(rng() % (c.w + 1)), static_cast<S32>(rng() % (c.h + 1))};
    // Every sixth case is not turned at all; the others range over two full turns, from -2 pi to 2
    // pi radians.
    c.angle = i % 6 == 0 ? 0.0 : (static_cast<double>(rng() % 100000) / 100000.0 - 0.5) * 4 * M_PI;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 36; ++x) c.img.set(x, y, static_cast<COLOR>(rng()));
    // A clip rectangle inside the bitmap: pixels outside it are neither read nor written.
    c.img.bm.s32ClipLeft = 2;
    c.img.bm.s32ClipBottom = 3;
    c.img.bm.s32ClipRight = 31;
    c.img.bm.s32ClipTop = 24;
    q << (i ? ", " : "") << R"({"w": )" << c.w << R"(, "h": )" << c.h << R"(, "rgba": [)";
    for (std::size_t k = 0; k < c.px.size(); ++k) q << (k ? "," : "") << static_cast<int>(c.px[k]);
    q << R"(], "width": 36, "height": 28, "clip": [2, 3, 31, 24], "dest": [)";
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 36; ++x) q << (y || x ? "," : "") << c.img.at(x, y);
    q << R"(], "anchor": [)" << c.anchor.x << ", " << c.anchor.y << R"(], "centre": [)" << c.centre.x << ", "
      << c.centre.y << R"(], "angle": )" << c.angle << "}";
  }
  q << "]}";
  // The destinations were written into the request before any drawing, so the model starts from
  // the same pixels. One python run serves all 60 cases.
  const std::vector<std::string> want = oracle(folder.path(), q.str());
  ASSERT_EQ(want.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    const IMAGE32 image{c.px.data(), nullptr, c.w, c.h, ICON_PNG_IMAGE32};
    G_IMAGE32_vPutRotatedCfs(&c.img.bm, &image, &c.anchor, &c.centre, c.angle);
    // Each line holds the whole bitmap, 36 x 28 = 1008 numbers row by row from y 0, including the
    // pixels outside the clip rectangle.
    std::istringstream words(want[i]);
    int differ = 0;
    for (int y = 0; y < 28; ++y) {
      for (int x = 0; x < 36; ++x) {
        unsigned v = 0;
        words >> v;
        differ += c.img.at(x, y) != v ? 1 : 0;
      }
    }
    EXPECT_EQ(differ, 0) << "case " << i << ": " << c.w << "x" << c.h << " at " << c.anchor.x << "," << c.anchor.y
                         << " about " << c.centre.x << "," << c.centre.y << " angle " << c.angle;
  }
}

}  // namespace cfs_overlay_test
