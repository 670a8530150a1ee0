// Readout texts: the data-type rules of one item's value and units texts, in
// a narrow and in a wide language, and the clock, date, distance and depth
// helpers; the clock and date against python3's datetime.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "info_env.h"
#include "navdata/u_nav.h"
#include "runtime/svc_clock.h"
#include "text/phrases.h"
#include "support/scoped_zone.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

using info_test::as_string;
using info_test::id;
using info_test::lang_text;

// 2024-03-05 00:05:00 and 12:30:00 UTC.
constexpr time_t kFiveAfterMidnight = 1709597100;
// This is 44700 seconds, or 12 h 25 min, after the instant above. Both fall in an hour that a
// twelve-hour clock writes as 12, one AM and one PM, which is where such a conversion most easily
// slips.
constexpr time_t kHalfPastNoon = 1709641800;

// Runs each TEST_P below once per language. The language is selected after the base set-up, and
// the same value goes to the calls through lang(), so the selected language and the language
// argument agree. Expected texts go through lang_text(), which lets one narrow literal serve both
// runs.
class InfoText : public info_test::InfoTest, public ::testing::WithParamInterface<U32> {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    set_language(GetParam());
  }
  U32 lang() const { return GetParam(); }
  const FONT_DEF* bold(U32 size) const { return T_INFO_pFont(size); }

  // Holds the outputs of one T_INFO_nInfoStrings call. The defaults matter: a null `units` with a
  // zero width is what the cases without units expect to see afterwards.
  struct Texts {
    std::string value;
    const char* units = nullptr;
    BOOLEAN valid = FALSE;
    S32 total = 0;
    S32 valueWidth = 0;
    S32 unitsWidth = 0;
  };
  // Formats one item with a 44 value font and a 14 units font. The tenths font falls back to the
  // value font, so a test that does not name one gets no separate measuring of the decimal digit.
  Texts strings(const char* item, DIGITS_FORMAT format = SMALL_TENTHS, const FONT_DEF* tenths = nullptr) {
    char value[T_INFO_VALUE_TEXT_BYTES];
    // Fills the buffer with a non-zero pattern, so a text that lacks its own terminator is not
    // hidden by zeros that happened to be there.
    std::memset(value, 0x55, sizeof value);
    Texts t;
    t.total =
        T_INFO_nInfoStrings(value, &t.units, &t.valid, 0, id(item), bold(44), bold(14),
                            tenths != nullptr ? tenths : bold(44), format, lang(), 40, &t.valueWidth, &t.unitsWidth);
    // A zero total with a zero value width means that nothing was formatted. The buffer then still
    // holds the fill pattern without a terminator and must not be read as a string.
    t.value = t.total == 0 && t.valueWidth == 0 ? "(untouched)" : as_string(value);
    return t;
  }
  // The unit's mark as the language shows it (the database's marks are
  // narrow; a wide language gets them widened).
  std::string unit_text(UNIT_TYPE u) const { return lang_text(H_DATABASE_pcUnitsString(u, LANGUAGE_ENGLISH)); }
};

