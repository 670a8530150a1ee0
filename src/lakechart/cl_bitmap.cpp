#include "lakechart/cl_bitmap.h"

#include <cstdint>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_fixed.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_palette.h"

namespace {

// The information header's fields that the load uses.
struct BmpHeader {
  std::uint32_t pixelOffset;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t colorsUsed;
};

bool read_header(FILE* f, BmpHeader* h) {
  unsigned char offset[4];
  unsigned char info[BM_INFO_HEADER_BYTES];
  if (std::fseek(f, BM_PIXEL_OFFSET_AT, SEEK_SET) != 0) return false;
  if (std::fread(offset, 1, sizeof offset, f) != sizeof offset) return false;
  if (std::fread(info, 1, sizeof info, f) != sizeof info) return false;
  h->pixelOffset = cl_le32(offset);
  swap32(&h->pixelOffset);
  h->width = static_cast<std::int32_t>(cl_le32(info + 4));
  swap32(&h->width);
  h->height = static_cast<std::int32_t>(cl_le32(info + 8));
  swap32(&h->height);
  h->colorsUsed = cl_le32(info + 32);
  swap32(&h->colorsUsed);
  return true;
}

// The bytes the stream holds; -1 when it cannot say.
long stream_length(FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0) return -1;
  return length;
}

// A failure before the pixels are taken: the record is zeroed, as the load
// always does (pixels a caller left in it are the caller's to free first).
ClError refuse(BmBitmap* bm, ClError e) {
  BmInit(bm);
  return e;
}

// A failure after: the pixels taken are given back.
ClError fail(BmBitmap* bm, ClError e) {
  BmDestroy(bm);
  BmInit(bm);
  return e;
}

}  // namespace

void BmInit(BmBitmap* bm) { std::memset(bm, 0, sizeof *bm); }

CL_BOOL BmCreate(BmBitmap* bm, int width, int height, const ClPalette* pPalette) {
  BmInit(bm);
  if (pPalette != nullptr) {
    PaletteCopy(&bm->palette, pPalette);
  } else {
    PaletteClear(&bm->palette);
  }
  const std::int64_t bytes = static_cast<std::int64_t>(width) * height;
  if (width <= 0 || height <= 0 || bytes > UINT32_MAX) return FALSE;
  bm->pData = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(bytes)));
  if (bm->pData == nullptr) return FALSE;
  bm->iWidth = width;
  bm->iHeight = height;
  return TRUE;
}

void BmDestroy(BmBitmap* bm) {
  if (bm->pData != nullptr) cl_free(bm->pData);
  bm->pData = nullptr;
}

void BmClear(BmBitmap* bm, int fill) {
  if (bm->pData == nullptr) return;
  std::memset(bm->pData, fill & 0xFF, static_cast<size_t>(bm->iWidth) * static_cast<size_t>(bm->iHeight));
}

CL_BOOL BmIsValid(const BmBitmap* bm) { return bm->pData != nullptr ? TRUE : FALSE; }

