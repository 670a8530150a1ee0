// The chart-object information window: what is known about a place on the
// chart, opened by the INFO key or the chart-info menus and filled by the
// chart information task.
//
// Two forms share one layer (NAV_INFO_LAYER) and one mutex (RES_NAV_INFO):
//  - the line window: text lines, each with an optional left-hand label, for
//    every chart source, AIS targets and waypoints (t_nav_info::s_Info);
//  - the in-house window: texts and positions with icons from a query of the
//    in-house vector engine (t_nav_info::s_TovrineInfo).
// The window's records and statics are in chart/t_nav_info_state.h.
//
// Units: t_nav_info.cpp (set-up, lines, fill, keys, closing),
// t_nav_info_draw.cpp (the layer function), t_nav_info_graph.cpp (the tide and
// current graphs), t_nav_info_vendor.cpp (the vendor chart content: objects,
// ports, guide objects, pilot book and photos).
#pragma once

#include "nmea/ais/ais_types.h"
#include "navdata/nv_math.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/ch2_chart.h"

// The kit's records of an object found and of the natural-language object
// list (vendorkit).
struct FEATURECONTEXT2;
struct XP_OBJSLIST_CONTEXT;

// ---- The window ----

// Opens the window, empty, with "Retrieving Data" shown. bIsPhoto makes it a
// photo window; bIsChart is TRUE at every call and not looked at. Called by
// the nav task's INFO key and by the chart information task before they post
// a request.
void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN bIsChart);
// Fills the open window for a point in Mercator metres (pptMM, as the chart
// cursor holds it, without the chart's map offset) and in degrees (ppos).
// Runs on the chart information task.
void T_NAV_INFO_vFill(const POINT* pptMM, const POSITION* ppos);
// Appends the lines of one AIS target (nothing for null or a closed window).
// The caller holds RES_AIS_DATA.
void T_NAV_INFO_vFillVessel(ais_DeviceInfo* pAisInfo);
// Appends a line: a label (or null) and a text (or null: a line of the label
// alone), wrapped to the window's width. bMalloced hands over one heap block
// (the label when given, else the text), released after copying and also when
// the line is refused. FALSE when the line window is closed or full (286
// lines). Takes RES_NAV_INFO itself.
BOOLEAN T_NAV_INFO_bAddChartInfoLine(const char* sLineLeft, const char* sLine, BOOLEAN bMalloced, S32 nIndent);
// TRUE when the text is shown already: a line of indent 0 or wrapped into
// consecutive lines starting at one. Every caller passes indent 0.
BOOLEAN T_NAV_INFO_bLineExists(const char* sLine, S32 nIndent);
// The layer function (a DRAW_FUNCTION): draws the open window into the page
// being composed (the view task).
DRAW_FUNCTION T_NAV_INFO_vRender;
// Offered every key message by the nav task before its own handling; TRUE
// when the window used the key.
BOOLEAN T_NAV_INFO_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
// Closes the window (the argument is not used).
void T_NAV_INFO_vReset(U32 u32Priority);
// Closes the window; the caller holds RES_NAV_INFO.
void T_NAV_INFO_vResetState();

// ---- The tide and current graphs (t_nav_info_graph.cpp) ----

// Draws the graph of the line window into its graph bitmap; TRUE when drawn.
// FALSE at once without a graph bitmap. The caller stores the result in
// bGraphPresent.
BOOLEAN T_NAV_INFO_bDrawGraph();
// The same for the in-house window.
BOOLEAN T_NAV_INFO_bDrawTovrineGraph();
// Draws the shown graphs again (a palette change): under RES_NAV_INFO, for
// each open window with a graph, bRetrievingData TRUE, SEMA_VIEW_UPDATE,
// bGraphPresent := the producer's result, bRetrievingData FALSE.
void T_NAV_INFO_vRedrawGraph();

// ---- The vendor chart content (t_nav_info_vendor.cpp) ----

// Adds the vendor content for a cursor point (objects, sites, port services,
// tide and current tables, guide objects). Called by T_NAV_INFO_vFill.
void T_NAV_INFO_vAddChartInfo(POINT ptMM);
// Turns the object descriptions gathered in the list context into lines.
void T_NAV_INFO_vConvertObjectList(XP_OBJSLIST_CONTEXT* pObjectListContext);
// Adds a port's telephone line and services.
ERRORCODE T_NAV_INFO_eGetPortServices(BPTABLE* pBluePagesTable, BPTABLE* pBluePagesTable2, SINT nPortCode);
// The port at a chart point.
BOOLEAN T_NAV_INFO_bGetPortAtCursor(const POINT* pptCursor, POINT* pptPort, int* pPortCode);
// TRUE when the port at the point has a pilot-book file; optionally its file
// name, marina name and chart id (each output may be null).
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pptMM, char* pFilename, int nFilenameLength, char* pMarina,
                                          int nMarinaLength, int* pChartId);
// TRUE when a panoramic-photo object belongs to the port at the point
// (bIsPortPos) or lies near it; fills that object's map, feature and resource
// contexts.
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                   RESOURCECONTEXT2** pResourceContext, BOOLEAN bIsPortPos);
// Opens the pilot-book page of the port at the point.
void T_NAV_INFO_vOpenPilotBook(const POINT* pptMM, const POSITION* ppos);
// Reads the panoramic photo into the window opened for it.
void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos);
