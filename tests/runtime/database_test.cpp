// The system database: owner priorities, time-outs, notices, the sweep,
// walks, defaults, relinquish and the fatal paths.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/database_env.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

using db_test::drain;
using db_test::Notice;

// Mailboxes no task of these tests reads: notices pile up there.
constexpr MBOX kChangedBox = M_BAROMETER;
// The names hint at the condition a box is mostly used for, but the flags given at registration
// decide what arrives; several tests subscribe kChangedBox to plain updates.
constexpr MBOX kUpdatedBox = M_CASTSENSE;
constexpr MBOX kInvalidBox = M_DOWNRIGGER;

class DatabaseTest : public ::testing::Test {
 protected:
  // The virtual clock is in place before the database is emptied, so item ages in a test start on
  // the clock that the test advances.
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    // Nobody else reads these mailboxes, so notices left here would be counted by the next test
    // that drains them.
    for (MBOX m : {kChangedBox, kUpdatedBox, kInvalidBox}) drain(m);
    H_DATABASE_vInit();
    svc_clock::use_real();
  }
};

TEST(DatabaseBucket, ThreeXoredShiftsInto512Buckets) {
  struct Case {
    FOURCHARID id;
    U32 bucket;
  };
  // Row three spells out the hash: the id, the id shifted right by 5 and by 10, XORed and cut to
  // nine bits. For 0x474E4C53 those parts are 0x053, 0x062 and 0x193, which give 0x1A2, or 418.
  // That number is the ASCII of "SLNG" with the S in the lowest byte, hence the same bucket as the
  // first row.
  const Case cases[] = {
      {FOURCC("SLNG"), 418},
      {0, 0},
      {0xFFFFFFFFu, (0xFFFFFFFFu ^ 0x3FFFFFu ^ 0x7FFFFFFu) & 0x1FF},
      {0x474E4C53u, 418},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bucket, H_DATABASE_u32Bucket(c.id)) << std::hex << c.id;
}

TEST_F(DatabaseTest, StrongerOwnerRefusesWeakerWriterUntilExpiry) {
  const FOURCHARID id = FOURCC("IPOS");
  // An update returns FALSE when the item ends up holding the value asked for and TRUE when it
  // does not, so FALSE is the good result here. The fetch calls run the other way: TRUE means the
  // item was found.
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(id, 100, P_NORMAL));
  // A weaker writer with another value is refused: TRUE, value kept.
  EXPECT_EQ(TRUE, H_DATABASE_bUpdateValueU32(id, 200, P_INTERNAL_GPS));
  U32 value = 0;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchU32(id, &value, nullptr, nullptr));
  EXPECT_EQ(100u, value);
  // The same refused write asking for the value already stored: FALSE.
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(id, 100, P_INTERNAL_GPS));
  // Equal and stronger priorities are accepted.
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(id, 300, P_NORMAL));
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(id, 400, P_HIGHEST));
  // Now owned at P_HIGHEST: P_NORMAL is the weaker one.
  EXPECT_EQ(TRUE, H_DATABASE_bUpdateValueU32(id, 500, P_NORMAL));
}

TEST_F(DatabaseTest, TimedValueAcceptsWeakerWriterWhenItExpires) {
  const FOURCHARID id = FOURCC("ISPD");
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateEverythingU32(id, 7, P_NORMAL, D_SPEED, nullptr, 5));
  // The time-out of 5 is in seconds while the clock is advanced in milliseconds. At 4999 ms the
  // owner still holds the item; the one millisecond added below makes the age equal to the
  // time-out, and that already counts as expired.
  svc_clock::advance_ms(4999);
  EXPECT_EQ(TRUE, H_DATABASE_bUpdateValueU32(id, 8, P_INTERNAL_GPS));
  BOOLEAN valid = FALSE;
  EXPECT_EQ(TRUE, H_DATABASE_bFetch(id, nullptr, &valid, nullptr));
  EXPECT_EQ(TRUE, valid);
  svc_clock::advance_ms(1);
  // Expiry does not remove the item: the fetch still finds it and reports the lapse only through
  // the valid flag.
  EXPECT_EQ(TRUE, H_DATABASE_bFetch(id, nullptr, &valid, nullptr));
  EXPECT_EQ(FALSE, valid);
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(id, 8, P_INTERNAL_GPS));
}

