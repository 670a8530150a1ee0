// Loading a map frame's recorded soundings: data-use modes and their age
// limits, reading one log (versions, record sizes, thinning, box edges, a full
// buffer, short logs, values out of range), the shoreline stage, slices on
// the virtual clock, the simulation history and the single-call loader.
#include <unistd.h>

#include <limits>

#include "load_env.h"

namespace {

using namespace livemap_test;

constexpr U32 kDay = 86400;
constexpr U32 kNow = 1767225600;

struct ModeCase {
  const char* name;
  U32 sacc;
  bool card, tiles;
  U32 sabt;
  U32 vers;
  S32 mode;        // in use after set-up
  U32 limit;       // age limit after set-up
  S32 points;      // loaded from the log of 3 points
  float depth, bt; // of the first loaded point
};

TEST_F(LoadTest, DataUseModesAsATable) {
  const ModeCase cases[] = {
      {"my data", 0, true, true, 1, 11, 1, 0, 3, 6.0F, 2.5F},
      {"fleet pool: bottom type only", 1, true, true, 1, 11, 2, kNow, 3, -1.0F, 2.5F},
      {"fleet pool without bottom type adds nothing", 1, true, true, 0, 11, 2, kNow, 0, 0, 0},
      {"both: every depth", 2, true, true, 1, 11, 3, 0, 3, 6.0F, 2.5F},
      {"vegetation selected", 2, true, true, 2, 11, 3, 0, 3, 6.0F, 0.75F},
      {"version 10: depths only", 2, true, true, 1, 10, 3, 0, 3, 6.0F, -1.0F},
      {"no tiles: mode 1 whatever SACC says", 1, true, false, 1, 11, 1, 0, 3, 6.0F, 2.5F},
      {"no card: mode 1 whatever SACC says", 1, false, true, 1, 11, 1, 0, 3, 6.0F, 2.5F},
      {"another SACC value asks for mode 1", 7, true, true, 1, 11, 1, 0, 3, 6.0F, 2.5F},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(internal());
    fs::create_directories(internal());
    card = c.card;
    set_tiles(c.tiles);
    set_layer(c.sacc);
    U_DATAFILEMNG_vSetBTDataType(c.sabt);
    Log log = line_log(3, 6.0F, 2.5F);
    log.vers = c.vers;
    log.ts = kNow - kDay;  // recorded yesterday
    for (Rec& r : log.recs) r.weed = 0.75F;
    put("26010100.mwu", log);
    load();
    EXPECT_EQ(DataFileMng.s32InUseDataMode, c.mode);
    EXPECT_EQ(DataFileMng.u32ConditionalLoadTs, c.limit);
    EXPECT_EQ(DataFileMng.s32ReqestedDataMode, c.sacc == 1 ? 2 : c.sacc == 2 ? 3 : 1);
    ASSERT_EQ(DataFileMng.s32AddIndex, c.points);
    if (c.points > 0) {
      EXPECT_EQ(DataFileMng.fAddDpt[0], c.depth);
      EXPECT_EQ(DataFileMng.fAddBT[0], c.bt);
    }
  }
}

struct AgeCase {
  S32 mode;
  U32 ageDays;
  float depth;
};

TEST_F(LoadTest, AgeLimitsOfModesFourAndFive) {
  // Modes 4 and 5 are set by nothing in the set-up (SACC asks for 1 to 3):
  // the fields are set as the mode would have them, between set-up and slice.
  const AgeCase cases[] = {{4, 31, -1.0F}, {4, 29, 6.0F}, {5, 61, -1.0F}, {5, 59, 6.0F}, {1, 400, 6.0F}};
  for (const AgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.ageDays << " days");
    fs::remove_all(internal());
    fs::create_directories(internal());
    Log log = line_log(2, 6.0F, 2.5F);
    log.ts = kNow - c.ageDays * kDay;
    put("25120100.mwu", log);
    ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
    DataFileMng.s32InUseDataMode = c.mode;
    DataFileMng.u32ConditionalLoadTs = c.mode == 4 ? kNow - 2592000 : c.mode == 5 ? kNow - 5184000 : 0;
    ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
    ASSERT_EQ(DataFileMng.s32AddIndex, 2);
    EXPECT_EQ(DataFileMng.fAddDpt[0], c.depth);
    EXPECT_EQ(DataFileMng.fAddBT[0], 2.5F);
    EXPECT_TRUE(log_.contains(c.depth < 0 ? "File is too old for dpt, days vs limit: " : "File is ok for dpt"));
  }
}

