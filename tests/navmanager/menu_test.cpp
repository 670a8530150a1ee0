// The option menus: wrapping up and down a level, sub-menus in and out,
// EXIT closing the whole window, an action item running its action after the
// close, the trees' texts, the width of a short level, the shift near the
// screen's edges and a two-level menu's pixels.
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "keys_env.h"

namespace menu_test {
namespace {

using keys_env::KeysTest;
using keys_env::Pressed;
namespace g = t_nav_group;

constexpr S32 kScreenW = 800;
constexpr S32 kScreenH = 480;

class Menu : public KeysTest {
 protected:
  // The main option menu from the low bar of an opened group.
  void open_main_menu() {
    open_group("Lakes", {wp("A")});
    ASSERT_TRUE(good(key(KEY_BIT_EXIT)));
    ASSERT_TRUE(good(right()));
    ASSERT_TRUE(menu_open());
  }
  static std::vector<std::string> texts(GROUP_MGR_MENU_ITEM* first) {
    std::vector<std::string> out;
    for (GROUP_MGR_MENU_ITEM* p = first; p != nullptr && out.size() < 40; p = p->next)
      out.emplace_back(g::pcPhrase(p->strName));
    return out;
  }
};

TEST_F(Menu, UpOnNewWrapsToSetAsDefaultAndDownBack) {
  open_main_menu();
  EXPECT_EQ(current_menu_text(), "New");
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(current_menu_text(), "Set As Default");
  EXPECT_EQ(g::s_MenuNew.status, GROUP_MGR_MENU_ITEM_STATE_IDLE);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(current_menu_text(), "New");
  EXPECT_EQ(g::s_MenuSetAsDefault.status, GROUP_MGR_MENU_ITEM_STATE_IDLE);
}

TEST_F(Menu, ASubMenuOpensOnItsFirstItemAndLeftReturns) {
  open_group("Lakes", {wp("WP001")});
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(current_menu_text(), "Edit");
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(current_menu_text(), "Delete");
  // A stale state below is reset when the sub-menu opens.
  g::s_WaypointMenuAllInstances.status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(current_menu_text(), "Selected");
  EXPECT_EQ(g::s_WaypointMenuDelete.status, GROUP_MGR_MENU_ITEM_STATE_EXPANDED);
  EXPECT_EQ(g::s_WaypointMenuAllInstances.status, GROUP_MGR_MENU_ITEM_STATE_IDLE);
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(current_menu_text(), "Delete");
  EXPECT_TRUE(menu_open());
  // EXIT in a sub-menu closes the whole window.
  ASSERT_TRUE(good(right()));
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_FALSE(menu_open());
  for (GROUP_MGR_MENU_ITEM* p = &g::s_WaypointMenuEdit; p != nullptr; p = p->next)
    EXPECT_EQ(p->status, GROUP_MGR_MENU_ITEM_STATE_IDLE);
  // The manager has the keys again.
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
}

TEST_F(Menu, KeysOfAMenuBesidesTheFourDirectionsGiveABadClick) {
  open_main_menu();
  EXPECT_TRUE(bad(key(KEY_BIT_MENU)));
  EXPECT_TRUE(bad(key(KEY_BIT_CURSOR, CURSOR_NORTH_EAST)));
  EXPECT_EQ(current_menu_text(), "New");
  // Left at the top level closes the window.
  EXPECT_TRUE(good(left()));
  EXPECT_FALSE(menu_open());
}

TEST_F(Menu, AnItemAloneOnItsLevelClicksBad) {
  const U16 grp = group("Dup", root_);
  open_group("Lakes", {grp});
  g::vOpenMenuWindow(&g::s_ItemMenuWindow, &g::s_MenuMSBOpenForDuplicate, POINT{300, 300}, TRUE);
  EXPECT_TRUE(bad(up()));
  EXPECT_TRUE(bad(down()));
  EXPECT_EQ(current_menu_text(), "Open");
  // Its action opens the group.
  EXPECT_TRUE(good(right()));
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g::s_u16CurrentGroupID, grp);
}

TEST_F(Menu, AnActionRunsAfterTheClose) {
  const U16 sub = group("Sub", root_);
  open_group("Lakes", {sub});
  ASSERT_TRUE(good(key(KEY_BIT_EXIT)));
  ASSERT_TRUE(good(right()));
  ASSERT_TRUE(good(up()));  // "Set As Default"
  const U16 current = g::s_u16CurrentGroupID;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(root_));
  EXPECT_TRUE(good(right()));
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), current);
  EXPECT_EQ(g::s_MenuSetAsDefault.status, GROUP_MGR_MENU_ITEM_STATE_IDLE);
}

