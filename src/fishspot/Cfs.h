// The fishing-spot engine's flat interface: the rest of the unit reaches the
// engine (CFishSearch, one instance) only through these functions. After every
// load, search and clear they raise the database item 'CSMR' (TRUE, owner
// priority 2), on which the chart task renders its chart images again and
// draws the newer result into them.
//
// The engine takes no lock: one task at a time loads, searches and clears;
// the menu drawing polls vGetCfsStatus and the chart drawing asks
// Cfs_bRenderOverlay while those run.
#pragma once

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_fish_info.h"
#include "fishspot/cfs_overlay.h"
#include "fishspot/cfs_preview.h"
#include "navdata/u_convert.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

// vGetCfsStatus copies the name into a buffer of this many bytes.
inline constexpr std::size_t CFS_STATUS_NAME_BYTES = 128;

extern "C" {

// Installs and loads the lake folder pLakeNamePath of the card lakes folder
// pPath under the display name pLakeName; TRUE when it ends loaded. Raises 'CSMR'.
BOOLEAN Cfs_LoadLakeData(char* pPath, char* pLakeNamePath, char* pLakeName);
// Loads the lake installed on the unit (no 'CSMR').
void Cfs_LoadLakeDataFromInternal();
// Species search; its result. Raises 'CSMR'.
BOOLEAN Cfs_SearchLakeBySpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo);
// Advanced search; TRUE when any cell matched. Raises 'CSMR'.
BOOLEAN Cfs_SearchLakeAdvanceSearch(CAdvancedSearchData* pAdvanceSearch);
// Clears the result and the finished flag. Raises 'CSMR'.
void Cfs_ClearSearchResult();
// Every field 0, the proximity type CS_PROXIMITY_TYPE_NS; NULL does nothing.
void Cfs_InitAdvanceSearch(CAdvancedSearchData* pAdvanceSearch);
// The loaded lake's species table (lives as long as the process).
CFS_FISH_SEARCH_INFO* pGetSearchCondition();
BOOLEAN Cfs_IsLakeLoaded();
// The display name (at most 127 characters and a zero: pLakeName holds
// CFS_STATUS_NAME_BYTES), loaded flag, loading time (ms) and percentage, the
// finished flag of the last search, search time (ms) and percentage, matches.
// Null pointers are skipped.
void vGetCfsStatus(char* pLakeName, BOOLEAN* bIsLoaded, U32* pLoadingTimer, U32* pLoadingPercentage,
                   BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage, S32* s32TotalResult);
// Records of the cell file.
int Cfs_GetTotalPoints();
// The lake's deepest point: metres rounded for U_METRES, feet for every other unit.
int Cfs_GetMaxDepth(UNIT_TYPE eDepthUnit);
int Cfs_GetTotalSearchResultPoints();
// TRUE when a finished search is newer than the image drawn with s32SequenceNo.
BOOLEAN Cfs_bRenderOverlay(int s32SequenceNo);
// A UTM position of the lake's zone to degrees.
void Cfs_vUTMtoLatLon(double dUTMx, double dUTMy, double* pdLat, double* pdLon, int u32Zone);
// Test entry: loads "Ada" and "Mille" of the unit's test packages in turn and
// runs the test search on it (no 'CSMR'); always TRUE.
BOOLEAN Cfs_LoadLake();

}  // extern "C"
