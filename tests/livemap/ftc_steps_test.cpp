// The contour-follow tracer's parts one by one: the search tables against
// their rule, the general step and the opening as tables of marked cells, the
// orientation chord and the publication of a half.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "ftc_env.h"
#include "support/log_capture.h"

namespace ftc_steps_test {

using ftc_test::TracerTest;
using ftc_test::trace_map;
using Cell = std::pair<S32, S32>;

// A ring of radius R walked from (-R, 0) with growing y, then growing x,
// falling y, falling x and growing y again: unit steps along the square's
// edge, turning at its corners, 8 R cells.
std::vector<Cell> ring_by_rule(S32 r) {
  // The corners stand in the order the walk meets them. There are five directions because the walk
  // starts mid-edge: after the fourth corner it heads for the start again. For r = 3 the corners
  // fall at cells 3, 9, 15 and 21, and cell 23 is (-3, -1).
  const Cell corners[4] = {{-r, r}, {r, r}, {r, -r}, {-r, -r}};
  const Cell dirs[5] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  std::vector<Cell> ring;
  Cell c{-r, 0};
  S32 leg = 0;
  for (S32 i = 0; i < 8 * r; ++i) {
    ring.push_back(c);
    // The turn comes after the cell is stored and before the step, so a corner is listed once and
    // left in the new direction. After the fourth corner leg is 4 and the first test keeps
    // corners[4] from being read.
    if (leg < 4 && c == corners[leg]) ++leg;
    c = {c.first + dirs[leg].first, c.second + dirs[leg].second};
  }
  return ring;
}

// The shared N makes tables of unequal length a compile error. The S8 offsets widen to S32, so the
// result compares directly with ring_by_rule.
template <std::size_t N>
std::vector<Cell> cells_of(const std::array<S8, N>& xs, const std::array<S8, N>& ys) {
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < N; ++i) cells.emplace_back(xs[i], ys[i]);
  return cells;
}

TEST_F(TracerTest, SearchRingsFollowTheirRule) {
  const std::vector<Cell> rings[3] = {cells_of(ftc_detail::xoff3, ftc_detail::yoff3),
                                      cells_of(ftc_detail::xoff4, ftc_detail::yoff4),
                                      cells_of(ftc_detail::xoff5, ftc_detail::yoff5)};
  for (S32 r = 3; r <= 5; ++r) {
    const std::vector<Cell>& ring = rings[r - 3];
    // Comparing vectors checks the order as well as the cells; the order decides which of several
    // equally distant cells a search meets first.
    EXPECT_EQ(ring, ring_by_rule(r)) << "radius " << r;
    // Every cell of the square's edge once, ending just below the start.
    EXPECT_EQ(std::set<Cell>(ring.begin(), ring.end()).size(), static_cast<std::size_t>(8 * r));
    for (const Cell& c : ring) EXPECT_EQ(std::max(std::abs(c.first), std::abs(c.second)), r) << "radius " << r;
    // An assertion rather than an expectation, since back() on an empty vector is undefined.
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(ring.back(), (Cell{-r, -1}));
  }
}

TEST_F(TracerTest, SearchOrderIsTheSpiralThenTheRingsOverTheWholeBlock) {
  const Cell spiral[25] = {{0, 0},  {1, 0},   {1, 1},   {0, 1},   {-1, 1},  {-1, 0},  {-1, -1},
                           {0, -1}, {1, -1},  {2, -1},  {2, 0},   {2, 1},   {2, 2},   {1, 2},
                           {0, 2},  {-1, 2},  {-2, 2},  {-2, 1},  {-2, 0},  {-2, -1}, {-2, -2},
                           {-1, -2}, {0, -2}, {1, -2},  {2, -2}};
  std::set<Cell> seen;
  for (S32 i = 0; i < ftc_detail::kSearchOffsets; ++i) {
    S32 dx = 0, dy = 0;
    ftc_detail::search_offset(i, &dx, &dy);
    if (i < 25) {
      EXPECT_EQ((Cell{dx, dy}), spiral[i]) << i;
    }
    // Each ring starts west of the cursor.
    if (i == 25 || i == 49 || i == 81) {
      // The rings hold 24, 32 and 40 cells after the spiral's 25, so they begin at 25, 25 + 24 =
      // 49 and 49 + 32 = 81.
      EXPECT_EQ(dy, 0);
      EXPECT_EQ(dx, i == 25 ? -3 : i == 49 ? -4 : -5);
    }
    EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 5);
    EXPECT_TRUE(seen.insert({dx, dy}).second) << i;
  }
  // With no offset repeated and none beyond 5 on either axis, 121 = 11 × 11 distinct cells can
  // only be the whole block.
  EXPECT_EQ(seen.size(), 121u);
}

