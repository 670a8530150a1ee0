// Drawing of the menus with the unit's fonts and our own icons: the line
// under the cursor with its slider, the express list window, the quick
// set-up frame, the empty main menu, the control drawings at their edges,
// and four screens (main menu with tabs, sub-menu, express menu,
// confirmation) written as PNG files for a person to look at and probed
// pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "assets/images.h"
#include "board/png_write.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/u_wstring.h"
#include "menu_env.h"
#include "support/png_decode.h"
#include "ui/u_menu_view.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_draw.h"
#include "support/test_paths.h"

namespace {

using menu_test::MenuTest;
using menu_test::pump;

constexpr U32 kInternationalModel = 622;
constexpr COLOR kOrange = 0xFDC4;    // entry 241, and the slider fill
constexpr COLOR kBlack = 0x0000;     // entry 32
constexpr COLOR kMenuGrey = 0x5ACB;  // entry 237
constexpr COLOR kPaper = 0x001F;     // the canvas: a blue no menu uses

void draw_act() {}

struct DrawScreen {
  BITMAP bmp{};
  std::vector<U32> words;
  explicit DrawScreen(U32 w = 800, U32 h = 480, COLOR paper = kPaper) {
    words.assign((w * h) / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(w, h, &bmp, words.data());
    G_BMP_vSet(&bmp, paper);
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  int count_in_row(S32 y, S32 x0, S32 x1, COLOR c) const {
    int n = 0;
    for (S32 x = x0; x <= x1; ++x) n += at(x, y) == c ? 1 : 0;
    return n;
  }
  bool any_in(S32 x0, S32 y0, S32 x1, S32 y1, COLOR c) const {
    for (S32 y = y0; y <= y1; ++y) {
      for (S32 x = x0; x <= x1; ++x) {
        if (at(x, y) == c) return true;
      }
    }
    return false;
  }
  // A full-screen picture under the menus: a sea gradient.
  void sea() {
    for (S32 y = 0; y < bmp.pixels_high; ++y) {
      const COLOR c = COLOR_colorFromRgb(0, static_cast<U32>(40 + y / 6), static_cast<U32>(90 + y / 4));
      for (S32 x = 0; x < bmp.pixels_wide; ++x) G_PIXEL_vPut(&bmp, x, y, c);
    }
  }
  // Writes the screen as PNG beside the test binaries and reads it back. The
  // file is written under a name of this process and then renamed, so that
  // two test programs drawing the same screen at once (a whole-program run
  // beside single tests) never read each other's half-written file.
  void png(const std::string& name) const {
    const std::string path = std::string(TORVEX_BINARY_DIR) + "/menu_" + name + ".png";
    const std::string own = path + "." + std::to_string(::getpid());
    ASSERT_EQ(TRUE, PNG_bWriteRgb565(own.c_str(), reinterpret_cast<const COLOR*>(bmp.pBuffer), bmp.pixels_wide,
                                     bmp.pixels_high, bmp.__u32PixelWidthOfBuffer * 2));
    test_support::DecodedPng d;
    std::string error;
    const bool decoded = test_support::decode_png(own, &d, &error);
    ASSERT_EQ(0, std::rename(own.c_str(), path.c_str()));
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(d.width, 800);
    ASSERT_EQ(d.height, 480);
    for (S32 y = 0; y < 480; y += 37) {
      for (S32 x = 0; x < 800; x += 41) {
        ASSERT_EQ(d.at(x, 479 - y), test_support::rgb565_to_rgb888(at(x, y))) << x << "," << y;
      }
    }
  }
};

class MenuDrawTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    COLOR_vResetForTests();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), kInternationalModel, P_NORMAL);
    U_WSTRING_vUpdateCurrentLanguage();
    G_TRUETYPE_vResetForTests();
    ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
    menu_test::publish_menu_mailbox();
    peers_.table.vRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID) {};
    peers_.table.vUnRegisterLayer = [](LAYER_ID) {};
    peers_.table.vRegisterKeys = [](U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {};
    peers_.table.vUnregisterKeys = [](U32) {};
    peers_.table.vRegisterCursorKey = [](BOOLEAN) {};
    peers_.table.vRegisterSubMenuLayer = []() {};
    peers_.table.vKeyClick = [](BOOLEAN) {};
    setup_ = phrases_.make("Setup");
    U_MENU_bRegisterTab(setup_, SETUP_TAB_PRIORITY, &Setup_icon, M_BASIC);
    pump();
  }
  void TearDown() override {
    MenuTest::TearDown();
    G_TRUETYPE_vResetForTests();
  }
  static void item(FOURCHARID id, DB_DATA_TYPE v, DATA_TYPE type = D_UNKNOWN) {
    H_DATABASE_bUpdateEverything(id, v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
  }
  static void highlight(S32 index) {
    g_menu.bMenuItemActive = TRUE;
    g_menu.activeMenuItemIndex = index;
    T_MENU_vUpdateActiveMenuList();
  }
  MENU_TITLE setup_ = nullptr;
};