TEST_F(DatabaseTest, SettingTheDateMovesNoItemAge) {
  const FOURCHARID id = FOURCC("IDPT");
  H_DATABASE_bUpdateEverythingU32(id, 12, P_NORMAL, D_DEPTH, nullptr, 5);
  // The first GPS fix sets the calendar a year ahead, then back.
  svc_clock::set_wall_seconds(svc_clock::wall_seconds() + 365 * 86400);
  BOOLEAN valid = FALSE;
  H_DATABASE_bFetch(id, nullptr, &valid, nullptr);
  EXPECT_EQ(TRUE, valid);
  // The refusal shows that ownership, like validity, has not lapsed through the change of date.
  EXPECT_EQ(TRUE, H_DATABASE_bUpdateValueU32(id, 13, P_INTERNAL_GPS));
  // Two years back from a year ahead leaves the calendar a year before the start. An age taken
  // from it would be negative and never reach 5 s, so the expiry below can come only from the
  // monotonic clock.
  svc_clock::set_wall_seconds(svc_clock::wall_seconds() - 2 * 365 * 86400);
  svc_clock::advance_ms(5000);
  H_DATABASE_bFetch(id, nullptr, &valid, nullptr);
  EXPECT_EQ(FALSE, valid);
}

TEST_F(DatabaseTest, ChangedSubscriberHearsOnceUpdatedSubscriberTwice) {
  const FOURCHARID id = FOURCC("CVEW");
  // The three flags ask, in this order, for notices when the item changes, when it becomes invalid
  // and when it is written at all.
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(id, kUpdatedBox, FALSE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(id, kInvalidBox, FALSE, TRUE, FALSE);
  H_DATABASE_bUpdateValueU32(id, 5, P_NORMAL);
  // The same value again is an update but no change, so it adds a notice only for the second box.
  // The first write counted as both, since the item had no value before.
  H_DATABASE_bUpdateValueU32(id, 5, P_NORMAL);

  const std::vector<Notice> changed = drain(kChangedBox);
  ASSERT_EQ(1u, changed.size());
  EXPECT_EQ(id, changed[0].id);
  EXPECT_EQ(5u, changed[0].value);
  EXPECT_EQ(TRUE, changed[0].valid);
  EXPECT_EQ(2u, drain(kUpdatedBox).size());
  EXPECT_TRUE(drain(kInvalidBox).empty());
}

TEST_F(DatabaseTest, WriterDoesNotHearItsOwnWriteAndRefusalsReachOnlyInvalidSubscribers) {
  const FOURCHARID id = FOURCC("CSTA");
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(id, kUpdatedBox, TRUE, FALSE, TRUE);
  H_DATABASE_bUpdateValueU32Except(id, 1, P_NORMAL, kChangedBox);
  EXPECT_TRUE(drain(kChangedBox).empty());
  // This box asked for changes and for updates, and the write was both, yet one write sends it a
  // single notice.
  EXPECT_EQ(1u, drain(kUpdatedBox).size());
  // Refused: no change, no update.
  H_DATABASE_bUpdateValueU32(id, 2, P_INTERNAL_GPS);
  EXPECT_TRUE(drain(kUpdatedBox).empty());
}

TEST_F(DatabaseTest, SubscribingAgainReplacesTheConditions) {
  const FOURCHARID id = FOURCC("CABC");
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, FALSE, FALSE, TRUE);
  // Two equal writes tell the possible outcomes apart: the old condition left in place would give
  // 1 notice, a second subscription beside the first would give 3, and replacement gives 2.
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  EXPECT_EQ(2u, drain(kChangedBox).size());  // one subscription, now "updated"
  H_DATABASE_vUnregisterMailbox(id, kChangedBox);
  H_DATABASE_bUpdateValueU32(id, 2, P_NORMAL);
  EXPECT_TRUE(drain(kChangedBox).empty());
}

