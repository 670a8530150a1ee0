// The vendor kit's content of the chart information window: the objects at a
// point in words, the nearby sites of the port-services tables with a port's
// services and a station's daily tide or current table, the guide's
// businesses; the port at a point, its pilot-book page and its panoramic
// photo. Runs on the chart information task; lines go through the window's
// own T_NAV_INFO_bAddChartInfoLine.
#include "chart/t_nav_info_vendor.h"
#include "chart/t_nav_info_vendor_inner.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "chart/t_chart_cards.h"
#include "chart/t_chart_state.h"
#include "chart/t_html.h"
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"
#include "chart/u_chart_cache.h"
#include "graphics/g_buffers.h"
#include "nav/t_nav_setup.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_file.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_view.h"
#include "unit/t_info.h"
#include "vendorkit/ch2_objects.h"
#include "vendorkit/iit_image.h"
#include "vendorkit/xp_objects.h"

using namespace t_nav_info;
using namespace nav_info_vendor;
using t_chart::g_pBluePagesTable;
using t_chart::g_pBluePagesTable2;

// The columns are prefix, attribute, separator between list values, postfix and line type. Row
// order matters where rows share a line type: the three city rows append to one buffer in turn, so
// texts A, B and C give "A, B C". A row whose attribute is missing writes neither its prefix nor
// its postfix, so without B the same line reads "A, C".
const PSG_INFO_FORMAT s_PsgInfoFormat[PSG_INFO_FORMAT_ROWS] = {
    {"-", 204, "", "-", PSG_LINE_CATSER},
    {"--", 205, ", ", "--", PSG_LINE_CATSUB},
    {"", 109, "", "", PSG_LINE_OBJNAM},
    {"", 223, "", "", PSG_LINE_STRNAM},
    {"", 224, "", ", ", PSG_LINE_CITY_STATE_ZIP},
    {"", 226, "", " ", PSG_LINE_CITY_STATE_ZIP},
    {"", 202, "", "", PSG_LINE_CITY_STATE_ZIP},
    {"", 106, "", "", PSG_LINE_NATION},
    {"tel: ", 221, "", "", PSG_LINE_TELNUM},
    {"toll-free: ", 212, "", "", PSG_LINE_FRENUM},
    {"fax: ", 211, "", "", PSG_LINE_FAXNUM},
    {"email: ", 210, "", "", PSG_LINE_E_MAIL},
    {"http://", 222, "", "", PSG_LINE_WEBSIT},
};

namespace {

// The object-text kit's language codes of UI languages 0 to 13 (from 14 on: 0).
constexpr UCHAR kLanguageCodes[14] = {0, 5, 6, 8, 1, 3, 10, 0, 4, 7, 0, 0, 2, 9};

// Bytes of a site name, a port-service text and a pilot-book name block.
constexpr SINT kNameBytes = 176;
constexpr SINT kTokenBytes = 88;
constexpr U32 kPilotBookBlockBytes = 127;

// Object type codes the passes leave out.
constexpr UCHAR kSoundingType = 136;
constexpr UCHAR kLabelType = 201;
constexpr UCHAR kLandAreaType = 82;
// The guide's businesses and the panoramic photos: their type and layer.
constexpr UCHAR kGuideType = 214;
constexpr SINT kGuideLayer = 188;
constexpr UCHAR kPhotoType = 215;
constexpr SINT kPhotoLayer = 184;
// Read as an unsigned number and printed in decimal; it becomes the start of the photo's file
// name. The folder attribute below is a resource text instead.
constexpr U16 kPhotoNumberAttribute = 213;
constexpr U16 kPhotoFolderAttribute = 214;
// The line search's radius in nautical miles.
constexpr float kLineSearchNM = 10.0f;

// A failure whose top four bits are 0 is an error; others mean "not there".
bool is_error(ERRORCODE e) { return e != VENDOR_OK && (e & 0xF0000000u) == 0; }

POSITION degrees_of(const POINT& pt) {
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  return pos;
}

// Rhumb-line distance of two chart points in nautical miles.
double distance_nm(const POINT& a, const POINT& b) {
  const POSITION pa = degrees_of(a);
  const POSITION pb = degrees_of(b);
  DOUBLE course = 0.0;
  // The course comes first because nv_CalcDistance takes it as input. The angle is worked out from
  // the chart points, the distance from their degrees.
  nv_RouteAngle(&a, &b, &course);
  DOUBLE nm = 0.0;
  nv_CalcDistance(&pa, &pb, course, &nm);
  return nm;
}

// The tables of a chart device id (the second array), null outside it.
BPTABLE* table2_of(SINT id) {
  // An entry inside the range can still be null, so callers test the result in either case.
  if (id < 0 || static_cast<U32>(id) >= NAV_INFO_BLUE_PAGES_TABLES) return nullptr;
  return g_pBluePagesTable2[static_cast<size_t>(id)];
}

// The contexts the port and photo tests fill: one set a task, since the
// navigation task's INFO key asks them too.
thread_local MAPCONTEXT2 s_PortMapContext;
thread_local MAPCONTEXT2 s_PhotoMapContext;
thread_local FEATURECONTEXT2 s_PhotoFeature;
// The vendor content's own, on the chart information task alone.
MAPCONTEXT2 s_MapContext;
MAPCONTEXT2 s_GuideMapContext;
FEATURECONTEXT2 s_GuideFeature;
SEARCHCONTEXT2 s_GuideSearch;
// The object list of the three passes (one record, about 390 KB, reused).
XP_OBJSLIST_CONTEXT ObjectListContext;

// The port at a chart point: its table, code, point and the chart device id.
struct PORT_AT {
  BPTABLE* pTable;
  SINT nCode;
  SINT nChartId;
  // The port's own point from the table, which can differ from the point asked about.
  POINT pt;
};

// The chart under P names the table through its device id; the single closest port of that table
// is then accepted if it lies exactly at P or within the view's distance limit. pOut is written on
// success only, so callers must not read it after false.
bool port_at(const POINT& P, PORT_AT* pOut) {
  RESOURCECONTEXT2* res = nullptr;
  if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_VC2, &P, &s_PortMapContext, &res) == FALSE) return false;
  const SINT id = s_PortMapContext.sMapHeader.iChartDeviceId;
  BPTABLE* table = table2_of(id);
  if (table == nullptr) return false;
  // Set before the search, so that the closest site asked for below is a port and not a site of
  // another kind.
  if (bp_SetSiteFilters(table, PORT, ALL_SITES, nullptr) != VENDOR_OK) return false;
  // Entry 0 receives the number of codes found and the codes follow from entry 1, so a search for
  // one port needs two entries.
  SINT list[2] = {0, 0};
  if (bp_GetClosestPortCodes(table, P.x, P.y, list, 1) != VENDOR_OK || list[0] != 1) return false;
  POINT port{};
  if (bp_GetPortCoord(table, list[1], &port) != VENDOR_OK) return false;
  // An exact hit skips the distance test, which is strict: with a view range of 0 the limit is 0,
  // and a distance of 0 would not be below it. The negated form also turns away a distance that is
  // not a number.
  const bool exact = port.x == P.x && port.y == P.y;
  if (!exact && !(distance_nm(P, port) < T_NAV_INFO_dMaxDistanceNM(s_PortMapContext))) return false;
  *pOut = PORT_AT{table, list[1], id, port};
  return true;
}

}  // namespace

