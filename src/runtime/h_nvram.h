// The settings store: four small files in the data directory (TORVEX_CWD).
//
//   "sonar.dat"        index 0   508 bytes: SONAR_DATA_BLOCK, 254 U16 words
//   "personal.dat"     index 1   252 bytes: PERSONALIZATION_DATA_BLOCK, 126 U16 words
//   "nvr_statbit.dat"  index 2   1459 U32 words: bit n set when slot n holds a value
//   "nvr_entries.dat"  index 3   46,659 U32 slots; slot n at byte 4 × n
//
// All little-endian. An 'S' item's slot is its three characters after 'S'
// read as a base-36 number ("SLNG" → 28,060); "NVER", "CREV" and "FFST" take
// slots 46,656 to 46,658.
//
// Ids that the base-36 rule cannot tell apart (a character after 'S' that is
// neither a digit nor an upper-case letter, such as "SDt0", which the rule
// would put on the slot of "SD00") are kept apart in a fifth file,
// "nvr_extra.dat": little-endian records of id and value. The slots of all
// other ids stay where the rule puts them.
//
// Durability: the store lives in memory as images of the two slot files; a
// write changes the images, and H_NVRAM_vFlashWriteBack makes the changes
// durable by writing each changed file whole under a temporary name, forcing
// it to storage and renaming it over the old one, values before bits. A
// power cut or a kill at any moment therefore leaves either the old or the
// new file, never a half-written one, and every set bit names a slot whose
// value is in the file. Blocks are replaced the same way.
//
// Loading is a pure function of the files' bytes (H_NVRAM_vLoadStore): what
// it cannot trust is left out and named in one log line, and the files it
// found damaged are rewritten whole at the next save.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/types.h"

struct NVR_ENTRY {
  FOURCHARID id;
  DB_DATA_TYPE data;  // the low 32 bits are stored
};

enum NVR_STATE : U32 {
  STATE_ACTIVE = 1,
  STATE_HARDWARE_FAILURE = 2,
  STATE_VIRGIN = 3,
};

struct SONAR_DATA_BLOCK {
  U16 au16Words[254];
};
static_assert(sizeof(SONAR_DATA_BLOCK) == 508);

struct PERSONALIZATION_DATA_BLOCK {
  U16 au16Words[126];
};
static_assert(sizeof(PERSONALIZATION_DATA_BLOCK) == 252);

// File indexes.
inline constexpr U32 NVR_FILE_SONAR = 0;
inline constexpr U32 NVR_FILE_PERSONAL = 1;
inline constexpr U32 NVR_FILE_STATBIT = 2;
inline constexpr U32 NVR_FILE_ENTRIES = 3;
inline constexpr U32 NVR_FILE_COUNT = 4;

inline constexpr U32 NVR_S_SLOTS = 46656;  // 36^3
inline constexpr U32 NVR_SLOT_NVER = 46656;
inline constexpr U32 NVR_SLOT_CREV = 46657;
inline constexpr U32 NVR_SLOT_FFST = 46658;
inline constexpr U32 NVR_ENTRY_SLOTS = 46659;
inline constexpr U32 NVR_STATBIT_WORDS = 1459;
inline constexpr U32 NVR_ENTRIES_BYTES = NVR_ENTRY_SLOTS * 4;    // 186,636
inline constexpr U32 NVR_STATBIT_BYTES = NVR_STATBIT_WORDS * 4;  // 5,836
// The most records "nvr_extra.dat" may hold; more is a damaged file.
inline constexpr U32 NVR_EXTRA_MAX = 1024;

// The unit header: 14 ids, then list ends.
inline constexpr U32 NVR_HEADER_ENTRIES = 20;
inline constexpr FOURCHARID NVR_HEADER_END = 0xFFFFFFF0u;
struct UNIT_HEADER_CONTROL {
  FOURCHARID id;
  BOOLEAN bRegistered;  // the NVRAM task has subscribed to it (its thread only)
};
extern UNIT_HEADER_CONTROL s_4chHeader[NVR_HEADER_ENTRIES];
// TRUE when the id is one of the header's ids.
BOOLEAN H_NVRAM_bIsHeaderId(FOURCHARID id);

// The guard codes of the settings wipe: every caller passes these.
inline constexpr U32 NVR_SCRATCH_CODE1 = 0x5C4A7C11u;
inline constexpr U32 NVR_SCRATCH_CODE2 = 0xA3B583EEu;

// The slot of an id: 0 to 46,658, or -1 for an id that has no slot (not an
// 'S' item and not special, or an 'S' id kept in "nvr_extra.dat").
S32 H_NVRAM_s32Slot(FOURCHARID id);
// The id stored in a slot.
FOURCHARID H_NVRAM_IdOfSlot(U32 slot);

// Creates the data directory and "/tmp/torvex" (mode 0777 less the umask;
// existing ones stay) and clears temporary files of an interrupted save.
// STATE_HARDWARE_FAILURE when the data directory is not a directory,
// STATE_VIRGIN when "nvr_statbit.dat" is missing or empty, else
// STATE_ACTIVE. Files are (re)read at their next use.
NVR_STATE H_NVRAM_eInit();

