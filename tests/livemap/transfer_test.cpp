// Filing the active log as a dated log: records, box, check value, the date
// in local time, sequences, names, and dated logs never overwritten.
#include <gtest/gtest.h>

#include "edgemark_env.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_socialdatamng.h"
#include "livemap_env.h"

namespace {

namespace fs = std::filesystem;

using livemap_test::LogBytes;
using livemap_test::le32;
using livemap_test::le64f;
using livemap_test::read_file;
using livemap_test::write_file;

// Each test writes bytes where the unit keeps its active log, calls the unit, then reads the
// folder back from disk. A dated log is named by two digits each for year, month and day, then a
// sequence of two hexadecimal digits, as in 20091300.mwu.
class Transfer : public livemap_test::StoreTest {
 protected:
  // An active log as the unit leaves it: not finished, box and count zero.
  void put_active(U32 ts, int points, size_t tail = 0) {
    LogBytes log;
    log.ts = ts;
    log.hasBB = 0;
    log.goodCheck = false;
    log.count = 0;
    // Latitude cycles through 57.0, 57.001 and 57.002 while longitude falls by 0.002 a point, so
    // three points span 57.0 to 57.002 and 10.996 to 11.0. Two points or more therefore give a box
    // with four different edges.
    for (int i = 0; i < points; ++i) log.points.push_back({57.0 + 0.001 * (i % 3), 11.0 - 0.002 * i, 4.0F});
    std::vector<U8> b = log.bytes();
    b.resize(b.size() + tail, 0x5A);
    write_file(active(), b);
  }
  // One byte is enough to take a name, and reading {1} back later proves that the file was not
  // replaced.
  void touch(const std::string& name) { write_file(internal() + "/" + name, {1}); }
};

TEST_F(Transfer, FilesTheWholeRecordsWithBoxAndCheckValue) {
  put_active(1600000000, 3, 10);  // 2020-09-13 12:26:40 UTC
  // The input is 170 bytes: a 64-byte header, three records of 32 and 10 stray bytes. The filed
  // log must have 160, so the stray tail is dropped, and its count must become 3 although the
  // header still says 0.
  ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  EXPECT_FALSE(fs::exists(active()));
  const std::vector<U8> b = read_file(internal() + "/20091300.mwu");
  ASSERT_EQ(b.size(), 64u + 3 * 32);
  EXPECT_EQ(le32(b, 0), 11u);
  EXPECT_EQ(le32(b, 4), 1600000000u);
  EXPECT_EQ(le32(b, 8), 10u);
  EXPECT_EQ(le32(b, 12), 1u);
  EXPECT_EQ(le64f(b, 16), 57.002);
  EXPECT_EQ(le64f(b, 24), 57.0);
  EXPECT_EQ(le64f(b, 32), 11.0);
  EXPECT_EQ(le64f(b, 40), 11.0 - 0.004);
  // The check value is formed from the creation time and the four edges, so the box has to be
  // known before it can be computed. The edges are stored as highest and lowest latitude, then
  // highest and lowest longitude.
  EXPECT_EQ(le32(b, 48), livemap_test::check_value(1600000000, 57.002, 57.0, 11.0, 11.0 - 0.004));
  EXPECT_EQ(static_cast<S32>(le32(b, 52)), 3);
  EXPECT_EQ(b[59], 7);
  EXPECT_EQ(DataFileMng_Index.bIndexSyncRequired, TRUE);
  // Sequence 00 has just been used, so the counter already stands one past it.
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 1);
  EXPECT_TRUE(log_.contains("new filename: /usr/torvex/mwdata/20091300.mwu"));
  EXPECT_TRUE(log_.contains("s32DataVer: 3"));
}

