// The image toolkit: image files of ours read into pixel buffers, and turns.
#include "vendorkit/iit_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "vendorkit/ch2_read.h"

namespace {

using namespace vendor_kit;

// Pixels start right after the header, so row y is at 16 + y * width * 2: with a width of 100, row
// 3 starts at byte 616.
constexpr long kImageHeader = 16;

struct FILE_CLOSER {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

// Opens and checks an image file: its size in pInfo.
ERRORCODE open_image(const char* pName, FILE** ppFile, IIT_IMAGE_INFO* pInfo) {
  // On success the caller owns the open stream; on a failure both outputs stay untouched and no
  // stream is left open.
  if (pName == nullptr) return VENDOR_ERR_ARGUMENT;
  FILE* f = std::fopen(pName, "rb");
  if (f == nullptr) return VENDOR_ERR_NOT_FOUND;
  UCHAR b[kImageHeader];
  if (std::fread(b, 1, sizeof b, f) != sizeof b || b[0] != 'T' || b[1] != 'V' || b[2] != 'K' || b[3] != 'I' ||
      u16at(b + 4) != 1) {
    std::fclose(f);
    return VENDOR_ERR_FORMAT;
  }
  const U32 w = u32at(b + 8), h = u32at(b + 12);
  // The bound also keeps file offsets small: the last row of an 8192 x 8192 image starts at byte
  // 134201360, which fits a 32-bit long.
  if (w < 1 || h < 1 || w > IIT_MAX_SIDE || h > IIT_MAX_SIDE) {
    std::fclose(f);
    return VENDOR_ERR_FORMAT;
  }
  *ppFile = f;
  *pInfo = IIT_IMAGE_INFO{w, h};
  return VENDOR_OK;
}

bool buffer_ok(const IIT_IMAGE* img) {
  // The product is taken in 64 bits: 65536 x 32768 x 2 would wrap to 0 in 32 bits and pass for any
  // size.
  return img != nullptr && img->pBuffer != nullptr && img->u32BytesPerPixel == 2 &&
         U64{img->u32Width} * img->u32Height * 2 <= img->u32Size;
}

COLOR* row_of(const IIT_IMAGE* img, U32 y) {
  return static_cast<COLOR*>(img->pBuffer) + static_cast<size_t>(y) * img->u32Width;
}

}  // namespace

ERRORCODE iitGetImageInfo(const char* pName, IIT_IMAGE_INFO* pInfo) {
  if (pInfo == nullptr) return VENDOR_ERR_ARGUMENT;
  FILE* f = nullptr;
  const ERRORCODE code = open_image(pName, &f, pInfo);
  // After a failure f is still null, as open_image has closed the stream itself.
  if (f != nullptr) std::fclose(f);
  return code;
}

ERRORCODE iitReadImage(const char* pName, IIT_IMAGE* pDest, const IIT_RECT* pSrcRect, const IIT_RECT* pDstRect) {
  if (!buffer_ok(pDest) || pSrcRect == nullptr || pDstRect == nullptr) return VENDOR_ERR_ARGUMENT;
  const IIT_RECT s = *pSrcRect, d = *pDstRect;
  // Tested before the file is opened, so an empty rectangle gives VENDOR_OK even for a missing
  // file. It also keeps zero out of the divisions by d.height and d.width below.
  if (s.width <= 0 || s.height <= 0 || d.width <= 0 || d.height <= 0) return VENDOR_OK;
  FILE* raw = nullptr;
  IIT_IMAGE_INFO info{};
  const ERRORCODE code = open_image(pName, &raw, &info);
  if (code != VENDOR_OK) return code;
  std::unique_ptr<FILE, FILE_CLOSER> file(raw);
  // The source rectangle within the image, the destination one within the buffer.
  const S64 sx0 = std::max<S64>(s.left, 0), sx1 = std::min<S64>(S64{s.left} + s.width, info.u32Width);
  const S64 sy0 = std::max<S64>(s.top, 0), sy1 = std::min<S64>(S64{s.top} + s.height, info.u32Height);
  const S64 dx0 = std::max<S64>(d.left, 0), dx1 = std::min<S64>(S64{d.left} + d.width, pDest->u32Width);
  const S64 dy0 = std::max<S64>(d.top, 0), dy1 = std::min<S64>(S64{d.top} + d.height, pDest->u32Height);
  if (sx0 >= sx1 || sy0 >= sy1 || dx0 >= dx1 || dy0 >= dy1) return VENDOR_OK;
  std::vector<UCHAR> row(static_cast<size_t>(info.u32Width) * 2);
  S64 rowRead = -1;
  for (S64 dy = dy0; dy < dy1; ++dy) {
    // Counts from the unclipped d.top, so clipping does not shift the picture. With s.top 10,
    // s.height 50, d.top 0 and d.height 100, rows 6 and 7 both take source row 13.
    const S64 sy = s.top + (dy - d.top) * s.height / d.height;
    if (sy < sy0 || sy >= sy1) continue;
    // Enlarging repeats source rows; row still holds the last one read, so the file is not read
    // again.
    if (sy != rowRead) {
      if (std::fseek(file.get(), kImageHeader + static_cast<long>(sy) * static_cast<long>(row.size()), SEEK_SET) != 0 ||
          std::fread(row.data(), 1, row.size(), file.get()) != row.size()) {
        return VENDOR_ERR_FORMAT;
      }
      rowRead = sy;
    }
    COLOR* out = row_of(pDest, static_cast<U32>(dy));
    for (S64 dx = dx0; dx < dx1; ++dx) {
      const S64 sx = s.left + (dx - d.left) * s.width / d.width;
      if (sx < sx0 || sx >= sx1) continue;
      out[dx] = u16at(row.data() + sx * 2);
    }
  }
  return VENDOR_OK;
}

ERRORCODE itlRotateImage(const IIT_IMAGE* pSrc, IIT_IMAGE* pDst, POINT srcCentre, POINT dstCentre, float fAngle,
                         U32 u32Flags) {
  // A NaN or infinite angle would reach llround as NaN, which has no defined result. The two
  // buffers must not overlap, since source pixels are still read while destination pixels are
  // written.
  if (!buffer_ok(pSrc) || !buffer_ok(pDst) || u32Flags != 0 || !std::isfinite(fAngle)) return VENDOR_ERR_ARGUMENT;
  const double radians = static_cast<double>(fAngle) * (M_PI / 180.0);
  const double c = std::cos(radians), sn = std::sin(radians);
  // Walks the destination and looks up a source pixel for each place, so rounding leaves no holes
  // in the turned picture.
  for (U32 y = 0; y < pDst->u32Height; ++y) {
    COLOR* out = row_of(pDst, y);
    // Offsets from the destination centre, y up.
    const double ry = static_cast<double>(dstCentre.y) - y;
    for (U32 x = 0; x < pDst->u32Width; ++x) {
      const double rx = static_cast<double>(x) - dstCentre.x;
      // Turned back by the angle onto the source.
      const double ux = rx * c + ry * sn;
      // For 90 degrees c is 0 and sn is 1: a pixel 10 to the right of the destination centre has
      // rx 10, ry 0, so ux is 0, uy is -10, and it takes the pixel 10 rows below the source
      // centre.
      const double uy = -rx * sn + ry * c;
      const S64 sx = srcCentre.x + std::llround(ux);
      const S64 sy = srcCentre.y - std::llround(uy);
      if (sx < 0 || sy < 0 || sx >= pSrc->u32Width || sy >= pSrc->u32Height) continue;
      out[x] = row_of(pSrc, static_cast<U32>(sy))[sx];
    }
  }
  return VENDOR_OK;
}

namespace {

// The toolkit's working memory as started. The buffers stay their owner's;
// the reader above needs none of them, so stopping changes no read.
struct IIT_TOOLKIT {
  void* pLoadBuffer = nullptr;
  U32 u32LoadSize = 0;
  // 0 means stopped; a successful start always sets at least 1.
  U32 u32Levels = 0;
  U32 au32TileSize[IIT_MAX_LEVELS] = {};
  U32 au32TileNum[IIT_MAX_LEVELS] = {};
  void* apTileCache[IIT_MAX_LEVELS] = {};
};
IIT_TOOLKIT s_iitToolkit;

}  // namespace

ERRORCODE iitInitToolkit(void* pLoadBuffer, U32 u32LoadSize, U32 u32Levels, const U32* pTileSizes,
                         const U32* pTileNum, void* const* pTileCache) {
  if (pLoadBuffer == nullptr || u32LoadSize == 0 || u32Levels == 0 || u32Levels > IIT_MAX_LEVELS ||
      pTileSizes == nullptr || pTileNum == nullptr || pTileCache == nullptr) {
    return VENDOR_ERR_ARGUMENT;
  }
  // All levels are checked before anything is stored, so a refused start leaves an earlier one in
  // force.
  for (U32 k = 0; k < u32Levels; ++k) {
    if (pTileSizes[k] == 0 || pTileNum[k] == 0 || pTileCache[k] == nullptr) return VENDOR_ERR_ARGUMENT;
  }
  // Filled from a blank object and assigned whole: a restart with 1 level after one with 3 leaves
  // no old entries at levels 1 and 2.
  IIT_TOOLKIT t;
  t.pLoadBuffer = pLoadBuffer;
  t.u32LoadSize = u32LoadSize;
  t.u32Levels = u32Levels;
  for (U32 k = 0; k < u32Levels; ++k) {
    t.au32TileSize[k] = pTileSizes[k];
    t.au32TileNum[k] = pTileNum[k];
    t.apTileCache[k] = pTileCache[k];
  }
  s_iitToolkit = t;
  return VENDOR_OK;
}

ERRORCODE iitShutdown() {
  s_iitToolkit = IIT_TOOLKIT{};
  return VENDOR_OK;
}

BOOLEAN iitIsStarted() { return s_iitToolkit.u32Levels != 0 ? TRUE : FALSE; }
U32 iitLoadBufferSize() { return s_iitToolkit.u32LoadSize; }
U32 iitLevels() { return s_iitToolkit.u32Levels; }
