// The 3-D chart view's geometry on the 3-D renderer: camera and projection,
// tile order, clip factors, the view stack and the point and line helpers.
#include "chart/t_chart_3d_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "navdata/u_nav_geometry.h"
#include "runtime/h_memory.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "ui/u_view.h"
#include "vendorkit/dam_lib.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_chart_3d_view";
// A full turn is exactly twice the half turn, so T_CHART_3D_s32WrapX needs one correction at most
// for a difference of up to one and a half turns. Change the two together.
constexpr S64 kMercatorHalfTurn = 20038300;
constexpr S64 kMercatorFullTurn = 40076600;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr float kFieldOfView = 35.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 10000.0f;
// 1.0 in 16.16 fixed point, used for texture coordinates, the projection shift and the line
// parameter of the clipper.
constexpr S32 kParamOne = 0x10000;

// T_CHART_3D_pPush3DView copies the record with memcpy, which would break a member that has its
// own copy logic.
static_assert(std::is_trivially_copyable_v<NAV_VIEW_INFO>, "view copies are plain records");

// The task's own view description (entry 0 of the stack) and the stack.
NAV_VIEW_INFO s_NVI{};
// Entry 0 points at static storage and must never go to H_MEMORY_vFree; the entries above it are
// heap blocks made by the push and freed by the pop or by T_CHART_3D_vInitViewStack.
std::array<NAV_VIEW_INFO*, T_CHART_3D_VIEW_STACK> s_NVIStack{&s_NVI, nullptr, nullptr, nullptr};
S32 s_nNVIStackPtr = 0;

// The drawing order and the last tile query.
std::array<U32, T_CHART_3D_MAX_TILES> s_u32TileIdxArray{};
std::array<U32, T_CHART_3D_MAX_TILES> s_u32LastTileIdxArray{};
S32 s_nLastNumTiles = -1;  // tiles of the last query; 0 when none of them was central
// The entries of s_u32TileIdxArray that are valid; handed back to the view when the query is
// unchanged.
S32 s_nLastPlacedTiles = 0;

// The window width and eye offset of the clip factors last computed, with
// the window height and the horizon row: the two bird's-eye views of a split
// can be as wide and as high above the ground and still see another
// trapezoid.
S32 s32LastWidth = -1;
S32 s32LastEyeOffsetMM = -1;
S32 s32LastHeight = -1;
S32 s32LastHorizonRow = -1;

// Tile corners' texture coordinates, 16.16: (0, 0), (1, 0), (0, 1), (1, 1).
std::array<S32, 8> s_TileTexCoords{0, 0, kParamOne, 0, 0, kParamOne, kParamOne, kParamOne};
// The 3-D line's two vertices (x, y, altitude; metres x 8): the renderer
// keeps the pointer after the call.
std::array<S32, 6> s_LineVertices{};
std::array<i32, 2> s_LineIndices{0, 1};

// A centre-relative point relative to the data origin, metres.
struct REL_POINT {
  S64 x;
  S64 y;
};

// Adds the centre and takes off the origin in 64 bits, then wraps x alone, because y does not run
// round the globe. With a centre x of 20038000 and an origin x of -20038000, the point (0, 0)
// gives 40076000, which wraps to -600. Callers pass (0, 0) to get the centre itself.
REL_POINT view3d_relative(const POINT& pt, const POINT& centre, const POINT& origin) {
  return {T_CHART_3D_s32WrapX(S64{pt.x} + centre.x - origin.x), S64{pt.y} + centre.y - origin.y};
}

