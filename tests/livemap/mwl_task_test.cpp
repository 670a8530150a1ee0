// The live-mapping task: its start, the storage checks of the recording
// switch with their prompts, the sample intake's limits and position filter,
// the ice mark, the save-location change and the hand-over of other threads'
// calls to the task.
#include <cmath>
#include <thread>

#include "mwl_task_env.h"
#include "runtime/system_states.h"
#include "support/fatal_log.h"

namespace mwl_task_test {
namespace {

// 0.25 m in degrees of latitude on the live map's sphere.
constexpr double kT = 2.248651708435622e-06;
// Metres to degrees of latitude on the same sphere.
constexpr double kDegPerMetre = kT / 0.25;

// ---- Start ----

TEST_F(TaskTest, StartPublishesTheMailboxAndWritesItsItems) {
  start();
  MBOX mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchMailbox(FOURCC("TMWL"), &mbox));
  EXPECT_EQ(mbox, M_MAPWEAVER_LIVE);
  EXPECT_EQ(mbox, 73);
  EXPECT_EQ(u32("CACD"), 0u);
  EXPECT_EQ(u32("CALL"), 0u);
  EXPECT_EQ(u32("CMWL"), 0u);
  EXPECT_EQ(u32("SACP"), 1u);
  EXPECT_EQ(LiveMapper.s32MappingLocation.load(), MAPWEAVER_MAPPING_LOCATION_AUTO);
  // No display setting stored: the generated map.
  EXPECT_EQ(LiveMapper.s32DisplayMap, 1);
  // No lake-level offset stored: none in use.
  EXPECT_EQ(LiveMapper.bUseDptOffset, FALSE);
  const MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  EXPECT_FLOAT_EQ(s.s_fMaxDpt, 409.0F);
  EXPECT_FLOAT_EQ(s.s_fMaxBT, 3276.0F);
  // The first map request is centred on the built-in position.
  EXPECT_DOUBLE_EQ(LiveMapper.dClickLat, 34.103941);
  EXPECT_DOUBLE_EQ(LiveMapper.dClickLong, -84.206975);
}

TEST_F(TaskTest, StoredSettingsPrevailOverTheStartDefaults) {
  // As the navigation task's settings (and the stored values) left them.
  set_u32("SACP", 0);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SACM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  set_float("SCLO", 1.5F);
  set_u32("SABT", 2);
  H_DATABASE_bUpdateValueS32(FOURCC("SACG"), -5, P_NORMAL);
  start();
  EXPECT_EQ(u32("SACP"), 0u) << "the task's default must not replace a stored value";
  EXPECT_EQ(LiveMapper.s32MappingLocation.load(), MAPWEAVER_MAPPING_LOCATION_MANUAL);
  EXPECT_EQ(LiveMapper.s32DisplayMap, 0);
  EXPECT_EQ(LiveMapper.bUseDptOffset, TRUE);
  EXPECT_FLOAT_EQ(LiveMapper.fDptOffset, 1.5F);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_u32BTType, 2u);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 2);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_s32BTGain, -5);
  EXPECT_FLOAT_EQ(DataFileMng.fBTGain, static_cast<float>(std::pow(10.0, -0.5)));
}

TEST_F(TaskTest, FactoryResetWritesTheItemsAgain) {
  start();
  set_u32("SACP", 0);
  serve();
  EXPECT_EQ(LiveMapper.s32MappingLocation.load(), MAPWEAVER_MAPPING_LOCATION_MANUAL);
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS);
  ASSERT_EQ(L_MBOX_Send(M_MAPWEAVER_LIVE, &m->msghdr, NORMAL_PRIORITY, 0), 0);
  serve();
  EXPECT_EQ(u32("SACP"), 1u);
  EXPECT_EQ(LiveMapper.s32MappingLocation.load(), MAPWEAVER_MAPPING_LOCATION_AUTO);
}

