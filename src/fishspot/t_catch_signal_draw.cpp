// The fishing-spot menu's layer: loading progress, or the frame with its title
// bar, tabs, the current tab's rows, the side panel with the lake preview and
// point counts, an open popup or flyout and the search progress. The end of a
// search started from the menu is noticed here.
//
// Runs in the view task. Every text is the English entry of its phrase,
// widened in the wide-text languages. Data-box origins above 160 take the
// layout of 160.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/images.h"
#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal.h"
#include "fishspot/t_catch_signal_menu.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/t_menu_draw.h"
#include "ui/ui_hooks.h"

using namespace menu_draw;

namespace {

// Paints one frame of the menu into the given bitmap, back to front, so that later parts cover
// earlier ones. Until the lake is loaded only the progress window appears; after that come the
// title bar, tabs, rows and side panel, then an open popup or flyout, and the search progress
// last. Drawing also writes state: the highlighted row, list item and column item go into the
// shared selected-item pointers, which the key handling reads to learn what is in focus. For that
// reason the rows are drawn before the popup or flyout is chosen. In the coordinates used here y
// grows upward, so rows step down by subtracting the pitch.
constexpr S32 kScreenW = 800;
constexpr S32 kScreenH = 480;
constexpr S32 kMaxOrigin = 160;
// A lake name of this many bytes or more is cut.
constexpr std::size_t kNameCut = 41;
constexpr std::size_t kNameKept = 39;
constexpr S32 kRowPitch = 54;
constexpr S32 kFlyPitch = 39;
// Number of fill icons in a full slider; they are drawn one pixel apart, so this is also the
// filled length in pixels.
constexpr S32 kSliderFills = 126;
constexpr S32 kProgressFills = 364;

const ICON* const pTabIconList[CFS_NUM_TABS] = {&QV_Druve_CatchSignal_Tab_Icon_Options,
                                                &QV_Druve_CatchSignal_Tab_Icon_Species,
                                                &QV_Druve_CatchSignal_Tab_Icon_Advanced};
const ICON* const pTabIconHighlightList[CFS_NUM_TABS] = {&QV_Druve_CatchSignal_Tab_Icon_Options_Over,
                                                         &QV_Druve_CatchSignal_Tab_Icon_Species_Over,
                                                         &QV_Druve_CatchSignal_Tab_Icon_Advanced_Over};
// Moves the selected tab's title and changes the tab's width by the same amount, so the margin to
// the right of the title stays 11 pixels for each tab.
constexpr S32 s_s32IconFudgePos[CFS_NUM_TABS] = {-13, -8, -13};

// The menu's geometry for one drawing.
struct LAYOUT {
  S32 X;  // data-box origin, at most 160
  S32 L;  // left edge
  S32 R;  // right edge
};

// Clamps the origin to 0..160 and centres the 640-pixel menu in what remains of the screen. An
// origin of 0 gives L = 80 and R = 720; an origin of 160 gives L = 160 and R = 800.
LAYOUT layout() {
  S32 x = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  if (x > kMaxOrigin) x = kMaxOrigin;
  if (x < 0) x = 0;
  const S32 l = x + (kMaxOrigin - x) / 2;
  return {x, l, l + 640 < kScreenW ? l + 640 : kScreenW};
}

// A null phrase or a phrase without a first entry yields an empty string, so callers can pass the
// result on without a check of their own.
const char* english(CFS_PHRASE p) { return p != nullptr && (*p)[0] != nullptr ? (*p)[0] : ""; }

// A text as drawn: the narrow text, widened in the wide-text languages.
struct TEXT {
  char buffer[TITLE_BUFFER];
  explicit TEXT(const char* narrow) { widened(narrow, buffer); }
  const char* s() const { return buffer; }
};

const FONT_DEF* regular16() { return font(16, false); }

// Returns the width of the text as drawn, after widening, so that callers can add it to x and
// continue on the same line.
S32 put(BITMAP* b, U32 entry, S32 x, S32 y, const FONT_DEF* f, const char* narrow) {
  const TEXT t(narrow);
  text(b, entry, x, y, f, t.s());
  return text_width(f, t.s());
}
// Measures the widened text, the same form that put draws; measuring the narrow one would misplace
// right-aligned and centred texts in the wide-text languages. The temporary TEXT lives until the
// full expression ends, so its buffer is still valid during the call.
S32 width(const FONT_DEF* f, const char* narrow) { return text_width(f, TEXT(narrow).s()); }
void put_right(BITMAP* b, U32 entry, S32 right, S32 y, const FONT_DEF* f, const char* narrow) {
  put(b, entry, right - width(f, narrow), y, f, narrow);
}

// One-pixel lines along the inside of a box: left and top, right and bottom.
void bevel(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 leftTop, U32 rightBottom) {
  // A box under 3 pixels in either direction has no inside to draw in. In larger ones the right
  // and bottom lines come second, so the two corners shared with the left and top lines take their
  // colour.
  if (w < 3 || h < 3) return;
  line(b, leftTop, x + 1, y + 1, x + 1, y + h - 2);
  line(b, leftTop, x + 1, y + h - 2, x + w - 2, y + h - 2);
  line(b, rightBottom, x + w - 2, y + 1, x + w - 2, y + h - 2);
  line(b, rightBottom, x + 1, y + 1, x + w - 2, y + 1);
}

// Three nested outlines, each one pixel further in and two pixels smaller, make a frame 3 pixels
// thick that stays inside the box.
void highlight_frame(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  for (S32 i = 0; i < 3; ++i) outline(b, 241, x + i, y + i, w - 2 * i, h - 2 * i);
}

void title_bar(BITMAP* b, const LAYOUT& g) {
  fill(b, 238, g.L, 440, 640, 40);
  outline(b, 32, g.L, 440, 640, 40);
  bevel(b, g.L, 440, 640, 40, 237, 239);
  char name[CFS_STATUS_NAME_BYTES] = {};
  {
    // The name is copied under the lock and drawn from the copy, so RES_CFS is not held while text
    // is measured and drawn. A null name leaves the copy empty and the bar shows only the title.
    MutexGuard guard(RES_CFS);
    if (s_pLakeName != nullptr) std::snprintf(name, sizeof name, "%s", s_pLakeName);
  }
  // The dots overwrite the name from byte 39 on: a name of 45 bytes shows its first 39 and "...",
  // while one of 40 bytes stays whole.
  if (std::strlen(name) >= kNameCut) std::snprintf(name + kNameKept, sizeof name - kNameKept, "...");
  S32 x = g.L + 10;
  x += put(b, 35, x, 452, bold17(), english(&CatchSignal));
  x += put(b, 35, x, 452, bold17(), ": ");
  put(b, 35, x, 452, bold17(), name);
}

void tab_row(BITMAP* b, const LAYOUT& g) {
  // Read once, so that a tab switch made by the key handling during the loop cannot leave two
  // tabs, or none, drawn as selected.
  const S16 current = s_s16CurrentTab.load();
  S32 x = g.L;
  for (S16 t = 0; t < CFS_NUM_TABS; ++t) {
    if (t != current) {
      outline(b, 32, x, 401, 51, 39);
      fill(b, 238, x, 402, 50, 38);
      icon(b, pTabIconList[t], x, 401);
      line(b, 236, x + 1, 402, x + 1, 438);
      line(b, 236, x + 1, 438, x + 49, 438);
      line(b, 239, x + 49, 402, x + 49, 438);
      x += 51;
      continue;
    }
    const char* title = english(s_CFSMenuTabs[t].pTabTitle);
    // With a title 100 pixels wide on the first tab, the width is -13 + 100 + 71 = 158. The title
    // starts 47 pixels in and ends at 147.
    const S32 w = s_s32IconFudgePos[t] + width(bold17(), title) + 71;
    fill(b, 237, x, 400, w, 40);
    outline(b, 32, x, 401, w, 39);
    icon(b, pTabIconHighlightList[t], x, 401);
    put(b, 35, x + s_s32IconFudgePos[t] + 60, 414, bold17(), title);
    // The line at 400 is drawn on both sides of the selected tab but not under it, so the tab
    // looks joined to the rows below.
    if (t != 0) line(b, 236, g.L, 400, x, 400);
    line(b, 236, x + w, 400, g.R - 154, 400);
    line(b, 236, x + 1, 401, x + 1, 438);
    line(b, 236, x + 1, 438, x + w - 2, 438);
    line(b, 239, x + w - 2, 401, x + w - 2, 438);
    line(b, 32, x + w - 1, 400, x + w - 1, 439);
    // Menu index 0 means that the focus is on the tab row itself; rows of the tab count from 1.
    if (s_CFSMenuTabs[t].s16CurrentMenuIndex == 0) highlight_frame(b, x, 400, w, 40);
    x += w;
  }
  // x now stands behind the last tab. The second fill is narrower and starts one pixel higher,
  // which leaves the first one visible as an edge at the right and bottom.
  fill(b, 32, x, 401, g.R - 152 - x, 40);
  fill(b, 238, x, 402, g.R - 153 - x, 38);
}

// "1,234" and "pts" after a label, on the side panel.
void count_line(BITMAP* b, S32 x, S32 y, S32 s32Count) {
  char digits[24];
  T_CATCH_SIGNAL_vFormatCount(s32Count, digits, sizeof digits);
  std::strncat(digits, " ", sizeof digits - std::strlen(digits) - 1);
  x += put(b, 241, x, y, regular16(), digits);
  put(b, 35, x, y, regular16(), english(&CSD_Points_Unit));
}

void side_panel(BITMAP* b, const LAYOUT& g) {
  const S32 px = g.R - 152;
  fill(b, 238, px, 20, 152, 268);
  bevel(b, px, 20, 152, 268, 236, 239);
  const POINT at{px, 289};
  // The background has to come before the preview, which is rendered at the same point; the
  // outline follows so that it stays on top of both.
  G_BOX_vDrawFilled(b, static_cast<COLOR>(0x0400), &at, 150, 150);
  Cfs_vRenderPreview(b, at);
  outline(b, 236, px, 289, 150, 150);
  S32 x = g.R - 141;
  x += put(b, 35, x, 263, regular16(), english(&CFS_Entire_Lake));
  put(b, 35, x, 263, regular16(), ": ");
  line(b, 236, g.R - 141, 252, g.R - 13, 252);
  count_line(b, g.R - 141, 228, Cfs_GetTotalPoints());
  line(b, 236, g.R - 141, 185, g.R - 13, 185);
  x = g.R - 141;
  x += put(b, 35, x, 196, regular16(), english(&CSD_Identified));
  put(b, 35, x, 196, regular16(), ": ");
  count_line(b, g.R - 141, 161, Cfs_GetTotalSearchResultPoints());
  line(b, 32, g.L - 1, 20, g.L - 1, kScreenH);
}

// The checked items of a region or structure popup, joined by ", ", as many
// as fit in the width; "..." when some did not.
bool summary(const CFS_menu_item* pOwner, char* out, std::size_t bytes) {
  out[0] = '\0';
  bool any = false;
  bool cut = false;
  for (const CFS_menu_item* p = pOwner->pSubMenu; p != nullptr; p = p->pNextMenu) {
    // Inactive and unchecked items are left out, and so is the spot-on-spots limit, which is
    // recognised by its English title.
    if (p->bActive == FALSE || p->s16CurrentSelection != 1) continue;
    if (std::strcmp(english(p->pMenuTitle), "Limit Search to Spot on Spots") == 0) continue;
    const std::string next = std::string(out) + (any ? ", " : "") + english(p->pMenuTitle);
    // Once an item does not fit, cut stays set and later items are skipped even if they are short
    // enough. The text is therefore an unbroken run from the start: with A, B and C checked and no
    // room for C, it reads "A, B...".
    if (cut || width(bold17(), next.c_str()) > 467) {
      cut = true;
      continue;
    }
    std::snprintf(out, bytes, "%s", next.c_str());
    any = true;
  }
  if (cut) std::strncat(out, "...", bytes - std::strlen(out) - 1);
  return out[0] != '\0';
}

// The two popups are recognised by their English titles, so a change to those phrases has to be
// made here as well or the summary disappears.
bool has_summary(const CFS_menu_item* p) {
  if (p->eMenuType != POPUP) return false;
  const char* t = english(p->pMenuTitle);
  return std::strcmp(t, "Lake Region") == 0 || std::strcmp(t, "Structure") == 0;
}

// The choice a selector shows; "" for one without choices.
const char* choice_text(const CFS_menu_item* p) { return english(T_CATCH_SIGNAL_pCurrentChoice(p)); }

// Any unit other than metres counts as feet, so the suffix and the maximum asked for in the popup
// agree.
UNIT_TYPE depth_unit() { return s_eCurrentDepthUnit.load() == U_METRES ? U_METRES : U_FEET; }

void slider_value(const CFS_menu_item* p, char* out, std::size_t bytes) {
  std::snprintf(out, bytes, "%d%s", static_cast<int>(p->s16CurrentSelection), depth_unit() == U_METRES ? "m" : "ft");
}

// A highlighted selector's choice centred in `span` pixels from x, with the
// arrows of the smaller and larger choices that exist (at arrowY).
void centred_choice(BITMAP* b, const CFS_menu_item* p, S32 x, S32 span, S32 y, S32 arrowY) {
  const char* c = choice_text(p);
  // The arrows are placed from the text's measured width: a 100-pixel choice in a span of 410
  // starts 155 pixels in, the left arrow 32 pixels before it and the right one 3 pixels after it.
  // Of three choices, the first shows only the right arrow and the last only the left.
  const S32 w = width(bold17(), c);
  const S32 tx = x + (span - w) / 2;
  put(b, 35, tx, y, bold17(), c);
  if (p->s16CurrentSelection > 0) icon(b, &QV_Druve_Selection_Arrow_Left, tx - 32, arrowY);
  if (p->s16CurrentSelection < p->s16NumChoices - 1) icon(b, &QV_Druve_Selection_Arrow_Right, tx + w + 3, arrowY);
}

void popup(BITMAP* b, const LAYOUT& g, CFS_menu_item* pOwner) {
  s_bPopupMenuUp.store(TRUE);
  const POINT dim{g.X, 0};
  // Dims the whole height from the data-box origin to the right edge. It must come after the tab's
  // rows and before the popup box, which would otherwise be dimmed too.
  G_BOX_vDrawFilledAlpha(b, col(239), &dim, static_cast<U32>(kScreenW - g.X), kScreenH,
                         UI_hooks().T_INFO_u8ConvertAlphaVector(51));
  // Centres the 410-pixel box between the origin and the right edge: origin 0 gives 195, origin
  // 160 gives 275.
  const S32 P = g.X + (390 - g.X) / 2;
  fill(b, 238, P - 1, 440, 412, 40);
  outline(b, 32, P - 1, 440, 412, 40);
  bevel(b, P - 1, 440, 412, 40, 236, 239);
  CFS_menu_item* first = s_pFirstSubmenu.load();
  put(b, 35, P + 10, 452, bold17(), english(first != nullptr ? first->pParentMenuTitle : nullptr));

  // Runs before the row count, the window of visible rows and the scroll flags are read below, so
  // that these belong to the current highlight.
  T_CATCH_SIGNAL_vFindTopAndBottom();
  const S32 n = s_s16ActiveSubMenus.load();
  // Up to seven rows the box grows with the list, its top staying at 440: three rows give a height
  // of 164 from y = 277. From eight on it is fixed at 404, room for seven rows of 54 and a strip
  // for the scroll footer.
  const S32 boxH = n < 8 ? kRowPitch * n + 2 : 404;
  const S32 boxY = n < 8 ? 439 - kRowPitch * n : 37;
  fill(b, 237, P - 1, boxY, 412, boxH);
  outline(b, 32, P - 1, boxY, 412, boxH);

  const S32 top = s_s16TopMenuIndex.load();
  const S32 bottom = s_s16BottomMenuIndex.load();
  const bool scrolls = s_bScrollUp.load() != FALSE || s_bScrollDown.load() != FALSE;
  S32 k = 0;
  for (CFS_menu_item* p = first; p != nullptr; p = p->pNextMenu) {
    // Inactive items get no number, so k matches the owner's 1-based index over active rows. Rows
    // outside top..bottom are counted but not drawn; with top = 3, row 4 lands at 386 - 54 = 332.
    if (p->bActive == FALSE) continue;
    ++k;
    if (k < top || k > bottom) continue;
    const S32 base = 386 - kRowPitch * (k - top);
    put(b, 35, P + 10, base + 32, regular17(), english(p->pMenuTitle));
    if (p->eMenuType == CHECKBOX) {
      const ICON* box = p->s16CurrentSelection != 0 ? &QV_Druve_9_10_Checkbox_On : &QV_Druve_9_10_Checkbox_Off;
      icon(b, box, P + 399 - iw(box), base);
    }
    if (k == pOwner->s16CurrentSubMenuIndex) {
      {
        MutexGuard guard(RES_CFS);
        // The key handling takes a non-null pointer here as a sign that the focus is in the list,
        // and changes the item it points to. Closing the list clears it under the same lock.
        s_pSelectedSubmenuItem.store(p);
      }
      if (p->eMenuType == SELECTOR) {
        centred_choice(b, p, P, 410, base + 7, base - 1);
      } else if (p->eMenuType == SLIDER) {
        const S32 tray = P + 139;
        icon(b, &QV_Druve_Slider_Tray, tray, base + 3);
        put_right(b, 35, tray - 7, base + 8, regular17(), "0");
        const int maximum = Cfs_GetMaxDepth(depth_unit());
        char text_max[16];
        std::snprintf(text_max, sizeof text_max, "%d", maximum);
        put(b, 35, tray + 140, base + 8, regular17(), text_max);
        S32 fills = 0;
        // The check avoids a division by zero when the maximum depth is 0. With a maximum of 60, a
        // value of 20 gives 126 / 60 * 20 = 42 fills; a value above the maximum is held at 126 so
        // the fill stays in the tray.
        if (maximum > 0) {
          fills = static_cast<S32>(lroundf(static_cast<float>(kSliderFills) / static_cast<float>(maximum) *
                                           static_cast<float>(p->s16CurrentSelection)));
        }
        if (fills > kSliderFills) fills = kSliderFills;
        for (S32 i = 0; i < fills; ++i) icon(b, &QV_Druve_Slider_Fill, tray + 3 + i, base + 11);
        char value[24];
        slider_value(p, value, sizeof value);
        put_right(b, 241, P + 400, base + 32, bold17(), value);
      }
      highlight_frame(b, P, base, 410, kRowPitch);
      continue;
    }
    if (p->eMenuType == SELECTOR) {
      put_right(b, 241, P + 398, base + 7, bold17(), choice_text(p));
    } else if (p->eMenuType == SLIDER) {
      char value[24];
      slider_value(p, value, sizeof value);
      put_right(b, 241, P + 398, base + 7, bold17(), value);
    }
    // Rows with another one or the footer below them get an inset separator; the last row of a
    // list that does not scroll gets a line across the full width. The highlighted row never comes
    // here, as its frame replaces the line.
    if (k < bottom || scrolls) {
      line(b, 236, P + 10, base, P + 10 + 385, base);
    } else {
      line(b, 239, P, base, P + 409, base);
    }
  }
  if (scrolls) {
    const ICON* footer = s_bScrollUp.load() != FALSE && s_bScrollDown.load() != FALSE ? &QV_Druve_Footer_Both
                         : s_bScrollUp.load() != FALSE                                ? &QV_Druve_Footer_Up
                                                                                      : &QV_Druve_Footer_Down;
    line(b, 238, P, boxY + 1, P + 409, boxY + 1);
    icon(b, footer, P + (410 - iw(footer)) / 2, boxY + 3);
  }
  s_bPopupMenuUp.store(FALSE);
}

void flyout(BITMAP* b, const LAYOUT& g, CFS_menu_item* pOwner) {
  T_CATCH_SIGNAL_vSetActiveMenuItems();
  const S32 n = pOwner->s16NumSubMenuItems;
  if (n <= 0) return;
  // This is the menu's left edge plus 486, so the column starts where the rows end. Origin 0 gives
  // 566; origin 160 gives 646, which is replaced by 590 so that the 210-pixel column ends at the
  // screen edge.
  S32 F = g.X + 486 + (kMaxOrigin - g.X) / 2;
  if (F >= 593) F = 590;
  fill(b, 237, F, 399 - kFlyPitch * n, 210, kFlyPitch * n + 2);
  outline(b, 32, F, 399 - kFlyPitch * n, 210, kFlyPitch * n + 3);
  S32 r = 0;
  CFS_menu_item* highlighted = nullptr;
  // Unlike in the popup, items are counted here whether they are active or not, and the owner's
  // item count bounds the loop as well as the end of the chain.
  for (CFS_menu_item* p = s_pFirstSubmenu.load(); p != nullptr && r < n; p = p->pNextMenu) {
    ++r;
    const S32 base = 361 - kFlyPitch * (r - 1);
    put(b, 35, F + 10, base + 12, regular17(), english(p->pMenuTitle));
    if (r == pOwner->s16CurrentSubMenuIndex) {
      {
        MutexGuard guard(RES_CFS);
        s_pSelectedSubmenuItem.store(p);
      }
      highlighted = p;
      if (p->eMenuType == FLYOUT_SUBMENU) icon(b, &QV_Druve_Action_Arrow, F + 176, base - 1);
      highlight_frame(b, F + 1, base, 208, kFlyPitch);
    } else if (r < n) {
      line(b, 236, F + 10, base, F + 10 + 183, base);
    }
  }
  CFS_menu_item* column = s_pFirstFlyoutSubmenu.load();
  // The second column takes its row count and index from the highlighted item of the first, so it
  // cannot be drawn if no item was highlighted.
  if (column == nullptr || highlighted == nullptr) return;
  const S32 m = highlighted->s16NumFlyoutSubMenuItems;
  if (m <= 0) return;
  // With a non-zero origin the column sits 10 pixels lower, and the first row's base below drops
  // from 361 to 351 to match. It reaches from 505 to the screen edge and covers part of the first
  // column.
  const S32 top = g.X != 0 ? 389 : 399;
  fill(b, 237, 505, top - kFlyPitch * m, 295, kFlyPitch * m + 2);
  outline(b, 32, 505, top - kFlyPitch * m, 295, kFlyPitch * m + 3);
  r = 0;
  for (CFS_menu_item* p = column; p != nullptr && r < m; p = p->pNextMenu) {
    ++r;
    const S32 base = (g.X != 0 ? 351 : 361) - kFlyPitch * (r - 1);
    put(b, 35, 515, base + 12, regular17(), english(p->pMenuTitle));
    if (r == highlighted->s16CurrentFlyoutSubMenuIndex) {
      // Setting this moves the key handling's focus from the list to the column.
      s_pSelectedFlyoutSubmenuItem.store(p);
      if (p->eMenuType == ACTION) icon(b, &QV_Druve_Action_Arrow, 766, base - 1);
      highlight_frame(b, 506, base, 293, kFlyPitch);
    } else if (r < m) {
      line(b, 236, 515, base, 515 + 268, base);
    }
  }
}

void search_status(BITMAP* b) {
  if (s_bSearching.load() == FALSE) return;
  BOOLEAN bFinished = FALSE;
  U32 u32Percentage = 0;
  S32 s32Total = 0;
  vGetCfsStatus(nullptr, nullptr, nullptr, nullptr, &bFinished, nullptr, &u32Percentage, &s32Total);
  // The flag and percentage start as FALSE and 0, so the progress window stays up until the status
  // reports the end. The total is then handed over once the search is over, and no progress is
  // drawn in that frame.
  if (bFinished == FALSE) {
    T_CATCH_SIGNAL_vDrawProgressBar(b, u32Percentage, &CSD_Searching);
    return;
  }
  T_CATCH_SIGNAL_vSearchEnded(s32Total);
}

}  // namespace

