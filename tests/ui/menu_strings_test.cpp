// Value texts of menu lines (limits, end texts, precision, units, special
// formats) and the widths of the open menu, measured with the unit's fonts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "support/language_env.h"
#include "menu_env.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "ui/t_menu_phrases.h"

namespace {

using menu_test::MenuTest;
using menu_test::pump;

void noop() {}
// Answers TRUE for context 7 alone, so the check box test sees a 1 only if the context stored in
// the descriptor really reaches this callback.
BOOLEAN checked(U32 context) { return context == 7 ? TRUE : FALSE; }

constexpr U32 kInternationalModel = 622;

// No length is passed, so the text must mark its own end: narrow strings by the terminator of
// c_str(), strings from wide() by the two zero bytes it appends.
U32 text_width(const FONT_DEF* font, const std::string& text) {
  return G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text.c_str()));
}

class MenuStringsTest : public MenuTest {
 protected:
  // The order matters: the model is in the database before the language is refreshed, and the
  // fonts are reset before they are initialised, so no test measures with fonts left by another.
  // Tests hang their lines under tab_, and each one that registers a line calls pump() again
  // before it measures.
  void SetUp() override {
    MenuTest::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), kInternationalModel, P_NORMAL);
    U_WSTRING_vUpdateCurrentLanguage();
    G_TRUETYPE_vResetForTests();
    // A fatal failure in SetUp makes gtest skip the test body, so no width is measured without
    // fonts.
    ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
    menu_test::publish_menu_mailbox();
    tab_ = phrases_.make("Setup");
    U_MENU_bRegisterTab(tab_, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    pump();
  }
  void TearDown() override {
    MenuTest::TearDown();
    G_TRUETYPE_vResetForTests();
  }

  // Stores value and type together, because the type decides how an entry formats the number. The
  // item never expires, so moving the test clock does not make it invalid; the test that needs an
  // invalid item writes it with another call.
  static void item(FOURCHARID fcid, DB_DATA_TYPE value, DATA_TYPE type) {
    H_DATABASE_bUpdateEverything(fcid, value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
  }

  // A built entry of the descriptor, its strings made.
  MENU_ITEM* entry(const MENU_DESCRIPTOR& d) {
    // Many callers pass a temporary descriptor, which is gone after the full expression, so they
    // read only the entry's own fields afterwards. The two entries that are refreshed later come
    // from named descriptors still in scope.
    MENU_ITEM* e = T_MENU_pMenuItemInitEntry(&d, nullptr);
    built_.push_back(e);
    T_MENU_vUpdateDisplayStrings(e, TRUE);
    return e;
  }
  // Only the pointer to the limits is stored, which is why the tests keep their limit tables
  // static. Texts left out stay null, and the line then shows numbers at its ends.
  MENU_DESCRIPTOR slider(FOURCHARID id, const MENU_LIMITS* limits, MENU_TITLE left = nullptr,
                         MENU_TITLE right = nullptr, MENU_TITLE suffix = nullptr) {
    MENU_DESCRIPTOR d{};
    d.pMenuName = phrases_.make("slider");
    d.control = M_SLIDER;
    d.parameters.slider.FourCharId = id;
    d.parameters.slider.pLimits = limits;
    d.parameters.slider.pCtrlTextLeft = left;
    d.parameters.slider.pCtrlTextRight = right;
    d.parameters.slider.valueStrSuffix = suffix;
    return d;
  }
  // gtest does not call this by itself; the destructor does. Clearing the list keeps a second call
  // from freeing the same entries again.
  void TearDownEntries() {
    for (MENU_ITEM* e : built_) H_MEMORY_vFree(e);
    built_.clear();
  }
  // gtest destroys the fixture after TearDown, so the entries are freed later than the menu's own
  // cleanup.
  ~MenuStringsTest() override { TearDownEntries(); }

  // Selects the menu and tab directly instead of going through key input, then rebuilds the list
  // of active lines. Call it after pump(), or the newly registered line may not be in the list
  // yet. Lines added while the menu is open need only another pump().
  void open_main_menu() {
    g_menu.activeMenu = MAIN_MENU;
    g_menu.activeTab = SETUP_TAB_PRIORITY;
    T_MENU_vUpdateActiveMenuList();
  }

  // The three getters read the global pointers at each call, since the fonts are initialised in
  // SetUp, after the fixture has been constructed.
  const FONT_DEF* regular17() const { return myriad_pro_size17_font_def_ptr; }
  const FONT_DEF* bold17() const { return myriad_pro_bold_size17_font_def_ptr; }
  const FONT_DEF* bold14() const { return myriad_pro_bold_size14_font_def_ptr; }

  MENU_TITLE tab_ = nullptr;
  // Owns the entries made by entry(), which are released with H_MEMORY_vFree and not with delete.
  std::vector<MENU_ITEM*> built_;
};

