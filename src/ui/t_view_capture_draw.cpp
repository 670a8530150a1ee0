// The capture review's drawing: the two panels, the list of up to three
// thumbnails with arrows and scroll bar, the information panel, the
// progress bar with its icons, the full-screen preview, and the status
// messages. Coordinates are screen pixels with y up; colours are entries of
// the colour table.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "ui/u_dialog.h"
#include "ui/ui_hooks.h"

namespace {

// One picture per slot, drawn in this order by the progress bar. Slots 0 to 6 form the upper row
// and slots 7 and 8 the lower one, so the order here, in T_VIEW_vUpdateProgressIcons and in the
// bar's table of x positions must agree.
const ICON* s_pProgressIcon[PROGRESS_ICON_SLOTS] = {
    &rew_inactive_icon,  &playrev_inactive_icon, &playrewslow_inactive_icon, &pause_inactive_icon, &playslow_inactive_icon,
    &play_inactive_icon, &ffw_inactive_icon,     &rec_inactive_icon,         &stop_inactive_icon};
// Width in pixels of the last progress fill, or -1 when the latest drawing of the view had no bar.
// A stored 0 means a bar was drawn but empty.
std::atomic<S32> s_s32LastFill{-1};

// Takes an index into the colour table, not a colour. Without a table the result is 0, so drawing
// goes on instead of reading through a null pointer.
COLOR c(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }

void box(BITMAP* b, U32 color, S32 x, S32 y, U32 w, U32 h) {
  POINT p{x, y};
  G_BOX_vDraw(b, c(color), &p, w, h);
}
void filled(BITMAP* b, U32 color, S32 x, S32 y, U32 w, U32 h) {
  POINT p{x, y};
  G_BOX_vDrawFilled(b, c(color), &p, w, h);
}
void line_rgb(BITMAP* b, COLOR color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT p0{x0, y0};
  POINT p1{x1, y1};
  G_LINE_vDraw(b, color, &p0, &p1);
}
void line(BITMAP* b, U32 color, S32 x0, S32 y0, S32 x1, S32 y1) { line_rgb(b, c(color), x0, y0, x1, y1); }
void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
  POINT p{x, y};
  G_ICON_vPut(b, i, &p);
}
// Signed on purpose: centring sums such as (200 - iw(i)) / 2 may go below zero for a wide icon,
// and unsigned arithmetic would wrap to a huge offset.
S32 iw(const ICON* i) { return static_cast<S32>(G_ICON_u32GetWidth(i)); }
S32 ih(const ICON* i) { return static_cast<S32>(G_ICON_u32GetHeight(i)); }

// Decides two things that must stay together: which font is used, and whether strings hold two
// bytes per character. A string in one form drawn as the other would come out wrong, so the
// helpers below ask here each time.
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
// Knows sizes 19 and 17; any other size gives the 14 font.
const FONT_DEF* bold(U32 size) {
  if (wide()) return size == 19 ? arialuni_size19_font_def_ptr : size == 17 ? arialuni_size17_font_def_ptr
                                                                            : arialuni_size14_font_def_ptr;
  return size == 19 ? myriad_pro_bold_size19_font_def_ptr : size == 17 ? myriad_pro_bold_size17_font_def_ptr
                                                                       : myriad_pro_bold_size14_font_def_ptr;
}
// Has no 19: a request for it falls to the 14 font, as does any size but 17.
const FONT_DEF* regular(U32 size) {
  if (wide()) return size == 17 ? arialuni_size17_font_def_ptr : arialuni_size14_font_def_ptr;
  return size == 17 ? myriad_pro_size17_font_def_ptr : myriad_pro_size14_font_def_ptr;
}
// The result is already in the current language's form, so it goes to text() and text_width(), not
// to the ascii_ helpers, which would widen it a second time.
const char* phrase(const ARRAY_OF_STRING_PTRS& p) { return p[nCurrentLanguage()]; }

S32 text_width(const FONT_DEF* f, const char* s) {
  return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}
void text(BITMAP* b, U32 color, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT p{x, y};
  G_STRING_vPut(b, c(color), &p, f, reinterpret_cast<const BYTE*>(s));
}
// ASCII texts made here (figures), shown in the current language's form.
void ascii_text(BITMAP* b, U32 color, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  char wideText[160];
  if (!wide()) {
    text(b, color, x, y, f, s);
    return;
  }
  size_t n = 0;
  // Puts a zero byte before each character, so "AB" becomes 00 41 00 42 00 00. The test keeps room
  // for this character and the two-byte end mark: at most 79 characters fit in the 160 bytes, and
  // a longer text is cut.
  for (const char* q = s; *q != '\0' && n + 4 <= sizeof wideText; ++q) {
    wideText[n++] = '\0';
    wideText[n++] = *q;
  }
  wideText[n++] = '\0';
  wideText[n++] = '\0';
  text(b, color, x, y, f, wideText);
}
// Widens and cuts exactly as ascii_text does. The two must stay alike, because right-aligned and
// centred figures are placed by this width and then drawn by that function.
S32 ascii_width(const FONT_DEF* f, const char* s) {
  if (!wide()) return text_width(f, s);
  char wideText[160];
  size_t n = 0;
  for (const char* q = s; *q != '\0' && n + 4 <= sizeof wideText; ++q) {
    wideText[n++] = '\0';
    wideText[n++] = *q;
  }
  wideText[n++] = '\0';
  wideText[n++] = '\0';
  return text_width(f, wideText);
}

// A card's time in milliseconds at the recording's rate can pass what 32 bits hold (a
// large card at a low rate is months): it stays at the largest value, never wraps, and a
// time that is not a number or below zero is none.
template <typename T>
T clamped_ms(double ms) {
  if (!(ms > 0)) return 0;
  constexpr T top = std::numeric_limits<T>::max();
  // The comparison comes before the cast because converting a double that does not fit the integer
  // type is undefined in C++. For U32 the ceiling is 4294967295 ms, a little under 50 days; for
  // S32 it is half that.
  return ms >= static_cast<double>(top) ? top : static_cast<T>(ms);
}

