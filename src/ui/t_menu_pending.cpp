// Stand-ins for the text engine while it is not part of this tree: no font
// is loaded, so every text measures 0 pixels and every font is 0 high. The
// menu widths that depend on text are only right once the engine joins.
#include "ui/t_menu_pending.h"

const FONT_DEF* const myriad_pro_size17_font_def_ptr = nullptr;
const FONT_DEF* const myriad_pro_bold_size17_font_def_ptr = nullptr;
const FONT_DEF* const myriad_pro_bold_size14_font_def_ptr = nullptr;
const FONT_DEF* const arialuni_size17_font_def_ptr = nullptr;
const FONT_DEF* const arialuni_size14_font_def_ptr = nullptr;

U32 G_STRING_u32GetWidth(const FONT_DEF*, const BYTE*) { return 0; }
U32 G_FONTS_u32GetHeight(const FONT_DEF*) { return 0; }
BOOLEAN U_WSTRING_bIsUnicodeLanguage() { return FALSE; }
