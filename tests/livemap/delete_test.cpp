// Deleting recorded soundings around a position: the circle and its cap, the
// RAM copy and the active log rewritten in place, the load buffer packed, and
// the dated logs rewritten beside themselves and renamed over the original.
#include "load_env.h"

namespace {

using namespace livemap_test;

class DeleteTest : public LoadTest {
 public:
  using LoadTest::load;

 protected:
  std::string dated(const std::string& name) const { return internal() + "/" + name; }
  // The latitudes of a log file's records (version 11, 32-byte records).
  static std::vector<double> record_lats(const std::vector<U8>& b) {
    std::vector<double> out;
    for (size_t at = 64; at + 32 <= b.size(); at += 32) out.push_back(le64f(b, at));
    return out;
  }
};

struct CircleCase {
  double diameter;
  double distance;  // metres north of the centre
  BOOLEAN inside;
};

TEST_F(DeleteTest, CircleIsCappedAt26Metres) {
  const CircleCase cases[] = {{100, 25.9, TRUE}, {100, 26.1, FALSE}, {100, 49.0, FALSE},
                              {20, 9.9, TRUE},   {20, 10.1, FALSE},  {52, 25.9, TRUE}};
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.diameter << " m, " << c.distance << " m");
    U_DATAFILEMNG_vSetCursor(kLat, kLong, c.diameter);
    EXPECT_EQ(U_DATAFILEMNG_bIsWithinCursor(lat_at(c.distance), kLong), c.inside);
    EXPECT_EQ(U_DATAFILEMNG_bIsWithinCursor(kLat, long_at(c.distance)), c.inside);
  }
  EXPECT_EQ(DataFileMng.dRadius, 26.0);
  // A point exactly on the circle stays: 2^-13 degrees of latitude scale exactly.
  const double offset = 1.0 / 8192.0;
  U_DATAFILEMNG_vSetCursor(0.0, 0.0, 2.0 * offset * kMetresPerDegree);
  EXPECT_EQ(DataFileMng.dSquareRadius, (offset * kMetresPerDegree) * (offset * kMetresPerDegree));
  EXPECT_EQ(U_DATAFILEMNG_bIsWithinCursor(offset, 0.0), FALSE);
  EXPECT_EQ(U_DATAFILEMNG_bIsWithinCursor(std::nextafter(offset, 0.0), 0.0), TRUE);
}

TEST_F(DeleteTest, ActiveLogIsRewrittenInPlace) {
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(lat_at(100.0 * i), kLong, 3.0F + i, 1.0F, 2.0F), TRUE);
  }
  const std::vector<U8> before = read_file(active());
  ASSERT_EQ(before.size(), 64u + 10u * 32u);
  // The last two lie within 26 m of a point between them.
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromActiveLog(lat_at(850), kLong, 200.0), 0);
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(lat_at(900), kLong, 100.0), 1);
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(lat_at(800), kLong, 100.0), 1);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 8);
  std::vector<U8> after = read_file(active());
  ASSERT_EQ(after.size(), 64u + 8u * 32u);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 64 + 8 * 32, after.begin()));
  // The next point becomes the 9th record.
  ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(lat_at(2000), kLong, 9.5F, 1.0F, 2.0F), TRUE);
  after = read_file(active());
  ASSERT_EQ(after.size(), 64u + 9u * 32u);
  EXPECT_EQ(le64f(after, 64 + 8 * 32), lat_at(2000));
  EXPECT_EQ(le32f(after, 64 + 8 * 32 + 16), 9.5F);
  EXPECT_TRUE(log_.contains("delete from active log, nos: 1"));
}

TEST_F(DeleteTest, MiddlePointsAreRemovedFromEveryArray) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(lat_at(i < 2 ? 0.0 : 100.0 * i), kLong, 3.0F + i, 10.0F + i,
                                                 20.0F + i),
              TRUE);
  }
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromActiveLog(kLat, kLong, 10.0), 2);
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, 3);
  EXPECT_EQ(DataFileMng.fActiveLogDpt[0], 5.0F);
  EXPECT_EQ(DataFileMng.fActiveLogHardness[1], 13.0F);
  EXPECT_EQ(DataFileMng.fActiveLogWeed[2], 24.0F);
  EXPECT_EQ(DataFileMng.dActiveLogLat[2], lat_at(400.0));
}

