/*
 * Turns a depth into a pulse length in carrier cycles, with one rule for the low-frequency beam
 * and another for all others. Shallow depths use fixed steps or a floor, deeper ones a straight
 * line cut to whole cycles and capped.
 */
#include "sonar/s_txcycles.h"

#include "sonar/s_transducer.h"

namespace {

U8 low_frequency_cycles(float d) {
  if (S_TRANSDUCER_u32LFBeamFrequencyHertz() >= 83000) {
    if (d <= 60.0f) return 8;
    // At 100 m: 8 + 40 * 0.0857 = 11.4, so 11 cycles.
    const U32 a = static_cast<U32>(8.0 + (d - 60.0) * 0.08571429);
    return a > 19 ? 20 : static_cast<U8>(a);
  }
  if (d <= 15.0f) return 2;
  if (d <= 25.0f) return 3;
  if (d <= 35.0f) return 4;
  if (d <= 45.0f) return 5;
  if (d <= 55.0f) return 6;
  if (d <= 60.0f) return 7;
  const U32 a = static_cast<U32>(7.0 + (d - 60.0) * 0.09772727);
  return a > 49 ? 50 : static_cast<U8>(a);
}

U8 high_frequency_cycles(float d, U32 transducer) {
  if (transducer == ICE_TRANSDUCER && d <= 26.0f) {
    if (d <= 1.0f) return 4;
    if (d <= 3.0f) return 5;
    if (d <= 5.0f) return 6;
    if (d <= 7.0f) return 7;
    return 8;
  }
  U32 a;
  if (d <= 1.52f) {
    a = 3;
  } else if (d <= 17.0f) {
    a = static_cast<U32>(3.0 + (d - 1.52) * 0.12919897);
  } else {
    // Joins the line above at 5 cycles; 30 m gives 5 + 13 * 0.332 = 9.3, so 9.
    a = static_cast<U32>(5.0 + (d - 17.0) * 0.33234861);
  }
  if (a > 49) a = 50;
  // Added after the cap, so the result can exceed 50.
  a += S_TRANSDUCER_sFacts(transducer).u8ExtraTxCycles;
  return static_cast<U8>(a);
}

}  // namespace

U8 S_TXCYCLES_u8CalculateTxCycles(BEAM Beam, float fDepthInMetres, U32 /*fSpeedInMPH*/, U32 u32Transducer) {
  if (Beam == BEAM_LOW_FREQUENCY) return low_frequency_cycles(fDepthInMetres);
  // Beam 1, and the side-imaging channels the imaging cycles ask about: an
  // imaging pulse is as short as the 200 kHz one at the same depth.
  return high_frequency_cycles(fDepthInMetres, u32Transducer);
}
