// The chart selection lists on the screen (layer 288, the view task): the lake
// list beside the menu, the layer list right of it, each a column of 40-pixel
// rows with a selection frame and, when rows are hidden, a scroll footer.
// Coordinates are the screen's: 800 x 480, y up, boxes by their lower-left
// corner.
#include "assets/images.h"
#include "chart/t_chart_select.h"
#include "chart/u_chart_generic_layers.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/ui_hooks.h"

using namespace menu_draw;

namespace {

// The window record every draw function takes (the second parameter of the
// view task's draw function type).
template <class F>
struct window_of;
template <class W>
struct window_of<void(BITMAP*, W)> {
  using type = W;
};
using WINDOW_RECORD = window_of<DRAW_FUNCTION>::type;

constexpr S32 kScreenW = 800;
constexpr S32 kRow = CHART_SELECT_ROW_HEIGHT;

// Left edge of a list beside the menu: the middle of the room right of the
// data bar that the menu leaves free.
S32 beside_menu() {
  const S32 w = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  const S32 m = static_cast<S32>(T_MENU_u32GetMinMenuWidth());
  return w + (kScreenW - w - m) / 2 + m;
}

// T_CHART_SELECT_vDrawBoldBox: the selection frame of the row whose lower
// edge is y.
void bold_box(BITMAP* b, S32 x, S32 y, S32 width) {
  for (S32 i = 0; i < 3; ++i) outline(b, 241, x + i, y + i, width - 2 * i, kRow - 2 * i);
}

// One list's frame and the parts every row shares.
struct COLUMN {
  S32 x;
  S32 top;  // top line
  S32 width;
  S32 rows;  // visible rows
  bool above;
  bool below;
  S32 bottom() const { return top - rows * kRow - (above || below ? CHART_SELECT_FOOTER_HEIGHT : 0); }
};

void frame(BITMAP* b, const COLUMN& c) {
  const S32 h = c.top - c.bottom();
  fill(b, 237, c.x, c.bottom(), c.width, h);
  outline(b, 32, c.x, c.bottom(), c.width, h);
}

// Lower edge of visible row k (from 0), and its separator.
S32 row_line(const COLUMN& c, S32 k) { return c.top - kRow * (k + 1); }
void separator(BITMAP* b, const COLUMN& c, S32 k) {
  if (k == c.rows - 1 && !c.above && !c.below) return;
  const S32 y = row_line(c, k);
  line(b, 236, c.x + 10, y, c.x + c.width - 10, y);
}

// The icon at the right edge of a row, centred on it.
void right_icon(BITMAP* b, const COLUMN& c, S32 k, const ICON* i) {
  icon(b, i, c.x + c.width - iw(i) - 5, row_line(c, k) + (kRow - ih(i)) / 2);
}

void footer(BITMAP* b, const COLUMN& c) {
  if (!c.above && !c.below) return;
  const ICON* i = c.above && c.below ? &QV_Druve_Footer_Both : c.above ? &QV_Druve_Footer_Up : &QV_Druve_Footer_Down;
  icon(b, i, c.x + (c.width - iw(i)) / 2, c.bottom() + 2);
  line(b, 239, c.x, c.bottom(), c.x + c.width - 1, c.bottom());
}

S32 overlay_pick() {
  return s_bExpress.load() != FALSE ? s_s32SelectedIndexOverlayR.load() : s_s32SelectedIndexOverlay.load();
}

void draw_lakes(BITMAP* b) {
  const S32 m = T_MENU_s32GetMenuIndex();
  COLUMN c{};
  c.width = static_cast<S32>(s_u32ActualLakeMenuWidth);
  const bool base = s_bBaseMenuUp.load() != FALSE;
  if (base) {
    c.x = beside_menu();
    if (c.x + c.width > kScreenW) c.x = kScreenW - 2 - c.width;
    c.top = 438 - 54 * m;
  } else {
    c.x = 412;
    c.top = 440;
  }
  c.rows = static_cast<S32>(s_u32MaxLakesOnScreen);
  c.above = s_s32LakeTopIndex > 1;
  c.below = s_s32LakeBottomIndex < static_cast<S32>(s_u32NumGroups);
  frame(b, c);
  const S32 group = base                        ? s_s32GroupIndexBase.load()
                    : s_bExpress.load() != FALSE ? s_s32GroupIndexOverlayR.load()
                                                 : s_s32GroupIndexOverlay.load();
  S32 row = 1;
  for (CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem, ++row) {
    if (row < s_s32LakeTopIndex || row > s_s32LakeBottomIndex) continue;
    const S32 k = row - s_s32LakeTopIndex;
    if (k >= c.rows) break;
    const S32 y = row_line(c, k);
    separator(b, c, k);
    text(b, p->s32Grouping == group ? 241 : 35, c.x + 10, y + 8, regular17(), p->cLakeName);
    if (p->s32Grouping < 0) {
      right_icon(b, c, k, overlay_pick() == -1 ? &Druve_9_10_Radio_On : &Druve_9_10_Radio_Off);
    } else {
      right_icon(b, c, k, &QV_Druve_Action_Arrow);
    }
    if (row == s_s32LakeListIndex) {
      s_pSelectedLLItem = p;
      bold_box(b, c.x, y, c.width);
    }
  }
  footer(b, c);
}

}  // namespace

