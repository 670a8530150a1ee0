// The TrueType text engine: faces, FreeType caches, font tables, horizontal
// text.
#include "graphics/g_truetype.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <freetype/ftmodapi.h>
#include <freetype/ftsizes.h>
#include <freetype/ftglyph.h>
#include <freetype/ftsystem.h>

#include "graphics/g_drawlog.h"
#include "graphics/g_faces.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype_internal.h"
#include "runtime/l_utils.h"
#include "runtime/model.h"
#include "runtime/u_wstring.h"

namespace {

constexpr std::array<S32, G_TRUETYPE_SLOTS> make_heights() {
  std::array<S32, G_TRUETYPE_SLOTS> h{};
  for (int i = 0; i < G_TRUETYPE_SLOTS; ++i) h[i] = i * 60 / 44;
  return h;
}
constexpr std::array<S32, G_TRUETYPE_SLOTS> make_sizes() {
  std::array<S32, G_TRUETYPE_SLOTS> s{};
  for (int i = 0; i < G_TRUETYPE_SLOTS; ++i) s[i] = i;
  return s;
}
constexpr auto kHeights = make_heights();
constexpr auto kSizes = make_sizes();

// Cache limits. Every face the model loads stays open (a face evicted from
// the manager would be closed under its descriptor), and 16 sizes hold the
// sizes of a busy screen (menus at 14 and 17, data boxes from 9 to 100)
// without re-creating a size at every change of font. The bytes bound the
// glyph bitmaps; measured on our faces: the 71 letters, digits and signs of
// the Latin bold face take 11 KB at size 14, 16 KB at 17, 23 KB at 21, 54 KB
// at 32, and ten digits at size 100 about 74 KB, so a Latin screen needs some
// 200 KB; 200 ideographs take 49 KB at size 14, 70 KB at 17 and 100 KB at 21,
// so a CJK screen of a few hundred distinct characters in three sizes needs
// about 500 KB. The model that loads the Unicode face therefore gets the
// larger cache (32 KB would not hold one size-17 menu of ideographs).
constexpr FT_UInt kDomesticFaces = 2, kDomesticSizes = 16;
constexpr FT_ULong kDomesticBytes = 0x80000;  // 512 KiB
constexpr FT_UInt kInternationalFaces = 3, kInternationalSizes = 16;
constexpr FT_ULong kInternationalBytes = 0x100000;  // 1 MiB

// The small-bitmap cache keeps a glyph's top, left and advance in signed
// bytes: from about 120 pixels per em the tall and wide glyphs no longer fit
// and come back "absent" (and are rendered again at every lookup). Glyphs of
// larger pixel sizes are taken from FreeType's image cache instead.
constexpr FT_UInt kLargestSmallBitmapSize = 96;

FT_Library s_FontLibrary = nullptr;
bool s_bUnicodeFaceLoaded = false;

// FreeType's memory: every block zero-filled. The cache manager of FreeType
// 2.12 (Debian 12) allocates its record without clearing it and never sets
// its byte count, so on a heap that has been used before the count starts as
// garbage: either far above the limit, and every new glyph then flushes the
// whole cache (each glyph is rendered again on every draw), or a count that
// never reaches the limit. Zeroed blocks start it at 0 whatever the heap held.
std::atomic<U32> s_u32FreeTypeAllocations{0};
std::atomic<S32> s_s32FreeTypeLiveBlocks{0};
void* ft_alloc(FT_Memory, long size) {
  s_u32FreeTypeAllocations.fetch_add(1, std::memory_order_relaxed);
  void* block = std::calloc(1, static_cast<size_t>(size));
  if (block != nullptr) s_s32FreeTypeLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}
void ft_free(FT_Memory, void* block) {
  if (block != nullptr) s_s32FreeTypeLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}
void* ft_realloc(FT_Memory, long, long new_size, void* block) {
  void* grown = std::realloc(block, static_cast<size_t>(new_size));  // FreeType clears what it adds itself
  if (block == nullptr && grown != nullptr) s_s32FreeTypeLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return grown;
}
FT_MemoryRec_ s_FreeTypeMemory{nullptr, ft_alloc, ft_free, ft_realloc};

// FT_Init_FreeType with the zero-filling memory above.
FT_Error init_freetype(FT_Library* library) {
  const FT_Error err = FT_New_Library(&s_FreeTypeMemory, library);
  if (err != 0) return err;
  FT_Add_Default_Modules(*library);
  FT_Set_Default_Properties(*library);
  return 0;
}

}  // namespace

const std::array<S32, G_TRUETYPE_SLOTS> s_s32Heights = kHeights;
const std::array<S32, G_TRUETYPE_SLOTS> s_s32Sizes = kSizes;

FONT_DEF myriad_pro_fonts[2][G_TRUETYPE_SLOTS];
FONT_DEF arialuni_fonts[1][G_TRUETYPE_SLOTS];
int s_s32FixedWidths[3][256];

