// The fishing-spot menu's layer drawn into an 800 x 480 page and read back
// pixel by pixel: the menu's edges for each data-box origin, the side panel,
// the lake name's cut, the popup heights, the slider and progress fills, the
// point counts' separators (the process locale untouched), a selector
// without choices, the wide-text languages, and a PNG of the open menu.
#include <sys/stat.h>

#include <clocale>
#include <climits>
#include <set>
#include <utility>

#include "assets/images.h"
#include "board/png_write.h"
#include "catch_signal_env.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "support/hook_double.h"
#include "support/screen_page.h"
#include "support/test_paths.h"
#include "ui/t_menu.h"
#include "text/phrases.h"

using namespace catch_signal_env;

namespace {

// Distinct colours for the entries the layer uses.
constexpr COLOR kBack = 0x0841;
const std::pair<U32, COLOR> kColours[] = {{32, 0x1082},  {35, 0xFFFF},  {236, 0x18C3}, {237, 0x2104}, {238, 0x2945},
                                          {239, 0x3186}, {240, 0x39C7}, {241, 0xF81F}, {242, 0x4208}};
COLOR colour(U32 entry) {
  for (const auto& [e, c] : kColours) {
    if (e == entry) return c;
  }
  return 0;
}

struct Page : test_support::ScreenPage {
  Page() : ScreenPage(kBack) {}
  // Pixels of the colour in the rectangle.
  std::set<std::pair<S32, S32>> of(COLOR c, S32 x, S32 y, S32 w, S32 h) const {
    std::set<std::pair<S32, S32>> out;
    for (S32 j = y; j < y + h; ++j)
      for (S32 i = x; i < x + w; ++i)
        if (at(i, j) == c) out.insert({i, j});
    return out;
  }
  // Columns from x on row y, of w, holding the colour.
  int columns(COLOR c, S32 x, S32 y, S32 w) const {
    int n = 0;
    for (S32 i = x; i < x + w; ++i) n += at(i, y) == c ? 1 : 0;
    return n;
  }
};

// The colour an icon's first pixel has when drawn alone.
COLOR icon_colour(const ICON* icon) {
  Page p;
  const POINT at{10, 10};
  G_ICON_vPut(&p.bmp, icon, &at);
  return p.at(10, 10);
}

class CatchSignalDraw : public CatchSignalTest {
 public:
  void SetUp() override {
    CatchSignalTest::SetUp();
    COLOR_vResetForTests();
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    for (const auto& [e, c] : kColours) gCOLOR_pcolColorTable[e] = c;
    hooks_.table.T_INFO_u32XOrigin = [] { return s_origin.load(); };
    hooks_.install();
    origin(0);
  }
  void TearDown() override {
    hooks_.uninstall();
    COLOR_vResetForTests();
    language_env::set_language(0);
    CatchSignalTest::TearDown();
  }
  static void origin(U32 x) { s_origin.store(x); }
  // The menu open on lake 0.
  void opened(const Lake& lake) {
    lakes({lake});
    start();
    open(0);
  }
  void draw(Page& p) { T_CATCH_SIGNAL_vDrawCatchSignalMenu(&p.bmp, nullptr); }
  // Opens tab 2's row `row` as a popup with its first row highlighted.
  static CFS_menu_item* open_popup(S16 row, S16 highlighted = 1) {
    s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::ADVANCED));
    CFS_TAB& tab = s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::ADVANCED)];
    tab.s16CurrentMenuIndex = row;
    CFS_menu_item* item = tab.pFirstItem;
    for (S16 r = 1; r < row && item != nullptr; ++r) item = item->pNextMenu;
    if (item == nullptr) return nullptr;
    s_pSelectedMenuItem.store(item);
    s_pFirstSubmenu.store(item->pSubMenu);
    item->s16CurrentSubMenuIndex = highlighted;
    return item;
  }

  static inline std::atomic<U32> s_origin{0};
  test_support::UiHookDouble hooks_;
};

