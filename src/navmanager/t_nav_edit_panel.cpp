// The select panel of the waypoint, point and lake lists: a column centred
// right of the data boxes, reaching the top of the screen, with a header
// strip, a "Sort By" (or page) row, six 40-pixel rows, a scroll mark, and an
// info box of the selected entry under it. Drawn by the view task with
// RES_NAV_EDIT held; store lookups under RES_NAV_DATA.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_sort.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/u_menu_draw.h"
#include "unit/t_info.h"

namespace nav_edit_panel {

// Screen coordinates here grow upward: y 0 is the bottom edge and 479 the top, so a larger y is
// nearer the header and later list rows have smaller y values.
constexpr S32 kScreenW = 800;
constexpr S32 kRowH = 40;
constexpr S32 kSortRowH = 54;
constexpr S32 kInfoH = 136;

using t_nav_edit_lists::b14;
using t_nav_edit_lists::b17;
using t_nav_edit_lists::colour;
using t_nav_edit_lists::kTextRoom;
using t_nav_edit_lists::phrase;
using t_nav_edit_lists::r17;
// The manager window's drawing helpers.
using t_nav_group::u32TextWidth;
using t_nav_group::vBox;
using t_nav_group::vHLine;
using t_nav_group::vIcon;
using t_nav_group::vText;
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// A text that does not fit the room is dropped whole by vAppend, not cut, so a line may lack a
// part but never ends in half a character.
void append(char* dst, U32 room, const char* src) { t_nav_edit_lists::vAppend(dst, room, src); }
void append_ascii(char* dst, U32 room, const char* ascii) { t_nav_edit_lists::vAppendAscii(dst, room, ascii); }

// A narrow text made display text in place (buffer of kTextRoom bytes).
void widen(char* text) {
  // Widening can turn each character into two bytes, so the narrow text is first cut to 127
  // characters: with its terminator that makes 256 bytes, exactly kTextRoom. A smaller buffer must
  // not be passed.
  text[kTextRoom / 2 - 1] = '\0';
  U_WSTRING_vReplaceNarrowWithWide(text);
}

// The panel's geometry for the current list state.
struct Panel {
  S32 x;
  S32 w;  // W
  // Bottom edge of the panel; the top is fixed at the screen's top, so a lower y0 means a taller
  // panel.
  S32 y0;
  S32 height;
  // Height of the list area from y0 + 1 up to 439, just under the header's separator lines.
  S32 fillH;
  // Base of the info box, 136 below y0. The box is drawn from b + 1, so its top pixel row falls on
  // the panel's bottom outline.
  S32 b;
  // True only while nTop is -1, when the sort or page row takes the place of the first list row.
  bool sortRowShown;
  bool moreAbove;
  bool moreBelow;
};

// Reads u32GotoMenuWidth for the centring, so the renderers must set that global before calling
// this. With an origin of 0 and a menu width of 268, x is (800 - 268) / 2 - 1 = 265.
Panel geometry(S32 nTop, U32 nCount, S32 width) {
  const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
  Panel p{};
  p.x = xo + (kScreenW - static_cast<S32>(u32GotoMenuWidth) - xo) / 2 - 1;
  p.w = width;
  p.sortRowShown = nTop == -1;
  p.moreAbove = nTop != -1;
  // Compared as signed 64-bit because nTop may be -1. From -1 the six places hold the sort row and
  // five entries: with 5 entries 5 < 5 is false and all are visible, with 6 the mark for more
  // below appears.
  p.moreBelow = static_cast<S64>(nTop) + NAV_EDIT_PANEL_ROWS < static_cast<S64>(nCount);
  const bool scrolling = p.moreAbove || p.moreBelow;
  if (!scrolling) {
    // 439 - 185 = 254 is the sort row's 54 plus five entry rows of 40.
    p.y0 = p.sortRowShown ? 185 : 199;
  } else {
    // Both values leave 24 pixels under the rows for the scroll mark: 439 - 161 = 254 + 24 with
    // the sort row, 439 - 175 = 240 + 24 with six entry rows.
    p.y0 = p.sortRowShown ? 161 : 175;
  }
  p.height = 480 - p.y0;
  p.fillH = 439 - p.y0;
  p.b = p.y0 - 136;
  return p;
}

// The short header of the known titles; any other title as it stands.
const char* header_text(U32 nLang) {
  // Titles are recognised by the address of their phrase table, not by their words, so a caller
  // must pass these very tables to get the short header.
  const ARRAY_OF_STRING_PTRS* t = s_pNavEditTitle;
  if (t == &Select_Waypoint_To_Move_Cursor_To || t == &Select_Point_To_Cursor_To) return phrase(&Mgr_Cursor_To, nLang);
  if (t == &Select_Waypoint_to_GoTo || t == &Select_Point_to_GoTo) return phrase(&Go_To, nLang);
  if (t == &Select_Waypoint_to_Target) return phrase(&Target, nLang);
  return phrase(t, nLang);
}

// Draws from back to front: the fills come before the separators and inner outlines, which they
// would otherwise cover.
void frame(BITMAP* pBitmap, const Panel& p, U32 nLang) {
  vBox(pBitmap, 32, p.x, p.y0, p.w, p.height, false);
  vBox(pBitmap, 238, p.x + 1, p.y0 + 1, p.w - 2, p.fillH, true);
  vBox(pBitmap, 239, p.x + 1, 441, p.w - 2, 38, true);
  vHLine(pBitmap, 32, p.x + 1, p.x + p.w - 2, 440);
  vHLine(pBitmap, 236, p.x + 1, p.x + p.w - 2, 439);
  vBox(pBitmap, 236, p.x + 1, 441, p.w - 2, 38, false);
  // One pixel narrower and lower than the outline before it, this one paints over that outline's
  // left and bottom edges and leaves its top and right edges showing.
  vBox(pBitmap, 239, p.x + 1, 441, p.w - 3, 37, false);
  if (p.moreAbove || p.moreBelow) {
    const ICON* icon = (p.moreAbove && p.moreBelow) ? &QV_Druve_Footer_Both
                       : p.moreAbove                ? &QV_Druve_Footer_Up
                                                    : &QV_Druve_Footer_Down;
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
    // Centres the mark in the 24-pixel strip that geometry reserves under the last row.
    vIcon(pBitmap, icon, p.x + (p.w - iw) / 2, p.y0 + 1 + (24 - ih) / 2);
  }
  const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
  // The x works out to p.x + 11, the same left inset as the rows' text.
  vText(pBitmap, xo + 10 + (kScreenW - static_cast<S32>(u32GotoMenuWidth) - xo) / 2, 452, b17(), header_text(nLang),
        35);
}

// Three nested outlines of the highlight, each one pixel further in.
void highlight(BITMAP* pBitmap, const Panel& p, S32 y, S32 h) {
  // For a row 40 high the outlines are 40, 38 and 36 high, each keeping the same centre.
  for (S32 k = 0; k < 3; ++k) vBox(pBitmap, 241, p.x + 1 + k, y + k, p.w - 2 - 2 * k, h - 2 * k, false);
}

// The top row: "Sort By" (or the page) with the choice control when focused.
// The control offers the first `count` of the `total` choices.
void sort_row(BITMAP* pBitmap, const Panel& p, bool focused, const MENU_TITLE* choices, const U32* values, U32 count,
              U32 total, U32 current, U32 nLang) {
  // With 54 pixels ending at 439 the row starts at 386, which is also where rows() puts its
  // skipped place for index -1.
  const S32 y = 439 - kSortRowH + 1;
  const S32 base = y + 34;
  vText(pBitmap, p.x + 11, base, r17(), phrase(&Sort_By, nLang), 35);
  if (focused) {
    // The control is sized for the widest offered choice, not the current one, so it keeps its
    // width while the user steps through them; the least width is 120 + 64 = 184.
    U32 widest = 120;
    for (U32 i = 0; i < count; ++i) widest = std::max(widest, u32TextWidth(b14(), phrase(choices[i], nLang)));
    const S32 cw = static_cast<S32>(widest + 64);
    M_SELECTION_BOX_PARAMETERS params{};
    params.FourCharId = 0;
    params.pSelectionList = choices;
    params.pSelectionIcons = nullptr;
    params.pSelectionValueArray = values;
    // The current order is used directly as an index, which holds because each value table counts
    // up from 0 in the order of its choices.
    params.CurSelection = static_cast<U8>(current);
    params.numberSelections = count;
    U_MENU_vDrawControlSelectionBox(pBitmap, POINT{p.x + (p.w - cw) / 2, y + 3}, static_cast<U8>(current), &params,
                                    static_cast<U32>(cw), 29, colour(238));
    highlight(pBitmap, p, y, kSortRowH);
  } else {
    // Checked against total rather than count, so an order that is not offered still shows its
    // name: the waypoint list offers 3 of 7, yet a stored order of 3 reads as "Waypoints".
    const char* text = current < total ? phrase(choices[current], nLang) : "";
    vText(pBitmap, p.x + p.w - 11 - static_cast<S32>(u32TextWidth(b17(), text)), base, b17(), text, 35);
  }
  vHLine(pBitmap, 32, p.x + 1, p.x + p.w - 2, y - 1);
}

// The rows of entries nTop .. nTop + 5 (the top row at -1); text(k, buffer).
template <typename TextOf>
void rows(BITMAP* pBitmap, const Panel& p, S32 nTop, S32 nPosition, U32 nCount, TextOf text) {
  for (S32 i = 0; i < NAV_EDIT_PANEL_ROWS; ++i) {
    const S32 k = nTop + i;
    // Index -1 is the sort row's place, drawn by sort_row, and indexes past the count leave the
    // panel's fill visible. The sign is tested first because the cast would turn -1 into a huge
    // number.
    if (k < 0 || static_cast<U32>(k) >= nCount) continue;
    // The first place starts at 386 under the 54-pixel sort row layout or at 400 without it; with
    // the sort row, entry 0 sits at 386 - 40 = 346.
    const S32 lineY = (p.sortRowShown ? 386 : 400) - kRowH * i;
    vHLine(pBitmap, 236, p.x + 11, p.x + p.w - 12, lineY);
    if (k == nPosition) {
      const ICON* arrow = &QV_Druve_Action_Arrow;
      const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(arrow));
      const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(arrow));
      vIcon(pBitmap, arrow, p.x + p.w - 4 - iw, lineY + (kRowH - ih) / 2);
      highlight(pBitmap, p, lineY, kRowH);
    }
    // Cleared for every row, because a text callback may return without writing; such an entry is
    // drawn as an empty row.
    char buffer[kTextRoom] = {};
    text(static_cast<U32>(k), buffer);
    vText(pBitmap, p.x + 11, lineY + 13, r17(), buffer, 35);
  }
}

