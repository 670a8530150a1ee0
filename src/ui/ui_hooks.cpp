#include "ui/ui_hooks.h"

#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"

namespace {

U32 no_x_origin() { return 0; }
BOOLEAN no_instrument_view(LAYER_ID) { return FALSE; }
void nothing() {}
BOOLEAN no_selector(LANGUAGE_TEXTS, LANGUAGE_TEXTS, U32, FOURCHARID, U32, const LANGUAGE_TEXTS*,
                    const U32*, U32) {
  return FALSE;
}
BOOLEAN no_unregister_main(LANGUAGE_TEXTS, LANGUAGE_TEXTS) { return FALSE; }
BOOLEAN no_action(LANGUAGE_TEXTS, LANGUAGE_TEXTS, U32, void (*)(), BOOLEAN, U32) { return FALSE; }
BOOLEAN no_express_menu(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN no_pane_selector(LAYER_ID, SPLIT_WINDOW_TYPE, BOOLEAN) { return FALSE; }
BOOLEAN no_slider(LAYER_ID, SPLIT_WINDOW_TYPE, FOURCHARID, BOOLEAN) { return FALSE; }
BOOLEAN no_unregister_hot(LANGUAGE_TEXTS, LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
void no_hot_menu(U32) {}
U32 no_hot_menu_view() { return 0; }
void no_view_registration(U32, BOOLEAN) {}
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void no_icon(BITMAP*, const POINT*) {}
U32 no_icon_width() { return 0; }
void no_dialog(BITMAP*, const char*) {}

constexpr UI_HOOKS kDefaults = {
    no_x_origin,       no_instrument_view, nothing,           no_selector,       no_unregister_main,
    no_action,         no_express_menu,    no_pane_selector,  no_slider,         no_unregister_hot,
    no_hot_menu,       no_hot_menu_view,   nothing,           nothing,           no_view_registration,
    bad_click,         nothing,            no_icon,           no_icon_width,     no_dialog,
    nothing,
};

}  // namespace

UI_HOOKS g_UI_hooks = kDefaults;

void UI_vResetHooks() { g_UI_hooks = kDefaults; }