TEST(MenuPrecision, DecimalsFollowTheStep) {
  struct Case {
    float step;
    U8 decimals;
  };
  // 0.1f and 0.01f have no exact binary form, yet must give 1 and 2 decimals, so the search has to
  // tolerate a small remainder. A step of 2.5 needs 1 decimal, while 10 needs none.
  for (const Case& c : {Case{0.25f, 2}, Case{0.5f, 1}, Case{1.0f, 0}, Case{0.125f, 3}, Case{0.1f, 1}, Case{2.5f, 1},
                        Case{10.0f, 0}, Case{0.01f, 2}}) {
    EXPECT_EQ(T_MENU_u8FindPrecision(c.step), c.decimals) << c.step;
  }
}

TEST(MenuPrecision, PrecisionFormat) {
  char text[MENU_VALUE_STRING_SIZE];
  struct Case {
    U8 precision;
    const char* expected;
  };
  // The result is rounded, not cut: 3.14159 with three decimals gives 3.142. Precision 7 gives the
  // same text, so three decimals is the ceiling.
  for (const Case& c : {Case{0, "3"}, Case{1, "3.1"}, Case{2, "3.14"}, Case{3, "3.142"}, Case{7, "3.142"}}) {
    U_MENU_vPrecisionFormat(text, 3.14159f, c.precision);
    EXPECT_STREQ(text, c.expected) << int(c.precision);
  }
}

TEST_F(MenuStringsTest, SliderValueTextsAtTheEndsAndBetween) {
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 10, 1}};
  const MENU_TITLE off = phrases_.make("Off"), max = phrases_.make("Max"), suffix = phrases_.make("%");
  struct Case {
    S32 value;
    MENU_TITLE left, right;
    const char* text;
    S32 unitsValue;
  };
  // The value is clamped first and the text chosen afterwards: -3 becomes 0 and shows "Off", or
  // "0%" when there is no left text. An end text replaces the number and the suffix together, so
  // 10 reads "Max" and not "Max%".
  for (const Case& c : {Case{0, off, max, "Off", 0}, Case{10, off, max, "Max", 10}, Case{5, off, max, "5%", 5},
                        Case{-3, off, max, "Off", 0}, Case{-3, nullptr, nullptr, "0%", 0},
                        Case{12, nullptr, max, "Max", 10}, Case{12, off, nullptr, "10%", 10}}) {
    item(FOURCC("SGAN"), DB_S32(c.value), D_SIGNED32);
    MENU_ITEM* e = entry(slider(FOURCC("SGAN"), kLimits, c.left, c.right, suffix));
    EXPECT_STREQ(e->value_string, c.text) << c.value;
    EXPECT_EQ(e->unitsValue.s32Val, c.unitsValue) << c.value;
    // The strings for the ends hold the bare limits, without the suffix, even where an end text is
    // shown as the value.
    EXPECT_STREQ(e->parameters.slider.minString, "0");
    EXPECT_STREQ(e->parameters.slider.maxString, "10");
    EXPECT_EQ(e->parameters.slider.stepValue.s32Val, 1);
  }
}

