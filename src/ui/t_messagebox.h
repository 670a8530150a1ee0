// The message-box task (MESSAGEBOXTASK 64, entry T_MESSAGEBOX_vMain, mailbox
// M_MESSAGEBOX published as "TMBX").
//
// Any task puts a box on the screen with one call: a confirmation with two
// choices and a function for each, a warning, a plain note that closes by
// itself, a notification banner, or a confirmation confined to one pane. The
// calls only queue the box; the task owns two overlay layers on which the
// first queued box of each list is drawn (MESSAGEBOX_LAYER 308 for the
// confirmation and notification lists, SWEEP_NOTE_LAYER 274 for the pane
// list), takes the keys while a box that asks something is shown, and runs
// the chosen function. Boxes of a list are shown one at a time in the order
// they were queued. Type 8 drives the three steps of a base-map update.
//
// Threads and lock: the three lists, the key flags and the base-map texts are
// guarded by RES_MESSAGEBOX_CONF (recursive). Queueing and removal run in the
// calling tasks, drawing in the view task, keys in the message-box task. The
// chosen function of a key runs in the message-box task AFTER the box has
// been taken off its list and the mutex released, so that an action may
// queue or remove boxes, or wait for another task that does, without
// deadlock. Lock order: RES_MESSAGEBOX_CONF is never held while an action
// runs; while it is held the module takes only the database's and the
// keyboard client's own short locks.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/types.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

enum MESSAGE_BOX_TYPE : U32 {
  MESSAGE_BOX_TYPE_BASIC = 0,
  MESSAGE_BOX_TYPE_CONF = 1,
  MESSAGE_BOX_TYPE_CONF_CUSTOM = 2,
  MESSAGE_BOX_TYPE_WARN = 3,
  MESSAGE_BOX_TYPE_WARN_SPECIAL = 4,
  MESSAGE_BOX_TYPE_CANCEL_ONLY = 5,
  MESSAGE_BOX_TYPE_BT_MSG_POPUP = 6,
  MESSAGE_BOX_TYPE_BT_SCAN = 7,
  MESSAGE_BOX_TYPE_UPDATE_BASE_MAP = 8,
  MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE = 9,
  MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED = 10,
  MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE = 11,
};

using MESSAGEBOX_ACTION = void (*)();

inline constexpr int MESSAGEBOX_LAYOUT_LINES = 10;
inline constexpr int MESSAGEBOX_MAX_INPUT_LINES = 5;
inline constexpr U32 MESSAGEBOX_MAX_INPUT_LINE_BYTES = 511;

// A confirmation box. Statement copies are owned; titles, choices and icons
// are referenced (phrase texts and constant data).
typedef struct MESSAGEBOX_CONF_TAG {
  MESSAGEBOX_CONF_TAG* pNext;
  char* pStatement;
  int nLines;
  LINEOFTEXT lines[MESSAGEBOX_LAYOUT_LINES];  // carried, not filled here
  MESSAGEBOX_ACTION pYes;                     // right choice
  MESSAGEBOX_ACTION pNo;                      // left choice
  const char* pTitle;
  const char* pLeftChoice;
  const char* pRightChoice;
  U32 u32Timer;        // seconds until the box closes by itself, 0 never
  U32 u32TimerExpire;  // millisecond time of the close, 0 until first drawn
  JUSTIFICATION TextJustification;
  MESSAGE_BOX_TYPE eType;
  const ICON* pIcon;
  U32 u32NumberOfInputLines;
  char* apMultiLineStatement[MESSAGEBOX_MAX_INPUT_LINES];
} MESSAGEBOX_CONF_NODE;

typedef struct MESSAGEBOX_INFO_TAG {
  MESSAGEBOX_INFO_TAG* pNext;
  char* pStatement;
  INFO_ICON_TYPE eIcon;
  U32 u32Timer;
  U32 u32TimerExpire;
} MESSAGEBOX_INFO_NODE;

typedef struct MESSAGEBOX_LOCAL_CONF_TAG {
  MESSAGEBOX_LOCAL_CONF_TAG* pNext;
  char* pStatement;  // may be NULL
  int nLines;
  LINEOFTEXT lines[MESSAGEBOX_LAYOUT_LINES];
  MESSAGEBOX_ACTION pYes;
  MESSAGEBOX_ACTION pNo;
  const char* pTitle;
  const char* pLeftChoice;
  const char* pRightChoice;
  U32 u32Timer;
  U32 u32TimerExpire;
  JUSTIFICATION TextJustification;
  JUSTIFICATION BoxJustification;
  MESSAGE_BOX_TYPE eType;
  U32 u32SplitSizeFcid;  // item holding the view's split percentage, 0 whole screen
  SPLIT_WINDOW_TYPE eViewSplit;
  const ICON* pStatementIcon;
  const ICON* pLeftIcon;
  const ICON* pRightIcon;
} MESSAGEBOX_LOCAL_CONF_NODE;

// Key sets of the task.
inline constexpr U32 MESSAGEBOX_FULL_KEYS = 0x1FF6F;
inline constexpr U32 MESSAGEBOX_CURSOR_KEY = 0x10;
inline constexpr U32 MESSAGEBOX_RELEASE_KEYS = 0x1FFFE;

