// The live-map log format, written and read field by field (little-endian,
// IEEE-754 doubles and floats), and the "index.aic" format. Pure functions:
// bytes in, values out; no files, no clock, no state. The file handling of
// u_datafilemng.cpp and the fuzz targets call them.
//
// A log file is a 56-byte header, for version 11 an 8-byte sub-header, then
// records:
//
//   offset size field
//        0    4 u32vers      format version, 10 or 11
//        4    4 u32Ts        creation time, seconds since 1970 (UTC)
//        8    4 u32vers2     second version word, 10; read by nobody
//       12    4 u32HasBB     1 once the box, check value and count are valid
//       16    8 dBBLatMax    northernmost latitude of the points
//       24    8 dBBLatMin    southernmost latitude
//       32    8 dBBLongMax   easternmost longitude
//       40    8 dBBLongMin   westernmost longitude
//       48    4 u32csum      check value over u32Ts and the box (below)
//       52    4 s32Data      number of records
//   version 11 sub-header:
//       56    1 nWaterType   1 salt water, 0 fresh
//       57    1 nTemp1, 58 1 nTemp2 (not interpreted)
//       59    1 nSampleFields  bit set of the records' extra 4-byte fields
//       60    4 fGlobalGainQV  bottom-type gain when the log was started
//
// A version-11 record is f64 latitude, f64 longitude, f32 depth and one
// 4-byte field per set bit of nSampleFields in increasing bit order (bit 0
// the U32 millisecond stamp, bit 1 the f32 hardness, bit 2 the f32
// vegetation; bits 3 to 7 only widen the record). The unit writes 7: 32-byte
// records. A version-10 record is latitude, longitude and depth: 20 bytes.
//
// The check value is the sum modulo 2^32 of u32Ts and, for each box field,
// its absolute value times the field's weight below, truncated toward zero
// to 32 bits (a product of 2^32 or more is taken modulo 2^32, a value that is
// not a number counts 0, so a damaged header can never make the sum
// undefined). Degrees stay below 180, so every weight times 180 fits.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/types.h"

inline constexpr U32 DATAFILEMNG_CSUM_WEIGHT_LAT_MIN = 1000003;
inline constexpr U32 DATAFILEMNG_CSUM_WEIGHT_LAT_MAX = 1000033;
inline constexpr U32 DATAFILEMNG_CSUM_WEIGHT_LONG_MAX = 1000037;
inline constexpr U32 DATAFILEMNG_CSUM_WEIGHT_LONG_MIN = 1000039;

inline constexpr size_t DATAFILEMNG_HEADER_SIZE = 56;
inline constexpr size_t DATAFILEMNG_SUBHEADER_SIZE = 8;
inline constexpr size_t DATAFILEMNG_V11_DATA_OFFSET = 64;
inline constexpr size_t DATAFILEMNG_V10_DATA_OFFSET = 56;
inline constexpr size_t DATAFILEMNG_RECORD_SIZE = 32;  // the unit's own records (nSampleFields 7)
inline constexpr size_t DATAFILEMNG_V10_RECORD_SIZE = 20;
inline constexpr U32 DATAFILEMNG_VERSION_10 = 10;
inline constexpr U32 DATAFILEMNG_VERSION_11 = 11;
inline constexpr U8 DATAFILEMNG_SAMPLE_FIELDS = 7;

struct DataFileMng_LogHeader {
  U32 u32vers;
  U32 u32Ts;
  U32 u32vers2;
  U32 u32HasBB;
  double dBBLatMax;
  double dBBLatMin;
  double dBBLongMax;
  double dBBLongMin;
  U32 u32csum;
  S32 s32Data;
};

struct DataFileMng_SubHeaderV1 {
  U8 nWaterType;
  U8 nTemp1;
  U8 nTemp2;
  U8 nSampleFields;
  float fGlobalGainQV;
};

// One record as read; a field its log does not carry is −1 (0 for the stamp).
struct DataFileMng_LogPoint {
  double dLat;
  double dLong;
  float fDpt;
  U32 u32TimeStampms;
  float fHardness;
  float fWeed;
};

