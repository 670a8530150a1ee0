// The chart cards: slot kinds, set-up, loading of the vendor charts, the
// lake-chart layer set-up, card queries and getters.
#include "chart/t_chart_cards.h"

#include <strings.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/t_chart_choice.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav_keys.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/svc_clock.h"
#include "runtime/u_file.h"

using namespace t_chart;

// Fills 22 entries with the same untranslated text and leaves the last five null, so whoever
// indexes a table built with it must be ready for a null pointer there.
#define CHART_NAME_PHRASE(name, text)                                                                  \
  const ARRAY_OF_STRING_PTRS name = {text, text, text, text, text,    text,    text,    text,    text, \
                                     text, text, text, text, text,    text,    text,    text,    text, \
                                     text, text, text, text, nullptr, nullptr, nullptr, nullptr, nullptr}

// A const object at namespace scope is normally private to its source file. These two tables can
// be used elsewhere because the header declares them extern before this point, so keep those
// declarations.
CHART_NAME_PHRASE(Bathorix, "Bathorix");
CHART_NAME_PHRASE(Korvel, "Korvel");

namespace {

constexpr const char* kSource = "T_CHART";

// Rows 0 (the default) to 25.
constexpr std::array<CHART_LANGUAGE_CODES, 26> kLanguageCodes = {{
    {"EN", 1, 0},  // default
    {"DA", 1, 5}, {"NL", 1, 6}, {"FI", 1, 8}, {"FR", 3, 1}, {"DE", 4, 3}, {"EL", 1, 10}, {"HU", 1, 0},
    {"IT", 2, 4}, {"NO", 1, 7}, {"PL", 1, 0}, {"PT", 1, 0}, {"ES", 5, 2}, {"SV", 1, 9},  {"CS", 1, 0},
    {"EN", 1, 0}, {"EN", 1, 0}, {"EN", 1, 0}, {"EN", 1, 0}, {"EN", 1, 0}, {"EN", 1, 0},  {"EN", 1, 0},
    {"EN", 1, 0}, {"EN", 1, 0}, {"EN", 1, 0}, {"EN", 1, 0},
}};

// The chart list of the last scan.
std::array<CHARTCONFIG2, T_CHART_MAX_CHARTS> s_aChartList{};

// The unit's folder of a slot as the in-house engine names it.
constexpr const char* kSlotFolder[2] = {"/mnt/mmc0/", "/mnt/mmc1/"};

// The fallback comes back both when the item cannot be fetched and when it is marked not valid. A
// caller that must tell a stored value from an equal fallback, such as a real 0 from fallback 0,
// has to pass ok.
U32 fetch_u32(FOURCHARID id, U32 fallback, bool* ok = nullptr) {
  U32 v = fallback;
  BOOLEAN valid = FALSE;
  const bool good = H_DATABASE_bFetchU32(id, &v, &valid, nullptr) != FALSE && valid != FALSE;
  if (ok != nullptr) *ok = good;
  return good ? v : fallback;
}

S32 fetch_s32(FOURCHARID id, S32 fallback, bool* ok = nullptr) {
  S32 v = fallback;
  BOOLEAN valid = FALSE;
  const bool good = H_DATABASE_bFetchS32(id, &v, &valid, nullptr) != FALSE && valid != FALSE;
  if (ok != nullptr) *ok = good;
  return good ? v : fallback;
}

void put_s32(FOURCHARID id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_u32(FOURCHARID id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// A device folder (host path) of a card slot; "" when it cannot be made.
std::string card_folder(U32 slot) { return t_chart::device_folder("mmc", static_cast<int>(slot)); }

U8 attributes(const std::string& path) { return FS_GetFileAttributes(path.c_str()); }
// A folder counts as existing just as a file does; a caller that needs a folder has to test the
// directory bit itself, as T_CHART_eProbeSlot does for aer/Scmaster.
bool exists(const std::string& path) { return attributes(path) != FS_ATTR_NONE; }

bool kind_between(S32 kind, S32 low, S32 high) { return kind >= low && kind <= high; }

// ---- The saved lake-chart layer choice ----

// Index item `index` with its card kind and cache id items names a record of
// the chart layer list that is still there.
bool saved_choice_holds(FOURCHARID index, FOURCHARID kind, FOURCHARID cacheId, U32 records, S32* out) {
  // The checks run from cheap to specific: index in range, same card kind, same cache id. The
  // index alone is not enough, because after a change of card the same position can belong to
  // another chart. The output is written only when all of them pass.
  bool ok = false;
  const S32 i = fetch_s32(index, -1, &ok);
  if (!ok || i < 0 || static_cast<U32>(i) >= records) return false;
  // The fallback is one below UNKNOWN, so a missing saved kind does not match even a record whose
  // kind is UNKNOWN.
  if (U_CHART_GENERIC_eGetCardTypeFromIndex(static_cast<U32>(i)) != fetch_s32(kind, UNKNOWN - 1)) return false;
  void* saved = nullptr;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchVoidPointer(cacheId, &saved, &valid, nullptr) == FALSE || valid == FALSE || saved == nullptr) {
    return false;
  }
  const char* current = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(i));
  // Compares the text of the two ids, not the pointers, since the saved id and the list's id are
  // separate strings.
  if (current == nullptr || std::strcmp(current, static_cast<const char*>(saved)) != 0) return false;
  *out = i;
  return true;
}

// The base layer decides the result: without it nothing is restored and the indices stay
// untouched. Each overlay is optional and falls back to -1 (none) on its own, so TRUE does not
// mean that an overlay was restored.
BOOLEAN restore_saved_choice() {
  const U32 records = U_CHART_GENERIC_u32NumOfRecords();
  if (records == 0) return FALSE;
  S32 index = -1;
  if (!saved_choice_holds(FOURCC("SCB1"), FOURCC("SCB2"), FOURCC("SCB3"), records, &index)) {
    log_me("[%d]%s: saved base layer not restored", __LINE__, kSource);
    return FALSE;
  }
  s_u32BaseLayerIndex = static_cast<U32>(index);
  // Only one base index is saved, so the right side starts with the same base as the left; the
  // overlays have separate items for each side.
  s_u32BaseLayerIndexR = static_cast<U32>(index);
  log_me("[%d]%s: saved base layer %d restored", __LINE__, kSource, index);
  s_s32OverlayLayerIndex = -1;
  if (saved_choice_holds(FOURCC("SCO1"), FOURCC("SCO2"), FOURCC("SCO3"), records, &index)) {
    s_s32OverlayLayerIndex = index;
    log_me("[%d]%s: saved overlay %d restored", __LINE__, kSource, index);
  }
  s_s32OverlayLayerIndexR = -1;
  if (saved_choice_holds(FOURCC("SO1R"), FOURCC("SO2R"), FOURCC("SO3R"), records, &index)) {
    s_s32OverlayLayerIndexR = index;
    log_me("[%d]%s: saved right overlay %d restored", __LINE__, kSource, index);
  }
  return TRUE;
}

// ---- Loading ----

// Bytes of the allocator for `n` bytes of records: whole 8-byte units, so
// that every record keeps the alignment of its pointers on this host.
U32 record_bytes(std::size_t n) { return static_cast<U32>((n + 7u) & ~std::size_t{7}); }

// No constructor runs on the memory, so the caller has to fill or clear the record before using
// it. The size is rounded up: three S32 values take 12 bytes and ask for 16.
template <typename T>
T* allocate(std::size_t count = 1) {
  return static_cast<T*>(T_CHART_pvMalloc(record_bytes(sizeof(T) * count)));
}

// Only drops the pointers and frees nothing. The records belong to the chart allocator and go
// together when undo_loading resets it.
void clear_tables() {
  for (S32 i = 0; i < T_CHART_MAX_CHARTS; ++i) {
    s_pResourceContext[i] = nullptr;
    s_MapDirectory[i] = nullptr;
    s_nBestChartScale[i] = nullptr;
    g_pBluePagesTable[i] = nullptr;
    g_pBluePagesTable2[i] = nullptr;
  }
}

// Makes one port table, either for a separate port file (address 0) or for the port pages inside a
// chart (their address). The order matters: the reset comes first so that it cannot wipe the
// filters, and status and address are set before the table is read.
BPTABLE* port_table(SINT status, UINT32 address, SINT chartId, SINT language) {
  BPTABLE* table = allocate<BPTABLE>();
  bp_ResetBPTable(table);
  table->slSiteFilter = -1;
  table->slSubFilter = -1;
  bp_SetBluePagesStatus(table, status, address);
  bp_ReadBPTableAddr(table, chartId);
  // When the wanted language is refused, language 1 is set instead, the port-page code of the
  // default row, so the table is not left with the refused choice.
  if (bp_SetLanguage(table, language) != VENDOR_OK) bp_SetLanguage(table, 1);
  return table;
}

// The tables of list position i (a failed read jumps over this frame).
void load_entry(S32 i, const CHART_LANGUAGE_CODES& codes) {
  // The tables of this position are nulled before anything can return early, so a skipped entry
  // shows as null and not as leftovers of an earlier loading. s_MapDirectory is left alone because
  // the scan has just filled it.
  s_pResourceContext[i] = nullptr;
  s_nBestChartScale[i] = nullptr;
  g_pBluePagesTable[i] = nullptr;
  g_pBluePagesTable2[i] = nullptr;
  const CHARTCONFIG2& entry = s_aChartList[static_cast<std::size_t>(i)];
  const SINT id = entry.iChartId;
  // The id indexes the per-chart arrays further down, so an entry whose id lies outside them is
  // skipped with its tables null.
  if (id < 0 || id >= T_CHART_MAX_CHARTS) return;
  RESOURCECONTEXT2* context = allocate<RESOURCECONTEXT2>();
  std::memset(context, 0, sizeof *context);
  context->iChartId = id;
  context->iLanguage = 0;
  // The context is entered in the table before its languages are read, so a chart without a
  // language directory can still be found by its id.
  s_pResourceContext[i] = context;
  // Port-page and photo files are no chart files: their languages are not
  // asked for (the read would run past a short file's end).
  const CHART_FILETYPE type = U_CHART_CACHE_eGetChartFileType(id);
  const bool chartFile = type != CHART_FILETYPE_BP2 && type != CHART_FILETYPE_AP;
  if (chartFile && ch2_LoadLanguageDirectory(id, context, s_MapDirectory[i]) == VENDOR_OK) {
    // The first code the chart accepts wins: "LL", then the UI language's code, then English. For
    // UI language 5 the order is "LL", "DE", "EN". The text table is loaded even when all three
    // are refused.
    for (const char* code : {"LL", codes.pcChartText, "EN"}) {
      if (ch2_SetLanguage(context, code) == VENDOR_OK) break;
    }
    ch2_LoadTextResourceTable(context);
  }
  if (type == CHART_FILETYPE_VC2) {
    // A chart can have port pages from two places, and each is looked up on its own: a companion
    // file goes to g_pBluePagesTable2, pages within the chart to g_pBluePagesTable. Either or both
    // may stay null.
    const S32 bp2 = U_CHART_CACHE_s32GetBP2ChartId(id);
    if (bp2 != -1) g_pBluePagesTable2[i] = port_table(BP_STATUS_BP2, 0, bp2, codes.iPortPages);
    BPDIRECTORY2 directory{};
    UINT32 address = 0;
    if (ch2_LoadBluePagesDirectory(id, &directory) == VENDOR_OK &&
        ch2_GetBluePagesAddress(&directory, &address, 1) == VENDOR_OK) {
      g_pBluePagesTable[i] = port_table(BP_STATUS_IN_CHART, address, id, codes.iPortPages);
    }
  }
  // One scale is worked out per map, in the order of the map directory, so both share the index j.
  // A chart without maps keeps a null table, which users have to test for.
  if (const MAPDIRECTORY2* directory = s_MapDirectory[i]; directory != nullptr && directory->iNumOfMaps > 0) {
    S32* best = allocate<S32>(static_cast<std::size_t>(directory->iNumOfMaps));
    for (SINT j = 0; j < directory->iNumOfMaps; ++j) best[j] = T_CHART_s32BestChartScale(directory->sMapHeader[j]);
    s_nBestChartScale[i] = best;
  }
  // These two arrays are indexed by chart id, while the tables above are indexed by list position
  // i. Do not mix the two.
  s_bChartDeviceIsRemovable[id] = entry.bDeviceIsRemovable != 0 ? TRUE : FALSE;
  s_eMapPickerFileType[id] = static_cast<CHART_SELECT_FILE_TYPE>(entry.ucMapPickerFileType);
}

// TRUE when every entry loaded; FALSE when a read failed and jumped back.
BOOLEAN load_tables(const CHART_LANGUAGE_CODES& codes) {
  // The arming object owns the jump buffer and must live as long as the loop, because a failed
  // read anywhere below load_entry comes back to the setjmp. The jump runs no destructors, so
  // load_entry and what it calls must not hold locals that need one, such as a lock or a
  // std::string.
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return FALSE;
  for (S32 i = 0; i < s_nNumCharts; ++i) load_entry(i, codes);
  return TRUE;
}

// Everything a failed loading leaves goes: files, tables, the card source,
// the lake-chart layer choice and the allocator's memory.
void undo_loading() {
  // Files are closed and pointers dropped before the allocator is reset, so that no table points
  // into memory already given back. The layer choice made by restore_saved_choice is reset here as
  // well.
  U_CHART_CACHE_vCloseAllChartFiles();
  clear_tables();
  s_nNumCharts = 0;
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vResetLayerIndices();
  T_CHART_vResetChartMemory();
  // The caller T_CHART_vLoadCharts already holds RES_CHART_MMC, so the lock order is
  // RES_CHART_MMC, then RES_CHART_IMAGES. Code that takes both must keep to it or risk a deadlock.
  MutexGuard lock(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
}

// ---- The lake-chart layer choice ----

void set_overlay_main(S32 overlay) {
  s_s32OverlayLayerIndex = overlay;
  if (overlay < 0) {
    s_s32OverlayLayerIndex = -1;
    s_pOverlayCacheID = nullptr;
    put_s32(FOURCC("CLGO"), -1);
  } else {
    s_pOverlayCacheID = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(overlay));
    put_s32(FOURCC("CLGO"), static_cast<S32>(U_CHART_GENERIC_u32GetGroupingFromIndex(static_cast<U32>(overlay))));
  }
  put_s32(FOURCC("CLMO"), s_s32OverlayLayerIndex);
}

// The right side's counterpart. The overlay passed in must be -1 for none or the index of a record
// in the layer list.
void set_overlay_right(S32 overlay) {
  s_s32OverlayLayerIndexR = overlay;
  if (overlay == -1) {
    s_pOverlayCacheIDR = nullptr;
    put_s32(FOURCC("CLGR"), -1);
  } else {
    s_pOverlayCacheIDR = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(overlay));
    put_s32(FOURCC("CLGR"), static_cast<S32>(U_CHART_GENERIC_u32GetGroupingFromIndex(static_cast<U32>(overlay))));
  }
  put_s32(FOURCC("CLRO"), s_s32OverlayLayerIndexR);
}

