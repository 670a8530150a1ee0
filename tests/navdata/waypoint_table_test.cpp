// The waypoint table: slot choice around the separator, adds, deletions,
// temporaries, lookups, the CRC table and the automatic name counter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nav_tables_env.h"
#include "navdata/t_nav_twr.h"
#include "runtime/u_crc16.h"

namespace {

using namespace nav_tables;

// Tests write records straight into the table with put or fill and then call recount, because the
// used count and the separator are read back only after that. add goes through T_NAV_nAddWaypoint
// instead and returns the slot taken, or 0xFFFF when the add is refused.
class WaypointTable : public TablesFixture {
 protected:
  // Shared slot 0 and locked slot 200 around nothing else: separator 100.
  void separator_100() {
    put(0, NAV_SLOT_WAYPOINT, false);
    put(200, NAV_SLOT_WAYPOINT, true);
    // The separator comes out halfway between the highest shared and the lowest locked slot: (0 +
    // 200) / 2 = 100. A failed ASSERT here leaves only this helper, so the calling test would
    // still run on with another separator.
    recount();
    ASSERT_EQ(100, T_NAV_s32GetSeperateWaypointIndex());
  }
  // Name, position and date are fixed by default, so a test varies just the kind and the lock that
  // decide the slot. The FALSE marks the record as not imported, which lets the add change its
  // name or date.
  U16 add(U8 kind, bool notShared, const char* name = "X", U32 date = 5) {
    WAYPOINT w = make_waypoint(kind, notShared, 10, 20, date, name);
    return T_NAV_nAddWaypoint(&w, FALSE);
  }
};

// Shared adds fill upwards. With the separator at (92 + 108) / 2 = 100, ordinary and temporary
// waypoints may take slots up to 93, while 94 to 99 stay free for man-overboard waypoints. No
// recount runs between the adds, and the separator still holds at 100 when the last one is
// refused.
TEST_F(WaypointTable, SharedAddsStopSixBelowTheSeparatorAndManOverboardTakesTheSpare) {
  // Shared slots 0..92 and a locked slot at 108: separator 100.
  fill(0, 92, false);
  put(108, NAV_SLOT_WAYPOINT, true);
  recount();
  ASSERT_EQ(100, T_NAV_s32GetSeperateWaypointIndex());
  EXPECT_EQ(93, add(NAV_SLOT_WAYPOINT, false));
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_WAYPOINT, false)) << "94 belongs to man-overboard waypoints";
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_TEMPORARY_WAYPOINT, false));
  for (U16 slot = 94; slot <= 99; ++slot) EXPECT_EQ(slot, add(NAV_SLOT_MOB_WAYPOINT, false));
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_MOB_WAYPOINT, false)) << "the separator itself is never taken";
  EXPECT_EQ(NAV_SLOT_FREE, WAYPOINT_u8Status(T_NAV_pWaypointTable()[100]));
}

// The mirror image of the shared side: locked adds search downwards from 2998 and ordinary ones
// end at 107, so the first slot left to a man-overboard waypoint is 106.
TEST_F(WaypointTable, LockedAddsStopSixAboveTheSeparator) {
  separator_100();
  EXPECT_EQ(2998, add(NAV_SLOT_WAYPOINT, true)) << "the highest free slot, never 2999";
  // No recount follows this fill, so the separator stays at 100. Recounted, it would lie halfway
  // between 0 and 107, at 53, and the next locked add would find room below 107.
  fill(107, 2998, true);
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_WAYPOINT, true));
  EXPECT_EQ(106, add(NAV_SLOT_MOB_WAYPOINT, true));
}

