// The orderly shutdown before a software update or a wipe of the flash:
// every task whose mailbox is published in a 'T' item is told to shut down,
// one after the other, the NVRAM task last (it saves the settings before it
// acknowledges).
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/types.h"

struct MSG_SHUTDOWN {
  GENERIC_MESSAGE msg;  // Cmd = CMD_ID_SHUTDOWN
};

// How long each task has to acknowledge.
inline constexpr TICKS SHUTDOWN_ACK_TICKS = 500;

// Walks the 'T' items in the database's order and sends CMD_ID_SHUTDOWN to
// each task's mailbox at SHUTDOWN_PRIORITY with SEMA_SHUTDOWN_KEYB to
// acknowledge, waiting up to 500 ms each; a task that does not acknowledge
// in time keeps its message and the next task gets a fresh one. "TKBD" and
// the ids of `pfcidNoKillList` (ending with 0; may be null) get nothing;
// "TNVR" comes last and is waited for without limit. Returns afterwards.
void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList);
