// The chart selection task without its thread: the tests start it
// (T_CHART_SELECT_vInit), open its lists the way the menu task does, hand it
// key messages, read what it wrote to the database and what it posted to the
// view and keyboard tasks' mailboxes (which nobody serves here), and draw its
// layer into an 800 x 480 page. The lakes and layers come from lists of the
// test's own put in place of the chart layer list's.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/images.h"
#include "board/png_write.h"
#include "chart/t_chart_select.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "support/database_env.h"
#include "support/hook_double.h"
#include "support/language_env.h"
#include "support/log_capture.h"
#include "support/screen_page.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/u_active_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// Named: the test program is built in unity files.
namespace chart_select_test {

// index is the value a pick writes to the database and the value the task compares with the
// current pick. It need not match the layer's position in its lake.
struct FakeLayer {
  U32 index;  // in the chart layer list
  std::string descriptor;
};
// The group number is the lake's position in lakes_in_list(), so reordering the vector changes
// which 'CLGB' or 'CLGO' value selects a lake.
struct FakeLake {
  std::string name;
  std::vector<FakeLayer> layers;
};

// The lists the task reads, one lake per group.
std::vector<FakeLake>& lakes_in_list() {
  // CHART_SELECT_LISTS holds plain function pointers, which can carry no state of their own. The
  // fakes therefore share this one vector, and SetUp and TearDown empty it so that no lake reaches
  // the next test.
  static std::vector<FakeLake> v;
  return v;
}
// While set, fake_layers returns FALSE before it writes anything, so the task's array stays just
// as the task prepared it.
bool g_fill_fails = false;

U32 fake_groups() { return static_cast<U32>(lakes_in_list().size()); }
// A lake without layers has no name here, the same answer as for a group past the end. The pointer
// leads into the string held by the list, so it dies when a test replaces the lakes.
char* fake_name(U32 g) {
  auto& v = lakes_in_list();
  return g < v.size() && !v[g].layers.empty() ? v[g].name.data() : nullptr;
}
U32 fake_number(U32 g) {
  auto& v = lakes_in_list();
  return g < v.size() ? static_cast<U32>(v[g].layers.size()) : 0;
}
// Writes at most n entries and at most as many as the lake has. An unknown group leaves the array
// alone yet returns TRUE, so FALSE stands for the forced failure alone.
BOOLEAN fake_layers(LAYERINFONODE* p, U32 g, U32 n) {
  if (g_fill_fails) return FALSE;
  auto& v = lakes_in_list();
  if (g >= v.size()) return TRUE;
  for (U32 i = 0; i < n && i < v[g].layers.size(); ++i) {
    p[i].u32Index = v[g].layers[i].index;
    p[i].s32GroupIndex = static_cast<S32>(g);
    // The limits of 31, 7 and 63 characters cap the text put in each field. Under language 0 the
    // fields read back as plain C strings, which the EXPECT_STREQ checks on the layer array depend
    // on.
    U_WSTRING_vAscii2Unicode(p[i].cLakeName, v[g].name.c_str(), 31, FALSE);
    U_WSTRING_vAscii2Unicode(p[i].cLayerName, "2D", 7, FALSE);
    U_WSTRING_vAscii2Unicode(p[i].cLayerDescriptor, v[g].layers[i].descriptor.c_str(), 63, FALSE);
  }
  return TRUE;
}
const CHART_SELECT_LISTS kFakeLists = {
    .groups = fake_groups,
    .lakeName = fake_name,
    .numberLayers = fake_number,
    .getLayers = fake_layers,
};

// A lake of `layers` layers whose indexes start at `first`.
FakeLake lake(const std::string& name, U32 first, U32 layers) {
  FakeLake l{name, {}};
  // For example, lake("Lake 1", 10, 2) holds index 10 as "Layer 10" and index 11 as "Layer 11".
  for (U32 i = 0; i < layers; ++i) l.layers.push_back({first + i, "Layer " + std::to_string(first + i)});
  return l;
}
// Indexes start at ten times the group, so a written pick shows both lake and row: with three
// layers each, 11 is the second layer of "Lake 1". More than ten layers per lake would make the
// indexes overlap.
std::vector<FakeLake> lakes(U32 count, U32 layers = 2) {
  std::vector<FakeLake> v;
  for (U32 g = 0; g < count; ++g) v.push_back(lake("Lake " + std::to_string(g), 10 * g, layers));
  return v;
}

// The start value 0x7EAD survives when the item does not exist, so a test can tell "never written"
// from a written 0 or -1.
S32 fetch_s32(const char* id, S32 absent = 0x7EAD) {
  S32 v = absent;
  H_DATABASE_bFetchS32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v, nullptr, nullptr);
  return v;
}

// One registration or unregistration as the view task would have received it. The defaulted
// comparison lets a whole vector be checked at once, order included.
struct Layer {
  LAYER_ID layer;
  bool registered;
  bool operator==(const Layer&) const = default;
};

