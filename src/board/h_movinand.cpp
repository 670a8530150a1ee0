/*
 * Moves byte runs between memory and a regular image file, addressed by sector number. Each call
 * finds the path, opens the file, loops until the length is met or a transfer stops, and closes it
 * again, so no descriptor is kept between calls. Only a write creates the file.
 */
#include "board/h_movinand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace {

// Widened before multiplying: sector 8388608 starts at byte 4294967296, which would wrap to 0 in
// 32 bits.
off_t offset_of(U32 sector) { return static_cast<off_t>(sector) * MOVINAND_SECTOR_BYTES; }

}  // namespace

std::string H_MOVINAND_sImagePath() {
  if (path_map::root() == "/") return "";
  return path_map::map("/movinand.img");
}

BOOLEAN H_MOVINAND_bWriteSectors(U32 u32Sector, const U8* pu8Data, U32 u32Bytes) {
  const std::string path = H_MOVINAND_sImagePath();
  if (path.empty()) {
    log_me("movinand: no raw flash on this board");
    return FALSE;
  }
  // Null data is accepted for a zero-byte write, which still creates the file.
  if (pu8Data == nullptr && u32Bytes != 0) return FALSE;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    log_me("movinand: %s cannot be opened: %s", path.c_str(), std::strerror(errno));
    return FALSE;
  }
  U32 done = 0;
  while (done < u32Bytes) {
    const ssize_t n = ::pwrite(fd, pu8Data + done, u32Bytes - done, offset_of(u32Sector) + done);
    // Interrupted before any byte moved: try again at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      log_me("movinand: write at sector %u failed: %s", u32Sector, std::strerror(errno));
      break;
    }
    // A short write advances source and file offset together.
    done += static_cast<U32>(n);
  }
  ::close(fd);
  return done == u32Bytes ? TRUE : FALSE;
}

U32 H_MOVINAND_u32ReadSectors(U32 u32Sector, U8* pu8Data, U32 u32Bytes) {
  const std::string path = H_MOVINAND_sImagePath();
  if (path.empty() || pu8Data == nullptr) return 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;  // no file: an empty flash
  U32 done = 0;
  while (done < u32Bytes) {
    const ssize_t n = ::pread(fd, pu8Data + done, u32Bytes - done, offset_of(u32Sector) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end of the flash, or a failure
    done += static_cast<U32>(n);
  }
  ::close(fd);
  return done;
}