const MENU_LIMITS kFloat0to10[] = {{U_NONE, 0.0f, 10.0f, 0.5f}};

TEST_F(MenuDrawTest, SliderUnderTheCursorIsCentredFourPixelsRightInATripleOrangeFrame) {
  item(FOURCC("SLF1"), DB_FLOAT(10.0f), D_DISTANCE);
  U_MENU_bRegisterMainSliderMenu(phrases_.make("Contrast"), setup_, MENU_PRIORITY(100), FOURCC("SLF1"), kFloat0to10,
                                 nullptr, nullptr, nullptr, M_BASIC);
  pump();
  T_MENU_vActivateMainMenu();
  highlight(0);
  ASSERT_EQ(g_menu.activeMenuList[0]->dataFormat, DF_FLOAT);
  DrawScreen s;
  T_MENU_vDrawMainMenuLayer(&s.bmp, nullptr);
  const S32 ax = g_menu.activeItemAnchor.x;
  const S32 ay = g_menu.activeItemAnchor.y;
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  EXPECT_EQ(ay, 385);
  const S32 cx = ax + 4 + (W - 132) / 2;
  // The control is 132 wide and its middle 4 pixels right of the row's.
  EXPECT_NEAR((cx + 66) - (ax + W / 2), 4, 1);
  // At its maximum the tray holds 126 fill columns, from the anchor on.
  EXPECT_EQ(s.count_in_row(ay + 15, cx - 3, cx + 129, kOrange), 126);
  EXPECT_EQ(s.at(cx, ay + 15), kOrange);
  EXPECT_EQ(s.at(cx + 125, ay + 15), kOrange);
  EXPECT_NE(s.at(cx + 126, ay + 15), kOrange);
  // Three orange outlines around the 54-pixel row, the row's grey inside.
  for (S32 i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.at(ax + i, ay + 27), kOrange) << i;
    EXPECT_EQ(s.at(ax + W + 1 - i, ay + 27), kOrange) << i;
  }
  EXPECT_EQ(s.at(ax + 4, ay + 27), kMenuGrey);
  EXPECT_EQ(s.at(ax + 20, ay + 53), kOrange);
  EXPECT_EQ(s.at(ax + 20, ay), kOrange);
}

TEST_F(MenuDrawTest, SliderFillFollowsTheValueAndIsEmptyAtTheMinimum) {
  struct Case {
    float value, min, max;
    int columns;
  };
  const Case cases[] = {{0, 0, 10, 0}, {5, 0, 10, 63}, {10, 0, 10, 126}, {4, 4, 4, 0}, {12, 0, 10, 126}};
  for (const Case& c : cases) {
    DrawScreen s(300, 80);
    M_SLIDER_PARAMETERS p{};
    p.minValue = DB_FLOAT(c.min);
    p.maxValue = DB_FLOAT(c.max);
    U_MENU_vDrawControlSlider(&s.bmp, POINT{100, 10}, DB_FLOAT(c.value), &p, DF_FLOAT, 132, 54);
    EXPECT_EQ(s.count_in_row(25, 90, 240, kOrange), c.columns) << c.value;
    EXPECT_TRUE(s.any_in(97, 13, 228, 32, 0x2104));  // the tray is always drawn
  }
}

