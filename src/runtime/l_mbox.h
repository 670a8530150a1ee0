// Mailboxes and the message header.
//
// Tasks talk to each other by messages posted to numbered mailboxes (1 to
// nmboxes). A mailbox keeps its messages in priority order (a smaller value
// first, arrival order among equal priorities) and signals its bound event
// semaphore only when it goes from empty to non-empty: a task woken by that
// semaphore takes messages with L_MBOX_Receive until it gets null before it
// waits again.
//
// Every message begins with the header and a 32-bit command word
// (GENERIC_MESSAGE); the payload after the command is defined by the
// receiving task. The sender allocates the message from message memory
// (runtime/h_memory.h) and owns it until L_MBOX_Send returns 0; the receiver
// then owns it and releases it once with H_MEMORY_vDumpMail: without an
// acknowledge semaphore the block is freed, with one the semaphore is
// signalled and the block goes back to the sender.
//
// A sender that waited for the acknowledgement with a time limit and got -1
// must not touch the message again: when the receiver releases it later, the
// release frees the block and signals nothing, so a late acknowledgement can
// neither leak the block nor satisfy a later wait of that sender.
#pragma once

#include <pthread.h>

#include "runtime/lsvc.h"
#include "runtime/types.h"

// The header in front of every message. The fields are those of the unit's
// message header; the host's pointer makes it larger than the unit's 16 bytes
// and u32AckState is the host's addition (see the file comment). Messages
// are plain structs: senders fill the command and payload, the send fills the
// header.
struct MsgHeader {
  MsgHeader* MsgNext;    // next message in the mailbox, owned by the mailbox while queued
  SEMA sema;             // acknowledge semaphore; 0 = no acknowledgement
  PRIORITY MsgPriority;  // 1 (most urgent) to 5
  TASK task;             // the sending task, filled by the send
  U32 u32AckState;       // who releases the block on acknowledgement; set by the send
};
using MSGHEADER = MsgHeader;
using RTXCMSG = MsgHeader;

