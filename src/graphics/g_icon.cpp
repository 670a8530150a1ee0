#include "graphics/g_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_drawlog.h"
#include "graphics/g_image32.h"
#include "graphics/g_image32_records.h"
#include "graphics/g_image32_sprite.h"
#include "graphics/g_pixel.h"
#include "graphics/u_rle_nibble.h"

namespace {
// Set once at platform set-up, read by every palette icon drawn afterwards.
const COLOR* s_pcolorLookup = nullptr;

const COLOR* palette() { return s_pcolorLookup != nullptr ? s_pcolorLookup : gCOLOR_pcolColorTable + 80; }

U8 nibble_at(const U8* p, S64 i) { return static_cast<U8>((i & 1) ? (p[i >> 1] & 0x0F) : (p[i >> 1] >> 4)); }

// ---- IMAGE32 icons decoded once ----
// A pane puts the same few built-in waypoint icons hundreds of times a
// frame; each is decoded into a sprite once and drawn from it. An entry keeps
// the icon's record: a record that changes (another picture, another size)
// is decoded again. Each thread keeps its own (no lock on the drawing path);
// past its bounds a thread's cache is emptied and refilled.

bool same_record(const ICON& a, const ICON& b) {
  return a.pBitmap == b.pBitmap && a.pMask == b.pMask && a.nWidth == b.nWidth && a.nHeight == b.nHeight &&
         a.eCompression == b.eCompression && a.u32BitmapBytes == b.u32BitmapBytes && a.u32MaskBytes == b.u32MaskBytes;
}

// A palette icon decoded: its pixels that are not transparent as runs of one
// icon row (y up from the lower-left pixel), their colours in run order.
struct PaletteRun {
  S32 y, x, len;
  U32 first;
};
constexpr size_t kPaletteColours = 16;

struct DecodedIcon {
  ICON record{};
  G_IMAGE32_SPRITE sprite;
  // Palette icons: the palette decoded with (another palette decodes again).
  std::array<COLOR, kPaletteColours> palette{};
  std::vector<PaletteRun> runs;
  std::vector<COLOR> pixels;
};
struct DecodedIcons {
  std::unordered_map<const ICON*, DecodedIcon> icons;
  size_t bytes = 0;
};
thread_local DecodedIcons t_decoded;

size_t sprite_bytes(const DecodedIcon& d) {
  return d.sprite.runs.size() * sizeof(G_IMAGE32_SPRITE::Run) + d.sprite.invAlpha.size() * 4 * sizeof(U16) +
         d.runs.size() * sizeof(PaletteRun) + d.pixels.size() * sizeof(COLOR);
}

std::array<COLOR, kPaletteColours> palette_now() {
  std::array<COLOR, kPaletteColours> p{};
  std::copy(palette(), palette() + kPaletteColours, p.begin());
  return p;
}

// Collects the decoder's pixels into runs (the decoder goes row by row, each
// row left to right).
void collect_pixel(BITMAP*, const POINT*, S32 nX, S32 nY, COLOR color, void* vpOther) {
  DecodedIcon& d = *static_cast<DecodedIcon*>(vpOther);
  if (!d.runs.empty() && d.runs.back().y == nY && d.runs.back().x + d.runs.back().len == nX) {
    ++d.runs.back().len;
  } else {
    d.runs.push_back(PaletteRun{nY, nX, 1, static_cast<U32>(d.pixels.size())});
  }
  d.pixels.push_back(color);
}

// The runs put with the icon's lower-left pixel at `at`, inside the clip.
void put_palette_runs(BITMAP* pDest, const DecodedIcon& d, POINT at) {
  for (const PaletteRun& run : d.runs) {
    const S64 y = S64{at.y} + run.y;
    if (y < pDest->s32ClipBottom || y > pDest->s32ClipTop) continue;
    const S64 x0 = std::max<S64>(S64{at.x} + run.x, pDest->s32ClipLeft);
    const S64 x1 = std::min<S64>(S64{at.x} + run.x + run.len - 1, pDest->s32ClipRight);
    if (x0 > x1) continue;
    COLOR* row = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, static_cast<PIXEL>(y)));
    const COLOR* from = d.pixels.data() + run.first + (x0 - (S64{at.x} + run.x));
    std::copy(from, from + (x1 - x0 + 1), row + x0);
  }
}