TEST_F(LoadTest, RecordsHalfAMetreApartAreThinned) {
  // 0.3 m apart on a meridian: every other one is kept; the reference moves
  // only with an added point.
  Log log;
  for (int i = 0; i < 11; ++i) log.recs.push_back({lat_at(0.3 * i), kLong, 5.0F + static_cast<float>(i)});
  put("26010100.mwu", log);
  load();
  ASSERT_EQ(DataFileMng.s32AddIndex, 6);
  for (S32 k = 0; k < 6; ++k) EXPECT_EQ(DataFileMng.fAddDpt[k], 5.0F + static_cast<float>(2 * k)) << k;
}

TEST_F(LoadTest, EachFileStartsItsReferenceAtZero) {
  Log log = line_log(1, 5.0F);
  put("26010100.mwu", log);
  put("26010101.mwu", log);
  load();
  EXPECT_EQ(DataFileMng.s32AddIndex, 2);
}

TEST_F(LoadTest, RecordOnTheLoadBoxEdgeIsAddedAndATouchingBoxAddsNothing) {
  const double north = kLat + kLoadHalfLat;
  Log edge;
  edge.recs = {{north, kLong, 5.0F}, {kLat, kLong, 6.0F}, {std::nextafter(north, 90.0), kLong, 7.0F}};
  put("26010100.mwu", edge);
  // A log whose box's southern edge is the load box's northern edge.
  Log touching;
  touching.recs = {{north, kLong + 0.0001, 8.0F}, {north + 0.001, kLong, 9.0F}};
  put("26010101.mwu", touching);
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  EXPECT_EQ(DataFileMng.dLoadLatMax, north);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddDataFromFile("26010101.mwu"), FALSE);
  EXPECT_EQ(DataFileMng.s32AddIndex, 0);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddDataFromFile("26010100.mwu"), TRUE);
  ASSERT_EQ(DataFileMng.s32AddIndex, 2);
  EXPECT_EQ(DataFileMng.fAddDpt[0], 5.0F);
  EXPECT_EQ(DataFileMng.fAddDpt[1], 6.0F);
}

TEST_F(LoadTest, FullBufferRefusesTheBlockAndGoesOnToTheFinalStage) {
  card = true;
  card_sl_points = 3;
  U_DATAFILEMNG_vSetUseShoreline(1);
  // Records 1 m apart: 62 fill one block of 32-byte records.
  Log log;
  for (int i = 0; i < 70; ++i) log.recs.push_back({lat_at(i), kLong, 5.0F});
  put("26010100.mwu", log);
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  DataFileMng.s32AddIndex = 431990;
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_TRUE(log_.contains("loading add data, buffer ran out of space, addindex = 431990"));
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 431990);
  EXPECT_EQ(DataFileMng.s32AddIndex, 431993);  // the card's shoreline still came
  // 431937 + 62 = 431999: the block fits.
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  DataFileMng.s32AddIndex = 431937;
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 431937 + 62);
}

TEST_F(LoadTest, HeaderCountAboveTheRecordsReadsToTheEnd) {
  struct Case {
    S64 count;
    S32 loaded;
  } const cases[] = {{100, 10}, {10, 10}, {4, 4}, {0, 0}, {0x7FFFFFFF, 10}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Log log = line_log(10, 5.0F);
    log.count = c.count;
    put("26010100.mwu", log);
    ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
    EXPECT_EQ(U_DATAFILEMNG_bLoadAddDataFromFile("26010100.mwu"), TRUE);
    EXPECT_EQ(DataFileMng.s32AddIndex, c.loaded);
  }
}

