/*
 * Builds the claim and give-back messages for the keyboard task and puts key events into words for
 * the log. Both calls fetch the task's mailbox before they allocate, so a failed lookup leaves no
 * message to free. The naming calls turn a key bit, a cursor position and a state into fixed
 * strings, which the log call joins with the owner's mailbox name.
 */
#include "ui/u_keyboard.h"

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

namespace {

constexpr PRIORITY kClaimPriority = EXTREMELY_HIGH_PRIORITY;
constexpr PRIORITY kGiveBackPriority = NORMAL_PRIORITY;

}  // namespace

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate,
                                 CURSOR_MODE cursorMode, KEY_USAGE usage) {
  MBOX mbox = 0;
  if (!H_DATABASE_bFetchMailbox(FOURCC("TKBD"), &mbox)) return FALSE;
  auto* msg = H_MEMORY_pNewMessage<MSG_REGISTER_FOR_KEYS>(CMD_ID_REGISTER_FOR_KEYS);
  msg->keys = u32Keys;
  msg->mailbox = mboxOwner;
  msg->state = state;
  msg->usage = usage;
  msg->cursor_mode = cursorMode;
  msg->repeat = bRepeat;
  msg->accelerate = bAccelerate;
  H_MEMORY_eSendMail(mbox, &msg->header.msghdr, kClaimPriority);
  return TRUE;
}

BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys) {
  MBOX mbox = 0;
  if (!H_DATABASE_bFetchMailbox(FOURCC("TKBD"), &mbox)) return FALSE;
  auto* msg = H_MEMORY_pNewMessage<MSG_UNREGISTER_FOR_KEYS>(CMD_ID_UNREGISTER_FOR_KEYS);
  msg->keys = u32Keys;
  msg->mailbox = mboxOwner;
  H_MEMORY_eSendMail(mbox, &msg->header.msghdr, kGiveBackPriority);
  return TRUE;
}

const char* U_KEYBOARD_pcStateWord(KEY_STATE state) { return state == KEY_DOWN ? "pressed" : "released"; }

const char* U_KEYBOARD_pcEventName(U32 u32KeyBit, CURSOR_POSITION cursor) {
  if (u32KeyBit == KEY_BIT_CURSOR) {
    static constexpr const char* kDirections[] = {"up",   "up-right",  "right", "down-right",
                                                  "down", "down-left", "left",  "up-left"};
    const U32 i = static_cast<U32>(cursor);
    // Subtracting CURSOR_NORTH makes that position index 0, "up". The range check comes first, so
    // a position outside the ring reads no table entry and gives "cursor".
    return i >= CURSOR_NORTH && i <= CURSOR_NORTH_WEST ? kDirections[i - CURSOR_NORTH] : "cursor";
  }
  static constexpr struct {
    U32 bit;
    const char* name;
  } kKeys[] = {{KEY_BIT_POWER, "power"},     {KEY_BIT_VIEW, "view"},         {KEY_BIT_MENU, "menu"},
               {KEY_BIT_EXIT, "exit"},       {KEY_BIT_ZOOM_IN, "zoom_in"},   {KEY_BIT_ZOOM_OUT, "zoom_out"},
               {KEY_BIT_MARK, "mark"},       {KEY_BIT_GOTO, "goto"},         {KEY_BIT_INFO, "info"}};
  for (const auto& row : kKeys) {
    // The whole value is compared, so a mask of two keys matches no row and ends as "unknown".
    if (row.bit == u32KeyBit) return row.name;
  }
  return "unknown";
}

// The event is read through pKey without a null check and is not freed here.
void U_KEYBOARD_vLogHandled(MBOX mboxSelf, const MSG_KEY_CHANGE* pKey) {
  log_me("%s: %s %s, handled", get_mailbox_name(static_cast<U32>(mboxSelf)),
         U_KEYBOARD_pcEventName(pKey->key, pKey->cursor), U_KEYBOARD_pcStateWord(pKey->state));
}