TEST(TaskDeathTest, ARefusedMailboxIsFatal) {
  test_support::FatalLogFolder dir;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FOURCC("TMWL"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_MAPWEAVER_LIVE_vStart();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the MapWeaver Live Mailbox");
  EXPECT_NE(dir.log().find("Somebody else registered the MapWeaver Live Mailbox in t_mapweaver_live at 400"),
            std::string::npos);
}

TEST(TaskDeathTest, NoFreeTimerIsFatal) {
  test_support::FatalLogFolder dir;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        H_DATABASE_vInit();
        while (L_TIMER_Allocate() != nullptr) {
        }
        T_MAPWEAVER_LIVE_vStart();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(10), "No timers available");
  EXPECT_NE(dir.log().find("No timers available in t_mapweaver_live at 405"), std::string::npos);
}

// ---- Storage ----

TEST_F(TaskTest, CardSpaceDecidesRecording) {
  struct Case {
    U32 free_kb;
    bool records;
  };
  for (const Case c : {Case{9999, false}, Case{10000, true}, Case{0, false}}) {
    SCOPED_TRACE(c.free_kb);
    card(0, c.free_kb);
    start();
    // The card as the save location, its folder made (as a change of "SACS" does).
    fs::create_directories(host("/cards/sd0/mwdata"));
    U_DATAFILEMNG_vSetActiveLogPath(0);
    U_DATAFILEMNG_vSetCurrentDeviceNum(0);
    layer_calls();
    record(true);
    EXPECT_EQ(s_bMapWeaverOn.load() != FALSE, c.records);
    EXPECT_EQ(u32("CMWL"), c.records ? 1u : 0u);
    EXPECT_EQ(fs::exists(host("/cards/sd0/mwdata/actvelog.mwu")), c.records);
    EXPECT_TRUE(log_.contains("device 0, free space " + std::to_string(c.free_kb) + " KB"));
    if (!c.records) {
      EXPECT_EQ(prompt(), MWL_OVERWRITE_CONFIRM);
      const std::vector<LayerCall> calls = layer_calls();
      ASSERT_FALSE(calls.empty());
      EXPECT_TRUE(calls.back().registered);
      EXPECT_EQ(calls.back().draw, T_MAPWEAVER_LIVE_vDrawMessage);
      // The layer queues the box once, however often it is drawn.
      T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
      T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
      EXPECT_EQ(head_box(), "Selected MapWeaver Live save location is full.  Recording is now paused.");
      // "Yes": recording stays off, the box and the prompt go.
      T_MAPWEAVER_LIVE_vPause();
      serve();
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
      EXPECT_EQ(prompt(), NO_MESSAGE);
      EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_bMessageOn[MWL_OVERWRITE_CONFIRM].load(), FALSE);
      EXPECT_EQ(u32("CMWL"), 0u);
    } else {
      EXPECT_EQ(prompt(), NO_MESSAGE);
    }
    record(false);
    TearDown();
    fs::remove_all(host("/cards"));
    SetUp();
  }
}

TEST_F(TaskTest, InternalSecondsDecideRecording) {
  struct Case {
    S32 seconds;
    bool records;
  };
  for (const Case c : {Case{28799, true}, Case{28800, true}, Case{28801, false}}) {
    SCOPED_TRACE(c.seconds);
    start();
    saved_seconds(c.seconds);
    record(true);
    EXPECT_EQ(s_bMapWeaverOn.load() != FALSE, c.records);
    EXPECT_EQ(u32("CMWL"), c.records ? 1u : 0u);
    EXPECT_EQ(prompt(), c.records ? NO_MESSAGE : MWL_INTERNAL_LIMIT_REACHED);
    if (!c.records) {
      T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
      EXPECT_EQ(head_box().rfind("You have reached the limit of the MapWeaver Live internal storage.  To continue", 0),
                0u);
    }
    record(false);
    TearDown();
    SetUp();
  }
}

TEST_F(TaskTest, DeletingTheFullInternalMapRestartsRecording) {
  start();
  // A dated log of earlier recording in the internal folder.
  std::ofstream(internal() + "/26010100.mwu") << "old";
  saved_seconds(28801);
  record(true);
  ASSERT_EQ(prompt(), MWL_INTERNAL_LIMIT_REACHED);
  T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  T_MAPWEAVER_LIVE_vDeleteFull();
  serve();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  EXPECT_EQ(prompt(), NO_MESSAGE);
  EXPECT_FALSE(fs::exists(internal() + "/26010100.mwu"));
  EXPECT_LT(U_DATAFILEMNG_s32GetSavedDataInSec(), 28800);
  EXPECT_EQ(u32("CMWL"), 1u);
  EXPECT_NE(s_bMapWeaverOn.load(), FALSE);
  EXPECT_TRUE(fs::exists(internal() + "/actvelog.mwu"));
  record(false);
}

