// The dashboard around the circular flasher's ring: range, battery,
// interference rejection, gain and palette, cone angle with the diameter the
// cone covers on the bottom, frequency, the big depth and the clock.
//
// The clock is calendar arithmetic on the unit's own zone setting: the
// seconds with "SLTZ" and daylight saving added are converted as UTC, so the
// host's zone never applies a second time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navdata/u_convert.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_view.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "unit/t_info.h"

namespace {

// Draws the readouts over the finished ring. The entry point at the end calls one helper after
// another; each reads its value from the settings database, the shared sonar state or its
// arguments, formats it and places it, with separate coordinates for the 800 wide and the 496 wide
// layout. Choices that need no drawing, such as the cone, the battery step and the clock texts,
// sit in public functions that the helpers call. Transducer 27 with interference rejection on
// changes the layout: the frequency and the cone's angle give way to an icon.
constexpr U32 kEntryWhite = 35;
constexpr U32 kEntryRed = 36;
constexpr U32 kEntryOrange = 241;
constexpr COLOR kBatteryGreen = 0x56E1;
constexpr U32 kIceChirpTransducer = 27;
// The degree sign of the narrow fonts.
constexpr char kDegree[] = "\xBA";

COLOR entry(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

const FONT_DEF* bold(U32 size) {
  const bool w = wide();
  switch (size) {
    case 9:
      return w ? arialuni_size9_font_def_ptr : myriad_pro_bold_size9_font_def_ptr;
    case 14:
      return w ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    case 16:
      return w ? arialuni_size16_font_def_ptr : myriad_pro_bold_size16_font_def_ptr;
    case 17:
      return w ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    case 19:
      return w ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr;
    case 21:
      return w ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr;
    case 32:
      return w ? arialuni_size32_font_def_ptr : myriad_pro_bold_size32_font_def_ptr;
    case 38:
      return w ? arialuni_size38_font_def_ptr : myriad_pro_bold_size38_font_def_ptr;
    // A size that is not listed gets the 62 font, so a new size needs its own case.
    default:
      return w ? arialuni_size62_font_def_ptr : myriad_pro_bold_size62_font_def_ptr;
  }
}
const FONT_DEF* regular(U32 size) {
  const bool w = wide();
  switch (size) {
    case 14:
      return w ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
    case 16:
      return w ? arialuni_size16_font_def_ptr : myriad_pro_size16_font_def_ptr;
    default:
      return w ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  }
}

// A narrow text widened in place in the Unicode languages.
struct Text {
  char bytes[128] = {};
  Text() = default;
  explicit Text(const char* narrow) {
    std::snprintf(bytes, 60, "%s", narrow);
    if (wide()) U_WSTRING_vReplaceNarrowWithWide(bytes);
  }
  const BYTE* b() const { return reinterpret_cast<const BYTE*>(bytes); }
  S32 width(const FONT_DEF* f) const { return static_cast<S32>(G_STRING_u32GetWidth(f, b())); }
};
// A text already in the language's form (wide in the Unicode languages).
struct Raw {
  // Only the pointer is kept, so the buffer must live until the text is drawn. Strings from the
  // frequency and depth formatters go through this type, since Text would widen them a second
  // time.
  const char* bytes;
  const BYTE* b() const { return reinterpret_cast<const BYTE*>(bytes); }
  S32 width(const FONT_DEF* f) const { return static_cast<S32>(G_STRING_u32GetWidth(f, b())); }
};
const char* phrase(const ARRAY_OF_STRING_PTRS& p) {
  const U32 language = nCurrentLanguage();
  const char* t = (!wide() && language < LANGUAGE_COUNT) ? p[language] : nullptr;
  return t != nullptr ? t : (p[0] != nullptr ? p[0] : "");
}
template <typename T>
void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const T& t) {
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, t.b());
}
void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
  if (i == nullptr) return;
  const POINT at{x, y};
  G_ICON_vPut(b, i, &at);
}

bool fetch_u32(FOURCHARID id, U32* v) { return H_DATABASE_bFetchU32(id, v, nullptr, nullptr) != FALSE; }
U32 fetch_u32_or(FOURCHARID id, U32 absent) {
  U32 v = absent;
  return fetch_u32(id, &v) ? v : absent;
}

