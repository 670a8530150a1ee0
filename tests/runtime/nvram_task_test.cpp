// The NVRAM task: start on a virgin or an older store, the write-through of
// header items, the 600-second save, shutdown, point of sale, requests.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/h_database.h"
#include "runtime/h_nvram.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/t_nvram.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

class NvramTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_DATABASE_vInit();
    T_NVRAM_vResetForTests();
    L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
    L_SEMA_SetPending(SEMA_MBOX_NVRAM);
    L_SEMA_SetPending(SEMA_NVRAM_UPDATE);
  }
  void TearDown() override {
    T_NVRAM_vResetForTests();
    db_test::drain(M_NVRAM);
    L_MBOX_DefineSema(M_NVRAM, 0);
    H_DATABASE_vInit();
    svc_clock::use_real();
  }

  // The store as the next start reads it.
  static bool stored(FOURCHARID id, U32* value) {
    H_NVRAM_vResetForTests();
    H_NVRAM_eInit();
    NVR_ENTRY e{id, DB_U32(0)};
    const bool found = H_NVRAM_bGetItemByID(&e) == TRUE;
    if (found) *value = e.data.u32Val;
    return found;
  }
  static U32 db(FOURCHARID id) {
    U32 v = 0xDEADu;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    return v;
  }
  // Serves whatever is in the task's mailbox.
  static void serve_mailbox() { T_NVRAM_vHandle(SEMA_MBOX_NVRAM); }
  // Writes a store as an earlier run left it.
  void prepare_store(std::initializer_list<std::pair<FOURCHARID, U32>> items) {
    H_NVRAM_eInit();
    for (const auto& [id, value] : items) {
      const NVR_ENTRY e{id, DB_U32(value)};
      H_NVRAM_bWriteFCID(&e);
    }
    H_NVRAM_vFlashWriteBack();
    H_NVRAM_vResetForTests();
  }

  db_test::DataDir dir_;
};

TEST_F(NvramTaskTest, FirstStartOnAnEmptyDirectory) {
  T_NVRAM_vStart();
  U32 v = 0;
  ASSERT_TRUE(stored(FOURCC("NVER"), &v));
  EXPECT_EQ(NVR_VERSION_MARKER, v);
  EXPECT_EQ(static_cast<U32>(M_NVRAM), db(FOURCC("TNVR")));
  EXPECT_EQ(1u, db(FOURCC("CNVR")));
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'S';
  EXPECT_EQ(FALSE, H_DATABASE_bFetchNextBeginningWith(&walk));  // nothing loaded
  NVR_ENTRY e{};
  EXPECT_EQ(FALSE, H_NVRAM_bReadSEntry(0, &e));
}

TEST_F(NvramTaskTest, StoredItemsReachTheDatabaseBeforeTnvr) {
  prepare_store({{FOURCC("NVER"), NVR_VERSION_MARKER},
                 {FOURCC("SCFO"), 44},
                 {FOURCC("SUDS"), 3},
                 {FOURCC("FFST"), 1}});
  // An owner's default (weaker) is replaced; a stronger value stays.
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 1, P_DEFAULT_SETTING);
  T_NVRAM_vStart();
  EXPECT_EQ(44u, db(FOURCC("SCFO")));
  EXPECT_EQ(3u, db(FOURCC("SUDS")));
  EXPECT_EQ(1u, db(FOURCC("FFST")));
  EXPECT_EQ(static_cast<U32>(M_NVRAM), db(FOURCC("TNVR")));
}

