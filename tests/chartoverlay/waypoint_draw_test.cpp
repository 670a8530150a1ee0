// Waypoints on the chart: which waypoints are drawn, the icon each gets, the
// name beside it (limited, shortened with "...", outlined), the cursor
// waypoint's box, the casting rings and the proximity candidates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_proximity.h"
#include "chartoverlay/t_nav_waypoint_draw.h"
#include "graphics/g_box.h"
#include "graphics/g_circle.h"
#include "navdata/nav_icons.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/u_nav_geometry.h"
#include "route_draw_env.h"
#include "runtime/model.h"

namespace {

using route_draw_test::RouteDrawTest;

// One name the waypoint drawing asked to be drawn: its bytes up to the end
// (a zero unit when wide), as the caller passed them.
struct WPT_NAME_CALL {
  COLOR colour;
  POINT anchor;
  const FONT_DEF* font;
  std::string bytes;
};
// The hook table takes plain functions, which can hold no state of their own, so the recorded
// calls and the two fake widths live at namespace scope. They outlast a test, which is why SetUp
// clears the list and puts back 200 and 7.
std::vector<WPT_NAME_CALL> g_wptNames;
U32 g_wptNameWidth = 200;
U32 g_wptFixedNameWidth = 7;

// Copies the anchor and the text during the call, so later changes to the caller's buffers cannot
// alter a record. It paints nothing, so the pixel comparisons see icons, boxes and rings but no
// letters.
void wpt_record_name(BITMAP*, COLOR colour, POINT* pAnchor, const FONT_DEF* pFont, BYTE* pString) {
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // The length is counted in bytes for wide text too: the tests compare the copy with both bytes
  // of each unit, so "AB" in wide form must give four bytes here.
  const U32 n = U_WSTRING_u32w_strlen(reinterpret_cast<const char*>(pString), wide ? TRUE : FALSE);
  g_wptNames.push_back(
      WPT_NAME_CALL{colour, *pAnchor, pFont, std::string(reinterpret_cast<const char*>(pString), n)});
}
// The fake whole-name width ignores the text. A test can therefore make a name too wide for its
// room although the real widths of its letters would fit.
U32 wpt_name_width(const FONT_DEF*, const BYTE*) { return g_wptNameWidth; }
U32 wpt_fixed_name_width(const FONT_DEF*, U16) { return g_wptFixedNameWidth; }

// A text as wide big-endian units.
std::string wide(const std::string& s) {
  // Handles ASCII only, since the high byte is fixed at zero: "AB" becomes the four bytes 00 41 00
  // 42. The zero bytes mean the result has to be passed on with its size, not as a C string.
  std::string out;
  for (char c : s) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

// A model with, and one without, the fourth international bit.
MODEL_TYPE model_with_international4(bool with) {
  // Takes the first table entry whose flag matches. If none does, the default model comes back and
  // may not match the request, so a test that depends on the flag should check it after setting
  // the model.
  for (const MODEL_FEATURES& m : s_modelFeatures) {
    if (((m.support_flags & MODEL_FEATURE_INTERNATIONAL_4) != 0) == with) return m.eModel;
  }
  return MODEL_DEFAULT;
}

// Works with two pictures of equal size: the code under test paints pixels_, the test paints
// expected_ with the same icon, box and circle routines, and differences() compares them. Names
// bypass both pictures and are checked through the recorded calls.
class WaypointDrawTest : public RouteDrawTest {
 protected:
  static constexpr U16 kIndex = 7;

  void SetUp() override {
    RouteDrawTest::SetUp();
    g_wptNames.clear();
    g_wptNameWidth = 200;
    g_wptFixedNameWidth = 7;
    // The three name hooks are replaced before install() is called, so the table that goes in
    // already holds the recorders.
    hooks_.table.T_NAV_EDIT_vRenderWyptRteTrkName = wpt_record_name;
    hooks_.table.T_NAV_EDIT_u32GetWidthWaypointName = wpt_name_width;
    hooks_.table.T_NAV_EDIT_u32GetWidthChineseWypt = wpt_fixed_name_width;
    hooks_.install();
    T_NAV_vClearProximityList();
    // The bitmap made next draws straight into this vector's storage, so the vector must have its
    // final size first. Later resets use std::fill, because a reallocation would leave the bitmap
    // pointing at freed memory.
    expected_.assign(pixels_.size(), kBackground);
    G_BUFFERS_pCreateBitmap(kW, kH, &expectedBitmap_, reinterpret_cast<const U32*>(expected_.data()));
  }
  void TearDown() override {
    // The proximity list and the language are global state. Both are put back here so that the
    // next test does not inherit candidates or a wide-character language.
    T_NAV_vClearProximityList();
    language_env::set_language(LANGUAGE_ENGLISH);
    RouteDrawTest::TearDown();
  }

  // Returns a reference into the live waypoint table, so a test that changes the status, icon or
  // name through it changes what the next draw reads.
  WAYPOINT& waypoint(U16 index = kIndex) { return T_NAV_pWaypointTable()[index]; }
  // The declutter argument is either T_NAV_DECLUTTERED or the room left for icon and name. It has
  // an effect only in tests that set "SNWD" to 1.
  void draw(S32 declutter, U16 index = kIndex) {
    T_NAV_vRenderWaypoint(index, &waypoint(index), &view_, declutter, FALSE);
  }
  // The clip extent L at one pixel per Mercator metre.
  S32 L() const { return T_NAV_s32ClipExtentMM(&view_); }
  // The icon as the drawing places it around pixel p, into the expected picture.
  void expect_icon(const ICON* icon, POINT p) {
    // Halves are integer divisions and x alone is moved one pixel right. An icon 16 wide and 16
    // high at p starts at p.x - 7 and p.y - 8; a width of 17 gives the same left edge.
    const POINT at{p.x + 1 - static_cast<S32>(G_ICON_u32GetWidth(icon)) / 2,
                   p.y - static_cast<S32>(G_ICON_u32GetHeight(icon)) / 2};
    G_ICON_vPut(&expectedBitmap_, icon, &at);
  }
  S32 differences() const {
    S32 n = 0;
    // Compares the whole bitmap, so a stray pixel far from the icon counts as well. Whoever clears
    // one picture between rounds has to clear the other too.
    for (size_t i = 0; i < pixels_.size(); ++i) n += pixels_[i] != expected_[i] ? 1 : 0;
    return n;
  }
  static S32 width_of(const ICON* icon) { return static_cast<S32>(G_ICON_u32GetWidth(icon)); }
  static const ICON* plain_icon() { return g_NAV_Icons_Large[WAYPOINT1_ICON]; }
  static const FONT_DEF* font14() {
    return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr
                                                   : myriad_pro_bold_size14_font_def_ptr;
  }
  // The texts drawn in the text colour (the last of each name's five puts).
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // Picks calls 4, 9, 14 and so on, which relies on each name making exactly five calls. The
    // cursor waypoint's name makes a single call and would be missed here, so its test reads
    // g_wptNames directly.
    for (size_t i = 4; i < g_wptNames.size(); i += 5) out.push_back(g_wptNames[i].bytes);
    return out;
  }

  std::vector<COLOR> expected_;
  BITMAP expectedBitmap_{};
};

TEST_F(WaypointDrawTest, DrawnOnlyStrictlyWithinTheClipExtentAndWrappedAcrossTheDateLine) {
  // The cases below are built around this extent: 799 is the last offset drawn and 800 the first
  // left out, in both directions and on both axes.
  ASSERT_EQ(L(), 800);
  struct Case {
    S64 dx, dy;
    bool drawn;
  } cases[] = {
      {799, 0, true},   {800, 0, false},   {0, -799, true}, {0, -800, false}, {-800, 5, false},
      {5, 800, false},  {-799, 799, true},
      // An x offset beyond half the world comes back from the other side.
      {-NV_X_WRAP + 10, 0, true},  {NV_X_WRAP - 10, 0, true}, {-NV_X_WRAP + 800, 0, false},
  };
  for (const Case& c : cases) {
    put_waypoint(kIndex, 0, 0, "WPT");
    // The offset is added in 64 bits because the wrap cases reach almost a whole world away. An
    // offset of -NV_X_WRAP + 10 counts as 10 and is drawn, while -NV_X_WRAP + 800 counts as 800
    // and falls just outside.
    waypoint().pt = POINT{static_cast<S32>(kCentreMM.x + c.dx), static_cast<S32>(kCentreMM.y + c.dy)};
    g_wptNames.clear();
    draw(0);
    EXPECT_EQ(!g_wptNames.empty(), c.drawn) << c.dx << "," << c.dy;
  }
}

TEST_F(WaypointDrawTest, OnlyWaypointTemporaryAndManOverboardStatusesAreDrawn) {
  // Samples values next to the drawn range 1 to 3 as well as far larger ones. Name and pixels are
  // checked separately, so an icon without its name, or a name without its icon, fails.
  for (U8 status : {0, 1, 2, 3, 4, 16, 17, 30, 63}) {
    put_waypoint(kIndex, 10, 10, "WPT");
    WAYPOINT_vSetStatus(waypoint(), status);
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    g_wptNames.clear();
    draw(0);
    const bool drawn = status >= 1 && status <= 3;
    EXPECT_EQ(!g_wptNames.empty(), drawn) << int{status};
    EXPECT_EQ(count_colour(kBackground) != kW * kH, drawn) << int{status};
  }
}

TEST_F(WaypointDrawTest, DeclutteredWaypointGetsTheSmallIconNoNameNoRingsYetIsACandidate) {
  set_u32("SNWD", 1);
  set_bool("SNWP", TRUE);
  // A radius is set so that the missing rings mean something: without one there would be none to
  // suppress.
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SNCR"), 30.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  put_waypoint(kIndex, 10, -5, "HIDDEN");
  draw(T_NAV_DECLUTTERED);
  expect_icon(&Waypoint_dctr_icon, px(10, -5));
  EXPECT_EQ(differences(), 0) << "the small icon alone, no casting rings";
  EXPECT_TRUE(g_wptNames.empty());
  ASSERT_EQ(T_NAV_u32GetProximityCount(), 1u);
  EXPECT_EQ(T_NAV_u16GetProximityEntry(0), kIndex);
}

TEST_F(WaypointDrawTest, DeclutterOffDrawsTheLargeIconAndTheNameWhateverTheValue) {
  put_waypoint(kIndex, 10, -5, "SHOWN");
  // "SNWD" is not set in this test, so even the value that hides a name elsewhere must have no
  // effect.
  draw(T_NAV_DECLUTTERED);
  expect_icon(plain_icon(), px(10, -5));
  EXPECT_EQ(differences(), 0);
  EXPECT_EQ(texts(), std::vector<std::string>{"SHOWN"});
}

TEST_F(WaypointDrawTest, ManOverboardKeepsItsLargeIconWhenDeclutteredAndLosesItsName) {
  set_u32("SNWD", 1);
  put_waypoint(kIndex, -20, 8, "MOB");
  waypoint().u8Icon = MOB_ICON;
  WAYPOINT_vSetStatus(waypoint(), NAV_SLOT_MOB_WAYPOINT);
  draw(T_NAV_DECLUTTERED);
  // The large icon table may have no entry for this icon. The drawing is then expected to fall
  // back to the plain waypoint icon, so the expectation does the same.
  const ICON* mob = g_NAV_Icons_Large[MOB_ICON] != nullptr ? g_NAV_Icons_Large[MOB_ICON] : plain_icon();
  expect_icon(mob, px(-20, 8));
  EXPECT_EQ(differences(), 0);
  EXPECT_TRUE(g_wptNames.empty());
}

TEST_F(WaypointDrawTest, FirstWaypointOfTheNavigatedRouteShowsTheStartIcon) {
  set_u32("SNWD", 1);
  put_waypoint(kIndex, 0, 0, "START");
  put_waypoint(kIndex + 1, 40, 40, "NEXT");
  // This is a reference to the live current route, so assigning to it starts the navigation and
  // assigning an empty ROUTE further down ends it.
  ROUTE& r = *T_NAV_pGetCurrentRoute();
  r = route_of({kIndex, kIndex + 1});
  // Even a decluttered one.
  draw(T_NAV_DECLUTTERED);
  expect_icon(&WaypointStart_icon, px(0, 0));
  // The second waypoint of the same route must keep the plain icon; being on the route is not
  // enough, it has to be the first entry.
  draw(0, kIndex + 1);
  expect_icon(plain_icon(), px(40, 40));
  EXPECT_EQ(differences(), 0);
  // No route being navigated: the plain icon.
  r = ROUTE{};
  std::fill(pixels_.begin(), pixels_.end(), kBackground);
  std::fill(expected_.begin(), expected_.end(), kBackground);
  draw(0);
  expect_icon(plain_icon(), px(0, 0));
  EXPECT_EQ(differences(), 0);
}

TEST_F(WaypointDrawTest, NameIsLimitedToTenBytesAndTheRecordKeepsTwelve) {
  put_waypoint(kIndex, 0, 0, "ABCDEFGHIJKL");
  draw(0);
  EXPECT_EQ(texts(), std::vector<std::string>{"ABCDEFGHIJ"});
  // The record is read with an explicit length because the twelve letters fill the field and leave
  // no room for a terminator. It must be unchanged, as the cut to ten applies to what is drawn.
  EXPECT_EQ(std::string(waypoint().sName, NAV_WAYPOINT_NAME_BYTES), "ABCDEFGHIJKL");
}

TEST_F(WaypointDrawTest, NameIsOutlinedInEntry32WithTextInEntry35SwappedUnderPalette1) {
  put_waypoint(kIndex, 30, 20, "OUT");
  const S32 iw = width_of(plain_icon());
  // The undisplaced anchor lies just right of the icon and nine pixels above the point. For an
  // icon 16 wide that is p.x + 9, p.y - 9.
  const POINT N{px(30, 20).x + iw / 2 + 1, px(30, 20).y - 9};
  for (U32 pal : {0u, 1u, 2u}) {
    set_u32("SPAL", pal);
    g_wptNames.clear();
    draw(0);
    ASSERT_EQ(g_wptNames.size(), 5u);
    const COLOR outline = entry_colour(pal == 1 ? 35 : 32);
    const COLOR text = entry_colour(pal == 1 ? 32 : 35);
    // The four diagonal offsets come first and the undisplaced text last. The order matters: text
    // drawn earlier would be partly covered by its own outline.
    const S32 d[5][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(g_wptNames[i].colour, i < 4 ? outline : text) << pal << " " << i;
      EXPECT_EQ(g_wptNames[i].anchor.x, N.x + d[i][0]) << i;
      EXPECT_EQ(g_wptNames[i].anchor.y, N.y + d[i][1]) << i;
      EXPECT_EQ(g_wptNames[i].font, myriad_pro_bold_size14_font_def_ptr);
      EXPECT_EQ(g_wptNames[i].bytes, "OUT");
    }
  }
}

// Room R pixels (one pixel per Mercator metre here) against the icon and
// ellipsis widths: nothing, the ellipsis alone, characters strictly below
// the room left, the whole name.
TEST_F(WaypointDrawTest, NamesAreShortenedToTheRoomTheDeclutterTableLeaves) {
  set_u32("SNWD", 1);
  const S32 iw = width_of(plain_icon());
  const FONT_DEF* f = myriad_pro_bold_size14_font_def_ptr;
  // The ellipsis and letters are measured with the real font, the whole name with the fake width.
  // With example widths of 16 for the icon, 9 for the ellipsis and 10 for A, room 25 gives no
  // name, 26 to 35 give "..." and 36 gives "A...".
  const S32 E = static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>("...")));
  const S32 wA = static_cast<S32>(G_FONTS_u32GetWidth(f, 'A'));
  const S32 wB = static_cast<S32>(G_FONTS_u32GetWidth(f, 'B'));
  g_wptNameWidth = 300;
  struct Case {
    S32 room;
    const char* text;  // null: no name
  } cases[] = {
      {iw + E, nullptr},
      {iw + E + 1, "..."},
      {iw + E + wA, "..."},
      {iw + E + wA + 1, "A..."},
      {iw + E + wA + wB, "A..."},
      {iw + E + wA + wB + 1, "AB..."},
      {0, "ABCDEFGHIJ"},
      {NAV_DECLUTTER_NONE, "ABCDEFGHIJ"},
      {300 + iw - 1, nullptr},  // filled in below: all ten fit
      {300 + iw, "ABCDEFGHIJ"},
  };
  for (Case& c : cases) {
    put_waypoint(kIndex, 0, 0, "ABCDEFGHIJKL");
    g_wptNames.clear();
    draw(c.room);
    // The null text in this row is a placeholder, so the row has to be caught before the null
    // branch below, which would expect no name at all.
    if (c.room == 300 + iw - 1) {
      // Just below the whole name's room: shortened, though every character fits.
      ASSERT_EQ(texts().size(), 1u);
      EXPECT_EQ(texts()[0], "ABCDEFGHIJ...");
      continue;
    }
    if (c.text == nullptr) {
      EXPECT_TRUE(g_wptNames.empty()) << c.room;
    } else {
      EXPECT_EQ(texts(), std::vector<std::string>{c.text}) << c.room;
    }
  }
}

