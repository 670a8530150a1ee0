// The manager's search: the five dialogs as they open and their "Enter",
// the take-over of the rows, the walk over one seeded tree for every
// criterion (names with the narrow and the wide matcher, dates checked
// against python3's calendar, distances in each unit, icons, categories),
// its end on damaged trees and at 3100 results, "Jump To", "Delete" with
// its refusal, and the ways out of the search mode.
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "keys_env.h"
#include "nav/t_nav.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navmanager/t_nav_group_search.h"
#include "runtime/l_mutex.h"
#include "support/command_output.h"
#include "support/language_env.h"
#include "support/log_capture.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_alarm_msg.h"
#include "unit/t_info.h"

namespace search_test {
namespace {

namespace g = t_nav_group;
using keys_env::KeysTest;
using keys_env::Pressed;

constexpr U16 kNone = 0xFFFF;

// One listed result: the item and the container and grandparent it was met in.
struct Hit {
  U16 id, parent, grandparent;
  bool operator==(const Hit& o) const { return id == o.id && parent == o.parent && grandparent == o.grandparent; }
};

std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << std::hex << "{" << h.id << ", " << h.parent << ", " << h.grandparent << "}" << std::dec;
}

class Search : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    g::vResetSearchForTests();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    drain_alarms();
    saved_route_ = *T_NAV_pGetCurrentRoute();
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SIDF"), 0, P_NORMAL);
    boat_at(POINT{0, 0});
  }
  void TearDown() override {
    *T_NAV_pGetCurrentRoute() = saved_route_;
    drain_alarms();
    g::vResetSearchForTests();
    language_env::set_language(LANGUAGE_ENGLISH);
    KeysTest::TearDown();
  }

  static void boat_at(POINT p) {
    H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), p.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ILON"), p.x, P_NORMAL);
  }
  // A point `nm` nautical miles due north of (0, 0).
  static POINT north(double nm) {
    POSITION pos{nm / 60.0, 0.0};
    POINT p{};
    nv_DegrToMeter(&pos, &p);
    return p;
  }
  static U16 wp_at(const char* name, POINT p, U8 icon = 0, U32 date = nav_tables::kNow) {
    return wp(name, p.x, p.y, icon, date);
  }

  // The results as listed.
  static std::vector<Hit> hits() {
    std::vector<Hit> out;
    for (U16 i = 0; i < g::s_u16ListCount; ++i)
      out.push_back({g::s_u16ListIDs[i], g::s_u16CurrentParentID[i], g::s_u16CurrentGrandParentID[i]});
    return out;
  }

  static POPUP_EDIT_WINDOW* window() {
    if (g::s_pPopupWindow == nullptr || g::s_pPopupWindow->bActive == FALSE) return nullptr;
    return reinterpret_cast<POPUP_EDIT_WINDOW*>(g::s_pPopupWindow);
  }
  static std::string title() { return window() != nullptr ? g::pcEnglish(window()->parent.strTitle) : ""; }

  // Runs a search straight from a working record.
  static void run(SEARCHBY_MENU_MODE mode, const SEARCHBYMODE& r) {
    SEARCHBYMODE copy = r;
    T_NAV_GROUP_vSearchData(&copy, mode);
  }
  static void by_name(const char* pattern) {
    SEARCHBYMODE r{};
    std::strncpy(r.sName, pattern, sizeof r.sName - 2);
    run(SEARCHBY_NAME, r);
  }
  static void by_distance(double min, double max) {
    SEARCHBYMODE r{};
    r.fDistanceMin = min;
    r.fDistanceMax = max;
    run(SEARCHBY_DISTANCE, r);
  }
  static std::vector<U16> ids() {
    std::vector<U16> out;
    for (const Hit& h : hits()) out.push_back(h.id);
    return out;
  }
  // The highlight put on list position i (its page and row).
  static void highlight_result(U16 i) {
    MutexGuard lock(RES_NAV_DATA);
    g::s_u16FirstShowItemIndexInList = static_cast<U16>(i - i % g::s_u16MaxShowItems);
    g::vRebuildShowItems();
    g::s_u16HighlightIndex = static_cast<U16>(i % g::s_u16MaxShowItems);
    g::s_u16HighLightSearchResultListIndex = i;
    T_NAV_GROUP_vGetRootPath();
  }
  static std::vector<std::string> path() {
    std::vector<std::string> out;
    for (U16 i = 0; i < g::s_u16CurrentGroupPathDepth && i < g::kPathRows; ++i) out.emplace_back(g::s_strGroupPath[i]);
    return out;
  }

  // The tree every criterion runs over, opened in the manager at the root:
  //   root: Crab, Reef, the track, Near0
  //   Crab: ABBEY, lab2, Sub          Sub: O, ABBEY
  //   Reef (route): ABBEY, Far
  void seed() {
    abbey_ = wp_at("ABBEY", north(3), FISH1_ICON, 1565740800);  // 08/14/19
    lab2_ = wp_at("lab2", north(5.5), WAYPOINT1_ICON);
    o_ = wp_at("O", north(4.5), BASS_ICON);
    far_ = wp_at("Far", north(20), DUCK1_ICON);
    near0_ = wp_at("Near0", north(0.5), HOME1_ICON, 1565740800);
    crab_ = group("Crab", root_);
    reef_ = route("Reef", false, {abbey_, far_});
    link(root_, reef_);
    track_ = track(0);
    link(root_, track_);
    link(root_, near0_);
    link(crab_, abbey_);
    link(crab_, lab2_);
    sub_ = group("Sub", crab_);
    link(sub_, o_);
    link(sub_, abbey_);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(root_));
    T_NAV_GROUP_vSetup();
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  // Every item of the seeded tree in walk order, each with its containers.
  std::vector<Hit> everything() const {
    return {{crab_, root_, kNone}, {abbey_, crab_, root_}, {lab2_, crab_, root_}, {sub_, crab_, root_},
            {o_, sub_, crab_},     {abbey_, sub_, crab_},  {reef_, root_, kNone}, {abbey_, reef_, root_},
            {far_, reef_, root_},  {track_, root_, kNone}, {near0_, root_, kNone}};
  }
  std::vector<Hit> only(std::initializer_list<U16> wanted, const std::vector<Hit>& from) const {
    std::vector<Hit> out;
    for (const Hit& h : from)
      if (std::find(wanted.begin(), wanted.end(), h.id) != wanted.end()) out.push_back(h);
    return out;
  }

  ROUTE saved_route_{};
  U16 abbey_ = kNone, lab2_ = kNone, o_ = kNone, far_ = kNone, near0_ = kNone;
  U16 crab_ = kNone, sub_ = kNone, reef_ = kNone, track_ = kNone;
};