// Without the separator both kinds share slots 1 to 2998. Slots 0 and 2999 are left free by the
// fill, yet every add is refused, so neither end of the table is handed out.
TEST_F(WaypointTable, SeparatorOffTakesOneTo2998AndRefusesWhenFull) {
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  fill(1, 2998, false);
  recount();
  // Set again after the recount, so the adds below run with the separator off whatever the recount
  // did to that setting.
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_WAYPOINT, false));
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_WAYPOINT, true));
  EXPECT_EQ(0xFFFF, add(NAV_SLOT_MOB_WAYPOINT, false));
  // Freeing both ends shows the search direction: the shared add could take either and picks the
  // lowest, 1, which leaves 2998 for the locked add.
  T_NAV_pWaypointTable()[1] = WAYPOINT{};
  T_NAV_pWaypointTable()[2998] = WAYPOINT{};
  EXPECT_EQ(1, add(NAV_SLOT_WAYPOINT, false));
  EXPECT_EQ(2998, add(NAV_SLOT_WAYPOINT, true));
}

// Group records live in the same table but do not enter it through this call. A refused kind and a
// null record both give 0xFFFF, the same answer as a full table.
TEST_F(WaypointTable, OtherKindsAreRefused) {
  WAYPOINT w = make_waypoint(NAV_SLOT_GROUP_HEADER, false, 0, 0, 1, "G");
  EXPECT_EQ(0xFFFF, T_NAV_nAddWaypoint(&w, FALSE));
  EXPECT_EQ(0xFFFF, T_NAV_nAddWaypoint(nullptr, FALSE));
}

TEST_F(WaypointTable, AnAddSavesStoresItsCrcAndADateOfZeroBecomesNow) {
  const U16 slot = add(NAV_SLOT_WAYPOINT, false, "A", 0);
  ASSERT_NE(0xFFFF, slot);
  const WAYPOINT& w = T_NAV_pWaypointTable()[slot];
  EXPECT_EQ(kNow, w.u32DateTime);
  EXPECT_TRUE(waypoint_file(slot));
  U16 crc = 0;
  // The CRC runs over the whole record as stored, with the date already replaced, so it has to be
  // computed from the table's bytes and not from the record handed in. The copy gives the CRC
  // routine a buffer it may take as non-const.
  WAYPOINT copy = w;
  U_CRC16_vCrc16(&crc, reinterpret_cast<U8*>(&copy), sizeof(WAYPOINT), TRUE);
  EXPECT_EQ(crc, T_NAV_TWR_pu16GetWaypointsHash()[slot]);
  // The used count is one past the highest used slot, not the number of waypoints.
  EXPECT_EQ(slot + 1, T_NAV_nGetWaypointsCount(0));

  const U16 temp = add(NAV_SLOT_TEMPORARY_WAYPOINT, false, "T");
  EXPECT_FALSE(waypoint_file(temp)) << "temporary waypoints are never saved";
}

