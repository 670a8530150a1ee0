/*
 * Steps ten logical keys from one copy of the contacts per poll. H_KEYBOARD_bProcessKeys reads the
 * contacts and runs H_KEYBOARD_bCheck for each key, which updates that key's entry in s_keyState
 * and marks it changed. H_KEYBOARD_bFetchKeyEvent then hands out the marked entries one at a time.
 * H_KEYBOARD_vInit must come first, since it gives the entries their valid states and cursor
 * modes.
 */
#include "board/h_keyboard.h"

#include <array>
#include <atomic>

#include "board/dd_keyboard.h"
#include "runtime/svc_clock.h"

namespace {

std::array<H_KEY_STATE, HKEY_NUM_KEYS> s_keyState{};
std::array<BOOLEAN, DKEY_NUM_KEYS> s_bState{};
// Written by the navigation task as one word.
std::atomic<HKEY_ID> s_keyType{HKEY_VIEW};

TICKS now_ms() { return static_cast<TICKS>(svc_clock::mono_ms()); }

// Direction and number of arms for each 4-bit cursor value (up 1, down 2,
// left 4, right 8).
struct CursorEntry {
  CURSOR_POSITION direction;
  U32 arms;
};
constexpr CursorEntry kCursorTable[16] = {
    {CURSOR_UP, 0},      {CURSOR_NORTH, 1},      {CURSOR_SOUTH, 1},      {CURSOR_ILLEGAL, 0},
    {CURSOR_WEST, 1},    {CURSOR_NORTH_WEST, 2}, {CURSOR_SOUTH_WEST, 2}, {CURSOR_ILLEGAL, 0},
    {CURSOR_EAST, 1},    {CURSOR_NORTH_EAST, 2}, {CURSOR_SOUTH_EAST, 2}, {CURSOR_ILLEGAL, 0},
    {CURSOR_ILLEGAL, 0}, {CURSOR_ILLEGAL, 0},    {CURSOR_ILLEGAL, 0},    {CURSOR_ILLEGAL, 0},
};

// The keys stepped from their own contacts, in poll order.
struct PlainKey {
  HKEY_ID key;
  DKEY_ID contact;
};
constexpr PlainKey kPlainKeys[] = {
    {HKEY_POWER, DKEY_POWER}, {HKEY_MENU, DKEY_MENU},       {HKEY_VIEW, DKEY_VIEW},
    {HKEY_EXIT, DKEY_EXIT},   {HKEY_ZOOM_IN, DKEY_ZOOM_IN}, {HKEY_ZOOM_OUT, DKEY_ZOOM_OUT},
    {HKEY_MARK, DKEY_MARK},   {HKEY_INFO, DKEY_INFO},       {HKEY_GOTO, DKEY_GOTO},
};

// Arms the repeat of a key from now. Arming any key also re-arms the cursor
// key's first delay, as the unit does.
void arm_repeat(HKEY_ID hKey) {
  H_KEY_STATE& k = s_keyState[hKey];
  k.count_down = H_KEYBOARD_FIRST_REPEAT_MS;
  // For the cursor key this overwrites the 500 ms just stored, so its own first delay is 200 or
  // 400 ms.
  s_keyState[HKEY_CURSOR].count_down =
      s_keyType.load() == HKEY_VIEW ? H_KEYBOARD_CURSOR_FIRST_REPEAT_VIEW_MS : H_KEYBOARD_CURSOR_FIRST_REPEAT_MENU_MS;
  k.acceleration_count = 1;
  k.elapsed = now_ms();
}

}  // namespace

void H_KEYBOARD_vInit() {
  DD_KEYBOARD_vInit();
  for (U32 i = 0; i < HKEY_NUM_KEYS; ++i) {
    const auto key = static_cast<HKEY_ID>(i);
    H_KEYBOARD_vSetupKey(key, FALSE, FALSE, key == HKEY_CURSOR ? CURSOR_4 : NOT_CURSOR_KEY);
    s_keyState[i].state = KEY_UP;
    s_keyState[i].cursor = CURSOR_UP;
  }
  // A key already held at start is taken as down here and its press is dropped below; its release
  // will still be reported.
  H_KEYBOARD_bProcessKeys();
  for (H_KEY_STATE& k : s_keyState) k.changed = FALSE;
}

