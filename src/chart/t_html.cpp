/*
 * Runs a task that shows linked pages from a chart card in the right-hand split pane. Other
 * threads don't touch the page itself: they post load messages, which T_HTML_vHandle turns into
 * T_HTML_bLoadPage and, on success, T_HTML_vDrawPage. Drawing goes to an inactive bitmap that is
 * then swapped with the active one under a mutex, and the view thread copies the active one to the
 * screen in T_HTML_vDrawHtmlView. Key messages scroll, move a selection round the links and the
 * three buttons, or follow it. T_HTML_vStart has to run before messages are handled, and
 * CMD_ID_RUN_SYSTEM then initialises the browser; until that, page loads and draws are refused.
 */
#include "chart/t_html.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "assets/images.h"
#include "chart/t_html_url.h"
#include "chart/u_chart_cache.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/path_map.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_view.h"
#include "ui/u_keyboard.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_html";
constexpr const char* kHomePath = "vendor/charts/pb/index.pbp";
constexpr const char* kPageFormat = "./%d.pbp";
// The page number is read through a work buffer of this size.
constexpr size_t kPageNameBytes = 48;
// Page colours and margins handed to the toolkit.
constexpr U32 kPageText = 15;
constexpr U32 kPageBackground = 0x80003A08u;
constexpr U32 kPageLink = 29;
constexpr U32 kPageHighlightText = 0x80000821u;
constexpr U32 kPageHighlightBackground = 30;
constexpr S32 kPageLeftMargin = 13;
constexpr S32 kPageRightMargin = 19;
// Colour-table entries of the pane.
constexpr U32 kEmptyColor = 238;
constexpr U32 kLineColor = 236;
constexpr U32 kTitleColor = 35;
constexpr U32 kTrackColor = 239;
constexpr U32 kThumbLight = 240;
constexpr U32 kThumbBody = 241;
constexpr U32 kThumbDark = 242;
// The page colours 29 and 30 of the vendor palette (entry 148 on) in the
// palettes 1 and 3.
constexpr U32 kPageColorEntry = 148 + 29;
constexpr COLOR kPageColorNight = 0xFDC4;
constexpr S32 kTrackHeight = 389;
constexpr S32 kTrackBottom = 42;

// The task's records. The browser is the task's own, except the active
// bitmap, which RES_HTML guards against the view thread.
std::array<HTML_BROWSER_INFO, 1> s_HtmlBrowserInfo{};
// The two pixel buffers trade places at each T_HTML_vDrawPage, so neither name stays tied to the
// active or the inactive bitmap. Later code has to go through the bitmaps' pBuffer.
std::array<U32, HTML_BITMAP_WORDS> HtmlBitmapBuffer0{};
std::array<U32, HTML_BITMAP_WORDS> HtmlBitmapBuffer1{};

// Atomic because T_HTML_vRequestStop may set it from another thread while the task sleeps on its
// semaphore.
std::atomic<bool> s_stop{false};
bool s_bKeysRegistered = false;
// The pane's left edge as the view thread saw it last (-1: not yet), and its
// request that the task rebuild the context before the next message.
std::atomic<S32> s_s32LastLeftEdge{-1};
std::atomic<bool> s_bRebuildContext{false};

// The table is read at drawing time, so a palette change shows only after the pane has been drawn
// again.
COLOR entry(U32 index) { return gCOLOR_pcolColorTable[index]; }

// An id outside the array gives null, which the callers take as a reason to do nothing.
HTML_BROWSER_INFO* browser(U32 id) { return id < s_HtmlBrowserInfo.size() ? &s_HtmlBrowserInfo[id] : nullptr; }

bool my_view_current() { return T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE; }

// Null comes back both for null text and for a failed allocation; a caller to whom the difference
// matters must test its own argument.
char* copy_text(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(n + 1)));
  if (block != nullptr) std::memcpy(block, text, n + 1);
  return block;
}

void free_block(char* block) {
  if (block != nullptr) H_MEMORY_vFree(block);
}

// Takes over both blocks: they are freed here when no message can be made, otherwise by
// T_HTML_bLoadPage once the message is handled. A null pURL asks for the current page again.
void post_load(U32 id, char* pURL, char* pComment, HTML_DEVICE eDevice, BOOLEAN bRelative) {
  auto* m = H_MEMORY_pNewMessage<MSG_HTML_LOAD_URL>(CMD_ID_HTML_LOAD_URL);
  if (m == nullptr) {
    free_block(pURL);
    free_block(pComment);
    return;
  }
  m->s32BrowserId = static_cast<S32>(id);
  m->pURL = pURL;
  m->pSearchComment = pComment;
  m->eDevice = eDevice;
  m->bRelative = bRelative;
  H_MEMORY_eSendMail(M_HTML, &m->header.msghdr, NORMAL_PRIORITY);
}

// TRUE when the card file named by `url` (resolved against `base`) exists.
bool page_exists(const char* url, const char* base) {
  char* local = HTWWWToLocal(url, base);
  if (local == nullptr) return false;
  const bool there = FS_GetFileAttributes(path_map::map(local).c_str()) != FS_ATTR_NONE;
  // HTWWWToLocal hands back a heap block that belongs to the caller.
  H_MEMORY_vFree(local);
  return there;
}

// Page 12 becomes "./12.pbp", a relative name that has to be resolved against the current page.
void numbered_page(char* out, size_t size, S32 n) { std::snprintf(out, size, kPageFormat, static_cast<int>(n)); }

