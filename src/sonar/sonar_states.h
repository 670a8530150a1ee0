// The playback modes of "CPSP" and the water types of "SSWA" as the sonar
// tasks read them, with the system states they are read beside.
#pragma once

#include "runtime/system_states.h"
#include "runtime/types.h"

// Playback modes of "CPSP": 2 to 5 play backwards at falling speed, 7 to 10
// forwards at rising speed.
inline constexpr U32 PLAYBACK_MODE_BEGIN = 1;
inline constexpr U32 PLAYBACK_MODE_4XREVERSE = 2;
inline constexpr U32 PLAYBACK_MODE_2XREVERSE = 3;
inline constexpr U32 PLAYBACK_MODE_REVERSE = 4;
inline constexpr U32 PLAYBACK_MODE_REVERSE_SLOW = 5;
inline constexpr U32 PLAYBACK_MODE_PAUSED = 6;
inline constexpr U32 PLAYBACK_MODE_FORWARD_SLOW = 7;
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
