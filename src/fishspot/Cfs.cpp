/*
 * Thin C entry points over the single CFishSearch engine, turning its bool results into TRUE or
 * FALSE. The load, search and clear calls run in the caller's thread and then write 'CSMR', so the
 * chart task sees the item only after the engine has finished the change. The status getters
 * change nothing and copy out single fields of the engine. The internal load and the test entry
 * leave 'CSMR' alone, so a caller that needs a redraw after them must ask for it.
 */
#include "fishspot/Cfs.h"

#include <cmath>
#include <cstring>

#include "fishspot/cfs_utm.h"
#include "runtime/h_database.h"

namespace {

// The chart task renders its images again on this item.
void raise_result_changed() { (void)H_DATABASE_bUpdateValueBoolean(FOURCC("CSMR"), TRUE, P_NORMAL); }

// Chooses the test lake of Cfs_LoadLake: even "Ada", odd "Mille".
int s32SearchCount = 0;

}  // namespace

extern "C" {

BOOLEAN Cfs_LoadLakeData(char* pPath, char* pLakeNamePath, char* pLakeName) {
  const bool loaded = CFishSearch::instance()->bLoadLake(pPath, pLakeNamePath, pLakeName);
  // A failed load raises the item too, since bLoadLake has by then cleared the previous lake's
  // fields.
  raise_result_changed();
  return loaded ? TRUE : FALSE;
}

void Cfs_LoadLakeDataFromInternal() { CFishSearch::instance()->vLoadLakeFromInternal(); }

BOOLEAN Cfs_SearchLakeBySpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo) {
  const bool found = CFishSearch::instance()->bSearchSpieces(pSpeciesSearchInfo);
  raise_result_changed();
  return found ? TRUE : FALSE;
}

BOOLEAN Cfs_SearchLakeAdvanceSearch(CAdvancedSearchData* pAdvanceSearch) {
  // A null request leaves before the search and before 'CSMR', so the old result stays and no
  // redraw is asked for.
  if (pAdvanceSearch == nullptr) return FALSE;
  const int matches = CFishSearch::instance()->s32AdvancedSearch(pAdvanceSearch);
  raise_result_changed();
  return matches != 0 ? TRUE : FALSE;
}

void Cfs_ClearSearchResult() {
  CFishSearch::instance()->vClearSearchResult();
  raise_result_changed();
}

void Cfs_InitAdvanceSearch(CAdvancedSearchData* pAdvanceSearch) {
  if (pAdvanceSearch == nullptr) return;
  // The memset must come first: it would wipe the proximity type set after it.
  std::memset(pAdvanceSearch, 0, sizeof *pAdvanceSearch);
  pAdvanceSearch->s32ProximitySearchType = CS_PROXIMITY_TYPE_NS;
}

CFS_FISH_SEARCH_INFO* pGetSearchCondition() { return &CFishSearch::instance()->m_sFishSearchInfo; }

BOOLEAN Cfs_IsLakeLoaded() { return CFishSearch::instance()->bIsLakeLoaded() ? TRUE : FALSE; }

void vGetCfsStatus(char* pLakeName, BOOLEAN* bIsLoaded, U32* pLoadingTimer, U32* pLoadingPercentage,
                   BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage, S32* s32TotalResult) {
  // The fields are loaded one after another while a load or search may be running, so the values
  // of one call can belong to slightly different moments.
  const CFishSearch& e = *CFishSearch::instance();
  if (pLakeName != nullptr) {
    // A load may rewrite the name meanwhile: copy at most 127 characters and end it.
    std::size_t i = 0;
    for (; i + 1 < CFS_STATUS_NAME_BYTES && e.m_pcCurrentLakeName[i] != '\0'; ++i) pLakeName[i] = e.m_pcCurrentLakeName[i];
    pLakeName[i] = '\0';
  }
  if (bIsLoaded != nullptr) *bIsLoaded = e.m_bLakeLoaded.load() ? TRUE : FALSE;
  if (pLoadingTimer != nullptr) *pLoadingTimer = static_cast<U32>(e.m_LoadingTimeinMs.load());
  if (pLoadingPercentage != nullptr) *pLoadingPercentage = static_cast<U32>(e.m_LoadingPercentage.load());
  if (bIsSearching != nullptr) *bIsSearching = e.m_bLakeSearchFinished.load() ? TRUE : FALSE;
  if (pSearchingTimer != nullptr) *pSearchingTimer = static_cast<U32>(e.m_SearchTimeinMs.load());
  if (pSearchPercentage != nullptr) *pSearchPercentage = static_cast<U32>(e.m_SearchPercentage.load());
  if (s32TotalResult != nullptr) *s32TotalResult = e.m_s32MatchCount.load();
}

int Cfs_GetTotalPoints() { return static_cast<int>(CFishSearch::instance()->u32GetTotalPoints()); }

int Cfs_GetMaxDepth(UNIT_TYPE eDepthUnit) {
  const S32 feet = CFishSearch::instance()->s32GetMaxDepth();
  if (eDepthUnit != U_METRES) return feet;
  // lround takes the nearest whole metre: 100 feet are 30.48 m and return 30, 105 feet are 32.004
  // m and return 32.
  return static_cast<int>(std::lround(dGenericConvert(feet, U_FEET, U_METRES)));
}

int Cfs_GetTotalSearchResultPoints() { return CFishSearch::instance()->s32GetMatchingCount(); }

BOOLEAN Cfs_bRenderOverlay(int s32SequenceNo) {
  return CFishSearch::instance()->bCheckSequenceNo(s32SequenceNo) ? TRUE : FALSE;
}

void Cfs_vUTMtoLatLon(double dUTMx, double dUTMy, double* pdLat, double* pdLon, int u32Zone) {
  ConvertUTMtoLatLonDouble(dUTMx, dUTMy, pdLat, pdLon, u32Zone);
}

BOOLEAN Cfs_LoadLake() {
  CFishSearch& e = *CFishSearch::instance();
  char path[] = "/usr/torvex/cgtest";
  if (s32SearchCount % 2 == 0) {
    // Writable arrays, because bLoadLake takes char pointers and a string literal cannot be passed
    // as one.
    char lake[] = "Ada";
    char name[] = "Ada (Cass) ";
    e.bLoadLake(path, lake, name);
  } else {
    char lake[] = "Mille";
    char name[] = "Mille";
    e.bLoadLake(path, lake, name);
  }
  // Counts failed loads as well, so the next call moves on to the other lake either way.
  ++s32SearchCount;
  e.bSearchSpieces();
  return TRUE;
}

}  // extern "C"
