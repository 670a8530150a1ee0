// The store demo of the keyboard task. In the point-of-sale state ("CCST"
// 6) the unit resets every task, then walks through views, photos and
// explanatory balloons by a script ("POSDemo.txt" on card 0, else the
// built-in script of the language) or, without a script, by a fixed
// four-step view sequence. A customer's key hands the unit over; three
// minutes without keys start the demo again.
//
// The script is plain text, one command a line (CR, LF or both); each expiry
// of the demo timer runs one line. A script taken from a card is checked
// before use: one that does not fit message memory (or is above
// POS_SCRIPT_MAX_BYTES) or holds no command line is replaced by the built-in
// script. Every search (SELECTCHAPTER, MOREINFO, the balloon's text) ends
// after one pass over the script, the chapter stack refuses a sixth entry,
// and every name, text and number is bounded.
//
// Threads: everything runs in the keyboard task, under RES_POS_TUTORIAL; the
// demo layer (T_KEYBOARD_vDrawPOSMessage) runs in the view task and takes the
// same mutex.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// ---- Script vocabulary ----
enum SCRIPT_LINE : U32 {
  BLANK_LINE = 1,
  COMMENT_LINE = 2,
  VALID_LINE = 3,
};

enum POS_COMMAND : U32 {
  BAD_COMMAND = 1,
  CHAPTER = 2,
  END_CHAPTER = 3,
  CHANGE_VIEW = 4,
  CHANGE_KEY = 5,
  WAIT = 6,
  BALLOON = 7,
  END_BALLOON = 8,
  NO_BALLOON = 9,
  MORE_INFO = 10,
  END_MORE_INFO = 11,
  SET_DB_ITEM = 12,
  SHOALCRAFTON = 13,
  SHOALCRAFTOFF = 14,
  PHOTO = 15,
  SPLASH = 16,
  EXIT_MESSAGE_BOX = 17,
  SELECT_CHAPTER = 18,
  SUB_CHAPTER = 19,
};

enum ERROR_CODE : U32 {
  NO_ERROR = 0,
  ERR_NO_VIEW = 1,
  ERR_BAD_VIEW = 2,
  ERR_NO_CHAPTER = 3,
  ERR_NO_KEY = 4,
  ERR_BAD_KEY = 5,
  ERR_NO_WAIT = 6,
  ERR_NO_BALLOON = 7,
  ERR_BALLOON_PARAMETERS = 8,
  ERR_NO_FCID = 9,
  ERR_NO_FCID_DATA = 10,
  ERR_POINTER_IN_BALLOON = 11,
  ERR_BAD_ANNOTATION = 12,
  ERR_NO_NAME = 13,
  ERR_NO_PHOTO = 14,
  MAX_ERROR_CODES = 15,
};

inline constexpr U32 POS_LINE_CHARS = 100;  // a line holds at most 99 characters
inline constexpr U32 POS_CHAPTER_NAME_CHARS = 30;
inline constexpr U32 POS_CHAPTER_STACK = 5;
inline constexpr U32 POS_BALLOON_TITLE_CHARS = 40;
inline constexpr U32 POS_BALLOON_TEXT_CHARS = 500;
// The largest card script taken (a larger one plays the built-in script).
inline constexpr U32 POS_SCRIPT_MAX_BYTES = 65536;
// Bounds of a balloon, so that it stays within reach of the screen.
inline constexpr S32 POS_BALLOON_MAX_COORD = 2000;
inline constexpr U32 POS_BALLOON_MAX_WIDTH = 800;
inline constexpr U32 POS_BALLOON_MAX_LINES = 13;
// The longest WAIT: one hour.
inline constexpr U32 POS_WAIT_MAX_TENTHS = 36000;
// Delays of the demo.
inline constexpr TICKS POS_CUSTOMER_PAUSE_MS = 180000;
inline constexpr TICKS POS_STEP_MS = 100;
inline constexpr TICKS POS_SET_STEP_MS = 300;
inline constexpr TICKS POS_PREAMBLE_STEP_MS = 10000;
inline constexpr U32 POS_PREAMBLE_AT_START = 6;
inline constexpr U32 POS_PREAMBLE_AFTER_RESTART = 7;

