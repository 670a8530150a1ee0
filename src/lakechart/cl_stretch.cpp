/*
 * Paints a rectangle of an 8-bit picture, scaled, into a target bitmap with its own palette. Both
 * entry points go through stretch, which checks the input, picks the precision of the ratios,
 * clips both rectangles together, turns them into stored row order and starts one of three walks.
 * Enlarging walks the destination and looks up the source pixel; shrinking walks the source and
 * lets pixels compete for a destination pixel. The walks do not check the target's bounds
 * themselves, so they depend on the clipping. Source colours are matched to the target palette
 * through a cache made for each walk, and may add colours to it.
 */
#include "lakechart/cl_stretch.h"

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_palette.h"

namespace {

using i64 = std::int64_t;

// The ceiling of a / b for b > 0.
i64 ceil_div(i64 a, i64 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Four bytes an entry: blue, green, red and one not read here. The table must cover each index the
// pixels use.
const unsigned char* quad_of(const StretchJob* job, unsigned char s) { return job->pQuads + 4 * s; }

// Red ends up in the low byte: the quad 0x10, 0x20, 0x30 gives 0x102030.
int packed(const unsigned char* q) { return q[2] | q[1] << 8 | q[0] << 16; }

// Only an exact match of all three bytes counts, and the colour must be in the quads' byte order.
bool transparent(const StretchJob* job, const unsigned char* q) {
  return job->bTransparent != FALSE && job->pTransparent != nullptr && q[0] == job->pTransparent[0] &&
         q[1] == job->pTransparent[1] && q[2] == job->pTransparent[2];
}

// The target index of each source index, found on its first use so that
// colours join the palette in the order the walk meets them: kUnknown until
// then, kLeave for a transparent index or a new colour of a full palette
// (the palette only grows while a picture is painted, so it stays full).
class IndexCache {
 public:
  explicit IndexCache(const StretchJob* job) : job_(job) {
    for (short& v : index_) v = kUnknown;
  }
  // The target index of s, or kLeave.
  short get(unsigned char s) {
    const short v = index_[s];
    return v != kUnknown ? v : find(s);
  }
  static constexpr short kUnknown = -1;
  static constexpr short kLeave = -2;

 private:
  short find(unsigned char s) {
    const unsigned char* q = quad_of(job_, s);
    unsigned char pixel = 0;
    // Transparency is tested first, so that a colour that is never painted takes no palette entry.
    if (transparent(job_, q) ||
        PaletteColorIndexGet(&job_->target->palette, job_->map, packed(q), s, &pixel) == FALSE) {
      index_[s] = kLeave;
    } else {
      index_[s] = pixel;
    }
    return index_[s];
  }
  const StretchJob* job_;
  // Wider than a byte, because all 256 byte values are valid indexes and the markers need values
  // of their own.
  short index_[256];
};

// The backward walk of both expand forms, `bits` fraction bits: per row the
// source row, per pixel one table read.
void expand(const StretchJob* job, int bits) {
  const int dw = job->dst.right - job->dst.left;
  const int dh = job->dst.bottom - job->dst.top;
  const int tw = job->target->iWidth;
  IndexCache cache(job);
  // The destination columns inside the source row: those before the first
  // source column past its end.
  int columns = 0;
  while (columns < dw && job->src.left + ((static_cast<i64>(columns) * job->rx) >> bits) < job->srcWidth) ++columns;
  for (int k = 0; k < dh; ++k) {
    // Ten source pixels over 15 give a ratio of 170 with 8 bits, so row 4 reads source row 680 >>
    // 8 = 2.
    const i64 sr = job->src.top + ((static_cast<i64>(k) * job->ry) >> bits);
    // Source rows only rise with k, so the first one past the end finishes the picture.
    if (sr >= job->srcHeight) return;
    const unsigned char* srcRow = job->pBits + sr * job->srcWidth;
    unsigned char* dstRow = job->target->pData + static_cast<i64>(job->dst.top + k) * tw + job->dst.left;
    i64 step = 0;
    // `step` equals j * rx, the same product that `columns` was counted with, so the read stays
    // inside the source row.
    for (int j = 0; j < columns; ++j, step += job->rx) {
      const short v = cache.get(srcRow[job->src.left + (step >> bits)]);
      if (v >= 0) dstRow[j] = static_cast<unsigned char>(v);
    }
  }
}

int square_distance(const int scaled[3], int r, int g, int b) {
  return (scaled[0] - r) * (scaled[0] - r) + (scaled[1] - g) * (scaled[1] - g) + (scaled[2] - b) * (scaled[2] - b);
}

// Paints one source rectangle; the ratios are source pixels per
// destination pixel.
void stretch(BmBitmap* target, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
             const unsigned char* pBits, int srcHeight, int srcWidth, int colorCount, const unsigned char* pQuads,
             CL_BOOL bTransparent, const unsigned char* pTransparent) {
  // A missing bitmap, table or picture paints nothing and is not reported.
  if (target == nullptr || BmIsValid(target) == FALSE || pBits == nullptr || pQuads == nullptr) return;
  if (wSrc <= 0 || hSrc <= 0 || wDst <= 0 || hDst <= 0) return;
  // Right and bottom are exclusive, and their sums saturate instead of overflowing.
  CL_RECT src{xSrc, ySrc, cl_clamp_int(static_cast<i64>(xSrc) + wSrc), cl_clamp_int(static_cast<i64>(ySrc) + hSrc)};
  CL_RECT dst{xDst, yDst, cl_clamp_int(static_cast<i64>(xDst) + wDst), cl_clamp_int(static_cast<i64>(yDst) + hDst)};
  const int tw = target->iWidth;
  const int th = target->iHeight;
  // Rejects rectangles wholly outside. Those that only touch an edge get through and are found
  // empty after clipping.
  if (src.right < 0 || src.left > srcWidth || src.bottom < 0 || src.top > srcHeight) return;
  if (dst.right < 0 || dst.left > tw || dst.bottom < 0 || dst.top > th) return;

  // A ratio of 0 (one source pixel spread over more than 256, or 16384 in
  // the fine mode) would divide by zero: one step is the least.
  const bool fine = wSrc * 3LL / 2 < wDst;
  // The width alone decides the precision for both axes. Ten pixels over 20 are fine, as 15 < 20,
  // with a ratio of 10 * 16384 / 20 = 8192; 20 over 10 use 8 bits and give 512.
  const int bits = fine ? 14 : 8;
  int rx = cl_clamp_int((static_cast<i64>(wSrc) << bits) / wDst);
  int ry = cl_clamp_int((static_cast<i64>(hSrc) << bits) / hDst);
  if (rx < 1) rx = 1;
  if (ry < 1) ry = 1;
  // The clipping must use the same number of fraction bits as the ratios.
  if (fine) {
    ClipRectanglesOZ(&src, &dst, srcHeight, srcWidth, th, tw, rx, ry);
  } else {
    ClipRectangles(&src, &dst, srcHeight, srcWidth, th, tw, rx, ry);
  }
  // Clipping moves edges by rounded amounts, so the result is tested again: the walks index the
  // pixels straight from these rectangles.
  if (src.right <= src.left || src.bottom <= src.top || dst.right <= dst.left || dst.bottom <= dst.top) return;
  if (src.left < 0 || src.top < 0 || src.right > srcWidth || src.bottom > srcHeight) return;
  if (dst.left < 0 || dst.top < 0 || dst.right > tw || dst.bottom > th) return;

  PaletteMap map;
  PaletteMapInit(&map);
  StretchJob job{};
  // Rectangles count rows from the top, while pixels are stored bottom row first. With a height of
  // 100, rows 10 to 30 become 70 to 90.
  job.src = CL_RECT{src.left, srcHeight - src.bottom, src.right, srcHeight - src.top};
  job.dst = CL_RECT{dst.left, th - dst.bottom, dst.right, th - dst.top};
  job.srcWidth = srcWidth;
  job.srcHeight = srcHeight;
  job.rx = rx;
  job.ry = ry;
  job.pBits = pBits;
  job.pQuads = pQuads;
  job.colorCount = colorCount;
  job.target = target;
  job.map = &map;
  job.bTransparent = bTransparent;
  job.pTransparent = pTransparent;
  // In 8-bit form a ratio above 256 means more than one source pixel for each destination pixel.
  if (!fine && rx > 256) {
    ShrinkCopyBitmap(&job);
  } else if (fine) {
    ExpandCopyBitmapOZ(&job);
  } else {
    ExpandCopyBitmap(&job);
  }
}

}  // namespace

// What is cut from one rectangle is taken off the same edge of the other, converted by the ratio,
// so the picture keeps its place and scale. The source is cut first; the destination cuts then
// work on the edges already moved.
void ClipRectangles(CL_RECT* src, CL_RECT* dst, int srcHeight, int srcWidth, int dstHeight, int dstWidth, int rx,
                    int ry) {
  if (src->left < 0) {
    // Source pixels to destination pixels: 4 cut at a ratio of 512 give 4 * 65536 / 512 = 512, and
    // >> 8 moves the edge by 2.
    dst->left = cl_clamp_int(dst->left + (((-static_cast<i64>(src->left)) * 65536 / rx) >> 8));
    src->left = 0;
  }
  if (src->right > srcWidth) {
    dst->right = cl_clamp_int(dst->right - (((static_cast<i64>(src->right) - srcWidth) * 65536 / rx) >> 8));
    src->right = srcWidth;
  }
  if (src->top < 0) {
    dst->top = cl_clamp_int(dst->top + (((-static_cast<i64>(src->top)) * 65536 / ry) >> 8));
    src->top = 0;
  }
  if (src->bottom > srcHeight) {
    dst->bottom = cl_clamp_int(dst->bottom - (((static_cast<i64>(src->bottom) - srcHeight) * 65536 / ry) >> 8));
    src->bottom = srcHeight;
  }
  if (dst->left < 0) {
    // Destination pixels to source pixels: 3 cut at a ratio of 512 skip 1536 >> 8 = 6.
    src->left = cl_clamp_int(src->left + (((-static_cast<i64>(dst->left)) * rx) >> 8));
    dst->left = 0;
  }
  if (dst->right > dstWidth) {
    src->right = cl_clamp_int(src->right - ((static_cast<i64>(rx) * (static_cast<i64>(dst->right) - dstWidth)) >> 8));
    dst->right = dstWidth;
  }
  if (dst->top < 0) {
    src->top = cl_clamp_int(src->top + (((-static_cast<i64>(dst->top)) * ry) >> 8));
    dst->top = 0;
  }
  if (dst->bottom > dstHeight) {
    src->bottom = cl_clamp_int(src->bottom - ((static_cast<i64>(ry) * (static_cast<i64>(dst->bottom) - dstHeight)) >> 8));
    dst->bottom = dstHeight;
  }
}

void ClipRectanglesOZ(CL_RECT* src, CL_RECT* dst, int srcHeight, int srcWidth, int dstHeight, int dstWidth, int rx,
                      int ry) {
  // 2^22 is the 14 fraction bits plus the 8 that the shift takes off again: 4 source pixels at a
  // ratio of 8192 give 2048 >> 8 = 8.
  constexpr i64 kMove = 1LL << 22;
  if (src->left < 0) {
    dst->left = cl_clamp_int(dst->left + (((-static_cast<i64>(src->left)) * kMove / rx) >> 8));
    src->left = 0;
  }
  if (src->right > srcWidth) {
    dst->right = cl_clamp_int(dst->right - (((static_cast<i64>(src->right) - srcWidth) * kMove / rx) >> 8));
    src->right = srcWidth;
  }
  if (src->top < 0) {
    dst->top = cl_clamp_int(dst->top + (((-static_cast<i64>(src->top)) * kMove / ry) >> 8));
    src->top = 0;
  }
  if (src->bottom > srcHeight) {
    dst->bottom = cl_clamp_int(dst->bottom - (((static_cast<i64>(src->bottom) - srcHeight) * kMove / ry) >> 8));
    src->bottom = srcHeight;
  }
  if (dst->left < 0) {
    // Dividing by 64 and shifting by 8 removes the 14 bits. Rounding up makes good what the ratio
    // lost: 10 pixels over 30 give 5461, and 3 pixels cut are 16383 / 64, rounded up to 256, so
    // one source pixel; rounded down it would be none.
    src->left = cl_clamp_int(src->left + (ceil_div(-static_cast<i64>(dst->left) * rx, 64) >> 8));
    dst->left = 0;
  }
  if (dst->right > dstWidth) {
    src->right = cl_clamp_int(src->right - (((static_cast<i64>(dst->right) - dstWidth) * rx) >> 14));
    dst->right = dstWidth;
  }
  if (dst->top < 0) {
    src->top = cl_clamp_int(src->top + (ceil_div(-static_cast<i64>(dst->top) * ry, 64) >> 8));
    dst->top = 0;
  }
  if (dst->bottom > dstHeight) {
    src->bottom = cl_clamp_int(src->bottom - (((static_cast<i64>(dst->bottom) - dstHeight) * ry) >> 14));
    dst->bottom = dstHeight;
  }
}

void ExpandCopyBitmap(const StretchJob* job) { expand(job, 8); }

void ExpandCopyBitmapOZ(const StretchJob* job) { expand(job, 14); }

void ShrinkCopyBitmap(const StretchJob* job) {
  // Destination pixels for each source pixel, again with 8 fraction bits: a ratio of 512 gives
  // 128, one half. `area` is then 64, the quarter of a destination pixel that one source pixel
  // covers.
  const i64 dx = 65536 / job->rx;
  const i64 dy = 65536 / job->ry;
  const i64 area = (dx * dy) >> 8;
  const int dw = job->dst.right - job->dst.left;
  const int dh = job->dst.bottom - job->dst.top;
  const int tw = job->target->iWidth;
  // A reference, since the cache may add colours during the walk and the comparison below must see
  // them.
  const ClPalette& pal = job->target->palette;
  IndexCache cache(job);
  // No row is -1, so the first source row counts as new.
  i64 lastRow = -1;
  for (int r = 0; r < job->src.bottom - job->src.top; ++r) {
    // Rounded to the nearest row: with dy = 128 the source rows 0 to 3 land on 0, 1, 1 and 2.
    const i64 dr = (128 + r * dy) >> 8;
    if (dr >= dh) return;
    // The first source row on a destination row paints without a contest, its later pixels over
    // its earlier ones; the rows after it must win the comparison.
    const bool first = dr != lastRow;
    lastRow = dr;
    const unsigned char* srcRow = job->pBits + static_cast<i64>(job->src.top + r) * job->srcWidth;
    unsigned char* dstRow = job->target->pData + (job->dst.top + dr) * tw + job->dst.left;
    for (int i = 0; i < job->src.right - job->src.left; ++i) {
      const i64 dc = (128 + i * dx) >> 8;
      if (dc >= dw) break;
      const unsigned char s = srcRow[job->src.left + i];
      const unsigned char* q = quad_of(job, s);
      // Nothing is written here, so a pixel of a later row may be compared with what the target
      // held before.
      if (transparent(job, q)) continue;
      if (!first) {
        const int red = q[2];
        const int green = q[1];
        const int blue = q[0];
        // The new colour, darkened by its area, is compared with itself and with the pixel already
        // there, and wins only when strictly nearer. This favours dark pixels: at area 64 white
        // scales to 63, nearer to black than to white, so black stays; black scales to 0 and
        // replaces white.
        const int scaled[3] = {static_cast<int>(((red * area) % 65536) >> 8),
                               static_cast<int>(((green * area) % 65536) >> 8),
                               static_cast<int>(((blue * area) % 65536) >> 8)};
        const ClColor& old = pal.colors[dstRow[dc]];
        if (square_distance(scaled, red, green, blue) >= square_distance(scaled, old.ucRed, old.ucGreen, old.ucBlue)) {
          continue;
        }
      }
      const short v = cache.get(s);
      if (v >= 0) dstRow[dc] = static_cast<unsigned char>(v);
    }
  }
}

int StretchQVBits(ClInstance* pInstance, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                  const unsigned char* pBits, int srcHeight, int srcWidth, int colorCount, const unsigned char* pQuads) {
  // The result is 0 whether or not anything was painted.
  if (pInstance == nullptr) return 0;
  stretch(&pInstance->renderBuffer, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc, pBits, srcHeight, srcWidth,
          colorCount, pQuads, FALSE, nullptr);
  return 0;
}

int TransparentStretchQVBits(BmBitmap* pDst, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc,
                             int hSrc, const unsigned char* pBits, int srcHeight, int srcWidth, int colorCount,
                             const unsigned char* pQuads, CL_BOOL bTransparent, const unsigned char* pTransparent) {
  // Paints into the caller's bitmap instead of the instance's render buffer, and its palette may
  // gain colours.
  stretch(pDst, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc, pBits, srcHeight, srcWidth, colorCount, pQuads,
          bTransparent, pTransparent);
  return 0;
}
