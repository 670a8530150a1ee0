// Installing a lake package from the card into the unit's lake root and
// loading the installed lake into the engine.
//
// Both run in the caller's thread; the menu polls the loading fields (atomics)
// meanwhile. Unit paths are built in CFS_PATH_BYTES buffers and mapped onto the
// host; a name or path that does not fit is refused with a log line.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fishspot/CFishSearch.h"
#include "fishspot/CReadGridFile.h"
#include "fishspot/cfs_fish_info.h"
#include "fishspot/cfs_utm.h"
#include "runtime/h_tick.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace {

// The inflate's chunks (no allocation while a package is inflated).
unsigned char in[CFS_INFLATE_CHUNK];
// Both chunks are shared by all calls of s32DecodeLakeFile, so two packages must not be inflated
// at the same time.
unsigned char out[CFS_INFLATE_CHUNK];

// The library version the stream layout is checked against.
constexpr const char* kZlibVersion = "1.1.4";
// The line numbers the removal lines carry.
constexpr int kDeleteFileLine = 2427;
constexpr int kDeleteFolderLine = 2435;

using PathBuffer = char[CFS_PATH_BYTES];

// The loader uses these values as differences from m_LoadingTimeStartinMs, not as a time of day.
int now_ms() { return static_cast<int>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds()); }

// A unit path from `format` into `buffer`; FALSE, with a log line, when it
// does not fit.
__attribute__((format(printf, 2, 3))) bool build_path(PathBuffer& buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, CFS_PATH_BYTES, format, args);
  va_end(args);
  // vsnprintf returns the length the whole path would need, so a value equal to the buffer size
  // already means that the last character was cut. The buffer is emptied so that a cut path cannot
  // name some other file.
  if (n < 0 || static_cast<std::size_t>(n) >= CFS_PATH_BYTES) {
    buffer[0] = '\0';
    log_me("fishspot: a lake path is longer than %d bytes, refused\n", static_cast<int>(CFS_PATH_BYTES - 1));
    return false;
  }
  return true;
}

// `text` into a name buffer; FALSE, with a log line, when it does not fit.
bool copy_name(char (&name)[CFS_LAKE_NAME_BYTES], const char* text) {
  // A null text counts as an empty name and is accepted. On refusal the target keeps what it held,
  // so the callers reset the lake fields themselves.
  const std::size_t len = text == nullptr ? 0 : std::strlen(text);
  if (len >= CFS_LAKE_NAME_BYTES) {
    log_me("fishspot: a lake name is longer than %d bytes, refused\n", static_cast<int>(CFS_LAKE_NAME_BYTES - 1));
    return false;
  }
  // The whole array is zeroed, not just ended, because bLoadLake copies the full buffer into the
  // lake summary and no bytes of a longer earlier name may go with it.
  std::memset(name, 0, sizeof name);
  if (len != 0) std::memcpy(name, text, len);
  return true;
}

std::FILE* open_unit(const char* unit_path, const char* mode) {
  return std::fopen(path_map::map(unit_path).c_str(), mode);
}

bool is_dot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// A grid the loader can place cells on: the package's or lake summary's size
// and a positive cell size (the box walks step by it).
bool grid_fits(const CReadGridFile::Lake_Data& grid, S32 s32Width, S32 s32Height) {
  // Rows belong to the height and columns to the width: a lake 200 wide and 100 high needs a grid
  // of 100 rows and 200 columns.
  if (grid.iNumberRows != s32Height || grid.iNumberCols != s32Width) return false;
  if (grid.s32CellSize <= 0) {
    log_me("fishspot: grid cell size %d refused\n", static_cast<int>(grid.s32CellSize));
    return false;
  }
  return true;
}