namespace g_tt {

FontFaceDescriptor s_FontFaceDesciptor[3];
FontInfo s_FontInfo[3][G_TRUETYPE_SLOTS];
FTC_Manager s_ftc_Manager = nullptr;
FTC_SBitCache s_sbits_cache = nullptr;
FTC_ImageCache s_image_cache = nullptr;
FTC_CMapCache s_cmap_cache = nullptr;
std::atomic<int> s_nCharmap{0};
std::atomic<BOOLEAN> s_bASCII{FALSE};
std::atomic<BOOLEAN> s_bMove{TRUE};
// How many times the glyph runs were forgotten (a start of the engine, the
// cache's bounds): what a thread keeps of a measured width is valid while
// this is unchanged. Written under RES_TRUETYPE_FONT, read without it.
std::atomic<U64> s_u64RunsForgotten{0};

FT_Size lookup_size(const FONT_DEF* f) {
  if (s_ftc_Manager == nullptr || f == nullptr || f->pu8TTFdata == nullptr) return nullptr;
  FT_Size size = nullptr;
  FTC_ScalerRec scaler = info(f)->scaler;
  if (FTC_Manager_LookupSize(s_ftc_Manager, &scaler, &size) != 0) return nullptr;
  return size;
}

FT_UInt glyph_of_byte(const FONT_DEF* f, U8 c, bool bAsciiHonoured) {
  if (bAsciiHonoured && s_bASCII.load()) return FT_Get_Char_Index(s_FontFaceDesciptor[0].face, c);
  return FTC_CMapCache_Lookup(s_cmap_cache, info(f)->scaler.face_id, s_nCharmap.load(), c);
}

FT_UInt glyph_of_unit(U16 u) { return FT_Get_Char_Index(s_FontFaceDesciptor[2].face, u); }

S32 kern(FT_Size size, FT_UInt prev, FT_UInt glyph) {
  FT_Vector delta{};
  FT_Activate_Size(size);  // kerning is scaled by the face's active size
  if (FT_Get_Kerning(size->face, prev, glyph, FT_KERNING_UNFITTED, &delta) != 0) return 0;
  return static_cast<S32>(delta.x >> 6);  // 26.6 to pixels, rounding toward minus infinity
}

bool glyph_bitmap(const FONT_DEF* f, FT_UInt glyph, GLYPH_BITMAP* out) {
  FTC_ImageTypeRec type = info(f)->imageType;
  if (type.height <= kLargestSmallBitmapSize) {
    FTC_SBit sb = nullptr;
    if (FTC_SBitCache_Lookup(s_sbits_cache, &type, glyph, &sb, nullptr) != 0) return false;
    if (sb->buffer != nullptr || sb->width != 255 || sb->height != 0) {
      *out = GLYPH_BITMAP{sb->width, sb->height, sb->pitch, sb->top, sb->buffer};
      return true;
    }
    // Marked absent: too large after all, or not loadable; the image cache decides.
  }
  FT_Glyph g = nullptr;
  if (FTC_ImageCache_Lookup(s_image_cache, &type, glyph, &g, nullptr) != 0 || g->format != FT_GLYPH_FORMAT_BITMAP)
    return false;
  const FT_BitmapGlyph bg = reinterpret_cast<FT_BitmapGlyph>(g);
  *out = GLYPH_BITMAP{static_cast<S32>(bg->bitmap.width), static_cast<S32>(bg->bitmap.rows), bg->bitmap.pitch, bg->top,
                      bg->bitmap.buffer};
  return true;
}

}  // namespace g_tt

using namespace g_tt;

namespace {

// Lays a text out in the engine's text form (wide in a Unicode language):
// on_glyph(pen x, bitmap, glyph index) for each glyph; it returns false to
// stop the text there. Returns the final pen x; *whole becomes false when a
// glyph's bitmap could not be had (the glyph is then passed over).
template <class F>
S32 layout(const char* pText, const FONT_DEF* f, FT_Size size, S32 pen, F&& on_glyph, bool* whole = nullptr) {
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const U32 n = wide ? U_WSTRING_u32w_strlen(pText, FALSE) / 2 : static_cast<U32>(std::strlen(pText));
  const S32 space = static_cast<S32>(f->u32Height / 2);
  const S32 gap = static_cast<S32>(f->u32Height / 64 + 1);
  FT_UInt prev = 0;
  for (U32 i = 0; i < n; ++i) {
    FT_UInt glyph;
    if (wide) {
      const U16 u = static_cast<U16>((static_cast<U8>(pText[2 * i]) << 8) | static_cast<U8>(pText[2 * i + 1]));
      if (u == 0x0020 || u == 0x3000) {
        pen += space;
        prev = 0;
        continue;
      }
      glyph = glyph_of_unit(u);
    } else {
      const U8 c = static_cast<U8>(pText[i]);
      if (c == 0x20) {
        pen += space;
        prev = 0;
        continue;
      }
      glyph = glyph_of_byte(f, c, true);
    }
    if (glyph == 0) {
      prev = 0;
      continue;
    }
    if (prev != 0) pen += kern(size, prev, glyph);
    GLYPH_BITMAP gb;
    if (glyph_bitmap(f, glyph, &gb)) {
      if (!on_glyph(pen, gb, glyph)) break;
      pen += gb.width + gap;
    } else if (whole != nullptr) {
      *whole = false;
    }
    prev = glyph;
  }
  return pen;
}

// ---- Glyph runs ----
// A text laid out once in one font and text form: where each of its glyphs
// goes and the pen after it. Names and labels are drawn again at every frame
// (and five times with an outline), so their layout, character lookups,
// kerning and bitmap lookups are done once. The coverage is copied out of
// FreeType's caches, which may flush their glyphs at any lookup. Runs and
// glyphs are dropped together at a start of the engine and when the cache
// reaches its bounds.
// A glyph's coverage copied out, with the columns of each row from its first
// to its last covered pixel (a row without one from 1 to 0).
struct CachedGlyph {
  std::vector<U8> bytes;
  std::vector<std::array<U16, 2>> spans;
};
struct RunGlyph {
  S32 pen;  // from the text's start
  GLYPH_BITMAP bitmap;
  const std::array<U16, 2>* spans;  // one a row, or nullptr for an empty bitmap
};
struct Composite;
struct GlyphRun {
  std::vector<RunGlyph> glyphs;
  S32 advance = 0;
  // Rows from the baseline (y up) that every glyph's bitmap spans: lowest
  // bottom and highest top; the same of the glyphs with coverage, and their
  // columns from the text's start.
  S32 allLow = 0, allTop = 0;
  bool hasInk = false;
  S32 inkLow = 0, inkTop = 0, inkLeft = 0, inkRight = 0;
  // The last composition of several puts of this run (see TextBatch), and
  // when it last drew (the cache's count of composite draws).
  mutable std::unique_ptr<Composite> composite;
  mutable U64 lastDrawn = 0;
};
struct GlyphKey {
  const void* font;
  FT_UInt glyph;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    return std::hash<const void*>()(k.font) ^ (static_cast<size_t>(k.glyph) * 0x9E3779B97F4A7C15ull);
  }
};
constexpr size_t kMaxRuns = 8192;
constexpr size_t kMaxGlyphBytes = 256 * 1024;
// Guarded by RES_TRUETYPE_FONT. Never destroyed: a task may still draw
// while the process ends.
struct RunCache {
  std::unordered_map<std::string, GlyphRun> runs;
  std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> glyphs;  // node-based: the bytes stay put
  size_t glyphBytes = 0;
  size_t compositeBytes = 0;
  // How many runs hold a composite; composite draws so far; while
  // `drawnSince` holds, no composite last drew before `oldestDrawn` (the
  // runs are then not searched for one to drop).
  size_t composed = 0;
  U64 compositeDraws = 0;
  bool drawnSince = false;
  U64 oldestDrawn = 0;
  // Counts the forgettings: a run kept across a release of the mutex is
  // still the one looked up while this is unchanged.
  U64 generation = 0;
  std::string key;  // the key being looked up, kept to spare an allocation a text
  std::string lastKey;
  const GlyphRun* last = nullptr;  // the run of lastKey, or none
};

