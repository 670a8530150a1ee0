/*
 * Turns a page of binary records into placed lines of text, links and anchors, and draws them in
 * fixed-width fonts. parse reads records from a file or memory source and hands each to LAYOUT,
 * which fills the tables of HTML_PAGE_INFO and keeps all strings in its one text buffer, referred
 * to by offset. htk_initHtml_Page_Info comes first, since loading reads the margins and drawing
 * the colours from the page. htk_drawPage then works from the tables alone, and shares active_link
 * with the calls that step through the links.
 */
#include "vendorkit/htk_page.h"

#include <cstring>

#include "vendorkit/gr_raster.h"
#include "vendorkit/kit_fonts.h"
#include "vendorkit/vendor_kit.h"

namespace {

// The kit's default page colours: white text on black, links in palette 29.
constexpr U32 kDefaultFg = GR_DIRECT_COLOR | 0xFFFFu;
constexpr U32 kDefaultBg = GR_DIRECT_COLOR | 0x0000u;
constexpr U32 kDefaultLink = 29;

// Cell size in pixels and the glyph bits, one bit a pixel with each row padded to whole bytes.
struct KIT_FONT {
  SINT width;
  SINT height;
  const U8* glyphs;
};

// A page's font byte indexes this table directly, so changing the order changes how existing pages
// look and wrap.
constexpr std::array<KIT_FONT, HTK_FONTS> kFonts = {{
    {6, 9, g_KIT_FONT_Vendor06x09},
    {6, 11, g_KIT_FONT_Vendor06x11},
    {9, 15, g_KIT_FONT_Vendor09x15},
    {12, 17, g_KIT_FONT_Vendor12x17_OldEy},
    {12, 21, g_KIT_FONT_Vendor12x21_OldEy},
    {18, 29, g_KIT_FONT_Vendor18x29_OldEy},
}};

// Where the page's bytes come from: a file through the pb_ calls, or memory.
class PAGE_SOURCE {
 public:
  virtual ~PAGE_SOURCE() = default;
  // false when fewer bytes than asked are left.
  virtual bool block(U8* out, U32 count) = 0;
  virtual bool byte(U8* out) = 0;
  virtual bool word(U16* out) = 0;
  virtual bool dword(U32* out) = 0;
};

class FILE_SOURCE final : public PAGE_SOURCE {
 public:
  // The file stays owned by the caller, which opens it before and closes it after parsing.
  explicit FILE_SOURCE(ht_file* fp) : m_fp(fp) {}
  bool block(U8* out, U32 count) override {
    unsigned size = count;
    VENDORKIT_hooks().pb_readblock(out, &size, m_fp);
    // The size is passed by address, and anything other than the full count afterwards is taken as
    // a short read.
    return size == count;
  }
  bool byte(U8* out) override {
    // The returned value cannot tell a failed read from data, so success is judged by the file
    // offset having moved by exactly the value's size. word and dword do the same with 2 and 4.
    const unsigned long before = m_fp->offset;
    *out = VENDORKIT_hooks().pb_readbyte(m_fp);
    return m_fp->offset == before + 1;
  }
  bool word(U16* out) override {
    const unsigned long before = m_fp->offset;
    *out = VENDORKIT_hooks().pb_readword(m_fp);
    return m_fp->offset == before + 2;
  }
  bool dword(U32* out) override {
    const unsigned long before = m_fp->offset;
    *out = static_cast<U32>(VENDORKIT_hooks().pb_readlong(m_fp));
    return m_fp->offset == before + 4;
  }

