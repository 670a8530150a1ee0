// The task roster, the mailbox bindings of Main and the starts of tasks.
#include "app/roster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <regex>
#include <set>
#include <string>

#include "app/app_main.h"
#include "app/start.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

// Ids run from 1 without gaps, so the row for an id sits at index id - 1; the other tests here,
// and the task_disabled flags, count on that. The loop also holds ROSTER_psTaskTable to the same
// order: stack size, priority and start function at index i must be those of row i.
TEST(Roster, EveryRowInIdOrderWithTheGeneratedName) {
  // An assertion that ends the test, because the loop reads the task table at the same indexes.
  // The size also fixes the valid ids at 1 to 73, which is why 0 and 74 serve as the bad ids
  // further down.
  ASSERT_EQ(g_ROSTER_rows.size(), 73u);
  for (size_t i = 0; i < g_ROSTER_rows.size(); ++i) {
    const ROSTER_ROW& row = g_ROSTER_rows[i];
    EXPECT_EQ(row.id, static_cast<TASK>(i + 1));
    EXPECT_STREQ(row.name, get_task_name(static_cast<U32>(row.id)));
    const TASK_PARAM& p = ROSTER_psTaskTable()[i];
    EXPECT_EQ(p.TParamStackSize, row.u16StackSize);
    EXPECT_EQ(p.TParamPriority, row.priority);
    EXPECT_EQ(p.TParamStartFunction, row.entry);
  }
}

// A sample of rows is held to literal numbers, so a changed stack size or priority in the roster
// fails here until the case is changed with it.
TEST(Roster, RowsKeepTheirNumbers) {
  struct Case {
    TASK id;
    const char* name;
    U16 stack;
    PRIORITY priority;
    // Compared as text with the row's entry_name; the function pointer in the row's entry is
    // checked against the task table in the test above.
    const char* entry;
  };
  const Case cases[] = {
      {1, "RTXCBUG", 2048, 90, "rtxcbug"},
      {2, "UARTTASK", 1024, 70, "T_UART_vMain"},
      {6, "VIEWKEYTASK", 512, 98, "T_VIEWKEY_vMain"},
      {13, "CHARTTASK", 61440, 100, "T_CHART_vMain"},
      {15, "MENUTASK", 4098, 98, "T_MENU_vMain"},
      {17, "BTNCTASK", 32768, 100, "T_BTNC_vMain"},
      {18, "STARTTASK", 2048, 95, "T_STARTUP_vMain"},
      {28, "ACCCOMM", 512, 80, "T_ACC_COMM_vMain"},
      {36, "RENDER3DTASK", 4096, 100, "T_3D_HISTORY_RENDER_vMain"},
      {45, "XIDTASK", 4096, 60, "T_XDUCERID_vMain"},
      {55, "PINGRECORDREADTASK", 2048, 100, "T_READ_RECORD_PINGDATA_vMain"},
      {57, "ETHBCASTTASK", 32768, 97, "T_ETHBCAST_vMain"},
      {66, "CATCHSIGNALTASK", 4096, 126, "T_CATCH_SIGNAL_vMain"},
      {67, "IHELMOREMOTETASK", 1024, 126, "T_IHELMO_REMOTE_vMain"},
      {68, "MAPPICKERTASK", 4096, 126, "T_CHART_SELECT_vMain"},
      {69, "CHIRPRADARSERVERTASK", 2048, 85, "T_RADAR_SERVER_CHIRP_vMain"},
      {73, "NMEA2KSTACKTASK", 32768, 100, "T_NMEA2K_STACK_vMain"},
  };
  for (const Case& c : cases) {
    // Id 18, STARTTASK, reads index 17, and id 73 reads index 72, the last one. A case with id 0
    // would have no row to read.
    const ROSTER_ROW& row = g_ROSTER_rows[static_cast<size_t>(c.id - 1)];
    EXPECT_STREQ(row.name, c.name);
    EXPECT_EQ(row.u16StackSize, c.stack) << c.name;
    EXPECT_EQ(row.priority, c.priority) << c.name;
    EXPECT_STREQ(row.entry_name, c.entry);
  }
}

