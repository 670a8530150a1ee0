#include "ui/ui_hooks.h"

#include "graphics/g_fonts.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/u_wstring.h"
#include "runtime/lsvc_gen.h"
#include "ui/u_dialog.h"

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
void centred_dialog17(BITMAP* pBitmap, const char* pcText) {
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, pcText, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
BOOLEAN item_non_zero(FOURCHARID fcid) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(fcid, &value, &valid, nullptr) != FALSE && valid != FALSE && value != 0 ? TRUE : FALSE;
}
BOOLEAN no_birds_eye_view(LAYER_ID) { return FALSE; }
U32 no_chart_number() { return 0; }

constexpr UI_HOOKS kDefaults = {
    no_x_origin,       no_instrument_view, nothing,           no_selector,       no_unregister_main,
    no_action,         no_express_menu,    no_pane_selector,  no_slider,         no_unregister_hot,
    no_hot_menu,       no_hot_menu_view,   nothing,           nothing,           no_view_registration,
    bad_click,         nothing,            centred_dialog17,  item_non_zero,     no_birds_eye_view,
    no_chart_number,   no_chart_number,    nothing,
};

}  // namespace

UI_HOOKS g_UI_hooks = kDefaults;

void UI_vResetHooks() { g_UI_hooks = kDefaults; }