// Lower-case copy with the first ".htm" made ".pbp" and the end of the text.
char* page_url_copy(const char* pURL) {
  char* copy = copy_text(pURL);
  if (copy == nullptr) return nullptr;
  // Lower case lets the search below also find ".HTM".
  for (char* c = copy; *c != '\0'; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  char* htm = std::strstr(copy, ".htm");
  // The five bytes include the terminator, so whatever follows is cut off: "./12.html#a" becomes
  // "./12.pbp". They fit, as ".htm" and its own terminator already take five.
  if (htm != nullptr) std::memcpy(htm, ".pbp", 5);
  return copy;
}

// ---- Drawing helpers (bitmap pixels, y up, anchor lower left) ----
void box(BITMAP* b, U32 color, S32 x, S32 y, S32 w, S32 h) {
  // Callers may compute an empty or negative size; cast to unsigned below, a negative one would
  // become huge.
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDrawFilled(b, entry(color), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// The position comes from the plain icon's size whichever variant is shown, so a button keeps its
// corner when its state changes.
void icon_centred(BITMAP* b, const ICON* shown, const ICON* plain, S32 cx, S32 cy) {
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(plain));
  const S32 h = static_cast<S32>(G_ICON_u32GetHeight(plain));
  const POINT at{cx - w / 2, cy - h / 2};
  G_ICON_vPut(b, shown, &at);
}

const ICON* button_icon(bool selected, bool enabled, const ICON* sel, const ICON* plain, const ICON* unavail) {
  if (selected) return sel;
  return enabled ? plain : unavail;
}

// The thumb's height is the visible share of the page, and its place follows the scroll position,
// with y counting upwards. With H 400 and P 800, v is 50 and T is 194; at the top of the page p is
// 100 and y is 237, so the thumb ends at row 430, the last of the track. Scrolled to row 400, p is
// 0 and y is 42, the track's bottom.
void draw_scroll_bar(HTML_BROWSER_INFO& b, BITMAP* bmp, S32 W, S32 R) {
  const S32 x = W - 6 - R;
  box(bmp, kTrackColor, x, kTrackBottom, 6, kTrackHeight);
  const S32 H = b.PageInfo.page_details.winDim.height;
  const S32 P = b.PageInfo.page_details.max_height;
  // A page that fits gets a bare track; returning here also keeps P - H below from being zero as a
  // divisor.
  if (!(H < P)) return;
  const S32 v = H * 100 / P;
  const S32 p = 100 - b.StartPos.py * 100 / (P - H);
  S32 T = 10;
  S32 y = 0;
  // A share of 2 percent or less (2 * 389 = 778) would make a thumb too small to see, so it stays
  // at 10 rows. The 379 is the track height less those 10 rows, which puts the thumb at rows 421
  // to 430 when p is 100.
  if (v * kTrackHeight < 1100) {
    y = p * 379 / 100 + kTrackBottom;
  } else {
    T = v * kTrackHeight / 100;
    y = ((388 - T) * p + p) / 100 + kTrackBottom;
  }
  // Light left and top edges, the body, dark bottom and right edges.
  box(bmp, kThumbLight, x, y, 1, T);
  box(bmp, kThumbLight, x, y + T - 1, 6, 1);
  box(bmp, kThumbBody, x + 1, y + 1, 4, T - 2);
  box(bmp, kThumbDark, x + 1, y, 5, 1);
  box(bmp, kThumbDark, x + 5, y, 1, T - 1);
}

void draw_title(BITMAP* bmp, S32 W, S32 L) {
  box(bmp, kLineColor, L + 3, 434, W - 6 - L, 2);
  const bool unicode = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* font = unicode ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  // The remainder keeps the index inside the title table; a language without a title falls back to
  // English, and without that no title is drawn.
  const U32 language = nCurrentLanguage() % LANGUAGE_COUNT;
  const char* text = Pilot_Book[language];
  if (text == nullptr) text = Pilot_Book[LANGUAGE_ENGLISH];
  if (text == nullptr) return;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, bytes));
  const S32 h = static_cast<S32>(G_STRING_u32GetHeight(font));
  // Centred between the left margin and the bitmap's right edge, and vertically about row 460: a
  // text 20 rows high starts at 450.
  POINT at{(L + bmp->pixels_wide - w) / 2, 482 - (h + 44) / 2};
  G_STRING_vPut(bmp, entry(kTitleColor), &at, font, bytes);
}

void draw_button_bar(HTML_BROWSER_INFO& b, BITMAP* bmp, S32 W, S32 L) {
  box(bmp, kLineColor, L + 3, 37, W - 6 - L, 2);
  // The dividers stand at the thirds and the icons at the middles of the three fields. With W 320
  // and L 0 the dividers are at 106 and 213, the icon centres at 53, 160 and 267.
  box(bmp, kLineColor, L + (W - L) / 3, 1, 2, 36);
  box(bmp, kLineColor, L + 2 * (W - L) / 3, 1, 2, 36);
  const bool prevSel = b.eLinkState == LINK_STATE_PREVIOUS;
  const bool homeSel = b.eLinkState == LINK_STATE_HOME;
  const bool nextSel = b.eLinkState == LINK_STATE_NEXT;
  icon_centred(bmp,
               button_icon(prevSel, b.bPrevEnable != FALSE, &previous_arrow_sel_icon, &previous_arrow_icon,
                           &previous_arrow_unavail_icon),
               &previous_arrow_icon, L + (W + 3 - L) / 6, 19);
  icon_centred(bmp, button_icon(homeSel, b.bHomeEnable != FALSE, &Home_sel_icon, &Home_icon, &Home_unavail_icon),
               &Home_icon, L + (W + 1 - L) / 2, 19);
  icon_centred(bmp,
               button_icon(nextSel, b.bNextEnable != FALSE, &next_arrow_sel_icon, &next_arrow_icon,
                           &next_arrow_unavail_icon),
               &next_arrow_icon, L + (5 * (W - L) + 3) / 6, 19);
}

// ---- Selection ----
bool link_visible(const HTML_BROWSER_INFO& b, S32 H) {
  // Only the row of the link's position counts, and the last visible row is StartPos.py + H - 1.
  const S32 y = b.LinkInfo.pos.py;
  return y >= b.StartPos.py && y <= b.StartPos.py + H - 1;
}

