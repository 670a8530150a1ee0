/*
 * Gathers small reads and writes into whole-buffer transfers, for objects opened by name and for
 * files a caller already holds. Reading refills the block buffer once it is used up and copies out
 * of it; writing fills the buffer and sends it out when full, and the write-out and close calls
 * send the remainder. All paths share one control record, whose count, current pointer and stream
 * position must change together, since the tell and seek calls derive the logical position from
 * them. A write object has to be closed, or its last partial block stays in memory.
 */
#include "runtime/u_mmc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/u_file.h"

extern const U8 s_u8ShoalcraftImage_code[];
extern const int s_nShoalcraftImage_size;

namespace {

// Flag value 6 is the write bit plus the append bit, so an append object passes every check for
// write mode. The text must match exactly: "r+" is in no row, yields 0 and makes the open refuse.
constexpr ACCESS_MODES s_AccessModes[] = {
    {"r", 1}, {"rb", 1}, {"w", 2}, {"wb", 2}, {"a", 6}, {"ab", 6},
};

// Sets up the block buffer of `p`: the caller's, or one from message memory.
bool set_up_buffer(BUFFERED_IO_CONTROL* p, char* pBuffer, int nLength) {
  // A refused length leaves `p` as it was, so there is no buffer to release afterwards. The limit
  // holds for a caller's buffer too, and length 0 with a caller's buffer requires that buffer to
  // have room for the 4096 default.
  if (nLength < 0 || static_cast<U32>(nLength) > H_MEMORY_MAX_REQUEST) {
    log_me("buffered file: refused buffer of %d bytes", nLength);
    return false;
  }
  p->numBufferSize = nLength == 0 ? U_MMC_DEFAULT_BUFFER : nLength;
  p->bAllocated = pBuffer == nullptr ? TRUE : FALSE;
  p->pcBuffer =
      pBuffer != nullptr ? pBuffer : static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(p->numBufferSize)));
  p->pcCurrentPointer = p->pcBuffer;
  p->numCount = 0;
  return true;
}

void release_buffer(BUFFERED_IO_CONTROL* p) {
  // A buffer supplied by the caller is only forgotten here, not freed. The null pointer left
  // behind is what makes later calls on the record refuse to work.
  if (p->bAllocated && p->pcBuffer != nullptr) H_MEMORY_vFree(p->pcBuffer);
  p->pcBuffer = nullptr;
  p->pcCurrentPointer = nullptr;
}

// Writes `count` bytes from the buffer's start. On a short write the bytes
// that did not reach the file move to the buffer's start, so that the file
// and the buffer still tell one story; returns the bytes left (0 = all written).
int write_out(BUFFERED_IO_CONTROL* p, FS_FILE* f, int count) {
  if (count <= 0) return 0;
  // Without a file nothing counts as written, so all bytes stay held in place.
  const size_t w = f == nullptr ? 0 : fwrite(p->pcBuffer, 1, static_cast<size_t>(count), f);
  const int left = count - static_cast<int>(w);
  if (left > 0) {
    // The two ranges may overlap, hence memmove: with 1000 of 4096 bytes written, the 3096 left
    // move down from offset 1000 to 0, while the stream already stands behind the 1000.
    std::memmove(p->pcBuffer, p->pcBuffer + w, static_cast<size_t>(left));
    log_me("buffered file: block write failed, %d of %d bytes written", static_cast<int>(w), count);
  }
  return left;
}

// Reads one whole buffer from the file; the bytes read.
int fill(BUFFERED_IO_CONTROL* p, FS_FILE* f) {
  if (f == nullptr) return 0;
  // Fewer bytes than a whole buffer come back at the end of the file. The count and the current
  // pointer are left for the caller to set.
  return static_cast<int>(fread(p->pcBuffer, 1, static_cast<size_t>(p->numBufferSize), f));
}

}  // namespace

U8 U_MMC_u8GetModeFlags(const char* pcMode) {
  if (pcMode == nullptr) return 0;
  for (const ACCESS_MODES& m : s_AccessModes) {
    if (std::strcmp(m.cMode, pcMode) == 0) return m.u8Flags;
  }
  return 0;
}

BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pBuffer, int nBufferLength) {
  const U8 flags = U_MMC_u8GetModeFlags(pcMode);
  if (flags == 0 || pcName == nullptr) return nullptr;
  char name[PATH_MAX];
  if (!U_FILE_bResolveCardName(pcName, name, sizeof name)) return nullptr;

  auto* p = static_cast<BUFFERED_IO_CONTROL*>(H_MEMORY_pvMalloc(sizeof(BUFFERED_IO_CONTROL)));
  *p = BUFFERED_IO_CONTROL{nullptr, nullptr, nullptr, 0, 0, flags, FALSE};
  // On refusal only the control record exists yet, so it alone is freed.
  if (!set_up_buffer(p, pBuffer, nBufferLength)) {
    H_MEMORY_vFree(p);
    return nullptr;
  }

  const char* open_mode = pcMode;
  if (flags & U_MMC_MODE_APPEND) {
    // The last partial block comes back into the buffer and is written again
    // at its own place, so the file is opened for update, not for appending
    // (appending would put the block's copy after the original).
    open_mode = "wb";
    if (FS_FILE* old = fopen(name, "rb")) {
      const U32 size = FS_GetFileSize(old);
      // Only the bytes behind the last whole block are brought back: a file of 10000 bytes with a
      // 4096-byte buffer gives 10000 % 4096 = 1808, and those bytes fill the buffer's start. A
      // size that cannot be told counts as no partial block.
      const int rem = size == 0xFFFFFFFFu ? 0 : static_cast<int>(size % static_cast<U32>(p->numBufferSize));
      if (rem != 0 && fseek(old, -static_cast<long>(rem), SEEK_END) == 0) {
        p->numCount = static_cast<int>(fread(p->pcBuffer, 1, static_cast<size_t>(rem), old));
      }
      p->pcCurrentPointer = p->pcBuffer + p->numCount;
      fclose(old);
      // "r+b" keeps the contents of a file that exists; the "wb" set before remains for one that
      // could not be opened, and creates it.
      open_mode = "r+b";
    }
  }

  p->pFile = fopen(name, open_mode);
  if (p->pFile == nullptr) {
    release_buffer(p);
    H_MEMORY_vFree(p);
    return nullptr;
  }
  // A program started by exec does not inherit the card file's descriptor.
  fcntl(fileno(p->pFile), F_SETFD, FD_CLOEXEC);
  // The object is the buffer: each block goes to the card in one write, and a
  // block the card refuses is seen at once.
  setvbuf(p->pFile, nullptr, _IONBF, 0);
  // Puts the stream at the start of the block held in the buffer. In the 10000-byte example it
  // stands at 8192, so the next full block covers 8192 to 12287 and the file is in whole blocks
  // again. With nothing held this is simply the end of the file.
  if (flags & U_MMC_MODE_APPEND) fseek(p->pFile, -static_cast<long>(p->numCount), SEEK_END);
  return p;
}

int U_MMC_nBufferedRead(void* pBuffer, int nSize, BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || !(p->u8ModeFlags & U_MMC_MODE_READ) || nSize < 1) {
    return 0;
  }
  U8* out = static_cast<U8*>(pBuffer);
  int total = 0;
  while (nSize > 0) {
    if (p->numCount <= 0) {
      const int got = fill(p, p->pFile);
      // The pointer and count change only after data has arrived. At the end of the file they
      // still describe the last block, which a later seek back can then use without reading.
      if (got <= 0) break;
      p->pcCurrentPointer = p->pcBuffer;
      p->numCount = got;
    }
    const int n = std::min(nSize, p->numCount);
    std::memcpy(out + total, p->pcCurrentPointer, static_cast<size_t>(n));
    p->pcCurrentPointer += n;
    p->numCount -= n;
    total += n;
    nSize -= n;
  }
  return total;
}

int U_MMC_nBufferedWrite(const void* pBuffer, int nSize, BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || !(p->u8ModeFlags & U_MMC_MODE_WRITE) || nSize < 1) {
    return 0;
  }
  const U8* in = static_cast<const U8*>(pBuffer);
  int total = 0;
  while (nSize > 0) {
    // After a failed write of a whole block the buffer can still be full; n is then 0 and the loop
    // goes straight to another attempt at that block before it accepts new bytes.
    const int n = std::min(nSize, p->numBufferSize - p->numCount);
    std::memcpy(p->pcBuffer + p->numCount, in + total, static_cast<size_t>(n));
    p->numCount += n;
    p->pcCurrentPointer = p->pcBuffer + p->numCount;
    total += n;
    nSize -= n;
    if (p->numCount == p->numBufferSize) {
      // The count becomes the number of bytes that did not get out, now at the buffer's start, and
      // new data is added behind them.
      p->numCount = write_out(p, p->pFile, p->numBufferSize);
      p->pcCurrentPointer = p->pcBuffer + p->numCount;
      // The block did not reach the card: the write failed, whatever was copied.
      if (p->numCount != 0) return -1;
    }
  }
  return total;
}

