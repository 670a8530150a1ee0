// Shared-tile packages and the inventory: the package name test, the intake
// (moving, unpacking in order, overwriting, deleting), names that a shell
// would have run, archive entries that would land outside the shared-tile
// folder, tile names to quadkeys, the 50000-entry bound, sorting and clearing.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "social_env.h"

namespace {

using namespace social_test;

// A name passes with exactly 12 characters: "mws" in either case, a digit, five characters of
// which none is tested, then "zip" in either case. That is why "mws1$(id)zip" passes without a
// dot, while "mwsAabcd.zip" fails on the fourth character and "mws1abc.zip" on its length of 11.
TEST(SocialPackageName, AsATable) {
  const struct {
    const char* name;
    int pass;
  } cases[] = {
      {"mws1abcd.zip", 1},  {"MWS9ABCD.ZIP", 1},  {"mWs0;ls;.zIp", 1}, {"mws1$(id)zip", 1},
      {"mws5.....zip", 1},  {"mwsAabcd.zip", 0},  {"mws/abcd.zip", 0}, {"mws1abc.zip", 0},
      {"mws1abcde.zip", 0}, {"mwx1abcd.zip", 0},  {"nws1abcd.zip", 0}, {"mws1abcd.zap", 0},
      {"mws1abcd.zi", 0},   {"mws1abcd.zipp", 0}, {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(U_SOCIALDATAMNG_s32VerifyMwsZipName(c.name), c.pass);
    // The directory-entry form has to give the same answer as the plain string form for each name,
    // so every row goes through both.
    dirent entry{};
    std::snprintf(entry.d_name, sizeof entry.d_name, "%s", c.name);
    EXPECT_EQ(U_SOCIALDATAMNG_s32VerifyMwsZip(&entry), c.pass);
  }
  EXPECT_EQ(U_SOCIALDATAMNG_s32VerifyMwsZipName(nullptr), 0);
  EXPECT_EQ(U_SOCIALDATAMNG_s32VerifyMwsZip(nullptr), 0);
}

class SocialPackages : public SocialTest {};

// Each round wipes the card and holds a single package, so the returned count and the files left
// behind can be put down to that one name. "mws1abcde.zi" has the right length of 12 but ends in
// ".zi", so it stays where it is.
TEST_F(SocialPackages, NamesThatPassMoveAndOthersStayPut) {
  const struct {
    const char* name;
    bool taken;
  } cases[] = {
      {"mws1abcde.zip", false},  // 13 characters
      {"mws1abcd.zip", true},    {"MwS7AbCd.ZiP", true}, {"mwsXabcd.zip", false},
      {"mws1abc.zip", false},    {"mws1abcde.zi", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(card());
    package(card() + "/staging.zip", {{"00010002.mws", "x"}});
    // The archive is built under a plain name and renamed afterwards, so the name under test plays
    // no part in building it and matters only to the scan.
    fs::rename(card() + "/staging.zip", card() + "/" + c.name);
    const S32 n = U_SOCIALDATAMNG_s32ScanSocialData();
    EXPECT_EQ(fs::exists(card() + "/" + c.name), !c.taken);
    // The return value is the number of tile files in the inventory. The package holds one tile,
    // so a taken package gives 1 and an ignored one 0.
    EXPECT_EQ(n, c.taken ? 1 : 0);
    EXPECT_EQ(fs::exists(base() + "/00010002.mws"), c.taken);
    // A package is deleted once unpacked.
    EXPECT_FALSE(fs::exists(base() + "/" + c.name));
    // The shared-tile folder is created only when there is a package to move. A name that fails
    // the test must not leave even an empty folder behind.
    EXPECT_EQ(fs::exists(base()), c.taken);
  }
}

TEST_F(SocialPackages, RootAndRecordingFolderBothMoveIntoOneNewFolder) {
  package(card() + "/mws1aaaa.zip", {{"00010002.mws", "a"}});
  package(recordings() + "/mws2bbbb.zip", {{"00030004.mws", "b"}});
  ASSERT_FALSE(fs::exists(base()));
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 2);
  // Two packages arrive from two places, yet the folder is made once. A second "creating" line
  // would mean that each source folder, or each package, triggers its own creation.
  EXPECT_EQ(log_.count("creating mwsocial dir /mnt/mmc0/mwsocial/"), 1);
  EXPECT_EQ(log_.count("mwsocial dir exists"), 0);
  EXPECT_EQ(read_text(base() + "/00010002.mws"), "a");
  EXPECT_EQ(read_text(base() + "/00030004.mws"), "b");
  EXPECT_FALSE(fs::exists(card() + "/mws1aaaa.zip"));
  EXPECT_FALSE(fs::exists(recordings() + "/mws2bbbb.zip"));
  EXPECT_TRUE(log_.contains("unzipped 2 files"));
  // The folder is there the next time.
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 2);
  // On the second scan nothing is left to move or unpack, so the log says 0 files. The scan still
  // returns 2, because the inventory is rebuilt from the tiles lying in the folder and not from
  // what was just unpacked.
  EXPECT_EQ(log_.count("mwsocial dir exists"), 1);
  EXPECT_TRUE(log_.contains("unzipped 0 files"));
}

TEST_F(SocialPackages, NothingAnywhereCreatesNothing) {
  fs::create_directories(recordings());
  write_text(card() + "/notes.txt", "n");
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 0);
  EXPECT_FALSE(fs::exists(base()));
  EXPECT_TRUE(log_.contains("scan, no social data"));
  EXPECT_FALSE(log_.contains("unzipped"));
  // A scan that finds nothing still counts as done: bHasInventory is TRUE with zero entries.
  // U_SOCIALDATAMNG_bHasSocialData answers the other question, whether there are entries, and so
  // stays FALSE.
  EXPECT_EQ(SocialDataMng.bHasInventory.load(), TRUE);
  EXPECT_EQ(U_SOCIALDATAMNG_bHasSocialData(), FALSE);
}

