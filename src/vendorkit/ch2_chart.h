// The kit's chart access: map directories of our ".VC2" chart files; the
// map, zoom, view and chart-view contexts; the walk over layers, features and
// vectors; pixel and metre conversions; languages and text resources.
//
// Native pixels are the map's own grid (origin at its left-bottom corner, y
// up); view coordinates are native pixels less the view's left-bottom corner,
// divided by 2^zoom (y up), which is what callers draw with. Every read goes
// through the porting hooks (vendorkit_hooks.h): a read the unit cannot serve
// jumps over these calls back to the caller's jump buffer, so nothing here
// holds a resource across a read. A file that breaks its format gives
// VENDOR_ERR_FORMAT.
#pragma once

#include "vendorkit/gr_graphics.h"
#include "vendorkit/vendorkit_hooks.h"

inline constexpr SINT CH2_MAX_MAPS = 64;
inline constexpr SINT CH2_MAX_LAYERS = 32;
inline constexpr SINT CH2_MAX_LANGUAGES = 32;
inline constexpr SINT CH2_MAX_TEXTS = 1024;
inline constexpr SINT CH2_LAYER_CODES = 1024;
// Values a vector call delivers at most: 64 points, x and y alternating.
inline constexpr SINT CH2_MAPDATA_VALUES = 128;
// Points of one area feature at most (all its rings).
inline constexpr U32 CH2_MAX_AREA_POINTS = 6000;

struct ENVLIM2 {
  SINT iMaxOvz;  // steps of overzoom the map's data carries below its best scale
};

// One map of a chart file.
struct MAPHEADER2 {
  SLONG slLeftInMercatorMeters;
  SLONG slBottomInMercatorMeters;
  SLONG slRightInMercatorMeters;
  SLONG slTopInMercatorMeters;
  SLONG slResolutionX;  // native pixels across
  SLONG slResolutionY;
  float fMinField;
  ENVLIM2 sEnvLim;
  SINT iMaxScale;       // free for the caller (the chart choice writes it)
  SINT iChartId;        // the open-file table's id of the file
  SINT iChartDeviceId;  // the same id: the device entry the file came from
  SINT iMapIndex;       // position in the file's directory
  UINT32 ulLayersOffset;
  UINT32 ulFileSize;
  U16 usNoOfLayers;
  U16 usNameText;
  U16 usNoOfTexts;
};
static_assert(sizeof(MAPHEADER2) <= 88, "a map header fits the 88 bytes callers give it");

struct MAPDIRECTORY2 {
  SINT iNumOfMaps;
  SINT iMaxMaps;
  MAPHEADER2* sMapHeader;  // iMaxMaps headers, the caller's memory
};

struct MAPZOOM2 {
  SINT iScaling;  // one view pixel is 2^iScaling native pixels
};

struct MAPVIEW2 {
  POINT sPointScreenOrg;
  POINT sPointLeftBottom;  // native pixels
  POINT sPointRightTop;
  POINT sPointMiddle;
  float fRange;
  POINT sLeftBottomInMM;
  POINT sRightTopInMM;
};

struct CHARTVIEW2 {
  // Zoom relative to the map's best scale: below 0 exactly when the view is
  // finer than the map's best scale (overzoomed).
  SINT iScaling;
  POINT sLeftBottom;  // the view in native pixels, both corners included
  POINT sRightTop;
};

struct VIDEOSIZE2 {
  SINT iWidth;
  SINT iHeight;
};

// One layer of the current map, as its table gives it.
struct LAYERINFO2 {
  U16 usLayerCode;
  U16 usColor;
  U16 usNameText;
  UINT32 ulNoOfFeatures;
  UINT32 ulFeaturesOffset;
  UINT32 ulFeaturesSize;
};

enum LAYERSTATE2 : SINT {
  LAYERSTATE_NONE2 = 0,
  LAYERSTATE_LAYERSPECIFIED2,  // a layer is taken, no feature yet
  LAYERSTATE_INRECORD2,        // a feature is taken, vectors follow
  LAYERSTATE_ENDOF_RECORD2,    // the feature's last vector was delivered
  LAYERSTATE_ENDOF_LAYER2,     // no feature left in the layer
};

// The walk's position: layer, feature, vector and point, with a small window
// of the feature's bytes.
struct LAYERCONTEXT2 {
  SINT iState;
  SINT iLayer;  // index in the layer table, -1 before the first
  U16 usLayerCode;
  U16 usColor;
  UINT32 ulFeature;      // features taken so far in the layer
  UINT32 ulNextFeature;  // file address of the next feature
  UINT32 ulLayerEnd;
  UINT32 ulRecordEnd;    // end of the current feature
  UINT32 ulCursor;       // next byte of the current feature
  U16 usVectorsLeft;     // vectors after the current one
  U16 usPointsLeft;      // points of the current vector still to deliver
  UCHAR ucVectorFlags;
  BOOLEAN bPointLayerRecord;  // a point layer's record: one feature a point
  UINT32 ulRecordPoints;      // points delivered in this area feature
  POINT sLast;                // last native point delivered
  POINT sViewPoint;           // a point feature's view coordinates
  BOOLEAN bHaveLast;
  U16 usObjectWord;           // the feature header's object word (pl_navaids.h)
  UINT32 ulWindowAddress;     // file address of window[0]
  U16 usWindowBytes;
  UCHAR window[1024];
};