bool button_enabled(const HTML_BROWSER_INFO& b, LINK_STATE s) {
  switch (s) {
    case LINK_STATE_PREVIOUS:
      return b.bPrevEnable != FALSE;
    case LINK_STATE_HOME:
      return b.bHomeEnable != FALSE;
    case LINK_STATE_NEXT:
      return b.bNextEnable != FALSE;
    default:
      return false;
  }
}

// Walks the links from `mode` on in the direction `step` until one is
// visible: LINK_STATE_HYPERLINK, or `past` (deactivated) when a link beyond
// the visible rows on that side or the end of the links comes first.
LINK_STATE walk_links(HTML_BROWSER_INFO& b, SINT mode, SINT step, bool forward, LINK_STATE past) {
  const S32 H = b.PageInfo.page_details.winDim.height;
  ERRORCODE e = htk_activateHyperLink(&b.PageInfo, mode, &b.LinkInfo);
  while (e == VENDOR_OK) {
    if (link_visible(b, H)) return LINK_STATE_HYPERLINK;
    // A link not yet reached by the window is stepped over, one past it ends the walk. Going
    // forward with StartPos.py 100 and H 400, a link at row 40 is skipped and one at row 520 stops
    // the search, since 499 is the last visible row.
    const bool beyond = forward ? b.LinkInfo.pos.py > b.StartPos.py + H - 1 : b.LinkInfo.pos.py < b.StartPos.py;
    if (beyond) break;
    e = htk_activateHyperLink(&b.PageInfo, step, &b.LinkInfo);
  }
  // No link may stay active in the toolkit once the selection moves on to a button.
  htk_deactivateHyperLink(&b.PageInfo);
  return past;
}

// One step east (forward) or west from the current selection; the result
// may be a disabled button, which the caller skips.
LINK_STATE step_selection(HTML_BROWSER_INFO& b, bool east) {
  const bool links = b.PageInfo.num_hyper_links > 0;
  if (east) {
    // Eastward the ring runs links, previous, home, next and back to the first link; westward it
    // is reversed. An inactive selection enters at the links going east and at the next button
    // going west.
    switch (b.eLinkState) {
      case LINK_STATE_INACTIVE:
      case LINK_STATE_NEXT:
        if (!links) return LINK_STATE_PREVIOUS;
        return walk_links(b, HTK_LINK_FIRST, HTK_LINK_NEXT, true, LINK_STATE_PREVIOUS);
      case LINK_STATE_HYPERLINK:
        // Goes on from the link that is active in the toolkit, so b.LinkInfo and the toolkit's
        // active link have to match the HYPERLINK state.
        return walk_links(b, HTK_LINK_NEXT, HTK_LINK_NEXT, true, LINK_STATE_PREVIOUS);
      case LINK_STATE_PREVIOUS:
        return LINK_STATE_HOME;
      case LINK_STATE_HOME:
        return LINK_STATE_NEXT;
    }
    return LINK_STATE_INACTIVE;
  }
  switch (b.eLinkState) {
    case LINK_STATE_INACTIVE:
      return LINK_STATE_NEXT;
    case LINK_STATE_NEXT:
      return LINK_STATE_HOME;
    case LINK_STATE_HOME:
      return LINK_STATE_PREVIOUS;
    case LINK_STATE_PREVIOUS:
      if (!links) return LINK_STATE_NEXT;
      return walk_links(b, HTK_LINK_LAST, HTK_LINK_PREVIOUS, false, LINK_STATE_NEXT);
    case LINK_STATE_HYPERLINK:
      return walk_links(b, HTK_LINK_PREVIOUS, HTK_LINK_PREVIOUS, false, LINK_STATE_NEXT);
  }
  return LINK_STATE_INACTIVE;
}

// Up to four steps; a button counts only when enabled, a link only when
// visible (walk_links gives only visible ones).
void move_selection(HTML_BROWSER_INFO& b, bool east) {
  // Four steps are enough to pass the links and all three buttons once, so a lone enabled button
  // is found again from itself.
  for (int i = 0; i < 4; ++i) {
    const LINK_STATE s = step_selection(b, east);
    // Stored even when the button turns out disabled, because step_selection takes its next step
    // from this state.
    b.eLinkState = s;
    if (s == LINK_STATE_HYPERLINK || button_enabled(b, s)) return;
  }
  htk_deactivateHyperLink(&b.PageInfo);
  b.eLinkState = LINK_STATE_INACTIVE;
}

// Draws at once instead of posting a message, which is possible because key handling already runs
// on the task. The callers pass a position limited to the page.
void scroll_to(HTML_BROWSER_INFO& b, S32 py, SCROLL_STATE s) {
  b.StartPos.py = py;
  b.eScrollState = s;
  T_HTML_vDrawPage(0);
}

void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }

void handle_cursor(HTML_BROWSER_INFO& b, const MSG_KEY_CHANGE& k, S32 H, S32 P) {
  const S32 py = b.StartPos.py;
  switch (k.cursor) {
    case CURSOR_NORTH:
      if (py > 0) {
        // The limit at 0 shortens the last step when less than HTML_SCROLL_STEP rows remain above.
        scroll_to(b, std::max(py - HTML_SCROLL_STEP, 0), SCROLL_STATE_UP);
      } else {
        b.StartPos.py = 0;
        bad_click();
      }
      break;
    case CURSOR_SOUTH:
      if (py + H < P) {
        // P - H is the position at which the page's last row sits on the pane's last row.
        scroll_to(b, std::min(py + HTML_SCROLL_STEP, P - H), SCROLL_STATE_DOWN);
      } else {
        b.StartPos.py = P - H;
        bad_click();
      }
      break;
    case CURSOR_EAST:
    case CURSOR_WEST:
      move_selection(b, k.cursor == CURSOR_EAST);
      T_HTML_vDrawPage(0);
      break;
    case CURSOR_UP:
      // Ends the scroll state and redraws, then returns ahead of the click at the end.
      b.eScrollState = SCROLL_STATE_NONE;
      T_HTML_vDrawPage(0);
      return;
    default:
      break;
  }
  // Messages with any other count still move the page but give no good click.
  if (k.count == 1) good_click();
}

