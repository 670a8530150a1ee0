// Contour follow: tracing the seeded line over the whole shared grid, the
// orientation of its two halves and their publication.
//
// The trace map is the grid's inactive depth array: 1 on a cell of the line
// not taken yet, -1 elsewhere. Taking a cell erases its mark, so each cell is
// visited once; the seed keeps its mark while half A is traced, so A may
// come back to it and close the line.
#include <algorithm>
#include <cmath>

#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_ftc_internal.h"
#include "runtime/l_utils.h"

#define FTC_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace ftc_detail {

namespace {

struct Offset {
  S8 dx, dy;
};

// From the seed, the fan below it: E, SE, S, SW.
constexpr Offset kFan[4] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// From a fan cell: the next fan cell, then the cells at distance 2 from the
// seed on or below its row that touch the current cell. Offsets from the seed.
struct FanStep {
  Offset candidates[6];
  S32 count;
};
constexpr FanStep kFanSteps[4] = {
    {{{1, 1}, {2, 0}, {2, 1}}, 3},
    {{{0, 1}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}, 6},
    {{{-1, 1}, {1, 2}, {0, 2}, {-1, 2}}, 4},
    {{{0, 2}, {-1, 2}, {-2, 2}, {-2, 1}}, 4},
};

// The general step: E, S, W, N, NE, SE, SW, NW.
constexpr Offset kSteps[8] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

bool is_marked(const Grid& map, S32 x, S32 y) {
  return x >= 0 && x < MWSHMGRID_SIZE && y >= 0 && y < MWSHMGRID_SIZE && map[x][y] == 1;
}

}  // namespace

bool general_step(const Grid& map, S32 x, S32 y, S32* ps32X, S32* ps32Y) {
  for (const Offset& o : kSteps) {
    if (!is_marked(map, x + o.dx, y + o.dy)) continue;
    *ps32X = x + o.dx;
    *ps32Y = y + o.dy;
    return true;
  }
  return false;
}

namespace {

struct Half {
  S32* x;
  S32* y;
  S32& n;
};

class Tracer {
 public:
  explicit Tracer(Grid& map) : m_map(map) {}

  bool marked(S32 x, S32 y) const { return is_marked(m_map, x, y); }

  // Erases the cell's mark and appends it to the half; FALSE (nothing taken)
  // when the half is full, which the cell limit of the marking rules out.
  bool take(Half h, S32 x, S32 y) {
    if (h.n >= FTC_MAX_POINTS) return false;
    m_map[x][y] = -1;
    h.x[h.n] = x;
    h.y[h.n] = y;
    ++h.n;
    return true;
  }

  // The general step from (x, y) until no marked neighbour is left.
  void follow(Half h, S32 x, S32 y) {
    S32 nx = 0, ny = 0;
    while (general_step(m_map, x, y, &nx, &ny) && take(h, nx, ny)) {
      x = nx;
      y = ny;
    }
  }

  // Half A's opening from the seed (sx, sy): into the fan below the seed,
  // along the fan, and on with the general step once it leaves the fan.
  void open(Half h, S32 sx, S32 sy) {
    const Offset* pCandidates = kFan;
    S32 count = 4;
    for (;;) {
      S32 taken = -1;
      for (S32 i = 0; i < count; ++i) {
        if (marked(sx + pCandidates[i].dx, sy + pCandidates[i].dy)) {
          taken = i;
          break;
        }
      }
      if (taken < 0) return;
      const Offset o = pCandidates[taken];
      if (!take(h, sx + o.dx, sy + o.dy)) return;
      S32 fan = -1;
      for (S32 i = 0; i < 4; ++i) {
        if (kFan[i].dx == o.dx && kFan[i].dy == o.dy) fan = i;
      }
      if (fan < 0) {
        follow(h, sx + o.dx, sy + o.dy);
        return;
      }
      pCandidates = kFanSteps[fan].candidates;
      count = kFanSteps[fan].count;
    }
  }

