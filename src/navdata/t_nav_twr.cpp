// The store's tables and the saved tracks (navdata/t_nav_twr.h).
#include "navdata/t_nav_twr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "navdata/nv_math.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"

namespace {

// Guarded by RES_NAV_DATA.
WAYPOINT s_Waypoint[NAV_WAYPOINT_SLOTS];
ROUTE s_Route[NAV_ROUTES];
// A zero u16Count marks a slot as free. The add, list, count and scan functions go by that field,
// so a header stored with a zero count still reads as free.
TRACK_HEADER s_TrackHeader[NAV_TRACKS];

// Four characters and a zero byte each. Track n uses entry n / 8, so track 19 is in SNS3.
constexpr char kStyleItems[8][5] = {"SNS1", "SNS2", "SNS3", "SNS4", "SNS5", "SNS6", "SNS7", "SNS8"};
constexpr char kColorItems[8][5] = {"SNC1", "SNC2", "SNC3", "SNC4", "SNC5", "SNC6", "SNC7", "SNC8"};
// Eight items of eight nibbles. This is the limit of the style and colour functions, and it is
// wider than the track table.
constexpr U32 kNibbleIndexes = 64;

bool fetch(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) != FALSE;
}

// The bit inside the item is nIndex % 32, so track 35 is bit 3 of the second item.
FOURCHARID visibility_item(U32 nIndex) {
  return nIndex < 32 ? NAV_ITEM_TRACK_VISIBLE_0_31 : NAV_ITEM_TRACK_VISIBLE_32_49;
}

// The id must already be the item for nIndex; only the nibble is chosen here, so index 10 gives a
// shift of 8. The missing value is returned whole and can therefore lie above 15, which no stored
// nibble can.
U32 get_nibble(FOURCHARID id, U32 nIndex, U32 missing) {
  U32 word = 0;
  if (!fetch(id, &word)) return missing;
  return (word >> (4 * (nIndex % 8))) & 0xFu;
}

// Read, change one nibble, write back. Index 10 with value 5 turns 0x11111111 into 0x11111511.
void set_nibble(FOURCHARID id, U32 nIndex, U32 value) {
  U32 word = 0;
  if (!fetch(id, &word)) word = 0;
  const U32 shift = 4 * (nIndex % 8);
  word = (word & ~(0xFu << shift)) | ((value & 0xFu) << shift);
  H_DATABASE_bUpdateValueU32(id, word, P_NORMAL);
}

// Copies up to 20 bytes of a name (wide-aware) and zeroes the field's last byte.
void copy_name(char* field, const char* name) {
  U_WSTRING_vw_strncpy(field, name, NAV_TRACK_NAME_BYTES, FALSE);
  field[NAV_TRACK_NAME_BYTES - 1] = 0;
}

// A name field with two zero bytes after it, so no text routine reads beyond.
struct BoundedName {
  char text[NAV_TRACK_NAME_BYTES + 2] = {};
  explicit BoundedName(const char* field) { std::memcpy(text, field, NAV_TRACK_NAME_BYTES); }
};

}  // namespace

WAYPOINT* T_NAV_pWaypointTable() { return s_Waypoint; }
ROUTE* T_NAV_pRouteTable() { return s_Route; }
TRACK_HEADER* T_NAV_pTrackHeaderTable() { return s_TrackHeader; }

// The modulo keeps the table access in bounds for any index, but index 64 comes back to SNS1, so
// the range check belongs to the callers.
FOURCHARID T_NAV_idTrackStyleItem(U32 nIndex) { return FOURCC(kStyleItems[(nIndex / 8) % 8]); }
FOURCHARID T_NAV_idTrackColorItem(U32 nIndex) { return FOURCC(kColorItems[(nIndex / 8) % 8]); }

namespace {

// Kanji, hiragana, katakana and hangul syllables: what a wide name may
// start with beyond the wide-text test's own first units.
bool script_unit(U16 u) {
  return (u >= 0x3041 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7A3);
}

// Any unit of a wide name after its first.
bool name_unit(U16 u) {
  return script_unit(u) || (u >= 0x0020 && u <= 0x007E) || (u >= 0x3000 && u <= 0x3002) ||
         (u >= 0xFF01 && u <= 0xFF5E);
}

}  // namespace

