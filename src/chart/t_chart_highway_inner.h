// What the bird's-eye view's passes share: the four visibility tests of a
// centre-relative point, the projection, the clip and the perspective
// polyline walk, each in the highway projection or, with bDirarovaRender,
// through the 3-D view.
#pragma once

#include "chart/nav_view_info.h"
#include "runtime/types.h"
#include "vendorkit/pl_navaids.h"
#include "vendorkit/vendor_kit_geometry.h"

struct HIGHWAY_TESTS {
  bool bRight;    // inside the right edge: 2x' - y' <= E
  bool bLeft;     // inside the left edge: 2x' + y' >= -E
  bool bBack;     // not behind the near plane: 2y' >= -E
  bool bHorizon;  // within 4E of the centre
  bool all() const { return bRight && bLeft && bBack && bHorizon; }
};

// pt less the centre, x wrapped across the date line.
POINT T_CHART_HIGHWAY_ptRelative(const POINT& pt, const POINT& centre);
// The four tests of a centre-relative point (unturned).
HIGHWAY_TESTS T_CHART_HIGHWAY_sTests(NAV_VIEW_INFO* pNVI, const POINT& rel);
BOOLEAN T_CHART_HIGHWAY_bVisible(NAV_VIEW_INFO* pNVI, const POINT& rel);
// A centre-relative point to pane pixels, in place.
void T_CHART_HIGHWAY_vProject(NAV_VIEW_INFO* pNVI, POINT* pRel);
// Clips a centre-relative segment to the view in place; FALSE when nothing
// of it is visible.
BOOLEAN T_CHART_HIGHWAY_bClip(NAV_VIEW_INFO* pNVI, POINT* p0, POINT* p1);
// Draws the centre-relative polyline in perspective with the context's pen.
void T_CHART_HIGHWAY_vPolyline(NAV_VIEW_INFO* pNVI, const POINT* pRel, S32 nCount);

// The navigation-aid work block: the two group records, whole.
inline constexpr size_t T_CHART_HIGHWAY_NAVAID_BLOCK_BYTES = sizeof(NAVAID_GROUPDATA) + sizeof(LIGHT_GROUPDATA);
