// Saved tracks: the lowest free slot, names, the appearance items and their
// defaults, deleting, renaming (also of a track whose file is gone), the
// sorted list, the visible count and the visible-track scan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nav_store_env.h"
#include "runtime/u_wstring.h"

namespace {

using nav_store::StoreFixture;

// Checks how saved tracks are added, renamed, deleted, listed and scanned, and how their style,
// colour and visibility are kept in packed database items. A track lives in two places, a header
// in T_NAV_pTrackHeaderTable() and a file named by its slot number, and the tests compare both
// after a change. Most tests build a two-point track, add it and then read the header, the file or
// the items back. A header with a u16Count of 0 is a free slot, which some tests use to fill or
// free slots without touching files.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// name must point to four letters and a zero, since FOURCC is handed a reference to an array of
// five chars. A missing item fails the test here but doesn't stop it.
U32 item(const char* name) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FOURCC(*reinterpret_cast<const char(*)[5]>(name)), &v, &valid, nullptr)) << name;
  return v;
}

void set_item(FOURCHARID id, U32 v) { H_DATABASE_bUpdateValueU32(id, v, P_NORMAL); }

class SavedTracks : public StoreFixture {
 protected:
  // Two points make the header's count 2 and its box run from one corner to the other. Name and
  // date stay empty; T_NAV_nAddTrack sets them. The caller owns the track.
  std::unique_ptr<TRACK> track(S32 x0, S32 y0, S32 x1, S32 y1) {
    auto t = std::make_unique<TRACK>();
    U_NAV_vAddTrackPoint(t.get(), POINT{x0, y0}, 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), POINT{x1, y1}, 10, FALSE);
    return t;
  }
};

TEST_F(SavedTracks, MissingItemsReadAsVisibleStyleFourColourSixteen) {
  for (U32 i : {0u, 31u, 32u, 49u}) EXPECT_TRUE(T_NAV_bGetTrackVisibility(i)) << i;
  // Visibility ends with the 50 track slots, while style and colour accept indexes up to 63.
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(50));
  EXPECT_EQ(T_NAV_nGetTrackStyle(0), 4u);
  // 16 doesn't fit in the 4 bits a stored colour has, so it can't be mistaken for one.
  EXPECT_EQ(T_NAV_nGetTrackColor(63), 16u);
  EXPECT_FALSE(T_NAV_bSetTrackStyle(64, 1));
  EXPECT_TRUE(T_NAV_bSetTrackStyle(63, 0x12));
  EXPECT_EQ(T_NAV_nGetTrackStyle(63), 2u) << "the low 4 bits";
  // Eight tracks share an item, 4 bits each: 63 / 8 = 7 gives the eighth item, and 63 % 8 = 7 its
  // top nibble, so 2 << 28.
  EXPECT_EQ(item("SNS8"), 0x20000000u) << "the other nibbles of a new item are 0";
  // Track 56 is the lowest nibble of the same item. Now that the item exists its 0 is read, and
  // the default of 4 no longer applies.
  EXPECT_EQ(T_NAV_nGetTrackStyle(56), 0u);
  EXPECT_TRUE(T_NAV_bSetTrackColor(9, 7));
  EXPECT_TRUE(T_NAV_bSetTrackColor(8, 3));
  // Tracks 8 and 9 are nibbles 0 and 1 of the second item: 3 + (7 << 4) = 0x73. The second write
  // keeps the first.
  EXPECT_EQ(item("SNC2"), 0x73u);
}

TEST_F(SavedTracks, VisibilityBitsAcrossTheTwoItems) {
  T_NAV_vSetTrackVisibility(33, FALSE);
  // Track 33 is bit 33 - 32 = 1 of the second item. Starting from all ones keeps the other tracks
  // visible, as they were while the item was missing.
  EXPECT_EQ(item("SNV2"), 0xFFFFFFFDu) << "all bits set first when the item was missing";
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(33));
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(1)) << "SNTV is still missing";
  T_NAV_vSetTrackVisibility(31, FALSE);
  // Track 31 is the top bit of the first item, the last one before the second item takes over.
  EXPECT_EQ(item("SNTV"), 0x7FFFFFFFu);
  T_NAV_vSetTrackVisibility(31, TRUE);
  EXPECT_EQ(item("SNTV"), 0xFFFFFFFFu);
}