// All three packages carry the tile 00010002, and the last one unpacked decides its content. They
// are created in the reverse of the expected order, so unpacking in order of creation would leave
// "first" in the tile instead of "third".
TEST_F(SocialPackages, UnpackedInAlphabeticalOrderOverwriting) {
  write_text(base() + "/00010002.mws", "old");
  // Alphabetical order of the C library: upper case before lower case.
  package(base() + "/mws1bbbb.zip", {{"00010002.mws", "third"}});
  package(base() + "/mws1Aaaa.zip", {{"00010002.mws", "second"}, {"00050006.mws", "s"}});
  package(base() + "/mws0zzzz.zip", {{"00010002.mws", "first"}});
  // Three packages give 2, since the count is of tile files on disk: 00010002, written over twice
  // after the first package replaced the old one, and 00050006.
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 2);
  EXPECT_EQ(read_text(base() + "/00010002.mws"), "third");
  EXPECT_EQ(read_text(base() + "/00050006.mws"), "s");
  EXPECT_TRUE(log_.contains("unzipped 3 files"));
  for (const char* name : {"mws1bbbb.zip", "mws1Aaaa.zip", "mws0zzzz.zip"}) {
    EXPECT_FALSE(fs::exists(base() + "/" + name)) << name;
  }
}

// The names a shell would have read as commands, and a pattern unzip would
// have expanded: each package is taken as a file of that name, nothing runs
// and no other archive is opened.
TEST_F(SocialPackages, NamesAreNeverCommandsNorPatterns) {
  // Each name is 12 characters long and passes the name test, so the scan really handles it. In a
  // shell, the first would end one command at the semicolon and run "id" with its output sent to a
  // file called xzip.
  const char* names[] = {"mws1;id>xzip", "mws1$(id)zip", "mws1`id`.zip", "mws1|id;.zip", "mws1*****zip"};
  int tile = 1;
  // Every package holds one tile whose text is the package's own name. Tile n must later contain
  // names[n - 1], which shows that each archive was opened under exactly its own name and not
  // another's.
  for (const char* name : names) {
    package(card() + "/staging.zip", {{"0001000" + std::to_string(tile++) + ".mws", name}});
    fs::rename(card() + "/staging.zip", card() + "/" + name);
  }
  // An archive that "mws1*****zip" would match as a pattern; not a package.
  package(base() + "/mws1abcdefghzip", {{"EVIL.mws", "e"}});
  // Five packages with one tile each. Had the sixth archive been opened as well, EVIL.mws would
  // count as a tile, being 8 characters long and ending in mws, and the result would be 6.
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(read_text(base() + "/0001000" + std::to_string(i) + ".mws"), names[i - 1]);
  }
  for (const char* name : names) {
    EXPECT_FALSE(fs::exists(card() + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(base() + "/" + name)) << name;
  }
  EXPECT_FALSE(fs::exists(base() + "/EVIL.mws"));
  // With 15 characters the name fails the name test, so the archive is neither unpacked nor
  // deleted, although it already lies in the shared-tile folder.
  EXPECT_TRUE(fs::exists(base() + "/mws1abcdefghzip"));
  // A shell redirection would create xzip in the working directory of the process, so "." is
  // checked along with the card and the shared-tile folder.
  for (const std::string& folder : {card(), base(), std::string(".")}) {
    EXPECT_FALSE(fs::exists(folder + "/xzip")) << folder;
  }
}

