// The navigation record stream of the PC link (navdata/t_nav_data_stream.h).
#include "navdata/t_nav_data_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "navdata/t_nav_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/t_nav_group_data.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_xmodem.h"

namespace {

constexpr U32 kHeaderBytes = sizeof(NAV_DATA_STRUCTURE_HEADER);
constexpr U32 kRecordBuffer = NAV_DATA_TRACK_RECORD_BYTES;  // 131080
// The sender builds waypoint and route records whole; a track's body is
// converted from its file straight into the segments.
constexpr U32 kFillBuffer = NAV_DATA_ROUTE_RECORD_BYTES > NAV_DATA_WAYPOINT_RECORD_BYTES
                                ? NAV_DATA_ROUTE_RECORD_BYTES
                                : NAV_DATA_WAYPOINT_RECORD_BYTES;

// ---- Sending state: owned by the task that runs the stream, which holds
// RES_NAV_DATA while the buffer exists. ----
FILL_BUFFER_STATE s_eFillBufferState = FBS_DONE;
S32 s_nFillIndex = 0;
U8* s_pu8FillBuffer = nullptr;
S32 s_nFillBufferPosition = 0;
S32 s_nFillBufferLength = 0;
// The record being sent is a track: its header is in the fill buffer, its
// body the saved track's file in place (nullptr: sent empty).
bool s_bFillTrack = false;
const U8* s_pu8FillTrack = nullptr;

// ---- Receiving state: owned by the task that runs the receive. ----
U8* s_pu8SaveBuffer = nullptr;
S32 s_nSaveBufferPosition = 0;
S32 s_nSaveBufferExpecting = 0;
bool s_bSaveLockHeld = false;
// The unit's data is deleted when the first complete record arrives.
bool s_bSaveDeletePending = false;

// A track's file is read front to back in its pages: the cache is asked for
// the bytes this far ahead of each piece, as the processor does not fetch
// ahead across a page of its own accord.
constexpr U32 kPrefetchAhead = 4096;

enum class Variant { WithGroups, NoGroups, Selected };

void put_header(U8* p, U8 type, U16 size, U16 index) {
  NAV_DATA_STRUCTURE_HEADER h{type, NAV_DATA_VERSION, size, index, 0};
  std::memcpy(p, &h, kHeaderBytes);
}

bool sent_with_groups(U8 kind) {
  return kind == NAV_SLOT_WAYPOINT || kind == NAV_SLOT_MOB_WAYPOINT || kind == NAV_SLOT_GROUP_HEADER ||
         kind == NAV_SLOT_GROUP_BODY;
}

// Builds the next record of the stream in the record buffer (big-endian);
// false when the stream is done.
bool next_record(Variant variant, NAV_DATA_SPACE* pData) {
  for (;;) {
    switch (s_eFillBufferState) {
      case FBS_TRACKS: {
        if (s_nFillIndex >= static_cast<S32>(NAV_TRACKS)) {
          s_eFillBufferState = FBS_WAYPOINTS;
          s_nFillIndex = 0;
          continue;
        }
        const U16 index = static_cast<U16>(s_nFillIndex++);
        if (T_NAV_pTrackHeaderTable()[index].u16Count == 0) continue;
        put_header(s_pu8FillBuffer, NAV_DATA_TYPE_TRACK, 0, index);
        T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer, 0);  // the header's words
        // The body is read where the file lies as it is sent; a track that
        // cannot be read goes out empty, its entries zero.
        s_pu8FillTrack = T_NAV_NVRAM_pViewTrack(index);
        s_bFillTrack = true;
        s_nFillBufferLength = static_cast<S32>(kRecordBuffer);
        s_nFillBufferPosition = 0;
        return true;
      }
      case FBS_WAYPOINTS: {
        if (s_nFillIndex >= static_cast<S32>(NAV_WAYPOINT_SLOTS)) {
          s_eFillBufferState = FBS_ROUTES;
          s_nFillIndex = 0;
          continue;
        }
        const U16 index = static_cast<U16>(s_nFillIndex++);
        const WAYPOINT* w =
            variant == Variant::Selected ? T_NAV_pGetWaypointEX(pData, index) : &T_NAV_pWaypointTable()[index];
        if (w == nullptr) continue;
        WAYPOINT copy = *w;
        const U8 kind = WAYPOINT_u8Status(copy);
        if (variant == Variant::NoGroups) {
          if (kind != NAV_SLOT_WAYPOINT && kind != NAV_SLOT_MOB_WAYPOINT) continue;
          WAYPOINT_vSetHide(copy, FALSE);
          if (copy.u8Icon > MOB_ICON) copy.u8Icon = WAYPOINT1_ICON;
        } else if (!sent_with_groups(kind)) {
          continue;
        }
        put_header(s_pu8FillBuffer, NAV_DATA_TYPE_WAYPOINT, NAV_DATA_WAYPOINT_RECORD_BYTES, index);
        std::memcpy(s_pu8FillBuffer + kHeaderBytes, &copy, sizeof(WAYPOINT));
        T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer, sizeof(WAYPOINT));
        s_bFillTrack = false;
        s_nFillBufferLength = NAV_DATA_WAYPOINT_RECORD_BYTES;
        s_nFillBufferPosition = 0;
        return true;
      }
      case FBS_ROUTES: {
        if (s_nFillIndex >= static_cast<S32>(NAV_ROUTES)) {
          s_eFillBufferState = FBS_DONE;
          continue;
        }
        const U16 index = static_cast<U16>(s_nFillIndex++);
        const ROUTE* r = variant == Variant::Selected ? T_NAV_pGetRouteEX(pData, index) : &T_NAV_pRouteTable()[index];
        if (r == nullptr || ROUTE_bIsFree(*r)) continue;
        put_header(s_pu8FillBuffer, NAV_DATA_TYPE_ROUTE, NAV_DATA_ROUTE_RECORD_BYTES, index);
        std::memcpy(s_pu8FillBuffer + kHeaderBytes, r, sizeof(ROUTE));
        T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer, sizeof(ROUTE));
        s_bFillTrack = false;
        s_nFillBufferLength = NAV_DATA_ROUTE_RECORD_BYTES;
        s_nFillBufferPosition = 0;
        return true;
      }
      case FBS_DONE:
      default:
        return false;
    }
  }
}

