// The log index: loading, creating, synchronising and saving "index.aic",
// lookups and the overlap test.
#include <gtest/gtest.h>

#include <cstdio>

#include "livemap_env.h"

namespace {

namespace fs = std::filesystem;

using livemap_test::LogBytes;
using livemap_test::le32;
using livemap_test::le64f;
using livemap_test::read_file;
using livemap_test::write_file;

// Most tests fill the folder behind internal() with small logs, call U_DATAFILEMNG_vManageIndex,
// then compare the tables in DataFileMng_Index with the folder and with the file read back by
// saved(). The lookup, overlap and failed save tests set up the index in memory instead. All of
// them share that one global index, so the order of the calls matters.
class LogIndex : public livemap_test::StoreTest {
 protected:
  // A finished log whose box is given by its number.
  void put_log(const std::string& name, int n, U32 hasBB = 1, bool goodCheck = true) {
    // Boxes step by 0.01 degrees and are at most 0.005 wide, so logs with different numbers never
    // overlap: n = 2 gives latitudes 57.02 to 57.025 and longitudes 11.02 to 11.024.
    LogBytes log;
    log.latMin = 57.0 + n * 0.01;
    log.latMax = log.latMin + 0.005;
    log.longMin = 11.0 + n * 0.01;
    log.longMax = log.longMin + 0.004;
    log.hasBB = hasBB;
    log.goodCheck = goodCheck;
    log.points = {{log.latMin, log.longMin, 3.0F}};
    write_file(internal() + "/" + name, log.bytes());
  }
  std::string index_file() const { return internal() + "/index.aic"; }
  // The saved index as (key text, southern latitude) per entry, read apart from the unit's reader.
  std::vector<std::pair<std::string, double>> saved() const {
    const std::vector<U8> b = read_file(index_file());
    std::vector<std::pair<std::string, double>> out;
    if (b.size() < 4) return out;
    const size_t n = le32(b, 0);
    // The layout is a 4-byte count, then n boxes of four doubles, then n keys of 8 bytes, so two
    // entries take 84 bytes. Any other length yields an empty list, which means a check on
    // saved().size() also checks the file's exact length.
    if (b.size() != 4 + 40 * n) return out;
    for (size_t i = 0; i < n; ++i) {
      // Keys follow all the boxes rather than each its own: with n = 2 the second key starts at 4
      // + 64 + 8 = 76.
      const char* key = reinterpret_cast<const char*>(b.data() + 4 + 32 * n + 8 * i);
      // A key of eight characters has no terminator, hence the bounded length.
      out.emplace_back(std::string(key, strnlen(key, 8)), le64f(b, 4 + 32 * i));
    }
    return out;
  }
  static std::string key_text(S32 entry) {
    // The ninth byte stays zero and terminates a key that fills all eight.
    char k[9] = {};
    std::memcpy(k, &DataFileMng_Index.u64HashIndexTable[entry], 8);
    return k;
  }
};

TEST_F(LogIndex, CreatedFromTheFolderAndSaved) {
  put_log("26010100.mwu", 1);
  put_log("26010101.mwu", 2);
  put_log("notes.txt", 3);
  U_DATAFILEMNG_vManageIndex();
  EXPECT_TRUE(log_.contains("Error loading index, does not exist"));
  EXPECT_EQ(DataFileMng_Index.bHasIndex.load(), TRUE);
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 2);
  auto s = saved();
  // Entries follow no promised folder order, so they are sorted here and the box below is found
  // through its key.
  std::sort(s.begin(), s.end());
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].first, "26010100");
  EXPECT_EQ(s[0].second, 57.01);
  EXPECT_EQ(s[1].first, "26010101");
  const S32 e = U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash("26010101.mwu"));
  ASSERT_GE(e, 0);
  const double* box = &DataFileMng_Index.dBBIndexTable[4 * e];
  EXPECT_DOUBLE_EQ(box[0], 57.02);
  EXPECT_DOUBLE_EQ(box[1], 57.025);
  EXPECT_DOUBLE_EQ(box[2], 11.02);
  EXPECT_DOUBLE_EQ(box[3], 11.024);
}

