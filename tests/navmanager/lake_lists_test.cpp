// The lake lists over a chart source's list: the page they open on, the
// pages' contents and order (python3 as the oracle of the case-blind order),
// the " (HD)" tag, the page row's keys, the page buffer's bounds, the "Lake
// List Empty" note of the chart menus, and the lake's position.
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "navdata/nv_math.h"
#include "navmanager/navmanager_hooks.h"
#include "pick_lists_env.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace lake_lists_test {
namespace {

using pick_lists_env::g_chosen;
using pick_lists_env::kBlank;
using pick_lists_env::PickListTest;

// The chart source's two lists as the hooks serve them.
struct Lake {
  // The defaults describe a valid, low-definition lake at 0, 0, so a test spells out only what it
  // is about. The constructor is explicit, so each record in an initializer list is written as
  // Lake{...}.
  explicit Lake(std::string n, bool hd = false, bool ok = true, double la = 0.0, double lo = 0.0, S32 sc = 0,
                std::string i1 = "", std::string i2 = "")
      : name(std::move(n)),
        hiDef(hd),
        valid(ok),
        lat(la),
        lon(lo),
        scale(sc),
        info1(std::move(i1)),
        info2(std::move(i2)) {}
  std::string name;
  // Served for list 0 only, because the hook that reads it takes no list number.
  bool hiDef;
  bool valid;
  double lat;
  double lon;
  S32 scale;
  std::string info1;
  std::string info2;
};
// Index 0 is the lake-chart list and index 1 the fishing-data list; a record number is simply the
// position in the vector. The hook lambdas capture nothing, so what they serve has to live at
// namespace scope.
std::vector<Lake> g_lakes[2];
// Records beyond the lakes above: their count, with names only from
// g_farFrom on (the same name for each).
U32 g_extraRecords = 0;
// Counted over the whole list, the lakes in g_lakes included, and not from the first extra record.
U32 g_farFrom = 0;
std::string g_farName;

// Returns null for an unknown list or a record past the end, extra records included, so each hook
// below can fall back to its own neutral answer. The pointer holds only until the vector is next
// changed.
const Lake* lake_at(U32 i, U32 type) { return type < 2 && i < g_lakes[type].size() ? &g_lakes[type][i] : nullptr; }

class LakeLists : public PickListTest {
 protected:
  // The base fixture is set up first, then the lists are emptied and the hooks filled in, and only
  // then is the table installed. Tests may fill g_lakes afterwards, since the hooks read it at
  // each call.
  void SetUp() override {
    PickListTest::SetUp();
    for (auto& l : g_lakes) l.clear();
    g_extraRecords = 0;
    g_farFrom = 0;
    g_farName.clear();
    chart_.table.U_CHART_GENERIC_nLakeListGetNumberOfRecords = [](U32 type) -> U32 {
      return type < 2 ? static_cast<U32>(g_lakes[type].size()) + g_extraRecords : 0;
    };
    // Extra records have no Lake behind them and so count as invalid. The test of far record
    // numbers still expects one of them on a page, so a page must not depend on this answer.
    chart_.table.U_CHART_GENERIC_bLakeListIsRecordValid = [](U32 i, U32 type) -> BOOLEAN {
      const Lake* l = lake_at(i, type);
      return l != nullptr && l->valid ? TRUE : FALSE;
    };
    // There are three outcomes: the name of a stored lake or of a far record, an empty string for
    // a counted record without a name, and null past the end. The text belongs to the globals, so
    // it stays good only while they are unchanged.
    chart_.table.U_CHART_GENERIC_pcLakeListGetName = [](U32 i, U32 type) -> const char* {
      if (const Lake* l = lake_at(i, type)) return l->name.c_str();
      if (type < 2 && g_extraRecords > 0 && i >= g_farFrom && i < g_lakes[type].size() + g_extraRecords)
        return g_farName.c_str();
      return type < 2 && i < g_lakes[type].size() + g_extraRecords ? "" : nullptr;
    };
    chart_.table.U_CHART_GENERIC_bLakeListIsHiDef = [](U32 i) -> BOOLEAN {
      const Lake* l = lake_at(i, 0);
      return l != nullptr && l->hiDef ? TRUE : FALSE;
    };
    chart_.table.U_CHART_GENERIC_pcLakeListGetInfo1 = [](U32 i) -> const char* {
      const Lake* l = lake_at(i, 0);
      return l != nullptr ? l->info1.c_str() : "";
    };
    chart_.table.U_CHART_GENERIC_pcLakeListGetInfo2 = [](U32 i) -> const char* {
      const Lake* l = lake_at(i, 0);
      return l != nullptr ? l->info2.c_str() : "";
    };
    chart_.table.U_CHART_GENERIC_dLakeListGetLatitude = [](U32 i) {
      const Lake* l = lake_at(i, 0);
      return l != nullptr ? l->lat : 0.0;
    };
    chart_.table.U_CHART_GENERIC_dLakeListGetLongitude = [](U32 i) {
      const Lake* l = lake_at(i, 0);
      return l != nullptr ? l->lon : 0.0;
    };
    chart_.table.U_CHART_GENERIC_s32LakeListGetChartScale = [](U32 i) {
      const Lake* l = lake_at(i, 0);
      return l != nullptr ? l->scale : 0;
    };
    chart_.install();
  }
  // The far start and name may stay as they are: they are read only while there are extra records,
  // and SetUp resets them.
  void TearDown() override {
    for (auto& l : g_lakes) l.clear();
    g_extraRecords = 0;
    PickListTest::TearDown();
  }
  // Appends to the list without clearing it, so record numbers carry on from the lakes already
  // there.
  static void lakes(U32 type, std::initializer_list<const char*> names) {
    for (const char* n : names) g_lakes[type].push_back(Lake{n});
  }
  // Turns the sorted record numbers of the current page back into names, in page order. Each
  // number must be below the size of g_lakes[type], so this cannot be used with extra records.
  static std::vector<std::string> page_names(U32 type) {
    std::vector<std::string> out;
    for (U32 k = 0; k < s_WptSel.nCount; ++k) out.push_back(g_lakes[type][s_au16SortedIndexes[k]].name);
    return out;
  }
  // Sorts one page directly, without opening the picker. The count must be stored in s_WptSel
  // because page_names takes its length from there.
  static std::vector<std::string> page(NAV_LAKELIST_SORT_ORDER p, U32 type) {
    U32 count = 0;
    T_NAV_EDIT_vGetSortedLakeLists(p, &count, s_au16SortedIndexes, type);
    s_WptSel.nCount = count;
    return page_names(type);
  }
  // Takes a record number, not a row on the page. The result also depends on the list mode and the
  // page held in s_WptSel, so a list has to be set up first.
  static std::string row_text(U16 record) {
    char text[t_nav_edit_lists::kLakeTextRoom] = {};
    t_nav_edit_lists::vLakeText(record, text);
    return text;
  }
};

// ---- Opening ----

TEST_F(LakeLists, AListOfMNamesOpensOnTheMToRPage) {
  // Nothing here begins with A to L, so the first two letter pages are empty and the third is the
  // first with a lake.
  lakes(0, {"Moose", "mud", "Mirror"});
  ASSERT_TRUE(
      T_NAV_EDIT_bSelectLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Chart_Location_To_Move_Cursor_To));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_WAYPOINT);
  EXPECT_TRUE(s_bLakeListMode);
  EXPECT_FALSE(s_bCGLakeListMode);
  EXPECT_EQ(s_WptSel.eSortByLakeList, NAV_LAKELIST_SORT_BY_M_R);
  // Position -1 is the page row itself, and top -1 means that the row is in view above the lakes.
  EXPECT_EQ(s_WptSel.nPosition, -1);
  EXPECT_EQ(s_WptSel.nTop, -1);
  EXPECT_EQ(page_names(0), (std::vector<std::string>{"Mirror", "Moose", "mud"}));
  // A waypoint list set up afterwards clears the mode.
  wp("W");
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
  EXPECT_FALSE(s_bLakeListMode);
}

