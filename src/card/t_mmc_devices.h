// Card devices: the card and folder choice for a save, the space check, the
// volume figures, the slot and card-type queries, and the special mount
// through which chart data or transferred files reach a card at
// "/mnt/mmc_ext4" while its normal mount is taken down.
//
// Card paths are host paths (runtime/u_file.h maps "/mnt/mmc%1c/"); mounts,
// unmounts and volume figures go through the board's card port
// (board/sim_card.h). Copies, moves and deletions run "/bin/cp", "/bin/mv"
// and "/bin/rm" in child processes, on mapped paths only and without a shell.
//
// Threads: the folder choice and the queries run in the caller's task, the
// remounts in the chart task or the transfer's caller; they change the card
// flags (atomics), the slots' unmounted marks (atomics) and database items.
#pragma once

#include "board/dd_sd.h"
#include "runtime/types.h"

struct VOL_INFO {
  U32 u32BytesPerBlock;
  U32 u32TotalKB;  // kilobytes, or total blocks for the raw queries
  U32 u32FreeKB;   // kilobytes, or free blocks for the raw queries
};

// The special mount point of the unit.
inline constexpr const char* MMC_SPECIAL_MOUNT_POINT = "/mnt/mmc_ext4";

// A new folder path (message memory; the caller frees it) for a save on the
// best card: `ppcNames` a null-terminated list of folder names, `pu32Sizes`
// a zero-terminated list of the file sizes to be written, or null. Null when
// no card can take it. Sets the message status to SUCCESS on entry.
char* T_MMC_pcDeviceMakeDirectory(const char* const* ppcNames, const U32* pu32Sizes);
// TRUE when the slot's free blocks hold 1 + the blocks of each size.
BOOLEAN T_MMC_bDeviceSpaceCheck(U32 u32Slot, const U32* pu32Sizes);

// Volume figures; every query zeroes the record first and is TRUE when the
// block size is not 0. Kilobytes are computed in 64 bits and capped at
// 0xFFFFFFFF, as are block counts.
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* psInfo);
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* psInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* psInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* psInfo);
// Kilobytes of `u64Blocks` blocks of `u64BlockSize` bytes, capped at 0xFFFFFFFF.
U32 T_MMC_u32Kilobytes(U64 u64Blocks, U64 u64BlockSize);

U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex);
CARD_PRESENT T_MMC_eReadMMCCardType(U32 u32Slot);
BOOLEAN T_MMC_bIsCardWriteable(S32 s32Slot);
// The slot the folder choice avoids (-1: none).
S32 T_MMC_vMapPickerDevice();
void T_MMC_vEnableMMCWrite();

// The special mount of a slot's card at "/mnt/mmc_ext4"; FALSE (and the slot
// back to the card poll, "CBMI" unchanged) when the mount fails.
BOOLEAN T_MMC_bMountVFAT(U32 u32Slot, BOOLEAN bSoftwareUpdate);
// Takes the special mount down (five attempts while busy) and gives the slot
// back to the card poll.
void T_MMC_vUnmountVFAT(U32 u32Slot);
// The chart task's refresh of the in-house chart data from a card; FALSE.
BOOLEAN T_MMC_bRemountForMapUpdate(S32 s32Slot);
// Copies (or, for a software update, moves) the tree `pcPath` below the unit
// folder `pcSourceFolder` onto the card of the slot; the source is deleted
// only after its copy succeeded.
void T_MMC_vRemountForBT(const char* pcSourceFolder, const char* pcPath, S32 s32Slot, BOOLEAN bSoftwareUpdate);

// TRUE for a transfer's source: an absolute path of the unit with no "." or
// ".." part and not the root itself.
BOOLEAN T_MMC_bSafeTransferPath(const char* pcUnitPath);

// Tests: the avoided slot back to none.
void T_MMC_vResetDevicesForTests();