TEST_F(TaskTest, KeepingTheFullInternalMapLeavesRecordingOff) {
  start();
  saved_seconds(28801);
  record(true);
  T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
  T_MAPWEAVER_LIVE_vDeleteCancel();
  serve();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  EXPECT_EQ(u32("CMWL"), 0u);
  EXPECT_EQ(s_bMapWeaverOn.load(), FALSE);
  EXPECT_EQ(U_DATAFILEMNG_s32GetSavedDataInSec(), 28801);
}

TEST_F(TaskTest, ALogThatCannotBeCreatedShowsTheLockedCardForFiveSeconds) {
  start();
  // The recording folder is a plain file: no log can be made in it.
  fs::remove_all(internal());
  std::ofstream(internal()) << "not a folder";
  layer_calls();
  record(true);
  EXPECT_EQ(s_bMapWeaverOn.load(), FALSE);
  EXPECT_EQ(u32("CMWL"), 0u);
  EXPECT_EQ(prompt(), MWL_CARD_LOCKED);
  EXPECT_EQ(log_.count(": start timer"), 1);
  std::vector<LayerCall> calls = layer_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].registered);
  run_ms(4990);
  EXPECT_EQ(prompt(), MWL_CARD_LOCKED);
  run_ms(10);
  EXPECT_EQ(prompt(), NO_MESSAGE);
  calls = layer_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().registered);
}

TEST_F(TaskTest, TwoLockedCardPromptsRestartOneTimer) {
  start();
  fs::remove_all(internal());
  std::ofstream(internal()) << "not a folder";
  record(true);
  ASSERT_EQ(prompt(), MWL_CARD_LOCKED);
  TIMER_INFO* timer = T_MAPWEAVER_LIVE_state().s_pMWLErrorMsgTimer;
  ASSERT_NE(timer, nullptr);
  run_ms(3000);
  record(true);
  EXPECT_EQ(log_.count(": start timer"), 1);
  EXPECT_EQ(log_.count(": restart timer"), 1);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_pMWLErrorMsgTimer, timer);
  // 5 s after the first prompt it is still shown; 5 s after the second it goes.
  run_ms(2500);
  EXPECT_EQ(prompt(), MWL_CARD_LOCKED);
  run_ms(2490);
  EXPECT_EQ(prompt(), MWL_CARD_LOCKED);
  run_ms(10);
  EXPECT_EQ(prompt(), NO_MESSAGE);
}

TEST_F(TaskTest, WithoutAReceiverNoPromptAndNoUpdate) {
  T_NAV_vSetGPSDetected(FALSE);
  start();
  layer_calls();
  T_MAPWEAVER_LIVE_vAddMessage(MWL_CARD_LOCKED);
  EXPECT_EQ(prompt(), NO_MESSAGE);
  EXPECT_TRUE(layer_calls().empty());
  // The start's trigger waits in the manager: no tick runs it.
  const S16 request = LiveMapper.s16MapperActionRequest.load();
  ASSERT_NE(request, MAPWEAVER_MAPPING_ACTION_REQUEST_NULL);
  ticks(20);
  EXPECT_EQ(LiveMapper.s16MapperActionRequest.load(), request);
}

// ---- Intake ----

class IntakeTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    start();
    record(true);
    ASSERT_NE(s_bMapWeaverOn.load(), FALSE);
    first_tick();
  }
  void TearDown() override {
    record(false);
    TaskTest::TearDown();
  }
  // Publishes the sounding and runs to the next intake; TRUE when a sample
  // was recorded.
  bool sample(float depth, float lat, float lon) {
    sounding(depth, lat, lon);
    const S32 before = DataFileMng.s32ActiveLogIndex;
    run_to_intake();
    return DataFileMng.s32ActiveLogIndex == before + 1;
  }
  static float last_depth() { return DataFileMng.fActiveLogDpt[DataFileMng.s32ActiveLogIndex - 1]; }
  static float last_hardness() { return DataFileMng.fActiveLogHardness[DataFileMng.s32ActiveLogIndex - 1]; }
  static float last_vegetation() { return DataFileMng.fActiveLogWeed[DataFileMng.s32ActiveLogIndex - 1]; }
};

