/*
 * Runs the NMEA task: a loop waits on a set of semaphores and, by the one that fired, reads a
 * receive queue, calls the timer hook or empties the mailbox. T_NMEA_vStart sets up defaults,
 * subscriptions, port records and the first wait set, so it has to come before the first
 * T_NMEA_vServeOneEvent. CMD_ID_RUN_SYSTEM then sets the channel rates, starts the timer and,
 * outside simulation and point of sale, stops input from being ignored. Settings arrive as
 * database notices and are kept in file-level variables, which the accessors at the end hand out.
 * Port records are looked up by source id, and a source without a record gives null.
 */
#include "nmea/t_nmea.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "nmea/ais/t_nmea_ais.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea_frames.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_ports.h"
#include "nmea/t_nmea_gpsview.h"
#include "nmea/t_nmea_out.h"
#include "nmea/t_nmea_parse.h"
#include "nmea/t_nmea_rx.h"
#include "nmea/t_uart.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

// Puts the same text into the first 20 slots and null into the last 7, so a title defined this way
// reads alike in each of the 20.
#define NMEA_PHRASE(name, english)                                                                                  \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};


namespace {

constexpr const char* kSource = "./Working/SOURCE/t_nmea";

NMEA_PHRASE(txtGpsOverride, "GPS Receiver Override")
NMEA_PHRASE(txtAuto, "Auto")
NMEA_PHRASE(txtExternalGps, "External GPS")
NMEA_PHRASE(txtInternalGps, "Internal GPS")
NMEA_PHRASE(txtNmeaOutput, "NMEA 0183 Output")
NMEA_PHRASE(txtOff, "Off")
NMEA_PHRASE(txtOn, "On")
NMEA_PHRASE(txtTalkerId, "Configure NMEA Talker ID")
NMEA_PHRASE(txtTalkerIn, "IN - Integrated Navigation (Default)")
NMEA_PHRASE(txtTalkerGp, "GP - Global Positioning System")
NMEA_PHRASE(txtGpsOutput, "GPS Output")
NMEA_PHRASE(txt5Hz, "5 Hz")
NMEA_PHRASE(txt10Hz, "10 Hz")
NMEA_PHRASE(txtGlonass, "GPS GLONASS")
NMEA_PHRASE(txtDiagView, "GPS Diagnostic View")
NMEA_PHRASE(txtPlayback, "Playback")
NMEA_PHRASE(txtSimulation, "Simulation")

struct NMEA_PORT_INITIALIZATION_DATA {
  GPS_SOURCE_ID eSourceID;
  NMEA_PORT_TYPE ePortType;
  U8 u8PortNumber;
  int nBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
  U32 GPSWritePriority;
  FOURCHARID fcidGPSStatus;
};

// Rows are found by eSourceID, so their order carries no meaning. A source needs both a row here
// and an index from T_NMEA_ePortIndex to get a record: ID_NMEA2K_GPS has only the row and
// ID_EXTERNAL_AIS2 only the index, so T_NMEA_pInitPortInfo returns null for both. The AIS row has
// 0 for its transmit queue.
const NMEA_PORT_INITIALIZATION_DATA s_aInitializationData[8] = {
    {ID_NMEA2K_GPS, NMEA_PORT_TYPE_NMEA2K, 0, 0, 0, 0, P_NMEA2K_GPS, 0},
    {ID_INTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 1, 38400, Q_RECEIVE_UART1, Q_TRANSMIT_UART1, P_INTERNAL_GPS,
     FOURCC("GPSI")},
    {ID_EXTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 2, 38400, Q_RECEIVE_UART2, Q_TRANSMIT_UART2, P_EXTERNAL_GPS,
     FOURCC("GPSE")},
    {ID_NETWORK_GPS, NMEA_PORT_TYPE_NETWORK, 0, 0, 0, 0, P_NETWORK_GPS, 0},
    {ID_GATEWAY_ATTACHED_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_GATEWAY_ATTACHED_GPS, FOURCC("GPSG")},
    {ID_REMOTE_EXTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_EXTERNAL_GPS, FOURCC("GPSX")},
    {ID_REMOTE_INTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_INTERNAL_GPS, FOURCC("GPSR")},
    {ID_EXTERNAL_AIS, NMEA_PORT_TYPE_SERIAL, 3, 4800, Q_RECEIVE_UART3, 0, P_HIGHEST, 0},
};

constexpr int s_BaudRates[3] = {38400, 9600, 4800};

// A slot stays null until T_NMEA_pInitPortInfo allocates its record. Later set-ups reuse that
// record, so its address holds until T_NMEA_vResetForTest frees it.
NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_COUNT] = {};
PORT_SCAN_STATUS s_aPortStatusArray[NMEA_SCAN_CHANNELS] = {};

// Copy of "CCST", brought up to date when a notice is handled. It can lag behind the database
// while notices wait in the mailbox, so code that needs the present state fetches "CCST" itself.
std::atomic<U32> s_u32SystemState{STATE_STARTUP};
std::atomic<BOOLEAN> s_sbNmeaOutOn{FALSE};
std::atomic<U32> s_eNmeaTalkerId{NMEA_TALKER_ID_IN};
std::atomic<U32> s_u32SGPP{ID_AUTO_SELECT};
// Passed to T_NMEA_vHandleReceive on each call. It is TRUE from the start, and run_system clears
// it except in simulation and point of sale.
std::atomic<BOOLEAN> s_bIgnoreInput{TRUE};
std::atomic<BOOLEAN> s_bEchoReceivedData{FALSE};
S8 s_s8AcquisitionPeriod = 0;
BOOLEAN s_bPortScanTimeOut = FALSE;
// The acquisition time-out and the start-up automatic mode belong to the
// port state machine and receiver set-up, which are reached through hooks.
BOOLEAN s_balready_disconnected = TRUE;
BOOLEAN s_bcompassIdentified = FALSE;
BOOLEAN s_bCompassMenusOn = FALSE;
std::atomic<U32> s_U32UbloxGPSFreq{UBLOX_INTERNAL_GPS_5HZ};
U32 s_eDataBoxOption = 0;
char s_cEfuseOtpString[NMEA_EFUSE_OTP_BYTES] = {};
char s_cEfuseLlcString[NMEA_EFUSE_LLC_BYTES] = {};
// Time of the last receiver initialisation request; none yet.
bool s_bInitRequested = false;
U64 s_u64LastInitMs = 0;
TIMER_INFO* s_pTimer = nullptr;
bool s_bDiagnosticStart = false;
BOOLEAN s_bSavedSVGD = FALSE;
// Ends with a 0 entry, which L_SEMA_WaitMultiple needs to find the end. The handleTimer hook gets
// this same array and may change it between two waits.
SEMA s_aWaitList[NMEA_WAIT_LIST_SIZE] = {};
std::atomic<bool> s_bStopRequested{false};
std::atomic<bool> s_bRunning{false};

