// Water-column boost of the imaging beams (2 to 4): the setting "SISF"
// brightens (positive level) the echoes that stand out of the background
// above the bottom, or darkens (negative level) everything above it, by 25
// a level, tapering over the five samples just above the bottom. The bottom
// is first placed precisely on the ping's own samples by a least-squares
// step fit.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

// Applies the boost of level s32Level to the samples (the ping's
// gain-corrected buffer, changed in place). FALSE when nothing was changed
// (level 0, a depth under 5 m, or a bottom within the first 30 samples).
BOOLEAN bWaterColBoost(const PING_DESCRIPTOR* pReturn, U8* pu8TvgdData, S32 s32Level);
// The bottom sample refined by fitting a rising step to the squared samples
// around the estimate.
U32 u32RefineDepthEstimate2(const U8* pDataByte, U32 nBytesinLine, U32 u32WCTopOfBottom);