// Cells are relative to the origin and are not range-checked, so the origin must lie far enough
// inside the map. Clearing first drops the previous case's marks, and also a seed marked before
// the call.
void mark(const std::vector<Cell>& cells, Cell origin) {
  U_MAPGENERATOR_vClearArray(trace_map());
  for (const Cell& c : cells) trace_map()[origin.first + c.first][origin.second + c.second] = 1;
}

TEST_F(TracerTest, GeneralStepTakesTheFirstMarkedNeighbourInItsOrder) {
  const Cell order[8] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  const Cell origin{100, 100};
  // Row k: the neighbours from the k-th on are marked; the k-th is taken.
  for (S32 k = 0; k < 8; ++k) {
    // The neighbours before the k-th stay unmarked, so each pass moves the choice on by one. At k
    // = 4 just the four diagonals are left and (1, -1) must win, which shows that straight steps
    // go before diagonal ones.
    mark(std::vector<Cell>(order + k, order + 8), origin);
    S32 x = 0, y = 0;
    ASSERT_TRUE(ftc_detail::general_step(trace_map(), origin.first, origin.second, &x, &y)) << k;
    EXPECT_EQ((Cell{x - origin.first, y - origin.second}), order[k]) << k;
  }
  // Cells two away and the cell itself do not count.
  mark({{0, 0}, {2, 0}, {0, -2}, {2, 2}}, origin);
  S32 x = 0, y = 0;
  EXPECT_FALSE(ftc_detail::general_step(trace_map(), origin.first, origin.second, &x, &y));
  // At the array's edge the missing neighbours count as unmarked.
  U_MAPGENERATOR_vClearArray(trace_map());
  // From (0, 0) five of the eight neighbours have a negative index. The origin is zero here, so x
  // and y compare without subtracting it.
  trace_map()[0][1] = 1;
  EXPECT_TRUE(ftc_detail::general_step(trace_map(), 0, 0, &x, &y));
  EXPECT_EQ((Cell{x, y}), (Cell{0, 1}));
}

// n is a count of cells, the seed's own entries included. Results become relative to the origin so
// that they compare with the case lists as written.
std::vector<Cell> half(const S32* xs, const S32* ys, S32 n, Cell origin) {
  std::vector<Cell> out;
  for (S32 i = 0; i < n; ++i) out.emplace_back(xs[i] - origin.first, ys[i] - origin.second);
  return out;
}

struct OpeningCase {
  const char* what;
  std::vector<Cell> marked;  // besides the seed, which is marked unless said
  bool seedMarked;
  std::vector<Cell> a;
  std::vector<Cell> b;
  bool loop;
  // nullptr means that no log line is checked.
  const char* log;
};

