/*
 * Finds out what receiver or heading sensor sits on a port, configures it, and publishes its
 * presence to the database, views and menus. The setup and initialisation functions write to a
 * serial channel and sleep between commands, while the request functions such as T_NMEA_vResetGPS
 * only fill a message and post it to M_NMEA. T_NMEA_vGPSDetected does its registrations once and
 * on later calls just renews short-lived database items. Sentence rates hang on the port's
 * eSentenceRate, which T_NMEA_vSetupSentences stores before it calls a device's setup. The file's
 * static flags carry detection and acquisition state from call to call.
 */
#include "nmea/t_nmea_gps.h"

#include "nmea/ais/t_nmea_ais.h"

#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_uart.h"
#include "nmea/u_uart.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

// Puts one English text in the first 20 slots and null in the last seven, so an index below 20
// gives the same words.
#define GPS_PHRASE(name, english)                                                                                   \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

// The menu calls below use the address of such an array to register an entry and again to remove
// it, so both must name the same array.
GPS_PHRASE(txtCalibrationStart, "Compass Calibration Start")
GPS_PHRASE(txtCalibrationStop, "Compass Calibration Stop")
GPS_PHRASE(txtHeadingOffset, "Heading Offset")
GPS_PHRASE(txtHeadingLine, "Heading Line")
GPS_PHRASE(txtOff, "Off")
GPS_PHRASE(txtOn, "On")
GPS_PHRASE(txtPitch, "Pitch")
GPS_PHRASE(txtRoll, "Roll")
GPS_PHRASE(txtHeading, "Heading")
GPS_PHRASE(txtPlayback, "Playback")
GPS_PHRASE(txtSimulation, "Simulation")

constexpr U32 kLiveTimeout = 4;  // seconds

// "$PUBX,40" rates by profile, [5 Hz, 10 Hz].
constexpr int cRateInitRatesDiag[2][6] = {{5, 5, 10, 10, 0, 0}, {5, 10, 5, 20, 0, 0}};
// Differs from the diagnostic table in the 5 Hz row alone, where GSV comes every 5 solutions
// instead of 10.
constexpr int cRateInitRatesTest[2][6] = {{5, 5, 5, 10, 0, 0}, {5, 10, 5, 20, 0, 0}};
// A rate counts navigation solutions per sentence. At 5 Hz a solution takes 200 ms, so GGA at 5
// comes once a second; the 10 Hz row needs 10 for the same. A 0 turns the sentence off.
constexpr int cRateInitRatesChart[2][6] = {{1, 5, 0, 0, 0, 0}, {1, 10, 0, 0, 0, 0}};
// Gives the column order of the three tables above; reordering one without the others would set
// rates on the wrong sentences.
constexpr const char* kUbloxSentences[6] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};

// "$PSRF103" rates by message 04, 00, 03, 02, 05, 01, 07.
constexpr int kNavmanMessages[7] = {4, 0, 3, 2, 5, 1, 7};
// Columns follow kNavmanMessages, so the third value, 10, belongs to message 03.
constexpr int cNavmanRatesDiag[7] = {5, 5, 10, 10, 0, 0, 5};
constexpr int cNavmanRatesDiagNoFix[7] = {1, 1, 2, 2, 0, 0, 1};
constexpr int cNavmanRatesTest[7] = {5, 5, 5, 10, 0, 0, 5};
constexpr int cNavmanRatesChart[7] = {1, 5, 0, 0, 0, 0, 0};

// While TRUE, the automatic acquisition mode sends nothing. Set by a cold start or once mode 2 has
// gone out, cleared when a fixed mode is sent at start-up.
BOOLEAN s_bStartupAutoModeFix = FALSE;
U32 s_u32AcquisitionTimeOut = 40;
// Guards the one-time registrations in T_NMEA_vGPSDetected.
BOOLEAN s_bGPSDetected = FALSE;
BOOLEAN s_bExtGPSConnected = FALSE;

// Must pass before pSerialInfo is dereferenced; the setup functions return without sending when it
// fails.
bool serial(const NMEA_PORT_INFO* p) {
  return p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr;
}

// The length comes from the array type, so it can't disagree with the frame. The pause blocks the
// calling task.
template <size_t N>
void send_frame(U8 channel, const std::array<U8, N>& frame, U64 pause_ms) {
  U_UART_bTransmitData(channel, reinterpret_cast<const char*>(frame.data()), static_cast<int>(N));
  svc_clock::sleep_ms(pause_ms);
}

