#include "board/sim_x11.h"

#include <X11/Xlib.h>

#include <atomic>

#include "runtime/svc_clock.h"

namespace {

std::atomic<void (*)()> s_onLost{nullptr};

int on_io_error(Display* /*display*/) {
  if (auto lost = s_onLost.exchange(nullptr)) lost();
  // Returning would let Xlib call exit(): the thread stays here until the
  // unit ends the process.
  for (;;) svc_clock::sleep_ms(3600u * 1000u);
  return 0;
}

}  // namespace

void SIM_X11_vCatchLostDisplay(void (*pfnLost)()) {
  s_onLost.store(pfnLost);
  XSetIOErrorHandler(on_io_error);
}
