// The image readers of the card task: a saved snapshot drawn full screen
// (the PNG form the screen dump writes, else an uncompressed 24-bit BMP of
// the screen's size) and the built-in lake-chart picture of the
// point-of-sale demonstration.
//
// Both decode only 800 x 480 8-bit RGB PNGs without interlace. Chunk
// lengths above 2^31 - 1 or past the data's end fail the image; a failed
// image keeps the background and the rows drawn so far.
//
// Threads: both run in the card task; the bitmap is the requester's.
#pragma once

#include <functional>

#include "runtime/bitmap.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "ui/u_capture.h"

// CMD_ID_LOAD_SHOALCRAFT_IMAGE.
struct MSG_LOAD_SHOALCRAFT_IMAGE {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
};

// Draws the snapshot `pcFileName` (PNG; when it does not open, the same
// name with the extension "BMP") into the bitmap: status BUSY, then SUCCESS
// or FAILURE. A request whose id is not the latest draws nothing (SUCCESS).
// Always releases the name.
void T_MMC_vReadBMP16(char* pcFileName, BITMAP* pBitmap, U32 u32RequestID, U32* pu32LatestRequestID);
// Draws the built-in picture (the caller holds RES_CHART_IMAGES).
void T_MMC_vReadShoalcraftBMP(BITMAP* pBitmap);

// The PNG decode both readers share, on any byte source: `read` delivers up
// to n bytes (fewer at the end), `u64Size` is the data's size. Each decoded
// row (0 = top) goes to `row` as 2400 bytes R, G, B. With `bFilters` the rows
// are reconstructed by the PNG standard's filters 0-4 (above 4 fails);
// without, the row bytes are used as stored. False on any failure.
using PNG_READ = std::function<int(void* pBuffer, int nSize)>;
using PNG_ROW = std::function<void(U32 u32Row, const U8* pu8Rgb)>;
bool T_MMC_bDecodePng(const PNG_READ& read, U64 u64Size, bool bFilters, const PNG_ROW& row);
// The uncompressed 24-bit BMP form on any byte source: its 54 header bytes
// (not read for their values), then the rows bottom first, each padded to 4
// bytes, drawn as RGB565 into the bitmap's full-screen width and height.
// `u64Size` must be the headers and the rows exactly; false when it is not,
// when the bitmap's buffer is narrower or lower than the screen, or when a read
// comes short (the rows drawn so far stay).
bool T_MMC_bDecodeBmp(const PNG_READ& read, U64 u64Size, BITMAP* pBitmap);
