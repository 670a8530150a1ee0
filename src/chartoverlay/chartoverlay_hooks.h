// The navigation overlay's calls up and across: into the 3-D chart view (its
// task is not built yet) and up into the navigation edit dialogs, which own
// the drawing and measuring of waypoint, route and track names.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from CHARTOVERLAY_defaultHooks() and restore
// the defaults on teardown.
#pragma once

#include "chart/nav_view_info.h"
#include "graphics/g_font_def.h"
#include "graphics/tsdisplay.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

struct CHARTOVERLAY_HOOKS {
  // ---- The 3-D chart view ----
  // T_CHART_3D_bGetCopyOfActiveNVIAndDisplay: copies the last finished 3-D
  // frame's view description and renderer state (the 3-D chart task fills
  // them); FALSE when there is no such frame. Default: FALSE, both left as
  // they are (no 3-D view).
  BOOLEAN (*T_CHART_3D_bGetCopyOfActiveNVIAndDisplay)(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay);
  // T_CHART_3D_vProjectPoint: replaces a centre-relative point (Mercator
  // metres) at an altitude by its pane pixel through the given renderer
  // state (null: the 3-D view's own). Default: nothing (the point is left as
  // it is; no 3-D view to project into).
  void (*T_CHART_3D_vProjectPoint)(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                                   tsDisplay* pDisplay);
  // T_CHART_3D_bIn3DView: a centre-relative point passes the clip planes of
  // the mask (8 right, 4 left, 0x12 back, 0x7F all; 0 the horizon alone).
  // Default: FALSE (no 3-D view, nothing visible in it).
  BOOLEAN (*T_CHART_3D_bIn3DView)(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI);
  // T_CHART_3D_bClipLineTo3DView: clips a centre-relative segment in place to
  // the visible ground; FALSE when nothing of it is visible. Default: FALSE,
  // both ends left as they are.
  BOOLEAN (*T_CHART_3D_bClipLineTo3DView)(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);

  // ---- The navigation edit dialogs ----
  // T_NAV_EDIT_vRenderWyptRteTrkName: draws a waypoint, route or track name
  // at the anchor, whole or not at all. Default: the byte name drawn with the
  // font as plain text: the anchor's y raised by 3, nothing drawn when the
  // anchor lies outside the clip rectangle or the name would end right of it.
  void (*T_NAV_EDIT_vRenderWyptRteTrkName)(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                           BYTE* pString);
  // T_NAV_EDIT_u32GetWidthWaypointName: the pixel width of a name. Default:
  // the width of the text in the font.
  U32 (*T_NAV_EDIT_u32GetWidthWaypointName)(const FONT_DEF* pFont, const BYTE* pString);
  // T_NAV_EDIT_u32GetWidthChineseWypt: the width of a fixed waypoint name
  // given by its id in the current language. Default: 2 (the width of an id
  // that no table holds).
  U32 (*T_NAV_EDIT_u32GetWidthChineseWypt)(const FONT_DEF* pFont, U16 u16Id);
};

// The table in force (never null).
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void CHARTOVERLAY_vSetHooks(const CHARTOVERLAY_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_defaultHooks();
