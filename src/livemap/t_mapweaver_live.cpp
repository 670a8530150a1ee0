// The live-mapping task: start, mailbox, settings, recording switch, save
// location, update and simulation ticks, sample intake, ice mark and the
// hand-overs from other threads. The prompts are in t_mapweaver_live_prompts.cpp.
#include "livemap/t_mapweaver_live.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "card/t_mmc_devices.h"
#include "livemap/t_mapweaver_live_internal.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "nav/t_nav_small.h"
#include "navdata/nv_math.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace mwl_task {

namespace {

// The source name of the fatal errors.
constexpr const char* kSourceName = "t_mapweaver_live";
// Free space a card needs for recording, and the internal flash's limit (eight
// hours of one sample a second).
constexpr U32 kMinCardFreeKB = 10000;
constexpr S32 kMaxInternalSeconds = 28800;
// 0.25 m on a sphere of radius 6 370 000 m, in degrees.
constexpr double kPositionThreshold = 2.248651708435622e-06;
// Degrees to radians with π taken as 3.1416.
constexpr double kDegToRad = 0.017453333333333335;
// Update ticks during which live data counts as present after a sample.
constexpr S32 kLiveDataTicks = 55;
// How long the card task waits for the close of the log.
constexpr TICKS kCloseLogAckTicks = 5000;
// How long the in-line test waits for the acknowledgement of its stop.
constexpr TICKS kShutdownAckTicks = 1000;

// The thread that runs the task; calls from any other are handed over.
std::atomic<std::thread::id> s_taskThread{};

bool in_task() { return s_taskThread.load() == std::this_thread::get_id(); }

// ---- Database ----

void write_flag(const char (&id)[5], BOOLEAN bValue, U32 u32Priority) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), bValue, u32Priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void write_u32(const char (&id)[5], U32 u32Value, U32 u32Priority) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), u32Value, u32Priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

U32 fetch_u32(const char (&id)[5], U32 u32Default) {
  U32 v = u32Default;
  if (H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) == FALSE) return u32Default;
  return v;
}

// A float item that exists and is valid.
bool fetch_valid_float(const char (&id)[5], float* pfValue) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FOURCC(id), pfValue, &valid, nullptr) != FALSE && valid != FALSE;
}

void subscribe(const char (&id)[5], BOOLEAN bUpdated) {
  H_DATABASE_bRegisterForDataWithConditions(FOURCC(id), M_MAPWEAVER_LIVE, TRUE, FALSE, bUpdated);
}

void write_start_items(U32 u32SacpPriority) {
  write_flag("CACD", FALSE, P_NORMAL);
  write_flag("CALL", FALSE, P_NORMAL);
  write_u32("CMWL", 0, P_NORMAL);
  write_u32("SACP", 1, u32SacpPriority);
}

BOOLEAN publish_mailbox() {
  return H_DATABASE_bUpdateEverythingU32(FOURCC("TMWL"), M_MAPWEAVER_LIVE, P_NORMAL, D_MAILBOX, nullptr,
                                         DB_NEVER_EXPIRES);
}

