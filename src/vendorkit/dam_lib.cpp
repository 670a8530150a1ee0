// The terrain dataset library over our dataset, link and tile files
// (dam_format.h). The tile and link tables live in the caller's library
// buffer, loaded maps in slots of the caller's block cache.
#include "vendorkit/dam_lib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/l_utils.h"
#include "vendorkit/dam_format.h"

namespace {

using dam_format::LINK_RECORD;
using dam_format::TILE_RECORD;

// Serves one open terrain dataset at a time from a single static state: finding tiles in a
// rectangle, loading their height and shade maps and looking up their photo links. InitDamLib
// divides the caller's memory into tile table, link table and cache slots; OpenDataset then fills
// the tile table, and links and tiles can be loaded only after that. LoadTile brings maps into a
// slot and ReadTexture copies them out. Opening or closing a dataset drops the links and loaded
// tiles, because both refer to tiles by index. The camera setters merely store values for reading
// back.
constexpr double kWorld = 40076600.0;
constexpr U32 kSlotBytes = 2 * DAM_MAP_BYTES;  // height map, then shade map
// Size of the fixed slot table; cache memory beyond 64 slots goes unused.
constexpr U32 kMaxSlots = 64;

// Describes the cache block with the same index. The default value means a free slot.
struct DAM_SLOT {
  bool used = false;
  U32 tile = 0;
  U32 maps = 0;
};

// The default value is the stopped state. The tables and the cache point into the caller's memory,
// which is not owned here and must stay valid until shutdown or the next start.
struct DAM_STATE {
  bool started = false;
  TILE_RECORD* tiles = nullptr;
  U32 maxTiles = 0;
  LINK_RECORD* links = nullptr;
  U32 maxLinks = 0;
  U8* cache = nullptr;
  // Slots backed by cache memory; entries from this index on stay free.
  U32 slotCount = 0;
  std::array<DAM_SLOT, kMaxSlots> slots{};
  bool datasetOpen = false;
  dam_format::DATASET_HEADER header{};
  bool linksOpen = false;
  U32 linkCount = 0;
  // Put directly in front of a tile's file name, so a folder must end in its slash.
  char dataPath[DAM_MAX_PATH] = {};
  dam_lib::CAMERA camera{};
};

DAM_STATE s_dam;

struct DAM_FILE_CLOSER {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using DAM_FILE = std::unique_ptr<FILE, DAM_FILE_CLOSER>;

// Opens a file and measures it; null when it does not open or seek.
DAM_FILE dam_open(const char* name, U64* bytes) {
  DAM_FILE f(std::fopen(name, "rb"));
  if (!f) return f;
  // Seeking to the end gives the size; going back to the start lets the first read begin at the
  // header.
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return nullptr;
  const long end = std::ftell(f.get());
  if (end < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return nullptr;
  *bytes = static_cast<U64>(end);
  return f;
}

bool dam_read(FILE* f, void* to, size_t n) { return std::fread(to, 1, n, f) == n; }

// The value into [0, kWorld).
double dam_wrap_positive(double v) {
  // fmod keeps the sign of v, so a negative remainder needs one more turn: -76600 becomes
  // 40000000.
  double r = std::fmod(v, kWorld);
  if (r < 0) r += kWorld;
  return r;
}

// x intervals on the circle of the world: [west, west + length].
struct DAM_SPAN {
  double west;
  double length;
};

// An east below west means the interval crosses the date line: from 20000000 to -20000000 the
// length is 76600. A difference of a whole world or more becomes the full circle, since wrapping
// it would leave too short a span.
DAM_SPAN dam_span(double west, double east) {
  if (east - west >= kWorld) return {west, kWorld};
  const double length = east >= west ? east - west : dam_wrap_positive(east - west);
  return {west, length};
}

bool dam_spans_touch(DAM_SPAN a, DAM_SPAN b) {
  if (a.length >= kWorld || b.length >= kWorld) return true;
  // Two arcs meet when the west end of one lies within the other, so both directions are tested.
  // Ends are inclusive, and arcs that share just an edge count as touching.
  return dam_wrap_positive(b.west - a.west) <= a.length || dam_wrap_positive(a.west - b.west) <= b.length;
}

// A tile occupies at most one slot, because LoadTile looks here before taking a free one.
DAM_SLOT* dam_slot_of(U32 tile) {
  for (U32 i = 0; i < s_dam.slotCount; ++i) {
    if (s_dam.slots[i].used && s_dam.slots[i].tile == tile) return &s_dam.slots[i];
  }
  return nullptr;
}

// The slot must be an element of the state's own array, as its index gives the offset: slot 3
// starts at 3 x 524288 = 1572864.
U8* dam_slot_data(const DAM_SLOT* slot) {
  return s_dam.cache + static_cast<size_t>(slot - s_dam.slots.data()) * kSlotBytes;
}

// Frees the slots without clearing the cache bytes, which the next load overwrites.
void dam_release_all() {
  for (DAM_SLOT& slot : s_dam.slots) slot = DAM_SLOT{};
}

bool dam_map_type_ok(U32 type) { return type == DAM_TEXTURE_HEIGHT || type == DAM_TEXTURE_SHADE; }
// Takes any type other than height as shade, so callers check the type first.
U32 dam_map_bit(U32 type) {
  return type == DAM_TEXTURE_HEIGHT ? dam_format::MAP_HEIGHT_BIT : dam_format::MAP_SHADE_BIT;
}

// The loaded slot carrying the map, or the refusal.
ERRORCODE dam_loaded_map(U32 tile, U32 type, const DAM_SLOT** out) {
  if (!s_dam.started || !dam_map_type_ok(type)) return VENDOR_ERR_ARGUMENT;
  const DAM_SLOT* slot = dam_slot_of(tile);
  // A tile that is not loaded is an argument error, while a loaded tile lacking this map gives not
  // found.
  if (slot == nullptr) return VENDOR_ERR_ARGUMENT;
  if ((slot->maps & dam_map_bit(type)) == 0) return VENDOR_ERR_NOT_FOUND;
  *out = slot;
  return VENDOR_OK;
}

U8* dam_align(U8* p, size_t alignment) {
  // Rounds up to the next multiple: address 1001 with alignment 4 becomes 1004.
  const auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<U8*>((v + alignment - 1) / alignment * alignment);
}

}  // namespace

ERRORCODE InitDamLib(void* pBuffer, U32 u32BufferSize, U32 u32MaxTiles, U32 u32MaxLinks, void* pBlockCache,
                     U32 u32BlockCacheSize) {
  // Stopping first means that a refused start leaves the library stopped, not running on the
  // earlier buffers.
  ShutDownDamLib();
  if (pBuffer == nullptr || pBlockCache == nullptr || u32MaxTiles == 0 || u32MaxLinks == 0) return VENDOR_ERR_ARGUMENT;
  U8* const base = static_cast<U8*>(pBuffer);
  U8* const tiles = dam_align(base, alignof(TILE_RECORD));
  U8* const links = dam_align(tiles + U64{u32MaxTiles} * sizeof(TILE_RECORD), alignof(LINK_RECORD));
  // Counted from the unaligned start, so padding is included, and in 64 bits, so large maxima
  // cannot wrap the sum.
  const U64 needed = static_cast<U64>(links - base) + U64{u32MaxLinks} * sizeof(LINK_RECORD);
  if (needed > u32BufferSize || u32BlockCacheSize < kSlotBytes) {
    log_me("dataset library: %u bytes of buffer or %u of block cache are too few", static_cast<unsigned>(u32BufferSize),
           static_cast<unsigned>(u32BlockCacheSize));
    return VENDOR_ERR_OVERFLOW;
  }
  s_dam.tiles = reinterpret_cast<TILE_RECORD*>(tiles);
  s_dam.maxTiles = u32MaxTiles;
  s_dam.links = reinterpret_cast<LINK_RECORD*>(links);
  s_dam.maxLinks = u32MaxLinks;
  s_dam.cache = static_cast<U8*>(pBlockCache);
  // Rounds down to whole slots: 1200000 bytes give 2.
  s_dam.slotCount = std::min<U32>(u32BlockCacheSize / kSlotBytes, kMaxSlots);
  s_dam.started = true;
  return VENDOR_OK;
}

// Forgets the caller's buffers without freeing them, and resets the data path and camera too. It
// may be called before any start.
void ShutDownDamLib(void) { s_dam = DAM_STATE{}; }

// Needs no started library and leaves an open dataset alone. The extents are absolute, and west
// may exceed east across the date line.
ERRORCODE ReadDatasetExtents(const char* psFileName, DAM_RECT* pRect) {
  if (psFileName == nullptr || pRect == nullptr) return VENDOR_ERR_ARGUMENT;
  U64 bytes = 0;
  const DAM_FILE f = dam_open(psFileName, &bytes);
  if (!f) return VENDOR_ERR_NOT_FOUND;
  U8 head[dam_format::DATASET_HEADER_BYTES];
  dam_format::DATASET_HEADER h{};
  if (!dam_read(f.get(), head, sizeof head) ||
      dam_format::parseDatasetHeader(head, sizeof head, bytes, &h) != VENDOR_OK) {
    log_me("dataset library: %s is not a dataset", psFileName);
    return VENDOR_ERR_FORMAT;
  }
  *pRect = DAM_RECT{static_cast<double>(h.s32West), static_cast<double>(h.s32South), static_cast<double>(h.s32East),
                    static_cast<double>(h.s32North)};
  return VENDOR_OK;
}

ERRORCODE OpenDataset(const char* psFileName) {
  // The earlier dataset is closed even if the new one then fails to open.
  CloseDataset();
  if (!s_dam.started || psFileName == nullptr) return VENDOR_ERR_ARGUMENT;
  const char* const slash = std::strrchr(psFileName, '/');
  // Length of the folder with its slash: "data/x.DDS" gives 5. Without a slash it is 0, and the
  // data path becomes empty.
  const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - psFileName) + 1;
  if (folder >= DAM_MAX_PATH) return VENDOR_ERR_ARGUMENT;
  U64 bytes = 0;
  const DAM_FILE f = dam_open(psFileName, &bytes);
  if (!f) return VENDOR_ERR_NOT_FOUND;
  U8 head[dam_format::DATASET_HEADER_BYTES];
  dam_format::DATASET_HEADER h{};
  if (!dam_read(f.get(), head, sizeof head) ||
      dam_format::parseDatasetHeader(head, sizeof head, bytes, &h) != VENDOR_OK) {
    log_me("dataset library: %s is not a dataset", psFileName);
    return VENDOR_ERR_FORMAT;
  }
  // Checked before the loop, which writes straight into the caller's table.
  if (h.u32Tiles > s_dam.maxTiles) {
    log_me("dataset library: %s has %u tiles, room for %u", psFileName, static_cast<unsigned>(h.u32Tiles),
           static_cast<unsigned>(s_dam.maxTiles));
    return VENDOR_ERR_OVERFLOW;
  }
  // Records are read in sequence right after the header. A broken one leaves earlier entries
  // overwritten, but the dataset is not yet marked open, so they are not used.
  for (U32 i = 0; i < h.u32Tiles; ++i) {
    U8 record[dam_format::TILE_RECORD_BYTES];
    if (!dam_read(f.get(), record, sizeof record) ||
        dam_format::parseTileRecord(record, &s_dam.tiles[i]) != VENDOR_OK) {
      log_me("dataset library: %s: tile record %u is broken", psFileName, static_cast<unsigned>(i));
      return VENDOR_ERR_FORMAT;
    }
  }
  s_dam.header = h;
  s_dam.datasetOpen = true;
  std::memcpy(s_dam.dataPath, psFileName, folder);
  s_dam.dataPath[folder] = '\0';
  return VENDOR_OK;
}

void CloseDataset(void) {
  // Links go before the dataset, whose tile indexes they hold. The tile table keeps its bytes; the
  // open flag is what hides them.
  CloseTextureLinkFile();
  dam_release_all();
  s_dam.datasetOpen = false;
  s_dam.header = {};
  s_dam.dataPath[0] = '\0';
}

ERRORCODE OpenTextureLinkFile(const char* psFileName) {
  CloseTextureLinkFile();
  // A dataset must be open, as its tile count limits the index in each link record.
  if (!s_dam.started || !s_dam.datasetOpen || psFileName == nullptr) return VENDOR_ERR_ARGUMENT;
  U64 bytes = 0;
  const DAM_FILE f = dam_open(psFileName, &bytes);
  if (!f) return VENDOR_ERR_NOT_FOUND;
  U8 head[dam_format::LINK_HEADER_BYTES];
  U32 links = 0;
  if (!dam_read(f.get(), head, sizeof head) ||
      dam_format::parseLinkHeader(head, sizeof head, bytes, &links) != VENDOR_OK) {
    log_me("dataset library: %s is not a texture link file", psFileName);
    return VENDOR_ERR_FORMAT;
  }
  if (links > s_dam.maxLinks) {
    log_me("dataset library: %s has %u links, room for %u", psFileName, static_cast<unsigned>(links),
           static_cast<unsigned>(s_dam.maxLinks));
    return VENDOR_ERR_OVERFLOW;
  }
  for (U32 i = 0; i < links; ++i) {
    U8 record[dam_format::LINK_RECORD_BYTES];
    if (!dam_read(f.get(), record, sizeof record) ||
        dam_format::parseLinkRecord(record, s_dam.header.u32Tiles, &s_dam.links[i]) != VENDOR_OK) {
      log_me("dataset library: %s: link record %u is broken", psFileName, static_cast<unsigned>(i));
      return VENDOR_ERR_FORMAT;
    }
  }
  // Set only after every record has passed, so a broken file leaves no links visible.
  s_dam.linkCount = links;
  s_dam.linksOpen = true;
  return VENDOR_OK;
}

void CloseTextureLinkFile(void) {
  s_dam.linksOpen = false;
  s_dam.linkCount = 0;
}

ERRORCODE GetDatasetOrigin(double* pdX, double* pdY) {
  if (!s_dam.datasetOpen || pdX == nullptr || pdY == nullptr) return VENDOR_ERR_ARGUMENT;
  *pdX = s_dam.header.s32OriginX;
  *pdY = s_dam.header.s32OriginY;
  return VENDOR_OK;
}

// Points at the library's own buffer, so its text changes when the path is set or a dataset is
// opened or closed.
const char* GetDataPath(void) { return s_dam.dataPath; }

// Replaces the folder taken from the dataset's name. Call it after OpenDataset, which sets the
// path anew.
ERRORCODE SetDataPath(const char* psPath) {
  if (!s_dam.started || psPath == nullptr) return VENDOR_ERR_ARGUMENT;
  const size_t len = std::strlen(psPath);
  if (len >= DAM_MAX_PATH) return VENDOR_ERR_ARGUMENT;
  // memmove allows for a psPath that points into the same buffer, as the result of GetDataPath
  // does. The extra byte carries the terminator.
  std::memmove(s_dam.dataPath, psPath, len + 1);
  return VENDOR_OK;
}

// Writes matching indexes in ascending order and returns their count. It stops silently at
// nMaxTiles, so a full array may mean that more tiles match; 0 also stands for unusable arguments.
S32 GetTilesInRect(const DAM_RECT* pRect, S32 nMode, U32* pu32Tiles, S32 nMaxTiles) {
  if (!s_dam.datasetOpen || pRect == nullptr || pu32Tiles == nullptr || nMaxTiles <= 0) return 0;
  if (nMode != DAM_RECT_ABSOLUTE && nMode != DAM_RECT_RELATIVE_TO_ORIGIN) return 0;
  const DAM_RECT r = *pRect;
  // Comparisons with NaN are false, so a NaN south or north would otherwise exclude no tile.
  if (!std::isfinite(r.dWest) || !std::isfinite(r.dEast) || !std::isfinite(r.dSouth) || !std::isfinite(r.dNorth)) {
    return 0;
  }
  const DAM_SPAN want = dam_span(r.dWest, r.dEast);
  // Tile records are relative to the origin, so an absolute rectangle needs the origin added to
  // them; a relative one compares directly.
  const double dx = nMode == DAM_RECT_ABSOLUTE ? s_dam.header.s32OriginX : 0.0;
  const double dy = nMode == DAM_RECT_ABSOLUTE ? s_dam.header.s32OriginY : 0.0;
  S32 count = 0;
  for (U32 i = 0; i < s_dam.header.u32Tiles && count < nMaxTiles; ++i) {
    const TILE_RECORD& t = s_dam.tiles[i];
    // North and south do not wrap, so a plain overlap test is enough; a shared edge counts.
    if (t.s32South + dy > r.dNorth || t.s32North + dy < r.dSouth) continue;
    // The west end may lie beyond the world's edge, as with origin 20000000 and offset 100000,
    // because the touch test wraps the differences. The length needs no wrapping, since the parser
    // ensures west < east.
    const DAM_SPAN tile{t.s32West + dx, static_cast<double>(t.s32East) - t.s32West};
    if (!dam_spans_touch(want, tile)) continue;
    pu32Tiles[count++] = i;
  }
  return count;
}

// Gives the extents relative to the dataset's origin, unlike ReadDatasetExtents; add
// GetDatasetOrigin's values to make them absolute.
ERRORCODE GetTileExtents(U32 u32Tile, DAM_RECT* pExtents) {
  if (!s_dam.datasetOpen || pExtents == nullptr) return VENDOR_ERR_ARGUMENT;
  if (u32Tile >= s_dam.header.u32Tiles) return VENDOR_ERR_NOT_FOUND;
  const TILE_RECORD& t = s_dam.tiles[u32Tile];
  *pExtents = DAM_RECT{static_cast<double>(t.s32West), static_cast<double>(t.s32South), static_cast<double>(t.s32East),
                       static_cast<double>(t.s32North)};
  return VENDOR_OK;
}

ERRORCODE LoadTile(U32 u32Tile) {
  if (!s_dam.datasetOpen) return VENDOR_ERR_ARGUMENT;
  if (u32Tile >= s_dam.header.u32Tiles) return VENDOR_ERR_NOT_FOUND;
  // Loading again succeeds without reading the file. There is no count of loads, so a single
  // ReleaseTile frees the tile.
  if (dam_slot_of(u32Tile) != nullptr) return VENDOR_OK;
  DAM_SLOT* slot = nullptr;
  for (U32 i = 0; i < s_dam.slotCount && slot == nullptr; ++i) {
    if (!s_dam.slots[i].used) slot = &s_dam.slots[i];
  }
  // No tile is evicted to make room; the caller has to release one first.
  if (slot == nullptr) return VENDOR_ERR_OVERFLOW;
  // Holds the longest path, the longest tile name and one terminator.
  char path[DAM_MAX_PATH + dam_format::TILE_NAME_BYTES];
  std::snprintf(path, sizeof path, "%s%s", s_dam.dataPath, s_dam.tiles[u32Tile].cFile);
  U64 bytes = 0;
  const DAM_FILE f = dam_open(path, &bytes);
  if (!f) return VENDOR_ERR_NOT_FOUND;
  U8 head[dam_format::TILE_HEADER_BYTES];
  U32 maps = 0;
  if (!dam_read(f.get(), head, sizeof head) ||
      dam_format::parseTileHeader(head, sizeof head, bytes, &maps) != VENDOR_OK) {
    log_me("dataset library: %s is not a tile", path);
    return VENDOR_ERR_FORMAT;
  }
  U8* const data = dam_slot_data(slot);
  for (const U32 type : {DAM_TEXTURE_HEIGHT, DAM_TEXTURE_SHADE}) {
    if ((maps & dam_map_bit(type)) == 0) continue;
    // Shade keeps its place in the second half even when the tile has no height map. The first
    // half then holds stale bytes, which the slot's map bits keep from being read.
    U8* const to = data + (type == DAM_TEXTURE_HEIGHT ? 0 : DAM_MAP_BYTES);
    // The slot is marked used only after the last map, so a failed read leaves it free.
    if (!dam_read(f.get(), to, DAM_MAP_BYTES)) {
      log_me("dataset library: %s: a map is cut short", path);
      return VENDOR_ERR_FORMAT;
    }
  }
  *slot = DAM_SLOT{true, u32Tile, maps};
  return VENDOR_OK;
}

// Makes the slot available to the next LoadTile; a tile that is not loaded is ignored.
void ReleaseTile(U32 u32Tile) {
  DAM_SLOT* const slot = dam_slot_of(u32Tile);
  if (slot != nullptr) *slot = DAM_SLOT{};
}

ERRORCODE GetTextureInfo(U32 u32Tile, U32 u32Type, DAM_TEXTURE_INFO* pInfo) {
  if (pInfo == nullptr) return VENDOR_ERR_ARGUMENT;
  const DAM_SLOT* slot = nullptr;
  const ERRORCODE code = dam_loaded_map(u32Tile, u32Type, &slot);
  if (code != VENDOR_OK) return code;
  *pInfo = DAM_TEXTURE_INFO{DAM_MAP_SIDE, DAM_MAP_SIDE, DAM_MAP_BYTES};
  return VENDOR_OK;
}

// Copies the map out, so the result stays valid after the tile is released. A larger destination
// is accepted, and its remaining bytes are untouched.
ERRORCODE ReadTexture(U32 u32Tile, U32 u32Type, void* pDest, U32 u32DestSize) {
  if (pDest == nullptr || u32DestSize < DAM_MAP_BYTES) return VENDOR_ERR_ARGUMENT;
  const DAM_SLOT* slot = nullptr;
  const ERRORCODE code = dam_loaded_map(u32Tile, u32Type, &slot);
  if (code != VENDOR_OK) return code;
  const U8* const data = dam_slot_data(slot) + (u32Type == DAM_TEXTURE_HEIGHT ? 0 : DAM_MAP_BYTES);
  std::memcpy(pDest, data, DAM_MAP_BYTES);
  return VENDOR_OK;
}

ERRORCODE GetTextureLink(U32 u32Tile, U32 u32Type, DAM_TEXTURE_LINK* pLink) {
  if (pLink == nullptr || (u32Type != DAM_LINK_PRIMARY && u32Type != DAM_LINK_SECONDARY)) return VENDOR_ERR_ARGUMENT;
  if (!s_dam.linksOpen) return VENDOR_ERR_NOT_FOUND;
  // Searches in file order, so the first of several links with the same tile and type is the one
  // returned.
  for (U32 i = 0; i < s_dam.linkCount; ++i) {
    const LINK_RECORD& l = s_dam.links[i];
    if (l.u32Tile != u32Tile || l.u32Type != u32Type) continue;
    static_assert(sizeof pLink->cName >= sizeof l.cName);
    // Clears the whole name first, because the caller's field may be longer than the record's.
    std::memset(pLink->cName, 0, sizeof pLink->cName);
    std::memcpy(pLink->cName, l.cName, sizeof l.cName);
    pLink->u32Size = l.u32Size;
    return VENDOR_OK;
  }
  return VENDOR_ERR_NOT_FOUND;
}

// Just counts the calls. Like the setters below, it does nothing while the library is stopped.
void BeginNewRefinement(void) {
  if (s_dam.started) ++s_dam.camera.u32Refinements;
}

void SetVerticalExageration(U32 u32Exaggeration) {
  if (s_dam.started) s_dam.camera.u32VerticalExaggeration = u32Exaggeration;
}

void SetScreenError(double dPixels) {
  if (s_dam.started) s_dam.camera.dScreenError = dPixels;
}

void SetFieldOfViewParams(double dHorizontalDegrees, double dVerticalDegrees, S32 nScreenWidth) {
  if (!s_dam.started) return;
  s_dam.camera.dFovHorizontal = dHorizontalDegrees;
  s_dam.camera.dFovVertical = dVerticalDegrees;
  s_dam.camera.nScreenWidth = nScreenWidth;
}

// Stores the position as given, with no check against the dataset's extents or origin.
void SetCameraPos(double dX, double dY, double dZ) {
  if (!s_dam.started) return;
  s_dam.camera.dPosX = dX;
  s_dam.camera.dPosY = dY;
  s_dam.camera.dPosZ = dZ;
}

void SetCameraViewDirection(double dX, double dY, double dZ) {
  if (!s_dam.started) return;
  s_dam.camera.dDirX = dX;
  s_dam.camera.dDirY = dY;
  s_dam.camera.dDirZ = dZ;
}

namespace dam_lib {

// Returns a copy, so later setter calls do not change it.
CAMERA camera() { return s_dam.camera; }

U32 loaded_tiles() {
  U32 n = 0;
  // Covers the whole slot array; entries without cache memory are free and add nothing.
  for (const DAM_SLOT& slot : s_dam.slots) n += slot.used ? 1u : 0u;
  return n;
}

}  // namespace dam_lib