// The greatest depth of the cell records fed to it in pieces of any size (a
// skip record's bytes are a distance; the record after it is a cell; a
// trailing part record is not read); 0 for none.
class DepthScan {
 public:
  // Collects bytes in record_ until one record is complete, then decodes it. A record cut by the
  // end of an inflate chunk waits there, and the next call supplies the rest, so chunk sizes need
  // not be a multiple of the record size.
  void feed(const U8* pu8Bytes, std::size_t n) {
    while (n > 0) {
      const std::size_t take = std::min(n, sizeof record_ - held_);
      std::memcpy(record_ + held_, pu8Bytes, take);
      held_ += take;
      pu8Bytes += take;
      n -= take;
      if (held_ < sizeof record_) return;
      held_ = 0;
      const CFishSearch::CCfsData cell = CFS_sDecodeCell(record_);
      // A skip delta directly after a skip record is read as a cell. Of two such records in a row,
      // the first is passed over and the second has its depth compared; a third would be a skip
      // again.
      if (cell.delta == CFS_SKIP_DELTA && !afterSkip_) {
        afterSkip_ = true;
        continue;
      }
      afterSkip_ = false;
      if (static_cast<S32>(cell.depth) > deepest_) deepest_ = static_cast<S32>(cell.depth);
    }
  }
  S32 deepest() const { return deepest_; }

 private:
  U8 record_[CFS_CELL_RECORD_BYTES];
  // Bytes waiting in record_, less than a full record between calls. The state belongs to one
  // stream, so each package needs a new DepthScan.
  std::size_t held_ = 0;
  bool afterSkip_ = false;
  S32 deepest_ = 0;
};

// The grid's cell size, projection and zone, and the lake's corners in UTM
// and degrees: lower-left at the grid's centre, upper-right a cell size times
// the width and height from it.
void take_grid(CFishSearch& e, const CReadGridFile::Lake_Data& grid, S32 s32Width, S32 s32Height) {
  e.m_s32CellSize = grid.s32CellSize;
  e.m_bUtmProjection = grid.bUtmProjection;
  e.m_s32UtmZone = grid.s32UtmZone;
  e.m_dUtmLeftBottomX = grid.dUtmXCenter;
  e.m_dUtmLeftBottomY = grid.dUtmYCenter;
  // The cast makes the product a double before it is formed, so a large lake cannot overflow an
  // int. With a cell size of 5, a width of 200 and a left edge of 500000, the right edge is
  // 501000.
  e.m_dUtmRightTopX = grid.dUtmXCenter + static_cast<double>(grid.s32CellSize) * s32Width;
  e.m_dUtmRightTopY = grid.dUtmYCenter + static_cast<double>(grid.s32CellSize) * s32Height;
  // Uses the zone and corners set above, so it has to stay behind them.
  ConvertUTMtoLatLonDouble(e.m_dUtmLeftBottomX, e.m_dUtmLeftBottomY, &e.m_dLeftBottomLat, &e.m_dLeftBottomLong,
                           e.m_s32UtmZone);
  ConvertUTMtoLatLonDouble(e.m_dUtmRightTopX, e.m_dUtmRightTopY, &e.m_dRightTopLat, &e.m_dRightTopLong,
                           e.m_s32UtmZone);
}

void remove_entry(const std::string& host, const char* unit) {
  log_me("[%d]%s: deleting %s\n", kDeleteFileLine, "vDeleteOldLakeDirectory", unit);
  std::remove(host.c_str());
}

}  // namespace

// ---- Lake fields ----

void CFishSearch::vInitLakeData() {
  // The loaded flag falls first, so that a status poll during the rest does not report a loaded
  // lake whose fields are already being zeroed.
  m_bLakeLoaded.store(false);
  m_bLakeSearchFinished.store(false);
  m_bUtmProjection = false;
  m_dUtmLeftBottomX = m_dUtmLeftBottomY = m_dUtmRightTopX = m_dUtmRightTopY = 0;
  m_dLeftBottomLat = m_dLeftBottomLong = m_dRightTopLat = m_dRightTopLong = 0;
  m_SearchTimeinMs.store(0);
  m_LoadingPercentage.store(0);
  m_LoadingTimeinMs.store(0);
  m_SearchPercentage.store(0);
  m_u32Width = 0;
  m_u32Height = 0;
  m_s32MaxDepth = 0;
  m_u32TotalPoints.store(0);
  m_s32MatchCount.store(0);
  m_s32CellSize = 0;
  m_s32UtmZone = 0;
  m_bPreviewBitmapLoaded = false;
  std::memset(m_pcCurrentLakePathName, 0, sizeof m_pcCurrentLakePathName);
  std::memset(m_pcCurrentLakeName, 0, sizeof m_pcCurrentLakeName);
  // This buffer also carries copied files and the species file, so bytes left from an earlier load
  // are removed here.
  std::memset(CfsResult, 0, sizeof CfsResult);
}

