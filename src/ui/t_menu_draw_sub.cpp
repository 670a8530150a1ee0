// Drawing of the sub-menus, info, floating and single-centred menus (one
// layer, SUB_MENU_LAYER) and of the line under the cursor with its live
// control, which every menu layer draws last. Runs in the view task; the
// layers hold RES_MENU while they read the menu state.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_draw.h"

using namespace menu_draw;

namespace {

// Relies on the order of the enumeration: a state inserted between these two is drawn by this
// layer as well.
bool sub_menu_state(ACTIVE_MENU m) { return m >= EXPRESS_SUB_MENU && m <= INFO_SUB_MENU; }
bool nested_state(ACTIVE_MENU m) {
  return m == EXPRESS_SUB_MENU || m == EXPRESS_SUB_MENU1 || m == MAIN_SUB_MENU || m == MAIN_SUB_MENU_1 ||
         m == MAIN_SUB_MENU_2 || m == MAIN_SUB_MENU_3 || m == INFO_SUB_MENU;
}

const SUB_MENU* open_sub_menu() {
  // Levels count from one here, so level 1 uses slot 0 of activeSubMenu, and level 0 means that no
  // sub-menu is open. The result points into g_menu and needs RES_MENU held.
  if (g_menu.menuLevel < 1 || g_menu.menuLevel > MAX_MENU_LEVEL) return nullptr;
  const S32 slot = g_menu.activeSubMenu[g_menu.menuLevel - 1];
  return slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS) ? &g_menu.subMenus[slot] : nullptr;
}

// Compares the addresses of the phrases, not their wording. A null title matches nothing.
bool named(MENU_TITLE t, std::initializer_list<MENU_TITLE> names) {
  return t != nullptr && std::find(names.begin(), names.end(), t) != names.end();
}

// Wide text ends with two zero bytes, and its first byte is also zero for a Latin letter, so the
// second byte decides there. Null counts as empty.
bool empty_text(const char* s) { return s == nullptr || (s[0] == 0 && (!wide() || s[1] == 0)); }

// In wide text each prefix character is expected as a zero byte followed by its code, 'N' as 00
// 4E. A shorter title fails at its terminator, so the loop does not read past it.
bool starts_with_nmea2000(MENU_TITLE t, char* buffer) {
  const char* s = title(t, buffer);
  const char* prefix = "NMEA 2000";
  for (size_t i = 0; i < 9; ++i) {
    if (wide() ? (s[2 * i] != 0 || s[2 * i + 1] != prefix[i]) : s[i] != prefix[i]) return false;
  }
  return true;
}

// The route or waypoint name an action list is bound to, with its name
// icon; null when the line is not bound to one.
const char* bound_name(MENU_ITEM* item, const ICON** ppIcon, const ICON** ppMarker) {
  // The two icon pointers are left untouched when the line is not bound to a name, so callers have
  // to preset them to null.
  if (item->control != M_ACTION_LIST && item->control != M_ACTION_LIST_SHRUNKEN) return nullptr;
  const FOURCHARID id = item->parameters.actionList.FourCharId;
  const bool cursored = id == FOURCC("IRT0") || id == FOURCC("IRT1") || id == FOURCC("IRT2") || id == FOURCC("IRT3") ||
                        id == FOURCC("IRT4");
  U32 index = 0;
  if (cursored || id == FOURCC("CLRT")) {
    H_DATABASE_bFetchU32(id, &index, nullptr, nullptr);
    *ppIcon = &route_icon_menu;
    *ppMarker = cursored ? &QV_Druve_Cursor_Wpt : &QV_Druve_Last_Saved_Wpt;
    // The last character of the code sits in the top byte of id and selects the slot: IRT3 gives
    // '3' - '0' = 3. CLRT has no digit and uses the slot of the last saved route.
    return UI_hooks().T_NAV_pcCopyRoute(
        index, cursored ? static_cast<MENU_NAV_SLOT>(((id >> 24) & 0xFF) - '0') : MENU_NAV_LAST_SAVED_ROUTE);
  }
  if (id == FOURCC("CLWC") || id == FOURCC("ICWP")) {
    H_DATABASE_bFetchU32(id, &index, nullptr, nullptr);
    *ppIcon = nullptr;
    *ppMarker = id == FOURCC("CLWC") ? &QV_Druve_Last_Saved_Wpt : &QV_Druve_Cursor_Wpt;
    // The name icon is cleared first and then handed to the hook, so the caller sees an icon only
    // if the hook supplies one.
    const char* name = UI_hooks().T_NAV_pcCopyWaypoint(
        index, id == FOURCC("CLWC") ? MENU_NAV_LAST_CREATED_WAYPOINT : MENU_NAV_CURSOR_WAYPOINT, ppIcon);
    return name;
  }
  return nullptr;
}

