// The settings store: file layout, slots, damaged files, the wipe, and
// durability against a kill in the middle of a save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_nvram.h"
#include "support/database_env.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_child.h"

namespace {

using db_test::read_file;
using db_test::write_file;

U32 le32(const std::string& bytes, size_t offset) {
  return static_cast<U32>(static_cast<U8>(bytes[offset])) |
         (static_cast<U32>(static_cast<U8>(bytes[offset + 1])) << 8) |
         (static_cast<U32>(static_cast<U8>(bytes[offset + 2])) << 16) |
         (static_cast<U32>(static_cast<U8>(bytes[offset + 3])) << 24);
}

class NvramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
    H_NVRAM_vResetForTests();
  }
  void TearDown() override {
    H_NVRAM_vResetForTests();
    H_DATABASE_vInit();
  }
  // Reads the store again from its files, as the next start does.
  static void restart() {
    H_NVRAM_vResetForTests();
    H_NVRAM_eInit();
  }
  static bool write(FOURCHARID id, U32 value) {
    const NVR_ENTRY e{id, DB_U32(value)};
    return H_NVRAM_bWriteFCID(&e) == TRUE;
  }
  static bool read(FOURCHARID id, U32* value) {
    NVR_ENTRY e{id, DB_U32(0)};
    if (!H_NVRAM_bGetItemByID(&e)) return false;
    *value = e.data.u32Val;
    return true;
  }
  db_test::DataDir dir_;
};

TEST(NvramSlots, BaseThirtySixOfTheThreeCharactersAfterS) {
  struct Case {
    FOURCHARID id;
    S32 slot;
  };
  const Case cases[] = {
      {FOURCC("SLNG"), 28060}, {FOURCC("S001"), 1},     {FOURCC("S000"), 0},
      {FOURCC("SZZZ"), 46655}, {FOURCC("NVER"), 46656}, {FOURCC("CREV"), 46657},
      {FOURCC("FFST"), 46658}, {FOURCC("FXYZ"), -1},    {FOURCC("CCST"), -1},
      {FOURCC("SDt0"), -1},    {FOURCC("S_AB"), -1},    {MAKE_FOURCHARID(static_cast<char>('S' | 0x80), 'L', 'N', 'G'), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, H_NVRAM_s32Slot(c.id)) << std::hex << c.id;
  for (U32 slot : {0u, 1u, 28060u, 46655u, 46656u, 46657u, 46658u}) {
    EXPECT_EQ(static_cast<S32>(slot), H_NVRAM_s32Slot(H_NVRAM_IdOfSlot(slot)));
  }
  EXPECT_EQ(FOURCC("S001"), H_NVRAM_IdOfSlot(1));
}

TEST_F(NvramTest, SlngLandsAtItsOffsetAndBit) {
  ASSERT_EQ(STATE_VIRGIN, H_NVRAM_eInit());
  ASSERT_TRUE(write(FOURCC("SLNG"), 3));
  H_NVRAM_vFlashWriteBack();
  const std::string entries = read_file(dir_.file("nvr_entries.dat"));
  const std::string statbit = read_file(dir_.file("nvr_statbit.dat"));
  ASSERT_EQ(NVR_ENTRIES_BYTES, entries.size());
  ASSERT_EQ(NVR_STATBIT_BYTES, statbit.size());
  EXPECT_EQ(std::string("\x03\x00\x00\x00", 4), entries.substr(112240, 4));
  EXPECT_EQ(1u << 28, le32(statbit, 4 * 876));
  EXPECT_EQ(STATE_ACTIVE, H_NVRAM_eInit());
}

TEST_F(NvramTest, EmptyOrMissingBitmapIsAVirginStore) {
  EXPECT_EQ(STATE_VIRGIN, H_NVRAM_eInit());
  write_file(dir_.file("nvr_statbit.dat"), "");
  EXPECT_EQ(STATE_VIRGIN, H_NVRAM_eInit());
  write_file(dir_.file("nvr_statbit.dat"), std::string(4, '\0'));
  EXPECT_EQ(STATE_ACTIVE, H_NVRAM_eInit());
}

TEST_F(NvramTest, DirectoriesAreCreatedSearchable) {
  const std::string nested = dir_.data() + "/deeper/still";
  ::setenv("TORVEX_CWD", nested.c_str(), 1);
  L_UTILS_vResetPathnameForTests();
  EXPECT_EQ(STATE_VIRGIN, H_NVRAM_eInit());
  for (const std::string& path : {nested, dir_.root() + "/tmp/torvex"}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st)) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0100u, st.st_mode & 0100u) << path;  // the owner can enter it
  }
  ASSERT_TRUE(write(FOURCC("SABC"), 1));
  EXPECT_EQ(TRUE, H_NVRAM_bFlashWriteBack());
}

