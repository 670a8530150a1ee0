// One column of a beam's column store: the reduced copy of a drawn column
// that the history keeps so it can redraw the picture at other ranges.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

struct TSU_STORE_COLUMN {
  U8 u8SampleFactor;  // input samples per stored sample, at least 1
  U32 u32SamplesInStore;
  U8* au8Data;  // owned by the history, u32TSUDataLength bytes
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  U32 u32SmoothedDepthInSamples;
  BOOLEAN bNoiseTooHighForBlend;
  U32 u32TimeStamp;
  U32 u32TSUDataLength;  // capacity of au8Data
  U32 u32PingIndex;
};

// Empties the column (factor 1, nothing stored, no position, zeroed samples).
void S_TSU_vResetColumn(TSU_STORE_COLUMN* pColumn);
// Copies every field but the destination's sample buffer, then the samples
// (as many as both buffers hold).
void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* pDestination, const TSU_STORE_COLUMN* pSource);