TEST_F(WaypointDrawTest, WideNamesAreShortenedByUnitsMeasuredByTheirLowByte) {
  // Chooses a model without the fourth international bit, so that the special measuring of fixed
  // names cannot come into play.
  set_u32("SMDL", model_with_international4(false));
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  set_u32("SNWD", 1);
  const S32 iw = width_of(plain_icon());
  const FONT_DEF* f = arialuni_size14_font_def_ptr;
  char ellipsis[20] = {};
  U_WSTRING_vAscii2Unicode(ellipsis, "...", 16, FALSE);
  const S32 E = static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(ellipsis)));
  const S32 wA = static_cast<S32>(G_FONTS_u32GetWidth(f, 'A'));
  const S32 wB = static_cast<S32>(G_FONTS_u32GetWidth(f, 'B'));
  struct Case {
    S32 room;
    const char* text;
  } cases[] = {
      {iw + E, nullptr},     {iw + E + 1, "..."},        {iw + E + wA + 1, "A..."},
      {iw + E + wA + wB, "A..."}, {iw + E + wA + wB + 1, "AB..."}, {0, "ABCDE"},
  };
  for (const Case& c : cases) {
    put_waypoint(kIndex, 0, 0, "");
    // Six units of two bytes fill the twelve-byte field, with no zero unit after them. The
    // ten-byte limit then leaves five units, hence "ABCDE" when the room is 0. The bytes are
    // copied with memcpy because the first one is zero and would end a C string.
    std::memcpy(waypoint().sName, wide("ABCDEF").data(), NAV_WAYPOINT_NAME_BYTES);
    g_wptNames.clear();
    draw(c.room);
    if (c.text == nullptr) {
      EXPECT_TRUE(g_wptNames.empty()) << c.room;
    } else {
      EXPECT_EQ(texts(), std::vector<std::string>{wide(c.text)}) << c.room;
    }
  }
}

