// Median filter over rows of 8-bit samples: fast paths for windows of 3, 5
// and 7 samples and a histogram method for every other window length.
//
// Every path reads positions before the start of the row as the first sample
// and positions past its end as the last, so each output i of a window of
// L samples is the median of samples i - L/2 to i + L/2 (for an even L the
// (L/2)-th smallest of those L + 1 samples). A window of 0 or 1 copies the
// row. Nothing is shared between calls: filters run in any number of tasks.
#pragma once

#include "runtime/types.h"

// Writes u32DataLength filtered samples of pu8Data into pu8Filtered.
void U_MEDIAN_vFilter(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength, const U32 u32FilterLength);

// The median of three and of five values by fixed comparison trees.
U32 u32FastMedian3(U32 x1, U32 x2, U32 x3);
U32 u32FastMedian5(U32 x1, U32 x2, U32 x3, U32 x4, U32 x5);

// The paths of the windows of 3, 5 and 7 samples.
void U_MEDIAN_vFilterFast3(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength);
void U_MEDIAN_vFilterFast5(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength);
void U_MEDIAN_vFilterFast7(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength);

// The sorted window of the 7-sample path: values in ascending order, each
// with the sample index it came from (copies at the row's ends carry the
// index of the sample they copy or, past the end, the position they stand
// for).
struct MEDIAN7_WINDOW {
  U32 u32Count;
  U8 au8Value[7];
  U32 au32Index[7];
};

// Inserts a (sample index, value) pair, keeping the window sorted by value.
// Nothing when the window is full.
void U_MEDIAN_vInsert7(MEDIAN7_WINDOW* pWindow, U32 u32Index, U8 u8Value);
// Replaces the first pair with sample index u32OldIndex by a new pair,
// keeping the window sorted; nothing when no pair has that index.
void U_MEDIAN_vReplace7(MEDIAN7_WINDOW* pWindow, U32 u32OldIndex, U32 u32NewIndex, U8 u8Value);