// Gives null in two cases: the id has no port index, as with ID_AUTO_SELECT, or its record has not
// been set up.
NMEA_PORT_INFO* port_of(GPS_SOURCE_ID id) {
  const PORT_INDEX i = T_NMEA_ePortIndex(id);
  return i == PORT_INDEX_COUNT ? nullptr : s_NMEAPortInfo[i];
}
NMEA_PORT_INFO* internal_port() { return s_NMEAPortInfo[PORT_INDEX_INTERNAL_GPS]; }
NMEA_PORT_INFO* external_port() { return s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS]; }

// Adds an id once; a repeat finds itself in the list and changes nothing. The loop stops at index
// 7 of the 9 slots, so the closing 0 lands on index 8 at the latest. With eight ids already in the
// list, a new one is left out.
void wait_add(SEMA s) {
  for (U32 i = 0; i + 1 < NMEA_WAIT_LIST_SIZE; ++i) {
    if (s_aWaitList[i] == s) return;
    if (s_aWaitList[i] == 0) {
      s_aWaitList[i] = s;
      s_aWaitList[i + 1] = 0;
      return;
    }
  }
}

// The array reference of size 5 admits only four-letter names with their NUL; another length does
// not compile.
void subscribe(const char (&name)[5], BOOLEAN changed, BOOLEAN invalid, BOOLEAN updated) {
  H_DATABASE_bRegisterForDataWithConditions(FOURCC(name), M_NMEA, changed, invalid, updated);
}

// The request travels through the task's own mailbox, so the setupSentences hook runs from
// T_NMEA_vHandleMessage once the present message is done, not inside this call. The message goes
// with the mail and is not used here afterwards.
void post_gps_rate(LAYER_ID view) {
  auto* m = H_MEMORY_pNewMessage<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE);
  m->eView = view;
  H_MEMORY_eSendMail(M_NMEA, &m->header.msghdr, NORMAL_PRIORITY);
}

// Blocks the whole task until the queue is empty. An empty queue only shows that the bytes were
// taken from it, so a further 100 ms lets the last ones leave the line; at 9600 baud and ten bits
// a byte that is time for 96 bytes.
void wait_drained(QUEUE q) {
  while (L_QUEUE_Inquire(q) > 0) svc_clock::sleep_ms(100);
  svc_clock::sleep_ms(100);
}

// For binary frames: the length is passed on its own because the bytes may include zeros, and no
// checksum is filled in as T_NMEA_vSendSentence does for text.
void send_bytes(U8 channel, const U8* bytes, size_t n) {
  U_UART_bTransmitData(channel, reinterpret_cast<const char*>(bytes), static_cast<int>(n));
}

// Does nothing while the external port has no serial record. snprintf may use 42 of the 48 bytes,
// which leaves six free behind the text for NMEA_nFillChecksum, which works in place.
void send_external(const char* fmt, int value) {
  NMEA_PORT_INFO* ext = external_port();
  if (ext == nullptr || ext->pSerialInfo == nullptr) return;
  char s[48];
  std::snprintf(s, sizeof s - 6, fmt, value);
  T_NMEA_vSendSentence(ext->pSerialInfo->u8Port, s);
}

}  // namespace

// Offers only the receivers whose status entry is valid and not 0, next to "Auto", which is always
// there. It runs again on every "GPSE" or "GPSI" notice, so the menu follows receivers as they
// come and go.
void T_NMEA_vRebuildReceiverOverride() {
  // The menu keeps the lists it is given: one constant pair of lists for
  // each set of receivers found (lists on the stack would be gone when the
  // menu reads them).
  static const MENU_TITLE kChoices[4][3] = {{&txtAuto},
                                            {&txtAuto, &txtExternalGps},
                                            {&txtAuto, &txtInternalGps},
                                            {&txtAuto, &txtExternalGps, &txtInternalGps}};
  static const U32 kValues[4][3] = {{ID_AUTO_SELECT},
                                    {ID_AUTO_SELECT, ID_EXTERNAL_GPS},
                                    {ID_AUTO_SELECT, ID_INTERNAL_GPS},
                                    {ID_AUTO_SELECT, ID_EXTERNAL_GPS, ID_INTERNAL_GPS}};
  // A bit set used as the row of both tables: 1 for the external receiver, 2 for the internal one,
  // 3 for both. The two tables must therefore keep the same order of rows and columns.
  U32 set = 0;
  U32 v = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("GPSE"), &v, &valid, nullptr) != FALSE && valid != FALSE && v != 0) set |= 1;
  if (H_DATABASE_bFetchU32(FOURCC("GPSI"), &v, &valid, nullptr) != FALSE && valid != FALSE && v != 0) set |= 2;
  // Length of the chosen row: set 0 gives 1, sets 1 and 2 give 2, set 3 gives 3. The unused places
  // at the end of the shorter rows are null titles, so n must not count them.
  const U32 n = set == 3 ? 3 : set == 0 ? 1 : 2;
  // The old entry is taken out first, since the new one differs in length and lists but has the
  // same title and place.
  U_MENU_bUnregisterMainMenuItem(&txtGpsOverride, &UI_Nav);
  U_MENU_bRegisterMainSelectorMenu(&txtGpsOverride, &UI_Nav, MENU_GPS_RECEIVER_OVERRIDE, FOURCC("SGPP"), n,
                                   kChoices[set], kValues[set], M_ADVANCED);
}