TEST_F(MenuStringsTest, SliderFormatsByTypeAndUnits) {
  static const MENU_LIMITS kFloat[] = {{U_NONE, 0.0f, 5.0f, 0.25f}};
  item(FOURCC("SFLT"), DB_FLOAT(1.5f), D_FLOAT);
  MENU_ITEM* e = entry(slider(FOURCC("SFLT"), kFloat));
  // The step of 0.25 asks for two decimals, and the same precision is used for the value and for
  // the limits.
  EXPECT_STREQ(e->value_string, "1.50");
  EXPECT_EQ(e->parameters.slider.u8precision, 2);
  EXPECT_STREQ(e->parameters.slider.maxString, "5.00");

  static const MENU_LIMITS kTime[] = {{U_NONE, 0, 600, 5}};
  item(FOURCC("STIM"), DB_U32(125), D_TIME);
  // 125 seconds are 2 * 60 + 5, and the seconds are padded to two digits.
  EXPECT_STREQ(entry(slider(FOURCC("STIM"), kTime))->value_string, "2:05");

  static const MENU_LIMITS kKhz[] = {{U_NONE, 50, 800, 1}};
  item(FOURCC("SFRQ"), DB_U32(200), D_FREQUENCY);
  EXPECT_STREQ(entry(slider(FOURCC("SFRQ"), kKhz))->value_string, "200 kHz");

  static const MENU_LIMITS kMhz[] = {{U_NONE, 0.1f, 2.0f, 0.001f}};
  item(FOURCC("SMHZ"), DB_FLOAT(1.2f), D_FREQUENCY_MHZ);
  // The step of 0.001 gives three decimals; the unit comes from the data type, as no suffix was
  // given.
  EXPECT_STREQ(entry(slider(FOURCC("SMHZ"), kMhz))->value_string, "1.200 MHz");

  // The Hidden suffix hides the value.
  MENU_ITEM* hidden = entry(slider(FOURCC("SFLT"), kFloat, nullptr, nullptr, &Hidden));
  EXPECT_STREQ(hidden->value_string, "");
  // Only the text is blanked; the entry still carries the 1.5 stored at the start of the test.
  EXPECT_FLOAT_EQ(hidden->unitsValue.fVal, 1.5f);
}

TEST_F(MenuStringsTest, DistanceSlidersFallBackToMetresOrFeet) {
  static const MENU_LIMITS kLimits[] = {{U_FEET, 0, 300, 10}, {U_METRES, 0, 100, 5}, {U_NONE, 0, 1, 1}};
  item(FOURCC("SRNG"), DB_FLOAT(20.0f), D_DISTANCE);
  struct Case {
    U32 units;
    UNIT_TYPE expected;
    float maximum;
  };
  // The table has no row for kilometres, nautical miles or statute miles. The first two take the
  // metres row with its maximum of 100, statute miles the feet row with 300; the U_NONE row is not
  // picked.
  for (const Case& c : {Case{U_KM, U_METRES, 100}, Case{U_NAUT_MILES_M, U_METRES, 100}, Case{U_STAT_MILES, U_FEET, 300},
                        Case{U_FEET, U_FEET, 300}}) {
    // The units setting is written before the entry is built, and a new entry is built for each
    // case, because the row of limits depends on it.
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), c.units, P_NORMAL);
    MENU_ITEM* e = entry(slider(FOURCC("SRNG"), kLimits));
    EXPECT_EQ(e->units, c.expected) << c.units;
    EXPECT_FLOAT_EQ(e->parameters.slider.maxValue.fVal, c.maximum) << c.units;
  }
  // The units text follows the number.
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_METRES, P_NORMAL);
  // The step of 5 leaves no decimals, and this unit follows the number without a space, unlike "
  // kHz".
  EXPECT_STREQ(entry(slider(FOURCC("SRNG"), kLimits))->value_string, "20m");
}

