// The live map's manager on the virtual clock: the frame, re-centring on the
// boat and on the chart, the suspended local update, the sliced mapping run,
// the display switches, the log restart, delete-and-refresh and the raw-data
// look-up of the view thread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"
#include "load_env.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace livemap_test {
// Set by a test to run code in the middle of the load set-up. It is a plain function pointer, so a
// lambda assigned to it cannot capture anything, and it is process-wide, so the test that sets it
// must put it back to null.
extern void (*g_onCardAsked)();
}  // namespace livemap_test

namespace {

using namespace livemap_test;

// Half the circumference of a sphere of 6370 km radius. One degree of latitude is this divided by
// 180, about 111177 m, and a degree of longitude is that times the cosine of the latitude.
constexpr double kPiRadius = 3.14159265358979323846 * 6370000.0;  // metres per 180 degrees

// Fixture for tests that drive the manager by hand. Nothing runs between calls, so a test can look
// at a request after it is written and before U_LIVEMAPPER_bUpdateManager takes it.
class ManagerTest : public LoadTest {
 protected:
  // The base set-up comes first, then the manager's own start state. The shared variables are put
  // back last, so a test also starts clean when the one before it changed them.
  void SetUp() override {
    LoadTest::SetUp();
    U_LIVEMAPPER_vInit();
    U_LIVEMAPPER_vSetDefaults();
    reset_shared();
  }
  void TearDown() override {
    reset_shared();
    LoadTest::TearDown();
  }
  // These variables belong to the process and not to the fixture, so they outlive a test. Both
  // SetUp and TearDown call this. The chart position is the one StartValues expects, so the two
  // must be changed together.
  static void reset_shared() {
    s_bMapWeaverOn = FALSE;
    s_s32HasLiveDataCnt = 0;
    s_bPendingMappingTrigger = FALSE;
    s_s32PendingMappingTriggerCntDown = 0;
    U_LIVEMAPPER_vSetChartPosition(34.103941, -84.206975);
  }

