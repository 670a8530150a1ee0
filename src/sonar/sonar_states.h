// The system states of "CCST" and the playback modes of "CPSP" as the sonar
// tasks read them.
#pragma once

#include "runtime/types.h"

// SYSTEM_STATE values of "CCST".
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

// Playback modes of "CPSP": 2 to 5 play backwards at falling speed, 7 to 10
// forwards at rising speed.
inline constexpr U32 PLAYBACK_MODE_BEGIN = 1;
inline constexpr U32 PLAYBACK_MODE_4XREVERSE = 2;
inline constexpr U32 PLAYBACK_MODE_2XREVERSE = 3;
inline constexpr U32 PLAYBACK_MODE_PAUSED = 6;
inline constexpr U32 PLAYBACK_MODE_FORWARD = 7;
inline constexpr U32 PLAYBACK_MODE_2XFORWARD = 9;
inline constexpr U32 PLAYBACK_MODE_4XFORWARD = 10;
inline constexpr U32 PLAYBACK_MODE_END = 11;
inline constexpr U32 PLAYBACK_MODE_END_FILL = 12;
inline constexpr U32 PLAYBACK_MODE_STOP = 13;
inline constexpr U32 PLAYBACK_MODE_RECORD = 14;
inline constexpr U32 PLAYBACK_MODE_PAUSED_BEGIN = 15;
inline constexpr U32 PLAYBACK_MODE_PAUSED_END = 16;

// Water types of "SSWA".
inline constexpr U32 WATER_FRESH = 0;
inline constexpr U32 WATER_SALT_DEEP = 1;
inline constexpr U32 WATER_SALT_SHALLOW = 2;
using WATER_TYPE = U32;