void handle_zoom(HTML_BROWSER_INFO& b, const MSG_KEY_CHANGE& k, S32 H, S32 P) {
  // Any state other than KEY_DOWN only ends the scrolling.
  if (k.state != KEY_DOWN) {
    b.eScrollState = SCROLL_STATE_NONE;
    T_HTML_vDrawPage(0);
    return;
  }
  good_click();
  const S32 py = b.StartPos.py;
  if (k.key == HTML_KEY_ZOOM_IN) {
    if (py >= 1) {
      // Moves by almost a whole window and leaves HTML_SCROLL_STEP rows in common. If the step
      // were 20 and H 400, the page would move 380 rows.
      scroll_to(b, std::max(py + HTML_SCROLL_STEP - H, 0), SCROLL_STATE_UP);
    } else {
      b.StartPos.py = 0;
      bad_click();
    }
  } else if (py + H < P) {
    scroll_to(b, std::min(py + H - HTML_SCROLL_STEP, P - H), SCROLL_STATE_DOWN);
  } else {
    b.StartPos.py = P - H;
    bad_click();
  }
}

void handle_key(const MSG_KEY_CHANGE& k) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo[0];
  // Handled ahead of the view test below because T_HTML_vFollowLink makes that test itself.
  if (k.key == HTML_KEY_GOTO) {
    if (k.state == KEY_DOWN) {
      good_click();
      T_HTML_vFollowLink();
    }
    return;
  }
  // The sizes read below mean nothing before the browser is initialised, and the pane's scroll and
  // selection keys count only while it is the current view.
  if (!my_view_current() || b.bInit == FALSE) return;
  const S32 H = b.PageInfo.page_details.winDim.height;
  const S32 P = b.PageInfo.page_details.max_height;
  if (k.key == HTML_KEY_CURSOR) {
    handle_cursor(b, k, H, P);
  } else if (k.key == HTML_KEY_ZOOM_IN || k.key == HTML_KEY_ZOOM_OUT) {
    handle_zoom(b, k, H, P);
  }
}

void handle_new_data(const MESSAGE_NEW_DATA& nd) {
  switch (nd.FourCharId) {
    case FOURCC("CSD0"):
    case FOURCC("CSD1"):
      // Either card item changing starts the search over both slots again, so a removed card also
      // updates the published result.
      T_HTML_vLoadHomepage(0);
      break;
    case FOURCC("SZCH"):
      // The context has to take the new width before the page is laid out again; the refresh is
      // only queued, so it comes after.
      T_HTML_vUpdateBrowserGraphicsContext(0);
      T_HTML_vRefreshPage(0);
      break;
    case FOURCC("SPAL"): {
      const U32 palette = nd.dbValue.u32Val;
      if (palette == 1 || palette == 3) {
        const std::array<COLOR, 2> night = {kPageColorNight, kPageColorNight};
        // Overwrites entries 177 and 178, the first being 148 + 29. This comes before the refresh
        // so that the redrawn page already uses the new colours.
        COLOR_vSetColorTableSection(kPageColorEntry, 2, night.data());
      }
      T_HTML_vRefreshPage(0);
      break;
    }
    case FOURCC("CVAS"):
      // The message carries only the split; the unknown view is filled in with the current one.
      // The view item below works the other way round.
      T_HTML_vCheckKeyRegistration(UNKNOWN_VIEW, static_cast<SPLIT_WINDOW_TYPE>(nd.dbValue.s32Val));
      break;
    case FOURCC("CVEW"):
      T_HTML_vCheckKeyRegistration(static_cast<LAYER_ID>(nd.dbValue.s32Val), UNKNOWN_SPLIT);
      break;
    default:
      break;
  }
}

// The card items are registered here and not in T_HTML_vStart with the others, so card changes
// first reach the task along with browser initialisation. The messages they cause are handled only
// after this function returns.
void run_system() {
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSD0"), M_HTML, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSD1"), M_HTML, TRUE, FALSE, FALSE);
  // The lock given here has to be RES_HTML, because T_HTML_vDrawHtmlView takes that one by name.
  T_HTML_vInitBrowser(0, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FOURCC("SZCH"), RES_HTML,
                      HtmlBitmapBuffer0.data(), HtmlBitmapBuffer1.data());
  T_HTML_vLoadHomepage(0);
}

}  // namespace

// ---- Offered to other tasks ----

void T_HTML_vLoadURL(U32 u32BrowserId, char* pURL, HTML_DEVICE eDevice, char* pSearchComment, BOOLEAN bRelative) {
  // The caller keeps its strings: only copies travel with the message, so a stack buffer or a
  // literal may be passed.
  char* url = pURL != nullptr ? page_url_copy(pURL) : nullptr;
  // A failed copy must not be posted, since a null URL would be taken as a refresh. A failed copy
  // of the comment merely loses the search.
  if (pURL != nullptr && url == nullptr) return;
  post_load(u32BrowserId, url, copy_text(pSearchComment), eDevice, bRelative);
}

void T_HTML_vLoadURL(U32 u32BrowserId, char* pURL, HTML_DEVICE eDevice, BOOLEAN bRelative) {
  T_HTML_vLoadURL(u32BrowserId, pURL, eDevice, nullptr, bRelative);
}

char* T_HTML_psMakeURL(const char* psAccess, const char* psHost, HTML_DEVICE eDevice, const char* psPath) {
  auto* url = static_cast<char*>(H_MEMORY_pvMalloc(HTML_URL_BYTES));
  if (url == nullptr) return nullptr;
  url[0] = '\0';
  auto add = [url](const char* part) {
    // The limit leaves room for the terminator, so a URL that is too long is cut without notice.
    // Null parts are skipped.
    if (part != nullptr) std::strncat(url, part, HTML_URL_BYTES - 1 - std::strlen(url));
  };
  add(psAccess);
  add("://");
  add(psHost);
  if (eDevice == HTML_DEVICE_MMC0) add("/mnt/mmc0/");
  if (eDevice == HTML_DEVICE_MMC1) add("/mnt/mmc1/");
  add(psPath);
  return url;
}