  // At rest means three things at once: no request waiting, no load action under way and no
  // mapping run. A request that was written but not yet taken therefore still counts as work.
  static bool idle() {
    return LiveMapper.s16MapperActionRequest.load() == 0 && LiveMapper.s16MapperCurrentAction == 0 &&
           LiveMapper.bIsMapping == FALSE;
  }
  // Update ticks until nothing is requested, loading or mapping; their number.
  static int run_until_idle() {
    // The body runs before the test of idle(), so at least one update is made even when the
    // manager is already at rest. The cap of 10000 turns a manager that never settles into a test
    // failure instead of a hang.
    int calls = 0;
    do {
      U_LIVEMAPPER_bUpdateManager();
      if (++calls > 10000) {
        ADD_FAILURE() << "the manager never came to rest";
        break;
      }
    } while (!idle());
    return calls;
  }
  // A map built around the test's centre (nothing recorded near it unless
  // the test put it there).
  static void map_at_centre() {
    // The call only leaves a request; the updates that follow load the frame and map it. It leaves
    // one "all tiles done!" in the log, which is why later tests take a baseline count or expect
    // two.
    U_LIVEMAPPER_vUpdateCenterPosition(kLat, kLong);
    run_until_idle();
    // An ASSERT that fails here returns from this helper only, and the calling test carries on.
    ASSERT_EQ(LiveMapper.bCPosSet, TRUE);
    ASSERT_EQ(LiveMapper.dSetLat, kLat);
  }
  // Feeds one sounding through the same entry as live data, which marks new data and moves the
  // current boat position. Offsets are metres in the order north, east, the reverse of cell().
  static void sample(double north, double east, float depth) {
    EXPECT_EQ(U_LIVEMAPPER_bProcessNewData(lat_at(north), long_at(east), depth, -1.0F, -1.0F), TRUE);
  }
  // The shared grid's current depth at map metres (east, north) of the centre.
  static S16 cell(int east, int north) {
    // The map is 1015 cells of one metre, so its centre is cell 507. Columns grow to the east and
    // rows to the south: cell(-120, 150) reads [387][357]. There is no range check, so offsets
    // must stay within the array. Values are in 1/80 m, with a negative value for no data, and the
    // array read is the one currently published.
    const S32 x = 507 + east, y = 507 - north;
    return MWShmGrid.s32CurrentArray == 0 ? MWShmGrid.s16Depth0[x][y] : MWShmGrid.s16Depth1[x][y];
  }
};

TEST_F(ManagerTest, StartValues) {
  const LiveMapper_Struct& m = LiveMapper;
  EXPECT_EQ(m.s32MappingLocation.load(), MAPWEAVER_MAPPING_LOCATION_AUTO);
  EXPECT_EQ(m.s32DisplayMap, 1);
  // 1000 lies outside the ±90 degrees of a latitude, so the start value cannot be taken for a real
  // position.
  EXPECT_EQ(m.dCurrentLat, 1000.0);
  EXPECT_EQ(m.s32DataUsage, MAPWEAVER_DATA_USE_MODE_LOCAL);
  EXPECT_EQ(m.bLocalUpdate, TRUE);
  EXPECT_EQ(m.bCPosSet, FALSE);
  EXPECT_EQ(m.bIsMapping, FALSE);
  EXPECT_EQ(m.bUseDptOffset, FALSE);
  EXPECT_EQ(m.s16MapperActionRequest.load(), 0);
  EXPECT_EQ(m.s16MapperCurrentAction, 0);
  float fDpt = 0, fBT = 0;
  U_LIVEMAPPER_vGetDataValsMax(&fDpt, &fBT);
  // Depths are kept as 1/80 m in a signed 16-bit cell: 409 m gives 32720, which fits below 32767,
  // while 410 m would give 32800.
  EXPECT_EQ(fDpt, 409.0F);
  EXPECT_EQ(fBT, 3276.0F);
  double lat = 0, lon = 0;
  U_LIVEMAPPER_vGetChartPosition(&lat, &lon);
  EXPECT_EQ(lat, 34.103941);
  EXPECT_EQ(lon, -84.206975);
}

TEST_F(ManagerTest, FrameIsA1015MetreSquareAtAnyLatitude) {
  // The span in degrees must widen in longitude as the cosine shrinks. At 60 degrees the cosine is
  // 0.5, so 1015 m takes about 0.00913 degrees of latitude but about 0.01826 degrees of longitude.
  // The negative latitude covers the southern half.
  for (const double lat : {0.0, 45.0, 60.0, -70.5}) {
    SCOPED_TRACE(lat);
    LiveMapper.dSetLat = lat;
    LiveMapper.dSetLong = 10.0;
    U_LIVEMAPPER_vSetMapFrame();
    const LiveMapper_Struct& m = LiveMapper;
    EXPECT_NEAR((m.dSetLatMax - m.dSetLatMin) * kPiRadius / 180.0, 1015.0, 1e-6);
    EXPECT_NEAR((m.dSetLongMax - m.dSetLongMin) * std::cos(lat * M_PI / 180.0) * kPiRadius / 180.0, 1015.0, 1e-6);
    EXPECT_NEAR((m.dSetLatMax + m.dSetLatMin) / 2.0, lat, 1e-12);
    EXPECT_NEAR((m.dSetLongMax + m.dSetLongMin) / 2.0, 10.0, 1e-12);
  }
}

TEST_F(ManagerTest, SampleIsRecordedLessTheLakeLevelOffset) {
  ASSERT_EQ(U_LIVEMAPPER_bCreateLog(), TRUE);
  const S64 before = size_of(active());
  sample(10.0, 0.0, 8.5F);
  // The offset is switched on between the two samples, so the first is stored as 8.5 and the
  // second as 8.5 - 1.25 = 7.25. An entry already recorded is not changed by it.
  LiveMapper.bUseDptOffset = TRUE;
  LiveMapper.fDptOffset = 1.25F;
  sample(20.0, 0.0, 8.5F);
  EXPECT_EQ(size_of(active()), before + 64);
  // Asserted before the arrays are read, since entries 0 and 1 are only meaningful when both
  // samples were stored.
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, 2);
  EXPECT_EQ(DataFileMng.fActiveLogDpt[0], 8.5F);
  EXPECT_EQ(DataFileMng.fActiveLogDpt[1], 7.25F);
  EXPECT_EQ(LiveMapper.dCurrentLat, lat_at(20.0));
  EXPECT_EQ(LiveMapper.dCurrentLong, kLong);
  EXPECT_EQ(U_LIVEMAPPER_bCloseLog(), TRUE);
}

// One boat position, in metres from the frame's centre, and whether it must lead to a new map.
struct RecentreCase {
  const char* name;
  double north, east;
  bool remap;
};

TEST_F(ManagerTest, BoatRecentresOnceMoreThanOneAndAQuarterSubTilesAway) {
  // 1.25 sub-tiles of 203 m: 253.75 m in either direction.
  const RecentreCase cases[] = {
      {"250 m north", 250.0, 0.0, false},  {"253.7 m north", 253.7, 0.0, false},
      {"253.8 m north", 253.8, 0.0, true}, {"260 m north", 260.0, 0.0, true},
      {"260 m south", -260.0, 0.0, true},  {"253.7 m east", 0.0, 253.7, false},
      {"253.8 m west", 0.0, -253.8, true}, {"250 m north and east", 250.0, 250.0, false},
  };
  map_at_centre();
  for (const RecentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A remap changes all three of these, so they are set back for each case. No update runs
    // inside the loop, so the frame stays on kLat and kLong and each offset is measured from the
    // same centre.
    LiveMapper.s16MapperActionRequest = 0;
    LiveMapper.bLocalUpdate = TRUE;
    LiveMapper.bBackToLocalUpdate = FALSE;
    sample(c.north, c.east, 5.0F);
    U_LIVEMAPPER_vAutomationManager();
    if (c.remap) {
      EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP);
      EXPECT_EQ(LiveMapper.dClickLat, lat_at(c.north));
      EXPECT_EQ(LiveMapper.dClickLong, long_at(c.east));
      // Local gridding stops as soon as the request is written, and the second flag remembers to
      // bring it back after the new map.
      EXPECT_EQ(LiveMapper.bLocalUpdate, FALSE);
      EXPECT_EQ(LiveMapper.bBackToLocalUpdate, TRUE);
    } else {
      EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
      EXPECT_EQ(LiveMapper.bLocalUpdate, TRUE);
    }
  }
  // A remap re-centres the frame on the boat.
  LiveMapper.s16MapperActionRequest = 0;
  sample(260.0, 0.0, 5.0F);
  U_LIVEMAPPER_vAutomationManager();
  run_until_idle();
  EXPECT_EQ(LiveMapper.dSetLat, lat_at(260.0));
  EXPECT_TRUE(log_.contains("setting new MC, action: 2"));
}

