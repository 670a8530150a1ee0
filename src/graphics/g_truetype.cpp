// The TrueType text engine: faces, FreeType caches, font tables, horizontal
// text.
#include "graphics/g_truetype.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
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
struct GlyphRun {
  std::vector<RunGlyph> glyphs;
  S32 advance = 0;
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
  std::string key;  // the key being looked up, kept to spare an allocation a text
};
RunCache& run_cache() {
  static RunCache* const cache = new RunCache;
  return *cache;
}

void forget_runs() {
  RunCache& c = run_cache();
  c.runs.clear();
  c.glyphs.clear();
  c.glyphBytes = 0;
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
  if (const auto hit = c.runs.find(c.key); hit != c.runs.end()) return &hit->second;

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
  return &c.runs.emplace(c.key, std::move(run)).first->second;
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
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  if (size == nullptr) return 0;
  const GlyphRun* run = glyph_run(pText, pFontPtr, size);
  const S32 pen =
      run != nullptr ? run->advance : layout(pText, pFontPtr, size, 0, [](S32, const GLYPH_BITMAP&, FT_UInt) { return true; });
  return pen > 0 ? static_cast<U32>(pen) : 0;
}

void G_TRUETYPE_M_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, const FONT_DEF* pFontPtr) {
  if (pText == nullptr) return;
  if (pAnchor->x < pBmp->s32ClipLeft || pAnchor->x > pBmp->s32ClipRight) return;
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  if (size == nullptr || pAnchor->x < 0 || pAnchor->x >= pBmp->pixels_wide) return;
  const PIXEL base_y = pAnchor->y;
  G_DRAWLOG_BOX box;
  G_DRAWLOG_BOX* ink = DRAW_LOG_bOn() != FALSE ? &box : nullptr;
  S32 pen = pAnchor->x;
  if (const GlyphRun* run = glyph_run(pText, pFontPtr, size); run != nullptr) {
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

U32 G_TRUETYPE_u32FreeTypeAllocationsForTests() { return s_u32FreeTypeAllocations.load(); }
S32 G_TRUETYPE_s32FreeTypeLiveBlocksForTests() { return s_s32FreeTypeLiveBlocks.load(); }

FT_Face G_TRUETYPE_faceForTests(int nFace) {
  return nFace >= 0 && nFace < 3 ? s_FontFaceDesciptor[nFace].face : nullptr;
}
