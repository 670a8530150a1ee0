// The lake-chart source: open, re-path, render and picture conversion, the
// lake list and its queries, object texts and the contour-track start.
#include "chart/u_chart_generic_shoalcraft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_render.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_interface.h"
#include "nav/t_nav_keys.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_file.h"
#include "ui/u_view.h"

namespace u_chart_generic_shoalcraft {
// A non-null pSCInstance marks the source as open. The render and the object-text start test it
// first, because the source mode can still read CSM_SHOALCRAFT after a close.
U_CHART_GENERIC_ChartInstance_Shoalcraft s_ChartInstance_Shoalcraft{};
U8* s_pucHeap = nullptr;
U8* s_pucBitmap = nullptr;
char* s_pcChartInfoBuf = nullptr;
// Holds a three-character cache id padded with zeros to the full 8 bytes. The render compares it
// with the overlay's id to choose its settings.
char s_ChartPath[8] = {};
// Independent of the open instance: a close leaves the list loaded, and only a reload or the test
// reset empties it.
SCLakeList s_SCLakeList{};
}  // namespace u_chart_generic_shoalcraft

using namespace u_chart_generic_shoalcraft;

namespace {

constexpr FOURCHARID kIPCS = FOURCC("IPCS");
constexpr FOURCHARID kCLMO = FOURCC("CLMO");
constexpr FOURCHARID kICPM = FOURCC("ICPM");

// Usable bytes of the object-text buffer.
constexpr U32 kChartInfoBufLen = 512;
// Bytes of a lake-list line (255 characters, its line feed and the end).
constexpr int kLakeLineBytes = 256;
// Characters kept of a lake's name and county.
constexpr std::size_t kLakeTextChars = 63;
// The most lake records one block of message memory holds.
constexpr U32 kMaxLakeRecords = H_MEMORY_MAX_REQUEST / sizeof(SCLakeListItem);
// Radius of the object-text search without the chart's scale, metres.
constexpr double kDefaultRadius = 20.0;

// Bytes of the picture block held (W × H of the open that took it).
U32 s_u32PictureBytes = 0;
// Texts handed out by the lake-list info queries.
char s_cLakeInfo1[U_CHART_GENERIC_LAKE_INFO_BYTES];
// Each query has its own buffer, so a caller can hold both texts at once. The next call of the
// same query overwrites its text.
char s_cLakeInfo2[U_CHART_GENERIC_LAKE_INFO_BYTES];

// True only when the fetch succeeds and the item is marked valid. On false the caller supplies its
// own default, so each use pairs the call with a fallback.
bool fetch_s32(FOURCHARID id, S32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_u32(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_float(FOURCHARID id, float* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_bool(FOURCHARID id, BOOLEAN* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchBoolean(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}

// The entry's cache id as the source's path id (8 bytes, cleared first).
void set_path_id(U32 u32Index) {
  // All 8 bytes are cleared so that a shorter id leaves nothing of the previous one behind. An
  // entry without a cache id ends with an empty path id.
  std::memset(s_ChartPath, 0, sizeof s_ChartPath);
  const char* id = U_CHART_GENERIC_pGetChartCacheID(u32Index);
  if (id != nullptr) std::strncpy(s_ChartPath, id, sizeof s_ChartPath - 1);
}

// The folder of a usable entry (its scmaster folder present), or null.
const char* usable_path(S32 s32Index) {
  // The sign test comes before the cast below, where -1 would turn into 4294967295.
  if (s32Index < 0 || U_CHART_GENERIC_u32NumOfRecords() == 0) return nullptr;
  return U_CHART_GENERIC_pGetLayerPath(static_cast<U32>(s32Index));
}

// Everything the open holds, given up: the instance destroyed, the heap
// detached, the enumeration, palette and path id cleared, the text buffer
// freed and both blocks forgotten.
void close_instance() {
  U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  if (inst.pSCInstance != nullptr) {
    // A running enumeration was begun on this instance, so it is ended while the instance still
    // exists.
    if (inst.hChartInfoEnum != nullptr) ClEndEnumObjectsText(inst.hChartInfoEnum);
    ClDestroyInstance(inst.pSCInstance);
    inst.pSCInstance = nullptr;
  }
  std::memset(s_ChartPath, 0, sizeof s_ChartPath);
  inst.pSCPalette = nullptr;
  // The heap is detached only after the instance that was created on it has been destroyed.
  if (inst.pucSCHeap != nullptr) {
    void* block = nullptr;
    ClReleaseHeap(&block);
  }
  inst.pucSCHeap = nullptr;
  inst.nSCHeapSize = 0;
  inst.hChartInfoEnum = nullptr;
  inst.pcChartInfoBufPtr = nullptr;
  inst.nChartInfoBufLen = 0;
  inst.pcChartInfoBuf = nullptr;
  inst.clBitmap = ClBitmap{};
  H_MEMORY_vFree(s_pcChartInfoBuf);
  s_pcChartInfoBuf = nullptr;
  s_pucHeap = nullptr;
  s_pucBitmap = nullptr;
  s_u32PictureBytes = 0;
}

// The chart scale step of the open: one step coarser than the finest the
// library draws well.
void raise_scale_step() {
  const FOURCHARID item =
      T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE ? FOURCC("SNCL") : FOURCC("SNCS");
  S32 step = 0;
  // A step already coarser than the finest is left alone, so repeated opens do not keep adding.
  // From CHART_SCALE_FINEST the first open writes one more, and the next open changes nothing.
  if (fetch_s32(item, &step) && step <= CHART_SCALE_FINEST) {
    H_DATABASE_bUpdateValueS32(item, step + 1, P_NORMAL);
  }
}

// Metres a pixel and radius of 25 pixels at a position from the chart's
// pixels per Mercator metre ("ICPM"); 20 m and 0 when it is not valid.
void search_radius(double dLat, double dLon, double* pRadius, double* pMetresPerPixel) {
  *pRadius = kDefaultRadius;
  *pMetresPerPixel = 0.0;
  S32 pixelsPerMMM = 0;
  // Zero is refused as well as an invalid item, because the value is the divisor below. The
  // defaults set above then stand.
  if (!fetch_s32(kICPM, &pixelsPerMMM) || pixelsPerMMM == 0) return;
  POSITION pos{dLat, dLon};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  // k corrects for the latitude of the position. The item is scaled by 1048576, and 26214400 is 25
  // times that: with a scaling of 1024 and an item of 1048576, k is 1, a pixel is 1 m and the
  // radius 25 m.
  const double k = 1024.0 / U_NAV_u16ScalingMMPerKm(pt.y);
  *pRadius = k * 26214400.0 / pixelsPerMMM;
  *pMetresPerPixel = k * 1048576.0 / pixelsPerMMM;
}

// The check every query of this lake list makes: lake-chart mode, the list
// loaded and the index inside it.
const SCLakeListItem* lake_record(U32 u32Index) {
  // The caller holds RES_CHART_GENERIC. The mode is tested because a list can stay loaded while
  // another chart source is active.
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT) return nullptr;
  if (s_SCLakeList.bIsLoaded == FALSE || u32Index >= s_SCLakeList.u32NumRecords) return nullptr;
  // The pointer leads into the list's own block and is good only until the next load or reset,
  // which frees that block.
  return &s_SCLakeList.pRecord[u32Index];
}

void empty_lake_list() {
  H_MEMORY_vFree(s_SCLakeList.pRecord);
  s_SCLakeList = SCLakeList{};
}

// Copies up to kLakeTextChars characters of [from, to) and ends the text.
void copy_cut(char* dst, const char* from, const char* to) {
  // The destination needs kLakeTextChars + 1 bytes, 64 in all, for the longest text and its end.
  const std::size_t n = std::min(static_cast<std::size_t>(to - from), kLakeTextChars);
  std::memcpy(dst, from, n);
  dst[n] = '\0';
}

// The host path of "<cPath>scmaster/lakelist.txt", its letter case matched as
// on the card; false when it does not fit.
bool lake_list_path(const char* pcPath, char* pcOut, std::size_t size) {
  // The 32 extra bytes leave room for the 21 characters appended to the folder and the closing
  // zero.
  char composed[U_FILE_NAME_SIZE + 32];
  const int n = std::snprintf(composed, sizeof composed, "%sscmaster/lakelist.txt", pcPath);
  // snprintf returns the length the whole text needs, so a value at or above the buffer size means
  // the path was cut.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof composed) return false;
  return U_FILE_bResolveCardName(composed, pcOut, size);
}

// Probes by opening for reading, so the load can move on to another entry of the same grouping
// when this one has no list.
bool file_exists(const char* pcPath) {
  FILE* f = std::fopen(pcPath, "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Appends the parsed lines of an open lake-list file after its header: one
// line for a downloadable layer, else every line. Lines that do not parse are
// passed over; the list holds at most kMaxLakeRecords records.
void append_lakes(FILE* file, bool bOneLine) {
  // A line longer than 255 characters arrives in several pieces. Both passes read with the same
  // buffer, so the count and the reading agree.
  char line[kLakeLineBytes];
  U32 lines = 0;
  if (std::fgets(line, sizeof line, file) == nullptr) return;  // the header
  if (bOneLine) {
    lines = 1;
  } else {
    while (std::fgets(line, sizeof line, file) != nullptr) ++lines;
    // Counting has used up the file. The second pass starts again and must skip the header once
    // more before the first lake line.
    std::rewind(file);
    if (std::fgets(line, sizeof line, file) == nullptr) return;
  }
  // This cannot wrap below zero, because each call cuts its lines to the room left and so keeps
  // the record count within kMaxLakeRecords.
  const U32 room = kMaxLakeRecords - s_SCLakeList.u32NumRecords;
  if (lines > room) {
    log_me("%s: lake list cut to %u records", __func__, kMaxLakeRecords);
    lines = room;
  }
  if (lines == 0) return;
  // Sized for every counted line, including those that later fail to parse. The next growth starts
  // from the real record count, so such spare room is not carried along.
  auto* grown = static_cast<SCLakeListItem*>(
      H_MEMORY_pvRealloc(s_SCLakeList.pRecord, (s_SCLakeList.u32NumRecords + lines) * sizeof(SCLakeListItem)));
  s_SCLakeList.pRecord = grown;
  for (U32 i = 0; i < lines && std::fgets(line, sizeof line, file) != nullptr; ++i) {
    SCLakeListItem item{};
    if (U_CHART_GENERIC_bParseLakeListLine(line, &item) == FALSE) {
      log_me("%s: lake line not read: %.40s", __func__, line);
      // A rejected line uses up one of the counted lines but no record, so the records stay
      // without gaps.
      continue;
    }
    s_SCLakeList.pRecord[s_SCLakeList.u32NumRecords++] = item;
  }
}

// The next piece of the object text at the cursor: up to the next TAB or line
// feed (a carriage return ends the piece as well); the cursor moves past the
// separator, or to null at the text's end.
char* next_piece() {
  // Cuts the text in place: "Depth", TAB, "12 ft", CR, LF gives "Depth", then "12 ft", then null.
  // Two separators in a row give an empty piece, which is not null and does not end the reading.
  U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  char* piece = inst.pcChartInfoBufPtr;
  if (piece == nullptr || *piece == '\0') {
    inst.pcChartInfoBufPtr = nullptr;
    return nullptr;
  }
  char* end = piece + std::strcspn(piece, "\t\n");
  // The last piece has no separator. With the cursor at null the following call goes on to the
  // library's next object.
  if (*end == '\0') {
    inst.pcChartInfoBufPtr = nullptr;
  } else {
    *end = '\0';
    inst.pcChartInfoBufPtr = end + 1;
  }
  // Searched only after the separator has become a zero, so the search stays inside this piece.
  char* cr = std::strchr(piece, '\r');
  if (cr != nullptr) *cr = '\0';
  return piece;
}

}  // namespace

// Seven bytes a pixel in total: three for a colour picture and four more for working room. For 800
// by 480 that is 1152000 + 1536000 = 2688000 bytes.
U32 U_CHART_GENERIC_u32ShoalcraftHeapSize(U32 nMapX, U32 nMapY) {
  const double picture = static_cast<double>(nMapX) * 3.0 * static_cast<double>(nMapY);
  return static_cast<U32>(0.5 + picture) + 4u * nMapX * nMapY;
}

// ---- Open, re-path, close ----

void U_CHART_GENERIC_vChartCardOpen_Shoalcraft(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN /*bBaseMap*/) {
  // An index above the signed range becomes negative in the cast and is refused. Without a usable
  // folder the open changes nothing and only publishes the current mode at the end.
  const char* path = usable_path(static_cast<S32>(u32Index));
  if (path != nullptr) {
    // Locked by hand instead of with a guard, because the lock is given back before the source
    // mode and the scale step are set. Every branch below must unlock exactly once.
    L_MUTEX_LockWait(RES_CHART_GENERIC);
    U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
    const U32 heapBytes = U_CHART_GENERIC_u32ShoalcraftHeapSize(nMapX, nMapY);
    if (s_pucHeap == nullptr) s_pucHeap = static_cast<U8*>(T_CHART_pvMalloc(heapBytes));
    if (s_pucBitmap == nullptr) {
      // Recorded only when the block is taken, so the render's size check measures the block that
      // is really held and not the size of a later open.
      s_u32PictureBytes = nMapX * nMapY;
      s_pucBitmap = static_cast<U8*>(T_CHART_pvMalloc(s_u32PictureBytes));
    }
    inst.pucSCHeap = s_pucHeap;
    inst.nSCHeapSize = heapBytes;
    // The library gets its heap before the instance is created. Both the failure branch and the
    // close detach it again.
    ClSetHeap(s_pucHeap, heapBytes);
    set_path_id(u32Index);
    ClCID cid{};
    inst.pSCInstance = ClCreateInstance(path, &cid);
    if (inst.pSCInstance != nullptr) {
      ClGetChartPalette(inst.pSCInstance, &inst.pSCPalette);
      inst.clBitmap = ClBitmap{static_cast<int>(nMapX), static_cast<int>(nMapY), s_pucBitmap};
      inst.hChartInfoEnum = nullptr;
      inst.pcChartInfoBufPtr = nullptr;
      inst.nChartInfoBufLen = kChartInfoBufLen;
      if (s_pcChartInfoBuf == nullptr) {
        s_pcChartInfoBuf = static_cast<char*>(H_MEMORY_pvMalloc(U_CHART_GENERIC_CHART_INFO_BUF_BYTES));
      }
      inst.pcChartInfoBuf = s_pcChartInfoBuf;
      s_pcChartInfoBuf[0] = '\0';
      L_MUTEX_Unlock(RES_CHART_GENERIC);
      U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
      raise_scale_step();
    } else {
      void* block = nullptr;
      // Undoes the steps above after a failed create: heap detached, path id cleared and blocks
      // forgotten, so a later open takes new ones. The source mode is left as it was.
      ClReleaseHeap(&block);
      inst.pSCPalette = nullptr;
      inst.pucSCHeap = nullptr;
      inst.nSCHeapSize = 0;
      log_me("%s: the lake-chart card of %s did not open", __func__, path);
      std::memset(s_ChartPath, 0, sizeof s_ChartPath);
      s_pucHeap = nullptr;
      s_pucBitmap = nullptr;
      s_u32PictureBytes = 0;
      L_MUTEX_Unlock(RES_CHART_GENERIC);
    }
  }
  // Reached on every path, so the database item also shows the mode in force after an open that
  // failed or had no usable folder.
  H_DATABASE_bUpdateValueU32(kIPCS, U_CHART_GENERIC_eGetChartSourceMode(), P_NORMAL);
}

// Switches the open instance to another layer folder and keeps its heap, palette and picture
// block. FALSE means that the path and its id are unchanged.
BOOLEAN U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(S32 s32Index, U32 /*nMapX*/, U32 /*nMapY*/) {
  const char* path = usable_path(s32Index);
  if (path == nullptr) return FALSE;
  MutexGuard lock(RES_SCF_QVIMAGE);
  // Re-pointing nothing would hand the library a null instance.
  if (s_ChartInstance_Shoalcraft.pSCInstance == nullptr) return FALSE;
  ClCID cid{};
  ClCreatePath(s_ChartInstance_Shoalcraft.pSCInstance, path, &cid);
  // The path id must follow the new folder, since the render uses it to tell the overlay from the
  // base.
  set_path_id(static_cast<U32>(s32Index));
  return TRUE;
}

// Gives up the instance and its buffers but does not change the chart source mode or the lake
// list.
void U_CHART_GENERIC_vChartCardClose_Shoalcraft() {
  MutexGuard lock(RES_CHART_GENERIC);
  close_instance();
}

BOOLEAN U_CHART_GENERIC_bShoalcraftInstanceOpen() {
  MutexGuard lock(RES_CHART_GENERIC);
  return s_ChartInstance_Shoalcraft.pSCInstance != nullptr ? TRUE : FALSE;
}

void U_CHART_GENERIC_vGetCurrentPathName(char* ChartPathString) {
  if (ChartPathString == nullptr) return;
  MutexGuard lock(RES_CHART_GENERIC);
  // Copies all 8 bytes, so the caller's buffer must be at least that large.
  std::memcpy(ChartPathString, s_ChartPath, sizeof s_ChartPath);
}

// ---- Render ----

int U_CHART_GENERIC_s32ShoalcraftDepth(double dMetres, BOOLEAN bMetricEncoded) {
  // Metric charts count quarter metres, cut towards zero: 3.3 m gives 13.2 and so 13. Otherwise
  // whole feet are rounded: 3.3 m is 10.83 ft and gives 11.
  double v = bMetricEncoded != FALSE ? std::trunc(dMetres * 4.0) : std::round(dGenericConvert(dMetres, U_METRES, U_FEET));
  // A setting far outside any lake is held to what the library's int takes.
  if (!(v > -2147483648.0)) v = -2147483648.0;
  // Both limits use a negated comparison, which is also true for a NaN. The lower one has already
  // turned a NaN into -2147483648, so the cast below is defined for every input.
  if (!(v < 2147483647.0)) v = 2147483647.0;
  return static_cast<int>(v);
}

// Fails only when an overlay is set but its entry has no usable cache id. Every other missing
// setting falls back to a default, and the caller turns FALSE into CHART_STOPPED.
BOOLEAN U_CHART_GENERIC_bFillRenderParams_Shoalcraft(const NAV_VIEW_INFO* pNVI, BOOLEAN bRight,
                                                      ClRenderChartParams* pParams) {
  // 1. Base or overlay settings: the overlay's when the instance is on the
  // overlay entry "CLMO".
  S32 overlay = -1;
  if (!fetch_s32(kCLMO, &overlay)) overlay = -1;
  bool overlaySettings = false;
  if (overlay >= 0) {
    const char* id = U_CHART_GENERIC_u32NumOfRecords() != 0 ? U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(overlay))
                                                            : nullptr;
    if (id == nullptr) return FALSE;
    // Both ids end in a zero, so the comparison stops there. Equal ids mean the last open or path
    // change put the instance on the overlay folder.
    overlaySettings = std::strncmp(s_ChartPath, id, sizeof s_ChartPath) == 0;
  }
  // Read once, so that all depths of one picture use the same unit.
  const BOOLEAN metric = IsMapWeaverMetric() != 0 ? TRUE : FALSE;
  const auto depth = [metric](double v) { return U_CHART_GENERIC_s32ShoalcraftDepth(v, metric); };
  ClRenderChartParams& p = *pParams;
  p = ClRenderChartParams{};
  // 2. Position and metres a pixel.
  POSITION pos{};
  // The position comes from the offset centre, while the scale below takes its latitude correction
  // from ptCenterMM.
  nv_MeterToDegr(&pNVI->ptOffsetCenterMM, &pos);
  p.dblLatitude = pos.lat;
  p.dblLongitude = pos.lon;
  // Same formula as in search_radius: with a scaling of 1024 and nPixelsPerMMM at 524288 a pixel
  // is 2 m. nPixelsPerMMM must not be zero.
  p.dblScale = (1024.0 / U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) * 1048576.0 / pNVI->nPixelsPerMMM;
  // 3. Orientation.
  U32 orientation = 0;
  if (!fetch_u32(FOURCC("SCOR"), &orientation)) orientation = 0;
  // North-up needs both an unrotated chart and an orientation setting of 0. An orientation that
  // cannot be read counts as 0.
  p.bIsNorthUp = (pNVI->nChartRotation == 0 && orientation == 0) ? TRUE : FALSE;
  p.iHeadingRotation = pNVI->nChartRotation;
  // 4. Lake level.
  float level = 0.0f;
  p.iLakeLevelOffset = fetch_float(FOURCC("SCLO"), &level) ? depth(level) : 0;
  p.iHighLightSCLakes = 0;
  p.iSeamless = 0;
  // 5. Depth colours and contour lines.
  if (overlaySettings) {
    S32 colours = 0;
    p.iWantDepthColors = fetch_s32(bRight != FALSE ? FOURCC("SCRC") : FOURCC("SCOC"), &colours) ? colours : 4;
  } else {
    U32 colours = 0;
    // The base layer uses one item for both sides; bRight matters only for overlay colours. Either
    // way an invalid item gives 4.
    p.iWantDepthColors = fetch_u32(FOURCC("SCDC"), &colours) ? static_cast<int>(colours) : 4;
  }
  BOOLEAN lines = FALSE;
  const FOURCHARID linesItem = !overlaySettings ? FOURCC("SCCL") : bRight != FALSE ? FOURCC("SCRL") : FOURCC("SCOL");
  p.iWantContourLines = fetch_bool(linesItem, &lines) ? lines : TRUE;
  // 6. Depth highlight: a band about its centre.
  BOOLEAN on = FALSE;
  float lo = 0.0f;
  float hi = 0.0f;
  // The chain stops at the first failure, so the limits are read only when the switch is valid and
  // on. With any of the three missing, the highlight fields keep the values of the cleared
  // structure.
  const bool haveHighlight = fetch_bool(bRight != FALSE ? FOURCC("SCHD") : FOURCC("SH10"), &on) && on != FALSE &&
                             fetch_float(bRight != FALSE ? FOURCC("SCRD") : FOURCC("SM10"), &lo) &&
                             fetch_float(bRight != FALSE ? FOURCC("SCRQ") : FOURCC("SX10"), &hi);
  if (haveHighlight) {
    // The library gets the centre and the half-width. Limits of 2 m and 4 m give centre 3 and
    // half-width 1, passed as 12 and 4 on a metric chart.
    const double c = (static_cast<double>(lo) + hi) * 0.5;
    p.iHighlightDepth = depth(c);
    p.iHighlightDepthRange = depth(hi - c);
  }
  // 7. Safety depth: read only when switched on.
  BOOLEAN safety = FALSE;
  float safetyDepth = 0.0f;
  bool lastValid = fetch_bool(bRight != FALSE ? FOURCC("SCRZ") : FOURCC("SHP0"), &safety);
  if (lastValid && safety != FALSE) lastValid = fetch_float(bRight != FALSE ? FOURCC("SCOZ") : FOURCC("SWH0"), &safetyDepth);
  if (lastValid && safety != FALSE) {
    p.iSafetyDepth = depth(safetyDepth);
    // Tested after the conversion: 0.2 m on a metric chart is 0.8 quarter metres, becomes 0 and is
    // not shown.
    p.bShowSafetyDepths = p.iSafetyDepth != 0 ? TRUE : FALSE;
  } else {
    p.iSafetyDepth = 0;
    p.bShowSafetyDepths = FALSE;
  }
  return TRUE;
}

// Turns the library's one-byte palette indexes into 16-bit pixels with 5, 6 and 5 bits for red,
// green and blue, and flips the rows. Each palette colour is worked out when first met and then
// kept in the table.
void U_CHART_GENERIC_vConvertPicture_Shoalcraft(const ClBitmap* pSource, const ClPalette* pPalette, BITMAP* pTarget) {
  U16 table[CL_PALETTE_SIZE] = {};
  // A table value of 0 means not yet converted, which a true black would also look like. This
  // remembers the last index that came out black; another black index is merely converted again,
  // with the same result.
  int black = -1;
  int previous = -1;
  U16 colour = 0;
  auto* pixels = reinterpret_cast<U16*>(pTarget->pBuffer);
  const int width = pSource->iWidth;
  for (int y = 0; y < pSource->iHeight; ++y) {
    const U8* row = pSource->pData + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    // Source row 0 lands on the last row of the full-screen height: with 480 rows, row 0 goes to
    // 479. The step between target rows is the buffer's width in pixels, not the picture's.
    U16* out = pixels + static_cast<std::size_t>(pTarget->pixels_high_full_screen - 1 - y) * pTarget->__u32PixelWidthOfBuffer;
    for (int x = 0; x < width; ++x) {
      const int i = row[x];
      // Neighbouring pixels often share an index, so the lookup is skipped within a run. The run
      // carries over from one row to the next.
      if (i != previous) {
        previous = i;
        colour = table[i];
        if (colour == 0 && i != black) {
          const ClColor& c = pPalette->colors[i];
          // Keeps the top bits of each part: red 255, green 128, blue 0 gives 0xF800 + 0x0400 =
          // 0xFC00.
          colour = static_cast<U16>(((c.ucRed & 0xF8) << 8) | ((c.ucGreen & 0xFC) << 3) | (c.ucBlue >> 3));
          table[i] = colour;
          if (colour == 0) black = i;
        }
      }
      out[x] = colour;
    }
  }
}

// Passed to ClRenderChart, which asks it whether to give up. The render then receives
// clError_ChartRenderAbort and handles it apart from other errors.
CL_BOOL U_CHART_GENERIC_bAbortCallBack_Shoalcraft(ClInstanceHandle /*hInstance*/, void* /*pData*/) {
  return T_CHART_bAbortDetailedRender() != FALSE ? TRUE : FALSE;
}

ERRORCODE U_CHART_GENERIC_vRenderChart_Shoalcraft(NAV_VIEW_INFO* pNVI, BOOLEAN bRight) {
  MutexGuard lock(RES_CHART_GENERIC);
  U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  // Having no open instance is not an error: the target is left as it is and the result is
  // CHART_OK.
  if (inst.pSCInstance == nullptr) return CHART_OK;
  ClRenderChartParams params{};
  if (U_CHART_GENERIC_bFillRenderParams_Shoalcraft(pNVI, bRight, &params) == FALSE) return CHART_STOPPED;
  BITMAP* target = pNVI->pBitmap;
  // The library writes width × height bytes into the picture block: a target
  // larger than the block taken at the open is refused.
  const U32 pixels = static_cast<U32>(std::max(target->pixels_wide, 0)) * static_cast<U32>(std::max(target->pixels_high, 0));
  // A picture taller than the full-screen height would give the flipped rows a negative index, and
  // one wider than the buffer's row would spill into the next row.
  if (pixels > s_u32PictureBytes || target->pixels_high > target->pixels_high_full_screen ||
      static_cast<U32>(target->pixels_wide) > target->__u32PixelWidthOfBuffer) {
    log_me("%s: a %dx%d picture does not fit the lake-chart picture of %u bytes", __func__, target->pixels_wide,
           target->pixels_high, s_u32PictureBytes);
    return CHART_STOPPED;
  }
  // Only the size changes with each picture; the data pointer stays on the block from the open.
  inst.clBitmap.iWidth = target->pixels_wide;
  inst.clBitmap.iHeight = target->pixels_high;
  const int result = ClRenderChart(inst.pSCInstance, &params, &inst.clBitmap, U_CHART_GENERIC_bAbortCallBack_Shoalcraft,
                                   nullptr);
  if (result == clError_ChartRenderAbort) {
    T_CHART_bCheckpointDetailed();
    return CHART_STOPPED;
  }
  // The target is written only after a complete render, so a stop or an error leaves its earlier
  // picture in place.
  if (result != clError_Success) return CHART_STOPPED;
  U_CHART_GENERIC_vConvertPicture_Shoalcraft(&inst.clBitmap, inst.pSCPalette, target);
  return CHART_OK;
}

// ---- Lake list ----

BOOLEAN U_CHART_GENERIC_bParseLakeListLine(const char* pcLine, SCLakeListItem* pItem) {
  *pItem = SCLakeListItem{};
  if (pcLine == nullptr) return FALSE;
  // Name and county end at their TABs; each is cut to its field.
  const char* tab1 = std::strchr(pcLine, '\t');
  // An empty name is refused, as is a county that is empty or only spaces, since leading spaces
  // are skipped before the second TAB is sought.
  if (tab1 == nullptr || tab1 == pcLine) return FALSE;
  const char* county = tab1 + 1;
  while (*county == ' ') ++county;
  const char* tab2 = std::strchr(county, '\t');
  if (tab2 == nullptr || tab2 == county) return FALSE;
  double lat = 0.0;
  double lon = 0.0;
  int width = 0;
  int height = 0;
  int acres = 0;
  char flag[16] = {};
  // The flag is optional, so five values are enough. After name and county, "45.5 -92.1 4000 3000
  // 850 DV" reads six and sets bDravik; without the last word it reads five and leaves it FALSE.
  const int n = std::sscanf(tab2 + 1, " %lf %lf %d %d %d %15[^\t\r\n]", &lat, &lon, &width, &height, &acres, flag);
  if (n < 5) return FALSE;
  copy_cut(pItem->cLakeName, pcLine, tab1);
  copy_cut(pItem->cCounty, county, tab2);
  pItem->dLat = lat;
  pItem->dLon = lon;
  pItem->u32Width = static_cast<U32>(width);
  pItem->u32Height = static_cast<U32>(height);
  pItem->u32Acres = static_cast<U32>(acres);
  pItem->bDravik = (n == 6 && std::strncmp(flag, "DV", 2) == 0) ? TRUE : FALSE;
  return TRUE;
}

// Builds the list from at most one file per grouping. The result is TRUE even when nothing was
// found, so callers learn of an empty list from the record count.
BOOLEAN U_CHART_GENERIC_bLoadSCLakeList() {
  MutexGuard lock(RES_CHART_GENERIC);
  empty_lake_list();
  const U32 records = U_CHART_GENERIC_u32NumOfRecords();
  const U32 groups = U_CHART_GENERIC_u32GetMapPickerGroups();
  if (records == 0 || groups == 0) return TRUE;
  U32 start = 0;
  for (U32 g = 0; g < groups; ++g) {
    for (U32 e = start; e < records; ++e) {
      // Needed because a grouping without a lake list does not move the start, and the next search
      // then passes over that grouping's entries again.
      if (U_CHART_GENERIC_u32GetGroupingFromIndex(e) != g) continue;
      const char* path = U_CHART_GENERIC_pGetLayerPath(e);
      char file[U_FILE_NAME_SIZE];
      if (path == nullptr || !lake_list_path(path, file, sizeof file) || !file_exists(file)) continue;
      FILE* f = std::fopen(file, "r");
      // Relies on entries being stored in grouping order. If entry 0 has no list but entry 1 of
      // the same grouping has, the next grouping is searched from entry 2.
      start = e + 1;
      if (f == nullptr) break;
      // A downloadable layer contributes a single lake, while a whole card contributes all the
      // lakes in its file.
      append_lakes(f, U_CHART_GENERIC_eGetCardTypeFromIndex(e) == MAPPICKER);
      std::fclose(f);
      if (s_SCLakeList.u32NumRecords > 0) s_SCLakeList.bIsLoaded = TRUE;
      break;
    }
  }
  return TRUE;
}

U32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(U32 u32Type) {
  // Type 0 means this module's list. Any other type goes to the hooks before the lock is taken,
  // here and in the two queries below.
  if (u32Type != 0) return CHART_hooks().U_CFS_u32NumberOfRecords();
  MutexGuard lock(RES_CHART_GENERIC);
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT || s_SCLakeList.bIsLoaded == FALSE) return 0;
  return s_SCLakeList.u32NumRecords;
}

BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(U32 u32Index, U32 u32Type) {
  if (u32Type != 0) return CHART_hooks().U_CFS_bIsRecordValid(u32Index);
  MutexGuard lock(RES_CHART_GENERIC);
  return lake_record(u32Index) != nullptr ? TRUE : FALSE;
}

// Returns the name inside the list itself, not a copy; a reload frees the memory it points to.
char* U_CHART_GENERIC_pcLakeListGetName(U32 u32Index, U32 u32Type) {
  if (u32Type != 0) return CHART_hooks().U_CFS_pGetLakeName(u32Index);
  MutexGuard lock(RES_CHART_GENERIC);
  SCLakeListItem* r = const_cast<SCLakeListItem*>(lake_record(u32Index));
  return r != nullptr ? r->cLakeName : nullptr;
}

BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(U32 u32Index) {
  MutexGuard lock(RES_CHART_GENERIC);
  const SCLakeListItem* r = lake_record(u32Index);
  return r != nullptr ? r->bDravik : FALSE;
}

char* U_CHART_GENERIC_pcLakeListGetInfo1(U32 u32Index) {
  MutexGuard lock(RES_CHART_GENERIC);
  s_cLakeInfo1[0] = '\0';
  const SCLakeListItem* r = lake_record(u32Index);
  if (r != nullptr) {
    // An area of 0 leaves the county text as it stands; otherwise "Polk" becomes "Polk County".
    // The second info text stays empty in the same case.
    if (r->u32Acres > 0) {
      std::snprintf(s_cLakeInfo1, sizeof s_cLakeInfo1, "%s County", r->cCounty);
    } else {
      std::snprintf(s_cLakeInfo1, sizeof s_cLakeInfo1, "%s", r->cCounty);
    }
  }
  return s_cLakeInfo1;
}

char* U_CHART_GENERIC_pcLakeListGetInfo2(U32 u32Index) {
  MutexGuard lock(RES_CHART_GENERIC);
  s_cLakeInfo2[0] = '\0';
  const SCLakeListItem* r = lake_record(u32Index);
  if (r != nullptr && r->u32Acres > 0) {
    const double acres = r->u32Acres;
    if (r->bDravik != FALSE) {
      std::snprintf(s_cLakeInfo2, sizeof s_cLakeInfo2, "Hi-Def Dravik, %.0f Acres", acres);
    } else {
      std::snprintf(s_cLakeInfo2, sizeof s_cLakeInfo2, "%.0f Acres", acres);
    }
  }
  return s_cLakeInfo2;
}

// An unknown record also gives 0.0, which is a real coordinate, so validity has to be asked
// separately.
double U_CHART_GENERIC_dLakeListGetLatitude(U32 u32Index) {
  MutexGuard lock(RES_CHART_GENERIC);
  const SCLakeListItem* r = lake_record(u32Index);
  return r != nullptr ? r->dLat : 0.0;
}

double U_CHART_GENERIC_dLakeListGetLongitude(U32 u32Index) {
  MutexGuard lock(RES_CHART_GENERIC);
  const SCLakeListItem* r = lake_record(u32Index);
  return r != nullptr ? r->dLon : 0.0;
}

S32 U_CHART_GENERIC_s32LakeListGetChartScale(U32 u32Index) {
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT) return 0;
  MutexGuard lock(RES_CHART_GENERIC);
  const SCLakeListItem* r = lake_record(u32Index);
  S32 v = 0;
  if (r != nullptr) {
    // The larger side decides: width 4000 and height 3000 give 5 and 6.25, and 6.25 × 565.6 is
    // about 3535.
    const double extent = std::max(r->u32Width * 0.00125, r->u32Height * 0.0020833333333333333) * 565.6;
    // A lake wider than any chart scale reaches the cap all the same.
    v = extent < 2147483647.0 ? static_cast<S32>(extent) : 2147483647;
  }
  // Working from the logarithm, each doubling of the extent adds one step. The result is held
  // between the finest step and 31.
  const S32 step = U_NAV_nIntLog2(v) + 4;
  return std::min(std::max(step, CHART_SCALE_FINEST), 31);
}

// ---- Object texts ----

BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double fLatitude, double fLongitude) {
  MutexGuard lock(RES_CHART_GENERIC);
  double radius = 0.0;
  double metresPerPixel = 0.0;
  search_radius(fLatitude, fLongitude, &radius, &metresPerPixel);
  U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT || inst.pSCInstance == nullptr) return FALSE;
  // A previous enumeration left running is ended first.
  if (inst.hChartInfoEnum != nullptr) ClEndEnumObjectsText(inst.hChartInfoEnum);
  // Handle and cursor are cleared before the new start, so if it fails the next read does not go
  // on with text from the old enumeration.
  inst.hChartInfoEnum = nullptr;
  inst.pcChartInfoBufPtr = nullptr;
  return ClBeginEnumObjectsText(inst.pSCInstance, fLatitude, fLongitude, radius, metresPerPixel,
                                &inst.hChartInfoEnum) == 1
             ? TRUE
             : FALSE;
}