TEST_F(LoadTest, WiderRecordsAndTheirBottomTypeField) {
  // Fields 0b10100110: hardness and vegetation and two widening fields, no stamp.
  Log log = line_log(3, 4.0F, 1.5F);
  log.fields = 0xA6;
  for (Rec& r : log.recs) r.weed = 0.5F;
  put("26010100.mwu", log);
  load();
  ASSERT_EQ(DataFileMng.s32AddIndex, 3);
  EXPECT_EQ(DataFileMng.fAddBT[2], 1.5F);
  EXPECT_EQ(DataFileMng.dAddLat[2], lat_at(10.0));
  // Without the hardness field: no bottom type.
  log.fields = 0x05;
  put("26010100.mwu", log);
  load();
  ASSERT_EQ(DataFileMng.s32AddIndex, 3);
  EXPECT_EQ(DataFileMng.fAddBT[0], -1.0F);
}

TEST_F(LoadTest, RefusedLogs) {
  struct Case {
    const char* name;
    std::function<void(std::vector<U8>&)> damage;
  } const cases[] = {
      {"version 12", [](std::vector<U8>& b) { b[0] = 12; }},
      {"unfinished", [](std::vector<U8>& b) { b[12] = 0; }},
      {"check value", [](std::vector<U8>& b) { b[48] ^= 1; }},
      {"short header", [](std::vector<U8>& b) { b.resize(55); }},
      {"short sub-header", [](std::vector<U8>& b) { b.resize(60); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<U8> bytes = line_log(3, 5.0F).bytes();
    c.damage(bytes);
    write_file(internal() + "/26010100.mwu", bytes);
    ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
    EXPECT_EQ(U_DATAFILEMNG_bLoadAddDataFromFile("26010100.mwu"), FALSE);
    EXPECT_EQ(DataFileMng.s32AddIndex, 0);
  }
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddDataFromFile("missing.mwu"), FALSE);
}

TEST_F(LoadTest, ValuesTheGridCannotHoldAreDropped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Log log;
  log.box_given = true;
  log.latMax = lat_at(100);
  log.latMin = lat_at(-100);
  log.longMax = long_at(100);
  log.longMin = long_at(-100);
  log.recs = {
      {lat_at(0), kLong, 409.5F, 3276.7F},                             // kept whole
      {lat_at(5), kLong, 409.6F, 2.0F},                                // depth dropped
      {lat_at(10), kLong, nan, 2.0F},                                  // depth dropped
      {lat_at(15), kLong, 5.0F, 3276.8F},                              // bottom type dropped
      {lat_at(20), kLong, 5.0F, inf},                                  // bottom type dropped
      {lat_at(25), kLong, inf, nan},                                   // nothing left: not added
      {std::numeric_limits<double>::quiet_NaN(), kLong, 5.0F, 2.0F},  // no position
      {lat_at(30), std::numeric_limits<double>::infinity(), 5.0F, 2.0F},
      {lat_at(35), kLong, -7.0F, 2.0F},  // below -1 is no depth
  };
  put("26010100.mwu", log);
  U_DATAFILEMNG_vSetUseShoreline(1);
  load();
  const std::vector<Loaded> want = {
      {lat_at(0), kLong, 409.5F, 3276.7F}, {lat_at(5), kLong, -1.0F, 2.0F}, {lat_at(10), kLong, -1.0F, 2.0F},
      {lat_at(15), kLong, 5.0F, -1.0F},    {lat_at(20), kLong, 5.0F, -1.0F}, {lat_at(35), kLong, -1.0F, 2.0F},
  };
  EXPECT_EQ(load_buffer(), want);
}

TEST_F(LoadTest, AddDataSizeSaturates) {
  Log big = line_log(2, 5.0F);
  big.count = 0x7FFFFFFF;
  put("26010100.mwu", big);
  put("26010101.mwu", big);
  Log far = line_log(2, 5.0F);
  for (Rec& r : far.recs) r.lat += 1.0;  // outside the box: still counted
  put("26010102.mwu", far);
  load();
  EXPECT_EQ(DataFileMng.s32AddDataSize, std::numeric_limits<S32>::max());
  fs::remove(internal() + "/26010100.mwu");
  fs::remove(internal() + "/26010101.mwu");
  load();
  EXPECT_EQ(DataFileMng.s32AddDataSize, 40);
  EXPECT_EQ(DataFileMng.s32AddIndex, 0);
}

struct ShoreCase {
  const char* name;
  S32 use;
  float depth, bt;
  S32 points;
  float stored;
  S32 slcnt;
};

TEST_F(LoadTest, NearZeroDepthsAsShoreline) {
  const ShoreCase cases[] = {
      {"dropped without shoreline", 0, 0.05F, -1.0F, 0, 0, 0},
      {"no depth, bottom type kept", 0, 0.05F, 2.0F, 1, -1.0F, 1},
      {"automatic shoreline keeps it", 1, 0.05F, -1.0F, 1, 0.05F, 1},
      {"manual without own shoreline", 2, 0.05F, -1.0F, 0, 0, 0},
      {"a depth of 0.1 m is a depth", 0, 0.1F, -1.0F, 1, 0.1F, 0},
  };
  for (const ShoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    U_DATAFILEMNG_vSetUseShoreline(c.use);
    U_DATAFILEMNG_vSetUseMwPcData(0);
    Log log;
    log.recs = {{kLat, kLong, c.depth, c.bt}};
    put("26010100.mwu", log);
    load();
    ASSERT_EQ(DataFileMng.s32AddIndex, c.points);
    if (c.points > 0) {
      EXPECT_EQ(DataFileMng.fAddDpt[0], c.stored);
    }
    EXPECT_EQ(DataFileMng.nSLcnt, c.slcnt);
  }
  // Manual with own data kept.
  U_DATAFILEMNG_vSetUseShoreline(2);
  U_DATAFILEMNG_vSetUseMwPcData(1);
  load();
  EXPECT_EQ(DataFileMng.s32AddIndex, 1);
  EXPECT_EQ(DataFileMng.bGetSLFromLocal, TRUE);
}

TEST_F(LoadTest, AutomaticShorelineAfterFourOrFiveNearZeroOwnPoints) {
  card = true;
  put_tile_points({{lat_at(-50), kLong, 0.0F}});
  card_sl_points = 2;
  U_DATAFILEMNG_vSetUseShoreline(1);
  for (int near : {4, 5}) {
    SCOPED_TRACE(near);
    Log log;
    for (int i = 0; i < near; ++i) log.recs.push_back({lat_at(2.0 * i), kLong, 0.02F});
    put("26010100.mwu", log);
    const int card_before = card_sl_calls();
    const int shared_before = shared_sl_tiles();
    load();
    EXPECT_EQ(DataFileMng.nSLcnt, near);
    EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, near);
    if (near == 4) {
      EXPECT_EQ(shared_sl_tiles(), shared_before + SocialDataMng.s32TilesThisArea);
      EXPECT_EQ(card_sl_calls(), card_before + 1);
      EXPECT_EQ(DataFileMng.s32AddIndex, near + 1 + 2);
    } else {
      EXPECT_EQ(shared_sl_tiles(), shared_before);
      EXPECT_EQ(card_sl_calls(), card_before);
      EXPECT_EQ(DataFileMng.s32AddIndex, near);
    }
  }
  // The shared tiles' own count above 4 keeps the card's shoreline out; 4
  // lets it in.
  for (int shared : {5, 4}) {
    SCOPED_TRACE(shared);
    fs::remove(internal() + "/26010100.mwu");
    std::vector<test_support::SocialPoint> points;
    for (int i = 0; i < shared; ++i) points.push_back({lat_at(-50 - 3.0 * i), kLong, 0.0F});
    put_tile_points(points);
    const int card_before = card_sl_calls();
    load();
    EXPECT_EQ(SocialDataMng.nSLcnt, shared);
    EXPECT_EQ(card_sl_calls(), card_before + (shared > 4 ? 0 : 1));
    EXPECT_EQ(DataFileMng.s32AddIndex, shared + (shared > 4 ? 0 : 2));
  }
}