[[noreturn]] void fatal(U32 u32Line, const char* pcText) {
  ERROR_error(kSourceName, u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// Recording off again, the menu following.
void switch_recording_off() {
  s_bMapWeaverOn.store(FALSE);
  H_DATABASE_bUpdateValueU32(FOURCC("CMWL"), FALSE, P_NORMAL);
}

}  // namespace

// ---- Storage ----

bool storage_ok() {
  const S32 device = U_DATAFILEMNG_s32GetCurrentDeviceNum();
  if (device >= 0) {
    VOL_INFO info{};
    // A card that cannot be examined reads as 0 KB free: full.
    if (T_MMC_bGetVolumeInfoFromDeviceIndex(static_cast<U32>(device), &info) == FALSE) info = VOL_INFO{};
    MWL_LOG("device %d, free space %d KB\n", static_cast<int>(device), static_cast<int>(info.u32FreeKB));
    if (info.u32FreeKB < kMinCardFreeKB) {
      add_message(MWL_OVERWRITE_CONFIRM);
      switch_recording_off();
      return false;
    }
    return true;
  }
  if (U_DATAFILEMNG_s32GetSavedDataInSec() > kMaxInternalSeconds) {
    add_message(MWL_INTERNAL_LIMIT_REACHED);
    switch_recording_off();
    return false;
  }
  return true;
}

namespace {

// ---- Settings ----

void display_refresh() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  if (LiveMapper.s32DisplayMap == 1) {
    U_LIVEMAPPER_vSwitchDisplayMode(TRUE, FALSE);
  } else if (s.s_s32MwlUseShoreLine == 2) {
    U_LIVEMAPPER_vSwitchDisplayMode(FALSE, TRUE);
  }
}

void set_depth_offset(float fOffset) {
  if (fOffset == 0.0F) {
    LiveMapper.bUseDptOffset = FALSE;
  } else {
    LiveMapper.bUseDptOffset = TRUE;
    LiveMapper.fDptOffset = fOffset;
  }
}

void set_mapping_location(U32 u32Value) {
  LiveMapper.s32MappingLocation.store(u32Value == 1 ? MAPWEAVER_MAPPING_LOCATION_AUTO
                                                    : MAPWEAVER_MAPPING_LOCATION_MANUAL);
}

void recording_switch(BOOLEAN bOn) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s_bMapWeaverOn.store(bOn);
  MWL_LOG("mapweaver live recoding %s\n", bOn != FALSE ? "ON" : "OFF");
  if (bOn == FALSE) {
    U_LIVEMAPPER_bCloseLog();
    s.s_bPendingDataPathTrigger.store(TRUE);
    return;
  }
  if (!storage_ok()) return;
  if (U_LIVEMAPPER_bCreateLog() == FALSE) {
    add_message(MWL_CARD_LOCKED);
    switch_recording_off();
  }
  s.s_bPendingDataPathTrigger.store(TRUE);
}

// The new log of a save-location change: opened once the new folder exists
// (a card without one gets it from the sequence scan), and, when it cannot be
// made, recording stops with the locked-card prompt rather than go on with
// no log.
void reopen_log() {
  if (U_LIVEMAPPER_bCreateLog() != FALSE) return;
  add_message(MWL_CARD_LOCKED);
  switch_recording_off();
}

bool simulator_state(U32 u32State) { return u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE; }

// Recordings to the card of slot v from now on.
void card_log_path(U32 v) {
  U_DATAFILEMNG_vSetActiveLogPath(static_cast<S32>(v));
  U_DATAFILEMNG_vSetCurrentDeviceNum(static_cast<S32>(v));
  char folder[32];
  std::snprintf(folder, sizeof folder, "/mnt/mmc%d/mwdata", static_cast<int>(v));
  MWL_LOG("new path = %s\n", folder);
  U_DATAFILEMNG_vFindNextSequence(folder);
}

// The save location stored before the restart, at start: a card slot with
// room is taken as its setting would take it, so that recordings go on where
// they went; nothing is recording yet, no file is moved and no prompt shown.
// A full card leaves the internal flash. A card the card task has not taken
// into use yet cannot be read: the slot is awaited, and its card is taken
// when it comes (card_came).
void stored_save_location() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s.s_s32AwaitedCardSlot = -1;
  const U32 v = fetch_u32("SACS", 2);
  if (v != 0 && v != 1) return;
  VOL_INFO info{};
  const bool readable = T_MMC_bGetVolumeInfoFromDeviceIndex(v, &info) != FALSE;
  if (!readable) info = VOL_INFO{};
  MWL_LOG("stored save location %d, free space %d KB\n", static_cast<int>(v), static_cast<int>(info.u32FreeKB));
  if (!readable) {
    s.s_s32AwaitedCardSlot = static_cast<S32>(v);
    MWL_LOG("stored save location %d waits for its card\n", static_cast<int>(v));
    return;
  }
  if (info.u32FreeKB < kMinCardFreeKB) return;
  card_log_path(v);
  s.s_bPendingDataPathTrigger.store(TRUE);
  s.s_u32DeviceNum.store(v);
}

