// The view task's refresh: pane geometry, composition of the current view,
// its panes and overlays into a display page, dimming, framing and marking
// of panes, and the divider of split views.
#include <algorithm>

#include "board/draw_log.h"
#include "board/h_display.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "assets/images.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_line.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "ui/t_view.h"
#include "ui/t_view_state.h"
#include "ui/u_menu_view.h"
#include "ui/ui_hooks.h"

using namespace t_view;

namespace {

COLOR color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

// TRUE while the refresh draws a split view under its express menu: the
// active pane is framed once drawn. Only the view task's thread uses it.
bool s_bFramingActivePane = false;

// The left edge of the split arithmetic: right of the data-box column when
// data boxes are on.
U32 split_origin() { return s_eDataBoxOption.load() == DATA_BOXES_ON ? UI_hooks().T_INFO_u32XOrigin() : 0; }

// Vertical split position s = x0 + p * (w - x0) / 100, unsigned, truncated.
S32 vertical_split(S32 width, S32 percent) {
  const U32 x0 = split_origin();
  return static_cast<S32>(x0 + static_cast<U32>(percent) * (static_cast<U32>(width) - x0) / 100u);
}

// Horizontal split position t = h * (100 - p) / 100, unsigned, truncated.
S32 horizontal_split(S32 height, S32 percent) {
  return static_cast<S32>(static_cast<U32>(height) * static_cast<U32>(100 - percent) / 100u);
}

S32 icon_width() { return static_cast<S32>(active_pane_icon.nWidth); }

bool ice_split_view(LAYER_ID layer) {
  return layer == SONAR_2D_PLUS_FLASHER_ICE_PRIORITY || layer == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY ||
         layer == CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY;
}

void draw_item(BITMAP* page, const LAYER_ITEM* item) {
  DRAW_LOG_vSetLayer(item->layer);
  T_VIEW_vSetupWindow(page, item);
  s_windowSpec.u32User = item->user;
  if (item->pDrawFunction != nullptr) item->pDrawFunction(page, &s_windowSpec);
}

// The active-pane marker of the pane just drawn.
void draw_marker(BITMAP* page, bool horizontal) {
  const WINDOW_LOCATION& w = s_windowSpec.drawWindow;
  const LAYER_ID view = s_windowSpec.currentLayer;
  S32 y = w.s32ClipTop - (ice_split_view(view) ? 90 : 66);
  if (UI_hooks().T_NAV_bIsMyInstrumentView(view) != FALSE) {
    y -= 81;
    U32 icac = 0;
    if (H_DATABASE_bFetchU32(FOURCC("ICAC"), &icac, nullptr, nullptr) != FALSE && icac != 0) y -= 56;
  }
  POINT at{0, y};
  if (s_windowSpec.drawWindowType == SPLIT_LEFT_WINDOW) {
    at.x = w.s32ClipRight - 14 - icon_width();
  } else if (s_windowSpec.drawWindowType == SPLIT_RIGHT_WINDOW) {
    // The lower pane of a horizontal split keeps clear of the readouts.
    at.x =
        (horizontal ? std::max(w.s32ClipLeft, static_cast<S32>(UI_hooks().T_INFO_u32XOrigin())) : w.s32ClipLeft) + 14;
  } else {
    return;
  }
  G_IMAGE32_vPutOld(page, &active_pane_icon, &at);
}

// Dimming, framing and marking of one pane of a split view.
void decorate_pane(BITMAP* page, const LAYER_ITEM* pane, bool expressMenu) {
  const bool horizontal = pane->bHorizontalSplit != FALSE;
  const bool active = s_windowSpec.drawWindowType == s_windowSpec.activeWindow;
  if (expressMenu) {
    if (!active) {
      const WINDOW_LOCATION& w = s_windowSpec.drawWindow;
      const POINT at{w.s32ClipLeft, w.s32ClipBottom};
      G_BOX_vDrawFilledAlpha(page, color(T_VIEW_DIM_COLOR), &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                             static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1), T_VIEW_DIM_ALPHA);
      return;
    }
    T_VIEW_vDrawPaneHighlight(page, &s_windowSpec);
    draw_marker(page, horizontal);
    return;
  }
  if (active) draw_marker(page, horizontal);
}