// ---- The matchers ----

TEST_F(Search, NarrowMatcherCases) {
  struct Case {
    const char* text;
    const char* pattern;
    int at;  // -1: absent
  };
  const Case cases[] = {
      {"Crab", "ab", 2},  {"ABBEY", "ab", 0}, {"lab2", "ab", 1}, {"O", "0", -1},  {"aab", "ab", 1},
      {"xAxAB", "ab", 3}, {"ab", "abc", -1},  {"", "a", -1},     {"abc", "", 0},  {"A@", "a`", 0},
      {"0", "0", 0},      {"a b", "A B", 0},  {"Ba", "a", 1},    {"aB", "Ab", 0}, {"x[", "X{", 0},
      {"[x", "{X", -1},   {"abab", "bab", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    const char* r = stristr(c.text, c.pattern);
    EXPECT_EQ(r == nullptr ? -1 : static_cast<int>(r - c.text), c.at);
  }
}

// Text of units from a narrow string (one unit per byte) or explicit units.
std::vector<char> units(std::initializer_list<U16> u) {
  std::vector<char> out;
  for (U16 v : u) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

TEST_F(Search, WideMatcherFoldsUnitsBelow256AndComparesOthersAsUnits) {
  language_env::set_language(LANGUAGE_JAPANESE);
  struct Case {
    std::vector<char> text;
    std::vector<char> pattern;
    int at;
  };
  const Case cases[] = {
      {units({'C', 'r', 'a', 'b'}), units({'a', 'B'}), 2},
      // A partial match that fails restarts one unit after its start.
      {units({'a', 'a', 'b'}), units({'a', 'b'}), 1},
      {units({'O'}), units({'0'}), -1},
      {units({0x65E5, 0x672C, 'x'}), units({0x672C, 'X'}), 1},
      // Units of 256 and above are never folded: 0x0141 is not 0x0161.
      {units({0x0141}), units({0x0161}), -1},
      {units({0xFF21}), units({0xFF41}), -1},
      {units({'a', 'b'}), units({'a', 'b', 'c'}), -1},
  };
  for (const Case& c : cases) {
    const char* r = U_WSTRING_pw_stristr(c.text.data(), c.pattern.data());
    EXPECT_EQ(r == nullptr ? -1 : static_cast<int>(r - c.text.data()) / 2, c.at);
  }
  // An empty pattern and one above 12 bytes (seven units) match at the start.
  const std::vector<char> text = units({'x'});
  EXPECT_EQ(U_WSTRING_pw_stristr(text.data(), units({}).data()), text.data());
  EXPECT_EQ(U_WSTRING_pw_stristr(text.data(), units({'a', 'b', 'c', 'd', 'e', 'f', 'g'}).data()), text.data());
  EXPECT_EQ(U_WSTRING_pw_stristr(text.data(), units({'a', 'b', 'c', 'd', 'e', 'f'}).data()), nullptr);
}

TEST_F(Search, NarrowPatternOfTwelveBytesIsSearchedThirteenMatchesAll) {
  EXPECT_EQ(U_WSTRING_pw_stristr("x", "abcdefghijkl"), nullptr);
  const char* text = "x";
  EXPECT_EQ(U_WSTRING_pw_stristr(text, "abcdefghijklm"), text);
  EXPECT_EQ(U_WSTRING_pw_stristr(text, ""), text);
}

// ---- The walk over the seeded tree ----

TEST_F(Search, EmptyNameListsEveryItemOncePerContainerGroupsBeforeTheirContents) {
  seed();
  by_name("");
  EXPECT_EQ(hits(), everything());
  EXPECT_EQ(g::s_u16SearchResultListCount, everything().size());
  EXPECT_EQ(g::s_GroupMgrMode, MODE_SEARCH);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Done");
  EXPECT_STREQ(g::s_strInstructionText, "Search Results");
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
  // The first page shown, the rest listed behind it.
  ASSERT_EQ(g::s_u16ShowItemsCount, 6);
  for (U16 i = 0; i < 6; ++i) {
    EXPECT_EQ(g::s_u16ShowItemIDs[i], everything()[i].id);
    EXPECT_EQ(g::s_u16ShowCurrentParentID[i], everything()[i].parent);
  }
  EXPECT_EQ(g::s_u16ShowItemIDs[6], kNone);
  // "Crab" lives in the root: the path is the root's row only.
  EXPECT_EQ(g::s_u16CurrentGroupPathDepth, 1);
}

TEST_F(Search, NamePatterns) {
  seed();
  struct Case {
    const char* pattern;
    std::vector<U16> wanted;
  };
  const std::vector<Case> cases = {
      {"ab", {crab_, abbey_, lab2_, abbey_, abbey_}},
      {"AB", {crab_, abbey_, lab2_, abbey_, abbey_}},
      // "0" is not the letter O: the track T00 and Near0 only.
      {"0", {track_, near0_}},
      {"o", {o_}},
      {"Reef", {reef_}},
      // Trailing blanks of the name row do not reach the pattern (see below);
      // a pattern that is all blank but inside finds nothing.
      {"zz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    by_name(c.pattern);
    EXPECT_EQ(ids(), c.wanted);
    T_NAV_GROUP_vExitSearch();
  }
}

TEST_F(Search, DistanceLimits) {
  seed();
  struct Case {
    U32 unit;
    double min, max;  // in the unit, as entered
    std::vector<U16> wanted;
  };
  // Waypoints met in the route stand at the Earth's circumference.
  const std::vector<Case> cases = {
      // Max not above min: everything from 5 nm on.
      {3, 5, 2, {lab2_, abbey_, far_}},
      {3, 0, 0, {abbey_, lab2_, o_, abbey_, abbey_, far_, near0_}},
      {3, 1, 4, {abbey_, abbey_}},
      {3, 4, 4, {lab2_, o_, abbey_, far_}},
      // 10 km are 5.39957 nm: 5 nm in, 20 nm and the route's out.
      {4, 0, 10, {abbey_, o_, abbey_, near0_}},
      // 6 sm are 5.2 nm.
      {2, 0, 6, {abbey_, o_, abbey_, near0_}},
      {2, 6, 0, {lab2_, abbey_, far_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.unit << ": " << c.min << " " << c.max);
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), c.unit, P_NORMAL);
    T_NAV_GROUP_vSearchByDistance();
    char* minRow = window()->pEditFields[0].value_string;
    char* maxRow = window()->pEditFields[1].value_string;
    std::snprintf(minRow, 9, "%-8d", static_cast<int>(c.min));
    std::snprintf(maxRow, 9, "%-8d", static_cast<int>(c.max));
    for (int i = 0; i < 3 && g::pFocusedField(window())->type != EDIT_TYPE_SAVE; ++i) down();
    EXPECT_TRUE(good(right()));
    EXPECT_EQ(ids(), c.wanted);
    T_NAV_GROUP_vExitSearch();
  }
}

TEST_F(Search, DistanceTestOnItsBounds) {
  struct Case {
    double min, max, d;
    bool match;
  };
  const double e = 1e-9;
  const Case cases[] = {
      {2, 5, 2, true},      {2, 5, 2 - e, false}, {2, 5, 2 + e, true},          {2, 5, 5, true},   {2, 5, 5 + e, false},
      {2, 5, 5 - e, true},  {5, 2, 5, true},      {5, 2, 5 - e, false},         {5, 2, 1e9, true}, {5, 5, 5, true},
      {5, 5, 5 - e, false}, {0, 0, 0, true},      {5, 5 + e, 5 + 2 * e, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << " " << c.max << " " << c.d);
    g::s_pSearchByMode.fDistanceMin = c.min;
    g::s_pSearchByMode.fDistanceMax = c.max;
    SEARCHBYMODE candidate{};
    candidate.fDistance = c.d;
    EXPECT_EQ(T_NAV_GROUP_vComparionData(&candidate, SEARCHBY_DISTANCE) != FALSE, c.match);
  }
}

TEST_F(Search, DistanceOfAWaypointInAGroupIsItsRhumbDistanceInNauticalMiles) {
  // 5 nm east at 60° north: a rhumb line, whatever the distance unit.
  POSITION boat{60.0, 10.0};
  POSITION east{60.0, 10.0 + 5.0 / 60.0 / 0.5};
  POINT b{}, e{};
  nv_DegrToMeter(&boat, &b);
  nv_DegrToMeter(&east, &e);
  boat_at(b);
  const U16 w = wp_at("E", e);
  link(root_, w);
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
  by_distance(4.99, 5.01);
  EXPECT_EQ(ids(), std::vector<U16>{w});
  T_NAV_GROUP_vExitSearch();
  by_distance(5.01, 6);
  EXPECT_TRUE(ids().empty());
}

TEST_F(Search, IconsAndCategories) {
  seed();
  struct Case {
    SEARCHBY_MENU_MODE mode;
    U8 value;  // icon row index or category
    std::vector<U16> wanted;
  };
  const std::vector<Case> cases = {
      {SEARCHBY_ICON, FISH1_ICON, {abbey_, abbey_, abbey_}},
      // Position 71 of the icon list stands for icon 0.
      {SEARCHBY_ICON, 71, {lab2_}},
      {SEARCHBY_ICON, WAYPOINT1_ICON, {lab2_}},
      {SEARCHBY_ICON, BASS_ICON, {o_}},
      {SEARCHBY_ICON, 83, {}},
      {SEARCHBY_ICON_CATEGORY, ICONCATEGORY_FISH, {abbey_, o_, abbey_, abbey_}},
      {SEARCHBY_ICON_CATEGORY, ICONCATEGORY_ENVIRONMENT, {far_}},
      {SEARCHBY_ICON_CATEGORY, ICONCATEGORY_NAVIGATION, {lab2_, near0_}},
      {SEARCHBY_ICON_CATEGORY, ICONCATEGORY_SUPPLIES, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << static_cast<int>(c.value));
    SEARCHBYMODE r{};
    r.u8Icon = c.value;
    r.u8IconCategory = c.value;
    run(c.mode, r);
    EXPECT_EQ(ids(), c.wanted);
    T_NAV_GROUP_vExitSearch();
  }
  // "All" lists the groups, routes and tracks as well.
  SEARCHBYMODE all{};
  all.u8IconCategory = ICONCATEGORY_DEFAULT;
  run(SEARCHBY_ICON_CATEGORY, all);
  EXPECT_EQ(hits(), everything());
}

TEST_F(Search, GroupsNeverMatchAnIconAndTheKindMarkersDoNotLeakIn) {
  seed();
  // No position of the icon row finds a group, a route or a track.
  for (U8 icon = 0; icon < 83; ++icon) {
    SEARCHBYMODE r{};
    r.u8Icon = icon;
    run(SEARCHBY_ICON, r);
    for (U16 id : ids()) EXPECT_TRUE(NAV_ITEM_bIsWaypoint(id)) << static_cast<int>(icon);
    T_NAV_GROUP_vExitSearch();
  }
}

TEST_F(Search, DatesMatchTheItemsDateText) {
  seed();
  const U16 sameDayRoute = route("Day", false, {}, 1565740800 + 3600);
  link(root_, sameDayRoute);
  T_NAV_GROUP_vSearchByDate();
  std::strcpy(window()->pEditFields[0].value_string, "08/14/19");
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(ids(), (std::vector<U16>{abbey_, abbey_, abbey_, near0_, sameDayRoute}));
  T_NAV_GROUP_vExitSearch();
  // Another format: the text as the items' dates read in it.
  H_DATABASE_bUpdateValueU32(FOURCC("SIDF"), 1, P_NORMAL);
  T_NAV_GROUP_vSearchByDate();
  EXPECT_EQ(g::pcEnglish(window()->pEditFields[0].name), std::string("dd.mm.yy"));
  std::strcpy(window()->pEditFields[0].value_string, "14.08.19");
  down();
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(ids(), (std::vector<U16>{abbey_, abbey_, abbey_, near0_, sameDayRoute}));
}

// Every "mm/dd/yy" of 2000 to 2099 and impossible ones, against python3's
// calendar: the bad clicks the date check earns.
TEST_F(Search, DateCheckAgainstPythonCalendar) {
  const std::string script =
      "import calendar\n"
      "for y in range(100):\n"
      "  for m in range(0, 15):\n"
      "    for d in range(0, 34):\n"
      "      n = 2 if m < 1 or m > 12 else (0 if 1 <= d <= calendar.monthrange(2000 + y, m)[1] else 1)\n"
      "      print('%02d/%02d/%02d %d' % (m, d, y, n))\n";
  std::string out;
  ASSERT_EQ(test_support::command_output("/usr/bin/python3 -c \"" + script + "\"", &out), 0) << out;
  std::istringstream lines(out);
  std::string date;
  U32 expected = 0;
  int count = 0;
  int dates = 0;
  while (lines >> date >> expected) {
    ASSERT_EQ(g::u32DateBadClicks(date.c_str()), expected) << date;
    dates += expected == 0 ? 1 : 0;
    ++count;
  }
  EXPECT_EQ(count, 100 * 15 * 34);
  // 36525 days in the century.
  EXPECT_EQ(dates, 36525);
  EXPECT_EQ(g::u32DateBadClicks("02/29/00"), 0u);
  EXPECT_EQ(g::u32DateBadClicks("02/29/01"), 1u);
  EXPECT_EQ(g::u32DateBadClicks("aa/bb/cc"), 2u);
}

TEST_F(Search, AnImpossibleDateClicksBadAndTheSearchRunsAllTheSame) {
  seed();
  struct Case {
    const char* text;
    bool bad;
  };
  for (const Case& c :
       {Case{"13/01/19", true}, Case{"02/29/01", true}, Case{"02/29/00", false}, Case{"08/14/19", false}}) {
    SCOPED_TRACE(c.text);
    T_NAV_GROUP_vSearchByDate();
    std::strcpy(window()->pEditFields[0].value_string, c.text);
    down();
    const Pressed p = right();
    EXPECT_EQ(p.bad, c.bad);
    EXPECT_TRUE(p.good);
    EXPECT_EQ(g::s_GroupMgrMode, MODE_SEARCH);
    EXPECT_EQ(std::string(g::s_pSearchByMode.sDateTime), c.text);
    T_NAV_GROUP_vExitSearch();
  }
  // Another date format is not checked.
  H_DATABASE_bUpdateValueU32(FOURCC("SIDF"), 1, P_NORMAL);
  T_NAV_GROUP_vSearchByDate();
  std::strcpy(window()->pEditFields[0].value_string, "99.99.99");
  down();
  const Pressed p = right();
  EXPECT_FALSE(p.bad);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_SEARCH);
}

// ---- The dialogs ----

TEST_F(Search, DialogsAsTheyOpen) {
  seed();
  H_DATABASE_bUpdateValueU32(FOURCC("SWDI"), BASS_ICON, P_NORMAL);
  struct Case {
    void (*open)(U32);
    const char* title;
    S32 height;
    SEARCHBY_MENU_MODE mode;
    std::vector<std::string> labels;
    std::vector<GROUP_MGR_EDIT_TYPE> kinds;
  };
  const Case cases[] = {
      {T_NAV_GROUP_vSearchByName,
       "Search By Name",
       148,
       SEARCHBY_NAME,
       {"Name", "Enter"},
       {EDIT_TYPE_CHAR, EDIT_TYPE_SAVE}},
      {T_NAV_GROUP_vSearchByDate,
       "Search By Date",
       148,
       SEARCHBY_DATE,
       {"mm/dd/yy", "Enter"},
       {EDIT_TYPE_CHAR, EDIT_TYPE_SAVE}},
      {T_NAV_GROUP_vSearchByDistance,
       "Search By Distance",
       202,
       SEARCHBY_DISTANCE,
       {"Dist. Min (nm)", "Dist. Max (nm)", "Enter"},
       {EDIT_TYPE_CHAR, EDIT_TYPE_CHAR, EDIT_TYPE_SAVE}},
      {T_NAV_GROUP_vSearchByIcon,
       "Search By Icon",
       148,
       SEARCHBY_ICON,
       {"Icon", "Enter"},
       {EDIT_TYPE_ICON, EDIT_TYPE_SAVE}},
      {T_NAV_GROUP_vSearchByIconCategory,
       "Search By Icon Category",
       148,
       SEARCHBY_ICON_CATEGORY,
       {"Category", "Enter"},
       {EDIT_TYPE_STRING_LIST, EDIT_TYPE_SAVE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.open(0);
    POPUP_EDIT_WINDOW* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(w->parent.nWidth, 410);
    EXPECT_EQ(w->parent.nHeight, c.height);
    const U32 o = T_INFO_u32XOrigin();
    EXPECT_EQ(w->parent.ptAnchor.x, static_cast<S32>(o + (800 - 410 - o) / 2));
    EXPECT_EQ(w->parent.ptAnchor.y, (480 - c.height) / 2);
    EXPECT_EQ(w->u32Index, c.mode);
    EXPECT_EQ(g::s_SearchbyFlag, c.mode);
    EXPECT_TRUE(w->bDirty == FALSE);
    EXPECT_EQ(w->pUpdateDataFunc, T_NAV_GROUP_bUpdateSearch);
    EXPECT_EQ(w->pSaveFunc, T_NAV_GROUP_vSearchData);
    EXPECT_EQ(w->pCancelFunc, nullptr);
    EXPECT_EQ(w->parent.ppStrFooter, nullptr);
    std::vector<std::string> labels;
    std::vector<GROUP_MGR_EDIT_TYPE> kinds;
    for (EDIT_FIELD* f = w->pEditFields; f->name != nullptr; ++f) {
      labels.emplace_back(g::pcEnglish(f->name));
      kinds.push_back(f->type);
      EXPECT_EQ(f->highlight, f == w->pEditFields ? 0 : -1);
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(kinds, c.kinds);
    // EXIT on the unchanged dialog closes it without a search.
    EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  }
}

TEST_F(Search, ValuesWhenOpened) {
  seed();
  // Name: empty, eleven characters.
  T_NAV_GROUP_vSearchByName();
  EXPECT_STREQ(window()->pEditFields[0].value_string, "");
  EXPECT_EQ(window()->pEditFields[0].string_len, 11);
  EXPECT_STREQ(window()->pEditFields[0].candidate_mask, "CCCCCCCCCCC");
  // Date: today ("IDTM") in the date format, its length the row's.
  H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), 1565740800 + 7200, P_NORMAL);
  T_NAV_GROUP_vSearchByDate();
  EXPECT_STREQ(window()->pEditFields[0].value_string, "08/14/19");
  EXPECT_EQ(window()->pEditFields[0].string_len, 8);
  EXPECT_STREQ(window()->pEditFields[0].candidate_mask, "99 99 99");
  // A format value outside 0 to 2 keeps the label the row had.
  H_DATABASE_bUpdateValueU32(FOURCC("SIDF"), 2, P_NORMAL);
  T_NAV_GROUP_vSearchByDate();
  EXPECT_EQ(g::pcEnglish(window()->pEditFields[0].name), std::string("yy.mm.dd"));
  EXPECT_STREQ(window()->pEditFields[0].value_string, "19.08.14");
  H_DATABASE_bUpdateValueU32(FOURCC("SIDF"), 7, P_NORMAL);
  T_NAV_GROUP_vSearchByDate();
  EXPECT_EQ(g::pcEnglish(window()->pEditFields[0].name), std::string("yy.mm.dd"));
  // In a Unicode language the date is widened; its length counts characters.
  language_env::set_language(LANGUAGE_JAPANESE);
  T_NAV_GROUP_vSearchByDate();
  EXPECT_EQ(window()->pEditFields[0].string_len, 8);
  EXPECT_EQ(window()->pEditFields[0].value_string[0], 0) << "the first unit's high byte";
  EXPECT_NE(window()->pEditFields[0].value_string[1], 0);
  language_env::set_language(LANGUAGE_ENGLISH);
  g::vResetSearchForTests();
  T_NAV_GROUP_vSearchByDate();
  EXPECT_EQ(g::pcEnglish(window()->pEditFields[0].name), std::string("Date"));
  // Distance: "0" and seven blanks in both rows, labels by the unit, values at 55 %.
  for (const auto& [unit, unitText] :
       std::vector<std::pair<U32, std::string>>{{2, "sm"}, {3, "nm"}, {4, "km"}, {0, "nm"}}) {
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), unit, P_NORMAL);
    T_NAV_GROUP_vSearchByDistance();
    for (int i = 0; i < 2; ++i) {
      const EDIT_FIELD& f = window()->pEditFields[i];
      EXPECT_STREQ(f.value_string, "0       ");
      EXPECT_EQ(f.string_len, 8);
      EXPECT_STREQ(f.candidate_mask, "00000000");
      EXPECT_EQ(f.left_part_percent, 55);
      EXPECT_EQ(g::pcEnglish(f.name), std::string(i == 0 ? "Dist. Min (" : "Dist. Max (") + unitText + ")");
    }
  }
}

