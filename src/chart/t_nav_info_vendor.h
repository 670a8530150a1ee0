// The vendor kit's content in the chart information window: the helpers its
// producers share with the chart information task (the chart's map offset,
// the search radius, the kit's language and depth-unit codes) and the table
// of the port-services guide's line formats. The producers themselves are
// declared with the window (chart/t_nav_info.h).
#pragma once

#include "runtime/h_database.h"
#include "runtime/types.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/vendor_kit.h"

struct MAPCONTEXT2;
struct FEATURECONTEXT2;
struct RESOURCECONTEXT2;

// Mercator x wraps at ±20,038,300 (a full turn is 40,076,600); y is held
// within ±15,433,198.
inline constexpr S32 NAV_INFO_MERCATOR_X_LIMIT = 20038300;
inline constexpr S32 NAV_INFO_MERCATOR_TURN = 40076600;
inline constexpr S32 NAV_INFO_MERCATOR_Y_LIMIT = 15433198;
// The view's range times this is the search radius in nautical miles.
inline constexpr double NAV_INFO_RANGE_TO_NM = 0.0390625;
// Port-services tables the cards can hold.
inline constexpr U32 NAV_INFO_BLUE_PAGES_TABLES = 472;

// x brought into range: x ≥ 20,038,301 less a turn, x < −20,038,300 plus one.
S32 T_NAV_INFO_s32WrapX(S64 x);
// The chart point of a cursor point: plus the map offset 'SCON' (x) and
// 'SCOT' (y), x into range, y clamped; unchanged when either offset cannot be
// read.
POINT T_NAV_INFO_ptOffsetPoint(const POINT& ptCursor);
// The cursor point of a chart point: the offset subtracted, x into range
// (unchanged when either offset cannot be read).
POINT T_NAV_INFO_ptCursorPoint(const POINT& ptChart);
// The search radius of a map context in nautical miles (its view range ×
// 0.0390625).
double T_NAV_INFO_dMaxDistanceNM(const MAPCONTEXT2& mapContext);
// The object-text kit's language code of a UI language (0 for 0, 7, 10, 11
// and everything from 14 on).
UCHAR T_NAV_INFO_ucLanguageCode(U32 u32Language);
// The kit's depth unit of a user depth unit: 2 feet, 3 fathoms, else 1.
UCHAR T_NAV_INFO_ucDepthUnitCode(UNIT_TYPE eDepthUnit);

// The lines of a port-services guide object, in the order they are shown.
enum PSG_LINE_TYPE : S32 {
  PSG_LINE_CATSER = 0,
  PSG_LINE_CATSUB = 1,
  PSG_LINE_OBJNAM = 2,
  PSG_LINE_STRNAM = 3,
  PSG_LINE_CITY_STATE_ZIP = 4,
  PSG_LINE_NATION = 5,
  PSG_LINE_TELNUM = 6,
  PSG_LINE_FRENUM = 7,
  PSG_LINE_FAXNUM = 8,
  PSG_LINE_E_MAIL = 9,
  PSG_LINE_WEBSIT = 10,
  PSG_LINE_COUNT = 11,
};

// One attribute of a guide object and how it is written into its line.
struct PSG_INFO_FORMAT {
  char sPrefix[20];
  U16 u16Attribute;  // the kit's attribute code
  char sListSep[20];
  char sPostfix[20];
  PSG_LINE_TYPE eLineType;
};

inline constexpr U32 PSG_INFO_FORMAT_ROWS = 13;
extern const PSG_INFO_FORMAT s_PsgInfoFormat[PSG_INFO_FORMAT_ROWS];
// Bytes of one guide line buffer (127 wide characters and the terminator).
inline constexpr U32 PSG_LINE_BYTES = 256;

// Every '&' of the narrow text becomes "and", the rest widened character by
// character in the wide-text languages, appended to the line buffer pOut
// (*pu32Used bytes used, at most PSG_LINE_BYTES in all with the terminator,
// cut there; *pu32Used advanced). The buffer stays terminated.
void T_NAV_INFO_vTranslateAmpersand(char* pOut, U32* pu32Used, const char* pText, U32 u32TextBytes);

// Formats one guide object found in the guide map into lines: an empty
// separator line, then its used line buffers in line-type order; nothing
// when their joined text is shown already. An error reading an attribute
// abandons the object (that error returned); a refused line ends it.
ERRORCODE T_NAV_INFO_eGetClosestPsgInfo(MAPCONTEXT2* pGuide, FEATURECONTEXT2* pFeature,
                                        const RESOURCECONTEXT2* pResource);

// The daily tide (current) table of a station as lines, in the local time
// of 'SLTZ' and 'SDST' (stored in the table's LocalTimeOffset), then the
// station's graph when no photo is shown and no graph exists yet. A refused
// line ends the table (VENDOR_ERR_OVERFLOW).
ERRORCODE T_NAV_INFO_eGetTideInfo(BPTABLE* pTable, SINT nSiteCode);
ERRORCODE T_NAV_INFO_eGetCurrentInfo(BPTABLE* pTable, SINT nSiteCode);
