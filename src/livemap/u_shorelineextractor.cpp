/*
 * Forwards shoreline requests to the card reader, which holds all the state, and adds two gates: a
 * card is read only when its marker file exists, and a box is prepared only while a card is
 * usable. Verification comes first, then preparing a box, then taking its points.
 */
#include "livemap/u_shorelineextractor.h"

#include <sys/stat.h>

#include <cstdio>

#include "livemap/u_scfslwrapper.h"
#include "runtime/path_map.h"

BOOLEAN U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard() {
  U_SCFSLWRAPPER_bInvalidateMWZeroCard();
  return FALSE;
}

BOOLEAN U_SHORELINEEXTRACTOR_bVerifyMWZeroCard(const char* cPath, S32 s32Device) {
  (void)s32Device;
  // Done before the checks, so that an early return cannot leave the previous slot's card in use.
  U_SCFSLWRAPPER_bInvalidateMWZeroCard();
  char marker[300];
  const int n = std::snprintf(marker, sizeof marker, "%sScMaster/mwudgrid.bin", cPath);
  // snprintf returns the length it needed, so 300 or more means a truncated path.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof marker) return FALSE;
  struct stat st {};
  if (stat(path_map::map(marker).c_str(), &st) != 0) return FALSE;
  return U_SCFSLWRAPPER_bLoadMWEdgeMarkCardScf(cPath);
}

BOOLEAN U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable() { return U_SCFSLWRAPPER_bEdgeMarkSLAviable(); }

BOOLEAN U_SHORELINEEXTRACTOR_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  if (U_SCFSLWRAPPER_bEdgeMarkSLAviable() == FALSE) return FALSE;
  return U_SCFSLWRAPPER_bPrepareSLTiling(dLatMin, dLatMax, dLongMin, dLongMax);
}

S32 U_SHORELINEEXTRACTOR_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                  S32 s32AddIndex, S32 s32AddBufferSize) {
  return U_SCFSLWRAPPER_s32GetSL(pdAddLat, pdAddLong, pfAddDpt, pfAddBT, s32AddIndex, s32AddBufferSize);
}