const GlyphRun* remember(RunCache& c, const GlyphRun* run) {
  c.lastKey = c.key;
  c.last = run;
  return run;
}
RunCache& run_cache() {
  static RunCache* const cache = new RunCache;
  return *cache;
}

void forget_runs() {
  RunCache& c = run_cache();
  c.runs.clear();
  c.glyphs.clear();
  c.glyphBytes = 0;
  c.compositeBytes = 0;
  c.composed = 0;
  c.drawnSince = false;
  c.last = nullptr;
  ++c.generation;
  s_u64RunsForgotten.store(c.generation);
}

// The run of a text in a font and the engine's current text form; nullptr
// when a glyph's bitmap could not be had (the text is then laid out as it is
// drawn, and nothing is kept).
const GlyphRun* glyph_run(const char* pText, const FONT_DEF* f, FT_Size size) {
  RunCache& c = run_cache();
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const size_t bytes = wide ? U_WSTRING_u32w_strlen(pText, FALSE) : std::strlen(pText);
  const void* font = info(f);
  const U32 height = f->u32Height;
  const int charmap = s_nCharmap.load();
  const char flags[] = {static_cast<char>(wide ? 1 : 0), static_cast<char>(s_bASCII.load() != FALSE ? 1 : 0),
                        static_cast<char>(charmap)};
  c.key.assign(reinterpret_cast<const char*>(&font), sizeof font);
  c.key.append(reinterpret_cast<const char*>(&height), sizeof height);
  c.key.append(flags, sizeof flags);
  c.key.append(pText, bytes);
  // A name is measured and put several times running: the last run found
  // is asked first.
  if (c.last != nullptr && c.key == c.lastKey) return c.last;
  if (const auto hit = c.runs.find(c.key); hit != c.runs.end()) return remember(c, &hit->second);

  if (c.runs.size() >= kMaxRuns || c.glyphBytes > kMaxGlyphBytes) forget_runs();  // runs point into the glyphs
  GlyphRun run;
  bool whole = true;
  run.advance = layout(
      pText, f, size, 0,
      [&](S32 pen, const GLYPH_BITMAP& gb, FT_UInt glyph) {
        if (gb.buffer != nullptr && (gb.pitch < 0 || gb.height < 0)) {
          whole = false;  // rows bottom up: drawn from FreeType's own bitmap
          return true;
        }
        const size_t n = gb.buffer == nullptr ? 0 : static_cast<size_t>(gb.pitch) * static_cast<size_t>(gb.height);
        auto [it, fresh] = c.glyphs.try_emplace(GlyphKey{font, glyph});
        CachedGlyph& cached = it->second;
        if (fresh && n != 0) {
          cached.bytes.assign(gb.buffer, gb.buffer + n);
          for (S32 row = 0; row < gb.height; ++row) {
            const U8* line = gb.buffer + static_cast<size_t>(row) * static_cast<size_t>(gb.pitch);
            S32 lo = 0, hi = gb.width - 1;
            while (lo <= hi && line[lo] == 0) ++lo;
            while (hi >= lo && line[hi] == 0) --hi;
            cached.spans.push_back(lo <= hi ? std::array<U16, 2>{static_cast<U16>(lo), static_cast<U16>(hi)}
                                            : std::array<U16, 2>{1, 0});
          }
          c.glyphBytes += n + cached.spans.size() * sizeof cached.spans[0];
        }
        GLYPH_BITMAP copy = gb;
        copy.buffer = n == 0 ? nullptr : cached.bytes.data();
        run.glyphs.push_back(RunGlyph{pen, copy, n == 0 ? nullptr : cached.spans.data()});
        return true;
      },
      &whole);
  if (!whole) return nullptr;
  bool first = true;
  for (const RunGlyph& g : run.glyphs) {
    const S32 low = g.bitmap.top - g.bitmap.height;
    run.allLow = first ? low : std::min(run.allLow, low);
    run.allTop = first ? g.bitmap.top : std::max(run.allTop, g.bitmap.top);
    first = false;
    if (g.bitmap.buffer == nullptr) continue;
    const S32 right = g.pen + g.bitmap.width - 1;
    run.inkLow = run.hasInk ? std::min(run.inkLow, low) : low;
    run.inkTop = run.hasInk ? std::max(run.inkTop, g.bitmap.top) : g.bitmap.top;
    run.inkLeft = run.hasInk ? std::min(run.inkLeft, g.pen) : g.pen;
    run.inkRight = run.hasInk ? std::max(run.inkRight, right) : right;
    run.hasInk = true;
  }
  return remember(c, &c.runs.emplace(c.key, std::move(run)).first->second);
}

// x / 255 rounded down, for every x a blended channel takes (at most
// 255 x 63): 16-bit arithmetic is enough, and a row is done 8 pixels at a time.
constexpr U16 div255(U16 x) { return static_cast<U16>((x + 1 + (x >> 8)) >> 8); }
constexpr bool div255_exact() {
  for (U32 x = 0; x <= 255 * 63; ++x) {
    if (div255(static_cast<U16>(x)) != x / 255) return false;
  }
  return true;
}
static_assert(div255_exact());

