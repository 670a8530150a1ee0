/*
 * Loads the glyph masks of one font size and paints text with them into an 8-bit bitmap.
 * TextImagesInit reads the font list and passes on to TextChangeFontSize, which finds the size's
 * file name in that list and lets the image parser fill the glyph table and mask block. TextRender
 * works out the block's size and pen position, then calls DrawText once, or five times with a
 * halo. TextImages owns the list and the mask block, and a null pGlyphData means nothing can be
 * drawn. Input y counts from the top, while DrawText works in rows counted from the bottom.
 */
#include "lakechart/cl_text.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_fixed.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_palette.h"

namespace {

using i64 = std::int64_t;

// Statistics row of the font reads.
constexpr int kReadCategory = 0;
// No glyph of a card is this large; a record claiming more is damaged.
constexpr std::int32_t kMaxGlyphSide = 4096;

std::int32_t le32(const unsigned char* p) { return static_cast<std::int32_t>(cl_le32(p)); }

// folder + name in 128 bytes, at most 127 characters.
void join(char (&out)[FONT_NAME_BYTES], const char* folder, const char* name) {
  // No separator is put between the parts, so folder must end with its own. A null folder counts
  // as empty, and a path that is too long is cut without an error.
  size_t used = 0;
  for (const char* part : {folder != nullptr ? folder : "", name}) {
    for (; *part != '\0' && used < sizeof out - 1; ++part) out[used++] = *part;
  }
  out[used] = '\0';
}

// Characters 32 to 127 use slots 1 to 96, so 'A' (65) finds slot 34; all other bytes share slot 0.
// A slot whose code is 0 gives null, and callers then skip the character with no advance.
const GlyphEntry* glyph_of(const TextImages* ti, unsigned char c) {
  const GlyphEntry* g = &ti->glyphs[c >= 32 && c <= 127 ? c - 31 : 0];
  return g->code != 0 ? g : nullptr;
}

// The height (tallest glyph) and width (sum of advances) of the line that
// starts at text[from], and where it ends (its LF or the end).
struct LineSize {
  i64 width;
  i64 height;
  int end;
};

// An empty line, or one whose characters have no glyphs, has height 0 and so moves the pen down by
// nothing.
LineSize line_size(const TextImages* ti, const char* text, int length, int from) {
  LineSize s{0, 0, from};
  for (; s.end < length && text[s.end] != '\n'; ++s.end) {
    const GlyphEntry* g = glyph_of(ti, static_cast<unsigned char>(text[s.end]));
    if (g == nullptr) continue;
    s.width += g->width;
    if (g->height > s.height) s.height = g->height;
  }
  return s;
}

// Pixels outside the bitmap are dropped here one by one, so DrawText can let glyphs hang over any
// edge. The 64-bit coordinates keep far-off pens from wrapping back into the picture.
void plot(BmBitmap* bm, i64 col, i64 row, unsigned char index) {
  if (col < 0 || row < 0 || col >= bm->iWidth || row >= bm->iHeight) return;
  bm->pData[row * bm->iWidth + col] = index;
}

// Clearing the pointers lets this run again on the same record, as when a failed load is followed
// by TextImagesDestroy.
void free_all(TextImages* ti) {
  if (ti->pGlyphData != nullptr) cl_free(ti->pGlyphData);
  if (ti->pFontList != nullptr) cl_free(ti->pFontList);
  ti->pGlyphData = nullptr;
  ti->pFontList = nullptr;
  ti->nFontCount = 0;
}

}  // namespace

