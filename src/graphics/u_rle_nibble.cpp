#include "graphics/u_rle_nibble.h"

namespace {

U8 read_nibble(NIBBLE_RLE_STATE* s) {
  if (s->u32BytesLeft == 0) {
    s->bTruncated = TRUE;
    return 0;
  }
  U8 v;
  if (s->bHighNibble) {
    v = static_cast<U8>(*s->pu8Data >> 4);
    s->bHighNibble = FALSE;
  } else {
    v = static_cast<U8>(*s->pu8Data & 0x0F);
    ++s->pu8Data;
    --s->u32BytesLeft;
    s->bHighNibble = TRUE;
  }
  return v;
}

U8 nibble_at(const U8* p, int i) { return static_cast<U8>((i & 1) ? (p[i >> 1] & 0x0F) : (p[i >> 1] >> 4)); }

// Writes nibbles into a byte buffer, high half first, up to a limit.
struct NibbleWriter {
  U8* out;
  int limit;  // nibbles the output may hold before the code counts as too long
  int count = 0;
  bool full = false;
  void put(int v) {
    if (count >= limit) {
      full = true;
      return;
    }
    if ((count & 1) == 0)
      out[count >> 1] = static_cast<U8>(v << 4);
    else
      out[count >> 1] = static_cast<U8>(out[count >> 1] | (v & 0x0F));
    ++count;
    if (count >= limit) full = true;
  }
};

}  // namespace

void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data, U32 u32CodeBytes) {
  pState->pu8Data = pu8Data;
  pState->u32BytesLeft = pu8Data != nullptr ? u32CodeBytes : 0;
  pState->bTruncated = pState->u32BytesLeft == 0 ? TRUE : FALSE;
  pState->u8Marker = pState->u32BytesLeft != 0 ? static_cast<U8>(pu8Data[0] >> 4) : 0;
  pState->bHighNibble = FALSE;
  pState->u8Nibble = 0;
  pState->nRepeat = 0;
}

U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState) {
  if (pState->bTruncated != FALSE) return 0;
  if (pState->nRepeat > 0) {
    --pState->nRepeat;
    return pState->u8Nibble;
  }
  const U8 n = read_nibble(pState);
  if (n != pState->u8Marker) {
    pState->u8Nibble = n;
    return n;
  }
  int count = read_nibble(pState);
  if (count >= 8) count = (count - 8) * 16 + read_nibble(pState);
  pState->nRepeat = count;
  pState->u8Nibble = count < 3 ? pState->u8Marker : read_nibble(pState);
  if (pState->bTruncated != FALSE) {
    // A code cut inside an escape delivers nothing of it.
    pState->nRepeat = 0;
    pState->u8Nibble = 0;
  }
  return pState->u8Nibble;
}

int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength) {
  if (nLength <= 0) return 1;
  const int total = 2 * nLength;
  int counts[16] = {};
  for (int i = 0; i < total; ++i) ++counts[nibble_at(pu8Long, i)];
  int m = 0;
  for (int v = 1; v < 16; ++v)
    if (counts[v] < counts[m]) m = v;

  NibbleWriter w{pu8Short, total};
  w.put(m);
  int i = 0;
  while (i < total && !w.full) {
    const int v = nibble_at(pu8Long, i);
    int n = 1;
    while (i + n < total && n < 128 && nibble_at(pu8Long, i + n) == v) ++n;
    if (n >= 4) {
      const int c = n - 1;
      w.put(m);
      if (c <= 7) {
        w.put(c);
      } else {
        w.put(8 + c / 16);
        w.put(c % 16);
      }
      w.put(v);
    } else if (v != m) {
      for (int k = 0; k < n; ++k) w.put(v);
    } else {
      w.put(m);
      w.put(n - 1);
    }
    i += n;
  }
  const int bytes = (w.count + 1) / 2;
  // Fewer nibbles can still round up to as many bytes as the input.
  if (w.full || bytes >= nLength) return -1;
  return bytes;
}

BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength) {
  NIBBLE_RLE_STATE s;
  // The code nCompress made for these nibbles is at most as long as they are.
  U_RLE_NIBBLE_vInit(&s, pu8Short, nLength > 0 ? static_cast<U32>(nLength) : 1u);
  for (int i = 0; i < 2 * nLength; ++i)
    if (U_RLE_NIBBLE_u8GetNext(&s) != nibble_at(pu8Long, i)) return FALSE;
  // Every run of the code is used up: a longer run would decode past the data.
  return (s.nRepeat == 0 && s.bTruncated == FALSE) ? TRUE : FALSE;
}

BOOLEAN U_RLE_NIBBLE_bDecompress(U8* pu8Long, const U8* pu8Short, U32 u32CodeBytes, int nLength) {
  NIBBLE_RLE_STATE s;
  U_RLE_NIBBLE_vInit(&s, pu8Short, u32CodeBytes);
  for (int i = 0; i < nLength; ++i) {
    const U8 hi = U_RLE_NIBBLE_u8GetNext(&s);
    const U8 lo = U_RLE_NIBBLE_u8GetNext(&s);
    pu8Long[i] = static_cast<U8>((hi << 4) | lo);
  }
  return s.bTruncated == FALSE ? TRUE : FALSE;
}
