// The icon run-length decoder. Mode byte and the next two give the icon's
// size; the rest is the code, in a block of exactly its length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_env.h"
#include "graphics/g_icon.h"
#include "graphics/u_rle_nibble.h"

namespace {

struct Count {
  S32 w;
  S32 h;
  U32 pixels = 0;
};

void put(BITMAP*, const POINT*, S32 x, S32 y, COLOR, void* other) {
  auto* c = static_cast<Count*>(other);
  FUZZ_CHECK(x >= 0 && x < c->w && y >= 0 && y < c->h);
  ++c->pixels;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  static const COLOR palette[16] = {};
  G_ICON_vSetIconPalette(palette);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const U8 mode = data[0];
  const S32 w = 1 + data[1] % 64;
  const S32 h = 1 + data[2] % 64;
  const std::vector<U8> code(data + 3, data + size);
  const U32 bytes = static_cast<U32>(code.size());

  // Decoding into a picture of w x h pixels (two a byte).
  const int length = (w * h + 1) / 2;
  std::vector<U8> picture(static_cast<size_t>(length));
  const BOOLEAN whole = U_RLE_NIBBLE_bDecompress(picture.data(), code.empty() ? nullptr : code.data(), bytes, length);
  if (bytes == 0) FUZZ_CHECK(whole == FALSE);

  // Drawn as an icon with the code's length recorded.
  const U8 transparent = mode & 15;
  const bool masked = (mode & 0x10) != 0;
  ICON icon{code.empty() ? nullptr : code.data(), nullptr, w, h,
            (mode & 0x20) ? ICON_RLE_TRANSPARENT_COLOR : ICON_RLE_BUFFERS};
  icon.u32BitmapBytes = bytes;
  std::vector<U8> mask;
  if (icon.eCompression == ICON_RLE_TRANSPARENT_COLOR) {
    icon.pMask = &transparent;
  } else if (masked) {
    // The code itself, from its middle on, as the coded mask.
    mask.assign(code.begin() + static_cast<long>(code.size() / 2), code.end());
    icon.pMask = mask.empty() ? nullptr : mask.data();
    icon.u32MaskBytes = static_cast<U32>(mask.size());
  }
  if (icon.pBitmap != nullptr) {
    Count c{w, h};
    const POINT at{0, 0};
    G_ICON_vDecompressAndPutIndirect(nullptr, &icon, &at, put, &c);
    FUZZ_CHECK(c.pixels <= static_cast<U32>(w * h));
  }

  // Coding the picture and decoding it again gives it back.
  std::vector<U8> coded(static_cast<size_t>(length));
  const int n = U_RLE_NIBBLE_nCompress(picture.data(), coded.data(), length);
  if (n > 0) {
    FUZZ_CHECK(n < length || length == 0);
    FUZZ_CHECK(U_RLE_NIBBLE_bVerify(picture.data(), coded.data(), length) == TRUE);
    std::vector<U8> back(static_cast<size_t>(length));
    FUZZ_CHECK(U_RLE_NIBBLE_bDecompress(back.data(), coded.data(), static_cast<U32>(n), length) == TRUE);
    FUZZ_CHECK(back == picture);
  }
  return 0;
}
