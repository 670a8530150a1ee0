// What the menus use of the view task's vocabulary, of the text engine and of
// the icon records while those modules are not part of this tree yet. Each
// declaration here has the name and shape of the module that will own it;
// when that module joins, its header replaces the matching block below.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// ---- View vocabulary (owned by ui/u_view.h) ----
enum LAYER_ID : S32 {
  UNKNOWN_VIEW = -3,
  NO_VIEW_PRIORITY = -2,
  USED_BY_ALL = -1,
  USED_BY_NONE = 0,
  EXPRESS_MENU_LAYER = 283,
  MAIN_MENU_LAYER = 284,
  SUB_MENU_LAYER = 285,
  TAB_MENU_LAYER = 292,
  QUICK_CONFIGURE_LAYER = 297,
  CONFIRM_MENU_LAYER = 309,
  DATETIME_MENU_LAYER = 351,
  VIRTUAL_DISPLAY_VIEW_LAYER = 352,
};

enum SPLIT_WINDOW_TYPE : S32 {
  UNKNOWN_SPLIT = -3,
  NO_SPLIT_WINDOW = -2,
  SPLIT_FULL_WINDOW = 1,
  SPLIT_LEFT_WINDOW = 2,
  SPLIT_RIGHT_WINDOW = 3,
  SPLIT_QUICK_WINDOW = 4,
};

// ---- Languages and phrase tables (owned by runtime/language.h) ----
inline constexpr U32 LANGUAGE_COUNT = 27;
typedef const char* const ARRAY_OF_STRING_PTRS[LANGUAGE_COUNT];

// ---- Pictures (owned by graphics/g_icon.h) ----
typedef struct tag_ICON ICON;

// ---- Fonts (owned by graphics/g_fonts.h) ----
typedef struct tag_FONT_DEF FONT_DEF;
extern const FONT_DEF* const myriad_pro_size17_font_def_ptr;
extern const FONT_DEF* const myriad_pro_bold_size17_font_def_ptr;
extern const FONT_DEF* const myriad_pro_bold_size14_font_def_ptr;
extern const FONT_DEF* const arialuni_size17_font_def_ptr;
extern const FONT_DEF* const arialuni_size14_font_def_ptr;
U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString);
U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont);

// ---- Wide texts (owned by runtime/u_wstring.h) ----
BOOLEAN U_WSTRING_bIsUnicodeLanguage();