 private:
  Grid& m_map;
};

// Marks the cells of the line in the trace map; the count of marked cells,
// or -1 when it passed the limit.
S32 mark_line(Grid& map, const Grid& cur, bool bDepth, const Banding& bd, S32 m) {
  const S16* r = MapGenerator.s16M2MRange;
  const S32 x0 = std::max<S32>(r[0], 1);
  const S32 x1 = std::min<S32>(r[1], 1022);
  const S32 y0 = std::max<S32>(r[2], 1);
  const S32 y1 = std::min<S32>(r[3], 1022);
  U_MAPGENERATOR_vClearArray(map);
  S32 marked = 0;
  for (S32 x = x0; x <= x1; ++x) {
    for (S32 y = y0; y <= y1; ++y) {
      const S16 v = cur[x][y];
      if (v == -1) continue;
      bool bOn = false;
      if (bDepth) {
        bOn = v + bd.o > 0.0 && bd.band(v) == m &&
              (bd.band(cur[x + 1][y]) > m || bd.band(cur[x - 1][y]) > m || bd.band(cur[x][y - 1]) > m ||
               bd.band(cur[x][y + 1]) > m);
      } else {
        bOn = v <= m && (cur[x + 1][y] > m || cur[x - 1][y] > m || cur[x][y - 1] > m || cur[x][y + 1] > m);
      }
      if (!bOn) continue;
      map[x][y] = 1;
      if (++marked > kMaxMarkedCells) return -1;
    }
  }
  return marked;
}

// The sideways slope of the grid across the line at the seed along the
// normal (ddx, ddy), from the samples 1 to 5 cells either side.
double gradient(const Grid& cur, S32 hx, S32 hy, double ddx, double ddy) {
  const S32 w = cur[hx][hy];
  double dNum = 0.0, dDen = 0.0;
  for (S32 k = -5; k <= 5; ++k) {
    if (k == 0) continue;
    const S32 sx = static_cast<S32>(hx + 0.5 + k * ddx);
    const S32 sy = static_cast<S32>(hy + 0.5 + k * ddy);
    if (sx < 0 || sx > 1014 || sy < 0 || sy > 1014) continue;
    const S32 v = cur[sx][sy];
    if (v < 0) continue;
    dNum += k * static_cast<double>(v - w);
    dDen += static_cast<double>(k * k);
  }
  return dDen > 0.0 ? dNum / dDen : 0.0;
}

}  // namespace

S32 publish_half(const S32* px, const S32* py, S32 n, bool bLoop, double* pdLat, double* pdLon) {
  if (n <= 10) return 0;
  const S32 e = bLoop ? n / 2 : n - 1;
  const S32 q = bLoop ? (e - 1) / 7 : e / 7;
  const S32 c = std::min(q + 1, FTC_PUBLISH_MAX_POINTS);
  S32 out = 0;
  for (S32 i = 0; i < c; ++i, ++out) U_MAPGENERATOR_vFTCGridToDeg(px[7 * i], py[7 * i], &pdLat[out], &pdLon[out]);
  if (c < FTC_PUBLISH_MAX_POINTS && 7 * (c - 1) < e) {
    U_MAPGENERATOR_vFTCGridToDeg(px[e], py[e], &pdLat[out], &pdLon[out]);
    ++out;
  }
  return out;
}

