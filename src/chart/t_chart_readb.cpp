// The scan of the vendor charts of the cards and the flash.
#include "chart/t_chart_readb.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/u_file.h"

using namespace t_chart;

const std::array<const char*, T_CHART_INTERNAL_CHARTS> T_CHART_READB_acInternalChartNames = {
    "TVWC.VC2",   "TVWL.VC2",   "TVWI1.VC2",  "TVWI2.VC2",  "TVWI3.VC2",  "TVWH01.VC2", "TVWH02.VC2",
    "TVWH03.VC2", "TVWH04.VC2", "TVWH05.VC2", "TVWH06.VC2", "TVWH07.VC2", "TVWH08.VC2", "TVWH09.VC2",
    "TVWH10.VC2", "TVWH11.VC2", "TVWH12.VC2", "TVWH13.VC2", "TVWH14.VC2", "TVWH15.VC2", "TVWH16.VC2",
};

namespace {

constexpr const char* kSource = "T_CHART_READB_nInitCharts";
constexpr const char* kChartFolder = "VENDOR/CHARTS/";


// The chart file kind and list entry type an extension gives; false for a
// name the scan skips.
bool kind_of(const char* name, CHART_FILETYPE* type, UCHAR* entryType) {
  struct KIND {
    const char* extension;
    CHART_FILETYPE type;
    UCHAR entry;
  };
  static constexpr KIND kKinds[] = {
      {"VC2", CHART_FILETYPE_VC2, CHART_SELECT_CHART},
      {"VC3", CHART_FILETYPE_VC2, CHART_SELECT_FISHINGCHIP},
      {"BP2", CHART_FILETYPE_BP2, 0},
      {"PSG", CHART_FILETYPE_PSG, 0},
      {"PP", CHART_FILETYPE_PP, 0},
      {"AP", CHART_FILETYPE_AP, 0},
  };
  for (const KIND& k : kKinds) {
    if (U_FILE_bCheckExtension(name, k.extension) != FALSE) {
      *type = k.type;
      *entryType = k.entry;
      return true;
    }
  }
  return false;
}

// Bytes of the allocator for `n` bytes of records: whole 8-byte units, so
// that every record handed out keeps the alignment of its pointers.
U32 record_bytes(std::size_t n) { return static_cast<U32>((n + 7u) & ~std::size_t{7}); }

// Reads the map directory of chart `id` into a directory from the allocator.
// FALSE when the count cannot be read or a read of the file failed (the
// jump back lands here; this frame holds nothing with a destructor).
BOOLEAN load_directory(S32 id, MAPDIRECTORY2** ppDirectory) {
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) {
    *ppDirectory = nullptr;
    return FALSE;
  }
  SINT count = 0;
  if (ch2_GetMapDirectoryCount(id, &count) != VENDOR_OK || count < 1) return FALSE;
  auto* directory = static_cast<MAPDIRECTORY2*>(T_CHART_pvMalloc(record_bytes(sizeof(MAPDIRECTORY2))));
  directory->iNumOfMaps = 0;
  directory->iMaxMaps = count;
  directory->sMapHeader =
      static_cast<MAPHEADER2*>(T_CHART_pvMalloc(record_bytes(sizeof(MAPHEADER2) * static_cast<std::size_t>(count))));
  *ppDirectory = directory;
  ch2_ClearMapDirectory(directory);
  if (ch2_LoadMapDirectory(id, directory, 0) != VENDOR_OK) {
    *ppDirectory = nullptr;
    return FALSE;
  }
  return TRUE;
}

void set_empty(CHARTCONFIG2& e) {
  e.iChartId = -1;
  e.bDeviceIsRemovable = 0;
  e.ucMapPickerFileType = 0;
  e.sAddressBlock = ADDRESSBLOCK2{-1, -1};
}

