// The frame-buffer device under the display's device layer (board/omapfb.h).
//
// The device layer talks to "/dev/fb0" through open, ioctl, mmap, munmap and
// close. Those five calls go through a table so that the same device layer
// drives either the real Linux device or the simulated frame buffer of the
// board (board/sim_fb.h), which answers the same requests.
//
// Which table is used is decided once, on the first call of FB_DEVICE_pOps:
//   TORVEX_FB=sim    the simulated frame buffer;
//   TORVEX_FB=dev    the Linux device at the mapped "/dev/fb0";
//   unset            the Linux device when the mapped "/dev/fb0" is a
//                    character device, otherwise the simulated one.
// Tests install a table of their own with FB_DEVICE_vUse.
#pragma once

#include <cstddef>

struct FB_DEVICE_OPS {
  const char* pcName;
  // Results follow the system calls: -1 (MAP_FAILED for mmap) with errno set.
  int (*open)(const char* pcPath, int nFlags);
  int (*ioctl)(int fd, unsigned long ulRequest, void* pArg);
  // A shared, readable and writable mapping of nLength bytes at offset 0.
  void* (*mmap)(int fd, size_t nLength);
  int (*munmap)(void* pAddress, size_t nLength);
  int (*close)(int fd);
};

// The Linux device (open/ioctl/mmap on the mapped path).
extern const FB_DEVICE_OPS g_fbDeviceLinux;
// The simulated frame buffer (board/sim_fb.cpp).
extern const FB_DEVICE_OPS g_fbDeviceSimulated;

// The table in force (chosen on first use, see above).
const FB_DEVICE_OPS* FB_DEVICE_pOps();
// Installs a table (tests, or a caller that knows better); nullptr chooses again.
void FB_DEVICE_vUse(const FB_DEVICE_OPS* pOps);