 private:
  ht_file* m_fp;
};

class MEMORY_SOURCE final : public PAGE_SOURCE {
 public:
  MEMORY_SOURCE(const U8* bytes, size_t count) : m_bytes(bytes), m_count(count) {}
  bool block(U8* out, U32 count) override {
    // m_at never passes m_count, so the subtraction cannot wrap, whereas m_at + count could. A
    // refused read does not move m_at.
    if (m_count - m_at < count) return false;
    // The page may be an empty one with null bytes, and memcpy must not be given a null pointer.
    if (count > 0) std::memcpy(out, m_bytes + m_at, count);
    m_at += count;
    return true;
  }
  bool byte(U8* out) override { return block(out, 1); }
  // Low byte first: 0x34 0x12 reads as 0x1234.
  bool word(U16* out) override {
    U8 b[2];
    if (!block(b, 2)) return false;
    *out = static_cast<U16>(b[0] | (b[1] << 8));
    return true;
  }
  // Low byte first as well; each byte is widened before its shift so that the top one does not
  // land in the sign bit of an int.
  bool dword(U32* out) override {
    U8 b[4];
    if (!block(b, 4)) return false;
    *out = static_cast<U32>(b[0]) | (static_cast<U32>(b[1]) << 8) | (static_cast<U32>(b[2]) << 16) |
           (static_cast<U32>(b[3]) << 24);
    return true;
  }

 private:
  const U8* m_bytes;
  size_t m_count;
  size_t m_at = 0;
};

// Only counts and positions are reset. Old table entries stay in memory, and the counts keep
// readers away from them. Colours and margins are left as set.
void clear_layout(HTML_PAGE_INFO* page) {
  page->num_display_elements = 0;
  page->num_hyper_links = 0;
  page->num_comments = 0;
  page->page_details.max_height = 0;
  page->active_link = -1;
  page->text_used = 0;
}

// Lays the records out into lines one by one.
class LAYOUT {
 public:
  // Page coordinates run down from the top, and m_y is where the next line goes. A 240 pixel
  // window with margins of 4 on both sides leaves 232 for text.
  explicit LAYOUT(HTML_PAGE_INFO* page) : m_page(page) {
    const HTK_PAGE_DETAILS& d = page->page_details;
    m_left = d.left_margin;
    m_width = d.winDim.width - d.left_margin - d.right_margin;
    m_y = d.top_margin;
  }

  // The payload is a font byte followed by the text; link is the link's index, or -1 for plain
  // text. Lines placed before an error stay in the tables until parsed clears them.
  ERRORCODE text(const U8* payload, U32 length, S16 link) {
    if (length < 1) return VENDOR_ERR_FORMAT;
    const U8 font = payload[0];
    if (font >= HTK_FONTS) return VENDOR_ERR_FORMAT;
    const KIT_FONT& f = kFonts[font];
    // The fonts have fixed cells, so wrapping is by count: 232 pixels hold 38 characters of a 6
    // pixel font.
    const SINT perLine = m_width / f.width;
    if (perLine < 1) return VENDOR_ERR_OVERFLOW;
    const U8* p = payload + 1;
    U32 left = length - 1;
    bool any = false;
    // The !any test lets a record without text through once, so it still takes up one empty line.
    while (left > 0 || !any) {
      // One line: as many whole words as fit, a word longer than the line cut.
      U32 take = 0;
      U32 lastBreak = 0;
      while (take < left && take < static_cast<U32>(perLine) && p[take] != '\n') {
        if (p[take] == ' ') lastBreak = take;
        ++take;
      }
      // take is what gets shown and next is what gets consumed; they differ by the newline or
      // space that ends the line, which is dropped.
      U32 next = take;
      if (take < left && p[take] == '\n') {
        next = take + 1;
      } else if (take < left && lastBreak > 0 && p[take] != ' ') {
        // Goes back to the last space: with 10 characters a line, "hello world foo" stops before
        // the "d", shows "hello", skips the space and goes on with "world foo". Without such a
        // space, the word is cut at the full width.
        take = lastBreak;
        next = lastBreak + 1;
      } else if (take < left && p[take] == ' ') {
        next = take + 1;
      }
      const ERRORCODE e = line(p, take, font, link);
      if (e != VENDOR_OK) return e;
      any = true;
      p += next;
      left -= next;
      m_y += f.height + HTK_LINE_GAP;
      // A newline at the very end therefore adds no empty line.
      if (left == 0) break;
    }
    m_y += HTK_BLOCK_GAP;
    return VENDOR_OK;
  }