TEST_F(MenuDrawTest, TriangleArrowsAreOddAndSolid) {
  using Points = std::set<std::pair<int, int>>;
  auto painted = [](const DrawScreen& s) {
    Points out;
    for (S32 y = 0; y < 40; ++y) {
      for (S32 x = 0; x < 40; ++x) {
        if (s.at(x, y) == 0xFFFF) out.insert({x, y});
      }
    }
    return out;
  };
  DrawScreen l(40, 40, 0);
  U_MENU_vDrawArrowLeft(&l.bmp, POINT{10, 10}, 6, 0xFFFF);
  EXPECT_EQ(painted(l), (Points{{10, 10}, {10, 11}, {10, 12}, {10, 13}, {10, 14}, {9, 11}, {9, 12}, {9, 13}, {8, 12}}));
  DrawScreen r(40, 40, 0);
  U_MENU_vDrawArrowRight(&r.bmp, POINT{10, 10}, 5, 0xFFFF);
  EXPECT_EQ(painted(r),
            (Points{{10, 10}, {10, 11}, {10, 12}, {10, 13}, {10, 14}, {11, 11}, {11, 12}, {11, 13}, {12, 12}}));
  DrawScreen u(40, 40, 0);
  U_MENU_vDrawArrowUp(&u.bmp, POINT{10, 10}, 4, 0xFFFF);
  EXPECT_EQ(painted(u), (Points{{10, 10}, {11, 10}, {12, 10}, {11, 11}}));
  DrawScreen d(40, 40, 0);
  U_MENU_vDrawArrowDown(&d.bmp, POINT{10, 10}, 3, 0xFFFF);
  EXPECT_EQ(painted(d), (Points{{10, 10}, {11, 10}, {12, 10}, {11, 9}}));
}

TEST_F(MenuDrawTest, NumericEntryAtItsMinimumShowsItsTextAndNoLeftArrow) {
  static const ARRAY_OF_STRING_PTRS* off = nullptr;
  off = phrases_.make("Off");
  M_NUMERIC_ENTRY_PARAMETERS p{};
  p.minValue = DB_S32(0);
  p.maxValue = DB_S32(100);
  p.pCtrlTextLeft = off;
  const COLOR arrow = 0x0008;  // entry 67
  DrawScreen atMin(400, 120);
  U_MENU_vDrawControlNumericEntry(&atMin.bmp, POINT{200, 40}, DB_S32(0), &p, DF_SIGNED32, 60, 30);
  EXPECT_NE(atMin.at(196, 55), arrow);   // no left arrow
  EXPECT_EQ(atMin.at(261, 55), arrow);   // the right one
  EXPECT_EQ(atMin.at(200, 40), arrow);   // box outline
  EXPECT_EQ(atMin.at(230, 42), 0x2210);  // box fill, entry 66
  DrawScreen mid(400, 120);
  U_MENU_vDrawControlNumericEntry(&mid.bmp, POINT{200, 40}, DB_S32(50), &p, DF_SIGNED32, 60, 30);
  EXPECT_EQ(mid.at(196, 55), arrow);
  DrawScreen atMax(400, 120);
  U_MENU_vDrawControlNumericEntry(&atMax.bmp, POINT{200, 40}, DB_S32(100), &p, DF_SIGNED32, 60, 30);
  EXPECT_NE(atMax.at(261, 55), arrow);
}

TEST_F(MenuDrawTest, AnActionListNearTheRightEdgeEndsAtColumn799) {
  static MENU_TITLE choices[3];
  choices[0] = phrases_.make("Delete");
  choices[1] = phrases_.make("Rename");
  choices[2] = phrases_.make("Show on chart");
  M_ACTION_LIST_PARAMETERS p{};
  p.pActionListChoices = choices;
  p.numberChoices = 3;
  p.bIsActive = TRUE;
  DrawScreen s;
  U_MENU_vDrawControlActionList(&s.bmp, POINT{300, 200}, 1, &p, 450, 27);
  // The list's frame: its right column is 799, the fill inside it.
  const S32 y = 200 + 53 - 39 * 3 + 20;
  EXPECT_EQ(s.at(799, y), kBlack);
  EXPECT_NE(s.at(798, y), kBlack);
  // Not opened: only the action arrow, at the right of the row.
  p.bIsActive = FALSE;
  DrawScreen closed;
  U_MENU_vDrawControlActionList(&closed.bmp, POINT{100, 200}, 0, &p, 300, 27);
  EXPECT_FALSE(closed.any_in(401, 0, 799, 479, kBlack));
  EXPECT_TRUE(closed.any_in(368, 200, 397, 229, 0xFFFF));
}