// The names in a folder, in name order (the order of a directory listing is
// the file system's; the chart list must not depend on it).
std::vector<std::pair<std::string, U8>> listing(const std::string& folder, std::vector<U32>* sizes) {
  std::vector<std::pair<std::string, U8>> names;
  std::vector<std::pair<std::string, U32>> sized;
  TORVEX_DIR* dir = FS_OpenDir(folder.c_str());
  if (dir == nullptr) return names;
  while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
    char name[256];
    FS_DirEnt2Name(e, name);
    U8 attr = 0;
    FS_DirEnt2Attr(e, &attr);
    names.emplace_back(name, attr);
    sized.emplace_back(name, FS_DirEnt2Size(e));
  }
  FS_CloseDir(dir);
  std::sort(names.begin(), names.end());
  std::sort(sized.begin(), sized.end());
  if (sizes != nullptr) {
    sizes->clear();
    for (const auto& s : sized) sizes->push_back(s.second);
  }
  return names;
}

void publish_name(U32 slot, char* name) {
  H_DATABASE_bUpdateEverythingVoidPointer(slot == 0 ? FOURCC("CCHA") : FOURCC("CCH1"), name, P_NORMAL, D_POINTER,
                                          nullptr, DB_NEVER_EXPIRES);
}

// The chart files of one card; n the next free entry, advanced.
void scan_card(U32 slot, CHARTCONFIG2* list, MAPDIRECTORY2** directories, S32* n) {
  const std::string root = device_folder("mmc", static_cast<int>(slot));
  if (root.empty()) return;
  std::vector<U32> sizes;
  const auto rootNames = listing(root, &sizes);
  for (std::size_t i = 0; i < rootNames.size(); ++i) {
    if (rootNames[i].second != FS_ATTR_DIRECTORY && sizes[i] == 0) {
      T_CHART_READB_vCardNameOf(rootNames[i].first.c_str(), cFirstChartName[slot]);
      break;
    }
  }
  // The folder with its final "/" (a resolved name keeps the one it was given).
  const std::string folder = on_card(root + kChartFolder);
  S32 taken = 0;
  for (const auto& [name, attr] : listing(folder, nullptr)) {
    if (*n >= T_CHART_MAX_CHARTS || taken >= T_CHART_MAX_CARD_FILES) break;
    CHART_FILETYPE type = CHART_FILETYPE_UNKNOWN;
    UCHAR entryType = 0;
    if (attr == FS_ATTR_DIRECTORY || !kind_of(name.c_str(), &type, &entryType)) continue;
    const std::string path = folder + name;
    const U32 opened = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), type);
    const S32 id = opened == U_CHART_CACHE_NO_FILE ? -1 : static_cast<S32>(opened);
    CHARTCONFIG2& e = list[*n];
    if (type == CHART_FILETYPE_BP2 || type == CHART_FILETYPE_AP) {
      // Port pages and photos take their entry whether or not they opened.
      set_empty(e);
      e.iChartId = id;
      e.bDeviceIsRemovable = 1;
      ++*n;
      ++taken;
      continue;
    }
    if (id < 0) continue;  // the next file reuses the entry
    if (entryType == CHART_SELECT_CHART) s_aChartDeviceType[slot].bChart = TRUE;
    if (entryType == CHART_SELECT_FISHINGCHIP) s_aChartDeviceType[slot].bFishingChip = TRUE;
    if (cFirstChartName[slot][0] == 0 && entryType != 0) T_CHART_READB_vCardNameOf(name.c_str(), cFirstChartName[slot]);
    set_empty(e);
    e.iChartId = id;
    e.ucMapPickerFileType = entryType;
    if (load_directory(id, &directories[*n]) != FALSE) {
      e.bDeviceIsRemovable = 1;
    } else {
      log_me("[%d]%s: %.200s has no map directory", __LINE__, kSource, name.c_str());
      e.iChartId = -1;
    }
    ++*n;
    ++taken;
  }
  publish_name(slot, cFirstChartName[slot][0] != 0 ? cFirstChartName[slot] : nullptr);
  if (taken > 0) s_bVendorDataFromSdCard = TRUE;
}

