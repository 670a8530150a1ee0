/*
 * Gives task-table rows that have no work of their own an entry that can still be started. Apart
 * from the empty rtxcbug, control runs from the entry, in a few cases past one log line, into a
 * shared helper that terminates the calling task and never returns. The entries share no state and
 * need no order among themselves.
 */
#include "app/ended_tasks.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

// The argument 0 names the calling task, so this has to run on the thread of the task that is to
// end.
void end_task() {
  L_TASK_Terminate(0);
  // Ending itself, a task does not come back here; should the call fail, the
  // thread sleeps rather than run on without a purpose.
  for (;;) svc_clock::svc_sleep(60);
}

}  // namespace

// The empty body still keeps row 1 of the roster non-null, so ROSTER_bBuilt(1) is true although
// nothing runs.
void rtxcbug() {}

void T_DUMMY_vMain() { end_task(); }
// Main's list of later tasks holds BTNCTASK, so unless it is disabled a start logs "starting task
// 17 BTNCTASK" and the task then ends here.
void T_BTNC_vMain() { end_task(); }
void T_BAROMETER_vMain() { end_task(); }
void T_ACC_COMM_vMain() { end_task(); }
void T_BUTTON_vMain() { end_task(); }
void T_3D_HISTORY_vMain() { end_task(); }
void T_3D_PROCESS_vMain() { end_task(); }
void T_DEVELOPMENT_vMain() { end_task(); }
void T_3D_HISTORY_RENDER_vMain() { end_task(); }
void T_BATHYMETRY_vMain() { end_task(); }
void T_ETHERNET_vMain() { end_task(); }
void T_SOUND_vMain() { end_task(); }

// The log line has to come before end_task, since nothing after that call runs.
void T_SLPD_vMain() {
  log_me("[%d]%s: LWP ID %ld", 39, "T_SLPD_vMain", static_cast<long>(syscall(SYS_gettid)));
  end_task();
}

void T_SLPTEST_vMain() { end_task(); }

void T_SOCKET_vMain() {
  log_me("[%d]%s: LWP ID %ld", 33, "T_SOCKET_vMain", static_cast<long>(syscall(SYS_gettid)));
  end_task();
}

void T_XDUCERID_vMain() { end_task(); }
void T_GMSG_vMain() { end_task(); }
void T_GMSG_vSocketMain() { end_task(); }
void T_GMSG_vTestMain() { end_task(); }
void T_SLP_CLIENT_vMain() { end_task(); }
void T_SUDP_IN_vMain() { end_task(); }
void T_SUDP_OUT_vMain() { end_task(); }

void T_RADAR_vMain() {
  log_me("[%d] %s TERMINATED ----------------\n", 40, "T_RADAR_vMain");
  end_task();
}

void T_RADAR_DATA_vMain() { end_task(); }
void T_RADAR_SERVER_vMain() { end_task(); }
void T_RADAR_CLIENT_vMain() { end_task(); }
void T_ETHBCAST_vMain() { end_task(); }
void T_ETH_UPDATER_vMain() { end_task(); }
void T_MSSCONTROL_vMain() { end_task(); }
void T_MSSBCAST_vMain() { end_task(); }
void T_NET_PING_RECEIVE_vMain() { end_task(); }
void T_IHELMO_vMain() { end_task(); }
void T_IHELMO_REMOTE_vMain() { end_task(); }

void T_RADAR_SERVER_CHIRP_vMain() {
  log_me("[%d] %s !!!!!!!!!!!!!!!!! TERMINATING CHIRP RADAR TASK  !!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n", 52,
         "T_RADAR_SERVER_CHIRP_vMain");
  end_task();
}

void T_FCIDSERVER_vMain() { end_task(); }
void T_BRASK_NETWORKING_vMain() { end_task(); }
void T_ZENLITH_NETWORKING_vMain() { end_task(); }
void T_NMEA2K_STACK_vMain() { end_task(); }
