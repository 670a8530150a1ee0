// The two decoders of a tile record: LZO1X (liblzo2) and the byte
// run-length code under it.
#include <lzo/lzo1x.h>

#include "lakechart/cl_heap.h"
#include "lakechart/cl_tiles.h"

int InitLZO() {
  // The static runs lzo_init once and keeps its result for later calls.
  static const bool ok = lzo_init() == LZO_E_OK;
  return ok ? 1 : 0;
}

// A positive count copies that many bytes, a negative one repeats the next byte, and zero skips
// two bytes. The input 03 41 42 43 FE 00 gives 41 42 43 00 00 and returns 5. Any run that would
// pass either buffer returns 0, though dst may already be partly written.
int DeCompressByteArray(const unsigned char* src, int srcLen, unsigned char* dst, int dstSize) {
  if (src == nullptr || dst == nullptr || srcLen <= 0 || dstSize <= 0) return 0;
  int in = 0;
  int out = 0;
  while (in < srcLen) {
    const int c = static_cast<signed char>(src[in]);
    if (c > 0) {
      // A literal run reaching past the input would copy bytes that are not there.
      if (c > srcLen - in - 1 || c > dstSize - out) return 0;
      for (int k = 0; k < c; ++k) dst[out + k] = src[in + 1 + k];
      out += c;
      in += c + 1;
    } else if (c < 0) {
      if (in + 1 >= srcLen || -c > dstSize - out) return 0;
      const unsigned char v = src[in + 1];
      for (int k = 0; k < -c; ++k) dst[out + k] = v;
      out += -c;
      in += 2;
    } else {
      in += 2;
    }
  }
  return out;
}

int DecompressBinaryRecord(unsigned char* dst, int dstSize, const unsigned char* src, int srcLen) {
  if (dst == nullptr || src == nullptr || dstSize <= 0 || srcLen <= 0 || InitLZO() == 0) return 0;
  // Capacity on the way in, decoded length on the way out.
  lzo_uint outLen = static_cast<lzo_uint>(dstSize);
  const int rc = lzo1x_decompress_safe(src, static_cast<lzo_uint>(srcLen), dst, &outLen, nullptr);
  if (rc != LZO_E_OK || outLen == 0 || outLen > static_cast<lzo_uint>(dstSize)) return 0;
  return static_cast<int>(outLen);
}

int DecompressTileLength(unsigned char* dst, int dstSize, const unsigned char* src, int srcLen) {
  if (dst == nullptr || src == nullptr || dstSize <= 0) return 0;
  // Holds the LZO output, which is still run-length coded. It has dstSize bytes, so that middle
  // stage must fit as well or the record fails with 0.
  auto* work = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(dstSize)));
  if (work == nullptr) return 0;
  int written = 0;
  const int packed = DecompressBinaryRecord(work, dstSize, src, srcLen);
  if (packed > 0) written = DeCompressByteArray(work, packed, dst, dstSize);
  cl_free(work);
  return written;
}

int DecompressTile(unsigned char* dst, int dstSize, const unsigned char* src, int srcLen) {
  return DecompressTileLength(dst, dstSize, src, srcLen) > 0 ? 1 : 0;
}