TEST_F(SavedTracks, AddTakesTheLowestFreeSlotAndTheDefaults) {
  set_item(NAV_ITEM_DEFAULT_TRACK_STYLE, 2);
  set_item(NAV_ITEM_DEFAULT_TRACK_COLOR, 5);
  set_item(NAV_ITEM_DEFAULT_TRACK_VISIBLE, FALSE);
  auto t = track(0, 0, 50, 50);
  T_NAV_pTrackHeaderTable()[0].u16Count = 3;  // slot 0 is used
  EXPECT_EQ(T_NAV_nAddTrack(t.get(), 1234, nullptr, FALSE), 1);
  // Without a name the track is called by its slot number plus one, in two digits.
  EXPECT_STREQ(T_NAV_pTrackHeaderTable()[1].sName, "02");
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[1].u32DateTime, 1234u);
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[1].u16Count, 2);
  EXPECT_TRUE(exists(host("/usr/torvex/tracks/1")));
  EXPECT_EQ(T_NAV_nGetTrackStyle(1), 2u);
  EXPECT_EQ(T_NAV_nGetTrackColor(1), 5u);
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(1));
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(0)) << "the other bits were set first";
  // Writing track 1's style created the item with zeros elsewhere, so track 0 now reads 0 and not
  // the default 4.
  EXPECT_EQ(T_NAV_nGetTrackStyle(0), 0u);
  // A name of more than 20 bytes is cut to 19 and a zero.
  EXPECT_EQ(T_NAV_nAddTrack(t.get(), 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", FALSE), 2);
  EXPECT_STREQ(T_NAV_pTrackHeaderTable()[2].sName, "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(SavedTracks, RandomDefaultColourComesFromTheSeededGenerator) {
  set_item(NAV_ITEM_DEFAULT_TRACK_COLOR, NAV_TRACK_COLOR_RANDOM);
  auto t = track(0, 0, 50, 50);
  for (unsigned seed : {1u, 7u, 12345u}) {
    std::srand(seed);
    // Takes the first number after the seed, then seeds again so that the add draws the same one.
    // An extra rand() call in the add before the colour is chosen would break this.
    const U32 expected = static_cast<U32>(std::rand() % 15);
    std::srand(seed);
    const U16 slot = T_NAV_nAddTrack(t.get(), 1, "R", FALSE);
    ASSERT_NE(slot, 0xFFFF);
    EXPECT_EQ(T_NAV_nGetTrackColor(slot), expected) << seed;
    // The remainder of 15 gives 0 to 14, so colour 15 is not drawn.
    EXPECT_LE(T_NAV_nGetTrackColor(slot), 14u);
  }
  // Puts the generator back to the state it has in a program that never called srand.
  std::srand(1);
}

TEST_F(SavedTracks, FullTableRefusesANewTrack) {
  auto t = track(0, 0, 50, 50);
  // A count above 0 is enough to mark a slot as used; no files are needed.
  for (U16 i = 0; i < NAV_TRACKS; ++i) T_NAV_pTrackHeaderTable()[i].u16Count = 1;
  EXPECT_EQ(T_NAV_nAddTrack(t.get(), 1, "X", FALSE), 0xFFFF);
  T_NAV_pTrackHeaderTable()[49].u16Count = 0;
  EXPECT_EQ(T_NAV_nAddTrack(t.get(), 1, nullptr, FALSE), 49);
  EXPECT_STREQ(T_NAV_pTrackHeaderTable()[49].sName, "50");
}

TEST_F(SavedTracks, DeleteRemovesTheFileAndSetsTheVisibilityBit) {
  // The track starts hidden, so the visibility seen after the delete must come from the delete
  // itself.
  set_item(NAV_ITEM_DEFAULT_TRACK_VISIBLE, FALSE);
  set_item(NAV_ITEM_DEFAULT_TRACK_STYLE, 3);
  auto t = track(0, 0, 50, 50);
  const U16 slot = T_NAV_nAddTrack(t.get(), 1, "GONE", FALSE);
  ASSERT_EQ(slot, 0);
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(0));
  T_NAV_vDeleteTrack(0, FALSE);
  EXPECT_FALSE(exists(host("/usr/torvex/tracks/0")));
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[0].u16Count, 0);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(0));
  EXPECT_EQ(T_NAV_nGetTrackStyle(0), 3u) << "style is left";
  T_NAV_vDeleteTrack(50, TRUE);  // ignored
}

