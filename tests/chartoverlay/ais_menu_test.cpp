// The AIS menu: nothing in "Accessories" before the first AIS sentence, then
// "AIS" with its five items in order, registered again in place by a second
// call; the course line slider's end texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chartoverlay/t_nav_ais_menu.h"
#include "graphics/g_truetype.h"
#include "nav/t_nav_small.h"
#include "support/chartoverlay_hook_double.h"
#include "vector_menus_env.h"

namespace aism_test {

using vector_menus_test::english;
using vector_menus_test::fcc;
using vector_menus_test::find;
using vector_menus_test::Line;
using vector_menus_test::lines;
using vector_menus_test::pump;
using vector_menus_test::set_u32;
using vector_menus_test::titles;
using vector_menus_test::VectorMenusTest;

// Kept at namespace scope because the lambda that counts into it captures nothing. It outlives
// each fixture, so SetUp() sets it back to zero.
int g_nearestTargetCalls = 0;

// Gives each test an "Accessories" tab with the AIS registration state reset and the
// nearest-target hook replaced by a counter. The helpers pump before they read, so a test can call
// T_NAV_vSetupAISMenuItems() and then look at the menu directly.
class AisMenuTest : public VectorMenusTest {
 protected:
  void SetUp() override {
    VectorMenusTest::SetUp();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    g_nearestTargetCalls = 0;
    overlay_.table.T_CHART_INFO_vAddNearestTargetVessel = [] { ++g_nearestTargetCalls; };
    overlay_.install();
    U_MENU_bRegisterTab(&UI_Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
    pump();
    // Availability must start as FALSE whatever ran earlier in the process; the first test depends
    // on it.
    T_NAV_vResetAISMenuForTests();
  }
  void TearDown() override {
    // The AIS state is reset while the hook double and the base environment are still in place;
    // they are taken down after it.
    T_NAV_vResetAISMenuForTests();
    overlay_.uninstall();
    VectorMenusTest::TearDown();
    G_TRUETYPE_vResetForTests();
  }
  static std::vector<Line> accessories() {
    pump();
    return lines(g_menu.mainMenuTabs[ACCESSORY_TAB_PRIORITY].pFirstItem);
  }
  static std::vector<Line> ais() {
    pump();
    return sub(&AIS);
  }
  // The course line slider's text at a value of "STCL".
  static std::string course_line_text(U32 value) {
    // Stored before ais() pumps and before the display strings are rebuilt, so the text read below
    // belongs to this value.
    set_u32(FOURCC("STCL"), value);
    const auto line = find(ais(), &Target_Course_Line);
    EXPECT_TRUE(line.has_value());
    // ASSERT_TRUE cannot be used in a function that returns a value. The empty string returned
    // here also fails every caller's check.
    if (!line.has_value()) return {};
    auto* entry = const_cast<MENU_ITEM*>(line->entry);
    T_MENU_vUpdateDisplayStrings(entry, TRUE);
    return entry->value_string;
  }
  // The five items and their place.
  static void expect_items() {
    const auto lines = ais();
    // Comparing the whole list checks order and count together: an extra, missing or swapped item
    // fails here.
    EXPECT_EQ(titles(lines),
              (std::vector<MENU_TITLE>{&Track_Target, &CPA_Limits, &Target_List, &Target_Course_Line, &MMSI_Label}));
    const struct {
      MENU_TITLE t;
      MENU_PRIORITY p;
      MENU_CONTROL c;
      const char* id;
    } rows[] = {{&Track_Target, MENU_AIS_TRACK_OPTION, M_SELECTION_BOX, "SAIS"},
                {&CPA_Limits, MENU_AIS_CPA_LIMIT, M_ACTION, ""},
                {&Target_List, MENU_AIS_TARGET_LIST, M_ACTION, ""},
                {&Target_Course_Line, MENU_AIS_COURSE_LINE, M_SLIDER, "STCL"},
                {&MMSI_Label, MENU_AIS_LABEL_OPTION, M_SELECTION_BOX, "SLBL"}};
    for (const auto& r : rows) {
      const auto l = find(lines, r.t);
      // A failed assertion leaves only this helper, not the calling test. It also guards the
      // unchecked find() dereferences after the loop, whose titles are all in rows.
      ASSERT_TRUE(l.has_value()) << english(r.t);
      EXPECT_EQ(l->priority, r.p) << english(r.t);
      EXPECT_EQ(l->control, r.c) << english(r.t);
      EXPECT_EQ(l->level, M_BASIC) << english(r.t);
      // The two action rows have an empty id, so their item code is not compared.
      if (r.id[0] != '\0') {
        EXPECT_EQ(fcc(l->item), r.id) << english(r.t);
      }
    }
    EXPECT_EQ(find(lines, &CPA_Limits)->entry->parameters.action.pt2Function, &T_NAV_vAisCPALimit);
    EXPECT_EQ(find(lines, &Target_List)->entry->parameters.action.pt2Function, &T_NAV_vAisTargetList);
    EXPECT_EQ(find(lines, &CPA_Limits)->entry->parameters.action.confirm, FALSE);
    const M_SELECTION_BOX_PARAMETERS& label = find(lines, &MMSI_Label)->entry->parameters.selector;
    // Must hold before entries 0 and 1 are read below.
    ASSERT_EQ(label.numberSelections, 2u);
    EXPECT_EQ(english(label.pSelectionList[0]), "Hidden");
    EXPECT_EQ(english(label.pSelectionList[1]), "Visible");
    EXPECT_EQ(label.pSelectionValueArray[1], 1u);
  }

  test_support::ChartoverlayHookDouble overlay_;
};

TEST_F(AisMenuTest, BeforeAnyAisDataThereIsNoAisMenu) {
  EXPECT_EQ(T_NAV_bIsAISAvailable(), FALSE);
  EXPECT_FALSE(find(accessories(), &AIS).has_value());
  EXPECT_TRUE(ais().empty());
  EXPECT_EQ(g_nearestTargetCalls, 0);
}

TEST_F(AisMenuTest, TheFirstCallRegistersTheFiveItemsInOrderAndASecondOneInPlace) {
  T_NAV_vSetupAISMenuItems();
  EXPECT_EQ(T_NAV_bIsAISAvailable(), TRUE);
  const auto entry = find(accessories(), &AIS);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->priority, MENU_AIS);
  EXPECT_EQ(entry->control, M_SUB_MENU);
  expect_items();
  EXPECT_EQ(g_nearestTargetCalls, 1);