[[noreturn]] void view3d_fatal(U32 line, const char* text) {
  ERROR_error(kSource, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// Narrows without a range check. At 256 units a metre an i32 reaches about 8388 km from the data
// origin.
i32 view3d_i32(S64 v) { return static_cast<i32>(v); }

// A tile's ordering distance from the centre (cx, cy), and whether it is
// central.
S32 view3d_tile_distance(const DAM_RECT& e, S64 cx, S64 cy, bool* central) {
  // Distances become whole steps, rounded down. A tile whose north, south, west and east edges lie
  // 3, 1, 0 and 2 steps away gets max(min(3, 1), min(0, 2)) = 1, and is not central because two of
  // its edges are 2 or more steps off.
  const auto edge = [](S64 d) { return static_cast<S32>((d < 0 ? -d : d) / T_CHART_3D_TILE_DISTANCE_MM); };
  const S32 north = edge(static_cast<S64>(e.dNorth) - cy);
  const S32 south = edge(static_cast<S64>(e.dSouth) - cy);
  const S32 west = edge(T_CHART_3D_s32WrapX(static_cast<S64>(e.dWest) - cx));
  const S32 east = edge(T_CHART_3D_s32WrapX(static_cast<S64>(e.dEast) - cx));
  *central = north < 2 && south < 2 && west < 2 && east < 2;
  return std::max(std::min(north, south), std::min(west, east));
}

}  // namespace

// Takes the short way round the globe: 20038301 becomes -20038299, while exactly half a turn
// either way stays as it is.
S32 T_CHART_3D_s32WrapX(S64 s64Dx) {
  if (s64Dx > kMercatorHalfTurn) s64Dx -= kMercatorFullTurn;
  if (s64Dx < -kMercatorHalfTurn) s64Dx += kMercatorFullTurn;
  return static_cast<S32>(s64Dx);
}

// Frees the copies still on the stack before clearing their slots, then empties the caches. The -1
// values match no real query or window, so the next tile query is sorted and the next clip factors
// are computed afresh.
void T_CHART_3D_vInitViewStack(void) {
  for (S32 i = 1; i < T_CHART_3D_VIEW_STACK; ++i) {
    if (s_NVIStack[i] != nullptr) H_MEMORY_vFree(s_NVIStack[i]);
    s_NVIStack[i] = nullptr;
  }
  s_NVI = NAV_VIEW_INFO{};
  s_NVI.bDirarovaRender = TRUE;
  s_NVIStack[0] = &s_NVI;
  s_nNVIStackPtr = 0;
  s_u32TileIdxArray.fill(0);
  s_u32LastTileIdxArray.fill(0);
  s_nLastNumTiles = -1;
  s_nLastPlacedTiles = 0;
  s32LastWidth = -1;
  s32LastEyeOffsetMM = -1;
  s32LastHeight = -1;
  s32LastHorizonRow = -1;
}

// Above entry 0 this is a heap block that dies with the matching pop, so don't keep the pointer
// across one.
NAV_VIEW_INFO* T_CHART_3D_pTop3DView(void) { return s_NVIStack[s_nNVIStackPtr]; }

S32 T_CHART_3D_s32ViewStackDepth(void) { return s_nNVIStackPtr + 1; }

const U32* T_CHART_3D_pu32TileOrder(void) { return s_u32TileIdxArray.data(); }

S32* T_CHART_3D_ps32TileCornerTexCoords(void) { return s_TileTexCoords.data(); }

// Sets projection and model-view on the current display, then refreshes the clip factors. That
// last call may push a copy of the view and come back here once; the nested call finds its key
// already recorded and returns, which ends the recursion. The display is left in model-view mode.
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI) {
  tsDisplay* const d = g_CurDisplay;
  if (pNVI == nullptr || d == nullptr) return;
  const REL_POINT c = view3d_relative(POINT{0, 0}, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  const S64 x = c.x * 256;
  const S64 y = c.y * 256;

  if (d->Width != pNVI->nWindowWidth || d->Height != pNVI->nWindowHeight) {
    tsDisplay_Resize(d, pNVI->nWindowWidth, pNVI->nWindowHeight);
  }

  // Projection: its centre moved onto the highway centre column.
  const S32 width = pNVI->nWindowWidth;
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  if (width > 0) {
    // The shift is a fraction of half the window width in 16.16. A centre column of 300 in a 400
    // wide window gives (600 - 400) * 65536 / 400 = 32768, or one half; a column in the middle
    // gives 0.
    tsDisplay_Translatex(d, view3d_i32((S64{2} * pNVI->CenterOffset.x - width) * kParamOne / width), 0, 0);
  }
  const float aspect =
      pNVI->nWindowHeight > 0 ? static_cast<float>(width) / static_cast<float>(pNVI->nWindowHeight) : 0.0f;
  tsDisplay_Perspective(d, kFieldOfView, aspect, kNearPlane, kFarPlane);

  // Model-view: the camera E behind the centre and E / 2 above it.
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  const double h = static_cast<double>(pNVI->fHeading) * kDegreesToRadians;
  const S64 e = pNVI->nEyeOffsetMM;
  const i32 yaw = static_cast<i32>(std::lround(static_cast<double>(pNVI->fHeading) * T_CHART_3D_ANGLE_PER_DEGREE));
  // Order is east, height, north, in 1/256 metre. East and north are the eye's position negated:
  // the eye stands at the centre minus E along the heading. With E 1000, heading 90 and the centre
  // on the data origin this is (256000, 128000, 0).
  std::array<i32, 3> t{view3d_i32(std::llround(static_cast<double>(e) * std::sin(h) * 256.0) - x),
                       view3d_i32(e / 2 * 256),
                       view3d_i32(std::llround(static_cast<double>(e) * std::cos(h) * 256.0) - y)};
  tsMatrix mv{};
  if (d->UpdateOpenGlMatrix != FALSE) {
    // The vertex offset stays put until the camera has moved more than one step from it on either
    // axis, then jumps to the camera. This keeps the translation of the OpenGL matrix small.
    // vertOffsetY holds the north component.
    if (std::llabs(S64{t[0]} - d->vertOffsetX) > T_CHART_3D_VERTEX_OFFSET_STEP ||
        std::llabs(S64{t[2]} - d->vertOffsetY) > T_CHART_3D_VERTEX_OFFSET_STEP) {
      d->vertOffsetX = t[0];
      d->vertOffsetY = t[2];
    }
    std::array<i32, 3> near{view3d_i32(S64{t[0]} - d->vertOffsetX), t[1], view3d_i32(S64{t[2]} - d->vertOffsetY)};
    tsMatrix_Set(&mv, yaw, T_CHART_3D_PITCH, 0, near.data());
    tsDisplay_LoadMatrixx(d, &mv);
    tsDisplay_CombineMatrices(d);
    // Must be saved here, since the second combine below replaces Combine with the matrix for the
    // full translation.
    d->OpenGlMatrix = d->Combine;
    tsDisplay_LoadIdentity(d);
  }
  tsMatrix_Set(&mv, yaw, T_CHART_3D_PITCH, 0, t.data());
  tsDisplay_LoadMatrixx(d, &mv);
  tsDisplay_CombineMatrices(d);

  T_CHART_3D_vCalculateClipFactors(pNVI);
}

// Points the terrain library's camera straight down from above the centre, at the same height as
// the renderer's eye, asks for the tiles around the centre and sorts them nearest first into
// s_u32TileIdxArray. On return nNumTiles counts the sorted entries, which can be fewer than the
// tiles found.
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  const REL_POINT c = view3d_relative(POINT{0, 0}, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  SetVerticalExageration(pNVI->u32VerticalExaggeration);
  SetScreenError(10.0);
  SetFieldOfViewParams(160.0, 160.0, 800);
  SetCameraPos(static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(pNVI->nEyeOffsetMM / 2));
  SetCameraViewDirection(0.0, 0.0, -1.0);

  // Each x is wrapped by itself, so near the 180 degree meridian the west edge can be greater than
  // the east edge.
  const DAM_RECT rect{static_cast<double>(T_CHART_3D_s32WrapX(c.x - T_CHART_3D_TILE_REACH_MM)),
                      static_cast<double>(c.y - T_CHART_3D_TILE_REACH_MM),
                      static_cast<double>(T_CHART_3D_s32WrapX(c.x + T_CHART_3D_TILE_REACH_MM)),
                      static_cast<double>(c.y + T_CHART_3D_TILE_REACH_MM)};
  std::array<U32, T_CHART_3D_MAX_TILES> tiles{};
  const S32 count = GetTilesInRect(&rect, DAM_RECT_RELATIVE_TO_ORIGIN, tiles.data(), T_CHART_3D_MAX_TILES);
  pNVI->nNumTiles = count;

  // An unchanged query keeps its drawing order.
  if (count == s_nLastNumTiles && std::equal(tiles.begin(), tiles.begin() + count, s_u32LastTileIdxArray.begin())) {
    // The placed count, not the query's count, since tiles may have been left out when the order
    // was made.
    pNVI->nNumTiles = s_nLastPlacedTiles;
    return;
  }

  std::array<S32, T_CHART_3D_MAX_TILES> distance{};
  bool anyCentral = false;
  for (S32 i = 0; i < count; ++i) {
    DAM_RECT e{};
    bool central = false;
    // A tile without extents gets a distance one past the last group, so the loops below never
    // place it.
    distance[i] = GetTileExtents(tiles[i], &e) == VENDOR_OK ? view3d_tile_distance(e, c.x, c.y, &central)
                                                            : T_CHART_3D_TILE_GROUPS;
    anyCentral = anyCentral || central;
  }
  S32 placed = 0;
  // With no central tile nothing is placed, and the frame has no tiles even though the query found
  // some.
  if (anyCentral) {
    // One pass per distance keeps tiles of equal distance in query order: distances 2, 0, 1, 0
    // place the second, fourth, third and first tile. Tiles at T_CHART_3D_TILE_GROUPS or beyond
    // are dropped.
    for (S32 group = 0; group < T_CHART_3D_TILE_GROUPS; ++group) {
      for (S32 i = 0; i < count; ++i) {
        if (distance[i] == group) s_u32TileIdxArray[placed++] = tiles[i];
      }
    }
  }
  // Only placed tiles count, so no frame draws an index left from before.
  pNVI->nNumTiles = placed;
  std::copy(tiles.begin(), tiles.begin() + count, s_u32LastTileIdxArray.begin());
  // Storing 0 makes the same non-empty list miss the comparison next time, so it is judged again
  // once the centre has moved and a tile may have become central.
  s_nLastNumTiles = anyCentral ? count : 0;
  s_nLastPlacedTiles = placed;
}

// Finds the ground trapezoid seen through the window, in metres from the centre with the heading
// up, by projecting screen corners back onto the ground. The push copies the stack's top and the
// results go to that top, so pNVI must be the top view. On a matching key nothing is written and
// the view keeps the factors it has.
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI) {
  tsDisplay* const d = g_CurDisplay;
  if (pNVI == nullptr || d == nullptr) return;
  const S32 horizonRow = U_VIEW_eCurrentView() == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY
                             ? T_CHART_3D_HORIZON_ROW_INSTRUMENT
                             : T_CHART_3D_HORIZON_ROW;
  if (pNVI->nWindowWidth == s32LastWidth && pNVI->nEyeOffsetMM == s32LastEyeOffsetMM &&
      pNVI->nWindowHeight == s32LastHeight && horizonRow == s32LastHorizonRow) {
    return;
  }
  // The key must be recorded before the push: both the nested T_CHART_3D_vUpdate3DView and the pop
  // call this function again, and would recurse without end if they missed.
  s32LastWidth = pNVI->nWindowWidth;
  s32LastEyeOffsetMM = pNVI->nEyeOffsetMM;
  s32LastHeight = pNVI->nWindowHeight;
  s32LastHorizonRow = horizonRow;

  NAV_VIEW_INFO* const copy = T_CHART_3D_pPush3DView();
  // Heading 0 makes the factors independent of the heading, which is why it is not part of the
  // key. Users must rotate their points first.
  copy->fHeading = 0.0f;
  // The copy's camera must not move the frame's vertex offset.
  const BOOLEAN update = d->UpdateOpenGlMatrix;
  d->UpdateOpenGlMatrix = FALSE;
  T_CHART_3D_vUpdate3DView(copy);
  d->UpdateOpenGlMatrix = update;

  const REL_POINT c = view3d_relative(POINT{0, 0}, copy->ptOffsetCenterMM, copy->ptDataOrigin);
  const i32 x = view3d_i32(c.x * 256);
  const i32 y = view3d_i32(c.y * 256);
  const S32 right = copy->nWindowWidth - 1;
  i32 zBottom = 0, zHorizon = 0;
  i32 leftBottom = 0, rightBottom = 0, leftHorizon = 0, rightHorizon = 0;
  // Here z runs north on the ground and the 0 passed with it is ground level. Each row's north
  // distance comes first, because the left and right columns are then solved at that distance.
  tsDisplay_CalcZ(d, T_CHART_3D_BOTTOM_ROW, x, 0, &zBottom);
  tsDisplay_CalcX(d, 0, &leftBottom, 0, zBottom);
  tsDisplay_CalcX(d, right, &rightBottom, 0, zBottom);
  tsDisplay_CalcZ(d, horizonRow, x, 0, &zHorizon);
  tsDisplay_CalcX(d, 0, &leftHorizon, 0, zHorizon);
  tsDisplay_CalcX(d, right, &rightHorizon, 0, zHorizon);
  // Frees the copy and restores the matrices, so nothing may read copy after this; x and y were
  // taken before.
  NAV_VIEW_INFO* const top = T_CHART_3D_pPop3DView();

  const auto metres = [](S64 v) { return static_cast<S32>(v / 256); };
  // Subtracted in 64 bits and then cut towards zero: -300 / 256 gives -1.
  top->nClipBottom = metres(S64{zBottom} - y);
  top->nClipLeftBottom = metres(S64{leftBottom} - x);
  top->nClipRightBottom = metres(S64{rightBottom} - x);
  top->nClipLeftHorizon = metres(S64{leftHorizon} - x);
  top->nClipRightHorizon = metres(S64{rightHorizon} - x);
  top->nHorizonMM = 4 * top->nEyeOffsetMM;
}

