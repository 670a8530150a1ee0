// The data file manager of the live depth map: every recorded sounding.
//
// While recording, each accepted sounding is appended to the active log
// "actvelog.mwu" of the recording folder and to a RAM copy of it; a closed or
// full active log becomes a dated log "YYMMDDSS.mwu" (two-digit year, month,
// day of its creation in local time, sequence as two upper-case hexadecimal
// digits) with its bounding box, point count and check value filled in. The
// log format is in u_datafilemng_format.h. Each recording folder keeps an
// index "index.aic" of its dated logs' boxes (u_datafilemng_index.cpp); in
// simulation a built-in track stands in for the sonar (u_datafilemng_sim.cpp).
//
// Folders are the unit's paths mapped onto the host (runtime/path_map.h).
// Everything runs in the live-mapping task; only bLoaderCancelFlag is written
// from another thread, and the simulation position from the navigation task.
//
// A dated log is written under a temporary name and renamed, without
// replacing anything, to its dated name once complete; only then is its
// source deleted. So a log cut short by a power loss is never taken for a
// dated log, a dated log never claims records it lacks, and no dated log is
// ever overwritten: a taken name moves on to the next free sequence of its
// date, and with none free the source stays where it is.
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstdio>

#include "livemap/u_datafilemng_format.h"
#include "runtime/types.h"

inline constexpr S32 DATAFILEMNG_ACTIVE_LOG_POINTS = 36000;
inline constexpr S32 DATAFILEMNG_ADD_POINTS = 432000;
inline constexpr S32 DATAFILEMNG_PATH_SIZE = 256;

// Which recorded data a map frame is made of, requested by the layer setting
// SACC and reduced to LOCAL when no shared tiles take part in a load.
enum MAPWEAVER_DATA_USE_MODE : S32 {
  MAPWEAVER_DATA_USE_MODE_LOCAL = 1,             // own logs, every depth
  MAPWEAVER_DATA_USE_MODE_SOCIAL = 2,            // shared tiles; own logs give bottom type only
  MAPWEAVER_DATA_USE_MODE_SOCIAL_LOCAL = 3,      // shared tiles and own logs, every depth
  MAPWEAVER_DATA_USE_MODE_SOCIAL_1W_LOCAL = 4,   // own depths of the last 30 days
  MAPWEAVER_DATA_USE_MODE_SOCIAL_2W_LOCAL = 5,   // own depths of the last 60 days
};

struct DataFileMng_Struct {
  double dActiveLogLat[DATAFILEMNG_ACTIVE_LOG_POINTS];
  double dActiveLogLong[DATAFILEMNG_ACTIVE_LOG_POINTS];
  double dSimLogLat[DATAFILEMNG_ACTIVE_LOG_POINTS];
  double dSimLogLong[DATAFILEMNG_ACTIVE_LOG_POINTS];
  double dAddLat[DATAFILEMNG_ADD_POINTS];
  double dAddLong[DATAFILEMNG_ADD_POINTS];
  double dLoadLatMax, dLoadLatMin, dLoadLongMax, dLoadLongMin;
  double dLatCursor, dLongCursor;
  double dSquareRadius, dRadius;
  double ddLat2m, ddLong2m;
  double dLatLastAddLoad, dLongLastAddLoad;
  float fActiveLogDpt[DATAFILEMNG_ACTIVE_LOG_POINTS];
  float fActiveLogHardness[DATAFILEMNG_ACTIVE_LOG_POINTS];
  float fActiveLogWeed[DATAFILEMNG_ACTIVE_LOG_POINTS];
  float* pfActiveLogBT;
  U32 u32ActiveLogTimeStampms[DATAFILEMNG_ACTIVE_LOG_POINTS];
  float fSimLogDpt[DATAFILEMNG_ACTIVE_LOG_POINTS];
  float fAddDpt[DATAFILEMNG_ADD_POINTS];
  float fAddBT[DATAFILEMNG_ADD_POINTS];
  S32 s32ActiveLogIndex;
  S32 s32SimLogIndex;
  S32 s32SimLogMax;
  S32 s32AddIndex;
  S32 s32AddDataSize;
  S32 s32AddDataPointsFromFileBeforeSD;
  S32 s32AddDataPointsFromSocial;
  S32 s32FilesRead;
  S32 s32ReqestedDataMode;
  S32 s32InUseDataMode;
  U32 u32ConditionalLoadTs;
  U8 u8HeaderBuffer8[DATAFILEMNG_HEADER_SIZE];
  U8 u8SampleBuffer8[52];
  U8 u8MultiSampleBuffer8[2000];
  U8 u8SubHeaderBuffer8_V1[DATAFILEMNG_SUBHEADER_SIZE];
  BOOLEAN bHasNewData;
  BOOLEAN bActiveLogRestarted;
  S32 s32UseShoreLine;
  S32 s32UseEdgeMark;
  S32 s32UseFleetPool;
  S32 s32UseMwPc;
  char cBasePath[DATAFILEMNG_PATH_SIZE];
  char cActiveLogPath[DATAFILEMNG_PATH_SIZE];
  char cLoadLogPath[DATAFILEMNG_PATH_SIZE];
  FILE* fpActiveLogFile;
  FILE* fpLoadLogFile;
  BOOLEAN bGetSLFromLocal;
  S32 nSLcnt;
  DIR* dp;
  dirent* dirp;
  std::atomic<BOOLEAN> bLoaderCancelFlag;  // written by the chart task
  U32 u32LoadStartTime, u32LoadEndTime;
  S32 s32BTDataSelector;
  float fBTGain;
};

