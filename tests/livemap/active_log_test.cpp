// The active log: its header, its records, the full RAM copy, the short
// write, and a log that could not be filed staying until it can.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "livemap_env.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "support/command_output.h"

namespace {

namespace fs = std::filesystem;

using livemap_test::le32;
using livemap_test::le32f;
using livemap_test::le64f;
using livemap_test::read_file;

class ActiveLog : public livemap_test::StoreTest {};

// The file's 64 bytes as python's struct reads them, one value a line.
std::string python_header(const std::string& path) {
  // The '<' means little endian without padding: four U32 (bytes 0 to 15), four doubles (16 to
  // 47), a U32 at 48, an S32 at 52, four single bytes from 56 and a float at 60, 64 in all. The
  // length is printed before the unpacking, so a file shorter than 64 bytes still prints its size
  // first.
  const std::string cmd =
      "/usr/bin/python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
      "print(len(d)); [print(repr(v)) for v in struct.unpack('<IIII4dIiBBBBf', d[:64])]\" '" +
      path + "'";
  std::string out;
  test_support::command_output(cmd, &out);
  return out;
}

TEST_F(ActiveLog, NewLogIsItsHeaderAsPythonReadsIt) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSWA"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_DATAFILEMNG_vSetBTGain(-5);
  set_wall(1767225600 + 12345);
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  // The values set above come back: 1767225600 + 12345 = 1767237945 as the second field, SSWA as
  // the first single byte, and −5 dB as 10^(−5/10) = 0.3162…, a float that Python widens to double
  // and therefore prints with more digits.
  EXPECT_EQ(python_header(active()),
            "64\n11\n1767237945\n10\n0\n0.0\n0.0\n0.0\n0.0\n0\n0\n1\n0\n0\n7\n0.3162277638912201\n");
}

TEST_F(ActiveLog, WaterByteFollowsTheSaltWaterSetting) {
  struct Case {
    bool set;
    U32 value;
    U8 want;
  };
  // The byte is a yes or no: a missing setting counts as 0, and 2 is written as 1.
  const Case cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 1, 1}, {true, 2, 1}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    if (c.set) H_DATABASE_bUpdateEverythingU32(FOURCC("SSWA"), c.value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
    const std::vector<U8> b = read_file(active());
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(b[56], c.want) << c.value;
    EXPECT_EQ(le32f(b, 60), 1.0F);
  }
}

TEST_F(ActiveLog, EachPointIsOneRecordOfThirtyTwoBytes) {
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  for (int k = 1; k <= 5; ++k) {
    svc_clock::advance_ms(1000);
    ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(57.0 + k * 1e-4, 11.0 - k * 1e-4, 10.0F + static_cast<float>(k),
                                                 k == 3 ? -1.0F : 2.5F, 0.25F * static_cast<float>(k)),
              TRUE);
    EXPECT_EQ(size_of(active()), 64 + 32 * k);
    EXPECT_EQ(DataFileMng.s32ActiveLogIndex, k);
  }
  EXPECT_EQ(DataFileMng.bHasNewData, TRUE);
  const std::vector<U8> b = read_file(active());
  // Record layout as the checks below read it: latitude at 0, longitude at 8, the third argument
  // at 16, time stamp at 20, hardness at 24, weed at 28. The hardness of −1 passed for this point
  // is stored as given.
  const size_t r = 64 + 32 * 2;  // the third point
  EXPECT_EQ(le64f(b, r), 57.0 + 3e-4);
  EXPECT_EQ(le64f(b, r + 8), 11.0 - 3e-4);
  EXPECT_EQ(le32f(b, r + 16), 13.0F);
  EXPECT_EQ(le32(b, r + 20), DataFileMng.u32ActiveLogTimeStampms[2]);
  EXPECT_EQ(le32(b, r + 20) - le32(b, r - 32 + 20), 1000u);
  EXPECT_EQ(le32f(b, r + 24), -1.0F);
  EXPECT_EQ(le32f(b, r + 28), 0.75F);
  EXPECT_EQ(DataFileMng.fActiveLogWeed[2], 0.75F);
  EXPECT_EQ(DataFileMng.dActiveLogLat[4], 57.0 + 5e-4);
}