void end_stream() {
  delete[] s_pu8FillBuffer;
  s_pu8FillBuffer = nullptr;
  s_bFillTrack = false;
  s_pu8FillTrack = nullptr;
  s_eFillBufferState = FBS_DONE;
  s_nFillBufferPosition = 0;
  s_nFillBufferLength = 0;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

U32 fill(Variant variant, NAV_DATA_SPACE* pData, U8* pSegment) {
  if (s_pu8FillBuffer == nullptr || pSegment == nullptr) return 0;
  U32 placed = 0;
  while (placed < NAV_STREAM_SEGMENT_BYTES) {
    if (s_nFillBufferPosition < s_nFillBufferLength) {
      const U32 n = std::min<U32>(static_cast<U32>(s_nFillBufferLength - s_nFillBufferPosition),
                                  NAV_STREAM_SEGMENT_BYTES - placed);
      const U32 at = static_cast<U32>(s_nFillBufferPosition);
      if (!s_bFillTrack) {
        std::memcpy(pSegment + placed, s_pu8FillBuffer + at, n);
      } else {
        const U32 head = at < kHeaderBytes ? std::min(n, kHeaderBytes - at) : 0;
        std::memcpy(pSegment + placed, s_pu8FillBuffer + at, head);
        const U32 from = at + head - kHeaderBytes;
        if (s_pu8FillTrack != nullptr) {
          const U32 last = std::min<U32>(from + kPrefetchAhead + n, sizeof(TRACK));
          for (U32 ahead = from + kPrefetchAhead; ahead < last; ahead += 64) __builtin_prefetch(s_pu8FillTrack + ahead);
        }
        T_NAV_DATA_vTrackBodyBytes(pSegment + placed + head, s_pu8FillTrack, from, n - head);
      }
      placed += n;
      s_nFillBufferPosition += static_cast<S32>(n);
      continue;
    }
    if (!next_record(variant, pData)) break;
  }
  if (placed == 0) end_stream();
  return placed;
}

// ---- Receiving ----

U16 be16(const U8* p) { return static_cast<U16>((p[0] << 8) | p[1]); }

// The whole length of the record whose first 4 header bytes are given; 0
// when the header ends the data.
S32 record_length(const U8* h) {
  const U16 size = be16(h + 2);
  if (size != 0) return size < kHeaderBytes ? static_cast<S32>(kHeaderBytes) : size;
  if (h[0] == NAV_DATA_TYPE_TRACK && h[1] == NAV_DATA_VERSION) return static_cast<S32>(kRecordBuffer);
  return 0;
}

void complete(NAV_STREAM_RX* pRx, NAV_STREAM_RECORD_FUNCTION* pfnRecord, void* pParam) {
  const U8* b = pRx->pu8Buffer;
  const U32 length = static_cast<U32>(pRx->s32Position);
  const U32 body = T_NAV_DATA_u32BodyBytes(b[0], b[1]);
  pRx->s32Position = 0;
  pRx->s32Expecting = 0;
  if (body == 0 || length != kHeaderBytes + body) {
    ++pRx->u32Dropped;
    log_me("navigation record of type %u version %u dropped: %u bytes do not make its record", b[0], b[1], length);
    return;
  }
  if (pfnRecord != nullptr) pfnRecord(b, length, pParam);
}

void store_record(const U8* pRecord, U32 u32Bytes, void*) {
  if (s_bSaveDeletePending) {
    s_bSaveDeletePending = false;
    T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
    // The delete ends its own bulk change; the receive goes on with one.
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  }
  T_NAV_bConvertAndSaveItem(pRecord, u32Bytes);
}

}  // namespace

