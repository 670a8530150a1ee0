// The settings files: their bytes through the store's loader and the block
// reader, with what a load promises checked on every input.
//
// Input: one byte of flags (bit n set: file n exists; files in the order
// bitmap, values, kept-apart ids, sonar block, personal block), the sizes of
// the first four files as 24-bit little-endian numbers, then the files'
// bytes one after the other; the last file takes the rest. Sizes are cut to
// what the input holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/h_nvram.h"

namespace {

constexpr size_t kFiles = 5;
constexpr size_t kHeader = 1 + 3 * (kFiles - 1);

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void put_le32(std::vector<U8>* out, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<U8>(v >> (8 * i));
}

bool bit(const NVR_LOADED_STORE& s, U32 slot) { return (s.statbits[slot / 32] >> (slot % 32)) & 1u; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const U8 flags = data[0];
  NVR_FILE_BYTES files[kFiles]{};
  size_t at = kHeader;
  for (size_t f = 0; f < kFiles; ++f) {
    size_t want = size - at;
    if (f + 1 < kFiles) {
      const U8* n = data + 1 + 3 * f;
      want = std::min<size_t>(want, n[0] | (n[1] << 8) | (n[2] << 16));
    }
    files[f] = NVR_FILE_BYTES{data + at, want, (flags >> f) & 1u ? TRUE : FALSE};
    at += want;
  }

  NVR_LOADED_STORE store;
  H_NVRAM_vLoadStore(files[0], files[1], files[2], &store);
  check(store.entries.size() == NVR_ENTRY_SLOTS);
  // Every set bit names a slot with a value its item allows.
  for (U32 slot = 0; slot < NVR_STATBIT_WORDS * 32; ++slot) {
    if (!bit(store, slot)) continue;
    check(slot < NVR_ENTRY_SLOTS);
    check(H_NVRAM_bValueAllowed(H_NVRAM_IdOfSlot(slot), store.entries[slot]) == TRUE);
  }
  for (const NVR_EXTRA_RECORD& r : store.extra) {
    check(H_NVRAM_s32Slot(r.id) < 0 && (r.id & 0x7F) == 'S');
    check(H_NVRAM_bValueAllowed(r.id, r.value) == TRUE);
  }
  char line[256];
  std::memset(line, 'x', sizeof line);
  H_NVRAM_vDescribeDamage(store.report, line, sizeof line);
  check(std::memchr(line, '\0', sizeof line) != nullptr);

  // What a save writes loads again whole and undamaged.
  std::vector<U8> statbit(NVR_STATBIT_BYTES);
  std::vector<U8> entries(NVR_ENTRIES_BYTES);
  std::vector<U8> extra(8 * store.extra.size());
  for (U32 w = 0; w < NVR_STATBIT_WORDS; ++w) put_le32(&statbit, 4 * w, store.statbits[w]);
  for (U32 s = 0; s < NVR_ENTRY_SLOTS; ++s) put_le32(&entries, 4 * s, store.entries[s]);
  for (size_t r = 0; r < store.extra.size(); ++r) {
    put_le32(&extra, 8 * r, store.extra[r].id);
    put_le32(&extra, 8 * r + 4, store.extra[r].value);
  }
  NVR_LOADED_STORE again;
  H_NVRAM_vLoadStore({statbit.data(), statbit.size(), TRUE}, {entries.data(), entries.size(), TRUE},
                     {extra.data(), extra.size(), TRUE}, &again);
  check(again.report.bDamaged == FALSE);
  check(again.statbits == store.statbits);
  for (U32 s = 0; s < NVR_ENTRY_SLOTS; ++s) check(!bit(store, s) || again.entries[s] == store.entries[s]);
  check(again.extra.size() == store.extra.size());

  // The two blocks.
  U8 sonar[sizeof(SONAR_DATA_BLOCK)];
  U8 person[sizeof(PERSONALIZATION_DATA_BLOCK)];
  const bool sonar_ok = H_NVRAM_bBlockFromBytes(files[3], sonar, sizeof sonar) == TRUE;
  check(sonar_ok == (files[3].bPresent && files[3].size >= sizeof sonar));
  const bool person_ok = H_NVRAM_bBlockFromBytes(files[4], person, sizeof person) == TRUE;
  check(person_ok == (files[4].bPresent && files[4].size >= sizeof person));
  return 0;
}