TEST_F(DeleteTest, DatedLogLosesItsPointsInsideTheCircle) {
  Log log;
  for (int i = 0; i < 10; ++i) log.recs.push_back({lat_at(10.0 * i), kLong, 4.0F + i});
  put("26010100.mwu", log);
  const std::vector<U8> before = read_file(dated("26010100.mwu"));
  load();
  ASSERT_EQ(DataFileMng.s32AddIndex, 10);
  // Diameter 30: within 15 m of 40 m north are 30, 40 and 50.
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(lat_at(40.0), kLong, 30.0), 3);
  EXPECT_EQ(DataFileMng.s32AddIndex, 7);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 7);
  const std::vector<U8> after = read_file(dated("26010100.mwu"));
  ASSERT_EQ(after.size(), 64u + 7u * 32u);
  // The header is unchanged but for the count; the sub-header as read.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 52, after.begin()));
  EXPECT_EQ(le32(after, 52), 7u);
  EXPECT_TRUE(std::equal(before.begin() + 56, before.begin() + 64, after.begin() + 56));
  const std::vector<double> want = {lat_at(0), lat_at(10), lat_at(20), lat_at(60), lat_at(70), lat_at(80), lat_at(90)};
  EXPECT_EQ(record_lats(after), want);
  EXPECT_TRUE(log_.contains("deleted points in file: 3"));
  // No temporary file is left beside it.
  EXPECT_EQ(names(internal()), (std::vector<std::string>{"26010100.mwu"}));
  // The edited log still loads.
  load();
  EXPECT_EQ(DataFileMng.s32AddIndex, 7);
}

TEST_F(DeleteTest, LogLosingEveryPointKeepsItsHeaders) {
  put("26010100.mwu", line_log(3, 5.0F));
  const std::vector<U8> before = read_file(dated("26010100.mwu"));
  load();
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(lat_at(5.0), kLong, 40.0), 3);
  const std::vector<U8> after = read_file(dated("26010100.mwu"));
  ASSERT_EQ(after.size(), 64u);
  EXPECT_EQ(le32(after, 52), 0u);
  EXPECT_TRUE(std::equal(before.begin() + 56, before.begin() + 64, after.begin() + 56));
}

TEST_F(DeleteTest, DatedLogsAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(DeleteTest&)> arrange;
  } const cases[] = {
      {"another frame is loaded",
       [](DeleteTest& t) { t.load(1000, lat_at(3000), kLong); }},
      {"depths blocked by the age limit",
       [](DeleteTest& t) {
         t.load();
         DataFileMng.s32InUseDataMode = MAPWEAVER_DATA_USE_MODE_SOCIAL_1W_LOCAL;
         DataFileMng.u32ConditionalLoadTs = 1767225600u + 1;
       }},
      {"in simulation",
       [](DeleteTest& t) {
         t.load();
         U_DATAFILEMNG_vSetSimulationMode(TRUE);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("26010100.mwu", line_log(3, 5.0F));
    const std::vector<U8> before = read_file(dated("26010100.mwu"));
    c.arrange(*this);
    const S32 loaded = DataFileMng.s32AddIndex;
    U_DATAFILEMNG_s32DeleteData(kLat, kLong, 6.0);
    EXPECT_EQ(read_file(dated("26010100.mwu")), before);
    if (loaded > 0) {
      EXPECT_EQ(DataFileMng.s32AddIndex, loaded - 1);  // the buffer still loses its point
    }
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
  }
}

TEST_F(DeleteTest, SimulationChangesNoFileButTheRamCopyAndBuffer) {
  ASSERT_EQ(U_DATAFILEMNG_bStartNewLog(), TRUE);
  ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(kLat, kLong, 3.0F, 1.0F, 1.0F), TRUE);
  const std::vector<U8> active_before = read_file(active());
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  DataFileMng.s32ActiveLogIndex = 1;
  DataFileMng.dActiveLogLat[0] = kLat;
  DataFileMng.dActiveLogLong[0] = kLong;
  DataFileMng.s32AddIndex = 2;
  DataFileMng.s32AddDataPointsFromSocial = 0;
  DataFileMng.s32AddDataPointsFromFileBeforeSD = 2;
  DataFileMng.dAddLat[0] = DataFileMng.dAddLat[1] = kLat;
  DataFileMng.dAddLong[0] = DataFileMng.dAddLong[1] = kLong;
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(kLat, kLong, 10.0), 3);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 0);
  EXPECT_EQ(DataFileMng.s32AddIndex, 0);
  EXPECT_EQ(read_file(active()), active_before);
  EXPECT_FALSE(log_.contains("delete from active log, nos"));
}

