#include "board/dd_sd.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/sim_card.h"
#include "runtime/l_sched.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace {

// Written by the card task (and at start-up); the hot-plug thread reads none.
SD_STATUS s_sSDStatus[SD_SLOTS];
pthread_t s_hw_thread = 0;

constexpr int kMountAttempts = 3;
constexpr int kUmountAttempts = 5;
constexpr U32 kRetryWaitMs = 1000;
constexpr U32 kHotplugSettleMs = 2000;

bool valid(U32 slot) { return slot < SD_SLOTS; }

// Copies `text` into a fixed field; false (nothing copied) when it does not fit.
template <size_t N>
bool copy_field(char (&field)[N], const std::string& text) {
  if (text.size() + 1 > N) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

void umount_slot(U32 slot) {
  char point[16];
  std::snprintf(point, sizeof point, "/mnt/mmc%1u", static_cast<unsigned>(slot));
  for (int retry = kUmountAttempts; retry >= 1; --retry) {
    const int result = card_port::umount(point);
    const int error = result == 0 ? 0 : errno;
    // EINVAL: nothing is mounted there (the slot was never mounted, as at
    // every start): no error, and nothing to log.
    if (result != 0 && error == EINVAL) break;
    log_me("klv Unmounting %s, retry = %d, result = %d, error = %d, %s", point, retry, result, error, strerror(error));
    if (!(result != 0 && error == EBUSY)) break;
    svc_clock::sleep_ms(kRetryWaitMs);
  }
  s_sSDStatus[slot].eCardPresent = NO_CARD_PRESENT;
  s_sSDStatus[slot].bReadOnly = TRUE;
}

// One mount attempt of `device` at the slot's mount point: read-write, and
// read-only at once when the card refuses writing. Returns 0 or the error.
int mount_attempt(const char* device, U32 slot) {
  char point[16];
  std::snprintf(point, sizeof point, "/mnt/mmc%1u", static_cast<unsigned>(slot));
  if (card_port::mount(device, point, "msdos", 0, "check=r") == 0) {
    s_sSDStatus[slot].bReadOnly = FALSE;
    return 0;
  }
  int error = errno;
  if (error == EROFS) {
    if (card_port::mount(device, point, "msdos", MS_RDONLY, "check=r") == 0) {
      s_sSDStatus[slot].bReadOnly = TRUE;
      return 0;
    }
    error = errno;
  }
  return error;
}

// Slot and logged number of a /dev entry "mmcblkN…" with N 0 to 2; false for
// any other name. N 0 and 1 are slot 0, N 2 is slot 1.
bool hotplug_slot(const char* name, U32* slot, int* number) {
  int n = -1;
  if (std::sscanf(name, "mmcblk%d", &n) != 1 || n < 0 || n > 2) return false;
  *slot = n == 0 ? 0 : static_cast<U32>(n - 1);
  *number = n == 0 ? 1 : n;
  return true;
}

// Sets up the watch of "/dev" for created and deleted entries; failure is fatal.
int watch_dev() {
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0) {
    ERROR_error("./Working/SOURCE/Platform/AM335X/dd_sd", __LINE__, "DD_SD inotify_init_fail");
    U_RESET_vReset(FALSE, FALSE);
  }
  const std::string dev = path_map::map("/dev");
  if (inotify_add_watch(fd, dev.c_str(), IN_CREATE | IN_DELETE) < 0) {
    ERROR_error("./Working/SOURCE/Platform/AM335X/dd_sd", __LINE__, "DD_SD inotify_add_watch fail");
    U_RESET_vReset(FALSE, FALSE);
  }
  return fd;
}

// The hot-plug thread, on the descriptor of the watch.
void* DD_SD_vThread(void* arg) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  const int rc = L_SCHED_nApplySelf(98);
  if (rc != 0) log_me("sd: real-time priority refused (%s), running ordinarily", strerror(rc));
  pthread_detach(pthread_self());

  U32 last_mask[SD_SLOTS] = {0, 0};
  alignas(inotify_event) char buf[512];
  for (;;) {
    // The hot-plug events come from outside the unit's threads.
    pollfd ready{fd, POLLIN, 0};
    if (svc_clock::poll_until(&ready, 1, svc_clock::kNever) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      // A record that claims more than was read is not trusted.
      if (off > got || ev->len == 0) continue;
      char name[64];
      const size_t n = strnlen(ev->name, ev->len);
      if (n >= sizeof name) continue;
      std::memcpy(name, ev->name, n);
      name[n] = '\0';
      U32 slot = 0;
      int number = 0;
      if (!hotplug_slot(name, &slot, &number)) continue;
      const U32 mask = ev->mask & (IN_CREATE | IN_DELETE);
      if (mask == 0 || mask == last_mask[slot]) continue;
      last_mask[slot] = mask;
      log_me(mask & IN_CREATE ? "KLV DD_SD inserting MMC %d" : "KLV DD_SD removing MMC %d", number);
      svc_clock::sleep_ms(kHotplugSettleMs);
      L_SEMA_Signal(SEMA_TIMER_MMC);
    }
  }
  close(fd);
  return nullptr;
}

}  // namespace

const SD_STATUS* DD_SD_psStatus(U32 u32DeviceIndex) {
  return valid(u32DeviceIndex) ? &s_sSDStatus[u32DeviceIndex] : nullptr;
}