TEST_F(ManagerTest, BoatDoesNotRecentreWhileLoadingOrMapping) {
  map_at_centre();
  // 400 m is well past the limit, so only the guards can hold the request back. The mapping flag
  // and the load action are each set alone to show that either one is enough, and the last call
  // with both clear shows that the position does trigger.
  sample(400.0, 0.0, 5.0F);
  LiveMapper.bIsMapping = TRUE;
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
  LiveMapper.bIsMapping = FALSE;
  LiveMapper.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING;
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
  LiveMapper.s16MapperCurrentAction = 0;
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP);
}

TEST_F(ManagerTest, FirstSampleCentresTheFrameInAutomaticMode) {
  // The sample lies exactly on the later centre, so distance plays no part: the request comes from
  // there being no centre yet.
  sample(0.0, 0.0, 5.0F);
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP);
  run_until_idle();
  EXPECT_EQ(LiveMapper.bCPosSet, TRUE);
  EXPECT_EQ(LiveMapper.dSetLat, kLat);
  EXPECT_EQ(LiveMapper.dSetLong, kLong);
}

TEST_F(ManagerTest, ManualModeSetsTheFrameOnce) {
  LiveMapper.s32MappingLocation = MAPWEAVER_MAPPING_LOCATION_MANUAL;
  sample(30.0, 0.0, 5.0F);
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP);
  run_until_idle();
  EXPECT_EQ(LiveMapper.dSetLat, lat_at(30.0));
  // After the first sample has set the frame, even 5 km away leaves no request in manual mode,
  // where automatic mode would remap beyond 253.75 m.
  for (const double north : {300.0, 2000.0, -5000.0}) {
    sample(north, 0.0, 5.0F);
    U_LIVEMAPPER_vAutomationManager();
    EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
    run_until_idle();
    EXPECT_EQ(LiveMapper.dSetLat, lat_at(30.0));
  }
}

TEST_F(ManagerTest, ChartCentreIsIgnoredWhileRecordingWithLiveData) {
  map_at_centre();
  // Both conditions are needed to shut the chart out: recording on and a live-data count that is
  // not zero. The position is 300 m off, beyond the limit, so the refusal is not due to the
  // distance. A refused call must leave the request, the pending trigger and the loader's cancel
  // flag alone.
  s_bMapWeaverOn = TRUE;
  s_s32HasLiveDataCnt = 55;
  EXPECT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(300.0), kLong), FALSE);
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
  EXPECT_EQ(s_bPendingMappingTrigger.load(), FALSE);
  EXPECT_EQ(DataFileMng.bLoaderCancelFlag.load(), FALSE);
  EXPECT_FALSE(log_.contains("chart calling"));
  // Recording without live data any more: the chart counts again.
  s_s32HasLiveDataCnt = 0;
  EXPECT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(300.0), kLong), TRUE);
}

// One chart position, in metres from the frame's centre, and whether it must schedule a
// re-centring.
struct ChartCase {
  const char* name;
  double north, east;
  bool scheduled;
};

