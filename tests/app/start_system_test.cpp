// The start-up stand-in's run command: it reaches the tasks whose mailbox is
// published, and the message-box task, which publishes its mailbox only when
// the run command reaches it, whenever that task is built and enabled.
#include <gtest/gtest.h>

#include "app/roster.h"
#include "app/start.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"

namespace {

int run_commands(MBOX m) {
  int n = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(m)) {
    n += reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_RUN_SYSTEM ? 1 : 0;
    H_MEMORY_vDumpMail(msg);
  }
  return n;
}

class StartSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ROSTER_vInstall();
    test_support::init_service_tables();
  }
  void TearDown() override { test_support::end_virtual_clock(); }
};

TEST_F(StartSystem, RunCommandReachesPublishedMailboxesAndTheMessageBoxTask) {
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(ROSTER_bBuilt(MESSAGEBOXTASK));
  task_disabled[MESSAGEBOXTASK - 1].store(FALSE);
  // The sonar tasks and the NMEA task are awaited until they publish; they do
  // not run here.
  task_disabled[PINGTASK - 1].store(TRUE);
  task_disabled[PROCESSTASK - 1].store(TRUE);
  task_disabled[NMEATASK - 1].store(TRUE);
  START_vStartSystem();
  EXPECT_EQ(run_commands(M_VIEW), 1);
  EXPECT_EQ(run_commands(M_MESSAGEBOX), 1);
  EXPECT_EQ(run_commands(M_NAV), 0) << "not published, not built";
  U32 state = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr));
  EXPECT_EQ(state, 3u);
  // With no transducer chosen, the model's default is set, weakly owned.
  U32 transducer = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FOURCC("SSTS"), &transducer, nullptr, nullptr));
  // Disabled, the message-box task gets nothing.
  task_disabled[MESSAGEBOXTASK - 1].store(TRUE);
  START_vStartSystem();
  EXPECT_EQ(run_commands(M_MESSAGEBOX), 0);
  EXPECT_EQ(run_commands(M_VIEW), 1);
  task_disabled[MESSAGEBOXTASK - 1].store(FALSE);
}

}  // namespace
