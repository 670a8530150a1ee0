// Writes the kit's aerial-photo indexes and photo images as
// tools/charts/README.md describes them ("Aerial photos"), for the tests of
// the kit's photo query and image toolkit and of the chart's photo layer.
// Written from the format description; it shares no code with the readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace photo_writer {

struct Photo {
  std::int32_t left, bottom, right, top;  // Mercator metres
  std::uint16_t width, height;
  std::uint16_t lowerRange, upperRange;
  std::string name;  // at most 23 bytes
};

inline void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The index file's bytes.
inline std::vector<std::uint8_t> index(const std::vector<Photo>& photos) {
  std::vector<std::uint8_t> b = {'T', 'V', 'K', 'A'};
  put16(b, 1);
  put16(b, static_cast<std::uint32_t>(photos.size()));
  put32(b, static_cast<std::uint32_t>(16 + 48 * photos.size()));
  put32(b, 0);
  for (const Photo& p : photos) {
    put32(b, static_cast<std::uint32_t>(p.left));
    put32(b, static_cast<std::uint32_t>(p.bottom));
    put32(b, static_cast<std::uint32_t>(p.right));
    put32(b, static_cast<std::uint32_t>(p.top));
    put16(b, p.width);
    put16(b, p.height);
    put16(b, p.lowerRange);
    put16(b, p.upperRange);
    char name[24] = {};
    std::strncpy(name, p.name.c_str(), sizeof name - 1);
    b.insert(b.end(), name, name + sizeof name);
  }
  return b;
}

// An image file's bytes: width x height RGB565 pixels, the top row first.
inline std::vector<std::uint8_t> image(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint16_t>& pixels) {
  std::vector<std::uint8_t> b = {'T', 'V', 'K', 'I'};
  put16(b, 1);
  put16(b, 0);
  put32(b, width);
  put32(b, height);
  for (std::uint16_t p : pixels) put16(b, p);
  return b;
}

inline void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace photo_writer
