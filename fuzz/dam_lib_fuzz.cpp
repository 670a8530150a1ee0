// The kit's terrain dataset library: the input is cut into a dataset file, a
// texture link file and a tile file (two little-endian u16 lengths, then the
// three parts), written where the library reads them, and then opened,
// queried, loaded and read through the library's calls. Every call must end
// in one of its results, keep names terminated and write only inside the
// buffers it is given; the pure readers must agree with the library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "runtime/path_map.h"
#include "vendorkit/dam_format.h"
#include "vendorkit/dam_lib.h"

namespace {

// Each run writes its three parts to files, parses the dataset and tile bytes directly, then takes
// the library through one session from InitDamLib to ShutDownDamLib. The directly parsed dataset
// header is the reference for what the library may open, its origin and its tile numbers. Tiles
// found by rectangle queries go to read_tile, which needs the dataset open. The buffers below are
// shared by all runs.
std::string s_folder;
// U64 elements keep the block aligned to 8 bytes; its size is passed to the library in bytes, 4096
// * 8 = 32768.
std::vector<U64> s_buffer(4096);
std::vector<U8> s_cache(2 * 2 * DAM_MAP_BYTES);
constexpr size_t kGuard = 64;
// The library is given only the middle DAM_MAP_BYTES; the 64 bytes on either side hold a pattern
// that shows a write outside them.
std::vector<U8> s_map(kGuard + DAM_MAP_BYTES + kGuard);

bool result_ok(ERRORCODE code) {
  return code == VENDOR_OK || code == VENDOR_ERR_ARGUMENT || code == VENDOR_ERR_NOT_FOUND ||
         code == VENDOR_ERR_FORMAT || code == VENDOR_ERR_OVERFLOW;
}

// Opening with "wb" empties the file first, so a shorter part keeps no tail from the run before,
// and an empty part still leaves an empty file.
void write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Takes one tile through load, texture, link and release. The tile number may lie outside the
// table, so a failed load is accepted and the later calls are still made.
void read_tile(U32 tile) {
  const ERRORCODE loaded = LoadTile(tile);
  FUZZ_CHECK(result_ok(loaded));
  for (const U32 type : {DAM_TEXTURE_HEIGHT, DAM_TEXTURE_SHADE}) {
    DAM_TEXTURE_INFO info{};
    const ERRORCODE code = GetTextureInfo(tile, type, &info);
    FUZZ_CHECK(result_ok(code));
    // A tile that did not load must not report a texture.
    FUZZ_CHECK(loaded == VENDOR_OK || code != VENDOR_OK);
    std::memset(s_map.data(), 0xA5, s_map.size());
    const ERRORCODE read = ReadTexture(tile, type, s_map.data() + kGuard, DAM_MAP_BYTES);
    // Reading a texture must give the same result code as asking for its information, on failure
    // too.
    FUZZ_CHECK(read == code);
    for (size_t i = 0; i < kGuard; ++i) FUZZ_CHECK(s_map[i] == 0xA5 && s_map[s_map.size() - 1 - i] == 0xA5);
  }
  for (const U32 type : {DAM_LINK_PRIMARY, DAM_LINK_SECONDARY}) {
    DAM_TEXTURE_LINK link{};
    const ERRORCODE code = GetTextureLink(tile, type, &link);
    FUZZ_CHECK(code == VENDOR_OK || code == VENDOR_ERR_NOT_FOUND);
    if (code == VENDOR_OK) {
      FUZZ_CHECK(std::memchr(link.cName, 0, sizeof link.cName) != nullptr && link.cName[0] != 0);
      FUZZ_CHECK(link.u32Size == 256 || link.u32Size == 512);
    }
  }
  // Release is called even after a failed load, and no tile may stay counted as loaded afterwards.
  ReleaseTile(tile);
  FUZZ_CHECK(dam_lib::loaded_tiles() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/tmp", "/tmp/dam", "/tmp/dam/3D"}, {"/tmp/dam/A.DDS", "/tmp/dam/A.D2T", "/tmp/dam/3D/T"});
  // Mapped once the temp root is set; each run builds its file paths from this folder.
  s_folder = path_map::map("/tmp/dam");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t datasetBytes = std::min<size_t>(data[0] | (data[1] << 8), size - 4);
  // Each length is cut to what is left. With 10 input bytes and lengths 4 and 5, the dataset gets
  // 4, the links min(5, 2) = 2 and the tile 0.
  const size_t linkBytes = std::min<size_t>(data[2] | (data[3] << 8), size - 4 - datasetBytes);
  const uint8_t* dataset = data + 4;
  const uint8_t* links = dataset + datasetBytes;
  const uint8_t* tile = links + linkBytes;
  const size_t tileBytes = size - 4 - datasetBytes - linkBytes;
  write(s_folder + "/A.DDS", dataset, datasetBytes);
  write(s_folder + "/A.D2T", links, linkBytes);
  write(s_folder + "/3D/T", tile, tileBytes);

  // The pure readers on the same bytes.
  dam_format::DATASET_HEADER header{};
  const ERRORCODE parsed = dam_format::parseDatasetHeader(dataset, datasetBytes, datasetBytes, &header);
  FUZZ_CHECK(parsed == VENDOR_OK || parsed == VENDOR_ERR_FORMAT);
  U32 maps = 0;
  const ERRORCODE tileParsed = dam_format::parseTileHeader(tile, tileBytes, tileBytes, &maps);
  FUZZ_CHECK(tileParsed == VENDOR_OK || tileParsed == VENDOR_ERR_FORMAT);
  FUZZ_CHECK(tileParsed != VENDOR_OK || (maps >= 1 && maps <= 3));

  DAM_RECT extents{};
  const ERRORCODE read = ReadDatasetExtents((s_folder + "/A.DDS").c_str(), &extents);
  FUZZ_CHECK(read == VENDOR_OK || read == VENDOR_ERR_FORMAT);
  FUZZ_CHECK((read == VENDOR_OK) == (parsed == VENDOR_OK));

  FUZZ_CHECK(InitDamLib(s_buffer.data(), static_cast<U32>(s_buffer.size() * sizeof(U64)), 64, 64, s_cache.data(),
                        static_cast<U32>(s_cache.size())) == VENDOR_OK);
  const ERRORCODE opened = OpenDataset((s_folder + "/A.DDS").c_str());
  FUZZ_CHECK(result_ok(opened));
  // The library may refuse a dataset the direct parser accepts, but never the reverse, so the
  // header and extents used below are filled in.
  FUZZ_CHECK(opened != VENDOR_OK || parsed == VENDOR_OK);
  if (opened == VENDOR_OK) {
    double x = 0, y = 0;
    // Comparing doubles exactly is sound here, because every 32-bit integer has an exact double
    // value.
    FUZZ_CHECK(GetDatasetOrigin(&x, &y) == VENDOR_OK && x == header.s32OriginX && y == header.s32OriginY);
    // The tile part was written under 3D/, so the data path is extended before any tile is loaded.
    FUZZ_CHECK(SetDataPath((std::string(GetDataPath()) + "3D/").c_str()) == VENDOR_OK);
    // Any listed result will do: the link bytes are arbitrary, and the tile queries go on without
    // links.
    FUZZ_CHECK(result_ok(OpenTextureLinkFile((s_folder + "/A.D2T").c_str())));
    U32 tiles[9] = {};
    // The dataset's own extents, a box around zero, and a rectangle whose west is greater than its
    // east.
    const DAM_RECT rects[] = {{extents.dWest, extents.dSouth, extents.dEast, extents.dNorth},
                              {-5000, -5000, 5000, 5000},
                              {20000000, -1e9, -20000000, 1e9}};
    for (const DAM_RECT& r : rects) {
      for (const S32 mode : {DAM_RECT_ABSOLUTE, DAM_RECT_RELATIVE_TO_ORIGIN}) {
        // The ninth element is a marker just past the 8 places offered, so an extra tile written
        // there is noticed.
        tiles[8] = 0xFEEDu;
        const S32 n = GetTilesInRect(&r, mode, tiles, 8);
        FUZZ_CHECK(n >= 0 && n <= 8 && tiles[8] == 0xFEEDu);
        for (S32 i = 0; i < n; ++i) {
          FUZZ_CHECK(tiles[i] < header.u32Tiles);
          DAM_RECT e{};
          FUZZ_CHECK(GetTileExtents(tiles[i], &e) == VENDOR_OK && e.dWest < e.dEast && e.dSouth < e.dNorth);
        }
        if (n > 0) read_tile(tiles[0]);
      }
    }
    // Valid numbers end at u32Tiles - 1, so this is the first one outside.
    read_tile(header.u32Tiles);  // beyond the table
  }
  // Runs whether or not the dataset opened, pairing with the InitDamLib call of this run.
  ShutDownDamLib();
  return 0;
}
