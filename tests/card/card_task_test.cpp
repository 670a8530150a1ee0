// The card task on the simulated board's card folders: start, the card flags
// of each kind of card, removal, the poll in the states that forbid card
// work, the navigation import offer, the vendor notice, the update notice,
// the commands and shutdown. The task is driven from the test's thread (and
// a worker while it sleeps) on the virtual clock.
#include <algorithm>
#include <cstdio>

#include "card/t_mmc_images.h"
#include "card/t_mmc_list.h"
#include "card/t_mmc_record.h"
#include "card/t_mmc_snapshot.h"
#include "card_env.h"
#include "runtime/l_mem.h"
#include "runtime/l_timer.h"
#include "runtime/path_map.h"
#include "support/database_env.h"

namespace card_test {
namespace {

U8 flags(U32 slot) { return T_MMC_u8CardFlags(slot); }
// Flags are compared as text because a U8 is a character type, which a failed expectation would
// print as a character.
std::string hex(U8 v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}
// The value starts at 2, neither TRUE nor FALSE, so a fetch that leaves it alone fails a
// comparison with either.
BOOLEAN fetch_bool(const char (&item)[5]) {
  BOOLEAN v = 2;
  H_DATABASE_bFetchBoolean(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
// Free blocks of message memory, all partitions.
S32 free_blocks() {
  // Partitions are numbered from 1. A negative answer counts as 0, so it cannot cancel free blocks
  // found in another partition.
  S32 n = 0;
  for (S32 map = 1; map <= nmaps + dnmaps; ++map) n += std::max<S32>(0, L_MEM_GetAvailable(static_cast<MAP>(map)));
  return n;
}
// On the simulated board a mounted card is a symbolic link at the mount point, so a plain folder
// there does not count as mounted.
bool mounted(int slot) { return fs::is_symlink(path_map::map("/mnt/mmc" + std::to_string(slot))); }

class CardTask : public CardTest {};

TEST_F(CardTask, StartPublishesTheMailboxTheItemsAndTheFirstPoll) {
  start();
  EXPECT_EQ(get_u32("TMMC"), static_cast<U32>(M_MMC));
  EXPECT_EQ(fetch_bool("CSD0"), FALSE);
  EXPECT_EQ(fetch_bool("CSD1"), FALSE);
  EXPECT_TRUE(exists_item("CCHA"));
  EXPECT_TRUE(exists_item("CCH1"));
  EXPECT_EQ(get_u32("CTCU"), 0u);
  EXPECT_EQ(fetch_bool("CSNE"), FALSE);
  EXPECT_EQ(hex(flags(0)), "0x06");
  EXPECT_EQ(hex(flags(1)), "0x06");
  TICKS left = 0;
  // The virtual clock has not moved since start(), so the full delay is still left on the timer.
  ASSERT_TRUE(T_MMC_bPollTimerRemaining(&left));
  EXPECT_EQ(left, 2u) << "the first poll 2 ticks after start";
  EXPECT_FALSE(T_MMC_bVendorNoticeRemaining(nullptr));
  // "DLUA" is watched: its change is posted to the card task.
  while (MSGHEADER* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);
  // The mailbox was emptied just before, so the next message received must come from this change.
  set_bool("DLUA", TRUE);
  MSGHEADER* notice = L_MBOX_Receive(M_MMC);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(reinterpret_cast<MESSAGE_NEW_DATA*>(notice)->FourCharId, FOURCC("DLUA"));
  H_MEMORY_vDumpMail(notice);
  EXPECT_TRUE(log_->contains("T_MMC_vMain: LWP ID"));
}

TEST_F(CardTask, RefusedMailboxPublicationIsFatal) {
  db_test::DeathDir dir;
  // The block runs in a child process. Publishing 99 at the highest priority first makes the
  // task's own publication fail; the parent then reads the message from the log file, since the
  // child's captured log is lost with it.
  EXPECT_EXIT(
      {
        H_DATABASE_bUpdateEverythingU32(FOURCC("TMMC"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_MMC_vStart();
      },
      ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the MMC Task Maibox"), std::string::npos)
      << dir.fatal_log();
}

// Each kind of card in slot 1: its flags, items and the checks its arrival
// makes; then its removal.
TEST_F(CardTask, FlagsOfEachCardAndOfItsRemoval) {
  struct Case {
    const char* what;
    std::vector<std::string> markers;
    bool vendor_folder;
    const char* inserted;
    const char* removed;
    bool profile;  // the profile check runs (not on a vendor card)
  };
  // The vendor folder adds 0x28 to a writable card's flags (0x11 becomes 0x39). After removal 0x20
  // of that stays, giving 0x26 instead of 0x06.
  const Case cases[] = {
      {"writable card", {}, false, "0x11", "0x06", true},
      {"write-protected card", {".readonly"}, false, "0x16", "0x06", true},
      {"writable vendor card", {}, true, "0x39", "0x26", false},
      {"write-protected vendor card: its folder is not looked at", {".readonly"}, true, "0x16", "0x06", true},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The vendor card's removal leaves 0x26 behind, so the flags are put back before each case to
    // keep one card from colouring the next.
    T_MMC_vSetCardFlags(1, 0x06);
    if (c.vendor_folder) fs::create_directories(card(1) + "/VENDOR");
    ASSERT_TRUE(insert(1, c.markers));
    {
      std::lock_guard<std::mutex> lock(g_callsMutex);
      // Cleared after the insertion and before the poll, so the counts below belong to this card's
      // polls.
      g_calls.clear();
    }
    // The captured log runs through the whole test, so the remount line is counted relative to the
    // earlier cases.
    const int before = log_->count("card remounted as MSDOS");
    poll();
    EXPECT_EQ(hex(flags(1)), c.inserted);
    EXPECT_EQ(hex(flags(0)), "0x06") << "the empty slot";
    EXPECT_EQ(fetch_bool("CSD1"), TRUE);
    EXPECT_EQ(get_u32("CBMI"), 0u);
    EXPECT_EQ(log_->count("card remounted as MSDOS"), before + 1);
    EXPECT_TRUE(log_->contains("CBMI to 0, CSD1 to TRUE"));
    EXPECT_EQ(count_calls("profile 1"), c.profile ? 1 : 0);
    EXPECT_EQ(count_calls("update 1"), 1);
    EXPECT_EQ(count_calls("movinand 1"), 1);
    EXPECT_TRUE(mounted(1));
    // A poll with the card still there changes nothing.
    poll();
    EXPECT_EQ(hex(flags(1)), c.inserted);
    EXPECT_EQ(count_calls("update 1"), 1);

    // Any non-null address will do here: it lets the null found after the removal prove that the
    // poll cleared the item.
    H_DATABASE_bUpdateValueVoidPointer(FOURCC("CCH1"), &g_calls, P_NORMAL);
    ASSERT_TRUE(remove(1));
    // poll() returns virtual time: the driver thread passes the task's sleep, so the second's wait
    // costs almost no real time.
    const U64 ms = poll();
    EXPECT_EQ(hex(flags(1)), c.removed);
    EXPECT_EQ(fetch_bool("CSD1"), FALSE);
    // Starts non-null as well, so a failed fetch cannot pass for a cleared item.
    void* cch1 = &g_calls;
    H_DATABASE_bFetchVoidPointer(FOURCC("CCH1"), &cch1, nullptr, nullptr);
    EXPECT_EQ(cch1, nullptr);
    EXPECT_GE(ms, 1000u) << "unmounted a second after the removal is noticed";
    EXPECT_FALSE(mounted(1));
    std::error_code ec;
    // The markers lie beside the card's folder, not in it, and remove() deletes just the folder. A
    // ".readonly" left here would make the next card write-protected.
    for (const std::string& m : c.markers) fs::remove(card(1) + m, ec);
  }
}

TEST_F(CardTask, CardInTheStatesThatForbidCardWorkWaitsForTheStateToChange) {
  for (U32 state : {STATE_STARTUP, STATE_BURN_IN, STATE_DIAGNOSTIC, STATE_INLINE_TEST}) {
    SCOPED_TRACE(state);
    // Each round starts the task afresh, so no timer or flag of the previous state carries over.
    T_MMC_vResetForTests();
    start(state);
    ASSERT_TRUE(insert(0));
    for (int tick = 0; tick < 3; ++tick) {
      handle(SEMA_TIMER_MMC);
      EXPECT_EQ(hex(flags(0)), "0x06") << "not polled";
      EXPECT_FALSE(mounted(0));
      TICKS left = 0;
      ASSERT_TRUE(T_MMC_bPollTimerRemaining(&left));
      EXPECT_EQ(left, 2000u) << "re-armed for 2000 ticks";
      // Lets the armed timer run out, so the next round's 2000 ticks can only come from a new
      // arming.
      svc_clock::advance_ms(2000);
    }
    // The last arming has run out.
    ASSERT_TRUE(test_support::eventually([] { return !T_MMC_bPollTimerRemaining(nullptr); }, 5000));
    // The card stays in and the same signal is handled again; the state is the one thing changed,
    // so it alone explains the mount.
    set_u32("CCST", STATE_NORMAL_RUN);
    handle(SEMA_TIMER_MMC);
    EXPECT_EQ(hex(flags(0)), "0x11");
    EXPECT_TRUE(mounted(0));
    EXPECT_FALSE(T_MMC_bPollTimerRemaining(nullptr)) << "later polls come from the hot-plug signal";
    // No poll follows this removal, so the task would not unmount the slot; done by hand, the next
    // state starts without the old link.
    DD_SD_vUmount(0);
    ASSERT_TRUE(remove(0));
  }
}

TEST_F(CardTask, OtherStatesAndAnUnreadableStateArePolled) {
  for (U32 state : {STATE_SIMULATION, STATE_PC_CONNECT, STATE_PLAYBACK, STATE_UPDATING_CODE, 0u}) {
    SCOPED_TRACE(state);
    T_MMC_vResetForTests();
    start(state);
    // The value 0 stands for the round without a state: start() has just written "CCST", so the
    // item is deleted after it, not before.
    if (state == 0) H_DATABASE_vDeleteEntry(FOURCC("CCST"));
    ASSERT_TRUE(insert(0));
    handle(SEMA_TIMER_MMC);
    EXPECT_EQ(hex(flags(0)), "0x11");
    DD_SD_vUmount(0);
    ASSERT_TRUE(remove(0));
  }
}

TEST_F(CardTask, NavigationImportIsOfferedOnlyAfterTheFirstPoll) {
  // Writing the file also creates the card's folder, so the card is already in when the task
  // starts and its first poll finds it.
  file(card(0) + "/TORVEX/A.QT");
  ASSERT_TRUE(insert(0));
  start();
  poll();
  EXPECT_EQ(hex(flags(0)), "0x11");
  EXPECT_EQ(count_calls("import 0"), 0) << "the first poll after start never offers an import";

  struct Case {
    const char* what;
    const char* file;
    int navigating;  // "INIP": -1 absent
    int imports;
    bool note;
  };
  // An unknown navigation state is handled like navigation under way: the note is shown and
  // nothing is imported.
  const Case cases[] = {
      {"export file, no navigation", "A.QT", 0, 1, false},
      {"route file in lower case", "b.qwr", 0, 1, false},
      {"other extension", "A.QTX", 0, 0, false},
      {"export file while navigating", "A.QT", 1, 0, true},
      {"export file, navigation state unknown", "A.QT", -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(remove(0));
    // The task has to see the slot empty once, or the next card would not count as a new arrival.
    poll();
    file(card(0) + "/TORVEX/" + c.file);
    if (c.navigating < 0) {
      H_DATABASE_vDeleteEntry(FOURCC("INIP"));
    } else {
      set_u32("INIP", static_cast<U32>(c.navigating));
    }
    {
      std::lock_guard<std::mutex> lock(g_callsMutex);
      g_calls.clear();
    }
    // Drops the layer messages of earlier rounds, so the traffic read after the poll is this
    // card's.
    traffic();
    ASSERT_TRUE(insert(0));
    const U64 ms = poll();
    EXPECT_EQ(count_calls("import 0"), c.imports);
    EXPECT_EQ(traffic(), c.note ? "+333" : "");
    // The wait is expected where an export file was found, whether it led to an import or to the
    // note. "A.QTX" leads to neither, so its time is not checked.
    if (c.imports + (c.note ? 1 : 0) > 0) {
      EXPECT_GE(ms, 1000u) << "a second's wait after the listing";
    }
  }
}

TEST_F(CardTask, ImportNoteStaysTenThousandTicks) {
  T_MMC_vShowImportNote();
  EXPECT_EQ(traffic(), "+333");
  const U64 t0 = svc_clock::mono_ms();
  svc_clock::advance_ms(9999);
  // The draw function checks the note's age: at 9999 ticks it leaves the layer registered, and one
  // tick later the same call removes it.
  T_MMC_vDrawImportMessage(nullptr, nullptr);
  EXPECT_EQ(traffic(), "");
  svc_clock::advance_ms(1);
  T_MMC_vDrawImportMessage(nullptr, nullptr);
  EXPECT_EQ(traffic(), "-333");
  EXPECT_EQ(svc_clock::mono_ms() - t0, 10000u);
}

TEST_F(CardTask, ImportNoteTakesTheMessageLayersPlace) {
  T_MMC_vShowStatus(BUSY, "S00001.PNG");
  T_MMC_vShowImportNote();
  // The status message and the import note share layer 333, so it is registered twice but removed
  // once when the note ends.
  EXPECT_EQ(traffic(), "+333+333");
  svc_clock::advance_ms(10000);
  T_MMC_vDrawImportMessage(nullptr, nullptr);
  EXPECT_EQ(traffic(), "-333");
  // Expiry of the note must also clear the message's registered state; otherwise this status would
  // be taken as already on screen and no "+333" would follow.
  T_MMC_vShowStatus(SUCCESS, "S00001.PNG");
  EXPECT_EQ(traffic(), "+333") << "the message layer is registered again";
  EXPECT_EQ(T_MMC_bMessageRegistered(), TRUE);
}

TEST_F(CardTask, VendorNoticeInAWideTextLanguageForSixThousandTicks) {
  // English: no notice.
  start();
  fs::create_directories(card(0) + "/VENDOR");
  ASSERT_TRUE(insert(0));
  poll();
  EXPECT_EQ(hex(flags(0)), "0x39");
  EXPECT_EQ(traffic(), "");
  EXPECT_FALSE(T_MMC_bVendorNoticeRemaining(nullptr));
  DD_SD_vUmount(0);
  ASSERT_TRUE(remove(0));
  poll();

  language_env::set_language(LANGUAGE_ENGLISH_UNICODE);
  // remove() deleted the whole card folder, so the vendor folder has to be made again.
  fs::create_directories(card(0) + "/VENDOR");
  ASSERT_TRUE(insert(0));
  poll();
  EXPECT_EQ(traffic(), "+332");
  TICKS left = 0;
  ASSERT_TRUE(T_MMC_bVendorNoticeRemaining(&left));
  EXPECT_EQ(left, 6000u);
  // A second vendor card while it is shown restarts the time.
  svc_clock::advance_ms(3000);
  fs::create_directories(card(1) + "/VENDOR");
  // Inserting passes the driver's 2 s settling on the same clock, so about 3000 + 2000 = 5000 of
  // the 6000 ticks are gone and the first notice is still up when this card is polled.
  ASSERT_TRUE(insert(1));
  poll();
  EXPECT_EQ(traffic(), "") << "registered once";
  ASSERT_TRUE(T_MMC_bVendorNoticeRemaining(&left));
  EXPECT_EQ(left, 6000u);
  // Clears an earlier signal, so one seen below comes from the restarted timer.
  L_SEMA_SetPending(SEMA_TIMER_VENDOR_MSG);
  svc_clock::advance_ms(5999);
  // Gives other threads some real time to act, so a signal that came one tick early would be
  // noticed.
  test_support::settle(30);
  EXPECT_FALSE(signalled(SEMA_TIMER_VENDOR_MSG));
  svc_clock::advance_ms(1);
  ASSERT_TRUE(test_support::eventually([] { return signalled(SEMA_TIMER_VENDOR_MSG); }, 5000));
  L_SEMA_SetPending(SEMA_TIMER_VENDOR_MSG);
  // The expiry signal does not remove the notice by itself; the task does when it handles that
  // signal, and it then signals the view to update.
  handle(SEMA_TIMER_VENDOR_MSG);
  EXPECT_EQ(traffic(), "-332");
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
}

TEST_F(CardTask, UpdateNoticeOfTheDownloadFolderIsCheckedUntilTheUserWasAsked) {
  start();
  // Builds the database's change message by hand, so the test decides when it arrives. The message
  // is handed over with post() and not released here.
  const auto notice = [](BOOLEAN value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FOURCC("DLUA");
    m->dbValue = DB_U32(value);
    m->bValid = TRUE;
    return &m->Header.msghdr;
  };
  // The item must really be TRUE first, or the FALSE read after the notice would not show that the
  // task reset it.
  set_bool("DLUA", TRUE);
  while (MSGHEADER* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);
  post(notice(TRUE));
  EXPECT_EQ(count_calls("update 10"), 1);
  EXPECT_EQ(fetch_bool("DLUA"), FALSE);
  // The task's own write of FALSE comes back: no second check.
  post(notice(FALSE));
  EXPECT_EQ(count_calls("update 10"), 1);
  T_MMC_vSetUpdateQueried();
  // The same notice that caused a check before is now ignored, so the count stays at 1.
  post(notice(TRUE));
  EXPECT_EQ(count_calls("update 10"), 1);
}

TEST_F(CardTask, ExportCommandsReachTheNavigationData) {
  // The hook reads "CSNE" while it runs, so the recorded text shows that the flag was up during
  // the export and not merely set around it.
  hooks_.table.exportAllNavData = [] {
    BOOLEAN running = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("CSNE"), &running, nullptr, nullptr);
    note(running ? "export all while CSNE" : "export all");
  };
  hooks_.table.exportSelectedNavData = [] { note("export selected"); };
  start();
  post(&H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_EXPORT_NAV_DATA)->msghdr);
  post(&H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_EXPORT_SELECTED_NAV_DATA)->msghdr);
  // The whole list is compared, so an additional hook call or a changed order fails too.
  EXPECT_EQ(calls(), (std::vector<std::string>{"export all while CSNE", "export selected"}));
}

TEST_F(CardTask, ExportWithoutTheNavigationDataEndsAtOnce) {
  // With the double gone the default hooks serve the command.
  hooks_.uninstall();
  start();
  post(&H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_EXPORT_NAV_DATA)->msghdr);
  EXPECT_EQ(fetch_bool("CSNE"), FALSE) << "no export runs: nothing waits for one";
  EXPECT_TRUE(log_->contains("no navigation export built"));
}

TEST_F(CardTask, CommandsWithEmptyPayloadsAreReleased) {
  start();
  // Message memory's partitions are made at the first message.
  post(&H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_MMC_CHANGE_STATE)->msghdr);
  const S32 before = free_blocks();
  // Without this, a count of 0 before and after would pass as nothing leaked.
  ASSERT_GT(before, 0);
  // The capture commands without a bitmap, a name or data (no card): nothing
  // drawn or written, every message released.
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP)));
  EXPECT_EQ(T_MMC_eStatus(), NO_MMC);
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP)));
  EXPECT_EQ(T_MMC_eStatus(), FAILURE);
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_DELETE_IMAGE>(CMD_ID_DELETE_IMAGE)));
  EXPECT_EQ(T_MMC_eStatus(), DELETED);
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_LOAD_THUMBNAIL>(CMD_ID_LOAD_THUMBNAIL)));
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_LOAD_SHOALCRAFT_IMAGE>(CMD_ID_LOAD_SHOALCRAFT_IMAGE)));
  EXPECT_EQ(T_MMC_eStatus(), FAILURE);
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_IHELMO_SCREENSHOT>(CMD_ID_IHELMO_SCREENSHOT)));
  EXPECT_EQ(T_MMC_eStatus(), NO_MMC);
  // A recording's header read without a name or a destination reads nothing.
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_LOAD_THUMBNAIL>(CMD_ID_LOAD_RECORDING)));
  for (CMD_ID cmd : {CMD_ID_MMC_CHANGE_STATE, CMD_ID_LOAD_XMWEATHER_IMAGE}) {
    post(&H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd)->msghdr);
  }
  EXPECT_FALSE(log_->contains("not served"));
  // Must come before the count below: traffic() also releases the registration message, which
  // would otherwise still hold a block.
  EXPECT_EQ(traffic(), "+333");  // the message layer's registration, taken from the view's mailbox
  EXPECT_EQ(free_blocks(), before) << "every message released";
}

