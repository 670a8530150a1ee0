// Contour follow on the live map: find a line of equal depth (or the edge of
// a bottom-type class) near a position, trace it over the whole shared grid
// in two halves from a seed cell, orient the halves so that deeper water (the
// higher bottom-type value) lies to the right of half A, and publish both as
// latitude and longitude points in MWShmFTCResult. Offset paths, their
// stretches and the path post-processing work on the same data.
//
// Grid coordinates: cell (x, y), x east, y south, 1 m per cell, cell
// (507, 507) on the map centre.
//
// Threads: everything here runs in the requester's thread (nothing in the unit
// calls these functions yet). A request holds RES_MWL_BUFFER from its seeding
// to its publication, because the trace map is the grid's inactive depth array,
// which the grid writer switches to and clears.
#pragma once

#include "runtime/types.h"

inline constexpr S32 FTC_MAX_POINTS = 8192;       // capacity of every path array
inline constexpr S32 FTC_RESULT_POINTS = 120;     // capacity of each published array
inline constexpr S32 FTC_PUBLISH_MAX_POINTS = 60; // points of a published half after a trace

// The status word of the published result. The map generator writes only
// the three results; the other values are the requester's vocabulary.
enum MWFollowContourStatus : S32 {
  MW_FOLLOW_CONTOUR_INVALID = 0,
  MW_FOLLOW_CONTOUR_QUERY = 1,
  MW_FOLLOW_CONTOUR_QUERY_RESULT = 2,
  MW_FOLLOW_CONTOUR_CHANGE_SETTING = 3,
  MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT = 4,
  MW_FOLLOW_CONTOUR_CANCEL = 5,
  MW_FOLLOW_CONTOUR_CLEAR = 6,
  MW_FOLLOW_CONTOUR_EXTEND_CONTOUR = 7,
  MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT = 8,
  MW_FOLLOW_CONTOUR_REVERSE_CONTOUR = 9,
  MW_FOLLOW_CONTOUR_OFFSET_CHANGE = 10,
  MW_FOLLOW_CONTOUR_LAST = 11,
};

// Which kind of line a request looks for; a finished trace is 0, 1 or 2.
enum MWFollowContourTraceMode : S32 {
  MW_FOLLOW_CONTOUR_TRACEMODE_NONE = 0,
  MW_FOLLOW_CONTOUR_TRACEMODE_2D = 1,        // depth lines only
  MW_FOLLOW_CONTOUR_TRACEMODE_BT = 2,        // bottom-type lines only
  MW_FOLLOW_CONTOUR_TRACEMODE_BTOVER2D = 3,  // bottom-type line first, depth line if none
  MW_FOLLOW_CONTOUR_TRACEMODE_2DOVERBT = 4,  // depth line first, bottom-type line if none
};

// The tracer's working data; written only in the requester's thread.
struct MapGenerator_FTCData_Struct {
  S32 s32HitX, s32HitY;          // the seed: start of both halves
  S32 s32FTCContourMultiplier;   // depth band b, or bottom-type value m
  S32 s32IndX_A[FTC_MAX_POINTS];  // half A in tracing order, A[0] the seed
  S32 s32IndY_A[FTC_MAX_POINTS];
  S32 s32IndX_B[FTC_MAX_POINTS];  // half B, B[0] the seed
  S32 s32IndY_B[FTC_MAX_POINTS];
  S32 s32IndIndex[FTC_MAX_POINTS];  // traced cell each processed point came from
  double dIndX[FTC_MAX_POINTS];     // the processed path
  double dIndY[FTC_MAX_POINTS];
  double dIndX_T[FTC_MAX_POINTS];   // the highlight: traced cells of the followed half
  double dIndY_T[FTC_MAX_POINTS];
  double dHeading[FTC_MAX_POINTS];  // heading of each processed point, degrees
  S32 s32Ind_A_Index;
  S32 s32Ind_B_Index;
  S32 s32Ind_D_Index;
  S32 s32Ind_T_Index;
  S32 s32IndIndex_Index;
  S32 s32FTCDirection;     // 1 after every trace
  S32 s32FTCSideSelected;  // 1 = A, 2 = B; -1 after a trace until one is chosen
  S32 s32FTCLastIndexUsed;
  double dFTCContourDpt;   // the line's depth in metres, or its bottom-type value
  double dFTCRefLat, dFTCRefLong;  // map centre when the trace finished
  BOOLEAN bFTCDataValid;
  BOOLEAN bFTCIsLoop;
  S32 s32ActiveTraceMode;  // MWFollowContourTraceMode of the seed: 0, 1 or 2
};

// The published result, read by the requester after each call.
struct MWShmFTCResult_Struct {
  S32 s32FTCStatus;  // MWFollowContourStatus of the last publication
  S32 s32FTCPointsA;
  S32 s32FTCPointsB;
  S32 s32FTCPointsHL;
  double dLatA[FTC_RESULT_POINTS], dLonA[FTC_RESULT_POINTS];
  double dLatB[FTC_RESULT_POINTS], dLonB[FTC_RESULT_POINTS];
  double dLatHL[FTC_RESULT_POINTS], dLonHL[FTC_RESULT_POINTS];
  double dFTCContourDeptm;
  double dFTCRouteOffsetm;
  BOOLEAN bFTCRouteHasOffset;
};

extern MapGenerator_FTCData_Struct MapGenerator_FTCData;
extern MWShmFTCResult_Struct MWShmFTCResult;

// ---- Seeding and tracing (u_mapgenerator_ftc*.cpp) ----
// The caller holds RES_MWL_BUFFER from the seeding to the end of the trace.
// The seed of a depth line near the cursor: the shallow-side cell nearest to
// it in the 11 × 11 block. TRUE when found.
BOOLEAN U_MAPGENERATOR_bHasCloseContour(double dLat, double dLong, double dContourIntervals, float fDptOffset);
// The seed of a bottom-type line: the cursor cell, when it or a cell of the
// 5 × 5 block around it reaches the display's minimum. TRUE when found.
BOOLEAN U_MAPGENERATOR_bHasBTContour(double dLat, double dLong, S32 s32BTDisplayMinRange);
S32 U_MAPGENERATOR_s32GetActiveTraceMode();
// Traces the line of the last seed over the whole grid and publishes it.
BOOLEAN U_MAPGENERATOR_bTraceFTCContour(double dContourIntervals, float fDptOffset);

// Grid coordinates of a traced point in degrees, from the trace's reference.
void U_MAPGENERATOR_vFTCGridToDeg(double dX, double dY, double* pdLat, double* pdLong);

// ---- Offset paths and path post-processing: livemap/u_mapgenerator_path.h ----

// ---- Stretches, traced-point lookup and minimum depth ----
// The next stretch of the processed path from the boat's position (the sign
// of s32Direction is the boat's direction along the line). Always TRUE.
BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double dLat, double dLong, S32 s32Direction);
// The traced cell from which the processed point nearest to the position was
// made, in degrees. TRUE when written.
BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double dNewPointLat, double dNewPointLon, double* dOriginalPointLat,
                                         double* dOriginalPointLong);
// The shallowest gridded depth under the processed path, metres (0 and FALSE
// when none); holds RES_MWL_BUFFER while it reads the grid.
BOOLEAN U_MAPGENERATOR_bGetFtcMinimumDepth(double* pdMinDepth);
