// Writes the kit's terrain datasets as tools/charts/README.md describes them
// ("Terrain datasets"): the dataset file, its texture link file and the tile
// files, for the tests of the kit's dataset library and of the 3-D chart.
// Written from the format description; it shares no code with the reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dam_writer {

inline constexpr std::uint32_t kSide = 512;
inline constexpr std::uint32_t kMapBytes = kSide * kSide;

struct Tile {
  std::int32_t west, south, east, north;  // metres relative to the origin
  std::string file;                       // 1 to 15 characters
  std::vector<std::uint8_t> height;       // kMapBytes, or empty: not carried
  std::vector<std::uint8_t> shade;        // kMapBytes, or empty: not carried
};

struct Link {
  std::uint32_t tile;
  std::uint32_t type;  // 1 secondary, 2 primary
  std::uint32_t size;  // 256 or 512
  std::string name;    // 1 to 27 characters
};

struct Dataset {
  std::int32_t originX = 0, originY = 0;
  std::int32_t west = 0, south = 0, east = 0, north = 0;  // absolute
  std::vector<Tile> tiles;
  std::vector<Link> links;
};

inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_name(std::vector<std::uint8_t>& b, const std::string& s, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) b.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

inline std::vector<std::uint8_t> dataset_bytes(const Dataset& d) {
  std::vector<std::uint8_t> b = {'T', 'V', 'D', 'S'};
  put32(b, 1);
  for (const std::int32_t v : {d.originX, d.originY, d.west, d.south, d.east, d.north}) {
    put32(b, static_cast<std::uint32_t>(v));
  }
  put32(b, static_cast<std::uint32_t>(d.tiles.size()));
  for (const Tile& t : d.tiles) {
    for (const std::int32_t v : {t.west, t.south, t.east, t.north}) put32(b, static_cast<std::uint32_t>(v));
    put_name(b, t.file, 16);
  }
  return b;
}

inline std::vector<std::uint8_t> links_bytes(const Dataset& d) {
  std::vector<std::uint8_t> b = {'T', 'V', 'D', 'L'};
  put32(b, 1);
  put32(b, static_cast<std::uint32_t>(d.links.size()));
  for (const Link& l : d.links) {
    put32(b, l.tile);
    put32(b, l.type);
    put32(b, l.size);
    put_name(b, l.name, 28);
  }
  return b;
}

inline std::vector<std::uint8_t> tile_bytes(const Tile& t) {
  std::vector<std::uint8_t> b = {'T', 'V', 'D', 'T'};
  put32(b, 1);
  put32(b, (t.height.empty() ? 0u : 1u) | (t.shade.empty() ? 0u : 2u));
  b.insert(b.end(), t.height.begin(), t.height.end());
  b.insert(b.end(), t.shade.begin(), t.shade.end());
  return b;
}

inline bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// <folder>/<name>.DDS, <folder>/<name>.D2T (when links_file) and each tile
// as <folder>/3D/<file>. The folder is created.
inline bool write(const std::filesystem::path& folder, const std::string& name, const Dataset& d,
                  bool links_file = true) {
  std::error_code ec;
  std::filesystem::create_directories(folder / "3D", ec);
  if (ec) return false;
  bool ok = write_file(folder / (name + ".DDS"), dataset_bytes(d));
  if (links_file) ok = write_file(folder / (name + ".D2T"), links_bytes(d)) && ok;
  for (const Tile& t : d.tiles) ok = write_file(folder / "3D" / t.file, tile_bytes(t)) && ok;
  return ok;
}

// A map of one value, or of value(row, column).
inline std::vector<std::uint8_t> flat_map(std::uint8_t v) { return std::vector<std::uint8_t>(kMapBytes, v); }
template <class F>
std::vector<std::uint8_t> map_of(F value) {
  std::vector<std::uint8_t> m(kMapBytes);
  for (std::uint32_t r = 0; r < kSide; ++r) {
    for (std::uint32_t c = 0; c < kSide; ++c) m[r * kSide + c] = static_cast<std::uint8_t>(value(r, c));
  }
  return m;
}

// cols x rows tiles of `side` metres, the first one's south-west corner on the
// origin, named "T<col>_<row>.DTL", each with flat height and shade maps; the
// extents are the tiles' (absolute).
inline Dataset grid(std::int32_t originX, std::int32_t originY, int cols, int rows, std::int32_t side,
                    std::uint8_t height = 200, std::uint8_t shade = 128) {
  Dataset d;
  d.originX = originX;
  d.originY = originY;
  d.west = originX;
  d.south = originY;
  d.east = originX + cols * side;
  d.north = originY + rows * side;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      d.tiles.push_back(Tile{c * side, r * side, (c + 1) * side, (r + 1) * side,
                             "T" + std::to_string(c) + "_" + std::to_string(r) + ".DTL", flat_map(height),
                             flat_map(shade)});
    }
  }
  return d;
}

}  // namespace dam_writer
