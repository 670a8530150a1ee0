// The in-house engine source: its map data and versions, the render with the
// chart display settings, and the GPS time. The basemap update is in
// u_chart_generic_tovrine_update.cpp.
#include "chart/u_chart_generic_tovrine.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/u_chart_generic_tovrine_inner.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "tovrine/DuzOrvantaInterface.h"

using namespace tovrine_source;

// ---- Map data (flags read without a lock by the chart task, the message box
// and the self-test screen) ----
namespace tovrine_source {

// In the names here, Slot1 is the card at /mnt/mmc0/ and Slot2 the card at /mnt/mmc1/, while the
// test assumptions further down count the same slots as 0 and 1. A flag tells whether the record
// and path kept for its place describe a chart.
std::atomic<BOOLEAN> s_bHasInternalBasemap{FALSE};
std::atomic<BOOLEAN> s_bHasDetailmapInSlot1{FALSE};
std::atomic<BOOLEAN> s_bHasDetailmapInSlot2{FALSE};
std::atomic<BOOLEAN> s_bHasBasemapInSlot1{FALSE};
std::atomic<BOOLEAN> s_bHasBasemapInSlot2{FALSE};
std::atomic<BOOLEAN> s_bHasBasemapInUpdatePath{FALSE};
// Derived: TRUE when either slot has a detail chart. Each accepted detail scan works it out again
// from both slot flags, and the settings reader uses it to choose between card and basemap
// behaviour.
std::atomic<BOOLEAN> bHasTovrineSdCard{FALSE};
// A request, not a state: set by U_CHART_GENERIC_vRequestTovrineMapData, consumed by the next
// render that gets as far as the map set-up, and dropped by a new card check.
std::atomic<BOOLEAN> bAddMapData{FALSE};

// A zeroed record stands for no chart, so the number getters answer 0 for it without a separate
// error path.
DuzMapDataInfo s_InternalBasemapDataInfo{};
DuzMapDataInfo s_Slot1BasemapDataInfo{};
DuzMapDataInfo s_Slot2BasemapDataInfo{};
DuzMapDataInfo s_Slot1DetailDataInfo{};
DuzMapDataInfo s_Slot2DetailDataInfo{};
DuzMapDataInfo s_UpdateBasemapDataInfo{};

// These are unit paths, as they were before path_map::map. Code that opens a file must map the
// path first, as the scans do.
char s_InternalBasemapPath[kPathBytes];
char s_Slot1BasemapPath[kPathBytes];
char s_Slot2BasemapPath[kPathBytes];
char s_Slot1DetailPath[kPathBytes];
char s_Slot2DetailPath[kPathBytes];
char s_UpdateBasemapPath[kPathBytes];
// File names without folder and without the ".duz" ending. The internal basemap keeps only its
// path.
char s_Slot1BasemapName[kPathBytes];
char s_Slot2BasemapName[kPathBytes];
char s_UpdateBasemapName[kPathBytes];

// The format must take exactly two strings. snprintf returns the length the whole text needs, so a
// result equal to the field size already means a cut text, as the zero byte has no room. On false
// the field may hold such a cut text and must not be used.
bool compose(char (&out)[kPathBytes], const char* format, const char* a, const char* b) {
  const int n = std::snprintf(out, sizeof out, format, a, b);
  return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

}  // namespace tovrine_source

namespace {

// The engine's view options exist (its display setters may be called): set
// by the first map set-up of a render, never cleared (the engine's close
// keeps them). Guarded by RES_CHART_GENERIC.
bool s_bEngineStarted = false;

// Tests: an engine detail chart assumed on card slot 0 or 1
// (U_CHART_GENERIC_vAssumeTovrineDetailMapForTests).
std::array<std::atomic<BOOLEAN>, 2> s_bAssumedDetailMap{};

// The closing slash is part of the comparison in is_path: "/mnt/mmc0/" names the first card slot,
// "/mnt/mmc0" names none.
constexpr char kInternalFolder[] = "/usr/torvex/Tovrine/";
constexpr char kSlot0Folder[] = "/mnt/mmc0/";
constexpr char kSlot1Folder[] = "/mnt/mmc1/";

// Compares the exact text with no clean-up of the path; a null path matches nothing, so callers
// may pass it on unchecked.
bool is_path(const char* cPath, const char* unitPath) { return cPath != nullptr && std::strcmp(cPath, unitPath) == 0; }

void clear_text(char (&text)[kPathBytes]) { std::memset(text, 0, sizeof text); }

// The parameter is a reference to the whole array, so sizeof gives the field's size and a field of
// another length does not compile.
void keep_text(char (&field)[kPathBytes], const char* text) {
  // At most the field's room less its zero byte; the rest of the field zero.
  const std::size_t n = strnlen(text, sizeof field - 1);
  std::memcpy(field, text, n);
  // n is at most the field size less one, so this writes at least one zero byte and the text is
  // always ended, even when it was cut.
  std::memset(field + n, 0, sizeof field - n);
}

// stat follows links, so a link to a folder counts as a folder. An entry that cannot be read
// counts as no folder and is left to the engine's file check to refuse.
bool is_folder(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Settings ----

FOURCHARID item(const char (&name)[4], U32 digit) {
  // Builds the id of a setting kept once per chart style: "SDS" with digit 2 gives "SDS2". The
  // digit has to be 0 to 9 to stay one character; the settings reader passes 0 to 2.
  return MAKE_FOURCHARID(name[0], name[1], name[2], static_cast<char>('0' + digit));
}

// The fallback is put into the variable before the fetch, and the fetch's result is not looked at:
// an item that the fetch does not write keeps the fallback. The two readers below work the same
// way.
U32 read_u32(FOURCHARID id, U32 fallback) {
  U32 value = fallback;
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  return value;
}

BOOLEAN read_bool(FOURCHARID id, BOOLEAN fallback) {
  BOOLEAN value = fallback;
  H_DATABASE_bFetchBoolean(id, &value, nullptr, nullptr);
  // Any stored value other than 0 becomes exactly TRUE, so later code may compare with either
  // constant.
  return value != FALSE ? TRUE : FALSE;
}

double read_float(FOURCHARID id, float fallback) {
  float value = fallback;
  H_DATABASE_bFetchFloat(id, &value, nullptr, nullptr);
  return static_cast<double>(value);
}

// Menu choices 1 and 2 are 3 ft and 10 ft; every other 1 ft.
double contour_interval(U32 choice) {
  // The results are metres: 0.3048 is one foot, 3 × 0.3048 = 0.9144 and 10 × 0.3048 = 3.048. The
  // settings reader falls back to choice 1, so a missing item gives 3 ft, while an unlisted stored
  // number such as 7 gives 1 ft.
  switch (choice) {
    case 1:
      return 0.9144;
    case 2:
      return 3.048;
    default:
      return 0.3048;
  }
}

// Hands the whole settings block to the engine at each render, so that a changed menu item shows
// in the next picture and a switch of pane brings that pane's style with it. The engine's setters
// take no view argument, so the call and the render it is meant for belong under one hold of
// RES_CHART_GENERIC.
void apply_settings(const TOVRINE_CHART_SETTINGS& s, Duz_Unit depthUnit, Duz_Speed_Unit speedUnit) {
  vSetNightMode(s.bNightMode);
  vSetTextSize(s.bTextSize);
  vSetIconSize(s.bIconSize);
  vSetWaterLevelOffset(s.dWaterLevelOffset);
  vSetDepthUnit(depthUnit);
  vSetSpeedUnit(speedUnit);
  vSetDepthHighlight(s.bDepthHighlight);
  using Switch = void (*)(BOOLEAN);
  using Colour = void (*)(int);
  using Range = void (*)(double);
  // The engine has one setter per band instead of an index. Entry i of all four tables must belong
  // to the same band, i + 1, because the loop below uses one i for the tables and for the settings
  // arrays.
  static constexpr Switch kBand[4] = {vSetDepthHighlight1, vSetDepthHighlight2, vSetDepthHighlight3,
                                      vSetDepthHighlight4};
  static constexpr Colour kBandColour[4] = {vSetDepthHighlight1Color, vSetDepthHighlight2Color,
                                            vSetDepthHighlight3Color, vSetDepthHighlight4Color};
  static constexpr Range kBandMin[4] = {vSetDepthHighlight1MinRange, vSetDepthHighlight2MinRange,
                                        vSetDepthHighlight3MinRange, vSetDepthHighlight4MinRange};
  static constexpr Range kBandMax[4] = {vSetDepthHighlight1MaxRange, vSetDepthHighlight2MaxRange,
                                        vSetDepthHighlight3MaxRange, vSetDepthHighlight4MaxRange};
  for (int i = 0; i < 4; ++i) {
    kBand[i](s.abDepthHighlight[i]);
    // The engine takes colours as int, so the bits are kept and the sign is not meaningful: the
    // default 0xFFFFFFFF arrives as -1.
    kBandColour[i](static_cast<int>(s.au32DepthHighlightColor[i]));
    kBandMin[i](s.adDepthHighlightMin[i]);
    kBandMax[i](s.adDepthHighlightMax[i]);
  }
  vSetShallowWaterHighlight(s.bShallowWaterHighlight);
  vSetShallowWaterDepth(s.dShallowWaterDepth);
  vSetShallowWaterColor(static_cast<int>(s.u32ShallowWaterColor));
  vSetDepthShading(s.bDepthShading);
  vSetDepthShadingColor(static_cast<int>(s.u32DepthShadingColor));
  vSetDepthShadingColorBlue(static_cast<int>(s.u32DepthShadingColorBlue));
  vSetDepthShadingMinRange(s.dDepthShadingMin);
  vSetDepthShadingMaxRange(s.dDepthShadingMax);
  vSetContourLines(s.bContourLines);
  // Fixed on; there is no setting for it.
  vSetContourLinesFilter(TRUE);
  vSetContourLinesMinRange(s.dContourLinesMin);
  vSetContourLinesMaxRange(s.dContourLinesMax);
  vSetContourLinesColor(static_cast<int>(s.u32ContourLinesColor));
  vSetContourLinesInterval(s.dContourLinesInterval);
  vSetDisplayNavAid(s.bNavAid);
  vSetDisplayNavAidLabel(s.bNavAidLabel);
  vSetDisplayAncorage(s.bAnchorage);
  vSetDisplayCautionAndRouting(s.bCautionAndRouting);
  vSetDisplayNaturalObject(s.bNaturalObject);
  vSetDisplayTideCurrent(s.bTideCurrent);
  vSetDisplaySpotSoundings(s.bSpotSoundings);
  vSetTovrineSoundingFilter(s.bSoundingFilter);
  // The settings reader turns the filter on only for a range above 0, so the engine is not handed
  // a range of 0 here. With the filter off no range is sent at all.
  if (s.bSoundingFilter != FALSE) vSetTovrineSoundingFilterRange(s.dSoundingFilterRange);
  vSetDisplayLightSectors(s.bLightSectors);
  vSetDisplayLightSectorText(s.bLightSectorText);
  vSetDisplayOilGasArea(s.bOilGasArea);
  vSetDisplayWreck(s.bWreck);
  vSetDisplayRock(s.bRock);
  vSetTovrineRockFilter(s.bRockFilter);
  // Same rule as for the sounding filter: a range goes out only together with an active filter.
  if (s.bRockFilter != FALSE) vSetTovrineRockFilterRange(s.dRockFilterRange);
  vSetDisplayObstruction(s.bObstruction);
  vSetDisplayNaturalWaterFeature(s.bNaturalWaterFeature);
  vSetDisplayFishingObject(s.bFishingObject);
  vSetDisplayNatureOfSeabed(s.bNatureOfSeabed);
  vSetDisplayPorts(s.bPorts);
  vSetDisplayShoreLine(s.bShoreLine);
  vSetDisplayRoads(s.bRoads);
  vSetDisplayPointsOfInterest(s.bPointsOfInterest);
  vSetDisplayPointsOfInterestLabels(s.bPointsOfInterestLabels);
  vSetDisplayNaturalLandFeature(s.bNaturalLandFeature);
  vSetFishingDataSource(s.bFishingDataSource);
  vSetNavigationDataSource(s.bNavigationDataSource);
  vSetHDBoundaries(s.bHDBoundaries);
  vSetSafeDepth(s.dSafeDepth);
  vSetDetailedTideStations(s.bDetailedTideStations);
  vSetSoundingHighlight(s.bSoundingHighlight);
  vSetSymbolHighlight(s.bSymbolHighlight);
  vSetInternational(s.bInternational);
  vSetAlwaysShowHazards(s.bAlwaysShowHazards);
}

// Prints the values as read from the settings, before any engine call could alter them, with the
// bands numbered 1 to 4 as in the item ids rather than 0 to 3 as in the arrays.
void log_settings(const TOVRINE_CHART_SETTINGS& s) {
  std::printf("set chart setting night mode %d\n", s.bNightMode);
  std::printf("set chart setting text size %d, icon size %d\n", s.bTextSize, s.bIconSize);
  std::printf("set chart setting water level offset %f\n", s.dWaterLevelOffset);
  std::printf("set chart setting depth highlight %d\n", s.bDepthHighlight);
  for (int i = 0; i < 4; ++i) {
    std::printf("set chart setting depth highlight %d: %d, color %u, range %f - %f\n", i + 1, s.abDepthHighlight[i],
                s.au32DepthHighlightColor[i], s.adDepthHighlightMin[i], s.adDepthHighlightMax[i]);
  }
  std::printf("set chart setting shallow water %d, depth %f, color %u\n", s.bShallowWaterHighlight,
              s.dShallowWaterDepth, s.u32ShallowWaterColor);
  std::printf("set chart setting depth shading %d, color %u, blue %u, range %f - %f\n", s.bDepthShading,
              s.u32DepthShadingColor, s.u32DepthShadingColorBlue, s.dDepthShadingMin, s.dDepthShadingMax);
  std::printf("set chart setting contour lines %d, range %f - %f, color %u, interval %f\n", s.bContourLines,
              s.dContourLinesMin, s.dContourLinesMax, s.u32ContourLinesColor, s.dContourLinesInterval);
  std::printf("set chart setting nav aid %d\n", s.bNavAid);
  std::printf("set chart setting nav aid label %d\n", s.bNavAidLabel);
  std::printf("set chart setting anchorage %d\n", s.bAnchorage);
  std::printf("set chart setting caution and routing %d\n", s.bCautionAndRouting);
  std::printf("set chart setting natural object %d\n", s.bNaturalObject);
  std::printf("set chart setting tide current %d\n", s.bTideCurrent);
  std::printf("set chart setting spot soundings %d\n", s.bSpotSoundings);
  std::printf("set chart setting sounding filter %d, range %f\n", s.bSoundingFilter, s.dSoundingFilterRange);
  std::printf("set chart setting light sectors %d\n", s.bLightSectors);
  std::printf("set chart setting light sector text %d\n", s.bLightSectorText);
  std::printf("set chart setting oil gas area %d\n", s.bOilGasArea);
  std::printf("set chart setting wreck %d\n", s.bWreck);
  std::printf("set chart setting rock %d\n", s.bRock);
  std::printf("set chart setting rock filter %d, range %f\n", s.bRockFilter, s.dRockFilterRange);
  std::printf("set chart setting obstruction %d\n", s.bObstruction);
  std::printf("set chart setting reef %d\n", s.bReef);
  std::printf("set chart setting natural water feature %d\n", s.bNaturalWaterFeature);
  std::printf("set chart setting fishing object %d\n", s.bFishingObject);
  std::printf("set chart setting nature of seabed %d\n", s.bNatureOfSeabed);
  std::printf("set chart setting ports %d\n", s.bPorts);
  std::printf("set chart setting shore line %d\n", s.bShoreLine);
  std::printf("set chart setting roads %d\n", s.bRoads);
  std::printf("set chart setting points of interest %d, labels %d\n", s.bPointsOfInterest, s.bPointsOfInterestLabels);
  std::printf("set chart setting natural land feature %d\n", s.bNaturalLandFeature);
  std::printf("set chart setting fishing data %d, navigation data %d\n", s.bFishingDataSource, s.bNavigationDataSource);
  std::printf("set chart setting hd boundaries %d\n", s.bHDBoundaries);
  std::printf("set safety depth range %f\n", s.dSafeDepth);
  std::printf("set chart setting detailed tide stations %d\n", s.bDetailedTideStations);
  std::printf("set chart setting sounding highlight %d, symbol highlight %d\n", s.bSoundingHighlight,
              s.bSymbolHighlight);
  // The symbol type is the inverse of the international switch: TRUE prints type 0, FALSE type 1.
  std::printf("set symbol type %d, international %d\n", s.bInternational != FALSE ? 0 : 1, s.bInternational);
  std::printf("set chart setting always show hazards %d\n", s.bAlwaysShowHazards);
}

}  // namespace

// ---- Map data and versions ----

BOOLEAN U_CHART_GENERIC_bIsChartCardValid_TovrineChartData() {
  // A full check of the internal folder and both cards: forget the old findings, scan again, then
  // answer whether any usable map data is left. The engine's set-up call stands ahead of the scans
  // because they call into the engine to test files. The basemaps on the cards and in the update
  // folder are not touched; they have their own scans.
  vInitQt();
  bHasTovrineSdCard = FALSE;
  // This drops a set-up request that is still waiting. Whoever wants the engine to open the charts
  // found here has to make the request after the check.
  bAddMapData = FALSE;
  s_bHasInternalBasemap = FALSE;
  s_bHasDetailmapInSlot1 = FALSE;
  s_bHasDetailmapInSlot2 = FALSE;
  std::memset(&s_InternalBasemapDataInfo, 0, sizeof s_InternalBasemapDataInfo);
  std::memset(&s_Slot1DetailDataInfo, 0, sizeof s_Slot1DetailDataInfo);
  std::memset(&s_Slot2DetailDataInfo, 0, sizeof s_Slot2DetailDataInfo);
  clear_text(s_InternalBasemapPath);
  clear_text(s_Slot1DetailPath);
  clear_text(s_Slot2DetailPath);
  // The scans take a char*, so the folder names are writable local arrays and not the constants
  // above.
  char folder[] = "/usr/torvex/Tovrine/";
  U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(folder);
  // The cards' detail charts, found again at every check (a card taken out
  // leaves its slot without them).
  char slot0[] = "/mnt/mmc0/";
  char slot1[] = "/mnt/mmc1/";
  U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot0);
  U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1);
  bHasTovrineSdCard = (s_bHasDetailmapInSlot1.load() != FALSE || s_bHasDetailmapInSlot2.load() != FALSE) ? TRUE : FALSE;
  const BOOLEAN result = U_CHART_GENERIC_bHasTovrineData();
  // The card detection owns "CSL0"; without it there is nothing to write back.
  U32 kind = 0;
  // The value goes back unchanged, only through the signed update call. The write depends on a
  // successful fetch, so the 0 set above is never stored as if it were a detected card kind.
  if (H_DATABASE_bFetchU32(FOURCC("CSL0"), &kind, nullptr, nullptr) != FALSE) {
    H_DATABASE_bUpdateValueS32(FOURCC("CSL0"), static_cast<S32>(kind), P_NORMAL);
  }
  return result;
}

