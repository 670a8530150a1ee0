// The replacement of the embedded basemap from the update partition.
//
// The new basemap is copied into a staging folder beside the embedded one;
// only when every file counted in the update folder is there do the old chart
// files go and the staged ones take their names, the segments first and the
// basemap file last, so that the basemap shows under its ".duz" name only
// with every segment in place. A copy that stops early leaves the old
// basemap as it was and makes the update return non-zero.
//
// The card task runs the update in a child process (fork) that shares no
// memory with the unit: the progress and the "update under way" flag live in
// an anonymous shared mapping made when the program loads, before any fork.
// In such a child the update takes no lock, writes no database item (the
// child's copy of the database is nobody's) and writes its console lines
// straight to standard output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "chart/u_chart_generic_tovrine.h"
#include "chart/u_chart_generic_tovrine_inner.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"

using namespace tovrine_source;

namespace {

constexpr char kEmbeddedFolder[] = "/usr/torvex/Tovrine/";
// Beside the embedded folder, on the same file system, so that a staged file
// takes its place by a rename.
constexpr char kStagingFolder[] = "/usr/torvex/TovrineStaging/";
constexpr int kLastSegment = 99;

struct TOVRINE_UPDATE_SHARED {
  std::atomic<S32> s32CurrentUpdatePercentage;
  std::atomic<BOOLEAN> bUpdatingData;
};
static_assert(std::atomic<S32>::is_always_lock_free && std::atomic<BOOLEAN>::is_always_lock_free,
              "the shared mapping holds lock-free values only");

TOVRINE_UPDATE_SHARED* make_shared_state() {
  void* page =
      ::mmap(nullptr, sizeof(TOVRINE_UPDATE_SHARED), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    // Without the mapping a child's progress stays in the child; the update
    // itself still works.
    std::printf("basemap update: no shared mapping (%s)\n", std::strerror(errno));
    static TOVRINE_UPDATE_SHARED local{};
    return &local;
  }
  return new (page) TOVRINE_UPDATE_SHARED{};
}

// Made at load time, before the card task can fork.
TOVRINE_UPDATE_SHARED* const s_pShared = make_shared_state();
// The process that owns the unit's locks and database.
const pid_t s_ownerPid = ::getpid();
std::atomic<void (*)(S32)> s_progressObserver{nullptr};

}  // namespace