TEST_F(WaypointDrawTest, NarrowRecordInAUnicodeLanguageIsWidenedInTheCopyOnly) {
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  // The record holds twelve narrow bytes although the language is a wide one, which is the
  // mismatch the drawing has to resolve in its own copy.
  put_waypoint(kIndex, 0, 0, "ABCDEFGHIJKL");
  draw(0);
  // Widened as the store widens a field: five units and the zero unit.
  EXPECT_EQ(texts(), std::vector<std::string>{wide("ABCDE")});
  EXPECT_EQ(std::string(waypoint().sName, NAV_WAYPOINT_NAME_BYTES), "ABCDEFGHIJKL");
}

TEST_F(WaypointDrawTest, FixedNameFirstUnitIsMeasuredAsAFixedNameOnInternationalModels) {
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  set_u32("SNWD", 1);
  const S32 iw = width_of(plain_icon());
  char ellipsis[20] = {};
  U_WSTRING_vAscii2Unicode(ellipsis, "...", 16, FALSE);
  const S32 E = static_cast<S32>(
      G_STRING_u32GetWidth(arialuni_size14_font_def_ptr, reinterpret_cast<const BYTE*>(ellipsis)));
  const std::string name = std::string("\xFD\xD3", 2) + wide("XY");
  // With this width the first unit needs more than 30 pixels after icon and ellipsis: 30 drops it
  // and 31 keeps it. Where the low byte is measured instead, 30 is already enough.
  g_wptFixedNameWidth = 30;  // far from the width of the low byte 0xD3
  struct Case {
    bool international4;
    U32 language;
    S32 room;
    bool firstKept;
  } cases[] = {
      {true, LANGUAGE_CHINESE_SIMPLIFIED, iw + E + 30, false},
      {true, LANGUAGE_CHINESE_SIMPLIFIED, iw + E + 31, true},
      // Measured by its low byte on other models and in Japanese: it fits.
      {false, LANGUAGE_CHINESE_SIMPLIFIED, iw + E + 30, true},
      {true, LANGUAGE_JAPANESE, iw + E + 30, true},
  };
  for (const Case& c : cases) {
    set_u32("SMDL", model_with_international4(c.international4));
    // Guards against the fallback in model_with_international4, which could return a model without
    // the wanted bit and let the case test the wrong branch.
    ASSERT_EQ(MODEL_bInternationalModel4() != FALSE, c.international4);
    language_env::set_language(c.language);
    put_waypoint(kIndex, 0, 0, "");
    std::memcpy(waypoint().sName, name.data(), name.size());
    g_wptNames.clear();
    draw(c.room);
    ASSERT_EQ(texts().size(), 1u) << c.international4 << " " << c.language;
    const std::string shown = texts()[0];
    EXPECT_EQ(shown.compare(0, 2, std::string("\xFD\xD3", 2)) == 0, c.firstKept)
        << c.international4 << " " << c.language;
    // Six bytes are the three wide units of the ellipsis. Its presence shows that the name went
    // through shortening and was not drawn whole.
    EXPECT_EQ(shown.substr(shown.size() - 6), wide("..."));
  }
}

