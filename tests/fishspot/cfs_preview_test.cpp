// The lake's preview picture: BMP files of 24, 8 and 4 bits from the package
// generator read into the RGBA buffer pixel for pixel, the size limit and
// refused files, and the drawing at a corner or centred in its box.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_preview.h"
#include "fishspot_env.h"
#include "graphics/canvas.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace {

// Channels are ints so that sums and shifts in the helpers do not wrap and so that they print as
// numbers. The order r, g, b, a is the byte order of bitmapBuffer32. The defaulted comparison also
// supplies the != that expect_pattern uses.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgba& p) {
  return o << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Rows lie m_bitmapWidth pixels apart, which is the padded width, not the file's: after loading a
// picture 5 wide, the width is 8 and pixel (2, 1) starts at byte (8 + 2) × 4 = 40. Nothing checks
// the range, so callers stay inside the loaded size.
Rgba picture_at(int x, int y) {
  CFishSearch& e = *CFishSearch::instance();
  const unsigned char* p = bitmapBuffer32 + (static_cast<std::size_t>(y) * e.m_bitmapWidth + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: (0x30, 0x80, 0xC8) gives 6, 32 and 25,
// packed as 0x3419.
COLOR rgb565(const Rgba& p) { return static_cast<COLOR>(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3)); }

// A 24-bit pixel of the test pictures, as [blue, green, red] in the file.
Rgba colour24(int x, int y) { return {(x * 7 + y) % 256, (y * 5) % 256, (x * 3 + y * 11) % 256, 255}; }

// The generator's palette for 4 and 8 bits: index 1 and 2 its lake colours,
// others grey (4 bits: 16 × index; 8 bits: the index).
Rgba palette_colour(int bits, int index) {
  if (index == 1) return {0x30, 0x80, 0xC8, 255};
  if (index == 2) return {0x50, 0xA0, 0x40, 255};
  // Index 15 at 4 bits gives 240, not 255. At 8 bits index 0 is an opaque black, unlike index 0 at
  // 4 bits, which expect_pattern wants transparent.
  const int grey = bits == 4 ? index * 16 : index;
  return {grey, grey, grey, 255};
}

int index_at(int bits, int x, int y) { return bits == 4 ? (x + 2 * y) % 16 : (x + 3 * y) % 256; }

// The engine and bitmapBuffer32 are shared by the whole process, and the palette outlives a load,
// so the constructor copies size, palette and pixels and the destructor puts them back. Without
// that, a test's result could depend on the tests run before it.
class CfsPreview : public ::testing::Test {
 protected:
  CfsPreview() {
    CFishSearch& e = *CFishSearch::instance();
    width_ = e.m_bitmapWidth;
    height_ = e.m_bitmapHeight;
    std::memcpy(palette_, e.m_cPalette, sizeof palette_);
    pixels_.assign(bitmapBuffer32, bitmapBuffer32 + sizeof bitmapBuffer32);
  }
  ~CfsPreview() override {
    CFishSearch& e = *CFishSearch::instance();
    e.m_bitmapWidth = width_;
    e.m_bitmapHeight = height_;
    std::memcpy(e.m_cPalette, palette_, sizeof palette_);
    std::memcpy(bitmapBuffer32, pixels_.data(), pixels_.size());
  }

  // Writes a BMP through the generator; its unit path.
  std::string bmp(int width, int height, int bits, bool explicit_pixels = true, int colours_used = -1) {
    std::ostringstream j;
    j << R"({"width": )" << width << R"(, "height": )" << height << R"(, "bits": )" << bits;
    // With -1 the key is left out and the generator chooses; 255 is passed by the palette test.
    if (colours_used >= 0) j << R"(, "colours_used": )" << colours_used;
    // Without rows the generator fills in the pixels itself. Tests that look just at sizes or
    // placement use this to avoid a huge request, for example for 512 × 512.
    if (explicit_pixels) {
      j << R"(, "rows": [)";
      for (int y = 0; y < height; ++y) {
        j << (y ? ", [" : "[");
        for (int x = 0; x < width; ++x) {
          j << (x ? ", " : "");
          if (bits == 24) {
            const Rgba c = colour24(x, y);
            j << "[" << c.b << ", " << c.g << ", " << c.r << "]";
          } else {
            j << index_at(bits, x, y);
          }
        }
        j << "]";
      }
      j << "]";
    }
    j << "}";
    // The counter gives each file its own name, so a file written earlier in the same test stays
    // as it was.
    const std::string unit = "/usr/torvex/preview" + std::to_string(++files_) + ".bmp";
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns a string.
    EXPECT_TRUE(fishspot_test::generate("bmp", j.str(), root_.host(unit)));
    return unit;
  }
  // Taken by value because bLoadBmpFile wants a writable char pointer. The path is the unit's;
  // root_.host gives the matching place on the host.
  bool load(std::string unit) { return CFishSearch::instance()->bLoadBmpFile(unit.data()); }
  std::vector<unsigned char> bytes(const std::string& unit) { return fishspot_test::read_bytes(root_.host(unit)); }
  std::string write(const std::vector<unsigned char>& data) {
    const std::string unit = "/usr/torvex/edited" + std::to_string(++files_) + ".bmp";
    fishspot_test::write_text(root_.host(unit), std::string(data.begin(), data.end()));
    return unit;
  }

  // Every pixel of the picture against the test pattern of its depth.
  void expect_pattern(int width, int height, int bits) {
    CFishSearch& e = *CFishSearch::instance();
    // The engine rounds the width up to a multiple of four: 5 becomes 8, 100 stays 100.
    ASSERT_EQ(e.m_bitmapWidth, (width + 3) / 4 * 4);
    ASSERT_EQ(e.m_bitmapHeight, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < e.m_bitmapWidth; ++x) {
        Rgba want{0, 0, 0, 0};  // past the width: transparent
        if (x < width) {
          if (bits == 24) {
            want = colour24(x, y);
          } else {
            const int index = index_at(bits, x, y);
            if (!(bits == 4 && index == 0)) want = palette_colour(bits, index);
          }
        }
        // The counter moves only on a mismatch, and the first four are printed, so a badly wrong
        // picture does not flood the output; the total is checked at the end.
        if (picture_at(x, y) != want && ++wrong < 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << picture_at(x, y) << " want " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  test_support::TempRoot root_;
  int files_ = 0;

 private:
  int width_, height_;
  unsigned char palette_[256][4];
  std::vector<unsigned char> pixels_;
};

TEST_F(CfsPreview, TwentyFourBitsPixelForPixelAtEveryRowPadding) {
  test_support::LogCapture log;
  // Widths 1 to 9: file rows of 3 × width bytes padded to four.
  for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 100}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(load(bmp(width, width == 100 ? 80 : 3, 24)));
    expect_pattern(width, width == 100 ? 80 : 3, 24);
  }
  EXPECT_TRUE(log.contains("byte per pixel 123 3, size 8000, color used 0, important 0, offset 54"));
}

TEST_F(CfsPreview, FourBitsIndexZeroIsTransparentAtEveryRowPadding) {
  test_support::LogCapture log;
  // File rows of half a byte a pixel padded to four bytes (eight pixels).
  for (int width : {1, 3, 4, 5, 8, 9, 12, 17}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(load(bmp(width, 4, 4)));
    expect_pattern(width, 4, 4);
  }
  // Each palette entry is printed as read: index 1 is blue 200, green 128, red 48.
  EXPECT_TRUE(log.contains("color 200, 128, 48, 0"));
}

TEST_F(CfsPreview, EightBitsTakeTheFilesPaletteOnlyWithAllColoursUsed) {
  for (int width : {3, 4, 9}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(load(bmp(width, 3, 8)));
    expect_pattern(width, 3, 8);
  }
  // A 256-colour file with entry 1 changed, then a 255-colour file with entry
  // 2 changed: the second keeps the first's palette.
  std::vector<unsigned char> first = bytes(bmp(4, 2, 8));
  // The palette follows the 54 header bytes with four bytes an entry, so entry 1 starts at 58.
  first[54 + 4 * 1 + 0] = 1;  // blue, green, red
  first[54 + 4 * 1 + 1] = 2;
  first[54 + 4 * 1 + 2] = 3;
  ASSERT_TRUE(load(write(first)));
  std::vector<unsigned char> second = bytes(bmp(4, 2, 8, true, 255));
  // Were this palette taken, pixel (2, 0), which has index 2, would show blue 9 in place of 0x40.
  second[54 + 4 * 2 + 0] = 9;
  ASSERT_TRUE(load(write(second)));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int index = index_at(8, x, y);
      const Rgba want = index == 1 ? Rgba{3, 2, 1, 255} : palette_colour(8, index);
      EXPECT_EQ(picture_at(x, y), want) << x << ", " << y;
    }
  }
}

