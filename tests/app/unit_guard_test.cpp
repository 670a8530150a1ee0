// What the process checks before the unit starts (a usable root, one unit
// per folder, the help text) and what closing the window does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/roster.h"
#include "app/unit_guard.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/temp_root.h"
#include "support/svc_fixture.h"
#include "support/torvex_process.h"
#include "ui/t_keyboard.h"

namespace fs = std::filesystem;

namespace {

// Each case gives the answer and the exact reason text. Links are followed: one to a folder is as
// good as the folder, and one whose target is gone reads as missing. A path below a plain file
// gets its own wording, with the system's error text in it.
TEST(UnitGuard, RootMustBeAFolderTheUnitCanWrite) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string file = dir.path() + "/file";
  std::ofstream(file) << "x";
  fs::create_directories(dir.path() + "/folder");
  fs::create_directory_symlink(dir.path() + "/folder", dir.path() + "/link");
  // The target "gone" is never created, which makes this link dangle.
  fs::create_directory_symlink(dir.path() + "/gone", dir.path() + "/dangling");
  struct Case {
    std::string root;
    BOOLEAN ok;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"/", TRUE, ""},
      {dir.path() + "/folder", TRUE, ""},
      {dir.path() + "/link", TRUE, ""},
      {dir.path() + "/missing", FALSE, "does not exist"},
      {dir.path() + "/dangling", FALSE, "does not exist"},
      {file, FALSE, "is not a folder"},
      {file + "/below", FALSE, "cannot be reached (Not a directory)"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so the empty text expected for a usable root shows that no reason was
    // written.
    std::string why;
    EXPECT_EQ(c.ok, APP_bRootUsable(c.root, &why)) << c.root;
    EXPECT_EQ(c.why, why) << c.root;
  }
  // A folder without write permission; the superuser writes anyway, so the
  // case holds only for others.
  if (geteuid() != 0) {
    fs::create_directories(dir.path() + "/ro");
    chmod((dir.path() + "/ro").c_str(), 0555);
    std::string why;
    EXPECT_EQ(FALSE, APP_bRootUsable(dir.path() + "/ro", &why));
    EXPECT_EQ("is read-only", why);
    chmod((dir.path() + "/ro").c_str(), 0755);
  }
}

// A result of 0 or more is an open descriptor that the caller owns, and the lock lasts as long as
// it stays open. -1 means somebody else holds the folder, and holder then says who.
TEST(UnitGuard, LockIsHeldUntilItsDescriptorCloses) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  std::string holder;
  const int fd = APP_nLockFolder(dir.path(), &holder);
  ASSERT_GE(fd, 0) << holder;
  // The process id is in the file.
  std::ifstream in(dir.path() + "/" + APP_LOCK_FILE);
  long pid = 0;
  in >> pid;
  EXPECT_EQ(static_cast<long>(getpid()), pid);
  // A second taker (another open of the file, as another process makes) is
  // refused and told who holds it.
  EXPECT_EQ(-1, APP_nLockFolder(dir.path(), &holder));
  // The kernel's short name for this process, which the guard is expected to put in brackets after
  // the id.
  char comm[32] = {};
  std::ifstream("/proc/self/comm").getline(comm, sizeof comm);
  EXPECT_EQ("process " + std::to_string(getpid()) + " (" + comm + ")", holder);
  // Closed (the process ended): free again.
  close(fd);
  // Nothing here removes the lock file, so a plain close must be enough to free the folder.
  const int again = APP_nLockFolder(dir.path(), &holder);
  EXPECT_GE(again, 0);
  close(again);
}

TEST(UnitGuard, LockOfAFileWithoutAnIdNamesAnotherProcess) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  std::string holder;
  const int fd = APP_nLockFolder(dir.path(), &holder);
  ASSERT_GE(fd, 0);
  // Empties the file while fd stays open, so the lock is still held. The refusal below must rest
  // on the lock and not on the file's contents.
  ASSERT_EQ(0, ftruncate(fd, 0));  // taken, its id not yet written
  EXPECT_EQ(-1, APP_nLockFolder(dir.path(), &holder));
  EXPECT_EQ("another process", holder);
  close(fd);
}

TEST(UnitGuard, FolderThatCannotHoldTheLockIsReported) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  std::string holder;
  // -2 sets a lock that cannot be made apart from one that is taken (-1); holder then carries the
  // system's error text instead of a process.
  EXPECT_EQ(-2, APP_nLockFolder(dir.path() + "/missing", &holder));
  EXPECT_EQ("No such file or directory", holder);
}

TEST(UnitGuard, HelpNamesEveryWordOfTheCommandLine) {
  const std::string usage = APP_pcUsage();
  for (const char* word : {"task_flush", "task_add", "task_rem", "quit_sec", "debug_sec", "fake_key", "sleeper",
                           "fake_transducer", "no_log", "no_adc", "fsync", "nodisclaimer", "notone", "--help"}) {
    // The two spaces before and the one after pin the word to an entry of its own, so a mention
    // inside a longer word does not count.
    EXPECT_NE(std::string::npos, usage.find(std::string("  ") + word + " ")) << word;
  }
  struct Case {
    std::vector<const char*> argv;
    bool help;
  };
  // The option counts at any position, as after "quit_sec 4", but only as an exact, case-sensitive
  // word.
  const std::vector<Case> cases = {
      {{"torvex"}, false},
      {{"torvex", "--help"}, true},
      {{"torvex", "-h"}, true},
      {{"torvex", "quit_sec", "4", "--help"}, true},
      {{"torvex", "--helpx"}, false},
      {{"torvex", "help"}, false},
      {{"torvex", "-H"}, false},
  };
  for (const Case& c : cases) {
    // Holds no closing null pointer as the argv of main does, so APP_bHelpAsked has to stop at the
    // count it is given.
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(c.help, APP_bHelpAsked(static_cast<int>(argv.size()), argv.data())) << argv.back();
  }
}

class WindowClosed : public ::testing::Test {
 protected:
  void SetUp() override {
    ROSTER_vInstall();
    test_support::init_service_tables();
    H_DATABASE_vInit();
  }
  void TearDown() override { test_support::end_virtual_clock(); }
};

TEST_F(WindowClosed, AsksTheKeyboardTaskToPowerOff) {
  // Only the mailbox number is published, and no keyboard task runs, so the request stays in the
  // mailbox for the test to read.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  APP_vWindowClosed();
  MSGHEADER* header = L_MBOX_Receive(M_KEYB);
  ASSERT_NE(nullptr, header);
  const auto* msg = reinterpret_cast<const MSG_INITIATE_SHUTDOWN*>(header);
  EXPECT_EQ(CMD_ID_INITIATE_SHUTDOWN, msg->header.Cmd);
  EXPECT_EQ(TRUE, msg->bPowerOff);
  EXPECT_EQ(FALSE, msg->bReset);
  // The receiver releases the message, after its last use through msg.
  H_MEMORY_vDumpMail(header);
  EXPECT_EQ(nullptr, L_MBOX_Receive(M_KEYB)) << "one request";
}

// The child would pause for ever after the call, so exit status 10 can come only from the
// power-down.
TEST_F(WindowClosed, WithoutAKeyboardTaskThePowerDownStillComes) {
  // No task is published: nothing to walk, and the power-down's status.
  EXPECT_EXIT(
      {
        APP_vWindowClosed();
        for (;;) pause();
      },
      ::testing::ExitedWithCode(10), "");
}

}  // namespace
