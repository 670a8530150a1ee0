// Navigation exchange records (navdata/t_nav_data.h).
#include "navdata/t_nav_data.h"

#include <cstdlib>
#include <cstring>

#include "navdata/t_nav_nvram.h"
#include "navdata/u_nav_track.h"
#include "runtime/ls_fs.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"

namespace {

// Turns waypoints, group slots, routes and tracks between host order and the big-endian form of
// their records, and lifts older layouts to version 3. A reader takes T_NAV_DATA_bReadHeader
// first, then T_NAV_DATA_pvReadItem, which checks the length and leaves swapping and conversion to
// T_NAV_DATA_pvDecodeItem; the result goes back through T_NAV_DATA_vFreeItem. The swaps work on
// raw bytes at fixed offsets, so they must change together with the record structures. The one
// piece of shared state is a table of waypoint versions, filled slot by slot and then consumed by
// T_NAV_DATA_vRewriteFlaggedWaypoints, without a lock.
constexpr U32 kSlotBytes = 28;
constexpr U32 kRouteBytes = sizeof(ROUTE);
constexpr U32 kRouteV1Bytes = sizeof(ROUTE_V1);
constexpr U32 kTrackBytes = sizeof(TRACK);
constexpr U32 kTrackV2Bytes = sizeof(TRACK_V2);
constexpr U32 kTrackV1Bytes = sizeof(TRACK_V1);

// Works byte by byte, so p needs no alignment. A second call restores the first order, which is
// why one routine serves both directions.
void swap16(U8* p) {
  const U8 t = p[0];
  p[0] = p[1];
  p[1] = t;
}
void swap32(U8* p) {
  U8 t = p[0];
  p[0] = p[3];
  p[3] = t;
  t = p[1];
  p[1] = p[2];
  p[2] = t;
}
// The byte order of `words` 16-bit words from p on, in one pass (the
// compiler does it many words at a time).
void swap16_words(U8* p, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    // Going through memcpy lets p have any alignment and avoids reading bytes through a pointer of
    // another type.
    U16 w;
    std::memcpy(&w, p + 2 * i, 2);
    w = static_cast<U16>((w << 8) | (w >> 8));
    std::memcpy(p + 2 * i, &w, 2);
  }
}
// The same from one place into another: `words` words of `in` land swapped
// in `out` (the places do not overlap).
void swap16_words_copy(U8* __restrict out, const U8* __restrict in, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    U16 w;
    std::memcpy(&w, in + 2 * i, 2);
    w = static_cast<U16>((w << 8) | (w >> 8));
    std::memcpy(out + 2 * i, &w, 2);
  }
}
// The same for 32-bit words.
void swap32_words(U8* p, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    U32 w;
    std::memcpy(&w, p + 4 * i, 4);
    w = __builtin_bswap32(w);
    std::memcpy(p + 4 * i, &w, 4);
  }
}
U16 load16(const U8* p) {
  U16 v;
  std::memcpy(&v, p, 2);
  return v;
}
U32 load32(const U8* p) {
  U32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Which way a conversion goes: a count is read in host order, so before its
// word is swapped going out and after it coming in.
enum class Dir { ToBig, ToHost };

U16 swap_count16(U8* p, Dir dir) {
  // The returned count is in host order either way. Taking it on the wrong side of the swap would
  // turn 5 into 1280 and make the caller swap the wrong number of entries.
  if (dir == Dir::ToBig) {
    const U16 count = load16(p);
    swap16(p);
    return count;
  }
  swap16(p);
  return load16(p);
}
U32 swap_count32(U8* p, Dir dir) {
  if (dir == Dir::ToBig) {
    const U32 word = load32(p);
    swap32(p);
    return word;
  }
  swap32(p);
  return load32(p);
}

// Bytes 0 and 1 and those from 16 on stay as they are; the kind in byte 0 must survive for
// swap_slot.
void swap_waypoint(U8* b) {
  swap16(b + 2);
  swap32(b + 4);
  swap32(b + 8);
  swap32(b + 12);
}
// One 16-bit word, one 32-bit word, then four 16-bit words at 8, 10, 12 and 14; the rest of the
// slot is not touched.
void swap_group_header(U8* b) {
  swap16(b + 2);
  swap32(b + 4);
  for (U32 off = 8; off < 16; off += 2) swap16(b + off);
}
// The first two bytes stay; the other 26 are swapped as 13 words.
void swap_group_body(U8* b) {
  swap16_words(b + 2, (kSlotBytes - 2) / 2);
}
void swap_slot(U8* b) {
  // The kind lies in byte 0, which none of the three swaps moves, so the same choice is made going
  // out and coming back and no Dir is needed.
  switch (NAV_SLOT_u8Kind(b[0])) {
    case NAV_SLOT_GROUP_HEADER:
      swap_group_header(b);
      break;
    case NAV_SLOT_GROUP_BODY:
      swap_group_body(b);
      break;
    default:
      swap_waypoint(b);
      break;
  }
}

// Routes: the count word, the date, and the first min(count, points) entries.
void swap_route(U8* b, U32 pointsOffset, U32 points, Dir dir) {
  // The mask drops the other bits sharing the count's word; left in, they would inflate the number
  // of entries.
  const U32 count = swap_count32(b, dir) & ROUTE_COUNT_MASK;
  swap32(b + 4);
  // The limit keeps a count from a file from running the swap past the array. Entries beyond the
  // count keep their stored order.
  const U32 n = count < points ? count : points;
  swap16_words(b + pointsOffset, n);
}

// The header of a track of every version: count, first index, date, then its
// points (four in version 3, two before); the count in host order.
U32 swap_track_header(U8* b, U32 headerPoints, Dir dir) {
  const U32 count = swap_count16(b, dir);
  swap16(b + 2);
  swap32(b + 4);
  // Each point is two 32-bit coordinates, so four points are eight words, bytes 8 to 39.
  swap32_words(b + 8, 2 * headerPoints);
  return count;
}
// A whole track: the header, then min(count, ring) entries.
void swap_track(U8* b, U32 headerPoints, U32 entriesOffset, U32 entryBytes, U32 ring, Dir dir) {
  const U32 count = swap_track_header(b, headerPoints, dir);
  // The entries are whole 16-bit words, one after another.
  const U32 n = count < ring ? count : ring;
  // A 6-byte entry counts as three words and a 4-byte one as two, so 10 entries of version 3 swap
  // 30 words.
  swap16_words(b + entriesOffset, static_cast<size_t>(n) * entryBytes / 2);
}
void swap_track_v3(U8* b, Dir dir) { swap_track(b, 4, offsetof(TRACK, aDelta), 6, NAV_TRACK_RING_ENTRIES, dir); }

// A body in a known layout converted to host order; false when the type,
// version or length is not one of them.
bool body_to_host(U8 type, U8 version, U8* b, U32 bytes) {
  switch (type) {
    case NAV_DATA_TYPE_WAYPOINT:
      if (version > 3 || bytes != kSlotBytes) return false;
      swap_slot(b);
      return true;
    case NAV_DATA_TYPE_ROUTE:
      if (version < 3 && bytes == kRouteV1Bytes) {
        swap_route(b, offsetof(ROUTE_V1, anWaypoint), 20, Dir::ToHost);
        return true;
      }
      if (version == 3 && bytes == kRouteBytes) {
        swap_route(b, offsetof(ROUTE, anWaypoint), NAV_ROUTE_POINTS, Dir::ToHost);
        return true;
      }
      return false;
    case NAV_DATA_TYPE_TRACK:
      if (version < 2 && bytes == kTrackV1Bytes) {
        swap_track(b, 2, offsetof(TRACK_V1, aDelta), 4, 699, Dir::ToHost);
        return true;
      }
      if (version == 2 && bytes == kTrackV2Bytes) {
        swap_track(b, 2, offsetof(TRACK_V2, aDelta), 4, 1999, Dir::ToHost);
        return true;
      }
      if (version == 3 && bytes == kTrackBytes) {
        swap_track_v3(b, Dir::ToHost);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Type and version are single bytes and read the same in either order, so callers may use them
// before or after this.
void swap_header_words(NAV_DATA_STRUCTURE_HEADER* h) {
  swap16(reinterpret_cast<U8*>(&h->u16Size));
  swap16(reinterpret_cast<U8*>(&h->u16Index));
}

// A ring of n pairs unrolled into a version-3 track (see vConvertV2ToV3Track).
template <typename OLD>
void unroll(const OLD* pOld, TRACK* pNew, U32 ring) {
  TRACK_HEADER& h = pNew->header;
  std::memset(&h, 0, sizeof(h));
  h.ptFirst = pOld->ptFirst;
  h.ptLast = pOld->ptLast;
  h.u32DateTime = pOld->u32DateTime;
  std::memcpy(h.sName, pOld->sName, sizeof(h.sName));
  h.u16FirstDelta = 0;
  // The box starts as the first point, so a track without pairs still gets a valid one.
  h.ptLowerLeft = h.ptUpperRight = h.ptFirst;
  const U32 n = pOld->u16Count < ring ? pOld->u16Count : ring;
  // The count names at most the entries written, so the new ring is never read
  // beyond them.
  h.u16Count = static_cast<U16>(pOld->u16Count <= ring + 1 ? pOld->u16Count : ring + 1);
  // The first index of a file may lie anywhere: it is reduced into the ring.
  U32 index = pOld->u16FirstDelta % ring;
  POINT p = h.ptFirst;
  for (U32 i = 0; i < n; ++i) {
    const TRACK_DELTA_PAIR& d = pOld->aDelta[index];
    pNew->aDelta[i] = TRACK_DELTA_DEPTH_TRIPLE{d.x, d.y, 0};
    // The sum is made in 64 bits, so a delta cannot overflow the coordinate before it is wrapped
    // or clamped.
    p.x = U_NAV_s32WrapX(static_cast<S64>(p.x) + d.x);
    p.y = U_NAV_s32ClampY(static_cast<S64>(p.y) + d.y);
    if (p.x < h.ptLowerLeft.x) h.ptLowerLeft.x = p.x;
    if (p.y < h.ptLowerLeft.y) h.ptLowerLeft.y = p.y;
    if (p.x > h.ptUpperRight.x) h.ptUpperRight.x = p.x;
    if (p.y > h.ptUpperRight.y) h.ptUpperRight.y = p.y;
    // The index starts below ring and moves by one, so a comparison is enough to wrap it.
    index = index + 1 == ring ? 0 : index + 1;
  }
}

// Names of 20 bytes compared wide-aware, each read no further than its field.
bool names_equal(const char* a, const char* b) {
  // The two spare zero bytes end a name that fills its field, even one of two-byte characters.
  char na[NAV_TRACK_NAME_BYTES + 2] = {};
  char nb[NAV_TRACK_NAME_BYTES + 2] = {};
  std::memcpy(na, a, NAV_TRACK_NAME_BYTES);
  std::memcpy(nb, b, NAV_TRACK_NAME_BYTES);
  return U_WSTRING_s32w_strncmp(na, nb, NAV_TRACK_NAME_BYTES) == 0;
}

// The first index counts too: two tracks with the same course but differently rotated rings are
// not equal.
bool points_equal(const TRACK_HEADER& a, const TRACK_HEADER& b) {
  auto eq = [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; };
  return eq(a.ptFirst, b.ptFirst) && eq(a.ptLast, b.ptLast) && eq(a.ptLowerLeft, b.ptLowerLeft) &&
         eq(a.ptUpperRight, b.ptUpperRight) && a.u16Count == b.u16Count && a.u16FirstDelta == b.u16FirstDelta;
}

// Holds the highest version reported for each slot, 0 for none. It is allocated on the first
// report and freed by T_NAV_DATA_vRewriteFlaggedWaypoints.
U8* s_pu8WaypointVersions = nullptr;  // one byte per slot while the flash files are read

}  // namespace

BOOLEAN T_NAV_DATA_bTrackFileName(char* pOut, size_t size, const char* pFolder, int nTrack) {
  if (pOut == nullptr || pFolder == nullptr || size == 0) return FALSE;
  const int n = std::snprintf(pOut, size, NAV_DATA_TRACK_FILE_FORMAT, pFolder, nTrack, NAV_DATA_TRACK_FILE_EXTENSION);
  // snprintf returns the length it needed, so n equal to size already means a cut name. On FALSE
  // the buffer may hold that cut text and must not be used.
  return (n > 0 && static_cast<size_t>(n) < size) ? TRUE : FALSE;
}

BOOLEAN T_NAV_DATA_bRecordFileName(char* pOut, size_t size, const char* pFolder) {
  if (pOut == nullptr || pFolder == nullptr || size == 0) return FALSE;
  const int n =
      std::snprintf(pOut, size, "%s/%s.%s", pFolder, NAV_DATA_RECORD_FILE_NAME, NAV_DATA_RECORD_FILE_EXTENSION);
  return (n > 0 && static_cast<size_t>(n) < size) ? TRUE : FALSE;
}

// Zero means that no layout exists for the pair. Callers compare the result with the real length,
// and a length of 0 then needs a check of its own.
U32 T_NAV_DATA_u32BodyBytes(U8 u8Type, U8 u8Version) {
  if (u8Version > 3) return 0;
  switch (u8Type) {
    case NAV_DATA_TYPE_WAYPOINT:
      return kSlotBytes;
    case NAV_DATA_TYPE_ROUTE:
      return u8Version < 3 ? kRouteV1Bytes : kRouteBytes;
    case NAV_DATA_TYPE_TRACK:
      return u8Version < 2 ? kTrackV1Bytes : (u8Version == 2 ? kTrackV2Bytes : kTrackBytes);
    default:
      return 0;
  }
}

// Outgoing bodies are taken in the version-3 layout whatever the version byte says. The length
// must match the type exactly: with another one the header is swapped and the body stays in host
// order.
void T_NAV_DATA_vHostToBigEndian(void* pRecord, U32 u32BodyBytes) {
  if (pRecord == nullptr) return;
  auto* h = static_cast<NAV_DATA_STRUCTURE_HEADER*>(pRecord);
  U8* b = static_cast<U8*>(pRecord) + sizeof(NAV_DATA_STRUCTURE_HEADER);
  swap_header_words(h);
  switch (h->u8Type) {
    case NAV_DATA_TYPE_WAYPOINT:
      if (u32BodyBytes == kSlotBytes) swap_slot(b);
      break;
    case NAV_DATA_TYPE_ROUTE:
      if (u32BodyBytes == kRouteBytes) swap_route(b, offsetof(ROUTE, anWaypoint), NAV_ROUTE_POINTS, Dir::ToBig);
      break;
    case NAV_DATA_TYPE_TRACK:
      if (u32BodyBytes == kTrackBytes) swap_track_v3(b, Dir::ToBig);
      break;
    default:
      break;
  }
}

// Gives any window of the bytes that swap_track_v3 would produce, without changing the track, so
// it can be sent in pieces. The two must agree on which entries are swapped, or a track sent in
// pieces would differ from one converted whole.
void T_NAV_DATA_vTrackBodyBytes(U8* pOut, const U8* pTrack, U32 u32Offset, U32 u32Bytes) {
  if (pOut == nullptr || u32Offset >= kTrackBytes) return;
  // Compares with the room left instead of adding first, so a huge u32Bytes cannot wrap round and
  // just runs to the end of the track.
  const U32 end = u32Bytes < kTrackBytes - u32Offset ? u32Offset + u32Bytes : kTrackBytes;
  if (pTrack == nullptr) {
    std::memset(pOut, 0, end - u32Offset);
    return;
  }
  constexpr U32 kHead = offsetof(TRACK, aDelta);
  // An entry's words start on even offsets: a byte's partner in its word is
  // the byte at its offset with the lowest bit flipped.
  static_assert(kHead % 2 == 0);
  U32 at = u32Offset;
  if (at < kHead) {
    // The header mixes 16-bit and 32-bit words with a name, so it is swapped whole in a copy and
    // the wanted slice taken from that.
    U8 head[kHead];
    std::memcpy(head, pTrack, kHead);
    swap_track_header(head, 4, Dir::ToBig);
    const U32 n = (end < kHead ? end : kHead) - at;
    std::memcpy(pOut, head + at, n);
    pOut += n;
    at += n;
  }
  if (at >= end) return;
  // The entries the count names are swapped; the rest of the ring (and the
  // padding) go as the file holds them.
  const U32 count = load16(pTrack);
  const U32 swapEnd = kHead + (count < NAV_TRACK_RING_ENTRIES ? count : NAV_TRACK_RING_ENTRIES) * 6u;
  if (at < swapEnd) {
    // A window from offset 101 up to 105 in the entries takes byte 100, then the word at 102
    // swapped, then byte 105. swapEnd is even, so the partner of a split last byte still belongs
    // to a swapped entry.
    const U32 stop = end < swapEnd ? end : swapEnd;
    if ((at & 1u) != 0) *pOut++ = pTrack[at++ - 1];  // the second byte of a word split at the start
    const U32 words = (stop - at) / 2;
    swap16_words_copy(pOut, pTrack + at, words);
    pOut += 2 * words;
    at += 2 * words;
    if (at < stop) *pOut++ = pTrack[++at];  // the first byte of a word split at the end
  }
  if (at < end) std::memcpy(pOut, pTrack + at, end - at);
}

// A refused or null body turns the type into NAV_DATA_TYPE_NONE; callers must test that, as there
// is no result code. The header words are in host order in either case.
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, void* pBody, U32 u32BodyBytes) {
  if (pHeader == nullptr) return;
  swap_header_words(pHeader);
  if (pBody == nullptr || !body_to_host(pHeader->u8Type, pHeader->u8Version, static_cast<U8*>(pBody), u32BodyBytes)) {
    pHeader->u8Type = NAV_DATA_TYPE_NONE;
  }
}

namespace {
// Takes no length and no version, so the body must be a full one of the current layout. For routes
// and tracks dir matters because their count decides how far the swap goes.
void gnd(U8 kind, U8* b, Dir dir) {
  switch (kind) {
    case NAV_DATA_TYPE_TRACK:
      swap_track_v3(b, dir);
      break;
    case NAV_DATA_TYPE_WAYPOINT:
      // A free slot passes unchanged in both directions, since its kind byte is never swapped.
      if (NAV_SLOT_u8Kind(b[0]) != NAV_SLOT_FREE) swap_slot(b);
      break;
    case NAV_DATA_TYPE_ROUTE:
      swap_route(b, offsetof(ROUTE, anWaypoint), NAV_ROUTE_POINTS, dir);
      break;
    case NAV_DATA_KIND_GROUP_HEADER:
      swap_group_header(b);
      break;
    case NAV_DATA_KIND_GROUP_BODY:
      swap_group_body(b);
      break;
    default:
      break;
  }
}
}  // namespace

void T_NAV_DATA_vGNDHostToBigEndian(U8 u8Kind, void* pBody) {
  if (pBody != nullptr) gnd(u8Kind, static_cast<U8*>(pBody), Dir::ToBig);
}

void T_NAV_DATA_vGNDBigEndianToHost(U8 /*u8Version*/, U8 u8Kind, void* pBody) {
  if (pBody != nullptr) gnd(u8Kind, static_cast<U8*>(pBody), Dir::ToHost);
}

BOOLEAN T_NAV_DATA_bReadHeader(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader) {
  if (pFile == nullptr || pHeader == nullptr) return FALSE;
  // After success the file stands at the body, where T_NAV_DATA_pvReadItem goes on. After a short
  // read the header may be partly filled and is not swapped.
  if (std::fread(pHeader, 1, sizeof(*pHeader), pFile) != sizeof(*pHeader)) return FALSE;
  swap_header_words(pHeader);
  return TRUE;
}

// Expects the header in host order and the body still big-endian. The source is not changed: the
// work is done on a heap copy, which the caller owns and frees with T_NAV_DATA_vFreeItem.
void* T_NAV_DATA_pvDecodeItem(NAV_DATA_STRUCTURE_HEADER* pHeader, const void* pBody, U32 u32BodyBytes) {
  if (pHeader == nullptr || pBody == nullptr) return nullptr;
  const U8 type = pHeader->u8Type;
  const U8 version = pHeader->u8Version;
  // Narrower than T_NAV_DATA_u32BodyBytes: tracks before version 2, waypoints before version 2 and
  // routes before version 3 have a known length but are refused here.
  const bool accepted =
      (type == NAV_DATA_TYPE_TRACK && version == 2 && u32BodyBytes == kTrackV2Bytes) ||
      (type == NAV_DATA_TYPE_TRACK && version == 3 && u32BodyBytes == kTrackBytes) ||
      (type == NAV_DATA_TYPE_WAYPOINT && (version == 2 || version == 3) && u32BodyBytes == kSlotBytes) ||
      (type == NAV_DATA_TYPE_ROUTE && version == 3 && u32BodyBytes == kRouteBytes);
  if (!accepted) {
    log_me("navigation record of type %u version %u and %u bytes refused", static_cast<unsigned>(type),
           static_cast<unsigned>(version), static_cast<unsigned>(u32BodyBytes));
    return nullptr;
  }
  U8* copy = static_cast<U8*>(std::malloc(u32BodyBytes));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, pBody, u32BodyBytes);
  // The result needs no test, since each accepted combination is one body_to_host knows.
  body_to_host(type, version, copy, u32BodyBytes);
  if (type == NAV_DATA_TYPE_TRACK && version == 2) {
    // Zeroed memory matters: the conversion writes just the entries the old track has, and the
    // rest of the larger ring would otherwise be random.
    auto* track = static_cast<TRACK*>(std::calloc(1, sizeof(TRACK)));
    if (track != nullptr) {
      TRACK_V2 old;
      std::memcpy(&old, copy, sizeof(old));
      vConvertV2ToV3Track(&old, track);
    }
    // The swapped copy is freed even when the new track could not be allocated; the null then goes
    // back to the caller.
    std::free(copy);
    return track;
  }
  if (type == NAV_DATA_TYPE_WAYPOINT && version == 2) {
    pHeader->u8Version = NAV_DATA_VERSION;
    WAYPOINT w;
    std::memcpy(&w, copy, sizeof(w));
    // The icon alone does not decide: the name must also begin with HF. Version-3 waypoints never
    // come here, so their icon stays as stored.
    if (w.u8Icon == BAD_ICE_HOLE_ICON && w.sName[0] == 'H' && w.sName[1] == 'F') {
      w.u8Icon = IHELMO_HOLDFAST_ICON;
      std::memcpy(copy, &w, sizeof(w));
    }
  }
  return copy;
}

void* T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader) {
  if (pFile == nullptr || pHeader == nullptr) return nullptr;
  U32 bytes = 0;
  if (pHeader->u16Size != 0) {
    // A size smaller than the header would wrap the subtraction below round to a huge body length.
    if (pHeader->u16Size < sizeof(NAV_DATA_STRUCTURE_HEADER)) return nullptr;
    bytes = pHeader->u16Size - static_cast<U32>(sizeof(NAV_DATA_STRUCTURE_HEADER));
  } else {
    // Size 0 means that the record fills the whole file, so this works for a file with one record.
    // T_NAV_DATA_nConvertRecord leaves a track's size at 0 too.
    const U32 size = FS_GetFileSize(pFile);
    if (size == 0xFFFFFFFFu || size < sizeof(NAV_DATA_STRUCTURE_HEADER)) return nullptr;
    bytes = size - static_cast<U32>(sizeof(NAV_DATA_STRUCTURE_HEADER));
  }
  // Only the accepted lengths are ever read: a length from the file decides
  // nothing about the buffer.
  if (T_NAV_DATA_u32BodyBytes(pHeader->u8Type, pHeader->u8Version) != bytes) {
    log_me("navigation record of type %u version %u and %u bytes refused", static_cast<unsigned>(pHeader->u8Type),
           static_cast<unsigned>(pHeader->u8Version), static_cast<unsigned>(bytes));
    return nullptr;
  }
  // An unknown type with an empty body gets this far, as 0 equals 0. It still ends in nullptr,
  // through malloc or through T_NAV_DATA_pvDecodeItem.
  U8* raw = static_cast<U8*>(std::malloc(bytes));
  if (raw == nullptr) return nullptr;
  void* item = nullptr;
  if (std::fread(raw, 1, bytes, pFile) == bytes) {
    item = T_NAV_DATA_pvDecodeItem(pHeader, raw, bytes);
  } else {
    log_me("navigation record of type %u cut short", static_cast<unsigned>(pHeader->u8Type));
  }
  // The decoder works on its own copy, so raw is released on success and failure alike.
  std::free(raw);
  return item;
}