// Looks through one folder for the unified basemap and files the first match under the place the
// path names. A match needs the name part, a non-zero engine check and the basemap's part number.
// With several matches the folder's listing order decides, since the names are not sorted. Slot
// findings are cleared first, so a card without a basemap loses its flag; the internal and update
// findings are written only on success.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(char* cPath) {
  if (cPath == nullptr) return FALSE;
  if (is_path(cPath, kSlot0Folder)) {
    s_bHasBasemapInSlot1 = FALSE;
    s_Slot1BasemapDataInfo.s32PartMajor = 0;
    clear_text(s_Slot1BasemapPath);
    clear_text(s_Slot1BasemapName);
  } else if (is_path(cPath, kSlot1Folder)) {
    s_bHasBasemapInSlot2 = FALSE;
    clear_text(s_Slot2BasemapPath);
    clear_text(s_Slot2BasemapName);
  }
  char folder[kPathBytes];
  const size_t length = std::strlen(cPath);
  // The names are appended directly below, so the folder must end in a slash: "/a/b" becomes
  // "/a/b/" and "/a/b/" stays. The place is still chosen by cPath as given, so a card slot has to
  // be passed with its slash.
  const bool slashed = length > 0 && cPath[length - 1] == '/';
  if (!compose(folder, slashed ? "%s%s" : "%s/%s", cPath, "")) return FALSE;
  const std::string hostFolder = path_map::map(folder);
  DIR* dir = ::opendir(hostFolder.c_str());
  if (dir == nullptr) return FALSE;
  BOOLEAN found = FALSE;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    // The two entries each folder lists for itself and its parent are no charts.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // The ending is matched in lower case only here, whereas the detail scan takes it in any case.
    if (std::strstr(name, ".duz") == nullptr) continue;
    if (is_folder(hostFolder + name)) continue;
    const size_t nameLength = std::strlen(name);
    // The first test keeps the unsigned subtraction from wrapping round; the second leaves room in
    // base for the zero byte, which is already there because the array starts as zeros.
    if (nameLength < 4 || nameLength - 4 >= kPathBytes) continue;
    char base[kPathBytes] = {};
    std::memcpy(base, name, nameLength - 4);
    // Every name holding "unified-basemap-r" also holds "unifie".
    if (std::strstr(base, "unifie") == nullptr) continue;
    char file[kPathBytes];
    // A file whose path does not fit its field is passed over.
    if (!compose(file, "%s%s.duz", folder, base)) continue;
    const std::string hostFile = path_map::map(file);
    // The engine opens the mapped host path, while the fields below keep the unit path in file.
    const int valid = s32CheckDuzFile(hostFile.c_str());
    const DuzMapDataInfo info = rGetVersions(hostFile.c_str());
    // Both tests are needed: the engine's check accepts other charts too, and only the part number
    // tells the basemap from them.
    if (valid == 0 || info.s32PartMajor != U_CHART_GENERIC_TOVRINE_BASEMAP_PART) continue;
    say("has valid duz base map %s, valid %d part %d\n", file, valid, U_CHART_GENERIC_TOVRINE_BASEMAP_PART);
    if (is_path(cPath, kSlot0Folder)) {
      s_Slot1BasemapDataInfo = info;
      keep_text(s_Slot1BasemapPath, file);
      keep_text(s_Slot1BasemapName, base);
      s_bHasBasemapInSlot1 = TRUE;
    } else if (is_path(cPath, kSlot1Folder)) {
      s_Slot2BasemapDataInfo = info;
      keep_text(s_Slot2BasemapPath, file);
      keep_text(s_Slot2BasemapName, base);
      s_bHasBasemapInSlot2 = TRUE;
    } else if (is_path(cPath, kUpdateFolder)) {
      s_UpdateBasemapDataInfo = info;
      keep_text(s_UpdateBasemapPath, file);
      keep_text(s_UpdateBasemapName, base);
      s_bHasBasemapInUpdatePath = TRUE;
    } else {
      // Any path that is neither a card slot nor the update folder counts as the internal place,
      // which is how the card check reaches this record.
      s_InternalBasemapDataInfo = info;
      keep_text(s_InternalBasemapPath, file);
      s_bHasInternalBasemap = TRUE;
    }
    found = TRUE;
    break;
  }
  ::closedir(dir);
  return found;
}

