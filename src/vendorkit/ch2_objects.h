// The kit's chart objects: what a map says is at a place (wrecks, rocks,
// buoys and lights, depth areas and contours, the guide's businesses, the
// panoramic photos), found around a point, nearest first, or by their unique
// id, and their attributes.
//
// A map keeps its objects in its object table, the layer CH2_OBJECT_LAYER
// (kind 3: drawn by nobody); tools/charts/README.md ("Chart objects") is its
// layout. Object positions are Mercator metres. Reads go through the porting
// hooks: a read the unit cannot serve jumps back to the caller's jump buffer,
// so nothing here holds a resource across a read. A table that breaks its
// format gives VENDOR_ERR_FORMAT.
#pragma once

#include "vendorkit/ch2_chart.h"

// The layer code of a map's object table.
inline constexpr U16 CH2_OBJECT_LAYER = 1023;

// Not-present results (top four bits not 0).
inline constexpr ERRORCODE CH2_NO_MORE_OBJECTS = 0x10050001u;  // no object (left) matches the search
inline constexpr ERRORCODE CH2_NO_ATTRIBUTE = 0x10050002u;     // the object has no such attribute

// An object's geometry.
inline constexpr UCHAR CH2_GEOMETRY_POINT = 1;
inline constexpr UCHAR CH2_GEOMETRY_LINE = 2;
inline constexpr UCHAR CH2_GEOMETRY_AREA = 3;

// Attribute types (ucAttributeType) and the field of ATTRIBUTE2 holding the value.
inline constexpr UCHAR CH2_ATTR_ENUM = 1;      // ucEnum
inline constexpr UCHAR CH2_ATTR_LIST = 2;      // ucNoOfValues values in aucValues
inline constexpr UCHAR CH2_ATTR_UNSIGNED = 3;  // ulValue
inline constexpr UCHAR CH2_ATTR_FLOAT = 4;     // fValue
inline constexpr UCHAR CH2_ATTR_STRING = 7;    // iNoOfCharsInString bytes of acString (terminated too)
inline constexpr UCHAR CH2_ATTR_RESOURCE = 8;  // usResourceId, a text of the chart's text resources

// Bounds of the table (a record beyond them is a format error).
inline constexpr SINT CH2_MAX_LIST_VALUES = 32;
inline constexpr SINT CH2_MAX_STRING = 255;
inline constexpr SINT CH2_MAX_OBJECT_POINTS = 1024;
inline constexpr SINT CH2_MAX_OBJECT_ATTRIBUTES = 32;

// Object type codes (ucS57Type) and attribute codes of the kit's catalogue.
inline constexpr UCHAR CH2_TYPE_BEACON = 7;
inline constexpr UCHAR CH2_TYPE_CARDINAL_BUOY = 14;
inline constexpr UCHAR CH2_TYPE_LATERAL_BUOY = 17;
inline constexpr UCHAR CH2_TYPE_COASTLINE = 30;
inline constexpr UCHAR CH2_TYPE_ANCHORAGE = 4;
inline constexpr UCHAR CH2_TYPE_DEPTH_AREA = 42;
inline constexpr UCHAR CH2_TYPE_DEPTH_CONTOUR = 43;
inline constexpr UCHAR CH2_TYPE_LIGHT = 75;
inline constexpr UCHAR CH2_TYPE_LAND_AREA = 82;     // the information window leaves it out
inline constexpr UCHAR CH2_TYPE_OBSTRUCTION = 86;
inline constexpr UCHAR CH2_TYPE_SOUNDING = 136;     // left out too
inline constexpr UCHAR CH2_TYPE_ROCK = 153;
inline constexpr UCHAR CH2_TYPE_WRECK = 159;
inline constexpr UCHAR CH2_TYPE_LABEL = 201;        // a chart text; left out too
inline constexpr UCHAR CH2_TYPE_GUIDE_ENTRY = 214;  // a business of the guide file
inline constexpr UCHAR CH2_TYPE_PHOTO = 215;        // a panoramic photo

inline constexpr U16 CH2_ATTR_NATION = 106;        // resource
inline constexpr U16 CH2_ATTR_OBJNAM = 109;        // string: the object's name
inline constexpr U16 CH2_ATTR_DEPTH = 120;         // float: depth over it, metres
inline constexpr U16 CH2_ATTR_CATWRK = 121;        // enum: kind of wreck
inline constexpr U16 CH2_ATTR_WATLEV = 122;        // enum: water level
inline constexpr U16 CH2_ATTR_COLOUR = 123;        // list: colours, top down
inline constexpr U16 CH2_ATTR_CATLAM = 124;        // enum: side of a lateral mark
inline constexpr U16 CH2_ATTR_CATCAM = 125;        // enum: quarter of a cardinal mark
inline constexpr U16 CH2_ATTR_LITCHR = 126;        // enum: light character
inline constexpr U16 CH2_ATTR_SIGPER = 127;        // float: light period, seconds
inline constexpr U16 CH2_ATTR_LITCOL = 128;        // enum: light colour (a COLOUR value)
inline constexpr U16 CH2_ATTR_VALNMR = 129;        // float: light range, nautical miles
inline constexpr U16 CH2_ATTR_DRVAL1 = 130;        // float: depth range from, metres
inline constexpr U16 CH2_ATTR_DRVAL2 = 131;        // float: depth range to, metres
inline constexpr U16 CH2_ATTR_VALDCO = 132;        // float: contour depth, metres
inline constexpr U16 CH2_ATTR_ZIP = 202;           // string
inline constexpr U16 CH2_ATTR_CATSER = 204;        // enum: category of service
inline constexpr U16 CH2_ATTR_CATSUB = 205;        // list: sub-categories of service
inline constexpr U16 CH2_ATTR_EMAIL = 210;         // string
inline constexpr U16 CH2_ATTR_FAX = 211;           // string
inline constexpr U16 CH2_ATTR_TOLLFREE = 212;      // string
inline constexpr U16 CH2_ATTR_PHOTO_NUMBER = 213;  // unsigned: a photo file's name begins with it
inline constexpr U16 CH2_ATTR_PHOTO_FOLDER = 214;  // resource: the photos' folder on the card
inline constexpr U16 CH2_ATTR_TELEPHONE = 221;     // string
inline constexpr U16 CH2_ATTR_WEBSITE = 222;       // string
inline constexpr U16 CH2_ATTR_STREET = 223;        // string
inline constexpr U16 CH2_ATTR_CITY = 224;          // string
inline constexpr U16 CH2_ATTR_STATE = 226;         // string