// Five lines between the panes: entries 128, 131, 131, 131, 128.
void draw_divider(BITMAP* page, const LAYER_ITEM* member) {
  static constexpr U32 kEntries[5] = {128, 131, 131, 131, 128};
  if (member->bHorizontalSplit != FALSE) {
    const S32 t = horizontal_split(page->pixels_high, member->s32SplitPercentage);
    for (S32 k = 0; k < 5; ++k) {
      POINT a{static_cast<PIXEL>(UI_hooks().T_INFO_u32XOrigin()), t - 2 + k};
      POINT b{page->s32ClipRight, t - 2 + k};
      G_LINE_vDraw(page, color(kEntries[k]), &a, &b);
    }
    return;
  }
  const S32 s = vertical_split(page->pixels_wide, member->s32SplitPercentage);
  for (S32 k = 0; k < 5; ++k) {
    POINT a{s - 2 + k, page->s32ClipBottom};
    POINT b{s - 2 + k, page->s32ClipTop};
    G_LINE_vDraw(page, color(kEntries[k]), &a, &b);
  }
}

// Moves off a current view that cannot be shown. A move to another view
// cancels this refresh (its page is not shown) and asks for the next. The
// decision and the move are one step under the view list's mutex, taken
// from the view current then: another task may have set it since this
// refresh began.
LAYER_ITEM* locate_view() {
  MutexGuard lock(RES_VIEW_LIST);
  s_windowSpec.currentLayer = static_cast<LAYER_ID>(s_currentLayer.load());
  LAYER_ITEM* view = nullptr;
  if (s_windowSpec.currentLayer != NO_VIEW_PRIORITY) view = T_VIEW_pLayerLocateBackgroundLayer();
  // With no view to move to the current one is kept: a move to the view
  // already current would cancel this refresh and ask for the same again.
  const LAYER_ID next = view == nullptr ? next_selectable_view() : NO_VIEW_PRIORITY;
  if (view == nullptr && next != s_windowSpec.currentLayer && moved_to_by_itself(next)) {
    // Once the unit runs, a view not registered yet (restored before its
    // owner registers it) is come back to; a hidden one is not.
    move_off_current(!unit_starting() && T_VIEW_bIsLayerActive(s_windowSpec.currentLayer) == FALSE);
    s_windowSpec.currentLayer = static_cast<LAYER_ID>(s_currentLayer.load());
    if (s_windowSpec.currentLayer != NO_VIEW_PRIORITY) view = T_VIEW_pLayerLocateBackgroundLayer();
  }
  return view;
}

}  // namespace

void T_VIEW_vSetupWindow(const BITMAP* pBitmap, const LAYER_ITEM* pItem) {
  s_windowSpec.drawWindowType = pItem->eSplit;
  WINDOW_LOCATION& w = s_windowSpec.drawWindow;
  w.s32ClipLeft = pBitmap->s32ClipLeft;
  w.s32ClipRight = pBitmap->s32ClipRight;
  w.s32ClipBottom = pBitmap->s32ClipBottom;
  w.s32ClipTop = pBitmap->s32ClipTop;
  if (pItem->eSplit != SPLIT_LEFT_WINDOW && pItem->eSplit != SPLIT_RIGHT_WINDOW) return;
  if (pItem->bHorizontalSplit != FALSE) {
    const S32 t = horizontal_split(pBitmap->pixels_high, pItem->s32SplitPercentage);
    if (pItem->eSplit == SPLIT_LEFT_WINDOW) {
      w.s32ClipBottom = t + 3;
    } else {
      w.s32ClipTop = t - 3;
    }
    return;
  }
  const S32 s = vertical_split(pBitmap->pixels_wide, pItem->s32SplitPercentage);
  if (pItem->eSplit == SPLIT_LEFT_WINDOW) {
    w.s32ClipRight = s - 3;
  } else {
    w.s32ClipLeft = s + 3;
  }
}

S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
  return vertical_split(s32ViewWidth, s32PositionPercent) - 2;
}

S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
  return s32ViewWidth - vertical_split(s32ViewWidth, s32PositionPercent) - 3;
}

S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit) {
  if (eSplit == SPLIT_RIGHT_WINDOW) return vertical_split(s32ViewWidth, s32PositionPercent) + 3;
  return static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
}

S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit) {
  if (eSplit == SPLIT_LEFT_WINDOW) return vertical_split(s32ViewWidth, s32PositionPercent) - 3;
  return s32ViewWidth - 1;
}

LAYER_ITEM* T_VIEW_pLayerLocateBackgroundLayer() {
  const LAYER_ID current = s_windowSpec.currentLayer;
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->layer == current && member->bCurrentDisplayMode != FALSE) return member;
  }
  return nullptr;
}