TEST_F(MenuDrawTest, AnExpressMenuOfNineLinesWithTheCursorOnTheEighthShowsTwoToEight) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), 20, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  for (int i = 0; i < 9; ++i) {
    U_MENU_bRegisterHotActionMenu(phrases_.make("Line " + std::to_string(i)), nullptr,
                                  static_cast<MENU_PRIORITY>(10 + i), draw_act, FALSE, M_BASIC, static_cast<LAYER_ID>(20),
                                  SPLIT_FULL_WINDOW);
  }
  pump();
  T_MENU_vActivateHotMenu();
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  ASSERT_EQ(g_menu.numActiveMenuItems, 9);
  for (int i = 0; i < 8; ++i) T_MENU_vHandleCursorKey(1, CURSOR_SOUTH);
  ASSERT_EQ(g_menu.activeMenuItemIndex, 8);
  DrawScreen s;
  T_MENU_vDrawHotMenuLayer(&s.bmp, nullptr);
  EXPECT_EQ(g_menu.topMenuItem, 2);
  EXPECT_EQ(g_menu.bottomMenuItem, 8);
  EXPECT_EQ(g_menu.activeItemAnchor.y, 425 - 54 * 6);
  // The Up marker (lines hidden above), not the Both marker, in the strip.
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  const S32 y0 = 478 - 54 * 7 - 24;
  const S32 mx = x0 + (W - 40) / 2;
  EXPECT_EQ(s.at(mx + 20, y0 + 2 + 9), 0xFFFF);
  EXPECT_NE(s.at(mx + 8, y0 + 2 + 6), 0xFFFF);
  EXPECT_EQ(s.at(x0, y0), kBlack);  // the frame's lower-left corner

  // A short express menu: the window ends at its last line.
  T_MENU_vDoRemoveMenus(FALSE);
  for (int i = 3; i < 9; ++i)
    U_MENU_bUnregisterHotMenuItem(g_menu.hotMenus[0].pFirstItem->pNextMenu->pMenuTitle, static_cast<LAYER_ID>(20),
                                  SPLIT_FULL_WINDOW),
        pump();
  T_MENU_vActivateHotMenu();
  ASSERT_EQ(g_menu.numActiveMenuItems, 3);
  g_menu.activeMenuItemIndex = 2;
  DrawScreen t;
  T_MENU_vDrawHotMenuLayer(&t.bmp, nullptr);
  EXPECT_EQ(g_menu.bottomMenuItem, 2);
}

TEST_F(MenuDrawTest, AQuickSetUpMenuOfFiveLinesShowsFourInAFrameForFour) {
  static const U32 values[2] = {0, 1};
  static MENU_TITLE choices[2];
  choices[0] = phrases_.make("Off");
  choices[1] = phrases_.make("On");
  for (int i = 0; i < 5; ++i) {
    U_MENU_bRegisterQuickSelectorMenu(phrases_.make("Setting " + std::to_string(i)), static_cast<MENU_PRIORITY>(10 + i),
                                      FOURCC("QS01"), 2, choices, values, M_BASIC);
  }
  pump();
  T_MENU_vActivateQuickMenu();
  ASSERT_EQ(g_menu.numActiveMenuItems, 5);
  DrawScreen s;
  T_MENU_vDrawQuickMenuLayer(&s.bmp, nullptr);
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  EXPECT_EQ(s.at(x0 + 5, 438 - 54 * 4), kBlack);  // the frame's lower edge, for four lines
  EXPECT_EQ(s.at(x0 + 5, 437 - 54 * 4), kPaper);
  EXPECT_EQ(s.at(x0 + 5, 438 - 54 * 5 + 10), kPaper);
  EXPECT_EQ(g_menu.activeItemAnchor.y, 386);
  // The cursor on the fifth line: lines 2..5 are drawn.
  for (int i = 0; i < 4; ++i) T_MENU_vHandleCursorKey(1, CURSOR_SOUTH);
  ASSERT_EQ(g_menu.activeMenuItemIndex, 4);
  DrawScreen t;
  T_MENU_vDrawQuickMenuLayer(&t.bmp, nullptr);
  EXPECT_EQ(g_menu.activeItemAnchor.y, 386 - 54 * 3);
}