// Finds the one detail chart recorded for a card. Only the two slot folders are accepted; for
// another path, or null, it returns FALSE and changes nothing. The scan first collects the
// candidate names, then sorts and tests them, so the folder is closed before the engine opens a
// file.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(char* cPath) {
  const bool first = is_path(cPath, kSlot0Folder);
  if (!first && !is_path(cPath, kSlot1Folder)) return FALSE;
  // The three references pick the slot once; everything after them is written for either slot
  // alike.
  std::atomic<BOOLEAN>& flag = first ? s_bHasDetailmapInSlot1 : s_bHasDetailmapInSlot2;
  DuzMapDataInfo& info = first ? s_Slot1DetailDataInfo : s_Slot2DetailDataInfo;
  char(&path)[kPathBytes] = first ? s_Slot1DetailPath : s_Slot2DetailPath;
  // Cleared before the folder is opened, so an empty, missing or unreadable card ends with no
  // chart instead of the last card's.
  flag = FALSE;
  std::memset(&info, 0, sizeof info);
  clear_text(path);
  // cPath is known to end in a slash here, as it equalled one of the slot constants, so names can
  // be appended directly.
  const std::string hostFolder = path_map::map(cPath);
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(hostFolder.c_str()); dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      // Copied at once, since the next readdir may overwrite the entry. A file called just ".duz"
      // has no name before its ending and is passed over by the length test.
      const std::string name = entry->d_name;
      // The engine takes the charts lying directly in the folder: "*.duz" in
      // any case.
      if (name.size() <= 4 || strcasecmp(name.c_str() + name.size() - 4, ".duz") != 0) continue;
      if (is_folder(hostFolder + name)) continue;
      names.push_back(name);
    }
    ::closedir(dir);
  }
  // The same card gives the same chart whatever order its folder lists.
  std::sort(names.begin(), names.end());
  // The sort is by bytes, so "B.duz" is tried before "a.duz". The first file that passes is
  // recorded and the rest are not tested.
  for (const std::string& name : names) {
    char file[kPathBytes];
    // A file whose path does not fit its field is passed over.
    if (!compose(file, "%s%s", cPath, name.c_str())) continue;
    const std::string hostFile = path_map::map(file);
    const int valid = s32CheckDuzFile(hostFile.c_str());
    if (valid == 0) continue;
    const DuzMapDataInfo found = rGetVersions(hostFile.c_str());
    // The slot's basemap is the basemap scan's.
    const std::string base = name.substr(0, name.size() - 4);
    // Name and part number must both match for the file to be left to the basemap scan. A
    // "unified" file with another part number, or the basemap's part number under another name,
    // still counts as a detail chart.
    if (base.find("unifie") != std::string::npos && found.s32PartMajor == U_CHART_GENERIC_TOVRINE_BASEMAP_PART) {
      continue;
    }
    say("has valid duz detail chart %s, valid %d part %d\n", file, valid, found.s32PartMajor);
    info = found;
    keep_text(path, file);
    // Raised after the record and path are filled, so a reader that sees TRUE finds them written.
    flag = TRUE;
    break;
  }
  // Worked out from both slots, so scanning one empty slot does not hide the chart that is still
  // in the other.
  bHasTovrineSdCard = (s_bHasDetailmapInSlot1.load() != FALSE || s_bHasDetailmapInSlot2.load() != FALSE) ? TRUE : FALSE;
  return flag.load();
}