// Runs the task's code on the test's own thread. Messages move only when a helper pumps them:
// pump() serves the task's mailbox, and pump_out() collects what it posted to the other two. A
// check made before pumping would see old values.
class ChartSelect : public ::testing::Test {
 public:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::Virtual);
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_CHART_SELECT, SEMA_MBOX_MAPPICKER);
    language_env::set_language(0);
    // These two items hold the mailbox numbers of the view and keyboard tasks. With them in the
    // database the task's registrations end up in M_VIEW and M_KEYB, where pump_out() picks them
    // up.
    for (const auto& [id, mbox] : {std::pair{"TVUE", M_VIEW}, {"TKBD", M_KEYB}}) {
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), mbox, P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES);
    }
    // g_menu is a global shared with other tests in the program, so the three fields changed here
    // are kept and put back in TearDown.
    saved_menu_ = {g_menu.activeMenuItemIndex, g_menu.topMenuItem, static_cast<S32>(g_menu.minMenuWidth)};
    menu_row(0);
    // The row counts and the drawing positions depend on the menu's state. The drawing tests
    // expect the base list's left edge at x 500 beside a menu of this width.
    g_menu.minMenuWidth = 199;
    lakes_in_list().clear();
    g_fill_fails = false;
    // State is reset and the fake lists are in place before the task starts. The pump after the
    // start serves the notices that it caused, and clear() then drops any resulting posts, so a
    // test begins with empty records.
    T_CHART_SELECT_vResetState();
    T_CHART_SELECT_vSetListsForTests(&kFakeLists);
    T_CHART_SELECT_vInit();
    pump();
    clear();
  }
  void TearDown() override {
    T_CHART_SELECT_vResetState();
    T_CHART_SELECT_vSetListsForTests(nullptr);
    lakes_in_list().clear();
    g_fill_fails = false;
    g_menu.activeMenuItemIndex = saved_menu_[0];
    g_menu.topMenuItem = saved_menu_[1];
    g_menu.minMenuWidth = static_cast<U32>(saved_menu_[2]);
    language_env::set_language(0);
    // Serves what the reset and the language change may have queued for the task, then drains the
    // other two mailboxes, so no message waits for the next test.
    pump();
    clear();
    // A signal left standing by the last key press would satisfy a later test's took_signal check
    // without that test having caused it. Taking the three signals here prevents that.
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
    test_support::took_signal(SEMA_KEYCLICK_BAD);
    test_support::took_signal(SEMA_VIEW_UPDATE);
    test_support::end_virtual_clock();
  }

  // The rows that fit beside the menu depend on the active item counted from the top one. With the
  // top held at 0, m alone decides.
  static void menu_row(S32 m) {
    g_menu.activeMenuItemIndex = m;
    g_menu.topMenuItem = 0;
  }
  // Serves the task's mailbox until it is empty.
  static void pump() {
    // The message goes to the handler as in the task's own loop and is not touched here
    // afterwards. That differs from pump_out(), which stands in for the receiving tasks and dumps
    // the mail itself.
    while (MsgHeader* m = L_MBOX_Receive(M_CHART_SELECT)) {
      T_CHART_SELECT_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
    }
  }
  // An item written by another task, and the task's notice of it.
  static void put(const char (&id)[5], S32 value) {
    // The parameter type char[5] admits four characters and the terminator, so an item name of the
    // wrong length does not compile. On return the task has already handled the notice, and its
    // copies can be checked straight away.
    H_DATABASE_bUpdateValueS32(FOURCC(id), value, P_NORMAL);
    pump();
  }
  void open_base() {
    // The setup is called directly, as from the menu task, and not through a message. Its
    // registrations are in the records when this returns.
    T_CHART_SELECT_vSetupMenuBase();
    pump();
    pump_out();
  }
  void open_overlay(bool express) {
    // express decides which pane the list picks for: TRUE writes 'CLRO', FALSE writes 'CLMO'.
    T_CHART_SELECT_vSetupMenuOverlay(express ? TRUE : FALSE);
    pump();
    pump_out();
  }
  // Hands one key press straight to the handler, bypassing the mailbox. The pump afterwards
  // matters for picks: the handler writes the database item, and the notice of that write brings
  // the task's own copy up to date. The cursor argument counts only for KEY_BIT_CURSOR.
  void key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* k = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    k->key = bit;
    k->state = KEY_DOWN;
    k->count = 1;
    k->cursor = cursor;
    T_CHART_SELECT_vHandleMessage(&k->header);
    pump();
    pump_out();
  }
  void cursor(CURSOR_POSITION c) { key(KEY_BIT_CURSOR, c); }
  // Reads the view and keyboard tasks' mailboxes into the records below.
  void pump_out() {
    // The view mailbox is emptied before the keyboard one, so the records keep the order within a
    // mailbox but say nothing of the order between the two. They add up over calls until clear().
    for (MBOX mbox : {M_VIEW, M_KEYB}) {
      while (MsgHeader* h = L_MBOX_Receive(mbox)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        switch (g->Cmd) {
          case CMD_ID_REGISTER_LAYER: {
            const auto* l = reinterpret_cast<MSG_REGISTER_LAYER*>(h);
            layers.push_back({l->layer, true});
            // Holds the latest registered draw function; an unregistration does not reset it,
            // clear() does.
            draw = l->pDrawFunction;
            break;
          }
          case CMD_ID_UNREGISTER_LAYER:
            layers.push_back({reinterpret_cast<MSG_UNREGISTER_LAYER*>(h)->layer, false});
            break;
          case CMD_ID_REGISTER_FOR_KEYS:
            claims.push_back(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h)->keys);
            break;
          case CMD_ID_UNREGISTER_FOR_KEYS:
            releases.push_back(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h)->keys);
            break;
          default:
            break;
        }
        // The fields wanted were copied above, because h and the typed pointers into it must not
        // be used after this. Messages of other kinds are dumped unrecorded.
        H_MEMORY_vDumpMail(h);
      }
    }
  }
  void clear() {
    // The mailboxes are emptied first; otherwise posts still waiting there would turn up in the
    // records at the next pump_out().
    pump_out();
    layers.clear();
    claims.clear();
    releases.clear();
    draw = nullptr;
  }
  // A null pointer becomes an empty string, so comparisons need no check of their own. The text is
  // read up to the first zero byte, which suits the names of language 0 but not wide text.
  static std::string narrow(const char* p) { return p != nullptr ? std::string(p) : std::string(); }
  static std::string selected_lake() { return s_pSelectedLLItem != nullptr ? narrow(s_pSelectedLLItem->cLakeName) : ""; }
  // Follows the task's own linked list from head to end, so the result also shows the row order
  // and includes the "OFF" row of an overlay list.
  static std::vector<std::string> lake_rows() {
    std::vector<std::string> out;
    for (const CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem) out.push_back(narrow(p->cLakeName));
    return out;
  }

  std::vector<Layer> layers;
  std::vector<U32> claims;
  std::vector<U32> releases;
  DRAW_FUNCTION* draw = nullptr;

 private:
  std::array<S32, 3> saved_menu_{};
};

TEST_F(ChartSelect, StartPublishesTheMailboxAndFollowsThePicksAndGroups) {
  U32 mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(CHART_SELECT_MAILBOX_ITEM, &mbox, nullptr, nullptr));
  EXPECT_EQ(mbox, static_cast<U32>(M_CHART_SELECT));
  test_support::LogCapture log;
  // The six values all differ, so an item stored in the wrong variable would show. The -1 checks
  // that the "off" value passes through as a signed number.
  put("CLGB", 3);
  put("CLMB", 5);
  put("CLGO", 2);
  put("CLMO", 7);
  put("CLRO", -1);
  put("CLGR", 4);
  EXPECT_EQ(s_s32GroupIndexBase.load(), 3);
  EXPECT_EQ(s_s32SelectedIndexBase.load(), 5);
  EXPECT_EQ(s_s32GroupIndexOverlay.load(), 2);
  EXPECT_EQ(s_s32SelectedIndexOverlay.load(), 7);
  EXPECT_EQ(s_s32SelectedIndexOverlayR.load(), -1);
  EXPECT_EQ(s_s32GroupIndexOverlayR.load(), 4);
  EXPECT_TRUE(log.contains("s_s32GroupIndexBase 3"));
}