TEST_F(LakeLists, NoLakeOnALetterPageOpensNothingAndTheMenuSaysSo) {
  // Digits and other first characters are on no letter page, high
  // definition or not; the Hi-Def page is never opened on.
  g_lakes[0] = {Lake{"9 Mile", true}, Lake{"_Pond"}, Lake{""}, Lake{"#3"}};
  EXPECT_FALSE(T_NAV_EDIT_bSelectLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  // S - Z is the last letter page, so a search that finds no lake ends there.
  EXPECT_EQ(s_WptSel.eSortByLakeList, NAV_LAKELIST_SORT_BY_S_Z);
  EXPECT_TRUE(drain(M_KEYB).empty());

  // Through the chart menu: "Lake List Empty" with the bad click.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // Emptied first, so that the single note counted below can only come from the menu call.
  drain(M_ALARM);
  test_support::HookDouble<CHARTOVERLAY_HOOKS, CHARTOVERLAY_defaultHooks, CHARTOVERLAY_vSetHooks> overlay;
  // The chart menu reaches the picker through this hook table, so the real setup function is put
  // in for the failure to travel the whole way.
  overlay.table.T_NAV_EDIT_bSelectLakeListSetup = T_NAV_EDIT_bSelectLakeListSetup;
  overlay.install();
  clear_signals();
  T_NAV_vSelectLakeListToCursorTo();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  const auto notes = drain_alarms();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "Lake List Empty");
  overlay.uninstall();
  H_DATABASE_vDeleteEntry(FOURCC("TALR"));
}