// The next number is one above the larger of SWID and the highest automatic name in the table:
// max(5, 12) + 1 = 13, which is also written back to SWID. With SICE set only the prefix changes;
// the numbering runs on to 14.
TEST_F(WaypointTable, AnEmptyEnglishNameGetsTheNextAutomaticName) {
  put(3, NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "WP012");
  recount();
  H_DATABASE_bUpdateValueS32(FOURCC("SWID"), 5, P_NORMAL);
  const U16 slot = add(NAV_SLOT_WAYPOINT, false, "");
  ASSERT_NE(0xFFFF, slot);
  EXPECT_STREQ("WP013", T_NAV_pWaypointTable()[slot].sName);
  S32 swid = 0;
  H_DATABASE_bFetchS32(FOURCC("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(13, swid);
  H_DATABASE_bUpdateValueU32(FOURCC("SICE"), 1, P_NORMAL);
  const U16 ice = add(NAV_SLOT_WAYPOINT, false, "");
  EXPECT_STREQ("IC014", T_NAV_pWaypointTable()[ice].sName);
}

// The last syllable, AE 00, ends in a zero byte, so the name has to be handled as two-byte units;
// a byte-wise string copy would lose its end. The code FD FF takes the first unit and moves the
// letters up by two bytes.
TEST_F(WaypointTable, AKoreanNameGetsTheTypeCodeInFront) {
  language_env::set_language(LANGUAGE_KOREAN);
  WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, 5, nullptr);
  const U8 letters[] = {0xD5, 0x5C, 0xAE, 0x00};  // two Hangul syllables, high byte first
  std::memcpy(w.sName, letters, sizeof(letters));
  const U16 slot = T_NAV_nAddWaypoint(&w, FALSE);
  ASSERT_NE(0xFFFF, slot);
  const U8 expected[12] = {0xFD, 0xFF, 0xD5, 0x5C, 0xAE, 0x00, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, T_NAV_pWaypointTable()[slot].sName, 12));

  // A name that already carries a code keeps it; an import is stored as given.
  const U16 again = T_NAV_nAddWaypoint(&w, FALSE);
  std::memcpy(w.sName, expected, 12);
  const U16 coded = T_NAV_nAddWaypoint(&w, FALSE);
  EXPECT_EQ(0, std::memcmp(expected, T_NAV_pWaypointTable()[coded].sName, 12));
  std::memcpy(w.sName, letters, sizeof(letters));
  const U16 imported = T_NAV_nAddWaypoint(&w, TRUE);
  EXPECT_EQ(0, std::memcmp(letters, T_NAV_pWaypointTable()[imported].sName, sizeof(letters)));
  // Both records hold the same bytes by now, yet each has its own slot: an add does not merge
  // duplicates.
  EXPECT_NE(again, coded);
}

