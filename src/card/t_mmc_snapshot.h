// Screen snapshots on the card: the screen dump (an 800 x 480 RGB PNG and
// its 48032-byte thumbnail file "S%05d.PNG" / "S%05d.DAT" in "SNAPSHOT" or
// "IMAGES"), the steering remote's ready-made PNG screenshots ("IHELMO"), and
// the thumbnail load of the image browser.
//
// Thumbnail file (big-endian): byte 0 version 0, 1 waypoint valid, 2
// priority 0, 3 zero; 4-31 the waypoint record (4 status, 5 icon, 6-7 depth
// in centimetres, 8-11 date and time, 12-15 x, 16-19 y in Mercator metres,
// 20-31 the PNG's name); 32-48031 120 rows x 200 pixels RGB565, row r being
// screen row 479 - 4r (from the top), column c screen column 4c.
//
// Threads: everything runs in the card task. The screen's bitmap belongs to
// the view task until SEMA_VIEW_RELEASE_BITMAP is signalled.
#pragma once

#include <cstddef>

#include "card/t_mmc_record.h"
#include "runtime/bitmap.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "runtime/u_mmc.h"
#include "ui/u_capture.h"

inline constexpr U32 SNAPSHOT_WIDTH = 800;
inline constexpr U32 SNAPSHOT_HEIGHT = 480;
inline constexpr U32 SNAPSHOT_ROW_BYTES = 1 + SNAPSHOT_WIDTH * 3;  // 2401
inline constexpr U32 SNAPSHOT_IDAT_BYTES = 16384;
inline constexpr U32 THUMBNAIL_HEADER_BYTES = 32;
inline constexpr U32 THUMBNAIL_FILE_BYTES = THUMBNAIL_HEADER_BYTES + THUMBNAIL_PIXELS * 2;  // 48032
inline constexpr U8 SNAPSHOT_MARK_ICON = 29;

// CMD_ID_IHELMO_SCREENSHOT: a complete PNG file in message memory (released
// by the card task).
struct MSG_IHELMO_SCREENSHOT {
  GENERIC_MESSAGE header;
  U32 u32Length;
  U8* pData;
};

// The screen dump of `pBitmap` (its full screen must be at least 800 x 480).
void T_MMC_vScreenDump(const BITMAP* pBitmap);
// The steering remote's screenshot; releases pData.
void T_MMC_vIhelmoScreenshot(MSG_IHELMO_SCREENSHOT* pMsg);
// Loads the thumbnail file `pcName` into pDest->snapshot (converted to host
// order) and the card's figures into pDest; releases the name (message
// memory). Nothing without a destination, its buffer or a name.
void T_MMC_vLoad_Snapshot_Thumbnail(char* pcName, THUMBNAIL_HEADER_TYPE* pDest);
// The thumbnail file's bytes into its record (pure: bytes in, record out):
// the header fields big-endian, then the pixels; bytes the file lacks read
// as 0. TRUE when the file is exactly THUMBNAIL_FILE_BYTES long.
BOOLEAN T_MMC_bParseThumbnail(const U8* pu8Bytes, U32 u32Size, THUMBNAIL_DATA_FILE* pOut);

// The deflate allocator pair on the private pool: takes items x size
// rounded up to 4 bytes from the top down; exhaustion is fatal ("Out of PNG
// compression memory"). The free does nothing.
void* T_MMC_pvCompressMalloc(void* pOpaque, unsigned int uItems, unsigned int uSize);
void T_MMC_vCompressFree(void* pOpaque, void* pAddress);
// The pool's size: what this host's deflate asks for one state of the
// snapshot's parameters (level 1, window bits 12, memory level 5), measured
// once.
size_t T_MMC_uCompressPoolBytes();
// One IDAT chunk: length, "IDAT", the data, CRC-32 over type and data.
BOOLEAN T_MMC_bWritePngIDATSection(BUFFERED_IO_CONTROL* pFile, const U8* pData, U32 u32Length);

// The number of the next snapshot in `pcFolder` (a host path): 'SFID' + 1
// (1 when 'SFID' cannot be read, stored at once) modulo 100000, 0 replaced
// by 1, passing every number whose "S%05d" begins an entry of the folder
// (letter case ignored). 0 when the folder cannot be listed or no number is free.
U32 T_MMC_u32NextSnapshotNumber(const char* pcFolder);
