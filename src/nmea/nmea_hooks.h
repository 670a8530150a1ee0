// The serial and NMEA area's calls into parts of the system that sit above
// it or are not built yet: the sentence parser, receiver identification and
// set-up, the port state machine and its rate changes, the AIS target pool,
// the GPS diagnostic view and its readout layer, and the remote-control task.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NMEA_defaultHooks() and restore the
// defaults (NMEA_vSetHooks(nullptr)) when they end.
#pragma once

#include "nmea/nmea_types.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// Room of the NMEA task's semaphore wait set: up to eight ids and the 0 that ends them.
inline constexpr U32 NMEA_WAIT_LIST_SIZE = 9;

struct NMEA_HOOKS {
  // ---- Sentence parser ----
  // T_NMEA_vParseSentence: one complete text sentence, without its start
  // character, with "*hh" when it carried a checksum. Default: nothing (no
  // parser; the framing still counts the sentence).
  void (*parseSentence)(char* pSentence, NMEA_PORT_INFO* pPort);
  // ---- Receiver identification and set-up ----
  // T_NMEA_vGPSDetected: a port delivered valid receiver data. Default:
  // nothing (no status is published).
  void (*gpsDetected)(NMEA_PORT_INFO* pPort);
  // T_NMEA_vSetupSentences: the sentence profile for a view. Default: nothing sent.
  void (*setupSentences)(NMEA_PORT_INFO* pPort, LAYER_ID eView);
  // T_NMEA_vSetupUBloxSentences. Default: nothing sent.
  void (*setupUBloxSentences)(NMEA_PORT_INFO* pPort);
  // T_NMEA_vTransmitUBloxInitialization. Default: nothing sent.
  void (*transmitUBloxInitialization)(NMEA_RESET eReset, NMEA_PORT_INFO* pPort);
  // T_NMEA_vTransmitNavmanInitialization. Default: nothing sent.
  void (*transmitNavmanInitialization)(NMEA_RESET eReset, NMEA_PORT_INFO* pPort);
  // ---- Port state machine ----
  // T_NMEA_vHandleTimer: one 500 ms tick; may change the wait set (an array
  // of NMEA_WAIT_LIST_SIZE ids ending with 0). Default: nothing (ports stay
  // as they are).
  void (*handleTimer)(SEMA* pWaitList);
  // T_NMEA_vChangeBaudRate: moves a port's receiver and channel to a rate.
  // Default: nothing (the receiver keeps its rate).
  void (*changeBaudRate)(NMEA_PORT_INFO* pPort, int nBaudRate);
  // ---- AIS ----
  // ais_InitStruct of the task's target pool. Default: nothing (no pool).
  void (*aisInitStruct)();
  // ---- GPS diagnostic view ----
  // T_NMEA_vDrawDiagnosticView. Default: null (the layer is not registered).
  DRAW_FUNCTION* (*diagnosticViewDraw)();
  // T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView. Default: null
  // (the layer is not registered).
  DRAW_FUNCTION* (*infoTrackChartDraw)();
  // ---- Remote control ----
  // Posts a message of message memory to M_BT_REMOTE. Default: frees it with
  // one log line (no remote-control task would release it).
  void (*postRemote)(MsgHeader* pMessage);
};

const NMEA_HOOKS& NMEA_hooks();
void NMEA_vSetHooks(const NMEA_HOOKS* pHooks);
const NMEA_HOOKS& NMEA_defaultHooks();