TEST_F(CardTask, ShutdownUnmountsBothSlotsAndStopsPolling) {
  start();
  ASSERT_TRUE(insert(0));
  ASSERT_TRUE(insert(1));
  poll();
  ASSERT_TRUE(mounted(0));
  ASSERT_TRUE(mounted(1));
  post(&H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN)->msghdr);
  EXPECT_EQ(count_calls("livemap"), 1);
  EXPECT_FALSE(mounted(0));
  EXPECT_FALSE(mounted(1));
  EXPECT_FALSE(T_MMC_bPollTimerRemaining(nullptr));
  EXPECT_FALSE(signalled(SEMA_TIMER_MMC));
  // Card polls are over: a card that comes now is left alone.
  DD_SD_vUmount(1);
  ASSERT_TRUE(remove(1));
  ASSERT_TRUE(insert(1));
  // Sets the empty-slot value by hand, so a poll that still did card work would show as a change
  // to 0x11.
  T_MMC_vSetCardFlags(1, 0x06);
  poll();
  EXPECT_EQ(hex(flags(1)), "0x06");
  EXPECT_FALSE(mounted(1));
  // Messages are still served.
  T_MMC_vSetStatus(BUSY);
  post(reinterpret_cast<MSGHEADER*>(H_MEMORY_pNewMessage<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP)));
  EXPECT_EQ(T_MMC_eStatus(), FAILURE);
}

TEST_F(CardTask, ExitEndsAMessageThatStaysUntilExit) {
  start();
  T_MMC_vShowStatus(MMC_FILE_TOO_BIG, "R00001");
  // This message also claims a key. traffic() reads the view's mailbox before the keyboard's, so
  // the layer comes first in the text whichever was posted first.
  EXPECT_EQ(traffic(), "+333+K8");
  auto* other = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  other->key = KEY_BIT_MENU;
  other->state = KEY_DOWN;
  post(&other->header.msghdr);
  EXPECT_EQ(traffic(), "") << "other keys are ignored";
  EXPECT_EQ(T_MMC_bMessageRegistered(), TRUE);
  // Cleared first, so the key click found below was given by the exit key.
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  auto* exit = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  exit->key = KEY_BIT_EXIT;
  exit->state = KEY_DOWN;
  post(&exit->header.msghdr);
  // The layer and the key claim go together; a claim left behind would keep the key from its other
  // users.
  EXPECT_EQ(traffic(), "-333-K8");
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(T_MMC_bMessageRegistered(), FALSE);
}

}  // namespace
}  // namespace card_test