// Minutes are not carried into hours and part seconds are dropped: 3725999 ms is 3725 s and reads
// "62:05".
void minutes_seconds(char* out, size_t size, U32 ms) {
  const U32 s = ms / 1000;
  std::snprintf(out, size, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
}

// Sizes: "%.1fGB" from 1048576 KB, "%.0fMB" from 102400 KB, else "%.1fMB".
void size_text(char* out, size_t size, U32 kb, const char* prefix) {
  // The figure is counted in units of 1024: 1572864 KB gives "1.5GB", 204800 KB gives "200MB" and
  // 51200 KB gives "50.0MB". The prefix is put in front unchanged.
  if (kb >= 1048576u) {
    std::snprintf(out, size, "%s%.1fGB", prefix, static_cast<double>(kb) / 1048576.0);
  } else if (kb >= 102400u) {
    std::snprintf(out, size, "%s%.0fMB", prefix, static_cast<double>(kb) / 1024.0);
  } else {
    std::snprintf(out, size, "%s%.1fMB", prefix, static_cast<double>(kb) / 1024.0);
  }
}

// The array reference accepts only a four-character literal with its terminator, so an id of the
// wrong length does not compile. A failed fetch returns the fallback, whatever was left in v.
U32 fetch_u32(const char (&id)[5], U32 fallback) {
  U32 v = fallback;
  return H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
// True needs both a successful fetch and the entry's own valid flag; callers use *v only then.
bool fetch_valid_s32(const char (&id)[5], S32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}

// ---- Information text ----

struct INFO_ROWS {
  // An empty field and a field holding one space differ: draw_row leaves out the row for the first
  // and prints the label alone for the second. Zero-initialised rows therefore stay off the screen
  // until something fills them.
  char name[60];
  char current[40];
  char average[40];
  char remaining[60];
  char latitude[80];  // position and time texts come in the language's form
  char longitude[80];
  char created[80];
  char date[80];
};

// Written as plain bytes in every language, which is why draw_row tests for it with is_blank
// before treating a value as two-byte text.
void blank(char* s) {
  s[0] = ' ';
  s[1] = '\0';
}

void position_rows(INFO_ROWS* rows, S32 x, S32 y) {
  UI_hooks().U_NAV_vFormatMercatorPosition(x, y, rows->latitude, rows->longitude);
}
// Fills the created and date fields together, so the date line below the rows can rely on the
// created row above it. The blink result is required by the call and not used.
void time_rows(INFO_ROWS* rows, U32 when) {
  BOOLEAN blink = FALSE;
  UI_hooks().T_INFO_vFormatTime(static_cast<time_t>(when), TRUE, TRUE, rows->created, rows->date, &blink);
}

// Counts the set bits among the lowest five: a mask of binary 00101 gives 2. Higher bits are
// ignored.
U32 beams_of(U32 mask) {
  U32 n = 0;
  for (U32 bit = 0; bit < 5; ++bit) n += (mask >> bit) & 1u;
  return n;
}

bool is_blank(const char* v) { return v[0] == ' ' && v[1] == '\0'; }

// One labelled row; `formatted` values already come in the language's form
// (positions, times), the others are figures made here.
void draw_row(BITMAP* b, S32* y, const ARRAY_OF_STRING_PTRS& label, const char* value, bool formatted = false) {
  // In the two-byte form an ASCII character begins with a zero byte, so a zero first byte does not
  // yet mean an empty text; the second byte decides. A skipped row leaves *y alone, and the rows
  // below move up to close the gap.
  if (value[0] == '\0' && !(formatted && wide() && value[1] != '\0')) return;
  char lab[80];
  const char* l = phrase(label);
  const FONT_DEF* fl = regular(14);
  const FONT_DEF* fv = bold(14);
  S32 lw = 0;
  // The label is two-byte text here while the colon is made as ASCII, so they cannot be joined
  // with snprintf and are drawn one after the other. lw covers both, as it does in the other
  // branch.
  if (wide()) {
    text(b, 35, 309, *y, fl, l);
    lw = text_width(fl, l) + ascii_width(fl, ":");
    ascii_text(b, 35, 309 + text_width(fl, l), *y, fl, ":");
  } else {
    std::snprintf(lab, sizeof lab, "%s:", l);
    text(b, 35, 309, *y, fl, lab);
    lw = text_width(fl, lab);
  }
  // A blank value is a single-byte space even when the row is marked as formatted, so it must take
  // the widening path.
  const bool asText = formatted && wide() && !is_blank(value);
  // Values are aligned on the right: each one ends at x 758, whatever its width.
  const S32 vw = asText ? text_width(fv, value) : ascii_width(fv, value);
  if (asText) {
    text(b, 241, 758 - vw, *y, fv, value);
  } else {
    ascii_text(b, 241, 758 - vw, *y, fv, value);
  }
  // A rule joins label and value with a gap of 10 pixels at each end. With a label 60 wide and a
  // value 50 wide it runs from 379 to 698.
  if (!is_blank(value)) line(b, 236, 309 + lw + 10, *y, 758 - vw - 10, *y);
  *y -= 25;
}

}  // namespace

// ---- Pieces ----

void T_VIEW_vDrawBoldFilledBox(BITMAP* pDest, COLOR color, COLOR colorFill, POINT* pAnchor, U32 u32Width,
                               U32 u32Height, U32 u32LineWidth) {
  // Draws the border as nested one-pixel outlines, each one pixel further in, then fills what is
  // left. A box of 206 by 126 with a line width of 3 gets outlines 206, 204 and 202 wide and a
  // fill of 200 by 120.
  for (U32 i = 0; i < u32LineWidth; ++i) {
    // The sizes are unsigned, so the subtraction below would wrap for a box smaller than its own
    // border.
    if (u32Width < 2 * i || u32Height < 2 * i) break;
    POINT p{pAnchor->x + static_cast<S32>(i), pAnchor->y + static_cast<S32>(i)};
    G_BOX_vDraw(pDest, color, &p, u32Width - 2 * i, u32Height - 2 * i);
  }
  // Nothing remains inside the border, and the subtraction for the fill would give zero or wrap.
  if (u32Width <= 2 * u32LineWidth || u32Height <= 2 * u32LineWidth) return;
  POINT f{pAnchor->x + static_cast<S32>(u32LineWidth), pAnchor->y + static_cast<S32>(u32LineWidth)};
  G_BOX_vDrawFilled(pDest, colorFill, &f, u32Width - 2 * u32LineWidth, u32Height - 2 * u32LineWidth);
}

// Mode 2 draws only a three-pixel frame along the screen edge and leaves the picture inside it
// untouched. Any other mode paints both panels and the title strip over everything, so it has to
// come before the content.
void T_VIEW_vDrawSnapshotRecordingBackground(BITMAP* b, U8 u8Mode) {
  if (u8Mode == 2) {
    box(b, 241, 0, 0, 800, 480);
    box(b, 241, 1, 1, 798, 478);
    box(b, 241, 2, 2, 796, 476);
    return;
  }
  const S32 H = b->pixels_high_full_screen;
  box(b, 32, 0, 0, 271, 480);
  filled(b, 237, 1, 1, 269, 478);
  line(b, 236, 1, 478, 269, 478);
  line(b, 236, 1, 478, 1, 1);
  line(b, 239, 2, 1, 269, 1);
  line(b, 239, 270, 1, 270, 478);
  filled(b, 239, 1, 1, 6, 477);
  box(b, 32, 270, 0, 530, 480);
  filled(b, 237, 271, 1, 528, 478);
  line(b, 32, 270, 1, 270, 478);
  line(b, 236, 271, 478, 798, 478);
  line(b, 236, 271, 478, 271, 2);
  // The title strip hangs from the full screen height, while the other lines use fixed values. At
  // a height of 480 it starts at y 440, just above the right-hand line that ends at 438.
  filled(b, 238, 272, H - 40, 526, 38);
  line(b, 239, 272, H - 40, 798, H - 40);
  line(b, 32, 271, H - 41, 800, H - 41);
  const FONT_DEF* f = bold(19);
  const char* title = phrase(ScreenCapture_View);
  text(b, 35, 271 + (528 - text_width(f, title)) / 2, 452, f, title);
  line(b, 239, 798, H - 3, 798, H - 40);
  line(b, 239, 272, 1, 798, 1);
  line(b, 239, 798, 1, 798, 438);
}

void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap) { T_VIEW_vDrawSnapshotRecordingBackground(pBitmap, 2); }

