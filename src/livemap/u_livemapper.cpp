// The live map's manager: the frame, the triggers, the re-centring on the
// boat and on the chart, the display switches and the sliced state machine.
#include "livemap/u_livemapper.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "livemap/u_datafilemng.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

// The format must be a string literal, because it is joined to the prefix at compile time.
// __VA_OPT__ drops the comma when no arguments follow, so a plain message also compiles.
#define LM_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

LiveMapper_Struct LiveMapper;

std::atomic<BOOLEAN> s_bMapWeaverOn{FALSE};
std::atomic<S32> s_s32HasLiveDataCnt{0};
std::atomic<BOOLEAN> s_bPendingMappingTrigger{FALSE};
std::atomic<S32> s_s32PendingMappingTriggerCntDown{0};

namespace {

// Time budget in milliseconds for one call of the loader or of the gridder. It stays below the 100
// ms call period, so the task gets control back between slices.
constexpr U32 kSliceMs = 80;
// Bounds how many sub-tiles without data run_mapping may skip in one call.
constexpr S32 kMaxTilesPerCall = 5;
constexpr double kRecentreTiles = 1.25;
// Degrees of latitude per metre on a sphere of radius 6370000 m: 180 / 20011945.2 = 8.9946e-06, so
// it agrees with kHalfCircumference below.
constexpr double kMetresToDegLat = 8.99462786704589e-06;
constexpr double kHalfCircumference = 20011945.203366984;  // π · 6370000
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The chart centre waiting for the deferred re-centre.
std::mutex s_chartPosLock;
double s_dChartPosLat = 34.103941;    // guarded by s_chartPosLock
double s_dChartPosLong = -84.206975;  // guarded by s_chartPosLock

// What the chart task reads of the frame: a copy the task publishes after
// each slice, so the chart never reads the task's working fields.
struct FrameView {
  // Until the first publish this reads as "no centre set", and the chart's distance check is then
  // skipped.
  BOOLEAN bCPosSet = FALSE;
  double dSetLat = 0.0, dSetLong = 0.0;
  double dLatStep = 0.0, dLongStep = 0.0;
};
std::mutex s_frameLock;
FrameView s_frame;  // guarded by s_frameLock

// Sub-tiles started since the overlay was last announced in a mapping run.
S32 s32IsMappingBefore = 0;

// Gathers the values before taking the lock, so the chart task waits for one struct copy at most.
// The fields travel together, so a reader gets a centre and grid steps of the same slice.
void publish_frame() {
  FrameView v;
  v.bCPosSet = LiveMapper.bCPosSet;
  v.dSetLat = LiveMapper.dSetLat;
  v.dSetLong = LiveMapper.dSetLong;
  v.dLatStep = MapGenerator.dMapGridLatStep;
  v.dLongStep = MapGenerator.dMapGridLongStep;
  const std::lock_guard<std::mutex> lock(s_frameLock);
  s_frame = v;
}

FrameView frame_view() {
  const std::lock_guard<std::mutex> lock(s_frameLock);
  return s_frame;
}

// Makes the requested centre the frame in use. The click position must be filled in beforehand.
// The frame box is derived from the centre, so it is recomputed here to keep the two in step.
void set_centre_from_click() {
  LiveMapper_Struct& m = LiveMapper;
  m.dSetLat = m.dClickLat;
  m.dSetLong = m.dClickLong;
  m.bCPosSet = TRUE;
  U_LIVEMAPPER_vSetMapFrame();
}

// The active log takes no part when only shared data is requested.
BOOLEAN use_active_log() {
  return DataFileMng.s32ReqestedDataMode != MAPWEAVER_DATA_USE_MODE_SOCIAL ? TRUE : FALSE;
}

// Offers the active log and the loaded points to the generator for the sub-tile being worked on.
// Callers go on to the gridder's setup only when this does not return FALSE.
BOOLEAN add_map_data() {
  const DataFileMng_Struct& d = DataFileMng;
  return U_MAPGENERATOR_bAddMapData(d.dActiveLogLat, d.dActiveLogLong, d.fActiveLogDpt, d.pfActiveLogBT,
                                    d.s32ActiveLogIndex, d.dAddLat, d.dAddLong, d.fAddDpt, d.fAddBT, d.s32AddIndex,
                                    use_active_log(), static_cast<U32>(d.s32BTDataSelector));
}

// Stage A: the request, consumed whole (a request written meanwhile by the
// chart task is kept for the next call, never cleared unseen).
void run_request() {
  LiveMapper_Struct& m = LiveMapper;
  const S16 req = m.s16MapperActionRequest.exchange(MAPWEAVER_MAPPING_ACTION_REQUEST_NULL);
  if (req <= 0) return;
  switch (req) {
    case MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA:
    case MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP:
    case MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA:
      set_centre_from_click();
      U_DATAFILEMNG_bLoadAddData_Setup(m.dSetLat, m.dSetLong);
      // The map in memory belongs to the previous centre. With the flag down, a request to show
      // the map leaves the display as it is, and switching local update on prepares a new frame.
      MapGenerator.bMapAvailable = FALSE;
      if (req == MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP) {
        m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING;
      } else if (req == MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA) {
        m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_SHOW_DATA;
      }
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_GEN_MAP:
      set_centre_from_click();
      m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_START_MAPPING;
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_LU_ON:
      // An available map keeps its frame and is simply updated further. Without one, the frame is
      // first placed on the requested centre and prepared.
      if (MapGenerator.bMapAvailable == FALSE) {
        set_centre_from_click();
        U_MAPGENERATOR_vMappingPrepare(m.dSetLat, m.dSetLong);
      }
      // Armed here and consumed in run_display, which shows the map once after a local update has
      // left one available.
      m.bAutoTurnOnMapDisplay = TRUE;
      m.bLocalUpdate = TRUE;
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_LU_OFF:
      m.bLocalUpdate = FALSE;
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_MAP:
      if (MapGenerator.bMapAvailable != FALSE) m.bMapDisplayed = TRUE;
      m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_DATA:
      m.bMapDisplayed = FALSE;
      m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
      // Makes run_display redraw the full set of raw points; with no mapping run under way that
      // happens in this same call.
      m.bInitRawDataDisplay = TRUE;
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_DELETE_POINT:
      m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
      break;
    case MAPWEAVER_MAPPING_ACTION_REQUEST_CANCEL:
      m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
      // Stops the gridder as well as the run: clearing bIsMapping alone would leave a started
      // sub-tile to be continued by the local update.
      U_MAPGENERATOR_vCancelMapping();
      m.bIsMapping = FALSE;
      break;
    default:  // _VOID and unknown values
      break;
  }
}

// kMore means the slice ended with the load unfinished. The other two both mean the load is over,
// but only kDone lets the caller build a map or draw from it.
enum class LoadStep { kMore, kDone, kCancelled };

// One slice of the frame's load; Finalize and the action ended when complete.
LoadStep load_step() {
  LM_LOG("call U_DATAFILEMNG_bAddLoadData_GetFiles\n");
  if (U_DATAFILEMNG_bLoadAddData_GetFiles(kSliceMs) == FALSE) return LoadStep::kMore;
  // Taken before Finalize, so the result tells how the load itself ended. A cancelled load is
  // finalized too, and its action is ended, so the next call does not resume it.
  const BOOLEAN bCancelled = DataFileMng.bLoaderCancelFlag.load();
  U_DATAFILEMNG_bLoadAddData_Finalize();
  LiveMapper.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
  return bCancelled != FALSE ? LoadStep::kCancelled : LoadStep::kDone;
}

// Stage C: FALSE when the call ends here (a reload still under way).
bool run_current_action() {
  LiveMapper_Struct& m = LiveMapper;
  switch (m.s16MapperCurrentAction) {
    case MAPWEAVER_MAPPING_CURRENTACTION_START_MAPPING:
      // Cleared first, so the run is prepared once; returning true lets run_mapping start on its
      // first sub-tile in the same call.
      m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
      U_MAPGENERATOR_vMappingPrepare(m.dSetLat, m.dSetLong);
      m.bIsMapping = TRUE;
      return true;
    case MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING:
      // While the load needs more slices the action stays set and true is still returned, so the
      // display or a run already under way keeps moving between load slices.
      if (load_step() == LoadStep::kDone) {
        U_MAPGENERATOR_vMappingPrepare(m.dSetLat, m.dSetLong);
        m.bIsMapping = TRUE;
      }
      return true;
    case MAPWEAVER_MAPPING_CURRENTACTION_LOADINGDATA_SHOW_DATA:
      if (load_step() == LoadStep::kDone) {
        U_MAPGENERATOR_vMappingPrepare(m.dSetLat, m.dSetLong);
        m.bMapDisplayed = FALSE;
        m.bInitRawDataDisplay = TRUE;
      }
      return true;
    // Unlike the other loads, this one holds back mapping and display until it has finished or
    // been cancelled. bIsMapping is not touched, so a run interrupted by the reload carries on
    // from its next sub-tile.
    case MAPWEAVER_MAPPING_CURRENTACTION_RELOAD_DATA:
      return load_step() != LoadStep::kMore;
    default:
      return true;
  }
}

// Runs the gridder for one slice and places the sub-tile when it is done.
void grid_slice() {
  // A return of FALSE means the time ran out first. The sub-tile is then continued by later calls,
  // which find bThreadOn set, and it is finalized only once complete.
  if (U_MAPGENERATOR_bTileMapper_V2_RunGridder(static_cast<S32>(kSliceMs)) != FALSE) {
    U_MAPGENERATOR_vTileMapper_V2_Finalize();
  }
}

// Stage D: the display while no mapping run is under way.
void run_display() {
  // Works in order of priority: a pending full redraw of the raw points, then an unfinished
  // sub-tile, then new samples. Each call does one of these and returns.
  LiveMapper_Struct& m = LiveMapper;
  DataFileMng_Struct& d = DataFileMng;
  if (m.bInitRawDataDisplay != FALSE) {
    // A count of 0 leaves the active log out of the drawing when only shared data is wanted, while
    // the loaded points are still drawn.
    const S32 s32Active = use_active_log() != FALSE ? d.s32ActiveLogIndex : 0;
    U_MAPGENERATOR_vDrawAllRawData(d.dActiveLogLat, d.dActiveLogLong, d.fActiveLogDpt, s32Active, d.dAddLat,
                                   d.dAddLong, d.fAddDpt, d.s32AddDataPointsFromFileBeforeSD,
                                   m.s32DataUsage == MAPWEAVER_DATA_USE_MODE_LOCAL ? TRUE : FALSE);
    m.bInitRawDataDisplay = FALSE;
    // Local update is switched on directly here, so the note to resume it later has served its
    // purpose.
    m.bBackToLocalUpdate = FALSE;
    m.bLocalUpdate = TRUE;
    U_MAPGENERATOR_bSetMwlUpdated();
    return;
  }
  if (m.bLocalUpdate == FALSE) return;
  if (m.s32DisplayMap == 1) {
    // A sub-tile in progress is finished before new samples are looked at. bHasNewData stays set
    // meanwhile, so samples recorded during the gridding are taken up afterwards.
    if (MapGenerator.bThreadOn.load() != FALSE) {
      if (U_MAPGENERATOR_bTileMapper_V2_RunGridder(static_cast<S32>(kSliceMs)) != FALSE) {
        U_MAPGENERATOR_vTileMapper_V2_Finalize();
        U_MAPGENERATOR_bSetMwlUpdated();
      }
      return;
    }
    if (d.bHasNewData != FALSE && m.bCPosSet != FALSE) {
      // Lowered before the work, so one round is tried per batch of samples. If the position is
      // refused or there is nothing to grid, the next attempt waits for a new sample.
      d.bHasNewData = FALSE;
      MapGenerator.bLocalUpdate = TRUE;
      // The order matters: the sub-tile under the boat is chosen first, and points are added only
      // if that succeeded.
      if (U_MAPGENERATOR_bSetLUPos(m.dCurrentLat, m.dCurrentLong) != FALSE && add_map_data() != FALSE) {
        MapGenerator.bThreadCancelFlag = FALSE;
        U_MAPGENERATOR_vTileMapper_V2_Setup();
        grid_slice();
        U_MAPGENERATOR_bSetMwlUpdated();
      }
      // One-shot: after the map has come up once, a later switch to raw points is not undone by
      // the next sample.
      if (m.bAutoTurnOnMapDisplay != FALSE && MapGenerator.bMapAvailable != FALSE) {
        m.bAutoTurnOnMapDisplay = FALSE;
        m.bMapDisplayed = TRUE;
      }
    }
    return;
  }
  if (d.bHasNewData != FALSE && m.bCPosSet != FALSE) {
    U_MAPGENERATOR_vDrawLatestRawData(d.dActiveLogLat, d.dActiveLogLong, d.fActiveLogDpt, d.s32ActiveLogIndex);
    U_MAPGENERATOR_bSetMwlUpdated();
  }
  // Lowered even when no centre is set, whereas in map mode the flag waits for a centre. The
  // points remain in the active log and appear with the next full redraw.
  d.bHasNewData = FALSE;
}

// Restores the local update that U_LIVEMAPPER_vSetAutoTrigger suspended. Without that note it does
// nothing, so a local update switched off by request stays off.
void back_to_local_update() {
  if (LiveMapper.bBackToLocalUpdate == FALSE) return;
  LiveMapper.bBackToLocalUpdate = FALSE;
  LiveMapper.bLocalUpdate = TRUE;
}

// Stage E: the mapping run, sub-tile after sub-tile.
void run_mapping() {
  // Each call does one of three things: continue the started sub-tile, end the run when none is
  // left, or start the next sub-tile that has data. While bIsMapping is set, run_display is not
  // reached, so local update takes effect only after the run.
  LiveMapper_Struct& m = LiveMapper;
  MapGenerator_Struct& g = MapGenerator;
  if (g.bThreadOn.load() != FALSE) {
    g.bThreadCancelFlag = FALSE;
    grid_slice();
    back_to_local_update();
    // Announces the overlay once for the sub-tiles started since the last time, instead of on each
    // slice of a long sub-tile.
    if (s32IsMappingBefore > 0) {
      s32IsMappingBefore = 0;
      U_MAPGENERATOR_bSetMwlUpdated();
    }
    return;
  }
  // Tested only when no sub-tile is in progress, so the last one is complete before the run is
  // declared over.
  if (g.s16TileNext >= g.s16TotalTiles) {
    m.bIsMapping = FALSE;
    LM_LOG("all tiles done!\n");
    U_MAPGENERATOR_bSetMwlUpdated();
    back_to_local_update();
    return;
  }
  // Sub-tiles without data are passed over at little cost. If 0 and 1 are empty and 2 has points,
  // this call grids 2 and leaves s16TileNext at 3. After five empty ones in a row the call ends
  // and the next one goes on from there.
  for (S32 tried = 0; tried < kMaxTilesPerCall && g.s16TileNext < g.s16TotalTiles; ++tried) {
    g.s16TileProcessing = g.s16TileNext;
    ++s32IsMappingBefore;
    // Advanced before the data is checked, so an empty sub-tile is not tried again and the run is
    // certain to reach its end.
    ++g.s16TileNext;
    // Tells the generator that this sub-tile belongs to the full run; run_display sets the same
    // flag to TRUE for its update around the boat.
    g.bLocalUpdate = FALSE;
    if (add_map_data() == FALSE) continue;
    g.bThreadCancelFlag = FALSE;
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    if (U_MAPGENERATOR_bTileMapper_V2_RunGridder(static_cast<S32>(kSliceMs)) != FALSE) {
      U_MAPGENERATOR_vTileMapper_V2_Finalize();
      U_MAPGENERATOR_bSetMwlUpdated();
    }
    break;
  }
  // The map is brought up during the run, but not on the strength of sub-tile 0 alone: a later one
  // must have been reached and a map be available.
  if (g.bMapAvailable != FALSE && g.s16TileProcessing > 0) m.bMapDisplayed = TRUE;
}

// Compares each axis on its own in degrees, and one axis is enough. With a grid step of 0.002° the
// limit is 0.0025°, and a move of exactly that much does not count.
bool beyond_recentre_distance(double dLat, double dLong, double dSetLat, double dSetLong, double dLatStep,
                              double dLongStep) {
  return std::fabs(dLat - dSetLat) > kRecentreTiles * dLatStep ||
         std::fabs(dLong - dSetLong) > kRecentreTiles * dLongStep;
}

}  // namespace