TEST_F(Search, IconAndCategoryDefaults) {
  seed();
  struct Case {
    bool swdi;
    U32 icon;
    bool ice;
    U8 iconRow;
    U8 categoryRow;
  };
  // The category row falls back to the one chosen last (here "Geometry").
  g::s_SearchbyIconCategoryFlag = ICONCATEGORY_GEOMETRY;
  const Case cases[] = {
      {true, BASS_ICON, false, BASS_ICON, ICONCATEGORY_FISH},
      // Icon 11 is Environment and Alerts, icon 0 Navigation and Geometry: the first wins.
      {true, ROCKS1_ICON, true, ROCKS1_ICON, ICONCATEGORY_ENVIRONMENT},
      {true, WAYPOINT1_ICON, false, WAYPOINT1_ICON, ICONCATEGORY_NAVIGATION},
      {false, 0, true, 82, ICONCATEGORY_GEOMETRY},
      {false, 0, false, 0, ICONCATEGORY_GEOMETRY},
  };
  static_assert(ROCKS1_ICON == 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.swdi << " " << c.icon << " " << c.ice);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), c.ice ? TRUE : FALSE, P_NORMAL);
    if (c.swdi) {
      H_DATABASE_bUpdateValueU32(FOURCC("SWDI"), c.icon, P_NORMAL);
    } else {
      H_DATABASE_vDeleteEntry(FOURCC("SWDI"));
    }
    T_NAV_GROUP_vSearchByIcon();
    EXPECT_EQ(static_cast<U8>(window()->pEditFields[0].value_string[0]), c.iconRow);
    T_NAV_GROUP_vSearchByIconCategory();
    EXPECT_EQ(static_cast<U8>(window()->pEditFields[0].value_string[0]), c.categoryRow);
  }
}