TEST_F(IntakeTest, DepthLimits) {
  struct Case {
    float depth;
    U32 timeout;  // 1: published but stale (1 s) at the intake 10 ticks later
    bool recorded;
  };
  const Case cases[] = {
      {409.0F, DB_NEVER_EXPIRES, false}, {0.0F, DB_NEVER_EXPIRES, false},  {-3.0F, DB_NEVER_EXPIRES, false},
      {NAN, DB_NEVER_EXPIRES, false},    {12.0F, 1, false},                {408.99F, DB_NEVER_EXPIRES, true},
      {0.01F, DB_NEVER_EXPIRES, true},
  };
  float lat = 45.0F;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    lat += 0.001F;
    sounding(c.depth, lat, 10.0F);
    set_float("IDEP", c.depth, c.timeout);
    const S32 before = DataFileMng.s32ActiveLogIndex;
    run_to_intake();
    ASSERT_EQ(DataFileMng.s32ActiveLogIndex, before + (c.recorded ? 1 : 0));
    if (c.recorded) {
      EXPECT_FLOAT_EQ(last_depth(), c.depth);
    }
  }
}

TEST_F(IntakeTest, WithoutADepthItemNothingIsRecorded) {
  set_float("ILTD", 45.0F);
  set_float("ILND", 10.0F);
  const S32 before = DataFileMng.s32ActiveLogIndex;
  run_to_intake();
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before);
  EXPECT_EQ(s_s32HasLiveDataCnt.load(), 0);
}

TEST_F(IntakeTest, WithoutAValidPositionNothingIsRecorded) {
  set_float("IDEP", 5.0F);
  const S32 before = DataFileMng.s32ActiveLogIndex;
  run_to_intake();
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before) << "no position at all";
  set_float("ILTD", 45.0F, 1);
  set_float("ILND", 10.0F);
  run_to_intake();
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before) << "a stale position";
  set_float("ILTD", 45.0F);
  run_to_intake();
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
}

TEST_F(IntakeTest, HardnessAndVegetationLimits) {
  struct Case {
    float value;
    float recorded;
  };
  const Case cases[] = {{3276.0F, 3276.0F}, {3276.5F, -1.0F}, {-0.5F, -1.0F}, {0.0F, 0.0F}, {17.25F, 17.25F}};
  float lat = 45.0F;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    lat += 0.001F;
    set_float("ITWE", c.value);
    set_float("ITVE", c.value);
    ASSERT_TRUE(sample(8.0F, lat, 10.0F));
    EXPECT_FLOAT_EQ(last_hardness(), c.recorded);
    EXPECT_FLOAT_EQ(last_vegetation(), c.recorded);
  }
  // Present but stale (1 s old at the intake 10 ticks later): -1.
  set_float("ITWE", 20.0F, 1);
  set_float("ITVE", 30.0F);
  ASSERT_TRUE(sample(8.0F, lat + 0.001F, 10.0F));
  EXPECT_FLOAT_EQ(last_hardness(), -1.0F);
  EXPECT_FLOAT_EQ(last_vegetation(), 30.0F);
}

TEST_F(IntakeTest, SamplesComeOnceEveryTenTicksAndKeepLiveDataPresent) {
  sounding(6.0F, 45.0F, 10.0F);
  const S32 before = DataFileMng.s32ActiveLogIndex;
  run_to_intake();
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
  EXPECT_EQ(s_s32HasLiveDataCnt.load(), 55);
  sounding(6.0F, 45.001F, 10.0F);
  ticks(9);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
  EXPECT_EQ(s_s32HasLiveDataCnt.load(), 46);
  ticks(1);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 2);
}

