#include "temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace test_support {

TempRoot::TempRoot() {
  char tmpl[] = "/tmp/torvex-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) std::abort();
  path_ = made;
  std::filesystem::create_directories(path_ + "/usr/torvex");
  activate();
}

void TempRoot::activate() const {
  setenv("TORVEX_ROOT", path_.c_str(), 1);
  setenv("TORVEX_CWD", (path_ + "/usr/torvex").c_str(), 1);
  path_map::reset_for_tests();
  L_UTILS_vResetPathnameForTests();
}

TempRoot& shared_root() {
  static TempRoot root;
  return root;
}

TempRoot::~TempRoot() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  unsetenv("TORVEX_ROOT");
  unsetenv("TORVEX_CWD");
  path_map::reset_for_tests();
  L_UTILS_vResetPathnameForTests();
}

void init_service_layer() {
  static std::once_flag once;
  std::call_once(once, [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    QUEUE_Init();
  });
}

}  // namespace test_support
