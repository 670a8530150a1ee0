// The in-line test task: start, take-over, frames and the small commands.
#include "inlinetest/t_inlinetest.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inlinetest/inlinetest_hooks.h"
#include "inlinetest/t_inlinetest_state.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_tick.h"
#include "runtime/l_clock.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/t_nvram.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_shutdown.h"
#include "runtime/u_wstring.h"
#include "runtime/version.h"
#include "sonar/h_coproc.h"
#include "ui/t_keyboard.h"
#include "ui/t_view.h"

// Passed to posix_spawn below, so the child runs with this process's environment.
extern "C" char** environ;

// The receiver stores a row's index as nCommand and T_INLINETEST_bProcessCommand calls through it.
// The first matching row wins, so the letters must stay distinct; case counts. The last field
// decides whether argument bytes are collected or the line end must follow the letter at once.
const INLINETEST_COMMAND inlinetest::s_tLookupCommand[INLINETEST_COMMAND_COUNT] = {
    {T_INLINETEST_bWriteDatabaseItem, 'w', TRUE}, {T_INLINETEST_bReadDatabaseItem, 'r', TRUE},
    {T_INLINETEST_bClearUserInfo, 'c', FALSE},    {T_INLINETEST_bReturnSoftwareVersion, 'v', TRUE},
    {T_INLINETEST_bResetGps, 'g', FALSE},         {T_INLINETEST_bHandleScratchNVR, 'e', FALSE},
    {T_INLINETEST_bStopPing, 'S', FALSE},         {T_INLINETEST_bExitTest, 'x', FALSE},
    {T_INLINETEST_bDisplayMsg, 'd', TRUE},        {T_INLINETEST_bRunTest, 't', TRUE},
    {T_INLINETEST_bChecksumMaps, 'm', FALSE},     {T_INLINETEST_bLinuxCommand, 'l', TRUE},
    {T_INLINETEST_bLinuxGPUCheck, 'p', FALSE},    {T_INLINETEST_bCustomScreen, 'i', TRUE},
    {T_INLINETEST_bReadEfuse, 'f', TRUE},
};

namespace inlinetest_detail {

TASK_STATE& state() {
  static TASK_STATE s{};
  return s;
}

void redraw() { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// Takes RES_INLINETEST itself, so callers here let go of it first. Longer text is cut to the array
// with its terminator kept, and T_INLINETEST_sState copies the line under the same lock, so it
// does not get a half-written one.
void set_status(const char* pcText) {
  MutexGuard lock(RES_INLINETEST);
  std::snprintf(state().acStartingTest, sizeof state().acStartingTest, "%s", pcText);
}

// The handle is null before T_INLINETEST_vStart has allocated it and again after the reset for
// tests.
void stop_timer() {
  if (state().pUpdateTimer != nullptr) L_TIMER_Stop(state().pUpdateTimer);
}

// The returned handle replaces the stored one. The task answers SEMA_TIMER_SONAR_TEST with
// T_INLINETEST_vTimerWork.
void start_timer(U32 u32FirstMs, U32 u32PeriodMs) {
  state().pUpdateTimer = L_TIMER_Start(state().pUpdateTimer, u32FirstMs, u32PeriodMs, SEMA_TIMER_SONAR_TEST);
}

}  // namespace inlinetest_detail

using namespace inlinetest_detail;
using namespace inlinetest;

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_inlinetest";
constexpr const char* kMain = "T_INLINETEST_vMain";
constexpr U8 kCR = 0x0D;
constexpr U8 kLF = 0x0A;
constexpr U8 kChannel = 2;
constexpr const char* kWaiting = "Waiting for Test Command";
constexpr U32 kWaitSlot = 5;  // the slot of SEMA_QUEUE_RX2 in the wait list
constexpr TICKS kShutdownAckTicks = 1000;

// Leaves pUpdateTimer alone: T_INLINETEST_vStart allocates it after this call, and
// T_INLINETEST_vResetForTests clears it separately.
void reset_state() {
  TASK_STATE& s = state();
  // Slot 5 (kWaitSlot) stays 0 until the take-over puts SEMA_QUEUE_RX2 there. Slot 6 is never
  // filled, so the list still ends in a 0 once slot 5 is in use.
  const SEMA list[7] = {
      SEMA_MBOX_INLINETEST, SEMA_TEST_CONNECT, SEMA_USER_TEST, SEMA_TIMER_SONAR_TEST, SEMA_QUEUE_MSSBCAST_RX, 0, 0};
  std::memcpy(s.aWaitList, list, sizeof list);
  T_INLINETEST_vRxInit(&s.rx);
  s.u32TakeOverStartMs = 0;
  s.eCurrentTest = WAITING_FOR_TEST;
  s.eTestResult = PENDING;
  s.eTestControl = USER_TEST;
  s.bInInlineTest = FALSE;
  std::snprintf(s.acStartingTest, sizeof s.acStartingTest, "%s", kWaiting);
  s.acLastKeyAction[0] = '\0';
  s.acPrevKeyAction[0] = '\0';
  s.eCurrentKey = TESTING_KEY_VIEW_DOWN;
  s.u32PassedTests = 0;
  s.u32DisplayValue = 0;
  s.s32DisplaySplash = 0;
  s.s32DisplayColor = -1;
  s.s32DisplayNextColor = 0;
  s.s32backlightLevelCount = 0;
  s.s32BacklightStepsLeft = 0;
  s.u32MmcSlot = 0;
  s.u32MmcResult = 1;
  s.s32timeBetweenPingsMs = 500;
  s.s32TxPower = 3;
  s.s32TxCycles = 40;
  s.s32BeamTimeoutms = 0;
  s.u32CurrentBeam = 0;
  s.u32TickCounter = 0;
  s.bReturnPingResults = FALSE;
  s.sonar = SONAR_DISPLAY_DATA{};
  s.acSonarResult[0] = '\0';
  s.params = V3_TEST_PARAMETERS{};
  // The record the tests fill is of the third layout.
  s.params.u32Version_X10 = 30;
}

// Posts a fresh 20-byte message and waits at most `ticks` for its
// acknowledgement. A message whose wait timed out belongs to the receiver,
// whose release frees it; it is never touched again here.
void post_and_wait(MBOX mbox, CMD_ID cmd, PRIORITY priority, SEMA ack, TICKS ticks) {
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
  const ERC rc = L_MBOX_SendWaitTicks(mbox, &msg->msghdr, priority, ack, ticks);
  if (rc == -lsTIMEOUT) {
    log_me("in-line test: mailbox %d did not acknowledge command %d in %u ticks", static_cast<int>(mbox),
           static_cast<int>(cmd), static_cast<unsigned>(ticks));
    return;
  }
  // Every result but the timeout comes here, where this side frees the message.
  H_MEMORY_vFree(msg);
}

// Polls without a time limit until the item exists; the mailbox number itself is discarded. The
// array type takes exactly four letters and a terminator, checked at compile time.
void wait_for_item(const char (&id)[5], U32 pollMs) {
  MBOX mbox = 0;
  while (H_DATABASE_bFetchMailbox(FOURCC(id), &mbox) == FALSE) svc_clock::sleep_ms(pollMs);
}

// The buffer must hold INLINETEST_BUFFER_BYTES, since longer text is cut to that size. The text
// must not lie inside the buffer, because snprintf does not allow source and destination to
// overlap.
void reply(U8* pu8Buffer, const char* pcText) {
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "%s", pcText);
}

}  // namespace

