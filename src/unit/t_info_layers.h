// The readouts on screen: the layer draw functions that the views register
// with the view task, and what they draw.
//
//  - Overlay stacks (readout mode "Overlay"): outlined values written onto
//    the sonar or chart picture in the lower-left corner (sonar, chart and
//    ice-fishing stacks) and the trolling-probe readings.
//  - Instrument layers: the readout column of five boxes (mode "Boxes"), the
//    big-digit views, the navigation bar (waypoint tab or man-overboard bar)
//    and the debug boxes.
//  - The cursor bar across the top of sonar and chart cursor panes, and the
//    cursor icon.
//  - The chart instrument view: compass strip on top, cross-track bar below.
//
// Everything runs in the view task's thread while it composes a frame and
// reads the info task's state without a lock (see t_info.h). What the layers
// ask of views, navigation, charts and the almanac goes through UNIT_HOOKS.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/t_view.h"
#include "ui/u_view.h"
#include "unit/t_info.h"

// ---- Overlay stacks ----
void T_INFO_vDrawSonarDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView);
void T_INFO_vDrawChartDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView);
void T_INFO_vDrawIceDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView);
void T_INFO_vDrawVelmaroOverlay(BITMAP* pBitmap, LAYER_ID eView, DATA_BOX_OPTION eDataBoxOption);
// The text colour of a stack in a view (a colour, not an entry); the outline
// colour is stored through pu32ColorOutline (when not null).
U32 T_INFO_u32GetDataBoxOverlayColor(LAYER_ID eView, U32* pu32ColorOutline);
U32 T_INFO_u32GetVelmaroOverlayColor(LAYER_ID eView, U32* pu32ColorOutline);
// TRUE for the views 21-75 that show a sonar picture; it picks the sonar or
// the chart stack.
BOOLEAN T_INFO_bIsSonarPictureView(LAYER_ID eView);

// ---- Instrument layers ----
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes);
// Only the cursor bar, at (-2, 421).
void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The NMEA 2000 view draws its own readouts: nothing here.
void T_INFO_vDrawInfoLayer_Instrumentation_NMEA2000_VIEW(BITMAP* pBitmap);
void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt);
// The height of the man-overboard bar along the bottom edge while it is
// drawn (navigating, a man-overboard in progress), else 0. The notification
// banner stacks above it, and the overlay stacks above both
// (T_VIEW_u32BottomBarsHeight).
U32 T_INFO_u32NavigationBarHeight();
// "DDB1".."DDB6" as boxes from the top; no view registers it.
void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang);

// ---- Cursor bar ----
void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, POINT pt);
void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bWaypointCursorEnabled);
// The bar's columns: start x (after the leading line), width, column width.
struct T_INFO_CURSOR_BAR {
  S32 nX;
  S32 nWidth;
  S32 nColumnWidth;
};
// The geometry for a start x (the leading line's x) and the white cursor
// icon's width: four columns in sonar panes (with bearing and distance),
// three in chart panes. The division's remainder widens the bar so that it
// ends at the screen's right edge.
T_INFO_CURSOR_BAR T_INFO_sCursorBarGeometry(S32 nX, S32 nIconWidth, BOOLEAN bChartPane);

// ---- Chart instrument view ----
void T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView(BITMAP* pBitmap,
                                                               WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Half the degrees shown across a strip whose display width is given: 100
// when 100 divides it, else its largest divisor from 99 down to 35, else 34.
S32 T_INFO_nCompassSpan(S32 nDisplayWidth);
// The span in force (computed on the last draw) and the X origin it was
// computed for; 0 before the first draw.
S32 T_INFO_nCompassSpanInForce();
// The boat's x (its icon's left edge, relative to the strip) and whether it is
// the red boat: the limits are applied first, so that an off-course distance
// of 0 never divides (an error of 0 is the centre, any other the pinned red
// boat).
struct T_INFO_XTE_BOAT {
  S32 nX;
  BOOLEAN bRed;
};
T_INFO_XTE_BOAT T_INFO_sXteBoat(double dXte, double dOffCourse, S32 nStripWidth, S32 nIconWidth);

// ---- Tests ----
// Every text these layers draw is reported first: the text (the language's
// form), its nominal size, the anchor and the text colour.
using T_INFO_TEXT_PROBE = void (*)(const char* pText, U32 u32Size, S32 nX, S32 nY, COLOR color);
void T_INFO_vSetTextProbeForTests(T_INFO_TEXT_PROBE probe);
// Back to a fresh process (the compass span).
void T_INFO_vResetLayersForTests();