TEST_F(Transfer, DateIsTheLocalDateOfTheLogsCreation) {
  // 2026-03-14 23:30 UTC: the 15th in a zone two hours east.
  const U32 ts = 1773531000;
  struct Case {
    const char* tz;
    const char* name;
  };
  // POSIX zone strings count westward, so XXX-2 lies two hours east and 23:30 becomes 01:30 of the
  // next day. The first log is still in the folder on the second pass, but its date differs, so
  // the second also gets sequence 00.
  for (const Case c : {Case{"UTC", "26031400.mwu"}, Case{"XXX-2", "26031500.mwu"}}) {
    test_support::ScopedZone zone(c.tz);
    put_active(ts, 2);
    ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE) << c.tz;
    EXPECT_TRUE(fs::exists(internal() + "/" + c.name)) << c.tz;
  }
}

TEST_F(Transfer, YearTakesTwoDigitsInEveryCentury) {
  struct Case {
    U32 ts;
    const char* name;
  };
  const Case cases[] = {{946684800, "00010100.mwu"},  // 2000-01-01
                        {978307200, "01010100.mwu"},  // 2001-01-01
                        {4102444800u, "00010100.mwu"}};  // 2100-01-01
  for (const Case& c : cases) {
    // 2000-01-01 and 2100-01-01 both shorten to 000101. Without emptying the folder, the third log
    // would find 00010100.mwu taken and get another sequence.
    fs::remove_all(internal());
    fs::create_directories(internal());
    put_active(c.ts, 1);
    ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE) << c.ts;
    EXPECT_EQ(names(internal()), std::vector<std::string>{c.name}) << c.ts;
  }
}

TEST_F(Transfer, LogWithoutWholeRecordsIsDeleted) {
  // Sizes 0, 40 and 63 are too short for the 64-byte header, 64 is a header without records, and
  // 95 is one byte short of the first record. FALSE here means that nothing was filed, and the
  // active log is gone all the same.
  for (const size_t size : {size_t{0}, size_t{40}, size_t{63}, size_t{64}, size_t{64 + 31}}) {
    std::vector<U8> b = LogBytes{}.bytes();
    b.resize(size, 0);
    write_file(active(), b);
    EXPECT_EQ(U_DATAFILEMNG_bCheckTransferLog(), FALSE) << size;
    EXPECT_FALSE(fs::exists(active())) << size;
    EXPECT_EQ(names(internal()), std::vector<std::string>{}) << size;
  }
  EXPECT_EQ(U_DATAFILEMNG_bCheckTransferLog(), FALSE);  // no active log at all
}

TEST_F(Transfer, NextSequenceOfADate) {
  // The sequence is read as hexadecimal, so 0A is followed by 0B and 09 by 0A. If the ending were
  // ignored, 200101FF.txt would push the answer for 200101 to 100. A date without logs and a
  // folder that does not exist both begin at 0.
  for (const char* n : {"20010100.mwu", "2001010A.mwu", "20010209.mwu", "actvelog.mwu", "200101FF.txt"}) touch(n);
  U_DATAFILEMNG_vVerifyNextSequence("/usr/torvex/mwdata/", "200101");
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 0x0B);
  U_DATAFILEMNG_vVerifyNextSequence("/usr/torvex/mwdata/", "200102");
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 0x0A);
  U_DATAFILEMNG_vVerifyNextSequence("/usr/torvex/mwdata/", "200103");
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 0);
  U_DATAFILEMNG_vVerifyNextSequence("/usr/torvex/nothing/", "200101");
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 0);
}

TEST_F(Transfer, WhichNamesAreLogs) {
  struct Case {
    const char* name;
    bool log;
  };
  // The last three letters decide, in either case and without needing a dot, but the name must
  // have at least five characters: abmwu counts, amwu does not. The two active log names are
  // excluded only in lower case, so ACTVELOG.MWU counts as a dated log.
  const Case cases[] = {
      {"20010100.mwu", true}, {"XYZMWU", true},        {"a.mWu", true},         {"abmwu", true},
      {"amwu", false},        {"actvelog.mwu", false}, {"active~1.mwu", false}, {"ACTVELOG.MWU", true},
      {"20010100.mwv", false}, {"index.aic", false},  {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U_DATAFILEMNG_bVerifyMwu(c.name, static_cast<S16>(std::strlen(c.name))), c.log ? TRUE : FALSE) << c.name;
  }
  // The names come out at 128 and 129 characters once the four of ".mwu" are added, which puts
  // them on both sides of the longest accepted length.
  const std::string len128(124, 'a'), len129(125, 'a');
  EXPECT_EQ(U_DATAFILEMNG_bVerifyMwu((len128 + ".mwu").c_str(), 128), TRUE);
  EXPECT_EQ(U_DATAFILEMNG_bVerifyMwu((len129 + ".mwu").c_str(), 129), FALSE);
}