TEST_F(CfsPreview, SizeLimitAndSizesOfZeroOrLess) {
  CFishSearch& e = *CFishSearch::instance();
  EXPECT_TRUE(load(bmp(512, 512, 24, false)));
  EXPECT_EQ(e.m_bitmapWidth, 512);
  EXPECT_EQ(e.m_bitmapHeight, 512);
  // The limit is on the padded pixel count, 262,144, not on a side: 516 × 512 is 264,192 and
  // fails, while 65,536 rows of 4 pass below.
  EXPECT_FALSE(load(bmp(513, 512, 24, false)));  // padded to 516
  EXPECT_FALSE(load(bmp(512, 513, 8, false)));
  EXPECT_TRUE(load(bmp(4, 65536, 8, false)));   // 262,144 pixels
  EXPECT_FALSE(load(bmp(5, 52429, 8, false)));  // 8 × 52,429 is past it
  EXPECT_EQ(e.m_bitmapWidth, 4);
  EXPECT_EQ(e.m_bitmapHeight, 65536);

  const std::vector<unsigned char> good = bytes(bmp(4, 4, 24));
  // The last two pairs have positive products, 16 and 262,144, so a check of the product alone
  // would let them through.
  const struct {
    int width, height;
  } sizes[] = {{0, 4}, {4, 0}, {-4, 4}, {4, -4}, {-4, -4}, {-1, -262144}};
  for (const auto& s : sizes) {
    std::vector<unsigned char> edited = good;
    for (int i = 0; i < 4; ++i) {
      // Width and height are little-endian at offsets 18 and 22. Going through unsigned gives the
      // two's complement bytes, so -4 is written as FC FF FF FF.
      edited[18 + i] = static_cast<unsigned char>(static_cast<unsigned>(s.width) >> (8 * i));
      edited[22 + i] = static_cast<unsigned char>(static_cast<unsigned>(s.height) >> (8 * i));
    }
    EXPECT_FALSE(load(write(edited))) << s.width << " x " << s.height;
  }
  EXPECT_EQ(e.m_bitmapWidth, 4);
  EXPECT_EQ(e.m_bitmapHeight, 65536);
}

