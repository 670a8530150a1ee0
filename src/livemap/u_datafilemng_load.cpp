// Loading the recorded soundings of a map frame into the load buffer: shared
// tiles, the unit's own dated logs (through the index when it is usable) and
// shoreline points, or in simulation the first part of the simulation track.
//
// The load is cut into slices: set-up opens the listing of the recording
// folder, each slice walks tiles and listing entries until its deadline on
// the millisecond clock (a file or tile is never split), the last slice runs
// the shoreline stage, and finalisation closes the listing. Everything runs in
// the live-mapping task; bLoaderCancelFlag is raised from the chart task.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "livemap/u_datafilemng.h"
#include "livemap/u_datafilemng_internal.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_socialdatamng.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"

namespace {

// Fills four parallel arrays in DataFileMng (latitude, longitude, depth, bottom type), with
// s32AddIndex as the common write position for tiles, logs, simulation samples and shoreline
// points. The sliced load needs U_DATAFILEMNG_bLoadAddData_Setup first, then
// U_DATAFILEMNG_bLoadAddData_GetFiles until it returns TRUE, then
// U_DATAFILEMNG_bLoadAddData_Finalize. Between slices the progress lives in the open listing, the
// write position and bUseSocialData. Each log passes a name test, a box test and a header test
// before its records are filtered one by one. U_DATAFILEMNG_bLoadAddData does a plainer load of
// logs or simulation samples in a single call.
constexpr double kLoadHalfLat = 0.004830115164603643;  // 537 m of latitude
constexpr double kRadiansPerDegree = 0.017453292519943295;
// The thinning distance: about half a metre of latitude.
constexpr double kThinLat = 4.497303416871244e-06;
// This is 3.1416 / 180, a little more than kRadiansPerDegree, so exchanging the two would slightly
// change which points are thinned out.
constexpr double kThinRadiansPerDegree = 0.017453333333333335;
// Tested after a whole tile or file has been added, so the position may already be well past it;
// the exact limit for logs is checked per block in U_DATAFILEMNG_bLoadAddDataFromFile.
constexpr S32 kBufferNearlyFull = 431899;
constexpr S32 kBlockBytes = 2000;
constexpr U32 kSecondsPerDay = 86400;
// Values the gridder's 16-bit cells can hold (depth × 80, bottom type × 10).
constexpr float kDepthLimit = 409.6F;
// Times 10 this is 32768, one more than a signed 16-bit cell can hold, which is why values must
// stay strictly below it.
constexpr float kBottomTypeLimit = 3276.8F;

BOOLEAN cancelled() { return DataFileMng.bLoaderCancelFlag.load(); }

U32 now_ms() { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

// The deadline has been reached (safe across the counter's wrap).
bool past(U32 u32Deadline) { return static_cast<S32>(now_ms() - u32Deadline) >= 0; }

// TRUE while shared tiles of the load under way remain to be walked.
void set_use_social(BOOLEAN bUse) { SocialDataMng.bUseSocialData = bUse; }

void set_load_box(double dLat, double dLong) {
  DataFileMng_Struct& d = DataFileMng;
  // A degree of longitude shrinks with the cosine of the latitude, so the half width in degrees
  // grows to match: at 60 degrees the cosine is 0.5 and the box spans twice as many degrees of
  // longitude as of latitude.
  const double dHalfLong = kLoadHalfLat / std::cos(dLat * kRadiansPerDegree);
  d.dLoadLatMin = dLat - kLoadHalfLat;
  d.dLoadLatMax = dLat + kLoadHalfLat;
  d.dLoadLongMin = dLong - dHalfLong;
  d.dLoadLongMax = dLong + dHalfLong;
}

void close_listing() {
  if (DataFileMng.dp != nullptr) closedir(DataFileMng.dp);
  DataFileMng.dp = nullptr;
  // The entry belongs to the listing and is no longer valid once that is closed.
  DataFileMng.dirp = nullptr;
}

// The age limit of a data-use mode at calendar time `now`.
U32 age_limit(S32 s32Mode, U32 u32Now) {
  switch (s32Mode) {
    case MAPWEAVER_DATA_USE_MODE_SOCIAL:
      // With the present time as the limit, a log stamped earlier than now gives no depths; its
      // bottom type can still be used.
      return u32Now;
    case MAPWEAVER_DATA_USE_MODE_SOCIAL_1W_LOCAL:
      // 30 days of 86400 seconds; the case below goes back 60 days.
      return u32Now - 2592000u;
    case MAPWEAVER_DATA_USE_MODE_SOCIAL_2W_LOCAL:
      return u32Now - 5184000u;
    default:
      // No time stamp is below 0, so this limit bars nothing.
      return 0;
  }
}

// s32AddDataSize += 20 × count, in 64 bits and held within S32 (a foreign
// header may claim any count).
void add_data_size(S32 s32Count) {
  // A negative count adds nothing. A claim of 200,000,000 records would come to 4,000,000,000
  // bytes and is held at 2,147,483,647.
  const S64 sum = static_cast<S64>(DataFileMng.s32AddDataSize) + 20 * static_cast<S64>(s32Count < 0 ? 0 : s32Count);
  DataFileMng.s32AddDataSize = static_cast<S32>(sum > INT32_MAX ? INT32_MAX : sum);
}

// Below -1 is no depth either: -1 is the one value that says so.
float checked_depth(float f) { return std::isfinite(f) && f < kDepthLimit && f >= -1.0F ? f : -1.0F; }
float checked_bottom_type(float f) { return std::isfinite(f) && f < kBottomTypeLimit ? f : -1.0F; }

// Does not check for room: the caller must have made sure that s32AddIndex is inside the arrays,
// as the block test in U_DATAFILEMNG_bLoadAddDataFromFile does.
void append(double dLat, double dLong, float fDpt, float fBT) {
  DataFileMng_Struct& d = DataFileMng;
  d.dAddLat[d.s32AddIndex] = dLat;
  d.dAddLong[d.s32AddIndex] = dLong;
  d.fAddDpt[d.s32AddIndex] = fDpt;
  d.fAddBT[d.s32AddIndex] = fBT;
  ++d.s32AddIndex;
}

void load_shared_shoreline() {
  DataFileMng_Struct& d = DataFileMng;
  if (U_SOCIALDATAMNG_bHasMWSocialData() == FALSE) return;
  // The tiles are enumerated afresh because the sounding pass may already have walked the same
  // list to its end.
  U_SOCIALDATAMNG_s32EnumerateTiles(d.dLoadLatMin, d.dLoadLatMax, d.dLoadLongMin, d.dLoadLongMax);
  while (U_SOCIALDATAMNG_bLoadNextTileFile(d.dAddLat, d.dAddLong, d.fAddDpt, d.fAddBT, &d.s32AddIndex,
                                           DATAFILEMNG_ADD_POINTS, TRUE) != FALSE) {
    if (d.s32AddIndex > kBufferNearlyFull) {
      DFM_LOG("loading social SL data, buffer ran out of space, add index = %d\n", static_cast<int>(d.s32AddIndex));
      break;
    }
  }
}

void load_card_shoreline() {
  DataFileMng_Struct& d = DataFileMng;
  const U32 u32Start = now_ms();
  if (U_SHORELINEEXTRACTOR_bPrepareSLTiling(d.dLoadLatMin, d.dLoadLatMax, d.dLoadLongMin, d.dLoadLongMax) != FALSE) {
    const S32 n = U_SHORELINEEXTRACTOR_s32GetSL(d.dAddLat, d.dAddLong, d.fAddDpt, d.fAddBT, d.s32AddIndex,
                                                DATAFILEMNG_ADD_POINTS);
    // The count comes from another module: never past the buffer.
    if (n > 0) d.s32AddIndex += n < DATAFILEMNG_ADD_POINTS - d.s32AddIndex ? n : DATAFILEMNG_ADD_POINTS - d.s32AddIndex;
  }
  DFM_LOG("SL ext time %d \n", static_cast<int>(now_ms() - u32Start));
}

void shoreline_stage() {
  DataFileMng_Struct& d = DataFileMng;
  if (cancelled() != FALSE || d.s32UseShoreLine <= 0) return;
  // Reset here so that the test between the two sources below does not see a count left from an
  // earlier load.
  SocialDataMng.nSLcnt = 0;
  if (U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable() == FALSE || datafilemng::simulation() != FALSE) return;
  // Mode 1 tries the sources in turn and stops as soon as a count exceeds 4: own logs, then shared
  // tiles, then the card. Mode 2 ignores the counts and takes each source whose own switch is 1.
  if (d.s32UseShoreLine == 1) {
    // Own logs with enough near-zero points outline the shore already.
    if (d.nSLcnt > 4) return;
    load_shared_shoreline();
    if (d.nSLcnt > 4 || SocialDataMng.nSLcnt > 4) return;
    load_card_shoreline();
  } else if (d.s32UseShoreLine == 2) {
    if (d.s32UseFleetPool == 1) load_shared_shoreline();
    if (d.s32UseEdgeMark == 1) load_card_shoreline();
  }
}

void marker_file() {
  if (U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable() == FALSE || U_SOCIALDATAMNG_bHasMWSocialData() == FALSE) {
    return;
  }
  char path[DATAFILEMNG_PATH_SIZE];
  const int n = std::snprintf(path, sizeof path, "%s/ojojoj.txt", SocialDataMng.cBasePath);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return;
  struct stat st {};
  if (stat(datafilemng::host(path).c_str(), &st) != 0) return;
  // Replaces the position noted before the shoreline stage, so the marker file makes the check in
  // U_DATAFILEMNG_bLoadAddData_Finalize cover the shoreline points as well.
  DataFileMng.s32AddDataPointsFromFileBeforeSD = DataFileMng.s32AddIndex;
  DFM_LOG("has ojojoj\n");
}

BOOLEAN final_stage() {
  // Must be noted before the shoreline stage appends anything, since it separates soundings from
  // shoreline points.
  DataFileMng.s32AddDataPointsFromFileBeforeSD = DataFileMng.s32AddIndex;
  shoreline_stage();
  marker_file();
  DataFileMng.u32LoadEndTime = now_ms();
  return TRUE;
}

BOOLEAN name_of(const dirent* e, S16* ps16Length) {
  const size_t len = std::strlen(e->d_name);
  // On this path the length is left unset, so callers may use it only after TRUE.
  if (len > 128) return FALSE;
  *ps16Length = static_cast<S16>(len);
  return U_DATAFILEMNG_bVerifyMwu(e->d_name, *ps16Length);
}

// The record's values as the load buffer takes them.
struct Reading {
  S32 s32BytesPerSample;
  U32 u32vers;
  // Bit 2 stands for a hardness value in the record and bit 4 for a weed value; stays 0 for
  // version 10, which has no sub-header.
  U8 nSampleFields;
  // TRUE bars only the depths; a record can still be taken for its bottom type.
  BOOLEAN bBlockDpt;
  double dLongThin;
};

// Filters one record and appends it if it survives. The reference position moves only when a point
// is kept, so thinning measures from the last kept point: a slow track still yields a point once
// it has drifted far enough, however small its single steps.
void take_record(const U8* pu8Record, const Reading& r, double& dRefLat, double& dRefLong) {
  DataFileMng_Struct& d = DataFileMng;
  const DataFileMng_LogPoint p = U_DATAFILEMNG_sReadPoint(pu8Record, r.u32vers, r.nSampleFields);
  // Comes before the box test because comparisons with NaN are false and would let such a position
  // through.
  if (!std::isfinite(p.dLat) || !std::isfinite(p.dLong)) return;
  if (p.dLat < d.dLoadLatMin || p.dLat > d.dLoadLatMax || p.dLong < d.dLoadLongMin || p.dLong > d.dLoadLongMax) return;
  // Moving far enough along either axis is sufficient. The caller starts the reference at 0/0, so
  // the first record inside the box is normally kept.
  if (!(std::fabs(p.dLat - dRefLat) > kThinLat || std::fabs(p.dLong - dRefLong) > r.dLongThin)) return;
  float fDpt = -1.0F;
  if (r.bBlockDpt == FALSE) {
    fDpt = checked_depth(p.fDpt);
    // Near-zero depths outline the shore; kept only when they are wanted.
    if (static_cast<double>(fDpt) < 0.1 && d.bGetSLFromLocal == FALSE) fDpt = -1.0F;
  }
  float fBT = -1.0F;
  if (r.u32vers == DATAFILEMNG_VERSION_11) {
    // Only one bottom type is loaded, picked by the selector, and only if the record carries that
    // field; otherwise fBT stays at -1.
    if (d.s32BTDataSelector == 1 && (r.nSampleFields & 2u) != 0) fBT = checked_bottom_type(p.fHardness);
    if (d.s32BTDataSelector == 2 && (r.nSampleFields & 4u) != 0) fBT = checked_bottom_type(p.fWeed);
  }
  // A point with neither depth nor bottom type is dropped, and it does not move the thinning
  // reference either.
  if (!(fDpt > -1.0F || fBT > -1.0F)) return;
  if (static_cast<double>(fDpt) < 0.1) ++d.nSLcnt;
  append(p.dLat, p.dLong, fDpt, fBT);
  dRefLat = p.dLat;
  dRefLong = p.dLong;
}

}  // namespace

namespace datafilemng {

// Takes the maximum before the minimum for each axis, the reverse of the order in the index rows;
// swapped arguments would compile without complaint.
BOOLEAN overlaps_load_box(double dLatMax, double dLatMin, double dLongMax, double dLongMin) {
  const DataFileMng_Struct& d = DataFileMng;
  return dLatMax > d.dLoadLatMin && dLatMin < d.dLoadLatMax && dLongMax > d.dLoadLongMin && dLongMin < d.dLoadLongMax
             ? TRUE
             : FALSE;
}

BOOLEAN depths_blocked(U32 u32Ts) {
  // A log stamped exactly at the limit still gives its depths.
  return DataFileMng.s32InUseDataMode != MAPWEAVER_DATA_USE_MODE_LOCAL && u32Ts < DataFileMng.u32ConditionalLoadTs
             ? TRUE
             : FALSE;
}

BOOLEAN log_in_load_box(const char* pcName) {
  const DataFileMng_IndexStruct& x = DataFileMng_Index;
  // Without a complete index nothing can be ruled out by name, so the log is opened and the box in
  // its header decides.
  if (x.bIndexOverrun != FALSE || x.s32IndexSize == 0) return TRUE;
  const S32 entry = U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(pcName));
  // A name missing from a complete index is skipped: indexing leaves out files that cannot be read
  // or whose header fails the same test the loader applies.
  return entry >= 0 && U_DATAFILEMNG_bVerifyIndexBBox(entry) != FALSE ? TRUE : FALSE;
}

}  // namespace datafilemng

