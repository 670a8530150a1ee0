#include "card/t_mmc_devices.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/sim_card.h"
#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/u_file.h"

extern char** environ;

namespace {

constexpr const char* kMount = "T_MMC_bMountVFAT";
constexpr const char* kUnmount = "T_MMC_vUnmountVFAT";
constexpr const char* kMapUpdate = "T_MMC_bRemountForMapUpdate";
constexpr const char* kTransfer = "T_MMC_vRemountForBT";
constexpr int kUnmountAttempts = 5;
constexpr U64 kRetryMs = 1000;
constexpr U64 kExportPollMs = 2;
constexpr U32 kCapU32 = 0xFFFFFFFFu;

std::atomic<S32> s_s32MapPickerDevice{-1};

bool valid(U32 slot) { return slot < MMC_SLOTS; }
U8 flags(U32 slot) { return T_MMC_u8CardFlags(slot); }
bool has(U32 slot, U8 bit) { return (flags(slot) & bit) != 0; }
void set_bits(U32 slot, U8 on, U8 off) {
  T_MMC_vSetCardFlags(slot, static_cast<U8>((flags(slot) & ~off) | on));
}

U32 cap(U64 v) { return v > kCapU32 ? kCapU32 : static_cast<U32>(v); }

// The card path of a slot ("/mnt/mmc<n>/", mapped); empty when it cannot be made.
std::string card_path(U32 slot) {
  char* name = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
  if (name == nullptr) return {};
  std::string path = name;
  H_MEMORY_vFree(name);
  return path;
}

// Volume figures of a path, 64 bits wide; false when they cannot be read.
bool volume_of(const char* path, card_port::VOLUME* out) {
  if (path == nullptr) return false;
  return card_port::volume(path, out) == 0;
}
// A slot without a card in use has no volume: its empty mount point would
// give the figures of the unit's own file system.
bool volume_of_slot(U32 slot, card_port::VOLUME* out) {
  if (!valid(slot) || !has(slot, MMC_FLAG_CARD_PRESENT)) return false;
  std::string path = card_path(slot);
  if (path.empty()) return false;
  // The volume is the path cut after the slot digit.
  char device[U_FILE_NAME_SIZE];
  std::snprintf(device, sizeof device, "%s", path.c_str());
  U_FILE_vMarkDeviceName(device);
  return volume_of(device, out);
}

// Blocks needed for the sizes: 1 + the sum of ceil(size / block size).
U64 blocks_needed(const U32* sizes, U64 block_size) {
  U64 need = 1;
  for (const U32* s = sizes; *s != 0; ++s) need += (static_cast<U64>(*s) + block_size - 1) / block_size;
  return need;
}

bool has_room(U32 slot, const U32* sizes) {
  card_port::VOLUME v{};
  if (!volume_of_slot(slot, &v) || v.u64BlockSize == 0) return false;
  return v.u64FreeBlocks >= blocks_needed(sizes, v.u64BlockSize);
}

// The card path followed by the folder name, as a name block of message
// memory when the folder opens (its letter case as on the card); else null.
char* existing_folder(U32 slot, const char* name) {
  const std::string path = card_path(slot);
  if (path.empty()) return nullptr;
  char* composed = U_FILE_psComposeFileName(path.c_str(), name);
  if (composed == nullptr) return nullptr;
  char found[U_FILE_NAME_SIZE];
  if (U_FILE_bResolveCardName(composed, found, sizeof found)) {
    struct stat st {};
    if (stat(found, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::memcpy(composed, found, std::strlen(found) + 1);
      return composed;
    }
  }
  H_MEMORY_vFree(composed);
  return nullptr;
}

// Creates the card path followed by the name (mode 0777); the path as a name
// block on success (a folder already there counts), else null.
char* new_folder(U32 slot, const char* name) {
  const std::string path = card_path(slot);
  if (path.empty()) return nullptr;
  char* composed = U_FILE_psComposeFileName(path.c_str(), name);
  if (composed == nullptr) return nullptr;
  struct stat st {};
  if (mkdir(composed, 0777) == 0 || (errno == EEXIST && stat(composed, &st) == 0 && S_ISDIR(st.st_mode))) {
    return composed;
  }
  log_me("T_MMC: cannot create %s, %s", composed, strerror(errno));
  H_MEMORY_vFree(composed);
  return nullptr;
}

bool candidate(U32 slot) { return has(slot, MMC_FLAG_WRITE_CANDIDATE); }
bool vendor(U32 slot) { return has(slot, MMC_FLAG_CARD_VENDOR); }
bool avoided(U32 slot) { return s_s32MapPickerDevice.load() == static_cast<S32>(slot); }
bool write_enabled(U32 slot) { return has(slot, MMC_FLAG_WRITE_ENABLED); }

// Runs a program in a child and waits for it: its exit status, -1 when the
// child could not be made or the program did not run.
int run_child(const char* who, const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  log_me("[%d]%s: cCmd %s", __LINE__, who, line.c_str());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    log_me("[%d]%s: vfork error %d, %s", __LINE__, who, rc, strerror(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void flush_file_systems() {
  // The simulated cards live on the host's file systems: nothing to flush.
  if (!sim_card::active()) sync();
}

void wait_for_export() {
  BOOLEAN running = FALSE;
  while (H_DATABASE_bFetchBoolean(FOURCC("CSNE"), &running, nullptr, nullptr) != FALSE && running != FALSE) {
    svc_clock::sleep_ms(kExportPollMs);
    running = FALSE;
  }
}

void make_special_point() {
  const std::string point = path_map::map(MMC_SPECIAL_MOUNT_POINT);
  struct stat st {};
  if (lstat(point.c_str(), &st) != 0) mkdir(point.c_str(), 0777);
}

// A unit path for the children: absolute, no "." or ".." part.
bool safe_unit_path(const std::string& p) {
  if (p.empty() || p[0] != '/') return false;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string part = p.substr(i, j - i);
    if (part == "." || part == "..") return false;
    i = j + 1;
  }
  return p.find_first_not_of('/') != std::string::npos;
}

}  // namespace

BOOLEAN T_MMC_bSafeTransferPath(const char* pcUnitPath) {
  return pcUnitPath != nullptr && safe_unit_path(pcUnitPath) ? TRUE : FALSE;
}

// ---- Card and folder choice ----

char* T_MMC_pcDeviceMakeDirectory(const char* const* ppcNames, const U32* pu32Sizes) {
  T_MMC_vSetStatus(SUCCESS);
  if (ppcNames == nullptr || ppcNames[0] == nullptr) return nullptr;
  // 1.-2. Candidates.
  bool any = false;
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    const U8 f = flags(slot);
    bool c = ((f & MMC_FLAG_CARD_PRESENT) && (f & MMC_FLAG_WRITE_ENABLED)) ||
             ((f & MMC_FLAG_CARD_VENDOR) && !(f & MMC_FLAG_HARDWARE_WP) && !(f & MMC_FLAG_QUESTION_ASKED));
    if (c && pu32Sizes != nullptr && !has_room(slot, pu32Sizes)) c = false;
    set_bits(slot, c ? MMC_FLAG_WRITE_CANDIDATE : 0, c ? 0 : MMC_FLAG_WRITE_CANDIDATE);
    any = any || c;
  }
  // 3.
  if (!any) return nullptr;
  // 4. An existing folder on a card of the unit's own.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if (!candidate(slot) || vendor(slot) || avoided(slot)) continue;
    for (const char* const* n = ppcNames; *n != nullptr; ++n) {
      if (char* path = existing_folder(slot, *n)) return path;
    }
  }
  // 5. A new folder there.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if (!candidate(slot) || vendor(slot) || avoided(slot)) continue;
    if (char* path = new_folder(slot, ppcNames[0])) return path;
  }
  // 6. An existing folder on any write-enabled candidate.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if (!candidate(slot) || !write_enabled(slot)) continue;
    for (const char* const* n = ppcNames; *n != nullptr; ++n) {
      if (char* path = existing_folder(slot, *n)) return path;
    }
  }
  // 7. A new folder there.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if (!candidate(slot) || !write_enabled(slot)) continue;
    if (char* path = new_folder(slot, ppcNames[0])) return path;
  }
  // 8. A vendor card not asked yet becomes writable.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if (avoided(slot) || !candidate(slot) || has(slot, MMC_FLAG_HARDWARE_WP) || has(slot, MMC_FLAG_QUESTION_ASKED)) {
      continue;
    }
    set_bits(slot, MMC_FLAG_WRITE_ENABLED | MMC_FLAG_QUESTION_ASKED, MMC_FLAG_VENDOR_WP);
    if (char* path = new_folder(slot, ppcNames[0])) return path;
  }
  return nullptr;
}