// Each row stores one item, with its unit setting if it has one, and checks text, units and widths
// together. The rows sit in pairs around the points where the format changes: the switch to a
// smaller unit, the loss of the decimal at 100 (10 for speed), the wrap of a heading at 360 and
// the change of a timer at one hour.
TEST_P(InfoText, ValuesAndUnitsByDataType) {
  struct Case {
    const char* what;
    const char* item;
    DATA_TYPE type;
    double value;  // internal units
    const char* setting;
    U32 settingValue;
    const char* text;
    UNIT_TYPE units;  // U_NONE: see `noUnits`
    bool noUnits;
  };
  // One statute mile in internal units, so that the mile rows can be written as multiples of it.
  const double mile = dConvertToInternal(1.0, D_DISTANCE, U_STAT_MILES);
  // Some rows worked out: 0.05 nm is 92.6 m, or 303.8 ft, shown as 304. 99.95 miles would round to
  // 100.0 and so loses its decimal, while 99.9 keeps it. Heading 359.6 rounds to 360 and is shown
  // as 000. A timer of 3599 s reads as minutes and seconds, 3600 s as hours and minutes. The
  // fixed-point value has 16 fraction bits: 98304 / 65536 = 1.50.
  const Case cases[] = {
      {"0.05 nm shows feet", "IDST", D_DISTANCE, 0.05 * 1852.0, "SUDS", U_NAUT_MILES_FT, "304", U_FEET, false},
      {"0.05 nm (metre-based) shows metres", "IDST", D_DISTANCE, 0.05 * 1852.0, "SUDS", U_NAUT_MILES_M, "92.6",
       U_METRES, false},
      {"0.1 nm stays in nm", "IDST", D_DISTANCE, 0.1 * 1852.0, "SUDS", U_NAUT_MILES_FT, "0.1", U_NAUT_MILES_FT, false},
      {"0.5 km shows metres", "IDST", D_DISTANCE, 500.0, "SUDS", U_KM, "500", U_METRES, false},
      {"1 km stays", "IDST", D_DISTANCE, 1000.0, "SUDS", U_KM, "1.0", U_KM, false},
      {"99.95 miles", "IDST", D_DISTANCE, 99.95 * mile, "SUDS", U_STAT_MILES, "100", U_STAT_MILES, false},
      {"99.9 miles", "IDST", D_DISTANCE, 99.9 * mile, "SUDS", U_STAT_MILES, "99.9", U_STAT_MILES, false},
      {"0.09 miles in feet", "IDST", D_DISTANCE, 0.09 * mile, "SUDS", U_STAT_MILES, "475", U_FEET, false},
      {"speed -9.96", "ISPD", D_SPEED, -9.96, "SUSP", U_MPS, "-10", U_MPS, false},
      {"speed 9.94", "ISPD", D_SPEED, 9.94, "SUSP", U_MPS, "9.9", U_MPS, false},
      {"heading 359.6", "IHDG", D_HEADING, 359.6, "SUHD", U_DEG_TRUE, "000", U_DEG_TRUE, false},
      {"heading 359.4", "IHDG", D_HEADING, 359.4, "SUHD", U_DEG_TRUE, "359", U_DEG_TRUE, false},
      {"heading 7", "IHDG", D_HEADING, 7.0, "SUHD", U_DEG_TRUE, "007", U_DEG_TRUE, false},
      {"magnetic without variation", "IHDG", D_HEADING, 20.0, "SUHD", U_DEG_MAGNETIC, "---", U_NONE, true},
      {"depth 12.34 m", "IDEP", D_DEPTH, 12.34, "SUDP", U_METRES, "12.3", U_METRES, false},
      {"depth 99.95 m", "IDEP", D_DEPTH, 99.95, "SUDP", U_METRES, "100", U_METRES, false},
      {"depth 99.94 m", "IDEP", D_DEPTH, 99.94, "SUDP", U_METRES, "99.9", U_METRES, false},
      {"timer 3599 s", "ITAW", D_TIME, 3599, nullptr, 0, "59:59", U_NONE, true},
      {"timer 3600 s", "ITAW", D_TIME, 3600, nullptr, 0, "1:00", U_NONE, true},
      {"timer -1 s", "ITAW", D_TIME, -1, nullptr, 0, "---", U_NONE, true},
      {"timer 0 s", "ITAW", D_TIME, 0, nullptr, 0, "0:00", U_NONE, true},
      {"running time", "IRUN", D_LONG_TIME, 3 * 3600 + 4 * 60 + 5, nullptr, 0, "03:04:05", U_NONE, true},
      {"signed", "ISGN", D_SIGNED32, -42, nullptr, 0, "-42", U_NONE, true},
      {"fixed point", "IFIX", D_FIXED_POINT, 98304, nullptr, 0, "1.50", U_NONE, true},
      {"unknown", "IUNK", D_UNKNOWN, 77, nullptr, 0, "77", U_NONE, true},
      {"other types in hex", "ISAT", D_SAT_DATA, 255, nullptr, 0, "000000ff", U_NONE, true},
  };
  for (const Case& c : cases) {
    // Starts each row on a fresh database, so that a unit setting written for one row cannot
    // decide the text of the next.
    H_DATABASE_vInit();
    if (c.setting != nullptr) put_u32(c.setting, c.settingValue);
    // The item must be stored in the representation its type is read back with. The negative rows,
    // timer -1 and signed -42, take this signed branch, since converting a negative double to U32
    // is undefined.
    if (c.type == D_TIME || c.type == D_LONG_TIME || c.type == D_SIGNED32 || c.type == D_FIXED_POINT) {
      put_s32(c.item, static_cast<S32>(c.value), c.type);
    } else if (c.type == D_UNKNOWN || c.type == D_SAT_DATA) {
      put_u32(c.item, static_cast<U32>(c.value), c.type);
    } else {
      put_float(c.item, static_cast<float>(c.value), c.type);
    }
    const Texts t = strings(c.item);
    EXPECT_EQ(t.value, lang_text(c.text)) << c.what;
    // `units` starts out null in Texts, so these rows pass whether the call leaves the pointer
    // alone or sets it to null. The width must be zero in either case.
    if (c.noUnits) {
      EXPECT_EQ(t.units, nullptr) << c.what;
      EXPECT_EQ(t.unitsWidth, 0) << c.what;
    } else {
      EXPECT_EQ(as_string(t.units), unit_text(c.units)) << c.what;
      EXPECT_GT(t.unitsWidth, 0) << c.what;
    }
    // The return value is the sum of both widths, which also holds for rows without units, where
    // the total is the value width alone.
    EXPECT_EQ(t.total, t.valueWidth + t.unitsWidth) << c.what;
    // Validity is separate from the placeholder: the rows for timer -1 and for a magnetic heading
    // without variation show "---" and still report a valid item.
    EXPECT_TRUE(t.valid) << c.what;
  }
}