TEST_F(IntakeTest, PositionFilter) {
  struct Step {
    const char* what;
    double dLat, dLon;  // degrees from the last accepted sample
    bool recorded;
  };
  // At 0.5° of latitude: 0.25 m north is the threshold.
  ASSERT_TRUE(sample(5.0F, 0.5F, 0.5F));
  const Step at_half_degree[] = {
      {"0.2 m north", 0.2 * kDegPerMetre, 0.0, false},
      {"0.3 m north", 0.3 * kDegPerMetre, 0.0, true},
      {"0.2 m south", -0.2 * kDegPerMetre, 0.0, false},
      {"0.3 m east", 0.0, 0.3 * kDegPerMetre, true},
  };
  double lat = 0.5F;
  double lon = 0.5F;
  for (const Step& s : at_half_degree) {
    SCOPED_TRACE(s.what);
    const float nLat = static_cast<float>(lat + s.dLat);
    const float nLon = static_cast<float>(lon + s.dLon);
    EXPECT_EQ(sample(5.0F, nLat, nLon), s.recorded);
    if (s.recorded) lat = nLat, lon = nLon;
  }
  // At 60°: the east-west threshold in degrees is twice the north-south one.
  ASSERT_TRUE(sample(5.0F, 60.0F, 0.001F));
  const float lat60 = 60.0F;
  const float step = std::nextafter(lat60, 61.0F) - lat60;  // the finest latitude step, 1.7 T
  ASSERT_GT(step, kT);
  ASSERT_LT(step, 1.9 * kT);
  lon = 0.001F;
  const Step at_sixty[] = {
      {"1.7 T east", 0.0, step, false},
      {"1.9 T east", 0.0, 1.9 * kT, false},
      {"2.1 T east", 0.0, 2.1 * kT, true},
  };
  for (const Step& s : at_sixty) {
    SCOPED_TRACE(s.what);
    const float nLon = static_cast<float>(lon + s.dLon);
    EXPECT_EQ(sample(5.0F, lat60, nLon), s.recorded);
    if (s.recorded) lon = nLon;
  }
  EXPECT_TRUE(sample(5.0F, std::nextafter(lat60, 61.0F), static_cast<float>(lon))) << "1.7 T north";
}

TEST_F(IntakeTest, AStoredLakeLevelOffsetIsSubtracted) {
  set_float("SCLO", 0.5F);
  serve();
  ASSERT_TRUE(sample(8.5F, 45.0F, 10.0F));
  EXPECT_FLOAT_EQ(last_depth(), 8.0F);
  set_float("SCLO", 0.0F);
  serve();
  ASSERT_TRUE(sample(8.5F, 45.001F, 10.0F));
  EXPECT_FLOAT_EQ(last_depth(), 8.5F);
}

// ---- Ice mark ----

TEST_F(TaskTest, IceMarkRecordsOneSampleTwoTicksLater) {
  start();
  first_tick();
  sounding(3.0F, 46.0F, 11.0F);
  T_MAPWEAVER_LIVE_vIceModeRecord();
  EXPECT_NE(T_MAPWEAVER_LIVE_bIsIceModeRecording(), FALSE);
  EXPECT_TRUE(fs::exists(internal() + "/actvelog.mwu"));
  const S32 before = DataFileMng.s32ActiveLogIndex;
  ticks(1);  // the new log's data-path trigger
  ticks(1);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before);
  ticks(1);
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_bMapWeaverOnIceSample, FALSE);
  // Recording is off: nothing more is sampled.
  sounding(3.0F, 46.001F, 11.0F);
  ticks(30);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
  // A second mark on the open log: two ticks.
  T_MAPWEAVER_LIVE_vIceModeRecord();
  ticks(1);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
  ticks(1);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 2);
}

TEST_F(TaskTest, AnIceMarkAtAStandstillWaitsUntilTheBoatMoves) {
  start();
  first_tick();
  sounding(3.0F, 46.0F, 11.0F);
  T_MAPWEAVER_LIVE_vIceModeRecord();
  ticks(3);
  const S32 after_first = DataFileMng.s32ActiveLogIndex;
  ASSERT_GT(after_first, 0);
  // Same spot: the intake finds no movement and keeps the sample pending.
  T_MAPWEAVER_LIVE_vIceModeRecord();
  ticks(2);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, after_first);
  EXPECT_NE(T_MAPWEAVER_LIVE_state().s_bMapWeaverOnIceSample, FALSE);
  ticks(10);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, after_first) << "retried, still at a standstill";
  // The boat moves: the next retry (every 10 ticks) records it, not before.
  sounding(3.0F, 46.0001F, 11.0F);
  ticks(9);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, after_first);
  ticks(1);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, after_first + 1);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_bMapWeaverOnIceSample, FALSE);
}

