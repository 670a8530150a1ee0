// Loading the settings files: bytes in, the store and what was damaged out.
// No files, threads or clock here; h_nvram.cpp reads the files and logs.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/h_nvram.h"
#include "runtime/language.h"
#include "runtime/model.h"

namespace {

// Slot s has its bit on bitmap page s / 32,768 and its value on values page s / 1,024, so one
// damaged bitmap page covers 32 values pages.
constexpr U32 kBitsPerPage = NVR_PAGE_BYTES * 8;   // slots of one bitmap page
constexpr U32 kSlotsPerPage = NVR_PAGE_BYTES / 4;  // slots of one values page
constexpr U32 kStatbitPages = (NVR_STATBIT_BYTES + NVR_PAGE_BYTES - 1) / NVR_PAGE_BYTES;
constexpr U32 kEntriesPages = (NVR_ENTRIES_BYTES + NVR_PAGE_BYTES - 1) / NVR_PAGE_BYTES;
static_assert(kStatbitPages == 2 && kEntriesPages == 46);

// Items whose stored value has known bounds.
struct ItemLimit {
  FOURCHARID id;
  U32 u32Min;
  U32 u32Max;
};
constexpr ItemLimit kLimits[] = {
    {FOURCC("SLNG"), 0, LANGUAGE_COUNT - 1},
    {FOURCC("SMDL"), 1, NEXT_MODEL - 1},
};

// Built from single bytes, so neither the host's byte order nor the alignment of p matters: 01 02
// 00 00 gives 513. The casts come first because a byte of 0x80 or more shifted by 24 would not fit
// a signed int.
U32 get_le32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

// An 'S' id that has a slot is refused here, so no item can be held both in a slot and as an extra
// record.
bool is_extra_id(FOURCHARID id) { return (id & 0x7F) == 'S' && H_NVRAM_s32Slot(id) < 0; }

// More than the floor and more than a quarter of what was looked at.
bool garbage(U32 odd, U32 looked_at) { return odd > NVR_GARBAGE_FLOOR && 4 * odd > looked_at; }

// A view of the caller's array, not a copy: clear changes the store being loaded. Slot 70 is bit 6
// of word 2. Slots are not range-checked.
class Bits {
 public:
  explicit Bits(std::array<U32, NVR_STATBIT_WORDS>* words) : words_(*words) {}
  bool test(U32 slot) const { return (words_[slot / 32] >> (slot % 32)) & 1u; }
  void clear(U32 slot) { words_[slot / 32] &= ~(1u << (slot % 32)); }

 private:
  std::array<U32, NVR_STATBIT_WORDS>& words_;
};

// Keeps the acceptable records in file order. It must run before the slot files are judged,
// because it takes a non-empty r.dropped to mean that one of its own records was dropped.
void load_extra(const NVR_FILE_BYTES& file, NVR_LOADED_STORE* out) {
  NVR_LOAD_REPORT& r = out->report;
  r.extraBytes = file.bPresent ? file.size : 0;
  if (!file.bPresent || file.size == 0) return;
  // Only whole records are read: 20 bytes give two records, and the 4 left over set bExtraBadSize
  // below. The cap also bounds the duplicate search, which compares each record with those kept so
  // far.
  const size_t records = std::min<size_t>(file.size / 8, NVR_EXTRA_MAX);
  for (size_t i = 0; i < records; ++i) {
    const NVR_EXTRA_RECORD rec{get_le32(file.pData + 8 * i), get_le32(file.pData + 8 * i + 4)};
    bool duplicate = false;
    // The first kept record of an id wins; a later one counts as refused.
    for (const NVR_EXTRA_RECORD& e : out->extra) duplicate = duplicate || e.id == rec.id;
    if (!is_extra_id(rec.id) || duplicate) {
      ++r.u32ExtraRefused;
      continue;
    }
    if (!H_NVRAM_bValueAllowed(rec.id, rec.value)) {
      r.dropped.push_back(rec.id);
      continue;
    }
    out->extra.push_back(rec);
  }
  r.bExtraBadSize = (file.size % 8 != 0 || file.size / 8 > NVR_EXTRA_MAX) ? TRUE : FALSE;
  if (r.bExtraBadSize || r.u32ExtraRefused != 0 || !r.dropped.empty()) r.bRewriteExtra = TRUE;
}

// Appends printf-style text while room is left.
class Line {
 public:
  Line(char* text, size_t size) : text_(text), size_(size) {
    if (size_ > 0) text_[0] = '\0';
  }
  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (used_ + 1 >= size_) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text_ + used_, size_ - used_, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have needed, so a cut text must not move
    // used_ past the terminator: with size 10, 4 used and n = 20, used_ becomes 9 and room() 0.
    if (n > 0) used_ = std::min(size_ - 1, used_ + static_cast<size_t>(n));
  }
  size_t room() const { return used_ + 1 < size_ ? size_ - used_ - 1 : 0; }

