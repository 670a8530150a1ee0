// The chart information task: its mailbox, its two menus and the searches
// behind them.
#include "chart/t_chart_info.h"

#include <csetjmp>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "chart/chart_hooks.h"
#include "chart/t_chart_state.h"
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_vendor.h"
#include "chart/u_chart_cache.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/ch2_objects.h"

using t_chart::g_pBluePagesTable;

namespace {

constexpr const char* kSourceName = "T_CHART_INFO";

// Set by T_CHART_INFO_vRequestStop from another task and tested by the task loop on both sides of
// its semaphore wait.
std::atomic<bool> s_stop{false};

// pAvailableInfo: the entries of the "Port Info" menu being opened.
MENU_TITLE s_pAvailableInfo[3] = {};
// Filled entries of s_pAvailableInfo: 0 until a port menu is first opened, then 1 to 3.
U8 s_u8AvailableInfo = 0;

// The contexts a photo search fills: one set a task, since the navigation
// task's INFO key searches too.
thread_local MAPCONTEXT2 s_PhotoMapContext;
thread_local FEATURECONTEXT2 s_PhotoFeatureContext;
thread_local RESOURCECONTEXT2* s_pPhotoResourceContext = nullptr;

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Menu actions only post their selection; the search itself runs when T_CHART_INFO_vHandleMessage
// gets the mail. The message belongs to the mailbox once sent, and T_CHART_INFO_vMain releases it
// after handling.
void post_menu(INFO_MENU_SELECTION eSelection) {
  auto* m = H_MEMORY_pNewMessage<MSG_CHART_INFO_MENU>(CMD_ID_CHART_INFO_MENU);
  m->selection = eSelection;
  H_MEMORY_eSendMail(M_CHART_INFO, &m->header.msghdr, NORMAL_PRIORITY);
}

void post_port_menu(PORT_INFO_MENU_SELECTION eSelection) {
  auto* m = H_MEMORY_pNewMessage<MSG_PORT_INFO_MENU>(CMD_ID_PORT_INFO_MENU);
  m->selection = eSelection;
  H_MEMORY_eSendMail(M_CHART_INFO, &m->header.msghdr, NORMAL_PRIORITY);
}

// Point and position are copied into the message, so callers may pass addresses of locals. A null
// pointer leaves its field as the new message came.
void post_request(const POINT* pptMM, const POSITION* ppos, INFO_REQUEST_TYPE eType, BOOLEAN bIsPortPos) {
  auto* m = H_MEMORY_pNewMessage<MSG_CHART_INFO_REQUEST>(CMD_ID_CHART_INFO_REQUEST);
  if (pptMM != nullptr) m->ptMM = *pptMM;
  if (ppos != nullptr) m->pos = *ppos;
  m->request_type = eType;
  m->bIsPortPos = bIsPortPos;
  H_MEMORY_eSendMail(M_CHART_INFO, &m->header.msghdr, NORMAL_PRIORITY);
}

// A position item pair in Mercator metres, both readable and valid.
bool fetch_point(FOURCHARID idY, FOURCHARID idX, POINT* ppt) {
  BOOLEAN validY = FALSE;
  BOOLEAN validX = FALSE;
  S32 y = 0;
  S32 x = 0;
  // The ids come latitude first while POINT holds x first. The output is written only after both
  // values pass, so a false result leaves the caller's point unchanged.
  if (H_DATABASE_bFetchS32(idY, &y, &validY, nullptr) == FALSE || validY == FALSE) return false;
  if (H_DATABASE_bFetchS32(idX, &x, &validX, nullptr) == FALSE || validX == FALSE) return false;
  *ppt = POINT{x, y};
  return true;
}

POSITION degrees_of(const POINT& pt) {
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  return pos;
}

// Runs on CMD_ID_RUN_SYSTEM. The CatchSignal entry calls a chart hook directly instead of posting
// to this task, and the hook is read here, so it must be set by then. The target vessel entry is
// not among these; T_CHART_INFO_vAddNearestTargetVessel adds it separately.
void register_menus() {
  U_MENU_bRegisterInfoMenu(&Chart_Info);
  U_MENU_bRegisterInfoActionMenu(&Nearest_Port, &Chart_Info, MENU_NEAREST_PORT, T_CHART_INFO_vChartInfoNearestPort,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Nearest_Tide_Station, &Chart_Info, MENU_NEAREST_TIDE,
                                 T_CHART_INFO_vChartInfoNearestTide, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Nearest_Current_Station, &Chart_Info, MENU_NEAREST_CURRENT,
                                 T_CHART_INFO_vChartInfoNearestCurrent, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&CatchSignal, &Chart_Info, MENU_CG_LAKELIST, CHART_hooks().T_NAV_vSelectCGLake, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoMenu(&CI_Port_Info);
  U_MENU_bRegisterInfoActionMenu(&CI_Port_Information, &CI_Port_Info, MENU_PORT_INFO_INFO, T_CHART_INFO_vPortInfoInfo, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&Pilot_Book, &CI_Port_Info, MENU_PORT_INFO_PILOT, T_CHART_INFO_vPortInfoPilotBook,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(&CI_Panoramic_Photo, &CI_Port_Info, MENU_PORT_INFO_PHOTO,
                                 T_CHART_INFO_vPortInfoPanoramicPhoto, FALSE, M_BASIC);
}

// The note of a search that found nothing (the port's for an unknown
// selection).
const ARRAY_OF_STRING_PTRS* nothing_found_note(INFO_MENU_SELECTION eSelection) {
  switch (eSelection) {
    case INFO_MENU_NEAREST_TIDE: return &CI_No_Tide_Station_Information;
    case INFO_MENU_NEAREST_CURRENT: return &CI_No_Current_Station_Information;
    case INFO_MENU_NEAREST_VESSEL: return &CI_No_Target_Vessel_Information;
    case INFO_MENU_NEAREST_PORT:
    default: return &CI_No_Port_Information;
  }
}

// The default serves the port selection. The vessel selection would also end up as PORT, but the
// caller deals with it before asking for a kind.
SITE_QUALIFIER kind_of(INFO_MENU_SELECTION eSelection) {
  switch (eSelection) {
    case INFO_MENU_NEAREST_TIDE: return TIDE_STATION;
    case INFO_MENU_NEAREST_CURRENT: return CURRENT_STATION;
    default: return PORT;
  }
}

// The nearest site of a kind over every port-services table, measured from
// the chart point B (boat at posBoat). Chart-file reads may jump back.
struct NEAREST_SITE {
  bool bFound;
  POINT pt;
  DOUBLE dDistance;
};

// Asks each table for its own closest site, then compares those winners by computed distance. A
// table that is absent, refuses the filter or yields no site is skipped. The caller passes bFound
// as false; it stays false when no table contributes. With winners at 5.0, 3.2 and 3.2, the second
// table's site is kept.
void nearest_site(SITE_QUALIFIER eKind, const POINT& B, const POSITION& posBoat, NEAREST_SITE* pNearest) {
  for (U32 k = 0; k < NAV_INFO_BLUE_PAGES_TABLES; ++k) {
    BPTABLE* table = g_pBluePagesTable[k];
    if (table == nullptr) continue;
    if (bp_SetSiteFilters(table, eKind, ALL_SITES, nullptr) != VENDOR_OK) continue;
    // list[0] receives the number of codes found and list[1] the code itself, hence two elements
    // for a request of one.
    SINT list[2] = {0, 0};
    if (bp_GetClosestPortCodes(table, B.x, B.y, list, 1) != VENDOR_OK || list[0] != 1) continue;
    POINT site{};
    if (bp_GetPortCoord(table, list[1], &site) != VENDOR_OK) continue;
    const POSITION posSite = degrees_of(site);
    DOUBLE course = 0.0;
    // The distance calculation takes the course between the two points as an input, so the course
    // is worked out first.
    nv_RouteAngle(&B, &site, &course);
    DOUBLE distance = 0.0;
    nv_CalcDistance(&posBoat, &posSite, course, &distance);
    // On equal distances the first found stays.
    if (!pNearest->bFound || distance < pNearest->dDistance) {
      pNearest->bFound = true;
      pNearest->pt = site;
      pNearest->dDistance = distance;
    }
  }
}

// nearest_site under the port tables' mutex (the chart task's port symbols
// set the same tables' filters); FALSE when a chart-file read failed and
// jumped back here.
bool nearest_site_of_tables(SITE_QUALIFIER eKind, const POINT& B, const POSITION& posBoat, NEAREST_SITE* pNearest) {
  // Held over the whole search, because setting a filter and asking for the closest site are
  // separate calls on a shared table.
  MutexGuard ports(RES_CHART_MMC);
  // Armed inside the guard's scope, so a failed read lands here and the mutex is released by the
  // normal return. A jump to the caller's buffer would pass over the guard.
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return false;
  nearest_site(eKind, B, posBoat, pNearest);
  return true;
}

// Moves the chart cursor to the site (cursor points, without the offset).
void cursor_to_site(const POINT& ptBoat, const POINT& ptSite, POSITION* pposSite) {
  T_NAV_vMakeCursorActive();
  float heading = 0.0f;
  BOOLEAN headingValid = FALSE;
  // The cursor's ICHD takes the value of IHDG only when that is valid; otherwise it keeps what it
  // had.
  if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, &headingValid, nullptr) != FALSE && headingValid != FALSE) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLT"), ptSite.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), ptSite.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  *pposSite = degrees_of(ptSite);
  // Two sets of degrees from here on: the caller gets the unconverted position, while ICTD and
  // ICND get the one converted to the datum selected in SDTM. If SDTM cannot be fetched, both are
  // the same.
  POSITION shown = *pposSite;
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    WGS84_2_Datum(pposSite->lat, pposSite->lon, &shown.lat, &shown.lon, static_cast<DATUM_PLANE>(datum));
  }
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICTD"), static_cast<float>(shown.lat), P_NORMAL, D_POSITION_LAT, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICND"), static_cast<float>(shown.lon), P_NORMAL, D_POSITION_LON, nullptr,
                                    DB_NEVER_EXPIRES);
  // Both points must be cursor points without the offset; mixing in a chart point would shift the
  // distance and bearing.
  T_NAV_vUpdateCursorDistAndBearing(&ptBoat, &ptSite);
}

}  // namespace

