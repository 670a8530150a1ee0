// The alarm task (ALARMTASK 21, entry T_ALARM_vMain, mailbox M_ALARM 20
// published as "TALR").
//
// It keeps every active alarm of the unit in one table indexed by rank,
// shows the most important one on ALARM_LAYER over every view (the confirm
// dialog of an extended alarm, the alarm banner of a plain one), sounds its
// initial tone once and its reminder back to back while it stays in front,
// passes the user's answer to the sender's callbacks and removes alarms when
// their senders clear them. Any task raises an alarm by posting an
// ALARM_SET_MESSAGE to "TALR" and withdraws it by an ALARM_CLEAR_MESSAGE of
// the same rank; the alarm task releases every message (a set message is
// kept in its slot until the alarm ends). SEMA_CLEAR_ALARMS drops them all.
// The countdown timer's menu actions, keys and its "STAW" value are reached
// through the unit's hooks (unit/unit_hooks.h).
//
// Threads and lock: the table, the count and the alarm in front are guarded
// by RES_ALARMLIST (recursive), taken by the task's handlers and by the view
// task's draw function. The senders' callbacks run in the alarm task's thread
// with RES_ALARMLIST held: they must not post to the alarm task and wait.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "ui/u_alarm_msg.h"
#include "unit/t_tone.h"

// ---- The task ----
void T_ALARM_vMain();
// Start (vInit): "TALR" and "HACH", the tone task's mailbox (polled every
// millisecond until "TTON" exists), the timer's menu lines, the reminder
// timer, the countdown value.
void T_ALARM_vStart();
// One wake-up of the task's loop by `fired` (the signal already taken).
void T_ALARM_vHandle(SEMA fired);
extern const SEMA g_T_ALARM_waitList[4];

// The draw function of ALARM_LAYER (view task's thread).
void vDrawCurrentAlarm(BITMAP* pBmp, WINDOW_SPECIFICATION* psWindowSpec);
// Semaphore 117: removes every alarm.
void T_ALARM_vHandleClearAllAlarms();

// ---- Reads (each under RES_ALARMLIST; tests and other tasks) ----
ALARM_PRIORITY T_ALARM_eAlarmInFront();
U32 T_ALARM_u32ActiveAlarms();
BOOLEAN T_ALARM_bSlotOccupied(ALARM_PRIORITY ePriority);
// Milliseconds until the reminder timer fires; false when it is not running.
bool T_ALARM_bReminderRemaining(TICKS* pRemaining);

// ---- Tests ----
void T_ALARM_vRequestStop();
// Back to the state before T_ALARM_vStart: every kept message released, the
// timer released, processing on.
void T_ALARM_vResetForTests();