// "Created" + ": " + time + " " and the date, the time without seconds when
// the line and the date are wider than the box allows.
void created_lines(U32 date, S32 room, U32 nLang, char* line, char* day) {
  // Both line and day must have kTextRoom bytes, as they are cleared over that full length.
  char time[kTextRoom] = {};
  std::memset(day, 0, kTextRoom);
  T_INFO_vFormatTime(static_cast<time_t>(date), TRUE, TRUE, time, day, nullptr);
  // Captures by reference, so the second call builds the line from the reformatted time.
  auto compose = [&]() {
    std::memset(line, 0, kTextRoom);
    append(line, kTextRoom, phrase(&Wpm_Created, nLang));
    append_ascii(line, kTextRoom, wide() ? ":" : ": ");
    append(line, kTextRoom, time);
    append_ascii(line, kTextRoom, " ");
  };
  compose();
  // The two widths are added together: with a room of 237, a line of 150 and a date of 90 make 240
  // and the seconds go.
  if (static_cast<S32>(u32TextWidth(r17(), line) + u32TextWidth(r17(), day)) > room) {
    std::memset(time, 0, sizeof time);
    std::memset(day, 0, kTextRoom);
    T_INFO_vFormatTime(static_cast<time_t>(date), FALSE, TRUE, time, day, nullptr);
    compose();
  }
}

