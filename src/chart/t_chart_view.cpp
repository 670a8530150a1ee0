/*
 * Draws the chart into a pane or the pop-up window and keeps a copy of the result, so that an
 * unchanged view is restored instead of rendered. A draw works out centre, rotation and scale,
 * then restores the saved picture, places a cached chart image or advances a sliced fast map; the
 * texts and navigation marks follow on top. The saving state (eSavedBitmapState) chooses among
 * these, and the pixels saved are meaningful only together with the view stored beside them. While
 * a fast map is unfinished the chart task stays paused through a pair of semaphores.
 */
#include "chart/t_chart_view.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_geometry.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "board/dd_lcd.h"
#include "runtime/dd_util.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_tick.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_active_menu.h"
#include "ui/u_view.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"

using namespace t_chart;

// live_map_source reads this after the render hook has run: T_CHART_MWL_DRAWN means the working
// copy holds the live map and may be shown again while the cursor moves.
std::atomic<S32> s_s32hasMapWeaverOnChartImageMain{0};
std::atomic<S32> s_s32hasMapWeaverOnChartImageRight{0};
// Set once a resting draw got the live map into the working copy; cleared before each new copy and
// when a moving draw cannot reuse the old one.
BOOLEAN b_hasMapWeaverOnChartImageMain = FALSE;
BOOLEAN b_hasMapWeaverOnChartImageRight = FALSE;

namespace {

// Mercator x wraps at half a turn; y is held at the projection's edge.
constexpr S32 kMercatorHalfTurn = 20038300;
// Exactly twice the half turn, so one addition or subtraction brings an x that ran over the edge
// back into range.
constexpr S32 kMercatorFullTurn = 40076600;
constexpr S32 kMercatorMaxY = 15433198;
// The saved picture: an 800 x 480 RGB565 screen, two pixels a word.
constexpr U32 kSavedWords = SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH / 2;
// An empty path id: the image choice matches it with images of no card.
constexpr size_t kPathBytes = 8;

// ---- Statics of the chart pane (view thread) ----
std::array<U32, kSavedWords> s_SavedBuffer{};
// The last completed draw of the main and the left pane.
std::array<NAV_VIEW_INFO, 2> s_aNVI{};
// Despite the name, the time of the last check of the live-map centre, not a deadline.
S32 s32MWLPositionChangeTimeout = 0;
// The centre last handed to the live mapper. It changes only when a new one is sent, so small
// moves add up against it.
POSITION posMapWeaverCenterLLSet{};
// A count of draws, not a time: while it is above zero the saved picture is not reused, so fresh
// live-map data gets rendered.
S32 s32MWDataUpdateTimeOut = 0;
// The GPS gate.
GPS_STATE s_GPSState = GPS_STATE_NONE;
// Compared with T_CHART_GPS_ERROR_READINGS before an error text is shown; a good reading sets it
// back to 0.
U8 s_u8ErrorCnt = 0;
// The corner texts of the last draw (diagnostics).
std::array<const ARRAY_OF_STRING_PTRS*, 3> s_apCornerText{};
// The image placement's look at the cursor.
POINT ptLastCursorMM{};
// The time at which the cursor last moved, or was last found absent; the rest period is measured
// from here.
S32 s32CursorPositionChangeTimeout = 0;
// A placement saw the cursor moving: the live map (and its "Delete" item at
// the cursor) is drawn only over a resting cursor, so the first draw after
// the cursor came to rest renders instead of restoring the saved picture.
bool s_bRenderOnCursorRest = false;

// The pop-up chart's own statics, of the same meaning as the pane's.
namespace popup {
// The view that belongs to the pop-up's saved pixels. Restoring the picture also takes the centre
// and the pixels per metre from here.
NAV_VIEW_INFO s_NVI{};
S32 s_nWindowWidth = 0;
MAPCONTEXT2 s_FastMapContext{};
BOOLEAN s_bOverzoom = FALSE;
BOOLEAN s_bNoChart = FALSE;
// TRUE from ask_pause to let_continue, so that each pause is matched by one wake-up.
BOOLEAN s_bChartTaskSleeping = FALSE;
}  // namespace popup

// What the fast map, the pause and the corner texts work on: the pane's
// statics or the pop-up's.
struct DRAW_STATICS {
  // Must outlive a single draw: a fast map is rendered in slices, and the next draw continues from
  // this context.
  MAPCONTEXT2* pFastMapContext;
  BOOLEAN* pbOverzoom;
  BOOLEAN* pbNoChart;
  BOOLEAN* pbChartTaskSleeping;
};

DRAW_STATICS pane_statics() { return {&s_FastMapContext, &s_bOverzoom, &s_bNoChart, &s_bChartTaskSleeping}; }
DRAW_STATICS popup_statics() {
  return {&popup::s_FastMapContext, &popup::s_bOverzoom, &popup::s_bNoChart, &popup::s_bChartTaskSleeping};
}

COLOR blank_colour() { return gCOLOR_pcolColorTable[T_CHART_BLANK_COLOR]; }

// Callers only compare the difference of two such times with a period, never the absolute value.
S32 now_ms() { return static_cast<S32>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds()); }

// A four-character item id from its name (the names chosen per pane).
FOURCHARID id_of(const char* name) { return MAKE_FOURCHARID(name[0], name[1], name[2], name[3]); }
// The validity flag is not asked for: true says that the item could be fetched, not that its value
// is valid. T_CHART_bCheckErrorConditions, which needs validity, calls the database directly.
bool read_u32(const char* id, U32* value) { return H_DATABASE_bFetchU32(id_of(id), value, nullptr, nullptr) != FALSE; }
bool read_s32(const char* id, S32* value) { return H_DATABASE_bFetchS32(id_of(id), value, nullptr, nullptr) != FALSE; }
bool read_float(const char* id, float* value) {
  return H_DATABASE_bFetchFloat(id_of(id), value, nullptr, nullptr) != FALSE;
}
// A Boolean item; FALSE when absent.
bool flag(const char* id) {
  BOOLEAN value = FALSE;
  return H_DATABASE_bFetchBoolean(id_of(id), &value, nullptr, nullptr) != FALSE && value != FALSE;
}
void write_s32(const char* id, S32 value) { H_DATABASE_bUpdateValueS32(id_of(id), value, P_NORMAL); }
void write_float(const char* id, float value) { H_DATABASE_bUpdateValueFloat(id_of(id), value, P_NORMAL); }

// Fills the rectangle (inclusive edges, y up) with the blank colour.
void fill(BITMAP* pBitmap, S32 left, S32 bottom, S32 right, S32 top) {
  // An empty strip arrives here as right = left - 1. Without this return a reversed rectangle
  // would turn into a huge unsigned size in the call below.
  if (right < left || top < bottom) return;
  const POINT at{left, bottom};
  G_BOX_vDrawFilled(pBitmap, blank_colour(), &at, static_cast<U32>(right - left + 1),
                    static_cast<U32>(top - bottom + 1));
}
void fill_pane(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  fill(pBitmap, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop);
}

// The views whose left window holds a chart of its own, with its own state, scale item and offset
// items.
bool split_chart_view(LAYER_ID view) {
  return view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY ||
         view == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY;
}
// The subset in which both windows hold a chart. Here the panes also share the cursor statics and
// the live-map centre, so only one of them may update these.
bool two_chart_view(LAYER_ID view) {
  return view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY;
}
// The pane of the current split in the two-chart views: the right pane when
// the split is the right window, else the left pane.
bool current_split_pane(bool leftPane) {
  const bool rightSplit = U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW;
  return leftPane ? !rightSplit : rightSplit;
}

// Mercator x wrapped to one turn, y held at the projection's edge.
POINT offset_centre(const POINT& centre, S32 dx, S32 dy) {
  // Summed in 64 bits, so a large offset cannot overflow before the wrap. Example: x 20000000 plus
  // dx 100000 gives 20100000, which is past the half turn and becomes -19976600.
  S64 x = S64{centre.x} + dx;
  S64 y = S64{centre.y} + dy;
  if (x > kMercatorHalfTurn) x -= kMercatorFullTurn;
  if (x < -kMercatorHalfTurn) x += kMercatorFullTurn;
  // Unlike x, y does not wrap: a centre pushed beyond the edge stays on it.
  y = std::clamp<S64>(y, -kMercatorMaxY, kMercatorMaxY);
  return POINT{static_cast<S32>(x), static_cast<S32>(y)};
}

// The user's map offset ("SCON" x, "SCOT" y) applied to pNVI's centre;
// TRUE when one is active.
bool apply_map_offset(NAV_VIEW_INFO* pNVI) {
  S32 dy = 0;
  S32 dx = 0;
  // Both items must be present; one missing item counts as no offset, just as two zeros do.
  if (read_s32("SCOT", &dy) && read_s32("SCON", &dx) && (dx != 0 || dy != 0)) {
    // Worked out from ptCenterMM, which stays unchanged, so a second call never adds the offset
    // twice. Call it again whenever ptCenterMM has been changed.
    pNVI->ptOffsetCenterMM = offset_centre(pNVI->ptCenterMM, dx, dy);
    return true;
  }
  // Written also without an offset, because the image search and the fast map read
  // ptOffsetCenterMM and not ptCenterMM.
  pNVI->ptOffsetCenterMM = pNVI->ptCenterMM;
  return false;
}

