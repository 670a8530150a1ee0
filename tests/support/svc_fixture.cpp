/*
 * Prepares the service layer's clock and tables for a test and gives it waits that run on the
 * host's clock, so they end even while the virtual clock stands still.
 */
#include "support/svc_fixture.h"

#include <chrono>
#include <ctime>

#include "runtime/l_sema.h"
#include "runtime/lsvc_init.h"
#include "runtime/svc_clock.h"

namespace test_support {

namespace {
void real_sleep_ms(int ms) {
  // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below one second.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}
}  // namespace

std::array<TASK_PARAM, ntasks> make_task_table(U16 stack, PRIORITY priority) {
  std::array<TASK_PARAM, ntasks> table{};
  for (TASK_PARAM& row : table) row = TASK_PARAM{stack, priority, nullptr};
  return table;
}

void init_service_tables(const TASK_PARAM* table, Clock clock) {
  if (clock == Clock::Virtual) svc_clock::use_virtual();
  LSVC_vInitServiceTables();
  for (auto& flag : task_disabled) flag.store(FALSE);
  TASK_vSetTable(table);
  TASK_Init();
}

void end_virtual_clock() { svc_clock::use_real(); }

bool eventually(const std::function<bool()>& done, int real_ms) {
  // The limit counts sleeps, not elapsed time, so a slow `done` stretches the wait.
  for (int i = 0; i < real_ms; ++i) {
    if (done()) return true;
    real_sleep_ms(1);
  }
  // A last look catches a change made during the final sleep, and is the only look when `real_ms`
  // is 0.
  return done();
}

bool task_ended(TASK id, int real_ms) {
  return eventually([id] { return !TASK_psBlock(id)->bAlive.load(); }, real_ms);
}

bool spin_until(const std::function<bool()>& done, int real_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
  }
  return true;
}

bool signalled(SEMA s) { return L_SEMA_GetWaitingTaskID(s) == -lsSEMA_DONE; }

bool took_signal(SEMA s) {
  if (!signalled(s)) return false;
  // Reached only after a signal was seen, so an unsignalled semaphore is left untouched.
  L_SEMA_SetPending(s);
  return true;
}

void settle(int real_ms) { real_sleep_ms(real_ms); }

}  // namespace test_support
