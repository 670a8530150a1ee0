// The tick's track sampling: the distance threshold at the boat's latitude,
// the interval counter, the power-on gap, a busy lock, ice mode in
// simulation, reverse playback, the journal in normal run only and its
// replay across power cycles; the AIS scan.
#include <sys/stat.h>

#include <random>
#include <thread>

#include "nav/t_nav_sim.h"
#include "nmea/ais/t_nmea_ais.h"
#include "nmea/nmea_hooks.h"
#include "runtime/l_mutex.h"
#include "runtime/path_map.h"
#include "tick_env.h"

namespace nav_test {
namespace {

// The tests drive the tick by hand: they write the boat and the settings to the database, call
// T_NAV_vHandleUpdateTimer once for each tick, and judge by points(), the tick counter and the
// track itself. No timer runs in between, so a count of calls is a count of ticks.
class NavSampling : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // An interval of one tick lets every tick decide on a point, so most tests see the distance
    // rule alone. The tests of the counter and of the busy lock raise SNTI afterwards.
    set_u32("SNTI", 1);
    set_float("SNTD", 5.0f, D_DISTANCE);
    fix();
  }
  void TearDown() override {
    // The AIS tests write straight into the shared target pool, so it is emptied here or its
    // targets would be scanned by the ticks of the next test.
    T_NMEA_vAisResetForTest();
    TickTest::TearDown();
  }
  // Tells only whether the file is there, not what it holds, so a journal left by an earlier case
  // counts as well.
  static bool journal_exists() {
    struct stat st{};
    return ::stat(path_map::map(NAV_JOURNAL_NEW).c_str(), &st) == 0;
  }
  // The points of a track as the iterator gives them, gaps marked.
  static std::vector<std::string> trace_of(const TRACK& t) {
    std::vector<std::string> out;
    // The iterator keeps its place in `it`, which must start at 0; each call gives one point until
    // TRACKPOINT_INVALID ends the track.
    U16 it = 0;
    POINT p{};
    U16 depth = 0;
    for (TRACKPOINT_TYPE k = U_NAV_eScanTrack(&t, &it, &p, &depth); k != TRACKPOINT_INVALID;
         k = U_NAV_eScanTrack(&t, &it, &p, &depth)) {
      // Text such as "gap 100,200 1235" lets two tracks be compared as whole vectors, with a
      // failure showing position, depth and gap mark together.
      out.push_back((k == TRACKPOINT_GAP ? "gap " : "") + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                    std::to_string(depth));
    }
    return out;
  }
};