TEST_F(WaypointDrawTest, CursorWaypointIsDrawnLargeOnAHighlightBoxWithItsNameInTheLargerFont) {
  set_u32("SNWD", 1);
  put_waypoint(kIndex, -30, 10, "CURSOR");
  *T_NAV_pGetCurrentRoute() = route_of({kIndex, 3});  // never the start icon here
  g_wptNameWidth = 50;
  set_s32("ICWP", kIndex);
  T_NAV_vRenderCursorWaypoint(&view_, FALSE);
  const POINT p = px(-30, 10);
  const S32 iw = width_of(plain_icon());
  // The box starts four pixels left of the name and one above it. The fake name width of 50 gives
  // a box 59 wide and 23 high, so its last pixel is at offset 58, 22, as the four corner checks
  // confirm.
  const POINT box{p.x + iw / 2 - 2, p.y - 12};
  expect_icon(plain_icon(), p);
  // The box goes in after the icon because the two overlap: an icon 16 wide covers p.x - 7 to p.x
  // + 8, while the box begins at p.x + 6.
  G_BOX_vDrawFilled(&expectedBitmap_, entry_colour(238), &box, 50 + 9, 23);
  EXPECT_EQ(differences(), 0);
  EXPECT_EQ(pixel(box.x, box.y), entry_colour(238));
  EXPECT_EQ(pixel(box.x + 58, box.y + 22), entry_colour(238));
  EXPECT_NE(pixel(box.x + 59, box.y + 22), entry_colour(238));
  EXPECT_NE(pixel(box.x + 58, box.y + 23), entry_colour(238));
  ASSERT_EQ(g_wptNames.size(), 1u);
  EXPECT_EQ(g_wptNames[0].bytes, "CURSOR");
  EXPECT_EQ(g_wptNames[0].colour, entry_colour(35));
  EXPECT_EQ(g_wptNames[0].font, myriad_pro_bold_size17_font_def_ptr);
  EXPECT_EQ(g_wptNames[0].anchor.x, p.x + iw / 2 + 2);
  EXPECT_EQ(g_wptNames[0].anchor.y, p.y - 11);
}