// Wide names that start with a kanji, a hiragana or a hangul character are
// wide text, not narrow bytes: a Japanese add keeps them, and every read
// gives them back as stored. A narrow name is still widened.
TEST_F(WaypointTable, AJapaneseNameStartingWithKanjiKanaOrHangulStaysWide) {
  language_env::set_language(LANGUAGE_JAPANESE);
  struct Case {
    const char* what;
    std::vector<U8> stored;  // the name given to the add
    std::vector<U8> read;    // the name read back
  };
  // A narrow name is widened by a zero byte in front of each character. Telling the two apart
  // takes more than the first unit: "WP01" pairs up as 5750, which is a kanji, and 3031, which is
  // no name unit, so the whole name counts as narrow.
  const Case cases[] = {
      {"kanji, then ASCII", {0x6E, 0x56, 0x00, 'A'}, {0x6E, 0x56, 0x00, 'A'}},
      {"hiragana", {0x30, 0x7F, 0x30, 0x5A}, {0x30, 0x7F, 0x30, 0x5A}},
      {"katakana", {0x30, 0xA2, 0x30, 0xB8}, {0x30, 0xA2, 0x30, 0xB8}},
      {"hangul ending in a unit of low byte 0", {0xD5, 0x5C, 0xAE, 0x00}, {0xD5, 0x5C, 0xAE, 0x00}},
      {"kanji, full-width digit", {0x6E, 0x56, 0xFF, 0x11}, {0x6E, 0x56, 0xFF, 0x11}},
      {"narrow, odd length", {'N', 'o', 'r'}, {0x00, 'N', 0x00, 'o', 0x00, 'r'}},
      {"narrow, digits", {'W', 'P', '0', '1'}, {0x00, 'W', 0x00, 'P', 0x00, '0', 0x00, '1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, kNow, nullptr);
    std::memset(w.sName, 0, sizeof(w.sName));
    std::memcpy(w.sName, c.stored.data(), c.stored.size());
    const U16 slot = T_NAV_nAddWaypoint(&w, FALSE);
    ASSERT_NE(0xFFFF, slot);
    // The expected name is padded with zeros to the full field, so bytes left behind after the
    // stored name would fail the comparison as well.
    std::vector<U8> field(sizeof(w.sName), 0);
    std::memcpy(field.data(), c.read.data(), c.read.size());
    EXPECT_EQ(0, std::memcmp(field.data(), T_NAV_pWaypointTable()[slot].sName, field.size()));
    // Read twice: a wide name is never widened again.
    for (int i = 0; i < 2; ++i) {
      // Two bytes longer than the field, which leaves room for a closing zero unit even after a
      // name that fills it. The comparison below covers that unit too.
      char name[NAV_WAYPOINT_NAME_BYTES + 2] = {};
      T_NAV_vCopyWaypointName(slot, name, sizeof name);
      EXPECT_EQ(0, std::memcmp(field.data(), name, c.read.size() + 2)) << i;
    }
  }
}

// Checks the test for wide text at the edges of its ranges: 3041 to 309F for hiragana and AC00 to
// D7A3 for hangul pass, while 3040, 4DFF, A000 and D7A4 fail. One unit outside the scripts makes
// the whole name narrow, as 0100 after a kanji does.
TEST(WideNameField, TheScriptsOfTheWideLanguagesReadAsWide) {
  struct Case {
    const char* what;
    std::vector<U8> bytes;
    bool wide;
  };
  // Ranges alone do not settle every case. "Nor" with the zero after it pairs up as 4E6F and 7200,
  // both in the kanji range, and must still read as narrow, whereas the first kanji, 4E00, also
  // has a low byte of zero and must read as wide.
  const Case cases[] = {
      {"ASCII unit first", {0x00, 'A'}, true},
      {"empty", {}, true},
      {"kanji", {0x6E, 0x56}, true},
      {"first kanji", {0x4E, 0x00, 0x4E, 0x8C}, true},
      {"hiragana first and last", {0x30, 0x41, 0x30, 0x9F}, true},
      {"katakana", {0x30, 0xFC, 0x30, 0xA2}, true},
      {"hangul first and last", {0xAC, 0x00, 0xD7, 0xA3}, true},
      {"kanji then ideographic space", {0x6E, 0x56, 0x30, 0x00, 0x6E, 0x56}, true},
      {"narrow code page", {0xC4, 'r', 'a'}, false},  // "Ära": U+C472, then (a, 0)
      {"narrow odd length", {'N', 'o', 'r'}, false},
      {"narrow digits", {'0', '1', '2'}, false},  // U+3031 is no name unit
      {"before hiragana", {0x30, 0x40, 0x30, 0x41}, false},
      {"after hangul", {0xD7, 0xA4}, false},
      {"before kanji", {0x4D, 0xFF, 0x4E, 0x8C}, false},
      {"after kanji", {0xA0, 0x00}, false},
      {"a unit of no script inside", {0x6E, 0x56, 0x01, 0x00}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero-filled, so each case is followed by a zero unit, as a short name in a record is. The
    // four-byte array further down covers a name without one.
    char field[NAV_WAYPOINT_NAME_BYTES] = {};
    if (!c.bytes.empty()) std::memcpy(field, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(T_NAV_bIsWideNameField(field, sizeof field) != FALSE, c.wide);
  }
  // A wide name filling the field without a zero unit.
  char full[4] = {0x6E, 0x56, 0x6E, 0x57};
  EXPECT_TRUE(T_NAV_bIsWideNameField(full, sizeof full));
  EXPECT_FALSE(T_NAV_bIsWideNameField(nullptr, 12));
  // A single byte cannot hold a two-byte unit, so the answer is no whatever the byte is.
  EXPECT_FALSE(T_NAV_bIsWideNameField(full, 1));
}

// The used count is an upper bound after deletions. Deleting 41 lowers it from 42 to 41 without
// looking further down, and deleting 39 leaves it there because 39 is not the slot just below it.
// Only the kind is cleared, so code reading a slot must check its status before trusting the name
// or position.
TEST_F(WaypointTable, DeletingJustBelowTheUsedCountLowersItByOne) {
  put(41, NAV_SLOT_WAYPOINT, false);
  put(39, NAV_SLOT_WAYPOINT, false);
  recount();
  ASSERT_EQ(42, T_NAV_nGetWaypointsCount(0));
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(41, FALSE));
  EXPECT_EQ(41, T_NAV_nGetWaypointsCount(0)) << "slot 40 being free does not lower it further";
  EXPECT_EQ(NAV_SLOT_FREE, WAYPOINT_u8Status(T_NAV_pWaypointTable()[41]));
  EXPECT_STREQ("W", T_NAV_pWaypointTable()[41].sName) << "the other bytes are kept";
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(39, FALSE));
  EXPECT_EQ(41, T_NAV_nGetWaypointsCount(0));
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(39, FALSE)) << "a free slot";
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(0xFFFF, FALSE));
}

