// The framed route and track lists: a title box, a rounded frame of eight
// (routes) or six (tracks) 32-pixel rows, a scroll mark, and a footer with
// the selected item's creation time and point count. Drawn by the view task
// with RES_NAV_EDIT held; store lookups under RES_NAV_DATA.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "navmanager/t_nav_group_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/l_mutex.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_menu_draw.h"
#include "unit/t_info.h"

namespace nav_edit_route_track {

// The append helpers pass this as the limit for every destination, so a buffer handed to them must
// be exactly this large.
constexpr U32 kRoom = t_nav_edit_lists::kTextRoom;
constexpr S32 kRowStep = 32;
constexpr S32 kDateEnd = 654;
// The width from the track footer's left edge at x 306 to the date's end: 654 - 306 = 348.
constexpr S32 kLineRoom = 348;

using t_nav_edit_lists::b14;
using t_nav_edit_lists::b17;
using t_nav_edit_lists::colour;
using t_nav_edit_lists::phrase;
using t_nav_edit_lists::r17;
// The manager window's drawing helpers.
using t_nav_group::u32TextWidth;
using t_nav_group::vText;

void rounded(BITMAP* b, U32 entry, S32 x, S32 y, U32 w, U32 h, U32 r) {
  const POINT a{x, y};
  G_BOX_vDrawRounded(b, colour(entry), &a, w, h, r);
}
void rounded_fill(BITMAP* b, U32 entry, S32 x, S32 y, U32 w, U32 h, U32 r) {
  const POINT a{x, y};
  G_BOX_vDrawRoundedFilled(b, colour(entry), &a, w, h, r);
}

void append(char* dst, const char* src) { t_nav_edit_lists::vAppend(dst, kRoom, src); }
void append_ascii(char* dst, const char* ascii) { t_nav_edit_lists::vAppendAscii(dst, kRoom, ascii); }

// The title box, the list's rounded frame (outer corner at x, 109; w x h) and
// the scroll mark right of it.
void frame(BITMAP* pBitmap, S32 x, U32 w, U32 h, BOOLEAN above, BOOLEAN below, U32 nLang) {
  T_NAV_vDrawTitleBox(pBitmap, s_pNavEditTitle, nLang);
  // Each box lies one pixel inside the one before, so x and y grow by 1 while width and height
  // shrink by 2. For the route list the outlines are 304, 302 and 300 wide and the face is 298.
  // The face comes last and fills only the inside of the third outline.
  rounded(pBitmap, 128, x, 109, w, h, 4);
  rounded(pBitmap, 131, x + 1, 110, w - 2, h - 2, 4);
  rounded(pBitmap, 131, x + 2, 111, w - 4, h - 4, 2);
  rounded_fill(pBitmap, 129, x + 3, 112, w - 6, h - 6, 2);
  const POINT mark{x + static_cast<S32>(w) - 2, 110};
  T_NAV_vDrawScrollTab(pBitmap, &mark, 40, above, below);
}

// The selected item's footer: "Created: time" with the date ending at x 654
// on the first line, the point count and its word on the second.
void footer(BITMAP* pBitmap, S32 x, U32 date, U32 points, MENU_TITLE word, bool trailingBlank, U32 nLang) {
  rounded_fill(pBitmap, 128, 289, 7, 382, 78, 6);
  rounded(pBitmap, 131, 290, 8, 380, 76, 5);
  rounded(pBitmap, 131, 291, 9, 378, 74, 3);
  char time[kRoom] = {};
  char day[kRoom] = {};
  char line[kRoom] = {};
  auto compose = [&](BOOLEAN seconds) {
    // All three buffers are emptied first, because the line is built by appending: a second pass
    // would otherwise add its text behind that of the first.
    std::memset(time, 0, sizeof time);
    std::memset(day, 0, sizeof day);
    std::memset(line, 0, sizeof line);
    T_INFO_vFormatTime(static_cast<time_t>(date), seconds, TRUE, time, day, nullptr);
    append(line, phrase(&Wpm_Created, nLang));
    append_ascii(line, ": ");
    append(line, time);
    if (trailingBlank) append_ascii(line, " ");
  };
  compose(TRUE);
  // The first pass asks for the time with seconds. Only when line and date together are wider than
  // 348 pixels is the text composed again without them; a sum of exactly 348 keeps the first form.
  // Both widths are measured in the font that draws them.
  if (static_cast<S32>(u32TextWidth(r17(), line) + u32TextWidth(r17(), day)) > kLineRoom) compose(FALSE);
  vText(pBitmap, x, 22, r17(), line, 131);
  // The date is aligned to the right: one 90 pixels wide starts at 654 - 90 = 564.
  vText(pBitmap, kDateEnd - static_cast<S32>(u32TextWidth(r17(), day)), 22, r17(), day, 131);
  char count[kRoom] = {};
  char number[32];
  std::snprintf(number, sizeof number, "%d ", static_cast<int>(points));
  append_ascii(count, number);
  append(count, phrase(word, nLang));
  vText(pBitmap, x, 52, r17(), count, 131);
}

// The highlight of a selected row: frame, face and the right arrow.
void selected_row(BITMAP* pBitmap, S32 x, S32 y, U32 w, S32 arrowX) {
  // The frame is 29 high from y - 3 and the face 27 high from y - 2, which leaves one pixel of
  // frame on each side. The face is opaque, so the row's name has to be drawn after this call.
  rounded(pBitmap, 130, x, y - 3, w, 29, 2);
  const POINT face{x + 1, y - 2};
  G_BOX_vDrawFilled(pBitmap, colour(128), &face, w - 2, 27);
  U_MENU_vDrawArrowRight(pBitmap, POINT{arrowX, y}, 23, colour(130));
}

void draw_name(BITMAP* pBitmap, S32 x, S32 y, const char* name, U32 bytesOfName) {
  // The zeroed copy ends the name even when it fills its whole field in the record; bytesOfName
  // must therefore stay below kRoom. The copy and the local anchor also keep the renderer, which
  // moves the anchor it is given, away from the caller's data.
  char text[kRoom] = {};
  std::memcpy(text, name, bytesOfName);
  POINT at{x, y};
  T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, colour(131), &at, b17(), reinterpret_cast<BYTE*>(text));
}

}  // namespace nav_edit_route_track

