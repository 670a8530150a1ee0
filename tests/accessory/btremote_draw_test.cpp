// The wireless remote's data page, battery gauge and confirmation box, drawn
// into an 800 x 480 page and read back pixel by pixel.
#include <vector>

#include "btremote_env.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "navdata/u_convert.h"
#include "support/screen_page.h"
#include "runtime/l_mutex.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "unit/t_info.h"

using namespace btr_env;
using btremote::state;

namespace {

// Distinct colours for the entries the page uses.
constexpr COLOR kBack = 0x0841, kBar = 0x1082, kShade = 0x18C3, kEdge = 0x2104, kText = 0xFFFF, kGauge = 0x2945;

// A page starts out filled with kBack, so an untouched Page() serves as the blank reference that
// drawn areas are compared with.
struct Page : test_support::ScreenPage {
  Page() : ScreenPage(kBack) {}
  // The pixels of the rectangle, y up.
  std::vector<COLOR> area(S32 x, S32 y, S32 w, S32 h) const {
    std::vector<COLOR> out;
    // Collects row by row from the lowest row up, w * h pixels in all. Two areas compare equal
    // only if they have the same size and match in each pixel.
    for (S32 j = y; j < y + h; ++j)
      for (S32 i = x; i < x + w; ++i) out.push_back(at(i, j));
    return out;
  }
};

// Builds on the remote's fixture with real fonts and a palette whose entries are told apart by
// colour, so a pixel's value shows which entry painted it.
class RemoteDraw : public RemoteTest {
 public:
  void SetUp() override {
    RemoteTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    COLOR_vResetForTests();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
    G_TRUETYPE_vResetForTests();
    // A fatal failure here makes the framework skip the test body, so nothing is drawn without
    // fonts.
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The entries are set after the palette reset above, which would otherwise undo them.
    gCOLOR_pcolColorTable[238] = kBack;
    gCOLOR_pcolColorTable[236] = kBar;
    gCOLOR_pcolColorTable[239] = kShade;
    gCOLOR_pcolColorTable[32] = kEdge;
    gCOLOR_pcolColorTable[35] = kText;
    gCOLOR_pcolColorTable[243] = kGauge;
  }
  void TearDown() override {
    // Puts the palette back so that the colours set here do not reach tests that follow.
    COLOR_vResetForTests();
    RemoteTest::TearDown();
  }
  // A slot of the data page does not hold a value itself. It holds the id of the item to show,
  // stored with the type D_FCID.
  static void fcid(const char (&slot)[5], const char (&item)[5]) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(slot), FOURCC(item), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  static void depth(float metres, bool valid) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), metres, P_NORMAL, D_DEPTH, nullptr, valid ? DB_NEVER_EXPIRES : 1);
    // The invalid depth is written with a lifetime of 1 and the clock is then moved 1500 ms on, so
    // the entry exists but has expired by the time it is drawn.
    if (!valid) svc_clock::advance_ms(1500);
  }
  // The title as the page draws it, on a page of its own.
  static std::vector<COLOR> title_alone(const char* text, POINT at, S32 w, S32 h) {
    Page p;
    // The drawing call takes the point by address, so it gets a copy and the original still names
    // the corner of the area returned.
    POINT a = at;
    G_STRING_vPut(&p.bmp, kText, &a, myriad_pro_bold_size38_font_def_ptr, reinterpret_cast<const BYTE*>(text));
    return p.area(at.x, at.y, w, h);
  }
};

TEST_F(RemoteDraw, BarsDividersAndOutlineAtTheirPixels) {
  start();
  Page p;
  // Filled with 0 instead of kBack, so the kBack pixels expected below prove that the layer paints
  // its own background.
  G_BMP_vSet(&p.bmp, 0);
  T_BTREMOTE_vDrawRemoteInfoLayer(&p.bmp, nullptr);
  // With y up, the outline lies on the outermost pixels, the light bars two pixels wide at left
  // and top and the shade at right and bottom. The horizontal divider covers y 238 to 241 and the
  // vertical one x 398 to 401, in two pieces from y 13 to 237 and from 252 to 476. The kBack
  // points lie just beyond the ends of these strips.
  struct Case {
    S32 x, y;
    COLOR c;
  } cases[] = {{0, 0, kEdge},      {0, 479, kEdge},    {799, 240, kEdge}, {400, 479, kEdge},  {1, 240, kBar},
               {2, 240, kBar},     {3, 240, kBack},    {400, 477, kBar},  {400, 478, kBar},   {400, 1, kShade},
               {400, 2, kShade},   {797, 240, kShade}, {798, 2, kShade},  {797, 478, kBar},  {398, 13, kBar},
               {401, 237, kBar},   {402, 100, kBack},  {397, 100, kBack}, {398, 252, kBar},   {401, 476, kBar},
               {13, 238, kBar},    {786, 241, kBar},   {787, 240, kBack}, {12, 240, kBack},   {200, 100, kBack},
               {400, 12, kBack},   {400, 242, kBack}};
  for (const Case& c : cases) EXPECT_EQ(p.at(c.x, c.y), c.c) << c.x << "," << c.y;
}

