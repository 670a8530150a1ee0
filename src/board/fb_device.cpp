/*
 * Picks the table of device calls, Linux or simulated, that the display's device layer uses. The
 * choice is made on the first FB_DEVICE_pOps call and kept in an atomic pointer, which later calls
 * just load until FB_DEVICE_vUse replaces it.
 */
#include "board/fb_device.h"

#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace {

// Opens the path as given; unlike choose(), it does no path mapping.
int linux_open(const char* pcPath, int nFlags) { return ::open(pcPath, nFlags); }
int linux_ioctl(int fd, unsigned long ulRequest, void* pArg) { return ::ioctl(fd, ulRequest, pArg); }
void* linux_mmap(int fd, size_t nLength) { return ::mmap(nullptr, nLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0); }
int linux_munmap(void* pAddress, size_t nLength) { return ::munmap(pAddress, nLength); }
int linux_close(int fd) { return ::close(fd); }

std::atomic<const FB_DEVICE_OPS*> s_pOps{nullptr};

const FB_DEVICE_OPS* choose() {
  const char* env = std::getenv("TORVEX_FB");
  if (env != nullptr && std::strcmp(env, "sim") == 0) return &g_fbDeviceSimulated;
  if (env != nullptr && std::strcmp(env, "dev") == 0) return &g_fbDeviceLinux;
  if (env != nullptr) {
    log_me("display: TORVEX_FB \"%.40s\" is neither sim nor dev: the device at /dev/fb0 decides", env);
  }
  struct stat st {};
  const std::string path = path_map::map("/dev/fb0");
  // A regular file at that path, or none, leads to the simulated table.
  if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return &g_fbDeviceLinux;
  return &g_fbDeviceSimulated;
}

}  // namespace

const FB_DEVICE_OPS g_fbDeviceLinux = {"linux", linux_open, linux_ioctl, linux_mmap, linux_munmap, linux_close};

const FB_DEVICE_OPS* FB_DEVICE_pOps() {
  const FB_DEVICE_OPS* p = s_pOps.load();
  if (p != nullptr) return p;
  const FB_DEVICE_OPS* chosen = choose();
  // A racing first call keeps whichever table was stored first.
  if (s_pOps.compare_exchange_strong(p, chosen)) return chosen;
  // The failed exchange has put the stored table into p, so the loser of the race returns the
  // winner's.
  return p;
}

// Only the pointer is kept, so the table must outlive its use.
void FB_DEVICE_vUse(const FB_DEVICE_OPS* pOps) { s_pOps.store(pOps); }