// Tells only that the path exists; a folder of that name counts too.
bool CFishSearch::bIfFileExist(char* pFilePath) {
  if (pFilePath == nullptr) return false;
  struct stat st {};
  return ::stat(path_map::map(pFilePath).c_str(), &st) == 0;
}

// ---- Installing ----

int CFishSearch::s32DecodeLakeFile(std::FILE* source, std::FILE* dest, S32* ps32MaxDepth) {
  // Inflates the stream from the current position of source into dest and finds the deepest cell
  // on the way, which saves reading the file again. The caller has to place source behind the
  // header, store the compressed size in m_u32TotalPoints and close both files.
  DepthScan depth;
  z_stream strm{};
  int ret = inflateInit_(&strm, kZlibVersion, static_cast<int>(sizeof(z_stream)));
  // Nothing has been allocated when the start fails, so inflateEnd is not needed here; every later
  // way out calls it.
  if (ret != Z_OK) return ret;
  U64 u64Read = 0;
  do {
    m_LoadingTimeinMs.store(now_ms() - m_LoadingTimeStartinMs);
    strm.avail_in = static_cast<uInt>(std::fread(in, 1, sizeof in, source));
    if (std::ferror(source)) {
      inflateEnd(&strm);
      return Z_ERRNO;
    }
    // The file ended before the stream did. ret is then not Z_STREAM_END, so a package that was
    // cut short comes back as Z_DATA_ERROR.
    if (strm.avail_in == 0) break;
    u64Read += strm.avail_in;
    // During the inflate m_u32TotalPoints holds the compressed size, not a number of points: with
    // 20000 stored, 5000 bytes read are passed on as 5000 of 20000.
    m_LoadingPercentage.store(CFS_s32Percentage(u64Read, m_u32TotalPoints.load()));
    strm.next_in = in;
    do {
      strm.avail_out = sizeof out;
      strm.next_out = out;
      ret = inflate(&strm, Z_NO_FLUSH);
      // No preset dictionary is available, so a stream that asks for one is treated as damaged.
      if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
      if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) {
        inflateEnd(&strm);
        return ret;
      }
      const std::size_t have = sizeof out - strm.avail_out;
      if (std::fwrite(out, 1, have, dest) != have || std::ferror(dest)) {
        log_me("something wrong during write file");
        inflateEnd(&strm);
        return Z_ERRNO;
      }
      if (ps32MaxDepth != nullptr) depth.feed(out, have);
    } while (strm.avail_out == 0);
  } while (ret != Z_STREAM_END);
  log_me("ret %d\n", ret);
  inflateEnd(&strm);
  if (ps32MaxDepth != nullptr) *ps32MaxDepth = depth.deepest();
  return ret == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

