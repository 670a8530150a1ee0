// The chart layer list, its side lists, the card files of downloadable
// layers and the searches over the list.
#include "chart/u_chart_generic_layers.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/u_chart_generic.h"
#include "nav/t_nav_keys.h"
#include "navdata/nv_math.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/u_file.h"
#include "runtime/u_wstring.h"

namespace {

// Builds one in-memory list of the map layers found on the two card slots and answers searches
// over it. The setup call empties the lists and the cache ids, walks the folders of each slot,
// parses each layer's metadata and inserts entries that share a grouping number per lake; whole
// cards are appended afterwards, so they must be added after the setup. Duplicates and partial
// layers go to two side lists during the same walk. The lists are shared file-level state with no
// lock taken here, and the text pointers the getters return point into them, so they go stale once
// the lists grow, shift or are emptied.
constexpr const char* kSource = "U_CHART_GENERIC";

// ---- The default layer names: built at compile time from their rules ----

struct DefaultNames {
  // Value-initialised to zeros, which the builder relies on: it writes characters but no closing
  // zero, so a name must be shorter than its cell.
  char cells[U_CHART_GENERIC_DEFAULT_NAME_ROWS][U_CHART_GENERIC_DEFAULT_NAME_CELLS]
            [U_CHART_GENERIC_DEFAULT_NAME_BYTES]{};
};

// Fills the table row by row during constant evaluation, with n_ as the next free row. A row or a
// text that runs past its array is then a compile error and not a stray write at run time.
class NameBuilder {
 public:
  constexpr explicit NameBuilder(DefaultNames& t) : t_(t) {}
  // One row: key and name.
  constexpr void row(const char* key, const char* name) {
    copy(t_.cells[n_][0], key, nullptr, -1, nullptr);
    copy(t_.cells[n_][1], name, nullptr, -1, nullptr);
    ++n_;
  }
  // Rows key<i> "name (i)" for i from `first` to `last`.
  constexpr void numbered(const char* key, const char* name, int first, int last) {
    // numbered("MW", "MapWeaver", 1, 3) writes three rows: "MW1" with "MapWeaver (1)", "MW2" with
    // "MapWeaver (2)" and "MW3" with "MapWeaver (3)".
    for (int i = first; i <= last; ++i) {
      copy(t_.cells[n_][0], key, "", i, "");
      copy(t_.cells[n_][1], name, " (", i, ")");
      ++n_;
    }
  }
  constexpr U32 rows() const { return n_; }

 private:
  static constexpr void copy(char* out, const char* head, const char* sep, int number, const char* tail) {
    U32 k = 0;
    for (const char* p = head; *p != 0; ++p) out[k++] = *p;
    // A negative number means a plain text. The return must come before sep and tail are read,
    // because row() passes them as null.
    if (number < 0) return;
    for (const char* p = sep; *p != 0; ++p) out[k++] = *p;
    char digits[8]{};
    int d = 0;
    // Digits come out lowest first and are copied back in reverse: 1940 is stored as 0, 4, 9, 1
    // and written as "1940". The d == 0 test makes the number 0 give one digit instead of none.
    for (int v = number; v > 0 || d == 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0) out[k++] = digits[--d];
    for (const char* p = tail; *p != 0; ++p) out[k++] = *p;
  }
  DefaultNames& t_;
  U32 n_ = 0;
};

constexpr DefaultNames build_default_names() {
  DefaultNames t{};
  NameBuilder b(t);
  // The order of the rows fixes their numbers, which the static_asserts below check: "2D" is row
  // 0, "AER" row 6, "AER1940" row 7 and "AER2050" row 7 + 110 = 117. A row added or removed here
  // shifts the later ones and needs the row constant changed as well.
  b.row("2D", "2D Map");
  b.row("3D", "3D Map");
  b.row("MW", "MapWeaver");
  b.numbered("MW", "MapWeaver", 1, 3);
  b.row("AER", "Aerial");
  b.numbered("AER", "Aerial", 1940, 2050);
  b.row("AUX", "Aux");
  b.numbered("AUX", "Aux", 1, 3);
  b.row("ATV TRAIL", "ATV Trails");
  b.row("BT", "Bottom Hardness");
  b.numbered("BT", "Bottom Hardness", 1, 3);
  b.row("COMPOSITION", "Bottom Composition");
  b.row("CT", "Custom");
  b.numbered("CT", "Custom", 1, 3);
  b.numbered("CUST", "Custom", 1, 20);
  b.row("DOWNIMAGE", "DI Image");
  b.row("FISH LOCATIONS", "Fishing Spots");
  b.row("HARDNESS", "Bottom Hardness");
  b.numbered("HIGHRES", "High-res", 1, 10);
  b.row("HIST TOPO", "Historical Topographic");
  b.row("IMG", "Image");
  b.numbered("IMG", "Image", 1, 3);
  b.row("NOAA", "NOAA");
  b.row("REGS", "Fishing Regulations");
  b.row("SHADED", "2D Shaded Relief");
  b.row("SHORE IMAGE", "Shoreline Images");
  b.row("SI", "SI Mosaic");
  b.numbered("SI", "SI Mosaic", 1, 3);
  b.row("SIDEIMAGE", "SI Mosaic");
  b.row("SNOW TRAIL", "Snowmobile Trails");
  b.numbered("TEMP", "Water Temperature", 1, 3);
  b.row("TOPO", "Topographic");
  b.row("TREES", "Flooded Timber");
  b.numbered("VEGETATION", "Vegetation", 1, 5);
  b.row("WATER CURRENT", "Currents");
  // A throw that is reached in constant evaluation stops the build, so this catches a table with
  // too few rows, whose unused rows would otherwise stay as empty keys.
  if (b.rows() != U_CHART_GENERIC_DEFAULT_NAME_ROWS) throw "the default layer names need 191 rows";
  return t;
}

constexpr DefaultNames kDefaultNames = build_default_names();

constexpr bool same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a. The two characters there are equal
  // just when both texts ended together, so "AER" and "AER1940" compare as different.
  return *a == *b;
}
static_assert(same(kDefaultNames.cells[0][1], "2D Map"));
static_assert(same(kDefaultNames.cells[7][0], "AER1940") && same(kDefaultNames.cells[7][1], "Aerial (1940)"));
static_assert(same(kDefaultNames.cells[117][0], "AER2050"));
static_assert(same(kDefaultNames.cells[190][0], "WATER CURRENT") && same(kDefaultNames.cells[190][1], "Currents"));

// ---- The lists ----

LAYERLIST s_AvailableLayers{};
// Filled by U_CHART_GENERIC_s32FindExistingLayerIndex as a side effect of finding a layer type
// that is already listed for the same lake.
DUPLICATE_LAYERLIST s_DuplicateLayers{};
// Filled by partial_layer while the folders are walked; such layers get no entry in the main list.
INCOMPLETE_LAYERLIST s_PartialLayers{};

// The next cache id of each slot as text, its two letters, and whether the
// slot's last id ("ZZ") has been given out.
char s_cCacheID[2][4] = {"0AA", "1AA"};
// The letters are the counter and s_cCacheID is its printed form. Both change together in
// reset_cache_ids and U_CHART_GENERIC_vSetCacheID; changing one alone would hand out an id that
// does not match the counter.
U32 s_u32CacheID[2][2] = {{'A', 'A'}, {'A', 'A'}};
bool s_bCacheIDsUsedUp[2] = {false, false};

// The most entries the message memory can hold in one block.
constexpr U32 kMaxRecords = H_MEMORY_MAX_REQUEST / sizeof(LAYERITEM);

// Starts both slots again at "0AA" and "1AA". Ids given out before are then given again, so this
// belongs with emptying the list: with old entries left in place two entries could carry the same
// id, and the search by cache id would find just the first.
void reset_cache_ids() {
  for (U32 slot = 0; slot < 2; ++slot) {
    s_u32CacheID[slot][0] = 'A';
    s_u32CacheID[slot][1] = 'A';
    std::snprintf(s_cCacheID[slot], sizeof s_cCacheID[slot], "%uAA", slot);
    s_bCacheIDsUsedUp[slot] = false;
  }
}

// Each list is set back to a fresh struct right after its records are freed, so that no count or
// pointer to freed records stays behind for the next grow or search.
void empty_lists() {
  H_MEMORY_vFree(s_AvailableLayers.pRecord);
  s_AvailableLayers = LAYERLIST{};
  H_MEMORY_vFree(s_DuplicateLayers.pRecord);
  s_DuplicateLayers = DUPLICATE_LAYERLIST{};
  H_MEMORY_vFree(s_PartialLayers.pRecord);
  s_PartialLayers = INCOMPLETE_LAYERLIST{};
}

// The range test comes first because the slot indexes the array. A slot above 1 therefore counts
// as having no id left, and insert_entry refuses it.
bool cache_id_left(U32 slot) { return slot < 2 && !s_bCacheIDsUsedUp[slot]; }