TEST_F(NvramTaskTest, AnotherVersionKeepsOnlyTheHeaderAndTheUnitIdentity) {
  prepare_store({{FOURCC("NVER"), 0x12345678u},
                 {FOURCC("SMDL"), 600},
                 {FOURCC("SCFO"), 7},
                 {FOURCC("SUDS"), 3}});
  H_DATABASE_bUpdateValueU32(FOURCC("SENB"), 5, P_NORMAL);  // a header item with a valid value
  T_NVRAM_vStart();
  EXPECT_EQ(600u, db(FOURCC("SMDL")));
  EXPECT_EQ(7u, db(FOURCC("SCFO")));
  EXPECT_EQ(FALSE, H_DATABASE_bFetch(FOURCC("SUDS"), nullptr, nullptr, nullptr));

  U32 v = 0;
  ASSERT_TRUE(stored(FOURCC("NVER"), &v));
  EXPECT_EQ(NVR_VERSION_MARKER, v);
  ASSERT_TRUE(stored(FOURCC("SMDL"), &v));
  EXPECT_EQ(600u, v);
  ASSERT_TRUE(stored(FOURCC("SCFO"), &v));
  EXPECT_EQ(7u, v);
  ASSERT_TRUE(stored(FOURCC("SENB"), &v));
  EXPECT_EQ(5u, v);
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
}

// A bitmap that lost its version bit would make every start fail the same
// way; the store is treated as an older one instead.
TEST_F(NvramTaskTest, StoreWithoutVersionStartsAfresh) {
  prepare_store({{FOURCC("SMDL"), 601}, {FOURCC("SUDS"), 3}});
  T_NVRAM_vStart();
  EXPECT_EQ(601u, db(FOURCC("SMDL")));
  U32 v = 0;
  ASSERT_TRUE(stored(FOURCC("NVER"), &v));
  EXPECT_EQ(NVR_VERSION_MARKER, v);
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
}

TEST_F(NvramTaskTest, HeaderItemIsWrittenThroughAtOnce) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("SCFO"), 9, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 2, P_NORMAL);  // not a header item
  serve_mailbox();
  U32 v = 0;
  ASSERT_TRUE(stored(FOURCC("SCFO"), &v));
  EXPECT_EQ(9u, v);
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
}

TEST_F(NvramTaskTest, OtherSettingsWaitForTheSixHundredSecondSave) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 2, P_NORMAL);
  static const SEMA kList[] = {SEMA_MBOX_NVRAM, SEMA_NVRAM_UPDATE, 0};

  std::atomic<bool> fired{false};
  std::atomic<SEMA> which{0};
  std::thread waiter([&] {
    which = L_SEMA_WaitMultiple(kList);
    fired = true;
  });
  EXPECT_FALSE(test_clock::advance_until(fired, 10000, NVR_SAVE_PERIOD_MS - 10000))
      << "the save came early";
  EXPECT_TRUE(test_clock::advance_until(fired, 1000, 15000));
  waiter.join();
  ASSERT_EQ(SEMA_NVRAM_UPDATE, which.load());
  U32 v = 0;
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
  T_NVRAM_vHandle(which.load());
  ASSERT_TRUE(stored(FOURCC("SUDS"), &v));
  EXPECT_EQ(2u, v);
}

TEST_F(NvramTaskTest, ShutdownSavesAndAcknowledges) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  msg->Cmd = CMD_ID_SHUTDOWN;
  L_SEMA_SetPending(SEMA_SHUTDOWN_KEYB);
  ASSERT_EQ(0, L_MBOX_Send(M_NVRAM, &msg->msghdr, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB));
  serve_mailbox();
  EXPECT_EQ(0, L_SEMA_WaitTicks(SEMA_SHUTDOWN_KEYB, 0));  // acknowledged
  H_MEMORY_vFree(msg);
  U32 v = 0;
  ASSERT_TRUE(stored(FOURCC("SUDS"), &v));
  EXPECT_EQ(4u, v);
}

TEST_F(NvramTaskTest, SaveWithoutSystemStateSavesNothing) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
  T_NVRAM_vHandleDataSave();
  U32 v = 0;
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
}

TEST_F(NvramTaskTest, PointOfSaleSavesOnlyTheSaveAlwaysList) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 6, P_NORMAL);
  T_NVRAM_vHandleDataSave();
  U32 v = 0;
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
  ASSERT_TRUE(stored(FOURCC("SLNG"), &v));
  EXPECT_EQ(6u, v);
}