// The level is rounded up to tenths and each tenth adds 6 pixels, less 1: 10 % gives 1 * 6 - 1 =
// 5, 11 % gives 2 * 6 - 1 = 11 and 100 % gives 59. The colour changes from red to green above 20
// %.
TEST_F(RemoteDraw, BatteryGaugeByLevel) {
  start();
  constexpr COLOR red[3] = {0xFC10, 0xF800, 0x7800};
  constexpr COLOR green[3] = {0x9ED4, 0x3DA9, 0x1AC4};
  struct Case {
    U32 percent;
    S32 height;  // 0: no gauge
    const COLOR* shades;
  } cases[] = {{0, 0, nullptr}, {1, 5, red},    {10, 5, red},   {11, 11, red},
               {20, 11, red},   {21, 17, green}, {30, 17, green}, {100, 59, green}};
  for (const Case& c : cases) {
    state().s_u32BatteryStatus.store(c.percent);
    Page p;
    T_BTREMOTE_vDrawRemoteInfoLayer(&p.bmp, nullptr);
    // At 0 the gauge is left out altogether, so points of its frame, interior and bar must all
    // show the plain background.
    if (c.height == 0) {
      EXPECT_EQ(p.at(747, 410), kBack) << c.percent;
      EXPECT_EQ(p.at(752, 416), kBack) << c.percent;
      EXPECT_EQ(p.at(770, 450), kBack) << c.percent;
      continue;
    }
    // The frame and the interior.
    EXPECT_EQ(p.at(747, 410), kBar) << c.percent;
    EXPECT_EQ(p.at(751, 413), kGauge) << c.percent;
    EXPECT_EQ(p.at(799, 450), kEdge) << c.percent;
    // The three columns from (752, 416): 3, 34 and 3 pixels wide; the icon
    // covers the middle one from (755, 421) up.
    for (S32 x : {752, 754}) {
      EXPECT_EQ(p.at(x, 416), c.shades[0]) << c.percent;
      // The topmost filled row is 416 + height - 1 and the row above it must be empty. At 100 %
      // these are 474 and 475.
      EXPECT_EQ(p.at(x, 416 + c.height - 1), c.shades[0]) << c.percent;
      EXPECT_EQ(p.at(x, 416 + c.height), kShade) << c.percent;
    }
    EXPECT_EQ(p.at(755, 416), c.shades[1]) << c.percent;
    // The last pixel of the middle column, 755 + 34 - 1 = 788, taken at y 420 because the icon
    // begins one row higher.
    EXPECT_EQ(p.at(788, 420), c.shades[1]) << c.percent;
    for (S32 x : {789, 791}) {
      EXPECT_EQ(p.at(x, 416), c.shades[2]) << c.percent;
      EXPECT_EQ(p.at(x, 416 + c.height - 1), c.shades[2]) << c.percent;
      EXPECT_EQ(p.at(x, 416 + c.height), kShade) << c.percent;
    }
    // The pixels next to the bar on both sides, x 792 and 751, belong to the interior and must
    // stay unfilled.
    EXPECT_EQ(p.at(792, 416), kShade) << c.percent;
    EXPECT_EQ(p.at(751, 416), kShade) << c.percent;
  }
}