// The bitmap copy of a pane: both clip rectangles set to the rectangle.
void clip_copy(BITMAP* pCopy, const BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  *pCopy = *pBitmap;
  // The copied header still points at the caller's pixels, so drawing through the copy reaches the
  // screen page while the caller's own clip rectangles stay as they were.
  pCopy->s32ClipLeft = pCopy->s32ClipLeft_full_screen = w.s32ClipLeft;
  pCopy->s32ClipRight = pCopy->s32ClipRight_full_screen = w.s32ClipRight;
  pCopy->s32ClipBottom = pCopy->s32ClipBottom_full_screen = w.s32ClipBottom;
  pCopy->s32ClipTop = pCopy->s32ClipTop_full_screen = w.s32ClipTop;
}

// Needs pNVI->pBitmap to be set. The clip area is set afterwards by the callers, once the window
// size is known.
void init_drawing_context(NAV_VIEW_INFO* pNVI) {
  BITMAP* b = pNVI->pBitmap;
  gr_InitGC(&pNVI->GrContext, b->__u32PixelWidthOfBuffer, b->__u32PixelHeightOfBuffer,
            reinterpret_cast<COLOR*>(b->pBuffer));
  gr_SetPatternStatus(&pNVI->GrContext, 0);
  gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNVI->GrContext, 0);
  gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
}

// Rotation to the nearest whole degree, folded into 0 to 180.
S32 rotation_difference(S32 a, S32 b) {
  // The C++ remainder keeps the sign, hence the correction below. Example: 10 against 350 gives
  // -340, then 20; 350 against 10 gives 340, which is folded to 20 as well.
  S32 d = (a - b) % 360;
  if (d < 0) d += 360;
  return d > 180 ? 360 - d : d;
}

// The saved picture's continuity test: a view that turned by less than
// maxTurn + 1 degrees, kept its scale and moved by less than half a pixel
// takes over the last view's geometry (TRUE); otherwise FALSE.
bool keep_geometry(NAV_VIEW_INFO* pNVI, const NAV_VIEW_INFO& last, S32 maxTurn) {
  if (rotation_difference(pNVI->nChartRotation, last.nChartRotation) > maxTurn) return false;
  // The second test also catches the zeroed view that stands here before the first completed draw.
  if (last.nChartScale != pNVI->nChartScale || last.nPixelsPerMMM <= 0) return false;
  // Strictly within half a pixel, compared in pixels: the same bound as half
  // of the whole metres a pixel spans wherever that division is exact (every
  // plain scale from step 13 up), and a still view stays still also at the
  // fine steps, whose pixel is less than two metres.
  const S64 halfPixel = S64{1} << 19;
  // nPixelsPerMMM counts pixels per 2^20 metres, so metres times it is a distance in 1/2^20 pixel.
  // At 65536 (16 m a pixel) a move of 7 m gives 458752 and passes; 8 m gives 524288, exactly the
  // bound, and fails.
  const S64 dx = std::abs(S64{pNVI->ptCenterMM.x} - last.ptCenterMM.x) * last.nPixelsPerMMM;
  const S64 dy = std::abs(S64{pNVI->ptCenterMM.y} - last.ptCenterMM.y) * last.nPixelsPerMMM;
  if (dx >= halfPixel || dy >= halfPixel) return false;
  // Going back to the old centre keeps the comparison tied to the drawn picture: a slow drift adds
  // up over several draws until it reaches half a pixel, instead of being forgiven each time. On
  // every false return pNVI is left untouched.
  pNVI->ptCenterMM = last.ptCenterMM;
  pNVI->nChartRotation = last.nChartRotation;
  pNVI->RotContext = last.RotContext;
  return true;
}

// Each step of the scale halves the pixels per 2^20 metres. Step 16 gives 1 << 16 = 65536, or 16 m
// a pixel; with bOldEyes it is 131072, or 8 m.
S32 plain_pixels_per_mmm(S32 nChartScale, BOOLEAN bOldEyes) {
  const S32 shift = std::clamp(32 - nChartScale, 0, 30);
  const S64 p = (S64{1} << shift) * (bOldEyes != FALSE ? 2 : 1);
  // Steps of 2 and below give 2^30, which doubles to 2^31 and no longer fits an S32, hence the
  // limit. The result is at least 1, so it can serve as a divisor.
  return static_cast<S32>(std::min<S64>(p, 0x7FFFFFFF));
}

// ---- The pause of the chart task ----
void ask_pause(const DRAW_STATICS& st) {
  // A fast map may be started again while the last one still holds the pause; the chart task is
  // then not asked a second time.
  if (*st.pbChartTaskSleeping != FALSE) return;
  *st.pbChartTaskSleeping = TRUE;
  // AWAKE is set pending before SLEEP is signalled, so the semaphore the pause ends on is prepared
  // by the time the chart task reacts.
  L_SEMA_SetPending(SEMA_CHART_AWAKE);
  L_SEMA_Signal(SEMA_CHART_SLEEP);
}
void let_continue(const DRAW_STATICS& st) {
  // Called on every path that ends a fast map, and also when a finished image replaces one;
  // without a pause of this owner it signals nothing.
  if (*st.pbChartTaskSleeping == FALSE) return;
  *st.pbChartTaskSleeping = FALSE;
  L_SEMA_Signal(SEMA_CHART_AWAKE);
}

// ---- The saved picture ----
bool full_width(const WINDOW_LOCATION& w) {
  return w.s32ClipLeft == 0 && w.s32ClipRight + 1 >= SCREEN_PIXELS_WIDE;
}
// Only the header is built anew, in the caller's storage; the pixels are the one static buffer, so
// the picture survives from draw to draw.
BITMAP* saved_bitmap(BITMAP* pHeader) {
  return G_BUFFERS_pCreateBitmap(SCREEN_PIXELS_WIDE, SCREEN_PIXELS_HIGH, pHeader, s_SavedBuffer.data());
}
// Counts blocks of 2 x 2 pixels at 8 bytes, so odd sizes are rounded up. For 800 x 480 this is 240
// x 400 x 8 = 768000 bytes, exactly the size of s_SavedBuffer.
size_t page_bytes(const BITMAP* b) {
  return static_cast<size_t>((b->pixels_high + 1) / 2) * static_cast<size_t>((b->pixels_wide + 1) / 2) * 8u;
}
// Copies the pane's picture into the saved buffer (bSave) or back; the whole
// page when the pane spans the screen from x = 0, else its columns.
void copy_saved(BITMAP* pPane, const WINDOW_LOCATION& w, bool bSave, bool bColumnsOnly) {
  BITMAP header{};
  BITMAP* saved = saved_bitmap(&header);
  if (saved == nullptr || pPane->pBuffer == nullptr) return;
  // Both ways of copying need equal buffer sizes. With another shape nothing is saved or restored.
  const bool sameShape = pPane->__u32PixelWidthOfBuffer == saved->__u32PixelWidthOfBuffer &&
                         pPane->__u32PixelHeightOfBuffer == saved->__u32PixelHeightOfBuffer;
  if (!bColumnsOnly && full_width(w) && sameShape) {
    if (bSave) {
      DD_UTIL_FastMemcpyProxy(saved->pBuffer, pPane->pBuffer, page_bytes(saved));
    } else {
      DD_UTIL_FastMemcpyProxy(pPane->pBuffer, saved->pBuffer, page_bytes(saved));
    }
    return;
  }
  // Each pane uses the same columns in the buffer as on the screen, so the two panes of a split
  // view share one buffer without overwriting each other. The limits keep the copy inside columns
  // 0 to 799.
  const S32 left = std::max<S32>(w.s32ClipLeft, 0);
  const S32 right = std::min<S32>(w.s32ClipRight, SCREEN_PIXELS_WIDE - 1);
  if (right < left || !sameShape) return;
  const U32 n = static_cast<U32>(right - left + 1);
  if (bSave) {
    G_BMP_vCopyRegion(pPane, saved, left, left, n);
  } else {
    G_BMP_vCopyRegion(saved, pPane, left, left, n);
  }
}

const FONT_DEF* scale_font() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}
void draw_scale_bar(NAV_VIEW_INFO* pNVI, LAYER_ID view, const WINDOW_LOCATION& w) {
  // The bar sits at half the window's height. The two instrument views get it at the right edge,
  // all others at the left.
  const S32 y = w.s32ClipBottom + pNVI->nWindowHeight / 2;
  if (view == CHART_INSTRUMENT_VIEW_PRIORITY || view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY) {
    T_CHART_vRenderChartScaleOnRight(pNVI, w.s32ClipRight - 2, y, scale_font());
  } else {
    T_CHART_vRenderChartScale(pNVI, w.s32ClipLeft + 2, y, scale_font());
  }
}

// The wake-up of the chart task after a finished fast map.
void wake_chart_task() {
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_CHART_WAKE_UP);
  H_MEMORY_eSendMail(M_CHART, &msg->msghdr, NORMAL_PRIORITY);
}

