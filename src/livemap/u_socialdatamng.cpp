// Shared-tile packages and the inventory of tile files.
#include "livemap/u_socialdatamng.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "livemap/u_socialdatamng_internal.h"
#include "runtime/ls_fs.h"
#include "runtime/path_map.h"

// Handed to posix_spawnp so that unzip runs with this process's environment, PATH included.
extern char** environ;

SocialDataMng_Struct SocialDataMng;

namespace {

// The name under which a package is unpacked: unzip reads its archive
// argument as a pattern, so a package name with '*', '?' or '[' in it would
// also unpack other archives of the folder.
constexpr const char* kUnpackName = ".mwsunpack.zip";

// `lower` must be a lower-case letter: for 'm' (109) the second comparison is with 109 - 97 + 65 =
// 77, 'M'.
bool is_char(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

// lstat does not follow a symbolic link, so a link fails the test even when it points to a regular
// file.
bool is_regular_file(const std::string& hostPath) {
  struct stat st {};
  return lstat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// a + b as a unit path of at most 255 characters; FALSE when longer.
bool join(std::string* out, const char* a, const char* b) {
  *out = std::string(a) + b;
  return out->size() < static_cast<size_t>(SOCIALDATAMNG_PATH_SIZE);
}

int package_filter(const dirent* entry) { return U_SOCIALDATAMNG_s32VerifyMwsZip(entry); }

// Runs unzip on the archive into the folder (host paths), overwriting without
// asking and reading no answers from anyone; waits for it.
void run_unzip(const std::string& archive, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char arg0[] = "unzip";
  char arg1[] = "-oq";
  char arg3[] = "-d";
  // argv needs writable char pointers, hence the local copies. Each path stays one argument
  // whatever characters it holds, as no shell splits it.
  std::string a2 = archive;
  std::string a4 = folder;
  char* argv[] = {arg0, arg1, a2.data(), arg3, a4.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "unzip", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SDM_LOG("unzip not started: %s", std::strerror(rc));
    return;
  }
  int status = 0;
  // A signal can interrupt the wait, which is then repeated. Returning early would let the caller
  // delete the archive while unzip still reads it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Step of the intake for one folder: every package in it moves into the
// shared-tile folder, which is created before the first one.
void take_packages(const char* pcFolder, bool* pbBasePresent) {
  DIR* dir = opendir(path_map::map(pcFolder).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (U_SOCIALDATAMNG_s32VerifyMwsZip(entry) == 0) continue;
    if (!*pbBasePresent) mkdir(path_map::map(SocialDataMng.cBasePath).c_str(), 0777);
    // Both strings are copied because the move takes non-const pointers; the name buffer has the
    // size of d_name, so a name is never cut.
    char folder[SOCIALDATAMNG_PATH_SIZE];
    char name[sizeof entry->d_name];
    std::snprintf(folder, sizeof folder, "%s", pcFolder);
    std::snprintf(name, sizeof name, "%s", entry->d_name);
    U_SOCIALDATAMNG_vMoveFileToBase(folder, name);
    *pbBasePresent = true;
  }
  closedir(dir);
}

void set_folder(char* out, const char* fmt, S32 s32DeviceNum) {
  std::snprintf(out, SOCIALDATAMNG_PATH_SIZE, fmt, static_cast<int>(s32DeviceNum));
}

}  // namespace

// Has to run before an intake or a scan, which take their folders from these three fields.
void U_SOCIALDATAMNG_vSetCardFolders(S32 s32DeviceNum) {
  set_folder(SocialDataMng.cBasePath, "/mnt/mmc%d/mwsocial/", s32DeviceNum);
  set_folder(SocialDataMng.cRootPath, "/mnt/mmc%d/", s32DeviceNum);
  set_folder(SocialDataMng.cMwPath, "/mnt/mmc%d/mwdata/", s32DeviceNum);
}

// "mws12345.zip" passes: 12 characters, a digit at index 3 and "zip" from index 9. Index 8, here
// the dot, is among the five untested ones. The length check comes first, so the fixed indices
// stay inside the string.
int U_SOCIALDATAMNG_s32VerifyMwsZipName(const char* pcName) {
  if (pcName == nullptr || std::strlen(pcName) != 12) return 0;
  if (!is_char(pcName[0], 'm') || !is_char(pcName[1], 'w') || !is_char(pcName[2], 's')) return 0;
  if (pcName[3] < '0' || pcName[3] > '9') return 0;
  if (!is_char(pcName[9], 'z') || !is_char(pcName[10], 'i') || !is_char(pcName[11], 'p')) return 0;
  return 1;
}

int U_SOCIALDATAMNG_s32VerifyMwsZip(const dirent* entry) {
  return entry == nullptr ? 0 : U_SOCIALDATAMNG_s32VerifyMwsZipName(entry->d_name);
}

void U_SOCIALDATAMNG_vMoveFileToBase(char* strPath, char* strFile) {
  std::string from;
  std::string to;
  if (!join(&from, strPath, strFile) || !join(&to, SocialDataMng.cBasePath, strFile)) {
    SDM_LOG("path too long, %s not moved", strFile);
    return;
  }
  const std::string hostFrom = path_map::map(from.c_str());
  if (!is_regular_file(hostFrom)) {
    SDM_LOG("%s is not a file, not moved", from.c_str());
    return;
  }
  // A package that fails to move stays in its folder, where the next intake finds it again.
  if (std::rename(hostFrom.c_str(), path_map::map(to.c_str()).c_str()) != 0) {
    SDM_LOG("move %s failed: %s", from.c_str(), std::strerror(errno));
  }
}

void U_SOCIALDATAMNG_vUnzipAndWipe(char* strFile) {
  std::string package;
  std::string unpack;
  if (!join(&package, SocialDataMng.cBasePath, strFile) || !join(&unpack, SocialDataMng.cBasePath, kUnpackName)) {
    SDM_LOG("path too long, %s not unpacked", strFile);
    return;
  }
  const std::string hostPackage = path_map::map(package.c_str());
  if (!is_regular_file(hostPackage)) {
    SDM_LOG("%s is not a file, not unpacked", package.c_str());
    return;
  }
  // Stays false when the file cannot be opened, so an unreadable package is refused and deleted
  // like one with a bad listing.
  bool safe = false;
  if (std::FILE* fp = std::fopen(hostPackage.c_str(), "rb")) {
    safe = socialdatamng::zip_entries_safe(fp);
    std::fclose(fp);
  }
  if (!safe) {
    SDM_LOG("%s refused: not a zip archive whose entries all stay in the folder", strFile);
    unlink(hostPackage.c_str());
    return;
  }
  const std::string hostUnpack = path_map::map(unpack.c_str());
  // The fixed name replaces any leftover of an interrupted run. With 14 characters it fails the
  // package test, so a leftover is never listed as a package itself.
  if (std::rename(hostPackage.c_str(), hostUnpack.c_str()) != 0) {
    SDM_LOG("%s not unpacked: %s", strFile, std::strerror(errno));
    unlink(hostPackage.c_str());
    return;
  }
  run_unzip(hostUnpack, path_map::map(SocialDataMng.cBasePath));
  unlink(hostUnpack.c_str());
}

void U_SOCIALDATAMNG_vProcessZipFiles() {
  SocialDataMng_Struct& s = SocialDataMng;
  bool basePresent = false;
  if (FS_GetFileAttributes(path_map::map(s.cBasePath).c_str()) == FS_ATTR_DIRECTORY) {
    SDM_LOG("mwsocial dir exists");
    basePresent = true;
  } else {
    SDM_LOG("creating mwsocial dir %s", s.cBasePath);
  }
  // The recording folder comes second, so its package replaces one of the same name from the root
  // folder.
  take_packages(s.cRootPath, &basePresent);
  take_packages(s.cMwPath, &basePresent);
  if (!basePresent) return;

  dirent** list = nullptr;
  // Listed after the moves, so packages already lying in the shared-tile folder are unpacked too.
  // With alphabetical order, a later package overwrites equal file names of an earlier one.
  const int n = scandir(path_map::map(s.cBasePath).c_str(), &list, package_filter, alphasort);
  if (n < 0) {
    SDM_LOG("...scandir failed");
    return;
  }
  for (int i = 0; i < n; ++i) {
    U_SOCIALDATAMNG_vUnzipAndWipe(list[i]->d_name);
    // scandir allocates each entry and the array, and both belong to the caller.
    std::free(list[i]);
  }
  std::free(list);
  SDM_LOG("unzipped %d files", n);
}

// Interleaves the low 16 bits of both numbers, filling the 32-bit key exactly. For x = 3 and y =
// 1, x sets bits 1 and 3 (10) and y sets bit 0, giving 11. Shifting a key right by two bits gives
// the key of the enclosing tile one zoom level up, so the tiles inside a larger one are neighbours
// in the sorted inventory.
U32 U_SOCIALDATAMNG_u32QuadKey(U32 x, U32 y) {
  U32 key = 0;
  for (int i = 0; i < 16; ++i) {
    key |= ((x >> i) & 1u) << (2 * i + 1);
    key |= ((y >> i) & 1u) << (2 * i);
  }
  return key;
}

BOOLEAN U_SOCIALDATAMNG_bTileNameKey(const char* pcName, U32* pu32Key) {
  if (pcName == nullptr) return FALSE;
  const size_t len = std::strlen(pcName);
  if (len < 5 || len > 128) return FALSE;
  if (!is_char(pcName[len - 3], 'm') || !is_char(pcName[len - 2], 'w') || !is_char(pcName[len - 1], 's')) {
    return FALSE;
  }
  char* hexKey = SocialDataMng.cHexKey;
  // Too short to hold eight key characters and a four-character ending, so the name still counts
  // as a tile, with key 0.
  if (len < 12) {
    hexKey[0] = '\0';
    *pu32Key = 0;
    return TRUE;
  }
  // In "2A5B3C4D.mws" the copy starts at index 0, giving x = 0x2A5B and y = 0x3C4D. A longer name
  // has its leading characters ignored. The buffer is shared, so names must be parsed by one task
  // at a time.
  std::memcpy(hexKey, pcName + len - 12, 8);
  hexKey[8] = '\0';
  // Read as strtol does with base 16, kept to a signed 32-bit value.
  long value = std::strtol(hexKey, nullptr, 16);
  // Where long has 64 bits, "FFFFFFFF" reads as 4294967295 and is cut to 0x7FFFFFFF, so x becomes
  // 0x7FFF and y 0xFFFF. A 32-bit long is already limited by strtol.
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  const U32 bits = static_cast<U32>(static_cast<S32>(value));
  *pu32Key = U_SOCIALDATAMNG_u32QuadKey(bits >> 16, bits & 0xFFFFu);
  return TRUE;
}

int U_SOCIALDATAMNG_u32SortFun(const void* a, const void* b) {
  const U32 ka = *static_cast<const U32*>(a);
  const U32 kb = *static_cast<const U32*>(b);
  // The difference is exact for keys below 2^31 (every real tile); a key a
  // card's odd name may put above still sorts consistently.
  if (ka < 0x80000000u && kb < 0x80000000u) return static_cast<int>(static_cast<S32>(ka) - static_cast<S32>(kb));
  // Reached when at least one key has its top bit set, where a signed difference could overflow or
  // reverse the order: 0x80000000 sorts after 1 here.
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

S32 U_SOCIALDATAMNG_s32ClearSocialData() {
  SocialDataMng.bHasInventory = FALSE;
  SocialDataMng.u32InventoryEntries = 0;
  return 0;
}

// Looks at the count alone: after a scan that found no tiles bHasInventory is TRUE, yet this
// returns FALSE.
BOOLEAN U_SOCIALDATAMNG_bHasSocialData() { return SocialDataMng.u32InventoryEntries.load() > 0 ? TRUE : FALSE; }

// The intake runs first, so that tiles just unpacked enter this inventory.
S32 U_SOCIALDATAMNG_s32ScanSocialData() {
  SocialDataMng_Struct& s = SocialDataMng;
  U_SOCIALDATAMNG_vProcessZipFiles();
  DIR* dir = opendir(path_map::map(s.cBasePath).c_str());
  s.bHasInventory = TRUE;
  // Set to zero before the keys are rewritten, so that another task starting a lookup meanwhile
  // finds no entries instead of a half-filled, unsorted array.
  s.u32InventoryEntries = 0;
  if (dir == nullptr) {
    SDM_LOG("scan, no social data");
    return 0;
  }
  U32 key = 0;
  U32 tiles = 0;
  // This pass only counts matching names; the keys are stored after the rewind.
  while (const dirent* entry = readdir(dir)) {
    if (U_SOCIALDATAMNG_bTileNameKey(entry->d_name, &key) != FALSE) ++tiles;
  }
  if (tiles == 0) {
    closedir(dir);
    return 0;
  }
  rewinddir(dir);
  U32 entries = 0;
  // Names past the 50000th are dropped in folder order, not by key. Equal keys are all kept, such
  // as the 0 of several short names.
  while (entries < SOCIALDATAMNG_INVENTORY_SIZE) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (U_SOCIALDATAMNG_bTileNameKey(entry->d_name, &key) == FALSE) continue;
    s.u32InventoryQK[entries++] = key;
  }
  if (entries >= 2) std::qsort(s.u32InventoryQK, entries, sizeof(U32), U_SOCIALDATAMNG_u32SortFun);
  closedir(dir);
  // Published last, once the keys are written and sorted, so a reader that sees the new count can
  // search them.
  s.u32InventoryEntries = entries;
  return static_cast<S32>(entries);
}