TEST_F(DatabaseTest, ItemMadeOnlyBySubscriptionIsNotFetched) {
  const FOURCHARID id = FOURCC("SXYZ");
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, TRUE, FALSE, FALSE);
  DB_DATA_TYPE value = DB_U32(77);
  BOOLEAN valid = TRUE;
  // A failed fetch clears the valid flag but leaves the caller's value alone, so 77 stays. A
  // caller that ignores the result goes on with whatever it had in the variable.
  EXPECT_EQ(FALSE, H_DATABASE_bFetch(id, &value, &valid, nullptr));
  EXPECT_EQ(FALSE, valid);
  EXPECT_EQ(77u, value.u32Val);
  // 9 is neither TRUE nor FALSE, so any write to the flag would show.
  BOOLEAN flag = 9;
  EXPECT_EQ(FALSE, H_DATABASE_bFetchBoolean(id, &flag, nullptr, nullptr));
  EXPECT_EQ(9, flag);
}

TEST_F(DatabaseTest, SweepAnnouncesAnExpiredItemOnce) {
  const FOURCHARID id = FOURCC("IWTP");
  H_DATABASE_bRegisterForDataWithConditions(id, kInvalidBox, FALSE, TRUE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingFloat(id, 18.5f, P_NORMAL, D_TEMPERATURE, nullptr, 2);
  // Throws away the notice of the first write, so that the count taken after the sweeps is theirs
  // alone.
  drain(kChangedBox);
  H_DATABASE_vSendAllInvalidData();
  EXPECT_TRUE(drain(kInvalidBox).empty());  // not yet expired

  svc_clock::advance_ms(2000);
  H_DATABASE_vSendAllInvalidData();
  // The second sweep finds the same expired item and must stay silent, as the item was already
  // announced; otherwise a periodic sweep would repeat the notice each time.
  H_DATABASE_vSendAllInvalidData();
  const std::vector<Notice> invalid = drain(kInvalidBox);
  ASSERT_EQ(1u, invalid.size());
  EXPECT_EQ(FALSE, invalid[0].valid);
  EXPECT_EQ(1u, drain(kChangedBox).size());  // the sweep sets "changed" too

  // The next write makes it valid again and says so, even with the old value.
  H_DATABASE_bUpdateValueFloat(id, 18.5f, P_NORMAL);
  const std::vector<Notice> back = drain(kChangedBox);
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(TRUE, back[0].valid);
}

TEST_F(DatabaseTest, WalkVisitsCreatedItemsOfOneLetterOnce) {
  const std::vector<FOURCHARID> t_items = {FOURCC("TNVR"), FOURCC("TMNU"), FOURCC("TKBD"), FOURCC("TVUE"),
                                           FOURCC("TALR")};
  for (FOURCHARID id : t_items) H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 1, P_NORMAL);
  // Two more 'T' entries that the walk must pass over: this one exists only through its
  // subscription, and "TALR" is deleted again. Of the six 'T' ids, four are left to visit.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("TXXX"), kChangedBox, TRUE, FALSE, FALSE);
  H_DATABASE_vDeleteEntry(FOURCC("TALR"));

  // A zeroed structure starts the walk at the beginning. It carries the position from call to
  // call, so it must be kept unchanged between them and zeroed again for a new walk.
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  std::vector<FOURCHARID> seen;
  U32 last_bucket = 0;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    seen.push_back(walk.id);
    // Buckets are visited in rising order; equality is allowed because several ids can share one
    // bucket.
    EXPECT_GE(H_DATABASE_u32Bucket(walk.id), last_bucket);
    last_bucket = H_DATABASE_u32Bucket(walk.id);
  }
  EXPECT_EQ(4u, seen.size());
  for (FOURCHARID id : {FOURCC("TNVR"), FOURCC("TMNU"), FOURCC("TKBD"), FOURCC("TVUE")}) {
    EXPECT_EQ(1, std::count(seen.begin(), seen.end(), id));
  }
  EXPECT_EQ(FALSE, H_DATABASE_bFetchNextBeginningWith(&walk));  // stays at the end

  MULTI_FETCH_CONTROL_STRUCTURE lower{};
  // The letter is compared with its case, so 's' does not match the stored "SLNG".
  lower.cMatch = 's';
  EXPECT_EQ(FALSE, H_DATABASE_bFetchNextBeginningWith(&lower));
}

