// What every fuzz target shares: a quiet log, the service tables on the
// virtual clock, and a check that ends the run with a clear line.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace fuzz_env {

// No log lines: a refused input logs, and millions of inputs run.
inline void quiet() { opt_nolog.store(TRUE); }

// The service tables (message memory, mutexes, semaphores) as the tests set them up.
inline void start_services() {
  quiet();
  svc_clock::use_virtual();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_vSetTable(nullptr);
  TASK_Init();
}

// A property of the parser that must hold for every input.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// Reads the input front to back.
struct Reader {
  const unsigned char* data;
  size_t size;
  size_t pos = 0;
  bool empty() const { return pos >= size; }
  unsigned char byte() { return pos < size ? data[pos++] : 0; }
  unsigned u16() { return static_cast<unsigned>(byte()) | (static_cast<unsigned>(byte()) << 8); }
};

}  // namespace fuzz_env
