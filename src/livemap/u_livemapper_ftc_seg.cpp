// The live map's contour-follow entry points that build on a trace: the
// offset path of a half, its next stretch, and a new trace from a place on
// the path. They run in the requester's thread.
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_path.h"
#include "runtime/l_utils.h"

#define LM_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

BOOLEAN U_LIVEMAPPER_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange) {
  return U_MAPGENERATOR_bUpdateFTCContour(s32Section, dOffsetm, bOffsetChange);
}

BOOLEAN U_LIVEMAPPER_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm) {
  return U_MAPGENERATOR_bUpdateFTCContourSeg(s32Section, s32Direction, dOffsetm);
}

BOOLEAN U_LIVEMAPPER_bExtendFTCContour(double dLat, double dLong, S32 s32Direction) {
  return U_MAPGENERATOR_bExtendFTCContour(dLat, dLong, s32Direction);
}

BOOLEAN U_LIVEMAPPER_bExtendFTCContourSeg(double dLat, double dLong, S32 s32Section, double dOffsetm,
                                          double dContourIntervals) {
  double dOriginalLat = 0.0, dOriginalLong = 0.0;
  const BOOLEAN bFound = U_MAPGENERATOR_bGetOriginalPoint(dLat, dLong, &dOriginalLat, &dOriginalLong);
  LM_LOG("original lat %f original long %f\n", dOriginalLat, dOriginalLong);
  if (bFound == FALSE) return FALSE;
  const S32 s32Mode = U_MAPGENERATOR_s32GetActiveTraceMode();
  if (U_LIVEMAPPER_s32GetFTCContour(dOriginalLat, dOriginalLong, dContourIntervals, s32Mode, 0) <= 0) return FALSE;
  LM_LOG("find new contour\n");
  return U_MAPGENERATOR_bUpdateFTCContourSeg(s32Section, 1, dOffsetm);
}
