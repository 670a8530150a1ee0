// The live map's manager: what the live map shows and when it is rebuilt.
//
// It keeps the state LiveMapper, turns requests (a new centre, map or raw
// display, a deletion, a cancel) into steps over the recording store's loader
// (u_datafilemng) and the gridder (u_mapgenerator), and runs one slice of
// them per call of U_LIVEMAPPER_bUpdateManager (every 100 ms from the
// live-mapping task). It re-centres the map on the boat while recording, and,
// deferred, on the chart centre while the user browses the chart.
//
// Threads: everything runs in the live-mapping task except
//  - U_LIVEMAPPER_vUpdateChartCenterPosition and U_LIVEMAPPER_bIsRecordingOn
//    (chart task): they read a copy of the frame published under a lock and
//    write only atomics (the request, the loader's cancel flag, the deferred
//    re-centre's trigger and the chart position, itself under a lock);
//  - U_LIVEMAPPER_bRawDataCloseToCursor (view thread): it reads the shared
//    grid holding RES_MWL_BUFFER.
// The card task's close of the log, the delete-and-refresh and the other
// threads' calls that touch the recording store are handed to the task
// through its mailbox, which then calls the functions here.
#pragma once

#include <atomic>

#include "runtime/types.h"

enum MAPWEAVER_MAPPING_ACTION_REQUEST : S16 {
  MAPWEAVER_MAPPING_ACTION_REQUEST_NULL = 0,
  MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA = 1,
  MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP = 2,
  MAPWEAVER_MAPPING_ACTION_REQUEST_GEN_MAP = 3,
  MAPWEAVER_MAPPING_ACTION_REQUEST_VOID = 4,
  MAPWEAVER_MAPPING_ACTION_REQUEST_LU_ON = 5,
  MAPWEAVER_MAPPING_ACTION_REQUEST_LU_OFF = 6,
  MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_MAP = 7,
  MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_DATA = 8,
  MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA = 9,
  MAPWEAVER_MAPPING_ACTION_REQUEST_DELETE_POINT = 10,
  MAPWEAVER_MAPPING_ACTION_REQUEST_CANCEL = 11,
};

enum MAPWEAVER_MAPPING_CURRENTACTION : S16 {
  MAPWEAVER_MAPPING_CURRENTACTION_NULL = 0,
  MAPWEAVER_MAPPING_CURRENTACTION_VOID = 1,
  MAPWEAVER_MAPPING_CURRENTACTION_START_MAPPING = 2,
  MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING = 3,
  MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_SHOW_DATA = 4,
  MAPWEAVER_MAPPING_CURRENTACTION_RELOAD_DATA = 5,
};

enum MAPWEAVER_MAPPING_LOCATION : S32 {
  MAPWEAVER_MAPPING_LOCATION_MANUAL = 1,
  MAPWEAVER_MAPPING_LOCATION_AUTO = 2,
};

struct LiveMapper_Struct {
  // The position of the last recorded sample or the last centre given;
  // dCurrentLat is 1000.0 until there is one.
  double dCurrentLat, dCurrentLong;
  double dClickLat, dClickLong;  // the requested centre
  double dSetLat, dSetLong;      // the centre of the frame in use
  double dSetLatMin, dSetLongMin, dSetLatMax, dSetLongMax;
  // A MAPWEAVER_MAPPING_LOCATION; read by the chart task.
  std::atomic<S32> s32MappingLocation;
  S32 s32DisplayMap;  // 1 the generated map, 0 the raw points
  S32 s32DataUsage;   // a MAPWEAVER_DATA_USE_MODE, always LOCAL
  // A MAPWEAVER_MAPPING_ACTION_REQUEST; written by the chart task too.
  std::atomic<S16> s16MapperActionRequest;
  S16 s16MapperCurrentAction;  // a MAPWEAVER_MAPPING_CURRENTACTION
  BOOLEAN bHasBeenRendered;
  BOOLEAN bLocalUpdate;        // new samples are gridded (or drawn) as they come
  BOOLEAN bBackToLocalUpdate;  // local update resumes when the run ends
  BOOLEAN bMapDisplayed;
  BOOLEAN bIsMapping;  // a run over all sub-tiles is under way
  BOOLEAN bAutoTurnOnMapDisplay;
  BOOLEAN bCPosSet;  // a map centre has been set
  BOOLEAN bInitRawDataDisplay;
  BOOLEAN bUseDptOffset;
  float fDptOffset;  // lake-level offset subtracted from recorded depths, m
};

extern LiveMapper_Struct LiveMapper;

