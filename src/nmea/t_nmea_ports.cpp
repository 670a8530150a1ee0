/*
 * Runs a state machine for each NMEA port, advanced one step per call of T_NMEA_vHandleTimer. Each
 * tick raises the port's two counters and applies the rule of its state: find a baud rate,
 * identify the receiver, configure it, then watch it for silence or a wanted rate change. The
 * rules learn of replies only through bSentenceReceived and bBinaryMsgReceived, so a rule clears
 * the flag after a command to make it wait for fresh input. After the ports, the same tick runs
 * down the scan period and, once that is over, triggers the output sentences.
 */
#include "nmea/t_nmea_ports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_frames.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_uart.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"

namespace {

// Runs from 1 to 40 and then rests at 41, which marks the decision on channel 2 as taken.
int s_nReleaseTick = 1;
int s_nOutputDivider = 2;

bool serial(const NMEA_PORT_INFO* p) {
  return p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr;
}

void purge(QUEUE q) {
  if (q != 0) L_QUEUE_Purge(q);
}

void lock_channel(const NMEA_PORT_INFO* p) {
  if (!serial(p)) return;
  if (PORT_SCAN_STATUS* s = T_NMEA_psPortScanStatus(p->pSerialInfo->u8Port)) s->bLocked = TRUE;
}

// A channel without a status record counts as locked, so its rate is left alone.
BOOLEAN scan_locked(U8 channel) {
  const PORT_SCAN_STATUS* s = T_NMEA_psPortScanStatus(channel);
  return s != nullptr ? s->bLocked : TRUE;
}

// The port record begun afresh (back in OFFLINE with the table's values).
void reinitialise(NMEA_PORT_INFO* p) {
  *T_NMEA_pbStartupAutoModeFix() = FALSE;
  *T_NMEA_pu32AcquisitionTimeOut() = 40;
  T_NMEA_pInitPortInfo(p->eSourceID);
}

void initialise_receiver(NMEA_PORT_INFO* p) { T_NMEA_vInitializeGPS(NMEA_RESET_HOT, p); }

// In these states no probe goes out, external ports do not change rate in the scan, and the tick
// ends before the scan period and the output.
bool quiet_state(U32 state) {
  return state == STATE_POINT_OF_SALE || state == STATE_PC_CONNECT || state == STATE_INLINE_TEST;
}

// The serial-port task's mailbox, only while it is published: the rate is
// changed with its acknowledgement, and a disabled task must not hold the
// NMEA task.
void change_channel_acked(U8 channel, int rate) {
  U32 mbox = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("TURT"), &mbox, &valid, nullptr) == FALSE || valid == FALSE) return;
  auto* m = H_MEMORY_pNewMessage<MSG_CHANGE_BAUD_RATE>(CMD_ID_CHANGE_BAUD_RATE);
  m->uart = channel;
  m->baud_rate = static_cast<U32>(rate);
  // The answer decides who owns the message. After a time-out the other task may still read it, so
  // it must not be freed here; with any other result it is freed below.
  const ERC e = L_MBOX_SendWaitTicks(static_cast<MBOX>(mbox), &m->header.msghdr, NORMAL_PRIORITY,
                                     SEMA_BAUDRATE_CHANGED, NMEA_RATE_ACK_WAIT_MS);
  if (e == -lsTIMEOUT) {
    log_me("T_NMEA: no answer to the change to %d baud on channel %u", rate, channel);
    return;  // the message is the serial-port task's now
  }
  H_MEMORY_vFree(m);
}

// Sends the rate command once with the channel set to the rate "at". The receiver's present rate
// may be unknown and it can read the command only at that rate, so callers repeat this for 4800,
// 9600 and 38400.
void rate_round(NMEA_SERIAL_INFO* s, int at, const char* fmt, int rate) {
  change_channel_acked(s->u8Port, at);
  char text[48];
  // Keeps six bytes of the buffer free behind the text, which ends at its '*'.
  std::snprintf(text, sizeof text - 6, fmt, rate);
  T_NMEA_vSendSentence(s->u8Port, text);
  while (L_QUEUE_Inquire(s->TxDataQueue) > 0) svc_clock::sleep_ms(100);
  // An empty queue does not prove that the last characters are on the line. At 4800 baud and ten
  // bits per character, 100 ms cover about 48 of them before the next rate change.
  svc_clock::sleep_ms(100);
}

