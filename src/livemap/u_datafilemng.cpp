/*
 * Keeps the recorded soundings on storage, from the first sample to a finished dated log. Samples
 * go into the RAM arrays of DataFileMng and, record by record, into an active log in the current
 * folder (simulation, card or internal). When the RAM copy is full, a path is chosen or the module
 * exits, the transfer completes the header, writes the log under a temporary name, gives it a
 * dated name and only then deletes the active log. The next sequence number is shared by transfer,
 * folder scan and card move. U_DATAFILEMNG_vInit has to run first, as it sets the paths the rest
 * relies on.
 */
#include "livemap/u_datafilemng.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "livemap/livemap_hooks.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_socialdatamng.h"
#include "livemap/u_datafilemng_internal.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/ls_fs.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

DataFileMng_Struct DataFileMng;

namespace {

constexpr const char* kInternalFolder = "/usr/torvex/mwdata";
constexpr const char* kInternalFolderSlash = "/usr/torvex/mwdata/";
constexpr const char* kSimulationFolder = "/usr/torvex/mw_sim";
constexpr const char* kActiveLogName = "actvelog.mwu";
// The dated log being written, before it takes its name.
constexpr const char* kTransferTempName = "mwtransf.tmp";
// A log being copied to the card, before it takes its name.
constexpr const char* kCopyTempName = "mwcopy.tmp";
// Two hexadecimal digits in the name give 256 logs per date, 00 to FF.
constexpr S32 kLastSequence = 0xFF;
constexpr size_t kCopyBlock = 4096;

// A negative number selects the internal folder in U_DATAFILEMNG_vSetActiveLogPath; 0 and up name
// a card.
S32 s_s32CurrentDeviceNum = -1;
// A starting point for the search, not a reservation: place_dated steps over taken names. It can
// reach 256 after FF, which place_dated turns into 0.
S32 s_s32NextSequence = 0;

// "YYMMDD" of a time in the local calendar; the year always two digits.
void local_date(time_t t, char (&out)[7]) {
  tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 9 March 2025 arrives as 125, 2, 9 and becomes
  // "250309".
  const int n = std::snprintf(out, sizeof out, "%02d%02d%02d", local.tm_year % 100, (local.tm_mon + 1) % 100,
                              local.tm_mday % 100);
  if (n != 6) out[0] = '\0';
}

void today(char (&out)[7]) { local_date(static_cast<time_t>(svc_clock::wall_seconds()), out); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sequence of a dated-log name: the two hexadecimal digits at length − 6
// and length − 5; −1 when they are not hexadecimal.
S32 name_sequence(const char* name, size_t len) {
  // In "2503091A.mwu" (length 12) the digits stand at 6 and 7: '1' and 'A' give 1 * 16 + 10 = 26.
  if (len < 6) return -1;
  const int hi = hex_digit(name[len - 6]);
  const int lo = hex_digit(name[len - 5]);
  if (hi < 0 || lo < 0) return -1;
  return hi * 16 + lo;
}

// The next free sequence of the date in the folder (unit path): the largest
// present + 1, 0 when none; −1 when the folder cannot be listed.
S32 scan_next_sequence(const char* cPath, const char* date) {
  // Expects a unit path and maps it itself. Names of other dates are passed over, so the result
  // concerns one date alone.
  DIR* dir = opendir(datafilemng::host(cPath).c_str());
  if (dir == nullptr) return -1;
  S32 largest = -1;
  while (const dirent* e = readdir(dir)) {
    const size_t len = std::strlen(e->d_name);
    // The length is capped at 200 so that it fits S16; the name check refuses anything above 128
    // anyway.
    if (U_DATAFILEMNG_bVerifyMwu(e->d_name, static_cast<S16>(len > 200 ? 200 : len)) == FALSE) continue;
    if (std::strncmp(e->d_name, date, 6) != 0) continue;
    const S32 seq = name_sequence(e->d_name, len);
    if (seq > largest) largest = seq;
  }
  closedir(dir);
  // Gaps are not filled: with 00 and 05 present the answer is 6. With FF present it is 256, and
  // place_dated then begins again at 00 to find a gap.
  return largest + 1;
}

// Renames without replacing: 0 done, EEXIST taken, another errno on failure.
int rename_no_replace(const std::string& from, const std::string& to) {
  // The kernel checks and renames in one step, so a log that already bears the name cannot be
  // overwritten. The errors tested next mean that the file system or kernel lacks this flag; other
  // errors go back to the caller.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the no-replace rename: a hard link fails on a
  // taken name; without links either, look before renaming.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (access(to.c_str(), F_OK) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// FALSE when the folder leaves no room for the whole name (never a cut name).
bool dated_name(char (&out)[DATAFILEMNG_PATH_SIZE], const char* folder, const char* date, S32 seq) {
  // "%.6s" takes just the first six characters, so a caller may pass a whole log name as the date.
  // Date "250309" with sequence 26 gives "2503091A.mwu" after the folder, which must end in a
  // slash.
  const int n = std::snprintf(out, sizeof out, "%s%.6s%02X.mwu", folder, date, static_cast<unsigned>(seq & 0xFF));
  return n > 0 && static_cast<size_t>(n) < sizeof out;
}

// Gives the finished file `temp` (unit path) the dated name of `date` in the
// folder with the first free sequence from `first` on (after FF from 00);
// the sequence taken, or −1 when none is free or the rename fails (the
// temporary file is then deleted).
S32 place_dated(const char* temp, const char* folder, const char* date, S32 first) {
  // Takes in both the 256 that follows FF and the −1 of a folder that could not be listed.
  if (first < 0 || first > kLastSequence) first = 0;
  const std::string from = datafilemng::host(temp);
  for (S32 step = 0; step <= kLastSequence; ++step) {
    // Starting at FE the order is FE, FF, 00, 01 and so on, so each of the 256 names is tried at
    // most once.
    const S32 seq = (first + step) % (kLastSequence + 1);
    char target[DATAFILEMNG_PATH_SIZE];
    if (!dated_name(target, folder, date, seq)) {
      DFM_LOG("no room for a dated name in %s\n", folder);
      break;
    }
    const int result = rename_no_replace(from, datafilemng::host(target));
    if (result == 0) return seq;
    // A taken name moves the search on; another error would meet the next name as well, so the
    // search ends.
    if (result != EEXIST) {
      DFM_LOG("could not name %s: %s\n", target, std::strerror(result));
      break;
    }
  }
  DFM_LOG("no free name for %s in %s\n", date, folder);
  unlink(from.c_str());
  return -1;
}

// Stricter than U_DATAFILEMNG_bVerifyMwu: six decimal digits, two hexadecimal digits and a
// lower-case ".mwu", 12 characters in all.
BOOLEAN is_dated_name(const char* name) {
  if (std::strlen(name) != 12) return FALSE;
  for (int i = 0; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return FALSE;
  }
  return name_sequence(name, 12) >= 0 && std::strcmp(name + 8, ".mwu") == 0 ? TRUE : FALSE;
}

// Writes the whole buffer; FALSE on a short write.
BOOLEAN write_all(FILE* fp, const void* data, size_t size) { return std::fwrite(data, 1, size, fp) == size; }

// When the two parts do not fit, the path becomes an empty string rather than a cut one, as join
// does it.
void set_path(char (&out)[DATAFILEMNG_PATH_SIZE], const char* folder, const char* name) {
  datafilemng::join(out, sizeof out, folder, name);
}

// TRUE when a dated log of the date in the folder is already what filing the
// active log would write: the same completed header, then the same bytes as
// the active log's from its sub-header on. A power loss between naming the
// dated log and deleting the active log leaves both; the next filing then
// only deletes the active log instead of filing its points twice.
BOOLEAN already_filed(const char* folder, const char* date, const U8 (&header)[DATAFILEMNG_HEADER_SIZE], FILE* active,
                      S32 records) {
  // The exact size a filed copy would have. A partial record at the end of the active log is not
  // counted, since the transfer does not copy it.
  const long length = static_cast<long>(DATAFILEMNG_V11_DATA_OFFSET + DATAFILEMNG_RECORD_SIZE * static_cast<size_t>(records));
  DIR* dir = opendir(datafilemng::host(folder).c_str());
  if (dir == nullptr) return FALSE;
  BOOLEAN found = FALSE;
  while (found == FALSE) {
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    if (is_dated_name(e->d_name) == FALSE || std::strncmp(e->d_name, date, 6) != 0) continue;
    char path[DATAFILEMNG_PATH_SIZE];
    if (datafilemng::join(path, sizeof path, folder, e->d_name) == FALSE) continue;
    FILE* fp = std::fopen(datafilemng::host(path).c_str(), "rb");
    if (fp == nullptr) continue;
    U8 head[DATAFILEMNG_HEADER_SIZE];
    // Size and header are compared first, so the long comparison runs just for a log whose size,
    // count and bounds already agree.
    BOOLEAN same = FS_GetFileSize(fp) == static_cast<U32>(length) &&
                   std::fread(head, 1, sizeof head, fp) == sizeof head && std::memcmp(head, header, sizeof head) == 0;
    // The active log is rewound to its sub-header for each candidate, because an earlier
    // comparison may have moved it. The caller must seek again before it reads records.
    if (same != FALSE && std::fseek(active, static_cast<long>(DATAFILEMNG_HEADER_SIZE), SEEK_SET) == 0) {
      U8 a[512], b[512];
      for (long left = length - static_cast<long>(DATAFILEMNG_HEADER_SIZE); same != FALSE && left > 0;) {
        const size_t n = static_cast<size_t>(left < 512 ? left : 512);
        same = std::fread(a, 1, n, active) == n && std::fread(b, 1, n, fp) == n && std::memcmp(a, b, n) == 0;
        left -= static_cast<long>(n);
      }
    } else {
      same = FALSE;
    }
    std::fclose(fp);
    found = same;
  }
  closedir(dir);
  return found;
}

}  // namespace

namespace datafilemng {

// Paths held in DataFileMng are unit paths; they are mapped here at the moment of a file call, so
// a mapped path must not be stored there or passed in again.
std::string host(const char* pcUnitPath) { return path_map::map(pcUnitPath); }

// Puts no slash between the parts: a must bring its own. TRUE means the whole path fitted.
BOOLEAN join(char* out, size_t size, const char* a, const char* b) {
  const int n = std::snprintf(out, size, "%s%s", a, b);
  if (n >= 0 && static_cast<size_t>(n) < size) return TRUE;
  if (size > 0) out[0] = '\0';
  return FALSE;
}

// Clearing the pointer after the close lets this be called again without closing the same file
// twice.
void close_load_file() {
  if (DataFileMng.fpLoadLogFile != nullptr) {
    std::fclose(DataFileMng.fpLoadLogFile);
    DataFileMng.fpLoadLogFile = nullptr;
  }
}

}  // namespace datafilemng

// s16Length must be the length of the terminated string, as the suffix is read from the end and
// the name is also compared whole. The shortest accepted form is one character plus ".mwu", which
// makes 5.
BOOLEAN U_DATAFILEMNG_bVerifyMwu(const char* pcName, S16 s16Length) {
  if (pcName == nullptr || s16Length < 5 || s16Length > 128) return FALSE;
  const char* end = pcName + s16Length;
  if ((end[-3] != 'm' && end[-3] != 'M') || (end[-2] != 'w' && end[-2] != 'W') || (end[-1] != 'u' && end[-1] != 'U')) {
    return FALSE;
  }
  // Refusing the active log here is what keeps the folder scan, the move to the card and the
  // removal of internal files away from the log being recorded.
  if (std::strcmp(pcName, "actvelog.mwu") == 0 || std::strcmp(pcName, "active~1.mwu") == 0) return FALSE;
  return TRUE;
}

S32 U_DATAFILEMNG_s32GetNextSequence() { return s_s32NextSequence; }
S32 U_DATAFILEMNG_s32GetCurrentDeviceNum() { return s_s32CurrentDeviceNum; }
void U_DATAFILEMNG_vSetCurrentDeviceNum(S32 s32DeviceNum) { s_s32CurrentDeviceNum = s32DeviceNum; }

// Switches the folder that logs are recorded in and filed to. The number given here is not stored;
// U_DATAFILEMNG_vSetCurrentDeviceNum does that separately.
void U_DATAFILEMNG_vSetActiveLogPath(S32 s32DeviceNum) {
  const LIVEMAP_HOOKS& hooks = LIVEMAP_hooks();
  // What was gathered from the former folder or card is dropped before the new one is looked at.
  U_DATAFILEMNG_vClearIndexFlags();
  U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard();
  U_SOCIALDATAMNG_s32ClearSocialData();
  char folder[DATAFILEMNG_PATH_SIZE + 32];
  if (datafilemng::simulation() != FALSE) {
    std::snprintf(folder, sizeof folder, "%s/", kSimulationFolder);
  } else if (s32DeviceNum >= 0) {
    std::snprintf(folder, sizeof folder, "/mnt/mmc%d/mwdata/", static_cast<int>(s32DeviceNum));
    // The social folders have to point at this card before the scan that follows reads them.
    U_SOCIALDATAMNG_vSetCardFolders(s32DeviceNum);
    U_SOCIALDATAMNG_s32ScanSocialData();
    char root[64];
    std::snprintf(root, sizeof root, "/mnt/mmc%d/", static_cast<int>(s32DeviceNum));
    U_SHORELINEEXTRACTOR_bVerifyMWZeroCard(root, s32DeviceNum);
  } else {
    std::snprintf(folder, sizeof folder, "%s/", kInternalFolder);
  }
  // A folder too long for cBasePath leaves the former path in force instead of a cut one.
  if (std::strlen(folder) < sizeof DataFileMng.cBasePath) {
    std::memcpy(DataFileMng.cBasePath, folder, std::strlen(folder) + 1);
  }
  set_path(DataFileMng.cActiveLogPath, DataFileMng.cBasePath, kActiveLogName);
  // Runs with the new path already set, so it files an active log that an earlier session left in
  // the folder just chosen.
  if (datafilemng::simulation() == FALSE) U_DATAFILEMNG_bCheckTransferLog();
  hooks.T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu();
  hooks.T_NAV_vUpdateMapweaver_Live_LayerMenu();
  DFM_LOG("active log path is %s\n", DataFileMng.cBasePath);
}

// Files the old active log and opens an empty one with a provisional header. FALSE means that no
// log file is open afterwards; in simulation nothing is written and the answer is TRUE.
BOOLEAN U_DATAFILEMNG_bStartNewLog() {
  if (datafilemng::simulation() != FALSE) return TRUE;
  if (DataFileMng.fpActiveLogFile != nullptr) {
    std::fclose(DataFileMng.fpActiveLogFile);
    DataFileMng.fpActiveLogFile = nullptr;
  }
  // The result is not used, because FALSE also stands for "there was nothing to file". Whether the
  // file still exists, tested below, tells a failed transfer from an empty one.
  U_DATAFILEMNG_bCheckTransferLog();
  DataFileMng.s32ActiveLogIndex = 0;
  const std::string path = datafilemng::host(DataFileMng.cActiveLogPath);
  if (FS_GetFileAttributes(path.c_str()) != FS_ATTR_NONE) {
    // Its points are in no dated log yet: keep it until a transfer succeeds.
    DFM_LOG("active log %s could not be filed; kept\n", DataFileMng.cActiveLogPath);
    return FALSE;
  }
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return FALSE;
  // Every record goes straight to the file: a short write is seen at once.
  setvbuf(fp, nullptr, _IONBF, 0);
  DataFileMng.fpActiveLogFile = fp;
  U32 u32Water = 0;
  H_DATABASE_bFetchU32(FOURCC("SSWA"), &u32Water, nullptr, nullptr);
  // Bounds, check value and count are still unknown and stay zero; U_DATAFILEMNG_bCheckTransferLog
  // fills them in from the records. The start time matters already, since it later decides the
  // date in the log's name.
  const DataFileMng_LogHeader header = {
      .u32vers = DATAFILEMNG_VERSION_11,
      .u32Ts = static_cast<U32>(svc_clock::wall_seconds()),
      .u32vers2 = DATAFILEMNG_VERSION_10,
      .u32HasBB = 0,
      .dBBLatMax = 0.0,
      .dBBLatMin = 0.0,
      .dBBLongMax = 0.0,
      .dBBLongMin = 0.0,
      .u32csum = 0,
      .s32Data = 0,
  };
  // Water type and gain are those in force when the log starts; later changes do not reach this
  // log's sub-header.
  const DataFileMng_SubHeaderV1 sub = {
      .nWaterType = static_cast<U8>(u32Water != 0 ? 1 : 0),
      .nTemp1 = 0,
      .nTemp2 = 0,
      .nSampleFields = DATAFILEMNG_SAMPLE_FIELDS,
      .fGlobalGainQV = DataFileMng.fBTGain,
  };
  U_DATAFILEMNG_vPackHeader(header, DataFileMng.u8HeaderBuffer8);
  U_DATAFILEMNG_vPackSubHeader(sub, DataFileMng.u8SubHeaderBuffer8_V1);
  write_all(fp, DataFileMng.u8HeaderBuffer8, DATAFILEMNG_HEADER_SIZE);
  write_all(fp, DataFileMng.u8SubHeaderBuffer8_V1, DATAFILEMNG_SUBHEADER_SIZE);
  return TRUE;
}

// Adds one sample to the RAM arrays and to the open log. FALSE reports a failed file write; the
// sample is in the RAM copy even then, because the index moves on before the write.
BOOLEAN U_DATAFILEMNG_bAddPointToActiveLog(double dLat, double dLong, float fDpt, float fHardness, float fWeed) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  DataFileMng_Struct& d = DataFileMng;
  // The parallel arrays share one index, so a sample has to be written to all of them at the same
  // place. The caller advances the index.
  const auto store = [&](S32 i) {
    d.dActiveLogLat[i] = dLat;
    d.dActiveLogLong[i] = dLong;
    d.fActiveLogDpt[i] = fDpt;
    d.fActiveLogHardness[i] = fHardness;
    d.fActiveLogWeed[i] = fWeed;
    d.u32ActiveLogTimeStampms[i] = now;
  };
  if (datafilemng::simulation() != FALSE) {
    // Simulation stops storing at twice s32SimLogMax or at the end of the arrays, whichever comes
    // first. Later samples are dropped, still with TRUE, and bHasNewData is not raised for them.
    if (d.s32ActiveLogIndex < 2 * d.s32SimLogMax && d.s32ActiveLogIndex < DATAFILEMNG_ACTIVE_LOG_POINTS) {
      store(d.s32ActiveLogIndex);
      ++d.s32ActiveLogIndex;
      d.bHasNewData = TRUE;
    }
    return TRUE;
  }
  if (d.s32ActiveLogIndex >= DATAFILEMNG_ACTIVE_LOG_POINTS) {
    DFM_LOG("End of act log buffer reached, starting new log\n");
    // The transfer inside sets the index to 0 whether or not a new log could be opened, so the
    // store below stays within the arrays.
    U_DATAFILEMNG_bStartNewLog();
    d.bActiveLogRestarted = TRUE;
    // The sample that found the RAM copy full is the first of the new log
    // (which empties the RAM copy): no sounding is lost at the turn.
  }
  store(d.s32ActiveLogIndex);
  U8 record[DATAFILEMNG_RECORD_SIZE];
  U_DATAFILEMNG_vPackPoint({dLat, dLong, fDpt, now, fHardness, fWeed}, record);
  std::memcpy(d.u8SampleBuffer8, record, sizeof record);
  ++d.s32ActiveLogIndex;
  d.bHasNewData = TRUE;
  if (d.fpActiveLogFile == nullptr) return TRUE;
  // Remembers where this record begins, so that a failed write can be undone to exactly this
  // length.
  const long start = std::ftell(d.fpActiveLogFile);
  if (write_all(d.fpActiveLogFile, record, sizeof record) == FALSE || std::fflush(d.fpActiveLogFile) != 0) {
    DFM_LOG("write to active log failed\n");
    // A part of a record would make every later record unreadable: cut the
    // file back to its last whole record and write on from there.
    std::clearerr(d.fpActiveLogFile);
    if (start >= 0) {
      if (ftruncate(fileno(d.fpActiveLogFile), start) != 0) DFM_LOG("could not cut the active log back\n");
      std::fseek(d.fpActiveLogFile, start, SEEK_SET);
    }
    return FALSE;
  }
  return TRUE;
}

// Turns the active log into a dated one. FALSE covers both "nothing to file" and a failure; after
// a failed write or naming the active log stays, so that a later call can try again. The open log
// is closed and the RAM index set to 0 in either case, so recording to a file needs
// U_DATAFILEMNG_bStartNewLog afterwards.
BOOLEAN U_DATAFILEMNG_bCheckTransferLog() {
  if (datafilemng::simulation() != FALSE) return TRUE;
  DataFileMng_Struct& d = DataFileMng;
  DFM_LOG("points on storage: %d\n", static_cast<int>(d.s32ActiveLogIndex));
  if (d.fpActiveLogFile != nullptr) {
    std::fclose(d.fpActiveLogFile);
    d.fpActiveLogFile = nullptr;
  }
  d.s32ActiveLogIndex = 0;
  const std::string activePath = datafilemng::host(d.cActiveLogPath);
  FILE* active = std::fopen(activePath.c_str(), "rb");
  if (active == nullptr) return FALSE;
  const U32 size = FS_GetFileSize(active);
  if (size == 0xFFFFFFFFu || size < DATAFILEMNG_V11_DATA_OFFSET) {
    // Shorter than its header: a log cut short while it was started holds
    // no record, and would stop every later log from starting.
    std::fclose(active);
    std::remove(activePath.c_str());
    return FALSE;
  }
  if (std::fread(d.u8HeaderBuffer8, 1, DATAFILEMNG_HEADER_SIZE, active) != DATAFILEMNG_HEADER_SIZE ||
      std::fread(d.u8SubHeaderBuffer8_V1, 1, DATAFILEMNG_SUBHEADER_SIZE, active) != DATAFILEMNG_SUBHEADER_SIZE) {
    std::fclose(active);
    return FALSE;
  }
  // Whole-number division leaves out a partial record at the end: room for 10 records and a half
  // gives 10.
  const S32 n = static_cast<S32>((size - DATAFILEMNG_V11_DATA_OFFSET) / DATAFILEMNG_RECORD_SIZE);
  if (n <= 0) {
    std::fclose(active);
    std::remove(activePath.c_str());
    return FALSE;
  }
  DataFileMng_LogHeader header = U_DATAFILEMNG_sUnpackHeader(d.u8HeaderBuffer8);
  // The limits start at the opposite ends, so the first point replaces all four. Points at
  // latitude 57.82 and 57.83 end with latMin 57.82 and latMax 57.83.
  double latMax = -90.0, latMin = 90.0, longMax = -180.0, longMin = 180.0;
  S32 s32DataVer = 0;
  // This first pass counts the records that can really be read; that count, not the one from the
  // file size, goes into the header and governs the copy.
  while (s32DataVer < n &&
         std::fread(d.u8SampleBuffer8, 1, DATAFILEMNG_RECORD_SIZE, active) == DATAFILEMNG_RECORD_SIZE) {
    const DataFileMng_LogPoint p =
        U_DATAFILEMNG_sReadPoint(d.u8SampleBuffer8, DATAFILEMNG_VERSION_11, DATAFILEMNG_SAMPLE_FIELDS);
    // fmax and fmin return the other argument when one is NaN, so a NaN coordinate does not spoil
    // the bounds.
    latMax = std::fmax(latMax, p.dLat);
    latMin = std::fmin(latMin, p.dLat);
    longMax = std::fmax(longMax, p.dLong);
    longMin = std::fmin(longMin, p.dLong);
    ++s32DataVer;
  }
  if (s32DataVer == 0) {
    std::fclose(active);
    std::remove(activePath.c_str());
    return FALSE;
  }
  header.u32HasBB = 1;
  header.dBBLatMax = latMax;
  header.dBBLatMin = latMin;
  header.dBBLongMax = longMax;
  header.dBBLongMin = longMin;
  header.s32Data = s32DataVer;
  // Computed last, once the bounds and the count are in place; a field changed after this would no
  // longer agree with it.
  header.u32csum = U_DATAFILEMNG_u32CheckValue(header);
  U_DATAFILEMNG_vPackHeader(header, d.u8HeaderBuffer8);

  char date[7];
  // The date is that of the log's start, not of the transfer: a log begun before midnight and
  // filed after it bears the earlier day.
  local_date(static_cast<time_t>(header.u32Ts), date);
  // Needs the completed header packed just above, since that is the form a filed log carries.
  if (already_filed(d.cBasePath, date, d.u8HeaderBuffer8, active, s32DataVer) != FALSE) {
    DFM_LOG("active log was filed already\n");
    std::fclose(active);
    std::remove(activePath.c_str());
    return TRUE;
  }
  U_DATAFILEMNG_vVerifyNextSequence(d.cBasePath, date);
  DFM_LOG("new filename: %s%s%02X.mwu\n", d.cBasePath, date, static_cast<unsigned>(s_s32NextSequence & 0xFF));

  // The dated log is written whole under a temporary name first.
  char temp[DATAFILEMNG_PATH_SIZE];
  // The temporary file lies in the target folder, so naming it is a rename within one file system,
  // and its ".tmp" ending keeps it out of the folder scans.
  set_path(temp, d.cBasePath, kTransferTempName);
  const std::string tempPath = datafilemng::host(temp);
  FILE* out = std::fopen(tempPath.c_str(), "wb");
  if (out == nullptr) {
    DFM_LOG("could not create %s\n", temp);
    std::fclose(active);
    return FALSE;
  }
  BOOLEAN ok = write_all(out, d.u8HeaderBuffer8, DATAFILEMNG_HEADER_SIZE);
  ok = ok && write_all(out, d.u8SubHeaderBuffer8_V1, DATAFILEMNG_SUBHEADER_SIZE);
  // Counting the records, and perhaps the comparison, moved the read position, so the copy has to
  // go back to the first record.
  ok = ok && std::fseek(active, static_cast<long>(DATAFILEMNG_V11_DATA_OFFSET), SEEK_SET) == 0;
  S32 copied = 0;
  while (ok && copied < s32DataVer &&
         std::fread(d.u8SampleBuffer8, 1, DATAFILEMNG_RECORD_SIZE, active) == DATAFILEMNG_RECORD_SIZE) {
    // The raw bytes are passed on as read, without unpacking and packing, so the records match the
    // active log exactly.
    ok = write_all(out, d.u8SampleBuffer8, DATAFILEMNG_RECORD_SIZE);
    if (ok) ++copied;
  }
  // The data must have reached the storage before the file gets its final name and the active log
  // is deleted; otherwise a power loss could take both copies.
  ok = ok && copied == s32DataVer && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
  if (std::fclose(out) != 0) ok = FALSE;
  std::fclose(active);
  DFM_LOG("s32DataVer: %d\n", static_cast<int>(s32DataVer));
  if (ok == FALSE) {
    DFM_LOG("write to new file failed\n");
    unlink(tempPath.c_str());
    return FALSE;
  }
  const S32 seq = place_dated(temp, d.cBasePath, date, s_s32NextSequence);
  // place_dated has already deleted the temporary file; the active log is still there.
  if (seq < 0) return FALSE;
  // Rebuilt from the sequence really taken, which may differ from the one logged above when that
  // name was in use.
  dated_name(d.cLoadLogPath, d.cBasePath, date, seq);
  // Comes after the naming, so at each moment at least one complete copy has a lasting name.
  std::remove(activePath.c_str());
  DataFileMng_Index.bIndexSyncRequired = TRUE;
  s_s32NextSequence = seq + 1;
  return TRUE;
}

// Here cSearchString is a "YYMMDD" date. A folder that cannot be listed counts as empty and gives
// 0.
void U_DATAFILEMNG_vVerifyNextSequence(const char* cPath, const char* cSearchString) {
  const S32 next = scan_next_sequence(cPath, cSearchString);
  s_s32NextSequence = next < 0 ? 0 : next;
  DFM_LOG("s_s32NextSequence = %d\n", static_cast<int>(s_s32NextSequence));
}

// Makes sure the folder exists and sets the sequence for today's date.
void U_DATAFILEMNG_vFindNextSequence(const char* cPath) {
  const std::string path = datafilemng::host(cPath);
  const U8 attr = FS_GetFileAttributes(path.c_str());
  if (attr == FS_ATTR_NONE || attr != FS_ATTR_DIRECTORY) {
    // A plain file standing where the folder belongs would make mkdir fail, so it is removed
    // first.
    if (attr != FS_ATTR_NONE) std::remove(path.c_str());
    mkdir(path.c_str(), 0777);
    s_s32NextSequence = 0;
    DFM_LOG("s_s32NextSequence = %d\n", static_cast<int>(s_s32NextSequence));
    return;
  }
  char date[7];
  today(date);
  const S32 next = scan_next_sequence(cPath, date);
  if (next < 0) {
    s_s32NextSequence = 0;
    return;
  }
  s_s32NextSequence = next;
  DFM_LOG("s_s32NextSequence = %d\n", static_cast<int>(s_s32NextSequence));
}

// Takes unit paths and replaces an existing target. After a failure a partial target may remain,
// which the caller has to delete.
BOOLEAN U_DATAFILEMNG_bFileCopy(const char* cOldFile, const char* cNewFile) {
  FILE* in = std::fopen(datafilemng::host(cOldFile).c_str(), "rb");
  if (in == nullptr) return FALSE;
  FILE* out = std::fopen(datafilemng::host(cNewFile).c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return FALSE;
  }
  U8 block[kCopyBlock];
  BOOLEAN ok = TRUE;
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, in);
    // A read of 0 bytes means either the end or an error; the ferror test after the loop tells
    // them apart.
    if (got == 0) break;
    const size_t wrote = std::fwrite(block, 1, got, out);
    DFM_LOG("wrote %d bytes\n", static_cast<int>(wrote));
    if (wrote != got) {
      DFM_LOG("write to new file failed\n");
      ok = FALSE;
      break;
    }
  }
  if (std::ferror(in) != 0) ok = FALSE;
  // Callers delete the source after TRUE, so the copy is forced to the storage before success is
  // reported.
  if (std::fflush(out) != 0 || fsync(fileno(out)) != 0) ok = FALSE;
  if (std::fclose(out) != 0) ok = FALSE;
  std::fclose(in);
  return ok;
}

