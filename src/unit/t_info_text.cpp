// Readout text: one database item turned into a value text and a units text
// by its data type, and the time, date, distance and depth helpers. Stack
// buffers only: these run for every readout on every redraw.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "graphics/g_fonts.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "unit/t_info.h"
#include "unit/unit_hooks.h"

namespace {

constexpr size_t kAscii = 40;  // the narrow scratch text (at most 32 characters are shown)

bool wide_language() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// Values kept as floats come back from the unit conversion a few parts in
// 10^8 off; a bound of the decimals rules takes them as the value meant
// (99.95 miles stored in metres is still 99.95 miles).
bool at_least(double x, double bound) { return x >= bound - std::fabs(bound) * 1e-6; }

// A language index out of range falls back to entry 0, and a missing entry becomes an empty text,
// so callers can measure, copy or append the result without a null check.
const char* phrase(const ARRAY_OF_STRING_PTRS& p, U32 nLang) {
  const char* s = p[nLang < LANGUAGE_COUNT ? nLang : 0];
  return s != nullptr ? s : "";
}

// The narrow text into the caller's buffer, widened in a Unicode language.
void put_text(char* dest, const char* ascii, bool wide) {
  // In a wide language dest must hold T_INFO_VALUE_TEXT_BYTES. The last two bytes are forced to
  // zero so that the text ends in a full 16-bit terminator even when the conversion fills the
  // buffer.
  if (wide) {
    U_WSTRING_vAscii2Unicode(dest, ascii, T_INFO_VALUE_TEXT_BYTES, TRUE);
    dest[T_INFO_VALUE_TEXT_BYTES - 2] = '\0';
    dest[T_INFO_VALUE_TEXT_BYTES - 1] = '\0';
  } else {
    // A readout value holds 32 characters; a longer text is cut there.
    const std::size_t n = strnlen(ascii, 32);
    std::memcpy(dest, ascii, n);
    dest[n] = '\0';
  }
}

// A wide text ends in a 16-bit zero, so one zero byte would leave half a character in front of
// whatever the buffer held before.
void empty_text(char* dest, bool wide) {
  dest[0] = '\0';
  if (wide) dest[1] = '\0';
}

bool fetch_u32(FOURCHARID id, U32* v) { return H_DATABASE_bFetchU32(id, v, nullptr, nullptr) != FALSE; }
bool fetch_s32(FOURCHARID id, S32* v) { return H_DATABASE_bFetchS32(id, v, nullptr, nullptr) != FALSE; }

// The distance rule: the unit after the switch of short distances and the
// value in it.
double short_distance(double value, UNIT_TYPE* unit) {
  // The size alone decides the switch, and the sign stays with the returned value. The caller's
  // unit is rewritten together with the value, so the two must be used as a pair.
  const double x = std::fabs(value);
  switch (*unit) {
    case U_NAUT_MILES_FT:
      // Below a tenth of a mile the text changes to feet: 0.05 becomes 303.805, which prints as
      // 304 without decimals.
      if (!at_least(x, 0.1)) {
        *unit = U_FEET;
        return value * 6076.1;
      }
      return value;
    case U_NAUT_MILES_M:
      if (!at_least(x, 0.1)) {
        *unit = U_METRES;
        return value * 1852.0;
      }
      return value;
    case U_KM:
      // Kilometres change over at a whole unit, not at a tenth: 0.85 km becomes 850 metres.
      if (!at_least(x, 1.0)) {
        *unit = U_METRES;
        return value * 1000.0;
      }
      return value;
    // Every unit not named above is handled as a mile of 5280 feet, so a new distance unit needs
    // its own case here.
    default:
      if (!at_least(x, 0.1)) {
        *unit = U_FEET;
        return value * 5280.0;
      }
      return value;
  }
}

// Each name must have at least four characters, since the first four are read without a length
// check.
bool is_item(FOURCHARID id, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (id == MAKE_FOURCHARID(n[0], n[1], n[2], n[3])) return true;
  }
  return false;
}

// The database's unit marks are narrow in every language; a wide language
// measures and draws them from widened copies, made once, so that no text is
// read past its end as 16-bit units.
constexpr U32 kUnitMarks = U_KM_PER_LITER + 1;
// Room for 24 two-byte characters and a two-byte terminator, 50 bytes in all.
constexpr U32 kUnitMarkBytes = 2 * 24 + 2;