// An empty folder still counts as indexed, with size 0, so bHasIndex does not imply that a file
// exists.
TEST_F(LogIndex, EmptyFolderWritesNoIndexFile) {
  U_DATAFILEMNG_vManageIndex();
  EXPECT_EQ(DataFileMng_Index.bHasIndex.load(), TRUE);
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 0);
  EXPECT_FALSE(fs::exists(index_file()));
  EXPECT_TRUE(log_.contains("Index created"));
}

// Only the first log qualifies: the second has no finished box, the third fails its check and the
// fourth is just 55 zero bytes.
TEST_F(LogIndex, UnfinishedOrUncheckedLogsAreLeftOut) {
  put_log("26010100.mwu", 1);
  put_log("26010101.mwu", 2, 0);
  put_log("26010102.mwu", 3, 1, false);
  write_file(internal() + "/26010103.mwu", std::vector<U8>(55, 0));
  U_DATAFILEMNG_vManageIndex();
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 1);
  EXPECT_EQ(key_text(0), "26010100");
}

TEST_F(LogIndex, DamagedSizeRebuildsTheIndex) {
  for (const S32 n : {5001, -1}) {
    put_log("26010100.mwu", 1);
    put_log("26010101.mwu", 2);
    // The length is right for two entries, so the count alone is what gets the file rejected.
    std::vector<U8> bad(4 + 40 * 2, 0);
    // The count is stored low byte first: 5001 becomes 0x89 0x13 0 0, and -1 becomes four bytes of
    // 0xFF.
    for (int i = 0; i < 4; ++i) bad[static_cast<size_t>(i)] = static_cast<U8>(static_cast<U32>(n) >> (8 * i));
    write_file(index_file(), bad);
    // With the flags cleared, the next call goes back to the file instead of keeping the index
    // from the round before.
    U_DATAFILEMNG_vClearIndexFlags();
    U_DATAFILEMNG_vManageIndex();
    EXPECT_TRUE(log_.contains("Error loading index size")) << n;
    EXPECT_EQ(DataFileMng_Index.s32IndexSize, 2) << n;
    EXPECT_EQ(saved().size(), 2u) << n;
  }
}

TEST_F(LogIndex, ShortIndexFileIsRebuilt) {
  put_log("26010100.mwu", 1);
  struct Case {
    size_t keep;
    const char* line;
  };
  // Keeping 24 bytes cuts the 32-byte box short; keeping 39 leaves the box whole but only three of
  // the key's eight bytes.
  for (const Case c : {Case{4 + 20, "Error loading index - BB"}, Case{4 + 32 + 3, "Error loading index - H"}}) {
    std::vector<U8> b(4 + 40, 0);
    b[0] = 1;
    b.resize(c.keep);
    write_file(index_file(), b);
    U_DATAFILEMNG_vClearIndexFlags();
    U_DATAFILEMNG_vManageIndex();
    EXPECT_TRUE(log_.contains(c.line));
    EXPECT_EQ(saved().size(), 1u);
  }
}