// The fast map's chart choice with the view thread's jump buffer armed: a
// chart-file read that fails inside the choice (a card pulled) comes back
// here as "no chart fits" instead of finding no armed buffer.
ERRORCODE choose_fast_map_view(NAV_VIEW_INFO* pNVI, MAPCONTEXT2* pContext, BOOLEAN bOldEyes) {
  // Must be constructed before setjmp and stay alive during the choice, since a failing read jumps
  // through the buffer it supplies.
  U_CHART_CACHE_JUMP_ARMING arming;
  // setjmp returns 0 when the buffer is armed and a second time, with another value, after a jump.
  // It has to stand in this function: a jump buffer is dead once the function that called setjmp
  // has returned.
  if (setjmp(arming.buffer()) != 0) return CHART_NO_VIEW;
  // Searches around the offset centre, so a map moved by the user gets the chart beneath the view.
  // The choice is left in pContext and ptCenterRel for the slices that follow.
  return T_CHART_eChooseView(CHART_FILETYPE_VC2, pNVI->nChartScale, &pNVI->ptOffsetCenterMM, pContext,
                             &pNVI->ptCenterRel, T_CHART_FAST_MAP_OVERZOOM, nullptr, nullptr, bOldEyes);
}

// States other than the two in progress pass through unchanged.
RENDERING_STATE completed(RENDERING_STATE e) {
  if (e == SBS_FAST_IN_PROGRESS) return SBS_FAST_COMPLETE;
  if (e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) return SBS_PARTIAL_PLUS_FAST_COMPLETE;
  return e;
}