// ---- Helpers shared with the chart information task ----

S32 T_NAV_INFO_s32WrapX(S64 x) {
  // Brings x into the range from minus the limit to the limit, both ends included. It corrects by
  // one turn at most, so the caller must pass a sum less than about a turn outside. The 64-bit
  // input lets callers add an offset to any 32-bit x without overflow before wrapping.
  if (x >= NAV_INFO_MERCATOR_X_LIMIT + 1) x -= NAV_INFO_MERCATOR_TURN;
  if (x < -NAV_INFO_MERCATOR_X_LIMIT) x += NAV_INFO_MERCATOR_TURN;
  return static_cast<S32>(x);
}

namespace {
bool map_offset(S32* pX, S32* pY) {
  // Both values are needed. When the second fetch fails the first may already be written, so the
  // callers drop both and return their point unmoved.
  return H_DATABASE_bFetchS32(FOURCC("SCON"), pX, nullptr, nullptr) != FALSE &&
         H_DATABASE_bFetchS32(FOURCC("SCOT"), pY, nullptr, nullptr) != FALSE;
}
}  // namespace

// Moves a cursor point by the stored map offset into the place where the chart data is searched.
// T_NAV_INFO_ptCursorPoint makes the opposite move for positions shown to the user.
POINT T_NAV_INFO_ptOffsetPoint(const POINT& ptCursor) {
  S32 dx = 0;
  S32 dy = 0;
  if (!map_offset(&dx, &dy)) return ptCursor;
  // Longitude wraps round the globe but latitude does not, so y is held at the limit. The sum is
  // made in 64 bits to keep it from overflowing before the clamp.
  const S64 y = std::clamp<S64>(static_cast<S64>(ptCursor.y) + dy, -NAV_INFO_MERCATOR_Y_LIMIT, NAV_INFO_MERCATOR_Y_LIMIT);
  return POINT{T_NAV_INFO_s32WrapX(static_cast<S64>(ptCursor.x) + dx), static_cast<S32>(y)};
}

// Subtracts the offset that T_NAV_INFO_ptOffsetPoint adds. A y that was clamped there does not
// come back to its former value.
POINT T_NAV_INFO_ptCursorPoint(const POINT& ptChart) {
  S32 dx = 0;
  S32 dy = 0;
  if (!map_offset(&dx, &dy)) return ptChart;
  return POINT{T_NAV_INFO_s32WrapX(static_cast<S64>(ptChart.x) - dx),
               static_cast<S32>(static_cast<S64>(ptChart.y) - dy)};
}

double T_NAV_INFO_dMaxDistanceNM(const MAPCONTEXT2& mapContext) {
  // The limit grows and shrinks with the range of the chart view. It serves as the radius for
  // point and area objects, sites, businesses and photos, but not for lines.
  return static_cast<double>(mapContext.sMapView.fRange) * NAV_INFO_RANGE_TO_NM;
}

UCHAR T_NAV_INFO_ucLanguageCode(U32 u32Language) {
  return u32Language < std::size(kLanguageCodes) ? kLanguageCodes[u32Language] : 0;
}

UCHAR T_NAV_INFO_ucDepthUnitCode(UNIT_TYPE eDepthUnit) {
  if (eDepthUnit == U_FEET) return 2;
  if (eDepthUnit == U_FATHOMS) return 3;
  return 1;
}

// Appends to pOut from *pu32Used on and moves that count forward, so several calls can build one
// line. "A & B" becomes "A and B". Writing is bounded by PSG_LINE_BYTES whatever the caller
// passes, so pOut must be at least that big; u32TextBytes limits only the reading, for texts
// without a terminator.
void T_NAV_INFO_vTranslateAmpersand(char* pOut, U32* pu32Used, const char* pText, U32 u32TextBytes) {
  if (pOut == nullptr || pu32Used == nullptr || pText == nullptr) return;
  for (U32 i = 0; i < u32TextBytes && pText[i] != '\0'; ++i) {
    if (pText[i] == '&') {
      put_text(pOut, pu32Used, PSG_LINE_BYTES, "and");
    } else if (!put_char(pOut, pu32Used, PSG_LINE_BYTES, pText[i])) {
      return;
    }
  }
}

// ---- Objects ----

