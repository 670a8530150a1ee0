// The wireless remote: a seven-button remote that talks to a dongle on the
// NMEA task's serial channel. The NMEA task turns the dongle's sentences into
// CMD_ID_BLUETOOTH_REMOTE_RX messages for this task and this task's
// CMD_ID_BLUETOOTH_REMOTE_TX messages into sentences.
//
// The task keeps the link (dongle present, remote connected, heartbeat),
// repeats unacknowledged commands, turns button events into actions, shows
// the data page and the sync dialog, and owns the remote's set-up menus, the
// settings that assign an action to each button in each view and the
// confirmation box of those actions.
//
// The message entry (T_BTREMOTE_vHandleMessage) and the timer entry
// (T_BTREMOTE_vHandleTimer) run without the task's thread, so tests and the
// fuzz target drive them directly.
#pragma once

#include "graphics/g_icon.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_device.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

// The heartbeat's message type (the NMEA task's name for type 4).
inline constexpr REMOTE_MSG_TYPE BLUETOOTH_TYPE_HB = BLUETOOTH_TYPE_QV;
inline constexpr U32 BLUETOOTH_TYPE_NONE = 0;

// The dongle's operating mode.
enum BT_OP_MODE : S32 {
  BT_OP_MODE_NOT_PRESENT = -1,
  BT_OP_MODE_FACTORY = 0,
  BT_OP_MODE_DEBUG = 1,
  BT_OP_MODE_PAIRING = 2,
  BT_OP_MODE_NOT_PAIRED = 3,
  BT_OP_MODE_SCANNING = 4,
  BT_OP_MODE_NORMAL = 5,
  BT_OP_MODE_IDLE = 6,
};

// Held-button states beside the seven buttons of REMOTE_KEY.
inline constexpr S32 REMOTE_KEY_NONE = -2;
inline constexpr S32 REMOTE_KEY_WAITING_FOR_RELEASE = -1;
inline constexpr S32 REMOTE_KEY_COUNT = 7;

// Modes the dongle can be set to.
enum REMOTE_SET_MODE : U32 {
  REMOTE_MODE_NONE = 0,
  REMOTE_MODE_FACTORY_TEST = 1,
  REMOTE_MODE_NORMAL_OPERATION = 2,
  REMOTE_MODE_DEBUG = 3,
  REMOTE_MODE_PAIRING = 4,
  REMOTE_MODE_RESET = 5,
  REMOTE_MODE_FACTORY_RESET = 6,
  REMOTE_MODE_REPROGRAMMING = 16,
};

// The view class a button's assignment belongs to.
enum REMOTE_KEY_VIEW : S32 {
  REMOTE_VIEW_INVALID = -1,
  REMOTE_VIEW_SONAR_2D = 0,
  REMOTE_VIEW_SONAR_DI = 1,
  REMOTE_VIEW_SONAR_SI = 2,
  REMOTE_VIEW_SONAR_360 = 3,
  REMOTE_VIEW_CHART_NAV = 4,  // the vendor charts
  REMOTE_VIEW_CHART_QOR = 5,  // the maker's own charts
  REMOTE_VIEW_RADAR = 6,
  REMOTE_VIEW_FLASHER = 7,
  REMOTE_VIEW_COUNT = 8,
};

enum VISUAL_CONFIRMATION_TYPE : U32 {
  VISUAL_CONF_NONE = 0,
  VISUAL_CONF_MENU = 1,
  VISUAL_CONF_MESSAGEBOX = 2,
};

using REMOTE_ACTION_FUNCTION = void (*)();

// One action a button can be given. Rows with a function run it; the others
// step the setting `fcid` through its single-centred menu (fcid 0: the
// action is not available).
struct REMOTE_KEY_ACTION {
  BOOLEAN bAction;
  REMOTE_ACTION_FUNCTION pfn;
  FOURCHARID fcid;
  VISUAL_CONFIRMATION_TYPE eConf;
  MENU_TITLE pString;              // label and confirmation title
  MENU_TITLE pLocationMenuString;  // the tab where the setting lives, or none
  U32 u32AddMenuIndex;             // 0: the setting's own menu exists; else the kind registered here
};

// One check box of the set-up menus.
struct REMOTE_MENU_MAP {
  U32 u32MenuPosition;  // the setting value the box selects
  FOURCHARID fcid;      // the setting
  BOOLEAN bIsSelected;
};

inline constexpr U32 REMOTE_MENU_MAP_ROWS = 103;
inline constexpr U32 REMOTE_VIEW_KEY_WORDS = 14;
// The value text of the confirmation box holds the whole value text of a
// menu line (MENU_VALUE_STRING_SIZE), which the menu task copies in whole.
inline constexpr U32 CONF_STATEMENT_BYTES = 80;

// The confirmation box.
struct CONF_MSG_BOX {
  MENU_TITLE pTitle;
  char cStatement[CONF_STATEMENT_BYTES];
  const ICON* pTitleIcon;
};

// ---- Task (link, buttons, data page, sync) ----
void T_BTREMOTE_vMain();
// The start-up steps before the loop ('TBTR' refused: fatal).
void T_BTREMOTE_vStart();
// Waits for one event and serves it.
void T_BTREMOTE_vServeOneEvent();
// One message of the mailbox, then released.
void T_BTREMOTE_vHandleMessage(GENERIC_MESSAGE* pMessage);
// One signalled timer semaphore (265 to 268).
void T_BTREMOTE_vHandleTimer(SEMA nSema);
void T_BTREMOTE_vStartTimer(SEMA nSema);
void T_BTREMOTE_vCancelTimer(SEMA nSema);
void T_BTREMOTE_vHandleBtOpMode(S32 eBtOpMode);
void T_BTREMOTE_vSyncNewRemote();
void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// Direct actions of the action tables.
void T_BTREMOTE_vPowerOff();
void T_BTREMOTE_vMOB();
void T_BTREMOTE_vChartZoom();
void T_BTREMOTE_vWaypoint();
void T_BTREMOTE_vMapWeaver_Live();
// Posts a message of message memory to the task's mailbox (the NMEA task's
// posts); a refused post releases it.
void T_BTREMOTE_vPost(MsgHeader* pMessage);

// ---- Assignments and set-up menus ----
BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context);
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context);
void T_BTREMOTE_vSetSelected(FOURCHARID fcid, U32 u32Value);
void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults);
void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartQuorvellinMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartVendorMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable);

// ---- Key actions and confirmation ----
REMOTE_KEY_VIEW T_BTREMOTE_eActiveView();
void T_BTREMOTE_vKeyMark(U32 u32Option);
void T_BTREMOTE_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Option);
void T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_STATE eKeyState);
void T_BTREMOTE_vAddUnhandledMenu(const REMOTE_KEY_ACTION* pAction, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_BTREMOTE_vClearVisualConfirmation();

// The value text of the confirmation box for a menu's answer: for the colour
// menus the palette name of the selection index, else the menu's own text
// (also when the index lies beyond the palette names).
void T_BTREMOTE_vPaletteStatement(MENU_TITLE pTitle, U32 u32Selection, char* pcStatement);
