// The bottom finder: turns the samples of one ping into the echo time of the
// bottom, and the small questions around it (display range for a depth).
//
// One pass over the gain-corrected samples cuts out every stretch that stays
// above a detection threshold (a running-median curve or one mean value),
// drops stretches too short, too noisy or implausibly placed, keeps the ten
// most energetic, lets a tracker pick one (the 2D tracker for beams 0 and 1,
// s_depth_tracker.cpp; the window tracker for beams 2 to 4,
// s_depthalgorithms.h) and smooths the pick over the last half second of
// pings of that beam.
//
// All state is the module's own and lives for the process; only the process
// task's thread calls S_DEPTH_u32FindDepth. The two setters write one flag
// each and take effect from the next ping.
#pragma once

#include <array>

#include "runtime/h_database.h"
#include "runtime/types.h"
#include "sonar/sonar_types.h"

// One stretch of samples above the threshold: a bottom (or fish) candidate.
struct TARGETCANDIDATE {
  U32 u32StartIndex;
  U32 u32StopIndex;
  U32 u32PeakIndex;  // strongest raw echo (first on ties); the 2D tracker moves it to the leading edge
  U8 u8TVGPeak;
  U8 u8RawPeak;
  U32 u32ElongationMicroSeconds;
  U64 u64Energy;       // energy of the running average above the threshold
  U64 u64EnergyTotal;  // energy of the samples themselves
};

// State of the 2D tracker of one beam (beams 0 and 1).
inline constexpr U32 PEAK_HISTORY_LENGTH = 11;
inline constexpr U32 PEAK_HISTORY_EMPTY = 22;
struct BottomTracker2018 {
  U32 u32PeakHist[PEAK_HISTORY_LENGTH];
  U32 u32PeakHistTemp[PEAK_HISTORY_LENGTH];
  U32 u32PeakHistIndex;  // next slot; above 10 = empty
  U32 u32LockCount;      // 0..20; 16 and above is locked
  U32 u32LastPeakIndex;
  U32 u32PatternInLockCount;
  U32 u32PatternInLockPeakIndex;
  U32 u32ReverseHoldCount;
  U32 u32EnergyTrackedPeak;
  U32 u32EnergyPeakZero;
  U32 u32PeakZeroPeakIndex;
  U32 u32PeakZeroPeakCnt;
};

// State of the window tracker of one beam (beams 2 to 4).
struct BOTTOMTRACKER {
  U8 u8LockedCounter;  // above 3 = locked, 3 = just locked
  U8 u8TallestLockedCounter;
  U32 u32DepthWindowSizeDividedBy2;
  U32 u32PrevTallestDepthMicroseconds;
  U32 u32LastLockedDepthMicroseconds;
  U32 u32LastLockTimeMs;
  U64 u64LockedEnergy;
  U64 u64TallestEnergy;
};

inline constexpr U32 BOTTOM_CANDIDATES = 10;

// ---- Constant tables ----
// Power anti-log of a sample value: round((2^32 − 1) × 10^(3(i − 255)/85)),
// 90/255 dB a step, 255 full scale.
extern const std::array<U32, 256> g_pu32AntiLogTable;
// Amplitude anti-log: round(16 × 2^(i/17)).
extern const std::array<U32, 256> PU32_ANTI_LOG_TABLE_AMP;
extern const std::array<U16, 22> u16StandardDepthRangesFeet;
extern const std::array<U16, 24> u16StandardDepthRangesMetres;
extern const std::array<U16, 20> u16StandardDepthRangesFathoms;

// ---- Calls ----
// The bottom's round-trip time in µs, 0 for none. The search starts at the
// start time and runs to the end of the samples (the stop time does not
// limit it). Nothing in the descriptor is written.
U32 S_DEPTH_u32FindDepth(PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds, U32 u32StopSearchMicroSeconds);
void S_DEPTH_vSetEnergyCriteriaFlag(BOOLEAN bEngeryAboveThreshold);
void S_DEPTH_vSetIceMode(BOOLEAN bIceMode);
// The display range for a depth in feet, metres or fathoms (11 for any other unit).
U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits);