TEST_F(DeleteTest, SharedTileAndShorelinePointsStay) {
  card = true;
  set_layer(2);
  // A depth point of the tiles where the own log starts, and a shoreline point.
  put_tile_points({{kLat, kLong, 3.0F}, {lat_at(-30.0), kLong, 0.0F}});
  card_sl_points = 2;
  U_DATAFILEMNG_vSetUseShoreline(1);
  put("26010100.mwu", line_log(2, 5.0F));
  load();
  ASSERT_EQ(DataFileMng.s32AddDataPointsFromSocial, 1);
  ASSERT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 3);
  ASSERT_EQ(DataFileMng.s32AddIndex, 6);  // 1 tile, 2 own, 1 shared and 2 card shoreline
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(kLat, kLong, 4.0), 1);
  EXPECT_EQ(DataFileMng.s32AddIndex, 5);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 2);
  EXPECT_NEAR(DataFileMng.dAddLat[0], kLat, 2e-7);   // the tile's point
  EXPECT_EQ(DataFileMng.fAddDpt[0], 3.0F);
  EXPECT_EQ(DataFileMng.dAddLat[1], lat_at(5.0));   // the own point outside
  EXPECT_EQ(DataFileMng.fAddDpt[4], 0.0F);          // shoreline moved down
  EXPECT_EQ(le32(read_file(dated("26010100.mwu")), 52), 1u);
}

TEST_F(DeleteTest, LargeLogIsRewrittenThroughABoundedBuffer) {
  // 36000 records, as the unit files them: 1,152,000 bytes of records.
  Log log;
  for (int i = 0; i < 36000; ++i) log.recs.push_back({lat_at(0.01 * i), kLong, 5.0F});
  put("26010100.mwu", log);
  load();
  ASSERT_GT(DataFileMng.s32AddIndex, 0);
  // 1.005 m around 300 m north: records 29900 … 30100.
  EXPECT_GT(U_DATAFILEMNG_s32DeleteData(lat_at(300.0), kLong, 2.01), 0);
  const std::vector<U8> after = read_file(dated("26010100.mwu"));
  EXPECT_EQ(le32(after, 52), 36000u - 201u);
  EXPECT_EQ(after.size(), 64u + (36000u - 201u) * 32u);
  EXPECT_EQ(le64f(after, 64 + 29899 * 32), lat_at(0.01 * 29899));
  EXPECT_EQ(le64f(after, 64 + 29900 * 32), lat_at(0.01 * 30101));
}

TEST_F(DeleteTest, FailedRewriteLeavesTheLogWhole) {
  put("26010100.mwu", line_log(3, 5.0F));
  const std::vector<U8> before = read_file(dated("26010100.mwu"));
  load();
  U_DATAFILEMNG_vSetCursor(kLat, kLong, 20.0);
  // The temporary file cannot be made.
  fs::create_directories(internal() + "/mwdelete.tmp");
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile("26010100.mwu"), 0);
  EXPECT_EQ(read_file(dated("26010100.mwu")), before);
  fs::remove(internal() + "/mwdelete.tmp");
  // A header claiming more records than the file holds: never edited.
  Log claims = line_log(3, 5.0F);
  claims.count = 5;
  put("26010101.mwu", claims);
  const std::vector<U8> short_before = read_file(dated("26010101.mwu"));
  load();
  U_DATAFILEMNG_vSetCursor(kLat, kLong, 20.0);
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile("26010101.mwu"), 0);
  EXPECT_EQ(read_file(dated("26010101.mwu")), short_before);
  // A log whose box misses the circle's is not opened for editing.
  DataFileMng.dLoadLatMin = lat_at(1000);
  DataFileMng.dLoadLatMax = lat_at(1001);
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile("26010100.mwu"), 0);
  EXPECT_EQ(read_file(dated("26010100.mwu")), before);
}

TEST_F(DeleteTest, IndexChoosesTheLogsToEdit) {
  card = true;
  put("26010100.mwu", line_log(3, 5.0F));
  load();
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 1);
  // A log the index does not know is not edited.
  put("26010101.mwu", line_log(3, 5.0F));
  const std::vector<U8> unknown = read_file(dated("26010101.mwu"));
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(kLat, kLong, 2.0), 1);
  EXPECT_EQ(le32(read_file(dated("26010100.mwu")), 52), 2u);
  EXPECT_EQ(read_file(dated("26010101.mwu")), unknown);
}

TEST_F(DeleteTest, UnlistableFolderCountsOnlyTheActiveLog) {
  put("26010100.mwu", line_log(3, 5.0F));
  load();
  ASSERT_EQ(U_DATAFILEMNG_bAddPointToActiveLog(kLat, kLong, 3.0F, 1.0F, 1.0F), TRUE);
  fs::remove_all(internal());
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(kLat, kLong, 2.0), 1);
  EXPECT_TRUE(log_.contains("error opening data dir"));
  EXPECT_EQ(DataFileMng.s32AddIndex, 2);
}

}  // namespace