// Posts a load without a URL, which T_HTML_bLoadPage fills in from the last page it stored. As it
// only queues, the view thread can call it too.
void T_HTML_vRefreshPage(U32 u32BrowserId) { post_load(u32BrowserId, nullptr, nullptr, HTML_DEVICE_UNDEF, FALSE); }

void T_HTML_vRefreshAllBrowsers() { T_HTML_vRefreshPage(0); }

BOOLEAN T_HTML_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // An unknown view or split stands for the current one, so callers can test a single changed
  // value.
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  return eView == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
}

void T_HTML_vInitBrowser(U32 id, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, FOURCHARID fcidSplitPos,
                         MUTEX DrawResource, U32* pBuffer0, U32* pBuffer1) {
  HTML_BROWSER_INFO* b = browser(id);
  if (b == nullptr) return;
  b->bActiveBitmapValid = FALSE;
  b->eScrollState = SCROLL_STATE_NONE;
  b->eSplit = eSplit;
  b->eView = eView;
  b->fcidSplitPos = fcidSplitPos;
  b->DrawResource = DrawResource;
  G_BUFFERS_pCreateBitmap(SCREEN_PIXELS_WIDE, HTML_BITMAP_HEIGHT, &b->HtmlInactiveBitmap, pBuffer0);
  {
    // The view thread may read the active bitmap, so it is set up under the lock; the inactive one
    // belongs to the task alone.
    MutexGuard hold(DrawResource);
    G_BUFFERS_pCreateBitmap(SCREEN_PIXELS_WIDE, HTML_BITMAP_HEIGHT, &b->HtmlActiveBitmap, pBuffer1);
  }
  b->bInit = TRUE;
  // Relies on the split, the split item, the lock and both buffers stored above.
  T_HTML_vUpdateBrowserGraphicsContext(id);
}

// ---- The pane ----

void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  // The exchange stores the new edge and returns the old one; the first draw gets -1 and asks for
  // no rebuild.
  const S32 before = s_s32LastLeftEdge.exchange(w.s32ClipLeft);
  if (before >= 0 && before != w.s32ClipLeft) {
    // The task owns the context: it rebuilds it before its next message.
    s_bRebuildContext.store(true);
    // The flag is set before this post, so the task finds it when the message wakes it.
    T_HTML_vRefreshPage(0);
  }
  // A local copy of the header takes the pane's clipping, which leaves the caller's bitmap as it
  // was.
  BITMAP pane = *pBitmap;
  pane.s32ClipLeft = pane.s32ClipLeft_full_screen = w.s32ClipLeft;
  pane.s32ClipTop = pane.s32ClipTop_full_screen = w.s32ClipTop;
  pane.s32ClipRight = pane.s32ClipRight_full_screen = w.s32ClipRight;
  pane.s32ClipBottom = pane.s32ClipBottom_full_screen = w.s32ClipBottom;
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo[0];
  // Held until the copy is done, so T_HTML_vDrawPage cannot swap the buffers halfway through it.
  MutexGuard hold(RES_HTML);
  if (b.bActiveBitmapValid == FALSE) {
    box(&pane, kEmptyColor, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight - w.s32ClipLeft + 1,
        w.s32ClipTop - w.s32ClipBottom + 1);
    return;
  }
  // An odd pane width is drawn one column wider with a left margin of 1, and that extra column is
  // skipped here. For 321 columns the bitmap has 322 and the copy starts at column 1.
  G_BMP_vCopyRegion(&b.HtmlActiveBitmap, &pane, b.s32LeftBitmapMargin == 1 ? 1 : 0, w.s32ClipLeft,
                    static_cast<U32>(b.s32ScreenBitmapWidth));
}

// ---- The task ----

// What the toolkit made of a page file.
enum PAGE_LOAD { PAGE_LOAD_DONE, PAGE_LOAD_EMPTY, PAGE_LOAD_REFUSED, PAGE_LOAD_READ_FAILED };

// The toolkit's load of `local` with the task's jump buffer armed, in a frame
// of its own: a card read failing inside the toolkit comes back here and
// leaves the caller's variables as they were.
[[gnu::noinline]] static PAGE_LOAD load_page_under_jump(HTML_BROWSER_INFO* b, const char* local) {
  U_CHART_CACHE_JUMP_ARMING arming;
  // Returns 0 when the buffer is armed and non-zero when a failed read jumps back. Nothing set
  // after this call may be relied on in that second case.
  if (setjmp(arming.buffer()) != 0) return PAGE_LOAD_READ_FAILED;
  const ERRORCODE e =
      htk_loadPage(b->GrContext.width, b->GrContext.height, reinterpret_cast<const unsigned char*>(local), &b->PageInfo);
  if (e != VENDOR_OK) {
    log_me("[%d]%s: page %s not loaded (0x%08X)", __LINE__, "T_HTML_bLoadPage", local, static_cast<unsigned>(e));
    return PAGE_LOAD_REFUSED;
  }
  // The toolkit reports success here too; a page with nothing to show is told apart so that the
  // caller can go to an index page instead.
  if (b->PageInfo.num_display_elements == 0) return PAGE_LOAD_EMPTY;
  log_me("[%d]%s: pilot book page %s loaded", __LINE__, "T_HTML_bLoadPage", local);
  return PAGE_LOAD_DONE;
}