const Lake kDrawn{"Ada", "Ada shown", 40, "[" + species("Bluegill", "Summer", {"Morning"}) + "]"};

TEST_F(CatchSignalDraw, MenuEdgesFollowTheDataBoxOrigin) {
  opened(kDrawn);
  const struct {
    U32 x;
    S32 left;
    S32 right;  // last column of the title bar
    S32 panel;  // side panel's first column
  } cases[] = {{0, 80, 719, 568}, {160, 160, 799, 648}, {300, 160, 799, 648}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    origin(c.x);
    Page p;
    draw(p);
    // Title bar outline and fill.
    EXPECT_EQ(p.at(c.left, 460), colour(32));
    EXPECT_EQ(p.at(c.left + 3, 443), colour(238));
    EXPECT_EQ(p.at(c.right, 460), colour(32));
    if (c.right < 799) {
      EXPECT_EQ(p.at(c.right + 1, 460), kBack);
    }
    // The closing line left of the menu, from the bottom of the panel up.
    EXPECT_EQ(p.at(c.left - 1, 20), colour(32));
    EXPECT_EQ(p.at(c.left - 1, 300), colour(32));
    EXPECT_EQ(p.at(c.left - 2, 300), kBack);
    EXPECT_EQ(p.at(c.left - 1, 19), kBack);
    // Content area, its right edge, then the side panel.
    EXPECT_EQ(p.at(c.left + 5, 100), colour(237));
    EXPECT_EQ(p.at(c.panel - 1, 100), colour(32));
    EXPECT_EQ(p.at(c.panel, 100), colour(238));
    EXPECT_EQ(p.at(c.panel, 19), kBack);
  }
}

// The title: "CatchSignal", ": " and the name, a name of 41 bytes or more cut
// to 39 and "...".
TEST_F(CatchSignalDraw, LakeNameOfFortyBytesIsWholeAndOfFortyOneCut) {
  const std::string base(39, 'i');  // narrow: the whole title fits
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {{base, base}, {base + "j", base + "j"}, {base + "jk", base + "..."}, {base + "jklmn", base + "..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    SetUp();
    opened({"Ada", c.name, 40});
    Page p;
    draw(p);
    Page want;
    S32 x = 90;
    for (const char* piece : {"CatchSignal", ": ", c.shown.c_str()}) {
      POINT at{x, 452};
      G_STRING_vPut(&want.bmp, colour(35), &at, myriad_pro_bold_size17_font_def_ptr,
                    reinterpret_cast<const BYTE*>(piece));
      x += static_cast<S32>(
          G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, reinterpret_cast<const BYTE*>(piece)));
    }
    const auto drawn = p.of(colour(35), 80, 441, 640, 38);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn, want.of(colour(35), 80, 441, 640, 38));
    TearDown();
  }
}

// The list box under the popup's title bar: 54 per visible row and 2, from
// 8 rows on 404 high at y 37.
TEST_F(CatchSignalDraw, PopupHeightFollowsItsVisibleRows) {
  opened(kDrawn);
  const struct {
    const char* what;
    S16 row;
    const char* criterion;  // set first (0: none)
    U32 value;
    S32 height;
  } cases[] = {{"Proximity alone", 5, nullptr, 0, 56},
               {"Proximity with distance", 5, "CS31", 1, 164},
               {"Lake Region", 2, nullptr, 0, 272},
               {"Sun and Direction", 4, nullptr, 0, 404}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.criterion != nullptr) {
      H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(c.criterion[0], c.criterion[1], c.criterion[2], c.criterion[3]),
                                 c.value, 2);
      pump();
    }
    ASSERT_NE(open_popup(c.row), nullptr);
    Page p;
    draw(p);
    const S32 P = 195;  // origin 0
    const S32 bottom = c.height == 404 ? 37 : 439 - (c.height - 2);
    EXPECT_EQ(p.at(P - 1 + 200, bottom), colour(32));
    EXPECT_NE(p.at(P - 1 + 200, bottom - 1), colour(32));
    EXPECT_EQ(p.at(P - 1, bottom + c.height / 2), colour(32));
    EXPECT_EQ(p.at(P + 410, bottom + c.height / 2), colour(32));
  }
}

