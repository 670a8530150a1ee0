// The navigation record stream of the PC link: every track, waypoint-table
// slot and route of the unit as the big-endian exchange records
// (navdata/t_nav_data.h) cut into the 1024-byte data blocks of an XMODEM-1K
// transfer, and the receiving side that puts such a stream back into the
// store. The segment filler also writes the record file of the card export
// (navdata/t_nav_data_export.h), which shares the sending state.
//
// One stream of each kind at a time, run by one task: the sending side holds
// RES_NAV_DATA from its start until the filler reports the end (or the
// stream is aborted), the receiving side from its init until its free. Both
// keep a single record buffer of 131080 bytes, whatever the amount of data.
#pragma once

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

enum FILL_BUFFER_STATE : U8 {
  FBS_DONE = 0,
  FBS_TRACKS = 1,
  FBS_WAYPOINTS = 2,
  FBS_ROUTES = 3,
};

inline constexpr U32 NAV_STREAM_SEGMENT_BYTES = 1024;

// ---- Sending ----
// Starts the full stream (tracks, then waypoint-table slots, then routes):
// allocates the record buffer and takes RES_NAV_DATA, held until the filler
// returns 0 or the stream is aborted.
void T_NAV_DATA_vFillBufferInit();
// The same machine started in another state (the card export starts it in
// FBS_WAYPOINTS, so its record file holds no tracks).
void T_NAV_DATA_vFillBufferStart(FILL_BUFFER_STATE eState);
// The next bytes of the stream into the 1024-byte segment: 1024 while it
// lasts, fewer in its last segment, 0 after the end. The call that returns 0
// frees the record buffer and releases the lock; later calls return 0.
// Waypoint-table slots of status 1, 3, 16 and 17 are sent.
U32 T_NAV_DATA_u32FillBufferSegment(U8* pSegment, void* pParam);
// The same for peers without groups: only waypoints (status 1 and 3), each
// sent with its hide bit clear and an icon above 30 sent as icon 0.
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pSegment, void* pParam);
// The filler of a selection: the slots and routes of the data space, chosen
// as by the variant with groups.
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pData, U8* pSegment);
// Ends an unfinished stream: frees the record buffer, state FBS_DONE, and
// releases the lock the stream holds. Nothing when no stream runs.
void T_NAV_DATA_vFillBufferAbort();
// TRUE while a stream holds its record buffer (and the lock).
BOOLEAN T_NAV_DATA_bFillBufferActive();
FILL_BUFFER_STATE T_NAV_DATA_eFillBufferState();

// ---- Receiving ----
// Allocates the receive buffer, clears position and expectation, takes
// RES_NAV_DATA and sets the store's bulk-change flag. The unit's tracks,
// waypoints and routes are deleted only when the first complete record
// arrives: a PC that never sends, or a transfer broken off before a record,
// leaves the unit's data as it was.
void T_NAV_DATA_vSaveBufferInit();
// Consumes `u32Count` received bytes of the segment (at most 1024; the
// XMODEM receiver delivers 1024- and 128-byte blocks, and a count of 0 at
// its end) and stores every record completed in them.
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, U8* pSegment, void* pParam);
// Clears the bulk-change flag, releases the lock and frees the buffer; the
// bytes of a record never completed (the 0x1A padding of the last block) go
// with it. Every receive ends with it, also a failed one; nothing without an
// init.
void T_NAV_DATA_vSaveBufferFree();

// ---- The receiving side's pure part ----
// The reassembly of records from the stream, without the store: bytes in,
// complete records out. A record's length comes from its header once 4 bytes
// of it are there: the declared size, or 131080 for a version-3 track of size
// 0; any other record of size 0 ends the data of the chunk it is in. A record
// is handed on only when its length is exactly its type's and version's
// (header and body); any other is dropped (a declared size below the
// header's 8 bytes is taken as 8, so the stream moves on).
struct NAV_STREAM_RX {
  U8* pu8Buffer;     // NAV_DATA_TRACK_RECORD_BYTES
  S32 s32Position;   // bytes of the current record in the buffer
  S32 s32Expecting;  // bytes still to come; 0 at a boundary, -1 with a header short of 4 bytes
  U32 u32Dropped;    // records dropped so far
};
using NAV_STREAM_RECORD_FUNCTION = void(const U8* pRecord, U32 u32Bytes, void* pParam);
void T_NAV_DATA_vStreamConsume(NAV_STREAM_RX* pRx, const U8* pData, U32 u32Count, NAV_STREAM_RECORD_FUNCTION* pfnRecord,
                               void* pParam);

// ---- The PC link's calling order, with the ends the link must not skip ----
// Sends the store to the PC on the serial channel (XMODEM-1K): the variant
// with or without groups. An unfinished stream is aborted, so no transfer
// leaves the lock held. TRUE when the receiver acknowledged the end.
BOOLEAN T_NAV_DATA_bSendToPC(U8 u8Port, BOOLEAN bWithGroups);
// Receives the PC's records into the store and always ends with the free.
// TRUE when the transfer completed.
BOOLEAN T_NAV_DATA_bReceiveFromPC(U8 u8Port);