// Resolves the URL, loads the page and then sets the buttons, selection and start position for it.
// TRUE means the page is ready for T_HTML_vDrawPage. It owns pUrlPath and pSearchComment and frees
// them, so callers must pass heap blocks or null.
BOOLEAN T_HTML_bLoadPage(U32 id, char* pUrlPath, HTML_DEVICE eDevice, char* pSearchComment, BOOLEAN bRelative) {
  HTML_BROWSER_INFO* b = browser(id);
  char* url = pUrlPath;
  char* comment = pSearchComment;
  char* ownUrl = pUrlPath;  // the message's blocks, freed whatever the outcome
  char* ownComment = pSearchComment;
  // Every return goes through here. It frees by the original pointers because url may by then
  // point to b->cURL, which belongs to the record.
  auto end = [&](BOOLEAN result) {
    free_block(ownUrl);
    free_block(ownComment);
    return result;
  };
  if (b == nullptr || b->bInit == FALSE) return end(FALSE);
  // A refresh: the stored URL is already absolute and is taken with its own device and without a
  // search.
  if (url == nullptr) {
    url = b->cURL;
    eDevice = b->eDevice;
    comment = nullptr;
    bRelative = FALSE;
  }
  if (eDevice != HTML_DEVICE_MMC0 && eDevice != HTML_DEVICE_MMC1) return end(FALSE);
  // A relative URL is resolved against the last page that loaded.
  char* local = HTWWWToLocal(url, bRelative != FALSE ? b->cURL : nullptr);
  if (local == nullptr) {
    log_me("[%d]%s: no card file for page %s", __LINE__, "T_HTML_bLoadPage", url);
    return end(FALSE);
  }
  char* www = HTLocalToWWW(local, "file");
  // The absolute form is kept in cURL, so it has to fit there with its terminator.
  if (www == nullptr || std::strlen(www) >= HTML_URL_BYTES) {
    log_me("[%d]%s: page URL over %u characters refused", __LINE__, "T_HTML_bLoadPage",
           static_cast<unsigned>(HTML_URL_BYTES - 1));
    free_block(www);
    H_MEMORY_vFree(local);
    htk_garbageCollect();
    return end(FALSE);
  }

  // The page info is reset first and then given its colours and margins, all ahead of the load
  // that receives it.
  htk_initHtml_Page_Info(&b->PageInfo);
  htk_setFgColor(&b->PageInfo, kPageText);
  htk_setBgColor(&b->PageInfo, kPageBackground);
  htk_setHyperLinkColor(&b->PageInfo, kPageLink);
  htk_setHighlightFgColor(&b->PageInfo, kPageHighlightText);
  htk_setHighlightBgColor(&b->PageInfo, kPageHighlightBackground);
  HTK_PAGE_DETAILS& d = b->PageInfo.page_details;
  d.top_margin = 0;
  d.bottom_margin = 0;
  // For an odd right pane this makes 14 instead of 13, which keeps the text at the same distance
  // from the visible edge.
  d.left_margin = b->s32LeftBitmapMargin + kPageLeftMargin;
  d.right_margin = b->s32RightBitmapMargin + kPageRightMargin;

  const PAGE_LOAD outcome = load_page_under_jump(b, local);
  if (outcome == PAGE_LOAD_READ_FAILED) {
    log_me("[%d]%s: card read failed loading %s", __LINE__, "T_HTML_bLoadPage", local);
    // The jump may have left the page info half filled, so it is put back to its initial state.
    htk_initHtml_Page_Info(&b->PageInfo);
  }
  const BOOLEAN loaded = outcome == PAGE_LOAD_DONE ? TRUE : FALSE;
  const bool empty = outcome == PAGE_LOAD_EMPTY;
  H_MEMORY_vFree(local);
  htk_garbageCollect();
  if (empty) {
    // Queued as a new message rather than loaded by recursion; this load reports FALSE, so nothing
    // is drawn for the empty page.
    T_HTML_vLoadURL(id, const_cast<char*>("../index.pbp"), b->eDevice, TRUE);
    H_MEMORY_vFree(www);
    return end(FALSE);
  }
  if (loaded == FALSE) {
    H_MEMORY_vFree(www);
    return end(FALSE);
  }

  // The URL and device are stored only after a successful load, so refreshes and relative links
  // start from the last good page.
  std::memcpy(b->cURL, www, std::strlen(www) + 1);
  H_MEMORY_vFree(www);
  b->eDevice = eDevice;

  const S32 n = T_HTML_s32PageNumber(b->cURL);
  // Covers names without a number, which give 0, as well as -1. Such a page has no neighbours, and
  // Home is off only on the home page itself.
  if (n <= 0) {
    b->bPrevEnable = FALSE;
    b->bNextEnable = FALSE;
    b->bHomeEnable = std::strstr(b->cURL, kHomePath) != nullptr ? FALSE : TRUE;
  } else {
    // On page 5 the buttons depend on whether "./4.pbp" and "./6.pbp" exist beside it.
    char name[32];
    numbered_page(name, sizeof name, n - 1);
    b->bPrevEnable = page_exists(name, b->cURL) ? TRUE : FALSE;
    numbered_page(name, sizeof name, n + 1);
    b->bNextEnable = page_exists(name, b->cURL) ? TRUE : FALSE;
    b->bHomeEnable = TRUE;
  }

  // A selected link belonged to the previous layout and is dropped. A button stays selected while
  // it is enabled, so pressing it again pages onward.
  if (b->eLinkState == LINK_STATE_HYPERLINK ||
      (b->eLinkState != LINK_STATE_INACTIVE && !button_enabled(*b, b->eLinkState))) {
    b->eLinkState = LINK_STATE_INACTIVE;
  }

  b->StartPos = PIXELPOS{0, 0};
  if (comment != nullptr) {
    // A comment found on the page sets the starting row; the column goes back to 0, as the pane
    // scrolls only vertically.
    if (htk_getCommentPos(&b->PageInfo, 0, comment, &b->StartPos) == VENDOR_OK) {
      b->StartPos.px = 0;
    } else {
      b->StartPos = PIXELPOS{0, 0};
    }
  }
  return end(TRUE);
}

