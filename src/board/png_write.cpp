#include "board/png_write.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/l_utils.h"

namespace {

// Screens are written often (every change of the shown page while asked, ten
// times a second as the sonar scrolls), so the writer keeps its compressor and
// its buffers from one picture to the next: a compressor set up anew costs
// more than the compression itself (its tables are allocated and cleared).
// Guarded by s_mutex: the panel thread, a capture and the exit may write.
struct Writer {
  z_stream z{};
  bool ready = false;
  std::vector<U8> raw;   // the filtered rows: filter byte 0, then R, G, B
  std::vector<U8> packed;  // the compressor's output
  std::vector<U8> file;    // the whole file, written at once
};

std::mutex s_mutex;
Writer& s_writer = *new Writer;  // never destroyed: the exit may still write

void append(std::vector<U8>& out, const void* p, size_t n) {
  const size_t at = out.size();
  out.resize(at + n);
  if (n != 0) std::memcpy(out.data() + at, p, n);
}

void put_u32(std::vector<U8>& out, U32 v) {
  const U8 b[4] = {static_cast<U8>(v >> 24), static_cast<U8>(v >> 16), static_cast<U8>(v >> 8), static_cast<U8>(v)};
  append(out, b, 4);
}

// Ends the chunk opened at `lengthAt`, whose data is the rest of `out`: its
// length goes in front, the CRC of its type and data after it.
void close_chunk(std::vector<U8>& out, size_t lengthAt) {
  const U32 n = static_cast<U32>(out.size() - lengthAt - 8);
  U8* length = out.data() + lengthAt;
  length[0] = static_cast<U8>(n >> 24);
  length[1] = static_cast<U8>(n >> 16);
  length[2] = static_cast<U8>(n >> 8);
  length[3] = static_cast<U8>(n);
  put_u32(out, static_cast<U32>(crc32(0L, out.data() + lengthAt + 4, n + 4)));
}

size_t open_chunk(std::vector<U8>& out, const char* type) {
  const size_t at = out.size();
  put_u32(out, 0);
  append(out, type, 4);
  return at;
}

// The PNG of the picture in s_writer.file; false when the compressor fails.
bool encode(const COLOR* pcolPixels, U32 w, U32 h, U32 stride) {
  Writer& wr = s_writer;
  if (!wr.ready) {
    // Level 1 favours speed; the default window and memory.
    if (deflateInit(&wr.z, 1) != Z_OK) return false;
    wr.ready = true;
  } else if (deflateReset(&wr.z) != Z_OK) {
    return false;
  }
  const size_t rowBytes = 1 + static_cast<size_t>(w) * 3;
  wr.raw.resize(rowBytes * h);
  const U8* base = reinterpret_cast<const U8*>(pcolPixels);
  for (U32 y = 0; y < h; ++y) {
    const COLOR* src = reinterpret_cast<const COLOR*>(base + static_cast<size_t>(y) * stride);
    U8* row = wr.raw.data() + rowBytes * y;
    row[0] = 0;  // no filter
    for (U32 x = 0; x < w; ++x) {
      const U32 c = src[x];
      const U32 r = (c >> 11) & 0x1F;
      const U32 g = (c >> 5) & 0x3F;
      const U32 b = c & 0x1F;
      row[1 + 3 * x] = static_cast<U8>((r << 3) | (r >> 2));
      row[2 + 3 * x] = static_cast<U8>((g << 2) | (g >> 4));
      row[3 + 3 * x] = static_cast<U8>((b << 3) | (b >> 2));
    }
  }

  std::vector<U8>& out = wr.file;
  out.clear();
  static const U8 kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  append(out, kSignature, 8);
  const size_t ihdr = open_chunk(out, "IHDR");
  put_u32(out, w);
  put_u32(out, h);
  const U8 kForm[5] = {8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, filter set 0, no interlace
  append(out, kForm, 5);
  close_chunk(out, ihdr);

  const size_t idat = open_chunk(out, "IDAT");
  const uLong bound = deflateBound(&wr.z, static_cast<uLong>(wr.raw.size()));
  if (wr.packed.size() < bound) wr.packed.resize(bound);
  wr.z.next_in = wr.raw.data();
  wr.z.avail_in = static_cast<uInt>(wr.raw.size());
  wr.z.next_out = wr.packed.data();
  wr.z.avail_out = static_cast<uInt>(wr.packed.size());
  if (deflate(&wr.z, Z_FINISH) != Z_STREAM_END) return false;
  append(out, wr.packed.data(), wr.z.total_out);
  close_chunk(out, idat);

  close_chunk(out, open_chunk(out, "IEND"));
  return true;
}

}  // namespace

BOOLEAN PNG_bWriteRgb565(const char* pcPath, const COLOR* pcolPixels, U32 u32Width, U32 u32Height, U32 u32StrideBytes) {
  if (pcPath == nullptr || pcPath[0] == '\0' || pcolPixels == nullptr || u32Width == 0 || u32Height == 0 ||
      u32StrideBytes < u32Width * sizeof(COLOR)) {
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!encode(pcolPixels, u32Width, u32Height, u32StrideBytes)) {
    log_me("screen PNG: compressing %s failed", pcPath);
    return FALSE;
  }
  const std::string tmp = std::string(pcPath) + ".part";
  FILE* fp = std::fopen(tmp.c_str(), "wb");
  if (fp == nullptr) {
    log_me("screen PNG: cannot write %s (errno %d)", tmp.c_str(), errno);
    return FALSE;
  }
  const std::vector<U8>& file = s_writer.file;
  const bool ok = std::fwrite(file.data(), 1, file.size(), fp) == file.size();
  const bool closed = std::fclose(fp) == 0;
  if (!ok || !closed || std::rename(tmp.c_str(), pcPath) != 0) {
    log_me("screen PNG: writing %s failed", pcPath);
    std::remove(tmp.c_str());
    return FALSE;
  }
  return TRUE;
}