// Fills the checksum of a formatted template ending in "*XX\r\n" and sends it.
void send_text(U8 channel, const char* text, U64 pause_ms) {
  // A writable copy is needed because the checksum is filled in place and callers pass string
  // literals.
  char s[80];
  std::snprintf(s, sizeof s, "%s", text);
  T_NMEA_vSendSentence(channel, s);
  svc_clock::sleep_ms(pause_ms);
}

// The array size admits just four-character ids plus the NUL. An item that can't be fetched reads
// as FALSE, and any nonzero value becomes exactly TRUE, which lets callers compare results
// directly.
BOOLEAN fetch_bool(const char (&id)[5]) {
  BOOLEAN v = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC(id), &v, nullptr, nullptr) == FALSE) return FALSE;
  return v != FALSE ? TRUE : FALSE;
}

void post_to_nmea(GENERIC_MESSAGE* m) { H_MEMORY_eSendMail(M_NMEA, &m->msghdr, NORMAL_PRIORITY); }

// Mode, test, baud rate and message rates share this one message shape; the command id tells how
// the value is to be read.
void post_compass(CMD_ID cmd, S32 value) {
  auto* m = H_MEMORY_pNewMessage<COMPASS_MSG>(cmd);
  m->s32CompassCmd = value;
  post_to_nmea(&m->header);
}

NMEA_PORT_INFO* external_port() { return T_NMEA_psPortInfo(PORT_INDEX_EXTERNAL_GPS); }

// The calibration actions run in the menu task: they use the external
// port's fixed channel and its receive queue, never the port record the
// NMEA task may be rewriting meanwhile.
constexpr U8 kExternalChannel = 2;

void send_compass(const char* fmt, int value) {
  char s[40];
  // Formatting stops six bytes short of the buffer's end, leaving room for the checksum, CR, LF
  // and NUL written after the '*'.
  std::snprintf(s, sizeof s - 6, fmt, value);
  T_NMEA_vSendSentence(kExternalChannel, s);
}

}  // namespace

// Returns six rates in kUbloxSentences order. A frequency other than the 10 Hz constant picks the
// 5 Hz row, and an unknown rate falls to the chart table.
const int* T_NMEA_pnUbloxRates(NMEA_SENTENCE_RATE eRate, U32 u32Freq) {
  const int f = u32Freq == UBLOX_INTERNAL_GPS_10HZ ? 1 : 0;
  switch (eRate) {
    case NMEA_SENTENCE_RATE_DIAG: return cRateInitRatesDiag[f];
    case NMEA_SENTENCE_RATE_TEST: return cRateInitRatesTest[f];
    default: return cRateInitRatesChart[f];
  }
}

// Both items must be present and valid: IGSM at 2 with IPFI at 1 is a fix, while IGSM at 1 is none
// whatever IPFI holds.
BOOLEAN T_NMEA_bHaveFix() {
  U32 gsm = 0, pfi = 0;
  BOOLEAN gsm_valid = FALSE, pfi_valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("IGSM"), &gsm, &gsm_valid, nullptr) == FALSE || gsm_valid == FALSE || gsm <= 1) {
    return FALSE;
  }
  if (H_DATABASE_bFetchU32(FOURCC("IPFI"), &pfi, &pfi_valid, nullptr) == FALSE || pfi_valid == FALSE || pfi == 0) {
    return FALSE;
  }
  return TRUE;
}

// Precedence matters: the in-line test state beats "SNOE" on port 2, which beats the rate stored
// in the port record.
const int* T_NMEA_pnNavmanRates(const NMEA_PORT_INFO* p) {
  if (T_NMEA_u32SystemState() == STATE_INLINE_TEST) return cNavmanRatesTest;
  // Takes the with-fix table without asking for a fix, unlike the DIAG case below.
  if (serial(p) && p->pSerialInfo->u8Port == 2 && fetch_bool("SNOE") != FALSE) return cNavmanRatesDiag;
  switch (p->eSentenceRate) {
    case NMEA_SENTENCE_RATE_DIAG: return T_NMEA_bHaveFix() != FALSE ? cNavmanRatesDiag : cNavmanRatesDiagNoFix;
    case NMEA_SENTENCE_RATE_TEST: return cNavmanRatesTest;
    default: return cNavmanRatesChart;
  }
}

