// Text by nominal size and style, text turned by any angle (rendered into an
// RGBA picture and drawn with the turned-picture drawer; the pictures of
// G_TRUETYPE_M_vPutRotated are kept), and numbers with fixed-width digits.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "graphics/g_drawlog.h"
#include "graphics/g_fonts.h"
#include "graphics/g_image32.h"
#include "graphics/g_image32_rotate.h"
#include "graphics/g_truetype.h"
#include "graphics/g_truetype_internal.h"
#include "runtime/h_memory.h"
#include "runtime/u_wstring.h"

using namespace g_tt;

namespace {

// Switches drawing's anchor moving off for one inner call. The caller holds
// RES_TRUETYPE_FONT meanwhile, so that no other task's text is drawn while
// the flag is off (its anchor would not move).
class NoMove {
 public:
  NoMove() { s_bMove.store(FALSE); }
  ~NoMove() { s_bMove.store(TRUE); }
  NoMove(const NoMove&) = delete;
  NoMove& operator=(const NoMove&) = delete;
};

bool wide_language() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// The temporary picture of a rotated text: W x H records, row r lying r rows
// above the bottom edge, zero (transparent) at first.
class TextImage {
 public:
  TextImage(S32 w, S32 h) : w_(w), h_(h) {
    const U32 bytes = static_cast<U32>(w) * static_cast<U32>(h) * 4u;
    data_ = static_cast<U8*>(H_MEMORY_pvMalloc(bytes));
    if (data_ != nullptr) std::memset(data_, 0, bytes);
  }
  ~TextImage() {
    if (data_ != nullptr) H_MEMORY_vFree(data_);
  }
  TextImage(const TextImage&) = delete;
  TextImage& operator=(const TextImage&) = delete;

  bool ok() const { return data_ != nullptr; }
  // Stores a record; points outside the picture are dropped.
  void set(S32 x, S32 r, U8 red, U8 green, U8 blue, U8 alpha) {
    if (x < 0 || x >= w_ || r < 0 || r >= h_) return;
    U8* p = data_ + (static_cast<std::ptrdiff_t>(r) * w_ + x) * 4;
    p[0] = red;
    p[1] = green;
    p[2] = blue;
    p[3] = alpha;
  }
  IMAGE32 image() const { return IMAGE32{data_, nullptr, w_, h_, 0}; }
  const U8* data() const { return data_; }
  S32 width() const { return w_; }
  S32 height() const { return h_; }