namespace {

// Both GPS ports go back to their own write priority before the chosen one is raised; otherwise
// the receiver chosen before would keep the override priority as well. ID_AUTO_SELECT has no port
// index, so for it the work ends after that step.
void on_sgpp(U32 value) {
  s_u32SGPP.store(value);
  if (NMEA_PORT_INFO* e = external_port()) e->GPSWritePriority = P_EXTERNAL_GPS;
  if (NMEA_PORT_INFO* i = internal_port()) i->GPSWritePriority = P_INTERNAL_GPS;
  NMEA_PORT_INFO* chosen = port_of(static_cast<GPS_SOURCE_ID>(value));
  if (chosen == nullptr) return;
  U32 state = s_u32SystemState.load();
  // Read afresh because the state decides below whether the entry expires, and the notice of a
  // change may still be in the mailbox.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE) s_u32SystemState.store(state);
  chosen->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
  const bool forever = state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
  // In simulation and point of sale the choice stands for good. In the other states it is written
  // with an expiry of 4 and lapses unless it is written again.
  H_DATABASE_bUpdateEverythingU32(FOURCC("CGPS"), chosen->eSourceID, P_SELECTED_GPS_OVERRIDE, D_UNKNOWN, nullptr,
                                  forever ? DB_NEVER_EXPIRES : 4);
}

// The flag is stored first and so holds even when the rate is left alone. The rate changes only
// for an external port on channel 2 that is no compass, and not during the inline test.
void on_snoe(BOOLEAN on) {
  s_sbNmeaOutOn.store(on);
  NMEA_PORT_INFO* ext = external_port();
  if (s_u32SystemState.load() == STATE_INLINE_TEST || ext == nullptr || ext->pSerialInfo == nullptr ||
      ext->pSerialInfo->u8Port != 2 || ext->eGPSType == GPS_TYPE_COMPASS) {
    return;
  }
  // In both branches the posted request is handled only after this function has returned, so the
  // sentences are set up after changeBaudRate has run, whichever of the two lines comes first.
  if (on != FALSE) {
    post_gps_rate(UNKNOWN_VIEW);
    NMEA_hooks().changeBaudRate(ext, 4800);
  } else {
    NMEA_hooks().changeBaudRate(ext, 38400);
    ext->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
    post_gps_rate(UNKNOWN_VIEW);
  }
}

void on_new_data(const MESSAGE_NEW_DATA* m) {
  const U32 v = m->dbValue.u32Val;
  switch (m->FourCharId) {
    case FOURCC("SDBO"): s_eDataBoxOption = v; break;
    case FOURCC("GPSE"):
    case FOURCC("GPSI"): T_NMEA_vRebuildReceiverOverride(); break;
    // One frame serves both ports. It goes only to those with a serial record and a receiver known
    // to be u-blox, with a 10 ms pause after each.
    case FOURCC("SGSC"): {
      BOOLEAN glonass = static_cast<BOOLEAN>(v & 0xFF);
      const auto frame = NMEA_aGnssConfig(glonass);
      for (NMEA_PORT_INFO* p : {internal_port(), external_port()}) {
        if (p == nullptr || p->eGPSType != GPS_TYPE_UBLOX || p->pSerialInfo == nullptr) continue;
        send_bytes(p->pSerialInfo->u8Port, frame.data(), frame.size());
        svc_clock::sleep_ms(10);
      }
      break;
    }
    case FOURCC("SNOE"): on_snoe(static_cast<BOOLEAN>(v & 0xFF)); break;
    case FOURCC("SCCG"): post_gps_rate(UNKNOWN_VIEW); break;
    case FOURCC("CVEW"): post_gps_rate(static_cast<LAYER_ID>(static_cast<S32>(v))); break;
    case FOURCC("SNTP"): s_eNmeaTalkerId.store(v); break;
    // The new rate is stored before the hooks run, so a hook that asks T_NMEA_u32UbloxGPSFreq gets
    // the new value. The sentence lies in a writable array because its checksum is filled in
    // place; the closing sleep holds up the task for 100 ms.
    case FOURCC("SGPO"): {
      s_U32UbloxGPSFreq.store(v);
      NMEA_PORT_INFO* in = internal_port();
      NMEA_hooks().transmitUBloxInitialization(NMEA_RESET_HOT, in);
      NMEA_hooks().setupUBloxSentences(in);
      char s[24] = "$PUBX,04*XX\r\n";
      T_NMEA_vSendSentence(1, s);
      svc_clock::sleep_ms(100);
      break;
    }
    case FOURCC("SGPP"): on_sgpp(v); break;
    case FOURCC("CCST"):
      s_u32SystemState.store(v);
      if (v == STATE_INLINE_TEST) T_NMEA_vInitializeGPS(NMEA_RESET_FACTORY, internal_port());
      break;
    // Sends the same sentence, with the same limits of 1 to 10, as CMD_ID_COMPASS_HDG_RATE does;
    // other values are dropped.
    case FOURCC("CHDR"):
      if (v >= 1 && v <= 10) send_external("$PTSI153,%d*XX\r\n", static_cast<int>(v));
      break;
    default:
      break;
  }
}

// Reads the internal port's queue for the receiver's answer to the
// programming frame. TRUE when it acknowledged class 06 id 41.
bool await_program_ack(NMEA_PORT_INFO* in) {
  const QUEUE q = in->pSerialInfo->RxDataQueue;
  U8 frame[RX_SENTENCE_BYTES] = {};
  int n = 0;
  // Counts the 0xB5 bytes taken as the start of a frame. The second one ends the wait with FALSE,
  // so only the first frame begun can bring the acknowledgement.
  int starts = 0;
  U32 length = 0;
  const U64 start_ms = svc_clock::mono_ms();
  while (true) {
    U16 e = 0;
    if (L_QUEUE_Get(q, &e) != 0) {
      // A silent receiver must not stop the task: give up before the sender does.
      if (svc_clock::mono_ms() - start_ms >= NMEA_PROGRAM_WAIT_MS) return false;
      svc_clock::sleep_ms(10);
      continue;
    }
    // An entry holds more than its byte. With any of bits 8 to 11 set it is not taken as data, and
    // the frame under way is given up.
    if ((e & 0x0F00u) != 0) {
      n = 0;
      continue;
    }
    const U8 c = static_cast<U8>(e & 0xFF);
    if (n == 0) {
      if (c != 0xB5) continue;
      if (++starts >= 2) return false;
      frame[n++] = c;
      continue;
    }
    // Lets through only the header B5 62 05 with id 00 or 01, the UBX refusal and acknowledgement.
    // From the fifth byte on any value passes, since length, payload and checksum follow. The size
    // test keeps n inside frame.
    const bool ok = (n == 1 && c == 0x62) || (n == 2 && c == 0x05) || (n == 3 && (c == 0x00 || c == 0x01)) || n >= 4;
    if (!ok || n >= RX_SENTENCE_BYTES) {
      n = 0;
      continue;
    }
    frame[n++] = c;
    // The length is little-endian and counts the payload alone. An acknowledgement has 02 00 here,
    // so length is 2 and the frame is complete at 10 bytes: 6 of header, 2 of payload, 2 of
    // checksum.
    if (n == 6) length = frame[4] + frame[5] * 256u;
    if (n >= 6 && static_cast<U32>(n) == length + 8) {
      U8 a = 0, b = 0;
      // The sum leaves out the two sync bytes and covers class, id, length field and payload,
      // hence length + 4. With a payload of 2 that is bytes 2 to 7, and the given sums stand in
      // bytes 8 and 9.
      NMEA_vUbxChecksum(frame + 2, length + 4, &a, &b);
      log_me("Got Checksum B 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x\n", frame[0], frame[1],
             frame[2], frame[3], frame[4], frame[5], frame[6], frame[7], frame[n - 2], frame[n - 1]);
      log_me("pRxParse->cRunningChecksumB 0x%x, pRxParse->cGivenChecksumB 0x%x\n", b, frame[n - 1]);
      const bool sums = a == frame[n - 2] && b == frame[n - 1];
      // The payload names the message being answered, so an acknowledgement of some other command
      // does not count. The test of length comes first because bytes 6 and 7 are payload only when
      // it is at least 2.
      if (sums && frame[3] == 0x01 && length >= 2 && frame[6] == 0x06 && frame[7] == 0x41) return true;
      n = 0;
    }
  }
}

// Reports its outcome by overwriting the message's Cmd: 0 when the internal port is not online, 1
// when no acknowledgement came, 2 when it did. The reset and the new start of the port follow only
// after 2. The task serves nothing else while it waits here.
void program_efuse(GENERIC_MESSAGE* m) {
  log_me("Sending Program command\n");
  send_bytes(1, kNMEA_UbxProgramOtp.data(), kNMEA_UbxProgramOtp.size());
  svc_clock::sleep_ms(10);
  NMEA_PORT_INFO* in = internal_port();
  if (in == nullptr || in->eState != NMEA_STATE_ONLINE || in->pSerialInfo == nullptr) {
    m->Cmd = static_cast<CMD_ID>(0);
    return;
  }
  m->Cmd = static_cast<CMD_ID>(1);
  if (!await_program_ack(in)) {
    log_me("Got Program NAK \n");
    return;
  }
  m->Cmd = static_cast<CMD_ID>(2);
  log_me("Got Program ACK \n");
  log_me("Sending Reset command\n");
  send_bytes(1, kNMEA_UbxReset.data(), kNMEA_UbxReset.size());
  // The reset frame must leave before the queues are purged.
  wait_drained(in->pSerialInfo->TxDataQueue);
  U_UART_bChangeBaudRate(1, 9600);
  // Purging after the rate change discards what came in at the old rate, so the parser does not
  // join it to the first bytes at the new one.
  L_QUEUE_Purge(in->pSerialInfo->RxDataQueue);
  L_QUEUE_Purge(in->pSerialInfo->TxDataQueue);
  in->eState = NMEA_STATE_OFFLINE;
  in->bSentenceReceived = FALSE;
  T_NMEA_vInitializeGPS(NMEA_RESET_HOT, in);
}

// Turns a remote-control message into a sentence on channel 2 and answers with the checksum of
// that sentence. Types without a format, and a missing external port, end it without an answer.
void relay_remote(const MSG_BLUETOOTH_REMOTE_GENERIC* m) {
  NMEA_PORT_INFO* ext = external_port();
  if (ext == nullptr || ext->pSerialInfo == nullptr) return;
  const char* fmt = nullptr;
  switch (m->eMsgtype) {
    case BLUETOOTH_TYPE_STATUS: fmt = "$PTSI127,%02x*"; break;
    case BLUETOOTH_TYPE_SET_MODE: fmt = "$PTSI126,%02x*"; break;
    case BLUETOOTH_TYPE_BAUDRATE: fmt = "$PTSI128,%02x*"; break;
    case BLUETOOTH_TYPE_POLLINGRATE: fmt = "$PTSI129,%02x*"; break;
    default: return;
  }
  char s[32];
  std::snprintf(s, sizeof s - 6, fmt, m->u8Value);
  // The formats end at the '*', and the length is measured only after this call, so whatever it
  // appends is sent too. Its result is what the answer carries, cut to one byte.
  const int sum = NMEA_nFillChecksum(s);
  U_UART_bTransmitData(2, s, static_cast<int>(std::strlen(s)));
  auto* answer = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_RX);
  answer->eMsgtype = BLUETOOTH_TYPE_CHECKSUM;
  answer->u8Value = static_cast<U8>(sum);
  // Ownership of the new message passes to the hook, which has to release it or hand it on.
  NMEA_hooks().postRemote(&answer->header.msghdr);
}