// Pitch and roll are stored as headings but keep the plain degree sign. The magnetic setting is
// made without any variation; an ordinary heading would show "---" here, as the table above has
// it. A pitch of -10 becomes 360 - 10 = 350.
TEST_P(InfoText, AttitudeHeadingsUseTheDegreeSignAndTurnNegativesPositive) {
  put_float("IPTH", -10.0f, D_HEADING);
  put_u32("SUHD", U_DEG_MAGNETIC);  // the heading unit does not matter to pitch
  const Texts t = strings("IPTH");
  EXPECT_EQ(t.value, lang_text("350"));
  EXPECT_EQ(as_string(t.units), as_string(Info_Degrees[lang()]));
  // -0.4 turns into 359.6, which rounds to 360 and must wrap to 000, so the wrap has to come after
  // the rounding.
  put_float("IROL", -0.4f, D_HEADING);
  EXPECT_EQ(strings("IROL").value, lang_text("000"));
}

// The variation is subtracted from the true heading: 10 - 15 = -5, which wraps to 355. The numbers
// are chosen so that the result passes below zero.
TEST_P(InfoText, MagneticHeadingTakesTheVariation) {
  put_u32("SUHD", U_DEG_MAGNETIC);
  put_float("IHDG", 10.0f, D_HEADING);
  put_float("IMGV", 15.0f, D_FLOAT);
  const Texts t = strings("IHDG");
  EXPECT_EQ(t.value, lang_text("355"));
  EXPECT_EQ(as_string(t.units), unit_text(U_DEG_MAGNETIC));
}

TEST_P(InfoText, NoTenthsDropsTheDecimals) {
  put_u32("SUDP", U_METRES);
  put_float("IDEP", 12.34f, D_DEPTH);
  EXPECT_EQ(strings("IDEP", NO_TENTHS).value, lang_text("12"));
  // 12.34 gives 12 by rounding or by cutting alike; 12.6 giving 13 shows that the value is
  // rounded.
  put_float("IVLT", 12.6f, D_VOLTAGE);
  EXPECT_EQ(strings("IVLT", NO_TENTHS).value, lang_text("13"));
  const Texts v = strings("IVLT");
  EXPECT_EQ(v.value, lang_text("12.6"));
  EXPECT_EQ(as_string(v.units), as_string(Info_Volts[lang()]));
}

// An expired item clears `valid` and shows the placeholder but still hands out its units. That
// differs from a magnetic heading without variation, which stays valid and has no units.
TEST_P(InfoText, HeadingSensorWithoutAFixShowsPlaceholder) {
  put_u32("SUHD", U_DEG_TRUE);
  put_float("IHDC", 90.0f, D_HEADING);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDC"), 90.0f, P_NORMAL, D_HEADING, nullptr, 1);
  // Written with a one-second time-out, then left to expire.
  svc_clock::advance_ms(2500);
  H_DATABASE_vSendAllInvalidData();
  const Texts t = strings("IHDC");
  EXPECT_FALSE(t.valid);
  EXPECT_EQ(t.value, lang_text("---"));
  EXPECT_EQ(as_string(t.units), unit_text(U_DEG_TRUE));  // units kept
}

