// The return accumulators: one double-buffered, peak-holding hand-over store
// per beam between the process task, which merges every processed ping into
// the current half, and the history, which takes the accumulated half as a
// column (resampled to the sizes it asks for) and swaps the halves.
//
// Each accumulator also keeps the latest ping alone (the A-scope), the bottom
// of the last ping, a smoothed bottom, the fish merged since the last take,
// and the position, time stamp and ping index of the column's first ping.
//
// Locks: one mutex per accumulator (beam 0 RES_ACC_83, 1 RES_ACC_200,
// 2 RES_ACC_455_L, 3 RES_ACC_455_R, 4 RES_ACC_SHORT_TRANMIT); no code holds
// two at once; RES_FISHID is taken inside, never the reverse. All storage is
// static: nothing is allocated per ping.
#pragma once

#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "sonar/s_tsu.h"
#include "sonar/sonar_types.h"

struct RETURN_ACCUMULATOR {
  U8 pu8Data[2][MAX_SAMPLES_PER_PING];
  U32 u32NumberOfSamples[2];  // 0 = the half is empty
  BOOLEAN bNoiseTooHigh[2];
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  U32 u32DepthInSamples;
  U32 u32SmoothedDepthInSamples;
  U8 u8Use;  // the current half
  U8 pu8RtsData[MAX_SAMPLES_PER_PING];
  U32 u32RtsSamples;
  FISH_TARGET_LIST FishTargetList;
  U32 u32TimeStamp;  // first ping since the last take; 0 = none
  U32 u32PingIndex;  // first ping since the last take; 0 = none
  MUTEX Resource;
};

enum ACCUMULATOR_STATUS : U32 {
  ACCUMULATOR_HAD_NO_DATA = 0,
  ACCUMULATOR_HAD_NEW_DATA = 1,
  ACCUMULATOR_HAD_NO_NEW_DATA = 2,
};

// Empties all five and assigns their mutexes (process task start).
void vInitializeAccumulators();
// Merges one processed ping's display samples into its beam's current half.
void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn, const U8* pu8Display,
                         const FISH_TARGET_LIST* pFishTargetList);
// bClearAll FALSE: the swap after a take. TRUE: empties the accumulator
// (blank scroll). The caller holds the beam's mutex.
void vClearAccumulator(BEAM Beam, BOOLEAN bClearAll);
// The mutex of a beam's accumulator (beams 0 to 4).
MUTEX T_N_PROCESS_accumulatorMutex(BEAM Beam);

void T_N_PROCESS_vClearAllAccumulators();
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam);
// Takes a column: the store column, the display column resampled from it,
// the zoom column resampled from the accumulated half, the fish. Any
// destination may be null; a display destination needs a store column.
ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination,
                                                  U32 u32InputOffset, U32 u32InputSamplesToUse, U8* pu8ZoomDestination,
                                                  U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse,
                                                  FISH_TARGET_LIST* pFishTargetList, U32 u32SizeOfDisplayDestination,
                                                  U32 u32SizeOfZoomDestination, BOOLEAN bForceResample,
                                                  BOOLEAN* pbNoiseTooHigh);
// The A-scope: the last ping alone, resampled.
void T_N_PROCESS_vGetRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination);
// Feeds a noise measure into the damped per-beam noise-too-high flag (beams 0 to 3).
void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM Beam, U8 u8NoiseMeasure);
BOOLEAN T_N_PROCESS_bNoiseTooHighFlag(BEAM Beam);

// Read-only view of an accumulator (tests and benchmarks; hold its mutex).
const RETURN_ACCUMULATOR& T_N_PROCESS_accumulator(BEAM Beam);
// Pings placed since load (all beams).
U32 T_N_PROCESS_u32PingsPlaced();