UNIT_TYPE depth_unit(U32 u32DepthUnit) {
  // Anything but metres and feet counts as fathoms, the same rule as in unit_text, so that number
  // and unit agree.
  return u32DepthUnit == U_METRES ? U_METRES : (u32DepthUnit == U_FEET ? U_FEET : U_FATHOMS);
}
const char* unit_text(U32 u32DepthUnit) {
  return u32DepthUnit == U_METRES ? "m" : (u32DepthUnit == U_FEET ? "ft" : "fthm");
}

void range(BITMAP* b, bool full, U32 U, U32 L, U32 depthUnit) {
  const S32 W = full ? 800 : 496;
  const Text caption(phrase(Range_Caps));
  put(b, entry(kEntryWhite), (W - caption.width(bold(14))) / 2, 315, bold(14), caption);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%u-%u", static_cast<unsigned>(U), static_cast<unsigned>(L));
  const Text value(digits), unit(unit_text(depthUnit));
  const S32 vw = value.width(bold(19));
  // Number, gap and unit are centred as one block: widths of 60 and 20 in the full view give x =
  // (800 - 60 - 2 - 20) / 2 = 359 and put the unit at 421.
  const S32 x = (W - vw - 2 - unit.width(bold(16))) / 2;
  put(b, entry(kEntryOrange), x, 287, bold(19), value);
  put(b, entry(kEntryOrange), x + vw + 2, 287, bold(16), unit);
  // Starts at 0, so a setting that is never written shows the automatic icon.
  float setting = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("SSLD"), &setting, nullptr, nullptr);
  icon(b, setting < 0.6096f ? &Ice_Flasher_Range_Mode_Auto : &Ice_Flasher_Range_Mode_Manual, full ? 464 : 312, 285);
}

void battery(BITMAP* b, bool full) {
  U32 percent = 0;
  // Set again on failure, so a missing value shows as 0% whatever the fetch left behind.
  if (!fetch_u32(FOURCC("IBAT"), &percent)) percent = 0;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u%%", static_cast<unsigned>(percent));
  const Text value(digits);
  if (!full) {
    const Text caption(phrase(Battery_Caps));
    put(b, entry(kEntryWhite), 483 - caption.width(bold(14)), 450, bold(14), caption);
    put(b, percent < 21 ? entry(kEntryRed) : kBatteryGreen, 483 - value.width(bold(21)), 427, bold(21), value);
    return;
  }
  icon(b, s_FlasherBattery[T_N_HISTORY_u32FlasherBatteryIcon(percent)], 715, 164);
  put(b, entry(kEntryOrange), 694 + (89 - value.width(bold(17))) / 2, 136, bold(17), value);
}

void rejection(BITMAP* b, bool full, U32 r) {
  static const ICON* const kHalf[] = {&Ice_Flasher_CHIRP_Icon_Half_1, &Ice_Flasher_CHIRP_Icon_Half_2,
                                      &Ice_Flasher_CHIRP_Icon_Half_3, &Ice_Flasher_CHIRP_Icon_Half_4,
                                      &Ice_Flasher_CHIRP_Icon_Half_5, &Ice_Flasher_CHIRP_Icon_Half_6};
  static const ICON* const kFull[] = {&Ice_Flasher_CHIRP_Icon_Full_1, &Ice_Flasher_CHIRP_Icon_Full_2,
                                      &Ice_Flasher_CHIRP_Icon_Full_3, &Ice_Flasher_CHIRP_Icon_Full_4,
                                      &Ice_Flasher_CHIRP_Icon_Full_5, &Ice_Flasher_CHIRP_Icon_Full_6};
  // Checked before the level becomes the index r - 1; 0 and anything above 6 show the off icon.
  const bool level = r >= 1 && r <= 6;
  if (full) {
    icon(b, level ? kFull[r - 1] : &Ice_Flasher_CHIRP_Icon_Full_Off, 698, 12);
  } else {
    icon(b, level ? kHalf[r - 1] : &Ice_Flasher_CHIRP_Icon_Half_Off, 408, 14);
  }
}