// One attribute of an object.
struct ATTRIBUTE2 {
  U16 usAttribute;
  UCHAR ucAttributeType;
  UCHAR ucEnum;
  UCHAR ucNoOfValues;
  UCHAR aucValues[CH2_MAX_LIST_VALUES];
  UINT32 ulValue;
  float fValue;
  U16 usResourceId;
  SINT iNoOfCharsInString;
  char acString[CH2_MAX_STRING + 1];
};

// What an object is and where.
struct FEATURERECORDINFO2 {
  UCHAR ucS57Type;    // the object's type code
  UCHAR ucGeometry;   // CH2_GEOMETRY_*
  U16 usLayerCode;    // the layer that draws it (0: none)
  UINT32 ulUNIQID;    // its unique id in the file (at least 1)
  POINT sPosition;    // Mercator metres: the point, or a line's or area's first point
};

// An object found: where its record lies, what it is, how far it was.
struct FEATURECONTEXT2 {
  SINT iChartId;
  SINT iMapIndex;
  UINT32 ulObjectIndex;      // its place in the map's object table
  UINT32 ulRecordAddress;
  U16 usNoOfPoints;
  U16 usNoOfAttributes;
  UINT32 ulAttributesAddress;
  FEATURERECORDINFO2 sFeatureRecordInfo;
  double dDistance;          // nautical miles from the search point (0 by id)
};

// What a search looks for. ucS57Type 0 and ulUNIQID 0 match every object;
// usVALFLAG must be 2 (by position). The point is Mercator metres: latitude
// the y, longitude the x; fMaxDistance is nautical miles.
struct SEARCHCRITERIA2 {
  UCHAR ucS57Type;
  UINT32 ulUNIQID;
  U16 usVALFLAG;
  SLONG lLatitudeCoordinates;
  SLONG lLongitudeCoordinates;
  float fMaxDistance;
};

// A search: its criteria and where it stands (kept by the kit between calls).
struct SEARCHCONTEXT2 {
  SEARCHCRITERIA2 sCriteria;
  SINT iChartId;
  SINT iMapIndex;
  SINT iLayerCode;
  UCHAR ucGeometry;
  BOOLEAN bStarted;
  double dLastDistance;
  UINT32 ulLastIndex;
};

// The objects of the map of pMap's header that are points (lines, areas),
// of layer iLayerCode (0: any), matching the criteria and at most
// fMaxDistance nautical miles from the point, nearest first (equal distances
// in table order): bFirst 1 takes the criteria and gives the nearest, bFirst
// 0 the next of the same search (the criteria are not read again). A
// distance is the Mercator-metre distance (x the shorter way round the
// world) times the cosine of the point's latitude, over 1852; an area that
// holds the point (even-odd) is at 0. VENDOR_OK with the object in pFeature;
// CH2_NO_MORE_OBJECTS when none (is left); VENDOR_ERR_ARGUMENT for a null
// pointer, usVALFLAG other than 2, a negative distance, iByDistance or
// iNearestFirst other than 1, iReserved other than 0, or a continuation
// without its search; VENDOR_ERR_NO_MAP without a map header.
ERRORCODE ch2_FindPoint(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                        BOOL bFirst, SINT iByDistance, SINT iNearestFirst);
ERRORCODE ch2_FindArea(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       BOOL bFirst, SINT iByDistance, SINT iNearestFirst, SINT iReserved);
ERRORCODE ch2_FindLine(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       BOOL bFirst, SINT iByDistance, SINT iNearestFirst, SINT iReserved);
// The point object of unique id ulUniqueId in the maps of the directory of
// chart iChartId (the first map holding it): its map becomes pMap's header
// (zoom and view cleared) and the object pFeature. CH2_NO_MORE_OBJECTS when
// no map holds it; VENDOR_ERR_ARGUMENT for null pointers or id 0.
ERRORCODE ch2_FindPointByID(SINT iChartId, const MAPDIRECTORY2* pDir, UINT32 ulUniqueId, MAPCONTEXT2* pMap,
                            FEATURECONTEXT2* pFeature);
// Attribute usAttribute of a found object into pAttribute. CH2_NO_ATTRIBUTE
// when the object has none; VENDOR_ERR_ARGUMENT for null pointers.
ERRORCODE ch2_GetSpecificAttribute(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature, ATTRIBUTE2* pAttribute,
                                   U16 usAttribute);
// The kit's text of an enumeration value of an attribute (English, the
// catalogue's own words); an empty text for a value it does not know.
const char* ch2_GetAttributeEnumText(U16 usAttribute, UCHAR ucEnum);