// Moves the finished internal logs to cBasePath, which must already point at the card. Each log is
// copied to a temporary file, named, and then deleted at its source, so a log that fails stays
// internal and the loop goes on with the next.
void U_DATAFILEMNG_vMoveFilesToMMC() {
  if (datafilemng::simulation() != FALSE) return;
  DataFileMng_Struct& d = DataFileMng;
  DIR* dir = opendir(datafilemng::host(kInternalFolder).c_str());
  if (dir == nullptr) return;
  char date[7];
  today(date);
  char temp[DATAFILEMNG_PATH_SIZE];
  set_path(temp, d.cBasePath, kCopyTempName);
  while (const dirent* e = readdir(dir)) {
    const size_t len = std::strlen(e->d_name);
    if (len > 128 || U_DATAFILEMNG_bVerifyMwu(e->d_name, static_cast<S16>(len)) == FALSE) continue;
    char source[DATAFILEMNG_PATH_SIZE];
    if (datafilemng::join(source, sizeof source, kInternalFolderSlash, e->d_name) == FALSE) continue;
    // Logs of today are numbered anew from the running sequence, since the card may hold logs of
    // the same day; older ones try to keep their names.
    const BOOLEAN ofToday = std::strncmp(e->d_name, date, 6) == 0 ? TRUE : FALSE;
    char target[DATAFILEMNG_PATH_SIZE];
    if (ofToday != FALSE) {
      // This name serves the length check and the message; place_dated below settles the final
      // one.
      if (!dated_name(target, d.cBasePath, date, s_s32NextSequence)) continue;
    } else {
      set_path(target, d.cBasePath, e->d_name);
    }
    DFM_LOG("copy %s to %s\n", source, target);
    if (U_DATAFILEMNG_bFileCopy(source, temp) == FALSE) {
      unlink(datafilemng::host(temp).c_str());
      continue;
    }
    BOOLEAN placed = FALSE;
    if (ofToday != FALSE) {
      const S32 seq = place_dated(temp, d.cBasePath, date, s_s32NextSequence);
      if (seq >= 0) {
        s_s32NextSequence = seq + 1;
        placed = TRUE;
      }
    } else {
      // Copies of older logs do not replace a card file of the same name. A dated name that is
      // taken leads to a new sequence, while a name of another form leaves the log in the internal
      // folder.
      const int result = rename_no_replace(datafilemng::host(temp), datafilemng::host(target));
      if (result == 0) {
        placed = TRUE;
      } else if (result == EEXIST && is_dated_name(e->d_name) != FALSE) {
        // A card log of an earlier day bears the name: the next free
        // sequence of that date on the card.
        const S32 first = scan_next_sequence(d.cBasePath, e->d_name);
        placed = place_dated(temp, d.cBasePath, e->d_name, first) >= 0 ? TRUE : FALSE;
      } else {
        unlink(datafilemng::host(temp).c_str());
      }
    }
    if (placed != FALSE) {
      // The source goes only after the copy has its final name on the card.
      std::remove(datafilemng::host(source).c_str());
    } else {
      DFM_LOG("%s stays in the internal folder\n", source);
    }
  }
  closedir(dir);
  DFM_LOG("s_s32NextSequence = %d\n", static_cast<int>(s_s32NextSequence));
}