void cone(BITMAP* b, bool full, U32 transducer, bool irOn) {
  const FLASHER_CONE c = T_N_HISTORY_sFlasherCone(transducer, s_eInterferenceRejection, s_eConeAngleSelection,
                                                  fetch_u32_or(FOURCC("SSSV"), s_beamSelect), full ? FALSE : TRUE);
  // Stands before the angle test, so this icon appears even when the rejection level yields no
  // cone.
  if (irOn) {
    if (full) {
      icon(b, &Ice_Flasher_CHIRP_Icon_Full_Large, 21, 290);
    } else {
      icon(b, &Ice_Flasher_CHIRP_Icon_Half_Small, 5, 89);
    }
  }
  // Without a cone pIcon is null and there is no diameter to work out, so the rest is skipped.
  if (c.u32Angle == 0) return;
  if (!irOn && full) {
    const Text caption(phrase(Cone_Caps));
    put(b, entry(kEntryWhite), 18 + (89 - caption.width(bold(14))) / 2, 331, bold(14), caption);
  }
  icon(b, c.pIcon, full ? 38 : 14, full ? 160 : 34);
  if (!irOn) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(c.u32Angle));
    const Text angle(digits);
    const Raw degree{kDegree};
    if (full) {
      // The column is 89 wide from x = 18, and the angle and its degree sign are centred in it
      // together.
      const S32 x = 18 + (89 - angle.width(bold(21)) - degree.width(bold(21))) / 2;
      put(b, entry(kEntryOrange), x, 299, bold(21), angle);
      // The sign is a single narrow byte that has not been widened, so the Unicode languages go
      // without it.
      if (!wide()) put(b, entry(kEntryOrange), x + angle.width(bold(21)), 299, bold(21), degree);
    } else {
      put(b, entry(kEntryOrange), 14, 88, bold(16), angle);
      if (!wide()) put(b, entry(kEntryOrange), 14 + angle.width(bold(16)), 88, bold(16), degree);
    }
  }
  const U32 system = fetch_u32_or(FOURCC("SUDS"), 0);
  // The diameter follows "SUDS", not the depth unit of the range readout, so the two can differ:
  // values 2 and 32 mean feet here, anything else metres.
  const bool feet = system == 2 || system == 32;
  const double diameter = T_N_HISTORY_dFlasherCoverage(c.u32Angle, s_fCurrentDepth, feet ? TRUE : FALSE);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%.0f", diameter);
  const Text value(digits), unit(feet ? "ft" : "m");
  if (full) {
    const S32 vw = value.width(bold(21));
    const S32 x = 18 + (89 - vw - unit.width(bold(17))) / 2;
    put(b, entry(kEntryOrange), x, 136, bold(21), value);
    put(b, entry(kEntryOrange), x + vw, 136, bold(17), unit);
  } else {
    put(b, entry(kEntryOrange), 45, 34, bold(19), value);
    put(b, entry(kEntryOrange), 45 + value.width(bold(19)), 34, bold(14), unit);
  }
}

void frequency(BITMAP* b, bool full) {
  char text[100];
  T_N_HISTORY_vGet2DFreqencyString(text, s_ChirpInfo.u32ChirpType, FALSE);
  const Raw value{text};
  const Text unit(phrase(Freq_kHz));
  const FONT_DEF* f = full ? regular(14) : bold(9);
  const S32 x = full ? 26 : 14;
  const S32 y = full ? 25 : 17;
  put(b, entry(kEntryWhite), x, y, f, value);
  put(b, entry(kEntryOrange), x + value.width(f) + 2, y, f, unit);
}

void depth(BITMAP* b, bool full, U32 depthUnit) {
  const float d = s_fCurrentDepth;
  // The negated test also catches NaN, besides 0 and negative depths. Such a reading is drawn only
  // while the blink state is on, so it flashes instead of standing like a real depth.
  if (!(d > 0.0f) && T_INFO_bBlinkState() == FALSE) return;
  char value[64] = {};
  T_INFO_vFormatDepth(static_cast<double>(d), depth_unit(depthUnit), value, FALSE);
  char integer[64] = {};
  char* tenths = nullptr;
  if (T_INFO_pSplitTenths(value, integer, &tenths, FALSE) == FALSE) {
    // When the text cannot be split, all of it is drawn in the large font and the tenths are left
    // out.
    std::memcpy(integer, value, sizeof integer);
    tenths = nullptr;
  }
  const Raw whole{integer};
  const Raw part{tenths != nullptr ? tenths : ""};
  const S32 iw = whole.width(bold(62));
  const S32 tw = tenths != nullptr ? part.width(bold(38)) : 0;
  // Integer and tenths are centred without the unit, so a change of unit text does not shift the
  // digits. Widths of 90 and 30 in the full view give x = 340 and the unit at 462.
  const S32 x = (full ? 400 : 248) - (iw + tw) / 2;
  put(b, entry(kEntryWhite), x, 217, bold(62), whole);
  if (tenths != nullptr) put(b, entry(kEntryWhite), x + iw, 217, bold(38), part);
  const Text unit(unit_text(depthUnit));
  put(b, entry(kEntryOrange), x + iw + tw + 2, 217, bold(17), unit);
}

