// Writes the kit's terrain datasets as src/vendorkit/dam_format.h describes
// them (a ".DDS" dataset, its ".D2T" link file, one tile file a tile in the
// "3D/" folder beside them, top-down photos in "TopDown/"), for the 3-D chart
// task's tests. Written from the format description; it shares no code with
// the reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dam_files {

struct Tile {
  std::int32_t west, south, east, north;  // relative to the origin
  std::uint8_t height = 100;              // every height byte
  std::uint8_t shade = 200;               // every shade byte
};

struct Link {
  std::uint32_t tile;
  std::uint32_t type;  // 1 secondary, 2 primary
  std::uint32_t size;  // 256 or 512
  std::string name;
};

inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_name(std::vector<std::uint8_t>& b, const std::string& name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) b.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}
inline void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string tile_file(const std::string& dataset, std::size_t i) { return dataset + "_" + std::to_string(i); }

// The dataset header and tile table only (what the directory scan reads).
inline std::vector<std::uint8_t> dataset_bytes(const std::string& name, std::int32_t ox, std::int32_t oy,
                                               std::int32_t west, std::int32_t south, std::int32_t east,
                                               std::int32_t north, const std::vector<Tile>& tiles) {
  std::vector<std::uint8_t> b = {'T', 'V', 'D', 'S'};
  put32(b, 1);
  for (std::int32_t v : {ox, oy, west, south, east, north}) put32(b, static_cast<std::uint32_t>(v));
  put32(b, static_cast<std::uint32_t>(tiles.size()));
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const Tile& t = tiles[i];
    for (std::int32_t v : {t.west, t.south, t.east, t.north}) put32(b, static_cast<std::uint32_t>(v));
    put_name(b, tile_file(name, i), 16);
  }
  return b;
}

inline std::vector<std::uint8_t> link_bytes(const std::vector<Link>& links) {
  std::vector<std::uint8_t> b = {'T', 'V', 'D', 'L'};
  put32(b, 1);
  put32(b, static_cast<std::uint32_t>(links.size()));
  for (const Link& l : links) {
    put32(b, l.tile);
    put32(b, l.type);
    put32(b, l.size);
    put_name(b, l.name, 28);
  }
  return b;
}

// A tile file with both maps, each byte the tile's height and shade.
inline std::vector<std::uint8_t> tile_bytes(const Tile& t) {
  std::vector<std::uint8_t> b = {'T', 'V', 'D', 'T'};
  put32(b, 1);
  put32(b, 3);
  b.insert(b.end(), 512 * 512, t.height);
  b.insert(b.end(), 512 * 512, t.shade);
  return b;
}

// A whole dataset "<folder>/<name>.DDS" with its link file and tile files.
inline void write_dataset(const std::filesystem::path& folder, const std::string& name, std::int32_t ox,
                          std::int32_t oy, std::int32_t west, std::int32_t south, std::int32_t east,
                          std::int32_t north, const std::vector<Tile>& tiles, const std::vector<Link>& links = {}) {
  write(folder / (name + ".DDS"), dataset_bytes(name, ox, oy, west, south, east, north, tiles));
  write(folder / (name + ".D2T"), link_bytes(links));
  for (std::size_t i = 0; i < tiles.size(); ++i) write(folder / "3D" / tile_file(name, i), tile_bytes(tiles[i]));
}

// A top-down photo of side n, every pixel `pixel`, as the kit's image files
// are ("TVKI", version 1, width, height, RGB565 pixels top row first).
inline void write_photo(const std::filesystem::path& folder, const std::string& name, std::uint32_t n,
                        std::uint16_t pixel) {
  std::vector<std::uint8_t> b = {'T', 'V', 'K', 'I', 1, 0, 0, 0};
  put32(b, n);
  put32(b, n);
  for (std::uint32_t i = 0; i < n * n; ++i) {
    b.push_back(static_cast<std::uint8_t>(pixel));
    b.push_back(static_cast<std::uint8_t>(pixel >> 8));
  }
  write(folder / "TopDown" / (name + ".tpg"), b);
}

}  // namespace dam_files
