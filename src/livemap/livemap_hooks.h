// The live depth map's calls up and across: into the navigation overlay's
// live-map layer menus (their owner is not built yet) and into the shoreline
// reader of the edge-mark card (a part of this area that is not built yet).
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's table
// is installed by src/app/wiring.cpp before the tasks start; tests install
// doubles (tests/support/livemap_hook_double.h) that start from
// LIVEMAP_defaultHooks() and restore the defaults on teardown.
#pragma once

#include "runtime/types.h"

struct LIVEMAP_HOOKS {
  // ---- The navigation overlay's live-map menus ----
  // T_NAV_vUpdateMapweaver_Live_LayerMenu: registers or removes the layer
  // selector and the community-borders item of the live-map sub-menu, as
  // shared tiles are present or not. Default: nothing (no such menu items
  // are registered, so there is nothing to add or remove).
  void (*T_NAV_vUpdateMapweaver_Live_LayerMenu)();
  // T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu: the same two items of the
  // floating menu. Default: nothing.
  void (*T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu)();

  // ---- Shoreline of an edge-mark card ----
  // U_SHORELINEEXTRACTOR_bVerifyMWZeroCard: examines the card's root folder
  // for edge-mark shoreline data; TRUE when it holds some. Default: FALSE (no
  // card data).
  BOOLEAN (*U_SHORELINEEXTRACTOR_bVerifyMWZeroCard)(const char* pcRootPath, S32 s32DeviceNum);
  // U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard: forgets the card examined
  // last; TRUE when one was known. Default: FALSE (none was).
  BOOLEAN (*U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard)();

  // ---- What the frame loader asks of the card ----
  // U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable: TRUE while a verified edge-mark
  // card is present. Default: FALSE (no card data).
  BOOLEAN (*U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable)();
  // U_SHORELINEEXTRACTOR_bPrepareSLTiling: TRUE when the card's shoreline
  // covers the box (degrees). Default: FALSE (no shoreline).
  BOOLEAN (*U_SHORELINEEXTRACTOR_bPrepareSLTiling)(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
  // U_SHORELINEEXTRACTOR_s32GetSL: writes shoreline points into the four
  // arrays from s32Index on (at most s32Size in all) and returns how many.
  // Default: 0 (none written).
  S32 (*U_SHORELINEEXTRACTOR_s32GetSL)(double* pdLat, double* pdLong, float* pfDpt, float* pfBT, S32 s32Index,
                                       S32 s32Size);
};

// The table in force.
const LIVEMAP_HOOKS& LIVEMAP_hooks();
// Installs a table (null: the defaults). The table must outlive its use.
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks);
// The defaults, for doubles to start from.
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks();
