/*
 * Holds the fixed description of the unit's tasks and decides whether a given task may be started.
 * One table of rows is the source; a reduced copy with stack size, priority and entry is built
 * from it during static initialisation and handed to the task module, which has to happen before
 * TASK_Init. Starts then go through a gate that checks the id, the command line's disabled flags
 * and the entry before it calls L_TASK_Start. Both tables are constant, so the disabled flags are
 * the only changing state consulted here.
 */
#include "app/roster.h"

#include "accessory/t_btremote.h"
#include "app/ended_tasks.h"
#include "card/t_mmc.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_info.h"
#include "chart/t_chart_select.h"
#include "chart/t_html.h"
#include "card/t_pcc.h"
#include "chart/t_chart_task.h"
#include "fishspot/t_catch_signal.h"
#include "inlinetest/t_inlinetest.h"
#include "livemap/t_mapweaver_live.h"
#include "nav/t_nav.h"
#include "nmea/t_nmea.h"
#include "nmea/t_uart.h"
#include "runtime/l_utils.h"
#include "runtime/t_nvram.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process.h"
#include "sonar/t_read_record_pingdata.h"
#include "sonarview/t_n_history.h"
#include "ui/t_display.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu_task.h"
#include "ui/t_messagebox.h"
#include "ui/t_view.h"
#include "ui/t_viewkey.h"
#include "unit/t_acc.h"
#include "unit/t_alarm.h"
#include "unit/t_battery.h"
#include "unit/t_info.h"
#include "unit/t_speed.h"
#include "unit/t_startup.h"
#include "unit/t_temp.h"
#include "unit/t_tone.h"

