// The navigation info boxes: which box draws when (navigating or not, a
// valid time, a readable or blinking position, the almanac's answer), the
// layout at its exact coordinates (dividers, texts, icons, the moon cells),
// the AM/PM marker against python's datetime under two time zones, and the
// sunrise box's UTC day and times under a zone far from UTC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "chartoverlay/t_nav_info_boxes.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "navdata/nav_icons.h"
#include "navdata/t_nav_twr.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/svc_clock.h"
#include "support/chartoverlay_hook_double.h"
#include "support/language_env.h"
#include "support/scoped_zone.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace info_boxes_cases {

// The bitmap leaves room on every side of the box, so that stray drawing shows up. With its corner
// at (100, 50) a box of 158 by 94 pixels covers x 100 to 257 and y 50 to 143, and its bar reaches
// one row further below and above.
constexpr S32 kW = 400;
constexpr S32 kH = 200;
// Also the value of the colour table entries that SetUp does not set apart, so a pixel drawn
// through one of those entries cannot be told from an untouched one.
constexpr COLOR kBack = 0x0000;
constexpr COLOR kText = 0xFFFF;      // entry 35
constexpr COLOR kDivider = 0x07E0;   // entry 236
constexpr COLOR kBarEntry = 0x001F;  // entry 238, the bar's colour
// The box's corner in the test bitmap.
constexpr S32 kX = 100;
constexpr S32 kY = 50;

// One call of the text probe. The font is kept as a pointer and compared by identity with what
// bold() returns, and the coordinates are those handed to the probe, not measured pixels.
struct Text {
  std::string text;
  const FONT_DEF* font;
  S32 x, y;
};
// Global because the probe is a plain function pointer without a context. Records stay in drawing
// order, which the tests rely on when they index them. draw() does not empty the list, so a test
// that draws twice clears it in between if it counts or searches again.
std::vector<Text> g_texts;
void record_text(const char* t, const FONT_DEF* f, S32 x, S32 y, COLOR) { g_texts.push_back({t, f, x, y}); }

const FONT_DEF* bold(U32 size) { return T_INFO_pFont(size); }
// Expected positions are worked out from the same font metrics the boxes use, so the tests pin the
// alignment rule and not the pixel width of a particular glyph.
S32 width(const FONT_DEF* f, const std::string& t) {
  return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(t.c_str())));
}

// The sunrise hook's double: the date asked for and the times it gives.
struct SunCall {
  // The zone starts at -1 because the expected value is 0: a hook that was not called cannot pass
  // for one that was asked for UTC.
  int calls = 0;
  S32 year = 0, month = 0, day = 0;
  double lat = 0, lon = 0, zone = -1;
};
SunCall g_sun;
S32 g_rise[2] = {6, 30};
S32 g_set[2] = {18, 5};
BOOLEAN sun_ok(double lat, double lon, S32 y, S32 m, S32 d, double zone, S32* rh, S32* rm, S32* sh, S32* sm, S32* nh,
               S32* nm) {
  // The braces build a whole new record before it is assigned, so g_sun.calls + 1 still reads the
  // old count.
  g_sun = {g_sun.calls + 1, y, m, d, lat, lon, zone};
  *rh = g_rise[0];
  *rm = g_rise[1];
  *sh = g_set[0];
  *sm = g_set[1];
  *nh = 6;
  *nm = 31;
  return TRUE;
}
// New moon 1/11, full 1/25, first quarter 1/18, last quarter 2/2.
BOOLEAN moon_ok(double, double, S32, S32, S32, double, S32* nm, S32* nd, S32* fm, S32* fd, S32* qm, S32* qd, S32* lm,
                S32* ld) {
  *nm = 1;
  *nd = 11;
  *fm = 1;
  *fd = 25;
  *qm = 1;
  *qd = 18;
  *lm = 2;
  *ld = 2;
  return TRUE;
}
// Note the order of the out parameters, the same as in moon_ok: new, full, first quarter, last
// quarter. The box draws new, first, full, last instead, so a mix-up of the pairs shows as dates
// in the wrong cells.
BOOLEAN moon_wide(double, double, S32, S32, S32, double, S32* nm, S32* nd, S32* fm, S32* fd, S32* qm, S32* qd, S32* lm,
                  S32* ld) {
  // Dates whose text is far wider than a cell.
  *nm = *fm = *qm = *lm = 12345678;
  *nd = *fd = *qd = *ld = 7;
  return TRUE;
}
// Leaves the out parameters unwritten, so a box that ignored the FALSE would work with values
// nobody set.
BOOLEAN moon_none(double, double, S32, S32, S32, double, S32*, S32*, S32*, S32*, S32*, S32*, S32*, S32*) {
  return FALSE;
}