TEST_F(WaypointDrawTest, CursorWaypointDrawsNothingWithoutAShownWaypoint) {
  put_waypoint(kIndex, 0, 0, "C");
  put_waypoint(kIndex + 1, 900, 0, "FAR");
  put_waypoint(kIndex + 2, 0, 0, "GRP");
  WAYPOINT_vSetStatus(waypoint(kIndex + 2), NAV_SLOT_GROUP_HEADER);
  // Covers the value 0xFFFF, a waypoint 900 away and so beyond the extent of 800, a group header,
  // an index this test does not fill, and a negative index.
  for (S32 icwp : {0xFFFF, kIndex + 1, kIndex + 2, 2999, -1}) {
    set_s32("ICWP", icwp);
    T_NAV_vRenderCursorWaypoint(&view_, FALSE);
    EXPECT_EQ(count_colour(kBackground), kW * kH) << icwp;
    EXPECT_TRUE(g_wptNames.empty()) << icwp;
  }
}

// Four outlines of diameters d to d + 3 in entry 37; d from the scale-bar
// row's round metres at the pane's latitude.
TEST_F(WaypointDrawTest, CastingRingsAreFourOutlinesAtScale12AndFiner) {
  set_u32("SUDS", U_KM);
  const float r = 20.0f;
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SNCR"), r, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  POINT at{90, 70};
  for (S32 scale : {8, 12, 13, 16}) {
    view_.nChartScale = scale;
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    std::fill(expected_.begin(), expected_.end(), kBackground);
    T_NAV_vDrawCastingRings(&view_, &at);
    if (scale <= 12) {
      const U64 m = T_NAV_pGetScaleBarLengths(scale)->nMeters;
      // The product is cut to whole Mercator metres before the division by m, and the expectation
      // has to cut at the same place. With m = 100 and k = 1030 it gives 100 instead of 100.58, so
      // a radius of 20 is 40 pixels across, not 40.23.
      const U64 k = U_NAV_u16ScalingMMPerKm(kCentreMM.y);
      // One pixel per Mercator metre: the ring's Mercator metres across.
      const double mm = 2.0 * r * static_cast<double>((m * k) / 1024) / static_cast<double>(m);
      const U32 d = static_cast<U32>(mm + 0.5);
      // Makes sure the rings have a real size, so that the pictures cannot agree merely because
      // both hold next to nothing.
      ASSERT_GT(d, 30u);
      for (U32 i = 0; i < 4; ++i) G_CIRCLE_vDraw(&expectedBitmap_, entry_colour(37), &at, d + i);
    }
    // At scales 13 and 16 nothing was added to the expected picture, so this also checks that no
    // ring is drawn there.
    EXPECT_EQ(differences(), 0) << scale;
  }
}

