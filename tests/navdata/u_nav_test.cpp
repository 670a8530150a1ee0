// Position text and heading arithmetic: the formats in a narrow and a wide
// language, the carries of rounded minutes and seconds, parsing back, and
// GeographicLib's GeoConvert as the oracle of degrees, minutes and seconds.
#include <gtest/gtest.h>

#include <memory>

#include <cstring>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "navdata/u_nav.h"
#include "oracle.h"
#include "runtime/language.h"
#include "ui/u_unicode.h"

namespace {

// A narrow text as the wide languages hold it: one big-endian unit per byte.
std::string widen(const std::string& narrow) {
  std::string wide;
  for (char c : narrow) {
    wide.push_back('\0');
    wide.push_back(c);
  }
  return wide;
}

// The text written, up to its terminator (a zero byte, or a zero unit).
std::string written(const char* text, bool wide) {
  std::string out;
  for (size_t i = 0;; i += wide ? 2 : 1) {
    if (!wide && text[i] == 0) break;
    if (wide && text[i] == 0 && text[i + 1] == 0) break;
    out.push_back(text[i]);
    if (wide) out.push_back(text[i + 1]);
  }
  return out;
}

std::string format(DATA_TYPE type, double value, NAV_FORMAT_ENUM f, U32 language, INFO_POSITION_SPACING spacing) {
  char text[U_NAV_POSITION_TEXT_BYTES + 8];
  std::fill(std::begin(text), std::end(text), '\x55');
  U_NAV_vFormatPosition(type, value, text, f, language, spacing);
  return written(text, language >= LANGUAGE_JAPANESE);
}

struct FormatCase {
  DATA_TYPE type;
  double value;
  NAV_FORMAT_ENUM format;
  INFO_POSITION_SPACING spacing;
  const char* text;  // English, narrow
};

const FormatCase kFormats[] = {
    {D_POSITION_LAT, -45.5, F_DD_MM_MMM, IPS_SPACE,
     "S 45\xBA"
     "30.000'"},
    {D_POSITION_LON, 7.25, F_DD_DDDDD, IPS_NO_SPACE, "E007.25000\xBA"},
    {D_POSITION_LAT, 7.25, F_DD_DDDDD, IPS_NO_SPACE, "N07.25000\xBA"},
    {D_POSITION_LAT, 59.999995, F_DD_MM_MMM, IPS_NO_SPACE,
     "N60\xBA"
     "00.000'"},  // minutes carry
    {D_POSITION_LAT, 59.99999, F_DD_MM_MMM, IPS_NO_SPACE,
     "N59\xBA"
     "59.999'"},
    {D_POSITION_LAT, 10.999999, F_DD_MM_SS, IPS_NO_SPACE,
     "N11\xBA"
     "00'00\""},  // seconds carry twice
    {D_POSITION_LON, -7.2584, F_DD_MM_SS, IPS_SPACE,
     "W 007\xBA"
     "15'30\""},
    {D_POSITION_LON, -179.999995, F_DD_MM_MMM, IPS_NO_SPACE,
     "W180\xBA"
     "00.000'"},
    {D_POSITION_LON, -179.99999, F_DD_MM_MMM, IPS_NO_SPACE,
     "W179\xBA"
     "59.999'"},
    {D_POSITION_LON, 0.0, F_DD_MM_MMM, IPS_NO_SPACE,
     "E000\xBA"
     "00.000'"},
    {D_POSITION_LAT_MM, 12.5, F_DD_MM_MMM, IPS_NO_SPACE,
     "E012\xBA"
     "30.000'"},  // not D_POSITION_LAT: longitude
    {D_POSITION_LAT, 12.5, F_24HOUR, IPS_NO_SPACE,
     "N12\xBA"
     "30.000'"},  // any other format: minutes
    {D_POSITION_LAT, 12.5, static_cast<NAV_FORMAT_ENUM>(99), IPS_NO_SPACE,
     "N12\xBA"
     "30.000'"},
};

TEST(NavPositionText, FormatsInEnglish) {
  for (const FormatCase& c : kFormats) {
    EXPECT_EQ(format(c.type, c.value, c.format, LANGUAGE_ENGLISH, c.spacing), c.text) << c.value;
  }
}

TEST(NavPositionText, FormatsInAWideLanguage) {
  for (const FormatCase& c : kFormats) {
    EXPECT_EQ(format(c.type, c.value, c.format, LANGUAGE_JAPANESE, c.spacing), widen(c.text)) << c.value;
  }
}

TEST(NavPositionText, LettersComeFromTheLanguage) {
  EXPECT_EQ(format(D_POSITION_LON, 7.25, F_DD_DDDDD, LANGUAGE_GERMAN, IPS_SPACE), "O 007.25000\xBA");
  EXPECT_EQ(format(D_POSITION_LON, -7.25, F_DD_DDDDD, LANGUAGE_FRENCH, IPS_SPACE), "O 007.25000\xBA");
  EXPECT_EQ(format(D_POSITION_LON, 7.25, F_DD_DDDDD, LANGUAGE_FRENCH, IPS_SPACE), "E 007.25000\xBA");
  // The degree mark is the same byte in Russian's code page.
  EXPECT_EQ(format(D_POSITION_LAT, 1.5, F_DD_MM_MMM, LANGUAGE_RUSSIAN, IPS_NO_SPACE),
            "N01\xBA"
            "30.000'");
}

TEST(NavPositionText, UnreasonableValuesStayWithinTheText) {
  // Thirty characters of number at most, whatever the value.
  for (double v : {1e300, -1e300, std::nan(""), HUGE_VAL}) {
    for (NAV_FORMAT_ENUM f : {F_DD_DDDDD, F_DD_MM_MMM, F_DD_MM_SS}) {
      for (U32 lang : {U32{LANGUAGE_ENGLISH}, U32{LANGUAGE_KOREAN}}) {
        const std::string t = format(D_POSITION_LAT, v, f, lang, IPS_SPACE);
        EXPECT_LE(t.size(), U_NAV_POSITION_TEXT_BYTES - 2) << v;
      }
    }
  }
}

TEST(NavPositionText, DegreeMarkIsTheSameCharacterInEveryNarrowLanguage) {
  // Page 1 (Croatian, Russian, Bulgarian) holds the mark where page 0 does.
  for (U32 language = 0; language < LANGUAGE_JAPANESE; ++language) {
    UCHAR16 unicode[4] = {};
    U_UNICODE_vFromQV(unicode, "\xBA", 4, language);
    EXPECT_EQ(unicode[0], 0x00BA) << language;
    char back[4] = {};
    const UCHAR16 mark[] = {0x00BA, 0};
    U_UNICODE_vToQV(back, mark, 4, language);
    EXPECT_STREQ(back, "\xBA") << language;
  }
}

struct ParseCase {
  DATA_TYPE type;
  const char* text;  // narrow English
  BOOLEAN result;
  bool stored;
  double value;
};

const ParseCase kParses[] = {
    {D_POSITION_LAT,
     "N 45\xBA"
     "30.000'",
     TRUE, true, 45.5},
    {D_POSITION_LAT, "S 45\xBA", TRUE, true, -45.0},
    {D_POSITION_LAT, "X 45\xBA", FALSE, true, 45.0},  // stored, not a hemisphere
    {D_POSITION_LAT, "N45\xBA", FALSE, false, 0.0},   // no space: nothing stored
    {D_POSITION_LAT, "", FALSE, false, 0.0},
    {D_POSITION_LAT, "N", FALSE, false, 0.0},
    {D_POSITION_LAT, "N 45", TRUE, true, 0.0},  // no degree mark: 0.0
    {D_POSITION_LON,
     "W 007\xBA"
     "15'30\"",
     TRUE, true, -(7.0 + 15.0 / 60 + 30.0 / 3600)},
    {D_POSITION_LON, "E 007.25000\xBA", TRUE, true, 7.25},
    {D_POSITION_LON, "S 007.25000\xBA", FALSE, true, 7.25},  // a latitude letter for a longitude
    {D_POSITION_LAT,
     "N  12\xBA"
     " 30'",
     TRUE, true, 12.5},                                                                // blanks before the digits
    {D_POSITION_LAT, "N inf\xBA", TRUE, true, 0.0},                                    // no digits, no infinity
    {D_POSITION_LAT, "N 1234567890123456789\xBA", TRUE, true, 1234567890123456789.0},  // 20 characters
    {D_POSITION_LAT, "N 12345678901234567890\xBA", TRUE, true, 0.0},                   // the mark is the 21st: cut
};

TEST(NavPositionText, ParsesNarrowText) {
  for (const ParseCase& c : kParses) {
    double value = -999.0;
    EXPECT_EQ(U_NAV_bParsePosition(c.type, c.text, &value, F_DD_MM_MMM, LANGUAGE_ENGLISH), c.result) << c.text;
    EXPECT_DOUBLE_EQ(value, c.stored ? c.value : -999.0) << c.text;
  }
}

TEST(NavPositionText, ParsesWideText) {
  for (const ParseCase& c : kParses) {
    const std::string wide = widen(c.text) + std::string(2, '\0');
    double value = -999.0;
    EXPECT_EQ(U_NAV_bParsePosition(c.type, wide.c_str(), &value, F_DD_MM_MMM, LANGUAGE_KOREAN), c.result) << c.text;
    EXPECT_DOUBLE_EQ(value, c.stored ? c.value : -999.0) << c.text;
  }
  // An ideographic space after the letter, full-width digits after it.
  const char ideographic[] = "\x00N\x30\x00\xFF\x14\xFF\x15\x00\xBA\x00\x00";
  double value = 0.0;
  EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LAT, ideographic, &value, F_DD_DDDDD, LANGUAGE_JAPANESE), TRUE);
  EXPECT_EQ(value, 45.0);
}

