// The navigation manager window's calls into the chart task's pop-up chart,
// which draws the small chart of the manager's preview panel.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NAVMANAGER_defaultHooks() and restore the
// defaults (NAVMANAGER_vSetHooks(nullptr)) when they end.
#pragma once

#include "graphics/g_bmp.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// The operations of the track editors that the edit layer's key maps call
// (the editors' own names in the comments).
enum NAV_EDIT_EDITOR_OP : U32 {
  NAV_EDIT_OP_NONE = 0,
  // Track editor and the two track appearance dialogs.
  NAV_EDIT_OP_ET_SAVE,                 // T_NAV_vETSave
  NAV_EDIT_OP_ECT_SAVE,                // T_NAV_vECTSave
  NAV_EDIT_OP_EDT_SAVE,                // T_NAV_vEDTSave
  NAV_EDIT_OP_ET_CANCEL,               // T_NAV_vETCancel
  NAV_EDIT_OP_ET_NAME_UP,              // T_NAV_vETNameUp
  NAV_EDIT_OP_ET_NAME_RIGHT,           // T_NAV_vETNameRight
  NAV_EDIT_OP_ET_NAME_DOWN,            // T_NAV_vETNameDown
  NAV_EDIT_OP_ET_NAME_LEFT,            // T_NAV_vETNameLeft
  NAV_EDIT_OP_ET_VISIBILITY_UP,        // T_NAV_vETVisibilityUp
  NAV_EDIT_OP_ET_VISIBILITY_DOWN,      // T_NAV_vETVisibilityDown
  NAV_EDIT_OP_ET_STYLE_UP,             // T_NAV_vETStyleUp
  NAV_EDIT_OP_ET_STYLE_DOWN,           // T_NAV_vETStyleDown
  NAV_EDIT_OP_ET_COLOR_UP,             // T_NAV_vETColorUp
  NAV_EDIT_OP_ET_COLOR_DOWN,           // T_NAV_vETColorDown
  NAV_EDIT_OP_EDT_VISIBILITY_UP,       // T_NAV_vEDTVisibilityUp
  NAV_EDIT_OP_EDT_VISIBILITY_DOWN,     // T_NAV_vEDTVisibilityDown
  NAV_EDIT_OP_EDT_COLOR_UP,            // T_NAV_vEDTColorUp
  NAV_EDIT_OP_EDT_COLOR_DOWN,          // T_NAV_vEDTColorDown
  NAV_EDIT_OP_COUNT,
};

struct NAVMANAGER_HOOKS {
  // T_CHART_vEnableChartInPopupWindow: the preview chart on (the manager
  // opens) or off (it closes). Default: nothing (no pop-up chart exists).
  void (*T_CHART_vEnableChartInPopupWindow)(BOOLEAN bEnable);
  // T_CHART_vDrawChartInPopupWindow: the pop-up chart around the centre
  // (Mercator metres) at the level "INCN", with the 0xFFFF-terminated items
  // and the boat, inside psWindow->drawWindow. Default: the rectangle
  // filled with colour entry 100, as when no chart can be drawn.
  void (*T_CHART_vDrawChartInPopupWindow)(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow, POINT* pCentre,
                                          U16* pu16ItemsToShow);

  // ---- The edit layer's track editors ----
  // One operation of an editor on its record (with RES_NAV_EDIT held).
  // Default: nothing done, FALSE (no editor is built, and nothing opens one).
  BOOLEAN (*editorOperation)(NAV_EDIT_EDITOR_OP eOp);
  // The renderer of an editor state (2, 3 or 4) with RES_NAV_EDIT
  // held. Default: nothing drawn.
  void (*editorRender)(U32 u32State, BITMAP* pBitmap);

  // ---- The chart sources' lake lists (the edit layer's lake lists) ----
  // List type 0 is the lake-chart card's list, 1 the fishing-data list. The
  // chart source takes its own lock (RES_CHART_GENERIC) in each call.
  // U_CHART_GENERIC_nLakeListGetNumberOfRecords: the records of the list.
  // Default: 0 (no list loaded).
  U32 (*U_CHART_GENERIC_nLakeListGetNumberOfRecords)(U32 u32Type);
  // U_CHART_GENERIC_bLakeListIsRecordValid. Default: FALSE (no records).
  BOOLEAN (*U_CHART_GENERIC_bLakeListIsRecordValid)(U32 nIndex, U32 u32Type);
  // U_CHART_GENERIC_pcLakeListGetName: the record's name, null out of
  // range. Default: null (no records).
  const char* (*U_CHART_GENERIC_pcLakeListGetName)(U32 nIndex, U32 u32Type);
  // U_CHART_GENERIC_bLakeListIsHiDef: the lake-chart record is a
  // high-definition lake. Default: FALSE.
  BOOLEAN (*U_CHART_GENERIC_bLakeListIsHiDef)(U32 nIndex);
  // U_CHART_GENERIC_pcLakeListGetInfo1 / ..Info2: the county and acreage
  // lines of a lake-chart record, never null. Default: "" (no records).
  const char* (*U_CHART_GENERIC_pcLakeListGetInfo1)(U32 nIndex);
  const char* (*U_CHART_GENERIC_pcLakeListGetInfo2)(U32 nIndex);
  // U_CHART_GENERIC_dLakeListGetLatitude / ..Longitude: degrees of a
  // lake-chart record. Default: 0.0 (no records).
  double (*U_CHART_GENERIC_dLakeListGetLatitude)(U32 nIndex);
  double (*U_CHART_GENERIC_dLakeListGetLongitude)(U32 nIndex);
  // U_CHART_GENERIC_s32LakeListGetChartScale: the chart scale step that
  // fits the lake. Default: 0 (no records).
  S32 (*U_CHART_GENERIC_s32LakeListGetChartScale)(U32 nIndex);
};

const NAVMANAGER_HOOKS& NAVMANAGER_hooks();
void NAVMANAGER_vSetHooks(const NAVMANAGER_HOOKS* pHooks);
const NAVMANAGER_HOOKS& NAVMANAGER_defaultHooks();