// The command words. Values never move: commands of tasks that do not run in
// this system keep their numbers so that the others stay where they are.
enum CMD_ID : U32 {
  CMD_ID_INVALID_ID = 0,
  CMD_ID_SHUTDOWN = 1,
  CMD_ID_NEW_DATA = 2,
  CMD_ID_RESET_POS = 3,
  CMD_ID_SONAR_PROCESS_PING = 4,
  CMD_ID_SONAR_PROCESS_TRIPLE_PING = 5,
  CMD_ID_BLANK_SCROLL_PING = 6,
  CMD_ID_REVERSE_SCROLL_PING = 7,
  CMD_ID_NEW_PLAYBACK_STATE = 8,
  CMD_ID_DISPLAY_SCREEN = 9,
  CMD_ID_SET_COLOR_PALETTE = 10,
  CMD_ID_TRIGGER_SCREEN_DUMP = 11,
  CMD_ID_START_VIDEO_OUT_CHECK = 12,
  CMD_ID_REGISTER_LAYER = 13,
  CMD_ID_UNREGISTER_LAYER = 14,
  CMD_ID_PING_UPDATE = 15,
  CMD_ID_PING_START = 16,
  CMD_ID_REGISTER_MENU_TAB = 17,
  CMD_ID_REGISTER_MENU_ITEM = 18,
  CMD_ID_REGISTER_SUB_MENU = 19,
  CMD_ID_REGISTER_HOT_MENU = 20,
  CMD_ID_REGISTER_INFO_MENU = 21,
  CMD_ID_REGISTER_FLOATING_MENU = 22,
  CMD_ID_UNREGISTER_FLOATING_MENU = 23,
  CMD_ID_REGISTER_FLOATING_MENU_ITEM = 24,
  CMD_ID_UNREGISTER_FLOATING_MENU_ITEM = 25,
  CMD_ID_ACTIVATE_FLOATING_MENU = 26,
  CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU = 27,
  CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM = 28,
  CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU = 29,
  CMD_ID_UNREGISTER_MENU_TAB = 30,
  CMD_ID_UNREGISTER_MENU_ITEM = 31,
  CMD_ID_ACTIVATE_INFO_MENU = 32,
  CMD_ID_ACTIVATE_HOT_MENU = 33,
  CMD_ID_CLEAR_MENU = 34,
  CMD_ID_HIDE_MENU = 35,
  CMD_ID_RESTORE_MENU = 36,
  CMD_ID_REGISTER_FOR_KEYS = 37,
  CMD_ID_UNREGISTER_FOR_KEYS = 38,
  CMD_ID_KEY_CHANGE = 39,
  CMD_ID_INITIATE_SHUTDOWN = 40,
  CMD_ID_RUN_SYSTEM = 41,
  CMD_ID_WRITE_TO_HEADER = 42,
  CMD_ID_WRITE_TO_NVR = 43,
  CMD_ID_SCRATCH_NVR = 44,
  CMD_ID_READ_SONAR_DATA = 45,
  CMD_ID_WRITE_SONAR_DATA = 46,
  CMD_ID_READ_NMEA2K_DATA = 47,
  CMD_ID_WRITE_NMEA2K_DATA = 48,
  CMD_ID_READ_PERSONALIZED = 49,
  CMD_ID_WRITE_PERSONALIZED = 50,
  CMD_ID_PLAY_TONE = 51,
  CMD_ID_CHANGE_BAUD_RATE = 52,
  CMD_ID_DISCONNECT = 53,
  CMD_ID_CAPTURE_CHANNEL = 54,
  CMD_ID_USER_TEST = 55,
  CMD_ID_UNIT_FOUND = 56,
  CMD_ID_ATTENTION = 57,
  CMD_ID_UNIT_RESET = 58,
  CMD_ID_SEND_2_ACCESSORY = 59,
  CMD_ID_SET_ALARM = 60,
  CMD_ID_SET_EXT_ALARM = 61,
  CMD_ID_CLEAR_ALARM = 62,
  CMD_ID_MMC_CHANGE_STATE = 63,
  CMD_ID_EXPORT_NAV_DATA = 64,
  CMD_ID_SCREEN_DUMP = 65,
  CMD_ID_LOAD_BMP = 66,
  CMD_ID_DELETE_IMAGE = 67,
  CMD_ID_LOAD_THUMBNAIL = 68,
  CMD_ID_LOAD_RECORDING = 69,
  CMD_ID_LOAD_XMWEATHER_IMAGE = 70,
  CMD_ID_LOAD_SHOALCRAFT_IMAGE = 71,
  CMD_ID_EXPORT_SELECTED_NAV_DATA = 72,
  CMD_ID_CHART_INFO_MENU = 73,
  CMD_ID_CHART_INFO_REQUEST = 74,
  CMD_ID_CHART_WAKE_UP = 75,
  CMD_ID_PORT_INFO_MENU = 76,
  CMD_ID_NMEA_TOGGLE_ECHO = 77,
  CMD_ID_NETWORK_NMEA_MESSAGE = 78,
  CMD_ID_NMEA2K_MESSAGE = 79,
  CMD_ID_NMEA_GPS_DETECT = 80,
  CMD_ID_NMEA_GPS_RATE = 81,
  CMD_ID_NMEA_GPS_RESET = 82,
  CMD_ID_PROGRAM_EFUSE = 83,
  CMD_ID_COMPASS_HDG_RATE = 84,
  CMD_ID_COMPASS_BAUD_RATE = 85,
  CMD_ID_COMPASS_PNR_RATE = 86,
  CMD_ID_COMPASS_TEST_CMD = 87,
  CMD_ID_COMPASS_MODE_CMD = 88,
  CMD_ID_BATHYMETRY_WRITE_PING_DATA = 89,
  CMD_ID_HTML_LOAD_URL = 90,
  CMD_ID_GATEWAY_DATA = 91,
  CMD_ID_NAV_BULK_TRANSFER = 92,
  CMD_ID_NAV_IHELMO = 93,
  CMD_ID_NAV_WIPE_FLASH = 94,
  CMD_ID_REGISTER_SOUND = 95,
  CMD_ID_PLAY_SOUND = 96,
  CMD_ID_ETHERNET_EVENT = 97,
  CMD_ID_SAVE_IP_SETUP = 98,
  CMD_ID_FREEZE_3D_LAYER = 99,
  CMD_ID_XMWEATHER_INFO_MENU = 100,
  CMD_ID_XMWEATHER_INFO_MENU_RESPONSE = 101,
  CMD_ID_XMWEATHER_PLACE_DATA = 102,
  CMD_ID_XMWEATHER_INFO_REQUEST = 103,
  CMD_ID_XMWEATHER_INFO_RESPONSE = 104,
  CMD_ID_XMWEATHER_OVERLAY_NEW_DATA = 105,
  CMD_ID_XMWEATHER_OVERLAY_NEW_DATA_REQUEST = 106,
  CMD_ID_XMWEATHER_OVERLAY_DATA_REQUEST = 107,
  CMD_ID_XMALERT_MSG = 108,
  CMD_ID_XMWEATHER_WARNING_ALERT = 109,
  CMD_ID_XMWEATHER_DATA_REQUEST = 110,
  CMD_ID_XMWEATHER_OVERLAY_TILE_RESPONSE = 111,
  CMD_ID_XMWEATHER_DIAGNOSTIC_DEBUG = 112,
  CMD_ID_XMWEATHER_DIAGNOSTIC_CLEAR_NVM = 113,
  CMD_ID_XID_READ_VERSION = 114,
  CMD_ID_XID_READ_BLOCK = 115,
  CMD_ID_XID_READ_TEMP = 116,
  CMD_ID_GMSG_REGISTER = 117,
  CMD_ID_GMSG_UNREGISTER = 118,
  CMD_ID_GMSG_NEW_MESSAGE = 119,
  CMD_ID_GMSG_NEW_MESSAGE_EXT = 120,
  CMD_ID_GMSG_RECEIVE = 121,
  CMD_ID_GMSG_SEND = 122,
  CMD_ID_GMSG_DISCONNECT = 123,
  CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE = 124,
  CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE = 125,
  CMD_ID_NETWORK_REGISTER_4DATA = 126,
  CMD_ID_ALARM_ADD_PEER = 127,
  CMD_ID_SERVER_MONITOR_TIMEOUT = 128,
  CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE = 129,
  CMD_ID_CLIENT_MONITOR_TIMEOUT = 130,
  CMD_ID_SUDP_OUT_SEND = 131,
  CMD_ID_SUDP_IN_REGISTER = 132,
  CMD_ID_SUDP_IN_RECEIVE = 133,
  CMD_ID_SUDP_IN_MULTICAST_RESET = 134,
  CMD_ID_RADAR_DATA = 135,
  CMD_ID_RADAR_DATA_CHIRP = 136,
  CMD_ID_SECTOR_BLANK_DATA = 137,
  CMD_ID_RADAR_SETTING_CHANGE = 138,
  CMD_ID_SEND_PING_DESCRIPTOR = 139,
  CMD_ID_SET_VIEW = 140,
  CMD_ID_IHELMO = 141,
  CMD_ID_BRASK_NETWORKING_SETTING_CHANGE = 142,
  CMD_ID_BRASK_NETWORKING_DEVICE_INFO = 143,
  CMD_ID_BRASK_NETWORKING_FORGET_DEVICE = 144,
  CMD_ID_IHELMO_SCREENSHOT = 145,
  CMD_ID_BLUETOOTH_REMOTE_RX = 146,
  CMD_ID_BLUETOOTH_REMOTE_TX = 147,
};
inline constexpr U32 CMD_ID_COUNT = 148;
static_assert(sizeof(CMD_ID) == 4);
static_assert(CMD_ID_BLUETOOTH_REMOTE_TX + 1 == CMD_ID_COUNT);