// Wide text of odd length ends on two zero bytes that straddle a unit: the
// parser reads what is there and nothing past those bytes (the buffers sit
// at the end of their heap blocks, so the sanitizer sees an over-read).
TEST(NavPositionText, WideTextOfOddLengthIsReadNoFurtherThanItsZeroBytes) {
  struct Case {
    std::string bytes;  // without the two zero bytes that end every text
    BOOLEAN result;
    double value;
  };
  const Case cases[] = {
      {std::string({0, 'N', 0, ' ', '\xBA'}), TRUE, 0.0},                  // its last unit is cut short
      {std::string({0, 'N', 0, ' ', 0, '4', 0, '5', '\xBA'}), TRUE, 0.0},  // 0xBA00 is no degree mark
      {std::string({0}), FALSE, 0.0},                                      // no letter
      {std::string({0, 'N', 0}), FALSE, 0.0},                              // no space
  };
  for (const Case& c : cases) {
    const std::string text = c.bytes + std::string(2, '\0');
    std::unique_ptr<char[]> block(new char[text.size()]);
    std::memcpy(block.get(), text.data(), text.size());
    double value = 0.0;
    EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LAT, block.get(), &value, F_DD_MM_MMM, LANGUAGE_JAPANESE), c.result)
        << c.bytes.size();
    if (c.result == TRUE) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(NavPositionText, GermanLettersParse) {
  double value = 0.0;
  EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LON, "O 010\xBA", &value, F_DD_DDDDD, LANGUAGE_GERMAN), TRUE);
  EXPECT_EQ(value, 10.0);
  EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LON, "E 010\xBA", &value, F_DD_DDDDD, LANGUAGE_GERMAN), FALSE);
  EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LON, "O 010\xBA", &value, F_DD_DDDDD, LANGUAGE_FRENCH), TRUE);
  EXPECT_EQ(value, -10.0) << "French west is O";
}