void U_LIVEMAPPER_vSetChartPosition(double dLat, double dLong) {
  const std::lock_guard<std::mutex> lock(s_chartPosLock);
  s_dChartPosLat = dLat;
  s_dChartPosLong = dLong;
}

// Both pointers are written without a test, so neither may be null.
void U_LIVEMAPPER_vGetChartPosition(double* pdLat, double* pdLong) {
  const std::lock_guard<std::mutex> lock(s_chartPosLock);
  *pdLat = s_dChartPosLat;
  *pdLong = s_dChartPosLong;
}

void U_LIVEMAPPER_vInit() {
  LiveMapper_Struct& m = LiveMapper;
  // No real latitude reaches 1000, so this value marks that no position has been received yet.
  m.dCurrentLat = 1000.0;
  m.dCurrentLong = 0.0;
  m.dClickLat = m.dClickLong = 0.0;
  m.dSetLat = m.dSetLong = 0.0;
  m.dSetLatMin = m.dSetLongMin = m.dSetLatMax = m.dSetLongMax = 0.0;
  U_LIVEMAPPER_vSetDefaults();
  m.s16MapperActionRequest = MAPWEAVER_MAPPING_ACTION_REQUEST_NULL;
  m.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_NULL;
  m.bHasBeenRendered = FALSE;
  m.bLocalUpdate = TRUE;
  m.bBackToLocalUpdate = FALSE;
  m.bMapDisplayed = FALSE;
  m.bIsMapping = FALSE;
  m.bAutoTurnOnMapDisplay = FALSE;
  m.bCPosSet = FALSE;
  m.bInitRawDataDisplay = FALSE;
  m.bUseDptOffset = FALSE;
  m.fDptOffset = 0.0F;
  s32IsMappingBefore = 0;
  U_MAPGENERATOR_vInit();
  U_DATAFILEMNG_vInit();
  // Comes after the generator's start, so the copy the chart task reads holds the fresh grid steps
  // and no centre.
  publish_frame();
}

