// Set-up of the start-up tests: the service tables on the virtual clock, an
// empty database of an international model, the start-up state as a fresh
// process has it with its timer, the unit's hooks as a double, and the
// messages found in a mailbox.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "ui/u_keyboard.h"
#include "unit/t_startup.h"
#include "unit/unit_hooks.h"

namespace startup_test {

using UnitHookDouble = test_support::HookDouble<UNIT_HOOKS, UNIT_defaultHooks, UNIT_vSetHooks>;

inline std::atomic<int> g_detect_calls{0};
inline std::atomic<bool> g_transducer{true};
inline std::atomic<int> g_coproc_calls{0};

inline BOOLEAN fake_detect() {
  g_detect_calls.fetch_add(1);
  return g_transducer.load() ? TRUE : FALSE;
}
inline void fake_coproc() { g_coproc_calls.fetch_add(1); }

// Every message waiting in a mailbox, released.
struct Received {
  CMD_ID cmd;
  U32 word;  // the first word after the header (an item id, a layer id, ...)
};
inline std::vector<Received> drain(MBOX m) {
  std::vector<Received> out;
  while (MSGHEADER* msg = L_MBOX_Receive(m)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    U32 word = 0;
    // The messages with a word after the header; the others end there.
    const bool has_word = g->Cmd == CMD_ID_WRITE_TO_HEADER || g->Cmd == CMD_ID_WRITE_TO_NVR ||
                          g->Cmd == CMD_ID_REGISTER_LAYER || g->Cmd == CMD_ID_UNREGISTER_LAYER;
    if (has_word) std::memcpy(&word, reinterpret_cast<const char*>(msg) + sizeof(GENERIC_MESSAGE), sizeof word);
    out.push_back({g->Cmd, word});
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}
inline int count(const std::vector<Received>& v, CMD_ID cmd, U32 word) {
  int n = 0;
  for (const Received& r : v) n += (r.cmd == cmd && r.word == word) ? 1 : 0;
  return n;
}

using test_support::took_signal;

inline U32 u32(FOURCHARID id, U32 missing = 0xDEADBEEFu) {
  U32 v = missing;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}
inline void set(FOURCHARID id, U32 value) {
  H_DATABASE_bUpdateEverythingU32(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void publish(FOURCHARID id, MBOX m) {
  H_DATABASE_bUpdateEverythingU32(id, m, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

// Runs fn in this thread while the virtual clock moves to the end of each
// sleep it takes; the virtual milliseconds it took.
inline U64 run_sleeping(const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  const U64 start = svc_clock::mono_ms();
  std::thread nudger([&] {
    while (!done.load()) {
      U64 deadline = 0;
      const U64 now = svc_clock::mono_ns();
      if (svc_clock::next_sleep_deadline(&deadline) && deadline > now) svc_clock::advance_ns(deadline - now);
      timespec ts{0, 100000};
      nanosleep(&ts, nullptr);
    }
  });
  fn();
  done.store(true);
  nudger.join();
  return svc_clock::mono_ms() - start;
}

// A key press as the keyboard task posts it.
inline void press(U32 key, CURSOR_POSITION cursor = CURSOR_UP, KEY_STATE state = KEY_DOWN) {
  auto* m = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  m->key = key;
  m->state = state;
  m->cursor = cursor;
  T_STARTUP_vHandleMessage(&m->header.msghdr);
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    set(FOURCC("SMDL"), 622);
    // The quick set-up was done once.
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("SQCD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_STARTUP_vResetForTests();
    T_STARTUP_state().pTimer = L_TIMER_Allocate();
    hooks.table.transducerConnected = fake_detect;
    hooks.table.coprocInitialize = fake_coproc;
    hooks.install();
    g_detect_calls.store(0);
    g_coproc_calls.store(0);
    g_transducer.store(true);
    saved_nodisclaimer = opt_nodisclaimer.load();
  }
  void TearDown() override {
    opt_nodisclaimer.store(saved_nodisclaimer);
    T_STARTUP_vResetForTests();
    hooks.uninstall();
    test_support::end_virtual_clock();
  }

  UnitHookDouble hooks;
  BOOLEAN saved_nodisclaimer = FALSE;
};

}  // namespace startup_test
