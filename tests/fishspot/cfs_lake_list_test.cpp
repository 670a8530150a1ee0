// The fishing-data lake list on simulated cards, as tables of cases: the
// card test, names and numbers of the list lines, one and two slots (found
// lakes, appended lakes, an unsorted second list), folders paired in byte
// order and swapped back by their grids' corners (written from GeoConvert),
// the accessors, a failed open, and the bounds on card text and list size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fishspot/u_cfs.h"
#include "fishspot_env.h"
#include "runtime/h_memory.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace cfs_lake_list_test {

namespace fs = std::filesystem;
using fishspot_test::write_text;

// A lake on a simulated card: its list line's name, its folder and the
// lower-left corner its grid gives.
struct Lake {
  std::string name;
  std::string folder;
  double easting;
  double northing;
  // Negative south of the equator: geoconvert() turns the sign into 's', and the grid text carries
  // it as written.
  int zone;
};

// The degrees GeoConvert gives for a UTM position.
bool geoconvert(double easting, double northing, int zone, double* lat, double* lon) {
  std::ostringstream line;
  // The default of six digits would write 5210015 in exponent form and lose its last digit.
  line.precision(10);
  // For zone 15 this runs echo '15n 376015 5210015' | GeoConvert -p 9, so the tool must be on the
  // path of the machine running the tests. It answers with latitude, then longitude.
  line << "echo '" << std::abs(zone) << (zone < 0 ? "s " : "n ") << easting << " " << northing
       << "' | GeoConvert -p 9";
  std::FILE* pipe = ::popen(line.str().c_str(), "r");
  if (pipe == nullptr) return false;
  const bool ok = std::fscanf(pipe, "%lf %lf", lat, lon) == 2;
  // pclose() stands first so that the pipe is closed even when the two numbers could not be read.
  // Its status is that of GeoConvert, so a missing or failing tool gives false.
  return ::pclose(pipe) == 0 && ok;
}

std::string grid_text(double easting, double northing, int zone) {
  std::ostringstream g;
  g.precision(12);
  // The order matters: U_CFS_vReadGridCorner() goes by line position, taking the easting from the
  // third line, the northing from the fourth and the zone from the sixth.
  g << "g_numberRows,30\r\ng_numberCols,40\r\ng_xllCenter," << easting << "\r\ng_yllCenter," << northing
    << "\r\ng_cellSize,30\r\ng_projeciton,+proj=utm +zone=" << zone << " +ellps=GRS80\r\n";
  return g.str();
}

class CfsLakeList : public SvcFixture {
 protected:
  void TearDown() override {
    // The list is a global that outlives the test. Its records are freed while the base fixture is
    // still up, and the pointer is cleared so that no later free gets the same block.
    s_CFSLakeList.bIsLoaded = FALSE;
    s_CFSLakeList.u32NumRecords = 0;
    H_MEMORY_vFree(s_CFSLakeList.pRecord);
    s_CFSLakeList.pRecord = nullptr;
    SvcFixture::TearDown();
  }
  std::string lakes(int slot) const { return root_.host("/mnt/mmc" + std::to_string(slot) + "/lakes"); }
  // The card of a slot: the list text, the marker and each lake's folder
  // with its grid (the list's line for the lake is the caller's).
  void card(int slot, const std::string& list, const std::vector<Lake>& folders, bool marker = true) {
    fs::create_directories(lakes(slot));
    write_text(lakes(slot) + "/lakelist.txt", list);
    if (marker) write_text(lakes(slot) + "/scqvcg.bin", "");
    for (const Lake& l : folders) {
      fs::create_directories(lakes(slot) + "/" + l.folder);
      write_text(lakes(slot) + "/" + l.folder + "/grid.txt", grid_text(l.easting, l.northing, l.zone));
    }
  }
  // A list line with the corner GeoConvert gives for the lake's grid, moved by `shift` degrees.
  std::string line(const Lake& l, double shift = 0) {
    double lat = 0, lon = 0;
    EXPECT_TRUE(geoconvert(l.easting, l.northing, l.zone, &lat, &lon));
    char text[256];
    // geoconvert() gives latitude first, but the list line wants longitude first. The shift moves
    // the longitude alone, and nine decimals are enough to carry the smallest shift used,
    // 0.0000009. The numbers 1 to 6 fill the places of the other three corners.
    std::snprintf(text, sizeof text, "%s | %.9f | %.9f | 1 | 2 | 3 | 4 | 5 | 6\r\n", l.name.c_str(), lon + shift, lat);
    return text;
  }
  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    for (U32 i = 0; i < U_CFS_u32NumberOfRecords(); ++i) out.emplace_back(U_CFS_pGetLakeDirectory(i));
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (U32 i = 0; i < U_CFS_u32NumberOfRecords(); ++i) out.emplace_back(U_CFS_pGetLakeName(i));
    return out;
  }

  test_support::TempRoot root_;
};

