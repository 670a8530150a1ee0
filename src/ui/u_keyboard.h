// Client side of the keyboard task: key claims and give-backs (U_KEYBOARD_…),
// the claim levels and the three messages of key routing.
//
// The keyboard task (ui/t_keyboard.h) keeps, for each of the ten keys, a list
// of the mailboxes that claimed it and posts every event of that key to the
// head of the list only. The calls here keep no state; they look up the
// keyboard task's mailbox ("TKBD") and post a message from message memory: a
// claim at priority 1, a give-back at priority 3. They return FALSE, posting
// nothing, while the keyboard task has not published its mailbox.
#pragma once

#include "board/h_keyboard.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

// Purpose and precedence of a claim: a larger value owns the key.
enum KEY_USAGE : U32 {
  REGISTER_BASIC = 1,
  REGISTER_EXCLUSIVE = 2,
  REGISTER_VIEW = 3,
  REGISTER_POP_UP = 4,
  REGISTER_MENU = 5,
  REGISTER_POS_TUTORIAL = 6,
  REGISTER_DIALOG_BOX = 7,
  REGISTER_SYSTEM_STATUS = 8,
  REGISTER_PC_CONNECT = 9,
  REGISTER_ALARM = 10,
  REGISTER_CONTRAST = 11,
  REGISTER_SCREEN_CAPTURE = 12,
  REGISTER_STARTUP = 13,
  REGISTER_REFLASH = 14,
  REGISTER_DIAGNOSTIC = 15,
};

// CMD_ID_REGISTER_FOR_KEYS
struct MSG_REGISTER_FOR_KEYS {
  GENERIC_MESSAGE header;
  U32 keys;  // mask of key bits claimed
  U32 flag;  // not filled by the claim call; copied into each event
  MBOX mailbox;
  KEY_STATE state;
  KEY_USAGE usage;
  CURSOR_MODE cursor_mode;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  BOOLEAN pass;  // the keyboard task's scratch mark
};

// CMD_ID_UNREGISTER_FOR_KEYS
struct MSG_UNREGISTER_FOR_KEYS {
  GENERIC_MESSAGE header;
  U32 keys;
  MBOX mailbox;
};

// CMD_ID_KEY_CHANGE: one key event, posted to the key's owner at priority 1.
struct MSG_KEY_CHANGE {
  GENERIC_MESSAGE header;
  U32 key;                 // the key bit
  KEY_STATE state;         // KEY_UP or KEY_DOWN
  U32 count;               // repeat count
  CURSOR_POSITION cursor;  // CURSOR_UP for keys other than the cursor
  U32 flag;                // the owner's registration flag
};

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate,
                                 CURSOR_MODE cursorMode, KEY_USAGE usage);
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys);

// The name of a key event as the key scripts give it: the cursor key by its
// direction ("up", "right", "up-left" ...; "cursor" once released), every
// other key by its own name ("menu", "zoom_in"); "unknown" for a bit that is
// no key.
const char* U_KEYBOARD_pcEventName(U32 u32KeyBit, CURSOR_POSITION cursor);

// "pressed" for KEY_DOWN, "released" otherwise: the word of the key lines in
// the log.
const char* U_KEYBOARD_pcStateWord(KEY_STATE state);

// The owner's half of the key lines in the log (the keyboard task logs where
// each event went, ui/t_keyboard.h): once the owner `mboxSelf` has acted on
// the event, "<mailbox>: <key> pressed, handled" ("released" for a release),
// so that whoever watches the log (an end-to-end test before its next key)
// knows the key was taken and whatever it made the owner do, claims and
// give-backs posted included, is done. Each repeat of a held key logs its
// line too.
void U_KEYBOARD_vLogHandled(MBOX mboxSelf, const MSG_KEY_CHANGE* pKey);
