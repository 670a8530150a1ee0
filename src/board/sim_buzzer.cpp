/*
 * Stands in for a buzzer device by keeping a time-stamped list of frequency changes. Opening sets
 * the one shared open flag, each write appends an event, and closing appends a final silence.
 * write_wav works on a copy of that list and turns it into samples, so recording can go on
 * meanwhile.
 */
#include "board/sim_buzzer.h"

#include <cstring>
#include <fstream>
#include <mutex>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace sim_buzzer {
namespace {

constexpr int kHandle = 1;
constexpr U32 kSampleRate = 8000;

// Guards both values.
std::mutex s_mutex;
std::vector<TONE_EVENT> s_events;
bool s_open = false;

// The caller holds s_mutex. Taking the time under the lock keeps the list in time order, which
// write_wav relies on.
void record_locked(U32 frequency) {
  s_events.push_back({svc_clock::mono_ms(), frequency});
  log_me("buzzer %u Hz", static_cast<unsigned>(frequency));
}

// Writes the lowest byte first, as WAV requires, whatever the host's byte order: 8000 in 4 bytes
// becomes 40 1F 00 00.
void put_le(std::ofstream& out, U32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int open_device(const char* unit_path) {
  if (unit_path == nullptr || std::strcmp(unit_path, "/dev/buzzer0") != 0) return -1;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_open = true;
  return kHandle;
}

int write_device(int handle, const void* data, size_t size) {
  if (handle != kHandle || data == nullptr || size != sizeof(U32)) return -1;
  U32 frequency = 0;
  // Copied rather than cast, since the caller's bytes need not be aligned for a U32.
  std::memcpy(&frequency, data, sizeof frequency);
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!s_open) return -1;
  record_locked(frequency);
  return static_cast<int>(size);
}

void close_device(int handle) {
  if (handle != kHandle) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  // A second close adds no further silence event.
  if (!s_open) return;
  s_open = false;
  record_locked(0);
}

std::vector<TONE_EVENT> events() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_events;
}

void clear() {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_events.clear();
}

bool write_wav(const std::string& host_path, U64 end_ms) {
  const std::vector<TONE_EVENT> ev = events();
  const U64 start_ms = ev.empty() ? end_ms : ev.front().time_ms;
  // 250 ms give 2000 samples. With no events, or an end at or before the first one, the count is 0
  // and the file is a header without sound.
  const U64 samples = end_ms > start_ms ? (end_ms - start_ms) * kSampleRate / 1000 : 0;
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const U32 data_bytes = static_cast<U32>(samples * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36.
  put_le(out, 36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // mono
  put_le(out, kSampleRate, 4);
  put_le(out, kSampleRate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  out.write("data", 4);
  put_le(out, data_bytes, 4);
  size_t next = 0;
  U32 frequency = 0;
  for (U64 i = 0; i < samples; ++i) {
    const U64 t_ms = start_ms + i * 1000 / kSampleRate;
    while (next < ev.size() && ev[next].time_ms <= t_ms) frequency = ev[next++].frequency;
    S16 v = 0;
    if (frequency != 0) {
      // A square wave: high in the first half of each period.
      const U64 phase = (i * frequency * 2 / kSampleRate) % 2;
      // At 1000 Hz the phase changes every 4 samples: samples 0 to 3 are high, 4 to 7 low, which
      // makes 8 samples per period.
      v = phase == 0 ? 8000 : -8000;
    }
    put_le(out, static_cast<U16>(v), 2);
  }
  return static_cast<bool>(out);
}

}  // namespace sim_buzzer