using ChartSelectDeath = ChartSelect;
// In the threadsafe style the child process runs the test program anew up to this statement, so
// SetUp is repeated there. The item is then taken at P_HIGHEST, the start cannot claim it, and the
// child ends with code 10. The parent reads the reason from the fatal log.
TEST_F(ChartSelectDeath, MailboxHeldByAStrongerOwnerIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        H_DATABASE_bUpdateEverythingU32(CHART_SELECT_MAILBOX_ITEM, 99, P_HIGHEST, D_MAILBOX, nullptr,
                                        DB_NEVER_EXPIRES);
        T_CHART_SELECT_vInit();
      },
      ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the MapPicker Mailbox"), std::string::npos)
      << dir.fatal_log();
}

TEST_F(ChartSelect, BaseListOpensOnTheCurrentGroupAndTakesLayerAndKeys) {
  lakes_in_list() = lakes(3);
  put("CLGB", 1);
  open_base();
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
  EXPECT_EQ(s_bBaseMenuUp.load(), TRUE);
  EXPECT_EQ(s_bOverlayMenuUp.load(), FALSE);
  EXPECT_EQ(s_bLakesReady.load(), TRUE);
  EXPECT_EQ(s_bLayersReady.load(), FALSE);
  EXPECT_EQ(lake_rows(), (std::vector<std::string>{"Lake 0", "Lake 1", "Lake 2"}));
  EXPECT_EQ(s_u32NumGroups, 3U);
  // Lake rows count from 1 while groups count from 0, so group 1 stands on row 2. The window
  // indexes below use the same counting: rows 1 to 3.
  EXPECT_EQ(s_s32LakeListIndex, 2);
  EXPECT_EQ(selected_lake(), "Lake 1");
  EXPECT_EQ(s_u32MaxLakesOnScreen, 3U);
  EXPECT_EQ(s_s32LakeTopIndex, 1);
  EXPECT_EQ(s_s32LakeBottomIndex, 3);
  EXPECT_EQ(layers, (std::vector<Layer>{{NAV_CHART_SELECT_LAYER, true}}));
  EXPECT_EQ(draw, &T_CHART_SELECT_vDrawMasterList);
  // The keys are claimed in two messages that do not overlap: 0x1FFEF leaves out bit 0x10, and the
  // second claim takes just that bit.
  EXPECT_EQ(claims, (std::vector<U32>{0x1FFEF, 0x10}));
}

// No group with a name: nothing to show, the lists stay closed.
TEST_F(ChartSelect, NoNamedLakeOpensNothing) {
  // The overlay pass matters because that list normally has an "OFF" row of its own: with no lake
  // to offer, "OFF" alone does not open it.
  for (bool base : {true, false}) {
    SCOPED_TRACE(base);
    lakes_in_list().clear();
    if (base) {
      open_base();
    } else {
      open_overlay(false);
    }
    EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), FALSE);
    EXPECT_EQ(s_bLakesReady.load(), FALSE);
    EXPECT_TRUE(layers.empty());
    EXPECT_TRUE(claims.empty());
  }
}

// The visible lake rows of the base list: (438 - 54 m) / 40, and
// (406 - 54 m) / 40 when more lakes than that (at least one row, however low
// the menu row); the layer rows of a lone lake likewise from 430 and 406.
TEST_F(ChartSelect, BaseRowsFollowTheMenuRowAtTheirBounds) {
  struct Case {
    S32 m;
    U32 lakes;
    U32 rows;
  };
  // For m = 1, (438 - 54) / 40 is 9, so nine lakes fit; ten do not, and (406 - 54) / 40 leaves 8.
  // For m = 0 both divisions give 10, so the footer costs no row. For m = 2 the limits are 8 and
  // 7. For m = 9 the result is negative and is raised to 1.
  for (const Case& c : {Case{1, 8, 8}, Case{1, 9, 9}, Case{1, 10, 8}, Case{0, 10, 10}, Case{0, 11, 10},
                        Case{2, 8, 8}, Case{2, 9, 7},
                        Case{9, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " lakes " << c.lakes);
    menu_row(c.m);
    lakes_in_list() = lakes(c.lakes);
    open_base();
    EXPECT_EQ(s_u32MaxLakesOnScreen, c.rows);
    EXPECT_EQ(s_s32LakeBottomIndex, static_cast<S32>(c.rows));
  }
  struct LayerCase {
    S32 m;
    U32 layers;
    U32 rows;
  };
  // (430 - 54) / 40 is 9, so nine layers fit, and ten drop to (406 - 54) / 40 = 8. Layer rows
  // count from 0, so the bottom index is one less than the row count, unlike that of the lakes.
  for (const LayerCase& c : {LayerCase{1, 8, 8}, LayerCase{1, 9, 9}, LayerCase{1, 10, 8}}) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " layers " << c.layers);
    menu_row(c.m);
    lakes_in_list() = {lake("Alone", 0, c.layers)};
    open_base();
    EXPECT_EQ(s_bLayersReady.load(), TRUE);
    EXPECT_EQ(s_u32NumLayers, c.layers);
    EXPECT_EQ(s_u32MaxLayersOnScreen, c.rows);
    EXPECT_EQ(s_s32LayerBottomIndex, static_cast<S32>(c.rows) - 1);
  }
}

TEST_F(ChartSelect, NorthOnLakeRowOneWrapsToTheLast) {
  lakes_in_list() = lakes(12);
  put("CLGO", -1);
  open_overlay(false);  // "OFF" and twelve lakes, ten rows shown
  ASSERT_EQ(s_u32NumGroups, 13U);
  ASSERT_EQ(s_u32MaxLakesOnScreen, 10U);
  ASSERT_EQ(s_s32LakeListIndex, 1);
  cursor(CURSOR_NORTH);
  EXPECT_EQ(s_s32LakeListIndex, 13);
  EXPECT_EQ(selected_lake(), "Lake 11");
  // Ten rows ending at row 13 start at 13 - 10 + 1 = 4.
  EXPECT_EQ(s_s32LakeTopIndex, 4);
  EXPECT_EQ(s_s32LakeBottomIndex, 13);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(test_support::took_signal(SEMA_VIEW_UPDATE));
  // Row 12 was already visible in the window 4 to 13, yet the window moves too: the selection
  // stays at its bottom, giving 12 - 10 + 1 = 3.
  cursor(CURSOR_NORTH);
  EXPECT_EQ(s_s32LakeListIndex, 12);
  EXPECT_EQ(s_s32LakeTopIndex, 3);
  // The first step goes to row 13, the second wraps to row 1 and brings the window back to rows 1
  // to 10.
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(s_s32LakeListIndex, 1);
  EXPECT_EQ(selected_lake(), "OFF");
  EXPECT_EQ(s_s32LakeTopIndex, 1);
  EXPECT_EQ(s_s32LakeBottomIndex, 10);
}