// "Select Multiple and . . .", "Delete" closes the menu and starts the
// selection whose low bar asks to delete it.
TEST_F(Menu, ASubMenuItemRunsItsAction) {
  open_main_menu();
  ASSERT_TRUE(good(down()));
  ASSERT_EQ(current_menu_text(), "Select Multiple and . . .");
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(current_menu_text(), "Delete");
  EXPECT_TRUE(good(right()));
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g::s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
  EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vDeleteSelectedConfirm);
}

TEST_F(Menu, TheTreesHoldTheirTextsInOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(texts(&g::s_MenuNew), (V{"New", "Select Multiple and . . .", "Search By", "Select All and. . .",
                                     "Set As Default"}));
  EXPECT_EQ(texts(&g::s_MenuNewGroup), (V{"New Group", "New Waypoint", "New Route"}));
  EXPECT_EQ(texts(&g::s_MenuSelectMultipleAndDelete),
            (V{"Delete", "Export", "Duplicate", "Move", "Show", "Hide", "Set Waypoint Icon"}));
  EXPECT_EQ(texts(&g::s_MenuSearchByName), (V{"Name", "Distance", "Date", "Icon", "Icon Category"}));
  EXPECT_EQ(texts(&g::s_MenuSelectAllAndDelete), (V{"Delete", "Export", "Show", "Hide"}));
  EXPECT_EQ(texts(&g::s_GroupMenuOpen), (V{"Open", "Add/Remove", "Edit", "Delete", "Move"}));
  const V waypoint{"Edit", "Delete", "Duplicate", "Save As", "Move", "Cursor To", "Go To", "Target", "Grid"};
  EXPECT_EQ(texts(&g::s_WaypointMenuEdit), waypoint);
  V inRoute{"Reorder"};
  inRoute.insert(inRoute.end(), waypoint.begin(), waypoint.end());
  EXPECT_EQ(texts(&g::s_WaypointMenuReorderInRoute), inRoute);
  EXPECT_EQ(texts(&g::s_RouteMenuOpen), (V{"Open", "Travel", "Add/Remove", "Edit", "Delete", "Duplicate", "Save As",
                                           "Move", "Info"}));
  EXPECT_EQ(texts(&g::s_RouteMenuTravelForward), (V{"Forward", "Reverse"}));
  EXPECT_EQ(texts(&g::s_TrackMenuEdit), (V{"Edit", "Delete", "Duplicate", "Save As", "Move"}));
  for (GROUP_MGR_MENU_ITEM* del : {&g::s_WaypointMenuDelete, &g::s_WaypointMenuDeleteInRoute, &g::s_RouteMenuDelete,
                                   &g::s_TrackMenuDelete}) {
    EXPECT_EQ(texts(del->first_child), (V{"Selected", "All Instances"}));
  }
  EXPECT_EQ(texts(&g::s_RouteEditMenuReorder), (V{"Reorder", "Delete"}));
  EXPECT_EQ(texts(&g::s_GroupSearchJumpTo), (V{"Jump To", "Delete"}));
  EXPECT_EQ(g::s_MenuMSBSelect.last, &g::s_MenuMSBOpen);
  EXPECT_EQ(g::s_MenuMSBDeSelect.last, &g::s_MenuMSBOpen);
  // Every level links both ways, and every child names its parent.
  for (GROUP_MGR_MENU_ITEM* top : {&g::s_MenuNew, &g::s_GroupMenuOpen, &g::s_WaypointMenuEdit,
                                   &g::s_WaypointMenuReorderInRoute, &g::s_RouteMenuOpen, &g::s_TrackMenuEdit}) {
    for (GROUP_MGR_MENU_ITEM* p = top; p != nullptr; p = p->next) {
      if (p->next != nullptr) {
        EXPECT_EQ(p->next->last, p) << g::pcPhrase(p->strName);
      }
      EXPECT_TRUE((p->first_child == nullptr) != (p->p2Function == nullptr)) << g::pcPhrase(p->strName);
      for (GROUP_MGR_MENU_ITEM* c = p->first_child; c != nullptr; c = c->next) EXPECT_EQ(c->parent, p);
    }
  }
}

