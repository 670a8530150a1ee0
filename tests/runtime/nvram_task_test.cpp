// The NVRAM task: start on a virgin or an older store, the write-through of
// header items, the 600-second save, shutdown, point of sale, requests.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_nvram.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/t_nvram.h"
#include "support/database_env.h"
#include "support/log_capture.h"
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
  prepare_store({{FOURCC("NVER"), NVR_VERSION_MARKER}, {FOURCC("SCFO"), 44}, {FOURCC("SUDS"), 3}, {FOURCC("FFST"), 1}});
  // An owner's default (weaker) is replaced; a stronger value stays.
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 1, P_DEFAULT_SETTING);
  T_NVRAM_vStart();
  EXPECT_EQ(44u, db(FOURCC("SCFO")));
  EXPECT_EQ(3u, db(FOURCC("SUDS")));
  EXPECT_EQ(1u, db(FOURCC("FFST")));
  EXPECT_EQ(static_cast<U32>(M_NVRAM), db(FOURCC("TNVR")));
}

TEST_F(NvramTaskTest, AnotherVersionKeepsOnlyTheHeaderAndTheUnitIdentity) {
  prepare_store({{FOURCC("NVER"), 0x12345678u}, {FOURCC("SMDL"), 600}, {FOURCC("SCFO"), 7}, {FOURCC("SUDS"), 3}});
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
  EXPECT_FALSE(test_clock::advance_until(fired, 10000, NVR_SAVE_PERIOD_MS - 10000)) << "the save came early";
  // By 5 s past the period the timer thread signals the save; a loaded
  // machine may run it, and the waiter, well after the clock got there.
  test_clock::advance_until(fired, 1000, 15000);
  EXPECT_TRUE(test_support::eventually([&] { return fired.load(); }, 10000)) << "no save 5 s past the period";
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

// --- Damaged stores -----------------------------------------------------------

int count_in(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
  return n;
}

struct Setting {
  FOURCHARID id;
  U32 value;
};

// A store as a unit of this version leaves it: 80 settings spread over the
// slots (every tenth of them 0), the unit identity, the language, the
// version and the special slots.
std::vector<Setting> unit_store(U32 version) {
  std::vector<Setting> v = {{FOURCC("NVER"), version}, {FOURCC("CREV"), 3},   {FOURCC("FFST"), 1},
                            {FOURCC("SCFO"), 44},      {FOURCC("SMDL"), 600}, {FOURCC("SLNG"), 5}};
  for (U32 i = 0; i < 80; ++i) {
    const FOURCHARID id = H_NVRAM_IdOfSlot(i * 577 + 13);
    if (!H_NVRAM_bIsHeaderId(id) && id != FOURCC("SLNG")) v.push_back({id, i % 10 == 0 ? 0 : 1000 + i});
  }
  return v;
}

std::string slot_file_damaged(const std::string& bytes, const std::string& how, std::mt19937* rng) {
  std::string out = bytes;
  if (how == "empty") return "";
  if (how == "one byte short") out.resize(bytes.size() - 1);
  if (how == "twelve bytes short") out.resize(bytes.size() - 12);
  if (how == "random bytes") {
    for (char& c : out) c = static_cast<char>((*rng)());
  }
  if (how == "random bytes of another size") {
    out.assign(bytes.size() == NVR_STATBIT_BYTES ? 3000 : 100000, '\0');
    for (char& c : out) c = static_cast<char>((*rng)());
  }
  return out;
}

// Each damaged store, started by the task and saved once: what survives in
// the database and in the store, the one line that names the damage, and
// complete files after the save. A value whose bit and slot are intact is
// never lost, and the store is wiped only for another version.
TEST_F(NvramTaskTest, DamagedStoresKeepEveryIntactValue) {
  const std::vector<FOURCHARID> specials = {FOURCC("NVER"), FOURCC("CREV"), FOURCC("FFST")};
  const std::vector<Setting> store = unit_store(NVR_VERSION_MARKER);
  U32 nonzero = 0;
  for (const Setting& s : store) nonzero += s.value != 0 ? 1 : 0;
  const std::string all = std::to_string(store.size());
  const std::string marked = std::to_string(nonzero);
  auto none = [](FOURCHARID) { return false; };
  auto every = [](FOURCHARID) { return true; };
  auto but = [](std::vector<FOURCHARID> gone) {
    return std::function<bool(FOURCHARID)>(
        [gone](FOURCHARID id) { return std::find(gone.begin(), gone.end(), id) == gone.end(); });
  };
  struct Case {
    const char* file;  // damaged file, or nullptr for the rows below
    const char* how;
    std::function<bool(FOURCHARID)> survives;
    std::string line;  // the one line, or its start before the lost ids
  };
  const Case cases[] = {
      {"nvr_statbit.dat", "empty", none,
       "NVRAM: nvr_statbit.dat damaged (0 bytes of 5836): " + marked + " stored values lost: S0GE S0WF"},
      {"nvr_statbit.dat", "one byte short", every,
       "NVRAM: nvr_statbit.dat damaged (5835 bytes of 5836): 0 stored values lost"},
      {"nvr_statbit.dat", "twelve bytes short", but(specials),
       "NVRAM: nvr_statbit.dat damaged (5824 bytes of 5836): 3 stored values lost: NVER CREV FFST"},
      {"nvr_statbit.dat", "random bytes", none,
       "NVRAM: nvr_statbit.dat damaged (5836 bytes of 5836, 2 of 2 pages not a bitmap): " + marked +
           " stored values lost: "},
      {"nvr_statbit.dat", "random bytes of another size", none,
       "NVRAM: nvr_statbit.dat damaged (3000 bytes of 5836, 1 of 2 pages not a bitmap): " + marked +
           " stored values lost: "},
      {"nvr_entries.dat", "empty", none,
       "NVRAM: nvr_entries.dat damaged (0 bytes of 186636): " + all + " stored values lost: "},
      {"nvr_entries.dat", "one byte short", but({FOURCC("FFST")}),
       "NVRAM: nvr_entries.dat damaged (186635 bytes of 186636): 1 stored values lost: FFST"},
      {"nvr_entries.dat", "twelve bytes short", but(specials),
       "NVRAM: nvr_entries.dat damaged (186624 bytes of 186636): 3 stored values lost: NVER CREV FFST"},
      {"nvr_entries.dat", "random bytes", none,
       "NVRAM: nvr_entries.dat damaged (186636 bytes of 186636, 46 of 46 pages garbage): " + all +
           " stored values lost: "},
      {"nvr_entries.dat", "random bytes of another size", none,
       "NVRAM: nvr_entries.dat damaged (100000 bytes of 186636, 25 of 46 pages garbage): " + all +
           " stored values lost: "},
      {nullptr, "a valid store of an older version",
       [](FOURCHARID id) { return id == FOURCC("SMDL") || id == FOURCC("SCFO"); },
       "NVRAM: store version FFFFFFF7, FFFFFFF8 wanted: store wiped"},
      {nullptr, "a language outside the languages", but({FOURCC("SLNG")}),
       "NVRAM: settings store: 0 stored values lost; 1 values outside their item's range dropped: SLNG"},
  };
  std::mt19937 rng(2026);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file != nullptr ? c.file : "store") + ": " + c.how);
    // A fresh unit on the store of the row.
    T_NVRAM_vResetForTests();
    db_test::drain(M_NVRAM);
    H_DATABASE_vInit();
    for (const char* name : {"nvr_statbit.dat", "nvr_entries.dat", "nvr_extra.dat"}) {
      ::unlink(dir_.file(name).c_str());
    }
    std::vector<Setting> written = store;
    if (std::string(c.how) == "a valid store of an older version") written = unit_store(0xFFFFFFF7u);
    if (std::string(c.how) == "a language outside the languages") {
      for (Setting& s : written) {
        if (s.id == FOURCC("SLNG")) s.value = LANGUAGE_COUNT;
      }
    }
    H_NVRAM_eInit();
    for (const Setting& s : written) {
      const NVR_ENTRY e{s.id, DB_U32(s.value)};
      ASSERT_EQ(TRUE, H_NVRAM_bWriteFCID(&e));
    }
    H_NVRAM_vFlashWriteBack();
    H_NVRAM_vResetForTests();
    if (c.file != nullptr) {
      const std::string path = dir_.file(c.file);
      db_test::write_file(path, slot_file_damaged(db_test::read_file(path), c.how, &rng));
    }

    std::string log_text;
    {
      test_support::LogCapture log;
      T_NVRAM_vStart();
      log_text = log.text();
    }
    // The one line.
    const int damage_lines = count_in(log_text, "NVRAM: nvr_") + count_in(log_text, "NVRAM: settings store");
    const bool older = c.line.find("store wiped") != std::string::npos;
    EXPECT_EQ(older ? 0 : 1, damage_lines) << log_text;
    EXPECT_NE(std::string::npos, log_text.find(c.line)) << log_text;
    EXPECT_EQ(older ? 1 : 0, count_in(log_text, "store wiped")) << log_text;
    EXPECT_EQ(0, count_in(log_text, "no NVR version number")) << log_text;

    // What survives reaches the database with its value; nothing else does.
    for (const Setting& s : store) {
      if (s.id == FOURCC("NVER")) continue;
      U32 value = 0;
      BOOLEAN valid = FALSE;
      const bool in_db = H_DATABASE_bFetchU32(s.id, &value, &valid, nullptr) == TRUE && valid;
      EXPECT_EQ(c.survives(s.id), in_db) << FOURCHARID_Name(s.id).text;
      if (c.survives(s.id) && in_db) {
        EXPECT_EQ(s.value, value) << FOURCHARID_Name(s.id).text;
      }
    }

    // The next save leaves complete files that hold exactly what survived.
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    T_NVRAM_vHandleDataSave();
    EXPECT_EQ(NVR_STATBIT_BYTES, db_test::read_file(dir_.file("nvr_statbit.dat")).size());
    EXPECT_EQ(NVR_ENTRIES_BYTES, db_test::read_file(dir_.file("nvr_entries.dat")).size());
    H_NVRAM_vResetForTests();
    H_NVRAM_eInit();
    const NVR_LOAD_REPORT again = H_NVRAM_sLoadReport();
    EXPECT_EQ(FALSE, again.bDamaged) << again.lost.size() << " lost at the next start";
    auto read_back = [](FOURCHARID id, U32* value) {
      NVR_ENTRY e{id, DB_U32(0)};
      const bool found = H_NVRAM_bGetItemByID(&e) == TRUE;
      *value = e.data.u32Val;
      return found;
    };
    U32 v = 0;
    ASSERT_TRUE(read_back(FOURCC("NVER"), &v));
    EXPECT_EQ(NVR_VERSION_MARKER, v);
    U32 survivors = 0;
    for (const Setting& s : store) {
      if (s.id == FOURCC("NVER")) continue;
      const bool kept = read_back(s.id, &v);
      EXPECT_EQ(c.survives(s.id), kept) << FOURCHARID_Name(s.id).text;
      if (kept) {
        EXPECT_EQ(s.value, v) << FOURCHARID_Name(s.id).text;
      }
      survivors += kept && (s.id & 0xFF) == 'S' ? 1 : 0;
    }
    // No setting came out of the damage.
    U32 walked = 0;
    NVR_ENTRY e{};
    for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); ++i) ++walked;
    EXPECT_EQ(survivors, walked);
    ASSERT_FALSE(HasFailure()) << log_text;
  }
}

