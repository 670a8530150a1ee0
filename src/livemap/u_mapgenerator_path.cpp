// The contour path operations: smoothing with headings, loop removal and
// decimation, each in place on the caller's arrays.
#include <cmath>

#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_path.h"
#include "runtime/l_utils.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kCrossTolerance = 0.01;

// The direction of (dx, dy) in degrees from +x towards +y; a step along +x
// is 360, and a zero step counts as 270.
double heading_of(double dx, double dy) {
  if (dx == 0.0) return dy > 0.0 ? 90.0 : 270.0;
  const double a = std::atan(std::fabs(dy / dx)) * kDegreesPerRadian;
  if (dx > 0.0) return dy > 0.0 ? a : 360.0 - a;
  return dy > 0.0 ? 180.0 - a : 180.0 + a;
}

// Forward then backward first-order pass over one coordinate.
void smooth_axis(double* v, S32 n, double dStartSeed, double dEndSeed) {
  constexpr double da1 = 0.7;
  constexpr double db0 = 1.0 - da1;
  double state = dStartSeed;
  for (S32 i = 0; i < n; ++i) {
    v[i] = db0 * v[i] + da1 * state;
    state = v[i];
  }
  state = db0 * dEndSeed + da1 * v[n - 1];
  for (S32 i = n - 1; i >= 0; --i) {
    v[i] = db0 * v[i] + da1 * state;
    state = v[i];
  }
}

// A value truncated toward zero to a whole number, kept in double so that a
// huge or undefined value cannot overflow an integer (NaN stays NaN and
// fails every comparison).
double whole(double v) { return std::trunc(v); }

bool strictly_within(double v, double a, double b) {
  return std::fmin(a, b) - kCrossTolerance < v && v < std::fmax(a, b) + kCrossTolerance;
}

// Moves points from..n-1 down to start at index to.
void move_down(double* x, double* y, S32* ps32Index, S32 from, S32 to, S32 n) {
  for (S32 s = from, t = to; s < n; ++s, ++t) {
    x[t] = x[s];
    y[t] = y[s];
    if (ps32Index) ps32Index[t] = ps32Index[s];
  }
}

// Loop removal; ps32Index (may be null) follows every moved point.
void remove_loops(double* x, double* y, S32* ps32Index, S32* ps32Data, S32 s32Range, const char* pName) {
  S32 n = *ps32Data;
  log_me("[%d]%s: s32Data in: %d\n", __LINE__, pName, n);
  if (n > 4) {
    S64 w = s32Range;
    for (S32 k = 2; k <= n - 2; ++k, ++w) {
      const double xA0 = x[k - 2], yA0 = y[k - 2], xA1 = x[k - 1], yA1 = y[k - 1];
      for (S32 j = (w < n - 1 ? w : n - 1); j >= k + 1; --j) {
        const double xB0 = x[j - 1], yB0 = y[j - 1], xB1 = x[j], yB1 = y[j];
        const double d = (xA0 - xA1) * (yB0 - yB1) - (yA0 - yA1) * (xB0 - xB1);
        if (whole(d) == 0.0) continue;  // parallel, or too close to it to trust the crossing
        const double a = xA0 * yA1 - yA0 * xA1;
        const double b = xB0 * yB1 - yB0 * xB1;
        const double px = (a * (xB0 - xB1) - (xA0 - xA1) * b) / d;
        const double py = (a * (yB0 - yB1) - (yA0 - yA1) * b) / d;
        if (!(strictly_within(px, xA0, xA1) && strictly_within(py, yA0, yA1) && strictly_within(px, xB0, xB1) &&
              strictly_within(py, yB0, yB1)))
          continue;
        log_me("[%d]%s: Loop, i: %d, j: %d\n", __LINE__, pName, k - 2, j);
        x[k - 1] = px;
        y[k - 1] = py;
        move_down(x, y, ps32Index, j, k, n);
        n -= j - k;
        break;
      }
    }
  }
  *ps32Data = n;
  log_me("[%d]%s: Loop, s32Data out: %d\n", __LINE__, pName, n);
}