TEST_F(LoadTest, ManualShorelineFollowsItsTwoSwitches) {
  card = true;
  put_tile_points({{lat_at(-50), kLong, 0.0F}});
  card_sl_points = 2;
  U_DATAFILEMNG_vSetUseShoreline(2);
  struct Case {
    S32 fleet, edge, added;
  } const cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
  for (const Case& c : cases) {
    U_DATAFILEMNG_vSetUseFleetPoolData(c.fleet);
    U_DATAFILEMNG_vSetUseEdgeMarkCard(c.edge);
    load();
    EXPECT_EQ(DataFileMng.s32AddIndex, c.added) << c.fleet << c.edge;
  }
}

TEST_F(LoadTest, SharedTilesComeFirstAndSliceOnTheClock) {
  card = true;
  set_layer(2);
  std::vector<test_support::SocialPoint> points;
  for (int i = 0; i < 5; ++i) points.push_back({lat_at(-10.0 * i), kLong, 3.0F});
  put_tile_points(points);
  // Past any start of the millisecond counter that an earlier test in this
  // process fixed on its own virtual clock.
  svc_clock::advance_ms(60000);
  put("26010100.mwu", line_log(3, 6.0F));
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  EXPECT_EQ(SocialDataMng.bUseSocialData, TRUE);
  EXPECT_EQ(log_.count("num social tiles"), 1);
  // The box at 45 degrees covers 2 × 3 zoom-15 tiles (about 860 m wide there).
  ASSERT_EQ(SocialDataMng.s32TilesThisArea, 6);
  // With no time left each slice reads one tile, then yields.
  for (int k = 1; k < 6; ++k) {
    EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(0), FALSE);
    EXPECT_EQ(tiles_loaded(), k);
    EXPECT_EQ(SocialDataMng.s32NextTile, k);
  }
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_EQ(tiles_loaded(), 6);
  EXPECT_EQ(SocialDataMng.bUseSocialData, FALSE);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromSocial, 5);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 8);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_Finalize(), TRUE);
  EXPECT_TRUE(log_.contains(", N: 5, N2: 8, N3: 8"));
}