TEST_F(MenuDrawTest, TheMaskUnderAMenuLeavesTheViewBeneathAsItWas) {
  // The diagnostic and capture-review views put the mask under every menu;
  // the views round them do not. Under none is a pixel of the view changed.
  for (const LAYER_ID view : {SONAR_VIEW_PRIORITY, DIAGNOSTIC_1, DIAGNOSTIC_SELF_TEST, DIAGNOSTIC_GPS_CARTOGRAPHY,
                              DIAGNOSTIC_ACCESSORY_CATALOG, MMC_FULL_SCREEN, CAPTURE_REVIEW_VIEW_PRIORITY,
                              NMEA2K_GAGUE_VIEW}) {
    SCOPED_TRACE(view);
    item(FOURCC("CVEW"), DB_S32(view));
    ASSERT_EQ(view, U_VIEW_eCurrentView());
    DrawScreen s;
    s.sea();
    const std::vector<U32> before = s.words;
    T_MENU_vDrawMaskBackground(&s.bmp);
    size_t changed = 0;
    for (size_t k = 0; k < before.size(); ++k) changed += before[k] != s.words[k] ? 1 : 0;
    EXPECT_EQ(changed, 0u);
  }
}

TEST_F(MenuDrawTest, AnEmptyMainMenuShowsNoMenusAvailableInsideTheTabWidth) {
  T_MENU_vActivateMainMenu();
  DrawScreen s;
  T_MENU_vDrawMainMenuLayer(&s.bmp, nullptr);
  const U32 text =
      G_STRING_u32GetWidth(myriad_pro_size17_font_def_ptr, reinterpret_cast<const BYTE*>("No Menus Available"));
  const U32 tab = std::max<U32>(
      185, G_STRING_u32GetWidth(myriad_pro_size17_font_def_ptr, reinterpret_cast<const BYTE*>("Setup")) + 32 + 36);
  EXPECT_EQ(g_menu.minMenuWidth, std::max(text + 12, tab));
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  EXPECT_TRUE(s.any_in(x0 + 11, 417, x0 + 13, 435, 0xFFFF));
  EXPECT_FALSE(s.any_in(x0 + 1, 417, x0 + 10, 435, 0xFFFF));
  // One row and no marker: the frame's bottom at 438 - 54.
  EXPECT_EQ(s.at(x0 + 30, 438 - 54), kBlack);
}

TEST_F(MenuDrawTest, SeparatorsFollowTheBoldRuleByPriority) {
  struct Case {
    MENU_PRIORITY priority;
    BOOLEAN sub;
    std::vector<std::pair<S32, S32>> black;  // offsets from the anchor
    bool thin;
  };
  const Case cases[] = {
      {MENU_RESTORE_PRESET, FALSE, {{1, 0}, {1, -1}, {300, 0}}, false},
      {MENU_RESTORE_PRESET, TRUE, {{11, 1}, {11, 0}, {290, 0}}, false},
      {MENU_MAPWEAVER_CHART_STYLE, FALSE, {{1, 54}, {1, 53}, {300, 54}}, true},
      {MENU_PRIORITY(100), FALSE, {}, true},
  };
  for (const Case& c : cases) {
    DrawScreen s(400, 200);
    MENU_ITEM item{};
    item.priority = c.priority;
    T_MENU_vDrawSeparator(&s.bmp, &item, 20, 60, 300, c.sub);
    for (const auto& [dx, dy] : c.black) EXPECT_EQ(s.at(20 + dx, 60 + dy), kBlack) << c.priority;
    EXPECT_EQ(s.at(20 + 100, 60) == 0x8410, c.thin) << c.priority;
  }
}

