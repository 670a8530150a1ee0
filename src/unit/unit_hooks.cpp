#include "unit/unit_hooks.h"

#include <atomic>

namespace {

// ---- Readouts (info task) ----
void no_timer_check() {}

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
};

std::atomic<const UNIT_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const UNIT_HOOKS& UNIT_hooks() { return *s_hooks.load(); }
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const UNIT_HOOKS& UNIT_defaultHooks() { return kDefaults; }
