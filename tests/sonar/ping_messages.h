// Messages the ping task's tests hand it: a command, an item's change notice
// (handled at once), and the ping list set outright.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "fake_sonar_db.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/sonar_types.h"
#include "sonar/t_n_ping.h"

namespace ping_test {

inline void send(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  ASSERT_EQ(L_MBOX_Send(M_PING, &m->msghdr, NORMAL_PRIORITY, 0), 0);
}

// The item's new value in the fake database and its change notice, handled
// by the ping task at once.
inline void notice(FakeSonarDb& db, FOURCHARID id, U32 value) {
  db.set(id, value);
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = id;
  m->dbValue.u32Val = value;
  m->bValid = TRUE;
  ASSERT_EQ(L_MBOX_Send(M_PING, &m->Header.msghdr, NORMAL_PRIORITY, 0), 0);
  T_N_PING_bDrainMailbox();
}

inline void set_list(std::initializer_list<BEAM> beams) {
  T_N_PING_vClearPingList();
  MutexGuard lock(RES_PINGLIST);
  for (BEAM b : beams) T_N_PING_bAddBeamToPingList(b);
}

}  // namespace ping_test