// A folder of many logs, some in the frame, some not, some not logs.
void many_logs(const std::string& folder) {
  for (int i = 0; i < 40; ++i) {
    Log log;
    const double north = (i % 2 == 0) ? -400.0 + 20.0 * i : 2000.0 + i;
    for (int k = 0; k < 5; ++k) log.recs.push_back({lat_at(north + k), long_at(3.0 * k), 2.0F + i, 0.1F * k});
    char name[16];
    std::snprintf(name, sizeof name, "2601%02X%02X.mwu", i / 16, i);
    write_file(folder + "/" + name, log.bytes());
  }
  write_file(folder + "/notes.txt", {1, 2, 3});
}

TEST_F(LoadTest, SlicesEndWithTheSameBufferAsOneLongCall) {
  many_logs(internal());
  for (bool index : {false, true}) {
    SCOPED_TRACE(index ? "with the index" : "without the index");
    card = index;
    load(100000);
    const std::vector<Loaded> whole = load_buffer();
    const S32 files = DataFileMng.s32FilesRead;
    ASSERT_EQ(whole.size(), 100u);
    // A budget of 0 runs out at once: each slice ends after the entry in hand.
    const int slices = load(0);
    EXPECT_EQ(load_buffer(), whole);
    EXPECT_EQ(DataFileMng.s32FilesRead, files);
    EXPECT_GE(slices, 41);
    if (index) {
      EXPECT_GT(DataFileMng_Index.s32IndexSize, 0);
      EXPECT_EQ(files, 20);  // only the logs whose index box overlaps
    } else {
      EXPECT_EQ(files, 40);
    }
  }
}

