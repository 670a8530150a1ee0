// The backlight facade against the simulated board's sysfs files in a root
// of the test's own: the PWM table, the set-up's default and raising of a
// dim stored level, the steps at their bounds, save and restore, standby's
// run file and the files a missing /sys leaves alone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "board/h_backlight.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

// Key of the stored level; the tests change the level through the database and then watch what the
// facade does.
constexpr FOURCHARID kSBAK = FOURCC("SBAK");

// A missing file reads as an empty string, which differs from the PWM values and run flags
// expected below.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Backlight : public SvcFixture {
 protected:
  // The base fixture comes first because the database and the facade build on its services. The
  // simulated files then go into this test's own root, which already exists as a member.
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    H_BACKLIGHT_vProvideSimulated();
  }
  // Notices still waiting in the display mailbox are received and freed until it is empty, before
  // the base fixture takes its services down.
  void TearDown() override {
    while (MSGHEADER* m = L_MBOX_Receive(M_DISPLAY)) H_MEMORY_vDumpMail(m);
    SvcFixture::TearDown();
  }
  std::string brightness() const { return read_file(root.host(BRIGHTNESS_DIGITAL)); }
  std::string run() const { return read_file(root.host(BACKLIGHT_PWM_RUN)); }
  S32 level() const {
    // -1 lies outside 0..10, so a fetch that writes nothing cannot pass for a real level.
    S32 v = -1;
    H_DATABASE_bFetchS32(kSBAK, &v, nullptr, nullptr);
    return v;
  }

  test_support::TempRoot root;
};

TEST_F(Backlight, EveryLevelWritesItsPwmValueAndOthersNothing) {
  // Indexed by level: level 7 must write 113 and level 10 must write 250.
  const int expected[11] = {1, 2, 4, 10, 25, 50, 75, 113, 150, 200, 250};
  for (S32 level = 0; level <= 10; ++level) {
    H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level));
    EXPECT_EQ(brightness(), std::to_string(expected[level])) << level;
  }
  // Puts a known value in the file first, so a stray write for 11 or -1 would show as a change
  // from 113.
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_7);
  EXPECT_EQ(brightness(), "113");
  // Outside 0..10 the hardware keeps what it has.
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(11));
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(-1));
  EXPECT_EQ(brightness(), "113");
}

TEST_F(Backlight, StandbySwitchesTheRunFile) {
  H_BACKLIGHT_vEnableDisableBacklight(FALSE);
  EXPECT_EQ(run(), "0");
  H_BACKLIGHT_vEnableDisableBacklight(TRUE);
  EXPECT_EQ(run(), "1");
}

TEST_F(Backlight, SetUpDefaultsTo10OrTo7InIceModeAndSubscribes) {
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(level(), 10);
  EXPECT_EQ(brightness(), "250");
  // Set-up must have subscribed the mailbox it was given, so this change has to arrive there as a
  // notice.
  H_DATABASE_bUpdateValueS32(kSBAK, 8, P_NORMAL);
  MSGHEADER* notice = L_MBOX_Receive(M_DISPLAY);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(reinterpret_cast<MESSAGE_NEW_DATA*>(notice)->FourCharId, kSBAK);
  // The receiver owns the mail and has to free it.
  H_MEMORY_vDumpMail(notice);

  // A fresh database has no stored level, so set-up must choose a default again, this time with
  // the ice flag set: 7, written as 113.
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), TRUE, P_NORMAL);
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(level(), 7);
  EXPECT_EQ(brightness(), "113");
}