// Start of the fast map (vendor source, and every source in the pop-up):
// the chart choice, then the first slice. bPopup: no enlarged chart and no
// borders when the map completes at once.
void start_fast_map(NAV_VIEW_INFO* pNVI, CHART_BITMAP_STATE* pState, const DRAW_STATICS& st, bool bPopup) {
  // The pop-up ignores the enlarged chart here too, in step with bOldEyes being FALSE in its view.
  const BOOLEAN oldEyes = bPopup ? FALSE : pNVI->bOldEyes;
  // Without charts, or below the first scale the decoration supports, only the grid is drawn. This
  // returns before the pause, so the chart task is not disturbed.
  if (s_bChartsAvailable.load() == FALSE || pNVI->nChartScale < T_CHART_DECOR_FIRST_SCALE) {
    pNVI->nPixelsPerMMM = plain_pixels_per_mmm(pNVI->nChartScale, oldEyes);
    T_CHART_vRenderLatLonLines(pNVI, FALSE);
    *st.pbOverzoom = FALSE;
    *st.pbNoChart = TRUE;
    // Marked complete, so that the next draws restore the grid picture instead of trying the
    // choice again.
    pState->eSavedBitmapState = SBS_COMPLETE;
    return;
  }
  // The pause comes before the chart choice and lasts until the map is finished or found to be
  // missing, which may be several draws later.
  ask_pause(st);
  MAPCONTEXT2* ctx = st.pFastMapContext;
  // The context still holds the previous map; header, zoom and views are cleared and the layers
  // switched off before the choice fills it again.
  ch2_ClearMapHeader(ctx);
  ch2_ClearMapZoom(ctx);
  ch2_ClearMapView(ctx);
  ch2_ClearChartView(ctx);
  ch2_SetAllLayersOff(ctx);
  ctx->sVideoSize.iWidth = T_CHART_FAST_MAP_VIDEO_WIDTH;
  ctx->sVideoSize.iHeight = T_CHART_FAST_MAP_VIDEO_HEIGHT;
  const ERRORCODE e = choose_fast_map_view(pNVI, ctx, oldEyes);
  // A map view without height counts as no chart, even though the choice succeeded.
  if (e == VENDOR_OK && ctx->sMapView.sRightTopInMM.y != ctx->sMapView.sLeftBottomInMM.y) {
    const S64 h = S64{ctx->sMapHeader.slTopInMercatorMeters} - ctx->sMapHeader.slBottomInMercatorMeters;
    // Pixel rows per 2^20 metres, rounded to nearest. Example: 4096 rows over 65536 m give 65536,
    // or 16 m a pixel. An empty or reversed height gives 0 instead of a division by zero.
    S64 ppm = h > 0 ? ((S64{ctx->sMapHeader.slResolutionY} << 20) + h / 2) / h : 0;
    // Each step of iScaling halves the scale: with 1, the 65536 of the example becomes 32768, or
    // 32 m a pixel. Negative steps count as 0 here.
    ppm >>= std::clamp<SINT>(ctx->sMapZoom.iScaling, 0, 62);
    if (oldEyes != FALSE) ppm *= 2;
    pNVI->nPixelsPerMMM = static_cast<S32>(std::clamp<S64>(ppm, 0, 0x7FFFFFFF));
    // Behind a chart the grid depends on "SCLG" and is drawn before the map. Where no chart is
    // found, it is drawn whatever that setting says.
    if (flag("SCLG")) T_CHART_vRenderLatLonLines(pNVI, TRUE);
    // FALSE starts the map from its beginning; continue_fast_map passes TRUE to go on with the
    // same context.
    if (T_CHART_eRenderFastMap(ctx, pNVI, FALSE) == VENDOR_OK) {
      if (!bPopup) T_CHART_vRenderMapBorders(pNVI);
      // The chart task may read charts again only after the last slice, then gets its mail. The
      // state moves from in progress to complete, which allows the picture to be reused.
      let_continue(st);
      wake_chart_task();
      pState->eSavedBitmapState = completed(pState->eSavedBitmapState);
    } else {
      // More slices are needed: this asks for another draw, which continues the map. The chart
      // task stays paused meanwhile.
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
    *st.pbNoChart = FALSE;
    *st.pbOverzoom = ctx->sChartView.iScaling < 0 ? TRUE : FALSE;
  } else {
    // No chart supplies a scale, so the one of the plain view step is used; grid, scale bar and
    // overlay then still agree.
    pNVI->nPixelsPerMMM = plain_pixels_per_mmm(pNVI->nChartScale, oldEyes);
    T_CHART_vRenderLatLonLines(pNVI, FALSE);
    T_CHART_vRenderMapBorders(pNVI);
    *st.pbOverzoom = FALSE;
    *st.pbNoChart = TRUE;
    let_continue(st);
    pState->eSavedBitmapState = SBS_COMPLETE;
  }
}

// The fast-map step after a restored picture: continues a fast map in
// progress; TRUE when the scale bar is to be drawn.
bool continue_fast_map(NAV_VIEW_INFO* pNVI, CHART_BITMAP_STATE* pState, const DRAW_STATICS& st, bool bBorders) {
  const RENDERING_STATE e = pState->eSavedBitmapState;
  // A finished picture already contains its scale bar, so false tells the caller to leave it
  // alone.
  if (e != SBS_FAST_IN_PROGRESS && e != SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) return false;
  // The slice is drawn over the restored picture, which holds the earlier slices; the caller
  // therefore restores first and saves again afterwards.
  if (T_CHART_eRenderFastMap(st.pFastMapContext, pNVI, TRUE) == VENDOR_OK) {
    if (bBorders) T_CHART_vRenderMapBorders(pNVI);
    let_continue(st);
    pState->eSavedBitmapState = completed(e);
  } else {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  return true;
}

// The corner texts of a pane or of the pop-up.
void corner_texts(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth, bool bMapOffset,
                  bool bChartsShown, const DRAW_STATICS& st) {
  const ARRAY_OF_STRING_PTRS* s1 = bMapOffset ? &Map_Offset_Active : nullptr;
  const ARRAY_OF_STRING_PTRS* s2 = nullptr;
  // Loading takes precedence: as long as charts are not shown, the "no chart" flag is not looked
  // at.
  if (s_bChartsAvailable.load() == FALSE || !bChartsShown) {
    s2 = &Loading_Charts;
  } else if (*st.pbNoChart != FALSE) {
    s2 = &No_Chart;
  }
  // The text appears for the vendor's charts only, and not in POS mode, whatever the flag holds.
  const bool overzoom = *st.pbOverzoom != FALSE && U_CHART_GENERIC_bIsChartVendor() != FALSE &&
                        U_CHART_GENERIC_bIsPOSMode() == FALSE;
  s_apCornerText = {s1, s2, overzoom ? &Overzoom : nullptr};
  T_CHART_vDrawUpperRightStrings(pBitmap, psWindowSpec, nWindowWidth, s1, s2, s_apCornerText[2]);
}

// The image placement's test whether the cursor moves.
bool cursor_moving(const NAV_VIEW_INFO* pNVI, U32 nLeftPane) {
  const S32 now = now_ms();
  // The statics below serve both panes. The pane outside the current split reports a resting
  // cursor and leaves them alone; otherwise the panes would disturb each other's timing.
  if (two_chart_view(s_eView) && !current_split_pane(nLeftPane == CHART_TYPE_LEFT)) return false;
  // Without a cursor the clock is kept fresh and the pending render is dropped, so nothing is left
  // over when the cursor goes away.
  if (pNVI->bCursorActive == FALSE) {
    s32CursorPositionChangeTimeout = now;
    s_bRenderOnCursorRest = false;
    return false;
  }
  POINT cursor{};
  if (!read_s32("ICLT", &cursor.y) || !read_s32("ICLN", &cursor.x)) {
    s32CursorPositionChangeTimeout = now;
    s_bRenderOnCursorRest = false;
    return false;
  }
  bool moving = false;
  if (cursor.x != ptLastCursorMM.x || cursor.y != ptLastCursorMM.y) {
    s32CursorPositionChangeTimeout = now;
    // A cursor that stopped still counts as moving up to and including T_CHART_CURSOR_REST_MS.
    // cursor_came_to_rest uses the strict opposite, so the two never claim the same moment.
    moving = true;
  } else if (now - s32CursorPositionChangeTimeout <= T_CHART_CURSOR_REST_MS) {
    moving = true;
  }
  ptLastCursorMM = cursor;
  // Remembers that the picture now being built lacks what is drawn over a resting cursor; a later
  // draw takes this as its order to render again.
  s_bRenderOnCursorRest = moving;
  return moving;
}

// The cursor seen moving by a placement has rested since: the picture saved
// then lacks what is drawn over a resting cursor.
bool cursor_came_to_rest() {
  return s_bRenderOnCursorRest && now_ms() - s32CursorPositionChangeTimeout > T_CHART_CURSOR_REST_MS;
}

// The image centre (cx, cy) in Mercator metres.
POINT image_centre_mm(const CHART_IMAGE* image) {
  // Two steps through the image's own map context: from its relative centre to absolute pixels,
  // then to metres.
  POINT abs{};
  POINT mm{};
  ch2_AbsolutePixels(&image->MapContext, &image->ptCenterRel, &abs);
  ch2_PixelToMeter(&image->MapContext, &abs, &mm);
  return mm;
}

// The source of the placement after the live depth map (step 9).
const BITMAP* live_map_source(NAV_VIEW_INFO* pNVI, CHART_IMAGE* image, const POINT& centre, bool moving,
                              const POINT& ptLLImage, S32 width, S32 height, bool rightPane, U32 nLeftPane,
                              bool twoCharts) {
  CHART_IMAGE* work = rightPane ? &s_s_aChartImageMWLRight : &s_aChartImageMWLMain;
  std::atomic<S32>& state = rightPane ? s_s32hasMapWeaverOnChartImageRight : s_s32hasMapWeaverOnChartImageMain;
  BOOLEAN& has = rightPane ? b_hasMapWeaverOnChartImageRight : b_hasMapWeaverOnChartImageMain;
  // Without a working bitmap there is nowhere to draw the live map, so the plain image is placed.
  if (work->pBitmap == nullptr || work->pBitmap->pBuffer == nullptr || image->pBitmap == nullptr) {
    return image->pBitmap;
  }
  if (moving) {
    // While the cursor moves, the live map is not drawn again. The last copy serves if it was made
    // from an image of the same rotation, scale and centre; otherwise the plain image is shown.
    if (state.load() == T_CHART_MWL_DRAWN && work->nChartRotation == image->nChartRotation &&
        work->nChartScale == image->nChartScale && work->nPixelsPerMMM == image->nPixelsPerMMM &&
        work->ptCenterRel.x == centre.x && work->ptCenterRel.y == centre.y) {
      return work->pBitmap;
    }
    // Spoils the stored centre, so that the comparison above does not take this outdated copy for
    // a match.
    work->ptCenterRel.x = 0;
    has = FALSE;
    return image->pBitmap;
  }
  has = FALSE;
  // The header assignment below also overwrites the pixel pointer. It is kept here and put back,
  // or the working bitmap would share the cached image's pixels and lose its own buffer.
  U32* pixels = work->pBitmap->pBuffer;
  *work->pBitmap = *image->pBitmap;
  work->pBitmap->pBuffer = pixels;
  work->nChartRotation = image->nChartRotation;
  work->nChartScale = image->nChartScale;
  work->nPixelsPerMMM = image->nPixelsPerMMM;
  work->s32CfsSequenceNo = image->s32CfsSequenceNo;
  // In the working image this field holds Mercator metres, not relative pixels as in the cached
  // image; the comparison for a moving cursor relies on that.
  work->ptCenterRel = centre;
  const S32 w = image->pBitmap->pixels_wide;
  const S32 h = image->pBitmap->pixels_high;
  // The pixels are copied because the live map is drawn into them; the cached image stays free of
  // it and can be used again. The size counts 2 x 2 blocks of 8 bytes, as in page_bytes.
  DD_UTIL_Memcpy(pixels, image->pBitmap->pBuffer, ((w + 1) / 2) * ((h + 1) / 2) * 8);
  const BOOLEAN paneFlag = twoCharts ? static_cast<BOOLEAN>(nLeftPane) : TRUE;
  CHART_hooks().T_NAV_vRenderMWL(pNVI, work->pBitmap, centre.x, centre.y, ptLLImage.x, ptLLImage.y, width, height,
                                 paneFlag);
  // The hook's result shows in the state, so it can be read only after the call.
  if (state.load() == T_CHART_MWL_DRAWN) has = TRUE;
  return work->pBitmap;
}

// The layer function's render and fast-map steps (19 to 21) for a pane;
// FALSE when the charts count as not shown (another source, nothing placed,
// a detailed render running).
struct PANE_DRAW {
  NAV_VIEW_INFO* pNVI;
  CHART_BITMAP_STATE* pState;
  // The pane's last completed draw, to which the saved pixels belong.
  const NAV_VIEW_INFO* pLast;
  const WINDOW_LOCATION* pWindow;
  LAYER_ID view;
  bool leftPane;
  bool vesselOffset;
  S32 uWidthOffset;
  // The view the vessel offset was worked out for. An image of another rotation or other pixels
  // per metre makes the offset stale.
  const NAV_VIEW_INFO* pOffsetCopy;
};

void restore_saved(NAV_VIEW_INFO* pNVI, const WINDOW_LOCATION& w, const NAV_VIEW_INFO& last) {
  copy_saved(pNVI->pBitmap, w, false, false);
  // The saved pixels were drawn at the last view's scale and centre; with the new view's values,
  // scale bar and overlay would not fit them.
  pNVI->nPixelsPerMMM = last.nPixelsPerMMM;
  pNVI->ptCenterRel = last.ptCenterRel;
}

// The vessel offset for the image just placed: recomputed when the image's
// rotation or scale differs from the view the offset was computed for.
void offset_for_image(NAV_VIEW_INFO* pNVI, bool leftPane, S32 uWidthOffset) {
  // Starts again from the boat, because ptCenterMM already contains the first offset, which would
  // otherwise count twice. Rotation and pixels per metre are by now those of the placed image.
  pNVI->ptCenterMM = pNVI->ptBoatMM;
  NAV_VIEW_INFO copy = *pNVI;
  copy.nWindowWidth -= uWidthOffset;
  U32 orientation = 0;
  read_u32("SCOR", &orientation);
  float angle = 0.0f;
  if (T_CHART_bGetVesselOffsetAngle(orientation != 0 ? TRUE : FALSE, pNVI->fBoatHeading, leftPane ? TRUE : FALSE,
                                    &angle) != FALSE) {
    copy.fBoatHeading = angle;
  }
  float fx = 0.0f;
  float fy = 0.0f;
  if (T_CHART_bGetVesselOffsetPixelDistance(&copy, &fx, &fy, leftPane ? TRUE : FALSE) != FALSE &&
      pNVI->nPixelsPerMMM > 0) {
    // Turns pixels into metres: at 65536 pixels per 2^20 metres a pixel is 16 m, so an offset of
    // 10 pixels moves the centre by 160 m.
    const float metresPerPixel = static_cast<float>(1 << 20) / static_cast<float>(pNVI->nPixelsPerMMM);
    fx *= metresPerPixel;
    fy *= metresPerPixel;
    pNVI->ptCenterMM.x = static_cast<S32>(static_cast<float>(pNVI->ptCenterMM.x) + fx);
    pNVI->ptCenterMM.y = static_cast<S32>(static_cast<float>(pNVI->ptCenterMM.y) + fy);
    write_float(leftPane ? "OSXL" : "OSXS", fx);
    write_float(leftPane ? "OSYL" : "OSYS", fy);
  }
  // The second placement searches by the offset centre, which has to follow the new ptCenterMM.
  apply_map_offset(pNVI);
}

bool render_pane(const PANE_DRAW& d) {
  NAV_VIEW_INFO* nvi = d.pNVI;
  CHART_BITMAP_STATE* state = d.pState;
  const WINDOW_LOCATION& w = *d.pWindow;
  const DRAW_STATICS st = pane_statics();
  const U32 pane = d.leftPane ? CHART_TYPE_LEFT : CHART_TYPE_MAIN;
  const bool vendor = U_CHART_GENERIC_bIsChartVendor() != FALSE;
  // Cleared before the search, not after it: an image announced while this draw is running sets
  // the flag again and gets its own draw.
  state->bBitmapUpdateAvailable.store(FALSE);
  BOOLEAN overzoom = FALSE;
  BOOLEAN covered = FALSE;
  BOOLEAN complete = FALSE;
  BOOLEAN placed = FALSE;
  if (d.vesselOffset) {
    placed = T_CHART_bRenderingAvailable(nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom, &covered, &complete, TRUE,
                                         pane);
    // The first placement replaced rotation and scale in the view by those of the image. If they
    // differ from what the offset was computed with, the boat would sit at the wrong pixel, so
    // offset and placement are done again.
    if (placed != FALSE && (nvi->nChartRotation != d.pOffsetCopy->nChartRotation ||
                            nvi->nPixelsPerMMM != d.pOffsetCopy->nPixelsPerMMM)) {
      offset_for_image(nvi, d.leftPane, d.uWidthOffset);
      placed = T_CHART_bRenderingAvailable(nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom, &covered, &complete,
                                           TRUE, pane);
    }
  } else {
    placed = T_CHART_bRenderingAvailable(nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom, &covered, &complete,
                                         nvi->bCursorActive, pane);
  }
  const RENDERING_STATE e = state->eSavedBitmapState;
  // Restores first, then adds the next slice if a fast map is running. The scale bar is drawn
  // again only after a slice.
  auto restore_and_continue = [&]() {
    restore_saved(nvi, w, *d.pLast);
    if (continue_fast_map(nvi, state, st, true)) draw_scale_bar(nvi, d.view, w);
  };
  if (placed == FALSE) {
    // Any state other than SBS_NONE means that the saved buffer holds a usable picture, which is
    // better than a blank pane while the image is missing.
    if (e != SBS_NONE) {
      restore_and_continue();
      return true;
    }
    fill_pane(nvi->pBitmap, w);
    if (vendor) {
      // Set before the start, because a map that completes in its first slice is turned into the
      // finished state from this one.
      state->eSavedBitmapState = SBS_FAST_IN_PROGRESS;
      start_fast_map(nvi, state, st, false);
      draw_scale_bar(nvi, d.view, w);
      return true;
    }
    // For other sources there is no fast map. The pane stays blank, the state stays SBS_NONE so
    // the next draw searches again, and a running detailed render makes the corner text say that
    // charts are loading.
    const bool shown = s_bDetailedRenderingInProgress.load() == FALSE;
    // At an unchanged scale the last known values are closer to the coming image than the plain
    // step's.
    if (d.pLast->nChartScale == nvi->nChartScale) {
      nvi->ptCenterRel = d.pLast->ptCenterRel;
      nvi->nPixelsPerMMM = d.pLast->nPixelsPerMMM;
    } else {
      nvi->nPixelsPerMMM = plain_pixels_per_mmm(nvi->nChartScale, FALSE);
    }
    draw_scale_bar(nvi, d.view, w);
    return shown;
  }
  if (covered == FALSE) {
    // The image covers only part of the pane. An unfinished fast map goes on, and a complete
    // picture stays, rather than being replaced by a partial one.
    if (e == SBS_FAST_IN_PROGRESS || e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || e == SBS_COMPLETE) {
      restore_and_continue();
      return true;
    }
    s_bNoChart = FALSE;
    if (vendor) {
      state->eSavedBitmapState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
      start_fast_map(nvi, state, st, false);
    }
    draw_scale_bar(nvi, d.view, w);
    return true;
  }
  // The image covers the pane but is still being rendered. The fast-map picture stays until the
  // image is complete, so the display does not step back to an unfinished one.
  if ((e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || e == SBS_PARTIAL_PLUS_FAST_COMPLETE) && complete == FALSE) {
    restore_and_continue();
    return true;
  }
  s_bOverzoom = overzoom;
  s_bNoChart = FALSE;
  draw_scale_bar(nvi, d.view, w);
  // The image may have arrived in the middle of a fast map. That map is not continued, so the
  // pause it asked for has to end here.
  let_continue(st);
  state->eSavedBitmapState = SBS_COMPLETE;
  return true;
}

// Finish of a draw: "ICPM" and the saved picture.
void publish_pixels_per_mmm(S32 n) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICPM"), n, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
}

}  // namespace

