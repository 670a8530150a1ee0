/*
 * Runs the unit's side of a serial link to a PC. Bytes from the receive queue pass through a state
 * machine that picks a row of the command table, and the row's handler answers through the
 * transmit queue. The receive queue's semaphore joins the task's wait list on connection and
 * leaves it on exit. T_PCC_vStart must run before the first T_PCC_vHandle, since it readies the
 * machine, the mailbox and the channel. A FALSE from a handler without an argument leads to the
 * exit rule, which restores the saved system state. The view task draws from atomics; only the
 * composed message needs a mutex.
 */
#include "card/t_pcc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/h_backlight.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "nmea/t_uart.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_clock.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_keyboard.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"

// The receive machine looks a letter up here and keeps the row's index. The first match wins, so
// each letter must stay unique; case matters, 'G' and 'g' being different commands. bHasData
// decides whether the handler gets text or null.
const PCC_COMMAND s_tLookupCommand[PCC_COMMAND_COUNT] = {
    {T_PCC_bSendAccessories, 'A', FALSE},
    {T_PCC_bStartReFlash, 'B', FALSE},
    {T_PCC_bFetchNavNVRAMVer, 'C', FALSE},
    {T_PCC_bReadFeatures, 'F', FALSE},
    {T_PCC_bGetGPSData, 'G', FALSE},
    {T_PCC_bGetNavDataSpace, 'I', FALSE},
    {T_PCC_bSendModel, 'M', FALSE},
    {T_PCC_bPersonalize, 'P', TRUE},
    {T_PCC_bQuit, 'Q', FALSE},
    {T_PCC_bSendSItems, 'R', TRUE},
    {T_PCC_bSendSerialNum, 'S', FALSE},
    {T_PCC_bSendTest, 'T', FALSE},
    {T_PCC_bSendVersion, 'V', FALSE},
    {T_PCC_bWipeFlash, 'W', TRUE},
    {T_PCC_bSetFastBaudRate, 'b', FALSE},
    {T_PCC_bFetchNavVersions, 'c', FALSE},
    {T_PCC_bStartReFlash, 'd', FALSE},
    {T_PCC_bWriteFeatures, 'f', TRUE},
    {T_PCC_bSendGPSData, 'g', TRUE},
    {T_PCC_bSetNormalBaudRate, 'n', FALSE},
    {T_PCC_bWriteSettings, 's', TRUE},
    {T_PCC_bGetExGPSData, 'E', FALSE},
    {T_PCC_bSendExGPSData, 'e', TRUE},
};

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_pcc";
constexpr const char* kMain = "T_PCC_vMain";
constexpr U8 kCR = 0x0D;
constexpr U8 kLF = 0x0A;
constexpr U32 kMessageBytes = 600;
// The channel is claimed and released by this number, but the bytes move through the queues named
// for UART2, so the two must change together.
constexpr U8 kChannel = 2;

// The task's own state (PC-connect task only).
SEMA s_aWaitList[4] = {SEMA_MBOX_PCC, SEMA_PC_CONNECT, 0, 0};
// Kept between wake-ups, so a frame that arrives in pieces resumes where its last byte left it.
PCC_RX s_rx{};
BOOLEAN s_bConnection = TRUE;
// The system state to go back to, read from CCST on entry only while s_bFirstOn is TRUE.
U32 s_u32PreviousSystemState = 0;
BOOLEAN s_bFirstOn = TRUE;

// Read by the view task.
std::atomic<bool> s_bShowWarningWindow{false};
std::atomic<bool> s_bConnected{false};
std::atomic<U8> s_eUpdateState{PCC_UPDATE_NONE};
std::atomic<U32> s_u32NewVersion{0};
// The download handler watches this count before it shuts the tasks down.
std::atomic<U32> s_u32ReflashDraws{0};
// The backlight steps (view task only).
S32 s_s32WarningStep = 0;
S32 s_s32UpdateStep = 3;
// Guards s_cMessage (view task composes, tests read).
std::mutex s_messageMutex;
char s_cMessage[kMessageBytes] = {};

// A language number past the end wraps into the table, and a language without a text of its own
// falls back to entry 0.
const char* phrase(const ARRAY_OF_STRING_PTRS& table) {
  const char* text = table[nCurrentLanguage() % LANGUAGE_COUNT];
  return text != nullptr ? text : table[0];
}