TEST_F(LoadTest, IndexedLoadSkipsLogsMissingFromTheIndexAndOutsideTheFrame) {
  card = true;
  put("26010100.mwu", line_log(3, 5.0F));
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 1);
  U_DATAFILEMNG_bLoadAddData_Finalize();
  // A log that the index does not know yet is not read with the index in use.
  DataFileMng_Index.bIndexSyncRequired = FALSE;
  put("26010101.mwu", line_log(4, 6.0F));
  load();
  EXPECT_EQ(DataFileMng.s32AddIndex, 3);
  // Once synchronised it is.
  DataFileMng_Index.bIndexSyncRequired = TRUE;
  load();
  EXPECT_EQ(DataFileMng.s32AddIndex, 7);
  // An overrun index is not used: every log is read.
  DataFileMng_Index.bIndexSyncRequired = FALSE;
  put("26010102.mwu", line_log(2, 7.0F));
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  DataFileMng_Index.bIndexOverrun = TRUE;
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_EQ(DataFileMng.s32AddIndex, 9);
}

TEST_F(LoadTest, CancelEndsTheOwnLogsAndSkipsTheShoreline) {
  card = true;
  card_sl_points = 2;
  U_DATAFILEMNG_vSetUseShoreline(1);
  put("26010100.mwu", line_log(3, 5.0F));
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  DataFileMng.bLoaderCancelFlag.store(TRUE);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_EQ(DataFileMng.s32AddIndex, 0);
  EXPECT_EQ(card_sl_calls(), 0);
  // The single call: FALSE with its line, and the flag lowered.
  DataFileMng.bLoaderCancelFlag.store(TRUE);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData(kLat, kLong), TRUE);  // set-up of the single call lowers it
  EXPECT_EQ(DataFileMng.s32AddIndex, 3);
}

TEST_F(LoadTest, SetUpAndFinalisationOfTheListing) {
  put("26010100.mwu", line_log(3, 5.0F));
  const auto open_fds = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().empty() ? 0 : 1;
    return n;
  };
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  const int fds = open_fds();
  // A new set-up closes the listing an abandoned load left open.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
  EXPECT_EQ(open_fds(), fds);
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_Finalize(), TRUE);
  EXPECT_TRUE(log_.contains("ok data, no samples w. dpt and bt both -1"));
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_Finalize(), FALSE);
  EXPECT_TRUE(log_.contains("error closing data dir"));
  // No folder and no tiles: set-up fails.
  fs::remove_all(internal());
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), FALSE);
  EXPECT_TRUE(log_.contains("error opening data dir"));
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_GetFiles(1000), TRUE);
  EXPECT_TRUE(log_.contains("error reading data dir"));
  // No folder but tiles: set-up succeeds for the tiles.
  card = true;
  set_tiles(true);
  set_layer(2);
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLong), TRUE);
}

TEST_F(LoadTest, MarkerFileShowsTheShorelineInTheRawDrawing) {
  card = true;
  set_tiles(true);
  card_sl_points = 4;
  U_DATAFILEMNG_vSetUseShoreline(1);
  put("26010100.mwu", line_log(3, 5.0F));
  load();
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 3);
  EXPECT_EQ(DataFileMng.s32AddIndex, 7);
  fs::create_directories(host(social_folder));
  write_file(host(social_folder + "/ojojoj.txt"), {'x'});
  load();
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 7);
  EXPECT_TRUE(log_.contains("has ojojoj"));
}

