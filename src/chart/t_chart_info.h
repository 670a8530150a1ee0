// The chart information task: the slow work behind the chart's information
// features. It fills the chart-object information window for a point, finds
// the port, tide station or current station nearest to the boat (and the
// nearest AIS target) and moves the chart cursor there, offers the "Port
// Info" menu for a port under the cursor, opens the pilot book and reads
// panoramic photos, and redraws the tide or current graph when the palette
// changes. It owns the two information menus "Chart Info" and "Port Info".
//
// Menu actions and the navigation task's INFO key only post messages to its
// mailbox (M_CHART_INFO, published as 'TCIN'); everything else runs on the
// task.
#pragma once

#include "navdata/nv_math.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// The entries of "Chart Info" (CMD_ID_CHART_INFO_MENU's selection).
enum INFO_MENU_SELECTION : S32 {
  INFO_MENU_NEAREST_PORT = 0,
  INFO_MENU_NEAREST_TIDE = 1,
  INFO_MENU_NEAREST_CURRENT = 2,
  INFO_MENU_NEAREST_VESSEL = 3,
};

// What an information request asks for.
enum INFO_REQUEST_TYPE : S32 {
  INFO_REQUEST_INFO = 0,
  INFO_REQUEST_PILOT_BOOK = 1,
  INFO_REQUEST_PANORAMIC_PHOTO = 2,
};

// The entries of "Port Info" (CMD_ID_PORT_INFO_MENU's selection).
enum PORT_INFO_MENU_SELECTION : S32 {
  PORT_INFO_MENU_INFO = 0,
  PORT_INFO_MENU_PILOT_BOOK = 1,
  PORT_INFO_MENU_PANORAMIC_PHOTO = 2,
};

// The messages of the task's mailbox, posted at priority 3 without an
// acknowledge semaphore; the task releases them. On the unit the header is
// 16 bytes, so these are 24, 56 and 24 bytes; the host's header is larger,
// the payloads are the same.
struct MSG_CHART_INFO_MENU {
  GENERIC_MESSAGE header;  // CMD_ID_CHART_INFO_MENU (73)
  INFO_MENU_SELECTION selection;
};

struct MSG_CHART_INFO_REQUEST {
  GENERIC_MESSAGE header;  // CMD_ID_CHART_INFO_REQUEST (74)
  POINT ptMM;              // Mercator metres, the cursor's point without the map offset
  POSITION pos;            // degrees
  INFO_REQUEST_TYPE request_type;
  BOOLEAN bIsPortPos;  // photo requests: the point is a port's own point
};

struct MSG_PORT_INFO_MENU {
  GENERIC_MESSAGE header;  // CMD_ID_PORT_INFO_MENU (76)
  PORT_INFO_MENU_SELECTION selection;
};

// The unit's sizes: a 16-byte header, then the payload laid out as here.
inline constexpr U32 CHART_INFO_UNIT_HEADER_BYTES = 16;
inline constexpr U32 MSG_CHART_INFO_MENU_UNIT_BYTES = 24;
inline constexpr U32 MSG_CHART_INFO_REQUEST_UNIT_BYTES = 56;
inline constexpr U32 MSG_PORT_INFO_MENU_UNIT_BYTES = 24;
// The task's entry: publishes 'TCIN', follows the palette 'SPAL' and then
// handles its mail forever (until T_CHART_INFO_vRequestStop).
void T_CHART_INFO_vMain();
// Publication and subscription alone (the start of T_CHART_INFO_vMain).
void T_CHART_INFO_vStart();
// Handles one message of the mailbox by its command (the caller releases it).
void T_CHART_INFO_vHandleMessage(const MSGHEADER* pMsg);
// Ends T_CHART_INFO_vMain's loop at its next wake-up.
void T_CHART_INFO_vRequestStop();

// ---- Menu actions: each only posts its message ----
void T_CHART_INFO_vChartInfoNearestPort();
void T_CHART_INFO_vChartInfoNearestTide();
void T_CHART_INFO_vChartInfoNearestCurrent();
void T_CHART_INFO_vChartInfoNearestTargetVessel();
void T_CHART_INFO_vPortInfoInfo();
void T_CHART_INFO_vPortInfoPilotBook();
void T_CHART_INFO_vPortInfoPanoramicPhoto();

// ---- Requests: post MSG_CHART_INFO_REQUEST for the point and position ----
void T_CHART_INFO_vRequest(const POINT* pptMM, const POSITION* ppos);
void T_CHART_INFO_vRequestPilotBook(const POINT* pptMM, const POSITION* ppos);
void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos);

// Registers "Nearest Target Vessel" in "Chart Info" (the navigation task,
// once AIS data has been seen).
void T_CHART_INFO_vAddNearestTargetVessel();
// For a cursor point and position: the "Port Info" menu of the port there,
// a photo window for a photo near it, or the information window.
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pptMM, const POSITION* ppos);
// Moves the chart cursor to the AIS target nearest to the point; FALSE when
// tracking is off or there is none.
BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* ptMM);
// The nearest-object search of a "Chart Info" entry (the task's handling of
// CMD_ID_CHART_INFO_MENU).
void T_CHART_INFO_vHandleChartInfoMenuSelection(INFO_MENU_SELECTION eSelection);
// A "Port Info" entry (the task's handling of CMD_ID_PORT_INFO_MENU).
void T_CHART_INFO_vHandlePortInfoMenuSelection(PORT_INFO_MENU_SELECTION eSelection);

// The entries of the "Port Info" menu last opened (pAvailableInfo, up to
// 3) and their count.
U8 T_CHART_INFO_u8AvailableInfo(const MENU_TITLE** ppList);