// A slider at 0 shows no fill, at the lake's deepest point 126 columns.
TEST_F(CatchSignalDraw, SliderFillRunsFromNothingTo126Columns) {
  opened(kDrawn);
  H_DATABASE_bUpdateValueU32(FOURCC("CS39"), 1, 2);  // Less Than: "Depth" shows
  pump();
  CFS_menu_item* owner = open_popup(3, 2);
  ASSERT_NE(owner, nullptr);
  CFS_menu_item* slider = owner->pSubMenu->pNextMenu;
  ASSERT_EQ(slider->eMenuType, SLIDER);
  ASSERT_EQ(slider->bActive, TRUE);
  const int deepest = Cfs_GetMaxDepth(U_FEET);
  ASSERT_EQ(deepest, 40);
  const COLOR fill = icon_colour(&QV_Druve_Slider_Fill);
  const struct {
    S16 value;
    int columns;
  } cases[] = {{0, 0}, {1, 3}, {20, 63}, {39, 123}, {40, 126}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    slider->s16CurrentSelection = c.value;
    Page p;
    draw(p);
    const S32 base = 386 - 54;  // second row
    const S32 tray = 195 + 139;
    EXPECT_EQ(p.columns(fill, tray + 3, base + 15, 140), c.columns);
    EXPECT_EQ(p.columns(fill, tray + 3, base + 15, c.columns), c.columns);
  }
}

TEST_F(CatchSignalDraw, ProgressFillsEmptyTo364Columns) {
  const COLOR fill = icon_colour(&QV_Druve_CatchSignal_ProgressBar_Fill);
  const struct {
    U32 x;
    U32 percent;
    int columns;
  } cases[] = {{0, 0, 0}, {0, 1, 4}, {0, 50, 182}, {0, 99, 360}, {0, 100, 364}, {0, 250, 364}, {160, 100, 364}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    origin(c.x);
    Page p;
    T_CATCH_SIGNAL_vDrawProgressBar(&p.bmp, c.percent, &CSD_Searching);
    const S32 Q = static_cast<S32>(c.x) + (380 - static_cast<S32>(c.x)) / 2;
    EXPECT_EQ(p.columns(fill, Q + 28, 220, 380), c.columns);
    EXPECT_EQ(p.columns(fill, Q + 28, 220, c.columns), c.columns);
    // The frame and the tray are there at every percentage.
    EXPECT_EQ(p.at(Q, 176), colour(32));
    EXPECT_EQ(p.at(Q + 1, 200), colour(241));
    EXPECT_NE(p.at(Q + 26, 215), kBack);
  }
}

TEST_F(CatchSignalDraw, LoadingShowsOnlyTheProgressWindow) {
  opened(kDrawn);
  s_bCFSLoadingComplete.store(FALSE);
  Page p;
  draw(p);
  EXPECT_EQ(p.at(190, 176), colour(32));
  EXPECT_EQ(p.at(80, 460), kBack);  // no title bar
}