class SimulationLoad : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    U_DATAFILEMNG_vGetSimulationPosition(&saved_lat_, &saved_long_);
    U_DATAFILEMNG_vSetSimulationMode(TRUE);
    U_DATAFILEMNG_vSetSimulationPosition(kLat, kLong);
    U_DATAFILEMNG_vSetActiveLogPath(-1);
    fs::create_directories(host("/usr/torvex/mw_sim"));
  }
  void TearDown() override {
    U_DATAFILEMNG_vSetSimulationPosition(saved_lat_, saved_long_);
    LoadTest::TearDown();
  }
  double saved_lat_ = 0, saved_long_ = 0;
  // The samples 0 … 499 inside the load box, as the track holds them.
  static std::vector<Loaded> expected_history() {
    std::vector<Loaded> out;
    const double halfLong = load_half_long();
    for (S32 i = 0; i < 500; ++i) {
      const double la = DataFileMng.dSimLogLat[i], lo = DataFileMng.dSimLogLong[i];
      if (la < kLat - kLoadHalfLat || la > kLat + kLoadHalfLat || lo < kLong - halfLong || lo > kLong + halfLong) {
        continue;
      }
      out.push_back({la, lo, DataFileMng.fSimLogDpt[i], -1.0F});
    }
    return out;
  }
};

TEST_F(SimulationLoad, HistoryComesInAndServingGoesOnAt500) {
  card = true;
  set_tiles(true);
  card_sl_points = 3;
  U_DATAFILEMNG_vSetUseShoreline(1);
  ASSERT_GT(DataFileMng.s32SimLogMax, 500);
  put("26010100.mwu", line_log(3, 5.0F));  // not read in simulation
  load();
  const std::vector<Loaded> want = expected_history();
  ASSERT_GT(want.size(), 100u);
  EXPECT_EQ(load_buffer(), want);
  EXPECT_EQ(DataFileMng.s32AddDataSize, static_cast<S32>(want.size()) * 20);
  EXPECT_EQ(card_sl_calls(), 0);
  EXPECT_EQ(DataFileMng.s32InUseDataMode, 1);
  double lat = 0, lon = 0;
  float depth = 0;
  ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
  EXPECT_EQ(lat, DataFileMng.dSimLogLat[500]);
  // Once serving has begun it goes on where it was.
  load();
  ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
  EXPECT_EQ(lat, DataFileMng.dSimLogLat[501]);
}

TEST_F(SimulationLoad, SingleCallCountsEachSampleServed) {
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData(kLat, kLong), TRUE);
  const std::vector<Loaded> want = expected_history();
  EXPECT_EQ(load_buffer(), want);
  EXPECT_EQ(DataFileMng.s32SimLogIndex, -1 + static_cast<S32>(want.size()));
  EXPECT_EQ(DataFileMng.s32AddDataSize, 20 * static_cast<S32>(want.size()));
}

TEST_F(LoadTest, SingleCallLoaderReadsTheOwnLogsOnly) {
  card = true;
  set_layer(1);
  put_tile_points({{kLat, kLong, 3.0F}});
  card_sl_points = 2;
  U_DATAFILEMNG_vSetUseShoreline(1);
  many_logs(internal());
  load(100000);
  std::vector<Loaded> sliced = load_buffer();
  EXPECT_EQ(DataFileMng.s32InUseDataMode, 2);
  // The single call keeps the data-use fields as they are: mode 2 here.
  ASSERT_EQ(U_DATAFILEMNG_bLoadAddData(kLat, kLong), TRUE);
  EXPECT_EQ(DataFileMng.s32AddIndex, 100);
  sliced.erase(sliced.begin());  // the shared tile's point
  sliced.resize(100);            // and the shorelines'
  EXPECT_EQ(load_buffer(), sliced);
  EXPECT_TRUE(log_.contains("try loading... notes.txt"));
  fs::remove_all(internal());
  EXPECT_EQ(U_DATAFILEMNG_bLoadAddData(kLat, kLong), FALSE);
}

}  // namespace