// Hands out the rest of the current object's text first and asks the library for another object
// only when that is used up. The returned piece lies in the shared buffer and is overwritten by a
// later object.
char* U_CHART_GENERIC_pcEnumChartInfoNext() {
  MutexGuard lock(RES_CHART_GENERIC);
  U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT || inst.pcChartInfoBuf == nullptr) return nullptr;
  if (char* piece = next_piece(); piece != nullptr) return piece;
  if (inst.hChartInfoEnum == nullptr) return nullptr;
  // One byte less than the usable length is offered, and the last byte is then set to zero, so the
  // text always has an end.
  if (ClEnumNextObjectText(inst.hChartInfoEnum, inst.pcChartInfoBuf, static_cast<int>(kChartInfoBufLen - 1)) != 1) {
    return nullptr;
  }
  inst.pcChartInfoBuf[kChartInfoBufLen - 1] = '\0';
  inst.pcChartInfoBufPtr = inst.pcChartInfoBuf;
  return next_piece();
}

void U_CHART_GENERIC_pcEnumChartInfoEnd() {
  MutexGuard lock(RES_CHART_GENERIC);
  U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT) return;
  // The handle may be null if nothing was begun or the enumeration has already ended; the cursor
  // is cleared either way.
  if (inst.hChartInfoEnum != nullptr) ClEndEnumObjectsText(inst.hChartInfoEnum);
  inst.hChartInfoEnum = nullptr;
  inst.pcChartInfoBufPtr = nullptr;
}

// ---- Contour track ----

void* U_CHART_GENERIC_vSCFPilotInit(double fLatitude, double fLongitude, int maxTrackPoints,
                                    double trackPointSpacing, char* pickText, int* pnPickDepth,
                                    int* pnazimuthFromStart, int* pndeeperFlag, int* pnuserPicked) {
  MutexGuard lock(RES_CHART_GENERIC);
  double radius = 0.0;
  double metresPerPixel = 0.0;
  search_radius(fLatitude, fLongitude, &radius, &metresPerPixel);
  // In another source mode the library is not called and the caller's output variables stay
  // untouched.
  if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT) return nullptr;
  return ClSCFPilotInit(s_ChartInstance_Shoalcraft.pSCInstance, fLatitude, fLongitude, radius, maxTrackPoints,
                        trackPointSpacing, pickText, pnPickDepth, pnazimuthFromStart, pndeeperFlag, pnuserPicked);
}

// ---- Tests ----

void U_CHART_GENERIC_vResetShoalcraftForTests() {
  MutexGuard lock(RES_CHART_GENERIC);
  // Closes the instance and then also empties the lake list, which an ordinary close keeps.
  close_instance();
  empty_lake_list();
}