TEST_F(NvramTest, DataDirectoryThatIsAFileIsAHardwareFailure) {
  const std::string file = dir_.data() + "/plain";
  write_file(file, "x");
  ::setenv("TORVEX_CWD", file.c_str(), 1);
  L_UTILS_vResetPathnameForTests();
  EXPECT_EQ(STATE_HARDWARE_FAILURE, H_NVRAM_eInit());
}

TEST_F(NvramTest, UnwrittenItemReadsAsAllOnes) {
  H_NVRAM_eInit();
  NVR_ENTRY e{FOURCC("SUDS"), DB_U32(5)};
  EXPECT_EQ(FALSE, H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(0xFFFFFFFFu, e.id);
  EXPECT_EQ(0xFFFFFFFFu, e.data.u32Val);
  NVR_ENTRY other{FOURCC("CCST"), DB_U32(5)};
  EXPECT_EQ(FALSE, H_NVRAM_bGetItemByID(&other));
  EXPECT_EQ(FOURCC("CCST"), other.id);  // not a stored kind of id: untouched
}

TEST_F(NvramTest, SlotWalkInSlotOrderThenSpecialSlots) {
  H_NVRAM_eInit();
  write(FOURCC("SLNG"), 7);
  write(FOURCC("S001"), 9);
  write(FOURCC("FFST"), 1);
  write(FOURCC("NVER"), 0xFFFFFFF8u);
  H_NVRAM_vFlashWriteBack();
  restart();
  NVR_ENTRY e{};
  ASSERT_EQ(TRUE, H_NVRAM_bReadSEntry(0, &e));
  EXPECT_EQ(FOURCC("S001"), e.id);
  EXPECT_EQ(9u, e.data.u32Val);
  ASSERT_EQ(TRUE, H_NVRAM_bReadSEntry(1, &e));
  EXPECT_EQ(FOURCC("SLNG"), e.id);
  EXPECT_EQ(7u, e.data.u32Val);
  EXPECT_EQ(FALSE, H_NVRAM_bReadSEntry(2, &e));
  ASSERT_EQ(TRUE, H_NVRAM_bReadFEntry(0, &e));
  EXPECT_EQ(FOURCC("NVER"), e.id);
  ASSERT_EQ(TRUE, H_NVRAM_bReadFEntry(1, &e));
  EXPECT_EQ(FOURCC("FFST"), e.id);
  EXPECT_EQ(FALSE, H_NVRAM_bReadFEntry(2, &e));
  // The header's list ends read as absent.
  ASSERT_EQ(TRUE, H_NVRAM_bReadUnitHeaderEntry(0, &e));
  EXPECT_EQ(0xFFFFFFF8u, e.data.u32Val);
  EXPECT_EQ(FALSE, H_NVRAM_bReadUnitHeaderEntry(14, &e));
  EXPECT_EQ(0xFFFFFFFFu, e.id);
  EXPECT_EQ(FALSE, H_NVRAM_bReadUnitHeaderEntry(20, &e));
}

// "SDt0" and "SDu0" would both fall on the slot of "SD00": each keeps its own value.
TEST_F(NvramTest, IdsTheSlotRuleCannotTellApartKeepTheirOwnValues) {
  H_NVRAM_eInit();
  write(FOURCC("SD00"), 100);
  write(FOURCC("SDt0"), 200);
  write(FOURCC("SDu0"), 300);
  H_NVRAM_vFlashWriteBack();
  restart();
  U32 v = 0;
  ASSERT_TRUE(read(FOURCC("SD00"), &v));
  EXPECT_EQ(100u, v);
  ASSERT_TRUE(read(FOURCC("SDt0"), &v));
  EXPECT_EQ(200u, v);
  ASSERT_TRUE(read(FOURCC("SDu0"), &v));
  EXPECT_EQ(300u, v);
  // The walk returns all three.
  std::vector<FOURCHARID> ids;
  NVR_ENTRY e{};
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); ++i) ids.push_back(e.id);
  EXPECT_EQ((std::vector<FOURCHARID>{FOURCC("SD00"), FOURCC("SDt0"), FOURCC("SDu0")}), ids);
  // The other files keep their layout: SD00's slot holds SD00's value.
  const std::string entries = read_file(dir_.file("nvr_entries.dat"));
  EXPECT_EQ(100u, le32(entries, 4 * static_cast<size_t>(H_NVRAM_s32Slot(FOURCC("SD00")))));
}