// Inserts a candidate into a list kept in descending order of energy (the
// energy criterion says which of the two); a full list drops its weakest.
void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList);
// Lowers the 2D lock count of the ping's beam (no candidate at all).
void S_DEPTH_vDecraseLockCount(const PING_DESCRIPTOR* pPing, BOOLEAN bGraceful);

// The tests of one stretch (TRUE = keep / is noise).
BOOLEAN S_DEPTH_bElongationTest(const TARGETCANDIDATE* pCandidate, const PING_DESCRIPTOR* pPing);
BOOLEAN S_DEPTH_bNoiseTest(const U8* pu8Data, const U8* pu8Threshold, BOOLEAN bUseThresholdArray, U32 u32Start,
                           U32 u32End);
// The sample of a point X feet below the transducer face (keel offset included).
U32 S_DEPTH_u32SampleOfFeet(const PING_DESCRIPTOR* pPing, float fFeet);
// One step of the per-beam smoothing: records the depth index and its ping
// time in the beam's ring and answers the weighted mean of the last half
// second (0 when no non-zero index is that recent).
U32 S_DEPTH_u32SmoothDepthIndex(BEAM beam, U32 u32DepthIndex, U32 u32NowMs);

// ---- Threshold curves (s_depth_threshold.cpp) ----
// The depth-dependent running-median curve the finder uses (n > 300).
void S_DEPTH_vMedianThresholdDepthDep2018b(const PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData);
// The older fixed-window curve.
void S_DEPTH_vMedianThreshold(const PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData);
void S_DEPTH_vMemCopyWithStep(U8* pu8Window, const U8* pData, U32 u32Start, U32 u32Skip, U32 u32Samples);
U8 S_DEPTH_u8GetKthSmallest(U8* pu8Array, U32 u32Length, U32 u32K);
// The 13th smallest of each window of 25 samples, window i starting at
// pu32Starts[i] with a step of pu32Skips[i] (samples past the end count as 0,
// as S_DEPTH_vMemCopyWithStep copies them), into pu8Medians[i].
void S_DEPTH_vWindowMedians(const U8* pData, U32 u32Samples, const U32* pu32Starts, const U32* pu32Skips, U32 u32Count,
                            U8* pu8Medians);

// ---- The 2D tracker (s_depth_tracker.cpp) ----
U8 S_DEPTH_u8DepthAlgorithmsWindowTest2018(TARGETCANDIDATE* pCandidates, const PING_DESCRIPTOR* pPing,
                                           U32 u32Candidates, BottomTracker2018* pbottomTrackerData);
U32 S_DEPTH_u32MedianFilt(U32 u32NewPeakIndex, BottomTracker2018* pbottomTrackerData);
S32 S_DEPTH_s32FindMultiReturnPattern(const TARGETCANDIDATE* pCandidates, U32 u32Candidates, S32 s32RefIndex,
                                      U32 u32LastPeakIndex);
U32 S_DEPTH_u32RefinePeakLocation(const TARGETCANDIDATE* pCandidates, const PING_DESCRIPTOR* pPing,
                                  U8 u8SelectedCandidateIndex);
U32 S_DEPTH_u32MedianFind(BottomTracker2018* pbottomTrackerData);

// ---- The module's state, for the process task's start and for tests ----
// Back to the state of process start: no average, trackers fresh, rings empty.
void S_DEPTH_vReset();
BottomTracker2018* S_DEPTH_pBottomTracker(BEAM beam);
BOTTOMTRACKER* S_DEPTH_pWindowTracker(BEAM beam);
// The threshold of the last ping (element 0 is the single threshold).
const U8* S_DEPTH_pu8Threshold();
// The beam's exponentially averaged raw samples (beams 0 to 2).
U8* S_DEPTH_pu8ExpAveragedData(BEAM beam);
// The beam's smoothing ring: five depth indices and their ping times.
void S_DEPTH_vGetSmoothingRing(BEAM beam, U32 au32Depth[5], U32 au32Timestamp[5]);