// The names of these lakes rise in byte order, which the search for shared lakes in two slots
// depends on, and each folder has its lake's name.
const Lake kA{"Ada", "Ada", 376015, 5210015, 15};
const Lake kB{"Bow", "Bow", 433015, 5105015, 15};
const Lake kC{"Cass", "Cass", 380015, 5220015, 15};
const Lake kD{"Dove", "Dove", 500015, 5300015, 16};
const Lake kE{"Elk", "Elk", 412345, 5012345, 15};

TEST_F(CfsLakeList, TheCardTestWantsTheListAndTheMarker) {
  const struct {
    const char* what;
    bool list, marker;
    BOOLEAN want;
    bool refusal;
  } cases[] = {
      {"list and marker", true, true, TRUE, false},
      {"the list without the marker", true, false, FALSE, true},
      {"the marker without the list", false, true, FALSE, false},
      {"nothing", false, false, FALSE, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_.host("/mnt"));
    fs::create_directories(lakes(1));
    if (c.list) write_text(lakes(1) + "/lakelist.txt", "Ada | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8\r\n");
    if (c.marker) write_text(lakes(1) + "/scqvcg.bin", "");
    test_support::LogCapture log;
    EXPECT_EQ(U_CFS_bIsCatchSignalCard(1), c.want) << c.what;
    // The refusal is logged only when the list is there without its marker; a slot without a list
    // gives FALSE with no such message.
    EXPECT_EQ(log.contains("[190]U_CFS_bIsCatchSignalCard: card in slot 1 is a not a CatchSignal card"), c.refusal)
        << c.what;
    EXPECT_EQ(U_CFS_bIsCatchSignalCard(0), FALSE) << c.what;
  }
}

TEST_F(CfsLakeList, LinesGiveNamesAndNumbersKeepThePreviousLines) {
  const std::string long40 = std::string(39, 'x') + "[]";  // brackets at 40 and 41: the second one kept
  card(0,
       "Lake [North] | 1.5 | 2.5 | 3.5 | 4.5 | 5.5 | 6.5 | 7.5 | 8.5\r\n"
       "Second | 10 | 20\r\n"
       "Third\r\n"
       + long40 + " | -1 | -2 | -3 | -4 | -5 | -6 | -7 | -8\n",
       {});
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), TRUE);
  ASSERT_EQ(U_CFS_u32NumberOfRecords(), 4u);
  const CGLakeListItem* r = s_CFSLakeList.pRecord;
  // Square brackets become '-' within the first 40 characters, and the blank before the '|' stays
  // part of the name.
  EXPECT_STREQ(r[0].cLakeName, "Lake -North- ");
  EXPECT_STREQ(r[0].cPath, "/mnt/mmc0/lakes");
  const double first[8] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
  // The second line gives only 10 and 20 and keeps 3.5 to 8.5 from the first; the third gives no
  // number at all and so repeats the second's eight.
  const double second[8] = {10, 20, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
  const double last[8] = {-1, -2, -3, -4, -5, -6, -7, -8};
  const double* want[] = {first, second, second, last};
  for (int i = 0; i < 4; ++i) {
    const double got[8] = {r[i].dLon1, r[i].dLat1, r[i].dLon2, r[i].dLat2,
                           r[i].dLon3, r[i].dLat3, r[i].dLon4, r[i].dLat4};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], want[i][k]) << "line " << i << " number " << k;
  }
  EXPECT_STREQ(r[1].cLakeName, "Second ");
  // Without a '|' the whole piece is the name, its line end included.
  EXPECT_STREQ(r[2].cLakeName, "Third\r\n");
  EXPECT_EQ(std::string(r[3].cLakeName), std::string(39, 'x') + "-] ");
}

