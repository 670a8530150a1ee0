// The grid's columns turned into rows, for the latest depth buffer and the
// bottom-type picture, go by tiles through a small buffer. Both are compared
// here with a plain pass that takes one cell at a time, over random grids and
// windows: the grid's edges, windows of one cell, of a tile and one either
// side, empty ones, cells without data and values at the table's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"

namespace grid_rows_test {

constexpr S32 kGrid = MWSHMGRID_SIZE;
using Grid = S16[kGrid];

struct BOX {
  S32 x0, x1, y0, y1;
};

void plain_rows(const Grid* g, const BOX& b, S16* rows) {
  for (S32 x = b.x0; x < b.x1; ++x) {
    for (S32 y = b.y0; y < b.y1; ++y) rows[y * kGrid + x] = g[x][y];
  }
}

void plain_bytes(const Grid* g, const BOX& b, const U8* bytes, S32 lo, S32 hi, U8 below, U8 above, U8* pic) {
  for (S32 x = b.x0; x < b.x1; ++x) {
    for (S32 y = b.y0; y < b.y1; ++y) {
      const S32 v = g[x][y];
      if (v == -1) continue;
      pic[(kGrid - 1 - y) * kGrid + x] = v < lo ? below : (v >= hi ? above : bytes[v - lo]);
    }
  }
}

// Windows at the grid's edges and the tile's size, then random ones.
std::vector<BOX> boxes(std::mt19937& rng) {
  std::vector<BOX> out = {{0, kGrid, 0, kGrid},        {0, 1, 0, 1},          {kGrid - 1, kGrid, kGrid - 1, kGrid},
                          {0, 63, 0, 64},              {0, 64, 0, 65},        {1, 66, 63, 128},
                          {kGrid - 65, kGrid, 0, kGrid}, {0, kGrid, kGrid - 63, kGrid}, {5, 5, 0, kGrid},
                          {0, kGrid, 9, 9},            {700, 300, 0, 10}};
  for (int i = 0; i < 6; ++i) {
    const S32 x0 = static_cast<S32>(rng() % kGrid), y0 = static_cast<S32>(rng() % kGrid);
    out.push_back({x0, std::min(kGrid, x0 + 1 + static_cast<S32>(rng() % 300)), y0,
                   std::min(kGrid, y0 + 1 + static_cast<S32>(rng() % 300))});
  }
  return out;
}

// Any bytes or values, quickly (the buffers are large).
template <typename T>
void scramble(std::vector<T>& v, U32 seed) {
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<T>((static_cast<U32>(i) * 2654435761u + seed) >> 16);
}

// Values anywhere in 16 bits, many without data (-1) and many on and either
// side of the table's ends lo and hi.
void random_grid(std::mt19937& rng, Grid* g, S32 lo, S32 hi) {
  for (S32 x = 0; x < kGrid; ++x) {
    for (S32 y = 0; y < kGrid; ++y) {
      S32 v;
      switch (rng() % 8) {
        case 0: v = -1; break;
        case 1: v = lo - 1 + static_cast<S32>(rng() % 3); break;
        case 2: v = hi - 1 + static_cast<S32>(rng() % 3); break;
        case 3: v = static_cast<S32>(rng() % 65536) - 32768; break;
        default: v = lo + static_cast<S32>(rng() % static_cast<U32>(std::max(1, hi - lo))); break;
      }
      g[x][y] = static_cast<S16>(std::clamp(v, -32768, 32767));
    }
  }
}

TEST(GridRowsTest, TheTiledTurnMatchesThePlainOneCellByCell) {
  std::mt19937 rng(1024);
  auto grid = std::make_unique<S16[][kGrid]>(kGrid);
  random_grid(rng, grid.get(), -5, 90);
  std::vector<S16> tiled(static_cast<size_t>(kGrid) * kGrid), plain(tiled.size());
  for (const BOX& b : boxes(rng)) {
    scramble(tiled, static_cast<U32>(rng()));
    plain = tiled;
    mapgenerator_detail::grid_to_rows(grid.get(), b.x0, b.x1, b.y0, b.y1, tiled.data());
    plain_rows(grid.get(), b, plain.data());
    const auto diff = std::mismatch(tiled.begin(), tiled.end(), plain.begin());
    ASSERT_TRUE(diff.first == tiled.end()) << "box " << b.x0 << ".." << b.x1 << " × " << b.y0 << ".." << b.y1
                                           << ", value " << (diff.first - tiled.begin());
  }
}

TEST(GridRowsTest, TheTiledBottomBytesMatchThePlainOnesCellByCell) {
  std::mt19937 rng(80);
  auto grid = std::make_unique<S16[][kGrid]>(kGrid);
  std::vector<U8> tiled(static_cast<size_t>(kGrid) * kGrid), plain(tiled.size());
  // Tables of many values, of one, of none, and one reaching the 16-bit ends.
  const struct {
    S32 lo, hi;
  } tables[] = {{-5, 90}, {200, 201}, {30, 30}, {-32768, 32768}};
  for (const auto& t : tables) {
    random_grid(rng, grid.get(), t.lo, t.hi);
    std::vector<U8> bytes(static_cast<size_t>(t.hi - t.lo) + 1);
    for (U8& v : bytes) v = static_cast<U8>(rng());
    for (const BOX& b : boxes(rng)) {
      scramble(tiled, static_cast<U32>(rng()));
      plain = tiled;
      mapgenerator_detail::bottom_bytes(grid.get(), b.x0, b.x1, b.y0, b.y1, bytes.data(), t.lo, t.hi, 251, 252,
                                        tiled.data());
      plain_bytes(grid.get(), b, bytes.data(), t.lo, t.hi, 251, 252, plain.data());
      const auto diff = std::mismatch(tiled.begin(), tiled.end(), plain.begin());
      ASSERT_TRUE(diff.first == tiled.end())
          << "table " << t.lo << ".." << t.hi << ", box " << b.x0 << ".." << b.x1 << " × " << b.y0 << ".." << b.y1
          << ", byte " << (diff.first - tiled.begin()) << ": " << int{*diff.first} << " against "
          << int{*diff.second};
    }
  }
}

}  // namespace grid_rows_test
