// The pixel-by-pixel drawing of an ICON_PNG_IMAGE32 icon as the unit drew it
// before icons were drawn by rows (every record walked, every pixel tested
// against the clip rectangle, the divide-form blend), kept as the reference
// the row path must match; and the check of one icon at every position
// where it crosses an edge of the clip rectangle.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_image32_records.h"
#include "graphics/g_image32_sprite.h"
#include "graphics/g_pixel.h"

namespace image32_rows_check {

inline void reference_put(const BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft) {
  const POINT pt = *pptLowerLeft;
  G_IMAGE32_RECORDS::walk(static_cast<const U8*>(pIcon->pBitmap), pIcon->nWidth, pIcon->nHeight,
                          [&](S32 c, S32 r, const G_IMAGE32_RECORDS::RECORD& s, bool) {
                            const PIXEL x = pt.x + c;
                            const PIXEL y = pt.y + r;
                            if (s.a == 0 || !G_PIXEL_bInClip(pDest, x, y)) return;
                            COLOR* p = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, y)) + x;
                            if (s.a == 255) {
                              *p = G_IMAGE32_RECORDS::color(s);
                              return;
                            }
                            const U32 a = s.a;
                            const U32 na = 255u - a;
                            const COLOR d = *p;
                            const U32 r5 = (a * (s.r >> 3) + na * ((d >> 11) & 0x1Fu)) / 255u;
                            const U32 g6 = (a * (s.g >> 2) + na * ((d >> 5) & 0x3Fu)) / 255u;
                            const U32 b5 = (a * (s.b >> 3) + na * (d & 0x1Fu)) / 255u;
                            *p = static_cast<COLOR>((r5 << 11) | (g6 << 5) | b5);
                          });
}

// A page with a clip rectangle `margin` pixels inside each of its edges and
// a background of every colour (so that each blend reads a different pixel).
struct Page {
  std::vector<U32> words;
  BITMAP bmp{};
  Page(S32 w, S32 h, S32 margin) {
    const S32 W = (w + 1) & ~1;
    const S32 H = (h + 1) & ~1;
    words.assign(static_cast<size_t>(W) * static_cast<size_t>(H) / 2 + 1, 0);
    G_BUFFERS_pCreateBitmap(static_cast<U32>(w), static_cast<U32>(h), &bmp, words.data());
    U32 v = 0x12345678u;
    for (U32& word : words) {
      v = v * 1664525u + 1013904223u;
      word = v;
    }
    bmp.s32ClipLeft = margin;
    bmp.s32ClipBottom = margin;
    bmp.s32ClipRight = w - 1 - margin;
    bmp.s32ClipTop = h - 1 - margin;
  }
};

// Positions along one axis for an icon of `size` on a clip of [lo, hi]:
// every position from wholly before the low edge to wholly past the high
// edge for a small icon; for a large one every position within four pixels
// of each crossing and of the icon lying exactly on the clip, and a stride
// of others between.
inline std::vector<S32> positions(S32 size, S32 lo, S32 hi) {
  std::vector<S32> out;
  const S32 first = lo - size - 1;
  const S32 last = hi + 2;
  const S32 stride = size <= 64 ? 1 : std::max(1, size / 24);
  const S32 marks[] = {lo - size + 1, lo, hi - size + 1, hi};
  for (S32 p = first; p <= last; ++p) {
    bool near = (p - first) % stride == 0 || p == last;
    for (S32 m : marks) near = near || (p >= m - 4 && p <= m + 4);
    if (near) out.push_back(p);
  }
  return out;
}

// Draws the icon by rows (or, given `sprite`, the sprite made of it) and by
// the reference at every edge position of the clip rectangle (along x at three heights, along y at three columns: below
// or left of, inside, above or right of): the positions where the pages
// differ (the first three, and how many), empty when every page is the same.
inline std::string rows_differ_from_reference(const ICON& icon, const std::string& name,
                                              const G_IMAGE32_SPRITE* sprite = nullptr) {
  const S32 w = icon.nWidth;
  const S32 h = icon.nHeight;
  const S32 margin = 3;
  // Room for the icon wholly inside the clip with two pixels to spare.
  const S32 pw = w + 2 * margin + 4;
  const S32 ph = h + 2 * margin + 4;
  Page base(pw, ph, margin);
  const S32 L = base.bmp.s32ClipLeft, R = base.bmp.s32ClipRight;
  const S32 B = base.bmp.s32ClipBottom, T = base.bmp.s32ClipTop;
  std::vector<POINT> at;
  for (S32 x : positions(w, L, R))
    for (S32 y : {B - h / 2, B + 1, T - h / 2 + 1}) at.push_back(POINT{x, y});
  for (S32 y : positions(h, B, T))
    for (S32 x : {L - w / 2, L + 1, R - w / 2 + 1}) at.push_back(POINT{x, y});
  Page rows(pw, ph, margin), ref(pw, ph, margin);
  int failures = 0;
  std::string why;
  for (const POINT& p : at) {
    rows.words = base.words;
    ref.words = base.words;
    rows.bmp.pBuffer = rows.words.data();
    ref.bmp.pBuffer = ref.words.data();
    if (sprite != nullptr) {
      G_IMAGE32_vPutSprite(&rows.bmp, sprite, &p);
    } else {
      G_IMAGE32_vPutOld(&rows.bmp, &icon, &p);
    }
    reference_put(&ref.bmp, &icon, &p);
    if (rows.words != ref.words && ++failures <= 3) {
      why += name + " (" + std::to_string(w) + " x " + std::to_string(h) + ") at (" + std::to_string(p.x) + ", " +
             std::to_string(p.y) + ") differs\n";
    }
  }
  if (failures > 3) why += name + ": " + std::to_string(failures) + " positions differ\n";
  return why;
}

}  // namespace image32_rows_check