struct DataFileMng_IndexStruct {
  U8 u8SyncIndexTable[DATAFILEMNG_INDEX_MAX];
  U64 u64HashIndexTable[DATAFILEMNG_INDEX_MAX];
  // Per entry: southern latitude, northern latitude, western longitude, eastern longitude.
  double dBBIndexTable[4 * DATAFILEMNG_INDEX_MAX];
  S32 s32IndexSize;
  S32 s32LastLookupIndex;
  std::atomic<BOOLEAN> bHasIndex;
  BOOLEAN bIndexSyncRequired;
  BOOLEAN bIndexOverrun;
};

extern DataFileMng_Struct DataFileMng;
extern DataFileMng_IndexStruct DataFileMng_Index;

// ---- Recording folders and the active log ----
void U_DATAFILEMNG_vInit();
void U_DATAFILEMNG_vExit();
// Chooses the recording folder: the internal one (−1), the card in slot
// s32DeviceNum, or in simulation the simulation folder; files away an active
// log left in it.
void U_DATAFILEMNG_vSetActiveLogPath(S32 s32DeviceNum);
S32 U_DATAFILEMNG_s32GetCurrentDeviceNum();
void U_DATAFILEMNG_vSetCurrentDeviceNum(S32 s32DeviceNum);
// Files away an existing active log and starts a new one. FALSE when the new
// one cannot be created, or when an existing one could not be filed (it is
// kept, untouched, for a later attempt).
BOOLEAN U_DATAFILEMNG_bStartNewLog();
// Appends one point (−1: no hardness or vegetation). FALSE when the file
// write failed (the file is cut back to its last whole record; the point
// stays in the RAM copy).
BOOLEAN U_DATAFILEMNG_bAddPointToActiveLog(double dLat, double dLong, float fDpt, float fHardness, float fWeed);
// Closes the active log and files it as a dated log; TRUE when one was made
// (always in simulation).
BOOLEAN U_DATAFILEMNG_bCheckTransferLog();
void U_DATAFILEMNG_vFindNextSequence(const char* cPath);
void U_DATAFILEMNG_vVerifyNextSequence(const char* cPath, const char* cSearchString);
void U_DATAFILEMNG_vMoveFilesToMMC();
void U_DATAFILEMNG_vRemoveAllInternalFiles();
S32 U_DATAFILEMNG_s32GetSavedDataInSec();
void U_DATAFILEMNG_vSetBTDataType(U32 u32DBValue);
void U_DATAFILEMNG_vSetBTGain(S32 s32DBValue);
void U_DATAFILEMNG_vSetUseShoreline(S32 s32Value);
void U_DATAFILEMNG_vSetUseEdgeMarkCard(S32 s32Value);
void U_DATAFILEMNG_vSetUseMwPcData(S32 s32Value);
void U_DATAFILEMNG_vSetUseFleetPoolData(S32 s32Value);
void U_DATAFILEMNG_vClearAllData();
void U_DATAFILEMNG_vClearActiveData();
void U_DATAFILEMNG_vClearAddData();