// The sample that finds the RAM copy full files the old log away and is the
// first point of the new one: no sounding is lost at the turn.
TEST_F(ActiveLog, FullRamCopyFilesTheLogAndKeepsThePointInTheNewOne) {
  // Steps of 1e-6 degrees make the latitude name the point, so a record in the wrong place shows
  // up in the comparisons.
  const auto lat = [](int n) { return 57.0 + n * 1e-6; };  // point n, counted from 1
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  for (int n = 1; n < DATAFILEMNG_ACTIVE_LOG_POINTS - 1; ++n) {
    ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(lat(n), 11.0, 5.0F, -1.0F, -1.0F), TRUE);
  }
  struct Step {
    int n;      // the point added
    S32 index;  // RAM copy afterwards
    BOOLEAN restarted;
    S64 activeSize;  // active log afterwards
  };
  const Step steps[] = {
      {35999, 35999, FALSE, 64 + 32 * 35999},
      {36000, 36000, FALSE, 64 + 32 * 36000},
      {36001, 1, TRUE, 64 + 32},
      {36002, 2, TRUE, 64 + 64},
  };
  const std::string dated = internal() + "/26010100.mwu";
  for (const Step& s : steps) {
    // Cleared before the add so that each step shows the add itself raising it.
    DataFileMng.bHasNewData = FALSE;
    svc_clock::advance_ms(1000);
    EXPECT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(lat(s.n), 12.0 - s.n * 1e-6, 6.0F, 2.0F, 3.0F), TRUE) << s.n;
    EXPECT_EQ(DataFileMng.s32ActiveLogIndex, s.index) << s.n;
    // The restart flag and the dated file both outlast the turn: point 36002 still finds them, so
    // the next add does not reset the flag.
    EXPECT_EQ(DataFileMng.bActiveLogRestarted, s.restarted) << s.n;
    EXPECT_EQ(DataFileMng.bHasNewData, TRUE) << s.n;
    EXPECT_EQ(size_of(active()), s.activeSize) << s.n;
    EXPECT_EQ(fs::exists(dated), s.restarted != FALSE) << s.n;
    ASSERT_GE(s.index, 1);
    EXPECT_EQ(DataFileMng.dActiveLogLat[s.index - 1], lat(s.n)) << s.n;
    EXPECT_EQ(DataFileMng.u32ActiveLogTimeStampms[s.index - 1], H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) << s.n;
  }
  // The filed log ends with the 36000th point; the new one starts with the 36001st.
  const std::vector<U8> old = read_file(dated);
  ASSERT_EQ(old.size(), 64u + 32u * 36000u);
  // Offset 52 is the record count, 0 in a fresh header and filled in by the time the log is filed.
  // Offset 16 is the first of the four doubles; latitudes rise with n, so point 36000 is both the
  // last and the northernmost.
  EXPECT_EQ(static_cast<S32>(le32(old, 52)), 36000);
  EXPECT_EQ(le64f(old, 16), lat(36000));
  EXPECT_EQ(le64f(old, 64 + 32 * 35999), lat(36000));
  const std::vector<U8> b = read_file(active());
  ASSERT_EQ(b.size(), 64u + 64u);
  EXPECT_EQ(le32(b, 0), 11u);
  EXPECT_EQ(le64f(b, 64), lat(36001));
  EXPECT_EQ(le64f(b, 64 + 8), 12.0 - 36001 * 1e-6);
  EXPECT_EQ(le32f(b, 64 + 16), 6.0F);
  EXPECT_EQ(le32(b, 64 + 20), DataFileMng.u32ActiveLogTimeStampms[0]);
  EXPECT_EQ(le32f(b, 64 + 24), 2.0F);
  EXPECT_EQ(le32f(b, 64 + 28), 3.0F);
  EXPECT_EQ(le64f(b, 64 + 32), lat(36002));
  EXPECT_EQ(DataFileMng.dActiveLogLong[0], 12.0 - 36001 * 1e-6);
  EXPECT_EQ(DataFileMng.fActiveLogHardness[0], 2.0F);
  EXPECT_EQ(DataFileMng.fActiveLogWeed[0], 3.0F);
}