TEST_F(ChartSelect, SouthOnTheLastLayerWrapsToZero) {
  lakes_in_list() = lakes(2, 3);
  open_base();
  ASSERT_EQ(selected_lake(), "Lake 0");
  // East on a lake opens its layer list, and from here north and south move the layer selection
  // instead of the lake selection.
  cursor(CURSOR_EAST);
  ASSERT_EQ(s_bLayersReady.load(), TRUE);
  ASSERT_EQ(s_u32NumLayers, 3U);
  EXPECT_EQ(s_s32LayerIndex, 0);
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(s_s32LayerIndex, 2);
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(s_s32LayerIndex, 0);
  cursor(CURSOR_NORTH);
  EXPECT_EQ(s_s32LayerIndex, 2);
  EXPECT_EQ(s_s32LayerTopIndex, 0);
  EXPECT_EQ(s_s32LayerBottomIndex, 2);
  // The lake list's selection did not move.
  EXPECT_EQ(s_s32LakeListIndex, 1);
}

TEST_F(ChartSelect, PickingABaseLayerWritesClmbSetsTheManualFlagAndKeepsTheListOpen) {
  lakes_in_list() = lakes(2, 3);
  open_base();
  cursor(CURSOR_SOUTH);
  ASSERT_EQ(selected_lake(), "Lake 1");
  cursor(CURSOR_EAST);
  cursor(CURSOR_SOUTH);
  // Opening the list and moving down have clicked already. Taking that signal makes the next check
  // prove the click of the pick itself.
  test_support::took_signal(SEMA_KEYCLICK_GOOD);
  cursor(CURSOR_EAST);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  // "Lake 1" holds the indexes 10, 11 and 12, and the selection stands on its second row, so 11 is
  // written.
  EXPECT_EQ(fetch_s32("CLMB"), 11);
  EXPECT_EQ(s_s32SelectedIndexBase.load(), 11);
  // The test never wrote 'CLGB', so this group comes from the pick.
  EXPECT_EQ(s_s32GroupIndexBase.load(), 1);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_BASE), TRUE);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_OVERLAY), FALSE);
  EXPECT_EQ(s_bLayersReady.load(), TRUE);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
  EXPECT_TRUE(releases.empty());
  // Opened again, the layer list stands on the pick.
  cursor(CURSOR_WEST);
  // The list is built afresh, and its selection is found by looking for the current pick: index 11
  // is row 1 counted from 0.
  cursor(CURSOR_EAST);
  EXPECT_EQ(s_s32LayerIndex, 1);
}

// Each overlay list picks for its own pane: 'CLMO' from the main menu,
// 'CLRO' from the express menu.
TEST_F(ChartSelect, OffLakeTurnsThePanesOverlayOff) {
  struct Case {
    bool express;
    const char* written;
    const char* untouched;
    U32 manual;
  };
  for (const Case& c : {Case{false, "CLMO", "CLRO", CHART_SELECT_OVERLAY},
                        Case{true, "CLRO", "CLMO", CHART_SELECT_OVERLAY_RIGHT}}) {
    SCOPED_TRACE(c.written);
    // Clears the manual flags and the open list of the previous pass; the puts that follow give
    // both picks known values other than -1 again.
    T_CHART_SELECT_vResetState();
    lakes_in_list() = lakes(2);
    put("CLMO", 4);
    put("CLRO", 5);
    put("CLGO", -1);
    open_overlay(c.express);
    ASSERT_EQ(lake_rows(), (std::vector<std::string>{"OFF", "Lake 0", "Lake 1"}));
    // The "OFF" row carries group -1, which is why 'CLGO' at -1 makes the list open on row 1.
    ASSERT_EQ(s_pLakeListHead->s32Grouping, -1);
    ASSERT_EQ(s_s32LakeListIndex, 1);
    cursor(CURSOR_EAST);
    EXPECT_EQ(fetch_s32(c.written), -1);
    EXPECT_EQ(fetch_s32(c.untouched), std::string(c.untouched) == "CLMO" ? 4 : 5);
    EXPECT_EQ(T_CHART_SELECT_bIsManual(c.manual), TRUE);
    EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_BASE), FALSE);
    // No layer list opens for "OFF"; the lake list stays.
    EXPECT_EQ(s_bLayersReady.load(), FALSE);
    EXPECT_EQ(s_pAvailableLayers, nullptr);
    EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
    EXPECT_TRUE(releases.empty());
  }
}

// The express menu closes once its action has run ('CMNU' becomes NO_MENU):
// the overlay list it opened still picks for the right pane.
TEST_F(ChartSelect, ExpressOverlayListPicksAfterTheExpressMenuCloses) {
  // The base fixture loads no fonts, and the list widths are measured text, so the tests that
  // check widths load them first.
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  lakes_in_list() = {FakeLake{"A", {{0, "2D"}}}, FakeLake{"B", {{1, "2D"}, {2, "A rather long layer name here"}}}};
  open_overlay(true);
  put("CMNU", NO_MENU);
  // The flag reports the list closed, but its rows and selection remain, and the key messages
  // below still act on them.
  ASSERT_EQ(T_CHART_SELECT_bIsLayerListUp(), FALSE);
  ASSERT_EQ(selected_lake(), "A");  // group 0, the overlay group
  cursor(CURSOR_SOUTH);
  ASSERT_EQ(selected_lake(), "B");
  cursor(CURSOR_EAST);
  ASSERT_EQ(s_u32NumLayers, 2U);
  EXPECT_GT(s_u32ActualLayerMenuWidth, 176U);
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_EAST);
  // Index 2 is the second layer of "B". The main menu's item was never written in this test, so it
  // still reads as absent.
  EXPECT_EQ(fetch_s32("CLRO"), 2);
  EXPECT_EQ(fetch_s32("CLMO"), 0x7EAD);
  EXPECT_EQ(s_s32GroupIndexOverlayR.load(), 1);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_OVERLAY_RIGHT), TRUE);
}