// Position is what counts: lookups use index id - 1 and never compare the id field, so task 18,
// STARTTASK, must stay at index 17. A row inserted or removed in the middle would give later ids
// the wrong entry. More than ntasks rows do not compile, while too few leave zeroed rows at the
// end, whose null entry reads as not built. Stack sizes must fit U16: the largest here, 61440 for
// CHARTTASK, does, but 65536 would not.
const std::array<ROSTER_ROW, ntasks> g_ROSTER_rows = {{
    {1, "RTXCBUG", 2048, 90, rtxcbug, "rtxcbug"},
    {2, "UARTTASK", 1024, 70, T_UART_vMain, "T_UART_vMain"},
    {3, "DUMMYTASK", 1024, 100, T_DUMMY_vMain, "T_DUMMY_vMain"},
    {4, "DISPTASK", 1024, 100, T_DISPLAY_vMain, "T_DISPLAY_vMain"},
    {5, "VIEWTASK", 8192, 100, T_VIEW_vMain, "T_VIEW_vMain"},
    {6, "VIEWKEYTASK", 512, 98, T_VIEWKEY_vMain, "T_VIEWKEY_vMain"},
    {7, "ADCTASK", 1024, 90, T_ADC_vMain, "T_ADC_vMain"},
    {8, "KBDTASK", 2048, 95, T_KEYBOARD_vMain, "T_KEYBOARD_vMain"},
    {9, "SPEEDTASK", 1024, 100, T_SPEED_vMain, "T_SPEED_vMain"},
    {10, "INFOTASK", 1024, 100, T_INFO_vMain, "T_INFO_vMain"},
    {11, "PROCESSTASK", 2048, 81, T_N_PROCESS_vMain, "T_N_PROCESS_vMain"},
    {12, "PINGTASK", 2048, 100, T_N_PING_vMain, "T_N_PING_vMain"},
    {13, "CHARTTASK", 61440, 100, T_CHART_vMain, "T_CHART_vMain"},
    {14, "NVRTASK", 1024, 100, T_NVRAM_vMain, "T_NVRAM_vMain"},
    {15, "MENUTASK", 4098, 98, T_MENU_vMain, "T_MENU_vMain"},
    {16, "NAVTASK", 16384, 98, T_NAV_vMain, "T_NAV_vMain"},
    {17, "BTNCTASK", 32768, 100, T_BTNC_vMain, "T_BTNC_vMain"},
    {18, "STARTTASK", 2048, 95, T_STARTUP_vMain, "T_STARTUP_vMain"},
    {19, "TONETASK", 1024, 92, T_TONE_vMain, "T_TONE_vMain"},
    {20, "NMEATASK", 4096, 70, T_NMEA_vMain, "T_NMEA_vMain"},
    {21, "ALARMTASK", 1024, 100, T_ALARM_vMain, "T_ALARM_vMain"},
    {22, "PCCTASK", 2048, 100, T_PCC_vMain, "T_PCC_vMain"},
    {23, "BARTASK", 1024, 100, T_BAROMETER_vMain, "T_BAROMETER_vMain"},
    {24, "ACCTASK", 512, 100, T_ACC_vMain, "T_ACC_vMain"},
    {25, "WTEMPTASK", 1024, 100, T_TEMP_vMain, "T_TEMP_vMain"},
    {26, "BATTTASK", 1024, 100, T_BATTERY_vMain, "T_BATTERY_vMain"},
    {27, "INLINETESTTASK", 4096, 100, T_INLINETEST_vMain, "T_INLINETEST_vMain"},
    {28, "ACCCOMM", 512, 80, T_ACC_COMM_vMain, "T_ACC_COMM_vMain"},
    {29, "MMCTASK", 4096, 100, T_MMC_vMain, "T_MMC_vMain"},
    {30, "HISTORYTASK", 2048, 100, T_N_HISTORY_vMain, "T_N_HISTORY_vMain"},
    {31, "BUTTONTASK", 512, 100, T_BUTTON_vMain, "T_BUTTON_vMain"},
    {32, "CHARTINFOTASK", 32768, 100, T_CHART_INFO_vMain, "T_CHART_INFO_vMain"},
    {33, "HISTORY3DTASK", 4096, 100, T_3D_HISTORY_vMain, "T_3D_HISTORY_vMain"},
    {34, "PROCESS3DTASK", 4096, 100, T_3D_PROCESS_vMain, "T_3D_PROCESS_vMain"},
    {35, "DEVELOPMENTTASK", 1024, 100, T_DEVELOPMENT_vMain, "T_DEVELOPMENT_vMain"},
    {36, "RENDER3DTASK", 4096, 100, T_3D_HISTORY_RENDER_vMain, "T_3D_HISTORY_RENDER_vMain"},
    {37, "BATHYMETRYTASK", 2048, 100, T_BATHYMETRY_vMain, "T_BATHYMETRY_vMain"},
    {38, "CHART3DTASK", 32768, 100, T_CHART_3D_vMain, "T_CHART_3D_vMain"},
    {39, "HTMLTASK", 8192, 100, T_HTML_vMain, "T_HTML_vMain"},
    {40, "ETHERNETTASK", 2048, 80, T_ETHERNET_vMain, "T_ETHERNET_vMain"},
    {41, "SOUNDTASK", 1024, 92, T_SOUND_vMain, "T_SOUND_vMain"},
    {42, "SLPDTASK", 16384, 90, T_SLPD_vMain, "T_SLPD_vMain"},
    {43, "SLPTESTTASK", 16384, 100, T_SLPTEST_vMain, "T_SLPTEST_vMain"},
    {44, "SOCKETTASK", 4096, 100, T_SOCKET_vMain, "T_SOCKET_vMain"},
    {45, "XIDTASK", 4096, 60, T_XDUCERID_vMain, "T_XDUCERID_vMain"},
    {46, "GMSGTASK", 4096, 90, T_GMSG_vMain, "T_GMSG_vMain"},
    {47, "GMSGSOCKETTASK", 4096, 90, T_GMSG_vSocketMain, "T_GMSG_vSocketMain"},
    {48, "GMSGTESTTASK", 8192, 100, T_GMSG_vTestMain, "T_GMSG_vTestMain"},
    {49, "SLPCLIENTTASK", 16384, 100, T_SLP_CLIENT_vMain, "T_SLP_CLIENT_vMain"},
    {50, "SUDPIN", 2048, 100, T_SUDP_IN_vMain, "T_SUDP_IN_vMain"},
    {51, "SUDPOUT", 2048, 100, T_SUDP_OUT_vMain, "T_SUDP_OUT_vMain"},
    {52, "RADARTASK", 2048, 100, T_RADAR_vMain, "T_RADAR_vMain"},
    {53, "RADARDATATASK", 1024, 100, T_RADAR_DATA_vMain, "T_RADAR_DATA_vMain"},
    {54, "RADARSERVERTASK", 2048, 85, T_RADAR_SERVER_vMain, "T_RADAR_SERVER_vMain"},
    {55, "PINGRECORDREADTASK", 2048, 100, T_READ_RECORD_PINGDATA_vMain, "T_READ_RECORD_PINGDATA_vMain"},
    {56, "RADARCLIENTTASK", 1024, 100, T_RADAR_CLIENT_vMain, "T_RADAR_CLIENT_vMain"},
    {57, "ETHBCASTTASK", 32768, 97, T_ETHBCAST_vMain, "T_ETHBCAST_vMain"},
    {58, "ETHUPDATERTASK", 16384, 100, T_ETH_UPDATER_vMain, "T_ETH_UPDATER_vMain"},
    {59, "MSSCONTROLTASK", 4096, 60, T_MSSCONTROL_vMain, "T_MSSCONTROL_vMain"},
    {60, "MSSBCASTTASK", 32768, 97, T_MSSBCAST_vMain, "T_MSSBCAST_vMain"},
    {61, "NETPINGRECEIVETASK", 2048, 100, T_NET_PING_RECEIVE_vMain, "T_NET_PING_RECEIVE_vMain"},
    {62, "IHELMOTASK", 16384, 100, T_IHELMO_vMain, "T_IHELMO_vMain"},
    {63, "BTREMOTETASK", 2048, 90, T_BTREMOTE_vMain, "T_BTREMOTE_vMain"},
    {64, "MESSAGEBOXTASK", 2048, 100, T_MESSAGEBOX_vMain, "T_MESSAGEBOX_vMain"},
    {65, "MAPWEAVERLIVETASK", 16384, 100, T_MAPWEAVER_LIVE_vMain, "T_MAPWEAVER_LIVE_vMain"},
    {66, "CATCHSIGNALTASK", 4096, 126, T_CATCH_SIGNAL_vMain, "T_CATCH_SIGNAL_vMain"},
    {67, "IHELMOREMOTETASK", 1024, 126, T_IHELMO_REMOTE_vMain, "T_IHELMO_REMOTE_vMain"},
    {68, "MAPPICKERTASK", 4096, 126, T_CHART_SELECT_vMain, "T_CHART_SELECT_vMain"},
    {69, "CHIRPRADARSERVERTASK", 2048, 85, T_RADAR_SERVER_CHIRP_vMain, "T_RADAR_SERVER_CHIRP_vMain"},
    {70, "FCIDSERVERTASK", 2048, 85, T_FCIDSERVER_vMain, "T_FCIDSERVER_vMain"},
    {71, "BRASKNETWORKTASK", 1024, 85, T_BRASK_NETWORKING_vMain, "T_BRASK_NETWORKING_vMain"},
    {72, "ZENLITHNETWORKTASK", 1024, 85, T_ZENLITH_NETWORKING_vMain, "T_ZENLITH_NETWORKING_vMain"},
    {73, "NMEA2KSTACKTASK", 32768, 100, T_NMEA2K_STACK_vMain, "T_NMEA2K_STACK_vMain"},
}};