// The navigation thread's ice mark used to open (file and truncate) the
// active log in that thread while the task might be appending to it: the mark
// is now only handed over, and the task opens the log.
TEST_F(TaskTest, AnIceMarkFromTheNavigationThreadIsHandedToTheTask) {
  start();
  first_tick();
  sounding(3.0F, 46.0F, 11.0F);
  std::thread nav([] { T_MAPWEAVER_LIVE_vIceModeRecord(); });
  nav.join();
  EXPECT_EQ(T_MAPWEAVER_LIVE_bIsIceModeRecording(), FALSE) << "the navigation thread touched the log";
  EXPECT_FALSE(fs::exists(internal() + "/actvelog.mwu"));
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_bMapWeaverOnIceSample, FALSE);
  serve();
  EXPECT_NE(T_MAPWEAVER_LIVE_bIsIceModeRecording(), FALSE);
  EXPECT_TRUE(fs::exists(internal() + "/actvelog.mwu"));
  const S32 before = DataFileMng.s32ActiveLogIndex;
  ticks(3);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, before + 1);
}

TEST_F(TaskTest, TheCardTasksCloseWaitsForTheTask) {
  start();
  record(true);
  first_tick();
  sounding(7.0F, 45.0F, 10.0F);
  run_to_intake();
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, 1);
  ASSERT_TRUE(fs::exists(internal() + "/actvelog.mwu"));
  std::atomic<int> result{-1};
  std::thread card_task([&] { result.store(T_MAPWEAVER_LIVE_bCloseLog()); });
  // The close waits for the task: nothing is filed until the task serves it.
  EXPECT_TRUE(test_support::eventually([] { return test_support::signalled(SEMA_MBOX_MAPWEAVERLIVE); }));
  test_support::settle();
  EXPECT_EQ(result.load(), -1);
  EXPECT_TRUE(fs::exists(internal() + "/actvelog.mwu"));
  serve();
  card_task.join();
  EXPECT_EQ(result.load(), TRUE);
  EXPECT_FALSE(fs::exists(internal() + "/actvelog.mwu"));
  EXPECT_EQ(logs(internal()).size(), 1u);
  record(false);
}

TEST_F(TaskTest, ACloseWithoutTheTaskReturnsAtOnce) {
  std::atomic<int> result{-1};
  std::thread card_task([&] { result.store(T_MAPWEAVER_LIVE_bCloseLog()); });
  card_task.join();
  EXPECT_EQ(result.load(), FALSE);
}

TEST_F(TaskTest, TheInlineTestsStopIsAcknowledged) {
  start();
  std::atomic<bool> done{false};
  std::thread inline_test([&] {
    T_MAPWEAVER_LIVE_vShutdown();
    done.store(true);
  });
  EXPECT_TRUE(test_support::eventually([] { return test_support::signalled(SEMA_MBOX_MAPWEAVERLIVE); }));
  serve();
  EXPECT_TRUE(test_support::eventually([&] { return done.load(); }));
  inline_test.join();
  EXPECT_FALSE(log_.contains("did not acknowledge"));
}

// ---- Save location ----