const char* wide_unit_mark(UNIT_TYPE unit, const char* narrow) {
  // Both arrays are indexed by unit without a check, so the caller must have tested it against
  // kUnitMarks. The first text given for a unit is kept for the life of the program; later calls
  // return that copy and do not look at narrow. The once flag for each unit lets several threads
  // ask for the same mark, and the returned pointer stays valid.
  static std::array<std::array<char, kUnitMarkBytes>, kUnitMarks> marks{};
  static std::array<std::once_flag, kUnitMarks> made;
  std::call_once(made[unit], [&] { U_WSTRING_vAscii2Unicode(marks[unit].data(), narrow, kUnitMarkBytes - 2, TRUE); });
  return marks[unit].data();
}

// A unit the table does not know (a damaged setting) has no mark.
const char* units_text(UNIT_TYPE unit, U32 nLang) {
  // The range test also keeps the index into the widened marks within bounds. A null result counts
  // as width 0 and makes T_INFO_vGetData write two spaces.
  if (unit == U_NONE || unit >= kUnitMarks) return nullptr;
  const char* text = H_DATABASE_pcUnitsString(unit, nLang);
  if (text == nullptr || text[0] == '\0') return nullptr;  // a unit without a mark
  if (!wide_language() || U_WSTRING_bIsWideText(text) != FALSE) return text;
  return wide_unit_mark(unit, text);
}

// The waypoint name cut before the first character at which the summed
// glyph widths exceed nMinWidth (nothing cut for a negative width).
void cut_name(char* name, const FONT_DEF* font, S32 nMinWidth, bool wide) {
  // With glyphs 10 wide and a limit of 25 the sums run 10, 20, 30, so the third character is
  // replaced by the terminator and two remain.
  if (nMinWidth < 0 || font == nullptr) return;
  U32 sum = 0;
  if (!wide) {
    for (size_t i = 0; name[i] != '\0'; ++i) {
      sum += G_FONTS_u32GetWidth(font, static_cast<BYTE>(name[i]));
      // The cast cannot turn a negative limit into a huge one, because negative limits have
      // already returned.
      if (sum > static_cast<U32>(nMinWidth)) {
        name[i] = '\0';
        return;
      }
    }
    return;
  }
  // Only a pair of zero bytes ends the text: a plain ASCII character has one zero byte of its own
  // in 16 bits, so testing a single byte would stop too early.
  for (size_t i = 0; name[i] != '\0' || name[i + 1] != '\0'; i += 2) {
    // The character gets its own two-byte terminator because the string measuring function is used
    // for it.
    const char unit[4] = {name[i], name[i + 1], '\0', '\0'};
    sum += G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(unit));
    if (sum > static_cast<U32>(nMinWidth)) {
      name[i] = '\0';
      name[i + 1] = '\0';
      return;
    }
  }
}

U32 width(const FONT_DEF* font, const char* text) {
  if (font == nullptr || text == nullptr) return 0;
  return G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text));
}

}  // namespace