void T_NAV_INFO_vConvertObjectList(XP_OBJSLIST_CONTEXT* pObjectListContext) {
  if (pObjectListContext == nullptr) return;
  char* saved = nullptr;  // the first 'J' text
  // The list's own count is not allowed to run past the array of descriptions.
  const SINT count = std::min<SINT>(pObjectListContext->sObjsInfo.iMaxLines, XP_MAX_DESCRIPTIONS);
  for (SINT i = 0; i < count && window_open(); ++i) {
    const XP_OBJ_DESCR& d = pObjectListContext->sObjsInfo.sObjDescr[i];
    char narrow[XP_TEXT_BYTES] = {};
    const char* abbreviation = nullptr;
    if (xp_GetNaturalLanguageString(&d, narrow, &abbreviation) != VENDOR_OK) continue;
    narrow[XP_TEXT_BYTES - 1] = '\0';
    // Two bytes for each narrow character plus a two-byte terminator, because put_text may widen
    // the text.
    char text[2 * XP_TEXT_BYTES + 2] = {};
    U32 used = 0;
    put_text(text, &used, sizeof(text), narrow);
    const char letter = static_cast<char>(d.uiObjCode[0]);
    if (letter == 'J' && saved == nullptr) {
      // This copy serves as the search key for the line when an 'F' follows. It belongs to this
      // function and is freed at the end, also when the loop is left early.
      saved = T_NAV_INFO_pCopyLineText(text);
      if (T_NAV_INFO_bAddChartInfoLine(nullptr, text, FALSE, 0) == FALSE) break;
    } else if (letter == 'F' && saved != nullptr) {
      // The aid's light replaces its plain description.
      NavInfoGuard guard;
      U32 line = 0;
      // Compared over 88 bytes at most: a wrapped segment's block is shorter.
      const auto same = [saved](const char* line) {
        return line != nullptr &&
               (wide() ? U_WSTRING_s32w_strncmp(line, saved, 88) == 0 : std::strncmp(line, saved, 88) == 0);
      };
      while (line < s_Info.nCount && !same(s_Info.sLine[line])) ++line;
      if (line == s_Info.nCount) break;
      // The new text needs a block of its own, since text lives only for this turn of the loop.
      // The block is 88 bytes, and its last two are zeroed so that a cut text ends properly,
      // narrow or wide.
      auto* block = static_cast<char*>(H_MEMORY_pvCalloc(1, 88));
      if (block == nullptr) break;
      std::memcpy(block, text, std::min<size_t>(88, sizeof(text)));
      block[86] = '\0';
      block[87] = '\0';
      // The old block is freed before its pointer is overwritten, and only when the window owns
      // it: other lines may point to constant text.
      if (s_Info.bMallocedLine[line] != FALSE) H_MEMORY_vFree(const_cast<char*>(s_Info.sLine[line]));
      s_Info.sLine[line] = block;
      if (s_Info.sLineLeft[line] == nullptr) s_Info.bMallocedLine[line] = TRUE;
    } else if (T_NAV_INFO_bLineExists(text, 0) == FALSE) {
      if (T_NAV_INFO_bAddChartInfoLine(nullptr, text, FALSE, 0) == FALSE) break;
    }
  }
  H_MEMORY_vFree(saved);
}

namespace {

// Clears the whole context first, so no progress or criteria of an earlier search carry over. The
// chart's y goes to latitude and x to longitude, still in chart units and not degrees. The object
// passes give type 0 and sort out unwanted types themselves.
void start_search(SEARCHCONTEXT2* pSearch, UCHAR ucType, const POINT& P, float fMax) {
  *pSearch = SEARCHCONTEXT2{};
  pSearch->sCriteria.ucS57Type = ucType;
  pSearch->sCriteria.ulUNIQID = 0;
  pSearch->sCriteria.usVALFLAG = 2;
  pSearch->sCriteria.lLatitudeCoordinates = P.y;
  pSearch->sCriteria.lLongitudeCoordinates = P.x;
  pSearch->sCriteria.fMaxDistance = fMax;
}

// Collects points, then areas, then lines, through one shared list. Each pass has to convert its
// findings into window lines before the next one resets the list. R limits the first two passes.
void object_passes(const POINT& P, float R) {
  XP_OBJSLIST_CONTEXT& ctx = ObjectListContext;
  // Points.
  if (!window_open()) return;
  xp_reset_objectinfo_list(&ctx);
  start_search(&ctx.sSearchCtx, 0, P, R);
  // The flag is 1 on the first call to start the search and 0 afterwards to continue it. Any
  // status but VENDOR_OK ends the loop, an error as well as the end of the objects.
  for (BOOL first = 1; ch2_FindPoint(&s_MapContext, 0, &ctx.sFeatureCtx, &ctx.sSearchCtx, first, 1, 1) == VENDOR_OK;
       first = 0) {
    const UCHAR type = ctx.sFeatureCtx.sFeatureRecordInfo.ucS57Type;
    // The last argument differs by pass: 1 for points, 3 for areas and 2 for lines.
    if (type != kSoundingType && type != kLabelType) xp_load_object_info(&s_MapContext, &ctx, 1);
  }
  // The remembered 'J' text lasts for one conversion, so an 'F' found in a later pass cannot
  // replace a line of this one.
  T_NAV_INFO_vConvertObjectList(&ctx);
  // Areas.
  if (!window_open()) return;
  xp_reset_objectinfo_list(&ctx);
  start_search(&ctx.sSearchCtx, 0, P, R);
  for (BOOL first = 1;
       ch2_FindArea(&s_MapContext, 0, &ctx.sFeatureCtx, &ctx.sSearchCtx, first, 1, 1, 0) == VENDOR_OK; first = 0) {
    if (ctx.sFeatureCtx.sFeatureRecordInfo.ucS57Type != kLandAreaType) xp_load_object_info(&s_MapContext, &ctx, 3);
  }
  T_NAV_INFO_vConvertObjectList(&ctx);
  // Lines.
  if (!window_open()) return;
  xp_reset_objectinfo_list(&ctx);
  // Takes the fixed radius instead of R, so the lines found do not depend on the view's range.
  start_search(&ctx.sSearchCtx, 0, P, kLineSearchNM);
  for (BOOL first = 1;
       ch2_FindLine(&s_MapContext, 0, &ctx.sFeatureCtx, &ctx.sSearchCtx, first, 1, 1, 0) == VENDOR_OK; first = 0) {
    xp_load_object_info(&s_MapContext, &ctx, 2);
  }
  T_NAV_INFO_vConvertObjectList(&ctx);
}

// ---- Sites ----

const char* site_prefix(SINT kind) {
  // A kind not listed gets an empty prefix, and its name then stands without a label.
  switch (kind) {
    case PORT: return "PORT: ";
    case POINT_OF_INTEREST: return "POINT OF INTEREST: ";
    case LAKE_POND: return "LAKE OR POND: ";
    case TOWN: return "TOWN: ";
    case TIDE_STATION: return "TIDE STATION: ";
    case CURRENT_STATION: return "CURRENT STATION: ";
    default: return "";
  }
}

// Adds latitude, then longitude, in the window's position format and language. False means a line
// was refused, and the caller stops adding.
bool position_lines(const POSITION& pos) {
  char text[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, text, s_Info.ePosFormat, s_Info.nLang, IPS_SPACE);
  if (!add_labelled(new_phrase_label(Latitude, ": "), text, 0)) return false;
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, text, s_Info.ePosFormat, s_Info.nLang, IPS_SPACE);
  return add_labelled(new_phrase_label(Longitude, ": "), text, 0);
}