void draw_clock(BITMAP* b, bool full) {
  U32 seconds = 0;
  if (!fetch_u32(FOURCC("IDTM"), &seconds)) return;
  char time[32], ampm[16], date[32];
  // A time of 0 leaves the three buffers unfilled, so nothing may be drawn from them.
  if (!T_N_HISTORY_bFlasherClockTexts(seconds, time, ampm, date, 32)) return;
  const Text t(time), d(date), m(ampm);
  const FONT_DEF* tf = full ? bold(32) : bold(21);
  const S32 tx = full ? 25 : 16;
  put(b, entry(kEntryWhite), tx, full ? 432 : 445, tf, t);
  put(b, entry(kEntryWhite), full ? 27 : 15, full ? 410 : 427, full ? regular(16) : regular(14), d);
  if (ampm[0] != 0) {
    put(b, entry(kEntryOrange), tx + t.width(tf) + 3, full ? 444 : 450, full ? regular(17) : regular(14), m);
  }
}

}  // namespace

U32 T_N_HISTORY_u32FlasherBatteryIcon(U32 u32Percent) {
  if (u32Percent == 0) return 0;
  // Up to 20% the icons advance in steps of 5, rounded up: 1 gives 1 and 20 gives 4. Then steps of
  // 10 follow: 21 gives 20 / 10 + 3 = 5 and 90 gives 11. Icon 0 is kept for exactly 0%, and 91 and
  // above give 12.
  if (u32Percent <= 20) return (u32Percent + 4) / 5;
  if (u32Percent <= 90) return (u32Percent - 1) / 10 + 3;
  return 12;
}

FLASHER_CONE T_N_HISTORY_sFlasherCone(U32 u32Transducer, U32 u32Rejection, U32 u32ConeSelection, U32 u32BeamSelection,
                                      BOOLEAN bHalf) {
  const ICON* wideIcon = bHalf ? &Ice_Flasher_Half_Cone_Angle_Wide : &Ice_Flasher_Cone_Angle_Wide;
  const ICON* narrowIcon = bHalf ? &Ice_Flasher_Half_Cone_Angle_Narrow : &Ice_Flasher_Cone_Angle_Narrow;
  const ICON* dualIcon = bHalf ? &Ice_Flasher_Half_Cone_Angle_Dual : &Ice_Flasher_Cone_Angle_Dual;
  if (u32Transducer == kIceChirpTransducer) {
    // A rejection level fixes the cone by itself: even levels up to 6 are wide, odd ones narrow,
    // higher ones have none. The cone selection counts only while rejection is 0.
    if (u32Rejection != 0) {
      if (u32Rejection == 2 || u32Rejection == 4 || u32Rejection == 6) return {21, wideIcon};
      if (u32Rejection == 1 || u32Rejection == 3 || u32Rejection == 5) return {17, narrowIcon};
      return {0, nullptr};
    }
    return u32ConeSelection == 2 ? FLASHER_CONE{15, narrowIcon} : FLASHER_CONE{21, wideIcon};
  }
  if (u32Transducer != 1 && u32Transducer != 4) return {0, nullptr};
  // Selections 0 and 5 share the wide angle, 60 or 74 degrees by transducer, and differ only in
  // the icon. Any other selection shows the 20 degree cone.
  if (u32BeamSelection == 0 || u32BeamSelection == 5) {
    return {u32Transducer == 1 ? 60u : 74u, u32BeamSelection == 5 ? dualIcon : wideIcon};
  }
  return {20, narrowIcon};
}

double T_N_HISTORY_dFlasherCoverage(U32 u32Angle, float fDepthMetres, BOOLEAN bFeet) {
  // Half the angle in radians, because the cone's radius at a depth is depth x tan(angle / 2). 60
  // degrees at 10 m cover 2 x 10 x 0.5774 = 11.5 m, which the dashboard rounds to 12.
  const double half = static_cast<double>(u32Angle) / 2.0 * 3.14159265358979323846 / 180.0;
  const double diameter = 2.0 * static_cast<double>(fDepthMetres) * std::tan(half);
  return bFeet ? dConvertFromInternal(diameter, D_DEPTH, U_FEET) : diameter;
}