// A pixel d covered a/255 by the text's channels: each channel
// (a t + (255 - a) d) / 255, rounded down. Coverage 0 gives d and 255 the
// text's colour exactly, so a row needs no branch.
inline COLOR blend(COLOR d, U16 a, U16 tr, U16 tg, U16 tb) {
  const U16 na = static_cast<U16>(255 - a);
  const U16 r = div255(static_cast<U16>(a * tr + na * ((d >> 11) & 0x1F)));
  const U16 g = div255(static_cast<U16>(a * tg + na * ((d >> 5) & 0x3F)));
  const U16 b = div255(static_cast<U16>(a * tb + na * (d & 0x1F)));
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// The same blend with the three channels in 16-bit lanes of one word (red,
// green, blue from the top): each lane is the channel's sum as above, and
// x / 255 is taken in every lane at once (no lane carries into the next).
inline U64 spread(COLOR c) {
  return (static_cast<U64>(c >> 11) << 32) | (static_cast<U64>((c >> 5) & 0x3F) << 16) | (c & 0x1Fu);
}
inline COLOR blend_spread(COLOR d, U16 a, U64 text) {
  U64 x = a * text + static_cast<U64>(255 - a) * spread(d);
  x = ((x + 0x0000000100010001ull + ((x >> 8) & 0x000000FF00FF00FFull)) >> 8) & 0x000000FF00FF00FFull;
  return static_cast<COLOR>(((x >> 32) << 11) | (((x >> 16) & 0x3F) << 5) | (x & 0x1F));
}

// Eight pixels at once (the compiler keeps them in one vector).
inline void blend8(COLOR* __restrict dst, const U8* __restrict src, U16 tr, U16 tg, U16 tb) {
  for (int x = 0; x < 8; ++x) dst[x] = blend(dst[x], src[x], tr, tg, tb);
}

// One row of a glyph: n pixels of dst covered by src, eight at a time. The
// last eight are blended from the row's pixels as they were, first, and put
// last: where they overlap the eight before, both give the same values.
void blend_row(COLOR* __restrict dst, const U8* __restrict src, S32 n, U16 tr, U16 tg, U16 tb) {
  if (n < 8) {
    for (S32 x = 0; x < n; ++x) dst[x] = blend(dst[x], src[x], tr, tg, tb);
    return;
  }
  COLOR last[8];
  std::memcpy(last, dst + n - 8, sizeof last);
  blend8(last, src + n - 8, tr, tg, tb);
  for (S32 x = 0; x < n - 8; x += 8) blend8(dst + x, src + x, tr, tg, tb);
  std::memcpy(dst + n - 8, last, sizeof last);
}

// Blends one glyph bitmap with its baseline at y; false when the glyph leaves
// the bitmap vertically (the text stops there).
// With `ink`, the screen box of the glyph's pixels that were drawn is added to it.
// With `spans`, the columns of each row that hold coverage (those outside
// would be left as they are).
bool draw_glyph(BITMAP* b, S32 pen, PIXEL base_y, const GLYPH_BITMAP& sb, COLOR color, G_DRAWLOG_BOX* ink,
                const std::array<U16, 2>* spans = nullptr) {
  const S32 rows = sb.height;
  const PIXEL y = base_y + sb.top - rows;
  if (y < 0 || y + rows >= b->pixels_high) return false;
  const S32 cols = std::min<S32>(sb.width, b->pixels_wide - pen);
  // Columns inside the bitmap and the clip rectangle.
  const S32 x_lo = std::max({pen, 0, b->s32ClipLeft});
  const S32 x_hi = std::min(pen + cols - 1, b->s32ClipRight);
  if (x_lo > x_hi || sb.buffer == nullptr) return true;
  const U16 tr = (color >> 11) & 0x1F, tg = (color >> 5) & 0x3F, tb = color & 0x1F;
  for (S32 k = 0; k < rows; ++k) {
    const PIXEL yy = y + k;
    if (yy < b->s32ClipBottom || yy > b->s32ClipTop) continue;
    const U8* src = sb.buffer + static_cast<std::ptrdiff_t>(rows - 1 - k) * sb.pitch;
    COLOR* dst = G_PIXEL_pcolRow(b, b->pixels_high_full_screen - 1 - yy);
    if (ink != nullptr) {
      const S32 row = b->pixels_high_full_screen - 1 - yy;
      for (S32 x = x_lo; x <= x_hi; ++x) {
        if (src[x - pen] != 0) ink->add(x, row, x, row);
      }
    }
    S32 from = x_lo, to = x_hi;
    if (spans != nullptr) {
      const std::array<U16, 2>& span = spans[rows - 1 - k];
      from = std::max(from, pen + span[0]);
      to = std::min(to, pen + span[1]);
    }
    if (from <= to) blend_row(dst + from, src + (from - pen), to - from + 1, tr, tg, tb);
  }
  return true;
}

// ---- Texts put together ----
// An outlined name is one text put five times: at the four diagonal
// neighbours in the outline's colour, then in place in its fill. Put after
// put, each blend reads what the one before left; composed once per run and
// set of puts, every covered pixel keeps its blends in the same order, so the
// pixels are the same. A pixel that some put covers wholly becomes a colour
// that no longer depends on what lay under it; the others keep their blends.

constexpr int kMaxBatchPuts = 8;
// A composite of a name of six glyphs at nominal size 14 takes some 3 KB;
// a full chart pane shows a few hundred names. Past the bound the composites
// not drawn for twice as many composite draws as there are composites go,
// the longest undrawn first; while none is that old a new set of puts is
// drawn put after put and not kept. So names drawn at every frame stay
// composed whatever passes once (readouts that change), and a pane of more
// names than the bound holds keeps the ones it holds instead of making every
// name again at every frame.
constexpr size_t kMaxCompositeBytes = 4 * 1024 * 1024;
constexpr size_t kKeptSteps = 8192;  // pixels of the box whose work lists stay between compositions

struct BatchPut {
  S32 x, y;  // the anchor
  COLOR colour;
  bool operator==(const BatchPut&) const = default;
};

// The puts relative to the first one's anchor, and what they make in the box
// of their glyphs (its top left xLo, yTop from the first anchor, y up): the
// pixels that some put covers wholly, which end as one colour whatever lay
// under them, and the others' blends, put by put. A pixel is its row in the
// box (from the top) << 8 | its column.
struct Composite {
  std::vector<BatchPut> puts;
  bool apart = false;  // drawn put after put
  S32 xLo = 0, yTop = 0;
  std::vector<U16> settledRuns;  // [first pixel, count] of each row's runs
  std::vector<COLOR> settled;
  std::vector<U16> blendAt;
  std::vector<U8> blend;
  std::array<U32, kMaxBatchPuts + 1> blendsOfPut{};  // put k's blends from [k] to [k + 1]
};

// Whether the put at (x, y) of the run draws every glyph whole: no glyph
// stops the text, and every covered glyph lies inside the bitmap and the clip
// rectangle (then it is nothing but its coverage blended in place).
bool run_inside(const GlyphRun& run, const BITMAP* b, S32 x, PIXEL y) {
  if (run.glyphs.empty()) return true;
  if (y + run.allLow < 0 || y + run.allTop >= b->pixels_high) return false;
  if (!run.hasInk) return true;
  return y + run.inkLow >= b->s32ClipBottom && y + run.inkTop - 1 <= b->s32ClipTop &&
         x + run.inkLeft >= std::max<S32>(0, b->s32ClipLeft) &&
         x + run.inkRight <= std::min<S32>(b->pixels_wide - 1, b->s32ClipRight);
}

// The old way: one put drawn glyph after glyph.
void draw_run(BITMAP* b, const GlyphRun& run, S32 x, PIXEL y, COLOR colour) {
  for (const RunGlyph& g : run.glyphs) {
    if (!draw_glyph(b, x + g.pen, y, g.bitmap, colour, nullptr, g.spans)) break;
  }
}

// Makes the composite of its puts; apart when the box is too large to address.
void compose(const GlyphRun& run, Composite* comp) {
  const std::vector<BatchPut>& puts = comp->puts;
  comp->settledRuns.clear();
  comp->settled.clear();
  comp->blendAt.clear();
  comp->blend.clear();
  comp->blendsOfPut.fill(0);
  comp->apart = false;
  S32 xLo = 0, xHi = -1, yLo = 0, yHi = -1;
  bool any = false;
  for (const BatchPut& p : puts) {
    for (const RunGlyph& g : run.glyphs) {
      if (g.bitmap.buffer == nullptr) continue;
      const S32 l = p.x + g.pen, r = l + g.bitmap.width - 1;
      const S32 lo = p.y + g.bitmap.top - g.bitmap.height, hi = p.y + g.bitmap.top - 1;
      xLo = any ? std::min(xLo, l) : l;
      xHi = any ? std::max(xHi, r) : r;
      yLo = any ? std::min(yLo, lo) : lo;
      yHi = any ? std::max(yHi, hi) : hi;
      any = true;
    }
  }
  comp->xLo = xLo;
  comp->yTop = yHi;
  if (!any) return;
  const S32 w = xHi - xLo + 1, h = yHi - yLo + 1;
  if (w > 255 || h > 256) {
    comp->apart = true;
    return;
  }
  const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
  static std::vector<std::vector<U16>> steps;  // under RES_TRUETYPE_FONT; kept for names, not for large texts
  if (steps.size() > kKeptSteps) std::vector<std::vector<U16>>().swap(steps);
  if (steps.size() < cells) steps.resize(cells);
  for (size_t i = 0; i < cells; ++i) steps[i].clear();
  auto cell = [&](S32 x, S32 y) { return static_cast<size_t>(yHi - y) * static_cast<size_t>(w) + static_cast<size_t>(x - xLo); };
  for (size_t k = 0; k < puts.size(); ++k) {
    for (const RunGlyph& g : run.glyphs) {
      const GLYPH_BITMAP& gb = g.bitmap;
      if (gb.buffer == nullptr) continue;
      for (S32 r = 0; r < gb.height; ++r) {
        const U8* line = gb.buffer + static_cast<std::ptrdiff_t>(r) * gb.pitch;
        const S32 y = puts[k].y + gb.top - 1 - r;
        for (S32 c = 0; c < gb.width; ++c) {
          if (line[c] == 0) continue;
          // Glyphs that overlap blend a pixel twice in one put, in their order.
          steps[cell(puts[k].x + g.pen + c, y)].push_back(static_cast<U16>(line[c] << 8 | k));
        }
      }
    }
  }
  // Per put, the pixels it blends that no later put covers wholly.
  std::array<std::vector<std::pair<U16, U8>>, kMaxBatchPuts> blends;
  for (size_t i = 0; i < cells; ++i) {
    const std::vector<U16>& st = steps[i];
    if (st.empty()) continue;
    const U16 at = static_cast<U16>((i / static_cast<size_t>(w)) << 8 | (i % static_cast<size_t>(w)));
    size_t from = st.size();
    while (from > 0 && (st[from - 1] >> 8) != 255) --from;
    if (from == 0) {
      for (const U16 step : st) blends[step & 0xFF].emplace_back(at, static_cast<U8>(step >> 8));
      continue;
    }
    COLOR v = puts[st[from - 1] & 0xFF].colour;
    for (size_t j = from; j < st.size(); ++j) {
      const COLOR t = puts[st[j] & 0xFF].colour;
      v = blend(v, static_cast<U16>(st[j] >> 8), (t >> 11) & 0x1F, (t >> 5) & 0x3F, t & 0x1F);
    }
    // Pixels of one row side by side extend one run (a row is narrower than
    // 256: the next row's first pixel never follows on).
    const size_t runs = comp->settledRuns.size();
    if (runs >= 2 && comp->settledRuns[runs - 2] + comp->settledRuns[runs - 1] == at) {
      ++comp->settledRuns[runs - 1];
    } else {
      comp->settledRuns.push_back(at);
      comp->settledRuns.push_back(1);
    }
    comp->settled.push_back(v);
  }
  for (size_t k = 0; k < puts.size(); ++k) {
    comp->blendsOfPut[k] = static_cast<U32>(comp->blendAt.size());
    for (const auto& [at, a] : blends[k]) {
      comp->blendAt.push_back(at);
      comp->blend.push_back(a);
    }
  }
  for (size_t k = puts.size(); k <= kMaxBatchPuts; ++k) comp->blendsOfPut[k] = static_cast<U32>(comp->blendAt.size());
}

size_t composite_bytes(const Composite& comp) {
  return sizeof comp + comp.puts.size() * sizeof(BatchPut) + comp.settledRuns.size() * sizeof(U16) + comp.settled.size() * sizeof(COLOR) +
         comp.blendAt.size() * (sizeof(U16) + sizeof(U8));
}

void draw_composite(BITMAP* b, const Composite& comp, S32 x0, PIXEL y0) {
  if (comp.settled.empty() && comp.blendAt.empty()) return;
  COLOR* const origin = G_PIXEL_pcolRow(b, b->pixels_high_full_screen - 1 - (y0 + comp.yTop)) + x0 + comp.xLo;
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(b->__u32PixelWidthOfBuffer);
  auto pixel = [&](U16 at) { return origin + static_cast<std::ptrdiff_t>(at >> 8) * stride + (at & 0xFF); };
  const COLOR* colour = comp.settled.data();
  for (size_t r = 0; r < comp.settledRuns.size(); r += 2) {
    COLOR* d = pixel(comp.settledRuns[r]);
    const U32 n = comp.settledRuns[r + 1];
    for (U32 i = 0; i < n; ++i) d[i] = colour[i];
    colour += n;
  }
  for (size_t k = 0; k < comp.puts.size(); ++k) {
    const U64 text = spread(comp.puts[k].colour);
    for (U32 i = comp.blendsOfPut[k]; i < comp.blendsOfPut[k + 1]; ++i) {
      COLOR* d = pixel(comp.blendAt[i]);
      *d = blend_spread(*d, comp.blend[i], text);
    }
  }
}

// The puts of this thread kept while a G_TRUETYPE_TEXT_BATCH lives: puts of
// one text in one font into one bitmap, each drawing its glyphs whole.
struct TextBatch {
  int depth = 0;
  BITMAP* bitmap = nullptr;
  const FONT_DEF* font = nullptr;
  std::array<S32, 4> clip{};
  std::string key;   // the run's key
  std::string text;  // the text, with its end
  U64 generation = 0;
  const GlyphRun* run = nullptr;
  std::vector<BatchPut> puts;
};
thread_local TextBatch t_batch;

// The last width a thread measured inside a batch, with all it depends on
// (font, text form, the text's bytes): an outlined name is measured again for
// each of its copies, and that is answered from here without the lock.
struct WidthMemo {
  bool valid = false;
  const FONT_DEF* font = nullptr;
  std::array<char, 3> form{};
  U64 forgotten = 0;
  std::string text;
  U32 width = 0;
};
thread_local WidthMemo t_width;

std::array<char, 3> text_form() {
  return {static_cast<char>(U_WSTRING_bIsUnicodeLanguage() != FALSE ? 1 : 0),
          static_cast<char>(s_bASCII.load() != FALSE ? 1 : 0), static_cast<char>(s_nCharmap.load())};
}
size_t text_bytes(const char* pText) {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? U_WSTRING_u32w_strlen(pText, FALSE) : std::strlen(pText);
}

std::array<S32, 4> clip_of(const BITMAP* b) { return {b->s32ClipLeft, b->s32ClipRight, b->s32ClipBottom, b->s32ClipTop}; }

void drop_composite(RunCache& c, const GlyphRun& run) {
  c.compositeBytes -= composite_bytes(*run.composite);
  --c.composed;
  c.drawnSince = false;
  run.composite.reset();
}

// Draws what the batch keeps, in order; RES_TRUETYPE_FONT held.
void flush(TextBatch& tb) {
  if (tb.puts.empty()) return;
  RunCache& c = run_cache();
  const GlyphRun* run = tb.run;
  if (tb.generation != c.generation) {
    // The runs were forgotten meanwhile: the text is laid out again.
    FT_Size size = lookup_size(tb.font);
    run = size != nullptr ? glyph_run(tb.text.data(), tb.font, size) : nullptr;
    for (const BatchPut& p : tb.puts) {
      if (run != nullptr) {
        draw_run(tb.bitmap, *run, p.x, p.y, p.colour);
      } else if (size != nullptr) {
        layout(tb.text.data(), tb.font, size, p.x,
               [&](S32 x, const GLYPH_BITMAP& gb, FT_UInt) { return draw_glyph(tb.bitmap, x, p.y, gb, p.colour, nullptr); });
      }
    }
    tb.puts.clear();
    return;
  }
  if (tb.puts.size() == 1) {
    draw_run(tb.bitmap, *run, tb.puts[0].x, tb.puts[0].y, tb.puts[0].colour);
    tb.puts.clear();
    return;
  }
  const BatchPut first = tb.puts[0];
  auto same_puts = [&](const Composite& comp) {
    if (comp.puts.size() != tb.puts.size()) return false;
    for (size_t k = 0; k < tb.puts.size(); ++k) {
      const BatchPut& p = tb.puts[k];
      if (!(comp.puts[k] == BatchPut{p.x - first.x, p.y - first.y, p.colour})) return false;
    }
    return true;
  };
  const Composite* comp = run->composite.get();
  ++c.compositeDraws;
  if (comp != nullptr && same_puts(*comp)) {
    // Drawn again: nothing to move (the stamp below is all it takes).
  } else {
    if (comp != nullptr) drop_composite(c, *run);
    comp = nullptr;
    while (c.compositeBytes > kMaxCompositeBytes && c.composed > 0) {
      const U64 stale = 2 * c.composed;
      if (c.drawnSince && c.compositeDraws - c.oldestDrawn <= stale) break;
      const GlyphRun* oldest = nullptr;
      for (const auto& kept : c.runs) {
        if (kept.second.composite != nullptr && (oldest == nullptr || kept.second.lastDrawn < oldest->lastDrawn))
          oldest = &kept.second;
      }
      if (oldest == nullptr) break;
      if (c.compositeDraws - oldest->lastDrawn <= stale) {
        c.drawnSince = true;
        c.oldestDrawn = oldest->lastDrawn;
        break;
      }
      drop_composite(c, *oldest);
    }
    if (c.compositeBytes > kMaxCompositeBytes) {
      for (const BatchPut& p : tb.puts) draw_run(tb.bitmap, *run, p.x, p.y, p.colour);
      tb.puts.clear();
      return;
    }
    auto made = std::make_unique<Composite>();
    for (const BatchPut& p : tb.puts) made->puts.push_back(BatchPut{p.x - first.x, p.y - first.y, p.colour});
    compose(*run, made.get());
    c.compositeBytes += composite_bytes(*made);
    run->composite = std::move(made);
    ++c.composed;
    comp = run->composite.get();
  }
  run->lastDrawn = c.compositeDraws;
  if (comp->apart) {
    for (const BatchPut& p : tb.puts) draw_run(tb.bitmap, *run, p.x, p.y, p.colour);
  } else {
    draw_composite(tb.bitmap, *comp, first.x, first.y);
  }
  tb.puts.clear();
}

void set_slot(int face, int i, FONT_DEF* def) {
  FontInfo& fi = s_FontInfo[face][i];
  const FTC_FaceID id = &s_FontFaceDesciptor[face];
  fi.scaler.face_id = id;
  fi.scaler.width = static_cast<FT_UInt>(s_s32Heights[i]);
  fi.scaler.height = static_cast<FT_UInt>(s_s32Heights[i]);
  fi.scaler.pixel = 1;
  fi.scaler.x_res = 0;
  fi.scaler.y_res = 0;
  fi.imageType.face_id = id;
  fi.imageType.width = static_cast<FT_UInt>(s_s32Heights[i]);
  fi.imageType.height = static_cast<FT_UInt>(s_s32Heights[i]);
  fi.imageType.flags = FT_LOAD_RENDER;  // 8-bit anti-aliased coverage
  *def = FONT_DEF{};
  def->pu8TTFdata = reinterpret_cast<const U8*>(&fi);
  def->u32Height = static_cast<U32>(i);
}

FONT_DEF* table_row(int face) { return face < 2 ? myriad_pro_fonts[face] : arialuni_fonts[0]; }

}  // namespace