// ---------------------------------------------------------------------------

BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading) {
  U32 fix = 0;
  BOOLEAN fixValid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("IPFI"), &fix, &fixValid, nullptr) == FALSE) {
    // The item is missing altogether: FALSE makes the caller blank the pane. Once the error is
    // shown, it is not set again.
    if (s_GPSState == GPS_STATE_NO_RECEIVER) return FALSE;
    if (s_u8ErrorCnt < T_CHART_GPS_ERROR_READINGS) {
      ++s_u8ErrorCnt;
      return FALSE;
    }
    T_NAV_vSetNavUIError(&No_GPS_Receiver_Connected);
    s_GPSState = GPS_STATE_NO_RECEIVER;
    return FALSE;
  }
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  BOOLEAN headingValid = FALSE;
  // The longitude is asked for only when there is a latitude; without one lonValid stays FALSE and
  // the position is rejected below.
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), pnBoatLat, &latValid, nullptr) != FALSE) {
    H_DATABASE_bFetchS32(FOURCC("ILON"), pnBoatLon, &lonValid, nullptr);
  }
  H_DATABASE_bFetchFloat(FOURCC("IHDG"), pfBoatHeading, &headingValid, nullptr);
  // A bad reading: the error once more than eight came in a row.
  auto bad_reading = [](GPS_STATE eState, const ARRAY_OF_STRING_PTRS* pText) {
    if (s_GPSState == eState) return;
    if (s_u8ErrorCnt >= T_CHART_GPS_ERROR_READINGS) {
      T_NAV_vSetNavUIError(pText);
      s_GPSState = eState;
      return;
    }
    s_u8ErrorCnt = s_GPSState == GPS_STATE_FIX ? 0 : static_cast<U8>(s_u8ErrorCnt + 1);
  };
  if (fixValid == FALSE) {
    bad_reading(GPS_STATE_NO_RECEIVER, &No_GPS_Receiver_Connected);
    // An item that exists but is invalid still returns TRUE: the chart is drawn and only the error
    // text tells of the missing position.
    return TRUE;
  }
  // A fix counts only with a valid latitude, longitude and heading; one of them missing is treated
  // as no fix.
  if (fix != 0 && latValid != FALSE && lonValid != FALSE && headingValid != FALSE) {
    // The error text is cleared once, on the change to a fix, not at each good reading.
    if (s_GPSState != GPS_STATE_FIX) {
      T_NAV_vClearNavUIError();
      s_GPSState = GPS_STATE_FIX;
    }
    s_u8ErrorCnt = 0;
    return TRUE;
  }
  bad_reading(GPS_STATE_NO_FIX, &No_GPS_Position_Fix);
  return TRUE;
}

// Finds a cached image for the view, adopts its geometry in pNVI, blanks the parts of the pane it
// does not reach, adds the overlays and copies the rest. FALSE means nothing was drawn; pNVI's
// rotation and scale are then untouched.
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset, U32 nLeftPane) {
  if (s_bChartsAvailable.load() == FALSE) return FALSE;
  // Path id and transparency: the card path, or the lake-chart pair.
  std::array<char, kPathBytes + 1> path{};
  U_CHART_GENERIC_vGetCurrentPathName(path.data());
  // The name is used as a string below, so the last of the nine bytes is forced to zero.
  path[kPathBytes] = '\0';
  U8 transparency = 0;
  // The view being drawn (stored by the layer function before it places).
  const LAYER_ID view = s_eView;
  // In the two-chart views the right pane has layers and transparency of its own; everywhere else
  // the first set applies.
  const bool rightSet = two_chart_view(view) && nLeftPane == CHART_TYPE_MAIN;
  const S32 overlay = rightSet ? s_s32OverlayLayerIndexR : s_s32OverlayLayerIndex;
  // A negative index means that no overlay is chosen, and the card path stands.
  if (overlay >= 0) {
    const char* base = rightSet ? s_pBaseCacheIDR : s_pBaseCacheID;
    const char* over = rightSet ? s_pOverlayCacheIDR : s_pOverlayCacheID;
    // The id is base, overlay and the letter O: "AB" and "CD" give "ABCDO". A missing part counts
    // as empty, and more than eight characters are cut off.
    std::snprintf(path.data(), path.size(), "%s%sO", base != nullptr ? base : "", over != nullptr ? over : "");
    transparency = rightSet ? s_u8MapWeaverUserDataAlphaR : s_u8MapWeaverUserDataAlpha;
  }
  BOOLEAN covered = FALSE;
  CHART_IMAGE* image =
      T_CHART_pGetChartImage(&pNVI->ptOffsetCenterMM, pNVI->nChartRotation, pNVI->nChartScale, &pNVI->ptCenterRel,
                             &covered, bHasOffset, path.data(), transparency, static_cast<U8>(nLeftPane),
                             pNVI->bOldEyes);
  if (pbCovered != nullptr) *pbCovered = covered;
  if (image == nullptr || image->pBitmap == nullptr) return FALSE;
  // The image may differ slightly from the requested view. The view takes over the image's
  // rotation and scale, so that everything drawn later lines up with the pixels shown.
  pNVI->nChartRotation = image->nChartRotation;
  pNVI->RotContext = image->RotContext;
  pNVI->nPixelsPerMMM = image->nPixelsPerMMM;

  // Source and target rectangles; the strips outside the image are blank.
  POINT ptLLImage{nClipLeft + pNVI->ptCenterRel.x - pNVI->CenterOffset.x,
                  nClipBottom + pNVI->ptCenterRel.y - pNVI->CenterOffset.y};
  POINT ptLLBitmap{nClipLeft, nClipBottom};
  S32 width = pNVI->nWindowWidth;
  S32 height = pNVI->nWindowHeight;
  const S32 imageW = image->pBitmap->pixels_wide;
  const S32 imageH = image->pBitmap->pixels_high;
  // Example: clip left 0, image centre at x 300 and window centre at 400 give a source start of
  // -100. The first 100 columns are blanked, then source and target both move 100 to the right.
  if (ptLLImage.x < 0) {
    // Limited to the width, so an image lying wholly outside leaves width 0; the pane is then
    // blank and the copy below is skipped.
    const S32 strip = std::min(-ptLLImage.x, width);
    fill(pNVI->pBitmap, ptLLBitmap.x, ptLLBitmap.y, ptLLBitmap.x + strip - 1, ptLLBitmap.y + height - 1);
    ptLLBitmap.x += strip;
    ptLLImage.x += strip;
    width -= strip;
  }
  if (ptLLImage.x + width > imageW) {
    // On the far side only the size shrinks. Example: source start 300, width 800 and an image of
    // 1000 columns give an excess of 100, so 700 columns are copied.
    const S32 excess = std::min(ptLLImage.x + width - imageW, width);
    fill(pNVI->pBitmap, ptLLBitmap.x + width - excess, ptLLBitmap.y, ptLLBitmap.x + width - 1,
         ptLLBitmap.y + height - 1);
    width -= excess;
  }
  if (ptLLImage.y < 0) {
    const S32 strip = std::min(-ptLLImage.y, height);
    // Uses the width already reduced above, so the corners are not filled twice.
    fill(pNVI->pBitmap, ptLLBitmap.x, ptLLBitmap.y, ptLLBitmap.x + width - 1, ptLLBitmap.y + strip - 1);
    ptLLBitmap.y += strip;
    ptLLImage.y += strip;
    height -= strip;
  }
  if (ptLLImage.y + height > imageH) {
    const S32 excess = std::min(ptLLImage.y + height - imageH, height);
    fill(pNVI->pBitmap, ptLLBitmap.x, ptLLBitmap.y + height - excess, ptLLBitmap.x + width - 1,
         ptLLBitmap.y + height - 1);
    height -= excess;
  }

  // Has side effects on the cursor statics, so it is called once per placement and its result is
  // passed on.
  const bool moving = cursor_moving(pNVI, nLeftPane);
  const bool overlayWanted = s_CatchSignalOverlayOnOff != FALSE;
  const bool cfs = overlayWanted && CHART_hooks().Cfs_bRenderOverlay(image->s32CfsSequenceNo) != FALSE;
  const POINT centre = image_centre_mm(image);
  if (cfs && !moving) {
    // Guards the two divisions below against an image without a scale.
    const S32 ppm = std::max<S32>(pNVI->nPixelsPerMMM, 1);
    // The whole image width in metres: 1000 pixels at 65536 give 16000 m. As it is applied to both
    // sides of the centre, the area asked for is twice the image's size.
    const S32 W = static_cast<S32>((S64{imageW} << 20) / ppm);
    const S32 H = static_cast<S32>((S64{imageH} << 20) / ppm);
    // Drawn into the cached image itself, so it stays there for later placements. The sequence
    // number goes in by address, and the next check compares against it.
    CHART_hooks().T_Cfs_vRenderCfsOverlay(pNVI, image->pBitmap, centre.x, centre.y, centre.x - W, centre.y - H,
                                          centre.x + W, centre.y + H, &image->s32CfsSequenceNo);
  } else if (cfs) {
    CHART_hooks().U_MAPGENERATOR_bSetMwlUpdated();
  }
  const bool twoCharts = two_chart_view(view);
  const bool rightPane = twoCharts && nLeftPane == CHART_TYPE_MAIN;
  // Comes after the overlay above, so that a fresh working copy already contains it.
  const BITMAP* source = live_map_source(pNVI, image, centre, moving, ptLLImage, width, height, rightPane,
                                         nLeftPane, twoCharts);
  if (width > 0 && height > 0) {
    G_BMP_vPlaceLogicalOnLogical(pNVI->pBitmap, &ptLLBitmap, source, &ptLLImage, static_cast<U32>(width),
                                 static_cast<U32>(height));
  }
  // A negative view scaling means the chart is shown larger than its own resolution.
  if (pbOverzoom != nullptr) *pbOverzoom = image->MapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
  if (pbComplete != nullptr) *pbComplete = image->bRenderComplete;
  return TRUE;
}