// Saves both matrices along with the view, so each push needs its pop on the same current display.
// The stack owns the returned copy; changes to it are lost at the pop.
NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void) {
  if (s_nNVIStackPtr >= T_CHART_3D_VIEW_STACK - 1) view3d_fatal(__LINE__, "3D View Stack Overflow");
  if (tsDisplay* const d = g_CurDisplay; d != nullptr) {
    const i32 mode = d->MatrixMode;
    tsDisplay_MatrixMode(d, TS_PROJECTION);
    tsDisplay_PushMatrix(d);
    tsDisplay_MatrixMode(d, TS_MODELVIEW);
    tsDisplay_PushMatrix(d);
    tsDisplay_MatrixMode(d, mode);
  }
  // A block of the record's own size, whatever the host makes of it.
  auto* const copy = static_cast<NAV_VIEW_INFO*>(H_MEMORY_pvMalloc(sizeof(NAV_VIEW_INFO)));
  std::memcpy(static_cast<void*>(copy), s_NVIStack[s_nNVIStackPtr], sizeof(NAV_VIEW_INFO));
  s_NVIStack[++s_nNVIStackPtr] = copy;
  return copy;
}

NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void) {
  if (s_nNVIStackPtr <= 0) view3d_fatal(__LINE__, "3D View Stack Underflow");
  if (tsDisplay* const d = g_CurDisplay; d != nullptr) {
    const i32 mode = d->MatrixMode;
    tsDisplay_MatrixMode(d, TS_PROJECTION);
    tsDisplay_PopMatrix(d);
    tsDisplay_MatrixMode(d, TS_MODELVIEW);
    tsDisplay_PopMatrix(d);
    tsDisplay_MatrixMode(d, mode);
    // The pops bring back the separate matrices; their product must be rebuilt or projection would
    // go on using the popped view's.
    tsDisplay_CombineMatrices(d);
  }
  H_MEMORY_vFree(s_NVIStack[s_nNVIStackPtr]);
  s_NVIStack[s_nNVIStackPtr--] = nullptr;
  NAV_VIEW_INFO* const top = s_NVIStack[s_nNVIStackPtr];
  // The popped view may have had another size or eye offset and so replaced the recorded key; the
  // factors are then computed again for the view now on top.
  T_CHART_3D_vCalculateClipFactors(top);
  return top;
}