void save_location(U32 v) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  MWL_LOG("SACS triggered (%d)\n", static_cast<int>(v));
  if (simulator_state(s.s_eCurrentState)) return;
  // A location chosen now replaces the one awaited since the start.
  s.s_s32AwaitedCardSlot = -1;
  const U32 old = s.s_u32DeviceNum.load();
  const bool recording = s_bMapWeaverOn.load() != FALSE;
  const auto close_log = [&] {
    if (recording || s.s_bMapWeaverOnIce.load() != FALSE) {
      s.s_bMapWeaverOnIce.store(FALSE);
      U_LIVEMAPPER_bCloseLog();
    }
  };
  if (v == 0 || v == 1) {
    VOL_INFO info{};
    if (T_MMC_bGetVolumeInfoFromDeviceIndex(v, &info) == FALSE) info = VOL_INFO{};
    MWL_LOG("device %d, free space %d KB\n", static_cast<int>(v), static_cast<int>(info.u32FreeKB));
    if (info.u32FreeKB < kMinCardFreeKB) {
      add_message(MWL_OVERWRITE_CONFIRM);
      return;
    }
    close_log();
    card_log_path(v);
    U_DATAFILEMNG_vMoveFilesToMMC();
    if (recording) reopen_log();
    s.s_bPendingDataPathTrigger.store(TRUE);
  } else if (v == 2) {
    close_log();
    U_DATAFILEMNG_vSetActiveLogPath(-1);
    U_DATAFILEMNG_vSetCurrentDeviceNum(-1);
    const char* folder = "/usr/torvex/mwdata";
    MWL_LOG("new path = %s\n", folder);
    U_DATAFILEMNG_vFindNextSequence(folder);
    if (recording) reopen_log();
    s.s_bPendingDataPathTrigger.store(TRUE);
  }
  s.s_u32DeviceNum.store(v);
  // The box says the data went to the inserted card: only after a move to one.
  if (old == 2 && (v == 0 || v == 1)) add_message(MWL_SAVE_LOCATION_CHANGE);
}

// A card came into a slot (or left it). The awaited card of the stored save
// location is taken: quietly while nothing records, as at start; while a
// recording runs on the internal flash, as a change of the location (the
// recording moves to the card with its box).
void card_came(U32 u32Slot, BOOLEAN bPresent) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  if (bPresent == FALSE || s.s_s32AwaitedCardSlot != static_cast<S32>(u32Slot)) return;
  if (simulator_state(s.s_eCurrentState) || fetch_u32("SACS", 2) != u32Slot) {
    s.s_s32AwaitedCardSlot = -1;
    return;
  }
  if (s_bMapWeaverOn.load() != FALSE || s.s_bMapWeaverOnIce.load() != FALSE) {
    save_location(u32Slot);
  } else {
    stored_save_location();
  }
}

void system_state(U32 u32State) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s.s_eCurrentState = u32State;
  if (!simulator_state(u32State)) return;
  s.s_bPendingSimulationTrigger.store(TRUE);
  s.s_bInitMWLSimFlag.store(TRUE);
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  U_DATAFILEMNG_vFindNextSequence("/usr/torvex/mw_sim");
  L_TIMER_Start(s.s_pMapweaverSimTimer, 1000, 1000, SEMA_TIMER_MWL_SIM);
}

// The settings handler: one item's new value.
void handle_new_data(FOURCHARID id, DB_DATA_TYPE value) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  const BOOLEAN flag = static_cast<BOOLEAN>(value.u32Val & 0xFF);
  if (id == FOURCC("SACC")) {
    U_LIVEMAPPER_vSwitchMWDisplayType();
    s.s_bPendingDataPathTrigger.store(TRUE);
  } else if (id == FOURCC("SZLC")) {
    s.s_s32UseEdgeMark = value.s32Val;
    U_DATAFILEMNG_vSetUseEdgeMarkCard(value.s32Val);
    MWL_LOG("mapweaver live use edge mark card %d\n", static_cast<int>(value.s32Val));
    display_refresh();
  } else if (id == FOURCC("SZLL")) {
    s.s_s32UseFleetPool = value.s32Val;
    U_DATAFILEMNG_vSetUseFleetPoolData(value.s32Val);
    MWL_LOG("mapweaver live use fleet pool %d\n", static_cast<int>(value.s32Val));
    display_refresh();
  } else if (id == FOURCC("SZLP")) {
    s.s_s32UseMwPc = value.s32Val;
    U_DATAFILEMNG_vSetUseMwPcData(value.s32Val);
    MWL_LOG("mapweaver live use mw pc %d\n", static_cast<int>(value.s32Val));
    display_refresh();
  } else if (id == FOURCC("SACR")) {
    s.s_s32MwlUseShoreLine = value.s32Val;
    U_DATAFILEMNG_vSetUseShoreline(value.s32Val);
    MWL_LOG("mapweaver live use shore line %d\n", static_cast<int>(value.s32Val));
    display_refresh();
  } else if (id == FOURCC("SACG")) {
    s.s_s32BTGain = value.s32Val;
    U_DATAFILEMNG_vSetBTGain(value.s32Val);
    MWL_LOG("mapweaver live bt gain %d\n", static_cast<int>(value.s32Val));
  } else if (id == FOURCC("SABT")) {
    s.s_u32BTType = value.u32Val;
    U_DATAFILEMNG_vSetBTDataType(value.u32Val);
    MWL_LOG("mapweaver live bt type %d\n", static_cast<int>(value.u32Val));
    if (LiveMapper.s32DisplayMap == 1) U_LIVEMAPPER_vSwitchDisplayMode(TRUE, FALSE);
  } else if (id == FOURCC("SACM")) {
    U_LIVEMAPPER_vSwitchDisplayMode(flag, FALSE);
  } else if (id == FOURCC("SCLO")) {
    set_depth_offset(value.fVal);
  } else if (id == FOURCC("SACP")) {
    set_mapping_location(value.u32Val);
  } else if (id == FOURCC("CMWL")) {
    recording_switch(flag);
  } else if (id == FOURCC("SACS")) {
    save_location(value.u32Val);
  } else if (id == FOURCC("CSD0") || id == FOURCC("CSD1")) {
    card_came(id == FOURCC("CSD0") ? 0 : 1, flag);
  } else if (id == FOURCC("CCST")) {
    system_state(value.u32Val);
  }
}

