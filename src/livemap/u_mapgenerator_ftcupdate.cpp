// The contour-follow tracer's offset paths: the segment update and the
// contour update turn the followed half of the last trace into a path at a
// sideways offset, publish its first stretch and highlight the traced line.
#include <algorithm>
#include <cmath>

#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_path.h"
#include "runtime/l_utils.h"

#define FTC_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

constexpr S32 kCapacity = FTC_MAX_POINTS;
constexpr S32 kPublished = FTC_RESULT_POINTS;
constexpr S32 kStretchMax = FTC_PUBLISH_MAX_POINTS;
constexpr S32 kHighlightMax = 1024;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kRouteMaxDist = 8.0;
constexpr double kRouteMaxXTrackError = 1.0;
constexpr double kHighlightMaxDist = 25.0;

// One traced half: its cells and their count, held within the arrays.
struct Half {
  const S32* x;
  const S32* y;
  S32 n;
};

Half half_of(bool bA) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const S32 n = std::clamp(bA ? f.s32Ind_A_Index : f.s32Ind_B_Index, 0, kCapacity);
  return bA ? Half{f.s32IndX_A, f.s32IndY_A, n} : Half{f.s32IndX_B, f.s32IndY_B, n};
}

// The whole metres of an offset, kept in double so that no offset can
// overflow an integer; a path moves only when they are not zero.
double whole_metres(double dOffsetm) { return std::trunc(dOffsetm); }
bool shifts(S32 n, double t) { return n > 10 && std::fabs(t) > 0.1; }

// The look-ahead of the loop removal: a third of the path, or four times the
// whole metres of the offset when that is more, but never past half the path.
S32 deloop_window(S32 n, double t) {
  const double r = std::min(std::max(static_cast<double>(n / 3), 4.0 * std::fabs(t)), static_cast<double>(n / 2));
  return static_cast<S32>(r);
}

// The sideways offset of a half: the deeper side lies to the right of A and
// to the left of B (as the tracer orients them).
double signed_offset(bool bFollowedHalf, double dOffsetm) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const bool bSelectedB = f.s32FTCSideSelected == 2;
  const bool bNegative = (bFollowedHalf ? bSelectedB : !bSelectedB) && f.s32FTCDirection != 0;
  return bNegative ? -dOffsetm : dOffsetm;
}

// Smooths the path, then moves each point d to the right of its heading.
void shift_path(double* x, double* y, S32 n, double d) {
  double* const h = MapGenerator_FTCData.dHeading;
  U_MAPGENERATOR_vSmoothAndGetHeading(x, y, h, n);
  for (S32 i = 0; i < n; ++i) {
    const double a = (h[i] + 90.0) * kRadiansPerDegree;
    x[i] += std::cos(a) * d;
    y[i] += std::sin(a) * d;
  }
}

// Points published at once: the whole path, or half a loop, at most 60.
S32 stretch_length(S32 n) {
  const S32 m = MapGenerator_FTCData.bFTCIsLoop ? (n + 1) / 2 : n;
  return std::min(m, kStretchMax);
}

// The stretch goes to the arrays of the followed half; the other count is 0.
void publish_stretch(S32 s32First, S32 s32Count, bool bReversed) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  MWShmFTCResult_Struct& r = MWShmFTCResult;
  const bool bA = f.s32FTCSideSelected == 1;
  double* const lat = bA ? r.dLatA : r.dLatB;
  double* const lon = bA ? r.dLonA : r.dLonB;
  for (S32 i = 0; i < s32Count; ++i) {
    const S32 e = bReversed ? s32Count - 1 - i : i;
    U_MAPGENERATOR_vFTCGridToDeg(f.dIndX[s32First + i], f.dIndY[s32First + i], &lat[e], &lon[e]);
  }
  r.s32FTCPointsA = bA ? s32Count : 0;
  r.s32FTCPointsB = bA ? 0 : s32Count;
}