  // Payload: font byte, two-byte target length (low byte first), target, then the text to show,
  // which may be empty.
  ERRORCODE link(const U8* payload, U32 length) {
    if (length < 3) return VENDOR_ERR_FORMAT;
    const U32 targetLength = static_cast<U32>(payload[1] | (payload[2] << 8));
    // The strict limit keeps the target plus its closing zero within HTK_URL_BYTES;
    // htk_activateHyperLink copies both.
    if (targetLength == 0 || targetLength >= HTK_URL_BYTES || 3 + targetLength > length) return VENDOR_ERR_FORMAT;
    if (m_page->num_hyper_links >= HTK_MAX_LINKS) return VENDOR_ERR_OVERFLOW;
    HTK_LINK& l = m_page->hyper_links[m_page->num_hyper_links];
    if (!store(payload + 3, targetLength, &l.target)) return VENDOR_ERR_OVERFLOW;
    l.target_length = static_cast<U16>(targetLength);
    // The next line to be placed takes this index, so the link's lines are a consecutive run
    // starting here.
    l.first_element = static_cast<U16>(m_page->num_display_elements);
    l.x = m_left;
    l.y = m_y;
    const S16 index = static_cast<S16>(m_page->num_hyper_links);
    ++m_page->num_hyper_links;
    // The link's text: its font byte followed by the text after the target.
    std::array<U8, HTK_MAX_PAYLOAD> shown{};
    shown[0] = payload[0];
    const U32 textLength = length - 3 - targetLength;
    // The text is moved up behind the font byte so that text() can lay it out. It fits, because
    // dropping the length field and the target makes it shorter than the payload it came from.
    if (textLength > 0) std::memcpy(shown.data() + 1, payload + 3 + targetLength, textLength);
    const ERRORCODE e = text(shown.data(), textLength + 1, index);
    // A link wrapped over three lines has three elements, each carrying the link's index.
    l.elements = static_cast<U16>(m_page->num_display_elements - l.first_element);
    return e;
  }

  // The whole payload is the anchor's name, and its position is the top of whatever block follows.
  ERRORCODE anchor(const U8* payload, U32 length) {
    if (length == 0) return VENDOR_ERR_FORMAT;
    if (m_page->num_comments >= HTK_MAX_COMMENTS) return VENDOR_ERR_OVERFLOW;
    HTK_COMMENT& c = m_page->comments[m_page->num_comments];
    if (!store(payload, length, &c.name)) return VENDOR_ERR_OVERFLOW;
    c.y = m_y;
    ++m_page->num_comments;
    return VENDOR_OK;
  }

  // m_y already includes the gap after the last block.
  void finish() { m_page->page_details.max_height = m_y + m_page->page_details.bottom_margin; }

 private:
  // Adds a closing zero, so the strings work with strcmp: three bytes stored at offset 10 use 10
  // to 13 and the next string starts at 14. Compared by subtraction so that the sum cannot wrap.
  bool store(const U8* bytes, U32 length, U32* at) {
    if (HTK_TEXT_BYTES - m_page->text_used < length + 1) return false;
    *at = m_page->text_used;
    std::memcpy(m_page->text.data() + m_page->text_used, bytes, length);
    m_page->text[m_page->text_used + length] = '\0';
    m_page->text_used += length + 1;
    return true;
  }

  ERRORCODE line(const U8* p, U32 length, U8 font, S16 link) {
    if (m_page->num_display_elements >= HTK_MAX_ELEMENTS) return VENDOR_ERR_OVERFLOW;
    HTK_DISPLAY_ELEMENT& e = m_page->display_elements[m_page->num_display_elements];
    if (!store(p, length, &e.text)) return VENDOR_ERR_OVERFLOW;
    e.length = static_cast<U16>(length);
    e.font = font;
    e.link = link;
    e.x = m_left;
    e.y = m_y;
    // Counted only once its text is stored, so a failed line leaves no half-filled element in
    // view.
    ++m_page->num_display_elements;
    return VENDOR_OK;
  }

