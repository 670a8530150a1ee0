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
    db_test::init_services();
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
      {FOURCC("SLNG"), 28060}, {FOURCC("S001"), 1},      {FOURCC("S000"), 0},
      {FOURCC("SZZZ"), 46655}, {FOURCC("NVER"), 46656},  {FOURCC("CREV"), 46657},
      {FOURCC("FFST"), 46658}, {FOURCC("FXYZ"), -1},     {FOURCC("CCST"), -1},
      {FOURCC("SDt0"), -1},    {FOURCC("S_AB"), -1},     {MAKE_FOURCHARID('S' | 0x80, 'L', 'N', 'G'), -1},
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
  EXPECT_NE(std::string::npos,
            ::testing::internal::GetCapturedStdout().find("nvr_statbit.dat damaged"));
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

// Power loss: a child saves generation after generation while the parent
// kills it at random moments. Whatever moment the kill hits, the next start
// reads every value that was saved before the interrupted save began (or the
// value of that save, when it got through), and all values it reads come from
// one generation: no file is half old, half new.
TEST_F(NvramTest, KillDuringSaveLosesNothingSavedBefore) {
  constexpr U32 kItems = 40;
  auto item = [](U32 i) { return H_NVRAM_IdOfSlot(i * 997 % NVR_S_SLOTS); };
  std::mt19937 rng(12345);
  restart();
  U32 kills_mid_run = 0;
  // What the store held when the round began: per item, its value or 0.
  std::vector<U32> before(kItems, 0);
  for (int round = 0; round < 30; ++round) {
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      H_NVRAM_vResetForTests();
      H_NVRAM_eInit();
      // Go on from the generation the store holds.
      U32 generation = 0;
      NVR_ENTRY e{item(0), DB_U32(0)};
      if (H_NVRAM_bGetItemByID(&e)) generation = e.data.u32Val;
      for (;;) {
        ++generation;
        // Each generation rewrites every item it has and adds one.
        for (U32 i = 0; i < kItems && i <= generation; ++i) {
          const NVR_ENTRY w{item(i), DB_U32(generation)};
          H_NVRAM_bWriteFCID(&w);
        }
        H_NVRAM_vFlashWriteBack();
        if (::write(report[1], &generation, sizeof generation) != sizeof generation) _exit(1);
      }
    }
    ::close(report[1]);
    // The child's own pace, timed between its first two reports, whatever
    // the load on the machine: after the second save the kill lands at any
    // point of the next two saves.
    U32 first_report = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof first_report),
              ::read(report[0], &first_report, sizeof first_report));
    const auto t1 = std::chrono::steady_clock::now();
    U32 second_report = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof second_report),
              ::read(report[0], &second_report, sizeof second_report));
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
    std::vector<U32> after(kItems, 0);
    U32 generation_read = 0;
    for (U32 i = 0; i < kItems; ++i) {
      U32 v = 0;
      if (!read(item(i), &v)) {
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

}  // namespace