BOOLEAN T_MMC_bDeviceSpaceCheck(U32 u32Slot, const U32* pu32Sizes) {
  static const U32 kNone[1] = {0};
  return has_room(u32Slot, pu32Sizes != nullptr ? pu32Sizes : kNone) ? TRUE : FALSE;
}

// ---- Volume figures ----

U32 T_MMC_u32Kilobytes(U64 u64Blocks, U64 u64BlockSize) {
  // More than the cap when the bytes reach (cap + 1) KiB = 2^42: decided by
  // a division, so the product is taken only when it fits 64 bits.
  constexpr U64 kCapBytes = (U64{kCapU32} + 1) * 1024;
  if (u64BlockSize != 0 &&
      u64Blocks >= kCapBytes / u64BlockSize + (kCapBytes % u64BlockSize != 0 ? 1 : 0)) {
    return kCapU32;
  }
  return static_cast<U32>(u64Blocks * u64BlockSize / 1024);
}

namespace {

BOOLEAN fill(bool read, const card_port::VOLUME& v, bool raw, VOL_INFO* psInfo) {
  *psInfo = VOL_INFO{};
  if (!read) return FALSE;
  psInfo->u32BytesPerBlock = cap(v.u64BlockSize);
  if (raw) {
    psInfo->u32TotalKB = cap(v.u64TotalBlocks);
    psInfo->u32FreeKB = cap(v.u64FreeBlocks);
  } else {
    psInfo->u32TotalKB = T_MMC_u32Kilobytes(v.u64TotalBlocks, v.u64BlockSize);
    psInfo->u32FreeKB = T_MMC_u32Kilobytes(v.u64FreeBlocks, v.u64BlockSize);
  }
  return v.u64BlockSize != 0 ? TRUE : FALSE;
}

}  // namespace

BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* psInfo) {
  if (psInfo == nullptr) return FALSE;
  card_port::VOLUME v{};
  return fill(volume_of_slot(u32Slot, &v), v, false, psInfo);
}

BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* psInfo) {
  if (psInfo == nullptr) return FALSE;
  card_port::VOLUME v{};
  return fill(volume_of(pcPath, &v), v, false, psInfo);
}

BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* psInfo) {
  if (psInfo == nullptr) return FALSE;
  card_port::VOLUME v{};
  return fill(volume_of_slot(u32Slot, &v), v, true, psInfo);
}

BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* psInfo) {
  if (psInfo == nullptr) return FALSE;
  card_port::VOLUME v{};
  return fill(volume_of(pcPath, &v), v, true, psInfo);
}

// ---- Slot queries ----

U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex) { return u32DeviceIndex; }
CARD_PRESENT T_MMC_eReadMMCCardType(U32 u32Slot) { return DD_SD_eReadCardType(u32Slot); }
BOOLEAN T_MMC_bIsCardWriteable(S32 s32Slot) {
  if (s32Slot < 0 || !valid(static_cast<U32>(s32Slot))) return FALSE;
  return write_enabled(static_cast<U32>(s32Slot)) ? TRUE : FALSE;
}
S32 T_MMC_vMapPickerDevice() { return s_s32MapPickerDevice.load(); }
void T_MMC_vEnableMMCWrite() { s_s32MapPickerDevice.store(-1); }
void T_MMC_vResetDevicesForTests() { s_s32MapPickerDevice.store(-1); }

// ---- Special mounts ----