// Types the database has no format for read as unsigned; units without a
// text show no unit text. Neither ends the process.
TEST_F(MenuStringsTest, UnknownTypesReadAsUnsignedAndUnitsWithoutTextShowNone) {
  for (DATA_TYPE type :
       {D_UNSIGNED32, D_POSITION, D_WAYPOINT, D_FIXED_POINT, D_RPM, D_WIND_SPEED, static_cast<DATA_TYPE>(200)}) {
    EXPECT_EQ(T_MENU_eDataFormat(type), DF_UNSIGNED32) << type;
  }
  EXPECT_EQ(T_MENU_eDataFormat(D_SIGNED32), DF_SIGNED32);
  EXPECT_EQ(T_MENU_eDataFormat(D_DEPTH), DF_FLOAT);

  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 5000, 100}};
  item(FOURCC("SRPM"), DB_U32(1200), D_RPM);
  MENU_ITEM* rpm = entry(slider(FOURCC("SRPM"), kLimits));
  EXPECT_EQ(rpm->dataFormat, DF_UNSIGNED32);
  EXPECT_STREQ(rpm->value_string, "1200");

  EXPECT_STREQ(T_MENU_pcUnitsText(U_MINUTES, 0), "");
  EXPECT_STREQ(T_MENU_pcUnitsText(U_KM_PER_LITER, 0), "");
  EXPECT_STREQ(T_MENU_pcUnitsText(U_METRES, 0), "m");
  // A temperature setting holding a unit without text.
  static const MENU_LIMITS kTemp[] = {{U_NONE, 0, 40, 1}};
  item(FOURCC("STMP"), DB_FLOAT(12.0f), D_TEMPERATURE);
  for (U32 units : {static_cast<U32>(U_MINUTES), 99u}) {
    H_DATABASE_bUpdateValueU32(FOURCC("SUTE"), units, P_NORMAL);
    // The float 12.0 prints as "12" because the step is 1, and neither unit adds anything after
    // it.
    EXPECT_STREQ(entry(slider(FOURCC("STMP"), kTemp))->value_string, "12") << units;
  }
}

TEST_F(MenuStringsTest, ProgressNumericAndSelectorKeepTheirTextsWhileTheItemIsInvalid) {
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 100, 1}};
  item(FOURCC("SNUM"), DB_U32(42), D_UNKNOWN);
  MENU_DESCRIPTOR d{};
  d.pMenuName = phrases_.make("num");
  d.control = M_NUMERIC_ENTRY;
  d.parameters.numEntry.FourCharId = FOURCC("SNUM");
  d.parameters.numEntry.pLimits = kLimits;
  d.parameters.numEntry.valueStrSuffix = phrases_.make(" ft");
  MENU_ITEM* num = entry(d);
  EXPECT_STREQ(num->value_string, "42 ft");
  EXPECT_EQ(num->parameters.numEntry.maxValue.u32Val, 100u);
  // Writes 43 with a short lifetime in place of the lasting 42. The clock then passes that
  // lifetime and the invalid data is sent out before the entry is refreshed. No refresh runs while
  // 43 is valid, so the text must still be the old "42 ft".
  H_DATABASE_bUpdateEverythingU32(FOURCC("SNUM"), 43, P_NORMAL, D_UNKNOWN, nullptr, 1);
  svc_clock::advance_ms(2000);
  H_DATABASE_vSendAllInvalidData();
  T_MENU_vUpdateDisplayStrings(num, FALSE);
  EXPECT_STREQ(num->value_string, "42 ft");

  static MENU_TITLE choices[3];
  for (int i = 0; i < 3; ++i) choices[i] = phrases_.make("choice " + std::to_string(i));
  static const U32 kValues[3] = {10, 20, 30};
  item(FOURCC("SSEL"), DB_U32(30), D_UNKNOWN);
  MENU_DESCRIPTOR s{};
  s.pMenuName = phrases_.make("sel");
  s.control = M_SELECTION_BOX;
  // The selector is found by value, not by index: the stored 30 matches kValues[2], which selects
  // "choice 2".
  s.parameters.selector = {FOURCC("SSEL"), choices, nullptr, kValues, 0, 3};
  MENU_ITEM* sel = entry(s);
  EXPECT_EQ(sel->parameters.selector.CurSelection, 2);
  EXPECT_STREQ(sel->value_string, "choice 2");
  item(FOURCC("SSEL"), DB_U32(99), D_UNKNOWN);  // no such choice: the first
  T_MENU_vUpdateDisplayStrings(sel, FALSE);
  EXPECT_EQ(sel->parameters.selector.CurSelection, 0);
  EXPECT_STREQ(sel->value_string, "choice 0");

  MENU_DESCRIPTOR c{};
  c.pMenuName = phrases_.make("check");
  c.control = M_CHECK_BOX;
  c.parameters.checkList = {7, checked, nullptr};
  EXPECT_EQ(entry(c)->unitsValue.u32Val, 1u);
  c.parameters.checkList.getCheck = nullptr;
  // Without a callback the box counts as unchecked, so a null getCheck must be tolerated.
  EXPECT_EQ(entry(c)->unitsValue.u32Val, 0u);
}

