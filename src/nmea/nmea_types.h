// The vocabulary of the serial and NMEA area: sources, ports, receive
// framing states and the records the NMEA task keeps per source.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"

// Where position data can come from. Ids 4 to 13 have a port index (10 and
// 11 excepted); 14 is the user's automatic choice.
enum GPS_SOURCE_ID : U32 {
  ID_NETWORK_GPS = 4,
  ID_GATEWAY_ATTACHED_GPS = 5,
  ID_EXTERNAL_GPS = 6,
  ID_INTERNAL_GPS = 7,
  ID_REMOTE_EXTERNAL_GPS = 8,
  ID_REMOTE_INTERNAL_GPS = 9,
  ID_IHELMO_GPS = 10,
  ID_NMEA2K_GPS = 11,
  ID_EXTERNAL_AIS = 12,
  ID_EXTERNAL_AIS2 = 13,
  ID_AUTO_SELECT = 14,
};

enum PORT_INDEX : U32 {
  PORT_INDEX_NETWORK_GPS = 0,
  PORT_INDEX_GATEWAY_GPS = 1,
  PORT_INDEX_EXTERNAL_GPS = 2,
  PORT_INDEX_INTERNAL_GPS = 3,
  PORT_INDEX_REMOTE_EXTERNAL_GPS = 4,
  PORT_INDEX_REMOTE_INTERNAL_GPS = 5,
  PORT_INDEX_EXTERNAL_AIS = 6,
  PORT_INDEX_EXTERNAL_AIS2 = 7,
  PORT_INDEX_COUNT = 8,
};

enum NMEA_STATE : U32 {
  NMEA_STATE_OFFLINE = 0,
  NMEA_STATE_SCAN = 1,
  NMEA_STATE_DETECT = 2,
  NMEA_STATE_IDENT = 3,
  NMEA_STATE_INIT = 4,
  NMEA_STATE_RESET = 5,
  NMEA_STATE_BAUDRATE = 6,
  NMEA_STATE_NAVMAN_SBAS_1 = 7,
  NMEA_STATE_NAVMAN_SBAS_2 = 8,
  NMEA_STATE_NAVMAN_SBAS_3 = 9,
  NMEA_STATE_ONLINE = 10,
};

enum GPS_TYPE : U32 {
  GPS_TYPE_DISCONNECTED = 0,
  GPS_TYPE_LEGACY = 1,
  GPS_TYPE_UBLOX = 2,
  GPS_TYPE_NAVMAN = 3,
  GPS_TYPE_TESEOII = 4,
  GPS_TYPE_COMPASS = 5,
};

enum NMEA_PORT_TYPE : U32 {
  NMEA_PORT_TYPE_SERIAL = 0,
  NMEA_PORT_TYPE_NETWORK = 1,
  NMEA_PORT_TYPE_GATEWAY = 2,
  NMEA_PORT_TYPE_NMEA2K = 3,
};

enum NMEA_SENTENCE_RATE : U32 {
  NMEA_SENTENCE_RATE_UNKNOWN = 0,
  NMEA_SENTENCE_RATE_DIAG = 1,
  NMEA_SENTENCE_RATE_TEST = 2,
  NMEA_SENTENCE_RATE_CHART = 3,
};

enum NMEA_RESET : U32 {
  NMEA_RESET_NONE = 0,
  NMEA_RESET_COLD = 1,
  NMEA_RESET_HOT = 2,
  NMEA_RESET_FACTORY = 3,
};

enum NMEA_TALKER_ID_TYPE : U32 {
  NMEA_TALKER_ID_IN = 0,
  NMEA_TALKER_ID_GP = 1,
};

enum UBLOX_INTERNAL_GPS_FREQ : U32 {
  UBLOX_INTERNAL_GPS_5HZ = 0,
  UBLOX_INTERNAL_GPS_10HZ = 1,
};

enum NMEA_RECEIVE_STATE : U32 {
  WAITING_DOLLAR = 0,
  WAITING_STAR = 1,
  WAITING_CHECKSUM1 = 2,
  WAITING_CHECKSUM2 = 3,
  WAITING_SCHAR2 = 4,
  WAITING_CLASS = 5,
  WAITING_ID = 6,
  WAITING_LENGTH1 = 7,
  WAITING_LENGTH2 = 8,
  WAITING_PAYLOAD = 9,
  WAITING_CHECKSUMA = 10,
  WAITING_CHECKSUMB = 11,
  WAITING_NM_SCHAR2 = 12,
  WAITING_NM_LENGTH1 = 13,
  WAITING_NM_LENGTH2 = 14,
  WAITING_NM_PAYLOAD = 15,
  WAITING_NM_CHECKSUM1 = 16,
  WAITING_NM_CHECKSUM2 = 17,
};

inline constexpr int RX_SENTENCE_BYTES = 150;

// The framing record of one serial port.
struct RX_PARSE_INFO {
  NMEA_RECEIVE_STATE eReceiveState;
  int nCharCount;                       // bytes held in sSentence
  char sSentence[RX_SENTENCE_BYTES];    // the frame under way
  U8 cGivenChecksum, cRunningChecksum;  // text checksum
  U32 u32LengthLSW, u32Length;          // UBX payload length
  U8 cGivenChecksumA, cRunningChecksumA, cGivenChecksumB, cRunningChecksumB;
  U16 u16Length, u16RunningChecksum, u16GivenChecksum;  // SiRF
};

struct NMEA_SERIAL_INFO {
  U8 u8Port;              // serial channel
  U8 u8BaudRateIndex;     // next entry of the scan list
  U8 u8BaudShiftCounter;  // ticks left on the current scan rate
  int nBaudRate;          // rate the channel is set to
  int nNewBaudRate;       // rate wanted
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
};

// One source of position data.
struct NMEA_PORT_INFO {
  NMEA_STATE eState;
  GPS_TYPE eGPSType;
  NMEA_PORT_TYPE ePortType;
  NMEA_SENTENCE_RATE eSentenceRate;
  GPS_SOURCE_ID eSourceID;
  U32 GPSWritePriority;  // owner priority of this source's database writes
  BOOLEAN bDataReceived, bSentenceReceived, bBinaryMsgReceived;
  BOOLEAN bConfiguredNavmanSBAS;
  BOOLEAN bChannelIsAIS;
  BOOLEAN bCalculateCOG;
  BOOLEAN bReceivedVELNED;
  float fLastCOG;
  FOURCHARID fcidGPSStatus;
  int nDataTimeout;
  int nStateTimeout;
  int nWarmStarts;
  U32 u32PFI;
  float fPositionError;
  int* pnSatsInUse;
  NMEA_SERIAL_INFO* pSerialInfo;
  RX_PARSE_INFO* pRxParseInfo;
  double RMC_Lat, RMC_Lon, RMC_pre_Lat, RMC_pre_Lon;
};

struct PORT_SCAN_STATUS {
  BOOLEAN bLocked;        // the baud scan of this channel is stopped
  BOOLEAN bTimedOutLock;  // cleared only
};
