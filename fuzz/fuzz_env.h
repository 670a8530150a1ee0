// What every fuzz target shares: a quiet log, the service tables on the
// virtual clock, and a check that ends the run with a clear line.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/lsvc_init.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "temp_folder.h"

namespace fuzz_env {

// No log lines: a refused input logs, and millions of inputs run.
inline void quiet() { opt_nolog.store(TRUE); }

// The service tables (message memory, mutexes, semaphores) as the tests set them up.
inline void start_services() {
  quiet();
  svc_clock::use_virtual();
  LSVC_vInitServiceTables();
  TASK_vSetTable(nullptr);
  TASK_Init();
}

inline std::vector<std::string>& temp_root_paths() {
  static std::vector<std::string> paths;
  return paths;
}

// A root of the run's own for the platform paths (TORVEX_ROOT) with the
// given folders in it; at the run's end the given files, the folders and the
// root are removed.
inline void use_temp_root(std::initializer_list<const char*> folders, std::initializer_list<const char*> files) {
  const std::string root = make_temp_folder("fuzz_root_");
  setenv("TORVEX_ROOT", root.c_str(), 1);
  path_map::reset_for_tests();
  std::vector<std::string>& paths = temp_root_paths();
  for (const char* file : files) paths.push_back(path_map::map(file));
  for (const char* folder : folders) mkdir(path_map::map(folder).c_str(), 0755);
  for (auto it = folders.end(); it != folders.begin();) paths.push_back(path_map::map(*--it));
  paths.push_back(root);
  std::atexit([] {
    for (const std::string& path : temp_root_paths()) std::remove(path.c_str());
  });
}

// Writes a file of exactly the given bytes (a file the target reads back).
inline void write_file(const std::string& path, const void* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (n > 0) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

// For code under test that sleeps or sends on a serial channel: a thread
// that moves the virtual clock on to every sleeper's deadline and empties the
// transmit queues of channels 0 to 2 as the serial-port task would. A sleep
// then costs about a millisecond of real time, never its virtual length.
// With `step_ms`, the clock also moves on by that much whenever nobody
// sleeps, so that timed waits end too.
inline void start_line_peer(U64 step_ms = 0) {
  std::thread([step_ms] {
    for (;;) {
      U64 deadline = 0;
      if (svc_clock::next_sleep_deadline(&deadline)) {
        const U64 now = svc_clock::mono_ns();
        if (deadline > now) svc_clock::advance_ns(deadline - now);
      } else if (step_ms != 0) {
        svc_clock::advance_ms(step_ms);
      }
      for (QUEUE q : {Q_TRANSMIT_UART0, Q_TRANSMIT_UART1, Q_TRANSMIT_UART2}) {
        U8 b = 0;
        while (L_QUEUE_Get(q, &b) == 0) {
        }
      }
      timespec ts{0, 100000};
      nanosleep(&ts, nullptr);
    }
  }).detach();
}

// Takes back every message left in a mailbox (of tasks the fuzz run does
// not have), so that message memory does not run out over millions of inputs.
inline void drain_mailboxes() {
  for (MBOX m = 1; m <= 127; ++m) {
    while (MSGHEADER* msg = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(msg);
  }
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
