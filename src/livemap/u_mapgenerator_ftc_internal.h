// The contour-follow tracer's constants, search tables and cell helpers, for
// the module's files and its tests.
#pragma once

#include <array>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_ftc.h"

namespace ftc_detail {

inline constexpr double kMetresPerDegree = 111177.4733520388;  // a sphere of 6370000 m
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kDegLatPerMetre = 8.99462786704589e-06;
inline constexpr S32 kCentreCell = 507;
// Half A holds the seed twice when it comes back to it, so a line of n marked
// cells can fill n + 1 entries: the trace gives up above one less than the
// capacity.
inline constexpr S32 kMaxMarkedCells = FTC_MAX_POINTS - 1;

// A ring of Chebyshev radius R around the cursor: from (-R, 0) with growing y
// to (-R, R), growing x to (R, R), falling y to (R, -R), falling x to (-R, -R)
// and growing y back to (-R, -1); 8R offsets.
template <S32 R>
struct Ring {
  std::array<S8, 8 * R> x{};
  std::array<S8, 8 * R> y{};
};

template <S32 R>
constexpr Ring<R> make_ring() {
  Ring<R> t{};
  std::size_t i = 0;
  const auto add = [&](S32 x, S32 y) {
    t.x[i] = static_cast<S8>(x);
    t.y[i] = static_cast<S8>(y);
    ++i;
  };
  for (S32 y = 0; y <= R; ++y) add(-R, y);
  for (S32 x = -R + 1; x <= R; ++x) add(x, R);
  for (S32 y = R - 1; y >= -R; --y) add(R, y);
  for (S32 x = R - 1; x >= -R; --x) add(x, -R);
  for (S32 y = -R + 1; y <= -1; ++y) add(-R, y);
  return t;
}

inline constexpr Ring<3> kRing3 = make_ring<3>();
inline constexpr Ring<4> kRing4 = make_ring<4>();
inline constexpr Ring<5> kRing5 = make_ring<5>();
inline constexpr std::array<S8, 24> xoff3 = kRing3.x;
inline constexpr std::array<S8, 24> yoff3 = kRing3.y;
inline constexpr std::array<S8, 32> xoff4 = kRing4.x;
inline constexpr std::array<S8, 32> yoff4 = kRing4.y;
inline constexpr std::array<S8, 40> xoff5 = kRing5.x;
inline constexpr std::array<S8, 40> yoff5 = kRing5.y;
static_assert(xoff3[0] == -3 && yoff3[0] == 0 && xoff3[3] == -3 && yoff3[3] == 3);
static_assert(xoff3[23] == -3 && yoff3[23] == -1 && xoff3[9] == 3 && yoff3[9] == 3);
static_assert(xoff4[12] == 4 && yoff4[12] == 4 && xoff4[20] == 4 && yoff4[20] == -4);
static_assert(xoff5[35] == -5 && yoff5[35] == -5 && xoff5[39] == -5 && yoff5[39] == -1);

// The depth seed's 121 offsets: the tile sequence's 25 (the 5 × 5 spiral),
// then the rings of radius 3, 4 and 5.
inline constexpr S32 kSearchOffsets = MAPGENERATOR_TILES + 24 + 32 + 40;
void search_offset(S32 s32Index, S32* ps32Dx, S32* ps32Dy);

// The cell under a position: x = trunc(507.5 + Δlon · k · cos(centre lat)),
// y = trunc(507.5 + Δlat · k) around the map centre. A position far off the
// map (or not a number) gives a cell far outside it.
void cursor_cell(double dLat, double dLong, S32* ps32X, S32* ps32Y);

// TRUE when the cell lies in the covered cells of the current map.
bool in_map_range(S32 x, S32 y);

// Depth bands of one interval and offset: band(v) = trunc((v + o) · r) with
// o = D · 80 in single precision and r = 1 / (I · 80).
struct Banding {
  double o = 0.0;
  double r = 0.0;
  S32 band(S16 v) const;
};
// FALSE when the interval is not a positive number or the offset not finite.
bool make_banding(double dContourIntervals, float fDptOffset, Banding* pBanding);

using Grid = S16[MWSHMGRID_SIZE][MWSHMGRID_SIZE];
// The current arrays of the shared grid and the inactive depth array.
Grid& current_depth();
Grid& current_bt();
Grid& inactive_depth();

// The trace's steps, for the tests.
// The general step's choice from (x, y): the first marked of E, S, W, N, NE,
// SE, SW, NW. FALSE when none is marked.
bool general_step(const Grid& map, S32 x, S32 y, S32* ps32X, S32* ps32Y);
// Traces both halves from the seed (sx, sy) on a marked trace map into
// MapGenerator_FTCData (opening, general step, merge of near ends, B as A
// reversed on a closed line). TRUE when the line is closed.
bool trace_halves(Grid& map, S32 sx, S32 sy);
// The orientation chord of the halves in MapGenerator_FTCData.
void orientation_chord(S32* ps32Dx, S32* ps32Dy);
// One half as published: n <= 10 cells give no point; otherwise the cells
// 0, 7, 14, … up to the end cell e (n / 2 on a loop, n - 1 on an open line),
// at most 60, and e itself when there is room and it was not reached.
// Returns the count of points written.
S32 publish_half(const S32* px, const S32* py, S32 n, bool bLoop, double* pdLat, double* pdLon);

}  // namespace ftc_detail