  T_NAV_vSetupAISMenuItems();
  EXPECT_EQ(T_NAV_bIsAISAvailable(), TRUE);
  expect_items();
  const auto tab = accessories();
  // find() would be satisfied by a duplicate, so the entries are counted: two calls must still
  // leave one.
  EXPECT_EQ(std::count_if(tab.begin(), tab.end(), [](const Line& l) { return l.title == &AIS; }), 1);
  // The hook runs on each setup call, so the count goes from 1 to 2 although the menu keeps its
  // single entry.
  EXPECT_EQ(g_nearestTargetCalls, 2);
}

TEST_F(AisMenuTest, TheCourseLineShowsOffAtZeroAndSixtyMinutesAtItsMaximum) {
  T_NAV_vSetupAISMenuItems();
  EXPECT_EQ(course_line_text(0), "Off");
  // The value is in seconds: 3600 / 60 gives 60 minutes, shown as "60:00".
  EXPECT_EQ(course_line_text(3600), "60:00");
  // One step inside either end shows the value, not the end's text.
  for (U32 inside : {10u, 1800u, 3590u}) {
    const std::string text = course_line_text(inside);
    EXPECT_NE(text, "Off") << inside;
    EXPECT_NE(text, "60:00") << inside;
    // An empty text would pass both inequality checks above, so it is ruled out separately.
    EXPECT_FALSE(text.empty()) << inside;
  }
}

}  // namespace aism_test
