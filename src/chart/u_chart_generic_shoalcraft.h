// The lake-chart source: one layer of the chart layer list opened as the
// lake-chart library's instance on a private heap, with an 8-bit picture
// buffer, both taken from the chart task's memory; the open instance pointed
// at another layer; a chart view rendered through the library and its 8-bit
// picture turned into the chart image; the lake lists of the lake-chart cards
// for the lake-list dialogs; the object texts near a position for the
// chart-object information window; and the start of the library's
// contour-track module.
//
// Lock: RES_CHART_GENERIC (71) guards the instance, the lake list and the
// object-text enumeration; the re-path takes RES_SCF_QVIMAGE (104) only and
// runs in the chart task between renders. The render is entered with 104 and
// 71 held by the chart task and the source switch. Only one object-text
// enumeration may run at a time (the piece splitting keeps its place).
#pragma once

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "lakechart/chartlib.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

// ---- Data ----

// One lake of a lake-chart card's lake list ("scmaster/lakelist.txt").
struct SCLakeListItem {
  char cLakeName[64];
  char cCounty[64];
  double dLat;  // degrees
  double dLon;
  U32 u32Width;   // east-west extent
  U32 u32Height;  // north-south extent
  U32 u32Acres;
  BOOLEAN bDravik;  // high-definition lake (flag word "DV…")
};
static_assert(sizeof(SCLakeListItem) == 160, "a lake record is 160 bytes");

// The lake list of the lake-chart cards in the layer list.
struct SCLakeList {
  BOOLEAN bIsLoaded;
  U32 u32NumRecords;
  SCLakeListItem* pRecord;  // message memory
};

// The open lake-chart card.
struct U_CHART_GENERIC_ChartInstance_Shoalcraft {
  ClInstanceHandle pSCInstance;      // null when none is open
  ClBitmap clBitmap;                 // the library's 8-bit picture
  ClPalette* pSCPalette;             // the instance's 256 colours
  U8* pucSCHeap;                     // the private heap handed to the library
  U32 nSCHeapSize;                   // its bytes
  ClEnumTextHandle hChartInfoEnum;   // running object-text enumeration, or null
  char* pcChartInfoBuf;              // its text buffer
  char* pcChartInfoBufPtr;           // the next piece of the text, null when used up
  U32 nChartInfoBufLen;              // usable bytes of the buffer, 512
};

// The chart task's pictures: 1024 × 768.
inline constexpr U32 U_CHART_GENERIC_SHOALCRAFT_MAP_X = 1024;
inline constexpr U32 U_CHART_GENERIC_SHOALCRAFT_MAP_Y = 768;
// Bytes of the object-text buffer (512 usable and an end).
inline constexpr U32 U_CHART_GENERIC_CHART_INFO_BUF_BYTES = 513;
// Bytes of the two lake-list info texts.
inline constexpr U32 U_CHART_GENERIC_LAKE_INFO_BYTES = 80;

// The private heap of a W × H picture: int(0.5 + W × 3.0 × H) + 4 × W × H
// bytes, that is 7 × W × H.
U32 U_CHART_GENERIC_u32ShoalcraftHeapSize(U32 nMapX, U32 nMapY);

// ---- Open, re-path, close ----

// The open of U_CHART_GENERIC_vChartCardOpen (u_chart_generic.h), after its
// close: entry u32Index of the layer list opened for pictures of nMapX × nMapY
// pixels, a heap of 7 × W × H bytes and a picture of W × H bytes taken from
// the chart task's memory when none is held. On success the mode becomes
// CSM_SHOALCRAFT and a chart scale step of 8 or less one step coarser
// ("SNCL" for the left pane of a chart-plus-chart view, else "SNCS"); "IPCS"
// gets the mode either way. bBaseMap is not used.
void U_CHART_GENERIC_vChartCardOpen_Shoalcraft(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN bBaseMap);

// Points the open instance at entry s32Index of the layer list (base and
// overlay layers, possibly on the other slot); TRUE when done. FALSE for a
// negative index, a list not loaded, an entry without its scmaster folder or
// no open instance.
BOOLEAN U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(S32 s32Index, U32 nMapX, U32 nMapY);
// The lake-chart half of the close (U_CHART_GENERIC_vChartCardClose): the
// instance destroyed, the path id, palette, heap and enumeration cleared, the
// object-text buffer freed and both blocks forgotten (they stay with the chart
// task's memory).
void U_CHART_GENERIC_vChartCardClose_Shoalcraft();
// TRUE while a lake-chart instance is open.
BOOLEAN U_CHART_GENERIC_bShoalcraftInstanceOpen();
// Copies the 8-byte path id of the open layer (its cache id; zeros when none)
// into the caller's 8 bytes.
void U_CHART_GENERIC_vGetCurrentPathName(char* ChartPathString);

