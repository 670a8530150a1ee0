// The history task and its Parts that run in it or beside it: playback
// support, the ping list and transducer handlers, the settings
// registration with the fishing-mode change, and the task's message loop.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/g_bmp.h"
#include "history_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/model.h"
#include "runtime/system_states.h"
#include "sonar/s_depth.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process_acc.h"
#include "support/database_env.h"

namespace {

using history_test::fetch_float;
using history_test::fetch_u32;
using history_test::HistoryEnv;
using history_test::pixel;
using history_test::set_u32;

// Differs from both backgrounds the tests set, 0x0000 and 0xFFFF, so a pixel or colour column
// still holding it was not cleared.
constexpr COLOR kTaskMarker = 0x5555;

// A static counter, because the hook that raises it is a lambda without captures. It outlives a
// test, so SetUp puts it back to 0.
int& end_fills_done() {
  static int n = 0;
  return n;
}

// Drives the history task's code from the test's own thread: messages and wake-ups go straight to
// the handlers, so each effect can be checked as soon as the call returns.
class HistoryTask : public HistoryEnv {
 protected:
  // The base set-up comes first, because the lines after it need the service tables, the database
  // and the windows. The settle time is saved before it is set to 0, as it is a global that other
  // tests share.
  void SetUp() override {
    HistoryEnv::SetUp();
    saved_settle = g_u32TransducerSettleMs;
    g_u32TransducerSettleMs = 0;
    vInitializeAccumulators();
    T_N_HISTORY_vResetPingModeForTests();
    T_N_HISTORY_vResetTaskForTests();
    T_N_HISTORY_vResetColumnPathForTests();
    end_fills_done() = 0;
    hooks.table.setEndFillDone = [] { ++end_fills_done(); };
    // The base has already installed the table, so it is installed again now that the end-fill
    // entry is added.
    hooks.install();
    // Each test starts outside playback; those that need playback write or announce that state
    // themselves.
    set_u32("CCST", STATE_NORMAL_RUN);
    {
      // The guard's own block releases the ping list before the test body runs.
      MutexGuard lock(RES_PINGLIST);
      T_N_PING_vClearPingList();
    }
  }
  // Undoes SetUp. Messages still in the mailbox are taken out and freed first, so none reaches the
  // next test, and the base goes last because it ends the virtual clock.
  void TearDown() override {
    while (MSGHEADER* m = L_MBOX_Receive(M_HISTORY)) H_MEMORY_vDumpMail(m);
    {
      MutexGuard lock(RES_PINGLIST);
      T_N_PING_vClearPingList();
    }
    T_N_PROCESS_vClearAllAccumulators();
    T_N_HISTORY_vResetPingModeForTests();
    T_N_HISTORY_vResetTaskForTests();
    T_N_HISTORY_vResetColumnPathForTests();
    S_DEPTH_vSetIceMode(FALSE);
    g_u32TransducerSettleMs = saved_settle;
    HistoryEnv::TearDown();
  }
  // A change notice as the database sends it, handled by the task.
  static void notice(const char (&id)[5], U32 value) {
    // Builds the notice on the message heap and hands it over: nothing here frees it or reads it
    // after the call. The helper does not write the database, so a test whose handler also reads
    // the item there calls set_u32 first.
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FOURCC(id);
    m->dbValue.u32Val = value;
    m->bValid = TRUE;
    T_N_HISTORY_vHandleMessage(&m->Header.msghdr);
  }
  static void notice_float(const char (&id)[5], float value) {
    U32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    notice(id, bits);
  }
  static void command(CMD_ID cmd) {
    // For messages that carry nothing but their command, here the shutdown and the factory reset.
    // As with a notice, the message belongs to the handler after the call.
    auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    T_N_HISTORY_vHandleMessage(&m->msghdr);
  }
  static void show(LAYER_ID view, BEAM select) {
    // The selection is set before the windows are worked out. CurrentView is put to no view so
    // that the call cannot find the requested view already current, which matters when a test
    // shows the same view twice with another beam.
    s_beamSelect = select;
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(view);
  }

  U32 saved_settle = 0;
};

// ---- Playback support ----

TEST_F(HistoryTask, TheScrollDirectionOfEachPlaybackMode) {
  struct Case {
    U32 mode;
    BOOLEAN current;
    BOOLEAN want;
  };
  // Modes 1 and 6 are asked with both directions and return the one they were given. Modes 2, 5
  // and 12 turn FALSE into TRUE, and 7, 10 and 13 turn TRUE into FALSE. Modes 11, 14, 16 and 0 are
  // asked once and return what they got.
  const Case cases[] = {{1, TRUE, TRUE},   {1, FALSE, FALSE}, {2, FALSE, TRUE},   {5, FALSE, TRUE}, {6, TRUE, TRUE},
                        {6, FALSE, FALSE}, {7, TRUE, FALSE},  {10, TRUE, FALSE},  {11, TRUE, TRUE}, {12, FALSE, TRUE},
                        {13, TRUE, FALSE}, {14, TRUE, TRUE},  {16, FALSE, FALSE}, {0, TRUE, TRUE}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_N_HISTORY_bReverseScrollForMode(c.mode, c.current), c.want) << c.mode << " " << int(c.current);
  }
}