// Two passes: the first turns each LF into a NUL and counts the runs, the second scans one entry
// from each. "18,a.bin", LF, LF, "24,b.bin", LF gives 2 entries. The names are copied, so the
// caller may free the text afterwards. One bad line refuses the whole list, and the record's old
// list is replaced only when every line has parsed.
ClError TextParseFontList(TextImages* ti, char* text) {
  // Lines are the runs between LFs; an empty run is no line, so a final LF
  // starts none.
  int lines = 0;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      *p = '\0';
    } else if (p == text || p[-1] == '\0') {
      // The LF before this character has already become a NUL, which is what marks the start of a
      // new run.
      ++lines;
    }
  }
  if (lines == 0) return clError_FontFileEmpty;
  auto* list = static_cast<FontListEntry*>(cl_malloc(static_cast<unsigned>(lines) * sizeof(FontListEntry)));
  if (list == nullptr) return clError_MemAlloc;
  char* at = text;
  for (int i = 0; i < lines; ++i) {
    while (*at == '\0') ++at;
    long size = 0;
    char name[FONT_NAME_BYTES] = {};
    // %127s leaves room for the NUL in name and stops at white space, so the CR of a CRLF line
    // never gets into the file name.
    if (std::sscanf(at, "%ld ,%127s\r", &size, name) != 2) {
      cl_free(list);
      return clError_FontFileInvalid;
    }
    list[i].size = static_cast<std::int32_t>(size);
    std::memcpy(list[i].name, name, sizeof name);
    at += std::strlen(at);
  }
  if (ti->pFontList != nullptr) cl_free(ti->pFontList);
  ti->pFontList = list;
  ti->nFontCount = lines;
  return clError_Success;
}

// Everything is checked and allocated before the record is touched, so on an error it keeps its
// former glyphs and masks. When two records carry the same code, or both fall into slot 0, the
// later one wins.
ClError TextParseFontImage(TextImages* ti, const unsigned char* bytes, int L) {
  if (L < 4) return clError_FontFileInvalid;
  const i64 n = le32(bytes);
  // The product is taken in 64 bits, so a huge n cannot wrap round and pass the check.
  if (n < 0 || 4 + GLYPH_RECORD_BYTES * n > L) return clError_FontFileInvalid;
  const i64 maskBytes = L - 4 - GLYPH_RECORD_BYTES * n;
  // The 8 bytes are the length field and n. With n = 2 the masks begin at file byte 40, so a
  // stored offset of 40 becomes 0 in the glyph data.
  const i64 maskStart = 8 + GLYPH_RECORD_BYTES * n;  // from the file's start

  GlyphEntry table[GLYPH_SLOTS] = {};
  for (i64 i = 0; i < n; ++i) {
    const unsigned char* rec = bytes + 4 + GLYPH_RECORD_BYTES * i;
    GlyphEntry g{le32(rec), le32(rec + 4), le32(rec + 8), le32(rec + 12)};
    swap32(&g.code);
    swap32(&g.offset);
    swap32(&g.width);
    swap32(&g.height);
    // Every mask must lie inside the mask bytes: the drawing reads it whole.
    const i64 at = static_cast<i64>(g.offset) - maskStart;
    // The side limit also keeps width times height within 16777216, so DrawText can index a mask
    // with an int.
    if (g.width < 0 || g.height < 0 || g.width > kMaxGlyphSide || g.height > kMaxGlyphSide || at < 0 ||
        at + static_cast<i64>(g.width) * g.height > maskBytes) {
      return clError_FontFileInvalid;
    }
    g.offset = static_cast<std::int32_t>(at);
    table[g.code >= 32 && g.code <= 127 ? g.code - 31 : 0] = g;
  }

  // At least one byte is allocated even without masks, because a null pGlyphData stands for no
  // font loaded.
  auto* data = static_cast<unsigned char*>(cl_malloc(maskBytes > 0 ? static_cast<unsigned>(maskBytes) : 1u));
  if (data == nullptr) return clError_TextMemAlloc;
  if (maskBytes > 0) std::memcpy(data, bytes + 4 + GLYPH_RECORD_BYTES * n, static_cast<size_t>(maskBytes));
  if (ti->pGlyphData != nullptr) cl_free(ti->pGlyphData);
  ti->pGlyphData = data;
  std::memcpy(ti->glyphs, table, sizeof table);
  return clError_Success;
}

