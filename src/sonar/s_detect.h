// Transducer detection at start-up: is a transducer plugged in?
//
// Brings the coprocessor up, then decides in this order: the
// "fake_transducer" option (not connected), a transducer setting other than
// the model's default (connected), the water-temperature thermistor of the
// transducer cable ("AD02" at most 64767: connected), and finally up to ten
// echoes of one short 200 kHz test ping, whose echo energy above the receiver
// noise must reach the margin "SDET" six times. The measure of the first five
// attempts is published in "DET1" to "DET5" for the service screens.
#pragma once

#include "runtime/types.h"
#include "sonar/s_coproc.h"

inline constexpr U32 DETECT_ATTEMPTS = 10;
inline constexpr U32 DETECT_SUCCESSES_NEEDED = 6;
inline constexpr U32 DETECT_ECHO_SAMPLES = 32;
inline constexpr U32 DETECT_NOISE_SAMPLES = 256;
inline constexpr U8 DETECT_DEFAULT_MARGIN = 32;
// An open thermistor input reads above this.
inline constexpr U32 DETECT_THERMISTOR_MAX = 64767;

// Blocking; runs in the start-up task before the ping task pings.
BOOLEAN S_DETECT_bTransducerConnected();

// The test request as it goes to the coprocessor (tests, the simulated DSP's checks).
void S_DETECT_vBuildTestRequest(MULTI_TX* pMultiTx);
// (energy − noise) × 90 / 256, truncated towards zero.
S32 S_DETECT_s32Measure(S32 s32Difference);
