/*
 * Converts values between units by scaling through a shared base unit with a multiplier and an
 * offset. The factors and each data type's internal unit are built at compile time and copied into
 * the working tables that the conversions read. The public functions look up the internal unit
 * where one is involved and pass the value to one common routine, which returns it unchanged if
 * either unit cannot be used.
 */
#include "navdata/u_convert.h"

#include <array>
#include <atomic>

#include "runtime/l_utils.h"

namespace {

// Units whose multiplier is 0 (U_LATLON, U_INCH, U_SECONDS, U_MINUTES,
// U_PPMO2, U_MOLPERM3, U_DEG_MAGNETIC) are not convertible.
constexpr std::array<CONVERT_FACTOR, NUMBER_OF_UNIT_TYPES> kFactors = [] {
  // Value-initialised to zero, so a unit given no entry below keeps multiplier 0, which convert()
  // takes as not convertible.
  std::array<CONVERT_FACTOR, NUMBER_OF_UNIT_TYPES> f{};
  // These are the base units, or equal to one (a millibar is a hectopascal); the other multipliers
  // are expressed in them.
  for (UNIT_TYPE u : {U_NONE, U_MPS, U_METRES, U_MILLIBAR, U_HECTOPASCALS, U_M3, U_VOLTS, U_AMPERES, U_CELSIUS,
                      U_DEG_TRUE, U_DEG_GEOMETRIC, U_LITERS_PER_HR, U_KM_PER_LITER}) {
    f[u] = {1.0f, 0.0f};
  }
  f[U_STAT_MILES] = {1609.3472f, 0.0f};
  f[U_NAUT_MILES] = f[U_NAUT_MILES_FT] = f[U_NAUT_MILES_M] = {1852.0f, 0.0f};
  f[U_KM] = {1000.0f, 0.0f};
  f[U_KNOTS] = {0.5144456f, 0.0f};
  f[U_MPH] = {0.44704f, 0.0f};
  f[U_KPH] = {static_cast<float>(1.0 / 3.6), 0.0f};
  f[U_FEET] = {0.3048f, 0.0f};
  f[U_FATHOMS] = {1.8288037f, 0.0f};
  f[U_INCHESHG] = {33.8639f, 0.0f};
  f[U_MMHG] = {1.33322f, 0.0f};
  f[U_USGALLONS] = {0.0037854118f, 0.0f};
  f[U_UKGALLONS] = {0.004546092f, 0.0f};
  f[U_LITRES] = f[U_MILLIAMPERES] = {0.001f, 0.0f};
  // From C = (F - 32) * 5/9: the offset is -32 * 5/9 = -160/9, already in Celsius because it is
  // added after the multiplication.
  f[U_FAHRENHEIT] = {static_cast<float>(5.0 / 9.0), static_cast<float>(-160.0 / 9.0)};
  f[U_PSI] = {68.94757f, 0.0f};
  f[U_KPA] = {10.0f, 0.0f};
  f[U_USGAL_PER_HR] = {3.7854f, 0.0f};
  f[U_UKGAL_PER_HR] = {4.5461f, 0.0f};
  f[U_US_MPG] = {0.42514369f, 0.0f};
  f[U_UK_MPG] = {0.3540062f, 0.0f};
  return f;
}();

constexpr std::array<UNIT_TYPE, NUMBER_OF_CONVERTED_DATA_TYPES> kInternalUnits = [] {
  std::array<UNIT_TYPE, NUMBER_OF_CONVERTED_DATA_TYPES> u{};
  // Types not set below stay U_NONE, whose factor is 1 with offset 0, so their values are taken to
  // be in the base of the other unit.
  u.fill(U_NONE);
  u[D_TEMPERATURE] = U_CELSIUS;
  u[D_SPEED] = U_MPS;
  u[D_DISTANCE] = U_METRES;
  u[D_HEADING] = U_DEG_TRUE;
  u[D_DEPTH] = U_METRES;
  u[D_PRESSURE] = U_HECTOPASCALS;
  u[D_VOLUME] = U_M3;
  u[D_VOLTAGE] = U_VOLTS;
  u[D_CURRENT] = U_AMPERES;
  u[D_ALTITUDE] = U_METRES;
  u[D_ELEVATION_ANGLE] = U_DEG_GEOMETRIC;
  u[D_FUEL_RATE] = U_LITERS_PER_HR;
  u[D_FUEL_ECON] = U_KM_PER_LITER;
  u[D_DISTANCE_SHORT] = U_METRES;
  return u;
}();

static_assert(kFactors[U_KNOTS].fMultiplier == 0.5144456f);
static_assert(kFactors[U_FATHOMS].fMultiplier == 1.8288037f);
static_assert(kFactors[U_KPH].fMultiplier == 0.27777779f);
static_assert(kFactors[U_FAHRENHEIT].fMultiplier == 0.5555556f && kFactors[U_FAHRENHEIT].fOffset == -17.777779f);
static_assert(kInternalUnits[D_WIND_SPEED] == U_NONE);

// Filled again by the initialiser; constant-initialised as well, so that a
// conversion that ran before Main's call still finds the factors.
std::array<CONVERT_FACTOR, NUMBER_OF_UNIT_TYPES> s_ConvertFactors = kFactors;
std::array<UNIT_TYPE, NUMBER_OF_CONVERTED_DATA_TYPES> s_InternalUnits = kInternalUnits;

// The unsigned cast turns a negative type into a large number, so one comparison guards both ends
// of the table.
UNIT_TYPE internal_unit(DATA_TYPE type) {
  return static_cast<U32>(type) < NUMBER_OF_CONVERTED_DATA_TYPES ? s_InternalUnits[type] : U_NONE;
}

// One log line per unit that cannot be converted, not one per menu redraw.
std::array<std::atomic<bool>, NUMBER_OF_UNIT_TYPES + 1> s_bLogged{};

void log_once(UNIT_TYPE unit, const char* what) {
  // All unknown units share the extra last slot, so only the first of them is logged.
  const U32 slot = static_cast<U32>(unit) < NUMBER_OF_UNIT_TYPES ? static_cast<U32>(unit) : NUMBER_OF_UNIT_TYPES;
  // exchange() returns the old flag atomically, so when threads meet here just one of them logs.
  if (!s_bLogged[slot].exchange(true)) {
    log_me("convert: unit %u %s, values in it are kept as they are", static_cast<unsigned>(unit), what);
  }
}

// Units come from settings and messages: an unknown unit, or one that is not
// convertible (a conversion into it would divide by its zero multiplier; a
// heading shown in U_DEG_MAGNETIC is one), leaves the value as it is.
double convert(double value, UNIT_TYPE from, UNIT_TYPE to) {
  for (UNIT_TYPE u : {from, to}) {
    // The range check has to precede the table lookup below, which indexes with the unit.
    if (static_cast<U32>(u) >= NUMBER_OF_UNIT_TYPES) {
      log_once(u, "is unknown");
      return value;
    }
    if (s_ConvertFactors[u].fMultiplier == 0.0f) {
      log_once(u, "is not convertible");
      return value;
    }
  }
  const CONVERT_FACTOR& f = s_ConvertFactors[from];
  const CONVERT_FACTOR& t = s_ConvertFactors[to];
  // Goes to the base and out again in one step: 212 °F to Celsius is (-17.78 - 0 + 212 * 0.5556) /
  // 1 = 100. Nothing checks that both units measure the same quantity; the caller must ensure
  // that.
  return (static_cast<double>(f.fOffset) - static_cast<double>(t.fOffset) +
          value * static_cast<double>(f.fMultiplier)) /
         static_cast<double>(t.fMultiplier);
}

}  // namespace