TEST_F(Search, TakingOverTheRows) {
  seed();
  // Name: trailing blanks go.
  T_NAV_GROUP_vSearchByName();
  std::strcpy(window()->pEditFields[0].value_string, "Re   ");
  down();
  EXPECT_TRUE(good(right()));
  EXPECT_STREQ(g::s_pSearchByMode.sName, "Re");
  EXPECT_EQ(ids(), (std::vector<U16>{reef_}));
  T_NAV_GROUP_vExitSearch();
  // Distance: digits up to the first other character, scaled to nm.
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 4, P_NORMAL);
  T_NAV_GROUP_vSearchByDistance();
  std::strcpy(window()->pEditFields[0].value_string, "12 4    ");
  std::strcpy(window()->pEditFields[1].value_string, "100     ");
  test_support::LogCapture log;
  down();
  down();
  EXPECT_TRUE(good(right()));
  EXPECT_DOUBLE_EQ(g::s_pSearchByMode.fDistanceMin, 12 * 0.539957);
  EXPECT_DOUBLE_EQ(g::s_pSearchByMode.fDistanceMax, 100 * 0.539957);
  EXPECT_TRUE(log.contains("fDistanceMin(nm) 6.479484, fDistanceMax(nm) 53.995700")) << log.text();
  T_NAV_GROUP_vExitSearch();
  // Icon category: the list index, remembered for the next opening.
  H_DATABASE_vDeleteEntry(FOURCC("SWDI"));
  T_NAV_GROUP_vSearchByIconCategory();
  EXPECT_TRUE(good(left()));
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(static_cast<U8>(window()->pEditFields[0].value_string[0]), 2);
  down();
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_SearchbyIconCategoryFlag, ICONCATEGORY_FISH);
  EXPECT_EQ(g::s_pSearchByMode.u8IconCategory, ICONCATEGORY_FISH);
  EXPECT_EQ(ids(), (std::vector<U16>{abbey_, o_, abbey_, abbey_}));
}

