// Receiver announcements and proprietary sentences ("TXT", "PEMT", "PUBX",
// "PSRF"), the heading sensor's "PTSI" 151 and 160, and the remote-control
// dongle's "PTSI" 100 to 103 and 125, relayed to the remote-control task.
// What a port sends here decides its device family (`eGPSType`).
//
// Both entries are pure of threads and files: text and port record in,
// database items, sentences on the port's channel and messages to the
// remote-control task out. They run in the NMEA task.
#pragma once

#include "nmea/nmea_types.h"
#include "nmea/t_nmea.h"
#include "runtime/types.h"

enum REMOTE_KEY : U32 {
  REMOTE_KEY_MARK = 0,
  REMOTE_KEY_MINUS = 1,
  REMOTE_KEY_PLUS = 2,
  REMOTE_KEY_MENU = 3,
  REMOTE_KEY_DATA_BOX = 4,
  REMOTE_KEY_VIEW1 = 5,
  REMOTE_KEY_VIEW2 = 6,
};
enum REMOTE_KEY_STATE : U32 {
  REMOTE_KEY_RELEASE = 0,
  REMOTE_KEY_PRESS = 1,
};
enum REMOTE_STATUS_TYPE : U32 {
  REMOTE_STATUS_TYPE_NONE = 0,
  REMOTE_STATUS_TYPE_OP_MODE = 1,
  REMOTE_STATUS_TYPE_BATTERY = 2,
  REMOTE_STATUS_TYPE_ID_PAIRED = 3,
  REMOTE_STATUS_TYPE_DONGLE_VERSION = 4,
  REMOTE_STATUS_TYPE_REMOTE_VERSION = 5,
  REMOTE_STATUS_TYPE_DONGLE_SERIAL = 6,
  REMOTE_STATUS_TYPE_REMOTE_SERIAL = 7,
};
struct MSG_BLUETOOTH_REMOTE_BUTTON {
  GENERIC_MESSAGE header;
  REMOTE_MSG_TYPE eMsgtype;
  REMOTE_KEY eRemoteKey;
  REMOTE_KEY_STATE eRemoteKeyState;
  U32 u32Timestamp;  // ms of the free-running clock
};
struct MSG_BLUETOOTH_REMOTE_STATUS {
  GENERIC_MESSAGE header;
  REMOTE_MSG_TYPE eMsgtype;
  REMOTE_STATUS_TYPE eStatusType;
  U8 au8Status[8];
};

// A dongle sentence: the whole text without its '$' (name, fields, '*' and
// the checksum as received). A sentence lacking what its number needs is
// ignored.
void T_NMEA_vParseDongleSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);
// A receiver or heading-sensor sentence: its name and the text after the
// name's comma (cut in place). TRUE when it counts as data from the port.
BOOLEAN T_NMEA_bParseDeviceSentence(const char* pName, char* pFields, NMEA_PORT_INFO* pNMEAPortInfo);
// A two-digit hexadecimal field as the dongle writes it.
int T_NMEA_nDongleHex(const char* p);
