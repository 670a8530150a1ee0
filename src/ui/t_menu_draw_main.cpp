// Drawing of the main menu (tab strip over a list of lines) and of the tabbed
// menu (a named menu with its own tab row at the left edge), the diagnostic
// mask and the scroll marker. The layers run in the view task and hold
// RES_MENU from the first read of the menu state to the end of drawing; the
// mask is put before the mutex is taken. Every redraw measures and draws the
// whole menu again.
#include <algorithm>

#include "assets/images.h"
#include "runtime/l_mutex.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_draw.h"

using namespace menu_draw;

namespace {

// The mutex is released again on return, so the value is only a snapshot. The main layer therefore
// tests the state once more under the lock it draws with.
ACTIVE_MENU locked_state() {
  MutexGuard lock(RES_MENU);
  return g_menu.activeMenu;
}

bool main_menu_beneath(ACTIVE_MENU m) {
  return m == MAIN_TAB_MENU || m == MAIN_SUB_MENU || m == MAIN_SUB_MENU_1 || m == MAIN_SUB_MENU_2 ||
         m == MAIN_SUB_MENU_3;
}

struct HighlightedIcon {
  const ICON* plain;
  const ICON* over;
};
const HighlightedIcon kHighlighted[] = {
    {&Alarm_icon, &Alarm_icon_over},
    {&ChartTab_icon, &ChartTab_icon_over},
    {&Data_icon, &Data_icon_over},
    {&Navtab_icon, &Navtab_icon_over},
    {&NetworkTab_icon, &NetworkTab_icon_over},
    {&PlatTab_icon, &PlatTab_icon_over},
    {&Quorvellin_Cartography_icon, &Quorvellin_Cartography_icon_over},
    {&Setup_icon, &Setup_icon_over},
    {&SonarTab_icon, &SonarTab_icon_over},
    {&ViewTab_icon, &ViewTab_icon_over},
    {&acc_icon, &acc_icon_over},
};

// Matches by address, so the order of the pairs in kHighlighted does not matter. An icon without a
// pair, or a null one, comes back unchanged.
const ICON* highlighted_form(const ICON* plain) {
  for (const HighlightedIcon& h : kHighlighted) {
    if (h.plain == plain) return h.over;
  }
  return plain;
}

// True when the choice is shown by an icon alone. Both leading bytes are tested because wide text
// stores the high byte first: 'A' is 00 41, so one zero byte does not mean an empty string.
bool icon_selector(const MENU_ITEM* item) {
  return item->control == M_SELECTION_BOX && item->parameters.selector.pSelectionIcons != nullptr &&
         item->value_string[0] == 0 && item->value_string[1] == 0;
}

// Call this only after icon_selector() has accepted the item, since pSelectionIcons is indexed
// without a null test. A selection at or past numberSelections gives null.
const ICON* current_choice_icon(const MENU_ITEM* item) {
  const M_SELECTION_BOX_PARAMETERS& s = item->parameters.selector;
  return s.CurSelection < s.numberSelections ? s.pSelectionIcons[s.CurSelection] : nullptr;
}

// One row of the main-menu list at anchor (x, y) in a menu of width W.
void main_row(BITMAP* b, const MENU_ITEM* item, S32 x, S32 y, S32 W) {
  char buffer[TITLE_BUFFER];
  text(b, 35, x + 11, y + 32, regular17(), title(item->pMenuTitle, buffer));
  if (icon_selector(item)) {
    const ICON* i = current_choice_icon(item);
    icon(b, i, x + W - 11 - iw(i), y);
  } else {
    text(b, 241, x + W - 10 - text_width(bold17(), item->value_string), y + 8, bold17(), item->value_string);
  }
  if (item->control == M_CHECK_MARK) {
    const ICON* i = item->value.u32Val != 0 ? &QV_Druve_9_10_Checkbox_On : &QV_Druve_9_10_Checkbox_Off;
    icon(b, i, x + W - 5 - iw(i), y);
  }
}

// Packs the tabs before the active one from the left edge and those after it from the right edge,
// 54 pixels each, and leaves the gap to the active tab. The caller keeps W at least F plus 54 for
// each other tab, so they do not overlap. With x0 = 0, five active tabs, the third one shown, F =
// 185 and W = 401, the small tabs start at 1, 55, 295 and 349 and the wide one at 109.
void main_tabs(BITMAP* b, S32 x0, S32 W, S32 F, S32 I) {
  S32 before = 0;
  for (S32 i = 0; i < g_menu.activeTab && i <= g_menu.lastTabIndex; ++i) {
    if (!g_menu.mainMenuTabs[i].bTabActive) continue;
    const S32 x = x0 + 1 + 54 * before++;
    outline(b, 236, x, 441, 53, 38);
    line(b, 32, x + 53, 441, x + 53, 479);
    line(b, 239, x + 52, 441, x + 52, 478);
    fill(b, 238, x + 1, 441, 51, 37);
    const ICON* ic = g_menu.mainMenuTabs[i].pTabIcon;
    icon(b, ic, x + (54 - iw(ic)) / 2 - 1, 439 + (40 - ih(ic)) / 2 + 1);
  }
  S32 after = 0;
  for (S32 i = g_menu.lastTabIndex; i > g_menu.activeTab; --i) {
    if (!g_menu.mainMenuTabs[i].bTabActive) continue;
    const S32 x = x0 + W - 52 - 54 * after++;
    outline(b, 236, x, 441, 53, 38);
    line(b, 32, x + 53, 441, x + 53, 479);
    line(b, 239, x + 52, 441, x + 52, 478);
    fill(b, 238, x + 1, 441, 51, 37);
    const ICON* ic = g_menu.mainMenuTabs[i].pTabIcon;
    icon(b, ic, x + (54 - iw(ic)) / 2, 439 + (40 - ih(ic)) / 2);
  }

  // Indexed without a test: before the call the layer replaces an activeTab that is out of range
  // or inactive, and it calls only when at least one tab is active.
  const MENU_TAB& shown = g_menu.mainMenuTabs[g_menu.activeTab];
  const S32 xa = x0 + 1 + 54 * before;
  if (!g_menu.bMenuItemActive) {
    fill(b, 237, xa, 439, F - 1, 39);
    outline(b, 241, xa, 439, F, 40);
    outline(b, 241, xa + 1, 440, I, 38);
    outline(b, 241, xa + 2, 441, F - 4, 36);
    line(b, 32, xa + F, 440, xa + F, 478);
  } else {
    outline(b, 236, xa, 440, F, 39);
    line(b, 32, xa + F, 479, xa + F, 440);
    line(b, 239, xa + F - 1, 478, xa + F - 1, 439);
    fill(b, 237, xa + 1, 439, I, 39);
  }
  const FONT_DEF* f = regular17();
  const S32 H = static_cast<S32>(G_FONTS_u32GetHeight(f));
  const S32 A = static_cast<S32>(G_FONTS_u32GetAscenderHeight(f));
  const S32 D = static_cast<S32>(G_FONTS_u32GetDescenderHeight(f));
  // Centres a text cell of height H in the 40 pixels above 439 and lifts the text by the
  // descender: H = 20 and D = 5 give 439 + 5 + 10 - 1 = 453.
  const S32 base = 439 + D + (40 - H) / 2 - 1;
  const ICON* ic = highlighted_form(shown.pTabIcon);
  icon(b, ic, xa + 9, base + 2 + (H - D - A) / 2 - ih(ic) / 2);
  char buffer[TITLE_BUFFER];
  // The offset uses the plain icon's width, as the layer did for L, even though the highlighted
  // icon is drawn. The reserved width and the text position thus stay in step.
  text(b, 35, xa + iw(shown.pTabIcon) + 16, base, bold17(), title(shown.pTabTitle, buffer));
}

}  // namespace

