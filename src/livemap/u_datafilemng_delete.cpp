// Deleting recorded soundings within a small circle: from the RAM copy and the
// active log, from the own-log part of the load buffer, and from the dated
// logs on disk that overlap the circle.
//
// A dated log is rewritten through a bounded buffer into a temporary file
// beside it, which is renamed over the original only when complete: the
// memory taken never depends on the log's size (a log of 36000 records would
// need more than the largest block of the memory service), and a kill during
// the rewrite leaves the original whole.
#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "livemap/u_datafilemng.h"
#include "livemap/u_datafilemng_internal.h"

namespace {

constexpr double kMetresPerDegree = 111177.4733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerMetreLat = 8.99462786704589e-06;
constexpr double kHalfCircumference = 20011945.203366984;
constexpr double kLargestRadius = 26.0;
// A dated log being rewritten, before it replaces the original.
constexpr const char* kDeleteTempName = "mwdelete.tmp";

// Moves entries [i + 1, n) of an array down by one.
template <class T>
void remove_at(T* a, S32 i, S32 n) {
  std::memmove(a + i, a + i + 1, static_cast<size_t>(n - i - 1) * sizeof(T));
}

// Removes the points of [first, end) inside the circle from parallel arrays
// of *ps32Count entries (positions in the first two), walking backwards so
// that each move concerns only points already examined. Returns the count.
template <class... Rest>
S32 remove_within(S32 first, S32 end, S32* ps32Count, double* pdLat, double* pdLong, Rest*... rest) {
  S32 s32Removed = 0;
  for (S32 i = end - 1; i >= first; --i) {
    if (U_DATAFILEMNG_bIsWithinCursor(pdLat[i], pdLong[i]) == FALSE) continue;
    const S32 n = *ps32Count;
    remove_at(pdLat, i, n);
    remove_at(pdLong, i, n);
    (remove_at(rest, i, n), ...);
    --*ps32Count;
    ++s32Removed;
  }
  return s32Removed;
}

// Writes the RAM copy over the active log's records (header and sub-header
// stay) and cuts the file after the last of them; later points append there.
void rewrite_active_log() {
  DataFileMng_Struct& d = DataFileMng;
  FILE* fp = d.fpActiveLogFile;
  if (std::fseek(fp, static_cast<long>(DATAFILEMNG_V11_DATA_OFFSET), SEEK_SET) != 0) return;
  for (S32 i = 0; i < d.s32ActiveLogIndex; ++i) {
    U8 record[DATAFILEMNG_RECORD_SIZE];
    U_DATAFILEMNG_vPackPoint({d.dActiveLogLat[i], d.dActiveLogLong[i], d.fActiveLogDpt[i], d.u32ActiveLogTimeStampms[i],
                              d.fActiveLogHardness[i], d.fActiveLogWeed[i]},
                             record);
    if (std::fwrite(record, 1, sizeof record, fp) != sizeof record) break;
  }
  std::fflush(fp);
  const long end = static_cast<long>(DATAFILEMNG_V11_DATA_OFFSET + DATAFILEMNG_RECORD_SIZE * static_cast<size_t>(d.s32ActiveLogIndex));
  if (ftruncate(fileno(fp), end) != 0) DFM_LOG("could not cut the active log\n");
  std::fseek(fp, 0, SEEK_END);
}

// The kept records of the open log `in` (positioned at its first record)
// copied to `out` through the bounded block buffer. Returns the number kept,
// or -1 when a read falls short or a write fails.
S64 copy_kept(FILE* in, FILE* out, S32 s32Data, size_t recordSize) {
  DataFileMng_Struct& d = DataFileMng;
  const size_t perBlock = sizeof d.u8MultiSampleBuffer8 / recordSize;
  size_t filled = 0;
  S64 kept = 0;
  const auto flush = [&]() {
    const bool ok = std::fwrite(d.u8MultiSampleBuffer8, recordSize, filled, out) == filled;
    filled = 0;
    return ok;
  };
  for (S32 i = 0; i < s32Data; ++i) {
    if (std::fread(d.u8SampleBuffer8, 1, recordSize, in) != recordSize) return -1;
    // Only the position is needed: it leads every record of both versions.
    const DataFileMng_LogPoint p = U_DATAFILEMNG_sReadPoint(d.u8SampleBuffer8, DATAFILEMNG_VERSION_10, 0);
    if (U_DATAFILEMNG_bIsWithinCursor(p.dLat, p.dLong) != FALSE) continue;
    std::memcpy(d.u8MultiSampleBuffer8 + filled * recordSize, d.u8SampleBuffer8, recordSize);
    ++kept;
    if (++filled == perBlock && !flush()) return -1;
  }
  if (filled > 0 && !flush()) return -1;
  return kept;
}

}  // namespace

