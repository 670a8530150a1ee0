// The chart engine's value types: depths and heights, ranges and shadings,
// speeds, spans and instants, and root coordinates against PROJ.
#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/scoped_zone.h"
#include "support/temp_root.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;

namespace {

// kMin doubles as the invalid count: a default DuzDepth and a NaN write both hold it. Saturation
// on the negative side therefore stops at -kMax, one count above it, so that a value too large to
// store is not mistaken for an invalid one.
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// Each depth is built while the table is filled, so a row runs the whole path from a unit value to
// the stored count.
struct CountCase {
  const char* what;
  DuzDepth depth;
  int expected;
};

// A metre is 10000 counts and a foot 3048, so -1.5 ft becomes -1.5 * 3048 = -4572. Half a count
// rounds away from zero: 0.00005 m is 0.5 and is stored as 1. Rounding comes before the range is
// judged, which is why -2147483648.0 still fits and lands on kMin while -2147483648.6 is clamped
// to -kMax.
TEST(DuzDepthValues, WritesAndRoundingToCounts) {
  const std::vector<CountCase> cases = {
      {"setFeet(1.0)", DuzDepth::FromFeet(1.0), 3048},
      {"setFeet(-1.5)", DuzDepth::FromFeet(-1.5), -4572},
      {"setMeters(0.00005): half away from zero", DuzDepth::FromMeters(0.00005), 1},
      {"setMeters(-0.00005)", DuzDepth::FromMeters(-0.00005), -1},
      {"setMeters(NaN)", DuzDepth::FromMeters(std::nan("")), kMin},
      {"setMeters(1e12) saturates", DuzDepth::FromMeters(1e12), kMax},
      {"setMeters(-1e12) saturates above the invalid count", DuzDepth::FromMeters(-1e12), -kMax},
      {"setMeters(inf)", DuzDepth::FromMeters(std::numeric_limits<double>::infinity()), kMax},
      {"setMeters(-inf)", DuzDepth::FromMeters(-std::numeric_limits<double>::infinity()), -kMax},
      {"setInches(1)", DuzDepth::FromInches(1.0), 254},
      {"setYards(1)", DuzDepth::FromYards(1.0), 9144},
      {"setFathoms(1)", DuzDepth::FromFathoms(1.0), 18288},
      {"setMillimeters(1)", DuzDepth::FromMillimeters(1.0), 10},
      {"setCentimeters(1)", DuzDepth::FromCentimeters(1.0), 100},
      // The saturation bound: the last count that rounds, and either side.
      {"2147483647.4", DuzDepth(2147483647.4), kMax},
      {"2147483647.5", DuzDepth(2147483647.5), kMax},
      {"2147483648.0", DuzDepth(2147483648.0), kMax},
      {"-2147483647.4", DuzDepth(-2147483647.4), -kMax},
      {"-2147483648.0 rounds onto the invalid count", DuzDepth(-2147483648.0), kMin},
      {"-2147483648.6 saturates", DuzDepth(-2147483648.6), -kMax},
      {"NaN count", DuzDepth(std::nan("")), kMin},
  };
  for (const CountCase& c : cases) EXPECT_EQ(c.depth.ToInt(), c.expected) << c.what;
}

// Reads divide the count by the counts in one unit, 12500 / 10000 = 1.25 m, and the invalid count
// comes back as NaN rather than as a very large negative depth.
TEST(DuzDepthValues, ReadsAndTests) {
  EXPECT_TRUE(std::isnan(DuzDepth().Feet()));
  EXPECT_TRUE(std::isnan(DuzDepth::InvalidDepth().Meters()));
  EXPECT_DOUBLE_EQ(DuzDepth(12500).Meters(), 1.25);
  EXPECT_DOUBLE_EQ(DuzDepth(3048).Feet(), 1.0);
  EXPECT_DOUBLE_EQ(DuzDepth(18288).Fathoms(), 1.0);
  EXPECT_DOUBLE_EQ(DuzDepth(254).Inches(), 1.0);
  EXPECT_DOUBLE_EQ(DuzDepth(9144).Yards(), 1.0);
  EXPECT_DOUBLE_EQ(DuzDepth(25).Millimeters(), 2.5);
  EXPECT_DOUBLE_EQ(DuzDepth(250).Centimeters(), 2.5);
  EXPECT_DOUBLE_EQ(DuzDepth(12500).ToUnit(DuzDepthUnits_Meters), 1.25);
  EXPECT_DOUBLE_EQ(DuzDepth(18288).ToUnit(DuzDepthUnits_Fathoms), 1.0);
  EXPECT_DOUBLE_EQ(DuzDepth(3048).ToUnit(static_cast<DuzDepthUnits>(7)), 1.0);  // feet for other codes
  // These tests hold when the count is a whole multiple of the unit: 6096 is 2 * 3048, and 6097
  // leaves one count over.
  EXPECT_TRUE(DuzDepth(6096).IsFeet());
  EXPECT_FALSE(DuzDepth(6097).IsFeet());
  EXPECT_TRUE(DuzDepth(20000).IsMeters());
  EXPECT_FALSE(DuzDepth(20001).IsMeters());
  EXPECT_TRUE(DuzDepth(36576).IsFathoms());
  // One yard is also a whole number of inches, 9144 = 36 * 254, so one depth can pass several of
  // these tests.
  EXPECT_TRUE(DuzDepth(9144).IsYards() && DuzDepth(9144).IsInches());
  EXPECT_TRUE(DuzDepth().IsInvalid());
  EXPECT_FALSE(DuzDepth().IsValid());
  // Zero is an ordinary depth; the default-constructed value above is the invalid one, not zero.
  EXPECT_TRUE(DuzDepth(0).IsValid());
  EXPECT_TRUE(DuzDepth::MaxDepth().IsMaxDepth());
  EXPECT_FALSE(DuzDepth(kMax - 1).IsMaxDepth());
}

// Plain ints let one row drive the depth, int and compound forms of the sum with the same numbers.
struct SumCase {
  int left;
  int right;
  int expected;
};

// An operand holding kMin makes the sum kMin. Otherwise the sum is clamped only when it leaves the
// int range: -kMax + -2 does and gives -kMax, while -kMax + -1 is exactly kMin, still fits, and so
// reads as invalid.
TEST(DuzDepthValues, SumsSaturateAndKeepTheInvalidDepth) {
  const std::vector<SumCase> cases = {
      {kMax, 1, kMax},
      {kMax - 1, 1, kMax},  // exactly on the bound, no saturation needed
      {kMax - 2, 1, kMax - 1},
      {-kMax, -2, -kMax},
      {-kMax, -1, kMin},  // lands exactly on the invalid count
      {-kMax + 1, -1, -kMax},
      {kMin, 5, kMin},
      {5, kMin, kMin},
      {5, 0, 5},
      {10, -3, 7},
      {kMax, kMax, kMax},
      {-kMax, -kMax, -kMax},
  };
  for (const SumCase& c : cases) {
    EXPECT_EQ((DuzDepth(c.left) + DuzDepth(c.right)).ToInt(), c.expected) << c.left << " + " << c.right;
    // The int overload must treat a raw kMin on the right as invalid too, as the row 5 + kMin
    // demands.
    EXPECT_EQ((DuzDepth(c.left) + c.right).ToInt(), c.expected) << c.left << " + int " << c.right;
    DuzDepth d(c.left);
    // The returned value and then d itself are read, so an operator that returned the right sum
    // without storing it would fail on the second check.
    EXPECT_EQ((d += DuzDepth(c.right)).ToInt(), c.expected);
    EXPECT_EQ(d.ToInt(), c.expected) << c.left << " += " << c.right;
  }
}

// The double is added first and the total rounded once. For 10 + -0.5 the total is 9.5, which
// gives 10; rounding the addend first would turn -0.5 into -1 and give 9.
TEST(DuzDepthValues, SumWithADoubleRoundsTheWholeSum) {
  EXPECT_EQ((DuzDepth(10) + 0.6).ToInt(), 11);
  EXPECT_EQ((DuzDepth(10) + 0.4).ToInt(), 10);
  EXPECT_EQ((DuzDepth(10) + -0.5).ToInt(), 10);  // 9.5 away from zero
  EXPECT_TRUE((DuzDepth() + 1.0).IsInvalid());
  EXPECT_TRUE((DuzDepth(5) + std::nan("")).IsInvalid());
  // The plain total, -2147483643, would be a storable count, so the result shows that a double
  // equal to the invalid count is recognised as such before the addition.
  EXPECT_TRUE((DuzDepth(5) + -2147483648.0).IsInvalid());
  EXPECT_EQ((DuzDepth(2147483000) + 1e12).ToInt(), kMax);
  EXPECT_EQ((DuzDepth(-2147483000) + -1e12).ToInt(), -kMax);
  EXPECT_EQ((DuzDepth(kMax) + 1.0).ToInt(), kMax);
}

// Unlike the sums above, integer minus, times, divide and remainder work on the raw counts without
// looking for the invalid count, and they wrap instead of saturating.
TEST(DuzDepthValues, RawArithmeticWrapsAndRefusesZeroDivisors) {
  EXPECT_EQ((DuzDepth(7) - DuzDepth(10)).ToInt(), -3);
  EXPECT_EQ((DuzDepth(kMin) - 1).ToInt(), kMax);  // wrapping, no sentinel test
  EXPECT_EQ((DuzDepth(3) * DuzDepth(4)).ToInt(), 12);
  // 65536 * 65536 is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ((DuzDepth(65536) * 65536).ToInt(), 0);
  EXPECT_EQ((DuzDepth(7) / DuzDepth(2)).ToInt(), 3);
  // Integer division truncates toward zero, -3.5 to -3, and the remainder takes the sign of the
  // dividend: -7 = -2 * 3 - 1.
  EXPECT_EQ((DuzDepth(-7) / 2).ToInt(), -3);
  EXPECT_EQ((DuzDepth(7) % DuzDepth(3)).ToInt(), 1);
  EXPECT_EQ((DuzDepth(-7) % 3).ToInt(), -1);
  // Integer division by zero is undefined in C++, so both operators and both operand types must
  // catch a zero divisor and answer with the invalid depth.
  EXPECT_TRUE((DuzDepth(7) / DuzDepth(0)).IsInvalid());
  EXPECT_TRUE((DuzDepth(7) / 0).IsInvalid());
  EXPECT_TRUE((DuzDepth(7) % DuzDepth(0)).IsInvalid());
  EXPECT_TRUE((DuzDepth(7) % 0).IsInvalid());
  // The true quotient, 2147483648, does not fit an int and C++ leaves the plain division
  // undefined. The wrapped quotient kMin and a remainder of 0 are required here.
  EXPECT_EQ((DuzDepth(kMin) / -1).ToInt(), kMin);
  EXPECT_EQ((DuzDepth(kMin) % -1).ToInt(), 0);
  // With a double operand the result is rounded half away from zero. Rounding half to even would
  // give 12 for 12.5 and 2 for 2.5.
  EXPECT_EQ((DuzDepth(10) - 0.5).ToInt(), 10);  // 9.5
  EXPECT_EQ((DuzDepth(10) * 1.25).ToInt(), 13);  // 12.5
  EXPECT_EQ((DuzDepth(10) / 4.0).ToInt(), 3);    // 2.5
  EXPECT_TRUE((DuzDepth(10) / 0.0).IsInvalid());
  EXPECT_TRUE((DuzDepth(10) * std::nan("")).IsInvalid());
  // Double operands also bring back saturation: 1e10 counts is clamped to kMax, where the int
  // overload would wrap.
  EXPECT_EQ((DuzDepth(1000000000) * 10.0).ToInt(), kMax);
  EXPECT_EQ((DuzDepth(-1000000000) * 10.0).ToInt(), -kMax);
  // -2147483648 * 2 is below the range and is clamped to -kMax, so an invalid depth multiplied by
  // a double can come out as a valid one.
  EXPECT_EQ((DuzDepth() * 2.0).ToInt(), -kMax);  // the invalid count takes part as a number
}

// In ordering the invalid depth behaves like NaN, but in equality it does not: it equals itself,
// since equality compares the raw counts.
TEST(DuzDepthValues, TheInvalidDepthIsUnordered) {
  const DuzDepth invalid;
  // DuzDepth(kMin) is in the list so that invalid <= invalid is checked as well: it is false
  // although the two compare equal.
  for (const DuzDepth& other : {DuzDepth(kMin), DuzDepth(-5), DuzDepth(0), DuzDepth(kMax)}) {
    EXPECT_FALSE(invalid < other);
    EXPECT_FALSE(invalid > other);
    EXPECT_FALSE(invalid <= other);
    EXPECT_FALSE(invalid >= other);
    EXPECT_FALSE(other < invalid);
    EXPECT_FALSE(other >= invalid);
  }
  EXPECT_FALSE(invalid < 5 || invalid > 5 || invalid <= 5 || invalid >= 5);
  // A plain int kMin on the right counts as invalid too; compared as a mere number, 5 >= kMin
  // would be true.
  EXPECT_FALSE(DuzDepth(5) < kMin || DuzDepth(5) >= kMin);
  EXPECT_TRUE(invalid == DuzDepth());
  EXPECT_TRUE(invalid == kMin);
  EXPECT_FALSE(invalid != DuzDepth());
  EXPECT_TRUE(invalid != 5);
  // The same operators on valid depths, so that comparisons which simply answered false everywhere
  // would not pass.
  EXPECT_TRUE(DuzDepth(4) < DuzDepth(5) && DuzDepth(5) <= 5 && DuzDepth(5) >= DuzDepth(5) && DuzDepth(6) > 5);
  EXPECT_FALSE(DuzDepth(5) < DuzDepth(5));
}

// The text is produced when the row is built, so the loop only compares.
struct TextCase {
  const char* what;
  QString got;
  const char* expected;
};

TEST(DuzDepthValues, Texts) {
  // -4572 counts is -1.5 ft. The whole part truncates toward zero to -1, and the fraction is the
  // bare digit 5 without a sign. The fraction is a number, not a padded string: 152 counts is
  // 0.0498 ft, which at two decimals is 4, with no leading zero and no rounding up to 5.
  const DuzDepth feet15(-4572);
  const std::vector<TextCase> cases = {
      {"whole -1.5 ft", feet15.ToStringWhole(DuzDepthUnits_Feet), "-1"},
      {"fraction -1.5 ft", feet15.ToStringFractional(DuzDepthUnits_Feet, 1), "5"},
      {"fraction 0.05 ft, 2 decimals, truncated", DuzDepth(152).ToStringFractional(DuzDepthUnits_Feet, 2), "4"},
      {"fraction of a whole foot", DuzDepth(3048).ToStringFractional(DuzDepthUnits_Feet, 2), ""},
      {"1.25 m", DuzDepth(12500).ToString(DuzDepthUnits_Meters, 2), "1.25 m"},
      {"1.0 ft", DuzDepth(3048).ToString(DuzDepthUnits_Feet, 1), "1.0 ft"},
      {"2 fa", DuzDepth(36576).ToString(DuzDepthUnits_Fathoms, 0), "2 fa"},
      {"code 3", DuzDepth(12500).ToString(static_cast<DuzDepthUnits>(3), 2), ""},
      {"whole of code 3", DuzDepth(12500).ToStringWhole(static_cast<DuzDepthUnits>(3)), "0"},
      {"fraction of code 3", DuzDepth(12345).ToStringFractional(static_cast<DuzDepthUnits>(3), 2), ""},
      {"whole of invalid", DuzDepth().ToStringWhole(DuzDepthUnits_Meters), ""},
      {"fraction of invalid", DuzDepth().ToStringFractional(DuzDepthUnits_Meters, 2), ""},
      {"whole fathoms", DuzDepth(40000).ToStringWhole(DuzDepthUnits_Fathoms), "2"},
      {"fraction metres", DuzDepth(12345).ToStringFractional(DuzDepthUnits_Meters, 3), "234"},
  };
  // Qt compares a null and an empty QString as equal, so rows expecting "" accept either.
  for (const TextCase& c : cases) EXPECT_EQ(c.got, QString::fromLatin1(c.expected)) << c.what;
  // An invalid depth prints the NaN read as Qt prints it.
  EXPECT_EQ(DuzDepth().ToString(DuzDepthUnits_Meters, 1), QString::number(std::nan(""), 'f', 1) + " m");
  // The line above takes its expected text from Qt itself; this one pins down the spelling.
  EXPECT_TRUE(DuzDepth().ToString(DuzDepthUnits_Meters, 1).startsWith("nan"));
}

// 18287 / 18288 is 0.99994532..., so five decimals give 99994 and six give 999945, truncated in
// both cases. Small fractions lose their leading zeros: 3049 counts is one count over a foot,
// 0.000328083..., and nine decimals give 328083.
TEST(DuzDepthValues, FractionalDigitsBeyondFiveDecimals) {
  EXPECT_EQ(DuzDepth(18287).fractional(DuzDepthUnits_Fathoms, 5), 99994);
  EXPECT_EQ(DuzDepth(18287).fractional(DuzDepthUnits_Fathoms, 6), 999945);
  EXPECT_EQ(DuzDepth(-18287).fractional(DuzDepthUnits_Fathoms, 6), 999945);  // never negative
  EXPECT_EQ(DuzDepth(152).fractional(DuzDepthUnits_Feet, 6), 49868);
  EXPECT_EQ(DuzDepth(3049).fractional(DuzDepthUnits_Feet, 9), 328083);
  EXPECT_EQ(DuzDepth(1).fractional(DuzDepthUnits_Feet, 10), 3280839);
  // Past 32 bits the digits saturate instead of wrapping.
  EXPECT_EQ(DuzDepth(18287).fractional(DuzDepthUnits_Fathoms, 12), kMax);
  // A scale of 10^40 is beyond 64-bit integers as well, so the digits must saturate however large
  // the scale grows.
  EXPECT_EQ(DuzDepth(18287).fractional(DuzDepthUnits_Fathoms, 40), kMax);
  EXPECT_EQ(DuzDepth(-4572).whole(DuzDepthUnits_Feet), -1);
  EXPECT_EQ(DuzDepth(-4572).fractional(DuzDepthUnits_Feet, 1), 5);
  // An unknown unit code gives 0 for both parts here, whereas ToUnit falls back to feet.
  EXPECT_EQ(DuzDepth(12345).whole(static_cast<DuzDepthUnits>(9)), 0);
  EXPECT_EQ(DuzDepth(12345).fractional(static_cast<DuzDepthUnits>(9), 2), 0);
}

// Converting a depth flips the sign, so 3 m down is a height of -3 m, and the invalid depth stays
// invalid. Heights saturate when made from a unit value or by double arithmetic, but their integer
// arithmetic wraps, sums included.
TEST(DuzHeightValues, FromDepthsAndRawArithmetic) {
  EXPECT_EQ(DuzHeight(DuzDepth(30000)).ToInt(), -30000);
  EXPECT_TRUE(DuzHeight(DuzDepth()).IsInvalid());
  EXPECT_TRUE(DuzHeight().IsInvalid());
  EXPECT_EQ(DuzHeight::FromMeters(2.5).ToInt(), 25000);
  EXPECT_EQ(DuzHeight::FromFeet(1e12).ToInt(), kMax);
  EXPECT_TRUE(std::isnan(DuzHeight().Meters()));
  EXPECT_DOUBLE_EQ(DuzHeight(-30000).Meters(), -3.0);
  EXPECT_EQ((DuzHeight(kMax) + DuzHeight(1)).ToInt(), kMin);  // raw: no saturation
  EXPECT_EQ((DuzHeight(kMin) + 5).ToInt(), kMin + 5);          // raw: no sentinel
  EXPECT_EQ((DuzHeight(10) + 0.6).ToInt(), 11);
  EXPECT_EQ((DuzHeight(10) - DuzHeight(4)).ToInt(), 6);
  EXPECT_EQ((DuzHeight(10) * 3).ToInt(), 30);
  EXPECT_EQ((DuzHeight(10) / 4.0).ToInt(), 3);
  EXPECT_EQ((DuzHeight(10) % 4).ToInt(), 2);
  EXPECT_TRUE((DuzHeight(10) / 0).IsInvalid());
  EXPECT_TRUE((DuzHeight(10) % DuzHeight(0)).IsInvalid());
  EXPECT_TRUE((DuzHeight(10) / 0.0).IsInvalid());
  EXPECT_EQ((DuzHeight(1000000000) * 3.0).ToInt(), kMax);
  // The same comparison between depths would be false, so ordering code cannot be moved between
  // the two types unchanged.
  EXPECT_TRUE(DuzHeight() < DuzHeight(0));  // raw comparison: the invalid count is the smallest
  // The double is compared as it stands; rounded to a count first, 4.5 would become 5 and the test
  // would fail.
  EXPECT_TRUE(DuzHeight(5) > 4.5);
  EXPECT_FALSE(DuzHeight(5) < 5);
  EXPECT_TRUE(DuzHeight(5) == DuzHeight(5));
  EXPECT_TRUE(DuzHeight::MaxHeight().IsMaxHeight());
}

// Both ends belong to the range, and the comparison uses raw counts instead of the depth
// operators, which would answer false for an invalid end.
TEST(DuzDepthRanges, ContainsOnRawCounts) {
  const DuzDepthRange range(DuzDepth(10), DuzDepth(20));
  EXPECT_FALSE(range.contains(DuzDepth(9)));
  EXPECT_TRUE(range.contains(DuzDepth(10)));
  EXPECT_TRUE(range.contains(DuzDepth(20)));
  EXPECT_FALSE(range.contains(DuzDepth(21)));
  EXPECT_FALSE(range.contains(DuzDepth()));
  // An invalid shallow end is kMin, the smallest count, so it leaves the range open upward and
  // lets the invalid depth in too.
  const DuzDepthRange openShallow(DuzDepth(), DuzDepth(20));
  EXPECT_TRUE(openShallow.contains(DuzDepth()));
  EXPECT_TRUE(openShallow.contains(DuzDepth(-100000)));
  EXPECT_FALSE(openShallow.contains(DuzDepth(21)));
  // As a deep end the invalid count shuts out valid depths: 0 <= kMin is false. Only the invalid
  // depth itself fits between two invalid ends.
  EXPECT_FALSE(DuzDepthRange(DuzDepth(0), DuzDepth()).contains(DuzDepth(0)));
  EXPECT_TRUE(DuzDepthRange(DuzDepth(), DuzDepth()).contains(DuzDepth()));
  const DuzDepthRangeShading band(range, QBrushPtr::create(Qt::blue));
  EXPECT_TRUE(band.contains(DuzDepth(15)));
  EXPECT_FALSE(band.contains(DuzDepth(25)));
}

TEST(DuzDepthRanges, ShadingListsCompareInOrder) {
  const DuzDepthRangeShading a(DuzDepthRange(DuzDepth(0), DuzDepth(20000)), QBrushPtr::create(QColor(10, 20, 30)));
  const DuzDepthRangeShading b(DuzDepthRange(DuzDepth(20000), DuzDepth(50000)), QBrushPtr::create(QColor(40, 50, 60)));
  DuzDepthRangeShadings ab;
  ab.m_shadings = {a, b};
  DuzDepthRangeShadings ab2;
  // Equal brushes held in other pointers still compare equal.
  ab2.m_shadings = {DuzDepthRangeShading(a.m_range, QBrushPtr::create(QColor(10, 20, 30))), b};
  // The same two bands in swapped order make a different list, so equality goes position by
  // position.
  DuzDepthRangeShadings ba;
  ba.m_shadings = {b, a};
  DuzDepthRangeShadings aOnly;
  aOnly.m_shadings = {a};
  DuzDepthRangeShadings otherBrush;
  // One step in the blue channel, and below one count in the deep end, must each be enough to make
  // lists differ.
  otherBrush.m_shadings = {DuzDepthRangeShading(a.m_range, QBrushPtr::create(QColor(10, 20, 31))), b};
  DuzDepthRangeShadings otherDeep;
  otherDeep.m_shadings = {DuzDepthRangeShading(DuzDepthRange(DuzDepth(0), DuzDepth(20001)), a.m_brush), b};
  EXPECT_TRUE(ab == ab2);
  EXPECT_FALSE(ab != ab2);
  EXPECT_FALSE(ab == ba);
  EXPECT_TRUE(ab != ba);
  EXPECT_FALSE(ab == aOnly);
  EXPECT_FALSE(ab == otherBrush);
  EXPECT_FALSE(ab == otherDeep);
  EXPECT_TRUE(DuzDepthRangeShadings() == DuzDepthRangeShadings());
}

// The codes are 0 for miles per hour, 1 for kilometres per hour and 2 for knots, given as from,
// to, value: 10 knots is 18.52 km/h. If either code is unknown the speed comes back unchanged.
TEST(DuzSpeedValues, ConvertsBetweenTheThreeUnits) {
  EXPECT_NEAR(DuzSpeed::Convert(2, 1, 10.0f), 18.52f, 1e-3f);
  EXPECT_EQ(DuzSpeed::Convert(1, 1, 12.5f), 12.5f);
  EXPECT_EQ(DuzSpeed::Convert(5, 0, 12.5f), 12.5f);
  EXPECT_EQ(DuzSpeed::Convert(0, 7, 12.5f), 12.5f);
  // Against the units' definitions: 1 mph = 1.609344 km/h, 1 kn = 1.852 km/h.
  struct Pair {
    unsigned char from, to;
    double perUnit;
  };
  const double mph = 1.609344, kn = 1.852;
  const std::vector<Pair> pairs = {
      {0, 1, mph}, {0, 2, mph / kn}, {1, 0, 1 / mph}, {1, 2, 1 / kn}, {2, 0, kn / mph}, {2, 1, kn},
  };
  for (const Pair& p : pairs) {
    // The tolerance is relative, 2e-5 of the expected value: 100 kn must give 185.2 km/h to within
    // about 0.0037.
    EXPECT_NEAR(DuzSpeed::Convert(p.from, p.to, 100.0f), 100.0 * p.perUnit, 100.0 * p.perUnit * 2e-5)
        << int(p.from) << " -> " << int(p.to);
  }
}

TEST(DuzTimeValues, InstantsPrintInUtcInEveryZone) {
  // Two of the zones lie off whole hours from UTC, so a conversion through local time would show:
  // the epoch would print as 05:30:00 in Kolkata.
  for (const char* zone : {"UTC", "Asia/Kolkata", "America/St_Johns"}) {
    test_support::ScopedZone tz(zone);
    EXPECT_EQ(DuzDateTime(0).toString(), QStringLiteral("1970-01-01 00:00:00")) << zone;
    EXPECT_EQ(DuzDateTime(86400000).toString(), QStringLiteral("1970-01-02 00:00:00")) << zone;
    EXPECT_EQ(DuzDateTime(86400999).toString(), QStringLiteral("1970-01-02 00:00:00")) << zone;
    // Instants before the epoch count backward, so -1000 ms is the last second of 1969.
    EXPECT_EQ(DuzDateTime(-1000).toString(), QStringLiteral("1969-12-31 23:59:59")) << zone;
    EXPECT_EQ(DuzDateTime(1700000000123).toQDateTime().toMSecsSinceEpoch(), 1700000000123) << zone;
  }
  EXPECT_EQ(DuzDateTime().MSecsSinceEpoch(), 0);  // the epoch, not the invalid instant
  // The invalid value is also the count of the instant one millisecond before the epoch, so the
  // two cannot be told apart.
  EXPECT_EQ(DuzDateTime::invalidValue, -1);
}

TEST(DuzTimeValues, SpanAndInstantArithmetic) {
  constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin64 = std::numeric_limits<qint64>::min();
  // Signed overflow is undefined in C++, so the wrapped results here cannot rest on plain signed
  // addition.
  EXPECT_EQ((DuzTimeSpan(kMax64) + DuzTimeSpan(1)).m_milliseconds, kMin64);  // wraps
  EXPECT_EQ((DuzTimeSpan(kMin64) - 1).m_milliseconds, kMax64);
  EXPECT_EQ((DuzTimeSpan(1500) - DuzTimeSpan(500)).m_milliseconds, 1000);
  EXPECT_TRUE(DuzTimeSpan(-1) < DuzTimeSpan(0));
  EXPECT_TRUE(DuzTimeSpan(5) < 6);
  EXPECT_TRUE(DuzTimeSpan(5) == DuzTimeSpan(5));
  EXPECT_EQ((DuzDateTime(1000) + DuzTimeSpan(500)).m_msecSinceEpoch, 1500);
  EXPECT_EQ((DuzDateTime(1000) + 250).m_msecSinceEpoch, 1250);
  EXPECT_EQ((DuzDateTime(1000) - DuzTimeSpan(1500)).m_msecSinceEpoch, -500);
  // The difference of two instants is a span, while an instant minus a span is again an instant.
  EXPECT_EQ((DuzDateTime(1500) - DuzDateTime(1000)).m_milliseconds, 500);
  EXPECT_EQ((DuzDateTime(-7) / 2).m_msecSinceEpoch, -3);
  // A zero divisor gives the invalid value, and the quotient below that does not fit 64 bits wraps
  // back to kMin64.
  EXPECT_EQ((DuzDateTime(7) / 0).m_msecSinceEpoch, DuzDateTime::invalidValue);
  EXPECT_EQ((DuzDateTime(kMin64) / -1).m_msecSinceEpoch, kMin64);
  EXPECT_TRUE(DuzDateTime(1) < DuzDateTime(2) && DuzDateTime(2) > 1 && DuzDateTime(2) >= DuzDateTime(2));
  EXPECT_FALSE(DuzDateTime(2) != DuzDateTime(2));
}

TEST(DuzRecordValues, ConversionsCopyTheStoredCount) {
  EXPECT_EQ(DuzDepthStruct{30000}.ToDuzDepth(), DuzDepth(30000));
  // No scaling or checking takes place, so the invalid count in a record arrives as an invalid
  // depth.
  EXPECT_TRUE(DuzDepthStruct{kMin}.ToDuzDepth().IsInvalid());
  EXPECT_EQ(DuzHeightStruct{-25}.ToDuzHeight().ToInt(), -25);
  EXPECT_EQ(DuzTimeSpanStruct{-9}.ToDuzTimeSpan().m_milliseconds, -9);
  EXPECT_EQ(DuzDateTimeStruct{86400000}.ToDuzDateTime().m_msecSinceEpoch, 86400000);
}

// Root coordinates map the world to a unit square: x runs from 0 at 180 degrees west to 1 at 180
// degrees east, y from 0 in the north to 1 in the south. DuzLocation takes the latitude first.
TEST(DuzRootCoordinates, FixedPoints) {
  const QPointF origin = DuzLocation{0.0, 0.0}.ToRoot();
  EXPECT_DOUBLE_EQ(origin.x(), 0.5);
  EXPECT_DOUBLE_EQ(origin.y(), 0.5);
  EXPECT_DOUBLE_EQ(DuzLocation({0.0, 180.0}).ToRoot().x(), 1.0);
  EXPECT_NEAR(DuzLocation({0.0, -180.0}).ToRoot().x(), 0.0, 1e-15);
  // Longitudes past the antimeridian wrap: 190 becomes -170, so x is 10 / 360, about 0.0278.
  EXPECT_DOUBLE_EQ(DuzLocation({0.0, 190.0}).ToRoot().x(), DuzLocation({0.0, -170.0}).ToRoot().x());
  EXPECT_DOUBLE_EQ(DuzLocation({0.0, -190.0}).ToRoot().x(), DuzLocation({0.0, 170.0}).ToRoot().x());
  // 540 wraps to 180 and must land on the right edge, not on the equivalent left edge at 0.
  EXPECT_DOUBLE_EQ(DuzLocation({0.0, 540.0}).ToRoot().x(), 1.0);
  // The square's corner latitude, and one beyond it that falls outside.
  EXPECT_NEAR(DuzLocation({85.05112877980659, 0.0}).ToRoot().y(), 0.0, 1e-12);
  // Latitudes beyond the square are not clamped, so callers can receive a y below 0 or above 1.
  EXPECT_LT(DuzLocation({86.0, 0.0}).ToRoot().y(), 0.0);
  EXPECT_GT(DuzLocation({-86.0, 0.0}).ToRoot().y(), 1.0);
  EXPECT_LT(DuzLocation({10.0, 0.0}).ToRoot().y(), 0.5);  // y grows southward
  // With false as second argument no wrapping takes place, and the result is plain degrees times
  // metres per degree, even past 180.
  EXPECT_DOUBLE_EQ(WebMercator::LonToX(190.0, false), 190.0 * 111319.49079327357);
  EXPECT_DOUBLE_EQ(WebMercator::LonToX(-200.0, false), -200.0 * 111319.49079327357);
  EXPECT_TRUE(std::isnan(WebMercator::LonToX(std::nan(""), true)));
}

// PROJ's Web Mercator metres of random positions up to 85 degrees, read with
// cs2cs at test time.
TEST(DuzRootCoordinates, AgreeWithProj) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string input = folder.path() + "/positions.txt";
  // The fixed seed repeats the same positions from run to run with a given standard library; the
  // distribution's algorithm may differ between libraries.
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> lat(-85.0, 85.0);
  std::uniform_real_distribution<double> lon(-180.0, 180.0);
  std::vector<DuzLocation> positions;
  {
    // The stream lives in its own block, so the file is flushed and closed before cs2cs reads it.
    std::ofstream out(input);
    for (int i = 0; i < 300; ++i) {
      positions.push_back(DuzLocation{lat(rng), lon(rng)});
      char line[96];
      // Twelve decimals of a degree keep the rounding of the text near 1e-15 in root units, far
      // below the 1e-12 allowed.
      std::snprintf(line, sizeof line, "%.12f %.12f\n", positions.back().lat, positions.back().lon);
      out << line;
    }
  }
  // EPSG:4326 takes latitude before longitude, the order written above. Six decimals of a metre
  // add an error of about 1e-14 in root units.
  const std::string command = "cs2cs -f %.6f EPSG:4326 EPSG:3857 < '" + input + "'";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  // The width of the Web Mercator square in metres, which scales PROJ's metres to the unit square.
  constexpr double C = 40075016.68557849;
  std::size_t checked = 0;
  double X = 0.0, Y = 0.0, Z = 0.0;
  // The count is tested first so that no position past the end is read. Reading also stops at a
  // line that does not parse, which leaves checked short and fails the last check.
  while (checked < positions.size() && std::fscanf(p, "%lf %lf %lf", &X, &Y, &Z) == 3) {
    const QPointF root = positions[checked].ToRoot();
    EXPECT_NEAR(root.x(), X / C + 0.5, 1e-12) << positions[checked].lat << " " << positions[checked].lon;
    // PROJ's Y grows northward and root y southward, hence the subtraction.
    EXPECT_NEAR(root.y(), 0.5 - Y / C, 1e-12) << positions[checked].lat << " " << positions[checked].lon;
    ++checked;
  }
  // popen succeeds when the shell starts, even if cs2cs cannot be run; that failure shows up here
  // as a nonzero status.
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(checked, positions.size());
}

}  // namespace
