// The PC link (PCCTASK 22, entry T_PCC_vMain, mailbox M_PCCOM 21 published
// in "TPCC"): a desktop program drives the unit over serial channel 2, which
// the task claims on a '#' at the start of a line. While it is connected the
// unit is in STATE_PC_CONNECT (8), shows the full-screen "PC Connect" view
// and the keys (all but POWER) only click.
//
// Frames: '#', one command letter, the argument when the command takes one,
// then CR or LF. Acknowledgements are "#ACK" / "#NAK" followed by LF CR;
// data replies are '#', the data, CR LF.
//
// Threads: the task runs the receive machine and every handler; the draw
// function runs in the view task and reads the mode's atomics.
#pragma once

#include <atomic>
#include <string>

#include <cstdio>

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// A command handler: the argument text (null for a command without one).
// FALSE ends the connection (only Q and the refused G).
using PC_FUNCTION = BOOLEAN(char* pArgument);

struct PCC_COMMAND {
  PC_FUNCTION* pFunction;
  U8 u8FunctionCode;
  BOOLEAN bHasData;
};
inline constexpr int PCC_COMMAND_COUNT = 23;
extern const PCC_COMMAND s_tLookupCommand[PCC_COMMAND_COUNT];

enum RX_STATE : U8 {
  RX_WAIT_PREFIX = 1,
  RX_WAIT_COMMAND = 2,
  RX_WAIT_DATA = 3,
  RX_WAIT_CR = 4,
};

enum PCC_UPDATE : U8 {
  PCC_UPDATE_NONE = 1,
  PCC_UPDATE_DOWNLOAD = 2,
  PCC_UPDATE_REFLASH = 3,
};

// The argument buffer: 511 characters and the terminating zero.
inline constexpr U32 PCC_ARGUMENT_BYTES = 512;
// Every key but POWER.
inline constexpr U32 PCC_KEY_MASK = 0x1FFFE;

// ---- The receive machine (pure: bytes in, actions out) ----
struct PCC_RX {
  RX_STATE eState;
  int nCommand;                         // index of the pending command
  char acArgument[PCC_ARGUMENT_BYTES];  // always zero-terminated
  U32 u32Position;
};
enum PCC_RX_ACTION : U8 {
  PCC_RX_NOTHING = 0,
  PCC_RX_NAK = 1,       // a letter not in the table: the NAK goes out now
  PCC_RX_CALL = 2,      // run nCommand without an argument
  PCC_RX_CALL_ARG = 3,  // run nCommand with acArgument
};
void T_PCC_vRxInit(PCC_RX* pRx);
// One byte through the machine; on a call, pRx->nCommand names the row.
PCC_RX_ACTION T_PCC_eRxByte(PCC_RX* pRx, U8 u8Byte);

// ---- The task ----
void T_PCC_vMain();
// Task start (steps 1 to 4) and one wake-up of the main loop; the task is
// these two, for tests that drive it without a thread.
void T_PCC_vStart();
void T_PCC_vHandle(SEMA fired);
// The wait list (its third slot holds SEMA_QUEUE_RX2 while connected).
const SEMA* T_PCC_pWaitList();

// Enters PC-connect mode.
void T_PCC_vSetPCConnectMode();
// Runs the receive machine over queue 6 until it is empty, then the exit rule.
void T_PCC_vHandleRX();
// The exit rule; TRUE when the mode was left.
BOOLEAN T_PCC_bExitPCConnectMode();
// Draw function of the layer PC_CONNECT_VIEW (view task).
void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// Every task but the keyboard's told to reset its positions; "SDBV" set.
void T_PCC_vRestoreFactoryDefaults();

// ---- Reply primitives (into channel 2's transmit queue) ----
void T_PCC_vSendAck();
void T_PCC_vSendNak();
void T_PCC_vSendResponse(const char* pcBytes, U32 u32Count);
void T_PCC_vSendBytes(const char* pcBytes, U32 u32Count);
// Channel 2's baud rate through the serial-port task (skipped when "TURT"
// is not there).
void T_PCC_vShiftBaudrate(U32 u32Baud);