// Copies at most size - 1 bytes of the text and ends it.
void copy_text(char* out, std::size_t size, const char* text) {
  // size must be at least 1, since size - 1 would wrap at 0. Longer text is cut without notice, so
  // callers for whom a cut would matter, such as those storing paths, check the length beforehand.
  const std::size_t n = strnlen(text, size - 1);
  std::memmove(out, text, n);
  out[n] = 0;
}
template <std::size_t N>
void copy_text(char (&out)[N], const char* text) {
  copy_text(out, N, text);
}

// The list grown to `count` entries; false (logged) when the message memory
// cannot hold that many in one block.
bool grow_list(U32 count) {
  // Checked before the multiplication below, so the byte count cannot overflow 32 bits.
  if (count > kMaxRecords) {
    log_me("[%d]%s: the layer list holds at most %u entries", __LINE__, kSource, kMaxRecords);
    return false;
  }
  // The block may move, so a pointer or reference into the records taken before this call must not
  // be used after it. The record count is left alone; insert_entry raises it once the entry is in
  // place.
  s_AvailableLayers.pRecord =
      static_cast<LAYERITEM*>(H_MEMORY_pvRealloc(s_AvailableLayers.pRecord, count * static_cast<U32>(sizeof(LAYERITEM))));
  return true;
}

template <typename LIST, typename ITEM>
ITEM* append_side(LIST& list) {
  const U32 n = list.u32NumRecords + 1;
  // A full side list gives null and leaves the list as it was; callers then carry on without
  // recording the item. Otherwise the returned pointer holds until the next append, which may move
  // the block.
  if (n > H_MEMORY_MAX_REQUEST / sizeof(ITEM)) return nullptr;
  list.pRecord = static_cast<ITEM*>(H_MEMORY_pvRealloc(list.pRecord, n * static_cast<U32>(sizeof(ITEM))));
  ITEM* item = &list.pRecord[list.u32NumRecords];
  *item = ITEM{};
  list.u32NumRecords = n;
  return item;
}

