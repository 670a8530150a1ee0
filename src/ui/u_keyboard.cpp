#include "ui/u_keyboard.h"

#include "runtime/h_database.h"
#include "runtime/h_memory.h"

namespace {

constexpr PRIORITY kClaimPriority = EXTREMELY_HIGH_PRIORITY;
constexpr PRIORITY kGiveBackPriority = NORMAL_PRIORITY;

bool keyboard_mailbox(MBOX* mbox) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("TKBD"), &value, &valid, nullptr) == FALSE || valid == FALSE) return false;
  *mbox = static_cast<MBOX>(value);
  return true;
}

}  // namespace

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage) {
  MBOX mbox = 0;
  if (!keyboard_mailbox(&mbox)) return FALSE;
  auto* msg = static_cast<MSG_REGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_FOR_KEYS)));
  *msg = MSG_REGISTER_FOR_KEYS{};
  msg->header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
  msg->keys = u32Keys;
  msg->mailbox = mboxOwner;
  msg->state = state;
  msg->usage = usage;
  msg->cursor_mode = cursorMode;
  msg->repeat = bRepeat;
  msg->accelerate = bAccelerate;
  if (L_MBOX_Send(mbox, &msg->header.msghdr, kClaimPriority, 0) != 0) H_MEMORY_vFree(msg);
  return TRUE;
}

BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys) {
  MBOX mbox = 0;
  if (!keyboard_mailbox(&mbox)) return FALSE;
  auto* msg = static_cast<MSG_UNREGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_UNREGISTER_FOR_KEYS)));
  *msg = MSG_UNREGISTER_FOR_KEYS{};
  msg->header.Cmd = CMD_ID_UNREGISTER_FOR_KEYS;
  msg->keys = u32Keys;
  msg->mailbox = mboxOwner;
  if (L_MBOX_Send(mbox, &msg->header.msghdr, kGiveBackPriority, 0) != 0) H_MEMORY_vFree(msg);
  return TRUE;
}