TEST_F(ManagerTest, ChartCentreSchedulesADeferredRecentreBeyondTheSameDistance) {
  const ChartCase cases[] = {
      {"inside", 253.7, 0.0, false}, {"just beyond north", 253.8, 0.0, true}, {"300 m east", 0.0, 300.0, true},
      {"centre", 0.0, 0.0, false},
  };
  map_at_centre();
  for (const ChartCase& c : cases) {
    SCOPED_TRACE(c.name);
    LiveMapper.s16MapperActionRequest = 0;
    DataFileMng.bLoaderCancelFlag = FALSE;
    s_bPendingMappingTrigger = FALSE;
    // A countdown of 3 tells an untouched value from a restarted one: a scheduled move sets it to
    // 20, and a position inside the limit leaves the 3.
    s_s32PendingMappingTriggerCntDown = 3;
    const BOOLEAN b = U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(c.north), long_at(c.east));
    EXPECT_EQ(b, c.scheduled ? TRUE : FALSE);
    EXPECT_EQ(s_bPendingMappingTrigger.load(), c.scheduled ? TRUE : FALSE);
    EXPECT_EQ(s_s32PendingMappingTriggerCntDown.load(), c.scheduled ? 20 : 3);
    // A scheduled move stops work in two ways: the flag reaches a load that is under way, and the
    // cancel request is taken by the next update. The re-centring itself waits for the countdown.
    EXPECT_EQ(DataFileMng.bLoaderCancelFlag.load(), c.scheduled ? TRUE : FALSE);
    EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), c.scheduled ? MAPWEAVER_MAPPING_ACTION_REQUEST_CANCEL : 0);
    if (c.scheduled) {
      double lat = 0, lon = 0;
      U_LIVEMAPPER_vGetChartPosition(&lat, &lon);
      EXPECT_EQ(lat, lat_at(c.north));
      EXPECT_EQ(lon, long_at(c.east));
    }
  }
  // Without a centre any chart position schedules one; in manual mode none does.
  U_LIVEMAPPER_vInit();
  EXPECT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(kLat, kLong), TRUE);
  LiveMapper.s32MappingLocation = MAPWEAVER_MAPPING_LOCATION_MANUAL;
  s_bPendingMappingTrigger = FALSE;
  EXPECT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(900.0), kLong), FALSE);
  EXPECT_EQ(s_bPendingMappingTrigger.load(), FALSE);
}

// Soundings in several sub-tiles, so a mapping run takes several calls.
void record_spread(float depth) {
  // Offsets of 203 m, the side of a sub-tile, put the four groups of 20 points into four different
  // sub-tiles of one column. The points go straight into the active log's arrays, so unlike
  // sample() this neither marks new data nor moves the boat. The index is not checked against the
  // size of the arrays.
  for (const double north : {0.0, 203.0, -203.0, 406.0}) {
    for (int i = 0; i < 20; ++i) {
      DataFileMng.dActiveLogLat[DataFileMng.s32ActiveLogIndex] = lat_at(north + i);
      DataFileMng.dActiveLogLong[DataFileMng.s32ActiveLogIndex] = long_at(203.0);
      DataFileMng.fActiveLogDpt[DataFileMng.s32ActiveLogIndex] = depth;
      DataFileMng.fActiveLogHardness[DataFileMng.s32ActiveLogIndex] = -1.0F;
      ++DataFileMng.s32ActiveLogIndex;
    }
  }
}

TEST_F(ManagerTest, ChartMoveStopsTheRunningMapAtOnce) {
  map_at_centre();
  // The first map already logged this line once, so the test compares against a baseline.
  const int done = log_.count("all tiles done!");
  record_spread(6.0F);
  U_LIVEMAPPER_vSetAutoTrigger();
  U_LIVEMAPPER_bUpdateManager();  // load and the first sub-tiles
  ASSERT_EQ(LiveMapper.bIsMapping, TRUE);
  const S16 next = MapGenerator.s16TileNext;
  // With all 25 sub-tiles handed out, the stop below would prove nothing.
  ASSERT_LT(next, 25);
  ASSERT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(300.0), kLong), TRUE);
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);
  EXPECT_EQ(MapGenerator.s16TileProcessing, -1);
  // Further updates must not pick the stopped run up again: the next sub-tile stays where it was
  // and no completion is logged.
  for (int i = 0; i < 5; ++i) U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(MapGenerator.s16TileNext, next);
  EXPECT_EQ(log_.count("all tiles done!"), done);
  // The frame stays until the task re-centres on the chart.
  EXPECT_EQ(LiveMapper.dSetLat, kLat);
  // The test takes the task's part here: it reads back the position the chart left and asks for a
  // map around it.
  double lat = 0, lon = 0;
  U_LIVEMAPPER_vGetChartPosition(&lat, &lon);
  U_LIVEMAPPER_vUpdateCenterPosition(lat, lon);
  run_until_idle();
  EXPECT_EQ(LiveMapper.dSetLat, lat_at(300.0));
}

TEST_F(ManagerTest, ChartCancelDuringALoadEndsItWithoutAMappingRun) {
  map_at_centre();
  // Shared tiles that each take 50 ms to read: the load spans calls.
  card = true;
  // After the first tile 50 ms have passed, less than the 80 ms of a slice, so a second is read.
  // That makes 100 ms and ends the call with two of six tiles loaded. The cancel then has to keep
  // the other four from being read.
  g_tileReadMs = 50;
  // Past any start of the millisecond counter that an earlier test in this
  // process fixed on its own virtual clock.
  svc_clock::advance_ms(60000);
  put_tile_points({{kLat, kLong, 4.0F}});
  set_layer(2);
  const int before = tiles_loaded();
  U_LIVEMAPPER_vSetAutoTrigger();
  U_LIVEMAPPER_bUpdateManager();
  ASSERT_EQ(LiveMapper.s16MapperCurrentAction, MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING);
  ASSERT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(-400.0), kLong), TRUE);
  U_LIVEMAPPER_bUpdateManager();
  // The load action ends without turning into a mapping run, although the action was one that maps
  // after loading.
  EXPECT_EQ(LiveMapper.s16MapperCurrentAction, MAPWEAVER_MAPPING_CURRENTACTION_NULL);
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);
  const int loaded = tiles_loaded() - before;
  EXPECT_EQ(loaded, 2);  // 80 ms: two of the frame's six tiles
  for (int i = 0; i < 5; ++i) U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(tiles_loaded() - before, loaded);
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);
}

