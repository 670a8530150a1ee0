// Block-buffered card and flash files.
//
// Cards see few, aligned transfers: reads fetch whole buffers that start at
// multiples of the buffer size, writes go out a whole buffer at a time. Two
// interfaces serve this: a stream object opened by name (U_MMC_psBuffered…)
// and a command-driven routine on a file the caller opened (U_MMC_bBufferedIO).
// The built-in lake-chart picture is read through the same kind of cursor.
//
// Names are host paths (see runtime/u_file.h for the unit's folders); a name
// on a card is matched without regard to letter case, as on the unit's FAT cards.
#pragma once

#include <cstdio>

#include "runtime/types.h"

using FS_FILE = FILE;

inline constexpr int U_MMC_DEFAULT_BUFFER = 4096;

// Mode flags of an object.
inline constexpr U8 U_MMC_MODE_READ = 0x01;
inline constexpr U8 U_MMC_MODE_WRITE = 0x02;
inline constexpr U8 U_MMC_MODE_APPEND = 0x04;

struct BUFFERED_IO_CONTROL {
  char* pcBuffer;          // the block buffer; null once released
  char* pcCurrentPointer;  // next byte to take or fill
  FS_FILE* pFile;
  // Stream object and reading: bytes held and not yet consumed (reading) or
  // not yet written (writing). Writing with U_MMC_bBufferedIO: free space left.
  int numCount;
  int numBufferSize;   // 4096 by default
  U8 u8ModeFlags;      // bit 0 read, bit 1 write, bit 2 append
  BOOLEAN bAllocated;  // the module allocated the buffer and frees it
};

struct ACCESS_MODES {
  const char* cMode;
  U8 u8Flags;
};

enum BUFFERED_IO_COMMAND : U8 {
  INITIALIZE_READ = 1,
  INITIALIZE_WRITE = 2,
  BUFFERED_READ = 3,
  BUFFERED_WRITE = 4,
  CLOSE_READ = 5,
  CLOSE_WRITE = 6,
};

// The flags of the first access mode whose text equals `pcMode`, 0 for none.
U8 U_MMC_u8GetModeFlags(const char* pcMode);

// Opens a stream object; null when the mode is refused or the file cannot be
// opened (nothing stays allocated). `nBufferLength` 0 means 4096; a null
// `pBuffer` makes the module allocate the buffer.
BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pBuffer, int nBufferLength);
// Bytes delivered (fewer at end of file; 0 without buffer or read mode).
int U_MMC_nBufferedRead(void* pBuffer, int nSize, BUFFERED_IO_CONTROL* pIoControl);
// Bytes accepted, or -1 when a block could not be written (the bytes of the
// failed block are not counted as written); 0 without buffer, without write
// mode, or for `nSize` below 1.
int U_MMC_nBufferedWrite(const void* pBuffer, int nSize, BUFFERED_IO_CONTROL* pIoControl);
// The logical position, or -1.
int U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* pIoControl);
// Reading objects only: origins 0 start, 1 current, 2 end; 0 or -1. A seek
// that fails (no data at the target's block) leaves the position unchanged.
int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* pIoControl, int nOffset, int nOrigin);
// Does nothing; 0.
int U_MMC_nBufferedFlush(void);
// A write object's held bytes written to its file now (the next block then
// starts where they end) and the file's stream flushed: 0, or -1 when they
// did not all reach the file (what did not stays held).
int U_MMC_nBufferedWriteOut(BUFFERED_IO_CONTROL* pIoControl);
// Writes what is held, frees and closes; the result of closing, or -1 (the
// object is then kept, so the caller may try again).
int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* pIoControl);

// The routine on a caller's file.
BOOLEAN U_MMC_bBufferedIO(BUFFERED_IO_COMMAND eCommand, BUFFERED_IO_CONTROL* pIoControl, char* pData, int numByteCount,
                          FS_FILE* pFile);

// The built-in picture: copies up to `nSize` bytes from `*nCurrentPos`,
// advancing it; 0 at or past the end.
int U_MMC_nShoalcraftImageRead(void* pBuffer, int nSize, int* nCurrentPos);
int U_MMC_nShoalcraftImageSize(void);