// ---- Task ----

void T_CHART_INFO_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_CHART_INFO_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A result other than FALSE is taken as a sign that TCIN was already registered. Two owners of
  // this entry cannot work together, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TCIN"), static_cast<U32>(M_CHART_INFO), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Chart Info Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Changes of SPAL then arrive as CMD_ID_NEW_DATA, on which the message handler redraws the
  // graph.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SPAL"), M_CHART_INFO, TRUE, FALSE, FALSE);
}

// Dispatches one mail without taking ownership of it. Unknown commands are ignored, and the caller
// releases the message in either case.
void T_CHART_INFO_vHandleMessage(const MSGHEADER* pMsg) {
  if (pMsg == nullptr) return;
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (generic->Cmd) {
    case CMD_ID_NEW_DATA:
      if (reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg)->FourCharId == FOURCC("SPAL")) T_NAV_INFO_vRedrawGraph();
      break;
    case CMD_ID_RUN_SYSTEM: register_menus(); break;
    case CMD_ID_CHART_INFO_MENU:
      T_CHART_INFO_vHandleChartInfoMenuSelection(reinterpret_cast<const MSG_CHART_INFO_MENU*>(pMsg)->selection);
      break;
    case CMD_ID_CHART_INFO_REQUEST: {
      const auto* m = reinterpret_cast<const MSG_CHART_INFO_REQUEST*>(pMsg);
      const POINT pt = m->ptMM;
      const POSITION pos = m->pos;
      if (m->request_type == INFO_REQUEST_PILOT_BOOK) {
        T_NAV_INFO_vOpenPilotBook(&pt, &pos);
      } else if (m->request_type == INFO_REQUEST_PANORAMIC_PHOTO) {
        T_NAV_INFO_vOpenPanoramicPhoto(&pt, &pos, m->bIsPortPos);
      } else {
        // Plain information requests come here, as does an unrecognised request type.
        T_NAV_INFO_vFill(&pt, &pos);
      }
      break;
    }
    case CMD_ID_PORT_INFO_MENU:
      T_CHART_INFO_vHandlePortInfoMenuSelection(reinterpret_cast<const MSG_PORT_INFO_MENU*>(pMsg)->selection);
      break;
    default: break;
  }
}

