/*
 * Resets and copies stored columns without ever changing which sample buffer a column points to,
 * since the history owns those buffers.
 */
#include "sonar/s_tsu.h"

#include <algorithm>
#include <cstring>

void S_TSU_vResetColumn(TSU_STORE_COLUMN* c) {
  if (c == nullptr) return;
  c->u8SampleFactor = 1;
  c->u32SamplesInStore = 0;
  c->fDepthMetres = 0.0f;
  c->bNoiseTooHighForBlend = FALSE;
  c->Location.bPositionValid = FALSE;
  c->u32TimeStamp = 0;
  c->u32PingIndex = 0;
  // Clears the whole capacity, not just the samples in use; the buffer and its length stay with
  // the column.
  if (c->au8Data != nullptr) std::memset(c->au8Data, 0, c->u32TSUDataLength);
}

void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* d, const TSU_STORE_COLUMN* s) {
  if (d == nullptr || s == nullptr || d == s) return;
  // Saved because the struct assignment below overwrites both; otherwise two columns would share
  // the source's buffer.
  U8* const keep = d->au8Data;
  const U32 capacity = d->u32TSUDataLength;
  *d = *s;
  d->au8Data = keep;
  if (keep == nullptr || s->au8Data == nullptr) return;
  // Stores of one history share one length; a smaller destination keeps
  // its own capacity and takes what fits.
  const U32 n = std::min(capacity, s->u32TSUDataLength);
  std::memcpy(keep, s->au8Data, n);
  d->u32TSUDataLength = capacity;
  // The count came from the source and may exceed this buffer: with a capacity of 100 and 120
  // samples in the source, 100 bytes are copied and the count becomes 100.
  d->u32SamplesInStore = std::min(d->u32SamplesInStore, capacity);
}
