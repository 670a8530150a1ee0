// The card slots' mount port, and the simulated board's cards.
//
// Mount and unmount of the card driver go through this port. On the unit
// (TORVEX_ROOT "/") they are the kernel's mount(2) and umount(2). Under any
// other root the simulated board answers: nothing is mounted on the host.
//
// The simulated cards are folders under "<TORVEX_ROOT>/cards":
//   sd0/, sd1/      the card in slot 0 or 1 and its files; creating the folder
//                   (or a link to a folder) inserts the card, deleting it
//                   removes the card; a plain file or a dangling link there
//                   is no card (logged);
//   sd0.readonly    a write-protected card: a read-write mount fails with EROFS;
//   sd0.nopart      a card without a partition table: only the whole device
//                   exists and mounts;
//   sd0.busy        the card is held open: unmounting fails with EBUSY;
//   sd0.space       the card's volume figures, for full or very large cards:
//                   block size, total blocks and free blocks, three decimal
//                   numbers separated by blanks, commas or line ends (see
//                   parse_space); without it a card reports the figures of
//                   the host's file system that holds its folder.
// While a card is inserted, the board keeps what the kernel would show: the
// host's card entry in "/sys/class/mmc_host/mmc0" (mmc2 for slot 1) with its
// "type" and "block/mmcblkN", and the block devices "/dev/mmcblkN" and
// "/dev/mmcblkNp1" (N is 1 for slot 0, 2 for slot 1), all under the root.
// Mounting binds the card's folder to the mapped "/mnt/mmc%1d" (a link), so
// "/mnt/mmc0/…" reaches the card's files through the path mapping. The card
// task's special mount point "/mnt/mmc_ext4" is bound the same way.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/types.h"

namespace card_port {

// The figures of a mounted volume, in the widths statvfs(3) gives them.
struct VOLUME {
  U64 u64BlockSize;
  U64 u64TotalBlocks;
  U64 u64FreeBlocks;
};

// mount(2) with unit paths; 0, or -1 with errno set.
int mount(const char* source, const char* target, const char* fstype, unsigned long flags, const char* data);
// umount(2) with a unit path; 0, or -1 with errno set.
int umount(const char* target);
// Mounts the unit's device `source` at the unit path `target` with the file
// system type that the mount program detects: "/bin/mount" in a child
// process on the unit, a bind on the simulated board. 0, or -1 with errno set
// (the child's failure gives EIO).
int mount_detected(const char* source, const char* target);
// The figures of the volume that holds the host path `host_path` (statvfs(3);
// on the simulated board a card's space marker wins). 0, or -1 with errno set
// and the figures zero.
int volume(const char* host_path, VOLUME* out);

}  // namespace card_port

namespace sim_card {

// True when the simulated board stands for the cards (TORVEX_ROOT not "/").
bool active();
// Starts the watcher of "<root>/cards" once and presents the cards already
// there. Nothing when not active.
void start();
// Ends the watcher and removes what it presented (tests).
void stop();
// The host folder of the card of slot `slot` ("<root>/cards/sd<slot>").
std::string card_folder(U32 slot);
// How many mounts of the unit's device `source` ("/dev/mmcblk1p1", …) the
// board was asked for since start() (tests count the driver's attempts).
int mount_calls(const char* source);
// Reads a space marker's text (at most 256 bytes are looked at): three
// unsigned decimal numbers, block size, total blocks and free blocks,
// separated by blanks, commas or line ends, nothing else; free blocks not
// above the total. False (and `out` untouched) for anything else.
bool parse_space(const char* bytes, size_t n, card_port::VOLUME* out);

}  // namespace sim_card
