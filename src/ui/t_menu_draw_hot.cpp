// Drawing of the express menu (its whole list, or collapsed to the line under
// the cursor), the quick set-up menu and the confirmation pop-up (through
// the dialog toolkit). Runs in the view task; each layer holds RES_MENU while
// it reads the menu state.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/images.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/model.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_dialog.h"
#include "graphics/g_fonts.h"
#include "runtime/u_wstring.h"

using namespace menu_draw;

namespace {

// Paints the lines that the last rebuild left in g_menu.activeMenuList, in rows 54 pixels high,
// placed downwards from the top of the screen although y grows upwards. The express and quick
// layers test the state under the lock, release it while the background mask is drawn, then lock
// and test again, as the menu may have changed in between. Drawing also writes state: the full
// express list stores its window, its width and the position of the highlighted row, and the
// collapsed form is built around that stored position and width.
bool empty_text(const char* s) { return s == nullptr || (s[0] == 0 && (!wide() || s[1] == 0)); }

// A value text takes precedence: an icon is returned only when the text is empty. A selection
// number beyond the list gives null instead of reading past the icon table.
const ICON* choice_icon(const MENU_ITEM* item) {
  if (item->control != M_SELECTION_BOX || item->parameters.selector.pSelectionIcons == nullptr ||
      !empty_text(item->value_string)) {
    return nullptr;
  }
  const M_SELECTION_BOX_PARAMETERS& s = item->parameters.selector;
  return s.CurSelection < s.numberSelections ? s.pSelectionIcons[s.CurSelection] : nullptr;
}

// Title bar of the express list with the views title, and of the quick
// set-up menu.
void list_title_bar(BITMAP* b, S32 x0, S32 W) {
  // The fill comes first because the line at y 441 lies on its lowest row and would be painted
  // over.
  fill(b, 238, x0 + 2, 441, W - 2, 37);
  line(b, 236, x0 + 1, 440, x0 + 1, 478);
  line(b, 236, x0 + 2, 478, x0 + W, 478);
  line(b, 32, x0 + 1, 440, x0 + 1 + W, 440);
  line(b, 239, x0 + 2, 441, x0 + W, 441);
  line(b, 239, x0 + W, 477, x0 + W, 441);
}

// A row of the express or quick list at (x0, y).
void list_row(BITMAP* b, MENU_ITEM* item, S32 x0, S32 y, S32 W, bool separator, bool express) {
  // Must live until the text is drawn, since t may point into it.
  char buffer[TITLE_BUFFER];
  S32 tx = x0 + 11;
  const char* t = title(item->pMenuTitle, buffer);
  if (express && (item->control == M_ACTION_LIST || item->control == M_ACTION_LIST_SHRUNKEN)) {
    const FOURCHARID id = item->parameters.actionList.FourCharId;
    // The five IRT codes differ in their last character, which is later taken from the top byte of
    // id as a digit: IRT3 gives slot 3. A new code in this family must keep that form.
    const bool cursored = id == FOURCC("IRT0") || id == FOURCC("IRT1") || id == FOURCC("IRT2") ||
                          id == FOURCC("IRT3") || id == FOURCC("IRT4");
    const bool waypoint = id == FOURCC("CLWC") || id == FOURCC("ICWP");
    if (cursored || waypoint || id == FOURCC("CLRT")) {
      // Starts at 0 so that an index is defined even if the fetch does not set one.
      U32 index = 0;
      H_DATABASE_bFetchU32(id, &index, nullptr, nullptr);
      // Routes have a fixed icon. For a waypoint the hook receives the address of this pointer and
      // can set the icon; if it stays null, no icon is drawn and the name is not shifted.
      const ICON* nameIcon = waypoint ? nullptr : &route_icon_menu;
      const char* name =
          waypoint
              ? UI_hooks().T_NAV_pcCopyWaypoint(
                    index, id == FOURCC("CLWC") ? MENU_NAV_LAST_CREATED_WAYPOINT : MENU_NAV_CURSOR_WAYPOINT, &nameIcon)
              : UI_hooks().T_NAV_pcCopyRoute(index, cursored ? static_cast<MENU_NAV_SLOT>(((id >> 24) & 0xFF) - '0')
                                                             : MENU_NAV_LAST_SAVED_ROUTE);
      t = widened(name, buffer);
      if (nameIcon != nullptr) {
        // The icon is placed by its lower-left corner, so subtracting its height lines up the top
        // edge: an icon 20 high goes to y + 35. The text then starts further right by the icon's
        // width.
        icon(b, nameIcon, x0 + 3, y + 55 - ih(nameIcon));
        tx += iw(nameIcon);
      }
      const ICON* marker =
          id == FOURCC("CLWC") || id == FOURCC("CLRT") ? &QV_Druve_Last_Saved_Wpt : &QV_Druve_Cursor_Wpt;
      icon(b, marker, x0 + W - 2 - iw(marker), y + 1);
    }
  }
  text(b, 35, tx, y + 32, regular17(), t);
  if (const ICON* i = choice_icon(item)) {
    const S32 lift = express && item->parameters.selector.FourCharId == FOURCC("CPSM") ? 6 : 0;
    icon(b, i, x0 + W - 11 - iw(i), y + lift);
  } else {
    // Aligned to the right by subtracting the measured width, so the value ends 9 pixels inside W
    // whatever its length.
    text(b, 241, x0 + W - 9 - text_width(bold17(), item->value_string), y + 8, bold17(), item->value_string);
  }
  if (separator) line(b, 236, x0 + 10, y, x0 + W - 11, y);
}

// Settles the window around the cursor before anything is painted and stores it back, so the next
// frame scrolls from there.
void draw_hot_menu_items(BITMAP* b) {
  const S32 n = g_menu.numActiveMenuItems;
  const S32 c = std::clamp(g_menu.activeMenuItemIndex, 0, std::max(n - 1, 0));
  if (n < MENU_WINDOW_LINES) {
    g_menu.topMenuItem = 0;
    g_menu.bottomMenuItem = n - 1;  // the last line, not one past it
  }
  S32 W = std::max(static_cast<S32>(T_MENU_u32FindMinMenuWidths(static_cast<S16>(n))), 378);
  if (c == 0) {
    g_menu.topMenuItem = 0;
    // May lie past the end of a short list; the minimum with n - 1 below cuts it.
    g_menu.bottomMenuItem = MENU_WINDOW_LINES - 1;
  }
  S32 top = std::max(g_menu.topMenuItem, 0);
  S32 bottom = std::min(g_menu.bottomMenuItem, n - 1);
  // The cursor left the window downwards and becomes its last row. With a window of 8 and the
  // cursor on 9, the bottom is 9 and the top 2.
  if (c > bottom) {
    bottom = c;
    if (n >= 8) top = c - (MENU_WINDOW_LINES - 1);
  }
  // The cursor left the window upwards and becomes its first row, with as many lines after it as
  // the window and the list allow.
  if (c < top) {
    top = c;
    bottom = std::min(top + MENU_WINDOW_LINES - 1, n - 1);
  }
  if (bottom - top + 1 > MENU_WINDOW_LINES) top = bottom - (MENU_WINDOW_LINES - 1);
  g_menu.topMenuItem = top;
  g_menu.bottomMenuItem = bottom;
  const S32 R = bottom - top + 1;

  const S32 titleH = g_menu.bDrawHotMenuWithTitle ? 40 : 0;
  if (g_menu.bDrawHotMenuWithTitle) W = std::max(W, 410);
  const bool up = top > 0;
  const bool down = bottom < n - 1;
  const S32 strip = up || down ? 24 : 0;
  // The frame grows downwards from y 478. Three rows without title or strip give 478 - 162 = 316;
  // the rows then stand at 425, 371 and 317, the last one just above the frame's lower edge.
  const S32 y0 = 478 - 54 * R - titleH - strip;
  g_menu.minMenuWidth = static_cast<U32>(W);
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);