// ---- Sample intake ----

// A hardness or vegetation value that the map can hold, else -1.
float bottom_value(const char (&id)[5], float fMax) {
  float v = 0.0F;
  if (!fetch_valid_float(id, &v) || !(v >= 0.0F && v <= fMax)) return -1.0F;
  return v;
}

// Once per ten update ticks. FALSE when the storage check switched recording
// off (the tick then ends without the manager).
bool sample_intake() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  float depth = 0.0F;
  bool haveDepth = false;
  if (U_DATAFILEMNG_bGetSimulationMode() != FALSE) {
    haveDepth = fetch_valid_float("SBAO", &depth);
  } else {
    if (!storage_ok()) return false;
    haveDepth = fetch_valid_float("IDEP", &depth);
  }
  if (!haveDepth || !(depth > 0.0F) || !(depth < s.s_fMaxDpt)) return true;
  s_s32HasLiveDataCnt.store(kLiveDataTicks);
  float lat = 0.0F;
  float lon = 0.0F;
  // Without a position the sounding cannot be placed: it is not recorded.
  if (!fetch_valid_float("ILTD", &lat) || !fetch_valid_float("ILND", &lon)) return true;
  const float dLat = lat - s.s_fLatPrev;
  const float dLon = lon - s.s_fLongPrev;
  const bool moved = std::fabs(static_cast<double>(dLat)) > kPositionThreshold ||
                     std::fabs(static_cast<double>(dLon)) >
                         kPositionThreshold / std::cos(static_cast<double>(lat) * kDegToRad);
  if (!moved) return true;
  s.s_fLatPrev = lat;
  s.s_fLongPrev = lon;
  const float hardness = bottom_value("ITWE", s.s_fMaxBT);
  const float vegetation = bottom_value("ITVE", s.s_fMaxBT);
  U_LIVEMAPPER_bProcessNewData(static_cast<double>(lat), static_cast<double>(lon), depth, hardness, vegetation);
  U_LIVEMAPPER_vAutomationManager();
  s.s_bMapWeaverOnIceSample = FALSE;
  return true;
}

// ---- The ticks ----

void update_tick() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  const BOOLEAN simulation = U_DATAFILEMNG_bGetSimulationMode();
  if (T_NAV_bGPSDetected() == FALSE) return;
  const S32 live = s_s32HasLiveDataCnt.load();
  if (live > 0) {
    s_s32HasLiveDataCnt.store(live - 1);
    if (live - 1 == 0) MWL_LOG("lost live data\n");
  }
  if (s.s_bPendingDataPathTrigger.load() != FALSE) {
    MWL_LOG("s_bPendingDataPathTrigger = TRUE\n");
    U_LIVEMAPPER_vSetAutoTrigger();
    U_LIVEMAPPER_bUpdateManager();
    s.s_bPendingDataPathTrigger.store(FALSE);
    return;
  }
  if (simulation != FALSE && s.s_bPendingSimulationTrigger.load() != FALSE) {
    U_DATAFILEMNG_vClearAllData();
    double lat = 0.0;
    double lon = 0.0;
    U_DATAFILEMNG_vGetSimulationPosition(&lat, &lon);
    U_LIVEMAPPER_vUpdateCenterPosition(lat, lon);
    U_LIVEMAPPER_bUpdateManager();
    s.s_bPendingSimulationTrigger.store(FALSE);
    return;
  }
  if (s_bMapWeaverOn.load() == FALSE && s.s_bMapWeaverOnIceSample == FALSE) {
    if (s_bPendingMappingTrigger.load() != FALSE) {
      const S32 left = s_s32PendingMappingTriggerCntDown.fetch_sub(1) - 1;
      if (left <= 0 && U_LIVEMAPPER_bIsMapping() == FALSE) {
        s_bPendingMappingTrigger.store(FALSE);
        double lat = 0.0;
        double lon = 0.0;
        U_LIVEMAPPER_vGetChartPosition(&lat, &lon);
        U_LIVEMAPPER_vUpdateCenterPosition(lat, lon);
      }
    }
    U_LIVEMAPPER_bUpdateManager();
    return;
  }
  ++s.s_u32PosSimCnt;
  if (s.s_u32PosSimCnt % 10 == 0 && !sample_intake()) return;
  U_LIVEMAPPER_bUpdateManager();
  U_MAPGENERATOR_bSetMwlUpdated();
}