FT_Error G_TRUETYPE_FaceRequester(FTC_FaceID face_id, FT_Library library, FT_Pointer, FT_Face* aface) {
  int d = 0;
  while (d < 3 && face_id != &s_FontFaceDesciptor[d]) ++d;
  if (d == 3) {
    log_me("Unknown face id: %p", face_id);
    return 1;
  }
  FontFaceDescriptor& desc = s_FontFaceDesciptor[d];
  if (desc.face == nullptr) {
    if (desc.pData == nullptr) return FT_Err_Invalid_Argument;  // a face this model does not load
    FT_Face face = nullptr;
    const FT_Error err = FT_New_Memory_Face(library, desc.pData, desc.nSize, 0, &face);
    if (err != 0) return err;
    desc.face = face;
  }
  *aface = desc.face;
  if (d == 2) return FT_Select_Charmap(desc.face, FT_ENCODING_UNICODE);
  return 0;
}

// Closes the cache manager (and the faces it opened) and the library.
static void release_freetype() {
  if (s_ftc_Manager != nullptr) FTC_Manager_Done(s_ftc_Manager);
  if (s_FontLibrary != nullptr) FT_Done_Library(s_FontLibrary);
  s_ftc_Manager = nullptr;
  s_sbits_cache = nullptr;
  s_cmap_cache = nullptr;
  s_image_cache = nullptr;
  s_FontLibrary = nullptr;
}

