// The preview reader: BMP files of 8, 24 and 4 bits a pixel into the engine's
// RGBA buffer, and its drawing.
#include "fishspot/cfs_preview.h"

#include <cstdio>
#include <cstring>

#include "fishspot/CFishSearch.h"
#include "graphics/g_image32.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

// Holds the raw file rows at each depth read, not only 24 bits. A failed read can leave it half
// filled, while bitmapBuffer32 is rewritten only after the read has succeeded.
unsigned char bitmapBuffer24[CFS_PREVIEW_RAW_BYTES];
unsigned char bitmapBuffer32[CFS_PREVIEW_RGBA_BYTES];

namespace {

constexpr U16 BMP_TYPE = 0x4D42;  // "BM"
// File header 14 bytes, info header 40 and 16 palette entries of 4 bytes: 14 + 40 + 64 = 118, so
// the pixels follow the palette directly.
constexpr U32 BMP_FOUR_BIT_PALETTE_OFFSET = 118;
constexpr U32 IMAGE32_COMPRESSION_PREVIEW = 5;

// Where the reader takes its bytes: a file or a buffer.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::size_t read(void* pDest, std::size_t n) = 0;
  virtual bool seek(U32 offset) = 0;
};

// Borrows the open file; bLoadBmpFile closes it.
class FileSource final : public Source {
 public:
  explicit FileSource(std::FILE* f) : m_f(f) {}
  std::size_t read(void* pDest, std::size_t n) override { return std::fread(pDest, 1, n, m_f); }
  bool seek(U32 offset) override { return std::fseek(m_f, static_cast<long>(offset), SEEK_SET) == 0; }

 private:
  std::FILE* m_f;
};

class ByteSource final : public Source {
 public:
  ByteSource(const U8* p, std::size_t len) : m_p(p), m_len(len) {}
  std::size_t read(void* pDest, std::size_t n) override {
    // seek accepts offsets past the end, so m_pos may exceed m_len; the test keeps the unsigned
    // subtraction from wrapping, and such a read returns 0 bytes.
    const std::size_t left = m_pos < m_len ? m_len - m_pos : 0;
    const std::size_t take = n < left ? n : left;
    if (take > 0) std::memcpy(pDest, m_p + m_pos, take);
    m_pos += take;
    return take;
  }
  bool seek(U32 offset) override {
    m_pos = offset;
    return true;
  }

 private:
  const U8* m_p;
  std::size_t m_len;
  std::size_t m_pos = 0;
};

// Builds the value low byte first, whatever the machine's own order: the bytes 0x42, 0x4D give
// 0x4D42. A short read leaves the target untouched.
bool read16(Source& s, U16* v) {
  U8 b[2];
  if (s.read(b, 2) != 2) return false;
  *v = static_cast<U16>(b[0] | (b[1] << 8));
  return true;
}

bool read32(Source& s, U32* v) {
  U8 b[4];
  if (s.read(b, 4) != 4) return false;
  *v = static_cast<U32>(b[0]) | (static_cast<U32>(b[1]) << 8) | (static_cast<U32>(b[2]) << 16) |
       (static_cast<U32>(b[3]) << 24);
  return true;
}

bool read32s(Source& s, S32* v) {
  U32 u = 0;
  if (!read32(s, &u)) return false;
  *v = static_cast<S32>(u);
  return true;
}

bool read_file_header(Source& s, CFS_BITMAPFILEHEADER* h) {
  return read16(s, &h->bfType) && read32(s, &h->bfSize) && read16(s, &h->bfReserved1) &&
         read16(s, &h->bfReserved2) && read32(s, &h->bfOffBits);
}

bool read_info_header(Source& s, CFS_BITMAPINFOHEADER* h) {
  return read32(s, &h->biSize) && read32s(s, &h->biWidth) && read32s(s, &h->biHeight) && read16(s, &h->biPlanes) &&
         read16(s, &h->biBitCount) && read32(s, &h->biCompression) && read32(s, &h->biSizeImage) &&
         read32s(s, &h->biXPelsPerMeter) && read32s(s, &h->biYPelsPerMeter) && read32(s, &h->biClrUsed) &&
         read32(s, &h->biClrImportant);
}

void put(unsigned char* p, unsigned char r, unsigned char g, unsigned char b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = 255;
}