TEST_F(MenuStringsTest, AnEmptyMenuIsAsWideAsNoMenusAvailablePlus12) {
  const U32 expected = text_width(regular17(), "No Menus Available") + 12;
  // Guards against a font that measures nothing, where the comparisons below would hold for the
  // margin alone.
  EXPECT_GT(expected, 100u);
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(0), expected);
  EXPECT_EQ(g_menu.minMenuWidth, expected);
  // The getter returns one more than the stored width, while a negative line count gives 0.
  EXPECT_EQ(T_MENU_u32GetMinMenuWidth(), expected + 1);
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(-1), 0u);
}

TEST_F(MenuStringsTest, NumericEntryBoxesHoldTheirDigits) {
  // The box is measured as a row of zeros plus 6. For 0..100 the longest limit has three digits,
  // hence "000".
  const U32 zero3 = text_width(bold14(), "000") + 6;
  ASSERT_GT(zero3, 6u);
  M_NUMERIC_ENTRY_PARAMETERS p{};
  p.maxValue = DB_U32(100);
  p.minValue = DB_U32(0);
  EXPECT_EQ(T_MENU_u32FindNumericEntryBoxWidth(&p, DF_UNSIGNED32), zero3);
  p.maxValue = DB_S32(50);
  p.minValue = DB_S32(-50);
  // The minus sign takes a place of its own: "-50" needs three, more than the two of "50".
  EXPECT_EQ(T_MENU_u32FindNumericEntryBoxWidth(&p, DF_SIGNED32), zero3);
  p.maxValue = DB_FLOAT(100.0f);
  p.minValue = DB_FLOAT(0.0f);
  p.u8precision = 1;
  // Three digits before the point and one after it make four zeros; the point itself gets no
  // place.
  EXPECT_EQ(T_MENU_u32FindNumericEntryBoxWidth(&p, DF_FLOAT), text_width(bold14(), "0000") + 6);
  p.maxValue = DB_U32(0);
  // A maximum of zero still needs one digit. u8precision is still 1 from the float case, but adds
  // no place for an unsigned value.
  EXPECT_EQ(T_MENU_u32FindNumericEntryBoxWidth(&p, DF_UNSIGNED32), text_width(bold14(), "0") + 6);

  // Through the menu: a numeric entry of 0..100.
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 100, 1}};
  item(FOURCC("SNUM"), DB_U32(42), D_UNKNOWN);
  const MENU_TITLE title = phrases_.make("Depth Offset");
  U_MENU_bRegisterMainNumEntryMenu(title, tab_, MENU_PRIORITY_1, FOURCC("SNUM"), kLimits, nullptr, nullptr, nullptr,
                                   M_BASIC);
  pump();
  open_main_menu();
  const U32 left = text_width(bold17(), "0"), right = text_width(bold17(), "100");
  // Two rows compete for the width: the title with the wider limit, and the entry box between both
  // limits. The menu takes the larger. The limits stand in for the end texts, which are null here.
  const U32 t = text_width(regular17(), "Depth Offset") + std::max(left, right) + 36;
  const U32 c = left + right + zero3 + 64;
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems), std::max(t, c));
}

