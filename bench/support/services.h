// The service tables, the database, the conversion tables and English text
// for a benchmark program, with no service thread running.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_init.h"
#include "runtime/path_map.h"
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

// A root folder of its own under /tmp (named after `tag`) for the files the
// benchmark's code writes, with the log off: nothing lands outside it, and
// the folder goes at exit.
inline void use_own_root(const char* tag) {
  static std::string root;
  opt_nolog.store(TRUE);
  root = std::string("/tmp/") + tag + ".XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) std::abort();
  ::setenv("TORVEX_ROOT", root.c_str(), 1);
  path_map::reset_for_tests();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
}

}  // namespace bench_support