TEST_F(Transfer, TakenNameMovesToTheNextFreeSequence) {
  // The unit's own scan finds FF as the last: 100 would print three digits.
  for (int s = 0; s <= 0xFF; ++s) {
    // Sequence 42 is left as the only gap, far from both ends, so finding it takes a search
    // through the names and not just a step past the highest.
    if (s == 0x42) continue;
    char n[16];
    std::snprintf(n, sizeof n, "260101%02X.mwu", s);
    touch(n);
  }
  put_active(static_cast<U32>(kDefaultWall), 2);
  ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  const std::vector<U8> b = read_file(internal() + "/26010142.mwu");
  EXPECT_EQ(b.size(), 64u + 64u);
  EXPECT_EQ(read_file(internal() + "/260101FF.mwu"), std::vector<U8>{1});
  EXPECT_EQ(read_file(internal() + "/26010100.mwu"), std::vector<U8>{1});
  // The counter follows the name actually used, 42, and not the FF found by the scan.
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 0x43);
}

TEST_F(Transfer, WithEveryNameOfTheDateTakenTheLogStays) {
  for (int s = 0; s <= 0xFF; ++s) {
    char n[16];
    std::snprintf(n, sizeof n, "260101%02X.mwu", s);
    touch(n);
  }
  put_active(static_cast<U32>(kDefaultWall), 2);
  const std::vector<U8> before = read_file(active());
  // Starting a new log files the old one first. When that fails the start must fail too, because a
  // fresh active log would replace records that exist nowhere else.
  EXPECT_EQ(U_DATAFILEMNG_bStartNewLog(), FALSE);
  EXPECT_EQ(read_file(active()), before);
  for (int s = 0; s <= 0xFF; ++s) {
    char n[16];
    std::snprintf(n, sizeof n, "260101%02X.mwu", s);
    ASSERT_EQ(read_file(internal() + "/" + n), std::vector<U8>{1}) << n;
  }
  EXPECT_FALSE(fs::exists(internal() + "/mwtransf.tmp"));
}

TEST_F(Transfer, LogFiledBeforeALossIsNotFiledTwice) {
  // A loss between naming the dated log and deleting the active log leaves both.
  put_active(1600000000, 3);
  const std::vector<U8> leftover = read_file(active());
  ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  // Putting the unfinished bytes back recreates the state after such a loss. The second call
  // answers TRUE without adding a file, so the leftover has to be matched with the filed log by
  // its records: the filed header has since gained a box and a count.
  write_file(active(), leftover);
  EXPECT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  EXPECT_EQ(names(internal()), std::vector<std::string>{"20091300.mwu"});
  EXPECT_TRUE(log_.contains("active log was filed already"));
  // The same header over other records is another log.
  std::vector<U8> other = leftover;
  // Offset 80 is the 64-byte header plus the two 8-byte coordinates of the record. The creation
  // time is untouched, so the date is the same and the log must take sequence 01.
  other[64 + 16] ^= 0x01;  // a depth of the first record
  write_file(active(), other);
  ASSERT_EQ(U_DATAFILEMNG_bCheckTransferLog(), TRUE);
  EXPECT_EQ(names(internal()), (std::vector<std::string>{"20091300.mwu", "20091301.mwu"}));
}

