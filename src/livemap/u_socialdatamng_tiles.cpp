// Shared-tile files: the tile range of a load box, reading and deciphering
// a tile into the load buffer, tile corners and the quadkey lookup.
//
// A tile's payload is enciphered with AES-256 in CBC mode (no padding: a
// whole number of 16-byte blocks) under the unit's own key and initial
// value below; the writers of tile files (tools/socialtiles) use the same two
// constants.
#include <dirent.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "livemap/u_socialdatamng.h"
#include "livemap/u_socialdatamng_internal.h"
#include "runtime/path_map.h"
#include "runtime/u_aes.h"

// Turns a latitude/longitude box into points appended to the caller's arrays, one tile per call.
// Enumerating stores the tile range, the box and a tile counter in SocialDataMng; each load call
// takes the counter's tile, deciphers its file chunk by chunk in a shared buffer and keeps the
// points that pass the box and depth tests. The key schedule must be set up before a tile is read.
// Buffers, chaining value and counter are shared, so two loads must not overlap. The inventory
// lookup stands apart: a binary search whose comparison reads this per-thread mask.
thread_local U32 nSocialQKeyMask = 0xFFFFFFFFu;

namespace {

// The 256-bit key and the initial chaining value of every tile file: the
// ASCII texts "Torvex shared-tile depth key v20" and "Torvex tile IV20".
constexpr U8 kTileKey[32] = {'T', 'o', 'r', 'v', 'e', 'x', ' ', 's', 'h', 'a', 'r', 'e', 'd', '-', 't', 'i',
                             'l', 'e', ' ', 'd', 'e', 'p', 't', 'h', ' ', 'k', 'e', 'y', ' ', 'v', '2', '0'};
constexpr U8 kTileIV[16] = {'T', 'o', 'r', 'v', 'e', 'x', ' ', 't', 'i', 'l', 'e', ' ', 'I', 'V', '2', '0'};

U32 s_au32SocialDataDecryptRkey[U_AES_MAX_RK_WORDS];
int s_nRounds = 0;

constexpr int kHeadRecords = 4;  // the 24-byte head of the first chunk
constexpr int kRecordSize = 6;
constexpr int kBlockSize = 16;

// trunc() to a tile number; a box at or beyond the poles (infinite or
// undefined Mercator values) stays a finite number, far outside the tiling.
S32 tile_number(double value) {
  if (std::isnan(value)) return 0;
  // The limits also keep later extents within 32 bits: 1000000000 + 1 - (-1000000000) is
  // 2000000001, still below 2147483647.
  if (value > 1e9) return 1000000000;
  if (value < -1e9) return -1000000000;
  return static_cast<S32>(value);
}

// Where the bytes of a tile come from: an open file or a block in memory.
struct TileSource {
  std::FILE* fp = nullptr;
  const U8* data = nullptr;
  size_t size = 0;
  size_t at = 0;

