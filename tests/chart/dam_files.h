// The 3-D chart task's tests' terrain datasets, in the shorthand those tests
// use (every tile flat: one height and one shade byte; tiles named after the
// dataset and their place): a ".DDS" dataset, its ".D2T" link file, one tile
// file a tile in the "3D/" folder beside them, top-down photos in
// "TopDown/". The bytes are the shared test writers' (support/dam_writer.h,
// support/photo_writer.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dam_writer.h"
#include "support/photo_writer.h"

namespace dam_files {

struct Tile {
  std::int32_t west, south, east, north;  // relative to the origin
  std::uint8_t height = 100;              // every height byte
  std::uint8_t shade = 200;               // every shade byte
};

using Link = dam_writer::Link;

inline void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  dam_writer::write_file(path, bytes);
}

inline std::string tile_file(const std::string& dataset, std::size_t i) { return dataset + "_" + std::to_string(i); }

inline dam_writer::Tile writer_tile(const Tile& t, const std::string& file, bool maps) {
  return dam_writer::Tile{t.west, t.south, t.east, t.north, file, maps ? dam_writer::flat_map(t.height) : std::vector<std::uint8_t>{},
                          maps ? dam_writer::flat_map(t.shade) : std::vector<std::uint8_t>{}};
}

inline dam_writer::Dataset dataset_of(const std::string& name, std::int32_t ox, std::int32_t oy, std::int32_t west,
                                      std::int32_t south, std::int32_t east, std::int32_t north,
                                      const std::vector<Tile>& tiles, bool maps, const std::vector<Link>& links = {}) {
  dam_writer::Dataset d;
  d.originX = ox;
  d.originY = oy;
  d.west = west;
  d.south = south;
  d.east = east;
  d.north = north;
  for (std::size_t i = 0; i < tiles.size(); ++i) d.tiles.push_back(writer_tile(tiles[i], tile_file(name, i), maps));
  d.links = links;
  return d;
}

// The dataset header and tile table only (what the directory scan reads).
inline std::vector<std::uint8_t> dataset_bytes(const std::string& name, std::int32_t ox, std::int32_t oy,
                                               std::int32_t west, std::int32_t south, std::int32_t east,
                                               std::int32_t north, const std::vector<Tile>& tiles) {
  return dam_writer::dataset_bytes(dataset_of(name, ox, oy, west, south, east, north, tiles, false));
}

inline std::vector<std::uint8_t> link_bytes(const std::vector<Link>& links) {
  dam_writer::Dataset d;
  d.links = links;
  return dam_writer::links_bytes(d);
}

// A whole dataset "<folder>/<name>.DDS" with its link file and tile files.
inline void write_dataset(const std::filesystem::path& folder, const std::string& name, std::int32_t ox,
                          std::int32_t oy, std::int32_t west, std::int32_t south, std::int32_t east,
                          std::int32_t north, const std::vector<Tile>& tiles, const std::vector<Link>& links = {}) {
  dam_writer::write(folder, name, dataset_of(name, ox, oy, west, south, east, north, tiles, true, links));
}

// A top-down photo of side n, every pixel `pixel`.
inline void write_photo(const std::filesystem::path& folder, const std::string& name, std::uint32_t n,
                        std::uint16_t pixel) {
  write(folder / "TopDown" / (name + ".tpg"), photo_writer::image(n, n, std::vector<std::uint16_t>(n * n, pixel)));
}

}  // namespace dam_files
