// The label formats of the S-52 formatted text: what the checker accepts and
// refuses (each bound on, below and above it), the text each kind of value
// gives, and, over random formats and values, agreement with Python's %
// operator (s52_text_format_oracle.py) for every format the checker accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "support/test_paths.h"
#include "tovrine/DuzS52TextFormat.h"

namespace duz_s52_text_format_test {

using namespace DuzLib;

using Value = std::variant<QString, Int64, double>;

// std::visit calls Format with the alternative the variant holds, so the exact type picks the
// overload: QString, Int64 or double. Nothing is converted on the way, which is what lets the
// tests below hand an Int64 to %f and see a mismatch.
QString FormatValue(const DuzS52TextFormat& format, const Value& value) {
  return std::visit([&](const auto& v) { return format.Format(v); }, value);
}

// The type of value matters as much as its amount. Int64{5} and 5.0 reach different overloads, so
// integers are written with Int64{...} and floating values with a decimal point or an exponent.
struct Case {
  const char* format;
  Value value;
  const char* label;  // "" for no label
};

TEST(DuzS52TextFormat, LabelsOfEachKind) {
  // Several rows follow Python where C's printf differs. %u keeps the sign, so -5 stays "-5"; %#o
  // writes the prefix "0o"; %.0d of 0 gives "0", not nothing. In %08.3d the precision first makes
  // -7 into "-007", then zeros after the sign fill the field to eight characters, "-0000007"; C
  // would pad with blanks there. In %#06X the zeros go between prefix and digits: "-0X00A" is six
  // characters, sign included.
  const std::vector<Case> cases = {
      // Strings.
      {"%s", QStringLiteral("12"), "12"},
      {"Berth %s", QStringLiteral("12"), "Berth 12"},
      {"%5s|", QStringLiteral("ab"), "   ab|"},
      {"%-5s|", QStringLiteral("ab"), "ab   |"},
      {"%05s", QStringLiteral("ab"), "   ab"},
      {"%.2s", QStringLiteral("abc"), "ab"},
      {"%.s", QStringLiteral("abc"), ""},
      {"%3.1s", QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "  \xc3\xa9"},  // characters, not bytes
      {"%.1s", QString::fromUtf8("\xf0\x9f\x90\x9f!"), "\xf0\x9f\x90\x9f"},  // a pair is one character
      // Integers.
      {"%d", Int64{42}, "42"},
      {"%i m", Int64{-7}, "-7 m"},
      {"%u", Int64{-5}, "-5"},
      {"%x", Int64{-255}, "-ff"},
      {"%X", Int64{255}, "FF"},
      {"%o", Int64{8}, "10"},
      {"%#o", Int64{8}, "0o10"},
      {"%#x", Int64{0}, "0x0"},
      {"%#06X", Int64{-10}, "-0X00A"},
      {"%+d", Int64{3}, "+3"},
      {"% d", Int64{3}, " 3"},
      {"%+ d", Int64{3}, "+3"},
      {"%05d", Int64{-42}, "-0042"},
      {"%-5d|", Int64{42}, "42   |"},
      {"%-05d|", Int64{42}, "42   |"},
      {"%.3d", Int64{7}, "007"},
      {"%.0d", Int64{0}, "0"},
      {"%08.3d", Int64{-7}, "-0000007"},
      {"%d", std::numeric_limits<Int64>::min(), "-9223372036854775808"},
      {"%x", std::numeric_limits<Int64>::max(), "7fffffffffffffff"},
      // Floating values.
      {"%4.1lf", 5.26, " 5.3"},
      {"%4.1f", 5.26, " 5.3"},
      {"%.2e", 1234.5, "1.23e+03"},
      {"%E", 0.5, "5.000000E-01"},
      {"%g", 0.0001, "0.0001"},
      {"%G", 1e-5, "1E-05"},
      {"%#.0f", 1.0, "1."},
      {"%+08.2f", -1.5, "-0001.50"},
      {"%F", -0.0, "-0.000000"},
      {"%5.1f", std::numeric_limits<double>::infinity(), "  inf"},
      // The longest field there is: every digit of the largest double.
      {"%.32f", -1.7976931348623157e308,
       "-17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045"
       "8953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942"
       "304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368."
       "00000000000000000000000000000000"},
      // %% anywhere, and formats with no conversion at all.
      {"%d%%", Int64{5}, "5%"},
      {"%%%s%%", QStringLiteral("x"), "%x%"},
      {"100%%", 2.0, "100%"},
      {"fixed", Int64{1}, "fixed"},
      {"", QStringLiteral("x"), ""},
  };
  for (const Case& c : cases) {
    const DuzS52TextFormat format(QString::fromUtf8(c.format));
    // Validity is checked apart from the text because an empty label is ambiguous: "%.s" and the
    // empty format are valid and give one, just as a refused format does.
    EXPECT_TRUE(format.isValid()) << c.format;
    // Both sides are compared as UTF-8 bytes. A null and an empty QString both become "", so this
    // check does not tell them apart.
    EXPECT_EQ(FormatValue(format, c.value).toStdString(), c.label) << c.format;
  }
}

TEST(DuzS52TextFormat, WhatTheFormatTakes) {
  // The table pins the letter l as accepted before floating conversions (%lF, %le, %lg) and
  // refused before s, d and x. A repeated flag is refused, while the five different flags together
  // in "%-+ #0f" pass. "%%" is literal text, but "%5%" is refused.
  const std::vector<std::pair<const char*, DuzS52TextFormatArgument>> cases = {
      {"%s", DuzS52TextFormatArgument_String},      {"%-64.32s", DuzS52TextFormatArgument_String},
      {"%d", DuzS52TextFormatArgument_Integer},     {"%i", DuzS52TextFormatArgument_Integer},
      {"%u", DuzS52TextFormatArgument_Integer},     {"%x", DuzS52TextFormatArgument_Integer},
      {"%X", DuzS52TextFormatArgument_Integer},     {"%o", DuzS52TextFormatArgument_Integer},
      {"%f", DuzS52TextFormatArgument_Floating},    {"%lF", DuzS52TextFormatArgument_Floating},
      {"%le", DuzS52TextFormatArgument_Floating},   {"%E", DuzS52TextFormatArgument_Floating},
      {"%lg", DuzS52TextFormatArgument_Floating},   {"%G", DuzS52TextFormatArgument_Floating},
      {"%-+ #0f", DuzS52TextFormatArgument_Floating}, {"a%%b", DuzS52TextFormatArgument_None},
      {"", DuzS52TextFormatArgument_None},
      // Refused.
      {"%n", DuzS52TextFormatArgument_Invalid},     {"abc%n", DuzS52TextFormatArgument_Invalid},
      {"%hn", DuzS52TextFormatArgument_Invalid},    {"%p", DuzS52TextFormatArgument_Invalid},
      {"%c", DuzS52TextFormatArgument_Invalid},     {"%a", DuzS52TextFormatArgument_Invalid},
      {"%ls", DuzS52TextFormatArgument_Invalid},    {"%ld", DuzS52TextFormatArgument_Invalid},
      {"%lx", DuzS52TextFormatArgument_Invalid},    {"%hd", DuzS52TextFormatArgument_Invalid},
      {"%lld", DuzS52TextFormatArgument_Invalid},   {"%Lf", DuzS52TextFormatArgument_Invalid},
      {"%llf", DuzS52TextFormatArgument_Invalid},   {"%*d", DuzS52TextFormatArgument_Invalid},
      {"%.*f", DuzS52TextFormatArgument_Invalid},   {"%1$d", DuzS52TextFormatArgument_Invalid},
      {"%d %d", DuzS52TextFormatArgument_Invalid},  {"%s%s", DuzS52TextFormatArgument_Invalid},
      {"%f %%%s", DuzS52TextFormatArgument_Invalid}, {"%", DuzS52TextFormatArgument_Invalid},
      {"abc%", DuzS52TextFormatArgument_Invalid},   {"%d%", DuzS52TextFormatArgument_Invalid},
      {"%5", DuzS52TextFormatArgument_Invalid},     {"%.", DuzS52TextFormatArgument_Invalid},
      {"%l", DuzS52TextFormatArgument_Invalid},     {"%--d", DuzS52TextFormatArgument_Invalid},
      {"%00d", DuzS52TextFormatArgument_Invalid},   {"%++d", DuzS52TextFormatArgument_Invalid},
      {"%5%", DuzS52TextFormatArgument_Invalid},    {"%100000d", DuzS52TextFormatArgument_Invalid},
      {"%99999999999999999999s", DuzS52TextFormatArgument_Invalid},
      {"%.99999999999999999999f", DuzS52TextFormatArgument_Invalid},
  };
  for (const auto& [text, argument] : cases) {
    // The argument kind is known from the format text alone; no value is needed to ask for it.
    EXPECT_EQ(DuzS52TextFormat(QString::fromUtf8(text)).argument(), argument) << text;
  }
}

TEST(DuzS52TextFormat, WidthAndPrecisionBounds) {
  // The rows below are written for these two limits, so changing a limit stops the build here
  // until the rows are changed with it.
  static_assert(DuzS52TextFormat::kMaxWidth == 64 && DuzS52TextFormat::kMaxPrecision == 32);
  struct Bound {
    const char* format;
    bool valid;
  };
  // Width and precision are bounded separately: "%64.32e" meets both limits, "%65.32e" breaks only
  // the width and "%64.33e" only the precision. The number counts, not how many digits write it,
  // so "%.000032f" is a precision of 32.
  const std::vector<Bound> bounds = {
      {"%63d", true},    {"%64d", true},     {"%65d", false},    {"%63s", true},    {"%64s", true},
      {"%65s", false},   {"%64f", true},     {"%65f", false},    {"%.31f", true},   {"%.32f", true},
      {"%.33f", false},  {"%.32s", true},    {"%.33s", false},   {"%.32d", true},   {"%.33d", false},
      {"%64.32e", true}, {"%65.32e", false}, {"%64.33e", false}, {"%.000032f", true},
  };
  for (const Bound& b : bounds) EXPECT_EQ(DuzS52TextFormat(QString::fromUtf8(b.format)).isValid(), b.valid) << b.format;

  // A width of 64 around the single digit 1 leaves 63 blanks.
  EXPECT_EQ(DuzS52TextFormat(QStringLiteral("%64d")).Format(Int64{1}), QString(63, QLatin1Char(' ')) + "1");
  // The 5 is the first of the 32 decimals, so 31 zeros follow it.
  EXPECT_EQ(DuzS52TextFormat(QStringLiteral("%.32f")).Format(0.5), "0.5" + QString(31, QLatin1Char('0')));
}

TEST(DuzS52TextFormat, LabelLengthBound) {
  static_assert(DuzS52TextFormat::kMaxLength == 512);
  const DuzS52TextFormat format(QStringLiteral("[%s]"));
  // The brackets add two characters: 509 gives a label of 511, 510 gives exactly 512, and 511
  // gives 513, one over the bound.
  for (int length : {509, 510, 511}) {
    const QString value(length, QLatin1Char('n'));
    const QString label = format.Format(value);
    if (length + 2 <= DuzS52TextFormat::kMaxLength) {
      EXPECT_EQ(label, "[" + value + "]") << length;
    } else {
      // A label over the bound is dropped whole, not cut to 512.
      EXPECT_TRUE(label.isEmpty()) << length;
    }
  }
  // Literal text counts too.
  EXPECT_EQ(DuzS52TextFormat(QString(512, QLatin1Char('a'))).Format(1.0).size(), 512);
  EXPECT_TRUE(DuzS52TextFormat(QString(513, QLatin1Char('a'))).Format(1.0).isEmpty());
  // The bound is on the finished label, not on the format text. This format is itself 513
  // characters long, but "%d" becomes the one digit 7 and the label is 512; with 17 below it is
  // 513 and there is no label.
  EXPECT_EQ(DuzS52TextFormat(QString(511, QLatin1Char('a')) + "%d").Format(Int64{7}).size(), 512);
  EXPECT_TRUE(DuzS52TextFormat(QString(511, QLatin1Char('a')) + "%d").Format(Int64{17}).isEmpty());
}

TEST(DuzS52TextFormat, AConversionMeetingAnotherKindGivesNoLabel) {
  // The refused forms of the C rules: a %s meeting a number, %n, a wide field,
  // two conversions; and a valid conversion meeting the wrong kind.
  const std::vector<Case> cases = {
      {"%s", Int64{12}, ""},          {"%s", 5.26, ""},           {"%d", QStringLiteral("12"), ""},
      {"%d", 5.26, ""},               {"%f", Int64{5}, ""},       {"%4.1lf", QStringLiteral("5.26"), ""},
      {"%n", Int64{1}, ""},           {"x%n", QStringLiteral("a"), ""},
      {"%99999s", QStringLiteral("a"), ""}, {"%.99999f", 1.0, ""},
      {"%s %s", QStringLiteral("a"), ""},   {"%d%d", Int64{1}, ""},
  };
  for (const Case& c : cases) {
    // The label column is not read here, as every row expects none. Qt compares null and empty
    // strings as equal, so either satisfies the check.
    EXPECT_EQ(FormatValue(DuzS52TextFormat(QString::fromUtf8(c.format)), c.value), QString()) << c.format;
  }
}

// ---- Python's % over random formats and values ----

struct OracleCase {
  char kind = 0;
  QString format;
  Value value;
  bool pythonFormats = false;
  QString result;
};

// Hex keeps blanks inside a format, as in "% d", from splitting a field when the line is read with
// >>. An empty field could not be read that way at all, so "-" stands for the empty string.
QString FromHex(const std::string& hex) {
  if (hex == "-") return QString();
  return QString::fromUtf8(QByteArray::fromHex(QByteArray::fromStdString(hex)));
}

// Runs the script, collects its whole output, then splits it into records of four fields. If the
// script cannot be started or prints nothing, the list is empty, and the caller has to check for
// that.
std::vector<OracleCase> AskOracle() {
  const std::string source = TORVEX_SOURCE_DIR;
  const std::string command = "/usr/bin/python3 '" + source + "/tests/tovrine/s52_text_format_oracle.py'";
  std::string text;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[65536];
    // The buffer is not terminated by a zero, so exactly the n bytes read are appended.
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
  }
  std::vector<OracleCase> cases;
  std::istringstream in(text);
  std::string kind, format, value, result;
  // Reading stops at the first record that lacks one of its four fields.
  while (in >> kind >> format >> value >> result) {
    OracleCase c;
    c.kind = kind[0];
    c.format = FromHex(format);
    if (c.kind == 's') {
      c.value = FromHex(value);
    } else if (c.kind == 'i') {
      c.value = static_cast<Int64>(std::stoll(value));
    } else {
      // A double travels as the hex of its 64 bits, so no decimal rounding comes between the two
      // sides and -0.0 and infinity survive: 3ff0000000000000 is 1.0. The bits are copied with
      // memcpy, since a cast would convert the integer's value instead.
      const UInt64 bits = std::stoull(value, nullptr, 16);
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      c.value = d;
    }
    // "ERR" cannot be mistaken for a result, because R is no hex digit.
    c.pythonFormats = result != "ERR";
    if (c.pythonFormats) c.result = FromHex(result);
    cases.push_back(c);
  }
  return cases;
}

