// Unit conversion: the factor table, the internal units and the three
// conversions; every convertible factor against GNU units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "navdata/u_convert.h"
#include "oracle.h"

namespace {

// Checks unit conversion in layers: sample values go through the conversion calls, then the
// lookups under them are read directly, namely the internal unit of a data type and the multiplier
// and offset of a unit. The last test compares those multipliers with an external program. The
// factors are floats while the values are doubles, so converted results mostly get a tolerance,
// whereas stored factors and values that must come back unchanged are compared exactly. The
// fixture runs the initialiser before each test body, so no test depends on another having run
// first.
class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { U_CONVERT_vInitialiseConversionUtility(); }
};

TEST_F(ConvertTest, ValuesTheUnitReliesOn) {
  // The tolerance pins the stored factor, not the exact knot: 1852/3600 would give 5.144444, about
  // 1.2e-5 away and outside 1e-6.
  EXPECT_NEAR(dConvertToInternal(10.0, D_SPEED, U_KNOTS), 5.144456, 1e-6);
  // The same factor multiplies and then divides, so its float rounding cancels and the tolerance
  // can be far tighter.
  EXPECT_NEAR(dConvertFromInternal(dConvertToInternal(10.0, D_SPEED, U_KNOTS), D_SPEED, U_KNOTS), 10.0, 1e-9);
  EXPECT_NEAR(dConvertToInternal(212.0, D_TEMPERATURE, U_FAHRENHEIT), 100.000005, 1e-6)
      << "212 * 0.5555556 - 17.777779 in float factors";
  // Going out, the offset is removed before dividing: (0 + 17.777779) / 0.5555556 is about 32.
  EXPECT_NEAR(dConvertFromInternal(0.0, D_TEMPERATURE, U_FAHRENHEIT), 32.0, 1e-5);
  EXPECT_NEAR(dConvertFromInternal(3.0, D_DEPTH, U_FATHOMS), 1.6404, 5e-5);
  // This is the international foot, 100 / 0.3048; the survey foot would give about 328.0833 and
  // miss the tolerance.
  EXPECT_NEAR(dConvertFromInternal(100.0, D_DEPTH, U_FEET), 328.0839895, 1e-4);
  EXPECT_NEAR(dGenericConvert(1.0, U_NAUT_MILES, U_STAT_MILES), 1852.0 / 1609.3472, 1e-4);
  EXPECT_NEAR(dGenericConvert(1013.25, U_HECTOPASCALS, U_INCHESHG), 29.92, 1e-2);
}

TEST_F(ConvertTest, SameUnitReturnsTheValueUntouched) {
  // A value that arithmetic would change: (0 - 0 + v * 1) / 1 keeps it, NaN
  // does not compare; the identity path is taken without arithmetic.
  const double odd = 0.1 + 0.2;
  EXPECT_EQ(dConvertFromInternal(odd, D_SPEED, U_MPS), odd);
  EXPECT_EQ(dConvertToInternal(odd, D_TEMPERATURE, U_CELSIUS), odd);
  // A latitude's internal unit is U_NONE, so this too is a same-unit request.
  EXPECT_EQ(dConvertFromInternal(-7.25, D_POSITION_LAT, U_NONE), -7.25);
  // dGenericConvert always computes: with Fahrenheit the offsets cancel
  // only to float rounding.
  EXPECT_NEAR(dGenericConvert(50.0, U_FAHRENHEIT, U_FAHRENHEIT), 50.0, 1e-5);
}

