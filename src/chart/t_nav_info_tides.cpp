// The daily tide and current tables of a station of the port-services
// tables in the chart information window, in the unit's local time, with the
// station's graph below them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "chart/t_nav_info_state.h"
#include "chart/t_nav_info_vendor.h"
#include "chart/t_nav_info_vendor_inner.h"
#include "graphics/g_buffers.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "unit/t_info.h"
#include "vendorkit/tc_tides.h"
#include "vendorkit/ut_time.h"

using namespace t_nav_info;
using namespace nav_info_vendor;

namespace {

// The local-time offset of a table from 'SLTZ' and 'SDST' (both readable),
// stored in the table; the date of 'IDTM' in it. FALSE without a valid time
// or date.
bool local_date(BPTABLE* table, SLONG* pDate) {
  S32 zone = 0;
  BOOLEAN dst = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr) != FALSE &&
      H_DATABASE_bFetchBoolean(FOURCC("SDST"), &dst, nullptr, nullptr) != FALSE) {
    table->HarmonicInfoTable.LocalTimeOffset = zone * 60 + (dst != FALSE ? 3600 : 0);
  }
  U32 now = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, &valid, nullptr) == FALSE || valid == FALSE) return false;
  SLONG time = 0;
  return ut_time2date(table->HarmonicInfoTable.LocalTimeOffset, pDate, &time, now) == 0;
}

// The local time of a packed table time as the unit's clock writes it (no
// seconds, with the 12-hour suffix), narrow.
void entry_time(const BPTABLE* table, SLONG packed, char* out) {
  const S64 hours = packed / 10000;
  const S64 minutes = (packed / 100) % 100;
  const time_t t = static_cast<time_t>((hours * 60 + minutes) * 60 - table->HarmonicInfoTable.LocalTimeOffset + 172800);
  char date[48] = {};
  out[0] = '\0';
  T_INFO_vFormatTimeAscii(t, FALSE, TRUE, out, date, nullptr, FALSE);
}

// The short text of a unit, narrow (English in the wide-text languages,
// whose units are Latin letters anyway).
const char* unit_text(UNIT_TYPE unit) {
  const char* t = H_DATABASE_pcUnitsString(unit, wide() ? 0 : s_Info.nLang);
  return t != nullptr ? t : "";
}

// The graph of the station below the lines, when no photo is shown and no
// graph exists yet.
void start_graph(BPTABLE* table, SINT code, bool tide) {
  NavInfoGuard guard;
  if (s_Info.bActive == FALSE || s_Info.bPhotoActive != FALSE || s_Info.pGraphBitmap != nullptr) return;
  U32 now = 0;
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, nullptr, nullptr);
  s_Info.bGraphIsTideStation = tide ? TRUE : FALSE;
  s_Info.nGraphDate = static_cast<S32>(now);
  s_Info.BluePagesTable = *table;
  s_Info.bHasBluePagesTable = TRUE;
  s_Info.nSiteCode = code;
  s_Info.pGraphBitmap = G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, nullptr,
                                                s_aSharedBitmapBuffer);
  s_Info.bGraphPresent = T_NAV_INFO_bDrawGraph();
}

const char* const kTideLabels[] = {"High Tide: ", "Low Tide: ",    "Up Tide: ",     "Down Tide: ",
                                   "Rising Tide: ", "Falling Tide: "};
const char* const kCurrentLabels[] = {"Max Flood:",     "Max Ebb:",      "Slack Before Flood:", "Slack Before Ebb:",
                                      "Flood Current:", "Ebb Current:", "Indirect Current:",   "Slack:"};

}  // namespace

ERRORCODE T_NAV_INFO_eGetTideInfo(BPTABLE* table, SINT code) {
  if (table == nullptr) return VENDOR_ERR_ARGUMENT;
  SLONG date = 0;
  DAILY_TIDES daily{};
  if (local_date(table, &date) && tc_DailyTidesByPortCode(table, code, date, &daily) == VENDOR_OK) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
    for (const TIDE& t : daily.Tide) {
      if (t.Type == TC_NO_TIDE) continue;
      const char* label = t.Type < std::size(kTideLabels) ? kTideLabels[t.Type] : "Unknown: ";
      char narrow[128] = {};
      entry_time(table, t.Time, narrow);
      const size_t n = std::strlen(narrow);
      std::snprintf(narrow + n, sizeof(narrow) - n, " %3.2f%s", dGenericConvert(t.Intensity, U_METRES, unit),
                    unit_text(unit));
      char text[2 * sizeof(narrow)] = {};
      U32 used = 0;
      put_text(text, &used, sizeof(text), narrow);
      if (!add_labelled(new_label(label), text, 0)) return VENDOR_ERR_OVERFLOW;
    }
  }
  start_graph(table, code, true);
  return VENDOR_OK;
}

ERRORCODE T_NAV_INFO_eGetCurrentInfo(BPTABLE* table, SINT code) {
  if (table == nullptr) return VENDOR_ERR_ARGUMENT;
  SLONG date = 0;
  DAILY_CURRENTS daily{};
  if (local_date(table, &date) && tc_DailyCurrentsByPortCode(table, code, date, &daily) == VENDOR_OK) {
    const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED);
    const UNIT_TYPE headingUnit = H_DATABASE_CurrentUnits(D_HEADING);
    float variation = 0.0f;
    const bool magnetic = headingUnit == U_DEG_MAGNETIC &&
                          H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) != FALSE;
    for (const CURRENT& c : daily.Curr) {
      if (c.Type == TC_NO_CURRENT) continue;
      const char* label = c.Type < std::size(kCurrentLabels) ? kCurrentLabels[c.Type] : "Unknown";
      char narrow[160] = {};
      entry_time(table, c.Time, narrow);
      if (c.Intensity > 0) {
        size_t n = std::strlen(narrow);
        std::snprintf(narrow + n, sizeof(narrow) - n, " %3.2f%s", dGenericConvert(c.Intensity, U_KNOTS, speedUnit),
                      unit_text(speedUnit));
        if (c.Direction >= 0) {
          const double direction =
              magnetic ? std::fmod(c.Direction + 360.0 - static_cast<double>(variation), 360.0) : c.Direction;
          n = std::strlen(narrow);
          std::snprintf(narrow + n, sizeof(narrow) - n, " %03.0f%s", direction, unit_text(headingUnit));
        }
      }
      char text[2 * sizeof(narrow)] = {};
      U32 used = 0;
      put_text(text, &used, sizeof(text), narrow);
      if (!add_labelled(new_label(label), text, 2)) return VENDOR_ERR_OVERFLOW;
    }
  }
  start_graph(table, code, false);
  return VENDOR_OK;
}

