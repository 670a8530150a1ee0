// Chart headers and map directories.
#include <cmath>

#include "vendorkit/ch2_read.h"

namespace vendor_kit {

// Nothing is returned to check: when a read cannot be served, control does not come back here. The
// buffer must have room for n bytes.
void read(SINT iChartId, UINT32 address, void* buffer, SINT n) {
  CHARTCONTEXT2 ctx{iChartId, address};
  VENDORKIT_hooks().ch2_ReadBlock(static_cast<UCHAR*>(buffer), n, &ctx);
}

// Fills out before the offsets are checked, so its contents count only when the result is
// VENDOR_OK.
ERRORCODE read_header(SINT iChartId, FILE_HEADER* out) {
  UCHAR b[kHeaderSize];
  read(iChartId, 0, b, sizeof b);
  if (b[0] != 'T' || b[1] != 'V' || b[2] != 'K' || b[3] != 'C') return VENDOR_ERR_FORMAT;
  if (u16at(b + 4) != 1 || u16at(b + 6) != kHeaderSize) return VENDOR_ERR_FORMAT;
  *out = FILE_HEADER{u32at(b + 8), u32at(b + 12), u32at(b + 16), u32at(b + 20), u32at(b + 24)};
  // No section may begin inside the header itself.
  if (out->fileSize < kHeaderSize || out->mapsOffset < kHeaderSize || out->languagesOffset < kHeaderSize ||
      out->textsOffset < kHeaderSize) {
    return VENDOR_ERR_FORMAT;
  }
  // Only the texts section has its size in the header; the extents of the other two depend on
  // counts that read_counts reads.
  if (!section_ok(*out, out->textsOffset, out->textsSize)) return VENDOR_ERR_FORMAT;
  return VENDOR_OK;
}

}  // namespace vendor_kit

namespace {

using namespace vendor_kit;

constexpr SLONG kHalfTurn = 20038300;
constexpr SLONG kMaxY = 15433198;
constexpr UINT32 kMapRecord = 40;

// The maps and texts counts of a file whose header is good.
ERRORCODE read_counts(SINT iChartId, const FILE_HEADER& h, SINT* maps, SINT* texts) {
  if (!section_ok(h, h.mapsOffset, 4) || !section_ok(h, h.languagesOffset, 4)) return VENDOR_ERR_FORMAT;
  UCHAR b[4];
  read(iChartId, h.mapsOffset, b, 4);
  *maps = u16at(b);
  if (*maps < 1 || *maps > CH2_MAX_MAPS) return VENDOR_ERR_FORMAT;
  // The whole table of map records must fit in the file, which lets read_map read by index without
  // another check. Three maps need 4 + 3 × 40 = 124 bytes.
  if (!section_ok(h, h.mapsOffset, 4 + U64{kMapRecord} * static_cast<U64>(*maps))) return VENDOR_ERR_FORMAT;
  read(iChartId, h.languagesOffset, b, 4);
  *texts = u16at(b + 2);
  if (*texts < 1 || *texts > CH2_MAX_TEXTS) return VENDOR_ERR_FORMAT;
  return VENDOR_OK;
}

// The index must be below the count from read_counts. The record is decoded into a local header,
// so a refused one leaves m untouched.
ERRORCODE read_map(SINT iChartId, const FILE_HEADER& h, SINT texts, SINT index, MAPHEADER2* m) {
  UCHAR b[kMapRecord];
  read(iChartId, h.mapsOffset + 4 + kMapRecord * static_cast<UINT32>(index), b, sizeof b);
  MAPHEADER2 r{};
  r.slLeftInMercatorMeters = s32at(b);
  r.slBottomInMercatorMeters = s32at(b + 4);
  r.slRightInMercatorMeters = s32at(b + 8);
  r.slTopInMercatorMeters = s32at(b + 12);
  r.slResolutionX = s32at(b + 16);
  r.slResolutionY = s32at(b + 20);
  r.fMinField = f32at(b + 24);
  r.sEnvLim.iMaxOvz = s16at(b + 28);
  r.usNoOfLayers = u16at(b + 30);
  r.ulLayersOffset = u32at(b + 32);
  r.usNameText = u16at(b + 36);
  // Comparing in 64 bits lets one helper serve signed and unsigned fields alike.
  const auto in = [](S64 v, S64 lo, S64 hi) { return v >= lo && v <= hi; };
  // Left and right may not be equal, but right may be less than left, as for a map across the
  // 180th meridian; top must lie above bottom. The name must be one of the file's texts, and the
  // layer table, 20 bytes a layer, must fit in the file.
  if (!in(r.slLeftInMercatorMeters, -kHalfTurn, kHalfTurn) || !in(r.slRightInMercatorMeters, -kHalfTurn, kHalfTurn) ||
      r.slRightInMercatorMeters == r.slLeftInMercatorMeters || !in(r.slBottomInMercatorMeters, -kMaxY, kMaxY) ||
      !in(r.slTopInMercatorMeters, -kMaxY, kMaxY) || r.slTopInMercatorMeters <= r.slBottomInMercatorMeters ||
      !in(r.slResolutionX, 1, S64{1} << 30) || !in(r.slResolutionY, 1, S64{1} << 30) ||
      !std::isfinite(r.fMinField) || !(r.fMinField > 0.0f) || !in(r.sEnvLim.iMaxOvz, 0, 8) ||
      !in(r.usNoOfLayers, 1, CH2_MAX_LAYERS) || r.usNameText >= texts ||
      !section_ok(h, r.ulLayersOffset, U64{20} * r.usNoOfLayers)) {
    return VENDOR_ERR_FORMAT;
  }
  r.iChartId = iChartId;
  r.iChartDeviceId = iChartId;
  r.iMapIndex = index;
  r.ulFileSize = h.fileSize;
  // The cast loses nothing, since read_counts limits texts to CH2_MAX_TEXTS.
  r.usNoOfTexts = static_cast<U16>(texts);
  *m = r;
  return VENDOR_OK;
}

// The file's header with its counts of maps and texts.
ERRORCODE read_directory(SINT iChartId, FILE_HEADER* h, SINT* maps, SINT* texts) {
  // The header must pass first, because the counts are found through its offsets.
  const ERRORCODE code = read_header(iChartId, h);
  if (code != VENDOR_OK) return code;
  return read_counts(iChartId, *h, maps, texts);
}

}  // namespace