// ---- The handlers of the table ----
BOOLEAN T_PCC_bSendAccessories(char* pArgument);
BOOLEAN T_PCC_bStartReFlash(char* pArgument);
BOOLEAN T_PCC_bFetchNavNVRAMVer(char* pArgument);
BOOLEAN T_PCC_bReadFeatures(char* pArgument);
BOOLEAN T_PCC_bGetGPSData(char* pArgument);
BOOLEAN T_PCC_bGetNavDataSpace(char* pArgument);
BOOLEAN T_PCC_bSendModel(char* pArgument);
BOOLEAN T_PCC_bPersonalize(char* pArgument);
BOOLEAN T_PCC_bQuit(char* pArgument);
BOOLEAN T_PCC_bSendSItems(char* pArgument);
BOOLEAN T_PCC_bSendSerialNum(char* pArgument);
BOOLEAN T_PCC_bSendTest(char* pArgument);
BOOLEAN T_PCC_bSendVersion(char* pArgument);
BOOLEAN T_PCC_bWipeFlash(char* pArgument);
BOOLEAN T_PCC_bSetFastBaudRate(char* pArgument);
BOOLEAN T_PCC_bFetchNavVersions(char* pArgument);
BOOLEAN T_PCC_bWriteFeatures(char* pArgument);
BOOLEAN T_PCC_bSendGPSData(char* pArgument);
BOOLEAN T_PCC_bSetNormalBaudRate(char* pArgument);
BOOLEAN T_PCC_bWriteSettings(char* pArgument);
BOOLEAN T_PCC_bGetExGPSData(char* pArgument);
BOOLEAN T_PCC_bSendExGPSData(char* pArgument);

// The block function of the update's transfer (parameter: the open FILE*).
void T_PCC_vSaveXmodemBlock(U32 u32Count, U8* pBlock, void* pParam);
// The trimming of the received file at the transfer's end: the run of the
// XMODEM filler (0x1A) or of 0xFF at the end of its last 1024 bytes goes.
// A file shorter than 1024 bytes is trimmed from what it holds.
void T_PCC_vTrimUpdateFile(FILE* pFile);

// ---- Write groups (pure) ----
struct PCC_GROUP {
  FOURCHARID id;
  U32 u32Value;
};
// Reads the group at *ppc ("IIII0xHHHHHHHH"); FALSE when fewer than 14
// characters are left (the group is refused). On success *ppc moves past
// it and one comma.
BOOLEAN T_PCC_bReadGroup(const char** ppc, PCC_GROUP* pGroup);
// The 14-character item text of an id and value.
void T_PCC_vItemText(FOURCHARID id, U32 u32Value, char (&acText)[15]);

// ---- State (tests, the screen) ----
PCC_UPDATE T_PCC_eUpdateState();
U32 T_PCC_u32NewVersion();
BOOLEAN T_PCC_bShowWarningWindow();
BOOLEAN T_PCC_bConnected();
// The update text the screen composed last (empty before an update).
std::string T_PCC_sMessage();
// Tests: every static back to its program-start value.
void T_PCC_vResetForTests();
// Tests: the update state set as a download would set it.
void T_PCC_vSetUpdateStateForTests(PCC_UPDATE eState, U32 u32Version);
// Tests: what an accepted update does at its end, in place of the end of the
// process (lm_exit with status 30): called with that status, after which
// T_PCC_bStartReFlash returns TRUE; null restores the end.
void T_PCC_vSetUpdateEndForTests(void (*pfnEnd)(int s32Status));

// The handlers' writes of the mode's state.
void T_PCC_vSetWarning(BOOLEAN bOn);
void T_PCC_vSetUpdateState(PCC_UPDATE eState, U32 u32Version);
// Drawings of the screen that announces the new software being written.
const std::atomic<U32>& T_PCC_ReflashScreenDraws();
