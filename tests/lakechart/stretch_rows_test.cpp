// The stretch finds each source index's target index once per picture and
// then reads it per pixel. It is compared here, pixel and palette, with a
// plain copy that looks every pixel's colour up on its own, over random
// tiles, quads, rectangles (enlarged, shrunk, clipped), transparency and
// nearly full palettes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_stretch.h"
#include "lakechart_env.h"

namespace stretch_rows_test {

using i64 = std::int64_t;

// ---- The plain copy ----

const unsigned char* quad_of(const StretchJob* job, unsigned char s) { return job->pQuads + 4 * s; }
// A quad holds blue, green, red in that order; the packed value has red in the low byte. The bytes
// 0x40, 0, 5 become 0x400005.
int packed(const unsigned char* q) { return q[2] | q[1] << 8 | q[0] << 16; }
// Only the first three bytes are compared, the fourth is ignored. With the flag off or a null key
// no pixel is transparent.
bool transparent(const StretchJob* job, const unsigned char* q) {
  return job->bTransparent != FALSE && job->pTransparent != nullptr && q[0] == job->pTransparent[0] &&
         q[1] == job->pTransparent[1] && q[2] == job->pTransparent[2];
}
void put(const StretchJob* job, unsigned char s, unsigned char* pixel) {
  PaletteColorIndexGet(&job->target->palette, job->map, packed(quad_of(job, s)), s, pixel);
}

// Walks the target and steps back to the source in fixed point, with rx and ry as source steps per
// target pixel in units of 1 / 2^bits. For 100 columns into 151 with 14 bits rx is 10850, so
// column 150 reads 150 * 10850 >> 14 = 99.
void plain_expand(const StretchJob* job, int bits) {
  const int dw = job->dst.right - job->dst.left;
  const int dh = job->dst.bottom - job->dst.top;
  const int tw = job->target->iWidth;
  for (int k = 0; k < dh; ++k) {
    const i64 sr = job->src.top + ((static_cast<i64>(k) * job->ry) >> bits);
    // ry is at least 1, so sr never falls as k grows: once past the source, all later rows are
    // too. The break on sc rests on the same argument.
    if (sr >= job->srcHeight) return;
    const unsigned char* srcRow = job->pBits + sr * job->srcWidth;
    unsigned char* dstRow = job->target->pData + static_cast<i64>(job->dst.top + k) * tw;
    for (int j = 0; j < dw; ++j) {
      const i64 sc = job->src.left + ((static_cast<i64>(j) * job->rx) >> bits);
      if (sc >= job->srcWidth) break;
      const unsigned char s = srcRow[sc];
      // Tested before put, so a transparent colour is never looked up in the palette.
      if (transparent(job, quad_of(job, s))) continue;
      put(job, s, dstRow + job->dst.left + j);
    }
  }
}

int square_distance(const int scaled[3], int r, int g, int b) {
  return (scaled[0] - r) * (scaled[0] - r) + (scaled[1] - g) * (scaled[1] - g) + (scaled[2] - b) * (scaled[2] - b);
}

// Walks the source instead and projects each pixel onto the target, so several can land on one
// target pixel. Within the first source row to reach a target row the last column wins; later rows
// must win the colour comparison. Needs rx and ry of at least 1, as both are divisors.
void plain_shrink(const StretchJob* job) {
  // Turns source per target into target per source, still with 8 fraction bits. At 2:1 rx is 512,
  // dx is 128, and with dy also 128 the area is 64, a quarter of 256.
  const i64 dx = 65536 / job->rx;
  const i64 dy = 65536 / job->ry;
  const i64 area = (dx * dy) >> 8;
  const int dw = job->dst.right - job->dst.left;
  const int dh = job->dst.bottom - job->dst.top;
  const int tw = job->target->iWidth;
  const ClPalette& pal = job->target->palette;
  i64 lastRow = -1;
  for (int r = 0; r < job->src.bottom - job->src.top; ++r) {
    // Adding 128 rounds to the nearest row. With dy 128, source rows 0 to 3 give 0, 1, 1, 2, so
    // rows 1 and 2 compete for target row 1.
    const i64 dr = (128 + r * dy) >> 8;
    if (dr >= dh) return;
    const bool first = dr != lastRow;
    lastRow = dr;
    const unsigned char* srcRow = job->pBits + static_cast<i64>(job->src.top + r) * job->srcWidth;
    unsigned char* dstRow = job->target->pData + (job->dst.top + dr) * tw + job->dst.left;
    for (int i = 0; i < job->src.right - job->src.left; ++i) {
      const i64 dc = (128 + i * dx) >> 8;
      if (dc >= dw) break;
      const unsigned char s = srcRow[job->src.left + i];
      const unsigned char* q = quad_of(job, s);
      if (transparent(job, q)) continue;
      if (!first) {
        const int red = q[2];
        const int green = q[1];
        const int blue = q[0];
        // The modulo matters only when area exceeds 256, which happens when a small ry makes dy
        // large; up to 256 the product stays within 65280.
        const int scaled[3] = {static_cast<int>(((red * area) % 65536) >> 8),
                               static_cast<int>(((green * area) % 65536) >> 8),
                               static_cast<int>(((blue * area) % 65536) >> 8)};
        const ClColor& old = pal.colors[dstRow[dc]];
        // The new pixel wins only if it is strictly nearer its own scaled copy than the old one
        // is; ties keep the old. With area 64, white over black scales to 63, nearer black, so
        // black stays; black over white scales to 0 and replaces it.
        if (square_distance(scaled, red, green, blue) >= square_distance(scaled, old.ucRed, old.ucGreen, old.ucBlue)) {
          continue;
        }
      }
      put(job, s, dstRow + dc);
    }
  }
}

void plain_stretch(BmBitmap* target, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                   const unsigned char* pBits, int srcHeight, int srcWidth, const unsigned char* pQuads,
                   CL_BOOL bTransparent, const unsigned char* pTransparent) {
  if (wSrc <= 0 || hSrc <= 0 || wDst <= 0 || hDst <= 0) return;
  CL_RECT src{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
  CL_RECT dst{xDst, yDst, xDst + wDst, yDst + hDst};
  const int tw = target->iWidth;
  const int th = target->iHeight;
  if (src.right < 0 || src.left > srcWidth || src.bottom < 0 || src.top > srcHeight) return;
  if (dst.right < 0 || dst.left > tw || dst.bottom < 0 || dst.top > th) return;
  // Width alone decides, and the halving drops the remainder: for 100 source columns, 150 is still
  // coarse and 151 is fine.
  const bool fine = wSrc * 3LL / 2 < wDst;
  const int bits = fine ? 14 : 8;
  int rx = static_cast<int>((static_cast<i64>(wSrc) << bits) / wDst);
  int ry = static_cast<int>((static_cast<i64>(hSrc) << bits) / hDst);
  // One row over 300 at 8 bits gives 256 / 300 = 0, which plain_shrink would divide by.
  if (rx < 1) rx = 1;
  if (ry < 1) ry = 1;
  if (fine) {
    ClipRectanglesOZ(&src, &dst, srcHeight, srcWidth, th, tw, rx, ry);
  } else {
    ClipRectangles(&src, &dst, srcHeight, srcWidth, th, tw, rx, ry);
  }
  if (src.right <= src.left || src.bottom <= src.top || dst.right <= dst.left || dst.bottom <= dst.top) return;
  // The copy loops index pBits and pData from these edges without a lower bound check, so nothing
  // outside may get past here.
  if (src.left < 0 || src.top < 0 || src.right > srcWidth || src.bottom > srcHeight) return;
  if (dst.left < 0 || dst.top < 0 || dst.right > tw || dst.bottom > th) return;
  PaletteMap map;
  PaletteMapInit(&map);
  StretchJob job{};
  // The rectangles count rows from the top, the pixel data from the bottom. In a target 6 high,
  // rows 4 to 6 become 0 to 2; top stays below bottom in value.
  job.src = CL_RECT{src.left, srcHeight - src.bottom, src.right, srcHeight - src.top};
  job.dst = CL_RECT{dst.left, th - dst.bottom, dst.right, th - dst.top};
  job.srcWidth = srcWidth;
  job.srcHeight = srcHeight;
  job.rx = rx;
  job.ry = ry;
  job.pBits = pBits;
  job.pQuads = pQuads;
  job.target = target;
  job.map = &map;
  job.bTransparent = bTransparent;
  job.pTransparent = pTransparent;
  // Above 256 a target column spans more than one source column. Height has no say, so a picture
  // shrunk only in height goes through plain_expand, which skips rows.
  if (!fine && rx > 256) {
    plain_shrink(&job);
  } else {
    plain_expand(&job, bits);
  }
}

// ---- Scenes ----

TEST(StretchRows, TheStretchMatchesThePlainCopy) {
  lakechart_test::InstalledHeap heap(4000000);
  // The fixed seed makes a failing scene repeatable. All scenes draw from this one generator, so
  // an added or removed draw changes every later one.
  std::mt19937 rng(932);
  for (int scene = 0; scene < 300; ++scene) {
    // Quads of few distinct colours (so that indexes share them) or many.
    std::array<unsigned char, 1024> quads{};
    const int colours = scene % 3 == 0 ? 300 : 1 + static_cast<int>(rng() % 40);
    for (int s = 0; s < 256; ++s) {
      const unsigned c = static_cast<unsigned>(rng() % colours);
      quads[4 * s] = static_cast<unsigned char>(c * 7);
      // With few colours green depends on c alone, so indexes with equal c share a colour; adding
      // s pulls them apart in the other scenes.
      quads[4 * s + 1] = static_cast<unsigned char>(c * 13 + (colours > 256 ? s : 0));
      quads[4 * s + 2] = static_cast<unsigned char>(c);
    }
    const int sw = 1 + static_cast<int>(rng() % 256);
    const int sh = 1 + static_cast<int>(rng() % 256);
    std::vector<unsigned char> tile(static_cast<size_t>(sw) * sh);
    for (auto& p : tile) p = static_cast<unsigned char>(rng() % (scene % 4 == 0 ? 256 : 30));
    // A target whose palette already holds some colours, now and then all
    // but a few of the 256.
    ClPalette pal;
    PaletteClear(&pal);
    const int held = scene % 5 == 0 ? 250 + static_cast<int>(rng() % 7) : static_cast<int>(rng() % 20);
    for (int i = 0; i < held; ++i) {
      int index = 0;
      // Distinct colours, differing in the blue byte: held is at most 256, so i / 256 stays 0.
      PaletteColorAdd(&pal, 0x010000 * (i % 256) + 0x000100 * (i / 256) + 0x80, &index);
    }
    const int tw = 40 + static_cast<int>(rng() % 300);
    const int th = 40 + static_cast<int>(rng() % 300);
    BmBitmap rows{}, plain{};
    ASSERT_TRUE(BmCreate(&rows, tw, th, &pal));
    ASSERT_TRUE(BmCreate(&plain, tw, th, &pal));
    // One draw fills both bitmaps, so they start out equal. With held at 256 a draw of 256 wraps
    // to index 0.
    for (int i = 0; i < tw * th; ++i) rows.pData[i] = plain.pData[i] = static_cast<unsigned char>(rng() % (held + 1));
    const int wSrc = 1 + static_cast<int>(rng() % sw);
    const int hSrc = 1 + static_cast<int>(rng() % sh);
    // The cast comes before the subtraction, so the result can be negative: from -10 to sw + 9,
    // letting rectangles hang over either edge.
    const int xSrc = static_cast<int>(rng() % (sw + 20)) - 10;
    const int ySrc = static_cast<int>(rng() % (sh + 20)) - 10;
    // Shrunk past four times, shrunk, enlarged under and past one and a half.
    const double factors[] = {0.1, 0.6, 1.0, 1.4, 1.6, 3.7};
    const double f = factors[rng() % 6];
    const int wDst = std::max(1, static_cast<int>(wSrc * f));
    const int hDst = std::max(1, static_cast<int>(hSrc * f));
    const int xDst = static_cast<int>(rng() % (tw + 60)) - 30;
    const int yDst = static_cast<int>(rng() % (th + 60)) - 30;
    const CL_BOOL bTransparent = rng() % 3 == 0 ? TRUE : FALSE;
    // The colour of index 5, so it is certain to be in the quads, and any index sharing it turns
    // transparent as well.
    const unsigned char key[3] = {quads[4 * 5], quads[4 * 5 + 1], quads[4 * 5 + 2]};
    TransparentStretchQVBits(&rows, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc, tile.data(), sh, sw, 256,
                             quads.data(), bTransparent, key);
    plain_stretch(&plain, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc, tile.data(), sh, sw, quads.data(),
                  bTransparent, key);
    // Pixels are palette indexes, so the palettes are compared first: new colours must have been
    // added in the same order for equal indexes to mean equal colours.
    ASSERT_EQ(rows.palette.nColorCount, plain.palette.nColorCount) << "scene " << scene;
    ASSERT_EQ(std::memcmp(rows.palette.colors, plain.palette.colors, sizeof rows.palette.colors), 0)
        << "scene " << scene;
    ASSERT_EQ(std::memcmp(rows.pData, plain.pData, static_cast<size_t>(tw) * th), 0)
        << "scene " << scene << " factor " << f << " source " << wSrc << "x" << hSrc << " into " << wDst << "x"
        << hDst;
    BmDestroy(&rows);
    BmDestroy(&plain);
  }
}

}  // namespace stretch_rows_test