// The log-file name test: 5 to 128 characters, ending in "mwu" in any case
// (the dot is not examined), neither "actvelog.mwu" nor "active~1.mwu".
BOOLEAN U_DATAFILEMNG_bVerifyMwu(const char* pcName, S16 s16Length);
// Copies a file whole; TRUE when every byte arrived.
BOOLEAN U_DATAFILEMNG_bFileCopy(const char* cOldFile, const char* cNewFile);
// The sequence that filing the next dated log uses.
S32 U_DATAFILEMNG_s32GetNextSequence();

// ---- The index ("index.aic") ----
void U_DATAFILEMNG_vManageIndex();
BOOLEAN U_DATAFILEMNG_bLoadIndex();
BOOLEAN U_DATAFILEMNG_bCreateIndex();
void U_DATAFILEMNG_vSyncIndex();
BOOLEAN U_DATAFILEMNG_bSaveIndex();
BOOLEAN U_DATAFILEMNG_bLoadBBoxFromFile(const char* strPath, S32 s32SetIndex);
S32 U_DATAFILEMNG_s32GetHash2TableIndex(U64 u64Hash);
BOOLEAN U_DATAFILEMNG_bVerifyIndexBBox(S32 s32Index);
BOOLEAN U_DATAFILEMNG_bRealignIndex();
U64 U_DATAFILEMNG_u64GetStrHash(const char* pcName);
// Clears bHasIndex, bIndexSyncRequired, bIndexOverrun and the lookup start.
void U_DATAFILEMNG_vClearIndexFlags();

// ---- Loading a map frame (u_datafilemng_load.cpp) ----
// The load buffer is filled in slices: set-up once, then GetFiles with a
// budget in ms until it returns TRUE, then Finalize. A value read from a log
// that the gridder could not hold is dropped: a point whose position is not
// finite, a depth that is not finite or of 409.6 m and more, a bottom type
// that is not finite or of 3276.8 and more (each then -1).
BOOLEAN U_DATAFILEMNG_bLoadAddData_Setup(double dSetLat, double dSetLong);
BOOLEAN U_DATAFILEMNG_bLoadAddData_GetFiles(U32 u32TimeOut);
BOOLEAN U_DATAFILEMNG_bLoadAddData_Finalize();
// Reads one log of the recording folder into the load buffer; TRUE when it was
// acceptable and its box overlapped the load box.
BOOLEAN U_DATAFILEMNG_bLoadAddDataFromFile(const char* cPath);
// The unit's own logs (or the simulation history) in one call.
BOOLEAN U_DATAFILEMNG_bLoadAddData(double dSetLat, double dSetLong);

// ---- Deleting recorded data (u_datafilemng_delete.cpp) ----
// Removes the points within the circle (half the diameter, at most 26 m) from
// the RAM copy and the active log, from the own-log part of the load buffer
// and, when that lost points, from the dated logs overlapping the circle. A
// dated log is rewritten beside itself through a bounded buffer and renamed
// over the original when complete. Returns the RAM-copy and load-buffer
// removals.
S32 U_DATAFILEMNG_s32DeleteData(double dLat, double dLong, double dDiameter);
void U_DATAFILEMNG_vSetCursor(double dLat, double dLong, double dDiameter);
BOOLEAN U_DATAFILEMNG_bIsWithinCursor(double dLat, double dLong);
S32 U_DATAFILEMNG_s32DeleteDataFromActiveLog(double dLat, double dLong, double dDiameter);
S32 U_DATAFILEMNG_s32DeleteDataFromAddData(double dLat, double dLong, double dDiameter);
S32 U_DATAFILEMNG_s32DeleteDataFromFile(const char* cPath);

// ---- Simulation ----
BOOLEAN U_DATAFILEMNG_bGetSimulationMode();
void U_DATAFILEMNG_vSetSimulationMode(BOOLEAN bSimulation);
void U_DATAFILEMNG_vSetSimulationPosition(double dLat, double dLong);
void U_DATAFILEMNG_vGetSimulationPosition(double* pdLat, double* pdLong);
BOOLEAN U_DATAFILEMNG_bGetNextSimulationData(double* pdLat, double* pdLong, float* fDepth);
void U_DATAFILEMNG_vInitSimulation();