TEST_F(Backlight, StoredLevelsAtOrBelowFourComeBackAsFive) {
  // 4 and below are raised, 5 and above kept.
  const struct {
    S32 stored;
    S32 after;
    const char* pwm;
  } cases[] = {{2, 5, "50"}, {4, 5, "50"}, {5, 5, "50"}, {6, 6, "75"}, {10, 10, "250"}};
  for (const auto& c : cases) {
    // Starting from a fresh database each time keeps the level of one case out of the next.
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingS32(kSBAK, c.stored, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_BACKLIGHT_vSetup(M_DISPLAY);
    EXPECT_EQ(level(), c.after) << c.stored;
    EXPECT_EQ(brightness(), c.pwm) << c.stored;
  }
  // Above 10 it is only stored back: the hardware keeps its value.
  H_DATABASE_vInit();
  // The last case left the hardware at 250 for level 10. Level 11 must be stored as it is while
  // the file still reads 250, so a new last case in the table would change the value expected
  // here.
  H_DATABASE_bUpdateEverythingS32(kSBAK, 11, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(level(), 11);
  EXPECT_EQ(brightness(), "250");
}

TEST_F(Backlight, StepsClampAtTheirBounds) {
  H_BACKLIGHT_vSetup(M_DISPLAY);
  // The result tells whether the level moved, not whether the full step fitted: 9 + 3 stops at 10
  // and is TRUE, 10 + 1 also stops at 10 but is FALSE. Downwards, 2 - 3 stops at 0 and is TRUE.
  const struct {
    S32 from;
    S32 amount;
    BOOLEAN changed;
    S32 to;
  } cases[] = {
      {9, 3, TRUE, 10},  {9, 1, TRUE, 10}, {10, 1, FALSE, 10}, {2, -3, TRUE, 0},  {1, -1, TRUE, 0},
      {0, -1, FALSE, 0}, {0, 1, TRUE, 1},  {5, 0, FALSE, 5},   {0, 10, TRUE, 10}, {10, -10, TRUE, 0},
  };
  for (const auto& c : cases) {
    // Sets the starting level afresh, so a case does not depend on where the one before it ended.
    H_DATABASE_bUpdateValueS32(kSBAK, c.from, P_NORMAL);
    EXPECT_EQ(H_BACKLIGHT_bChange(c.amount), c.changed) << c.from << " " << c.amount;
    EXPECT_EQ(level(), c.to) << c.from << " " << c.amount;
  }
}

// Set-up is left out on purpose here: with no stored level the step must fail and must not create
// an entry.
TEST_F(Backlight, StepWithoutALevelChangesNothing) {
  EXPECT_FALSE(H_BACKLIGHT_bChange(1));
  EXPECT_FALSE(H_DATABASE_bFetch(kSBAK, nullptr, nullptr, nullptr));
}

TEST_F(Backlight, RestoreGivesBackTheSavedLevel) {
  H_BACKLIGHT_vSetup(M_DISPLAY);
  H_DATABASE_bUpdateValueS32(kSBAK, 6, P_NORMAL);
  H_BACKLIGHT_vSave();
  // Moves away from the saved 6, so that the restore has something to undo.
  H_DATABASE_bUpdateValueS32(kSBAK, 9, P_NORMAL);
  H_BACKLIGHT_vRestore();
  EXPECT_EQ(level(), 6);
}

TEST_F(Backlight, RevisionIsReadAndItsAbsenceIsZero) {
  { std::ofstream(root.host(REVISION_BITS)) << "37\n"; }
  test_support::LogCapture log;
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(H_BACKLIGHT_nRevisionBits(), 37);
  // 37 is logged as eight hexadecimal digits: 2 * 16 + 5 gives 0x25.
  EXPECT_NE(log.text().find("Revision bits = 0x00000025"), std::string::npos) << log.text();
  ::unlink(root.host(REVISION_BITS).c_str());
  // The second set-up must replace the 37 read before with 0 rather than keep it.
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(H_BACKLIGHT_nRevisionBits(), 0);
}

TEST_F(Backlight, MissingSysfsFilesAreSkipped) {
  ::unlink(root.host(BRIGHTNESS_DIGITAL).c_str());
  ::unlink(root.host(BACKLIGHT_PWM_RUN).c_str());
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_5);
  H_BACKLIGHT_vEnableDisableBacklight(FALSE);
  struct stat st {};
  // The write must not create the file it did not find.
  EXPECT_NE(::stat(root.host(BACKLIGHT_PWM_RUN).c_str(), &st), 0);
}

TEST_F(Backlight, TheSimulatedBoardKeepsWhatIsThere) {
  // 42 is not in the PWM table, so finding it afterwards shows that providing the board again
  // overwrote nothing. The run and revision files still hold the values the fixture's first call
  // gave them.
  std::ofstream(root.host(BRIGHTNESS_DIGITAL)) << "42";
  H_BACKLIGHT_vProvideSimulated();
  EXPECT_EQ(brightness(), "42");
  EXPECT_EQ(run(), "1");
  EXPECT_EQ(read_file(root.host(REVISION_BITS)), "0");
}

}  // namespace
