// Driver of the two SD card slots.
//
// The driver finds a card's block device through the kernel's MMC host
// entries ("/sys/class/mmc_host/mmc0" for slot 0, "mmc2" for slot 1), mounts
// its first FAT partition (or the whole device) at "/mnt/mmc%1d", unmounts it
// with retries, and watches "/dev" so that the card task hears of insertions
// and removals at once (SEMA_TIMER_MMC). Policy belongs to the card task,
// which calls these functions; the slot records are written by it alone.
//
// Every path goes through the path mapping, and mount and unmount through the
// board's mount port (board/sim_card.h): under a TORVEX_ROOT other than "/"
// the simulated board's card folders stand for the cards.
#pragma once

#include "runtime/types.h"

enum CARD_PRESENT : U8 {
  NO_CARD_PRESENT = 1,
  MMC_CARD_PRESENT = 2,
  SD_CARD_PRESENT = 3,
  HCSD_CARD_PRESENT = 4,
  CARD_ERROR = 5,
  CHART_CARD_PRESENT = 6,
};

struct SD_STATUS {
  char cDeviceName[12];  // the MMC host: mmc0 (slot 0), mmc2 (slot 1)
  char cFullName[12];    // the card's entry under the host, such as "mmc0:aaaa"
  char dir_name[256];    // the host's sysfs folder, then the card's
  int nLogicalID;        // N of the block device mmcblkN
  CARD_PRESENT eCardPresent;
  BOOLEAN bReadOnly;  // mounted read-only, or not mounted
};

inline constexpr U32 SD_SLOTS = 2;

void DD_SD_vInit(void);
BOOLEAN DD_SD_bIsCardPresent(U32 slot);
BOOLEAN DD_SD_vFindDevice(U32 u32DeviceIndex);
BOOLEAN DD_SD_bInitCard(U32 u32DeviceIndex);
BOOLEAN DD_SD_bMount(int nBlockDeviceID, U32 u32DeviceIndex);
void DD_SD_vUmount(U32 u32DeviceIndex);
BOOLEAN DD_SD_bIsHardwareWriteEnabled(U32 u32DeviceIndex);
CARD_PRESENT DD_SD_eReadCardType(U32 u32DeviceIndex);
void DD_SD_vFetchType(U32 u32DeviceIndex);
// Nothing on this board.
void DD_SD_vWriteProtect(U32 u32DeviceIndex, int flags);
// Takes a chart-query callback and ignores it.
void DD_SD_vSetCallback(void* pfnCallback);

// The slot record (tests, and the card task's reads). Null above slot 1.
const SD_STATUS* DD_SD_psStatus(U32 u32DeviceIndex);
