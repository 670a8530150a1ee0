/*
 * Sounds the buzzer through a table of open, write and close functions. Handle and table are kept
 * between calls: a start on an open device only writes the new frequency, while a stop closes it,
 * so that the next start chooses a table and opens again.
 */
#include "board/h_tone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/sim_buzzer.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace {

// The device calls of the buzzer: the real device files, or the simulated
// board's buzzer where the root has none.
struct TONE_DEVICE_OPS {
  int (*open)(const char* unit_path);
  int (*write)(int handle, const void* data, size_t size);
  void (*close)(int handle);
};

int real_open(const char* unit_path) { return ::open(path_map::map(unit_path).c_str(), O_WRONLY | O_CLOEXEC); }
int real_write(int handle, const void* data, size_t size) { return static_cast<int>(::write(handle, data, size)); }
void real_close(int handle) { ::close(handle); }

constexpr TONE_DEVICE_OPS kReal = {real_open, real_write, real_close};
constexpr TONE_DEVICE_OPS kSimulated = {sim_buzzer::open_device, sim_buzzer::write_device, sim_buzzer::close_device};

const TONE_DEVICE_OPS& ops() {
  // Under the root "/" the real calls are used even when no device exists; a failed open then
  // means silence, not simulation.
  if (path_map::root() == "/") return kReal;
  struct stat st {};
  const bool has_device =
      stat(path_map::map("/dev/buzzer0").c_str(), &st) == 0 || stat(path_map::map("/dev/buzzer").c_str(), &st) == 0;
  return has_device ? kReal : kSimulated;
}

// Only the tone task calls the facade: no lock.
int s_handle = -1;
// Set before the first open, so whenever s_handle is not negative this pointer can be used.
const TONE_DEVICE_OPS* s_ops = nullptr;
bool s_silenced = false;

void write_frequency(U32 frequency) { s_ops->write(s_handle, &frequency, sizeof frequency); }

}  // namespace

void H_TONE_vInit(void) {}

void H_TONE_vStartTone(float fFrequency) {
  // The fraction is cut off: 440.9 becomes 440. Negative values are caught first because
  // converting them to U32 is undefined.
  const U32 frequency = fFrequency <= 0.0f ? 0u : static_cast<U32>(fFrequency);
  if (opt_notone.load()) {
    if (s_handle >= 0) {
      write_frequency(frequency);
    } else if (frequency > 0 && !s_silenced) {
      // Said once, at the first tone kept silent (the start burst).
      s_silenced = true;
      log_me("notone: a tone of %u Hz and every later one stay silent", frequency);
    }
    return;
  }
  if (s_handle >= 0) {
    write_frequency(frequency);
    return;
  }
  s_ops = &ops();
  s_handle = s_ops->open("/dev/buzzer0");
  if (s_handle > 0) {
    write_frequency(frequency);
    return;
  }
  // If this open fails too, the handle stays negative and the next start tries both paths again.
  s_handle = s_ops->open("/dev/buzzer");
  if (s_handle >= 0) write_frequency(frequency);
}

void H_TONE_vStopTone(void) {
  if (s_handle < 0) return;
  s_ops->close(s_handle);
  s_handle = -1;
}