  // Returns fewer than n bytes at the end of the data and 0 once it is used up, the same for both
  // sources, so read_tile needs one loop for either.
  size_t read(U8* out, size_t n) {
    if (fp != nullptr) return std::fread(out, 1, n, fp);
    const size_t got = size - at < n ? size - at : n;
    if (got > 0) std::memcpy(out, data + at, got);
    at += got;
    return got;
  }
};

// The four arrays run in parallel and belong to the caller. *ps32Index is the next free slot on
// entry and on return; s32Size is the capacity counted from slot 0, not from that index.
struct AddBuffer {
  double* pdLat;
  double* pdLong;
  float* pfDpt;
  float* pfBT;
  S32* ps32Index;
  S32 s32Size;
  BOOLEAN bGetSL;
};

// CBC: each deciphered block is XORed with the enciphered block before it. Deciphering is in
// place, so the enciphered bytes go to u8IVBufferB first and become the next block's chaining
// value. u8IVBufferA carries over from chunk to chunk; bytes after the last whole block stay as
// read.
void decipher_chunk(SocialDataMng_Struct& s, size_t n) {
  for (size_t b = 0; b + kBlockSize <= n; b += kBlockSize) {
    U8* block = s.u8DecryptBuffer + b;
    std::memcpy(s.u8IVBufferB, block, kBlockSize);
    U_AES_vDecrypt(s_au32SocialDataDecryptRkey, s_nRounds, block, block);
    for (int k = 0; k < kBlockSize; ++k) block[k] ^= s.u8IVBufferA[k];
    std::memcpy(s.u8IVBufferA, s.u8IVBufferB, kBlockSize);
  }
}

// Reads one tile (version, header, payload) as tile (x, y) and appends its
// points; returns the number taken. The caller opens and closes the file.
S32 read_tile(TileSource& src, S32 x, S32 y, AddBuffer& out) {
  SocialDataMng_Struct& s = SocialDataMng;
  U8 word[4];
  if (src.read(word, 4) < 4) {
    SDM_LOG("file opened, got no data");
    return 0;
  }
  SDM_LOG("...read version");
  if (static_cast<S32>(cl_le32(word)) != SOCIALDATAMNG_TILE_VERSION) return 0;
  SDM_LOG("...version 20 ok");
  S32 header = 0;
  if (src.read(word, 4) == 4) header = static_cast<S32>(cl_le32(word));
  double north = 0.0;
  double west = 0.0;
  double south = 0.0;
  double east = 0.0;
  // Tile rows count southwards, so corner (x, y) is north-west and (x + 1, y + 1) south-east.
  // Dividing by 65535 lets the 16-bit offsets 0 and 65535 hit both edges exactly.
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, SOCIALDATAMNG_TILE_ZOOM, x, y);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, SOCIALDATAMNG_TILE_ZOOM, static_cast<double>(x) + 1.0,
                             static_cast<double>(y) + 1.0);
  const double latStep = (north - south) * (1.0 / 65535.0);
  const double lonStep = (east - west) * (1.0 / 65535.0);
  SDM_LOG("...read header( %d)", static_cast<int>(header));

  // The chain restarts for each tile; a value left from the previous tile would garble the first
  // block, which is part of the head.
  std::memcpy(s.u8IVBufferA, kTileIV, sizeof kTileIV);
  size_t n = src.read(s.u8DecryptBuffer, SOCIALDATAMNG_CHUNK_SIZE);
  bool first = true;
  U32 toCome = 0;
  float scale = 0.0f;
  S32 i = *out.ps32Index;
  S32 taken = 0;
  S32 chunks = 0;
  float d = 0.0f;
  double lat = 0.0;
  double lon = 0.0;
  while (n > 0) {
    ++chunks;
    if (first) {
      SDM_LOG("...aes blocks: %d, rounds: %d, %d, %d", static_cast<int>(n / kBlockSize), s_nRounds,
              s.u8IVBufferA[0], s.u8IVBufferA[1]);
    }
    decipher_chunk(s, n);
    // Each chunk is parsed from its own start and a remainder is dropped, so the chunk size has to
    // be a multiple of both 16 and 6 (48, say) for no block or record to straddle two chunks.
    S32 records = static_cast<S32>(n / kRecordSize);
    int cursor = 0;
    if (first) {
      // The head of a short first chunk was not read: it counts as zeros.
      if (n < 24) std::memset(s.u8DecryptBuffer + n, 0, 24 - n);
      toCome = cl_le32(s.u8DecryptBuffer + 16);
      scale = std::bit_cast<float>(cl_le32(s.u8DecryptBuffer + 20));
      SDM_LOG("...read sub header( %d, %d) +scale (%f)", static_cast<int>(header), static_cast<int>(toCome),
              static_cast<double>(scale));
      SDM_LOG("...buf first 4B: %d, %d, %d, %d", s.u8DecryptBuffer[0], s.u8DecryptBuffer[1], s.u8DecryptBuffer[2],
              s.u8DecryptBuffer[3]);
      // The head takes the room of four records: a first chunk of 96 bytes has 16 records, of
      // which 12 are points, starting at record 4.
      records = records > kHeadRecords ? records - kHeadRecords : 0;
      cursor = kHeadRecords;
      first = false;
    }
    // Compared unsigned, so a count above 2147483647 does not turn negative: 12 records against
    // 4000000000 still gives 12.
    const S32 t = static_cast<U32>(records) < toCome ? records : static_cast<S32>(toCome);
    toCome -= static_cast<U32>(t);
    for (S32 r = 0; r < t; ++r) {
      // Leaves just this chunk's loop; later chunks are still read and deciphered, but nothing is
      // written past the arrays.
      if (i >= out.s32Size) {
        SDM_LOG("loading social data, buffer ran out of space, addindex = %d\n", static_cast<int>(i));
        break;
      }
      const U8* rec = s.u8DecryptBuffer + (cursor + r) * kRecordSize;
      // Offsets count up from the south-west corner, latitude first, then longitude.
      lat = south + latStep * cl_le16(rec);
      lon = west + lonStep * cl_le16(rec + 2);
      if (lat < s.dLoadLatMin || lat > s.dLoadLatMax || lon < s.dLoadLongMin || lon > s.dLoadLongMax) continue;
      d = scale * static_cast<float>(static_cast<S16>(cl_le16(rec + 4)));
      // The limits are compared in double: a float 0.1 widens to about 0.1000000015 and so counts
      // as deeper than 0.1.
      const double depth = d;
      bool take = false;
      if (out.bGetSL == FALSE) {
        take = depth > 0.1;
      } else if (depth < 0.1 && depth > -1.0) {
        take = true;
        ++s.nSLcnt;
      }
      if (!take) continue;
      out.pdLat[i] = lat;
      out.pdLong[i] = lon;
      out.pfDpt[i] = d;
      // A record holds just latitude, longitude and depth, so there is no value for this array and
      // -1 fills the slot.
      out.pfBT[i] = -1.0f;
      ++i;
      ++taken;
    }
    n = src.read(s.u8DecryptBuffer, SOCIALDATAMNG_CHUNK_SIZE);
  }
  SDM_LOG("...read payload, %d / %d, %d", static_cast<int>(taken), static_cast<int>(toCome), static_cast<int>(chunks));
  SDM_LOG("bbox, %f, %f, %f, %f, %f, %f, %f", static_cast<double>(d), lat, lon, s.dLoadLatMax, s.dLoadLatMin,
          s.dLoadLongMax, s.dLoadLongMin);
  *out.ps32Index = i;
  return taken;
}