void T_VIEW_vHandleRefreshDisplay() {
  s_s32RefreshesSinceLastRequest.fetch_add(1);
  U32* buffer = H_DISPLAY_pu32GetDisplayBuffer();
  if (buffer == nullptr) return;
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmapHeader();
  page->pBuffer = buffer;
  DRAW_LOG_vBeginPage(buffer);
  s_bViewChanged.store(FALSE);
  s_bViewUpdateCancelled.store(FALSE);

  LAYER_ITEM* view = locate_view();
  DRAW_LOG_vSetView(buffer, s_windowSpec.currentLayer);
  LAYER_ITEM* overlays = s_playerHeadPointer;
  if (view == nullptr) {
    G_BMP_vSet(page, color(T_VIEW_NO_VIEW_COLOR));
  } else {
    U32 menu = 0;
    H_DATABASE_bFetchU32(FOURCC("CMNU"), &menu, nullptr, nullptr);
    const bool split = view->eSplit != SPLIT_FULL_WINDOW;
    const bool expressMenu =
        menu == EXPRESS_MENU && U_MENU_u32GetHotMenuView() != static_cast<U32>(VIRTUAL_DISPLAY_VIEW_LAYER);
    s_bFramingActivePane = split && expressMenu;
    for (const LAYER_ITEM* pane = view; pane != nullptr; pane = pane->pSplit) {
      draw_item(page, pane);
      if (split) decorate_pane(page, pane, expressMenu);
      if (s_bViewUpdateCancelled.load() != FALSE) break;
    }
    s_bFramingActivePane = false;
    if (split) draw_divider(page, view);
    overlays = view->next;
  }

  if (s_windowSpec.currentLayer != STARTUP_CHART_DISCLAIMER) {
    for (const LAYER_ITEM* item = overlays; item != nullptr && s_bViewUpdateCancelled.load() == FALSE;
         item = item->next) {
      if (item->where_used == s_windowSpec.currentLayer || item->where_used == USED_BY_ALL) draw_item(page, item);
    }
  }

  DRAW_LOG_vEndPage(buffer);
  if (s_bViewUpdateCancelled.load() != FALSE) {
    H_DISPLAY_vFreeDisplayBuffer(buffer);
  } else {
    H_DISPLAY_vDisplayBitmap(page);
  }
  G_BUFFERS_vFreeFullScreenBitmapHeader(page);
}

BOOLEAN T_VIEW_bPaneGetsHighlight(const WINDOW_SPECIFICATION* psWindowSpec) {
  if (psWindowSpec == nullptr || !s_bFramingActivePane || psWindowSpec->drawWindowType == SPLIT_FULL_WINDOW) {
    return FALSE;
  }
  return psWindowSpec->drawWindowType == psWindowSpec->activeWindow ? TRUE : FALSE;
}

void T_VIEW_vDrawPaneHighlight(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  const S32 L = psWindowSpec->drawWindow.s32ClipLeft;
  const S32 R = psWindowSpec->drawWindow.s32ClipRight;
  const S32 B = psWindowSpec->drawWindow.s32ClipBottom;
  const S32 T = psWindowSpec->drawWindow.s32ClipTop;
  auto outline = [pBitmap](U32 entry, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDraw(pBitmap, color(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
  };
  auto line = [pBitmap](S32 x1, S32 y1, S32 x2, S32 y2) {
    POINT a{x1, y1};
    POINT b{x2, y2};
    G_LINE_vDraw(pBitmap, color(242), &a, &b);
  };
  outline(240, L, B, R - L + 1, T - B + 1);
  outline(240, L + 1, B + 1, R - L - 1, T - B - 1);
  for (S32 k = 0; k < 5; ++k) outline(241, L + 2 + k, B + 2 + k, R - L - 3 - 2 * k, T - B - 3 - 2 * k);
  outline(240, L + 6, B + 7, R - L - 11, T - B - 12);
  outline(240, L + 7, B + 8, R - L - 13, T - B - 14);
  line(L + 1, B, R + 1, B);
  line(L + 2, B + 1, R + 1, B + 1);
  line(R, T - 1, R, B);
  line(R - 1, T - 2, R - 1, B);
  line(L + 5, B + 7, L + 5, T - 6);
  line(L + 6, B + 8, L + 6, T - 6);
  line(L + 5, T - 6, R - 6, T - 6);
  line(L + 5, T - 7, R - 7, T - 7);
  outline(32, L + 7, B + 9, R - L - 14, T - B - 16);
}

void T_VIEW_vDrawArrow(BITMAP* pBitmap, SPLIT_WINDOW_TYPE eDirection, POINT* pAnchor) {
  if (eDirection == SPLIT_FULL_WINDOW || eDirection == SPLIT_LEFT_WINDOW) {
    pAnchor->x -= icon_width();
  } else if (eDirection != SPLIT_RIGHT_WINDOW) {
    return;
  }
  G_IMAGE32_vPutOld(pBitmap, &active_pane_icon, pAnchor);
}
