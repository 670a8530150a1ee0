// Terrain textures and the renderer's image helpers.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

#include "graphics/tsdisplay.h"
#include "support/temp_root.h"
#include "ts_env.h"

namespace {

// Side in texels and samples of the square texture and of the shade and height maps; N * N equals
// TS_TEXTURE_TEXELS, because texel (511, 511) has the last index.
constexpr int N = 512;

// Buffers for one fuse call. With the identity colour map, a texel that goes through it reads back
// as shade + 256 * height, so a wrong source sample or swapped bytes show up in the value itself.
struct Maps {
  std::vector<u8> shade = std::vector<u8>(N * N);
  std::vector<u8> height = std::vector<u8>(N * N);
  std::vector<u16> colours = std::vector<u16>(65536);
  std::vector<u16> texture = std::vector<u16>(TS_TEXTURE_TEXELS, 0);
  Maps() {
    // Every colour-map entry names its own index.
    for (int i = 0; i < 65536; ++i) colours[i] = static_cast<u16>(i);
  }
  // Takes plain row and column and goes through tsTexelIndex, because the texture is stored in
  // blocks and row * N + col would hit the wrong texel.
  u16 texel(int row, int col) const { return texture[tsTexelIndex(row, col)]; }
};

// The texture is laid out in blocks of 16 x 16 texels, 256 per block and 32 blocks across. Texel
// (17, 33) lies in block row 1 (8192) and block column 2 (2 * 256 = 512), at row 1 (16) and column
// 1 inside it: 8192 + 512 + 16 + 1 = 8721.
TEST(TsTexture, TexelSeventeenThirtyThreeSitsAt8721) {
  EXPECT_EQ(tsTexelIndex(17, 33), 8721);
  EXPECT_EQ(tsTexelIndex(0, 0), 0);
  EXPECT_EQ(tsTexelIndex(0, 15), 15);
  EXPECT_EQ(tsTexelIndex(0, 16), 256);
  EXPECT_EQ(tsTexelIndex(1, 0), 16);
  EXPECT_EQ(tsTexelIndex(16, 0), 8192);
  EXPECT_EQ(tsTexelIndex(511, 511), TS_TEXTURE_TEXELS - 1);
}

TEST(TsTexture, ShadeAndHeightGoThroughTheColourMapUpsideDown) {
  Maps m;
  std::mt19937 rng(2);
  for (auto& b : m.shade) b = static_cast<u8>(rng());
  for (auto& b : m.height) b = static_cast<u8>(rng());
  tsDisplay_FuseShadeHeight(m.texture.data(), m.shade.data(), m.height.data(), m.colours.data());
  // Marks each storage index reached. There are as many (row, column) pairs as texels, so a full
  // count at the end means that no two pairs share an index.
  std::vector<bool> seen(TS_TEXTURE_TEXELS, false);
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      // Map row 0 is the bottom of the picture: texel row 0 reads map row 511, while columns keep
      // their order.
      const int src = (N - 1 - i) * N + j;
      ASSERT_EQ(m.texel(i, j), m.shade[src] + 256 * m.height[src]) << i << "," << j;
      seen[tsTexelIndex(i, j)] = true;
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), TS_TEXTURE_TEXELS);
}

// Heights up to 128 take the colour map; above it the shaded photo.
TEST(TsTexture, PhotoTakesTheLandAboveHeight128) {
  // The expected land values fit k = min(31, (shade + 16) >> 3), each channel becoming channel * k
  // / 32 rounded down. Shade 8 gives 24 >> 3 = 3, so white turns into 31 * 3 / 32 = 2 and 63 * 3 /
  // 32 = 5. Even the brightest shade darkens a little, as k stops at 31.
  Maps m;
  std::vector<u16> photo(N * N, 0xFFFF);
  const struct {
    u8 height, shade;
    u16 expected;
  } cases[] = {
      {128, 0, 128 * 256}, {128, 240, 240 + 128 * 256},
      {129, 240, 0xF7BE},                       // k 31: 31/32 of each channel (30, 61, 30)
      {129, 255, 0xF7BE},  {129, 232, 0xF7BE},  // 248 >> 3 = 31
      {129, 231, 0xEF7D},                       // 247 >> 3 = 30: (29, 59, 29)
      {129, 0, 0x0861},                         // k 2: 2/32 (1, 3, 1)
      {255, 7, 0x0861},    {255, 8, 0x10A2},    // k 3: (2, 5, 2)
      {0, 9, 9},
  };
  for (const auto& c : cases) {
    // Uniform maps make every source sample alike, so the flip has no influence and the first and
    // last texel are enough.
    std::fill(m.height.begin(), m.height.end(), c.height);
    std::fill(m.shade.begin(), m.shade.end(), c.shade);
    tsDisplay_FusePhotoShadeHeight(m.texture.data(), photo.data(), m.shade.data(), m.height.data(), m.colours.data(),
                                   0);
    EXPECT_EQ(m.texel(0, 0), c.expected) << int(c.height) << " " << int(c.shade);
    EXPECT_EQ(m.texel(511, 511), c.expected);
  }
}