TEST_P(InfoText, AbsentItemLeavesEverythingUnchanged) {
  // Each output starts with a recognisable value, so any write by the call would show. "INON" is
  // not stored by this test, and the null last argument shows that an output may be left out.
  char value[8] = "keep";
  const char* units = "mine";
  BOOLEAN valid = TRUE;
  S32 vw = 7;
  EXPECT_EQ(T_INFO_nInfoStrings(value, &units, &valid, 0, FOURCC("INON"), bold(44), bold(14), bold(44), SMALL_TENTHS,
                                lang(), 40, &vw, nullptr),
            0);
  EXPECT_STREQ(value, "keep");
  EXPECT_STREQ(units, "mine");
  EXPECT_TRUE(valid);
  EXPECT_EQ(vw, 7);
}

TEST_P(InfoText, SmallTenthsMeasuresTheIntegerAndOneSmallDigit) {
  put_float("IVLT", 12.5f, D_VOLTAGE);
  // Equal value and tenths fonts: the whole text.
  const Texts same = strings("IVLT", SMALL_TENTHS, bold(44));
  char whole[T_INFO_VALUE_TEXT_BYTES] = {};
  U_WSTRING_vAscii2Unicode(whole, "12.5", 0, U_WSTRING_bIsUnicodeLanguage());
  EXPECT_EQ(same.valueWidth, static_cast<S32>(G_STRING_u32GetWidth(bold(44), reinterpret_cast<const BYTE*>(whole))));
  // A smaller tenths font: the integer part, the width of '4' in it and 8.
  const Texts small = strings("IVLT", SMALL_TENTHS, bold(21));
  char integer[T_INFO_VALUE_TEXT_BYTES] = {};
  U_WSTRING_vAscii2Unicode(integer, "12", 0, U_WSTRING_bIsUnicodeLanguage());
  // The expected width takes the digit '4' although the text shows a 5, so the measured width does
  // not follow the digit on display. The decimal point has no term of its own in this sum.
  EXPECT_EQ(small.valueWidth, static_cast<S32>(G_STRING_u32GetWidth(bold(44), reinterpret_cast<const BYTE*>(integer)) +
                                               G_FONTS_u32GetWidth(bold(21), '4') + 8));
  // Large tenths measures the whole text whatever the tenths font.
  EXPECT_EQ(strings("IVLT", LARGE_TENTHS, bold(21)).valueWidth, same.valueWidth);
}

// Zone and daylight saving are set to 0, so local time equals UTC and the expected texts can be
// read straight off the two constants.
TEST_P(InfoText, ClockReadoutAndTwelveHourTexts) {
  put_u32("SITF", F_12HOUR);
  put_u32("SIDF", F_DDMMYY);
  put_s32("SLTZ", 0, D_SIGNED32);
  put_u32("SDST", 0);
  put_u32("ICLK", static_cast<U32>(kFiveAfterMidnight), D_DATETIME);
  // The readout itself carries no am/pm mark, even in the twelve-hour format; only the format
  // helpers below add one on request.
  EXPECT_EQ(strings("ICLK").value, lang_text("12:05"));
  put_u32("ICLK", static_cast<U32>(kHalfPastNoon), D_DATETIME);
  EXPECT_EQ(strings("ICLK").value, lang_text("12:30"));
  char time[80] = {};
  char date[80] = {};
  T_INFO_vFormatTimeAscii(kFiveAfterMidnight, FALSE, TRUE, time, date, nullptr, FALSE);
  EXPECT_STREQ(time, "12:05 AM");
  EXPECT_STREQ(date, "05.03.24");
  // The second argument asks for seconds and the third for the am/pm mark. Passing null for the
  // date skips that text.
  T_INFO_vFormatTimeAscii(kHalfPastNoon, TRUE, TRUE, time, nullptr, nullptr, FALSE);
  EXPECT_STREQ(time, "12:30:00 PM");
  // The form the other screens use: wide in a wide language, with its own
  // am/pm text.
  T_INFO_vFormatTime(kHalfPastNoon, FALSE, TRUE, time, date, nullptr);
  // In a wide language the am/pm text follows the digits directly, while the narrow form puts a
  // space before PM.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    EXPECT_EQ(as_string(time), lang_text("12:30") + as_string(Info_Pm[lang()]));
  } else {
    EXPECT_EQ(as_string(time), "12:30 PM");
  }
  EXPECT_EQ(as_string(date), lang_text("05.03.24"));
  // A time of 0 gives empty texts; an unreadable format "---".
  T_INFO_vFormatTime(0, FALSE, TRUE, time, date, nullptr);
  // Both buffers still hold the texts of the previous call, so empty strings here mean that they
  // were actually overwritten.
  EXPECT_EQ(as_string(time), "");
  EXPECT_EQ(as_string(date), "");
  H_DATABASE_vDeleteEntry(FOURCC("SITF"));
  H_DATABASE_vDeleteEntry(FOURCC("SIDF"));
  T_INFO_vFormatTime(kHalfPastNoon, FALSE, TRUE, time, date, nullptr);
  EXPECT_EQ(as_string(time), lang_text("---"));
  EXPECT_EQ(as_string(date), lang_text("---"));
  // The blink phase is handed out.
  BOOLEAN blink = TRUE;
  // Time and date may both be null when only the blink phase is wanted. The value must match
  // T_INFO_bBlinkState() read right after the call.
  T_INFO_vFormatTime(kHalfPastNoon, FALSE, FALSE, nullptr, nullptr, &blink);
  EXPECT_EQ(blink, T_INFO_bBlinkState());
}