// The blinking is counted in draws, not in time, and its phase is kept between calls. A fresh page
// per draw makes sure that a title seen was painted by that very draw.
TEST_F(RemoteDraw, InvalidDepthOnEverySecondDrawAndAValidOneOnEach) {
  start();
  fcid("BDEP", "IDEP");
  const char* title = "Depth";
  const std::vector<COLOR> drawn = title_alone(title, {13, 430}, 200, 40);
  const std::vector<COLOR> blank = Page().area(13, 430, 200, 40);
  for (bool valid : {true, false}) {
    depth(4.2f, valid);
    for (int draw = 0; draw < 4; ++draw) {
      Page p;
      T_BTREMOTE_vDrawRemoteInfoLayer(&p.bmp, nullptr);
      // The first draw after the depth goes invalid still shows it, the second hides it, and so
      // on. After the valid draws the phase must therefore start at shown.
      const bool shown = valid || draw % 2 == 0;
      EXPECT_EQ(p.area(13, 430, 200, 40) == drawn, shown) << valid << " draw " << draw;
      // Compared with the blank page as well as with the title, so a half-drawn title fails both
      // ways.
      EXPECT_EQ(p.area(13, 430, 200, 40) == blank, !shown) << valid << " draw " << draw;
      // The value's digits end at x 388, right of the left column's middle.
      EXPECT_EQ(p.area(200, 252, 188, 150) != Page().area(200, 252, 188, 150), shown) << valid << " draw " << draw;
    }
  }
}