BOOLEAN U_DATAFILEMNG_bLoadAddData_Setup(double dSetLat, double dSetLong) {
  DataFileMng_Struct& d = DataFileMng;
  d.dLatLastAddLoad = dSetLat;
  d.dLongLastAddLoad = dSetLong;
  // Drops any cancel request raised before this point; only later ones stop the load.
  d.bLoaderCancelFlag.store(FALSE);
  d.u32LoadStartTime = now_ms();
  U_DATAFILEMNG_vClearAddData();
  const BOOLEAN bCard = U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable();
  const BOOLEAN bSimulation = datafilemng::simulation();
  if (bCard != FALSE && bSimulation == FALSE) {
    U_DATAFILEMNG_vManageIndex();
  } else {
    // An empty index makes log_in_load_box accept every name.
    DataFileMng_Index.s32IndexSize = 0;
  }
  set_load_box(dSetLat, dSetLong);
  d.bGetSLFromLocal = d.s32UseShoreLine == 1 || (d.s32UseShoreLine == 2 && d.s32UseMwPc == 1) ? TRUE : FALSE;

  // Preset to 0, which selects the local mode unless the fetch delivers 1 or 2.
  U32 u32Layer = 0;
  H_DATABASE_bFetchU32(FOURCC("SACC"), &u32Layer, nullptr, nullptr);
  d.s32ReqestedDataMode = u32Layer == 1   ? MAPWEAVER_DATA_USE_MODE_SOCIAL
                          : u32Layer == 2 ? MAPWEAVER_DATA_USE_MODE_SOCIAL_LOCAL
                                          : MAPWEAVER_DATA_USE_MODE_LOCAL;
  DFM_LOG("social req mode, from SACT: %d\n", static_cast<int>(d.s32ReqestedDataMode));
  d.s32InUseDataMode = d.s32ReqestedDataMode;
  // Cleared first so that a flag left by an abandoned load cannot send the next slices to the
  // tiles; it is raised again only when all conditions hold.
  set_use_social(FALSE);
  if (bCard != FALSE && bSimulation == FALSE && d.s32ReqestedDataMode > MAPWEAVER_DATA_USE_MODE_LOCAL &&
      U_SOCIALDATAMNG_bHasMWSocialData() != FALSE) {
    set_use_social(TRUE);
    U_SOCIALDATAMNG_s32EnumerateTiles(d.dLoadLatMin, d.dLoadLatMax, d.dLoadLongMin, d.dLoadLongMax);
  }
  const BOOLEAN bSocial = SocialDataMng.bUseSocialData;
  if (bSocial == FALSE) {
    // Without shared tiles the requested mode is given up, so own logs of any age contribute their
    // depths.
    d.u32ConditionalLoadTs = 0;
    d.s32InUseDataMode = MAPWEAVER_DATA_USE_MODE_LOCAL;
  } else {
    d.u32ConditionalLoadTs = age_limit(d.s32InUseDataMode, static_cast<U32>(svc_clock::wall_seconds()));
  }
  d.s32AddDataPointsFromSocial = 0;
  SocialDataMng.bDisplaySocialFrames = TRUE;
  DFM_LOG("after social check: %s, %d, Ts: %d\n", bSocial != FALSE ? "TRUE" : "FALSE",
          static_cast<int>(d.s32InUseDataMode), static_cast<int>(d.u32ConditionalLoadTs));

  d.s32FilesRead = 0;
  // A load abandoned before its finalisation left its listing open.
  close_listing();
  d.dp = opendir(datafilemng::host(d.cBasePath).c_str());
  d.nSLcnt = 0;
  // A missing recording folder is fatal only when there are no shared tiles to load instead.
  if (d.dp == nullptr && bSocial == FALSE) {
    DFM_LOG("error opening data dir\n");
    return FALSE;
  }
  return TRUE;
}

