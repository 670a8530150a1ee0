// The water-temperature task (WTEMPTASK 25, entry T_TEMP_vMain, mailbox
// M_WTEMP 24 published as "TTEM").
//
// Two thermistor inputs, published by the coprocessor link as the 12-bit
// sample shifted left by 4: the transducer's sensor "AD02" (sensor 0) and an
// auxiliary sensor "AD00" (sensor 1). Each raw value is turned into degrees
// Celsius through the thermistor table (s_fWaterTempLookup, made at build
// time by tools/thermistor) plus the user's offset, and published while it is
// plausible (-20..80 C): "ITMT" / "ITMS", and "ITMP" for the primary sensor
// (the transducer's when found, else the auxiliary when found). The first
// plausible reading brings the temperature menus and the readout choice
// "BTMP", offered once to data box 1. The water-temperature alarm follows
// the primary sensor; in the simulator and the store demonstration both
// inputs follow a slow synthetic curve. One thread; database notices drive
// everything.
#pragma once

#include "runtime/h_database.h"
#include "runtime/language.h"
#include "runtime/types.h"

inline constexpr U32 T_TEMP_TABLE_SIZE = 1024;
// Degrees Celsius by raw counts / 64.
extern const float s_fWaterTempLookup[T_TEMP_TABLE_SIZE];

// Alarm states of a sensor.
enum SPEED_STATE : U32 {
  INITIAL_STATE = 0,
  WAITING_TO_EXCEED_SP = 1,
  WAITING_TO_DROP_BELOW_SP = 2,
  WAITING_TO_EXCEED_SP_PLUS_HYST = 3,
  WAITING_TO_DROP_BELOW_SP_LESS_HYST = 4,
};

struct TEMP_SENSOR_CONTROL {
  U32 u32Source;  // 0 transducer, 1 auxiliary
  BOOLEAN bSensorFound;
  BOOLEAN bMenusUp;
  BOOLEAN bAlarmEnabled;
  U8 u8SensorType;
  U32 u32RawCounts;
  UNIT_TYPE eUnits;  // U_CELSIUS or U_FAHRENHEIT
  FOURCHARID fcidInfoItem;
  FOURCHARID fcidAlarmItem;
  FOURCHARID fcidCalibrationItem;
  float fTemperature;      // C
  float fAlarmSetpoint;    // C
  float fCalibration;      // offset in the shown unit
  float fAlarmHysteresis;  // C
  float fAlarmWindow;      // C
  const ARRAY_OF_STRING_PTRS* pString;
  U32 u32AdcTimeOut;
  U16 u16SimPosition;
  SPEED_STATE eTempAlarmState;
};

// ---- The task ----
void T_TEMP_vMain();
void T_TEMP_vStart();
// Drains the mailbox (SEMA_MBOX_WTEMP taken).
void T_TEMP_vHandle();
BOOLEAN T_TEMP_bIsSensorPresent(U32 nSensorIndex);

// ---- Pure steps (tests) ----
// The temperature of a raw value with an offset in a unit; FALSE for a raw
// value past the table (65536 or more).
BOOLEAN T_TEMP_bConvert(U32 u32Raw, float fCalibration, UNIT_TYPE eUnits, float* pfCelsius);
// The raw value of the demonstration curve at a position (0..479).
U32 T_TEMP_u32SimRaw(U32 u32Position);
// One step of the alarm state machine; TRUE when the alarm is to sound.
BOOLEAN T_TEMP_bAlarmStep(SPEED_STATE* peState, float t, float sp, float w, float h);

// ---- Reads and tests ----
const TEMP_SENSOR_CONTROL& T_TEMP_sSensor(U32 nSensorIndex);
void T_TEMP_vRequestStop();
void T_TEMP_vResetForTests();
