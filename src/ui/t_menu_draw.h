// Drawing helpers shared by the menu layers and the menu controls: colours by
// colour-table entry, outlines, fills and lines by their lower-left corner
// (y up, 800 x 480 screen), icons, and texts in the menu faces with the
// wide-text substitution (every text uses the Unicode face of the same size
// while the current language is a wide one).
#pragma once

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "runtime/u_wstring.h"
#include "ui/u_menu_msg.h"

namespace menu_draw {

inline COLOR col(U32 entry) { return gCOLOR_pcolColorTable[entry & 0xFF]; }

inline void outline(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDraw(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

inline void fill(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDrawFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

inline void line(BITMAP* b, U32 entry, S32 x1, S32 y1, S32 x2, S32 y2) {
  POINT from{x1, y1};
  POINT to{x2, y2};
  G_LINE_vDraw(b, col(entry), &from, &to);
}

inline void icon(BITMAP* b, const ICON* pIcon, S32 x, S32 y) {
  if (pIcon == nullptr) return;
  const POINT at{x, y};
  G_ICON_vPut(b, pIcon, &at);
}

inline S32 iw(const ICON* pIcon) { return static_cast<S32>(G_ICON_u32GetWidth(pIcon)); }
inline S32 ih(const ICON* pIcon) { return static_cast<S32>(G_ICON_u32GetHeight(pIcon)); }

inline bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// The face of a size, regular or bold, or the Unicode face of that size in a
// wide-text language. The regular face has no size 9: its bold form is used.
const FONT_DEF* font(U32 size, bool bold);
inline const FONT_DEF* regular17() { return font(17, false); }
inline const FONT_DEF* bold17() { return font(17, true); }
inline const FONT_DEF* bold14() { return font(14, true); }

inline S32 text_width(const FONT_DEF* f, const char* text) {
  return text != nullptr ? static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text))) : 0;
}
inline void text(BITMAP* b, U32 entry, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  if (s == nullptr) return;
  POINT at{x, y};
  G_STRING_vPut(b, col(entry), &at, f, reinterpret_cast<const BYTE*>(s));
}

// A title's text for drawing: the text of the current language, or the
// English one, widened in the wide-text languages (buffer of the caller, at
// least TITLE_BUFFER bytes).
inline constexpr U32 TITLE_BUFFER = 256;
const char* title(MENU_TITLE pTitle, char* buffer);

// A narrow text copied and widened in the wide-text languages.
const char* widened(const char* narrow, char* buffer);

}  // namespace menu_draw