TEST_F(DatabaseTest, ChainOrderWithinABucketIsCreationOrder) {
  // Two more 'T' ids in the bucket of "TAAA", found by search.
  const FOURCHARID first = FOURCC("TAAA");
  std::vector<FOURCHARID> same;
  // Counts through the 17576 ids of the form T and three capitals, which is about 34 for each of
  // the 512 buckets, so two companions turn up early. The count starts at "TAAA" itself, which the
  // test on first leaves out.
  for (U32 c = 0; c < 26 * 26 * 26 && same.size() < 2; ++c) {
    const FOURCHARID id = MAKE_FOURCHARID('T', static_cast<char>('A' + c % 26), static_cast<char>('A' + (c / 26) % 26),
                                          static_cast<char>('A' + (c / 676) % 26));
    if (id != first && H_DATABASE_u32Bucket(id) == H_DATABASE_u32Bucket(first) &&
        std::find(same.begin(), same.end(), id) == same.end()) {
      same.push_back(id);
    }
  }
  ASSERT_EQ(2u, same.size());
  // The items are created in an order that is neither the order of the search nor its reverse, so
  // a chain that was sorted or grew at its head would not pass by luck.
  H_DATABASE_bUpdateValueU32(same[1], 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(first, 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(same[0], 1, P_NORMAL);
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  std::vector<FOURCHARID> seen;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) seen.push_back(walk.id);
  EXPECT_EQ((std::vector<FOURCHARID>{same[1], first, same[0]}), seen);
}

TEST_F(DatabaseTest, ReadOrSetDefaultKeepsAStoredValueAndTakesNewAttributes) {
  // The array is static because the database keeps the pointer itself, as the comparison with
  // got.ppcText shows; the texts must live as long as the item does. Languages without an entry
  // here are null.
  static const char* const kTexts[NUM_LANGUAGES] = {"Depth"};
  const FOURCHARID id = FOURCC("SUDP");
  H_DATABASE_bRegisterForDataWithConditions(id, kUpdatedBox, FALSE, FALSE, TRUE);

  DB_DATA_TYPE value = DB_U32(U_FEET);
  DB_ATTRIBUTES attributes{D_UNITS, kTexts, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(id, &value, P_DEFAULT_SETTING, &attributes);
  EXPECT_TRUE(drain(kUpdatedBox).empty());  // no notices for a default
  U32 stored = 0;
  DB_ATTRIBUTES got{};
  ASSERT_EQ(TRUE, H_DATABASE_bFetchU32(id, &stored, nullptr, &got));
  EXPECT_EQ(static_cast<U32>(U_FEET), stored);
  EXPECT_EQ(D_UNITS, got.DataType);
  EXPECT_EQ(kTexts, got.ppcText);

  // A stored setting (stronger) wins over the default; the caller gets it.
  H_DATABASE_bUpdateValueU32(id, U_METRES, P_NVR);
  drain(kUpdatedBox);
  DB_DATA_TYPE again = DB_U32(U_FATHOMS);
  DB_ATTRIBUTES timed{D_DEPTH, nullptr, 30};
  // The value argument works both ways: it brings the default in and takes the value in force out.
  // Here U_FATHOMS goes in and the stored U_METRES comes back.
  H_DATABASE_vReadOrSetDefault(id, &again, P_DEFAULT_SETTING, &timed);
  EXPECT_EQ(static_cast<U32>(U_METRES), again.u32Val);
  ASSERT_EQ(TRUE, H_DATABASE_bFetchU32(id, &stored, nullptr, &got));
  EXPECT_EQ(static_cast<U32>(U_METRES), stored);
  // The attributes are replaced although the default value itself lost to the stored one. An
  // ordinary refused write treats them differently, as the next test shows.
  EXPECT_EQ(D_DEPTH, got.DataType);
  EXPECT_EQ(30u, got.u32TimeOut);
}

TEST_F(DatabaseTest, RefusedWriteGivesAttributesOnlyToAnItemWithoutThem) {
  const FOURCHARID id = FOURCC("CATT");
  H_DATABASE_bUpdateValueU32(id, 1, P_HIGHEST);
  // The write is refused because P_HIGHEST owns the item, but the item was made without
  // attributes, so it takes the type and the time-out of 9 from this call. The next refused write
  // finds them filled and changes nothing.
  H_DATABASE_bUpdateEverythingU32(id, 2, P_NORMAL, D_MAILBOX, nullptr, 9);
  DB_ATTRIBUTES got{};
  U32 value = 0;
  H_DATABASE_bFetchU32(id, &value, nullptr, &got);
  EXPECT_EQ(1u, value);
  EXPECT_EQ(D_MAILBOX, got.DataType);
  EXPECT_EQ(9u, got.u32TimeOut);
  H_DATABASE_bUpdateEverythingU32(id, 2, P_NORMAL, D_DEPTH, nullptr, 3);
  H_DATABASE_bFetchU32(id, &value, nullptr, &got);
  EXPECT_EQ(D_MAILBOX, got.DataType);
  // An accepted write with time-out 0 keeps the time-out.
  H_DATABASE_bUpdateEverythingU32(id, 3, P_HIGHEST, D_DEPTH, nullptr, 0);
  H_DATABASE_bFetchU32(id, &value, nullptr, &got);
  EXPECT_EQ(D_DEPTH, got.DataType);
  // A time-out of 0 in an accepted write means "leave it as it is", so 9 stays from the first
  // refused write while the type does change.
  EXPECT_EQ(9u, got.u32TimeOut);
}

TEST_F(DatabaseTest, RelinquishLeavesTheValueUnownedAndInvalid) {
  const FOURCHARID id = FOURCC("IHDG");
  H_DATABASE_bUpdateValueFloat(id, 90.0f, P_HIGHEST);
  H_DATABASE_bRegisterForDataWithConditions(id, kInvalidBox, FALSE, TRUE, FALSE);
  // Giving up ownership marks the value invalid and tells the subscribers of that condition, but
  // the number stays stored, so the fetch below still succeeds with 90.
  H_DATABASE_vRelinquishOwnership(id);
  const std::vector<Notice> notices = drain(kInvalidBox);
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(FALSE, notices[0].valid);
  float value = 0;
  EXPECT_EQ(TRUE, H_DATABASE_bFetchFloat(id, &value, nullptr, nullptr));
  EXPECT_EQ(90.0f, value);
  // Unowned: the weakest writer is accepted.
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueFloat(id, 91.0f, P_DEFAULT_SETTING));
}

TEST_F(DatabaseTest, DeletedItemIsGoneUntilWrittenAgain) {
  const FOURCHARID id = FOURCC("CDEL");
  H_DATABASE_bUpdateValueU32(id, 4, P_HIGHEST);
  H_DATABASE_vDeleteEntry(id);
  EXPECT_EQ(FALSE, H_DATABASE_bFetch(id, nullptr, nullptr, nullptr));
  // Not created: even a weak writer re-creates it.
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(id, 5, P_UNOWNED));
  U32 value = 0;
  EXPECT_EQ(TRUE, H_DATABASE_bFetchU32(id, &value, nullptr, nullptr));
  EXPECT_EQ(5u, value);
}