TEST_F(ChartSelect, OneLakeOverlayListStartsWithAnOffRowOfIndexMinusOne) {
  lakes_in_list() = {FakeLake{"Alone", {{4, "2D Map"}, {5, "Aerial"}}}};
  put("CLMO", 5);
  open_overlay(false);
  // The lone lake counts as one group: "OFF" is a row of the layer list here, not a lake row, and
  // the layer list opens at once without an east key.
  ASSERT_EQ(s_u32NumGroups, 1U);
  ASSERT_EQ(s_bLayersReady.load(), TRUE);
  ASSERT_EQ(s_u32NumLayers, 3U);
  EXPECT_EQ(s_pLakeListHead->u32NumLayers, 3U);
  const LAYERINFONODE* l = s_pAvailableLayers;
  // The field is unsigned, so -1 is stored as the largest U32; written to 'CLMO' as a signed
  // number it is -1 again.
  EXPECT_EQ(l[0].u32Index, static_cast<U32>(-1));
  EXPECT_EQ(l[0].s32GroupIndex, -1);
  EXPECT_STREQ(l[0].cLayerDescriptor, "OFF");
  EXPECT_STREQ(l[0].cLakeName, "OFF");
  EXPECT_STREQ(l[0].cLayerName, "OFF");
  EXPECT_EQ(l[1].u32Index, 4U);
  EXPECT_STREQ(l[1].cLayerDescriptor, "2D Map");
  EXPECT_EQ(l[2].u32Index, 5U);
  EXPECT_STREQ(l[2].cLakeName, "Alone");
  EXPECT_EQ(s_u32MaxLayersOnScreen, 3U);
  // The selection stands on the current pick.
  EXPECT_EQ(s_s32LayerIndex, 2);
  cursor(CURSOR_SOUTH);
  // From the last of three rows, south wraps to row 0, which is "OFF".
  EXPECT_EQ(s_s32LayerIndex, 0);
  cursor(CURSOR_EAST);
  EXPECT_EQ(fetch_s32("CLMO"), -1);
  EXPECT_EQ(s_s32GroupIndexOverlay.load(), -1);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_OVERLAY), TRUE);
  // With one lake, west closes both lists.
  clear();
  cursor(CURSOR_WEST);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), FALSE);
  EXPECT_EQ(releases, (std::vector<U32>{0x1FFFE}));
  EXPECT_EQ(layers, (std::vector<Layer>{{NAV_CHART_SELECT_LAYER, false}}));
  EXPECT_EQ(s_pLakeListHead, nullptr);
  EXPECT_EQ(s_pAvailableLayers, nullptr);
}

// A name of the given width in the measuring face, found among short
// suffixes of a run of "W".
std::string name_of_width(S32 target) {
  const FONT_DEF* f = menu_draw::bold17();
  auto width = [&](const std::string& s) { return menu_draw::text_width(f, s.c_str()); };
  // Adds one "W" while two more would still leave 12 units, so the suffix has room to make up the
  // rest. At most 28 of them and three suffix characters give 31, the longest name the lists take.
  std::string run;
  while (run.size() < 28 && width(run + "WW") + 12 <= target) run += 'W';
  const std::string set = "Wwmabdeghkno.,:il|1ABCDEFGHKMNOPRSTUXYZ";
  // Tries suffixes of one, two and three characters and returns the first exact match. An empty
  // result means that no combination fits, so the callers assert on it before using the name.
  for (char a : set) {
    if (width(run + a) == target) return run + a;
    for (char b : set) {
      if (width(run + a + b) == target) return run + a + b;
      for (char c : set) {
        if (width(run + a + b + c) == target) return run + a + b + c;
      }
    }
  }
  return "";
}

// The lake list is as wide as its widest name needs (text + 39) from 176 up,
// and falls back to 176 when a lake needs more than 599.
TEST_F(ChartSelect, LakeListWidthFallsBackAtItsBound) {
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  struct Case {
    S32 need;
    U32 width;
  };
  for (const Case& c : {Case{170, 176}, Case{177, 177}, Case{598, 598}, Case{599, 599}, Case{600, 176},
                        Case{601, 176}}) {
    SCOPED_TRACE(c.need);
    // The list needs the text plus 39, so a need of 599 takes a text of 560. The other lake, "A",
    // is too narrow to affect the result.
    const std::string wide = name_of_width(c.need - 39);
    ASSERT_FALSE(wide.empty());
    ASSERT_LE(wide.size(), 31U);
    lakes_in_list() = {lake("A", 0, 1), lake(wide, 1, 1)};
    open_base();
    EXPECT_EQ(s_u32ActualLakeMenuWidth, c.width);
    // The overlay lake list is measured the same way.
    T_CHART_SELECT_vCleanUp();
    // Without this the overlay check could pass on the width that the base list left behind.
    s_u32ActualLakeMenuWidth = 0;
    open_overlay(false);
    EXPECT_EQ(s_u32ActualLakeMenuWidth, c.width);
  }
  // The layer list: its widest descriptor + 49, from 176 up.
  lakes_in_list() = {FakeLake{"A", {{0, "2D"}}}, FakeLake{"B", {{1, "2D"}, {2, name_of_width(300)}}}};
  open_base();
  cursor(CURSOR_EAST);
  EXPECT_EQ(s_u32ActualLayerMenuWidth, 176U);
  cursor(CURSOR_WEST);
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_EAST);
  // 300 for the widest descriptor plus 49 is 349. "A" above has just "2D" and stays at the
  // minimum.
  EXPECT_EQ(s_u32ActualLayerMenuWidth, 349U);
}

// In a wide-text language the names are wide text, measured in the Unicode
// face of the same size.
TEST_F(ChartSelect, WideLanguageMeasuresTheWideNamesInTheUnicodeFace) {
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  ASSERT_EQ(U_WSTRING_bIsUnicodeLanguage(), TRUE);
  const std::string longest = "Lake of the Woods North Arm";
  lakes_in_list() = {lake("A", 0, 1), lake(longest, 1, 1)};
  open_base();
  // The buffer starts zeroed and the comparison below covers all 64 bytes, so the row's name must
  // also be zero after its text.
  char wide[64] = {};
  U_WSTRING_vAscii2Unicode(wide, longest.c_str(), 31, FALSE);
  const S32 text = menu_draw::text_width(arialuni_size17_font_def_ptr, wide);
  ASSERT_GT(text, 0);
  EXPECT_EQ(s_u32ActualLakeMenuWidth, static_cast<U32>(text + 39));
  // The lake list's rows hold the wide names.
  ASSERT_NE(s_pLakeListHead, nullptr);
  EXPECT_EQ(std::memcmp(s_pLakeListHead->pNextItem->cLakeName, wide, sizeof wide), 0);
}

