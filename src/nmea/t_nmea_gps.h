// GPS receivers on the unit's serial channels: the probe that makes a
// receiver name itself, the sentence-rate profiles, the u-blox and SiRF
// set-up and initialisation sequences, the u-blox acquisition mode, what is
// published when a receiver is detected, and the heading sensor's commands,
// calibration and menus. Everything runs in the NMEA task except the request
// calls (which only post to it), the accessors and the calibration actions
// (menu task).
#pragma once

#include <array>

#include "nmea/nmea_types.h"
#include "nmea/t_nmea_frames.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_view.h"

enum COMPASS_MODE : S32 {
  COMPASS_TEST_MODE = 1,
  COMPASS_NORMAL_MODE = 2,
  COMPASS_DIAG_MODE = 3,
  COMPASS_ALL_MSG_MODE = 4,
};
enum COMPASS_TEST : S32 {
  TEST_SEND_VERSION = 1,
  TEST_RUN_ZERO_TILT_CAL = 2,
  TEST_RUN_HARD_IRON_CAL = 3,
  TEST_STOP_HARD_IRON_CAL = 4,
  TEST_SEND_CAL_DATA = 5,
};
enum COMPASS_BAUD : S32 {
  COMPASS_BAUD_4800 = 4800,
  COMPASS_BAUD_9600 = 9600,
  COMPASS_BAUD_38400 = 38400,
};
enum COMPASS_MSG_TYPE : S32 {
  HDG_MSG = 1,
  PNR_MSG = 2,
};

// The 'SNAM' value of the automatic acquisition mode.
inline constexpr U32 AUTO_MODE = 3;

// ---- The fixed u-blox frames ----
inline constexpr std::array<U8, 8> kUBX_EFUSE_readOtp = NMEA_aUbxFrame(0x06, 0x41, std::array<U8, 0>{});
inline constexpr std::array<U8, 8> kUBX_EFUSE_readLlc = NMEA_aUbxFrame(0x0A, 0x0D, std::array<U8, 0>{});
// CFG-MSG for NAV-POSLLH at a rate (10 in the diagnostic profile, else 0).
constexpr std::array<U8, 11> NMEA_aPosllhConfig(U8 u8Rate) {
  return NMEA_aUbxFrame(0x06, 0x01, std::array<U8, 3>{0x01, 0x02, u8Rate});
}
// CFG-MSG for NAV-VELNED with rate r on the first serial port.
constexpr std::array<U8, 14> NMEA_aVelnedConfig(U8 u8Rate) {
  return NMEA_aUbxFrame(0x06, 0x01, std::array<U8, 6>{0x01, 0x12, 0x00, u8Rate, 0x00, 0x00});
}
// CFG-RATE: measurement period in ms, navRate 1, timeRef 0.
constexpr std::array<U8, 14> NMEA_aMeasurementRate(U16 u16PeriodMs) {
  return NMEA_aUbxFrame(0x06, 0x08, std::array<U8, 6>{static_cast<U8>(u16PeriodMs & 0xFF),
                                                      static_cast<U8>(u16PeriodMs >> 8), 0x01, 0x00, 0x00, 0x00});
}
inline constexpr std::array<U8, 16> kUBX_SBAS_Initialization =
    NMEA_aUbxFrame(0x06, 0x16, std::array<U8, 8>{0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
inline constexpr std::array<U8, 16> kUBX_DisableWarnings =
    NMEA_aUbxFrame(0x06, 0x02, std::array<U8, 8>{0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00});
inline constexpr std::array<U8, 12> kUBX_ColdStart_Initialization =
    NMEA_aUbxFrame(0x06, 0x04, std::array<U8, 4>{0xFF, 0xFF, 0x02, 0x00});
// CFG-RXM: 0 normal, 1 fast acquisition, 2 high sensitivity.
constexpr std::array<U8, 10> NMEA_aReceiverMode(U8 u8Mode) {
  return NMEA_aUbxFrame(0x06, 0x11, std::array<U8, 2>{u8Mode, 0x00});
}

static_assert(kUBX_EFUSE_readOtp[6] == 0x47 && kUBX_EFUSE_readOtp[7] == 0xDB);
static_assert(kUBX_EFUSE_readLlc[6] == 0x17 && kUBX_EFUSE_readLlc[7] == 0x4F);
static_assert(NMEA_aPosllhConfig(10)[9] == 0x17 && NMEA_aPosllhConfig(10)[10] == 0x50);
static_assert(NMEA_aPosllhConfig(0)[9] == 0x0D && NMEA_aPosllhConfig(0)[10] == 0x46);
static_assert(NMEA_aVelnedConfig(5)[12] == 0x25 && NMEA_aVelnedConfig(5)[13] == 0xE4);
static_assert(NMEA_aVelnedConfig(1)[12] == 0x21 && NMEA_aVelnedConfig(1)[13] == 0xD8);
static_assert(NMEA_aVelnedConfig(0)[12] == 0x20 && NMEA_aVelnedConfig(0)[13] == 0xD5);
static_assert(NMEA_aMeasurementRate(200)[12] == 0xDD && NMEA_aMeasurementRate(200)[13] == 0x68);
static_assert(NMEA_aMeasurementRate(100)[12] == 0x79 && NMEA_aMeasurementRate(100)[13] == 0x10);
static_assert(kUBX_SBAS_Initialization[14] == 0x2B && kUBX_SBAS_Initialization[15] == 0xBD);
static_assert(kUBX_DisableWarnings[14] == 0x15 && kUBX_DisableWarnings[15] == 0xC2);
static_assert(kUBX_ColdStart_Initialization[10] == 0x0E && kUBX_ColdStart_Initialization[11] == 0x61);
static_assert(NMEA_aReceiverMode(0)[8] == 0x19 && NMEA_aReceiverMode(0)[9] == 0x81);
static_assert(NMEA_aReceiverMode(1)[8] == 0x1A && NMEA_aReceiverMode(1)[9] == 0x83);
static_assert(NMEA_aReceiverMode(2)[8] == 0x1B && NMEA_aReceiverMode(2)[9] == 0x85);

// The "$PUBX,40" rates of RMC, GGA, GSV, GSA, VTG, GLL for a profile and
// the internal receiver's update-rate setting (0 5 Hz, 1 10 Hz).
const int* T_NMEA_pnUbloxRates(NMEA_SENTENCE_RATE eRate, U32 u32Freq);
// The "$PSRF103" rates of messages 04, 00, 03, 02, 05, 01, 07 for a port.
const int* T_NMEA_pnNavmanRates(const NMEA_PORT_INFO* pNMEAPortInfo);

// ---- Receiver identification and set-up ----
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pNMEAPortInfo, LAYER_ID eView);
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vSetupNavmanSentences(NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vNavmanSwitchToBinary(NMEA_SERIAL_INFO* pSerialInfo);
void T_NMEA_vTransmitAcquisitionMode(U32 u32AcquisitionMode, BOOLEAN bStartUp, U8 u8Port);
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pNMEAPortInfo);

// Requests to the NMEA task (any task; posted at priority 3, no answer).
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID);
void T_NMEA_vConfigureGPS(LAYER_ID eViewId);
void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID);

