// File-system helpers: directory listings that give each entry's kind and
// size, file size and attribute queries, and the deferred sync.
//
// Closing a file on a card must not stall the caller while the card flushes:
// LS_fclose and LS_sync only request a sync, and the "sync" thread runs it
// within about a second, at most once every five seconds.
//
// Paths are host paths: callers build platform paths through path_map.
#pragma once

#include <dirent.h>

#include <cstdio>

#include "runtime/types.h"

// FS_GetFileAttributes / FS_DirEnt2Attr: a directory.
inline constexpr U8 FS_ATTR_DIRECTORY = 16;
// FS_GetFileAttributes: the path does not exist.
inline constexpr U8 FS_ATTR_NONE = 255;

// One entry of a listing.
struct TORVEX_DIRENT {
  char full_name[256];  // the directory's path, '/', the entry's name
  dirent* pDirent;      // the C library's entry
  U32 size;             // bytes; 0xFFFFFFFF for a file too large for 32 bits
  U8 attr;              // FS_ATTR_DIRECTORY or 0
};

// A directory being listed. Belongs to its caller: one record is not read
// from two threads at once.
struct TORVEX_DIR {
  char name[256];  // the directory's path
  DIR* pDir;
  TORVEX_DIRENT mdirent;  // the current entry
};

// Opens a listing; null when the directory cannot be opened.
TORVEX_DIR* FS_OpenDir(const char* ps8Dirname);
// The next entry other than "." and "..", examined with stat; null at the
// end, for a null directory, and when stat fails (except EOVERFLOW).
TORVEX_DIRENT* FS_ReadDir(TORVEX_DIR* pDir);
// The entry's name without its directory (at most 256 bytes with the zero).
void FS_DirEnt2Name(const TORVEX_DIRENT* pEnt, char* buffer);
void FS_DirEnt2Attr(const TORVEX_DIRENT* pEnt, U8* pAttr);
U32 FS_DirEnt2Size(const TORVEX_DIRENT* pEnt);
void FS_RewindDir(TORVEX_DIR* pDir);
// Closes the stream and frees the record; nothing for null.
void FS_CloseDir(TORVEX_DIR* pDir);

// FS_ATTR_NONE when the path does not exist, FS_ATTR_DIRECTORY for a
// directory, 0 for anything else.
U8 FS_GetFileAttributes(const char* pFilename);
// Size of an open file; its position is kept. 0xFFFFFFFF when seeking fails.
U32 FS_GetFileSize(FILE* pFile);
// Deletes the file and syncs at once. Always 0.
int FS_Remove(const char* filename);

// Starts the "sync" thread (once).
void LS_sync_vInit();
// Requests a sync.
void LS_sync();
// fclose, then a sync request; the result of fclose.
int LS_fclose(FILE* pFile);
// 1 at end of file; otherwise 0 with the position unchanged.
int LS_feof(FILE* pFile);

// What runs the file system's sync (::sync unless replaced); tests count
// syncs through it.
void LS_vSetSyncFunction(void (*sync_function)());
