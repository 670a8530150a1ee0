// Data formats, units and unit texts of the system database.
#include <array>

#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/model.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/h_database";

// A unit phrase: one text per language. The language module has not
// supplied translations of these short unit marks yet, so every language
// shows the English mark (they are mostly international symbols anyway).
struct UnitPhrase {
  std::array<const char*, NUM_LANGUAGES> texts;
};

constexpr UnitPhrase phrase(const char* english) {
  UnitPhrase p{};
  for (const char*& t : p.texts) t = english;
  return p;
}

constexpr UnitPhrase meters_per_sec = phrase("m/s");
constexpr UnitPhrase sm = phrase("sm");
constexpr UnitPhrase km = phrase("km");
constexpr UnitPhrase kts_LC = phrase("kts");
constexpr UnitPhrase mph_LC = phrase("mph");
constexpr UnitPhrase kph_LC = phrase("kph");
constexpr UnitPhrase m = phrase("m");
constexpr UnitPhrase ft = phrase("ft");
constexpr UnitPhrase fthm = phrase("fthm");
constexpr UnitPhrase seconds = phrase("seconds");
constexpr UnitPhrase InHg = phrase("In.Hg");
constexpr UnitPhrase mmHg = phrase("mmHg");
constexpr UnitPhrase mb = phrase("mb");
constexpr UnitPhrase Pressure_hPa = phrase("hPa");
constexpr UnitPhrase Volume_Gallons = phrase("U.S. Gallons");
constexpr UnitPhrase Volume_Liters = phrase("Liters");
constexpr UnitPhrase V = phrase("V");
// The degree mark of the display font's narrow code page, then the letter.
constexpr UnitPhrase Degrees_C = phrase(
    "\xBA"
    "C");
constexpr UnitPhrase Degrees_F = phrase(
    "\xBA"
    "F");
constexpr UnitPhrase Degrees_T = phrase(
    "\xBA"
    "t");
constexpr UnitPhrase Degrees_M = phrase(
    "\xBA"
    "m");
constexpr UnitPhrase Degrees = phrase("\xBA");
constexpr UnitPhrase nm = phrase("nm");
constexpr UnitPhrase Mid_psi = phrase("psi");
constexpr UnitPhrase Mid_kpa = phrase("kPa");

// Per unit 0 to 36: its phrase, null for the empty text.
struct UnitRow {
  const UnitPhrase* phrase;
  bool known;  // false: a unit without text (an empty text and a log line)
};

constexpr std::array<UnitRow, 37> kUnitPhrases = {{
    {nullptr, true},          // U_NONE
    {&meters_per_sec, true},  // U_MPS
    {&sm, true},              // U_STAT_MILES
    {nullptr, true},          // U_NAUT_MILES
    {&km, true},              // U_KM
    {&kts_LC, true},          // U_KNOTS
    {&mph_LC, true},          // U_MPH
    {&kph_LC, true},          // U_KPH
    {nullptr, true},          // U_LATLON
    {nullptr, true},          // U_INCH
    {&m, true},               // U_METRES
    {&ft, true},              // U_FEET
    {&fthm, true},            // U_FATHOMS
    {&seconds, true},         // U_SECONDS
    {nullptr, false},         // U_MINUTES
    {&InHg, true},            // U_INCHESHG
    {&mmHg, true},            // U_MMHG
    {&mb, true},              // U_MILLIBAR
    {&Pressure_hPa, true},    // U_HECTOPASCALS
    {&Volume_Gallons, true},  // U_USGALLONS
    {&Volume_Gallons, true},  // U_UKGALLONS
    {&Volume_Liters, true},   // U_LITRES
    {nullptr, true},          // U_M3
    {nullptr, true},          // U_PPMO2
    {nullptr, true},          // U_MOLPERM3
    {&V, true},               // U_VOLTS
    {nullptr, true},          // U_AMPERES
    {nullptr, true},          // U_MILLIAMPERES
    {&Degrees_C, true},       // U_CELSIUS
    {&Degrees_F, true},       // U_FAHRENHEIT
    {&Degrees_T, true},       // U_DEG_TRUE
    {&Degrees_M, true},       // U_DEG_MAGNETIC
    {&nm, true},              // U_NAUT_MILES_FT
    {&nm, true},              // U_NAUT_MILES_M
    {&Degrees, true},         // U_DEG_GEOMETRIC
    {&Mid_psi, true},         // U_PSI
    {&Mid_kpa, true},         // U_KPA
}};

