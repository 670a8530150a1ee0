// The messages by which any task asks for tones and raises alarms: the tone
// bursts and MSG_PLAY_TONE of the tone task (mailbox "TTON"), the alarm ranks
// and ALARM_SET_MESSAGE / ALARM_CLEAR_MESSAGE of the alarm task (mailbox
// "TALR"). Shared by every area that sounds a tone or raises an alarm (the
// sonar's depth alarm, the unit's own tasks and those above them), so it is
// defined here, below all of them. Header only.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"

struct TONE_FREQUENCY {
  float fHigh;
  float fNormal;
  float fLow;
};

struct TONE_PULSE {
  TONE_FREQUENCY sFreq;
  TICKS ticksToneDuration;   // ms
  TICKS ticksSpaceDuration;  // ms of silence after the pulse (0 lasts 1 ms)
};

inline constexpr U32 TONE_MAX_PULSES = 5;

// A repeat count of TONE_REPEAT_FOREVER sounds until another burst replaces
// it; a burst with another count below 1 is refused (it has no length).
inline constexpr S32 TONE_REPEAT_FOREVER = -1;

struct TONE_BURST {
  U32 u32NumPulses;  // 1 to 5 (more are cut to 5)
  S32 s32RepeatCount;
  TONE_PULSE tone[TONE_MAX_PULSES];
  TICKS ticksSpaceBetweenBurstDuration;
};

enum TONE_SEQUENCE : U32 {
  TONE_USE_CUSTOM = 0,
  TONE_TEST = 1,
  TONE_START = 2,
  TONE_KEYCLICK_GOOD = 3,
  TONE_KEYCLICK_BAD = 4,
  TONE_LARGE_FISH = 5,
  TONE_MEDIUM_FISH = 6,
  TONE_SMALL_FISH = 7,
  TONE_GENERAL_ALERT = 8,
  TONE_ALARM_ALERT = 9,
  NUM_STANDARD_TONES = 10,
};

// "STMD"
enum TONE_MODE : U32 {
  TONE_MODE_SILENT = 0,       // "No Sounds"
  TONE_MODE_ALARMS_ONLY = 1,  // "Alarms Only"
  TONE_MODE_ALL = 2,          // "All Sounds"
};

// "STON"
enum TONE_PITCH : U32 {
  PITCH_HIGH = 1,
  PITCH_NORMAL = 2,
  PITCH_LOW = 3,
};

// CMD_ID_PLAY_TONE, to the mailbox in "TTON" at mailbox priority 3.
struct MSG_PLAY_TONE {
  GENERIC_MESSAGE header;
  U32 u32Priority;  // carried, not used
  TONE_SEQUENCE StandardToneID;
  const TONE_BURST* pCustomTone;  // used when the id is outside 1..9; must outlive the burst
  BOOLEAN bAlarmTone;             // heard even in "Alarms Only"
};

// The alarm's identity and its rank: a lower value is more important.
enum ALARM_PRIORITY : U32 {
  MOST_SERIOUS_ALARM = 0,
  HARDWARE_FAULT_ALARM = 1,
  SOFTWARE_FAULT_ALARM = 2,
  DEPTH_ALARM = 3,
  REMOTE_DEPTH_ALARM = 4,
  LOW_BATTERY_ALARM = 5,
  DOWNRIGGER_DEPTH_ALARM = 6,
  NAV_OFF_COURSE_ALARM = 7,
  NAV_IP_OFFCOURSE_ALARM = 8,
  NAV_PAST_WAYPOINT_ALARM = 9,
  NAV_ARRIVAL_ALARM = 10,
  NAV_IP_ARRIVAL_ALARM = 11,
  NAV_DRIFT_ALARM = 12,
  NAV_UI_ALARM = 13,
  GATEWAY_UI_ALARM = 14,
  AIS_CPA_ALARM = 15,
  BAROMETER_FAILURE_ALARM = 16,
  ATMOSPHERIC_PRESSURE_RISING_ALARM = 17,
  ATMOSPHERIC_PRESSURE_FALLING_ALARM = 18,
  WEATHER_LINK_ALARM_HARDWARE_FAILURE = 19,
  WEATHER_LINK_ALARM_CHECK_ANTENNA = 20,
  WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS = 21,
  WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE = 22,
  BAROMETER_BATTERY_LOW_ALARM = 23,
  AUX_WATER_TEMPERATURE_ALARM = 24,
  WATER_TEMPERATURE_ALARM = 25,
  REMOTE_AUX_WATER_TEMPERATURE_ALARM = 26,
  REMOTE_WATER_TEMPERATURE_ALARM = 27,
  HEADING_LOST_ALARM = 28,
  WATER_TEMP_LOST = 29,
  ACCESSORY_LOST_ALARM = 30,
  TIMER_ALARM = 31,
  VOLTAGE_LOW_WARNING = 32,
  VOLTAGE_HIGH_WARNING = 33,
  LEAST_IMPORTANT_ALARM = 34,
  NUMBER_OF_SUPPORTED_ALARMS = 35,
  // No alarm: the value of "none in front", and of a clear that clears nothing.
  NO_ALARM = 0xFFFFFFFFu,
};

using ALARM_CALLBACK = void (*)();

// CMD_ID_SET_ALARM (60) or CMD_ID_SET_EXT_ALARM (61).
struct ALARM_SET_MESSAGE {
  GENERIC_MESSAGE header;
  ALARM_PRIORITY Priority;                   // the alarm, also its slot
  BOOLEAN bExtended;                         // set by the alarm task: TRUE for 61
  const ICON* pLeftIcon;                     // carried, not drawn
  const ICON* pRightIcon;                    // carried, not drawn
  const char* pMessageString;                // the alarm text; null: nothing drawn
  const char* pLeftChoice;                   // extended only
  const char* pRightChoice;                  // extended only
  ALARM_CALLBACK pFunctionCbLeftKeyAction;   // extended only: CURSOR_WEST
  ALARM_CALLBACK pFunctionCbRightKeyAction;  // extended only: CURSOR_EAST
  TONE_SEQUENCE InitialToneID;               // played once when it first comes to the front; 0 = custom
  const TONE_BURST* pInitialCustomTone;
  TONE_SEQUENCE ReminderToneID;  // repeated while in front
  const TONE_BURST* pReminderCustomTone;
  ALARM_CALLBACK pFunctionAlarmCancel;  // run when acknowledged, replaced or refused
};

// CMD_ID_CLEAR_ALARM (62).
struct ALARM_CLEAR_MESSAGE {
  GENERIC_MESSAGE header;
  ALARM_PRIORITY Priority;  // NO_ALARM clears nothing
};

// The alarm keys: every key but power.
inline constexpr U32 ALARM_KEYS = 0x3FE;