bool loaded_index(U32 u32Index) {
  // The loaded flag gates the per-entry getters: while it is FALSE every index is refused, even if
  // records are already in the list.
  return s_AvailableLayers.bIsLoaded != FALSE && u32Index < s_AvailableLayers.u32NumRecords;
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool is_file(const std::string& path) {
  struct stat st {};
  // Anything that exists and is not a folder counts as a file.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A card path with its letter case matched as on the unit's FAT cards.
std::string on_card(const std::string& path) {
  char resolved[512];
  // When the name cannot be resolved the path is handed back unchanged, and the existence check or
  // open that follows decides what happens.
  if (!U_FILE_bResolveCardName(path.c_str(), resolved, sizeof resolved)) return path;
  return resolved;
}

// "<cPath>scmaster" of an entry exists.
bool scmaster_exists(const LAYERITEM& e) { return is_folder(on_card(std::string(e.cPath) + "scmaster")); }

// The slot's folder as a host path with its closing "/"; "" when it cannot be made.
std::string slot_folder(U32 slot) {
  char* name = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
  if (name == nullptr) return {};
  std::string folder = name;
  H_MEMORY_vFree(name);
  return folder;
}

// The names of a folder sorted alphabetically, without "." and ".."; false
// when the folder cannot be listed.
bool sorted_names(const std::string& folder, std::vector<std::string>* names) {
  dirent** list = nullptr;
  // Sorting makes the walk, and with it the entry order and the cache ids, come out the same each
  // time the same card content is read; the raw order of a folder gives no such promise.
  const int n = ::scandir(folder.c_str(), &list, nullptr, alphasort);
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    const char* name = list[i]->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names->emplace_back(name);
    // scandir allocates each entry as well as the array, so the skipped "." and ".." are freed
    // here too.
    std::free(list[i]);
  }
  std::free(list);
  return true;
}

// A whole file of at most `limit` bytes; false when it cannot be read.
bool read_file(const std::string& path, std::vector<U8>* bytes, std::size_t limit) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  // The buffer is sized to the limit first and cut to what arrived afterwards. A file longer than
  // the limit gives its first limit bytes and still returns true; an empty file gives an empty
  // vector and true.
  bytes->resize(limit);
  const std::size_t got = std::fread(bytes->data(), 1, limit, f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  bytes->resize(got);
  return !failed;
}

// The largest card files read: a metadata file of 19 fields of at most 127
// bytes and its trailer, a few lines of text.
constexpr std::size_t kMetaDataLimit = 16 + 19 * (4 + U_CHART_GENERIC_METADATA_TEXT_MAX) + 80;
constexpr std::size_t kTextFileLimit = 4096;

// ---- The metadata reader ----

class MetaReader {
 public:
  // A cursor over bytes it does not own, which must outlive it. at_ never passes n_, so n_ - at_
  // is the number of bytes left and cannot wrap; the length checks rest on that.
  MetaReader(const U8* bytes, U32 length) : b_(bytes), n_(length) {}
  bool skip(U32 count) {
    // Written as a subtraction because at_ + count could wrap for a large count and pass the
    // check.
    if (n_ - at_ < count) return false;
    at_ += count;
    return true;
  }
  bool word(U32* v) {
    if (n_ - at_ < 4) return false;
    *v = static_cast<U32>(b_[at_]) | static_cast<U32>(b_[at_ + 1]) << 8 | static_cast<U32>(b_[at_ + 2]) << 16 |
         static_cast<U32>(b_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool real(double* v) {
    U32 lo = 0;
    U32 hi = 0;
    if (!word(&lo) || !word(&hi)) return false;
    // The low word comes first in the file. The 64 bits are joined and copied into the double as
    // they are, with no numeric conversion.
    const std::uint64_t bits = static_cast<std::uint64_t>(hi) << 32 | lo;
    std::memcpy(v, &bits, sizeof *v);
    return true;
  }
  // A field of the tag: its header and text (cut at its first zero). False
  // when the header is another tag's, the text is longer than 127 bytes or
  // the bytes end early.
  bool field(U32 tag, char (&text)[U_CHART_GENERIC_METADATA_TEXT_MAX + 1], S32* length) {
    U32 header = 0;
    // The upper 16 bits of a header are the tag and the lower 16 the text length: 0x0002000F
    // announces tag 2 with 15 bytes of text. As the tag must be the one asked for, fields have to
    // stand in the file in the order they are read.
    if (!word(&header) || header >> 16 != tag) return false;
    const U32 len = header & 0xFFFFu;
    if (len > U_CHART_GENERIC_METADATA_TEXT_MAX || n_ - at_ < len) return false;
    std::memcpy(text, b_ + at_, len);
    text[len] = 0;
    at_ += len;
    *length = static_cast<S32>(len);
    return true;
  }

 private:
  const U8* b_;
  U32 n_;
  U32 at_ = 0;
};

// Splits "lake,county,state" at its commas: the state runs to the line end.
void split_place(const char* text, char* lake, std::size_t lakeSize, char* county, std::size_t countySize,
                 char* state, std::size_t stateSize) {
  const char* c1 = std::strchr(text, ',');
  const char* c2 = c1 != nullptr ? std::strchr(c1 + 1, ',') : nullptr;
  // Copies a piece cut to the size of its target and ends it with a zero, so an overlong name is
  // shortened and not refused.
  const auto piece = [](char* out, std::size_t size, const char* from, std::size_t len) {
    const std::size_t n = len < size - 1 ? len : size - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
  };
  // "Red,Polk,MN" gives "Red", "Polk" and "MN". Without a comma the whole text is the lake and the
  // other two are empty; with one comma the rest is the county and the state stays empty.
  piece(lake, lakeSize, text, c1 != nullptr ? static_cast<std::size_t>(c1 - text) : std::strlen(text));
  county[0] = 0;
  state[0] = 0;
  if (c1 == nullptr) return;
  piece(county, countySize, c1 + 1, c2 != nullptr ? static_cast<std::size_t>(c2 - c1 - 1) : std::strlen(c1 + 1));
  if (c2 == nullptr) return;
  piece(state, stateSize, c2 + 1, std::strcspn(c2 + 1, "\r\n"));
}

// An empty field gives "1.5"; a text that is not "V" and a number, or whose number is 0 or less,
// gives "1.0"; otherwise the number counts tenths, so "V23" gives "2.3". The target must hold 64
// bytes.
void version_text(const char* tag6, S32 length, char* out) {
  if (length <= 0) {
    std::snprintf(out, 64, "1.5");
    return;
  }
  int n = 0;
  if (std::sscanf(tag6, "V%d", &n) != 1) n = 0;
  if (n <= 0) {
    std::snprintf(out, 64, "1.0");
    return;
  }
  std::snprintf(out, 64, "%.1f", n / 10.0);
}

// ---- The card files of one layer folder ----

// The prefix read from a setup file, refused when it would not make a file
// name of the scmaster folder.
bool prefix_of(const std::string& scmaster, char prefix[2]) {
  std::string setup = on_card(scmaster + "/setup.bin");
  // The result points into a buffer of this thread that the next call overwrites, so the two
  // characters are copied out below. The copy is not zero-ended and must not be used as a text.
  const char* p = U_CHART_GENERIC_pGetPrefix(setup.data());
  if (p == nullptr) return false;
  for (int i = 0; i < 2; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c <= ' ' || c >= 0x7F || c == '/') {
      log_me("[%d]%s: %s has no usable map prefix", __LINE__, kSource, setup.c_str());
      return false;
    }
    prefix[i] = p[i];
  }
  return true;
}

// Prefix 'A', 'B' and the name "mdata.bin" give "<scmaster>/ABmdata.bin", with the letter case
// then matched to the card.
std::string prefixed(const std::string& scmaster, const char prefix[2], const char* name) {
  return on_card(scmaster + "/" + prefix[0] + prefix[1] + name);
}

// partial.txt of the scmaster folder is there: its first line, when not
// empty, joins the partial list. True when the file is there.
bool partial_layer(const std::string& scmaster) {
  const std::string file = on_card(scmaster + "/partial.txt");
  // Returning true from here on makes whole_layer drop the folder, even when the file is empty or
  // unreadable and nothing joins the partial list. Each call can append an item, so a folder
  // should be asked about once per walk.
  if (!is_file(file)) return false;
  std::vector<U8> bytes;
  char id[64];
  if (read_file(file, &bytes, 256) &&
      U_CHART_GENERIC_bParsePartialLine(bytes.data(), static_cast<U32>(bytes.size()), id) != FALSE) {
    const std::string path = scmaster + "/";
    INCOMPLETE_LAYERITEM* item = path.size() < U_CHART_GENERIC_LAYER_PATH_BYTES
                                     ? append_side<INCOMPLETE_LAYERLIST, INCOMPLETE_LAYERITEM>(s_PartialLayers)
                                     : nullptr;
    if (item != nullptr) {
      copy_text(item->cLayerId, id);
      copy_text(item->cPath, path.c_str());
      log_me("[%d]%s: %d cPath %s", __LINE__, kSource, s_PartialLayers.u32NumRecords - 1, item->cPath);
    } else {
      log_me("[%d]%s: partial layer %s not listed", __LINE__, kSource, path.c_str());
    }
  }
  return true;
}

// The metadata file of a layer read into *item (bWrite TRUE).
bool read_entry(const std::string& mdata, LAYERITEM* item, BOOLEAN* bValidLake) {
  *item = LAYERITEM{};
  std::vector<U8> bytes;
  *bValidLake = FALSE;
  if (!read_file(mdata, &bytes, kMetaDataLimit)) return false;
  return U_CHART_GENERIC_bParseMetaData(bytes.data(), static_cast<U32>(bytes.size()), item, bValidLake, TRUE,
                                        nullptr, nullptr) != FALSE;
}

// Finishes a downloadable layer's entry: descriptor, path, kind.
void finish_entry(LAYERITEM* item, const std::string& folder) {
  // The metadata's own descriptor wins; the default name for the layer type fills in when it is
  // empty. The entry must have been parsed before this, because the type is read here.
  if (item->cLayerDescriptor[0] == 0) copy_text(item->cLayerDescriptor, U_CHART_GENERIC_pcFindLayerDescriptor(item->cLayerType));
  copy_text(item->cPath, (folder + "/").c_str());
  item->eCardType = MAPPICKER;
}

// Inserts a finished entry at `at` (the entries from there moving up one),
// with the slot's next cache id and the grouping. False (logged) when the
// slot has no cache id left or the list is full.
bool insert_entry(const LAYERITEM& item, U32 at, U32 slot, U32 grouping) {
  const U32 n = s_AvailableLayers.u32NumRecords;
  // Both refusals come before the records are touched, so a failed insert leaves the order of the
  // list as it was and uses up no cache id.
  if (!cache_id_left(slot)) {
    log_me("[%d]%s: no cache id left in slot %u, layer %s of %s not added", __LINE__, kSource, slot, item.cLayerType,
           item.cLakeName);
    return false;
  }
  if (!grow_list(n + 1)) return false;
  // The grow must come first: the shift moves the last entry from n - 1 to n, which needs the
  // extra record. The item passed in must not itself lie in the list, since growing may move the
  // block.
  U_CHART_GENERIC_vShiftRecords(at, n);
  s_AvailableLayers.pRecord[at] = item;
  // Raised before the cache id is set, because U_CHART_GENERIC_vSetCacheID refuses an entry at or
  // beyond the count.
  s_AvailableLayers.u32NumRecords = n + 1;
  U_CHART_GENERIC_vSetCacheID(at, slot);
  s_AvailableLayers.pRecord[at].u32Grouping = grouping;
  return true;
}

// The layer folders of one top name T of a slot: T itself, then its
// sub-folders other than scmaster, in name order.
std::vector<std::string> layer_folders(const std::string& top) {
  std::vector<std::string> folders{top};
  std::vector<std::string> names;
  // If the top folder cannot be listed, not even the top folder itself is returned, and the lake
  // is skipped.
  if (!sorted_names(top, &names)) return {};
  for (const std::string& s : names) {
    // scmaster holds the files of the layer above it and is not a layer folder of its own.
    if (strcasecmp(s.c_str(), "scmaster") == 0) continue;
    if (is_folder(top + "/" + s)) folders.push_back(top + "/" + s);
  }
  return folders;
}

// The layer folder's path must fit an entry whole.
bool path_fits(const std::string& folder) {
  // The extra 1 is the "/" that finish_entry appends, and the strict comparison leaves a byte for
  // the closing zero. copy_text would otherwise cut the path and the entry would point at another
  // folder.
  if (folder.size() + 1 < U_CHART_GENERIC_LAYER_PATH_BYTES) return true;
  log_me("[%d]%s: the path of %s is too long for the layer list", __LINE__, kSource, folder.c_str());
  return false;
}

// The names at a slot's root, the fishing-data folder "lakes" noted and
// left out. False on a listing error of the slot.
bool slot_lake_folders(U32 slot, std::string* root, std::vector<std::string>* names, BOOLEAN* bCG) {
  *root = slot_folder(slot);
  std::vector<std::string> all;
  if (root->empty() || !sorted_names(*root, &all)) {
    log_me("[%d]%s: cannot list slot %u", __LINE__, kSource, slot);
    return false;
  }
  names->clear();
  for (std::string& t : all) {
    if (t == "lakes") {
      // The folder name alone does not set the flag; the hook has to confirm the slot. Either way
      // "lakes" is kept out of the lake names.
      if (CHART_hooks().U_CFS_bIsCatchSignalCard(slot) != FALSE) *bCG = TRUE;
      continue;
    }
    if (is_folder(*root + t)) names->push_back(std::move(t));
  }
  return true;
}

// The "scmaster" folder of a whole (not partial) layer folder and its file
// prefix; false when the folder holds no such layer.
bool whole_layer(const std::string& folder, std::string* scmaster, char (&prefix)[2]) {
  *scmaster = on_card(folder + "/scmaster");
  // The order matters: the partial check runs only on an existing folder and may add to the
  // partial list, and the prefix is read only for a layer that is not partial.
  return is_folder(*scmaster) && !partial_layer(*scmaster) && prefix_of(*scmaster, prefix);
}

// A pass over a slot that lists every downloadable layer it holds as its own
// (slot 0 of two, or the one slot). False on a listing error of the slot.
bool first_pass(U32 slot, U32* n, U32* groups, BOOLEAN* bMP, BOOLEAN* bCG) {
  // n and groups are the caller's running counters. n stays equal to the record count of the list,
  // because both go up by one for each entry inserted; the group count of the list itself is left
  // for the caller to set.
  std::string root;
  std::vector<std::string> names;
  if (!slot_lake_folders(slot, &root, &names, bCG)) return false;
  for (const std::string& t : names) {
    const std::string top = root + t;
    bool added = false;
    const std::vector<std::string> folders = layer_folders(top);
    for (std::size_t k = 0; k < folders.size(); ++k) {
      const std::string& f = folders[k];
      std::string scmaster;
      char prefix[2];
      if (!whole_layer(f, &scmaster, prefix)) continue;
      const std::string mdata = prefixed(scmaster, prefix, "mdata.bin");
      if (!is_file(mdata) || !path_fits(f)) continue;
      LAYERITEM item;
      BOOLEAN valid = FALSE;
      if (!read_entry(mdata, &item, &valid)) {
        log_me("[%d]%s: metadata of %s not read", __LINE__, kSource, f.c_str());
        continue;
      }
      finish_entry(&item, f);
      if (!insert_entry(item, *n, slot, *groups)) continue;
      // The top folder comes first and its entry stays at the end of the list; a sub-folder's
      // entry is moved up by priority within the lake. *n still names the new entry here, so it
      // must be raised after this call.
      if (k > 0 && *n != 0) U_CHART_GENERIC_vReprioritizeLayerList(*n);
      *bMP = TRUE;
      *n += 1;
      added = true;
    }
    // One grouping per lake folder that gave an entry.
    if (added) *groups += 1;
  }
  return true;
}

// Slot 1's pass when slot 0 gave layers: a lake already listed takes slot
// 1's layers it lacks, a layer listed already becomes a duplicate. False on
// a listing error of the slot.
bool second_pass(U32* n, U32* groups, BOOLEAN* bMP, BOOLEAN* bCG) {
  const U32 slot = 1;
  std::string root;
  std::vector<std::string> names;
  if (!slot_lake_folders(slot, &root, &names, bCG)) return false;
  for (const std::string& t : names) {
    const std::string top = root + t;
    BOOLEAN bNewLake = FALSE;
    BOOLEAN bNewLayer = FALSE;
    bool newLakeAdded = false;
    for (const std::string& f : layer_folders(top)) {
      std::string scmaster;
      char prefix[2];
      if (!whole_layer(f, &scmaster, prefix)) continue;
      char lake[64];
      char county[32];
      char state[32];
      char type[16];
      std::vector<U8> bytes;
      const std::string info = prefixed(scmaster, prefix, "minfo.txt");
      // The lake and the layer type for the search come from this text file; the group lake id and
      // the version come from the metadata file read next.
      if (!is_file(info) || !read_file(info, &bytes, kTextFileLimit) ||
          U_CHART_GENERIC_bParseLayerInfo(bytes.data(), static_cast<U32>(bytes.size()), lake, county, state, type) ==
              FALSE) {
        log_me("[%d]%s: no layer information in %s", __LINE__, kSource, scmaster.c_str());
        continue;
      }
      *bMP = TRUE;
      const std::string mdata = prefixed(scmaster, prefix, "mdata.bin");
      char groupLakeId[20];
      char version[64];
      BOOLEAN valid = FALSE;
      // First reading of the metadata, in query mode: it fetches just the id and version the
      // search needs. The file is read a second time, into an entry, once the layer is known to be
      // wanted.
      if (!read_file(mdata, &bytes, kMetaDataLimit) ||
          U_CHART_GENERIC_bParseMetaData(bytes.data(), static_cast<U32>(bytes.size()), nullptr, &valid, FALSE,
                                         groupLakeId, version) == FALSE) {
        log_me("[%d]%s: metadata of %s not read", __LINE__, kSource, f.c_str());
        continue;
      }
      S32 grouping = -1;
      const S32 idx = U_CHART_GENERIC_s32FindExistingLayerIndex(lake, type, groupLakeId, version, &bNewLake,
                                                                &bNewLayer, &grouping);
      log_me("[%d]%s: bNewLake = %d, layer type %s\n", __LINE__, kSource, bNewLake, type);
      // The search has already put this layer on the duplicate list, so nothing is left to do but
      // skip it.
      if (idx != -1 && bNewLayer == FALSE) {
        log_me("[%d]%s: found dupe at index %d, lake is %s, layer %s", __LINE__, kSource, idx, lake, type);
        continue;
      }
      if (!path_fits(f)) continue;
      LAYERITEM item;
      if (!read_entry(mdata, &item, &valid)) {
        log_me("[%d]%s: metadata of %s not read", __LINE__, kSource, f.c_str());
        continue;
      }
      finish_entry(&item, f);
      // The lake is known but lacks this type. idx is then the end of its entries, where the new
      // one is inserted with the lake's own grouping before its priority moves it up: with the
      // lake at 0 to 2, it goes in at 3.
      if (bNewLake == FALSE && idx >= 0) {
        log_me("[%d]%s: new layer %s for lake %s, entry number %d\n", __LINE__, kSource, type, lake, idx);
        if (!insert_entry(item, static_cast<U32>(idx), slot, static_cast<U32>(grouping))) continue;
        U_CHART_GENERIC_vReprioritizeLayerList(static_cast<U32>(idx));
        const LAYERITEM& e = s_AvailableLayers.pRecord[idx];
        log_me("[%d]%s: record %d: %s %s %s %s %s %s %s %s %d %d %d", __LINE__, kSource, idx, e.cLakeName,
               e.cCountyName, e.cStateName, e.cPath, e.cLayerDescriptor, e.cLayerType, e.cGroupLakeId, e.cCacheID,
               e.u32Grouping, e.s32Priority, e.eCardType);
      } else {
        if (!insert_entry(item, *n, slot, *groups)) continue;
        if (*n != 0) U_CHART_GENERIC_vReprioritizeLayerList(*n);
        newLakeAdded = true;
      }
      *n += 1;
      s_AvailableLayers.u32NumRecords = *n;
    }
    // Raised once per top folder and after its last layer, so that all layers of one new lake get
    // the same grouping number.
    if (newLakeAdded) {
      log_me("[%d]%s: lake++", __LINE__, kSource);
      *groups += 1;
    }
  }
  return true;
}

void log_entries() {
  for (U32 i = 0; i < s_AvailableLayers.u32NumRecords; ++i) {
    const LAYERITEM& e = s_AvailableLayers.pRecord[i];
    log_me("[%d]%s: record %u: %s %s %s %s %s %s %s %s %s %u %d %d", __LINE__, kSource, i, e.cLakeName,
           e.cCountyName, e.cStateName, e.cPath, e.cLayerDescriptor, e.cLayerType, e.cGroupLakeId, e.cCacheID,
           e.cVersion, e.u32Grouping, e.s32Priority, e.eCardType);
  }
}

// The entries of a whole card all share these.
void card_entry(LAYERITEM* e, const char* name, const char* type, const std::string& path, SC_MAP_CARD_TYPE kind) {
  *e = LAYERITEM{};
  // The entry is cleared first and then carries the type also as id, version, county and state,
  // since a whole card has no metadata for these. Priority and display type are set by the caller,
  // cache id and grouping by insert_entry.
  copy_text(e->cLakeName, name);
  copy_text(e->cGroupLakeId, name);
  copy_text(e->cLayerType, type);
  copy_text(e->cLayerId, type);
  copy_text(e->cVersion, type);
  copy_text(e->cCountyName, type);
  copy_text(e->cStateName, type);
  copy_text(e->cLayerDescriptor, U_CHART_GENERIC_pcFindLayerDescriptor(const_cast<char*>(type)));
  copy_text(e->cPath, path.c_str());
  e->eCardType = kind;
  e->u32GroupID = 0;
}

S32 edge_mark_priority(const char* name) {
  for (const EMPriorityItem& row : EMPriorityList) {
    if (strcasecmp(row.cLayerType, name) == 0) return static_cast<S32>(row.u32Priority);
  }
  return U_CHART_GENERIC_EM_UNKNOWN_PRIORITY;
}

}  // namespace

const char (&s_cDefaultLayerNames)[U_CHART_GENERIC_DEFAULT_NAME_ROWS][U_CHART_GENERIC_DEFAULT_NAME_CELLS]
                                  [U_CHART_GENERIC_DEFAULT_NAME_BYTES] = kDefaultNames.cells;

// Lower values sort first in U_CHART_GENERIC_vReprioritizeLayerList, so the families follow each
// other as MW, SI, BT, IMG, AUX, CT. The numbered variants of a family share one value just after
// its plain name, for example MW 2 and MW1 to MW3 all 3.
const EMPriorityItem EMPriorityList[U_CHART_GENERIC_EM_PRIORITY_ROWS] = {
    {"AUX", 10}, {"AUX1", 11}, {"AUX2", 11}, {"AUX3", 11}, {"MW", 2},   {"MW1", 3},   {"MW2", 3},   {"MW3", 3},
    {"BT", 6},   {"BT1", 7},   {"BT2", 7},   {"BT3", 7},   {"CT", 12},  {"CT1", 13},  {"CT2", 13},  {"CT3", 13},
    {"IMG", 8},  {"IMG1", 9},  {"IMG2", 9},  {"IMG3", 9},  {"SI", 4},   {"SI1", 5},   {"SI2", 5},   {"SI3", 5},
};

// ---- Pure readers ----

BOOLEAN U_CHART_GENERIC_bParseMetaData(const U8* pu8Bytes, U32 u32Length, LAYERITEM* pItem, BOOLEAN* bValidLake,
                                       BOOLEAN bWrite, char* pGroupLakeID, char* pMapVersion) {
  if (bValidLake != nullptr) *bValidLake = FALSE;
  // Two modes: with bWrite the fields go into *pItem and the two text outputs are not used;
  // without it the item may be null, but both text outputs are needed, with room for 20 and 64
  // bytes.
  if (pu8Bytes == nullptr || (bWrite != FALSE && pItem == nullptr) ||
      (bWrite == FALSE && (pGroupLakeID == nullptr || pMapVersion == nullptr))) {
    return FALSE;
  }
  MetaReader r(pu8Bytes, u32Length);
  char text[U_CHART_GENERIC_METADATA_TEXT_MAX + 1];
  S32 len = 0;
  if (!r.skip(16)) return FALSE;
  // Tag 1: not used.
  if (!r.field(1, text, &len)) return FALSE;
  if (!r.field(2, text, &len) || len <= 0) return FALSE;
  if (bWrite != FALSE) {
    split_place(text, pItem->cLakeName, sizeof pItem->cLakeName, pItem->cCountyName, sizeof pItem->cCountyName,
                pItem->cStateName, sizeof pItem->cStateName);
    log_me("[%d]%s: %s lake %s county %s state %s", __LINE__, kSource, text, pItem->cLakeName, pItem->cCountyName,
           pItem->cStateName);
  }
  if (!r.field(3, text, &len) || len <= 0) return FALSE;
  if (bWrite != FALSE) copy_text(pItem->cLayerDescriptor, text);
  if (!r.field(4, text, &len) || len <= 0) return FALSE;
  if (bWrite != FALSE) copy_text(pItem->cLayerType, text);
  // Read although its text is not used, because the reader has to pass each field to reach the
  // next. Like tags 1 and 6 it may be empty, while tags 2, 3, 4, 7 and 8 may not.
  if (!r.field(5, text, &len)) return FALSE;
  if (!r.field(6, text, &len)) return FALSE;
  char version[64];
  version_text(text, len, version);
  if (bWrite != FALSE) {
    copy_text(pItem->cVersion, version);
    log_me("[%d]%s: version %s(%d)", __LINE__, kSource, version, len);
  } else {
    copy_text(pMapVersion, 64, version);
  }
  if (!r.field(7, text, &len) || len <= 0) return FALSE;
  if (bWrite != FALSE) {
    copy_text(pItem->cLayerId, text);
    log_me("[%d]%s: s32n(%d), %s", __LINE__, kSource, len, text);
  }
  if (!r.field(8, text, &len) || len <= 0) return FALSE;
  // The query mode ends here, with TRUE but *bValidLake still FALSE. The fields and trailer after
  // tag 8 are not looked at, so damage there shows up only when the entry is read in full.
  if (bWrite == FALSE) {
    copy_text(pGroupLakeID, 20, text);
    return TRUE;
  }
  copy_text(pItem->cGroupLakeId, text);
  for (U32 tag = 9; tag <= 19; ++tag) {
    if (!r.field(tag, text, &len)) return FALSE;
  }
  // Nine (header, value) pairs; the headers are not looked at.
  U32 header = 0;
  U32 unused = 0;
  U32 priority = 0;
  // The nine pairs take 80 bytes: nine headers of 4, seven words of 4 and two doubles of 8. The
  // chain reads strictly left to right and stops at the first value that is cut short, leaving
  // *pItem partly filled, so callers pass a local copy.
  const bool trailer = r.word(&header) && r.word(&pItem->u32GroupID) &&           //
                       r.word(&header) && r.word(&pItem->u32GroupDisplayType) &&  //
                       r.word(&header) && r.word(&priority) &&                    //
                       r.word(&header) && r.word(&pItem->u32Acres) &&             //
                       r.word(&header) && r.word(&unused) &&                      //
                       r.word(&header) && r.real(&pItem->dLon) &&                 //
                       r.word(&header) && r.real(&pItem->dLat) &&                 //
                       r.word(&header) && r.word(&unused) &&                      //
                       r.word(&header) && r.word(&unused);
  if (!trailer) return FALSE;
  pItem->s32Priority = static_cast<S32>(priority);
  *bValidLake = TRUE;
  return TRUE;
}

BOOLEAN U_CHART_GENERIC_bParseLayerInfo(const U8* pu8Bytes, U32 u32Length, char* pcLake, char* pcCounty,
                                        char* pcState, char* pcLayerType) {
  if (pu8Bytes == nullptr) return FALSE;
  // The first three lines, each cut at 255 bytes.
  std::array<std::string, 3> lines;
  U32 line = 0;
  U32 at = 0;
  for (; line < 3 && at < u32Length; ++line) {
    const U32 start = at;
    while (at < u32Length && pu8Bytes[at] != '\n') ++at;
    if (at < u32Length) ++at;  // the line feed belongs to the line
    // The length is cut only for the stored text; at already stands behind the whole line, so the
    // rest of an overlong line is not taken for the next one.
    U32 len = at - start;
    if (len > 255) len = 255;
    lines[line].assign(reinterpret_cast<const char*>(pu8Bytes + start), len);
    lines[line].resize(std::strlen(lines[line].c_str()));  // a zero byte ends a line's text
  }
  // The layer type is on the third line, so a shorter file is refused. The last line needs no line
  // feed.
  if (line < 3) return FALSE;
  std::string first = lines[0];
  // Two commas are required here, unlike in the metadata, where split_place accepts a place name
  // without them.
  if (first.find(',') == std::string::npos || first.find(',', first.find(',') + 1) == std::string::npos) return FALSE;
  split_place(first.c_str(), pcLake, 64, pcCounty, 32, pcState, 32);
  // The state of line 1 ends at white space.
  pcState[std::strcspn(pcState, " \t\r\n")] = 0;
  // The type keeps its line end, as in "AER1940\r\n"; U_CHART_GENERIC_s32FindExistingLayerIndex
  // strips it before comparing.
  copy_text(pcLayerType, 16, lines[2].c_str());
  return pcLayerType[0] != 0 ? TRUE : FALSE;
}

BOOLEAN U_CHART_GENERIC_bParsePartialLine(const U8* pu8Bytes, U32 u32Length, char* pcLayerId) {
  if (pu8Bytes == nullptr || pcLayerId == nullptr) return FALSE;
  U32 len = 0;
  while (len < u32Length && len < 255 && pu8Bytes[len] != '\n' && pu8Bytes[len] != 0) ++len;
  std::string text(reinterpret_cast<const char*>(pu8Bytes), len);
  // A line that is empty or holds nothing but carriage returns names no layer: the id is emptied
  // and the answer is FALSE.
  if (text.find_first_not_of('\r') == std::string::npos) {
    pcLayerId[0] = 0;
    return FALSE;
  }
  // The line feed is kept in the id, cut to 63 characters in all, which is why
  // U_CHART_GENERIC_pGetPartialLayerPath compares just the length of the id it is asked for.
  if (len < u32Length && len < 255 && pu8Bytes[len] == '\n') text += '\n';
  copy_text(pcLayerId, 64, text.c_str());
  return TRUE;
}

// ---- Helpers ----

char* U_CHART_GENERIC_pcFindLayerDescriptor(char* pLayerDir) {
  if (pLayerDir == nullptr) return nullptr;
  for (const auto& row : kDefaultNames.cells) {
    // Letter case is ignored. The result is either a text of the constant table, which must not be
    // written to although the type allows it, or the argument itself, which then lives no longer
    // than the caller's buffer.
    if (strcasecmp(row[0], pLayerDir) == 0) return const_cast<char*>(row[1]);
  }
  return pLayerDir;
}

char* U_CHART_GENERIC_pGetPrefix(char* pFile) {
  // One buffer per thread: the result holds until the next call on the same thread.
  thread_local char prefix[3] = {};
  if (pFile == nullptr) return nullptr;
  FILE* file = std::fopen(pFile, "rbe");
  if (file == nullptr) return nullptr;
  U8 bytes[U_CHART_GENERIC_SETUPDATA_BYTES];
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // The prefix is in bytes 8 and 9, so ten bytes are enough here, while
  // U_CHART_GENERIC_bParseSetupData asks for all 24.
  if (n < 10) return nullptr;
  prefix[0] = static_cast<char>(bytes[8]);
  prefix[1] = static_cast<char>(bytes[9]);
  prefix[2] = 0;
  return prefix;
}

BOOLEAN U_CHART_GENERIC_vSetCacheID(U32 u32Entry, U32 u32Device) {
  if (u32Device > 1 || u32Entry >= s_AvailableLayers.u32NumRecords) return FALSE;
  if (s_bCacheIDsUsedUp[u32Device]) {
    log_me("[%d]%s: no cache id left in slot %u", __LINE__, kSource, u32Device);
    return FALSE;
  }
  // The prepared id is handed out first and the next one made afterwards. The second letter runs
  // fastest: "0AA" to "0AZ", then "0BA", up to "0ZZ", which gives 26 x 26 = 676 ids per slot.
  copy_text(s_AvailableLayers.pRecord[u32Entry].cCacheID, s_cCacheID[u32Device]);
  U32* letters = s_u32CacheID[u32Device];
  if (letters[1] < 'Z') {
    ++letters[1];
  } else if (letters[0] < 'Z') {
    letters[1] = 'A';
    ++letters[0];
  } else {
    // The letters stay at "ZZ" after the last id. Without this flag the next call would give that
    // same id a second time.
    s_bCacheIDsUsedUp[u32Device] = true;
  }
  std::snprintf(s_cCacheID[u32Device], sizeof s_cCacheID[u32Device], "%u%c%c", u32Device,
                static_cast<char>(letters[0]), static_cast<char>(letters[1]));
  return TRUE;
}

void U_CHART_GENERIC_vShiftRecords(U32 u32Start, U32 u32End) {
  if (u32End <= u32Start) return;
  // Copied from the top down so that no record is overwritten before it has moved: for 2 to 4,
  // record 3 goes to 4 and then 2 to 3. Record u32End must be allocated and loses its content;
  // u32Start keeps its old content until the caller replaces it.
  for (U32 i = u32End; i > u32Start; --i) s_AvailableLayers.pRecord[i] = s_AvailableLayers.pRecord[i - 1];
}

void U_CHART_GENERIC_vReprioritizeLayerList(U32 u32LastEntry) {
  const U32 l = u32LastEntry;
  if (l == 0 || l >= s_AvailableLayers.u32NumRecords) return;
  LAYERITEM* e = s_AvailableLayers.pRecord;
  // Nothing to do when the entry before has the same or a lower priority value.
  if (e[l - 1].s32Priority <= e[l].s32Priority) return;
  U32 target = l;
  if (e[l].u32Grouping == 0 && e[l].s32Priority < e[0].s32Priority) {
    target = 0;
  } else {
    // Moves up within the entry's own grouping only. With priorities 1, 3, 5 and a new 2 at the
    // end, it passes 5 and 3 and lands behind 1. The strict comparison keeps entries of equal
    // priority in the order they were added.
    while (target > 0 && e[target - 1].u32Grouping == e[l].u32Grouping && e[target - 1].s32Priority > e[l].s32Priority) {
      --target;
    }
  }
  if (target == l) return;
  // Saved before the shift, which overwrites record l. The cache id travels with the record, so it
  // keeps naming the same layer while list indices change.
  const LAYERITEM moved = e[l];
  U_CHART_GENERIC_vShiftRecords(target, l);
  e[target] = moved;
}

BOOLEAN U_CHART_GENERIC_bReadMetaData(char* cFileName, U32 u32Entry, BOOLEAN* bValidLake, BOOLEAN bWrite,
                                      char* pGroupLakeID, char* pMapVersion) {
  if (bValidLake != nullptr) *bValidLake = FALSE;
  if (cFileName == nullptr || bValidLake == nullptr) return FALSE;
  // The entry number matters only when writing; in query mode it is ignored and the list stays
  // unchanged.
  if (bWrite != FALSE && u32Entry >= s_AvailableLayers.u32NumRecords) return FALSE;
  std::vector<U8> bytes;
  if (!read_file(cFileName, &bytes, kMetaDataLimit)) return FALSE;
  if (bWrite == FALSE) {
    return U_CHART_GENERIC_bParseMetaData(bytes.data(), static_cast<U32>(bytes.size()), nullptr, bValidLake, FALSE,
                                          pGroupLakeID, pMapVersion);
  }
  // Into a copy first: a malformed file leaves the entry as it was.
  LAYERITEM item = s_AvailableLayers.pRecord[u32Entry];
  if (U_CHART_GENERIC_bParseMetaData(bytes.data(), static_cast<U32>(bytes.size()), &item, bValidLake, TRUE, nullptr,
                                     nullptr) == FALSE) {
    return FALSE;
  }
  // The copy started from the existing entry, so what the metadata does not supply, such as path,
  // cache id, grouping and card type, survives the reading.
  s_AvailableLayers.pRecord[u32Entry] = item;
  return TRUE;
}

S32 U_CHART_GENERIC_s32FindExistingLayerIndex(char* cNewLake, char* cLayerType, char* cGroupLakeId,
                                              char* cMapVersion, BOOLEAN* bNewLake, BOOLEAN* bNewLayer,
                                              S32* s32Grouping) {
  *s32Grouping = -1;
  *bNewLake = TRUE;
  *bNewLayer = TRUE;
  // The layer type without the line end of the info file.
  char type[16];
  copy_text(type, cLayerType);
  // Two rounds because a line may end in "\r\n": the first removes the line feed, the second the
  // carriage return.
  for (int k = 0; k < 2; ++k) {
    const std::size_t len = std::strlen(type);
    if (len > 0 && (type[len - 1] == '\n' || type[len - 1] == '\r')) type[len - 1] = 0;
  }
  const U32 n = s_AvailableLayers.u32NumRecords;
  const U32 groups = s_AvailableLayers.u32NumGroups;
  for (U32 g = 0; g < groups && n > 0; ++g) {
    const U32 first = U_CHART_GENERIC_u32FirstLayerOfGroup(g);
    const LAYERITEM& head = s_AvailableLayers.pRecord[first];
    // Both the lake name and the group lake id must match, and letter case counts. Only the first
    // entry of each grouping is compared, as it stands for its lake.
    if (std::strcmp(head.cLakeName, cNewLake) != 0 || std::strcmp(head.cGroupLakeId, cGroupLakeId) != 0) continue;
    *bNewLake = FALSE;
    *s32Grouping = static_cast<S32>(g);
    U32 end = n;
    if (g + 1 < groups) {
      end = U_CHART_GENERIC_u32FirstLayerOfGroup(g + 1);
      // U_CHART_GENERIC_u32FirstLayerOfGroup also gives 0 when a grouping has no entry; such an
      // end would lie at or before the start, so the range then runs to the end of the list.
      if (end <= first) end = n;
    }
    for (U32 i = first; i < end; ++i) {
      const LAYERITEM& e = s_AvailableLayers.pRecord[i];
      if (std::strcmp(e.cLayerType, type) != 0) continue;
      *bNewLayer = FALSE;
      // The recorded item mixes two sources: path and id of the entry already listed, version of
      // the layer just found. If the side list is full the duplicate is still reported to the
      // caller.
      DUPLICATE_LAYERITEM* d = append_side<DUPLICATE_LAYERLIST, DUPLICATE_LAYERITEM>(s_DuplicateLayers);
      if (d != nullptr) {
        copy_text(d->cPath, e.cPath);
        copy_text(d->cLayerId, e.cLayerId);
        copy_text(d->cVersion, cMapVersion);
      }
      return static_cast<S32>(i);
    }
    log_me("[%d]%s: *bNewLake = %d, add new lake %s %s", __LINE__, kSource, *bNewLake, cNewLake, cLayerType);
    // The type is new for a known lake: the index returned is where to insert and not a match, and
    // *bNewLayer, still TRUE, tells the two cases apart.
    return static_cast<S32>(end);
  }
  log_me("[%d]%s: *bNewLake = %d, add new lake %s %s", __LINE__, kSource, *bNewLake, cNewLake, cLayerType);
  return -1;
}

// ---- Builders ----

void U_CHART_GENERIC_vSetupMapPicker(U32 u32Device0, U32 u32Device1, BOOLEAN* bMP0, BOOLEAN* bMP1, BOOLEAN* bCG0,
                                     BOOLEAN* bCG1) {
  // Old entries and ids go first, so a failed run leaves no entry of an earlier card behind, and
  // whatever was added with U_CHART_GENERIC_vAddCard is gone as well.
  reset_cache_ids();
  empty_lists();
  *bMP0 = FALSE;
  *bMP1 = FALSE;
  *bCG0 = FALSE;
  *bCG1 = FALSE;
  U32 n = 0;
  U32 groups = 0;
  // The two device values act as flags: zero means the slot is not to be read. With both zero
  // neither branch reads anything and the lists stay empty.
  bool single = u32Device0 == 0 || u32Device1 == 0;
  if (!single) {
    if (!first_pass(0, &n, &groups, bMP0, bCG0)) return;
    s_AvailableLayers.u32NumRecords = n;
    // Must be set before the second pass, since the search for known lakes runs over this count;
    // at 0 each layer of slot 1 would look like a new lake.
    s_AvailableLayers.u32NumGroups = groups;
    if (n == 0) {
      // Slot 0 gave nothing: slot 1 alone.
      single = true;
    } else {
      // Set before slot 1 is read, so that a listing error there still leaves slot 0's layers
      // usable.
      s_AvailableLayers.bIsLoaded = TRUE;
      if (!second_pass(&n, &groups, bMP1, bCG1)) return;
      log_me("[%d]%s: number of entries = %d, number of lakes = %d\n", __LINE__, kSource, n, groups);
      s_AvailableLayers.u32NumRecords = n;
      s_AvailableLayers.u32NumGroups = groups;
    }
  }
  if (single && (u32Device0 != 0 || u32Device1 != 0)) {
    // Slot 1 when slot 0 holds no card or gave nothing.
    const U32 slot = u32Device0 == 0 || u32Device1 != 0 ? 1 : 0;
    n = 0;
    groups = 0;
    if (!first_pass(slot, &n, &groups, slot == 0 ? bMP0 : bMP1, slot == 0 ? bCG0 : bCG1)) {
      s_AvailableLayers.u32NumRecords = 0;
      return;
    }
    log_me("[%d]%s: number of entries = %d, number of lakes = %d\n", __LINE__, kSource, n, groups);
    s_AvailableLayers.u32NumRecords = n;
    s_AvailableLayers.u32NumGroups = groups;
    s_AvailableLayers.bIsLoaded = n != 0 ? TRUE : FALSE;
  }
  log_entries();
  for (U32 i = 0; i < s_PartialLayers.u32NumRecords; ++i) {
    log_me("[%d]%s: %u %s %s", __LINE__, kSource, i, s_PartialLayers.pRecord[i].cLayerId,
           s_PartialLayers.pRecord[i].cPath);
  }
}

void U_CHART_GENERIC_vAddCard(SC_MAP_CARD_TYPE eCard, U32 u32DeviceNum) {
  const char* name = U_CHART_GENERIC_pcChartCardName(u32DeviceNum);
  log_me("[%d]%s: card type %d, devicenum %u, records %u, card name %s", __LINE__, kSource, eCard, u32DeviceNum,
         s_AvailableLayers.u32NumRecords, name != nullptr ? name : "");
  const std::string root = slot_folder(u32DeviceNum);
  // The name is null for a slot above 1. It points to the slot's shared text, which card_entry
  // copies into each entry.
  if (name == nullptr || root.empty()) return;
  // All entries of this card share the next free grouping number; the count itself is raised once
  // at the end, and not at all if the first entry is refused.
  const U32 grouping = s_AvailableLayers.u32NumGroups;
  LAYERITEM e;
  if (eCard == SATVIEW) {
    card_entry(&e, name, "AER", root, eCard);
    e.s32Priority = 5;
    e.u32GroupDisplayType = 2;
  } else {
    card_entry(&e, name, "2D", root, eCard);
    e.s32Priority = 1;
    e.u32GroupDisplayType = 1;
  }
  if (!insert_entry(e, s_AvailableLayers.u32NumRecords, u32DeviceNum, grouping)) return;
  if (eCard == SHOALCRAFT_PLUS) {
    char plus[64];
    // Cutting the name at 62 characters leaves room for the "+" and the closing zero in the 64
    // bytes.
    std::snprintf(plus, sizeof plus, "%.62s+", name);
    card_entry(&e, plus, "AER", root + "aer/", eCard);
    e.s32Priority = 5;
    e.u32GroupDisplayType = 2;
    insert_entry(e, s_AvailableLayers.u32NumRecords, u32DeviceNum, grouping);
  } else if (eCard == EDGEMARKS) {
    DIR* dir = ::opendir(root.c_str());
    // A folder that cannot be opened skips the loop and leaves the card with its "2D" entry. The
    // folder order is not sorted here; the call to U_CHART_GENERIC_vReprioritizeLayerList places
    // each entry by its priority.
    for (dirent* d = dir != nullptr ? ::readdir(dir) : nullptr; d != nullptr; d = ::readdir(dir)) {
      const char* layer = d->d_name;
      if (std::strcmp(layer, ".") == 0 || std::strcmp(layer, "..") == 0 || strcasecmp(layer, "scmaster") == 0) {
        continue;
      }
      const std::string folder = root + layer;
      // Just sub-folders with an scmaster folder of their own count as layers; their folder name
      // serves as the layer type.
      if (!is_folder(on_card(folder + "/scmaster")) || !path_fits(folder)) continue;
      card_entry(&e, name, layer, folder + "/", eCard);
      e.u32GroupDisplayType = 1;
      e.s32Priority = edge_mark_priority(layer);
      if (!insert_entry(e, s_AvailableLayers.u32NumRecords, u32DeviceNum, grouping)) continue;
      U_CHART_GENERIC_vReprioritizeLayerList(s_AvailableLayers.u32NumRecords - 1);
    }
    if (dir != nullptr) ::closedir(dir);
  }
  s_AvailableLayers.u32NumGroups = grouping + 1;
  if (s_AvailableLayers.u32NumRecords > 0) {
    s_AvailableLayers.bIsLoaded = TRUE;
    for (U32 i = 0; i < s_AvailableLayers.u32NumRecords; ++i) {
      const LAYERITEM& r = s_AvailableLayers.pRecord[i];
      log_me("[%d]%s: record %u: %s %s %s %s %s %s %s %s %u %d", __LINE__, kSource, i, r.cLakeName, r.cCountyName,
             r.cStateName, r.cPath, r.cLayerDescriptor, r.cLayerType, r.cGroupLakeId, r.cCacheID, r.u32Grouping,
             r.s32Priority);
    }
  }
}

// ---- Searches ----

void U_CHART_GENERIC_vFindClosestLake(U32* u32BaseLayer, S32* s32OverlayLayer) {
  *u32BaseLayer = 0;
  *s32OverlayLayer = -1;
  // With an empty list, or without a valid position of the boat, the answer stays at entry 0 and
  // no overlay, so a caller must still check that the list has entries.
  const U32 n = U_CHART_GENERIC_u32NumOfRecords();
  if (n == 0) return;
  S32 lat = 0;
  S32 lon = 0;
  BOOLEAN latValid = FALSE;
  BOOLEAN lonValid = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, &latValid, nullptr) == FALSE || latValid == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &lon, &lonValid, nullptr) == FALSE || lonValid == FALSE) {
    return;
  }
  const POINT boat{lon, lat};
  const LAYERITEM* e = s_AvailableLayers.pRecord;
  const auto distance = [&](U32 i) {
    const POSITION pos{e[i].dLat, e[i].dLon};
    POINT lake{};
    nv_DegrToMeter(&pos, &lake);
    return T_NAV_fDistanceBetweenPoints(&boat, &lake);
  };
  U32 from = 0;
  while (from < n && e[from].eCardType != MAPPICKER) ++from;
  if (from == n) from = 0;
  U32 best = 0;
  U32 bestGroup = 0;
  float bestDistance = distance(from);
  ++from;
  for (U32 g = 1; g < s_AvailableLayers.u32NumGroups; ++g) {
    // The scan goes on from the last hit, which relies on the groupings appearing in rising order.
    // Each lake is measured by its first downloadable entry; a grouping without one is passed over
    // and leaves the start where it was.
    U32 i = from;
    while (i < n && !(e[i].u32Grouping == g && e[i].eCardType == MAPPICKER)) ++i;
    if (i == n) continue;
    from = i + 1;
    const float d = distance(i);
    // On equal distances the earlier lake stays.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      bestGroup = g;
    }
  }
  *u32BaseLayer = best;
  for (U32 i = best; i < n; ++i) {
    // Comparing three characters takes in "AER" as well as "AER1940". The loop does not stop at a
    // hit, so the last aerial entry of the lake is used.
    if (e[i].u32Grouping == bestGroup && std::strncmp(e[i].cLayerType, "AER", 3) == 0) {
      *s32OverlayLayer = static_cast<S32>(i);
    }
  }
  // With an aerial layer present the roles are swapped: the aerial picture becomes the base and
  // the lake's own map is laid over it.
  if (*s32OverlayLayer != -1) {
    *u32BaseLayer = static_cast<U32>(*s32OverlayLayer);
    *s32OverlayLayer = static_cast<S32>(best);
  }
}

