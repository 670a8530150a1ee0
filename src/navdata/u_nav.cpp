#include "navdata/u_nav.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/l_utils.h"
#include "text/phrases.h"

namespace {

constexpr U32 kMaxNumberChars = 30;
constexpr U32 kMaxParsedChars = 20;

bool is_wide_language(U32 language) { return language >= LANGUAGE_JAPANESE && language < LANGUAGE_COUNT; }

// A language index from a caller: out of range reads as English.
U32 checked_language(U32 language) {
  if (language < LANGUAGE_COUNT) return language;
  log_me("position text: language %u unknown, English used", static_cast<unsigned>(language));
  return LANGUAGE_ENGLISH;
}

U16 unit_at(const char* text, U32 index) {
  return static_cast<U16>((static_cast<U8>(text[2 * index]) << 8) | static_cast<U8>(text[2 * index + 1]));
}

// TRUE when wide text ends before unit `index`: the unit's first byte and the
// byte before it are both zero. A well-formed text ends on a zero unit; a text
// of odd length ends on two zero bytes that straddle a unit, and its last
// unit must not be read past them.
bool wide_ends_before(const char* text, U32 index) {
  return index > 0 && text[2 * index - 1] == 0 && text[2 * index] == 0;
}

// The number of a position, in ASCII.
void format_number(char* out, size_t size, bool latitude, double value, NAV_FORMAT_ENUM format) {
  const double v = std::fabs(value);
  const char* degrees_form = latitude ? "%02.0f" : "%03.0f";
  char degrees[48];
  if (format == F_DD_DDDDD) {
    std::snprintf(out, size, latitude ? "%08.5f%c" : "%09.5f%c", v, NAV_DEGREE_MARK);
    return;
  }
  if (format == F_DD_MM_SS) {
    double d = std::floor(v);
    const double m_exact = (v - d) * 60.0;
    double m = std::floor(m_exact);
    double s = std::floor((m_exact - m) * 60.0 + 0.5);
    // Seconds that round to 60 carry into the minutes, and those into the degrees.
    if (s >= 59.5) {
      s = 0.0;
      m += 1.0;
    }
    if (m >= 59.5) {
      m = 0.0;
      d += 1.0;
    }
    std::snprintf(degrees, sizeof degrees, degrees_form, d);
    std::snprintf(out, size, "%s%c%02.0f'%02.0f\"", degrees, NAV_DEGREE_MARK, m, s);
    return;
  }
  double d = std::floor(v);
  double m = (v - d) * 60.0;
  // Minutes that would print as 60.000 carry into the degrees.
  if (m >= 59.9995) {
    m = 0.0;
    d += 1.0;
  }
  std::snprintf(degrees, sizeof degrees, degrees_form, d);
  std::snprintf(out, size, "%s%c%06.3f'", degrees, NAV_DEGREE_MARK, m);
}

// The digits of [begin, end) as a decimal number: leading blanks skipped,
// digits with one decimal point, anything after them ignored; 0 without
// digits. Our own reader: no locale, no "inf" or "nan".
double read_number(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && *p == ' ') ++p;
  double value = 0.0;
  while (p < end && *p >= '0' && *p <= '9') value = value * 10.0 + (*p++ - '0');
  if (p < end && *p == '.') {
    ++p;
    double scale = 0.1;
    while (p < end && *p >= '0' && *p <= '9') {
      value += (*p++ - '0') * scale;
      scale *= 0.1;
    }
  }
  return value;
}

// Degrees with the mark, then minutes with "'", then seconds with '"'.
double parse_number(const char* text) {
  const char* mark = std::strchr(text, NAV_DEGREE_MARK);
  if (mark == nullptr) return 0.0;
  const double degrees = read_number(text, mark);
  double minutes = 0.0;
  double seconds = 0.0;
  const char* quote = std::strchr(mark + 1, '\'');
  if (quote != nullptr) {
    minutes = read_number(mark + 1, quote);
    const char* dquote = std::strchr(quote + 1, '"');
    if (dquote != nullptr) seconds = read_number(quote + 1, dquote);
  }
  return degrees + minutes * 0.016666666666666666 + seconds * 0.0002777777777777778;
}