TEST(DuzS52TextFormatOracle, EveryAcceptedFormatGivesPythonsText) {
  const std::vector<OracleCase> cases = AskOracle();
  ASSERT_FALSE(cases.empty()) << "the oracle gave no cases";
  // Each kind of value must meet formats the checker accepts, or the
  // comparison proves nothing for it.
  bool checked[3] = {false, false, false};
  for (const OracleCase& c : cases) {
    const DuzS52TextFormat format(c.format);
    const QString label = FormatValue(format, c.value);
    const DuzS52TextFormatArgument wanted = c.kind == 's'   ? DuzS52TextFormatArgument_String
                                            : c.kind == 'i' ? DuzS52TextFormatArgument_Integer
                                                            : DuzS52TextFormatArgument_Floating;
    // Refused formats and those of another kind end here, whatever Python gave. Python would
    // format an integer with %s or %f, so its text is no measure for these; the label must be
    // empty.
    if (format.argument() != wanted && format.argument() != DuzS52TextFormatArgument_None) {
      EXPECT_EQ(label, QString()) << c.format.toStdString();
      continue;
    }
    // Formats with no conversion come here too, so the oracle must supply a text for them as well.
    // Without one there is nothing to compare, and the test stops at the first such case.
    ASSERT_TRUE(c.pythonFormats) << "accepted, but Python refuses: " << c.format.toStdString();
    // Python has no length bound, so a text of more than 512 characters is turned into the empty
    // label expected here.
    const QString expected = c.result.size() > DuzS52TextFormat::kMaxLength ? QString() : c.result;
    EXPECT_EQ(label.toStdString(), expected.toStdString()) << c.kind << " '" << c.format.toStdString() << "'";
    // A format of plain text does not count, since it uses nothing of the value. The slots are 0
    // for strings, 1 for integers and 2 for floating values.
    if (format.argument() == wanted) checked[c.kind == 's' ? 0 : c.kind == 'i' ? 1 : 2] = true;
  }
  EXPECT_TRUE(checked[0] && checked[1] && checked[2]);
}

}  // namespace duz_s52_text_format_test
