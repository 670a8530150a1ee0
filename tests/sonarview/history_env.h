// Shared set-up of the sonar history tests: the service tables on the
// virtual clock, an empty database, the history's state back to its start
// with its stores and bitmaps set up, a colour table whose entries the tests
// can tell apart, and a double of the history's hooks that counts the
// ping-mode choices. Everything is put back at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "sonar/sonar_types.h"
#include "sonarview/sonarview_hooks.h"
#include "sonarview/t_n_history.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "ui/t_view_state.h"

namespace history_test {

using SonarviewHookDouble = test_support::HookDouble<SONARVIEW_HOOKS, SONARVIEW_defaultHooks, SONARVIEW_vSetHooks>;

inline int& ping_mode_choices() {
  static int n = 0;
  return n;
}

using test_support::signalled;
// Takes a pending signal off the semaphore.
inline void clear(SEMA s) {
  if (signalled(s)) L_SEMA_Wait(s);
}

inline float fetch_float(const char (&item)[5], float absent = -1.0f) {
  float v = absent;
  H_DATABASE_bFetchFloat(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
inline U32 fetch_u32(const char (&item)[5], U32 absent = 0xDEADu) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
inline void set_float(const char (&item)[5], float v) { H_DATABASE_bUpdateValueFloat(FOURCC(item), v, P_NORMAL); }
inline void set_u32(const char (&item)[5], U32 v) { H_DATABASE_bUpdateValueU32(FOURCC(item), v, P_NORMAL); }

// The colour of a pixel of a history bitmap: ring column, buffer row.
inline COLOR pixel(const SONAR_WINDOW& w, U32 column, U32 row) {
  const BITMAP* b = w.ScreenHistory.pBmp;
  return reinterpret_cast<const COLOR*>(b->pBuffer)[static_cast<size_t>(row) * b->__u32PixelWidthOfBuffer + column];
}

class HistoryEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    std::copy(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES, saved.begin());
    T_N_HISTORY_vResetForTests();
    T_N_HISTORY_vInitialiseSonarWindows();
    ping_mode_choices() = 0;
    hooks.table.selectPingMode = [] { ++ping_mode_choices(); };
    hooks.install();
  }
  void TearDown() override {
    T_N_HISTORY_vResetForTests();
    std::copy(saved.begin(), saved.end(), gCOLOR_pcolColorTable);
    hooks.uninstall();
    t_view::s_bViewChanged.store(FALSE);
    test_support::end_virtual_clock();
  }

  std::array<COLOR, COLOR_TABLE_ENTRIES> saved{};
  SonarviewHookDouble hooks;
};

}  // namespace history_test