 private:
  char* text_;
  size_t size_;
  size_t used_ = 0;
};

// The ids of a list, as many as leave room for the count of the rest and
// `reserve` characters after it.
void add_ids(Line* line, const std::vector<FOURCHARID>& ids, size_t reserve) {
  constexpr size_t kRest = sizeof " and 4294967295 more";
  size_t shown = 0;
  // 5 is a separator and four characters. The first separator is one longer, which the terminator
  // counted in kRest makes up for: with no reserve the first id needs 26 free, takes 6 and leaves
  // the 20 that the longest rest count fills.
  for (; shown < ids.size() && line->room() >= 5 + kRest + reserve; ++shown) {
    line->add("%s%s", shown == 0 ? ": " : " ", FOURCHARID_Name(ids[shown]).text);
  }
  if (shown < ids.size()) line->add(" and %zu more", ids.size() - shown);
}

}  // namespace

BOOLEAN H_NVRAM_bValueAllowed(FOURCHARID id, U32 value) {
  for (const ItemLimit& l : kLimits) {
    if (l.id == id) return (value >= l.u32Min && value <= l.u32Max) ? TRUE : FALSE;
  }
  return TRUE;
}

// Works in a fixed order: extra records, bitmap, values, then both slot by slot. The bitmap has to
// be judged first, since a values page is judged by its unmarked slots alone.
void H_NVRAM_vLoadStore(const NVR_FILE_BYTES& statbit, const NVR_FILE_BYTES& entries, const NVR_FILE_BYTES& extra,
                        NVR_LOADED_STORE* out) {
  *out = NVR_LOADED_STORE{};
  out->entries.assign(NVR_ENTRY_SLOTS, 0);
  NVR_LOAD_REPORT& r = out->report;
  // A present file without data counts as 0 bytes long. For the bitmap that is damage, not a
  // virgin store.
  const size_t statbit_size = statbit.bPresent && statbit.pData != nullptr ? statbit.size : 0;
  const size_t entries_size = entries.bPresent && entries.pData != nullptr ? entries.size : 0;
  r.statbitBytes = statbit_size;
  r.entriesBytes = entries_size;
  load_extra(extra, out);

  // A missing bitmap: a virgin store. The values file is not read; the next
  // save writes it whole with the first bit.
  if (!statbit.bPresent) {
    r.bRewriteEntries = TRUE;
    r.bDamaged = (r.bRewriteExtra || r.u32ExtraRefused != 0) ? TRUE : FALSE;
    return;
  }

  // The bitmap, byte by byte: bits of the bytes the file holds are known.
  const size_t statbit_bytes = std::min<size_t>(statbit_size, NVR_STATBIT_BYTES);
  for (size_t b = 0; b < statbit_bytes; ++b) {
    // Byte 5 lands in bits 8 to 15 of word 1, which are slots 40 to 47.
    out->statbits[b / 4] |= static_cast<U32>(statbit.pData[b]) << (8 * (b % 4));
  }
  r.bStatbitBadSize = statbit_size != NVR_STATBIT_BYTES ? TRUE : FALSE;
  Bits bits(&out->statbits);
  const U32 known_bits = static_cast<U32>(std::min<size_t>(statbit_bytes * 8, NVR_ENTRY_SLOTS));
  std::array<bool, kStatbitPages> statbit_garbage{};
  for (U32 p = 0; p < kStatbitPages; ++p) {
    const U32 begin = p * kBitsPerPage;
    const U32 end = std::min(begin + kBitsPerPage, known_bits);
    if (begin >= end) continue;
    U32 set = 0;
    for (U32 s = begin; s < end; ++s) set += bits.test(s) ? 1 : 0;
    // On the full first page 8,192 set bits pass and 8,193 are garbage. In a 200-bit piece the
    // floor decides: 64 pass, 65 do not.
    statbit_garbage[p] = garbage(set, end - begin);
    r.u32StatbitGarbagePages += statbit_garbage[p] ? 1 : 0;
  }
  // Bits of a garbage page stay set until the last loop clears them, so a set bit counts only
  // together with this check.
  auto bit_known = [&](U32 s) { return s < known_bits && !statbit_garbage[s / kBitsPerPage]; };
  // Bits past the last slot mean nothing.
  const U32 tail_bits = NVR_ENTRY_SLOTS % 32;
  const U32 tail_mask = ~((1u << tail_bits) - 1u);
  // Noted before the mask removes them. Such stray bits alone get the bitmap rewritten but do not
  // count as damage.
  bool cleared_bits = (out->statbits[NVR_STATBIT_WORDS - 1] & tail_mask) != 0;
  out->statbits[NVR_STATBIT_WORDS - 1] &= ~tail_mask;

  // The values, slot by slot: slots the file holds whole are known.
  const U32 known_slots = static_cast<U32>(std::min<size_t>(entries_size / 4, NVR_ENTRY_SLOTS));
  for (U32 s = 0; s < known_slots; ++s) out->entries[s] = get_le32(entries.pData + 4 * s);
  r.bEntriesBadSize = (entries.bPresent && entries_size != NVR_ENTRIES_BYTES) ? TRUE : FALSE;
  std::array<bool, kEntriesPages> entries_garbage{};
  for (U32 p = 0; p < kEntriesPages; ++p) {
    const U32 begin = p * kSlotsPerPage;
    const U32 end = std::min(begin + kSlotsPerPage, known_slots);
    if (begin >= end) continue;
    U32 unmarked = 0;
    U32 odd = 0;
    for (U32 s = begin; s < end; ++s) {
      // Marked slots may hold any value and say nothing about the page. Slots of unknown validity
      // count as unmarked.
      if (bit_known(s) && bits.test(s)) continue;
      ++unmarked;
      odd += out->entries[s] != 0 ? 1 : 0;
    }
    // With 24 of 1,024 slots marked, 250 non-zero values among the other 1,000 pass and 251
    // condemn the page, marked slots included.
    entries_garbage[p] = garbage(odd, unmarked);
    if (entries_garbage[p]) {
      ++r.u32EntriesGarbagePages;
      std::fill(out->entries.begin() + begin, out->entries.begin() + end, 0u);
    }
  }

  bool dropped_value = false;
  for (U32 s = 0; s < NVR_ENTRY_SLOTS; ++s) {
    const bool value_known = s < known_slots && !entries_garbage[s / kSlotsPerPage];
    if (!bit_known(s)) {
      // Validity unknown: not loaded; a value there was most likely stored.
      if (bits.test(s)) {
        bits.clear(s);
        cleared_bits = true;
      }
      if (value_known && out->entries[s] != 0) r.lost.push_back(H_NVRAM_IdOfSlot(s));
      continue;
    }
    // A known clear bit means no setting, so a non-zero value here is not reported.
    if (!bits.test(s)) continue;
    const FOURCHARID id = H_NVRAM_IdOfSlot(s);
    if (!value_known) {
      r.lost.push_back(id);
      bits.clear(s);
      cleared_bits = true;
    } else if (!H_NVRAM_bValueAllowed(id, out->entries[s])) {
      r.dropped.push_back(id);
      bits.clear(s);
      // Zeroed because unmarked slots hold 0 in the file; dropped_value gets the values file
      // rewritten to match.
      out->entries[s] = 0;
      cleared_bits = true;
      dropped_value = true;
    }
  }
  // Without a values file, only known set bits can have filled the list, so a missing file that no
  // bit refers to is rewritten but is not damage.
  r.bEntriesMissing = (!entries.bPresent && !r.lost.empty()) ? TRUE : FALSE;
  r.bRewriteStatbit = (r.bStatbitBadSize || r.u32StatbitGarbagePages != 0 || cleared_bits) ? TRUE : FALSE;
  r.bRewriteEntries =
      (!entries.bPresent || r.bEntriesBadSize || r.u32EntriesGarbagePages != 0 || dropped_value) ? TRUE : FALSE;
  r.bDamaged = (r.bStatbitBadSize || r.bEntriesBadSize || r.bEntriesMissing || r.u32StatbitGarbagePages != 0 ||
                r.u32EntriesGarbagePages != 0 || r.u32ExtraRefused != 0 || r.bExtraBadSize || !r.lost.empty() ||
                !r.dropped.empty())
                   ? TRUE
                   : FALSE;
}