TEST_F(Search, SearchByMenuOpensTheDialogAndEnterShowsTheResults) {
  seed();
  // Low bar, the option menu, "Search By", "Name".
  EXPECT_TRUE(good(up()));
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(current_menu_text(), "New");
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(current_menu_text(), "Search By");
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(current_menu_text(), "Name");
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(title(), "Search By Name");
  std::strcpy(window()->pEditFields[0].value_string, "lab");
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(ids(), (std::vector<U16>{lab2_}));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_SEARCH);
  // The result's menu has "Jump To" and "Delete".
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(current_menu_text(), "Jump To");
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16CurrentGroupID, crab_);
  EXPECT_EQ(g::u16HighlightedId(), lab2_);
}

TEST_F(Search, NoResultEntersTheSearchModeWithAnEmptyList) {
  seed();
  by_name("nothing");
  EXPECT_EQ(g::s_GroupMgrMode, MODE_SEARCH);
  EXPECT_EQ(g::s_u16ListCount, 0);
  EXPECT_EQ(g::s_u16ShowItemsCount, 0);
  for (U16 id : g::s_u16ShowItemIDs) EXPECT_EQ(id, kNone);
  EXPECT_TRUE(bad(down()));
}

TEST_F(Search, WideLanguageNameSearch) {
  language_env::set_language(LANGUAGE_JAPANESE);
  // Wide names written into the records: "A", a kanji and "A", and "xab".
  // (The store takes a name whose first unit is a kanji for narrow bytes.)
  const U16 w = wp("K");
  const U16 w2 = wp("X");
  const std::vector<char> kanji = units({0x0041, 0x5CB8, 0x0041});
  const std::vector<char> other = units({'x', 'a', 'b'});
  std::memset(T_NAV_pWaypointTable()[w].sName, 0, NAV_WAYPOINT_NAME_BYTES);
  std::memset(T_NAV_pWaypointTable()[w2].sName, 0, NAV_WAYPOINT_NAME_BYTES);
  std::memcpy(T_NAV_pWaypointTable()[w].sName, kanji.data(), 6);
  std::memcpy(T_NAV_pWaypointTable()[w2].sName, other.data(), 6);
  link(root_, w);
  link(root_, w2);
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_vSearchByName();
  EXPECT_EQ(window()->pEditFields[0].type, EDIT_TYPE_CHAR_U);
  EXPECT_EQ(window()->pEditFields[0].string_len, 5);
  EXPECT_STREQ(window()->pEditFields[0].candidate_mask, "UUUUU");
  // A pattern led by a kanji, with a trailing blank unit and a small "a".
  const std::vector<char> pattern = units({0x5CB8, 'a', ' '});
  std::memcpy(window()->pEditFields[0].value_string, pattern.data(), pattern.size());
  down();
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(ids(), std::vector<U16>{w});
  EXPECT_EQ(std::vector<char>(g::s_pSearchByMode.sName, g::s_pSearchByMode.sName + 6),
            (std::vector<char>{0x5C, static_cast<char>(0xB8), 0, 'a', 0, 0}));
  T_NAV_GROUP_vExitSearch();
  by_name("");
  // An empty wide pattern: everything.
  EXPECT_EQ(ids(), (std::vector<U16>{w, w2}));
  // Korean and Chinese: the fixed word first.
  language_env::set_language(LANGUAGE_KOREAN);
  T_NAV_GROUP_vSearchByName();
  EXPECT_EQ(window()->pEditFields[0].type, EDIT_TYPE_MIXED_CHAR);
  EXPECT_EQ(window()->pEditFields[0].string_len, 5);
  EXPECT_STREQ(window()->pEditFields[0].candidate_mask, "MUUUUU");
}