TEST_F(NavSampling, TheThresholdIsTheMinimumDistanceAtTheBoatsLatitude) {
  struct Case {
    const char* what;
    double lat;
    S32 dx, dy;
    bool recorded;
  };
  // SNTD 5 m is 4 Mercator metres at the equator and 7 at 45° N.
  const Case cases[] = {
      {"equator (4, 0)", 0.0001, 4, 0, false}, {"equator (5, 0)", 0.0001, 5, 0, true},
      {"equator (3, 3)", 0.0001, 3, 3, true},  {"45N (7, 0)", 45.0, 7, 0, false},
      {"45N (5, 5)", 45.0, 5, 5, true},        {"45N (0, 8)", 45.0, 0, 8, true},
      {"45N (0, -7)", 45.0, 0, -7, false},     {"45N (-5, -5)", 45.0, -5, -5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty track: its first point goes in whatever the distance, and the
    // second tick then measures from it.
    T_NAV_vResetForTests();
    start();
    const POINT p = at(c.lat, 10.0);
    boat(p);
    T_NAV_vHandleUpdateTimer();
    ASSERT_EQ(points(), 1) << "an empty track takes the first point";
    // The straight-line distance must exceed the threshold, not just reach it. At the equator (4,
    // 0) equals 4 and is refused, while (3, 3) is 4.24 and is taken although neither axis passes 4
    // alone. At 45° N (7, 0) is refused and (5, 5), 7.07, is taken.
    boat(POINT{p.x + c.dx, p.y + c.dy});
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(points(), c.recorded ? 2 : 1);
  }
}

TEST_F(NavSampling, TheCounterCountsOnUntilTheMoveIsFarEnough) {
  start();
  set_u32("SNTI", 3);
  const POINT p = at(10.0, 10.0);
  boat(p);
  // The first point waits for the interval too. The counter at 0 proves that the third tick took
  // it; a point taken on the first tick would leave the counter at 2.
  for (int i = 1; i <= 3; ++i) T_NAV_vHandleUpdateTimer();
  ASSERT_EQ(points(), 1);
  EXPECT_EQ(T_NAV_nTrackTickCounter(), 0);
  // Not far enough: the counter goes on past the interval.
  for (int i = 1; i <= 4; ++i) {
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(T_NAV_nTrackTickCounter(), i);
  }
  EXPECT_EQ(points(), 1);
  // Far enough: recorded at once, the counter starts again.
  boat(POINT{p.x, p.y + 50});
  // The counter already stands at 4, past the interval of 3, so this tick records without waiting
  // for another full interval.
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 2);
  EXPECT_EQ(T_NAV_nTrackTickCounter(), 0);
  // Without a fix nothing is decided.
  set_u32("IPFI", 0);
  // 500 m would be far enough, so only the missing fix keeps the point out. The counter still
  // runs, to 5 after five ticks.
  boat(POINT{p.x, p.y + 500});
  for (int i = 0; i < 5; ++i) T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 2);
  EXPECT_EQ(T_NAV_nTrackTickCounter(), 5);
}

TEST_F(NavSampling, TheFirstPointAfterPowerOnIsAGap) {
  start();
  const POINT p = at(-20.0, 30.0);
  // A track kept from before the power-on.
  {
    // The scope gives the lock back before the ticks, which need RES_NAV_DATA themselves to add a
    // point.
    MutexGuard lock(RES_NAV_DATA);
    U_NAV_vAddTrackPoint(&track(), POINT{p.x - 300, p.y}, 0, FALSE);
    U_NAV_vAddTrackPoint(&track(), POINT{p.x - 200, p.y}, 0, FALSE);
  }
  ASSERT_EQ(points(), 2);
  boat(p);
  T_NAV_vHandleUpdateTimer();
  // The two kept points and the three entries of the gap point make 5; the joined point after it
  // adds a single entry and makes 6.
  EXPECT_EQ(points(), 5) << "a gap point takes three entries";
  EXPECT_EQ(U_NAV_bTrackDeltaIsGapPoint(&track(), 1), TRUE);
  boat(POINT{p.x + 100, p.y});
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 6) << "later points are joined";
  // The expected text has no "gap " in front, so this also proves that the point is joined to the
  // one before. Its depth is 0 because none was published.
  EXPECT_EQ(trace_of(track()).back(), std::to_string(p.x + 100) + "," + std::to_string(p.y) + " 0");
}

TEST_F(NavSampling, TheDepthIsRecordedInCentimetresCapped) {
  struct Case {
    bool valid;
    float metres;
    U16 cm;
  };
  // The depth is rounded, not cut: 12.345 m is 1234.5 cm and gives 1235. 655.35 m is the largest
  // that fits a U16; 700 m would be 70000 and wrap to 4464 without the cap. A negative or expired
  // depth gives 0.
  const Case cases[] = {{true, 12.345f, 1235}, {true, 655.35f, 65535}, {true, 700.0f, 65535},
                        {true, -1.0f, 0},       {false, 12.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    // Validity is set through the expiry: an invalid case gets an expiry of 1, which the 2 s step
    // of the clock below lets run out.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), c.metres, P_NORMAL, D_UNKNOWN, nullptr,
                                      c.valid ? DB_NEVER_EXPIRES : 1);
    if (!c.valid) svc_clock::advance_ms(2000);
    EXPECT_EQ(T_NAV_u16GetDepth(), c.cm);
  }
}