// Lists up to five of the nearest sites of one table within R, each with name and position,
// followed by services or tide data where its kind has them. k is the table's index, needed to
// find its partner in the second array.
void walk_sites(U32 k, BPTABLE* table, const POINT& P, double R) {
  if (bp_SetSiteFilters(table, GENERIC_SITE, ALL_SITES, nullptr) != VENDOR_OK) return;
  // Entry 0 is the count and entries 1 to 5 are the codes, hence six entries for five sites.
  SINT list[6] = {};
  if (bp_GetClosestPortCodes(table, P.x, P.y, list, 5) != VENDOR_OK || list[0] <= 0) return;
  const SINT count = std::min<SINT>(list[0], 5);
  for (SINT i = 1; i <= count; ++i) {
    if (!window_open()) return;
    const SINT code = list[i];
    POINT site{};
    if (bp_GetPortCoord(table, code, &site) != VENDOR_OK) return;
    // Nearest first: the rest lie farther.
    if (distance_nm(P, site) > R) return;
    // P and the site are both in offset chart coordinates, so they are compared directly above.
    // Only the position shown to the user is moved back to where the cursor would be.
    const POSITION shown = degrees_of(T_NAV_INFO_ptCursorPoint(site));
    SINT kind = VOID_QUALIFIER;
    if (bp_GetSiteQualifier(table, code, &kind) != VENDOR_OK) return;
    char narrow[kNameBytes] = {};
    if (bp_GetPortName(table, code, narrow, kNameBytes) != VENDOR_OK) return;
    char name[2 * kNameBytes + 2] = {};
    U32 used = 0;
    put_text(name, &used, sizeof(name), narrow);
    if (T_NAV_INFO_bLineExists(name, 0) != FALSE) return;
    if (!add_labelled(new_label(site_prefix(kind)), name, 0)) return;
    if (!position_lines(shown)) return;
    if (kind == PORT) {
      if (T_NAV_INFO_eGetPortServices(table, g_pBluePagesTable2[k], code) != VENDOR_OK) return;
    } else if (kind == TIDE_STATION) {
      // The status of the tide and current calls is not looked at, so a station without data still
      // leaves the walk going. A failure of the port services ends it.
      T_NAV_INFO_eGetTideInfo(table, code);
    } else if (kind == CURRENT_STATION) {
      T_NAV_INFO_eGetCurrentInfo(table, code);
    }
  }
}

// Each table is walked on its own, with its own five sites, so a walk that ends early does not
// keep the next table from its turn.
void closest_sites(const POINT& P, double R) {
  for (U32 k = 0; k < NAV_INFO_BLUE_PAGES_TABLES && window_open(); ++k) {
    BPTABLE* table = g_pBluePagesTable[k];
    if (table != nullptr) walk_sites(k, table, P, R);
  }
}

// ---- The guide's businesses ----