// The library's wide-text test goes first; only a name it does not recognise is read unit by unit.
BOOLEAN T_NAV_bIsWideNameField(const char* pField, U32 u32FieldBytes) {
  if (pField == nullptr || u32FieldBytes < 2 || u32FieldBytes > 64) return FALSE;
  // The wide-text test reads up to four bytes: a copy with room after it.
  char source[68] = {};
  std::memcpy(source, pField, u32FieldBytes);
  if (U_WSTRING_bIsWideText(source) != FALSE) return TRUE;
  // Units are big-endian: the bytes 4E 6F read as 0x4E6F, which is also what the narrow letters
  // "No" give.
  const auto unit_at = [&](U32 i) {
    return static_cast<U16>((static_cast<U8>(source[i]) << 8) | static_cast<U8>(source[i + 1]));
  };
  if (!script_unit(unit_at(0))) return FALSE;
  for (U32 i = 0; i + 1 < u32FieldBytes; i += 2) {
    const U16 u = unit_at(i);
    // Reached only after at least one accepted unit, because the first unit has already passed
    // script_unit.
    if (u == 0) return TRUE;
    if (!name_unit(u)) return FALSE;
    // A narrow text of odd length ends in a unit of an ASCII byte and its
    // zero byte: read so, not as an ideograph (hangul keeps its units).
    const bool last = i + 3 >= u32FieldBytes || unit_at(i + 2) == 0;
    // "North" reads as 0x4E6F, 0x7274, 0x6800. All three lie in the ideograph range, but the last
    // is "h" and its zero byte, so the name is reported as narrow.
    if (last && (u & 0xFFu) == 0 && (u >> 8) >= 0x20 && (u >> 8) <= 0x7E) return FALSE;
  }
  return TRUE;
}

// Does nothing in a narrow language or on text that is already wide, so the getters can call it on
// each read.
void T_NAV_vWidenNameField(char* pField, U32 u32FieldBytes) {
  if (pField == nullptr || u32FieldBytes < 2 || u32FieldBytes > 64 || !U_WSTRING_bIsUnicodeLanguage()) return;
  char source[66] = {};
  std::memcpy(source, pField, u32FieldBytes);
  // Without this test a second call would widen the wide text again and destroy the name.
  if (T_NAV_bIsWideNameField(source, u32FieldBytes) != FALSE) return;
  char wide[66] = {};
  // Leaves room for the zero unit inside the field.
  U_WSTRING_vAscii2Unicode(wide, source, u32FieldBytes - 2, FALSE);
  // The whole field is replaced; the zeros of the buffer end the text and clear whatever followed
  // the old name.
  std::memcpy(pField, wide, u32FieldBytes);
}

// The widened name is written into the table, so this read changes shared data, though not the
// flash file. Hold RES_NAV_DATA during the call and while using the pointer.
TRACK_HEADER* T_NAV_pGetTrackHeader(U32 nIndex) {
  if (nIndex >= NAV_TRACKS) return nullptr;
  T_NAV_vWidenNameField(s_TrackHeader[nIndex].sName, NAV_TRACK_NAME_BYTES);
  return &s_TrackHeader[nIndex];
}

// Each output may be null. A free slot is not refused: its header is copied as it stands. An index
// out of range leaves the outputs untouched.
void T_NAV_vCopyTrackInfo(U32 nIndex, char* sName, U32 nLimit, U16* pu16Count, U32* pu32DateTime) {
  if (nIndex >= NAV_TRACKS) return;
  MutexGuard lock(RES_NAV_DATA);
  TRACK_HEADER& h = s_TrackHeader[nIndex];
  T_NAV_vWidenNameField(h.sName, NAV_TRACK_NAME_BYTES);
  if (sName != nullptr && nLimit != 0) {
    const BoundedName name(h.sName);
    U_WSTRING_vw_strncpy(sName, name.text, nLimit, FALSE);
    sName[nLimit - 1] = 0;
  }
  if (pu16Count != nullptr) *pu16Count = h.u16Count;
  if (pu32DateTime != nullptr) *pu32DateTime = h.u32DateTime;
}