// The distance helper keeps two decimals below 10 and one from there on: 9.994 km gives 9.99, and
// 9.995 km rounds up to 10.0, not 10.00. This is finer than the item readout, which shows 1 km as
// 1.0.
TEST_P(InfoText, DistanceAndDepthHelpers) {
  struct Dist {
    double metres;
    UNIT_TYPE unit;
    const char* text;
    UNIT_TYPE used;
  };
  const Dist dists[] = {
      {0.05 * 1852.0, U_NAUT_MILES_FT, "304", U_FEET},
      {500.0, U_KM, "500", U_METRES},
      {5000.0, U_KM, "5.00", U_KM},
      {12000.0, U_KM, "12.0", U_KM},
      {9.994 * 1000, U_KM, "9.99", U_KM},
      {9.995 * 1000, U_KM, "10.0", U_KM},
      {dConvertToInternal(99.95, D_DISTANCE, U_STAT_MILES), U_STAT_MILES, "100", U_STAT_MILES},
  };
  for (const Dist& d : dists) {
    char text[T_INFO_VALUE_TEXT_BYTES] = {};
    // The unit is passed in and out: the call replaces it when it switches to the smaller unit, as
    // with 500 m asked for in km. A copy keeps the table row intact.
    UNIT_TYPE u = d.unit;
    T_INFO_vFormatDistance(d.metres, &u, text);
    EXPECT_EQ(as_string(text), lang_text(d.text)) << d.metres;
    EXPECT_EQ(u, d.used) << d.metres;
  }
  char text[T_INFO_VALUE_TEXT_BYTES] = {};
  T_INFO_vFormatDepth(12.34, U_METRES, text, FALSE);
  EXPECT_EQ(as_string(text), lang_text("12.3"));
  T_INFO_vFormatDepth(12.34, U_METRES, text, TRUE);
  EXPECT_EQ(as_string(text), lang_text("12"));
  T_INFO_vFormatDepth(99.95, U_METRES, text, FALSE);
  EXPECT_EQ(as_string(text), lang_text("100"));
  // 10 m / 0.3048 is 32.81 ft, shown as 32.8.
  T_INFO_vFormatDepth(10.0, U_FEET, text, FALSE);
  EXPECT_EQ(as_string(text), lang_text("32.8"));
  // 10 m is 0.01 km, which without tenths comes out as 0.
  T_INFO_vFormatDepth(10.0, U_KM, text, FALSE);  // not a depth unit: no tenths
  EXPECT_EQ(as_string(text), lang_text("0"));
}