TEST_F(TaskTest, SavingToACardWhileRecordingMovesTheInternalData) {
  start();
  std::ofstream(internal() + "/25123100.mwu") << "an older internal log";
  record(true);
  ASSERT_TRUE(fs::exists(internal() + "/actvelog.mwu"));
  first_tick();
  sounding(7.0F, 45.0F, 10.0F);
  run_to_intake();
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, 1);
  // A new card: no live-map folder on it yet.
  card(0, 20000);
  layer_calls();
  set_u32("SACS", 0);
  serve();
  EXPECT_TRUE(log_.contains("SACS triggered (0)"));
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load(), 0u);
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), 0);
  EXPECT_TRUE(log_.contains("new path = /mnt/mmc0/mwdata"));
  // A new log on the card; nothing of the internal recordings left inside.
  const std::string on_card = host("/cards/sd0/mwdata");
  EXPECT_TRUE(fs::exists(on_card + "/actvelog.mwu"));
  EXPECT_TRUE(logs(internal()).empty()) << ::testing::PrintToString(logs(internal()));
  // The older log and the one filed at the change moved to the card.
  const std::vector<std::string> moved = logs(on_card);
  EXPECT_NE(std::find(moved.begin(), moved.end(), "25123100.mwu"), moved.end());
  EXPECT_EQ(moved.size(), 3u) << ::testing::PrintToString(moved);
  EXPECT_EQ(prompt(), MWL_SAVE_LOCATION_CHANGE);
  T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
  EXPECT_EQ(head_box().rfind("Inserted MapWeaver Edge Marks card is now the selected MapWeaver Live save location.", 0),
            0u);
  T_MAPWEAVER_LIVE_vSaveNewLocation();
  serve();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  EXPECT_TRUE(log_.contains("data now saving to device 0"));
  record(false);
}

// After a restart the stored save location is in force before any change of
// it: a card with room records on the card, quietly; a full card, a slot
// without a card or the internal flash record internally.
struct STORED_LOCATION_CASE {
  U32 stored;
  int cardFreeKB;  // below 0: no card in the slot
  S32 device;      // where the recordings go
};
void PrintTo(const STORED_LOCATION_CASE& c, std::ostream* os) {
  *os << "SACS " << c.stored << ", card free " << c.cardFreeKB << " KB";
}

class StoredLocationTest : public TaskTest, public ::testing::WithParamInterface<STORED_LOCATION_CASE> {};

TEST_P(StoredLocationTest, IsTakenAtStart) {
  const STORED_LOCATION_CASE& c = GetParam();
  if (c.cardFreeKB >= 0) card(c.stored == 2 ? 0 : c.stored, static_cast<U32>(c.cardFreeKB));
  set_u32("SACS", c.stored);
  start();
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), c.device);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load(), c.device < 0 ? 2u : static_cast<U32>(c.device));
  EXPECT_EQ(prompt(), NO_MESSAGE) << "no prompt at start";
  EXPECT_TRUE(layer_calls().empty());
  // The first recording goes there.
  record(true);
  const std::string folder = c.device < 0 ? internal() : host("/cards/sd" + std::to_string(c.device) + "/mwdata");
  EXPECT_TRUE(fs::exists(folder + "/actvelog.mwu")) << folder;
  record(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredLocationTest,
                         ::testing::Values(STORED_LOCATION_CASE{0, 20000, 0}, STORED_LOCATION_CASE{1, 20000, 1},
                                           STORED_LOCATION_CASE{0, 10001, 0}, STORED_LOCATION_CASE{0, 10000, 0},
                                           STORED_LOCATION_CASE{0, 9999, -1}, STORED_LOCATION_CASE{1, -1, -1},
                                           STORED_LOCATION_CASE{2, 20000, -1}));

// The card of the stored save location is not in use yet at start (the
// card task takes it a moment later): the task waits for it, and takes it
// when "CSD0"/"CSD1" says it came: quietly before any recording, with the
// recording moved to it (and its box) while one runs on the internal flash.
// A card in another slot, a full card or a location chosen meanwhile is not
// taken.
struct AWAITED_CARD_CASE {
  const char* what;
  U32 stored;      // SACS at start
  U32 slot;        // where the card comes
  U32 freeKB;      // on it
  bool recording;  // a recording runs when it comes
  int chosen;      // SACS written before it comes, -1 none
  S32 device;      // where the recordings then go
  U32 message;     // the prompt
};
void PrintTo(const AWAITED_CARD_CASE& c, std::ostream* os) { *os << c.what; }

class AwaitedCardTest : public TaskTest, public ::testing::WithParamInterface<AWAITED_CARD_CASE> {};