// The date and name are written into the caller's track first, because the table copy and the file
// are both made from it. A null track also gives 0xFFFF.
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* sName, BOOLEAN bOverridePointOfSale) {
  if (pTrack == nullptr) return 0xFFFF;
  MutexGuard lock(RES_NAV_DATA);
  U16 slot = 0;
  while (slot < NAV_TRACKS && s_TrackHeader[slot].u16Count != 0) ++slot;
  if (slot == NAV_TRACKS) return 0xFFFF;
  pTrack->header.u32DateTime = u32DateTime;
  if (sName != nullptr) {
    copy_name(pTrack->header.sName, sName);
  } else {
    // Clears the remains of an older name, since the print below writes only up to its own zero.
    // Slot 0 becomes "01".
    std::memset(pTrack->header.sName, 0, sizeof(pTrack->header.sName));
    std::snprintf(pTrack->header.sName, sizeof(pTrack->header.sName), "%02d", slot + 1);
  }
  s_TrackHeader[slot] = pTrack->header;
  T_NAV_NVRAM_vSaveTrack(pTrack, slot, bOverridePointOfSale);

  U32 style = NAV_TRACK_STYLE_MISSING;
  fetch(NAV_ITEM_DEFAULT_TRACK_STYLE, &style);
  T_NAV_bSetTrackStyle(slot, style);
  U32 color = NAV_TRACK_COLOR_RANDOM;
  fetch(NAV_ITEM_DEFAULT_TRACK_COLOR, &color);
  // The random marker must be resolved before the store: the setter keeps 4 bits, and 16 & 0xF
  // would be stored as colour 0.
  if (color == NAV_TRACK_COLOR_RANDOM) color = static_cast<U32>(std::rand() % 15);
  T_NAV_bSetTrackColor(slot, color);
  U32 visible = TRUE;
  fetch(NAV_ITEM_DEFAULT_TRACK_VISIBLE, &visible);
  T_NAV_vSetTrackVisibility(slot, visible != 0 ? TRUE : FALSE);
  return slot;
}

// The points exist only in the file, so the whole track is loaded, given the new name and written
// back. The lock is held throughout because the load uses the shared saved-track buffer.
void T_NAV_vRenameTrack(U32 nIndex, const char* sName) {
  if (nIndex >= NAV_TRACKS || sName == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(nIndex));
  // A track whose file could not be read comes back empty: renaming it would
  // write an empty track over the slot.
  if (pTrack->header.u16Count != 0) {
    copy_name(pTrack->header.sName, sName);
    s_TrackHeader[nIndex] = pTrack->header;
    T_NAV_NVRAM_vSaveTrack(pTrack, static_cast<U16>(nIndex), FALSE);
  }
  // Pairs with the load on both paths; pTrack must not be used after it.
  T_NAV_NVRAM_vReleaseTrack();
}

void T_NAV_vDeleteTrack(U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (nIndex >= NAV_TRACKS) return;
  MutexGuard lock(RES_NAV_DATA);
  // The count has to be tested before the header is cleared below, or the file would stay behind.
  if (s_TrackHeader[nIndex].u16Count != 0) T_NAV_NVRAM_vDeleteTrack(static_cast<U16>(nIndex), bOverridePointOfSale);
  std::memset(&s_TrackHeader[nIndex], 0, sizeof(TRACK_HEADER));
  T_NAV_vSetTrackVisibility(nIndex, TRUE);
}

// A missing item means visible, while an index out of range reads as hidden.
BOOLEAN T_NAV_bGetTrackVisibility(U32 nIndex) {
  if (nIndex >= NAV_TRACKS) return FALSE;
  U32 bits = 0;
  if (!fetch(visibility_item(nIndex), &bits)) return TRUE;
  return ((bits >> (nIndex % 32)) & 1u) != 0 ? TRUE : FALSE;
}

void T_NAV_vSetTrackVisibility(U32 nIndex, BOOLEAN bVisible) {
  if (nIndex >= NAV_TRACKS) return;
  const FOURCHARID id = visibility_item(nIndex);
  U32 bits = 0;
  // Starts from all ones to match the getter, so hiding one track does not hide the other tracks
  // of the item.
  if (!fetch(id, &bits)) bits = 0xFFFFFFFFu;
  const U32 bit = 1u << (nIndex % 32);
  bits = bVisible ? (bits | bit) : (bits & ~bit);
  H_DATABASE_bUpdateValueU32(id, bits, P_NORMAL);
}

U32 T_NAV_nGetTrackStyle(U32 nIndex) {
  if (nIndex >= kNibbleIndexes) return NAV_TRACK_STYLE_MISSING;
  return get_nibble(T_NAV_idTrackStyleItem(nIndex), nIndex, NAV_TRACK_STYLE_MISSING);
}

U32 T_NAV_nGetTrackColor(U32 nIndex) {
  if (nIndex >= kNibbleIndexes) return NAV_TRACK_COLOR_MISSING;
  return get_nibble(T_NAV_idTrackColorItem(nIndex), nIndex, NAV_TRACK_COLOR_MISSING);
}