TEST_F(ManagerTest, TriggerSuspendsLocalUpdateUntilTheNewMapIsComplete) {
  map_at_centre();
  record_spread(6.0F);
  ASSERT_EQ(LiveMapper.bLocalUpdate, TRUE);
  U_LIVEMAPPER_vSetAutoTrigger();
  EXPECT_EQ(LiveMapper.bLocalUpdate, FALSE);
  EXPECT_EQ(LiveMapper.bBackToLocalUpdate, TRUE);
  U_LIVEMAPPER_bUpdateManager();
  ASSERT_EQ(LiveMapper.bIsMapping, TRUE);
  int calls = 1;
  // The limit of 100 only guards against a run that never ends. The count starts at 1 for the
  // update above.
  while (LiveMapper.bIsMapping != FALSE && calls < 100) {
    EXPECT_EQ(LiveMapper.bLocalUpdate, FALSE);
    // A sample during the run waits: no local gridding while mapping.
    sample(100.0, -100.0, 9.0F);
    U_LIVEMAPPER_bUpdateManager();
    // This also holds for the update that finishes the run: the sample is left for the call after
    // it.
    EXPECT_EQ(DataFileMng.bHasNewData, TRUE);
    ++calls;
  }
  EXPECT_GT(calls, 4);
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);
  EXPECT_EQ(LiveMapper.bLocalUpdate, TRUE);
  EXPECT_EQ(LiveMapper.bBackToLocalUpdate, FALSE);
  // One from map_at_centre() and one from this run.
  EXPECT_EQ(log_.count("all tiles done!"), 2);
  EXPECT_EQ(MapGenerator.bMapAvailable, TRUE);
  EXPECT_EQ(LiveMapper.bMapDisplayed, TRUE);
  // Back to local update: the waiting sample is gridded now.
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(DataFileMng.bHasNewData, FALSE);
  // The sample was given as 100 north, -100 east, and cell() takes east first.
  EXPECT_NEAR(cell(-100, 100), 9 * 80, 1);  // the gridder truncates to 1/80 m
}

TEST_F(ManagerTest, LocalUpdateGridsEachNewSampleIntoTheMap) {
  // Recorded before the map is built, so that the run finds data and a map is available; a frame
  // without any data leaves none.
  record_spread(6.0F);
  map_at_centre();
  ASSERT_EQ(MapGenerator.bMapAvailable, TRUE);
  // The cell must be empty beforehand, or the check after the update could pass on an older value.
  ASSERT_LT(cell(-120, 150), 0);
  sample(150.0, -120.0, 9.0F);
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(DataFileMng.bHasNewData, FALSE);
  EXPECT_NEAR(cell(-120, 150), 9 * 80, 1);  // the gridder truncates to 1/80 m
  // Outside the map: the sample is recorded but not gridded.
  const U32 seq = MWShmGrid.u32SequencyNo.load();
  // 600 m north would be row 507 - 600 = -93, outside the grid. The sample is still taken off the
  // waiting list, and the unchanged sequence number shows that nothing new was published.
  sample(600.0, 0.0, 9.0F);
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(DataFileMng.bHasNewData, FALSE);
  EXPECT_EQ(MWShmGrid.u32SequencyNo.load(), seq);
}

TEST_F(ManagerTest, RawDisplayDrawsEachNewSample) {
  map_at_centre();
  U_LIVEMAPPER_vSwitchDisplayMode(FALSE, FALSE);
  run_until_idle();
  U_LIVEMAPPER_bUpdateManager();
  ASSERT_EQ(MWShmGrid.bSurfaceIsRawData, TRUE);
  ASSERT_LT(cell(40, 40), 0);
  sample(40.0, 40.0, 3.0F);
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(DataFileMng.bHasNewData, FALSE);
  // Raw display writes the sounding itself, so the value is exactly 240, without the tolerance
  // that gridded cells need.
  EXPECT_EQ(cell(40, 40), 3 * 80);
}

TEST_F(ManagerTest, EmptyFrameSkipsFiveSubTilesPerCall) {
  // The request is written by hand without a load, so the centre that it uses has to be set here
  // too.
  LiveMapper.dClickLat = kLat;
  LiveMapper.dClickLong = kLong;
  LiveMapper.s16MapperActionRequest = MAPWEAVER_MAPPING_ACTION_REQUEST_GEN_MAP;
  // Five calls of five sub-tiles use up all 25, yet the run still counts as mapping. Only a sixth
  // call finds nothing left and closes it.
  for (int call = 1; call <= 5; ++call) {
    SCOPED_TRACE(call);
    U_LIVEMAPPER_bUpdateManager();
    EXPECT_EQ(LiveMapper.bIsMapping, TRUE);
    EXPECT_EQ(MapGenerator.s16TileNext, 5 * call);
    EXPECT_FALSE(log_.contains("all tiles done!"));
  }
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);
  EXPECT_EQ(log_.count("all tiles done!"), 1);
  // The run ends normally, but without any data there is no map to offer or display.
  EXPECT_EQ(MapGenerator.bMapAvailable, FALSE);
  EXPECT_EQ(LiveMapper.bMapDisplayed, FALSE);
}

