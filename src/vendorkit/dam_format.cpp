// The readers of the terrain dataset files (layouts in dam_format.h).
#include "vendorkit/dam_format.h"

#include <cstring>

#include "vendorkit/ch2_read.h"

namespace dam_format {
namespace {

using vendor_kit::s32at;
using vendor_kit::u32at;

// Decodes and checks headers and records of the terrain files from bytes already in memory, doing
// no file access. Each parser builds its result in a local and copies it to the caller only when
// every check has passed, so a refusal leaves the output untouched. Header parsers also compare
// the file's real size with the one its counts imply, while record parsers take no length and rely
// on the caller to supply a whole record.
bool magic_is(const U8* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

// Compares with both bounds instead of negating v, which would overflow for the lowest S32.
bool abs_ok(S32 v) { return v >= -MAX_ABS && v <= MAX_ABS; }
bool rel_ok(S32 v) { return v >= -MAX_REL && v <= MAX_REL; }

// A NUL-padded name of 1 to bytes - 1 characters of the allowed set, copied
// terminated.
bool name_ok(const U8* p, size_t bytes, bool dots, char* out) {
  size_t len = 0;
  while (len < bytes && p[len] != 0) ++len;
  // A length equal to bytes means there is no terminator.
  if (len == 0 || len == bytes) return false;
  for (size_t i = len; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  for (size_t i = 0; i < len; ++i) {
    const U8 c = p[i];
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // With no leading dot and no slash in the set, a name cannot be ".." or lead to another
    // folder.
    const bool dot = dots && c == '.' && i > 0;
    if (!alnum && c != '_' && c != '-' && !dot) return false;
  }
  // At least one zero follows the name, because len is below bytes here.
  std::memcpy(out, p, len);
  std::memset(out + len, 0, bytes - len);
  return true;
}

}  // namespace

ERRORCODE parseDatasetHeader(const U8* p, size_t n, U64 u64FileBytes, DATASET_HEADER* pHeader) {
  if (p == nullptr || pHeader == nullptr) return VENDOR_ERR_ARGUMENT;
  if (n < DATASET_HEADER_BYTES || !magic_is(p, "TVDS") || u32at(p + 4) != 1) return VENDOR_ERR_FORMAT;
  DATASET_HEADER h{s32at(p + 8),  s32at(p + 12), s32at(p + 16), s32at(p + 20),
                   s32at(p + 24), s32at(p + 28), u32at(p + 32)};
  for (const S32 v : {h.s32OriginX, h.s32OriginY, h.s32West, h.s32South, h.s32East, h.s32North}) {
    if (!abs_ok(v)) return VENDOR_ERR_FORMAT;
  }
  // West may exceed east when the extents cross the date line, so just equality is refused.
  if (h.s32South >= h.s32North || h.s32West == h.s32East) return VENDOR_ERR_FORMAT;
  if (h.u32Tiles < 1 || h.u32Tiles > MAX_TILES) return VENDOR_ERR_FORMAT;
  // Two tiles need exactly 36 + 2 x 32 = 100 bytes; a longer file is refused too.
  if (u64FileBytes != DATASET_HEADER_BYTES + U64{h.u32Tiles} * TILE_RECORD_BYTES) return VENDOR_ERR_FORMAT;
  *pHeader = h;
  return VENDOR_OK;
}

ERRORCODE parseTileRecord(const U8* p, TILE_RECORD* pTile) {
  if (p == nullptr || pTile == nullptr) return VENDOR_ERR_ARGUMENT;
  TILE_RECORD t{s32at(p), s32at(p + 4), s32at(p + 8), s32at(p + 12), {}};
  for (const S32 v : {t.s32West, t.s32South, t.s32East, t.s32North}) {
    if (!rel_ok(v)) return VENDOR_ERR_FORMAT;
  }
  // Unlike the dataset's extents, a tile may not have west above east, so its width is positive.
  if (t.s32West >= t.s32East || t.s32South >= t.s32North) return VENDOR_ERR_FORMAT;
  if (!name_ok(p + 16, TILE_NAME_BYTES, true, t.cFile)) return VENDOR_ERR_FORMAT;
  *pTile = t;
  return VENDOR_OK;
}

ERRORCODE parseLinkHeader(const U8* p, size_t n, U64 u64FileBytes, U32* pu32Links) {
  if (p == nullptr || pu32Links == nullptr) return VENDOR_ERR_ARGUMENT;
  if (n < LINK_HEADER_BYTES || !magic_is(p, "TVDL") || u32at(p + 4) != 1) return VENDOR_ERR_FORMAT;
  const U32 links = u32at(p + 8);
  // Zero links is valid and means a file of just the header.
  if (links > MAX_LINKS || u64FileBytes != LINK_HEADER_BYTES + U64{links} * LINK_RECORD_BYTES) {
    return VENDOR_ERR_FORMAT;
  }
  *pu32Links = links;
  return VENDOR_OK;
}

ERRORCODE parseLinkRecord(const U8* p, U32 u32Tiles, LINK_RECORD* pLink) {
  if (p == nullptr || pLink == nullptr) return VENDOR_ERR_ARGUMENT;
  LINK_RECORD l{u32at(p), u32at(p + 4), u32at(p + 8), {}};
  // Ties the link to the dataset it is read for, so the same bytes can fail against a smaller one.
  if (l.u32Tile >= u32Tiles) return VENDOR_ERR_FORMAT;
  if (l.u32Type != DAM_LINK_PRIMARY && l.u32Type != DAM_LINK_SECONDARY) return VENDOR_ERR_FORMAT;
  if (l.u32Size != 256 && l.u32Size != 512) return VENDOR_ERR_FORMAT;
  if (!name_ok(p + 12, PHOTO_NAME_BYTES, false, l.cName)) return VENDOR_ERR_FORMAT;
  *pLink = l;
  return VENDOR_OK;
}

ERRORCODE parseTileHeader(const U8* p, size_t n, U64 u64FileBytes, U32* pu32Maps) {
  if (p == nullptr || pu32Maps == nullptr) return VENDOR_ERR_ARGUMENT;
  if (n < TILE_HEADER_BYTES || !magic_is(p, "TVDT") || u32at(p + 4) != 1) return VENDOR_ERR_FORMAT;
  const U32 maps = u32at(p + 8);
  // Any bit besides the two known ones is refused, so 4 or 5 fails.
  if (maps == 0 || (maps & ~(MAP_HEIGHT_BIT | MAP_SHADE_BIT)) != 0) return VENDOR_ERR_FORMAT;
  const U64 count = (maps & MAP_HEIGHT_BIT ? 1u : 0u) + (maps & MAP_SHADE_BIT ? 1u : 0u);
  if (u64FileBytes != TILE_HEADER_BYTES + count * DAM_MAP_BYTES) return VENDOR_ERR_FORMAT;
  *pu32Maps = maps;
  return VENDOR_OK;
}

}  // namespace dam_format