// ---- Sending ----

void T_NAV_DATA_vFillBufferStart(FILL_BUFFER_STATE eState) {
  // A stream left unfinished by its caller must not keep its hold.
  if (s_pu8FillBuffer != nullptr) T_NAV_DATA_vFillBufferAbort();
  s_eFillBufferState = eState;
  s_nFillIndex = 0;
  s_nFillBufferPosition = 0;
  s_nFillBufferLength = 0;
  s_bFillTrack = false;
  s_pu8FillTrack = nullptr;
  s_pu8FillBuffer = new (std::nothrow) U8[kFillBuffer];
  if (s_pu8FillBuffer == nullptr) {
    log_me("navigation stream: no record buffer");
    s_eFillBufferState = FBS_DONE;
    return;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
}

void T_NAV_DATA_vFillBufferInit() { T_NAV_DATA_vFillBufferStart(FBS_TRACKS); }

U32 T_NAV_DATA_u32FillBufferSegment(U8* pSegment, void*) { return fill(Variant::WithGroups, nullptr, pSegment); }

U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pSegment, void*) { return fill(Variant::NoGroups, nullptr, pSegment); }

U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pData, U8* pSegment) {
  if (pData == nullptr) {
    T_NAV_DATA_vFillBufferAbort();
    return 0;
  }
  return fill(Variant::Selected, pData, pSegment);
}

void T_NAV_DATA_vFillBufferAbort() {
  if (s_pu8FillBuffer == nullptr) return;
  end_stream();
}

BOOLEAN T_NAV_DATA_bFillBufferActive() { return s_pu8FillBuffer != nullptr ? TRUE : FALSE; }
FILL_BUFFER_STATE T_NAV_DATA_eFillBufferState() { return s_eFillBufferState; }

// ---- Receiving ----