// Draws one entry in its place in the list. The wrong-size flag is tested before the type, so the
// recording or snapshot data of such an entry is not touched. Only the entry in the top place gets
// the arrows, which is why the neighbours' types matter for that call alone.
void T_VIEW_vDrawThumbNail(BITMAP* b, THUMBNAIL_TYPE eType, THUMBNAIL_HEADER_TYPE* e, THUMBNAIL_LOCATION eLocation,
                           THUMBNAIL_TYPE eThumbnailPrev, THUMBNAIL_TYPE eThumbnailNext) {
  // Lower edges of the three places, indexed directly by eLocation, so its values must run 0, 1, 2
  // from top to bottom.
  static constexpr S32 kY0[3] = {324, 156, 12};
  const S32 x0 = 35;
  const S32 y0 = kY0[eLocation];
  const bool top = eLocation == THUMBNAIL_LOCATION_TOP;
  const U32 outline = top ? 241 : 131;
  POINT anchor{x0, y0};
  if (eType != THUMBNAIL_NONE && e->bWrongSizeThumbnail != FALSE) {
    // An entry the card task could not take (a snapshot of another size, a
    // recording whose header is damaged): the picture of a bad screen.
    if (top) T_VIEW_vDrawBoldFilledBox(b, c(241), c(238), &anchor, 206, 126, 3);
    icon(b, &improper_screen_icon, x0 + 3 + (200 - iw(&improper_screen_icon)) / 2,
         y0 + 3 + (120 - ih(&improper_screen_icon)) / 2);
  } else if (eType == THUMBNAIL_RECORDING_TYPE) {
    if (top) T_VIEW_vDrawBoldFilledBox(b, c(241), c(238), &anchor, 206, 126, 3);
    icon(b, &recording_thumbnail_icon, x0 + 3 + (200 - iw(&recording_thumbnail_icon)) / 2, y0 + 34);
    const char* wpt = e->recording->acWaypointName;
    if (wpt[0] != '\0') {
      char name[12] = {};
      // Keeps at most 11 characters and stops at a dot, so "ABC.DEF" shows as "ABC". The
      // zero-filled array supplies the terminator.
      for (U32 i = 0; i < 11 && wpt[i] != '\0' && wpt[i] != '.'; ++i) name[i] = wpt[i];
      const FONT_DEF* f = bold(14);
      ascii_text(b, 241, x0 + 103 - ascii_width(f, name) / 2, y0 + 17, f, name);
    }
  } else if (eType == THUMBNAIL_IMAGE_TYPE) {
    // Straight into the page: stored row i at screen row y0 + 3 + i.
    auto* page = reinterpret_cast<COLOR*>(b->pBuffer);
    // Counted in pixels, not bytes, because page is a pointer to COLOR.
    const S32 stride = static_cast<S32>(b->__u32PixelWidthOfBuffer);
    const S32 fullHigh = b->pixels_high_full_screen;
    for (S32 i = 0; i < static_cast<S32>(THUMBNAIL_HEIGHT); ++i) {
      // Turns y-up coordinates into a memory row counted from the top. With a screen height of 480
      // and the top place at 324, stored row 0 goes to 479 - 327 = 152, and later rows go to
      // smaller numbers, which is upwards on the screen.
      const S32 row = fullHigh - 1 - (y0 + 3 + i);
      // The page buffer may hold fewer rows than the full screen, and memcpy does no clipping of
      // its own, so rows outside the buffer are left out here.
      if (row < 0 || row >= static_cast<S32>(b->__u32PixelHeightOfBuffer)) continue;
      std::memcpy(page + row * stride + x0 + 3, &e->snapshot->ImageData[i * THUMBNAIL_WIDTH],
                  THUMBNAIL_WIDTH * sizeof(COLOR));
    }
    box(b, outline, x0, y0, 206, 126);
    box(b, outline, x0 + 1, y0 + 1, 204, 124);
    box(b, outline, x0 + 2, y0 + 2, 202, 122);
  }
  if (!top) return;
  const CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
  const THUMBNAIL_SCROLL_STATE scroll = r.pScroll->eScrollState;
  const U32 count = UI_hooks().T_MMC_u32ThumbNailsInList();
  // Positions count from 1. The arrow shows when there is an entry before this one, and also at
  // the first position; the down arrow does the same at the last position, which equals the count.
  if (eThumbnailPrev != THUMBNAIL_NONE || r.pScroll->u32TopThumbNailPosition == 1) {
    const ICON* up = scroll == THUMBNAIL_SCROLL_UP ? &arrow_up_highlight_icon : &arrow_up_icon;
    icon(b, up, x0 + (200 - iw(up)) / 2 + 3, y0 + 130);
  }
  if (eThumbnailNext != THUMBNAIL_NONE || r.pScroll->u32TopThumbNailPosition == count) {
    const ICON* down = scroll == THUMBNAIL_SCROLL_DOWN ? &arrow_down_highlight_icon : &arrow_down_icon;
    icon(b, down, x0 + (200 - iw(down)) / 2 + 3, y0 - ih(down) - 7);
  }
  if (e->bWrongSizeThumbnail == FALSE) {
    const ICON* right = scroll == THUMBNAIL_SCROLL_RIGHT ? &arrow_right_highlight_icon : &arrow_right_icon;
    icon(b, right, x0 + 207, y0 + (120 - ih(right)) / 2);
  }
}

