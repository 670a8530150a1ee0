// The geometry of the 3-D chart view: the camera and projection of the 3-D
// renderer, the dataset tiles around the view centre in drawing order, the
// trapezoid of visible ground (clip factors), the small stack of view
// descriptions, and the visibility, projection and line helpers that place
// the grid, navigation aids and navigation objects on the 3-D picture.
//
// Coordinates are Mercator metres, made relative to the dataset origin
// (ptDataOrigin) with every x difference wrapped across the date line. The
// renderer takes single points and the camera in metres x 256 and vertex
// arrays in metres x 8.
//
// Everything runs in the 3-D chart task's thread on its renderer, the current
// display g_CurDisplay (the task sets it at its start; its UpdateOpenGlMatrix
// is the update flag the task raises around its view update);
// T_CHART_3D_vProjectPoint also runs in the view task on a copy of it given
// by the caller. No locks.
#pragma once

#include "chart/nav_view_info.h"
#include "graphics/tsdisplay.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

// Views on the stack: the task's own and three copies.
inline constexpr S32 T_CHART_3D_VIEW_STACK = 4;
// Tiles in the drawing order at most.
inline constexpr S32 T_CHART_3D_MAX_TILES = 128;
// The tile query's reach either side of the centre, and the unit of the
// ordering distance, metres.
inline constexpr S32 T_CHART_3D_TILE_REACH_MM = 16384;
inline constexpr S32 T_CHART_3D_TILE_DISTANCE_MM = 2048;
// Ordering distances that place a tile (0 to 7).
inline constexpr S32 T_CHART_3D_TILE_GROUPS = 8;
// Renderer angle units per degree (2^18 a turn).
inline constexpr double T_CHART_3D_ANGLE_PER_DEGREE = 728.1778;
// The camera's pitch: 337 degrees, looking 23 degrees down.
inline constexpr S32 T_CHART_3D_PITCH = 245396;
// The vertex offset moves when the camera has gone farther than this
// (1024 m x 256).
inline constexpr S32 T_CHART_3D_VERTEX_OFFSET_STEP = 0x40000;
// Screen rows of the clip factors: the horizon (in the chart-plus-bird's-eye
// instrument view, else) and the bottom.
inline constexpr S32 T_CHART_3D_HORIZON_ROW_INSTRUMENT = 125;
inline constexpr S32 T_CHART_3D_HORIZON_ROW = 94;
inline constexpr S32 T_CHART_3D_BOTTOM_ROW = 479;
// bIn3DView masks: the horizon test alone, and the renderer's clip planes.
inline constexpr U32 T_CHART_3D_CLIP_HORIZON = 0;
inline constexpr U32 T_CHART_3D_CLIP_RIGHT = 8;
inline constexpr U32 T_CHART_3D_CLIP_LEFT = 4;
inline constexpr U32 T_CHART_3D_CLIP_BACK = 0x12;
inline constexpr U32 T_CHART_3D_CLIP_ALL = 0x7F;

// The stack back to its one entry, the task's own view description (cleared,
// bDirarovaRender TRUE), copies freed; clip-factor cache and last tile query
// forgotten. The task calls it once at its start (tests before each case).
void T_CHART_3D_vInitViewStack(void);
// The view description on top of the stack.
NAV_VIEW_INFO* T_CHART_3D_pTop3DView(void);
// Stack entries in use (1 to 4).
S32 T_CHART_3D_s32ViewStackDepth(void);
// The drawing order (s_u32TileIdxArray): the first nNumTiles entries of the
// view description that T_CHART_3D_vUpdateDamView filled.
const U32* T_CHART_3D_pu32TileOrder(void);
// The texture coordinates of a tile's four corners (0, 0), (1, 0), (0, 1),
// (1, 1) in 16.16: the table textured quads and the 3-D line point the
// renderer's texture-coordinate pointer at.
S32* T_CHART_3D_ps32TileCornerTexCoords(void);
// An x difference wrapped across the date line: one turn (40076600) off when
// beyond +-20038300.
S32 T_CHART_3D_s32WrapX(S64 s64Dx);

// Sets the renderer's projection and camera for the view and refreshes the
// clip factors.
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI);
// Sets the dataset library's camera, queries the tiles around the centre and
// builds the drawing order; sets nNumTiles.
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI);
// The clip trapezoid for the view's window width, height and eye offset and
// the current view's horizon row; nothing when they are the ones last
// computed.
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI);
// Pushes a copy of the top view (and the renderer's transforms); fatal
// beyond four entries ("3D View Stack Overflow").
NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void);
// Pops the top copy, restores the transforms and the new top's clip factors;
// popping the task's own view is fatal ("3D View Stack Underflow").
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void);
// Whether a centre-relative point is visible: u32ClipMask 0 the horizon test,
// else the renderer's clip planes of the mask (0x7F: and the horizon test).
BOOLEAN T_CHART_3D_bIn3DView(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI);
// Projects a centre-relative point at an altitude (metres) in place to pane
// pixels (x, 479 - row) on pDisplay (g_CurDisplay when null).
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                              tsDisplay* pDisplay);
// The renderer's drawing colour.
void T_CHART_3D_vSetColor(COLOR nColor);
// Draws a 3-D line between two centre-relative points at altitudes; TRUE when
// some of it was visible.
BOOLEAN T_CHART_3D_bDrawClippedLine(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI);
// Clips a centre-relative segment in place to the visible ground trapezoid;
// FALSE (ends unchanged) when nothing of it lies inside.
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);