// ---- Damaged trees and the bound ----

TEST_F(Search, GroupsInsideEachOtherAndALoopingChainEnd) {
  const U16 a = group("A", root_);
  const U16 b = group("B", a);
  const U16 w = wp("W");
  link(b, w);
  // B holds A (a cycle), and B's body runs back into itself.
  const U16 body = slot(b).header.u16FirstBodyIndex;
  slot(body).body.u16Item[5] = a;
  slot(body).body.u16NextIndex = body;
  // The root is linked below A.
  slot(slot(a).header.u16FirstBodyIndex).body.u16Item[6] = root_;
  by_name("");
  EXPECT_EQ(hits(), (std::vector<Hit>{{a, root_, kNone}, {b, a, root_}, {w, b, a}, {a, b, a}, {root_, a, root_}}));
}

TEST_F(Search, RandomDamagedTreesEndWithValidEntries) {
  for (U32 seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    group_tree::TreeGen gen(seed);
    gen.build(30, 80, 6, 4);
    gen.damage(25);
    by_name("");
    EXPECT_LE(g::s_u16ListCount, g::kListMax);
    for (const Hit& h : hits()) {
      // Every entry an item that exists, met in a group or a route.
      EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(h.id) != FALSE) << h;
      if (NAV_ITEM_bIsGroup(h.id)) {
        EXPECT_NE(g::pGroupHeader(h.id), nullptr) << h;
      }
      EXPECT_TRUE(g::pGroupHeader(h.parent) != nullptr || NAV_ITEM_bIsRoute(h.parent)) << h;
    }
    T_NAV_GROUP_vExitSearch();
    clear_all();
    T_NAV_GROUP_DATA_vResetForTests();
    root_ = start();
  }
}