// Addresses both receiver families, since the type isn't known yet and the replies decide it. The
// pauses add up to 330 ms: 130 in the u-blox setup and 200 here.
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* p) {
  if (!serial(p)) return;
  T_NMEA_vSetupUBloxSentences(p);
  const U8 ch = p->pSerialInfo->u8Port;
  send_text(ch, "$PUBX,04*XX\r\n", 100);
  send_text(ch, "$PSRF101,0,0,0,0,0,0,12,1*XX\r\n", 100);
}

void T_NMEA_vSetupSentences(NMEA_PORT_INFO* p, LAYER_ID eView) {
  // Relies on the order of the type enum: values below GPS_TYPE_UBLOX get no setup.
  if (p == nullptr || p->eGPSType < GPS_TYPE_UBLOX) return;
  const LAYER_ID view = eView == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : eView;
  NMEA_SENTENCE_RATE rate = NMEA_SENTENCE_RATE_CHART;
  COMPASS_MODE mode = COMPASS_NORMAL_MODE;
  if (view == DIAGNOSTIC_GPS_CARTOGRAPHY) {
    rate = NMEA_SENTENCE_RATE_DIAG;
    mode = COMPASS_DIAG_MODE;
  } else if (view == IN_LINE_TEST_LAYER) {
    rate = NMEA_SENTENCE_RATE_TEST;
  }
  // Overrides the rate but leaves the compass mode as the view chose it.
  if (serial(p) && p->pSerialInfo->u8Port == 2 && fetch_bool("SNOE") != FALSE) rate = NMEA_SENTENCE_RATE_DIAG;
  if (rate == p->eSentenceRate) {
    // An unchanged rate normally ends the call. The internal receiver is the exception: while
    // course calculation needs VELNED and none has arrived, the setup is sent again.
    const bool velned_missing =
        p->eSourceID == ID_INTERNAL_GPS && p->bCalculateCOG != FALSE && p->bReceivedVELNED == FALSE;
    if (!velned_missing) return;
  }
  // Must be stored before the dispatch, because the setup functions read their table choice from
  // it.
  p->eSentenceRate = rate;
  switch (p->eGPSType) {
    case GPS_TYPE_NAVMAN: T_NMEA_vSetupNavmanSentences(p); break;
    case GPS_TYPE_COMPASS: post_compass(CMD_ID_COMPASS_MODE_CMD, mode); break;
    case GPS_TYPE_UBLOX: T_NMEA_vSetupUBloxSentences(p); break;
    default: break;
  }
}

void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* p) {
  if (!serial(p)) return;
  const U8 ch = p->pSerialInfo->u8Port;
  send_frame(ch, kUBX_EFUSE_readOtp, 30);
  send_frame(ch, kUBX_EFUSE_readLlc, 10);
  const int* rates = T_NMEA_pnUbloxRates(p->eSentenceRate, T_NMEA_u32UbloxGPSFreq());
  for (int i = 0; i < 6; ++i) {
    char s[48];
    std::snprintf(s, sizeof s, "$PUBX,40,%s,0,%d,0,0*XX\r\n", kUbloxSentences[i], rates[i]);
    send_text(ch, s, 10);
  }
  const bool diag = p->eSentenceRate == NMEA_SENTENCE_RATE_DIAG;
  send_frame(ch, NMEA_aPosllhConfig(diag ? 10 : 0), 10);
  // Stays 0 unless the internal receiver needs VELNED to calculate course; then it is 1 for the
  // chart and unknown rates, 5 for diagnostic and test.
  U8 velned = 0;
  if (p->eSourceID == ID_INTERNAL_GPS && p->bCalculateCOG != FALSE) {
    const bool chart = p->eSentenceRate == NMEA_SENTENCE_RATE_CHART || p->eSentenceRate == NMEA_SENTENCE_RATE_UNKNOWN;
    velned = chart ? 1 : 5;
  }
  send_frame(ch, NMEA_aVelnedConfig(velned), 10);
  // A missing "SGSC" reads as FALSE, which leaves GLONASS off in the frame.
  send_frame(ch, NMEA_aGnssConfig(fetch_bool("SGSC")), 10);
}