TEST_F(SavedTracks, RenameChangesFileAndTable) {
  auto t = track(0, 0, 50, 50);
  ASSERT_EQ(T_NAV_nAddTrack(t.get(), 1, "FIRST", FALSE), 0);
  T_NAV_vRenameTrack(0, "SECOND");
  EXPECT_STREQ(T_NAV_pTrackHeaderTable()[0].sName, "SECOND");
  // Reads the file back, since the table alone wouldn't show whether the new name was stored.
  TRACK* loaded = T_NAV_NVRAM_pLoadTrack(0);
  EXPECT_STREQ(loaded->header.sName, "SECOND");
  // The points must survive the rename, which rewrites the header's name.
  EXPECT_EQ(loaded->header.u16Count, 2);
  T_NAV_NVRAM_vReleaseTrack();
}

// A track whose file is gone is not renamed into an empty track.
TEST_F(SavedTracks, RenamingATrackWhoseFileIsGoneChangesNothing) {
  auto t = track(0, 0, 50, 50);
  ASSERT_EQ(T_NAV_nAddTrack(t.get(), 1, "KEEP", FALSE), 0);
  ASSERT_EQ(T_NAV_nAddTrack(t.get(), 1, "OTHER", FALSE), 1);
  // Leaves OTHER's data in the load buffer. A rename that went on after a failed load would store
  // those points as track 0.
  T_NAV_NVRAM_pLoadTrack(1);  // the buffer holds another track
  T_NAV_NVRAM_vReleaseTrack();
  std::remove(host("/usr/torvex/tracks/0").c_str());
  const TRACK_HEADER before = T_NAV_pTrackHeaderTable()[0];
  T_NAV_vRenameTrack(0, "NEW NAME");
  EXPECT_EQ(std::memcmp(&before, &T_NAV_pTrackHeaderTable()[0], sizeof(before)), 0);
  // The rename must not bring the missing file back either.
  EXPECT_FALSE(exists(host("/usr/torvex/tracks/0")));
}

TEST_F(SavedTracks, ListSortedByNameAndVisibleCount) {
  auto t = track(0, 0, 50, 50);
  T_NAV_nAddTrack(t.get(), 1, "PIKE", FALSE);
  T_NAV_nAddTrack(t.get(), 1, "BASS", FALSE);
  T_NAV_nAddTrack(t.get(), 1, "PERCH", FALSE);
  T_NAV_vSetTrackVisibility(1, FALSE);
  U32 n = 0;
  U16 indexes[NAV_TRACKS] = {};
  T_NAV_vGetTracks(&n, indexes);
  ASSERT_EQ(n, 3u);
  // BASS, PERCH, PIKE sit in slots 1, 2, 0. BASS is hidden but still listed; the count below
  // leaves it out.
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], 2);
  EXPECT_EQ(indexes[2], 0);
  EXPECT_EQ(T_NAV_nGetTracksCount(), 2);
}