TEST_F(ManagerTest, LogRestartReloadsTheFrameWithoutRebuildingTheMap) {
  map_at_centre();
  const S16 next = MapGenerator.s16TileNext;
  const int done = log_.count("all tiles done!");
  // The log is added after the map was built, so the loaded points go from 0 to 12 only if the
  // restart reads the frame again.
  put("26010100.mwu", line_log(12, 7.0F));
  ASSERT_EQ(DataFileMng.s32AddIndex, 0);
  DataFileMng.bActiveLogRestarted = TRUE;
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(DataFileMng.bActiveLogRestarted, FALSE);
  EXPECT_EQ(LiveMapper.s16MapperCurrentAction, MAPWEAVER_MAPPING_CURRENTACTION_NULL);
  EXPECT_EQ(DataFileMng.s32AddIndex, 12);
  for (int i = 0; i < 5; ++i) U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);
  EXPECT_EQ(MapGenerator.s16TileNext, next);
  EXPECT_EQ(log_.count("all tiles done!"), done);
}

TEST_F(ManagerTest, LogRestartStillLoadingEndsTheCall) {
  map_at_centre();
  card = true;
  g_tileReadMs = 50;
  // Past any start of the millisecond counter that an earlier test in this
  // process fixed on its own virtual clock.
  svc_clock::advance_ms(60000);
  put_tile_points({{kLat, kLong, 4.0F}});
  set_layer(2);
  const int before = tiles_loaded();
  map_at_centre();
  // The frame covers six tiles. The reload reads the same six once more, which gives the 12 at the
  // end.
  ASSERT_EQ(tiles_loaded() - before, 6);
  sample(30.0, 30.0, 5.0F);
  DataFileMng.bActiveLogRestarted = TRUE;
  U_LIVEMAPPER_bUpdateManager();
  ASSERT_EQ(LiveMapper.s16MapperCurrentAction, MAPWEAVER_MAPPING_CURRENTACTION_RELOAD_DATA);
  // No display stage while the reload runs: the sample is not gridded yet.
  EXPECT_EQ(DataFileMng.bHasNewData, TRUE);
  while (LiveMapper.s16MapperCurrentAction != 0) U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(tiles_loaded() - before, 12);
}

TEST_F(ManagerTest, DisplaySwitches) {
  // No update runs in this test, so each switch is judged by the request it leaves, and each one
  // overwrites the request before it.
  LiveMapper.dCurrentLat = lat_at(50.0);
  LiveMapper.dCurrentLong = kLong;
  testing::internal::CaptureStdout();
  U_LIVEMAPPER_vSwitchDisplayMode(TRUE, FALSE);
  const std::string on = testing::internal::GetCapturedStdout();
  EXPECT_NE(on.find("]U_LIVEMAPPER_vSwitchDisplayMode: map display on\n"), std::string::npos) << on;
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP);
  EXPECT_EQ(LiveMapper.s32DisplayMap, 1);
  EXPECT_EQ(LiveMapper.dClickLat, lat_at(50.0));

  // Set by hand to show that switching to raw display ends a mapping run at once, without waiting
  // for an update.
  LiveMapper.bIsMapping = TRUE;
  testing::internal::CaptureStdout();
  U_LIVEMAPPER_vSwitchDisplayMode(FALSE, FALSE);
  const std::string raw = testing::internal::GetCapturedStdout();
  EXPECT_NE(raw.find("]U_LIVEMAPPER_vSwitchDisplayMode: raw display on\n"), std::string::npos) << raw;
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_DATA);
  EXPECT_EQ(LiveMapper.s32DisplayMap, 0);
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);

  testing::internal::CaptureStdout();
  U_LIVEMAPPER_vSwitchDisplayMode(FALSE, TRUE);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA);

  // In manual mode the map switch keeps the requested centre.
  LiveMapper.s32MappingLocation = MAPWEAVER_MAPPING_LOCATION_MANUAL;
  // The boat is moved to 900 m, but in manual mode the centre must stay at the 50 m set by the
  // first switch.
  LiveMapper.dCurrentLat = lat_at(900.0);
  testing::internal::CaptureStdout();
  U_LIVEMAPPER_vSwitchDisplayMode(TRUE, FALSE);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LiveMapper.dClickLat, lat_at(50.0));
}

