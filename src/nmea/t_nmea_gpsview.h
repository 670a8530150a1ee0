// The GPS diagnostic view (layer 152): the satellites of the GSV sentences
// as database items, the sky plot with its labels and signal bars, the
// time, position, source, fix type, course, speed, signal averages, HDOP
// and the storage card; and the signal averages of the factory test.
#pragma once

#include "nmea/nmea_types.h"
#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_view.h"

inline constexpr int NMEA_VIEW_SATELLITES = 20;
inline constexpr int NMEA_TEST_SAMPLES = 10;

// One satellite of the view's working list.
struct SAT_INFO {
  U8 nSatNum;
  U8 nElevation;
  U16 nAzimuth;
  U8 nSNR;
  BOOLEAN bUsed;
  U16 nAngle;  // where its label sits around the plot, degrees
};

// The last ten C/N0 values of one channel of the internal receiver, kept
// during the in-line test.
struct GPS_TEST_DATA {
  U8 satNum;
  U8 nextSatIndex;
  U8 satData[NMEA_TEST_SAMPLES];
};

enum GPSFixType : U32 {
  GPS_FIXTYPE_UNKNOWN = 0,
  GPS_FIXTYPE_NONE = 1,
  GPS_FIXTYPE_2D = 2,
  GPS_FIXTYPE_3D = 3,
  GPS_FIXTYPE_ENHANCED = 4,
  GPS_FIXTYPE_FIX = 5,
};

// The working list of one drawing: satellites by ascending azimuth, the
// rounded average C/N0 and that of the four strongest (0 with fewer).
struct NMEA_SKY {
  SAT_INFO aSat[NMEA_VIEW_SATELLITES];
  int nCount;
  int nAvgCno;
  int nTop4Cno;
};

// Parses the next four fields of a GSV sentence (number, elevation,
// azimuth, C/N0) for channel nChannel and publishes them; the cursor moves
// past the fields consumed.
void T_NMEA_vParseSatelliteDetails(char** ppSentence, int nChannel, NMEA_PORT_INFO* pNMEAPortInfo, BOOLEAN bGlonass);
// Average C/N0 of a satellite during the in-line test, or a status code
// (998 no data, 997 no sentence, 996 no satellite, 1000 + 100 x count + last).
U32 T_NMEA_u32GetAvgCnoValues(U8 satNum);

GPSFixType T_NMEA_pFixTypeEnum();
const ARRAY_OF_STRING_PTRS* T_NMEA_pFixTypeFromEnum(GPSFixType fixEnum);
const ARRAY_OF_STRING_PTRS* T_NMEA_pFixType();
// The current position source's name in the current language; null when
// "CGPS" cannot be read.
const char* T_NMEA_pGPSSource();

// The working list from the satellite items, and the label angles.
void T_NMEA_vBuildSky(NMEA_SKY* pSky);
void T_NMEA_vPlaceLabels(SAT_INFO* pSat, int nCount);
// The width of a satellite's signal bar.
U32 T_NMEA_u32SignalBarWidth(U8 nSNR);
// The card row's size text for free and total kilobytes.
void T_NMEA_vFormatCardSize(U32 u32FreeKB, U32 u32TotalKB, char* pText, size_t nSize);
// The label-spacing limits (the generated tables).
U16 T_NMEA_u16LowerLimit(U16 nAngle);
U16 T_NMEA_u16UpperLimit(U16 nAngle);
// Centre of the sky plot and a satellite's dot, logical coordinates.
POINT T_NMEA_ptSkyCentre();
POINT T_NMEA_ptSatellite(const SAT_INFO& sat);
// The anchor of a label at nAngle, the view's left edge added; its 87 x 25
// box has its lower-left corner 43 left of and 12 below the anchor, its
// 35 x 21 number cell 2 pixels inside that corner.
POINT T_NMEA_ptLabelAnchor(U16 nAngle, S32 left);

void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_NMEA_vDrawDiagnosticLatLon(BITMAP* pBitmap, POINT pt, BOOLEAN bBlinkStateOn, U32 nLang);
// The draw function for the layer's registration.
DRAW_FUNCTION* T_NMEA_pDiagnosticViewDraw();

void T_NMEA_vResetGpsViewForTest();