TEST_F(CfsLakeList, FoldersArePairedInByteOrderAndCheckedAgainstTheirGrids) {
  // Folders "Zed", "ada", "Bow" and a file "Aaa": byte order puts upper case
  // first; the file is skipped.
  card(0, line(kA) + line(kB) + line(kC), {{"", "Bow", kA.easting, kA.northing, 15},
                                          {"", "Zed", kB.easting, kB.northing, 15},
                                          {"", "ada", kC.easting, kC.northing, 15}});
  // "Aaa" sorts before "Bow": were it taken for a folder, the pairs would move by one line.
  write_text(lakes(0) + "/Aaa", "not a folder");
  test_support::LogCapture log;
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), TRUE);
  EXPECT_EQ(folders(), (std::vector<std::string>{"Bow", "Zed", "ada"}));
  EXPECT_TRUE(log.contains("[728]U_CFS_bLoadLakeList: number of mismatches 0"));
}

TEST_F(CfsLakeList, CornersDecideWhichFolderALakeKeeps) {
  // A corner still matches at 0.0000009 degrees off and no longer at 0.000002. In the fourth row
  // f2, f3 and f4 hold the grids of Cass, Elk and Bow, so Bow takes f4, Cass f2 and Elk f3. In the
  // last row Bow and Cass change folders, while Elk, 0.01 degrees off, matches no grid and keeps
  // f4.
  const struct {
    const char* what;
    std::vector<double> shifts;           // each line's corner moved by so many degrees
    std::vector<int> gridOf;              // folder i holds the grid of lake gridOf[i]
    int mismatches;
    std::vector<std::string> want;        // the folders after the check
  } cases[] = {
      {"corners from GeoConvert", {0, 0, 0, 0}, {0, 1, 2, 3}, 0, {"f1", "f2", "f3", "f4"}},
      {"one corner moved by 0.000002 degrees", {0, 0.000002, 0, 0}, {0, 1, 2, 3}, 1, {"f1", "f2", "f3", "f4"}},
      {"one corner moved by 0.0000009 degrees", {0, 0.0000009, 0, 0}, {0, 1, 2, 3}, 0, {"f1", "f2", "f3", "f4"}},
      {"three folders on the wrong lines", {0, 0, 0, 0}, {0, 2, 3, 1}, 3, {"f1", "f4", "f2", "f3"}},
      {"two swapped, one matching nothing", {0, 0, 0, 0.01}, {0, 2, 1, 3}, 3, {"f1", "f3", "f2", "f4"}},
  };
  const Lake lakesOf[] = {kA, kB, kC, kE};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.host("/mnt"));
    std::string list;
    std::vector<Lake> folders_;
    for (int i = 0; i < 4; ++i) {
      list += line(lakesOf[i], c.shifts[i]);
      const Lake& g = lakesOf[c.gridOf[i]];
      // f1 to f4 sort in the order they are made, so folder i is first paired with line i.
      folders_.push_back({"", "f" + std::to_string(i + 1), g.easting, g.northing, g.zone});
    }
    card(0, list, folders_);
    test_support::LogCapture log;
    ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), TRUE);
    // Lines whose first folder failed count as mismatches even when the swap mends them: the
    // fourth row expects 3 though each lake ends up with its own grid.
    EXPECT_TRUE(log.contains("[728]U_CFS_bLoadLakeList: number of mismatches " + std::to_string(c.mismatches)));
    EXPECT_EQ(folders(), c.want);
  }
}

