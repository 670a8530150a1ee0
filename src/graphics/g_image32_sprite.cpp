// Sprites: IMAGE32 records decoded once into opaque spans and translucent
// pixels.
#include "graphics/g_image32_sprite.h"

#include <algorithm>
#include <array>

#include "graphics/g_image32_records.h"
#include "graphics/g_pixel.h"

namespace {
constexpr S32 kSpriteMaxSide = 255;

}  // namespace

BOOLEAN G_IMAGE32_bMakeSprite(const ICON* pIcon, G_IMAGE32_SPRITE* pSprite) {
  *pSprite = G_IMAGE32_SPRITE{};
  if (pIcon == nullptr || pIcon->eCompression != ICON_PNG_IMAGE32 || pIcon->pBitmap == nullptr) return FALSE;
  const S32 w = pIcon->nWidth;
  const S32 h = pIcon->nHeight;
  if (w <= 0 || h <= 0 || w > kSpriteMaxSide || h > kSpriteMaxSide) return FALSE;
  pSprite->pIcon = pIcon;
  pSprite->nWidth = w;
  pSprite->nHeight = h;
  // The same walk the drawer makes: each pixel once, transparent ones
  // dropped; neighbouring opaque pixels of one colour joined into a span.
  G_IMAGE32_RECORDS::walk(static_cast<const U8*>(pIcon->pBitmap), w, h,
                          [pSprite](S32 c, S32 r, const G_IMAGE32_RECORDS::RECORD& s, bool) {
                            if (s.a == 0) return;
                            const auto row = static_cast<U8>(r);
                            const auto col = static_cast<U8>(c);
                            if (s.a == 255) {
                              const COLOR color = G_IMAGE32_RECORDS::color(s);
                              auto& spans = pSprite->spans;
                              if (!spans.empty() && spans.back().u8Row == row && spans.back().color == color &&
                                  spans.back().u8Col + spans.back().u8Len == c) {
                                ++spans.back().u8Len;
                              } else {
                                spans.push_back({row, col, 1, color});
                              }
                              return;
                            }
                            pSprite->blends.push_back({row, col, static_cast<U16>(s.a * (s.r >> 3u)),
                                                       static_cast<U16>(s.a * (s.g >> 2u)),
                                                       static_cast<U16>(s.a * (s.b >> 3u)),
                                                       static_cast<U16>(255u - s.a)});
                          });
  return TRUE;
}

void G_IMAGE32_vPutSprite(BITMAP* pDest, const G_IMAGE32_SPRITE* pSprite, const POINT* pptLowerLeft) {
  if (pSprite->pIcon == nullptr) return;
  const S32 w = pSprite->nWidth;
  const S32 h = pSprite->nHeight;
  const POINT pt = *pptLowerLeft;
  // The clip in picture rows and columns (64-bit: any anchor).
  const S64 r0 = std::max<S64>(0, S64{pDest->s32ClipBottom} - pt.y);
  const S64 r1 = std::min<S64>(h - 1, S64{pDest->s32ClipTop} - pt.y);
  const S64 c0 = std::max<S64>(0, S64{pDest->s32ClipLeft} - pt.x);
  const S64 c1 = std::min<S64>(w - 1, S64{pDest->s32ClipRight} - pt.x);
  if (r0 > r1 || c0 > c1) return;
  // Column 0 of each picture row in the page; null for a row outside the
  // clip. Within one picture each pixel is written once, so spans and
  // blends may go in any order.
  std::array<COLOR*, kSpriteMaxSide> rows{};
  for (S64 r = r0; r <= r1; ++r) {
    rows[static_cast<size_t>(r)] = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, pt.y + static_cast<S32>(r))) + pt.x;
  }
  const auto blend = [](COLOR* p, const G_IMAGE32_SPRITE::Blend& b) {
    const U32 d = *p;
    const U32 na = b.u16InvAlpha;
    *p = static_cast<COLOR>((((b.u16R + na * ((d >> 11) & 0x1Fu)) / 255u) << 11) |
                            (((b.u16G + na * ((d >> 5) & 0x3Fu)) / 255u) << 5) | ((b.u16B + na * (d & 0x1Fu)) / 255u));
  };
  if (r0 == 0 && r1 == h - 1 && c0 == 0 && c1 == w - 1) {
    // Wholly inside: no test per span or pixel.
    for (const G_IMAGE32_SPRITE::Span& s : pSprite->spans) {
      COLOR* p = rows[s.u8Row] + s.u8Col;
      for (U32 i = 0; i < s.u8Len; ++i) p[i] = s.color;
    }
    for (const G_IMAGE32_SPRITE::Blend& b : pSprite->blends) blend(rows[b.u8Row] + b.u8Col, b);
    return;
  }
  for (const G_IMAGE32_SPRITE::Span& s : pSprite->spans) {
    COLOR* row = rows[s.u8Row];
    const S64 a = std::max<S64>(s.u8Col, c0);
    const S64 e = std::min<S64>(S64{s.u8Col} + s.u8Len - 1, c1);
    if (row == nullptr || a > e) continue;
    std::fill(row + a, row + e + 1, s.color);
  }
  for (const G_IMAGE32_SPRITE::Blend& b : pSprite->blends) {
    COLOR* row = rows[b.u8Row];
    if (row != nullptr && b.u8Col >= c0 && b.u8Col <= c1) blend(row + b.u8Col, b);
  }
}