// ---- The frame machine ----

void T_INLINETEST_vRxInit(INLINETEST_RX* pRx) {
  pRx->eState = RX_WAIT_PREFIX;
  // T_INLINETEST_bProcessCommand refuses -1, so nothing can run before a letter has been
  // recognised.
  pRx->nCommand = -1;
  pRx->au8Buffer[0] = 0;
  pRx->u32Position = 0;
}

// Takes one byte and returns TRUE just when a frame is complete. The state lives in pRx, so a
// frame may arrive over several calls. For example '#', 'v', '1', 's', 'p', 'i', CR returns TRUE
// at the CR, with the row of 'v' in nCommand and "1spi" in the buffer.
BOOLEAN T_INLINETEST_bRxByte(INLINETEST_RX* pRx, U8 u8Byte) {
  switch (pRx->eState) {
    case RX_WAIT_PREFIX:
      // Anything before a '#' is ignored. That includes the LF of a CR LF pair, whose CR has
      // already ended the frame.
      if (u8Byte == '#') {
        // Emptied for each frame, so a command without data hands its handler an empty string and
        // not the previous argument.
        pRx->au8Buffer[0] = 0;
        pRx->u32Position = 0;
        pRx->eState = RX_WAIT_COMMAND;
      }
      return FALSE;
    case RX_WAIT_COMMAND:
      for (int i = 0; i < INLINETEST_COMMAND_COUNT; ++i) {
        if (s_tLookupCommand[i].u8FunctionCode != u8Byte) continue;
        pRx->nCommand = i;
        pRx->eState = s_tLookupCommand[i].bHasData != FALSE ? RX_WAIT_DATA : RX_WAIT_CR;
        return FALSE;
      }
      // A letter outside the table abandons the frame. A second '#' counts as such a letter and
      // does not begin a new frame.
      pRx->eState = RX_WAIT_PREFIX;
      return FALSE;
    case RX_WAIT_DATA:
      // A full buffer ends the argument; the byte that found it full is dropped.
      if (u8Byte == kCR || u8Byte == kLF || pRx->u32Position >= INLINETEST_BUFFER_BYTES - 1) {
        pRx->eState = RX_WAIT_PREFIX;
        return TRUE;
      }
      // Any byte but CR and LF is data here, '#' included.
      pRx->au8Buffer[pRx->u32Position++] = u8Byte;
      // The position before the store is at most INLINETEST_BUFFER_BYTES - 2, so this terminator
      // lands in the last element at the latest, and the argument is a valid string after every
      // byte.
      pRx->au8Buffer[pRx->u32Position] = 0;
      return FALSE;
    case RX_WAIT_CR:
      // The frame is over whatever this byte is, but only CR or LF makes it count: "#g" and CR
      // runs the command, "#gx" runs nothing.
      pRx->eState = RX_WAIT_PREFIX;
      return u8Byte == kCR || u8Byte == kLF ? TRUE : FALSE;
  }
  // Reached only when eState holds none of the four states; the receiver then starts over at the
  // prefix.
  pRx->eState = RX_WAIT_PREFIX;
  return FALSE;
}

