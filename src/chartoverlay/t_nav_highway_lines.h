// Line work of the navigation data in the two perspective views: a polyline
// of Mercator-metre offsets from the view centre, a track (saved or being
// recorded) in its style and colour, and the legs of a stored route that the
// route being navigated leaves out. The highway view projects with the flat
// highway projection, the bird's-eye view (bDirarovaRender) with the 3-D
// chart view's projection, clip and visibility tests (CHARTOVERLAY_HOOKS).
//
// Each point gets four flags (right, left, near, range); a segment whose two
// ends share an outside flag is dropped without the clipping call, one that
// enters or leaves the view is clipped to its edge.
//
// All are called with RES_NAV_DATA held by the caller (the highway overlay).
#pragma once

#include "assets/images.h"
#include "chart/nav_view_info.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

// Icons (assets/images.h): Wpt_Temp1 .. Wpt_Temp11, the breadcrumbs of the
// track being recorded, and Wpt_Save1 .. Wpt_Save11, those of saved tracks,
// 6 x 6 each, by height on the screen (1 at the bottom row).
inline constexpr U32 T_NAV_BREADCRUMB_SIZES = 11;
extern const ICON* const s_pCurrentTrackpointIcons[T_NAV_BREADCRUMB_SIZES];
extern const ICON* const s_pSavedTrackpointIcons[T_NAV_BREADCRUMB_SIZES];

// The kit colour of the skipped legs.
inline constexpr U32 T_NAV_PERSPECTIVE_SKIPPED_COLOR = 7;

// The four flags of a centre-relative point (TRUE: inside that edge).
struct T_NAV_PERSPECTIVE_OUTCODE {
  BOOLEAN bRight;
  BOOLEAN bLeft;
  BOOLEAN bNear;
  BOOLEAN bRange;
};

// The projection a perspective drawing uses: the view, and the pixel scale
// and eye offset of the highway projection (the view's own, or both
// rescaled together for precision, the offsets then shifted to match).
struct T_NAV_PERSPECTIVE {
  NAV_VIEW_INFO* pNVI;
  S32 nPixelsPerMMM;
  S32 nEyeOffsetMM;
};
// The view's own projection.
T_NAV_PERSPECTIVE T_NAV_perspectiveOf(NAV_VIEW_INFO* pNVI);

// The flags of a point. Highway: on the point turned by RotContext into
// (x', y') with E the eye offset, right 2x' - y' <= E, left 2x' + y' >= -E,
// near 2y' >= -E, range |(x, y)| <= 4E. 3-D: the clip planes 8, 4, 18 and
// the horizon (0).
T_NAV_PERSPECTIVE_OUTCODE T_NAV_outcodePerspective(const T_NAV_PERSPECTIVE& view, POINT offset);
// All four flags hold (3-D: the clip test of every plane and the horizon).
BOOLEAN T_NAV_bPerspectiveVisible(const T_NAV_PERSPECTIVE& view, POINT offset);
// The pixel of a centre-relative point at height 0.
POINT T_NAV_ptPerspectivePixel(const T_NAV_PERSPECTIVE& view, POINT offset);
// Clips a centre-relative segment in place to the view; FALSE when nothing
// of it is visible.
BOOLEAN T_NAV_bPerspectiveClip(const T_NAV_PERSPECTIVE& view, POINT* p0, POINT* p1);

// Draws the polyline of nPointCount centre-relative points in the colour set
// on GrContext; sets drawing tool 1 and pixel size 2 and leaves them so.
// Nothing for fewer than two points.
void T_NAV_vRenderPerspectivePolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI);
// Draws a track: breadcrumbs (style 0) or a short-dashed, thin or wide line
// in kit colour u32Color (recoloured where the palette would hide it); the
// track being recorded runs on to the boat and is hidden while "SCTV" is
// FALSE.
void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color);
// Draws, in kit colour 7, the legs of pRoute (the stored route the route
// being navigated was taken from) that lead to or from a waypoint the route
// being navigated leaves out.
void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI);
// A damaged route (more points than a route holds) is said once a run; this
// forgets that it was said (tests).
void T_NAV_vResetPerspectiveForTests();