// The pointer leads into this source's own field: the caller must not free it, and the next scan
// of that slot rewrites the text. Null means no chart or a path that is not exactly a slot folder.
const char* U_CHART_GENERIC_pcGetTovrineDetailMapPath(char* cPath) {
  if (is_path(cPath, kSlot0Folder)) return s_bHasDetailmapInSlot1.load() != FALSE ? s_Slot1DetailPath : nullptr;
  if (is_path(cPath, kSlot1Folder)) return s_bHasDetailmapInSlot2.load() != FALSE ? s_Slot2DetailPath : nullptr;
  return nullptr;
}

namespace {
// The detail chart's record of a slot: zeros while it has none.
const DuzMapDataInfo* slot_detail(const char* cPath) {
  // A shared zero record in place of null lets the three getters below read a field without a test
  // and answer 0 for an absent chart or an unknown path.
  static const DuzMapDataInfo kNone{};
  if (is_path(cPath, kSlot0Folder)) return s_bHasDetailmapInSlot1.load() != FALSE ? &s_Slot1DetailDataInfo : &kNone;
  if (is_path(cPath, kSlot1Folder)) return s_bHasDetailmapInSlot2.load() != FALSE ? &s_Slot2DetailDataInfo : &kNone;
  return &kNone;
}
}  // namespace

