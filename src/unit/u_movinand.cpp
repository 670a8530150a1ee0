/*
 * Runs a maintenance job described by a card: it parses the card's job file, compares its
 * signature text with the one kept on the flash, and copies, compares or images the data when the
 * two call for it. U_MOVINAND_bUpdateMoviNAND drives everything; up to the point where it takes
 * the unit over it can still return FALSE, and after that it does not return. The methods report
 * through two shared texts under one lock: the progress line, which the view draws, and the result
 * detail, which becomes the final message. A method sets its success detail first and a failure
 * overwrites it, so the text left at the end belongs to the result. The flash state is a separate
 * service with its own lock, read once and then answered from memory.
 */
#include "unit/u_movinand.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "board/h_mmu.h"
#include "board/h_movinand.h"
#include "graphics/g_bmp.h"
#include "graphics/g_fonts.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_clock.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "runtime/u_file.h"
#include "runtime/u_reset.h"
#include "runtime/u_shutdown.h"
#include "runtime/u_wstring.h"
#include "ui/u_dialog.h"
#include "unit/unit_hooks.h"

namespace {

// Both names are appended directly to a device folder, so the folder text has to end with its
// separator.
constexpr const char* kInfName = "movinand.inf";
constexpr const char* kSigName = "movinand.sig";
// Has to keep the exact form that U_MOVINAND_psFolderOfDrive accepts: "mvn:", one digit, a colon
// and nothing more.
constexpr const char* kFlashDrive = "mvn:0:";
constexpr COLOR kBackground = 0x2080;
// Sub-folders deeper than this are refused (a loop of links on a card).
constexpr int kMaxDepth = 32;

// ---- The progress line and the result detail ----
// Guards s_cMvnMessage and s_cMvnSubMsg: the method writes them, the view
// task draws the first.
std::mutex s_messageLock;
char s_cMvnMessage[MOVINAND_MESSAGE_BYTES];
char s_cMvnSubMsg[MOVINAND_MESSAGE_BYTES];

// ---- The flash state, read once ----
// Guards s_bCheckedMoviNANDState and s_eMoviNANDState.
std::mutex s_stateLock;
bool s_bCheckedMoviNANDState = false;
MOVINAND_STATE s_eMoviNANDState = MOVINAND_STATE_BLANK;

// The two compare buffers of the folder compare, in the chart task's image
// memory. Used by the one thread that runs a method.
U8* s_pu8MoviNANDCompareBuffer1 = nullptr;
// Points one transfer step (1 MiB) behind the first buffer in the same block. The two are set
// together, so a null test of the first one stands for both.
U8* s_pu8MoviNANDCompareBuffer2 = nullptr;

// The limit is fixed, so out must have room for MOVINAND_MESSAGE_BYTES. A longer text is cut and
// still gets its terminator.
void vformat(char* out, const char* fmt, va_list ap) {
  std::vsnprintf(out, MOVINAND_MESSAGE_BYTES, fmt, ap);
}

// The progress line, logged (a maintenance run is rare, and its log tells
// what the screen showed), then a redraw.
void progress(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void progress(const char* fmt, ...) {
  // Formatted into a local line first: the lock is then held only for the copy, and both the log
  // call and the redraw signal come after its release, when the view task can take the lock to
  // read the line.
  char line[MOVINAND_MESSAGE_BYTES];
  va_list ap;
  va_start(ap, fmt);
  vformat(line, fmt, ap);
  va_end(ap);
  {
    std::lock_guard<std::mutex> lock(s_messageLock);
    std::memcpy(s_cMvnMessage, line, sizeof line);
  }
  log_me("movinand: %s", line);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void detail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats straight into the shared text under the lock, so no argument may point into s_cMvnSubMsg
// itself. It neither logs nor redraws; the text reaches the screen when the routine puts it into
// the last progress line.
void detail(const char* fmt, ...) {
  std::lock_guard<std::mutex> lock(s_messageLock);
  va_list ap;
  va_start(ap, fmt);
  vformat(s_cMvnSubMsg, fmt, ap);
  va_end(ap);
}

// A host path as the unit names it (without the mapped root).
std::string shown(const std::string& host) {
  const std::string& root = path_map::root();
  // The character after the root must be a slash, so that only whole folder names match. With the
  // root "/srv/unit", "/srv/unit/card/a.bin" becomes "/card/a.bin", while "/srv/unit2/a.bin" stays
  // as it is.
  if (root != "/" && host.compare(0, root.size(), root) == 0 && host.size() > root.size() && host[root.size()] == '/') {
    return host.substr(root.size());
  }
  return host;
}

// Reads up to `max` bytes of a file as text (ended at its first zero byte).
// False when the file cannot be opened.
FILE* open_for_reading(const std::string& path);

// A file that opens but holds nothing gives true with an empty text; callers that need content
// have to compare the text themselves.
bool read_text(const std::string& path, std::string* text, size_t max) {
  FILE* f = open_for_reading(path);
  if (f == nullptr) return false;
  std::string buf(max, '\0');
  const size_t n = std::fread(buf.data(), 1, max, f);
  std::fclose(f);
  buf.resize(n);
  const size_t zero = buf.find('\0');
  if (zero != std::string::npos) buf.resize(zero);
  *text = buf;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Both ends without blanks.
std::string trimmed(const char* begin, const char* end) {
  while (begin < end && is_blank(*begin)) ++begin;
  while (end > begin && is_blank(end[-1])) --end;
  return std::string(begin, end);
}

// The block includes the terminator and belongs to the caller, who releases it with
// H_MEMORY_vFree.
char* new_text(const std::string& s) {
  auto* out = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(s.size() + 1)));
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// A card item stays inside the card's folder: not absolute, no ".." part.
bool stays_in_card(const char* item) {
  // A leading separator of either kind makes the name absolute. Backslashes count as separators
  // here and in the loop below.
  if (item[0] == '/' || item[0] == '\\') return false;
  const char* part = item;
  for (const char* p = item;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      // Looks at one whole part at each separator and at the end of the text. In "a/../b" the
      // second part is two characters long and both are dots, so the name is refused; "..x" has
      // three characters and passes.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == '\0') return true;
      part = p + 1;
    }
  }
}

// Clears the pointers after the release so that the structure no longer refers to freed blocks.
// The method value is left alone.
void free_inf(MOVINAND_INF_DATA* inf) {
  H_MEMORY_vFree(inf->pFileName);
  H_MEMORY_vFree(inf->pSignature);
  inf->pFileName = nullptr;
  inf->pSignature = nullptr;
}

// Moves the folder name into a string and frees the message block at once, so callers have nothing
// to release. An empty result means that there is no such folder.
std::string flash_folder() {
  char* drive = U_MOVINAND_psFolderOfDrive(kFlashDrive);
  if (drive == nullptr) return "";
  std::string folder = drive;
  H_MEMORY_vFree(drive);
  return folder;
}

// Paths below are built by plain joining, which needs the slash at the end of the folder; a name
// that already has one is returned unchanged.
std::string with_slash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Multiplies before dividing to keep the whole percent: 3 of 8 MiB gives 300 / 8 = 37. The result
// is rounded down, so 100 does not appear before done reaches total. An empty file gives 0 instead
// of a division by zero.
int percent(U64 done, U64 total) { return total == 0 ? 0 : static_cast<int>(done * 100 / total); }

// The 1 MiB transfer buffer of a copy (an ordinary heap block).
struct StepBuffer {
  // The destructor releases the buffer on each way out of a copy method. The structure must not be
  // copied, as two owners would free the same block.
  U8* p = reinterpret_cast<U8*>(H_MMU_pu32AllocateNonCachedArea(MOVINAND_STEP_BYTES));
  ~StepBuffer() { std::free(p); }
};

// A file of the card or the flash. Reading opens regular files only: a pipe
// or a device among the entries would stall the method for ever.
FILE* open_for_reading(const std::string& path) {
  // O_NONBLOCK keeps the open itself from waiting on a pipe that has no writer. The type is then
  // checked on the open descriptor, not on the path, so the file that was checked is the file that
  // is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
  // closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

// Writing creates or empties a regular file; a pipe or a device there is
// refused the same way.
FILE* open_for_writing(const std::string& path) {
  // O_TRUNC is left out on purpose of order: the contents go only in the ftruncate below, after
  // the entry has proved to be a regular file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "wb");
  if (f == nullptr) ::close(fd);
  return f;
}

// Owns one open stream for the length of a scope. Only the mode "rb" reads; any other mode text
// opens for writing and empties the file. Test f for null before use, and do not copy the object,
// since both copies would close the stream.
struct File {
  FILE* f = nullptr;
  File(const std::string& path, const char* mode)
      : f(std::strcmp(mode, "rb") == 0 ? open_for_reading(path) : open_for_writing(path)) {}
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
  // Asks the open stream, not the path. Zero stands for an empty file as well as for a size that
  // could not be found.
  U64 size() const {
    struct stat st{};
    if (f == nullptr || fstat(fileno(f), &st) != 0) return 0;
    return static_cast<U64>(st.st_size);
  }
};

// ---- The folder copy ----
bool copy_file(const std::string& from, const std::string& to, const std::string& name, U8* buffer) {
  File in(from, "rb");
  if (in.f == nullptr) {
    detail("Couldn't open %s for copy", name.c_str());
    return false;
  }
  File out(to, "wb");
  if (out.f == nullptr) {
    detail("Couldn't create %s on MoviNAND", name.c_str());
    return false;
  }
  const U64 total = in.size();
  U64 done = 0;
  progress("Copying %s to MoviNAND (%d%%)", name.c_str(), 0);
  // Runs until the file ends, not until total is reached: the size only feeds the percentage. An
  // empty file leaves the loop at once and gives an empty copy.
  for (;;) {
    const size_t n = std::fread(buffer, 1, MOVINAND_STEP_BYTES, in.f);
    if (n == 0) {
      // A read of zero bytes can be the end of the file or an error, and only ferror tells them
      // apart.
      if (std::ferror(in.f)) {
        detail("Read failed on copy from %s", name.c_str());
        return false;
      }
      break;
    }
    if (std::fwrite(buffer, 1, n, out.f) != n) {
      detail("Write failed on copy to %s", name.c_str());
      return false;
    }
    done += n;
    progress("Copying %s to MoviNAND (%d%%)", name.c_str(), percent(done, total));
  }
  // Bytes still in the stream's buffer may fail to reach the file. The destructor ignores the
  // result of fclose, so the flush here is where such a failure is noticed.
  if (std::fflush(out.f) != 0) {
    detail("Write failed on copy to %s", name.c_str());
    return false;
  }
  return true;
}

// Both folder names must end in a slash, because entry names are joined to them directly. Files of
// the same name are overwritten; entries that exist only on the flash stay, as nothing is deleted.
// The first failure ends the whole walk.
bool copy_tree(const std::string& from, const std::string& to, int depth, U8* buffer) {
  // The top folder has depth 0, so depth 32 is still copied and depth 33 is refused.
  if (depth > kMaxDepth) {
    detail("Directories nested too deep on copy %s", shown(from).c_str());
    return false;
  }
  DIR* dir = opendir(from.c_str());
  if (dir == nullptr) {
    detail("Couldn't open directory %s for copy", shown(from).c_str());
    return false;
  }
  bool ok = true;
  while (ok) {
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string src = from + name;
    const std::string dst = to + name;
    // The limit includes the terminator, so the longest accepted path has 255 characters. Both
    // sides are checked because the two folder names differ in length.
    if (src.size() >= MOVINAND_PATH_BYTES || dst.size() >= MOVINAND_PATH_BYTES) {
      detail("Path too long on copy %s", name.c_str());
      ok = false;
      break;
    }
    struct stat st{};
    // stat follows links, so a link to a folder is entered like a folder. A link that leads back
    // up is stopped by the depth or path limit.
    if (stat(src.c_str(), &st) != 0) {
      detail("Couldn't open %s for copy", name.c_str());
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      // A folder that already exists is no failure: copying over earlier data has to merge into
      // the folders left there.
      if (mkdir(dst.c_str(), 0777) != 0 && errno != EEXIST) {
        detail("Couldn't create %s on MoviNAND", name.c_str());
        ok = false;
      } else {
        // The added slashes keep the rule that both names end in one. This level's directory stays
        // open during the call, so there is one open directory for each level.
        ok = copy_tree(src + "/", dst + "/", depth + 1, buffer);
      }
    } else {
      ok = copy_file(src, dst, name, buffer);
    }
  }
  // Failures inside the loop clear ok instead of returning, so that the directory is closed on
  // every path.
  closedir(dir);
  return ok;
}

// ---- The folder compare ----
bool compare_tree(const std::string& first, const std::string& second, bool recursive, int depth) {
  const std::string d1 = with_slash(first);
  const std::string d2 = with_slash(second);
  if (d1.size() >= MOVINAND_PATH_BYTES || d2.size() >= MOVINAND_PATH_BYTES) {
    detail("Path too long on compare %s", shown(d1.size() >= MOVINAND_PATH_BYTES ? d1 : d2).c_str());
    return false;
  }
  if (depth > kMaxDepth) {
    detail("Directories nested too deep on compare %s", shown(d1).c_str());
    return false;
  }
  DIR* dir1 = opendir(d1.c_str());
  DIR* dir2 = opendir(d2.c_str());
  if (dir1 == nullptr || dir2 == nullptr) {
    detail("Couldn't find directories %s %s", shown(d1).c_str(), shown(d2).c_str());
    if (dir1 != nullptr) closedir(dir1);
    if (dir2 != nullptr) closedir(dir2);
    return false;
  }
  // The second folder is opened only to prove that it exists. The walk follows the first folder
  // alone, so entries found only in the second are not looked at.
  closedir(dir2);
  bool ok = true;
  while (ok) {
    const dirent* e = readdir(dir1);
    if (e == nullptr) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string p1 = d1 + name;
    const std::string p2 = d2 + name;
    if (p1.size() >= MOVINAND_PATH_BYTES || p2.size() >= MOVINAND_PATH_BYTES) {
      detail("Path too long on compare %s", name.c_str());
      ok = false;
      break;
    }
    struct stat st{};
    // Everything that is not a folder, an entry whose stat fails included, goes on to the file
    // compare, which reports it when it cannot be opened.
    if (stat(p1.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // Without bRecursive a sub-folder is passed over, and its namesake is not even looked for.
      if (recursive) ok = compare_tree(p1, p2, true, depth + 1);
      continue;
    }
    ok = U_MOVINAND_bCompareFile(p1.c_str(), p2.c_str(), name.c_str()) != FALSE;
  }
  closedir(dir1);
  return ok;
}

// The flash's signature file must hold the SIGNATURE value.
bool signature_matches(const char* pSignature, const char* pMovinandSig) {
  std::string text;
  if (!read_text(pMovinandSig, &text, MOVINAND_INF_BYTES)) {
    detail("Signature open failure");
    return false;
  }
  // The whole text must be equal. The card's value was trimmed by the parser but this one is not,
  // so a line end after the signature in the flash's file counts as a mismatch.
  if (text != pSignature) {
    detail("Signature mismatch");
    return false;
  }
  return true;
}

// The result screen for ever: a wait of the service layer, which ends the
// task when it is told to end.
[[noreturn]] void stay_on_result() {
  for (;;) L_CLOCK_Sleep(1000);
}

}  // namespace

// ---- Parse ----

char* U_MOVINAND_psParseMovinandInfLine(const char* pLine, const char* pKey) {
  if (pLine == nullptr || pKey == nullptr) return nullptr;
  // Only an early way out for lines without the key text. The exact compare below decides:
  // "FILENAME = x" contains FILE, but its key is FILENAME and gives null for FILE.
  if (std::strstr(pLine, pKey) == nullptr) return nullptr;
  // Splits at the first equals sign, so a value may contain more of them: "SIGNATURE = a=b" gives
  // "a=b".
  const char* equals = std::strchr(pLine, '=');
  if (equals == nullptr) return nullptr;
  const std::string key = trimmed(pLine, equals);
  if (key.empty() || key != pKey) return nullptr;
  const std::string value = trimmed(equals + 1, pLine + std::strlen(pLine));
  if (value.empty()) return nullptr;
  return new_text(value);
}

BOOLEAN U_MOVINAND_bParseMovinandText(const char* pText, size_t u32Size, MOVINAND_INF_DATA* pInfData) {
  if (pText == nullptr || pInfData == nullptr || u32Size == 0) return FALSE;
  // A working copy with one more byte for the terminator: the input need not be terminated, and
  // the lines are cut in place. Of 600 bytes, the first 512 are used.
  char text[MOVINAND_INF_BYTES + 1];
  const size_t n = u32Size < MOVINAND_INF_BYTES ? u32Size : MOVINAND_INF_BYTES;
  std::memcpy(text, pText, n);
  text[n] = '\0';

  // Lines end at any run of CR and LF characters; the 11th and later count
  // for nothing.
  const char* lines[MOVINAND_INF_LINES];
  size_t count = 0;
  char* p = text;
  while (count < MOVINAND_INF_LINES) {
    while (*p == '\r' || *p == '\n') ++p;
    // Empty lines were skipped above and do not count towards the limit: "FILE = a", CR LF CR LF,
    // "METHOD = COPY" makes two lines. A line holding only blanks does count.
    if (*p == '\0') break;
    lines[count++] = p;
    while (*p != '\0' && *p != '\r' && *p != '\n') ++p;
    // The last line may end without CR or LF; stopping here keeps p from stepping past the
    // terminator.
    if (*p == '\0') break;
    *p++ = '\0';
  }

  // The first line that gives a value wins. A line with an empty value gives none, so "FILE ="
  // followed by "FILE = a" yields "a". The caller owns the returned block.
  auto first_value = [&](const char* key) -> char* {
    for (size_t i = 0; i < count; ++i) {
      if (char* v = U_MOVINAND_psParseMovinandInfLine(lines[i], key)) return v;
    }
    return nullptr;
  };
  MOVINAND_INF_DATA inf{first_value("FILE"), first_value("SIGNATURE"), MOVINAND_METHOD_UNDEFINED};
  char* method = first_value("METHOD");
  const bool complete = inf.pFileName != nullptr && inf.pSignature != nullptr && method != nullptr;
  if (complete) {
    // The method word matches in any letter case, unlike the keys. An unknown word leaves the
    // method undefined, which fails the parse below.
    if (strcasecmp(method, "COPY") == 0) inf.eMethod = MOVINAND_METHOD_COPY;
    if (strcasecmp(method, "COMPARE") == 0) inf.eMethod = MOVINAND_METHOD_COMPARE;
    if (strcasecmp(method, "IMAGE") == 0) inf.eMethod = MOVINAND_METHOD_IMAGE;
  }
  H_MEMORY_vFree(method);
  // Each failure releases the blocks found so far and leaves *pInfData as it was. Only a
  // successful parse passes the two texts to the caller.
  if (!complete || inf.eMethod == MOVINAND_METHOD_UNDEFINED) {
    free_inf(&inf);
    return FALSE;
  }
  if (!stays_in_card(inf.pFileName)) {
    log_me("movinand.inf: FILE %.60s refused: it leaves the card's folder", inf.pFileName);
    free_inf(&inf);
    return FALSE;
  }
  *pInfData = inf;
  return TRUE;
}

BOOLEAN U_MOVINAND_bParseMovinandInf(const char* pMovinandInf, MOVINAND_INF_DATA* pInfData) {
  if (pMovinandInf == nullptr) return FALSE;
  File f(pMovinandInf, "rb");
  if (f.f == nullptr) return FALSE;
  char buf[MOVINAND_INF_BYTES];
  // One read of at most 512 bytes; the rest of a longer file is ignored. Zero bytes covers an
  // empty file and a failed read alike.
  const size_t n = std::fread(buf, 1, sizeof buf, f.f);
  if (n == 0) return FALSE;
  return U_MOVINAND_bParseMovinandText(buf, n, pInfData);
}

// ---- State ----

MOVINAND_STATE U_MOVINAND_eGetMovinandState(U32 u32DeviceId) {
  // The lock is held during the file access too, so a second caller arriving during the first read
  // waits for its answer instead of reading again.
  std::lock_guard<std::mutex> lock(s_stateLock);
  if (s_bCheckedMoviNANDState) return s_eMoviNANDState;
  // Set before the first possible return, so that a missing folder or signature file is remembered
  // as blank and is not looked for again.
  s_bCheckedMoviNANDState = true;
  s_eMoviNANDState = MOVINAND_STATE_BLANK;
  char* folder = U_FILE_psCreateDeviceName("mvn", static_cast<int>(u32DeviceId));
  if (folder == nullptr) return s_eMoviNANDState;
  const std::string path = std::string(folder) + kSigName;
  H_MEMORY_vFree(folder);
  FILE* f = open_for_reading(path);
  if (f == nullptr) return s_eMoviNANDState;
  char head[MOVINAND_SIGNATURE_LENGTH] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // An opened file is incomplete until one of the markers matches.
  s_eMoviNANDState = MOVINAND_STATE_INCOMPLETE;
  // Needs all 25 bytes, so a shorter file stays incomplete. Text after the first 25 bytes has no
  // effect here, unlike in the signature compare of the routine.
  if (n == MOVINAND_SIGNATURE_LENGTH) {
    if (std::memcmp(head, MOVINAND_SIGNATURE_KORVEL, n) == 0) s_eMoviNANDState = MOVINAND_STATE_KORVEL;
    if (std::memcmp(head, MOVINAND_SIGNATURE_NVBMAP, n) == 0) s_eMoviNANDState = MOVINAND_STATE_VUR;
    if (std::memcmp(head, MOVINAND_SIGNATURE_BRXMAP, n) == 0) s_eMoviNANDState = MOVINAND_STATE_BATHORIX;
  }
  return s_eMoviNANDState;
}

const char* U_MOVINAND_pcGetMovinandStateText(MOVINAND_STATE eState) {
  switch (eState) {
    case MOVINAND_STATE_INCOMPLETE:
      return "MoviNAND Incomplete";
    case MOVINAND_STATE_KORVEL:
      return "Korvel Complete";
    case MOVINAND_STATE_VUR:
      return "VUR Complete";
    case MOVINAND_STATE_BATHORIX:
      return "Bathorix Complete";
    default:
      return "MoviNAND Blank";
  }
}

char* U_MOVINAND_psFolderOfDrive(const char* pDrive) {
  if (pDrive == nullptr || std::strncmp(pDrive, "mvn:", 4) != 0) return nullptr;
  const char* unit = pDrive + 4;
  // One digit only: "mvn:0:" gives unit 0, "mvn:10:" fails at the second digit. The tests run from
  // left to right and stop at the terminator, so a short name is not read past its end.
  if (unit[0] < '0' || unit[0] > '9' || unit[1] != ':' || unit[2] != '\0') return nullptr;
  return U_FILE_psCreateDeviceName("mvn", unit[0] - '0');
}

// ---- Screen ----

void U_MOVINAND_vGetProgressLine(char* pText, size_t size) {
  if (pText == nullptr || size == 0) return;
  std::lock_guard<std::mutex> lock(s_messageLock);
  std::snprintf(pText, size, "%s", s_cMvnMessage);
}

void U_MOVINAND_vGetResultDetail(char* pText, size_t size) {
  if (pText == nullptr || size == 0) return;
  std::lock_guard<std::mutex> lock(s_messageLock);
  std::snprintf(pText, size, "%s", s_cMvnSubMsg);
}

void U_MOVINAND_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  G_BMP_vSet(pBitmap, kBackground);
  // Draws from a copy, so the message lock is not held while the dialog is drawn and a running
  // method can go on reporting.
  char line[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetProgressLine(line, sizeof line);
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  // The dialog takes the text in the current language's form.
  char text[2 * MOVINAND_MESSAGE_BYTES + 2] = {};
  // The buffer has 202 bytes: two for each of the line's 100, and two more for a wide terminator.
  U_WSTRING_vAscii2Unicode(text, line, sizeof text, FALSE);
  U_DIALOG_vDrawDialog(pBitmap, text, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void U_MOVINAND_vRegisterScreen(void) {
  // Set before the layer is registered, so that the first draw already has a text to show.
  progress("Starting");
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SVL9"), TRUE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_VIEW_bRegisterLayer(U_MOVINAND_vDrawProgressScreen, COLOR_TEST9_PRIORITY, USED_BY_NONE, 0, FOURCC("SVL9"), TRUE,
                        nullptr, nullptr, nullptr);
  // Comes after the registration, so the view made current is one that already exists.
  H_DATABASE_bUpdateValueU32(FOURCC("CVEW"), static_cast<U32>(COLOR_TEST9_PRIORITY), P_HIGHEST);
}

// ---- Methods ----

BOOLEAN U_MOVINAND_bCopyImageToMovinand(const char* pImageName) {
  // Writes the file to the raw sectors from 0 upwards. Unlike the folder copy it takes no
  // signature and writes no signature file. pImageName must not be null.
  const std::string name = shown(pImageName);
  detail("Image %s was copied successfully", name.c_str());
  File in(pImageName, "rb");
  if (in.f == nullptr) {
    detail("Couldn't open image %s", name.c_str());
    return FALSE;
  }
  StepBuffer buffer;
  const U64 total = in.size();
  U64 done = 0;
  U32 sector = 0;
  // Runs on the size, so a read of zero bytes inside the loop is a failure and not the end of the
  // file.
  while (done < total) {
    const size_t n = std::fread(buffer.p, 1, MOVINAND_STEP_BYTES, in.f);
    if (n == 0) {
      detail("Read failed on image copy from %s", name.c_str());
      return FALSE;
    }
    if (H_MOVINAND_bWriteSectors(sector, buffer.p, static_cast<U32>(n)) == FALSE) {
      detail("Write failed on image copy to MoviNAND");
      return FALSE;
    }
    done += n;
    // Advances by a full step even after a short read, which is harmless because only the last
    // step is short. An image of 2.5 MiB is written at sectors 0, 2048 and 4096, the last time
    // with 524288 bytes.
    sector += MOVINAND_STEP_SECTORS;
    progress("Copying SD Image to MoviNAND (%d%%)", percent(done, total));
  }
  return TRUE;
}

BOOLEAN U_MOVINAND_bCopyDirectoryToMovinand(const char* pMmcDirName, const char* pSignature, const char* pMovinandSig) {
  if (pMmcDirName == nullptr || pSignature == nullptr || pMovinandSig == nullptr) return FALSE;
  detail("Directory %s was copied successfully", shown(pMmcDirName).c_str());
  const std::string to = flash_folder();
  if (to.empty()) {
    detail("Couldn't find MoviNAND");
    return FALSE;
  }
  StepBuffer buffer;
  // A failure returns before the signature is touched.
  if (!copy_tree(with_slash(pMmcDirName), to, 0, buffer.p)) return FALSE;
  // The signature last: an interrupted copy leaves the old one, and the next
  // start with this card copies again.
  FILE* sig = open_for_writing(pMovinandSig);
  const size_t length = std::strlen(pSignature);
  const bool written = sig != nullptr && std::fwrite(pSignature, 1, length, sig) == length;
  // Closes the file even when the write fell short, and counts a failed close as a failed write,
  // since buffered bytes may only go out then. The text is written without a line end, as the
  // later compare needs an exact match.
  const bool closed = sig != nullptr && std::fclose(sig) == 0;
  if (!written || !closed) {
    detail("Couldn't write signature %s", shown(pMovinandSig).c_str());
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_MOVINAND_bCompareImageToMovinand(const char* pImageName) {
  const std::string name = shown(pImageName);
  detail("Image %s was compared successfully", name.c_str());
  File in(pImageName, "rb");
  if (in.f == nullptr) {
    detail("Couldn't open image %s", name.c_str());
    return FALSE;
  }
  // The chart image memory must hold two steps, 2 MiB: the card's data in the first half, the
  // flash's in the second. The routine ends the chart task before it comes here.
  auto* card = static_cast<U8*>(UNIT_hooks().T_CHART_vpAlloc());
  U8* flash = card + MOVINAND_STEP_BYTES;
  const U64 total = in.size();
  U64 done = 0;
  U32 sector = 0;
  while (done < total) {
    const size_t n = std::fread(card, 1, MOVINAND_STEP_BYTES, in.f);
    if (n == 0) {
      detail("MMC Read failed on compare image %s", name.c_str());
      return FALSE;
    }
    const U32 got = H_MOVINAND_u32ReadSectors(sector, flash, static_cast<U32>(n));
    // A short read from the flash counts as a mismatch. Only as many bytes as the image holds are
    // compared; what follows on the flash is not looked at.
    if (got != n || std::memcmp(card, flash, n) != 0) {
      detail("File data mismatch on compare image %s", name.c_str());
      return FALSE;
    }
    done += n;
    sector += MOVINAND_STEP_SECTORS;
    progress("Comparing SD Image to MoviNAND (%d%%)", percent(done, total));
  }
  return TRUE;
}

BOOLEAN U_MOVINAND_bCompareDirectoryToMovinand(const char* pMmcDirName, const char* pSignature,
                                               const char* pMovinandSig) {
  if (pMmcDirName == nullptr || pSignature == nullptr || pMovinandSig == nullptr) return FALSE;
  detail("Directory %s was compared successfully", shown(pMmcDirName).c_str());
  auto* memory = static_cast<U8*>(UNIT_hooks().T_CHART_vpAlloc());
  // Sets the buffers for the whole walk, so that U_MOVINAND_bCompareFile finds them ready and does
  // not fetch the memory itself.
  s_pu8MoviNANDCompareBuffer1 = memory;
  s_pu8MoviNANDCompareBuffer2 = memory + MOVINAND_STEP_BYTES;
  char* flash = U_MOVINAND_psFolderOfDrive(kFlashDrive);
  if (flash == nullptr) {
    detail("Couldn't find MoviNAND");
    return FALSE;
  }
  const bool same = U_MOVINAND_bCompareDirectory(pMmcDirName, flash, TRUE) != FALSE;
  H_MEMORY_vFree(flash);
  if (!same) return FALSE;
  // The signature is checked last, after all files have matched, so a difference in the data is
  // reported before one in the signature.
  return signature_matches(pSignature, pMovinandSig) ? TRUE : FALSE;
}

BOOLEAN U_MOVINAND_bCompareDirectory(const char* pDirName1, const char* pDirName2, BOOLEAN bRecursive) {
  if (pDirName1 == nullptr || pDirName2 == nullptr) return FALSE;
  return compare_tree(pDirName1, pDirName2, bRecursive != FALSE, 0) ? TRUE : FALSE;
}

BOOLEAN U_MOVINAND_bCompareFile(const char* pFileName1, const char* pFileName2, const char* pBaseFileName) {
  const char* name = pBaseFileName != nullptr ? pBaseFileName : "";
  if (pFileName1 == nullptr || pFileName2 == nullptr) return FALSE;
  File card(pFileName1, "rb");
  File flash(pFileName2, "rb");
  if (card.f == nullptr || flash.f == nullptr) {
    detail("Open file failed on compare %s", name);
    return FALSE;
  }
  const U64 total = card.size();
  // Equal sizes are required first, so the loop can demand the same number of bytes from both
  // files and needs no check for data left over in one of them.
  if (flash.size() != total) {
    detail("File size mismatch on compare %s", name);
    return FALSE;
  }
  // Fetches the buffers for a call made outside the folder method, and keeps them for the files
  // that follow.
  if (s_pu8MoviNANDCompareBuffer1 == nullptr) {
    auto* memory = static_cast<U8*>(UNIT_hooks().T_CHART_vpAlloc());
    s_pu8MoviNANDCompareBuffer1 = memory;
    s_pu8MoviNANDCompareBuffer2 = memory + MOVINAND_STEP_BYTES;
  }
  progress("Comparing %s to MoviNAND (%d%%)", name, 0);
  U64 done = 0;
  while (done < total) {
    const size_t n = std::fread(s_pu8MoviNANDCompareBuffer1, 1, MOVINAND_STEP_BYTES, card.f);
    if (n == 0) {
      detail("MMC Read failed on compare %s", name);
      return FALSE;
    }
    // Asks for exactly the n bytes that the card gave; fewer is a read failure, as the sizes were
    // equal.
    if (std::fread(s_pu8MoviNANDCompareBuffer2, 1, n, flash.f) != n) {
      detail("MoviNAND Read failed on compare %s", name);
      return FALSE;
    }
    if (std::memcmp(s_pu8MoviNANDCompareBuffer1, s_pu8MoviNANDCompareBuffer2, n) != 0) {
      detail("File data mismatch on compare %s", name);
      return FALSE;
    }
    done += n;
    progress("Comparing %s to MoviNAND (%d%%)", name, percent(done, total));
  }
  return TRUE;
}

BOOLEAN U_MOVINAND_bCopyMovinandToImage(const char* pImageName) {
  const std::string name = shown(pImageName);
  detail("Image %s was created successfully", name.c_str());
  // Uses the remembered state, so the answer may be older than this call. Only the two states with
  // an end marker chosen below can be imaged.
  const MOVINAND_STATE state = U_MOVINAND_eGetMovinandState(0);
  if (state != MOVINAND_STATE_KORVEL && state != MOVINAND_STATE_VUR) {
    detail("Nothing to image");
    return FALSE;
  }
  // The same 25-byte text that identifies the data in the signature file is searched for on the
  // raw flash as the end marker.
  const char* marker = state == MOVINAND_STATE_KORVEL ? MOVINAND_SIGNATURE_KORVEL : MOVINAND_SIGNATURE_NVBMAP;
  // Opened after the state check, because opening for writing empties a file that is already
  // there.
  File out(pImageName, "wb");
  if (out.f == nullptr) {
    detail("Couldn't create image %s", name.c_str());
    return FALSE;
  }
  StepBuffer buffer;
  U32 sector = 0;
  U32 steps = 0;
  for (;;) {
    progress("Copying MoviNAND to SD Image (%d MB)", static_cast<int>(sector / MOVINAND_STEP_SECTORS));
    const U32 got = H_MOVINAND_u32ReadSectors(sector, buffer.p, MOVINAND_STEP_BYTES);
    if (got == 0) break;  // the end of the flash, without a marker
    ++steps;
    // Up to the end of the last block that starts with the marker.
    U32 keep = got;
    bool found = false;
    // Tests the start of each 16 KiB block, 64 in a full step, as long as 25 read bytes remain
    // there. A later match replaces an earlier one: markers at 16384 and 49152 keep 49152 + 16384
    // = 65536 bytes, so the marker's own block is part of the image.
    for (U32 block = 0; block + MOVINAND_SIGNATURE_LENGTH <= got; block += MOVINAND_MARKER_BLOCK_BYTES) {
      if (std::memcmp(buffer.p + block, marker, MOVINAND_SIGNATURE_LENGTH) == 0) {
        found = true;
        keep = block + MOVINAND_MARKER_BLOCK_BYTES < got ? block + MOVINAND_MARKER_BLOCK_BYTES : got;
      }
    }
    if (std::fwrite(buffer.p, 1, keep, out.f) != keep) {
      detail("Write failed on imaging to %s", name.c_str());
      return FALSE;
    }
    // A short read is the end of the flash: the whole flash is imaged.
    if (found || got < MOVINAND_STEP_BYTES) break;
    // Reached only after a full step without a marker. The search therefore ends with the first
    // step that holds one, and later steps are not read.
    sector += MOVINAND_STEP_SECTORS;
  }
  if (std::fflush(out.f) != 0) {
    detail("Write failed on imaging to %s", name.c_str());
    return FALSE;
  }
  // Counts steps, the last one included even if it was cut: a marker in the third step shows 3 MB.
  progress("Copying MoviNAND to SD Image (%d MB)", static_cast<int>(steps));
  return TRUE;
}

// ---- The routine ----

BOOLEAN U_MOVINAND_bUpdateMoviNAND(int numID) {
  detail("%s", "");
  char* card = U_FILE_psCreateDeviceName("mmc", numID);
  char* flash = U_FILE_psCreateDeviceName("mvn", 0);
  if (card == nullptr || flash == nullptr) {
    H_MEMORY_vFree(card);
    H_MEMORY_vFree(flash);
    return FALSE;
  }
  // The names are copied and the blocks freed here, so the early returns below have only the
  // parsed texts to release.
  const std::string card_folder = card;
  const std::string sig_path = std::string(flash) + kSigName;
  H_MEMORY_vFree(card);
  H_MEMORY_vFree(flash);

  // The card's FAT names match in any letter case.
  char inf_path[MOVINAND_PATH_BYTES * 2];
  // A card without the job file ends here, with nothing on the unit changed.
  if (!U_FILE_bResolveCardName((card_folder + kInfName).c_str(), inf_path, sizeof inf_path)) return FALSE;
  MOVINAND_INF_DATA inf{};
  if (U_MOVINAND_bParseMovinandInf(inf_path, &inf) == FALSE) return FALSE;

  std::string flash_sig;
  // A signature file that cannot be read counts as changed, so a COPY also runs on a flash that
  // has none.
  const bool changed = !read_text(sig_path, &flash_sig, MOVINAND_INF_BYTES) || flash_sig != inf.pSignature;
  // With "V2" on the card and "V1" on the flash, COPY runs and COMPARE and IMAGE do not. A
  // finished folder copy stores the card's text, so the same card finds them equal at the next
  // start and does not copy again.
  const bool run = inf.eMethod == MOVINAND_METHOD_COPY ? changed : !changed;
  char item[MOVINAND_PATH_BYTES * 2];
  // The last point where the routine can return: the item's name is resolved before the unit is
  // taken over, and only when the method is to run.
  if (!run || !U_FILE_bResolveCardName((card_folder + inf.pFileName).c_str(), item, sizeof item)) {
    free_inf(&inf);
    return FALSE;
  }
  log_me("movinand: method %u on %s", static_cast<unsigned>(inf.eMethod), shown(item).c_str());

  // Take the unit over: the view and display tasks keep drawing the
  // progress screen, the card task runs this; the chart task is ended, so
  // its image memory is free for the compare.
  U_MOVINAND_vRegisterScreen();
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_UPDATING_CODE, P_NORMAL);
  // The list ends with 0. The view and display tasks must stay on it, as the progress line would
  // otherwise not be redrawn.
  static const FOURCHARID kSpared[] = {FOURCC("TMMC"), FOURCC("TVUE"), FOURCC("TDSP"), 0};
  U_SHUTDOWN_vShutdown(kSpared);
  L_TASK_Terminate(CHARTTASK);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  L_CLOCK_Sleep(1000);

  struct stat st{};
  // Only COPY and COMPARE need an item that is already there; IMAGE creates its file and does not
  // use this result.
  const bool exists = stat(item, &st) == 0;
  const bool folder = exists && S_ISDIR(st.st_mode);
  bool ok = false;
  switch (inf.eMethod) {
    case MOVINAND_METHOD_COPY:
      if (!exists) {
        detail("Couldn't find image/directory %s for copy", shown(item).c_str());
      } else if (folder) {
        ok = U_MOVINAND_bCopyDirectoryToMovinand(item, inf.pSignature, sig_path.c_str()) != FALSE;
      } else {
        ok = U_MOVINAND_bCopyImageToMovinand(item) != FALSE;
      }
      break;
    case MOVINAND_METHOD_COMPARE:
      if (!exists) {
        detail("Couldn't find image/directory %s for compare", shown(item).c_str());
      } else if (folder) {
        ok = U_MOVINAND_bCompareDirectoryToMovinand(item, inf.pSignature, sig_path.c_str()) != FALSE;
      } else {
        ok = U_MOVINAND_bCompareImageToMovinand(item) != FALSE;
      }
      break;
    // Only IMAGE arrives here, because the parser refuses an undefined method.
    default:
      ok = U_MOVINAND_bCopyMovinandToImage(item) != FALSE;
      break;
  }

  L_SEMA_Signal(ok ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  char result[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetResultDetail(result, sizeof result);
  // The detail was copied out first and is joined to the prefix here. The line is again limited to
  // 100 bytes, so a long detail loses its end.
  progress(ok ? "DONE: %s" : "ERROR: %s", result);
  L_CLOCK_Sleep(10000);
  const MOVINAND_METHOD method = inf.eMethod;
  // Released only now, since the folder methods used the signature text until they returned.
  free_inf(&inf);
  // COPY resets after a failure as well as after a success. The other methods go straight to the
  // result screen.
  if (method == MOVINAND_METHOD_COPY) U_RESET_vReset(FALSE, FALSE);
  // Does not return, which is why the function has no return value at its end.
  stay_on_result();
}

void U_MOVINAND_vResetForTests() {
  {
    // The inner scope releases the state lock before the message lock is taken, so the two are not
    // held together.
    std::lock_guard<std::mutex> lock(s_stateLock);
    s_bCheckedMoviNANDState = false;
    s_eMoviNANDState = MOVINAND_STATE_BLANK;
  }
  std::lock_guard<std::mutex> lock(s_messageLock);
  s_cMvnMessage[0] = '\0';
  s_cMvnSubMsg[0] = '\0';
  // The pointers are dropped without a free, as the memory came from the chart task's allocator;
  // the next compare asks for it again.
  s_pu8MoviNANDCompareBuffer1 = nullptr;
  s_pu8MoviNANDCompareBuffer2 = nullptr;
}