void U_LIVEMAPPER_vSetDefaults() {
  LiveMapper.s32DisplayMap = 1;
  LiveMapper.s32MappingLocation = MAPWEAVER_MAPPING_LOCATION_AUTO;
  LiveMapper.s32DataUsage = MAPWEAVER_DATA_USE_MODE_LOCAL;
}

void U_LIVEMAPPER_vGetDataValsMax(float* pfDpt, float* pfBT) {
  *pfDpt = 409.0F;
  *pfBT = 3276.0F;
}

BOOLEAN U_LIVEMAPPER_bCreateLog() { return U_DATAFILEMNG_bStartNewLog(); }

BOOLEAN U_LIVEMAPPER_bCloseLog() { return U_DATAFILEMNG_bCheckTransferLog(); }

// The current position moves even if the store turns the sample down, so re-centring follows the
// boat regardless. With the offset in use and set to 0.5, a reported depth of 3.0 is stored as
// 2.5.
BOOLEAN U_LIVEMAPPER_bProcessNewData(double dLat, double dLong, float fDpt, float fHardness, float fWeed) {
  LiveMapper_Struct& m = LiveMapper;
  m.dCurrentLat = dLat;
  m.dCurrentLong = dLong;
  const float fDepth = m.bUseDptOffset != FALSE ? fDpt - m.fDptOffset : fDpt;
  return U_DATAFILEMNG_bAddPointToActiveLog(dLat, dLong, fDepth, fHardness, fWeed);
}