TEST_F(CfsLakeList, TwoSlotsFindSharedLakesAndAppendTheOthers) {
  // The search for shared lakes goes forward only. In the second row Dove is found at index 3, so
  // Bow, listed after it, is no longer found at index 1 and is appended as a fifth record with the
  // path of slot 1. Its folder is Dove, because it is the second line of that list and Dove the
  // second folder in byte order.
  const struct {
    const char* what;
    std::vector<Lake> slot1;
    std::vector<std::string> found;  // the log lines' "lake ... at index ..."
    std::vector<std::string> names;
    std::vector<std::string> paths;
    std::vector<std::string> folders;
  } cases[] = {
      {"two shared lakes in one pass",
       {kB, kD, kE},
       {"found lake Bow  at index 1", "found lake Dove  at index 3"},
       {"Ada ", "Bow ", "Cass ", "Dove ", "Elk "},
       {"/mnt/mmc0/lakes", "/mnt/mmc0/lakes", "/mnt/mmc0/lakes", "/mnt/mmc0/lakes", "/mnt/mmc1/lakes"},
       {"Ada", "Bow", "Cass", "Dove", "Elk"}},
      {"an unsorted second list appends a lake already listed",
       {kD, kB},
       {"found lake Dove  at index 3"},
       {"Ada ", "Bow ", "Cass ", "Dove ", "Bow "},
       {"/mnt/mmc0/lakes", "/mnt/mmc0/lakes", "/mnt/mmc0/lakes", "/mnt/mmc0/lakes", "/mnt/mmc1/lakes"},
       {"Ada", "Bow", "Cass", "Dove", "Dove"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.host("/mnt"));
    card(0, line(kA) + line(kB) + line(kC) + line(kD), {kA, kB, kC, kD});
    std::string list1;
    for (const Lake& l : c.slot1) list1 += line(l);
    card(1, list1, c.slot1);
    test_support::LogCapture log;
    ASSERT_EQ(U_CFS_bLoadLakeList(CFS_BOTH), TRUE);
    // Names keep the blank before the '|', hence the two blanks in "Bow  at index 1".
    for (const std::string& f : c.found) EXPECT_TRUE(log.contains("[516]U_CFS_bLoadLakeList: " + f)) << f;
    EXPECT_EQ(log.count("[516]U_CFS_bLoadLakeList: found lake"), static_cast<int>(c.found.size()));
    EXPECT_EQ(names(), c.names);
    std::vector<std::string> paths;
    for (U32 i = 0; i < U_CFS_u32NumberOfRecords(); ++i) paths.emplace_back(U_CFS_pGetPath(i));
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(folders(), c.folders);
  }
}

TEST_F(CfsLakeList, AccessorsAnswerOnlyInsideALoadedList) {
  card(0, line(kA) + line(kB) + "Bowline | 1\r\n" + line(kC), {kA, kB, {"", "Bowline", 1, 2, 15}, kC});
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), TRUE);
  const U32 n = U_CFS_u32NumberOfRecords();
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(U_CFS_bIsRecordValid(n - 1), TRUE);
  EXPECT_EQ(U_CFS_bIsRecordValid(n), FALSE);
  EXPECT_NE(U_CFS_pGetLakeName(n - 1), nullptr);
  EXPECT_EQ(U_CFS_pGetLakeName(n), nullptr);
  EXPECT_EQ(U_CFS_pGetPath(n), nullptr);
  EXPECT_EQ(U_CFS_pGetLakeDirectory(n), nullptr);

  // A lake matches when its name begins with the text: "Bow" finds Bow at 1 and, searching after
  // 1, Bowline at 2. The search starts behind `after`, and -1 and -5 both start it at the first
  // record. The empty text matches the next record whatever its name, so it gives 0 after -1, and
  // -1 after the last record, 3.
  const struct {
    const char* lake;
    S32 after;
    S32 want;
  } lookups[] = {
      {"Bow", -1, 1}, {"Bow", 1, 2}, {"Bow", 2, -1}, {"Ada", -1, 0}, {"Ada", 0, -1},
      {"Cass", -1, 3}, {"Zed", -1, -1}, {"", -1, 0}, {"", 3, -1}, {"Bow", -5, 1},
  };
  for (const auto& l : lookups) {
    std::string name = l.lake;
    EXPECT_EQ(U_CFS_s32ExistingLakeIndex(name.data(), l.after), l.want) << l.lake << " after " << l.after;
  }

  // A failed open of the next list leaves every accessor empty.
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC1), FALSE);
  EXPECT_EQ(U_CFS_u32NumberOfRecords(), 0u);
  EXPECT_EQ(U_CFS_bIsRecordValid(0), FALSE);
  EXPECT_EQ(U_CFS_pGetLakeName(0), nullptr);
  EXPECT_EQ(U_CFS_pGetPath(0), nullptr);
  EXPECT_EQ(U_CFS_pGetLakeDirectory(0), nullptr);
  std::string ada = "Ada";
  EXPECT_EQ(U_CFS_s32ExistingLakeIndex(ada.data(), -1), -1);
  // So does a second slot without a list.
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), TRUE);
  // The first slot has a good list, yet its records are dropped with the failed second.
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_BOTH), FALSE);
  EXPECT_EQ(U_CFS_u32NumberOfRecords(), 0u);
  EXPECT_EQ(U_CFS_pGetLakeName(0), nullptr);
}

