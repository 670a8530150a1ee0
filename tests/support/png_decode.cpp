/*
 * Turns a PNG file into packed RGB rows: it walks the chunks and gathers the IDAT bytes, inflates
 * them in one call, then undoes each row's filter against the row above. The picture is written to
 * the output only after the chunk and size checks pass, though a bad filter byte can still stop it
 * part way. The screen helpers decode a copy of the file, and take a picture only if it is 800 x
 * 480.
 */
#include "png_decode.h"
#include "support/test_paths.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <zlib.h>

namespace test_support {

namespace {

// Each byte goes through uint8_t because char may be signed: 0x89 would otherwise spread its sign
// bit over the upper bytes. The caller makes sure that at + 3 lies inside the data.
std::uint32_t be32(const std::string& d, size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(d[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(d[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(d[at + 2])} << 8) | static_cast<std::uint8_t>(d[at + 3]);
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  // Ties go to a, then b, then c, and an encoder relies on that order. With a = 10, b = 20, c =
  // 15, p is 15 and the distances are 5, 5 and 0, so c is returned.
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

bool fail(std::string* error, const std::string& why) {
  *error = "png_decode: " + why;
  return false;
}

}  // namespace

bool decode_png(const std::string& pngPath, DecodedPng* out, std::string* error) {
  std::ifstream in(pngPath, std::ios::binary);
  if (!in) return fail(error, "cannot open " + pngPath);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  if (data.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return fail(error, "not a PNG signature");
  size_t pos = 8;
  std::uint32_t width = 0, height = 0;
  bool have_header = false, seen_end = false;
  std::string idat;
  while (pos < data.size()) {
    if (pos + 8 > data.size()) return fail(error, "truncated chunk header");
    const std::uint32_t length = be32(data, pos);
    const std::string type = data.substr(pos + 4, 4);
    // The 12 bytes are the length, type and CRC around the data. A huge length is turned away
    // before it enters the sum, which could wrap with a 32-bit size_t.
    if (length > data.size() || pos + 12 + length > data.size()) return fail(error, "truncated chunk");
    const std::uint32_t crc = be32(data, pos + 8 + length);
    const auto* typed = reinterpret_cast<const Bytef*>(data.data() + pos + 4);
    // The CRC covers the type and the data but not the length field, hence the start at pos + 4.
    if ((crc32(0L, typed, 4 + length) & 0xFFFFFFFFu) != crc) return fail(error, "bad CRC in " + type);
    if (type == "IHDR") {
      if (length != 13) return fail(error, "IHDR of " + std::to_string(length) + " bytes");
      width = be32(data, pos + 8);
      height = be32(data, pos + 12);
      const std::string rest = data.substr(pos + 16, 5);
      // The explicit size 5 matters, since the literal holds zero bytes and would otherwise end at
      // the first of them.
      if (rest != std::string("\x08\x02\x00\x00\x00", 5)) return fail(error, "only 8-bit RGB without interlace is accepted");
      have_header = true;
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of one zlib stream, cut at arbitrary points, so they are joined
      // before inflating.
      idat.append(data, pos + 8, length);
    } else if (type == "IEND") {
      seen_end = true;
      break;
    }
    pos += 12 + static_cast<size_t>(length);
  }
  if (!have_header || !seen_end) return fail(error, "missing IHDR or IEND");
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return fail(error, "size out of range");
  const size_t stride = static_cast<size_t>(width) * 3;
  // Each row has one filter byte ahead of its pixels: 800 x 480 gives 480 * 2401 = 1152480 bytes.
  const size_t expected = static_cast<size_t>(height) * (stride + 1);
  // One byte more than expected, so that extra data is seen as such.
  std::vector<std::uint8_t> raw(expected + 1);
  uLongf got = static_cast<uLongf>(raw.size());
  const int z = uncompress(raw.data(), &got, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size()));
  if (z != Z_OK && z != Z_BUF_ERROR) return fail(error, "image data not inflated (zlib " + std::to_string(z) + ")");
  // Z_BUF_ERROR means the data overran even the spare byte, so its true size is unknown and the
  // message adds "+".
  if (z == Z_BUF_ERROR || got != expected) {
    return fail(error, "image data of " + std::to_string(got) + (z == Z_BUF_ERROR ? "+" : "") + " bytes, expected " +
                           std::to_string(expected));
  }
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->rgb.assign(static_cast<size_t>(height) * stride, 0);
  // Stands in for the row above the first one, so the filters need no special case there.
  std::vector<std::uint8_t> zero(stride, 0);
  for (size_t y = 0; y < height; ++y) {
    const std::uint8_t f = raw[y * (stride + 1)];
    const std::uint8_t* src = &raw[y * (stride + 1) + 1];
    std::uint8_t* line = &out->rgb[y * stride];
    const std::uint8_t* prev = y == 0 ? zero.data() : &out->rgb[(y - 1) * stride];
    if (f > 4) return fail(error, "unknown filter " + std::to_string(f));
    for (size_t i = 0; i < stride; ++i) {
      // The left neighbour is the same channel one pixel back, taken from the decoded line and not
      // from src, so bytes must be restored from left to right.
      const int a = i >= 3 ? line[i - 3] : 0;
      const int b = prev[i];
      const int c = i >= 3 ? prev[i - 3] : 0;
      int pred = 0;
      switch (f) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: pred = paeth(a, b, c); break;
        default: break;
      }
      // Filter sums wrap at 256: 250 with a prediction of 10 gives 4.
      line[i] = static_cast<std::uint8_t>((src[i] + pred) & 0xFF);
    }
  }
  return true;
}

bool grab_screen(const std::string& png, DecodedPng* img) {
  const std::string copy = png + ".grab.png";
  std::error_code ec;
  std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
  std::string error;
  // Testing ec first keeps a copy left by an earlier call from being decoded as the current
  // screen.
  return !ec && decode_png(copy, img, &error) && img->width == 800 && img->height == 480;
}

bool snapshot_screen(const std::string& png, const std::string& copy, DecodedPng* img) {
  for (int i = 0; i < 20; ++i) {
    std::error_code ec;
    std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
    std::string error;
    if (!ec && decode_png(copy, img, &error) && img->width == 800 && img->height == 480) return true;
    // A copy caught in the middle of a rewrite fails to decode, and the next round takes a new
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace test_support