void T_CATCH_SIGNAL_vFormatCount(S32 s32Count, char* pcOut, std::size_t outBytes) {
  if (pcOut == nullptr || outBytes == 0) return;
  char digits[16];
  // Widened first, because the negative of the smallest S32 does not fit in an S32. That value is
  // also the longest result, "-2,147,483,648", 14 characters and the terminator.
  const long long v = s32Count;
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(v < 0 ? -v : v));
  char grouped[24];
  std::size_t o = 0;
  if (v < 0) grouped[o++] = '-';
  const std::size_t n = std::strlen(digits);
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // in 1234567 that is before the 2 (six left) and the 5 (three left).
    if (i > 0 && (n - i) % 3 == 0) grouped[o++] = ',';
    grouped[o++] = digits[i];
  }
  grouped[o] = '\0';
  std::snprintf(pcOut, outBytes, "%s", grouped);
}

void T_CATCH_SIGNAL_vDrawProgressBar(BITMAP* pBitmap, U32 u32Percentage, const ARRAY_OF_STRING_PTRS* pTitle) {
  if (pBitmap == nullptr) return;
  const LAYOUT g = layout();
  // Centres the 420-pixel window between the origin and the right edge: 190 for origin 0, 270 for
  // origin 160.
  const S32 Q = g.X + (380 - g.X) / 2;
  outline(pBitmap, 32, Q, 176, 420, 128);
  for (S32 i = 1; i <= 5; ++i) outline(pBitmap, 241, Q + i, 176 + i, 420 - 2 * i, 128 - 2 * i);
  line(pBitmap, 240, Q + 6, 181, Q + 6, 298);
  line(pBitmap, 240, Q + 6, 298, Q + 413, 298);
  line(pBitmap, 242, Q + 413, 181, Q + 413, 298);
  line(pBitmap, 242, Q + 6, 181, Q + 413, 181);
  fill(pBitmap, 237, Q + 6, 182, 408, 84);
  outline(pBitmap, 32, Q + 6, 182, 408, 84);
  bevel(pBitmap, Q + 6, 182, 408, 84, 236, 238);
  fill(pBitmap, 238, Q + 6, 265, 408, 33);
  outline(pBitmap, 32, Q + 6, 265, 408, 33);
  bevel(pBitmap, Q + 6, 265, 408, 33, 237, 239);
  const char* title = english(pTitle);
  put(pBitmap, 35, Q + (420 - width(bold17(), title)) / 2, 273, bold17(), title);
  icon(pBitmap, &QV_Druve_CatchSignal_ProgressBar_Tray, Q + 26, 210);
  // A percentage above 100 fills the tray, no further.
  const U32 pct = u32Percentage < 100 ? u32Percentage : 100;
  // The fills are one pixel apart and 364 of them make 100 percent; 50 percent gives 182, and 33
  // percent gives 120.12, rounded to 120.
  const S32 fills = static_cast<S32>(lround(kProgressFills * 0.01 * pct));
  for (S32 i = 0; i < fills; ++i) icon(pBitmap, &QV_Druve_CatchSignal_ProgressBar_Fill, Q + 28 + i, 212);
}