void backlight(S32 level) { H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level)); }

}  // namespace

// ---- The receive machine ----

void T_PCC_vRxInit(PCC_RX* pRx) {
  pRx->eState = RX_WAIT_PREFIX;
  pRx->nCommand = -1;
  pRx->acArgument[0] = '\0';
  pRx->u32Position = 0;
}

// Only reports what to do; the caller runs the handler. For '#', 'T', CR it moves from prefix to
// command to line end, then returns PCC_RX_CALL with nCommand 11, the index of T's row.
PCC_RX_ACTION T_PCC_eRxByte(PCC_RX* pRx, U8 u8Byte) {
  switch (pRx->eState) {
    case RX_WAIT_PREFIX:
      if (u8Byte == '#') pRx->eState = RX_WAIT_COMMAND;
      return PCC_RX_NOTHING;
    case RX_WAIT_COMMAND:
      for (int i = 0; i < PCC_COMMAND_COUNT; ++i) {
        if (s_tLookupCommand[i].u8FunctionCode != u8Byte) continue;
        pRx->nCommand = i;
        if (s_tLookupCommand[i].bHasData != FALSE) {
          // Emptied here so that a line end straight after the letter gives an empty argument,
          // which P, R, f and s take as a request to read.
          pRx->acArgument[0] = '\0';
          pRx->u32Position = 0;
          pRx->eState = RX_WAIT_DATA;
        } else {
          pRx->eState = RX_WAIT_CR;
        }
        return PCC_RX_NOTHING;
      }
      pRx->eState = RX_WAIT_PREFIX;
      return PCC_RX_NAK;
    case RX_WAIT_DATA:
      // A full buffer ends the argument; the byte that found it full is dropped.
      if (u8Byte == kCR || u8Byte == kLF || pRx->u32Position >= PCC_ARGUMENT_BYTES - 1) {
        // Back in the prefix state, the LF of a CR LF pair is simply ignored.
        pRx->eState = RX_WAIT_PREFIX;
        return PCC_RX_CALL_ARG;
      }
      pRx->acArgument[pRx->u32Position++] = static_cast<char>(u8Byte);
      // The limit above keeps this in bounds: characters fill indexes 0 to 510 at most, and the
      // zero then lands on 511.
      pRx->acArgument[pRx->u32Position] = '\0';
      return PCC_RX_NOTHING;
    case RX_WAIT_CR:
      pRx->eState = RX_WAIT_PREFIX;
      // Any other byte after such a command cancels it silently, with neither a call nor a NAK.
      return u8Byte == kCR || u8Byte == kLF ? PCC_RX_CALL : PCC_RX_NOTHING;
  }
  pRx->eState = RX_WAIT_PREFIX;
  return PCC_RX_NOTHING;
}

// ---- Replies ----

void T_PCC_vSendBytes(const char* pcBytes, U32 u32Count) {
  // Returns once the bytes are queued, which is not yet sent; a change of baud rate right after a
  // reply has to allow for that.
  for (U32 i = 0; i < u32Count; ++i) {
    const U8 b = static_cast<U8>(pcBytes[i]);
    L_QUEUE_PutWait(Q_TRANSMIT_UART2, &b);
  }
}

void T_PCC_vSendAck() { T_PCC_vSendBytes("#ACK\n\r", 6); }

void T_PCC_vSendNak() { T_PCC_vSendBytes("#NAK\n\r", 6); }

// The count leaves out the terminating zero. "1234567890" with 10 puts thirteen bytes on the line:
// '#', ten digits, CR and LF.
void T_PCC_vSendResponse(const char* pcBytes, U32 u32Count) {
  T_PCC_vSendBytes("#", 1);
  T_PCC_vSendBytes(pcBytes, u32Count);
  T_PCC_vSendBytes("\r\n", 2);
}

// ---- Mode ----