TEST_F(MenuDrawTest, ComboBoxDividersAndPressedIcons) {
  M_COMBO_BOX_PARAMETERS p{};
  p.pTitle = phrases_.make("Zoom");
  p.left.pIcon = &QV_Druve_Action_Arrow_Left;
  p.left.pActiveIcon = &arrow_left_highlight_icon;
  p.left.bContinuousAction = TRUE;
  p.right.pIcon = &QV_Druve_Action_Arrow;
  p.right.pActiveIcon = &arrow_right_highlight_icon;
  p.right.bContinuousAction = FALSE;
  p.eUnitType = U_NONE;
  p.bDisplayNumeric = TRUE;
  for (U32 lastKey : {0u, 7u, 3u}) {
    DrawScreen s;
    U_MENU_vDrawControlComboBox(&s.bmp, POINT{100, 100}, DB_FLOAT(2.5f), &p, DF_FLOAT, 300, 200, TRUE, lastKey, FALSE);
    const S32 cx = 250, cy = 200;
    EXPECT_EQ(s.at(cx - 45, cy), 0x8410);
    EXPECT_EQ(s.at(cx + 45, cy + 62), 0x8410);
    EXPECT_EQ(s.at(cx + 45, cy + 63), kPaper);
    // The pressed left arrow (an orange disc) only on key 7; the right
    // action does not act continuously, so key 3 keeps its plain arrow.
    EXPECT_EQ(s.any_in(105, cy - 16, 133, cy + 16, kOrange), lastKey == 7) << lastKey;
    EXPECT_FALSE(s.any_in(367, cy - 16, 395, cy + 16, kOrange)) << lastKey;
    EXPECT_TRUE(s.any_in(cx - 40, cy, cx + 40, cy + 40, 0xFFFF));  // the value "2.5"
  }
}

// ---- Screens ----