// Fixture that renders a box into a bitmap in memory and judges it in two ways: by the colour of
// its pixels and by the texts reported to the probe. Route, waypoint slots, colour table, language
// and database are global, so SetUp saves or resets them and TearDown puts them back.
class InfoBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    // Several tests begin with an entry that must be missing, such as IDTM for the time boxes or
    // ILTD for the position box, so each test starts from a freshly initialised database.
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    U_CONVERT_vInitialiseConversionUtility();
    T_INFO_vResetForTests();
    // The table is copied before it is flattened to the background colour, and TearDown copies it
    // back. Only the three entries set below stay visible, which lets a test tell text, divider
    // and bar apart by colour alone.
    saved_colours_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    std::fill(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES, kBack);
    gCOLOR_pcolColorTable[35] = kText;
    gCOLOR_pcolColorTable[236] = kDivider;
    gCOLOR_pcolColorTable[238] = kBarEntry;
    // The bar opaque (its alpha is the weight of what lies beneath), and
    // its colour as it comes out.
    T_INFO_vSetAlpha(0);
    {
      // A 4 by 4 trial bitmap is enough to learn the bar's final colour. It is measured instead of
      // assumed equal to kBarEntry, since the bar goes through blending before it reaches the
      // pixels.
      std::vector<COLOR> scratch(16, kBack);
      BITMAP b{};
      G_BUFFERS_pCreateBitmap(4, 4, &b, reinterpret_cast<const U32*>(scratch.data()));
      T_INFO_vDrawInfoBar(&b, 4, 2, 0, 1, IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR);
      // Index 5 is column 1 of the second stored row, a pixel inside the bar just drawn. The three
      // checks that follow matter because the tests count pixels by exact colour: if two of the
      // colours were equal, their counts would merge.
      kBar = scratch[5];
      ASSERT_NE(kBar, kBack);
      ASSERT_NE(kBar, kText);
      ASSERT_NE(kBar, kDivider);
    }
    // bmp_ draws straight into this vector's storage. Tests therefore wipe it with std::fill,
    // which keeps the storage in place; resizing it would leave bmp_ pointing at freed memory.
    pixels_.assign(static_cast<size_t>(kW * kH), kBack);
    G_BUFFERS_pCreateBitmap(kW, kH, &bmp_, reinterpret_cast<const U32*>(pixels_.data()));
    g_texts.clear();
    g_sun = {};
    T_NAV_INFOBOX_vSetTextProbeForTests(record_text);
    // Route and slots are saved by value, because the waypoint tests overwrite them in place in
    // the shared tables.
    saved_route_ = *T_NAV_pGetCurrentRoute();
    for (size_t i = 0; i < std::size(kSlots); ++i) saved_slots_[i] = T_NAV_pWaypointTable()[kSlots[i]];
  }
  void TearDown() override {
    // The probe is removed first, so nothing drawn after this test is added to g_texts.
    T_NAV_INFOBOX_vSetTextProbeForTests(nullptr);
    for (size_t i = 0; i < std::size(kSlots); ++i) T_NAV_pWaypointTable()[kSlots[i]] = saved_slots_[i];
    *T_NAV_pGetCurrentRoute() = saved_route_;
    std::copy(saved_colours_.begin(), saved_colours_.end(), gCOLOR_pcolColorTable);
    T_INFO_vResetForTests();
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    H_DATABASE_vInit();
    // The position and time tests move the service clock forward to let entries expire; later
    // tests must not inherit that shifted time.
    test_support::end_virtual_clock();
  }

  // The reference to an array of five accepts just four-character literals with their terminator,
  // so an id of the wrong length does not compile. Entries do not expire unless the test passes a
  // timeout.
  static void set_u32(const char (&id)[5], U32 v, DATA_TYPE t = D_UNKNOWN, U32 timeout = DB_NEVER_EXPIRES) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, t, nullptr, timeout);
  }
  static void set_s32(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FOURCC(id), v, P_NORMAL); }
  static void set_float(const char (&id)[5], float v, DATA_TYPE t, U32 timeout = DB_NEVER_EXPIRES) {
    H_DATABASE_bUpdateEverythingFloat(id_of(id), v, P_NORMAL, t, nullptr, timeout);
  }
  static void navigating(bool on) { set_u32("INIP", on ? 1 : 0); }
  // Serves ids that come as plain pointers, as in the loops of values(), where the array length
  // that set_u32 asks for is lost. The pointer must lead to at least four characters.
  static FOURCHARID id_of(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

  // Some navigation values for the value boxes.
  static void values() {
    // The tests that use these values check only that enough text pixels appear, not which digits,
    // so the numbers matter less than the presence of an entry with the fitting data type.
    for (const char* id : {"IXTE", "IDTG", "IDTF"}) {
      H_DATABASE_bUpdateEverythingFloat(id_of(id), 1852.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
    }
    for (const char* id : {"ISPD", "ISMG"}) {
      H_DATABASE_bUpdateEverythingFloat(id_of(id), 3.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
    }
    for (const char* id : {"ICMG", "ITRK"}) {
      H_DATABASE_bUpdateEverythingFloat(id_of(id), 90.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
    }
    for (const char* id : {"ITTG", "ITTF", "IETA", "IETF"}) {
      H_DATABASE_bUpdateEverythingS32(id_of(id), 3725, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
    }
  }

  // A waypoint in a slot: name and icon.
  void waypoint(size_t i, const char* name, U8 icon) {
    // The record is zeroed first, so nothing of the slot's former waypoint survives, and snprintf
    // ends the name even when it has to cut it.
    WAYPOINT w{};
    WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
    w.u8Icon = icon;
    std::snprintf(w.sName, sizeof w.sName, "%s", name);
    T_NAV_pWaypointTable()[kSlots[i]] = w;
  }

  // Boxes count y upwards from the bottom edge while the pixels are stored from the top row down.
  // The point (100, 49) is therefore found at (200 - 1 - 49) * 400 + 100 = 60100. There is no
  // range check, so callers must stay inside the bitmap.
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  S32 count(COLOR c) const { return static_cast<S32>(std::count(pixels_.begin(), pixels_.end(), c)); }
  bool blank() const { return count(kBack) == kW * kH; }
  // Every pixel of a colour lies in the rectangle (inclusive bounds) and
  // the rectangle is filled with it.
  void expect_only_in(COLOR c, const std::vector<std::array<S32, 4>>& boxes) const {
    // Both directions are checked: each pixel of the rectangles has the colour, and the total in
    // the bitmap equals their area, so none lies elsewhere. The rectangles must not overlap, as
    // shared pixels would be counted twice. One divider from x + 4 to x + 155 and two rows high
    // gives 152 * 2 = 304.
    S32 inside = 0;
    for (const auto& b : boxes) {
      for (S32 y = b[1]; y <= b[3]; ++y) {
        for (S32 x = b[0]; x <= b[2]; ++x) {
          EXPECT_EQ(at(x, y), c) << x << "," << y;
          ++inside;
        }
      }
    }
    EXPECT_EQ(count(c), inside);
  }
  // The text drawn, or null.
  static const Text* text(const std::string& t) {
    // Returns the first match. The pointer leads into g_texts and is valid only until the list is
    // cleared or grows, so tests read it before they draw again.
    for (const Text& r : g_texts) {
      if (r.text == t) return &r;
    }
    return nullptr;
  }
  // The icon's pixels at (x, y) as the box has them: drawn alone on the bar.
  bool icon_at(const ICON* icon, S32 x, S32 y) const {
    // The reference starts out filled with the bar's colour, so see-through parts of the icon come
    // out as they do in the box. The whole rectangle is compared, which also fails if a text or
    // divider runs into the icon.
    std::vector<COLOR> alone(static_cast<size_t>(kW * kH), kBar);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(alone.data()));
    const POINT p{x, y};
    G_ICON_vPut(&b, icon, &p);
    // Stays false when the icon leaves no trace on the bar. Without it, an icon with nothing
    // visible would match a box that never drew one.
    bool drawn = false;
    for (S32 yy = y; yy < y + static_cast<S32>(G_ICON_u32GetHeight(icon)); ++yy) {
      for (S32 xx = x; xx < x + static_cast<S32>(G_ICON_u32GetWidth(icon)); ++xx) {
        const COLOR want = alone[static_cast<size_t>((kH - 1 - yy) * kW + xx)];
        if (at(xx, yy) != want) {
          // Stops at the first wrong pixel, so a misplaced icon gives one message with its offset
          // instead of hundreds.
          ADD_FAILURE() << "icon pixel " << xx - x << "," << yy - y << ": " << at(xx, yy) << " not " << want;
          return false;
        }
        drawn = drawn || want != kBar;
      }
    }
    return drawn;
  }
  // Pixels of the text colour inside a rectangle.
  S32 text_pixels(S32 x0, S32 y0, S32 x1, S32 y1) const {
    // Counts exact matches only, so pixels where a glyph's edge is blended with the bar are left
    // out. That is why callers ask for more than a small threshold and not for an exact number.
    S32 n = 0;
    for (S32 y = y0; y <= y1; ++y) {
      for (S32 x = x0; x <= x1; ++x) n += at(x, y) == kText ? 1 : 0;
    }
    return n;
  }

  void draw(INFO_BOX_RENDERING_FUNCTION f, VIB_DIRECTION dir = VIBD_DOWN) {
    // The renderer gets its own copy of the corner, which it may move on to the next box depending
    // on the direction. The moved value is kept in corner_after_, and the next call starts again
    // at (kX, kY). Neither pixels nor recorded texts are wiped here.
    POINT corner{kX, kY};
    f(&bmp_, &corner, dir, LANGUAGE_ENGLISH);
    corner_after_ = corner;
  }

  // saved_slots_ holds exactly three waypoints, so its size has to change along with this list.
  static constexpr U16 kSlots[] = {20, 21, 22};
  COLOR kBar = 0;
  std::vector<COLOR> saved_colours_;
  std::vector<COLOR> pixels_;
  BITMAP bmp_{};
  POINT corner_after_{};
  ROUTE saved_route_{};
  std::array<WAYPOINT, 3> saved_slots_{};
  // Tests fill in fields of its table and then call install(), again after each change. Fields
  // left alone keep the double's own answer.
  test_support::ChartoverlayHookDouble hooks_;
};

// ---- The table ----
TEST_F(InfoBoxes, TheFourteenBoxesHaveTheirItemsTitlesAndRenderers) {
  const struct {
    NAV_DRAW draw;
    const char* item;
    const char* title;
    INFO_BOX_RENDERING_FUNCTION f;
  } want[] = {
      {NAV_DRAW_BOX_POSITION, "BPOS", "Position", IBRF_vRenderPositionInfoBox},
      {NAV_DRAW_BOX_TIME_DATE, "BTIM", "Time+Date", IBRF_vRenderTimeDateInfoBox},
      {NAV_DRAW_BOX_TIME, "BTMO", "Time", IBRF_vRenderTimeOnlyInfoBox},
      {NAV_DRAW_BOX_SUN, "BSUN", "Sunrise/Sunset", IBRF_vRenderSunriseSunsetInfoBox},
      {NAV_DRAW_BOX_MOON, "BMPH", "Moon Phase", IBRF_vRenderMoonPhaseInfoBox},
      {NAV_DRAW_BOX_XTE_DTG, "QCTD", "XTE/Distance", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox},
      {NAV_DRAW_BOX_TTG_SPEED, "QTSP", "TTG/Speed", IBRF_vRenderTimeToGoOverSpeedInfoBox},
      {NAV_DRAW_BOX_CMG_SMG, "QCOS", "CMG/SMG", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox},
      {NAV_DRAW_BOX_TRK_CMG, "QTOC", "TRK/CMG", IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox},
      {NAV_DRAW_BOX_WPT_TTG, "QWTG", "Waypoint/TTG", IBRF_vRenderWayPointOverTimeToGoInfoBox},
      {NAV_DRAW_BOX_DTG_TTG, "QDTG", "WPTnext/TTG/DTG", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox},
      {NAV_DRAW_BOX_DTG_ETA, "QETA", "WPTnext/ETA/DTG", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox},
      {NAV_DRAW_BOX_DTG_TTG_FINAL, "QDTF", "WPTend/TTG/DTG", IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox},
      {NAV_DRAW_BOX_DTG_ETA_FINAL, "QETF", "WPTend/ETA/DTG",
       IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox},
  };
  // Together with the search below this shows a one-to-one match: fourteen different draw codes
  // are each found in a table of just fourteen entries, so there is no extra or doubled one. The
  // order of the table is left open.
  ASSERT_EQ(std::size(want), T_NAV_INFOBOX_aBoxes.size());
  for (const auto& w : want) {
    const auto e = std::find_if(T_NAV_INFOBOX_aBoxes.begin(), T_NAV_INFOBOX_aBoxes.end(),
                                [&](const T_NAV_INFOBOX_ENTRY& x) { return x.eDraw == w.draw; });
    ASSERT_NE(e, T_NAV_INFOBOX_aBoxes.end()) << w.item;
    EXPECT_EQ(e->fcidItem, MAKE_FOURCHARID(w.item[0], w.item[1], w.item[2], w.item[3])) << w.item;
    EXPECT_STREQ((*e->pTitle)[LANGUAGE_ENGLISH], w.title) << w.item;
    EXPECT_EQ(e->pfnRender, w.f) << w.item;
    EXPECT_EQ(T_NAV_INFOBOX_pfnRenderer(w.draw), w.f) << w.item;
  }
  // Draw codes that are not info boxes must give null, so a caller can tell from the lookup
  // whether there is a box to render.
  for (NAV_DRAW other : {NAV_DRAW_CHART, NAV_DRAW_CHART_3D, NAV_DRAW_PILOT_BOOK, NAV_DRAW_BIG_DIGITS}) {
    EXPECT_EQ(T_NAV_INFOBOX_pfnRenderer(other), nullptr) << other;
  }
}

// ---- Two values ----
TEST_F(InfoBoxes, TwoValueBoxesDrawOnlyWhileNavigatingWithTheirDividers) {
  values();
  const INFO_BOX_RENDERING_FUNCTION boxes[] = {
      IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, IBRF_vRenderTimeToGoOverSpeedInfoBox,
      IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox};
  for (INFO_BOX_RENDERING_FUNCTION f : boxes) {
    std::fill(pixels_.begin(), pixels_.end(), kBack);
    navigating(false);
    draw(f);
    EXPECT_TRUE(blank());
    // A missing INIP has to count as not navigating, just like a stored 0.
    H_DATABASE_vDeleteEntry(FOURCC("INIP"));
    draw(f);
    EXPECT_TRUE(blank());
    navigating(true);
    draw(f);
    // The dividers: x + 4 .. x + 155 at y + 48 and y + 49, nothing else.
    expect_only_in(kDivider, {{kX + 4, kY + 48, kX + 155, kY + 49}});
    // The bar under everything, and both values in their halves.
    // (the readouts' bar reaches a pixel below and above the box.)
    EXPECT_EQ(at(kX, kY - 1), kBar);
    // The bar runs from y - 1 to y + 94 and from x to x + 157. Two of its corners are probed here,
    // and the checks after this one take the pixels just outside it on all four sides.
    EXPECT_EQ(at(kX + 157, kY + 94), kBar);
    EXPECT_EQ(at(kX - 1, kY), kBack);
    EXPECT_EQ(at(kX + 158, kY + 93), kBack);
    EXPECT_EQ(at(kX + 157, kY + 95), kBack);
    EXPECT_EQ(at(kX, kY - 2), kBack);
    // The upper value belongs to rows 50 to 93 and the lower one to rows 0 to 47, on either side
    // of the divider in rows 48 and 49.
    EXPECT_GT(text_pixels(kX, kY + 50, kX + 157, kY + 93), 20);
    EXPECT_GT(text_pixels(kX, kY, kX + 157, kY + 47), 20);
  }
}

// ---- Three rows ----
TEST_F(InfoBoxes, ThreeRowBoxesNotNavigatingShowDashesIconZeroAndBothValues) {
  values();
  navigating(false);
  const struct {
    INFO_BOX_RENDERING_FUNCTION f;
    const char* label;
  } cases[] = {
      {IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "NEXT"},
      {IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, "NEXT"},
      {IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, "END"},
      {IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, "END"},
  };
  for (const auto& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), kBack);
    g_texts.clear();
    draw(c.f);
    expect_only_in(kDivider, {{kX + 2, kY + 62, kX + 155, kY + 63}, {kX + 2, kY + 30, kX + 155, kY + 31}});
    const Text* name = text("---");
    ASSERT_NE(name, nullptr) << c.label;
    EXPECT_EQ(name->font, bold(14));
    // The name is aligned to the right: wherever it starts, it ends at x + 156. The label below
    // follows the same rule in its smaller font, with its top edge at y + 64.
    EXPECT_EQ(name->x + width(bold(14), "---"), kX + 156);
    EXPECT_EQ(name->y, kY + 36);
    const Text* label = text(c.label);
    ASSERT_NE(label, nullptr) << c.label;
    EXPECT_EQ(label->font, bold(9));
    EXPECT_EQ(label->x + width(bold(9), c.label), kX + 156);
    EXPECT_EQ(label->y, kY + 64 - static_cast<S32>(G_STRING_u32GetHeight(bold(9))));
    const ICON* icon = g_NAV_Icons_Large[0];
    // The icon is centred on y + 47, between the two dividers. An icon 28 pixels high, for
    // example, would start at 47 - 14 = 33 above the corner.
    EXPECT_TRUE(icon_at(icon, kX + 2, kY + 47 - static_cast<S32>(G_ICON_u32GetHeight(icon)) / 2)) << c.label;
    // Both values: above the upper divider and below the lower one.
    EXPECT_GT(text_pixels(kX, kY + 64, kX + 157, kY + 93), 20) << c.label;
    EXPECT_GT(text_pixels(kX, kY, kX + 157, kY + 29), 20) << c.label;
  }
}

// The next waypoint is deliberately the middle one of the route, so the three candidates differ:
// the NEXT boxes must show slot 21, the END boxes slot 22, and START from slot 20 would reveal a
// box that takes the first point.
TEST_F(InfoBoxes, ThreeRowBoxesNavigatingNameTheNextOrTheRoutesLastWaypoint) {
  values();
  navigating(true);
  waypoint(0, "START", 0);
  waypoint(1, "HARBOUR1", FISH1_ICON);  // cut to seven characters
  waypoint(2, "BUOYS", BUOY1_ICON);
  ROUTE* r = T_NAV_pGetCurrentRoute();
  *r = ROUTE{};
  r->u32CountBits = 3;
  for (size_t i = 0; i < 3; ++i) r->anWaypoint[i] = kSlots[i];
  // IDWP holds the number of a waypoint slot, not a position within the route.
  set_u32("IDWP", kSlots[1], D_WAYPOINT);
  const struct {
    INFO_BOX_RENDERING_FUNCTION f;
    const char* name;
    U8 icon;
  } cases[] = {
      {IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "HARBOUR", FISH1_ICON},
      {IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, "HARBOUR", FISH1_ICON},
      {IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, "BUOYS", BUOY1_ICON},
      {IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, "BUOYS", BUOY1_ICON},
  };
  for (const auto& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), kBack);
    g_texts.clear();
    draw(c.f);
    const Text* name = text(c.name);
    ASSERT_NE(name, nullptr) << c.name;
    EXPECT_EQ(name->x + width(bold(14), c.name), kX + 156);
    EXPECT_EQ(text("---"), nullptr);
    const ICON* icon = g_NAV_Icons_Large[c.icon];
    // icon_at reads the icon's size at once, so a gap in the icon table must end the test here.
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon_at(icon, kX + 2, kY + 47 - static_cast<S32>(G_ICON_u32GetHeight(icon)) / 2)) << c.name;
  }
  // A navigated route without points names no last waypoint.
  r->u32CountBits = 0;
  std::fill(pixels_.begin(), pixels_.end(), kBack);
  g_texts.clear();
  draw(IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox);
  EXPECT_NE(text("---"), nullptr);
  EXPECT_TRUE(
      icon_at(g_NAV_Icons_Large[0], kX + 2, kY + 47 - static_cast<S32>(G_ICON_u32GetHeight(g_NAV_Icons_Large[0])) / 2));
}

