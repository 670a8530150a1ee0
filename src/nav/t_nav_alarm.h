// Navigation alarms and the navigation error and note banner: raised and
// taken down by messages to the alarm task (its mailbox in "TALR"). The
// tick's edge detection runs in the navigation task; notes come from any
// task; the cancel callbacks run in the alarm task.
#pragma once

#include "nmea/ais/ais_types.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_alarm_msg.h"

// The arrival handling of active navigation, handed a completion callback
// that it runs when it is done with the alarm.
using NAV_ARRIVAL_FUNCTION = void (*)(void (*pfComplete)());

// The note text's buffer, terminator included.
inline constexpr U32 NAV_NOTE_BYTES = 255;

void T_NAV_ALARM_vInit();
void T_NAV_vSetAlarm(ALARM_PRIORITY AlarmPriority, const char* pMessageString);
void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         NAV_ARRIVAL_FUNCTION pArrivalFunction);
// Per AIS target per tick, under RES_AIS_DATA.
void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pAisInfo);

void T_NAV_vSetNavUIError(const ARRAY_OF_STRING_PTRS* pMessageText);
void T_NAV_vClearNavUIError();
void T_NAV_vSetNavUINote(const ARRAY_OF_STRING_PTRS* pMessageText, const char* sParam, BOOLEAN bParamWyptName);
void T_NAV_vSetNavUINoteWithTimeout(const ARRAY_OF_STRING_PTRS* pMessageText, const char* sParam,
                                    S32 nUINoteCountdown, BOOLEAN bParamWyptName);
void T_NAV_ALARM_vSetNavUIRawNote(const char* pString);
void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pString, S32 nUINoteCountdown);

// Cancel callbacks (alarm task).
void T_NAV_vOffCourseAlarmCancelled();
void T_NAV_vDriftAlarmCancelled();
void T_NAV_vPastWaypointAlarmCancelled();
void T_NAV_vArrivalAlarmCancelled();
void T_NAV_vUIErrorCancelled();
void T_NAV_vUINoteCancelled();
void T_NAV_vAisAlarmCancelled();
// Completion callbacks handed to the arrival function.
void T_NAV_vPastWaypointAlarmCancelledComplete();
void T_NAV_vArrivalAlarmCancelledComplete();

// State for readers and tests.
struct NAV_ALARM_STATE {
  BOOLEAN bOffCourseActive, bOffCourseCleared, bDriftActive, bDriftCleared;
  BOOLEAN bPastWaypointActive, bArrivalActive, bArrivalFunctionCalled, bUIErrorActive;
  S32 nTick, nArrivalExpires, nUINoteCount, nUINoteCountdown;
};
NAV_ALARM_STATE T_NAV_ALARM_state();
// The latest note's text.
const char* T_NAV_ALARM_pcNoteText();
void T_NAV_ALARM_vResetForTests();