void U_LIVEMAPPER_vSetMapFrame() {
  LiveMapper_Struct& m = LiveMapper;
  // Half the frame's side in metres: for a map size of 1015 the integer half is 507, and the added
  // half cell gives 507.5, so the box covers the outer cells completely.
  const double h = static_cast<double>((MapGenerator.s16MapSize - 1) / 2) + 0.5;
  const double dHalfLat = h * kMetresToDegLat;
  // A degree of longitude shrinks with the cosine of the latitude. At 34.104° the 507.5 m become
  // about 0.00551° of longitude against 0.00456° of latitude.
  const double dHalfLong = h * 180.0 / (std::cos(m.dSetLat * kRadiansPerDegree) * kHalfCircumference);
  m.dSetLatMin = m.dSetLat - dHalfLat;
  m.dSetLatMax = m.dSetLat + dHalfLat;
  m.dSetLongMin = m.dSetLong - dHalfLong;
  m.dSetLongMax = m.dSetLong + dHalfLong;
}

void U_LIVEMAPPER_vSetAutoTrigger() {
  LiveMapper_Struct& m = LiveMapper;
  // Local update pauses while the new frame is loaded and built. A second trigger before it
  // resumes finds it already off and leaves the note to restore it in place.
  if (m.bLocalUpdate != FALSE) {
    m.bLocalUpdate = FALSE;
    m.bBackToLocalUpdate = TRUE;
  }
  // Follows the display in use, so re-centring does not switch between map and raw points.
  const S16 req = m.s32DisplayMap == 1 ? MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP
                                       : MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA;
  m.s16MapperActionRequest = req;
  LM_LOG("setting new MC, action: %d\n", static_cast<int>(req));
  m.dClickLat = m.dCurrentLat;
  m.dClickLong = m.dCurrentLong;
}