TEST_F(Search, TheListEndsAtThirtyOneHundredResults) {
  // Ten groups each holding the same 100 waypoints, then 45 routes of 50
  // points: 1010 + 2295 entries in all.
  std::vector<U16> w;
  for (int i = 0; i < 100; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "W%d", i);
    w.push_back(wp(name));
  }
  std::vector<U16> groups;
  for (int k = 0; k < 10; ++k) {
    char name[12];
    std::snprintf(name, sizeof name, "G%d", k);
    groups.push_back(group(name, root_));
    for (U16 id : w) link(groups.back(), id);
  }
  std::vector<U16> routes;
  for (int r = 0; r < 45; ++r) {
    char name[12];
    std::snprintf(name, sizeof name, "R%d", r);
    ROUTE rec = nav_tables::make_route(false, nav_tables::kNow, name, {});
    for (int p = 0; p < 50; ++p) rec.anWaypoint[p] = w[(r + p) % 100];
    ROUTE_vSetCount(rec, 50);
    const U16 index = T_NAV_nAddRoute(&rec);
    ASSERT_NE(index, kNone);
    routes.push_back(NAV_ITEM_uidRoute(index));
    link(root_, routes.back());
  }
  by_name("");
  ASSERT_EQ(g::s_u16ListCount, 3100);
  EXPECT_EQ(g::s_u16SearchResultListCount, 3100);
  // The groups with their waypoints, 40 routes with their points, and the
  // 41st route with its first 49.
  EXPECT_EQ(g::s_u16ListIDs[0], groups[0]);
  EXPECT_EQ(g::s_u16ListIDs[1009], w[99]);
  EXPECT_EQ(g::s_u16ListIDs[1010], routes[0]);
  EXPECT_EQ(g::s_u16ListIDs[1011], w[0]);
  EXPECT_EQ(g::s_u16ListIDs[1010 + 40 * 51], routes[40]);
  EXPECT_EQ(g::s_u16ListIDs[3099], w[(40 + 48) % 100]);
  EXPECT_EQ(g::s_u16CurrentParentID[3099], routes[40]);
  EXPECT_EQ(g::s_u16CurrentGrandParentID[3099], root_);
}

// ---- Jump To ----

TEST_F(Search, JumpToOpensTheContainerTheResultWasFoundIn) {
  seed();
  by_name("ABBEY");
  ASSERT_EQ(hits(), only({abbey_}, everything()));
  T_NAV_GROUP_vExitSearch();
  struct Case {
    U16 at;
    U16 container;
    std::vector<std::string> path;
  };
  for (const Case& c :
       {Case{0, crab_, {"", "Crab"}}, Case{1, sub_, {"", "Crab", "Sub"}}, Case{2, reef_, {"", "Reef"}}}) {
    SCOPED_TRACE(c.at);
    by_name("ABBEY");
    highlight_result(c.at);
    T_NAV_GROUP_vSearchJumpTo();
    EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
    EXPECT_EQ(g::s_u16CurrentGroupID, c.container);
    EXPECT_EQ(g::u16HighlightedId(), abbey_);
    EXPECT_EQ(g::s_u16SearchResultListCount, 0);
    EXPECT_EQ(g::s_u16HighLightSearchResultListIndex, 0);
    EXPECT_EQ(path().size(), c.path.size());
    for (size_t i = 1; i < c.path.size() && i < path().size(); ++i) EXPECT_EQ(path()[i], c.path[i]);
  }
  // In the route, LEFT goes up to the group that holds it.
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
  EXPECT_EQ(g::u16HighlightedId(), reef_);
}

TEST_F(Search, JumpToAResultThatHasGoneOpensNothing) {
  seed();
  by_name("lab2");
  ASSERT_EQ(ids(), std::vector<U16>{lab2_});
  T_NAV_pWaypointTable()[lab2_].u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_FREE, FALSE, FALSE);
  T_NAV_GROUP_vSearchJumpTo();
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_NE(g::s_u16CurrentGroupID, crab_);
}

// ---- Delete ----

TEST_F(Search, DeleteAsksForConfirmation) {
  seed();
  by_name("lab2");
  const U32 before = T_MESSAGEBOX_u32CountConf();
  T_NAV_GROUP_vSearchDeleteEX();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), before + 1);
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, T_NAV_GROUP_vSearchDelete);
  // "Yes" through the relay, from the message-box task.
  std::thread([] { T_NAV_GROUP_vNavConfYes(); }).join();
  EXPECT_FALSE(holds(crab_, lab2_));
  EXPECT_TRUE(ids().empty());
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  T_MESSAGEBOX_vRemoveAllMatching(g::pcPhrase(&Are_you_sure_to_delete));
}