// Deletes finished logs from the internal folder, whatever folder is active at the time; the
// active log is passed over by the name check.
void U_DATAFILEMNG_vRemoveAllInternalFiles() {
  if (datafilemng::simulation() != FALSE) return;
  DIR* dir = opendir(datafilemng::host(kInternalFolder).c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    const size_t len = std::strlen(e->d_name);
    if (len > 128 || U_DATAFILEMNG_bVerifyMwu(e->d_name, static_cast<S16>(len)) == FALSE) continue;
    char path[DATAFILEMNG_PATH_SIZE];
    if (datafilemng::join(path, sizeof path, kInternalFolderSlash, e->d_name) == FALSE) continue;
    DFM_LOG("deleting %s\n", path);
    std::remove(datafilemng::host(path).c_str());
  }
  closedir(dir);
}

S32 U_DATAFILEMNG_s32GetSavedDataInSec() {
  DFM_LOG("add data size %d, active log index %d\n", static_cast<int>(DataFileMng.s32AddDataSize),
          static_cast<int>(DataFileMng.s32ActiveLogIndex));
  // With 59 active points and an add size of 200 the result is 59 + 1 + 200 / 20 = 70; the
  // division drops any remainder.
  return DataFileMng.s32ActiveLogIndex + 1 + DataFileMng.s32AddDataSize / 20;
}