  fill(b, 237, x0, y0, W + 2, titleH + 54 * R + strip + 1);
  outline(b, 32, x0, y0, W + 2, titleH + 54 * R + strip + 2);
  line(b, 239, x0 + 1, y0 + 1, x0 + W, y0 + 1);
  if (g_menu.bDrawHotMenuWithTitle) {
    list_title_bar(b, x0, W);
    const ICON* ic = &ViewTab_icon_over;
    icon(b, ic, x0 + 11, 439 + (40 - ih(ic)) / 2);
    // Centres the title in the 40 pixel bar: with a height of 20 and a descender of 5, y is 438 +
    // 10 + 5 = 453.
    const S32 H = static_cast<S32>(G_FONTS_u32GetHeight(regular17()));
    const S32 D = static_cast<S32>(G_FONTS_u32GetDescenderHeight(regular17()));
    char buffer[TITLE_BUFFER];
    text(b, 35, x0 + 23 + iw(ic), 438 + (40 - H) / 2 + D, bold17(), title(&Views, buffer));
  }
  if (strip > 0) {
    const POINT at{x0, y0};
    T_MENU_vDrawMoreDownTab(b, &at, static_cast<U32>(W), up, down, TRUE, FALSE);
  }
  const S32 Y = g_menu.bDrawHotMenuWithTitle ? 439 : 478;
  line(b, 236, x0 + 1, Y, x0 + W, Y);
  const S32 first = g_menu.bDrawHotMenuWithTitle ? 386 : 425;
  for (S32 i = top; i <= bottom; ++i) {
    const S32 y = first - 54 * (i - top);
    // The collapsed form reads this position later, so it must follow the highlighted row on each
    // draw.
    if (i == g_menu.activeMenuItemIndex) g_menu.activeItemAnchor = POINT{x0, y};
    // The last row gets a separator only when the scroll strip follows it; otherwise the frame
    // closes the list.
    list_row(b, g_menu.activeMenuList[i], x0, y, W, i < bottom || strip > 0, true);
  }
}