const char* travelled_route_name() {
  // A negative index stands for no route being travelled and yields an empty string instead of a
  // call to the hook.
  S32 route = -1;
  H_DATABASE_bFetchS32(FOURCC("INRT"), &route, nullptr, nullptr);
  return route >= 0 ? UI_hooks().T_NAV_pcCopyRoute(static_cast<U32>(route), MENU_NAV_CURRENT_TRAVELING_ROUTE) : "";
}

void sub_row(BITMAP* b, MENU_ITEM* item, S32 x, S32 y, S32 W, bool separator) {
  char buffer[TITLE_BUFFER];
  if (item->control == M_CHECK_LIST || item->control == M_CHECK_BOX) {
    const ICON* i = item->unitsValue.u32Val != 0 ? &Druve_9_10_Radio_On : &Druve_9_10_Radio_Off;
    icon(b, i, x + W - 5 - iw(i), y);
  }
  S32 titleX = x + 11;
  bool showTitle = true;
  if (item->control == M_ACTION_EXT && item->parameters.actionExt.bDispIconAlways && item->pMenuIcon != nullptr) {
    const ICON* i = item->pMenuIcon;
    if (item->parameters.actionExt.bDispIconOnly) {
      icon(b, i, x + 18, y + 13);
      showTitle = false;
    } else {
      S32 h = ih(i);
      // Keeps the top edge of tall icons in place and lets them grow downwards. In the general
      // case below, a height of 30 becomes 35 and the icon starts at y + 28; a height of 40
      // becomes 55 and it starts at y + 18. Both end at y + 58. Icons up to 24 high are centred on
      // y + 45 instead.
      if (h > 24) h = 2 * h - 25;
      if (named(item->pMenuTitle, {&Navigate_To_Start, &Navigate_To_End})) {
        icon(b, i, x + 10, y + 39 - h / 2);
      } else {
        icon(b, i, x + 11, y + 45 - h / 2);
      }
      titleX = x + 21 + iw(i);
    }
  }
  if (showTitle) {
    const FOURCHARID id = item->control == M_ACTION_LIST ? item->parameters.actionList.FourCharId : 0;
    const bool cursoredRoute = id == FOURCC("IRT0") || id == FOURCC("IRT1") || id == FOURCC("IRT2") ||
                               id == FOURCC("IRT3") || id == FOURCC("IRT4");
    // These lines show the title and the route name together. They are joined as narrow text, cut
    // to the buffer size if too long, and only then widened for the font. The cursor line shows
    // the name alone.
    if (cursoredRoute) {
      const ICON* ni = nullptr;
      const ICON* marker = nullptr;
      const char* name = bound_name(item, &ni, &marker);
      char narrow[TITLE_BUFFER];
      std::snprintf(narrow, sizeof narrow, "%s %s", T_MENU_pcTitleText(item->pMenuTitle), name != nullptr ? name : "");
      text(b, 35, titleX, y + 32, regular17(), widened(narrow, buffer));
    } else {
      text(b, 35, titleX, y + 32, regular17(), title(item->pMenuTitle, buffer));
    }
  }
  const bool choiceIcon = item->control == M_SELECTION_BOX && item->parameters.selector.pSelectionIcons != nullptr &&
                          empty_text(item->value_string);
  // Without pMenuIcon the choice icon is not drawn here; the other branch then prints the empty
  // value string, which leaves the right side blank.
  if (choiceIcon && item->pMenuIcon != nullptr) {
    const M_SELECTION_BOX_PARAMETERS& s = item->parameters.selector;
    const ICON* i = s.CurSelection < s.numberSelections ? s.pSelectionIcons[s.CurSelection] : nullptr;
    icon(b, i, x + W - 4 - iw(i), y);
  } else {
    text(b, 241, x + W - 9 - text_width(bold17(), item->value_string), y + 8, bold17(), item->value_string);
  }
  const ICON* sel = item->control == M_ACTION        ? item->parameters.action.pSelectorIcon
                    : item->control == M_ACTION_LIST ? item->parameters.actionList.pSelectorIcon
                                                     : nullptr;
  if (sel != nullptr) icon(b, sel, x + W - 10 - iw(sel), y);
  if (item->control == M_SLIDER && item->parameters.slider.pSelectorIcon != nullptr) {
    const ICON* i = item->parameters.slider.pSelectorIcon;
    icon(b, i, x + W / 2 - 10 - iw(i) / 2, y);
  }
  if (item->control == M_CHECK_MARK) {
    const ICON* i = item->value.u32Val != 0 ? &QV_Druve_9_10_Checkbox_On : &QV_Druve_9_10_Checkbox_Off;
    icon(b, i, x + W - 5 - iw(i), y);
  }
  if (separator) T_MENU_vDrawSeparator(b, item, x, y, W, TRUE);
}

}  // namespace

