/*
 * Holds the table of function pointers through which the navigation manager reaches the chart, the
 * track editors and the lake lists. An atomic pointer selects the active table and starts at a
 * constant table of defaults, so a call through it works before anything is installed. Installing
 * stores only the pointer, so the caller's table must outlive its use.
 */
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
  // The clip bounds are inclusive, so left 10 and right 19 give a width of 10. Reversed bounds are
  // turned away because the negative size would become a huge unsigned one.
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const POINT anchor{w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[100], &anchor, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

BOOLEAN no_editor_operation(NAV_EDIT_EDITOR_OP) { return FALSE; }
void no_editor_drawing(U32, BITMAP*) {}
// No lake lists: no records, nothing named.
U32 no_lake_records(U32) { return 0; }
BOOLEAN no_lake_record(U32, U32) { return FALSE; }
const char* no_lake_name(U32, U32) { return nullptr; }
BOOLEAN not_hi_def(U32) { return FALSE; }
const char* no_lake_info(U32) { return ""; }
double no_lake_degrees(U32) { return 0.0; }
S32 no_lake_scale(U32) { return 0; }

// An entry left out here would be a null pointer, and callers going through the table would jump
// to it.
const NAVMANAGER_HOOKS kDefaults = {
    .T_CHART_vEnableChartInPopupWindow = no_popup_chart,
    .T_CHART_vDrawChartInPopupWindow = fill_preview,
    .editorOperation = no_editor_operation,
    .editorRender = no_editor_drawing,
    .U_CHART_GENERIC_nLakeListGetNumberOfRecords = no_lake_records,
    .U_CHART_GENERIC_bLakeListIsRecordValid = no_lake_record,
    .U_CHART_GENERIC_pcLakeListGetName = no_lake_name,
    .U_CHART_GENERIC_bLakeListIsHiDef = not_hi_def,
    .U_CHART_GENERIC_pcLakeListGetInfo1 = no_lake_info,
    .U_CHART_GENERIC_pcLakeListGetInfo2 = no_lake_info,
    .U_CHART_GENERIC_dLakeListGetLatitude = no_lake_degrees,
    .U_CHART_GENERIC_dLakeListGetLongitude = no_lake_degrees,
    .U_CHART_GENERIC_s32LakeListGetChartScale = no_lake_scale,
};

std::atomic<const NAVMANAGER_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const NAVMANAGER_HOOKS& NAVMANAGER_hooks() { return *s_hooks.load(); }
// Null selects the defaults, so the pointer that NAVMANAGER_hooks dereferences is never null.
void NAVMANAGER_vSetHooks(const NAVMANAGER_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const NAVMANAGER_HOOKS& NAVMANAGER_defaultHooks() { return kDefaults; }
