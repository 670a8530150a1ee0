// The NMEA task: owns every source of position data. It keeps one port
// record per source, feeds received bytes to the receive framing
// (nmea/t_nmea_rx.h), answers its mailbox ("TNME"), applies the setting
// changes it subscribes to and decides with which owner priority each source
// writes. The port state machine, receiver set-up, the sentence parser and
// the parts not built yet are reached through the area's hooks
// (nmea/nmea_hooks.h); the AIS target pool is in nmea/ais/.
//
// Port records, the scan-status table and the task state are written by the
// task's thread only; accessors read them without a lock (snapshots).
#pragma once

#include <cstddef>

#include "nmea/nmea_types.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "ui/u_view.h"

inline constexpr size_t NMEA_EFUSE_OTP_BYTES = 412;
inline constexpr size_t NMEA_EFUSE_LLC_BYTES = 100;
inline constexpr U8 NMEA_SCAN_CHANNELS = 4;
// The task's wait for the receiver's answer to the programming command ends
// after this long (its sender gives up after 5000 ms).
inline constexpr U32 NMEA_PROGRAM_WAIT_MS = 4000;

struct GPS_DETECT_MSG {
  GENERIC_MESSAGE header;
  GPS_SOURCE_ID eSourceID;
};
struct GPS_RATE_MSG {
  GENERIC_MESSAGE header;
  LAYER_ID eView;
};
struct GPS_RESET_MSG {
  GENERIC_MESSAGE header;
  GPS_SOURCE_ID eSourceID;
  NMEA_RESET eNMEAReset;
};
struct COMPASS_MSG {
  GENERIC_MESSAGE header;
  S32 s32CompassCmd;
};
enum REMOTE_MSG_TYPE : U32 {
  BLUETOOTH_TYPE_BUTTON = 1,
  BLUETOOTH_TYPE_STATUS = 2,
  BLUETOOTH_TYPE_ACK = 3,
  BLUETOOTH_TYPE_QV = 4,
  BLUETOOTH_TYPE_HELLO = 5,
  BLUETOOTH_TYPE_SET_MODE = 6,
  BLUETOOTH_TYPE_BAUDRATE = 7,
  BLUETOOTH_TYPE_POLLINGRATE = 8,
  BLUETOOTH_TYPE_CHECKSUM = 9,
};
struct MSG_BLUETOOTH_REMOTE_GENERIC {
  GENERIC_MESSAGE header;
  REMOTE_MSG_TYPE eMsgtype;
  U8 u8Value;
};

// Task entry; never returns.
void T_NMEA_vMain();
// The start-up steps before the loop ("TNME" refused or no timer: fatal).
void T_NMEA_vStart();
// Waits for one event and serves it.
void T_NMEA_vServeOneEvent();
// Handles one message of the mailbox and releases it.
void T_NMEA_vHandleMessage(GENERIC_MESSAGE* pMessage);

// Creates (first call) or resets the record of a source; NULL for a source
// without port index or initialisation row.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID);
// The record at a port index (NULL when none).
NMEA_PORT_INFO* T_NMEA_psPortInfo(PORT_INDEX eIndex);
// The port index of a source, or PORT_INDEX_COUNT when it has none.
PORT_INDEX T_NMEA_ePortIndex(GPS_SOURCE_ID eSourceID);
void T_NMEA_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);

// Task state read by the framing and by other parts of the area.
U32 T_NMEA_u32SystemState();
BOOLEAN T_NMEA_bEchoReceivedData();
BOOLEAN T_NMEA_bIgnoreInput();
BOOLEAN T_NMEA_bNmeaOutOn();
// The talker id of the sentences the unit sends ('SNTP', NMEA_TALKER_ID_TYPE).
U32 T_NMEA_eTalkerId();
void T_NMEA_vSetTalkerIdForTest(U32 eTalker);
void T_NMEA_vSetSystemStateForTest(U32 u32State);
U32 T_NMEA_u32SGPP();
PORT_SCAN_STATUS* T_NMEA_psPortScanStatus(U8 u8Channel);
char* T_NMEA_pcEfuseOtpString();
char* T_NMEA_pcEfuseLlcString();
// The task's semaphore wait set (NMEA_WAIT_LIST_SIZE ids ending with 0).
const SEMA* T_NMEA_psWaitList();

// Restarts and initialises the receiver of a port: at most one request a
// second across all ports (the time is taken for any port); a serial port's
// receiver gets its family's initialisation, a heading sensor is marked for
// re-identification ("GPSC" 0, once).
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
// Registers "GPS Receiver Override" again with the receivers now present.
void T_NMEA_vRebuildReceiverOverride();

// Task state shared by the receiver set-up, the port state machine and the
// heading sensor (written by the task's thread only).
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore);
U32 T_NMEA_u32UbloxGPSFreq();
S8* T_NMEA_ps8AcquisitionPeriod();
BOOLEAN* T_NMEA_pbPortScanTimeOut();
BOOLEAN* T_NMEA_pbAlreadyDisconnected();
BOOLEAN* T_NMEA_pbCompassIdentified();
BOOLEAN* T_NMEA_pbCompassMenusOn();

// Sends the SiRF switch-to-NMEA frame on a channel and waits until its
// transmit queue has drained (100 ms checks), then 100 ms more.
void T_NMEA_vSendSirfSwitchToNmea(U8 u8Channel);
// Fills the checksum of a text sentence and transmits it on a channel.
void T_NMEA_vSendSentence(U8 u8Channel, char* pcSentence);

// Tests: leave the loop after the event served; whether the loop runs (its
// start steps done); the state as at load.
void T_NMEA_vRequestStop();
bool T_NMEA_bRunning();
void T_NMEA_vResetForTest();