// The info box of a waypoint or point: position in the map datum and the
// creation time.
void info_box(BITMAP* pBitmap, const Panel& p, POINT pt, U32 date, NAV_FORMAT_ENUM format, U32 nLang) {
  vBox(pBitmap, 32, p.x, p.b + 1, p.w, kInfoH, false);
  vBox(pBitmap, 236, p.x + 1, p.b + 2, p.w - 2, kInfoH - 2, false);
  vBox(pBitmap, 239, p.x + 1, p.b + 2, p.w - 3, kInfoH - 3, false);
  vBox(pBitmap, 239, p.x + 2, p.b + 3, p.w - 4, kInfoH - 4, true);
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  U32 datum = 0;
  // When the datum setting cannot be read, the position is shown as converted from metres, without
  // a shift.
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    POSITION shifted = pos;
    WGS84_2_Datum(pos.lat, pos.lon, &shifted.lat, &shifted.lon, static_cast<DATUM_PLANE>(datum));
    pos = shifted;
  }
  char lat[kTextRoom] = {};
  char lon[kTextRoom] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, format, nLang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, format, nLang, IPS_SPACE);
  widen(lat);
  widen(lon);
  char line[kTextRoom] = {};
  char day[kTextRoom] = {};
  created_lines(date, p.w - 32, nLang, line, day);
  // The four texts are 32 pixels apart, latitude highest because y grows upward.
  vText(pBitmap, p.x + 11, p.b + 108, r17(), lat, 35);
  vText(pBitmap, p.x + 11, p.b + 76, r17(), lon, 35);
  vText(pBitmap, p.x + 11, p.b + 44, r17(), line, 35);
  vText(pBitmap, p.x + 11, p.b + 12, r17(), day, 35);
}