struct CHAPTER_ITEM {
  char chapterName[POS_CHAPTER_NAME_CHARS];
  U32 chapterStart;
  U32 chapterResume;
};

struct D_BALLOON {
  char title[POS_BALLOON_TITLE_CHARS];
  U32 widthPixels;
  U8 heightLines;
  POINT llAnchor;
  POINT pointerAnchor;  // parsed; nothing draws it
  char text[POS_BALLOON_TEXT_CHARS];
  BOOLEAN bActive;
  BOOLEAN bMoreInfo;
};

// One step of the fixed sequence.
struct POS_SCRIPT_ITEM {
  LAYER_ID changeView;  // NO_VIEW_PRIORITY: no change
  FOURCHARID changeDatabaseItem;
  U32 changeDatabaseItemTo;
  U32 issueKeyStroke;
  KEY_STATE changeKeyState;
  CURSOR_POSITION changeCursorPosition;
  U32 repeatCount;
  FOURCHARID sendKeyTo;
  const ARRAY_OF_STRING_PTRS* pMessageString;
  POINT anchor;
  U32 boxWidth;
  TICKS delayToNextState;
};
inline constexpr U32 POS_FIXED_STEPS = 4;
const POS_SCRIPT_ITEM* T_KEYBOARD_psFixedSequence();

// ---- The demo control (keyboard task) ----
void T_POS_vHandleRunSystem();
// A change notice for 'CCST', 'SDBV', 'CSD0' or 'CSD1'; FALSE for others.
BOOLEAN T_POS_bHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// SEMA_TIMER_POS.
void T_POS_vHandleTimer();
// A key message of the tutorial's own keys; FALSE when the tutorial does not hold them.
BOOLEAN T_POS_bHandleKey(const MSG_KEY_CHANGE* pMsg);
void T_KEYBOARD_vRestartTutorial();
void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// ---- The script ----
void T_KEYBOARD_vProcessPOSScript();
// Reads from `gotoOffset` (POS_CURRENT_OFFSET: the current position); the
// line's start position goes to *pu32LineOffset.
inline constexpr U32 POS_CURRENT_OFFSET = 0xFFFFFFFFu;
SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* pu32LineOffset, U32 gotoOffset);
POS_COMMAND T_KEYBOARD_eGetCommand(const char* scriptLine);
char* T_KEYBOARD_psTrim(char* psIn);
void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine);
// The balloon drawn at its anchor (the demo layer's part).
void T_KEYBOARD_vDrawBalloon(BITMAP* pBitmap);
// The message of an error code ("" for NO_ERROR and codes out of range).
const char* T_KEYBOARD_pcScriptErrorText(ERROR_CODE eError);

// ---- Read by tests ----
struct POS_STATE {
  BOOLEAN bPOSMode;
  BOOLEAN bTutorialStarted;
  BOOLEAN bInTutorial;
  BOOLEAN bUseDefaultPOS;
  BOOLEAN bPOSKeyPressDetected;
  BOOLEAN bUsingExtScript;
  U32 u32POSScriptIndex;
  ERROR_CODE eScriptError;
  U32 u32CurOffset;
  S32 s8StackTop;
  S32 s8ActiveChapter;
  U32 u32PreambleCount;
  TICKS lastDelayMs;  // the delay the demo timer was last started with
  BOOLEAN bLayerRegistered;
  POINT exitBoxAnchor;
  BOOLEAN bShowImage;
  U32 u32ScriptSize;
};
POS_STATE T_POS_sState();
const D_BALLOON* T_POS_psBalloon();
const CHAPTER_ITEM* T_POS_psChapter(U32 u32Index);
// The built-in script of a language (null when the language has none).
const char* T_POS_pcInternalScript(U32 u32Language, U32* pu32Size);
// Tests: a script to play (copied), as if a tutorial had started with it.
void T_POS_vSetScriptForTests(const char* pData, U32 u32Size);
void T_POS_vResetForTests();