// Copies one file of the current lake folder by way of CfsResult, so it must not run while that
// buffer holds something still needed. Failures are not reported; a required file that is missing
// afterwards is found by vLoadLakeFromInternal, which then refuses the lake.
void CFishSearch::vCopyFile(const char* pSourcePath, const char* pTargetPath, const char* pFileName) {
  PathBuffer source;
  PathBuffer target;
  if (!build_path(source, CFS_LAKE_FILE_FORMAT, pSourcePath, m_pcCurrentLakePathName, pFileName) ||
      !build_path(target, CFS_LAKE_FILE_FORMAT, pTargetPath, m_pcCurrentLakePathName, pFileName)) {
    return;
  }
  log_me("cOriginalFilePath %s, %s, size %d\n", source, target, 0);
  std::FILE* in_file = open_unit(source, "rb");
  if (in_file == nullptr) return;
  std::fseek(in_file, 0, SEEK_END);
  const long size = std::ftell(in_file);
  std::rewind(in_file);
  // Checked before the read, as the file has to fit into the buffer in one piece; a negative size
  // means ftell failed.
  if (size < 0 || size > CFS_COPY_MAX_BYTES) {
    std::fclose(in_file);
    return;
  }
  const std::size_t n = std::fread(CfsResult, 1, static_cast<std::size_t>(size), in_file);
  std::fclose(in_file);
  // The target is opened after the source has been read, so a missing or oversized source does not
  // create an empty target that would pass for an installed file.
  std::FILE* out_file = open_unit(target, "wb");
  if (out_file == nullptr) return;
  std::fwrite(CfsResult, 1, n, out_file);
  std::fclose(out_file);
}

// Empties each folder directly below the lake root and then removes it. It goes one level deep:
// rmdir removes only an empty folder, so one that holds a further folder with content stays.
void CFishSearch::vDeleteOldLakeDirectory() {
  const std::string root = path_map::map(pcLakePathOnUnit);
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_dot(entry->d_name)) continue;
    PathBuffer folder;
    // A path that does not fit is passed over instead of being shortened, since a shortened path
    // could delete something else.
    if (!build_path(folder, "%s/%s", pcLakePathOnUnit, entry->d_name)) continue;
    const std::string hostFolder = path_map::map(folder);
    DIR* sub = ::opendir(hostFolder.c_str());
    if (sub == nullptr) continue;  // no folder
    while (const dirent* file = ::readdir(sub)) {
      if (is_dot(file->d_name)) continue;
      PathBuffer path;
      if (!build_path(path, "%s/%s", folder, file->d_name)) continue;
      remove_entry(path_map::map(path), path);
    }
    ::closedir(sub);
    log_me("[%d]%s: deleting %s\n", kDeleteFolderLine, "vDeleteOldLakeDirectory", folder);
    ::rmdir(hostFolder.c_str());
  }
  ::closedir(dir);
}

void CFishSearch::vCreateLakeDirectory() {
  const std::string root = path_map::map(pcLakePathOnUnit);
  struct stat st {};
  // mkdir makes one level at a time, so the root has to exist before the lake's own folder can be
  // made in it.
  if (::stat(root.c_str(), &st) != 0) ::mkdir(root.c_str(), 0777);
  PathBuffer folder;
  if (!build_path(folder, "%s/%s", pcLakePathOnUnit, m_pcCurrentLakePathName)) return;
  const std::string host = path_map::map(folder);
  if (::stat(host.c_str(), &st) != 0) ::mkdir(host.c_str(), 0777);
}

void CFishSearch::vWriteLakeInfo() {
  PathBuffer path;
  if (!build_path(path, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, m_pcCurrentLakePathName, pcLakeInfoFileName)) return;
  std::FILE* f = open_unit(path, "wb");
  if (f == nullptr) return;
  U8 bytes[CFS_LAKE_INFO_BYTES];
  // Writes an encoded byte array of fixed length and not the struct itself, so the padding of the
  // struct does not reach the file.
  CFS_vWriteLakeInfo(m_singleLakeInfo, bytes);
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
}

bool CFishSearch::bReadLakeInfo() {
  // Cleared first, so the values of an earlier lake do not remain when the path is refused.
  std::memset(&m_singleLakeInfo, 0, sizeof m_singleLakeInfo);
  PathBuffer path;
  if (!build_path(path, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, m_pcCurrentLakePathName, pcLakeInfoFileName))
    return false;
  return CFS_bReadLakeInfoFile(path_map::map(path), &m_singleLakeInfo) == TRUE;
}

