// The wireless remote's task state, shared by its files. Written by the
// remote task only; the fields the view task's draw functions read are
// atomic. The confirmation box and its texts are guarded by RES_BT_REMOTE.
#pragma once

#include <atomic>

#include "accessory/t_btremote.h"
#include "board/h_keyboard.h"
#include "runtime/l_timer.h"

namespace btremote {

struct TASK_STATE {
  // Link.
  S32 s_eBtOpMode = BT_OP_MODE_NOT_PRESENT;
  BOOLEAN s_bRemoteConnected = FALSE;
  // Milliseconds of the monotonic clock at the last message; 0 = none.
  U32 s_u32LastBluetoothRemoteHB = 0;
  std::atomic<U32> s_u32BatteryStatus{0};
  U32 s_eLastMsgType = BLUETOOTH_TYPE_NONE;
  U8 s_u8LastValue = 0;
  U8 s_u8LastMessageChecksum = 0;
  // Buttons.
  S32 s_eKey = REMOTE_KEY_NONE;
  S32 s_eLastKey = REMOTE_KEY_NONE;
  U32 s_u32KeyPressTimestamp = 0;
  BOOLEAN s_bLastKeyPressAndHold = FALSE;
  BOOLEAN s_bDoubleKeyPress = FALSE;
  // Data page and dialogs.
  std::atomic<BOOLEAN> s_bDataBarDisplayOn{FALSE};
  std::atomic<U32> s_u32DataBarPage{1};
  std::atomic<BOOLEAN> s_bDataFlashOn{FALSE};
  std::atomic<BOOLEAN> s_bSyncMessage{FALSE};
  std::atomic<BOOLEAN> s_bSyncComplete{FALSE};
  BOOLEAN s_bDongleConnectedMenuSetup = FALSE;
  // Unit state the actions depend on.
  BOOLEAN s_bInIceMode = FALSE;
  std::atomic<LAYER_ID> s_eCurrentView{NO_VIEW_PRIORITY};
  U32 s_u32Current2DTransducer = 0;
  BOOLEAN s_bChirpOn = FALSE;
  BOOLEAN s_bDirarovaCardEnabled = FALSE;
  U32 s_u32Deployed = 0;
  U32 s_u32ChartSource = 0;
  U32 s_u32ChartCard[4] = {0, 0, 0, 0};  // 'CSD0', 'CSD1', 'CSL0', 'CSL1'
  U32 s_u32InternetEnabled = 0;           // 'IPNE'
  U32 s_u32UnitFeatures = 0;              // 'SIUF'
  // Timers: null while not running.
  TIMER_INFO* s_pAckTimer = nullptr;
  TIMER_INFO* s_pHbTimer = nullptr;
  TIMER_INFO* s_pConfTimer = nullptr;
  TIMER_INFO* s_pButtonTimer = nullptr;
  // Confirmation.
  MENU_TITLE s_pMenuString = nullptr;
  BOOLEAN s_bMenuActive = FALSE;
  MENU_TITLE s_pMessageBoxString = nullptr;  // RES_BT_REMOTE
  CONF_MSG_BOX* s_pMessageBox = nullptr;     // RES_BT_REMOTE
  U32 s_u32MSSCurrentState = 0;              // RES_BT_REMOTE
  char s_cMSSStateString[102] = {};          // RES_BT_REMOTE
  // Assignments: one row per REMOTE_KEY_VIEW.
  U32 s_u32ViewKeyDefs[REMOTE_VIEW_COUNT][REMOTE_VIEW_KEY_WORDS] = {};
  // The label each check box was registered with (null: not offered), so
  // that a rebuild removes exactly what it added.
  MENU_TITLE apRegisteredLabel[REMOTE_MENU_MAP_ROWS] = {};
};

TASK_STATE& state();
// Back to the start values, the check-box marks and the action tables'
// variable rows included (tests and the fuzz target).
void reset_state();

// The check-box map.
extern REMOTE_MENU_MAP s_RemoteMenuMap[REMOTE_MENU_MAP_ROWS];

// One assignable setting: its check-box rows and its action table.
struct SETTING_ROWS {
  FOURCHARID fcid;
  U32 u32FirstRow;
  U32 u32Count;
  REMOTE_KEY_ACTION* pTable;
  U32 u32Default;
};
// The setting's rows, or null when the item is not an assignable setting.
const SETTING_ROWS* setting_rows(FOURCHARID fcid);

// The action tables.
extern REMOTE_KEY_ACTION s_KeyActionSonar2D_PlusMinus[5];
extern REMOTE_KEY_ACTION s_KeyActionSonar2D_Menu[7];
extern REMOTE_KEY_ACTION s_KeyActionChartQor_PlusMinus[5];
extern REMOTE_KEY_ACTION s_KeyActionChartQor_Menu[5];
extern REMOTE_KEY_ACTION s_KeyActionChartNav_PlusMinus[3];
extern REMOTE_KEY_ACTION s_KeyActionChartNav_Menu[7];
extern REMOTE_KEY_ACTION s_KeyAction_MarkHold[3];
extern REMOTE_KEY_ACTION s_KeyActionICE_Flasher_PlusMinus[5];
extern REMOTE_KEY_ACTION s_KeyActionICE_Flasher_Menu[7];
extern REMOTE_KEY_ACTION s_KeyActionICE_Sonar2D_PlusMinus[5];
extern REMOTE_KEY_ACTION s_KeyActionICE_Sonar2D_Menu[10];
extern REMOTE_KEY_ACTION s_KeyActionICE_Mark[2];
extern REMOTE_KEY_ACTION s_KeyActionICE_MarkHold[3];
// Resets the rows that the ice-mode and CHIRP conditions rewrite.
void reset_action_tables();

// Shared helpers.
void write_u32(FOURCHARID fcid, U32 u32Value, U32 u32Priority);
U32 fetch_u32(FOURCHARID fcid, U32 u32Default);
void send_command(U32 eType, U8 u8Value);
void hide_data_page();
void claim_keys();
void release_keys();
void post_key(MBOX mbox, U32 u32Key, KEY_STATE eState, CURSOR_POSITION eCursor);
void post_key_pair(MBOX mbox, U32 u32Key, CURSOR_POSITION eCursor);
void register_remote_menus();
// The row offset of a view row in the assignment settings (1 to 9), or -1.
S32 view_row_of_digit(U32 u32Digit);

}  // namespace btremote