// ---- Pages ----

TEST_F(LakeLists, EachLetterPageKeepsItsFirstLettersAndHiDefKeepsTheHighDefinitionLakes) {
  // '[' follows 'Z' directly in ASCII, so "[bay" would show a letter range that runs one too far.
  // "4 Corners" is on no letter page yet leads the Hi-Def page, while "Gull" and "zed" appear on
  // both kinds.
  g_lakes[0] = {Lake{"alder"}, Lake{"Fox"},       Lake{"Gull", true},      Lake{"lily"}, Lake{"M"}, Lake{"rock"},
                Lake{"Sand"},  Lake{"zed", true}, Lake{"4 Corners", true}, Lake{"[bay"}};
  EXPECT_EQ(page(NAV_LAKELIST_SORT_BY_A_F, 0), (std::vector<std::string>{"alder", "Fox"}));
  EXPECT_EQ(page(NAV_LAKELIST_SORT_BY_G_L, 0), (std::vector<std::string>{"Gull", "lily"}));
  EXPECT_EQ(page(NAV_LAKELIST_SORT_BY_M_R, 0), (std::vector<std::string>{"M", "rock"}));
  EXPECT_EQ(page(NAV_LAKELIST_SORT_BY_S_Z, 0), (std::vector<std::string>{"Sand", "zed"}));
  EXPECT_EQ(page(NAV_LAKELIST_SORT_BY_HI_DEF, 0), (std::vector<std::string>{"4 Corners", "Gull", "zed"}));
}

TEST_F(LakeLists, TheComparatorsFoldOnlyAsciiLettersAndPutDigitsFirst) {
  lakes(0, {"Lake One", "LAKE one", "Lake 1", "Lake_", "lake\xC9", "lake\xE9", "LakeA"});
  lakes(1, {"Pike", "pIKE", "Pike9", "Pikea"});
  // The comparators take pointers to record numbers, as qsort would hand them over, and look the
  // names up in their own list. The tests want exactly -1, 0 or 1, not just the sign.
  auto cmp = [](U16 a, U16 b, U32 type) {
    return type == 0 ? T_NAV_EDIT_nCompareLakeListItemsByName(&a, &b)
                     : T_NAV_EDIT_nCompareCGLakeListItemsByName(&a, &b);
  };
  EXPECT_EQ(cmp(0, 1, 0), 0);
  EXPECT_EQ(cmp(2, 0, 0), -1);  // '1' below 'o'
  EXPECT_EQ(cmp(0, 2, 0), 1);
  EXPECT_EQ(cmp(3, 6, 0), -1);  // '_' below 'a' though above 'A': only A-Z fold
  EXPECT_EQ(cmp(6, 3, 0), 1);
  // In Latin-1 these two bytes are the capital and small form of one letter, so folding by that
  // character set would make the names equal.
  EXPECT_EQ(cmp(4, 5, 0), -1);  // bytes above 0x7F unsigned and not folded
  EXPECT_EQ(cmp(0, 1, 1), 0);
  EXPECT_EQ(cmp(2, 3, 1), -1);
  EXPECT_EQ(cmp(3, 2, 1), 1);
}