TEST_F(HistoryTask, TheLookUpReadsTheColumnAtTheHistorysEdge) {
  struct Case {
    U32 next;
    BOOLEAN reverse;
    U32 column;
  };
  // Scrolling forward, the column read is the one before the next free column: 5 gives 4, and 0
  // wraps to 819. In reverse it is the one after: 0 gives 1, and 819 wraps to 0.
  const Case cases[] = {{0, FALSE, 819}, {1, FALSE, 0}, {5, FALSE, 4}, {0, TRUE, 1}, {818, TRUE, 819}, {819, TRUE, 0}};
  for (const Case& c : cases) {
    for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
      TSUStore[b].u32NextFreeColumn = c.next;
      // The stamp holds both column and beam, so a wrong column and a mixed-up store both show:
      // column 4 of beam 1 is stamped 41.
      for (U32 k = 0; k < SONAR_HISTORY_COLUMNS; ++k) TSUStore[b].aTsuStore[k].u32TimeStamp = k * 10 + b;
    }
    U32 stamps[NUMBER_OF_BEAMS] = {};
    T_N_HISTORY_vLookupColumnPingTimeStamps(c.reverse, stamps);
    for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) EXPECT_EQ(stamps[b], c.column * 10 + b) << c.next << " beam " << b;
  }
}

TEST_F(HistoryTask, EndFillEmptiesTheHistoryAndPublishesItsPositionOnce) {
  BackGroundColor.store(0x0000);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    G_BMP_vSet(w.ScreenHistory.pBmp, kTaskMarker);
    w.ScreenHistory.u16NextFreeColumn = 33;
  }
  // Every store gets a position, a fill count and one used column, so that the checks below can
  // tell a full reset from one that only moves the position.
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    TSUStore[b].u32NextFreeColumn = 40;
    TSUStore[b].u32ColumnsInUse = 40;
    TSUStore[b].aTsuStore[3].u8SampleFactor = 2;
    TSUStore[b].aTsuStore[3].u32SamplesInStore = 9;
  }
  // Any value but 0 will do: it proves that the 0 read afterwards was written by the call.
  set_u32("CTCU", 55);
  // Takes off a signal left by the set-up, so that the one found below comes from the call.
  history_test::clear(SEMA_VIEW_UPDATE);
  T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);
  EXPECT_EQ(fetch_u32("CTCU"), 0u);
  EXPECT_TRUE(history_test::signalled(SEMA_VIEW_UPDATE));
  EXPECT_TRUE(s_bReverseScroll.load());
  EXPECT_TRUE(s_bEndFill.load());
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    EXPECT_EQ(TSUStore[b].u32NextFreeColumn, 0u);
    EXPECT_EQ(TSUStore[b].u32ColumnsInUse, 0u);
    EXPECT_EQ(TSUStore[b].aTsuStore[3].u8SampleFactor, 0);
    EXPECT_EQ(TSUStore[b].aTsuStore[3].u32SamplesInStore, 0u);
  }
  for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 0);
    EXPECT_TRUE(w.bTriggerTotalScreenUpdate);
    // Looks at both ends and the middle of the ring, as a fill that stops short would leave the
    // marker in one of them.
    for (U32 h : {0u, 400u, 819u}) EXPECT_EQ(pixel(w, h, 240), 0x0000);
  }
  // The same state again changes nothing.
  TSUStore[1].u32NextFreeColumn = 12;
  // Together with the position 12 above, 77 is a tell-tale: a second emptying would put both back
  // to 0.
  set_u32("CTCU", 77);
  T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 12u);
  EXPECT_EQ(fetch_u32("CTCU"), 77u);
  // End fill off clears the wait; back to forward scrolling.
  s_bWaitEndFillDone.store(TRUE);
  T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
  EXPECT_FALSE(s_bWaitEndFillDone.load());
  EXPECT_FALSE(s_bReverseScroll.load());
  EXPECT_FALSE(s_bEndFill.load());
  // Switching end fill off keeps the history; in this test only switching it on empties the
  // stores.
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 12u);
}