// Sends one command per message. In the chart table the first pair is message 4 at rate 1, giving
// "$PSRF103,04,00,01,01", and a rate of 0 silences a message.
void T_NMEA_vSetupNavmanSentences(NMEA_PORT_INFO* p) {
  if (!serial(p)) return;
  const int* rates = T_NMEA_pnNavmanRates(p);
  for (int i = 0; i < 7; ++i) {
    char s[40];
    std::snprintf(s, sizeof s, "$PSRF103,%02d,00,%02d,01*XX\r\n", kNavmanMessages[i], rates[i]);
    send_text(p->pSerialInfo->u8Port, s, 10);
  }
}

// Protocol 0 in the sentence selects SiRF binary at 38400 baud. The function returns after the
// transmit queue has drained, so the command isn't still queued when the caller goes on.
void T_NMEA_vNavmanSwitchToBinary(NMEA_SERIAL_INFO* pSerialInfo) {
  if (pSerialInfo == nullptr) return;
  char s[40] = "$PSRF100,0,38400,8,1,0*XX\r\n";
  T_NMEA_vSendSentence(pSerialInfo->u8Port, s);
  while (L_QUEUE_Inquire(pSerialInfo->TxDataQueue) > 0) svc_clock::sleep_ms(100);
  // An empty queue doesn't prove the last bytes have left the UART, hence one more pause.
  svc_clock::sleep_ms(100);
}

void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* p) {
  if (!serial(p)) return;
  const U8 ch = p->pSerialInfo->u8Port;
  if (eNMEAReset == NMEA_RESET_COLD) {
    send_frame(ch, kUBX_ColdStart_Initialization, 100);
    // Set before T_NMEA_vTransmitAcquisitionMode runs below, so in automatic mode no receiver mode
    // follows the cold start.
    s_bStartupAutoModeFix = TRUE;
  }
  T_NMEA_vSetupSentences(p, UNKNOWN_VIEW);
  const bool ten_hz = T_NMEA_u32UbloxGPSFreq() == UBLOX_INTERNAL_GPS_10HZ;
  // The measurement period must match the table row T_NMEA_pnUbloxRates picks from the same
  // frequency: 100 ms for 10 Hz, 200 ms for 5 Hz.
  send_frame(ch, NMEA_aMeasurementRate(ten_hz ? 100 : 200), 100);
  send_frame(ch, kUBX_SBAS_Initialization, 100);
  send_frame(ch, kUBX_DisableWarnings, 10);
  // Stays 0 when "SNAM" can't be fetched, so mode 0 is sent.
  U32 mode = 0;
  H_DATABASE_bFetchU32(FOURCC("SNAM"), &mode, nullptr, nullptr);
  T_NMEA_vTransmitAcquisitionMode(mode, TRUE, ch);
  svc_clock::sleep_ms(10);
}

// Cold and factory resets differ in the last field, 4 or 8; other reset kinds go straight to the
// sentence setup.
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* p) {
  if (!serial(p)) return;
  const U8 ch = p->pSerialInfo->u8Port;
  if (eNMEAReset == NMEA_RESET_COLD) {
    send_text(ch, "$PSRF101,0,0,0,0,0,0,12,4*XX\r\n", 100);
  } else if (eNMEAReset == NMEA_RESET_FACTORY) {
    send_text(ch, "$PSRF101,0,0,0,0,0,0,12,8*XX\r\n", 100);
  }
  T_NMEA_vSetupSentences(p, UNKNOWN_VIEW);
  send_text(ch, "$PSRF103,00,6,00,0*XX\r\n", 100);
}