BOOLEAN T_CHART_3D_bIn3DView(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI) {
  if (ppt == nullptr || pNVI == nullptr) return FALSE;
  // The point is relative to the centre, so its own length is the distance tested.
  // T_CHART_3D_CLIP_HORIZON needs this test alone and works without a display, T_CHART_3D_CLIP_ALL
  // needs it and the clip planes, and other masks ignore it.
  const bool horizon = U_NAV_bDistanceLessThanOrEqual(*ppt, pNVI->nHorizonMM) != FALSE;
  if (u32ClipMask == T_CHART_3D_CLIP_HORIZON) return horizon ? TRUE : FALSE;
  tsDisplay* const d = g_CurDisplay;
  if (d == nullptr) return FALSE;
  const REL_POINT r = view3d_relative(*ppt, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  if (tsDisplay_ClipCheck(d, view3d_i32(r.x * 256), view3d_i32(r.y * 256), 0, u32ClipMask) == FALSE) return FALSE;
  if (u32ClipMask == T_CHART_3D_CLIP_ALL && !horizon) return FALSE;
  return TRUE;
}

// Replaces the centre-relative point with its pixel. The renderer's rows count up from the bottom
// and the window's count down, hence the subtraction. A null pDisplay means the current display.
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                              tsDisplay* pDisplay) {
  tsDisplay* const d = pDisplay != nullptr ? pDisplay : g_CurDisplay;
  if (ppt == nullptr || pptOffsetCenterMM == nullptr || pptDataOrigin == nullptr || d == nullptr) return;
  const REL_POINT r = view3d_relative(*ppt, *pptOffsetCenterMM, *pptDataOrigin);
  i32 sx = 0, sy = 0;
  // A point in the eye's plane has no place: it lands on (0, 479).
  tsDisplay_ProjectPoint(d, view3d_i32(r.x * 256), view3d_i32(r.y * 256), view3d_i32(S64{nAltitude} * 256), &sx, &sy);
  *ppt = POINT{sx, T_CHART_3D_BOTTOM_ROW - sy};
}