// ---- The task ----
void T_MESSAGEBOX_vMain();
// CMD_ID_RUN_SYSTEM: publishes "TMBX" and registers the two layers.
void T_MESSAGEBOX_vInit();
// One message of the mailbox (the caller releases it).
void T_MESSAGEBOX_vHandleMessage(MSGHEADER* pMsg);
void T_MESSAGEBOX_vHandleKeys(const MSG_KEY_CHANGE* pMsg);
// Tests: asks the loop to end at its next turn.
void T_MESSAGEBOX_vRequestStop();

// ---- Layers (view task's thread) ----
void T_MESSAGEBOX_vDrawMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_MESSAGEBOX_vDrawLocalMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// ---- Queueing (any task) ----
void T_MESSAGEBOX_vAddMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                 const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                 MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType);
void T_MESSAGEBOX_vAddMessageBoxWithIcon(const char* pTitle, char** pStatement, const char* pLeftChoice,
                                         const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                         MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, const ICON* pIcon,
                                         U32 u32NumberOfInputLines, MESSAGE_BOX_TYPE eType);
void T_MESSAGEBOX_vAddInfo(const char* pStatement, U32 u32Timer, INFO_ICON_TYPE eIcon);
void T_MESSAGEBOX_vAddLocalConfMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                          const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                          MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType,
                                          U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon, U32 u32Position);

// ---- Set-up helpers ----
void T_MESSAGEBOX_vSetupConfMessageWithTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupConfMessageWithCustomTitle(const char* pTitle, const char* stmt, MESSAGEBOX_ACTION pNo,
                                                   MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupConfMessageWithTitleSwapped(const char* stmt, MESSAGEBOX_ACTION pYes, MESSAGEBOX_ACTION pNo,
                                                    BOOLEAN bRightChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupConfMessageNoTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                           BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupFlipConfMessageNoTitle(const char* stmt, MESSAGEBOX_ACTION pYes, MESSAGEBOX_ACTION pNo,
                                               U32 u32Timer);
void T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel(const char* stmt, MESSAGEBOX_ACTION pCancel, U32 u32Timer);
void T_MESSAGEBOX_vSetupWarnMessageWithTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(const char* pTitle, const char* stmt,
                                                               MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
void T_MESSAGEBOX_vSetupBasicMessage(const char* stmt, U32 u32Timer);
void T_MESSAGEBOX_vSetupInfoMessage(const char* stmt, U32 u32Timer);
void T_MESSAGEBOX_vSetupInfoMessageWithIcon(const char* stmt, INFO_ICON_TYPE eIcon, U32 u32Timer);
void T_MESSAGEBOX_vSetupLocalBasicMessage(const char* stmt, U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit,
                                          U32 u32Position);
void T_MESSAGEBOX_vSetupLocalConfMessageWithTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                  BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                  SPLIT_WINDOW_TYPE eSplit);
void T_MESSAGEBOX_vSetupLocalConfMessageNoTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                SPLIT_WINDOW_TYPE eSplit);
void T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(
    const char* pTitle, const char* stmt, const ICON* pStatementIcon, const char* pLeftLabel, const ICON* pLeftIcon,
    MESSAGEBOX_ACTION pNo, const char* pRightLabel, const ICON* pRightIcon, MESSAGEBOX_ACTION pYes,
    BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, U32 u32Position);
void T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage(const char* pTitle, char** lines, U32 n,
                                                          const char* pLeftText, const char* pRightText,
                                                          MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                          const ICON* pIcon, U32 u32Timer, BOOLEAN bTextCentered,
                                                          BOOLEAN bBoxCentered);
void T_MESSAGEBOX_vSetupUpdateBaseMapDialog(U32 u32CurrentVersion, U32 u32NewVersion, U32 u32MinorVersion);

// ---- Removal ----
void T_MESSAGEBOX_vRemoveAllMatching(const char* pStatement);
void T_MESSAGEBOX_vRemoveAllMatchingInfo(const char* pStatement);
void T_MESSAGEBOX_vRemoveBaseMapUpdate();
void T_MESSAGEBOX_vRemoveAllMatchingIcon(const ICON* pIcon);
void T_MESSAGEBOX_vResetConfState();
void T_MESSAGEBOX_vResetLocalConfState();

// ---- Reads for tests and other tasks (each under the mutex) ----
// Number of boxes queued in each list.
U32 T_MESSAGEBOX_u32CountConf();
U32 T_MESSAGEBOX_u32CountInfo();
U32 T_MESSAGEBOX_u32CountLocal();
// A copy of the head box's statement bytes (empty when none), at most
// u32Room - 2 bytes and two zero bytes.
void T_MESSAGEBOX_vCopyHeadStatement(char* pOut, U32 u32Room);
// The base-map text last built (empty before the first).
void T_MESSAGEBOX_vCopyBaseMapText(char* pOut, U32 u32Room);
BOOLEAN T_MESSAGEBOX_bKeysRegistered();
BOOLEAN T_MESSAGEBOX_bLocalKeysRegistered();
// Tests: frees every box and clears the flags.
void T_MESSAGEBOX_vResetForTests();