TEST_F(ActiveLog, ShortWriteIsCutBackToTheLastWholeRecord) {
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(57.0, 11.0, 5.0F, -1.0F, -1.0F), TRUE);
  // A file-size limit 10 bytes beyond the first record: the next write stops short.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process by default; with the
  // signal ignored, the write stops short or fails and returns to its caller.
  const auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  // The first record ends at byte 96, the limit is 106 and the second record would end at 128, so
  // only 10 of its 32 bytes fit. Only the soft limit is lowered, which keeps it possible to raise
  // it again.
  tight.rlim_cur = 64 + 32 + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const BOOLEAN second = U_DATAFILEMNG_bAddPointToActiveLog(57.1, 11.1, 6.0F, -1.0F, -1.0F);
  const S64 sizeAfter = size_of(active());
  // Limit and signal are put back before the first check on the results, so that the test's own
  // output is not held to 106 bytes a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_EQ(second, FALSE);
  EXPECT_EQ(sizeAfter, 64 + 32);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 2);  // the point stays in the RAM copy
  // Recording goes on with whole records.
  ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(57.2, 11.2, 7.0F, -1.0F, -1.0F), TRUE);
  const std::vector<U8> b = read_file(active());
  ASSERT_EQ(b.size(), 64u + 64u);
  // The third point takes the second record's place: after the failed write the file holds one
  // record fewer than the RAM copy, so the RAM index no longer tells a record's offset.
  EXPECT_EQ(le64f(b, 64 + 32), 57.2);
  EXPECT_EQ(le32f(b, 64 + 32 + 16), 7.0F);
}

TEST_F(ActiveLog, LogThatCannotBeFiledIsKeptUntilItCan) {
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  for (int i = 0; i < 4; ++i) U_DATAFILEMNG_bAddPointToActiveLog(57.0 + i * 1e-5, 11.0, 5.0F, -1.0F, -1.0F);
  const std::vector<U8> before = read_file(active());
  // The dated log cannot be created: its temporary name is taken by a folder.
  fs::create_directory(internal() + "/mwtransf.tmp");
  // Both ways of filing are tried against the taken name; each must report failure and leave the
  // active log's bytes as they were.
  EXPECT_EQ(U_DATAFILEMNG_bStartNewLog(), FALSE);
  EXPECT_EQ(read_file(active()), before);
  EXPECT_EQ(U_DATAFILEMNG_bCheckTransferLog(), FALSE);
  EXPECT_EQ(read_file(active()), before);
  fs::remove(internal() + "/mwtransf.tmp");
  EXPECT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  EXPECT_EQ(size_of(active()), 64);
  const std::vector<U8> dated = read_file(internal() + "/26010100.mwu");
  ASSERT_EQ(dated.size(), 64u + 4 * 32);
  // The headers are left out of the comparison; the records must be carried over byte for byte.
  EXPECT_EQ(std::vector<U8>(dated.begin() + 64, dated.end()), std::vector<U8>(before.begin() + 64, before.end()));
}

TEST_F(ActiveLog, WithoutAnActiveLogPointsStayInRam) {
  EXPECT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(57.0, 11.0, 5.0F, -1.0F, -1.0F), TRUE);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 1);
  EXPECT_EQ(size_of(active()), -1);
}