// Entries that would land outside the shared-tile folder refuse their whole
// package (deleted, nothing of it unpacked); the safe package beside them is
// unpacked.
TEST_F(SocialPackages, EntriesLeavingTheFolderRefuseThePackage) {
  // The rows leave the folder in different ways: a step up, a step up hidden behind a subfolder,
  // an absolute path, a link followed by a file written through it, a link whose own target is
  // outside, and a step up spelled with a backslash.
  const struct {
    const char* package;
    const char* entries;
  } cases[] = {
      {"mws1dot1.zip", R"({"name": "00010002.mws", "text": "t"}, {"name": "../escape.mws", "text": "e"})"},
      {"mws1dot2.zip", R"({"name": "sub/../../escape.mws", "text": "e"})"},
      {"mws1slsh.zip", R"({"name": "00010003.mws", "text": "t"}, {"name": "/tmp/escape.mws", "text": "e"})"},
      {"mws1lnk1.zip", R"({"name": "link", "symlink": ".."}, {"name": "link/escape.mws", "text": "e"})"},
      {"mws1lnk2.zip", R"({"name": "00010004.mws", "symlink": "/etc/hostname"})"},
      {"mws1bsls.zip", R"({"name": "..\\escape.mws", "text": "e"})"},
  };
  for (const auto& c : cases) {
    writer("package", std::string("{\"entries\": [") + c.entries + "]}", base() + "/" + c.package);
  }
  package(base() + "/mws9safe.zip", {{"sub/00090009.mws", "ok"}, {"0009000A.mws", "ok"}});
  U_SOCIALDATAMNG_s32ScanSocialData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    EXPECT_FALSE(fs::exists(base() + "/" + c.package));
    EXPECT_TRUE(log_.contains(std::string(c.package) + " refused"));
  }
  // From /mnt/mmc0/mwsocial, "../escape.mws", "sub/../../escape.mws" and "link/escape.mws" with
  // the link to ".." would all end up here, one level up. The next check covers the level above
  // that.
  EXPECT_FALSE(fs::exists(host("/mnt/mmc0/escape.mws")));
  EXPECT_FALSE(fs::exists(host("/mnt/escape.mws")));
  // An unpacker that merely strips the leading slash would turn /tmp/escape.mws into a file below
  // the shared-tile folder. The package is to be refused instead, so no tmp folder may appear.
  EXPECT_FALSE(fs::exists(base() + "/tmp"));
  EXPECT_FALSE(fs::exists(base() + "/link"));
  // 00010002 and 00010003 are harmless entries listed before the bad one. Their absence shows that
  // a package is judged as a whole before its first entry is written.
  for (const char* name : {"00010002.mws", "00010003.mws", "00010004.mws"}) {
    EXPECT_FALSE(fs::exists(base() + "/" + name)) << name;
  }
  // Subfolders as such are allowed; only entries that lead out of the shared-tile folder cause a
  // refusal.
  EXPECT_EQ(read_text(base() + "/sub/00090009.mws"), "ok");
  EXPECT_EQ(read_text(base() + "/0009000A.mws"), "ok");
  // The count is of packages listed, whatever became of them.
  EXPECT_TRUE(log_.contains("unzipped 7 files"));
}

// The name passes the name test, so the refusal can come only from the content. Deleting the file
// keeps it from being listed again at the next scan.
TEST_F(SocialPackages, NotAZipArchiveIsDeletedUnopened) {
  write_text(base() + "/mws3plan.zip", "not an archive");
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 0);
  EXPECT_FALSE(fs::exists(base() + "/mws3plan.zip"));
  EXPECT_TRUE(log_.contains("mws3plan.zip refused"));
}