int U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pFile == nullptr) return -1;
  const long pos = ftell(p->pFile);
  if (pos < 0) return -1;
  // When reading, the stream is ahead of the caller by the unread bytes; when writing, it is
  // behind by the held ones. With the stream at 8192, 3192 unread bytes mean position 5000, and
  // 1808 held bytes mean position 10000.
  if (p->u8ModeFlags & U_MMC_MODE_READ) return static_cast<int>(pos - p->numCount);
  if (p->u8ModeFlags & U_MMC_MODE_WRITE) return static_cast<int>(pos + p->numCount);
  return -1;
}

int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* p, int nOffset, int nOrigin) {
  if (p == nullptr || p->pcBuffer == nullptr || p->pFile == nullptr || !(p->u8ModeFlags & U_MMC_MODE_READ)) {
    return -1;
  }
  const long pos = ftell(p->pFile);
  if (pos < 0) return -1;
  // Origin 1 counts from the caller's position, not from the stream, which already stands at the
  // end of the held block.
  const long logical = pos - p->numCount;
  long target = 0;
  switch (nOrigin) {
    case 0:
      target = nOffset;
      break;
    case 1:
      target = nOffset + logical;
      break;
    case 2: {
      const U32 size = FS_GetFileSize(p->pFile);
      if (size == 0xFFFFFFFFu) return -1;
      target = nOffset + static_cast<long>(size);
      break;
    }
    default:
      return -1;
  }
  if (target < 0) return -1;
  // Rounds down to a multiple of the buffer size so that each fetch stays aligned: target 5000
  // with 4096-byte blocks gives block 4096 and remainder 904.
  const long block = target - target % p->numBufferSize;
  const long rem = target - block;
  // The block in the buffer: its data ends at the stream position.
  const long held_end = static_cast<long>(p->pcCurrentPointer - p->pcBuffer) + p->numCount;
  const long held_start = pos - held_end;
  // The target's block is already in memory, so only the pointer and count move and the stream
  // stays. For target 5000 in a full block the pointer goes to 904 and the count to 3192. A
  // remainder beyond a short last block is cut to its end.
  if (held_end > 0 && held_start == block) {
    const long offset = std::min(rem, held_end);
    p->pcCurrentPointer = p->pcBuffer + offset;
    p->numCount = static_cast<int>(held_end - offset);
    return 0;
  }
  // A seek that fails leaves the object where it was: the stream goes back
  // to the end of the block still held.
  if (fseek(p->pFile, block, SEEK_SET) != 0) {
    fseek(p->pFile, pos, SEEK_SET);
    return -1;
  }
  const int got = fill(p, p->pFile);
  // No data at that block, as when seeking to the end of a file of exactly 8192 bytes. The pointer
  // and count have not been touched yet, so restoring the stream restores the old position.
  if (got <= 0) {
    fseek(p->pFile, pos, SEEK_SET);
    return -1;
  }
  // A target beyond the data of its block reads as the end of the file.
  const long offset = std::min(rem, static_cast<long>(got));
  p->pcCurrentPointer = p->pcBuffer + offset;
  p->numCount = static_cast<int>(got - offset);
  return 0;
}

int U_MMC_nBufferedFlush(void) { return 0; }

int U_MMC_nBufferedWriteOut(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || !(p->u8ModeFlags & U_MMC_MODE_WRITE)) return -1;
  if (p->numCount > 0) {
    // Sends a partial block too, so later blocks no longer start at multiples of the buffer size.
    p->numCount = write_out(p, p->pFile, p->numCount);
    p->pcCurrentPointer = p->pcBuffer + p->numCount;
    if (p->numCount != 0) return -1;
  }
  return p->pFile != nullptr && fflush(p->pFile) == 0 ? 0 : -1;
}

int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr) return -1;
  if ((p->u8ModeFlags & U_MMC_MODE_WRITE) && p->numCount > 0) {
    p->numCount = write_out(p, p->pFile, p->numCount);
    p->pcCurrentPointer = p->pcBuffer + p->numCount;
    // Returns before anything is released: the unwritten bytes, the buffer and the open file stay
    // usable for another call.
    if (p->numCount != 0) return -1;
  }
  release_buffer(p);
  // The file pointer has to be taken out of the record before the record is freed.
  FS_FILE* f = p->pFile;
  H_MEMORY_vFree(p);
  if (f == nullptr) return -1;
  return LS_fclose(f);
}

