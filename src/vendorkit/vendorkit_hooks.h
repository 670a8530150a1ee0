// The kit's porting calls: what the chart vendor's kit asks of the unit it
// runs in. Chart-file reads and the photo check belong to the chart-file
// cache, memory to the chart task, polygon clipping and the Mercator-metre
// conversions to the navigation data: all above the kit.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from VENDORKIT_defaultHooks() and restore the
// defaults on teardown.
//
// A chart-file read that cannot be served does not return to the kit: it
// jumps back to the calling task's jump buffer, over the kit's frames. The
// kit's frames therefore hold nothing with a destructor.
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

// The kit's scalar types.
using UCHAR = std::uint8_t;
using UINT = std::uint32_t;
using UINT32 = std::uint32_t;
using BOOL = std::int32_t;
using STRING = char*;

// A result for a call whose provider is not there.
inline constexpr ERRORCODE VENDOR_ERR_UNAVAILABLE = 0x00000002u;

// The kit's read cursor in a chart file: the chart id of the open-file table
// and the byte address, advanced by every read.
struct CHARTCONTEXT2 {
  SINT ChartId;
  UINT32 Address;
};
// The kit's older cursor, with the same two fields.
struct CHART_CONTEXT {
  SINT ChartId;
  UINT32 Address;
};

// The page toolkit's open file (vendorkit/htk_page.h).
struct ht_file;

struct VENDORKIT_HOOKS {
  // ---- Chart-file reads (all advance the cursor's Address by the size read;
  // a read that cannot be served jumps to the calling task's jump buffer) ----
  // Default of each: no chart files to read: the process ends through
  // ERROR_error ("Chart-file read with no chart-file cache.").
  // NumberOfBytes bytes from Address into Buffer.
  void (*ch2_ReadBlock)(UCHAR* Buffer, SINT NumberOfBytes, CHARTCONTEXT2* pChartContext);
  // One byte, 0 to 255.
  SINT (*ch2_ReadByte)(CHARTCONTEXT2* pChartContext);
  // Two bytes little-endian, 0 to 65535.
  SINT (*ch2_ReadWord)(CHARTCONTEXT2* pChartContext);
  // Four bytes little-endian.
  UINT32 (*ch2_ReadLong)(CHARTCONTEXT2* pChartContext);
  // The same four reads through the older cursor (both 32-bit forms read
  // four bytes little-endian).
  void (*ch_ReadBlock)(CHART_CONTEXT* pChartContext, UINT NumberOfBytes, UCHAR* Buffer);
  SINT (*ch_ReadByte)(CHART_CONTEXT* pChartContext);
  SINT (*ch_ReadWord)(CHART_CONTEXT* pChartContext);
  UINT32 (*ch_GetChUDblWord)(CHART_CONTEXT* pChartContext);
  SLONG (*ch_GetChSDblWord)(CHART_CONTEXT* pChartContext);

  // ---- Readers of tables the kit holds in memory (the cursor advances by
  // the size read) ----
  // Default of each: no readers: the process ends through ERROR_error
  // ("Chart table read with no chart readers.").
  // One byte, signed.
  SINT (*ch_ReadByteCache)(UCHAR** ppUChar);
  // A signed 16-bit little-endian value.
  SINT (*ch_ReadWordCache)(UCHAR** ppUChar);
  // Two such 16-bit values, low then high: low + high × 65536.
  UINT32 (*ch_GetChUDblWordCache)(UCHAR** ppUChar);
  SLONG (*ch_GetChSDblWordCache)(UCHAR** ppUChar);
  // Four bytes as an IEEE single, as a double.
  double (*ch_ReadFloatCache)(UCHAR** ppUChar);

  // ---- Aerial photos ----
  // ap_CheckFile: TRUE when the photo file of this chart opens. Default:
  // FALSE (no photos).
  BOOL (*ap_CheckFile)(SINT iCharID, STRING pFilePath);

  // ---- Memory ----
  // T_CHART_pvMalloc: nBytes of the chart task's memory, never given back
  // one at a time. Default: one log line and null (no chart memory).
  void* (*T_CHART_pvMalloc)(U32 nBytes);

  // ---- Navigation geometry ----
  // U_POLY_eClipSegment: clips the polygon (count vertices, x and y
  // interleaved) to the fill context's screen box and hands it to
  // gr_PolyFillAddVertices. Default: nothing added, VENDOR_ERR_UNAVAILABLE.
  ERRORCODE (*U_POLY_eClipSegment)(GL_POLYFILL_PTR fill, const SINT* vertices, SINT count);
  // nv_DegrToMeter: WGS-84 degrees to Mercator metres. Default: the point
  // untouched, VENDOR_ERR_UNAVAILABLE.
  ERRORCODE (*nv_DegrToMeter)(double lat, double lon, POINT* pPt);
  // nv_MeterToDegr: Mercator metres to WGS-84 degrees. Default: the degrees
  // untouched, VENDOR_ERR_UNAVAILABLE.
  ERRORCODE (*nv_MeterToDegr)(const POINT* pPt, double* pLat, double* pLon);

  // ---- Page files of the page toolkit (vendorkit/htk_page.h gives ht_file) ----
  // pb_fileopen: opens the file for reading, 0; -1 with the record's four
  // fields 0 when it does not open. Default: -1, the fields 0 (no files).
  int (*pb_fileopen)(unsigned char* filename, ht_file* fp);
  // pb_fileclose: 0, or -1 when the close fails. Default: -1.
  int (*pb_fileclose)(ht_file* fp);
  // The reads at the record's offset: one byte, two bytes low first, four
  // bytes little-endian, and up to *size bytes (*size := the count read);
  // each moves offset, start and end on. Default of each: nothing read, 0,
  // end set.
  unsigned char (*pb_readbyte)(ht_file* fp);
  unsigned short (*pb_readword)(ht_file* fp);
  unsigned long (*pb_readlong)(ht_file* fp);
  void (*pb_readblock)(unsigned char* buffer, unsigned* size, ht_file* fp);
};

// The table in force (never null).
const VENDORKIT_HOOKS& VENDORKIT_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void VENDORKIT_vSetHooks(const VENDORKIT_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const VENDORKIT_HOOKS& VENDORKIT_defaultHooks();