// Needs both an open sub-menu and one of three main sub-menu states; MAIN_SUB_MENU_3 is not among
// them. draw_sub_menu_items() moves the menu to x = 0 when this is true.
BOOLEAN T_MENU_bSubMenuLeftJustified() {
  const SUB_MENU* sub = open_sub_menu();
  if (sub == nullptr) return FALSE;
  if (g_menu.activeMenu != MAIN_SUB_MENU && g_menu.activeMenu != MAIN_SUB_MENU_1 &&
      g_menu.activeMenu != MAIN_SUB_MENU_2) {
    return FALSE;
  }
  return named(sub->pSubMenuName,
               {&MapWeaver, &Overlay_Options, &MapWeaver_Options, &Hardness_Options, &Vegetation_Options, &CHIRP_Config,
                &Chirp_Frequencies, &CHIRP_Imaging_SI_Spectrum, &CHIRP_Imaging_DI_Spectrum, &CHIRP_Imaging_Spectrum,
                &Depth_Contours, &Depth_Highlights, &EdgeMark_Source})
             ? TRUE
             : FALSE;
}

namespace {

// Expects RES_MENU to be held and the list not to be empty, which the layer has checked. It fixes
// the visible window first, then width, title and position, and draws only after that, because the
// title can still change the width and the width the position.
void draw_sub_menu_items(BITMAP* b) {
  const S32 n = g_menu.numActiveMenuItems;
  S32 top = g_menu.topSubMenuItem;
  // The menu kinds keep separate top indices but share bottomMenuItem. Only the sub-menus in the
  // default branch record their window and cursor for the menu level.
  switch (g_menu.activeMenu) {
    case INFO_MENU:
      top = g_menu.topMenuItem;
      break;
    case FLOATING_MENU:
      top = g_menu.topFloatingMenuItem;
      break;
    case SINGLE_CENTERED_MENU:
      top = g_menu.topSingleCenteredMenuItem;
      break;
    default:
      g_menu.menuItemRange[std::clamp(g_menu.menuLevel, 0, MAX_MENU_LEVEL)] = {
          g_menu.bottomMenuItem, g_menu.topSubMenuItem, g_menu.activeMenuItemIndex};
      break;
  }
  // Forces the window into the list, since the stored indices may exceed it. With n = 3, a stored
  // bottom of 5 and a top of 4, both become 2 and one row is drawn.
  const S32 bottom = std::min(g_menu.bottomMenuItem, n - 1);
  top = std::clamp(top, 0, std::max(bottom, 0));

  S32 W = std::max(static_cast<S32>(T_MENU_u32FindMinMenuWidths(g_menu.numActiveMenuItems)), 410);
  g_menu.minMenuWidth = static_cast<U32>(W);
  S32 x = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);