// The texts of an attribute of a guide object, appended to its line buffer.
void attribute_text(const PSG_INFO_FORMAT& row, const ATTRIBUTE2& a, const RESOURCECONTEXT2* res, char* buf,
                    U32* pUsed) {
  switch (a.ucAttributeType) {
    case CH2_ATTR_ENUM: {
      const char* t = ch2_GetAttributeEnumText(row.u16Attribute, a.ucEnum);
      if (t != nullptr) T_NAV_INFO_vTranslateAmpersand(buf, pUsed, t, PSG_LINE_BYTES);
      break;
    }
    case CH2_ATTR_LIST: {
      // The count comes from the chart data and is held to the size of the value array. For
      // attribute 205, two values with texts X and Y give "X, Y", and the caller's prefix and
      // postfix make it "--X, Y--".
      const SINT n = std::min<SINT>(a.ucNoOfValues, CH2_MAX_LIST_VALUES);
      for (SINT i = 0; i < n; ++i) {
        if (i > 0) put_text(buf, pUsed, PSG_LINE_BYTES, row.sListSep);
        const char* t = ch2_GetAttributeEnumText(row.u16Attribute, a.aucValues[i]);
        if (t != nullptr) T_NAV_INFO_vTranslateAmpersand(buf, pUsed, t, PSG_LINE_BYTES);
      }
      break;
    }
    case CH2_ATTR_STRING: {
      // The string is read by its stored length, held between 0 and the array's size, so it need
      // not be terminated.
      const SINT n = std::clamp<SINT>(a.iNoOfCharsInString, 0, CH2_MAX_STRING);
      T_NAV_INFO_vTranslateAmpersand(buf, pUsed, a.acString, static_cast<U32>(n));
      break;
    }
    case CH2_ATTR_RESOURCE: {
      char t[PSG_LINE_BYTES] = {};
      // The attribute carries only a text id; the text itself is in the resource context. Without
      // that context nothing is appended here.
      if (res != nullptr && ch2_GetResourceText(a.usResourceId, res, t, PSG_LINE_BYTES) == VENDOR_OK) {
        T_NAV_INFO_vTranslateAmpersand(buf, pUsed, t, PSG_LINE_BYTES);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

// Works in two steps: the table's rows fill one buffer for each line type, then the used buffers
// are added as lines. Nothing reaches the window before the whole object is read, so a read error
// leaves no half-written business. The buffers are static, so calls must not overlap.
ERRORCODE T_NAV_INFO_eGetClosestPsgInfo(MAPCONTEXT2* pGuide, FEATURECONTEXT2* pFeature,
                                        const RESOURCECONTEXT2* pResource) {
  static char lines[PSG_LINE_COUNT][PSG_LINE_BYTES];
  bool used[PSG_LINE_COUNT] = {};
  U32 length[PSG_LINE_COUNT] = {};
  // The static buffers still hold the previous business, whose text would otherwise show behind a
  // shorter one.
  for (auto& l : lines) std::memset(l, 0, sizeof(l));
  for (const PSG_INFO_FORMAT& row : s_PsgInfoFormat) {
    ATTRIBUTE2 a{};
    const ERRORCODE e = ch2_GetSpecificAttribute(pGuide, pFeature, &a, row.u16Attribute);
    // A failure code of 0x00000005 has its top four bits 0 and ends the call. One of 0x10000005
    // means the object lacks this attribute, and the next row is tried.
    if (is_error(e)) return e;
    if (e != VENDOR_OK) continue;
    const auto t = static_cast<size_t>(row.eLineType);
    put_text(lines[t], &length[t], PSG_LINE_BYTES, row.sPrefix);
    attribute_text(row, a, pResource, lines[t], &length[t]);
    put_text(lines[t], &length[t], PSG_LINE_BYTES, row.sPostfix);
    used[t] = true;
  }
  // Room for all lines at full length plus a two-byte terminator.
  static char joined[PSG_LINE_COUNT * PSG_LINE_BYTES + 2];
  std::memset(joined, 0, sizeof(joined));
  U32 joinedBytes = 0;
  for (size_t t = 0; t < PSG_LINE_COUNT; ++t) {
    if (!used[t]) continue;
    // The texts are strung together without their terminators, in the order of the line types,
    // which is also the order in which they are added below.
    std::memcpy(joined + joinedBytes, lines[t], length[t]);
    joinedBytes += length[t];
  }
  // Looked up as one text before anything is added, so a business already in the window is not
  // listed again.
  if (T_NAV_INFO_bLineExists(joined, 0) != FALSE) return VENDOR_OK;
  // An empty line sets this business apart from what stands above it. The literal holds two zero
  // bytes, so it also reads as empty when taken as wide text.
  if (T_NAV_INFO_bAddChartInfoLine(nullptr, "\0", FALSE, 0) == FALSE) return VENDOR_ERR_OVERFLOW;
  for (size_t t = 0; t < PSG_LINE_COUNT; ++t) {
    if (used[t] && T_NAV_INFO_bAddChartInfoLine(nullptr, lines[t], FALSE, 0) == FALSE) return VENDOR_ERR_OVERFLOW;
  }
  return VENDOR_OK;
}

namespace {

// Uses a map context of its own, so the search in the guide's chart leaves s_MapContext as it was.
// The window is checked before each find, and closing it ends the loop without another search.
void closest_guide_objects(const POINT& P, float R) {
  RESOURCECONTEXT2* res = nullptr;
  if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PSG, &P, &s_GuideMapContext, &res) == FALSE) return;
  start_search(&s_GuideSearch, kGuideType, P, R);
  for (BOOL first = 1;
       window_open() && ch2_FindPoint(&s_GuideMapContext, kGuideLayer, &s_GuideFeature, &s_GuideSearch, first, 1,
                                      1) == VENDOR_OK;
       first = 0) {
    T_NAV_INFO_eGetClosestPsgInfo(&s_GuideMapContext, &s_GuideFeature, res);
  }
}

}  // namespace

// Takes the cursor point, moves it by the map offset and adds objects, then sites, then
// businesses, in that order. It returns quietly when no chart covers the point. The window is
// checked between the steps, so closing it stops the work early.
void T_NAV_INFO_vAddChartInfo(POINT ptMM) {
  if (!window_open()) return;
  const POINT P = T_NAV_INFO_ptOffsetPoint(ptMM);
  RESOURCECONTEXT2* pResourceContext = nullptr;
  if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_VC2, &P, &s_MapContext, &pResourceContext) == FALSE) return;
  // The port tables' walks set their site filters, which the chart task's
  // port symbols set too: under their mutex, taken before the jump point.
  MutexGuard ports(RES_CHART_MMC);
  U_CHART_CACHE_JUMP_ARMING arming;
  // A read error deeper down jumps back to this point and ends the call with the lines added so
  // far. The port mutex was taken before the jump point, so its guard is still valid here and
  // releases it on return.
  if (setjmp(arming.buffer()) != 0) return;
  const double R = T_NAV_INFO_dMaxDistanceNM(s_MapContext);
  RESOURCECONTEXT2* guide = nullptr;
  RESOURCECONTEXT2* photos = nullptr;
  if (T_CHART_bChartsAreLoaded() != FALSE && pResourceContext != nullptr) {
    const S32 id = pResourceContext->iChartId;
    // The guide and photo contexts are extras. If one cannot be had, its pointer is set back to
    // null and the object texts are made without it.
    if (T_CHART_bGetResourceContext(&guide, U_CHART_CACHE_s32GetPSGChartId(id)) == FALSE) guide = nullptr;
    if (T_CHART_bGetResourceContext(&photos, U_CHART_CACHE_s32GetPPChartId(id)) == FALSE) photos = nullptr;
  }
  // Has to come before the object passes, whose texts depend on the language, depth unit and
  // resources given here.
  xp_Init(T_NAV_INFO_ucLanguageCode(nCurrentLanguage()), &s_MapContext, guide, photos,
          T_NAV_INFO_ucDepthUnitCode(H_DATABASE_CurrentUnits(D_DEPTH)));
  object_passes(P, static_cast<float>(R));
  if (!window_open()) return;
  closest_sites(P, R);
  if (!window_open()) return;
  closest_guide_objects(P, static_cast<float>(R));
}

// ---- Port services ----

