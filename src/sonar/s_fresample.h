// Resampling of sample columns: maps a run of 8-bit samples onto a given
// output length, interpolating linearly when the output is longer and
// averaging each input span when it is shorter.
//
// Only the first E samples of the input are real (the rest of a window lies
// below the deepest sample); outputs past the real data are 0, so a view can
// show a range deeper than the ping reached. Nothing is ever read at or past
// the E-th sample, and nothing at all when E is 0. Positions run in Q15:
// step = input length × 32768 / output length. Integers only, no allocation.
#pragma once

#include "runtime/types.h"

// Resamples u32InputLength nominal input samples, of which the first
// u32ExtentOfInputData are real, into u32OutputLength outputs.
void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData, U8* pu8OutData,
                               U32 u32OutputLength);

// Maximum of the inclusive range; 0 when the last precedes the first.
U8 S_FRESAMPLE_u8FindMax(const U8* pu8FirstElement, const U8* pu8LastElement);
// Integer mean of the inclusive range; 0 when the last precedes the first.
U8 S_FRESAMPLE_u8FindAvg(const U8* pu8FirstElement, const U8* pu8LastElement);