void T_PCC_vSetPCConnectMode() {
  // 1.
  if (s_bFirstOn != FALSE) {
    // Done once per connection. A repeated entry would otherwise save the STATE_PC_CONNECT written
    // below as the state to return to, and the exit rule would never let go.
    U32 state = 0;
    H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
    s_u32PreviousSystemState = state;
    s_bFirstOn = FALSE;
  }
  // 2. - 6.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_PC_CONNECT, P_NORMAL);
  U_KEYBOARD_bRegisterKeys(M_PCCOM, PCC_KEY_MASK, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_PC_CONNECT);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SVPC"), TRUE, P_NORMAL, D_UNKNOWN, Pcc_Connect, DB_NEVER_EXPIRES);
  backlight(DISPLAY_BACKLIGHT_LOW);
  U_VIEW_bRegisterLayer(T_PCC_vDrawScreen, PC_CONNECT_VIEW, USED_BY_NONE, 0, FOURCC("SVPC"), TRUE, nullptr, nullptr,
                        nullptr);
  // 7.
  H_DATABASE_bUpdateValueU32(FOURCC("CVEW"), static_cast<U32>(PC_CONNECT_VIEW),
                             s_u32PreviousSystemState == STATE_PC_CONNECT ? P_HIGHEST : P_NORMAL);
  // 8.
  U32 groups = 0;
  // Created with 0 only when absent; a value already there is kept.
  if (H_DATABASE_bFetchU32(FOURCC("CGRP"), &groups, nullptr, nullptr) == FALSE) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("CGRP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // 9.
  s_bShowWarningWindow.store(false);
  s_bConnected.store(true);
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_PCC_bExitPCConnectMode() {
  // The mode stays on while the last command wants it, or when the unit was already in
  // STATE_PC_CONNECT on entry and so has no other state to return to.
  if (s_bConnection != FALSE || s_u32PreviousSystemState == STATE_PC_CONNECT) return FALSE;
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), s_u32PreviousSystemState, P_NORMAL);
  s_bFirstOn = TRUE;
  H_DATABASE_bUpdateValueBoolean(FOURCC("SVPC"), FALSE, P_NORMAL);
  U_VIEW_bUnRegisterLayer(PC_CONNECT_VIEW);
  U_KEYBOARD_bUnregisterKeys(M_PCCOM, PCC_KEY_MASK);
  U_UART_bReleaseChannel(kChannel, TRUE);
  s_bConnected.store(false);
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Takes the receive queue off the wait list; SEMA_PC_CONNECT keeps its own slot and wakes the
  // task for the next connection.
  s_aWaitList[2] = 0;
  return TRUE;
}

void T_PCC_vHandleRX() {
  s_bConnection = TRUE;
  U16 element = 0;
  while (L_QUEUE_Get(Q_RECEIVE_UART2, &element) == 0) {
    const PCC_RX_ACTION action = T_PCC_eRxByte(&s_rx, static_cast<U8>(element & 0xFF));
    if (action == PCC_RX_NAK) {
      T_PCC_vSendNak();
    } else if (action == PCC_RX_CALL) {
      // The index is valid because the machine returns a call only after a table match.
      s_bConnection = s_tLookupCommand[s_rx.nCommand].pFunction(nullptr);
    } else if (action == PCC_RX_CALL_ARG) {
      // The handler gets a block of its own: a transfer inside it must not
      // see the machine's buffer change.
      auto* arg = static_cast<char*>(H_MEMORY_pvMalloc(PCC_ARGUMENT_BYTES));
      std::memcpy(arg, s_rx.acArgument, PCC_ARGUMENT_BYTES);
      s_tLookupCommand[s_rx.nCommand].pFunction(arg);
      H_MEMORY_vFree(arg);
      // An argument handler's own result is ignored, so such a command cannot end the connection.
      s_bConnection = TRUE;
    }
  }
  // Judged once, with the queue empty, on what the last command left in s_bConnection.
  T_PCC_bExitPCConnectMode();
}

// ---- The task ----

const SEMA* T_PCC_pWaitList() { return s_aWaitList; }

void T_PCC_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, kMain, static_cast<long>(syscall(SYS_gettid)));
  s_bShowWarningWindow.store(false);
  T_PCC_vRxInit(&s_rx);
  // A result other than FALSE is taken to mean that TPCC was already registered, and the unit is
  // reset instead of running with two owners of the name.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TPCC"), static_cast<U32>(M_PCCOM), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSource, __LINE__, "Somebody else registered the PC Connect Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  U_UART_bRegisterForChannel(kChannel, '#', SEMA_PC_CONNECT);
}

