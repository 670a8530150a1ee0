// The AIS target list of the navigation edit layer: the NMEA task's target
// pool (sorted by MMSI) eight rows at a time, the selection kept on its
// target by MMSI as targets come and go, and the chart cursor moved onto the
// chosen target.
//
// Locks: the list's language lives under RES_NAV_EDIT like every dialog's
// state; its selection (nSelIndex, nStartIndex, nMMSI) follows the pool and
// is read and written only with RES_AIS_DATA held (inside RES_NAV_EDIT where
// both are taken). The NMEA and navigation tasks report a removed target
// while they hold RES_AIS_DATA, so that report takes RES_AIS_DATA alone:
// taking RES_NAV_EDIT there would reverse the order in which the drawing
// takes the two and could deadlock with it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "nav/t_nav_keys.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_ais_draw.h"
#include "navmanager/t_nav_edit_text.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "unit/t_info.h"

namespace {

using namespace nav_edit_ais;

constexpr S32 kListWidth = 640;
constexpr S32 kRows = 8;
constexpr S32 kRowPitch = 47;
constexpr U32 kNameLine = 10;
constexpr U32 kTextBytes = 96;

const FONT_DEF* r14(bool w) { return w ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr; }
S32 icon_width(const ICON* i) { return static_cast<S32>(G_ICON_u32GetWidth(i)); }
S32 icon_height(const ICON* i) { return static_cast<S32>(G_ICON_u32GetHeight(i)); }

// The MMSI of the target at a pool index, 0 when there is none.
ULONG mmsi_at(S32 nIndex) {
  ais_DeviceInfo* info = nullptr;
  return T_NMEA_bScanAisPoints(nIndex, &info) != FALSE ? info->aisInfo.MMSI : 0;
}

// The pool is sorted by MMSI and shifts as targets come and go: the selection
// follows its target and keeps its screen row. RES_AIS_DATA held.
void follow_selection() {
  if (s_AisList.nMMSI == 0) return;
  const int at = T_NMEA_s32GetAisIndex(s_AisList.nMMSI);
  if (at < 0 || at == s_AisList.nSelIndex) return;
  const S32 row = s_AisList.nSelIndex - s_AisList.nStartIndex;
  s_AisList.nStartIndex = at - row > 0 ? at - row : 0;
  s_AisList.nSelIndex = at;
}

void key_up() {
  MutexGuard ais(RES_AIS_DATA);
  follow_selection();
  if (s_AisList.nSelIndex <= 0) {
    s_AisList.nSelIndex = 0;
    T_NAV_EDIT_vBadClick();
    return;
  }
  --s_AisList.nSelIndex;
  if (s_AisList.nSelIndex < s_AisList.nStartIndex) s_AisList.nStartIndex = s_AisList.nSelIndex;
  s_AisList.nMMSI = mmsi_at(s_AisList.nSelIndex);
  T_NAV_EDIT_vGoodClick();
}

void key_down() {
  MutexGuard ais(RES_AIS_DATA);
  follow_selection();
  if (s_AisList.nSelIndex < 0 || static_cast<U32>(s_AisList.nSelIndex) + 1 >= T_NMEA_u32GetAisNumOfTargets()) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  ++s_AisList.nSelIndex;
  if (s_AisList.nSelIndex > s_AisList.nStartIndex + kRows - 1) ++s_AisList.nStartIndex;
  s_AisList.nMMSI = mmsi_at(s_AisList.nSelIndex);
  T_NAV_EDIT_vGoodClick();
}

void key_choose() {
  T_NAV_EDIT_vResetState();
  T_MENU_vRemoveMenus();
  L_MUTEX_LockWait(RES_AIS_DATA);
  follow_selection();
  ais_DeviceInfo* target = nullptr;
  if (T_NMEA_bScanAisPoints(s_AisList.nSelIndex, &target) != FALSE) {
    // Releases RES_AIS_DATA and gives the click.
    T_NAV_vCursorToAisPoint(target);
    return;
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  T_NAV_EDIT_vGoodClick();
}

const ICON* ship_icon(U32 type) {
  if ((type >= 20 && type <= 29) || type == 33 || type == 34 || type == 38 || type == 39 ||
      (type >= 54 && type <= 59)) {
    return &dredge_boat_0;
  }
  if ((type >= 40 && type <= 49) || type == 53 || (type >= 70 && type <= 89)) return &cargo_boat_0;
  if (type == 30 || type == 37 || (type >= 60 && type <= 69)) return &passenger_boat_0;
  if (type == 50 || type == 52) return &tug_boat_0;
  if (type == 35) return &law_boat_0;
  if (type == 31 || type == 32) return &tow_boat_0;
  if (type == 36) return &sail_boat_0;
  return &unknown_boat_0;
}

// The name, up to ten characters on the row's line; a longer name shows its
// first ten with "-" a little higher and the next ten below.
void draw_name(BITMAP* b, S32 x, S32 y, const ais_DeviceInfo& t, bool w) {
  if (t.aisInfo.validityFlag[NAME_FLAG_INDEX] == FALSE) return;
  char name[sizeof t.aisInfo.Name + 1] = {};
  std::memcpy(name, t.aisInfo.Name, sizeof t.aisInfo.Name);
  const U32 n = static_cast<U32>(std::strlen(name));
  char out[kTextBytes];
  if (n <= kNameLine) {
    vWidenAscii(out, sizeof out, name, w);
    vText(b, x, y, r14(w), out, 35);
    return;
  }
  char first[kNameLine + 2] = {};
  std::memcpy(first, name, kNameLine);
  first[kNameLine] = '-';
  vWidenAscii(out, sizeof out, first, w);
  vText(b, x, y + 9, r14(w), out, 35);
  char second[kNameLine + 1] = {};
  std::memcpy(second, name + kNameLine, n - kNameLine < kNameLine ? n - kNameLine : kNameLine);
  vWidenAscii(out, sizeof out, second, w);
  vText(b, x, y - 10, r14(w), out, 35);
}

void draw_row(BITMAP* b, S32 x0, S32 rowBottom, const ais_DeviceInfo& t, bool selected, bool w) {
  const S32 y = rowBottom + 19;
  const ICON* ship = ship_icon(t.aisInfo.ShipType);
  vIcon(b, ship, x0 + 1, rowBottom + (kRowPitch - icon_height(ship)) / 2);
  draw_name(b, x0 + icon_width(&unknown_boat_0) + 1, y, t, w);
  char ascii[64];
  char out[kTextBytes];
  std::snprintf(ascii, sizeof ascii, "%lu", static_cast<unsigned long>(t.aisInfo.MMSI));
  vWidenAscii(out, sizeof out, ascii, w);
  vText(b, x0 + 169, y, r14(w), out, 35);
  // T_INFO_vFormatTime gives the language's form itself.
  char time[kTextBytes] = {};
  char date[kTextBytes] = {};
  T_INFO_vFormatTime(static_cast<time_t>(t.ReceiveLastTime), TRUE, TRUE, time, date, nullptr);
  vText(b, x0 + 285, y, r14(w), time, 35);
  if (t.aisInfo.validityFlag[COG_FLAG_INDEX] != FALSE && std::isfinite(t.aisInfo.Cog)) {
    std::snprintf(ascii, sizeof ascii, "%.0f", t.aisInfo.Cog);
    vWidenAscii(out, sizeof out, ascii, w);
    vText(b, x0 + 426, y, r14(w), out, 35);
  }
  if (t.aisInfo.validityFlag[SOG_FLAG_INDEX] != FALSE && std::isfinite(t.aisInfo.Sog)) {
    std::snprintf(ascii, sizeof ascii, "%3.1f", t.aisInfo.Sog);
    vWidenAscii(out, sizeof out, ascii, w);
    vText(b, x0 + 485, y, r14(w), out, 35);
  }
  // The pool keeps the TCPA in minutes: shown as hours and minutes of its
  // whole seconds. A value no clock can show is left out.
  const double seconds = t.aisInfo.TCPA * 60.0;
  if (std::isfinite(seconds) && seconds >= 0.0 && seconds < 2147483647.0) {
    char tcpa[kTextBytes] = {};
    char tcpaDate[kTextBytes] = {};
    T_INFO_vFormatTime(static_cast<time_t>(seconds), FALSE, FALSE, tcpa, tcpaDate, nullptr);
    vText(b, x0 + 558, y, r14(w), tcpa, 35);
  }
  if (!selected) return;
  const ICON* arrow = &QV_Druve_Action_Arrow;
  vIcon(b, arrow, x0 + 635 - icon_width(arrow), rowBottom + (kRowPitch - icon_height(arrow)) / 2);
  vBox(b, 241, x0 + 1, rowBottom, 638, 47, false);
  vBox(b, 241, x0 + 2, rowBottom + 1, 636, 45, false);
  vBox(b, 241, x0 + 3, rowBottom + 2, 634, 43, false);
}

}  // namespace

BOOLEAN T_NAV_vAisTargetListSetup() {
  BOOLEAN on = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SAIS"), &on, nullptr, nullptr) == FALSE || on == FALSE) return FALSE;
  MutexGuard lock(RES_NAV_EDIT);
  ULONG first = 0;
  {
    MutexGuard ais(RES_AIS_DATA);
    s_AisList.nSelIndex = 0;
    s_AisList.nStartIndex = 0;
    s_AisList.nMMSI = 0;
    ais_DeviceInfo* info = nullptr;
    if (T_NMEA_bScanAisPoints(0, &info) == FALSE) return FALSE;
    first = info->aisInfo.MMSI;
    s_AisList.nMMSI = first;
  }
  const U32 lang = nCurrentLanguage();
  s_AisList.nLang = lang < LANGUAGE_COUNT ? lang : LANGUAGE_ENGLISH;
  // Registered with the pool let go: the view's registration locks are never
  // taken inside RES_AIS_DATA.
  T_NAV_EDIT_vOpen(NAV_AIS_LIST, &Ais_List_Title, T_NAV_vAisRenderTargetList);
  return TRUE;
}

BOOLEAN T_NAV_EDIT_bEditAisListHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  MutexGuard lock(RES_NAV_EDIT);
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vResetState();
    T_NAV_EDIT_vGoodClick();
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) {
    T_NAV_EDIT_vBadClick();
    return TRUE;
  }
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      key_up();
      break;
    case CURSOR_SOUTH:
      key_down();
      break;
    case CURSOR_EAST:
      key_choose();
      break;
    default:
      T_NAV_EDIT_vBadClick();
      break;
  }
  return TRUE;
}