TEST_F(ChartSelect, MenuClosedElsewhereMarksBothListsClosedWithoutFreeing) {
  lakes_in_list() = lakes(3);
  open_base();
  cursor(CURSOR_EAST);
  clear();
  // The two pointers are kept to show that closing the menu changes flags alone: the same list and
  // array must still be there afterwards, and nothing is posted.
  CS_LLItem* head = s_pLakeListHead;
  LAYERINFONODE* array = s_pAvailableLayers;
  put("CMNU", MAIN_MENU);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
  put("CMNU", NO_MENU);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), FALSE);
  EXPECT_EQ(s_bBaseMenuUp.load(), FALSE);
  EXPECT_EQ(s_bOverlayMenuUp.load(), FALSE);
  EXPECT_EQ(s_pLakeListHead, head);
  EXPECT_EQ(s_pAvailableLayers, array);
  EXPECT_EQ(s_bLakesReady.load(), TRUE);
  EXPECT_EQ(s_bLayersReady.load(), TRUE);
  pump_out();
  EXPECT_TRUE(releases.empty());
  EXPECT_TRUE(layers.empty());
  // The next opening rebuilds them.
  open_overlay(false);
  EXPECT_EQ(lake_rows(), (std::vector<std::string>{"OFF", "Lake 0", "Lake 1", "Lake 2"}));
  EXPECT_EQ(s_pAvailableLayers, nullptr);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
}

TEST_F(ChartSelect, WestAndExitLeaveOneLevel) {
  lakes_in_list() = lakes(2);
  open_base();
  cursor(CURSOR_EAST);
  ASSERT_EQ(s_bLayersReady.load(), TRUE);
  // Moves off row 0 so that the check after EXIT shows the layer index being put back, not merely
  // left at 0.
  cursor(CURSOR_SOUTH);
  test_support::took_signal(SEMA_KEYCLICK_GOOD);
  key(KEY_BIT_EXIT);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(s_bLayersReady.load(), FALSE);
  EXPECT_EQ(s_pAvailableLayers, nullptr);
  EXPECT_EQ(s_s32LayerIndex, 0);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
  EXPECT_TRUE(releases.empty());
  cursor(CURSOR_EAST);
  cursor(CURSOR_WEST);
  EXPECT_EQ(s_bLayersReady.load(), FALSE);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), TRUE);
  // Drops the records of the opening, so what follows holds just the posts made by closing.
  clear();
  cursor(CURSOR_WEST);
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), FALSE);
  EXPECT_EQ(releases, (std::vector<U32>{0x1FFFE}));
  EXPECT_EQ(layers, (std::vector<Layer>{{NAV_CHART_SELECT_LAYER, false}}));
  EXPECT_EQ(s_pLakeListHead, nullptr);
  EXPECT_EQ(s_bLakesReady.load(), FALSE);
  // EXIT at the lake level closes too.
  open_base();
  clear();
  test_support::took_signal(SEMA_KEYCLICK_GOOD);
  key(KEY_BIT_EXIT);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(T_CHART_SELECT_bIsLayerListUp(), FALSE);
  EXPECT_EQ(releases, (std::vector<U32>{0x1FFFE}));
}

TEST_F(ChartSelect, InfoActsAsEastAndOtherKeysGiveTheBadClick) {
  lakes_in_list() = lakes(2);
  open_base();
  key(KEY_BIT_INFO);
  EXPECT_EQ(s_bLayersReady.load(), TRUE);
  key(KEY_BIT_INFO);
  // The second INFO picks the first layer of "Lake 0", whose index is 0; fetch_s32 would give
  // 0x7EAD had nothing been written.
  EXPECT_EQ(fetch_s32("CLMB"), 0);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_BASE), TRUE);
  test_support::took_signal(SEMA_KEYCLICK_GOOD);
  test_support::LogCapture log;
  key(KEY_BIT_MARK);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(log.contains("received 128"));
  // A diagonal is not one of the four directions.
  cursor(CURSOR_NORTH_EAST);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(s_s32LayerIndex, 0);
  // Nothing selected: INFO is refused.
  T_CHART_SELECT_vCleanUp();
  key(KEY_BIT_INFO);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
}

TEST_F(ChartSelect, UnfillableLayerListIsLoggedAndShownEmpty) {
  lakes_in_list() = lakes(2, 2);
  open_base();
  g_fill_fails = true;
  test_support::LogCapture log;
  cursor(CURSOR_EAST);
  EXPECT_TRUE(log.contains("unable to build layer list"));
  // The count comes from numberLayers, which still answers 2, while getLayers fails. The second
  // entry would have had index 1; its 0 and empty text show that unfilled entries read as zero.
  ASSERT_EQ(s_u32NumLayers, 2U);
  EXPECT_EQ(s_pAvailableLayers[1].u32Index, 0U);
  EXPECT_STREQ(s_pAvailableLayers[1].cLayerDescriptor, "");
}

TEST_F(ChartSelect, ManualFlagsByPane) {
  s_bManualBase.store(TRUE);
  s_bManualOverlay.store(TRUE);
  s_bManualOverlayR.store(TRUE);
  EXPECT_EQ(T_CHART_SELECT_bIsManual(3), FALSE);
  // An unknown pane must change nothing; the loop proves it by finding the three flags still set.
  // Resetting them one at a time also shows that a reset leaves the later panes alone.
  T_CHART_SELECT_vResetManual(3);
  for (U32 layer : {0U, 1U, 2U}) {
    SCOPED_TRACE(layer);
    EXPECT_EQ(T_CHART_SELECT_bIsManual(layer), TRUE);
    T_CHART_SELECT_vResetManual(layer);
    EXPECT_EQ(T_CHART_SELECT_bIsManual(layer), FALSE);
  }
}

TEST_F(ChartSelect, ShutdownCleansUpAndTheTaskGoesOn) {
  lakes_in_list() = lakes(2);
  open_base();
  cursor(CURSOR_EAST);
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  T_CHART_SELECT_vHandleMessage(m);
  EXPECT_EQ(s_pLakeListHead, nullptr);
  EXPECT_EQ(s_pAvailableLayers, nullptr);
  EXPECT_EQ(s_bLakesReady.load(), FALSE);
  EXPECT_EQ(s_s32LakeListIndex, 1);
  // The handler still follows the database after the shutdown message, so only the lists are gone.
  put("CLMB", 9);
  EXPECT_EQ(s_s32SelectedIndexBase.load(), 9);
}

// ---- On the chart layer list ----

