/*
 * Wraps the C library's directory and file calls for callers that want an entry's kind and 32-bit
 * size along with its name, and moves syncs off the closing thread. A listing is one heap record
 * holding the open stream and the current entry, so it runs from FS_OpenDir through repeated
 * FS_ReadDir calls to FS_CloseDir. Syncs share one atomic flag: LS_sync and LS_fclose raise it,
 * and the thread started by LS_sync_vInit lowers it and syncs. FS_Remove bypasses the flag and
 * syncs in its caller's thread.
 */
#include "runtime/ls_fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

// Set by any thread, cleared by the sync thread.
std::atomic<bool> s_sync_requested{false};
std::atomic<void (*)()> s_sync_function{&::sync};
std::once_flag s_sync_thread_once;

void run_sync() { s_sync_function.load()(); }

void* sync_thread(void*) {
  pthread_detach(pthread_self());
  for (;;) {
    while (!s_sync_requested.load()) svc_clock::svc_sleep(1);
    // Cleared before the sync, not after: a request that arrives while run_sync works sets the
    // flag again and gets another pass, whereas clearing afterwards would drop it.
    s_sync_requested.store(false);
    run_sync();
    // Requests made during the sync or this pause wait for the next pass.
    svc_clock::svc_sleep(5);
  }
  return nullptr;
}

}  // namespace

TORVEX_DIR* FS_OpenDir(const char* ps8Dirname) {
  if (ps8Dirname == nullptr) return nullptr;
  const size_t len = std::strlen(ps8Dirname);
  if (len >= sizeof(TORVEX_DIR::name)) {
    log_me("FS_OpenDir: path too long (%d bytes)", static_cast<int>(len));
    return nullptr;
  }
  DIR* d = opendir(ps8Dirname);
  if (d == nullptr) return nullptr;
  auto* dir = new TORVEX_DIR{};
  std::memcpy(dir->name, ps8Dirname, len + 1);
  dir->pDir = d;
  return dir;
}

// Each call reuses the one record inside pDir, so a caller must copy what it needs before reading
// the next entry or closing.
TORVEX_DIRENT* FS_ReadDir(TORVEX_DIR* pDir) {
  if (pDir == nullptr || pDir->pDir == nullptr) return nullptr;
  for (;;) {
    dirent* e = readdir(pDir->pDir);
    if (e == nullptr) return nullptr;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;

    TORVEX_DIRENT& ent = pDir->mdirent;
    const int n = std::snprintf(ent.full_name, sizeof ent.full_name, "%s/%s", pDir->name, e->d_name);
    // A 200-character directory leaves room for a 54-character name: 200 + 1 + 54 = 255, plus the
    // zero. With 55 characters n is 256 and the entry is skipped.
    if (n < 0 || static_cast<size_t>(n) >= sizeof ent.full_name) {
      // The entry cannot be named within the record: leave it out, keep the rest.
      log_me("FS_ReadDir: name too long in %s", pDir->name);
      continue;
    }
    ent.pDirent = e;
    struct stat st {};
    if (stat(ent.full_name, &st) != 0) {
      if (errno != EOVERFLOW) return nullptr;
      // Too large for the size field: a file of unknown size.
      ent.attr = 0;
      ent.size = 0xFFFFFFFFu;
      return &ent;
    }
    ent.attr = S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
    ent.size = static_cast<U64>(st.st_size) > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<U32>(st.st_size);
    return &ent;
  }
}

void FS_DirEnt2Name(const TORVEX_DIRENT* pEnt, char* buffer) {
  if (buffer == nullptr) return;
  buffer[0] = '\0';
  if (pEnt == nullptr || pEnt->pDirent == nullptr) return;
  std::snprintf(buffer, sizeof(TORVEX_DIRENT::full_name), "%s", pEnt->pDirent->d_name);
}

void FS_DirEnt2Attr(const TORVEX_DIRENT* pEnt, U8* pAttr) {
  if (pEnt == nullptr || pAttr == nullptr) return;
  *pAttr = pEnt->attr;
}

U32 FS_DirEnt2Size(const TORVEX_DIRENT* pEnt) { return pEnt != nullptr ? pEnt->size : 0; }

void FS_RewindDir(TORVEX_DIR* pDir) {
  if (pDir != nullptr && pDir->pDir != nullptr) rewinddir(pDir->pDir);
}

void FS_CloseDir(TORVEX_DIR* pDir) {
  if (pDir == nullptr) return;
  if (pDir->pDir != nullptr) closedir(pDir->pDir);
  delete pDir;
}

U8 FS_GetFileAttributes(const char* pFilename) {
  struct stat st {};
  if (pFilename == nullptr || stat(pFilename, &st) != 0) return FS_ATTR_NONE;
  return S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
}

U32 FS_GetFileSize(FILE* pFile) {
  if (pFile == nullptr) return 0xFFFFFFFFu;
  // off_t, not long: a card file of 2 to 4 GiB has a size on a 32-bit processor too.
  const off_t here = ftello(pFile);
  if (here < 0 || fseeko(pFile, 0, SEEK_END) != 0) return 0xFFFFFFFFu;
  const off_t end = ftello(pFile);
  // Restored before end is checked, so a file too large for 32 bits also gets its position back.
  fseeko(pFile, here, SEEK_SET);
  if (end < 0 || static_cast<U64>(end) > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return static_cast<U32>(end);
}

int FS_Remove(const char* filename) {
  if (filename != nullptr) std::remove(filename);
  run_sync();
  return 0;
}

void LS_sync_vInit() {
  std::call_once(s_sync_thread_once, [] { L_UTILS_threadCreateSimpleThread("sync", sync_thread, nullptr); });
}

void LS_sync() { s_sync_requested.store(true); }

int LS_fclose(FILE* pFile) {
  if (pFile == nullptr) return EOF;
  const int rc = std::fclose(pFile);
  // Requested after fclose, which first hands the stream's buffered bytes to the system.
  LS_sync();
  return rc;
}

// Peeks one byte and pushes it back, so unlike feof it reports the end before a read has failed. A
// read error also gives 1.
int LS_feof(FILE* pFile) {
  if (pFile == nullptr) return 1;
  const int c = std::fgetc(pFile);
  if (c == EOF) return 1;
  std::ungetc(c, pFile);
  return 0;
}

void LS_vSetSyncFunction(void (*sync_function)()) {
  s_sync_function.store(sync_function != nullptr ? sync_function : &::sync);
}