// Modes 0 to 2 are fixed and sent at start-up only. Higher values are automatic: with the flag
// clear, each call without a fix sends mode 0, and the first non-start-up call with a fix sends
// mode 2 and sets the flag. Losing the fix later sends nothing until the flag is cleared.
void T_NMEA_vTransmitAcquisitionMode(U32 u32AcquisitionMode, BOOLEAN bStartUp, U8 u8Port) {
  if (u32AcquisitionMode <= 2) {
    if (bStartUp == FALSE) return;
    const auto frame = NMEA_aReceiverMode(static_cast<U8>(u32AcquisitionMode));
    U_UART_bTransmitData(u8Port, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
    s_bStartupAutoModeFix = FALSE;
    return;
  }
  const BOOLEAN fix = T_NMEA_bHaveFix();
  if (fix == FALSE && s_bStartupAutoModeFix == FALSE) {
    const auto frame = NMEA_aReceiverMode(0);
    U_UART_bTransmitData(u8Port, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
  } else if (fix != FALSE && bStartUp == FALSE && s_bStartupAutoModeFix == FALSE) {
    const auto frame = NMEA_aReceiverMode(2);
    U_UART_bTransmitData(u8Port, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
    s_bStartupAutoModeFix = TRUE;
  }
}

// Meant to be called repeatedly while data arrives: IPFI and CGPS are written with a four-second
// lifetime and lapse without a new call.
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* p) {
  if (p == nullptr) return;
  U32 sgpp = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SGPP"), &sgpp, nullptr, nullptr) != FALSE && sgpp != T_NMEA_u32SGPP()) {
    H_DATABASE_bUpdateValueU32(FOURCC("SGPP"), sgpp, P_NORMAL);
  }
  if (s_bGPSDetected == FALSE) {
    if (DRAW_FUNCTION* diag = NMEA_hooks().diagnosticViewDraw()) {
      // A view of its own (used by no other view), shown when "SVGD" is on.
      U_VIEW_bRegisterLayer(diag, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0, FOURCC("SVGD"), FALSE, &txtPlayback,
                            &txtSimulation, &txtSimulation);
    }
    if (DRAW_FUNCTION* info = NMEA_hooks().infoTrackChartDraw()) {
      U_VIEW_bRegisterLayer(info, INFO_GPS_DIAGNOSTIC_LAYER, DIAGNOSTIC_GPS_CARTOGRAPHY, 0, 0, TRUE, nullptr, nullptr,
                            nullptr);
    }
    U_MENU_bRegisterTab(&UI_Nav, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
    T_NMEA_vRebuildReceiverOverride();
    // Signalled after the views and the tab are registered, so a task woken by it finds them in
    // place.
    L_SEMA_Signal(SEMA_GPS_DETECTED);
    s_bGPSDetected = TRUE;
  }
  U32 pfi = 0;
  // Writes back the value just read, or 0 if there was none, to renew its lifetime rather than
  // change it.
  if (H_DATABASE_bFetchU32(FOURCC("IPFI"), &pfi, nullptr, nullptr) == FALSE) pfi = 0;
  H_DATABASE_bUpdateEverythingU32(FOURCC("IPFI"), pfi, p->GPSWritePriority, D_UNKNOWN, nullptr, kLiveTimeout);
  H_DATABASE_bUpdateEverythingU32(FOURCC("CGPS"), p->eSourceID, p->GPSWritePriority, D_UNKNOWN, nullptr,
                                  kLiveTimeout);
  BOOLEAN* disconnected = T_NMEA_pbAlreadyDisconnected();
  if (p->eGPSType != GPS_TYPE_COMPASS) {
    p->nDataTimeout = 0;
    p->nWarmStarts = 0;
    // Data from a port marked disconnected proves a device is there, so it counts as legacy until
    // a sentence identifies it. This comes before the status item below publishes the type.
    if (p->eGPSType == GPS_TYPE_DISCONNECTED) p->eGPSType = GPS_TYPE_LEGACY;
  } else if (pfi != 0 && *disconnected != FALSE) {
    // Happens once per disconnection: it needs a nonzero IPFI and the flag, which is cleared right
    // after.
    H_DATABASE_bUpdateEverythingU32(FOURCC("GPSC"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    *disconnected = FALSE;
    p->nDataTimeout = 0;
    p->nWarmStarts = 0;
  } else {
    p->nDataTimeout = 0;
    p->nWarmStarts = 0;
  }
  // An id of 0 means the port has no status item.
  if (p->fcidGPSStatus != 0) {
    H_DATABASE_bUpdateEverythingU32(p->fcidGPSStatus, p->eGPSType, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  if (p->eSourceID == ID_EXTERNAL_GPS) {
    s_bExtGPSConnected = TRUE;
    if (serial(p)) {
      if (PORT_SCAN_STATUS* s = T_NMEA_psPortScanStatus(p->pSerialInfo->u8Port)) s->bLocked = TRUE;
    }
  }
  // Taken last, so the database and menu calls above run without holding the AIS lock; it is
  // released when the function returns.
  MutexGuard guard(RES_AIS_DATA);
  T_NMEA_vAisCalculateCollisionValue();
}

// Hands the work to the NMEA task, so the caller needn't touch a port record.
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID) {
  auto* m = H_MEMORY_pNewMessage<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT);
  m->eSourceID = eSourceID;
  post_to_nmea(&m->header);
}

void T_NMEA_vConfigureGPS(LAYER_ID eViewId) {
  auto* m = H_MEMORY_pNewMessage<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE);
  m->eView = eViewId;
  post_to_nmea(&m->header);
}

void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID) {
  auto* m = H_MEMORY_pNewMessage<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET);
  m->eSourceID = eSourceID;
  m->eNMEAReset = eNMEAReset;
  post_to_nmea(&m->header);
}

// A missing port record also gives 0, so callers can't tell it from a port whose value is 0.
U32 T_NMEA_u32GetInternalIPFI() {
  const NMEA_PORT_INFO* p = T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS);
  return p != nullptr ? p->u32PFI : 0;
}
U32 T_NMEA_u32GetExternalIPFI() {
  const NMEA_PORT_INFO* p = external_port();
  return p != nullptr ? p->u32PFI : 0;
}
U32 T_NMEA_u32GetGPSType(BOOLEAN ext_flag) {
  const NMEA_PORT_INFO* p = T_NMEA_psPortInfo(ext_flag != FALSE ? PORT_INDEX_EXTERNAL_GPS : PORT_INDEX_INTERNAL_GPS);
  return p != nullptr ? static_cast<U32>(p->eGPSType) : 0u;
}
U32 T_NMEA_u32GetExternalDataTimeout() {
  const NMEA_PORT_INFO* p = external_port();
  return p != nullptr ? static_cast<U32>(p->nDataTimeout) : 0;
}
// Selector 1 picks the OTP text and every other value the LLC text. The buffer must hold
// NMEA_EFUSE_OTP_BYTES or NMEA_EFUSE_LLC_BYTES respectively; longer text is cut and still
// terminated.
void T_NMEA_vGetEfuseData(char* pBuffer, U8 which) {
  if (pBuffer == nullptr) return;
  if (which == 1) {
    std::snprintf(pBuffer, NMEA_EFUSE_OTP_BYTES, "%s", T_NMEA_pcEfuseOtpString());
  } else {
    std::snprintf(pBuffer, NMEA_EFUSE_LLC_BYTES, "%s", T_NMEA_pcEfuseLlcString());
  }
}