TEST_F(Transfer, SuccessiveLogsOfADayCountUp) {
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  for (int log = 0; log < 3; ++log) {
    // Each log gets one point at its own longitude, 11, 12 or 13, so the content shows which log
    // got which name. The third must be in 26010102.mwu with 13.0 as its highest longitude.
    U_DATAFILEMNG_bAddPointToActiveLog(57.0, 11.0 + log, 5.0F, -1.0F, -1.0F);
    ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  }
  EXPECT_EQ(names(internal()),
            (std::vector<std::string>{"26010100.mwu", "26010101.mwu", "26010102.mwu", "actvelog.mwu"}));
  const std::vector<U8> b = read_file(internal() + "/26010102.mwu");
  EXPECT_EQ(le64f(b, 32), 13.0);
}

TEST_F(Transfer, InitFilesALeftoverActiveLogAndPreparesTheFolder) {
  put_active(1600000000, 5);
  // Init files the leftover but starts no new log, so the dated file is alone in the folder.
  U_DATAFILEMNG_vInit();
  EXPECT_EQ(names(internal()), std::vector<std::string>{"20091300.mwu"});
  // A plain file in the folder's place becomes a folder.
  fs::remove_all(internal());
  write_file(internal(), {1, 2, 3});
  U_DATAFILEMNG_vInit();
  EXPECT_TRUE(fs::is_directory(internal()));
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 0);
  EXPECT_EQ(DataFileMng.fBTGain, 1.0F);
  EXPECT_EQ(DataFileMng.s32UseShoreLine, 1);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 1);
}

TEST_F(Transfer, CardFolderScansTheTilesAndVerifiesTheCard) {
  // The hook is a plain function pointer, so its lambda can capture nothing and the counter has to
  // be static. It is set to 0 at each run because a static keeps its value when the test is
  // repeated in one process.
  static int menus = 0;
  menus = 0;
  SocialDataMng.bHasInventory = FALSE;
  hooks_.table.T_NAV_vUpdateMapweaver_Live_LayerMenu = [] { ++menus; };
  const std::string card = host("/mnt/mmc1");
  edgemark_test::write_card(card, edgemark_test::card_json(card, edgemark_test::one_subfile("")));
  U_DATAFILEMNG_vSetActiveLogPath(1);
  EXPECT_STREQ(DataFileMng.cBasePath, "/mnt/mmc1/mwdata/");
  EXPECT_STREQ(DataFileMng.cActiveLogPath, "/mnt/mmc1/mwdata/actvelog.mwu");
  // The shared tiles of the slot were scanned.
  EXPECT_STREQ(SocialDataMng.cBasePath, "/mnt/mmc1/mwsocial/");
  EXPECT_STREQ(SocialDataMng.cRootPath, "/mnt/mmc1/");
  EXPECT_STREQ(SocialDataMng.cMwPath, "/mnt/mmc1/mwdata/");
  EXPECT_EQ(SocialDataMng.bHasInventory.load(), TRUE);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), TRUE);  // the edge-mark card of slot 1
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(DataFileMng_Index.bHasIndex.load(), FALSE);
  // Another slot without the card's marker: no card.
  U_DATAFILEMNG_vSetActiveLogPath(0);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), FALSE);
  U_DATAFILEMNG_vSetActiveLogPath(1);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), TRUE);
  // The internal folder forgets the card, clears the inventory and scans nothing.
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  EXPECT_STREQ(DataFileMng.cBasePath, "/usr/torvex/mwdata/");
  EXPECT_EQ(U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable(), FALSE);
  EXPECT_EQ(SocialDataMng.bHasInventory.load(), FALSE);
  // One menu update for each of the four path changes, the one to the internal folder included.
  EXPECT_EQ(menus, 4);
  // These folder strings are global and outlive the test, so they are emptied for the tests that
  // follow.
  for (char* folder : {SocialDataMng.cBasePath, SocialDataMng.cRootPath, SocialDataMng.cMwPath}) folder[0] = '\0';
}