// The decoded form of an icon of at most 255 x 255 pixels: its sprite
// (IMAGE32) or its palette runs decoded with the palette now in force;
// nullptr when it has none.
const DecodedIcon* decoded(const ICON* pIcon) {
  if (pIcon->pBitmap == nullptr || pIcon->nWidth <= 0 || pIcon->nHeight <= 0 || pIcon->nWidth > 255 ||
      pIcon->nHeight > 255) {
    return nullptr;
  }
  const bool image32 = pIcon->eCompression == ICON_PNG_IMAGE32;
  const std::array<COLOR, kPaletteColours> colours = image32 ? std::array<COLOR, kPaletteColours>{} : palette_now();
  DecodedIcons& cache = t_decoded;
  if (const auto hit = cache.icons.find(pIcon); hit != cache.icons.end()) {
    const DecodedIcon& d = hit->second;
    if (same_record(d.record, *pIcon) && d.palette == colours) return &d;
    cache.bytes -= sprite_bytes(d);
    cache.icons.erase(hit);
  }
  if (cache.icons.size() >= G_ICON_DECODED_KEPT || cache.bytes > G_ICON_DECODED_BYTES) {
    cache.icons.clear();
    cache.bytes = 0;
  }
  DecodedIcon d;
  if (image32) {
    if (G_IMAGE32_bMakeSprite(pIcon, &d.sprite) == FALSE) return nullptr;
  } else {
    G_ICON_vDecompressAndPutIndirect(nullptr, pIcon, nullptr, collect_pixel, &d);
  }
  d.record = *pIcon;
  d.palette = colours;
  cache.bytes += sprite_bytes(d);
  return &cache.icons.emplace(pIcon, std::move(d)).first->second;
}
}  // namespace

U32 G_ICON_u32DecodedIconsForTests() { return static_cast<U32>(t_decoded.icons.size()); }
void G_ICON_vForgetDecodedForTests() {
  t_decoded.icons.clear();
  t_decoded.bytes = 0;
}

void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* a, S32 nX, S32 nY, COLOR color, void*) {
  G_PIXEL_vPut(pDest, a->x + nX, a->y + nY, color);
}
void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* a, S32 nX, S32 nY, COLOR color, void*) {
  G_PIXEL_vPut(pDest, a->x + nY, a->y - nX, color);
}
void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* a, S32 nX, S32 nY, COLOR color, void*) {
  G_PIXEL_vPut(pDest, a->x - nX, a->y - nY, color);
}
void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* a, S32 nX, S32 nY, COLOR color, void*) {
  G_PIXEL_vPut(pDest, a->x - nY, a->y + nX, color);
}

G_ICON_PUT_PIXEL_FUNCTION* const g_ICON_apRotatePutPixel[3] = {G_ICON_vRot90PutPixel, G_ICON_vRot180PutPixel,
                                                               G_ICON_vRot270PutPixel};

void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther) {
  if (pIcon == nullptr) return;
  const S32 w = pIcon->nWidth;
  const S32 h = pIcon->nHeight;
  const COLOR* pal = palette();
  switch (pIcon->eCompression) {
    case ICON_PADDED_BITMAPS: {
      const BITMAP* bmp = static_cast<const BITMAP*>(pIcon->pBitmap);
      const BITMAP* mask = static_cast<const BITMAP*>(pIcon->pMask);
      const auto nib = [](const BITMAP* b, S32 x, S32 row) {
        const U32 i = static_cast<U32>(x) + static_cast<U32>(row) * b->__u32PixelWidthOfBuffer;
        return (b->pBuffer[i >> 3] >> ((7 - (x & 7)) * 4)) & 0xFu;
      };
      for (S32 row = 0; row < h; ++row)
        for (S32 x = 0; x < w; ++x) {
          if (mask != nullptr && nib(mask, x, row) == 0xF) continue;
          pPutPixel(pDest, pptAnchor, x, h - 1 - row, pal[nib(bmp, x, row)], vpOther);
        }
      return;
    }
    case ICON_UNPADDED_BUFFERS:
    case ICON_TRANSPARENT_COLOR: {
      const U8* px = static_cast<const U8*>(pIcon->pBitmap);
      const U8* mask = static_cast<const U8*>(pIcon->pMask);
      const bool transparent_form = pIcon->eCompression == ICON_TRANSPARENT_COLOR;
      if (transparent_form && mask == nullptr) return;
      S64 i = 0;
      for (S32 y = h - 1; y >= 0; --y)
        for (S32 x = 0; x < w; ++x, ++i) {
          const U8 v = nibble_at(px, i);
          if (transparent_form) {
            if (v == *mask) continue;
          } else if (mask != nullptr && nibble_at(mask, i) == 0xF) {
            continue;
          }
          pPutPixel(pDest, pptAnchor, x, y, pal[v], vpOther);
        }
      return;
    }
    case ICON_RLE_BUFFERS:
    case ICON_RLE_TRANSPARENT_COLOR: {
      const bool transparent_form = pIcon->eCompression == ICON_RLE_TRANSPARENT_COLOR;
      const U8* mask = static_cast<const U8*>(pIcon->pMask);
      if (transparent_form && mask == nullptr) return;
      NIBBLE_RLE_STATE sp, sm;
      // The decoder stops at the end of a code whose length is recorded.
      const auto length = [](U32 bytes) { return bytes != 0 ? bytes : U_RLE_NIBBLE_UNRECORDED; };
      U_RLE_NIBBLE_vInit(&sp, static_cast<const U8*>(pIcon->pBitmap), length(pIcon->u32BitmapBytes));
      if (!transparent_form && mask != nullptr) U_RLE_NIBBLE_vInit(&sm, mask, length(pIcon->u32MaskBytes));
      for (S32 y = h - 1; y >= 0; --y)
        for (S32 x = 0; x < w; ++x) {
          const U8 v = U_RLE_NIBBLE_u8GetNext(&sp);
          if (transparent_form) {
            if (v == *mask) continue;
          } else if (mask != nullptr && U_RLE_NIBBLE_u8GetNext(&sm) == 15) {
            continue;
          }
          pPutPixel(pDest, pptAnchor, x, y, pal[v], vpOther);
        }
      return;
    }
    default:
      return;
  }
}

