// The vocabulary the capture review of the view task shares with the card
// task: the review's states, the capture types, the records of one list
// entry (a screenshot's thumbnail, a recording's header), the messages that
// pass between the two tasks, and the playback modes of "CPSP".
//
// The card task fills these records; the view task shows them. Both sides
// include this header, so each type exists once.
#pragma once

#include <cstddef>

#include "runtime/bitmap.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "runtime/u_file.h"

// The capture review's states (T_VIEW_vSetSRViewState).
enum SR_VIEW_STATE : U32 {
  SR_VIEW_INIT = 0,
  SR_VIEW_THUMBNAILS = 1,  // the list
  SR_VIEW_FULLIMAGE = 2,   // one screenshot full screen
  SR_VIEW_RECORDING = 3,   // sonar is being recorded
  SR_VIEW_PLAYBACK = 4,    // a recording is being played
};

enum THUMBNAIL_TYPE : U32 {
  THUMBNAIL_NONE = 0,
  THUMBNAIL_IMAGE_TYPE = 1,
  THUMBNAIL_RECORDING_TYPE = 2,
};

// Playback modes of "CPSP" (and the speed chosen in "CPSM"): 2 to 5 play
// backwards at falling speed, 7 to 10 forwards at rising speed.
using PLAYBACK_MODE_TYPE = U32;
inline constexpr U32 PLAYBACK_MODE_BEGIN = 1;
inline constexpr U32 PLAYBACK_MODE_4XREVERSE = 2;
inline constexpr U32 PLAYBACK_MODE_2XREVERSE = 3;
inline constexpr U32 PLAYBACK_MODE_REVERSE = 4;
inline constexpr U32 PLAYBACK_MODE_REVERSE_SLOW = 5;
inline constexpr U32 PLAYBACK_MODE_PAUSED = 6;
inline constexpr U32 PLAYBACK_MODE_FORWARD_SLOW = 7;
inline constexpr U32 PLAYBACK_MODE_FORWARD = 8;
inline constexpr U32 PLAYBACK_MODE_2XFORWARD = 9;
inline constexpr U32 PLAYBACK_MODE_4XFORWARD = 10;
inline constexpr U32 PLAYBACK_MODE_END = 11;
inline constexpr U32 PLAYBACK_MODE_END_FILL = 12;
inline constexpr U32 PLAYBACK_MODE_STOP = 13;
inline constexpr U32 PLAYBACK_MODE_RECORD = 14;
inline constexpr U32 PLAYBACK_MODE_PAUSED_BEGIN = 15;
inline constexpr U32 PLAYBACK_MODE_PAUSED_END = 16;

// A screenshot's thumbnail: 200 x 120 pixels.
inline constexpr U32 THUMBNAIL_WIDTH = 200;
inline constexpr U32 THUMBNAIL_HEIGHT = 120;
inline constexpr U32 THUMBNAIL_PIXELS = THUMBNAIL_WIDTH * THUMBNAIL_HEIGHT;

// The waypoint name of a recording's start waypoint.
inline constexpr U32 SONAR_RECORD_NAME_BYTES = 12;

// The waypoint record of a thumbnail as the unit holds it.
struct THUMBNAIL_WAYPOINT {
  U8 u8Status;
  U8 u8Icon;
  U16 u16Depth;  // 'IDEP' x 100, rounded
  U32 u32DateTime;
  S32 s32X;
  S32 s32Y;
  char acName[12];
};

// A thumbnail file as the unit holds it (fields in host order). The first
// stored row of ImageData is the lowest row of the picture.
struct THUMBNAIL_DATA_FILE {
  U8 Version;
  U8 WaypointValid;
  U8 Priority;
  U8 u8Reserved;
  THUMBNAIL_WAYPOINT Image_Waypoint;
  U16 ImageData[THUMBNAIL_PIXELS];
};

// A recording's header file as the unit holds it.
struct SONAR_RECORD_THUMB_HEADER {
  U8 u8Version;
  U8 u8WaterType;
  U8 u8BatteryVoltage;
  BOOLEAN bWaypointValid;
  U32 u32ModelNumber;
  U32 u32Temperature;
  U32 u32Pressure;
  // The start waypoint: status, icon, depth, date and time, position
  // (Mercator metres) and name.
  U8 u8WaypointStatus;
  U8 u8WaypointIcon;
  U16 u16WaypointDepth;
  U32 u32WaypointDateTime;
  S32 s32WaypointX;
  S32 s32WaypointY;
  char acWaypointName[SONAR_RECORD_NAME_BYTES];
  U32 u32NumberOfPings;
  U32 u32TotalTimeMs;
  U32 u32PingSizeBytes;
  U32 u32FirstPingPeriodMs;
  // Low bits: the beams recorded; bits 16 to 19 chirp mode (a mask above
  // 0x100000: chirp was on); 24 to 27 down-imaging, 28 to 31 side-imaging.
  U32 u32BeamMask;
};

// One displayed list entry of the capture review.
struct THUMBNAIL_HEADER_TYPE {
  BOOLEAN bWrongSizeThumbnail;  // set by the card task: the thumbnail cannot be shown
  U32 u32CardSizeKB;
  U32 u32CardAvailableKB;
  U32 eType;                     // THUMBNAIL_TYPE
  char sName[U_FILE_NAME_SIZE];  // a full name under the mapped root: a name block
  THUMBNAIL_DATA_FILE* snapshot;
  SONAR_RECORD_THUMB_HEADER* recording;
};

// CMD_ID_LOAD_THUMBNAIL and CMD_ID_LOAD_RECORDING: the file name (message
// memory, released by the card task) and the destination.
struct MSG_LOAD_THUMBNAIL {
  GENERIC_MESSAGE header;
  char* pFilename;
  THUMBNAIL_HEADER_TYPE* pThumbnailDestination;
};

// CMD_ID_LOAD_BMP: the name is message memory (released by the card task).
struct MSG_LOAD_BITMAP {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
  char* pFileName;
  U32 u32RequestID;
  U32* pu32LatestRequestID;
};

// CMD_ID_SCREEN_DUMP: a full-screen bitmap the view task holds for the card task.
struct MSG_GET_SCREEN_DUMP {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
};

// CMD_ID_DELETE_IMAGE: a full name, "all images" or "all recordings".
struct MSG_DELETE_IMAGE {
  GENERIC_MESSAGE header;
  char FileName[U_FILE_NAME_SIZE];
};

// CMD_ID_PING_START: the view task's notice of a recording's or a
// playback's start.
struct MSG_PING_VIEW_START {
  GENERIC_MESSAGE header;
  U32 u32StartDateTime;
  U32 u32CardAvailableKB;
  U32 u32CardSizeKB;
  U8 u8DeviceNumber;
  char sFileName[8];
};