void T_NAV_DATA_vStreamConsume(NAV_STREAM_RX* pRx, const U8* pData, U32 u32Count, NAV_STREAM_RECORD_FUNCTION* pfnRecord,
                               void* pParam) {
  if (pRx == nullptr || pRx->pu8Buffer == nullptr || pData == nullptr) return;
  U32 p = 0;
  while (p < u32Count) {
    if (pRx->s32Expecting > 0) {
      const U32 n = std::min<U32>(u32Count - p, static_cast<U32>(pRx->s32Expecting));
      std::memcpy(pRx->pu8Buffer + pRx->s32Position, pData + p, n);
      pRx->s32Position += static_cast<S32>(n);
      pRx->s32Expecting -= static_cast<S32>(n);
      p += n;
      if (pRx->s32Expecting == 0) complete(pRx, pfnRecord, pParam);
      continue;
    }
    // A header: its first 4 bytes give the record's length. Fewer than 4
    // left here are kept for the next segment.
    const U32 want = 4u - static_cast<U32>(pRx->s32Position);
    const U32 n = std::min<U32>(want, u32Count - p);
    std::memcpy(pRx->pu8Buffer + pRx->s32Position, pData + p, n);
    pRx->s32Position += static_cast<S32>(n);
    p += n;
    if (pRx->s32Position < 4) {
      pRx->s32Expecting = -1;
      return;
    }
    const S32 length = record_length(pRx->pu8Buffer);
    if (length == 0) {
      // The end of the data: the rest of the segment is ignored.
      pRx->s32Position = 0;
      pRx->s32Expecting = 0;
      return;
    }
    pRx->s32Expecting = length - 4;
  }
}

void T_NAV_DATA_vSaveBufferInit() {
  // A receive not ended by its caller gives up its hold first.
  T_NAV_DATA_vSaveBufferFree();
  s_pu8SaveBuffer = new (std::nothrow) U8[kRecordBuffer];
  if (s_pu8SaveBuffer == nullptr) log_me("navigation receive: no record buffer, nothing will be stored");
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
  s_bSaveDeletePending = s_pu8SaveBuffer != nullptr;
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_bSaveLockHeld = true;
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
}

void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, U8* pSegment, void*) {
  if (s_pu8SaveBuffer == nullptr || pSegment == nullptr || u32Count == 0) return;
  NAV_STREAM_RX rx{s_pu8SaveBuffer, s_nSaveBufferPosition, s_nSaveBufferExpecting, 0};
  T_NAV_DATA_vStreamConsume(&rx, pSegment, std::min<U32>(u32Count, NAV_STREAM_SEGMENT_BYTES), store_record, nullptr);
  s_nSaveBufferPosition = rx.s32Position;
  s_nSaveBufferExpecting = rx.s32Expecting;
}

void T_NAV_DATA_vSaveBufferFree() {
  if (s_bSaveLockHeld) {
    s_bSaveLockHeld = false;
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  delete[] s_pu8SaveBuffer;
  s_pu8SaveBuffer = nullptr;
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
  s_bSaveDeletePending = false;
}

// ---- The PC link ----

BOOLEAN T_NAV_DATA_bSendToPC(U8 u8Port, BOOLEAN bWithGroups) {
  T_NAV_DATA_vFillBufferInit();
  U8 block[NAV_STREAM_SEGMENT_BYTES];
  const BOOLEAN sent = U_XMODEM_bTransmit(
      u8Port, block, static_cast<S32>(sizeof(block)),
      bWithGroups != FALSE ? T_NAV_DATA_u32FillBufferSegment : T_NAV_DATA_u32FillNoGroupBufferSegment, nullptr);
  T_NAV_DATA_vFillBufferAbort();
  return sent;
}

BOOLEAN T_NAV_DATA_bReceiveFromPC(U8 u8Port) {
  T_NAV_DATA_vSaveBufferInit();
  U8 block[NAV_STREAM_SEGMENT_BYTES];
  S32 size = static_cast<S32>(sizeof(block));
  const BOOLEAN received = U_XMODEM_bReceive(u8Port, block, &size, T_NAV_DATA_vSaveBufferSegment, nullptr);
  T_NAV_DATA_vSaveBufferFree();
  return received;
}
