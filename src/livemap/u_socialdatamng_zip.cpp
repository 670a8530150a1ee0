// The check made on a shared-tile package before it is unpacked: every entry
// of its central directory must stay inside the folder it is unpacked into.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "lakechart/cl_byteorder.h"
#include "livemap/u_socialdatamng_internal.h"

namespace {

constexpr U32 kEndSignature = 0x06054B50u;      // end of central directory
constexpr U32 kZip64Locator = 0x07064B50u;      // Zip64 end-of-directory locator
constexpr U32 kEntrySignature = 0x02014B50u;    // central directory entry
constexpr U16 kUnicodePathExtra = 0x7075u;      // a second name of the entry
constexpr size_t kEndSize = 22;
constexpr size_t kEntrySize = 46;
constexpr size_t kMaxComment = 0xFFFF;
// A package's listing is far smaller; a larger one is refused unread.
constexpr U32 kMaxDirectory = 16u * 1024u * 1024u;

bool read_at(std::FILE* fp, long offset, U8* out, size_t n) {
  return std::fseek(fp, offset, SEEK_SET) == 0 && std::fread(out, 1, n, fp) == n;
}

bool name_safe(const U8* name, size_t n) {
  if (n == 0 || name[0] == '/') return false;
  if (n >= 2 && name[1] == ':') return false;
  size_t start = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && (name[i] == '\0' || name[i] == '\\')) return false;
    if (i == n || name[i] == '/') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
      start = i + 1;
    }
  }
  return true;
}

bool extra_safe(const U8* extra, size_t n) {
  size_t at = 0;
  while (at < n) {
    if (n - at < 4) return false;
    const U16 id = cl_le16(extra + at);
    const size_t len = cl_le16(extra + at + 2);
    if (id == kUnicodePathExtra || len > n - at - 4) return false;
    at += 4 + len;
  }
  return true;
}

}  // namespace

namespace socialdatamng {

bool zip_entries_safe(std::FILE* fp) {
  if (fp == nullptr || std::fseek(fp, 0, SEEK_END) != 0) return false;
  const long fileSize = std::ftell(fp);
  if (fileSize < static_cast<long>(kEndSize)) return false;

  // The end record is the last one in the file's tail (a comment may follow it).
  const size_t tailSize =
      static_cast<size_t>(fileSize) < kEndSize + kMaxComment ? static_cast<size_t>(fileSize) : kEndSize + kMaxComment;
  std::vector<U8> tail(tailSize);
  const long tailStart = fileSize - static_cast<long>(tailSize);
  if (!read_at(fp, tailStart, tail.data(), tailSize)) return false;
  size_t endAt = tailSize - kEndSize + 1;
  do {
    --endAt;
    if (cl_le32(&tail[endAt]) == kEndSignature) break;
  } while (endAt > 0);
  if (cl_le32(&tail[endAt]) != kEndSignature) return false;
  const U8* end = &tail[endAt];
  const long endOffset = tailStart + static_cast<long>(endAt);
  if (endOffset + static_cast<long>(kEndSize) + cl_le16(end + 20) != fileSize) return false;

  const U16 disk = cl_le16(end + 4);
  const U16 directoryDisk = cl_le16(end + 6);
  const U16 entriesHere = cl_le16(end + 8);
  const U16 entries = cl_le16(end + 10);
  const U32 directorySize = cl_le32(end + 12);
  const U32 directoryOffset = cl_le32(end + 16);
  if (disk != 0 || directoryDisk != 0 || entriesHere != entries || entries == 0xFFFF) return false;
  if (directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu || directorySize > kMaxDirectory) return false;
  // The listing ends right at the end record: no bytes before the archive,
  // none between, and no Zip64 records for an unzip to prefer.
  if (static_cast<long>(directoryOffset) + static_cast<long>(directorySize) != endOffset) return false;
  if (endOffset >= 20) {
    U8 locator[4];
    if (!read_at(fp, endOffset - 20, locator, sizeof locator)) return false;
    if (cl_le32(locator) == kZip64Locator) return false;
  }

  std::vector<U8> directory(directorySize);
  if (directorySize > 0 && !read_at(fp, directoryOffset, directory.data(), directorySize)) return false;
  size_t at = 0;
  for (U32 i = 0; i < entries; ++i) {
    if (directorySize - at < kEntrySize) return false;
    const U8* e = &directory[at];
    if (cl_le32(e) != kEntrySignature) return false;
    const size_t nameLen = cl_le16(e + 28);
    const size_t extraLen = cl_le16(e + 30);
    const size_t commentLen = cl_le16(e + 32);
    const U32 mode = cl_le32(e + 38) >> 16;
    if (nameLen + extraLen + commentLen > directorySize - at - kEntrySize) return false;
    if ((mode & S_IFMT) == S_IFLNK) return false;
    if (!name_safe(e + kEntrySize, nameLen)) return false;
    if (!extra_safe(e + kEntrySize + nameLen, extraLen)) return false;
    at += kEntrySize + nameLen + extraLen + commentLen;
  }
  return at == directorySize;
}

}  // namespace socialdatamng
