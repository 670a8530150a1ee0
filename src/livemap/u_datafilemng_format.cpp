/*
 * Converts log and index images between raw bytes and the structures of the manager. Small put and
 * get helpers move integers one byte at a time, and floating-point values pass through them as bit
 * patterns; the header, sub-header, point and box code is built on these. The two image readers
 * check sizes and header fields before they touch records or entries, so a damaged image ends in a
 * result code. No state is kept between calls, and the caller owns every buffer.
 */
#include "livemap/u_datafilemng_format.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Shifting out the low byte first gives the same bytes on any host: 11 becomes 0B 00 00 00.
void put_u32(U8* p, U32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
U32 get_u32(const U8* p) {
  U32 v = 0;
  // The cast to U32 comes before the shift because a U8 would otherwise be promoted to a signed
  // int, and a byte of 80 hex or more shifted by 24 would reach its sign bit.
  for (int i = 0; i < 4; ++i) v |= static_cast<U32>(p[i]) << (8 * i);
  return v;
}
void put_u64(U8* p, U64 v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
U64 get_u64(const U8* p) {
  U64 v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<U64>(p[i]) << (8 * i);
  return v;
}
void put_f64(U8* p, double d) { put_u64(p, std::bit_cast<U64>(d)); }
double get_f64(const U8* p) { return std::bit_cast<double>(get_u64(p)); }
void put_f32(U8* p, float f) { put_u32(p, std::bit_cast<U32>(f)); }
float get_f32(const U8* p) { return std::bit_cast<float>(get_u32(p)); }

// |value| × weight truncated toward zero, modulo 2^32; not a number and an
// infinite product count 0.
U32 weighted(double value, U32 weight) {
  // The absolute value makes south and west count like north and east, and keeps the product from
  // being negative, which could not be converted to U32.
  const double product = std::fabs(value) * static_cast<double>(weight);
  if (!std::isfinite(product)) return 0;
  // A direct conversion is defined only below 2^32. A larger product is truncated and reduced
  // first: 4294967300.7 becomes 4294967300, then 4.
  if (product < 4294967296.0) return static_cast<U32>(product);
  const double reduced = std::fmod(std::trunc(product), 4294967296.0);
  return static_cast<U32>(reduced);
}

}  // namespace

void U_DATAFILEMNG_vPackHeader(const DataFileMng_LogHeader& h, U8 (&out)[DATAFILEMNG_HEADER_SIZE]) {
  put_u32(out + 0, h.u32vers);
  put_u32(out + 4, h.u32Ts);
  put_u32(out + 8, h.u32vers2);
  put_u32(out + 12, h.u32HasBB);
  put_f64(out + 16, h.dBBLatMax);
  put_f64(out + 24, h.dBBLatMin);
  put_f64(out + 32, h.dBBLongMax);
  put_f64(out + 40, h.dBBLongMin);
  put_u32(out + 48, h.u32csum);
  put_u32(out + 52, static_cast<U32>(h.s32Data));
}

DataFileMng_LogHeader U_DATAFILEMNG_sUnpackHeader(const U8 (&in)[DATAFILEMNG_HEADER_SIZE]) {
  DataFileMng_LogHeader h{};
  h.u32vers = get_u32(in + 0);
  h.u32Ts = get_u32(in + 4);
  h.u32vers2 = get_u32(in + 8);
  h.u32HasBB = get_u32(in + 12);
  h.dBBLatMax = get_f64(in + 16);
  h.dBBLatMin = get_f64(in + 24);
  h.dBBLongMax = get_f64(in + 32);
  h.dBBLongMin = get_f64(in + 40);
  h.u32csum = get_u32(in + 48);
  h.s32Data = static_cast<S32>(get_u32(in + 52));
  return h;
}

void U_DATAFILEMNG_vPackSubHeader(const DataFileMng_SubHeaderV1& s, U8 (&out)[DATAFILEMNG_SUBHEADER_SIZE]) {
  out[0] = s.nWaterType;
  out[1] = s.nTemp1;
  out[2] = s.nTemp2;
  out[3] = s.nSampleFields;
  put_f32(out + 4, s.fGlobalGainQV);
}

DataFileMng_SubHeaderV1 U_DATAFILEMNG_sUnpackSubHeader(const U8 (&in)[DATAFILEMNG_SUBHEADER_SIZE]) {
  DataFileMng_SubHeaderV1 s{};
  s.nWaterType = in[0];
  s.nTemp1 = in[1];
  s.nTemp2 = in[2];
  s.nSampleFields = in[3];
  s.fGlobalGainQV = get_f32(in + 4);
  return s;
}

void U_DATAFILEMNG_vPackPoint(const DataFileMng_LogPoint& p, U8 (&out)[DATAFILEMNG_RECORD_SIZE]) {
  put_f64(out + 0, p.dLat);
  put_f64(out + 8, p.dLong);
  put_f32(out + 16, p.fDpt);
  put_u32(out + 20, p.u32TimeStampms);
  put_f32(out + 24, p.fHardness);
  put_f32(out + 28, p.fWeed);
}

// The additions wrap in U32. With u32Ts 100, both latitudes 1.0 and both longitudes -2.0 the sum
// is 100 + 1000003 + 1000033 + 2000074 + 2000078 = 6000288. The record count is not part of it, so
// the deletion code can store a smaller s32Data and leave u32csum as it is.
U32 U_DATAFILEMNG_u32CheckValue(const DataFileMng_LogHeader& h) {
  U32 sum = h.u32Ts;
  sum += weighted(h.dBBLatMin, DATAFILEMNG_CSUM_WEIGHT_LAT_MIN);
  sum += weighted(h.dBBLatMax, DATAFILEMNG_CSUM_WEIGHT_LAT_MAX);
  sum += weighted(h.dBBLongMax, DATAFILEMNG_CSUM_WEIGHT_LONG_MAX);
  sum += weighted(h.dBBLongMin, DATAFILEMNG_CSUM_WEIGHT_LONG_MIN);
  return sum;
}

BOOLEAN U_DATAFILEMNG_bHeaderAcceptable(const DataFileMng_LogHeader& h) {
  if (h.u32vers != DATAFILEMNG_VERSION_10 && h.u32vers != DATAFILEMNG_VERSION_11) return FALSE;
  if (h.u32HasBB == 0) return FALSE;
  return h.u32csum == U_DATAFILEMNG_u32CheckValue(h) ? TRUE : FALSE;
}

U32 U_DATAFILEMNG_u32XFields(U8 nSampleFields) { return static_cast<U32>(std::popcount(nSampleFields)); }

// Five 4-byte units hold the two doubles and the depth. Sample fields 7 have three set bits,
// giving (5 + 3) × 4 = 32 bytes; 0 gives 20. Any version but 10 is sized as version 11, so callers
// check the version first.
size_t U_DATAFILEMNG_uRecordSize(U32 u32vers, U8 nSampleFields) {
  if (u32vers == DATAFILEMNG_VERSION_10) return DATAFILEMNG_V10_RECORD_SIZE;
  return (5u + U_DATAFILEMNG_u32XFields(nSampleFields)) * 4u;
}

DataFileMng_LogPoint U_DATAFILEMNG_sReadPoint(const U8* r, U32 u32vers, U8 nSampleFields) {
  DataFileMng_LogPoint p{};
  p.dLat = get_f64(r + 0);
  p.dLong = get_f64(r + 8);
  p.fDpt = get_f32(r + 16);
  p.u32TimeStampms = 0;
  p.fHardness = -1.0F;
  p.fWeed = -1.0F;
  // Both versions share the first 20 bytes, so the deletion code passes version 10 for any record
  // when it needs only the position.
  if (u32vers != DATAFILEMNG_VERSION_11) return p;
  // The field of bit k lies at 20 + 4 × (set bits below k).
  size_t offset = 20;
  // The offset advances only for fields that are present. Sample fields 6 put hardness at 20 and
  // vegetation at 24; 5 put the stamp at 20 and vegetation at 24. Higher bits lie behind these
  // three and cannot move them.
  for (U32 bit = 0; bit < 3; ++bit) {
    if ((nSampleFields & (1u << bit)) == 0) continue;
    if (bit == 0) p.u32TimeStampms = get_u32(r + offset);
    if (bit == 1) p.fHardness = get_f32(r + offset);
    if (bit == 2) p.fWeed = get_f32(r + offset);
    offset += 4;
  }
  return p;
}

// *pRead is filled in stages: zeroed at the start, given the header once 56 bytes are there, and
// given the sub-header and record count only on success. After a bad version or check value the
// caller can still look at the header, with s32Records 0.
DATAFILEMNG_LOG_READ U_DATAFILEMNG_eReadLog(const U8* pu8Data, size_t size, DataFileMng_LogRead* pRead,
                                            DATAFILEMNG_POINT_FUNCTION pfnPoint, void* pvContext) {
  DataFileMng_LogRead read{};
  if (pRead != nullptr) *pRead = read;
  if (pu8Data == nullptr || size < DATAFILEMNG_HEADER_SIZE) return DATAFILEMNG_LOG_SHORT_HEADER;
  U8 header[DATAFILEMNG_HEADER_SIZE];
  std::memcpy(header, pu8Data, sizeof header);
  read.header = U_DATAFILEMNG_sUnpackHeader(header);
  if (pRead != nullptr) *pRead = read;
  if (read.header.u32vers != DATAFILEMNG_VERSION_10 && read.header.u32vers != DATAFILEMNG_VERSION_11) {
    return DATAFILEMNG_LOG_BAD_VERSION;
  }
  if (read.header.u32HasBB == 0) return DATAFILEMNG_LOG_NOT_FINISHED;
  if (read.header.u32csum != U_DATAFILEMNG_u32CheckValue(read.header)) return DATAFILEMNG_LOG_BAD_CHECK_VALUE;
  size_t offset = DATAFILEMNG_V10_DATA_OFFSET;
  if (read.header.u32vers == DATAFILEMNG_VERSION_11) {
    if (size < DATAFILEMNG_V11_DATA_OFFSET) return DATAFILEMNG_LOG_SHORT_SUBHEADER;
    U8 sub[DATAFILEMNG_SUBHEADER_SIZE];
    std::memcpy(sub, pu8Data + DATAFILEMNG_HEADER_SIZE, sizeof sub);
    read.sub = U_DATAFILEMNG_sUnpackSubHeader(sub);
    offset = DATAFILEMNG_V11_DATA_OFFSET;
  }
  const size_t recordSize = U_DATAFILEMNG_uRecordSize(read.header.u32vers, read.sub.nSampleFields);
  // The size checks above guarantee size >= offset, so the unsigned subtraction cannot wrap, and a
  // record is at least 20 bytes, so the divisor is not zero. A 150-byte version 11 image with
  // 32-byte records holds (150 - 64) / 32 = 2 whole ones, even if the header claims 5.
  const size_t present = (size - offset) / recordSize;
  // A negative count must become 0 before the cast, or it would turn into a huge size_t.
  const size_t claimed = read.header.s32Data > 0 ? static_cast<size_t>(read.header.s32Data) : 0;
  const size_t count = claimed < present ? claimed : present;
  for (size_t i = 0; i < count; ++i) {
    const DataFileMng_LogPoint point =
        U_DATAFILEMNG_sReadPoint(pu8Data + offset + i * recordSize, read.header.u32vers, read.sub.nSampleFields);
    if (pfnPoint != nullptr) pfnPoint(point, pvContext);
  }
  read.s32Records = static_cast<S32>(count);
  if (pRead != nullptr) *pRead = read;
  return DATAFILEMNG_LOG_OK;
}

DATAFILEMNG_INDEX_READ U_DATAFILEMNG_eReadIndex(const U8* pu8Data, size_t size, double* pdBoxes, U64* pu64Keys,
                                                S32* ps32Size) {
  if (ps32Size != nullptr) *ps32Size = 0;
  if (pu8Data == nullptr || size < 4) return DATAFILEMNG_INDEX_BAD_SIZE;
  const S32 n = static_cast<S32>(get_u32(pu8Data));
  if (n < 0 || n > DATAFILEMNG_INDEX_MAX) return DATAFILEMNG_INDEX_BAD_SIZE;
  const size_t count = static_cast<size_t>(n);
  // Both length checks run before the first store, so a short image leaves the arrays untouched.
  // Two entries need 4 + 64 + 16 = 84 bytes.
  if (size - 4 < 32 * count) return DATAFILEMNG_INDEX_SHORT_BB;
  if (size - 4 - 32 * count < 8 * count) return DATAFILEMNG_INDEX_SHORT_H;
  for (size_t i = 0; i < 4 * count; ++i) pdBoxes[i] = get_f64(pu8Data + 4 + 8 * i);
  // A key is the name's eight bytes in name order.
  for (size_t i = 0; i < count; ++i) std::memcpy(&pu64Keys[i], pu8Data + 4 + 32 * count + 8 * i, 8);
  if (ps32Size != nullptr) *ps32Size = n;
  return DATAFILEMNG_INDEX_OK;
}

size_t U_DATAFILEMNG_uWriteIndex(const double* pdBoxes, const U64* pu64Keys, S32 s32Size, U8* pu8Out,
                                 size_t outSize) {
  if (s32Size < 0 || s32Size > DATAFILEMNG_INDEX_MAX) return 0;
  const size_t count = static_cast<size_t>(s32Size);
  const size_t length = 4 + 40 * count;
  // Nothing is written unless the whole image fits; the largest index, 5000 entries, takes 200004
  // bytes.
  if (pu8Out == nullptr || outSize < length) return 0;
  put_u32(pu8Out, static_cast<U32>(s32Size));
  for (size_t i = 0; i < 4 * count; ++i) put_f64(pu8Out + 4 + 8 * i, pdBoxes[i]);
  // Keys are copied raw, as in the reader, because put_u64 would reverse the name's bytes on a
  // big-endian host.
  for (size_t i = 0; i < count; ++i) std::memcpy(pu8Out + 4 + 32 * count + 8 * i, &pu64Keys[i], 8);
  return length;
}