TEST_F(RemoteDraw, PagesShowTheirTitlesTopLeftAndBottomLeft) {
  start();
  // All six slots point at the same item, so differing titles can only come from the slots
  // themselves.
  for (const char* slot : {"BDEP", "BSPD", "BHDG", "BVLT", "BXTE", "BBRG"}) {
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(slot[0], slot[1], slot[2], slot[3]), FOURCC("IDEP"), P_NORMAL,
                                    D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  // A valid value is needed, since an item without one leaves its cell empty and the title would
  // be missing too.
  depth(7.5f, true);
  struct Case {
    U32 page;
    const char* top_left;
    const char* bottom_left;
  } cases[] = {{1, "Depth", "Voltage"}, {2, "XTE", "Bearing"}};
  for (const Case& c : cases) {
    state().s_u32DataBarPage.store(c.page);
    Page p;
    T_BTREMOTE_vDrawRemoteInfoLayer(&p.bmp, nullptr);
    EXPECT_EQ(p.area(13, 430, 250, 40), title_alone(c.top_left, {13, 430}, 250, 40)) << c.page;
    // The lower cells repeat the upper ones 239 pixels further down: 430 - 239 = 191.
    EXPECT_EQ(p.area(13, 191, 250, 40), title_alone(c.bottom_left, {13, 191}, 250, 40)) << c.page;
  }
}

TEST_F(RemoteDraw, SlotsWithoutAnItemOrAValueDrawNothing) {
  start();
  fcid("BDEP", "ZZZZ");  // names an item that does not exist: empty value text
  // This slot holds a plain number without the type D_FCID, so it names no item and must be
  // treated as unassigned.
  H_DATABASE_bUpdateEverythingU32(FOURCC("BVLT"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Page p;
  T_BTREMOTE_vDrawRemoteInfoLayer(&p.bmp, nullptr);
  // The areas cover the two left cells inside the dividers, title and value alike, so not even a
  // title may appear.
  EXPECT_EQ(p.area(13, 252, 380, 224), Page().area(13, 252, 380, 224));
  EXPECT_EQ(p.area(13, 13, 380, 224), Page().area(13, 13, 380, 224));
}

// The box: max(title 19 pt, value 44 pt) + 66 wide, 135 high, centred right
// of the readout column.
TEST_F(RemoteDraw, ConfirmationBoxSizeAndPlace) {
  start();
  static const ARRAY_OF_STRING_PTRS declutter = {"Chart Declutter"};
  static const ARRAY_OF_STRING_PTRS deploy = {"Deploy/Retract"};
  // The short "On" leaves the width to the title, while the long 44 pt value outgrows its 19 pt
  // title. The second case changes only the view, on which the width of the readout column may
  // depend.
  struct Case {
    const ARRAY_OF_STRING_PTRS* title;
    const char* value;
    U32 view;
  } cases[] = {{&declutter, "On", SONAR_VIEW_PRIORITY},
               {&declutter, "On", VEXA_DIGIT_VIEW_PRIORITY},
               {&deploy, "Retracted and Stowed Away", SONAR_VIEW_PRIORITY}};
  for (const Case& c : cases) {
    set("CVEW", c.view);
    // The box is handed over to the module's state and not freed here. Clearing the confirmation
    // at the end of each round removes it from there.
    auto* box = static_cast<CONF_MSG_BOX*>(H_MEMORY_pvMalloc(sizeof(CONF_MSG_BOX)));
    std::memset(static_cast<void*>(box), 0, sizeof *box);
    box->pTitle = c.title;
    {
      // The four fields belong together and are written under the remote's mutex. The inner block
      // gives it up again before the drawing call.
      MutexGuard lock(RES_BT_REMOTE);
      state().s_pMessageBox = box;
      state().s_pMessageBoxString = c.title;
      state().s_u32MSSCurrentState = 1;
      std::snprintf(state().s_cMSSStateString, sizeof state().s_cMSSStateString, "%s", c.value);
    }
    Page p;
    T_BTREMOTE_vRenderMessageBox(&p.bmp, nullptr);
    const U32 wt = G_STRING_u32GetWidth(myriad_pro_bold_size19_font_def_ptr, reinterpret_cast<const BYTE*>((*c.title)[0]));
    const U32 wv = G_STRING_u32GetWidth(myriad_pro_bold_size44_font_def_ptr, reinterpret_cast<const BYTE*>(c.value));
    const S32 w = static_cast<S32>(std::max(wt, wv) + 66);
    const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
    // The box is centred in what the readout column leaves free. Without a column a box 266 wide
    // would start at x (800 - 266) / 2 = 267; y is 345 / 2, rounded down to 172.
    const POINT corner = {xo + (800 - xo - w) / 2, (480 - 135) / 2};
    Page want;
    U_DIALOG_vDrawBorderAndTitle(&want.bmp, &corner, (*c.title)[0], JUSTIFICATION_CENTER, w, 135, 80, FALSE);
    POINT at = {corner.x + (w - static_cast<S32>(wv)) / 2, corner.y + 28};
    G_STRING_vPut(&want.bmp, kText, &at, myriad_pro_bold_size44_font_def_ptr, reinterpret_cast<const BYTE*>(c.value));
    EXPECT_EQ(p.area(0, 0, 800, 480), want.area(0, 0, 800, 480)) << (*c.title)[0] << " view " << c.view;
    // Guards against two empty pages passing as equal: something must have been drawn inside the
    // box.
    EXPECT_NE(p.area(corner.x, corner.y, w, 135), Page().area(corner.x, corner.y, w, 135));
    T_BTREMOTE_vClearVisualConfirmation();
  }
  // Clearing the confirmation also empties the state text, so the next box cannot show an old
  // value.
  EXPECT_EQ(state().s_cMSSStateString[0], '\0');
}

TEST_F(RemoteDraw, SyncCompleteNoteAndSyncDialogDraw) {
  start();
  // With neither a message box nor the sync note pending, the drawing call must leave the page
  // untouched.
  Page none;
  T_BTREMOTE_vRenderMessageBox(&none.bmp, nullptr);
  EXPECT_EQ(none.area(0, 0, 800, 480), Page().area(0, 0, 800, 480));
  state().s_bSyncComplete.store(TRUE);
  Page note;
  T_BTREMOTE_vRenderMessageBox(&note.bmp, nullptr);
  Page want;
  U_DIALOG_vDrawDialog(&want.bmp, "Remote Syncing is Complete", myriad_pro_bold_size17_font_def_ptr, nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  EXPECT_EQ(note.area(0, 0, 800, 480), want.area(0, 0, 800, 480));
  EXPECT_NE(note.area(0, 0, 800, 480), Page().area(0, 0, 800, 480));
  // The flag is taken back before the sync dialog is drawn, so the note plays no part in that
  // page.
  state().s_bSyncComplete.store(FALSE);
  Page sync;
  T_BTREMOTE_vRenderSyncMessage(&sync.bmp, nullptr);
  // 620 x 400, centred: the corners of the box are drawn, the screen's are not.
  EXPECT_NE(sync.area(90, 40, 620, 400), Page().area(90, 40, 620, 400));
  // The box covers x 90 to 709 and y 40 to 439, so both of these points lie outside it and must
  // keep the background.
  EXPECT_EQ(sync.at(5, 5), kBack);
  EXPECT_EQ(sync.at(795, 475), kBack);
}

}  // namespace
