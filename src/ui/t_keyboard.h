// The keyboard task (KBDTASK 8, entry T_KEYBOARD_vMain, mailbox M_KEYB 10
// published as "TKBD"): owns the keypad.
//
// It polls the keys every 25 ms (board/h_keyboard.h) and routes each event,
// as a key-change message (ui/u_keyboard.h), to the head of that key's list
// of claimants: the newest claim of the highest usage. Each claim in force
// and each event, with where it went, is one log line ("keyboard: menu
// pressed, to M_MENU"); the owner logs when it has handled it. It also measures the
// long presses of go-to, mark and power, shows the power-off countdown
// (layer SHUTDOWN_LAYER), runs the shutdown of the whole system, and offers
// "Restore Factory Defaults".
//
// Threads: the key lists and the long-press state belong to the task's
// thread; other tasks change the lists only through claim messages.
//
// Stopping: the task is never terminated from outside. A caller that must
// end it (tests; the end of the process after a change of ice mode) asks with
// T_KEYBOARD_vRequestStop: the loop ends at its next turn, holding no lock,
// after stopping its poll timer and the key reader.
#pragma once

#include "board/h_keyboard.h"
#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// One claim of one key: a node of that key's list, a block of message memory.
struct KEY_USER {
  U32 key_ID;  // the key bit
  KEY_USAGE usage;
  KEY_STATE state;  // KEY_UP, KEY_DOWN or KEY_CHANGE for both
  CURSOR_MODE cursor_mode;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  MBOX mailbox;
  U32 flag;
  KEY_USER* next;
};

struct KEY_CROSS_REFERENCE {
  HKEY_ID hKey;
  U32 KeyName;  // the key bit
  KEY_USER** pListHead;
};

enum SHUTDOWN_MESSAGE : U32 {
  FIRST_SHUTDOWN_MESSAGE = 1,
  SECOND_SHUTDOWN_MESSAGE = 2,
  LAST_SHUTDOWN_MESSAGE = 3,
};

enum SHUTDOWN_TYPE : U32 {
  POWER_DOWN = 1,
  RESET = 2,
};

// CMD_ID_INITIATE_SHUTDOWN
struct MSG_INITIATE_SHUTDOWN {
  GENERIC_MESSAGE header;
  BOOLEAN bReset;
  BOOLEAN bPowerOff;
};

// CMD_ID_RESET_POS: the header and command only.
struct MSG_POS_RESET {
  GENERIC_MESSAGE header;
};

// Timing of the keyboard task.
inline constexpr TICKS T_KEYBOARD_FIRST_POLL_MS = 10;
inline constexpr TICKS T_KEYBOARD_POLL_MS = 25;
inline constexpr TICKS T_KEYBOARD_LONG_PRESS_MS = 1499;  // a long press is longer than this
inline constexpr TICKS T_KEYBOARD_POWER_STAGE_MS = 1000;
inline constexpr TICKS T_KEYBOARD_DISPLAY_ACK_MS = 500;
inline constexpr TICKS T_KEYBOARD_POWER_HELD_CHECK_MS = 250;
inline constexpr U32 T_KEYBOARD_POWER_HELD_CHECKS = 20;

// The entry: T_KEYBOARD_vStart, then the loop until a stop is asked for.
void T_KEYBOARD_vMain();
// Everything before the loop: "TKBD", key processing, key clicks on, the
// poll timer, the store demo idle.
void T_KEYBOARD_vStart();
// One turn of the loop for the semaphore that fired.
void T_KEYBOARD_vHandle(SEMA fired);
const SEMA* T_KEYBOARD_psWaitList();
// The cooperative stop (above), and whether the loop has ended.
void T_KEYBOARD_vRequestStop();
BOOLEAN T_KEYBOARD_bStopped();

// One poll: key events routed, then the long-press checks.
void T_KEYBOARD_vPoll();
// The countdown layer's draw function.
void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The countdown text now shown ("Shutdown in 2 seconds", "Shutdown in 1
// seconds", "Shutting Down..."), in the current language; empty when none.
const char* T_KEYBOARD_pcShutdownMessage();
// The shutdown of the whole system. Ends the process (power down, or the
// reset); returns only when a test replaced the power down.
void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE eType);
// The "Restore Factory Defaults" action.
void T_KEYBOARD_vRestoreFactoryDefaults();
// The store demo told of a key event of the poll (before it is routed).
void T_POS_vUserActivity();
// CMD_ID_RESET_POS (priority 3) to every task mailbox published in a 'T'
// item but the keyboard task's own.
void T_KEYBOARD_vSendResetToTasks();

// Tests: the head of a key's list, the stage of the power countdown.
const KEY_USER* T_KEYBOARD_psKeyHead(HKEY_ID hKey);
U32 T_KEYBOARD_u32PowerStage();
// Tests: empty lists and the state before the first start.
void T_KEYBOARD_vResetForTests();
// Tests: what the shutdown sequence does at its end, in place of the power
// down (which ends the process); null restores it.
void T_KEYBOARD_vSetPowerDownForTests(void (*pfnPowerDown)(SHUTDOWN_TYPE));