  HTML_PAGE_INFO* m_page;
  SINT m_left;
  SINT m_width;
  SINT m_y;
};

// A page is "PBP1", a four-byte record count, then for each record a kind byte, a two-byte length
// and the payload. Plain text "Hi" has length 3 with its font byte. Bytes after the last record
// are not read.
ERRORCODE parse(PAGE_SOURCE& source, SINT width, SINT height, HTML_PAGE_INFO* page) {
  clear_layout(page);
  // Must be set before LAYOUT is built, as its constructor works out the line width from it.
  page->page_details.winDim = HTK_DIMENSION{width, height};
  U8 magic[4];
  U32 records = 0;
  if (!source.block(magic, 4) || std::memcmp(magic, "PBP1", 4) != 0 || !source.dword(&records)) {
    return VENDOR_ERR_FORMAT;
  }
  if (records > HTK_MAX_RECORDS) return VENDOR_ERR_OVERFLOW;
  LAYOUT layout(page);
  std::array<U8, HTK_MAX_PAYLOAD> payload{};
  for (U32 i = 0; i < records; ++i) {
    U8 kind = 0;
    U16 length = 0;
    if (!source.byte(&kind) || !source.word(&length)) return VENDOR_ERR_FORMAT;
    // Checked before the read because the payload goes into a buffer of fixed size, reused for
    // every record.
    if (length > HTK_MAX_PAYLOAD) return VENDOR_ERR_OVERFLOW;
    if (!source.block(payload.data(), length)) return VENDOR_ERR_FORMAT;
    // Stays in force for an unknown kind, which makes the whole page fail.
    ERRORCODE e = VENDOR_ERR_FORMAT;
    switch (kind) {
      case HTK_RECORD_TEXT:
        e = layout.text(payload.data(), length, -1);
        break;
      case HTK_RECORD_LINK:
        e = layout.link(payload.data(), length);
        break;
      case HTK_RECORD_ANCHOR:
        e = layout.anchor(payload.data(), length);
        break;
      default:
        break;
    }
    if (e != VENDOR_OK) return e;
  }
  layout.finish();
  return VENDOR_OK;
}

// A failed load leaves an empty page instead of the part laid out before the error.
ERRORCODE parsed(ERRORCODE e, HTML_PAGE_INFO* page) {
  if (e != VENDOR_OK) clear_layout(page);
  return e;
}

// A colour that cannot be resolved is drawn as 0.
COLOR resolve(U32 color) {
  COLOR rgb = 0;
  if (gr_ResolveColor(color, &rgb) != VENDOR_OK) return 0;
  return rgb;
}

// One character cell with its top-left pixel at (x, top), y up.
void draw_char(const GR_CONTEXT& gc, const KIT_FONT& f, char c, SINT x, SINT top, COLOR rgb) {
  // The cast to U8 keeps characters above 127 from turning into huge codes; those outside the font
  // show as '?'.
  U32 code = static_cast<U8>(c);
  if (code < KIT_FONT_FIRST_CHAR || code > KIT_FONT_LAST_CHAR) code = '?';
  // Whole bytes a row: 12 pixels need 2, so a 12 by 17 glyph takes 34 bytes.
  const U32 stride = static_cast<U32>(f.width + 7) / 8;
  const U8* glyph = f.glyphs + (code - KIT_FONT_FIRST_CHAR) * stride * static_cast<U32>(f.height);
  for (SINT row = 0; row < f.height; ++row) {
    const U8* bits = glyph + static_cast<U32>(row) * stride;
    for (SINT col = 0; col < f.width; ++col) {
      // The leftmost pixel is the high bit: column 9 is bit 0x40 of the second byte. Clear bits
      // paint nothing, so the background shows through.
      if ((bits[col / 8] & (0x80 >> (col % 8))) != 0) vendor_kit::plot(gc, x + col, top - row, rgb);
    }
  }
}

}  // namespace