TEST_F(HistoryTask, TheEndFillReportsItsEndWhenTheReferenceStoreIsAlmostEmpty) {
  show(SONAR_VIEW_PRIORITY, BEAM_200KHZ);
  set_u32("CCST", STATE_PLAYBACK);
  s_bReverseScroll.store(TRUE);
  s_bEndFill.store(TRUE);
  struct Case {
    U32 next;
    U32 ctcu;
    bool done;
  };
  // CTCU comes out as 819 less the next free column: 5 gives 814, 2 gives 817 and 1 gives 818.
  // Only the last of these ends the fill, so the 2 row guards against ending one column early.
  const Case cases[] = {{5, 814, false}, {2, 817, false}, {1, 818, true}};
  for (const Case& c : cases) {
    TSUStore[BEAM_200KHZ].u32NextFreeColumn = c.next;
    // Written anew each round, so the value read after the call shows whether that call reported
    // the end.
    set_u32("CPSP", PLAYBACK_MODE_END_FILL);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
    EXPECT_EQ(fetch_u32("CTCU"), c.ctcu) << c.next;
    EXPECT_EQ(fetch_u32("CPSP"), c.done ? PLAYBACK_MODE_PAUSED_END : PLAYBACK_MODE_END_FILL) << c.next;
    EXPECT_EQ(s_bWaitEndFillDone.load(), c.done ? TRUE : FALSE);
    // The count runs on over the rounds, so 1 in the last round also means that no earlier round
    // called the hook.
    EXPECT_EQ(end_fills_done(), c.done ? 1 : 0);
  }
  // Done: the next columns are not added until the mode changes.
  set_u32("CTCU", 3);
  // The last round left s_bWaitEndFillDone set, and that flag is what holds the column back: CTCU
  // keeps the 3 written just before.
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(fetch_u32("CTCU"), 3u);
  // Reverse scrolling without end fill reaches the beginning.
  s_bEndFill.store(FALSE);
  s_bWaitEndFillDone.store(FALSE);
  // With no columns in use and end fill off, the same call reports the beginning of the recording
  // instead of the end of a fill.
  TSUStore[BEAM_200KHZ].u32ColumnsInUse = 0;
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(fetch_u32("CPSP"), PLAYBACK_MODE_BEGIN);
}

TEST_F(HistoryTask, PreparingForPlaybackEmptiesTheWholeHistory) {
  BackGroundColor.store(0xFFFF);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    G_BMP_vSet(w.ScreenHistory.pBmp, kTaskMarker);
    w.ScreenHistory.u16NextFreeColumn = 100;
  }
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    TSUStore[b].u32NextFreeColumn = 70;
    TSUStore[b].u32ColumnsInUse = 70;
    // Column 69 is the one just before the next free column 70, so the check on it shows that the
    // newest entry is emptied too.
    TSUStore[b].aTsuStore[69].u8SampleFactor = 1;
  }
  history_test::clear(SEMA_VIEW_UPDATE);
  T_N_HISTORY_vPrepareForPlayback();
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) {
    EXPECT_EQ(TSUStore[b].u32NextFreeColumn, 0u);
    EXPECT_EQ(TSUStore[b].u32ColumnsInUse, 0u);
    EXPECT_EQ(TSUStore[b].aTsuStore[69].u8SampleFactor, 0);
  }
  for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 0);
    // Column 99 lies just before the next free column 100 set above, which makes it the newest one
    // of the bitmap.
    EXPECT_EQ(pixel(w, 99, 0), 0xFFFF);
    EXPECT_TRUE(w.bTriggerTotalScreenUpdate);
  }
  EXPECT_TRUE(history_test::signalled(SEMA_VIEW_UPDATE));
  EXPECT_FALSE(s_bReverseScroll.load()) << "the direction is the process task's to set";
}

// ---- Ping list and transducer ----

TEST_F(HistoryTask, ThePingListFollowsBeamSelectionTransducerAndPlayback) {
  show(SONAR_VIEW_PRIORITY, BEAM_200KHZ);
  s_u32LocalTransducer = 1;
  // Called directly, not through the hook, which is only a counter in these tests. The ping list
  // and the bPinging flags are expected to agree while the unit is not in playback.
  vSelectPingMode();
  EXPECT_FALSE(T_N_PING_bPingListHas(BEAM_LOW_FREQUENCY));
  EXPECT_TRUE(T_N_PING_bPingListHas(BEAM_200KHZ));
  EXPECT_FALSE(s_sBeamInfo[BEAM_LOW_FREQUENCY].bPinging);
  EXPECT_TRUE(s_sBeamInfo[BEAM_200KHZ].bPinging);
  // Window 1 of the dual-beam view shows beam 0: it pings too.
  show(SONAR_DUAL_BEAM_VIEW_PRIORITY, BEAM_200KHZ);
  vSelectPingMode();
  EXPECT_TRUE(T_N_PING_bPingListHas(BEAM_LOW_FREQUENCY));
  // Both 2D beams selected.
  show(SONAR_VIEW_PRIORITY, BEAM_COMPOSITE_2D);
  vSelectPingMode();
  EXPECT_TRUE(T_N_PING_bPingListHas(BEAM_LOW_FREQUENCY));
  EXPECT_TRUE(T_N_PING_bPingListHas(BEAM_200KHZ));
  // Both 2D beams are still selected here, so it is the transducer alone that takes the 200 kHz
  // beam off the list.
  for (U32 t : {19u, 20u}) {
    s_u32LocalTransducer = t;
    vSelectPingMode();
    EXPECT_FALSE(T_N_PING_bPingListHas(BEAM_200KHZ)) << t;
    EXPECT_FALSE(s_sBeamInfo[BEAM_200KHZ].bPinging) << t;
    EXPECT_TRUE(T_N_PING_bPingListHas(BEAM_LOW_FREQUENCY)) << t;
  }
  // Playback: nothing pings; the recording's beams produce columns.
  set_u32("CCST", STATE_PLAYBACK);
  // Bits 1 and 4 are set, so beams 1 and 4 are marked as pinging although the ping list is empty.
  s_u32ReadBeamPingMask = 0b10010;
  vSelectPingMode();
  EXPECT_EQ(T_N_PING_u8PingListSize(), 0);
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b) EXPECT_EQ(s_sBeamInfo[b].bPinging, (b == 1 || b == 4) ? TRUE : FALSE) << b;
}