TEST_F(TracerTest, OpeningAndHalvesFromMarkedCells) {
  // In the looping cases B is A read backwards. A merged half ends on the seed again, while a
  // closed one may stop elsewhere, as at (-2, -1). In the open cases the two ends lie at least
  // four cells apart along one axis, so they are not merged.
  const std::vector<OpeningCase> cases = {
      {"lone seed", {}, true, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, true, "endpoints are close, merging"},
      {"only the fan cell (1, 0)",
       {{1, 0}},
       true,
       {{0, 0}, {1, 0}, {0, 0}},
       {{0, 0}, {1, 0}, {0, 0}},
       true,
       "endpoints are close, merging"},
      {"only (-1, 0)",
       {{-1, 0}},
       true,
       {{0, 0}, {-1, 0}, {0, 0}},
       {{0, 0}, {-1, 0}, {0, 0}},
       true,
       "endpoints are close, merging"},
      {"east fan cell, then (2, 0); B takes (0, 1) first",
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {0, 2}, {0, 3}},
       true,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
       false,
       nullptr},
      {"the fan in its order",
       {{1, 1}, {0, 1}, {-1, 1}},
       true,
       {{0, 0}, {1, 1}, {0, 1}, {-1, 1}, {0, 0}},
       {{0, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 0}},
       true,
       "endpoints are close, merging"},
      {"from the south fan cell to (0, 2), then the general step",
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}},
       true,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}},
       {{0, 0}},
       false,
       nullptr},
      {"from (-1, 1) on to (-2, 1), never (-2, 0) in the opening",
       {{-1, 1}, {-2, 1}, {-2, 0}, {-3, 0}, {-4, 0}},
       true,
       {{0, 0}, {-1, 1}, {-2, 1}, {-2, 0}, {-3, 0}, {-4, 0}},
       {{0, 0}},
       false,
       nullptr},
      {"the opening never takes (1, -1); B takes it first",
       {{1, -1}, {2, -2}, {3, -3}, {-1, 1}, {-2, 2}, {-3, 3}},
       true,
       {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}},
       {{0, 0}, {1, -1}, {2, -2}, {3, -3}},
       false,
       nullptr},
      {"A comes back to the seed and goes on",
       {{1, 0}, {2, 0}, {2, -1}, {1, -1}, {-1, -1}, {-2, -1}},
       true,
       {{0, 0}, {1, 0}, {2, 0}, {2, -1}, {1, -1}, {0, 0}, {-1, -1}, {-2, -1}},
       {{-2, -1}, {-1, -1}, {0, 0}, {1, -1}, {2, -1}, {2, 0}, {1, 0}, {0, 0}},
       true,
       "contour is closed"},
      {"a seed off the line",
       {{0, 1}, {0, 2}, {0, 3}},
       false,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
       {{0, 3}, {0, 2}, {0, 1}, {0, 0}},
       true,
       "contour is closed"},
  };
  const Cell s{200, 300};
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.what);
    mark(c.marked, s);
    // This must follow mark(), which clears the map.
    if (c.seedMarked) trace_map()[s.first][s.second] = 1;
    // A fresh capture for each case, made before the trace, so a line logged by an earlier case
    // cannot satisfy this one.
    test_support::LogCapture log;
    const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
    EXPECT_EQ(ftc_detail::trace_halves(trace_map(), s.first, s.second), c.loop);
    EXPECT_EQ(half(f.s32IndX_A, f.s32IndY_A, f.s32Ind_A_Index, s), c.a);
    EXPECT_EQ(half(f.s32IndX_B, f.s32IndY_B, f.s32Ind_B_Index, s), c.b);
    if (c.log != nullptr) {
      EXPECT_TRUE(log.contains(c.log));
    }
    // Every cell of the line was taken.
    for (const Cell& m : c.marked) EXPECT_EQ(trace_map()[s.first + m.first][s.second + m.second], -1);
  }
}

struct ChordCase {
  S32 nA, nB;
  Cell chord;
};

TEST_F(TracerTest, OrientationChordByHalfLengths) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  // A runs east and B south from (100, 100), one cell per step.
  for (S32 i = 0; i < 20; ++i) {
    // The halves leave at right angles, so a chord shows which half and which cells it came from.
    // With 8 and 5 cells it is A[7] - B[4] = (107, 100) - (100, 104) = (7, -4).
    f.s32IndX_A[i] = 100 + i;
    f.s32IndY_A[i] = 100;
    f.s32IndX_B[i] = 100;
    f.s32IndY_B[i] = 100 + i;
  }
  const ChordCase cases[] = {
      {9, 9, {3, -3}},   // A[3] - B[3]
      {9, 8, {5, 0}},    // A[5] - A[0]
      {9, 1, {5, 0}},
      {8, 9, {0, -5}},   // B[0] - B[5]
      {8, 6, {0, -5}},
      {8, 5, {7, -4}},   // B shorter than six: A's last cell - B's last cell
      {3, 1, {2, 0}},
      {1, 1, {0, 0}},
  };
  for (const ChordCase& c : cases) {
    f.s32Ind_A_Index = c.nA;
    f.s32Ind_B_Index = c.nB;
    // No expected chord contains 99, so an output left unwritten fails the comparison.
    S32 dx = 99, dy = 99;
    ftc_detail::orientation_chord(&dx, &dy);
    EXPECT_EQ((Cell{dx, dy}), c.chord) << c.nA << " " << c.nB;
  }
}