BOOLEAN T_NAV_bSetTrackStyle(U32 nIndex, U32 u32Style) {
  if (nIndex >= kNibbleIndexes) return FALSE;
  set_nibble(T_NAV_idTrackStyleItem(nIndex), nIndex, u32Style);
  return TRUE;
}

BOOLEAN T_NAV_bSetTrackColor(U32 nIndex, U32 u32Color) {
  if (nIndex >= kNibbleIndexes) return FALSE;
  set_nibble(T_NAV_idTrackColorItem(nIndex), nIndex, u32Color);
  return TRUE;
}

// Reads the header table without locking; the caller holds RES_NAV_DATA, as T_NAV_vGetTracks does
// around its sort.
int T_NAV_nCompareTracks(const void* pT1, const void* pT2) {
  const U16 a = *static_cast<const U16*>(pT1);
  const U16 b = *static_cast<const U16*>(pT2);
  // Indexes outside the table are ordered by number, so no name is read beyond the last header.
  if (a >= NAV_TRACKS || b >= NAV_TRACKS) return static_cast<int>(a) - static_cast<int>(b);
  const BoundedName na(s_TrackHeader[a].sName);
  const BoundedName nb(s_TrackHeader[b].sName);
  return U_WSTRING_s32w_strncmp(na.text, nb.text, 0);
}

// Lists hidden tracks too. The lock covers the sort, so names cannot change between two
// comparisons.
void T_NAV_vGetTracks(U32* pnCount, U16* pu16Indexes) {
  if (pnCount == nullptr || pu16Indexes == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  U32 n = 0;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    if (s_TrackHeader[i].u16Count != 0) pu16Indexes[n++] = i;
  }
  std::qsort(pu16Indexes, n, sizeof(U16), T_NAV_nCompareTracks);
  *pnCount = n;
}

// Hidden tracks are left out, so this count can be smaller than the one from T_NAV_vGetTracks and
// must not size its list.
int T_NAV_nGetTracksCount() {
  MutexGuard lock(RES_NAV_DATA);
  int n = 0;
  for (U32 i = 0; i < NAV_TRACKS; ++i) {
    if (s_TrackHeader[i].u16Count != 0 && T_NAV_bGetTrackVisibility(i)) ++n;
  }
  return n;
}

BOOLEAN T_NAV_bScanVisibleTracks(const POINT* pptCenterMM, S32 nMMClipLimit, S32* pnIndex,
                                 TRACK_HEADER** ppTrackHeader) {
  if (pptCenterMM == nullptr || pnIndex == nullptr) return FALSE;
  const S64 limit = nMMClipLimit;
  // Resumes one past the last hit. Any start below -1 begins at slot 0, and the end leaves
  // NAV_TRACKS in *pnIndex, so a further call finds nothing.
  for (S32 i = *pnIndex < -1 ? 0 : *pnIndex + 1; i < NAV_TRACKS; ++i) {
    *pnIndex = i;
    const TRACK_HEADER& h = s_TrackHeader[i];
    // A free slot keeps an empty box at (0, 0): it is no track near the origin.
    if (h.u16Count == 0) continue;
    if (!T_NAV_bGetTrackVisibility(static_cast<U32>(i))) continue;
    // The x differences are wrapped so that a box just across the date line counts as near; 64-bit
    // arithmetic keeps the subtraction from overflowing.
    const S64 llx = U_NAV_s32WrapX(static_cast<S64>(h.ptLowerLeft.x) - pptCenterMM->x);
    const S64 urx = U_NAV_s32WrapX(static_cast<S64>(h.ptUpperRight.x) - pptCenterMM->x);
    const S64 lly = static_cast<S64>(h.ptLowerLeft.y) - pptCenterMM->y;
    const S64 ury = static_cast<S64>(h.ptUpperRight.y) - pptCenterMM->y;
    // Overlap of two boxes with the centre at zero. With a limit of 100, x from 50 to 300
    // overlaps, 150 to 300 does not, and a touching edge counts.
    if (llx <= limit && lly <= limit && urx >= -limit && ury >= -limit) {
      if (ppTrackHeader != nullptr) *ppTrackHeader = &s_TrackHeader[i];
      return TRUE;
    }
  }
  *pnIndex = NAV_TRACKS;
  return FALSE;
}