// The closest-lake choice of a map-picker card; TRUE when it was made.
BOOLEAN closest_lake(U32* base, S32* overlay) {
  if (U_CHART_GENERIC_u32GetMapPickerGroups() == 0) return FALSE;
  U_CHART_GENERIC_vFindClosestLake(base, overlay);
  s_u32BaseLayerIndex = *base;
  s_u32BaseLayerIndexR = *base;
  s_s32OverlayLayerIndex = *overlay;
  s_s32OverlayLayerIndexR = *overlay;
  T_CHART_vSetSatelliteLayer(*base, *overlay, FALSE);
  T_CHART_vSetSatelliteLayer(*base, *overlay, TRUE);
  return TRUE;
}

}  // namespace

const CHART_LANGUAGE_CODES& T_CHART_rGetLanguageCodes(U32 nLanguage) {
  // The argument is unsigned, so a negative language arrives as a huge number and also ends at row
  // 0. Language 4 gives "FR" with port code 3; language 26 gives the default row.
  return nLanguage >= 1 && nLanguage < kLanguageCodes.size() ? kLanguageCodes[nLanguage] : kLanguageCodes[0];
}

// ---- Slot kinds ----

SC_MAP_CARD_TYPE T_CHART_eMinfoKind(const char* pcBytes, std::size_t nBytes) {
  static constexpr char kSatview[] = "Satview";
  static constexpr char kDelta[] = "Louisiana Delta 1";
  std::size_t at = 0;
  for (int line = 1; line <= 6 && at < nBytes; ++line) {
    // As fgets into 256 bytes: up to a line feed, at most 255 characters.
    char text[256];
    std::size_t n = 0;
    while (at < nBytes && n < sizeof text - 1) {
      const char c = pcBytes[at++];
      text[n++] = c;
      if (c == '\n') break;
    }
    text[n] = 0;
    // The length leaves out the closing zero of the constant, which makes this a test of how the
    // line begins: "SATVIEW Lakes" matches too. The sixth-line test works the same way but minds
    // upper and lower case.
    if (line == 2 && strncasecmp(text, kSatview, sizeof kSatview - 1) == 0) return SATVIEW;
    if (line == 6 && std::strncmp(text, kDelta, sizeof kDelta - 1) == 0) return SATVIEW;
  }
  return UNKNOWN;
}