void T_VIEW_vDrawScrollBar(BITMAP* b) {
  const CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
  const U32 n = UI_hooks().T_MMC_u32ThumbNailsInList();
  // A highlighted arrow lasts for one drawing. pScroll points at the shared scroll state, so
  // clearing it here affects the next pass; the top thumbnail reads the state for its arrows and
  // must be drawn before this.
  r.pScroll->eScrollState = THUMBNAIL_SCROLL_NONE;
  // A card that left between the list set-up and here leaves no captures:
  // no bar (the position arithmetic divides by the count).
  if (n == 0 || r.pScroll->nThumbNailsDisplayed == 0) return;
  // Finds the list position of the lowest entry on show. With fewer than three displayed, the
  // bottom place is not in use, so the middle or top one supplies it.
  U32 bottom = r.pScroll->u32BottomThumbNailPosition;
  if (r.pScroll->nThumbNailsDisplayed == 1) bottom = r.pScroll->u32TopThumbNailPosition;
  if (r.pScroll->nThumbNailsDisplayed == 2) bottom = r.pScroll->u32MiddleThumbNailPosition;
  S32 h = 477;
  // The length is the share of the list that three entries make, in whole percent of 477 pixels.
  // Ten entries give 30 percent, or 143 pixels. Above 100 entries the percentage falls to 2 or
  // less and the bar stays at 10 pixels so that it can still be seen.
  if (n >= 3) h = 300 / n > 2 ? static_cast<S32>((300 / n) * 477 / 100) : 10;
  // The bar's lower edge drops as the lowest shown position grows. Position 5 of 10 gives 50
  // percent, 238 pixels, so y is 240; at the last position y is 1, the foot of the panel.
  const S32 y = 478 - static_cast<S32>((bottom * 100 / n) * 477 / 100);
  box(b, 240, 1, y, 6, static_cast<U32>(h));
  filled(b, 241, 2, y + 1, 4, static_cast<U32>(h > 2 ? h - 2 : 0));
  line(b, 242, 2, y, 6, y);
  line(b, 242, 6, y, 6, y + h - 2);
}

// Fills the whole panel, so it must be drawn before the text and the progress bar that lie on it.
void T_VIEW_vDrawImageInfoBox(BITMAP* b) {
  box(b, 239, 300, 11, 474, 420);
  box(b, 239, 301, 12, 472, 418);
  filled(b, 238, 302, 13, 472, 416);
  line(b, 236, 301, 11, 773, 11);
  line(b, 236, 302, 12, 773, 12);
  line(b, 236, 773, 12, 773, 430);
  line(b, 236, 772, 12, 772, 429);
}