// Steps 4 to 9 of a trace on a marked trace map.
bool trace_halves(Grid& map, S32 sx, S32 sy) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  Tracer tracer(map);
  Half a{f.s32IndX_A, f.s32IndY_A, f.s32Ind_A_Index};
  Half b{f.s32IndX_B, f.s32IndY_B, f.s32Ind_B_Index};
  f.s32IndX_A[0] = sx;
  f.s32IndY_A[0] = sy;
  f.s32Ind_A_Index = 1;
  f.s32Ind_B_Index = 0;
  tracer.open(a, sx, sy);

  bool bLoop = false;
  if (tracer.marked(sx, sy)) {
    tracer.take(b, sx, sy);
    tracer.follow(b, sx, sy);
    const S32 la = f.s32Ind_A_Index - 1;
    const S32 lb = f.s32Ind_B_Index - 1;
    if (std::abs(f.s32IndX_A[la] - f.s32IndX_B[lb]) <= 2 && std::abs(f.s32IndY_A[la] - f.s32IndY_B[lb]) <= 2) {
      FTC_LOG("FTC A, B endpoints are close, merging\n");
      for (S32 i = lb; i >= 0 && f.s32Ind_A_Index < FTC_MAX_POINTS; --i) {
        f.s32IndX_A[f.s32Ind_A_Index] = f.s32IndX_B[i];
        f.s32IndY_A[f.s32Ind_A_Index] = f.s32IndY_B[i];
        ++f.s32Ind_A_Index;
      }
      bLoop = true;
    }
  } else {
    FTC_LOG("FTC, contour is closed\n");
    bLoop = true;
  }
  if (bLoop) {
    const S32 n = f.s32Ind_A_Index;
    for (S32 i = 0; i < n; ++i) {
      f.s32IndX_B[i] = f.s32IndX_A[n - 1 - i];
      f.s32IndY_B[i] = f.s32IndY_A[n - 1 - i];
    }
    f.s32Ind_B_Index = n;
  }
  return bLoop;
}

// When neither half reaches past 8 cells and B is shorter than six, the
// chord runs between the two ends.
void orientation_chord(S32* ps32Dx, S32* ps32Dy) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const S32 nA = f.s32Ind_A_Index;
  const S32 nB = f.s32Ind_B_Index;
  S32 dx = 0, dy = 0;
  if (nA > 8 && nB > 8) {
    dx = f.s32IndX_A[3] - f.s32IndX_B[3];
    dy = f.s32IndY_A[3] - f.s32IndY_B[3];
  } else if (nA > 8) {
    dx = f.s32IndX_A[5] - f.s32IndX_A[0];
    dy = f.s32IndY_A[5] - f.s32IndY_A[0];
  } else if (nB >= 6) {
    dx = f.s32IndX_B[0] - f.s32IndX_B[5];
    dy = f.s32IndY_B[0] - f.s32IndY_B[5];
  } else {
    dx = f.s32IndX_A[nA - 1] - f.s32IndX_B[nB - 1];
    dy = f.s32IndY_A[nA - 1] - f.s32IndY_B[nB - 1];
  }
  *ps32Dx = dx;
  *ps32Dy = dy;
}

}  // namespace ftc_detail

using namespace ftc_detail;

