// The set-up the tests that run the ping and process tasks for real share:
// fresh service tables on the virtual clock with the two tasks ready to
// start and their mailboxes bound, and the sonar's modules back at their
// start with the process's own database behind them.
#pragma once

#include <array>

#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "sonar/h_coproc.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_types.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "support/svc_fixture.h"

namespace sonar_task_env {

// Service tables whose ping and process tasks run the real task functions.
inline void start_tables(std::array<TASK_PARAM, ntasks>& table) {
  table = test_support::make_task_table(2048, 100);
  table[PROCESSTASK - 1].TParamStartFunction = T_N_PROCESS_vMain;
  table[PINGTASK - 1].TParamStartFunction = T_N_PING_vMain;
  test_support::init_service_tables(table.data());
  L_MBOX_DefineSema(M_PING, SEMA_MBOX_PING);
  L_MBOX_DefineSema(M_PROCESS, SEMA_MBOX_PROCESS);
}

// The process's own database, empty, and every sonar module at its start.
inline void reset_sonar_on_live_database() {
  H_DATABASE_vInit();
  sonar_svc::set_db_ops(nullptr);
  T_N_PING_vResetForTests();
  T_N_PING_vResetSettingsForTests();
  T_N_PING_vResetDepthForTests();
  U_PING_vResetForTests();
  T_N_PROCESS_vResetForTests();
  H_COPROC_vResetForTests();
  g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
}

}  // namespace sonar_task_env