TEST_F(NvramTest, DamagedFilesKeepWhatCanBeRead) {
  H_NVRAM_eInit();
  write(FOURCC("S001"), 11);
  write(FOURCC("SLNG"), 4);
  write(FOURCC("NVER"), 0xFFFFFFF8u);
  H_NVRAM_vFlashWriteBack();
  // Cut the values file inside SLNG's slot, not on a whole slot.
  const std::string entries = read_file(dir_.file("nvr_entries.dat"));
  write_file(dir_.file("nvr_entries.dat"), entries.substr(0, 112242));
  ::testing::internal::CaptureStdout();
  restart();
  U32 v = 0;
  EXPECT_TRUE(read(FOURCC("S001"), &v));
  EXPECT_EQ(11u, v);
  EXPECT_FALSE(read(FOURCC("SLNG"), &v));
  EXPECT_FALSE(read(FOURCC("NVER"), &v));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, log.find("nvr_entries.dat damaged")) << log;

  // A bitmap cut short: the words it still has count, the rest is clear.
  write(FOURCC("SLNG"), 4);
  H_NVRAM_vFlashWriteBack();
  const std::string statbit = read_file(dir_.file("nvr_statbit.dat"));
  write_file(dir_.file("nvr_statbit.dat"), statbit.substr(0, 4 * 876 + 3));
  ::testing::internal::CaptureStdout();
  restart();
  EXPECT_TRUE(read(FOURCC("S001"), &v));
  EXPECT_FALSE(read(FOURCC("SLNG"), &v));
  EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("nvr_statbit.dat damaged"));
}

TEST_F(NvramTest, SaveWithNothingChangedWritesNothingButSyncs) {
  H_NVRAM_eInit();
  write(FOURCC("SLNG"), 2);
  H_NVRAM_vFlashWriteBack();
  struct stat before {};
  ::stat(dir_.file("nvr_entries.dat").c_str(), &before);
  const NVR_STATISTICS s0 = H_NVRAM_sStatistics();
  write(FOURCC("SLNG"), 2);  // the same value
  H_NVRAM_vFlashWriteBack();
  const NVR_STATISTICS s1 = H_NVRAM_sStatistics();
  struct stat after {};
  ::stat(dir_.file("nvr_entries.dat").c_str(), &after);
  EXPECT_EQ(s0.u32FilesReplaced, s1.u32FilesReplaced);
  EXPECT_EQ(s0.u32Syncs + 1, s1.u32Syncs);
  EXPECT_EQ(before.st_ino, after.st_ino);
  write(FOURCC("SLNG"), 3);
  H_NVRAM_vFlashWriteBack();
  EXPECT_EQ(s1.u32FilesReplaced + 1, H_NVRAM_sStatistics().u32FilesReplaced);  // values only
}

TEST_F(NvramTest, BlocksRoundTripLittleEndian) {
  H_NVRAM_eInit();
  SONAR_DATA_BLOCK sonar{};
  for (U16 i = 0; i < 254; ++i) sonar.au16Words[i] = static_cast<U16>(0x0102 * i);
  EXPECT_EQ(TRUE, H_NVRAM_bWriteSonarData(&sonar));
  const std::string bytes = read_file(dir_.file("sonar.dat"));
  ASSERT_EQ(508u, bytes.size());
  EXPECT_EQ(0x02, bytes[2]);
  EXPECT_EQ(0x01, bytes[3]);
  SONAR_DATA_BLOCK back{};
  EXPECT_EQ(TRUE, H_NVRAM_bReadSonarData(&back));
  EXPECT_EQ(0, std::memcmp(&sonar, &back, sizeof back));

  PERSONALIZATION_DATA_BLOCK person{};
  EXPECT_EQ(FALSE, H_NVRAM_bReadPersonalizationData(&person));  // no file yet
  write_file(dir_.file("personal.dat"), std::string(100, 'x'));
  EXPECT_EQ(FALSE, H_NVRAM_bReadPersonalizationData(&person));  // too short
  person.au16Words[125] = 0xBEEF;
  EXPECT_EQ(TRUE, H_NVRAM_bWritePersonalizationData(&person));
  PERSONALIZATION_DATA_BLOCK pback{};
  EXPECT_EQ(TRUE, H_NVRAM_bReadPersonalizationData(&pback));
  EXPECT_EQ(0xBEEF, pback.au16Words[125]);
}