void T_CHART_SELECT_vDrawLayerList(BITMAP* pBitmap) {
  MutexGuard guard(RES_CHART_SELECT_MENU);
  if (pBitmap == nullptr || s_bLayersReady.load() == FALSE || s_pAvailableLayers == nullptr) return;
  const bool one = s_u32NumGroups <= 1;
  const S32 m = T_MENU_s32GetMenuIndex();
  const S32 lakes = one ? 0 : static_cast<S32>(s_u32ActualLakeMenuWidth);
  COLUMN c{};
  c.width = static_cast<S32>(s_u32ActualLayerMenuWidth);
  const bool base = s_bBaseMenuUp.load() != FALSE;
  if (base) {
    c.top = one ? 438 - 54 * m : 430 - 54 * m;
    c.x = beside_menu() + lakes;
    // 4 pixels of margin at the screen's edge.
    if (c.x + c.width > kScreenW) c.x = kScreenW - 4 - c.width;
    c.x += one ? 1 : 3;
  } else if (one) {
    c.x = 412;
    c.top = 440;
  } else {
    c.x = lakes + 414;
    c.top = 440;
    if (c.x + c.width > kScreenW) {
      c.x = kScreenW - 2 - c.width;
      c.top = 430;
    }
  }
  const S32 count = static_cast<S32>(s_u32NumLayers);
  c.rows = static_cast<S32>(s_u32MaxLayersOnScreen);
  c.above = s_s32LayerTopIndex > 0;
  c.below = s_s32LayerBottomIndex < count - 1;
  frame(pBitmap, c);
  const U32 pick = static_cast<U32>(base ? s_s32SelectedIndexBase.load() : overlay_pick());
  const auto* layers = s_pAvailableLayers;
  for (S32 i = s_s32LayerTopIndex < 0 ? 0 : s_s32LayerTopIndex; i <= s_s32LayerBottomIndex && i < count; ++i) {
    const S32 k = i - s_s32LayerTopIndex;
    if (k >= c.rows) break;
    const S32 y = row_line(c, k);
    separator(pBitmap, c, k);
    text(pBitmap, 35, c.x + 10, y + 8, regular17(), layers[i].cLayerDescriptor);
    right_icon(pBitmap, c, k, layers[i].u32Index == pick ? &Druve_9_10_Radio_On : &Druve_9_10_Radio_Off);
    if (i == s_s32LayerIndex) bold_box(pBitmap, c.x, y, c.width);
  }
  footer(pBitmap, c);
}

void T_CHART_SELECT_vDrawMasterList(BITMAP* pBitmap, WINDOW_RECORD /*pWindow*/) {
  if (pBitmap == nullptr || s_bLakesReady.load() == FALSE) return;
  MutexGuard guard(RES_CHART_SELECT_MENU);
  if (s_u32NumGroups > 1) draw_lakes(pBitmap);
  T_CHART_SELECT_vDrawLayerList(pBitmap);
}