// Null covers a negative index, an index past the list and an empty list. The item is shared menu
// state, so hold RES_MENU for as long as the pointer is used.
MENU_ITEM* T_MENU_pHighlighted() {
  return g_menu.activeMenuItemIndex >= 0 && g_menu.activeMenuItemIndex < g_menu.numActiveMenuItems
             ? g_menu.activeMenuList[g_menu.activeMenuItemIndex]
             : nullptr;
}

BOOLEAN T_MENU_bMenuNeedsBoldSeparatorAbove(MENU_PRIORITY p) {
  return p == MENU_MAPWEAVER_CHART_STYLE || p == MENU_MAPWEAVER_DH_SHALLOW_HIGHLIGHT ||
                 p == MENU_MAPWEAVER_HIGHLIGHT_1 || p == MENU_MAPWEAVER_HIGHLIGHT_2 ||
                 p == MENU_MAPWEAVER_HIGHLIGHT_3 || p == MENU_MAPWEAVER_HIGHLIGHT_4 ||
                 p == MENU_MAPWEAVER_DATA_SOURCE_BOUNDRIES
             ? TRUE
             : FALSE;
}

BOOLEAN T_MENU_bMenuNeedsBoldSeparatorBelow(MENU_PRIORITY p) {
  return p == MENU_RESTORE_PRESET || p == MENU_MAPWEAVER_DATA_SOURCE_NAVIGATION ? TRUE : FALSE;
}