ERRORCODE T_NAV_INFO_eGetPortServices(BPTABLE* pBluePagesTable, BPTABLE* pBluePagesTable2, SINT nPortCode) {
  if (pBluePagesTable2 != nullptr && nPortCode >= 0) {
    BPOTHERDATA other{};
    if (bp_GetOtherDataByName(pBluePagesTable2, nPortCode, "Tel.", &other) == VENDOR_OK) {
      other.AttribValue[BP_OTHER_VALUE_BYTES - 1] = '\0';
      char text[2 * BP_OTHER_VALUE_BYTES + 2] = {};
      U32 used = 0;
      put_text(text, &used, sizeof(text), other.AttribValue);
      if (!add_labelled(new_label("TEL: "), text, 0)) return VENDOR_ERR_OVERFLOW;
    }
  }
  if (pBluePagesTable == nullptr) return VENDOR_OK;
  static BPSERVICETREE tree;
  static BPSERVICELIST principal;
  // Refilled for each principal service, while tree and principal must stay unchanged through the
  // loop. All three are static, so calls must not overlap.
  static BPSERVICELIST sub;
  // The tree is read first because the principal services, and later the sub-services, are picked
  // out of it.
  if (bp_GetPortBPServices(pBluePagesTable, nPortCode, &tree, BP_MAX_SERVICES) != VENDOR_OK ||
      bp_GetPortPrincipalServices(&tree, &principal, BP_MAX_SERVICES) != VENDOR_OK ||
      principal.iNoOfServices <= 0) {
    return VENDOR_OK;
  }
  // One service's text as a line of its own block (handed over); FALSE when
  // the line is refused.
  auto service_line = [pBluePagesTable](SINT service, S32 indent) -> bool {
    // Read before the block is taken: a read error jumps out of here.
    char text[kTokenBytes] = {};
    // A service without a text in this language, or whose text cannot be
    // read, is left out.
    if (bp_GetToken(pBluePagesTable, service, text, kTokenBytes) != VENDOR_OK) return true;
    text[kTokenBytes - 1] = '\0';
    auto* block = static_cast<char*>(H_MEMORY_pvCalloc(1, kTokenBytes));
    if (block == nullptr) return false;
    if (wide()) {
      text[43] = '\0';  // 43 wide characters and the terminator fill the block
      U32 used = 0;
      put_text(block, &used, kTokenBytes, text);
    } else {
      std::memcpy(block, text, kTokenBytes);
    }
    return T_NAV_INFO_bAddChartInfoLine(nullptr, block, TRUE, indent) != FALSE;
  };
  const SINT n = std::min<SINT>(principal.iNoOfServices, BP_MAX_SERVICES);
  for (SINT i = 0; i < n; ++i) {
    const SINT service = principal.aiService[i];
    if (!service_line(service, 1)) return VENDOR_ERR_OVERFLOW;
    // When the sub-services cannot be read, the principal service keeps its line and the next one
    // follows. Principal services are indented by 1, their sub-services by 2.
    if (bp_GetPortSubServices(&tree, service, &sub, BP_MAX_SERVICES) != VENDOR_OK) continue;
    const SINT m = std::min<SINT>(sub.iNoOfServices, BP_MAX_SERVICES);
    for (SINT j = 0; j < m; ++j) {
      if (!service_line(sub.aiService[j], 2)) return VENDOR_ERR_OVERFLOW;
    }
  }
  return VENDOR_OK;
}

// ---- Port, pilot book and photos ----

BOOLEAN T_NAV_INFO_bGetPortAtCursor(const POINT* pptCursor, POINT* pptPort, int* pPortCode) {
  if (pptCursor == nullptr) return FALSE;
  PORT_AT port{};
  if (!port_at(*pptCursor, &port)) return FALSE;
  if (pptPort != nullptr) *pptPort = port.pt;
  if (pPortCode != nullptr) *pPortCode = port.nCode;
  return TRUE;
}

// TRUE means that the port near the point has a pilot-book file. Each output may be null and is
// then skipped. The file name is given as the table stores it, backslashes included, and pChartId
// receives the chart device id.
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pptMM, char* pFilename, int nFilenameLength, char* pMarina,
                                          int nMarinaLength, int* pChartId) {
  if (pptMM == nullptr) return FALSE;
  PORT_AT port{};
  if (!port_at(*pptMM, &port)) return FALSE;
  BPEXTFILEINFO info{};
  if (bp_GetExternFileName(port.pTable, port.nCode, BP_EXTFILE_PILOT_BOOK, &info) != VENDOR_OK) return FALSE;
  info.ExtFileName[BP_EXTFILE_NAME_BYTES - 1] = '\0';
  if (pFilename != nullptr && nFilenameLength > 0) {
    // strncpy writes no terminator when the name fills the space, so the next line sets it.
    std::strncpy(pFilename, info.ExtFileName, static_cast<size_t>(nFilenameLength) - 1);
    pFilename[nFilenameLength - 1] = '\0';
  }
  if (pChartId != nullptr) *pChartId = port.nChartId;
  if (pMarina != nullptr && nMarinaLength > 0) {
    // A port without a readable name still has its page: the name becomes empty and the result
    // stays TRUE.
    if (bp_GetPortName(port.pTable, port.nCode, pMarina, nMarinaLength) != VENDOR_OK) pMarina[0] = '\0';
  }
  return TRUE;
}

