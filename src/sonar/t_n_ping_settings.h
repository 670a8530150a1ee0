// The ping task's settings: the items it creates with their defaults, its
// copies of them and what it does when one changes, the CHIRP bands with
// their per-transducer limits, and the receiver bandwidth codes.
//
// Everything here runs in the ping task's thread; the copies are its own.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

struct ImagingInfo {
  U32 u32Imaging262kHzLowLimit;
  U32 u32Imaging262kHzUpperLimit;
  U32 u32Imaging455kHzLowLimit;
  U32 u32Imaging455kHzUpperLimit;
  U32 u32Imaging800kHzLowLimit;
  U32 u32Imaging800kHzUpperLimit;
  U32 u32Imaging1200kHzLowLimit;
  U32 u32Imaging1200kHzUpperLimit;
  BOOLEAN bLocalChirpOn;
  BOOLEAN bSourceChirpOn;
};

// 2D bands: low = the 50 kHz band, medium = 83 kHz, high = 200 kHz, high 455 =
// the 455 kHz band of transducer 15. All limits in kHz.
struct ChirpInfo {
  U32 u32ChirpType;
  U32 u32LowFreqLowLimit;
  U32 u32LowFreqUpperLimit;
  U32 u32MedFreqLowLimit;
  U32 u32MedFreqUpperLimit;
  U32 u32HighFreqLowLimit;
  U32 u32HighFreqUpperLimit;
  U32 u32High455FreqLowLimit;
  U32 u32High455FreqUpperLimit;
  U32 u32ChirpGain;
  BOOLEAN bLocalChirpOn;
  BOOLEAN bSourceChirpOn;
  ImagingInfo ImagingDI;
  ImagingInfo ImagingSI;
  ImagingInfo Imaging360;
};

// The ping task's copies of its settings items (guarded by being touched
// from the ping task's thread only).
struct PING_SETTINGS {
  ChirpInfo s_ChirpSettings;
  BOOLEAN s_bSingleChannelPing;
  U32 s_db_TransducerSelect;       // "SSTS"
  U32 s_u32LocalMSSTransducer;     // "SSMS"
  BOOLEAN s_bFlasherICEOn;         // "SICE", read once at registration
  U32 s_u32ConeAngle;              // "SICA"
  U32 s_u32InterferenceRejection;  // "SICR"
  BOOLEAN s_bSonarEnabled;         // "SSEN"
  BOOLEAN s_bInStandByMode;        // "CSBM"
  float s_fMaximumDepth;           // "SSMD", metres, 0 = automatic
  U32 s_u32TxCyclesSetting;        // "SSTC", 0 = automatic
  U32 s_u32TxPowerSetting;         // "SSTP", 0 = automatic
  U32 s_u32DepthUnits;             // "SUDP"
  U32 s_u32MaxPingsPerSecond;      // "SRPS"
  BOOLEAN s_bGainView;             // "STVG"
  S32 s_s32ImagingGainView;        // "SISF"
  BOOLEAN s_bMaxDIMode;            // "SMDI"
  BOOLEAN s_bSIBackgroundPinging;  // "SSIA"
  U32 s_u32SIOrientation;          // "SSIO"
  U32 s_u32WaterType;              // "SSWA", low 16 bits
  U32 s_u32LFDelayMs;              // "SLFD"
  BOOLEAN s_bAutoDepthRange;       // from "SSLD"
  U32 s_u32NoiseFilterSetting;     // "SSNF", the menu value
  U8 s_u8NoiseFilter;              // the level sent with every request
  U32 s_u32Vexa360Mode;            // "SSPM"
};

// The copies (the ping task's own).
PING_SETTINGS& T_N_PING_sSettings();
// Back to the zero state of a fresh start (tests).
void T_N_PING_vResetSettingsForTests();

// Creates the items with their defaults (priority 15, or 2 after sleeping 2 s
// when forcing factory defaults), reads the copies, subscribes the ping task's
// mailbox and finally asks for one change notice of every subscribed item.
void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);

// A change notice for one of the ping task's items (value as the item's
// 32-bit word). Items of the ping task proper ("CPSP", "CCST", "CSIC",
// "CSRE", and the transducer enable of "SSTS", "SSMS", "ITXD") are left to it;
// "SSTS" and "SSMS" still update the copies here.
void T_N_PING_vSettingsNewData(FOURCHARID id, U32 value);

// The 2D CHIRP band limits a request is built from, in the order the
// rebuild check compares them: high, low and medium band, each lower then
// upper limit.
void T_N_PING_vChirpLimits(const ChirpInfo& c, U32 au32Limits[6]);

// Band selection: fills the high and low start/end frequencies from the CHIRP
// bands when local chirp is on; sets s_bSingleChannelPing.
void T_N_PING_vSetChirpSettings(U32* pu32StartHigh, U32* pu32EndHigh, U32* pu32StartLow, U32* pu32EndLow);
// High-band limits of the transducer in use, kHz; 0 = no limit.
U32 T_N_PING_u32GetChirpHighFreqLowerLimit();
U32 T_N_PING_u32GetChirpHighFreqUpperLimit();
// A 2D band limit item's value clamped to the transducer's range.
U32 T_N_PING_u32ModifyLimits(FOURCHARID fcid, U32 u32CurrentVal);
// Receiver bandwidth code 1, 2 or 3 for a beam.
U8 u8FetchBandwidth(BEAM beam);
// Noise-filter level of a "SSNF" menu value.
U8 T_N_PING_u8NoiseFilterLevel(U32 u32MenuValue);
// TRUE when the transducer's row says cone, or for the ice transducer in ice mode.
BOOLEAN T_N_PING_bIsConeTransducer(U32 u32Transducer);
