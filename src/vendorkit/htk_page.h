// The kit's page toolkit: pilot-book pages in our own "pbp" format, read
// through the unit's page-file calls (the pb_ entries of the kit's hooks),
// laid out into lines at the window's width with the kit's bitmap fonts, and
// drawn into a graphics context from a scroll position.
//
// A page file (all numbers little-endian; tools/charts/README.md describes
// the writer):
//   "PBP1", a 32-bit record count, then that many records, each a kind
//   byte, a 16-bit payload length and the payload:
//     1 text:   font byte (0 to 5), the text (printable ASCII; '\n' breaks)
//     2 link:   font byte, 16-bit target length, the target, the text
//     3 anchor: the comment's name (a place the view can be opened at)
// Lines are display elements; a link is one or more lines of its own.
// Page rows count down from the page's top; the view shows rows py to
// py + window height - 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include "vendorkit/gr_graphics.h"
#include "vendorkit/vendorkit_hooks.h"

struct PIXELPOS {
  SINT px;
  SINT py;
};

inline constexpr U32 HTK_URL_BYTES = 512;

// The active link: its target and the page position of its first line.
struct HYPER_LINK_INFO {
  UCHAR hyper_link[HTK_URL_BYTES];
  PIXELPOS pos;
};

// The toolkit's open page file. On the unit fileid is the stream as an int;
// on the 64-bit host it is the stream itself.
struct ht_file {
  FILE* fileid;
  unsigned start;        // TRUE while the position is 0
  unsigned end;          // the end-of-file state
  unsigned long offset;  // the read position
};

// htk_activateHyperLink: no link after (before) the active one.
inline constexpr ERRORCODE HTK_NO_NEXT_LINK = 0x10400002u;
inline constexpr ERRORCODE HTK_NO_PREVIOUS_LINK = 0x10400001u;

// htk_activateHyperLink modes.
enum HTK_LINK_MODE : SINT {
  HTK_LINK_FIRST = 0,
  HTK_LINK_PREVIOUS = 1,
  HTK_LINK_NEXT = 2,
  HTK_LINK_LAST = 3,
};

// Page file limits: a file beyond them is refused whole.
inline constexpr U32 HTK_MAX_RECORDS = 1024;
inline constexpr U32 HTK_MAX_PAYLOAD = 2048;
inline constexpr U32 HTK_MAX_ELEMENTS = 1024;
inline constexpr U32 HTK_MAX_LINKS = 128;
inline constexpr U32 HTK_MAX_COMMENTS = 64;
inline constexpr U32 HTK_TEXT_BYTES = 65536;
inline constexpr U32 HTK_FONTS = 6;
// Rows between two lines and after a block.
inline constexpr SINT HTK_LINE_GAP = 2;
inline constexpr SINT HTK_BLOCK_GAP = 6;

enum HTK_RECORD_KIND : U8 {
  HTK_RECORD_TEXT = 1,
  HTK_RECORD_LINK = 2,
  HTK_RECORD_ANCHOR = 3,
};

// One laid-out line: text in the page's text store, its font, the link it
// belongs to (-1 for none) and its top-left position on the page.
struct HTK_DISPLAY_ELEMENT {
  U32 text;
  U16 length;
  U8 font;
  S16 link;
  SINT x;
  SINT y;
};

struct HTK_LINK {
  U32 target;  // in the text store, zero-terminated
  U16 target_length;
  U16 first_element;
  U16 elements;
  SINT x;
  SINT y;
};

struct HTK_COMMENT {
  U32 name;  // in the text store, zero-terminated
  SINT y;
};

struct HTK_DIMENSION {
  SINT width;
  SINT height;
};

struct HTK_PAGE_DETAILS {
  HTK_DIMENSION winDim;  // the window the page is laid out for
  SINT max_height;       // rows of the laid-out page
  SINT top_margin;
  SINT bottom_margin;
  SINT left_margin;
  SINT right_margin;
};

struct HTML_PAGE_INFO {
  U32 num_display_elements;
  std::array<HTK_DISPLAY_ELEMENT, HTK_MAX_ELEMENTS> display_elements;
  U32 num_hyper_links;
  std::array<HTK_LINK, HTK_MAX_LINKS> hyper_links;
  U32 num_comments;
  std::array<HTK_COMMENT, HTK_MAX_COMMENTS> comments;
  HTK_PAGE_DETAILS page_details;
  U32 fg_color;
  U32 bg_color;
  U32 hyperlink_color;
  U32 highlight_fg_color;
  U32 highlight_bg_color;
  S32 active_link;  // -1: none
  U32 text_used;
  std::array<char, HTK_TEXT_BYTES> text;
};

ERRORCODE htk_initToolKit(U32 u32Reserved);
ERRORCODE htk_shutdownToolKit();
// Frees what the last load left behind (nothing is held between loads).
ERRORCODE htk_garbageCollect();
// Clears the page: no elements, links or comments, no active link, the
// default colours and zero margins.
ERRORCODE htk_initHtml_Page_Info(HTML_PAGE_INFO* page);
ERRORCODE htk_setFgColor(HTML_PAGE_INFO* page, U32 color);
ERRORCODE htk_setBgColor(HTML_PAGE_INFO* page, U32 color);
ERRORCODE htk_setHyperLinkColor(HTML_PAGE_INFO* page, U32 color);
ERRORCODE htk_setHighlightFgColor(HTML_PAGE_INFO* page, U32 color);
ERRORCODE htk_setHighlightBgColor(HTML_PAGE_INFO* page, U32 color);

// Reads the page file through the pb_ calls and lays it out for a window of
// width x height pixels with the page's margins (kept, as are its colours).
// VENDOR_ERR_NOT_FOUND when the file does not open, VENDOR_ERR_FORMAT for a
// broken file, VENDOR_ERR_OVERFLOW beyond the limits; the page is then empty.
ERRORCODE htk_loadPage(SINT width, SINT height, const unsigned char* filename, HTML_PAGE_INFO* page);
// The same from bytes in memory (the pure entry of the reader).
ERRORCODE htk_loadPageFromBytes(SINT width, SINT height, const U8* bytes, size_t count, HTML_PAGE_INFO* page);

// Fills the whole context with the background colour and draws the lines in
// view from the start position; with highlight the active link stands in the
// highlight colours.
ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, PIXELPOS start, const void* pReserved, BOOL highlight);

// The row of the named comment anchor (px 0): VENDOR_OK, or
// VENDOR_ERR_NOT_FOUND with pos untouched.
ERRORCODE htk_getCommentPos(const HTML_PAGE_INFO* page, SINT frame, const char* comment, PIXELPOS* pos);

// Makes the first, previous, next or last link the active one and reports it
// in link. HTK_NO_NEXT_LINK / HTK_NO_PREVIOUS_LINK when there is none that
// way (the active link stays); next from none is the first, previous from
// none the last.
ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, SINT mode, HYPER_LINK_INFO* link);
ERRORCODE htk_deactivateHyperLink(HTML_PAGE_INFO* page);

// Cell size of font `index` (0 to 5), for layout checks.
HTK_DIMENSION htk_fontCell(U32 index);