void T_PCC_vHandle(SEMA fired) {
  if (fired == SEMA_MBOX_PCC) {
    while (MSGHEADER* msg = L_MBOX_Receive(M_PCCOM)) {
      const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (generic->Cmd == CMD_ID_KEY_CHANGE) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      } else if (generic->Cmd == CMD_ID_RUN_SYSTEM) {
        U32 state = 0;
        // Entered this way with nothing saved yet, the mode records STATE_PC_CONNECT as the
        // previous state, so the exit rule then keeps it on whatever the PC sends.
        if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE && state == STATE_PC_CONNECT) {
          T_PCC_vSetPCConnectMode();
          s_aWaitList[2] = SEMA_QUEUE_RX2;
        }
      }
      H_MEMORY_vDumpMail(msg);
    }
  } else if (fired == SEMA_PC_CONNECT) {
    s_aWaitList[2] = SEMA_QUEUE_RX2;
    T_PCC_vSetPCConnectMode();
  } else if (fired == SEMA_QUEUE_RX2) {
    T_PCC_vHandleRX();
  }
}

void T_PCC_vMain() {
  T_PCC_vStart();
  // The list is passed afresh on each turn, because handling an event may fill or clear its third
  // slot.
  for (;;) T_PCC_vHandle(L_SEMA_WaitMultiple(s_aWaitList));
}

// ---- Baud rate, quit, test ----

void T_PCC_vShiftBaudrate(U32 u32Baud) {
  MBOX uart = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TURT"), &uart) == FALSE) return;
  auto* msg = static_cast<MSG_CHANGE_BAUD_RATE*>(H_MEMORY_pvMalloc(sizeof(MSG_CHANGE_BAUD_RATE)));
  std::memset(static_cast<void*>(msg), 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_CHANGE_BAUD_RATE;
  msg->baud_rate = u32Baud;
  msg->uart = kChannel;
  // The message stays this task's property through the waiting send, so it is freed here on
  // failure and on success alike.
  if (L_MBOX_SendWait(uart, &msg->header.msghdr, HIGH_PRIORITY + 1, SEMA_PC_CONNECT) != 0) {
    H_MEMORY_vFree(msg);
    return;
  }
  H_MEMORY_vFree(msg);
  L_CLOCK_Sleep(2);
}

BOOLEAN T_PCC_bSetFastBaudRate(char*) {
  // The rate changes first, so the ACK is queued after the switch to 115200.
  T_PCC_vShiftBaudrate(115200);
  T_PCC_vSendAck();
  return TRUE;
}

BOOLEAN T_PCC_bSetNormalBaudRate(char*) {
  // The reverse order of the fast command: the ACK is queued at the old rate, and the pause gives
  // it time to leave before the switch to 38400.
  T_PCC_vSendAck();
  L_CLOCK_Sleep(100);
  T_PCC_vShiftBaudrate(38400);
  return TRUE;
}

BOOLEAN T_PCC_bQuit(char*) {
  T_PCC_vSendAck();
  return FALSE;
}

BOOLEAN T_PCC_bSendTest(char*) {
  T_PCC_vSendResponse("1234567890", 10);
  return TRUE;
}

// ---- Factory defaults ----

void T_PCC_vRestoreFactoryDefaults() {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  // Each item whose id begins with T is taken to hold a task's mailbox number; number 10 is passed
  // over. A message that was accepted belongs to its receiver, so only a refused one is freed
  // here.
  while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    const MBOX mbox = static_cast<MBOX>(walk.data.u32Val);
    if (walk.data.u32Val == 10) continue;
    auto* msg = H_MEMORY_pNewMessage<MSG_POS_RESET>(CMD_ID_RESET_POS);
    if (msg == nullptr) continue;
    if (H_MEMORY_eSendMail(mbox, &msg->header.msghdr, HIGH_PRIORITY + 1) != 0) H_MEMORY_vFree(msg);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// ---- Screen ----

void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[35] : 0);
  U_DIALOG_vDrawDialogGenericNotification(pBitmap, phrase(Pcc_Connect));
  if (s_bShowWarningWindow.load()) {
    // Compared before use and raised after it: the first round runs from 0 to 9, later rounds from
    // 3 to 9, one step per drawing.
    if (s_s32WarningStep > 9) s_s32WarningStep = 3;
    backlight(s_s32WarningStep);
    ++s_s32WarningStep;
    U_DIALOG_vDrawDialogGenericNotification(pBitmap, phrase(Pcc_UpgradeWarning));
  }
  switch (static_cast<PCC_UPDATE>(s_eUpdateState.load())) {
    case PCC_UPDATE_DOWNLOAD:
      // Raised before use, so from 3 the drawings set 4, 5 and on up to 10, then 3 again.
      if (++s_s32UpdateStep > 10) s_s32UpdateStep = 3;
      backlight(s_s32UpdateStep);
      U_DIALOG_vDrawDialogGenericNotification(pBitmap, phrase(Pcc_Downloading));
      break;
    case PCC_UPDATE_REFLASH: {
      s_u32ReflashDraws.fetch_add(1);
      const U32 v = s_u32NewVersion.load();
      char version[16];
      // 2330 splits into 2 and 330 and gives "2.330". The modulo 10 holds the text to the five
      // characters of "#.###"; 12345 would show as "2.345".
      std::snprintf(version, sizeof version, "%1d.%03d", static_cast<int>(v / 1000 % 10), static_cast<int>(v % 1000));
      std::lock_guard<std::mutex> lock(s_messageMutex);
      const char* tpl = phrase(Pcc_UpdatingFlash);
      std::memset(s_cMessage, 0, sizeof s_cMessage);
      if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
        char* args[1] = {version};
        U_WSTRING_vReplaceCrossHatchWithNString(tpl, s_cMessage, args, 1, TRUE, FALSE);
      } else {
        std::snprintf(s_cMessage, sizeof s_cMessage, "%s", tpl);
        // The five characters of the version go over the "#.###".
        if (char* hash = std::strchr(s_cMessage, '#'); hash != nullptr) {
          const std::size_t room = sizeof s_cMessage - 1 - static_cast<std::size_t>(hash - s_cMessage);
          std::memcpy(hash, version, std::min<std::size_t>(5, room));
        }
      }
      if (++s_s32UpdateStep > 10) s_s32UpdateStep = 3;
      backlight(s_s32UpdateStep);
      U_DIALOG_vDrawDialogGenericNotification(pBitmap, s_cMessage);
      break;
    }
    default:
      // Puts the light back to 3 once after an update's drawings; later drawings find the step at
      // 3 and leave the backlight alone.
      if (s_s32UpdateStep != 3) {
        s_s32UpdateStep = 3;
        backlight(3);
      }
      break;
  }
}