// Membership is compared both ways: a row that is built but missing from the set fails, and so
// does one in the set that is not built. The set holds every id from 1 to 73, so a new row needs
// its id added here.
TEST(Roster, OnlyTheTasksThatEndAtOnceAndTheBuiltSubsystemsAreBuilt) {
  // The serial-port (2), display (4), view (5), view-key (6), ADC (7), keyboard (8), speed (9),
  // info (10), process (11), ping (12), chart (13), NVRAM (14), menu (15), navigation (16), start-up (18), tone (19),
  // NMEA (20), alarm (21), PC link (22), accessory (24), water-temperature (25), battery (26), card (29),
  // in-line test (27), sonar history (30), chart information (32), 3-D chart (38), pilot-book page (39),
  // playback reader (55), remote-control (63), message-box (64), live-mapping (65), fishing-spot (66) and chart
  // selection (68) tasks run.
  const std::set<TASK> built{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                             23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                             45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                             69, 70, 71, 72, 73};
  for (const ROSTER_ROW& row : g_ROSTER_rows) {
    EXPECT_EQ(ROSTER_bBuilt(row.id), built.count(row.id) == 1) << row.name;
  }
  // The ids just below and just above the valid range must be answered with false, not looked up
  // in the roster.
  EXPECT_FALSE(ROSTER_bBuilt(0));
  EXPECT_FALSE(ROSTER_bBuilt(74));
  // STARTTASK is built: Main waits for it unless the command line disabled it.
  task_disabled[STARTTASK - 1].store(FALSE);
  // The answer follows the flag at the time of the call, so the same process sees it change from
  // true to false as the flag is set.
  EXPECT_TRUE(START_bAwaitStartupTask());
  task_disabled[STARTTASK - 1].store(TRUE);
  EXPECT_FALSE(START_bAwaitStartupTask());
  // The flags are shared by the whole process and this test has no fixture to reset them; left
  // set, STARTTASK would stay disabled for tests that follow.
  task_disabled[STARTTASK - 1].store(FALSE);
}