void T_CHART_INFO_vMain() {
  T_CHART_INFO_vStart();
  while (!s_stop.load()) {
    L_SEMA_Wait(SEMA_MBOX_CHART_INFO);
    // Tested again after the wait, because a stop request wakes the task through the same
    // semaphore as mail. Mail still queued at that moment is left unhandled.
    if (s_stop.load()) break;
    // Empties the mailbox on each wake-up, so several mails behind one signal are not left
    // waiting. Handlers must copy what they keep, since the message is released right after they
    // return.
    while (MSGHEADER* msg = L_MBOX_Receive(M_CHART_INFO)) {
      T_CHART_INFO_vHandleMessage(msg);
      H_MEMORY_vDumpMail(msg);
    }
  }
}

// The flag is set before the signal: in the other order the task could wake, still read false, and
// go back to waiting with the signal used up.
void T_CHART_INFO_vRequestStop() {
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_CHART_INFO);
}

// ---- Menu actions and requests ----

void T_CHART_INFO_vChartInfoNearestPort() { post_menu(INFO_MENU_NEAREST_PORT); }
void T_CHART_INFO_vChartInfoNearestTide() { post_menu(INFO_MENU_NEAREST_TIDE); }
void T_CHART_INFO_vChartInfoNearestCurrent() { post_menu(INFO_MENU_NEAREST_CURRENT); }
void T_CHART_INFO_vChartInfoNearestTargetVessel() { post_menu(INFO_MENU_NEAREST_VESSEL); }
void T_CHART_INFO_vPortInfoInfo() { post_port_menu(PORT_INFO_MENU_INFO); }
void T_CHART_INFO_vPortInfoPilotBook() { post_port_menu(PORT_INFO_MENU_PILOT_BOOK); }
void T_CHART_INFO_vPortInfoPanoramicPhoto() { post_port_menu(PORT_INFO_MENU_PANORAMIC_PHOTO); }