TEST_F(WaypointTable, DeletingAStoredWaypointRemovesItsFileCrcAndTellsTheNavigationTask) {
  const U16 slot = add(NAV_SLOT_WAYPOINT, false);
  ASSERT_TRUE(waypoint_file(slot));
  // All four entries point at the slot, so the deletion finds it in use in each place and has to
  // report it. The cursor is then given 0xFFFF, meaning no waypoint, and the target is dealt with
  // before the grid, which is skipped once the target matched.
  H_DATABASE_bUpdateValueU32(FOURCC("ICWP"), slot, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CLWC"), slot, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("ITWP"), slot, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("IGWP"), slot, P_NORMAL);
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(slot, FALSE));
  EXPECT_FALSE(waypoint_file(slot));
  EXPECT_EQ(0, T_NAV_TWR_pu16GetWaypointsHash()[slot]);
  EXPECT_EQ(1, g_calls.cursor.load());
  EXPECT_EQ(0xFFFF, g_calls.cursorArg.load());
  EXPECT_EQ(1, g_calls.lastWaypointMenu.load());
  EXPECT_EQ(1, g_calls.target.load());
  EXPECT_EQ(0, g_calls.grid.load()) << "the grid only when the target did not hold it";
  EXPECT_EQ(1, g_calls.cursorMenu.load());
}

// FALSE does not mean that nothing happened here: the slot is freed and the cursor menu is told,
// but the return value is kept for stored waypoints.
TEST_F(WaypointTable, DeletingATemporaryWaypointClearsItsKindAndReturnsFalse) {
  const U16 slot = add(NAV_SLOT_TEMPORARY_WAYPOINT, false);
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(slot, FALSE));
  EXPECT_EQ(NAV_SLOT_FREE, WAYPOINT_u8Status(T_NAV_pWaypointTable()[slot]));
  EXPECT_EQ(1, g_calls.cursorMenu.load());
}

// Clearing wipes the whole record to zero, unlike a deletion, which keeps the other bytes. Making
// a waypoint permanent changes its kind and writes its file; from then on the calls for temporary
// waypoints refuse it.
TEST_F(WaypointTable, TemporaryWaypointsClearAndBecomePermanent) {
  const U16 a = add(NAV_SLOT_TEMPORARY_WAYPOINT, false);
  const U16 b = add(NAV_SLOT_TEMPORARY_WAYPOINT, false);
  const U16 stored = add(NAV_SLOT_WAYPOINT, false);
  EXPECT_FALSE(T_NAV_bClearTemporaryWaypoint(stored));
  EXPECT_TRUE(T_NAV_bClearTemporaryWaypoint(a));
  const WAYPOINT zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &T_NAV_pWaypointTable()[a], sizeof(WAYPOINT)));
  T_NAV_vMakeWaypointPermanent(b);
  EXPECT_EQ(NAV_SLOT_WAYPOINT, WAYPOINT_u8Status(T_NAV_pWaypointTable()[b]));
  EXPECT_TRUE(waypoint_file(b));
  EXPECT_FALSE(T_NAV_bDeleteTemporaryWaypoint(b));
}