// The order of the bindings is part of what is checked, and it is not the numeric one: M_KEYB (10)
// comes before M_ADC (7). A new binding therefore has to be entered here at the same position as
// in g_APP_mailboxBindings.
TEST(MainBindings, FiftyFourMailboxesBoundInOrder) {
  struct Case {
    const char* mbox_name;
    MBOX mbox;
    const char* sema_name;
    SEMA sema;
  };
  const Case cases[] = {
      {"M_COM1A", 2, "SEMA_MBOX_COM1A", 34},
      {"M_DUMMY", 3, "SEMA_MBOX_DUMMY", 36},
      {"M_DISPLAY", 4, "SEMA_MBOX_DISPLAY", 35},
      {"M_VIEW", 5, "SEMA_MBOX_VIEW", 55},
      {"M_VIEWKEY", 6, "SEMA_MBOX_VIEWKEY", 56},
      {"M_KEYB", 10, "SEMA_MBOX_KEYB", 41},
      {"M_ADC", 7, "SEMA_MBOX_ADC", 25},
      {"M_SPEED", 11, "SEMA_MBOX_SPEED", 51},
      {"M_PROCESS", 9, "SEMA_MBOX_PROCESS", 50},
      {"M_HISTORY", 31, "SEMA_MBOX_HISTORY", 37},
      {"M_PING", 8, "SEMA_MBOX_PING", 48},
      {"M_MENU", 15, "SEMA_MBOX_MENU", 42},
      {"M_INFO", 12, "SEMA_MBOX_INFO", 38},
      {"M_CHART", 13, "SEMA_MBOX_CHART", 31},
      {"M_NAV", 16, "SEMA_MBOX_NAV", 44},
      {"M_NVRAM", 14, "SEMA_MBOX_NVRAM", 46},
      {"M_STARTUP", 17, "SEMA_MBOX_STARTUP", 52},
      {"M_TONE", 18, "SEMA_MBOX_TONE", 54},
      {"M_NMEA", 19, "SEMA_MBOX_NMEA", 45},
      {"M_ALARM", 20, "SEMA_MBOX_ALARM", 26},
      {"M_PCCOM", 21, "SEMA_MBOX_PCC", 47},
      {"M_BAROMETER", 22, "SEMA_MBOX_BAR", 28},
      {"M_WTEMP", 24, "SEMA_MBOX_WTEMP", 53},
      {"M_BATTERY", 25, "SEMA_MBOX_BATT", 27},
      {"M_INLINETEST", 26, "SEMA_MBOX_INLINETEST", 40},
      {"M_ACCESSORY", 23, "SEMA_MBOX_ACC", 23},
      {"M_ACC_COMM", 27, "SEMA_MBOX_ACC_COMM", 24},
      {"M_MMC", 29, "SEMA_MBOX_MMC", 43},
      {"M_BUTTON", 32, "SEMA_MBOX_BUTTON", 30},
      {"M_CHART_INFO", 33, "SEMA_MBOX_CHART_INFO", 57},
      {"M_3D_HISTORY", 34, "SEMA_MBOX_3D_HISTORY", 58},
      {"M_3D_PROCESS", 35, "SEMA_MBOX_3D_PROCESS", 59},
      {"M_3D_RENDER", 36, "SEMA_MBOX_3D_RENDER", 60},
      {"M_DEVELOPMENT", 37, "SEMA_MBOX_DEVELOPMENT", 61},
      {"M_BATHYMETRY", 39, "SEMA_MBOX_BATHYMETRY", 29},
      {"M_CHART3D", 40, "SEMA_MBOX_CHART3D", 32},
      {"M_HTML", 41, "SEMA_MBOX_HTML", 33},
      {"M_ETHERNET", 45, "SEMA_MBOX_ETHERNET", 139},
      {"M_FCIDSERVER", 80, "SEMA_MBOX_FCIDSERVER", 297},
      {"M_SOUND", 46, "SEMA_MBOX_SOUND", 165},
      {"M_GMSG", 53, "SEMA_MBOX_GMSG", 190},
      {"M_GMSG_TEST", 54, "SEMA_MBOX_GMSG_TEST", 192},
      {"M_SUDPIN", 57, "SEMA_MBOX_SUDPIN", 204},
      {"M_SUDPOUT", 58, "SEMA_MBOX_SUDPOUT", 206},
      {"M_NMEA2K_STACK", 83, "SEMA_MBOX_NMEA2K", 329},
      {"M_SYSTIME_EDIT", 62, "SEMA_MBOX_SYSTIME_EDIT", 234},
      {"M_MESSAGEBOX", 72, "SEMA_MBOX_MESSAGEBOX", 269},
      {"M_BT_REMOTE", 71, "SEMA_MBOX_BTREMOTE", 264},
      {"M_BTNC", 77, "SEMA_MBOX_BTNC", 39},
      {"M_BRASK_NETWORKING", 81, "SEMA_MBOX_BRASK_NETWORKING", 305},
      {"M_ZENLITH_NETWORKING", 82, "SEMA_MBOX_ZENLITH_NETWORKING", 324},
      {"M_MAPWEAVER_LIVE", 73, "SEMA_MBOX_MAPWEAVERLIVE", 270},
      {"M_CATCH_SIGNAL", 74, "SEMA_MBOX_CATCHSIGNAL", 275},
      {"M_CHART_SELECT", 76, "SEMA_MBOX_MAPPICKER", 278},
  };
  // Ends the test on a different length, since the loop below indexes both tables with one
  // counter.
  ASSERT_EQ(std::size(cases), g_APP_mailboxBindings.size());
  std::set<MBOX> seen;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const MBOX_BINDING& b = g_APP_mailboxBindings[i];
    EXPECT_EQ(b.mbox, cases[i].mbox) << i;
    EXPECT_EQ(b.sema, cases[i].sema) << i;
    // The name is looked up from the bound number, so this ties number and name together: mailbox
    // 10 has to be called M_KEYB in the generated names too.
    EXPECT_STREQ(get_mailbox_name(static_cast<U32>(b.mbox)), cases[i].mbox_name);
    EXPECT_STREQ(get_semaphore_name(static_cast<U32>(b.sema)), cases[i].sema_name);
    // insert gives false in its second member when the number is already in the set, which is how
    // a mailbox bound twice shows up.
    EXPECT_TRUE(seen.insert(b.mbox).second) << "bound twice: " << cases[i].mbox_name;
  }
}