  // The title.
  char buffer[TITLE_BUFFER];
  const char* T = "";
  MENU_TITLE titleName = nullptr;
  bool altName = false;
  // Set only when none of the title branches before the last one applies. The helper icon further
  // down depends on this and is skipped while it is null.
  const SUB_MENU* sub = nullptr;
  if (g_menu.activeMenu == INFO_MENU && g_menu.activeInfoMenu >= 0 &&
      g_menu.activeInfoMenu < static_cast<S32>(NUM_INFO_MENUS)) {
    const INFO_MENU_TYPE& m = g_menu.infoMenus[g_menu.activeInfoMenu];
    altName = m.bDisplayAltName != FALSE;
    titleName = m.pInfoMenuName;
    T = altName ? m.aStrAltName : title(m.pInfoMenuName, buffer);
  } else if (g_menu.activeMenu == FLOATING_MENU && g_menu.activeFloatingMenu >= 0 &&
             g_menu.activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)) {
    const FLOATING_MENU_TYPE& m = g_menu.floatingMenus[g_menu.activeFloatingMenu];
    altName = m.bDisplayAltName != FALSE;
    titleName = m.pFloatingMenuName;
    T = altName ? m.aStrAltName : title(m.pFloatingMenuName, buffer);
  } else if (g_menu.activeMenu == SINGLE_CENTERED_MENU) {
    titleName = g_menu.singleCenteredMenus[0].pSingleCenteredMenuName;
    T = title(titleName, buffer);
  } else if ((sub = open_sub_menu()) != nullptr) {
    titleName = sub->pSubMenuName;
    T = title(titleName, buffer);
  }
  const bool plainTitleFace = g_menu.activeMenu == INFO_MENU || g_menu.activeMenu == FLOATING_MENU;
  const FONT_DEF* titleFace = plainTitleFace ? regular17() : bold17();
  const S32 tw = text_width(titleFace, T);

  // Placement.
  if (g_menu.activeMenu == FLOATING_MENU && !altName) {
    // The placement rules run in order and a later one overrides an earlier one. Floating menus
    // known by name get a fixed width at the left edge; with an alternative name they keep the
    // measured width and the general anchor.
    if (named(titleName, {&Copy_iWaker, &Move_iWaker, &Presentation, &Harbor, &Coastal, &Offshore, &Weather})) {
      W = 378;
      x = 0;
    } else if (named(titleName,
                     {&MapWeaver, &Overlay_Options, &MapWeaver_Options, &Hardness_Options, &Vegetation_Options})) {
      W = 410;
      x = 0;
    }
  }
  if (T_MENU_bSubMenuLeftJustified()) x = 0;
  // Leaves the express states, MAIN_SUB_MENU_3 and INFO_SUB_MENU. Trigger_Delays is set against
  // the right edge of the 800 pixels: W = 410 gives x = 390.
  if (nested_state(g_menu.activeMenu) &&
      !(g_menu.activeMenu == MAIN_SUB_MENU || g_menu.activeMenu == MAIN_SUB_MENU_1 ||
        g_menu.activeMenu == MAIN_SUB_MENU_2) &&
      titleName == &Trigger_Delays) {
    x = 800 - W;
  }
  // A title that does not fit widens the menu. A title of 430 makes W = 455, and MAIN_SUB_MENU_2
  // then moves to x = 345, even if it was left justified before.
  if (tw > W - 25) {
    W = tw + 25;
    if (g_menu.activeMenu == MAIN_SUB_MENU_2) x = 800 - W;
  }
  const MENU_ITEM* cursor = T_MENU_pHighlighted();
  // The range test relies on the priorities of the data box lines being consecutive. It comes last
  // and so decides x over all the rules above.
  if (cursor != nullptr && cursor->priority >= MENU_NMEA2K_DATA_BOX1 && cursor->priority <= MENU_NMEA2K_DATA_BOX18) {
    x = 10;
  }
  // Stored a second time because the rules above may have changed W, and the cursor line takes its
  // width from here.
  g_menu.minMenuWidth = static_cast<U32>(W);

  // Title bar.
  if (g_menu.activeMenu != SINGLE_CENTERED_MENU && !empty_text(T)) {
    outline(b, 32, x, 440, W + 2, 40);
    outline(b, 236, x + 1, 441, W, 38);
    outline(b, 239, x + 2, 441, W - 1, 37);
    fill(b, 238, x + 2, 442, W - 2, 36);
    S32 tx = x + 9;
    if ((g_menu.activeMenu == EXPRESS_SUB_MENU || g_menu.activeMenu == EXPRESS_SUB_MENU1) && titleName != nullptr) {
      // A scratch buffer of its own is needed, since T may still point into buffer and is drawn
      // below.
      char nb[TITLE_BUFFER];
      const ICON* ic = titleName == &View_Sonar              ? &SonarTab_icon_over
                       : titleName == &View_Radar            ? &Radar_icon_over
                       : titleName == &View_Chart            ? &ChartTab_icon_over
                       : titleName == &View_System           ? &System_icon_over
                       : starts_with_nmea2000(titleName, nb) ? &NMEA2K_icon_over
                                                             : nullptr;
      if (ic != nullptr) {
        icon(b, ic, x + 9, 441 + (40 - ih(ic)) / 2);
        tx += iw(ic) + 12;
      }
    }
    text(b, 35, tx, 452, titleFace, T);
    if (g_menu.activeMenu == MAIN_SUB_MENU && named(titleName, {&Brask, &Molven})) {
      U32 bt1 = 0;
      U32 bt2 = 0;
      BOOLEAN valid = FALSE;
      // A failed or invalid read counts as 0, so no icon appears unless at least one of the two
      // values is known and not zero.
      if (!H_DATABASE_bFetchU32(FOURCC("SBT1"), &bt1, &valid, nullptr) || !valid) bt1 = 0;
      if (!H_DATABASE_bFetchU32(FOURCC("SBT2"), &bt2, &valid, nullptr) || !valid) bt2 = 0;
      if (bt1 != 0 || bt2 != 0) {
        BOOLEAN connected = FALSE;
        const bool on = H_DATABASE_bFetchBoolean(FOURCC("IBTT"), &connected, &valid, nullptr) && valid && connected;
        const ICON* ic = on ? &device_paired_connected_icon : &device_paired_icon;
        icon(b, ic, x + W - 10 - iw(ic), 441 + (40 - ih(ic)) / 2);
      }
    }
    if (g_menu.activeMenu == MAIN_SUB_MENU_1 && cursor != nullptr && cursor->pMenuIcon != nullptr) {
      icon(b, cursor->pMenuIcon, x + W - 10 - iw(cursor->pMenuIcon), 439 + (40 - ih(cursor->pMenuIcon)) / 2);
    }
    if (nested_state(g_menu.activeMenu) && sub != nullptr && sub->pHelperIcon != nullptr) {
      icon(b, sub->pHelperIcon, x + W + 10, 442 - ih(sub->pHelperIcon));
    }
  }

  // Frame.
  const S32 r = bottom - top + 1;
  const bool up = top > 0;
  const bool down = bottom < n - 1;
  // Both frames end at y = 441 and only the lower edge moves. Four rows give a frame from 223 with
  // a height of 218, or from 199 with a height of 242 when the 24 pixels of the marker strip are
  // added.
  if (!up && !down) {
    outline(b, 32, x, 439 - 54 * r, W + 2, 54 * r + 2);
    fill(b, 237, x + 1, 440 - 54 * r, W, 54 * r);
    line(b, 238, x + 1, 440 - 54 * r, x + W, 440 - 54 * r);
  } else {
    outline(b, 32, x, 415 - 54 * r, W + 2, 54 * r + 26);
    fill(b, 237, x + 1, 416 - 54 * r, W, 54 * r + 24);
    const POINT strip{x, 417 - 54 * r};
    T_MENU_vDrawMoreDownTab(b, &strip, static_cast<U32>(W + 2), up, down, FALSE, FALSE);
    line(b, 238, x + 1, 416 - 54 * r, x + W, 416 - 54 * r);
  }
  line(b, 236, x + 1, 439, x + W, 439);

  for (S32 i = top; i <= bottom; ++i) {
    const S32 y = 386 - 54 * (i - top);
    // The anchor has to be taken here, with the final x, because the cursor line is drawn later
    // from activeItemAnchor and does not compute its own place.
    if (i == g_menu.activeMenuItemIndex) g_menu.activeItemAnchor = POINT{x, y};
    sub_row(b, g_menu.activeMenuList[i], x, y, W, i < bottom || up || down);
  }
}

}  // namespace