// ---- Sending ----

void T_INLINETEST_vSendBytes(const char* pcBytes, U32 u32Count) {
  for (U32 i = 0; i < u32Count; ++i) {
    const U8 b = static_cast<U8>(pcBytes[i]);
    L_QUEUE_PutWait(Q_TRANSMIT_UART2, &b);
  }
}

void T_INLINETEST_vSendString(const char* pcText) {
  T_INLINETEST_vSendBytes(pcText, static_cast<U32>(std::strlen(pcText)));
  T_INLINETEST_vSendBytes("\r\n", 2);
}

// Changes the list that T_INLINETEST_vMain passes to its next wait, so the receive queue is
// watched from the next turn of the loop on.
void T_INLINETEST_vGrabRecieveQueue() { state().aWaitList[kWaitSlot] = SEMA_QUEUE_RX2; }
void T_INLINETEST_vReleaseRecieveQueue() { state().aWaitList[kWaitSlot] = 0; }

// ---- Commands ----

namespace {
// What the last handler returned (task only).
BOOLEAN s_bLastHandlerResult = TRUE;
}  // namespace

// One buffer carries the argument in and the reply out. A handler that leaves it untouched
// therefore echoes its argument to the station, and one that zeroes the first byte answers with a
// bare line end.
void T_INLINETEST_bProcessCommand(int nCommand, U8* pu8Buffer) {
  if (nCommand < 0 || nCommand >= INLINETEST_COMMAND_COUNT) return;
  T_INLINETEST_vSendString("Command received--processing");
  {
    // The scope ends before the handler is called, because handlers take RES_INLINETEST
    // themselves, for instance through set_status.
    MutexGuard lock(RES_INLINETEST);
    state().s32DisplaySplash = 0;
    state().s32DisplayColor = -1;
  }
  s_bLastHandlerResult = s_tLookupCommand[nCommand].pFunction(pu8Buffer);
  // Sending measures the reply with strlen, so a terminator is forced whatever the handler wrote.
  pu8Buffer[INLINETEST_BUFFER_BYTES - 1] = 0;
  T_INLINETEST_vSendString(reinterpret_cast<const char*>(pu8Buffer));
}

void T_INLINETEST_bHandleRX() {
  U16 element = 0;
  // Drains the queue in one go; several frames received together are processed in order within one
  // call.
  while (L_QUEUE_Get(Q_RECEIVE_UART2, &element) == 0) {
    INLINETEST_RX& rx = state().rx;
    // Only the low byte of the 16-bit queue element is the character.
    if (T_INLINETEST_bRxByte(&rx, static_cast<U8>(element & 0xFF)) == FALSE) continue;
    T_INLINETEST_bProcessCommand(rx.nCommand, rx.au8Buffer);
    rx.au8Buffer[0] = 0;
  }
  // A handler that ends the test leaves the station's line unwatched (the
  // exit ends the process before this).
  if (s_bLastHandlerResult == FALSE) {
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), 6, P_TESTMODE);
    T_INLINETEST_vReleaseRecieveQueue();
    // Back to TRUE, or every later call would go through this ending again.
    s_bLastHandlerResult = TRUE;
  }
}