void DD_SD_vInit(void) {
  sim_card::start();
  if (s_hw_thread == 0) {
    // The watch is set up before the thread runs, so that no card inserted
    // while it starts goes unnoticed.
    const int fd = watch_dev();
    s_hw_thread =
        L_UTILS_threadCreateSimpleThread("sd", DD_SD_vThread, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    if (s_hw_thread == 0) close(fd);
  }
  for (U32 slot = 0; slot < SD_SLOTS; ++slot) {
    std::snprintf(s_sSDStatus[slot].cDeviceName, sizeof s_sSDStatus[slot].cDeviceName, "mmc%1u",
                  static_cast<unsigned>(slot * 2));
    s_sSDStatus[slot].eCardPresent = NO_CARD_PRESENT;
    s_sSDStatus[slot].bReadOnly = TRUE;
    umount_slot(slot);
  }
}

BOOLEAN DD_SD_bIsCardPresent(U32 slot) { return DD_SD_vFindDevice(slot); }

BOOLEAN DD_SD_vFindDevice(U32 u32DeviceIndex) {
  if (!valid(u32DeviceIndex)) return FALSE;
  SD_STATUS& s = s_sSDStatus[u32DeviceIndex];
  // Built aside and stored only when the card is found: a miss changes nothing.
  const std::string host_dir = "/sys/class/mmc_host/" + std::string(s.cDeviceName);
  DIR* dir = opendir(path_map::map(host_dir).c_str());
  if (dir == nullptr) return FALSE;
  const std::string prefix = std::string(s.cDeviceName) + ":";
  std::string card;
  while (dirent* e = readdir(dir)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) {
      card = e->d_name;
      break;
    }
  }
  closedir(dir);
  if (card.empty()) return FALSE;
  if (card.size() + 1 > sizeof s.cFullName) {
    log_me("sd: card entry name too long: %.40s", card.c_str());
    return FALSE;
  }
  const std::string card_dir = host_dir + "/" + card;
  if (card_dir.size() + 1 > sizeof s.dir_name) return FALSE;

  DIR* block = opendir(path_map::map(card_dir + "/block").c_str());
  if (block == nullptr) return FALSE;
  int id = -1;
  while (dirent* e = readdir(block)) {
    if (std::strncmp(e->d_name, "mmcblk", 6) == 0 && std::sscanf(e->d_name, "mmcblk%d", &id) == 1 && id >= 0) {
      break;
    }
    id = -1;
  }
  closedir(block);
  if (id < 0) return FALSE;
  copy_field(s.cFullName, card);
  copy_field(s.dir_name, card_dir);
  s.nLogicalID = id;
  return TRUE;
}

BOOLEAN DD_SD_bMount(int nBlockDeviceID, U32 u32DeviceIndex) {
  if (!valid(u32DeviceIndex) || nBlockDeviceID < 0 || nBlockDeviceID > 9) return FALSE;
  // Flush the file systems; the simulated cards share the host's, which need nothing.
  if (!sim_card::active()) sync();
  char device[32];
  std::snprintf(device, sizeof device, "/dev/mmcblk%1dp1", nBlockDeviceID);
  for (int attempt = 0; attempt < kMountAttempts; ++attempt) {
    if (mount_attempt(device, u32DeviceIndex) == 0) return TRUE;
    svc_clock::sleep_ms(kRetryWaitMs);
  }
  std::snprintf(device, sizeof device, "/dev/mmcblk%1d", nBlockDeviceID);
  for (int attempt = 0; attempt < kMountAttempts; ++attempt) {
    const int error = mount_attempt(device, u32DeviceIndex);
    if (error == 0) return TRUE;
    log_me("klv mount failed %d, %s", error, strerror(error));
    svc_clock::sleep_ms(kRetryWaitMs);
  }
  return FALSE;
}

void DD_SD_vFetchType(U32 u32DeviceIndex) {
  if (!valid(u32DeviceIndex)) return;
  SD_STATUS& s = s_sSDStatus[u32DeviceIndex];
  const std::string path = path_map::map(std::string(s.dir_name) + "/type");
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    s.eCardPresent = NO_CARD_PRESENT;
    return;
  }
  char type[6] = {};
  const size_t got = std::fread(type, 1, 5, f);
  std::fclose(f);
  type[got] = '\0';
  for (size_t i = got; i > 0 && (type[i - 1] == '\n' || type[i - 1] == '\r'); --i) type[i - 1] = '\0';
  log_me("klv %s:%d type = %s", __FILE__, __LINE__, type);
  s.eCardPresent = std::strncmp(type, "SD", 2) == 0 ? SD_CARD_PRESENT : MMC_CARD_PRESENT;
}

BOOLEAN DD_SD_bInitCard(U32 u32DeviceIndex) {
  if (!DD_SD_vFindDevice(u32DeviceIndex)) return FALSE;
  if (!DD_SD_bMount(s_sSDStatus[u32DeviceIndex].nLogicalID, u32DeviceIndex)) return FALSE;
  DD_SD_vFetchType(u32DeviceIndex);
  s_sSDStatus[u32DeviceIndex].eCardPresent = SD_CARD_PRESENT;
  return TRUE;
}

void DD_SD_vUmount(U32 u32DeviceIndex) {
  if (!valid(u32DeviceIndex)) return;
  umount_slot(u32DeviceIndex);
}

BOOLEAN DD_SD_bIsHardwareWriteEnabled(U32 u32DeviceIndex) {
  if (!valid(u32DeviceIndex)) return FALSE;
  return s_sSDStatus[u32DeviceIndex].bReadOnly ? FALSE : TRUE;
}

CARD_PRESENT DD_SD_eReadCardType(U32 u32DeviceIndex) {
  if (!valid(u32DeviceIndex)) return NO_CARD_PRESENT;
  return s_sSDStatus[u32DeviceIndex].eCardPresent;
}

void DD_SD_vWriteProtect(U32, int) {}

void DD_SD_vSetCallback(void*) {}