// Gathers all values into rows first, then draws them in a fixed order. While recording or playing
// back, the values come from the database and eType is ignored; otherwise they come from the top
// entry's stored header. The live branches also update the shared capture figures, some of which
// the progress bar reads afterwards.
void T_VIEW_vDrawImageInfoText(BITMAP* b, THUMBNAIL_TYPE eType) {
  INFO_ROWS rows{};
  const SR_VIEW_STATE state = T_VIEW_eGetSRViewState();
  const CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
  const THUMBNAIL_HEADER_TYPE* e = r.pTop;
  CAPTURE_FIGURES* fig = T_VIEW_psCaptureFigures();
  if (state == SR_VIEW_RECORDING || state == SR_VIEW_PLAYBACK) {
    const U32 crcp = fetch_u32("CRCP", 0);
    const U32 crav = fetch_u32("CRAV", 0);
    std::snprintf(rows.current, sizeof rows.current, "%u mS", static_cast<unsigned>(crcp));
    std::snprintf(rows.average, sizeof rows.average, "%u mS", static_cast<unsigned>(crav));
    fig->u32TimeFromStartMs = fetch_u32("CRTS", 0);
    fig->u32SizeFromStartKB = fetch_u32("CRBS", 0) / 1024;
    S32 lat = 0;
    S32 lon = 0;
    // Longitude is the x and latitude the y of the position. If either is not valid both fields
    // stay empty and their rows are left out.
    if (fetch_valid_s32("ILAT", &lat) && fetch_valid_s32("ILON", &lon)) position_rows(&rows, lon, lat);
    if (state == SR_VIEW_PLAYBACK) {
      const U32 mode = fetch_u32("CPSP", PLAYBACK_MODE_FORWARD);
      const U32 total = e->eType == THUMBNAIL_RECORDING_TYPE ? e->recording->u32TotalTimeMs : 0;
      fig->u32TotalFileTimeMs = total;
      const U32 elapsed = fig->u32TimeFromStartMs;
      // Running backwards, what remains is the way back to the start, so the elapsed time itself
      // is shown. At 15 s into a 60 s recording, forward play shows "0:45" and reverse "0:15". The
      // range test depends on the numeric order of the playback modes.
      const bool backwards = (mode >= 2 && mode <= 5) || mode == PLAYBACK_MODE_END_FILL;
      // An elapsed time beyond the total gives 0, as the unsigned difference would wrap.
      const U32 remaining = backwards ? elapsed : (total > elapsed ? total - elapsed : 0);
      fig->s32RemainingTimeMs = static_cast<S32>(remaining);
      minutes_seconds(rows.remaining, sizeof rows.remaining, remaining);
      if (e->eType == THUMBNAIL_RECORDING_TYPE) {
        std::snprintf(rows.name, sizeof rows.name, "%.11s", e->recording->acWaypointName);
      }
      time_rows(&rows, fetch_u32("IDTM", 0));
    } else {
      // Without this figure there is no rate to divide by: the remaining row stays empty and the
      // card time keeps its earlier value.
      const U32 crpb = fetch_u32("CRPB", 0);
      if (crpb != 0) {
        // Milliseconds of recording that fill one KB. With crav 50 and crpb 2048 it is 25 ms per
        // KB, so 102400 KB left would last 2560 s and the row reads "42:40-100MB". Working in
        // double keeps the products from overflowing 32 bits before they are clamped.
        const double msPerKB = static_cast<double>(crav) * 1024.0 / crpb;
        fig->u32TotalCardTimeMs = clamped_ms<U32>(msPerKB * fig->u32TotalCardSizeKB);
        // The available size has to be compared before subtracting, since both are unsigned; once
        // the recording has used it up the rest is 0.
        const U32 left = fig->u32AvailCardSizeKB > fig->u32SizeFromStartKB
                             ? fig->u32AvailCardSizeKB - fig->u32SizeFromStartKB
                             : 0;
        fig->s32RemainingTimeMs = clamped_ms<S32>(msPerKB * left);
        fig->u32RemainingSizeKB = left;
        char t[24];
        minutes_seconds(t, sizeof t, static_cast<U32>(fig->s32RemainingTimeMs));
        char s[24];
        // The dash is a separator between time and size, which share one row; it is not a minus
        // sign.
        size_text(s, sizeof s, left, "-");
        std::snprintf(rows.remaining, sizeof rows.remaining, "%s%s", t, s);
      }
      std::snprintf(rows.name, sizeof rows.name, "%s", fig->sRecordFilename);
      time_rows(&rows, fig->u32RecordStartDateTime + fig->u32TimeFromStartMs / 1000);
    }
  } else if (eType == THUMBNAIL_IMAGE_TYPE) {
    const THUMBNAIL_DATA_FILE* t = e->snapshot;
    // The precision limits how much is read as well as printed, so a name that fills its 12
    // characters without a terminator is still handled.
    std::snprintf(rows.name, sizeof rows.name, "%.12s", t->Image_Waypoint.acName);
    if (t->WaypointValid != FALSE) {
      position_rows(&rows, t->Image_Waypoint.s32X, t->Image_Waypoint.s32Y);
      time_rows(&rows, t->Image_Waypoint.u32DateTime);
    } else {
      // A snapshot without a waypoint keeps these labels with no value beside them. A recording
      // without one, further down, leaves the fields empty, so its rows disappear.
      blank(rows.latitude);
      blank(rows.longitude);
      blank(rows.created);
      blank(rows.date);
    }
  } else if (eType == THUMBNAIL_RECORDING_TYPE && e->bWrongSizeThumbnail == FALSE) {
    const SONAR_RECORD_THUMB_HEADER* h = e->recording;
    std::snprintf(rows.current, sizeof rows.current, "%u mS", static_cast<unsigned>(h->u32FirstPingPeriodMs));
    // Average time between pings of one beam: total time times the number of beams, divided by all
    // pings. 60000 ms with 3 beams and 3600 pings gives 50 ms. The product is formed in 64 bits,
    // and a recording with no pings falls back to the first period.
    const U32 avg = h->u32NumberOfPings != 0
                        ? static_cast<U32>(static_cast<U64>(h->u32TotalTimeMs) * beams_of(h->u32BeamMask) /
                                           h->u32NumberOfPings)
                        : h->u32FirstPingPeriodMs;
    std::snprintf(rows.average, sizeof rows.average, "%u mS", static_cast<unsigned>(avg));
    char t[24];
    minutes_seconds(t, sizeof t, h->u32TotalTimeMs);
    // Pings times bytes can pass 32 bits, so the size is worked out in 64 and held at the largest
    // U32 before it is formatted.
    const U64 kb = static_cast<U64>(h->u32NumberOfPings) * h->u32PingSizeBytes / 1024u;
    char s[24];
    size_text(s, sizeof s, static_cast<U32>(kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : kb), "-");
    std::snprintf(rows.remaining, sizeof rows.remaining, "%s%s", t, s);
    std::snprintf(rows.name, sizeof rows.name, "%.11s", h->acWaypointName);
    if (h->bWaypointValid != FALSE) {
      position_rows(&rows, h->s32WaypointX, h->s32WaypointY);
      time_rows(&rows, h->u32WaypointDateTime);
    }
  }
  S32 y = 408;
  draw_row(b, &y, CR_Name, rows.name);
  draw_row(b, &y, CR_Current_Ping, rows.current);
  draw_row(b, &y, CR_Average_Ping, rows.average);
  draw_row(b, &y, CR_Remaining, rows.remaining);
  draw_row(b, &y, CR_Latitude, rows.latitude, true);
  draw_row(b, &y, CR_Longitude, rows.longitude, true);
  draw_row(b, &y, CR_Created, rows.created, true);
  // The date has no label and stands under the created time. y has already moved down 25 for the
  // next row, so adding 25 and taking 20 puts the date 20 pixels below that row. The test for
  // empty text looks at the second byte for the same reason as in draw_row.
  if (rows.date[0] != '\0' || (wide() && rows.date[1] != '\0')) {
    const FONT_DEF* f = bold(14);
    if (wide() && !is_blank(rows.date)) {
      text(b, 241, 758 - text_width(f, rows.date), y + 25 - 20, f, rows.date);
    } else {
      ascii_text(b, 241, 758 - ascii_width(f, rows.date), y + 25 - 20, f, rows.date);
    }
  }
}