U32 U_CHART_GENERIC_u32GetTovrineDetailMapPartNumber(char* cPath) {
  return static_cast<U32>(slot_detail(cPath)->s32PartMajor);
}

// The version is the minor half of the part number; the software number below comes from the build
// version instead.
U32 U_CHART_GENERIC_u32GetTovrineDetailMapVersionNumber(char* cPath) {
  return static_cast<U32>(slot_detail(cPath)->s32PartMinor);
}

U32 U_CHART_GENERIC_u32GetTovrineDetailMapSoftwareNumber(char* cPath) {
  return static_cast<U32>(slot_detail(cPath)->s32BuildVersion1000);
}

// The condition for rendering at all. Basemaps on a card or in the update folder do not count, and
// neither do the charts assumed by tests.
BOOLEAN U_CHART_GENERIC_bHasTovrineData() {
  return (s_bHasInternalBasemap.load() != FALSE || s_bHasDetailmapInSlot1.load() != FALSE ||
          s_bHasDetailmapInSlot2.load() != FALSE)
             ? TRUE
             : FALSE;
}

// Answers for the card slots only; the internal folder gives FALSE even when its basemap is
// present.
BOOLEAN U_CHART_GENERIC_bHasTovrineBasemap(char* cPath) {
  if (is_path(cPath, kSlot0Folder)) return s_bHasBasemapInSlot1.load();
  if (is_path(cPath, kSlot1Folder)) return s_bHasBasemapInSlot2.load();
  return FALSE;
}

BOOLEAN U_CHART_GENERIC_bHasTovrineMap(char* cPath) {
  // An assumption made by a test wins over the scan; without one the scan's flag is the answer.
  if (is_path(cPath, kSlot0Folder)) return s_bAssumedDetailMap[0].load() != FALSE ? TRUE : s_bHasDetailmapInSlot1.load();
  if (is_path(cPath, kSlot1Folder)) return s_bAssumedDetailMap[1].load() != FALSE ? TRUE : s_bHasDetailmapInSlot2.load();
  return FALSE;
}

namespace {
// Null for a path that is neither slot, which each of the three getters below turns into 0.
const DuzMapDataInfo* slot_basemap(const char* cPath) {
  if (is_path(cPath, kSlot0Folder)) return &s_Slot1BasemapDataInfo;
  if (is_path(cPath, kSlot1Folder)) return &s_Slot2BasemapDataInfo;
  return nullptr;
}
}  // namespace

U32 U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(char* cPath) {
  const DuzMapDataInfo* info = slot_basemap(cPath);
  return info != nullptr ? static_cast<U32>(info->s32PartMajor) : 0;
}

U32 U_CHART_GENERIC_u32GetTovrineDataBasemapVersionNumber(char* cPath) {
  const DuzMapDataInfo* info = slot_basemap(cPath);
  return info != nullptr ? static_cast<U32>(info->s32PartMinor) : 0;
}

U32 U_CHART_GENERIC_u32GetTovrineDataBasemapSoftwareNumber(char* cPath) {
  const DuzMapDataInfo* info = slot_basemap(cPath);
  return info != nullptr ? static_cast<U32>(info->s32BuildVersion1000) : 0;
}

// This and the next three functions describe the internal basemap and give zeros or an empty text
// until a check has found one.
U32 U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber() {
  return static_cast<U32>(s_InternalBasemapDataInfo.s32PartMajor);
}

U32 U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber() {
  return static_cast<U32>(s_InternalBasemapDataInfo.s32PartMinor);
}

U32 U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber() {
  return static_cast<U32>(s_InternalBasemapDataInfo.s32BuildVersion1000);
}

// Points into the record itself, so the text changes with the next card check and is not the
// caller's to free.
char* U_CHART_GENERIC_pcGetTovrineDataCurrentSoftwareNumber() { return s_InternalBasemapDataInfo.buildNumber; }

S32 U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber() { return U_CHART_GENERIC_TOVRINE_BASEMAP_PART; }

// Nothing to start here: the engine is initialised by the first requested map set-up inside a
// render. The free function below is empty likewise, as the records are static.
U32 U_CHART_GENERIC_u32InitTovrineLibrary() { return 0; }

void U_CHART_GENERIC_vFreeTovrineInfo() {}

// Only raises the flag, so it can be called from another task without the lock; the slow work of
// opening the charts is done by the chart task in its next render.
void U_CHART_GENERIC_vRequestTovrineMapData() { bAddMapData = TRUE; }

// ---- Render ----