TEST_F(LakeLists, APagesOrderAgreesWithPython) {
  // The seed is fixed and the engine's output is laid down by the standard, so each run sorts the
  // same names.
  std::mt19937 rng(106);
  // '[', '_' and '`' lie between 'Z' and 'a', where folding to capitals would give another order
  // than folding to small letters.
  const std::string pool = "aAbBcCmMnNrRsSzZ019 _-'[`";
  std::string input;
  for (U32 type = 0; type < 2; ++type) {
    for (int i = 0; i < 300; ++i) {
      // Each name starts with a letter from M to R, so all 300 must land on the one page that is
      // asked for. With at most four more characters, equal and prefix names are likely.
      std::string name(1, "mMnNoOpPqQrR"[rng() % 12]);
      const int len = static_cast<int>(rng() % 5);
      for (int k = 0; k < len; ++k) name += pool[rng() % pool.size()];
      g_lakes[type].push_back(Lake{name});
    }
  }
  const test_support::TempRoot folder(test_support::kFolderOnly);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before python3 opens it.
  std::ofstream(folder.path() + "/names.txt") << [&] {
    std::string all;
    for (const Lake& l : g_lakes[0]) all += l.name + "\n";
    return all;
  }();
  // Sorted by the bytes with only A to Z folded; names equal that way may
  // come in any order, so the folded names are compared.
  const std::string script =
      "import sys\n"
      "names = [l.rstrip('\\n').encode('latin-1') for l in open(sys.argv[1], encoding='latin-1')]\n"
      "for n in sorted(n.lower() for n in names): print(n.decode('latin-1'))\n";
  std::ofstream(folder.path() + "/order.py") << script;
  std::string out;
  ASSERT_EQ(test_support::command_output(
                "/usr/bin/python3 " + folder.path() + "/order.py " + folder.path() + "/names.txt", &out),
            0);
  std::vector<std::string> want;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) want.push_back(line);
  // Folds A to Z only, as Python's lower() does on bytes, so both sides are compared in the same
  // form.
  auto folded = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  for (U32 type = 0; type < 2; ++type) {
    std::vector<std::string> got = page(NAV_LAKELIST_SORT_BY_M_R, type);
    ASSERT_EQ(got.size(), 300u);
    for (std::string& n : got) n = folded(n);
    if (type == 0) {
      EXPECT_EQ(got, want);
    } else {
      // Python sorted only list 0, so this list is checked for its order alone. Bytes are compared
      // unsigned, and equal neighbours are accepted.
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
      }));
    }
  }
}