ClError BmLoadStream(BmBitmap* bm, FILE* f) {
  BmpHeader h{};
  if (!read_header(f, &h)) return refuse(bm, clError_FileIo);
  // Sizes the file cannot stand for are refused before anything is taken:
  // the rows would overrun a block sized from a wrapped product.
  if (h.width <= 0 || h.height == 0) return refuse(bm, clError_FileIo);
  const std::int64_t rows = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
  const std::int64_t width = h.width;
  const std::int64_t bytes = width * rows;
  if (bytes > UINT32_MAX || cl_chkmalloc(static_cast<unsigned>(bytes)) == FALSE) return refuse(bm, clError_FileIo);
  const std::int64_t pad = (-width) & 3;
  const long length = stream_length(f);
  if (length < 0 || static_cast<std::int64_t>(h.pixelOffset) + (width + pad) * rows > length) {
    return refuse(bm, clError_FileIo);
  }

  BmInit(bm);
  PaletteClear(&bm->palette);
  bm->pData = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(bytes)));
  if (bm->pData == nullptr) return clError_MemAlloc;
  bm->iWidth = h.width;
  bm->iHeight = static_cast<int>(rows);

  // Up to 1024 bytes of quads; a file of few colours may hold fewer, and
  // only the quads of the colours used must be there.
  unsigned char quads[BM_QUAD_TABLE_BYTES] = {};
  const int used = static_cast<int>(h.colorsUsed & 0xFFFFu);
  const int count = used == 0 || used > CL_PALETTE_SIZE ? CL_PALETTE_SIZE : used;
  if (std::fread(quads, 1, sizeof quads, f) < static_cast<size_t>(4 * count)) return fail(bm, clError_FileIo);
  PaletteCopyFromRgbQuad(&bm->palette, quads, count);

  if (std::fseek(f, static_cast<long>(h.pixelOffset), SEEK_SET) != 0) return fail(bm, clError_FileIo);
  for (std::int64_t r = 0; r < rows; ++r) {
    unsigned char* row = bm->pData + r * width;
    if (std::fread(row, 1, static_cast<size_t>(width), f) != static_cast<size_t>(width)) return fail(bm, clError_FileIo);
    if (pad != 0 && std::fseek(f, static_cast<long>(pad), SEEK_CUR) != 0) return fail(bm, clError_FileIo);
  }

  // Rows stored top row first: turn them so row 0 is the bottom row.
  if (h.height < 0 && rows > 1) {
    auto* spare = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(width)));
    if (spare != nullptr) {
      for (std::int64_t i = 0; i < rows / 2; ++i) {
        unsigned char* a = bm->pData + i * width;
        unsigned char* b = bm->pData + (rows - 1 - i) * width;
        std::memcpy(spare, a, static_cast<size_t>(width));
        std::memcpy(a, b, static_cast<size_t>(width));
        std::memcpy(b, spare, static_cast<size_t>(width));
      }
      cl_free(spare);
    }
  }
  return clError_Success;
}

ClError BmLoad(BmBitmap* bm, const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return refuse(bm, clError_FileIo);
  const ClError e = BmLoadStream(bm, f);
  std::fclose(f);
  return e;
}

CL_BOOL BmRotateCopy(const BmBitmap* src, int cx, int cy, int angle, unsigned char* dst, int dstWidth, int dstHeight) {
  if (src->pData == nullptr || dst == nullptr || dstWidth <= 0 || dstHeight <= 0) return FALSE;
  const int t = -(((angle * 256) / 180 * 804) >> 8);
  const std::int64_t C = FxCos(t);
  const std::int64_t S = FxSin(t);
  const std::int64_t e = -static_cast<std::int64_t>(dstWidth >> 1) * 256;
  const std::int64_t f = -static_cast<std::int64_t>(dstHeight >> 1) * 256;
  const std::int64_t x0 = ((static_cast<std::int64_t>(cx) * 256 + 128 + ((e * C) >> 8) - ((f * S) >> 8)) & ~0xFFLL) + 128;
  const std::int64_t y0 = ((static_cast<std::int64_t>(cy) * 256 + 128 + ((e * S) >> 8) + ((f * C) >> 8)) >> 8) * 256;
  const std::int64_t w = src->iWidth;
  const std::int64_t h = src->iHeight;
  const unsigned char* pixels = src->pData;

  // Along a target row the source point (x, y) moves on a line, so the
  // pixels whose source lies inside (column x >> 8, row (y + 128) >> 8) form
  // one stretch, found from both ends; inside it nothing is tested.
  const auto inside = [&](std::int64_t x, std::int64_t y) {
    const std::int64_t col = x >> 8;
    const std::int64_t row = (y + 128) >> 8;
    return row >= 0 && row < h && col >= 0 && col < w;
  };
  std::int64_t startX = x0;
  std::int64_t startY = y0;
  unsigned char* out = dst;
  bool whole = true;
  for (int i = 0; i < dstHeight; ++i, out += dstWidth, startX -= S, startY += C) {
    int first = 0;
    while (first < dstWidth && !inside(startX + first * C, startY + first * S)) ++first;
    int end = dstWidth;
    while (end > first && !inside(startX + (end - 1) * C, startY + (end - 1) * S)) --end;
    whole = whole && first == 0 && end == dstWidth;
    std::int64_t x = startX + first * C;
    std::int64_t y = startY + first * S;
    for (int j = first; j < end; ++j, x += C, y += S) out[j] = pixels[((y + 128) >> 8) * w + (x >> 8)];
  }
  return whole ? TRUE : FALSE;
}