// The overrun flag is set when the 5000th entry is reached, not when it is passed. The size then
// stays at 5000 and no file is saved.
TEST_F(LogIndex, FiveThousandthLogOverrunsTheIndex) {
  struct Case {
    int logs;
    bool overrun;
  };
  for (const Case c : {Case{4999, false}, Case{5000, true}, Case{5001, true}}) {
    // This also removes the index file saved by the 4999 round, which would otherwise spoil the
    // existence check below.
    fs::remove_all(internal());
    fs::create_directories(internal());
    for (int i = 0; i < c.logs; ++i) {
      char n[20];
      // Eight digits fill the key exactly, so every log gets a key of its own even though the
      // boxes repeat every 50 logs.
      std::snprintf(n, sizeof n, "%08d.mwu", i);
      put_log(n, i % 50);
    }
    U_DATAFILEMNG_vClearIndexFlags();
    U_DATAFILEMNG_vManageIndex();
    EXPECT_EQ(DataFileMng_Index.bIndexOverrun, c.overrun ? TRUE : FALSE) << c.logs;
    EXPECT_EQ(DataFileMng_Index.s32IndexSize, c.overrun ? 5000 : c.logs) << c.logs;
    EXPECT_EQ(fs::exists(index_file()), !c.overrun) << c.logs;
  }
}

TEST_F(LogIndex, SyncAppendsNewDropsVanishedAndSaves) {
  for (int i = 0; i < 4; ++i) put_log("2601010" + std::to_string(i) + ".mwu", i);
  U_DATAFILEMNG_vManageIndex();
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 4);
  // Positions are taken from the table, so the logs removed below are surely entries 0 and 2.
  std::vector<std::string> order;
  for (S32 i = 0; i < 4; ++i) order.push_back(key_text(i));
  // Two indexed logs vanish, one new log is filed.
  fs::remove(internal() + "/" + order[0] + ".mwu");
  fs::remove(internal() + "/" + order[2] + ".mwu");
  put_log("26010109.mwu", 9);
  DataFileMng_Index.bIndexSyncRequired = TRUE;
  U_DATAFILEMNG_vManageIndex();
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 3);
  // Survivors close the gaps in their old order and the new log goes last: 4 - 2 + 1 = 3 entries.
  EXPECT_EQ(key_text(0), order[1]);
  EXPECT_EQ(key_text(1), order[3]);
  EXPECT_EQ(key_text(2), "26010109");
  EXPECT_EQ(DataFileMng_Index.dBBIndexTable[4 * 2], 57.09);
  EXPECT_TRUE(log_.contains("Index modified"));
  const auto s = saved();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].first, order[1]);
  EXPECT_EQ(s[2].first, "26010109");
  // Nothing changed: nothing saved.
  const int saves = log_.count("save index");
  U_DATAFILEMNG_vManageIndex();
  EXPECT_EQ(log_.count("save index"), saves);
  // The last call did synchronise, it just found nothing to save.
  EXPECT_EQ(log_.count("Index synced"), 2);
}

TEST_F(LogIndex, LoadedIndexIsSyncedAgainstTheFolder) {
  put_log("26010100.mwu", 1);
  U_DATAFILEMNG_vManageIndex();
  put_log("26010101.mwu", 2);
  U_DATAFILEMNG_vSetActiveLogPath(-1);  // a folder chosen again forgets the index
  EXPECT_EQ(DataFileMng_Index.bHasIndex.load(), FALSE);
  U_DATAFILEMNG_vManageIndex();
  // Size 1 is what the file held; the second log joins only in the sync that follows loading.
  EXPECT_TRUE(log_.contains("Index loaded OK, size: 1"));
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 2);
  EXPECT_EQ(saved().size(), 2u);
}

TEST_F(LogIndex, FilingALogAsksForASync) {
  put_log("26010100.mwu", 1);
  U_DATAFILEMNG_vManageIndex();
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  U_DATAFILEMNG_bAddPointToActiveLog(57.5, 11.5, 4.0F, -1.0F, -1.0F);
  ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  EXPECT_EQ(DataFileMng_Index.bIndexSyncRequired, TRUE);
  U_DATAFILEMNG_vManageIndex();
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 2);
  EXPECT_EQ(DataFileMng_Index.bIndexSyncRequired, TRUE);  // until the folder is chosen again
}