// A waypoint's name as display text.
void waypoint_text(U32 slot, char* buffer) {
  // Returning early leaves the buffer as the caller cleared it, so a stale index or a freed slot
  // gives an empty row.
  if (slot >= NAV_WAYPOINT_SLOTS) return;
  const WAYPOINT* w = T_NAV_pGetWaypoint(slot);
  if (w == nullptr || WAYPOINT_u8Status(*w) == NAV_SLOT_FREE) return;
  // The copy adds no terminator of its own; a name filling its whole field ends only because the
  // buffer arrives zeroed.
  std::memcpy(buffer, w->sName, sizeof w->sName);
  widen(buffer);
}

void point_text(const ST_POINT_TYPE_INDEX& point, char* buffer) {
  T_NAV_vGetTwrPointName(&point, buffer, 40, TRUE);
  buffer[39] = '\0';
  widen(buffer);
}

// The widest of the visible rows (text plus extra), or 0.
template <typename TextOf>
U32 widest_row(S32 nTop, U32 nCount, U32 extra, TextOf text) {
  // Walks the same window as rows(), so the width follows the entries on screen and can change
  // while scrolling.
  U32 widest = 0;
  for (S32 i = 0; i < NAV_EDIT_PANEL_ROWS; ++i) {
    const S32 k = nTop + i;
    if (k < 0 || static_cast<U32>(k) >= nCount) continue;
    char buffer[kTextRoom] = {};
    text(static_cast<U32>(k), buffer);
    widest = std::max(widest, u32TextWidth(r17(), buffer) + extra);
  }
  return widest;
}

}  // namespace nav_edit_panel