void scan_flash(CHARTCONFIG2* list, MAPDIRECTORY2** directories, S32* n) {
  const std::string folder = device_folder("mvn", 0) + kChartFolder;
  S32 loaded = 0;
  for (const char* name : T_CHART_READB_acInternalChartNames) {
    if (loaded >= T_CHART_MAX_FLASH_CHARTS || *n >= T_CHART_MAX_CHARTS) break;
    const std::string path = folder + name;
    const U32 opened = U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path.c_str(), CHART_FILETYPE_VC2);
    if (opened == U_CHART_CACHE_NO_FILE) continue;
    ++loaded;
    CHARTCONFIG2& e = list[*n];
    set_empty(e);
    e.iChartId = static_cast<S32>(opened);
    if (load_directory(e.iChartId, &directories[*n]) != FALSE) {
      e.ucMapPickerFileType = CHART_SELECT_INTERNAL;
    } else {
      log_me("[%d]%s: %s has no map directory", __LINE__, kSource, name);
      e.iChartId = -1;
    }
    ++*n;
  }
}

}  // namespace

namespace t_chart {

// A device folder (a name block) as a string; "" when it could not be made.
std::string device_folder(const char* device, int unit) {
  char* name = U_FILE_psCreateDeviceName(device, unit);
  if (name == nullptr) return {};
  std::string folder = name;
  H_MEMORY_vFree(name);
  return folder;
}

// A card path with its folders and file matched without regard to case.
std::string on_card(const std::string& path) {
  char resolved[512];
  if (!U_FILE_bResolveCardName(path.c_str(), resolved, sizeof resolved)) return path;
  return resolved;
}

}  // namespace t_chart

void T_CHART_READB_vCardNameOf(const char* pcFileName, char* out) {
  std::size_t i = 0;
  for (; i < 8 && pcFileName[i] != 0 && pcFileName[i] != '.'; ++i) {
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pcFileName[i])));
  }
  out[i] = 0;
}

S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pChartList, MAPDIRECTORY2** pMapDirectory) {
  return T_CHART_READB_nInitChartsFrom(pChartList, pMapDirectory, TRUE);
}

S32 T_CHART_READB_nInitChartsFrom(CHARTCONFIG2* pChartList, MAPDIRECTORY2** pMapDirectory, BOOLEAN bCards) {
  for (S32 i = 0; i < T_CHART_MAX_CHARTS; ++i) {
    set_empty(pChartList[i]);
    pMapDirectory[i] = nullptr;
  }
  s_bVendorDataFromSdCard = FALSE;
  S32 n = 0;
  for (U32 slot = 0; slot < 2; ++slot) {
    s_aChartDeviceType[slot] = CHART_DEVICE_TYPE{FALSE, FALSE};
    cFirstChartName[slot][0] = 0;
    BOOLEAN present = FALSE;
    BOOLEAN valid = FALSE;
    if (bCards == FALSE) continue;
    if (H_DATABASE_bFetchBoolean(slot == 0 ? FOURCC("CSD0") : FOURCC("CSD1"), &present, &valid, nullptr) == FALSE ||
        valid == FALSE || present == FALSE) {
      continue;
    }
    if (U_CHART_GENERIC_bIsChartCardValid(slot) != FALSE) {
      publish_name(slot, U_CHART_GENERIC_pcChartCardName(slot));
      continue;
    }
    scan_card(slot, pChartList, pMapDirectory, &n);
  }
  scan_flash(pChartList, pMapDirectory, &n);
  log_me("[%d]%s: %d charts, from a card %d", __LINE__, kSource, n, s_bVendorDataFromSdCard);
  return n;
}

BOOLEAN T_CHART_READB_bHasVendorChartFromSdCard() { return s_bVendorDataFromSdCard; }

BOOLEAN T_CHART_READB_bIsChartCard(U32 device) { return device < 2 ? s_aChartDeviceType[device].bChart : FALSE; }

BOOLEAN T_CHART_READB_bIsFishingChipCard(U32 device) {
  return device < 2 ? s_aChartDeviceType[device].bFishingChip : FALSE;
}

const char* T_CHART_READB_pcCardName(U32 device) { return device < 2 ? cFirstChartName[device] : ""; }