 private:
  S32 w_, h_;
  U8* data_ = nullptr;
};

struct RGB8 {
  U8 r, g, b;
};
RGB8 expand(COLOR c) {
  return RGB8{static_cast<U8>((c >> 11) << 3), static_cast<U8>((c >> 3) & 0xFC), static_cast<U8>((c & 0x1F) << 3)};
}

// Picture size of a rotated text in a font: H = u32Height + 34, W = 32 + the
// text's width in the bold (or Unicode) font of that nominal size; W is cut
// so that the picture stays within one message-memory block.
void picture_size(const char* pText, const FONT_DEF* f, S32* w, S32* h) {
  *h = static_cast<S32>(f->u32Height) + 34;
  *w = 32;
  if (f->u32Height >= 1 && f->u32Height <= 161) {
    const FONT_DEF* m = wide_language() ? &arialuni_fonts[0][f->u32Height] : &myriad_pro_fonts[0][f->u32Height];
    *w += static_cast<S32>(G_TRUETYPE_M_u32GetWidth(pText, m));
  }
  const S32 max_w = static_cast<S32>(H_MEMORY_MAX_REQUEST / 4u) / *h;
  *w = std::min(*w, max_w);
}

// Stores one glyph's covered pixels into the picture: glyph row k from the
// bottom lands on row base + (top - rows) + k, column pen + column; with an
// outline, the diagonal neighbours of each covered pixel first.
void store_glyph(TextImage& img, const GLYPH_BITMAP& sb, S32 pen, S32 base, RGB8 text, const RGB8* outline) {
  if (sb.buffer == nullptr) return;
  const S32 rows = sb.height;
  const S32 row0 = base + sb.top - rows;
  const auto each = [&](auto&& f) {
    for (S32 k = 0; k < rows; ++k) {
      const U8* src = sb.buffer + static_cast<std::ptrdiff_t>(rows - 1 - k) * sb.pitch;
      for (S32 c = 0; c < sb.width; ++c)
        if (src[c] > 0) f(pen + c, row0 + k, src[c]);
    }
  };
  if (outline != nullptr) {
    static constexpr int kDiag[4][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    each([&](S32 x, S32 r, U8) {
      for (const auto& d : kDiag) img.set(x + d[0], r + d[1], outline->r, outline->g, outline->b, 255);
    });
  }
  each([&](S32 x, S32 r, U8 a) { img.set(x, r, text.r, text.g, text.b, a); });
}

// The picture point that lands on the anchor.
POINT picture_centre(const POINT* pptRotateCenter) { return POINT{pptRotateCenter->x, pptRotateCenter->y + 32}; }

void draw_picture(BITMAP* pBmp, const TextImage& img, const POINT* pptAnchor, const POINT* pptRotateCenter,
                  double dRotateAngle) {
  const IMAGE32 image = img.image();
  const POINT centre = picture_centre(pptRotateCenter);
  G_IMAGE32_vPutRotated(pBmp, &image, pptAnchor, &centre, dRotateAngle);
}

// The turned texts' pictures, kept: the live map draws the same few depths
// at every label of every frame. Keyed by everything a picture depends on
// (font, colour, text form, the text's bytes); dropped together when the
// engine starts again (new faces, new font tables) or when the bounds are
// reached. Guarded by RES_TRUETYPE_FONT; never destroyed, as a task may
// still draw while the process ends.
constexpr std::size_t kKeptTextBytes = 1024 * 1024;
// Their turns: a label is drawn at the same angle frame after frame, and a
// turned picture draws at any anchor. Bounded apart from the pictures.
constexpr std::size_t kKeptTurns = 4096;
constexpr std::size_t kKeptTurnBytes = 4 * 1024 * 1024;
struct KeptTurn {
  bool made = false;  // a turn is made when its text is drawn at that angle a second time
  G_IMAGE32_TURNED turn;
};
struct KeptText {
  S32 top;  // the highest glyph top stored: a bitmap no higher would have stopped the text
  G_IMAGE32_TURNABLE picture;
};
struct KeptTexts {
  std::unordered_map<std::string, KeptText> texts;
  std::unordered_map<std::string, KeptTurn> turns;  // by text key, angle and centre
  std::size_t bytes = 0;
  std::size_t turnBytes = 0;
  U64 forgotten = 0;  // s_u64RunsForgotten when they were kept
  std::string key;    // the key being looked up, kept to spare an allocation a text
  std::string turnKey;
  void clear() {
    texts.clear();
    turns.clear();
    bytes = 0;
    turnBytes = 0;
  }
};
KeptTexts& kept_texts() {
  static KeptTexts* const kept = new KeptTexts;
  KeptTexts& k = *kept;
  if (k.forgotten != s_u64RunsForgotten.load()) {
    k.clear();
    k.forgotten = s_u64RunsForgotten.load();
  }
  return k;
}

// The bytes of a text that its picture depends on: in a Unicode language the
// width is measured over 16-bit units up to a zero unit, past a zero byte.
std::size_t text_bytes(const char* pText) {
  return wide_language() ? U_WSTRING_u32w_strlen(pText, FALSE) : std::strlen(pText);
}

void make_key(std::string& key, const char* pText, const FONT_DEF* f, COLOR colour) {
  const char form[] = {static_cast<char>(wide_language() ? 1 : 0), static_cast<char>(s_bASCII.load() != FALSE ? 1 : 0),
                       static_cast<char>(s_nCharmap.load())};
  key.assign(reinterpret_cast<const char*>(&f), sizeof f);
  key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
  key.append(form, sizeof form);
  key.append(pText, text_bytes(pText));
}

void keep(KeptTexts& k, KeptText&& text) {
  const std::size_t bytes = G_IMAGE32_uTurnableBytes(text.picture) + k.key.size() + 64;
  if (bytes > kKeptTextBytes / 8) return;  // a large text is made each time
  if (k.texts.size() >= G_TRUETYPE_KEPT_ROTATED_TEXTS || k.bytes + bytes > kKeptTextBytes) k.clear();
  if (k.texts.try_emplace(k.key, std::move(text)).second) k.bytes += bytes;
}

// Draws a kept text turned: from its kept turn at that angle, or walked
// while the angle is new (a chart turning under its labels gives each frame
// new angles, and turns made for them would be drawn once).
void put_kept(KeptTexts& k, const KeptText& text, BITMAP* pBmp, const POINT* pptAnchor, const POINT* pCentre,
              double dRotateAngle) {
  k.turnKey.assign(k.key);
  k.turnKey.append(reinterpret_cast<const char*>(&dRotateAngle), sizeof dRotateAngle);
  k.turnKey.append(reinterpret_cast<const char*>(&pCentre->x), sizeof pCentre->x);
  k.turnKey.append(reinterpret_cast<const char*>(&pCentre->y), sizeof pCentre->y);
  const auto hit = k.turns.find(k.turnKey);
  if (hit != k.turns.end() && hit->second.made) {
    G_IMAGE32_vPutTurned(pBmp, text.picture, hit->second.turn, pptAnchor);
    return;
  }
  if (hit == k.turns.end()) {
    G_IMAGE32_vPutTurnable(pBmp, text.picture, pptAnchor, pCentre, dRotateAngle);
    const std::size_t bytes = sizeof(KeptTurn) + k.turnKey.size() + 64;
    if (k.turns.size() >= kKeptTurns || k.turnBytes + bytes > kKeptTurnBytes) {
      k.turns.clear();
      k.turnBytes = 0;
    }
    k.turns.try_emplace(k.turnKey);
    k.turnBytes += bytes;
    return;
  }
  KeptTurn& kept = hit->second;
  if (!G_IMAGE32_bMakeTurned(text.picture, pCentre, dRotateAngle, &kept.turn)) {
    G_IMAGE32_vPutTurnable(pBmp, text.picture, pptAnchor, pCentre, dRotateAngle);
    return;
  }
  G_IMAGE32_vPutTurned(pBmp, text.picture, kept.turn, pptAnchor);
  const std::size_t bytes = G_IMAGE32_uTurnedBytes(kept.turn);
  if (bytes > kKeptTurnBytes / 64 || k.turnBytes + bytes > kKeptTurnBytes) {
    // Too large to keep, or past the bound: drawn, not kept.
    kept.turn = G_IMAGE32_TURNED{};
    return;
  }
  kept.made = true;
  k.turnBytes += bytes;
}

// The rotated text of vDrawRotateText and vDrawRotateDepth. pDecimal is the
// font of the characters after a '.', or nullptr for a plain text.
void rotate_text(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText, const FONT_DEF* pFont,
                 const FONT_DEF* pDecimal, const POINT* pptRotateCenter, double dRotateAngle, int s32OutLineThickness,
                 COLOR cOutLineColor, BOOLEAN bHasBackGround, COLOR cBackGroundColor) {
  if (pText == nullptr || pFont == nullptr) return;
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFont);
  if (size == nullptr) return;
  FT_Size dsize = nullptr;
  if (pDecimal != nullptr) {
    dsize = lookup_size(pDecimal);
    if (dsize == nullptr) return;
    size = lookup_size(pFont);  // the main size active again
  }
  S32 w, h;
  picture_size(pText, pFont, &w, &h);
  const POINT centre = picture_centre(pptRotateCenter);
  if (!G_IMAGE32_bTurnedBoxMeets(pBmp, w, h, pptAnchor, &centre, dRotateAngle)) return;  // nothing to make
  TextImage img(w, h);
  if (!img.ok()) return;
  if (bHasBackGround) {
    const RGB8 bg = expand(cBackGroundColor);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(pFont, reinterpret_cast<const BYTE*>(pText)));
    for (S32 r = 32; r < h; ++r)
      for (S32 c = 0; c <= tw + 3; ++c) img.set(c, r, bg.r, bg.g, bg.b, 255);
  }
  const RGB8 text = expand(colorText);
  const RGB8 outline = expand(cOutLineColor);
  const RGB8* pOutline = s32OutLineThickness > 0 ? &outline : nullptr;

