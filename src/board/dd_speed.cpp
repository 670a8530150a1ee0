#include "board/dd_speed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "board/sim_speed.h"
#include "runtime/path_map.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace {

// Only the speed task calls the driver: no lock.
int s_fd = -1;
bool s_simulated = false;
bool s_primed = false;
U32 s_last = 0;

// One reading of the running count; false when it does not give 4 bytes.
bool read_count(U32* count) {
  if (s_simulated) {
    *count = sim_speed::count();
    return true;
  }
  if (s_fd < 0) return false;
  U8 raw[4];
  if (read(s_fd, raw, sizeof raw) != static_cast<ssize_t>(sizeof raw)) return false;
  std::memcpy(count, raw, sizeof raw);  // the device's own (host) byte order
  return true;
}

}  // namespace

void DD_SPEED_vInit(void) {
  if (s_fd >= 0 || s_simulated) return;
  s_fd = open(path_map::map("/dev/paddlewheel").c_str(), O_RDONLY | O_CLOEXEC);
  if (s_fd >= 0) return;
  if (path_map::root() != "/") {
    s_simulated = true;
    return;
  }
  ERROR_error("./Working/SOURCE/Platform/AM335X/dd_speed", __LINE__, "DD_SPEED_vInit open?");
  U_RESET_vReset(FALSE, FALSE);
}

U32 DD_SPEED_u32GetPulses(void) {
  U32 count = 0;
  if (!read_count(&count)) return 0;
  if (!s_primed) {
    s_primed = true;
    s_last = count;
    return 0;
  }
  const U32 pulses = count - s_last;  // modulo 2^32: a wrap of the counter is no jump
  s_last = count;
  return pulses;
}

void DD_SPEED_vResetForTests(void) {
  if (s_fd >= 0) close(s_fd);
  s_fd = -1;
  s_simulated = false;
  s_primed = false;
  s_last = 0;
}
