// The imaging ping cycles of the ping task: transducers with side-imaging or
// down-imaging beams are pinged by these instead of the 2D cycle.
//
// vPerformSideScanPing (transducers 2, 5, 9, 10, 25, 34, and 16 in
// simulation and point of sale) adds the left and right side channels to the
// down-looking ones of a single-transmission request. vPerformVexaImagingPing
// (26, 31, 36, 37) builds a combined request for the down-looking, side and
// down-imaging channels with no sample counts, so a live run receives
// nothing and pings come from the simulator only. Each runs one ping per
// call in the ping task's thread and keeps its own previous request,
// sequence countdown, sequence count, ice toggle and noise buffer.
#pragma once

#include "runtime/types.h"

// One ping of the cycle; TRUE (a cycle was run).
BOOLEAN vPerformSideScanPing();
BOOLEAN vPerformVexaImagingPing();

// An imaging band: start and end frequency in kHz.
struct IMAGING_BAND {
  U32 u32Start;
  U32 u32End;
};
// The band of a side (bDownImaging FALSE) or down-imaging frequency in kHz,
// with that kind's chirp switch and limits of the ping settings.
IMAGING_BAND T_N_PING_sImagingBand(U32 u32FrequencykHz, BOOLEAN bDownImaging);
// The vexa cycle's band of a side or down-imaging channel when "SMDI" is 0
// on transducer 31 or with "YST3" 36, by the frequency item that "SSIF" or
// "SDIF" names; another item keeps the band given.
IMAGING_BAND T_N_PING_sVexaBandOverride(U32 u32FrequencyItem, BOOLEAN bDownImaging, IMAGING_BAND band);
// Samples of the side and down-imaging channels for a range to acquire.
U16 T_N_PING_u16ImagingSamples(float fRangeMetres);

// ---- Observation ----
U32 T_N_PING_u32ImagingRequestsBuilt();
S32 T_N_PING_s32ImagingCountDown(BOOLEAN bVexa);
// Back to a fresh process (tests).
void T_N_PING_vResetImagingForTests();