  const S32 space = static_cast<S32>(pFont->u32Height / 2);
  const S32 gap = static_cast<S32>(pFont->u32Height / 64 + 1);
  const FONT_DEF* cur = pFont;
  FT_Size cur_size = size;
  S32 drop = 0;  // rows the decimals sit lower
  bool after_point = false;
  S32 pen = 2;
  FT_UInt prev = 0;
  for (const char* p = pText; *p != 0; ++p) {
    const U8 c = static_cast<U8>(*p);
    if (pDecimal != nullptr && c == '.') {
      after_point = true;  // neither drawn nor advanced; kerning goes on
      continue;
    }
    if (after_point && cur != pDecimal) {
      cur = pDecimal;
      cur_size = dsize;
      drop = 6;
    }
    if (c == 0x20) {
      pen += space;
      prev = 0;
      continue;
    }
    const FT_UInt glyph = glyph_of_byte(cur, c, true);
    if (glyph == 0) {
      prev = 0;
      continue;
    }
    if (prev != 0) pen += kern(cur_size, prev, glyph);
    GLYPH_BITMAP gb;
    if (glyph_bitmap(cur, glyph, &gb)) {
      if (gb.top + 2 >= pBmp->pixels_high) break;
      store_glyph(img, gb, pen, 34 - drop, text, pOutline);
      pen += gb.width + gap;
    }
    prev = glyph;
  }
  draw_picture(pBmp, img, pptAnchor, pptRotateCenter, dRotateAngle);
}