BOOLEAN T_MMC_bMountVFAT(U32 u32Slot, BOOLEAN bSoftwareUpdate) {
  if (!valid(u32Slot)) return FALSE;
  // 1. The card out of normal use and its normal mount down.
  T_MMC_vMarkCardUnmounted(u32Slot, TRUE);
  T_MMC_vTakeCardOutOfUse(u32Slot);
  svc_clock::sleep_ms(kRetryMs);
  DD_SD_vUmount(u32Slot);
  // 2. The first partition of the block device the driver found.
  log_me("[%d]%s: mount vfat", __LINE__, kMount);
  make_special_point();
  const SD_STATUS* status = DD_SD_psStatus(u32Slot);
  char device[32];
  std::snprintf(device, sizeof device, "/dev/mmcblk%1dp1", status->nLogicalID);
  if (card_port::mount_detected(device, MMC_SPECIAL_MOUNT_POINT) != 0) {
    const int error = errno;
    // Nothing is mounted: the card goes back to the poll, "CBMI" stays.
    log_me("[%d]%s: mount of %s failed, error = %d, %s", __LINE__, kMount, device, error, strerror(error));
    T_MMC_vMarkCardUnmounted(u32Slot, FALSE);
    L_SEMA_Signal(SEMA_TIMER_MMC);
    return FALSE;
  }
  // 3.
  log_me("[%d]%s: vfat mount done", __LINE__, kMount);
  H_DATABASE_bUpdateEverythingU32(FOURCC("CBMI"), bSoftwareUpdate != FALSE ? 2 : 1, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  return TRUE;
}

void T_MMC_vUnmountVFAT(U32 u32Slot) {
  for (int retry = kUnmountAttempts; retry >= 1; --retry) {
    const int result = card_port::umount(MMC_SPECIAL_MOUNT_POINT);
    const int error = result == 0 ? 0 : errno;
    log_me("[%d]%s: Unmounting %s, retry = %d, result = %d, error = %d, %s", __LINE__, kUnmount,
           MMC_SPECIAL_MOUNT_POINT, retry, result, error, strerror(error));
    if (!(result != 0 && error == EBUSY)) break;
    svc_clock::sleep_ms(kRetryMs);
  }
  T_MMC_vMarkCardUnmounted(u32Slot, FALSE);
  L_SEMA_Signal(SEMA_TIMER_MMC);
}

BOOLEAN T_MMC_bRemountForMapUpdate(S32 s32Slot) {
  // 1.
  log_me("[%d]%s: slot %d", __LINE__, kMapUpdate, s32Slot);
  make_special_point();
  if (s32Slot < 0 || !valid(static_cast<U32>(s32Slot))) return FALSE;
  const U32 slot = static_cast<U32>(s32Slot);
  // 2.-3.
  const CARD_HOOKS& hooks = CARD_hooks();
  hooks.closeSonarFiles(FALSE);
  hooks.setSRViewState(SR_VIEW_THUMBNAILS);
  wait_for_export();
  // 4.
  if (T_MMC_bMountVFAT(slot, FALSE) == FALSE) return FALSE;
  // 5. The engine replaces its data in a child of its own, given the unit's
  // path of the mount (the engine maps it). The child shares no memory with
  // the unit: the progress the message box reads comes across through the
  // engine's shared mapping, and the child's database is a copy, so the
  // update's last step, writing "SCSL" again so that the chart task reloads
  // the charts, is made here.
  const std::string folder = "/mnt/mmc_ext4/";
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(hooks.updateTovrineEmbeddedData(folder.c_str()) == 0 ? 0 : 1);
  }
  if (pid < 0) {
    log_me("[%d]%s: vfork error %d, %s", __LINE__, kMapUpdate, errno, strerror(errno));
  } else {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool replaced = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    log_me("[%d]%s: chart data %s", __LINE__, kMapUpdate, replaced ? "replaced" : "not replaced, the old kept");
    U32 scsl = 0;
    H_DATABASE_bFetchU32(FOURCC("SCSL"), &scsl, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCSL"), scsl, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  flush_file_systems();
  T_MMC_vUnmountVFAT(slot);
  return FALSE;
}

void T_MMC_vRemountForBT(const char* pcSourceFolder, const char* pcPath, S32 s32Slot, BOOLEAN bSoftwareUpdate) {
  if (pcSourceFolder == nullptr || pcPath == nullptr) return;
  // 1.
  log_me("[%d]%s: path %s%s, s32Device %d", __LINE__, kTransfer, pcSourceFolder, pcPath, s32Slot);
  if (s32Slot < 0 || !valid(static_cast<U32>(s32Slot))) return;
  const U32 slot = static_cast<U32>(s32Slot);
  const std::string unit_source = std::string(pcSourceFolder) + pcPath;
  if (T_MMC_bSafeTransferPath(unit_source.c_str()) == FALSE) {
    log_me("[%d]%s: source %s refused (an absolute path of the unit without . or .. expected)", __LINE__, kTransfer,
           unit_source.c_str());
    return;
  }
  const std::string source = path_map::map(unit_source);
  const std::string target = path_map::map(MMC_SPECIAL_MOUNT_POINT);
  // 2.
  const CARD_HOOKS& hooks = CARD_hooks();
  hooks.closeSonarFiles(FALSE);
  hooks.setSRViewState(SR_VIEW_THUMBNAILS);
  wait_for_export();
  if (T_MMC_bMountVFAT(slot, bSoftwareUpdate) == FALSE) return;
  // 3. Whatever the children do, the card goes back to the poll afterwards.
  bool copied = false;
  if (bSoftwareUpdate != FALSE) {
    run_child(kTransfer, {"/bin/mv", source, target});
    flush_file_systems();
  } else {
    copied = run_child(kTransfer, {"/bin/cp", "-R", source, target}) == 0;
    flush_file_systems();
    // The source goes only once its copy is on the card.
    if (copied) {
      run_child(kTransfer, {"/bin/rm", "-rf", source});
    } else {
      log_me("[%d]%s: copy of %s failed; the source is kept", __LINE__, kTransfer, source.c_str());
    }
  }
  // 4.
  T_MMC_vUnmountVFAT(slot);
  if (copied) s_s32MapPickerDevice.store(s32Slot);
}