TEST_F(ActiveLog, NewLogFailsWhereTheFolderIsMissing) {
  fs::remove_all(internal());
  EXPECT_EQ(U_DATAFILEMNG_bStartNewLog(), FALSE);
  EXPECT_EQ(DataFileMng.fpActiveLogFile, nullptr);
}

TEST_F(ActiveLog, SettersStoreTheirValues) {
  U_DATAFILEMNG_vSetBTDataType(2);
  EXPECT_EQ(DataFileMng.pfActiveLogBT, DataFileMng.fActiveLogWeed);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 2);
  // 3 is no selector: the call leaves pointer and selector as the 2 had set them.
  U_DATAFILEMNG_vSetBTDataType(3);
  EXPECT_EQ(DataFileMng.pfActiveLogBT, DataFileMng.fActiveLogWeed);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 2);
  U_DATAFILEMNG_vSetBTDataType(0);
  EXPECT_EQ(DataFileMng.pfActiveLogBT, DataFileMng.fActiveLogHardness);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 0);
  struct Gain {
    S32 db;
    float linear;
  };
  // The linear gain is 10^(dB / 10): −10 gives 0.1 and 10 gives 10.
  for (const Gain g : {Gain{-10, 0.1F}, Gain{0, 1.0F}, Gain{-5, 0.31622776F}, Gain{10, 10.0F}}) {
    U_DATAFILEMNG_vSetBTGain(g.db);
    EXPECT_FLOAT_EQ(DataFileMng.fBTGain, g.linear) << g.db;
  }
  EXPECT_TRUE(log_.contains("mapweaver live bt linear gain: 10.000000"));
  U_DATAFILEMNG_vSetUseShoreline(2);
  U_DATAFILEMNG_vSetUseEdgeMarkCard(1);
  U_DATAFILEMNG_vSetUseMwPcData(1);
  U_DATAFILEMNG_vSetUseFleetPoolData(1);
  EXPECT_EQ(DataFileMng.s32UseShoreLine, 2);
  EXPECT_EQ(DataFileMng.s32UseEdgeMark, 1);
  EXPECT_EQ(DataFileMng.s32UseMwPc, 1);
  EXPECT_EQ(DataFileMng.s32UseFleetPool, 1);
}

TEST_F(ActiveLog, SavedDataCountsRamAndLoadedHeaders) {
  // Integer division by 20 drops the remainder: 2019 / 20 = 100. With the 7 points in RAM and a
  // constant 1 the result is 108; the 1 remains after clearing.
  DataFileMng.s32AddDataSize = 20 * 100 + 19;
  for (int i = 0; i < 7; ++i) U_DATAFILEMNG_bAddPointToActiveLog(57.0, 11.0, 5.0F, -1.0F, -1.0F);
  EXPECT_EQ(U_DATAFILEMNG_s32GetSavedDataInSec(), 7 + 1 + 100);
  EXPECT_TRUE(log_.contains("add data size 2019, active log index 7"));
  U_DATAFILEMNG_vClearAllData();
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 0);
  EXPECT_EQ(DataFileMng.s32AddDataSize, 0);
  EXPECT_EQ(U_DATAFILEMNG_s32GetSavedDataInSec(), 1);
}

TEST_F(ActiveLog, SimulationTouchesNoFile) {
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  EXPECT_STREQ(DataFileMng.cBasePath, "/usr/torvex/mw_sim/");
  const auto before = names(internal());
  EXPECT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  EXPECT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  for (int i = 0; i < 3000; ++i) U_DATAFILEMNG_bAddPointToActiveLog(57.0, 11.0, 5.0F, -1.0F, -1.0F);
  EXPECT_EQ(DataFileMng.s32SimLogMax, 1215);
  // 3000 points were offered, yet the index stands at 2430, twice the limit: the later ones do not
  // raise it.
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 2 * 1215);
  EXPECT_EQ(names(internal()), before);
  EXPECT_FALSE(fs::exists(host("/usr/torvex/mw_sim")));
}

}  // namespace