void T_MENU_vDrawSubMenuLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  {
    MutexGuard lock(RES_MENU);
    // Keeps the mask from being drawn without a menu. The same test is repeated below, since the
    // mutex is free while the mask is drawn and the state may change.
    if (g_menu.bMenuHidden || !sub_menu_state(g_menu.activeMenu) || g_menu.numActiveMenuItems == 0) return;
  }
  T_MENU_vDrawMaskBackground(b);
  MutexGuard lock(RES_MENU);
  if (g_menu.bMenuHidden || !sub_menu_state(g_menu.activeMenu) || g_menu.numActiveMenuItems == 0) return;
  draw_sub_menu_items(b);
  T_MENU_vDrawMenuActiveItem(b, psWindowSpec);
}

// ---- The line under the cursor ----

void T_MENU_vDrawControl(BITMAP* b, MENU_CONTROL controlType, POINT a, DB_DATA_TYPE v, const CONTROL_PARAMETERS* p,
                         DATA_FORMAT f, U32 w, U32 h) {
  // controlType decides which member of p is read, so the two must come from the same item.
  // M_CHECK_MARK has no case and draws nothing here; its box is drawn by the row code and by
  // T_MENU_vDrawMenuActiveItem().
  switch (controlType) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      U_MENU_vDrawControlSlider(b, a, v, &p->slider, f, w, h);
      break;
    case M_PROGRESS_BAR:
      U_MENU_vDrawControlProgressBar(b, a, v, &p->progress, f, w, h);
      break;
    case M_NUMERIC_ENTRY:
      U_MENU_vDrawControlNumericEntry(b, a, v, &p->numEntry, f, w, h);
      break;
    case M_SELECTION_BOX:
      // The selection is passed on in 8 bits, so its index has to stay below 256.
      U_MENU_vDrawControlSelectionBox(b, a, static_cast<U8>(v.u32Val), &p->selector, w, h, col(65));
      break;
    case M_ACTION:
    case M_ACTION_HOT:
    case M_ACTION_EXT:
      U_MENU_vDrawControlAction(b, a, v.u32Val, w, h);
      break;
    case M_SUB_MENU:
      U_MENU_vDrawControlSubMenu(b, a, v.u32Val, &p->submenu, w, h);
      break;
    case M_SUB_MENU_HOT:
      U_MENU_vDrawControlSubMenuWithNoArrow(b, a, v.u32Val, &p->submenu, w, h);
      break;
    case M_TABBED_MENU:
      U_MENU_vDrawControlTabMenu(b, a, v.u32Val, &p->tabmenu, w, h);
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      U_MENU_vDrawControlActionList(b, a, v.u32Val, &p->actionList, w, h);
      break;
    case M_CHECK_LIST:
      U_MENU_vDrawControlCheckList(b, a, v.u32Val, w, h);
      break;
    case M_CHECK_BOX:
      U_MENU_vDrawControlCheckBox(b, a, v.u32Val, w, h);
      break;
    case M_LEFT_RIGHT_ACTION:
      // Reads the press state straight from g_menu, so the caller has to hold RES_MENU.
      U_MENU_vDrawLeftRightAction(b, a, &p->leftRightAction, w, h, g_menu.bLeftRightActionStarted,
                                  g_menu.u32LastCursorDown);
      break;
    default:
      break;
  }
}