void T_NAV_DATA_vFreeItem(void* pItem) { std::free(pItem); }

// The old track must already be in host order. Its 1999 is the ring size that body_to_host uses
// for version 2, and the two must stay equal.
void vConvertV2ToV3Track(const TRACK_V2* pOld, TRACK* pNew) {
  if (pOld != nullptr && pNew != nullptr) unroll(pOld, pNew, 1999);
}

void vConvertV1ToV3Track(const TRACK_V1* pOld, TRACK* pNew) {
  if (pOld != nullptr && pNew != nullptr) unroll(pOld, pNew, 699);
}

// Brings a host-order body of version 0 to 3 to the current layout and returns its new length, or
// 0 when refused. No byte order changes here. pDestBody needs room for the version-3 size, which
// for older routes and tracks is not the source's length.
U32 T_NAV_DATA_nConvertRecord(NAV_DATA_STRUCTURE_HEADER* pDestHeader, void* pDestBody,
                              const NAV_DATA_STRUCTURE_HEADER* pSrcHeader, const void* pSrcBody, U32 u32SrcBodyBytes) {
  if (pSrcHeader == nullptr || pSrcBody == nullptr || pDestBody == nullptr) return 0;
  const U8 type = pSrcHeader->u8Type;
  const U8 version = pSrcHeader->u8Version;
  U32 out = 0;
  // An unknown type or version has no layout (0 bytes): an empty body must
  // not pass for one.
  const U32 expected = T_NAV_DATA_u32BodyBytes(type, version);
  if (expected != 0 && expected == u32SrcBodyBytes) {
    switch (type) {
      case NAV_DATA_TYPE_WAYPOINT:
        std::memcpy(pDestBody, pSrcBody, kSlotBytes);
        out = kSlotBytes;
        break;
      case NAV_DATA_TYPE_ROUTE:
        if (version < 3) {
          ROUTE_V1 old;
          std::memcpy(&old, pSrcBody, sizeof(old));
          ROUTE r;
          // Starts from what the destination holds, so the bits of its count word outside
          // ROUTE_COUNT_MASK survive; just the count itself comes from the old route.
          std::memcpy(&r, pDestBody, sizeof(r));
          r.u32CountBits = (r.u32CountBits & ~ROUTE_COUNT_MASK) | (old.u32CountBits & ROUTE_COUNT_MASK);
          r.u32DateTime = old.u32DateTime;
          std::memcpy(r.sName, old.sName, sizeof(r.sName));
          // The old layout has 20 entries; those beyond are cleared so that nothing of an earlier
          // route stays behind.
          for (U32 i = 0; i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = i < 20 ? old.anWaypoint[i] : 0;
          std::memcpy(pDestBody, &r, sizeof(r));
        } else {
          std::memcpy(pDestBody, pSrcBody, kRouteBytes);
        }
        out = kRouteBytes;
        break;
      case NAV_DATA_TYPE_TRACK:
        if (version < 2) {
          // The copy gives the old track proper alignment, which pSrcBody need not have. pDestBody
          // is used as a TRACK directly and must be aligned for it.
          auto* old = static_cast<TRACK_V1*>(std::malloc(sizeof(TRACK_V1)));
          // Out of memory returns before the destination header is written, unlike a refused
          // record, which gets version 0 below.
          if (old == nullptr) return 0;
          std::memcpy(old, pSrcBody, sizeof(*old));
          vConvertV1ToV3Track(old, static_cast<TRACK*>(pDestBody));
          std::free(old);
        } else if (version == 2) {
          auto* old = static_cast<TRACK_V2*>(std::malloc(sizeof(TRACK_V2)));
          if (old == nullptr) return 0;
          std::memcpy(old, pSrcBody, sizeof(*old));
          vConvertV2ToV3Track(old, static_cast<TRACK*>(pDestBody));
          std::free(old);
        } else {
          std::memcpy(pDestBody, pSrcBody, kTrackBytes);
        }
        out = kTrackBytes;
        break;
      default:
        break;
    }
  }
  // Type and version were read at the start, so both headers may be the same object.
  if (pDestHeader != nullptr) {
    pDestHeader->u8Type = type;
    pDestHeader->u16Index = pSrcHeader->u16Index;
    pDestHeader->u16Reserved = pSrcHeader->u16Reserved;
    pDestHeader->u8Version = out != 0 ? NAV_DATA_VERSION : 0;
    pDestHeader->u16Size = out == kSlotBytes    ? NAV_DATA_WAYPOINT_RECORD_BYTES
                           : out == kRouteBytes ? NAV_DATA_ROUTE_RECORD_BYTES
                                                : 0;
  }
  return out;
}

// Compares headers alone, date included, and never looks at the entries; T_NAV_DATA_bTrackCompare
// does the reverse, ignoring the date and comparing the entries.
BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK_HEADER* pA, const TRACK_HEADER* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  return (points_equal(*pA, *pB) && pA->u32DateTime == pB->u32DateTime && names_equal(pA->sName, pB->sName)) ? TRUE
                                                                                                             : FALSE;
}

