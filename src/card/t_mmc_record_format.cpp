/*
 * Turns pings, recording headers and index entries into the card's big-endian bytes and reads
 * pings and headers back. The writing side fills a buffer of the caller's in one pass and never
 * checks its length, so the sizes given in the header are preconditions. The parser pulls a record
 * tag by tag through a SON_BYTE_SOURCE and stores each value as it arrives, so an early return
 * leaves the descriptor partly filled. The builder stores the slot it is handed; the parser turns
 * slot and transducer back into a beam once both are known. Nothing is kept between calls except a
 * source's position.
 */
#include "card/t_mmc_record_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Tag widths: the top two bits of a tag.
constexpr U8 kWidthNone = 0x00;
// Field numbers stay below 64, so OR-ing one in leaves the width bits alone: field 16 with one
// byte is tag 0x50, field 7 with four bytes is 0x87.
constexpr U8 kWidth1 = 0x40;
constexpr U8 kWidth4 = 0x80;
constexpr U8 kFieldBits = 0x3F;

// The three fixed bytes of the mark; the fourth varies and is written and tested apart.
constexpr U8 kMark[3] = {0xC0, 0xDE, 0xAB};
constexpr U8 kMarkLive = 0x21;
constexpr U8 kMarkSimulated = 0x20;

// Two bits leave only 3 for the default. The writer below has no 8-byte form, but a reader must
// know its width to stay in step.
size_t width_of(U8 tag) {
  switch (tag >> 6) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 4;
    default:
      return 8;
  }
}

// An unchecked cursor over the caller's buffer: every call moves it by exactly what it wrote.
class Writer {
 public:
  explicit Writer(U8* p) : m_p(p) {}
  void tag4(U8 field, U32 v) {
    *m_p++ = static_cast<U8>(kWidth4 | field);
    SON_vPutU32(m_p, v);
    m_p += 4;
  }
  void tag1(U8 field, U8 v) {
    *m_p++ = static_cast<U8>(kWidth1 | field);
    *m_p++ = v;
  }
  void tag0(U8 field) { *m_p++ = static_cast<U8>(kWidthNone | field); }
  void bytes(const void* src, size_t n) {
    std::memcpy(m_p, src, n);
    m_p += n;
  }
  U8* at() const { return m_p; }

 private:
  U8* m_p;
};