constexpr const char* kUbloxRate = "$PUBX,41,1,0007,0003,%d,0*";
constexpr const char* kNavmanRate = "$PSRF100,1,%d,8,1,0*";

// While IPFI is nonzero in automatic mode, 40 calls bring the counter from 40 to 0 and the mode is
// sent once. The counter then stays at 0, which the test below also needs to keep the unsigned
// value from wrapping, until IPFI is zero or invalid and sets it to 40 again.
void acquisition_countdown() {
  U32 pfi = 0;
  BOOLEAN valid = FALSE;
  U32* timeout = T_NMEA_pu32AcquisitionTimeOut();
  if (H_DATABASE_bFetchU32(FOURCC("IPFI"), &pfi, &valid, nullptr) == FALSE || pfi == 0) {
    *timeout = 40;
    return;
  }
  U32 mode = 0;
  H_DATABASE_bFetchU32(FOURCC("SNAM"), &mode, nullptr, nullptr);
  if (mode != AUTO_MODE || *T_NMEA_pbStartupAutoModeFix() != FALSE || *timeout == 0) return;
  if (--*timeout == 0) T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
}

void rule_offline(NMEA_PORT_INFO* p, S8 period) {
  if (!serial(p)) {
    if (p->bSentenceReceived != FALSE) p->eState = NMEA_STATE_ONLINE;
    return;
  }
  if (p->bSentenceReceived != FALSE) {
    p->nWarmStarts = 0;
    // AIS channels and compasses go online directly; other talkers must first answer the
    // identification.
    if (p->bChannelIsAIS != FALSE || p->eGPSType == GPS_TYPE_COMPASS) {
      p->eState = NMEA_STATE_ONLINE;
    } else {
      T_NMEA_vIdentifyGPS(p);
      p->eState = NMEA_STATE_IDENT;
    }
    return;
  }
  switch (p->eSourceID) {
    case ID_EXTERNAL_GPS:
      p->nWarmStarts = 0;
      // Binary data without any sentence is taken as a Navman receiver, so scanning is skipped and
      // the channel stays at its present rate.
      if (p->bBinaryMsgReceived != FALSE) {
        p->eGPSType = GPS_TYPE_NAVMAN;
        lock_channel(p);
        p->eState = NMEA_STATE_NAVMAN_SBAS_1;
      } else {
        T_NMEA_vHandleScanBaudRate(p, 3, 13);
        p->eState = NMEA_STATE_SCAN;
        T_NMEA_vSendProbe(p);
      }
      break;
    case ID_EXTERNAL_AIS:
    case ID_EXTERNAL_AIS2:
      T_NMEA_vHandleScanBaudRate(p, 3, 13);
      p->nWarmStarts = 0;
      p->eState = NMEA_STATE_SCAN;
      if (period >= 0) T_NMEA_vSendProbe(p);
      break;
    case ID_INTERNAL_GPS:
      p->nWarmStarts = 0;
      T_NMEA_vHandleScanBaudRate(p, 1, 1);
      p->eState = NMEA_STATE_SCAN;
      break;
    default:
      break;
  }
}

// TRUE when the record was begun afresh (the pointer's fields are new).
bool rule_scan(NMEA_PORT_INFO* p, S8 period) {
  if (p->bSentenceReceived != FALSE) {
    p->nWarmStarts = 0;
    if (p->bChannelIsAIS != FALSE) {
      p->eState = NMEA_STATE_ONLINE;
    } else if (p->eGPSType == GPS_TYPE_COMPASS) {
      L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
      p->eState = NMEA_STATE_ONLINE;
    } else {
      T_NMEA_vIdentifyGPS(p);
      p->eState = NMEA_STATE_IDENT;
    }
    // Input has arrived, so the rate is right; the lock keeps later scan calls from moving it.
    lock_channel(p);
    return false;
  }
  const GPS_SOURCE_ID id = p->eSourceID;
  if (id != ID_EXTERNAL_GPS && id != ID_EXTERNAL_AIS && id != ID_EXTERNAL_AIS2) {
    // The counter was raised before this rule, so ticks 1 to 6 each try the next rate, twice
    // through the three, and tick 7 begins the record afresh.
    if (p->nStateTimeout <= 6) {
      T_NMEA_vHandleScanBaudRate(p, 1, 1);
    } else if (p->nStateTimeout == 7) {
      reinitialise(p);
      return true;
    }
    return false;
  }
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  // With the scan period used up and output switched on, channel 2 is fixed at 4800 baud, the
  // standard NMEA 0183 rate. Both queues are emptied on a change because their contents belong to
  // the old rate.
  if (period <= 0 && T_NMEA_bNmeaOutOn() != FALSE && s->u8Port == 2) {
    if (s->nBaudRate != 4800) {
      s->nBaudRate = 4800;
      U_UART_bChangeBaudRate(s->u8Port, 4800);
      p->nWarmStarts = 0;
      purge(s->RxDataQueue);
      purge(s->TxDataQueue);
    }
    lock_channel(p);
    p->eState = NMEA_STATE_OFFLINE;
    return false;
  }
  p->nWarmStarts = 0;
  T_NMEA_vHandleScanBaudRate(p, 3, 13);
  if (period >= 0) T_NMEA_vSendProbe(p);
  return false;
}

