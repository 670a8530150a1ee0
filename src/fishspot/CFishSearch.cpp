/*
 * Turns the bytes of a lake package into records, writes the lake summary back to bytes, and
 * builds the mapped paths of the lake's files. Numbers are assembled byte by byte, so neither the
 * host's byte order nor the alignment of the buffer matters. A walk over the cells calls
 * CFS_bNextCell until it answers FALSE; the caller's cursor carries all the state between calls.
 * The summary's reader and writer share fixed offsets and must change together.
 */
#include "fishspot/CFishSearch.h"

#include <cstdio>
#include <cstring>

#include "runtime/int128.h"
#include "runtime/path_map.h"

const char* const pcLakePathOnUnit = "/usr/torvex/cgresult";
const char* const pcLakeTestPathOnUnit = "/usr/torvex/cgtest";
const char* const pcLakeInfoFileName = "lakeinfo.txt";
const char* const pcLakeGridFileName = "grid.txt";
const char* const pcLakeXmlFileName = "fish.xml";
const char* const pcLakeBmpFileName = "preview.bmp";
const char* const pcLakePngFileName = "preview.png";

namespace {

U16 le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 le32(const U8* p) {
  // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
  // 24 would not fit.
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
S32 le32s(const U8* p) { return static_cast<S32>(le32(p)); }

U8 lo(U8 b) { return static_cast<U8>(b & 0x0F); }
U8 hi(U8 b) { return static_cast<U8>(b >> 4); }
U8 two_bits(U8 b, int shift) { return static_cast<U8>((b >> shift) & 0x03); }

// Measures with a first snprintf, then formats into a buffer with one extra byte for the
// terminator, which the resize drops again. A formatting error gives an empty string, not passed
// through the mapping.
std::string format_path(const char* format, const char* a, const char* b, const char* c) {
  const int n = std::snprintf(nullptr, 0, format, a, b, c);
  if (n < 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, a, b, c);
  out.resize(static_cast<std::size_t>(n));
  return path_map::map(out);
}

}  // namespace

std::string CFS_sCellFilePath(const char* pcRoot, const char* pcLakeFolder) {
  // The folder fills two fields: root "/a" and folder "b" give "/a/b/b.dec" before mapping.
  return format_path(CFS_CELL_FILE_FORMAT, pcRoot, pcLakeFolder, pcLakeFolder);
}

std::string CFS_sPackageFilePath(const char* pcLakesFolder, const char* pcLakeFolder) {
  // The format has two fields; the third argument is not read.
  return format_path(CFS_PACKAGE_FILE_FORMAT, pcLakesFolder, pcLakeFolder, "");
}

std::string CFS_sLakeFilePath(const char* pcFolder, const char* pcLakeFolder, const char* pcFileName) {
  return format_path(CFS_LAKE_FILE_FORMAT, pcFolder, pcLakeFolder, pcFileName);
}

BOOLEAN CFS_bReadOutputHeader(const U8* pu8Bytes, std::size_t len, CFishSearch::COutputHeader* pHeader) {
  if (pu8Bytes == nullptr || len < CFS_OUTPUT_HEADER_BYTES) return FALSE;
  pHeader->compress_filesize = le32(pu8Bytes);
  pHeader->uncompress_filesize = le32(pu8Bytes + 4);
  pHeader->width = static_cast<S16>(le16(pu8Bytes + 8));
  pHeader->height = static_cast<S16>(le16(pu8Bytes + 10));
  return TRUE;
}

// Reads 16 bytes without a length check, so the caller must have made it. The low nibble comes
// first: r[4] = 0x3A gives plan 10 and prof 3. Likewise r[13] = 0x1B gives springMorning 3,
// springMidday 2, springAfternoon 1 and summerMorning 0.
CFishSearch::CCfsData CFS_sDecodeCell(const U8* r) {
  CFishSearch::CCfsData d{};
  d.delta = le16(r);
  d.depth = le16(r + 2);
  d.plan = lo(r[4]);
  d.prof = hi(r[4]);
  d.aspect = lo(r[5]);
  d.slope = hi(r[5]);
  d.dropoffDist = lo(r[6]);
  d.shorelineDist = hi(r[6]);
  d.boatrampDist = lo(r[7]);
  d.vegetationDist = hi(r[7]);
  d.shallowDist = lo(r[8]);
  d.deepDist = hi(r[8]);
  d.pointsDist = lo(r[9]);
  d.insidebendsDist = hi(r[9]);
  d.ledgesDist = lo(r[10]);
  d.sharpslopeDist = hi(r[10]);
  d.inletsDist = lo(r[11]);
  d.covesDist = hi(r[11]);
  d.mainlakeDist = lo(r[12]);
  d.region = hi(r[12]);
  d.springMorning = two_bits(r[13], 0);
  d.springMidday = two_bits(r[13], 2);
  d.springAfternoon = two_bits(r[13], 4);
  d.summerMorning = two_bits(r[13], 6);
  d.summerMidday = two_bits(r[14], 0);
  d.summerAfternoon = two_bits(r[14], 2);
  d.autumnMorning = two_bits(r[14], 4);
  d.autumnMidday = two_bits(r[14], 6);
  d.autumnAfternoon = two_bits(r[15], 0);
  return d;
}

U32 CFS_u32SkipDistance(const U8* pu8Record) { return le32(pu8Record + 2); }

BOOLEAN CFS_bNextCell(const U8* pu8File, std::size_t len, CFS_CELL_CURSOR* pCursor, CFishSearch::CCfsData* pCell) {
  if (pu8File == nullptr) return FALSE;
  // The offset is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  if (pCursor->offset > len || len - pCursor->offset < CFS_CELL_RECORD_BYTES) return FALSE;
  const U8* record = pu8File + pCursor->offset;
  U64 distance = le16(record);
  if (distance == CFS_SKIP_DELTA) {
    distance = CFS_u32SkipDistance(record);
    // Cannot wrap, as the check above left at least one whole record.
    if (len - pCursor->offset - CFS_CELL_RECORD_BYTES < CFS_CELL_RECORD_BYTES) {
      pCursor->offset = len;  // a skip record at the end ends the data
      return FALSE;
    }
    pCursor->offset += CFS_CELL_RECORD_BYTES;
    record = pu8File + pCursor->offset;
  }
  *pCell = CFS_sDecodeCell(record);
  // Distances add up from 0: deltas 5 and 3, then a skip of 100000 with its cell, give positions
  // 5, 8 and 100008.
  pCursor->position = (pCursor->bPlaced ? pCursor->position : 0) + distance;
  pCursor->bPlaced = TRUE;
  pCursor->offset += CFS_CELL_RECORD_BYTES;
  return TRUE;
}

BOOLEAN CFS_bReadLakeInfo(const U8* pu8Bytes, std::size_t len, S_SingleLakeInfo* pInfo) {
  if (pu8Bytes == nullptr || len < CFS_LAKE_INFO_BYTES) return FALSE;
  pInfo->s32Width = le32s(pu8Bytes);
  pInfo->s32Height = le32s(pu8Bytes + 4);
  pInfo->s32TotalPoints = le32s(pu8Bytes + 8);
  std::memcpy(pInfo->cLakeName, pu8Bytes + 12, CFS_LAKE_NAME_BYTES);
  pInfo->cLakeName[CFS_LAKE_NAME_BYTES - 1] = '\0';
  pInfo->s32MaxDepth = le32s(pu8Bytes + 140);
  // A record read and written back therefore stores 999 where the file had 0.
  if (pInfo->s32MaxDepth == 0) pInfo->s32MaxDepth = CFS_UNKNOWN_MAX_DEPTH;
  return TRUE;
}

namespace {
void put_le32(U8* p, S32 value) {
  const U32 v = static_cast<U32>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
}  // namespace

void CFS_vWriteLakeInfo(const S_SingleLakeInfo& info, U8 (&pu8Bytes)[CFS_LAKE_INFO_BYTES]) {
  put_le32(pu8Bytes, info.s32Width);
  put_le32(pu8Bytes + 4, info.s32Height);
  put_le32(pu8Bytes + 8, info.s32TotalPoints);
  std::memcpy(pu8Bytes + 12, info.cLakeName, CFS_LAKE_NAME_BYTES);
  put_le32(pu8Bytes + 140, info.s32MaxDepth);
}

int CFS_s32Percentage(U64 u64Done, U64 u64Total) {
  if (u64Total == 0) return 0;
  // Also keeps the quotient below within int. Division truncates, so 199 of 200 gives 99, and 100
  // appears only once the work is complete.
  if (u64Done >= u64Total) return 100;
  // The product may need more than 64 bits.
  return static_cast<int>(S128{u64Done} * 100 / S128{u64Total});
}

BOOLEAN CFS_bReadLakeInfoFile(const std::string& hostPath, S_SingleLakeInfo* pInfo) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (f == nullptr) return FALSE;
  U8 bytes[CFS_LAKE_INFO_BYTES];
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // A short read fails the length check there and leaves pInfo untouched; bytes beyond the record
  // are never read.
  return CFS_bReadLakeInfo(bytes, n, pInfo);
}