// The whole read; the engine's picture changes only when it succeeds.
bool load_bmp(CFishSearch& e, Source& s) {
  CFS_BITMAPFILEHEADER fh{};
  if (!read_file_header(s, &fh)) return false;
  // Headers, and later the palette, are stored before the checks are over, so after a failed load
  // they may belong to the refused file while the picture and its size are still the old ones.
  e.m_bmpFileHeader = fh;
  if (fh.bfType != BMP_TYPE) return false;
  CFS_BITMAPINFOHEADER ih{};
  if (!read_info_header(s, &ih)) return false;

  // Rows of the picture are padded to 4 pixels; rows of the file to 4 bytes.
  const S64 width = ih.biWidth;
  const S64 height = ih.biHeight;
  // Width 5 becomes 8. A zero or negative width or height gives 0 pixels and is refused below, so
  // files with their rows stored top down are not taken.
  const S64 w4 = width > 0 ? (width + 3) & ~S64{3} : 0;
  const S64 pixels = w4 * (height > 0 ? height : 0);
  ih.biSizeImage = static_cast<U32>(pixels);
  e.m_bmpFileInfo.bmiHeader = ih;
  e.m_bytePerPixel = ih.biBitCount / 8;
  log_me("byte per pixel 123 %d, size %d, color used %d, important %d, offset %d\n", e.m_bytePerPixel,
         static_cast<int>(ih.biSizeImage), static_cast<int>(ih.biClrUsed), static_cast<int>(ih.biClrImportant),
         static_cast<int>(fh.bfOffBits));
  if (width <= 0 || height <= 0 || pixels < 1 || pixels > CFS_PREVIEW_MAX_PIXELS) return false;

  S64 stride = 0;  // bytes of one file row
  switch (ih.biBitCount) {
    case 8:
      if (ih.biClrUsed == 256) {
        std::memset(e.m_cPalette, 0, sizeof e.m_cPalette);
        if (s.read(e.m_cPalette, sizeof e.m_cPalette) != sizeof e.m_cPalette) {
          log_me(" Error reading bmp file");
          return false;
        }
      }
      stride = w4;
      break;
    case 24:
      // Width 5 has 15 bytes of colour, padded to 16; a 4-bit row of that width takes 4 bytes.
      stride = (width * 3 + 3) & ~S64{3};
      break;
    case 4:
      if (fh.bfOffBits == BMP_FOUR_BIT_PALETTE_OFFSET) {
        std::memset(e.m_cPalette, 0, sizeof e.m_cPalette);
        if (s.read(e.m_cPalette, 16 * 4) != 16 * 4) {
          log_me(" Error reading bmp file");
          return false;
        }
        for (int i = 0; i < 16; ++i) {
          log_me("color %d, %d, %d, %d\n", e.m_cPalette[i][0], e.m_cPalette[i][1], e.m_cPalette[i][2],
                 e.m_cPalette[i][3]);
        }
      }
      stride = (width + 7) / 8 * 4;
      break;
    default:
      break;  // no pixel bytes
  }
  // Any other depth leaves this at 0: the read and the row loop are skipped, and the load succeeds
  // with a fully transparent picture.
  const std::size_t want = static_cast<std::size_t>(stride * height);
  // 24-bit rows are the largest, at most 3 bytes for each padded pixel, so the pixel limit checked
  // above also bounds the read.
  static_assert(CFS_PREVIEW_RAW_BYTES >= 3 * static_cast<std::size_t>(CFS_PREVIEW_MAX_PIXELS));
  if (want > 0 && (!s.seek(fh.bfOffBits) || s.read(bitmapBuffer24, want) != want)) {
    log_me(" Error reading bmp file");
    return false;
  }

  std::memset(bitmapBuffer32, 0, sizeof bitmapBuffer32);
  for (S64 row = 0; row < height && stride > 0; ++row) {
    const unsigned char* in = bitmapBuffer24 + row * stride;
    unsigned char* out = bitmapBuffer32 + row * w4 * 4;
    // Pixels past the width stay transparent.
    for (S64 x = 0; x < width; ++x, out += 4) {
      if (ih.biBitCount == 24) {
        const unsigned char* p = in + x * 3;
        put(out, p[2], p[1], p[0]);
        continue;
      }
      unsigned index = in[x];
      if (ih.biBitCount == 4) {
        // The left pixel sits in the high half: 0x3A gives 3 at even x and 10 at odd x.
        index = (x % 2 == 0) ? (in[x / 2] >> 4) : (in[x / 2] & 0x0F);
        if (index == 0) continue;  // transparent: the map shows through
      }
      // Palette entries are stored blue, green, red, so the order is turned round for RGBA.
      put(out, e.m_cPalette[index][2], e.m_cPalette[index][1], e.m_cPalette[index][0]);
    }
  }
  e.m_bmpFileInfo.bmiHeader.biBitCount = 32;
  // The padded width is published because the rows of bitmapBuffer32 are w4 pixels apart; the
  // unpadded width would slant the picture.
  e.m_bitmapWidth = static_cast<int>(w4);
  e.m_bitmapHeight = static_cast<int>(height);
  e.m_bitPerPixel = 32;
  return true;
}

}  // namespace

bool CFishSearch::bLoadBmpFile(char* pBitmapFile) {
  if (pBitmapFile == nullptr) return false;
  std::FILE* f = std::fopen(path_map::map(pBitmapFile).c_str(), "rb");
  if (f == nullptr) return false;
  FileSource source(f);
  const bool ok = load_bmp(*this, source);
  std::fclose(f);
  return ok;
}

bool CFishSearch::bLoadBmpBytes(const U8* pu8Bytes, std::size_t len) {
  if (pu8Bytes == nullptr) return false;
  ByteSource source(pu8Bytes, len);
  return load_bmp(*this, source);
}

// Hands out the shared buffer itself, not a copy, so the next successful load changes what the
// caller sees. The three pointers must not be null.
bool CFishSearch::bGetPreViewIcon(int* s32Width, int* s32Height, unsigned char** pData) {
  *s32Width = m_bitmapWidth;
  *s32Height = m_bitmapHeight;
  *pData = bitmapBuffer32;
  return true;
}

void Cfs_vRenderPreview(BITMAP* pBitmap, POINT pt) {
  int width = 0;
  int height = 0;
  unsigned char* pData = nullptr;
  CFishSearch::instance()->bGetPreViewIcon(&width, &height, &pData);
  const IMAGE32 image = {pData, nullptr, width, height, IMAGE32_COMPRESSION_PREVIEW};
  // A picture 40 pixels smaller than the box on one axis is shifted by 20 there. If either side
  // exceeds the box, it is drawn at pt unshifted. The width includes the padding columns.
  if (width <= CFS_PREVIEW_BOX && height <= CFS_PREVIEW_BOX) {
    pt.x += (CFS_PREVIEW_BOX - width) / 2;
    pt.y += (CFS_PREVIEW_BOX - height) / 2;
  }
  G_IMAGE32_vPut(pBitmap, &image, &pt);
}