// Has two readings: while recording or playing back the bar shows progress with a slider and time,
// otherwise it shows how much of the card is used. The two size arguments count only for an entry
// that is not a recording; live drawing passes zeros for them.
void T_VIEW_vDrawProgressBar(BITMAP* b, THUMBNAIL_TYPE eType, U32 u32CardSizeKB, U32 u32CardAvailableKB) {
  const S32 x = 331;
  const S32 y = 135;
  POINT a{x, y};
  G_BOX_vDrawRoundedFilled(b, c(32), &a, 405, 68, 3);
  line(b, 239, x + 2, y + 67, x + 402, y + 67);
  line(b, 239, x + 1, y + 66, x + 403, y + 66);
  line(b, 239, x + 1, y + 66, x + 1, y + 2);
  line(b, 239, x, y + 65, x, y + 2);
  line(b, 237, x + 1, y + 1, x + 403, y + 1);
  line(b, 237, x + 2, y, x + 402, y);
  line(b, 237, x + 403, y + 1, x + 403, y + 65);
  line(b, 237, x + 404, y + 2, x + 404, y + 65);
  box(b, 35, x + 2, y - 8, 2, 8);
  box(b, 35, x + 401, y - 8, 2, 8);

  const SR_VIEW_STATE state = T_VIEW_eGetSRViewState();
  const bool live = state == SR_VIEW_RECORDING || state == SR_VIEW_PLAYBACK;
  const CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
  const CAPTURE_FIGURES* fig = T_VIEW_psCaptureFigures();
  char endText[32] = "";
  char currentText[32] = "";
  bool haveEndTime = false;
  // Share from 0 to 1, with a meaning that depends on the branch: progress while live, but the
  // free part of the card when idle. The fill width below turns the idle value round.
  double f = 0.0;
  if (state == SR_VIEW_PLAYBACK) {
    const U32 total = r.pTop->eType == THUMBNAIL_RECORDING_TYPE ? r.pTop->recording->u32TotalTimeMs : 0;
    const U32 elapsed = fetch_u32("CRTS", 0);
    minutes_seconds(endText, sizeof endText, total);
    minutes_seconds(currentText, sizeof currentText, elapsed);
    haveEndTime = true;
    f = total != 0 ? static_cast<double>(elapsed) / total : 0.0;
  } else if (state == SR_VIEW_RECORDING) {
    minutes_seconds(endText, sizeof endText, fig->u32TotalCardTimeMs);
    minutes_seconds(currentText, sizeof currentText, fetch_u32("CRTS", 0));
    haveEndTime = true;
    // Recording progress is measured by size written against card size, although the labels at the
    // ends are times. The card time used for the end label was set by T_VIEW_vDrawImageInfoText,
    // which therefore runs first.
    f = fig->u32TotalCardSizeKB != 0 ? static_cast<double>(fetch_u32("CRBS", 0) / 1024) / fig->u32TotalCardSizeKB
                                     : 0.0;
  } else if (eType == THUMBNAIL_RECORDING_TYPE) {
    minutes_seconds(endText, sizeof endText, r.pTop->recording->u32TotalTimeMs);
    haveEndTime = true;
    // Together with the reversed idle formula this draws a stored recording as a full bar.
    f = 0.0;
  } else {
    size_text(endText, sizeof endText, u32CardSizeKB, "");
    // An unknown card size counts as all free, which leaves the bar empty and avoids dividing by
    // zero.
    f = u32CardSizeKB != 0 ? static_cast<double>(u32CardAvailableKB) / u32CardSizeKB : 1.0;
  }
  // Elapsed time may exceed the stored total, and the free size the card size; without the limits
  // the fill would run outside its frame or become negative.
  if (f < 0.0) f = 0.0;
  if (f > 1.0) f = 1.0;
  // A live share of 0.5 fills 201 pixels. An idle card with a quarter free has 0.75 of 401 filled,
  // which is 300 pixels.
  const S32 W = live ? static_cast<S32>(f * 403) : static_cast<S32>((1.0 - f) * 401);
  s_s32LastFill.store(W);
  if (W > 0) {
    filled(b, 241, x + 2, y + 2, static_cast<U32>(W), 64);
    // Shades the top six rows of the fill, from y + 65 downwards. These are finished colours, not
    // table entries, so they go through line_rgb; line() would use them as indexes.
    static constexpr COLOR kTop[6] = {0x51C1, 0x6A82, 0x8B42, 0xB403, 0xD4C3, 0xED44};
    for (S32 i = 0; i < 6; ++i) line_rgb(b, kTop[i], x + 2, y + 65 - i, x + 1 + W, y + 65 - i);
  }
  if (live) {
    // Rounded to the nearest pixel, while the fill width is cut off: at half way the slider moves
    // 202 pixels and the fill is 201 wide.
    const S32 sx = x - 1 + static_cast<S32>(std::lround(f * 403));
    icon(b, &slider_icon, sx, y + 2);
    if (currentText[0] != '\0') {
      const FONT_DEF* fb = bold(17);
      ascii_text(b, 241, sx - ascii_width(fb, currentText) / 2, y + 2 + ih(&slider_icon) + 3, fb, currentText);
    }
  }
  const FONT_DEF* fr = regular(17);
  if (haveEndTime) {
    ascii_text(b, 35, x + 2, y - 29, fr, "0:00");
  } else {
    ascii_text(b, 35, x + 2, y - 29, fr, "0");
  }
  ascii_text(b, 35, x + 401 - ascii_width(fr, endText), y - 29, fr, endText);
  if (eType == THUMBNAIL_RECORDING_TYPE || live) {
    // Positions by slot: the first seven stand in the row at y 70, the last two, record and stop,
    // centred beneath them at y 29.
    static constexpr S32 kX[PROGRESS_ICON_SLOTS] = {328, 399, 453, 518, 572, 637, 685, 491, 545};
    for (U32 i = 0; i < PROGRESS_ICON_SLOTS; ++i) icon(b, s_pProgressIcon[i], kX[i], i < 7 ? 70 : 29);
  }
}