TEST_F(LakeLists, HighDefinitionLakesAreTaggedOnLetterPagesOnly) {
  // The tag is 5 bytes long, so 35 + 5 = 40 just fits the row and 36 + 5 = 41 does not. The tag is
  // then dropped whole, not cut.
  const std::string n35(35, 'm');
  const std::string n36(36, 'm');
  const std::string n50 = "M" + std::string(49, 'x');
  g_lakes[0] = {Lake{"Mud", true}, Lake{"Moon"}, Lake{n35, true}, Lake{n36, true}, Lake{n50}};
  g_lakes[1] = {Lake{"Mud"}};
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
  EXPECT_EQ(row_text(0), "Mud (HD)");
  EXPECT_EQ(row_text(1), "Moon");
  EXPECT_EQ(row_text(2), n35 + " (HD)");  // exactly 40 bytes
  EXPECT_EQ(row_text(3), n36);            // 41 would not fit
  EXPECT_EQ(row_text(4), n50.substr(0, 40));
  // The page is changed without sorting again, which is enough here because the row text is asked
  // for by record number.
  s_WptSel.eSortByLakeList = NAV_LAKELIST_SORT_BY_HI_DEF;
  EXPECT_EQ(row_text(0), "Mud");
  // The fishing-data list has no high-definition lakes.
  ASSERT_TRUE(T_NAV_EDIT_bSelectCGLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
  // Record 0 of the other list is a high-definition "Mud", and the hook cannot tell the lists
  // apart. The picker therefore has to leave the tag out by its own list mode.
  EXPECT_EQ(row_text(0), "Mud");
}

// ---- Keys on the page row ----

TEST_F(LakeLists, UpOnThePageRowOfAThreeLakePageSelectsTheThirdWithTheRowStillShown) {
  // All three fall on the A - F page, sorted as Arrow, Bass, Cod, which are records 2, 1 and 0. Up
  // from the page row wraps to position 2, Cod, and choosing it must hand on record 0, not
  // position 2.
  lakes(0, {"Cod", "Bass", "Arrow"});
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
  EXPECT_TRUE(good(n()));
  EXPECT_EQ(s_WptSel.nPosition, 2);
  EXPECT_EQ(s_WptSel.nTop, -1);
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(s_WptSel.nPosition, -1);
  EXPECT_EQ(s_WptSel.nTop, -1);
  // Choosing hands on the record number.
  EXPECT_TRUE(good(n()));
  // The same key turns the page when the page row is selected; on a lake it chooses.
  EXPECT_TRUE(e().used);
  ASSERT_EQ(g_chosen.indexes.size(), 1u);
  EXPECT_EQ(g_chosen.indexes[0], 0u);
}

TEST_F(LakeLists, ThePageRowStepsThroughTheListsPagesWithoutTouchingTheOrder) {
  // "Ash" makes both lists open on their first page, so the steps below start from a known place.
  lakes(0, {"Ash", "Zinc", "7 Up"});
  g_lakes[0][2].hiDef = true;
  lakes(1, {"Ash", "Zinc"});
  set_order(2);
  struct Case {
    BOOLEAN (*open)(void (*)(U32), const ARRAY_OF_STRING_PTRS*, const ARRAY_OF_STRING_PTRS*);
    // The fishing-data list ends at S - Z, as it has no Hi-Def page.
    U32 last;
  };
  const Case cases[] = {{T_NAV_EDIT_bSelectLakeListSetup, NAV_LAKELIST_SORT_BY_HI_DEF},
                        {T_NAV_EDIT_bSelectCGLakeListSetup, NAV_LAKELIST_SORT_BY_S_Z}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.open(pick_lists_env::chose_index, nullptr, &Select_Lake));
    // The pages do not wrap: a step before the first one gives the bad click, as does a step past
    // the last one below.
    EXPECT_TRUE(bad(w()));
    for (U32 want = 1; want <= c.last; ++want) {
      EXPECT_TRUE(good(e()));
      EXPECT_EQ(static_cast<U32>(s_WptSel.eSortByLakeList), want);
      EXPECT_EQ(s_WptSel.nPosition, -1);
    }
    EXPECT_TRUE(bad(e()));
    EXPECT_EQ(static_cast<U32>(s_WptSel.eSortByLakeList), c.last);
    // An empty page shows only its row.
    EXPECT_TRUE(good(w()));
    EXPECT_EQ(u32("SNWS"), 2u);
  }
  // The G - L page of the lake-chart list is empty.
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(s_WptSel.nCount, 0u);
  render();
}

// ---- The page buffer ----

TEST_F(LakeLists, APageStopsWhenItsBufferIsFull) {
  for (U32 count : {2999u, 3000u, 3001u, 3500u}) {
    g_lakes[0].clear();
    for (U32 i = 0; i < count; ++i) {
      char name[16];
      // The zero padding makes the order of the text match the order of the numbers. The last
      // record is M00001 and would sort first, but it is the one to go missing when the buffer
      // fills, since records are taken in list order before sorting.
      std::snprintf(name, sizeof name, "M%05u", count - i);
      g_lakes[0].push_back(Lake{name});
    }
    // Starts at a value no page can reach, so the count must really be written by the call.
    U32 got = 0xFFFF;
    T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_M_R, &got, s_au16SortedIndexes, 0);
    const U32 kept = count < NAV_EDIT_SORTED_WAYPOINTS ? count : NAV_EDIT_SORTED_WAYPOINTS;
    ASSERT_EQ(got, kept) << count;
    // The first records, sorted: the names run downwards, so the last kept
    // record comes first.
    EXPECT_EQ(s_au16SortedIndexes[0], kept - 1) << count;
    EXPECT_EQ(s_au16SortedIndexes[kept - 1], 0u) << count;
  }
}