// Draws the rule at the lower edge of the row anchored at y. Screen y grows upwards, so y + 54 is
// the lower edge of the row above. The bold lower rule replaces the thin one, while the bold upper
// rule is drawn in addition to it.
void T_MENU_vDrawSeparator(BITMAP* b, const MENU_ITEM* item, S32 x, S32 y, S32 W, BOOLEAN bSubMenu) {
  if (T_MENU_bMenuNeedsBoldSeparatorBelow(item->priority)) {
    if (bSubMenu) {
      line(b, 32, x + 11, y + 1, x + W - 10, y + 1);
      line(b, 32, x + 11, y, x + W - 10, y);
    } else {
      line(b, 32, x + 1, y, x + W, y);
      line(b, 32, x + 1, y - 1, x + W, y - 1);
    }
    return;
  }
  line(b, 236, x + 11, y, x + W - 10, y);
  // Rows are drawn from the top down, so the row above has already drawn its thin rule here and
  // the bold one covers it. In the main list a second row at y = 331 puts it on 385 and 384, and
  // 385 is the first row's y.
  if (T_MENU_bMenuNeedsBoldSeparatorAbove(item->priority)) {
    line(b, 32, x + 1, y + 54, x + W, y + 54);
    line(b, 32, x + 1, y + 53, x + W, y + 53);
  }
}

void T_MENU_vDrawMaskBackground(BITMAP* pBitmap) {
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (view == DIAGNOSTIC_SELF_TEST || view == DIAGNOSTIC_GPS_CARTOGRAPHY || view == DIAGNOSTIC_ACCESSORY_CATALOG ||
      view == CAPTURE_REVIEW_VIEW_PRIORITY) {
    icon(pBitmap, &QV_Druve_9_Mask, 0, 0);
  }
}

void T_MENU_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, U32 width, BOOLEAN bUp, BOOLEAN bDown, BOOLEAN,
                             BOOLEAN) {
  if (pAnchor == nullptr) return;
  const ICON* marker = bUp && bDown ? &QV_Druve_Footer_Both
                       : bUp        ? &QV_Druve_Footer_Up
                       : bDown      ? &QV_Druve_Footer_Down
                                    : nullptr;
  if (marker == nullptr) return;
  // Centres the marker across the width and in the 24 pixels the layers reserve for the strip:
  // width 400 and a marker of 40 by 10 give offsets of 180 and 7.
  icon(pBitmap, marker, pAnchor->x + (static_cast<S32>(width) - iw(marker)) / 2, pAnchor->y + (24 - ih(marker)) / 2);
}