void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  const LAYER_ID view = psWindowSpec->currentLayer;
  // 1. Pane.
  const bool leftPane = split_chart_view(view) && psWindowSpec->drawWindowType == SPLIT_LEFT_WINDOW;
  // State and last view are chosen together: the state says what the saved pixels are, the last
  // view says which geometry they have.
  CHART_BITMAP_STATE* state = leftPane ? &s_stateLeft : &s_stateMain;
  NAV_VIEW_INFO& last = s_aNVI[leftPane ? 1 : 0];
  const char* scaleItem = leftPane ? "SNCL" : "SNCS";

  // 2. Auto zoom.
  if (flag("SAZM") && (flag("IAZR") || flag("IARO"))) {
    const S32 n = T_CHART_s32GetAutoZoomScale();
    // A scale of 0 means there is none to apply. The flag lets one computed scale be written once,
    // so later draws do not overwrite the user's choice. It is written before step 4 reads the
    // item.
    if (n != 0 && s_bUpdateAutoZoomScale.load() != FALSE) {
      write_s32(scaleItem, n);
      s_bUpdateAutoZoomScale.store(FALSE);
    }
  }
  // 3. The pop-up window draws the chart while it shows one.
  if (s_bHasChartInPopupWindow.load() != FALSE) {
    U32 menu = 0;
    BOOLEAN menuValid = FALSE;
    const bool haveMenu = H_DATABASE_bFetchU32(FOURCC("CMNU"), &menu, &menuValid, nullptr) != FALSE;
    // A valid menu other than the main group ends the pop-up mode, and this draw goes on normally.
    // With a missing or invalid item the pane stays blank.
    if (haveMenu && menuValid != FALSE && menu != MAIN_GRP_MENU) {
      s_bHasChartInPopupWindow.store(FALSE);
    } else {
      fill_pane(pBitmap, w);
      return;
    }
  }
  // 4. Gate.
  NAV_VIEW_INFO nvi{};
  U32 orientation = 0;
  // The position check comes last in the chain, so a missing setting does not touch the GPS state.
  if (!read_u32("SCOR", &orientation) || !read_s32(scaleItem, &nvi.nChartScale) ||
      T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading) == FALSE) {
    fill_pane(pBitmap, w);
    return;
  }
  // 5. Bitmap.
  BITMAP copy{};
  clip_copy(&copy, pBitmap, w);
  nvi.pBitmap = &copy;
  nvi.bOldEyes = flag("SCOE") ? TRUE : FALSE;
  // 6. Cursor.
  bool cursor = false;
  POINT cursorMM{};
  float cursorHeading = 0.0f;
  if (T_NAV_bIsMyChartCursorView(view, psWindowSpec->activeWindow) != FALSE && flag("ICAC") &&
      read_s32("ICLT", &cursorMM.y) && read_s32("ICLN", &cursorMM.x) && read_float("ICHH", &cursorHeading)) {
    // In a split view the cursor belongs to the active window; the other pane keeps following the
    // boat.
    cursor = !split_chart_view(view) || psWindowSpec->activeWindow == psWindowSpec->drawWindowType;
  }
  nvi.bCursorActive = cursor ? TRUE : FALSE;
  nvi.ptCenterMM = cursor ? cursorMM : nvi.ptBoatMM;
  nvi.fHeading = cursor ? cursorHeading : nvi.fBoatHeading;
  // 7. Map offset.
  apply_map_offset(&nvi);
  // 8. Rotation.
  gr_ResetRotationContext(&nvi.RotContext);
  S32 r = T_CHART_s32GetChartOrientationAngle(nvi.bCursorActive);
  // Stores the chart's heading while no cursor is active. Step 6 reads it back as the heading once
  // there is one.
  if (!cursor) write_float("ICHH", static_cast<float>(r));
  if (r > 359) r -= 360;
  nvi.nChartRotation = r;
  if (r != 0) gr_SetRotationAngle(&nvi.RotContext, static_cast<double>(r));
  // 9. Drawing context.
  init_drawing_context(&nvi);
  // 10. Window.
  nvi.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  nvi.nWindowHeight = copy.pixels_high;
  // A saved picture of another width does not fit the pane any more.
  if (nvi.nWindowWidth != s_nWindowWidth) {
    s_nWindowWidth = nvi.nWindowWidth;
    state->eSavedBitmapState = SBS_NONE;
  }
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, nvi.nWindowWidth, nvi.nWindowHeight);
  // 11. Centre pixel and borders.
  const bool dataBoxes = s_eDataBoxOption.load() == DATA_BOXES_ON;
  S32 cx = w.s32ClipLeft + nvi.nWindowWidth / 2;
  S32 leftSide = w.s32ClipLeft;
  if (dataBoxes) {
    if (w.s32ClipLeft < T_CHART_DATA_BOX_STRIP) {
      // Centres the view in the part beside the data boxes. With a strip of 100 on a pane 800
      // wide, the centre is 100 + 700 / 2 = 450 instead of 400.
      cx = T_CHART_DATA_BOX_STRIP + (nvi.nWindowWidth - T_CHART_DATA_BOX_STRIP) / 2;
    }
    leftSide = w.s32ClipLeft + T_CHART_DATA_BOX_STRIP;
  }
  const S32 cy = w.s32ClipBottom + nvi.nWindowHeight / 2;
  nvi.CenterOffset = POINT{cx, cy};
  if (cursor) {
    write_s32("ICPX", cx);
    write_s32("ICPY", cy);
  }
  // Distances from the centre pixel to the edges of the visible chart. A pane from 0 to 799
  // without boxes gives 400 on either side, since the right edge is inclusive.
  s_nBorderPixelsLeft.store(cx - leftSide);
  s_nBorderPixelsRight.store(w.s32ClipRight + 1 - cx);
  s_nBorderPixelsTop.store(nvi.nWindowHeight - cy);
  s_nBorderPixelsBottom.store(cy);
  // 12. Auto range.
  U32 navigating = 0;
  U32 destination = 0;
  // Applies only under way to a set destination (0xFFFF is none), with no cursor and no "IARO".
  if (read_u32("INIP", &navigating) && navigating != 0 && read_u32("IDWP", &destination) && destination != 0xFFFF &&
      flag("SARS") && !flag("ICAC") && !flag("IARO")) {
    const WAYPOINT* wp = T_NAV_pGetWaypoint(destination);
    if (wp != nullptr) {
      const S32 width = nvi.nWindowWidth - (dataBoxes ? T_CHART_DATA_BOX_STRIP : 0);
      const S32 n = T_CHART_sGetAutoRangeScale(&nvi.ptBoatMM, &wp->pt, static_cast<U32>(std::max(width, 0)),
                                               static_cast<U32>(nvi.nWindowHeight));
      if (n != nvi.nChartScale) {
        write_s32(scaleItem, n);
        // Read back, so that the rest of the draw uses the scale the database really holds.
        read_s32(scaleItem, &nvi.nChartScale);
      }
    }
  }
  // 13. Width offset.
  S32 uWidthOffset = 0;
  const bool readoutView = view == CHART_VIEW_PRIORITY || view == CHART_INSTRUMENT_VIEW_PRIORITY ||
                           view == CHART_ICE_VIEW_PRIORITY || (leftPane && split_chart_view(view));
  if (dataBoxes && readoutView) {
    // One occupied slot is enough to take the readout's width off the window in the offset
    // computation.
    for (const char* slot : {"SC50", "SC51", "SC52", "SC53", "SC54"}) {
      if (T_INFO_bFCIDNonZero(id_of(slot)) != FALSE) {
        uWidthOffset = T_CHART_READOUT_WIDTH_OFFSET;
        break;
      }
    }
  }
  // 14. Vessel offset.
  bool vesselOffset = false;
  NAV_VIEW_INFO offsetCopy = nvi;
  const char* itemX = leftPane ? "OSXL" : "OSXS";
  const char* itemY = leftPane ? "OSYL" : "OSYS";
  const char* itemAngle = leftPane ? "OLLC" : "OMLC";
  if (!cursor) {
    nvi.ptCenterMM = nvi.ptBoatMM;
    offsetCopy = nvi;
    offsetCopy.nWindowWidth -= uWidthOffset;
    // The offset is worked out at the view step's own pixels per metre; the
    // copy keeps them, so that the placement below computes it again only
    // for an image of other pixels per metre (or another rotation).
    offsetCopy.nPixelsPerMMM = plain_pixels_per_mmm(nvi.nChartScale, FALSE);
    float a = 0.0f;
    if (T_CHART_bGetVesselOffsetAngle(orientation != 0 ? TRUE : FALSE, nvi.fBoatHeading, leftPane ? TRUE : FALSE,
                                      &a) != FALSE) {
      // Only the copy gets the offset's angle; the view keeps the boat's true heading for the
      // overlay.
      offsetCopy.fBoatHeading = a;
    }
    float fx = 0.0f;
    float fy = 0.0f;
    if (T_CHART_bGetVesselOffsetPixelDistance(&offsetCopy, &fx, &fy, leftPane ? TRUE : FALSE) != FALSE) {
      const float metresPerPixel = static_cast<float>(1 << 20) / static_cast<float>(offsetCopy.nPixelsPerMMM);
      fx *= metresPerPixel;
      fy *= metresPerPixel;
      nvi.ptCenterMM.x = static_cast<S32>(static_cast<float>(nvi.ptCenterMM.x) + fx);
      nvi.ptCenterMM.y = static_cast<S32>(static_cast<float>(nvi.ptCenterMM.y) + fy);
      write_float(itemX, fx);
      write_float(itemY, fy);
      write_float(itemAngle, offsetCopy.fBoatHeading);
      vesselOffset = true;
    } else {
      // Clears the stored offset, so that readers of these items do not go on using an old one.
      write_float(itemX, 0.0f);
      write_float(itemY, 0.0f);
      write_float(itemAngle, T_CHART_NO_OFFSET_ANGLE);
    }
    write_float(leftPane ? "OLPC" : "OMPC", nvi.fBoatHeading);
  } else {
    // The view is centred on the cursor, so no vessel offset applies.
    write_float(itemX, 0.0f);
    write_float(itemY, 0.0f);
  }
  // 15. Map offset again, from the final centre.
  const bool mapOffset = apply_map_offset(&nvi);
  // 16. View change.
  if (view != s_eView) {
    // Both panes share the saved buffer, so a change of view spoils the pictures of both, not only
    // of the pane drawn now.
    s_stateMain.bInvalidateSavedBitmap.store(TRUE);
    s_stateLeft.bInvalidateSavedBitmap.store(TRUE);
    s_eView = view;
  }
  // 17. Saved picture continuity, against this pane's last view.
  if (state->bInvalidateSavedBitmap.exchange(FALSE) != FALSE) {
    state->eSavedBitmapState = SBS_NONE;
  } else if (state->eSavedBitmapState != SBS_NONE &&
             !keep_geometry(&nvi, last, T_CHART_KEEP_ROTATION_DEGREES - 1)) {
    state->eSavedBitmapState = SBS_NONE;
  }
  if (state->eSavedBitmapState != SBS_NONE) {
    // The kept centre moves the offset centre with it.
    apply_map_offset(&nvi);
  }
  // 18. Reuse decision.
  bool reuse = false;
  if (!leftPane || split_chart_view(view)) {
    if (flag(T_CHART_MWL_DATA_CHANGED_ITEM)) {
      // New data restarts the count, so several draws in a row render the live map; while
      // recording, another number applies. The item is reset, so that one change is counted once.
      s32MWDataUpdateTimeOut = CHART_hooks().U_LIVEMAPPER_bIsRecordingOn() != FALSE ? T_CHART_MWL_REDRAWS_RECORDING
                                                                                     : T_CHART_MWL_REDRAWS;
      H_DATABASE_bUpdateValueBoolean(id_of(T_CHART_MWL_DATA_CHANGED_ITEM), FALSE, P_NORMAL);
    } else {
      reuse = state->bBitmapUpdateAvailable.load() == FALSE && s32MWDataUpdateTimeOut == 0;
    }
  } else {
    reuse = state->bBitmapUpdateAvailable.load() == FALSE;
  }
  if (cursor_came_to_rest()) {
    s_bRenderOnCursorRest = false;
    reuse = false;
  }
  const RENDERING_STATE e = state->eSavedBitmapState;
  bool chartsShown = true;
  // Only finished pictures are reused. One still in progress has to pass through render_pane,
  // which draws its next slice.
  const bool reused = reuse && (e == SBS_FAST_COMPLETE || e == SBS_PARTIAL_PLUS_FAST_COMPLETE || e == SBS_COMPLETE);
  if (reused) {
    restore_saved(&nvi, w, last);
  } else {
    // 19 to 21. Render.
    const PANE_DRAW d{&nvi, state, &last, &w, view, leftPane, vesselOffset, uWidthOffset, &offsetCopy};
    chartsShown = render_pane(d);
  }
  // 22. Finish (a restored picture is already the saved one).
  if (!(two_chart_view(view) && psWindowSpec->activeWindow != psWindowSpec->drawWindowType)) {
    // In a two-chart view only the active pane publishes its scale, or the panes would overwrite
    // each other's value.
    publish_pixels_per_mmm(nvi.nPixelsPerMMM);
  }
  // Saved before the corner texts and the navigation overlay, which change more often than the
  // chart; they are drawn afresh over the picture each time.
  if (!reused) copy_saved(&copy, w, true, false);
  // Must accompany the saved pixels: the next draw measures its movement against this view and
  // takes its scale and centre from it.
  last = nvi;
  s_NVI = nvi;
  // 23. Corner texts.
  corner_texts(&copy, psWindowSpec, nvi.nWindowWidth, mapOffset, chartsShown, pane_statics());
  // 24. Navigation overlay.
  const BOOLEAN cursorWaypoint =
      two_chart_view(view) ? (psWindowSpec->activeWindow == psWindowSpec->drawWindowType ? TRUE : FALSE) : TRUE;
  CHART_hooks().T_NAV_vDrawChartOverlay(&nvi, cursorWaypoint, leftPane ? TRUE : FALSE);
  // 25. Live-map centre, from the pane of the current split only.
  if (two_chart_view(view) && !current_split_pane(leftPane)) return;
  const S32 now = now_ms();
  if (now - s32MWLPositionChangeTimeout > T_CHART_MWL_CENTRE_PERIOD_MS) {
    s32MWLPositionChangeTimeout = now;
    POSITION pos{};
    nv_MeterToDegr(&nvi.ptOffsetCenterMM, &pos);
    // A move along one axis is enough. Smaller moves are not sent, but stay in the difference
    // until they reach the threshold.
    if (std::abs(pos.lat - posMapWeaverCenterLLSet.lat) > T_CHART_MWL_CENTRE_DEGREES ||
        std::abs(pos.lon - posMapWeaverCenterLLSet.lon) > T_CHART_MWL_CENTRE_DEGREES) {
      CHART_hooks().U_LIVEMAPPER_vUpdateChartCenterPosition(pos.lat, pos.lon);
      posMapWeaverCenterLLSet = pos;
    }
  }
  if (s32MWDataUpdateTimeOut > 0) --s32MWDataUpdateTimeOut;
}