void T_CHART_INFO_vRequest(const POINT* pptMM, const POSITION* ppos) {
  post_request(pptMM, ppos, INFO_REQUEST_INFO, FALSE);
}

void T_CHART_INFO_vRequestPilotBook(const POINT* pptMM, const POSITION* ppos) {
  post_request(pptMM, ppos, INFO_REQUEST_PILOT_BOOK, FALSE);
}

void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos) {
  post_request(pptMM, ppos, INFO_REQUEST_PANORAMIC_PHOTO, bIsPortPos);
}

void T_CHART_INFO_vAddNearestTargetVessel() {
  U_MENU_bRegisterInfoActionMenu(&Nearest_Target_Vessel, &Chart_Info, MENU_NEAREST_VESSEL,
                                 T_CHART_INFO_vChartInfoNearestTargetVessel, FALSE, M_BASIC);
}

// Hands out the file's own array, not a copy, so the entries and the count change when the next
// port menu is built. A null ppList asks for the count alone.
U8 T_CHART_INFO_u8AvailableInfo(const MENU_TITLE** ppList) {
  if (ppList != nullptr) *ppList = s_pAvailableInfo;
  return s_u8AvailableInfo;
}

// ---- Searches ----

BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* ptMM) {
  // TRUE means the cursor was sent to a target. FALSE covers a null point, tracking switched off
  // in SAIS, no target nearby and a failed chart read, and the menu handler answers them all with
  // the same note.
  if (ptMM == nullptr) return FALSE;
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return FALSE;
  BOOLEAN tracking = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SAIS"), &tracking, nullptr, nullptr) == FALSE || tracking == FALSE) {
    return FALSE;
  }
  // The target record lives in the pool: the cursor move takes it with the
  // pool's mutex held and lets the mutex go itself.
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* target = nullptr;
  if (T_NAV_bFindNearbyAisTarget(ptMM, 0, &target) == FALSE || target == nullptr) {
    // No target was handed on, so the mutex has to be released here; on success that is left to
    // the hook.
    L_MUTEX_Unlock(RES_AIS_DATA);
    return FALSE;
  }
  CHART_hooks().T_NAV_vCursorToAisPoint(target);
  return TRUE;
}

