// The countdown timer of the alarm task: a user countdown of up to 23:59:59.
//
// "Timer Setup" in the "Alarms" tab opens a full dialog (ALARM_TIMER_LAYER)
// to set hours, minutes and seconds; "Start Timer" starts the countdown and
// turns into "Stop Timer". The info task calls T_ALARM_vCheckTimer once a
// second: it publishes the remaining seconds ("ITAW") and, at zero, raises
// TIMER_ALARM with the "Timer Alarm" warning (ALARM_TIMER_WARNING_LAYER)
// offering "Clear" or "Repeat"; unanswered, the warning closes by itself
// about 31 s later. The length is the setting "STAW" (seconds).
//
// Threads: the check runs in the info task's thread, the menu actions and
// keys in the alarm task's, the two draw functions in the view task's. The
// state is single words and bytes read and written without a lock.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

enum TIMER_ITEM : U8 {
  ITEM_HOURS = 0,
  ITEM_MINUTES = 1,
  ITEM_SECONDS = 2,
  ITEM_SAVE_AND_START = 3,
  ITEM_SAVE_AND_CLOSE = 4,
};

// Menu actions.
void T_ALARM_vInitTimer();   // "Timer Setup"
void T_ALARM_vStartTimer();  // "Start Timer"
void T_ALARM_vClearTimer();  // "Stop Timer" and the warning's "Clear"
// Once a second (info task).
void T_ALARM_vCheckTimer();
// Draw functions of the set-up dialog and of the warning.
void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// A key of the dialog or of the warning; TRUE when the timer took it.
BOOLEAN T_ALARM_bHandleTimerKey(const MSG_KEY_CHANGE* pMsg);

// ---- The alarm task's hooks ----
BOOLEAN T_ALARM_bTimerSetupOpen();
// The countdown length at the alarm task's start.
void T_ALARM_vLoadTimer(U32 u32Seconds);
// Factory reset: back to idle with the length 0.
void T_ALARM_vStopTimer();

// ---- Reads (tests) ----
struct T_ALARM_TIMER_STATE {
  U32 u32Value;
  U32 u32Hours;
  U32 u32Minutes;
  U32 u32Seconds;
  BOOLEAN bLaunched;
  BOOLEAN bToConfirm;
  BOOLEAN bDisplayed;
  BOOLEAN bExitWarning;
  TIMER_ITEM eHighlight;
  U8 u8ConfirmSeconds;
};
T_ALARM_TIMER_STATE T_ALARM_sTimerState();
void T_ALARM_vResetTimerForTests();