BOOLEAN G_TRUETYPE_bInit() {
  MutexGuard lock(RES_TRUETYPE_FONT);
  // A second start (a language or model change) begins from a closed
  // library, so the first one's caches are not lost with their memory.
  release_freetype();
  forget_runs();
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  for (int f = 0; f < 3; ++f) {
    s_FontFaceDesciptor[f] = FontFaceDescriptor{};
    if (f < 2 || !domestic) s_FontFaceDesciptor[f].pData = G_FACES_pu8Data(f, &s_FontFaceDesciptor[f].nSize);
  }
  s_bUnicodeFaceLoaded = !domestic;
  const int faces = domestic ? 2 : 3;
  for (int f = 0; f < faces; ++f)
    for (int i = 0; i < G_TRUETYPE_SLOTS; ++i) set_slot(f, i, &table_row(f)[i]);

  FT_Error err = init_freetype(&s_FontLibrary);
  if (err == 0)
    err = FTC_Manager_New(
        s_FontLibrary, domestic ? kDomesticFaces : kInternationalFaces, domestic ? kDomesticSizes : kInternationalSizes,
        domestic ? kDomesticBytes : kInternationalBytes, G_TRUETYPE_FaceRequester, nullptr, &s_ftc_Manager);
  if (err == 0) err = FTC_SBitCache_New(s_ftc_Manager, &s_sbits_cache);
  if (err == 0) err = FTC_CMapCache_New(s_ftc_Manager, &s_cmap_cache);
  if (err == 0) err = FTC_ImageCache_New(s_ftc_Manager, &s_image_cache);
  if (err != 0) return FALSE;

  for (int f = 0; f < faces; ++f)
    for (int i = 0; i < G_TRUETYPE_SLOTS; ++i) {
      FONT_DEF& def = table_row(f)[i];
      FT_Size size = nullptr;
      FTC_ScalerRec scaler = s_FontInfo[f][i].scaler;
      err = FTC_Manager_LookupSize(s_ftc_Manager, &scaler, &size);
      if (err != 0) continue;
      def.u32Ascender = static_cast<U32>(size->metrics.height / 64);
      def.u32Descender = static_cast<U32>(-(size->metrics.descender / 64));
      def.u32MaxWidth = static_cast<U32>(size->metrics.max_advance / 64);
    }

  // The digit 0 in the text form of the current language (a wide unit in a
  // Unicode language, so that it is not read as the unit 0x3000).
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  static const char kZero[] = "0";
  static const char kZeroWide[] = {0x00, 0x30, 0x00, 0x00};
  const char* zero = wide ? kZeroWide : kZero;
  std::memset(s_s32FixedWidths, 0, sizeof s_s32FixedWidths);
  for (int row = 0; row < 3; ++row) {
    if (row == 2 && !s_bUnicodeFaceLoaded) break;
    for (int s = 1; s < G_TRUETYPE_SLOTS; ++s) {
      const FONT_DEF* font = (wide && s_bUnicodeFaceLoaded) ? &arialuni_fonts[0][s] : &myriad_pro_fonts[row == 1][s];
      s_s32FixedWidths[row][s] = static_cast<int>(G_TRUETYPE_M_u32GetWidth(zero, font));
    }
  }
  return err == 0 ? TRUE : FALSE;
}