TEST_F(HistoryTask, SwitchingToTransducer37WritesItsImagingBands) {
  // Both copies start at another transducer, so that 37 arrives as a change.
  s_u32LocalTransducer = s_u32SSTSUpdateTransducer = 1;
  set_u32("SSTS", 37);
  notice("SSTS", 37);
  EXPECT_EQ(fetch_u32("SC8L"), 790u);
  EXPECT_EQ(fetch_u32("SC8U"), 850u);
  EXPECT_FLOAT_EQ(fetch_float("SCAL"), 1.025f);
  EXPECT_FLOAT_EQ(fetch_float("SCAU"), 1.125f);
  EXPECT_EQ(fetch_u32("SSSV"), 1u);
  EXPECT_EQ(fetch_u32("SICR"), 0u);
  EXPECT_EQ(s_u32LocalTransducer, 37u);
  // From here on the limits are no longer pushed along by each other; the test of the lower and
  // upper limits shows the effect of this flag.
  EXPECT_TRUE(s_bTransducerChanged);
}

// At start the sonar setting and the run state can reach the task before
// the transducer setting, while the ping task has already enabled the
// transducer: the task then takes nothing away (enabling "none" removed the
// sonar views and moved the unit off the view it showed). Once the setting
// came, switching the sonar off and on follows it.
TEST_F(HistoryTask, BeforeTheTransducerSettingCameTheSonarAndStateEnableNothing) {
  // The fixture does not put the transducer back itself, so a destructor does it, however the test
  // body is left.
  struct Restore {
    ~Restore() { S_TRANSDUCER_vSet2DTransducer(0); }
  } restore;
  S_TRANSDUCER_vSet2DTransducer(1);  // the ping task's doing
  notice("SSEN", 1);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 1);
  notice("CCST", STATE_NORMAL_RUN);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 1);
  set_u32("SSTS", 1);
  notice("SSTS", 1);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 1);
  notice("SSEN", 0);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 0);
  notice("SSEN", 1);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(), 1);
}

TEST_F(HistoryTask, InterferenceRejectionSetsItsBandAndTurnsChirpOn) {
  struct Case {
    U32 setting, low, high;
  };
  const Case cases[] = {{1, 210, 240}, {3, 220, 250}, {6, 130, 170}};
  for (const Case& c : cases) {
    // Switched off before every round; otherwise the 1 of the round before would hide a handler
    // that no longer turns it on.
    set_u32("SCFE", FALSE);
    notice("SICR", c.setting);
    EXPECT_EQ(fetch_u32("SCHL"), c.low) << c.setting;
    EXPECT_EQ(fetch_u32("SCHU"), c.high) << c.setting;
    EXPECT_EQ(fetch_u32("SCFE"), 1u) << c.setting;
  }
}