// Valid icon numbers run from 0 to NAV_ICON_COUNT - 1, but a waypoint stores its icon in a byte
// that can hold larger ones. The layout function is called directly here, so the number reaches it
// unchanged.
TEST_F(InfoBoxes, ThreeRowLayoutSkipsAnIconNumberPastTheTable) {
  // The first number past the icon table, and one far past it: no icon
  // pixels at all.
  for (U8 icon : {static_cast<U8>(NAV_ICON_COUNT), static_cast<U8>(200)}) {
    std::fill(pixels_.begin(), pixels_.end(), kBack);
    POINT corner{kX, kY};
    IBRF_vRender3RowWaypointInfoBox955(&bmp_, &corner, LANGUAGE_ENGLISH, "NEXT", "", FOURCC("ITTG"), FOURCC("IDTG"),
                                       icon);
    // The icon's column (x + 2 .. x + 30, rows y + 33 .. y + 60) holds only
    // the bar and the label/name texts' colour.
    for (S32 y = kY + 33; y <= kY + 60; ++y) {
      for (S32 x = kX + 2; x <= kX + 30; ++x) EXPECT_TRUE(at(x, y) == kBar || at(x, y) == kText) << x << "," << y;
    }
  }
}

// ---- Waypoint over time to go ----
TEST_F(InfoBoxes, WaypointOverTimeToGoNotNavigatingAndTheRightStep) {
  values();
  navigating(false);
  // Drawing downwards leaves the corner where it was. The second draw, to the right, must move x
  // by the box width of 158 so that a following box joins on without a gap.
  draw(IBRF_vRenderWayPointOverTimeToGoInfoBox, VIBD_DOWN);
  EXPECT_EQ(corner_after_.x, kX);
  EXPECT_EQ(corner_after_.y, kY);
  const Text* name = text("---");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->x + width(bold(14), "---"), kX + 156);
  EXPECT_EQ(name->y, kY + 98 - static_cast<S32>(G_STRING_u32GetHeight(bold(14))));
  const ICON* icon = g_NAV_Icons_Large[0];
  // The centre is y + 71 here, not y + 47 as in the three-row boxes, because the name and icon
  // share the upper half above the divider.
  EXPECT_TRUE(icon_at(icon, kX + 2, kY + 71 - static_cast<S32>(G_ICON_u32GetHeight(icon)) / 2));
  expect_only_in(kDivider, {{kX + 4, kY + 48, kX + 155, kY + 49}});
  // The time to go is drawn whether navigating or not.
  EXPECT_GT(text_pixels(kX, kY, kX + 157, kY + 47), 20);

  std::fill(pixels_.begin(), pixels_.end(), kBack);
  draw(IBRF_vRenderWayPointOverTimeToGoInfoBox, VIBD_RIGHT);
  EXPECT_EQ(corner_after_.x, kX + 158);
  EXPECT_EQ(corner_after_.y, kY);

  // Navigating: the name of IDWP, still the first icon whatever its own.
  navigating(true);
  waypoint(1, "REEF", FISH1_ICON);
  set_u32("IDWP", kSlots[1], D_WAYPOINT);
  std::fill(pixels_.begin(), pixels_.end(), kBack);
  g_texts.clear();
  draw(IBRF_vRenderWayPointOverTimeToGoInfoBox);
  EXPECT_NE(text("REEF"), nullptr);
  EXPECT_TRUE(icon_at(icon, kX + 2, kY + 71 - static_cast<S32>(G_ICON_u32GetHeight(icon)) / 2));
}