void G_TRUETYPE_vSelectFontSet(int nSelectSet) {
  s_nCharmap.store(nSelectSet == 1 || nSelectSet == 2 ? nSelectSet : 0);
}

void G_TRUETYPE_vSetASCIIMode(BOOLEAN bASCII) { s_bASCII.store(bASCII); }

U32 G_TRUETYPE_M_u32GetWidth(const char* pText, const FONT_DEF* pFontPtr) {
  if (pText == nullptr) return 0;
  WidthMemo& memo = t_width;
  const bool batched = t_batch.depth > 0;
  if (batched && memo.valid && memo.font == pFontPtr && memo.form == text_form() &&
      memo.forgotten == s_u64RunsForgotten.load() && memo.text.compare(0, std::string::npos, pText, text_bytes(pText)) == 0) {
    return memo.width;
  }
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  if (size == nullptr) return 0;
  const GlyphRun* run = glyph_run(pText, pFontPtr, size);
  const S32 pen =
      run != nullptr ? run->advance : layout(pText, pFontPtr, size, 0, [](S32, const GLYPH_BITMAP&, FT_UInt) { return true; });
  const U32 width = pen > 0 ? static_cast<U32>(pen) : 0;
  if (batched && run != nullptr) {
    memo.valid = true;
    memo.font = pFontPtr;
    memo.form = text_form();
    memo.forgotten = run_cache().generation;
    memo.text.assign(pText, text_bytes(pText));
    memo.width = width;
  }
  return width;
}