TEST(NavPositionText, EveryPrintedTextParsesBackWithinItsLastDigit) {
  struct Form {
    NAV_FORMAT_ENUM format;
    double last_digit;  // degrees
  };
  const Form forms[] = {{F_DD_DDDDD, 0.5e-5}, {F_DD_MM_MMM, 0.5e-3 / 60.0}, {F_DD_MM_SS, 0.5 / 3600.0}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lat(-89.999, 89.999);
  std::uniform_real_distribution<double> lon(-179.999, 179.999);
  for (U32 language : {U32{LANGUAGE_ENGLISH}, U32{LANGUAGE_CHINESE_SIMPLIFIED}}) {
    for (int i = 0; i < 400; ++i) {
      const DATA_TYPE type = (i % 2 == 0) ? D_POSITION_LAT : D_POSITION_LON;
      const double v = type == D_POSITION_LAT ? lat(rng) : lon(rng);
      for (const Form& f : forms) {
        char text[U_NAV_POSITION_TEXT_BYTES];
        U_NAV_vFormatPosition(type, v, text, f.format, language, IPS_SPACE);
        double back = 0.0;
        ASSERT_EQ(U_NAV_bParsePosition(type, text, &back, f.format, language), TRUE) << v;
        EXPECT_NEAR(back, v, f.last_digit + 1e-12) << v << " in format " << f.format;
      }
    }
  }
}

TEST(NavPositionText, SecondsAgreeWithGeoConvert) {
  NAVDATA_REQUIRE_PROGRAM("GeoConvert", "geographiclib-tools");
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> lat(-89.9, 89.9);
  std::uniform_real_distribution<double> lon(-179.9, 179.9);
  std::vector<std::pair<double, double>> points = {{10.999999, -7.25}, {59.999995, 170.123456}, {-0.5, 0.25}};
  auto near_half_second = [](double v) {
    const double s = std::fabs(v) * 3600.0;
    return std::fabs(s - std::floor(s) - 0.5) < 0.01;
  };
  while (points.size() < 300) {
    const double a = lat(rng);
    const double b = lon(rng);
    if (near_half_second(a) || near_half_second(b) || std::fabs(a) < 0.001 || std::fabs(b) < 0.001) continue;
    points.push_back({a, b});
  }
  std::string input;
  char line[80];
  for (const auto& [a, b] : points) {
    std::snprintf(line, sizeof line, "%.9f %.9f\n", a, b);
    input += line;
  }
  const auto out = navdata_test::run_program({"GeoConvert", "-d", "-p", "-1"}, input);
  ASSERT_TRUE(out.has_value()) << "GeoConvert did not run";
  const auto rows = navdata_test::split_lines(*out);
  ASSERT_EQ(rows.size(), points.size());
  // GeoConvert writes 11d00'00"N: the hemisphere last and "d" for the mark.
  auto as_ours = [](std::string theirs) {
    const char hemisphere = theirs.back();
    theirs.pop_back();
    for (char& c : theirs) {
      if (c == 'd') c = '\xBA';
    }
    return std::string(1, hemisphere) + theirs;
  };
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 2u) << i;
    EXPECT_EQ(format(D_POSITION_LAT, points[i].first, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_NO_SPACE), as_ours(rows[i][0]))
        << points[i].first;
    EXPECT_EQ(format(D_POSITION_LON, points[i].second, F_DD_MM_SS, LANGUAGE_ENGLISH, IPS_NO_SPACE), as_ours(rows[i][1]))
        << points[i].second;
  }
}

TEST(NavHeadings, DifferenceAndSum) {
  struct Diff {
    U16 a, b;
    S16 d;
  };
  const Diff diffs[] = {{10, 350, 20},  {350, 10, -20}, {180, 0, 180}, {0, 180, 180}, {181, 0, -179}, {0, 181, 179},
                        {0, 179, -179}, {359, 0, -1},   {0, 0, 0},     {720, 0, 0},   {65535, 0, 15}, {0, 65535, -15}};
  for (const Diff& c : diffs) EXPECT_EQ(U_NAV_nHeadingDiff(c.a, c.b), c.d) << c.a << " - " << c.b;
  struct Sum {
    U16 h;
    S16 o;
    U16 s;
  };
  const Sum sums[] = {{350, 20, 10}, {5, -10, 355}, {0, 0, 0},       {359, 1, 0},
                      {0, -1, 359},  {0, -360, 0},  {10, 32767, 17}, {0, -32768, 352}};
  for (const Sum& c : sums) EXPECT_EQ(U_NAV_nHeadingSum(c.h, c.o), c.s) << c.h << " + " << c.o;
}

}  // namespace