BOOLEAN H_NVRAM_bWriteFCID(const NVR_ENTRY* entry);
BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* entry);
BOOLEAN H_NVRAM_bGetItemByNumber(U32 slot, NVR_ENTRY* entry);
BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 index, NVR_ENTRY* entry);
// Written 'S' items in slot order (then those of "nvr_extra.dat"), and the
// written special slots; index 0 starts a walk.
BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* entry);
BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* entry);
// Makes every change durable; with nothing changed, forces the files to
// storage. H_NVRAM_bFlashWriteBack tells whether that succeeded.
void H_NVRAM_vFlashWriteBack();
BOOLEAN H_NVRAM_bFlashWriteBack();

BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* block);
// `size` bytes of file `index` from offset 0, durable on return.
BOOLEAN H_NVRAM_bReadBlock(U32 index, void* data, U32 size);
BOOLEAN H_NVRAM_bWriteBlock(U32 index, const void* data, U32 size);

// The settings wipe: with the guard codes, deletes the files and creates the
// directories again. Until the next H_NVRAM_eInit, reads and writes go on
// against the wiped contents in memory and reach no file, so the next start
// finds a virgin store.
BOOLEAN H_NVRAM_bScratchNVR(U32 code1, U32 code2);

// When the item is stored, writes its stored value into the database.
void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID id);

// What reached storage: whole-file replacements and syncs without changes.
struct NVR_STATISTICS {
  U32 u32FilesReplaced;
  U32 u32Syncs;
};
NVR_STATISTICS H_NVRAM_sStatistics();

// ---------------------------------------------------------------------------
// Loading the files: bytes in, the store and a damage report out; no files,
// threads, queues, clock or exits (tests and the fuzz target call it).
//
// A value is kept when its validity bit and its value are both intact:
// - a file shorter than its format loses what it does not reach (the bitmap
//   byte by byte, the values slot by slot); a longer one is read to its size;
// - a 4 KiB page that is not what this store writes is garbage and loses
//   everything in it: a bitmap page marking more than a quarter of its slots
//   (the unit's settings are sparse), a values page in which more than a
//   quarter of the slots that hold no setting are not 0 (the store writes 0
//   there). Both need more than NVR_GARBAGE_FLOOR such slots, so a short
//   piece of a file is judged on its own;
// - a value outside what its item allows (H_NVRAM_bValueAllowed) is dropped.
// A set bit whose value is lost, and a non-zero value whose bit is lost, are
// reported as lost values by id. A missing bitmap is a virgin store (the wipe
// deletes it first): the values file is then not read.

// A page with at most this many odd slots is never garbage.
inline constexpr U32 NVR_GARBAGE_FLOOR = 64;
inline constexpr U32 NVR_PAGE_BYTES = 4096;

// A file as found: bPresent FALSE when it does not exist.
struct NVR_FILE_BYTES {
  const U8* pData;
  size_t size;
  BOOLEAN bPresent;
};

// A record of "nvr_extra.dat".
struct NVR_EXTRA_RECORD {
  FOURCHARID id;
  U32 value;
};

// What a load found wrong. bDamaged is TRUE when anything was (then the load
// logs H_NVRAM_vDescribeDamage's line); the bRewrite flags name the files the
// next save replaces whole.
struct NVR_LOAD_REPORT {
  BOOLEAN bDamaged;
  size_t statbitBytes;  // sizes as found
  size_t entriesBytes;
  size_t extraBytes;
  BOOLEAN bStatbitBadSize;  // present, not NVR_STATBIT_BYTES long
  BOOLEAN bEntriesBadSize;  // present, not NVR_ENTRIES_BYTES long
  BOOLEAN bEntriesMissing;  // missing while the bitmap marks values
  U32 u32StatbitGarbagePages;
  U32 u32EntriesGarbagePages;
  U32 u32ExtraRefused;  // records of "nvr_extra.dat" refused
  BOOLEAN bExtraBadSize;
  std::vector<FOURCHARID> lost;     // stored values lost, slot order
  std::vector<FOURCHARID> dropped;  // values outside what their item allows
  BOOLEAN bRewriteStatbit;
  BOOLEAN bRewriteEntries;
  BOOLEAN bRewriteExtra;
};

struct NVR_LOADED_STORE {
  std::vector<U32> entries;                       // NVR_ENTRY_SLOTS values
  std::array<U32, NVR_STATBIT_WORDS> statbits{};  // every set bit names a kept value
  std::vector<NVR_EXTRA_RECORD> extra;
  NVR_LOAD_REPORT report{};
};

void H_NVRAM_vLoadStore(const NVR_FILE_BYTES& statbit, const NVR_FILE_BYTES& entries, const NVR_FILE_BYTES& extra,
                        NVR_LOADED_STORE* out);
// The one log line of a damaged load (files, counts and ids), cut to `size`.
void H_NVRAM_vDescribeDamage(const NVR_LOAD_REPORT& report, char* text, size_t size);
// A block file's bytes into `out`: TRUE when it holds at least `size` bytes
// (the first `size` are taken); otherwise what there is is copied and FALSE.
BOOLEAN H_NVRAM_bBlockFromBytes(const NVR_FILE_BYTES& file, U8* out, U32 size);
// FALSE for a value its item cannot hold ("SLNG" a language, "SMDL" a model
// id); items without known bounds allow every value.
BOOLEAN H_NVRAM_bValueAllowed(FOURCHARID id, U32 value);

// The report of the store's last load (loading it first when needed).
NVR_LOAD_REPORT H_NVRAM_sLoadReport();
// TRUE when the last load lost the item's stored value to damage.
BOOLEAN H_NVRAM_bLostToDamage(FOURCHARID id);

// Tests only: forget everything in memory (as at process start).
void H_NVRAM_vResetForTests();
