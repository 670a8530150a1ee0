// The buzzer facade: "/dev/buzzer0" (or, as fallback, "/dev/buzzer") sounds
// the frequency written to it as a 32-bit integer until it is closed. Under a
// TORVEX_ROOT without a buzzer device the simulated board's buzzer
// (board/sim_buzzer.h) answers.
#pragma once

#include "runtime/types.h"

// Does nothing.
void H_TONE_vInit(void);
// Sounds the buzzer at the frequency (whole Hz). With the "notone" option
// only a device already open is written to.
void H_TONE_vStartTone(float fFrequency);
// Silences it.
void H_TONE_vStopTone(void);
