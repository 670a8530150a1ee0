// The chart-file block cache: the table of the vendor chart files open on
// the cards and the flash, one cache of 16 KiB blocks shared by all of them,
// and the kit's readers that go through it.
//
// A chart id is the index of a file's entry in the table (0 to 471). Every
// read of the kit (ch2_ReadByte and the rest) takes its bytes from the
// cache; a miss loads the block from the file, evicting the block used
// longest ago when all 2048 are in use. The block used last is remembered
// (the memo), so that the kit's runs of tiny reads need no lookup.
//
// A read that cannot be served (file closed, card pulled, short read, an
// address past the end of the file) does not return: it releases the lock
// and jumps back to the calling task's jump buffer. A task arms its buffer
// with a U_CHART_CACHE_JUMP_ARMING in the frame that calls setjmp; the arming
// lasts until that frame returns. A failed read in a task whose buffer is not
// armed (never, or by a frame that has since returned) ends the unit through
// ERROR_error rather than jump into a frame that is gone. Every frame
// between the setjmp and the read (the kit's and the readers') holds
// nothing with a destructor.
//
// Lock: g_U_CHART_CACHE_mutex (recursive) guards the table, the blocks, the
// queues and the memo. Besides the cache itself, the in-line test's stop of
// the chart task takes it (the in-line test's hook stopChartTask, filled by
// the chart task), so that the task never ends while it holds the cache.
#pragma once

#include <pthread.h>

#include <csetjmp>
#include <cstdio>

#include "runtime/types.h"
#include "vendorkit/vendorkit_hooks.h"

inline constexpr U32 U_CHART_CACHE_MAX_FILES = 472;
inline constexpr U32 U_CHART_CACHE_BLOCKS = 2048;
inline constexpr U32 U_CHART_CACHE_BLOCK_SIZE = 16384;
inline constexpr U32 U_CHART_CACHE_HASH_BUCKETS = 128;
// What an open returns when it fails.
inline constexpr U32 U_CHART_CACHE_NO_FILE = 0xFFFFFFFFu;

enum CHART_DEVICE {
  DEVICE_NONE = 0,      // free or closed
  DEVICE_NAND0 = 1,     // never opened: an open on it fails
  DEVICE_MMC = 2,       // a card
  DEVICE_MOVINAND = 3,  // the internal flash
};

enum CHART_FILETYPE {
  CHART_FILETYPE_UNKNOWN = 0,
  CHART_FILETYPE_VC2 = 1,  // chart
  CHART_FILETYPE_BP2 = 2,  // port pages
  CHART_FILETYPE_PSG = 3,
  CHART_FILETYPE_PP = 4,   // panoramic photos
  CHART_FILETYPE_AP = 5,   // aerial photos
};

// One cached block of a file.
typedef struct tag_CACHE_BLOCK {
  U32 nearestBlock;               // file offset of data[0], a multiple of 16384
  struct tag_CACHE_BLOCK* pOlder;  // age queue, towards the oldest
  struct tag_CACHE_BLOCK* pNewer;  // age queue, towards the newest; the free pool's link
  struct tag_CACHE_BLOCK* pNext;   // the next block of the same hash chain
  U32 ownerIndex;                 // chart id of the file
  U32 u32Length;                  // bytes of data read from the file (short in the last block)
  BYTE data[U_CHART_CACHE_BLOCK_SIZE];
} CACHE_BLOCK;

// One entry of the open-file table.
struct FILE_CONTROL {
  CHART_DEVICE device;
  int unit;  // the card slot ("/mnt/mmc%d/"), 0 for the flash
  union {
    FILE* pFile;
  } u;
  CACHE_BLOCK* pHashEntry[U_CHART_CACHE_HASH_BUCKETS];
  char cFileName[255];  // without its folder
  CHART_FILETYPE eChartFileType;
  // Chart ids of the files of the same group (same name before the "."), -1 when absent.
  S32 s32EchartIndex;
  S32 s32BluePages2Index;
  S32 s32PanphoIndex;
  S32 s32PsgIndex;
  S32 s32ApIndex;
};

extern pthread_mutex_t g_U_CHART_CACHE_mutex;

// ---- The file table ----
// Empties the cache: every block free, every entry closed (files still open
// are closed), no memo. Once at platform set-up (the board's hooks).
void U_CHART_CACHE_vInit();
// Opens a chart file of a card (DEVICE_MMC) or of the flash
// (DEVICE_MOVINAND) under the first free entry; the host path as the card
// and file names give it. U_CHART_CACHE_NO_FILE for any other device, a file
// that does not open, and when all 472 entries are in use.
U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE device, const char* pbyteFileName, CHART_FILETYPE eChartFileType);
// Closes an entry: its blocks go back to the free pool, the file is closed.
// Blocks of other files stay. Nothing for an id outside the table.
void U_CHART_CACHE_vCloseChartFile(U32 u32ChartIndex);
// Closes every open entry.
void U_CHART_CACHE_vCloseAllChartFiles();
// Fills the group ids of the open entries (the leading entries in use);
// TRUE when any of them is a panoramic or aerial photo file.
BOOLEAN U_CHART_CACHE_bSetupDirarovaCharts();