// Runs one slice. FALSE means the deadline came first and the function must be called again; TRUE
// means there is nothing more to load.
BOOLEAN U_DATAFILEMNG_bLoadAddData_GetFiles(U32 u32TimeOut) {
  DataFileMng_Struct& d = DataFileMng;
  const U32 u32Deadline = now_ms() + u32TimeOut;
  DFM_LOG("%d", static_cast<int>(u32Deadline));
  if (datafilemng::simulation() != FALSE) {
    datafilemng::append_simulation_history(FALSE);
    d.s32AddDataSize = d.s32AddIndex * 20;
    return final_stage();
  }
  if (SocialDataMng.bUseSocialData != FALSE) {
    while (U_SOCIALDATAMNG_bLoadNextTileFile(d.dAddLat, d.dAddLong, d.fAddDpt, d.fAddBT, &d.s32AddIndex,
                                             DATAFILEMNG_ADD_POINTS, FALSE) != FALSE) {
      if (d.s32AddIndex > kBufferNearlyFull) {
        DFM_LOG("loading social data, buffer ran out of space, add index = %d\n", static_cast<int>(d.s32AddIndex));
        break;
      }
      // Tested after the tile, so even a timeout of 0 makes progress by one tile per call.
      if (past(u32Deadline)) return FALSE;
    }
    // Later slices now go straight to the listing, and the count below marks where the tile points
    // end.
    set_use_social(FALSE);
    d.s32AddDataPointsFromSocial = d.s32AddIndex;
  }
  if (d.dp == nullptr) {
    DFM_LOG("error reading data dir\n");
    return TRUE;
  }
  // A cancel request leaves the loop but still passes through the final stage, where the shoreline
  // stage then returns at once.
  while (cancelled() == FALSE) {
    d.dirp = readdir(d.dp);
    if (d.dirp == nullptr) break;
    S16 s16Length = 0;
    if (name_of(d.dirp, &s16Length) != FALSE && datafilemng::log_in_load_box(d.dirp->d_name) != FALSE) {
      if (U_DATAFILEMNG_bLoadAddDataFromFile(d.dirp->d_name) != FALSE) DFM_LOG("loaded file %s\n", d.dirp->d_name);
      // Counts files tried, including those the loader rejected.
      ++d.s32FilesRead;
      if (d.s32AddIndex > kBufferNearlyFull) {
        DFM_LOG("loading add data, buffer ran out of space, add index = %d\n", static_cast<int>(d.s32AddIndex));
        break;
      }
    }
    // The open listing remembers its position, so the next slice continues with the following
    // entry.
    if (past(u32Deadline)) return FALSE;
  }
  return final_stage();
}