// The first matching test decides, so the order is part of the result: a card with vendor charts
// is VENDOR even if it also carries lake charts. Without ScMaster/setup.bin no lake-chart kind is
// possible.
SC_MAP_CARD_TYPE T_CHART_eProbeSlot(U32 slot) {
  const std::string root = card_folder(slot);
  // The range test also protects kSlotFolder below, which has two entries.
  if (root.empty() || slot > 1) return UNKNOWN;
  if (exists(on_card(root + "vendor/charts"))) return VENDOR;
  char unitFolder[16];
  std::snprintf(unitFolder, sizeof unitFolder, "%s", kSlotFolder[slot]);
  if (U_CHART_GENERIC_bHasTovrineBasemap(unitFolder) != FALSE) return TOVRIEN_BASEMAP;
  if (U_CHART_GENERIC_bHasTovrineMap(unitFolder) != FALSE) return TOVRIEN_MAP;
  const std::string setup = on_card(root + "ScMaster/setup.bin");
  if (!exists(setup)) return UNKNOWN;
  // The prefix query gets a writable copy of the path, which has to stay alive for as long as the
  // prefix is used.
  std::string setupName = setup;
  const char* prefix = U_CHART_GENERIC_pGetPrefix(setupName.data());
  std::string minfo;
  // A prefix with a zero byte names no file (the name would end in the folder).
  if (prefix != nullptr && prefix[0] != 0 && prefix[1] != 0) {
    char name[32];
    std::snprintf(name, sizeof name, "ScMaster/%c%cminfo.txt", prefix[0], prefix[1]);
    minfo = on_card(root + name);
  }
  // An info file that opens settles the kind for good, even as UNKNOWN, and the file tests below
  // are not reached. If it is missing or does not open, they decide.
  if (!minfo.empty() && exists(minfo)) {
    if (FILE* file = std::fopen(minfo.c_str(), "rb"); file != nullptr) {
      // Six lines of at most 255 characters are all the probe reads.
      char bytes[6 * 256];
      const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
      std::fclose(file);
      return T_CHART_eMinfoKind(bytes, n);
    }
  }
  if (exists(on_card(root + "lakes/lakelist.txt"))) {
    // A lake list without scqvcg.bin ends as UNKNOWN and does not fall through to the SHOALCRAFT
    // default.
    return exists(on_card(root + "lakes/scqvcg.bin")) ? CATCHSIGNAL : UNKNOWN;
  }
  if (const std::string grid = on_card(root + "ScMaster/mwgrddef.bin"); exists(grid)) {
    log_me("[%d]%s: %s exists in slot %d\n", __LINE__, kSource, grid.c_str(), static_cast<int>(slot));
    return EDGEMARKS;
  }
  const U8 aer = attributes(on_card(root + "aer/Scmaster"));
  // The mark for a missing path is ruled out before the directory bit is read, because it is not a
  // set of flags. A plain file of that name also gives SHOALCRAFT.
  return aer != FS_ATTR_NONE && (aer & FS_ATTR_DIRECTORY) != 0 ? SHOALCRAFT_PLUS : SHOALCRAFT;
}