TEST_F(NavSampling, ABusyLockDropsThePointAndRestartsTheInterval) {
  start();
  const POINT p = at(10.0, 10.0);
  boat(p);
  T_NAV_vHandleUpdateTimer();
  ASSERT_EQ(points(), 1);
  set_u32("SNTI", 2);
  boat(POINT{p.x, p.y + 100});
  // First tick of the interval of two: the boat is far enough away, but the point is not yet due.
  T_NAV_vHandleUpdateTimer();
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  // A second thread takes the lock, so the tick finds it owned by another task. `held` is set only
  // once the lock is taken, and the tick waits for that flag.
  std::thread other([&] {
    L_MUTEX_LockWait(RES_NAV_DATA);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    L_MUTEX_Unlock(RES_NAV_DATA);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The point is due on this tick. The lock is released only after the call returns, so a tick
  // that waited for it would hang here instead of dropping the point.
  T_NAV_vHandleUpdateTimer();
  // These checks must not leave the function early: a std::thread destroyed before its join ends
  // the whole program.
  EXPECT_EQ(points(), 1) << "dropped";
  EXPECT_EQ(T_NAV_nTrackTickCounter(), 0) << "the interval starts again";
  release = true;
  other.join();
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 1) << "one tick of the new interval";
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 2);
}