TEST_F(MenuStringsTest, LineWidthsByControl) {
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 10, 1}};
  item(FOURCC("SGAN"), DB_S32(5), D_SIGNED32);
  const MENU_TITLE s = phrases_.make("Sensitivity");
  U_MENU_bRegisterMainSliderMenu(s, tab_, MENU_PRIORITY_1, FOURCC("SGAN"), kLimits, phrases_.make("Low"),
                                 phrases_.make("High"), nullptr, M_BASIC);
  pump();
  open_main_menu();
  // The value is 5 but is measured as "4", so the width does not follow the digit being shown. The
  // second sum is the row with the two end texts and the bar between them.
  const U32 slider = std::max(text_width(regular17(), "Sensitivity") + 20 + text_width(bold17(), "4"),
                              text_width(bold17(), "Low") + 4 + text_width(bold17(), "High") + 162);
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems), slider);

  static MENU_TITLE choices[2];
  choices[0] = phrases_.make("Off");
  choices[1] = phrases_.make("A rather long choice");
  static const U32 kValues[2] = {0, 1};
  item(FOURCC("SSEL"), DB_U32(1), D_UNKNOWN);
  const MENU_TITLE sel = phrases_.make("Mode");
  U_MENU_bRegisterMainSelectorMenu(sel, tab_, MENU_PRIORITY_2, FOURCC("SSEL"), 2, choices, kValues, M_BASIC);
  pump();
  // Away from the cursor the selector counts with its current choice plus 20; the short title
  // "Mode" does not add to that.
  const U32 notUnder = text_width(regular17(), "A rather long choice") + 20;
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems), std::max(slider, notUnder));

  // Under the cursor the selector box is at least 148 wide, with its arrows.
  g_menu.bMenuItemActive = TRUE;
  // Index 1 is the selector, since its priority places it after the slider.
  g_menu.activeMenuItemIndex = 1;
  const U32 w = T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems);
  const U32 widest = text_width(bold14(), "A rather long choice") + 4;
  // minSelectorWidth is filled in by the width call above, so it is read only afterwards. An odd
  // text width is rounded up to even, for example 151 to 152, and then held to at least 148.
  EXPECT_EQ(g_menu.minSelectorWidth, std::max<U32>(148, widest + (widest & 1u)));
  const U32 h = G_FONTS_u32GetHeight(bold14());
  // The arrow is derived from an odd height: a font height of 14 becomes 13 and gives 13 / 2 + 1 =
  // 7, while 15 gives 8.
  const U32 arrow = ((h % 2 == 0) ? h - 1 : h) / 2 + 1;
  EXPECT_EQ(w, std::max(slider, g_menu.minSelectorWidth + 2 * arrow + 28));
}

TEST_F(MenuStringsTest, ATooWideMenuEndsAt797) {
  const MENU_TITLE wide = phrases_.make(std::string(120, 'W'));
  U_MENU_bRegisterMainActionMenu(wide, tab_, MENU_PRIORITY_1, noop, FALSE, M_BASIC);
  pump();
  open_main_menu();
  // Makes sure the title alone exceeds the limit, so that 797 can only come from the cap.
  ASSERT_GT(text_width(regular17(), std::string(120, 'W')), 800u);
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems), 797u);
  // With the capped width, (800 - 797) / 2 - 1 is 0. The max accepts a slightly negative anchor as
  // well.
  EXPECT_EQ(std::max(0, T_MENU_s32FindLeftMenuAnchor()), 0);
}

TEST_F(MenuStringsTest, LeftAnchorCentresInTheAreaRightOfTheReadouts) {
  // Static, because a lambda that is stored as a plain function pointer cannot capture a local
  // variable.
  static U32 origin;
  hooks_.table.T_INFO_u32XOrigin = [] { return origin; };
  struct Case {
    U32 x, w;
    S32 left;
  };
  // With room to the right of x, the anchor is x + (800 - x - w) / 2 - 1: for 160 and 200 that is
  // 160 + 220 - 1 = 379. Otherwise the menu is centred over the full 800, and may start left of
  // the screen, as -51 shows. A width of 500 no longer fits beside x = 300, where exactly 500
  // remain, but does beside 299.
  for (const Case& c : {Case{0, 200, 299}, Case{160, 200, 379}, Case{300, 600, 99}, Case{0, 900, -51},
                        Case{300, 500, 149}, Case{299, 500, 298}}) {
    origin = c.x;
    // The width is set by hand, so the anchor is tested apart from the measuring of lines.
    g_menu.minMenuWidth = c.w;
    EXPECT_EQ(T_MENU_s32FindLeftMenuAnchor(), c.left) << c.x << " " << c.w;
  }
}

