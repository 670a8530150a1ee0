/*
 * Packs runs of equal bytes behind a marker byte and unpacks them again. The compressor scans the
 * input twice, first to pick the marker and then to emit items; the decoder learns the marker from
 * the stream's first byte and needs no other state.
 */
#include "runtime/u_rle.h"

#include <cstring>

namespace {

unsigned char rarest_byte(const unsigned char* in, unsigned int insize) {
  unsigned int counts[256] = {};
  for (unsigned int i = 0; i < insize; ++i) ++counts[in[i]];
  unsigned int best = 0;
  for (unsigned int v = 1; v < 256; ++v) {
    // The strict comparison keeps the lowest value on a tie; a value absent from the input wins
    // with count 0, and then no literal needs escaping.
    if (counts[v] < counts[best]) best = v;
  }
  return static_cast<unsigned char>(best);
}

}  // namespace

int U_RLE_Compress(const unsigned char* in, unsigned char* out, unsigned int insize) {
  if (in == nullptr || out == nullptr || insize == 0) return 0;
  const unsigned char marker = rarest_byte(in, insize);
  unsigned int o = 0;
  out[o++] = marker;
  unsigned int i = 0;
  while (i < insize) {
    const unsigned char symbol = in[i];
    unsigned int run = 1;
    while (i + run < insize && run < U_RLE_MAX_RUN && in[i + run] == symbol) ++run;
    i += run;
    // A run item costs three bytes, so up to three ordinary bytes go out as they are.
    if (run <= 3) {
      if (symbol == marker) {
        out[o++] = marker;
        out[o++] = static_cast<unsigned char>(run - 1);
      } else {
        for (unsigned int k = 0; k < run; ++k) out[o++] = symbol;
      }
      continue;
    }
    const unsigned int n = run - 1;
    out[o++] = marker;
    if (n <= 127) {
      out[o++] = static_cast<unsigned char>(n);
    } else {
      // A run of 300 has n = 299 = 0x12B and is stored as 0x81, 0x2B; the decoder computes 1 * 256
      // + 43 and adds 1.
      out[o++] = static_cast<unsigned char>(0x80 | (n >> 8));
      out[o++] = static_cast<unsigned char>(n & 0xFF);
    }
    out[o++] = symbol;
  }
  return static_cast<int>(o);
}

int U_RLE_Uncompress(const unsigned char* in, unsigned char* out, unsigned int insize, unsigned int outsize) {
  if (insize == 0) return 0;
  if (in == nullptr || (out == nullptr && outsize != 0)) return -1;
  const unsigned char marker = in[0];
  unsigned int i = 1;
  unsigned int o = 0;
  while (i < insize) {
    const unsigned char byte = in[i++];
    if (byte != marker) {
      if (o >= outsize) return -1;
      out[o++] = byte;
      continue;
    }
    if (i >= insize) return -1;  // cut after the marker
    unsigned int n = in[i++];
    unsigned char symbol = marker;
    if (n > 2) {
      if ((n & 0x80) != 0) {
        if (i >= insize) return -1;
        n = (n & 0x7F) * 256 + in[i++];
      }
      if (i >= insize) return -1;  // cut before the symbol
      symbol = in[i++];
    }
    const unsigned int count = n + 1;
    // Since o never exceeds outsize, the subtraction cannot wrap, whereas o + count might.
    if (count > outsize - o) {
      if (outsize > o) std::memset(out + o, symbol, outsize - o);
      return -1;
    }
    std::memset(out + o, symbol, count);
    o += count;
  }
  return static_cast<int>(o);
}
