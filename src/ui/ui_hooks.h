// The calls the view, view-key and keyboard tasks make into subsystems that
// are not built yet: the readouts (info task), the navigation task, the menu
// task and its client calls, the views menu, the capture review, pictures,
// dialogs and fonts.
//
// Each call goes through one entry of g_UI_hooks. The default of each entry
// does the least its callers need and never pretends to more; the note on
// each says what the default does. The issue that builds a subsystem installs
// its own function in the entry (the readouts and the navigation task live
// above this area and cannot be called directly) and removes the note.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

struct UI_HOOKS {
  // ---- Readouts (info task) ----
  // T_INFO_u32XOrigin: the left edge of the drawing area right of the
  // data-box column. Default: 0 (no readouts are shown while the info task is
  // not built).
  U32 (*T_INFO_u32XOrigin)();

  // ---- Navigation task ----
  // T_NAV_bIsMyInstrumentView. Default: FALSE (no chart-instrument view exists).
  BOOLEAN (*T_NAV_bIsMyInstrumentView)(LAYER_ID layer);
  // T_NAV_vUnRegisterSnapshotPreviewLayer. Default: nothing (no preview exists).
  void (*T_NAV_vUnRegisterSnapshotPreviewLayer)();

  // ---- Menu task and its client calls ----
  // Each default answers as the client call does while the menu task has not
  // published its mailbox: FALSE, nothing sent.
  BOOLEAN (*U_MENU_bRegisterMainSelectorMenu)(const ARRAY_OF_STRING_PTRS* pTitle, const ARRAY_OF_STRING_PTRS* pTabTitle,
                                             U32 u32MenuPriority, FOURCHARID fcid, U32 u32Choices,
                                             const ARRAY_OF_STRING_PTRS* const* ppChoiceTitles, const U32* pu32Values,
                                             U32 u32UserLevel);
  BOOLEAN (*U_MENU_bUnregisterMainMenuItem)(const ARRAY_OF_STRING_PTRS* pTitle, const ARRAY_OF_STRING_PTRS* pTabTitle);
  BOOLEAN (*U_MENU_bRegisterMainActionMenu)(const ARRAY_OF_STRING_PTRS* pTitle, const ARRAY_OF_STRING_PTRS* pTabTitle,
                                           U32 u32MenuPriority, void (*pfnAction)(), BOOLEAN bConfirm,
                                           U32 u32UserLevel);
  BOOLEAN (*U_MENU_bRegisterExpressMenu)(LAYER_ID view, SPLIT_WINDOW_TYPE pane);
  // The "Active Pane" selector of a split view's express menu: choices are
  // "Left"/"Right" (or "Upper"/"Lower") with values 2 and 3, item "CVAS".
  BOOLEAN (*U_MENU_bRegisterActivePaneSelector)(LAYER_ID view, SPLIT_WINDOW_TYPE pane, BOOLEAN bHorizontal);
  // The "Split Position" slider: limits 20 to 80 in steps of 10 on the item.
  BOOLEAN (*U_MENU_bRegisterSplitSlider)(LAYER_ID view, SPLIT_WINDOW_TYPE pane, FOURCHARID fcidSplitControl,
                                        BOOLEAN bHorizontal);
  BOOLEAN (*U_MENU_bUnregisterHotMenuItem)(const ARRAY_OF_STRING_PTRS* pTitle, LAYER_ID view, SPLIT_WINDOW_TYPE pane);
  // U_MENU_vActivateSpecifiedHotMenu. Default: nothing (menu task not up).
  void (*U_MENU_vActivateSpecifiedHotMenu)(U32 u32View);
  // T_MENU_u32GetHotMenuView: the view whose express menu is shown.
  // Default: 0 (no menu is shown).
  U32 (*T_MENU_u32GetHotMenuView)();

  // ---- Views menu ----
  // Defaults: nothing (there is no views menu to build).
  void (*GUI_vRegisterSelectViewMenu)();
  void (*GUI_vUnRegisterSelectViewMenu)();
  void (*GUI_vSetViewRegisteration)(U32 u32Layer, BOOLEAN bRegistered);

  // ---- Capture review ----
  // T_VIEW_vStopPlayback: stops a running playback; outside playback only
  // the bad key click. Default: the bad key click (no playback exists).
  void (*T_VIEW_vStopPlayback)();
  // T_VIEW_vResetViewScreenshot: releases the full-image page of the capture
  // review. Default: nothing (no page is ever held).
  void (*T_VIEW_vResetViewScreenshot)();

  // ---- Dialogs ----
  // U_DIALOG_vDrawDialog of a text (narrow or wide by the language) in the
  // 17-pixel font (bold Latin face, or the Unicode face), box and text
  // centred. Default: that call of the dialog toolkit (ui/u_dialog.h).
  void (*U_DIALOG_vDrawCentredDialog17)(BITMAP* pBitmap, const char* pcText);

  // ---- Readouts, navigation and charts asked by the dialogs and message boxes ----
  // T_INFO_bFCIDNonZero: TRUE when the item's value is not 0. Default: reads
  // the item from the system database as a U32 (FALSE when it does not exist
  // or is not valid); the info task's own test replaces it.
  BOOLEAN (*T_INFO_bFCIDNonZero)(FOURCHARID fcid);
  // T_NAV_bIsMyBirdsEyeCursorView. Default: FALSE (no bird's-eye view exists).
  BOOLEAN (*T_NAV_bIsMyBirdsEyeCursorView)(LAYER_ID layer);
  // U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber: the minor number
  // of the chart engine's current base-map data. Default: 0 (no chart engine:
  // the product name is shown without a number).
  U32 (*U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber)();
  // U_CHART_GENERIC_u32GetUpdateMapdataPercent: progress of a base-map
  // update in percent. Default: 0 (no update runs without the chart engine).
  U32 (*U_CHART_GENERIC_u32GetUpdateMapdataPercent)();

  // ---- Keyboard task: the store demo ----
  // Told of user activity before the events of a poll are routed. Default:
  // nothing (the store demo is not built).
  void (*T_POS_vUserActivity)();
};

extern UI_HOOKS g_UI_hooks;

// Every entry back to its default.
void UI_vResetHooks();
