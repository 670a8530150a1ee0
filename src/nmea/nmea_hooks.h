// The serial and NMEA area's calls into parts of the system that sit above
// it or are not built yet: receiver identification and set-up, the
// proprietary and device sentences, the port state machine and its rate
// changes, the AIS decoder and target pool, the GPS diagnostic view and its
// readout layer, the remote-control task and the navigation task.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NMEA_defaultHooks() and restore the
// defaults (NMEA_vSetHooks(nullptr)) when they end.
#pragma once

#include <ctime>

#include "board/dd_sd.h"
#include "nmea/ais/ais_types.h"
#include "nmea/nmea_types.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// Room of the NMEA task's semaphore wait set: up to eight ids and the 0 that ends them.
inline constexpr U32 NMEA_WAIT_LIST_SIZE = 9;

struct NMEA_HOOKS {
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
  // ---- Proprietary and device sentences ----
  // A remote-dongle sentence ("PTSI" 100 to 103 and 125), the whole text as
  // received (fields, '*' and checksum). Default: nothing (no remote-control
  // task; the sentence does not count as data).
  void (*parseDongleSentence)(char* pSentence, NMEA_PORT_INFO* pPort);
  // A receiver or heading-sensor sentence (TXT, "PEMT", names beginning with
  // "PUBX", "PSRF" or "PTSI"): its name and the text after the name's comma.
  // Returns TRUE when the sentence counts as data from the port. Default:
  // nothing decoded; TRUE, except for "PTSI" sentences (no heading sensor is
  // recognised, so none counts as data).
  BOOLEAN (*parseDeviceSentence)(const char* pName, char* pFields, NMEA_PORT_INFO* pPort);
  // ---- Port state machine ----
  // T_NMEA_vHandleTimer: one 500 ms tick; may change the wait set (an array
  // of NMEA_WAIT_LIST_SIZE ids ending with 0). Default: nothing (ports stay
  // as they are).
  void (*handleTimer)(SEMA* pWaitList);
  // T_NMEA_vChangeBaudRate: moves a port's receiver and channel to a rate.
  // Default: nothing (the receiver keeps its rate).
  void (*changeBaudRate)(NMEA_PORT_INFO* pPort, int nBaudRate);
  // T_NMEA_vHandleTransmit: one round of NMEA 0183 output, every second
  // tick once the start-up scan period is over. Default: nothing sent.
  void (*handleTransmit)();
  // ---- AIS target list ----
  // T_NAV_vDeleteTargetListIndex: pool entry nIndex (MMSI nMMSI) was
  // removed; an open AIS target list whose selection it was moves its
  // selection. The caller holds RES_AIS_DATA. Default: nothing (no target
  // list dialog).
  void (*deleteTargetListIndex)(ULONG nMMSI, int nIndex);
  // ---- GPS diagnostic view ----
  // T_NMEA_vParseSatelliteDetails: one satellite block (number, elevation,
  // azimuth, C/N0) of a GSV sentence for channel nChannel (1 to 20), the
  // cursor moved past the fields it read. Default: steps over the four
  // fields (up to the end of the text) and publishes nothing.
  void (*parseSatelliteDetails)(char** ppSentence, int nChannel, NMEA_PORT_INFO* pPort, BOOLEAN bGlonass);
  // T_NMEA_vDrawDiagnosticView. Default: null (the layer is not registered).
  DRAW_FUNCTION* (*diagnosticViewDraw)();
  // T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView. Default: null
  // (the layer is not registered).
  DRAW_FUNCTION* (*infoTrackChartDraw)();
  // ---- Remote control ----
  // Posts a message of message memory to M_BT_REMOTE. Default: frees it with
  // one log line (no remote-control task would release it).
  void (*postRemote)(MsgHeader* pMessage);
  // ---- Navigation task ----
  // T_NAV_vSetupAISMenuItems: the AIS menu entries, on the first AIS
  // sentence. Default: nothing (no AIS menus).
  void (*setupAISMenuItems)();
  // T_NAV_bIsMyChartView(view, UNKNOWN_VIEW = the current one). Default: FALSE.
  BOOLEAN (*isMyChartView)(LAYER_ID eView);
  // T_NAV_bIsMyBirdsEyeView(view, UNKNOWN_VIEW = the current one). Default: FALSE.
  BOOLEAN (*isMyBirdsEyeView)(LAYER_ID eView);
  // ---- Readouts (info task), for the GPS diagnostic view ----
  // T_INFO_vFormatTime: time and date texts of a UTC time (each at least 40
  // bytes; either may be null) and the blink phase. Default: empty texts,
  // blink phase off.
  void (*formatTime)(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                     BOOLEAN* pbBlinkStateOn);
  // T_INFO_vFormatDistance: a distance in the user's unit (at least 40
  // bytes) and that unit. Default: empty text, unit untouched.
  void (*formatDistance)(double dDistance, UNIT_TYPE* punits, char* sValue);
  // T_INFO_u32XOrigin: the left edge of the views. Default: 0.
  U32 (*xOrigin)();
  // ---- Card task, for the GPS diagnostic view's card row ----
  // T_MMC_vFindMMCSlot: the slot of a card device. Default: 0.
  U32 (*findMMCSlot)(U32 u32DeviceIndex);
  // T_MMC_eReadMMCCardType: the card in a slot. Default: NO_CARD_PRESENT.
  CARD_PRESENT (*readMMCCardType)(U32 u32Slot);
  // T_MMC_bGetVolumeInfoFromDeviceIndex: total and free kilobytes of the
  // card in a slot. Default: FALSE (nothing known).
  BOOLEAN (*getVolumeInfoFromDeviceIndex)(U32 u32Slot, U32* pu32TotalKB, U32* pu32FreeKB);
};

const NMEA_HOOKS& NMEA_hooks();
void NMEA_vSetHooks(const NMEA_HOOKS* pHooks);
const NMEA_HOOKS& NMEA_defaultHooks();