TEST_F(LogIndex, LookupStartsWhereTheLastFoundAndWraps) {
  DataFileMng_Index.s32IndexSize = 4;
  const char* keys[] = {"aaaaaaaa", "bbbbbbbb", "aaaaaaaa", "cccccccc"};
  for (int i = 0; i < 4; ++i) DataFileMng_Index.u64HashIndexTable[i] = U_DATAFILEMNG_u64GetStrHash(keys[i]);
  struct Case {
    S32 start;
    const char* key;
    S32 want, next;
  };
  // From start 1 the search finds the duplicate at 2 before the one at 0, and from 3 it wraps
  // round to 0. Starts outside the table, -5 and 9, still find their key. A miss returns -1 and
  // leaves the start unchanged.
  const Case cases[] = {{0, "aaaaaaaa.mwu", 0, 0}, {1, "aaaaaaaa", 2, 2}, {3, "aaaaaaaa", 0, 0},
                        {3, "bbbbbbbb", 1, 1},     {-5, "cccccccc", 3, 3}, {9, "aaaaaaaa", 0, 0},
                        {2, "dddddddd", -1, 2}};
  for (const Case& c : cases) {
    DataFileMng_Index.s32LastLookupIndex = c.start;
    EXPECT_EQ(U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(c.key)), c.want) << c.start << c.key;
    EXPECT_EQ(DataFileMng_Index.s32LastLookupIndex, c.next == 2 && c.want < 0 ? c.start : c.next);
  }
  // Characters after the terminator must not reach the key, nor may those past the eighth, so the
  // extension makes no difference.
  EXPECT_EQ(U_DATAFILEMNG_u64GetStrHash("abc"), U_DATAFILEMNG_u64GetStrHash("abc\0zzzz"));
  EXPECT_EQ(U_DATAFILEMNG_u64GetStrHash("12345678.mwu"), U_DATAFILEMNG_u64GetStrHash("12345678.xyz"));
}

TEST_F(LogIndex, OverlapIsStrictOnEverySide) {
  DataFileMng_Index.s32IndexSize = 1;
  double* box = DataFileMng_Index.dBBIndexTable;
  box[0] = 57.0;  // south
  box[1] = 57.1;  // north
  box[2] = 11.0;  // west
  box[3] = 11.1;  // east
  struct Case {
    double latMin, latMax, longMin, longMax;
    bool overlap;
  };
  // Ranges that only share an edge, such as one starting at 57.1 where the box ends, do not
  // overlap; the last case reaches in by 0.0001 degrees and does.
  const Case cases[] = {
      {56.9, 57.05, 10.9, 11.05, true}, {57.1, 57.2, 11.0, 11.1, false}, {56.9, 57.0, 11.0, 11.1, false},
      {57.0, 57.1, 11.1, 11.2, false},  {57.0, 57.1, 10.9, 11.0, false}, {57.05, 57.06, 11.05, 11.06, true},
      {57.0999, 58.0, 11.0999, 12.0, true},
  };
  for (const Case& c : cases) {
    DataFileMng.dLoadLatMin = c.latMin;
    DataFileMng.dLoadLatMax = c.latMax;
    DataFileMng.dLoadLongMin = c.longMin;
    DataFileMng.dLoadLongMax = c.longMax;
    EXPECT_EQ(U_DATAFILEMNG_bVerifyIndexBBox(0), c.overlap ? TRUE : FALSE) << c.latMin << " " << c.longMin;
  }
  // The index holds one entry, so entry 1 is out of range and gives FALSE whatever the load range.
  EXPECT_EQ(U_DATAFILEMNG_bVerifyIndexBBox(1), FALSE);
}

TEST_F(LogIndex, SaveFailsWhereTheFileCannotBeCreated) {
  DataFileMng_Index.s32IndexSize = 0;
  // A directory of the same name blocks creating the file without depending on access rights.
  fs::create_directory(index_file());
  EXPECT_EQ(U_DATAFILEMNG_bSaveIndex(), FALSE);
  EXPECT_TRUE(log_.contains("Could not create writable index file (SD lock on?)"));
}

}  // namespace
