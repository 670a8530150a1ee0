// The simulated keypad: key contacts from the desktop, in place of the
// keypad's input device. Both sources post the key events the device would
// deliver (board/dd_keyboard.h), so the key reader's one rule applies.
//
// Window: a key pressed or released in the display window (board/sim_fb.h)
// presses or releases a contact through the map below (SDL key codes):
//
//   power       P
//   menu        M
//   exit        Escape, Backspace
//   view        V, Return
//   cursor pad  the four arrow keys
//   zoom in     +, = and keypad +, Page Up
//   zoom out    -, keypad -, Page Down
//   mark        K, Space
//   go-to       G
//   info        I
//
// Script (end-to-end tests): TORVEX_KEYS holds entries, or TORVEX_KEYS_FILE
// names a file of them. An entry is "<ms> <key> <hold ms>": at <ms>
// milliseconds after the script starts (the keyboard task's start) the
// contact is pressed, and released <hold ms> later (0: not released).
// Entries are separated by ';' or new lines; '#' starts a comment to the end
// of the line. Keys: power, menu, exit, view, up, down, left, right,
// zoom_in, zoom_out, mark, goto, info. A malformed entry is refused with a
// log line; the others stay. Times run on the application clock. A script
// file is read up to SIM_KEYS_SCRIPT_MAX_BYTES (the rest is ignored, with a
// log line); a folder or a file that cannot be read is logged and gives no
// script.
#pragma once

#include <string>
#include <vector>

#include "board/dd_keyboard.h"
#include "runtime/types.h"

// The contact a window key stands for; FALSE when the key has no contact.
BOOLEAN SIM_KEYS_bWindowContact(U32 u32SdlKey, DKEY_ID* pContact);
// A window key pressed (bDown TRUE) or released: posts the contact's event.
void SIM_KEYS_vWindowKey(U32 u32SdlKey, BOOLEAN bDown);

// One contact change of a script.
struct SIM_KEY_STEP {
  U64 u64AtMs;
  DKEY_ID contact;
  BOOLEAN bPressed;
};
// Reads a script into its contact changes in time order (a press before a
// release of the same time). Malformed entries are logged and left out.
std::vector<SIM_KEY_STEP> SIM_KEYS_vParseScript(const std::string& text);
// The contact of a key name of the script; FALSE for an unknown name.
BOOLEAN SIM_KEYS_bContactOfName(const std::string& name, DKEY_ID* pContact);

// The most bytes of a key-script file that are read.
inline constexpr U32 SIM_KEYS_SCRIPT_MAX_BYTES = 65536;
// Reads a key-script file into *pText, at most SIM_KEYS_SCRIPT_MAX_BYTES.
// FALSE (logged, *pText empty) for a folder or a file that cannot be read.
BOOLEAN SIM_KEYS_bReadScriptFile(const char* pcPath, std::string* pText);

// Installs the window hook and, when TORVEX_KEYS or TORVEX_KEYS_FILE is set,
// starts the script thread ("keyscript"). Once per process.
void SIM_KEYS_vStart();
// Ends the script thread cooperatively and waits for it; the hook stays.
void SIM_KEYS_vStop();
// Tests: stop, and allow SIM_KEYS_vStart again.
void SIM_KEYS_vResetForTests();