TEST_F(ManagerTest, RawSwitchWithoutReloadRedrawsTheLoadedDataOnly) {
  put("26010100.mwu", line_log(6, 7.0F));
  map_at_centre();
  ASSERT_EQ(DataFileMng.s32AddIndex, 6);
  // With the file gone, the six points can only come from memory. If the switch read the frame
  // again, the count would drop to 0, as it does in the second half.
  std::remove((internal() + "/26010100.mwu").c_str());
  testing::internal::CaptureStdout();
  U_LIVEMAPPER_vSwitchDisplayMode(FALSE, FALSE);
  testing::internal::GetCapturedStdout();
  run_until_idle();
  EXPECT_EQ(MWShmGrid.bSurfaceIsRawData, TRUE);
  EXPECT_EQ(DataFileMng.s32AddIndex, 6);  // not reloaded
  EXPECT_EQ(cell(0, 5), 7 * 80);
  EXPECT_EQ(LiveMapper.bLocalUpdate, TRUE);
  // With a reload the frame is read again first (the log is gone now).
  testing::internal::CaptureStdout();
  U_LIVEMAPPER_vSwitchDisplayMode(FALSE, TRUE);
  testing::internal::GetCapturedStdout();
  run_until_idle();
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(DataFileMng.s32AddIndex, 0);
  EXPECT_EQ(MWShmGrid.bSurfaceIsRawData, TRUE);
  EXPECT_LT(cell(0, 5), 0);
}

TEST_F(ManagerTest, LayerChangeInvalidatesBothOverlaysAndCancels) {
  map_at_centre();
  {
    // The flags are written under the buffer's lock, and the block releases it before the switch
    // is called.
    const MutexGuard lock(RES_MWL_BUFFER);
    MWShmGrid.bValid = TRUE;
    MWShmGrid.bValidBT = TRUE;
  }
  // Stands for a run in the middle of a sub-tile; -1 is the value for none in work.
  MapGenerator.s16TileProcessing = 3;
  U_LIVEMAPPER_vSwitchMWDisplayType();
  EXPECT_EQ(MWShmGrid.bValid.load(), FALSE);
  EXPECT_EQ(MWShmGrid.bValidBT.load(), FALSE);
  EXPECT_EQ(MapGenerator.s16TileProcessing, -1);
}

// The diameter passed to the call and whether the point 4 m away must go.
struct DeleteCase {
  const char* name;
  double diameter;
  bool deleted;
};

TEST_F(ManagerTest, DeleteAndRefreshTakesOneAndAHalfTimesTheDiameter) {
  // The point 4 m from the cursor: deleted when 1.5 × diameter / 2 > 4.
  const DeleteCase cases[] = {{"5 (radius 3.75)", 5.0, false}, {"6 (radius 4.5)", 6.0, true}};
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    U_LIVEMAPPER_vInit();
    map_at_centre();
    sample(4.0, 0.0, 5.0F);
    run_until_idle();
    // Cleared so that a request seen afterwards can only come from the delete call.
    LiveMapper.s16MapperActionRequest = 0;
    U_LIVEMAPPER_vDeleteDataAndRefresh(kLat, kLong, c.diameter);
    EXPECT_EQ(DataFileMng.s32ActiveLogIndex, c.deleted ? 0 : 1);
    EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), c.deleted ? MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_DATA : 0);
    if (c.deleted) {
      U_LIVEMAPPER_bUpdateManager();
      EXPECT_EQ(MWShmGrid.bSurfaceIsRawData, TRUE);
      EXPECT_EQ(LiveMapper.bMapDisplayed, FALSE);
      // The sounding must be gone from the redrawn surface as well as from the log.
      EXPECT_LT(cell(0, 4), 0);
    }
  }
}

TEST_F(ManagerTest, ChartCancelReplacesAWaitingTrigger) {
  // The request last written is the one consumed, once.
  U_LIVEMAPPER_vUpdateCenterPosition(kLat, kLong);
  ASSERT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(400.0), kLong), TRUE);
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
  EXPECT_EQ(LiveMapper.bCPosSet, FALSE);  // the cancel was consumed, not the load
}

// The chart may write its cancel while the task is in the middle of taking
// a request: here from inside the load set-up that the request starts. The
// cancel is kept for the next slice instead of being cleared with the request
// it replaced.
TEST_F(ManagerTest, ChartCancelWrittenWhileARequestIsTakenIsKept) {
  map_at_centre();
  // Static because the hook cannot capture a local variable. It is cleared before the nested call,
  // so the chart moves only once however often the hook runs.
  static bool s_chartMoves = false;
  livemap_test::g_onCardAsked = [] {
    if (s_chartMoves) {
      s_chartMoves = false;
      EXPECT_EQ(U_LIVEMAPPER_vUpdateChartCenterPosition(lat_at(-700.0), kLong), TRUE);
    }
  };
  s_chartMoves = true;
  U_LIVEMAPPER_vSetAutoTrigger();
  U_LIVEMAPPER_bUpdateManager();
  livemap_test::g_onCardAsked = nullptr;
  // Shows that the hook did run; without it the checks below would not test the overlap.
  EXPECT_FALSE(s_chartMoves);
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), MAPWEAVER_MAPPING_ACTION_REQUEST_CANCEL);
  EXPECT_EQ(LiveMapper.bIsMapping, FALSE);  // the load saw the cancel flag
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), 0);
  // Taking the cancel clears the request but not the deferred re-centring, which still has to
  // follow.
  EXPECT_EQ(s_bPendingMappingTrigger.load(), TRUE);
}

