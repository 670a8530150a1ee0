// The start-up sequence: the unit header of a virgin store, the NVRAM
// task's fatal absence, the language repair, the start state, the system
// start with its run command and first-boot quick set-up, the poll.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "runtime/t_nvram.h"
#include "support/temp_root.h"
#include "unit/startup_env.h"

namespace startup_test {
namespace {

// The model decides which regions and languages the repair accepts, so its table runs with one of
// each kind. 622 is also what the fixture stores in "SMDL".
constexpr U32 kInternational = 622;
constexpr U32 kDomestic = 490;

using StartupHeader = Startup;

TEST_F(StartupHeader, VirginStoreGetsTheNineDefaultsAndNineHeaderWritesInTableOrder) {
  // The fixture has already stored a model and the quick set-up flag, so the database is emptied
  // again to make the store virgin.
  H_DATABASE_vInit();
  T_STARTUP_vNVRVirginSetup(M_NVRAM);
  const FOURCHARID order[] = {FOURCC("SMDL"), FOURCC("CREV"), FOURCC("SEDB"), FOURCC("SEDU"), FOURCC("SEIB"),
                              FOURCC("SEIU"), FOURCC("SENB"), FOURCC("SENU"), FOURCC("SETB")};
  // In the same order as the ids above: model 594, revision item 0, and all bits set for the seven
  // others.
  const U32 defaults[] = {594,         0,           0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                          0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const std::vector<Received> sent = drain(M_NVRAM);
  // Asserted, not just expected, because the loop below indexes nine messages.
  ASSERT_EQ(sent.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(u32(order[i]), defaults[i]) << i;
    EXPECT_EQ(sent[i].cmd, CMD_ID_WRITE_TO_HEADER) << i;
    // The word after the header names the item to be written, so this checks the order of the
    // writes as well as their number.
    EXPECT_EQ(sent[i].word, order[i]) << i;
  }
  // A second pass finds them all: nothing more is written.
  T_STARTUP_vNVRVirginSetup(M_NVRAM);
  // The defaults set by the first pass count as present, including those with all bits set.
  EXPECT_TRUE(drain(M_NVRAM).empty());
}

TEST_F(StartupHeader, ModelZeroIsRewrittenAndSavedOtherModelsStay) {
  // A stored 0 is treated like a missing model and replaced by 594, while 1 is kept although it
  // differs from the default.
  const struct {
    U32 stored;
    U32 expected;
    int writes;
  } cases[] = {{0, 594, 1}, {1, 1, 0}, {622, 622, 0}};
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    // Fills all the header items, so that no other one is missing and causes writes of its own.
    // "SMDL" is in the table too, which is why the model under test has to be set after the loop.
    for (const STARTUP_HEADER_ITEM& row : s_sMyItems) set(row.item, 7);
    set(FOURCC("SMDL"), c.stored);
    T_STARTUP_vNVRVirginSetup(M_NVRAM);
    EXPECT_EQ(u32(FOURCC("SMDL")), c.expected) << c.stored;
    EXPECT_EQ(count(drain(M_NVRAM), CMD_ID_WRITE_TO_HEADER, FOURCC("SMDL")), c.writes) << c.stored;
  }
}

TEST_F(StartupHeader, WithoutAnNvramTaskTheDefaultsAreSetAndNothingIsWritten) {
  H_DATABASE_vInit();
  T_STARTUP_vNVRVirginSetup(
      T_STARTUP_mboxFetchMailbox(FOURCC("TNVR"), NVRTASK));  // the task was not started: 0, no wait
  EXPECT_EQ(u32(FOURCC("SMDL")), 594u);
  // The defaults reach the database even when there is nobody to save them.
  EXPECT_TRUE(drain(M_NVRAM).empty());
}

TEST_F(StartupHeader, NvramTaskWithoutItsMailboxIsFatalAfterFiftyPolls) {
  // The data folder is handed to a re-executed death-test child by name.
  std::unique_ptr<test_support::TempRoot> own;
  std::string cwd;
  // A death test may run by starting the program again, and that child goes through this test from
  // its beginning. The variable tells it to use the parent's folder; with one of its own, the
  // parent would look for the log in the wrong place.
  if (const char* inherited = std::getenv("STARTUP_DEATH_TEST_CWD")) {
    cwd = inherited;
  } else {
    own = std::make_unique<test_support::TempRoot>(test_support::kFolderOnly);
    cwd = own->path();
    setenv("STARTUP_DEATH_TEST_CWD", cwd.c_str(), 1);
  }
  // Marks the task as started; the flags are indexed by task number less one. For a task that was
  // not started the missing mailbox would simply give 0, without a wait or an exit.
  T_STARTUP_state().abStarted[NVRTASK - 1] = true;
  // The statement runs in a child process, so its environment and path changes do not reach this
  // one. What it leaves behind is the exit code 10 and the log file read below.
  EXPECT_EXIT(
      {
        setenv("TORVEX_CWD", cwd.c_str(), 1);
        L_UTILS_vResetPathnameForTests();
        run_sleeping([] { T_STARTUP_mboxFetchMailbox(FOURCC("TNVR"), NVRTASK); });
      },
      ::testing::ExitedWithCode(10), "");
  // Cleared by the process that set it, so that a repeated run in this process makes a new folder
  // instead of taking over an old name.
  if (own != nullptr) unsetenv("STARTUP_DEATH_TEST_CWD");
  std::ifstream log(cwd + "/FATAL.LOG");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("STARTUP: Where's tNVRAM"), std::string::npos) << text.str();
}

TEST_F(StartupHeader, NvramMailboxFoundAtTheFiftiethPoll) {
  T_STARTUP_state().abStarted[NVRTASK - 1] = true;
  // The mailbox is published while the 49th wait runs (4800 to 4900 ms):
  // the 50th look, at 4900 ms, finds it.
  std::atomic<bool> done{false};
  const U64 start = svc_clock::mono_ns();
  // run_sleeping cannot be used here, since the mailbox has to appear during one particular wait.
  // This thread moves the clock in the same way but can act before it does so.
  std::thread nudger([&] {
    while (!done.load()) {
      U64 deadline = 0;
      const U64 now = svc_clock::mono_ns();
      // A deadline that has already passed is left alone; the unsigned subtraction below would
      // wrap to a huge step.
      if (svc_clock::next_sleep_deadline(&deadline) && deadline > now) {
        // The first look is at 0 ms and they are 100 ms apart, so the 50th is at 49 * 100 = 4900
        // ms. The mailbox is published before the clock moves, because the move wakes the waiting
        // thread and its last look could otherwise come too early.
        if (deadline - start == 4900ull * 1000000ull) publish(FOURCC("TNVR"), M_NVRAM);
        svc_clock::advance_ns(deadline - now);
      }
      // A short pause in real time, which lets the other thread reach its next sleep.
      timespec ts{0, 100000};
      nanosleep(&ts, nullptr);
    }
  });
  const MBOX found = T_STARTUP_mboxFetchMailbox(FOURCC("TNVR"), NVRTASK);
  done.store(true);
  // The thread uses the locals of this test by reference and has to be joined before they go;
  // destroying a thread that is still joinable would end the program.
  nudger.join();
  EXPECT_EQ(found, M_NVRAM);
  // The exact time shows that no further wait follows the successful look.
  EXPECT_EQ(svc_clock::mono_ns() - start, 4900ull * 1000000ull);
}

// ---- Language repair ----

TEST_F(Startup, LanguageIsRepairedAgainstTheModel) {
  const struct {
    U32 model;
    // Signed and wider than the stored U32, so that -1 can stand for an absent item without taking
    // a value away.
    S64 region;    // -1: absent
    S64 language;  // -1: absent
    U32 region_after;
    U32 language_after;
    // Messages to the NVRAM task, which do not always match a changed value: on the domestic model
    // the region is saved although it was already 0.
    int region_saves;
    int language_saves;
  } cases[] = {
      // Asian region with a western language on an international model.
      {kInternational, 1, 5, 1, 26, 0, 1},
      // A domestic model takes English and Spanish only, in region 0.
      {kDomestic, 0, 4, 0, 0, 1, 1},
      {kDomestic, 0, 12, 0, 12, 1, 0},
      {kInternational, 0, 5, 0, 5, 0, 0},
      {kInternational, 1, 22, 1, 22, 0, 0},
      // A region out of range is reset; a missing language gets the default.
      {kInternational, 2, 5, 0, 5, 1, 0},
      {kInternational, 1, -1, 1, 26, 0, 1},
  };
  for (const auto& c : cases) {
    // Removes the items of the case before, and with them the mailbox entry, which therefore has
    // to be published again.
    H_DATABASE_vInit();
    publish(FOURCC("TNVR"), M_NVRAM);
    set(FOURCC("SMDL"), c.model);
    // An absent item is left out altogether, which is not the same as storing a 0.
    if (c.region >= 0) set(FOURCC("SLNS"), static_cast<U32>(c.region));
    if (c.language >= 0) set(FOURCC("SLNG"), static_cast<U32>(c.language));
    T_STARTUP_vFixLanguage();
    const std::vector<Received> sent = drain(M_NVRAM);
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " region " << c.region << " language " << c.language);
    EXPECT_EQ(u32(FOURCC("SLNS")), c.region_after);
    // For region 1 on the international model, language 5 becomes 26 and is saved, while 22 is
    // accepted and causes no write.
    EXPECT_EQ(u32(FOURCC("SLNG")), c.language_after);
    EXPECT_EQ(count(sent, CMD_ID_WRITE_TO_NVR, FOURCC("SLNS")), c.region_saves);
    EXPECT_EQ(count(sent, CMD_ID_WRITE_TO_NVR, FOURCC("SLNG")), c.language_saves);
  }
}