// The record is zeroed without freeing anything, so it must own no blocks on entry. After any
// error both blocks are released again.
ClError TextImagesInit(TextImages* ti, const char* folder, int size) {
  std::memset(ti, 0, sizeof *ti);
  char path[FONT_NAME_BYTES];
  join(path, folder, "fonts.txt");
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return clError_FontFileIo;

  ClError e = clError_Success;
  char* text = nullptr;
  long length = -1;
  if (db_fseek(f, 0, SEEK_END) != 0 || (length = db_ftell(f)) < 0) {
    e = clError_FontFileIo;
  } else if (length == 0) {
    e = clError_FontFileEmpty;
  } else if (db_fseek(f, 0, SEEK_SET) != 0) {
    e = clError_FontFileIo;
  } else if (length >= INT32_MAX || (text = static_cast<char*>(cl_malloc(static_cast<unsigned>(length) + 1))) == nullptr) {
    e = clError_TextMemAlloc;
  } else if (db_fread(text, kReadCategory, static_cast<int>(length), f) != static_cast<int>(length)) {
    e = clError_FontFileIo;
  } else {
    text[length] = '\0';
    e = TextParseFontList(ti, text);
  }
  db_fclose(f);
  if (text != nullptr) cl_free(text);
  if (e != clError_Success) {
    free_all(ti);
    return e;
  }
  e = TextChangeFontSize(ti, folder, size);
  if (e != clError_Success) free_all(ti);
  return e;
}

ClError TextChangeFontSize(TextImages* ti, const char* folder, int size) {
  if (size == ti->ucCurrentSize) return clError_Success;
  // The old masks go before the new file is opened; if loading then fails, pGlyphData stays null
  // and DrawText returns at once.
  if (ti->pGlyphData != nullptr) cl_free(ti->pGlyphData);
  ti->pGlyphData = nullptr;
  const FontListEntry* entry = nullptr;
  for (int i = 0; ti->pFontList != nullptr && i < ti->nFontCount; ++i) {
    if (ti->pFontList[i].size == size) {
      entry = &ti->pFontList[i];
      break;
    }
  }
  if (entry == nullptr) return clError_FontFileMissing;
  char path[FONT_NAME_BYTES];
  join(path, folder, entry->name);
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return clError_FontFileIo;

  ClError e = clError_Success;
  unsigned char* block = nullptr;
  const int L = cl_freadS32(f);
  if (L < 4) {
    // A position below 4 means the length field itself could not be read, which is an I/O error;
    // otherwise the number was read but is too small to cover n.
    e = db_ftell(f) < 4 ? clError_FontFileIo : clError_FontFileInvalid;
  } else if ((block = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(L)))) == nullptr) {
    e = clError_TextMemAlloc;
  } else if (db_fread(block, kReadCategory, L, f) != L) {
    e = clError_FontFileIo;
  }
  db_fclose(f);
  if (e == clError_Success) e = TextParseFontImage(ti, block, L);
  if (block != nullptr) cl_free(block);
  if (e == clError_Success) ti->ucCurrentSize = static_cast<unsigned char>(size);
  return e;
}

CL_BOOL TextImagesAreValid(const TextImages* ti) { return ti != nullptr && ti->pGlyphData != nullptr ? TRUE : FALSE; }

void TextImagesDestroy(TextImages* ti) {
  if (ti == nullptr) return;
  free_all(ti);
}