// ---- The raw-data look-up of the view thread ----

class RawLookupTest : public ManagerTest {
 protected:
  static constexpr double kNorth = 45.004, kSouth = 44.996, kEast = 10.006, kWest = 9.994;
  void SetUp() override {
    ManagerTest::SetUp();
    const MutexGuard lock(RES_MWL_BUFFER);
    MWShmGrid.bSurfaceIsRawData = TRUE;
    // Entries 0 and 1 hold the north and east limits, entries 2 and 3 the south and west ones. The
    // two helpers below rely on the same limits.
    MWShmGrid.dLat[0] = MWShmGrid.dLat[1] = kNorth;
    MWShmGrid.dLat[2] = MWShmGrid.dLat[3] = kSouth;
    MWShmGrid.dLong[0] = MWShmGrid.dLong[1] = kEast;
    MWShmGrid.dLong[2] = MWShmGrid.dLong[3] = kWest;
    MWShmGrid.s32CurrentArray = 0;
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth0);
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth1);
  }
  // Turns a column counted from the west edge, or in lat_of a row counted from the north edge,
  // into degrees. Values below 0 or above 1024 are allowed and give positions outside the grid.
  static double long_of(double x) { return kWest + x * (kEast - kWest) / 1024.0; }
  static double lat_of(double y) { return kNorth - y * (kNorth - kSouth) / 1024.0; }
};

// A cursor in cell units, the diameter passed to the look-up and whether data must be found.
struct LookupCase {
  const char* name;
  double x, y, diameter;
  bool found;
};

TEST_F(RawLookupTest, SquareClippedToTheGridFindsDataOnItsEdge) {
  // The first index is the column and the second the row, so the two cells lie on the west and
  // east edges.
  MWShmGrid.s16Depth0[0][500] = 400;
  MWShmGrid.s16Depth0[1023][20] = 0;  // zero is data
  // Diameters 2, 3 and 6 reach 1, 2 and 3 cells from the cursor. From column -2, a reach of 1 ends
  // at -1, outside the grid, while a reach of 2 touches column 0. The case at (-3, 503) meets (0,
  // 500) at the very corner, so the area is a square and not a circle. From row 504 a reach of 3
  // stops at 501, one short of the data.
  const LookupCase cases[] = {
      {"2 cells west, diameter 6", -2, 500, 6, true},
      {"2 cells west, diameter 2: wholly outside", -2, 500, 2, false},
      {"2 cells west, diameter 3 (radius 2)", -2, 500, 3, true},
      {"3 cells west, diameter 6", -3, 503, 6, true},
      {"4 cells west, diameter 6: wholly outside", -4, 500, 6, false},
      {"rows apart", -2, 504, 6, false},
      {"2 cells east, diameter 6", 1025, 22, 6, true},
      {"far away", 5000, 500, 6, false},
      {"inside, empty around", 300, 300, 40, false},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(U_LIVEMAPPER_bRawDataCloseToCursor(lat_of(c.y), long_of(c.x), c.diameter), c.found ? TRUE : FALSE);
  }
  EXPECT_TRUE(log_.contains("U_LIVEMAPPER_bRawDataCloseToCursor: found data at (0,500)"));
  EXPECT_TRUE(log_.contains("found data at (1023,20)"));
}

TEST_F(RawLookupTest, ReadsTheCurrentArrayOfARawSurfaceOnly) {
  // Only the second array gets data, so the same question must fail while array 0 is current and
  // succeed once array 1 is.
  MWShmGrid.s16Depth1[512][512] = 80;
  EXPECT_EQ(U_LIVEMAPPER_bRawDataCloseToCursor(lat_of(512), long_of(512), 2), FALSE);
  MWShmGrid.s32CurrentArray = 1;
  EXPECT_EQ(U_LIVEMAPPER_bRawDataCloseToCursor(lat_of(512), long_of(512), 2), TRUE);
  MWShmGrid.bSurfaceIsRawData = FALSE;
  EXPECT_EQ(U_LIVEMAPPER_bRawDataCloseToCursor(lat_of(512), long_of(512), 2), FALSE);
  // The surface is raw again and the cell holds data, so the two FALSE results below come from the
  // NAN latitude and the infinite diameter alone.
  MWShmGrid.bSurfaceIsRawData = TRUE;
  EXPECT_EQ(U_LIVEMAPPER_bRawDataCloseToCursor(NAN, long_of(512), 2), FALSE);
  EXPECT_EQ(U_LIVEMAPPER_bRawDataCloseToCursor(lat_of(512), long_of(512), INFINITY), FALSE);
}

}  // namespace
