// The sonar recording format on the card: the 64-byte header file
// "R%05d.DAT", and per beam slot a data file "B%03d.SON" of tagged ping
// records and an index file "B%03d.IDX" of 8-byte entries. Every multi-byte
// field is big-endian and written field by field.
//
// A ping record is a record mark (C0 DE AB 21, or 20 for a simulated ping),
// then tagged fields: the top two bits of a tag give the width of its value
// (none, 1, 4 or 8 bytes), the low six bits the field number; field 33 ends
// the header and the samples follow. A reader skips fields it does not know
// by their width class.
//
// The encoders and the record parser are pure (bytes in, result out): the
// parser reads through a byte source, so the card's files and a memory
// buffer (tests, fuzzing) go through the same code.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/types.h"
#include "sonar/sonar_types.h"
#include "ui/u_capture.h"

inline constexpr U32 SON_RECORD_HEADER_BYTES = 67;
// The record buffer: a record's header and at most MAX_SAMPLES_PER_PING samples.
inline constexpr U32 SON_RECORD_BUFFER_BYTES = 89070;
static_assert(SON_RECORD_BUFFER_BYTES >= SON_RECORD_HEADER_BYTES + MAX_SAMPLES_PER_PING);
inline constexpr U32 IDX_ENTRY_BYTES = 8;
inline constexpr U32 SONAR_RECORD_HEADER_BYTES = 64;
inline constexpr U8 SONAR_RECORD_VERSION = 0xC1;
// Beam slots of a recording (files B000 to B004).
inline constexpr U32 SONAR_RECORD_SLOTS = 5;

// Heading and speed words carry this bit when the value was valid.
inline constexpr U32 SON_VALUE_VALID = 0x10000;

// Field numbers of the record's tags.
enum SON_FIELD : U8 {
  SON_FIELD_INDEX = 0,
  SON_FIELD_TIME = 1,
  SON_FIELD_LONGITUDE = 2,
  SON_FIELD_LATITUDE = 3,
  SON_FIELD_HEADING = 4,
  SON_FIELD_SPEED = 5,
  SON_FIELD_DEPTH = 7,
  SON_FIELD_BEAM = 16,
  SON_FIELD_TRANSDUCER = 17,
  SON_FIELD_FREQUENCY = 18,
  SON_FIELD_CYCLES = 19,
  SON_FIELD_POWER = 20,
  SON_FIELD_SAMPLE_PERIOD = 21,
  SON_FIELD_NOISE = 22,
  SON_FIELD_PEAK_NOISE = 23,
  SON_FIELD_SAMPLE_COUNT = 32,
  SON_FIELD_SAMPLES = 33,
};

// The header file (SONAR_RECORD_THUMB_HEADER, ui/u_capture.h) on the card
// is the 64 bytes of T_MMC_vEncodeRecordHeader.

// The values of one record's header that do not come from the descriptor.
struct SON_RECORD_VALUES {
  U32 u32RecordIndex;
  U32 u32TimeStampMs;
  U32 u32HeadingWord;  // heading × 10, | SON_VALUE_VALID; 0 when invalid
  U32 u32SpeedWord;    // speed × 10, | SON_VALUE_VALID; 0 when invalid
  U32 u32DepthWord;    // depth × 10; 0 when invalid
  U8 u8Slot;
};

// Big-endian helpers.
inline void SON_vPutU32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}
inline U32 SON_u32GetU32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// Writes the record of `pPing` (its header and its samples, at most
// MAX_SAMPLES_PER_PING of them, the count field matching) into `pu8Out`
// (SON_RECORD_BUFFER_BYTES); returns the record's length.
U32 T_MMC_u32BuildPingRecord(U8* pu8Out, const PING_DESCRIPTOR* pPing, const SON_RECORD_VALUES& values);

// The header's 64 bytes and back.
void T_MMC_vEncodeRecordHeader(const SONAR_RECORD_THUMB_HEADER& header, U8 au8Out[SONAR_RECORD_HEADER_BYTES]);
void T_MMC_vDecodeRecordHeader(const U8 au8In[SONAR_RECORD_HEADER_BYTES], SONAR_RECORD_THUMB_HEADER* pHeader);

// An index entry's 8 bytes.
void T_MMC_vEncodeIndexEntry(U32 u32TimeStampMs, U32 u32Offset, U8 au8Out[IDX_ENTRY_BYTES]);

// The slot a ping of `beam` is stored in: the transducers 15, 17, 18, 28,
// 30, 33 and 35 store beam 4 as slot 3 (26, 31, 36 and 37 keep slot 4),
// transducer 15 stores beam 0 as slot 2; any other ping keeps its beam.
U8 T_MMC_u8StoredSlot(U8 u8Transducer, BEAM beam);
// The beam of a played ping: the inverse of the storing above.
BEAM T_MMC_ePlayedBeam(U8 u8Transducer, U8 u8Slot);

// ---- Reading a record ----

// Where the parser takes its bytes from.
class SON_BYTE_SOURCE {
 public:
  virtual ~SON_BYTE_SOURCE() = default;
  // Exactly `n` bytes into `pDst`; false when fewer are left.
  virtual bool read(void* pDst, size_t n) = 0;
  // Passes over `n` bytes; false when fewer are left.
  virtual bool skip(size_t n) = 0;
};

// Bytes in memory.
class SON_MEMORY_SOURCE final : public SON_BYTE_SOURCE {
 public:
  SON_MEMORY_SOURCE(const U8* pData, size_t size) : m_pData(pData), m_size(size) {}
  bool read(void* pDst, size_t n) override;
  bool skip(size_t n) override;
  size_t position() const { return m_pos; }

 private:
  const U8* m_pData;
  size_t m_size;
  size_t m_pos = 0;
};

// An open file, from its current position.
class SON_FILE_SOURCE final : public SON_BYTE_SOURCE {
 public:
  explicit SON_FILE_SOURCE(FILE* pFile) : m_pFile(pFile) {}
  bool read(void* pDst, size_t n) override;
  bool skip(size_t n) override;

 private:
  FILE* m_pFile;
};

enum SON_PARSE_RESULT : U32 {
  SON_PARSE_OK = 0,
  SON_PARSE_BAD_MARK,      // not a record mark
  SON_PARSE_STREAM_ERROR,  // the record ends before its samples
  SON_PARSE_BAD_BEAM,      // a beam slot the unit does not have (5 or more)
  SON_PARSE_DROPPED,       // the fast-mode decision dropped the ping
};

// What the record held beside the descriptor's fields.
struct SON_RECORD_FIELDS {
  U32 u32HeadingWord;
  U32 u32SpeedWord;
  U32 u32DepthWord;
  BOOLEAN bHeading;
  BOOLEAN bSpeed;
  U32 u32RecordedSamples;  // the count the record claimed
};

// Asked at the transmit-cycles field when the cycles are not 0; false drops
// the ping (the fast modes keep one ping in two or four).
using SON_KEEP_PING = bool (*)(void* pContext);

// Reads one record (mark, tags, samples) into the descriptor: the sample
// count delivered is at most MAX_SAMPLES_PER_PING and matches the samples
// read into `pu8RawSonarData` (which must hold that many). The beam field
// comes back as the played beam. A null `keep` keeps every ping.
SON_PARSE_RESULT T_MMC_eParsePingRecord(SON_BYTE_SOURCE& source, PING_DESCRIPTOR* pPing, SON_RECORD_FIELDS* pFields,
                                        SON_KEEP_PING keep = nullptr, void* pContext = nullptr);
