// The service tables, the database, the conversion tables and English text
// for a benchmark program, with no service thread running.
#pragma once

#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_init.h"
#include "runtime/u_wstring.h"

namespace bench_support {

// The service tables and the database.
inline void start_service_tables() {
  LSVC_vInitServiceTables();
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