// n is the length of the half handed in; cells are the indices in it whose positions must come
// out, in order.
struct PublishCase {
  S32 n;
  bool loop;
  std::vector<S32> cells;
};

// last is included when it is a multiple of 7: every_seventh(413) gives 60 indices, as 413 = 59 ×
// 7.
std::vector<S32> every_seventh(S32 last) {
  std::vector<S32> v;
  for (S32 i = 0; i <= last; i += 7) v.push_back(i);
  return v;
}

TEST_F(TracerTest, PublishedHalfEverySeventhCellAndItsEnd) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  f.dFTCRefLat = 45.0;
  f.dFTCRefLong = -80.0;
  std::vector<S32> xs(FTC_MAX_POINTS), ys(FTC_MAX_POINTS);
  for (S32 i = 0; i < FTC_MAX_POINTS; ++i) {
    // The periods 1000 and 997 have no common factor, so an (x, y) pair would recur only after
    // 997000 cells and a wrongly chosen cell shows in the coordinates.
    xs[static_cast<std::size_t>(i)] = 3 + i % 1000;
    ys[static_cast<std::size_t>(i)] = 1020 - i % 997;
  }
  auto with_end = [](std::vector<S32> v, S32 e) {
    v.push_back(e);
    return v;
  };
  // Fewer than 11 cells publish nothing. An open half ends at its last cell, n - 1, added only if
  // the sevens miss it: 15 cells end on 14 anyway, 16 add 15. A loop stops at n / 2, since its
  // other half covers the rest from the opposite side: 113 gives 56, 114 gives 57. At 60 points
  // the list is full, so 420 cells end at 413 and not at 419.
  const std::vector<PublishCase> cases = {
      {0, false, {}},
      {10, false, {}},
      {10, true, {}},
      {11, false, {0, 7, 10}},
      {15, false, {0, 7, 14}},
      {16, false, {0, 7, 14, 15}},
      {420, false, every_seventh(413)},
      {421, false, every_seventh(413)},
      {414, false, every_seventh(413)},
      {413, false, with_end(every_seventh(406), 412)},
      {113, true, with_end(every_seventh(49), 56)},
      {114, true, with_end(every_seventh(56), 57)},
      {8192, true, every_seventh(413)},
  };
  for (const PublishCase& c : cases) {
    double lat[FTC_RESULT_POINTS], lon[FTC_RESULT_POINTS];
    const S32 n = ftc_detail::publish_half(xs.data(), ys.data(), c.n, c.loop, lat, lon);
    // The count has to match before the loop, which indexes c.cells and the filled part of lat and
    // lon by n.
    ASSERT_EQ(n, static_cast<S32>(c.cells.size())) << c.n << (c.loop ? " loop" : " open");
    for (S32 i = 0; i < n; ++i) {
      const S32 cell = c.cells[static_cast<std::size_t>(i)];
      const double x = xs[static_cast<std::size_t>(cell)];
      const double y = ys[static_cast<std::size_t>(cell)];
      // Row 507 lies on the reference latitude and y grows southward, hence 507 - y: cell 0 has y
      // = 1020 and comes out near 44.995386. The comparison is exact, so regrouping the arithmetic
      // on either side may break it in the last bit.
      EXPECT_EQ(lat[i], 45.0 + (507 - y) * 8.99462786704589e-06) << c.n << " point " << i;
      EXPECT_EQ(lon[i], -80.0 + (x - 507) / (std::cos(45.0 * 0.017453292519943295) * 111177.4733520388));
    }
  }
}

}  // namespace ftc_steps_test
