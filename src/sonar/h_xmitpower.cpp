/*
 * Sorts a depth into low, medium or high power; a depth equal to either limit gives medium.
 */
#include "sonar/h_xmitpower.h"

TXPOWER H_XMITPOWER_eSelectTransmitPower(float fDepthInMetres, BOOLEAN bIceMode) {
  const float low = bIceMode ? 3.048f : 15.0f;
  const float high = bIceMode ? 18.288f : 55.0f;
  if (fDepthInMetres < low) return TXPOWER_LOW;
  if (fDepthInMetres > high) return TXPOWER_HI;
  return TXPOWER_MED;
}
