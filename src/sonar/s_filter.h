// Sonar filters and the noise cut-off.
//
// Before gain, the process task cleans each ping's raw samples: a 2-of-2
// filter lets a sudden rise through only when the same sample of the previous
// ping of that beam had it too, an exponential average smooths the 2D beams
// over pings, and a noise cut-off that follows the measured noise floor zeroes
// weak samples after gain. Also here: a noise meter and a matched filter with
// a pulse-length-dependent kernel (no stage of the pipeline calls those two
// or S_FILTER_vFilterAndNoiseRemoval yet).
//
// Every buffer here belongs to the process task's thread.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

// The process task's settings the filter stage reads (and, for the average
// switch, rewrites). Touched in the process task's thread only.
struct SONAR_FILTER_SETTINGS {
  U32 u32NoiseFilterValue = 0;       // strength: 0, 25 or 75
  U32 u32NoiseFilterMenu = 25;       // "SSNF" as set
  BOOLEAN bMinFilter = FALSE;        // ice mode: the minimum variant of the 2-of-2 filter
  U32 u32ExpAverageFactor = 3;       // "SEAF"
  BOOLEAN bExpAverageSelect = TRUE;  // "SEAS"
};
SONAR_FILTER_SETTINGS& S_FILTER_sSettings();

// The filter stage of one ping. *pu32NoiseCutoff (may be null) takes the cut-off.
void vFilterSonarData(PING_DESCRIPTOR* pReturn, U32* pu32NoiseCutoff);
// The filtered copy and the averaged copy of the current ping.
U8* S_FILTER_pu8TemporaryStore();
U8* S_FILTER_pu8ExpAveragedData();

void S_FILTER_vInitExponentialAverageData();
void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam, const U8* pu8RawSonarData,
                                         U8* pu8DecayedAverageData, U8 u8AveragingFactor);
void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput, U8* pu8Output,
                          BOOLEAN bMinFilter);
void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData, U8* pu8FilteredData,
                                     U8* pu8PreviousRawData, BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel);
// pu8FilterIn and pu8FilterOut may be the same buffer.
void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn, U8* pu8FilterOut,
                            U8 u8NoiseLevel);
// Mean of the ping's raw samples after the first 832 µs; *pu8Max (may be
// null) takes the largest. An empty ping measures 0.
U8 S_NOISE_u8Measure(const PING_DESCRIPTOR* pPing, U8* pu8Max);

// Matched-filter kernels, one row per pulse-length class.
extern const S8 (&as8FilterWeights)[127][64];
// Shapes u32OutLength samples; the input must hold u32OutLength samples.
void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength, U32 u32TxFrequencyHertz,
                             U8 u8TxCycles, U8 u8PulseStretchingFactor);

// The smoothed cut-off of a beam (tests and the noise readout).
float S_FILTER_fPreviousNoiseCutoff(BEAM beam);
// Back to the start: averages, previous pings and cut-offs zeroed (tests).
void S_FILTER_vResetForTests();