// The cone angle's band is the ice transducers' 200 kHz band; an open-water
// transducer keeps its own when the cone angle or the rejection is set.
TEST_F(HistoryTask, TheConeAngleBandOnlyReachesIceTransducers) {
  // The three pairs and the starting band 175 to 225 all differ, so the result tells which pair
  // was copied, if any.
  set_u32("SCF1", 180);
  set_u32("SCF2", 240);
  set_u32("SCF3", 140);
  set_u32("SCF4", 200);
  set_u32("SCF5", 150);
  set_u32("SCF6", 220);
  set_u32("SCHL", 175);
  set_u32("SCHU", 225);
  s_u32LocalTransducer = 1;
  notice("SICA", 2);
  notice("SICR", 0);
  EXPECT_EQ(fetch_u32("SCHL"), 175u);
  EXPECT_EQ(fetch_u32("SCHU"), 225u);
  // For an ice transducer, cone angle 2 takes SCF1 and SCF2 (180 and 240) and cone angle 1 takes
  // SCF3 and SCF4 (140 and 200). The rejection notice with 0 that follows must leave the cone
  // angle's band in force.
  s_u32LocalTransducer = 30;
  notice("SICA", 2);
  EXPECT_EQ(fetch_u32("SCHL"), fetch_u32("SCF1"));
  EXPECT_EQ(fetch_u32("SCHU"), fetch_u32("SCF2"));
  notice("SICA", 1);
  notice("SICR", 0);
  EXPECT_EQ(fetch_u32("SCHL"), fetch_u32("SCF3"));
  EXPECT_EQ(fetch_u32("SCHU"), fetch_u32("SCF4"));
}

// The low beam's balance: 5 v + 30 for v in -31..19, 127 above, -128 below.
TEST_F(HistoryTask, TheLowBeamBalanceSetsBeamZerosGain) {
  set_u32("CSFL", 83);
  struct Case {
    S32 v;
    S8 gain;
  };
  // The rows sit on either side of each limit: 19 gives 125 but 20 would give 130 and is held at
  // 127; -31 gives -125 but -32 would give -130 and is held at -128. The 300 row would give 1530,
  // which cut to eight bits would be -6, so the limit must be applied before the value is
  // narrowed.
  const Case cases[] = {{0, 30}, {19, 125}, {20, 127}, {-31, -125}, {-32, -128}, {300, 127}};
  for (const Case& c : cases) {
    // A negative balance travels as the unsigned value with the same bits, and the handler has to
    // read it as signed again.
    notice("SSS8", static_cast<U32>(c.v));
    EXPECT_EQ(s_sBeamInfo[BEAM_LOW_FREQUENCY].s8Gain, c.gain) << c.v;
  }
  // A 50 kHz low beam does not take the 83 kHz balance, but its own.
  s_sBeamInfo[BEAM_LOW_FREQUENCY].s8Gain = 0;
  set_u32("CSFL", 50);
  notice("SSS8", 10);
  EXPECT_EQ(s_sBeamInfo[BEAM_LOW_FREQUENCY].s8Gain, 0);
  // The same formula applies to this item: 5 x 10 + 30 = 80.
  notice("SSS5", 10);
  EXPECT_EQ(s_sBeamInfo[BEAM_LOW_FREQUENCY].s8Gain, 80);
}

TEST_F(HistoryTask, ANewLowerLimitAboveTheUpperRaisesItUntilTheTransducerChanges) {
  set_u32("SCHU", 200);
  set_u32("SCHL", 210);
  notice("SCHL", 210);
  EXPECT_EQ(fetch_u32("SCHU"), 210u);
  // The lower limit is 210 at this point, so the new upper limit of 190 crosses it, and the two
  // end up equal.
  set_u32("SCHU", 190);
  notice("SCHU", 190);
  EXPECT_EQ(fetch_u32("SCHL"), 190u) << "a new upper limit lowers the lower one";
  // Once the transducer has changed, limits are left as they are.
  s_bTransducerChanged = TRUE;
  // 230 lies above the upper limit of 190, the same crossing as at the start of the test, but this
  // time nothing is moved.
  set_u32("SCHL", 230);
  notice("SCHL", 230);
  EXPECT_EQ(fetch_u32("SCHU"), 190u);
}

// The 2D CHIRP bands by beam selection; transducer 8 (200/50 kHz) has the
// low and high bands like the other 50 kHz transducers.
TEST_F(HistoryTask, TwoDChirpOnChoosesTheBandOfTheBeamSelection) {
  struct Case {
    U32 transducer;
    BEAM select;
    U32 type;
  };
  const Case cases[] = {{8, 0, 11}, {8, 5, 15},  {4, 0, 11},  {25, 5, 15}, {1, 0, 12},
                        {1, 5, 16}, {15, 0, 17}, {15, 5, 16}, {8, 1, 13}};
  for (const Case& c : cases) {
    // Only the database item is set, without a notice, so the handler has to look the transducer
    // up there when CHIRP is switched on.
    set_u32("SSTS", c.transducer);
    s_beamSelect = c.select;
    // Cleared so that the type read below cannot be left over from the round before.
    set_u32("SCFT", 0);
    notice("SCFE", TRUE);
    EXPECT_EQ(fetch_u32("SCFT"), c.type) << c.transducer << " select " << int(c.select);
  }
}

// ---- Settings ----