// Puts every slot back to inactive before marking the current mode, so an active or unavailable
// picture from the previous mode cannot remain. A mode without a case leaves all nine inactive.
void T_VIEW_vUpdateProgressIcons(PLAYBACK_MODE_TYPE eMode) {
  s_pProgressIcon[0] = &rew_inactive_icon;
  s_pProgressIcon[1] = &playrev_inactive_icon;
  s_pProgressIcon[2] = &playrewslow_inactive_icon;
  s_pProgressIcon[3] = &pause_inactive_icon;
  s_pProgressIcon[4] = &playslow_inactive_icon;
  s_pProgressIcon[5] = &play_inactive_icon;
  s_pProgressIcon[6] = &ffw_inactive_icon;
  s_pProgressIcon[7] = &rec_inactive_icon;
  s_pProgressIcon[8] = &stop_inactive_icon;
  switch (eMode) {
    case PLAYBACK_MODE_4XREVERSE: s_pProgressIcon[0] = &rew2_active_icon; break;
    case PLAYBACK_MODE_2XREVERSE: s_pProgressIcon[0] = &rew1_active_icon; break;
    case PLAYBACK_MODE_REVERSE: s_pProgressIcon[1] = &playrev_active_icon; break;
    case PLAYBACK_MODE_REVERSE_SLOW: s_pProgressIcon[2] = &playrewslow_active_icon; break;
    case PLAYBACK_MODE_PAUSED:
    case PLAYBACK_MODE_END_FILL: s_pProgressIcon[3] = &pause_active_icon; break;
    case PLAYBACK_MODE_FORWARD_SLOW: s_pProgressIcon[4] = &playslow_active_icon; break;
    case PLAYBACK_MODE_FORWARD: s_pProgressIcon[5] = &play_active_icon; break;
    case PLAYBACK_MODE_2XFORWARD: s_pProgressIcon[6] = &ffw1_active_icon; break;
    case PLAYBACK_MODE_4XFORWARD: s_pProgressIcon[6] = &ffw2_active_icon; break;
    case PLAYBACK_MODE_STOP: s_pProgressIcon[8] = &stop_active_icon; break;
    case PLAYBACK_MODE_RECORD: s_pProgressIcon[7] = &rec_active_icon; break;
    case PLAYBACK_MODE_PAUSED_BEGIN:
      s_pProgressIcon[3] = &pause_active_icon;
      // Paused at the beginning, the three reverse slots are marked unavailable; paused at the
      // end, the same is done to the three forward slots, 4 to 6.
      s_pProgressIcon[0] = &rew_notavail_icon;
      s_pProgressIcon[1] = &playrev_notavail_icon;
      s_pProgressIcon[2] = &playrewslow_notavail_icon;
      break;
    case PLAYBACK_MODE_PAUSED_END:
      s_pProgressIcon[3] = &pause_active_icon;
      s_pProgressIcon[4] = &playslow_notavail_icon;
      s_pProgressIcon[5] = &play_notavail_icon;
      s_pProgressIcon[6] = &ffw_notavail_icon;
      break;
    default:
      break;
  }
}

// Returns null for a slot past the end, so callers can ask for any number.
const ICON* T_VIEW_pProgressIcon(U32 u32Slot) { return u32Slot < PROGRESS_ICON_SLOTS ? s_pProgressIcon[u32Slot] : nullptr; }

S32 T_VIEW_s32LastProgressFill() { return s_s32LastFill.load(); }

// ---- The view ----

