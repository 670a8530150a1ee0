#include "runtime/u_median.h"

#include <cstring>

namespace {

// The sample at a position, positions outside the row taken as its ends.
inline U8 at(const U8* data, U32 length, S64 position) {
  if (position < 0) return data[0];
  if (position >= static_cast<S64>(length)) return data[length - 1];
  return data[position];
}

// The histogram method, also the edge rule of the fast paths on rows too
// short for them: the (L + 1) / 2-th smallest of the samples at i - L/2 to
// i + L/2. The histogram belongs to the call.
void filter_histogram(const U8* data, U8* filtered, U32 length, U32 window) {
  const S64 half = window / 2;
  const U32 rank = (window + 1) / 2;
  U32 histogram[256];
  for (U32 i = 0; i < length; ++i) {
    std::memset(histogram, 0, sizeof histogram);
    for (S64 p = static_cast<S64>(i) - half; p <= static_cast<S64>(i) + half; ++p) ++histogram[at(data, length, p)];
    U32 sum = 0;
    U32 v = 0;
    for (; v < 255; ++v) {
      sum += histogram[v];
      if (sum >= rank) break;
    }
    filtered[i] = static_cast<U8>(v);
  }
}

}  // namespace

U32 u32FastMedian3(U32 x1, U32 x2, U32 x3) {
  if (x1 > x2) {
    if (x2 > x3) return x2;
    return x1 > x3 ? x3 : x1;
  }
  if (x1 > x3) return x1;
  return x2 > x3 ? x3 : x2;
}

U32 u32FastMedian5(U32 x1, U32 x2, U32 x3, U32 x4, U32 x5) {
  auto order = [](U32& a, U32& b) {
    if (a > b) {
      const U32 t = a;
      a = b;
      b = t;
    }
  };
  // Six comparisons. The smallest of the first four has three values at
  // least as large, so it is not above the median: dropping it leaves the
  // median as the second smallest of the other four, read off two ordered
  // pairs.
  order(x1, x2);
  order(x3, x4);
  if (x1 < x3) {
    order(x2, x5);
    if (x2 < x3) return x5 < x3 ? x5 : x3;
    return x4 < x2 ? x4 : x2;
  }
  order(x4, x5);
  if (x4 < x1) return x5 < x1 ? x5 : x1;
  return x2 < x4 ? x2 : x4;
}

void U_MEDIAN_vFilterFast3(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength) {
  if (pu8Data == nullptr || pu8Filtered == nullptr || u32DataLength == 0) return;
  pu8Filtered[0] = pu8Data[0];
  if (u32DataLength == 1) return;
  for (U32 i = 1; i + 1 < u32DataLength; ++i) {
    pu8Filtered[i] = static_cast<U8>(u32FastMedian3(pu8Data[i - 1], pu8Data[i], pu8Data[i + 1]));
  }
  pu8Filtered[u32DataLength - 1] = pu8Data[u32DataLength - 1];
}

void U_MEDIAN_vFilterFast5(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength) {
  if (pu8Data == nullptr || pu8Filtered == nullptr || u32DataLength == 0) return;
  const U32 n = u32DataLength;
  if (n < 4) {
    filter_histogram(pu8Data, pu8Filtered, n, 5);
    return;
  }
  const U8* d = pu8Data;
  pu8Filtered[0] = d[0];
  pu8Filtered[1] = static_cast<U8>(u32FastMedian5(d[0], d[0], d[1], d[2], d[3]));
  for (U32 i = 2; i + 2 < n; ++i) {
    pu8Filtered[i] = static_cast<U8>(u32FastMedian5(d[i - 2], d[i - 1], d[i], d[i + 1], d[i + 2]));
  }
  pu8Filtered[n - 2] = static_cast<U8>(u32FastMedian5(d[n - 4], d[n - 3], d[n - 2], d[n - 1], d[n - 1]));
  pu8Filtered[n - 1] = d[n - 1];
}

void U_MEDIAN_vInsert7(MEDIAN7_WINDOW* pWindow, U32 u32Index, U8 u8Value) {
  if (pWindow == nullptr || pWindow->u32Count >= 7) return;
  U32 k = pWindow->u32Count;
  while (k > 0 && pWindow->au8Value[k - 1] > u8Value) {
    pWindow->au8Value[k] = pWindow->au8Value[k - 1];
    pWindow->au32Index[k] = pWindow->au32Index[k - 1];
    --k;
  }
  pWindow->au8Value[k] = u8Value;
  pWindow->au32Index[k] = u32Index;
  ++pWindow->u32Count;
}

void U_MEDIAN_vReplace7(MEDIAN7_WINDOW* pWindow, U32 u32OldIndex, U32 u32NewIndex, U8 u8Value) {
  if (pWindow == nullptr) return;
  U32 k = 0;
  while (k < pWindow->u32Count && pWindow->au32Index[k] != u32OldIndex) ++k;
  if (k == pWindow->u32Count) return;
  // Close the gap, then insert the new pair in order.
  for (; k + 1 < pWindow->u32Count; ++k) {
    pWindow->au8Value[k] = pWindow->au8Value[k + 1];
    pWindow->au32Index[k] = pWindow->au32Index[k + 1];
  }
  --pWindow->u32Count;
  U_MEDIAN_vInsert7(pWindow, u32NewIndex, u8Value);
}

void U_MEDIAN_vFilterFast7(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength) {
  if (pu8Data == nullptr || pu8Filtered == nullptr || u32DataLength == 0) return;
  const U32 n = u32DataLength;
  if (n < 7) {
    filter_histogram(pu8Data, pu8Filtered, n, 7);
    return;
  }
  MEDIAN7_WINDOW window{};
  for (int copy = 0; copy < 4; ++copy) U_MEDIAN_vInsert7(&window, 0, pu8Data[0]);
  for (U32 s = 1; s <= 3; ++s) U_MEDIAN_vInsert7(&window, s, pu8Data[s]);
  pu8Filtered[0] = window.au8Value[3];
  for (U32 i = 1; i < n; ++i) {
    // The oldest entry leaves (the copies of sample 0 carry index 0); the
    // sample three ahead comes in, a copy of the last one past the end.
    const U32 oldest = i >= 4 ? i - 4 : 0;
    const U32 incoming = i + 3;
    U_MEDIAN_vReplace7(&window, oldest, incoming, pu8Data[incoming < n ? incoming : n - 1]);
    pu8Filtered[i] = window.au8Value[3];
  }
}

void U_MEDIAN_vFilter(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength, const U32 u32FilterLength) {
  if (pu8Data == nullptr || pu8Filtered == nullptr || u32DataLength == 0) return;
  switch (u32FilterLength) {
    case 0:
    case 1:
      std::memmove(pu8Filtered, pu8Data, u32DataLength);
      return;
    case 3:
      U_MEDIAN_vFilterFast3(pu8Data, pu8Filtered, u32DataLength);
      return;
    case 5:
      U_MEDIAN_vFilterFast5(pu8Data, pu8Filtered, u32DataLength);
      return;
    case 7:
      U_MEDIAN_vFilterFast7(pu8Data, pu8Filtered, u32DataLength);
      return;
    default:
      filter_histogram(pu8Data, pu8Filtered, u32DataLength, u32FilterLength);
      return;
  }
}