// Whether the text's first character is the phrase's first character.
bool same_letter(const char* text, const char* phrase, bool wide) {
  if (wide) return text[0] == phrase[0] && text[1] == phrase[1];
  return text[0] == phrase[0];
}

}  // namespace

void U_NAV_vFormatPosition(DATA_TYPE type, double value, char* pText, NAV_FORMAT_ENUM format, U32 language,
                           INFO_POSITION_SPACING spacing) {
  if (pText == nullptr) return;
  const U32 lang = checked_language(language);
  const bool wide = is_wide_language(lang);
  const bool latitude = type == D_POSITION_LAT;
  const char* letter =
      latitude ? (value < 0.0 ? Direction_S : Direction_N)[lang] : (value < 0.0 ? Direction_W : Direction_E)[lang];

  // At most 4 bytes of the letter's phrase.
  U32 n = 0;
  if (wide) {
    while (n < 4 && (letter[n] != 0 || letter[n + 1] != 0)) {
      pText[n] = letter[n];
      pText[n + 1] = letter[n + 1];
      n += 2;
    }
  } else {
    while (n < 4 && letter[n] != 0) {
      pText[n] = letter[n];
      ++n;
    }
  }
  if (spacing == IPS_SPACE) {
    if (wide) pText[n++] = 0;
    pText[n++] = ' ';
  }

  char number[64];
  format_number(number, sizeof number, latitude, value, format);
  for (U32 i = 0; i < kMaxNumberChars && number[i] != 0; ++i) {
    if (wide) pText[n++] = 0;
    pText[n++] = number[i];
  }
  pText[n++] = 0;
  if (wide) pText[n] = 0;
}

BOOLEAN U_NAV_bParsePosition(DATA_TYPE type, const char* pText, double* pValue, NAV_FORMAT_ENUM format, U32 language) {
  (void)format;  // every number form is recognised
  if (pText == nullptr || pValue == nullptr) return FALSE;
  const U32 lang = checked_language(language);
  const bool wide = is_wide_language(lang);

  char ascii[kMaxParsedChars + 1] = {};
  if (wide) {
    if (unit_at(pText, 0) == 0 || wide_ends_before(pText, 1)) return FALSE;
    const U16 second = unit_at(pText, 1);
    if (second != 0x0020 && second != 0x3000) return FALSE;
    for (U32 i = 0; i < kMaxParsedChars && !wide_ends_before(pText, 2 + i); ++i) {
      const U16 u = unit_at(pText, 2 + i);
      if (u == 0) break;
      char c = '_';
      if (u < 0x100) {
        c = static_cast<char>(u);
      } else if (u == 0x3000) {
        c = ' ';
      } else if (u >= 0xFF01 && u <= 0xFF5E) {
        c = static_cast<char>(u - 0xFEE0);  // a full-width form
      }
      ascii[i] = c;
    }
  } else {
    if (pText[0] == 0 || pText[1] != ' ') return FALSE;
    std::strncpy(ascii, pText + 2, kMaxParsedChars);
  }

  const double value = parse_number(ascii);
  *pValue = value;
  const bool latitude = type == D_POSITION_LAT;
  const char* negative = (latitude ? Direction_S : Direction_W)[lang];
  const char* positive = (latitude ? Direction_N : Direction_E)[lang];
  if (same_letter(pText, negative, wide)) {
    *pValue = -value;
    return TRUE;
  }
  return same_letter(pText, positive, wide) ? TRUE : FALSE;
}

S16 U_NAV_nHeadingDiff(U16 heading1, U16 heading2) {
  int d = (static_cast<int>(heading1) - static_cast<int>(heading2)) % 360;
  if (d > 180) d -= 360;
  if (d < -179) d += 360;
  return static_cast<S16>(d);
}

U16 U_NAV_nHeadingSum(U16 heading, S16 offset) {
  int s = (static_cast<int>(heading) + static_cast<int>(offset)) % 360;
  if (s < 0) s += 360;
  return static_cast<U16>(s);
}