TEST_F(CatchSignalDraw, CountsGetACommaEveryThreeDigits) {
  const struct {
    S32 value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {999, "999"},
               {1000, "1,000"},
               {12345, "12,345"},
               {999999, "999,999"},
               {1234567, "1,234,567"},
               {-1234, "-1,234"},
               {INT_MAX, "2,147,483,647"},
               {INT_MIN, "-2,147,483,648"}};
  for (const auto& c : cases) {
    char out[32];
    T_CATCH_SIGNAL_vFormatCount(c.value, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
  char small[4];
  T_CATCH_SIGNAL_vFormatCount(1234567, small, sizeof small);
  EXPECT_STREQ(small, "1,2");
}

// The side panel writes "1,234,567 pts" without touching the process locale.
TEST_F(CatchSignalDraw, SidePanelCountsAndTheLocaleStaysAsItWas) {
  opened(kDrawn);
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  Page p;
  draw(p);
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
  // The lake's count in colour 241 then "pts" in 35, as the text alone draws them.
  char count[32];
  T_CATCH_SIGNAL_vFormatCount(Cfs_GetTotalPoints(), count, sizeof count);
  std::string number = std::string(count) + " ";
  Page want;
  POINT at{568 + 11, 228};
  G_STRING_vPut(&want.bmp, colour(241), &at, myriad_pro_size16_font_def_ptr,
                reinterpret_cast<const BYTE*>(number.c_str()));
  EXPECT_EQ(p.of(colour(241), 570, 215, 140, 30), want.of(colour(241), 570, 215, 140, 30));
  EXPECT_FALSE(p.of(colour(35), 570, 215, 140, 30).empty());
}

// A lake without species: the Target Species selector has no choice and its
// row shows no text.
TEST_F(CatchSignalDraw, SelectorWithoutChoicesShowsNoText) {
  opened({"Ada", "Ada shown", 40});
  const CFS_menu_item* target = species_item(&CFS_Target_Species);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->s16NumChoices, 0);
  s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::SPECIES));
  const S32 O = 81;
  for (S16 row : {1, 2, 3}) {
    SCOPED_TRACE(row);
    s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].s16CurrentMenuIndex = row;
    Page p;
    draw(p);
    const S32 y = 353 - 54 * (row - 1);
    EXPECT_EQ(s_pSelectedMenuItem.load()->eMenuType, SELECTOR);
    // The centre of the row (where the choice would be) holds no text.
    EXPECT_TRUE(p.of(colour(35), O + 150, y, 190, 20).empty());
    // The title is drawn.
    EXPECT_FALSE(p.of(colour(35), O + 10, y + 22, 100, 20).empty());
  }
}

// A wide-text language draws the same English texts, widened, in the Unicode face.
TEST_F(CatchSignalDraw, WideLanguageDrawsTheEnglishTextsWidened) {
  opened(kDrawn);
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  Page p;
  draw(p);
  Page want;
  POINT at{90, 452};
  char wide[64];
  std::snprintf(wide, 32, "CatchSignal");
  T_MENU_vWidenInPlace(wide, sizeof wide);
  G_STRING_vPut(&want.bmp, colour(35), &at, arialuni_size17_font_def_ptr, reinterpret_cast<const BYTE*>(wide));
  const S32 w =
      static_cast<S32>(G_STRING_u32GetWidth(arialuni_size17_font_def_ptr, reinterpret_cast<const BYTE*>(wide)));
  const auto drawn = p.of(colour(35), 90, 441, w - 2, 38);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn, want.of(colour(35), 90, 441, w - 2, 38));
}

// The open menu as a picture, in the unit's own colours.
TEST_F(CatchSignalDraw, OpenMenuAsPng) {
  COLOR_vResetForTests();
  opened(kDrawn);
  s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::SPECIES));
  s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].s16CurrentMenuIndex = 1;
  Page p;
  draw(p);
  const std::string dir = std::string(TORVEX_BINARY_DIR) + "/catch_signal_png";
  ::mkdir(dir.c_str(), 0755);
  std::vector<COLOR> pixels(800 * 480);
  for (S32 y = 0; y < 480; ++y)
    for (S32 x = 0; x < 800; ++x) pixels[static_cast<size_t>((479 - y) * 800 + x)] = p.at(x, y);
  EXPECT_NE(PNG_bWriteRgb565((dir + "/catch_signal_menu.png").c_str(), pixels.data(), 800, 480, 800 * 2), FALSE);
  // The title bar is there in the unit's colour.
  EXPECT_EQ(p.at(83, 443), gCOLOR_pcolColorTable[238]);
}

}  // namespace