void simulation_tick() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  if (T_NAV_bGPSDetected() == FALSE || s_bMapWeaverOn.load() == FALSE ||
      U_DATAFILEMNG_bGetSimulationMode() == FALSE) {
    return;
  }
  bool first = true;
  if (s.s_bInitMWLSimFlag.exchange(FALSE) != FALSE) {
    first = U_DATAFILEMNG_bGetNextSimulationData(&s.s_dCurrentSimLat, &s.s_dCurrentSimLong, &s.s_fCurrentDpt) !=
            FALSE;
  }
  double lat = 0.0;
  double lon = 0.0;
  float depth = 0.0F;
  if (U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth) == FALSE) return;
  if (first) {
    const POSITION from{s.s_dCurrentSimLat, s.s_dCurrentSimLong};
    const POSITION to{lat, lon};
    POINT mFrom{};
    POINT mTo{};
    double heading = 0.0;
    nv_DegrToMeter(&from, &mFrom);
    nv_DegrToMeter(&to, &mTo);
    nv_RouteAngle(&mFrom, &mTo, &heading);
    H_DATABASE_bUpdateValueFloat(FOURCC("SBAO"), s.s_fCurrentDpt, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("ILTD"), static_cast<float>(s.s_dCurrentSimLat), P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("ILND"), static_cast<float>(s.s_dCurrentSimLong), P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), static_cast<float>(heading), P_NORMAL);
  }
  s.s_dCurrentSimLat = lat;
  s.s_dCurrentSimLong = lon;
  s.s_fCurrentDpt = depth;
}

// ---- Work handed over by other threads ----

struct MSG_MWL_REQUEST {
  GENERIC_MESSAGE header;
  U32 u32Request;  // a REQUEST
  U32 u32Value;    // the prompt, the simulation mode
  double dArg[3];  // the positions and the diameter
  BOOLEAN bResult;  // the close's result, filled before the acknowledgement
};

MSG_MWL_REQUEST* new_request(REQUEST eRequest) {
  auto* m = H_MEMORY_pNewMessage<MSG_MWL_REQUEST>(CMD_ID_MAPWEAVER_LIVE_REQUEST);
  m->u32Request = eRequest;
  return m;
}

void post(MSG_MWL_REQUEST* m) { H_MEMORY_eSendMail(M_MAPWEAVER_LIVE, &m->header.msghdr, NORMAL_PRIORITY); }

void post_request(REQUEST eRequest) { post(new_request(eRequest)); }

// A send that waited for its acknowledgement: the block is the sender's again
// unless the wait timed out (a late answer then frees it).
void free_unless_timed_out(MSGHEADER* pMsg, ERC rc) {
  if (rc != -lsTIMEOUT) H_MEMORY_vFree(pMsg);
}

void ice_mark() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  if (s.s_bMapWeaverOnIce.load() == FALSE) {
    if (!storage_ok()) return;
    if (U_LIVEMAPPER_bCreateLog() == FALSE) {
      add_message(MWL_CARD_LOCKED);
      switch_recording_off();
    }
    s.s_bMapWeaverOnIce.store(TRUE);
    s.s_bPendingDataPathTrigger.store(TRUE);
  }
  // The intake runs on the second update tick from now.
  s.s_u32PosSimCnt = 8;
  s.s_bMapWeaverOnIceSample = TRUE;
}