void U_DATAFILEMNG_vSetCursor(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& d = DataFileMng;
  d.dLatCursor = dLat;
  d.dLongCursor = dLong;
  d.dRadius = dDiameter / 2.0;
  if (d.dRadius > kLargestRadius) d.dRadius = kLargestRadius;
  d.dSquareRadius = d.dRadius * d.dRadius;
  d.ddLat2m = kMetresPerDegree;
  d.ddLong2m = kMetresPerDegree * std::cos(dLat * kRadiansPerDegree);
}

BOOLEAN U_DATAFILEMNG_bIsWithinCursor(double dLat, double dLong) {
  const DataFileMng_Struct& d = DataFileMng;
  const double dx = (dLong - d.dLongCursor) * d.ddLong2m;
  const double dy = (dLat - d.dLatCursor) * d.ddLat2m;
  return dx * dx + dy * dy < d.dSquareRadius ? TRUE : FALSE;
}

S32 U_DATAFILEMNG_s32DeleteData(double dLat, double dLong, double dDiameter) {
  DFM_LOG("delete active\n");
  const S32 s32Active = U_DATAFILEMNG_s32DeleteDataFromActiveLog(dLat, dLong, dDiameter);
  DFM_LOG("delete add\n");
  return s32Active + U_DATAFILEMNG_s32DeleteDataFromAddData(dLat, dLong, dDiameter);
}

S32 U_DATAFILEMNG_s32DeleteDataFromActiveLog(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& d = DataFileMng;
  if (d.s32ActiveLogIndex <= 0) return 0;
  U_DATAFILEMNG_vSetCursor(dLat, dLong, dDiameter);
  const S32 s32Removed = remove_within(0, d.s32ActiveLogIndex, &d.s32ActiveLogIndex, d.dActiveLogLat,
                                       d.dActiveLogLong, d.fActiveLogDpt, d.fActiveLogHardness, d.fActiveLogWeed,
                                       d.u32ActiveLogTimeStampms);
  if (datafilemng::simulation() == FALSE) {
    if (s32Removed > 0 && d.fpActiveLogFile != nullptr) rewrite_active_log();
    DFM_LOG("delete from active log, nos: %d\n", static_cast<int>(s32Removed));
  }
  return s32Removed;
}

S32 U_DATAFILEMNG_s32DeleteDataFromAddData(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& d = DataFileMng;
  if (d.s32AddIndex <= 0) return 0;
  U_DATAFILEMNG_vSetCursor(dLat, dLong, dDiameter);
  // Only the points of the unit's own logs: shared-tile and shoreline points stay.
  const S32 first = d.s32AddDataPointsFromSocial < 0 ? 0 : d.s32AddDataPointsFromSocial;
  const S32 end = d.s32AddDataPointsFromFileBeforeSD < d.s32AddIndex ? d.s32AddDataPointsFromFileBeforeSD : d.s32AddIndex;
  const S32 s32Removed =
      remove_within(first, end, &d.s32AddIndex, d.dAddLat, d.dAddLong, d.fAddDpt, d.fAddBT);
  d.s32AddDataPointsFromFileBeforeSD -= s32Removed;
  DFM_LOG("deleted in add array: %d\n", static_cast<int>(s32Removed));
  if (datafilemng::simulation() != FALSE) return s32Removed;
  if (s32Removed > 0) {
    const double dLongHalf = d.dRadius * 180.0 / (std::cos(dLat * kRadiansPerDegree) * kHalfCircumference);
    d.dLoadLatMin = dLat - d.dRadius * kDegreesPerMetreLat;
    d.dLoadLatMax = dLat + d.dRadius * kDegreesPerMetreLat;
    d.dLoadLongMin = dLong - dLongHalf;
    d.dLoadLongMax = dLong + dLongHalf;
    DIR* dir = opendir(datafilemng::host(d.cBasePath).c_str());
    if (dir == nullptr) {
      DFM_LOG("error opening data dir\n");
      return 0;
    }
    while (const dirent* e = readdir(dir)) {
      const size_t len = std::strlen(e->d_name);
      if (len > 128 || U_DATAFILEMNG_bVerifyMwu(e->d_name, static_cast<S16>(len)) == FALSE) continue;
      if (datafilemng::log_in_load_box(e->d_name) == FALSE) continue;
      U_DATAFILEMNG_s32DeleteDataFromFile(e->d_name);
    }
    closedir(dir);
  }
  DFM_LOG("delete from active log, nos: %d\n", static_cast<int>(s32Removed));
  return s32Removed;
}