BOOLEAN U_MMC_bBufferedIO(BUFFERED_IO_COMMAND eCommand, BUFFERED_IO_CONTROL* p, char* pData, int numByteCount,
                          FS_FILE* pFile) {
  // The caller owns the record and starts with one of the INITIALIZE commands, which overwrites
  // the buffer pointer without freeing an earlier buffer; a CLOSE command must therefore come
  // before the record is set up again.
  if (p == nullptr) return FALSE;
  switch (eCommand) {
    case INITIALIZE_READ: {
      if (!set_up_buffer(p, pData, numByteCount)) return FALSE;
      p->pFile = pFile;
      p->u8ModeFlags = U_MMC_MODE_READ;
      // An empty or missing file answers FALSE, but the buffer is set up by then and stays until
      // CLOSE_READ.
      p->numCount = fill(p, pFile);
      return p->numCount > 0 ? TRUE : FALSE;
    }
    case INITIALIZE_WRITE: {
      if (!set_up_buffer(p, pData, numByteCount)) return FALSE;
      p->pFile = pFile;
      p->u8ModeFlags = U_MMC_MODE_WRITE;
      // From here the count runs down from the buffer size to 0, the reverse of the stream
      // objects, so a record set up here must not go to the U_MMC_nBuffered calls for writing.
      p->numCount = p->numBufferSize;  // free space
      return TRUE;
    }
    case BUFFERED_READ: {
      if (p->pcBuffer == nullptr || numByteCount < 0 || (pData == nullptr && numByteCount > 0)) return FALSE;
      // A file passed with the command takes precedence over the one stored at initialization.
      FS_FILE* f = pFile != nullptr ? pFile : p->pFile;
      while (numByteCount > 0) {
        if (p->numCount <= 0) {
          p->numCount = fill(p, f);
          p->pcCurrentPointer = p->pcBuffer;
          if (p->numCount <= 0) {
            p->numCount = 0;
            // The request was not met in full, yet bytes copied before the data ran out remain in
            // the caller's memory.
            return FALSE;
          }
        }
        const int n = std::min(numByteCount, p->numCount);
        std::memcpy(pData, p->pcCurrentPointer, static_cast<size_t>(n));
        pData += n;
        p->pcCurrentPointer += n;
        p->numCount -= n;
        numByteCount -= n;
      }
      return TRUE;
    }
    case BUFFERED_WRITE: {
      if (p->pcBuffer == nullptr || numByteCount < 0 || (pData == nullptr && numByteCount > 0)) return FALSE;
      FS_FILE* f = pFile != nullptr ? pFile : p->pFile;
      while (numByteCount > 0) {
        const int n = std::min(numByteCount, p->numCount);
        std::memcpy(p->pcCurrentPointer, pData, static_cast<size_t>(n));
        pData += n;
        p->pcCurrentPointer += n;
        p->numCount -= n;
        numByteCount -= n;
        if (p->numCount == 0) {
          const int left = write_out(p, f, p->numBufferSize);
          // Free space is what the unwritten rest leaves: with 3096 bytes left of 4096, 1000 are
          // free and filling goes on at offset 3096.
          p->numCount = p->numBufferSize - left;
          p->pcCurrentPointer = p->pcBuffer + left;
          // A block that did not reach the file whole is a failed write.
          if (left != 0) return FALSE;
        }
      }
      return TRUE;
    }
    case CLOSE_READ: {
      // Only a file passed with the command is closed; one known just from the record stays open.
      if (pFile != nullptr) LS_fclose(pFile);
      release_buffer(p);
      return TRUE;
    }
    case CLOSE_WRITE: {
      BOOLEAN ok = TRUE;
      if (p->pcBuffer != nullptr) {
        // Turns free space back into bytes held: 4096 - 3000 = 1096 to write.
        const int used = p->numBufferSize - p->numCount;
        if (used > 0 && write_out(p, pFile != nullptr ? pFile : p->pFile, used) != 0) ok = FALSE;
      }
      // Unlike the close of a stream object, this releases the buffer even after a failed write,
      // so the unwritten bytes are gone and FALSE is the only sign of it.
      release_buffer(p);
      if (pFile != nullptr) LS_fclose(pFile);
      return ok;
    }
  }
  return FALSE;
}

int U_MMC_nShoalcraftImageRead(void* pBuffer, int nSize, int* nCurrentPos) {
  if (nCurrentPos == nullptr || pBuffer == nullptr) return 0;
  const int pos = *nCurrentPos;
  if (pos < 0 || pos > s_nShoalcraftImage_size - 1) return 0;
  // Cuts the request at the picture's end: at position 90 of 100 bytes, a request for 20 copies
  // 10. A request of 0 or less copies nothing and leaves the position alone.
  const int n = std::min(nSize, s_nShoalcraftImage_size - pos);
  if (n <= 0) return 0;
  std::memcpy(pBuffer, s_u8ShoalcraftImage_code + pos, static_cast<size_t>(n));
  *nCurrentPos = pos + n;
  return n;
}

int U_MMC_nShoalcraftImageSize(void) { return s_nShoalcraftImage_size; }