U32 fixed_width(U32 s, U32 u32FontStyle) {
  if (s > 255) return 0;
  const int row = wide_language() ? 2 : (u32FontStyle == 1 ? 1 : 0);
  return static_cast<U32>(s_s32FixedWidths[row][s]);
}

bool fixed_char(U8 c) { return (c >= '0' && c <= '9') || c == '/' || c == '-'; }

// A one-character text in the current text form.
struct OneChar {
  char text[4];
  explicit OneChar(U8 c) {
    if (wide_language()) {
      text[0] = 0;
      text[1] = static_cast<char>(c);
      text[2] = 0;
      text[3] = 0;
    } else {
      text[0] = static_cast<char>(c);
      text[1] = 0;
    }
  }
};

}  // namespace

const FONT_DEF* G_TRUETYPE_pFontOf(U32 u32Size, U32 u32FontStyle) {
  if (u32Size < 1 || u32Size > 161) return nullptr;
  if (wide_language()) return &arialuni_fonts[0][u32Size];
  return &myriad_pro_fonts[u32FontStyle == 1 ? 1 : 0][u32Size];
}

U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Size, U32 u32FontStyle) {
  const FONT_DEF* f = G_TRUETYPE_pFontOf(u32Size, u32FontStyle);
  return f == nullptr ? 0 : G_TRUETYPE_M_u32GetWidth(pText, f);
}

void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, U32 u32Height,
                     U32 u32FontStyle) {
  if (wide_language() && u32Height > 130) u32Height = 130;
  const FONT_DEF* f = G_TRUETYPE_pFontOf(u32Height, u32FontStyle);
  if (f == nullptr) return;
  MutexGuard lock(RES_TRUETYPE_FONT);
  NoMove keep;
  G_TRUETYPE_M_vPut(pBmp, pText, pAnchor, colorText, f);
}

void G_TRUETYPE_M_vPutRotated(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText,
                              const FONT_DEF* pFontPtr, const POINT* pptRotateCenter, double dRotateAngle) {
  if (pText == nullptr || pFontPtr == nullptr) return;
  MutexGuard lock(RES_TRUETYPE_FONT);
  FT_Size size = lookup_size(pFontPtr);
  if (size == nullptr) return;
  const POINT centre = picture_centre(pptRotateCenter);
  KeptTexts& kept = kept_texts();
  make_key(kept.key, pText, pFontPtr, colorText);
  if (const auto hit = kept.texts.find(kept.key); hit != kept.texts.end() && hit->second.top < pBmp->pixels_high) {
    put_kept(kept, hit->second, pBmp, pptAnchor, &centre, dRotateAngle);
    return;
  }
  S32 w, h;
  picture_size(pText, pFontPtr, &w, &h);
  if (!G_IMAGE32_bTurnedBoxMeets(pBmp, w, h, pptAnchor, &centre, dRotateAngle)) return;  // nothing to make
  TextImage img(w, h);
  if (!img.ok()) return;
  const RGB8 text = expand(colorText);
  const S32 space = static_cast<S32>(pFontPtr->u32Height / 2);
  const S32 gap = static_cast<S32>(pFontPtr->u32Height / 64 + 1);
  S32 pen = 0;
  FT_UInt prev = 0;
  S32 top = std::numeric_limits<S32>::min();
  bool whole = true;  // every glyph stored: the picture may be kept
  for (const char* p = pText; *p != 0; ++p) {
    const U8 c = static_cast<U8>(*p);
    if (c == 0x20) {
      pen += space;
      prev = 0;
      continue;
    }
    const FT_UInt glyph = glyph_of_byte(pFontPtr, c, false);  // always the selected code page
    if (glyph == 0) {
      prev = 0;
      continue;
    }
    if (prev != 0) pen += kern(size, prev, glyph);
    GLYPH_BITMAP gb;
    if (glyph_bitmap(pFontPtr, glyph, &gb)) {
      if (gb.top >= pBmp->pixels_high) {
        whole = false;
        break;
      }
      top = std::max(top, gb.top);
      store_glyph(img, gb, pen, 32, text, nullptr);
      pen += gb.width + gap;
    } else {
      whole = false;
    }
    prev = glyph;
  }
  KeptText made{top, {}};
  G_IMAGE32_vMakeTurnable(img.data(), img.width(), img.height(), &made.picture);
  G_IMAGE32_vPutTurnable(pBmp, made.picture, pptAnchor, &centre, dRotateAngle);
  if (whole) keep(kept, std::move(made));
}