// The position must be stored first, because the trigger copies the current position into the
// requested centre.
void U_LIVEMAPPER_vUpdateCenterPosition(double dLat, double dLong) {
  LiveMapper.dCurrentLat = dLat;
  LiveMapper.dCurrentLong = dLong;
  U_LIVEMAPPER_vSetAutoTrigger();
}

void U_LIVEMAPPER_vAutomationManager() {
  const LiveMapper_Struct& m = LiveMapper;
  // A load or start already under way is left to finish; otherwise each sample recorded meanwhile
  // could start it afresh.
  if (m.s16MapperCurrentAction != MAPWEAVER_MAPPING_CURRENTACTION_NULL) return;
  if (m.s32MappingLocation.load() == MAPWEAVER_MAPPING_LOCATION_AUTO) {
    if (m.bCPosSet == FALSE) {
      U_LIVEMAPPER_vSetAutoTrigger();
      return;
    }
    // The boat leaving the middle does not break off a run. The distance is tested again with the
    // first sample after it ends.
    if (m.bIsMapping != FALSE) return;
    if (beyond_recentre_distance(m.dCurrentLat, m.dCurrentLong, m.dSetLat, m.dSetLong, MapGenerator.dMapGridLatStep,
                                 MapGenerator.dMapGridLongStep)) {
      U_LIVEMAPPER_vSetAutoTrigger();
    }
    return;
  }
  // With a manual location the boat supplies the first centre only; after that the frame stays
  // where it was put.
  if (m.bCPosSet == FALSE) U_LIVEMAPPER_vSetAutoTrigger();
}