TEST_F(CfsPreview, RefusedFilesKeepThePictureBefore) {
  CFishSearch& e = *CFishSearch::instance();
  ASSERT_TRUE(load(bmp(8, 6, 24)));
  const std::vector<unsigned char> before(bitmapBuffer32, bitmapBuffer32 + 8 * 6 * 4);
  // Larger than the loaded 8 × 6 picture, so a refused file that still changed the size would
  // show.
  const std::vector<unsigned char> good = bytes(bmp(12, 10, 24));

  std::vector<unsigned char> notBm = good;
  notBm[1] = 'X';
  std::vector<unsigned char> shortPixels(good.begin(), good.end() - 1);
  // Cuts inside the second header: 14 bytes of file header and 26 of the 40 that follow.
  std::vector<unsigned char> shortHeader(good.begin(), good.begin() + 40);
  std::vector<unsigned char> shortFileHeader(good.begin(), good.begin() + 13);
  std::vector<unsigned char> badOffset = good;
  // Moves the pixel offset from 54 to 240. The file has 54 + 360 = 414 bytes, too few for 360
  // pixel bytes from there.
  badOffset[10] = 0xF0;  // pixels said to lie past the end
  test_support::LogCapture log;
  for (const auto* edited : {&notBm, &shortPixels, &shortHeader, &shortFileHeader, &badOffset}) {
    EXPECT_FALSE(load(write(*edited)));
    EXPECT_EQ(e.m_bitmapWidth, 8);
    EXPECT_EQ(e.m_bitmapHeight, 6);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmapBuffer32));
  }
  // Counted before the missing file and the null path below are tried, so those two cannot add to
  // it.
  EXPECT_EQ(log.count(" Error reading bmp file"), 2);
  EXPECT_FALSE(load("/usr/torvex/none.bmp"));
  EXPECT_FALSE(e.bLoadBmpFile(nullptr));

  int w = 0, h = 0;
  unsigned char* data = nullptr;
  EXPECT_TRUE(e.bGetPreViewIcon(&w, &h, &data));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(data, bitmapBuffer32);
  EXPECT_EQ(e.m_pData, bitmapBuffer32);
}