// Reports edges at once and repeats by elapsed time. A repeat leaves the state at KEY_DOWN, so the
// receiver sees another press with its count. A release leaves the count alone and so carries the
// last one. hKey is used as an index and must be below HKEY_NUM_KEYS.
BOOLEAN H_KEYBOARD_bCheck(HKEY_ID hKey, BOOLEAN bKeyState) {
  H_KEY_STATE& k = s_keyState[hKey];
  if (bKeyState == FALSE) {
    if (k.state == KEY_UP) return FALSE;
    k.state = KEY_UP;
    k.changed = TRUE;
    return TRUE;
  }
  if (k.state != KEY_DOWN) {
    k.state = KEY_DOWN;
    k.changed = TRUE;
    if (k.repeat != FALSE) arm_repeat(hKey);
    return TRUE;
  }
  if (k.repeat == FALSE || k.count_down == 0) return FALSE;
  const TICKS now = now_ms();
  // Real elapsed time is subtracted, not a fixed poll period. With 10 ms left and 25 ms passed the
  // result is -15, and the next repeat is due in 110 ms instead of 125.
  k.count_down -= static_cast<S32>(now - k.elapsed);
  k.elapsed = now;
  if (k.count_down > 0) return FALSE;
  // The overshoot is carried into the next period.
  k.count_down += H_KEYBOARD_REPEAT_MS;
  k.changed = TRUE;
  // The press carries 1 and the first repeat 2; without acceleration the count stays at 1.
  if (k.accelerate != FALSE) ++k.acceleration_count;
  return TRUE;
}

BOOLEAN H_KEYBOARD_bProcessKeys() {
  DD_KEYBOARD_vGetState(s_bState.data());
  BOOLEAN any = FALSE;
  for (const PlainKey& p : kPlainKeys) {
    if (H_KEYBOARD_bCheck(p.key, s_bState[p.contact]) != FALSE) any = TRUE;
  }

  const U32 value = (s_bState[DKEY_CURSOR_UP] != FALSE ? 1u : 0u) | (s_bState[DKEY_CURSOR_DOWN] != FALSE ? 2u : 0u) |
                    (s_bState[DKEY_CURSOR_LEFT] != FALSE ? 4u : 0u) | (s_bState[DKEY_CURSOR_RIGHT] != FALSE ? 8u : 0u);
  H_KEY_STATE& cursor = s_keyState[HKEY_CURSOR];
  CURSOR_POSITION direction = kCursorTable[value].direction;
  // Up and left give 1 + 4 = 5, which is north-west with two arms; in CURSOR_4 mode that becomes
  // CURSOR_ILLEGAL.
  if (cursor.c_mode == CURSOR_4 && kCursorTable[value].arms == 2) direction = CURSOR_ILLEGAL;
  // A new direction alone marks the key pending but is no event of its own.
  if (direction != cursor.cursor) {
    cursor.cursor = direction;
    cursor.changed = TRUE;
  }
  // Any closed arm holds the key down, even in an illegal combination, so rolling from one
  // direction to another does not restart the repeat.
  if (H_KEYBOARD_bCheck(HKEY_CURSOR, value != 0 ? TRUE : FALSE) != FALSE) any = TRUE;
  return any;
}

BOOLEAN H_KEYBOARD_bFetchKeyEvent(HKEY_ID* phKey, KEY_STATE* pState, U32* pu32RepeatCount, CURSOR_POSITION* pCursor) {
  for (U32 i = 0; i < HKEY_NUM_KEYS; ++i) {
    H_KEY_STATE& k = s_keyState[i];
    if (k.changed == FALSE) continue;
    // One call takes one event, so the caller repeats until FALSE. Steps between two fetches
    // merge: a press and release both made before the fetch arrive as a single KEY_UP.
    k.changed = FALSE;
    *phKey = static_cast<HKEY_ID>(i);
    *pState = k.state;
    *pu32RepeatCount = k.acceleration_count;
    *pCursor = k.cursor;
    return TRUE;
  }
  return FALSE;
}

void H_KEYBOARD_vSetupKey(HKEY_ID hKey, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE cursor_mode) {
  if (hKey >= HKEY_NUM_KEYS) return;
  H_KEY_STATE& k = s_keyState[hKey];
  k.c_mode = cursor_mode;
  k.accelerate = bAccelerate;
  // Only the event is dropped, not the state: a key held across the change gives its new owner no
  // fresh press, but does give the release.
  k.changed = FALSE;
  k.repeat = bRepeat;
  if (bRepeat != FALSE) {
    arm_repeat(hKey);
  } else {
    k.elapsed = 0;
    k.count_down = 0;
    k.acceleration_count = 0;
  }
}

// Read only when a repeat is armed, so a countdown already running keeps its delay.
void H_KEYBOARD_vSetCursorKeyMode(HKEY_ID hKey) { s_keyType.store(hKey); }
HKEY_ID H_KEYBOARD_eCursorKeyMode() { return s_keyType.load(); }

BOOLEAN H_KEYBOARD_bIsDown(HKEY_ID hKey) {
  return hKey < HKEY_NUM_KEYS && s_keyState[hKey].state == KEY_DOWN ? TRUE : FALSE;
}

BOOLEAN H_KEYBOARD_bIsPowerPressed() {
  // A local copy, so the poll's contacts and the pending events stay untouched.
  std::array<BOOLEAN, DKEY_NUM_KEYS> fresh{};
  DD_KEYBOARD_vGetState(fresh.data());
  return fresh[DKEY_POWER];
}

H_KEY_STATE H_KEYBOARD_sKeyState(HKEY_ID hKey) { return s_keyState[hKey]; }