void T_CHART_vEstablishChartTypesInSlots(BOOLEAN bForce) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CLMR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  NAV_hooks().editResetState();
  s_eSlotType[0] = UNKNOWN;
  s_eSlotType[1] = UNKNOWN;
  // Forcing changes nothing more: the kinds were just cleared.
  (void)bForce;
  // Only slot 0 is probed.
  s_eSlotType[0] = T_CHART_eProbeSlot(0);
  log_me("[%d]%s: update CSL0 %d, CSL1 %d", __LINE__, kSource, static_cast<int>(s_eSlotType[0]),
         static_cast<int>(s_eSlotType[1]));
  put_s32(FOURCC("CSL0"), s_eSlotType[0]);
  put_s32(FOURCC("CSL1"), s_eSlotType[1]);
  // Raised last, so whoever reacts to 'CSLR' finds both slot kinds already published.
  // T_CHART_vSetupCharts then waits for it to go back to 0.
  put_s32(FOURCC("CSLR"), TRUE);
}

// ---- Set-up ----

void T_CHART_vSetupCharts(U32 nLanguage) {
  // The navigation task answers 'CSLR' once it has built the layer list; a
  // task that never answers holds the charts back 10 s at most.
  const U64 start = svc_clock::mono_ms();
  for (;;) {
    S32 pending = 0;
    BOOLEAN valid = FALSE;
    // An item that cannot be fetched counts as answered, so the wait does not hang on a missing
    // item. At one look every 2 ms, the 10 s limit allows about 5000 looks.
    if (H_DATABASE_bFetchS32(FOURCC("CSLR"), &pending, &valid, nullptr) == FALSE || pending == 0) break;
    if (svc_clock::mono_ms() - start >= T_CHART_CSLR_WAIT_MS) {
      log_me("[%d]%s: no answer to CSLR in %u ms, going on with the layer list as it is", __LINE__, kSource,
             T_CHART_CSLR_WAIT_MS);
      break;
    }
    svc_clock::svc_usleep(T_CHART_CSLR_POLL_US);
  }
  // Has to follow the wait, because the saved indices are checked against the records of the
  // finished layer list.
  const BOOLEAN restored = restore_saved_choice();
  T_CHART_vLoadCharts(nLanguage);
  U_CHART_GENERIC_bIsChartCardValid_TovrineChartData();
  T_CHART_vRegisterMapPickerMenuItem();
  switch (s_MapPicker) {
    case CHART_SELECT_QV_VX:
    case CHART_SELECT_TOVRINE_BASEMAP:
      U_CHART_GENERIC_vChartCardOpenTovrine(s_u32BaseLayerIndex, 1024, 768, FALSE);
      break;
    case CHART_SELECT_INTERNAL:
    case CHART_SELECT_VENDOR:
      U_CHART_GENERIC_vSetChartSourceVendor();
      break;
    case CHART_SELECT_QV_LEGACY:
      // One result serves as all three flags. If only the base was restored, the overlays are
      // still treated as saved, and their -1 is published as "none".
      T_CHART_vSetupLegacyCharts(restored, restored, restored);
      break;
    case CHART_SELECT_CHART:
    case CHART_SELECT_FISHINGCHIP:
      break;
    case CHART_SELECT_AUTO:
    default: {
      char folder0[16];
      char folder1[16];
      std::snprintf(folder0, sizeof folder0, "%s", kSlotFolder[0]);
      std::snprintf(folder1, sizeof folder1, "%s", kSlotFolder[1]);
      // The order sets the priority: an in-house map in either slot, a lake-chart card in slot 0,
      // a vendor card, then other in-house data. The last two branches leave s_s32AutoSetting as
      // it was, and a source already in lake-chart mode is not switched to vendor.
      if (U_CHART_GENERIC_bHasTovrineMap(folder0) != FALSE || U_CHART_GENERIC_bHasTovrineMap(folder1) != FALSE) {
        U_CHART_GENERIC_vChartCardOpenTovrine(s_u32BaseLayerIndex, 1024, 768, FALSE);
        s_s32AutoSetting = 4;
      } else if (kind_between(s_eSlotType[0], EDGEMARKS, SHOALCRAFT_PLUS)) {
        T_CHART_vSetupLegacyCharts(restored, restored, restored);
        s_s32AutoSetting = 5;
      } else if (T_CHART_bVendorCardAvailable() != FALSE) {
        U_CHART_GENERIC_vSetChartSourceVendor();
        s_s32AutoSetting = 6;
      } else if (U_CHART_GENERIC_bHasTovrineData() != FALSE) {
        U_CHART_GENERIC_vChartCardOpenTovrine(s_u32BaseLayerIndex, 1024, 768, FALSE);
      } else if (U_CHART_GENERIC_eGetChartSourceMode() != CSM_SHOALCRAFT) {
        U_CHART_GENERIC_vSetChartSourceVendor();
      }
      break;
    }
  }
  log_me("[%d]%s: charts set up, source choice %u, auto %d", __LINE__, kSource, static_cast<unsigned>(s_MapPicker),
         s_s32AutoSetting);
}