void T_CATCH_SIGNAL_vDrawOpenedTab(BITMAP* pBitmap) {
  const LAYOUT g = layout();
  const S32 O = g.L + 1;
  const S16 t = s_s16CurrentTab.load();
  // The tab number indexes the tab table just below, so a value out of range draws no rows.
  if (t < 0 || t >= CFS_NUM_TABS) return;
  const S16 selected = s_CFSMenuTabs[t].s16CurrentMenuIndex;
  S32 r = 0;
  for (CFS_menu_item* p = s_CFSMenuTabs[t].pFirstItem; p != nullptr; p = p->pNextMenu) {
    ++r;
    // Row 1 has y = 353 and row 3 has 245. The cell itself starts 7 pixels lower and is 54 high,
    // so the first one ends just under the line at 400.
    const S32 y = 353 - kRowPitch * (r - 1);
    bool summed = false;
    if (p->eMenuType == PNG_ACTION) {
      icon(pBitmap, &QV_Druve_Execute_Search_Button, O, y - 7);
      put(pBitmap, 35, O + 19, y + 12, bold17(), english(p->pMenuTitle));
    } else {
      put(pBitmap, 35, O + 10, y + 25, regular17(), english(p->pMenuTitle));
      if (p->eMenuType == CHECKBOX) {
        const ICON* box = p->s16CurrentSelection != 0 ? &QV_Druve_9_10_Checkbox_On : &QV_Druve_9_10_Checkbox_Off;
        icon(pBitmap, box, O + 477 - iw(box), y - 7);
      }
      char joined[TITLE_BUFFER];
      // The joined text is built only for the two popups that have one, and is drawn only if at
      // least one item is checked.
      if (has_summary(p) && summary(p, joined, sizeof joined)) {
        put_right(pBitmap, 241, O + 478, y + 25, bold17(), joined);
        summed = true;
      }
    }
    if (r == selected) {
      // Rows count from 1, so with the focus on the tab row (index 0) nothing matches and the
      // pointer keeps its earlier value. Readers therefore have to look at the tab's index first.
      s_pSelectedMenuItem.store(p);
      if (p->eMenuType == SELECTOR) {
        centred_choice(pBitmap, p, O, 488, y + 1, y - 7);
      } else if (p->eMenuType == ACTION || p->eMenuType == POPUP || p->eMenuType == FLYOUT) {
        // With a summary in the row the arrow is drawn 22 pixels higher.
        icon(pBitmap, &QV_Druve_Action_Arrow, O + 450, summed ? y + 15 : y - 7);
      }
      highlight_frame(pBitmap, O, y - 7, 485, kRowPitch);
      continue;
    }
    if (p->eMenuType == SELECTOR) put_right(pBitmap, 241, O + 476, y + 1, bold17(), choice_text(p));
    if (p->eMenuType != PNG_ACTION) line(pBitmap, 236, O + 10, y - 7, O + 10 + 463, y - 7);
  }
}