ERRORCODE ch2_GetMapDirectoryCount(SINT iChartId, SINT* piCount) {
  if (piCount == nullptr) return VENDOR_ERR_ARGUMENT;
  FILE_HEADER h;
  SINT maps = 0, texts = 0;
  ERRORCODE code = read_directory(iChartId, &h, &maps, &texts);
  if (code != VENDOR_OK) return code;
  *piCount = maps;
  return VENDOR_OK;
}

ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* pDir) {
  if (pDir == nullptr) return VENDOR_ERR_ARGUMENT;
  pDir->iNumOfMaps = 0;
  return VENDOR_OK;
}

ERRORCODE ch2_LoadMapDirectory(SINT iChartId, MAPDIRECTORY2* pDir, SINT iFirst) {
  if (pDir == nullptr || iFirst < 0 || pDir->iMaxMaps < 0 || (pDir->iMaxMaps > 0 && pDir->sMapHeader == nullptr)) {
    return VENDOR_ERR_ARGUMENT;
  }
  FILE_HEADER h;
  SINT maps = 0, texts = 0;
  ERRORCODE code = read_directory(iChartId, &h, &maps, &texts);
  if (code != VENDOR_OK) return code;
  SINT n = 0;
  // The directory is filled from entry 0 whatever iFirst is: with 10 maps, iFirst 8 and room for
  // 4, entries 0 and 1 receive maps 8 and 9. An iFirst past the last map gives an empty directory
  // and success.
  for (SINT i = iFirst; i < maps && n < pDir->iMaxMaps; ++i, ++n) {
    code = read_map(iChartId, h, texts, i, &pDir->sMapHeader[n]);
    if (code != VENDOR_OK) {
      // One bad record empties the directory, although headers before it may already have been
      // written to the caller's memory.
      pDir->iNumOfMaps = 0;
      return code;
    }
  }
  pDir->iNumOfMaps = n;
  return VENDOR_OK;
}