S32 T_CHART_s32BestChartScale(const MAPHEADER2& header) {
  // The factor 1.4427 is 1 / ln 2 and turns the natural logarithm into log2. With fMinField 7409
  // the product is about 2, the term 1, and a maximum overzoom of 2 gives 2 + 15 + 1 = 18.
  // fMinField must be above zero for the logarithm to be finite.
  const double term = std::log(static_cast<double>(header.fMinField) * 0.00026993904776301513) * 1.4426950420544162;
  return header.sEnvLim.iMaxOvz + 15 + static_cast<S32>(std::lrint(term));
}

void T_CHART_vLoadCharts(U32 nLanguage) {
  // The port tables are made (and on a failed read freed) here.
  MutexGuard ports(RES_CHART_MMC);
  const CHART_LANGUAGE_CODES& codes = T_CHART_rGetLanguageCodes(nLanguage);
  // A read error starts the loading again (the cards are scanned anew); after
  // the last restart the flash alone is scanned, once.
  for (S32 attempt = 0; attempt <= T_CHART_LOAD_RESTARTS + 1; ++attempt) {
    const BOOLEAN cards = attempt <= T_CHART_LOAD_RESTARTS ? TRUE : FALSE;
    s_nNumCharts = T_CHART_READB_nInitChartsFrom(s_aChartList.data(), s_MapDirectory.data(), cards);
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("IPEN"), U_CHART_CACHE_bSetupDirarovaCharts(), P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NEVER_EXPIRES);
    if (load_tables(codes) != FALSE) {
      log_me("[%d]%s: %d charts loaded%s", __LINE__, kSource, s_nNumCharts, cards ? "" : " from the flash alone");
      // Signalled on success and after the final failure alike, so that a task waiting for the
      // set-up is not held up when no chart could be loaded.
      L_SEMA_Signal(SEMA_CHART3D_SETUP);
      return;
    }
    log_me("[%d]%s: chart read error while loading, loading again (%d)", __LINE__, kSource, attempt + 1);
    undo_loading();
  }
  log_me("[%d]%s: the charts could not be loaded", __LINE__, kSource);
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
}

