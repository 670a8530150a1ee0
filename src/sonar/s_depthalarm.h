// The depth alarm: warns when the water gets shallower than the user's set
// point ("SSDA" for the unit's own depth).
//
// After every published depth the process task compares the new depth with
// the set point (through its hooks, wired in app/wiring.cpp). This module
// keeps, per depth source, whether the alarm is active, cancelled by the
// user or clear, and posts set and clear messages to the alarm task ("TALR"),
// which shows the alarm, plays its tones and calls back when the user
// cancels it. Hysteresis in depth (10 feet) and time (5 s) keeps the alarm
// from flickering at the set point. A second entry serves a shallow and a
// deep set point together.
//
// Threads: the compare functions run in the process task's thread, the
// cancel callbacks in the alarm task's; the state of each source is one
// atomic word. Depths and set points are metres (the internal depth unit).
#pragma once

#include "runtime/language.h"
#include "runtime/types.h"
#include "sonar/t_n_process_bestdepth.h"
#include "ui/u_alarm_msg.h"

// The depth's source: DEPTH_SOURCE_LOCAL_DEPTH (0, the unit's own sonar,
// sonar/t_n_process_bestdepth.h) or a remote one.
using DEPTH_SOURCE = U32;
inline constexpr DEPTH_SOURCE DEPTH_SOURCE_REMOTE_DEPTH = 1;
inline constexpr U32 DEPTH_ALARM_SOURCES = 2;

enum DEPTH_ALARM_STATE : U32 {
  DEPTH_ALARM_ACTIVE = 0,
  DEPTH_ALARM_MANUALLY_CANCELLED = 1,
  DEPTH_ALARM_CLEARED = 2,
};

// 400 ms pulses at 3500 / 2500 / 1500 Hz: the initial tone twice with 50 ms
// between, the reminder once with 1500 ms after it.
extern const TONE_BURST g_tDepthAlarmTone;
extern const TONE_BURST g_tDepthAlarmReminderTone;

// 10 feet in metres: the depth hysteresis.
double S_DEPTHALARM_dHysteresisMetres();
// How long a depth beyond the set point must last before the alarm clears.
inline constexpr U64 DEPTH_ALARM_HOLD_MS = 5000;

// Nothing to set up (the process task calls it at start).
void S_DEPTHALARM_vInitDepthAlarms();
// The shallow-water alarm of a source: a set point of 0 switches it off. A
// source other than the two is refused with a log line.
void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, const float fCurrentDepth,
                                                       const float fAlarmSetPoint);
// Shallow and deep set points together (one state per source for both).
void S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, const float fCurrentDepth,
                                                        const float fShallowAlarmSetPoint,
                                                        const float fDeepAlarmSetPoint);
// Posts the message of a state change to "TALR" (nothing when it is not
// published): a clear for any state but active, else a set with the text of
// the current language from pAlarmMsg, or the source's own text when null.
void vPostDepthAlarmMessage(DEPTH_SOURCE eDepthSource, const DEPTH_ALARM_STATE AlarmState,
                            const ARRAY_OF_STRING_PTRS* pAlarmMsg);
// The alarm task's cancel callbacks of the two sources.
void vAlarmCancelledCallback();
void vRemoteAlarmCancelledCallback();

// The state of a source (tests, readouts).
DEPTH_ALARM_STATE S_DEPTHALARM_eState(DEPTH_SOURCE eDepthSource);
// Tests: both sources cleared, the trigger times forgotten.
void S_DEPTHALARM_vResetForTests();