// Clearing the pointer makes a second call harmless, so it can run both before an open and after a
// read.
void close_tile_file() {
  if (SocialDataMng.fpLoadTileFile != nullptr) {
    std::fclose(SocialDataMng.fpLoadTileFile);
    SocialDataMng.fpLoadTileFile = nullptr;
  }
}

}  // namespace

// Expands the key into the schedule decipher_chunk uses; until then the round count is 0. The
// functions that read tiles do not call this themselves.
void U_SOCIALDATAMNG_vSetupTileKey() {
  s_nRounds = U_AES_nSetupDecrypt(s_au32SocialDataDecryptRkey, kTileKey, 256);
}

// Tests just that the folder opens, not that it holds tiles. On success it also prepares the key.
BOOLEAN U_SOCIALDATAMNG_bHasMWSocialData() {
  DIR* dir = opendir(path_map::map(SocialDataMng.cBasePath).c_str());
  if (dir == nullptr) {
    SDM_LOG("no social data");
    return FALSE;
  }
  SDM_LOG("has social data");
  closedir(dir);
  U_SOCIALDATAMNG_vSetupTileKey();
  return TRUE;
}

// Inverse of the Mercator count used for tile numbers: (e - 1) / (e + 1) is the sine of the
// latitude. At zoom 15, x = y = 16384 gives 0, 0, and y = 0 gives about 85.05 degrees north.
// Fractions of a tile are allowed.
void U_SOCIALDATAMNG_XY2LatLong(double* dLat, double* dLong, int zoom, double x, double y) {
  const double a = std::ldexp(1.0, 1 - zoom);
  const double e = std::exp(2.0 * M_PI * (1.0 - a * y));
  *dLat = std::asin((e - 1.0) / (e + 1.0)) * 57.29577951308232;
  *dLong = (a * x - 1.0) * 180.0;
}