// Raises the warm starts of a silent serial port: the third begins the
// record afresh (TRUE), the others ask for a restart.
bool silent(NMEA_PORT_INFO* p) {
  if (serial(p)) {
    if (++p->nWarmStarts > 2) {
      reinitialise(p);
      return true;
    }
  }
  initialise_receiver(p);
  return false;
}

// Applies the rule of the port's state. TRUE when the state counter restarts
// without a state change ("restart") or the record was begun afresh.
bool apply_rule(NMEA_PORT_INFO* p, S8 period) {
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  switch (p->eState) {
    case NMEA_STATE_OFFLINE: rule_offline(p, period); return false;
    case NMEA_STATE_SCAN: return rule_scan(p, period);
    case NMEA_STATE_IDENT:
      // Relies on the order of the type enumeration: values above GPS_TYPE_LEGACY count as
      // identified. Otherwise the query is repeated every 11 ticks, since returning TRUE sets the
      // state counter back to 0.
      if (p->eGPSType > GPS_TYPE_LEGACY) {
        p->nWarmStarts = 0;
        initialise_receiver(p);
        p->eState = NMEA_STATE_ONLINE;
      } else if (p->nStateTimeout > 10) {
        T_NMEA_vIdentifyGPS(p);
        return true;
      }
      return false;
    case NMEA_STATE_BAUDRATE:
      if (s == nullptr) return false;
      if (p->bSentenceReceived != FALSE) {
        BOOLEAN itp = FALSE;
        H_DATABASE_bFetchBoolean(FOURCC("SITP"), &itp, nullptr, nullptr);
        if (itp == FALSE) T_NMEA_vSetIgnoreInput(FALSE);
        // The new rate is recorded only once a sentence proves it. Until the two fields agree, the
        // online rule would start the change again.
        s->nBaudRate = s->nNewBaudRate;
        p->eState = NMEA_STATE_ONLINE;
      } else if (p->nStateTimeout > 10) {
        T_NMEA_vChangeBaudRate(p, s->nNewBaudRate);
        // Cleared after the change, so that a sentence received while it was under way does not
        // count as proof.
        p->bSentenceReceived = FALSE;
        return true;
      }
      return false;
    case NMEA_STATE_NAVMAN_SBAS_1:
      if (p->bBinaryMsgReceived != FALSE) {
        p->nWarmStarts = 0;
        if (s != nullptr) {
          U_UART_bTransmitData(s->u8Port, reinterpret_cast<const char*>(kNMEA_SirfDgpsSource.data()),
                               static_cast<int>(kNMEA_SirfDgpsSource.size()));
        }
        p->eState = NMEA_STATE_NAVMAN_SBAS_2;
      } else if (p->nStateTimeout > 10) {
        T_NMEA_vNavmanSwitchToBinary(s);
        p->bBinaryMsgReceived = FALSE;
        return true;
      } else if (p->eGPSType == GPS_TYPE_COMPASS && p->nDataTimeout > 10) {
        return silent(p);
      }
      return false;
    // Waits for no answer: the switch back to NMEA text simply follows one tick after the binary
    // command.
    case NMEA_STATE_NAVMAN_SBAS_2:
      if (s != nullptr) T_NMEA_vSendSirfSwitchToNmea(s->u8Port);
      p->bSentenceReceived = FALSE;
      p->eState = NMEA_STATE_NAVMAN_SBAS_3;
      return false;
    case NMEA_STATE_NAVMAN_SBAS_3:
      if (p->bSentenceReceived != FALSE) {
        p->nWarmStarts = 0;
        T_NMEA_vSetupNavmanSentences(p);
        p->bConfiguredNavmanSBAS = TRUE;
        p->eState = NMEA_STATE_ONLINE;
        if (T_NMEA_bNmeaOutOn() != FALSE) {
          H_DATABASE_bUpdateEverythingBoolean(FOURCC("SNOE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        }
      } else if (p->nStateTimeout > 10) {
        // The count was zeroed on leaving the first Navman state, so a silent receiver gets the
        // switch again at ticks 11 and 22, and at tick 33 the record begins afresh.
        if (serial(p) && ++p->nWarmStarts > 2) {
          reinitialise(p);
          return true;
        }
        if (s != nullptr) T_NMEA_vSendSirfSwitchToNmea(s->u8Port);
        p->bSentenceReceived = FALSE;
        return true;
      }
      return false;
    case NMEA_STATE_ONLINE:
      if (!serial(p)) return false;
      // One action per tick, in this order: a wanted rate change comes before the Navman set-up,
      // and both come before the silence check.
      if (s->nBaudRate != s->nNewBaudRate) {
        T_NMEA_vChangeBaudRate(p, s->nNewBaudRate);
        p->bSentenceReceived = FALSE;
        p->eState = NMEA_STATE_BAUDRATE;
      } else if (p->eGPSType == GPS_TYPE_NAVMAN && p->bConfiguredNavmanSBAS == FALSE) {
        T_NMEA_vNavmanSwitchToBinary(s);
        p->bBinaryMsgReceived = FALSE;
        p->eState = NMEA_STATE_NAVMAN_SBAS_1;
      } else if (p->nDataTimeout > 10) {
        return silent(p);
      } else if (p == T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS)) {
        acquisition_countdown();
      }
      return false;
    default: return false;
  }
}

}  // namespace

void T_NMEA_vSendProbe(NMEA_PORT_INFO* p) {
  if (!serial(p) || p->bSentenceReceived != FALSE) return;
  U32 state = 0;
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE && quiet_state(state)) return;
  char s[48] = "$PSMT,0,0,0,2,appver,0*XX\r\n";
  T_NMEA_vSendSentence(p->pSerialInfo->u8Port, s);
}