TEST_F(NavSampling, TheRunStateDecidesRecordingAndTheJournal) {
  struct Case {
    const char* what;
    U32 state;
    BOOLEAN ice;
    // Whether the tick moves the simulated boat, seen by IDTM going one second on with each tick.
    // Ice mode in simulation or point of sale stops these steps and the recording with them.
    bool simulatorStep;
    bool recorded;
    bool journal;
  };
  const Case cases[] = {
      {"normal run", STATE_NORMAL_RUN, FALSE, false, true, true},
      {"normal run, ice mode", STATE_NORMAL_RUN, TRUE, false, true, true},
      {"simulation", STATE_SIMULATION, FALSE, true, true, false},
      {"simulation, ice mode", STATE_SIMULATION, TRUE, false, false, false},
      {"point of sale, ice mode", STATE_POINT_OF_SALE, TRUE, false, false, false},
      {"point of sale", STATE_POINT_OF_SALE, FALSE, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_vResetForTests();
    T_NAV_NVRAM_vEraseCurrentTrack();
    set_u32("CCST", STATE_NORMAL_RUN);
    // journal_exists() looks at the file alone, so a journal left from a normal run row would fail
    // the simulation rows after it.
    T_NAV_NVRAM_vEraseCurrentTrack();
    set_bool("SICE", c.ice);
    start();
    set_u32("CCST", c.state);
    // The simulated boat at its start; each of its steps publishes the
    // time one second on.
    T_NAV_vInitSimulation();
    const U32 t0 = get_u32("IDTM");
    // The second position is laid out from the simulator's own start, so the 50 m are measured
    // from the point the first tick recorded.
    const POINT p{get_s32("ILON"), get_s32("ILAT")};
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(get_u32("IDTM"), t0 + (c.simulatorStep ? 1u : 0u));
    // 20 s: the simulated boat runs 50 m; any other moves as written.
    svc_clock::advance_ms(20000);
    boat(POINT{p.x + 50, p.y});
    T_NAV_vHandleUpdateTimer();
    EXPECT_EQ(get_u32("IDTM"), t0 + (c.simulatorStep ? 2u : 0u));
    EXPECT_EQ(points(), c.recorded ? 2 : 0);
    EXPECT_EQ(journal_exists(), c.journal);
  }
  set_u32("CCST", STATE_NORMAL_RUN);
  T_NAV_NVRAM_vEraseCurrentTrack();
}

TEST_F(NavSampling, PlayingBackwardsTakesTheNewestPointOff) {
  struct Case {
    U32 mode;
    bool backwards;
  };
  // Modes 2, 5 and 12 play backwards; 1, 6, 11 and 13 lie beside them and must leave the track
  // alone.
  const Case cases[] = {{1, false}, {2, true}, {5, true}, {6, false}, {11, false}, {12, true}, {13, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    T_NAV_vResetForTests();
    set_u32("CCST", STATE_NORMAL_RUN);
    start();
    const POINT p = at(5.0, 5.0);
    // Three points 100 m apart are recorded in normal run first, since playback needs a track to
    // take points from.
    for (S32 k = 0; k < 3; ++k) {
      boat(POINT{p.x + 100 * k, p.y});
      T_NAV_vHandleUpdateTimer();
    }
    ASSERT_EQ(points(), 3);
    set_u32("CCST", STATE_PLAYBACK);
    set_u32("CPSP", c.mode);
    // The boat where the newest point is.
    T_NAV_vHandleUpdateTimer();
    // The boat has not moved since the last point, so playing forwards adds nothing and leaves 3.
    // Playing backwards takes one off, and ptLast falls back to the second point at p.x + 100.
    EXPECT_EQ(points(), c.backwards ? 2 : 3);
    if (c.backwards) {
      EXPECT_EQ(track().header.ptLast.x, p.x + 100);
    }
  }
  set_u32("CCST", STATE_NORMAL_RUN);
}

TEST_F(NavSampling, TheJournalReplaysIntoTheSameTrackAcrossPowerCycles) {
  // The fixed seed gives the same walk on each run, so a failure can be repeated.
  std::mt19937 rng(56);
  std::uniform_int_distribution<S32> small(-400, 400);
  std::uniform_int_distribution<S32> big(-90000, 90000);
  std::uniform_int_distribution<int> pick(0, 19);
  start();
  T_NAV_vHandleRunSystem();
  clear_all();
  POINT p = at(25.0, -80.0);
  for (int i = 0; i < 400; ++i) {
    // True at i = 89, 179, 269 and 359, so four power cycles fall within the 400 steps.
    if (i % 90 == 89) {
      // A power cycle: the journal is replayed and the next point is a gap.
      T_NAV_vResetForTests();
      start();
      T_NAV_vHandleRunSystem();
      clear_all();
    }
    const int r = pick(rng);
    // One step in twenty jumps up to 90 km in x and another one in twenty in y; the rest stay
    // within 400 m. The journal thus has to carry short moves, long jumps and gaps in a mixed
    // order.
    p.x += r == 0 ? big(rng) : small(rng);
    p.y += r == 1 ? big(rng) : small(rng);
    // Depths run from 0.5 to 36.5 m and differ from step to step, so a replay that shifts depths
    // against positions shows up.
    set_float("IDEP", static_cast<float>(i % 37) + 0.5f, D_DEPTH);
    boat(p);
    T_NAV_vHandleUpdateTimer();
  }
  ASSERT_GT(points(), 400) << "gaps and long jumps take several entries";
  auto* replay = new TRACK{};
  // The journal is replayed into a second, empty track while the live one stays as it is, and the
  // two are compared point by point.
  T_NAV_NVRAM_vScanCurrentTrack(replay);
  EXPECT_EQ(replay->header.u16Count, points());
  EXPECT_EQ(trace_of(*replay), trace_of(track()));
  const std::vector<std::string> all = trace_of(track());
  int gaps = 0;
  // rfind with position 0 matches only at the start of the text, which makes it a test for the
  // prefix.
  for (const std::string& s : all) gaps += s.rfind("gap ", 0) == 0 ? 1 : 0;
  EXPECT_GE(gaps, 4) << "every power cycle and the first point";
  delete replay;
  T_NAV_NVRAM_vEraseCurrentTrack();
}

// ---- AIS ----

bool s_lockHeldAtRemoval = false;

TEST_F(NavSampling, TheAisScanLooksAgainAtTheIndexOfARemovedTarget) {
  start();
  const POINT own = at(50.0, 1.0);
  boat(own);
  set_u32("IDTM", 100000);
  set_bool("SAIS", TRUE);
  set_float("SCPA", 1.0f);
  set_u32("STCP", 600);
  {
    MutexGuard lock(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    pool->NumOfTargets = 3;
    const ULONG mmsi[3] = {111, 222, 333};
    // Against the time of 100000 the first target has been silent for 2000 s, the others for 10
    // and 20. The silent one sits at index 0 on purpose: its removal moves 222 into that index,
    // and a scan that stepped on would skip it.
    const U32 heard[3] = {100000 - 2000, 100000 - 10, 100000 - 20};
    for (int i = 0; i < 3; ++i) {
      ais_DeviceInfo& t = pool->TargetStruct[i];
      t = ais_DeviceInfo{};
      t.aisInfo.MMSI = mmsi[i];
      t.aisInfo.validTarget = TRUE;
      t.aisInfo.Latitude = 50.001;
      t.aisInfo.Longitude = 1.0 + 0.001 * i;
      t.aisInfo.CPA = 5.0;
      t.ReceiveLastTime = heard[i];
    }
  }
  NMEA_HOOKS nmea = NMEA_defaultHooks();
  // The hook runs at the moment of removal and so sees whether the lock is held then. The lambda
  // captures nothing, so the answer goes out through s_lockHeldAtRemoval.
  nmea.deleteTargetListIndex = [](ULONG, int) {
    s_lockHeldAtRemoval = L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) != 0;
  };
  NMEA_vSetHooks(&nmea);
  // Takes out the alarms raised so far, so that `raised` holds only those of the tick.
  alarms();
  T_NAV_vHandleUpdateTimer();
  // The hooks are a local variable and must be unset before the test ends.
  NMEA_vSetHooks(nullptr);
  const std::vector<Alarm> raised = alarms();
  EXPECT_TRUE(s_lockHeldAtRemoval) << "the scan holds RES_AIS_DATA";
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u) << "the silent target is gone";
  ASSERT_EQ(raised.size(), 2u) << "one alarm test for each remaining target";
  for (const Alarm& a : raised) {
    EXPECT_EQ(a.cmd, CMD_ID_SET_ALARM);
    EXPECT_EQ(a.priority, AIS_CPA_ALARM);
  }
  // The pointers from the scan point into the shared pool, so the lock is held for as long as they
  // are read.
  MutexGuard lock(RES_AIS_DATA);
  ais_DeviceInfo* first = nullptr;
  ASSERT_EQ(T_NMEA_bScanAisPoints(0, &first), TRUE);
  EXPECT_EQ(first->aisInfo.MMSI, 222u);
  EXPECT_EQ(first->bAisAlarmActive, TRUE) << "the target after the removed one had its alarm test";
  ais_DeviceInfo* second = nullptr;
  ASSERT_EQ(T_NMEA_bScanAisPoints(1, &second), TRUE);
  EXPECT_EQ(second->bAisAlarmActive, TRUE);
}

TEST_F(NavSampling, WithoutSaisNoTargetIsLookedAt) {
  start();
  boat(at(50.0, 1.0));
  set_u32("IDTM", 100000);
  set_bool("SAIS", FALSE);
  {
    MutexGuard lock(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    pool->NumOfTargets = 1;
    pool->TargetStruct[0] = ais_DeviceInfo{};
    pool->TargetStruct[0].aisInfo.MMSI = 111;
    pool->TargetStruct[0].aisInfo.validTarget = TRUE;
    // Silent for 99999 s, the target would be removed by a scan; that it stays shows that no scan
    // took place.
    pool->TargetStruct[0].ReceiveLastTime = 1;
  }
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 1u);
}

}  // namespace
}  // namespace nav_test
