// Font image files made in a test: glyph masks and the file's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "lakecard_env.h"

namespace lakefont_test {

using lakecard_test::put32;

struct TxGlyph {
  int code;
  int width;
  int height;
  std::vector<std::uint8_t> mask;  // bottom row first, 0 ink
};

// A solid glyph (every byte ink).
inline TxGlyph tx_solid(int code, int width, int height) {
  return TxGlyph{code, width, height, std::vector<std::uint8_t>(static_cast<size_t>(width * height), 0)};
}

// The bytes of a font image file; `offsetShift` moves every record's offset.
inline std::vector<std::uint8_t> tx_font(const std::vector<TxGlyph>& glyphs, int offsetShift = 0) {
  std::vector<std::uint8_t> body;
  put32(body, static_cast<std::int64_t>(glyphs.size()));
  std::int64_t offset = 8 + 16 * static_cast<std::int64_t>(glyphs.size());
  std::vector<std::uint8_t> masks;
  for (const auto& g : glyphs) {
    put32(body, g.code);
    put32(body, offset + static_cast<std::int64_t>(masks.size()) + offsetShift);
    put32(body, g.width);
    put32(body, g.height);
    masks.insert(masks.end(), g.mask.begin(), g.mask.end());
  }
  body.insert(body.end(), masks.begin(), masks.end());
  std::vector<std::uint8_t> file;
  put32(file, static_cast<std::int64_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace lakefont_test