TEST_P(InfoText, SplitTenths) {
  char source[T_INFO_VALUE_TEXT_BYTES] = {};
  U_WSTRING_vAscii2Unicode(source, "12.5", 0, U_WSTRING_bIsUnicodeLanguage());
  char integer[T_INFO_VALUE_TEXT_BYTES] = {};
  char* tenths = nullptr;
  ASSERT_TRUE(T_INFO_pSplitTenths(source, integer, &tenths, FALSE));
  EXPECT_EQ(as_string(integer), lang_text("12"));
  EXPECT_EQ(as_string(tenths), lang_text(".5"));
  // With the last argument TRUE the decimal point stays with the integer part.
  ASSERT_TRUE(T_INFO_pSplitTenths(source, integer, &tenths, TRUE));
  EXPECT_EQ(as_string(integer), lang_text("12."));
  // `tenths` still points at the earlier split, so the null check below shows that a text without
  // a decimal point clears it.
  U_WSTRING_vAscii2Unicode(source, "125", 0, U_WSTRING_bIsUnicodeLanguage());
  EXPECT_FALSE(T_INFO_pSplitTenths(source, integer, &tenths, FALSE));
  EXPECT_EQ(tenths, nullptr);
  EXPECT_FALSE(T_INFO_pSplitTenths(source, nullptr, &tenths, FALSE));
  EXPECT_FALSE(T_INFO_pSplitTenths(source, integer, nullptr, FALSE));
}

TEST_P(InfoText, GetDataCopiesTheUnitsOrTwoBlanks) {
  put_u32("SUDP", U_FEET);
  // 3.048 m is exactly 10 ft, so the text is 10.0.
  put_float("IDEP", 3.048f, D_DEPTH);
  char value[T_INFO_VALUE_TEXT_BYTES] = {};
  char units[42] = {};
  BOOLEAN valid = FALSE;
  T_INFO_vGetData(FOURCC("IDEP"), &valid, value, units, bold(44), bold(14), lang());
  EXPECT_TRUE(valid);
  EXPECT_EQ(as_string(value), lang_text("10.0"));
  EXPECT_EQ(as_string(units), unit_text(U_FEET));
  put_s32("ITAW", 61, D_TIME);
  T_INFO_vGetData(FOURCC("ITAW"), &valid, value, units, bold(44), bold(14), lang());
  EXPECT_EQ(as_string(value), lang_text("1:01"));
  // The buffer held the feet mark from the call before. The blanks are two plain bytes in both
  // languages, not widened ones, hence the byte-wise comparison.
  EXPECT_STREQ(units, "  ");
}

TEST_P(InfoText, WaypointNamesAreCutToTheWidth) {
  // The table is static, so the pointer handed to UNIT_vSetHooks outlives the test body. The
  // double ignores the waypoint number and always delivers the same name.
  static UNIT_HOOKS hooks = UNIT_defaultHooks();
  hooks.T_NAV_vCopyWaypointName = [](U32, char* name, U32 max) {
    char ascii[] = "HARBOUR";
    U_WSTRING_vAscii2Unicode(name, ascii, max, U_WSTRING_bIsUnicodeLanguage());
  };
  put_u32("IWPT", 3, D_WAYPOINT);
  char value[T_INFO_VALUE_TEXT_BYTES] = {};
  // Without a navigation task: the empty name.
  T_INFO_nInfoStrings(value, nullptr, nullptr, -1, FOURCC("IWPT"), bold(14), bold(14), bold(14), SMALL_TENTHS, lang(),
                      40, nullptr, nullptr);
  EXPECT_EQ(as_string(value), "");
  UNIT_vSetHooks(&hooks);
  // The -1 sets no width limit: the whole name comes back.
  T_INFO_nInfoStrings(value, nullptr, nullptr, -1, FOURCC("IWPT"), bold(14), bold(14), bold(14), SMALL_TENTHS, lang(),
                      40, nullptr, nullptr);
  EXPECT_EQ(as_string(value), lang_text("HARBOUR"));
  // Cut before the character that passes the width of "HAR".
  char har[16] = {};
  U_WSTRING_vAscii2Unicode(har, "HAR", 0, U_WSTRING_bIsUnicodeLanguage());
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(bold(14), reinterpret_cast<const BYTE*>(har)));
  // A text exactly as wide as the limit still fits, so all three letters stay and the B is the
  // first to go.
  T_INFO_nInfoStrings(value, nullptr, nullptr, w, FOURCC("IWPT"), bold(14), bold(14), bold(14), SMALL_TENTHS, lang(),
                      40, nullptr, nullptr);
  EXPECT_EQ(as_string(value), lang_text("HAR"));
}

INSTANTIATE_TEST_SUITE_P(Languages, InfoText, ::testing::Values(LANGUAGE_ENGLISH, LANGUAGE_ENGLISH_UNICODE),
                         [](const ::testing::TestParamInfo<U32>& p) {
                           return p.param == LANGUAGE_ENGLISH ? std::string("Narrow") : std::string("Wide");
                         });

// ---- Against python3's datetime ----
class ClockOracle : public info_test::InfoTest {};