// Saving writes to the slot it is given, used or not. A temporary kind is turned into an ordinary
// waypoint while man-overboard stays as it is, the lock is kept, and the used count rises to slot
// + 1 = 501.
TEST_F(WaypointTable, SaveOverwritesKeepsManOverboardAndRaisesTheCount) {
  WAYPOINT w = make_waypoint(NAV_SLOT_TEMPORARY_WAYPOINT, true, 1, 2, 3, "S");
  T_NAV_vSaveWaypoint(500, &w, FALSE, FALSE);
  EXPECT_EQ(NAV_SLOT_WAYPOINT, WAYPOINT_u8Status(T_NAV_pWaypointTable()[500]));
  EXPECT_TRUE(WAYPOINT_bWpNotShared(T_NAV_pWaypointTable()[500]));
  EXPECT_EQ(501, T_NAV_nGetWaypointsCount(0));
  w = make_waypoint(NAV_SLOT_MOB_WAYPOINT, false, 1, 2, 3, "M");
  T_NAV_vSaveWaypoint(500, &w, FALSE, FALSE);
  EXPECT_EQ(NAV_SLOT_MOB_WAYPOINT, WAYPOINT_u8Status(T_NAV_pWaypointTable()[500]));
  EXPECT_TRUE(waypoint_file(500));
}

TEST_F(WaypointTable, NearestWaypointTiesGoToTheLowerSlotAndXWrapsRoundTheEarth) {
  put(7, NAV_SLOT_WAYPOINT, false, 1000, 0);
  put(5, NAV_SLOT_WAYPOINT, false, 0, 1000);
  put(9, NAV_SLOT_WAYPOINT, false, 600, 600);  // 1200 away
  recount();
  EXPECT_EQ(5, T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 1000, 10, 0));
  // The limit applies to each axis, but the ranking uses the sum of both. Slot 9 lies 600 away on
  // each axis, so it passes 999 and loses to the others at 1000, where its sum of 1200 is larger.
  EXPECT_EQ(9, T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 999, 999, 0)) << "the other two lie 1000 away on one axis";
  EXPECT_EQ(0xFFFF, T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 599, 599, 0));
  T_NAV_pWaypointTable()[5] = WAYPOINT{};
  T_NAV_pWaypointTable()[7] = WAYPOINT{};
  // Almost one circumference east: just west of the point.
  put(12, NAV_SLOT_WAYPOINT, false, 40076600 - 50 - 20000000, 0);
  recount();
  // The slot's x is 20076550, a difference of 40076550 from the point. Less one circumference of
  // 40076600 that is -50, within the limit of 100.
  EXPECT_EQ(12, T_NAV_nFindNearbyWaypoint(POINT{-20000000, 0}, 100, 100, 0));
  EXPECT_EQ(12, T_NAV_nFindWaypointAtPosition(POINT{40076600 - 50 - 20000000, 0}, FALSE));
  // This x is the slot's own position less one circumference, so it names the same place; the
  // exact lookup compares the numbers without wrapping.
  EXPECT_EQ(0xFFFF, T_NAV_nFindWaypointAtPosition(POINT{-20000050, 0}, FALSE)) << "exact positions only";
}

// The result is the larger of SWID and the highest number found in names. WP12000 is above 9999
// and WP5000 belongs to a group header, so neither counts and 1000 wins. The 9999 limit holds for
// names only: a SWID of 20000 is returned as it is.
TEST_F(WaypointTable, TheCounterReadsAutomaticNamesUpTo9999) {
  put(0, NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "WP012");
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "WP1000");
  put(2, NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "WP12000");
  put(3, NAV_SLOT_GROUP_HEADER, false, 0, 0, kNow, "WP5000");
  recount();
  H_DATABASE_bUpdateValueS32(FOURCC("SWID"), 5, P_NORMAL);
  EXPECT_EQ(1000, T_NAV_s32GetMaxWayPointCounter());
  put(4, NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "IC9999");
  recount();
  EXPECT_EQ(9999, T_NAV_s32GetMaxWayPointCounter());
  H_DATABASE_bUpdateValueS32(FOURCC("SWID"), 20000, P_NORMAL);
  EXPECT_EQ(20000, T_NAV_s32GetMaxWayPointCounter());
}

