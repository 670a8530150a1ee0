// A port section of the kit's chart format (tools/charts/README.md, "Port
// sections"): the ports, tide and current stations a chart or its ".BP2"
// companion carries. The one writer of such sections on the test side.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support {

struct PortSite {
  std::int32_t x, y;  // Mercator metres
  std::uint16_t code;
  std::uint8_t kind;  // 1 port ... 6 current station
  std::string name;   // at most 28 bytes are written
};

// The section's bytes: header ("TVKP", version 1, the site count, the page
// languages) and one 40-byte record a site, names zero-padded.
inline std::vector<std::uint8_t> port_section(const std::vector<PortSite>& sites, std::uint16_t languages = 0x2) {
  const auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::vector<std::uint8_t> b(16, 0);
  std::memcpy(b.data(), "TVKP", 4);
  put16(b, 4, 1);
  put16(b, 6, static_cast<std::uint16_t>(sites.size()));
  put16(b, 8, languages);
  for (const PortSite& s : sites) {
    const std::size_t at = b.size();
    b.resize(at + 40, 0);
    put32(b, at, static_cast<std::uint32_t>(s.x));
    put32(b, at + 4, static_cast<std::uint32_t>(s.y));
    put16(b, at + 8, s.code);
    b[at + 10] = s.kind;
    std::memcpy(b.data() + at + 12, s.name.data(), std::min<std::size_t>(s.name.size(), 28));
  }
  return b;
}

}  // namespace test_support
