#include "ui/u_keyboard.h"

#include "runtime/h_database.h"
#include "runtime/h_memory.h"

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