TEST_P(AwaitedCardTest, IsTakenWhenItComes) {
  const AWAITED_CARD_CASE& c = GetParam();
  set_u32("SACS", c.stored);
  start();
  ASSERT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), -1) << "no card in use at start";
  EXPECT_EQ(prompt(), NO_MESSAGE);
  if (c.recording) record(true);
  if (c.chosen >= 0) {
    set_u32("SACS", static_cast<U32>(c.chosen));
    serve();
  }
  layer_calls();
  card(c.slot, c.freeKB);
  H_DATABASE_bUpdateValueBoolean(c.slot == 0 ? FOURCC("CSD0") : FOURCC("CSD1"), TRUE, P_NORMAL);
  serve();
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), c.device);
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load(), c.device < 0 ? 2u : static_cast<U32>(c.device));
  EXPECT_EQ(prompt(), c.message);
  if (!c.recording) record(true);
  const std::string folder = c.device < 0 ? internal() : host("/cards/sd" + std::to_string(c.device) + "/mwdata");
  EXPECT_TRUE(fs::exists(folder + "/actvelog.mwu")) << folder;
  record(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AwaitedCardTest,
    ::testing::Values(AWAITED_CARD_CASE{"slot 1 comes, nothing recording", 0, 0, 20000, false, -1, 0, NO_MESSAGE},
                      AWAITED_CARD_CASE{"slot 2 comes, nothing recording", 1, 1, 20000, false, -1, 1, NO_MESSAGE},
                      AWAITED_CARD_CASE{"slot 1 comes while recording", 0, 0, 20000, true, -1, 0,
                                        MWL_SAVE_LOCATION_CHANGE},
                      AWAITED_CARD_CASE{"a card in the other slot", 0, 1, 20000, false, -1, -1, NO_MESSAGE},
                      AWAITED_CARD_CASE{"a full card", 0, 0, 9999, false, -1, -1, NO_MESSAGE},
                      AWAITED_CARD_CASE{"the internal flash chosen meanwhile", 0, 0, 20000, false, 2, -1, NO_MESSAGE}));

TEST_F(TaskTest, AFullCardIsNotTakenAsSaveLocation) {
  start();
  card(1, 9999);
  set_u32("SACS", 1);
  serve();
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load(), 2u);
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), -1);
  EXPECT_EQ(prompt(), MWL_OVERWRITE_CONFIRM);
}

TEST_F(TaskTest, SaveLocationInTheSimulatorOnlyLogs) {
  start();
  set_u32("CCST", STATE_SIMULATION);
  serve();
  card(0, 20000);
  layer_calls();
  set_u32("SACS", 0);
  serve();
  EXPECT_TRUE(log_.contains("SACS triggered (0)"));
  EXPECT_FALSE(log_.contains("new path ="));
  EXPECT_EQ(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load(), 2u);
  EXPECT_EQ(U_DATAFILEMNG_s32GetCurrentDeviceNum(), -1);
  EXPECT_EQ(prompt(), NO_MESSAGE);
  EXPECT_TRUE(layer_calls().empty());
}

// ---- Simulation ----

TEST_F(TaskTest, TheSimulatorFeedsTheTrackThroughTheDatabase) {
  start();
  T_MAPWEAVER_LIVE_vSetMWLSimulationPosition(45.5, 9.25);
  set_u32("CCST", STATE_SIMULATION);
  serve();
  ASSERT_NE(U_DATAFILEMNG_bGetSimulationMode(), FALSE);
  record(true);
  run_ms(3000);
  float lat = 0.0F;
  float lon = 0.0F;
  float depth = 0.0F;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("SBAO"), &depth, nullptr, nullptr));
  EXPECT_NEAR(lat, 45.5, 0.01);
  EXPECT_NEAR(lon, 9.25, 0.01);
  EXPECT_GT(depth, 0.0F);
  float heading = -1.0F;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, nullptr, nullptr));
  EXPECT_GE(heading, 0.0F);
  EXPECT_LE(heading, 360.0F);
  // The intake takes the simulated samples as live ones (nothing is written
  // to a log in simulation, but the RAM copy grows).
  run_ms(3000);
  EXPECT_GT(DataFileMng.s32ActiveLogIndex, 0);
  record(false);
}

}  // namespace
}  // namespace mwl_task_test
