// The tone task (TONETASK 19, entry T_TONE_vMain, mailbox M_TONE 18 published
// as "TTON"): the only owner of the buzzer.
//
// It plays tone bursts: up to five pulses, each at one of three pitches,
// repeated a number of times. Alarms ask for a burst by MSG_PLAY_TONE; key
// clicks (SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD) and fish alarms
// (SEMA_FISH_ALARM_LARGE, _MEDIUM, _SMALL) ask by semaphore. The sound mode
// "STMD" and the pitch "STON" decide what is heard. A message tone replaces
// whatever plays; clicks and fish tones sound only while nothing plays.
//
// Thread: everything runs in the task's thread (T_TONE_vStart, then
// T_TONE_vHandle for each wake-up); one timer serves the end of a pulse
// (SEMA_TIMER_TONE1) and the end of a pause (SEMA_TIMER_TONE2). Requesters
// never wait. Tests drive the same two calls from their own thread.
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_alarm_msg.h"

// Milliseconds of a tone: the standard burst for ids 1..9, else the custom
// one, else 0. repeat count x (sum of pulse and space of each pulse + the
// pause between bursts); 0 for a refused repeat count, 0xFFFFFFFF for a burst
// without end.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst);

// The standard burst of an id 1..9, null for any other.
const TONE_BURST* T_TONE_pStandardBurst(TONE_SEQUENCE id);

// ---- The task ----
void T_TONE_vMain();
// Start: the buzzer, "TTON", the settings and subscriptions, the two menu
// lines, the timer and, in "All Sounds", the start burst.
void T_TONE_vStart();
// One wake-up of the task's loop by `fired` (the signal already taken).
void T_TONE_vHandle(SEMA fired);
// The wait list of the task's loop (ends with 0).
extern const SEMA g_T_TONE_waitList[9];

// ---- Tests ----
// TRUE while a burst plays.
BOOLEAN T_TONE_bPlaying();
// The pitch and mode in force.
TONE_PITCH T_TONE_ePitch();
TONE_MODE T_TONE_eMode();
// Milliseconds until the task's timer fires; false when it is not running.
bool T_TONE_bTimerRemaining(TICKS* pRemaining);
// Asks the loop to end at its next wake-up.
void T_TONE_vRequestStop();
// Back to the state before T_TONE_vStart (the timer released, idle).
void T_TONE_vResetForTests();