// The argument is a four-character id, one separator of any kind and a decimal number. "STTP=12"
// gives the id STTP, skips the '=' at index 4 and reads 12 from index 5.
BOOLEAN T_INLINETEST_bWriteDatabaseItem(U8* pu8Buffer) {
  const char* text = reinterpret_cast<const char*>(pu8Buffer);
  // The id, the separator and at least one digit.
  if (std::strlen(text) < 6 || pu8Buffer[5] < '0' || pu8Buffer[5] > '9') {
    reply(pu8Buffer, "#NAK");
    return TRUE;
  }
  FOURCHARID id = 0;
  // Copied byte by byte, so the characters keep their order of arrival and the buffer needs no
  // alignment.
  std::memcpy(&id, pu8Buffer, 4);
  // Conversion stops at the first character that is no digit: "12x" gives 12.
  const U32 value = static_cast<U32>(std::strtoul(text + 5, nullptr, 10));
  H_DATABASE_bUpdateValueU32(id, value, P_TESTMODE);
  U32 back = 0;
  // The value is read back, and only an equal one signals the NVRAM update and earns the #ACK.
  if (H_DATABASE_bFetchU32(id, &back, nullptr, nullptr) != FALSE && back == value) {
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    reply(pu8Buffer, "#ACK");
  } else {
    reply(pu8Buffer, "#NAK");
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bReadDatabaseItem(U8* pu8Buffer) {
  U32 value = 0;
  FOURCHARID id = 0;
  if (std::strlen(reinterpret_cast<const char*>(pu8Buffer)) < 4) {
    reply(pu8Buffer, "#NAK");
    return TRUE;
  }
  std::memcpy(&id, pu8Buffer, 4);
  if (H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) == FALSE) {
    reply(pu8Buffer, "#NAK");
    return TRUE;
  }
  // Printed as signed, so a stored 0xFFFFFFFF is answered as -1. The id was copied out above, as
  // this overwrites it.
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "%d", static_cast<int>(value));
  return TRUE;
}

// The personalized data is overwritten with a zeroed block through the mailbox registered as TNVR.
// If there is no such mailbox, that part is left out, and the deletion of the navigation data and
// the #ACK follow all the same.
BOOLEAN T_INLINETEST_bClearUserInfo(U8* pu8Buffer) {
  MBOX nvr = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TNVR"), &nvr) != FALSE) {
    PERSONALIZATION_DATA_BLOCK block{};
    auto* msg = static_cast<MSG_WRITE_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_PERSONALIZED)));
    std::memset(static_cast<void*>(msg), 0, sizeof *msg);
    msg->msg.Cmd = CMD_ID_WRITE_PERSONALIZED;
    msg->pPersonData = &block;
    // Without a time limit: the block lives on this stack until the answer.
    L_MBOX_SendWait(nvr, &msg->msg.msghdr, NORMAL_PRIORITY, SEMA_TEST_CONNECT);
    // The wait has ended, so the receiver is done with the message and this side frees it.
    H_MEMORY_vFree(msg);
  }
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  reply(pu8Buffer, "#ACK");
  return TRUE;
}

// Looks for the first text that starts with "U-" and contains both "U-Boot" and an opening
// bracket. A text ends at a zero byte, at the end of the data or after 57 characters. Without a
// match acOut is an empty string.
void T_INLINETEST_vFindBootBanner(const U8* pu8Data, U32 u32Size, char acOut[58]) {
  acOut[0] = '\0';
  // Written as i + 1 < u32Size because u32Size - 1 would wrap round for empty data.
  for (U32 i = 0; i + 1 < u32Size; ++i) {
    if (pu8Data[i] != 'U' || pu8Data[i + 1] != '-') continue;
    char text[58];
    U32 n = 0;
    while (n < 57 && i + n < u32Size && pu8Data[i + n] != 0) {
      text[n] = static_cast<char>(pu8Data[i + n]);
      ++n;
    }
    text[n] = '\0';
    // The bracket tells the banner from other mentions: "U-Boot SPL" is passed over and the search
    // goes on with the next byte.
    if (std::strstr(text, "U-Boot") != nullptr && std::strchr(text, '(') != nullptr) {
      // n + 1 takes the terminator along, 58 bytes at most, which is all of acOut.
      std::memcpy(acOut, text, n + 1);
      return;
    }
  }
}

