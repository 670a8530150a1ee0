// The simulated board's buzzer: it records each tone as (time, frequency),
// logs it, and can render what it heard as a WAV file.
//
// It answers the tone driver's device calls when the root has no buzzer
// device: opening "/dev/buzzer0" gives a handle, writing a 32-bit frequency
// starts (or changes) the tone, closing the handle silences it (frequency 0).
#pragma once

#include <string>
#include <vector>

#include "runtime/types.h"

namespace sim_buzzer {

struct TONE_EVENT {
  U64 time_ms;    // application clock (monotonic) when it began
  U32 frequency;  // Hz; 0 = silence
};

// Device calls (see board/h_tone.cpp): a handle 1 or above, or -1.
int open_device(const char* unit_path);
// Takes a 4-byte frequency; the bytes taken, or -1.
int write_device(int handle, const void* data, size_t size);
void close_device(int handle);

// What the buzzer did since the last clear.
std::vector<TONE_EVENT> events();
void clear();
// Renders the events as a mono 16-bit PCM WAV (8000 samples/s, square waves)
// from the first event to `end_ms`. False when the file cannot be written.
bool write_wav(const std::string& host_path, U64 end_ms);

}  // namespace sim_buzzer