void T_CHART_vSetupLegacyCharts(BOOLEAN bUseSavedBaseIndex, BOOLEAN bUseSavedOverlayIndex,
                                BOOLEAN bUseSavedOverlayIndexR) {
  const S32 kind0 = s_eSlotType[0];
  const S32 kind1 = s_eSlotType[1];
  if (kind0 <= 0 && kind1 <= 0) return;
  U32 base = s_u32BaseLayerIndex;
  S32 overlay = s_s32OverlayLayerIndex;
  BOOLEAN autoSelected = FALSE;
  if (kind0 > 0 && kind1 > 0) {
    bool ok = false;
    // Only the presence of the item matters here; the value is thrown away. A missing base item is
    // created as 0 together with its grouping.
    fetch_u32(FOURCC("CLMB"), 0, &ok);
    if (!ok) {
      log_me("[%d]%s: CLMB to 0", __LINE__, kSource);
      put_u32(FOURCC("CLMB"), 0);
      put_u32(FOURCC("CLGB"), 0);
    }
    if (bUseSavedBaseIndex == FALSE) {
      // With a lake-chart kind in both slots, the numerically higher kind wins, so the order of
      // the enum values is a ranking.
      const S32 k = kind0 > kind1 ? kind0 : kind1;
      base = U_CHART_GENERIC_u32FirstLayerOfType(static_cast<SC_MAP_CARD_TYPE>(k));
      s_u32BaseLayerIndex = base;
      s_u32BaseLayerIndexR = base;
      if (k == SHOALCRAFT_PLUS) {
        // The first layer of this kind is the overlay and the next one the base: if the first is
        // 3, the overlay is 3 and the base 4. autoSelected stays FALSE on this path, so the left
        // overlay's cache id and items are set here and not at the end.
        overlay = static_cast<S32>(base);
        base = base + 1;
        s_u32BaseLayerIndex = base;
        s_u32BaseLayerIndexR = base;
        s_s32OverlayLayerIndex = overlay;
        s_pOverlayCacheID = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(overlay));
        put_s32(FOURCC("CLMO"), overlay);
        put_s32(FOURCC("CLGO"), static_cast<S32>(U_CHART_GENERIC_u32GetGroupingFromIndex(static_cast<U32>(overlay))));
        T_CHART_vSetSatelliteLayer(base, overlay, FALSE);
      } else if (k == MAPPICKER) {
        autoSelected = closest_lake(&base, &overlay);
      }
    }
  } else {
    const U32 records = U_CHART_GENERIC_u32NumOfRecords();
    // The overlays' -1 (none) lies inside the list.
    const S64 count = records;
    if (fetch_s32(FOURCC("CLMB"), 0) >= count || fetch_s32(FOURCC("CLMO"), -1) >= count ||
        fetch_s32(FOURCC("CLRO"), -1) >= count) {
      T_CHART_vResetLayerIndices();
    }
    base = s_u32BaseLayerIndex;
    overlay = s_s32OverlayLayerIndex;
    if (bUseSavedBaseIndex == FALSE) {
      const S32 k = kind0 > 0 ? kind0 : kind1;
      if (k == MAPPICKER) {
        autoSelected = closest_lake(&base, &overlay);
      } else if (k == SHOALCRAFT_PLUS) {
        // With a single card the layer positions are fixed: overlay 0, base 1. autoSelected then
        // has the overlays of both sides published at the end.
        base = 1;
        overlay = 0;
        s_u32BaseLayerIndex = 1;
        s_u32BaseLayerIndexR = 1;
        s_s32OverlayLayerIndex = 0;
        T_CHART_vSetSatelliteLayer(1, 0, FALSE);
        autoSelected = TRUE;
      }
    }
  }
  // Reads the base back from the shared state, which every path above keeps current, so the
  // published, opened and cached base are the same layer.
  base = s_u32BaseLayerIndex;
  put_u32(FOURCC("CLMB"), base);
  put_u32(FOURCC("CLGB"), U_CHART_GENERIC_u32GetGroupingFromIndex(base));
  U_CHART_GENERIC_vChartCardOpen_Shoalcraft(base, 1024, 768, FALSE);
  s_pBaseCacheID = U_CHART_GENERIC_pGetChartCacheID(base);
  s_pBaseCacheIDR = s_pBaseCacheID;
  // Overlay items are rewritten only if this call chose the layers or the caller vouches for the
  // saved ones; otherwise the stored values stay as they are.
  if (autoSelected != FALSE || bUseSavedOverlayIndex != FALSE) set_overlay_main(s_s32OverlayLayerIndex);
  if (autoSelected != FALSE || bUseSavedOverlayIndexR != FALSE) set_overlay_right(s_s32OverlayLayerIndexR);
}

