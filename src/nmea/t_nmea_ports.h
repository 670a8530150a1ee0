// The port state machine: every 500 ms each port record is driven through
// its NMEA_STATE. A silent serial port is scanned over 38400, 9600 and 4800
// baud; a port that talks is identified, configured and watched; one that
// falls silent is restarted and, after repeated failures, begun afresh. The
// tick also releases an idle external channel, ends the start-up scan period
// and paces the NMEA 0183 output. Runs in the NMEA task only.
#pragma once

#include "nmea/nmea_types.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

// The rates a silent serial port is scanned over, in order.
inline constexpr int NMEA_SCAN_RATES[3] = {38400, 9600, 4800};
// How long the task waits for the serial-port task to acknowledge one rate
// change; a task that never answers cannot stop the NMEA task.
inline constexpr U32 NMEA_RATE_ACK_WAIT_MS = 2000;

// Takes `s` out of a wait list (NMEA_WAIT_LIST_SIZE ids ending with 0).
void T_NMEA_vRemoveWait(SEMA* pWaitList, SEMA s);
// One 500 ms tick; may remove SEMA_QUEUE_RX2 from the wait list (ids ending with 0).
void T_NMEA_vHandleTimer(SEMA* pWaitList);
// One step of the baud scan of a port.
void T_NMEA_vHandleScanBaudRate(NMEA_PORT_INFO* pNMEAPortInfo, int nMinShift, int nMaxShift);
// Moves a port's receiver and its channel to a new rate (4800 in burn-in and
// point of sale); the caller updates nBaudRate.
void T_NMEA_vChangeBaudRate(NMEA_PORT_INFO* pNMEAPortInfo, int nBaudRate);
// Asks an AIS receiver on the port's line to identify itself ("$PSMT").
void T_NMEA_vSendProbe(NMEA_PORT_INFO* pNMEAPortInfo);

// Tests: the tick's counters as at load.
void T_NMEA_vResetPortsForTest();