BOOLEAN U_MAPGENERATOR_bTraceFTCContour(double dContourIntervals, float fDptOffset) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const bool bDepth = f.s32ActiveTraceMode == MW_FOLLOW_CONTOUR_TRACEMODE_2D;
  Banding bd;
  if (bDepth && !make_banding(dContourIntervals, fDptOffset, &bd)) {
    FTC_LOG("FTC, contour interval %f or depth offset %f refused\n", dContourIntervals,
            static_cast<double>(fDptOffset));
    return FALSE;
  }
  const S32 sx = f.s32HitX;
  const S32 sy = f.s32HitY;
  if (sx < 0 || sx >= MWSHMGRID_SIZE || sy < 0 || sy >= MWSHMGRID_SIZE) return FALSE;
  const S32 m = f.s32FTCContourMultiplier;
  const Grid& cur = bDepth ? current_depth() : current_bt();
  Grid& map = inactive_depth();

  if (mark_line(map, cur, bDepth, bd, m) < 0) {
    FTC_LOG("exiting FTC tracing, too many pixels...\n");
    return FALSE;
  }

  const bool bLoop = trace_halves(map, sx, sy);

  const S32 nA = f.s32Ind_A_Index;
  const S32 nB = f.s32Ind_B_Index;
  FTC_LOG("FTC, pointsA: %d, points B: %d\n", static_cast<int>(nA), static_cast<int>(nB));
  S32 xMin = sx, xMax = sx, yMin = sy, yMax = sy;
  const auto extend = [&](const S32* px, const S32* py, S32 n) {
    for (S32 i = 0; i < n; ++i) {
      xMin = std::min(xMin, px[i]);
      xMax = std::max(xMax, px[i]);
      yMin = std::min(yMin, py[i]);
      yMax = std::max(yMax, py[i]);
    }
  };
  extend(f.s32IndX_A, f.s32IndY_A, nA);
  extend(f.s32IndX_B, f.s32IndY_B, nB);
  FTC_LOG("FTC, contour coverage X: %d, Y: %d\n", static_cast<int>(xMax - xMin), static_cast<int>(yMax - yMin));
  if (xMax - xMin <= 8 && yMax - yMin <= 8) {
    FTC_LOG("FTC, contour coverage too small!\n");
    f.bFTCDataValid = FALSE;
    FTC_LOG("FTC done.\n");
    return FALSE;
  }

  f.bFTCDataValid = TRUE;
  MWShmFTCResult.dFTCRouteOffsetm = 0.0;
  MWShmFTCResult.bFTCRouteHasOffset = FALSE;
  f.dFTCContourDpt = bDepth ? m * 0.0125 * (dContourIntervals * 80.0) : m * 0.1;
  MWShmFTCResult.dFTCContourDeptm = f.dFTCContourDpt;
  f.bFTCIsLoop = bLoop ? TRUE : FALSE;

  // The chord along the line near the seed, and its normal.
  S32 dx = 0, dy = 0;
  orientation_chord(&dx, &dy);
  const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  const double ddx = len > 0.0 ? -dy / len : 0.0;
  const double ddy = len > 0.0 ? dx / len : 0.0;
  FTC_LOG("FTC, grdient, ddx: %f, ddy: %f, s32dx1: %d, s32dy1: %d\n", ddx, ddy, static_cast<int>(-dy),
          static_cast<int>(dx));

  const double dGrad = gradient(cur, sx, sy, ddx, ddy);
  f.s32FTCDirection = dGrad >= 0.0 ? 1 : -1;
  FTC_LOG("FTC, s32FTCDirection: %d, dGrad: %f\n", static_cast<int>(f.s32FTCDirection), dGrad);
  if (f.s32FTCDirection == -1) {
    FTC_LOG("FTC, gradient negative, flipping buffer!\n");
    const S32 n = std::max(nA, nB);
    std::swap_ranges(f.s32IndX_A, f.s32IndX_A + n, f.s32IndX_B);
    std::swap_ranges(f.s32IndY_A, f.s32IndY_A + n, f.s32IndY_B);
    std::swap(f.s32Ind_A_Index, f.s32Ind_B_Index);
    f.s32FTCDirection = 1;
  }

  f.dFTCRefLat = MapGenerator.dMapCenterLat;
  f.dFTCRefLong = MapGenerator.dMapCenterLong;
  f.s32FTCSideSelected = -1;

  MWShmFTCResult_Struct& res = MWShmFTCResult;
  res.s32FTCStatus = MW_FOLLOW_CONTOUR_QUERY_RESULT;
  res.s32FTCPointsA = publish_half(f.s32IndX_A, f.s32IndY_A, f.s32Ind_A_Index, bLoop, res.dLatA, res.dLonA);
  log_me("point find %d, %d\n", static_cast<int>(f.s32Ind_A_Index), static_cast<int>(f.s32Ind_B_Index));
  res.s32FTCPointsB = publish_half(f.s32IndX_B, f.s32IndY_B, f.s32Ind_B_Index, bLoop, res.dLatB, res.dLonB);
  res.s32FTCPointsHL = 0;
  FTC_LOG("FTC shm updated, contour depth: %f, shmPointsA: %d, shmPointsB: %d\n", f.dFTCContourDpt,
          static_cast<int>(res.s32FTCPointsA), static_cast<int>(res.s32FTCPointsB));
  FTC_LOG("FTC done.\n");
  return TRUE;
}