TEST(SocialQuadKey, InterleavesColumnAndRow) {
  // Bit i of x goes to bit 2i+1 and bit i of y to bit 2i. Here x = 1 sets bit 1 (value 2) and y =
  // 2 sets bit 2 (value 4), which makes 6.
  EXPECT_EQ(U_SOCIALDATAMNG_u32QuadKey(0x0001, 0x0002), 0x00000006u);
  EXPECT_EQ(U_SOCIALDATAMNG_u32QuadKey(0x4000, 0x0000), 0x20000000u);
  EXPECT_EQ(U_SOCIALDATAMNG_u32QuadKey(0x1234, 0x5678), 0x131C1F60u);
  EXPECT_EQ(U_SOCIALDATAMNG_u32QuadKey(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
  // Property: de-interleaving gives back x and y.
  for (U32 x : {0u, 1u, 0x7FFFu, 0x2AAAu, 0x5555u}) {
    for (U32 y : {0u, 3u, 0x7FFFu, 0x1357u}) {
      const U32 k = U_SOCIALDATAMNG_u32QuadKey(x, y);
      U32 bx = 0, by = 0;
      for (int i = 0; i < 16; ++i) {
        bx |= ((k >> (2 * i + 1)) & 1u) << i;
        by |= ((k >> (2 * i)) & 1u) << i;
      }
      EXPECT_EQ(bx, x);
      EXPECT_EQ(by, y);
      // All x and y in the loops fit in 15 bits, as tile numbers at zoom 15 do, so bit 31 of the
      // key stays clear.
      EXPECT_LT(k, 0x80000000u);
    }
  }
}

// A name counts from 5 to 128 characters if it ends in mws in either case. With 12 or more, the
// eight characters starting 12 from the end are read as hex, high half x and low half y;
// "tile_00010002.mws" thus gives x = 1, y = 2 and key 6. Shorter names count with key 0.
TEST(SocialTileName, KeysAsATable) {
  // 116 + 12 = 128 characters is the longest name that counts; one more is refused although its
  // last 12 characters are the same.
  const std::string long128 = std::string(116, 'p') + "00010002.mws";
  const std::string long129 = std::string(117, 'p') + "00010002.mws";
  const struct {
    std::string name;
    bool counted;
    U32 key;
  } cases[] = {
      {"00010002.mws", true, 0x6},
      {"40000000.mws", true, 0x20000000},
      {"12345678.mws", true, 0x131C1F60},
      {"12345678.MWS", true, 0x131C1F60},
      {"12345678xMwS", true, 0x131C1F60},  // the character before mws is not tested
      {"tile_00010002.mws", true, 0x6},
      {"a.mws", true, 0},                   // 5 characters
      {"abcdefg.mws", true, 0},             // 11 characters
      {"xmws", false, 0},                   // 4 characters
      {long128, true, 0x6},
      {long129, false, 0},
      {"00010002.mwu", false, 0},
      {"FFFFFFFF.mws", true, U_SOCIALDATAMNG_u32QuadKey(0x7FFF, 0xFFFF)},  // saturates
      {"0x000102.mws", true, U_SOCIALDATAMNG_u32QuadKey(0x0000, 0x0102)},  // strtol's prefix
      {"0001G002.mws", true, U_SOCIALDATAMNG_u32QuadKey(0x0000, 0x0001)},  // stops at G
      {"-0000001.mws", true, 0xFFFFFFFFu},                                   // strtol's sign
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    U32 key = 0xDEADBEEF;
    EXPECT_EQ(U_SOCIALDATAMNG_bTileNameKey(c.name.c_str(), &key), c.counted ? TRUE : FALSE);
    if (c.counted) {
      EXPECT_EQ(key, c.key);
    }
  }
}

TEST_F(SocialPackages, InventoryListsTileFilesSorted) {
  // Of these nine names seven count: xmws is too short and notes.txt has the wrong ending.
  // 0001000a and 0001000A are two files with the same key, and both entries are kept.
  for (const char* name : {"12345678.mws", "00010002.mws", "40000000.mws", "0001000a.mws", "0001000A.mws",
                           "a.mws", "xmws", "notes.txt", "00050005.MWS"}) {
    write_text(base() + "/" + name, "t");
  }
  fs::create_directories(base() + "/00070007.mws.d");
  ASSERT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 7);
  const U32 keyA = U_SOCIALDATAMNG_u32QuadKey(1, 10);
  // Key order is not name order. 00050005 has key 0x33 and 0001000A has 0x46, so the higher tile
  // number sorts first; the expected list is therefore sorted as well.
  std::vector<U32> want = {0, 6, keyA, keyA, U_SOCIALDATAMNG_u32QuadKey(5, 5), 0x131C1F60, 0x20000000};
  std::sort(want.begin(), want.end());
  ASSERT_EQ(SocialDataMng.u32InventoryEntries.load(), 7u);
  EXPECT_EQ(std::vector<U32>(SocialDataMng.u32InventoryQK, SocialDataMng.u32InventoryQK + 7), want);
  EXPECT_EQ(U_SOCIALDATAMNG_bHasSocialData(), TRUE);
  // A clear keeps the keys but counts none of them.
  EXPECT_EQ(U_SOCIALDATAMNG_s32ClearSocialData(), 0);
  EXPECT_EQ(U_SOCIALDATAMNG_bHasSocialData(), FALSE);
  // This is the difference from an empty scan: after a clear, bHasInventory is FALSE too, so "not
  // scanned" and "scanned, nothing found" can be told apart.
  EXPECT_EQ(SocialDataMng.bHasInventory.load(), FALSE);
  EXPECT_EQ(SocialDataMng.u32InventoryQK[6], 0x20000000u);
  // Nothing but packages and folders: the next scan finds no tiles.
  fs::remove_all(base());
  fs::create_directories(base());
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 0);
  EXPECT_EQ(U_SOCIALDATAMNG_bHasSocialData(), FALSE);
  write_text(base() + "/00010002.mws", "t");
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 1);
  EXPECT_EQ(U_SOCIALDATAMNG_bHasSocialData(), TRUE);
}