// Each selector stores 0 or 1 in its database entry, and the change comes back to this task as a
// notice for on_new_data. The lists are static because the menu keeps the pointers it is given.
void register_setup_selectors() {
  static const MENU_TITLE offOn[2] = {&txtOff, &txtOn};
  static const MENU_TITLE talker[2] = {&txtTalkerIn, &txtTalkerGp};
  static const MENU_TITLE rate[2] = {&txt5Hz, &txt10Hz};
  static const U32 values[2] = {0, 1};
  U_MENU_bRegisterMainSelectorMenu(&txtNmeaOutput, &UI_Setup, MENU_NMEA_OUTPUT, FOURCC("SNOE"), 2, offOn, values,
                                   M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(&txtTalkerId, &UI_Setup, MENU_NMEA_TALKER_ID, FOURCC("SNTP"), 2, talker, values,
                                   M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(&txtGpsOutput, &UI_Setup, MENU_GPS_OUTPUT, FOURCC("SGPO"), 2, rate, values,
                                   M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(&txtGlonass, &UI_Setup, MENU_GPS_GLONASS, FOURCC("SGSC"), 2, offOn, values,
                                   M_ADVANCED);
}

// Brings the channels up in order: internal port, then channel 2 if it is free, then the timer and
// the menus. In burn-in and point of sale the channels end up fixed at 4800 baud; in simulation
// and point of sale input stays ignored.
void run_system() {
  const U32 state = s_u32SystemState.load();
  const bool burn_in_or_pos = state == STATE_BURN_IN || state == STATE_POINT_OF_SALE;
  NMEA_PORT_INFO* in = internal_port();
  if (!burn_in_or_pos) {
    // The switch frame goes out at 38400. T_NMEA_vSendSirfSwitchToNmea returns only when its bytes
    // have left the queue, so the rate change that follows does not cut it short.
    U_UART_bChangeBaudRate(1, 38400);
    T_NMEA_vSendSirfSwitchToNmea(1);
  }
  if (in != nullptr && in->pSerialInfo != nullptr) NMEA_hooks().changeBaudRate(in, in->pSerialInfo->nBaudRate);
  // The state as it stands now, not the copy kept from the notices: a PC
  // link that connected before this command arrived has already made it 8,
  // and the notice of that may still wait behind this command. A channel
  // already handed to another claimant stays with it: taking it would leave both
  // tasks reading the one receive queue, and this task's set-up sentences
  // would go out between the claimant's bytes.
  U32 now_state = state;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &now_state, nullptr, nullptr);
  if (now_state != STATE_POINT_OF_SALE && now_state != STATE_PC_CONNECT && now_state != STATE_INLINE_TEST &&
      state != STATE_POINT_OF_SALE && state != STATE_PC_CONNECT && state != STATE_INLINE_TEST &&
      (T_UART_sChannelView(2).taskOwner == 0 || T_UART_sChannelView(2).taskOwner == NMEATASK)) {
    // Allocated, not taken: the serial-port task serves the request later,
    // and a claimant whose character came in between (the PC link's '#')
    // keeps the channel; a take would leave it connected to a line it no
    // longer receives on.
    U_UART_bAllocateChannel(2);
    // The task signals itself: T_NMEA_vServeOneEvent answers by adding the receive queues of
    // channels 2 and 3 to the wait set, without a '$' or '!' having to arrive first.
    L_SEMA_Signal(SEMA_NMEA_DETECTED);
    NMEA_PORT_INFO* ext = external_port();
    if (state != STATE_BURN_IN) T_NMEA_vSendSirfSwitchToNmea(2);
    if (ext != nullptr && ext->pSerialInfo != nullptr) NMEA_hooks().changeBaudRate(ext, ext->pSerialInfo->nBaudRate);
  }
  // SEMA_TIMER_NMEA is in the wait set from the start, so from here on the handleTimer hook is
  // called every 500 ms.
  L_TIMER_Start(s_pTimer, 500, 500, SEMA_TIMER_NMEA);
  s_s8AcquisitionPeriod = 40;
  if (burn_in_or_pos) {
    // This comes after the rate changes above, so 4800 is what remains on channels 0 to 2. The
    // lock then stops the baud scan from moving them.
    for (U8 ch = 0; ch < 3; ++ch) {
      U_UART_bChangeBaudRate(ch, 4800);
      s_aPortStatusArray[ch].bLocked = TRUE;
    }
  }
  register_setup_selectors();
  subscribe("SGSC", TRUE, FALSE, FALSE);
  U32 now = 0;
  // Both hooks may return null, and then their layer is not registered. s_bIgnoreInput is left
  // TRUE on this path, and the detection semaphore is signalled here without waiting for a
  // receiver.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &now, nullptr, nullptr) != FALSE &&
      (now == STATE_SIMULATION || now == STATE_POINT_OF_SALE)) {
    if (DRAW_FUNCTION* diag = NMEA_hooks().diagnosticViewDraw()) {
      // A view of its own (used by no other view), shown when "SVGD" is on.
      U_VIEW_bRegisterLayer(diag, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0, FOURCC("SVGD"), FALSE, &txtPlayback,
                            &txtSimulation, &txtSimulation);
    }
    if (DRAW_FUNCTION* info = NMEA_hooks().infoTrackChartDraw()) {
      U_VIEW_bRegisterLayer(info, INFO_GPS_DIAGNOSTIC_LAYER, DIAGNOSTIC_GPS_CARTOGRAPHY, 0, 0, TRUE, nullptr, nullptr,
                            nullptr);
    }
    L_SEMA_Signal(SEMA_GPS_DETECTED);
  } else {
    s_bIgnoreInput.store(FALSE);
  }
  // The diagnostic view is switched on for this run only: the former "SVGD" is kept, and
  // CMD_ID_SHUTDOWN writes it back when s_bDiagnosticStart is set.
  if (now == STATE_DIAGNOSTIC) {
    s_bDiagnosticStart = true;
    BOOLEAN svgd = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("SVGD"), &svgd, nullptr, nullptr);
    s_bSavedSVGD = svgd;
    H_DATABASE_bUpdateValueBoolean(FOURCC("SVGD"), TRUE, P_NORMAL);
  }
}

