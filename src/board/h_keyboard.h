// Key processing: turns the thirteen contacts of the key reader
// (board/dd_keyboard.h) into the ten logical keys the unit knows.
//
// The keyboard task calls H_KEYBOARD_bProcessKeys on every poll (25 ms): it
// copies the contacts, combines the four cursor arms into one cursor key with
// a direction, detects presses and releases, produces auto-repeat (with a
// rising count when the key's owner asked for acceleration) and leaves at
// most one pending event per key, handed out by H_KEYBOARD_bFetchKeyEvent.
//
// Also the key vocabulary shared by every subsystem: key ids, key bits, key
// states, cursor directions and cursor modes.
//
// Threads: everything here belongs to the keyboard task's thread, except
// s_keyType, which the navigation task writes as one word.
#pragma once

#include "runtime/types.h"

// Logical keys.
enum HKEY_ID : U32 {
  HKEY_POWER = 0,
  HKEY_MENU = 1,
  HKEY_EXIT = 2,
  HKEY_VIEW = 3,
  HKEY_CURSOR = 4,
  HKEY_ZOOM_IN = 5,
  HKEY_ZOOM_OUT = 6,
  HKEY_MARK = 7,
  HKEY_GOTO = 8,
  HKEY_INFO = 9,
  HKEY_NUM_KEYS = 10,
};

// Key bits: what registrations and key-change messages carry. The bit of
// view comes before that of menu although the ids run the other way.
inline constexpr U32 KEY_BIT_POWER = 1;
inline constexpr U32 KEY_BIT_VIEW = 2;
inline constexpr U32 KEY_BIT_MENU = 4;
inline constexpr U32 KEY_BIT_EXIT = 8;
inline constexpr U32 KEY_BIT_CURSOR = 16;
inline constexpr U32 KEY_BIT_ZOOM_IN = 32;
inline constexpr U32 KEY_BIT_ZOOM_OUT = 64;
inline constexpr U32 KEY_BIT_MARK = 128;
inline constexpr U32 KEY_BIT_GOTO = 256;
inline constexpr U32 KEY_BIT_INFO = 512;

enum KEY_STATE : U32 {
  KEY_UP = 1,
  KEY_DOWN = 2,
  KEY_CHANGE = 3,  // registrations only: presses and releases
};

enum CURSOR_POSITION : U32 {
  CURSOR_NORTH = 1,
  CURSOR_NORTH_EAST = 2,
  CURSOR_EAST = 3,
  CURSOR_SOUTH_EAST = 4,
  CURSOR_SOUTH = 5,
  CURSOR_SOUTH_WEST = 6,
  CURSOR_WEST = 7,
  CURSOR_NORTH_WEST = 8,
  CURSOR_UP = 9,        // no direction: released, and the value of every other key
  CURSOR_ILLEGAL = 10,  // a combination that gives no direction
};

enum CURSOR_MODE : U32 {
  CURSOR_4 = 1,  // four directions: diagonals are illegal
  CURSOR_8 = 2,
  NOT_CURSOR_KEY = 3,
};

// Repeat timing (milliseconds).
inline constexpr S32 H_KEYBOARD_FIRST_REPEAT_MS = 500;
inline constexpr S32 H_KEYBOARD_CURSOR_FIRST_REPEAT_VIEW_MS = 200;
inline constexpr S32 H_KEYBOARD_CURSOR_FIRST_REPEAT_MENU_MS = 400;
inline constexpr S32 H_KEYBOARD_REPEAT_MS = 125;

struct H_KEY_STATE {
  KEY_STATE state;
  CURSOR_POSITION cursor;
  CURSOR_MODE c_mode;
  BOOLEAN changed;         // an event is pending
  BOOLEAN repeat;          // auto-repeat on
  BOOLEAN accelerate;      // repeat counting on
  S32 count_down;          // milliseconds until the next repeat
  U32 acceleration_count;  // delivered as the event's repeat count
  TICKS elapsed;           // time mark for the repeat timing
};

// Starts the reader, sets every key up (no repeat, no acceleration,
// NOT_CURSOR_KEY, CURSOR_UP; the cursor key CURSOR_4), takes the current
// states and discards the events they give.
void H_KEYBOARD_vInit();
// One poll; TRUE when at least one key step gave a new event.
BOOLEAN H_KEYBOARD_bProcessKeys();
// The pending event of the lowest key id, cleared; FALSE when none is pending.
BOOLEAN H_KEYBOARD_bFetchKeyEvent(HKEY_ID* phKey, KEY_STATE* pState, U32* pu32RepeatCount, CURSOR_POSITION* pCursor);
// Configures one key for its current owner and clears its pending event.
void H_KEYBOARD_vSetupKey(HKEY_ID hKey, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE cursor_mode);
// HKEY_MENU while a menu is open, HKEY_VIEW otherwise: the cursor key's first
// repeat comes after 400 or 200 ms.
void H_KEYBOARD_vSetCursorKeyMode(HKEY_ID hKey);
HKEY_ID H_KEYBOARD_eCursorKeyMode();
// TRUE while the key's processed state is KEY_DOWN.
BOOLEAN H_KEYBOARD_bIsDown(HKEY_ID hKey);
// Reads the contacts afresh and returns the power contact.
BOOLEAN H_KEYBOARD_bIsPowerPressed();
// The per-key step of the poll.
BOOLEAN H_KEYBOARD_bCheck(HKEY_ID hKey, BOOLEAN bKeyState);

// Tests: the state of one key.
H_KEY_STATE H_KEYBOARD_sKeyState(HKEY_ID hKey);