TEST_F(WaypointDrawTest, CastingRingsOfARadiusRoundingToZeroDrawNothing) {
  view_.nChartScale = 12;
  set_u32("SUDS", U_KM);
  POINT at{90, 70};
  // Mercator metres per true metre here; 2 r of them across rounds to 0
  // below r0 and to 1 above.
  const U64 m = T_NAV_pGetScaleBarLengths(12)->nMeters;
  const double f = static_cast<double>((m * U_NAV_u16ScalingMMPerKm(kCentreMM.y)) >> 10) / static_cast<double>(m);
  // At r0 the diameter 2 * r0 * f is exactly 0.5, where rounding turns from 0 to 1. The factors
  // 0.98 and 1.02 give 0.49 and 0.51, one on each side and far enough off to absorb float error.
  const float r0 = static_cast<float>(0.25 / f);
  for (const auto& [r, drawn] :
       std::vector<std::pair<float, bool>>{{0.0f, false}, {r0 * 0.98f, false}, {r0 * 1.02f, true}}) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("SNCR"), r, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    T_NAV_vDrawCastingRings(&view_, &at);
    EXPECT_EQ(count_colour(entry_colour(37)) > 0, drawn) << r;
  }
}

TEST_F(WaypointDrawTest, WaypointDrawsItsCastingRingsAroundItsIconCentre) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SNCR"), 20.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  put_waypoint(kIndex, 5, 5, "");
  draw(0);
  // The expected rings below come from the same function as the drawn ones, so without this check
  // the test would pass if neither picture had any.
  EXPECT_GT(count_colour(entry_colour(37)), 100);
  const S32 iw = width_of(plain_icon());
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(plain_icon()));
  // Written as the icon's left and top edge plus half its size. The halves cancel, so the rings
  // are centred on p.x + 1, p.y: one pixel right of the waypoint's own point, like the icon.
  POINT centre{px(5, 5).x + 1 - iw / 2 + iw / 2, px(5, 5).y - ih / 2 + ih / 2};
  expect_icon(plain_icon(), px(5, 5));
  NAV_VIEW_INFO other = view_;
  // A copy of the view aimed at the expected picture keeps scale and position the same, so the
  // ring diameters match and only the centre is under test.
  other.pBitmap = &expectedBitmap_;
  T_NAV_vDrawCastingRings(&other, &centre);
  EXPECT_EQ(differences(), 0);
}