void DrawText(const TextImages* ti, int x0, int y0, BmBitmap* bm, int penX, int penY, int angle, const char* text,
              int length, unsigned char colorIndex) {
  if (ti == nullptr || ti->pGlyphData == nullptr || bm == nullptr || bm->pData == nullptr || text == nullptr) return;
  const bool straight = angle == 0;
  // Degrees become radians in 8.8: 90 * 256 / 180 = 128, times 804 is 102912, shifted down to 402,
  // about 1.57.
  const i64 t = ((static_cast<i64>(angle) * 256) / 180 * 804) >> 8;
  const i64 C = FxCos(static_cast<int>(t));
  const i64 S = FxSin(static_cast<int>(t));
  i64 penRow = penY;
  for (int from = 0; from <= length;) {
    const LineSize line = line_size(ti, text, length, from);
    // The pen row is the line's bottom row, since masks are stored bottom row first. Glyphs of
    // different heights therefore share a bottom edge.
    penRow -= line.height;
    i64 pen = penX;
    for (int k = from; k < line.end; ++k) {
      const GlyphEntry* g = glyph_of(ti, static_cast<unsigned char>(text[k]));
      if (g == nullptr) continue;
      const unsigned char* mask = ti->pGlyphData + g->offset;
      for (int r = 0; r < g->height; ++r) {
        for (int c = 0; c < g->width; ++c) {
          if (mask[r * g->width + c] != 0) continue;
          if (straight) {
            plot(bm, pen + c, penRow + r, colorIndex);
            continue;
          }
          const i64 u = pen - x0 + c;
          const i64 v = penRow - y0 + r;
          // The offset from the centre is turned and added to it in 8.8; the 128 places it at the
          // middle of the pixel.
          const i64 X = static_cast<i64>(x0) * 256 + 128 + C * u - S * v;
          const i64 Y = static_cast<i64>(y0) * 256 + 128 + S * u + C * v;
          const i64 px = X >> 8;
          const i64 py = Y >> 8;
          // Turned pixels do not land on whole positions, so one that lies past the middle also
          // paints the next column, row or both, which closes gaps in the strokes. X = 2760 is
          // column 10 with fraction 200, so columns 10 and 11 are painted.
          const bool right = (X & 0xFF) > 127;
          const bool up = (Y & 0xFF) > 127;
          plot(bm, px, py, colorIndex);
          if (right) plot(bm, px + 1, py, colorIndex);
          if (up) plot(bm, px, py + 1, colorIndex);
          if (right && up) plot(bm, px + 1, py + 1, colorIndex);
        }
      }
      pen += g->width;
    }
    if (line.end >= length) break;
    from = line.end + 1;
  }
}

int TextRender(TextImages* ti, BmBitmap* bm, const char* text, int length, CL_BOOL bCentre, int x, int y, int angle,
               int, int color, int haloColor) {
  if (ti == nullptr || bm == nullptr || text == nullptr || length <= 0) return 0;
  int textIndex = 0;
  PaletteColorAdd(&bm->palette, color, &textIndex);
  i64 totalHeight = 0;
  i64 widest = 0;
  for (int from = 0; from <= length;) {
    const LineSize line = line_size(ti, text, length, from);
    totalHeight += line.height;
    if (line.width > widest) widest = line.width;
    if (line.end >= length) break;
    from = line.end + 1;
  }
  const i64 r = static_cast<i64>(bm->iHeight) - y;
  const int penX = cl_clamp_int(bCentre != FALSE ? x - widest / 2 : x);
  // The block is always centred on y vertically; bCentre affects x only. In a bitmap 200 high with
  // y = 50, r is 150, and two lines of 12 rows give penY 162: they fill rows 150 to 161 and 138 to
  // 149.
  const int penY = cl_clamp_int(r + totalHeight / 2);
  const int row = cl_clamp_int(r);
  if (haloColor != 0) {
    int haloIndex = 0;
    PaletteColorAdd(&bm->palette, haloColor, &haloIndex);
    const auto halo = static_cast<unsigned char>(haloIndex);
    // The halo is the same text shifted one pixel each way, drawn first so that the text covers
    // its middle. Only the pen is shifted, not the rotation centre, so the halo turns along with
    // the text.
    DrawText(ti, x, row, bm, cl_clamp_int(static_cast<i64>(penX) + 1), penY, angle, text, length, halo);
    DrawText(ti, x, row, bm, cl_clamp_int(static_cast<i64>(penX) - 1), penY, angle, text, length, halo);
    DrawText(ti, x, row, bm, penX, cl_clamp_int(static_cast<i64>(penY) + 1), angle, text, length, halo);
    DrawText(ti, x, row, bm, penX, cl_clamp_int(static_cast<i64>(penY) - 1), angle, text, length, halo);
  }
  DrawText(ti, x, row, bm, penX, penY, angle, text, length, static_cast<unsigned char>(textIndex));
  return 0;
}
