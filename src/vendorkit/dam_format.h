// The files of the kit's terrain datasets, and their pure readers (bytes in,
// result out) that the dataset library uses and the fuzz target drives.
//
// All numbers are little-endian. Coordinates are whole Mercator metres.
//
// Dataset file ("<NAME>.DDS"), 36 + 32 x N bytes exactly:
//   0   4  "TVDS"
//   4   4  u32 version, 1
//   8   4  s32 origin x         absolute; |x| <= 20038300
//   12  4  s32 origin y         |y| <= 20038300 (about 85 degrees)
//   16  4  s32 west             the extents, absolute, same bounds; west above
//   20  4  s32 south            east spans the date line; south < north
//   24  4  s32 east
//   28  4  s32 north
//   32  4  u32 N, tiles         1 to 65535
//   36     N tile records of 32 bytes:
//      0  4  s32 west            relative to the origin, |v| <= 2^22
//      4  4  s32 south           (a vertex x 256 must fit 32 bits);
//      8  4  s32 east            west < east, south < north
//      12 4  s32 north
//      16 16 the tile file's name in the data path: 1 to 15 characters of
//            A-Z a-z 0-9 '.' '_' '-', NUL-padded (no '.' first)
//
// Texture link file ("<NAME>.D2T"), 12 + 40 x M bytes exactly:
//   0   4  "TVDL"
//   4   4  u32 version, 1
//   8   4  u32 M, links         0 to 65535
//   12     M link records of 40 bytes:
//      0  4  u32 tile            index into the dataset's tile table
//      4  4  u32 type            1 (secondary) or 2 (primary); one link of a
//                                type per tile, the first one counts
//      8  4  u32 photo side      256 or 512 pixels
//      12 28 the photo's name: 1 to 27 characters of A-Z a-z 0-9 '_' '-',
//            NUL-padded (the photo is "<name>.tpg" in "TopDown/" beside the
//            tiles' folder)
//
// Tile file (in the data path), 12 + 262144 x (maps present) bytes exactly:
//   0   4  "TVDT"
//   4   4  u32 version, 1
//   8   4  u32 maps present: bit 0 the height map, bit 1 the shade map (at
//          least one)
//   12     the height map, then the shade map, each present one 512 x 512
//          bytes, rows north first
#pragma once

#include <cstddef>

#include "vendorkit/dam_lib.h"

namespace dam_format {

inline constexpr size_t DATASET_HEADER_BYTES = 36;
inline constexpr size_t TILE_RECORD_BYTES = 32;
inline constexpr size_t LINK_HEADER_BYTES = 12;
inline constexpr size_t LINK_RECORD_BYTES = 40;
inline constexpr size_t TILE_HEADER_BYTES = 12;
inline constexpr U32 MAX_TILES = 65535;
inline constexpr U32 MAX_LINKS = 65535;
inline constexpr S32 MAX_ABS = 20038300;
inline constexpr S32 MAX_REL = 1 << 22;
inline constexpr size_t TILE_NAME_BYTES = 16;
inline constexpr size_t PHOTO_NAME_BYTES = 28;
inline constexpr U32 MAP_HEIGHT_BIT = 1u << 0;
inline constexpr U32 MAP_SHADE_BIT = 1u << 1;

struct DATASET_HEADER {
  S32 s32OriginX, s32OriginY;
  S32 s32West, s32South, s32East, s32North;
  U32 u32Tiles;
};

struct TILE_RECORD {
  S32 s32West, s32South, s32East, s32North;
  char cFile[TILE_NAME_BYTES];  // terminated
};

struct LINK_RECORD {
  U32 u32Tile;
  U32 u32Type;
  U32 u32Size;
  char cName[PHOTO_NAME_BYTES];  // terminated
};

// The dataset header of the first DATASET_HEADER_BYTES of a file of
// u64FileBytes bytes (the size must match the tile count).
ERRORCODE parseDatasetHeader(const U8* p, size_t n, U64 u64FileBytes, DATASET_HEADER* pHeader);
// One tile record of TILE_RECORD_BYTES.
ERRORCODE parseTileRecord(const U8* p, TILE_RECORD* pTile);
// The link file's header: its link count, for a file of u64FileBytes bytes.
ERRORCODE parseLinkHeader(const U8* p, size_t n, U64 u64FileBytes, U32* pu32Links);
// One link record of LINK_RECORD_BYTES, for a dataset of u32Tiles tiles.
ERRORCODE parseLinkRecord(const U8* p, U32 u32Tiles, LINK_RECORD* pLink);
// A tile file's header: which maps it carries, for a file of u64FileBytes.
ERRORCODE parseTileHeader(const U8* p, size_t n, U64 u64FileBytes, U32* pu32Maps);

}  // namespace dam_format