// Compares position by position, so swapping two tasks in g_APP_laterTasks fails even though the
// same tasks are still listed.
TEST(MainBindings, LaterTasksInTheirOrder) {
  const char* const names[] = {
      "INLINETESTTASK",   "MAPWEAVERLIVETASK",
      "CATCHSIGNALTASK",  "MAPPICKERTASK",
      "TONETASK",         "INFOTASK",
      "ACCTASK",          "MESSAGEBOXTASK",
      "SPEEDTASK",        "MMCTASK",
      "CHARTTASK",        "CHART3DTASK",
      "HTMLTASK",         "NAVTASK",
      "CHARTINFOTASK",    "NMEATASK",
      "ALARMTASK",        "BATTTASK",
      "PCCTASK",          "WTEMPTASK",
      "PINGTASK",         "PINGRECORDREADTASK",
      "PROCESSTASK",      "HISTORYTASK",
      "BTREMOTETASK",     "BTNCTASK",
      "BRASKNETWORKTASK", "ZENLITHNETWORKTASK",
  };
  ASSERT_EQ(std::size(names), g_APP_laterTasks.size());
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_STREQ(get_task_name(static_cast<U32>(g_APP_laterTasks[i])), names[i]);
  }
}

// The task module with the roster's table, once per program.
void start_task_module() {
  // The initialiser of a local static runs on the first call only, so the SetUp of each later test
  // leaves the tables alone instead of initialising them again under tasks that have already run.
  // The roster is installed before TASK_Init.
  static const bool once = [] {
    ROSTER_vInstall();
    MUTEX_Init();
    SEMA_Init();
    TASK_Init();
    return true;
  }();
  (void)once;
}

// Waits (briefly, real time) until the task's thread has ended.
bool task_ended(TASK id) {
  // Gives up after 2000 looks, so a task that hangs makes the caller's check fail instead of
  // stopping the whole run.
  for (int i = 0; i < 2000; ++i) {
    const TASK_INFO* block = TASK_psBlock(id);
    // Both marks have to be clear: the alive flag and the thread id. They are also clear for a
    // task that was never started, so a true result proves a run only together with the start's
    // return code and its log line.
    if (block != nullptr && !block->bAlive.load() && block->ThreadID.load() == 0) return true;
    test_support::settle(1);
  }
  return false;
}

// Clears every disable flag before and after each test, so a test may set one and return early
// without affecting the next.
class RosterStart : public ::testing::Test {
 protected:
  void SetUp() override {
    start_task_module();
    for (auto& f : task_disabled) f.store(FALSE);
  }
  void TearDown() override {
    for (auto& f : task_disabled) f.store(FALSE);
  }
};