// ---- Getters ----

BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pResourceContext, SINT nChartId) {
  if (pResourceContext == nullptr) return FALSE;
  *pResourceContext = nullptr;
  if (nChartId == -1) return FALSE;
  for (S32 i = 0; i < s_nNumCharts && i < T_CHART_MAX_CHARTS; ++i) {
    // Looks for the chart id inside each context, since the position in this table is the list
    // position. Entries skipped while loading are null and passed over.
    if (s_pResourceContext[i] != nullptr && s_pResourceContext[i]->iChartId == nChartId) {
      *pResourceContext = s_pResourceContext[i];
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pMapDirectory, int nChartId) {
  if (pMapDirectory == nullptr) return FALSE;
  *pMapDirectory = nChartId < 0 || nChartId >= T_CHART_MAX_CHARTS ? nullptr : s_MapDirectory[nChartId];
  return *pMapDirectory != nullptr ? TRUE : FALSE;
}

BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, const POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                                      RESOURCECONTEXT2** ppResourceContext) {
  if (pMapContext == nullptr || pptCenterMM == nullptr) return FALSE;
  // The context is cleared before the scale is known, so after FALSE the caller's old contents are
  // gone and must not be used. ppResourceContext is touched only on success.
  ch2_ClearMapHeader(pMapContext);
  ch2_ClearMapZoom(pMapContext);
  ch2_ClearMapView(pMapContext);
  ch2_ClearChartView(pMapContext);
  ch2_SetAllLayersOff(pMapContext);
  pMapContext->sVideoSize = VIDEOSIZE2{1024, 768};
  BOOLEAN oldEyes = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SCOE"), &oldEyes, nullptr, nullptr);
  const bool left =
      T_NAV_bIsMyChartPlusChartLeftView(static_cast<LAYER_ID>(-3), static_cast<SPLIT_WINDOW_TYPE>(-3)) != FALSE;
  bool ok = false;
  const S32 scale = fetch_s32(left ? FOURCC("SNCL") : FOURCC("SNCS"), 0, &ok);
  // Rejects a missing scale item as well as a value below the finest step; no default scale is
  // assumed.
  if (!ok || scale < CHART_SCALE_FINEST) return FALSE;
  POINT relative{};
  const S32 overzoom = U_CHART_GENERIC_eGetChartSourceMode() == CSM_NORMAL ? 6 : 24;
  if (T_CHART_eChooseView(eChartFileType, scale, pptCenterMM, pMapContext, &relative, overzoom, nullptr, nullptr,
                       oldEyes) != VENDOR_OK) {
    return FALSE;
  }
  // Optional output. It is null when the chosen chart has no loaded context, and the function
  // still returns TRUE, so the caller has to check it separately.
  if (ppResourceContext != nullptr) {
    *ppResourceContext = nullptr;
    for (S32 i = 0; i < T_CHART_MAX_CHARTS; ++i) {
      if (s_pResourceContext[i] != nullptr && s_pResourceContext[i]->iChartId == pMapContext->sMapHeader.iChartId) {
        *ppResourceContext = s_pResourceContext[i];
        break;
      }
    }
  }
  return TRUE;
}

// Points into storage that the next scan overwrites in place; entries must not be kept across a
// reload.
const CHARTCONFIG2* T_CHART_pGetChartList() { return s_aChartList.data(); }

S32 T_CHART_s32GetAutoSetting() { return s_s32AutoSetting; }

// ---- Card queries ----

BOOLEAN T_CHART_bQVVectorCardAvailable() {
  char folder0[16];
  char folder1[16];
  std::snprintf(folder0, sizeof folder0, "%s", kSlotFolder[0]);
  std::snprintf(folder1, sizeof folder1, "%s", kSlotFolder[1]);
  return U_CHART_GENERIC_bHasTovrineMap(folder0) != FALSE || U_CHART_GENERIC_bHasTovrineMap(folder1) != FALSE ? TRUE : FALSE;
}

BOOLEAN T_CHART_bQVLegacyCardAvailable() {
  // Uses the stored kind of slot 0 and does not touch the card. The test relies on the lake-chart
  // kinds lying together in the enum from EDGEMARKS to SHOALCRAFT_PLUS.
  return kind_between(s_eSlotType[0], EDGEMARKS, SHOALCRAFT_PLUS) ? TRUE : FALSE;
}

BOOLEAN T_CHART_bVendorCardAvailable() {
  return T_CHART_READB_bIsChartCard(0) != FALSE || T_CHART_READB_bIsFishingChipCard(0) != FALSE ? TRUE : FALSE;
}

BOOLEAN T_CHART_bVendorFishingChipCardAvailable() { return T_CHART_READB_bIsFishingChipCard(0); }

BOOLEAN T_CHART_bChartsAreLoaded() { return s_bChartsAvailable; }

BOOLEAN T_CHART_bGPSNoFix() {
  U32 fix = 0;
  BOOLEAN fixValid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("IPFI"), &fix, &fixValid, nullptr) == FALSE || fixValid == FALSE) return FALSE;
  const auto valid = [](FOURCHARID id) {
    BOOLEAN v = FALSE;
    // Fetches with a null value pointer because only the validity is wanted.
    return H_DATABASE_bFetch(id, nullptr, &v, nullptr) != FALSE && v != FALSE;
  };
  return fix == 0 || !valid(FOURCC("ILAT")) || !valid(FOURCC("ILON")) || !valid(FOURCC("IHDG")) ? TRUE : FALSE;
}

const ARRAY_OF_STRING_PTRS* T_CHART_sGetInternalMapString() {
  return s_bMovinandBathorix != FALSE ? &Bathorix : &Korvel;
}

void T_CHART_vCallRegisterMapPickerMenuItem() { T_CHART_vRegisterMapPickerMenuItem(); }