// ---- Position ----
TEST_F(InfoBoxes, PositionBoxNeedsTheLatitudeAndBlinksWhileInvalid) {
  draw(IBRF_vRenderPositionInfoBox);
  EXPECT_TRUE(blank());
  EXPECT_TRUE(g_texts.empty());

  set_u32("SIPF", F_DD_MM_MMM);
  // The timeout of 1 lets both coordinates expire once the clock is moved on by 2500 ms further
  // down; until then they count as valid.
  set_float("ILTD", 25.55f, D_POSITION_LAT, 1);
  set_float("ILND", -80.23f, D_POSITION_LON, 1);
  draw(IBRF_vRenderPositionInfoBox);
  char lat[U_NAV_POSITION_TEXT_BYTES] = {};
  char lon[U_NAV_POSITION_TEXT_BYTES] = {};
  // The expected strings come from the same formatter the box is meant to use. The test thus
  // checks which format, language and separator are passed on and where the text lands, not the
  // formatting itself.
  U_NAV_vFormatPosition(D_POSITION_LAT, 25.55f, lat, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, -80.23f, lon, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  ASSERT_EQ(g_texts.size(), 2u);
  EXPECT_EQ(g_texts[0].text, lat);
  EXPECT_EQ(g_texts[0].font, bold(16));
  // Centred on the box; a text as wide as the box or wider starts at its
  // left edge (the longitude in this format is).
  const auto centred = [](S32 w) { return w >= 158 ? kX : kX + (158 - w) / 2; };
  ASSERT_LT(width(bold(16), lat), 158);
  EXPECT_EQ(g_texts[0].x, centred(width(bold(16), lat)));
  EXPECT_EQ(g_texts[0].y, kY + 55);
  EXPECT_EQ(g_texts[1].text, lon);
  EXPECT_EQ(g_texts[1].x, centred(width(bold(16), lon)));
  EXPECT_EQ(g_texts[1].y, kY + 47 - static_cast<S32>(G_STRING_u32GetHeight(bold(16))));

  // Both time out: blink off, the bar alone; blink on, both texts.
  svc_clock::advance_ms(2500);
  // Expired coordinates are still shown, but only in the blink's on phase, so the phase is pinned
  // down before each draw. The timer call below flips it.
  ASSERT_EQ(T_INFO_bBlinkState(), FALSE);
  std::fill(pixels_.begin(), pixels_.end(), kBack);
  g_texts.clear();
  draw(IBRF_vRenderPositionInfoBox);
  EXPECT_TRUE(g_texts.empty());
  // The bar alone covers 158 columns by 96 rows, which is 15168 pixels. A divider or text in the
  // off phase would leave a hole in it.
  expect_only_in(kBar, {{kX, kY - 1, kX + 157, kY + 94}});
  T_INFO_vHandle(SEMA_TIMER_INFO);
  ASSERT_EQ(T_INFO_bBlinkState(), TRUE);
  draw(IBRF_vRenderPositionInfoBox);
  EXPECT_EQ(g_texts.size(), 2u);
  // Seconds format: the text follows SIPF.
  set_u32("SIPF", F_DD_MM_SS);
  g_texts.clear();
  draw(IBRF_vRenderPositionInfoBox);
  U_NAV_vFormatPosition(D_POSITION_LAT, 25.55f, lat, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_SPACE);
  ASSERT_FALSE(g_texts.empty());
  EXPECT_EQ(g_texts[0].text, lat);
}

// ---- Time and date, time only, large time ----
TEST_F(InfoBoxes, TimeAndDateNeedAValidTime) {
  set_u32("SITF", F_24HOUR);
  set_u32("SIDF", F_MMDDYY);
  // Zone and daylight saving of zero make the shown time equal to UTC, so the expected strings can
  // be read off the timestamp.
  set_s32("SLTZ", 0);
  set_u32("SDST", 0);
  draw(IBRF_vRenderTimeDateInfoBox);
  EXPECT_TRUE(blank());
  // 2026-01-02 03:04:05 UTC.
  set_u32("IDTM", 1767323045u, D_TIME, 1);
  draw(IBRF_vRenderTimeDateInfoBox);
  ASSERT_EQ(g_texts.size(), 2u);
  EXPECT_EQ(g_texts[0].text, "03:04:05");
  EXPECT_EQ(g_texts[0].x, kX + (158 - width(bold(17), "03:04:05")) / 2);
  EXPECT_EQ(g_texts[0].y, kY + 63);
  EXPECT_EQ(g_texts[1].text, "01/02/26");
  EXPECT_EQ(g_texts[1].y, kY + 15);
  EXPECT_EQ(g_texts[1].font, bold(17));
  expect_only_in(kDivider, {{kX + 18, kY + 46, kX + 137, kY + 47}});
  // An expired time makes this box disappear entirely, bar included, whereas the position box
  // keeps its bar and blinks.
  svc_clock::advance_ms(2500);
  std::fill(pixels_.begin(), pixels_.end(), kBack);
  g_texts.clear();
  draw(IBRF_vRenderTimeDateInfoBox);
  EXPECT_TRUE(blank());
}

TEST_F(InfoBoxes, TimeOnlyShowsDashesOnNoBackgroundWithoutAValidTime) {
  set_u32("SITF", F_12HOUR);
  set_s32("SLTZ", 0);
  set_u32("SDST", 0);
  // The label hangs from the top edge, so its y depends on the font's core height and not on the
  // full string height used for the other boxes. It stays the same with and without a valid time.
  const S32 labelY = kY + 97 - static_cast<S32>(G_FONTS_u32GetCoreHeight(bold(17)));
  draw(IBRF_vRenderTimeOnlyInfoBox);
  ASSERT_EQ(g_texts.size(), 2u);
  EXPECT_EQ(g_texts[0].text, "---");
  EXPECT_EQ(g_texts[0].font, bold(26));
  EXPECT_EQ(g_texts[0].x, kX + (158 - width(bold(26), "---")) / 2);
  EXPECT_EQ(g_texts[0].y, kY + 4);
  EXPECT_EQ(g_texts[1].text, "Time");
  EXPECT_EQ(g_texts[1].x, kX + 5);
  EXPECT_EQ(g_texts[1].y, labelY);
  EXPECT_EQ(count(kBar), 0);
  // A valid time: the bar and the 12-hour time with its marker.
  set_u32("IDTM", 1767323045u + 12 * 3600, D_TIME);
  g_texts.clear();
  draw(IBRF_vRenderTimeOnlyInfoBox);
  ASSERT_EQ(g_texts.size(), 2u);
  EXPECT_EQ(g_texts[0].text, "3:04 PM");
  EXPECT_EQ(g_texts[1].y, labelY);
  // Texts hide part of the bar, so only more than half of the box is asked for: 158 * 94 / 2 =
  // 7426 pixels.
  EXPECT_GT(count(kBar), 158 * 94 / 2);
}

// This variant gets the width and height of its row from the caller instead of using the fixed box
// size. Without a time it draws nothing at all, not even dashes, and its 12-hour text carries no
// marker.
TEST_F(InfoBoxes, LargeTimeIsCentredInItsRowWithItsLabel) {
  set_u32("SITF", F_12HOUR);
  // SLTZ is in minutes and SDST in hours: 03:04 less 300 minutes plus one hour is 23:04, shown as
  // 11:04.
  set_s32("SLTZ", -300);
  set_u32("SDST", 1);
  POINT corner{0, 10};
  IBRF_vRenderTimeOnlyVexaInfoBox(&bmp_, &corner, LANGUAGE_ENGLISH, 360, 150);
  EXPECT_TRUE(blank());
  set_u32("IDTM", 1767323045u, D_TIME);  // 03:04 UTC, 23:04 the day before at -5 h + 1 h
  IBRF_vRenderTimeOnlyVexaInfoBox(&bmp_, &corner, LANGUAGE_ENGLISH, 360, 150);
  ASSERT_EQ(g_texts.size(), 2u);
  EXPECT_EQ(g_texts[0].text, "11:04");
  EXPECT_EQ(g_texts[0].font, bold(100));
  EXPECT_EQ(g_texts[0].x, (360 - width(bold(100), "11:04")) / 2);
  EXPECT_EQ(g_texts[0].y, 16);
  EXPECT_EQ(g_texts[1].text, "Time");
  EXPECT_EQ(g_texts[1].x, 5);
  EXPECT_EQ(g_texts[1].y, 10 + 150 + 1 - static_cast<S32>(G_FONTS_u32GetCoreHeight(bold(17))));
  EXPECT_EQ(count(kBar), 0);
  // Narrower than its text: it starts at the row's left edge.
  g_texts.clear();
  IBRF_vRenderTimeOnlyVexaInfoBox(&bmp_, &corner, LANGUAGE_ENGLISH, 40, 150);
  ASSERT_FALSE(g_texts.empty());
  // Centring in 40 pixels would give a negative start for a text this large, so the box has to
  // limit it to the row's left edge.
  EXPECT_EQ(g_texts[0].x, 0);
}

// ---- AM/PM ----
TEST_F(InfoBoxes, AmPmMarkerFollowsTheTimeFormat) {
  char unit[T_NAV_INFOBOX_UNIT_TEXT_BYTES];
  struct tm t {};
  t.tm_hour = 15;
  // Filled with rubbish beforehand, so the check shows that the whole buffer is zeroed and not
  // just its first byte.
  std::memset(unit, 'x', sizeof unit);
  IBRF_vAddAmPm(unit, &t);  // no SITF: empty
  EXPECT_TRUE(std::all_of(std::begin(unit), std::end(unit), [](char c) { return c == 0; }));
  set_u32("SITF", F_24HOUR);
  IBRF_vAddAmPm(unit, &t);
  EXPECT_STREQ(unit, "");
  set_u32("SITF", F_12HOUR);
  const struct {
    int hour;
    const char* marker;
  } cases[] = {{0, "AM"}, {1, "AM"}, {11, "AM"}, {12, "PM"}, {13, "PM"}, {23, "PM"}};
  for (const auto& c : cases) {
    t.tm_hour = c.hour;
    IBRF_vAddAmPm(unit, &t);
    EXPECT_STREQ(unit, c.marker) << c.hour;
  }
  // A Unicode language: the language's phrase as wide text.
  language_env::set_language(LANGUAGE_JAPANESE);
  t.tm_hour = 12;
  IBRF_vAddAmPm(unit, &t);
  // The two extra bytes take in the wide terminator, so a marker that runs on after the phrase
  // fails as well.
  EXPECT_EQ(std::memcmp(unit, Info_Pm[LANGUAGE_JAPANESE], U_WSTRING_u32w_strlen(Info_Pm[LANGUAGE_JAPANESE], TRUE) + 2),
            0);
  EXPECT_EQ(unit[18], 0);
  EXPECT_EQ(unit[19], 0);
}

// The marker of a UTC time on the user's clock against python's datetime,
// for a sweep of times, zone offsets and daylight saving, with the process
// in UTC and in a zone far from it (the host's zone must not matter).
TEST_F(InfoBoxes, AmPmOfATimeAgreesWithPythonUnderTwoZones) {
  // Python acts as an independent calculator. On a machine without it the test is skipped and not
  // failed.
  if (std::system("/usr/bin/python3 -c 'import datetime' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "oracle /usr/bin/python3 is missing";
  }
  struct Case {
    long long t;
    int zone, dst;
  };
  std::vector<Case> cases;
  const long long base = 1767225600;  // 2026-01-01 00:00 UTC
  // Gives 48 * 5 * 2 = 480 cases. A step of 1799 seconds falls one second short of half an hour,
  // so the times drift past the round ones: step 24 lands on 11:59:36, still AM. The jumps of 0 to
  // 6 times 31 days reach from January into July, through both summer and standard time in
  // Auckland.
  for (int i = 0; i < 48; ++i) {
    for (int zone : {-600, -300, 0, 330, 780}) {
      for (int dst : {0, 1}) cases.push_back({base + i * 1799LL + (i % 7) * 86400LL * 31, zone, dst});
    }
  }
  // The process id keeps test runs that share the temporary directory from overwriting each
  // other's files.
  const std::string input = testing::TempDir() + "ampm_cases_" + std::to_string(getpid()) + ".txt";
  {
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const Case& c : cases) std::fprintf(f, "%lld %d %d\n", c.t, c.zone, c.dst);
    std::fclose(f);
  }
  // The script starts from an explicit UTC time and adds the offsets as plain durations, so the
  // time zone of the machine has no influence on the expected answers.
  const std::string script =
      "import sys, datetime as d\n"
      "for line in open(sys.argv[1]):\n"
      "    t, z, s = map(int, line.split())\n"
      "    w = d.datetime.fromtimestamp(t, d.timezone.utc) + d.timedelta(minutes=z, hours=s)\n"
      "    print('AM' if w.hour < 12 else 'PM')\n";
  const std::string program = testing::TempDir() + "ampm_oracle_" + std::to_string(getpid()) + ".py";
  {
    FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string command = "/usr/bin/python3 '" + program + "' '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> oracle;
  // Each line of output is a two-letter marker and a newline; only the two letters are kept.
  // Oracle and cases are later matched by index, so both must have the same length.
  char line[16];
  while (std::fgets(line, sizeof line, pipe) != nullptr) oracle.emplace_back(line, 2);
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(oracle.size(), cases.size());
  set_u32("SITF", F_12HOUR);
  for (const char* tz : {"UTC", "Pacific/Auckland"}) {
    test_support::ScopedZone zone(tz);
    for (size_t i = 0; i < cases.size(); ++i) {
      set_s32("SLTZ", cases[i].zone);
      set_u32("SDST", static_cast<U32>(cases[i].dst));
      // The leading x shows that the marker is added after existing text and does not replace it.
      char text[32] = "x";
      IBRF_vAppendAmPmOfTime(text, sizeof text, static_cast<time_t>(cases[i].t));
      EXPECT_EQ(std::string(text), "x" + oracle[i]) << tz << " " << cases[i].t << " " << cases[i].zone;
    }
  }
  // No room for the marker and its end: nothing appended.
  char small[3] = "x";
  IBRF_vAppendAmPmOfTime(small, sizeof small, static_cast<time_t>(base));
  EXPECT_STREQ(small, "x");
  std::remove(input.c_str());
  std::remove(program.c_str());
}

// ---- Sunrise and sunset ----
TEST_F(InfoBoxes, SunriseBoxDrawsNothingWithoutTheAlmanac) {
  set_u32("IDTM", 1767323045u, D_TIME);
  draw(IBRF_vRenderSunriseSunsetInfoBox);
  draw(IBRF_vRenderMoonPhaseInfoBox);
  EXPECT_TRUE(blank());
  EXPECT_TRUE(g_texts.empty());
}

// The almanac is asked in UTC and the box shifts the answer to the user's clock afterwards.
// Running under Auckland, where the local date is already a day ahead, exposes any use of the
// process's own time zone.
TEST_F(InfoBoxes, SunriseBoxAsksForTheUtcDayAndShowsUnitsByTheTimeFormat) {
  hooks_.table.ASTRO_bGetSunriseSunsetTimes = sun_ok;
  hooks_.install();
  set_float("ILTD", 45.5f, D_POSITION_LAT);
  set_float("ILND", -93.25f, D_POSITION_LON);
  // 2026-03-01 23:30 UTC: already March 2 in Auckland.
  set_u32("IDTM", 1772407800u, D_TIME);
  set_s32("SLTZ", 0);
  set_u32("SDST", 0);
  const struct {
    U32 format;
    S32 zone;
    U32 dst;
    const char* rise;
    const char* riseUnit;
    const char* set;
    const char* setUnit;
  } cases[] = {
      {F_24HOUR, 0, 0, "06:30", "", "18:05", ""},
      {F_12HOUR, 0, 0, "6:30", "AM", "6:05", "PM"},
      // Shown 6 h earlier: 0:30 AM and 12:05 PM.
      {F_12HOUR, -360, 0, "12:30", "AM", "12:05", "PM"},
      // Shown 5 h + 1 h later: 12:30 PM and 12:05 AM.
      {F_12HOUR, 300, 1, "12:30", "PM", "12:05", "AM"},
  };
  for (const char* tz : {"UTC", "Pacific/Auckland"}) {
    test_support::ScopedZone zone(tz);
    for (const auto& c : cases) {
      set_u32("SITF", c.format);
      set_s32("SLTZ", c.zone);
      set_u32("SDST", c.dst);
      std::fill(pixels_.begin(), pixels_.end(), kBack);
      g_texts.clear();
      draw(IBRF_vRenderSunriseSunsetInfoBox);
      EXPECT_EQ(g_sun.year, 2026) << tz;
      EXPECT_EQ(g_sun.month, 3) << tz;
      EXPECT_EQ(g_sun.day, 1) << tz;
      // A zone of 0 means the hook's times are UTC. Passing the user's zone here as well would
      // shift the shown times twice.
      EXPECT_EQ(g_sun.zone, 0.0);
      EXPECT_NEAR(g_sun.lat, 45.5, 1e-5);
      EXPECT_NEAR(g_sun.lon, -93.25, 1e-5);
      // Four calls are expected in the 24-hour format too: the unit is still handed to the text
      // drawing, it just has nothing to show.
      ASSERT_EQ(g_texts.size(), 4u) << tz << " " << c.rise;
      EXPECT_EQ(g_texts[0].text, c.rise) << tz;
      EXPECT_EQ(g_texts[1].text, c.riseUnit) << tz;
      EXPECT_EQ(g_texts[2].text, c.set) << tz;
      EXPECT_EQ(g_texts[3].text, c.setUnit) << tz;
      // The value in bold 26 with the unit in bold 16 right after it, the
      // pair ending at x + 155: sunrise at y + 54, sunset at y + 4.
      for (int k : {0, 2}) {
        const Text& v = g_texts[static_cast<size_t>(k)];
        const Text& u = g_texts[static_cast<size_t>(k + 1)];
        EXPECT_EQ(v.font, bold(26));
        EXPECT_EQ(u.font, bold(16));
        EXPECT_EQ(u.x, v.x + width(bold(26), v.text));
        // The pair is aligned as a whole, so a wider unit pushes the value to the left while the
        // right end stays at x + 155.
        EXPECT_EQ(u.x + width(bold(16), u.text), kX + 155);
        EXPECT_EQ(v.y, k == 0 ? kY + 54 : kY + 4);
        EXPECT_EQ(u.y, v.y);
        // Clear of the icon.
        EXPECT_GT(v.x, kX + 4 + static_cast<S32>(G_ICON_u32GetWidth(&QV_Sunrise_Sunset_Icon))) << v.text;
      }
    }
  }
  const ICON* icon = &QV_Sunrise_Sunset_Icon;
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
  // The divider starts 8 pixels after the icon's width, so that it does not cut through the icon,
  // which spans both rows on the left.
  expect_only_in(kDivider, {{kX + iw + 8, kY + 48, kX + 155, kY + 49}});
  EXPECT_TRUE(icon_at(icon, kX + 4, kY + (94 - static_cast<S32>(G_ICON_u32GetHeight(icon))) / 2));
}

// ---- Moon phases ----
TEST_F(InfoBoxes, MoonBoxPutsFourCellsInTwoColumns) {
  hooks_.table.ASTRO_bGetSunriseSunsetTimes = sun_ok;
  hooks_.table.ASTRO_bGetMoonPhaseDates = moon_none;
  hooks_.install();
  // No position is stored in this test, yet the box is expected to draw once the phases are there:
  // it depends on the hooks' answers and not on a readable latitude.
  set_u32("IDTM", 1767323045u, D_TIME);
  draw(IBRF_vRenderMoonPhaseInfoBox);
  EXPECT_TRUE(blank());  // no phases, no box

  hooks_.table.ASTRO_bGetMoonPhaseDates = moon_ok;
  hooks_.install();
  draw(IBRF_vRenderMoonPhaseInfoBox);
  // The vertical line is made of two pieces that leave out the rows of the horizontal one, so the
  // areas can simply be added: 152 * 2 + 2 * 44 + 2 * 43 = 478 pixels.
  expect_only_in(kDivider, {{kX + 4, kY + 46, kX + 155, kY + 47},
                            {kX + 78, kY + 2, kX + 79, kY + 45},
                            {kX + 78, kY + 48, kX + 79, kY + 90}});
  const struct {
    const char* date;
    const ICON* icon;
    S32 column, iconTop, dateY;
  } cells[] = {
      {"01/11", &QV_Druve_9_Moon_Phase_Databox_New, 0, 91, 51},
      {"01/18", &QV_Druve_9_Moon_Phase_Databox_First, 1, 91, 51},
      {"01/25", &QV_Druve_9_Moon_Phase_Databox_Full, 0, 43, 2},
      {"02/02", &QV_Druve_9_Moon_Phase_Databox_Third, 1, 43, 2},
  };
  ASSERT_EQ(g_texts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const auto& c = cells[i];
    // Two columns of 79 pixels make up the box width of 158. A date 45 pixels wide would start (79
    // - 45) / 2 = 17 pixels into its column.
    const S32 left = kX + 79 * c.column;
    EXPECT_EQ(g_texts[i].text, c.date);
    EXPECT_EQ(g_texts[i].font, bold(16));
    const S32 w = width(bold(16), c.date);
    ASSERT_LT(w, 79);
    EXPECT_EQ(g_texts[i].x, left + (79 - w) / 2) << c.date;
    EXPECT_EQ(g_texts[i].y, kY + c.dateY) << c.date;
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(c.icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(c.icon));
    // Icons are lined up by their top edge, at y + 91 in the upper row and y + 43 in the lower, so
    // the start is found by subtracting the height.
    EXPECT_TRUE(icon_at(c.icon, left + (79 - iw) / 2, kY + c.iconTop - ih)) << c.date;
  }

  // Dates 79 pixels wide or more start at their column's edge.
  hooks_.table.ASTRO_bGetMoonPhaseDates = moon_wide;
  hooks_.install();
  g_texts.clear();
  draw(IBRF_vRenderMoonPhaseInfoBox);
  // The pixels still hold the previous drawing, which does no harm because only the recorded texts
  // are looked at from here on.
  ASSERT_EQ(g_texts.size(), 4u);
  const std::string wide = g_texts[0].text;
  EXPECT_EQ(wide, "12345678/07");
  // Confirms that the text really is too wide for a cell. Otherwise the start positions below
  // would test the centring again and not the limit at the column's edge.
  ASSERT_GE(width(bold(16), wide), 79);
  EXPECT_EQ(g_texts[0].x, kX);
  EXPECT_EQ(g_texts[1].x, kX + 79);
  EXPECT_EQ(g_texts[2].x, kX);
  EXPECT_EQ(g_texts[3].x, kX + 79);
}

// The moon box asks the almanac's sunrise first: without it, nothing.
TEST_F(InfoBoxes, MoonBoxNeedsTheSunriseAnswerToo) {
  hooks_.table.ASTRO_bGetMoonPhaseDates = moon_ok;
  hooks_.install();
  draw(IBRF_vRenderMoonPhaseInfoBox);
  EXPECT_TRUE(blank());
}

}  // namespace info_boxes_cases
