#include "ui/ui_hooks.h"

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/l_sema.h"
#include "runtime/u_wstring.h"
#include "runtime/lsvc_gen.h"

namespace {

U32 no_x_origin() { return 0; }
BOOLEAN no_instrument_view(LAYER_ID) { return FALSE; }
void nothing() {}
BOOLEAN no_selector(const ARRAY_OF_STRING_PTRS*, const ARRAY_OF_STRING_PTRS*, U32, FOURCHARID, U32,
                    const ARRAY_OF_STRING_PTRS* const*, const U32*, U32) {
  return FALSE;
}
BOOLEAN no_unregister_main(const ARRAY_OF_STRING_PTRS*, const ARRAY_OF_STRING_PTRS*) { return FALSE; }
BOOLEAN no_action(const ARRAY_OF_STRING_PTRS*, const ARRAY_OF_STRING_PTRS*, U32, void (*)(), BOOLEAN, U32) { return FALSE; }
BOOLEAN no_express_menu(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN no_pane_selector(LAYER_ID, SPLIT_WINDOW_TYPE, BOOLEAN) { return FALSE; }
BOOLEAN no_slider(LAYER_ID, SPLIT_WINDOW_TYPE, FOURCHARID, BOOLEAN) { return FALSE; }
BOOLEAN no_unregister_hot(const ARRAY_OF_STRING_PTRS*, LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
void no_hot_menu(U32) {}
U32 no_hot_menu_view() { return 0; }
void no_view_registration(U32, BOOLEAN) {}
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
// The plain stand-in of the dialog toolkit (see the header).
void plain_dialog(BITMAP* pBitmap, const char* pcText) {
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const auto* text = reinterpret_cast<const BYTE*>(pcText);
  const S32 width = static_cast<S32>(G_STRING_u32GetWidth(font, text));
  const S32 height = static_cast<S32>(G_STRING_u32GetHeight(font));
  const S32 left = static_cast<S32>(g_UI_hooks.T_INFO_u32XOrigin());
  const S32 centre = (left + SCREEN_PIXELS_WIDE) / 2;
  const S32 boxWidth = width + 40;
  const S32 boxHeight = height + 30;
  const POINT box{centre - boxWidth / 2, (SCREEN_PIXELS_HIGH - boxHeight) / 2};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[237], &box, static_cast<U32>(boxWidth),
                    static_cast<U32>(boxHeight));
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[32], &box, static_cast<U32>(boxWidth), static_cast<U32>(boxHeight));
  // The anchor is the left end of the baseline, a third of the line up.
  POINT anchor{centre - width / 2, box.y + 15 + height / 3};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[35], &anchor, font, text);
}

constexpr UI_HOOKS kDefaults = {
    no_x_origin,       no_instrument_view, nothing,           no_selector,       no_unregister_main,
    no_action,         no_express_menu,    no_pane_selector,  no_slider,         no_unregister_hot,
    no_hot_menu,       no_hot_menu_view,   nothing,           nothing,           no_view_registration,
    bad_click,         nothing,            plain_dialog,      nothing,
};

}  // namespace

UI_HOOKS g_UI_hooks = kDefaults;

void UI_vResetHooks() { g_UI_hooks = kDefaults; }