void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex) {
  if (T_NAV_EDIT_eState() != NAV_AIS_LIST) return;
  MutexGuard ais(RES_AIS_DATA);
  if (nMMSI != s_AisList.nMMSI) return;
  S32 at = nIndex;
  if (nIndex <= 0 || static_cast<U32>(nIndex) >= T_NMEA_u32GetAisNumOfTargets()) {
    s_AisList.nMMSI = 0;
    at = nIndex - 1;
  }
  ais_DeviceInfo* target = nullptr;
  if (T_NMEA_bScanAisPoints(at, &target) != FALSE) s_AisList.nMMSI = target->aisInfo.MMSI;
}

void T_NAV_vCursorToAisPoint(ais_DeviceInfo* pAisInfo) {
  // Everything needed of the target is copied while the pool is held; the
  // pool is then let go on every path.
  const bool valid = pAisInfo != nullptr && pAisInfo->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] != FALSE;
  const POSITION target{valid ? pAisInfo->aisInfo.Latitude : 0.0, valid ? pAisInfo->aisInfo.Longitude : 0.0};
  L_MUTEX_Unlock(RES_AIS_DATA);
  POINT boat{};
  float heading = 0.0f;
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &boat.y, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &boat.x, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, nullptr, nullptr) == FALSE) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  H_DATABASE_bFetchFloat(FOURCC("IHDC"), &heading, nullptr, nullptr);
  BOOLEAN active = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr);
  if (active != TRUE) T_NAV_vMakeCursorActive();
  if (!valid || !std::isfinite(target.lat) || !std::isfinite(target.lon)) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  POINT cursor{};
  nv_DegrToMeter(&target, &cursor);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLT"), cursor.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), cursor.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  POSITION mapped = target;
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    WGS84_2_Datum(target.lat, target.lon, &mapped.lat, &mapped.lon, static_cast<DATUM_PLANE>(datum));
  }
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICTD"), static_cast<float>(mapped.lat), P_NORMAL, D_POSITION_LAT, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICND"), static_cast<float>(mapped.lon), P_NORMAL, D_POSITION_LON, nullptr,
                                    DB_NEVER_EXPIRES);
  T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER /*psWindowSpec*/) {
  if (pBitmap == nullptr) return;
  MutexGuard lock(RES_NAV_EDIT);
  if (T_NAV_EDIT_eState() != NAV_AIS_LIST) return;
  MutexGuard ais(RES_AIS_DATA);
  follow_selection();
  const U32 lang = s_AisList.nLang;
  const bool w = wide(lang);
  const S32 H = static_cast<S32>(pBitmap->pixels_high);
  const S32 XO = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 x0 = XO + (160 - XO) / 2;
  const S32 count = static_cast<S32>(T_NMEA_u32GetAisNumOfTargets());
  // Frame, taller with the scroll mark.
  const S32 frameBottom = count > kRows ? H - 480 : H - 456;
  const S32 frameHeight = count > kRows ? 440 : 416;
  vBox(pBitmap, 32, x0, frameBottom, kListWidth, frameHeight, false);
  vBox(pBitmap, 237, x0 + 1, frameBottom + 1, kListWidth - 2, frameHeight - 2, true);
  // Header.
  vBox(pBitmap, 32, x0, H - 40, kListWidth, 40, false);
  vBox(pBitmap, 238, x0 + 1, H - 39, kListWidth - 2, 38, true);
  vVLine(pBitmap, 236, x0 + 1, H - 39, H - 2);
  vHLine(pBitmap, 236, x0 + 1, x0 + kListWidth - 2, H - 2);
  vVLine(pBitmap, 239, x0 + kListWidth - 2, H - 39, H - 2);
  vHLine(pBitmap, 239, x0 + 1, x0 + kListWidth - 2, H - 39);
  const char* title = Ais_List_Title[lang];
  vText(pBitmap, x0 + (kListWidth - tw(b17(w), title)) / 2, H - 28, b17(w), title, 35);
  // Column titles and separators.
  T_INFO_vDrawText(pBitmap, x0 + icon_width(&unknown_boat_0) + 1, H - 65, &Ais_List_Name, r14(w), lang);
  T_INFO_vDrawText(pBitmap, x0 + 169, H - 65, &Ais_List_MMSI, r14(w), lang);
  T_INFO_vDrawText(pBitmap, x0 + 285, H - 65, &Ais_List_Last_Message, r14(w), lang);
  T_INFO_vDrawText(pBitmap, x0 + 426, H - 65, &Ais_List_COG, r14(w), lang);
  T_INFO_vDrawText(pBitmap, x0 + 485, H - 65, &Ais_List_Speed, r14(w), lang);
  T_INFO_vDrawText(pBitmap, x0 + 558, H - 65, &Ais_List_TCPA, r14(w), lang);
  for (const S32 x : {159, 275, 416, 475, 548}) vVLine(pBitmap, 236, x0 + x, H - 455, H - 41);
  vHLine(pBitmap, 236, x0 + 11, x0 + 629, H - 79);
  for (S32 y = H - 126; y >= H - 408; y -= kRowPitch) vHLine(pBitmap, 236, x0 + 11, x0 + 629, y);
  // Scroll mark.
  if (count > kRows) {
    const POINT at{x0 + 11, H - 455};
    T_NAV_vDrawScrollTab(pBitmap, &at, 618, s_AisList.nSelIndex > 0 ? TRUE : FALSE,
                         s_AisList.nSelIndex < count - 1 ? TRUE : FALSE);
  }
  // Rows.
  for (S32 r = 0; r < kRows; ++r) {
    ais_DeviceInfo* t = nullptr;
    const S32 index = s_AisList.nStartIndex + r;
    if (T_NMEA_bScanAisPoints(index, &t) == FALSE) break;
    draw_row(pBitmap, x0, H - 126 - kRowPitch * r, *t, index == s_AisList.nSelIndex, w);
  }
}
