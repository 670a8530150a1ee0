// Fish identification: finds, in one 2D ping (beam 0 or 1), the short
// symmetric echoes in the water column between the end of the transmit
// ring-down and the bottom, and sizes each as a small, medium or large fish
// from its peak. The thresholds depend on the frequency (50, 83, 200 kHz),
// the water type, the transducer's echo scale and the fish sensitivity.
//
// Lock: RES_FISHID guards the static potential-target list and every fish
// list merge and copy; it is taken inside an accumulator mutex, never the
// reverse.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

struct FISH_SIZE_THRESHOLD {
  U8 u8Small;
  U8 u8Medium;
  U8 u8Large;
};

inline constexpr U32 FISH_SENSITIVITY_LEVELS = 11;  // 0 (strongest echoes only) to 10

struct FISH_SIZING_TABLE {
  U8 u8MaxPeak;
  FISH_SIZE_THRESHOLD Table[FISH_SENSITIVITY_LEVELS];
};

extern const FISH_SIZING_TABLE FishThresholdTable50kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable50kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSaltVLII;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFreshVLII;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSaltVLII;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFreshVLII;

// The minimum rise per sample a peak's leading edge needs, by depth.
struct SLOPETESTVALUE {
  U8 u8MinimumSlope;
  U32 u32ValidUntilSample;  // in 26 µs samples
};
inline constexpr U32 FISH_SLOPE_TEST_VALUES = 4;
extern const SLOPETESTVALUE FishSlopeTestValues[FISH_SLOPE_TEST_VALUES];

inline constexpr U32 MAX_POTENTIAL_FISH = 12;
struct POTENTIAL_FISH_TARGET_LIST {
  U8 u8NumberOfTargets;  // at most MAX_POTENTIAL_FISH
  FISH_TARGET target[MAX_POTENTIAL_FISH];
};

// The minimum slope at sample u32SamplesSinceTransmit of a ping sampled every
// u32SamplePeriodMicroseconds; *pu32NextSlopeChangeIndex gets the ping's
// sample from which the next entry applies (the last entry holds for ever).
U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable, U32 u32SamplePeriodMicroseconds);

// Fills the list with the ping's fish, strongest first, at most six
// (sensitivity 0 to 10). A ping of a beam other than 0 or 1 is fatal.
void S_FISHID_vScanForFish(FISH_TARGET_LIST* pFishTargetList, const PING_DESCRIPTOR* pReturn, WATER_TYPE eWaterType,
                           U8 u8FishSensitivity);
// The extraction step of the scan: fills ListOfPotentialTargets (at most
// twelve, deepest first) from the water column down to the given echo time.
// The caller holds RES_FISHID.
void vExtractFishFromReturnIntoList(const PING_DESCRIPTOR* pReturn, U32 u32DepthInMicroSeconds, WATER_TYPE eWaterType,
                                    U8 u8FishSensitivity);
// Adds another beam's fish of the same column: a fish within half a foot of
// one already held merges into it (larger size, larger beam).
void S_FISHID_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, const FISH_TARGET_LIST* pNewFish);
// Copies the count, the simulated flag and the counted targets.
void S_FISHID_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource);
// qsort order of descending peak: target 2's peak − target 1's peak.
int iCompareTargets(const void* pTarget1, const void* pTarget2);

// The static list the extraction fills (read it under RES_FISHID).
const POTENTIAL_FISH_TARGET_LIST& S_FISHID_potentialTargets();
// The sizing table a ping is judged by (fatal for a beam other than 0 or 1).
const FISH_SIZING_TABLE& S_FISHID_sizingTable(const PING_DESCRIPTOR* pReturn, WATER_TYPE eWaterType);