U32 U_CHART_GENERIC_u32FirstLayerOfType(SC_MAP_CARD_TYPE eType) {
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); ++i) {
    if (s_AvailableLayers.pRecord[i].eCardType == eType) return i;
  }
  // 0 stands both for the first entry and for no match, so a caller that needs to know must check
  // the card type of entry 0.
  return 0;
}

U32 U_CHART_GENERIC_u32FirstLayerOfGroup(U32 u32Grouping) {
  for (U32 i = 0; i < s_AvailableLayers.u32NumRecords; ++i) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) return i;
  }
  // As with the search by type, 0 also means that no entry has this grouping. The raw record count
  // is used, so this answers even before the list is marked as loaded.
  return 0;
}

U32 U_CHART_GENERIC_u32IndexFromCacheID(char* pCacheID) {
  const U32 n = U_CHART_GENERIC_u32NumOfRecords();
  if (pCacheID == nullptr) return n;
  for (U32 i = 0; i < n; ++i) {
    if (std::strcmp(s_AvailableLayers.pRecord[i].cCacheID, pCacheID) == 0) return i;
  }
  // Not found gives the record count, one past the last index, and so does a null id. For an empty
  // list that is 0, so the result must be compared with the count before use.
  return n;
}

S32 U_CHART_GENERIC_s32GetIndexFromProductLayerID(char* pProductID) {
  const U32 n = U_CHART_GENERIC_u32NumOfRecords();
  if (pProductID == nullptr) return static_cast<S32>(n);
  for (U32 i = 0; i < n; ++i) {
    if (std::strcmp(s_AvailableLayers.pRecord[i].cLayerId, pProductID) == 0) return static_cast<S32>(i);
  }
  return static_cast<S32>(n);
}