void T_MENU_vDrawMainMenuLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  {
    MutexGuard lock(RES_MENU);
    if (g_menu.bMenuHidden) return;
    // A hidden menu returns above with the flag still set, so the item list is rebuilt on the
    // first visible redraw. This has to happen before the list is measured below.
    if (g_menu.bActivatingMainMenu) {
      T_MENU_vUpdateActiveMenuList();
      g_menu.bActivatingMainMenu = FALSE;
    }
  }
  if (!main_menu_beneath(locked_state())) T_MENU_vDrawMaskBackground(b);
  MutexGuard lock(RES_MENU);
  // Tested again because the mutex was free while the mask was drawn, so the menu may have been
  // hidden or a sub-menu opened in between.
  if (main_menu_beneath(g_menu.activeMenu) || g_menu.bMenuHidden) return;

  // Tabs.
  S32 count = 0;
  for (S32 i = 0; i <= g_menu.lastTabIndex && i < NUM_TAB_PRIORITIES; ++i)
    count += g_menu.mainMenuTabs[i].bTabActive ? 1 : 0;
  if (g_menu.activeTab < 0 || g_menu.activeTab >= NUM_TAB_PRIORITIES ||
      !g_menu.mainMenuTabs[g_menu.activeTab].bTabActive) {
    g_menu.activeTab = T_MENU_s32FallbackTab();
  }
  const S32 E = (count - 1) * 54;
  const MENU_TAB& shown = g_menu.mainMenuTabs[g_menu.activeTab];
  char buffer[TITLE_BUFFER];
  // Text, icon and 36 pixels of margin, with 185 as the floor for the tab. A title of 100 and an
  // icon of 30 give L = 166, F = 185 and I = 183; a title of 200 gives L = F = 266 and I = 264.
  const S32 L = text_width(regular17(), title(shown.pTabTitle, buffer)) + iw(shown.pTabIcon) + 36;
  const S32 F = std::max(L, 185);
  const S32 I = L < 185 ? 183 : L - 2;
  const S32 W = std::max(static_cast<S32>(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems)), F + E);
  // T_MENU_vDrawMenuActiveItem() takes the width of the cursor line from here, so it has to be
  // stored before that call.
  g_menu.minMenuWidth = static_cast<U32>(W);
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  outline(b, 32, x0, 440, W + 2, 40);
  line(b, 236, x0 + 1, 439, x0 + 1 + W, 439);
  // With no tab registered the strip stays empty: there is no tab to show.
  if (count > 0) main_tabs(b, x0, W, F, I);

  // List.
  const S32 n = g_menu.numActiveMenuItems;
  const S32 r = g_menu.bottomMenuItem - g_menu.topMenuItem + 1;
  const bool up = g_menu.topMenuItem > 0;
  const bool down = g_menu.bottomMenuItem < n - 1;
  const S32 f = up || down ? 24 : 0;
  // Lower edge of the list frame. Five rows without a marker strip give 168, and the fifth row
  // starts just above it at 385 - 4 * 54 = 169; the strip moves the edge down to 144.
  const S32 B = 438 - 54 * r - f;
  line(b, 32, x0, 441, x0, B);
  line(b, 32, x0 + W + 1, 441, x0 + W + 1, B);
  line(b, 32, x0, B, x0 + W + 1, B);
  fill(b, 237, x0 + 1, B + 1, W, 54 * r + f);
  if (n == 0) {
    text(b, 35, x0 + 11, 417, regular17(), title(&No_Menus_Available, buffer));
  } else {
    g_menu.menuItemRange[std::clamp(g_menu.menuLevel, 0, MAX_MENU_LEVEL)] = {g_menu.bottomMenuItem, g_menu.topMenuItem,
                                                                             g_menu.activeMenuItemIndex};
    for (S32 i = g_menu.topMenuItem; i <= g_menu.bottomMenuItem && i < n; ++i) {
      const S32 y = 385 - 54 * (i - g_menu.topMenuItem);
      const MENU_ITEM* item = g_menu.activeMenuList[i];
      if (i == g_menu.activeMenuItemIndex) g_menu.activeItemAnchor = POINT{x0, y};
      main_row(b, item, x0, y, W);
      // The last visible row gets a rule only when the marker strip follows it.
      if (i < g_menu.bottomMenuItem || f == 24) T_MENU_vDrawSeparator(b, item, x0, y, W, FALSE);
    }
  }
  if (f > 0) {
    const POINT strip{x0, B + 2};
    T_MENU_vDrawMoreDownTab(b, &strip, static_cast<U32>(W), up, down, FALSE, FALSE);
    line(b, 239, x0 + 1, B + 1, x0 + W, B + 1);
  }
  // Comes last because it paints over the normal row at activeItemAnchor. It is left out while the
  // cursor is on the tab strip.
  if (g_menu.bMenuItemActive && n > 0) T_MENU_vDrawMenuActiveItem(b, psWindowSpec);
}