// The lists the chart layer list builds from layer folders of our writer
// (tools/layerfolders) on card 0.
class ChartSelectOnLayerList : public ChartSelect {
 public:
  void SetUp() override {
    // The temporary root is made active before the base SetUp runs. The null lists come after it,
    // because that SetUp installs the fakes; null switches back to the chart layer list's own
    // functions.
    root_.activate();
    ChartSelect::SetUp();
    U_CHART_GENERIC_vResetLayerListForTests();
    T_CHART_SELECT_vSetListsForTests(nullptr);
  }
  void TearDown() override {
    U_CHART_GENERIC_vResetLayerListForTests();
    ChartSelect::TearDown();
  }
  void layer_folders(const std::string& json) {
    const std::string desc = root_.path() + "/desc.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the script reads it.
    std::ofstream(desc) << "{\"layers\": " << json << "}";
    const std::string line = "/usr/bin/python3 '" + std::string(TORVEX_SOURCE_DIR) +
                             "/tools/layerfolders/layerfolders.py' folders '" + desc + "' '" +
                             root_.host("/mnt/mmc0") + "'";
    // A failed assertion leaves this helper but not the test that called it; the test then goes on
    // without the layer folders.
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  static std::string layer(const std::string& lake, const std::string& type, int priority) {
    // Layers of one lake share the group_lake_id, while layer_id differs by type. In the test
    // below three folders therefore make two groups.
    return "{\"folder\": \"" + lake + "/" + type + "\", \"prefix\": \"lk\", \"place\": \"" + lake +
           ",Polk,MN\", \"type\": \"" + type + "\", \"priority\": " + std::to_string(priority) +
           ", \"layer_id\": \"P-" + lake + "-" + type + "\", \"group_lake_id\": \"G-" + lake + "\"}";
  }
  test_support::TempRoot root_;
};

TEST_F(ChartSelectOnLayerList, LakesAndLayersComeFromTheListAndAPickNamesItsEntry) {
  layer_folders("[" + layer("Alpha", "2D", 1) + "," + layer("Alpha", "SI", 4) + "," + layer("Beta", "2D", 1) + "]");
  BOOLEAN mp0 = FALSE, mp1 = FALSE, cg0 = FALSE, cg1 = FALSE;
  // Builds the groups that the selection task reads, so it has to come before open_base().
  U_CHART_GENERIC_vSetupMapPicker(1, 0, &mp0, &mp1, &cg0, &cg1);
  ASSERT_EQ(mp0, TRUE);
  ASSERT_EQ(U_CHART_GENERIC_u32GetMapPickerGroups(), 2U);
  open_base();
  ASSERT_EQ(lake_rows(), (std::vector<std::string>{"Alpha", "Beta"}));
  cursor(CURSOR_EAST);
  ASSERT_EQ(s_u32NumLayers, 2U);
  const LAYERINFONODE* l = s_pAvailableLayers;
  EXPECT_STREQ(l[0].cLayerDescriptor, "2D Map");
  EXPECT_STREQ(l[1].cLayerDescriptor, "SI Mosaic");
  for (U32 i = 0; i < 2; ++i) {
    EXPECT_EQ(l[i].s32GroupIndex, 0);
    EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(l[i].u32Index), 0U);
  }
  EXPECT_STREQ(U_CHART_GENERIC_pGetLayerID(l[1].u32Index), "SI");
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_EAST);
  // The pick writes the entry's index in the chart layer list, not its row, so the expected value
  // is read from the entry. The array is still there because a pick leaves the layer list open.
  EXPECT_EQ(fetch_s32("CLMB"), static_cast<S32>(l[1].u32Index));
  EXPECT_EQ(T_CHART_SELECT_bIsManual(CHART_SELECT_BASE), TRUE);
}

// ---- Drawing ----

constexpr COLOR kBack = 0x0841;
// The values differ from each other and from kBack, so a pixel tells which colour entry was drawn
// or that nothing was.
const std::pair<U32, COLOR> kColours[] = {{32, 0x1082},  {35, 0xFFFF},  {236, 0x18C3},
                                          {237, 0x2104}, {239, 0x3186}, {241, 0xF81F}};
// An entry missing from the table gives 0, which is neither a listed colour nor kBack.
COLOR colour(U32 entry) {
  for (const auto& [e, c] : kColours) {
    if (e == entry) return c;
  }
  return 0;
}

class ChartSelectDraw : public ChartSelect {
 public:
  void SetUp() override {
    ChartSelect::SetUp();
    COLOR_vResetForTests();
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // Has to follow the colour reset above, which would undo these entries.
    for (const auto& [e, c] : kColours) gCOLOR_pcolColorTable[e] = c;
    // Fixes the origin at 0, so the x positions in the tests are plain page positions.
    hooks_.table.T_INFO_u32XOrigin = [] { return 0U; };
    hooks_.install();
  }
  void TearDown() override {
    hooks_.uninstall();
    COLOR_vResetForTests();
    ChartSelect::TearDown();
  }
  test_support::UiHookDouble hooks_;
};

// Base list beside the menu: x = (800 - 200) / 2 + 200 = 500, top line 438,
// two rows of 40; the selection frame on the second row, the separator under
// the first.
TEST_F(ChartSelectDraw, BaseLakeListBesideTheMenu) {
  lakes_in_list() = lakes(2);
  open_base();
  cursor(CURSOR_SOUTH);
  test_support::ScreenPage p(kBack);
  T_CHART_SELECT_vDrawMasterList(&p.bmp, nullptr);
  EXPECT_EQ(p.at(499, 400), kBack);
  // y counts upwards from the bottom of the page. A list 176 wide covers x 500 to 675, and its
  // first row covers y 398 to 437, so 676 and 438 are already background.
  EXPECT_EQ(p.at(500, 430), colour(32));
  EXPECT_EQ(p.at(675, 430), colour(32));
  EXPECT_EQ(p.at(676, 430), kBack);
  EXPECT_EQ(p.at(600, 437), colour(32));
  EXPECT_EQ(p.at(600, 438), kBack);
  EXPECT_EQ(p.at(600, 398), colour(236));
  EXPECT_EQ(p.at(505, 398), colour(237));
  // Selection frame: three rings of 241 round row 2 (358 to 397).
  for (S32 x : {500, 501, 502}) EXPECT_EQ(p.at(x, 380), colour(241)) << x;
  EXPECT_EQ(p.at(503, 380), colour(237));
  EXPECT_EQ(p.at(600, 358), colour(241));
  EXPECT_EQ(p.at(600, 357), kBack);
  // The arrow icon at the right edge of row 1.
  bool arrow = false;
  // Any pixel that is neither of the two colours expected there counts as the icon, so the check
  // does not depend on the icon's own colours.
  for (S32 x = 630; x < 676; ++x)
    for (S32 y = 400; y < 438; ++y) arrow = arrow || (p.at(x, y) != colour(237) && p.at(x, y) != colour(32));
  EXPECT_TRUE(arrow);
  // Closed: nothing drawn.
  T_CHART_SELECT_vCleanUp();
  // A new page is needed, since the first one still shows the open list.
  test_support::ScreenPage q(kBack);
  T_CHART_SELECT_vDrawMasterList(&q.bmp, nullptr);
  EXPECT_EQ(q.at(500, 430), kBack);
}

