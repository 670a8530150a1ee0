// Serving a followed contour: the next stretch of the processed path ahead of
// the boat, the traced cell behind a point of that path, and the shallowest
// gridded depth under the path.
//
// All three read the tracer's data as the last trace and path update left it
// and keep nothing of their own; they run in the requester's thread. The
// minimum-depth query holds RES_MWL_BUFFER while it reads the shared grid,
// because the live-mapping task switches and clears the depth arrays.
#include <algorithm>
#include <cmath>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

#define MG_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

constexpr double kMetresPerDegree = 111177.4733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kHalfMap = 507.0;
constexpr S32 kOpenStretch = 60;  // points of one stretch of an open path

// The processed path's count as the arrays can hold it.
S32 path_count() { return std::clamp(MapGenerator_FTCData.s32Ind_D_Index, S32{0}, FTC_MAX_POINTS); }

struct Nearest {
  double dX = 0.0;  // the position in tracer coordinates
  double dY = 0.0;
  double dDist = 0.0;
  S32 s32Index = 0;
};

// The processed point nearest to (dLat, dLong); ties go to the lower index,
// and a path of one point or none gives index 0.
Nearest nearest_processed_point(double dLat, double dLong) {
  const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  Nearest r;
  r.dX = kHalfMap + (dLong - d.dFTCRefLong) * kMetresPerDegree * std::cos(d.dFTCRefLat * kRadiansPerDegree);
  r.dY = kHalfMap + (d.dFTCRefLat - dLat) * kMetresPerDegree;
  const S32 n = path_count();
  for (S32 i = 0; i < n; ++i) {
    const double dDist = std::sqrt((r.dY - d.dIndY[i]) * (r.dY - d.dIndY[i]) + (r.dX - d.dIndX[i]) * (r.dX - d.dIndX[i]));
    if (i == 0 || dDist < r.dDist) {
      r.dDist = dDist;
      r.s32Index = i;
    }
  }
  return r;
}

// The stretch in the order it is published: runs of path indices.
struct Stretch {
  S32 s32Count = 0;
  S32 s32Index[kOpenStretch + 2] = {};
  void run(S32 s32From, S32 s32To) {
    const S32 step = s32From <= s32To ? 1 : -1;
    for (S32 i = s32From;; i += step) {
      s32Index[s32Count++] = i;
      if (i == s32To) break;
    }
  }
};

Stretch open_stretch(S32 n, S32 m, bool bReverse) {
  Stretch s;
  if (!bReverse) {
    const S32 s32Data = std::min(kOpenStretch, n - m);
    if (s32Data > 0) s.run(m, m + s32Data - 1);
  } else {
    s.run(m, std::max(m - (kOpenStretch - 1), 0));
  }
  return s;
}

Stretch loop_stretch(S32 n, S32 m, bool bReverse) {
  const S32 s32DataMaxIfLoop = std::min((n + 1) / 2, kOpenStretch);
  Stretch s;
  if (!bReverse) {
    const S32 s32Data = std::min(s32DataMaxIfLoop, n - m);
    if (s32Data > 0) s.run(m, m + s32Data - 1);
    if (s32Data < s32DataMaxIfLoop) {
      const S32 s32Data2 = s32DataMaxIfLoop - s32Data;
      MG_LOG("second lap, s32Data: %d, s32Data2: %d\n", s32Data, s32Data2);
      // Point 0 closes the loop on the last point: the lap goes on from 1.
      s.run(1, s32Data2);
    }
  } else {
    // Away from the start the stretch reaches one point further back than
    // the limit, so it has s32DataMaxIfLoop + 2 points.
    const S32 s32First = std::max(m - s32DataMaxIfLoop - 1, 0);
    const S32 s32Data = m + 1 - s32First;
    s.run(m, s32First);
    if (s32Data < s32DataMaxIfLoop) {
      const S32 s32Data2 = s32DataMaxIfLoop - s32Data;
      MG_LOG("second lap, s32Data: %d, s32Data2: %d\n", s32Data, s32Data2);
      s.run(n - 2, n - 1 - s32Data2);
    }
  }
  return s;
}

// The nearest processed point's index, as the traced-point lookup uses it.
inline S32 U_MAPGENERATOR_s32FindOriginalIndex(double dLat, double dLong) {
  return nearest_processed_point(dLat, dLong).s32Index;
}

}  // namespace

BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double dLat, double dLong, S32 s32Direction) {
  const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  MWShmFTCResult_Struct& res = MWShmFTCResult;
  const bool bReverse =
      (d.s32FTCSideSelected == 1 && s32Direction < 0) || (d.s32FTCSideSelected == 2 && s32Direction > 0);
  if (bReverse) MG_LOG("reverse!\n");
  res.s32FTCStatus = MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT;

  const Nearest near = nearest_processed_point(dLat, dLong);
  MG_LOG("index X: %f, Y: %f, dDistMin: %f, s32IndMin: %d\n", near.dX, near.dY, near.dDist, near.s32Index);
  const S32 n = path_count();
  const S32 m = near.s32Index;

  Stretch s;
  const bool bAtEnd = bReverse ? m == 0 : m == n - 1;
  if (!d.bFTCIsLoop) {
    if (bAtEnd) {
      res.s32FTCPointsA = 0;
      res.s32FTCPointsB = 0;
      MG_LOG("no data left\n");
      return TRUE;
    }
    s = open_stretch(n, m, bReverse);
  } else if (n > 0) {
    // An empty loop has no point to hand out, not even point 0.
    s = loop_stretch(n, m, bReverse);
  }

  const bool bSideA = d.s32FTCSideSelected == 1;
  double* pdLat = bSideA ? res.dLatA : res.dLatB;
  double* pdLon = bSideA ? res.dLonA : res.dLonB;
  for (S32 k = 0; k < s.s32Count; ++k) {
    const S32 i = s.s32Index[k];
    U_MAPGENERATOR_vFTCGridToDeg(d.dIndX[i], d.dIndY[i], &pdLat[k], &pdLon[k]);
  }
  res.s32FTCPointsA = bSideA ? s.s32Count : 0;
  res.s32FTCPointsB = bSideA ? 0 : s.s32Count;
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double dNewPointLat, double dNewPointLon, double* dOriginalPointLat,
                                         double* dOriginalPointLong) {
  const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  const S32 m = U_MAPGENERATOR_s32FindOriginalIndex(dNewPointLat, dNewPointLon);
  const S32* pX = nullptr;
  const S32* pY = nullptr;
  S32 s32SideCount = 0;
  if (d.s32FTCSideSelected == 1) {
    pX = d.s32IndX_A;
    pY = d.s32IndY_A;
    s32SideCount = d.s32Ind_A_Index;
  } else if (d.s32FTCSideSelected == 2) {
    pX = d.s32IndX_B;
    pY = d.s32IndY_B;
    s32SideCount = d.s32Ind_B_Index;
  } else {
    return FALSE;
  }
  s32SideCount = std::min(s32SideCount, FTC_MAX_POINTS);
  if (s32SideCount <= 0) return FALSE;
  const S32 o = d.s32IndIndex[m < s32SideCount ? m : 0];
  // The index map is left by the last segment update; after a new trace or
  // a contour update it may point past the half's cells.
  if (o < 0 || o >= s32SideCount) return FALSE;
  U_MAPGENERATOR_vFTCGridToDeg(pX[o], pY[o], dOriginalPointLat, dOriginalPointLong);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bGetFtcMinimumDepth(double* pdMinDepth) {
  const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  *pdMinDepth = 0.0;
  const S32 n = path_count();
  S32 s32Min = 0;
  bool bFound = false;
  {
    const MutexGuard lock(RES_MWL_BUFFER);
    const S16(*pDepth)[MWSHMGRID_SIZE] = MWShmGrid.s32CurrentArray == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
    for (S32 i = 0; i < n; ++i) {
      const double dX = d.dIndX[i] + 0.5;
      const double dY = d.dIndY[i] + 0.5;
      // Cells 1 … 1022 in both directions: the truncated value lies there
      // exactly when the sum does in [1, 1023) (a NaN lies nowhere).
      if (!(dX >= 1.0 && dX < MWSHMGRID_SIZE - 1.0 && dY >= 1.0 && dY < MWSHMGRID_SIZE - 1.0)) continue;
      const S16 v = pDepth[static_cast<S32>(dX)][static_cast<S32>(dY)];
      if (v <= 0) continue;
      if (!bFound || v < s32Min) s32Min = v;
      bFound = true;
    }
  }
  if (!bFound) return FALSE;
  *pdMinDepth = s32Min * 0.0125;
  return TRUE;
}