// ---- The pop-up chart ----

void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) {
  s_bHasChartInPopupWindow.store(bEnable != FALSE ? TRUE : FALSE);
  // The pop-up used the main pane's state and the common saved buffer, so the panes need new
  // pictures when it closes.
  if (bEnable == FALSE) T_CHART_vReRenderAll();
}

void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, POINT* pChartCenterPosition,
                                     U16* pTwrItemsToShow) {
  // 1.
  if (s_bHasChartInPopupWindow.load() == FALSE || pBitmap == nullptr || psWindowSpec == nullptr ||
      pChartCenterPosition == nullptr) {
    return;
  }
  s_ChartInPopupWindowCenterMM = *pChartCenterPosition;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  const LAYER_ID view = psWindowSpec->currentLayer;
  // The main pane's state is borrowed while the pop-up shows the chart; the pane itself is then
  // only blanked. The fast map context and flags are the pop-up's own.
  CHART_BITMAP_STATE* state = &s_stateMain;
  const DRAW_STATICS st = popup_statics();
  // 2. Gate.
  NAV_VIEW_INFO nvi{};
  if (!read_s32("INCN", &nvi.nChartScale) ||
      T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading) == FALSE) {
    fill_pane(pBitmap, w);
    return;
  }
  // 3. Bitmap and centre.
  BITMAP copy{};
  clip_copy(&copy, pBitmap, w);
  nvi.pBitmap = &copy;
  nvi.ptCenterMM = *pChartCenterPosition;
  nvi.fHeading = nvi.fBoatHeading;
  nvi.bCursorActive = FALSE;
  nvi.bOldEyes = FALSE;
  // 4. Map offset.
  bool mapOffset = apply_map_offset(&nvi);
  // 5. Rotation.
  gr_ResetRotationContext(&nvi.RotContext);
  S32 r = T_CHART_s32GetChartOrientationAngle(FALSE);
  if (r >= 360) r -= 360;
  nvi.nChartRotation = r;
  if (r != 0) gr_SetRotationAngle(&nvi.RotContext, static_cast<double>(r));
  // 6. Drawing context.
  init_drawing_context(&nvi);
  // 7. Window.
  nvi.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  // The height of the pop-up's own rectangle, whereas a pane takes the height of the whole page.
  nvi.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;
  if (nvi.nWindowWidth != popup::s_nWindowWidth) {
    popup::s_nWindowWidth = nvi.nWindowWidth;
    state->eSavedBitmapState = SBS_NONE;
  }
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, nvi.nWindowWidth, nvi.nWindowHeight);
  // 8. Centre pixel and borders.
  nvi.CenterOffset = POINT{w.s32ClipLeft + nvi.nWindowWidth / 2, w.s32ClipBottom + nvi.nWindowHeight / 2};
  s_nBorderPixelsLeft.store(nvi.nWindowWidth / 2);
  s_nBorderPixelsRight.store(nvi.nWindowWidth / 2);
  s_nBorderPixelsTop.store(nvi.nWindowHeight / 2);
  s_nBorderPixelsBottom.store(nvi.nWindowHeight / 2);
  // 9. View change and continuity.
  if (view != s_eView) {
    s_eView = view;
    // SBS_NONE below already does what a waiting invalidation asks for, so the request is dropped
    // with it.
    state->bInvalidateSavedBitmap.store(FALSE);
    state->eSavedBitmapState = SBS_NONE;
  } else if (state->bInvalidateSavedBitmap.exchange(FALSE) != FALSE) {
    state->eSavedBitmapState = SBS_NONE;
  } else if (state->eSavedBitmapState != SBS_NONE &&
             !keep_geometry(&nvi, popup::s_NVI, T_CHART_KEEP_ROTATION_DEGREES - 1)) {
    state->eSavedBitmapState = SBS_NONE;
  }
  // keep_geometry may have put the old centre back, and the offset centre has to follow it.
  if (state->eSavedBitmapState != SBS_NONE) mapOffset = apply_map_offset(&nvi);
  // 10. Reuse.
  const RENDERING_STATE e0 = state->eSavedBitmapState;
  if (state->bBitmapUpdateAvailable.load() == FALSE &&
      (e0 == SBS_FAST_COMPLETE || e0 == SBS_PARTIAL_PLUS_FAST_COMPLETE || e0 == SBS_COMPLETE)) {
    // Copies only the pop-up's columns, even if it is as wide as the screen.
    copy_saved(&copy, w, false, true);
    nvi.ptCenterRel = popup::s_NVI.ptCenterRel;
    nvi.nPixelsPerMMM = popup::s_NVI.nPixelsPerMMM;
  } else {
    // 11. Render.
    state->bBitmapUpdateAvailable.store(FALSE);
    BOOLEAN overzoom = FALSE;
    BOOLEAN covered = FALSE;
    BOOLEAN complete = FALSE;
    // No vessel offset is worked out here: the pop-up is centred on the point it was given, so a
    // single placement is enough.
    const BOOLEAN placed = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom, &covered,
                                                       &complete, FALSE, CHART_TYPE_MAIN);
    const RENDERING_STATE e = state->eSavedBitmapState;
    auto restore_and_continue = [&]() {
      copy_saved(&copy, w, false, true);
      nvi.ptCenterRel = popup::s_NVI.ptCenterRel;
      nvi.nPixelsPerMMM = popup::s_NVI.nPixelsPerMMM;
      if (continue_fast_map(&nvi, state, st, false)) draw_scale_bar(&nvi, view, w);
    };
    if (placed == FALSE) {
      if (e != SBS_NONE) {
        restore_and_continue();
      } else {
        fill_pane(&copy, w);
        state->eSavedBitmapState = SBS_FAST_IN_PROGRESS;
        start_fast_map(&nvi, state, st, true);
        draw_scale_bar(&nvi, view, w);
      }
    } else if (covered == FALSE) {
      // A finished fast map gets here only when an image update was announced, as it is otherwise
      // reused above. The map is then drawn again together with the newly available part.
      if (e == SBS_NONE || e == SBS_FAST_COMPLETE || e == SBS_PARTIAL_PLUS_FAST_COMPLETE) {
        state->eSavedBitmapState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
        start_fast_map(&nvi, state, st, true);
        draw_scale_bar(&nvi, view, w);
      } else {
        restore_and_continue();
      }
    } else if ((e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || e == SBS_PARTIAL_PLUS_FAST_COMPLETE) &&
               complete == FALSE) {
      restore_and_continue();
    } else {
      popup::s_bOverzoom = overzoom;
      popup::s_bNoChart = FALSE;
      draw_scale_bar(&nvi, view, w);
      let_continue(st);
      state->eSavedBitmapState = SBS_COMPLETE;
    }
    // 14. Finish.
    publish_pixels_per_mmm(nvi.nPixelsPerMMM);
  }
  // Saved before the corner texts and the selected items, which therefore never become part of the
  // restored picture.
  copy_saved(&copy, w, true, true);
  popup::s_NVI = nvi;
  // 15. Corner texts (drawn by nobody while the pop-up shows the chart).
  corner_texts(&copy, psWindowSpec, nvi.nWindowWidth, mapOffset, true, st);
  // 16. The selected navigation items.
  CHART_hooks().T_NAV_vDrawChartTwrSelected(&nvi, pTwrItemsToShow);
}