void U_CHART_GENERIC_vReadTovrineSettings(BOOLEAN bRight, TOVRINE_CHART_SETTINGS* pSettings) {
  // Fills the block from the settings store for one pane, without touching the engine. Items
  // shared by all styles have fixed ids; the others end in the style digit, so each style keeps
  // its own set.
  TOVRINE_CHART_SETTINGS& s = *pSettings;
  s = TOVRINE_CHART_SETTINGS{};
  s.bNightMode = read_u32(FOURCC("SPAL"), 0) == 3 ? TRUE : FALSE;
  s.bTextSize = read_bool(FOURCC("SCTS"), FALSE);
  s.bIconSize = read_bool(FOURCC("SCYS"), FALSE);
  s.dWaterLevelOffset = read_float(FOURCC("SCLO"), 0.0f);
  // The second pane has its own style item, which is how two panes can show different styles from
  // the same store.
  const U32 style = read_u32(bRight != FALSE ? FOURCC("SCCR") : FOURCC("SCCS"), 0);
  // The style becomes the last character of the item ids, so an unknown number is brought back to
  // 0: a stored 2 reads "SDS2", a stored 5 reads "SDS0".
  const U32 d = (style == 1 || style == 2) ? style : 0;
  s.u32Style = d;
  // The highlight bands and the shallow water are the same for every style.
  s.bDepthHighlight = read_bool(FOURCC("SDH0"), TRUE);
  for (U32 i = 0; i < 4; ++i) {
    // The band number is the third character and the last one stays '0': for i = 0 the ids are
    // "SH10", "SJ10", "SM10" and "SX10".
    const char band = static_cast<char>('1' + i);
    s.abDepthHighlight[i] = read_bool(MAKE_FOURCHARID('S', 'H', band, '0'), TRUE);
    s.au32DepthHighlightColor[i] = read_u32(MAKE_FOURCHARID('S', 'J', band, '0'), 0xFFFFFFFFu);
    s.adDepthHighlightMin[i] = read_float(MAKE_FOURCHARID('S', 'M', band, '0'), 0.0f);
    s.adDepthHighlightMax[i] = read_float(MAKE_FOURCHARID('S', 'X', band, '0'), 10.0f);
  }
  s.bShallowWaterHighlight = read_bool(FOURCC("SHP0"), TRUE);
  const double safeDepth = read_float(FOURCC("SRDS"), 0.0f);
  // The shallow limit either follows the safety depth or has its own item, depending on "SSDS".
  // The safety depth is read once so that both uses in this block agree.
  s.dShallowWaterDepth = read_bool(FOURCC("SSDS"), FALSE) != FALSE ? safeDepth : read_float(FOURCC("SWH0"), 10.0f);
  s.u32ShallowWaterColor = read_u32(FOURCC("SHC0"), 0xFFFFFFFFu);
  s.bDepthShading = read_bool(item("SDS", d), TRUE);
  s.u32DepthShadingColor = read_u32(item("SDY", d), 0);
  // The menu sets 4 to 20 colours; a stored count outside them (a damaged
  // settings file) is held to them, as every colour costs the engine's
  // palette work at each render.
  s.u32DepthShadingColorBlue =
      std::clamp<U32>(read_u32(item("SDZ", d), 20), U_CHART_GENERIC_BLUE_COLORS_MIN, U_CHART_GENERIC_BLUE_COLORS_MAX);
  s.dDepthShadingMin = read_float(item("SDX", d), 0.0f);
  s.dDepthShadingMax = read_float(item("SDW", d), 10.0f);
  s.bContourLines = read_bool(item("SCL", d), TRUE);
  // The contour items differ from the shading items above only in the case of the third letter:
  // "SDx" and "SDw" here, "SDX" and "SDW" there. Changing the case reads another setting.
  s.dContourLinesMin = read_float(item("SDx", d), 0.0f);
  s.dContourLinesMax = read_float(item("SDw", d), 10.0f);
  s.u32ContourLinesColor = read_u32(item("SDy", d), 0);
  s.dContourLinesInterval = contour_interval(read_u32(item("SDv", d), 1));
  s.bNavAid = read_bool(item("SYA", d), TRUE);
  s.bNavAidLabel = read_bool(item("SYB", d), TRUE);
  s.bAnchorage = read_bool(item("SYC", d), TRUE);
  s.bCautionAndRouting = read_bool(item("SYD", d), TRUE);
  s.bNaturalObject = read_bool(item("SYE", d), TRUE);
  s.bTideCurrent = read_bool(item("SYF", d), TRUE);
  // Read once, because a card scan may change the flag meanwhile; the three decisions below then
  // rest on the same answer.
  const BOOLEAN sdCard = bHasTovrineSdCard.load();
  s.bSpotSoundings = read_bool(item("SYG", d), TRUE);
  // Without a detail card the common item "SCSS" takes over from the style's own; the style's
  // value serves only as its fallback.
  if (sdCard == FALSE) s.bSpotSoundings = read_bool(FOURCC("SCSS"), s.bSpotSoundings);
  const double soundingRange = read_float(item("SYH", d), 0.0f);
  // A range of 0 means no filter, and without a detail card the filter stays off whatever the
  // range is. The range itself is kept for the log.
  s.bSoundingFilter = (soundingRange > 0.0 && sdCard != FALSE) ? TRUE : FALSE;
  s.dSoundingFilterRange = soundingRange;
  s.bLightSectors = read_bool(item("SYI", d), TRUE);
  s.bLightSectorText = read_bool(item("SYJ", d), TRUE);
  s.bOilGasArea = read_bool(item("SZA", d), TRUE);
  s.bWreck = read_bool(item("SYL", d), TRUE);
  s.bRock = read_bool(item("SYM", d), TRUE);
  const double rockRange = read_float(item("SYN", d), 0.0f);
  s.bRockFilter = (rockRange > 0.0 && sdCard != FALSE) ? TRUE : FALSE;
  s.dRockFilterRange = rockRange;
  s.bObstruction = read_bool(item("SYO", d), TRUE);
  s.bReef = read_bool(item("SYP", d), TRUE);
  s.bNaturalWaterFeature = read_bool(item("SYQ", d), TRUE);
  s.bFishingObject = read_bool(item("SYR", d), TRUE);
  s.bNatureOfSeabed = read_bool(item("SYS", d), TRUE);
  s.bPorts = read_bool(item("SYT", d), TRUE);
  s.bShoreLine = read_bool(item("SYU", d), TRUE);
  s.bRoads = read_bool(item("SYV", d), TRUE);
  s.bPointsOfInterest = read_bool(item("SYW", d), TRUE);
  s.bPointsOfInterestLabels = read_bool(item("SYX", d), TRUE);
  s.bNaturalLandFeature = read_bool(item("SYZ", d), TRUE);
  s.bFishingDataSource = read_bool(item("SDt", d), TRUE);
  s.bNavigationDataSource = read_bool(item("SDu", d), TRUE);
  s.bHDBoundaries = read_bool(item("SFB", d), TRUE);
  s.dSafeDepth = safeDepth;
  // Only the low byte counts: a stored 0x100 gives FALSE, 0x101 gives TRUE.
  s.bDetailedTideStations = (read_u32(FOURCC("SCDT"), 0) & 0xFFu) != 0 ? TRUE : FALSE;
  s.bSoundingHighlight = read_bool(FOURCC("SHSR"), FALSE);
  s.bSymbolHighlight = read_bool(FOURCC("SOSR"), FALSE);
  // The stored choice runs the other way: 0, also used when the item is missing, means
  // international symbols.
  s.bInternational = read_u32(FOURCC("SCSY"), 0) == 0 ? TRUE : FALSE;
  s.bAlwaysShowHazards = read_bool(FOURCC("SSDJ"), FALSE);
}

float U_CHART_GENERIC_fTovrineViewRotation(S32 nChartRotation) {
  // Turns the chart's rotation the other way round: 90 gives 270, and 0 gives 360, which fmod
  // brings to 0. fmod keeps the sign of its first argument, so a rotation above 360 comes out
  // negative or zero: 450 gives -90.
  return static_cast<float>(std::fmod(360.0 - static_cast<double>(nChartRotation), 360.0));
}