// Hands out the static itself, so a write through the pointer changes what
// T_NMEA_vTransmitAcquisitionMode does next.
BOOLEAN* T_NMEA_pbStartupAutoModeFix() { return &s_bStartupAutoModeFix; }
U32* T_NMEA_pu32AcquisitionTimeOut() { return &s_u32AcquisitionTimeOut; }
// Stays TRUE after the first detection, even if the receiver goes silent; it isn't a live status.
BOOLEAN T_NMEA_bGPSDetected() { return s_bGPSDetected; }
BOOLEAN T_NMEA_bExtGPSConnected() { return s_bExtGPSConnected; }

// ---- Heading sensor ----

void T_NMEA_vSetCompassMode(COMPASS_MODE eMode) { post_compass(CMD_ID_COMPASS_MODE_CMD, eMode); }
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest) { post_compass(CMD_ID_COMPASS_TEST_CMD, eTest); }
void T_NMEA_vSetCompassBaudRate(COMPASS_BAUD baud) { post_compass(CMD_ID_COMPASS_BAUD_RATE, baud); }
// Message types other than HDG_MSG and PNR_MSG are ignored.
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S8 rateInHz) {
  if (eMsg == HDG_MSG) {
    post_compass(CMD_ID_COMPASS_HDG_RATE, rateInHz);
  } else if (eMsg == PNR_MSG) {
    post_compass(CMD_ID_COMPASS_PNR_RATE, rateInHz);
  }
}

void T_NMEA_vRegisterCalibrationStart() {
  U_MENU_bRegisterMainActionMenu(&txtCalibrationStart, &UI_Accessories, MENU_COMPASS_CALIBRATION,
                                 T_NMEA_vCompassCalibrationStart, FALSE, M_ADVANCED);
}