TEST_F(ConvertTest, InternalUnitPerDataType) {
  struct Case {
    DATA_TYPE type;
    UNIT_TYPE unit;
  };
  // Types without an internal unit, and values outside the enumeration, must give U_NONE.
  // D_WIND_SPEED is one of them, unlike D_SPEED.
  const Case cases[] = {
      {D_TEMPERATURE, U_CELSIUS},
      {D_SPEED, U_MPS},
      {D_DISTANCE, U_METRES},
      {D_HEADING, U_DEG_TRUE},
      {D_DEPTH, U_METRES},
      {D_PRESSURE, U_HECTOPASCALS},
      {D_VOLUME, U_M3},
      {D_VOLTAGE, U_VOLTS},
      {D_CURRENT, U_AMPERES},
      {D_ALTITUDE, U_METRES},
      {D_ELEVATION_ANGLE, U_DEG_GEOMETRIC},
      {D_FUEL_RATE, U_LITERS_PER_HR},
      {D_FUEL_ECON, U_KM_PER_LITER},
      {D_DISTANCE_SHORT, U_METRES},
      {D_UNKNOWN, U_NONE},
      {D_POSITION_LAT, U_NONE},
      {D_WIND_SPEED, U_NONE},
      {static_cast<DATA_TYPE>(42), U_NONE},
      {static_cast<DATA_TYPE>(0xFFFFFFFF), U_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(U_CONVERT_internalUnit(c.type), c.unit) << c.type;
}

TEST_F(ConvertTest, FactorsAreTheStoredFloats) {
  // The f suffix matters in these exact comparisons: a double literal such as 0.5144456 would not
  // equal the widened float.
  EXPECT_EQ(U_CONVERT_factor(U_KNOTS).fMultiplier, 0.5144456f);
  EXPECT_EQ(U_CONVERT_factor(U_KPH).fMultiplier, 0.27777779f);
  EXPECT_EQ(U_CONVERT_factor(U_FAHRENHEIT).fMultiplier, 0.5555556f);
  EXPECT_EQ(U_CONVERT_factor(U_FAHRENHEIT).fOffset, -17.777779f);
  EXPECT_EQ(U_CONVERT_factor(U_US_MPG).fMultiplier, 0.42514369f);
  // A zero multiplier marks a unit that has no conversion; the next test shows what the
  // conversions do with it.
  for (UNIT_TYPE u : {U_LATLON, U_INCH, U_SECONDS, U_MINUTES, U_PPMO2, U_MOLPERM3, U_DEG_MAGNETIC}) {
    EXPECT_EQ(U_CONVERT_factor(u).fMultiplier, 0.0f) << u;
  }
}

TEST_F(ConvertTest, UnconvertibleAndUnknownUnitsKeepTheValue) {
  // No division by a zero multiplier, no read beyond the table.
  EXPECT_EQ(dConvertFromInternal(12.5, D_DISTANCE, U_INCH), 12.5);
  // The internal heading unit is true degrees, but no magnetic variation is applied: 90 stays 90
  // in both directions.
  EXPECT_EQ(dConvertFromInternal(90.0, D_HEADING, U_DEG_MAGNETIC), 90.0) << "a heading in magnetic degrees";
  EXPECT_EQ(dConvertToInternal(90.0, D_HEADING, U_DEG_MAGNETIC), 90.0);
  EXPECT_EQ(dConvertToInternal(12.5, D_DISTANCE, U_SECONDS), 12.5);
  // An out-of-range unit is tried first as the target, then as the source.
  EXPECT_EQ(dGenericConvert(12.5, U_METRES, static_cast<UNIT_TYPE>(43)), 12.5);
  EXPECT_EQ(dGenericConvert(12.5, static_cast<UNIT_TYPE>(1000), U_METRES), 12.5);
  EXPECT_NEAR(dGenericConvert(12.5, U_METRES, U_KM_PER_LITER), 12.5, 0.0) << "the last unit is in the table";
}

TEST_F(ConvertTest, KnotsToInternalSpeed) {
  EXPECT_NEAR(U_CONVERT_dKnotsToInternalSpeed(10.0), 5.144456, 1e-6);
  EXPECT_EQ(U_CONVERT_dKnotsToInternalSpeed(0.0), 0.0);
}

// Every convertible factor against GNU units: one unit of each in its base.
TEST_F(ConvertTest, FactorsAgreeWithGnuUnits) {
  NAVDATA_REQUIRE_PROGRAM("units", "units");
  // The expected multiplier is the number of "to" units in one "from" unit. Units with a zero
  // multiplier have no row, as there is no ratio to compare.
  struct Case {
    UNIT_TYPE unit;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {U_MPS, "m/s", "m/s"},
      {U_STAT_MILES, "surveymile", "m"},  // the table's statute mile is the survey mile
      {U_NAUT_MILES, "nauticalmile", "m"},
      {U_NAUT_MILES_FT, "nauticalmile", "m"},
      {U_NAUT_MILES_M, "nauticalmile", "m"},
      {U_KM, "km", "m"},
      {U_KNOTS, "knot", "m/s"},
      {U_MPH, "mile/hour", "m/s"},
      {U_KPH, "km/hour", "m/s"},
      {U_METRES, "m", "m"},
      {U_FEET, "ft", "m"},
      {U_FATHOMS, "6 surveyfoot", "m"},  // and its fathom the survey fathom
      {U_INCHESHG, "inHg", "hPa"},
      {U_MMHG, "mmHg", "hPa"},
      {U_MILLIBAR, "millibar", "hPa"},
      {U_HECTOPASCALS, "hPa", "hPa"},
      {U_USGALLONS, "usgallon", "m^3"},
      {U_UKGALLONS, "brgallon", "m^3"},
      {U_LITRES, "liter", "m^3"},
      {U_M3, "m^3", "m^3"},
      {U_VOLTS, "V", "V"},
      {U_AMPERES, "A", "A"},
      {U_MILLIAMPERES, "mA", "A"},
      {U_CELSIUS, "K", "K"},  // a difference of one degree
      {U_FAHRENHEIT, "5|9 K", "K"},
      {U_DEG_TRUE, "degree", "degree"},
      {U_DEG_GEOMETRIC, "degree", "degree"},
      {U_PSI, "psi", "hPa"},
      {U_KPA, "kPa", "hPa"},
      {U_USGAL_PER_HR, "usgallon/hour", "liter/hour"},
      {U_UKGAL_PER_HR, "brgallon/hour", "liter/hour"},
      {U_LITERS_PER_HR, "liter/hour", "liter/hour"},
      {U_US_MPG, "mile/usgallon", "km/liter"},
      {U_UK_MPG, "mile/brgallon", "km/liter"},
      {U_KM_PER_LITER, "km/liter", "km/liter"},
  };
  for (const Case& c : cases) {
    // The -t option makes units print the bare number, which std::stod can then parse.
    const auto out = navdata_test::run_program({"units", "-t", c.from, c.to}, "");
    ASSERT_TRUE(out.has_value()) << c.from;
    const double reference = std::stod(*out);
    const double ours = static_cast<double>(U_CONVERT_factor(c.unit).fMultiplier);
    // The tolerance is relative because factors run from 0.001 for a litre to 1852 for a nautical
    // mile. For knots, 0.5144456 against 0.5144444 differs by 1.2e-6 where 5.1e-6 is allowed.
    EXPECT_NEAR(ours, reference, std::fabs(reference) * 1e-5) << c.from << " in " << c.to;
  }
  // The Fahrenheit offset: 0 °F in °C.
  const auto zero = navdata_test::run_program({"units", "-t", "tempF(0)", "tempC"}, "");
  ASSERT_TRUE(zero.has_value());
  // The K rows above compare only the size of a degree, so the offset needs its own check, with
  // the same relative tolerance of 1e-5.
  EXPECT_NEAR(static_cast<double>(U_CONVERT_factor(U_FAHRENHEIT).fOffset), std::stod(*zero), 17.78 * 1e-5);
  const auto boiling = navdata_test::run_program({"units", "-t", "tempF(212)", "tempC"}, "");
  ASSERT_TRUE(boiling.has_value());
  // Multiplier and offset are exercised together here, so their float errors add up; the result is
  // still within 1e-3 of 100.
  EXPECT_NEAR(dConvertToInternal(212.0, D_TEMPERATURE, U_FAHRENHEIT), std::stod(*boiling), 1e-3);
}

}  // namespace
