// The chart cards: what kind of card each slot holds, the set-up of the
// charts (the saved lake-chart layer choice, the vendor charts, the chart
// source), the loading of the vendor charts of the cards and the flash into
// the chart tables, the lake-chart layer set-up, and the questions other
// parts of the unit ask: is there a vendor, in-house or lake-chart card, are
// the charts loaded, is the fix good enough to draw the boat.
//
// Everything but the queries runs in the chart task. The queries read single
// values and take no lock.
#pragma once

#include <array>
#include <cstddef>

#include "chart/chart_types.h"
#include "chart/u_chart_cache.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/ch2_chart.h"

// How long the set-up waits for the navigation task's answer to 'CSLR'
// before it goes on with the chart layer list as it is, and how often it
// looks.
inline constexpr U32 T_CHART_CSLR_WAIT_MS = 10000;
inline constexpr U32 T_CHART_CSLR_POLL_US = 2000;
// Loadings started again after read errors, at most; then the flash alone.
inline constexpr S32 T_CHART_LOAD_RESTARTS = 3;

// The vendor kit's language codes for a UI language.
struct CHART_LANGUAGE_CODES {
  const char* pcChartText;  // ch2_SetLanguage
  SINT iPortPages;          // bp_SetLanguage
  SINT iObjectTexts;        // xp_Init
};
// Languages 1 to 25 have their row; 0 and every other value the default.
const CHART_LANGUAGE_CODES& T_CHART_rGetLanguageCodes(U32 nLanguage);

// ---- Slot kinds ----
// Probes slot 0 (slot 1 keeps UNKNOWN until the navigation task changes it)
// and publishes 'CSL0', 'CSL1' and 'CSLR' = TRUE.
void T_CHART_vEstablishChartTypesInSlots(BOOLEAN bForce);
// The kind of the card in `slot`, by its folders and files.
SC_MAP_CARD_TYPE T_CHART_eProbeSlot(U32 slot);
// The kind an info file ("..minfo.txt") gives a lake-chart card: SATVIEW
// when its second line begins with "Satview" (any case) or its sixth with
// "Louisiana Delta 1"; UNKNOWN otherwise. Lines are read as the unit reads
// them, at most 255 characters at a time.
SC_MAP_CARD_TYPE T_CHART_eMinfoKind(const char* pcBytes, std::size_t nBytes);

// ---- Set-up and loading ----
// Waits for the chart layer list, restores the saved choice, loads the
// vendor charts and picks the chart source.
void T_CHART_vSetupCharts(U32 nLanguage);
// Scans and loads the vendor charts into the chart tables.
void T_CHART_vLoadCharts(U32 nLanguage);
// Chooses and opens the lake-chart base and overlay layers.
void T_CHART_vSetupLegacyCharts(BOOLEAN bUseSavedBaseIndex, BOOLEAN bUseSavedOverlayIndex,
                                BOOLEAN bUseSavedOverlayIndexR);
// The best chart scale step of a map: its maximum overzoom + 15 + the nearest
// integer of log2(fMinField x 0.00026993904776301513).
S32 T_CHART_s32BestChartScale(const MAPHEADER2& header);

// ---- Getters ----
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pResourceContext, SINT nChartId);
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pMapDirectory, int nChartId);
// The map context of the current chart view at a centre.
BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, const POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                                      RESOURCECONTEXT2** ppResourceContext);
// The chart list of the last scan (T_CHART_MAX_CHARTS entries).
const CHARTCONFIG2* T_CHART_pGetChartList();
// Which source the automatic choice took: 4 in-house, 5 lake chart, 6 vendor.
S32 T_CHART_s32GetAutoSetting();

// ---- Card queries ----
BOOLEAN T_CHART_bQVVectorCardAvailable();
BOOLEAN T_CHART_bQVLegacyCardAvailable();
BOOLEAN T_CHART_bVendorCardAvailable();
BOOLEAN T_CHART_bVendorFishingChipCardAvailable();
BOOLEAN T_CHART_bChartsAreLoaded();
// How the boat is drawn: FALSE when 'IPFI' is not valid; else TRUE when
// 'IPFI' is 0 or the position or the heading is not valid.
BOOLEAN T_CHART_bGPSNoFix();
// "Bathorix" when the flash holds the contour chart product, else "Korvel".
const ARRAY_OF_STRING_PTRS* T_CHART_sGetInternalMapString();
void T_CHART_vCallRegisterMapPickerMenuItem();

// The phrase tables of the internal chart's names.
extern const ARRAY_OF_STRING_PTRS Bathorix;
extern const ARRAY_OF_STRING_PTRS Korvel;