BOOLEAN U_DATAFILEMNG_bLoadAddData_Finalize() {
  DataFileMng_Struct& d = DataFileMng;
  S32 s32Bad = 0;
  // Held to the write position so that a larger stored count cannot make the loop read points that
  // were never written.
  const S32 s32End = d.s32AddDataPointsFromFileBeforeSD < d.s32AddIndex ? d.s32AddDataPointsFromFileBeforeSD : d.s32AddIndex;
  for (S32 i = 0; i < s32End; ++i) {
    if (d.fAddDpt[i] < 0.0F && d.fAddBT[i] < 0.0F) ++s32Bad;
  }
  if (s32Bad > 0) {
    DFM_LOG("has bad data, dpt and bt both -1: %d\n", static_cast<int>(s32Bad));
  } else {
    DFM_LOG("ok data, no samples w. dpt and bt both -1\n");
  }
  if (d.dp == nullptr) {
    DFM_LOG("error closing data dir\n");
    return FALSE;
  }
  close_listing();
  DFM_LOG("Load duration: %d, N: %d, N2: %d, N3: %d", static_cast<int>(d.u32LoadEndTime - d.u32LoadStartTime),
          static_cast<int>(d.s32AddDataPointsFromSocial), static_cast<int>(d.s32AddDataPointsFromFileBeforeSD),
          static_cast<int>(d.s32AddIndex));
  // A load that ended properly but found no point also returns FALSE.
  return d.s32AddIndex > 0 ? TRUE : FALSE;
}