// Draws only the strips above and below the highlighted line, at the position and width the full
// list stored. The frame is 79 high with one strip and 102 with two: 24 for each strip around the
// row.
void draw_express_menu_tabs(BITMAP* b) {
  const S32 n = g_menu.numActiveMenuItems;
  const S32 c = g_menu.activeMenuItemIndex;
  const S32 ax = g_menu.activeItemAnchor.x;
  const S32 ay = g_menu.activeItemAnchor.y;
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  bool above = true;
  bool below = true;
  if (n == 1) {
    below = false;
  } else if (c == 0) {
    outline(b, 32, ax, ay - 24, W + 2, 79);
    above = false;
  } else if (c == n - 1) {
    outline(b, 32, ax, ay - 1, W + 2, 79);
    below = false;
  } else {
    outline(b, 32, ax, ay - 24, W + 2, 102);
  }
  if (MENU_ITEM* item = T_MENU_pHighlighted()) T_MENU_vUpdateDisplayStrings(item, FALSE);
  if (above) {
    fill(b, 237, ax + 1, ay + 54, W, 23);
    line(b, 236, ax + 1, ay + 76, ax + W, ay + 76);
    // A strip can appear without its arrow: with a single line the upper one is drawn, but there
    // is nothing to scroll to.
    if (c > 0) icon(b, &QV_Druve_Footer_Up, ax + (W - iw(&QV_Druve_Footer_Up)) / 2, ay + 55);
  }
  if (below) {
    fill(b, 237, ax + 1, ay - 23, W, 23);
    line(b, 239, ax + 1, ay - 23, ax + W, ay - 23);
    if (c < n - 1) icon(b, &QV_Druve_Footer_Down, ax + (W - iw(&QV_Druve_Footer_Up)) / 2, ay - 22);
  }
}

}  // namespace