void T_CATCH_SIGNAL_vDrawCatchSignalMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  if (pBitmap == nullptr) return;
  if (s_bCFSLoadingComplete.load() == FALSE) {
    U32 u32Percentage = 0;
    // The fourth output is the loading percentage; the search progress uses the seventh. The
    // outputs not wanted are passed as null.
    vGetCfsStatus(nullptr, nullptr, nullptr, &u32Percentage, nullptr, nullptr, nullptr, nullptr);
    T_CATCH_SIGNAL_vDrawProgressBar(pBitmap, u32Percentage, &CSD_Loading);
    return;
  }
  const LAYOUT g = layout();
  title_bar(pBitmap, g);
  tab_row(pBitmap, g);
  fill(pBitmap, 237, g.L, 22, 488, 378);
  line(pBitmap, 236, g.L, 22, g.L, 399);
  line(pBitmap, 238, g.L, 23, g.L + 487, 23);
  line(pBitmap, 32, g.L, 22, g.L + 487, 22);
  line(pBitmap, 32, g.L + 487, 22, g.L + 487, 399);
  T_CATCH_SIGNAL_vDrawOpenedTab(pBitmap);
  side_panel(pBitmap, g);
  // Loaded only after the rows are drawn, since that is where the pointer is set for the current
  // tab. An open list is drawn as a popup or a flyout according to the type of this item.
  CFS_menu_item* selected = s_pSelectedMenuItem.load();
  if (s_pFirstSubmenu.load() != nullptr && selected != nullptr && selected->eMenuType == POPUP) {
    popup(pBitmap, g, selected);
  } else if (s_pFirstSubmenu.load() != nullptr && selected != nullptr && selected->eMenuType == FLYOUT) {
    flyout(pBitmap, g, selected);
  } else if (s_pFirstSubmenu.load() == nullptr) {
    s_bPopupMenuUp.store(FALSE);
  }
  // Last, so that the search progress covers an open popup or flyout too.
  search_status(pBitmap);
}
