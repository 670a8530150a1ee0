// The kit's navigation aids: the object kind and attributes of a point
// feature of our charts, the grouping of the aids drawn at one place, and the
// choice of the symbol (a kit bitmap, drawn by us) for a light or another aid.
//
// Our charts keep an aid in a record of its own in layer 88: the record
// header's spare word holds its object kind (low byte, an S-57 class code:
// 71 light, 17 lateral buoy, 14 cardinal buoy, 7 beacon, ...) and its colour
// (high byte, an S-57 colour code: 1 white, 2 black, 3 red, 4 green, 6
// yellow); 0 in either byte means none.
#pragma once

#include "vendorkit/ch2_chart.h"

inline constexpr SINT CH2_LAYER_NAVAIDS = 88;
// Attribute codes the symbols ask for.
inline constexpr U16 CH2_ATTR_CATLIT = 35;
inline constexpr U16 CH2_ATTR_COLOUR = 72;
inline constexpr U16 CH2_ATTR_LITVIS = 102;
inline constexpr U16 CH2_ATTR_CATRAS = 51;
inline constexpr U16 CH2_ATTR_TOPSHP = 135;
inline constexpr U16 CH2_ATTR_MARSYS = 103;
inline constexpr U16 CH2_ATTR_BOYSHP = 2;
inline constexpr U16 CH2_ATTR_BCNSHP = 1;
inline constexpr U16 CH2_ATTR_CATCAM = 11;
// Object classes.
inline constexpr SINT CH2_OBJ_LIGHT = 71;
inline constexpr SINT CH2_OBJ_BEACON = 7;
inline constexpr SINT CH2_OBJ_BUOY_CARDINAL = 14;
inline constexpr SINT CH2_OBJ_BUOY_LATERAL = 17;
// Colour codes.
inline constexpr UCHAR CH2_COLOUR_WHITE = 1;
inline constexpr UCHAR CH2_COLOUR_BLACK = 2;
inline constexpr UCHAR CH2_COLOUR_RED = 3;
inline constexpr UCHAR CH2_COLOUR_GREEN = 4;
inline constexpr UCHAR CH2_COLOUR_YELLOW = 6;
// "No value" of an attribute and of a bitmap id.
inline constexpr U32 PL_NONE = 255;
// The kit bitmaps of the symbols.
inline constexpr U32 PL_BMP_BUOY_RED = 16;
inline constexpr U32 PL_BMP_BUOY_GREEN = 17;
inline constexpr U32 PL_BMP_BUOY_CARDINAL = 18;
inline constexpr U32 PL_BMP_BUOY_OTHER = 19;
inline constexpr U32 PL_BMP_BEACON = 20;
inline constexpr U32 PL_BMP_LIGHT = 21;
inline constexpr U32 PL_BMP_LIGHT_WHITE = 22;

// The layer id of a layer code (ours are the same numbers).
SINT ch2_GetLayerIDFromLayerCode(SINT iLayerCode);
// The object class of the current feature; 0 when it has none.
SINT ch2_GetObjectType(const MAPCONTEXT2* pMap);
// Up to iLength bytes of attribute usCode of the current feature into
// pucValues and their count into *piCount (0 when absent, then
// VENDOR_ERR_NOT_FOUND).
ERRORCODE ch2_GetAttribute(const MAPCONTEXT2* pMap, U16 usCode, UCHAR* pucValues, SINT iLength, SINT* piCount);

// The aids drawn so far at one place: a second aid at the place of the
// previous one (a light on a buoy) is drawn beside it.
inline constexpr SINT PL_GROUP_MAX = 8;
struct NAVAID_GROUPDATA {
  POINT ptPlace;      // view coordinates of the group
  SINT iNoInGroup;    // aids at that place so far
  SINT iNoOfGroups;   // places seen
};
struct LIGHT_GROUPDATA {
  POINT ptPlace;
  SINT iNoInGroup;
  SINT iNoOfGroups;
};
void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup);
void pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup);
// Records the current feature (an aid at view coordinates *pView) in the
// group of its kind. VENDOR_ERR_ARGUMENT for a null argument.
ERRORCODE pl_DrawNavaids(const MAPCONTEXT2* pMap, GR_CONTEXT* pGc, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                         const POINT* pView);

// What a symbol is asked for: the first value of each attribute (PL_NONE
// when absent); a navaid's colours as a list.
struct LIGHT_DATA {
  U32 ulCatlit;
  U32 ulColour;
  U32 ulLitvis;
};
inline constexpr SINT PL_COLOUR_LIST = 15;
struct NAVAID_DATA {
  SINT iObjectType;
  U32 ulColour[PL_COLOUR_LIST];
  SINT iNoInList;  // colours in ulColour
  U32 ulCatras;
  U32 ulTopshp;
  U32 ulMarsys;
  U32 ulBoyshp;
  U32 ulBcnshp;
  U32 ulCatcam;
};
// The symbol: kit bitmap `type` (PL_NONE: none) printed at bitmap zoom
// (zx, zy) with its pivot (pixels from its bottom-left corner) on the aid.
struct PL_BITMAP_ID {
  U32 type;
  U32 ndx;
  SINT zx;
  SINT zy;
  POINT ptPivot;
};
ERRORCODE pl_ProcessLightBitmaps(const LIGHT_DATA* pLight, const LIGHT_GROUPDATA* pGroup, PL_BITMAP_ID* pId);
ERRORCODE pl_ProcessNavaidBitmaps(const NAVAID_DATA* pNavaid, const NAVAID_GROUPDATA* pGroup, PL_BITMAP_ID* pId);

namespace vendor_kit {
// Installs the symbols' bitmaps (with the kit's own).
void install_navaid_bitmaps();
}  // namespace vendor_kit