// In a wide-text language a name is read as an automatic one only in the
// form "WP" or "IC" and digits; the digits-only names of these languages
// (their own automatic names among them) count as 1, so the counter alone
// numbers the next name.
TEST_F(WaypointTable, AJapaneseDigitNameDoesNotMoveTheCounter) {
  language_env::set_language(LANGUAGE_JAPANESE);
  WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, kNow, nullptr);
  const U8 digits[] = {0x00, '0', 0x00, '1', 0x00, '2'};  // "012", high byte first
  std::memcpy(w.sName, digits, sizeof(digits));
  T_NAV_pWaypointTable()[3] = w;
  recount();
  H_DATABASE_bUpdateValueS32(FOURCC("SWID"), 5, P_NORMAL);
  EXPECT_EQ(5, T_NAV_s32GetMaxWayPointCounter());
  // The digits-only name counts as 1, below the stored 5, so following this slot leaves SWID
  // alone.
  T_NAV_vUpdateWaypointCounter(3);
  S32 swid = 0;
  H_DATABASE_bFetchS32(FOURCC("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(5, swid);
  // Asking for the default name uses up a number: it returns 006 in wide digits and moves SWID
  // from 5 to 6.
  const char* name = T_NAV_TWR_pDefaultWaypointNameForUnicode();
  const U8 expected[] = {0x00, '0', 0x00, '0', 0x00, '6', 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(expected, name, sizeof(expected)));
  H_DATABASE_bFetchS32(FOURCC("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(6, swid);
  // A wide "WP" name is still read.
  const U8 automatic[] = {0x00, 'W', 0x00, 'P', 0x00, '0', 0x00, '4', 0x00, '2'};
  std::memset(w.sName, 0, sizeof(w.sName));
  std::memcpy(w.sName, automatic, sizeof(automatic));
  T_NAV_pWaypointTable()[4] = w;
  recount();
  EXPECT_EQ(6, T_NAV_s32GetMaxWayPointCounter()) << "the name does not qualify: not every unit is a digit";
}

TEST_F(WaypointTable, TheCounterScansNoSlotPastTheTable) {
  // Slot 2999 used: the used count is the table's size and the scan stops there.
  put(2999, NAV_SLOT_WAYPOINT, true, 0, 0, kNow, "WP0042");
  recount();
  ASSERT_EQ(3000, T_NAV_nGetWaypointsCount(0));
  EXPECT_EQ(42, T_NAV_s32GetMaxWayPointCounter());
}

// Following a waypoint reads the named slot directly, so no recount is needed after put.
// Cancelling takes back one number, 77 to 76, and stops at 0 instead of going negative.
TEST_F(WaypointTable, TheCounterFollowsOneWaypointAndCancels) {
  put(8, NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "WP077");
  H_DATABASE_bUpdateValueS32(FOURCC("SWID"), 5, P_NORMAL);
  T_NAV_vUpdateWaypointCounter(8);
  S32 swid = 0;
  H_DATABASE_bFetchS32(FOURCC("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(77, swid);
  T_NAV_vCancelWaypointCounterIncrease();
  H_DATABASE_bFetchS32(FOURCC("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(76, swid);
  H_DATABASE_bUpdateValueS32(FOURCC("SWID"), 0, P_NORMAL);
  T_NAV_vCancelWaypointCounterIncrease();
  H_DATABASE_bFetchS32(FOURCC("SWID"), &swid, nullptr, nullptr);
  EXPECT_EQ(0, swid);
}

// Each count has its own rule. The used count ends at slot 6 despite the group body in 2999, the
// waypoint count leaves out the temporary one, and the group counts are one header against three
// group slots.
TEST_F(WaypointTable, CountsAndComparisons) {
  put(0, NAV_SLOT_GROUP_HEADER, false);
  put(1, NAV_SLOT_GROUP_BODY, false);
  put(2999, NAV_SLOT_GROUP_BODY, true);
  put(4, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "A");
  put(5, NAV_SLOT_MOB_WAYPOINT, false, 1, 2, 3, "A");
  put(6, NAV_SLOT_TEMPORARY_WAYPOINT, false, 1, 2, 3, "A");
  recount();
  EXPECT_EQ(7, T_NAV_nGetWaypointsCount(0)) << "group slots do not count";
  EXPECT_EQ(2, T_NAV_TWR_nGetWaypointCount());
  EXPECT_EQ(1, T_NAV_TWR_nGetGroupVisibleCount());
  EXPECT_EQ(3, T_NAV_TWR_nGetGroupTotalCount());
  EXPECT_TRUE(T_NAV_bWaypointsExist());
  EXPECT_TRUE(T_NAV_bWaypointCompare(&T_NAV_pWaypointTable()[4], &T_NAV_pWaypointTable()[6]));
  // Slot 4 has the same content and comes first, but it is an ordinary waypoint, so the search
  // goes on to 5. The plain comparison above ignores the kind.
  WAYPOINT probe = T_NAV_pWaypointTable()[5];
  EXPECT_EQ(5, T_NAV_TWR_u16FindWaypointEX(nullptr, &probe)) << "kind must match";
  probe.u16Depth = 1;
  EXPECT_EQ(0xFFFF, T_NAV_TWR_u16FindWaypointEX(nullptr, &probe));
  WAYPOINT spaceSlots[3] = {};
  spaceSlots[2] = T_NAV_pWaypointTable()[4];
  NAV_DATA_SPACE space{spaceSlots, nullptr, nullptr, 3, 0, 0};
  // With a data space given, the search runs over that space and returns an index into it, 2 and
  // not 4. Entries at or beyond its count are not seen.
  EXPECT_EQ(2, T_NAV_TWR_u16FindWaypointEX(&space, &T_NAV_pWaypointTable()[4]));
  space.u16WaypointCount = 2;
  EXPECT_EQ(0xFFFF, T_NAV_TWR_u16FindWaypointEX(&space, &T_NAV_pWaypointTable()[4]));

  S32 index = -1;
  WAYPOINT* w = nullptr;
  int seen = 0;
  while (T_NAV_bScanWaypoints(&index, &w, FALSE)) ++seen;
  // Seven is the used count, while only six slots were filled: with FALSE the scan steps through
  // the free slots 2 and 3 as well. It starts from an index of -1.
  EXPECT_EQ(7, seen);
}

TEST_F(WaypointTable, TheRouteEndTestComparesWithTheLastPoint) {
  put(4, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "A");
  put(5, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "A");
  put(6, NAV_SLOT_WAYPOINT, false, 1, 2, 4, "A");
  // The route ends in slot 4, whose content equals slot 5, so 5 matches although it is not in the
  // route. Slot 6 is in the route, but as its first point and with another date, so it does not.
  T_NAV_pRouteTable()[3] = make_route(false, 9, "R", {6, 4});
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetRoute(3, 5));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetRoute(3, 6));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetRoute(50, 5));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetRoute(3, 0xFFFF));
}

TEST_F(WaypointTable, AisTargetsAreNoneWithoutAReceiver) {
  H_DATABASE_bUpdateValueU32(FOURCC("SAIS"), 1, P_NORMAL);
  // A non-null marker that is never dereferenced: it shows that the lookup itself sets the result
  // to null when it finds nothing.
  ais_DeviceInfo* info = reinterpret_cast<ais_DeviceInfo*>(0x1);
  const POINT at{0, 0};
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&at, 5.0, &info));
  EXPECT_EQ(nullptr, info);
}

}  // namespace