void T_MENU_vDrawHotMenuLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  {
    MutexGuard lock(RES_MENU);
    if (g_menu.bMenuHidden || g_menu.activeMenu != EXPRESS_MENU) return;
  }
  T_MENU_vDrawMaskBackground(b);
  MutexGuard lock(RES_MENU);
  // Tested again because the lock was free while the mask was drawn, and another task may have
  // closed or hidden the menu.
  if (g_menu.bMenuHidden || g_menu.activeMenu != EXPRESS_MENU) return;
  if (g_menu.activeHotMenu >= NUM_HOT_MENUS || g_menu.hotMenus[g_menu.activeHotMenu].numMenuItems == 0 ||
      g_menu.numActiveMenuItems == 0) {
    // The owner removed the last line: the menu closes.
    T_MENU_vDoRemoveMenus(FALSE);
    return;
  }
  // Set anew on each draw, before draw_hot_menu_items reads it for the title height, the minimum
  // width and the first row.
  g_menu.bDrawHotMenuWithTitle =
      g_menu.hotMenus[g_menu.activeHotMenu].view == VIRTUAL_DISPLAY_VIEW_LAYER ? TRUE : FALSE;
  if (!g_menu.bShowMenuList) {
    draw_express_menu_tabs(b);
  } else {
    draw_hot_menu_items(b);
  }
  T_MENU_vDrawMenuActiveItem(b, psWindowSpec);
}

// Has to agree with the window in rebuild_quick_menu, which asks MODEL_bIceModel instead of this
// flag.
U32 T_MENU_u32QuickMenuItemsToDisplay() { return g_menu.bIceModel ? 6 : 4; }

void T_MENU_vDrawQuickMenuLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  bool shown = false;
  {
    MutexGuard lock(RES_MENU);
    shown = g_menu.activeMenu == QUICK_SETUP_MENU && g_menu.numActiveMenuItems > 0 && !g_menu.bMenuHidden;
  }
  if (!shown) return;
  T_MENU_vDrawMaskBackground(b);
  MutexGuard lock(RES_MENU);
  const S32 n = g_menu.numActiveMenuItems;
  // The line count matters as much as the menu kind: the clamps below need n - 1 to be at least 0.
  if (g_menu.activeMenu != QUICK_SETUP_MENU || n == 0) return;
  const S32 limit = static_cast<S32>(T_MENU_u32QuickMenuItemsToDisplay());
  const S32 c = std::clamp(g_menu.activeMenuItemIndex, 0, n - 1);
  // The range drawn (the statics are not changed).
  S32 top = std::clamp(g_menu.topMenuItem, 0, n - 1);
  S32 bottom = std::min(g_menu.bottomMenuItem, n - 1);
  // With 7 lines, a limit of 4 and the cursor on 5, the bottom becomes 5 and the top 2, so four
  // lines are shown with the cursor last.
  if (c > bottom) {
    bottom = c;
    if (n > limit) top = c + 1 - limit;
  }
  if (c < top) top = c;
  bottom = std::min(bottom, top + limit - 1);
  const S32 v = bottom - top + 1;  // the frame holds the lines shown

  const S32 W = std::max(static_cast<S32>(T_MENU_u32FindMinMenuWidths(static_cast<S16>(n))), 418);
  g_menu.minMenuWidth = static_cast<U32>(W);
  const S32 x0 = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  // Four rows put the lower edge at 438 - 216 = 222, with the rows at 386, 332, 278 and 224. The
  // height adds 41 for the title bar.
  fill(b, 237, x0, 438 - 54 * v, W + 2, 54 * v + 41);
  outline(b, 32, x0, 438 - 54 * v, W + 2, 54 * v + 42);
  line(b, 239, x0 + 1, 439 - 54 * v, x0 + W, 439 - 54 * v);
  list_title_bar(b, x0, W);
  const S32 H = static_cast<S32>(G_FONTS_u32GetHeight(regular17()));
  const S32 D = static_cast<S32>(G_FONTS_u32GetDescenderHeight(regular17()));
  char buffer[TITLE_BUFFER];
  text(b, 35, x0 + 11, 438 + (40 - H) / 2 + D, bold17(), title(&Quick_Setup, buffer));
  // The buffer can be reused because the menu title has already been painted.
  U_DIALOG_vDrawDialogGenericNotification(b, title(&Choose_Settings, buffer));
  for (S32 i = top; i <= bottom; ++i) {
    const S32 y = 386 - 54 * (i - top);
    if (i == g_menu.activeMenuItemIndex) g_menu.activeItemAnchor = POINT{x0, y};
    list_row(b, g_menu.activeMenuList[i], x0, y, W, i < bottom, false);
  }
  T_MENU_vDrawMenuActiveItem(b, psWindowSpec);
}