BOOLEAN U_LIVEMAPPER_vUpdateChartCenterPosition(double dLat, double dLong) {
  // While recording with live data the map belongs to the boat, and with a manual location to the
  // user, so chart moves are ignored in both cases.
  if ((s_bMapWeaverOn.load() != FALSE && s_s32HasLiveDataCnt.load() != 0) ||
      LiveMapper.s32MappingLocation.load() != MAPWEAVER_MAPPING_LOCATION_AUTO) {
    return FALSE;
  }
  LM_LOG("chart calling... \n");
  const FrameView f = frame_view();
  // Without a centre there is nothing to measure against, so a first chart position is accepted
  // wherever it lies.
  if (f.bCPosSet != FALSE &&
      !beyond_recentre_distance(dLat, dLong, f.dSetLat, f.dSetLong, f.dLatStep, f.dLongStep)) {
    return FALSE;
  }
  LM_LOG("chart calling 2. \n");
  // Stored before the trigger is raised, so the task finds the new centre when it acts on the
  // flag.
  U_LIVEMAPPER_vSetChartPosition(dLat, dLong);
  LiveMapper.s16MapperActionRequest = MAPWEAVER_MAPPING_ACTION_REQUEST_CANCEL;
  // The request above ends the action and the gridder's run; this flag reaches a load that is in
  // the middle of its slice.
  DataFileMng.bLoaderCancelFlag = TRUE;
  // The count before the flag: the task never sees the flag with an old count.
  s_s32PendingMappingTriggerCntDown = 20;
  // Each further move that passes the distance check sets the count back to 20, so the re-centre
  // waits until the chart has come to rest.
  s_bPendingMappingTrigger = TRUE;
  return TRUE;
}