void simulation_position(double dLat, double dLon) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  U_DATAFILEMNG_vSetSimulationPosition(dLat, dLon);
  s.s_bInitMWLSimFlag.store(TRUE);
  s.s_bPendingSimulationTrigger.store(TRUE);
}

void simulation_mode(BOOLEAN bSimulation) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s.s_bPendingSimulationTrigger.store(TRUE);
  s.s_bInitMWLSimFlag.store(TRUE);
  U_DATAFILEMNG_vSetSimulationMode(bSimulation);
}

void handle_request(MSG_MWL_REQUEST* m) {
  switch (m->u32Request) {
    case REQUEST_ICE_MARK: ice_mark(); break;
    case REQUEST_SIMULATION_POSITION: simulation_position(m->dArg[0], m->dArg[1]); break;
    case REQUEST_SIMULATION_MODE: simulation_mode(static_cast<BOOLEAN>(m->u32Value)); break;
    case REQUEST_CLOSE_LOG: m->bResult = U_LIVEMAPPER_bCloseLog(); break;
    case REQUEST_DELETE_DATA: U_LIVEMAPPER_vDeleteDataAndRefresh(m->dArg[0], m->dArg[1], m->dArg[2]); break;
    case REQUEST_PROMPT: add_message(static_cast<MWL_MESSAGES>(m->u32Value)); break;
    case REQUEST_PAUSE: pause_recording(); break;
    case REQUEST_DELETE_FULL: delete_full(); break;
    case REQUEST_DELETE_CANCEL: delete_cancel(); break;
    case REQUEST_SAVE_NEW_LOCATION: save_new_location(); break;
    default: MWL_LOG("unknown request %u\n", static_cast<unsigned>(m->u32Request)); break;
  }
}

void handle_message(MSGHEADER* pMsg) {
  const CMD_ID cmd = reinterpret_cast<GENERIC_MESSAGE*>(pMsg)->Cmd;
  if (cmd == CMD_ID_NEW_DATA) {
    const auto* news = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
    handle_new_data(news->FourCharId, news->dbValue);
  } else if (cmd == CMD_ID_RESET_POS) {
    write_start_items(P_NORMAL);
  } else if (cmd == CMD_ID_MAPWEAVER_LIVE_REQUEST) {
    handle_request(reinterpret_cast<MSG_MWL_REQUEST*>(pMsg));
  }
  // Shutdown and the rest: only released (which acknowledges them).
  H_MEMORY_vDumpMail(pMsg);
}

// Runs the work here when called in the task's thread, else posts it.
template <class Work>
void in_task_or_post(REQUEST eRequest, Work work, U32 u32Value = 0, double d0 = 0.0, double d1 = 0.0,
                     double d2 = 0.0) {
  if (in_task()) {
    work();
    return;
  }
  MSG_MWL_REQUEST* m = new_request(eRequest);
  m->u32Value = u32Value;
  m->dArg[0] = d0;
  m->dArg[1] = d1;
  m->dArg[2] = d2;
  post(m);
}

}  // namespace

void hand_over(REQUEST eRequest) { post_request(eRequest); }
bool called_in_task() { return in_task(); }
void hand_over_prompt(MWL_MESSAGES eMessage) {
  MSG_MWL_REQUEST* m = new_request(REQUEST_PROMPT);
  m->u32Value = eMessage;
  post(m);
}

}  // namespace mwl_task

using namespace mwl_task;

MWL_TASK_STATE& T_MAPWEAVER_LIVE_state() {
  static MWL_TASK_STATE s;
  return s;
}