// Reads the leading digits of the file name: "/a/12.pbp" gives 12 and "/a/index.pbp" gives 0. It
// returns -1 for null, for a URL without a slash or a dot after it, and for a name of 48
// characters or more.
S32 T_HTML_s32PageNumber(const char* pURL) {
  if (pURL == nullptr) return -1;
  const char* slash = std::strrchr(pURL, '/');
  const char* dot = std::strrchr(pURL, '.');
  if (slash == nullptr || dot == nullptr || dot < slash) return -1;
  const size_t length = static_cast<size_t>(dot - slash - 1);
  if (length >= kPageNameBytes) return -1;
  char name[kPageNameBytes];
  std::memcpy(name, slash + 1, length);
  name[length] = '\0';
  return static_cast<S32>(std::strtol(name, nullptr, 10));
}

void T_HTML_vDrawPage(U32 id) {
  HTML_BROWSER_INFO* b = browser(id);
  if (b == nullptr || b->bInit == FALSE) return;
  BITMAP* bmp = &b->HtmlInactiveBitmap;
  const S32 W = b->s32DrawBitmapWidth;
  const S32 L = b->s32LeftBitmapMargin;
  const S32 R = b->s32RightBitmapMargin;
  // The inactive bitmap still holds an older picture, so it is cleared before the page is drawn.
  box(bmp, kEmptyColor, 0, 0, W, HTML_BITMAP_HEIGHT);
  htk_drawPage(&b->PageInfo, &b->GrContext, b->StartPos, nullptr, b->eLinkState == LINK_STATE_HYPERLINK ? 1 : 0);
  draw_title(bmp, W, L);
  draw_scroll_bar(*b, bmp, W, R);
  draw_button_bar(*b, bmp, W, L);
  {
    MutexGuard hold(b->DrawResource);
    // The bitmap buffers and the toolkit's page pointers have to change over together; otherwise
    // the next htk_drawPage would write into the picture on show.
    std::swap(b->HtmlActiveBitmap.pBuffer, b->HtmlInactiveBitmap.pBuffer);
    b->bActiveBitmapValid = TRUE;
    std::swap(b->GrContext.pixels, b->pActiveHtmlBuffer);
  }
  // Signalled after the lock is released, so the view thread need not wait for it.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Looks in the slots in order and queues the home page of the first card that has one.
void T_HTML_vLoadHomepage(U32 id) {
  BOOLEAN found = FALSE;
  constexpr std::array<std::pair<FOURCHARID, HTML_DEVICE>, 2> slots = {{
      {FOURCC("CSD0"), HTML_DEVICE_MMC0},
      {FOURCC("CSD1"), HTML_DEVICE_MMC1},
  }};
  for (const auto& [item, device] : slots) {
    BOOLEAN present = FALSE;
    if (H_DATABASE_bFetchBoolean(item, &present, nullptr, nullptr) == FALSE || present == FALSE) continue;
    char* url = T_HTML_psMakeURL("file", nullptr, device, kHomePath);
    if (url == nullptr) continue;
    if (page_exists(url, "")) {
      T_HTML_vLoadURL(id, url, device, FALSE);
      found = TRUE;
    }
    // T_HTML_vLoadURL has made its own copy, so this one is freed whether or not the page was
    // found.
    H_MEMORY_vFree(url);
    if (found != FALSE) break;
  }
  // Published on failure too, so that readers learn when no home page is available any more.
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("IPPB"), found, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_HTML_vUpdateBrowserGraphicsContext(U32 id) {
  HTML_BROWSER_INFO* b = browser(id);
  if (b == nullptr) return;
  // Stays at half the screen unless the fetch supplies a split position.
  S32 percent = 50;
  H_DATABASE_bFetchS32(b->fcidSplitPos, &percent, nullptr, nullptr);
  switch (b->eSplit) {
    case SPLIT_RIGHT_WINDOW: {
      const S32 w = T_VIEW_s32SplitViewRightWidth(SCREEN_PIXELS_WIDE, percent);
      b->s32ScreenBitmapWidth = w;
      b->s32LeftBitmapMargin = w % 2;
      b->s32RightBitmapMargin = 0;
      // Rounds the drawing width up to an even number: 321 gives a margin of 1 and a width of 322,
      // while 320 gives 0 and 320.
      b->s32DrawBitmapWidth = w + w % 2;
      break;
    }
    case SPLIT_LEFT_WINDOW: {
      const S32 w = T_VIEW_s32SplitViewLeftWidth(SCREEN_PIXELS_WIDE, percent);
      b->s32ScreenBitmapWidth = w;
      b->s32LeftBitmapMargin = 160;
      b->s32RightBitmapMargin = w % 2;
      b->s32DrawBitmapWidth = w + w % 2;
      break;
    }
    case SPLIT_FULL_WINDOW:
      b->s32ScreenBitmapWidth = SCREEN_PIXELS_WIDE;
      b->s32LeftBitmapMargin = 160;
      b->s32RightBitmapMargin = 0;
      b->s32DrawBitmapWidth = SCREEN_PIXELS_WIDE;
      break;
    default:
      break;
  }
  // The old picture was laid out for another width, so the pane is shown empty until
  // T_HTML_vDrawPage has finished a new one.
  b->bActiveBitmapValid = FALSE;
  const U32 W = static_cast<U32>(b->s32DrawBitmapWidth);
  // Gives the same memory a new width. The buffer comes from the bitmap itself because earlier
  // swaps may have exchanged the two.
  G_BUFFERS_pCreateBitmap(W, HTML_BITMAP_HEIGHT, &b->HtmlInactiveBitmap, b->HtmlInactiveBitmap.pBuffer);
  {
    MutexGuard hold(b->DrawResource);
    G_BUFFERS_pCreateBitmap(W, HTML_BITMAP_HEIGHT, &b->HtmlActiveBitmap, b->HtmlActiveBitmap.pBuffer);
  }
  auto* inactive = reinterpret_cast<COLOR*>(b->HtmlInactiveBitmap.pBuffer);
  auto* active = reinterpret_cast<COLOR*>(b->HtmlActiveBitmap.pBuffer);
  // The cast to COLOR comes first so that the offset counts pixels. The toolkit starts
  // HTML_PAGE_TOP_ROWS rows down, which leaves the rows above for the title.
  gr_InitGC(&b->GrContext, b->s32DrawBitmapWidth, HTML_PAGE_ROWS, inactive + W * HTML_PAGE_TOP_ROWS);
  // The matching spot in the active buffer, ready to be exchanged with GrContext.pixels at the
  // next swap.
  b->pActiveHtmlBuffer = active + W * HTML_PAGE_TOP_ROWS;
}

void T_HTML_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (T_HTML_bIsMyView(eView, eSplit) != FALSE) {
    // View and split items may both report the same change; the flag keeps the keys from being
    // registered twice.
    if (s_bKeysRegistered) return;
    U_KEYBOARD_bRegisterKeys(M_HTML, HTML_KEY_GOTO, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_HTML, HTML_KEY_ZOOM_IN | HTML_KEY_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                             REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_HTML, HTML_KEY_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
    s_bKeysRegistered = true;
  } else if (s_bKeysRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_HTML, HTML_KEY_MASK);
    s_bKeysRegistered = false;
  }
}

void T_HTML_vFollowLink() {
  if (!my_view_current()) return;
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo[0];
  char name[32];
  S32 n = T_HTML_s32PageNumber(b.cURL);
  // Names that can't be read as a page count as 0, so the numbers below start from there.
  if (n < 0) n = 0;
  switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK: {
      auto* target = reinterpret_cast<char*>(b.LinkInfo.hyper_link);
      // An absolute link is loaded as it stands, any other against the current page.
      T_HTML_vLoadURL(0, target, b.eDevice, HTURL_isAbsolute(target) != FALSE ? FALSE : TRUE);
      break;
    }
    case LINK_STATE_PREVIOUS:
      numbered_page(name, sizeof name, n - 1);
      T_HTML_vLoadURL(0, name, b.eDevice, TRUE);
      break;
    case LINK_STATE_NEXT:
      numbered_page(name, sizeof name, n + 1);
      T_HTML_vLoadURL(0, name, b.eDevice, TRUE);
      break;
    case LINK_STATE_HOME:
      // From an index page Home goes up to the index of the parent directory, from any other page
      // to the index beside it.
      T_HTML_vLoadURL(0, const_cast<char*>(std::strstr(b.cURL, "index.pbp") != nullptr ? "../index.pbp" : "./index.pbp"),
                      b.eDevice, TRUE);
      break;
    case LINK_STATE_INACTIVE:
      break;
  }
}