TEST_F(DatabaseTest, SendsToAMailboxItsSubscribedItemsOrItemsOfALetter) {
  H_DATABASE_bUpdateValueU32(FOURCC("SAAA"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SBBB"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CCCC"), 3, P_NORMAL);
  // With all three flags FALSE the subscription asks for no notice on writes; it still puts the
  // item on the list that the call for registered items sends. "SNEW" is subscribed too but was
  // never written, so it is left out.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SBBB"), kUpdatedBox, FALSE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SNEW"), kUpdatedBox, FALSE, FALSE, FALSE);
  H_DATABASE_vSendMailboxAllRegisteredItems(kUpdatedBox);
  const std::vector<Notice> mine = drain(kUpdatedBox);
  ASSERT_EQ(1u, mine.size());
  EXPECT_EQ(FOURCC("SBBB"), mine[0].id);

  H_DATABASE_vSendMailboxAllItemsBeginningWith('S', kUpdatedBox);
  // Sending by letter needs no subscription: "SAAA" comes along with "SBBB". The letter 0 stands
  // for any letter and adds "CCCC", which makes three.
  EXPECT_EQ(2u, drain(kUpdatedBox).size());
  H_DATABASE_vSendMailboxAllItemsBeginningWith(0, kUpdatedBox);
  EXPECT_EQ(3u, drain(kUpdatedBox).size());
}

