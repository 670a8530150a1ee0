// The service tables, the database, the conversion tables and English text
// for a benchmark program, with no service thread running.
#pragma once

#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"

namespace bench_support {

// The service tables and the database.
inline void start_service_tables() {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
}

// The tables, the conversion tables and English text.
inline void start_services() {
  start_service_tables();
  U_CONVERT_vInitialiseConversionUtility();
  L_UTILS_vSetLanguageReader([](U32* v) {
    *v = 0;
    return true;
  });
  U_WSTRING_vUpdateCurrentLanguage();
}

}  // namespace bench_support