// Finds a photo object in one of two ways. For a port position the port's table gives the photo's
// id, which is looked up directly. Otherwise the photo chart is searched round the point. Null
// contexts are replaced by this task's own, so a caller can ask just whether a photo exists.
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                   RESOURCECONTEXT2** pResourceContext, BOOLEAN bIsPortPos) {
  if (pptMM == nullptr) return FALSE;
  if (pMapContext == nullptr) pMapContext = &s_PhotoMapContext;
  if (pFeatureContext == nullptr) pFeatureContext = &s_PhotoFeature;
  RESOURCECONTEXT2* spare = nullptr;
  if (pResourceContext == nullptr) pResourceContext = &spare;
  if (bIsPortPos != FALSE) {
    RESOURCECONTEXT2* res = nullptr;
    if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_VC2, pptMM, &s_PortMapContext, &res) == FALSE) return FALSE;
    const SINT id = s_PortMapContext.sMapHeader.iChartDeviceId;
    const S32 photoChart = U_CHART_CACHE_s32GetPPChartId(id);
    // -1 means that this chart has no photo chart to go with it.
    if (photoChart == -1) return FALSE;
    BPTABLE* table = table2_of(id);
    if (table == nullptr || bp_SetSiteFilters(table, PORT, ALL_SITES, nullptr) != VENDOR_OK) return FALSE;
    SINT list[2] = {0, 0};
    if (bp_GetClosestPortCodes(table, pptMM->x, pptMM->y, list, 1) != VENDOR_OK || list[0] != 1) return FALSE;
    POINT port{};
    // The port has to lie exactly at the point here, while port_at also accepts one nearby.
    // Callers must therefore pass a port's own coordinates, such as those from
    // T_NAV_INFO_bGetPortAtCursor.
    if (bp_GetPortCoord(table, list[1], &port) != VENDOR_OK || port.x != pptMM->x || port.y != pptMM->y) return FALSE;
    BPXF2DATA data{};
    // An id of 0 counts as no photo, even when the call itself succeeds.
    if (bp_GetXF2ServiceData(table, list[1], BP_XF2_PHOTO, 1, &data) != VENDOR_OK || data.ulUniqueID == 0) {
      return FALSE;
    }
    MAPDIRECTORY2* directory = nullptr;
    if (T_CHART_bGetMapDirectory(&directory, photoChart) == FALSE) return FALSE;
    // Fills the caller's map and feature contexts, from which the photo's number and folder are
    // read later.
    if (ch2_FindPointByID(photoChart, directory, data.ulUniqueID, pMapContext, pFeatureContext) != VENDOR_OK) {
      return FALSE;
    }
    return T_CHART_bGetResourceContext(pResourceContext, photoChart);
  }
  if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PP, pptMM, pMapContext, pResourceContext) == FALSE) return FALSE;
  SEARCHCONTEXT2 search{};
  // The radius comes from the photo chart's context filled just above, so the order of the two
  // calls matters.
  start_search(&search, kPhotoType, *pptMM, static_cast<float>(T_NAV_INFO_dMaxDistanceNM(*pMapContext)));
  return ch2_FindPoint(pMapContext, kPhotoLayer, pFeatureContext, &search, 1, 1, 1) == VENDOR_OK ? TRUE : FALSE;
}

namespace {
// Both open functions end here on every path, including null arguments and a jump after a read
// error. Otherwise the window would go on showing that data is being retrieved.
void retrieving_done() {
  NavInfoGuard guard;
  s_Info.bRetrievingData = FALSE;
}
}  // namespace

void T_NAV_INFO_vOpenPilotBook(const POINT* pptMM, const POSITION* ppos) {
  (void)ppos;
  // The blocks are taken before the jump point and their pointers never change afterwards, so they
  // can still be freed after a jump.
  char* const file = static_cast<char*>(H_MEMORY_pvCalloc(1, kPilotBookBlockBytes));
  char* const path = static_cast<char*>(H_MEMORY_pvCalloc(1, kPilotBookBlockBytes));
  char* const marina = static_cast<char*>(H_MEMORY_pvCalloc(1, kPilotBookBlockBytes));
  // Assigned after setjmp, so it must be volatile: the value of an ordinary local changed there is
  // undefined after the jump, and the free below would get a wrong pointer.
  char* volatile url = nullptr;
  {
    U_CHART_CACHE_JUMP_ARMING arming;
    if (setjmp(arming.buffer()) == 0 && pptMM != nullptr && file != nullptr && path != nullptr &&
        marina != nullptr) {
      int chartId = -1;
      // The lengths are one less than the zeroed blocks, so the last byte of each stays 0.
      if (T_NAV_INFO_bPortHasPilotBookEntry(pptMM, file, kPilotBookBlockBytes - 1, marina, kPilotBookBlockBytes - 1,
                                            &chartId) != FALSE) {
        std::replace(file, file + std::strlen(file), '\\', '/');
        const HTML_DEVICE device = U_CHART_CACHE_s32GetChartDevice(chartId) != 0 ? HTML_DEVICE_MMC1 : HTML_DEVICE_MMC0;
        // No slash is put in between: a stored name "\x\y.htm" has become "/x/y.htm" by now and
        // gives "vendor/charts/pb/x/y.htm". A longer path is cut to fit the block.
        std::snprintf(path, kPilotBookBlockBytes, "vendor/charts/pb%s", file);
        url = T_HTML_psMakeURL("file", nullptr, device, path);
        T_HTML_vLoadURL(0, url, device, marina, FALSE);
        BOOLEAN loaded = FALSE;
        S32 view = 0;
        const bool haveView = H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr) != FALSE;
        // The page is loaded in any case, but the view is switched only when the flag is set and
        // the pilot-book view is not already showing. If the current view cannot be fetched, it
        // counts as a different one.
        if (H_DATABASE_bFetchBoolean(FOURCC("IPPB"), &loaded, nullptr, nullptr) != FALSE && loaded != FALSE &&
            (!haveView || view != CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY)) {
          T_NAV_vSetOpenPilotBook(TRUE);
          H_DATABASE_bUpdateValueBoolean(FOURCC("SVCH"), TRUE, P_NORMAL);
          H_DATABASE_bUpdateValueS32(FOURCC("CVAS"), 3, P_NORMAL);
          H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, P_NORMAL);
          T_NAV_INFO_vHide();
        }
      }
    }
  }
  H_MEMORY_vFree(url);
  H_MEMORY_vFree(file);
  H_MEMORY_vFree(path);
  H_MEMORY_vFree(marina);
  retrieving_done();
}