// Searches from the boat's position and moves the cursor to the result. A port goes on to the port
// menu logic, a tide or current station to the information window, a vessel to the target hook.
// Without a valid boat position nothing is searched, and the user gets an error and the bad click.
void T_CHART_INFO_vHandleChartInfoMenuSelection(INFO_MENU_SELECTION eSelection) {
  POINT boat{};
  if (!fetch_point(FOURCC("ILAT"), FOURCC("ILON"), &boat)) {
    T_NAV_vSetNavUIError(&Fix_Required);
    click(false);
    log_me("[%d] %s no gps fix\n", __LINE__, "T_CHART_INFO_vHandleChartInfoMenuSelection");
    return;
  }
  // Written before the jump point and read after it: volatile.
  volatile bool windowOpened = false;
  // The searches work on chart points, which carry the offset; the cursor and the information
  // requests work without it. B is therefore converted back with T_NAV_INFO_ptCursorPoint before
  // it is used with the cursor.
  const POINT B = T_NAV_INFO_ptOffsetPoint(boat);
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) {
    // A chart-file read failed: the note and the bad click; an open window
    // stays.
    T_NAV_vSetNavUINote(nothing_found_note(eSelection), nullptr, FALSE);
    click(false);
    return;
  }
  click(true);
  // Tide and current results go straight to the window, so it is opened before the search. For a
  // port, T_CHART_INFO_vHandlePortInfoMenu decides later what to open.
  if (eSelection == INFO_MENU_NEAREST_TIDE || eSelection == INFO_MENU_NEAREST_CURRENT) {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    windowOpened = true;
  }
  if (eSelection == INFO_MENU_NEAREST_VESSEL) {
    if (T_CHART_INFO_bHandleAisInfoMenu(&B) != FALSE) return;
  } else if (eSelection == INFO_MENU_NEAREST_PORT || eSelection == INFO_MENU_NEAREST_TIDE ||
             eSelection == INFO_MENU_NEAREST_CURRENT) {
    const POSITION posBoat = degrees_of(B);
    NEAREST_SITE nearest{false, {0, 0}, 0.0};
    // False here means a failed read, not an empty result. The note and click are the same, but
    // the window stays open, whereas a search that finds nothing runs on to the end of the method
    // and closes it.
    if (!nearest_site_of_tables(kind_of(eSelection), B, posBoat, &nearest)) {
      T_NAV_vSetNavUINote(nothing_found_note(eSelection), nullptr, FALSE);
      click(false);
      return;
    }
    if (nearest.bFound) {
      const POINT ptSite = T_NAV_INFO_ptCursorPoint(nearest.pt);
      const POINT ptBoat = T_NAV_INFO_ptCursorPoint(B);
      POSITION posSite{};
      cursor_to_site(ptBoat, ptSite, &posSite);
      // Both branches get the cursor point without the offset; T_CHART_INFO_vHandlePortInfoMenu
      // adds the offset again for its own lookups.
      if (eSelection == INFO_MENU_NEAREST_PORT) {
        T_CHART_INFO_vHandlePortInfoMenu(&ptSite, &posSite);
      } else {
        T_CHART_INFO_vRequest(&ptSite, &posSite);
      }
      return;
    }
  }
  // Reached when nothing was found. Only tide and current have opened a window by now; port and
  // vessel selections have none to close.
  if (windowOpened) T_NAV_INFO_vReset(0);
  T_NAV_vSetNavUINote(nothing_found_note(eSelection), nullptr, FALSE);
  click(false);
}