ERRORCODE htk_initToolKit(U32) { return VENDOR_OK; }
ERRORCODE htk_shutdownToolKit() { return VENDOR_OK; }
ERRORCODE htk_garbageCollect() { return VENDOR_OK; }

ERRORCODE htk_initHtml_Page_Info(HTML_PAGE_INFO* page) {
  if (page == nullptr) return VENDOR_ERR_ARGUMENT;
  clear_layout(page);
  // Margins go back to their defaults, so a caller sets its own after this call and before
  // loading.
  page->page_details = HTK_PAGE_DETAILS{};
  page->fg_color = kDefaultFg;
  page->bg_color = kDefaultBg;
  page->hyperlink_color = kDefaultLink;
  page->highlight_fg_color = kDefaultBg;
  page->highlight_bg_color = kDefaultFg;
  return VENDOR_OK;
}

// Colours are stored as given and resolved by htk_drawPage, so a change shows at the next drawing
// without loading again.
#define HTK_COLOR_SETTER(name, field)                      \
  ERRORCODE name(HTML_PAGE_INFO* page, U32 color) {        \
    if (page == nullptr) return VENDOR_ERR_ARGUMENT;       \
    page->field = color;                                   \
    return VENDOR_OK;                                      \
  }
HTK_COLOR_SETTER(htk_setFgColor, fg_color)
HTK_COLOR_SETTER(htk_setBgColor, bg_color)
HTK_COLOR_SETTER(htk_setHyperLinkColor, hyperlink_color)
HTK_COLOR_SETTER(htk_setHighlightFgColor, highlight_fg_color)
HTK_COLOR_SETTER(htk_setHighlightBgColor, highlight_bg_color)
#undef HTK_COLOR_SETTER

ERRORCODE htk_loadPage(SINT width, SINT height, const unsigned char* filename, HTML_PAGE_INFO* page) {
  if (page == nullptr || filename == nullptr) return VENDOR_ERR_ARGUMENT;
  ht_file fp{};
  if (VENDORKIT_hooks().pb_fileopen(const_cast<unsigned char*>(filename), &fp) != 0) {
    // The page loaded before is given up even when the new file cannot be opened.
    clear_layout(page);
    return VENDOR_ERR_NOT_FOUND;
  }
  FILE_SOURCE source(&fp);
  const ERRORCODE e = parse(source, width, height, page);
  // Closed before the result is looked at, so a bad page does not leave the file open.
  VENDORKIT_hooks().pb_fileclose(&fp);
  return parsed(e, page);
}

// The strings are copied into the page, so the bytes need not outlive the call.
ERRORCODE htk_loadPageFromBytes(SINT width, SINT height, const U8* bytes, size_t count, HTML_PAGE_INFO* page) {
  if (page == nullptr || (bytes == nullptr && count > 0)) return VENDOR_ERR_ARGUMENT;
  MEMORY_SOURCE source(bytes, count);
  return parsed(parse(source, width, height, page), page);
}

ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, PIXELPOS start, const void*, BOOL highlight) {
  if (page == nullptr || gc == nullptr || gc->pixels == nullptr) return VENDOR_ERR_ARGUMENT;
  const COLOR bg = resolve(page->bg_color);
  for (SINT y = 0; y < gc->height; ++y) vendor_kit::span(*gc, 0, gc->width - 1, y, bg);
  const COLOR fg = resolve(page->fg_color);
  const COLOR linkColor = resolve(page->hyperlink_color);
  const COLOR hiFg = resolve(page->highlight_fg_color);
  const COLOR hiBg = resolve(page->highlight_bg_color);
  for (U32 i = 0; i < page->num_display_elements; ++i) {
    const HTK_DISPLAY_ELEMENT& e = page->display_elements[i];
    const KIT_FONT& f = kFonts[e.font];
    // Turns page rows, counted downwards, into bitmap rows, counted upwards, after scrolling: with
    // height 320, y 100 and start.py 60 the top is row 279.
    const SINT top = gc->height - 1 - (e.y - start.py);
    // Skips lines wholly below or above the bitmap; those partly in view are drawn and cut by the
    // clip area.
    if (top < 0 || top - f.height + 1 >= gc->height) continue;
    const SINT x = e.x - start.px;
    COLOR color = fg;
    if (e.link >= 0) {
      color = linkColor;
      // Every line of a wrapped link carries its index, so all of them light up together.
      if (highlight != 0 && e.link == page->active_link) {
        color = hiFg;
        const SINT right = x + static_cast<SINT>(e.length) * f.width - 1;
        // The bar goes down before the text, since draw_char sets only the lit pixels. An empty
        // line has right = x - 1 and gets no bar.
        for (SINT row = 0; row < f.height; ++row) vendor_kit::span(*gc, x, right, top - row, hiBg);
      }
    }
    const char* text = page->text.data() + e.text;
    for (U16 c = 0; c < e.length; ++c) draw_char(*gc, f, text[c], x + c * f.width, top, color);
  }
  return VENDOR_OK;
}

