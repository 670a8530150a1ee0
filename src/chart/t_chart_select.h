// The chart selection task (MAPPICKERTASK, mailbox M_CHART_SELECT): beside the
// menu it shows the lakes found on the lake-chart cards and, for the chosen
// lake, the list of its layers, and lets the user pick the base layer or the
// overlay layer that the lake-chart source draws. A pick is written to the
// chart items ('CLMB', 'CLMO', 'CLRO'); the task keeps its copy of the picks
// and groups in step with those items and tells the chart task whether a pick
// was made by hand.
//
// Threads: the menu task runs the opening actions, the task's own thread the
// keys and picks, the view task the drawing (layer NAV_CHART_SELECT_LAYER).
// The lake list, the layer array, their counts and the selections are changed
// and drawn under RES_CHART_SELECT_MENU (recursive); the flags and the picks
// the other threads read are atomic.
#pragma once

#include <atomic>

#include "chart/u_chart_generic_layers.h"
#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// The task's mailbox as the database item 'TCSM' publishes it.
inline constexpr FOURCHARID CHART_SELECT_MAILBOX_ITEM = MAKE_FOURCHARID('T', 'C', 'S', 'M');
// The keys the lists take while open: every key but the cursor pad, then the
// cursor pad; given back together.
inline constexpr U32 CHART_SELECT_KEYS_BUT_CURSOR = 0x1FFEF;
inline constexpr U32 CHART_SELECT_CURSOR_KEYS = 0x10;
inline constexpr U32 CHART_SELECT_KEYS_RELEASED = 0x1FFFE;

// Layout of both lists, in pixels.
inline constexpr S32 CHART_SELECT_ROW_HEIGHT = 40;
inline constexpr S32 CHART_SELECT_FOOTER_HEIGHT = 24;
inline constexpr U32 CHART_SELECT_MIN_WIDTH = 176;
// A lake whose name needs more than this makes the lake list fall back to
// the minimum width.
inline constexpr U32 CHART_SELECT_MAX_LAKE_WIDTH = 599;
// Room beside a lake name (arrow) and beside a layer name (radio icon).
inline constexpr U32 CHART_SELECT_LAKE_MARGIN = 39;
inline constexpr U32 CHART_SELECT_LAYER_MARGIN = 49;
// Rows of every overlay list.
inline constexpr U32 CHART_SELECT_OVERLAY_ROWS = 10;
// Characters kept of a lake name.
inline constexpr U32 CHART_SELECT_LAKE_NAME_CHARS = 31;

// The picks whose manual flag the chart task reads and clears.
enum CHART_SELECT_LAYER : U32 {
  CHART_SELECT_BASE = 0,
  CHART_SELECT_OVERLAY = 1,
  CHART_SELECT_OVERLAY_RIGHT = 2,
};

// One row of the lake list: a block of message memory, chained in list order.
struct CS_LLItem {
  char cLakeName[64];  // display text, at most 31 characters
  U32 u32NumLayers;
  S32 s32Grouping;  // group of the chart-select lists; -1 for "OFF"
  CS_LLItem* pNextItem;
};

// ---- The lists (RES_CHART_SELECT_MENU) ----
extern CS_LLItem* s_pLakeListHead;
extern CS_LLItem* s_pLakeListTail;
// The lake under the selection frame.
extern CS_LLItem* s_pSelectedLLItem;
// One record per layer of the selected lake; null while no layer list is open.
extern LAYERINFONODE* s_pAvailableLayers;
// Records in s_pAvailableLayers.
extern U32 s_u32NumLayers;

// ---- List state (RES_CHART_SELECT_MENU) ----
extern U32 s_u32NumGroups;  // rows of the lake list
extern U32 s_u32MaxLakesOnScreen;
extern U32 s_u32MaxLayersOnScreen;
extern U32 s_u32MaxLayersAllowedOnScreen;
extern S32 s_s32LakeListIndex;  // from 1
extern S32 s_s32LakeTopIndex;
extern S32 s_s32LakeBottomIndex;
extern S32 s_s32LayerIndex;  // from 0
extern S32 s_s32LayerTopIndex;
extern S32 s_s32LayerBottomIndex;
extern U32 s_u32ActualLakeMenuWidth;
extern U32 s_u32ActualLayerMenuWidth;