// ---- State ----

PCC_UPDATE T_PCC_eUpdateState() { return static_cast<PCC_UPDATE>(s_eUpdateState.load()); }
U32 T_PCC_u32NewVersion() { return s_u32NewVersion.load(); }
BOOLEAN T_PCC_bShowWarningWindow() { return s_bShowWarningWindow.load() ? TRUE : FALSE; }
BOOLEAN T_PCC_bConnected() { return s_bConnected.load() ? TRUE : FALSE; }

std::string T_PCC_sMessage() {
  std::lock_guard<std::mutex> lock(s_messageMutex);
  return std::string(s_cMessage, strnlen(s_cMessage, sizeof s_cMessage));
}

void T_PCC_vSetWarning(BOOLEAN bOn) { s_bShowWarningWindow.store(bOn != FALSE); }
const std::atomic<U32>& T_PCC_ReflashScreenDraws() { return s_u32ReflashDraws; }

// The version is stored before the state, so a drawing that sees PCC_UPDATE_REFLASH also finds the
// version that belongs to it.
void T_PCC_vSetUpdateState(PCC_UPDATE eState, U32 u32Version) {
  if (eState == PCC_UPDATE_REFLASH) s_u32NewVersion.store(u32Version);
  s_eUpdateState.store(eState);
}

void T_PCC_vResetForTests() {
  s_aWaitList[2] = 0;
  T_PCC_vRxInit(&s_rx);
  s_bConnection = TRUE;
  s_u32PreviousSystemState = 0;
  s_bFirstOn = TRUE;
  s_bShowWarningWindow.store(false);
  s_bConnected.store(false);
  s_eUpdateState.store(PCC_UPDATE_NONE);
  s_u32NewVersion.store(0);
  s_s32WarningStep = 0;
  s_s32UpdateStep = 3;
  {
    std::lock_guard<std::mutex> lock(s_messageMutex);
    std::memset(s_cMessage, 0, sizeof s_cMessage);
  }
  T_PCC_vSetUpdateEndForTests(nullptr);
}

void T_PCC_vSetUpdateStateForTests(PCC_UPDATE eState, U32 u32Version) {
  s_u32NewVersion.store(u32Version);
  s_eUpdateState.store(eState);
}