// Sets the clock to 2020-07-27, which makes 200727 the date of today, and uses slot 0 as the card.
// The two bytes of each file are a tag, so a test can tell whose log ended up under a name.
class MoveToCard : public livemap_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    set_wall(1595851200);  // 2020-07-27 12:00 UTC
    fs::create_directories(card());
  }
  std::string card() const { return host("/mnt/mmc0/mwdata"); }
  void put(const std::string& folder, const std::string& name, U8 tag) { write_file(folder + "/" + name, {tag, tag}); }
  // The move relies on all three: the folder chosen, the device number set, and the next sequence
  // of today read from the card.
  void choose_card() {
    U_DATAFILEMNG_vSetActiveLogPath(0);
    U_DATAFILEMNG_vSetCurrentDeviceNum(0);
    U_DATAFILEMNG_vFindNextSequence("/mnt/mmc0/mwdata/");
  }
};

TEST_F(MoveToCard, TodaysLogsTakeTheCardsNextSequence) {
  put(internal(), "20072600.mwu", 1);
  put(internal(), "20072700.mwu", 2);
  for (const char* n : {"20072700.mwu", "20072701.mwu", "20072702.mwu"}) put(card(), n, 9);
  choose_card();
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 3);
  // Yesterday's 20072600 is free on the card and keeps its name. Today's 20072700 is taken there,
  // so it becomes 03, the sequence after the card's 02, and the counter moves on to 4.
  U_DATAFILEMNG_vMoveFilesToMMC();
  EXPECT_EQ(read_file(card() + "/20072600.mwu"), (std::vector<U8>{1, 1}));
  EXPECT_EQ(read_file(card() + "/20072703.mwu"), (std::vector<U8>{2, 2}));
  EXPECT_EQ(read_file(card() + "/20072700.mwu"), (std::vector<U8>{9, 9}));
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 4);
  EXPECT_EQ(names(internal()), std::vector<std::string>{});
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), 0);
}

TEST_F(MoveToCard, CardLogOfTheSameNameIsNeverOverwritten) {
  put(internal(), "20072600.mwu", 1);
  put(internal(), "actvelog.mwu", 5);
  put(card(), "20072600.mwu", 9);
  put(card(), "20072601.mwu", 9);
  choose_card();
  // Names 00 and 01 of that date are taken on the card, so the log lands on 02. The active log is
  // not a dated log and stays where it is.
  U_DATAFILEMNG_vMoveFilesToMMC();
  EXPECT_EQ(read_file(card() + "/20072600.mwu"), (std::vector<U8>{9, 9}));
  EXPECT_EQ(read_file(card() + "/20072602.mwu"), (std::vector<U8>{1, 1}));
  EXPECT_EQ(names(internal()), std::vector<std::string>{"actvelog.mwu"});
  EXPECT_FALSE(fs::exists(card() + "/mwcopy.tmp"));
}

TEST_F(MoveToCard, UncopiableLogStaysInternal) {
  put(internal(), "20072600.mwu", 1);
  // A folder under the temporary name keeps the copy from being opened for writing. The internal
  // log may be deleted only after a complete copy, so it must still be there.
  fs::create_directory(card() + "/mwcopy.tmp");  // the copy cannot be written
  choose_card();
  U_DATAFILEMNG_vMoveFilesToMMC();
  EXPECT_EQ(read_file(internal() + "/20072600.mwu"), (std::vector<U8>{1, 1}));
  EXPECT_FALSE(fs::exists(card() + "/20072600.mwu"));
}

TEST_F(MoveToCard, RemovingInternalLogsKeepsTheActiveLog) {
  put(internal(), "20072600.mwu", 1);
  put(internal(), "XYZMWU", 1);
  put(internal(), "actvelog.mwu", 5);
  put(internal(), "notes.txt", 5);
  // Removal goes by the same name rule as filing: XYZMWU ends like a log and is deleted, while the
  // active log and notes.txt are passed over.
  U_DATAFILEMNG_vRemoveAllInternalFiles();
  EXPECT_EQ(names(internal()), (std::vector<std::string>{"actvelog.mwu", "notes.txt"}));
  EXPECT_TRUE(log_.contains("deleting /usr/torvex/mwdata/XYZMWU"));
}

}  // namespace