S32 U_SOCIALDATAMNG_s32EnumerateTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  SocialDataMng_Struct& s = SocialDataMng;
  s.s32TileX_UL = tile_number(16384.0 * (1.0 + dLongMin * 0.005555555555555556));
  // The + 1 makes the right and lower bounds exclusive. Longitudes 0 to 0.01 give 16384 and
  // 16384.91, both tile 16384, so the range 16384 to 16385 is one column.
  s.s32TileX_LR = tile_number(16384.0 * (1.0 + dLongMax * 0.005555555555555556)) + 1;
  // The greatest latitude gives the smallest row, hence the upper bound from dLatMax.
  s.s32TileY_UL = tile_number(16384.0 * (1.0 - socialdatamng::mercator(dLatMax) * 0.15915494309189535));
  s.s32TileY_LR = tile_number(16384.0 * (1.0 - socialdatamng::mercator(dLatMin) * 0.15915494309189535)) + 1;
  s.s32SplitX = s.s32TileX_LR - s.s32TileX_UL;
  s.s32SplitY = s.s32TileY_LR - s.s32TileY_UL;
  // An inverted box covers no tile (two negative extents would multiply to
  // a positive count).
  const S64 tiles = s.s32SplitX > 0 && s.s32SplitY > 0 ? static_cast<S64>(s.s32SplitX) * s.s32SplitY : 0;
  s.s32TilesThisArea = tiles > INT32_MAX ? INT32_MAX : static_cast<S32>(tiles);
  s.s32NextTile = 0;
  SDM_LOG("num social tiles: %d, x=%d-%d, y=%d-%d", static_cast<int>(s.s32TilesThisArea),
          static_cast<int>(s.s32TileX_UL), static_cast<int>(s.s32TileX_LR), static_cast<int>(s.s32TileY_UL),
          static_cast<int>(s.s32TileY_LR));
  // Kept for read_tile, which drops points of the border tiles that lie outside the box.
  s.dLoadLatMin = dLatMin;
  s.dLoadLatMax = dLatMax;
  s.dLoadLongMin = dLongMin;
  s.dLoadLongMax = dLongMax;
  return s.s32TilesThisArea;
}