void T_MAPWEAVER_LIVE_vResetForTests() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s.s_u32DeviceNum.store(2);
  s.s_eCurrentState = STATE_STARTUP;
  s.s_s32MwlUseShoreLine = 1;
  s.s_u32BTType = 1;
  s.s_s32UseEdgeMark = 0;
  s.s_s32UseFleetPool = 0;
  s.s_s32UseMwPc = 0;
  s.s_s32BTGain = 0;
  s.s_bMapWeaverOnIce.store(FALSE);
  s.s_bMapWeaverOnIceSample = FALSE;
  s.s_u32PosSimCnt = 0;
  s.s_fMaxDpt = 0.0F;
  s.s_fMaxBT = 0.0F;
  s.s_fLatPrev = 0.0F;
  s.s_fLongPrev = 0.0F;
  s.s_eErrorMessage.store(NO_MESSAGE);
  for (auto& on : s.s_bMessageOn) on.store(FALSE);
  s.s_bMessageDisplayed = FALSE;
  s.s_pMWLErrorMsgTimer = nullptr;
  s.s_pMapweaverUpdateTimer = nullptr;
  s.s_pMapweaverSimTimer = nullptr;
  s.s_bInitMWLSimFlag.store(FALSE);
  s.s_dCurrentSimLat = 0.0;
  s.s_dCurrentSimLong = 0.0;
  s.s_fCurrentDpt = 0.0F;
  s.s_bPendingDataPathTrigger.store(FALSE);
  s.s_bPendingSimulationTrigger.store(FALSE);
  s.s_s32AwaitedCardSlot = -1;
  s_bMapWeaverOn.store(FALSE);
  s_s32HasLiveDataCnt.store(0);
  s_bPendingMappingTrigger.store(FALSE);
  s_s32PendingMappingTriggerCntDown.store(0);
  s_taskThread.store(std::thread::id{});
}

void T_MAPWEAVER_LIVE_vStart() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s_taskThread.store(std::this_thread::get_id());
  MWL_LOG("LWP ID %ld", static_cast<long>(syscall(SYS_gettid)));
  s.s_u32PosSimCnt = 0;
  if (publish_mailbox() != FALSE) fatal(400, "Somebody else registered the MapWeaver Live Mailbox");
  s.s_pMapweaverUpdateTimer = L_TIMER_Start(nullptr, 1000, 100, SEMA_TIMER_MWL_UPDATE);
  if (s.s_pMapweaverUpdateTimer == nullptr) fatal(405, "No timers available");
  s.s_pMapweaverSimTimer = L_TIMER_Allocate();
  if (s.s_pMapweaverSimTimer == nullptr) fatal(414, "No timers available");
  write_start_items(P_DEFAULT_SETTING);
  s.s_bPendingSimulationTrigger.store(FALSE);
  s_s32PendingMappingTriggerCntDown.store(0);
  s_bPendingMappingTrigger.store(FALSE);
  s.s_bPendingDataPathTrigger.store(FALSE);
  s_s32HasLiveDataCnt.store(0);
  U_LIVEMAPPER_vInit();
  U_LIVEMAPPER_vSetDefaults();
  LiveMapper.bBackToLocalUpdate = TRUE;
  // The first map is centred on the built-in position until a real position
  // or chart centre arrives.
  double lat = 0.0;
  double lon = 0.0;
  U_LIVEMAPPER_vGetChartPosition(&lat, &lon);
  U_LIVEMAPPER_vUpdateCenterPosition(lat, lon);
  publish_mailbox();

  subscribe("CMWL", FALSE);
  subscribe("SACS", TRUE);
  // The cards before the stored location is looked at: a card the card task
  // takes into use from now on is noticed.
  subscribe("CSD0", FALSE);
  subscribe("CSD1", FALSE);
  stored_save_location();
  subscribe("SACM", FALSE);
  // An unreadable display setting means the generated map.
  BOOLEAN map = TRUE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SACM"), &map, nullptr, nullptr) == FALSE) map = TRUE;
  U_LIVEMAPPER_vSwitchDisplayMode(map, FALSE);
  subscribe("SACC", FALSE);
  subscribe("SACP", FALSE);
  set_mapping_location(fetch_u32("SACP", 0));
  subscribe("SCLO", FALSE);
  // A stored lake-level offset applies from the start.
  float offset = 0.0F;
  LiveMapper.bUseDptOffset = FALSE;
  LiveMapper.fDptOffset = 0.0F;
  if (H_DATABASE_bFetchFloat(FOURCC("SCLO"), &offset, nullptr, nullptr) != FALSE) set_depth_offset(offset);
  subscribe("SACR", TRUE);
  s.s_s32MwlUseShoreLine = static_cast<S32>(fetch_u32("SACR", 1));
  U_DATAFILEMNG_vSetUseShoreline(s.s_s32MwlUseShoreLine);
  subscribe("SZLC", TRUE);
  s.s_s32UseEdgeMark = static_cast<S32>(fetch_u32("SZLC", 0));
  U_DATAFILEMNG_vSetUseEdgeMarkCard(s.s_s32UseEdgeMark);
  subscribe("SZLL", TRUE);
  s.s_s32UseFleetPool = static_cast<S32>(fetch_u32("SZLL", 0));
  U_DATAFILEMNG_vSetUseFleetPoolData(s.s_s32UseFleetPool);
  subscribe("SZLP", TRUE);
  s.s_s32UseMwPc = static_cast<S32>(fetch_u32("SZLP", 0));
  U_DATAFILEMNG_vSetUseMwPcData(s.s_s32UseMwPc);
  subscribe("SABT", TRUE);
  s.s_u32BTType = fetch_u32("SABT", 0);
  U_DATAFILEMNG_vSetBTDataType(s.s_u32BTType);
  subscribe("SACG", TRUE);
  s.s_s32BTGain = static_cast<S32>(fetch_u32("SACG", 0));
  U_DATAFILEMNG_vSetBTGain(s.s_s32BTGain);
  U_LIVEMAPPER_vGetDataValsMax(&s.s_fMaxDpt, &s.s_fMaxBT);
  subscribe("CCST", FALSE);
}

