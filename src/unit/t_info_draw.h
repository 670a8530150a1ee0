// Small drawing and reading helpers shared by the instrument layers
// (t_info_overlay, t_info_layers, t_info_cursor, t_info_compass): texts by
// nominal size in the language's form (reported to the test probe), lines
// and fills by colour-table entry, and the database reads they all make.
#pragma once

#include <cstdio>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "unit/t_info.h"
#include "ui/ui_hooks.h"
#include "unit/t_info_layers.h"

namespace t_info_draw {

// Texts built here: at most 40 characters, wide in the Unicode languages.
inline constexpr U32 kTextBytes = 2 * 40 + 2;

inline COLOR entry(U32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n & 0xFF] : 0; }
inline bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
inline U32 lang() { return nCurrentLanguage(); }

// An ASCII text in the language's form.
inline void to_lang(char* dest, const char* ascii) {
  if (wide()) {
    U_WSTRING_vAscii2Unicode(dest, ascii, 0, TRUE);
  } else {
    std::snprintf(dest, kTextBytes, "%s", ascii);
  }
}

inline const char* phrase(const ARRAY_OF_STRING_PTRS& p) {
  const U32 n = lang();
  return p[n < LANGUAGE_COUNT ? n : 0];
}

// The text's width in the bold font of a size (0 for a null text).
U32 width(const char* text, U32 size);
// Draws a text (the language's form) in the bold font of a size and moves
// the anchor's x to its end; with an outline colour the text is outlined.
void text(BITMAP* b, const char* txt, U32 size, POINT* at, COLOR color);
void text_outlined(BITMAP* b, const char* txt, U32 size, POINT* at, COLOR color, COLOR outline);

// Filled rectangle of an entry (nothing for an empty one).
inline void fill(BITMAP* b, U32 colorEntry, S32 x, S32 y, S32 w, S32 h) {
  if (b == nullptr || w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDrawFilled(b, entry(colorEntry), &at, static_cast<U32>(w), static_cast<U32>(h));
}
inline void put_icon(BITMAP* b, const ICON* icon, S32 x, S32 y) {
  if (b == nullptr || icon == nullptr) return;
  POINT at{x, y};
  G_ICON_vPut(b, icon, &at);
}

// Database reads.
inline bool u32_valid(FOURCHARID id, U32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, v, &valid, nullptr) != FALSE && valid != FALSE;
}
inline bool nonzero_valid(FOURCHARID id) {
  U32 v = 0;
  return u32_valid(id, &v) && v != 0;
}
inline bool float_valid(FOURCHARID id, float* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(id, v, &valid, nullptr) != FALSE && valid != FALSE;
}
inline bool navigating() { return nonzero_valid(FOURCC("INIP")); }
inline LAYER_ID current_view() {
  S32 v = 0;
  H_DATABASE_bFetchS32(FOURCC("CVEW"), &v, nullptr, nullptr);
  return static_cast<LAYER_ID>(v);
}
inline U32 setting(FOURCHARID id, U32 fallback) {
  U32 v = fallback;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE ? v : fallback;
}
inline bool ice_mode() { return setting(FOURCC("SICE"), 0) != 0; }

template <size_t N>
bool among(S32 v, const S32 (&list)[N]) {
  for (S32 x : list) {
    if (x == v) return true;
  }
  return false;
}

// The chart views in which the overlay stacks may be drawn.
inline constexpr S32 kChartViews[] = {40, 41, 42, 44, 45, 46, 47, 48, 50, 51, 57, 58, 73, 76, 160};

}  // namespace t_info_draw