// Appends traced cells to the highlight path, in order or reversed.
void append_highlight(const Half& h, bool bReversed) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  for (S32 i = 0; i < h.n && f.s32Ind_T_Index < kCapacity; ++i) {
    const S32 c = bReversed ? h.n - 1 - i : i;
    f.dIndX_T[f.s32Ind_T_Index] = h.x[c];
    f.dIndY_T[f.s32Ind_T_Index] = h.y[c];
    ++f.s32Ind_T_Index;
  }
}

// Thins the highlight with growing tolerances until at most 1024 points
// remain, then publishes it: at most as many points as the result holds,
// evenly sampled over the thinned highlight, its two ends always among them.
void publish_highlight(const char* pFunc) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  MWShmFTCResult_Struct& r = MWShmFTCResult;
  const S32 s32Data0 = f.s32Ind_T_Index;
  double dXTEMax = 0.5;
  U_MAPGENERATOR_vDecimateRoute(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, kHighlightMaxDist, dXTEMax);
  for (const double dNext : {1.0, 2.0, 4.0}) {
    if (f.s32Ind_T_Index <= kHighlightMax) break;
    dXTEMax = dNext;
    U_MAPGENERATOR_vDecimateRoute(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, kHighlightMaxDist, dXTEMax);
  }
  const S32 s32DataD = std::clamp(f.s32Ind_T_Index, 0, kHighlightMax);
  log_me("[%d]%s: FTC HL data, s32Data0: %d, s32DataD: %d, dXTEMax: %f\n", __LINE__, pFunc, s32Data0, s32DataD,
         dXTEMax);
  const S32 s32Out = std::min(s32DataD, kPublished);
  for (S32 i = 0; i < s32Out; ++i) {
    const S32 src =
        s32DataD <= kPublished ? i : static_cast<S32>(static_cast<S64>(i) * (s32DataD - 1) / (kPublished - 1));
    U_MAPGENERATOR_vFTCGridToDeg(f.dIndX_T[src], f.dIndY_T[src], &r.dLatHL[i], &r.dLonHL[i]);
  }
  r.s32FTCPointsHL = s32Out;
}

}  // namespace

