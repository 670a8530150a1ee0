// The chart-source switch: which of the three sources draws the chart views
// (the vendor kit, the lake-chart library, the in-house engine), the calls
// that switch it, the one entry through which the chart task renders a view
// with the lake-chart library or the in-house engine, and the small services
// other modules ask of the current source: whether a slot's card is usable,
// the card's name, the point-of-sale demonstration picture and the scale
// correction of lake-chart pictures.
//
// Every change of the mode is also written to "IPCS" (priority 2), where the
// menus and the bird's-eye views read it. The lake-chart source
// (u_chart_generic_shoalcraft.h), the in-house engine source
// (u_chart_generic_tovrine.h) and the engine's close are called directly, as
// are the lake-chart library's card name and scale.
//
// Lock: RES_CHART_GENERIC (recursive) guards the mode change on close, the
// render dispatch, the card kinds and the card names. The render is entered
// with RES_SCF_QVIMAGE already held by the chart task (104 before 71). The
// mode queries, U_CHART_GENERIC_vSetChartSourceVendor and the point-of-sale
// calls take no lock: a reader may see the mode change between two calls.
#pragma once

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit.h"

// The slot's card names: at most 13 characters, in texts of 15 bytes.
inline constexpr U32 U_CHART_GENERIC_CARD_NAME_BYTES = 15;
// The start of a card's setup file ("ScMaster/setup.bin"): the UTM zone, the
// deepest depth layer, the map prefix (whose first two characters name the
// card's information file) and the card's own name.
inline constexpr U32 U_CHART_GENERIC_SETUPDATA_BYTES = 24;
struct SETUPDATA {
  S32 iUTMZone;
  S32 iMaxDepthLayer;
  char cMapPrefix[4];
  char cCardName[12];
};
// Reads the 24 bytes of a setup file (little-endian) into `pSetup`; FALSE
// when fewer bytes are given.
BOOLEAN U_CHART_GENERIC_bParseSetupData(const U8* pu8Bytes, U32 u32Length, SETUPDATA* pSetup);
// The raw name a card's information file gives (the first bytes of its
// u32Length bytes, as read): 14 bytes of its sixth line, or of its last line
// when it has fewer, into pcName (15 bytes, zero-ended). FALSE, pcName
// untouched, for a file without a line.
BOOLEAN U_CHART_GENERIC_bNameFromInfo(const U8* pu8Bytes, U32 u32Length, char* pcName);

// Renders the view into pNVI->pBitmap with the lake-chart library or the
// in-house engine; bRight selects the second pane's settings.
// *pRenderingPercentage carries the previous render's completion in and the
// new one out (0 to 100). VENDOR_OK rendered (or the point-of-sale picture
// requested), CHART_STOPPED nothing rendered, else the in-house engine's
// result. The chart task's only; it holds RES_SCF_QVIMAGE around the call.
ERRORCODE U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pNVI, BOOLEAN bRight, S32* pRenderingPercentage);

// ---- The mode ----
U_CHART_GENERIC_CHART_SOURCE_MODE U_CHART_GENERIC_eGetChartSourceMode();
BOOLEAN U_CHART_GENERIC_bIsChartTovrine();
BOOLEAN U_CHART_GENERIC_bIsChartShoalcraft();
BOOLEAN U_CHART_GENERIC_bIsChartVendor();
// The vendor kit: CSM_NORMAL, "IPCS" 0.
void U_CHART_GENERIC_vSetChartSourceVendor();
// Sets the mode and "IPCS": for the open of a lake-chart card, which
// switches to CSM_SHOALCRAFT when it succeeds.
void U_CHART_GENERIC_vSetChartSourceMode(U_CHART_GENERIC_CHART_SOURCE_MODE eMode);
// Closes whatever the current source has open; every mode but CSM_NORMAL
// then becomes CSM_TOVRINEBASEMAP ("IPCS" 4). The vendor kit's mode stays,
// and "IPCS" is not written.
void U_CHART_GENERIC_vChartCardClose();
// Closes the current card and switches to the in-house engine when its map
// data are there (asking for their re-initialisation at its next render);
// "IPCS" gets the mode either way. The arguments are not used.
void U_CHART_GENERIC_vChartCardOpenTovrine(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN bBaseMap);

// Closes the current card, then opens entry u32Index of the chart layer list
// with the lake-chart library, which switches to CSM_SHOALCRAFT when it
// succeeds; otherwise the mode stays what the close left.
void U_CHART_GENERIC_vChartCardOpen(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN bBaseMap);

// ---- Cards ----
// TRUE when the slot's card kind ("CSL0" for slot 0, "CSL1" for any other
// value) can be read and is above 0.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Device);
// The card name of slot 0 or 1 (the slot's own text, valid until the next
// call for that slot; "" when there is none); null for a slot above 1.
char* U_CHART_GENERIC_pcChartCardName(U32 u32Device);

// ---- Point of sale ----
// TRUE when "CCST" is valid and STATE_POINT_OF_SALE and "IPCG" valid and TRUE.
BOOLEAN U_CHART_GENERIC_bIsPOSMode();
// "IPCG" = bPOSMode in the point-of-sale state, else FALSE (priority 2).
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode);

// ---- Scale correction ----
// The lake-chart source's correction of the view's scale to the nearest one
// the card offers (metres a pixel over that scale); 1.0 for any other source.
// With pNVI null: the last value computed.
double U_CHART_GENERIC_fScaleAdjustment(const NAV_VIEW_INFO* pNVI);

// Tests: the mode, the card names and the stored correction back to their
// start (CSM_TOVRINEBASEMAP, "", 1.0); "IPCS" is not written.
void U_CHART_GENERIC_vResetForTests();