void T_NAV_vSelectWaypointRender(BITMAP* pBitmap) {
  namespace np = nav_edit_panel;
  if (pBitmap == nullptr) return;
  NAV_EDIT_WPT_SEL& s = s_WptSel;
  const bool lakes = s_bLakeListMode != FALSE || s_bCGLakeListMode != FALSE;
  const U16* list = s.au16SortedIndexes != nullptr ? s.au16SortedIndexes : s_au16SortedIndexes;
  // Limits the count to the index buffer's 3000 entries, which bounds the reads through list
  // below.
  const U32 count = std::min<U32>(s.nCount, NAV_EDIT_SORTED_WAYPOINTS);
  // Taken while RES_NAV_EDIT is already held and kept to the end of the drawing, since the
  // waypoint pointers into the store are used until the info box is done.
  MutexGuard data(RES_NAV_DATA);
  auto text = [&](U32 k, char* buffer) {
    if (lakes) {
      t_nav_edit_lists::vLakeText(list[k], buffer);
    } else {
      np::waypoint_text(list[k], buffer);
    }
  };
  // The global holds one less than the panel's width: the least panel is 269 wide, and a widest
  // row of 300, its 40 pixels of margin included, stores 299 and gives a panel of 300.
  u32GotoMenuWidth = std::max<U32>(268, T_MENU_u32GetMinMenuWidth());
  const U32 widest = np::widest_row(s.nTop, count, 40, text);
  if (widest > u32GotoMenuWidth + 1) u32GotoMenuWidth = widest - 1;
  const np::Panel p = np::geometry(s.nTop, count, static_cast<S32>(u32GotoMenuWidth + 1));
  np::frame(pBitmap, p, s.nLang);
  if (p.sortRowShown) {
    if (!lakes) {
      np::sort_row(pBitmap, p, s.nPosition == -1, aSortByChoices, aSortByValues, 3, NAV_EDIT_SORT_CHOICES, s.eSortBy,
                   s.nLang);
    } else if (t_nav_edit_lists::u32LakeListType() == NAV_LAKELIST_TYPE_FISHING_DATA) {
      np::sort_row(pBitmap, p, s.nPosition == -1, aSortByChoicesCGLakeList, aSortByValuesCGLakeList, 4, 4,
                   s.eSortByLakeList, s.nLang);
    } else {
      np::sort_row(pBitmap, p, s.nPosition == -1, aSortByChoicesLakeList, aSortByValuesLakeList, 5, 5,
                   s.eSortByLakeList, s.nLang);
    }
  }
  np::rows(pBitmap, p, s.nTop, s.nPosition, count, text);
  // With the sort row selected nPosition is -1, so no info box is drawn.
  if (s.nPosition < 0 || static_cast<U32>(s.nPosition) >= count) return;
  const U16 entry = list[s.nPosition];
  if (lakes) {
    t_nav_edit_lists::vDrawLakeInfo(pBitmap, p.x, p.w, p.b, entry);
    return;
  }
  if (entry >= NAV_WAYPOINT_SLOTS) return;
  const WAYPOINT* w = T_NAV_pGetWaypoint(entry);
  if (w == nullptr) return;
  np::info_box(pBitmap, p, w->pt, w->u32DateTime, s.ePosFormat, s.nLang);
}

void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap) {
  namespace np = nav_edit_panel;
  if (pBitmap == nullptr) return;
  NAV_EDIT_TWR_POINT_SEL& s = s_TwrPointSel;
  const U32 count = std::min<U32>(s.nCount, NAV_SORTED_POINTS_MAX);
  MutexGuard data(RES_NAV_DATA);
  T_MENU_vDrawMaskBackground(pBitmap);
  auto text = [&](U32 k, char* buffer) { np::point_text(s_aRerservedBuffer2[k], buffer); };
  // Measured as if every row were a route's start: its name, a space and
  // "to start".
  auto measured = [&](U32 k, char* buffer) {
    np::point_text(s_aRerservedBuffer2[k], buffer);
    np::append_ascii(buffer, np::kTextRoom, " ");
    char tail[np::kTextRoom] = {};
    std::snprintf(tail, sizeof tail, "%s", np::phrase(&to_start, s.nLang));
    np::append(buffer, np::kTextRoom, tail);
  };
  // Unlike in the waypoint list, the panel is exactly this wide: 267 at least, and a measured row
  // of 300 gives 299.
  u32GotoMenuWidth = 267;
  const U32 widest = np::widest_row(s.nTop, count, 0, measured);
  if (widest > u32GotoMenuWidth + 1) u32GotoMenuWidth = widest - 1;
  // Republished at each drawing so that the footer size follows the panel's current width.
  ptFooterSize = POINT{static_cast<S32>(u32GotoMenuWidth), 136};
  const np::Panel p = np::geometry(s.nTop, count, static_cast<S32>(u32GotoMenuWidth));
  np::frame(pBitmap, p, s.nLang);
  if (p.sortRowShown) {
    const U32 current = s.eSortBy < NAV_EDIT_SORT_CHOICES ? s.eSortBy : 0;
    // Offers the first six orders; the seventh, by iWakers, is not offered but is still named when
    // it is the current one and the row is not focused.
    np::sort_row(pBitmap, p, s.nPosition == -1, aSortByChoices, aSortByValues, 6, NAV_EDIT_SORT_CHOICES, current,
                 s.nLang);
  }
  np::rows(pBitmap, p, s.nTop, s.nPosition, count, text);
  if (s.nPosition < 0 || static_cast<U32>(s.nPosition) >= count) return;
  U32 date = 0;
  POINT pt{};
  T_NAV_vGetTwrPointDateTime(&s_aRerservedBuffer2[s.nPosition], &date, &pt);
  np::info_box(pBitmap, p, pt, date, s.ePosFormat, s.nLang);
}