// ---- Per entry ----

char* U_CHART_GENERIC_pGetLayerID(U32 u32Index) {
  // Gives the layer type, such as "2D" or "AER"; the id from the metadata comes from
  // U_CHART_GENERIC_pGetProductLayerID.
  return loaded_index(u32Index) ? s_AvailableLayers.pRecord[u32Index].cLayerType : nullptr;
}

char* U_CHART_GENERIC_pGetLayerPath(U32 u32Index) {
  if (!loaded_index(u32Index)) return nullptr;
  LAYERITEM& e = s_AvailableLayers.pRecord[u32Index];
  // The folder is looked up on the card at each call, so an entry whose scmaster folder can no
  // longer be reached gives null although it is still listed.
  return scmaster_exists(e) ? e.cPath : nullptr;
}

char* U_CHART_GENERIC_pGetChartCacheID(U32 u32Index) {
  if (!loaded_index(u32Index)) return nullptr;
  LAYERITEM& e = s_AvailableLayers.pRecord[u32Index];
  if (!scmaster_exists(e)) return nullptr;
  log_me("[%d]%s: pCacheID %s", __LINE__, kSource, e.cCacheID);
  return e.cCacheID;
}

BOOLEAN U_CHART_GENERIC_bChartValid(S32 s32Index) {
  // The index is signed so that the -1 some searches return can be passed in directly and is
  // refused.
  if (s32Index < 0 || !loaded_index(static_cast<U32>(s32Index))) return FALSE;
  return scmaster_exists(s_AvailableLayers.pRecord[s32Index]) ? TRUE : FALSE;
}

