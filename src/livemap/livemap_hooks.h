// The live depth map's calls up and across: into the navigation overlay's
// live-map layer menus (their owner is not built yet) and into the shared-tile
// manager (a part of this area that is not built yet). The shoreline reader
// of the edge-mark card is called directly (u_shorelineextractor.h).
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

  // ---- Shared tiles of a card ----
  // U_SOCIALDATAMNG_vSetCardFolders: the shared-tile manager's folders for
  // the card in the slot ("/mnt/mmc%d/mwsocial/", "/mnt/mmc%d/",
  // "/mnt/mmc%d/mwdata/"). Default: nothing (no manager to tell).
  void (*U_SOCIALDATAMNG_vSetCardFolders)(S32 s32DeviceNum);
  // U_SOCIALDATAMNG_s32ScanSocialData: scans the card's shared-tile packages
  // and returns the number of tiles found. Default: 0 (no tiles).
  S32 (*U_SOCIALDATAMNG_s32ScanSocialData)();
  // U_SOCIALDATAMNG_s32ClearSocialData: forgets the shared-tile inventory;
  // returns 0. Default: 0 (nothing was known).
  S32 (*U_SOCIALDATAMNG_s32ClearSocialData)();
  // U_SOCIALDATAMNG_vResetInventory: lowers the manager's "has inventory" and
  // "display frames" flags. Default: nothing (the flags do not exist yet).
  void (*U_SOCIALDATAMNG_vResetInventory)();

  // ---- What the frame loader asks of the shared tiles ----
  // U_SOCIALDATAMNG_bHasMWSocialData: TRUE when shared tiles are available.
  // Default: FALSE (no tiles).
  BOOLEAN (*U_SOCIALDATAMNG_bHasMWSocialData)();
  // U_SOCIALDATAMNG_s32EnumerateTiles: prepares the walk over the shared
  // tiles covering the box; returns their number. Default: 0 (no walk).
  S32 (*U_SOCIALDATAMNG_s32EnumerateTiles)(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
  // U_SOCIALDATAMNG_bLoadNextTileFile: appends the points of the walk's next
  // tile at *ps32Index (advancing it, never past s32Size); with bGetSL the
  // tile's shoreline points, counted in the manager's shoreline count. TRUE
  // while a tile was processed. Default: FALSE (the walk is over).
  BOOLEAN (*U_SOCIALDATAMNG_bLoadNextTileFile)(double* pdLat, double* pdLong, float* pfDpt, float* pfBT,
                                               S32* ps32Index, S32 s32Size, BOOLEAN bGetSL);
  // U_SOCIALDATAMNG_vSetUseSocialData: raises or lowers the manager's
  // bUseSocialData (tiles take part in the load under way). Default: nothing.
  void (*U_SOCIALDATAMNG_vSetUseSocialData)(BOOLEAN bUse);
  // U_SOCIALDATAMNG_vSetDisplaySocialFrames: the manager's
  // bDisplaySocialFrames (the chart shows the tile frames). Default: nothing.
  void (*U_SOCIALDATAMNG_vSetDisplaySocialFrames)(BOOLEAN bDisplay);
  // U_SOCIALDATAMNG_vResetSLCount / U_SOCIALDATAMNG_s32GetSLCount: the
  // manager's count of shoreline points delivered. Defaults: nothing; 0.
  void (*U_SOCIALDATAMNG_vResetSLCount)();
  S32 (*U_SOCIALDATAMNG_s32GetSLCount)();
  // U_SOCIALDATAMNG_pcGetBasePath: the manager's shared-tile folder (a unit
  // path). Default: "" (no folder).
  const char* (*U_SOCIALDATAMNG_pcGetBasePath)();
};

// The table in force.
const LIVEMAP_HOOKS& LIVEMAP_hooks();
// Installs a table (null: the defaults). The table must outlive its use.
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks);
// The defaults, for doubles to start from.
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks();