void U_CONVERT_vInitialiseConversionUtility() {
  s_ConvertFactors = kFactors;
  s_InternalUnits = kInternalUnits;
}

double dConvertFromInternal(double value, DATA_TYPE type, UNIT_TYPE units) {
  const UNIT_TYPE from = internal_unit(type);
  // Returning early spares the value any rounding.
  if (from == units) return value;
  return convert(value, from, units);
}

double dConvertToInternal(double value, DATA_TYPE type, UNIT_TYPE units) {
  const UNIT_TYPE to = internal_unit(type);
  if (units == to) return value;
  return convert(value, units, to);
}

// Has no same-unit shortcut, so equal units still pass through the arithmetic and the checks.
double dGenericConvert(double value, UNIT_TYPE from, UNIT_TYPE to) { return convert(value, from, to); }

// For example, 10 knots give 10 * 0.5144456 = 5.144456 m/s.
double U_CONVERT_dKnotsToInternalSpeed(double knots) { return dConvertToInternal(knots, D_SPEED, U_KNOTS); }

// An unknown unit yields multiplier 0, the same answer as a known unit that is not convertible.
CONVERT_FACTOR U_CONVERT_factor(UNIT_TYPE unit) {
  return static_cast<U32>(unit) < NUMBER_OF_UNIT_TYPES ? s_ConvertFactors[unit] : CONVERT_FACTOR{0.0f, 0.0f};
}

UNIT_TYPE U_CONVERT_internalUnit(DATA_TYPE type) { return internal_unit(type); }