// SNWP on, ISPD at most 15 m/s, chart scale at most 16.
TEST_F(WaypointDrawTest, ProximityCandidatesAreCollectedOnlyWhenFlagsAreOnSlowAndCloseIn) {
  struct Case {
    int flags;  // -1: the item absent
    float speed;
    S32 scale;
    bool collected;
  } cases[] = {
      {1, 15.0f, 16, true}, {1, 15.1f, 16, false}, {1, 0.0f, 17, false}, {1, 0.0f, 16, true},
      {1, 14.9f, 8, true},  {0, 0.0f, 16, false},  {-1, 0.0f, 16, false},
  };
  for (const Case& c : cases) {
    // Empties the database in each round; otherwise "SNWP" from an earlier case would still be
    // there when a case needs it absent.
    H_DATABASE_vInit();
    if (c.flags >= 0) set_bool("SNWP", c.flags != 0 ? TRUE : FALSE);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ISPD"), c.speed, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    view_.nChartScale = c.scale;
    T_NAV_vClearProximityList();
    put_waypoint(kIndex, 0, 0, "P");
    draw(0);
    EXPECT_EQ(T_NAV_u32GetProximityCount(), c.collected ? 1u : 0u)
        << c.flags << " " << c.speed << " " << c.scale;
  }
}

