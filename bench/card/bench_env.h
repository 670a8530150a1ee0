// The card benchmarks' shared set-up: a temporary root whose card folder of
// slot 0 stands for the card, the services on the virtual clock, the card
// present and writable. Once per program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "card/t_mmc.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_init.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

namespace card_bench {

inline char s_root[] = "/tmp/torvex_card_bench_XXXXXX";

inline void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  opt_nolog.store(TRUE);
  if (mkdtemp(s_root) == nullptr) std::abort();
  setenv("TORVEX_ROOT", s_root, 1);
  path_map::reset_for_tests();
  std::filesystem::create_directories(path_map::map("/mnt/mmc0"));
  svc_clock::use_virtual();
  LSVC_vInitServiceTables();
  TASK_vSetTable(nullptr);
  TASK_Init();
  H_DATABASE_vInit();
  T_MMC_vSetCardFlags(0, MMC_FLAG_CARD_PRESENT | MMC_FLAG_WRITE_ENABLED);
  std::atexit([] { std::filesystem::remove_all(s_root); });
}

}  // namespace card_bench