TEST_F(Search, DeleteOfANavigatedWaypointIsRefusedThroughAGroupAndDoneThroughARoute) {
  seed();
  ROUTE* navigated = T_NAV_pGetCurrentRoute();
  *navigated = nav_tables::make_route(false, nav_tables::kNow, "Nav", {kNone, abbey_});
  by_name("ABBEY");
  ASSERT_EQ(hits(), only({abbey_}, everything()));
  // Found through "Crab": refused, but it leaves the list.
  highlight_result(0);
  clear_signals();
  T_NAV_GROUP_vSearchDelete();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  const std::vector<std::string> alarms = drain_alarms();
  EXPECT_NE(std::find(alarms.begin(), alarms.end(), "Waypoint cannot be deleted because it is used in a route"),
            alarms.end());
  EXPECT_TRUE(holds(crab_, abbey_));
  EXPECT_EQ(hits(), (std::vector<Hit>{{abbey_, sub_, crab_}, {abbey_, reef_, root_}}));
  EXPECT_EQ(g::s_u16SearchResultListCount, 2);
  // The path follows the new first result: Crab/Sub.
  EXPECT_EQ(path(), (std::vector<std::string>{path()[0], "Crab", "Sub"}));
  // Found through the route: unlinked from it without the check.
  highlight_result(1);
  EXPECT_EQ(path(), (std::vector<std::string>{path()[0], "Reef"}));
  clear_signals();
  T_NAV_GROUP_vSearchDelete();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  const ROUTE* reef = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(reef_));
  ASSERT_EQ(ROUTE_nCount(*reef), 1u);
  EXPECT_EQ(reef->anWaypoint[0], far_);
  EXPECT_EQ(hits(), (std::vector<Hit>{{abbey_, sub_, crab_}}));
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
  EXPECT_EQ(g::s_u16HighLightSearchResultListIndex, 0);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 0);
  EXPECT_EQ(g::s_u16ShowItemsCount, 1);
  EXPECT_EQ(path(), (std::vector<std::string>{path()[0], "Crab", "Sub"}));
  // A waypoint nobody navigates is unlinked from its group.
  *navigated = nav_tables::make_route(false, nav_tables::kNow, "Nav", {});
  T_NAV_GROUP_vSearchDelete();
  EXPECT_FALSE(holds(sub_, abbey_));
  EXPECT_TRUE(hits().empty());
  EXPECT_EQ(g::s_u16ShowItemsCount, 0);
  for (U16 id : g::s_u16ShowItemIDs) EXPECT_EQ(id, kNone);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_SEARCH);
}

TEST_F(Search, DeleteOnAPageBelowTheFirstTakesTheHighlightedEntry) {
  seed();
  by_name("");
  // Row 2 of the second page: position 8, "Far" in the route.
  highlight_result(8);
  ASSERT_EQ(g::u16HighlightedId(), far_);
  T_NAV_GROUP_vSearchDelete();
  std::vector<Hit> left = everything();
  left.erase(left.begin() + 8);
  EXPECT_EQ(hits(), left);
  const ROUTE* reef = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(reef_));
  EXPECT_EQ(ROUTE_nCount(*reef), 1u);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 0);
  EXPECT_EQ(g::s_u16ShowItemIDs[0], crab_);
}

// ---- Leaving ----

TEST_F(Search, TheWaysOutReturnToTheRoot) {
  seed();
  struct Way {
    const char* name;
    std::function<void()> press;
  };
  const std::vector<Way> ways = {
      {"EXIT on the low bar",
       [] {
         g::s_InputState = STATE_OPTIONS_MENU;
         key(KEY_BIT_EXIT);
       }},
      {"right on the Done bar",
       [] {
         g::s_InputState = STATE_OPTIONS_MENU;
         EXPECT_TRUE(good(right()));
       }},
      {"MARK", [] { key(KEY_BIT_MARK); }},
      {"a refresh of the list", [] { T_NAV_GROUP_vRefreshDirectory(); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    SEARCHBYMODE r{};
    r.u8Icon = BASS_ICON;
    run(SEARCHBY_ICON, r);
    highlight_result(0);
    ASSERT_EQ(path().size(), 3u);
    ASSERT_EQ(g::s_SearchbyFlag, SEARCHBY_NAME);
    g::s_SearchbyFlag = SEARCHBY_ICON;
    w.press();
    EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
    EXPECT_EQ(g::s_u16CurrentGroupID, root_);
    EXPECT_EQ(g::s_SearchbyFlag, SEARCHBY_NAME);
    EXPECT_EQ(g::s_u16SearchResultListCount, 0);
    EXPECT_EQ(g::s_u16CurrentGroupPathDepth, 1);
    for (U16 i = 1; i < g::kPathRows; ++i) EXPECT_STREQ(g::s_strGroupPath[i], "");
    EXPECT_STREQ(g::s_strLowSelectionBarText, "Options");
  }
}

TEST_F(Search, KeysMoveTheResultIndexAndThePathFollows) {
  seed();
  by_name("");
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(g::s_u16HighLightSearchResultListIndex, 1);
  EXPECT_EQ(g::u16HighlightedId(), abbey_);
  EXPECT_EQ(path(), (std::vector<std::string>{path()[0], "Crab"}));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(good(down()));
  EXPECT_EQ(g::u16HighlightedId(), abbey_);
  EXPECT_EQ(path(), (std::vector<std::string>{path()[0], "Crab", "Sub"}));
  // Jump from the moved highlight: the container of that occurrence.
  T_NAV_GROUP_vSearchJumpTo();
  EXPECT_EQ(g::s_u16CurrentGroupID, sub_);
  EXPECT_EQ(g::u16HighlightedId(), abbey_);
}

}  // namespace
}  // namespace search_test
