// Terrain textures (shade, height, photo) in the tiled texture layout, and
// the renderer's helpers for 24-bit and 16-bit pictures.
#include "graphics/tsdisplay.h"

namespace {

constexpr u32 kSpreadMask = 0x07E0F81Fu;

// Green in the upper half, red and blue in the lower: room to scale or add.
constexpr u32 spread(u16 p) { return (p + (static_cast<u32>(p) << 16)) & kSpreadMask; }
constexpr u16 fold(u32 v) {
  v &= kSpreadMask;
  return static_cast<u16>((v | (v >> 16)) & 0xFFFFu);
}
// Each channel times k / 32 (k at most 32).
constexpr u16 darken(u16 p, u32 k) { return fold((spread(p) * k) >> 5); }

static_assert(darken(0xFFFF, 32) == 0xFFFF);
static_assert(darken(0xFFFF, 0) == 0);

constexpr i32 kSize = TS_TEXTURE_SIZE;

u16 colour(const u16* colorMap, u8 shade, u8 height) { return colorMap[shade + 256 * height]; }

}  // namespace

void tsDisplay_FuseShadeHeight(u16* dst, u8* shadeMap, u8* heightMap, u16* colorMap) {
  if (dst == nullptr || shadeMap == nullptr || heightMap == nullptr || colorMap == nullptr) return;
  for (i32 i = 0; i < kSize; ++i) {
    const u8* s = shadeMap + (kSize - 1 - i) * kSize;
    const u8* h = heightMap + (kSize - 1 - i) * kSize;
    // One tile row of 16 texels at a time: consecutive in the layout.
    for (i32 j = 0; j < kSize; j += 16) {
      u16* out = dst + tsTexelIndex(i, j);
      for (i32 k = 0; k < 16; ++k) out[k] = colour(colorMap, s[j + k], h[j + k]);
    }
  }
}

void tsDisplay_FusePhotoShadeHeight(u16* dst, u16* photoMap, u8* shadeMap, u8* heightMap, u16* colorMap, i32 enlarge) {
  if (photoMap == nullptr) {
    // No photo: shade and height alone.
    tsDisplay_FuseShadeHeight(dst, shadeMap, heightMap, colorMap);
    return;
  }
  if (dst == nullptr || shadeMap == nullptr || heightMap == nullptr || colorMap == nullptr) return;
  const u16* photo = photoMap;
  for (i32 i = 0; i < kSize; ++i) {
    const u8* s = shadeMap + (kSize - 1 - i) * kSize;
    const u8* h = heightMap + (kSize - 1 - i) * kSize;
    for (i32 j = 0; j < kSize; ++j) {
      u16 texel = 0;
      if (h[j] <= 128) {
        texel = colour(colorMap, s[j], h[j]);
      } else {
        // Land: the photo, darkened by the shade.
        const u32 k = static_cast<u32>(s[j] + 16 > 255 ? 255 : s[j] + 16) >> 3;
        texel = darken(*photo, k);
      }
      dst[tsTexelIndex(i, j)] = texel;
      if (enlarge == 0 || (j & 1) != 0) ++photo;
    }
    // An enlarged photo row serves two texture rows.
    if (enlarge != 0 && (i & 1) == 0) photo -= kSize / 2;
  }
}

void tsDisplay_Shade(u16* land, u8* shade) {
  if (land == nullptr || shade == nullptr) return;
  for (i32 r = 0; r < 256; ++r) {
    for (i32 c = 0; c < 256; ++c) {
      const u32 s = shade[(2 * r) * kSize + 2 * c];
      const u32 k = (s + 33 > 256 ? 256 : s + 33) >> 3;
      land[r * 256 + c] = darken(land[r * 256 + c], k);
    }
  }
}

namespace {

u16 pack24(const u8* p) { return static_cast<u16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

// Nearest-pixel reduction of a 24-bit picture to 512 x 512, the source row
// k going to output row k (or 511 - k when flipped).
void down_scale24(u16* dst, i32 width, i32 height, const u8* pixels, bool flip) {
  if (dst == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  const i64 colStep = width / kSize;
  const i64 rowStep = height / kSize;
  for (i32 k = 0; k < kSize; ++k) {
    const u8* row = pixels + k * rowStep * width * 3;
    u16* out = dst + (flip ? kSize - 1 - k : k) * kSize;
    for (i32 c = 0; c < kSize; ++c) out[c] = pack24(row + c * colStep * 3);
  }
}

}  // namespace

void tsDisplay_DownScale24(u16* dst, i32 width, i32 height, void* pixels) {
  down_scale24(dst, width, height, static_cast<const u8*>(pixels), false);
}

void tsDisplay_FlipDownScale24(u16* final, i32 width, i32 height, void* pixels) {
  down_scale24(final, width, height, static_cast<const u8*>(pixels), true);
}

void tsDisplay_UpScale24(u8* dst, i32 width, i32 height, void* pixels) {
  if (dst == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  const u16* in = static_cast<const u16*>(pixels);
  const i64 n = static_cast<i64>(width) * height;
  for (i64 i = 0; i < n; ++i) {
    const u16 p = in[i];
    dst[3 * i] = static_cast<u8>((p >> 8) & 0xF8);
    dst[3 * i + 1] = static_cast<u8>((p >> 3) & 0xFC);
    dst[3 * i + 2] = static_cast<u8>((p << 3) & 0xFF);
  }
}

void tsDisplay_DownScale(u16* dst, i32 width, i32 height, void* pixels) {
  const u16* in = static_cast<const u16*>(pixels);
  const i32 ow = width / 2;
  const i32 oh = height / 2;
  if (dst == nullptr || in == nullptr || ow <= 0 || oh <= 0) return;
  for (i32 r = 0; r < oh; ++r) {
    const u16* a = in + static_cast<i64>(2 * r) * width;
    const u16* b = a + width;
    u16* out = dst + static_cast<i64>(r) * ow;
    const bool lastRow = r == oh - 1;
    for (i32 c = 0; c < ow; ++c) {
      if (c == ow - 1) {
        out[c] = a[2 * c];  // the last column: its block's first pixel
      } else if (lastRow) {
        out[c] = fold((spread(a[2 * c]) + spread(a[2 * c + 1])) >> 1);
      } else {
        out[c] = fold((spread(a[2 * c]) + spread(a[2 * c + 1]) + spread(b[2 * c]) + spread(b[2 * c + 1])) >> 2);
      }
    }
  }
}

void tsDisplay_CreateMipMap(u16* dst, i32 width, i32 height, void* /*pixels*/, i32 levels) {
  if (dst == nullptr) return;
  u16* src = dst;
  for (i32 level = 0; level < levels; ++level) {
    if (width / 2 <= 0 || height / 2 <= 0) return;
    u16* next = src + static_cast<i64>(width) * height;
    tsDisplay_DownScale(next, width, height, src);
    src = next;
    width /= 2;
    height /= 2;
  }
}