// ---- Flags and picks read by other threads ----
extern std::atomic<BOOLEAN> s_bBaseMenuUp;
extern std::atomic<BOOLEAN> s_bOverlayMenuUp;
// The overlay list was opened from the express menu (right pane).
extern std::atomic<BOOLEAN> s_bExpress;
extern std::atomic<BOOLEAN> s_bLakesReady;
extern std::atomic<BOOLEAN> s_bLayersReady;
// Current picks ('CLMB', 'CLMO', 'CLRO'): the layer's index in the chart
// layer list, -1 for no overlay.
extern std::atomic<S32> s_s32SelectedIndexBase;
extern std::atomic<S32> s_s32SelectedIndexOverlay;
extern std::atomic<S32> s_s32SelectedIndexOverlayR;
// Their lake groups ('CLGB', 'CLGO', 'CLGR').
extern std::atomic<S32> s_s32GroupIndexBase;
extern std::atomic<S32> s_s32GroupIndexOverlay;
extern std::atomic<S32> s_s32GroupIndexOverlayR;
// Set when the user picked by hand; cleared by the chart task.
extern std::atomic<BOOLEAN> s_bManualBase;
extern std::atomic<BOOLEAN> s_bManualOverlay;
extern std::atomic<BOOLEAN> s_bManualOverlayR;

// ---- The task ----
// Task entry: start-up, then the message loop; never returns.
void T_CHART_SELECT_vMain();
// Publishes 'TCSM' (refused: fatal) and subscribes the mailbox to the pick
// and group items and 'CMNU'.
void T_CHART_SELECT_vInit();
// Waits for the mailbox and handles every message in it.
void T_CHART_SELECT_vServeOneEvent();
// One message of the mailbox, then released.
void T_CHART_SELECT_vHandleMessage(GENERIC_MESSAGE* pMessage);

// ---- Menu actions (the menu task) ----
void T_CHART_SELECT_vSetupMenuBase();
void T_CHART_SELECT_vSetupMenuOverlay(BOOLEAN bExpress);
void T_CHART_SELECT_vSetupMenuOverlayMain();
void T_CHART_SELECT_vSetupMenuOverlayExpress();

// ---- Other tasks' questions ----
// A list is open (base or overlay).
BOOLEAN T_CHART_SELECT_bIsLayerListUp();
// Frees the lake list and the layer array, marks both not ready and puts the
// selection back on row 1.
void T_CHART_SELECT_vCleanUp();
// The manual flag of the base (0), overlay (1) or right-pane overlay (2)
// pick; other values read FALSE and change nothing.
BOOLEAN T_CHART_SELECT_bIsManual(U32 eLayer);
void T_CHART_SELECT_vResetManual(U32 eLayer);

// ---- Inner steps ----
// Window of a list: the lake list (bLake) from row 1, the layer list from 0;
// bInitial places the selection on the current pick.
void T_CHART_SELECT_vFindTopAndBottom(BOOLEAN bLake, BOOLEAN bInitial, U32 u32Index);
// Width of the lake list (bLake) or of the layer list.
void T_CHART_SELECT_vFindMenuWidth(BOOLEAN bLake);
// The layer list of group u32Grouping with u32Layers layers; 0 layers is the
// "OFF" lake: the overlay of the open list's pane is turned off.
void T_CHART_SELECT_vBuildLayerList(U32 u32Grouping, U32 u32Layers);
// Cursor east: picks the selected layer or opens the selected lake.
void T_CHART_SELECT_vHandleCursorKeyEast();

// ---- Drawing (the view task) ----
// Draw function of layer 288 (the view task's draw function type): the lake
// list, and the layer list over it; the window record is not read.
DRAW_FUNCTION T_CHART_SELECT_vDrawMasterList;
void T_CHART_SELECT_vDrawLayerList(BITMAP* pBitmap);

// The chart-select lists the task reads: by default the chart layer list's
// (U_CHART_GENERIC_u32GetMapPickerGroups, ..pGetMapPickerLakeName,
// ..u32NumberLayers, ..vGetMapPickerLayers).
struct CHART_SELECT_LISTS {
  U32 (*groups)();
  char* (*lakeName)(U32 u32Grouping);
  U32 (*numberLayers)(U32 u32Grouping);
  BOOLEAN (*getLayers)(LAYERINFONODE* pLayerInfo, U32 u32Grouping, U32 u32AllocatedLayers);
};
// Tests put lists of their own in (null: the chart layer list's again).
void T_CHART_SELECT_vSetListsForTests(const CHART_SELECT_LISTS* pLists);

// Back to the power-up state: lists freed, flags, picks and manual flags at
// their start values (tests).
void T_CHART_SELECT_vResetState();