// TRUE when the chord from point l to point k may replace the points
// between them.
bool chord_holds(const double* x, const double* y, S32 l, S32 k, double dMaxDist, double dMaxXTrackError) {
  const double dx = x[k] - x[l];
  const double dy = y[k] - y[l];
  const double ds = std::sqrt(dx * dx + dy * dy);
  if (ds > dMaxDist) return false;
  for (S32 m = l + 1; m < k; ++m) {
    const double e = (y[m] - y[l]) * dx / ds - (x[m] - x[l]) * dy / ds;
    if (std::fabs(whole(e)) > dMaxXTrackError) return false;
  }
  return true;
}

void decimate(double* x, double* y, S32* ps32Index, S32* ps32Data, double dMaxDist, double dMaxXTrackError,
              const char* pName) {
  S32 n = *ps32Data;
  log_me("[%d]%s: s32Data in: %d\n", __LINE__, pName, n);
  if (n > 4) {
    S32 s32LastGoodPoint = 0;
    S32 k = 2;
    while (k < n) {
      if (chord_holds(x, y, s32LastGoodPoint, k, dMaxDist, dMaxXTrackError)) {
        if (k == n - 1) {
          move_down(x, y, ps32Index, n - 1, s32LastGoodPoint + 1, n);
          n = s32LastGoodPoint + 2;
          break;
        }
        ++k;
        continue;
      }
      // Point k - 1 stays: the points between it and the last good one go.
      move_down(x, y, ps32Index, k - 1, s32LastGoodPoint + 1, n);
      n -= k - 2 - s32LastGoodPoint;
      ++s32LastGoodPoint;
      k = s32LastGoodPoint + 2;
    }
  }
  *ps32Data = n;
  log_me("[%d]%s: s32Data out: %d\n", __LINE__, pName, n);
}

}  // namespace

void U_MAPGENERATOR_vSmoothAndGetHeading(double* pdIndX, double* pdIndY, double* pdHeading, S32 s32Data) {
  const S32 n = s32Data;
  if (n < 3) return;  // the end differences reach two points in from each end
  const bool bLoop = MapGenerator_FTCData.bFTCIsLoop;
  double* const axes[2] = {pdIndX, pdIndY};
  for (double* v : axes) {
    // Seeds from the points before smoothing: the neighbours across the
    // joint of a loop, or two steps extrapolated beyond each open end.
    const double dStart = bLoop ? v[n - 2] : v[0] + 2.0 * (v[0] - v[1]);
    const double dEnd = bLoop ? v[1] : v[n - 1] + 2.0 * (v[n - 1] - v[n - 2]);
    smooth_axis(v, n, dStart, dEnd);
  }
  for (S32 i = 0; i < n; ++i) {
    S32 before = i - 1, after = i + 1;
    if (i == 0) {
      before = bLoop ? n - 1 : 0;
      after = bLoop ? 1 : 2;
    } else if (i == n - 1) {
      before = bLoop ? n - 2 : n - 3;
      after = bLoop ? 0 : n - 1;
    }
    pdHeading[i] = heading_of(pdIndX[after] - pdIndX[before], pdIndY[after] - pdIndY[before]);
  }
}

void U_MAPGENERATOR_vRemoveLoops(double* pdIndX, double* pdIndY, S32* s32DataIn, S32 s32MaxDeLoopRange) {
  remove_loops(pdIndX, pdIndY, nullptr, s32DataIn, s32MaxDeLoopRange, __func__);
}

void U_MAPGENERATOR_vRemoveLoopsExt(double* pdIndX, double* pdIndY, S32* ps32InxIndex, S32* ps32DataIn,
                                    S32 s32MaxDeLoopRange) {
  remove_loops(pdIndX, pdIndY, ps32InxIndex, ps32DataIn, s32MaxDeLoopRange, __func__);
}

void U_MAPGENERATOR_vDecimateRoute(double* pdIndX, double* pdIndY, S32* ps32DataIn, double dMaxDist,
                                   double dMaxXTrackError) {
  decimate(pdIndX, pdIndY, nullptr, ps32DataIn, dMaxDist, dMaxXTrackError, __func__);
}

void U_MAPGENERATOR_vDecimateRouteExt(double* pdIndX, double* pdIndY, S32* ps32InxIndex, S32* ps32DataIn,
                                      double dMaxDist, double dMaxXTrackError) {
  decimate(pdIndX, pdIndY, ps32InxIndex, ps32DataIn, dMaxDist, dMaxXTrackError, __func__);
}