void T_NAV_vSelectRouteRender(BITMAP* pBitmap) {
  namespace rt = nav_edit_route_track;
  if (pBitmap == nullptr) return;
  const NAV_EDIT_RTE_SEL& s = s_RteSel;
  // The stored count is capped at the store's capacity, and each index into the sorted list below
  // is checked against this capped value.
  const U32 count = s.nCount < NAV_ROUTES ? s.nCount : NAV_ROUTES;
  // With the direction question the list has one more row, at index -1, so its top is -1 instead
  // of 0. At nTop 0 the upward mark is thus shown with the question and not without it.
  const BOOLEAN above = s.bAskDirection != FALSE ? (s.nTop != -1 ? TRUE : FALSE) : (s.nTop != 0 ? TRUE : FALSE);
  // True while entries remain under the last visible row: with 10 routes and eight rows, nTop 1
  // gives 9 < 10 and nTop 2 gives 10 < 10, which is false.
  const BOOLEAN below = static_cast<S64>(s.nTop) + NAV_EDIT_ROUTE_ROWS < static_cast<S64>(count) ? TRUE : FALSE;
  rt::frame(pBitmap, 328, 304, 263, above, below, s.nLang);

  // Held until the function returns, because the route pointers fetched below, the footer's
  // included, point into the store.
  MutexGuard data(RES_NAV_DATA);
  for (S32 i = 0; i < NAV_EDIT_ROUTE_ROWS; ++i) {
    const S32 k = s.nTop + i;
    // y grows upwards, so later rows have smaller values: row 0 lies at 340 and row 7 at 340 - 224
    // = 116.
    const S32 y = 340 - rt::kRowStep * i;
    if (k == -1 && s.bAskDirection != FALSE) {
      rt::vText(pBitmap, 341, y, rt::b17(), rt::phrase(&Direction, s.nLang), 131);
      const U32 current = s.bReverse != FALSE ? 1 : 0;
      // The direction row becomes a selection control only while it is the selected row; otherwise
      // a plain outline shows the current choice.
      if (s.nPosition == -1) {
        M_SELECTION_BOX_PARAMETERS params{};
        params.pSelectionList = aDirectionChoices;
        params.pSelectionValueArray = aDirectionValues;
        params.CurSelection = static_cast<U8>(current);
        params.numberSelections = 2;
        U_MENU_vDrawControlSelectionBox(pBitmap, POINT{494, y - 5}, static_cast<U8>(current), &params, 110, 26,
                                        rt::colour(64));
      } else {
        rt::rounded(pBitmap, 130, 494, y - 6, 111, 26, 2);
        const char* text = rt::phrase(aDirectionChoices[current], s.nLang);
        // Centres the word in the 111 pixel box: a word 71 wide starts at 494 + 20 = 514.
        rt::vText(pBitmap, 494 + (111 - static_cast<S32>(rt::u32TextWidth(rt::b14(), text))) / 2, y, rt::b14(), text,
                  131);
      }
      continue;
    }
    if (k < 0 || static_cast<U32>(k) >= count) continue;
    const ROUTE* route = T_NAV_pGetRoute(s.au16SortedIndexes[k]);
    // The highlight depends on the position alone, so a selected row whose route cannot be fetched
    // is still marked, just without a name.
    if (k == s.nPosition) rt::selected_row(pBitmap, 335, y, 290, 607);
    if (route != nullptr) rt::draw_name(pBitmap, 341, y, route->sName, sizeof route->sName);
  }
  // The direction row at -1 has no route and therefore no footer. The selected route need not be
  // among the visible rows.
  if (s.nPosition < 0 || static_cast<U32>(s.nPosition) >= count) return;
  const ROUTE* route = T_NAV_pGetRoute(s.au16SortedIndexes[s.nPosition]);
  if (route == nullptr) return;
  rt::footer(pBitmap, 310, route->u32DateTime, ROUTE_nCount(*route), &Waypoints, false, s.nLang);
}