// The order is fixed: the request first, as it may replace the action, then a restarted log, then
// the action, and last the run or the display. The frame is published at the end whichever path
// was taken, so the chart sees any centre set in this call.
BOOLEAN U_LIVEMAPPER_bUpdateManager() {
  run_request();
  // A restarted active log changes which recorded points must come from files, so the data is
  // loaded again around the same centre.
  if (DataFileMng.bActiveLogRestarted != FALSE) {
    DataFileMng.bActiveLogRestarted = FALSE;
    U_DATAFILEMNG_bLoadAddData_Setup(LiveMapper.dSetLat, LiveMapper.dSetLong);
    LiveMapper.s16MapperCurrentAction = MAPWEAVER_MAPPING_CURRENTACTION_RELOAD_DATA;
  }
  if (run_current_action()) {
    if (LiveMapper.bIsMapping != FALSE) {
      run_mapping();
    } else {
      run_display();
    }
  }
  publish_frame();
  return TRUE;
}

BOOLEAN U_LIVEMAPPER_bIsMapping() { return LiveMapper.bIsMapping; }

BOOLEAN U_LIVEMAPPER_bIsRecordingOn() { return s_bMapWeaverOn.load(); }

void U_LIVEMAPPER_vSwitchDisplayMode(BOOLEAN bMap, BOOLEAN bRawReload) {
  LiveMapper_Struct& m = LiveMapper;
  U_MAPGENERATOR_vCancelMapping();
  if (bMap != FALSE) {
    U_MAPGENERATOR_vInvalidateBTLayer();
    std::printf("[%d]%s: map display on\n", __LINE__, __func__);
    m.s16MapperActionRequest = MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP;
    m.s32DisplayMap = 1;
    // In automatic mode the map is rebuilt around the current position. In manual mode the last
    // requested centre is used again.
    if (m.s32MappingLocation.load() == MAPWEAVER_MAPPING_LOCATION_AUTO) {
      m.dClickLat = m.dCurrentLat;
      m.dClickLong = m.dCurrentLong;
    }
    return;
  }
  std::printf("[%d]%s: raw display on\n", __LINE__, __func__);
  m.s32DisplayMap = 0;
  // Ends the run at once, so the raw redraw is not held up behind the remaining sub-tiles.
  m.bIsMapping = FALSE;
  U_MAPGENERATOR_vCancelMapping();
  // With a reload the points are read again around the requested centre; without one, those
  // already in memory are redrawn.
  m.s16MapperActionRequest = bRawReload != FALSE ? MAPWEAVER_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA
                                                 : MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_DATA;
}

void U_LIVEMAPPER_vSwitchMWDisplayType() {
  U_MAPGENERATOR_vCancelMapping();
  U_MAPGENERATOR_vInvalidateMWLayer();
  U_MAPGENERATOR_vInvalidateBTLayer();
}

