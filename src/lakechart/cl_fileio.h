// The lake-chart library's card-file layer: counting wrappers over the C
// streams and a read cache of the exact bytes of earlier reads.
//
// The cache keys files by a short lower-case name (up to 32 names), keeps one
// block buffer of READ_BUFFER_SIZE bytes with an index of up to 1024 reads,
// and is dropped whole when either is full. One buffered file is current at a
// time: a reader opens it (db_fopen2), seeks and reads it, and closes it
// (db_fclose) before the next one is read; a file opened with db_fopen is read
// plainly only while no buffered file is current.
//
// Single reader, all state global: only the chart task uses the library.
#pragma once

#include <cstdio>

// Bytes of the block buffer; 0 turns the cache off. Default 1048576.
extern int READ_BUFFER_SIZE;

inline constexpr int READ_INDEX_ENTRIES = 1024;
inline constexpr int READ_INDEX_FIELDS = 5;  // slot, offset, length asked, length read, buffer position
inline constexpr int MAX_OPENED_FILES = 32;
inline constexpr int FILE_KEY_LENGTH = 10;  // a name of up to 9 characters and its NUL
inline constexpr int READ_CATEGORIES = 36;
inline constexpr int SLOWEST_FILES = 8;

// The cache (null while off or not yet allocated).
extern int* pReadBufferIndex;
extern char* pReadBuffer;
extern int nInBuffer;         // index entries in use
extern int ReadBufferLength;  // bytes of the block buffer in use

// The name table: keys, their read positions (−1: the open failed) and lengths.
extern char OpenedFiles[MAX_OPENED_FILES + 1][FILE_KEY_LENGTH];
extern int NumOpenedFiles;
extern int FilePos[MAX_OPENED_FILES + 1];
extern int FileLength[MAX_OPENED_FILES + 1];
// Slot of the current buffered file, −1 for none (plain stream reads).
extern int CurrentOpenFile;

// Statistics of the render (times stay 0 unless Dbug is set). The counts,
// byte counts and time sums are 64-bit: they grow for as long as the card is
// read without a render to start them again (gigabytes in a day), and the
// per-file ones for the whole run.
extern long long numopen;
extern int nOpenFiles;
extern char openFile[128];
extern int maxopentime;
extern long long numseek;
extern int maxseektime;
extern long long numreads;
extern long long totread;
extern long long totreadtime;
extern long long actualRead;
extern long long readloc[READ_CATEGORIES];
extern long long readtim[READ_CATEGORIES];
extern long long filecnt[MAX_OPENED_FILES + 1];
extern long long filetim[MAX_OPENED_FILES + 1];
extern long long BufferReadBytes;    // bytes asked of the cache since the hit rate was last taken
extern long long BufferRepeatBytes;  // of them, served from memory
extern int ord[SLOWEST_FILES];

// Plain fopen with statistics.
FILE* db_fopen(const char* path, const char* mode);
// Opens through the cache and makes the file current. A name whose open failed
// is not tried again while it holds its slot. Null on any failure.
FILE* db_fopen2(char* path, const char* mode);
// db_fopen2 in mode "rb".
FILE* db_fopen2rb(char* path);
// With a current file only its position moves (SEEK_SET, SEEK_END; SEEK_CUR
// changes nothing) and the result is 0; else fseek.
int db_fseek(FILE* f, long offset, int whence);
long db_ftell(FILE* f);
// Bytes read (≤ 0 on failure); `category` (0–35) picks the statistics row.
int db_fread(void* buf, int category, int len, FILE* f);
// TRUE when the read (through the cache when `buffered`, else plain) gave bytes.
int db_fread2(void* buf, int category, int len, FILE* f, int buffered);
// Closes the file (LS_fclose); no file is current afterwards.
int db_fclose(FILE* f);

// `reset`: frees the cache and forgets the names (the card set-up calls it);
// else allocates the cache on the first use after a reset. No memory for it
// turns the cache off until READ_BUFFER_SIZE is set again.
void InitReadBuffer(int reset);
// Empties the cache; `release` also frees it. Without `release` the name of
// `slot` (when ≥ 0) stays as the only one, in slot 0.
void ClearReadBuffer(int release, int slot);
// Reads `len` bytes at the slot's position into `buf` through the cache; slot
// −1 reads plainly, slot −2 returns the hit rate in percent of bytes since it
// was last asked and starts counting again.
int BufferedRead(FILE* f, int slot, int len, void* buf);

// The eight slowest files' slots into `ord`, slowest first.
void SortFileTimes();
// TRUE when `slot` is none of `ord`.
int FileNotInOrd(int slot);
// Milliseconds of the free-running clock while Dbug is set, else 0.
int GetClockTicks();
// Milliseconds from t0 (a GetClockTicks value) to now, across the clock's wrap.
int GetClockTicksSince(int t0);
// Trace hooks of the card readers: they do nothing.
void SCFTrace(const char* format, ...);
void SCFErrorTrace(const char* format, ...);

// The cache's key of a path into `key` (FILE_KEY_LENGTH bytes): from its last
// '\\' (else last '/', else its start) with that separator, the extension
// cut, at most 9 characters, lower case.
void FileKeyOf(const char* path, char* key);