namespace {

// A put whose anchor lies inside the clip rectangle's columns, with the
// font's size; RES_TRUETYPE_FONT held. *known is the text's run as last
// looked up (or nullptr), and becomes it.
void put_locked(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, const FONT_DEF* pFontPtr,
                FT_Size size, const GlyphRun** known) {
  if (pAnchor->x < 0 || pAnchor->x >= pBmp->pixels_wide) return;
  const PIXEL base_y = pAnchor->y;
  G_DRAWLOG_BOX box;
  G_DRAWLOG_BOX* ink = DRAW_LOG_bOn() != FALSE ? &box : nullptr;
  S32 pen = pAnchor->x;
  const GlyphRun* run = *known != nullptr ? *known : glyph_run(pText, pFontPtr, size);
  *known = nullptr;
  TextBatch& tb = t_batch;
  if (tb.depth > 0 && ink == nullptr) {
    const bool fits = run != nullptr && run_inside(*run, pBmp, pAnchor->x, base_y);
    if (!tb.puts.empty()) {
      const RunCache& c = run_cache();
      if (!fits || tb.bitmap != pBmp || tb.font != pFontPtr || tb.generation != c.generation ||
          tb.puts.size() >= kMaxBatchPuts || tb.clip != clip_of(pBmp) || tb.key != c.key) {
        // What the batch keeps goes first; drawing it may have looked up
        // other texts.
        flush(tb);
        run = glyph_run(pText, pFontPtr, size);
      }
    }
    if (fits && run != nullptr) {
      if (tb.puts.empty()) {
        const RunCache& c = run_cache();
        tb.bitmap = pBmp;
        tb.font = pFontPtr;
        tb.clip = clip_of(pBmp);
        tb.key = c.key;
        const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
        const size_t bytes = wide ? U_WSTRING_u32w_strlen(pText, FALSE) : std::strlen(pText);
        tb.text.assign(pText, bytes);
        tb.text.append(2, '\0');
        tb.generation = c.generation;
        tb.run = run;
      }
      tb.puts.push_back(BatchPut{pAnchor->x, base_y, colorText});
      if (s_bMove.load()) pAnchor->x = pen + run->advance;
      *known = run;
      return;
    }
  } else if (!tb.puts.empty()) {
    // The draw log came on meanwhile: what the batch keeps goes first.
    flush(tb);
    run = glyph_run(pText, pFontPtr, size);
  }
  if (run != nullptr) {
    pen += run->advance;
    for (const RunGlyph& g : run->glyphs) {
      if (!draw_glyph(pBmp, pAnchor->x + g.pen, base_y, g.bitmap, colorText, ink, g.spans)) {
        pen = pAnchor->x + g.pen;  // the text stops at the glyph that would leave the bitmap
        break;
      }
    }
  } else {
    pen = layout(pText, pFontPtr, size, pAnchor->x, [&](S32 x, const GLYPH_BITMAP& gb, FT_UInt) {
      return draw_glyph(pBmp, x, base_y, gb, colorText, ink);
    });
  }
  if (ink != nullptr) G_DRAWLOG_vText(pBmp, box, pText, U_WSTRING_bIsUnicodeLanguage());
  if (s_bMove.load()) pAnchor->x = pen;
  *known = run;
}

}  // namespace

void G_TRUETYPE_M_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, const FONT_DEF* pFontPtr) {
  if (pText == nullptr) return;
  if (pAnchor->x < pBmp->s32ClipLeft || pAnchor->x > pBmp->s32ClipRight) return;
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  if (size == nullptr) return;
  const GlyphRun* run = nullptr;
  put_locked(pBmp, pText, pAnchor, colorText, pFontPtr, size, &run);
}

void G_TRUETYPE_M_vPutCopies(BITMAP* pBmp, const char* pText, POINT* pAnchors, const COLOR* pColours, U32 u32Copies,
                             const FONT_DEF* pFontPtr) {
  if (pText == nullptr || u32Copies == 0) return;
  const G_TRUETYPE_TEXT_BATCH together;
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  if (size == nullptr) return;
  const GlyphRun* run = nullptr;
  for (U32 i = 0; i < u32Copies; ++i) {
    POINT* at = &pAnchors[i];
    if (at->x < pBmp->s32ClipLeft || at->x > pBmp->s32ClipRight) continue;
    put_locked(pBmp, pText, at, pColours[i], pFontPtr, size, &run);
  }
}

G_TRUETYPE_TEXT_BATCH::G_TRUETYPE_TEXT_BATCH() { ++t_batch.depth; }

G_TRUETYPE_TEXT_BATCH::~G_TRUETYPE_TEXT_BATCH() {
  TextBatch& tb = t_batch;
  if (tb.depth == 1) t_width.valid = false;  // a width is kept for one batch
  if (--tb.depth > 0 || tb.puts.empty()) return;
  MutexGuard lock(RES_TRUETYPE_FONT);
  flush(tb);
}

void G_TRUETYPE_vResetForTests() {
  MutexGuard lock(RES_TRUETYPE_FONT);
  release_freetype();
  forget_runs();
  for (auto& d : s_FontFaceDesciptor) d = FontFaceDescriptor{};
  std::memset(myriad_pro_fonts, 0, sizeof myriad_pro_fonts);
  std::memset(arialuni_fonts, 0, sizeof arialuni_fonts);
  std::memset(s_s32FixedWidths, 0, sizeof s_s32FixedWidths);
  s_bUnicodeFaceLoaded = false;
  s_nCharmap.store(0);
  s_bASCII.store(FALSE);
  s_bMove.store(TRUE);
}

U32 G_TRUETYPE_u32CompositeBytesForTests() {
  MutexGuard lock(RES_TRUETYPE_FONT);
  return static_cast<U32>(run_cache().compositeBytes);
}

BOOLEAN G_TRUETYPE_bComposedForTests(const char* pText, const FONT_DEF* pFontPtr) {
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  const GlyphRun* run = size != nullptr ? glyph_run(pText, pFontPtr, size) : nullptr;
  return run != nullptr && run->composite != nullptr ? TRUE : FALSE;
}

U32 G_TRUETYPE_u32FreeTypeAllocationsForTests() { return s_u32FreeTypeAllocations.load(); }
S32 G_TRUETYPE_s32FreeTypeLiveBlocksForTests() { return s_s32FreeTypeLiveBlocks.load(); }

FT_Face G_TRUETYPE_faceForTests(int nFace) {
  return nFace >= 0 && nFace < 3 ? s_FontFaceDesciptor[nFace].face : nullptr;
}
