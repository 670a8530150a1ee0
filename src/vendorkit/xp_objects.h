// The kit's chart-object texts: the set-up a render or a query gives it (the
// language of object texts, the chart and its guide and photo companions, the
// depth unit), the list of object descriptions a query gathers from the
// objects it finds (ch2_objects.h), and the sentence that describes each.
#pragma once

#include "vendorkit/ch2_objects.h"

// Object-text languages the kit knows: 0 to XP_LANGUAGES - 1.
inline constexpr SINT XP_LANGUAGES = 32;

// What the last xp_Init set up.
struct XP_SETUP {
  SINT iLanguage;                    // object-text language
  const RESOURCECONTEXT2* pChart;    // the drawn chart's text resources (null when set up by a map)
  SINT iChartId;                     // the chart's id
  const RESOURCECONTEXT2* pGuide;    // its guide companion's, or null
  const RESOURCECONTEXT2* pPhotos;   // its photo companion's, or null
  SINT iDepthUnit;                   // PL_METERS, PL_FEET or PL_FATHOMS
  BOOLEAN bReady;                    // an xp_Init was accepted
};

// Sets up the object texts for the chart about to be drawn. The companions
// may be null; the chart may not. VENDOR_ERR_ARGUMENT (and the set-up as it
// was) for a null chart, a language outside 0 to XP_LANGUAGES - 1 or a depth
// unit other than 1, 2 or 3.
ERRORCODE xp_Init(SINT iLanguage, const RESOURCECONTEXT2* pChart, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit);
// The same for a query at a map: the chart is the map's (its header must be
// set), the rest as above.
ERRORCODE xp_Init(SINT iLanguage, const MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit);
// The set-up in force (bReady FALSE before the first accepted xp_Init).
XP_SETUP xp_GetSetup(void);
// Tests: back to no set-up.
void xp_Reset(void);

// ---- Object descriptions ----

// Object code letters: the first byte of a description's uiObjCode.
inline constexpr UCHAR XP_CODE_NAVAID = 'J';  // a buoy, beacon or light
inline constexpr UCHAR XP_CODE_LIGHT = 'F';   // the same aid described with its light
inline constexpr UCHAR XP_CODE_WRECK = 'W';
inline constexpr UCHAR XP_CODE_DANGER = 'R';  // a rock or an obstruction
inline constexpr UCHAR XP_CODE_POINT = 'P';   // any other point
inline constexpr UCHAR XP_CODE_LINE = 'L';
inline constexpr UCHAR XP_CODE_AREA = 'A';

// Descriptions a list holds at most, attributes a description keeps at
// most, bytes of a kept string (with its zero) and of a sentence (with its
// zero: xp_GetNaturalLanguageString's buffer must hold this many).
inline constexpr SINT XP_MAX_DESCRIPTIONS = 100;
inline constexpr SINT XP_DESCR_ATTRIBUTES = 16;
inline constexpr SINT XP_DESCR_STRING = 96;
inline constexpr SINT XP_TEXT_BYTES = 256;

// An attribute as a description keeps it (a string cut to XP_DESCR_STRING - 1
// bytes, a list to 8 values).
struct XP_ATTRIBUTE {
  U16 usAttribute;
  UCHAR ucAttributeType;
  UCHAR ucNoOfValues;
  UCHAR aucValues[8];  // the enumeration value in [0], or the list
  UINT32 ulValue;
  float fValue;
  char acString[XP_DESCR_STRING];
};

// One object described: its code letter, what it is, the language and depth
// unit of the set-up it was loaded under, and its attributes.
struct XP_OBJ_DESCR {
  UCHAR uiObjCode[4];  // [0] the object code letter, the rest 0
  UCHAR ucS57Type;
  UCHAR ucGeometry;    // CH2_GEOMETRY_*
  UCHAR ucLanguage;
  UCHAR ucDepthUnit;
  UINT32 ulUNIQID;
  SINT iNoOfAttributes;
  XP_ATTRIBUTE asAttributes[XP_DESCR_ATTRIBUTES];
};

struct XP_OBJSLIST_INFO {
  SINT iMaxLines;  // descriptions in sObjDescr
  XP_OBJ_DESCR sObjDescr[XP_MAX_DESCRIPTIONS];
};

// A query's working record: the object found, the search, an attribute and
// the descriptions gathered.
struct XP_OBJSLIST_CONTEXT {
  FEATURECONTEXT2 sFeatureCtx;
  SEARCHCONTEXT2 sSearchCtx;
  ATTRIBUTE2 sAttributeInfo;
  XP_OBJSLIST_INFO sObjsInfo;
};

// Empties the list. VENDOR_ERR_ARGUMENT for null.
ERRORCODE xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* pContext);
// Adds the description of the object in sFeatureCtx, read from the map of
// pMap, under the language and depth unit of the set-up: one description,
// and for an aid with a light character a second one, 'F', after its 'J'.
// iKind is the object's geometry (1 point, 2 line, 3 area; another gives
// VENDOR_ERR_ARGUMENT, as do null pointers and no set-up). VENDOR_ERR_OVERFLOW
// when the list cannot take the description(s): nothing is added.
ERRORCODE xp_load_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext, SINT iKind);
// The sentence of a description (at most XP_TEXT_BYTES bytes with the zero,
// in the unit's narrow code page), e.g. "Wreck, dangerous, depth 12.0 m";
// *ppcAbbreviation (when not null) the short name of its kind ("WRECK").
// VENDOR_ERR_ARGUMENT for null pointers.
ERRORCODE xp_GetNaturalLanguageString(const XP_OBJ_DESCR* pDescr, char* pcText, const char** ppcAbbreviation);