// An intact store starts without a damage line and keeps everything.
TEST_F(NvramTaskTest, IntactStoreLogsNoDamage) {
  const std::vector<Setting> store = unit_store(NVR_VERSION_MARKER);
  H_NVRAM_eInit();
  for (const Setting& s : store) {
    const NVR_ENTRY e{s.id, DB_U32(s.value)};
    H_NVRAM_bWriteFCID(&e);
  }
  H_NVRAM_vFlashWriteBack();
  H_NVRAM_vResetForTests();
  test_support::LogCapture log;
  T_NVRAM_vStart();
  EXPECT_EQ(0, log.count("NVRAM: nvr_")) << log.text();
  EXPECT_EQ(0, log.count("NVRAM: settings store")) << log.text();
  for (const Setting& s : store) EXPECT_EQ(s.value, db(s.id)) << FOURCHARID_Name(s.id).text;
}

using NvramTaskDeathTest = NvramTaskTest;

TEST_F(NvramTaskDeathTest, SomebodyElseOwningTheStatusIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir death;
  H_DATABASE_bUpdateValueU32(FOURCC("CNVR"), 1, P_HIGHEST);
  EXPECT_EXIT(T_NVRAM_vStart(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(std::string::npos, death.fatal_log().find("error: Somebody else registered the NVR status in "
                                                      "./Working/SOURCE/t_nvram at 295"));
}

// A kill or Ctrl-C ends a desktop run with status 2: what was changed since
// the last periodic save is saved first, and comes back at the next start.
// A child process that started the NVRAM task sets SUDS to `value` and takes
// `signo`, which must end it with status 2. Returns the SUDS the store holds
// afterwards, or kAbsent when it holds none.
constexpr U32 kAbsent = 0xFFFFFFFFu;
U32 stored_after_signal(int signo, U32 value) {
  db_test::DeathDir death;
  EXPECT_EXIT(
      {
        T_NVRAM_vStart();
        H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), value, P_NORMAL);
        std::fflush(nullptr);
        ::raise(signo);
        // The signals thread saves and ends the process.
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(2), "");
  H_NVRAM_vResetForTests();
  H_NVRAM_eInit();
  NVR_ENTRY e{FOURCC("SUDS"), DB_U32(0)};
  return H_NVRAM_bGetItemByID(&e) == TRUE ? e.data.u32Val : kAbsent;
}

TEST_F(NvramTaskDeathTest, SigtermSavesTheSettingsBeforeTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(4u, stored_after_signal(SIGTERM, 4));
}

TEST_F(NvramTaskDeathTest, SigintSavesTheSettingsBeforeTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(5u, stored_after_signal(SIGINT, 5));
}

// Without a started NVRAM task (a process that never loaded the settings) a
// signal saves nothing.
TEST_F(NvramTaskDeathTest, ASignalBeforeTheStoreIsLoadedSavesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir death;
  EXPECT_EXIT(
      {
        log_me("first line: the signals are handled from here");
        H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
        std::fflush(nullptr);
        ::raise(SIGTERM);
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(2), "");
  U32 v = 0;
  EXPECT_FALSE(stored(FOURCC("SUDS"), &v));
}

}  // namespace