TEST_F(SavedTracks, HeaderAndInfoAreWidenedWithinTheirField) {
  auto t = track(0, 0, 50, 50);
  T_NAV_nAddTrack(t.get(), 77, "ABCDEFGHIJKLMNOPQRS", FALSE);
  const BOOLEAN was = U_WSTRING_bIsUnicodeLanguage();
  U_WSTRING_vSetUnicodeLanguageForTests(TRUE);
  // Sits directly behind header 0, so a widened name that ran past its 20 bytes would show up
  // here.
  T_NAV_pTrackHeaderTable()[1].u16Count = 9;  // a neighbour that must stay whole
  TRACK_HEADER* h = T_NAV_pGetTrackHeader(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->sName[0], 0);
  EXPECT_EQ(h->sName[1], 'A');
  // Letter i, counted from 0, lies at byte 2 * i + 1, so byte 17 is the ninth letter. Nine letters
  // and the zero unit fill the 20 bytes, and the other ten letters are dropped.
  EXPECT_EQ(h->sName[17], 'I');
  EXPECT_EQ(h->sName[18], 0);
  EXPECT_EQ(h->sName[19], 0);
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[1].u16Count, 9);
  char name[8];
  U16 count = 0;
  U32 date = 0;
  T_NAV_vCopyTrackInfo(0, name, sizeof(name), &count, &date);
  EXPECT_EQ(name[1], 'A');
  // Eight bytes hold three wide letters and the zero unit, which takes bytes 6 and 7.
  EXPECT_EQ(name[7], 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(date, 77u);
  U_WSTRING_vSetUnicodeLanguageForTests(was);
  EXPECT_EQ(T_NAV_pGetTrackHeader(50), nullptr);
}

TEST_F(SavedTracks, ScanFindsVisibleTracksNearTheCentre) {
  auto near = track(1000, 5001000, 2000, 5002000);
  auto far = track(900000, 900000, 900100, 900100);
  auto dateline = track(20038000, 0, 20038200, 100);
  T_NAV_nAddTrack(near.get(), 1, "NEAR", FALSE);
  T_NAV_nAddTrack(far.get(), 1, "FAR", FALSE);
  T_NAV_nAddTrack(dateline.get(), 1, "DATELINE", FALSE);
  // The same place as NEAR, so its visibility bit alone keeps it out of the result.
  T_NAV_nAddTrack(near.get(), 1, "HIDDEN", FALSE);
  T_NAV_vSetTrackVisibility(3, FALSE);
  std::vector<S32> found;
  S32 index = -1;
  TRACK_HEADER* h = nullptr;
  const POINT centre{0, 5000000};  // away from the empty boxes of free slots
  while (T_NAV_bScanVisibleTracks(&centre, 1000, &index, &h)) found.push_back(index);
  // NEAR's lower-left corner (1000, 5001000) is exactly 1000 from the centre on both axes. The
  // limit counts as inside, which is why 999 finds nothing below.
  EXPECT_EQ(found, std::vector<S32>{0}) << "on the bound: lower-left minus centre equals the limit";
  found.clear();
  // The scan goes on after index, so -1 starts it from slot 0 again.
  index = -1;
  EXPECT_FALSE(T_NAV_bScanVisibleTracks(&centre, 999, &index, &h));
  // Plain subtraction puts this point about 40 million units from the track's x of 20038000;
  // across the 180th meridian it is within the 500 asked for.
  const POINT west{-20038200, 50};
  index = -1;
  ASSERT_TRUE(T_NAV_bScanVisibleTracks(&west, 500, &index, &h));
  EXPECT_EQ(index, 2) << "the x differences are brought across the 180th meridian";
  EXPECT_STREQ(h->sName, "DATELINE");
}

TEST_F(SavedTracks, ScanPassesFreeSlotsAtTheOrigin) {
  // The free slots keep their empty box at (0, 0); a view centred there
  // finds only the tracks that hold points.
  auto origin = track(-10, -10, 10, 10);
  T_NAV_nAddTrack(origin.get(), 1, "ORIGIN", FALSE);
  T_NAV_nAddTrack(origin.get(), 1, "SECOND", FALSE);
  // Deleting sets the visibility bit, so slot 0 would still count as visible; its count of 0 is
  // what must exclude it.
  T_NAV_vDeleteTrack(0, FALSE);
  ASSERT_EQ(T_NAV_pTrackHeaderTable()[0].u16Count, 0);
  const POINT origin_centre{0, 0};
  std::vector<S32> found;
  S32 index = -1;
  TRACK_HEADER* h = nullptr;
  while (T_NAV_bScanVisibleTracks(&origin_centre, 1000, &index, &h)) found.push_back(index);
  EXPECT_EQ(found, std::vector<S32>{1});
  // A finished scan leaves index past the last slot.
  EXPECT_EQ(index, NAV_TRACKS);
}

}  // namespace