// Points pfActiveLogBT at the array to be shown: 0 and 1 both choose hardness, 2 weed. Another
// value changes neither the pointer nor the selector, so the two stay in step.
void U_DATAFILEMNG_vSetBTDataType(U32 u32DBValue) {
  if (u32DBValue == 0 || u32DBValue == 1) {
    DataFileMng.pfActiveLogBT = DataFileMng.fActiveLogHardness;
  } else if (u32DBValue == 2) {
    DataFileMng.pfActiveLogBT = DataFileMng.fActiveLogWeed;
  } else {
    return;
  }
  DataFileMng.s32BTDataSelector = static_cast<S32>(u32DBValue);
}

void U_DATAFILEMNG_vSetBTGain(S32 s32DBValue) {
  // Turns a logarithmic setting into a linear factor: 0 gives 1, 10 gives 10 and −10 gives 0.1. A
  // log takes the factor into its sub-header when it is started.
  DataFileMng.fBTGain = static_cast<float>(std::pow(10.0, static_cast<double>(s32DBValue) * 0.1));
  DFM_LOG("mapweaver live bt linear gain: %f\n", static_cast<double>(DataFileMng.fBTGain));
}

void U_DATAFILEMNG_vSetUseShoreline(S32 s32Value) { DataFileMng.s32UseShoreLine = s32Value; }
void U_DATAFILEMNG_vSetUseEdgeMarkCard(S32 s32Value) { DataFileMng.s32UseEdgeMark = s32Value; }
void U_DATAFILEMNG_vSetUseMwPcData(S32 s32Value) { DataFileMng.s32UseMwPc = s32Value; }
void U_DATAFILEMNG_vSetUseFleetPoolData(S32 s32Value) { DataFileMng.s32UseFleetPool = s32Value; }