[[noreturn]] void fatal(U32 line, const char* text) {
  ERROR_error(kSourceName, line, text);
  U_RESET_vReset(FALSE, FALSE);
  __builtin_unreachable();
}

}  // namespace

DATA_FORMAT H_DATABASE_DataType(DATA_TYPE type) {
  switch (type) {
    case D_UNKNOWN:
    case D_DATETIME:
    case D_TIME:
    case D_LONG_TIME:
    case D_MAILBOX:
    case D_FCID:
    case D_SAT_DATA:
    case D_FREQUENCY:
      return DF_UNSIGNED32;
    case D_UNITS:
      return DF_ENUMERATED;
    case D_POINTER:
      return DF_VOID_POINTER;
    case D_POSITION_LAT_MM:
    case D_POSITION_LON_MM:
    case D_PERCENT:
    case D_SIGNED32:
    case D_ELEVATION_ANGLE:
      return DF_SIGNED32;
    case D_TEMPERATURE:
    case D_SPEED:
    case D_DISTANCE:
    case D_HEADING:
    case D_DEPTH:
    case D_PRESSURE:
    case D_VOLUME:
    case D_PH:
    case D_CONCENTRATION:
    case D_VOLTAGE:
    case D_CURRENT:
    case D_POSITION_LAT:
    case D_POSITION_LON:
    case D_ALTITUDE:
    case D_FLOAT:
    case D_TEMPERATURE_OFFSET:
    case D_FREQUENCY_MHZ:
    case D_FUEL_RATE:
    case D_FUEL_ECON:
    case D_DISTANCE_SHORT:
      return DF_FLOAT;
    default:
      break;
  }
  fatal(1154, "Invalid data type");
}

UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE type) {
  if (type < D_TEMPERATURE || type > D_DISTANCE_SHORT) return U_NONE;
  FOURCHARID setting = 0;
  switch (type) {
    case D_TEMPERATURE:
    case D_TEMPERATURE_OFFSET:
      setting = FOURCC("SUTE");
      break;
    case D_SPEED:
      setting = FOURCC("SUSP");
      break;
    case D_DISTANCE:
      setting = FOURCC("SUDS");
      break;
    case D_HEADING:
      setting = FOURCC("SUHD");
      break;
    case D_DEPTH:
      setting = FOURCC("SUDP");
      break;
    case D_PRESSURE:
      setting = FOURCC("SUPR");
      break;
    case D_ALTITUDE:
      setting = FOURCC("SUAT");
      break;
    case D_DISTANCE_SHORT:
      setting = FOURCC("SUSD");
      break;
    default:
      break;
  }
  U32 unit = 0;
  if (setting != 0 && H_DATABASE_bFetchU32(setting, &unit, nullptr, nullptr)) {
    return static_cast<UNIT_TYPE>(unit);
  }
  return type == D_VOLTAGE ? U_VOLTS : U_NONE;
}

const char* H_DATABASE_pcUnitsString(UNIT_TYPE unit, U32 language) {
  // A damaged unit setting must not stop the unit: its readout goes without
  // a unit text.
  if (unit >= kUnitPhrases.size() || !kUnitPhrases[unit].known) {
    log_me("H_DATABASE_pcUnitsString: unknown unit %u: no unit text", static_cast<unsigned>(unit));
    return "";
  }
  const UnitPhrase* p = kUnitPhrases[unit].phrase;
  if (p == nullptr) return "";
  // An index outside the phrase tables falls back to the first language.
  return p->texts[language < NUM_LANGUAGES ? language : 0];
}

void H_DATABASE_vCheckForValidUnits(FOURCHARID id, const U32* validUnits, U8 count, UNIT_TYPE defaultUnit) {
  if (!MODEL_bDomesticModel()) return;
  U32 value = 0;
  if (H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) && validUnits != nullptr) {
    for (U8 i = 0; i < count; ++i) {
      if (validUnits[i] == value) return;
    }
  }
  H_DATABASE_bUpdateValueU32(id, defaultUnit, P_NORMAL);
}