TEST_F(WaypointDrawTest, ProximityListHoldsAtMost3000Candidates) {
  T_NAV_vClearProximityList();
  // Fills the list directly with the values 0 to 2999, so each entry equals its position and an
  // overwritten one would show.
  for (U32 i = 0; i < T_NAV_PROXIMITY_CANDIDATES; ++i) {
    ASSERT_TRUE(T_NAV_bAddProximityCandidate(static_cast<U16>(i)));
  }
  set_bool("SNWP", TRUE);
  put_waypoint(kIndex, 0, 0, "P");
  // Drawing a waypoint that qualifies while the list is full must drop the candidate: the count
  // stays the same and the last entry keeps its value.
  draw(0);
  EXPECT_EQ(T_NAV_u32GetProximityCount(), T_NAV_PROXIMITY_CANDIDATES);
  EXPECT_FALSE(T_NAV_bAddProximityCandidate(1));
  EXPECT_EQ(T_NAV_u16GetProximityEntry(T_NAV_PROXIMITY_CANDIDATES - 1), T_NAV_PROXIMITY_CANDIDATES - 1);
  T_NAV_vClearProximityList();
  EXPECT_EQ(T_NAV_u32GetProximityCount(), 0u);
  // After clearing, reads give 0xFFFF both at the start and at the last position, so old entries
  // cannot be taken for candidates.
  EXPECT_EQ(T_NAV_u16GetProximityEntry(0), 0xFFFF);
  EXPECT_EQ(T_NAV_u16GetProximityEntry(T_NAV_PROXIMITY_CANDIDATES - 1), 0xFFFF);
}

}  // namespace