BOOLEAN U_DATAFILEMNG_bLoadAddDataFromFile(const char* cPath) {
  DataFileMng_Struct& d = DataFileMng;
  datafilemng::join(d.cLoadLogPath, sizeof d.cLoadLogPath, d.cBasePath, cPath);
  DFM_LOG("cLoadLogPath %s", d.cLoadLogPath);
  datafilemng::close_load_file();
  d.fpLoadLogFile = std::fopen(datafilemng::host(d.cLoadLogPath).c_str(), "rb");
  if (d.fpLoadLogFile == nullptr) return FALSE;
  if (std::fread(d.u8HeaderBuffer8, 1, DATAFILEMNG_HEADER_SIZE, d.fpLoadLogFile) != DATAFILEMNG_HEADER_SIZE) {
    datafilemng::close_load_file();
    return FALSE;
  }
  const DataFileMng_LogHeader h = U_DATAFILEMNG_sUnpackHeader(d.u8HeaderBuffer8);
  if (h.u32vers != DATAFILEMNG_VERSION_10 && h.u32vers != DATAFILEMNG_VERSION_11) {
    datafilemng::close_load_file();
    return FALSE;
  }
  Reading r{};
  r.u32vers = h.u32vers;
  r.bBlockDpt = datafilemng::depths_blocked(h.u32Ts);
  tm local{};
  const time_t ts = static_cast<time_t>(h.u32Ts);
  localtime_r(&ts, &local);
  DFM_LOG("File Ts date: %02d%02d%02d\n ", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
  if (r.bBlockDpt != FALSE) {
    // Barred means that the stamp is below the limit, so the unsigned difference cannot wrap: a
    // stamp 10 days before the limit prints 10.
    DFM_LOG("File is too old for dpt, days vs limit: %d:\n ", static_cast<int>((d.u32ConditionalLoadTs - h.u32Ts) / kSecondsPerDay));
  } else {
    DFM_LOG("File is ok for dpt, days vs limit: %d\n ", static_cast<int>((h.u32Ts - d.u32ConditionalLoadTs) / kSecondsPerDay));
  }
  if (U_DATAFILEMNG_bHeaderAcceptable(h) == FALSE) {
    datafilemng::close_load_file();
    return FALSE;
  }
  // Version 11 has a sub-header between header and records. It must be read even if its values
  // were not needed, because the records begin right after it.
  if (h.u32vers == DATAFILEMNG_VERSION_11) {
    if (std::fread(d.u8SubHeaderBuffer8_V1, 1, DATAFILEMNG_SUBHEADER_SIZE, d.fpLoadLogFile) !=
        DATAFILEMNG_SUBHEADER_SIZE) {
      datafilemng::close_load_file();
      return FALSE;
    }
    const DataFileMng_SubHeaderV1 sub = U_DATAFILEMNG_sUnpackSubHeader(d.u8SubHeaderBuffer8_V1);
    r.nSampleFields = sub.nSampleFields;
    DFM_LOG("nWaterType: %d, nSampleFields:  %d, fGlobalGainQV: %f, nXFields: %d, s32BytesPerSample: %d\n ",
            static_cast<int>(sub.nWaterType), static_cast<int>(sub.nSampleFields),
            static_cast<double>(sub.fGlobalGainQV), static_cast<int>(U_DATAFILEMNG_u32XFields(sub.nSampleFields)),
            static_cast<int>(U_DATAFILEMNG_uRecordSize(h.u32vers, sub.nSampleFields)));
  }
  r.s32BytesPerSample = static_cast<S32>(U_DATAFILEMNG_uRecordSize(h.u32vers, r.nSampleFields));
  // Added before the box test, so logs outside the load box count towards the size too.
  add_data_size(h.s32Data);
  r.dLongThin = kThinLat / std::cos(d.dLoadLatMax * kThinRadiansPerDegree);
  // Needed although the index filters by box, because with an empty or overrun index every log
  // gets this far.
  if (datafilemng::overlaps_load_box(h.dBBLatMax, h.dBBLatMin, h.dBBLongMax, h.dBBLongMin) == FALSE) {
    datafilemng::close_load_file();
    return FALSE;
  }
  DFM_LOG("s32Data = %d\n", static_cast<int>(h.s32Data));
  // Only whole records fit a block: at 24 bytes each, 2000 / 24 gives 83 records or 1992 bytes.
  const S32 s32PerBlock = kBlockBytes / r.s32BytesPerSample;
  S64 s64Left = h.s32Data;  // records the header still claims
  double dRefLat = 0.0;
  double dRefLong = 0.0;
  while (s64Left > 0) {
    // The header's count is only an upper bound; a file that ends earlier is caught by the short
    // read below, and an incomplete last record is not counted by fread.
    const size_t want = static_cast<size_t>(s64Left < s32PerBlock ? s64Left : s32PerBlock);
    const size_t got = std::fread(d.u8MultiSampleBuffer8, static_cast<size_t>(r.s32BytesPerSample), want, d.fpLoadLogFile);
    if (got == 0) break;
    // Assumes that every record of the block will be kept, so append cannot run past the arrays.
    // The load may therefore stop a little early when thinning would have left room.
    if (d.s32AddIndex + static_cast<S64>(got) > DATAFILEMNG_ADD_POINTS - 1) {
      DFM_LOG("loading add data, buffer ran out of space, addindex = %d\n", static_cast<int>(d.s32AddIndex));
      break;
    }
    for (size_t i = 0; i < got; ++i) {
      take_record(d.u8MultiSampleBuffer8 + i * static_cast<size_t>(r.s32BytesPerSample), r, dRefLat, dRefLong);
    }
    s64Left -= static_cast<S64>(got);
    if (got < want) break;
  }
  datafilemng::close_load_file();
  // TRUE means that the file was read, not that any of its points was kept.
  return TRUE;
}

// Loads in one call without deadline, index, shared tiles or shoreline stage. It sets neither the
// age limit nor bGetSLFromLocal, so the file loader works with the values standing in DataFileMng.
BOOLEAN U_DATAFILEMNG_bLoadAddData(double dSetLat, double dSetLong) {
  DataFileMng_Struct& d = DataFileMng;
  d.dLatLastAddLoad = dSetLat;
  d.dLongLastAddLoad = dSetLong;
  d.bLoaderCancelFlag.store(FALSE);
  U_DATAFILEMNG_vClearAddData();
  set_load_box(dSetLat, dSetLong);
  if (datafilemng::simulation() == FALSE) {
    DIR* dir = opendir(datafilemng::host(d.cBasePath).c_str());
    if (dir == nullptr) {
      DFM_LOG("error opening data dir\n");
      return FALSE;
    }
    while (cancelled() == FALSE) {
      const dirent* e = readdir(dir);
      if (e == nullptr) break;
      DFM_LOG("try loading... %s\n", e->d_name);
      S16 s16Length = 0;
      if (name_of(e, &s16Length) == FALSE) continue;
      if (U_DATAFILEMNG_bLoadAddDataFromFile(e->d_name) != FALSE) DFM_LOG("loaded file %s\n", e->d_name);
      if (d.s32AddIndex > kBufferNearlyFull) {
        DFM_LOG("loading add data, buffer ran out of space, add index = %d\n", static_cast<int>(d.s32AddIndex));
        break;
      }
    }
    closedir(dir);
  } else {
    // Assigned rather than added: 20 bytes for each sample appended, so 300 samples give 6000.
    d.s32AddDataSize = 20 * datafilemng::append_simulation_history(TRUE);
  }
  BOOLEAN result = d.s32AddIndex > 0 ? TRUE : FALSE;
  if (cancelled() != FALSE) {
    DFM_LOG("Loader externally terminated \n");
    // The points read so far stay in the buffer; only the result tells the caller not to use them.
    result = FALSE;
  }
  // The request has been answered and must not linger after this load.
  d.bLoaderCancelFlag.store(FALSE);
  return result;
}