// The transducers whose beam 4 is stored as slot 3.
bool beam4_as_slot3(U8 transducer) {
  switch (transducer) {
    case 15:
    case 17:
    case 18:
    case 28:
    case 30:
    case 33:
    case 35:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Can be undone only while a moved beam has the slot to itself: with transducer 15 both beam 0 and
// beam 2 give slot 2, and slot 2 plays as beam 0.
U8 T_MMC_u8StoredSlot(U8 u8Transducer, BEAM beam) {
  if (beam == 4 && beam4_as_slot3(u8Transducer)) return 3;
  if (beam == 0 && u8Transducer == 15) return 2;
  return beam;
}

BEAM T_MMC_ePlayedBeam(U8 u8Transducer, U8 u8Slot) {
  if (u8Slot == 3 && beam4_as_slot3(u8Transducer)) return 4;
  if (u8Slot == 2 && u8Transducer == 15) return 0;
  return u8Slot;
}

U32 T_MMC_u32BuildPingRecord(U8* pu8Out, const PING_DESCRIPTOR* pPing, const SON_RECORD_VALUES& v) {
  // Clamped once, before the count field is written, so count, samples and returned length agree
  // and the record fits its buffer.
  const U32 samples = std::min<U32>(pPing->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  Writer w(pu8Out);
  w.bytes(kMark, sizeof kMark);
  const U8 last = pPing->bSimulated ? kMarkSimulated : kMarkLive;
  w.bytes(&last, 1);
  w.tag4(SON_FIELD_INDEX, v.u32RecordIndex);
  w.tag4(SON_FIELD_TIME, v.u32TimeStampMs);
  w.tag4(SON_FIELD_LONGITUDE, static_cast<U32>(pPing->Location.s32LongitudeMM));
  w.tag4(SON_FIELD_LATITUDE, static_cast<U32>(pPing->Location.s32LatitudeMM));
  w.tag4(SON_FIELD_HEADING, v.u32HeadingWord);
  w.tag4(SON_FIELD_SPEED, v.u32SpeedWord);
  w.tag4(SON_FIELD_DEPTH, v.u32DepthWord);
  w.tag1(SON_FIELD_BEAM, v.u8Slot);
  w.tag1(SON_FIELD_TRANSDUCER, pPing->u8Transducer);
  w.tag4(SON_FIELD_FREQUENCY, pPing->u32TransmitFrequencyHertz);
  w.tag1(SON_FIELD_CYCLES, pPing->u8TransmitCycles);
  w.tag1(SON_FIELD_POWER, pPing->u8TransmitPower);
  w.tag4(SON_FIELD_SAMPLE_PERIOD, pPing->u32SamplePeriodMicroSeconds);
  w.tag1(SON_FIELD_NOISE, pPing->u8NoiseLevel);
  w.tag1(SON_FIELD_PEAK_NOISE, pPing->u8PeakNoiseLevel);
  // Must come before the samples tag: the parser stops at that tag and reads as many samples as
  // the count seen so far.
  w.tag4(SON_FIELD_SAMPLE_COUNT, samples);
  w.tag0(SON_FIELD_SAMPLES);
  if (samples != 0) {
    if (pPing->pu8RawSonarData != nullptr) {
      std::memcpy(w.at(), pPing->pu8RawSonarData, samples);
    } else {
      // Without sample data the record still carries the counted bytes, as zeros, so a reader
      // stays in step.
      std::memset(w.at(), 0, samples);
    }
  }
  // The constant must match the fields above: 4 mark bytes, ten 4-byte fields of 5 bytes, six
  // 1-byte fields of 2 and the bare samples tag make 4 + 50 + 12 + 1 = 67.
  return SON_RECORD_HEADER_BYTES + samples;
}

void T_MMC_vEncodeRecordHeader(const SONAR_RECORD_THUMB_HEADER& h, U8 o[SONAR_RECORD_HEADER_BYTES]) {
  std::memset(o, 0, SONAR_RECORD_HEADER_BYTES);
  o[0] = h.u8Version;
  o[1] = h.u8WaterType;
  o[2] = h.u8BatteryVoltage;
  o[3] = h.bWaypointValid ? 1 : 0;
  SON_vPutU32(o + 4, h.u32ModelNumber);
  SON_vPutU32(o + 8, h.u32Temperature);
  SON_vPutU32(o + 12, h.u32Pressure);
  o[16] = h.u8WaypointStatus;
  o[17] = h.u8WaypointIcon;
  o[18] = static_cast<U8>(h.u16WaypointDepth >> 8);
  o[19] = static_cast<U8>(h.u16WaypointDepth);
  SON_vPutU32(o + 20, h.u32WaypointDateTime);
  SON_vPutU32(o + 24, static_cast<U32>(h.s32WaypointX));
  SON_vPutU32(o + 28, static_cast<U32>(h.s32WaypointY));
  // Copied by length, not as a string, since a wide-text name can hold zero bytes.
  std::memcpy(o + 32, h.acWaypointName, SONAR_RECORD_NAME_BYTES);
  SON_vPutU32(o + 44, h.u32NumberOfPings);
  SON_vPutU32(o + 48, h.u32TotalTimeMs);
  SON_vPutU32(o + 52, h.u32PingSizeBytes);
  SON_vPutU32(o + 56, h.u32FirstPingPeriodMs);
  SON_vPutU32(o + 60, h.u32BeamMask);
}

void T_MMC_vDecodeRecordHeader(const U8 in[SONAR_RECORD_HEADER_BYTES], SONAR_RECORD_THUMB_HEADER* h) {
  h->u8Version = in[0];
  h->u8WaterType = in[1];
  h->u8BatteryVoltage = in[2];
  h->bWaypointValid = in[3];
  h->u32ModelNumber = SON_u32GetU32(in + 4);
  h->u32Temperature = SON_u32GetU32(in + 8);
  h->u32Pressure = SON_u32GetU32(in + 12);
  h->u8WaypointStatus = in[16];
  h->u8WaypointIcon = in[17];
  h->u16WaypointDepth = static_cast<U16>((in[18] << 8) | in[19]);
  h->u32WaypointDateTime = SON_u32GetU32(in + 20);
  h->s32WaypointX = static_cast<S32>(SON_u32GetU32(in + 24));
  h->s32WaypointY = static_cast<S32>(SON_u32GetU32(in + 28));
  std::memcpy(h->acWaypointName, in + 32, SONAR_RECORD_NAME_BYTES);
  // Ends the name inside its field whatever the file held.
  h->acWaypointName[SONAR_RECORD_NAME_BYTES - 1] = '\0';
  h->u32NumberOfPings = SON_u32GetU32(in + 44);
  h->u32TotalTimeMs = SON_u32GetU32(in + 48);
  h->u32PingSizeBytes = SON_u32GetU32(in + 52);
  h->u32FirstPingPeriodMs = SON_u32GetU32(in + 56);
  h->u32BeamMask = SON_u32GetU32(in + 60);
}

void T_MMC_vEncodeIndexEntry(U32 u32TimeStampMs, U32 u32Offset, U8 o[IDX_ENTRY_BYTES]) {
  SON_vPutU32(o, u32TimeStampMs);
  SON_vPutU32(o + 4, u32Offset);
}

bool SON_MEMORY_SOURCE::read(void* pDst, size_t n) {
  // The position never passes the size, so the subtraction cannot wrap, while `m_pos + n` could
  // for a huge `n`. A refused read leaves the position where it was.
  if (n > m_size - m_pos) return false;
  if (n != 0) std::memcpy(pDst, m_pData + m_pos, n);
  m_pos += n;
  return true;
}

bool SON_MEMORY_SOURCE::skip(size_t n) {
  if (n > m_size - m_pos) return false;
  m_pos += n;
  return true;
}

// Unlike the memory source, a short read has already moved the file position.
bool SON_FILE_SOURCE::read(void* pDst, size_t n) { return n == 0 || std::fread(pDst, 1, n, m_pFile) == n; }

// Reads the bytes away instead of seeking, because a seek past the end of a file can succeed and
// hide the missing bytes. Skipping 20 bytes takes reads of 8, 8 and 4.
bool SON_FILE_SOURCE::skip(size_t n) {
  U8 scratch[8];
  while (n > 0) {
    const size_t k = std::min(n, sizeof scratch);
    if (std::fread(scratch, 1, k, m_pFile) != k) return false;
    n -= k;
  }
  return true;
}

// Fields absent from the record keep what the descriptor held before. On any result but
// SON_PARSE_OK the source can stand in the middle of a record, so the caller must reposition it
// before the next one.
SON_PARSE_RESULT T_MMC_eParsePingRecord(SON_BYTE_SOURCE& src, PING_DESCRIPTOR* p, SON_RECORD_FIELDS* f,
                                        SON_KEEP_PING keep, void* pContext) {
  *f = SON_RECORD_FIELDS{};
  U8 mark[4];
  if (!src.read(mark, sizeof mark)) return SON_PARSE_STREAM_ERROR;
  if (std::memcmp(mark, kMark, sizeof kMark) != 0) return SON_PARSE_BAD_MARK;
  if (mark[3] != 0x21 && mark[3] != 0x20 && mark[3] != 0xC0 && mark[3] != 0xC1) return SON_PARSE_BAD_MARK;
  // A played ping is delivered as not simulated, even when the mark ends in 20.
  p->bSimulated = FALSE;
  // Stays 0 until the samples are in, so a dropped or broken record never claims any.
  p->u32NumberOfSamples = 0;
  bool lon = false, lat = false;
  U8 slot = 0;
  for (;;) {
    U8 tag = 0;
    if (!src.read(&tag, 1)) return SON_PARSE_STREAM_ERROR;
    const size_t width = width_of(tag);
    // A tag without a value reads nothing and leaves `v` at 0.
    U8 raw[8] = {};
    if (!src.read(raw, width)) return SON_PARSE_STREAM_ERROR;
    // The value as an unsigned number: the last four bytes of a wide value.
    U32 v = 0;
    if (width == 1) v = raw[0];
    if (width == 4) v = SON_u32GetU32(raw);
    if (width == 8) v = SON_u32GetU32(raw + 4);
    // Only the field number selects the case; a known field is accepted in any width.
    switch (tag & kFieldBits) {
      case SON_FIELD_INDEX:
        p->u32PingIndex = v;
        break;
      case SON_FIELD_TIME:
        p->u32TimeStampMilliSeconds = v;
        break;
      case SON_FIELD_LONGITUDE:
        p->Location.s32LongitudeMM = static_cast<S32>(v);
        lon = true;
        break;
      case SON_FIELD_LATITUDE:
        p->Location.s32LatitudeMM = static_cast<S32>(v);
        lat = true;
        break;
      case SON_FIELD_HEADING:
        // Handed on raw, with SON_VALUE_VALID still inside; the flag says only that the field was
        // present.
        f->u32HeadingWord = v;
        f->bHeading = TRUE;
        break;
      case SON_FIELD_SPEED:
        f->u32SpeedWord = v;
        f->bSpeed = TRUE;
        break;
      case SON_FIELD_DEPTH:
        f->u32DepthWord = v;
        break;
      case SON_FIELD_BEAM:
        // A slot the pipeline has no beam for would index past its tables.
        if (v >= SONAR_RECORD_SLOTS) return SON_PARSE_BAD_BEAM;
        slot = static_cast<U8>(v);
        break;
      case SON_FIELD_TRANSDUCER:
        p->u8Transducer = static_cast<U8>(v);
        break;
      case SON_FIELD_FREQUENCY:
        p->u32TransmitFrequencyHertz = v;
        break;
      case SON_FIELD_CYCLES:
        p->u8TransmitCycles = static_cast<U8>(v);
        // In the builder's order the index, time, position and beam are already stored when `keep`
        // is asked, and a dropped ping costs no sample read.
        if (v != 0 && keep != nullptr && !keep(pContext)) return SON_PARSE_DROPPED;
        break;
      case SON_FIELD_POWER:
        p->u8TransmitPower = static_cast<U8>(v);
        break;
      case SON_FIELD_SAMPLE_PERIOD:
        p->u32SamplePeriodMicroSeconds = v;
        break;
      case SON_FIELD_NOISE:
        p->u8NoiseLevel = static_cast<U8>(v);
        break;
      case SON_FIELD_PEAK_NOISE:
        p->u8PeakNoiseLevel = static_cast<U8>(v);
        break;
      case SON_FIELD_SAMPLE_COUNT:
        f->u32RecordedSamples = v;
        break;
      case SON_FIELD_SAMPLES: {
        // At most the descriptor's buffer; the count delivered is the count read.
        const U32 n = std::min<U32>(f->u32RecordedSamples, MAX_SAMPLES_PER_PING);
        // When the claimed count is above the limit, the rest of the samples stay unread in the
        // source.
        if (n != 0 && (p->pu8RawSonarData == nullptr || !src.read(p->pu8RawSonarData, n))) {
          return SON_PARSE_STREAM_ERROR;
        }
        p->u32NumberOfSamples = n;
        p->Location.bPositionValid = (lon && lat) ? TRUE : FALSE;
        // Done here and not at the beam tag, because the builder writes the beam before the
        // transducer and the mapping needs both.
        p->Beam = T_MMC_ePlayedBeam(p->u8Transducer, slot);
        return SON_PARSE_OK;
      }
      default:
        break;  // a field this reader does not know: its value is passed over
    }
  }
}