class MenuPixels : public Menu {
 protected:
  void SetUp() override {
    Menu::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    pixels_.assign(static_cast<size_t>(kScreenW * kScreenH), kBlank);
    G_BUFFERS_pCreateBitmap(kScreenW, kScreenH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    for (GROUP_MGR_MENU_ITEM* p = &g::s_RouteMenuOpen; p != nullptr; p = p->next)
      p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
    for (GROUP_MGR_MENU_ITEM* p = &g::s_RouteMenuTravelForward; p != nullptr; p = p->next)
      p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
    Menu::TearDown();
  }
  static constexpr COLOR kBlank = 0x1234;
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kScreenH - 1 - y) * kScreenW + x)]; }
  // The columns of the frame's outline at row y: the leftmost and rightmost x in entry 32.
  std::pair<S32, S32> frame_columns(S32 y) const {
    S32 lo = -1;
    S32 hi = -1;
    for (S32 x = 0; x < kScreenW; ++x) {
      if (at(x, y) != entry(32)) continue;
      if (lo < 0) lo = x;
      hi = x;
    }
    return {lo, hi};
  }
  std::vector<COLOR> saved_;
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
};

TEST_F(MenuPixels, AShortLevelIs208PixelsInside) {
  // "Open" alone: the narrowest texts.
  g::s_MenuMSBOpenForDuplicate.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  ASSERT_TRUE(g::T_NAV_GROUP_bMenuDraw(&bitmap_, &g::s_MenuMSBOpenForDuplicate, POINT{100, 300}));
  // One row: R = 39; the frame from (101, 260) of 210 x 41.
  const auto cols = frame_columns(280);
  EXPECT_EQ(cols.first, 101);
  EXPECT_EQ(cols.second, 101 + 210 - 1);
  EXPECT_EQ(at(150, 260), entry(32));
  EXPECT_EQ(at(150, 300), entry(32));
  EXPECT_NE(at(150, 259), entry(32));
  EXPECT_NE(at(150, 301), entry(32));
  EXPECT_FALSE(g::T_NAV_GROUP_bMenuDraw(&bitmap_, nullptr, POINT{100, 300}));
}

TEST_F(MenuPixels, ALevelNearTheEdgesIsShiftedOntoTheScreen) {
  struct Case {
    POINT anchor;
    S32 frameLeft;    // expected
    S32 frameBottom;  // expected
  };
  // Two rows (R = 78), 208 inside, the frame 210 wide from x + 1: moved left
  // once it would reach x 800; moved up by 80 - y below y 80.
  const Case cases[] = {
      {{589, 200}, 590, 121},  // the frame ends on x 799: not moved
      {{590, 200}, 590, 121},  // it would reach 800: moved left by 1
      {{700, 200}, 590, 121},
      {{100, 80}, 101, 1},  // y = R + 2: not moved
      {{100, 79}, 101, 1},  // one below: moved up by 1
      {{100, 10}, 101, 1},
  };
  for (const Case& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), kBlank);
    g::s_RouteMenuTravelForward.status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
    g::s_RouteMenuTravelReverse.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
    ASSERT_TRUE(g::T_NAV_GROUP_bMenuDraw(&bitmap_, &g::s_RouteMenuTravelForward, c.anchor));
    const S32 x0 = c.frameLeft;
    const S32 y0 = c.frameBottom;
    const auto cols = frame_columns(y0 + 40);
    EXPECT_EQ(cols.first, x0) << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(cols.second, x0 + 209) << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(at(x0 + 50, y0), entry(32)) << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(at(x0 + 50, y0 + 79), entry(32));
  }
}

