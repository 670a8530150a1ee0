// The system states: the values of "CCST", which every area reads.
#pragma once

#include "runtime/types.h"

// Numbers the states held under "CCST"; the NVRAM task's save compares that item with 2 and 6, and
// in those two states writes only its always-saved items.
inline constexpr U32 STATE_STARTUP = 1;
inline constexpr U32 STATE_BURN_IN = 2;
inline constexpr U32 STATE_NORMAL_RUN = 3;
inline constexpr U32 STATE_SIMULATION = 4;
inline constexpr U32 STATE_PRE_POINT_OF_SALE = 5;
inline constexpr U32 STATE_POINT_OF_SALE = 6;
inline constexpr U32 STATE_DIAGNOSTIC = 7;
inline constexpr U32 STATE_PC_CONNECT = 8;
inline constexpr U32 STATE_INLINE_TEST = 9;
inline constexpr U32 STATE_SPECIAL_IN_HOUSE = 10;
inline constexpr U32 STATE_PLAYBACK = 11;
inline constexpr U32 STATE_UPDATING_CODE = 12;