BOOLEAN T_MENU_bDromelTabMenu() {
  return g_menu.activeTabMenu >= 0 && g_menu.activeTabMenu < static_cast<S32>(NUM_TAB_MENUS) &&
                 g_menu.tabMenus[g_menu.activeTabMenu].pTabMenuName == &Dromel
             ? TRUE
             : FALSE;
}

namespace {

// Width of tab i of a tabbed menu.
S32 tab_width(const TAB_MENU& t, S32 i) {
  const TAB_MENU_TAB& tab = t.tabs[i];
  char buffer[TITLE_BUFFER];
  const char* name = tab.pTabName != nullptr ? title(tab.pTabName, buffer) : "";
  S32 w = 12;
  // An inactive tab with an icon shows no name and stays narrow. With an icon of 24 and a name of
  // 60 the tab is 12 + 24 = 36 wide, and 60 + 18 + 24 = 102 once it is active.
  if (tab.pTabIconActive == nullptr || i == t.activeTab) {
    w = name[0] != 0 || name[1] != 0 ? text_width(bold17(), name) + 18 : 12;
  }
  if (tab.pTabIconActive != nullptr) w += iw(tab.pTabIconActive);
  return w;
}

void tab_row(BITMAP* b, const MENU_ITEM* item, S32 x, S32 y, S32 W, bool last, bool marker) {
  char buffer[TITLE_BUFFER];
  if (item->control == M_CHECK_LIST || item->control == M_CHECK_BOX) {
    const ICON* i = item->unitsValue.u32Val != 0 ? &Druve_9_10_Radio_On : &Druve_9_10_Radio_Off;
    icon(b, i, x + W - 5 - iw(i), y);
  } else if (item->control == M_CHECK_MARK) {
    const ICON* i = item->value.u32Val != 0 ? &QV_Druve_9_10_Checkbox_On : &QV_Druve_9_10_Checkbox_Off;
    icon(b, i, x + W - 5 - iw(i), y);
  }
  text(b, 35, x + 11, y + 32, regular17(), title(item->pMenuTitle, buffer));
  const bool choiceIcon = icon_selector(item);
  bool iconDrawn = false;
  if (choiceIcon && item->pMenuIcon != nullptr) {
    const ICON* i = current_choice_icon(item);
    icon(b, i, x + W - 4 - iw(i), y);
    iconDrawn = true;
  } else {
    text(b, 241, x + W - 9 - text_width(bold17(), item->value_string), y + 8, bold17(), item->value_string);
  }
  const ICON* sel = nullptr;
  if (item->control == M_ACTION) sel = item->parameters.action.pSelectorIcon;
  if (item->control == M_ACTION_LIST) sel = item->parameters.actionList.pSelectorIcon;
  if (sel != nullptr) icon(b, sel, x + W - 10 - iw(sel), y);
  if (item->control == M_SLIDER && item->parameters.slider.pSelectorIcon != nullptr) {
    const ICON* i = item->parameters.slider.pSelectorIcon;
    icon(b, i, x + W / 2 - 10 - iw(i) / 2, y);
  }
  if (choiceIcon) {
    const ICON* i = current_choice_icon(item);
    S32 iy = iconDrawn ? y : y + 8;
    if (T_MENU_bDromelTabMenu()) iy -= 9;
    icon(b, i, x + W - 11 - iw(i), iy);
  }
  if (!last || marker) line(b, 236, x + 11, y, x + W - 10, y);
}

}  // namespace