// ---- Clock and date ----
void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                             BOOLEAN* pbBlinkStateOn, BOOLEAN bForceUnicode) {
  // Set before the test for a zero time, so the caller gets the blink state even when the texts
  // come out empty.
  if (pbBlinkStateOn != nullptr) *pbBlinkStateOn = T_INFO_bBlinkState();
  // bForceUnicode only permits wide output; in a narrow language the text stays narrow whatever
  // the caller asks for.
  const bool wide = bForceUnicode != FALSE && wide_language();
  // Zero stands for no time, so it gives empty texts instead of a date in 1970.
  if (nTime == 0) {
    if (sTime != nullptr) empty_text(sTime, wide);
    if (sDate != nullptr) empty_text(sDate, wide);
    return;
  }
  S32 zone = 0;
  U32 dst = 0;
  time_t local = nTime;
  // The zone is in minutes and daylight saving adds one hour: zone -300 with daylight saving gives
  // -18000 + 3600 = -14400 seconds. Unless both settings can be fetched, no shift is made at all.
  if (fetch_s32(FOURCC("SLTZ"), &zone) && fetch_u32(FOURCC("SDST"), &dst)) {
    local += static_cast<time_t>(60) * zone + (dst != 0 ? 3600 : 0);
  }
  struct tm t {};
  // The offset is already in local, so the UTC breakdown is the right one; localtime_r would add
  // the system's own zone on top.
  gmtime_r(&local, &t);
  const U32 lang = nCurrentLanguage();
  if (sTime != nullptr) {
    char text[kAscii] = {};
    U32 format = 0;
    const char* suffix = nullptr;
    if (!fetch_u32(FOURCC("SITF"), &format)) {
      std::snprintf(text, sizeof text, "---");
    } else if (format == F_24HOUR) {
      if (bIncludeSeconds) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
      } else {
        std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
      }
    } else {
      // Hour 0 shows as 12, 12 stays 12 and 13 becomes 1. The half of the day is taken from the
      // 24-hour value, not from this result.
      const int hour = t.tm_hour == 0 ? 12 : t.tm_hour > 12 ? t.tm_hour - 12 : t.tm_hour;
      const bool pm = t.tm_hour >= 12;
      if (wide) {
        if (bIncludeSeconds) {
          std::snprintf(text, sizeof text, "%d:%02d:%02d ", hour, t.tm_min, t.tm_sec);
        } else {
          std::snprintf(text, sizeof text, "%d:%02d", hour, t.tm_min);
        }
        // The suffix is a phrase in the current language, so it is held back here and appended
        // after the digits have been widened.
        if (bIncludeAMPM) suffix = phrase(pm ? Info_Pm : Info_Am, lang);
      } else {
        const char* ampm = bIncludeAMPM ? (pm ? " PM" : " AM") : "";
        if (bIncludeSeconds) {
          std::snprintf(text, sizeof text, "%d:%02d:%02d%s", hour, t.tm_min, t.tm_sec, ampm);
        } else {
          std::snprintf(text, sizeof text, "%d:%02d%s", hour, t.tm_min, ampm);
        }
      }
    }
    if (wide) {
      U_WSTRING_vAscii2Unicode(sTime, text, 0, TRUE);
      // Must follow the conversion above, because it appends to the wide text already in sTime.
      if (suffix != nullptr) U_WSTRING_vAscii2UnicodeCat(sTime, suffix, 0);
    } else {
      // The longest narrow time, such as 12:59:59 PM, needs 12 bytes in the caller's buffer.
      std::strcpy(sTime, text);
    }
  }
  if (sDate != nullptr) {
    char text[kAscii] = {};
    U32 format = 0;
    // The second modulo keeps years before 2000 in the range 0 to 99: 1999 gives -1, then 99.
    const int year = ((t.tm_year + 1900 - 2000) % 100 + 100) % 100;
    if (!fetch_u32(FOURCC("SIDF"), &format)) {
      std::snprintf(text, sizeof text, "---");
    } else if (format == F_DDMMYY) {
      std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, year);
    } else if (format == F_YYMMDD) {
      std::snprintf(text, sizeof text, "%02d.%02d.%02d", year, t.tm_mon + 1, t.tm_mday);
    } else {
      // Any format value other than the two above gives month, day, year.
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, year);
    }
    if (wide) {
      U_WSTRING_vAscii2Unicode(sDate, text, 0, TRUE);
    } else {
      std::strcpy(sDate, text);
    }
  }
}

void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                        BOOLEAN* pbBlinkStateOn) {
  T_INFO_vFormatTimeAscii(nTime, bIncludeSeconds, bIncludeAMPM, sTime, sDate, pbBlinkStateOn, TRUE);
}

void T_INFO_vFormatClock(time_t nTime, char* sTime) {
  T_INFO_vFormatTimeAscii(nTime, FALSE, FALSE, sTime, nullptr, nullptr, TRUE);
}