// Installs a package and then loads it from the unit. Names, paths, package header and grid are
// checked before something is deleted, so a package refused there leaves the installed files in
// place, although the engine's fields are already reset. Once the old folder is gone, a failure
// leaves no lake to load.
bool CFishSearch::bLoadLake(char* path, char* lake, char* pLakeName) {
  m_LoadingTimeStartinMs = now_ms();
  // Raised for every attempt, including those refused further down.
  m_s32CfsSearchSeqNo.fetch_add(1);
  vInitLakeData();
  log_me("bLoadLake %s, %s, %s\n", path == nullptr ? "" : path, lake == nullptr ? "" : lake,
         pLakeName == nullptr ? "" : pLakeName);
  if (path == nullptr || lake == nullptr) return false;
  if (!copy_name(m_pcCurrentLakePathName, lake) || !copy_name(m_pcCurrentLakeName, pLakeName)) {
    // The first name may already be stored when the second is refused; the reset removes it again.
    vInitLakeData();
    return false;
  }

  PathBuffer packagePath;
  PathBuffer gridPath;
  PathBuffer cellPath;
  // All paths are built before a file is opened, so this return has nothing to close. The cell
  // file carries the same name as its folder.
  if (!build_path(packagePath, CFS_PACKAGE_FILE_FORMAT, path, lake) ||
      !build_path(gridPath, CFS_LAKE_FILE_FORMAT, path, lake, pcLakeGridFileName) ||
      !build_path(cellPath, CFS_CELL_FILE_FORMAT, pcLakePathOnUnit, lake, lake)) {
    vInitLakeData();
    return false;
  }
  std::FILE* package = open_unit(packagePath, "rb");
  if (package == nullptr) return false;
  U8 headerBytes[CFS_OUTPUT_HEADER_BYTES];
  COutputHeader header{};
  if (!CFS_bReadOutputHeader(headerBytes, std::fread(headerBytes, 1, sizeof headerBytes, package), &header)) {
    std::fclose(package);
    return false;
  }

  CReadGridFile reader;
  CReadGridFile::Lake_Data grid{};
  // The grid lies beside the package on the card and is a separate file, so its size is compared
  // with the header to make sure that both describe the same lake.
  if (!reader.bGetLakeDataFromGrid(gridPath, grid) || !grid_fits(grid, header.width, header.height)) {
    std::fclose(package);
    return false;
  }
  // These values hold until vLoadLakeFromInternal resets them and takes them again from the
  // installed grid.
  take_grid(*this, grid, header.width, header.height);

  // The old lake goes first, because vLoadLakeFromInternal takes the first folder it meets and
  // therefore relies on there being one. In the other order the new folder would be deleted too.
  vDeleteOldLakeDirectory();
  vCreateLakeDirectory();

  std::FILE* cells = open_unit(cellPath, "wb");
  if (cells == nullptr) {
    std::fclose(package);
    return false;
  }
  std::fseek(package, static_cast<long>(CFS_OUTPUT_HEADER_BYTES), SEEK_SET);
  // Lends the field to s32DecodeLakeFile as the total for the percentage; the real number of
  // records replaces it after the inflate.
  m_u32TotalPoints.store(header.compress_filesize);
  S32 deepest = 0;
  const int decoded = s32DecodeLakeFile(package, cells, &deepest);
  std::fflush(cells);
  const long cellBytes = std::ftell(cells);
  // The division drops a trailing part record, in line with DepthScan, which does not read one
  // either. A failed ftell counts as no records.
  m_u32TotalPoints.store(cellBytes < 0 ? 0 : static_cast<U32>(static_cast<U64>(cellBytes) / CFS_CELL_RECORD_BYTES));
  std::fclose(cells);
  std::fclose(package);
  // Both files are closed by now, so the half-written cell file can be removed with its folder.
  if (decoded != Z_OK) {
    // A damaged package is not installed: its folder goes with what was inflated.
    log_me("fishspot: package %s damaged (%d), not installed\n", packagePath, decoded);
    vDeleteOldLakeDirectory();
    vInitLakeData();
    // Set after the reset, which would otherwise put it back to 0.
    m_LoadingTimeinMs.store(now_ms() - m_LoadingTimeStartinMs);
    return false;
  }

  // The depth was taken from the records as they were written.
  m_s32MaxDepth = deepest;
  log_me("max depth of this lake: %d\n", static_cast<int>(m_s32MaxDepth));

  // The copies come after the inflate, so a damaged package costs no copying. They pass through
  // CfsResult one after another.
  vCopyFile(path, pcLakePathOnUnit, pcLakeGridFileName);
  vCopyFile(path, pcLakePathOnUnit, pcLakeXmlFileName);
  vCopyFile(path, pcLakePathOnUnit, pcLakeBmpFileName);
  vCopyFile(path, pcLakePathOnUnit, pcLakePngFileName);

  std::memset(&m_singleLakeInfo, 0, sizeof m_singleLakeInfo);
  m_singleLakeInfo.s32Width = header.width;
  m_singleLakeInfo.s32Height = header.height;
  // Stored so that a later load can compare it with the size of the cell file.
  m_singleLakeInfo.s32TotalPoints = static_cast<S32>(m_u32TotalPoints.load());
  std::memcpy(m_singleLakeInfo.cLakeName, m_pcCurrentLakeName, sizeof m_singleLakeInfo.cLakeName);
  m_singleLakeInfo.s32MaxDepth = m_s32MaxDepth;
  vWriteLakeInfo();

  // Loads from the unit's own files, the same way as a lake installed earlier, so TRUE means that
  // the installed copy passed its checks. The call resets all lake fields; the summary must
  // therefore be on disk before it, as the name, size and depth come back from there.
  vLoadLakeFromInternal();

  // Replaces the fixed time that vLoadLakeFromInternal has set by the measured time of the whole
  // installation.
  m_LoadingTimeinMs.store(now_ms() - m_LoadingTimeStartinMs);
  log_me("decompress finished, used time %d\n", m_LoadingTimeinMs.load());
  return m_bLakeLoaded.load();
}