// The start of every message.
struct GENERIC_MESSAGE {
  RTXCMSG msghdr;
  CMD_ID Cmd;
};

// Message priorities (smaller is more urgent).
inline constexpr PRIORITY EXTREMELY_HIGH_PRIORITY = 1;
inline constexpr PRIORITY HIGH_PRIORITY = 2;
inline constexpr PRIORITY NORMAL_PRIORITY = 3;
inline constexpr PRIORITY DATABASE_PRIORITY = 3;
inline constexpr PRIORITY SHUTDOWN_PRIORITY = 3;
inline constexpr PRIORITY LOW_PRIORITY = 4;
inline constexpr PRIORITY EXTREMELY_LOW_PRIORITY = 5;

// One mailbox. MboxHeadPtr and the list behind it are guarded by MboxMutex
// (recursive); MboxCond (application clock) is signalled on every send.
struct MBOX_INFO {
  MsgHeader* MboxHeadPtr;  // first queued message, null when empty
  SEMA MboxSemaphore;      // bound semaphore, 0 until bound
  pthread_mutex_t MboxMutex;
  pthread_cond_t MboxCond;
};

// Creates the empty mailboxes, without semaphores. A second call (tests)
// empties and unbinds them again.
void MBOX_Init();

// Binds the mailbox to a semaphore (0 unbinds). -lsMBOX_INVALID for a bad
// mailbox, -lsSEMA_INVALID for a semaphore outside 0 to nsemas.
ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema);

// Fills the header's sema, MsgPriority and task and queues the message.
// 0, or -lsMBOX_INVALID (bad mailbox, null message, before MBOX_Init): the
// message is then not queued and stays the sender's.
ERC L_MBOX_Send(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack);
// Clears a stale signal of `ack`, sends, and when the send succeeded waits
// without limit for the acknowledgement. The result of the send or the wait.
ERC L_MBOX_SendWait(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack);
// The same with a time limit on the wait: -lsTIMEOUT when the receiver did not
// acknowledge in time; the message then belongs to the receiver, whose
// release frees it. The message must be a block of message memory.
ERC L_MBOX_SendWaitTicks(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack, TICKS ticks);
ERC L_MBOX_SendWaitSeconds(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack, U32 seconds);

// Takes the first message, without waiting; null when empty or invalid.
MSGHEADER* L_MBOX_Receive(MBOX mbox);
// Waits on the mailbox itself until a message is there (null for a bad id).
MSGHEADER* L_MBOX_ReceiveWait(MBOX mbox);
// The same with a time limit; null when it passes.
MSGHEADER* L_MBOX_ReceiveWaitTicks(MBOX mbox, TICKS ticks);
MSGHEADER* L_MBOX_ReceiveWaitSeconds(MBOX mbox, U32 seconds);

// Acknowledges a received message: signals its semaphore and hands the block
// back to the sender; when the sender stopped waiting (a timed send that
// returned -lsTIMEOUT), frees the block instead and signals nothing. The
// receiver must not touch the message afterwards. Returns the result of the
// signal, or 0.
ERC L_MBOX_AckMessage(MSGHEADER* msg);

// The mailbox part of the debug dump, through log_me.
void L_MBOX_Debug();
