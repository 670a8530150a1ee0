// The image readers: our own snapshot drawn pixel-exact, libpng's PNGs with
// every filter type, the BMP form at its exact size, superseded and missing
// requests, truncated and damaged PNGs, and the built-in picture against
// our python decoder.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "card/t_mmc_images.h"
#include "card/t_mmc_snapshot.h"
#include "card_env.h"
#include "graphics/g_color.h"
#include "runtime/u_file.h"
#include "record_env.h"
#include "support/png_decode.h"
#include "support/test_paths.h"

namespace card_test {
namespace {

// A screen or chart image in memory with the BITMAP that describes it. The BITMAP points into the
// vector, so a Surface is passed by reference: a copy would still point at the pixels of the one
// it was made from.
struct Surface {
  std::vector<U32> pixels;
  BITMAP b{};
  // Two 16-bit pixels share one U32, hence half the count; the extra element covers an odd number
  // of pixels. The pixels start at zero, which differs from kBackground, so a test can tell a
  // filled surface from an untouched one.
  Surface(S32 w = 800, S32 h = 480) : pixels(static_cast<size_t>(w) * h / 2 + 1, 0) {
    b.pBuffer = pixels.data();
    b.pixels_wide = b.pixels_wide_full_screen = w;
    b.pixels_high = b.pixels_high_full_screen = h;
    b.s32ClipRight = w - 1;
    b.s32ClipTop = h - 1;
    b.__u32PixelWidthOfBuffer = static_cast<U32>(w);
    b.__u32PixelHeightOfBuffer = static_cast<U32>(h);
  }
  COLOR* px() { return reinterpret_cast<COLOR*>(pixels.data()); }
  // Row counted from the top.
  COLOR at(S32 x, S32 row) { return px()[row * b.pixels_wide_full_screen + x]; }
};

// Keeps the top 5, 6 and 5 bits of the colours and rounds nothing. For 0x40 in all three: 0x4000 +
// 0x0200 + 0x0008 = 0x4208.
COLOR to565(U8 r, U8 g, U8 b) { return static_cast<COLOR>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// Stretches of 3000 bytes alternate between a slow ramp and noise. A row of 800 pixels is 2400
// bytes, so the stretches shift from row to row. The fixed seed gives the same picture on each
// run.
std::vector<U8> random_rgb(U32 seed, U32 w = 800, U32 h = 480) {
  std::mt19937 g(seed);
  std::vector<U8> rgb(static_cast<size_t>(w) * h * 3);
  // Smooth areas and noise, so that every filter has work.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (i / 3000) % 2 ? static_cast<U8>(g()) : static_cast<U8>(i / 7);
  return rgb;
}

// Writes the RGB pixels with libpng; `filters` 0 = libpng's default choice.
bool libpng_write(const std::string& path, const std::vector<U8>& rgb, U32 w, U32 h, int filters, int colour = 2) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point with a non-zero value, so the clean-up
  // for a failure in the calls below stands here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, colour == 2 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (filters != 0) png_set_filter(png, 0, filters);
  png_write_info(png, info);
  const U32 bpp = colour == 2 ? 3 : 4;
  std::vector<U8> row(w * bpp);
  for (U32 y = 0; y < h; ++y) {
    for (U32 x = 0; x < w; ++x) {
      for (U32 c = 0; c < 3; ++c) row[x * bpp + c] = rgb[(y * w + x) * 3 + c];
      // The alpha byte is fully opaque, so the RGBA file shows the same picture and differs from
      // the RGB one in its colour type.
      if (bpp == 4) row[x * 4 + 3] = 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may be written out as late as the close, so its result decides whether the file
  // is complete.
  return std::fclose(f) == 0;
}

// PNG stores its numbers with the highest byte first: 800 becomes 00 00 03 20.
void be32put(std::vector<U8>& out, U32 v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<U8>(v >> s));
}
// Writes length, type, data and checksum. `claimed` can put a false length in front while the data
// stays as it is; 0xFFFFFFFF means the true size. The checksum covers type and data but not the
// length, so it stays correct and the length is the one thing wrong.
void chunk(std::vector<U8>& out, const char* type, const std::vector<U8>& data, U32 claimed = 0xFFFFFFFFu) {
  be32put(out, claimed != 0xFFFFFFFFu ? claimed : static_cast<U32>(data.size()));
  std::vector<U8> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  be32put(out, static_cast<U32>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
// A hand-made 800 x 480 PNG: every row with the filter byte `filter`.
std::vector<U8> handmade(U8 filter, U32 idat_claim = 0xFFFFFFFFu) {
  // A row is 2401 bytes: the filter byte and 800 x 3 bytes of colour. Each colour byte is 0x40, so
  // the picture is a flat grey when the filter is 0.
  std::vector<U8> raw(480 * 2401, 0x40);
  for (U32 r = 0; r < 480; ++r) raw[r * 2401] = filter;
  // compressBound gives the largest size that can be needed; compress then sets n to the real one
  // and the buffer is cut to it.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<U8> z(n);
  compress(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(n);
  std::vector<U8> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<U8> ihdr;
  be32put(ihdr, 800);
  be32put(ihdr, 480);
  // 8 bits a channel and colour type 2 (RGB), followed by the compression, filter and interlace
  // methods, all 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  // A text chunk and an empty IDAT come before the real data. The file with filter 0 must still be
  // drawn, so a reader has to pass over both.
  chunk(out, "tEXt", {'a', 0, 'b'});
  chunk(out, "IDAT", {});
  chunk(out, "IDAT", z, idat_claim);
  chunk(out, "IEND", {});
  return out;
}

// Fixture for the image readers: one card in slot 0, mounted by the poll, and a colour table of
// its own. Files go into the card's SNAPSHOT folder, and read() runs one request and returns the
// status it leaves.
class ImagesTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_TRUE(insert(0));
    start();
    poll();
    traffic();
    saved_table_ = gCOLOR_pcolColorTable;
    table_.assign(256, 0);
    // Entry 34 is the one the tests find behind undrawn parts of a picture. The value is neither 0
    // nor 0x5555, the two fills used for surfaces.
    table_[34] = kBackground;
    gCOLOR_pcolColorTable = table_.data();
    fs::create_directories(dir());
  }
  void TearDown() override {
    // The global table pointer is put back before the fixture goes, as table_ is freed with it and
    // the pointer would be left dangling.
    gCOLOR_pcolColorTable = saved_table_;
    fs::remove_all(dir());
    CardTest::TearDown();
  }
  static std::string dir() { return host("/mnt/mmc0/SNAPSHOT"); }
  // The request takes the name as a heap block, so a new one is made for each call and the tests
  // do not free it afterwards. Names longer than the block are cut off.
  static char* name_block(const std::string& s) {
    auto* p = static_cast<char*>(H_MEMORY_pvCalloc(1, U_FILE_NAME_SIZE * 2));
    std::snprintf(p, U_FILE_NAME_SIZE * 2, "%s", s.c_str());
    return p;
  }
  // A request is current while its id equals the latest one; the defaults make it so, and passing
  // 1 and 2 makes it superseded. `latest` is a parameter handed over by address, so that pointer
  // is valid until this call returns.
  SAVE_STATUS read(const std::string& path, Surface& s, U32 id = 1, U32 latest = 1) {
    T_MMC_vReadBMP16(name_block(path), &s.b, id, &latest);
    return T_MMC_eStatus();
  }
  static constexpr COLOR kBackground = 0x1234;
  COLOR* saved_table_ = nullptr;
  std::vector<COLOR> table_;
};

// Saving widens the 16-bit pixels to 24-bit colour and reading narrows them again, so nothing may
// be lost on the way. Random values over the full 16 bits would show a swapped channel or a
// shifted row.
TEST_F(ImagesTest, OwnSnapshotDrawnPixelExact) {
  Surface screen;
  std::mt19937 g(5);
  for (U32 i = 0; i < 800 * 480; ++i) screen.px()[i] = static_cast<COLOR>(g());
  drive([&] { T_MMC_vScreenDump(&screen.b); });
  ASSERT_EQ(T_MMC_eStatus(), SUCCESS);
  Surface out;
  EXPECT_EQ(read(dir() + "/S00001.PNG", out), SUCCESS);
  EXPECT_EQ(out.pixels, screen.pixels);
}

// One picture is written with each PNG filter forced in turn, then with libpng's own choice. The
// expected pixel comes from the source bytes, so writer and reader can't hide each other's
// mistakes.
TEST_F(ImagesTest, LibpngFiltersDrawnExactly) {
  const std::vector<U8> rgb = random_rgb(11);
  struct Case {
    const char* what;
    int filters;
  } const cases[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                     {"avg", PNG_FILTER_AVG},   {"paeth", PNG_FILTER_PAETH}, {"default", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir() + "/" + c.what + ".PNG";
    ASSERT_TRUE(libpng_write(path, rgb, 800, 480, c.filters));
    Surface out;
    ASSERT_EQ(read(path, out), SUCCESS);
    for (S32 row = 0; row < 480; ++row) {
      for (S32 x = 0; x < 800; ++x) {
        const size_t i = (static_cast<size_t>(row) * 800 + x) * 3;
        ASSERT_EQ(out.at(x, row), to565(rgb[i], rgb[i + 1], rgb[i + 2])) << x << "," << row;
      }
    }
  }
}

TEST_F(ImagesTest, RefusedPngs) {
  const std::vector<U8> small = random_rgb(1, 801, 480);
  // One pixel wider than the screen, otherwise a good file.
  ASSERT_TRUE(libpng_write(dir() + "/W.PNG", small, 801, 480, 0));
  const std::vector<U8> rgb = random_rgb(1);
  ASSERT_TRUE(libpng_write(dir() + "/A.PNG", rgb, 800, 480, 0, 6));
  auto put = [](const std::string& p, const std::vector<U8>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  };
  // PNG defines filter types 0 to 4, so 5 is the first invalid one. F0.PNG comes from the same
  // builder with a valid filter and must succeed, which shows that the others fail for their one
  // changed value.
  put(dir() + "/F5.PNG", handmade(5));
  put(dir() + "/F0.PNG", handmade(0));
  // Two false lengths for the image data: 0x80000000 is above the 2^31 - 1 that PNG allows, and
  // 0x00100000 is an allowed length that runs past the end of this small file.
  put(dir() + "/BIG.PNG", handmade(0, 0x80000000u));
  put(dir() + "/PAST.PNG", handmade(0, 0x00100000u));
  struct Case {
    const char* file;
    SAVE_STATUS expect;
  } const cases[] = {{"W.PNG", FAILURE},  {"A.PNG", FAILURE},   {"F5.PNG", FAILURE},
                     {"F0.PNG", SUCCESS}, {"BIG.PNG", FAILURE}, {"PAST.PNG", FAILURE}};
  for (const Case& c : cases) {
    Surface out;
    EXPECT_EQ(read(dir() + "/" + c.file, out), c.expect) << c.file;
  }
  Surface ok;
  read(dir() + "/F0.PNG", ok);
  EXPECT_EQ(ok.at(0, 0), to565(0x40, 0x40, 0x40));
}

TEST_F(ImagesTest, TruncatedPngKeepsTheRowsDrawn) {
  Surface screen;
  // The product wraps at 32 bits and spreads neighbouring pixels far apart in value, so a row
  // drawn in the wrong place would be noticed.
  for (U32 i = 0; i < 800 * 480; ++i) screen.px()[i] = static_cast<COLOR>(i * 2654435761u >> 7);
  drive([&] { T_MMC_vScreenDump(&screen.b); });
  const std::string path = dir() + "/S00001.PNG";
  fs::resize_file(path, fs::file_size(path) / 2);
  Surface out;
  EXPECT_EQ(read(path, out), FAILURE);
  EXPECT_EQ(out.at(5, 0), screen.at(5, 0));  // the top rows drawn
  // The surface began as zeros, so finding the background here shows that the reader fills the
  // whole screen before it draws the rows it has.
  EXPECT_EQ(out.at(5, 479), kBackground);    // the bottom not
}

TEST_F(ImagesTest, BmpOfExactSize) {
  // 800 x 3 is already a multiple of 4, so these rows carry no padding: 54 + 480 x 2400 = 1152054
  // bytes.
  const U32 padded = 2400;
  // The 54 header bytes stay zero and the file is still accepted at the right length, so the size
  // is what counts here and not the header's fields.
  std::vector<U8> b(54 + 480 * padded, 0);
  for (U32 r = 0; r < 480; ++r)
    for (U32 x = 0; x < 800; ++x) {
      U8* p = &b[54 + r * padded + 3 * x];
      p[0] = static_cast<U8>(x);      // blue
      p[1] = static_cast<U8>(r);      // green
      p[2] = static_cast<U8>(x + r);  // red
    }
  ASSERT_EQ(b.size(), 1152054u);
  struct Case {
    size_t extra;
    SAVE_STATUS expect;
  } const cases[] = {{0, SUCCESS}, {1, FAILURE}};
  for (const Case& c : cases) {
    std::vector<U8> bytes = b;
    bytes.resize(b.size() + c.extra, 0);
    std::ofstream(dir() + "/S00004.BMP", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    Surface out;
    // The file on the card ends in .BMP while the request names .PNG. No PNG of that name exists
    // in this test, so success means the reader has turned to the BMP.
    EXPECT_EQ(read(dir() + "/S00004.PNG", out), c.expect) << c.extra;
    if (c.expect == SUCCESS) {
      // Stored row 0 is the bottom screen row.
      const COLOR want = static_cast<COLOR>(((U8(7 + 0) >> 3) << 11) | ((0 >> 2) << 5) | (7 >> 3));
      EXPECT_EQ(out.at(7, 479), want);
      // The top screen row is stored row 479. For x = 9 red is 488, cut to 232 and then 29; green
      // is 479, cut to 223 and then 55; blue is 1. Together they make 0xEEE1.
      EXPECT_EQ(out.at(9, 0), static_cast<COLOR>(((U8(9 + 479) >> 3) << 11) | ((U8(479) >> 2) << 5) | (9 >> 3)));
    }
  }
  // One byte short as well.
  std::vector<U8> shortb(b.begin(), b.end() - 1);
  std::ofstream(dir() + "/S00004.BMP", std::ios::binary)
      .write(reinterpret_cast<const char*>(shortb.data()), static_cast<long>(shortb.size()));
  Surface out;
  EXPECT_EQ(read(dir() + "/S00004.PNG", out), FAILURE);
}

// The BMP decode on bytes: any screen size, the exact size only, and a
// bitmap whose buffer is narrower or lower than its screen refused before
// a byte is read.
TEST_F(ImagesTest, BmpDecodeOnBytesAtItsBounds) {
  // The full size is 54 + 3 x 16 = 102 bytes. A width of 5 is chosen because its rows do need
  // padding, unlike those of an 800-pixel screen.
  constexpr U32 kW = 5, kH = 3, kPadded = 16;  // 15 bytes of a row padded to 16
  std::vector<U8> bytes(54 + kH * kPadded, 0);
  // Stored rows 0, 1 and 2 get red 0x08, 0x10 and 0x18, so the row order can be read from the
  // first column alone.
  for (U32 r = 0; r < kH; ++r) bytes[54 + r * kPadded + 2] = static_cast<U8>(0x08 * (r + 1));  // red of column 0
  std::vector<U32> pixels(8 * 8 / 2, 0);
  struct Case {
    size_t size;
    U32 bufferWidth, bufferHeight;
    bool ok;
    // How many bytes the decoder may have taken: the whole file when it accepts, 0 when it
    // refuses.
    size_t read;
  } const cases[] = {
      {bytes.size(), 6, 3, true, bytes.size()}, {bytes.size() - 1, 6, 3, false, 0}, {bytes.size() + 1, 6, 3, false, 0},
      {bytes.size(), 4, 3, false, 0},           {bytes.size(), 6, 2, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<U8> file = bytes;
    file.resize(c.size, 0);
    BITMAP bmp{};
    bmp.pBuffer = pixels.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = kW;
    bmp.pixels_high = bmp.pixels_high_full_screen = kH;
    bmp.__u32PixelWidthOfBuffer = c.bufferWidth;
    bmp.__u32PixelHeightOfBuffer = c.bufferHeight;
    size_t at = 0;
    // Reads like a file: it gives fewer bytes when the data runs out, and `at` records how much
    // was asked for and delivered.
    const PNG_READ read = [&](void* p, int n) {
      const size_t take = std::min(file.size() - at, static_cast<size_t>(n));
      std::memcpy(p, file.data() + at, take);
      at += take;
      return static_cast<int>(take);
    };
    EXPECT_EQ(T_MMC_bDecodeBmp(read, file.size(), &bmp), c.ok) << c.size << " " << c.bufferWidth << "x" << c.bufferHeight;
    EXPECT_EQ(at, c.read) << c.size << " " << c.bufferWidth << "x" << c.bufferHeight;
    if (c.ok) {
      // Stored row 0 is the bottom screen row.
      const COLOR* top = reinterpret_cast<const COLOR*>(pixels.data());
      EXPECT_EQ(top[0], static_cast<COLOR>((0x18 >> 3) << 11));
      // Rows lie bufferWidth pixels apart, not kW: with a buffer 6 wide the bottom row starts at
      // index 12. Stepping by the screen width of 5 would miss it.
      EXPECT_EQ(top[2 * c.bufferWidth], static_cast<COLOR>((0x08 >> 3) << 11));
    }
  }
}

TEST_F(ImagesTest, SupersededAndMissing) {
  Surface marked;
  std::fill(marked.px(), marked.px() + 800 * 480, 0x5555);
  // The file does not exist in this test, so SUCCESS means the superseded request was dropped
  // before the file was looked for. The same kind of request with a current id fails below and
  // leaves the screen filled with the background.
  EXPECT_EQ(read(dir() + "/S00001.PNG", marked, 1, 2), SUCCESS);
  EXPECT_EQ(marked.at(0, 0), 0x5555);  // nothing drawn
  EXPECT_EQ(read(dir() + "/S09999.PNG", marked), FAILURE);
  EXPECT_EQ(marked.at(0, 0), kBackground);
  EXPECT_EQ(marked.at(799, 479), kBackground);
}

TEST_F(ImagesTest, TwoQuickRequestsThroughTheMailbox) {
  Surface screen;
  drive([&] { T_MMC_vScreenDump(&screen.b); });
  Surface first, second;
  std::fill(first.px(), first.px() + 800 * 480, 0x5555);
  // Both messages carry the address of this variable, so it has to outlive them. At 2 it makes the
  // first request superseded and the second current.
  U32 latest = 2;
  auto post_load = [&](Surface& s, U32 id) {
    auto* m = H_MEMORY_pNewMessage<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP);
    m->pBitmap = &s.b;
    m->pFileName = name_block(dir() + "/S00001.PNG");
    m->u32RequestID = id;
    m->pu32LatestRequestID = &latest;
    post(reinterpret_cast<MSGHEADER*>(m));
  };
  post_load(first, 1);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  EXPECT_EQ(first.at(0, 0), 0x5555);
  // Set after the first request, so that the signal checked at the end can be put down to the
  // second one, the one that draws.
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  post_load(second, 2);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  EXPECT_EQ(second.pixels, screen.pixels);
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
}

TEST_F(ImagesTest, BuiltInPictureInAChartImage) {
  const int size = U_MMC_nShoalcraftImageSize();
  ASSERT_GT(size, 0);
  // The buffer has the full reported size, and one read must deliver all of it; `pos` is the read
  // position, starting at 0.
  std::vector<U8> png(static_cast<size_t>(size));
  int pos = 0;
  ASSERT_EQ(U_MMC_nShoalcraftImageRead(png.data(), size, &pos), size);
  const std::string path = dir() + "/builtin.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), size);
  test_support::DecodedPng py;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(path, &py, &error)) << error;
  ASSERT_EQ(py.width, 800);
  // Larger than the picture on both sides, so its place in the chart and the area around it can be
  // checked.
  Surface chart(1024, 768);
  auto* m = H_MEMORY_pNewMessage<MSG_LOAD_SHOALCRAFT_IMAGE>(CMD_ID_LOAD_SHOALCRAFT_IMAGE);
  m->pBitmap = &chart.b;
  post(reinterpret_cast<MSGHEADER*>(m));
  ASSERT_EQ(T_MMC_eStatus(), SUCCESS);
  // Logical (35, 623) is the picture's top-left: buffer row 767 - 623 = 144.
  for (int r = 0; r < 480; ++r) {
    for (int x = 0; x < 800; ++x) {
      const U32 c = py.at(x, r);
      ASSERT_EQ(chart.at(35 + x, 144 + r), to565(static_cast<U8>(c >> 16), static_cast<U8>(c >> 8), static_cast<U8>(c)))
          << x << "," << r;
    }
  }
  // The nearest pixels outside the picture: left of its first column, above its first row, and row
  // 144 + 480 = 624 just below its last. They hold the background rather than the initial zero, so
  // the chart is filled before the picture is drawn.
  EXPECT_EQ(chart.at(34, 144), kBackground);
  EXPECT_EQ(chart.at(35, 143), kBackground);
  EXPECT_EQ(chart.at(35, 624), kBackground);
}

// The store demo's photos of the build: each is drawn whole, pixel for pixel
// what the independent decoder reads, and no two are alike.
TEST_F(ImagesTest, StoreDemoPhotosOfTheBuildDrawnWhole) {
  // The photos are taken from the build's output tree, so they must have been built before this
  // test runs.
  const fs::path folder = fs::path(TORVEX_BINARY_DIR) / "root/usr/torvex/posphoto/480_800";
  std::vector<std::vector<U32>> seen;
  for (const char* name : {"PHOTO1", "PHOTO2", "PHOTO3", "PHOTO4"}) {
    SCOPED_TRACE(name);
    // A copy: the decoder leaves its files beside the one it reads.
    const std::string path = dir() + "/" + name + ".PNG";
    fs::copy_file((folder / name).string() + ".PNG", path);
    test_support::DecodedPng py;
    std::string error;
    ASSERT_TRUE(test_support::decode_png(path, &py, &error)) << error;
    ASSERT_EQ(800, py.width);
    ASSERT_EQ(480, py.height);
    Surface out;
    std::fill(out.px(), out.px() + 800 * 480, kBackground);
    ASSERT_EQ(read(path, out), SUCCESS);
    // Differences are counted over the 384000 pixels and checked once, so a bad photo gives one
    // figure rather than a message for each pixel.
    U32 differing = 0;
    for (S32 row = 0; row < 480; ++row) {
      for (S32 x = 0; x < 800; ++x) {
        const U32 rgb = py.at(x, row);
        if (out.at(x, row) != to565(static_cast<U8>(rgb >> 16), static_cast<U8>(rgb >> 8), static_cast<U8>(rgb))) {
          ++differing;
        }
      }
    }
    EXPECT_EQ(0u, differing);
    // Compared with the photos drawn before it, so a picture packed twice under two names is
    // caught.
    for (const auto& other : seen) EXPECT_NE(other, out.pixels);
    seen.push_back(out.pixels);
  }
}

}  // namespace
}  // namespace card_test