// Replaces the normal row of the cursor item with its live form. It relies on activeItemAnchor and
// minMenuWidth, which the calling layer sets earlier in the same redraw, and does nothing when no
// item is highlighted.
void T_MENU_vDrawMenuActiveItem(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  MutexGuard lock(RES_MENU);  // recursive: the layer holds it already
  MENU_ITEM* item = T_MENU_pHighlighted();
  if (item == nullptr) return;
  const S32 ax = g_menu.activeItemAnchor.x;
  const S32 ay = g_menu.activeItemAnchor.y;
  const S32 W = static_cast<S32>(g_menu.minMenuWidth);
  const MENU_CONTROL c = item->control;
  if (c == M_SUB_MENU || c == M_SUB_MENU_HOT || c == M_TABBED_MENU || c == M_ACTION_LIST ||
      c == M_ACTION_LIST_SHRUNKEN) {
    // This writes to the shared item, not to a copy, which is one reason why the mutex is needed
    // here.
    item->unitsValue = item->value;
  }

  // Clears the title and value that the layer drew for this row, which would otherwise show
  // through the new text. The rule at ay stays until the frame covers it.
  fill(b, 237, ax + 2, ay + 2, W - 4, 49);

  // Title.
  char buffer[TITLE_BUFFER];
  S32 tx = ax + 11;
  const char* t = title(item->pMenuTitle, buffer);
  const ICON* nameIcon = nullptr;
  const ICON* marker = nullptr;
  // The order matters: an icon-only line has no text, a bound route or waypoint name replaces the
  // title, and the travelled route is looked up only for its own priority. Otherwise the title
  // stands.
  if (c == M_ACTION_EXT && item->parameters.actionExt.bDispIconOnly) {
    t = "";
  } else if (const char* name = bound_name(item, &nameIcon, &marker)) {
    t = widened(name, buffer);
    if (nameIcon != nullptr) {
      icon(b, nameIcon, ax + 3, ay + 55 - ih(nameIcon));
      tx += iw(nameIcon);
    }
  } else if (c == M_ACTION && item->priority == MENU_CURRENT_ACTIVE_ROUTE) {
    t = widened(travelled_route_name(), buffer);
  }
  // Makes room for the active icon, which is drawn only later in the switch. The condition has to
  // match the one there, or text and icon overlap.
  if (c == M_ACTION_EXT && item->parameters.actionExt.bDispIconAlways &&
      item->parameters.actionExt.pMenuActiveIcon != nullptr) {
    tx += iw(item->parameters.actionExt.pMenuActiveIcon) + 10;
  }
  text(b, 35, tx, ay + 32, regular17(), t);

  // Value text, measured in the regular face.
  if (c != M_SELECTION_BOX && c != M_LEFT_RIGHT_ACTION) {
    text(b, 241, ax + W - 10 - text_width(regular17(), item->value_string), ay + 32, bold17(), item->value_string);
  }

  // Three outlines, each one pixel further in. They are normally drawn after the control so that
  // its drawing cannot cover them.
  auto frame = [&]() {
    outline(b, 241, ax + 1, ay, W, 54);
    outline(b, 241, ax + 2, ay + 1, W - 2, 52);
    outline(b, 241, ax + 3, ay + 2, W - 4, 50);
  };

  const CONTROL_PARAMETERS& p = item->parameters;
  switch (c) {
    case M_SLIDER:
      if (p.slider.pSelectorIcon != nullptr) icon(b, p.slider.pSelectorIcon, ax + 10, ay);
      [[fallthrough]];
    case M_SLIDER_IMMEDIATE:
      // Centres the 132 pixel control and shifts it by 4: W = 410 gives ax + 143. The
      // variable-step slider and the progress bar omit the shift and start at ax + 139.
      T_MENU_vDrawControl(b, c, POINT{ax + 4 + (W - 132) / 2, ay}, item->unitsValue, &p, item->dataFormat, 132, 54);
      break;
    case M_SLIDER_VARIABLE_STEP:
    case M_PROGRESS_BAR:
      T_MENU_vDrawControl(b, c, POINT{ax + (W - 132) / 2, ay}, item->unitsValue, &p, item->dataFormat, 132, 54);
      break;
    case M_NUMERIC_ENTRY: {
      const S32 B = static_cast<S32>(T_MENU_u32FindNumericEntryBoxWidth(&p.numEntry, item->dataFormat));
      T_MENU_vDrawControl(b, c, POINT{ax + (W - B) / 2, ay}, item->unitsValue, &p, item->dataFormat,
                          static_cast<U32>(B), 54);
      break;
    }
    case M_SELECTION_BOX: {
      const S32 S = static_cast<S32>(g_menu.minSelectorWidth);
      S32 h = static_cast<S32>(G_FONTS_u32GetHeight(bold14()));
      // With icons and no text list the height follows the tallest icon plus 2, so icons of 20, 32
      // and 28 give 34. In other cases the height of the bold14() face is used.
      if (p.selector.pSelectionList == nullptr && p.selector.pSelectionIcons != nullptr) {
        S32 tallest = 0;
        for (U32 i = 0; i < p.selector.numberSelections; ++i)
          tallest = std::max(tallest, ih(p.selector.pSelectionIcons[i]));
        h = tallest + 2;
      }
      // The control gets the selector's own index here, not unitsValue as the sliders do.
      T_MENU_vDrawControl(b, c, POINT{ax + (W - S) / 2, ay + 4}, DB_U32(p.selector.CurSelection), &p, item->dataFormat,
                          static_cast<U32>(S), static_cast<U32>(h));
      break;
    }
    case M_LEFT_RIGHT_ACTION:
      T_MENU_vDrawControl(b, c, POINT{ax + 11, ay + 4}, item->value, &p, item->dataFormat, static_cast<U32>(W),
                          G_FONTS_u32GetHeight(bold14()));
      break;
    case M_ACTION:
    case M_ACTION_HOT:
      if (c == M_ACTION && p.action.pSelectorIcon != nullptr) {
        icon(b, p.action.pSelectorIcon, ax + W / 2 - iw(p.action.pSelectorIcon) / 2, ay + 1);
      }
      T_MENU_vDrawControl(b, c, POINT{ax, ay + 1}, item->unitsValue, &p, item->dataFormat, static_cast<U32>(W), 27);
      break;
    case M_ACTION_EXT:
      if (p.actionExt.bDispIconAlways && p.actionExt.pMenuActiveIcon != nullptr) {
        if (p.actionExt.bDispIconOnly) {
          icon(b, p.actionExt.pMenuActiveIcon, ax + 18, ay + 13);
        } else {
          icon(b, p.actionExt.pMenuActiveIcon, ax + 10, ay + 24);
        }
      }
      T_MENU_vDrawControl(b, c, POINT{ax, ay + 1}, item->unitsValue, &p, item->dataFormat, static_cast<U32>(W), 27);
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
    case M_TABBED_MENU:
      T_MENU_vDrawControl(b, c, POINT{ax, ay + 1}, item->value, &p, item->dataFormat, static_cast<U32>(W), 27);
      break;
    case M_ACTION_LIST:
      // Here the frame goes first so that the selector icon and the control lie on top of it. The
      // return below keeps the common frame call from painting over them; the shrunken form takes
      // the usual order.
      frame();
      if (p.actionList.pSelectorIcon != nullptr) {
        icon(b, p.actionList.pSelectorIcon, ax + W / 2 - iw(p.actionList.pSelectorIcon) / 2, ay);
      }
      T_MENU_vDrawControl(b, c, POINT{ax, ay}, item->value, &p, item->dataFormat, static_cast<U32>(W), 27);
      return;
    case M_ACTION_LIST_SHRUNKEN:
      T_MENU_vDrawControl(b, c, POINT{ax, ay}, item->value, &p, item->dataFormat, static_cast<U32>(W), 27);
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX: {
      const ICON* i = item->unitsValue.u32Val != 0 ? &Druve_9_10_Radio_On : &Druve_9_10_Radio_Off;
      icon(b, i, ax + W - 5 - iw(i), ay);
      T_MENU_vDrawControl(b, c, POINT{ax, ay}, item->unitsValue, &p, item->dataFormat, static_cast<U32>(W),
                          c == M_CHECK_LIST ? 27 : 30);
      break;
    }
    case M_CHECK_MARK: {
      const ICON* i = item->value.u32Val != 0 ? &QV_Druve_9_10_Checkbox_On : &QV_Druve_9_10_Checkbox_Off;
      icon(b, i, ax + W - 5 - iw(i), ay);
      break;
    }
    default:
      break;
  }
  frame();
}