// Read-only accessors (no lock; snapshots).
U32 T_NMEA_u32GetInternalIPFI();
U32 T_NMEA_u32GetExternalIPFI();
U32 T_NMEA_u32GetGPSType(BOOLEAN ext_flag);
U32 T_NMEA_u32GetExternalDataTimeout();
// Copies the receiver's OTP text (which 1) or LLC text (else); pBuffer holds
// NMEA_EFUSE_OTP_BYTES.
void T_NMEA_vGetEfuseData(char* pBuffer, U8 which);

// State of the automatic acquisition mode and of the internal receiver's
// acquisition countdown (the port state machine runs it).
BOOLEAN* T_NMEA_pbStartupAutoModeFix();
U32* T_NMEA_pu32AcquisitionTimeOut();
BOOLEAN T_NMEA_bGPSDetected();
BOOLEAN T_NMEA_bExtGPSConnected();
// A fix: 'IGSM' valid and above 1, 'IPFI' valid and not 0.
BOOLEAN T_NMEA_bHaveFix();

// ---- Heading sensor ----
void T_NMEA_vSetCompassMode(COMPASS_MODE eMode);
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest);
void T_NMEA_vSetCompassBaudRate(COMPASS_BAUD baud);
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S8 rateInHz);
void T_NMEA_vCompassCalibrationStart();
void T_NMEA_vCompassCalibrationStop();
void T_NMEA_vUpdateNavCompassMenus();
float T_NMEA_fUpdateHeading(BOOLEAN bCOGValid, float fCourseOvrGnd, float fSpeedOvrGnd,
                            ITEM_PRIORITY GPSSourceWritePriority);
// Registers the calibration entry in its start form (first sight of a
// heading sensor with super-user menus).
void T_NMEA_vRegisterCalibrationStart();
// How often the normal-mode command is sent when stopping the calibration
// while the sensor does not answer within 10 ms.
inline constexpr int NMEA_CALIBRATION_STOP_TRIES = 3;

// Tests: this module's state as at load.
void T_NMEA_vResetGpsForTest();