namespace {

// Copies row by row without reordering, because the reduced rows carry no id and their index is
// the only link back to the task. Row 0 becomes {2048, 90, rtxcbug}, the parameters of task 1.
constexpr std::array<TASK_PARAM, ntasks> make_table() {
  std::array<TASK_PARAM, ntasks> t{};
  for (size_t i = 0; i < t.size(); ++i) {
    t[i] = TASK_PARAM{g_ROSTER_rows[i].u16StackSize, g_ROSTER_rows[i].priority, g_ROSTER_rows[i].entry};
  }
  return t;
}

// Must stay below g_ROSTER_rows in this same source: variables of one translation unit are
// initialised in order of definition, so the rows are ready when make_table reads them. Static
// storage keeps the pointers given out below valid for the life of the process.
const std::array<TASK_PARAM, ntasks> s_task_table = make_table();

}  // namespace

// The pointer carries no length: ntasks is the bound, and the parameters of task id n are at index
// n - 1.
const TASK_PARAM* ROSTER_psTaskTable() { return s_task_table.data(); }

// APP_nMain calls this ahead of LSVC_vInitServiceTables and TASK_Init, so the table is in place
// before a task can be started.
void ROSTER_vInstall() { TASK_vSetTable(s_task_table.data()); }

// The range test has to come first: for id 0 the index id - 1 would wrap to a huge value when cast
// to size_t. Ids 0 and 74 therefore give false without touching the table. The disabled flags are
// not considered, so a caller that needs to know whether a task really runs must test
// task_disabled as well.
bool ROSTER_bBuilt(TASK id) {
  return id >= 1 && id <= ntasks && g_ROSTER_rows[static_cast<size_t>(id - 1)].entry != nullptr;
}

// A result of 0 does not prove that the task runs, since skipped tasks return it too. A caller
// that goes on to wait for the task has to check ROSTER_bBuilt and task_disabled itself, as
// START_vStartupTaskStarts does.
ERC ROSTER_eStart(TASK id) {
  // Guards both array accesses below. Id 0, which L_TASK_Terminate takes as the calling task, has
  // no such meaning here and is refused like 74.
  if (id < 1 || id > ntasks) return -lsTASK_INVALID;
  const ROSTER_ROW& row = g_ROSTER_rows[static_cast<size_t>(id - 1)];
  // Tested before the entry, so a task that is both disabled and not built is skipped without a
  // log line.
  if (task_disabled[static_cast<size_t>(id - 1)].load()) return 0;
  if (row.entry == nullptr) {
    log_me("task %d %s is not built", static_cast<int>(id), row.name);
    return 0;
  }
  // Logged before the start, so it precedes whatever the new task logs. It records the attempt
  // only; a failure shows in the returned code alone.
  log_me("starting task %d %s", static_cast<int>(id), row.name);
  return L_TASK_Start(id);
}
