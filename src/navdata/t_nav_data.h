// Navigation exchange records: the self-describing big-endian records in
// which waypoint-table slots, routes and tracks travel to and from the card
// and the PC link, their older versions and how they are upgraded, the byte
// order conversions, the track comparisons and the card file names.
//
// A record is an 8-byte header (type, version, size, index) and a body. All
// conversions work on bytes (the records sit at any alignment in files and
// buffers) and take the body's length: a body whose length is not its
// layout's is never converted and marks the record unusable (type 0).
#pragma once

#include <cstddef>
#include <cstdio>

#include "navdata/nav_records.h"
#include "runtime/types.h"

enum NAV_DATA_TYPE : U8 {
  NAV_DATA_TYPE_NONE = 0,  // unknown or unusable record
  NAV_DATA_TYPE_TRACK = 1,
  NAV_DATA_TYPE_WAYPOINT = 2,  // a waypoint-table slot: waypoint, group header or group body
  NAV_DATA_TYPE_ROUTE = 3,
};
// The bare-body kinds of the GND conversions beside the three types.
inline constexpr U8 NAV_DATA_KIND_GROUP_HEADER = 16;
inline constexpr U8 NAV_DATA_KIND_GROUP_BODY = 17;

inline constexpr U8 NAV_DATA_VERSION = 3;

struct NAV_DATA_STRUCTURE_HEADER {
  U8 u8Type;
  U8 u8Version;
  U16 u16Size;  // whole record with its header; 0 for tracks
  U16 u16Index;
  U16 u16Reserved;
};
static_assert(sizeof(NAV_DATA_STRUCTURE_HEADER) == 8);
static_assert(offsetof(NAV_DATA_STRUCTURE_HEADER, u16Size) == 2 && offsetof(NAV_DATA_STRUCTURE_HEADER, u16Index) == 4 &&
              offsetof(NAV_DATA_STRUCTURE_HEADER, u16Reserved) == 6);

inline constexpr U16 NAV_DATA_WAYPOINT_RECORD_BYTES = 36;
inline constexpr U16 NAV_DATA_ROUTE_RECORD_BYTES = 136;
inline constexpr U32 NAV_DATA_TRACK_RECORD_BYTES = 8 + sizeof(TRACK);  // 131080

// Card files, in the folder "TORVEX" of the card.
inline constexpr const char* NAV_DATA_CARD_FOLDER = "TORVEX";
inline constexpr const char* NAV_DATA_RECORD_FILE_NAME = "DATA";
inline constexpr const char* NAV_DATA_RECORD_FILE_EXTENSION = "QWR";
inline constexpr const char* NAV_DATA_TRACK_FILE_EXTENSION = "QT";
inline constexpr const char* NAV_DATA_TRACK_FILE_FORMAT = "%s/%03d.%s";

// The track file "<folder>/<nnn>.QT"; FALSE when it does not fit `size`.
BOOLEAN T_NAV_DATA_bTrackFileName(char* pOut, size_t size, const char* pFolder, int nTrack);
// The record file "<folder>/DATA.QWR"; FALSE when it does not fit `size`.
BOOLEAN T_NAV_DATA_bRecordFileName(char* pOut, size_t size, const char* pFolder);

// The body length of a type and version: 28 for slots, 128 / 68 for routes
// of version 3 / below, 131072 / 8040 / 2840 for tracks of version 3 / 2 /
// below; 0 for anything else (types 1 to 3 only, versions up to 3).
U32 T_NAV_DATA_u32BodyBytes(U8 u8Type, U8 u8Version);

// A whole version-3 record (header then body, host order) to big-endian in
// place. The body is the body of u32BodyBytes after the header: a length that
// is not its type's converts the header only.
void T_NAV_DATA_vHostToBigEndian(void* pRecord, U32 u32BodyBytes);
// The reverse, by type and version. An unknown type or version, or a body
// length that is not the layout's, sets the header's type to 0 (unusable);
// the header is converted in every case.
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, void* pBody, U32 u32BodyBytes);
// Bytes [u32Offset, u32Offset + u32Bytes) of a version-3 track's body made
// big-endian (as T_NAV_DATA_vHostToBigEndian makes it) from the track in host
// order at pTrack (sizeof(TRACK) bytes, read only; nullptr: the empty track,
// all zeros), written to pOut. Any offset and length: a record sent in
// segments converts each piece straight from where the track lies. Bytes
// beyond the body are not written.
void T_NAV_DATA_vTrackBodyBytes(U8* pOut, const U8* pTrack, U32 u32Offset, U32 u32Bytes);