// Card text is never copied unbounded, and a list that no block holds is refused.
TEST_F(CfsLakeList, LongNamesAndFoldersAreCutAndOversizedListsRefused) {
  // A name of 200 characters and its blank: the whole line fits one piece.
  const std::string longName(200, 'N');
  const std::string longFolder(40, 'F');
  card(0, longName + " | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8\r\n", {{"", longFolder, 1, 2, 15}});
  test_support::LogCapture log;
  ASSERT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), TRUE);
  ASSERT_EQ(U_CFS_u32NumberOfRecords(), 1u);
  EXPECT_EQ(std::string(U_CFS_pGetLakeName(0)), std::string(127, 'N'));
  // The eighth number still arrives, so cutting the name does not disturb the reading of the
  // numbers behind it.
  EXPECT_EQ(s_CFSLakeList.pRecord[0].dLat4, 8.0);
  EXPECT_EQ(std::string(U_CFS_pGetLakeDirectory(0)), longFolder.substr(0, 19));
  EXPECT_TRUE(log.contains("lake name of 201 characters cut to 127"));
  EXPECT_TRUE(log.contains("folder name of 40 characters cut to 19"));

  const U32 most = U_CFS_u32MaxRecords();
  ASSERT_EQ(most, H_MEMORY_MAX_REQUEST / sizeof(CGLakeListItem));
  const struct {
    const char* what;
    U32 lines;
    BOOLEAN want;
  } sizes[] = {
      {"as many lines as a block holds", most, TRUE},
      {"one more", most + 1, FALSE},
      {"a line of 255 characters for each record and one more", 0, FALSE},
  };
  for (const auto& s : sizes) {
    fs::remove_all(root_.host("/mnt"));
    std::string list;
    if (s.lines > 0) {
      for (U32 i = 0; i < s.lines; ++i) list += "L\n";
    } else {
      // Text without line ends is taken in pieces of CG_LIST_LINE_CHARS, each making a record, so
      // `most` full pieces and one more character come to most + 1 records.
      list.assign(static_cast<std::size_t>(most) * CG_LIST_LINE_CHARS + 1, 'x');
    }
    card(0, list, {});
    EXPECT_EQ(U_CFS_bLoadLakeList(CFS_MMC0), s.want) << s.what;
    EXPECT_EQ(U_CFS_u32NumberOfRecords(), s.want != FALSE ? s.lines : 0u) << s.what;
  }
  // Two slots whose lists together exceed a block: refused as the first
  // record too many is appended.
  fs::remove_all(root_.host("/mnt"));
  std::string full;
  // Numbers from 100000 have equal width up to 999999, so the names rise in byte order too.
  for (U32 i = 0; i < most; ++i) full += "A" + std::to_string(100000 + i) + "\n";
  card(0, full, {});
  // Zzz is not in the first list and has to be appended, but the first list already fills the
  // block.
  card(1, "Zzz | 1\r\n", {});
  EXPECT_EQ(U_CFS_bLoadLakeList(CFS_BOTH), FALSE);
  EXPECT_EQ(U_CFS_u32NumberOfRecords(), 0u);
}

TEST(CfsGridCorner, TheCornerAndZoneComeFromLinesThreeFourAndSix) {
  // The zone is the number behind the sixth line's second '=', so "+ellps=" after it has no
  // effect. A key that is too long loses only its own value: the easting is 0, the northing still
  // 2. In the last row the rest of the 200 k's counts as the fourth line, which pushes "y,2" to
  // the fifth and "c" to the sixth, so all three results stay 0.
  const struct {
    const char* what;
    std::string text;
    double easting, northing;
    int zone;
  } cases[] = {
      {"the generator's grid", grid_text(376015, 5210015, 15), 376015, 5210015, 15},
      {"fractions and line ends of one byte",
       "a,1\nb,2\ng_xllCenter,433015.25\ng_yllCenter,-5105015.5\nc,30\nproj=utm zone=-33\n", 433015.25, -5105015.5,
       -33},
      {"no second '=': zone 0", "a\nb\nx,1\ny,2\nc\n+proj=utm +zone 15\n", 1, 2, 0},
      {"a key of 16 characters is not read", "a\nb\n0123456789abcdef,7\ny,2\n", 0, 2, 0},
      {"two lines only", "a,1\nb,2\n", 0, 0, 0},
      {"nothing", "", 0, 0, 0},
      {"a third line of 200 characters: the rest is the fourth",
       "a\nb\n" + std::string(200, 'k') + "\ny,2\nc\n+proj=utm +zone=15\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // No row expects -1, so the 0 wanted for the empty text shows that the call writes its outputs
    // even when it finds nothing.
    double e = -1, n = -1;
    int z = -1;
    U_CFS_vReadGridCorner(c.text.data(), c.text.size(), &e, &n, &z);
    EXPECT_EQ(e, c.easting) << c.what;
    EXPECT_EQ(n, c.northing) << c.what;
    EXPECT_EQ(z, c.zone) << c.what;
  }
}

}  // namespace cfs_lake_list_test
