// Key reader of the keypad: the thirteen contacts (power, menu, exit, view,
// zoom in, zoom out, mark, go-to, info and the four arms of the cursor pad)
// and their current up/down states.
//
// On the unit the kernel reports the contacts as key events on the input
// device "/dev/input/event6" (mapped through TORVEX_ROOT); a reader thread
// ("keyboard") reads them one `struct input_event` at a time, in the host's
// own layout (24 bytes on a 64-bit host), and keeps the states. The keypad's
// wiring gives each contact an input code (table below). A named pipe may
// stand for the device (end-to-end tests): when its writer closes it, the
// reader opens it again and takes the records of the next writer.
//
// On a desktop there is no such device: the simulated keypad (board/sim_keys.h)
// feeds the same key events from the window's keyboard and from a script
// through DD_KEYBOARD_bPostInputEvent, so both paths share one rule.
//
// The keyboard task polls the states every DD_KEYBOARD_KEEP_MS. A press and
// release both between two polls are lost when the press was shorter than
// that period, as they would be between polls on time. Otherwise every press
// the device reports reaches the polls as its own press, as from a keypad
// that queues its events: a longer press that no poll saw (the poll came late
// on a busy unit) reads pressed at the next poll and released at the one
// after, and a release followed by the next press before a poll reads
// released at that poll and pressed at the one after, so two quick presses
// never merge into one. A press is as long as the device's own time stamps
// of its two records say, so a reader that came late and took both at once
// still knows it; records without a stamp are timed as they are read.
//
// The "fake_key" option (opt_fakekey, a contact index 0 to 12) makes
// DD_KEYBOARD_vGetState press that contact by itself: 100 ms pressed, 250 ms
// released, again and again.
#pragma once

#include <cstddef>

#include "runtime/types.h"

// Raw contacts: indexes into the 13-entry state array.
enum DKEY_ID : U32 {
  DKEY_POWER = 0,
  DKEY_MENU = 1,
  DKEY_EXIT = 2,
  DKEY_VIEW = 3,
  DKEY_ZOOM_IN = 4,
  DKEY_ZOOM_OUT = 5,
  DKEY_MARK = 6,
  DKEY_GOTO = 7,
  DKEY_INFO = 8,
  DKEY_CURSOR_UP = 9,
  DKEY_CURSOR_DOWN = 10,
  DKEY_CURSOR_LEFT = 11,
  DKEY_CURSOR_RIGHT = 12,
  DKEY_NUM_KEYS = 13,
};

// The input code that sets each contact (the keypad's wiring, not the keys'
// meanings), indexed by DKEY_ID.
extern const U16 g_DD_KEYBOARD_au16InputCode[DKEY_NUM_KEYS];

// The input device of the keypad, before mapping.
inline constexpr const char* DD_KEYBOARD_DEVICE = "/dev/input/event6";

// The keyboard task's poll period: the shortest press kept for a late poll.
inline constexpr U64 DD_KEYBOARD_KEEP_MS = 25;

// The levels a contact keeps for polls that come late (four presses and
// their releases); a device that changes faster than that is read merged.
inline constexpr U32 DD_KEYBOARD_QUEUE_LEVELS = 8;

// Fake key timing: released 250 ms, pressed 100 ms (indexed by the new state).
inline constexpr TICKS DD_KEYBOARD_FAKE_RELEASED_MS = 250;
inline constexpr TICKS DD_KEYBOARD_FAKE_PRESSED_MS = 100;

// Clears the thirteen states and starts the reader thread once (later calls
// do nothing).
void DD_KEYBOARD_vInit();
// Copies the thirteen states into pbList (13 bytes, TRUE = pressed; each
// level a contact went through since the last copy and no copy read yet is
// read in turn, one a copy); drives the fake key first.
void DD_KEYBOARD_vGetState(BOOLEAN* pbList);
// Does nothing.
void DD_KEYBOARD_vPhasedScan();

// One key event as the input device delivers it (type, code, value of the
// host's struct input_event; <linux/input.h> stays out of this header, whose
// KEY_UP and KEY_DOWN macros would hide the unit's key states). It counts
// only when its type is EV_KEY (1) and its value 0 (released) or 1 (pressed);
// a counted event whose code belongs to a contact stores the value in that
// contact. Returns TRUE when a contact was set.
BOOLEAN DD_KEYBOARD_bPostInputEvent(U16 u16Type, U16 u16Code, S32 s32Value);

// One key-event record of the input device in the host's layout (struct
// input_event: the time as two longs, then type, code and value): 16 bytes on
// the unit's 32-bit processor, 24 on a 64-bit host.
inline constexpr size_t DD_KEYBOARD_RECORD_LONG = sizeof(long);
inline constexpr size_t DD_KEYBOARD_RECORD_SIZE = 2 * DD_KEYBOARD_RECORD_LONG + 8;
inline constexpr size_t DD_KEYBOARD_RECORD_TIME = 0;  // seconds, then microseconds (each a long)
inline constexpr size_t DD_KEYBOARD_RECORD_TYPE = 2 * DD_KEYBOARD_RECORD_LONG;  // U16
inline constexpr size_t DD_KEYBOARD_RECORD_CODE = DD_KEYBOARD_RECORD_TYPE + 2;  // U16
inline constexpr size_t DD_KEYBOARD_RECORD_VALUE = DD_KEYBOARD_RECORD_TYPE + 4;  // S32

// What one record means for the keypad.
struct DD_KEYBOARD_EVENT {
  BOOLEAN bContact;  // TRUE when the record sets a contact
  DKEY_ID contact;
  BOOLEAN bPressed;
};

// The pure decoding of one record (DD_KEYBOARD_RECORD_SIZE bytes, fields in
// the host's byte order): the rule of DD_KEYBOARD_bPostInputEvent without
// touching any state. A record of another size sets no contact.
DD_KEYBOARD_EVENT DD_KEYBOARD_sDecodeRecord(const U8* pu8Record, size_t size);
// The record's time stamp in milliseconds; 0 when the device left it unset
// (or for a record of another size, or a stamp before the epoch).
U64 DD_KEYBOARD_u64RecordTimeMs(const U8* pu8Record, size_t size);
// What the reader thread does with one record read from the device: decodes
// it and stores a contact's change, timed by the record's stamp when it has
// one. Returns TRUE when a contact was set.
BOOLEAN DD_KEYBOARD_bTakeRecord(const U8* pu8Record, size_t size);
// Applies a stream of records to the thirteen states (TRUE = pressed); a
// trailing partial record is left for the next read. Returns the bytes used
// (whole records).
size_t DD_KEYBOARD_u32ApplyRecords(const U8* pu8Bytes, size_t size, BOOLEAN abStates[DKEY_NUM_KEYS]);

// Ends the reader thread cooperatively (it holds no lock of the unit) and
// waits until it has ended. The states keep their values.
void DD_KEYBOARD_vStop();
// TRUE while the reader thread runs.
BOOLEAN DD_KEYBOARD_bReaderRunning();

// Tests: stop the reader, clear the states and the fake-key timing, so that
// DD_KEYBOARD_vInit starts a reader again.
void DD_KEYBOARD_vResetForTests();