// ---- Render ----

// Renders the view into pNVI->pBitmap with the open instance (bRight: the
// second pane's settings). VENDOR_OK with nothing drawn when no instance is
// open; CHART_STOPPED for a bad overlay entry, a library failure or a stop
// (a stop through the abort callback runs one checkpoint first). Called by
// the source switch only.
ERRORCODE U_CHART_GENERIC_vRenderChart_Shoalcraft(NAV_VIEW_INFO* pNVI, BOOLEAN bRight);
// The library's abort callback: TRUE while the chart task's detailed render
// is to stop.
CL_BOOL U_CHART_GENERIC_bAbortCallBack_Shoalcraft(ClInstanceHandle hInstance, void* pData);
// The request of one render (steps before the library call): position,
// scale, orientation, lake level, depth colours, contour lines, depth
// highlight and safety depth from the settings of the base or overlay layer.
// FALSE when the overlay entry "CLMO" names a layer that cannot be drawn.
// The caller holds RES_CHART_GENERIC.
BOOLEAN U_CHART_GENERIC_bFillRenderParams_Shoalcraft(const NAV_VIEW_INFO* pNVI, BOOLEAN bRight,
                                                      ClRenderChartParams* pParams);
// A depth or level in metres as the library takes it: quarter metres
// truncated towards 0 on a metric-encoded card, else whole feet rounded half
// away from 0.
int U_CHART_GENERIC_s32ShoalcraftDepth(double dMetres, BOOLEAN bMetricEncoded);
// The library's 8-bit picture into an RGB565 bitmap through the palette,
// library row y to bitmap row pixels_high_full_screen − 1 − y. Each colour is
// computed once (black remembered by its index).
void U_CHART_GENERIC_vConvertPicture_Shoalcraft(const ClBitmap* pSource, const ClPalette* pPalette,
                                                BITMAP* pTarget);

// ---- Lake list ----

// Rebuilds the lake list from the lake-list files of the layer list's
// groupings. Always TRUE.
BOOLEAN U_CHART_GENERIC_bLoadSCLakeList();
// One line of a lake-list file: name TAB county TAB latitude longitude width
// height acres [flag]. FALSE, the record emptied, for a line without all
// seven values. Name and county are cut to 63 characters.
BOOLEAN U_CHART_GENERIC_bParseLakeListLine(const char* pcLine, SCLakeListItem* pItem);
// u32Type 0: this lake list; any other value: the fishing-data lake list.
U32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(U32 u32Type);
BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(U32 u32Index, U32 u32Type);
char* U_CHART_GENERIC_pcLakeListGetName(U32 u32Index, U32 u32Type);
// Per record of this lake list (FALSE, "", 0.0 or 0 outside it).
BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(U32 u32Index);
// "<county> County" (or the bare county for a lake of 0 acres).
char* U_CHART_GENERIC_pcLakeListGetInfo1(U32 u32Index);
// "Hi-Def Dravik, <acres> Acres" or "<acres> Acres"; empty for 0 acres.
char* U_CHART_GENERIC_pcLakeListGetInfo2(U32 u32Index);
double U_CHART_GENERIC_dLakeListGetLatitude(U32 u32Index);
double U_CHART_GENERIC_dLakeListGetLongitude(U32 u32Index);
// The chart scale step that shows the whole lake (8 to 31).
S32 U_CHART_GENERIC_s32LakeListGetChartScale(U32 u32Index);

// ---- Object texts ----

// Starts the object texts within 25 pixels of a position; TRUE when started.
BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double fLatitude, double fLongitude);
// The next piece of text (split at TAB and line feed; a carriage return ends
// a piece), or null at the end.
char* U_CHART_GENERIC_pcEnumChartInfoNext();
void U_CHART_GENERIC_pcEnumChartInfoEnd();

// ---- Contour track ----

// Starts the library's contour-track module at a position (null when no
// lake-chart card is open or no contour is picked).
void* U_CHART_GENERIC_vSCFPilotInit(double fLatitude, double fLongitude, int maxTrackPoints,
                                    double trackPointSpacing, char* pickText, int* pnPickDepth,
                                    int* pnazimuthFromStart, int* pndeeperFlag, int* pnuserPicked);

// ---- Tests ----

// The source's state, read by the tests.
namespace u_chart_generic_shoalcraft {
extern U_CHART_GENERIC_ChartInstance_Shoalcraft s_ChartInstance_Shoalcraft;
extern U8* s_pucHeap;
extern U8* s_pucBitmap;
extern char* s_pcChartInfoBuf;
extern char s_ChartPath[8];
extern SCLakeList s_SCLakeList;
}  // namespace u_chart_generic_shoalcraft

// Closes the instance (as the close does) and empties the lake list.
void U_CHART_GENERIC_vResetShoalcraftForTests();