namespace {

// The user's depth and speed units as the engine names them.
void engine_units(Duz_Unit* pDepthUnit, Duz_Speed_Unit* pSpeedUnit) {
  // Both results are always set: a depth unit other than feet or fathoms becomes metres, and a
  // speed unit other than knots or km/h becomes miles per hour.
  Duz_Unit depthUnit = Duz_Meter;
  switch (H_DATABASE_CurrentUnits(D_DEPTH)) {
    case U_FEET:
      depthUnit = Duz_Feet;
      break;
    case U_FATHOMS:
      depthUnit = Duz_Fathom;
      break;
    default:
      break;
  }
  Duz_Speed_Unit speedUnit = Duz_MilesPerHour;
  switch (H_DATABASE_CurrentUnits(D_SPEED)) {
    case U_KNOTS:
      speedUnit = Duz_Knots;
      break;
    case U_KPH:
      speedUnit = Duz_KilometersPerHour;
      break;
    default:
      break;
  }
  *pDepthUnit = depthUnit;
  *pSpeedUnit = speedUnit;
}

}  // namespace

ERRORCODE U_CHART_GENERIC_vRenderChart_Tovrine(NAV_VIEW_INFO* pNVI, BOOLEAN bRight, S32* pRenderingPercentage) {
  // One pass over a view: open newly requested charts, send settings, time and view to the engine,
  // then let it draw into the view's bitmap. *pRenderingPercentage works both ways: 0 on entry
  // asks for the fast picture, and on return it holds the engine's progress for this pane.
  const U32 start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  Duz_Unit depthUnit = Duz_Meter;
  Duz_Speed_Unit speedUnit = Duz_MilesPerHour;
  engine_units(&depthUnit, &speedUnit);
  // Decided before the lock is taken, so with no data or during a basemap update the call returns
  // with the bitmap and the percentage untouched.
  if (U_CHART_GENERIC_bHasTovrineData() == FALSE || tovrine_updating()) return 0;
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pRenderingPercentage == nullptr) return 0;

  // Declared outside the locked block because the closing log line prints them after the lock is
  // released.
  POSITION centre{};
  double metresPerPixel = 0.0;
  {
    MutexGuard lock(RES_CHART_GENERIC);
    // Opening charts is done once per request and not at every render. The order is initialise,
    // add the folders, then have the engine take up the new sources; the request is cleared at the
    // end.
    if (bAddMapData.load() != FALSE) {
      static constexpr U8 kEmpty[4 + 16] = {};
      vInitDuzChart();
      s_bEngineStarted = true;
      // The engine is given whole folders, not the single files the scans recorded; the flags only
      // decide which folders are added. A card that holds just a basemap is therefore not added.
      if (s_bHasInternalBasemap.load() != FALSE) vAddMapFilePath(path_map::map(kInternalFolder).c_str(), kEmpty);
      if (s_bHasDetailmapInSlot1.load() != FALSE) {
        std::printf("add map 0 %s\n", s_Slot1DetailPath);
        vAddMapFilePath(path_map::map("/mnt/mmc0").c_str(), kEmpty);
      }
      if (s_bHasDetailmapInSlot2.load() != FALSE) {
        std::printf("add map 1 %s\n", s_Slot2DetailPath);
        vAddMapFilePath(path_map::map("/mnt/mmc1").c_str(), kEmpty);
      }
      vUpdateDuzChartSource();
      SetViewSize(1024, 768);
      bAddMapData = FALSE;
    }
    // Others waiting for the engine get their turn between set-up and render.
    L_MUTEX_Unlock(RES_CHART_GENERIC);
    // The lock must be held again from here, both for the engine calls below and because the guard
    // releases it once at the end of its scope.
    L_MUTEX_LockWait(RES_CHART_GENERIC);

    TOVRINE_CHART_SETTINGS settings{};
    U_CHART_GENERIC_vReadTovrineSettings(bRight, &settings);
    U32 gpsTime = 0;
    BOOLEAN gpsValid = FALSE;
    // The time is passed on only when the fetch succeeded and the item is marked valid, so the 0
    // set above never reaches the engine as a time.
    if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &gpsTime, &gpsValid, nullptr) != FALSE && gpsValid != FALSE) {
      (void)bSetTovrineGPSTimeInSec(gpsTime);
    }
    apply_settings(settings, depthUnit, speedUnit);
    log_settings(settings);

    nv_MeterToDegr(&pNVI->ptCenterMM, &centre);
    SetViewPosition(centre.lat, centre.lon);
    const float rotation = U_CHART_GENERIC_fTovrineViewRotation(pNVI->nChartRotation);
    SetViewRotation(rotation);
    std::printf("view rotation  %f\n", static_cast<double>(rotation));
    // Ground metres per pixel. nPixelsPerMMM counts pixels per 1048576 Mercator metres, and 1024
    // divided by the local scaling turns Mercator metres into ground metres. With a scaling of
    // 2048 and 1048576 pixels the result is 0.5 × 1 = 0.5.
    metresPerPixel = (1024.0 / U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) * 1048576.0 / pNVI->nPixelsPerMMM;
    SetViewScale(metresPerPixel);

    std::printf("fast rendering %d\n", *pRenderingPercentage);
    SetFastRendering(*pRenderingPercentage == 0 ? TRUE : FALSE);
    vSetDuzViews();
    // The engine keeps its progress per view, so the drawing and the percentage query below must
    // use the same number.
    const int view = bRight != FALSE ? 1 : 0;
    BITMAP* bitmap = pNVI->pBitmap;
    (void)vRenderDuzChart(bitmap->pixels_wide, bitmap->pixels_high, bitmap->pBuffer, view);
    *pRenderingPercentage = GetRenderingPercentage(view);
  }
  // The time runs from entry, so it includes any wait for the lock as well as the chart set-up.
  std::printf("total rendering time in ms %d, scale %f, pos %f, %f\n",
              static_cast<int>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - start), metresPerPixel, centre.lat,
              centre.lon);
  return CHART_OK;
}

// ---- Information queries ----

BOOLEAN U_CHART_GENERIC_bTovrineInfo(double fLatitude, double fLongitude) {
  // Searches for chart objects around a position at the scale now on display. FALSE can mean an
  // unusable scale or an engine not yet started, as well as the engine's own negative answer. The
  // lock keeps a render from running in the engine at the same time.
  MutexGuard lock(RES_CHART_GENERIC);
  S32 pixelsPerMercatorMetre = 0;
  BOOLEAN valid = FALSE;
  // A scale of 0 or less would divide the radius by nothing: no search.
  if (H_DATABASE_bFetchS32(FOURCC("ICPM"), &pixelsPerMercatorMetre, &valid, nullptr) == FALSE || valid == FALSE ||
      pixelsPerMercatorMetre <= 0) {
    return FALSE;
  }
  const POSITION position{fLatitude, fLongitude};
  POINT mercator{};
  nv_DegrToMeter(&position, &mercator);
  // The same ground factor as in the render. The radius constant is 25 × 1048576 = 26214400, so
  // with k = 1 and a stored scale of 1048576 the search reaches 25 metres at 1 metre per pixel.
  const double k = 1024.0 / U_NAV_u16ScalingMMPerKm(mercator.y);
  // 25 pixels of the chart's scale.
  const double radius = k * 26214400.0 / pixelsPerMercatorMetre;
  const double metresPerPixel = k * 1048576.0 / pixelsPerMercatorMetre;
  S32 timeZone = 0;
  S32 daylightSaving = 0;
  H_DATABASE_bFetchS32(FOURCC("SLTZ"), &timeZone, nullptr, nullptr);
  H_DATABASE_bFetchS32(FOURCC("SDST"), &daylightSaving, nullptr, nullptr);
  // Before the engine's first set-up its display setters have no options to
  // write: nothing is set and, with no charts open, nothing searched.
  if (s_bEngineStarted) {
    // Sent again here because the user may have changed the units since the last render.
    Duz_Unit depthUnit = Duz_Meter;
    Duz_Speed_Unit speedUnit = Duz_MilesPerHour;
    engine_units(&depthUnit, &speedUnit);
    vSetDepthUnit(depthUnit);
    vSetSpeedUnit(speedUnit);
  }
  // The zone is in minutes and the shift in seconds: -300 gives -18000, and with daylight saving
  // -18000 + 3600 = -14400. Items that were not stored leave a shift of 0.
  const S32 shift = timeZone * 60 + (daylightSaving != 0 ? 3600 : 0);
  std::printf("time shift base on setting, time zone %d, dts %d, total %d\n", timeZone, daylightSaving, shift);
  if (!s_bEngineStarted) return FALSE;
  return bProximitySearch(fLatitude, fLongitude, radius, metresPerPixel, shift);
}

