/*
 * Opens page files in binary mode under their mapped names and serves byte, word, long and block
 * reads from them. Each read goes through read_at, which seeks to the record's offset first, so a
 * caller moves about a file by changing that offset. Afterwards the offset and the start and end
 * marks are set again from the stream.
 */
#include "chart/t_html_fileio.h"

#include <cstdio>
#include <string>

#include "runtime/ls_fs.h"
#include "runtime/path_map.h"

namespace {

// Reads n bytes at the record's offset; the record follows the stream.
size_t read_at(ht_file* fp, unsigned char* out, size_t n) {
  if (fp == nullptr || fp->fileid == nullptr) return 0;
  size_t got = 0;
  // A failed seek reads nothing, but the fields below are still brought into step with the stream.
  if (std::fseek(fp->fileid, static_cast<long>(fp->offset), SEEK_SET) == 0) got = std::fread(out, 1, n, fp->fileid);
  const long at = std::ftell(fp->fileid);
  if (at >= 0) fp->offset = static_cast<unsigned long>(at);
  fp->start = fp->offset == 0 ? 1u : 0u;
  fp->end = static_cast<unsigned>(LS_feof(fp->fileid));
  return got;
}

}  // namespace

int pb_fileopen(unsigned char* filename, ht_file* fp) {
  if (fp == nullptr) return -1;
  FILE* f = nullptr;
  if (filename != nullptr) f = std::fopen(path_map::map(reinterpret_cast<const char*>(filename)).c_str(), "rb");
  if (f == nullptr) {
    fp->fileid = nullptr;
    fp->offset = 0;
    fp->start = 0;
    fp->end = 0;
    return -1;
  }
  fp->fileid = f;
  const long at = std::ftell(f);
  fp->offset = at < 0 ? 0 : static_cast<unsigned long>(at);
  fp->start = fp->offset == 0 ? 1u : 0u;
  fp->end = static_cast<unsigned>(LS_feof(f));
  return 0;
}

int pb_fileclose(ht_file* fp) {
  if (fp == nullptr || fp->fileid == nullptr) return -1;
  const int rc = LS_fclose(fp->fileid);
  // The handle is cleared even when the close fails, so a second close returns -1 and does not
  // touch the stream again.
  fp->fileid = nullptr;
  return rc == 0 ? 0 : -1;
}

unsigned char pb_readbyte(ht_file* fp) {
  unsigned char b = 0;
  read_at(fp, &b, 1);
  return b;
}

unsigned short pb_readword(ht_file* fp) {
  unsigned char b[2] = {0, 0};
  // Bytes that a short read leaves out stay zero. The bytes 0x34, 0x12 give 0x1234.
  read_at(fp, b, 2);
  return static_cast<unsigned short>(b[0] | (b[1] << 8));
}

unsigned long pb_readlong(ht_file* fp) {
  unsigned char b[4] = {0, 0, 0, 0};
  read_at(fp, b, 4);
  const U32 v = static_cast<U32>(b[0]) | (static_cast<U32>(b[1]) << 8) | (static_cast<U32>(b[2]) << 16) |
                (static_cast<U32>(b[3]) << 24);
  return v;
}

void pb_readblock(unsigned char* buffer, unsigned* size, ht_file* fp) {
  if (size == nullptr) return;
  if (buffer == nullptr) {
    *size = 0;
    return;
  }
  *size = static_cast<unsigned>(read_at(fp, buffer, *size));
}