// The name must match exactly, and the first of several equal names wins. Used as start for
// htk_drawPage, the position brings the block after the anchor to the top.
ERRORCODE htk_getCommentPos(const HTML_PAGE_INFO* page, SINT, const char* comment, PIXELPOS* pos) {
  if (page == nullptr || comment == nullptr || pos == nullptr) return VENDOR_ERR_ARGUMENT;
  for (U32 i = 0; i < page->num_comments; ++i) {
    if (std::strcmp(page->text.data() + page->comments[i].name, comment) == 0) {
      *pos = PIXELPOS{0, page->comments[i].y};
      return VENDOR_OK;
    }
  }
  return VENDOR_ERR_NOT_FOUND;
}

// Moves the active link and hands out its target and page position. Stepping does not wrap round,
// and when there is no such link the active one stays as it was.
ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, SINT mode, HYPER_LINK_INFO* link) {
  if (page == nullptr || link == nullptr) return VENDOR_ERR_ARGUMENT;
  const S32 count = static_cast<S32>(page->num_hyper_links);
  S32 next = -1;
  switch (mode) {
    case HTK_LINK_FIRST:
      if (count == 0) return HTK_NO_NEXT_LINK;
      next = 0;
      break;
    case HTK_LINK_LAST:
      if (count == 0) return HTK_NO_PREVIOUS_LINK;
      next = count - 1;
      break;
    case HTK_LINK_NEXT:
      // With no active link this is -1 + 1, the first link.
      next = page->active_link + 1;
      if (next >= count) return HTK_NO_NEXT_LINK;
      break;
    case HTK_LINK_PREVIOUS:
      // With no active link it starts from the last; on a page without links that gives -1 and is
      // refused below.
      next = page->active_link < 0 ? count - 1 : page->active_link - 1;
      if (next < 0) return HTK_NO_PREVIOUS_LINK;
      break;
    default:
      return VENDOR_ERR_ARGUMENT;
  }
  page->active_link = next;
  const HTK_LINK& l = page->hyper_links[static_cast<size_t>(next)];
  // The extra byte is the closing zero written by LAYOUT::store.
  std::memcpy(link->hyper_link, page->text.data() + l.target, static_cast<size_t>(l.target_length) + 1);
  link->pos = PIXELPOS{l.x, l.y};
  return VENDOR_OK;
}

ERRORCODE htk_deactivateHyperLink(HTML_PAGE_INFO* page) {
  if (page == nullptr) return VENDOR_ERR_ARGUMENT;
  // After this, HTK_LINK_NEXT begins at the first link again and HTK_LINK_PREVIOUS at the last.
  page->active_link = -1;
  return VENDOR_OK;
}

HTK_DIMENSION htk_fontCell(U32 index) {
  // A cell of 0 by 0 tells the caller that there is no such font.
  if (index >= HTK_FONTS) return HTK_DIMENSION{0, 0};
  return HTK_DIMENSION{kFonts[index].width, kFonts[index].height};
}