S32 U_DATAFILEMNG_s32DeleteDataFromFile(const char* cPath) {
  DataFileMng_Struct& d = DataFileMng;
  datafilemng::join(d.cLoadLogPath, sizeof d.cLoadLogPath, d.cBasePath, cPath);
  DFM_LOG("checking in file: %s\n", d.cLoadLogPath);
  datafilemng::close_load_file();
  const std::string path = datafilemng::host(d.cLoadLogPath);
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return 0;
  d.fpLoadLogFile = in;
  const auto give_up = []() {
    datafilemng::close_load_file();
    return 0;
  };
  if (std::fread(d.u8HeaderBuffer8, 1, DATAFILEMNG_HEADER_SIZE, in) != DATAFILEMNG_HEADER_SIZE) return give_up();
  DataFileMng_LogHeader h = U_DATAFILEMNG_sUnpackHeader(d.u8HeaderBuffer8);
  if (h.u32vers != DATAFILEMNG_VERSION_10 && h.u32vers != DATAFILEMNG_VERSION_11) return give_up();
  if (datafilemng::depths_blocked(h.u32Ts) != FALSE) return give_up();
  if (U_DATAFILEMNG_bHeaderAcceptable(h) == FALSE) return give_up();
  U8 nSampleFields = 0;
  size_t dataOffset = DATAFILEMNG_V10_DATA_OFFSET;
  if (h.u32vers == DATAFILEMNG_VERSION_11) {
    if (std::fread(d.u8SubHeaderBuffer8_V1, 1, DATAFILEMNG_SUBHEADER_SIZE, in) != DATAFILEMNG_SUBHEADER_SIZE) {
      return give_up();
    }
    nSampleFields = d.u8SubHeaderBuffer8_V1[3];
    dataOffset = DATAFILEMNG_V11_DATA_OFFSET;
  }
  if (datafilemng::overlaps_load_box(h.dBBLatMax, h.dBBLatMin, h.dBBLongMax, h.dBBLongMin) == FALSE) return give_up();
  const size_t recordSize = U_DATAFILEMNG_uRecordSize(h.u32vers, nSampleFields);
  DFM_LOG("points in file: %d\n", static_cast<int>(h.s32Data));
  if (h.s32Data <= 0) return give_up();

  // Is any record inside the circle? A short read ends the scan.
  BOOLEAN bHit = FALSE;
  for (S32 i = 0; i < h.s32Data && bHit == FALSE; ++i) {
    if (std::fread(d.u8SampleBuffer8, 1, recordSize, in) != recordSize) return give_up();
    // Only the position is needed: it leads every record of both versions.
    const DataFileMng_LogPoint p = U_DATAFILEMNG_sReadPoint(d.u8SampleBuffer8, DATAFILEMNG_VERSION_10, 0);
    bHit = U_DATAFILEMNG_bIsWithinCursor(p.dLat, p.dLong);
  }
  if (bHit == FALSE) return give_up();

  DFM_LOG("deleting in file: %s\n", d.cLoadLogPath);
  if (std::fseek(in, static_cast<long>(dataOffset), SEEK_SET) != 0) return give_up();
  char temp[DATAFILEMNG_PATH_SIZE];
  if (datafilemng::join(temp, sizeof temp, d.cBasePath, kDeleteTempName) == FALSE) return give_up();
  const std::string tempPath = datafilemng::host(temp);
  FILE* out = std::fopen(tempPath.c_str(), "wb");
  if (out == nullptr) return give_up();
  // The header goes first as read; its count is set once the kept are known.
  bool ok = std::fwrite(d.u8HeaderBuffer8, 1, DATAFILEMNG_HEADER_SIZE, out) == DATAFILEMNG_HEADER_SIZE;
  if (ok && h.u32vers == DATAFILEMNG_VERSION_11) {
    ok = std::fwrite(d.u8SubHeaderBuffer8_V1, 1, DATAFILEMNG_SUBHEADER_SIZE, out) == DATAFILEMNG_SUBHEADER_SIZE;
  }
  const S64 kept = ok ? copy_kept(in, out, h.s32Data, recordSize) : -1;
  datafilemng::close_load_file();
  const S32 s32Removed = kept < 0 ? 0 : static_cast<S32>(h.s32Data - kept);
  if (kept >= 0) DFM_LOG("deleted points in file: %d\n", static_cast<int>(s32Removed));
  if (kept >= 0 && s32Removed > 0) {
    h.s32Data = static_cast<S32>(kept);
    U_DATAFILEMNG_vPackHeader(h, d.u8HeaderBuffer8);
    ok = std::fseek(out, 0, SEEK_SET) == 0 &&
         std::fwrite(d.u8HeaderBuffer8, 1, DATAFILEMNG_HEADER_SIZE, out) == DATAFILEMNG_HEADER_SIZE &&
         std::fflush(out) == 0 && fsync(fileno(out)) == 0;
  } else {
    ok = false;
  }
  if (std::fclose(out) != 0) ok = false;
  if (!ok || std::rename(tempPath.c_str(), path.c_str()) != 0) {
    unlink(tempPath.c_str());
    return 0;
  }
  return s32Removed;
}