TEST(TsTexture, WithoutAPhotoShadeAndHeightAlone) {
  Maps m, plain;
  std::mt19937 rng(4);
  for (auto& b : m.shade) b = static_cast<u8>(rng());
  for (auto& b : m.height) b = static_cast<u8>(rng());
  // Without a photo, land above 128 also takes the colour map, even though the last argument asks
  // for the enlarged form.
  tsDisplay_FusePhotoShadeHeight(m.texture.data(), nullptr, m.shade.data(), m.height.data(), m.colours.data(), 1);
  tsDisplay_FuseShadeHeight(plain.texture.data(), m.shade.data(), m.height.data(), m.colours.data());
  EXPECT_EQ(m.texture, plain.texture);
}

TEST(TsTexture, EnlargedPhotoPixelsCoverTwoByTwoTexels) {
  Maps m;
  std::fill(m.height.begin(), m.height.end(), 200);
  std::fill(m.shade.begin(), m.shade.end(), 255);  // k 31
  // A quarter of the texels: with 1 as the last argument, each photo pixel serves two columns and
  // two rows.
  std::vector<u16> photo(256 * 256);
  std::mt19937 rng(8);
  for (auto& p : photo) p = static_cast<u16>(rng());
  // Water in one corner still walks the photo.
  m.height[(N - 1 - 300) * N + 301] = 10;
  tsDisplay_FusePhotoShadeHeight(m.texture.data(), photo.data(), m.shade.data(), m.height.data(), m.colours.data(), 1);
  // Expected land colour at k 31, each channel scaled on its own and rounded down.
  auto dark = [](u16 p) {
    const int r = (p >> 11) * 31 / 32, g = ((p >> 5) & 63) * 31 / 32, b = (p & 31) * 31 / 32;
    return static_cast<u16>(r << 11 | g << 5 | b);
  };
  for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}})
    EXPECT_EQ(m.texel(i, j), dark(photo[0])) << i << "," << j;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      if (i == 300 && j == 301) {
        EXPECT_EQ(m.texel(i, j), 255 + 256 * 10);
        continue;
      }
      // The photo is not flipped: texel row i takes photo row i / 2, unlike the shade and height
      // maps.
      ASSERT_EQ(m.texel(i, j), dark(photo[(i / 2) * 256 + j / 2])) << i << "," << j;
    }
  }
}

TEST(TsTexture, DarkenedPhotoAgreesWithNumpy) {
  Maps m;
  std::mt19937 rng(21);
  std::vector<u16> photo(N * N);
  for (auto& p : photo) p = static_cast<u16>(rng());
  for (auto& b : m.shade) b = static_cast<u8>(rng());
  // About a third of the samples fall in 0..128 and the rest in 129..255, so both branches are
  // well covered.
  for (auto& b : m.height) b = static_cast<u8>(rng() % 3 == 0 ? rng() % 129 : 129 + rng() % 127);
  tsDisplay_FusePhotoShadeHeight(m.texture.data(), photo.data(), m.shade.data(), m.height.data(), m.colours.data(), 0);
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/fused.bin";
  {
    // The inner scope closes the stream, so the data is flushed before the oracle opens the file.
    // The order is photo, shade, height, then texels.
    std::ofstream out(path, std::ios::binary);
    // Writes the low byte first whatever the host's byte order.
    auto put16 = [&out](u16 v) {
      const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
      out.write(b, 2);
    };
    for (u16 p : photo) put16(p);
    out.write(reinterpret_cast<const char*>(m.shade.data()), N * N);
    out.write(reinterpret_cast<const char*>(m.height.data()), N * N);
    // Texels go out in plain row order, so the reader needs no knowledge of the block layout.
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) put16(m.texel(i, j));
  }
  std::string report;
  EXPECT_EQ(ts_test::run_oracle("ts_darken_oracle.py", path, &report), 0) << report;
  EXPECT_EQ(report, "");
  // And the water texels are the colour map's.
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      const int src = (N - 1 - i) * N + j;
      if (m.height[src] <= 128) {
        ASSERT_EQ(m.texel(i, j), m.shade[src] + 256 * m.height[src]);
      }
    }
  }
}