TEST_F(NvramTest, WipeNeedsTheGuardCodesAndLeavesAVirginStore) {
  H_NVRAM_eInit();
  write(FOURCC("SLNG"), 1);
  H_NVRAM_vFlashWriteBack();
  EXPECT_EQ(FALSE, H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, 0));
  EXPECT_EQ(FALSE, H_NVRAM_bScratchNVR(0, NVR_SCRATCH_CODE2));
  EXPECT_FALSE(read_file(dir_.file("nvr_statbit.dat")).empty());

  EXPECT_EQ(TRUE, H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2));
  struct stat st {};
  EXPECT_NE(0, ::stat(dir_.file("nvr_statbit.dat").c_str(), &st));
  EXPECT_NE(0, ::stat(dir_.file("nvr_entries.dat").c_str(), &st));
  // The rest of this run goes on against the wiped contents; no file comes back.
  U32 v = 0;
  EXPECT_TRUE(read(FOURCC("SLNG"), &v));
  write(FOURCC("SUDS"), 2);
  H_NVRAM_vFlashWriteBack();
  EXPECT_NE(0, ::stat(dir_.file("nvr_entries.dat").c_str(), &st));
  EXPECT_EQ(STATE_VIRGIN, H_NVRAM_eInit());
  EXPECT_FALSE(read(FOURCC("SLNG"), &v));
}

// The items the saving child writes, spread over the slots.
constexpr U32 kSavedItems = 40;
FOURCHARID saved_item(U32 i) { return H_NVRAM_IdOfSlot(i * 997 % NVR_S_SLOTS); }

// The saving child: the store of the parent's root (the first argument) saved
// generation after generation, each save reported on the descriptor of the
// second argument, until it is killed.
int nvram_saver(const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  test_support::activate_root(args[0], "/data");
  const int report = std::stoi(args[1]);
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  H_DATABASE_vInit();
  H_NVRAM_vResetForTests();
  H_NVRAM_eInit();
  // Go on from the generation the store holds.
  U32 generation = 0;
  NVR_ENTRY e{saved_item(0), DB_U32(0)};
  if (H_NVRAM_bGetItemByID(&e)) generation = e.data.u32Val;
  for (;;) {
    ++generation;
    // Each generation rewrites every item it has and adds one.
    for (U32 i = 0; i < kSavedItems && i <= generation; ++i) {
      const NVR_ENTRY w{saved_item(i), DB_U32(generation)};
      H_NVRAM_bWriteFCID(&w);
    }
    H_NVRAM_vFlashWriteBack();
    if (::write(report, &generation, sizeof generation) != sizeof generation) return 1;
  }
}
const bool kSaverRegistered = test_support::add_test_child("nvram_saver", nvram_saver);

// Power loss: a child saves generation after generation while the parent
// kills it at random moments. Whatever moment the kill hits, the next start
// reads every value that was saved before the interrupted save began (or the
// value of that save, when it got through), and all values it reads come from
// one generation: no file is half old, half new. The child is this program
// started again (support/test_child.h), not a fork: a fork of the test process
// could keep a lock its timer thread held and wait for ever.
TEST_F(NvramTest, KillDuringSaveLosesNothingSavedBefore) {
  std::mt19937 rng(12345);
  restart();
  U32 kills_mid_run = 0;
  // What the store held when the round began: per item, its value or 0.
  std::vector<U32> before(kSavedItems, 0);
  for (int round = 0; round < 30; ++round) {
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    constexpr int kReportFd = 3;
    const pid_t child =
        test_support::spawn_test_child("nvram_saver", {dir_.root(), std::to_string(kReportFd)}, report[1], kReportFd);
    ::close(report[1]);
    if (child < 0) ::close(report[0]);
    ASSERT_GE(child, 0);
    // The child's own pace, timed between its first two reports, whatever
    // the load on the machine: after the second save the kill lands at any
    // point of the next two saves.
    U32 first_report = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof first_report), ::read(report[0], &first_report, sizeof first_report));
    const auto t1 = std::chrono::steady_clock::now();
    U32 second_report = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof second_report), ::read(report[0], &second_report, sizeof second_report));
    const long save_us = std::max<long>(
        200, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t1).count());
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (2 * save_us)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    U32 committed = second_report;  // the last generation whose save returned
    U32 g = 0;
    while (::read(report[0], &g, sizeof g) == static_cast<ssize_t>(sizeof g)) committed = g;
    ::close(report[0]);
    if (committed != second_report) ++kills_mid_run;

    restart();  // the next start
    std::vector<U32> after(kSavedItems, 0);
    U32 generation_read = 0;
    for (U32 i = 0; i < kSavedItems; ++i) {
      U32 v = 0;
      if (!read(saved_item(i), &v)) {
        EXPECT_EQ(0u, before[i]) << "item " << i << " saved before, lost in round " << round;
        EXPECT_FALSE(committed != 0 && i <= committed)
            << "item " << i << " of a completed save lost in round " << round;
        continue;
      }
      after[i] = v;
      if (generation_read == 0) generation_read = v;
      EXPECT_EQ(generation_read, v) << "item " << i << ": two generations, round " << round;
      EXPECT_GE(v, before[i]) << "item " << i << " went back, round " << round;
      EXPECT_GE(v, committed) << "item " << i << " older than a completed save, round " << round;
    }
    ASSERT_FALSE(HasFailure()) << "round " << round;
    before = after;
  }
  // The kills spread over more than one save: a good part of them fell after
  // a save later than the second had got through (half of them on average).
  EXPECT_GT(kills_mid_run, 5u);
}