TEST_F(LakeLists, RecordNumbersBeyondSixteenBitsAreLeftOut) {
  // 65,540 records; only those from 65,535 on have a name.
  g_extraRecords = 65540;
  g_farFrom = 65535;
  g_farName = "Mere";
  U32 got = 0;
  T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_M_R, &got, s_au16SortedIndexes, 0);
  ASSERT_EQ(got, 1u);
  EXPECT_EQ(s_au16SortedIndexes[0], 65535);
  // Now only records past the limit have a name, so a count above zero would mean that a wrapped
  // number had got in.
  g_farFrom = 65536;
  T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_M_R, &got, s_au16SortedIndexes, 0);
  EXPECT_EQ(got, 0u);
}

// ---- Drawing and position ----

TEST_F(LakeLists, ASelectedLakeChartLakeShowsItsShortInfoBox) {
  g_lakes[0] = {Lake{"Mill", false, true, 45.0, -93.0, 7, "Hennepin", "120 Acres"}};
  g_lakes[1] = {Lake{"Mill"}};
  for (U32 type = 0; type < 2; ++type) {
    ASSERT_TRUE(type == 0 ? T_NAV_EDIT_bSelectLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake)
                          : T_NAV_EDIT_bSelectCGLakeListSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
    // Selects the lake without a key press, which leaves the page row shown.
    s_WptSel.nPosition = 0;
    render();
    const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
    // One pixel left of the middle between the panel's x origin and the left edge of the go-to
    // menu, on a screen 800 wide.
    const S32 x = xo + (800 - static_cast<S32>(u32GotoMenuWidth) - xo) / 2 - 1;
    // Panel bottom 185 (one lake, the page row shown): the waypoint box's
    // base would be 49, the lake box's lies 64 higher and is 72 high.
    EXPECT_EQ(at(x, 114), entry(32));
    // 49 + 64 = 113 is still blank at this column, and row 114 is the first one drawn.
    EXPECT_EQ(at(x, 113), kBlank);
    // A box of the waypoint's height would have reached this row, just past its base at 49.
    EXPECT_EQ(at(x, 50), kBlank);
    EXPECT_EQ(at(x + 5, 184), entry(236));
    EXPECT_EQ(at(x + 5, 183), entry(239));
    EXPECT_EQ(at(x + 5, 116), entry(239));
    // The info lines in colour 35 only for the lake-chart list.
    int white = 0;
    // Counts over the inside of the box. The info hooks take no list number and would answer
    // "Hennepin" for record 0 of either list, so the zero for the second list shows that the
    // picker itself leaves the lines out.
    for (S32 yy = 114; yy < 185; ++yy)
      for (S32 xx = x + 11; xx < x + 200; ++xx) white += at(xx, yy) == entry(35) ? 1 : 0;
    if (type == 0) {
      EXPECT_GT(white, 0);
    } else {
      EXPECT_EQ(white, 0);
    }
  }
}

TEST_F(LakeLists, ALakesPositionAndScaleOnlyForAValidRecord) {
  // The invalid record carries a position and scale of its own, so copying them by mistake would
  // show.
  g_lakes[0] = {Lake{"Mill", false, true, 45.5, -93.25, 7}, Lake{"Gone", false, false, 1.0, 2.0, 9}};
  POINT pt{11, 22};
  S32 scale = -4;
  T_NAV_vCopyLakeListPoint(0, &pt, &scale);
  POSITION pos{45.5, -93.25};
  POINT want{};
  // The expected point comes from the same degree-to-metre conversion, so the test is about which
  // values are passed on, not about the projection.
  nv_DegrToMeter(&pos, &want);
  EXPECT_EQ(pt.x, want.x);
  EXPECT_EQ(pt.y, want.y);
  EXPECT_EQ(scale, 7);
  POINT untouched{11, 22};
  S32 scale2 = -4;
  T_NAV_vCopyLakeListPoint(1, &untouched, &scale2);
  // Record 5 is past the end of the list, where the hook answers invalid, and must leave the
  // outputs alone just as record 1 does.
  T_NAV_vCopyLakeListPoint(5, &untouched, &scale2);
  EXPECT_EQ(untouched.x, 11);
  EXPECT_EQ(untouched.y, 22);
  EXPECT_EQ(scale2, -4);
}

}  // namespace
}  // namespace lake_lists_test