// Puts the sensor in test mode before starting the hard-iron run, then swaps the menu entry so
// that Stop takes the place of Start.
void T_NMEA_vCompassCalibrationStart() {
  send_compass("$PTSI150,%1d*XX\r\n", COMPASS_TEST_MODE);
  svc_clock::sleep_ms(10);
  send_compass("$PTSI151,%d*XX\r\n", TEST_RUN_HARD_IRON_CAL);
  U_MENU_bUnregisterMainMenuItem(&txtCalibrationStart, &UI_Accessories);
  U_MENU_bRegisterMainActionMenu(&txtCalibrationStop, &UI_Accessories, MENU_COMPASS_CALIBRATION,
                                 T_NMEA_vCompassCalibrationStop, FALSE, M_ADVANCED);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Undoes the start in reverse: ends the run, gives the sensor 500 ms, then asks for normal mode.
// The Start entry returns even if the sensor never answers.
void T_NMEA_vCompassCalibrationStop() {
  send_compass("$PTSI151,%d*XX\r\n", TEST_STOP_HARD_IRON_CAL);
  svc_clock::sleep_ms(500);
  // The sensor answers the normal-mode command; a few repeats while it is
  // silent, never an endless wait in the menu task.
  const QUEUE rx = T_UART_nGetQueue(kExternalChannel, FALSE);
  for (int i = 0; i < NMEA_CALIBRATION_STOP_TRIES; ++i) {
    send_compass("$PTSI150,%1d*XX\r\n", COMPASS_NORMAL_MODE);
    U16 e = 0;
    // Anything received counts as the answer, and that element is taken off the queue.
    if (L_QUEUE_GetWaitTicks(rx, &e, 10) == 0) break;
  }
  U_MENU_bUnregisterMainMenuItem(&txtCalibrationStop, &UI_Accessories);
  T_NMEA_vRegisterCalibrationStart();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// The flag behind `on` mirrors whether the entries are registered, which prevents registering them
// twice. Once the compass is identified they stay; before that they follow "IPCD" both ways.
void T_NMEA_vUpdateNavCompassMenus() {
  const BOOLEAN pcd = fetch_bool("IPCD");
  BOOLEAN* on = T_NMEA_pbCompassMenusOn();
  if (*T_NMEA_pbCompassIdentified() != FALSE) {
    if (*on != FALSE) return;
    *on = TRUE;
  } else {
    if (pcd == *on) return;
    *on = pcd;
    if (pcd == FALSE) {
      U_MENU_bUnregisterMainMenuItem(&txtHeadingOffset, &UI_Nav);
      U_MENU_bUnregisterMainMenuItem(&txtHeadingLine, &UI_Nav);
      return;
    }
  }
  // Static because the menu is given pointers to these arrays, which must stay valid after the
  // return.
  static const MENU_LIMITS OffsetLimits[1] = {{U_NONE, -30.0f, 30.0f, 1.0f}};
  static const MENU_TITLE offOn[2] = {&txtOff, &txtOn};
  static const U32 values[2] = {0, 1};
  U_MENU_bRegisterMainSliderMenu(&txtHeadingOffset, &UI_Nav, MENU_HEADING_OFFSET, FOURCC("SCHO"), OffsetLimits,
                                 nullptr, nullptr, nullptr, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(&txtHeadingLine, &UI_Nav, MENU_HEADING_LINE, FOURCC("SNHL"), 2, offOn, values,
                                   M_ADVANCED);
  // With D_FCID the stored value is the id of another item, here IPTH, and not a reading.
  H_DATABASE_bUpdateEverythingU32(FOURCC("BPTH"), FOURCC("IPTH"), P_NORMAL, D_FCID, txtPitch, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("BROL"), FOURCC("IROL"), P_NORMAL, D_FCID, txtRoll, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("BHDI"), FOURCC("IHDC"), P_NORMAL, D_FCID, txtHeading, DB_NEVER_EXPIRES);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// Course serves as heading only when valid and at a speed of 0.25 or more. At speed 0.1 with
// course 200 and IHDG at 90, it keeps 90 and renews its lifetime; without an IHDG the course is
// used after all.
float T_NMEA_fUpdateHeading(BOOLEAN bCOGValid, float fCourseOvrGnd, float fSpeedOvrGnd,
                            ITEM_PRIORITY GPSSourceWritePriority) {
  float heading = fCourseOvrGnd;
  if (bCOGValid == FALSE || fSpeedOvrGnd < 0.25f) {
    float present = 0.f;
    if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &present, nullptr, nullptr) != FALSE) heading = present;
  }
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), heading, GPSSourceWritePriority, D_HEADING, nullptr,
                                    kLiveTimeout);
  return heading;
}

// Restores the statics to their initial values but unregisters no view or menu, so the next
// detection registers them again.
void T_NMEA_vResetGpsForTest() {
  s_bStartupAutoModeFix = FALSE;
  s_u32AcquisitionTimeOut = 40;
  s_bGPSDetected = FALSE;
  s_bExtGPSConnected = FALSE;
}