// --- Loading as a pure function of the files' bytes -----------------------

// Files in memory, built slot by slot.
struct MemStore {
  std::vector<U8> statbit = std::vector<U8>(NVR_STATBIT_BYTES, 0);
  std::vector<U8> entries = std::vector<U8>(NVR_ENTRIES_BYTES, 0);
  void set(U32 slot, U32 value) {
    statbit[slot / 8] |= static_cast<U8>(1u << (slot % 8));
    for (int i = 0; i < 4; ++i) entries[4 * slot + i] = static_cast<U8>(value >> (8 * i));
  }
  NVR_LOADED_STORE load() const {
    NVR_LOADED_STORE out;
    H_NVRAM_vLoadStore({statbit.data(), statbit.size(), TRUE}, {entries.data(), entries.size(), TRUE},
                       {nullptr, 0, FALSE}, &out);
    return out;
  }
};

bool loaded_bit(const NVR_LOADED_STORE& s, U32 slot) { return (s.statbits[slot / 32] >> (slot % 32)) & 1u; }

std::string describe(const NVR_LOAD_REPORT& r) {
  char line[256];
  H_NVRAM_vDescribeDamage(r, line, sizeof line);
  return line;
}

TEST(NvramLoad, CutFilesKeepEverySlotTheyStillHoldWhole) {
  MemStore m;
  const U32 slng = static_cast<U32>(H_NVRAM_s32Slot(FOURCC("SLNG")));
  m.set(1, 11);
  m.set(slng, 4);
  m.set(NVR_SLOT_NVER, 0xFFFFFFF8u);
  m.set(NVR_SLOT_FFST, 1);
  struct Case {
    size_t statbit_size;
    size_t entries_size;
    std::vector<U32> kept;
    std::vector<FOURCHARID> lost;
    const char* line;
  };
  const Case cases[] = {
      {NVR_STATBIT_BYTES, NVR_ENTRIES_BYTES, {1, slng, NVR_SLOT_NVER, NVR_SLOT_FFST}, {}, nullptr},
      // The last slot's value cut by one byte.
      {NVR_STATBIT_BYTES,
       NVR_ENTRIES_BYTES - 1,
       {1, slng, NVR_SLOT_NVER},
       {FOURCC("FFST")},
       "NVRAM: nvr_entries.dat damaged (186635 bytes of 186636): 1 stored values lost: FFST"},
      // Twelve bytes: the three special slots, nothing else.
      {NVR_STATBIT_BYTES,
       NVR_ENTRIES_BYTES - 12,
       {1, slng},
       {FOURCC("NVER"), FOURCC("FFST")},
       "NVRAM: nvr_entries.dat damaged (186624 bytes of 186636): 2 stored values lost: NVER FFST"},
      // The bitmap's last byte holds no slot.
      {NVR_STATBIT_BYTES - 1,
       NVR_ENTRIES_BYTES,
       {1, slng, NVR_SLOT_NVER, NVR_SLOT_FFST},
       {},
       "NVRAM: nvr_statbit.dat damaged (5835 bytes of 5836): 0 stored values lost"},
      {NVR_STATBIT_BYTES - 12,
       NVR_ENTRIES_BYTES,
       {1, slng},
       {FOURCC("NVER"), FOURCC("FFST")},
       "NVRAM: nvr_statbit.dat damaged (5824 bytes of 5836): 2 stored values lost: NVER FFST"},
      // Cut inside SLNG's byte of the bitmap (bits 24 to 31 of its word).
      {4 * 876 + 3, NVR_ENTRIES_BYTES, {1}, {FOURCC("SLNG"), FOURCC("NVER"), FOURCC("FFST")}, nullptr},
      {4 * 876 + 4, NVR_ENTRIES_BYTES, {1, slng}, {FOURCC("NVER"), FOURCC("FFST")}, nullptr},
      {0,
       NVR_ENTRIES_BYTES,
       {},
       {FOURCC("S001"), FOURCC("SLNG"), FOURCC("NVER"), FOURCC("FFST")},
       "NVRAM: nvr_statbit.dat damaged (0 bytes of 5836): 4 stored values lost: S001 SLNG NVER FFST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.statbit_size << " / " << c.entries_size);
    MemStore cut = m;
    cut.statbit.resize(c.statbit_size);
    cut.entries.resize(c.entries_size);
    const NVR_LOADED_STORE s = cut.load();
    std::vector<U32> kept;
    for (U32 slot = 0; slot < NVR_ENTRY_SLOTS; ++slot) {
      if (loaded_bit(s, slot)) kept.push_back(slot);
    }
    EXPECT_EQ(c.kept, kept);
    for (U32 slot : kept) EXPECT_EQ(le32(std::string(m.entries.begin(), m.entries.end()), 4 * slot), s.entries[slot]);
    EXPECT_EQ(c.lost, s.report.lost);
    EXPECT_EQ(c.line != nullptr || !c.lost.empty(), s.report.bDamaged == TRUE);
    if (c.line != nullptr) {
      EXPECT_EQ(c.line, describe(s.report));
    }
    // A damaged file is rewritten whole at the next save; so is the bitmap
    // whose bits of lost values were cleared.
    EXPECT_EQ(c.statbit_size != NVR_STATBIT_BYTES || !c.lost.empty(), s.report.bRewriteStatbit == TRUE);
    EXPECT_EQ(c.entries_size != NVR_ENTRIES_BYTES, s.report.bRewriteEntries == TRUE);
  }
}

// A page is garbage with more than NVR_GARBAGE_FLOOR odd slots and more than a
// quarter of the slots looked at: both bounds, and either side of them.
TEST(NvramLoad, GarbageValuesPagesAtTheirBounds) {
  struct Case {
    U32 slots;  // of the page the file holds; its last 4 are marked settings
    U32 odd;    // non-zero values in the unmarked slots
    bool garbage;
  };
  const Case cases[] = {
      {1024, 254, false}, {1024, 255, false}, {1024, 256, true},  // a quarter of 1020 unmarked
      {100, 63, false},   {100, 64, false},   {100, 65, true},    // the floor of a short piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.odd << " of " << c.slots);
    MemStore m;
    for (U32 slot = c.slots - 4; slot < c.slots; ++slot) m.set(slot, 7);
    m.entries.resize(4 * static_cast<size_t>(c.slots));
    for (U32 i = 0; i < c.odd; ++i) m.entries[4 * i] = 0x5A;  // values without their bit
    const NVR_LOADED_STORE s = m.load();
    EXPECT_EQ(c.garbage ? 1u : 0u, s.report.u32EntriesGarbagePages);
    EXPECT_EQ(!c.garbage, loaded_bit(s, c.slots - 1));
    // A garbage page loses its marked settings and is cleared; otherwise the
    // unmarked values (the rest of a save cut before its bits) stay unread.
    EXPECT_EQ(c.garbage ? 4u : 0u, s.report.lost.size());
    EXPECT_EQ(c.garbage ? 0u : 0x5Au, s.entries[0]);
  }
}

TEST(NvramLoad, GarbageBitmapPagesAtTheirBounds) {
  struct Case {
    U32 bytes;  // of the bitmap file
    U32 marks;  // bits set, from slot 0
    bool garbage;
  };
  const Case cases[] = {
      {128, 255, false}, {128, 256, false}, {128, 257, true},  // a quarter of 1024 bits
      {13, 63, false},   {13, 64, false},   {13, 65, true},    // the floor of a short piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.marks << " of " << 8 * c.bytes);
    MemStore m;
    for (U32 i = 0; i < c.marks; ++i) m.set(i, 0);  // settings of 0
    m.set(0, 3);
    m.set(c.marks - 1, 3);
    m.statbit.resize(c.bytes);
    const NVR_LOADED_STORE s = m.load();
    EXPECT_EQ(c.garbage ? 1u : 0u, s.report.u32StatbitGarbagePages);
    EXPECT_EQ(!c.garbage, loaded_bit(s, 0));
    EXPECT_EQ(!c.garbage, loaded_bit(s, c.marks - 1));
    // Bits of a garbage page are unknown: their non-zero values are named
    // lost; values of 0 cannot be told from slots never written.
    EXPECT_EQ(c.garbage ? 2u : 0u, s.report.lost.size());
  }
}

// Random bytes: nothing of them becomes a setting, and the line names what went.
TEST(NvramLoad, RandomBytesKeepNoGarbage) {
  std::mt19937 rng(7);
  MemStore m;
  const U32 scfo = static_cast<U32>(H_NVRAM_s32Slot(FOURCC("SCFO")));
  m.set(scfo, 44);
  m.set(NVR_SLOT_NVER, 0xFFFFFFF8u);
  for (size_t size : {size_t{NVR_ENTRIES_BYTES}, size_t{10000}, size_t{NVR_ENTRIES_BYTES + 4000}}) {
    SCOPED_TRACE(size);
    MemStore r = m;
    r.entries.resize(size);
    for (U8& byte : r.entries) byte = static_cast<U8>(rng());
    const NVR_LOADED_STORE s = r.load();
    for (U32 w = 0; w < NVR_STATBIT_WORDS; ++w) EXPECT_EQ(0u, s.statbits[w]) << "word " << w;
    EXPECT_NE(s.report.lost.end(), std::find(s.report.lost.begin(), s.report.lost.end(), FOURCC("SCFO")));
    EXPECT_EQ(TRUE, s.report.bRewriteEntries);
    const std::string line = describe(s.report);
    EXPECT_NE(std::string::npos, line.find("pages garbage")) << line;
  }
  MemStore r = m;
  for (U8& byte : r.statbit) byte = static_cast<U8>(rng());
  const NVR_LOADED_STORE s = r.load();
  for (U32 w = 0; w < NVR_STATBIT_WORDS; ++w) EXPECT_EQ(0u, s.statbits[w]) << "word " << w;
  EXPECT_EQ(2u, s.report.u32StatbitGarbagePages);
  EXPECT_EQ((std::vector<FOURCHARID>{FOURCC("SCFO"), FOURCC("NVER")}), s.report.lost);
}

TEST(NvramLoad, ValuesOutsideTheirItemAreDropped) {
  struct Case {
    FOURCHARID id;
    U32 value;
    bool kept;
  };
  const Case cases[] = {
      {FOURCC("SLNG"), 0, true},    {FOURCC("SLNG"), 26, true},          {FOURCC("SLNG"), 27, false},
      {FOURCC("SMDL"), 0, false},   {FOURCC("SMDL"), 1, true},           {FOURCC("SMDL"), 672, true},
      {FOURCC("SMDL"), 673, false}, {FOURCC("SCFO"), 3942505007u, true},  // no known bounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FOURCHARID_Name(c.id).text << " " << c.value);
    EXPECT_EQ(c.kept, H_NVRAM_bValueAllowed(c.id, c.value) == TRUE);
    MemStore m;
    const U32 slot = static_cast<U32>(H_NVRAM_s32Slot(c.id));
    m.set(slot, c.value);
    const NVR_LOADED_STORE s = m.load();
    EXPECT_EQ(c.kept, loaded_bit(s, slot));
    EXPECT_EQ(c.kept ? 0u : 1u, s.report.dropped.size());
    if (!c.kept) {
      EXPECT_EQ(0u, s.entries[slot]);
      EXPECT_EQ(TRUE, s.report.bRewriteEntries);
      EXPECT_EQ(std::string("NVRAM: settings store: 0 stored values lost; 1 values outside their item's "
                            "range dropped: ") +
                    FOURCHARID_Name(c.id).text,
                describe(s.report));
    }
  }
}

// However much is lost, the line names what fits and counts the rest.
TEST(NvramLoad, TheLineOfAGreatLossFitsAndCounts) {
  NVR_LOAD_REPORT r{};
  r.bStatbitBadSize = TRUE;
  for (U32 slot = 0; slot < 3000; ++slot) r.lost.push_back(H_NVRAM_IdOfSlot(slot));
  r.dropped = {FOURCC("SLNG")};
  char line[256];
  H_NVRAM_vDescribeDamage(r, line, sizeof line);
  const std::string text = line;
  EXPECT_LT(text.size(), sizeof line);
  EXPECT_EQ(0u, text.find("NVRAM: nvr_statbit.dat damaged (0 bytes of 5836): 3000 stored values lost: S000 S001"));
  EXPECT_NE(std::string::npos, text.find(" more; 1 values outside their item's range dropped: SLNG")) << text;
  const size_t shown = static_cast<size_t>(std::count(text.begin(), text.end(), ' '));
  EXPECT_GT(shown, 20u);
}

// An empty block file is damaged: FALSE, a line, and the caller's block untouched
// (its buffer is null and must not reach memcpy).
TEST_F(NvramTest, EmptyBlockFilesAreRefusedWithoutCopying) {
  H_NVRAM_eInit();
  write_file(dir_.file("sonar.dat"), "");
  write_file(dir_.file("personal.dat"), "");
  test_support::LogCapture log;
  SONAR_DATA_BLOCK sonar{};
  sonar.au16Words[0] = 0x1111;
  EXPECT_EQ(FALSE, H_NVRAM_bReadSonarData(&sonar));
  EXPECT_EQ(0x1111, sonar.au16Words[0]);
  PERSONALIZATION_DATA_BLOCK person{};
  person.au16Words[0] = 0x2222;
  EXPECT_EQ(FALSE, H_NVRAM_bReadPersonalizationData(&person));
  EXPECT_EQ(0x2222, person.au16Words[0]);
  U8 raw[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(FALSE, H_NVRAM_bReadBlock(NVR_FILE_SONAR, raw, sizeof raw));
  EXPECT_EQ(9, raw[0]);
  EXPECT_EQ(2, log.count("NVRAM: sonar.dat damaged (0 bytes, ")) << log.text();
  EXPECT_EQ(1, log.count("NVRAM: personal.dat damaged (0 bytes, 252 wanted)")) << log.text();
}

// A setting written as 0 where the values file does not reach: the next save
// puts the value on disk with its bit, and the next start reads it.
TEST_F(NvramTest, ZeroWrittenBeyondTheValuesFileIsOnDiskWithItsBit) {
  struct Case {
    const char* name;
    std::string statbit;  // nullopt-like: "-" for a missing file
    std::string entries;
  };
  const Case cases[] = {
      {"virgin store", "-", "-"},
      {"bitmap without a values file", std::string(NVR_STATBIT_BYTES, '\0'), "-"},
      {"short values file", std::string(NVR_STATBIT_BYTES, '\0'), std::string(400, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir_.file("nvr_statbit.dat").c_str());
    ::unlink(dir_.file("nvr_entries.dat").c_str());
    if (c.statbit != "-") write_file(dir_.file("nvr_statbit.dat"), c.statbit);
    if (c.entries != "-") write_file(dir_.file("nvr_entries.dat"), c.entries);
    restart();
    ASSERT_TRUE(write(FOURCC("SZZZ"), 0));
    ASSERT_EQ(TRUE, H_NVRAM_bFlashWriteBack());
    EXPECT_EQ(NVR_ENTRIES_BYTES, read_file(dir_.file("nvr_entries.dat")).size());
    restart();
    U32 v = 1;
    EXPECT_TRUE(read(FOURCC("SZZZ"), &v));
    EXPECT_EQ(0u, v);
    EXPECT_EQ(FALSE, H_NVRAM_sLoadReport().bDamaged);
  }
}

// A settings file that exists but cannot be read (here a folder in its
// place) is not damaged: no file is replaced in that run.
TEST_F(NvramTest, UnreadableFilesAreNotReplaced) {
  H_NVRAM_eInit();
  write(FOURCC("SLNG"), 5);
  H_NVRAM_vFlashWriteBack();
  const std::string before = read_file(dir_.file("nvr_entries.dat"));
  struct stat st_before {};
  ASSERT_EQ(0, ::stat(dir_.file("nvr_entries.dat").c_str(), &st_before));
  ASSERT_EQ(0, ::mkdir(dir_.file("nvr_extra.dat").c_str(), 0777));
  test_support::LogCapture log;
  restart();
  write(FOURCC("SUDS"), 2);
  EXPECT_EQ(FALSE, H_NVRAM_bFlashWriteBack());
  struct stat st_after {};
  ASSERT_EQ(0, ::stat(dir_.file("nvr_entries.dat").c_str(), &st_after));
  EXPECT_EQ(st_before.st_ino, st_after.st_ino);
  EXPECT_EQ(before, read_file(dir_.file("nvr_entries.dat")));
  EXPECT_EQ(1, log.count("NVRAM: a settings file cannot be read: nothing is saved in this run"));
  ASSERT_EQ(0, ::rmdir(dir_.file("nvr_extra.dat").c_str()));
}

}  // namespace
