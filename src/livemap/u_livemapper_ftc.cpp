// The live map's contour-follow entry points. They run in the requester's
// thread; nothing in the unit calls them yet.
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

#define LM_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

float depth_offset() { return LiveMapper.bUseDptOffset ? LiveMapper.fDptOffset : 0.0F; }

}  // namespace

S32 U_LIVEMAPPER_s32GetFTCContour(double dLat, double dLong, double dContourIntervals, S32 s32TraceMode,
                                  S32 s32BTDisplayMinRange) {
  U_MAPGENERATOR_vCancelMapping();
  LM_LOG("lat %f lon %f interval %f, s32TraceMode: %d, s32BTDisplayMinRange: %d\n", dLat, dLong, dContourIntervals,
         static_cast<int>(s32TraceMode), static_cast<int>(s32BTDisplayMinRange));
  // The trace map is the grid's inactive depth array, which the grid writer
  // switches to and clears: the grid stays ours from the seeding to the end
  // of the publication.
  const MutexGuard lock(RES_MWL_BUFFER);
  BOOLEAN bSeed = FALSE;
  switch (s32TraceMode) {
    case MW_FOLLOW_CONTOUR_TRACEMODE_2DOVERBT:
      bSeed = U_MAPGENERATOR_bHasCloseContour(dLat, dLong, dContourIntervals, depth_offset());
      if (bSeed == FALSE) bSeed = U_MAPGENERATOR_bHasBTContour(dLat, dLong, s32BTDisplayMinRange);
      break;
    case MW_FOLLOW_CONTOUR_TRACEMODE_2D:
      bSeed = U_MAPGENERATOR_bHasCloseContour(dLat, dLong, dContourIntervals, depth_offset());
      break;
    case MW_FOLLOW_CONTOUR_TRACEMODE_BTOVER2D:
      bSeed = U_MAPGENERATOR_bHasBTContour(dLat, dLong, s32BTDisplayMinRange);
      if (bSeed == FALSE) bSeed = U_MAPGENERATOR_bHasCloseContour(dLat, dLong, dContourIntervals, depth_offset());
      break;
    default:
      bSeed = U_MAPGENERATOR_bHasBTContour(dLat, dLong, s32BTDisplayMinRange);
      break;
  }
  if (bSeed == FALSE) return 0;
  if (U_MAPGENERATOR_bTraceFTCContour(dContourIntervals, depth_offset()) == FALSE) return 0;
  return U_MAPGENERATOR_s32GetActiveTraceMode();
}