BOOLEAN T_NAV_DATA_bTrackCompare(const TRACK* pA, const TRACK* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  if (!points_equal(pA->header, pB->header) || !names_equal(pA->header.sName, pB->header.sName)) return FALSE;
  // points_equal has made the counts equal, so one n serves both tracks. The limit keeps a count
  // above the ring size inside the array.
  const U32 n = pA->header.u16Count < NAV_TRACK_RING_ENTRIES ? pA->header.u16Count : NAV_TRACK_RING_ENTRIES;
  return std::memcmp(pA->aDelta, pB->aDelta, n * sizeof(TRACK_DELTA_DEPTH_TRIPLE)) == 0 ? TRUE : FALSE;
}

// Changes no icon: it notes the version a slot was read with, for
// T_NAV_DATA_vRewriteFlaggedWaypoints. If the table cannot be allocated the note is dropped and
// that slot is not rewritten.
void T_NAV_DATA_vFixBadHoldfastIcon(U16 u16Slot, U8 u8Version) {
  if (u16Slot >= NAV_WAYPOINT_SLOTS) return;
  if (s_pu8WaypointVersions == nullptr) {
    s_pu8WaypointVersions = static_cast<U8*>(std::calloc(NAV_WAYPOINT_SLOTS, 1));
    if (s_pu8WaypointVersions == nullptr) return;
  }
  // Keeps the highest version: a slot reported with 2 and then 3 ends as 3 and is not saved again.
  if (u8Version > s_pu8WaypointVersions[u16Slot]) s_pu8WaypointVersions[u16Slot] = u8Version;
}

