// The frequency label at the lower left of the 2D views: which frequencies
// (or CHIRP bands) the picture shows, on a translucent box, or the
// interference-rejection icon of the ice transducer. "CCLO" tells the
// readouts whether a label is on the screen.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "runtime/l_utils.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "sonarview/t_n_history_view.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/t_view_capture.h"
#include "ui/ui_hooks.h"

// Composes and draws the frequency label and publishes whether it is visible. The draw function
// refreshes this flag from the database, then puts up either the rejection icon or a text from
// T_N_HISTORY_vGet2DFreqencyString, which wraps build and widens the result for Unicode languages.
// build chooses between CHIRP bands and single frequencies, and between live and playback rules.
// It can itself set "CCLO" to FALSE, so fetching the text alone may change what the readouts see.
std::atomic<BOOLEAN> s_bFrequencyLabelOn{TRUE};

namespace {

// Transducers shown with a 50 kHz low beam, and the ice transducers.
constexpr U32 kFiftyKilohertz[] = {4, 5, 8, 18, 19, 22, 25};
constexpr U32 kIce[] = {27, 28, 29, 30, 31, 33, 34, 35, 36, 37};
constexpr U32 k455Transducer = 15;
constexpr U32 kIceChirpTransducer = 27;
// A caller passing this type gets the plain frequencies even while CHIRP is on.
constexpr U32 kNoChirp = 10;

template <size_t N>
bool among(U32 v, const U32 (&list)[N]) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

U32 fetch_u32(FOURCHARID id, U32 absent) {
  U32 v = absent;
  if (H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) == FALSE) return absent;
  return v;
}

bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

void publish_label(BOOLEAN bShown) { H_DATABASE_bUpdateValueU32(FOURCC("CCLO"), bShown, P_NORMAL); }

// The narrow text of a phrase in the current language (English when the
// language is a Unicode one: the whole label is widened afterwards).
const char* narrow(const ARRAY_OF_STRING_PTRS& phrase) {
  // The index is checked before the lookup, and a missing translation falls back to entry 0, then
  // to an empty string, so callers need no null check.
  const U32 language = nCurrentLanguage();
  const char* t = (!wide() && language < LANGUAGE_COUNT) ? phrase[language] : nullptr;
  if (t == nullptr) t = phrase[0];
  return t != nullptr ? t : "";
}

struct Band {
  U32 low, high;
};

// The text builder's result before widening; FALSE: nothing to show.
bool build(char* s, size_t size, U32 type, bool units) {
  s[0] = 0;
  const bool playback = fetch_u32(FOURCC("CCST"), 0) == STATE_PLAYBACK;
  const U32 transducer = fetch_u32(FOURCC("SSTS"), 0);
  const U32 select = fetch_u32(FOURCC("SSSV"), s_beamSelect);
  const ChirpInfo& c = s_ChirpInfo;
  const char* kHz = narrow(Freq_kHz);
  const auto unit = [&](char* p, size_t n) {
    if (units) std::snprintf(p, n, " %s", kHz);
  };
  if (c.bLocalChirpOn && type != kNoChirp) {
    if (playback) {
      static const ARRAY_OF_STRING_PTRS* const kNames[] = {&Low_Caps,         &Medium_Caps,      &High_Caps,
                                                           &Low_Medium_Caps,  &Low_High_Caps,    &Medium_High_Caps,
                                                           &High_455_Caps};
      // Types 11 to 17 index kNames directly, so its order must match the cases of the live switch
      // below: 14 is low and medium in both.
      if (type < 11 || type > 17) return false;
      std::snprintf(s, size, "%s", narrow(*kNames[type - 11]));
      return true;
    }
    const Band low{c.u32LowFreqLowLimit, c.u32LowFreqUpperLimit};
    const Band med{c.u32MedFreqLowLimit, c.u32MedFreqUpperLimit};
    const Band high{c.u32HighFreqLowLimit, c.u32HighFreqUpperLimit};
    const Band h455{c.u32High455FreqLowLimit, c.u32High455FreqUpperLimit};
    Band first{}, second{};
    bool two = false;
    switch (type) {
      case 11: first = low; break;
      case 12: first = med; break;
      case 13: first = high; break;
      case 17: first = h455; break;
      case 14: first = low, second = med, two = true; break;
      case 15: first = low, second = high, two = true; break;
      case 16: first = med, second = high, two = true; break;
      default: return false;
    }
    size_t n = static_cast<size_t>(std::snprintf(s, size, "%u-%u", first.low, first.high));
    unit(s + std::strlen(s), size - std::strlen(s));
    // The length is measured again because unit may have added text after the first band. Type 15
    // with bands 40-60 and 150-240 gives "40-60/150-240" when no units are asked for.
    if (two) {
      n = std::strlen(s);
      std::snprintf(s + n, size - n, "/%u-%u", second.low, second.high);
      unit(s + std::strlen(s), size - std::strlen(s));
    }
    return true;
  }
  const bool fifty = among(transducer, kFiftyKilohertz);
  const bool ice = among(transducer, kIce);
  // Used for live sonar alone; the playback branch shows 200 for the high beam whatever the
  // transducer.
  const U32 iceHigh = s_eConeAngleSelection == 1 ? 170 : 210;
  U32 a = 0, b = 0;
  if (!playback) {
    switch (select) {
      case 0: a = transducer == k455Transducer ? 455 : (fifty ? 50 : 83); break;
      case 1: a = ice ? iceHigh : 200; break;
      // Transducer 19 counts as 50 kHz when the low beam is shown alone, but as 83 in the dual
      // view: select 0 gives "50", select 5 gives "83/200".
      case 5: a = (fifty && transducer != 19) ? 50 : 83, b = ice ? iceHigh : 200; break;
      default: publish_label(FALSE); return false;
    }
  } else {
    switch (select) {
      case 0: a = fifty ? 50 : (transducer == k455Transducer ? 455 : 83); break;
      case 1: a = 200; break;
      case 3: a = 455; break;
      case 5: a = (fifty && transducer != 19) ? 50 : 83, b = 200; break;
      default: publish_label(FALSE); return false;
    }
  }
  // b stays 0 for a single beam, which selects the form without a slash.
  if (b != 0) {
    std::snprintf(s, size, "%u/%u", a, b);
  } else {
    std::snprintf(s, size, "%u", a);
  }
  unit(s + std::strlen(s), size - std::strlen(s));
  return true;
}

}  // namespace