void T_MENU_vDrawTabMenuLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  {
    MutexGuard lock(RES_MENU);
    if (g_menu.bMenuHidden) return;
  }
  {
    bool mask = false;
    {
      MutexGuard lock(RES_MENU);
      mask = g_menu.activeMenu == MAIN_TAB_MENU && g_menu.numActiveMenuItems > 0;
    }
    if (mask) T_MENU_vDrawMaskBackground(b);
  }
  MutexGuard lock(RES_MENU);
  if (g_menu.activeMenu != MAIN_TAB_MENU || g_menu.numActiveMenuItems == 0 || g_menu.activeTabMenu < 0 ||
      g_menu.activeTabMenu >= static_cast<S32>(NUM_TAB_MENUS)) {
    return;
  }
  // The reference leads into the shared table, so it is good only under the lock taken above,
  // which is held until the function returns.
  const TAB_MENU& t = g_menu.tabMenus[g_menu.activeTabMenu];
  char buffer[TITLE_BUFFER];
  const char* name = title(t.pTabMenuName, buffer);
  S32 W = std::max(static_cast<S32>(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems)), 410);
  W = std::max(W, text_width(bold17(), name) + 25);
  g_menu.minMenuWidth = static_cast<U32>(W);

  // Title bar.
  outline(b, 32, 0, 441, W + 2, 41);
  outline(b, 236, 1, 442, W, 38);
  outline(b, 239, 2, 442, W - 1, 37);
  fill(b, 238, 2, 443, W - 2, 36);
  text(b, 35, 9, 453, bold17(), name);

  // Tab row.
  outline(b, 32, 0, 402, W + 2, 40);
  outline(b, 237, 1, 403, W, 38);
  outline(b, 237, 2, 403, W - 1, 37);
  fill(b, 237, 2, 404, W - 1, 37);
  const S32 numTabs = std::clamp<S32>(t.numTabs, 0, static_cast<S32>(TAB_MENU_MAX_TABS));
  // Place of the active tab, kept for the second pass below. These defaults are never drawn,
  // because that pass is skipped when activeTab lies outside the row.
  S32 activeX = 2;
  S32 activeW = 12;
  for (S32 i = 0, x = 2; i < numTabs; ++i) {
    const S32 w = tab_width(t, i);
    outline(b, 32, x - 2, 402, w + 2, 40);
    outline(b, 236, x - 1, 403, w, 38);
    outline(b, 239, x, 403, w - 1, 37);
    fill(b, 238, x, 404, w - 2, 36);
    const TAB_MENU_TAB& tab = t.tabs[i];
    if (i == t.activeTab) {
      activeX = x;
      activeW = w;
    } else if (tab.pTabIconActive == nullptr) {
      char nb[TITLE_BUFFER];
      const char* tn = tab.pTabName != nullptr ? title(tab.pTabName, nb) : "";
      text(b, 35, x + w / 2 - text_width(bold17(), tn) / 2, 414, bold17(), tn);
    } else {
      const bool on = tab.pTabActive != nullptr && *tab.pTabActive;
      const ICON* ic = on ? tab.pTabIconActive : tab.pTabIconInactive;
      icon(b, ic, x + w / 2 - iw(ic) / 2, 421 - ih(ic) / 2);
    }
    x += w + 1;
  }

  // List frame.
  const S32 n = g_menu.numActiveMenuItems;
  const S32 r = g_menu.bottomMenuItem - g_menu.topTabMenuItem + 1;
  const bool up = g_menu.topTabMenuItem > 0;
  const bool down = g_menu.bottomMenuItem < n - 1;
  const S32 f = up || down ? 24 : 0;
  // Both frames reach from below the list to y = 442 and so enclose the tab row, whatever the
  // number of rows. With r = 5 the frame starts at 106 and is 336 high with the strip, or starts
  // at 130 and is 312 high without it.
  if (f == 24) {
    outline(b, 32, 0, 376 - 54 * r, W + 2, 54 * r + 66);
    fill(b, 237, 1, 377 - 54 * r, W, 54 * r + 25);
    const POINT strip{0, 378 - 54 * r};
    T_MENU_vDrawMoreDownTab(b, &strip, static_cast<U32>(W + 2), up, down, FALSE, FALSE);
    line(b, 238, 1, 377 - 54 * r, W, 377 - 54 * r);
  } else {
    outline(b, 32, 0, 400 - 54 * r, W + 2, 54 * r + 42);
    fill(b, 237, 1, 401 - 54 * r, W, 54 * r + 1);
    line(b, 238, 1, 401 - 54 * r, W, 401 - 54 * r);
  }
  line(b, 236, 1, 401, W, 401);

  // The active tab again, merged with the list.
  if (t.activeTab >= 0 && t.activeTab < numTabs) {
    const TAB_MENU_TAB& tab = t.tabs[t.activeTab];
    const S32 x = activeX;
    const S32 w = activeW;
    outline(b, 32, x - 2, 402, w + 2, 40);
    outline(b, 236, x - 1, 402, w, 39);
    outline(b, 239, x, 402, w - 1, 38);
    // Starts at 397 to wipe out the rule drawn at y = 401, so the tab opens into the list. This is
    // why the active tab is painted after the list frame.
    fill(b, 237, x, 397, w - 2, 43);
    char nb[TITLE_BUFFER];
    const char* tn = tab.pTabName != nullptr ? title(tab.pTabName, nb) : "";
    const S32 nw = text_width(bold17(), tn);
    if (tab.pTabIconActive == nullptr) {
      text(b, 35, x + w / 2 - nw / 2, 413, bold17(), tn);
    } else {
      const ICON* ic = tab.pTabIconActive;
      const S32 m = iw(ic);
      if (tn[0] == 0 && tn[1] == 0) {
        icon(b, ic, x + (w - m) / 2, 421 - ih(ic) / 2);
      } else {
        // Centres icon and name as one group: w = 102, a name of 60 and an icon of 24 put the icon
        // at x + 6 and the text at x + 35.
        const S32 ix = x - 3 + (w - nw - m) / 2;
        icon(b, ic, ix, 421 - ih(ic) / 2);
        text(b, 35, ix + m + 5, 414, bold17(), tn);
      }
    }
    if (!g_menu.bTabMenuItemActive) {
      outline(b, 241, x - 2, 401, w + 2, 40);
      outline(b, 241, x - 1, 402, w, 38);
      outline(b, 241, x, 403, w - 2, 36);
    }
  }

  // Rows.
  for (S32 i = g_menu.topTabMenuItem; i <= g_menu.bottomMenuItem && i < n; ++i) {
    const S32 y = 346 - 54 * (i - g_menu.topTabMenuItem);
    if (i == g_menu.activeMenuItemIndex) g_menu.activeItemAnchor = POINT{0, y};
    tab_row(b, g_menu.activeMenuList[i], 0, y, W, i == g_menu.bottomMenuItem, f == 24);
  }
  // The box is anchored at the lower edge of the list frame: three rows give y = 238, or 214 with
  // the marker strip. The callback runs with RES_MENU held.
  if (t.pDrawDatabox != nullptr) {
    t.pDrawDatabox(b, POINT{0, 400 - 54 * r - f}, W + 2, t.activeTab);
  }
  if (g_menu.bTabMenuItemActive) T_MENU_vDrawMenuActiveItem(b, psWindowSpec);
}