TEST_F(DatabaseTest, PointersKeepAllTheirBits) {
  int target = 0;
  // Where pointers are 64 bits wide, storing one through a 32-bit member would lose its upper
  // half, and the comparison below would fail.
  H_DATABASE_bUpdateValueVoidPointer(FOURCC("CMNU"), &target, P_NORMAL);
  void* got = nullptr;
  EXPECT_EQ(TRUE, H_DATABASE_bFetchVoidPointer(FOURCC("CMNU"), &got, nullptr, nullptr));
  EXPECT_EQ(&target, got);
}

TEST_F(DatabaseTest, LanguageReaderFollowsSlng) {
  EXPECT_EQ(0u, nCurrentLanguage());
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 5, P_NORMAL);
  EXPECT_EQ(5u, nCurrentLanguage());
  // A stored 27 is read as 0, the same as with no setting, so callers get a usable language index
  // from a bad setting.
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 27, P_NORMAL);
  EXPECT_EQ(0u, nCurrentLanguage());
}

// Exhausted message memory costs a writer at most DB_NOTICE_WAIT_MS once per
// operation, and the notices that find no block are dropped with a log line:
// the lock is never held for ever.
TEST_F(DatabaseTest, ExhaustedMessageMemoryDropsNoticesInsteadOfBlocking) {
  const FOURCHARID id = FOURCC("IFLD");
  for (MBOX m : {kChangedBox, kUpdatedBox, kInvalidBox}) {
    H_DATABASE_bRegisterForDataWithConditions(id, m, FALSE, FALSE, TRUE);
  }
  // Takes blocks of the size of a notice until none is left, so that the write below cannot get
  // one for any of its three subscribers.
  std::vector<void*> held;
  while (void* block = H_MEMORY_pvMallocNoWait(sizeof(MESSAGE_NEW_DATA))) held.push_back(block);

  std::atomic<bool> done{false};
  // The write waits on the virtual clock, which moves only when the test advances it, so it needs
  // a thread of its own; on this one it would wait for itself.
  std::thread writer([&] {
    H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
    done = true;
  });
  // The writer gives up on each notice after DB_NOTICE_WAIT_MS of virtual
  // time; the clock moves to the end of each of its waits, however late a
  // loaded machine runs it.
  const bool finished = test_clock::advance_through_deadlines(done, 100 * DB_NOTICE_WAIT_MS);
  ASSERT_TRUE(finished) << "a write blocked on exhausted message memory";
  writer.join();
  // One write to three subscribed mailboxes loses three notices. The same figure after the next
  // write shows that the counter is a running total and that nothing more was dropped.
  EXPECT_EQ(3u, H_DATABASE_u32DroppedNotices());
  // Other users of the database were never locked out for good.
  EXPECT_EQ(FALSE, H_DATABASE_bUpdateValueU32(FOURCC("IOTH"), 1, P_NORMAL));

  for (void* block : held) H_MEMORY_vFree(block);
  H_DATABASE_bUpdateValueU32(id, 2, P_NORMAL);
  EXPECT_EQ(1u, drain(kChangedBox).size());
  EXPECT_EQ(3u, H_DATABASE_u32DroppedNotices());
}

// Notices leave in the order of the writes they report, whatever thread
// wrote: the last notice a subscriber gets carries the value now stored.
TEST_F(DatabaseTest, NoticesOfConcurrentWritersKeepTheirOrder) {
  const FOURCHARID id = FOURCC("IRPM");
  H_DATABASE_bRegisterForDataWithConditions(id, kUpdatedBox, FALSE, FALSE, TRUE);
  constexpr U32 kWrites = 300;
  // The writers use 1000 to 1299 and 5000 to 5299. The ranges do not meet, so a value tells which
  // thread wrote it, and 5000 is the dividing line in the check below.
  auto writer = [=](U32 base) {
    for (U32 i = 0; i < kWrites; ++i) H_DATABASE_bUpdateValueU32(id, base + i, P_NORMAL);
  };
  std::thread a(writer, 1000u);
  std::thread b(writer, 5000u);
  a.join();
  b.join();
  const std::vector<Notice> notices = drain(kUpdatedBox);
  // Both write at the same priority, so none of the 600 writes is refused, and an update
  // subscription hears of each one even when the threads interleave.
  ASSERT_EQ(2 * kWrites, notices.size());
  U32 stored = 0;
  H_DATABASE_bFetchU32(id, &stored, nullptr, nullptr);
  EXPECT_EQ(stored, notices.back().value);
  // Each writer's values arrive in the order it wrote them.
  U32 last_a = 0;
  U32 last_b = 0;
  for (const Notice& n : notices) {
    U32& last = n.value < 5000 ? last_a : last_b;
    EXPECT_GT(n.value, last);
    last = n.value;
  }
}

