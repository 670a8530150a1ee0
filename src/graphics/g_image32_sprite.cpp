// Sprites: IMAGE32 records decoded once into runs of visible pixels with
// their blend weights.
#include "graphics/g_image32_sprite.h"

#include <algorithm>
#include <array>

#include "graphics/g_image32_records.h"
#include "graphics/g_pixel.h"

namespace {
constexpr S32 kSpriteMaxSide = 255;

// Pixels [from, to) of a run whose column 0 is at `p` and whose weights
// start at index `first`. Every channel's sum is at most 255 × 63, which
// fits 16 bits, and for such sums (x + 1 + (x >> 8)) >> 8 is exactly
// x / 255: the loop stays in 16-bit lanes without a division, so the
// compiler vectorises it.
void blend_run(COLOR* p, const G_IMAGE32_SPRITE& s, U32 first, S64 from, S64 to) {
  const U16* const wr = s.weightR.data() + first;
  const U16* const wg = s.weightG.data() + first;
  const U16* const wb = s.weightB.data() + first;
  const U16* const na = s.invAlpha.data() + first;
  const auto div255 = [](U16 x) { return static_cast<U16>(static_cast<U16>(x + 1u + (x >> 8u)) >> 8u); };
  for (S64 i = from; i < to; ++i) {
    const U16 d = p[i];
    const U16 n = na[i];
    const U16 r = div255(static_cast<U16>(wr[i] + n * static_cast<U16>(d >> 11u)));
    const U16 g = div255(static_cast<U16>(wg[i] + n * static_cast<U16>((d >> 5u) & 0x3Fu)));
    const U16 b = div255(static_cast<U16>(wb[i] + n * static_cast<U16>(d & 0x1Fu)));
    p[i] = static_cast<COLOR>((r << 11u) | (g << 5u) | b);
  }
}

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
  // dropped; neighbouring visible pixels of a row joined into a run.
  G_IMAGE32_RECORDS::walk(static_cast<const U8*>(pIcon->pBitmap), w, h,
                          [pSprite](S32 c, S32 r, const G_IMAGE32_RECORDS::RECORD& s, bool) {
                            if (s.a == 0) return;
                            const auto row = static_cast<U8>(r);
                            const auto col = static_cast<U8>(c);
                            auto& runs = pSprite->runs;
                            if (!runs.empty() && runs.back().u8Row == row && runs.back().u8Col + runs.back().u8Len == c) {
                              ++runs.back().u8Len;
                            } else {
                              runs.push_back({row, col, 1, static_cast<U32>(pSprite->invAlpha.size())});
                            }
                            const U32 a = s.a;
                            pSprite->weightR.push_back(static_cast<U16>(a * (s.r >> 3u)));
                            pSprite->weightG.push_back(static_cast<U16>(a * (s.g >> 2u)));
                            pSprite->weightB.push_back(static_cast<U16>(a * (s.b >> 3u)));
                            pSprite->invAlpha.push_back(static_cast<U16>(255u - a));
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
  // Column 0 of each picture row in the page, for the rows within the clip.
  std::array<COLOR*, kSpriteMaxSide> rows;
  for (S64 r = r0; r <= r1; ++r) {
    rows[static_cast<size_t>(r)] = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, pt.y + static_cast<S32>(r))) + pt.x;
  }
  if (r0 == 0 && r1 == h - 1 && c0 == 0 && c1 == w - 1) {
    // Wholly inside: no test per run.
    for (const G_IMAGE32_SPRITE::Run& run : pSprite->runs) {
      blend_run(rows[run.u8Row] + run.u8Col, *pSprite, run.u32First, 0, run.u8Len);
    }
    return;
  }
  for (const G_IMAGE32_SPRITE::Run& run : pSprite->runs) {
    const S64 a = std::max<S64>(run.u8Col, c0);
    const S64 e = std::min<S64>(S64{run.u8Col} + run.u8Len - 1, c1);
    if (run.u8Row < r0 || run.u8Row > r1 || a > e) continue;
    blend_run(rows[run.u8Row] + run.u8Col, *pSprite, run.u32First, a - run.u8Col, e - run.u8Col + 1);
  }
}
