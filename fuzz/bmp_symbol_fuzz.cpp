// The cards' 8-bit symbol BMPs: any bytes load to a bitmap of a usable size
// (within the heap and the file) or to an error with no pixels, never to
// reads outside the pixels; the loaded bitmap is then turned and stretched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_stretch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::install_lake_heap(1u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  FILE* f = bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb");
  if (f == nullptr) return 0;
  const int freeBefore = ClFreeMemorySize();
  BmBitmap bm;
  BmInit(&bm);
  const ClError e = BmLoadStream(&bm, f);
  std::fclose(f);
  if (e != clError_Success) {
    FUZZ_CHECK(e == clError_FileIo || e == clError_MemAlloc);
    FUZZ_CHECK(BmIsValid(&bm) == FALSE);
    FUZZ_CHECK(ClFreeMemorySize() == freeBefore);
    return 0;
  }
  FUZZ_CHECK(bm.iWidth > 0 && bm.iHeight > 0);
  FUZZ_CHECK(static_cast<std::uint64_t>(bm.iWidth) * static_cast<std::uint64_t>(bm.iHeight) <= size);
  FUZZ_CHECK(bm.palette.nColorCount >= 1 && bm.palette.nColorCount <= CL_PALETTE_SIZE);

  std::vector<unsigned char> view(24 * 16, 0);
  BmRotateCopy(&bm, bm.iWidth / 2, bm.iHeight / 2, static_cast<int>(size % 360), view.data(), 24, 16);

  unsigned char quads[1024] = {};
  PaletteCopyToRgbQuad(quads, CL_PALETTE_SIZE, &bm.palette);
  BmBitmap target;
  if (BmCreate(&target, 20, 12, nullptr) != FALSE) {
    BmClear(&target, 0);
    const unsigned char white[3] = {255, 255, 255};
    const int w = static_cast<int>(size % 40) + 1;
    TransparentStretchQVBits(&target, -3, 2, w, 9, 0, 0, bm.iWidth, bm.iHeight, bm.pData, bm.iHeight, bm.iWidth,
                             bm.palette.nColorCount, quads, TRUE, white);
    BmDestroy(&target);
  }
  BmDestroy(&bm);
  FUZZ_CHECK(ClFreeMemorySize() == freeBefore);
  return 0;
}