void T_HTML_vHandle(MSGHEADER* pMsg) {
  // Done ahead of every message, since a key could also cause a drawing at the old width. The
  // exchange clears the request so that it is served once.
  if (s_bRebuildContext.exchange(false)) T_HTML_vUpdateBrowserGraphicsContext(0);
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      run_system();
      break;
    case CMD_ID_NEW_DATA:
      handle_new_data(*reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_KEY_CHANGE:
      handle_key(*reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      U_KEYBOARD_vLogHandled(M_HTML, reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_HTML_LOAD_URL: {
      const auto* m = reinterpret_cast<const MSG_HTML_LOAD_URL*>(pMsg);
      // A failed load draws nothing, so the last picture stays up. The strings in the message are
      // freed by the load, the message itself by T_HTML_vMain.
      if (T_HTML_bLoadPage(static_cast<U32>(m->s32BrowserId), m->pURL, m->eDevice, m->pSearchComment, m->bRelative) !=
          FALSE) {
        T_HTML_vDrawPage(static_cast<U32>(m->s32BrowserId));
      }
      break;
    }
    case CMD_ID_SHUTDOWN:
      // The page info is reset while the toolkit is still running.
      htk_initHtml_Page_Info(&s_HtmlBrowserInfo[0].PageInfo);
      htk_shutdownToolKit();
      break;
    default:
      break;
  }
}

void T_HTML_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_HTML_vMain", static_cast<long>(syscall(SYS_gettid)));
  // The mailbox must have a single owner; if the registration reports another, the system is
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("THTM"), static_cast<U32>(M_HTML), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the HTML Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  htk_initToolKit(0);
  // Set to TRUE by T_HTML_vInitBrowser; until then key, load and draw requests find the browser
  // not ready.
  s_HtmlBrowserInfo[0].bInit = FALSE;
  for (const FOURCHARID item : {FOURCC("CVEW"), FOURCC("CVAS"), FOURCC("SZCH"), FOURCC("SPAL")}) {
    H_DATABASE_bRegisterForDataWithConditions(item, M_HTML, TRUE, FALSE, FALSE);
  }
}

void T_HTML_vMain() {
  T_HTML_vStart();
  while (!s_stop.load()) {
    L_SEMA_Wait(SEMA_MBOX_HTML);
    // A stop request signals the same semaphore, so the flag is looked at again before any mail is
    // read.
    if (s_stop.load()) break;
    // Empties the mailbox at each wake-up; a later signal for mail already taken just finds
    // nothing. A stop takes effect once the box is empty.
    while (MSGHEADER* msg = L_MBOX_Receive(M_HTML)) {
      T_HTML_vHandle(msg);
      H_MEMORY_vDumpMail(msg);
    }
  }
}

void T_HTML_vRequestStop() {
  // The flag goes first: if the signal came first, the task could wake, see no stop and go back to
  // waiting.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_HTML);
}

HTML_BROWSER_INFO& T_HTML_rBrowserForTests() { return s_HtmlBrowserInfo[0]; }
BOOLEAN T_HTML_bKeysRegisteredForTests() { return s_bKeysRegistered ? TRUE : FALSE; }

// Resets this module's records only; the pixel buffers and any keys registered with the keyboard
// are left as they are.
void T_HTML_vResetForTests() {
  s_HtmlBrowserInfo[0] = HTML_BROWSER_INFO{};
  s_stop.store(false);
  s_bKeysRegistered = false;
  s_s32LastLeftEdge.store(-1);
  s_bRebuildContext.store(false);
}