char* U_CHART_GENERIC_pGetProductLayerID(U32 u32Index) {
  if (U_CHART_GENERIC_bChartValid(static_cast<S32>(u32Index)) == FALSE) return nullptr;
  LAYERITEM& e = s_AvailableLayers.pRecord[u32Index];
  // Restricted to downloadable layers, because card_entry fills the id of a whole card with its
  // layer type, which is no product id. The version is handled the same way below.
  return e.eCardType == MAPPICKER ? e.cLayerId : nullptr;
}

char* U_CHART_GENERIC_pGetProductLayerVersion(U32 u32Index) {
  if (U_CHART_GENERIC_bChartValid(static_cast<S32>(u32Index)) == FALSE) return nullptr;
  LAYERITEM& e = s_AvailableLayers.pRecord[u32Index];
  return e.eCardType == MAPPICKER ? e.cVersion : nullptr;
}

U32 U_CHART_GENERIC_u32GetGroupingFromIndex(U32 u32Index) {
  return loaded_index(u32Index) ? s_AvailableLayers.pRecord[u32Index].u32Grouping : 0;
}

U32 U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(U32 u32Index) {
  // An index that is refused gives 1, the display type U_CHART_GENERIC_vAddCard gives a "2D"
  // entry.
  return loaded_index(u32Index) ? s_AvailableLayers.pRecord[u32Index].u32GroupDisplayType : 1;
}