void U_DATAFILEMNG_vPackHeader(const DataFileMng_LogHeader& header, U8 (&out)[DATAFILEMNG_HEADER_SIZE]);
DataFileMng_LogHeader U_DATAFILEMNG_sUnpackHeader(const U8 (&in)[DATAFILEMNG_HEADER_SIZE]);
void U_DATAFILEMNG_vPackSubHeader(const DataFileMng_SubHeaderV1& sub, U8 (&out)[DATAFILEMNG_SUBHEADER_SIZE]);
DataFileMng_SubHeaderV1 U_DATAFILEMNG_sUnpackSubHeader(const U8 (&in)[DATAFILEMNG_SUBHEADER_SIZE]);
// The unit's 32-byte record: latitude, longitude, depth, stamp, hardness, vegetation.
void U_DATAFILEMNG_vPackPoint(const DataFileMng_LogPoint& point, U8 (&out)[DATAFILEMNG_RECORD_SIZE]);

// The check value of a header (its u32csum is not read).
U32 U_DATAFILEMNG_u32CheckValue(const DataFileMng_LogHeader& header);
// A header readers accept: version 10 or 11, u32HasBB not 0, check value matching.
BOOLEAN U_DATAFILEMNG_bHeaderAcceptable(const DataFileMng_LogHeader& header);
// Number of set bits of nSampleFields; a version-11 record is (5 + n) × 4 bytes.
U32 U_DATAFILEMNG_u32XFields(U8 nSampleFields);

// How a log image was read.
enum DATAFILEMNG_LOG_READ : U8 {
  DATAFILEMNG_LOG_OK = 0,
  DATAFILEMNG_LOG_SHORT_HEADER,     // fewer than 56 bytes
  DATAFILEMNG_LOG_BAD_VERSION,      // neither 10 nor 11
  DATAFILEMNG_LOG_NOT_FINISHED,     // u32HasBB 0
  DATAFILEMNG_LOG_BAD_CHECK_VALUE,  // u32csum does not match
  DATAFILEMNG_LOG_SHORT_SUBHEADER,  // version 11 without its 8 bytes
};

// What one read delivered: the header, the sub-header (zero for version 10),
// and how many records were whole and handed on.
struct DataFileMng_LogRead {
  DataFileMng_LogHeader header;
  DataFileMng_SubHeaderV1 sub;
  S32 s32Records;
};

using DATAFILEMNG_POINT_FUNCTION = void (*)(const DataFileMng_LogPoint& point, void* pvContext);

// Reads a whole log image: header, sub-header, then the records the header
// claims, as far as whole records are present (a trailing part of a record
// is ignored). Each record goes to pfnPoint (may be null). Records are only
// read from an acceptable header.
DATAFILEMNG_LOG_READ U_DATAFILEMNG_eReadLog(const U8* pu8Data, size_t size, DataFileMng_LogRead* pRead,
                                            DATAFILEMNG_POINT_FUNCTION pfnPoint, void* pvContext);
// One record of a log with the given version and sample fields, from at
// least its record size of bytes.
DataFileMng_LogPoint U_DATAFILEMNG_sReadPoint(const U8* pu8Record, U32 u32vers, U8 nSampleFields);
// The record size of a log: 20 for version 10, (5 + n) × 4 for version 11.
size_t U_DATAFILEMNG_uRecordSize(U32 u32vers, U8 nSampleFields);

// ---- "index.aic": S32 N, N boxes of four f64, N keys of 8 bytes ----
inline constexpr S32 DATAFILEMNG_INDEX_MAX = 5000;

enum DATAFILEMNG_INDEX_READ : U8 {
  DATAFILEMNG_INDEX_OK = 0,
  DATAFILEMNG_INDEX_BAD_SIZE,  // fewer than 4 bytes, or N outside 0..5000
  DATAFILEMNG_INDEX_SHORT_BB,  // fewer than 32 × N bytes of boxes
  DATAFILEMNG_INDEX_SHORT_H,   // fewer than 8 × N bytes of keys
};

// Reads an index image into the arrays (boxes: 4 × DATAFILEMNG_INDEX_MAX
// values, keys: DATAFILEMNG_INDEX_MAX). *ps32Size is the entry count on
// success, 0 otherwise.
DATAFILEMNG_INDEX_READ U_DATAFILEMNG_eReadIndex(const U8* pu8Data, size_t size, double* pdBoxes, U64* pu64Keys,
                                                S32* ps32Size);
// Writes the image of an index of s32Size entries; returns its length
// (4 + 40 × s32Size), 0 when the buffer is too small or the size out of range.
size_t U_DATAFILEMNG_uWriteIndex(const double* pdBoxes, const U64* pu64Keys, S32 s32Size, U8* pu8Out,
                                 size_t outSize);