TEST_F(SocialPackages, InventoryHoldsAtMost50000Keys) {
  fs::create_directories(base());
  std::vector<U32> all;
  for (int i = 0; i < 50001; ++i) {
    // Descending keys, so that the listing order is not already the order.
    const U32 v = static_cast<U32>(50000 - i);
    // Each v gives its own pair, hence its own name and key: 50000 becomes x = 195, y = 80 and the
    // file 00C30050.mws. Duplicates in the inventory could then come only from the scan.
    const U32 x = v / 256, y = v % 256;
    char name[32];
    std::snprintf(name, sizeof name, "%04X%04X.mws", x, y);
    // Empty files are enough, since the inventory takes its keys from the names and never needs
    // the content.
    const int fd = ::open((base() + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    all.push_back(U_SOCIALDATAMNG_u32QuadKey(x, y));
  }
  ASSERT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 50000);
  ASSERT_EQ(SocialDataMng.u32InventoryEntries.load(), 50000u);
  const U32* keys = SocialDataMng.u32InventoryQK;
  EXPECT_TRUE(std::is_sorted(keys, keys + 50000));
  EXPECT_EQ(std::adjacent_find(keys, keys + 50000), keys + 50000);
  std::sort(all.begin(), all.end());
  // Which of the 50001 files is left out depends on the directory listing, so the test only asks
  // that every stored key belongs to a file. std::includes needs both ranges sorted, hence the
  // sort above.
  EXPECT_TRUE(std::includes(all.begin(), all.end(), keys, keys + 50000));
}

// The sort comparison returns the difference when it fits a signed 32-bit number and otherwise
// just 1 or -1. A plain wrapped subtraction would give -1 for 0xFFFFFFFF against 0 and put the
// largest key first.
TEST(SocialOrder, SortAndLookupComparisons) {
  const struct {
    U32 a, b;
    int sort;
  } cases[] = {{6, 6, 0}, {7, 6, 1}, {6, 7, -1}, {0x7FFFFFFF, 0, 0x7FFFFFFF}, {0, 0x7FFFFFFF, -0x7FFFFFFF},
               {0xFFFFFFFF, 0, 1}, {0, 0xFFFFFFFF, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(U_SOCIALDATAMNG_u32SortFun(&c.a, &c.b), c.sort);
  }
  // The lookup comparison masks the inventory entry.
  nSocialQKeyMask = 0xFFFFFFC0u;
  // The mask clears the low six bits, so entries 0x131C1F40 to 0x131C1F7F all equal the key. A
  // larger key gives 1 whatever the distance, a smaller one the negative difference: 0x40 - 0x80 =
  // -0x40.
  const U32 key = 0x131C1F40u;
  const U32 inside = 0x131C1F7Fu, below = 0x131C1F3Fu, above = 0x131C1F80u;
  EXPECT_EQ(U_SOCIALDATAMNG_u32CompFun(&key, &inside), 0);
  EXPECT_EQ(U_SOCIALDATAMNG_u32CompFun(&key, &below), 1);
  EXPECT_EQ(U_SOCIALDATAMNG_u32CompFun(&key, &above), -0x40);
  // With all mask bits set the comparison is exact again, and the entry that matched before now
  // differs by 0x40 - 0x7F = -0x3F. The mask is a global, so it is also left in this state.
  nSocialQKeyMask = 0xFFFFFFFFu;
  EXPECT_EQ(U_SOCIALDATAMNG_u32CompFun(&key, &inside), -0x3F);
}

}  // namespace