// ---- Queries and reset ----

const NAV_VIEW_INFO& T_CHART_rLastPaneView(U32 nChartType) { return s_aNVI[nChartType == CHART_TYPE_LEFT ? 1 : 0]; }
const NAV_VIEW_INFO& T_CHART_rLastPopupView() { return popup::s_NVI; }
const ARRAY_OF_STRING_PTRS* T_CHART_pLastCornerText(U32 nLine) {
  // Lines count from 1; any other number gives nullptr, as does a line without text in the last
  // draw.
  return nLine >= 1 && nLine <= s_apCornerText.size() ? s_apCornerText[nLine - 1] : nullptr;
}
GPS_STATE T_CHART_eGpsState() { return s_GPSState; }
U8 T_CHART_u8GpsErrorCount() { return s_u8ErrorCnt; }

// Clears the sleeping flags without signalling SEMA_CHART_AWAKE, so it belongs to a moment when no
// fast map holds the chart task. The saving states s_stateMain and s_stateLeft are not touched
// here.
void T_CHART_vResetChartView() {
  s_SavedBuffer.fill(0);
  s_aNVI = {};
  s_NVI = NAV_VIEW_INFO{};
  s_nWindowWidth = 0;
  s_eView = LAYER_ID{};
  s_FastMapContext = MAPCONTEXT2{};
  s_bOverzoom = FALSE;
  s_bNoChart = FALSE;
  s_bChartTaskSleeping = FALSE;
  popup::s_NVI = NAV_VIEW_INFO{};
  popup::s_nWindowWidth = 0;
  popup::s_FastMapContext = MAPCONTEXT2{};
  popup::s_bOverzoom = FALSE;
  popup::s_bNoChart = FALSE;
  popup::s_bChartTaskSleeping = FALSE;
  s32MWLPositionChangeTimeout = 0;
  posMapWeaverCenterLLSet = POSITION{};
  s32MWDataUpdateTimeOut = 0;
  s_GPSState = GPS_STATE_NONE;
  s_u8ErrorCnt = 0;
  s_apCornerText = {};
  ptLastCursorMM = POINT{};
  s32CursorPositionChangeTimeout = 0;
  s_bRenderOnCursorRest = false;
  s_s32hasMapWeaverOnChartImageMain.store(0);
  s_s32hasMapWeaverOnChartImageRight.store(0);
  b_hasMapWeaverOnChartImageMain = FALSE;
  b_hasMapWeaverOnChartImageRight = FALSE;
}