// The lowest, leftmost painted point of a canvas.
std::pair<int, int> lower_left(const Canvas& c, COLOR background) {
  const PointSet painted = c.painted(background);
  if (painted.empty()) return {-1, -1};
  // The two minima are taken separately, so this is the corner of the painted area's bounding box
  // and need not be a painted point itself.
  int x = 1 << 30, y = 1 << 30;
  for (const auto& [px, py] : painted) {
    x = std::min(x, px);
    y = std::min(y, py);
  }
  return {x, y};
}

TEST_F(CfsPreview, DrawnCentredInItsBoxOrAtTheCorner) {
  const COLOR background = 0x0841;
  const POINT pt{10, 20};
  // The box is 150 square: 100 × 80 moves by (150 - 100) / 2 = 25 and (150 - 80) / 2 = 35, and a
  // height of 1 by 74, rounded down. If either side is over 150, both offsets are 0, as for 152 ×
  // 10.
  const struct {
    int width, height, dx, dy;
  } cases[] = {
      {100, 80, 25, 35}, {150, 150, 0, 0}, {148, 1, 1, 74}, {152, 10, 0, 0}, {12, 151, 0, 0}, {200, 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    ASSERT_TRUE(load(bmp(c.width, c.height, 24, c.width * c.height <= 100 * 80)));
    Canvas canvas(260, 200, background);
    Cfs_vRenderPreview(&canvas.bmp, pt);
    EXPECT_EQ(lower_left(canvas, background), std::make_pair(pt.x + c.dx, pt.y + c.dy));
  }
  // The 100 × 80 picture pixel for pixel on screen.
  ASSERT_TRUE(load(bmp(100, 80, 24)));
  Canvas canvas(260, 200, background);
  Cfs_vRenderPreview(&canvas.bmp, pt);
  for (int y = 0; y < 80; y += 13) {
    for (int x = 0; x < 100; x += 11) {
      EXPECT_EQ(canvas.at(pt.x + 25 + x, pt.y + 35 + y), rgb565(colour24(x, y))) << x << ", " << y;
    }
  }
  // The columns just left and right of the picture, which covers 25 to 124.
  EXPECT_EQ(canvas.at(pt.x + 24, pt.y + 35), background);
  EXPECT_EQ(canvas.at(pt.x + 125, pt.y + 35), background);
}

TEST_F(CfsPreview, FourBitIndexZeroShowsWhatLiesBeneath) {
  const COLOR background = 0x1234;
  ASSERT_TRUE(load(bmp(16, 2, 4)));
  Canvas canvas(200, 200, background);
  const POINT pt{0, 0};
  Cfs_vRenderPreview(&canvas.bmp, pt);
  const int ox = (150 - 16) / 2, oy = (150 - 2) / 2;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int index = index_at(4, x, y);
      // Index 0 falls at (0, 0) and at (14, 1), where 14 + 2 wraps to 0; there the background must
      // show through.
      const COLOR want = index == 0 ? background : rgb565(palette_colour(4, index));
      EXPECT_EQ(canvas.at(ox + x, oy + y), want) << x << ", " << y;
    }
  }
}

}  // namespace
