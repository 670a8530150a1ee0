#include "board/png_write.h"

#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/l_utils.h"

namespace {

// libpng reports errors by longjmp; everything that needs cleaning up lives
// in the caller, outside the jump.
bool write_rows(FILE* fp, const COLOR* pcolPixels, U32 w, U32 h, U32 stride, std::vector<U8>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, fp);
  // Screens are written often (every change while asked): favour speed. The
  // one cheap row filter instead of libpng's trial of all five per row, and
  // zlib's run-length strategy, which suits a screen of flat colour runs.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const U8* base = reinterpret_cast<const U8*>(pcolPixels);
  for (U32 y = 0; y < h; ++y) {
    const COLOR* src = reinterpret_cast<const COLOR*>(base + static_cast<size_t>(y) * stride);
    for (U32 x = 0; x < w; ++x) {
      const U32 c = src[x];
      const U32 r = (c >> 11) & 0x1F;
      const U32 g = (c >> 5) & 0x3F;
      const U32 b = c & 0x1F;
      row[3 * x + 0] = static_cast<U8>((r << 3) | (r >> 2));
      row[3 * x + 1] = static_cast<U8>((g << 2) | (g >> 4));
      row[3 * x + 2] = static_cast<U8>((b << 3) | (b >> 2));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

BOOLEAN PNG_bWriteRgb565(const char* pcPath, const COLOR* pcolPixels, U32 u32Width, U32 u32Height, U32 u32StrideBytes) {
  if (pcPath == nullptr || pcPath[0] == '\0' || pcolPixels == nullptr || u32Width == 0 || u32Height == 0 ||
      u32StrideBytes < u32Width * sizeof(COLOR)) {
    return FALSE;
  }
  // A name of this write's own beside the target: two writers of one file
  // (two threads, or two programs writing the same picture) each write
  // theirs whole, and the last rename wins.
  static std::atomic<U32> s_u32Writes{0};
  const std::string tmp = std::string(pcPath) + ".part." + std::to_string(getpid()) + "." + std::to_string(++s_u32Writes);
  FILE* fp = std::fopen(tmp.c_str(), "wbx");
  if (fp == nullptr) {
    log_me("screen PNG: cannot write %s (errno %d)", tmp.c_str(), errno);
    return FALSE;
  }
  std::vector<U8> row(static_cast<size_t>(u32Width) * 3);
  const bool ok = write_rows(fp, pcolPixels, u32Width, u32Height, u32StrideBytes, row);
  const bool closed = std::fclose(fp) == 0;
  if (!ok || !closed || std::rename(tmp.c_str(), pcPath) != 0) {
    log_me("screen PNG: writing %s failed", pcPath);
    std::remove(tmp.c_str());
    return FALSE;
  }
  return TRUE;
}