TEST_F(MenuStringsTest, ActionListsNameTheirRouteOrWaypointAndSurviveAnUnknownId) {
  // Static so that the captureless hook can reach it, and therefore cleared at the start, in case
  // the test is repeated in one process.
  static std::vector<std::pair<U32, MENU_NAV_SLOT>> copied;
  copied.clear();
  hooks_.table.T_NAV_pcCopyRoute = [](U32 index, MENU_NAV_SLOT slot) -> const char* {
    copied.emplace_back(index, slot);
    return "Harbour Run";
  };
  static const MENU_FUNCTION kFns[1] = {noop};
  static MENU_TITLE choices[1];
  choices[0] = phrases_.make("Go");
  H_DATABASE_bUpdateValueU32(FOURCC("IRT2"), 4, P_NORMAL);
  const MENU_TITLE route = phrases_.make("Route");
  U_MENU_bRegisterMainActionListMenu(route, tab_, MENU_PRIORITY_1, choices, kFns, 1, M_BASIC, FOURCC("IRT2"), nullptr);
  pump();
  open_main_menu();
  // The name returned by the hook is part of the line, joined to the title by a dash, so the menu
  // widens with the route's name.
  const U32 named =
      text_width(regular17(), "Route") + 20 + text_width(regular17(), "-") + text_width(regular17(), "Harbour Run");
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems), named);
  // Opening the menu and measuring it must copy the route just once, with the index 4 taken from
  // the IRT2 item.
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].first, 4u);
  EXPECT_EQ(copied[0].second, static_cast<MENU_NAV_SLOT>(2));

  test_support::LogCapture log;
  const MENU_TITLE odd = phrases_.make("Odd");
  U_MENU_bRegisterMainActionListMenu(odd, tab_, MENU_PRIORITY_2, choices, kFns, 1, M_BASIC, FOURCC("XQZZ"), nullptr);
  pump();
  // The line with the unknown id is still listed but has no name to add; being shorter than the
  // route line, it leaves the width unchanged. The id is reported in the log instead.
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems), named);
  EXPECT_TRUE(log.contains("FCID Not in menu list: XQZZ"));
}

}  // namespace

namespace {

// Puts a zero byte before each character and ends with two zero bytes, so "55" becomes six bytes.
// This widening holds for plain ASCII text, which is all the tests give it.
std::string wide(const std::string& narrow) {
  std::string out;
  for (char c : narrow) {
    out.push_back(0);
    out.push_back(c);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// In a wide-text language value texts are wide, titles without a text of
// their own are the English ones widened, and the slider's value keeps its
// own digits in the width measure (its first byte is zero).
TEST_F(MenuStringsTest, WideTextLanguages) {
  language_env::set_language(LANGUAGE_JAPANESE);
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());

  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 100, 1}};
  item(FOURCC("SGAN"), DB_S32(55), D_SIGNED32);
  // The slots after the first are null, so the title has no Japanese text and the fallback to
  // English is used.
  static const char* const kTitle[LANGUAGE_COUNT] = {"Gain"};  // English only
  U_MENU_bRegisterMainSliderMenu(&kTitle, tab_, MENU_PRIORITY_1, FOURCC("SGAN"), kLimits, nullptr, nullptr, nullptr,
                                 M_BASIC);
  pump();
  open_main_menu();
  const U32 w = T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems);
  const MENU_ITEM* line = g_menu.activeMenuList[0];
  // Compared by length, because the first byte is zero and a C string comparison would see an
  // empty text. Two digits and the terminator make 6 bytes, three digits make 8.
  EXPECT_EQ(std::string(line->value_string, 6), wide("55"));
  EXPECT_EQ(std::string(line->parameters.slider.maxString, 8), wide("100"));
  const FONT_DEF* uni = arialuni_size17_font_def_ptr;
  const U32 t = text_width(uni, wide("Gain")) + 20 + text_width(uni, wide("55"));
  // With null end texts the limits 0 and 100 are measured, in the same Unicode font as the title
  // and the value.
  const U32 c = text_width(uni, wide("0")) + text_width(uni, wide("100")) + 162;
  EXPECT_EQ(w, std::max(t, c));

  // Puts English back and removes the language reader, so the Japanese setting does not carry over
  // into a later test.
  language_env::set_language(LANGUAGE_ENGLISH);
  L_UTILS_vSetLanguageReader(nullptr);
}

}  // namespace