// ---- The live-mapping task's shared items the manager reads and writes ----
// Recording is on.
extern std::atomic<BOOLEAN> s_bMapWeaverOn;
// Update ticks left during which live data counts as present.
extern std::atomic<S32> s_s32HasLiveDataCnt;
// A deferred re-centre on the chart centre is waiting, and the update ticks
// left before it.
extern std::atomic<BOOLEAN> s_bPendingMappingTrigger;
extern std::atomic<S32> s_s32PendingMappingTriggerCntDown;
// The chart centre waiting for the deferred re-centre (at start the built-in
// map centre 34.103941, -84.206975). Both halves are written and read
// together under one lock, so a reader never sees half of a move.
void U_LIVEMAPPER_vSetChartPosition(double dLat, double dLong);
void U_LIVEMAPPER_vGetChartPosition(double* pdLat, double* pdLong);

// ---- Start ----
// Manager state to its start values, then the gridder's and the store's.
void U_LIVEMAPPER_vInit();
void U_LIVEMAPPER_vSetDefaults();
// The largest depth (409.0 m) and hardness or vegetation (3276.0) recorded.
void U_LIVEMAPPER_vGetDataValsMax(float* pfDpt, float* pfBT);

// ---- The active log ----
BOOLEAN U_LIVEMAPPER_bCreateLog();
BOOLEAN U_LIVEMAPPER_bCloseLog();
// Records one sample (depth less the lake-level offset when it is in use).
BOOLEAN U_LIVEMAPPER_bProcessNewData(double dLat, double dLong, float fDpt, float fHardness, float fWeed);

// ---- Centres and triggers ----
// Re-centres on the boat after each recorded sample when due.
void U_LIVEMAPPER_vAutomationManager();
// Requests a map (or raw) reload centred on the current position.
void U_LIVEMAPPER_vSetAutoTrigger();
void U_LIVEMAPPER_vUpdateCenterPosition(double dLat, double dLong);
// Chart task: the chart centre moved; schedules a deferred re-centre and
// cancels the work under way. TRUE when one was scheduled.
BOOLEAN U_LIVEMAPPER_vUpdateChartCenterPosition(double dLat, double dLong);

// ---- The state machine ----
// One slice of the manager's work; always TRUE.
BOOLEAN U_LIVEMAPPER_bUpdateManager();
BOOLEAN U_LIVEMAPPER_bIsMapping();
BOOLEAN U_LIVEMAPPER_bIsRecordingOn();

// ---- Display ----
void U_LIVEMAPPER_vSwitchDisplayMode(BOOLEAN bMap, BOOLEAN bRawReload);
// The layer changed: cancels the run and invalidates both overlays.
void U_LIVEMAPPER_vSwitchMWDisplayType();
// Deletes the recorded points around a position (1.5 × the diameter) and,
// when some went, redraws the raw points.
void U_LIVEMAPPER_vDeleteDataAndRefresh(double dLat, double dLong, double dDiameter);
// View thread: TRUE when the shared grid holds raw data within the square of
// the diameter (cells) around the position.
BOOLEAN U_LIVEMAPPER_bRawDataCloseToCursor(double dLat, double dLong, double dDiameter);
// The 1015 m square frame box around dSetLat, dSetLong.
void U_LIVEMAPPER_vSetMapFrame();

// ---- Contour follow (u_livemapper_ftc.cpp) ----
// The live map's interface for a contour-follow feature; nothing in the unit
// calls it yet. All run in the requester's thread and publish into
// MWShmFTCResult (livemap/u_mapgenerator_ftc.h).
// Seeds and traces a line near the cursor (dContourIntervals in metres,
// s32TraceMode a MWFollowContourTraceMode, s32BTDisplayMinRange the lowest
// bottom-type grid value shown) and publishes it. Returns the mode of the
// traced line (1 depth, 2 bottom type), or 0 when nothing was traced.
S32 U_LIVEMAPPER_s32GetFTCContour(double dLat, double dLong, double dContourIntervals, S32 s32TraceMode,
                                  S32 s32BTDisplayMinRange);
// The offset path of a half from the trace (passed on to the map generator).
BOOLEAN U_LIVEMAPPER_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange);
BOOLEAN U_LIVEMAPPER_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm);
// The next stretch of the path (passed on to the map generator).
BOOLEAN U_LIVEMAPPER_bExtendFTCContour(double dLat, double dLong, S32 s32Direction);
// Traces the line again from the traced cell under the position and publishes
// a new offset path of half s32Section (1 = A, 2 = B). TRUE when published.
BOOLEAN U_LIVEMAPPER_bExtendFTCContourSeg(double dLat, double dLong, S32 s32Section, double dOffsetm,
                                          double dContourIntervals);