void H_NVRAM_vDescribeDamage(const NVR_LOAD_REPORT& r, char* text, size_t size) {
  if (text == nullptr || size == 0) return;
  Line line(text, size);
  line.add("NVRAM:");
  const char* sep = " ";
  if (r.bStatbitBadSize || r.u32StatbitGarbagePages != 0) {
    line.add("%snvr_statbit.dat damaged (%zu bytes of %u", sep, r.statbitBytes, NVR_STATBIT_BYTES);
    if (r.u32StatbitGarbagePages != 0) {
      line.add(", %u of %u pages not a bitmap", r.u32StatbitGarbagePages, kStatbitPages);
    }
    line.add(")");
    sep = ", ";
  }
  if (r.bEntriesMissing) {
    line.add("%snvr_entries.dat missing", sep);
    sep = ", ";
  } else if (r.bEntriesBadSize || r.u32EntriesGarbagePages != 0) {
    line.add("%snvr_entries.dat damaged (%zu bytes of %u", sep, r.entriesBytes, NVR_ENTRIES_BYTES);
    if (r.u32EntriesGarbagePages != 0) {
      line.add(", %u of %u pages garbage", r.u32EntriesGarbagePages, kEntriesPages);
    }
    line.add(")");
    sep = ", ";
  }
  if (r.bExtraBadSize || r.u32ExtraRefused != 0) {
    line.add("%snvr_extra.dat damaged (%zu bytes, %u records refused)", sep, r.extraBytes, r.u32ExtraRefused);
    sep = ", ";
  }
  // The separator is still a space when no file was named, as when intact files held only a
  // disallowed value.
  if (sep[0] == ' ') line.add(" settings store");
  line.add(": %zu stored values lost", r.lost.size());
  // The 72 characters keep room for the dropped clause, which takes 45 with a one-digit count, and
  // for a few of its ids.
  add_ids(&line, r.lost, r.dropped.empty() ? 0 : 72);
  if (!r.dropped.empty()) {
    line.add("; %zu values outside their item's range dropped", r.dropped.size());
    add_ids(&line, r.dropped, 0);
  }
}

// On FALSE, `out` may already hold the start of a short file; the bytes after it are left as they
// were.
BOOLEAN H_NVRAM_bBlockFromBytes(const NVR_FILE_BYTES& file, U8* out, U32 size) {
  if (out == nullptr || !file.bPresent || file.pData == nullptr || file.size == 0) return FALSE;
  std::memcpy(out, file.pData, std::min<size_t>(file.size, size));
  return file.size >= size ? TRUE : FALSE;
}