// Chooses what to open for a cursor point. A port with a pilot book entry or a photo gets the port
// menu, and a port with neither gets the information window at once. Where there is no port, a
// photo found at the point is opened directly, and otherwise the information window. A failed
// chart read ends the method without a note.
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pptMM, const POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  POINT P = T_NAV_INFO_ptOffsetPoint(*pptMM);
  POSITION posP = degrees_of(P);
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return;
  POINT port{};
  int code = 0;
  if (T_NAV_INFO_bGetPortAtCursor(&P, &port, &code) != FALSE) {
    // The lookups use the port's own point, not the cursor's, since the cursor may lie beside the
    // port.
    const BOOLEAN pilot = T_NAV_INFO_bPortHasPilotBookEntry(&port, nullptr, 0, nullptr, 0, nullptr);
    const BOOLEAN photo =
        T_NAV_INFO_bSearchForPhoto(&port, &s_PhotoMapContext, &s_PhotoFeatureContext, &s_pPhotoResourceContext, TRUE);
    if (pilot == FALSE && photo == FALSE) {
      T_NAV_INFO_vSetup(FALSE, TRUE);
      T_CHART_INFO_vRequest(pptMM, ppos);
      return;
    }
    log_me("bPhotoAvailable");
    // Rebuilt for each menu. Port information is always the first entry, and the three possible
    // entries just fill the array. With a photo but no pilot book entry the list is port
    // information, then photo, with a count of 2.
    s_u8AvailableInfo = 0;
    s_pAvailableInfo[s_u8AvailableInfo++] = &CI_Port_Information;
    if (pilot != FALSE) s_pAvailableInfo[s_u8AvailableInfo++] = &Pilot_Book;
    if (photo != FALSE) s_pAvailableInfo[s_u8AvailableInfo++] = &CI_Panoramic_Photo;
    U_MENU_ActivateInfoMenu(&CI_Port_Info, s_pAvailableInfo, s_u8AvailableInfo, FALSE, nullptr);
    return;
  }
  // The last argument is FALSE here because P is a bare chart point and not a port found in the
  // tables; the request below carries the same FALSE in bIsPortPos.
  if (T_NAV_INFO_bSearchForPhoto(&P, &s_PhotoMapContext, &s_PhotoFeatureContext, &s_pPhotoResourceContext, FALSE) !=
      FALSE) {
    T_NAV_INFO_vSetup(TRUE, TRUE);
    // Photo requests carry the chart point with its offset, as the search used it, unlike the
    // information requests, which carry the cursor point.
    T_CHART_INFO_vRequestPanoramicPhoto(&P, &posP, FALSE);
    return;
  }
  // The window is set up before the request is posted, because handling the request fills it.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_CHART_INFO_vRequest(pptMM, ppos);
}

// The menu message carries only the selection, so the place is read again from the cursor's
// database entries and the port is looked up anew. If the cursor has moved since the menu opened,
// the new place counts.
void T_CHART_INFO_vHandlePortInfoMenuSelection(PORT_INFO_MENU_SELECTION eSelection) {
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return;
  POINT cursor{};
  if (!fetch_point(FOURCC("ICLT"), FOURCC("ICLN"), &cursor)) return;
  POINT C = T_NAV_INFO_ptOffsetPoint(cursor);
  click(true);
  POINT port{};
  int code = 0;
  switch (eSelection) {
    case PORT_INFO_MENU_INFO: {
      float lat = 0.0f;
      float lon = 0.0f;
      BOOLEAN latValid = FALSE;
      BOOLEAN lonValid = FALSE;
      // Both coordinates must be present and valid, or no window is opened.
      if (H_DATABASE_bFetchFloat(FOURCC("ICTD"), &lat, &latValid, nullptr) == FALSE || latValid == FALSE ||
          H_DATABASE_bFetchFloat(FOURCC("ICND"), &lon, &lonValid, nullptr) == FALSE || lonValid == FALSE) {
        return;
      }
      const POSITION pos{lat, lon};
      T_NAV_INFO_vSetup(FALSE, TRUE);
      T_CHART_INFO_vRequest(&cursor, &pos);
      return;
    }
    case PORT_INFO_MENU_PILOT_BOOK:
      // Without a port at the cursor nothing is requested. The request carries the port's own
      // point and degrees rather than the cursor's.
      if (T_NAV_INFO_bGetPortAtCursor(&C, &port, &code) != FALSE) {
        const POSITION pos = degrees_of(port);
        T_CHART_INFO_vRequestPilotBook(&port, &pos);
      }
      return;
    case PORT_INFO_MENU_PANORAMIC_PHOTO:
      // The photo window is set up only after a port is found, so a miss does not leave an empty
      // window behind.
      if (T_NAV_INFO_bGetPortAtCursor(&C, &port, &code) != FALSE) {
        const POSITION pos = degrees_of(port);
        T_NAV_INFO_vSetup(TRUE, TRUE);
        // TRUE marks the point as a port's own position, in step with the port photo search that
        // put this entry in the menu.
        T_CHART_INFO_vRequestPanoramicPhoto(&port, &pos, TRUE);
      }
      return;
    default: return;
  }
}