// Call it once the reading is over. It saves the slots whose newest version is not the current
// one, skipping free and temporary ones, and then drops the table; with a null pWaypoints it just
// drops it.
void T_NAV_DATA_vRewriteFlaggedWaypoints(const WAYPOINT* pWaypoints) {
  if (s_pu8WaypointVersions == nullptr) return;
  if (pWaypoints != nullptr) {
    for (U16 slot = 0; slot < NAV_WAYPOINT_SLOTS; ++slot) {
      const U8 version = s_pu8WaypointVersions[slot];
      const U8 kind = WAYPOINT_u8Status(pWaypoints[slot]);
      if (version != 0 && version != NAV_DATA_VERSION && kind != NAV_SLOT_FREE && kind != NAV_SLOT_TEMPORARY_WAYPOINT) {
        T_NAV_NVRAM_vSaveWaypoint(&pWaypoints[slot], slot, FALSE);
      }
    }
  }
  std::free(s_pu8WaypointVersions);
  // Cleared so that the next report allocates a fresh table instead of writing into freed memory,
  // and a second call here does nothing.
  s_pu8WaypointVersions = nullptr;
}

U16 U_ACCESSORY_vExtractBigendianU16(const U8* pBytes) {
  return pBytes == nullptr ? 0 : static_cast<U16>((pBytes[0] << 8) | pBytes[1]);
}

U32 U_ACCESSORY_vExtractBigendianU32(const U8* pBytes) {
  if (pBytes == nullptr) return 0;
  // The casts come before the shifts: a byte of 0x80 or more would otherwise be shifted into the
  // sign bit of an int. Bytes 12 34 56 78 give 0x12345678.
  return (static_cast<U32>(pBytes[0]) << 24) | (static_cast<U32>(pBytes[1]) << 16) |
         (static_cast<U32>(pBytes[2]) << 8) | pBytes[3];
}

// Swaps as a waypoint without looking at the kind byte, so the caller must know what the slot
// holds. This one and the two below undo themselves when called again.
void U_ACCESSORY_vReverseGroupWaypoint(U8* pSlot) {
  if (pSlot != nullptr) swap_waypoint(pSlot);
}
void U_ACCESSORY_vReverseGroupHeader(U8* pSlot) {
  if (pSlot != nullptr) swap_group_header(pSlot);
}
void U_ACCESSORY_vReverseGroupBody(U8* pSlot) {
  if (pSlot != nullptr) swap_group_body(pSlot);
}