TEST(TsTexture, UpScale24SpreadsTheChannels) {
  u16 in[3] = {0xFFFF, 0x0000, 0x8410};
  u8 out[9];
  tsDisplay_UpScale24(out, 3, 1, in);
  // Channels move to the top of their bytes and the low bits stay zero: white gives 0xF8 and 0xFC,
  // not 0xFF. For 0x8410 the fields 16, 32, 16 become 16 << 3, 32 << 2 and 16 << 3, all 0x80.
  const u8 want[9] = {0xF8, 0xFC, 0xF8, 0, 0, 0, 0x80, 0x80, 0x80};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

TEST(TsTexture, DownScale24PicksNearestPixels) {
  // 1024 x 1024 24-bit: every other pixel and row; the value names the pixel.
  const int W = 1024, H = 1024;
  std::vector<u8> pic(W * H * 3);
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) {
      u8* p = &pic[(r * W + c) * 3];
      // Each value sits in the bits that survive the cut to 5-6-5, so the result can be compared
      // exactly.
      p[0] = static_cast<u8>((r & 31) << 3);
      p[1] = static_cast<u8>((c & 63) << 2);
      p[2] = static_cast<u8>(((r + c) & 31) << 3);
    }
  }
  std::vector<u16> out(N * N), flipped(N * N);
  tsDisplay_DownScale24(out.data(), W, H, pic.data());
  tsDisplay_FlipDownScale24(flipped.data(), W, H, pic.data());
  for (int k = 0; k < N; k += 37) {
    for (int c = 0; c < N; c += 13) {
      const int r2 = 2 * k, c2 = 2 * c;
      const u16 want = static_cast<u16>(((r2 & 31) << 11) | ((c2 & 63) << 5) | ((r2 + c2) & 31));
      EXPECT_EQ(out[k * N + c], want) << k << "," << c;
      // The flipped form picks the same pixels but stores row k at row 511 - k.
      EXPECT_EQ(flipped[(N - 1 - k) * N + c], want);
    }
  }
}

// The 4 x 4 case: averages, the copied last column, the last row's pairs.
TEST(TsTexture, DownScaleOfFourByFour) {
  const u16 px[16] = {
      0x0842, 0x1084, 0xF800, 0x001F,  //
      0x18C6, 0x2108, 0x07E0, 0xFFFF,  //
      0x0001, 0x0003, 0x1234, 0x4321,  //
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
  };
  u16 out[4] = {};
  tsDisplay_DownScale(out, 4, 4, const_cast<u16*>(px));
  // (1,2,2)+(2,4,4)+(3,6,6)+(4,8,8) per channel over 4: (2, 5, 5).
  EXPECT_EQ(out[0], (2 << 11) | (5 << 5) | 5);
  EXPECT_EQ(out[1], 0xF800);                    // its block's first pixel
  // The last row averages only sideways; the 0xFFFF pixels beneath do not enter.
  EXPECT_EQ(out[2], (0 << 11) | (0 << 5) | 2);  // (1 + 3) / 2 of the first pair
  EXPECT_EQ(out[3], 0x1234);                    // a copy
  // Mip levels one after another: 4 x 4, then 2 x 2, then 1 x 1.
  std::vector<u16> chain(16 + 4 + 1, 0xAAAA);
  std::copy(px, px + 16, chain.begin());
  // The buffer ends with the 1 x 1 level at index 20, so there is no room for a write beyond it.
  tsDisplay_CreateMipMap(chain.data(), 4, 4, nullptr, 5);
  EXPECT_EQ(chain[16], out[0]);
  EXPECT_EQ(chain[19], out[3]);
  EXPECT_EQ(chain[20], out[0]);  // 1 x 1: its block's first pixel
  std::vector<u16> none(16, 7);
  // With 0 as the last argument nothing is written.
  tsDisplay_CreateMipMap(none.data(), 4, 4, nullptr, 0);
  EXPECT_EQ(none, std::vector<u16>(16, 7));
}

TEST(TsTexture, ShadeDarkensLandByTheShadeEveryOtherSample) {
  // Land pixel (r, c) reads shade sample (2r, 2c), with no flip. The expected values fit k =
  // min(32, (shade + 33) >> 3): shade 222 gives 255 >> 3 = 31, while 223 reaches 32 and leaves the
  // pixel as it was.
  std::vector<u16> land(256 * 256, 0xFFFF);
  std::vector<u8> shade(N * N, 0);
  shade[(2 * 5) * N + 2 * 7] = 255;      // k 32: unchanged
  shade[(2 * 5) * N + 2 * 8] = 223;      // k 32 too (256 >> 3)
  shade[(2 * 5) * N + 2 * 9] = 222;      // k 31
  shade[(2 * 5) * N + 2 * 9 + 1] = 255;  // an odd column: not read
  tsDisplay_Shade(land.data(), shade.data());
  EXPECT_EQ(land[5 * 256 + 7], 0xFFFF);
  EXPECT_EQ(land[5 * 256 + 8], 0xFFFF);
  EXPECT_EQ(land[5 * 256 + 9], 0xF7BE);
  EXPECT_EQ(land[0], (3 << 11) | (7 << 5) | 3);  // k = 33 >> 3 = 4: 31 * 4 / 32, 63 * 4 / 32
}

}  // namespace