// TRUE means more tiles remain, not that this one was loaded: the last tile's points arrive with
// FALSE, and a missing file is passed over. Callers judge the yield by *ps32AddIndex.
BOOLEAN U_SOCIALDATAMNG_bLoadNextTileFile(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                          S32* ps32AddIndex, S32 s32AddBufferSize, BOOLEAN bGetSL) {
  SocialDataMng_Struct& s = SocialDataMng;
  if (s.s32NextTile < 0 || s.s32NextTile >= s.s32TilesThisArea || s.s32SplitX <= 0) return FALSE;
  const S32 k = s.s32NextTile;
  // Row by row from the north-west: with 3 columns, tile 5 is column 2, row 1.
  const S32 x = s.s32TileX_UL + k % s.s32SplitX;
  const S32 y = s.s32TileY_UL + k / s.s32SplitX;
  // Tile 16384, 10 becomes "4000000A.mws". No separator is inserted, so cBasePath must end with
  // its own.
  const int len = std::snprintf(s.cLoadTilePath, sizeof s.cLoadTilePath, "%s%04X%04X.mws", s.cBasePath,
                                static_cast<unsigned>(x), static_cast<unsigned>(y));
  if (len < 0 || static_cast<size_t>(len) >= sizeof s.cLoadTilePath) {
    SDM_LOG("tile path too long");
    ++s.s32NextTile;
    return s.s32NextTile < s.s32TilesThisArea ? TRUE : FALSE;
  }
  if (bGetSL != FALSE) {
    SDM_LOG("SL cLoadTilePath %s, %d, %d", s.cLoadTilePath, static_cast<int>(x), static_cast<int>(y));
  } else {
    SDM_LOG("DD cLoadTilePath %s, %d, %d", s.cLoadTilePath, static_cast<int>(x), static_cast<int>(y));
  }
  close_tile_file();
  s.fpLoadTileFile = std::fopen(path_map::map(s.cLoadTilePath).c_str(), "rb");
  if (s.fpLoadTileFile == nullptr) {
    SDM_LOG("file does not exist");
  } else {
    TileSource src;
    src.fp = s.fpLoadTileFile;
    AddBuffer out{pdAddLat, pdAddLong, pfAddDpt, pfAddBT, ps32AddIndex, s32AddBufferSize, bGetSL};
    read_tile(src, x, y, out);
    close_tile_file();
  }
  ++s.s32NextTile;
  return s.s32NextTile < s.s32TilesThisArea ? TRUE : FALSE;
}

// Leaves the tile counter alone, but still filters by the box of the last enumeration and needs
// the key set up. Null data counts as empty and gives 0.
S32 U_SOCIALDATAMNG_s32ReadTileBytes(const U8* pu8Data, size_t size, S32 x, S32 y, double* pdAddLat,
                                     double* pdAddLong, float* pfAddDpt, float* pfAddBT, S32* ps32AddIndex,
                                     S32 s32AddBufferSize, BOOLEAN bGetSL) {
  TileSource src;
  src.data = pu8Data;
  src.size = pu8Data == nullptr ? 0 : size;
  AddBuffer out{pdAddLat, pdAddLong, pfAddDpt, pfAddBT, ps32AddIndex, s32AddBufferSize, bGetSL};
  return read_tile(src, x, y, out);
}

// Masks just the entry, so the key's low bits must already be zero and the table sorted ascending
// as unsigned. With mask 0xFFFFFFFC, key 0x10 matches 0x10 to 0x13. The subtraction is kept to
// values below 0x80000000, where it cannot overflow.
int U_SOCIALDATAMNG_u32CompFun(const void* a, const void* b) {
  const U32 key = *static_cast<const U32*>(a);
  const U32 entry = *static_cast<const U32*>(b);
  if (key == (entry & nSocialQKeyMask)) return 0;
  if (key < 0x80000000u && entry < 0x80000000u) return static_cast<int>(static_cast<S32>(key) - static_cast<S32>(entry));
  return key < entry ? -1 : 1;
}

BOOLEAN U_SOCIALDATAMNG_bInventoryLookUpQK(U32 kx, U32 ky, U32 nShift) {
  const U32 key = nShift >= 32 ? 0 : U_SOCIALDATAMNG_u32QuadKey(kx << nShift, ky << nShift);
  // Each zoom level takes two key bits: a shift of 3 masks 6 bits, so one zoom-12 tile matches any
  // of its 64 zoom-15 tiles. bsearch passes no context to the comparison, so the mask must be set
  // first. Shifts of 32 or more are undefined in C++, hence the zero cases.
  nSocialQKeyMask = 2 * nShift >= 32 ? 0 : 0xFFFFFFFFu << (2 * nShift);
  const U32 entries = SocialDataMng.u32InventoryEntries.load();
  const void* found = std::bsearch(&key, SocialDataMng.u32InventoryQK, entries, sizeof(U32), U_SOCIALDATAMNG_u32CompFun);
  return found != nullptr ? TRUE : FALSE;
}