// ---- Distance and depth ----
void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue) {
  // punits is both input and output: it names the wanted unit and may come back as feet or metres,
  // so the caller must pick the units text after this call.
  if (punits == nullptr || sValue == nullptr) return;
  // The conversion reads the unit before short_distance can change it, so the value is always
  // converted to the unit asked for first.
  const double v = short_distance(dConvertFromInternal(dDistance, D_DISTANCE, *punits), punits);
  const double x = std::fabs(v);
  char text[kAscii];
  // The bounds sit where rounding would add a digit: 9.996 prints as 10.0 instead of 10.00, and
  // 99.96 as 100 instead of 100.0.
  std::snprintf(text, sizeof text, at_least(x, 99.95) ? "%.0f" : at_least(x, 9.995) ? "%.1f" : "%.2f", v);
  put_text(sValue, text, wide_language());
}

void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths) {
  if (sValue == nullptr) return;
  // Tenths are kept for metres, feet and fathoms below 99.95, the point from which one decimal
  // would round up to 100.0. Other units print whole numbers.
  const double v = dConvertFromInternal(dDistance, D_DEPTH, units);
  const bool tenths =
      (units == U_METRES || units == U_FEET || units == U_FATHOMS) && bNoTenths == FALSE && !at_least(v, 99.95);
  char text[kAscii];
  std::snprintf(text, sizeof text, tenths ? "%.1f" : "%.0f", v);
  put_text(sValue, text, wide_language());
}

BOOLEAN T_INFO_pSplitTenths(char* pSource, char* pInteger, char** ppTenths, BOOLEAN bKeepDecimal) {
  // pInteger receives a full copy of the source before it is cut, so it must be as large as the
  // source text. *ppTenths points into pSource at the decimal point, not into the copy, and lives
  // only as long as that buffer. Without a point the result is FALSE, *ppTenths is null and
  // pInteger holds the whole text.
  if (pInteger == nullptr || ppTenths == nullptr || pSource == nullptr) return FALSE;
  const bool wide = wide_language();
  U_WSTRING_vw_strncpy(pInteger, pSource, 0, FALSE);
  *ppTenths = U_WSTRING_pw_strchr(pSource, '.');
  if (*ppTenths == nullptr) return FALSE;
  // A byte offset, valid in both buffers because the copy starts at the same character. For 12.3
  // it is 2 in narrow text and 4 in wide text.
  size_t cut = static_cast<size_t>(*ppTenths - pSource);
  // Keeping the point moves the cut by one character, which is two bytes in wide text: 12.3 then
  // gives "12." instead of "12".
  if (bKeepDecimal) cut += wide ? 2 : 1;
  pInteger[cut] = '\0';
  if (wide) pInteger[cut + 1] = '\0';
  return TRUE;
}