void T_CHART_3D_vSetColor(COLOR nColor) {
  if (g_CurDisplay != nullptr) tsDisplay_SetColor(g_CurDisplay, nColor);
}

// Ends are centre-relative metres. Returns FALSE with nothing drawn when the vertex pass reports
// nothing visible. The vertices live in one static buffer, so each call overwrites the previous
// line's.
BOOLEAN T_CHART_3D_bDrawClippedLine(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI) {
  tsDisplay* const d = g_CurDisplay;
  if (ppt1 == nullptr || ppt2 == nullptr || pNVI == nullptr || d == nullptr) return FALSE;
  const REL_POINT a = view3d_relative(*ppt1, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  const REL_POINT b = view3d_relative(*ppt2, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  s_LineVertices = {view3d_i32(a.x * 8), view3d_i32(a.y * 8), view3d_i32(S64{nAlt1} * 8),
                    view3d_i32(b.x * 8), view3d_i32(b.y * 8), view3d_i32(S64{nAlt2} * 8)};
  // The strides are three and two 4-byte values. The line has no texture of its own and borrows
  // the first two tile corners' coordinates.
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, s_LineVertices.data());
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, s_TileTexCoords.data());
  d->RenderMode = 0;
  const i32 visible = tsDisplay_ProcessVertices(d, 0, 2);
  // Put back before the early return, so neither path leaves the vertex pass's mode set.
  d->RenderMode = 1;
  if (visible == FALSE) return FALSE;
  tsDisplay_DrawLineStrip(d, 1, s_LineIndices.data());
  return TRUE;
}