void T_N_HISTORY_vGet2DFreqencyString(char* sFreq, U32 u32ChirpType, BOOLEAN bAddUnits) {
  if (sFreq == nullptr) return;
  // The widened text takes two bytes per character: the narrow one stays
  // within half of the 100 bytes the callers give.
  char text[48];
  if (!build(text, sizeof text, u32ChirpType, bAddUnits != FALSE)) text[0] = 0;
  // Clears the full 100 bytes, so the caller's buffer must be that large. This also supplies the
  // terminator, which the copy leaves out: 47 characters widen to 94 bytes and still have zeros
  // after them.
  std::memset(sFreq, 0, 100);
  std::memcpy(sFreq, text, std::strlen(text));
  if (wide()) U_WSTRING_vReplaceNarrowWithWide(sFreq);
}

void T_N_HISTORY_vDrawSonar2DFreqency(BITMAP* pBitmap, U32 u32x, U32 u32y, U32 u32xEnd, U32 u32ChirpType) {
  if (pBitmap == nullptr) return;
  s_bFrequencyLabelOn.store(fetch_u32(FOURCC("SCFB"), TRUE) != 0 ? TRUE : FALSE);
  if (!s_bFrequencyLabelOn.load() || T_N_HISTORY_bSimplifiedIceDisplay()) return;
  // Above the bars along the bottom edge (man overboard, the status banner).
  const U32 bar = T_VIEW_u32BottomBarsHeight();
  if (u32y < bar) u32y = bar;
  const POINT at{static_cast<S32>(u32x), static_cast<S32>(u32y)};
  if (s_bFlasherICEOn.load() && s_eInterferenceRejection != 0 &&
      fetch_u32(FOURCC("SSTS"), 0) == kIceChirpTransducer) {
    static const ICON* const kIcons[] = {&Ice_Flasher_CHIRP_Icon_2D_1, &Ice_Flasher_CHIRP_Icon_2D_2,
                                         &Ice_Flasher_CHIRP_Icon_2D_3, &Ice_Flasher_CHIRP_Icon_2D_4,
                                         &Ice_Flasher_CHIRP_Icon_2D_5, &Ice_Flasher_CHIRP_Icon_2D_6};
    const U32 r = s_eInterferenceRejection;
    // A level above 6 falls back to the first icon instead of reading past the array; 0 was
    // excluded above.
    G_ICON_vPut(pBitmap, kIcons[(r >= 1 && r <= 6) ? r - 1 : 0], &at);
    publish_label(TRUE);
    return;
  }
  char text[100];
  T_N_HISTORY_vGet2DFreqencyString(text, u32ChirpType, TRUE);
  // Nothing to show (an imaging beam selected): no empty box either.
  if (text[0] == 0 && text[1] == 0) {
    publish_label(FALSE);
    return;
  }
  const FONT_DEF* font = wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const auto* bytes = reinterpret_cast<const BYTE*>(text);
  const U32 tw = G_STRING_u32GetWidth(font, bytes);
  // A label that does not fit is dropped, not clipped: at x = 5 a text 60 wide needs u32xEnd to be
  // at least 75. The box is tw + 5 wide, which leaves 5 pixels free at its right.
  if (u32x + 10 + tw > u32xEnd) {
    publish_label(FALSE);
    return;
  }
  // Computed signed, so that a font with a large ascender gives a negative height and not a huge
  // unsigned one. In that case the box is left out and the text still drawn.
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(font)) + 4 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  if (h > 0) {
    G_BOX_vDrawFilledAlpha(pBitmap, VIEW_LABEL_BOX_COLOR, &at, tw + 5, static_cast<U32>(h),
                           UI_hooks().T_INFO_u8ConvertAlphaVector(VIEW_LABEL_ALPHA_VECTOR));
  }
  POINT textAt{at.x + 3, at.y + 3};
  // Without a colour table the text is drawn in colour 0, which avoids reading through a null
  // pointer.
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[VIEW_ENTRY_WHITE] : 0, &textAt,
                font, bytes);
  publish_label(TRUE);
}
