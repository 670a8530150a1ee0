// The scan of the vendor charts: the chart files of the two card slots and
// the basemap charts of the internal flash are opened in the chart-file
// cache and listed, each with its map directory, in the chart list that the
// chart loading (t_chart_cards.h) fills its tables from.
//
// Runs in the chart task (it arms the task's jump buffer around every map
// directory it reads); the queries only read values that the last scan left.
#pragma once

#include <array>
#include <string>

#include "chart/chart_types.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "runtime/types.h"
#include "vendorkit/bp_ports.h"

// Entries of the chart list.
inline constexpr S32 T_CHART_MAX_CHARTS = static_cast<S32>(CHART_MAX_CHARTS);
// Files one card slot gives the list at most.
inline constexpr S32 T_CHART_MAX_CARD_FILES = 372;
// Basemap charts of the flash the list takes at most.
inline constexpr S32 T_CHART_MAX_FLASH_CHARTS = 100;

// The chart files of the world basemap on the internal flash, coarsest first,
// in "VENDOR/CHARTS/" of the flash device.
inline constexpr std::size_t T_CHART_INTERNAL_CHARTS = 21;
extern const std::array<const char*, T_CHART_INTERNAL_CHARTS> T_CHART_READB_acInternalChartNames;

// Empties the list, then lists the chart files of the cards (slots whose
// card is present, 'CSD0' / 'CSD1', and holds no lake-chart kind) and of the
// flash, with a map directory from the chart-task allocator for each chart
// whose directory reads. Publishes each present slot's card name ('CCHA',
// 'CCH1'). Returns the entries used.
S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pChartList, MAPDIRECTORY2** pMapDirectory);
// The same; with bCards FALSE the cards are left out (the flash alone).
S32 T_CHART_READB_nInitChartsFrom(CHARTCONFIG2* pChartList, MAPDIRECTORY2** pMapDirectory, BOOLEAN bCards);
// The last scan found charts on a card.
BOOLEAN T_CHART_READB_bHasVendorChartFromSdCard();
// The last scan found a chart (a fishing chip) in slot `device` (0 or 1).
BOOLEAN T_CHART_READB_bIsChartCard(U32 device);
BOOLEAN T_CHART_READB_bIsFishingChipCard(U32 device);
// The card name the last scan gave slot `device` ("" when none).
const char* T_CHART_READB_pcCardName(U32 device);

// The card name a file name gives: the part before the first "." (at most 8
// characters), upper case, into `out` (9 bytes).
void T_CHART_READB_vCardNameOf(const char* pcFileName, char* out);

namespace t_chart {
// A device folder (a name block such as "/mnt/mmc0/", mapped) as a string; ""
// when it could not be made.
std::string device_folder(const char* device, int unit);
// A card path with its folders and file matched without regard to case (as
// on FAT); the path as given when nothing matches.
std::string on_card(const std::string& path);
}  // namespace t_chart