void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft) {
  if (pIcon == nullptr) return;
  if (pIcon->eCompression == ICON_PNG_IMAGE32) {
    G_IMAGE32_vPutOld(pDest, pIcon, pptLowerLeft);
    return;
  }
  if (DRAW_LOG_bOn() != FALSE) {
    // The drawing log takes the box of the pixels put inside the clip.
    G_DRAWLOG_BOX box;
    G_ICON_vDecompressAndPutIndirect(
        pDest, pIcon, pptLowerLeft,
        [](BITMAP* b, const POINT* a, S32 nX, S32 nY, COLOR color, void* other) {
          const S32 x = a->x + nX;
          const S32 y = a->y + nY;
          if (x >= b->s32ClipLeft && x <= b->s32ClipRight && y >= b->s32ClipBottom && y <= b->s32ClipTop) {
            const S32 row = b->pixels_high_full_screen - 1 - y;
            static_cast<G_DRAWLOG_BOX*>(other)->add(x, row, x, row);
          }
          G_PIXEL_vPut(b, x, y, color);
        },
        &box);
    G_DRAWLOG_vPaint(pDest, box);
    return;
  }
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptLowerLeft, G_ICON_vRot0PutPixel, nullptr);
}

void G_ICON_vPutKept(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft) {
  if (pIcon == nullptr) return;
  // The drawing log takes its boxes from the pixel-by-pixel drawing.
  const bool image32 = pIcon->eCompression == ICON_PNG_IMAGE32;
  if (image32 || DRAW_LOG_bOn() == FALSE) {
    if (const DecodedIcon* d = decoded(pIcon); d != nullptr) {
      if (image32) {
        G_IMAGE32_vPutSprite(pDest, &d->sprite, pptLowerLeft);
      } else {
        put_palette_runs(pDest, *d, *pptLowerLeft);
      }
      return;
    }
  }
  G_ICON_vPut(pDest, pIcon, pptLowerLeft);
}

void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, G_ICON_ROTATION eRotation) {
  G_ICON_PUT_PIXEL_FUNCTION* put = G_ICON_vRot0PutPixel;
  if (eRotation >= G_ICON_ROTATE_90 && eRotation <= G_ICON_ROTATE_270) put = g_ICON_apRotatePutPixel[eRotation - 1];
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptAnchor, put, nullptr);
}

void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, const POINT* pptRotateCenter,
                             double dRotateAngle) {
  if (pIcon == nullptr) return;
  if (pIcon->eCompression == ICON_PNG_IMAGE32) {
    G_IMAGE32_vPutRotatedOld(pDest, pIcon, pptAnchor, pptRotateCenter, dRotateAngle);
    return;
  }
  const double degrees = dRotateAngle * 180.0 / 3.1415926535;
  const S64 k = static_cast<S64>((45.0 + degrees) * 0.011111111111111112);
  G_ICON_ROTATION e = G_ICON_ROTATE_0;
  if (k >= 1 && k <= 3) e = static_cast<G_ICON_ROTATION>(k);
  G_ICON_vPutRotated(pDest, pIcon, pptAnchor, e);
}

U32 G_ICON_u32GetWidth(const ICON* pIcon) { return pIcon == nullptr ? 0 : static_cast<U32>(pIcon->nWidth); }
U32 G_ICON_u32GetHeight(const ICON* pIcon) { return pIcon == nullptr ? 0 : static_cast<U32>(pIcon->nHeight); }

void G_ICON_vSetIconPalette(const COLOR* pcolorTable) { s_pcolorLookup = pcolorTable; }
