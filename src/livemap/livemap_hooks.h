// The live depth map's calls up and across: into the navigation overlay's
// live-map layer menus (the unit installs the overlay's own functions,
// src/app/wiring.cpp). The shared-tile
// manager and the shoreline reader of the edge-mark card are called directly
// (u_socialdatamng.h, u_shorelineextractor.h).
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
};

// The table in force.
const LIVEMAP_HOOKS& LIVEMAP_hooks();
// Installs a table (null: the defaults). The table must outlive its use.
void LIVEMAP_vSetHooks(const LIVEMAP_HOOKS* pHooks);
// The defaults, for doubles to start from.
const LIVEMAP_HOOKS& LIVEMAP_defaultHooks();
