#include "runtime/u_shutdown.h"

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

namespace {

bool in_list(const FOURCHARID* list, FOURCHARID id) {
  if (list == nullptr) return false;
  for (; *list != 0; ++list) {
    if (*list == id) return true;
  }
  return false;
}

MSG_SHUTDOWN* new_message() {
  // H_MEMORY_pvMalloc waits for a block and never returns null.
  auto* msg = static_cast<MSG_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_SHUTDOWN)));
  *msg = MSG_SHUTDOWN{};
  msg->msg.Cmd = CMD_ID_SHUTDOWN;
  return msg;
}

}  // namespace

void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList) {
  MSG_SHUTDOWN* msg = new_message();
  MBOX nvram = 0;
  bool have_nvram = false;

  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    if (walk.id == FOURCC("TNVR")) {
      nvram = static_cast<MBOX>(walk.data.u32Val);
      have_nvram = true;
      continue;
    }
    if (walk.id == FOURCC("TKBD") || in_list(pfcidNoKillList, walk.id)) continue;
    const MBOX mbox = static_cast<MBOX>(walk.data.u32Val);
    msg->msg.Cmd = CMD_ID_SHUTDOWN;
    const ERC rc =
        L_MBOX_SendWaitTicks(mbox, &msg->msg.msghdr, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB, SHUTDOWN_ACK_TICKS);
    if (rc != 0 && rc != -lsMBOX_INVALID) {
      // Not acknowledged in time: the task keeps that message (its release
      // frees it); the next task gets a fresh one.
      log_me("shutdown: mailbox %d did not acknowledge", static_cast<int>(mbox));
      msg = new_message();
    }
  }

  ERC rc = 0;
  if (have_nvram) {
    msg->msg.Cmd = CMD_ID_SHUTDOWN;
    rc = L_MBOX_SendWait(nvram, &msg->msg.msghdr, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB);
  }
  // Back with us after an acknowledgement or a refused send; otherwise the
  // NVRAM task holds it.
  if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(msg);
}