TEST_F(MenuPixels, ATwoLevelMenuDrawsItsFrameHighlightAndSeparators) {
  // The route menu with "Travel" open and "Reverse" highlighted.
  g::s_RouteMenuTravel.status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
  g::s_RouteMenuTravelForward.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  g::s_RouteMenuTravelReverse.status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  const POINT anchor{100, 420};
  ASSERT_TRUE(g::T_NAV_GROUP_bMenuDraw(&bitmap_, &g::s_RouteMenuOpen, anchor));
  // Top level: 9 rows, R = 351, inner width 208 (x0 = 100).
  const S32 R = 351;
  EXPECT_EQ(at(101, 300), entry(32));
  EXPECT_EQ(at(101 + 209, 300), entry(32));
  EXPECT_EQ(at(200, anchor.y - R - 1), entry(32));
  EXPECT_EQ(at(200, anchor.y), entry(32));
  EXPECT_EQ(at(200, anchor.y - 1), entry(236));  // the top line
  // Row 0 ("Open", idle, with a next): a separator of 236 from x0 + 10, w - 20 long.
  const S32 lower0 = anchor.y - 39;
  EXPECT_EQ(at(110, lower0), entry(236));
  EXPECT_EQ(at(110 + 188 - 1, lower0), entry(236));
  EXPECT_EQ(at(109, lower0), entry(237));
  EXPECT_EQ(at(110 + 188, lower0), entry(237));
  // Row 1 ("Travel", expanded): three outlines of 241 from (x0 + 2, lower).
  const S32 lower1 = anchor.y - 78;
  for (S32 k = 0; k < 3; ++k) {
    EXPECT_EQ(at(102 + k, lower1 + 20), entry(241)) << k;
    EXPECT_EQ(at(150, lower1 + k), entry(241)) << k;
    EXPECT_EQ(at(102 + 208 - 1 - k, lower1 + 20), entry(241)) << k;
  }
  EXPECT_EQ(at(105, lower1 + 3), entry(237));
  // The last row ("Info"): entry 239 from x0 + 2, w - 1 long.
  const S32 lower8 = anchor.y - R;
  EXPECT_EQ(at(102, lower8), entry(239));
  EXPECT_EQ(at(102 + 207 - 1, lower8), entry(239));
  // The sub-menu hangs at (x + 1 + w, y - 39): right of the level, at the row's top.
  const POINT sub{100 + 1 + 208, anchor.y - 39};
  EXPECT_EQ(at(sub.x + 1, sub.y - 40), entry(32));
  EXPECT_EQ(at(sub.x + 1, sub.y), entry(32));
  EXPECT_EQ(at(sub.x + 50, sub.y - 39 - 39 - 1), entry(32));
  // Its row 0 ("Forward", idle, a next): the short separator; row 1 highlighted.
  EXPECT_EQ(at(sub.x + 10, sub.y - 39), entry(236));
  EXPECT_EQ(at(sub.x + 2, sub.y - 78), entry(241));
  EXPECT_EQ(at(sub.x + 100, sub.y - 78 + 1), entry(241));
  // Text in entry 35 in each row.
  auto has_text = [&](S32 x0, S32 x1, S32 y0, S32 y1) {
    for (S32 y = y0; y <= y1; ++y)
      for (S32 x = x0; x <= x1; ++x)
        if (at(x, y) == entry(35)) return true;
    return false;
  };
  EXPECT_TRUE(has_text(110, 200, lower0 + 8, lower0 + 30));
  EXPECT_TRUE(has_text(sub.x + 10, sub.x + 120, sub.y - 78 + 8, sub.y - 78 + 30));
}

}  // namespace
}  // namespace menu_test