// The search hands back no list of its own: this count and the functions below ask the engine for
// its results by item number, so a search has to come first.
U32 U_CHART_GENERIC_u32GetTotalTovrineItem() { return u32GetQueryResultCount(); }

BOOLEAN U_CHART_GENERIC_bTovrineInfoFindTideStation(BOOLEAN* bTide) { return bFindTideStation(bTide); }

ICON* U_CHART_GENERIC_pGetTovrineInfo(U32 u32Cnt, U32* u32AttribCnt, double* fLat, double* fLon) {
  return pGetTovrineInfoAtIndex(u32Cnt, u32AttribCnt, fLat, fLon);
}

char* U_CHART_GENERIC_pcTovrineInfoAttrib(U32 u32Item, U32 u32Attrib, U32* pu32Len) {
  return bGetTovrineInfoAttrib(u32Item, u32Attrib, pu32Len);
}

char* U_CHART_GENERIC_pcTovrineInfoName(U32 u32Item, U32* pu32Len) { return bGetTovrineInfoName(u32Item, pu32Len); }

char* U_CHART_GENERIC_pcTovrineInfoFeatureType(U32 u32Item, U32* pu32Len) {
  return bGetTovrineInfoFeatureType(u32Item, pu32Len);
}

char* U_CHART_GENERIC_pcTovrineInfoDescription(U32 u32Item, U32* pu32Len) {
  return bGetTovrineInfoDescription(u32Item, pu32Len);
}

char* U_CHART_GENERIC_pcTovrineInfoCredit(U32 u32Item, U32* pu32Len) { return bGetTovrineInfoCredit(u32Item, pu32Len); }

BOOLEAN U_CHART_GENERIC_bTovrineInfoCurrent(U32 u32Item, TOVRINEINFO* currentinfoNow, TOVRINEINFO* currentinfoSlack,
                                            TOVRINEINFO* currentinfoEbbFlood, U32* pu32InfoNum) {
  return bGetTovrineInfoCurrent(u32Item, currentinfoNow, currentinfoSlack, currentinfoEbbFlood, pu32InfoNum);
}

BOOLEAN U_CHART_GENERIC_bTovrineInfoTide(U32 u32Item, TOVRINEINFO* tideinfoNow, TOVRINEINFO* tideinfoHighLow,
                                         U32* pu32InfoNum) {
  return bGetTovrineInfoTide(u32Item, tideinfoNow, tideinfoHighLow, pu32InfoNum);
}

BOOLEAN U_CHART_GENERIC_bGetTovrineTideInfo(int s32StartDateTime, int s32EndDateTime, TOVRINETIDE* tides,
                                            int* ps32TideSize) {
  (void)bGetTovrineTideInfo(s32StartDateTime, s32EndDateTime, tides, ps32TideSize);
  // TRUE whatever the engine answered; its result is dropped, so the return value does not tell
  // whether tides were found.
  return TRUE;
}

// The station number is ignored and not passed on, so the same times ask the engine for the same
// currents whatever station is named.
BOOLEAN U_CHART_GENERIC_bGetTovrineCurrentInfo(int /*tideStationId*/, int s32StartDateTime, int s32EndDateTime,
                                               TOVRINECURRENT* currents, int* ps32CurrentSize) {
  (void)bGetTovrineCurrentInfo(s32StartDateTime, s32EndDateTime, currents, ps32CurrentSize);
  return TRUE;
}

BOOLEAN U_CHART_GENERIC_bSetTovrineGPSTimeInSec(U32 u32GpsTimeInSec) {
  return bSetTovrineGPSTimeInSec(u32GpsTimeInSec);
}

void U_CHART_GENERIC_vResetTovrineForTests() {
  // Puts flags, records and texts back to their state at program start. s_bEngineStarted is left
  // alone, because the engine's view options outlive this reset.
  for (std::atomic<BOOLEAN>& assumed : s_bAssumedDetailMap) assumed = FALSE;
  s_bHasInternalBasemap = FALSE;
  s_bHasDetailmapInSlot1 = FALSE;
  s_bHasDetailmapInSlot2 = FALSE;
  s_bHasBasemapInSlot1 = FALSE;
  s_bHasBasemapInSlot2 = FALSE;
  s_bHasBasemapInUpdatePath = FALSE;
  bHasTovrineSdCard = FALSE;
  bAddMapData = FALSE;
  for (DuzMapDataInfo* info : {&s_InternalBasemapDataInfo, &s_Slot1BasemapDataInfo, &s_Slot2BasemapDataInfo,
                               &s_Slot1DetailDataInfo, &s_Slot2DetailDataInfo, &s_UpdateBasemapDataInfo}) {
    std::memset(info, 0, sizeof *info);
  }
  // Pointers to whole arrays keep the field size in the type, so one loop can clear all nine texts
  // with the right length.
  for (char(*text)[kPathBytes] :
       {&s_InternalBasemapPath, &s_Slot1BasemapPath, &s_Slot2BasemapPath, &s_Slot1DetailPath, &s_Slot2DetailPath,
        &s_UpdateBasemapPath, &s_Slot1BasemapName, &s_Slot2BasemapName, &s_UpdateBasemapName}) {
    clear_text(*text);
  }
  tovrine_reset_update_for_tests();
}

void U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(U32 u32Slot, BOOLEAN bPresent) {
  // Slots other than 0 and 1 are ignored. The assumption shows only in
  // U_CHART_GENERIC_bHasTovrineMap; it gives the render no data to draw.
  if (u32Slot < s_bAssumedDetailMap.size()) s_bAssumedDetailMap[u32Slot] = bPresent;
}