void T_NMEA_vHandleScanBaudRate(NMEA_PORT_INFO* p, int nMinShift, int nMaxShift) {
  if (!serial(p)) return;
  if (quiet_state(T_NMEA_u32SystemState()) && p->eSourceID != ID_INTERNAL_GPS) return;
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  if (scan_locked(s->u8Port) != FALSE) return;
  if (s->u8BaudShiftCounter == 0) {
    const int rate = NMEA_SCAN_RATES[s->u8BaudRateIndex % 3];
    // Set together with nBaudRate, so that the online rule does not mistake a rate found by
    // scanning for a requested change.
    s->nNewBaudRate = rate;
    s->u8BaudRateIndex = static_cast<U8>((s->u8BaudRateIndex + 1) % 3);
    const int spread = nMaxShift - nMinShift;
    // The counter is lowered in this same call, so limits 1 and 1 give a new rate on every call,
    // while 3 and 13 give 3 to 12 and hold the rate for that many calls.
    s->u8BaudShiftCounter = static_cast<U8>(spread > 0 ? nMinShift + std::rand() % spread : nMinShift);
    if (rate != s->nBaudRate) {
      s->nBaudRate = rate;
      U_UART_bChangeBaudRate(s->u8Port, static_cast<U32>(rate));
      purge(s->RxDataQueue);
      purge(s->TxDataQueue);
    }
  }
  if (s->u8BaudShiftCounter > 0) --s->u8BaudShiftCounter;
}

