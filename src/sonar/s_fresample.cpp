#include "sonar/s_fresample.h"

#include <algorithm>
#include <cstring>

namespace {

// Sum of a span. The sum and the count are 32-bit: a span may be far wider
// than 255 samples (89,000 samples shrunk to a few hundred rows), where an
// 8-bit count would wrap to 0 and a 16-bit sum would overflow.
U32 span_sum(const U8* p, U32 n) {
  U32 sum = 0;
  U32 i = 0;
  // Eight at a time; the compiler turns this into vector adds.
  for (; i + 8 <= n; i += 8) {
    sum += static_cast<U32>(p[i]) + p[i + 1] + p[i + 2] + p[i + 3] + p[i + 4] + p[i + 5] + p[i + 6] + p[i + 7];
  }
  for (; i < n; ++i) sum += p[i];
  return sum;
}

void stretch(const U8* in, U32 L, U32 E, U8* out, U32 M) {
  // The last real sample stands in for every neighbour at or past the end
  // of the real data.
  const U8 last = in[E - 1];
  const auto at = [&](U32 i) -> U32 { return i < E ? in[i] : last; };
  out[0] = in[0];
  U32 k = 1;
  if (L > 0 && M > 1) {
    const U32 step = static_cast<U32>((static_cast<U64>(L) << 15) / M);
    U32 f = step;
    for (;; ++k) {
      const U32 i = f >> 15;
      const U32 r = f & 0x7FFF;
      out[k] = static_cast<U8>(((32768u - r) * at(i) + r * at(i + 1)) >> 15);
      if (i >= L || k + 1 >= M || i >= E) {
        ++k;
        break;
      }
      f += step;
    }
  }
  if (k < M) {
    out[k++] = L < E ? in[L - 1] : last;
    std::memset(out + k, 0, M - k);
  }
}

void shrink(const U8* in, U32 L, U32 E, U8* out, U32 M) {
  const U32 step = static_cast<U32>((static_cast<U64>(L) << 15) / M);
  U64 f = step;
  U32 lower = 0;
  U32 k = 0;
  for (;; f += step) {
    const U32 upper = static_cast<U32>(std::min<U64>(f >> 15, E - 1));
    const U32 count = upper - lower + 1;
    out[k++] = static_cast<U8>(span_sum(in + lower, count) / count);
    lower = upper + 1;
    if (lower >= L || k >= M || lower >= E) break;
  }
  if (k < M) std::memset(out + k, 0, M - k);
}

}  // namespace

void S_FRESAMPLE_vFastResample(const U8* in, U32 L, U32 E, U8* out, U32 M) {
  if (out == nullptr || M == 0) return;
  if (in == nullptr || E == 0 || L == 0) {
    std::memset(out, 0, M);
    return;
  }
  if (L == M) {
    const U32 n = std::min(M, E);
    std::memcpy(out, in, n);
    std::memset(out + n, 0, M - n);
    return;
  }
  if (L < M) {
    stretch(in, L, E, out, M);
  } else {
    shrink(in, L, E, out, M);
  }
}

U8 S_FRESAMPLE_u8FindMax(const U8* first, const U8* last) {
  if (first == nullptr || last == nullptr || last < first) return 0;
  return *std::max_element(first, last + 1);
}

U8 S_FRESAMPLE_u8FindAvg(const U8* first, const U8* last) {
  if (first == nullptr || last == nullptr || last < first) return 0;
  const U32 n = static_cast<U32>(last - first) + 1;
  return static_cast<U8>(span_sum(first, n) / n);
}
