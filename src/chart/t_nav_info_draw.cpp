// The chart-object information window's layer function: the line window (with
// its graph, or the panoramic photo) and the in-house window, with the
// "Retrieving Data" box over either while content is gathered.
#include <algorithm>
#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_line.h"
#include "graphics/g_truetype.h"
#include "navdata/u_nav.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "unit/t_info.h"

using namespace t_nav_info;

namespace {

// Up to this many lines the window is only as high as its lines; with more it keeps this height
// and scrolls.
constexpr U32 kLineRows = 6;
constexpr S32 kLineHeight = 27;
constexpr S32 kEntryRowHeight = 32;
// What a graph adds to the height, and where its frame lies.
constexpr S32 kGraphHeight = 185;
// Strip kept free under the rows when the window scrolls. The fixed heights in the two draw
// functions already contain it: 6 * 27 + 30 = 192, 8 * 32 + 30 = 286 and 5 * 32 + 30 = 190. A
// change here or to a row height must be carried into those numbers too.
constexpr S32 kScrollHeight = 30;
constexpr S32 kMargin = 18;
constexpr COLOR kLineColour = 0xFFFF;
constexpr COLOR kEntrySeparator = 0x632C;
// Rows of a wrapped in-house text, and bytes of each row drawn.
constexpr U16 kMaxWrapRows = 20;
constexpr U32 kMaxRowBytes = 79;

constexpr U32 kTextBytes = 256;

// Read from the table at each draw, so these colours follow its present contents, unlike the fixed
// kLineColour and kEntrySeparator.
COLOR table_colour(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

const BYTE* bytes(const char* s) { return reinterpret_cast<const BYTE*>(s); }

void put_text(BITMAP* pBitmap, COLOR colour, S32 x, S32 y, const char* s) {
  POINT at{x, y};
  G_STRING_vPut(pBitmap, colour, &at, T_NAV_INFO_pFont17(), bytes(s));
}

// A text whose right end lies at xRight.
void put_text_right(BITMAP* pBitmap, COLOR colour, S32 xRight, S32 y, const char* s) {
  // Measured in the same font that put_text draws with; otherwise the right ends would not line
  // up.
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(T_NAV_INFO_pFont17(), bytes(s)));
  put_text(pBitmap, colour, xRight - w, y, s);
}

// The window's place: centred right of the chart area's x origin; y halved
// as an unsigned value.
POINT window_corner(const BITMAP* pBitmap, S32 width, S32 height) {
  // With an origin of 200, a bitmap 800 wide and a window 420 wide, x is 200 + (800 - 200 - 420) /
  // 2 = 290. The height must not exceed the bitmap's, because the unsigned difference would wrap;
  // the tallest window built here is 432 (scrolling lines with a graph, 247 + 185).
  const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 x = x0 + (pBitmap->pixels_wide - x0 - width) / 2;
  const U32 y = (static_cast<U32>(pBitmap->pixels_high) - static_cast<U32>(height)) >> 1;
  return POINT{x, static_cast<S32>(y)};
}

// The graph and its three-line frame under it.
void draw_graph(BITMAP* pBitmap, const POINT& corner, S32 width, const BITMAP* pGraph) {
  if (pGraph == nullptr) return;
  const POINT at{corner.x + 10, corner.y + 10};
  const POINT from{0, 0};
  G_BMP_vPlaceLogicalOnLogical(pBitmap, &at, pGraph, &from, NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT);
  const U32 entries[3] = {239, 32, 236};
  // Each box is one pixel high, so the three stack into one rule at corner.y + 193, 192 and 191,
  // set in 8 pixels from either side of the window.
  for (S32 k = 0; k < 3; ++k) {
    const POINT box{corner.x + 8, corner.y + 193 - k};
    G_BOX_vDraw(pBitmap, table_colour(entries[k]), &box, static_cast<U32>(width - 16), 1);
  }
}

// Must be called after the window's own drawing, as it paints into the same bitmap and has to end
// up on top.
void draw_retrieving(BITMAP* pBitmap, U32 nLang) {
  U_DIALOG_vDrawDialog(pBitmap, T_NAV_INFO_pcPhrase(NI_Retrieving_Data, nLang), T_NAV_INFO_pFont17(), nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void draw_photo(BITMAP* pBitmap) {
  if (s_Info.pPhotoBitmap == nullptr) return;
  const POINT at{s_PHOTO_POS_X, s_PHOTO_POS_Y};
  const POINT from{0, 0};
  G_BMP_vPlaceLogicalOnLogical(pBitmap, &at, s_Info.pPhotoBitmap, &from, static_cast<U32>(s_PHOTO_SIZE_X),
                               static_cast<U32>(s_PHOTO_SIZE_Y));
  // Three nested boxes make a three-pixel frame over the photo's edge: each step moves the corner
  // in by one and takes two off both sizes, the outermost having its own colour.
  for (S32 k = 0; k < 3; ++k) {
    const POINT box{s_PHOTO_POS_X + k, s_PHOTO_POS_Y + k};
    G_BOX_vDraw(pBitmap, table_colour(k == 0 ? 128 : 131), &box, static_cast<U32>(s_PHOTO_SIZE_X - 2 * k),
                static_cast<U32>(s_PHOTO_SIZE_Y - 2 * k));
  }
}

void draw_line_window(BITMAP* pBitmap) {
  // A photo window never shows lines. Until the photo is present nothing is drawn here, and only
  // the retrieving box of T_NAV_INFO_vRender can appear.
  if (s_Info.bPhotoActive != FALSE) {
    if (s_Info.bPhotoPresent != FALSE) draw_photo(pBitmap);
    return;
  }
  const U32 rows = std::min(s_Info.nCount, kLineRows);
  const bool scrolling = s_Info.nCount > kLineRows;
  S32 inner = kLineHeight * static_cast<S32>(rows);
  S32 height = inner + 55;
  // Fixed sizes replace the ones counted from the rows, to add the scroll strip: 192 is 162 + 30,
  // and 247 is 192 + 55.
  if (scrolling) {
    inner = 192;
    height = 247;
  }
  const bool graph = s_Info.bGraphPresent != FALSE;
  S32 width = 420;
  // Shared static, set again by either window at each draw; below it gives the scroll tab its
  // width.
  s_u32MaxLineWidth = NAV_INFO_LINE_WIDTH;
  // The graph's share has to be added before window_corner is called, so that the final size is
  // what gets centred.
  if (graph) {
    inner += kGraphHeight;
    height += kGraphHeight;
    width = 480;
    s_u32MaxLineWidth = NAV_INFO_LINE_WIDTH_GRAPH;
  }
  const POINT corner = window_corner(pBitmap, width, height);
  const ARRAY_OF_STRING_PTRS& title = s_Info.psTitle != nullptr ? *s_Info.psTitle : Chart_Info;
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, T_NAV_INFO_pcPhrase(title, s_Info.nLang), JUSTIFICATION_LEFT,
                               static_cast<U32>(width), static_cast<U32>(height), static_cast<U32>(inner), FALSE);
  // The two flags tell whether lines lie before and after the page. With 10 lines, nTop 2 gives
  // TRUE for both (2 + 6 < 10); at nTop 4 the second turns false. Without scrolling and with nTop
  // 0 both are false.
  const POINT tab{corner.x + kMargin, corner.y + (graph ? 215 : 30)};
  CHART_hooks().T_NAV_vDrawScrollTab(pBitmap, &tab, s_u32MaxLineWidth, s_Info.nTop != 0,
                                     s_Info.nTop + rows < s_Info.nCount);
  // y grows upwards, so the rows are lifted over whatever occupies the bottom of the window.
  const S32 lift = (scrolling ? kScrollHeight : 0) + (graph ? kGraphHeight : 0);
  for (U32 i = 0; i < rows && s_Info.nTop + i < s_Info.nCount && s_Info.nTop + i < NAV_INFO_MAX_LINES; ++i) {
    const U32 n = s_Info.nTop + i;
    // The first row gets the highest base. Six scrolling rows without a graph run from corner.y +
    // 12 + 135 + 30 = 177 down to corner.y + 42.
    const S32 base = corner.y + 12 + kLineHeight * static_cast<S32>(rows - 1 - i) + lift;
    // A label stands at the left with its text, if there is one, flush right; a text without a
    // label starts at the left margin.
    if (s_Info.sLineLeft[n] != nullptr) {
      put_text(pBitmap, kLineColour, corner.x + kMargin, base, s_Info.sLineLeft[n]);
      if (s_Info.sLine[n] != nullptr) {
        put_text_right(pBitmap, kLineColour, corner.x + width - kMargin, base, s_Info.sLine[n]);
      }
    } else if (s_Info.sLine[n] != nullptr) {
      put_text(pBitmap, kLineColour, corner.x + kMargin, base, s_Info.sLine[n]);
    }
  }
  if (graph) draw_graph(pBitmap, corner, width, s_Info.pGraphBitmap);
}

// ---- The in-house window ----

// Rows a text entry takes: 1, or its wrapped lines when wider than the line.
U32 text_rows(const char* s, LINEOFTEXT* pLines) {
  // pLines is filled only when the text is too wide, so a caller may use it only for a result
  // above 1. The limit stays NAV_INFO_LINE_WIDTH even when a graph widens the window, so an
  // entry's row count does not depend on the graph.
  const FONT_DEF* font = T_NAV_INFO_pFont17();
  if (G_STRING_u32GetWidth(font, bytes(s)) <= NAV_INFO_LINE_WIDTH) return 1;
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(s, pLines, font, NAV_INFO_LINE_WIDTH, FALSE);
  return std::max<U32>(n, 1);
}

// Used both for the total and while drawing, which keeps the scroll range and the drawn rows in
// step. A position takes a latitude and a longitude row; an entry without text still takes one
// blank row.
U32 entry_rows(U32 e, LINEOFTEXT* pLines) {
  if (s_TovrineInfo.bPosition[e] != FALSE) return 2;
  if (s_TovrineInfo.sData[e] == nullptr) return 1;
  return text_rows(s_TovrineInfo.sData[e], pLines);
}

// "Latitude: " and the value, as one display text.
void position_row(char* pOut, const ARRAY_OF_STRING_PTRS& table, U32 nLang, const char* pcValue) {
  // pOut must hold kTextBytes. It is cleared first because everything after this appends.
  std::memset(pOut, 0, kTextBytes);
  U_WSTRING_vw_strncat(pOut, T_NAV_INFO_pcPhrase(table, nLang), 0, FALSE);
  U_WSTRING_vAscii2UnicodeCat(pOut, ": ", 0);
  U_WSTRING_vw_strncat(pOut, pcValue, 0, FALSE);
}

IMAGE32 icon_picture(const ICON* pIcon) {
  return IMAGE32{pIcon->pBitmap, nullptr, pIcon->nWidth, pIcon->nHeight, pIcon->eCompression};
}

void draw_tovrine_window(BITMAP* pBitmap) {
  // Switched back at the end of the function; a return added in between would leave the mode on
  // for later drawing.
  G_TRUETYPE_vSetASCIIMode(TRUE);
  LINEOFTEXT lines[kMaxWrapRows];
  const U32 count = std::min(s_TovrineInfo.nCount, NAV_INFO_MAX_TOVRINE_ENTRIES);
  U32 total = 0;
  for (U32 e = 0; e < count; ++e) total += entry_rows(e, lines);
  s_TovrineInfo.nLines = total;

  const bool graph = s_TovrineInfo.bGraphPresent != FALSE;
  // Rows on a page, fewer when the graph takes part of the height.
  s32MaxTovrineInfoLines = graph ? 5 : 8;
  const U32 page = static_cast<U32>(s32MaxTovrineInfoLines);
  const bool scrolling = total > page;
  U32 visible = total;
  S32 inner = kEntryRowHeight * static_cast<S32>(total);
  S32 height = inner + 55;
  if (scrolling) {
    visible = page;
    inner = graph ? 190 : 286;
    height = graph ? 245 : 341;
  }
  S32 width = 420;
  s_u32MaxLineWidth = NAV_INFO_LINE_WIDTH;
  if (graph) {
    inner += kGraphHeight;
    height += kGraphHeight;
    width = 480;
    s_u32MaxLineWidth = NAV_INFO_LINE_WIDTH_GRAPH;
  }
  const POINT corner = window_corner(pBitmap, width, height);
  const U32 lang = s_TovrineInfo.nLang;
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, T_NAV_INFO_pcPhrase(Chart_Info, lang), JUSTIFICATION_LEFT,
                               static_cast<U32>(width), static_cast<U32>(height), static_cast<U32>(inner), FALSE);
  if (scrolling) {
    const POINT tab{corner.x + kMargin, corner.y + (graph ? 215 : 30)};
    CHART_hooks().T_NAV_vDrawScrollTab(pBitmap, &tab, s_u32MaxLineWidth, s_TovrineInfo.nTop != 0,
                                       page + s_TovrineInfo.nTop < total);
  }
  const S32 lift = (scrolling ? kScrollHeight : 0) + (graph ? kGraphHeight : 0);
  // nTop counts rows, not entries, so a page can begin or end in the middle of an entry.
  const S32 top = static_cast<S32>(s_TovrineInfo.nTop);
  const S32 shown = static_cast<S32>(visible);
  // The base of page row r (0 = top).
  const auto base_of = [&](S32 r) { return corner.y + 12 + kEntryRowHeight * (shown - 1 - r) + lift; };
  const auto on_page = [&](S32 row) { return row >= top && row - top < shown; };
  const COLOR colour = table_colour(35);
  const S32 right = corner.x + width - kMargin;

  char text[kTextBytes];
  char value[U_NAV_POSITION_TEXT_BYTES];
  S32 row = 0;  // the entry's first row, counted over all entries
  for (U32 e = 0; e < count && row - top < shown; ++e) {
    // Also refills lines for this entry, since the counting pass left only the last wrapped text
    // in it.
    const S32 rows = static_cast<S32>(entry_rows(e, lines));
    const S32 last = row + rows - 1;
    // Skips entries that end above the page. With top 3, an entry on rows 1 and 2 is passed over,
    // while a position on rows 2 and 3 shows only its longitude.
    if (last >= top) {
      if (s_TovrineInfo.bPosition[e] != FALSE) {
        const POSITION& pos = s_TovrineInfo.pPosition[e];
        const bool first = on_page(row);
        const bool second = on_page(row + 1);
        if (first) {
          U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, value, s_TovrineInfo.ePosFormat, lang, IPS_SPACE);
          position_row(text, Latitude, lang, value);
          put_text_right(pBitmap, colour, right, base_of(row - top) + 1, text);
        }
        if (second) {
          U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, value, s_TovrineInfo.ePosFormat, lang, IPS_SPACE);
          position_row(text, Longitude, lang, value);
          put_text_right(pBitmap, colour, right, base_of(row + 1 - top) + 1, text);
        }
        const ICON* icon = s_TovrineInfo.pIcon[e];
        if (icon != nullptr && (first || second)) {
          const S32 h = icon->nHeight;
          // With both rows visible the icon is centred in their 64 pixels: a height of 48 leaves
          // (64 - 48) / 2 = 8 below it. When the page edge cuts the pair, only ICON_PNG_IMAGE32
          // icons are drawn, by halves; others are left out.
          if (first && second) {
            const POINT at{corner.x + kMargin, base_of(row - top) - 33 + (64 - h) / 2};
            G_ICON_vPut(pBitmap, icon, &at);
          } else if (icon->eCompression == ICON_PNG_IMAGE32) {
            // Half of the icon, where it would lie in the whole icon placed
            // there: its upper rows at the page bottom, its lower rows at the
            // page top.
            const IMAGE32 picture = icon_picture(icon);
            if (first) {
              const POINT at{corner.x + kMargin, base_of(row - top) - 31 + (32 - h / 2) / 2};
              G_IMAGE32_vPut_Half(pBitmap, &picture, &at, 2, 0);
            } else {
              const POINT at{corner.x + kMargin, base_of(row + 1 - top) - 1 + (32 - h / 2) / 2};
              G_IMAGE32_vPut_Half(pBitmap, &picture, &at, 1, 0);
            }
          }
        }
      } else if (s_TovrineInfo.sData[e] != nullptr) {
        const char* data = s_TovrineInfo.sData[e];
        // A single row is drawn from the entry itself, because lines may not have been filled for
        // it.
        if (rows == 1) {
          if (on_page(row)) put_text(pBitmap, colour, corner.x + kMargin, base_of(row - top) + 1, data);
        } else {
          for (S32 k = 0; k < rows && k < kMaxWrapRows; ++k) {
            if (!on_page(row + k)) continue;
            // Zero-filled and three bytes longer than the most that is copied, so the row's text
            // is always terminated.
            char part[kMaxRowBytes + 3] = {};
            const U32 n = std::min<U32>(lines[k].u8NumberOfCharsInLine, kMaxRowBytes);
            std::memcpy(part, lines[k].pcStartOfText, n);
            put_text(pBitmap, colour, corner.x + kMargin, base_of(row + k - top) + 1, part);
          }
        }
      }
      // The separator under the entry's last row, unless that row ends the
      // page or no entry follows.
      if (on_page(last) && last - top < shown - 1 && e + 1 < count) {
        // Lies 8 below the row's base, in the text colour when a position follows and in grey
        // otherwise.
        POINT from{corner.x + kMargin, base_of(last - top) - 8};
        POINT to{right, base_of(last - top) - 8};
        G_LINE_vDraw(pBitmap, s_TovrineInfo.bPosition[e + 1] != FALSE ? colour : kEntrySeparator, &from, &to);
      }
    }
    // Advanced for skipped entries as well, so that row stays an absolute number comparable with
    // top.
    row += rows;
  }
  if (graph) draw_graph(pBitmap, corner, width, s_TovrineInfo.pGraphBitmap);
  G_TRUETYPE_vSetASCIIMode(FALSE);
}

}  // namespace

void T_NAV_INFO_vRender(BITMAP* pBitmap, NAV_INFO_LAYER_WINDOW /*pWindow*/) {
  if (pBitmap == nullptr) return;
  // Held until the function returns, so the flags, texts and bitmaps are read under one guard for
  // the whole draw.
  NavInfoGuard guard;
  // The in-house window takes precedence: while it is active the line window is not drawn, even if
  // that is active too.
  if (s_TovrineInfo.bActive != FALSE) {
    draw_tovrine_window(pBitmap);
    if (s_TovrineInfo.bRetrievingData != FALSE) draw_retrieving(pBitmap, s_TovrineInfo.nLang);
    return;
  }
  if (s_Info.bActive == FALSE) return;
  draw_line_window(pBitmap);
  if (s_Info.bRetrievingData != FALSE) draw_retrieving(pBitmap, s_Info.nLang);
}