// Formats every combination once with the Python script and once with T_INFO_vFormatTimeAscii,
// then compares line by line. Case i belongs to output line i, so the script must print one line
// per case in the order of the input.
TEST_F(ClockOracle, TimesAndDatesMatchAnIndependentFormatter) {
  // Includes the epoch itself, both ends of its first day, the leap days of 2000 and 2024 and the
  // last seconds of 2024 and 2099. The last one exceeds a signed 32-bit number but still fits an
  // unsigned one.
  const time_t instants[] = {
      0,          1,          300,       43200, 86399, 951782400, 1709164800, kFiveAfterMidnight, kHalfPastNoon,
      1700000000, 1735689599, 4102444799};
  // "-" here and in `dsts`, like -1 in the format lists, means that the database entry is left
  // out, which exercises the behaviour for a missing setting.
  const char* zones[] = {"-660", "-210", "0", "345", "765", "840", "-"};
  const char* dsts[] = {"0", "1", "-"};
  const int timeFormats[] = {F_12HOUR, F_24HOUR, 0, -1};
  const int dateFormats[] = {F_MMDDYY, F_DDMMYY, F_YYMMDD, 7, -1};
  struct Case {
    time_t instant;
    const char* zone;
    const char* dst;
    int tf;
    int secs;
    int ampm;
    int df;
  };
  std::vector<Case> cases;
  // Gives 12 x 7 x 3 x 4 x 4 = 4032 cases. `combo` packs two flags: 2 means no seconds but am/pm.
  // The date format is not a further loop but rotates with the case number, which keeps the list
  // five times shorter.
  for (time_t t : instants)
    for (const char* z : zones)
      for (const char* d : dsts)
        for (int tf : timeFormats)
          for (int combo = 0; combo < 4; ++combo)
            cases.push_back(Case{t, z, d, tf, combo & 1, combo >> 1, dateFormats[cases.size() % 5]});
  const test_support::TempRoot dir(test_support::kFolderOnly);  // the test's own, removed at its end
  const std::string in = dir.path() + "/clock_cases.txt";
  {
    // The enclosing block ends the stream's life, so the file is flushed and closed before the
    // script opens it.
    std::ofstream f(in);
    for (const Case& c : cases) {
      f << static_cast<long long>(c.instant) << ' ' << c.zone << ' ' << c.dst << ' ' << c.tf << ' ' << c.secs << ' '
        << c.ampm << ' ' << c.df << '\n';
    }
  }
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/unit/clock_oracle.py " + in;
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> expected;
  char line[256];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    expected.push_back(s);
  }
  // pclose waits for the script and returns its exit status. A script that failed halfway is
  // reported here, before the line count is compared.
  ASSERT_EQ(::pclose(p), 0);
  ASSERT_EQ(expected.size(), cases.size());
  // The process's own zone changes nothing.
  for (const char* tz : {"UTC", "America/St_Johns", "Asia/Kathmandu"}) {
    const test_support::ScopedZone host(tz);
    int wrong = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // A fresh database per case is what makes "-" and -1 mean a missing entry; otherwise the
      // value of the case before would remain.
      H_DATABASE_vInit();
      if (std::string(c.zone) != "-") put_s32("SLTZ", std::atoi(c.zone), D_SIGNED32);
      if (std::string(c.dst) != "-") put_u32("SDST", static_cast<U32>(std::atoi(c.dst)));
      if (c.tf >= 0) put_u32("SITF", static_cast<U32>(c.tf));
      if (c.df >= 0) put_u32("SIDF", static_cast<U32>(c.df));
      char time[80] = {};
      char date[80] = {};
      T_INFO_vFormatTimeAscii(c.instant, c.secs, c.ampm, time, date, nullptr, FALSE);
      const std::string got = std::string(time) + "|" + date;
      // Every mismatch is counted, but only the first five per zone are printed, so one systematic
      // error does not flood the log with thousands of lines.
      if (got != expected[i] && ++wrong <= 5) {
        ADD_FAILURE() << tz << ": " << static_cast<long long>(c.instant) << " zone " << c.zone << " dst " << c.dst
                      << " tf " << c.tf << " secs " << c.secs << " ampm " << c.ampm << " df " << c.df << ": got " << got
                      << ", expected " << expected[i];
      }
    }
    EXPECT_EQ(wrong, 0) << tz;
  }
}

}  // namespace