// ---- One item's texts ----
S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eDigitsFormat, U32 nLang, S32 nValueStringSize, S32* pnValueWidth,
                        S32* pnUnitsWidth) {
  DB_DATA_TYPE data{};
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES extra{};
  // On a failed fetch none of the caller's outputs are written, so the caller must preset whatever
  // it reads afterwards.
  if (sValue == nullptr || H_DATABASE_bFetch(fcid, &data, &valid, &extra) == FALSE) return 0;
  const bool wide = wide_language();
  const bool noTenths = eDigitsFormat == NO_TENTHS;
  const char* fmt = noTenths ? "%.0f" : "%.1f";
  const double f = static_cast<double>(data.fVal);
  char text[kAscii] = {};
  const char* units = nullptr;
  bool written = false;  // sValue already holds the language's text
  switch (extra.DataType) {
    case D_UNKNOWN:
      std::snprintf(text, sizeof text, "%u", data.u32Val);
      break;
    case D_TEMPERATURE: {
      const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_TEMPERATURE);
      std::snprintf(text, sizeof text, fmt, dConvertFromInternal(f, D_TEMPERATURE, u));
      units = units_text(u, nLang);
      break;
    }
    case D_SPEED:
    case D_WIND_SPEED: {
      UNIT_TYPE u = H_DATABASE_CurrentUnits(extra.DataType);
      // Wind speed without a unit of its own uses the general speed unit; if that is also unset,
      // the stored number is shown without conversion or units.
      if (u == U_NONE) u = H_DATABASE_CurrentUnits(D_SPEED);
      const double v = u == U_NONE ? f : dConvertFromInternal(f, D_SPEED, u);
      // From 9.95 one decimal would round to 10.0, so whole numbers start there: 9.94 prints as
      // 9.9 and 9.96 as 10.
      std::snprintf(text, sizeof text, at_least(std::fabs(v), 9.95) || noTenths ? "%.0f" : "%.1f", v);
      units = units_text(u, nLang);
      break;
    }
    case D_DISTANCE: {
      UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DISTANCE);
      // u may change to feet or metres here, so the units text must be looked up afterwards.
      const double v = short_distance(dConvertFromInternal(f, D_DISTANCE, u), &u);
      std::snprintf(text, sizeof text, at_least(std::fabs(v), 99.95) ? "%.0f" : "%.1f", v);
      units = units_text(u, nLang);
      break;
    }
    case D_HEADING: {
      double v = f;
      // These items take neither the heading unit nor the variation, and negative angles are
      // wrapped: -15 shows as 345.
      if (is_item(fcid, {"IWAA", "IWTA", "IPTH", "IROL", "IROT"})) {
        units = phrase(Info_Degrees, nLang);
        if (v < 0) v += 360.0;
      } else {
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_HEADING);
        units = units_text(u, nLang);
        if (u == U_DEG_MAGNETIC) {
          float variation = 0;
          // A magnetic heading cannot be worked out without the variation, so dashes without units
          // are shown instead of an uncorrected number.
          if (H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) == FALSE) {
            std::snprintf(text, sizeof text, "---");
            units = nullptr;
            break;
          }
          // fmod keeps the sign of its first operand, so 360 is added first: heading 5 with
          // variation 10 gives 355, and 350 with -15 gives 5.
          v = std::fmod(v + 360.0 - variation, 360.0);
        }
      }
      // From 359.5 on, rounding would print 360, so 000 is shown. Smaller values are padded to
      // three digits: 7 gives 007.
      std::snprintf(text, sizeof text, "%03.0f", at_least(v, 359.5) ? 0.0 : v);
      break;
    }
    case D_DEPTH: {
      const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DEPTH);
      const double v = dConvertFromInternal(f, D_DEPTH, u);
      const bool tenths = (u == U_METRES || u == U_FEET || u == U_FATHOMS) && !noTenths && !at_least(v, 99.95);
      std::snprintf(text, sizeof text, tenths ? "%.1f" : "%.0f", v);
      units = units_text(u, nLang);
      break;
    }
    case D_DATETIME:
      // The clock helper writes sValue in the current language's form, so put_text must not run
      // over it afterwards.
      T_INFO_vFormatClock(static_cast<time_t>(data.u32Val), sValue);
      written = true;
      break;
    case D_TIME: {
      const S32 s = data.s32Val;
      if (s < 0) {
        std::snprintf(text, sizeof text, "---");
      } else if (s < 3600) {
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
      } else {
        std::snprintf(text, sizeof text, "%d:%02d", s / 3600, (s / 60) % 60);
      }
      break;
    }
    case D_LONG_TIME: {
      const S32 s = data.s32Val;
      if (is_item(fcid, {"IEH1", "IEH2", "IEHR", "IFTE"})) {
        units = phrase(Info_Hrs, nLang);
        // Above 99500 s the hours print without decimals, as the other
        // large readouts do.
        if (s < 0) {
          std::snprintf(text, sizeof text, "---");
        } else {
          // The factor is one hour divided by 3600: 5400 seconds give 1.5 and 100800 give 28.
          std::snprintf(text, sizeof text, s <= 99500 && !noTenths ? "%0.1f" : "%0.0f", s * 0.00027777778);
        }
      } else if (s < 0) {
        std::snprintf(text, sizeof text, "---");
      } else {
        // Hours are not wrapped into days: 90061 seconds show as 25:01:01.
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
      }
      break;
    }
    case D_PRESSURE: {
      U32 u = U_NONE;
      fetch_u32(FOURCC("SUPR"), &u);
      // U_NONE means the stored value is printed without conversion, and units_text then returns
      // no mark.
      const double v = u == U_NONE ? f : dConvertFromInternal(f, D_PRESSURE, static_cast<UNIT_TYPE>(u));
      std::snprintf(text, sizeof text, "%.0f", v);
      units = units_text(static_cast<UNIT_TYPE>(u), nLang);
      break;
    }
    case D_VOLUME: {
      U32 fuel = 0;
      fetch_u32(FOURCC("SUFR"), &fuel);
      // Setting 20 selects UK gallons and 21 litres; any other value, including the preset 0,
      // gives US gallons. The fuel rate and economy cases read the same setting, so a new code has
      // to be added in all three.
      const UNIT_TYPE u = fuel == 20 ? U_UKGALLONS : fuel == 21 ? U_LITRES : U_USGALLONS;
      const double v = dConvertFromInternal(f, D_VOLUME, u);
      std::snprintf(text, sizeof text, v > 99.5 ? "%.0f" : fmt, v);
      units = phrase(fuel == 21 ? Info_Litres : Info_Gal, nLang);
      break;
    }
    case D_VOLTAGE:
      std::snprintf(text, sizeof text, fmt, f);
      units = phrase(Info_Volts, nLang);
      break;
    case D_POSITION_LAT:
    case D_POSITION_LON: {
      U32 format = 0;
      if (!fetch_u32(FOURCC("SIPF"), &format)) {
        std::snprintf(text, sizeof text, "---");
        break;
      }
      char position[U_NAV_POSITION_TEXT_BYTES] = {};
      U_NAV_vFormatPosition(extra.DataType, f, position, static_cast<NAV_FORMAT_ENUM>(format), nLang, IPS_SPACE);
      // The copy is bounded by the smaller of the two buffers, and the zeros below end the text
      // when the position fills sValue.
      std::memcpy(sValue, position, std::min<size_t>(sizeof position, T_INFO_VALUE_TEXT_BYTES));
      sValue[T_INFO_VALUE_TEXT_BYTES - 2] = '\0';
      sValue[T_INFO_VALUE_TEXT_BYTES - 1] = '\0';
      written = true;
      break;
    }
    case D_PERCENT:
      // These three items are read as unsigned integers, the other percentages as floats.
      if (is_item(fcid, {"SSZB", "SCAS", "IBAT"})) {
        std::snprintf(text, sizeof text, "%u", data.u32Val);
      } else {
        std::snprintf(text, sizeof text, "%.0f", f);
      }
      units = phrase(Info_Percent, nLang);
      break;
    case D_WAYPOINT: {
      char name[T_INFO_VALUE_TEXT_BYTES] = {};
      const U32 size = nValueStringSize > 0 ? static_cast<U32>(nValueStringSize) : 0;
      // The limit leaves the last two bytes of the zeroed buffer for a terminator, narrow or wide.
      // A negative nValueStringSize counts as 0.
      UNIT_hooks().T_NAV_vCopyWaypointName(data.u32Val, name, std::min<U32>(size, sizeof name - 2));
      cut_name(name, pValueFont, nMinWidth, wide);
      // The whole buffer is copied, so sValue must hold T_INFO_VALUE_TEXT_BYTES even when
      // nValueStringSize is smaller.
      std::memcpy(sValue, name, sizeof name);
      written = true;
      break;
    }
    case D_FLOAT:
      std::snprintf(text, sizeof text, "%.2f", f);
      break;
    case D_SIGNED32:
      std::snprintf(text, sizeof text, "%d", data.s32Val);
      break;
    case D_FIXED_POINT:
      // The low 16 bits are the fraction: 98304 prints as 1.50.
      std::snprintf(text, sizeof text, "%.2f", data.s32Val / 65536.0);
      break;
    case D_ELEVATION_ANGLE:
      std::snprintf(text, sizeof text, "%d", data.s32Val);
      units = units_text(U_DEG_GEOMETRIC, nLang);
      break;
    case D_FUEL_RATE: {
      U32 fuel = 0;
      fetch_u32(FOURCC("SUFR"), &fuel);
      const UNIT_TYPE u = fuel == 20 ? U_UKGAL_PER_HR : fuel == 21 ? U_LITERS_PER_HR : U_USGAL_PER_HR;
      const double v = dConvertFromInternal(f, D_FUEL_RATE, u);
      std::snprintf(text, sizeof text, v > 99.5 ? "%.0f" : fmt, v);
      units = phrase(fuel == 21 ? Info_L_Hr : Info_Gal_Hr, nLang);
      break;
    }
    case D_FUEL_ECON: {
      U32 fuel = 0;
      fetch_u32(FOURCC("SUFR"), &fuel);
      // With setting 21 the stored value is shown unconverted; the other settings convert it to
      // miles per gallon.
      const double v = fuel == 21 ? f : dConvertFromInternal(f, D_FUEL_ECON, fuel == 20 ? U_UK_MPG : U_US_MPG);
      std::snprintf(text, sizeof text, v > 99.5 ? "%.0f" : fmt, v);
      units = phrase(fuel == 21 ? Info_Km_L : Info_Mpg, nLang);
      break;
    }
    case D_RPM:
      std::snprintf(text, sizeof text, "%.0f", f);
      break;
    case D_ENGINE_PRESSURE: {
      U32 u = U_NONE;
      fetch_u32(FOURCC("SUPN"), &u);
      const double v = u == U_NONE ? f : dConvertFromInternal(f, D_PRESSURE, static_cast<UNIT_TYPE>(u));
      // Only inches of mercury can show a tenth; every other unit prints whole numbers.
      std::snprintf(text, sizeof text, u == U_INCHESHG ? fmt : "%.0f", v);
      units = units_text(static_cast<UNIT_TYPE>(u), nLang);
      break;
    }
    default:
      // A type without a case shows its raw 32 bits in hex, so 255 appears as 000000ff.
      std::snprintf(text, sizeof text, "%08x", data.u32Val);
      break;
  }
  // Only this item has its value replaced by dashes when invalid; the others keep their text and
  // leave it to the caller to check *pbDataValid.
  if (fcid == FOURCC("IHDC") && valid == FALSE) {
    std::snprintf(text, sizeof text, "---");
    written = false;
  }
  if (!written) put_text(sValue, text, wide);
  if (psUnits != nullptr) *psUnits = units;
  if (pbDataValid != nullptr) *pbDataValid = valid;

  // Measured on the finished text in sValue, so it must come after put_text.
  S32 valueWidth = static_cast<S32>(width(pValueFont, sValue));
  if (eDigitsFormat == SMALL_TENTHS && pTenthsFont != nullptr && pTenthsFont != pValueFont) {
    char integer[T_INFO_VALUE_TEXT_BYTES];
    char* tenths = nullptr;
    if (T_INFO_pSplitTenths(sValue, integer, &tenths, FALSE) != FALSE) {
      // The point is left out of the integer part, and the tenths count as one digit plus a fixed
      // 8. A text without a point keeps the full width measured above.
      valueWidth = static_cast<S32>(width(pValueFont, integer) + G_FONTS_u32GetWidth(pTenthsFont, '4') + 8);
    }
  }
  const S32 unitsWidth = static_cast<S32>(width(pUnitsFont, units));
  if (pnValueWidth != nullptr) *pnValueWidth = valueWidth;
  if (pnUnitsWidth != nullptr) *pnUnitsWidth = unitsWidth;
  return valueWidth + unitsWidth;
}

void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits, const FONT_DEF* pValueFont,
                     const FONT_DEF* pUnitFont, U32 nLang) {
  // Stays null when the fetch fails, which then takes the same path as an item without units.
  const char* units = nullptr;
  // Passing the value font as the tenths font, with DONT_FORCE, leaves the width undivided.
  // psValue is handed straight on, so it must hold T_INFO_VALUE_TEXT_BYTES.
  T_INFO_nInfoStrings(psValue, &units, pbDataValid, 1, fcid, pValueFont, pUnitFont, pValueFont, DONT_FORCE, nLang, 4,
                      nullptr, nullptr);
  if (psUnits == nullptr) return;
  if (units == nullptr) {
    std::strcpy(psUnits, "  ");
  } else if (wide_language()) {
    // psUnits must hold 42 bytes in a wide language: 40 for text and two for the terminator
    // written below.
    U_WSTRING_vw_strncpy(psUnits, units, 40, TRUE);
    psUnits[40] = '\0';
    psUnits[41] = '\0';
  } else {
    // The narrow units text is cut to 20 characters plus its terminator.
    std::snprintf(psUnits, 21, "%s", units);
  }
}