// ---- Start state ----

TEST_F(Startup, StartStateFollowsSonarDemonstrationSerialAndTransducer) {
  const struct {
    const char* what;
    S64 sonar;   // SSEN, -1 absent
    S64 demo;    // SDEN, -1 absent
    // The unprogrammed number 0xFFFFFFFF is positive in 64 bits, 4294967295, so it is told apart
    // from the -1 for absent and does get stored.
    S64 serial;  // SENU, -1 absent
    U32 transducer;
    bool answers;
    U32 state;
    // This does not simply repeat the probe's answer: with the demonstration off it is 1 although
    // no transducer answered.
    U32 itxd;
    bool note;  // layer 320 registered
  } cases[] = {
      {"transducer answers", -1, -1, 5, 1, true, STATE_NORMAL_RUN, 1, false},
      {"no transducer: point of sale", -1, -1, 5, 1, false, STATE_POINT_OF_SALE, 0, true},
      {"sonar off, no transducer", 0, -1, 5, 1, false, STATE_NORMAL_RUN, 0, false},
      {"demonstration off, no transducer", -1, 0, 5, 1, false, STATE_NORMAL_RUN, 1, false},
      {"unprogrammed serial: burn-in", -1, -1, 0xFFFFFFFF, 1, true, STATE_BURN_IN, 1, true},
      {"ice transducer, demonstration on", -1, 1, 5, 27, false, STATE_PRE_POINT_OF_SALE, 0, false},
      {"ice transducer, demonstration unset", -1, -1, 5, 27, false, STATE_NORMAL_RUN, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vInit();
    // The note is sent to the view's mailbox as found in the database, which the line above has
    // just emptied.
    publish(FOURCC("TVUE"), M_VIEW);
    T_STARTUP_vResetForTests();
    if (c.sonar >= 0) set(FOURCC("SSEN"), static_cast<U32>(c.sonar));
    if (c.demo >= 0) set(FOURCC("SDEN"), static_cast<U32>(c.demo));
    if (c.serial >= 0) set(FOURCC("SENU"), static_cast<U32>(c.serial));
    set(FOURCC("SSTS"), c.transducer);
    // The answer that fake_detect gives when the start state is chosen.
    g_transducer.store(c.answers);
    g_detect_calls.store(0);
    T_STARTUP_vChooseStartState();
    EXPECT_EQ(T_STARTUP_state().eState.load(), c.state);
    EXPECT_EQ(u32(FOURCC("ITXD")), c.itxd);
    // The transducer is probed once whatever the outcome, also with the sonar switched off or in
    // burn-in.
    EXPECT_EQ(g_detect_calls.load(), 1);
    EXPECT_EQ(count(drain(M_VIEW), CMD_ID_REGISTER_LAYER, TRANSDUCER_NOT_DETECTED_LAYER), c.note ? 1 : 0);
    // Burn-in reports a detected transducer in any case; the other states report the flag.
    EXPECT_EQ(T_STARTUP_bIsSonarTransducerDetected(),
              c.state == STATE_BURN_IN ? TRUE : T_STARTUP_state().bTransducerConnected.load());
  }
}

// ---- System start ----

TEST_F(Startup, RunCommandReachesTheThirtyOneMailboxesOnceEach) {
  const MBOX expected[31] = {4,  10, 15, 14, 6,  5,  2,  26, 18, 12, 23, 11, 29, 13, 40, 41,
                             16, 33, 19, 20, 21, 24, 25, 8,  9,  31, 62, 72, 73, 71, 83};
  // Compares the table position by position, so a changed order fails here even when the same
  // mailboxes are reached.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(mboxTaskMailboxes[i], expected[i]) << i;
  opt_nodisclaimer.store(TRUE);
  T_STARTUP_vStartSystem();
  for (MBOX m : expected) {
    // drain() empties the mailbox, so a size of 1 also rules out a second run command, and the
    // check after the repeated start begins with an empty one.
    const std::vector<Received> got = drain(m);
    ASSERT_EQ(got.size(), 1u) << "mailbox " << m;
    EXPECT_EQ(got[0].cmd, CMD_ID_RUN_SYSTEM);
  }
  // No start state was chosen in this test, so normal run is what the reset left in place.
  EXPECT_EQ(u32(FOURCC("CCST")), STATE_NORMAL_RUN);
  // Idempotent once started.
  T_STARTUP_vStartSystem();
  EXPECT_TRUE(drain(M_VIEW).empty());
}

TEST_F(Startup, DisclaimerHoldsTheStartUntilAKeyAndIsSkippedWithNodisclaimer) {
  opt_nodisclaimer.store(FALSE);
  T_STARTUP_vStartSystem();
  EXPECT_EQ(T_STARTUP_state().eDisclaimerState.load(), DISCLAIMER_ACTIVE);
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), FALSE);
  // While the disclaimer is up the run command must not have been sent yet.
  EXPECT_TRUE(drain(M_VIEW).empty());
  // Pressed without run_sleeping, which works because the start by key does not sleep in normal
  // run.
  press(KEY_BIT_MENU);  // any key, in normal run without a wait
  EXPECT_EQ(T_STARTUP_state().eDisclaimerState.load(), DISCLAIMER_FINISHED);
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), TRUE);
  EXPECT_EQ(drain(M_VIEW).size(), 1u);
}