namespace {

void version_text(char* out, std::size_t size) {
  std::snprintf(out, size, "app version %s", VERSION_pversion_infoGetCurrentVersion()->version);
}

// The program's output goes through a temporary file in the current directory. If the program
// cannot be started or prints nothing, the version text stays empty.
void root_fs_version(U8* pu8Buffer) {
  const char* file = "root_fsVersion.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added. Descriptor 1 is already the file here, so error
  // output lands there too; the other way round it would go to the old standard output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  char prog[] = "/bin/uname";
  char flag[] = "-v";
  char* argv[] = {prog, flag, nullptr};
  pid_t pid = 0;
  char line[257] = {};
  if (posix_spawn(&pid, prog, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Waits until the child has ended, so the file is complete before it is read, and no zombie
    // process is left.
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (FILE* f = std::fopen(file, "r")) {
    if (std::fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
    std::fclose(f);
  }
  // Cuts the line end that fgets keeps; without one strcspn gives the string's length and nothing
  // changes.
  line[std::strcspn(line, "\r\n")] = '\0';
  std::remove(file);
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "root_fs version %s", line);
}

}  // namespace

// The first character only has to be printable; the choice starts at the second, so "1spi" and
// "xspi" are the same. An empty argument gives the application version, and an unknown word stays
// in the buffer and is echoed.
BOOLEAN T_INLINETEST_bReturnSoftwareVersion(U8* pu8Buffer) {
  char* text = reinterpret_cast<char*>(pu8Buffer);
  const U8 first = pu8Buffer[0];
  if (first <= ' ' || first >= 0x7F) {
    version_text(text, INLINETEST_BUFFER_BYTES);
    return TRUE;
  }
  const char* rest = text + 1;
  if (std::strcmp(rest, "spi") == 0) {
    std::vector<U8> bytes;
    if (FILE* f = std::fopen(path_map::map("/dev/mtd1").c_str(), "rb")) {
      // An int, so that a byte of 0xFF is not taken for EOF.
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<U8>(c));
      std::fclose(f);
    }
    char banner[58];
    // If the device could not be opened, the vector is empty, the search finds nothing and the
    // reply is an empty line.
    T_INLINETEST_vFindBootBanner(bytes.data(), static_cast<U32>(bytes.size()), banner);
    reply(pu8Buffer, banner);
  } else if (std::strcmp(rest, "fs") == 0) {
    root_fs_version(pu8Buffer);
  } else if (std::strcmp(rest, "app") == 0) {
    version_text(text, INLINETEST_BUFFER_BYTES);
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bResetGps(U8* pu8Buffer) {
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  // The task itself sleeps here, so nothing from its wait list is handled in this half second.
  svc_clock::sleep_ms(500);
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  reply(pu8Buffer, "GPS Reset");
  return TRUE;
}

BOOLEAN T_INLINETEST_bHandleScratchNVR(U8* pu8Buffer) {
  pu8Buffer[0] = 0;
  // Nothing is erased before the take-over; the station then gets an empty line.
  if (state().bInInlineTest == FALSE) return TRUE;
  {
    // Closed before set_status, which takes the same mutex.
    MutexGuard lock(RES_INLINETEST);
    state().eCurrentTest = WAITING_FOR_TEST;
  }
  set_status("Erasing NVR");
  redraw();
  // redraw only signals a semaphore, so this pause gives the view time to show the line before the
  // shutdown begins.
  svc_clock::sleep_ms(10);
  // TTST is the item under which this task registered its own mailbox; the 0 ends the list.
  const FOURCHARID spare[] = {FOURCC("TTST"), FOURCC("TVUE"), FOURCC("TDSP"), 0};
  U_SHUTDOWN_vShutdown(spare);
  H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  T_NVRAM_vInitHardware();
  // Comes after the erasing and both initialisations, so it acts on the state they leave.
  H_NVRAM_vFlashWriteBack();
  set_status("NVR Erased");
  redraw();
  return TRUE;
}

// With the timer stopped, T_INLINETEST_vTimerWork is no longer triggered by it. The result TRUE
// keeps the station's line watched.
BOOLEAN T_INLINETEST_bStopPing(U8* pu8Buffer) {
  stop_timer();
  pu8Buffer[0] = 0;
  return TRUE;
}

BOOLEAN T_INLINETEST_bExitTest(U8*) {
  // Sent from here because the process ends below, before T_INLINETEST_bProcessCommand could send
  // a reply.
  T_INLINETEST_vSendBytes("#ACK\r\n", 6);
  // The station is to see the acknowledgement: the serial-port task takes
  // it from the queue, and the line needs its time to carry it (a few
  // dozen characters at 4800 baud).
  for (int i = 0; i < 100 && L_QUEUE_Inquire(Q_TRANSMIT_UART2) > 0; ++i) svc_clock::sleep_ms(10);
  // The queue may be empty while the last characters are still on their way. At ten bits a
  // character, 4800 baud carries 480 characters a second, so 500 ms is enough for about 240. With
  // the loop above, the exit waits about 1.5 seconds at most.
  svc_clock::sleep_ms(500);
  // The function has no return after this, so it relies on lm_exit not coming back.
  lm_exit(kSource, __LINE__, 10);
}

BOOLEAN T_INLINETEST_bDisplayMsg(U8* pu8Buffer) {
  const char* text = reinterpret_cast<const char*>(pu8Buffer);
  // The status line keeps 199 characters and its terminator.
  set_status(text[0] != '\0' ? text : kWaiting);
  redraw();
  return TRUE;
}

BOOLEAN T_INLINETEST_bChecksumMaps(U8* pu8Buffer) {
  H_INLINETEST_bVerifyMapChecksums("/usr/torvex/VENDOR/CHARTS/bathorix.md5");
  pu8Buffer[0] = 0;
  return TRUE;
}

BOOLEAN T_INLINETEST_bLinuxCommand(U8* pu8Buffer) {
  const char* command = reinterpret_cast<const char*>(pu8Buffer);
  log_me("Trying system command %s", command);
  const int rc = std::system(command);
  if (rc == 0) {
    reply(pu8Buffer, "Command Completed Successfully!");
  } else {
    std::perror("syscmd failed!");
    reply(pu8Buffer, "Error in system command!");
  }
  return TRUE;
}

BOOLEAN T_INLINETEST_bLinuxGPUCheck(U8* pu8Buffer) {
  // F_OK asks only whether the path exists; no GPU is opened or used.
  const bool present = ::access(path_map::map("/sys/devices/platform/sgx").c_str(), F_OK) == 0;
  reply(pu8Buffer, present ? "GPU present" : "No GPU");
  return TRUE;
}

BOOLEAN T_INLINETEST_bCustomScreen(U8*) { return TRUE; }

// The argument chooses by number: 1 and 2 poll the receiver and return its answer, 3 starts the
// programming. Any other number, or text that is none, leaves the buffer as it was, so the
// argument is echoed.
BOOLEAN T_INLINETEST_bReadEfuse(U8* pu8Buffer) {
  const long which = std::strtol(reinterpret_cast<const char*>(pu8Buffer), nullptr, 10);
  static const char kOtpPoll[8] = {'\xB5', '\x62', '\x06', '\x41', '\x00', '\x00', '\x47', '\xDB'};
  static const char kLlcPoll[8] = {'\xB5', '\x62', '\x0A', '\x0D', '\x00', '\x00', '\x17', '\x4F'};
  char text[NMEA_EFUSE_OTP_BYTES] = {};
  if (which == 1 || which == 2) {
    // The length is given because the polls contain zero bytes and cannot be sent as strings.
    U_UART_bTransmitData(1, which == 1 ? kOtpPoll : kLlcPoll, 8);
    // Leaves time for the answer to arrive, since the next call fetches what has been received.
    svc_clock::sleep_ms(50);
    T_NMEA_vGetEfuseData(text, static_cast<U8>(which));
    text[sizeof text - 1] = '\0';
    reply(pu8Buffer, text);
  } else if (which == 3) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_PROGRAM_EFUSE);
    const ERC rc = L_MBOX_SendWaitTicks(M_NMEA, &msg->msghdr, EXTREMELY_HIGH_PRIORITY, SEMA_USER_TEST, 5000);
    // Matches no case below, so a timeout ends in the default reply.
    U32 result = 0xFFFFFFFFu;
    if (rc != -lsTIMEOUT) {
      // The receiver answers by overwriting Cmd, which must be read before the message is freed.
      // After a timeout the message is not ours any more, so it is neither read nor freed.
      result = static_cast<U32>(msg->Cmd);
      H_MEMORY_vFree(msg);
    }
    switch (result) {
      case 2:
        reply(pu8Buffer, "Programing E-fuse successful, Resetting uBlox\r\n");
        break;
      case 1:
        reply(pu8Buffer, "Programing E-fuse Failure\r\n");
        break;
      case 0:
        reply(pu8Buffer, "GPS not ready for E-fuse Programming\r\n");
        break;
      default:
        reply(pu8Buffer, "Something went horribly wrong with E-fuse Programming\r\n");
        break;
    }
  }
  return TRUE;
}

// ---- The take-over ----

void T_INLINETEST_vShutDownConflictingTasks() {
  wait_for_item("TSMG", 1);
  // One after the other, each given up to kShutdownAckTicks. A task that does not answer is logged
  // and the sequence goes on. With M_MMC and M_NMEA below there are five such waits, 5000 ticks at
  // worst, besides the hooks and the waits for items.
  for (MBOX mbox : {M_PING, M_PROCESS, M_HISTORY}) {
    post_and_wait(mbox, CMD_ID_SHUTDOWN, NORMAL_PRIORITY, SEMA_SONAR_SHUTDOWN, kShutdownAckTicks);
  }
  INLINETEST_hooks().stopLiveMap();
  post_and_wait(M_MMC, CMD_ID_SHUTDOWN, NORMAL_PRIORITY, SEMA_SONAR_SHUTDOWN, kShutdownAckTicks);
  INLINETEST_hooks().stopChartTask();
  wait_for_item("TNME", 5);
  // This task gets CMD_ID_RUN_SYSTEM and not a shutdown: the GPS reset and e-fuse commands still
  // need it.
  post_and_wait(M_NMEA, CMD_ID_RUN_SYSTEM, NORMAL_PRIORITY, SEMA_SONAR_SHUTDOWN, kShutdownAckTicks);
  L_TASK_SetPriority(NMEATASK, 2);
  // A hand-made notice that CVEW now holds the test layer, posted straight to the NMEA mailbox. It
  // is not freed here, as nobody waits for an answer and the receiver takes it over.
  auto* news = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
  std::memset(static_cast<void*>(news), 0, sizeof *news);
  news->Header.Cmd = CMD_ID_NEW_DATA;
  news->FourCharId = FOURCC("CVEW");
  news->dbValue = DB_U32(IN_LINE_TEST_LAYER);
  news->bValid = TRUE;
  H_MEMORY_eSendMail(M_NMEA, &news->Header.msghdr, EXTREMELY_HIGH_PRIORITY);
}

void T_INLINETEST_vTakeOver() {
  // Runs to its end inside the task, so no other event is handled meanwhile. T_INLINETEST_vHandle
  // calls it only while bInInlineTest is FALSE.
  TASK_STATE& s = state();
  // 1.
  s.u32TakeOverStartMs = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  {
    MutexGuard lock(RES_INLINETEST);
    // Set before the slow steps, so a later SEMA_TEST_CONNECT does not start a second take-over.
    s.bInInlineTest = TRUE;
  }
  T_INLINETEST_vSendString("#ACK");
  // 2.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_INLINE_TEST, P_TESTMODE);
  // 3.
  T_INLINETEST_vSendString("Waiting for Coprocessor");
  while (H_COPROC_bCoprocessorReady() == FALSE) svc_clock::sleep_ms(100);
  // Reached only once the coprocessor is ready; the wait above has no time limit.
  T_INLINETEST_vSendString("Coprocessor Ready");
  // 4.
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS);
  // 5.
  U_KEYBOARD_bRegisterKeys(M_INLINETEST, 0x1FFFE, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_DIAGNOSTIC);
  U_KEYBOARD_bRegisterKeys(M_INLINETEST, KEY_BIT_POWER, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIAGNOSTIC);
  // 6.
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 0, P_TESTMODE);
    MULTI_FETCH_CONTROL_STRUCTURE walk{};
    // Visits the items whose id begins with 'T' and uses their values as mailbox numbers, so that
    // the tasks reset their text positions after the change of language.
    walk.cMatch = 'T';
    while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
      if (walk.data.u32Val == M_KEYB) continue;
      // A new message for each mailbox, because each receiver disposes of its own.
      auto* msg = H_MEMORY_pNewMessage<MSG_POS_RESET>(CMD_ID_RESET_POS);
      H_MEMORY_eSendMail(static_cast<MBOX>(walk.data.u32Val), &msg->header.msghdr, NORMAL_PRIORITY);
    }
  }
  // 7.
  if (U_VIEW_bRegisterLayer(T_INLINETEST_vDrawTestLayer, IN_LINE_TEST_LAYER, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr,
                            nullptr) == FALSE) {
    ERROR_error(kSource, __LINE__, "Unable to register IN_LINE_TEST_LAYER");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bUpdateValueU32(FOURCC("CVEW"), IN_LINE_TEST_LAYER, P_TESTMODE);
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  // 8.
  T_INLINETEST_vSendString("Shutting down Tasks");
  T_INLINETEST_vShutDownConflictingTasks();
  // 9.
  T_INLINETEST_vSendString("All Conflicting tasks shut down");
  L_TASK_SetPriority(UARTTASK, 1);
  s.eTestControl = PC_DRIVEN_TEST;
  // 10.
  U_UART_bRegisterForChannel(kChannel, 0, -1);
  // 11.
  T_VIEW_vSetBackgroundLayer(IN_LINE_TEST_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Only now are bytes from the station read as commands, after the conflicting tasks have been
  // dealt with.
  T_INLINETEST_vGrabRecieveQueue();
  // 12.
  char line[80];
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
  // 0x00000100 is 0x200, or 512 ms, sent as 0.512000 seconds.
  const U32 ms = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - s.u32TakeOverStartMs;
  std::snprintf(line, sizeof line, "Unit Ready for Test--%f seconds", static_cast<double>(ms) / 1000.0);
  T_INLINETEST_vSendString(line);
}

// ---- The task ----

const SEMA* T_INLINETEST_pWaitList() { return state().aWaitList; }

void T_INLINETEST_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, kMain, static_cast<long>(syscall(SYS_gettid)));
  // Must come before the mailbox and the serial channel are registered, as it clears the receiver
  // and the wait list.
  reset_state();
  // A result other than FALSE means that the item existed already, so a second owner of the
  // mailbox is treated as fatal.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TTST"), M_INLINETEST, P_TESTMODE, D_MAILBOX, nullptr, DB_NEVER_EXPIRES) !=
      FALSE) {
    ERROR_error(kSource, __LINE__, "Somebody else registered the Inline Test Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Ties '?' on the channel to SEMA_TEST_CONNECT, which T_INLINETEST_vHandle answers with the
  // take-over.
  U_UART_bRegisterForChannel(kChannel, '?', SEMA_TEST_CONNECT);
  state().pUpdateTimer = L_TIMER_Allocate();
  if (state().pUpdateTimer == nullptr) {
    ERROR_error(kSource, __LINE__, "NO TIMERS");
    U_RESET_vReset(FALSE, FALSE);
  }
  DB_DATA_TYPE passed = DB_U32(0);
  DB_ATTRIBUTES attributes{};
  attributes.DataType = D_UNKNOWN;
  attributes.u32TimeOut = DB_NEVER_EXPIRES;
  // A stored STTP replaces the 0 in passed; otherwise that 0 becomes the stored default.
  H_DATABASE_vReadOrSetDefault(FOURCC("STTP"), &passed, P_TESTMODE, &attributes);
  state().u32PassedTests = passed.u32Val;
}

void T_INLINETEST_vHandleMailbox() {
  // Empties the mailbox in one call. Each message, also one of an unknown command, is released
  // once at the bottom of the loop, after its last use.
  while (MSGHEADER* msg = L_MBOX_Receive(M_INLINETEST)) {
    const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (generic->Cmd == CMD_ID_KEY_CHANGE) {
      {
        // T_INLINETEST_vHandleTestKey runs with the lock held, so it must not call set_status,
        // which takes the same mutex.
        MutexGuard lock(RES_INLINETEST);
        T_INLINETEST_vHandleTestKey(reinterpret_cast<const MSG_KEY_CHANGE*>(msg));
      }
      redraw();
      U_KEYBOARD_vLogHandled(M_INLINETEST, reinterpret_cast<const MSG_KEY_CHANGE*>(msg));
    } else if (generic->Cmd == CMD_ID_RUN_SYSTEM) {
      U32 st = 0;
      // The map check runs only in the burn-in state; in any other state the message is just
      // released.
      if (H_DATABASE_bFetchU32(FOURCC("CCST"), &st, nullptr, nullptr) != FALSE && st == STATE_BURN_IN) {
        H_INLINETEST_bVerifyMapChecksums("/usr/torvex/VENDOR/CHARTS/bathorix.md5");
      }
    }
    H_MEMORY_vDumpMail(msg);
  }
}

void T_INLINETEST_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_TEST_CONNECT:
      if (state().bInInlineTest == FALSE) T_INLINETEST_vTakeOver();
      break;
    case SEMA_QUEUE_RX2:
      T_INLINETEST_bHandleRX();
      break;
    case SEMA_TIMER_SONAR_TEST:
      T_INLINETEST_vTimerWork();
      break;
    case SEMA_MBOX_INLINETEST:
      T_INLINETEST_vHandleMailbox();
      break;
    default:
      break;
  }
}