// Overlay list of twelve lakes and "OFF": x 412, top line 440, ten rows and
// the footer of 24 below them with its line along the box bottom.
TEST_F(ChartSelectDraw, OverlayLakeListWithFooter) {
  lakes_in_list() = lakes(12);
  open_overlay(false);
  test_support::ScreenPage p(kBack);
  T_CHART_SELECT_vDrawMasterList(&p.bmp, nullptr);
  // Ten rows of 40 below 440 end at 40, and the footer's 24 bring the box down to 16.
  const S32 bottom = 440 - 400 - 24;
  EXPECT_EQ(p.at(420, bottom), colour(239));
  EXPECT_EQ(p.at(420, bottom - 1), kBack);
  EXPECT_EQ(p.at(412, 100), colour(32));
  EXPECT_EQ(p.at(411, 100), kBack);
  // The last visible row keeps its separator: rows are hidden below.
  EXPECT_EQ(p.at(430, 40), colour(236));
}

// A lone lake's base list is only its layer list: x 500 + 1, top line 438.
TEST_F(ChartSelectDraw, LoneLakeShowsOnlyItsLayers) {
  lakes_in_list() = {lake("Alone", 0, 2)};
  open_base();
  test_support::ScreenPage p(kBack);
  T_CHART_SELECT_vDrawMasterList(&p.bmp, nullptr);
  EXPECT_EQ(p.at(500, 420), kBack);
  EXPECT_EQ(p.at(501, 420), colour(241));
  EXPECT_EQ(p.at(600, 437), colour(241));
  EXPECT_EQ(p.at(600, 438), kBack);
  // Two rows of 40 below 438 end at 358; the selection frame is on the first row, so the list's
  // own frame colour shows here.
  EXPECT_EQ(p.at(600, 358), colour(32));
  EXPECT_EQ(p.at(600, 357), kBack);
}

// Both lists as a picture, in the unit's own colours: twelve lakes and "OFF"
// with the footer, and the open layer list of the third lake.
TEST_F(ChartSelectDraw, OpenListsAsPng) {
  // Drops the fixture's test colours, so the checks below compare with the colour table itself and
  // not with colour().
  COLOR_vResetForTests();
  std::vector<FakeLake> v = lakes(12, 3);
  // Group 1 is the third row, after "OFF" and "Lake 0". Its second layer has index 11, the pick
  // written below, so both lists open on it.
  v[1].name = "Lake Minnetonka";
  v[1].layers[1].descriptor = "Aerial (2015)";
  lakes_in_list() = v;
  put("CLMO", 11);
  put("CLGO", 1);
  open_overlay(false);
  cursor(CURSOR_EAST);
  test_support::ScreenPage p(kBack);
  T_CHART_SELECT_vDrawMasterList(&p.bmp, nullptr);
  const test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string dir = folder.path();
  std::vector<COLOR> pixels(800 * 480);
  // The page has y 0 at the bottom while the picture starts with its top row, so page row 479 goes
  // to picture row 0.
  for (S32 y = 0; y < 480; ++y)
    for (S32 x = 0; x < 800; ++x) pixels[static_cast<size_t>((479 - y) * 800 + x)] = p.at(x, y);
  ASSERT_NE(PNG_bWriteRgb565((dir + "/chart_select_lists.png").c_str(), pixels.data(), 800, 480, 800 * 2), FALSE);
  EXPECT_GT(std::filesystem::file_size(dir + "/chart_select_lists.png"), 1000U);
  // The lake list's frame and the layer list's selection frame in the
  // unit's colours.
  EXPECT_EQ(p.at(412, 100), gCOLOR_pcolColorTable[32]);
  // The layer list would pass the edge: 798 - width, top line 430; the
  // pick (second row) is selected.
  const S32 w = static_cast<S32>(s_u32ActualLayerMenuWidth);
  ASSERT_GT(static_cast<S32>(s_u32ActualLakeMenuWidth) + 414 + w, 800);
  EXPECT_EQ(s_s32LayerIndex, 1);
  // The second row below 430 covers y 350 to 389, and 370 is its middle. The list's first and last
  // columns are 798 - w and 797.
  EXPECT_EQ(p.at(798 - w, 430 - 60), gCOLOR_pcolColorTable[241]);
  EXPECT_EQ(p.at(797, 430 - 60), gCOLOR_pcolColorTable[241]);
}

// The overlay layer list stands right of the lake list (176 + 414 = 590);
// one that would pass the screen's edge moves to 798 - width, 10 lower.
TEST_F(ChartSelectDraw, OverlayLayerListMovesLeftPastTheEdge) {
  struct Case {
    S32 width;
    S32 x;
    S32 top;
  };
  // 590 + 210 is exactly 800 and still fits. One more would reach 801, so the list moves to 798 -
  // 211 = 587 and its top drops from 440 to 430.
  for (const Case& c : {Case{209, 590, 440}, Case{210, 590, 440}, Case{211, 587, 430}}) {
    SCOPED_TRACE(c.width);
    const std::string name = name_of_width(c.width - 49);
    ASSERT_FALSE(name.empty());
    lakes_in_list() = {FakeLake{"A", {{0, "2D"}}}, FakeLake{"B", {{1, name}}}};
    open_overlay(false);
    cursor(CURSOR_SOUTH);
    cursor(CURSOR_EAST);
    ASSERT_EQ(s_u32ActualLakeMenuWidth, 176U);
    ASSERT_EQ(s_u32ActualLayerMenuWidth, static_cast<U32>(c.width));
    test_support::ScreenPage p(kBack);
    T_CHART_SELECT_vDrawMasterList(&p.bmp, nullptr);
    // The selected layer's frame marks the list's edges.
    EXPECT_EQ(p.at(c.x, c.top - 20), colour(241));
    EXPECT_EQ(p.at(c.x + c.width - 1, c.top - 20), colour(241));
    // With a width of 210 the next column would be 800, outside the page, so it is not read.
    if (c.x + c.width < 800) {
      EXPECT_EQ(p.at(c.x + c.width, c.top - 20), kBack);
    }
    EXPECT_EQ(p.at(c.x + c.width / 2, c.top - 1), colour(241));
    EXPECT_EQ(p.at(c.x + c.width / 2, c.top), kBack);
  }
}

}  // namespace chart_select_test
