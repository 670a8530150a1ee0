/*
 * Provides fallback answers for calls into other subsystems, gathered in one constant table, and
 * keeps the atomic pointer that selects the table in force. A call goes through UNIT_hooks() to an
 * entry, which is one of the defaults until UNIT_vSetHooks() stores another table. Most defaults
 * only report that nothing is there; a few do real work through the task, coprocessor and flash
 * modules.
 */
#include "unit/unit_hooks.h"

#include <atomic>
#include <memory>

#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "sonar/h_coproc.h"
#include "unit/u_movinand.h"

namespace {

// ---- Readouts (info task) ----
void no_timer_check() {}

// Writes only what fits: a size of 8 gets two zeros, a size of 1 gets one, and a null pName or a
// size of 0 writes nothing.
void no_waypoint_name(U32, char* pName, U32 u32MaxBytes) {
  if (pName != nullptr && u32MaxBytes >= 2) {
    pName[0] = '\0';
    pName[1] = '\0';  // empty in the wide languages too
  } else if (pName != nullptr && u32MaxBytes == 1) {
    pName[0] = '\0';
  }
}

// ---- Tones and alarms: the countdown timer ----
MENU_FUNCTION no_timer_action(ALARM_TIMER_ACTION) { return nullptr; }
BOOLEAN no_timer_dialog() { return FALSE; }
BOOLEAN timer_takes_no_key(const MSG_KEY_CHANGE*) { return FALSE; }
void no_timer_value(U32) {}
void no_timer_counting() {}

// ---- Start-up ----
ERC start_task(TASK id) {
  // Task ids count from 1, so id 1 reads task_disabled[0]. The range tests come first because id 0
  // would index far outside the array.
  if (id < 1 || id > ntasks || task_disabled[static_cast<size_t>(id - 1)].load() != FALSE) return 0;
  return L_TASK_Start(id);
}
BOOLEAN transducer_connected() {
  if (opt_fake_transducer.load() != FALSE) return FALSE;
  H_COPROC_vInitialize();
  return H_COPROC_bCoprocessorReady();
}
ERC no_adc_task(TASK) { return 0; }
// The flash maintenance sits in this area: its state text is the real one.
const char* flash_state() { return U_MOVINAND_pcGetMovinandStateText(U_MOVINAND_eGetMovinandState(0)); }
const char* no_chart_number() { return "----"; }
U32 no_chart_version() { return 0; }
// ---- Instrument layers ----
BOOLEAN no_view(LAYER_ID) { return FALSE; }
BOOLEAN no_flag() { return FALSE; }
const ICON* no_icon(U32) { return nullptr; }
void no_time_row(BITMAP*, POINT*, U32, S32, S32) {}
void no_am_pm(char*, U32, time_t) {}
// The output pointers stay unwritten, so a caller may use them only after TRUE.
BOOLEAN no_sun(double, double, time_t, time_t*, time_t*) { return FALSE; }
BOOLEAN no_moon(time_t, U32*, time_t*) { return FALSE; }
BOOLEAN no_tomorrow(time_t, time_t*) { return FALSE; }
U32 no_chart_source() { return 0; }
// ---- Flash maintenance and setting profiles ----
void* own_chart_memory() {
  // Allocated on the first call; later calls return the same bytes, not cleared again, and the
  // caller must not free them.
  static const std::unique_ptr<U8[]> block(new U8[2u * 1024u * 1024u]);
  return block.get();
}
void no_chart_layers(BOOLEAN) {}

// Designated initialisers must follow the member order of UNIT_HOOKS, and an entry left out here
// would be null.
const UNIT_HOOKS kDefaults = {
    // ---- Readouts (info task) ----
    .T_ALARM_vCheckTimer = no_timer_check,
    .T_NAV_vCopyWaypointName = no_waypoint_name,
    // ---- Tones and alarms: the countdown timer ----
    .alarmTimerMenuAction = no_timer_action,
    .alarmTimerSetupOpen = no_timer_dialog,
    .alarmTimerHandleKey = timer_takes_no_key,
    .alarmTimerLoad = no_timer_value,
    .alarmTimerStop = no_timer_counting,
    // ---- Start-up ----
    .startTask = start_task,
    .startAdcTask = no_adc_task,
    .transducerConnected = transducer_connected,
    .coprocInitialize = H_COPROC_vInitialize,
    .flashStateText = flash_state,
    .chartDataNumber = no_chart_number,
    .chartDataVersion = no_chart_version,
    // ---- Instrument layers ----
    .T_N_HISTORY_bIsMyCursorView = no_view,
    .T_N_HISTORY_bIsVelmaroDataEnabled = no_flag,
    .T_NAV_bIsMyChartCursorView = no_view,
    .T_NAV_bIsMOBInProgress = no_flag,
    .T_NAV_pWaypointIcon = no_icon,
    .T_NAV_GROUP_bIsWPMWindowUp = no_flag,
    .IBRF_vRenderTimeOnlyVexaInfoBox = no_time_row,
    .IBRF_vAddAmPm = no_am_pm,
    .ASTRO_bGetSunriseSunsetTimes = no_sun,
    .ASTRO_bGetNextMoonPhase = no_moon,
    .ASTRO_bGetDateTomorrow = no_tomorrow,
    .T_CHART_u32SourceMode = no_chart_source,
    // ---- Flash maintenance and setting profiles ----
    .T_CHART_vpAlloc = own_chart_memory,
    .T_CHART_LAYER_vSetupDatabaseItems = no_chart_layers,
};

std::atomic<const UNIT_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// A reference kept across UNIT_vSetHooks() still names the earlier table.
const UNIT_HOOKS& UNIT_hooks() { return *s_hooks.load(); }
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const UNIT_HOOKS& UNIT_defaultHooks() { return kDefaults; }