void T_INLINETEST_vMain() {
  T_INLINETEST_vStart();
  // The list is passed anew on each turn, which is how grabbing or releasing the receive queue
  // takes effect.
  for (;;) T_INLINETEST_vHandle(L_SEMA_WaitMultiple(state().aWaitList));
}

// ---- State ----

INLINETEST_STATE T_INLINETEST_sState() {
  // Held for the whole copy, so the fields belong together and the caller can read them without a
  // lock.
  MutexGuard lock(RES_INLINETEST);
  const TASK_STATE& s = state();
  INLINETEST_STATE out{};
  out.eCurrentTest = s.eCurrentTest;
  out.eTestResult = s.eTestResult;
  out.eTestControl = s.eTestControl;
  out.bInInlineTest = s.bInInlineTest;
  out.eCurrentKey = s.eCurrentKey;
  out.u32DisplayValue = s.u32DisplayValue;
  out.s32DisplayColor = s.s32DisplayColor;
  out.s32DisplaySplash = s.s32DisplaySplash;
  out.s32BacklightLevel = s.s32backlightLevelCount;
  out.s32BacklightStepsLeft = s.s32BacklightStepsLeft;
  out.u32ColourCounter = static_cast<U32>(s.s32DisplayNextColor);
  // The sizes are those of the destination, so the task's arrays must be at least as long as the
  // ones in INLINETEST_STATE.
  std::memcpy(out.acStartingTest, s.acStartingTest, sizeof out.acStartingTest);
  std::memcpy(out.acLastKeyAction, s.acLastKeyAction, sizeof out.acLastKeyAction);
  std::memcpy(out.acPrevKeyAction, s.acPrevKeyAction, sizeof out.acPrevKeyAction);
  return out;
}

// Points to the live record, which goes on changing with the tests; the sonar data below is
// returned as a copy. Neither takes the lock.
const V3_TEST_PARAMETERS* T_INLINETEST_pTestParams() { return &state().params; }
SONAR_DISPLAY_DATA T_INLINETEST_sSonarData() { return state().sonar; }

void T_INLINETEST_vResetForTests() {
  // Stopped while the handle is still known, since it is dropped below; T_INLINETEST_vStart then
  // allocates a new one.
  if (state().pUpdateTimer != nullptr) L_TIMER_Stop(state().pUpdateTimer);
  reset_state();
  state().pUpdateTimer = nullptr;
}

// Sets only the two fields that mark a finished take-over. No task is stopped, no layer is
// registered and the receive queue stays out of the wait list.
void T_INLINETEST_vSetTakenOverForTests() {
  MutexGuard lock(RES_INLINETEST);
  state().bInInlineTest = TRUE;
  state().eTestControl = PC_DRIVEN_TEST;
}