TEST_F(HistoryTask, AFirstStartInIceModeWritesTheIceDefaults) {
  // The only item written before the registration: with no stored settings, the ice mode alone
  // decides which defaults are used.
  set_u32("SICE", TRUE);
  t_n_history::vRegisterDatabaseItems(FALSE);
  struct Case {
    const char* id;
    U32 value;
  };
  const Case cases[] = {{"SSPL", 10}, {"SSS2", 12}, {"SBAK", 7}, {"SV14", 1}, {"SV16", 1}, {"SV10", 1}, {"SV15", 1},
                        {"SVSO", 0},  {"SVSZ", 0},  {"SVBD", 0}, {"SSTO", 0}, {"SICR", 0}, {"TSMG", 31}};
  for (const Case& c : cases) {
    U32 v = 0xDEAD;
    // The item code is put together from its four characters because fetch_u32 takes an array of
    // five, which a pointer from the table is not.
    H_DATABASE_bFetchU32(MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3]), &v, nullptr, nullptr);
    EXPECT_EQ(v, c.value) << c.id;
  }
  EXPECT_FLOAT_EQ(fetch_float("SFRT"), 1.0f);
  EXPECT_TRUE(s_bFlasherICEOn.load());
}

TEST_F(HistoryTask, StoredValuesWinAtStartAndAFactoryResetReplacesThem) {
  // As the NVRAM task loads them.
  set_u32("SSPL", 5);
  set_u32("SICR", 4);
  // This value and the SICR one above are the two stored ones that do not survive: the first is
  // out of range, the second is switched off at every start.
  set_u32("SSSV", 9);
  t_n_history::vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(fetch_u32("SSPL"), 5u);
  EXPECT_EQ(fetch_u32("SBAK"), 10u);
  EXPECT_EQ(fetch_u32("SICR"), 0u) << "interference rejection starts off";
  EXPECT_EQ(fetch_u32("SSSV"), 1u) << "a beam selection above 5 is set back";
  EXPECT_EQ(s_beamSelect, BEAM_200KHZ);
  set_u32("SSPL", 7);
  set_u32("SSZW", 400);
  // With TRUE the registration overwrites what is stored: 7 becomes 3 and 400 becomes 320.
  t_n_history::vRegisterDatabaseItems(TRUE);
  EXPECT_EQ(fetch_u32("SSPL"), 3u);
  EXPECT_EQ(fetch_u32("SSZW"), 320u);
}

TEST_F(HistoryTask, OnADomesticModelAStoredMetresDepthUnitBecomesFeet) {
  // Model 700 has no row of the table (domestic); 518 is an international one.
  struct Case {
    U32 model;
    U32 stored;
    U32 want;
  };
  // Only metres are replaced, and only on a domestic model: fathoms stay there, and metres stay on
  // the international one.
  const Case cases[] = {{700, U_METRES, U_FEET}, {700, U_FATHOMS, U_FATHOMS}, {518, U_METRES, U_METRES}};
  for (const Case& c : cases) {
    set_u32("SMDL", c.model);
    // Stops the test if the model table disagrees with the row, as the unit checks would then
    // prove nothing.
    ASSERT_EQ(MODEL_bDomesticModel(), c.model == 700 ? TRUE : FALSE);
    H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), c.stored, P_NORMAL, D_UNITS, nullptr, DB_NEVER_EXPIRES);
    t_n_history::vRegisterDatabaseItems(FALSE);
    EXPECT_EQ(fetch_u32("SUDP"), c.want) << c.model << " " << c.stored;
  }
}

TEST_F(HistoryTask, WithoutTheSuperUserSettingTheBottomLineIsNeverDrawn) {
  set_u32("SDLN", TRUE);
  t_n_history::vRegisterDatabaseItems(FALSE);
  EXPECT_FALSE(s_bDrawDepthLine.load());
  // Takes the stored value away, so that the 1 read at the end has to come from the registration
  // with the super user setting on.
  H_DATABASE_vDeleteEntry(FOURCC("SDLN"));
  set_u32("SMSU", TRUE);
  t_n_history::vRegisterDatabaseItems(FALSE);
  EXPECT_TRUE(s_bDrawDepthLine.load());
  EXPECT_EQ(fetch_u32("SDLN"), 1u);
}

TEST_F(HistoryTask, SwitchingToIceFishingWritesTheIceDefaultsAndAsksForTheRestart) {
  t_n_history::vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(fetch_u32("SSPL"), 3u);
  // A value that is neither the normal default 3 nor the ice default 10, so the check below shows
  // that the change overwrites a user's setting.
  set_u32("SSPL", 6);
  T_N_HISTORY_vChangeToIceFishing();
  EXPECT_EQ(fetch_u32("SICE"), 1u);
  notice("SICE", TRUE);
  EXPECT_EQ(fetch_u32("SSPL"), 10u);
  EXPECT_EQ(fetch_u32("SSSV"), 1u);
  EXPECT_EQ(fetch_u32("SCFT"), 13u);
  EXPECT_EQ(fetch_u32("CSIC"), 1u);
  EXPECT_EQ(fetch_u32("YST3"), 0u);
  // The same mode again does nothing.
  set_u32("CSIC", 0);
  // CSIC was put back to 0 by hand, so a second run of the change would show as 1.
  notice("SICE", TRUE);
  EXPECT_EQ(fetch_u32("CSIC"), 0u);
}