// Blocks the caller: the fixed waits alone come to 500 ms for a known receiver type and 900 ms for
// an unknown one, plus transmission and acknowledgements. It leaves nBaudRate untouched; the
// BAUDRATE rule updates it.
void T_NMEA_vChangeBaudRate(NMEA_PORT_INFO* p, int nBaudRate) {
  if (!serial(p)) return;
  const U32 state = T_NMEA_u32SystemState();
  const int rate = state == STATE_BURN_IN || state == STATE_POINT_OF_SALE ? 4800 : nBaudRate;
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  const int at[3] = {4800, 9600, 38400};
  if (p->eGPSType == GPS_TYPE_UBLOX || p->eGPSType == GPS_TYPE_NAVMAN) {
    const char* fmt = p->eGPSType == GPS_TYPE_UBLOX ? kUbloxRate : kNavmanRate;
    for (int r : at) rate_round(s, r, fmt, rate);
  } else {
    // With the type unknown, both command dialects are tried at all three rates.
    for (int r : at) rate_round(s, r, kUbloxRate, rate);
    change_channel_acked(s->u8Port, rate);
    svc_clock::sleep_ms(100);
    purge(s->TxDataQueue);
    purge(s->RxDataQueue);
    for (int r : at) rate_round(s, r, kNavmanRate, rate);
  }
  svc_clock::sleep_ms(100);
  // The last round left the channel at 38400, so it is now brought to the target rate.
  change_channel_acked(s->u8Port, rate);
  svc_clock::sleep_ms(100);
  purge(s->TxDataQueue);
  purge(s->RxDataQueue);
}

// Closes the gap in place, since the write index never passes the read index. The first 0 ends the
// list and the tail is zeroed: 5, 7, 9, 0 without 7 becomes 5, 9, 0, 0. Duplicates of the value go
// too.
void T_NMEA_vRemoveWait(SEMA* pWaitList, SEMA s) {
  if (pWaitList == nullptr) return;
  U32 w = 0;
  for (U32 r = 0; r < NMEA_WAIT_LIST_SIZE && pWaitList[r] != 0; ++r) {
    if (pWaitList[r] != s) pWaitList[w++] = pWaitList[r];
  }
  for (; w < NMEA_WAIT_LIST_SIZE; ++w) pWaitList[w] = 0;
}

void T_NMEA_vHandleTimer(SEMA* pWaitList) {
  if (s_nReleaseTick < 40) {
    ++s_nReleaseTick;
  } else if (s_nReleaseTick == 40) {
    s_nReleaseTick = 41;
    NMEA_PORT_INFO* ext = T_NMEA_psPortInfo(PORT_INDEX_EXTERNAL_GPS);
    // Checked once, on the 40th call. The semaphore leaves the wait list along with the released
    // channel.
    if (ext != nullptr && ext->bSentenceReceived == FALSE && ext->bBinaryMsgReceived == FALSE) {
      U_UART_bReleaseChannel(2, TRUE);
      T_NMEA_vRemoveWait(pWaitList, SEMA_QUEUE_RX2);
      // The serial-port task drops what comes on the channel up to the next
      // line end before a '$' hands it back: a peer of the line can tell.
      log_me("nmea: no receiver on the external port, channel 2 released");
    }
  }
  S8* period = T_NMEA_ps8AcquisitionPeriod();
  for (U32 i = 0; i < PORT_INDEX_COUNT; ++i) {
    NMEA_PORT_INFO* p = T_NMEA_psPortInfo(static_cast<PORT_INDEX>(i));
    if (p == nullptr) continue;
    ++p->nStateTimeout;
    ++p->nDataTimeout;
    const NMEA_STATE before = p->eState;
    const bool restart = apply_rule(p, *period);
    // A new state therefore sees 1 on its first tick. A rule that returns TRUE gets the same fresh
    // count without changing state.
    if (restart || p->eState != before) p->nStateTimeout = 0;
  }
  if (quiet_state(T_NMEA_u32SystemState())) return;
  if (*period >= 0) {
    // From 1, this tick reaches 0 and locks the channels, the next goes to -1, and from then on
    // the output below runs on every second tick.
    if (--*period == 0) {
      if (T_NMEA_bNmeaOutOn() != FALSE) {
        H_DATABASE_bUpdateEverythingBoolean(FOURCC("SNOE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      }
      for (U8 ch = 0; ch < 3; ++ch) T_NMEA_psPortScanStatus(ch)->bLocked = TRUE;
      *T_NMEA_pbPortScanTimeOut() = TRUE;
    }
    return;
  }
  if (--s_nOutputDivider == 0) {
    NMEA_hooks().handleTransmit();
    s_nOutputDivider = 2;
  }
}

// Restores only the two counters of this module; port records and scan status keep their values.
void T_NMEA_vResetPortsForTest() {
  s_nReleaseTick = 1;
  s_nOutputDivider = 2;
}