void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                            double dRotateAngle, COLOR colorText, U32 u32Height, U32 u32FontStyle) {
  const FONT_DEF* f = G_TRUETYPE_pFontOf(u32Height, u32FontStyle);
  if (f == nullptr) return;
  POINT anchor = *pptAnchor;
  G_TRUETYPE_M_vPutRotated(pBmp, pText, &anchor, colorText, f, pptRotateCenter, dRotateAngle);
}

void vDrawRotateText(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText, const FONT_DEF* pFontPtr,
                     const POINT* pptRotateCenter, double dRotateAngle, int s32OutLineThickness, COLOR cOutLineColor,
                     BOOLEAN bHasBackGround, COLOR cBackGroundColor) {
  rotate_text(pBmp, pText, pptAnchor, colorText, pFontPtr, nullptr, pptRotateCenter, dRotateAngle, s32OutLineThickness,
              cOutLineColor, bHasBackGround, cBackGroundColor);
}

void vDrawRotateDepth(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText, const FONT_DEF* pFontPtr,
                      const FONT_DEF* pDecimalFontPtr, const POINT* pptRotateCenter, double dRotateAngle,
                      int s32OutLineThickness, COLOR cOutLineColor, BOOLEAN bHasBackGround, COLOR cBackGroundColor) {
  if (pDecimalFontPtr == nullptr) return;
  rotate_text(pBmp, pText, pptAnchor, colorText, pFontPtr, pDecimalFontPtr, pptRotateCenter, dRotateAngle,
              s32OutLineThickness, cOutLineColor, bHasBackGround, cBackGroundColor);
}

void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, U32 u32Height,
                                  U32 u32FontStyle) {
  if (pText == nullptr) return;
  const G_DRAWLOG_TEXT_GROUP one_text;
  POINT pen = *pAnchor;
  U32 s = u32Height;
  const U32 small = static_cast<U32>(static_cast<float>(u32Height) * 0.7f);
  for (const char* p = pText; *p != 0; ++p) {
    const U8 c = static_cast<U8>(*p);
    U32 advance;
    if (c == '.') {
      s = small;
      advance = fixed_width(small, u32FontStyle) / 2;
    } else {
      advance = fixed_width(s, u32FontStyle);
    }
    const OneChar one(c);
    U32 draw_size = s;
    if (wide_language() && draw_size > 130) draw_size = 130;
    if (const FONT_DEF* f = G_TRUETYPE_pFontOf(draw_size, u32FontStyle)) {
      MutexGuard lock(RES_TRUETYPE_FONT);
      NoMove keep;
      POINT at = pen;
      G_TRUETYPE_M_vPut(pBmp, one.text, &at, colorText, f);
    }
    if (c == '.' || fixed_char(c)) {
      pen.x += static_cast<S32>(advance);
    } else {
      const FONT_DEF* full = G_TRUETYPE_pFontOf(u32Height, u32FontStyle);
      pen.x += full == nullptr ? 0 : static_cast<S32>(G_TRUETYPE_M_u32GetWidth(one.text, full));
    }
  }
}

U32 G_TRUETYPE_u32KeptRotatedTextsForTests() {
  MutexGuard lock(RES_TRUETYPE_FONT);
  return static_cast<U32>(kept_texts().texts.size());
}

U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32 u32FontStyle) {
  if (pText == nullptr) return 0;
  U32 s = u32Height;
  const U32 small = static_cast<U32>(static_cast<float>(u32Height) * 0.7f);
  bool only_number = true;  // nothing but digits, '/', '-' since the start or the last decimal point
  U32 width = 0;
  for (const char* p = pText; *p != 0; ++p) {
    const U8 c = static_cast<U8>(*p);
    if (c == '.' && only_number) {
      s = small;
      width += fixed_width(small, u32FontStyle) / 2;
      continue;
    }
    if (fixed_char(c)) {
      width += fixed_width(s, u32FontStyle);
      continue;
    }
    only_number = false;
    const FONT_DEF* full = G_TRUETYPE_pFontOf(u32Height, u32FontStyle);
    width += full == nullptr ? 0 : G_TRUETYPE_M_u32GetWidth(OneChar(c).text, full);
  }
  return width;
}