namespace tovrine_source {

void say(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0) return;
  size_t left = std::min(static_cast<size_t>(n), sizeof line - 1);
  const char* at = line;
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    at += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace tovrine_source

namespace {

void set_progress(S32 percent) {
  if (s_pShared->s32CurrentUpdatePercentage.exchange(percent) == percent) return;
  if (void (*observer)(S32) = s_progressObserver.load()) observer(percent);
}

bool exists(const char* unitPath) {
  struct stat st {};
  return ::stat(path_map::map(unitPath).c_str(), &st) == 0;
}

// A unit path "<folder><name><ending>" in a 100-byte field; false when it
// does not fit.
bool file_path(char (&out)[kPathBytes], const char* folder, const char* name, const char* ending) {
  const int n = std::snprintf(out, sizeof out, "%s%s%s", folder, name, ending);
  return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

void segment_ending(char (&ending)[16], int segment) { std::snprintf(ending, sizeof ending, ".k%02d", segment); }

// One file copied by the kernel; true when every byte arrived.
bool copy_file(const char* sourceUnit, const char* destinationUnit) {
  const std::string sourceHost = path_map::map(sourceUnit);
  const int in = ::open(sourceHost.c_str(), O_RDONLY | O_CLOEXEC);
  say("in file %s, %d\n", sourceUnit, in);
  if (in < 0) return false;
  const std::string destinationHost = path_map::map(destinationUnit);
  const int out = ::open(destinationHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  say("out file %s, %d\n", destinationUnit, out);
  if (out < 0) {
    ::close(in);
    return false;
  }
  struct stat st {};
  bool complete = ::fstat(in, &st) == 0;
  off_t left = complete ? st.st_size : 0;
  while (complete && left > 0) {
    const ssize_t moved = ::sendfile(out, in, nullptr, static_cast<size_t>(left));
    if (moved < 0 && errno == EINTR) continue;
    // An error, or a source that ended before its size: the copy is short.
    if (moved <= 0) {
      complete = false;
      break;
    }
    left -= moved;
  }
  ::close(in);
  if (::close(out) != 0) complete = false;
  return complete;
}

// Removes every file of the staging folder (left by an update that stopped).
void empty_staging() {
  const std::string host = path_map::map(kStagingFolder);
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ::unlink((host + entry->d_name).c_str());
  }
  ::closedir(dir);
}

// Moves the staged basemap into the embedded folder: the segments in turn,
// the basemap file (staged as ".k00") last under its ".duz" name.
bool place_staged(const char* name) {
  char from[kPathBytes];
  char to[kPathBytes];
  char ending[16];
  for (int segment = 1; segment <= kLastSegment; ++segment) {
    segment_ending(ending, segment);
    if (!file_path(from, kStagingFolder, name, ending) || !exists(from)) break;
    if (!file_path(to, kEmbeddedFolder, name, ending)) return false;
    if (::rename(path_map::map(from).c_str(), path_map::map(to).c_str()) != 0) {
      say("rename %s failed, %s\n", from, std::strerror(errno));
      return false;
    }
  }
  if (!file_path(from, kStagingFolder, name, ".k00") || !file_path(to, kEmbeddedFolder, name, ".duz")) return false;
  if (::rename(path_map::map(from).c_str(), path_map::map(to).c_str()) != 0) {
    say("rename %s failed, %s\n", from, std::strerror(errno));
    return false;
  }
  return true;
}

void remove_logged(const char* unitPath) {
  say("delete file %s\n", unitPath);
  ::remove(path_map::map(unitPath).c_str());
}

}  // namespace

namespace tovrine_source {

bool tovrine_updating() { return s_pShared->bUpdatingData.load() != FALSE; }

void tovrine_reset_update_for_tests() {
  s_pShared->s32CurrentUpdatePercentage.store(0);
  s_pShared->bUpdatingData.store(FALSE);
  s_progressObserver.store(nullptr);
}

}  // namespace tovrine_source

U32 U_CHART_GENERIC_u32InitUpdateMapdata() {
  s_pShared->s32CurrentUpdatePercentage.store(0);
  s_bHasBasemapInUpdatePath = FALSE;
  std::memset(s_UpdateBasemapPath, 0, sizeof s_UpdateBasemapPath);
  std::memset(s_UpdateBasemapName, 0, sizeof s_UpdateBasemapName);
  return 0;
}

U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent() {
  return static_cast<U32>(s_pShared->s32CurrentUpdatePercentage.load());
}

void U_CHART_GENERIC_vSetUpdateProgressObserver(void (*pObserver)(S32 s32Percent)) {
  s_progressObserver.store(pObserver);
}

S32 U_CHART_GENERIC_DeleteAllChartFile() {
  // 1. The engine's files in the embedded folder.
  const std::string host = path_map::map(kEmbeddedFolder);
  if (DIR* dir = ::opendir(host.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      char path[kPathBytes];
      // A name whose path does not fit its field is passed over.
      if (!file_path(path, kEmbeddedFolder, entry->d_name, "")) continue;
      if (std::strstr(path, ".duz") == nullptr && std::strstr(path, ".k0") == nullptr) continue;
      remove_logged(path);
    }
    ::closedir(dir);
  }
  // 2.-3. The basemaps of the former layout, directly in "/usr/torvex/".
  for (const char* old : {"qvbmwd", "qvbmus"}) {
    char path[kPathBytes];
    if (file_path(path, "/usr/torvex/", old, ".duz")) remove_logged(path);
  }
  for (const char* old : {"qvbmwd", "qvbmus"}) {
    for (int segment = 1; segment <= kLastSegment; ++segment) {
      char ending[16];
      segment_ending(ending, segment);
      char path[kPathBytes];
      if (!file_path(path, "/usr/torvex/", old, ending)) break;
      say("delete file %s\n", path);
      if (::remove(path_map::map(path).c_str()) != 0) break;
    }
  }
  ::sync();
  return 0;
}

S32 U_CHART_GENERIC_CopyAllChartFile(char* inDirectoryPath) {
  if (inDirectoryPath == nullptr || std::strcmp(inDirectoryPath, kUpdateFolder) != 0 ||
      s_bHasBasemapInUpdatePath.load() == FALSE) {
    return 1;
  }
  // 1. The files to copy: the basemap and every segment there is.
  const char* name = s_UpdateBasemapName;
  say("cChartFileName %s\n", name);
  char source[kPathBytes];
  char ending[16];
  int total = file_path(source, inDirectoryPath, name, ".duz") && exists(source) ? 1 : 0;
  for (int segment = 1; segment <= kLastSegment; ++segment) {
    segment_ending(ending, segment);
    if (file_path(source, inDirectoryPath, name, ending) && exists(source)) ++total;
  }
  // 2.
  set_progress(0);
  ::mkdir(path_map::map(kEmbeddedFolder).c_str(), 0755);
  ::mkdir(path_map::map(kStagingFolder).c_str(), 0755);
  empty_staging();
  if (total == 0) return 1;
  // 3. The basemap file, staged under the ending ".k00".
  const double step = 100.0 / total;
  char destination[kPathBytes];
  if (!file_path(source, inDirectoryPath, name, ".duz") || !file_path(destination, kStagingFolder, name, ".k00") ||
      !copy_file(source, destination)) {
    empty_staging();
    return 1;
  }
  int copied = 1;
  set_progress(static_cast<S32>(step));
  // 4. The segments, up to the first that cannot be copied.
  for (int segment = 1; segment <= kLastSegment; ++segment) {
    segment_ending(ending, segment);
    if (!file_path(source, inDirectoryPath, name, ending) || !file_path(destination, kStagingFolder, name, ending) ||
        !copy_file(source, destination)) {
      break;
    }
    ++copied;
    set_progress(static_cast<S32>(step * (segment + 1)));
  }
  if (copied != total) {
    say("basemap copy stopped after %d of %d files; the embedded basemap is kept\n", copied, total);
    empty_staging();
    return 1;
  }
  return 0;
}

U32 U_CHART_GENERIC_u32UpdateTovrineEmbeddedData(const char* cFromPath) {
  // 1. Renders and object searches of the unit wait for the lock when the
  // update runs in the unit itself, and skip their work while the shared
  // flag is up when it runs in a child.
  const bool owner = ::getpid() == s_ownerPid;
  std::optional<MutexGuard> lock;
  if (owner) lock.emplace(RES_CHART_GENERIC);
  s_pShared->bUpdatingData.store(TRUE);
  // 2.
  char from[kPathBytes] = {};
  const bool fits = cFromPath != nullptr && file_path(from, cFromPath, "", "");
  U32 result = 1;
  if (fits) {
    U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(from);
    // 3. The old files go only when the new ones are all staged.
    char name[kPathBytes];
    std::memcpy(name, s_UpdateBasemapName, sizeof name);
    if (U_CHART_GENERIC_CopyAllChartFile(from) == 0) {
      U_CHART_GENERIC_DeleteAllChartFile();
      result = place_staged(name) ? 0 : 1;
    }
  }
  ::rmdir(path_map::map(kStagingFolder).c_str());
  ::sync();
  set_progress(100);
  // 4. The chart task reloads the charts on the update of "SCSL". A child's
  // database is a copy: its parent writes the item.
  if (owner) {
    U32 value = 0;
    H_DATABASE_bFetchU32(FOURCC("SCSL"), &value, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCSL"), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // 5.
  s_pShared->bUpdatingData.store(FALSE);
  s_bHasBasemapInUpdatePath = FALSE;
  std::memset(s_UpdateBasemapPath, 0, sizeof s_UpdateBasemapPath);
  std::memset(s_UpdateBasemapName, 0, sizeof s_UpdateBasemapName);
  return result;
}