TEST_F(HistoryTask, AFactoryResetReplacesStoredSettingsAndTheDistanceUnitFollowsItsSetting) {
  t_n_history::vRegisterDatabaseItems(FALSE);
  set_u32("SSPL", 12);
  set_u32("SSDL", 5);
  command(CMD_ID_RESET_POS);
  EXPECT_EQ(fetch_u32("SSPL"), 3u);
  EXPECT_EQ(fetch_u32("SSDL"), 3u);
  EXPECT_EQ(fetch_u32("YCFT"), 13u);
  struct Case {
    U32 suds, susd;
  };
  // The rows alternate between feet and metres, so every round has to change the unit and none can
  // pass on the value left before it.
  for (const Case& c : {Case{2, U_FEET}, Case{33, U_METRES}, Case{32, U_FEET}, Case{4, U_METRES}}) {
    notice("SUDS", c.suds);
    EXPECT_EQ(fetch_u32("SUSD"), c.susd) << c.suds;
  }
  // The last row left metres, and an unknown distance unit must not touch that.
  notice("SUDS", 7);
  EXPECT_EQ(fetch_u32("SUSD"), U_METRES) << "other distance units leave it";
}

// ---- The task ----

TEST_F(HistoryTask, NewDataAfterShutdownIsReleasedUnhandled) {
  notice("SSDL", 7);
  // Shows first that the notice works, so that the unchanged 7 after the shutdown is due to the
  // shutdown.
  EXPECT_EQ(SonarViewInfo.u32DepthLines, 7u);
  command(CMD_ID_SHUTDOWN);
  EXPECT_TRUE(T_N_HISTORY_bShutDown());
  notice("SSDL", 9);
  EXPECT_EQ(SonarViewInfo.u32DepthLines, 7u);
}

TEST_F(HistoryTask, TheStripSemaphoreIsWaitedOnOnlyWhileAStripIsShown) {
  const auto has_rts = [] {
    // The wait list is an array that ends with a 0 entry, not with a count.
    for (const SEMA* s = T_N_HISTORY_pWaitList(); *s != 0; ++s) {
      if (*s == SEMA_RTS) return true;
    }
    return false;
  };
  struct Case {
    U32 width, zoomWidth;
    BOOLEAN updateable, enabled;
    bool want;
  };
  // The first row meets all four conditions, and each other row breaks exactly one of them, so
  // every condition is shown to count by itself.
  const Case cases[] = {{1, 66, TRUE, TRUE, true},
                        {0, 66, TRUE, TRUE, false},
                        {1, 0, TRUE, TRUE, false},
                        {1, 66, FALSE, TRUE, false},
                        {1, 66, TRUE, FALSE, false}};
  for (const Case& c : cases) {
    SonarViewInfo.u32RTSWidth = c.width;
    s_u32SonarZoomRtsWidth = c.zoomWidth;
    bRtsWindowUpdateable.store(c.updateable);
    s_bSonarEnabled = c.enabled;
    EXPECT_EQ(has_rts(), c.want) << c.width << " " << c.zoomWidth << " " << int(c.updateable);
  }
  s_bSonarEnabled = FALSE;
  // With the sonar off, the mailbox is all that is left to wait on, followed by the closing 0. It
  // has to stay, or no message could switch the sonar on again.
  EXPECT_EQ(T_N_HISTORY_pWaitList()[0], SEMA_MBOX_HISTORY);
  EXPECT_EQ(T_N_HISTORY_pWaitList()[1], 0);
}

TEST_F(HistoryTask, EachPingOfTheStripIsOneViewUpdateAndTheMailboxIsDrained) {
  history_test::clear(SEMA_VIEW_UPDATE);
  EXPECT_FALSE(T_N_HISTORY_bWakeUp(SEMA_RTS));
  EXPECT_TRUE(history_test::signalled(SEMA_VIEW_UPDATE));
  history_test::clear(SEMA_VIEW_UPDATE);
  EXPECT_FALSE(T_N_HISTORY_bWakeUp(SEMA_TIMER_FLASHER_CURSOR_ON));
  EXPECT_TRUE(T_N_HISTORY_bWakeUp(SEMA_UPDATE_HISTORY));
  EXPECT_FALSE(history_test::signalled(SEMA_VIEW_UPDATE));
  // Two notices in the mailbox: both handled by one wake-up.
  for (U32 v : {4u, 6u}) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FOURCC(v == 4 ? "SSDL" : "SSSP");
    m->dbValue.u32Val = v;
    m->bValid = TRUE;
    ASSERT_EQ(L_MBOX_Send(M_HISTORY, &m->Header.msghdr, NORMAL_PRIORITY, 0), 0);
  }
  // One wake-up has to empty the mailbox, not take one message: both settings are in force after
  // it and nothing is left to receive.
  EXPECT_TRUE(T_N_HISTORY_bWakeUp(SEMA_MBOX_HISTORY));
  EXPECT_EQ(SonarViewInfo.u32DepthLines, 4u);
  EXPECT_EQ(SonarViewInfo.u32ChartSpeed, 6u);
  EXPECT_EQ(L_MBOX_Receive(M_HISTORY), nullptr);
}