TEST_F(NvramTaskTest, SaveWithNothingChangedWritesNothing) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
  T_NVRAM_vHandleDataSave();
  const NVR_STATISTICS s0 = H_NVRAM_sStatistics();
  T_NVRAM_vHandleDataSave();
  const NVR_STATISTICS s1 = H_NVRAM_sStatistics();
  EXPECT_EQ(s0.u32FilesReplaced, s1.u32FilesReplaced);
  EXPECT_EQ(s0.u32Syncs + 1, s1.u32Syncs);
}

TEST_F(NvramTaskTest, RequestsToWriteAnItemResetPosAndBlocks) {
  T_NVRAM_vStart();
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 8, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CXYZ"), 8, P_NORMAL);
  for (FOURCHARID id : {FOURCC("SUDS"), FOURCC("CXYZ")}) {
    auto* m = static_cast<MSG_NVRAM_WRITE_TO_NVR*>(H_MEMORY_pvMalloc(sizeof(MSG_NVRAM_WRITE_TO_NVR)));
    m->msg.Cmd = CMD_ID_WRITE_TO_NVR;
    m->id = id;
    L_MBOX_Send(M_NVRAM, &m->msg.msghdr, NORMAL_PRIORITY, 0);
  }
  serve_mailbox();
  U32 v = 0;
  ASSERT_TRUE(stored(FOURCC("SUDS"), &v));
  EXPECT_EQ(8u, v);
  EXPECT_FALSE(stored(FOURCC("CXYZ"), &v));

  // Point-of-sale reset: the stored language comes back.
  H_NVRAM_eInit();
  const NVR_ENTRY lang{FOURCC("SLNG"), DB_U32(4)};
  H_NVRAM_bWriteFCID(&lang);
  H_NVRAM_vFlashWriteBack();
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 9, P_NORMAL);
  auto* reset = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  reset->Cmd = CMD_ID_RESET_POS;
  L_MBOX_Send(M_NVRAM, &reset->msghdr, NORMAL_PRIORITY, 0);
  serve_mailbox();
  EXPECT_EQ(4u, db(FOURCC("SLNG")));

  // A block written and read back through messages acknowledged to the sender.
  SONAR_DATA_BLOCK sonar{};
  sonar.au16Words[7] = 0x1234;
  auto* w = static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_SONAR_DATA)));
  w->msg.Cmd = CMD_ID_WRITE_SONAR_DATA;
  w->pSonarData = &sonar;
  w->bSuccess = FALSE;
  L_SEMA_SetPending(SEMA_SHUTDOWN_KEYB);
  L_MBOX_Send(M_NVRAM, &w->msg.msghdr, NORMAL_PRIORITY, SEMA_SHUTDOWN_KEYB);
  serve_mailbox();
  EXPECT_EQ(TRUE, w->bSuccess);
  SONAR_DATA_BLOCK back{};
  w->msg.Cmd = CMD_ID_READ_SONAR_DATA;
  w->pSonarData = &back;
  w->bSuccess = FALSE;
  L_MBOX_Send(M_NVRAM, &w->msg.msghdr, NORMAL_PRIORITY, SEMA_SHUTDOWN_KEYB);
  serve_mailbox();
  EXPECT_EQ(TRUE, w->bSuccess);
  EXPECT_EQ(0x1234, back.au16Words[7]);
  H_MEMORY_vFree(w);
}

TEST_F(NvramTaskTest, WipeRequestLeavesAVirginStoreForTheNextStart) {
  T_NVRAM_vStart();
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SCRATCH_NVR;
  L_MBOX_Send(M_NVRAM, &m->msghdr, NORMAL_PRIORITY, 0);
  serve_mailbox();
  H_NVRAM_vResetForTests();
  EXPECT_EQ(STATE_VIRGIN, H_NVRAM_eInit());
}

using NvramTaskDeathTest = NvramTaskTest;

TEST_F(NvramTaskDeathTest, SomebodyElseOwningTheStatusIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir death;
  H_DATABASE_bUpdateValueU32(FOURCC("CNVR"), 1, P_HIGHEST);
  EXPECT_EXIT(T_NVRAM_vStart(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(std::string::npos,
            death.fatal_log().find("error: Somebody else registered the NVR status in "
                                   "./Working/SOURCE/t_nvram at 295"));
}

}  // namespace