BOOLEAN T_N_HISTORY_bFlasherClockTexts(U32 u32Seconds, char* pTime, char* pAmPm, char* pDate, U32 u32Size) {
  if (u32Seconds == 0 || pTime == nullptr || pAmPm == nullptr || pDate == nullptr || u32Size == 0) return FALSE;
  // Signed and 64 bits wide, so that a negative zone can be added without wrapping.
  S64 local = u32Seconds;
  S32 zone = 0;
  U32 dst = 0;
  // Both settings must be readable, otherwise the time stays unshifted. "SLTZ" counts minutes:
  // -300 with daylight saving adds -18000 + 3600 seconds, so 20:15 becomes 16:15.
  if (H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr) != FALSE &&
      H_DATABASE_bFetchU32(FOURCC("SDST"), &dst, nullptr, nullptr) != FALSE) {
    local += static_cast<S64>(zone) * 60 + (dst != 0 ? 3600 : 0);
  }
  const time_t t = static_cast<time_t>(local);
  struct tm c {};
  gmtime_r(&t, &c);
  const U32 format = fetch_u32_or(FOURCC("SITF"), 0);
  pAmPm[0] = 0;
  if (format == 4) {
    std::snprintf(pTime, u32Size, "%02d:%02d", c.tm_hour, c.tm_min);
  } else {
    // Hours 0 and 12 both print as 12, and 16 prints as 4. Only format 3 adds AM or PM; other
    // values except 4 give the 12-hour time with an empty suffix.
    const int hour = c.tm_hour % 12 == 0 ? 12 : c.tm_hour % 12;
    std::snprintf(pTime, u32Size, "%d:%02d", hour, c.tm_min);
    if (format == 3) std::snprintf(pAmPm, u32Size, "%s", phrase(c.tm_hour < 12 ? AM_Caps : PM_Caps));
  }
  // tm_year counts from 1900 and tm_mon from 0, so the year 2000 prints as 00 and the month needs
  // one added.
  const int y2 = c.tm_year - 100;
  const int month = c.tm_mon + 1;
  switch (fetch_u32_or(FOURCC("SIDF"), 0)) {
    case 1:
      std::snprintf(pDate, u32Size, "%02d.%02d.%02d", c.tm_mday, month, y2);
      break;
    case 2:
      std::snprintf(pDate, u32Size, "%02d.%02d.%02d", y2, month, c.tm_mday);
      break;
    default:
      std::snprintf(pDate, u32Size, "%02d/%02d/%02d", month, c.tm_mday, y2);
      break;
  }
  return TRUE;
}

const ICON* T_N_HISTORY_pFlasherGainIcon(U32 u32Gain) {
  // The list is filled on the first call of this function, so it has to come before the lookup.
  T_N_HISTORY_vMakeFlasherIcons();
  return s_pGainIconList[std::clamp<U32>(u32Gain, 1, 20) - 1];
}

const ICON* T_N_HISTORY_pFlasherPaletteIcon(U32 u32Palette) {
  T_N_HISTORY_vMakeFlasherIcons();
  return s_pPaletteIconList[(u32Palette >= 1 && u32Palette <= 22) ? u32Palette - 1 : 0];
}

void T_N_HISTORY_vDrawFlasherDashboard(BITMAP* pBitmap, BOOLEAN bFull, U32 u32Upper, U32 u32Lower, U32 u32DepthUnit,
                                       U32 u32Transducer) {
  if (pBitmap == nullptr) return;
  T_N_HISTORY_vMakeFlasherIcons();
  const bool full = bFull != FALSE;
  // Two elements depend on this: cone replaces its caption and angle with an icon, and the
  // frequency is not drawn.
  const bool irOn = u32Transducer == kIceChirpTransducer && s_eInterferenceRejection != 0;
  range(pBitmap, full, u32Upper, u32Lower, u32DepthUnit);
  battery(pBitmap, full);
  if (u32Transducer == kIceChirpTransducer) rejection(pBitmap, full, s_eInterferenceRejection);
  // A missing gain or palette setting counts as 1, the first icon of its list.
  icon(pBitmap, T_N_HISTORY_pFlasherGainIcon(fetch_u32_or(FOURCC("SSS2"), 1)), full ? 358 : 206, 156);
  icon(pBitmap, T_N_HISTORY_pFlasherPaletteIcon(fetch_u32_or(FOURCC("SSPL"), 1)), full ? 310 : 158, 205);
  cone(pBitmap, full, u32Transducer, irOn);
  if (!irOn) frequency(pBitmap, full);
  depth(pBitmap, full, u32DepthUnit);
  draw_clock(pBitmap, full);
}
