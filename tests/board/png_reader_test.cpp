// The tests' own PNG reader: rows written with each of the five filters come
// back as the pixels they were made from, and every malformed file is refused
// with its reason.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/png_decode.h"
#include "support/temp_root.h"

namespace {

// Builds small PNG files in memory, byte by byte, and reads them back through decode_png. Pixels
// are filtered row by row, deflated and wrapped in chunks; png_read_back then writes the file and
// decodes it. One test expects the same pixels back, the other damages a single stage at a time
// and looks for the matching reason in the error text.
constexpr int kReaderWidth = 7;
constexpr int kReaderHeight = 10;

// Most significant byte first, as PNG stores its numbers: 220 becomes 00 00 00 DC.
std::string png_be32(std::uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// The length counts the body alone, while the CRC covers type and body, so an empty chunk still
// takes 12 bytes.
std::string png_chunk(const std::string& type, const std::string& body) {
  const std::string typed = type + body;
  const std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), typed.size()));
  return png_be32(static_cast<std::uint32_t>(body.size())) + typed + png_be32(crc);
}

int png_paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // The order of the comparisons settles ties: a before b before c. With a = 0, b = 6, c = 2, p is
  // 4 and the distances are 4, 2 and 2, so b is returned.
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Pixels that make every filter's prediction matter (wrapping sums included).
std::vector<std::uint8_t> png_pixels() {
  std::vector<std::uint8_t> px(kReaderWidth * kReaderHeight * 3);
  // A fixed seed gives the same pixels in each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (auto& b : px) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return px;
}

// The filtered stream: row y uses filter y % 5.
std::string png_filtered(const std::vector<std::uint8_t>& px) {
  const int stride = kReaderWidth * 3;
  std::string raw;
  for (int y = 0; y < kReaderHeight; ++y) {
    // Ten rows use each filter twice. Row 0 has filter 0, so the filters that look upwards always
    // have a row above them.
    const int f = y % 5;
    // Each row is its filter byte and 21 colour bytes, so the whole stream is 10 * 22 = 220 bytes.
    raw.push_back(static_cast<char>(f));
    for (int i = 0; i < stride; ++i) {
      const int x = px[y * stride + i];
      // The left neighbour is the same channel of the previous pixel, three bytes back; neighbours
      // outside the picture count as 0.
      const int a = i >= 3 ? px[y * stride + i - 3] : 0;
      const int b = y > 0 ? px[(y - 1) * stride + i] : 0;
      const int c = i >= 3 && y > 0 ? px[(y - 1) * stride + i - 3] : 0;
      const int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : png_paeth(a, b, c);
      // Differences wrap modulo 256: x = 3 with a prediction of 10 is stored as 249, and 249 + 10
      // gives 3 again.
      raw.push_back(static_cast<char>((x - pred) & 0xFF));
    }
  }
  return raw;
}

std::string png_deflated(const std::string& raw) {
  // Starts as the upper bound for the buffer; compress replaces it with the length really used, to
  // which the string is then cut.
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  out.resize(size);
  return out;
}

std::string png_header(char depth = 8, char colour = 2) {
  return png_chunk("IHDR", png_be32(kReaderWidth) + png_be32(kReaderHeight) + std::string{depth, colour, 0, 0, 0});
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::string png_file_of(const std::string& raw) {
  return kPngSignature + png_header() + png_chunk("IDAT", png_deflated(raw)) + png_chunk("IEND", "");
}

bool png_read_back(const test_support::TempRoot& root, const std::string& bytes, test_support::DecodedPng* png,
               std::string* error) {
  const std::string path = root.path() + "/made.png";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is decoded.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return test_support::decode_png(path, png, error);
}

TEST(PngReader, RowsOfEveryFilterComeBackAsTheirPixels) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::vector<std::uint8_t> px = png_pixels();
  const std::string raw = png_filtered(px);
  // The data split over two IDAT chunks reads the same.
  const std::string z = png_deflated(raw);
  // The cut falls inside the deflated stream, so neither chunk can be inflated without the other.
  const std::string split =
      kPngSignature + png_header() + png_chunk("IDAT", z.substr(0, 5)) + png_chunk("IDAT", z.substr(5)) + png_chunk("IEND", "");
  for (const std::string& bytes : {png_file_of(raw), split}) {
    test_support::DecodedPng png;
    std::string error;
    ASSERT_TRUE(png_read_back(root, bytes, &png, &error)) << error;
    EXPECT_EQ(png.width, kReaderWidth);
    EXPECT_EQ(png.height, kReaderHeight);
    EXPECT_EQ(png.rgb, px);
  }
}

TEST(PngReader, MalformedFilesAreRefusedWithTheirReason) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string raw = png_filtered(png_pixels());
  const std::string good = png_file_of(raw);
  std::string bad_crc = good;
  // Skips the signature (8), the chunk's length and type (8) and its body (13): byte 29 is the
  // first of the CRC.
  bad_crc[8 + 8 + 13] ^= 1;  // the header's CRC
  std::string bad_filter = raw;
  // Byte 0 is the first row's filter byte, and the valid filters end at 4.
  bad_filter[0] = 5;
  // The end chunk is 12 bytes long. Cutting 12 leaves whole chunks with no end, while cutting 20
  // also takes the data chunk's CRC and 4 bytes of its body.
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"signature", "\x89PNX" + good.substr(4), "not a PNG signature"},
      {"crc", bad_crc, "bad CRC in IHDR"},
      {"cut inside a chunk", good.substr(0, good.size() - 20), "truncated chunk"},
      {"no end", good.substr(0, good.size() - 12), "missing IHDR or IEND"},
      {"RGBA", kPngSignature + png_header(8, 6) + png_chunk("IDAT", png_deflated(raw)) + png_chunk("IEND", ""), "only 8-bit RGB"},
      {"16-bit", kPngSignature + png_header(16, 2) + png_chunk("IDAT", png_deflated(raw)) + png_chunk("IEND", ""), "only 8-bit RGB"},
      {"a byte short", png_file_of(raw.substr(0, raw.size() - 1)), "expected 220"},
      {"a byte over", png_file_of(raw + "x"), "expected 220"},
      {"filter 5", png_file_of(bad_filter), "unknown filter 5"},
      {"not deflated", kPngSignature + png_header() + png_chunk("IDAT", raw) + png_chunk("IEND", ""), "not inflated"},
  };
  for (const auto& c : cases) {
    test_support::DecodedPng png;
    std::string error;
    EXPECT_FALSE(png_read_back(root, c.bytes, &png, &error)) << c.what;
    // The reason need only be part of the message, but it must match, so a file refused on other
    // grounds fails the test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