using DatabaseDeathTest = DatabaseTest;

TEST_F(DatabaseDeathTest, RelinquishingAnItemNeverWrittenIsFatal) {
  // In this style googletest runs the test program anew for the child instead of going on from a
  // bare fork, which matters in a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir dir;
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("INEV"), kChangedBox, TRUE, FALSE, FALSE);
  // The empty pattern accepts whatever the child prints; the message itself is looked for in the
  // fatal log. A subscription alone had made the entry, and that is not enough to give up
  // ownership.
  EXPECT_EXIT(H_DATABASE_vRelinquishOwnership(FOURCC("INEV")), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(std::string::npos,
            dir.fatal_log().find("error: Requested ID not found in ./Working/SOURCE/h_database at 988\n"));
}

TEST_F(DatabaseDeathTest, DataTypesWithoutAFormatAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir dir;
  // Each type ends its own child process, and the five messages gather in one log, where they are
  // counted afterwards.
  for (DATA_TYPE t : {D_POSITION, D_WAYPOINT, D_UNSIGNED32, D_FIXED_POINT, D_RPM}) {
    EXPECT_EXIT(H_DATABASE_DataType(t), ::testing::ExitedWithCode(10), "");
  }
  const std::string log = dir.fatal_log();
  size_t types = 0;
  for (size_t p = log.find("error: Invalid data type in ./Working/SOURCE/h_database at 1154"); p != std::string::npos;
       p = log.find("error: Invalid data type", p + 1)) {
    ++types;
  }
  EXPECT_EQ(5u, types);
}

// A damaged unit setting (any value up to the last unit) reaches the readouts:
// the unit goes on without a unit text.
TEST_F(DatabaseTest, AnUnknownUnitHasAnEmptyTextAndOneLogLine) {
  const UNIT_TYPE cases[] = {U_MINUTES, static_cast<UNIT_TYPE>(36 + 1), U_USGAL_PER_HR, U_KM_PER_LITER,
                             static_cast<UNIT_TYPE>(0xFFFFFFFFu)};
  for (UNIT_TYPE unit : cases) {
    SCOPED_TRACE(static_cast<U32>(unit));
    // A new capture for each unit keeps the counts apart, so one line is expected every time
    // round.
    test_support::LogCapture log;
    EXPECT_STREQ("", H_DATABASE_pcUnitsString(unit, 0));
    // The colon after the number keeps a short number from matching the beginning of a longer one.
    EXPECT_EQ(1, log.count("unknown unit " + std::to_string(static_cast<U32>(unit)) + ":"));
  }
  // The known units on either side of the unknown ones keep their texts.
  EXPECT_STREQ("seconds", H_DATABASE_pcUnitsString(U_SECONDS, 0));
  EXPECT_STREQ("kPa", H_DATABASE_pcUnitsString(U_KPA, 0));
}

