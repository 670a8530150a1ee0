// The playback modes of "CPSP" and the water types of "SSWA" as the sonar
// tasks read them, with the system states they are read beside.
#pragma once

#include "runtime/system_states.h"
#include "runtime/types.h"
#include "ui/u_capture.h"

// Playback modes of "CPSP" (PLAYBACK_MODE_…) come from the capture review's
// vocabulary.

// Water types of "SSWA".
inline constexpr U32 WATER_FRESH = 0;
inline constexpr U32 WATER_SALT_DEEP = 1;
inline constexpr U32 WATER_SALT_SHALLOW = 2;
using WATER_TYPE = U32;