BOOLEAN U_MAPGENERATOR_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  MWShmFTCResult_Struct& r = MWShmFTCResult;
  f.s32FTCSideSelected = s32Section;
  r.s32FTCStatus = MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT;
  f.s32Ind_D_Index = 0;
  f.s32IndIndex_Index = 0;

  const Half h = half_of(s32Section == 1);
  for (S32 i = 0; i < h.n; ++i) {
    f.dIndX[i] = h.x[i];
    f.dIndY[i] = h.y[i];
    f.s32IndIndex[i] = i;
  }
  f.s32IndIndex_Index = f.s32Ind_D_Index = h.n;

  const double t = whole_metres(dOffsetm);
  const S32 s32MaxDeLoopRange = deloop_window(h.n, t);
  FTC_LOG("FTC, s32MaxDeLoopRange: %d\n", s32MaxDeLoopRange);
  if (shifts(h.n, t)) {
    const double d = signed_offset(true, dOffsetm);
    FTC_LOG("OffsetRoute %f\n", d);
    shift_path(f.dIndX, f.dIndY, h.n, d);
    U_MAPGENERATOR_vRemoveLoopsExt(f.dIndX, f.dIndY, f.s32IndIndex, &f.s32Ind_D_Index, s32MaxDeLoopRange);
    r.dFTCRouteOffsetm = d;
    r.bFTCRouteHasOffset = TRUE;
  } else {
    r.bFTCRouteHasOffset = FALSE;
    r.dFTCRouteOffsetm = 0.0;
  }
  U_MAPGENERATOR_vDecimateRouteExt(f.dIndX, f.dIndY, f.s32IndIndex, &f.s32Ind_D_Index, kRouteMaxDist,
                                   kRouteMaxXTrackError);

  FTC_LOG("s32FTCSideSelected %d\n", f.s32FTCSideSelected);
  const S32 m = stretch_length(f.s32Ind_D_Index);
  publish_stretch(0, m, s32Direction < 0);

  // The highlight runs from the seed to the traced cell of the first point
  // not published; when the whole path went out, over the whole half.
  r.s32FTCPointsHL = 0;
  f.s32Ind_T_Index = 0;
  const S32 k = m < f.s32Ind_D_Index ? std::clamp(f.s32IndIndex[m], 0, h.n) : h.n;
  append_highlight(Half{h.x, h.y, k}, false);
  publish_highlight(__func__);

  FTC_LOG("side: %d\n", s32Section);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  MWShmFTCResult_Struct& r = MWShmFTCResult;
  if (!bOffsetChange) f.s32FTCSideSelected = s32Section;
  const bool bFollowA = f.s32FTCSideSelected == 1;
  const Half followed = half_of(bFollowA);
  const Half other = half_of(!bFollowA);
  r.s32FTCStatus = MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT;
  f.s32Ind_D_Index = 0;

  for (S32 i = 0; i < followed.n; ++i) {
    f.dIndX[i] = followed.x[i];
    f.dIndY[i] = followed.y[i];
  }
  f.s32Ind_D_Index = followed.n;

  const double t = whole_metres(dOffsetm);
  const S32 s32MaxDeLoopRange = deloop_window(followed.n, t);
  FTC_LOG("FTC, s32MaxDeLoopRange: %d\n", s32MaxDeLoopRange);
  if (shifts(followed.n, t)) {
    const double d = signed_offset(true, dOffsetm);
    shift_path(f.dIndX, f.dIndY, followed.n, d);
    U_MAPGENERATOR_vRemoveLoops(f.dIndX, f.dIndY, &f.s32Ind_D_Index, s32MaxDeLoopRange);
    r.dFTCRouteOffsetm = d;
    r.bFTCRouteHasOffset = TRUE;
  } else {
    r.bFTCRouteHasOffset = FALSE;
    r.dFTCRouteOffsetm = 0.0;
  }
  U_MAPGENERATOR_vDecimateRoute(f.dIndX, f.dIndY, &f.s32Ind_D_Index, kRouteMaxDist, kRouteMaxXTrackError);
  const S32 nD = f.s32Ind_D_Index;

  // An open line: the other half, processed the same way, goes reversed in
  // front, so that the path runs from its far end through the seed.
  S32 nO = 0;
  if (!f.bFTCIsLoop) {
    f.s32Ind_T_Index = 0;
    append_highlight(other, false);
    if (shifts(f.s32Ind_T_Index, t)) {
      shift_path(f.dIndX_T, f.dIndY_T, f.s32Ind_T_Index, signed_offset(false, dOffsetm));
      U_MAPGENERATOR_vRemoveLoops(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, s32MaxDeLoopRange);
    }
    U_MAPGENERATOR_vDecimateRoute(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, kRouteMaxDist, kRouteMaxXTrackError);
    nO = std::min(f.s32Ind_T_Index, kCapacity - nD);
    std::copy_backward(f.dIndX, f.dIndX + nD, f.dIndX + nD + nO);
    std::copy_backward(f.dIndY, f.dIndY + nD, f.dIndY + nD + nO);
    for (S32 i = 0; i < nO; ++i) {
      f.dIndX[i] = f.dIndX_T[nO - 1 - i];
      f.dIndY[i] = f.dIndY_T[nO - 1 - i];
    }
    f.s32Ind_D_Index = nD + nO;
    log_me("[%d%s: FTC, merge processed arrays, total: %d, inserted points: %d\n", __LINE__, __func__, nD + nO, nO);
  }

  FTC_LOG("s32FTCSideSelected %d\n", f.s32FTCSideSelected);
  publish_stretch(nO, stretch_length(nD), false);

  // A new offset alone keeps the highlight already published.
  if (!bOffsetChange) {
    f.s32Ind_T_Index = 0;
    if (!f.bFTCIsLoop) append_highlight(other, true);
    append_highlight(followed, false);
    publish_highlight(__func__);
  }

  FTC_LOG("side: %d\n", s32Section);
  return TRUE;
}