// Clips against five edges by narrowing a range [entry, exit] of the line parameter, 0 to 65536.
// The tests run on ends rotated heading-up, the frame of the clip factors; rotation keeps the
// parameter, so it applies equally to the unrotated ends. On FALSE both points are unchanged. The
// view's clip factors must be up to date.
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI) {
  if (ppt0 == nullptr || ppt1 == nullptr || pRotContext == nullptr || pNVI == nullptr) return FALSE;
  const POINT A = *ppt0;
  const POINT B = *ppt1;
  POINT ra{}, rb{};
  U_NAV_vRotatePoint(pRotContext, &A, &ra);
  U_NAV_vRotatePoint(pRotContext, &B, &rb);

  const S32 H = pNVI->nHorizonMM;
  // 887 / 1024 is about cos 30 degrees. With H 4000 the side points are (-2000, 3464) and (2000,
  // 3464), about 4000 from the centre, so two chords meeting at (0, 4000) stand in for the horizon
  // arc.
  const S32 chordY = static_cast<S32>(S64{887} * H / 1024);
  struct EDGE {
    POINT from, to;
    bool entersNegative;  // the sign of the cross product that enters
  };
  const std::array<EDGE, 5> edges{{
      {{pNVI->nClipRightBottom, pNVI->nClipBottom}, {pNVI->nClipRightHorizon, H}, true},
      {{pNVI->nClipLeftBottom, pNVI->nClipBottom}, {pNVI->nClipLeftHorizon, H}, false},
      {{pNVI->nClipLeftBottom, pNVI->nClipBottom}, {pNVI->nClipRightBottom, pNVI->nClipBottom}, true},
      {{-H / 2, chordY}, {0, H}, false},
      {{0, H}, {H / 2, chordY}, false},
  }};
  S32 entry = 0;
  S32 exit = kParamOne;
  for (size_t k = 0; k < edges.size(); ++k) {
    S32 cross = 0;
    const S32 t = U_NAV_s32LineSegmentIntersection(ra, rb, edges[k].from, edges[k].to, &cross);
    if (cross == 0) continue;  // parallel: no crossing
    const bool entering = edges[k].entersNegative ? cross < 0 : cross > 0;
    if (entering) {
      // Entering across the right edge at or past the far end means the whole line is outside; the
      // matching test below rejects a line that leaves at or before its start.
      if (k == 0 && t > 0xFFFF) return FALSE;
      entry = std::max(entry, t);
    } else {
      if (k == 0 && t <= 0) return FALSE;
      exit = std::min(exit, t);
    }
    // Nothing is left once the ranges cross: entering one edge at 32768 after leaving another at
    // 16384 misses the view.
    if (entry >= exit) return FALSE;
  }

  // The new ends from the ends as given; the shift rounds towards minus
  // infinity.
  const auto along = [](S32 from, S32 to, S32 t) {
    // The product needs 64 bits. From 0 to -3 at 32768 the exact value is -1.5 and the result -2.
    return static_cast<S32>(from + ((static_cast<S64>(t) * (S64{to} - from)) >> 16));
  };
  // The extra 1 moves the new end a step inside the edge. From x 0 to 1000 with entry 16384, 16385
  // * 1000 >> 16 gives 250. Both ends use the saved A and B, so moving the first does not bend the
  // second.
  if (entry > 0) *ppt0 = POINT{along(A.x, B.x, entry + 1), along(A.y, B.y, entry + 1)};
  if (exit != kParamOne) *ppt1 = POINT{along(A.x, B.x, exit - 1), along(A.y, B.y, exit - 1)};
  return TRUE;
}