SC_MAP_CARD_TYPE U_CHART_GENERIC_eGetCardTypeFromIndex(U32 u32Index) {
  return loaded_index(u32Index) ? s_AvailableLayers.pRecord[u32Index].eCardType : UNKNOWN;
}

// ---- Per grouping ----

U32 U_CHART_GENERIC_u32GetMapPickerGroups() {
  return s_AvailableLayers.bIsLoaded != FALSE ? s_AvailableLayers.u32NumGroups : 0;
}

U32 U_CHART_GENERIC_u32NumberLayers(U32 u32Grouping) {
  U32 count = 0;
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); ++i) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) ++count;
  }
  return count;
}

char* U_CHART_GENERIC_pGetGroupLakeID(U32 u32Grouping) {
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); ++i) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) return s_AvailableLayers.pRecord[i].cGroupLakeId;
  }
  return nullptr;
}

char* U_CHART_GENERIC_pGetMapPickerLakeName(U32 u32Grouping) {
  char* name = nullptr;
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); ++i) {
    // No early return, so the last entry of the grouping names the lake: a SHOALCRAFT_PLUS card,
    // listed as its name and then its name with "+", is shown with the "+".
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) name = s_AvailableLayers.pRecord[i].cLakeName;
  }
  return name;
}

BOOLEAN U_CHART_GENERIC_vGetMapPickerLayers(LAYERINFONODE* pLayerInfo, U32 u32Grouping, U32 u32AllocatedLayers) {
  if (s_AvailableLayers.bIsLoaded == FALSE) return FALSE;
  U32 filled = 0;
  // Stops when the caller's array is full and drops the rest. TRUE means that a list is loaded,
  // even if no entry had this grouping; the number filled is not reported, so the array should be
  // sized with U_CHART_GENERIC_u32NumberLayers.
  for (U32 i = 0; i < s_AvailableLayers.u32NumRecords && filled < u32AllocatedLayers; ++i) {
    const LAYERITEM& e = s_AvailableLayers.pRecord[i];
    if (e.u32Grouping != u32Grouping) continue;
    LAYERINFONODE& node = pLayerInfo[filled++];
    // Cleared first: a narrow copy at its limit is not ended by the copy.
    node = LAYERINFONODE{};
    // The position in the whole list, not within the lake, so it can be passed to the per-entry
    // getters until the list changes.
    node.u32Index = i;
    node.s32GroupIndex = static_cast<S32>(e.u32Grouping);
    U_WSTRING_vAscii2Unicode(node.cLakeName, e.cLakeName, 31, FALSE);
    U_WSTRING_vAscii2Unicode(node.cLayerName, e.cLayerType, 7, FALSE);
    U_WSTRING_vAscii2Unicode(node.cLayerDescriptor, e.cLayerDescriptor, 63, FALSE);
  }
  return TRUE;
}