// An unchecked cast: the message carries no type but its Cmd, so T must be the one that belongs to
// the Cmd just tested.
template <class T>
const T* as(const GENERIC_MESSAGE* m) {
  return reinterpret_cast<const T*>(m);
}

}  // namespace

// One request a second across all ports, taken also for a port that is
// not serial; only serial ports are sent anything, by device family.
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo) {
  if (pNMEAPortInfo == nullptr) return;
  const U64 now = svc_clock::mono_ms();
  // The flag lets the first request through even when the clock is still below 1000 ms, since
  // s_u64LastInitMs starts at 0. After a request at 5000 ms, one at 5999 is dropped, not put off,
  // and one at 6000 is taken.
  if (s_bInitRequested && now - s_u64LastInitMs < 1000) return;
  s_bInitRequested = true;
  s_u64LastInitMs = now;
  if (pNMEAPortInfo->ePortType != NMEA_PORT_TYPE_SERIAL) return;
  if (pNMEAPortInfo->eGPSType == GPS_TYPE_NAVMAN) {
    NMEA_hooks().transmitNavmanInitialization(eNMEAReset, pNMEAPortInfo);
  } else if (pNMEAPortInfo->eGPSType == GPS_TYPE_COMPASS) {
    // A compass gets no initialisation frame. The first request after it was identified publishes
    // "GPSC" as 0 and marks it disconnected, so further requests do not publish it again.
    if (s_balready_disconnected == FALSE) {
      H_DATABASE_bUpdateEverythingU32(FOURCC("GPSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      s_balready_disconnected = TRUE;
      s_bcompassIdentified = FALSE;
    }
  } else {
    NMEA_hooks().transmitUBloxInitialization(eNMEAReset, pNMEAPortInfo);
  }
}

// PORT_INDEX_COUNT stands for "no port" and is one past the last slot, so it must be tested before
// it is used as an index.
PORT_INDEX T_NMEA_ePortIndex(GPS_SOURCE_ID eSourceID) {
  switch (eSourceID) {
    case ID_NETWORK_GPS: return PORT_INDEX_NETWORK_GPS;
    case ID_GATEWAY_ATTACHED_GPS: return PORT_INDEX_GATEWAY_GPS;
    case ID_EXTERNAL_GPS: return PORT_INDEX_EXTERNAL_GPS;
    case ID_INTERNAL_GPS: return PORT_INDEX_INTERNAL_GPS;
    case ID_REMOTE_EXTERNAL_GPS: return PORT_INDEX_REMOTE_EXTERNAL_GPS;
    case ID_REMOTE_INTERNAL_GPS: return PORT_INDEX_REMOTE_INTERNAL_GPS;
    case ID_EXTERNAL_AIS: return PORT_INDEX_EXTERNAL_AIS;
    case ID_EXTERNAL_AIS2: return PORT_INDEX_EXTERNAL_AIS2;
    default: return PORT_INDEX_COUNT;
  }
}

// Null means either an index out of range or a port not set up yet.
NMEA_PORT_INFO* T_NMEA_psPortInfo(PORT_INDEX eIndex) {
  return eIndex < PORT_INDEX_COUNT ? s_NMEAPortInfo[eIndex] : nullptr;
}

// Sets a port back to its starting values, allocating the record on the first call only. Null
// comes back for a source without an index or a table row.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX index = T_NMEA_ePortIndex(eSourceID);
  if (index == PORT_INDEX_COUNT) return nullptr;
  const NMEA_PORT_INITIALIZATION_DATA* row = nullptr;
  for (const auto& r : s_aInitializationData) {
    if (r.eSourceID == eSourceID) row = &r;
  }
  if (row == nullptr) return nullptr;
  // A reference to the slot itself, so a new record is stored in s_NMEAPortInfo as soon as it is
  // allocated.
  NMEA_PORT_INFO*& port = s_NMEAPortInfo[index];
  if (port == nullptr) port = static_cast<NMEA_PORT_INFO*>(H_MEMORY_pvCalloc(1, sizeof(NMEA_PORT_INFO)));
  // The three buffers are saved before the record is overwritten below, and put back afterwards.
  // Without that a second set-up would lose them. On a first call they are null, as the record
  // comes zeroed.
  NMEA_SERIAL_INFO* serial = port->pSerialInfo;
  RX_PARSE_INFO* parse = port->pRxParseInfo;
  int* sats = port->pnSatsInUse;
  *port = NMEA_PORT_INFO{};
  port->pnSatsInUse = sats;
  port->eState = NMEA_STATE_OFFLINE;
  port->ePortType = row->ePortType;
  port->eSourceID = eSourceID;
  port->GPSWritePriority = row->GPSWritePriority;
  port->fcidGPSStatus = row->fcidGPSStatus;
  // TRUE remains when "SCCG" cannot be fetched.
  BOOLEAN cog = TRUE;
  H_DATABASE_bFetchBoolean(FOURCC("SCCG"), &cog, nullptr, nullptr);
  port->bCalculateCOG = cog;
  if (row->ePortType == NMEA_PORT_TYPE_SERIAL) {
    if (serial == nullptr) serial = static_cast<NMEA_SERIAL_INFO*>(H_MEMORY_pvCalloc(1, sizeof(NMEA_SERIAL_INFO)));
    serial->u8Port = row->u8PortNumber;
    serial->u8BaudRateIndex = 0;
    serial->u8BaudShiftCounter = 0;
    serial->nBaudRate = row->nBaudRate;
    serial->nNewBaudRate = row->nBaudRate;
    serial->RxDataQueue = row->RxDataQueue;
    serial->TxDataQueue = row->TxDataQueue;
    port->pSerialInfo = serial;
    // Abandons a frame that was half received, so the parser starts again at the next '$'. The
    // framing record is not allocated here and may still be null.
    if (parse != nullptr) parse->eReceiveState = WAITING_DOLLAR;
    port->pRxParseInfo = parse;
    // Setting up the port also lifts a scan lock on its channel. Channels from NMEA_SCAN_CHANNELS
    // upwards have no status entry, hence the test.
    if (row->u8PortNumber < NMEA_SCAN_CHANNELS) s_aPortStatusArray[row->u8PortNumber] = PORT_SCAN_STATUS{};
  } else {
    port->pSerialInfo = serial;
    port->pRxParseInfo = parse;
  }
  (void)s_BaudRates;
  return port;
}

// Writes the same defaults at start and on a reset, differing only in priority: P_DEFAULT_SETTING
// at start, P_NORMAL on a reset. A default may thus not replace a stored value, which is why
// "SNTP" and "SNOE" are read back into their variables instead of being assumed.
void T_NMEA_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const U32 p = bForceFactoryDefaults != FALSE ? P_NORMAL : P_DEFAULT_SETTING;
  const auto b = [p](const char(&n)[5], BOOLEAN v, const ARRAY_OF_STRING_PTRS* label = nullptr) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(n), v, p, D_UNKNOWN, label != nullptr ? *label : nullptr,
                                        DB_NEVER_EXPIRES);
  };
  const auto u = [p](const char(&n)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(n), v, p, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  b("SNOE", FALSE);
  b("SNGE", TRUE);
  b("SNNE", TRUE);
  u("SNTP", 0);
  U32 talker = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SNTP"), &talker, nullptr, nullptr) != FALSE) s_eNmeaTalkerId.store(talker);
  b("SVGD", FALSE, &txtDiagView);
  u("SGPP", ID_AUTO_SELECT);
  u("SNAM", 3);
  b("SLBL", TRUE);
  b("SAIS", FALSE);
  H_DATABASE_bUpdateEverythingS32(FOURCC("STCL"), 300, p, D_TIME, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCHO"), 0, p, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  b("SNHL", FALSE);
  u("GPSC", 6);
  s_balready_disconnected = TRUE;
  s_bcompassIdentified = FALSE;
  s_bCompassMenusOn = FALSE;
  u("SGPO", 0);
  b("SGSC", FALSE);
  BOOLEAN out = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SNOE"), &out, nullptr, nullptr);
  s_sbNmeaOutOn.store(out);
}

// The text must be writable, as the checksum goes into it in place; its length is taken
// afterwards. A negative result from NMEA_nFillChecksum means nothing is sent.
void T_NMEA_vSendSentence(U8 u8Channel, char* pcSentence) {
  if (NMEA_nFillChecksum(pcSentence) < 0) return;
  U_UART_bTransmitData(u8Channel, pcSentence, static_cast<int>(std::strlen(pcSentence)));
}

// Does not return until the channel's transmit queue has drained, so the caller may change the
// baud rate straight away.
void T_NMEA_vSendSirfSwitchToNmea(U8 u8Channel) {
  send_bytes(u8Channel, kNMEA_SirfSwitchToNmea.data(), kNMEA_SirfSwitchToNmea.size());
  wait_drained(T_UART_nGetQueue(u8Channel, TRUE));
}

// Owns every message it gets and releases it at the end. A new case must therefore leave by break;
// a return inside the switch would leak the message. Pointers into the message must not be kept.
void T_NMEA_vHandleMessage(GENERIC_MESSAGE* m) {
  if (m == nullptr) return;
  switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (s_bDiagnosticStart) H_DATABASE_bUpdateValueBoolean(FOURCC("SVGD"), s_bSavedSVGD, P_NORMAL);
      break;
    case CMD_ID_NEW_DATA: on_new_data(as<MESSAGE_NEW_DATA>(m)); break;
    case CMD_ID_RESET_POS: T_NMEA_vSetDefaultSettings(TRUE); break;
    case CMD_ID_RUN_SYSTEM: run_system(); break;
    case CMD_ID_NMEA_GPS_DETECT:
      if (NMEA_PORT_INFO* p = port_of(as<GPS_DETECT_MSG>(m)->eSourceID)) {
        p->bSentenceReceived = TRUE;
        NMEA_hooks().gpsDetected(p);
      }
      break;
    // One request serves every serial port whose receiver type is known; a port still disconnected
    // is passed over.
    case CMD_ID_NMEA_GPS_RATE:
      for (NMEA_PORT_INFO* p : s_NMEAPortInfo) {
        if (p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->eGPSType != GPS_TYPE_DISCONNECTED) {
          NMEA_hooks().setupSentences(p, as<GPS_RATE_MSG>(m)->eView);
        }
      }
      break;
    case CMD_ID_NMEA_GPS_RESET: {
      const auto* r = as<GPS_RESET_MSG>(m);
      T_NMEA_vInitializeGPS(r->eNMEAReset, port_of(r->eSourceID));
      break;
    }
    case CMD_ID_PROGRAM_EFUSE: program_efuse(m); break;
    case CMD_ID_COMPASS_HDG_RATE:
    case CMD_ID_COMPASS_PNR_RATE:
    case CMD_ID_COMPASS_TEST_CMD:
    case CMD_ID_COMPASS_MODE_CMD: {
      // Only the low byte counts, and it is taken as signed: 0xFF becomes -1 and fails the lower
      // limit below, and 0x105 becomes 5.
      const int v = static_cast<S8>(as<COMPASS_MSG>(m)->s32CompassCmd & 0xFF);
      const struct {
        CMD_ID cmd;
        int hi;
        const char* fmt;
      } rows[] = {{CMD_ID_COMPASS_HDG_RATE, 10, "$PTSI153,%d*XX\r\n"},
                  {CMD_ID_COMPASS_PNR_RATE, 10, "$PTSI154,%d*XX\r\n"},
                  {CMD_ID_COMPASS_TEST_CMD, 5, "$PTSI151,%d*XX\r\n"},
                  {CMD_ID_COMPASS_MODE_CMD, 4, "$PTSI150,%1d*XX\r\n"}};
      for (const auto& row : rows) {
        // Only the row of this command passes, and only with a value from 1 to its limit. A mode
        // command of 5, for example, sends nothing.
        if (row.cmd != m->Cmd || v < 1 || v > row.hi) continue;
        send_external(row.fmt, v);
        NMEA_PORT_INFO* ext = external_port();
        // After a mode other than 1, one entry is taken off the receive queue and discarded, with
        // a wait of at most 10 ticks.
        if (row.cmd == CMD_ID_COMPASS_MODE_CMD && v != 1 && ext != nullptr && ext->pSerialInfo != nullptr) {
          U16 e = 0;
          L_QUEUE_GetWaitTicks(ext->pSerialInfo->RxDataQueue, &e, 10);
        }
      }
      break;
    }
    case CMD_ID_COMPASS_BAUD_RATE: {
      const S32 v = as<COMPASS_MSG>(m)->s32CompassCmd;
      NMEA_PORT_INFO* ext = external_port();
      // Other rates are ignored. Present and wanted rate are set together, so the record does not
      // show a change still to be made.
      if ((v == 9600 || v == 38400 || v == 4800) && ext != nullptr && ext->pSerialInfo != nullptr) {
        send_external("$PTSI152,%d*XX\r\n", v);
        ext->pSerialInfo->nBaudRate = v;
        ext->pSerialInfo->nNewBaudRate = v;
        U_UART_bChangeBaudRate(ext->pSerialInfo->u8Port, static_cast<U32>(v));
      }
      break;
    }
    case CMD_ID_BLUETOOTH_REMOTE_TX: relay_remote(as<MSG_BLUETOOTH_REMOTE_GENERIC>(m)); break;
    default: break;
  }
  H_MEMORY_vDumpMail(&m->msghdr);
}

