// The pilot-book page task: shows the pages of a chart card's pilot book
// ("vendor/charts/pb/", start page "index.pbp", numbered pages "./%d.pbp") in
// the right pane of the chart-plus-pilot-book view. It loads a page through
// the kit's page toolkit, draws it with a title, a scroll bar and a button
// bar (previous page, home, next page) into an off-screen bitmap, scrolls
// and moves the selection with the keys, follows links, and hands the
// finished bitmap to the pane's draw callback.
//
// Other tasks reach it only by messages (T_HTML_vLoadURL); it publishes its
// mailbox as 'THTM' and 'IPPB' (a pilot book is on a card).
#pragma once

#include <array>

#include "graphics/g_buffers.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "ui/u_view.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/htk_page.h"

// Where a page comes from. Only the two card slots can be loaded.
enum HTML_DEVICE : S32 {
  HTML_DEVICE_UNDEF = 0,
  HTML_DEVICE_NET = 1,
  HTML_DEVICE_MMC0 = 2,  // card slot 0, "/mnt/mmc0/"
  HTML_DEVICE_MMC1 = 3,  // card slot 1, "/mnt/mmc1/"
  HTML_DEVICE_NAND = 4,
  HTML_DEVICE_MEM = 5,
};

// What the cursor has selected.
enum LINK_STATE : S32 {
  LINK_STATE_INACTIVE = 0,
  LINK_STATE_HYPERLINK = 1,
  LINK_STATE_PREVIOUS = 2,
  LINK_STATE_HOME = 3,
  LINK_STATE_NEXT = 4,
};

// The direction of the scroll in progress.
enum SCROLL_STATE : S32 {
  SCROLL_STATE_NONE = 0,
  SCROLL_STATE_UP = 1,
  SCROLL_STATE_DOWN = 2,
};

inline constexpr U32 HTML_URL_BYTES = 512;
// Pixels of one bitmap: 800 x 480 RGB565 in U32 words.
inline constexpr U32 HTML_BITMAP_WORDS = 192000;
inline constexpr S32 HTML_BITMAP_HEIGHT = 480;
// The page area inside the bitmap: 369 rows from row 52 (counted from the top).
inline constexpr S32 HTML_PAGE_TOP_ROWS = 52;
inline constexpr S32 HTML_PAGE_ROWS = 369;
// Rows one scroll step moves.
inline constexpr S32 HTML_SCROLL_STEP = 19;
// The keys the pane claims: cursor pad, ZOOM IN, ZOOM OUT, GO-TO.
inline constexpr U32 HTML_KEY_CURSOR = 16;
inline constexpr U32 HTML_KEY_ZOOM_IN = 32;
inline constexpr U32 HTML_KEY_ZOOM_OUT = 64;
inline constexpr U32 HTML_KEY_GOTO = 256;
inline constexpr U32 HTML_KEY_MASK = 368;

// The one browser (browser id 0). The task alone uses the page record, the
// context and the inactive bitmap; RES_HTML guards the active bitmap and the
// exchange of the two bitmaps' buffers.
struct HTML_BROWSER_INFO {
  BITMAP HtmlInactiveBitmap;
  BITMAP HtmlActiveBitmap;
  GR_CONTEXT GrContext;
  COLOR* pActiveHtmlBuffer;
  MUTEX DrawResource;
  char cURL[HTML_URL_BYTES];
  HTML_DEVICE eDevice;
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
  FOURCHARID fcidSplitPos;
  HTML_PAGE_INFO PageInfo;
  PIXELPOS StartPos;
  HYPER_LINK_INFO LinkInfo;
  BOOLEAN bInit;
  BOOLEAN bActiveBitmapValid;
  LINK_STATE eLinkState;
  SCROLL_STATE eScrollState;
  S32 s32LeftBitmapMargin;
  S32 s32RightBitmapMargin;
  S32 s32ScreenBitmapWidth;
  S32 s32DrawBitmapWidth;
  BOOLEAN bPrevEnable;
  BOOLEAN bHomeEnable;
  BOOLEAN bNextEnable;
};

// CMD_ID_HTML_LOAD_URL. pURL and pSearchComment are blocks of the system
// allocator owned by the message (or null); no URL: reload the page shown.
struct MSG_HTML_LOAD_URL {
  GENERIC_MESSAGE header;
  S32 s32BrowserId;
  char* pURL;
  char* pSearchComment;
  HTML_DEVICE eDevice;
  BOOLEAN bRelative;  // pURL is relative to the page shown
};

// ---- Offered to other tasks (each posts a message, none waits) ----
// Copies the URL (lower case, the first ".htm" made ".pbp" and the end) and
// the search comment (unchanged) into a load message for the task.
void T_HTML_vLoadURL(U32 u32BrowserId, char* pURL, HTML_DEVICE eDevice, char* pSearchComment, BOOLEAN bRelative);
void T_HTML_vLoadURL(U32 u32BrowserId, char* pURL, HTML_DEVICE eDevice, BOOLEAN bRelative);
// A new 512-byte block: psAccess "://" psHost, the card's mount path and
// psPath (absent parts skipped). The caller frees it.
char* T_HTML_psMakeURL(const char* psAccess, const char* psHost, HTML_DEVICE eDevice, const char* psPath);
void T_HTML_vRefreshPage(U32 u32BrowserId);
void T_HTML_vRefreshAllBrowsers();
// TRUE for the right pane of the chart-plus-pilot-book view; UNKNOWN_VIEW
// and UNKNOWN_SPLIT stand for the current view and pane.
BOOLEAN T_HTML_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
void T_HTML_vInitBrowser(U32 id, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, FOURCHARID fcidSplitPos,
                         MUTEX DrawResource, U32* pBuffer0, U32* pBuffer1);

// ---- The pane's draw callback (view thread) ----
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// ---- The task ----
void T_HTML_vMain();
BOOLEAN T_HTML_bLoadPage(U32 id, char* pUrlPath, HTML_DEVICE eDevice, char* pSearchComment, BOOLEAN bRelative);
void T_HTML_vDrawPage(U32 id);
void T_HTML_vLoadHomepage(U32 id);
void T_HTML_vUpdateBrowserGraphicsContext(U32 id);
void T_HTML_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
void T_HTML_vFollowLink();

// The task's start-up and one turn of its mailbox (tests drive these
// without the thread); the stop request ends T_HTML_vMain's loop.
void T_HTML_vStart();
void T_HTML_vHandle(MSGHEADER* pMsg);
void T_HTML_vRequestStop();
// The page number of a URL's file name (between its last '/' and last '.'),
// or -1 when it has none (no '/' or '.', the '.' before the '/', or a name
// of 48 bytes or more).
S32 T_HTML_s32PageNumber(const char* pURL);

// The browser record, for the tests.
HTML_BROWSER_INFO& T_HTML_rBrowserForTests();
BOOLEAN T_HTML_bKeysRegisteredForTests();
void T_HTML_vResetForTests();
