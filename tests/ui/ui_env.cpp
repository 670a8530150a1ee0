/*
 * Builds and dismantles the environment of a UI test: a temporary mapped root, a virtual clock,
 * fresh runtime objects and a simulated panel. A test calls set_up first and tear_down last, since
 * both work on the shared s_root and on process-wide environment variables. In between, it runs a
 * handler through serve and checks the outcome through the shown pixels, the pan count, the
 * mailboxes and the semaphores.
 */
#include "ui_env.h"

#include <sys/ioctl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "board/dd_keyboard.h"
#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/sim_fb.h"
#include "board/sim_keys.h"
#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/path_map.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "ui/t_keyboard.h"
#include "ui/t_view.h"
#include "ui/t_viewkey.h"
#include "ui/ui_hooks.h"

namespace ui_test {

namespace {

// The simulated panel without the wait for vertical sync.
int fast_ioctl(int fd, unsigned long request, void* arg) {
  if (request == FBIO_WAITFORVSYNC) return 0;
  return g_fbDeviceSimulated.ioctl(fd, request, arg);
}

const FB_DEVICE_OPS* fast_panel() {
  // Only the ioctl entry differs from the simulated device. The table is static because callers
  // keep using the returned pointer after this function ends.
  static const FB_DEVICE_OPS ops = {"fast simulated",         g_fbDeviceSimulated.open,   fast_ioctl,
                                    g_fbDeviceSimulated.mmap, g_fbDeviceSimulated.munmap, g_fbDeviceSimulated.close};
  return &ops;
}

}  // namespace

namespace {
// The mapped root of the test: the key reader finds no device in it.
test_support::TempRoot* s_root = nullptr;
}  // namespace

void set_up() {
  svc_clock::use_virtual();
  // Frees a root left by a set_up that had no matching tear_down; on the first call the pointer is
  // null and delete does nothing.
  delete s_root;
  s_root = new test_support::TempRoot(test_support::kFolderOnly);
  ::setenv("TORVEX_ROOT", s_root->path().c_str(), 1);
  path_map::reset_for_tests();
  TASK_Init();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
  L_MBOX_DefineSema(M_VIEWKEY, SEMA_MBOX_VIEWKEY);
  L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
  L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
  test_support::ui_hooks().fresh();
  COLOR_vResetForTests();
  T_VIEW_vResetForTests();
  T_VIEWKEY_vResetForTests();
  T_KEYBOARD_vResetForTests();
  DD_KEYBOARD_vResetForTests();
  opt_fakekey.store(0xFFFFFFFFu);
  ::setenv("TORVEX_HEADLESS", "1", 1);
  ::unsetenv("TORVEX_SCREEN_PNG");
  FB_DEVICE_vUse(fast_panel());
  SIM_FB_vResetForTests();
  H_DISPLAY_vInitScreen(0);
}

void tear_down() {
  T_VIEW_vResetForTests();
  T_KEYBOARD_vResetForTests();
  DD_KEYBOARD_vResetForTests();
  SIM_KEYS_vResetForTests();
  test_support::ui_hooks().uninstall();
  reset_menu_state();
  // Empties the mailboxes that set_up paired with semaphores, so leftover messages do not reach
  // the next test.
  for (MBOX m : {M_VIEW, M_VIEWKEY, M_KEYB, M_NVRAM}) drain_commands(m);
  ::unsetenv("TORVEX_ROOT");
  path_map::reset_for_tests();
  delete s_root;
  s_root = nullptr;
  svc_clock::use_real();
}

COLOR shown(S32 x, S32 y) {
  const COLOR* p = SIM_FB_pcolShown();
  if (p == nullptr) return 0xDEAD;
  // Rows are counted from the bottom: y = 0 reads the last row in memory. Dividing by 2 turns line
  // bytes into pixels. Neither x nor y is range-checked.
  return p[static_cast<size_t>(SCREEN_PIXELS_HIGH - 1 - y) * (SIM_FB_LINE_BYTES / 2) + static_cast<size_t>(x)];
}

U32 pans() {
  SIM_FB_STATE state{};
  SIM_FB_vGetState(&state);
  return state.u32Pans;
}

std::vector<U32> drain_commands(MBOX mbox) {
  std::vector<U32> out;
  while (MSGHEADER* msg = L_MBOX_Receive(mbox)) {
    // Cmd has to be read before the message is released on the next line.
    out.push_back(reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd);
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

MSGHEADER* take(MBOX mbox) { return L_MBOX_Receive(mbox); }

bool take_signal(SEMA sema) {
  // Waiting only after the signal has been seen turns a missing signal into false instead of a
  // blocked test.
  if (!test_support::eventually([sema] { return signalled(sema); })) return false;
  L_SEMA_Wait(sema);
  return true;
}

void serve(void (*handler)(SEMA), SEMA fired, const std::function<bool()>& start_when) {
  // The handler runs in the calling thread, which owns the task's timers.
  std::atomic<bool> done{false};
  // The clock moves only when the handler sleeps, and then exactly to the
  // end of its sleep: the time the turn takes does not depend on how fast the
  // machine runs it.
  std::thread nudger([&] {
    while (!done.load()) {
      U64 deadline = 0;
      const U64 now = svc_clock::mono_ns();
      // With now at 5 ms and a deadline of 25 ms, the clock moves 20 ms. A deadline already passed
      // is skipped, as the unsigned subtraction would wrap to a huge step.
      if (svc_clock::next_sleep_deadline(&deadline) && deadline > now) svc_clock::advance_ns(deadline - now);
      timespec ts{0, 100000};
      nanosleep(&ts, nullptr);
    }
  });
  // An empty start_when starts the handler at once; if the condition is not met, the handler is
  // skipped and the caller is not told.
  if (!start_when || test_support::spin_until(start_when)) handler(fired);
  done.store(true);
  nudger.join();
}

}  // namespace ui_test