// ---- Sizes and side lists ----

U32 U_CHART_GENERIC_u32NumOfRecords() {
  // Counts 0 until the list is marked as loaded, which makes the searches looping over this count
  // find nothing before that.
  return s_AvailableLayers.bIsLoaded != FALSE ? s_AvailableLayers.u32NumRecords : 0;
}
// The side lists are not tied to the loaded flag: partial layers can be read even when no whole
// layer was found.
U32 U_CHART_GENERIC_u32NumOfDuplicateRecords() { return s_DuplicateLayers.u32NumRecords; }
U32 U_CHART_GENERIC_u32NumOfPartialRecords() { return s_PartialLayers.u32NumRecords; }

char* U_CHART_GENERIC_pGetDuplicateProductLayerID(U32 u32Index) {
  return u32Index < s_DuplicateLayers.u32NumRecords ? s_DuplicateLayers.pRecord[u32Index].cLayerId : nullptr;
}

char* U_CHART_GENERIC_pGetDuplicateProductLayerVersion(U32 u32Index) {
  return u32Index < s_DuplicateLayers.u32NumRecords ? s_DuplicateLayers.pRecord[u32Index].cVersion : nullptr;
}

char* U_CHART_GENERIC_pGetPartialProductLayerID(U32 u32Index) {
  return u32Index < s_PartialLayers.u32NumRecords ? s_PartialLayers.pRecord[u32Index].cLayerId : nullptr;
}

char* U_CHART_GENERIC_pGetPartialLayerPath(char* pProductLayerID) {
  log_me("[%d]%s: s_PartialLayers.u32NumRecords %d", __LINE__, kSource, s_PartialLayers.u32NumRecords);
  if (pProductLayerID == nullptr) return nullptr;
  const std::size_t len = std::strlen(pProductLayerID);
  for (U32 i = 0; i < s_PartialLayers.u32NumRecords; ++i) {
    INCOMPLETE_LAYERITEM& p = s_PartialLayers.pRecord[i];
    log_me("[%d]%s: %s %s", __LINE__, kSource, p.cLayerId, pProductLayerID);
    // The stored id may still end in its line break, so only the length of the asked id is
    // compared; the first entry that begins with it wins.
    if (std::strncmp(p.cLayerId, pProductLayerID, len) == 0) return p.cPath;
  }
  return nullptr;
}

void U_CHART_GENERIC_vResetLayerListForTests() {
  empty_lists();
  reset_cache_ids();
}