// ---- Accessors by chart id (an id outside the table gives UNKNOWN, -1, FALSE) ----
CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 s32ChartId);
// The card slot of the entry.
S32 U_CHART_CACHE_s32GetChartDevice(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetVC2ChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetBP2ChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetPSGChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetPPChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetAPChartId(S32 s32ChartId);
// Copies the entry's file name (at most 255 bytes with the zero) into pOut.
BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 s32ChartId, char* pOut);

// ---- The kit's chart-file readers (the address advances by the size read;
// a read that cannot be served jumps back, see above) ----
void ch2_ReadBlock(UCHAR* Buffer, SINT NumberOfBytes, CHARTCONTEXT2* pChartContext);
SINT ch2_ReadByte(CHARTCONTEXT2* pChartContext);        // 0 to 255
SINT ch2_ReadWord(CHARTCONTEXT2* pChartContext);        // little-endian, 0 to 65535
UINT32 ch2_ReadLong(CHARTCONTEXT2* pChartContext);      // little-endian
void ch_ReadBlock(CHART_CONTEXT* pChartContext, UINT NumberOfBytes, UCHAR* Buffer);
SINT ch_ReadByte(CHART_CONTEXT* pChartContext);
SINT ch_ReadWord(CHART_CONTEXT* pChartContext);
UINT32 ch_GetChUDblWord(CHART_CONTEXT* pChartContext);
SLONG ch_GetChSDblWord(CHART_CONTEXT* pChartContext);

// ---- The kit's readers of tables in memory (the cursor advances) ----
// One byte, signed.
SINT ch_ReadByteCache(UCHAR** ppUChar);
// A signed 16-bit little-endian value.
SINT ch_ReadWordCache(UCHAR** ppUChar);
// Two signed 16-bit values, low then high: low + high × 65536 in 32 bits
// (65536 less than the plain little-endian value when the second byte is
// 0x80 or more).
UINT32 ch_GetChUDblWordCache(UCHAR** ppUChar);
SLONG ch_GetChSDblWordCache(UCHAR** ppUChar);
// Four bytes decoded as an IEEE single by the kit's rule: exponents 96 to
// 158 exactly, 0 as 0.0, every other the value whose eight bytes are 0xFF.
double ch_ReadFloatCache(UCHAR** ppUChar);

// ---- Jump buffers ----
// The calling task's jump buffer (the chart, chart information, navigation,
// view, page, 3-D chart and menu tasks have one); any other caller ends the
// unit: "Unknown task requested jump buffer.".
jmp_buf* U_CHART_CACHE_pJumpBuffer();

// Arms the calling task's jump buffer for as long as the frame that holds it
// lives; the frame calls setjmp(arming.buffer()) next. An arming nested in
// another keeps the outer one's buffer and gives it back when it ends.
class U_CHART_CACHE_JUMP_ARMING {
 public:
  U_CHART_CACHE_JUMP_ARMING();
  ~U_CHART_CACHE_JUMP_ARMING();
  U_CHART_CACHE_JUMP_ARMING(const U_CHART_CACHE_JUMP_ARMING&) = delete;
  U_CHART_CACHE_JUMP_ARMING& operator=(const U_CHART_CACHE_JUMP_ARMING&) = delete;
  jmp_buf& buffer() { return *m_pBuffer; }

 private:
  jmp_buf* m_pBuffer;
  jmp_buf m_saved;
  pthread_t m_savedThread;
  bool m_bSavedArmed;
};

// ---- Aerial photos ----
// "<card folder of the chart's slot>VENDOR/CHARTS/TOPDOWN/<name>", a block of
// message memory that the caller frees (H_MEMORY_vFree); null when the name
// does not fit or the id is outside the table.
char* U_CHART_CACHE_pComposeAerialPhotoName(S32 s32ChartId, const char* pFileName);
// TRUE when that file opens for reading.
BOOL ap_CheckFile(SINT iCharID, STRING pFilePath);

// ---- Looks into the cache (tests, diagnostics) ----
// TRUE when the block holding `u32Address` of the chart is in the cache.
BOOLEAN U_CHART_CACHE_bBlockCached(U32 u32ChartIndex, U32 u32Address);
// The blocks in the hash chain of a bucket of the chart's entry.
U32 U_CHART_CACHE_u32ChainLength(U32 u32ChartIndex, U32 u32Bucket);
// The blocks in the free pool.
U32 U_CHART_CACHE_u32FreeBlocks();