// The search uses one and a half times the given diameter: 10 becomes 15. If nothing was removed,
// no request is made and the display stays as it is.
void U_LIVEMAPPER_vDeleteDataAndRefresh(double dLat, double dLong, double dDiameter) {
  const S32 s32Removed = U_DATAFILEMNG_s32DeleteData(dLat, dLong, 1.5 * dDiameter);
  // Both places a point can be in: the active log's memory and the loaded data
  // (in the simulator the first is not reported on its own).
  std::printf("[%d]%s: %d points deleted\n", __LINE__, __func__, static_cast<int>(s32Removed));
  if (s32Removed > 0) {
    LiveMapper.s16MapperActionRequest = MAPWEAVER_MAPPING_ACTION_REQUEST_SHOW_DATA;
  }
}

namespace {

// Nearest cell of a grid coordinate; FALSE when it is not a number or lies so
// far out that no square around it can reach the grid.
bool nearest_cell(double dValue, S32* ps32Cell) {
  // The limits also keep the conversion below within the range of S32; converting a larger double
  // would be undefined.
  if (!std::isfinite(dValue) || dValue < -1.0e6 || dValue > 1.0e6) return false;
  *ps32Cell = static_cast<S32>(dValue + 1024.5) - 1024;
  return true;
}

}  // namespace

BOOLEAN U_LIVEMAPPER_bRawDataCloseToCursor(double dLat, double dLong, double dDiameter) {
  // Rejects NaN, infinity and negative sizes, and keeps the radius small enough for the integer
  // arithmetic below.
  if (!std::isfinite(dDiameter) || dDiameter < 0.0 || dDiameter > 4.0 * MWSHMGRID_SIZE) return FALSE;
  // Held until the function returns, so the corners, the array selector and the depths all belong
  // to the same state of the grid.
  const MutexGuard lock(RES_MWL_BUFFER);
  const MWShmGrid_Struct& s = MWShmGrid;
  if (s.bSurfaceIsRawData == FALSE) return FALSE;
  S32 x = 0, y = 0;
  // The corners span 1024 cells. x grows eastward from dLong[2] and y grows southward from
  // dLat[0]. If the corners coincide, the division gives infinity or NaN, which nearest_cell
  // refuses.
  if (!nearest_cell((dLong - s.dLong[2]) * 1024.0 / (s.dLong[1] - s.dLong[2]), &x) ||
      !nearest_cell((s.dLat[0] - dLat) * 1024.0 / (s.dLat[0] - s.dLat[2]), &y)) {
    return FALSE;
  }
  // Rounds half the diameter to whole cells: 4 gives 2 and a square 5 cells wide, 5 gives 3 and a
  // square 7 wide, and 0 tests a single cell.
  const S32 r = static_cast<S32>(0.5 + dDiameter * 0.5);
  const S32 x0 = x - r < 0 ? 0 : x - r;
  const S32 x1 = x + r > MWSHMGRID_SIZE - 1 ? MWSHMGRID_SIZE - 1 : x + r;
  const S32 y0 = y - r < 0 ? 0 : y - r;
  const S32 y1 = y + r > MWSHMGRID_SIZE - 1 ? MWSHMGRID_SIZE - 1 : y + r;
  // Happens when the square lies wholly outside the grid: x = -5 with r = 2 gives x0 = 0 and x1 =
  // -3.
  if (x0 > x1 || y0 > y1) return FALSE;
  // Two depth arrays exist, and the selector names the one to read; the first index is x, the
  // second y.
  const S16(*depth)[MWSHMGRID_SIZE] = s.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? s.s16Depth0 : s.s16Depth1;
  for (S32 cx = x0; cx <= x1; ++cx) {
    for (S32 cy = y0; cy <= y1; ++cy) {
      // A negative depth marks a cell without data, so a depth of 0 still counts as a find.
      if (depth[cx][cy] >= 0) {
        LM_LOG("found data at (%d,%d)\n", static_cast<int>(cx), static_cast<int>(cy));
        return TRUE;
      }
    }
  }
  return FALSE;
}
