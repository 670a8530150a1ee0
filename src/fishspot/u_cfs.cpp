/*
 * Builds one list of lakes in memory from the text list and the lake folders on one or both card
 * slots, and answers lookups on it by index or by name. A load frees the old list, cuts the list
 * file into pieces, turns each piece into a record and pairs it with a folder by position. Each
 * folder's grid file is then compared with its record's corner, and folders that sit at the wrong
 * record are handed round. The outcome lives in one shared list, whose loaded flag is set only
 * after the records are complete. Lookups find nothing until a load has succeeded.
 */
#include "fishspot/u_cfs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fishspot/Cfs.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/path_map.h"

// The one list that loads fill and lookups read. pRecord is a block from H_MEMORY holding
// u32NumRecords records; the records count for lookups only while bIsLoaded is set, so a failed
// load may leave some behind unseen until the next load frees them.
CGLakeList s_CFSLakeList = {FALSE, 0, nullptr};

namespace {

constexpr const char* kListFile = "/mnt/mmc%u/lakes/lakelist.txt";
constexpr const char* kMarkerFile = "/mnt/mmc%u/lakes/scqvcg.bin";
constexpr const char* kLakesFolder = "/mnt/mmc%u/lakes";
constexpr const char* kLoadLakeList = "U_CFS_bLoadLakeList";

// Puts the slot number into one of the path formats above: kListFile with slot 1 gives
// "/mnt/mmc1/lakes/lakelist.txt". The buffer holds each of these formats even with a ten-digit
// number; a longer format would be cut by snprintf.
std::string slot_path(const char* format, U32 u32Slot) {
  char unit[64];
  std::snprintf(unit, sizeof unit, format, u32Slot);
  return unit;
}

// Copies at most size - 1 characters of src and ends the copy; a longer text
// is cut, and the cut logged.
void copy_bounded(char* dest, std::size_t size, const char* src, std::size_t len, const char* what) {
  // size must be at least 1, since size - 1 would wrap round at 0. With size 8 and len 10, seven
  // characters are copied and the zero goes into dest[7].
  const std::size_t n = std::min(len, size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
  if (n < len) log_me("[%d]%s: %s of %zu characters cut to %zu: %s\n", __LINE__, kLoadLakeList, what, len, n, dest);
}

// Works in place and keeps the length, so "Oak [North]" becomes "Oak -North-". It stops at the end
// of the name or after CG_BRACKET_CHARS characters, whichever comes first; brackets beyond that
// stay.
void replace_brackets(char* name) {
  for (std::size_t i = 0; i < CG_BRACKET_CHARS && name[i] != '\0'; ++i) {
    if (name[i] == '[' || name[i] == ']') name[i] = '-';
  }
}

// The whole list file of a slot, when it opens; empty pieces for a list too
// large to be held (refused with a log line).
struct ListText {
  bool opened = false;
  bool tooLarge = false;
  std::string text;
};

ListText read_list(U32 u32Slot) {
  ListText out;
  std::FILE* f = std::fopen(path_map::map(slot_path(kListFile, u32Slot)).c_str(), "rb");
  if (f == nullptr) return out;
  out.opened = true;
  const U32 size = FS_GetFileSize(f);
  // Every piece holds at least one byte and at most CG_LIST_LINE_CHARS: a file
  // longer than that many pieces of the longest kind cannot fit a block.
  if (size == 0xFFFFFFFFu || size > U64{U_CFS_u32MaxRecords()} * CG_LIST_LINE_CHARS) {
    out.tooLarge = true;
  } else {
    out.text.resize(size);
    // The second resize cuts the text to the bytes really read, so a short read leaves no zero
    // bytes at its end.
    out.text.resize(std::fread(out.text.data(), 1, size, f));
  }
  std::fclose(f);
  return out;
}

// offset is the reader's only state and moves on with each piece. A line longer than
// CG_LIST_LINE_CHARS gives several pieces, and each of them later counts as a lake record of its
// own.
std::vector<std::string> list_pieces(const std::string& text) {
  std::vector<std::string> pieces;
  char piece[CG_LIST_LINE_CHARS + 1];
  for (std::size_t offset = 0; U_CFS_bNextListPiece(text.data(), text.size(), &offset, piece) != FALSE;)
    pieces.emplace_back(piece);
  return pieces;
}

// Checked before memory is asked for, so that a request never exceeds H_MEMORY_MAX_REQUEST. A list
// of exactly U_CFS_u32MaxRecords() lakes still passes.
bool too_many(std::size_t records) {
  if (records <= U_CFS_u32MaxRecords()) return false;
  log_me("[%d]%s: list of %zu lakes refused: at most %u fit\n", __LINE__, kLoadLakeList, records,
         U_CFS_u32MaxRecords());
  return true;
}

// The folders of a lakes folder in byte order of their names; FALSE when the
// folder cannot be listed.
bool list_folders(U32 u32Slot, std::vector<std::string>* pFolders) {
  const std::string unit = slot_path(kLakesFolder, u32Slot);
  TORVEX_DIR* dir = FS_OpenDir(path_map::map(unit).c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  for (TORVEX_DIRENT* ent; (ent = FS_ReadDir(dir)) != nullptr;) {
    char name[256];
    FS_DirEnt2Name(ent, name);
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.emplace_back(name);
  }
  FS_CloseDir(dir);
  // The directory's own order is not dependable, and folders are matched to list lines by
  // position, so the sort decides which lake gets which folder.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (FS_GetFileAttributes(path_map::map(unit + "/" + name).c_str()) == FS_ATTR_DIRECTORY)
      pFolders->push_back(name);
  }
  return true;
}

void set_folder(char (&dest)[CG_LAKE_DIR_BYTES], const std::string& folder) {
  copy_bounded(dest, sizeof dest, folder.data(), folder.size(), "folder name");
}

// Clears the loaded flag first, so the lookups already refuse every index when the block goes.
void free_records() {
  s_CFSLakeList.bIsLoaded = FALSE;
  s_CFSLakeList.u32NumRecords = 0;
  H_MEMORY_vFree(s_CFSLakeList.pRecord);
  s_CFSLakeList.pRecord = nullptr;
}

// Steps 1 to 4 of one slot: the list's records with their folders.
bool build_slot(U32 u32Slot) {
  // The old list goes before the new file is even opened: when any later step fails, no list is
  // loaded, not the previous one.
  free_records();
  const ListText list = read_list(u32Slot);
  if (!list.opened) return false;
  if (list.tooLarge) {
    log_me("[%d]%s: list of slot %u refused: larger than a block holds\n", __LINE__, kLoadLakeList, u32Slot);
    return false;
  }
  const std::vector<std::string> lines = list_pieces(list.text);
  if (too_many(lines.size())) return false;
  const U32 count = static_cast<U32>(lines.size());
  // An empty list still asks for one record's space, so the request is never for zero bytes; the
  // count stays 0.
  s_CFSLakeList.pRecord =
      static_cast<CGLakeListItem*>(H_MEMORY_pvMalloc(static_cast<U32>(std::max<U32>(count, 1) * sizeof(CGLakeListItem))));
  s_CFSLakeList.u32NumRecords = count;
  CGLakeListItem previous{};
  const std::string lakes = slot_path(kLakesFolder, u32Slot);
  for (U32 i = 0; i < count; ++i) {
    CGLakeListItem& item = s_CFSLakeList.pRecord[i];
    // Each record starts as a copy of the one before it, so coordinates missing from a line keep
    // the previous line's values. Name and folder are cleared because they must not carry over.
    item = previous;
    item.cLakeName[0] = '\0';
    item.cLakeDir[0] = '\0';
    U_CFS_vReadLakeListLine(lines[i].c_str(), &item);
    set_folder(item.cPath, lakes);
    previous = item;
  }
  std::vector<std::string> folders;
  if (!list_folders(u32Slot, &folders)) return false;
  // Line i takes the i-th folder in sorted order. Surplus folders are ignored, and lines beyond
  // the last folder keep an empty folder name. check_folders later corrects pairs whose corners
  // disagree.
  for (U32 i = 0; i < count && i < folders.size(); ++i) set_folder(s_CFSLakeList.pRecord[i].cLakeDir, folders[i]);
  return true;
}

// Compares only the first corner, in degrees of latitude and longitude separately; a difference of
// exactly CG_CORNER_TOLERANCE still counts as the same.
bool same_corner(double dLat, double dLon, const CGLakeListItem& item) {
  return std::fabs(dLat - item.dLat1) <= CG_CORNER_TOLERANCE && std::fabs(dLon - item.dLon1) <= CG_CORNER_TOLERANCE;
}

// Every folder whose grid disagrees with its line's corner takes the folder
// whose grid agrees.
void check_folders() {
  // Two passes are needed because the second overwrites folder names. If records 0 and 1 hold each
  // other's folders A and B, both are noted first; record 0 then takes B, and record 1 still finds
  // A in the saved copy.
  std::vector<CGMismatchItem> mismatches;
  for (U32 i = 0; i < s_CFSLakeList.u32NumRecords; ++i) {
    CGLakeListItem& item = s_CFSLakeList.pRecord[i];
    const std::string unit = std::string(item.cPath) + "/" + item.cLakeDir + "/grid.txt";
    std::FILE* f = std::fopen(path_map::map(unit).c_str(), "rb");
    // A folder whose grid file does not open is neither corrected nor offered to another record.
    if (f == nullptr) continue;
    // Six lines of at most CG_GRID_LINE_CHARS are all the corner needs.
    std::string text(6 * (CG_GRID_LINE_CHARS + 1), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    double easting = 0, northing = 0, lat = 0, lon = 0;
    int zone = 0;
    U_CFS_vReadGridCorner(text.data(), text.size(), &easting, &northing, &zone);
    Cfs_vUTMtoLatLon(easting, northing, &lat, &lon, zone);
    if (same_corner(lat, lon, item)) continue;
    CGMismatchItem m{};
    m.u32Index = i;
    std::memcpy(m.cLakeDir, item.cLakeDir, sizeof m.cLakeDir);
    m.dLat = lat;
    m.dLon = lon;
    m.bMatched = FALSE;
    mismatches.push_back(m);
  }
  log_me("[%d]%s: number of mismatches %d\n", 728, kLoadLakeList, static_cast<int>(mismatches.size()));
  for (const CGMismatchItem& m : mismatches) {
    CGLakeListItem& item = s_CFSLakeList.pRecord[m.u32Index];
    for (CGMismatchItem& other : mismatches) {
      // bMatched lets each noted folder be given out once, so two records with the same corner do
      // not take the same one. A record that finds no fitting folder keeps the one it has.
      if (other.bMatched != FALSE || !same_corner(other.dLat, other.dLon, item)) continue;
      other.bMatched = TRUE;
      std::memcpy(item.cLakeDir, other.cLakeDir, sizeof item.cLakeDir);
      break;
    }
  }
}

BOOLEAN load_one(U32 u32Slot) {
  if (!build_slot(u32Slot)) return FALSE;
  s_CFSLakeList.bIsLoaded = TRUE;
  check_folders();
  return TRUE;
}

// Loads slot 0 as the base, then merges slot 1 into it: lakes already listed are skipped, the
// others appended. Both cards must be readable; if slot 1 fails, the records of slot 0 stay
// unflagged and lookups see no list.
BOOLEAN load_both() {
  if (!build_slot(0)) return FALSE;
  const ListText list = read_list(1);
  if (!list.opened) return FALSE;
  if (list.tooLarge) {
    log_me("[%d]%s: list of slot %u refused: larger than a block holds\n", __LINE__, kLoadLakeList, 1u);
    return FALSE;
  }
  const std::vector<std::string> lines = list_pieces(list.text);
  std::vector<std::string> folders;
  if (!list_folders(1, &folders)) return FALSE;
  if (folders.size() > lines.size()) folders.resize(lines.size());

  const std::string lakes = slot_path(kLakesFolder, 1);
  CGLakeListItem line{};
  S32 found = -1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Only the name is cleared; as in build_slot, coordinates a line lacks stay those of the line
    // before.
    line.cLakeName[0] = '\0';
    U_CFS_vReadLakeListLine(lines[k].c_str(), &line);
    const std::size_t n = std::strlen(line.cLakeName);
    S32 at = -1;
    // The search resumes behind the last match and gives up at the first greater name, so it
    // relies on both lists being in ascending name order. After a match at index 2, the next line
    // is compared from index 3 on.
    for (U32 t = static_cast<U32>(found + 1); t < s_CFSLakeList.u32NumRecords; ++t) {
      const int order = std::strncmp(s_CFSLakeList.pRecord[t].cLakeName, line.cLakeName, n);
      if (order == 0) {
        at = static_cast<S32>(t);
        break;
      }
      if (order > 0) break;
    }
    if (at >= 0) {
      log_me("[%d]%s: found lake %s at index %d\n", 516, kLoadLakeList, s_CFSLakeList.pRecord[at].cLakeName, at);
      found = at;
      continue;
    }
    const U32 count = s_CFSLakeList.u32NumRecords;
    if (too_many(std::size_t{count} + 1)) return FALSE;
    // The block may move when it grows, so the reference to the new record is taken afterwards.
    // The count rises only once the record is filled.
    s_CFSLakeList.pRecord = static_cast<CGLakeListItem*>(
        H_MEMORY_pvRealloc(s_CFSLakeList.pRecord, static_cast<U32>((count + 1) * sizeof(CGLakeListItem))));
    CGLakeListItem& item = s_CFSLakeList.pRecord[count];
    item = line;
    set_folder(item.cPath, lakes);
    // Folders go by the line's position k in slot 1's list, not by the record's index: the fourth
    // line takes the fourth folder even when the first three lakes were already listed.
    if (k < folders.size()) set_folder(item.cLakeDir, folders[k]);
    else item.cLakeDir[0] = '\0';
    s_CFSLakeList.u32NumRecords = count + 1;
  }
  s_CFSLakeList.bIsLoaded = TRUE;
  check_folders();
  return TRUE;
}

// The next piece of text from *pOffset as a line reader with a buffer of
// N - 1 characters takes it: up to a '\n' (kept) or that many characters.
template <std::size_t N>
void next_piece(const char* pcText, std::size_t len, std::size_t* pOffset, char (&pcPiece)[N]) {
  // One place is kept for the ending zero. With N = 5, "abcdef\n" comes out as "abcd" and then
  // "ef\n".
  std::size_t n = 0;
  while (n + 1 < N && *pOffset < len) {
    const char ch = pcText[(*pOffset)++];
    pcPiece[n++] = ch;
    if (ch == '\n') break;
  }
  pcPiece[n] = '\0';
}

const CGLakeListItem* record(U32 u32Index) {
  if (U_CFS_bIsRecordValid(u32Index) == FALSE) return nullptr;
  return &s_CFSLakeList.pRecord[u32Index];
}

}  // namespace

U32 U_CFS_u32MaxRecords() { return static_cast<U32>(H_MEMORY_MAX_REQUEST / sizeof(CGLakeListItem)); }

// A slot without a list file is refused silently; one with a list but no marker file is refused
// with a log line.
BOOLEAN U_CFS_bIsCatchSignalCard(U32 u32DeviceNum) {
  if (FS_GetFileAttributes(path_map::map(slot_path(kListFile, u32DeviceNum)).c_str()) == FS_ATTR_NONE) return FALSE;
  if (FS_GetFileAttributes(path_map::map(slot_path(kMarkerFile, u32DeviceNum)).c_str()) == FS_ATTR_NONE) {
    log_me("[%d]%s: card in slot %u is a not a CatchSignal card\n", 190, "U_CFS_bIsCatchSignalCard", u32DeviceNum);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_CFS_bLoadLakeList(CFS_CARD_LOCATION eCardLocation) {
  switch (eCardLocation) {
    case CFS_MMC0:
    case CFS_MMC1:
      return load_one(static_cast<U32>(eCardLocation));
    case CFS_BOTH:
      return load_both();
  }
  log_me("[%d]%s: no card location %u\n", __LINE__, kLoadLakeList, static_cast<U32>(eCardLocation));
  return FALSE;
}

// Searches behind s32Index, so -1 starts at the first record and passing a result back finds the
// next match. Only the length of cNewLake is compared: "Oak" also matches "Oakdale". The 64-bit
// index keeps s32Index + 1 from overflowing.
S32 U_CFS_s32ExistingLakeIndex(char* cNewLake, S32 s32Index) {
  if (cNewLake == nullptr || s_CFSLakeList.bIsLoaded == FALSE) return -1;
  const std::size_t n = std::strlen(cNewLake);
  for (S64 i = std::max<S64>(S64{s32Index} + 1, 0); i < s_CFSLakeList.u32NumRecords; ++i) {
    const int order = std::strncmp(s_CFSLakeList.pRecord[i].cLakeName, cNewLake, n);
    if (order == 0) return static_cast<S32>(i);
    if (order > 0) return -1;
  }
  return -1;
}

BOOLEAN U_CFS_bIsRecordValid(U32 u32Index) {
  return s_CFSLakeList.bIsLoaded != FALSE && u32Index < s_CFSLakeList.u32NumRecords ? TRUE : FALSE;
}

// The pointer leads into the list itself and ends with the next load, which frees the records; the
// same holds for the name and the directory below. An invalid index gives NULL.
char* U_CFS_pGetPath(U32 u32Index) {
  const CGLakeListItem* item = record(u32Index);
  return item == nullptr ? nullptr : const_cast<char*>(item->cPath);
}

char* U_CFS_pGetLakeName(U32 u32Index) {
  const CGLakeListItem* item = record(u32Index);
  return item == nullptr ? nullptr : const_cast<char*>(item->cLakeName);
}

char* U_CFS_pGetLakeDirectory(U32 u32Index) {
  const CGLakeListItem* item = record(u32Index);
  return item == nullptr ? nullptr : const_cast<char*>(item->cLakeDir);
}

U32 U_CFS_u32NumberOfRecords() { return s_CFSLakeList.bIsLoaded != FALSE ? s_CFSLakeList.u32NumRecords : 0; }

// ---- The readers of the card text ----

BOOLEAN U_CFS_bNextListPiece(const char* pcText, std::size_t len, std::size_t* pOffset,
                             char (&pcPiece)[CG_LIST_LINE_CHARS + 1]) {
  if (pcText == nullptr || pOffset == nullptr || *pOffset >= len) return FALSE;
  next_piece(pcText, len, pOffset, pcPiece);
  return TRUE;
}

void U_CFS_vReadLakeListLine(const char* pcLine, CGLakeListItem* pItem) {
  if (pcLine == nullptr || pItem == nullptr) return;
  // The name runs to the first '|' (a zero inside the piece ends the text).
  const char* bar = std::strchr(pcLine, '|');
  const std::size_t len = bar != nullptr ? static_cast<std::size_t>(bar - pcLine) : std::strlen(pcLine);
  // A line without a name leaves the record's name as it is, as the reader of
  // "%[^|]" does, and reads no numbers.
  if (len == 0) return;
  copy_bounded(pItem->cLakeName, sizeof pItem->cLakeName, pcLine, len, "lake name");
  replace_brackets(pItem->cLakeName);
  if (bar == nullptr) return;
  // The fields' present values are the defaults, since sscanf stops at the first number it cannot
  // read. "Oak | 1.5 | 2.5" sets dLon1 to 1.5 and dLat1 to 2.5 and leaves the other six. Longitude
  // comes before latitude in each pair.
  double v[8] = {pItem->dLon1, pItem->dLat1, pItem->dLon2, pItem->dLat2,
                 pItem->dLon3, pItem->dLat3, pItem->dLon4, pItem->dLat4};
  (void)std::sscanf(bar, "| %lf | %lf | %lf | %lf | %lf | %lf | %lf | %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7]);
  pItem->dLon1 = v[0];
  pItem->dLat1 = v[1];
  pItem->dLon2 = v[2];
  pItem->dLat2 = v[3];
  pItem->dLon3 = v[4];
  pItem->dLat3 = v[5];
  pItem->dLon4 = v[6];
  pItem->dLat4 = v[7];
}

void U_CFS_vReadGridCorner(const char* pcText, std::size_t len, double* pdEasting, double* pdNorthing,
                           int* ps32Zone) {
  double easting = 0, northing = 0;
  int zone = 0;
  std::size_t offset = 0;
  for (int line = 1; line <= 6 && pcText != nullptr && offset < len; ++line) {
    char buf[CG_GRID_LINE_CHARS + 1];
    next_piece(pcText, len, &offset, buf);
    char key[16];
    if (line == 3) (void)std::sscanf(buf, "%15[^,],%lf", key, &easting);
    if (line == 4) (void)std::sscanf(buf, "%15[^,],%lf", key, &northing);
    if (line == 6) (void)std::sscanf(buf, "%*[^=]%*c%*[^=]%*c%d", &zone);
  }
  if (pdEasting != nullptr) *pdEasting = easting;
  if (pdNorthing != nullptr) *pdNorthing = northing;
  if (ps32Zone != nullptr) *ps32Zone = zone;
}