void T_NAV_vSelectTrackRender(BITMAP* pBitmap) {
  namespace rt = nav_edit_route_track;
  if (pBitmap == nullptr) return;
  const NAV_EDIT_TRK_SEL& s = s_TrkSel;
  const U32 count = s.nCount < NAV_TRACKS ? s.nCount : NAV_TRACKS;
  const BOOLEAN above = s.nTop != 0 ? TRUE : FALSE;
  const BOOLEAN below = static_cast<S64>(s.nTop) + NAV_EDIT_PANEL_ROWS < static_cast<S64>(count) ? TRUE : FALSE;
  rt::frame(pBitmap, 343, 274, 296, above, below, s.nLang);

  MutexGuard data(RES_NAV_DATA);
  for (S32 i = 0; i < NAV_EDIT_PANEL_ROWS; ++i) {
    const S32 k = s.nTop + i;
    if (k < 0 || static_cast<U32>(k) >= count) continue;
    // Six rows run from 276 down to 276 - 160 = 116, the same lowest row as in the route list.
    const S32 y = 276 - rt::kRowStep * i;
    const TRACK_HEADER* track = T_NAV_pGetTrackHeader(s.au16SortedIndexes[k]);
    if (k == s.nPosition) rt::selected_row(pBitmap, 350, y, 260, 592);
    if (track != nullptr) rt::draw_name(pBitmap, 356, y, track->sName, sizeof track->sName);
  }
  if (s.nPosition < 0 || static_cast<U32>(s.nPosition) >= count) return;
  const TRACK_HEADER* track = T_NAV_pGetTrackHeader(s.au16SortedIndexes[s.nPosition]);
  if (track == nullptr) return;
  // The trailing blank is part of the measured line, so it counts towards the width that decides
  // whether the seconds are dropped.
  rt::footer(pBitmap, 306, track->u32DateTime, track->u16Count, &Trackpoints, true, s.nLang);
}