struct MAPCONTEXT2 {
  MAPHEADER2 sMapHeader;
  BOOLEAN bHeaderSet;
  MAPZOOM2 sMapZoom;
  BOOLEAN bZoomSet;
  MAPVIEW2 sMapView;
  CHARTVIEW2 sChartView;
  VIDEOSIZE2 sVideoSize;
  SLONG slGCSizeX;  // the view window in native pixels
  SLONG slGCSizeY;
  float fEle;       // native pixels a view pixel
  SINT iNoOfLayers;
  LAYERINFO2 sLayers[CH2_MAX_LAYERS];
  U32 aulLayerOn[CH2_LAYER_CODES / 32];
  LAYERCONTEXT2 sLayer;
};

// A vector as the walk hands it out: view coordinates, x and y alternating.
struct MAPDATA2 {
  SINT iNoOfValues;
  SINT aiValues[CH2_MAPDATA_VALUES];
  BOOLEAN bIsHiddenLine;  // an edge the chart's maker added (a cut), not a line
  BOOLEAN bStartsPart;    // a new polyline or ring begins with these values
};

// Language directory and text resources of one chart.
struct RESOURCECONTEXT2 {
  SINT iChartId;
  SINT iLanguage;  // index of the language in use, -1 for none
  SINT iNoOfLanguages;
  SINT iNoOfTexts;
  char acCodes[CH2_MAX_LANGUAGES][2];
  UINT32 aulFirst[CH2_MAX_LANGUAGES];  // the language's text 0, from the text section
  UINT32 ulTextsOffset;
  UINT32 ulTextsSize;
  BOOLEAN bTableLoaded;
  UINT32 aulText[CH2_MAX_TEXTS];       // each text's length field, file address
};
static_assert(sizeof(RESOURCECONTEXT2) <= 40100, "a resource context fits the 40100 bytes callers give it");

// ---- Map directories ----
ERRORCODE ch2_GetMapDirectoryCount(SINT iChartId, SINT* piCount);
ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* pDir);
// Loads the file's maps from iFirst on into the directory (at most iMaxMaps).
ERRORCODE ch2_LoadMapDirectory(SINT iChartId, MAPDIRECTORY2* pDir, SINT iFirst);

// ---- The map context ----
ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearMapView(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearChartView(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* pMap, const MAPHEADER2* pHeader);
// Zoom shift s (one view pixel is 2^s native pixels, s from CH2_MIN_ZOOM to
// CH2_MAX_ZOOM) for a video of iWidth x iHeight view pixels: sets sMapZoom,
// slGCSizeX/Y and fEle.
inline constexpr SINT CH2_MIN_ZOOM = -16;
inline constexpr SINT CH2_MAX_ZOOM = 30;
ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT iZoom, SINT iWidth, SINT iHeight);
// The chart view from the map view and zoom: the native rectangle drawn and
// the scaling relative to the map's best scale.
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap);
// Reads the current map's layer table; the count is in iNoOfLayers.
ERRORCODE ch2_CountLayers(MAPCONTEXT2* pMap);

// ---- Conversions ----
ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, const POINT* pMM, POINT* pPixel);
ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, const POINT* pPixel, POINT* pMM);
// View coordinates to native pixels.
ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, const POINT* pView, POINT* pPixel);
// Native pixels to view coordinates.
ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, const POINT* pPixel, POINT* pView);

// ---- Layers ----
ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, SINT iLayerCode);
ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, SINT iLayerCode);
BOOL ch2_IsLayerOn(const MAPCONTEXT2* pMap, SINT iLayerCode);
// 0 points, 1 lines, 2 areas, 3 nothing drawn.
SINT ch2_GetLayerTypeFromLayerCode(SINT iLayerCode);
// Takes the first layer (bFirst) or the next one; VENDOR_END when none is left.
ERRORCODE ch2_GetLayer(MAPCONTEXT2* pMap, BOOL bFirst);
// Takes the layer's next feature (with iFilter 1 only those reaching the
// chart view). The state becomes LAYERSTATE_INRECORD2, or
// LAYERSTATE_ENDOF_LAYER2 with VENDOR_END when none is left.
ERRORCODE ch2_GetFeature(MAPCONTEXT2* pMap, SINT iFilter);
// The next up to 64 points of the feature. A long vector comes in pieces, each
// after the first beginning with the previous piece's last point. The state
// becomes LAYERSTATE_ENDOF_RECORD2 with the feature's last piece.
ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, MAPDATA2* pData);

// ---- Languages and texts ----
ERRORCODE ch2_LoadLanguageDirectory(SINT iChartId, RESOURCECONTEXT2* pRes, MAPDIRECTORY2* pDir);
// Chooses the language by its two-letter code.
ERRORCODE ch2_SetLanguage(RESOURCECONTEXT2* pRes, const char* pcCode);
ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* pRes);
// Text iId in the chosen language, NUL-terminated, cut to iLength - 1 bytes.
ERRORCODE ch2_GetResourceText(SINT iId, const RESOURCECONTEXT2* pRes, char* pcBuffer, SINT iLength);