// Builds the question from the highlighted line. An action list with a valid choice puts the
// choice before the title, so "Delete" and "Route" would read "Delete Route"; anything else asks
// with the title alone.
void T_MENU_vDrawConfirmMenuLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  MutexGuard lock(RES_MENU);
  const MENU_ITEM* item = T_MENU_pHighlighted();
  if (item == nullptr) return;
  char tb[TITLE_BUFFER];
  char cb[TITLE_BUFFER];
  // Starts as all zeros, and the wide branches depend on that: they write no terminator and end on
  // the zeros left in the buffer.
  char question[2 * TITLE_BUFFER] = {};
  const char* t = title(item->pMenuTitle, tb);
  if (item->control == M_ACTION_LIST && item->parameters.actionList.pActionListChoices != nullptr &&
      item->value.u32Val < item->parameters.actionList.numberChoices) {
    const char* choice = title(item->parameters.actionList.pActionListChoices[item->value.u32Val], cb);
    if (wide()) {
      // Wide texts: units of two bytes, a zero unit at the end.
      size_t k = 0;
      // Stops while there is still room for the space and a final zero unit, two bytes each. A
      // longer choice is cut at a whole unit.
      for (size_t i = 0; (choice[i] != 0 || choice[i + 1] != 0) && k + 4 < sizeof question; i += 2) {
        question[k++] = choice[i];
        question[k++] = choice[i + 1];
      }
      question[k++] = 0;
      question[k++] = ' ';
      // Keeps the last two bytes untouched, so the text always ends in a zero unit even when the
      // title is cut.
      for (size_t i = 0; (t[i] != 0 || t[i + 1] != 0) && k + 2 < sizeof question; i += 2) {
        question[k++] = t[i];
        question[k++] = t[i + 1];
      }
    } else {
      std::snprintf(question, sizeof question, "%s %s", choice, t);
    }
  } else if (wide()) {
    // The length is doubled because a wide character takes two bytes, and the limit spares the
    // last two bytes as terminator.
    std::memcpy(question, t, std::min<size_t>(sizeof question - 2, 2 * U_WSTRING_u32w_strlen(t, TRUE)));
  } else {
    std::snprintf(question, sizeof question, "%s", t);
  }
  // Each text has its own buffer because they are all in use at the same time in the dialog call
  // below.
  char yb[TITLE_BUFFER];
  char nb[TITLE_BUFFER];
  char fb[TITLE_BUFFER];
  // Regular 17 (or the Unicode face), No on the left and Yes on the right,
  // text and box centred, both choices enabled, no trailer, no width override.
  U_DIALOG_vDrawDialogWithConfirm(
      b, title(&Confirm, fb), question,
      U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr, title(&No, nb),
      title(&Yes, yb), JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}