TEST_F(HistoryTask, ANewPaletteClearsTheColourColumnsOfBothTwoDBeams) {
  for (U32 b = 0; b < NUMBER_OF_BEAMS; ++b)
    std::fill(std::begin(s_aColorColumnMain[b]), std::end(s_aColorColumnMain[b]), kTaskMarker);
  set_u32("SSPL", 8);
  history_test::clear(SEMA_VIEW_UPDATE);
  notice("SSPL", 8);
  EXPECT_EQ(BackGroundColor.load(), 0x0000);
  EXPECT_EQ(s_aColorColumnMain[0][0], 0x0000);
  EXPECT_EQ(s_aColorColumnMain[1][799], 0x0000);
  EXPECT_EQ(s_aColorColumnZoom[1][5], 0x0000);
  // Beam 2 is not a 2D beam of this palette change and must keep the marker, which shows that the
  // clearing is limited to beams 0 and 1.
  EXPECT_EQ(s_aColorColumnMain[2][0], kTaskMarker);
  EXPECT_TRUE(bForceResample.load());
  EXPECT_TRUE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  EXPECT_TRUE(history_test::signalled(SEMA_VIEW_UPDATE));
}

TEST_F(HistoryTask, LeavingPlaybackReturnsToForwardScrolling) {
  // Playback is entered by a notice first, so that the later one is a real change of state. The
  // flags are set after it, as entering playback could otherwise alter them.
  notice("CCST", STATE_PLAYBACK);
  s_bReverseScroll.store(TRUE);
  s_bEndFill.store(TRUE);
  s_bWaitEndFillDone.store(TRUE);
  s_u32ReadBeamPingMask = 3;
  notice("CCST", STATE_NORMAL_RUN);
  EXPECT_FALSE(s_bReverseScroll.load());
  EXPECT_FALSE(s_bEndFill.load());
  EXPECT_FALSE(s_bWaitEndFillDone.load());
  EXPECT_EQ(s_u32ReadBeamPingMask, 0u);
  EXPECT_EQ(fetch_u32("YPSP"), 8u);
}

TEST_F(HistoryTask, TheTrollingProbeMenuFollowsItsState) {
  notice("OFBT", 2);
  EXPECT_TRUE(T_N_HISTORY_bIsVelmaroDataEnabled());
  notice("OFBT", 1);
  EXPECT_FALSE(T_N_HISTORY_bIsVelmaroDataEnabled());
}

// Walks through one condition, both, and one again: the selector comes with the second setting and
// goes as soon as the first is taken away.
TEST_F(HistoryTask, TheVirtualRemoteSelectorNeedsTheDownriggerAndTheRemote) {
  notice("SOFC", TRUE);
  EXPECT_FALSE(s_bVirtualRemoteSelectAdded);
  notice("IPUF", TRUE);
  EXPECT_TRUE(s_bVirtualRemoteSelectAdded);
  notice("SOFC", FALSE);
  EXPECT_FALSE(s_bVirtualRemoteSelectAdded);
}

}  // namespace

namespace {

// A beam without a column store cannot be looked up: fatal, then reset.
TEST(HistoryTaskDeathTest, ALookUpWithoutAColumnStoreIsFatal) {
  // Holds the fatal log the dying process writes, so that the test can read it afterwards.
  db_test::DeathDir dir;
  // The statement runs in a child process, so it does its own set-up and the missing store never
  // reaches other tests. It sends standard output to standard error first, because the expected
  // text is looked for only in standard error.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        H_DATABASE_vInit();
        T_N_HISTORY_vInitialiseSonarWindows();
        s_sBeamInfo[BEAM_SIDE_RIGHT].pTSUStore = nullptr;
        U32 stamps[NUMBER_OF_BEAMS] = {};
        T_N_HISTORY_vLookupColumnPingTimeStamps(FALSE, stamps);
      },
      ::testing::ExitedWithCode(10), "No TSUStore for Beam");
  EXPECT_NE(dir.fatal_log().find("No TSUStore for Beam"), std::string::npos);
}

}  // namespace
