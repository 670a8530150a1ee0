// The route editor's drawing: the title bar, the name row, the "Waypoints"
// frame with the list of every waypoint ("All") and the route's points
// ("In Route"), the point menu beside the selected point and the Save
// button. Drawn by the view task with RES_NAV_EDIT held by the dispatcher;
// the waypoint names are read under RES_NAV_DATA.
#include <algorithm>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_line.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_route_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_menu_draw.h"

namespace {

using nav_edit_route::rounded;
using nav_edit_route::rounded_fill;
using nav_edit_route::waypoint;
using t_nav_edit_lists::b14;
using t_nav_edit_lists::b17;
using t_nav_edit_lists::colour;
using t_nav_edit_lists::phrase;
using t_nav_group::u32TextWidth;
using t_nav_group::vText;

constexpr S32 kRowStep = 28;
constexpr S32 kFirstRowY = 290;
constexpr U32 kArrow = 23;
// The route list's arrow stands 5 pixels right of its frame, as the "All"
// list's does.
constexpr S32 kAllArrowX = 427;
constexpr S32 kRouteArrowX = 717;

S32 tw(const FONT_DEF* f, const char* s) { return static_cast<S32>(u32TextWidth(f, s)); }

void fill(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
  const POINT a{x, y};
  G_BOX_vDrawFilled(b, colour(entry), &a, static_cast<U32>(w), static_cast<U32>(h));
}
void arrow(BITMAP* b, S32 x, S32 y) { U_MENU_vDrawArrowRight(b, POINT{x, y}, kArrow, colour(131)); }

// A phrase in the editor's language (empty for a table without it).
const char* text(MENU_TITLE table) {
  const char* t = phrase(table, s_RteEdit.nLang);
  // Two zero bytes: empty in the narrow and the wide text form.
  return t != nullptr ? t : "\0";
}

// A stored name (not always ended inside its field) drawn whole or not at all.
void draw_name(BITMAP* b, S32 x, S32 y, const char* pName, U32 u32Bytes) {
  char name[t_nav_edit_lists::kTextRoom] = {};
  std::memcpy(name, pName, std::min<U32>(u32Bytes, sizeof name - 2));
  POINT at{x, y};
  T_NAV_EDIT_vRenderWyptRteTrkName(b, colour(131), &at, b17(), reinterpret_cast<BYTE*>(name));
}

void draw_title(BITMAP* b) {
  fill(b, 129, 160, 3, 640, 480);
  rounded(b, 131, 160, 430, 640, 50, 5);
  rounded(b, 131, 161, 431, 638, 48, 3);
  rounded_fill(b, 128, 162, 432, 636, 46, 3);
  const char* title = text(s_pNavEditTitle);
  vText(b, 160 + (640 - tw(b17(), title)) / 2, 450, b17(), title, 131);
}

// The name being edited: one character at a time, the edited one boxed.
void draw_edited_name(BITMAP* b, S32 fieldX) {
  const nav_edit_route::NAME_FORM f = nav_edit_route::name_form(s_RteEdit.nLang);
  rounded_fill(b, 128, fieldX + 1, 385, 793 - fieldX, 31, 3);
  S32 x = fieldX + 5;
  for (S32 p = 0; p + f.s32Step <= static_cast<S32>(NAV_ROUTE_NAME_BYTES); p += f.s32Step) {
    const U16 c = nav_edit_route::name_char(s_RteEdit.Route.sName, p, f);
    if (c == 0) break;
    char one[4] = {};
    if (f.bWide) {
      one[0] = static_cast<char>(c >> 8);
      one[1] = static_cast<char>(c & 0xFF);
    } else {
      one[0] = static_cast<char>(c);
    }
    const S32 w = tw(b17(), one);
    if (p == s_RteEdit.nPosition) {
      const POINT a{x, 386};
      G_BOX_vDraw(b, colour(130), &a, static_cast<U32>(w + 5), 29);
      vText(b, x + 3, 389, b17(), one, 131);
      x += w + 6;
    } else {
      vText(b, x, 389, b17(), one, 131);
      x += w;
    }
  }
}

void draw_name_row(BITMAP* b) {
  const char* label = text(&Wpm_Name);
  const S32 w = tw(b17(), label);
  if (s_RteEdit.eState == RTE_EDIT_NAME) {
    rounded(b, 131, 170, 384, w + 9, 33, 3);
    rounded_fill(b, 128, 171, 385, w + 7, 31, 3);
  }
  vText(b, 175, 389, b17(), label, 131);
  const S32 xe = 175 + w;
  const S32 fieldX = xe + 15;
  rounded(b, 130, fieldX, 384, 780 - xe, 33, 3);
  if (s_RteEdit.eState == RTE_EDIT_NAME_VALUE) {
    draw_edited_name(b, fieldX);
  } else {
    draw_name(b, fieldX + 5, 389, s_RteEdit.Route.sName, sizeof s_RteEdit.Route.sName);
  }
}

void draw_waypoints_frame(BITMAP* b) {
  rounded(b, 131, 160, 78, 638, 288, 4);
  rounded(b, 131, 161, 79, 636, 286, 2);
  const char* label = text(&Waypoints);
  const S32 w = tw(b17(), label);
  if (s_RteEdit.eState == RTE_EDIT_WPTS) {
    rounded(b, 131, 170, 349, w + 31, 33, 3);
    rounded_fill(b, 128, 171, 350, w + 29, 31, 3);
    arrow(b, w + 178, 354);
  } else {
    fill(b, 129, 174, 353, w + 1, 25);
  }
  vText(b, 175, 354, b17(), label, 131);
}

// A list's frame and caption (ending at x0 + 246).
void draw_list_frame(BITMAP* b, S32 x0, MENU_TITLE caption) {
  rounded(b, 131, x0, 88, 248, 238, 4);
  rounded(b, 131, x0 + 1, 89, 246, 236, 2);
  const char* c = text(caption);
  vText(b, x0 + 246 - tw(b14(), c), 328, b14(), c, 131);
}

void selected_row(BITMAP* b, S32 x0, S32 y, S32 arrowX) {
  rounded(b, 130, x0 + 3, y - 3, 242, 29, 2);
  rounded_fill(b, 128, x0 + 4, y - 2, 240, 27, 2);
  arrow(b, arrowX, y);
}

void draw_lists(BITMAP* b) {
  const NAV_EDIT_RTE_EDIT& r = s_RteEdit;
  draw_list_frame(b, 174, &Route_Edit_All);
  draw_list_frame(b, 464, &Route_Edit_In_Route);
  const U32 count = std::min<U32>(r.nCount, NAV_EDIT_SORTED_WAYPOINTS);
  const U32 n = T_NAV_EDIT_u32RoutePoints(r.Route);
  const bool routeSelected = r.eState >= RTE_EDIT_WPTS_RTE && r.eState <= RTE_EDIT_MENU_DEL;
  MutexGuard data(RES_NAV_DATA);
  for (S32 row = 0; row < NAV_EDIT_ROUTE_ROWS; ++row) {
    const S32 y = kFirstRowY - kRowStep * row;
    const S32 k = r.nTop + row;
    if (k >= 0 && static_cast<U32>(k) < count && r.au16SortedIndexes != nullptr) {
      if (r.eState == RTE_EDIT_WPTS_ALL && k == r.nPosition) selected_row(b, 174, y, kAllArrowX);
      if (const WAYPOINT* w = waypoint(r.au16SortedIndexes[k])) draw_name(b, 180, y, w->sName, sizeof w->sName);
    }
    const S32 q = r.nRteTop + row;
    if (q >= 0 && static_cast<U32>(q) < n) {
      if (routeSelected && q == r.nRtePosition) selected_row(b, 464, y, kRouteArrowX);
      if (const WAYPOINT* w = waypoint(r.Route.anWaypoint[q])) draw_name(b, 470, y, w->sName, sizeof w->sName);
    }
  }
}

// The point menu beside the selected route row: "Up" (not for the first
// point), "Down" (not for the last) and "Delete".
void draw_point_menu(BITMAP* b) {
  const NAV_EDIT_RTE_EDIT& r = s_RteEdit;
  const S32 p = r.nRtePosition;
  const S32 last = static_cast<S32>(T_NAV_EDIT_u32RoutePoints(r.Route)) - 1;
  struct ENTRY {
    MENU_TITLE text;
    RTE_EDIT_STATE state;
  };
  ENTRY entries[3];
  S32 k = 0;
  if (p > 0) entries[k++] = ENTRY{&Route_Edit_Up, RTE_EDIT_MENU_UP};
  if (p < last) entries[k++] = ENTRY{&Route_Edit_Down, RTE_EDIT_MENU_DOWN};
  entries[k++] = ENTRY{&Delete, RTE_EDIT_MENU_DEL};
  const S32 w = tw(b14(), text(&Delete));
  const S32 height = 28 * k + 3;
  const S32 bw = static_cast<S32>(b->pixels_wide);
  const S32 x = w + 730 < bw ? 706 : bw - (w + 24);
  S32 y = 301 - 28 * (p - r.nRteTop) - height / 2;
  y = std::max(y, 90);
  y = std::min(y, 324 - height);
  rounded(b, 128, x, y, w + 24, height, 3);
  rounded_fill(b, 129, x + 2, y + 2, w + 20, height - 4, 2);
  const S32 ex = x + 2;
  for (S32 i = 0; i < k; ++i) {
    const S32 ey = y + 2 + 28 * (k - 1 - i);
    if (entries[i].state == r.eState) {
      fill(b, 128, ex, ey, w + 20, 27);
      arrow(b, ex + w + 5, ey + 2);
    }
    vText(b, ex + 3, ey + 3, b14(), text(entries[i].text), 131);
    if (i < k - 1) {
      POINT a{ex, ey - 1};
      POINT z{ex + w + 19, ey - 1};
      G_LINE_vDraw(b, colour(131), &a, &z);
    }
  }
  rounded(b, 131, x + 1, y + 1, w + 22, height - 2, 2);
}

void draw_save(BITMAP* b) {
  const char* label = text(&Save);
  const S32 w = tw(b17(), label);
  if (s_RteEdit.eState == RTE_EDIT_SAVE) {
    rounded_fill(b, 128, 170, 5, w + 21, 31, 3);
    rounded(b, 131, 170, 4, w + 23, 33, 3);
    arrow(b, w + 177, 9);
  } else {
    rounded(b, 130, 170, 4, w + 23, 33, 3);
  }
  vText(b, 175, 9, b17(), label, 131);
}

}  // namespace

void T_NAV_vEditRouteRender(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  draw_title(pBitmap);
  draw_name_row(pBitmap);
  draw_waypoints_frame(pBitmap);
  draw_lists(pBitmap);
  const RTE_EDIT_STATE eState = s_RteEdit.eState;
  if (eState == RTE_EDIT_MENU_UP || eState == RTE_EDIT_MENU_DOWN || eState == RTE_EDIT_MENU_DEL) {
    draw_point_menu(pBitmap);
  }
  draw_save(pBitmap);
}