TEST_F(DatabaseTest, DataFormatsOfTheTypes) {
  struct Case {
    DATA_TYPE type;
    DATA_FORMAT format;
  };
  // Related names do not share a format: D_FREQUENCY is unsigned but D_FREQUENCY_MHZ is a float,
  // and D_POSITION_LON is a float but D_POSITION_LAT_MM is signed. Reading a value through the
  // wrong member of the union would give nonsense.
  const Case cases[] = {
      {D_UNKNOWN, DF_UNSIGNED32},
      {D_MAILBOX, DF_UNSIGNED32},
      {D_FREQUENCY, DF_UNSIGNED32},
      {D_UNITS, DF_ENUMERATED},
      {D_POINTER, DF_VOID_POINTER},
      {D_PERCENT, DF_SIGNED32},
      {D_ELEVATION_ANGLE, DF_SIGNED32},
      {D_TEMPERATURE, DF_FLOAT},
      {D_DEPTH, DF_FLOAT},
      {D_CURRENT, DF_FLOAT},
      {D_POSITION_LON, DF_FLOAT},
      {D_DISTANCE_SHORT, DF_FLOAT},
      {D_FREQUENCY_MHZ, DF_FLOAT},
      {D_DATETIME, DF_UNSIGNED32},
      {D_POSITION_LAT_MM, DF_SIGNED32},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format, H_DATABASE_DataType(c.type)) << c.type;
}

TEST_F(DatabaseTest, UnitsComeFromTheirSettingOrTheDefault) {
  // Depth has no unit until its setting is written, while voltage has volts without any setting.
  EXPECT_EQ(U_NONE, H_DATABASE_CurrentUnits(D_DEPTH));
  EXPECT_EQ(U_VOLTS, H_DATABASE_CurrentUnits(D_VOLTAGE));
  EXPECT_EQ(U_NONE, H_DATABASE_CurrentUnits(D_UNITS));
  H_DATABASE_bUpdateValueU32(FOURCC("SUDP"), U_FATHOMS, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SUTE"), U_CELSIUS, P_NORMAL);
  EXPECT_EQ(U_FATHOMS, H_DATABASE_CurrentUnits(D_DEPTH));
  EXPECT_EQ(U_CELSIUS, H_DATABASE_CurrentUnits(D_TEMPERATURE_OFFSET));
  EXPECT_EQ(U_NONE, H_DATABASE_CurrentUnits(D_VOLUME));

  EXPECT_STREQ("fthm", H_DATABASE_pcUnitsString(U_FATHOMS, 0));
  EXPECT_STREQ("U.S. Gallons", H_DATABASE_pcUnitsString(U_UKGALLONS, 3));
  // The literal is split because a hex escape takes in all hex digits that follow, and C is one:
  // written together, the degree sign and the letter would become a single escape too large for a
  // char.
  EXPECT_STREQ(
      "\xBA"
      "C",
      H_DATABASE_pcUnitsString(U_CELSIUS, 0));
  EXPECT_STREQ("", H_DATABASE_pcUnitsString(U_AMPERES, 0));
  EXPECT_STREQ("kPa", H_DATABASE_pcUnitsString(U_KPA, 99));
}

TEST_F(DatabaseTest, UnitCheckAppliesOnlyToDomesticModels) {
  const U32 valid[] = {U_FEET, U_METRES};
  const FOURCHARID id = FOURCC("SUDP");
  H_DATABASE_bUpdateValueU32(id, U_FATHOMS, P_NORMAL);
  // Model 594 (SMDL absent) is international: nothing happens.
  H_DATABASE_vCheckForValidUnits(id, valid, 2, U_FEET);
  U32 value = 0;
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  EXPECT_EQ(static_cast<U32>(U_FATHOMS), value);
  // A model without a row counts as domestic.
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 3, P_NORMAL);
  // Subscribed only now, after the earlier writes, so the single notice counted below is the one
  // from the correction.
  H_DATABASE_bRegisterForDataWithConditions(id, kChangedBox, TRUE, FALSE, FALSE);
  H_DATABASE_vCheckForValidUnits(id, valid, 2, U_FEET);
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  EXPECT_EQ(static_cast<U32>(U_FEET), value);
  EXPECT_EQ(1u, drain(kChangedBox).size());
  // Feet is on the list, so the fallback of metres is not used; the fallback matters only when the
  // stored unit fails the check.
  H_DATABASE_vCheckForValidUnits(id, valid, 2, U_METRES);
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  EXPECT_EQ(static_cast<U32>(U_FEET), value);
  // With a count of 0 no unit passes, whatever the array holds, so even feet gives way to the
  // fallback.
  H_DATABASE_vCheckForValidUnits(id, valid, 0, U_METRES);
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  EXPECT_EQ(static_cast<U32>(U_METRES), value);
}

}  // namespace