void T_MAPWEAVER_LIVE_vServeOneEvent() {
  static const SEMA list[] = {SEMA_MBOX_MAPWEAVERLIVE, SEMA_TIMER_MWL_UPDATE, SEMA_TIMER_MWL_MSG, SEMA_TIMER_MWL_SIM,
                              0};
  switch (L_SEMA_WaitMultiple(list)) {
    case SEMA_MBOX_MAPWEAVERLIVE:
      while (MSGHEADER* m = L_MBOX_Receive(M_MAPWEAVER_LIVE)) handle_message(m);
      break;
    case SEMA_TIMER_MWL_MSG: clear_prompt(); break;
    case SEMA_TIMER_MWL_UPDATE: update_tick(); break;
    case SEMA_TIMER_MWL_SIM: simulation_tick(); break;
    default: break;
  }
}

void T_MAPWEAVER_LIVE_vMain() {
  T_MAPWEAVER_LIVE_vStart();
  for (;;) T_MAPWEAVER_LIVE_vServeOneEvent();
}

void T_MAPWEAVER_LIVE_vIceModeRecord() { in_task_or_post(REQUEST_ICE_MARK, ice_mark); }

void T_MAPWEAVER_LIVE_vSetMWLSimulationPosition(double dLat, double dLon) {
  in_task_or_post(
      REQUEST_SIMULATION_POSITION, [&] { simulation_position(dLat, dLon); }, 0, dLat, dLon);
}

void T_MAPWEAVER_LIVE_vSetMWLSimulationMode(BOOLEAN bSimulation) {
  in_task_or_post(
      REQUEST_SIMULATION_MODE, [&] { simulation_mode(bSimulation); }, bSimulation);
}

BOOLEAN T_MAPWEAVER_LIVE_bIsIceModeRecording() { return T_MAPWEAVER_LIVE_state().s_bMapWeaverOnIce.load(); }

void T_MAPWEAVER_LIVE_vDeleteDataAndRefresh(double dLat, double dLong, double dDiameter) {
  in_task_or_post(
      REQUEST_DELETE_DATA, [&] { U_LIVEMAPPER_vDeleteDataAndRefresh(dLat, dLong, dDiameter); }, 0, dLat, dLong,
      dDiameter);
}

BOOLEAN T_MAPWEAVER_LIVE_bCloseLog() {
  if (in_task()) return U_LIVEMAPPER_bCloseLog();
  MBOX mbox = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TMWL"), &mbox) == FALSE) {
    MWL_LOG("no live-mapping task: no log to close\n");
    return FALSE;
  }
  MSG_MWL_REQUEST* m = new_request(REQUEST_CLOSE_LOG);
  const ERC rc = L_MBOX_SendWaitTicks(mbox, &m->header.msghdr, HIGH_PRIORITY, SEMA_MMC_MISC, kCloseLogAckTicks);
  const BOOLEAN closed = rc == 0 ? m->bResult : FALSE;
  if (rc != 0) MWL_LOG("the live-mapping task did not close the log (%d)\n", static_cast<int>(rc));
  free_unless_timed_out(&m->header.msghdr, rc);
  return closed;
}

void T_MAPWEAVER_LIVE_vShutdown() {
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  const ERC rc = L_MBOX_SendWaitTicks(M_MAPWEAVER_LIVE, &m->msghdr, NORMAL_PRIORITY, SEMA_SONAR_SHUTDOWN,
                                      kShutdownAckTicks);
  if (rc != 0) MWL_LOG("the live-mapping task did not acknowledge its stop (%d)\n", static_cast<int>(rc));
  free_unless_timed_out(&m->msghdr, rc);
}