// Prepares all that the loop relies on. The port records come before the wait set is filled, so a
// receive semaphore served later finds its port.
void T_NMEA_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_NMEA_vMain", static_cast<long>(syscall(SYS_gettid)));
  // Here a result other than FALSE is taken to mean that the mailbox name was registered before,
  // and the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES) !=
      FALSE) {
    ERROR_error(kSource, __LINE__, "Somebody else registered the NMEA Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  T_NMEA_vSetDefaultSettings(FALSE);
  subscribe("SGPP", TRUE, FALSE, TRUE);
  subscribe("SNOE", TRUE, FALSE, TRUE);
  subscribe("SNTP", TRUE, FALSE, TRUE);
  subscribe("CCST", TRUE, FALSE, FALSE);
  subscribe("CVEW", TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  subscribe("SCCG", TRUE, FALSE, FALSE);
  T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  H_DATABASE_bUpdateEverythingU32(FOURCC("GPSI"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_UART_bAllocateChannel(1);
  // On channel 2 the first character picks the use: '=' leads to the echo mode, while '$' and '!'
  // further down lead to normal reception.
  U_UART_bRegisterForChannel(2, '=', SEMA_OPEN_GPS_CHANNEL);
  subscribe("GPSI", TRUE, TRUE, FALSE);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  H_DATABASE_bUpdateEverythingU32(FOURCC("GPSE"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_UART_bRegisterForChannel(2, '$', SEMA_NMEA_DETECTED);
  subscribe("GPSE", TRUE, TRUE, FALSE);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SITP"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_UART_bRegisterForChannel(2, '!', SEMA_NMEA_DETECTED);
  U_UART_bRegisterForChannel(3, '!', SEMA_NMEA_DETECTED);
  T_NMEA_vAisInit();
  for (PORT_SCAN_STATUS& s : s_aPortStatusArray) s = PORT_SCAN_STATUS{};
  s_bPortScanTimeOut = FALSE;
  subscribe("GPSC", TRUE, TRUE, FALSE);
  U32 v = 0;
  BOOLEAN valid = FALSE;
  // Without a valid "SGPO" the variable keeps its value, 5 Hz at start.
  if (H_DATABASE_bFetchU32(FOURCC("SGPO"), &v, &valid, nullptr) != FALSE && valid != FALSE) s_U32UbloxGPSFreq.store(v);
  subscribe("SGPO", TRUE, FALSE, TRUE);
  s_cEfuseOtpString[0] = '\0';
  s_cEfuseLlcString[0] = '\0';
  if (H_DATABASE_bFetchU32(FOURCC("SDBO"), &v, nullptr, nullptr) != FALSE) s_eDataBoxOption = v;
  subscribe("SDBO", TRUE, FALSE, FALSE);
  s_pTimer = L_TIMER_Allocate();
  if (s_pTimer == nullptr) {
    ERROR_error(kSource, __LINE__, "NO TIMER");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The queues of channels 2 and 3 are left out and join only after detection. Clearing the whole
  // array first guarantees the closing 0 behind the five ids.
  const SEMA initial[] = {SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1, SEMA_NMEA_DETECTED, 0};
  for (SEMA& s : s_aWaitList) s = 0;
  for (U32 i = 0; initial[i] != 0; ++i) s_aWaitList[i] = initial[i];
}

// Waits for one semaphore and serves it to the end. Work done here is serial, so a long message
// handler also holds up reception and the timer tick.
void T_NMEA_vServeOneEvent() {
  const SEMA fired = L_SEMA_WaitMultiple(s_aWaitList);
  switch (fired) {
    case SEMA_QUEUE_RX1: T_NMEA_vHandleReceive(s_bIgnoreInput.load(), internal_port()); break;
    case SEMA_QUEUE_RX2:
      // Channel 2's queue is read only while the channel is this task's: a
      // claimant that holds it (the PC link) reads it alone.
      if (T_UART_sChannelView(2).taskOwner != NMEATASK) {
        // Without this the claimant's incoming bytes could go on waking this loop. The next
        // SEMA_NMEA_DETECTED puts the queue back into the wait set.
        T_NMEA_vRemoveWait(s_aWaitList, SEMA_QUEUE_RX2);
      } else if (s_bEchoReceivedData.load() != FALSE) {
        // Echo mode copies channel 2's input byte for byte to channel 1 and parses none of it. The
        // upper bits of each entry are dropped.
        U16 e = 0;
        while (L_QUEUE_Get(Q_RECEIVE_UART2, &e) == 0) {
          const char c = static_cast<char>(e & 0xFF);
          U_UART_bTransmitData(1, &c, 1);
        }
      } else {
        T_NMEA_vHandleReceive(s_bIgnoreInput.load(), external_port());
      }
      break;
    case SEMA_QUEUE_RX3:
      T_NMEA_vHandleReceive(s_bIgnoreInput.load(), s_NMEAPortInfo[PORT_INDEX_EXTERNAL_AIS]);
      break;
    case SEMA_NMEA_DETECTED:
      // The signal does not say which channel it came from, so both queues are added. A repeated
      // signal does no harm, as wait_add skips ids already present.
      wait_add(SEMA_QUEUE_RX2);
      wait_add(SEMA_QUEUE_RX3);
      break;
    case SEMA_OPEN_GPS_CHANNEL: {
      U16 e = 0;
      // Takes one entry off the queue before echo mode starts, so it is not echoed. After that the
      // mode stays on for as long as the task runs.
      L_QUEUE_Get(Q_RECEIVE_UART2, &e);
      wait_add(SEMA_QUEUE_RX2);
      s_bEchoReceivedData.store(TRUE);
      break;
    }
    case SEMA_TIMER_NMEA: NMEA_hooks().handleTimer(s_aWaitList); break;
    case SEMA_MBOX_NMEA:
      // Empties the mailbox instead of taking one message, so several that arrived under one
      // signal are all served. A signal with an empty mailbox, as T_NMEA_vRequestStop sends,
      // simply falls through.
      for (MsgHeader* m = L_MBOX_Receive(M_NMEA); m != nullptr; m = L_MBOX_Receive(M_NMEA)) {
        T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
      }
      break;
    default: break;
  }
}

void T_NMEA_vMain() {
  T_NMEA_vStart();
  s_bRunning.store(true);
  while (!s_bStopRequested.load()) T_NMEA_vServeOneEvent();
  s_bRunning.store(false);
}

U32 T_NMEA_u32SystemState() { return s_u32SystemState.load(); }
BOOLEAN T_NMEA_bEchoReceivedData() { return s_bEchoReceivedData.load(); }
BOOLEAN T_NMEA_bIgnoreInput() { return s_bIgnoreInput.load(); }
BOOLEAN T_NMEA_bNmeaOutOn() { return s_sbNmeaOutOn.load(); }
U32 T_NMEA_eTalkerId() { return s_eNmeaTalkerId.load(); }
void T_NMEA_vSetTalkerIdForTest(U32 eTalker) { s_eNmeaTalkerId.store(eTalker); }
void T_NMEA_vSetSystemStateForTest(U32 u32State) { s_u32SystemState.store(u32State); }
U32 T_NMEA_u32SGPP() { return s_u32SGPP.load(); }
// Null for a channel that the baud scan does not cover; callers have to test for it.
PORT_SCAN_STATUS* T_NMEA_psPortScanStatus(U8 u8Channel) {
  return u8Channel < NMEA_SCAN_CHANNELS ? &s_aPortStatusArray[u8Channel] : nullptr;
}
char* T_NMEA_pcEfuseOtpString() { return s_cEfuseOtpString; }
char* T_NMEA_pcEfuseLlcString() { return s_cEfuseLlcString; }
const SEMA* T_NMEA_psWaitList() { return s_aWaitList; }
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore) { s_bIgnoreInput.store(bIgnore); }
U32 T_NMEA_u32UbloxGPSFreq() { return s_U32UbloxGPSFreq.load(); }
// This and the next four accessors give the address of a plain variable, not an atomic one. The
// holder changes it in place, so use from another task would need its own guard.
S8* T_NMEA_ps8AcquisitionPeriod() { return &s_s8AcquisitionPeriod; }
BOOLEAN* T_NMEA_pbPortScanTimeOut() { return &s_bPortScanTimeOut; }
BOOLEAN* T_NMEA_pbAlreadyDisconnected() { return &s_balready_disconnected; }
BOOLEAN* T_NMEA_pbCompassIdentified() { return &s_bcompassIdentified; }
BOOLEAN* T_NMEA_pbCompassMenusOn() { return &s_bCompassMenusOn; }

// The flag is set before the signal. The other way round, the loop could wake, still read false
// and go back to waiting.
void T_NMEA_vRequestStop() {
  s_bStopRequested.store(true);
  L_SEMA_Signal(SEMA_MBOX_NMEA);
}
bool T_NMEA_bRunning() { return s_bRunning.load(); }

// Puts the variables back to their starting values between tests. It frees port records that the
// loop uses, so the task must not be running.
void T_NMEA_vResetForTest() {
  for (NMEA_PORT_INFO*& p : s_NMEAPortInfo) {
    if (p == nullptr) continue;
    // The buffers go before the record that holds their addresses. The loop variable is a
    // reference, so the slot itself becomes null and the next T_NMEA_pInitPortInfo allocates anew.
    H_MEMORY_vFree(p->pSerialInfo);
    H_MEMORY_vFree(p->pRxParseInfo);
    H_MEMORY_vFree(p->pnSatsInUse);
    H_MEMORY_vFree(p);
    p = nullptr;
  }
  for (PORT_SCAN_STATUS& s : s_aPortStatusArray) s = PORT_SCAN_STATUS{};
  T_NMEA_vResetParserForTest();
  T_NMEA_vResetOutputForTest();
  T_NMEA_vResetGpsViewForTest();
  T_NMEA_vAisResetForTest();
  s_u32SystemState.store(STATE_STARTUP);
  s_sbNmeaOutOn.store(FALSE);
  s_eNmeaTalkerId.store(NMEA_TALKER_ID_IN);
  s_u32SGPP.store(ID_AUTO_SELECT);
  s_bIgnoreInput.store(TRUE);
  s_bEchoReceivedData.store(FALSE);
  s_bInitRequested = false;
  s_s8AcquisitionPeriod = 0;
  s_bPortScanTimeOut = FALSE;
  s_balready_disconnected = TRUE;
  s_bcompassIdentified = FALSE;
  s_bCompassMenusOn = FALSE;
  s_U32UbloxGPSFreq.store(UBLOX_INTERNAL_GPS_5HZ);
  T_NMEA_vResetGpsForTest();
  T_NMEA_vResetPortsForTest();
  s_pTimer = nullptr;
  s_bDiagnosticStart = false;
  s_cEfuseOtpString[0] = s_cEfuseLlcString[0] = '\0';
  for (SEMA& s : s_aWaitList) s = 0;
  s_bStopRequested.store(false);
}