TEST_F(Startup, FirstBootOpensTheQuickSetUpAndLeavingItMarksItDone) {
  // The fixture stores the item as TRUE. Without the entry the unit counts as never set up.
  H_DATABASE_vDeleteEntry(FOURCC("SQCD"));
  opt_nodisclaimer.store(TRUE);
  T_STARTUP_vFirstBoot();
  // Starts as the opposite of the value expected, so a fetch that leaves it alone cannot pass the
  // check.
  BOOLEAN b = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SQCD"), &b, nullptr, nullptr));
  EXPECT_EQ(b, FALSE);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SRDF"), &b, nullptr, nullptr));  // factory defaults restored
  EXPECT_EQ(b, TRUE);
  // Opening the quick set-up sleeps on the virtual clock, so the start has to run under
  // run_sleeping.
  const U64 took = run_sleeping([] { T_STARTUP_vStartSystem(); });
  EXPECT_EQ(took, 1000u);  // the second before the quick set-up opens
  EXPECT_EQ(T_STARTUP_state().bQuickConfigMenuDisplayed.load(), TRUE);
  // Leaving the menu turns both flags round: the quick set-up is now done and the mark for
  // restored defaults is cleared.
  T_STARTUP_vRemoveQuickConfigMenu();
  EXPECT_EQ(T_STARTUP_state().bQuickConfigMenuDisplayed.load(), FALSE);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SQCD"), &b, nullptr, nullptr));
  EXPECT_EQ(b, TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SRDF"), &b, nullptr, nullptr));
  EXPECT_EQ(b, FALSE);
  // The next boot: the quick set-up is done, nothing opens.
  T_STARTUP_vResetForTests();
  T_STARTUP_state().pTimer = L_TIMER_Allocate();
  T_STARTUP_vFirstBoot();
  // Zero milliseconds: the second of waiting belongs to the quick set-up and is skipped with it.
  EXPECT_EQ(run_sleeping([] { T_STARTUP_vStartSystem(); }), 0u);
  EXPECT_EQ(T_STARTUP_state().bQuickConfigMenuDisplayed.load(), FALSE);
}

// ---- The poll ----

TEST_F(Startup, OperatingTimeAdvancesSixHundredSecondsEveryThreeHundredPolls) {
  set(FOURCC("SAGE"), 1000);
  T_STARTUP_state().bTransducerConnected.store(TRUE);
  // The time is added in one step of 600 seconds for 300 polls, 2 seconds per poll, and not bit by
  // bit, so after 299 polls the item is unchanged.
  for (int i = 0; i < 299; ++i) T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(u32(FOURCC("SAGE")), 1000u);
  T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(u32(FOURCC("SAGE")), 1600u);
  // The same total is stored in a second item as well.
  EXPECT_EQ(u32(FOURCC("SAGS")), 1600u);
  // A second full round shows that the countdown starts again at 300 after it has run out.
  for (int i = 0; i < 299; ++i) T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(u32(FOURCC("SAGE")), 1600u);
  T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(u32(FOURCC("SAGE")), 2200u);
}

TEST_F(Startup, NotDetectedNoteGoesAtTheFirstPollButStaysInBurnIn) {
  publish(FOURCC("TVUE"), M_VIEW);
  T_STARTUP_state().bTransducerConnected.store(FALSE);
  set(FOURCC("CCST"), STATE_POINT_OF_SALE);
  T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(count(drain(M_VIEW), CMD_ID_UNREGISTER_LAYER, TRANSDUCER_NOT_DETECTED_LAYER), 1);
  // Set back to 0 for the second half, so that the missing message is due to the burn-in state and
  // not to polls already counted.
  T_STARTUP_state().s32TransducerConnectedTimer = 0;
  set(FOURCC("CCST"), STATE_BURN_IN);
  // Several polls, where a single one was enough to remove the note in the other state.
  for (int i = 0; i < 5; ++i) T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(count(drain(M_VIEW), CMD_ID_UNREGISTER_LAYER, TRANSDUCER_NOT_DETECTED_LAYER), 0);
}

TEST_F(Startup, AfterShutdownNoTimerOrPollActs) {
  publish(FOURCC("TVUE"), M_VIEW);
  set(FOURCC("SAGE"), 1000);
  // With 1 left, the next poll would add the 600 seconds if polls still had an effect, so the
  // unchanged "SAGE" below proves something.
  T_STARTUP_state().u32AgeCountdown = 1;
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  T_STARTUP_vHandleMessage(&m->msghdr);
  // Drops what the shutdown itself may have sent, so that the final check sees the poll and the
  // timer alone.
  drain(M_VIEW);
  T_STARTUP_vHandleDBPOLLTimer();
  T_STARTUP_vHandleStartupTimer();
  EXPECT_EQ(u32(FOURCC("SAGE")), 1000u);
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), FALSE);
  EXPECT_TRUE(drain(M_VIEW).empty());
  // Keys after the shutdown are released unread.
  press(KEY_BIT_EXIT);
  // Before the shutdown EXIT would have started the system.
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), FALSE);
}

}  // namespace
}  // namespace startup_test
