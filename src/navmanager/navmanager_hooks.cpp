#include "navmanager/navmanager_hooks.h"

#include <atomic>

#include "graphics/g_box.h"
#include "graphics/g_color.h"

namespace {

void no_popup_chart(BOOLEAN) {}

// No chart to draw: the preview rectangle in entry 100.
void fill_preview(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow, POINT*, U16*) {
  if (pBitmap == nullptr || psWindow == nullptr || gCOLOR_pcolColorTable == nullptr) return;
  const WINDOW_LOCATION& w = psWindow->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const POINT anchor{w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[100], &anchor, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

BOOLEAN no_editor_operation(NAV_EDIT_EDITOR_OP) { return FALSE; }
BOOLEAN no_route_editor_key(MSG_KEY_CHANGE*) { return FALSE; }
void no_editor_drawing(U32, BITMAP*) {}

const NAVMANAGER_HOOKS kDefaults = {
    .T_CHART_vEnableChartInPopupWindow = no_popup_chart,
    .T_CHART_vDrawChartInPopupWindow = fill_preview,
    .editorOperation = no_editor_operation,
    .editRouteHandleKeys = no_route_editor_key,
    .editorRender = no_editor_drawing,
};

std::atomic<const NAVMANAGER_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const NAVMANAGER_HOOKS& NAVMANAGER_hooks() { return *s_hooks.load(); }
void NAVMANAGER_vSetHooks(const NAVMANAGER_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const NAVMANAGER_HOOKS& NAVMANAGER_defaultHooks() { return kDefaults; }