// Just the index is reset: the arrays keep their old values until new samples overwrite them, and
// an open log file is not touched.
void U_DATAFILEMNG_vClearActiveData() { DataFileMng.s32ActiveLogIndex = 0; }
// The loaded points are forgotten by setting their counts to 0; no array is wiped.
void U_DATAFILEMNG_vClearAddData() {
  DataFileMng.s32AddIndex = 0;
  DataFileMng.s32AddDataSize = 0;
  DataFileMng.s32AddDataPointsFromFileBeforeSD = 0;
  DataFileMng.s32AddDataPointsFromSocial = 0;
}
void U_DATAFILEMNG_vClearAllData() {
  U_DATAFILEMNG_vClearActiveData();
  U_DATAFILEMNG_vClearAddData();
}

// An open log is filed by the transfer, which also closes it. Without an open log nothing is
// transferred here, and a log left on storage waits until its folder is chosen again.
void U_DATAFILEMNG_vExit() {
  if (DataFileMng.fpActiveLogFile != nullptr) U_DATAFILEMNG_bCheckTransferLog();
  datafilemng::close_load_file();
}

void U_DATAFILEMNG_vInit() {
  DataFileMng_Struct& d = DataFileMng;
  // Comes before the sequence search below, so that a leftover log filed here is already counted
  // when the next number is chosen.
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  U_DATAFILEMNG_vFindNextSequence(kInternalFolder);
  d.bLoaderCancelFlag.store(FALSE);
  d.dLatLastAddLoad = 0.0;
  d.fBTGain = 1.0F;
  // The transfer above closes the log except in simulation, where it returns at once; this covers
  // that case.
  if (d.fpActiveLogFile != nullptr) {
    std::fclose(d.fpActiveLogFile);
    d.fpActiveLogFile = nullptr;
  }
  datafilemng::close_load_file();
  U_DATAFILEMNG_vClearIndexFlags();
  datafilemng::reset_simulation_log();
  d.s32AddIndex = 0;
  d.s32AddDataSize = 0;
  d.s32ActiveLogIndex = 0;
  d.bHasNewData = FALSE;
  d.bActiveLogRestarted = FALSE;
  d.s32UseShoreLine = 1;
  // Pointer and selector are set as U_DATAFILEMNG_vSetBTDataType(1) would set them, and must agree
  // from the start.
  d.pfActiveLogBT = d.fActiveLogHardness;
  d.s32BTDataSelector = 1;
  SocialDataMng.bHasInventory = FALSE;
  SocialDataMng.bDisplaySocialFrames = FALSE;
}