namespace {

// The photo's name prefix and folder from its object; FALSE when either
// cannot be read.
bool photo_prefix_and_folder(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const RESOURCECONTEXT2* res,
                             char* prefix, char* folder) {
  ATTRIBUTE2 a{};
  // A photo object without its number names no file: nothing to look for.
  if (ch2_GetSpecificAttribute(pMap, pFeature, &a, kPhotoNumberAttribute) != VENDOR_OK) return false;
  // A 32-bit number has at most ten digits, so it fits the 16 bytes with its terminator.
  std::snprintf(prefix, 16, "%u", static_cast<unsigned>(a.ulValue));
  folder[0] = '\0';
  a = ATTRIBUTE2{};
  const ERRORCODE e = ch2_GetSpecificAttribute(pMap, pFeature, &a, kPhotoFolderAttribute);
  // A missing folder attribute is accepted and leaves the folder empty; a real error gives up the
  // photo.
  if (is_error(e)) return false;
  if (e == VENDOR_OK) {
    // The limit of 127 leaves the last byte of the caller's zeroed 128-byte buffer as a
    // terminator.
    if (res == nullptr || ch2_GetResourceText(a.usResourceId, res, folder, 127) != VENDOR_OK) return false;
    std::replace(folder, folder + std::strlen(folder), '\\', '/');
  }
  return true;
}

// Reads the first file of the folder on the card in the slot whose name
// starts with the prefix into the photo bitmap. TRUE when a file matched.
bool read_photo_in_slot(int slot, const char* folder, const char* prefix) {
  char* device = U_FILE_psCreateDeviceName("mmc", slot);
  if (device == nullptr) return false;
  char* dirName = U_FILE_psComposeFileName(device, folder);
  H_MEMORY_vFree(device);
  if (dirName == nullptr) return false;
  char resolved[256] = {};
  // If the card name cannot be resolved, the composed name is tried as it is.
  if (!U_FILE_bResolveCardName(dirName, resolved, sizeof(resolved))) std::snprintf(resolved, sizeof(resolved), "%s", dirName);
  TORVEX_DIR* dir = FS_OpenDir(resolved);
  bool matched = false;
  const size_t prefixLength = std::strlen(prefix);
  while (dir != nullptr && !matched) {
    TORVEX_DIRENT* entry = FS_ReadDir(dir);
    if (entry == nullptr) break;
    char name[256] = {};
    FS_DirEnt2Name(entry, name);
    if (strncasecmp(name, prefix, prefixLength) != 0) continue;
    // Set before the checks below, so a file that matches but cannot be shown still ends the
    // search, and the other slot is not tried.
    matched = true;
    // Held from the check of the window's state until the photo is marked present, so that state
    // cannot change under the guard's other users while the bitmap is filled.
    NavInfoGuard guard;
    if (s_Info.bActive == FALSE || s_Info.bPhotoActive == FALSE || s_Info.bPhotoPresent != FALSE) break;
    const size_t dirLength = std::strlen(resolved);
    const bool slash = dirLength > 0 && resolved[dirLength - 1] == '/';
    // Folder, a slash if it has none at its end, name and terminator: "/a/b" with "12.jpg" takes 4
    // + 1 + 6 + 1 = 12 bytes.
    const size_t bytes = dirLength + (slash ? 0 : 1) + std::strlen(name) + 1;
    auto* photoName = static_cast<char*>(H_MEMORY_pvCalloc(1, static_cast<U32>(bytes)));
    if (photoName != nullptr) std::snprintf(photoName, bytes, "%s%s%s", resolved, slash ? "" : "/", name);
    if (photoName == nullptr) break;
    const U32 w = static_cast<U32>(std::max(0, s_PHOTO_SIZE_X));
    const U32 h = static_cast<U32>(std::max(0, s_PHOTO_SIZE_Y));
    // The shared buffer takes two pixels a word. A picture too big for it, or a size of 0
    // (negative sizes were raised to 0 above), is given up, and the name is freed here because
    // s_Info does not own it yet.
    if (w * h > NAV_INFO_SHARED_BUFFER_WORDS * 2 || w == 0 || h == 0) {
      H_MEMORY_vFree(photoName);
      break;
    }
    // The bitmap is made once and kept. Its pixels lie in the shared buffer, so a later photo only
    // has to fill that buffer again.
    if (s_Info.pPhotoBitmap == nullptr) s_Info.pPhotoBitmap = G_BUFFERS_pCreateBitmap(w, h, nullptr, s_aSharedBitmapBuffer);
    H_MEMORY_vFree(s_Info.pPhotoName);
    // From here on s_Info owns the name; the previous one was freed just before.
    s_Info.pPhotoName = photoName;
    IIT_IMAGE_INFO info{};
    ERRORCODE e = VENDOR_OK;
    {
      // The image library's mutex is given back at the end of this block and taken anew for the
      // read.
      MutexGuard iit(RES_IIT);
      e = iitGetImageInfo(photoName, &info);
    }
    if (e == VENDOR_OK) {
      // Two bytes a pixel, so a row is w * 2 bytes and the whole picture w * h * 2. The rectangles
      // below span the full photo and the full bitmap.
      IIT_IMAGE dest{s_aSharedBitmapBuffer, w, h, 2, w * h * 2};
      const IIT_RECT source{0, 0, static_cast<S32>(info.u32Width), static_cast<S32>(info.u32Height)};
      const IIT_RECT target{0, 0, static_cast<S32>(w), static_cast<S32>(h)};
      MutexGuard iit(RES_IIT);
      e = iitReadImage(photoName, &dest, &source, &target);
    }
    // A photo that cannot be read is not shown: the window stays empty.
    if (e == VENDOR_OK) s_Info.bPhotoPresent = TRUE;
  }
  FS_CloseDir(dir);
  H_MEMORY_vFree(dirName);
  return matched;
}

}  // namespace

// Finds the photo object, takes its number and folder, and looks for the file on the cards. A
// failure or a jump at any step skips the rest, and the retrieving mark is still cleared at the
// end.
void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos) {
  (void)ppos;
  {
    U_CHART_CACHE_JUMP_ARMING arming;
    if (setjmp(arming.buffer()) == 0 && pptMM != nullptr) {
      POINT pt = *pptMM;
      RESOURCECONTEXT2* res = nullptr;
      char prefix[16] = {};
      char folder[128] = {};
      if (T_NAV_INFO_bSearchForPhoto(&pt, &s_PhotoMapContext, &s_PhotoFeature, &res, bIsPortPos) != FALSE &&
          photo_prefix_and_folder(&s_PhotoMapContext, &s_PhotoFeature, res, prefix, folder)) {
        for (int slot = 0; slot < 2; ++slot) {
          U32 card = 0;
          // A slot whose card value is 0 or cannot be fetched is passed over. Slot 0 comes first,
          // and slot 1 is tried only if no file name matched there.
          if (H_DATABASE_bFetchU32(slot == 0 ? FOURCC("CSD0") : FOURCC("CSD1"), &card, nullptr, nullptr) == FALSE ||
              card == 0) {
            continue;
          }
          if (read_photo_in_slot(slot, folder, prefix)) break;
        }
      }
    }
  }
  retrieving_done();
}
