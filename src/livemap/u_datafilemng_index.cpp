// The log index "index.aic" of a recording folder: each dated log's box and
// a key made from its name, so that only logs overlapping an area are opened.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "livemap/u_datafilemng.h"
#include "livemap/u_datafilemng_internal.h"

// Keeps three parallel tables, where row i holds the box, the key and the sync mark of one log and
// s32IndexSize says how many rows count. U_DATAFILEMNG_vManageIndex drives it: the stored index is
// loaded and synced against the folder, or built from the listing when loading fails. Readers then
// turn a name into a key, find its row with U_DATAFILEMNG_s32GetHash2TableIndex and test that row
// with U_DATAFILEMNG_bVerifyIndexBBox. Loading and saving share one static image buffer and the
// path field in DataFileMng, so these calls must not overlap.
DataFileMng_IndexStruct DataFileMng_Index;

namespace {

constexpr const char* kIndexName = "index.aic";
// The image of a full index, read or written in one go.
U8 s_u8IndexImage[4 + 40 * DATAFILEMNG_INDEX_MAX + 1];

// Overwrites the same path field that U_DATAFILEMNG_bLoadBBoxFromFile fills for each log, so it
// has to run again before every load or save of the index.
void index_path() {
  datafilemng::join(DataFileMng.cLoadLogPath, sizeof DataFileMng.cLoadLogPath, DataFileMng.cBasePath, kIndexName);
}

BOOLEAN acceptable_name(const dirent* e) {
  const size_t len = std::strlen(e->d_name);
  // The length is tested first, so the cast to S16 only sees values up to 128.
  return len <= 128 && U_DATAFILEMNG_bVerifyMwu(e->d_name, static_cast<S16>(len)) != FALSE ? TRUE : FALSE;
}

// Adds the file at the end of the index when its header is acceptable; TRUE
// when the index is then full (overrun: the listing stops).
BOOLEAN add_entry(const char* name, U64 key, BOOLEAN bSync) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  // The box goes straight into the first free row. A rejected file leaves the size alone, so the
  // next file reuses that row; the size is raised only once box and key are both in place.
  if (U_DATAFILEMNG_bLoadBBoxFromFile(name, x.s32IndexSize) == FALSE) return FALSE;
  x.u64HashIndexTable[x.s32IndexSize] = key;
  // Without this mark the realignment at the end of a sync would drop the row just added.
  if (bSync != FALSE) x.u8SyncIndexTable[x.s32IndexSize] = 1;
  ++x.s32IndexSize;
  if (x.s32IndexSize > DATAFILEMNG_INDEX_MAX - 1) {
    x.bHasIndex.store(TRUE);
    x.bIndexOverrun = TRUE;
    DFM_LOG("Index overrun");
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Leaves the tables and their size as they are; with bHasIndex down, the next
// U_DATAFILEMNG_vManageIndex goes back to the stored index.
void U_DATAFILEMNG_vClearIndexFlags() {
  DataFileMng_Index.bHasIndex.store(FALSE);
  DataFileMng_Index.bIndexSyncRequired = FALSE;
  DataFileMng_Index.bIndexOverrun = FALSE;
  DataFileMng_Index.s32LastLookupIndex = 0;
}

// The key is the first eight bytes of the name in memory order, with zeros after a shorter name:
// "ab" gives the two letters and six zero bytes. A null name gives key 0. Later bytes have no
// influence on the key.
U64 U_DATAFILEMNG_u64GetStrHash(const char* pcName) {
  char bytes[8] = {};
  if (pcName != nullptr) std::memcpy(bytes, pcName, strnlen(pcName, sizeof bytes));
  U64 key = 0;
  std::memcpy(&key, bytes, sizeof key);
  return key;
}

void U_DATAFILEMNG_vManageIndex() {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  if (x.bHasIndex.load() == FALSE) {
    if (U_DATAFILEMNG_bLoadIndex() == FALSE) {
      x.s32IndexSize = 0;
      U_DATAFILEMNG_bCreateIndex();
    }
  } else if (x.bIndexSyncRequired != FALSE) {
    U_DATAFILEMNG_vSyncIndex();
  }
}

BOOLEAN U_DATAFILEMNG_bLoadIndex() {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  index_path();
  log_me("[%d]%s:index/cLoadLogPath %s", __LINE__, __func__, DataFileMng.cLoadLogPath);
  datafilemng::close_load_file();
  FILE* fp = std::fopen(datafilemng::host(DataFileMng.cLoadLogPath).c_str(), "rb");
  if (fp == nullptr) {
    DFM_LOG("Error loading index, does not exist");
    return FALSE;
  }
  const size_t size = std::fread(s_u8IndexImage, 1, sizeof s_u8IndexImage, fp);
  std::fclose(fp);
  S32 n = 0;
  const DATAFILEMNG_INDEX_READ result =
      U_DATAFILEMNG_eReadIndex(s_u8IndexImage, size, x.dBBIndexTable, x.u64HashIndexTable, &n);
  // The count is taken over even after a failed read; U_DATAFILEMNG_vManageIndex sets it back to 0
  // before it builds a new index.
  x.s32IndexSize = n;
  switch (result) {
    case DATAFILEMNG_INDEX_BAD_SIZE:
      DFM_LOG("Error loading index size");
      return FALSE;
    case DATAFILEMNG_INDEX_SHORT_BB:
      DFM_LOG("Error loading index - BB");
      return FALSE;
    case DATAFILEMNG_INDEX_SHORT_H:
      DFM_LOG("Error loading index - H");
      return FALSE;
    case DATAFILEMNG_INDEX_OK:
      break;
  }
  x.bIndexOverrun = FALSE;
  x.bHasIndex.store(TRUE);
  x.s32LastLookupIndex = 0;
  DFM_LOG("Index loaded OK, size: %d", static_cast<int>(x.s32IndexSize));
  U_DATAFILEMNG_vSyncIndex();
  return TRUE;
}

BOOLEAN U_DATAFILEMNG_bCreateIndex() {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  x.s32IndexSize = 0;
  DIR* dir = opendir(datafilemng::host(DataFileMng.cBasePath).c_str());
  if (dir == nullptr) {
    DFM_LOG("Error opening data dir");
    return FALSE;
  }
  x.bIndexOverrun = FALSE;
  while (const dirent* e = readdir(dir)) {
    if (acceptable_name(e) == FALSE) continue;
    const U64 key = U_DATAFILEMNG_u64GetStrHash(e->d_name);
    if (x.s32IndexSize % 100 == 0) DFM_LOG("File %s, hash: %d", e->d_name, static_cast<int>(key));
    if (add_entry(e->d_name, key, FALSE) != FALSE) {
      closedir(dir);
      return TRUE;
    }
  }
  x.bHasIndex.store(TRUE);
  closedir(dir);
  DFM_LOG("Index created");
  // An empty index is not written, and neither is one that filled up, because that path has
  // already returned above.
  if (x.s32IndexSize > 0) U_DATAFILEMNG_bSaveIndex();
  return TRUE;
}

void U_DATAFILEMNG_vSyncIndex() {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  const S32 sizeAtEntry = x.s32IndexSize;
  DIR* dir = opendir(datafilemng::host(DataFileMng.cBasePath).c_str());
  if (dir == nullptr) {
    DFM_LOG("Error opening data dir");
    return;
  }
  // Marks are rebuilt on each sync: a row still at 0 after the listing has been walked belongs to
  // a log that is gone from the folder.
  std::memset(x.u8SyncIndexTable, 0, sizeof x.u8SyncIndexTable);
  x.bIndexOverrun = FALSE;
  while (const dirent* e = readdir(dir)) {
    if (acceptable_name(e) == FALSE) continue;
    const U64 key = U_DATAFILEMNG_u64GetStrHash(e->d_name);
    const S32 entry = U_DATAFILEMNG_s32GetHash2TableIndex(key);
    if (entry >= 0) {
      x.u8SyncIndexTable[entry] = 1;
      continue;
    }
    x.s32LastLookupIndex = 0;
    DFM_LOG("new file! %s, hash: %d", e->d_name, static_cast<int>(key));
    if (add_entry(e->d_name, key, TRUE) != FALSE) {
      closedir(dir);
      return;
    }
  }
  x.bHasIndex.store(TRUE);
  const S32 sizeBeforeRealign = x.s32IndexSize;
  U_DATAFILEMNG_bRealignIndex();
  closedir(dir);
  DFM_LOG("Index synced");
  // Two comparisons are needed. With 10 rows at entry, 2 new logs and 2 deleted ones, the size is
  // 12 before the realignment and 10 after it: 10 > 10 fails, but 10 < 12 shows the change and the
  // index is saved.
  if (x.s32IndexSize > sizeAtEntry || x.s32IndexSize < sizeBeforeRealign) {
    DFM_LOG("Index modified");
    U_DATAFILEMNG_bSaveIndex();
  }
}

BOOLEAN U_DATAFILEMNG_bRealignIndex() {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  S32 kept = 0;
  for (S32 i = 0; i < x.s32IndexSize; ++i) {
    if (x.u8SyncIndexTable[i] != 1) continue;
    // Rows move only towards the front, so source and target never overlap and the order of the
    // surviving rows is kept.
    if (kept != i) {
      x.u64HashIndexTable[kept] = x.u64HashIndexTable[i];
      std::memcpy(&x.dBBIndexTable[4 * kept], &x.dBBIndexTable[4 * i], 4 * sizeof(double));
      x.u8SyncIndexTable[kept] = 1;
    }
    ++kept;
  }
  const BOOLEAN changed = kept != x.s32IndexSize ? TRUE : FALSE;
  x.s32IndexSize = kept;
  // The remembered position may now lie behind the last row.
  if (x.s32LastLookupIndex >= kept) x.s32LastLookupIndex = 0;
  return changed;
}

BOOLEAN U_DATAFILEMNG_bSaveIndex() {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  index_path();
  DFM_LOG("save index %s", DataFileMng.cLoadLogPath);
  datafilemng::close_load_file();
  const size_t length = U_DATAFILEMNG_uWriteIndex(x.dBBIndexTable, x.u64HashIndexTable, x.s32IndexSize,
                                                  s_u8IndexImage, sizeof s_u8IndexImage);
  FILE* fp = std::fopen(datafilemng::host(DataFileMng.cLoadLogPath).c_str(), "wb");
  if (fp == nullptr || length == 0) {
    if (fp != nullptr) std::fclose(fp);
    DFM_LOG("Could not create writable index file (SD lock on?)");
    return FALSE;
  }
  // The image is the 4-byte size, then 32 bytes of box per row, then 8 bytes of key per row. For 3
  // rows the boxes start at byte 4, the keys at byte 100, and the whole is 124 bytes long.
  const size_t n = static_cast<size_t>(x.s32IndexSize);
  if (std::fwrite(s_u8IndexImage, 1, 4, fp) != 4) {
    DFM_LOG("Error saving index size");
    std::fclose(fp);
    return FALSE;
  }
  if (std::fwrite(s_u8IndexImage + 4, 1, 32 * n, fp) != 32 * n) {
    log_me("[%d]%s:Error saving index - BB", __LINE__, __func__);
    std::fclose(fp);
    return FALSE;
  }
  // The flush brings out write errors still hidden in the stream's buffer before the save is
  // reported as done.
  if (std::fwrite(s_u8IndexImage + 4 + 32 * n, 1, 8 * n, fp) != 8 * n || std::fflush(fp) != 0) {
    log_me("[%d]%s:Error saving index - H", __LINE__, __func__);
    std::fclose(fp);
    return FALSE;
  }
  std::fclose(fp);
  log_me("[%d]%s:Index saved  OK, size: %d", __LINE__, __func__, static_cast<int>(x.s32IndexSize));
  return TRUE;
}

BOOLEAN U_DATAFILEMNG_bLoadBBoxFromFile(const char* strPath, S32 s32SetIndex) {
  datafilemng::join(DataFileMng.cLoadLogPath, sizeof DataFileMng.cLoadLogPath, DataFileMng.cBasePath, strPath);
  DFM_LOG("cLoadLogPath %s", DataFileMng.cLoadLogPath);
  if (s32SetIndex < 0 || s32SetIndex >= DATAFILEMNG_INDEX_MAX) return FALSE;
  datafilemng::close_load_file();
  FILE* fp = std::fopen(datafilemng::host(DataFileMng.cLoadLogPath).c_str(), "rb");
  if (fp == nullptr) return FALSE;
  const size_t got = std::fread(DataFileMng.u8HeaderBuffer8, 1, DATAFILEMNG_HEADER_SIZE, fp);
  std::fclose(fp);
  if (got != DATAFILEMNG_HEADER_SIZE) return FALSE;
  const DataFileMng_LogHeader h = U_DATAFILEMNG_sUnpackHeader(DataFileMng.u8HeaderBuffer8);
  if (U_DATAFILEMNG_bHeaderAcceptable(h) == FALSE) return FALSE;
  // The order latitude min, max, longitude min, max is what U_DATAFILEMNG_bVerifyIndexBBox relies
  // on.
  double* box = &DataFileMng_Index.dBBIndexTable[4 * s32SetIndex];
  box[0] = h.dBBLatMin;
  box[1] = h.dBBLatMax;
  box[2] = h.dBBLongMin;
  box[3] = h.dBBLongMax;
  return TRUE;
}

S32 U_DATAFILEMNG_s32GetHash2TableIndex(U64 u64Hash) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  const S32 size = x.s32IndexSize;
  S32 start = x.s32LastLookupIndex;
  if (start < 0 || start >= size) start = 0;
  // Searches from the last hit and wraps round: with 5 rows and a last hit at 3 the order is 3, 4,
  // 0, 1, 2. When names arrive in table order, each is found at the second comparison.
  for (S32 step = 0; step < size; ++step) {
    const S32 i = (start + step) % size;
    if (x.u64HashIndexTable[i] == u64Hash) {
      x.s32LastLookupIndex = i;
      return i;
    }
  }
  return -1;
}

BOOLEAN U_DATAFILEMNG_bVerifyIndexBBox(S32 s32Index) {
  if (s32Index < 0 || s32Index >= DataFileMng_Index.s32IndexSize) return FALSE;
  const double* box = &DataFileMng_Index.dBBIndexTable[4 * s32Index];
  const DataFileMng_Struct& d = DataFileMng;
  // Strict comparisons: boxes that merely share an edge do not overlap.
  return d.dLoadLatMin < box[1] && box[0] < d.dLoadLatMax && d.dLoadLongMin < box[3] && box[2] < d.dLoadLongMax
             ? TRUE
             : FALSE;
}