// The same on a bare version-3 body of the given kind: 1 track (131072
// bytes), 2 waypoint-table slot by its status (status 0 left alone), 3 route,
// 16 group header, 17 group body (28 bytes). The version is not used.
void T_NAV_DATA_vGNDHostToBigEndian(U8 u8Kind, void* pBody);
void T_NAV_DATA_vGNDBigEndianToHost(U8 u8Version, U8 u8Kind, void* pBody);

// Reads the 8-byte header at the file's position and converts it to host
// order; FALSE for a short read.
BOOLEAN T_NAV_DATA_bReadHeader(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader);
// Reads the body of the record whose header (host order) was just read: its
// length is u16Size - 8, or the rest of the file when u16Size is 0. Returns
// a host-order version-3 body the caller frees with T_NAV_DATA_vFreeItem, or
// null (see T_NAV_DATA_pvDecodeItem).
void* T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader);
// The reader's pure part: a big-endian body of u32BodyBytes. Accepted: type 1
// version 2 (8040 bytes, upgraded to a version-3 track), type 1 version 3
// (131072), type 2 version 3 or 2 (28; version 2 becomes 3, an icon 31 with
// a name beginning "HF" becomes 71), type 3 version 3 (128). Anything else:
// null, and a log line.
void* T_NAV_DATA_pvDecodeItem(NAV_DATA_STRUCTURE_HEADER* pHeader, const void* pBody, U32 u32BodyBytes);
void T_NAV_DATA_vFreeItem(void* pItem);

// Upgrades a host-order record to version 3 into pDestBody, which holds the
// version-3 body of the type (28, 128 or 131072 bytes). A route's
// destination keeps its own hide and not-shared bits. The destination
// header, when given, gets the type, index and reserved word of the source,
// version 3 and the size (0 and version 0 for an unknown type). Returns the
// destination body's length, 0 when nothing was converted (unknown type or
// version, or a source length that is not its layout's).
U32 T_NAV_DATA_nConvertRecord(NAV_DATA_STRUCTURE_HEADER* pDestHeader, void* pDestBody,
                              const NAV_DATA_STRUCTURE_HEADER* pSrcHeader, const void* pSrcBody, U32 u32SrcBodyBytes);
// Unrolls a version-2 ring from its first entry (reduced into the ring) into
// a version-3 track whose ring starts at 0, with depths 0 and the bounding
// box of the points.
void vConvertV2ToV3Track(const TRACK_V2* pOld, TRACK* pNew);
void vConvertV1ToV3Track(const TRACK_V1* pOld, TRACK* pNew);

// TRUE when the four points, count, first index, date and names (20 bytes,
// wide-aware) are equal.
BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK_HEADER* pA, const TRACK_HEADER* pB);
// TRUE when points, count, first index, the first min(count, 21835) entries
// and the names are equal; the date is ignored.
BOOLEAN T_NAV_DATA_bTrackCompare(const TRACK* pA, const TRACK* pB);

// Records the highest file version seen for a waypoint-table slot while the
// flash files are read (slots above 2999 ignored).
void T_NAV_DATA_vFixBadHoldfastIcon(U16 u16Slot, U8 u8Version);
// Saves again every slot of the table whose recorded version is neither 0
// nor 3 and whose status is neither free nor temporary, then forgets the
// versions. Once after the store has been loaded.
void T_NAV_DATA_vRewriteFlaggedWaypoints(const WAYPOINT* pWaypoints);

// Big-endian integers from bytes, and one 28-byte slot converted from
// big-endian to host order in place by the waypoint, group header or group
// body layout.
U16 U_ACCESSORY_vExtractBigendianU16(const U8* pBytes);
U32 U_ACCESSORY_vExtractBigendianU32(const U8* pBytes);
void U_ACCESSORY_vReverseGroupWaypoint(U8* pSlot);
void U_ACCESSORY_vReverseGroupHeader(U8* pSlot);
void U_ACCESSORY_vReverseGroupBody(U8* pSlot);