// ---- Loading the installed lake ----

void CFishSearch::vLoadLakeFromInternal() {
  static const char kStars[] = "***************************************************";
  // 51 stars and the terminating zero.
  static_assert(sizeof kStars == 52);
  log_me("%s\n", kStars);
  log_me("%s\n", kStars);
  log_me("start loading lake from internal\n");
  log_me("%s\n", kStars);
  log_me("%s\n", kStars);
  vInitLakeData();

  DIR* root = ::opendir(path_map::map(pcLakePathOnUnit).c_str());
  if (root == nullptr) return;
  bool found = false;
  bool fits = true;
  while (const dirent* entry = ::readdir(root)) {
    if (is_dot(entry->d_name)) continue;
    // Takes the first entry that readdir delivers, in no particular order. The folder name is also
    // the name of the cell file inside it.
    fits = copy_name(m_pcCurrentLakePathName, entry->d_name);
    found = true;
    break;
  }
  ::closedir(root);
  if (!found || !fits) {
    vInitLakeData();
    return;
  }

  // Points into the engine's own field, so vInitLakeData empties this name as well; it must not be
  // used after a reset.
  const char* folder = m_pcCurrentLakePathName;
  PathBuffer gridPath, cellPath, xmlPath, bmpPath, pngPath, infoPath;
  if (!build_path(gridPath, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, folder, pcLakeGridFileName) ||
      !build_path(cellPath, CFS_CELL_FILE_FORMAT, pcLakePathOnUnit, folder, folder) ||
      !build_path(xmlPath, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, folder, pcLakeXmlFileName) ||
      !build_path(bmpPath, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, folder, pcLakeBmpFileName) ||
      !build_path(pngPath, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, folder, pcLakePngFileName) ||
      !build_path(infoPath, CFS_LAKE_FILE_FORMAT, pcLakePathOnUnit, folder, pcLakeInfoFileName)) {
    vInitLakeData();
    return;
  }
  char* const paths[] = {gridPath, cellPath, xmlPath, bmpPath, pngPath, infoPath};
  bool all = true;
  // All six files are required, the preview pictures included. After the first missing one the
  // others are no longer looked up, but the log below lists all six paths.
  for (char* p : paths) all = all && bIfFileExist(p);
  if (!all) {
    log_me("some file is missing");
    for (char* p : paths) log_me("files %s\n", p);
    return;
  }

  // The summary is needed first: the grid and the cell file are checked against its numbers.
  if (!bReadLakeInfo()) {
    vInitLakeData();
    return;
  }

  CReadGridFile reader;
  CReadGridFile::Lake_Data grid{};
  const bool gridRead = reader.bGetLakeDataFromGrid(gridPath, grid);
  // A preview that cannot be loaded only leaves its flag false; the lake itself still loads.
  m_bPreviewBitmapLoaded = bLoadBmpFile(bmpPath);
  log_me("width height %d, %d, %d, %d \n", static_cast<int>(grid.iNumberRows),
         static_cast<int>(m_singleLakeInfo.s32Height), static_cast<int>(grid.iNumberCols),
         static_cast<int>(m_singleLakeInfo.s32Width));
  if (!gridRead || !grid_fits(grid, m_singleLakeInfo.s32Width, m_singleLakeInfo.s32Height)) {
    vInitLakeData();
    return;
  }

  std::FILE* cells = open_unit(cellPath, "rb");
  if (cells == nullptr) return;
  m_s32MaxDepth = m_singleLakeInfo.s32MaxDepth;
  m_u32TotalPoints.store(static_cast<U32>(m_singleLakeInfo.s32TotalPoints));
  std::fseek(cells, 0, SEEK_END);
  const long cellBytes = std::ftell(cells);
  std::fclose(cells);
  // The negative tests stand before the casts, which would turn -1 into a huge number. For 1000
  // points the file needs at least 1000 records; a part record after them is ignored by the
  // division, but a 1001st full record fails the test.
  if (cellBytes < 0 || m_singleLakeInfo.s32TotalPoints < 0 ||
      static_cast<U64>(m_singleLakeInfo.s32TotalPoints) != static_cast<U64>(cellBytes) / CFS_CELL_RECORD_BYTES) {
    log_me("%s file might broken\n", cellPath);
    return;
  }

  // The object lives for this one call and uses CfsResult as its file buffer. A species file that
  // cannot be read leaves an empty table and does not stop the load.
  CFishSpeciesFile(m_sFishSearchInfo, &CfsResult[0][0], sizeof CfsResult).bParseXmlFile(xmlPath);

  std::memcpy(m_pcCurrentLakeName, m_singleLakeInfo.cLakeName, sizeof m_pcCurrentLakeName);
  // The name comes from a file and may fill the whole array, so its end is set here before it is
  // printed or copied.
  m_pcCurrentLakeName[CFS_LAKE_NAME_BYTES - 1] = '\0';
  m_u32Height = static_cast<U32>(m_singleLakeInfo.s32Height);
  m_u32Width = static_cast<U32>(m_singleLakeInfo.s32Width);
  take_grid(*this, grid, m_singleLakeInfo.s32Width, m_singleLakeInfo.s32Height);

  // Set after the size, name, corners and species, so that a task that sees the flag does not find
  // them half filled.
  m_bLakeLoaded.store(true);
  m_LoadingPercentage.store(100);
  // The reset at the start put the time to 0, so a load of the installed lake shows this fixed
  // value; within an installation bLoadLake writes its measured time over it.
  if (m_LoadingTimeinMs.load() == 0) m_LoadingTimeinMs.store(CFS_INTERNAL_LOAD_MS);
  log_me("****************Lake %s was loaded, total points %d, max depth %d!********************\n",
         m_pcCurrentLakeName, static_cast<int>(m_u32TotalPoints.load()), static_cast<int>(m_s32MaxDepth));
  // Has to follow the species file, whose bytes went through CfsResult.
  vClearSearchResult();
}