class MenuScreensTest : public MenuDrawTest {
 protected:
  void SetUp() override {
    MenuDrawTest::SetUp();
    U_MENU_bRegisterTab(phrases_.make("Alarms"), ALARM_TAB_PRIORITY, &Alarm_icon, M_BASIC);
    U_MENU_bRegisterTab(phrases_.make("Sonar"), SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
    U_MENU_bRegisterTab(phrases_.make("Navigation"), NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
    U_MENU_bRegisterTab(phrases_.make("Chart"), CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
    U_MENU_bRegisterTab(phrases_.make("Views"), SELECT_VIEWS_TAB_PRIORITY, &ViewTab_icon, M_BASIC);
    U_MENU_bRegisterTab(phrases_.make("Network"), NETWORK_TAB_PRIORITY, &NetworkTab_icon, M_BASIC);
    pump();
    item(FOURCC("SBRT"), DB_FLOAT(6.5f), D_DISTANCE);
    item(FOURCC("SLNM"), DB_U32(1));
    item(FOURCC("SCHK"), DB_U32(1));
    item(FOURCC("SNUM"), DB_S32(12));
    static const U32 values[3] = {0, 1, 2};
    static MENU_TITLE choices[3];
    choices[0] = phrases_.make("Low");
    choices[1] = phrases_.make("Medium");
    choices[2] = phrases_.make("High");
    static const MENU_LIMITS numbers[] = {{U_NONE, 0.0f, 50.0f, 1.0f}};
    U_MENU_bRegisterMainSliderMenu(phrases_.make("Backlight"), setup_, MENU_PRIORITY(100), FOURCC("SBRT"), kFloat0to10,
                                   nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(phrases_.make("Key Beeps"), setup_, MENU_PRIORITY(110), FOURCC("SLNM"), 3, choices,
                                     values, M_BASIC);
    U_MENU_bRegisterMainMenuCheckMarkMenu(phrases_.make("Show Grid"), setup_, MENU_PRIORITY(120), FOURCC("SCHK"),
                                          M_BASIC);
    static MENU_TITLE units[1];
    units[0] = phrases_.make("Units");
    unitsMenu_ = units[0];
    U_MENU_bRegisterMainSubMenu(phrases_.make("Units"), setup_, MENU_PRIORITY(130), units, units, nullptr, 1, M_BASIC);
    U_MENU_bRegisterMainActionMenu(phrases_.make("Restore Defaults"), setup_, MENU_PRIORITY(140), draw_act, TRUE, M_BASIC);
    pump();
    U_MENU_bRegisterSubMenuSelectorMenu(phrases_.make("Depth"), unitsMenu_, nullptr, MENU_PRIORITY(5), FOURCC("SLNM"),
                                        3, choices, values, M_BASIC);
    U_MENU_bRegisterSubMenuNumEntryMenu(phrases_.make("Time Zone"), unitsMenu_, nullptr, MENU_PRIORITY(6),
                                        FOURCC("SNUM"), numbers, nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuCheckMarkMenu(phrases_.make("Daylight Saving"), unitsMenu_, MENU_PRIORITY(7), FOURCC("SCHK"),
                                         M_BASIC);
    pump();
  }
  MENU_TITLE unitsMenu_ = nullptr;
};

TEST_F(MenuScreensTest, MainMenuWithTabs) {
  g_menu.activeTab = SETUP_TAB_PRIORITY;
  T_MENU_vActivateMainMenu();
  highlight(0);
  DrawScreen s;
  s.sea();
  T_MENU_vDrawMainMenuLayer(&s.bmp, nullptr);
  s.png("main");
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  // Four tabs left of the set-up tab, three right of it, 54 pixels each.
  EXPECT_EQ(g_menu.activeTab, SETUP_TAB_PRIORITY);
  EXPECT_EQ(s.at(x0, 440), kBlack);           // strip outline
  EXPECT_EQ(s.at(x0 + 1 + 53, 460), kBlack);  // right edge of the first tab
  EXPECT_EQ(s.at(x0 + 1 + 20, 442), 0x3A08);  // inactive tab fill, entry 238
  const S32 xa = x0 + 1 + 54 * 4;             // the shown tab
  EXPECT_EQ(s.at(xa + 20, 441), kMenuGrey);   // merged with the list: no orange frame
  EXPECT_TRUE(s.any_in(xa + 9, 440, xa + 41, 478, 0xFDC4) || s.any_in(xa + 9, 440, xa + 41, 478, 0xFCE0) ||
              s.any_in(xa + 9, 440, xa + 41, 478, 0xFFFF));  // the highlighted icon
  // Five rows, separators between them, the slider row framed.
  EXPECT_EQ(g_menu.activeItemAnchor.y, 385);
  EXPECT_EQ(s.at(x0 + 30, 385 - 54), 0x8410);  // thin separator under the second row
  EXPECT_EQ(s.at(x0 + 1, 400), kOrange);       // focus frame
  EXPECT_EQ(s.at(x0, 438 - 54 * 5), kBlack);   // frame bottom
  EXPECT_EQ(s.at(x0 + W + 1, 300), kBlack);
}

TEST_F(MenuScreensTest, SubMenu) {
  g_menu.activeTab = SETUP_TAB_PRIORITY;
  T_MENU_vActivateMainMenu();
  highlight(3);
  ASSERT_TRUE(T_MENU_bActivateSubMenu(g_menu.activeMenuList[3]->parameters.submenu.subMenuID));
  ASSERT_EQ(g_menu.activeMenu, MAIN_SUB_MENU);
  T_MENU_vHandleCursorKey(1, CURSOR_SOUTH);  // onto the numeric entry
  DrawScreen s;
  s.sea();
  T_MENU_vDrawMainMenuLayer(&s.bmp, nullptr);  // draws nothing under a sub-menu
  T_MENU_vDrawSubMenuLayer(&s.bmp, nullptr);
  s.png("sub");
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  EXPECT_GE(W, 410);
  const S32 x = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  EXPECT_EQ(s.at(x, 440), kBlack);      // title bar outline
  EXPECT_EQ(s.at(x + 5, 460), 0x3A08);  // title bar fill
  EXPECT_EQ(g_menu.activeItemAnchor.y, 386 - 54);
  EXPECT_EQ(s.at(x, 439 - 54 * 3), kBlack);  // list frame for three rows
  // The numeric entry's box, centred in the row.
  EXPECT_TRUE(s.any_in(x + W / 2 - 20, 386 - 54 + 20, x + W / 2 + 20, 386 - 54 + 30, 0x2210));
}

TEST_F(MenuScreensTest, ExpressMenu) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), 20, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  static const U32 values[3] = {0, 1, 2};
  static MENU_TITLE choices[3];
  choices[0] = phrases_.make("Off");
  choices[1] = phrases_.make("Normal");
  choices[2] = phrases_.make("Max");
  U_MENU_bRegisterHotSliderMenu(phrases_.make("Sensitivity"), nullptr, MENU_PRIORITY(10), FOURCC("SBRT"), kFloat0to10,
                                nullptr, nullptr, nullptr, M_BASIC, static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterHotSelectorMenu(phrases_.make("Fish ID"), nullptr, MENU_PRIORITY(11), FOURCC("SLNM"), 3, choices,
                                  values, M_BASIC, static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterHotActionMenu(phrases_.make("Start Recording"), nullptr, MENU_PRIORITY(12), draw_act, FALSE, M_BASIC,
                                static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  T_MENU_vActivateHotMenu();
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  T_MENU_vHandleCursorKey(1, CURSOR_SOUTH);
  DrawScreen s;
  s.sea();
  T_MENU_vDrawHotMenuLayer(&s.bmp, nullptr);
  s.png("express");
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  EXPECT_GE(g_menu.minMenuWidth, 378u);
  EXPECT_EQ(g_menu.activeItemAnchor.y, 425 - 54);
  EXPECT_EQ(s.at(x0, 478 - 54 * 3), kBlack);  // frame for three rows, no marker
  // The selector under the cursor: its arrows in orange beside the choice.
  EXPECT_TRUE(s.any_in(x0 + 10, 425 - 54, x0 + static_cast<S32>(g_menu.minMenuWidth) - 10, 425 - 54 + 30, 0xFDC4));
}

TEST_F(MenuScreensTest, SplitViewExpressMenu) {
  // The upper pane of a stacked split: the pane selector and the split
  // slider with their icons, the slider's ends "Upper" and "Lower".
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), 20, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVAS"), SPLIT_LEFT_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  item(FOURCC("SSPL"), DB_U32(50));
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW);
  pump();
  ASSERT_TRUE(U_MENU_bRegisterActivePaneSelector(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, TRUE));
  ASSERT_TRUE(U_MENU_bRegisterSplitSlider(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FOURCC("SSPL"), TRUE));
  pump();
  T_MENU_vActivateHotMenu();
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  T_MENU_vHandleCursorKey(1, CURSOR_SOUTH);  // onto the slider
  DrawScreen s;
  s.sea();
  T_MENU_vDrawHotMenuLayer(&s.bmp, nullptr);
  s.png("split_express");
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  // The slider's end texts, white, left and right of its bar.
  const S32 y = g_menu.activeItemAnchor.y;
  ASSERT_EQ(y, 425 - 54);
  EXPECT_TRUE(s.any_in(x0 + 20, y + 4, x0 + W / 2 - 70, y + 26, 0xFFFF));
  EXPECT_TRUE(s.any_in(x0 + W / 2 + 70, y + 4, x0 + W - 10, y + 26, 0xFFFF));
}

TEST_F(MenuScreensTest, Confirmation) {
  g_menu.activeTab = SETUP_TAB_PRIORITY;
  T_MENU_vActivateMainMenu();
  highlight(4);
  ASSERT_EQ(g_menu.activeMenuList[4]->control, M_ACTION);
  T_MENU_vAskConfirmation();
  ASSERT_TRUE(g_menu.bConfirmActive);
  DrawScreen s;
  s.sea();
  T_MENU_vDrawMainMenuLayer(&s.bmp, nullptr);
  T_MENU_vDrawConfirmMenuLayer(&s.bmp, nullptr);
  s.png("confirm");
  // The dialog toolkit's confirmation, centred over the menu: its frame,
  // No on the left, Yes on the right, the line's title as the question.
  EXPECT_TRUE(s.any_in(185, 230, 200, 250, kOrange));
  EXPECT_TRUE(s.any_in(600, 230, 615, 250, kOrange));
  EXPECT_TRUE(s.any_in(215, 182, 275, 206, 0xFFFF));    // No
  EXPECT_TRUE(s.any_in(515, 182, 580, 206, 0xFFFF));    // Yes
  EXPECT_TRUE(s.any_in(300, 212, 500, 236, 0xFFFF));    // Restore Defaults
  EXPECT_TRUE(s.any_in(330, 270, 470, 292, 0xFFFF));    // the title
  EXPECT_FALSE(s.any_in(330, 330, 470, 340, kOrange));  // nothing of it above the menu's rows
}

}  // namespace