TEST_F(RosterStart, EndedTasksStartAndEndThemselves) {
  struct Case {
    TASK id;
    const char* line;  // the task's own line before it ends, if any
  };
  const Case cases[] = {
      {DUMMYTASK, nullptr},
      {BTNCTASK, nullptr},
      {RADARTASK, R"(\[40\] T_RADAR_vMain TERMINATED ----------------\n\r\n)"},
      {CHIRPRADARSERVERTASK,
       R"(\[52\] T_RADAR_SERVER_CHIRP_vMain !!!!!!!!!!!!!!!!! TERMINATING CHIRP RADAR TASK  !!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\r\n)"},
      {SLPDTASK, R"(\[39\]T_SLPD_vMain: LWP ID \d+\r\n)"},
      {SOCKETTASK, R"(\[33\]T_SOCKET_vMain: LWP ID \d+\r\n)"},
  };
  for (const Case& c : cases) {
    // The capture starts before the task does and is read only after the wait, because the task
    // writes its line from its own thread; reading earlier could miss it.
    testing::internal::CaptureStdout();
    const ERC rc = ROSTER_eStart(c.id);
    const bool ended = task_ended(c.id);
    const std::string out = testing::internal::GetCapturedStdout();
    const char* name = get_task_name(static_cast<U32>(c.id));
    EXPECT_EQ(rc, 0) << name;
    EXPECT_TRUE(ended) << name;
    // The starting thread logs as id 74, one past the last task. For RADARTASK, id 52, the text is
    // " 74 MAINTHREAD starting task 52 RADARTASK" and a line end.
    EXPECT_NE(out.find(" 74 MAINTHREAD starting task " + std::to_string(c.id) + " " + name + "\r\n"), std::string::npos)
        << out;
    if (c.line != nullptr) {
      // Logged by the task itself, under its own id and name.
      const std::string pattern = " " + std::to_string(c.id) + " " + name + " " + c.line;
      // A search, not a full match, since the start line is in the same output. The \d+ in two of
      // the patterns is there because the LWP id differs from run to run.
      EXPECT_TRUE(std::regex_search(out, std::regex(pattern))) << out;
    }
  }
}

// Every row of the roster is built now (the chart information task was the
// last): only a disabled task is left not to start.
TEST_F(RosterStart, DisabledTasksDoNotStart) {
  // Not undone here; the fixture's TearDown clears it.
  task_disabled[DUMMYTASK - 1] = TRUE;
  testing::internal::CaptureStdout();
  // Skipping a disabled task counts as success, while an id outside 1 to 73 is an error with a
  // negative code.
  EXPECT_EQ(ROSTER_eStart(DUMMYTASK), 0);
  EXPECT_EQ(ROSTER_eStart(0), -lsTASK_INVALID);
  EXPECT_EQ(ROSTER_eStart(74), -lsTASK_INVALID);
  const std::string out = testing::internal::GetCapturedStdout();
  // A disabled task is skipped silently.
  EXPECT_EQ(out.find("DUMMYTASK"), std::string::npos) << out;
  // Covers the two refused ids as well: neither may be reported as a task that is not built.
  EXPECT_EQ(out.find("is not built"), std::string::npos) << out;
  // A task that ran and ended leaves the same two values, so it is the missing name in the log
  // above that shows no start took place.
  EXPECT_EQ(TASK_psBlock(DUMMYTASK)->ThreadID.load(), 0u);
  EXPECT_FALSE(TASK_psBlock(DUMMYTASK)->bAlive.load());
  for (const ROSTER_ROW& row : g_ROSTER_rows) EXPECT_TRUE(ROSTER_bBuilt(row.id)) << row.name;
}

// Runs in a child process, so the virtual clock and the dump state end with it. The markers go to
// the same stream as the log, which turns time into position: "60 s later" is written before the
// last 1000 ms are added to the 59000, so a line released at 60000 ms must come after it.
TEST_F(RosterStart, DuringADumpOtherTasksWaitSixtySecondsPerLine) {
  // In this style the child runs the test program afresh instead of continuing from a fork, which
  // matters because earlier tests may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        svc_clock::use_virtual();
        L_UTILS_vDebugDump();      // this thread dumps; the log is on standard error now
        ROSTER_eStart(RADARTASK);  // its line waits
        test_support::settle(50);
        fprintf(stderr, "59 s later\n");
        svc_clock::advance_ms(59000);
        test_support::settle(50);
        fprintf(stderr, "60 s later\n");
        svc_clock::advance_ms(1000);
        const bool ended = task_ended(RADARTASK);
        fprintf(stderr, "ended %d\n", ended ? 1 : 0);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), ::testing::Truly([](const std::string& err) {
        const size_t late = err.find("60 s later\n");
        const size_t line = err.find(" 52 RADARTASK [40] T_RADAR_vMain TERMINATED");
        // A task line released too early, at 59 s or before, would stand ahead of the marker and
        // fail the comparison. "ended 1" adds that the task went on to finish after its wait.
        return late != std::string::npos && line != std::string::npos && late < line &&
               err.find("ended 1\n") != std::string::npos;
      }));
}

}  // namespace