void T_VIEW_vDrawCaptureReviewView(BITMAP* b, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  const SR_VIEW_STATE state = T_VIEW_eGetSRViewState();
  // Cleared on each pass, so the paths that draw no bar, the full-screen preview and the empty
  // list, report -1 and not the width of an earlier drawing.
  s_s32LastFill.store(-1);
  if (state == SR_VIEW_FULLIMAGE) {
    CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
    // The full picture needs both a snapshot on top and a loaded file image; if either is absent,
    // the plain panels stand in for it.
    if (r.pTop->eType == THUMBNAIL_IMAGE_TYPE && r.pFileImage != nullptr) {
      G_BMP_vCopyRegion(r.pFileImage, b, 0, 0, static_cast<U32>(SCREEN_PIXELS_WIDE));
    } else {
      T_VIEW_vDrawSnapshotRecordingBackground(b, 0);
    }
    // Drawn after the picture because the frame lies on top of its outer pixels.
    T_VIEW_vDrawSnapshotPreviewBorder(b);
    const THUMBNAIL_SCROLL_STATE s = r.pScroll->eScrollState;
    const ICON* up = s == THUMBNAIL_SCROLL_UP ? &arrow_up_highlight_icon : &arrow_up_icon;
    const ICON* down = s == THUMBNAIL_SCROLL_DOWN ? &arrow_down_highlight_icon : &arrow_down_icon;
    const ICON* left = s == THUMBNAIL_SCROLL_LEFT ? &arrow_left_highlight_icon : &arrow_left_icon;
    icon(b, up, 400 - iw(up) / 2, 473 - ih(up));
    icon(b, down, 400 - iw(down) / 2, 7);
    icon(b, left, iw(&Zoom_out_icon) + 9, 240 - ih(left) / 2);
    // This path returns without drawing the scroll bar, which otherwise clears the state, so the
    // highlight has to be ended here.
    r.pScroll->eScrollState = THUMBNAIL_SCROLL_NONE;
    return;
  }
  T_VIEW_vDrawSnapshotRecordingBackground(b, 0);
  if (state == SR_VIEW_RECORDING || state == SR_VIEW_PLAYBACK) {
    T_VIEW_vDrawImageInfoBox(b);
    // Comes before the progress bar, which uses the card time this call works out while recording.
    T_VIEW_vDrawImageInfoText(b, THUMBNAIL_RECORDING_TYPE);
    T_VIEW_vDrawProgressBar(b, THUMBNAIL_RECORDING_TYPE, 0, 0);
    icon(b, &recording_thumbnail_icon, 38 + (200 - iw(&recording_thumbnail_icon)) / 2,
         324 + (120 - ih(&recording_thumbnail_icon)) / 2);
    return;
  }
  // Sets up the list before the view is read: the copy taken on the next line has to describe the
  // entries that are about to be drawn.
  T_VIEW_vCaptureListSetup();
  CAPTURE_REVIEW_VIEW r = T_VIEW_sCaptureReview();
  if (r.pTop->eType == THUMBNAIL_NONE) {
    box(b, 241, 35, 324, 206, 126);
    box(b, 241, 36, 325, 204, 124);
    box(b, 241, 37, 326, 202, 122);
    filled(b, 238, 38, 327, 200, 120);
    icon(b, &improper_screen_icon, 38 + (200 - iw(&improper_screen_icon)) / 2, 357);
    const FONT_DEF* f = bold(14);
    const char* none = phrase(No_Images_Found);
    text(b, 241, 35 + (200 - text_width(f, none)) / 2, 341, f, none);
  } else {
    const THUMBNAIL_TYPE top = static_cast<THUMBNAIL_TYPE>(r.pTop->eType);
    const THUMBNAIL_TYPE next = static_cast<THUMBNAIL_TYPE>(r.pMiddle->eType);
    // The list is drawn from the top entry down, each call receiving its upper neighbour's type.
    // The scroll bar follows last, since it clears the highlight that this call still needs for
    // the arrows.
    T_VIEW_vDrawThumbNail(b, top, r.pTop, THUMBNAIL_LOCATION_TOP, r.ePrevious, next);
    T_VIEW_vDrawImageInfoBox(b);
    T_VIEW_vDrawImageInfoText(b, top);
    T_VIEW_vDrawProgressBar(b, top, r.pTop->u32CardSizeKB, r.pTop->u32CardAvailableKB);
    if (r.pMiddle->eType != THUMBNAIL_NONE)
      T_VIEW_vDrawThumbNail(b, next, r.pMiddle, THUMBNAIL_LOCATION_MIDDLE, top, THUMBNAIL_NONE);
    if (r.pBottom->eType != THUMBNAIL_NONE)
      T_VIEW_vDrawThumbNail(b, static_cast<THUMBNAIL_TYPE>(r.pBottom->eType), r.pBottom, THUMBNAIL_LOCATION_BOTTOM,
                            next, THUMBNAIL_NONE);
    T_VIEW_vDrawScrollBar(b);
  }
  // Waits until drawing is done, because the thumbnails and texts above read the entries through
  // the pointers in r. The view is then read again, so that the test below sees the list as the
  // deletions left it.
  T_VIEW_vCaptureDeferredDeletions();
  r = T_VIEW_sCaptureReview();
  // The dialog needs all three signs of an empty list, so an empty top place alone, or entries
  // still counted on the card, does not bring it up.
  if (r.bAllDeleted != FALSE && r.pTop->eType == THUMBNAIL_NONE && UI_hooks().T_MMC_u32ThumbNailsInList() == 0) {
    const FONT_DEF* f = wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    U_DIALOG_vDrawDialog(b, phrase(No_Images_Found), f, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  }
}

// ---- Status messages (layer 345) ----

namespace {
// The list member of the current view (the view task's own list, read in
// its thread), or null.
const LAYER_ITEM* current_member() {
  const LAYER_ID current = T_VIEW_eCurrentLayer();
  // A layer can match without being the one in use, so the display-mode flag must be set too. The
  // first member that meets both is taken.
  for (const LAYER_ITEM* m = T_VIEW_pHead(); m != nullptr; m = m->next) {
    if (m->layer == current && m->bCurrentDisplayMode != FALSE) return m;
  }
  return nullptr;
}

// The text of the mode's note for the current view, or null when the
// state or the view has none.
const char* mode_message() {
  const LAYER_ITEM* member = current_member();
  if (member == nullptr) return nullptr;
  const U32 state = fetch_u32("CCST", 0);
  const ARRAY_OF_STRING_PTRS* t = nullptr;
  if (state == STATE_POINT_OF_SALE) {
    t = member->pPOSString;
  } else if (state == STATE_PLAYBACK) {
    const U32 mode = fetch_u32("CPSP", PLAYBACK_MODE_FORWARD);
    // The three paused modes share one note in every view; the other playback modes use the view's
    // own text, which may be null and then means no message.
    if (mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN || mode == PLAYBACK_MODE_PAUSED_END) {
      t = &CR_Playback_Paused;
    } else {
      t = member->pPlaybackString;
    }
  } else if (state == STATE_SIMULATION) {
    t = member->pSimString;
  }
  return t != nullptr ? (*t)[nCurrentLanguage()] : nullptr;
}

// The store demo's own screens go without the message.
bool demo_screen() {
  // Starts as FALSE, so a fetch that leaves it untouched counts as not being a demo screen.
  BOOLEAN cdsm = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("CDSM"), &cdsm, nullptr, nullptr);
  return cdsm != FALSE;
}

// Height of the message that belongs to the present status, or 0 when there is no text. It picks
// the text by the same helpers as the two drawing functions below, so a change to what they show
// has to be made here as well.
U32 status_message_height() {
  const char* text = nullptr;
  switch (T_VIEW_eStatusMessage()) {
    case STATUS_MESSAGE_MODE:
      if (!demo_screen()) text = mode_message();
      break;
    case STATUS_MESSAGE_RECORDING:
      if (current_member() != nullptr) text = CR_Recording[nCurrentLanguage()];
      break;
    default:
      break;
  }
  return text != nullptr ? U_DIALOG_u32NotificationHeight(text) : 0;
}
}  // namespace

// The space taken at the foot of the screen: the navigation bar plus the status message, which
// adds nothing when it has no text.
U32 T_VIEW_u32BottomBarsHeight() { return UI_hooks().T_INFO_u32NavigationBarHeight() + status_message_height(); }

void T_VIEW_vDrawSimMessage(BITMAP* b, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  // The demo test comes first here and in status_message_height, so those screens neither show the
  // note nor have height counted for it.
  if (demo_screen() || T_VIEW_sCaptureReview().bDisplaySimMessage == FALSE) return;
  const char* text = mode_message();
  if (text == nullptr) return;
  U_DIALOG_vDrawDialogGenericNotification(b, text);
}

void T_VIEW_vDrawRecordingMessage(BITMAP* b, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  if (T_VIEW_sCaptureReview().bDisplaySimMessage == FALSE) return;
  // The recording text is the same for every view, but it is shown only where the view has a
  // current list member, matching the condition used for the height.
  if (current_member() == nullptr) return;
  U_DIALOG_vDrawDialogGenericNotification(b, CR_Recording[nCurrentLanguage()]);
}
