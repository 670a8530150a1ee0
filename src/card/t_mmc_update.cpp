// Software update from a card or the download folder.
#include "card/t_mmc_update.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/h_keyboard.h"
#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_clock.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_file.h"
#include "runtime/u_shutdown.h"
#include "runtime/u_wstring.h"
#include "runtime/version.h"
#include "text/phrases.h"
#include "ui/t_keyboard.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace {

// Finds "BIN" files in a card's or the download folder, checks each for model, version and
// signature, and asks the user two questions before handing a file over. T_MMC_vUpdateFlash
// gathers the names and check_file takes them one by one; proceed() writes the chosen path to the
// hand-over file, shows the progress screen and ends the process. The card task drives this
// through s_eReflashState, which key messages advance, while the view task's drawing functions
// read that state and s_cMessage. The text must be set before the screen showing it is released,
// and the hand-over file written before the settings are reset.
constexpr const char* kSource = "./Working/SOURCE/t_mmc";
constexpr const char* kFn = "T_MMC_vUpdateFlash";
constexpr const char* kKeyFile = "/usr/torvex/sbin/PublicKey.key";
constexpr const char* kHandOverFile = "/tmp/up_fname.txt";
constexpr const char* kDownloadFolder = "/usr/torvex/download/";
constexpr U32 kQuestionKeys = 0x1FBFE;  // all but POWER and the key of bit 10
// Adds bits 0 and 10 to kQuestionKeys, so the progress screen claims those two keys as well.
constexpr U32 kAllKeys = 0x1FFFF;
constexpr U32 kReadBytes = 512;
constexpr U64 kBlinkMs = 5000;
// Room for 299 two-byte characters and their two-byte end; the buffers passed between the
// functions here share this size.
constexpr U32 kMessageBytes = 600;
constexpr TICKS kSettleTicks = 1000;

// Holds a REFLASH_STATUS as a plain U32, hence the casts on reading. The card task changes it and
// the view task reads it while drawing.
std::atomic<U32> s_eReflashState{REFLASH_IDLE};
// Only -1 and 0 are stored here: -1 keeps T_MMC_vDrawConfirmMessage from drawing, 0 lets it draw.
std::atomic<int> s_numLines{-1};
std::atomic<U32> s_u32Questions{0};
// Guards s_cMessage: written by the card task, read by the view task.
std::mutex s_messageMutex;
char s_cMessage[kMessageBytes] = {};
// The progress screen's colour and when it last changed (view task only).
U32 s_u32BlinkEntry = 37;
U64 s_u64BlinkAt = 0;
// Drawings of the progress screen once the update proceeds.
std::atomic<U32> s_u32ProgressDraws{0};

// Decides the form of all texts here: two bytes per character when true, one when false. Copying,
// filling and font choice must agree on it.
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

const char* phrase(const ARRAY_OF_STRING_PTRS& table) {
  // The modulo wraps the language number into the table; a language without its own text gets
  // entry 0.
  const char* text = table[nCurrentLanguage() % LANGUAGE_COUNT];
  return text != nullptr ? text : table[0];
}

void set_message(const char* text) {
  std::lock_guard<std::mutex> lock(s_messageMutex);
  // The text is narrow or wide by the language: copy it whole, units and end.
  const U32 n = U_WSTRING_u32w_strlen(text, FALSE);
  const U32 unit = wide() ? 2 : 1;
  // At most 598 of the 600 bytes are copied, so the last two stay zero from the memset and end the
  // text in either form, even when it is cut.
  const U32 bytes = std::min<U32>((n + 1) * unit, kMessageBytes - 2);
  std::memset(s_cMessage, 0, sizeof s_cMessage);
  std::memcpy(s_cMessage, text, bytes);
}

// A phrase with its versions filled, in the current language's form.
void versions_text(const ARRAY_OF_STRING_PTRS& table, const U32* versions, int count, char* out, U32 size) {
  const char* tpl = phrase(table);
  if (!wide()) {
    T_MMC_vFillVersions(tpl, versions, count, out, size);
    return;
  }
  // Wide: big-endian units; each "#.###" run of units takes a version.
  std::memset(out, 0, size);
  U32 o = 0;
  int used = 0;
  // Joins two bytes, high byte first, into one character. The casts to U8 stop a negative char
  // from spreading its sign into the upper bits.
  const auto unit = [&](U32 i) { return static_cast<U16>((static_cast<U8>(tpl[2 * i]) << 8) | static_cast<U8>(tpl[2 * i + 1])); };
  // Requiring four free bytes for each two-byte write keeps the last two bytes of `out` zero as
  // the end mark. With 600 bytes, 299 characters fit.
  for (U32 i = 0; unit(i) != 0 && o + 4 <= size;) {
    // The tests stop at the first mismatch, so a template ending in "#." is not read beyond its
    // terminator.
    const bool placeholder = used < count && unit(i) == '#' && unit(i + 1) == '.' && unit(i + 2) == '#' &&
                             unit(i + 3) == '#' && unit(i + 4) == '#';
    if (placeholder) {
      char v[16];
      T_MMC_vFormatVersion(versions[used++], v);
      // Only the low byte is written, since the memset has already zeroed the high one. The
      // version may be longer than the placeholder: 12345 puts "12.345" in place of "#.###".
      for (const char* p = v; *p != '\0' && o + 4 <= size; ++p, o += 2) out[o + 1] = *p;
      i += 5;
    } else {
      out[o] = tpl[2 * i];
      out[o + 1] = tpl[2 * i + 1];
      o += 2;
      ++i;
    }
  }
}

void note(const char* text) { CARD_hooks().setNavUIRawNote(text); }

BOOLEAN fetch_bool(FOURCHARID id) {
  BOOLEAN v = FALSE;
  // A failed fetch counts as FALSE, the same as a stored FALSE.
  return H_DATABASE_bFetchBoolean(id, &v, nullptr, nullptr) != FALSE && v != FALSE ? TRUE : FALSE;
}

bool super_user() { return fetch_bool(FOURCC("SMSU")) != FALSE; }

// The unit's name of a device's folder ("/mnt/mmc1/", "/usr/torvex/download/").
std::string unit_folder(U32 device) {
  if (device == MMC_UPDATE_DOWNLOAD_DEVICE) return kDownloadFolder;
  return "/mnt/mmc" + std::to_string(device) + "/";
}

// Owns one file descriptor and closes it when the scope ends, which covers the many early returns
// of check_file. Copying is barred because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads exactly n bytes or fails: short reads are continued, an interrupted call is repeated, and
// reaching the end of the file early is a failure. pread leaves the file position alone, so
// callers may read trailer, signature and data in whatever order they like.
bool read_at(int fd, U64 offset, U8* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Undoes the layer and key registrations of step 7 in check_file. Both ways out after the
// questions need it, or the dialog and its keys would stay claimed.
void unregister_question() {
  U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_MMC, kQuestionKeys);
}

void restore_state(U32 saved) { H_DATABASE_bUpdateValueU32(FOURCC("CCST"), saved, P_NORMAL); }

// Shows the text already set and blocks until the state is no longer `waiting`. The caller must
// have the state at `waiting` beforehand, otherwise this returns without waiting for an answer.
void show_and_wait(REFLASH_STATUS waiting) {
  // Releases the drawing, so the message has to be complete by now.
  s_numLines.store(0);
  {
    char text[kMessageBytes];
    char ascii[kMessageBytes];
    T_MMC_vReflashMessage(text, sizeof text);
    // The log takes narrow text, so a message in two-byte form is converted first.
    U_WSTRING_vUnicode2Ascii(ascii, text, sizeof ascii, FALSE);
    log_me("[%d]%s: update question \"%s\"", __LINE__, kFn, ascii);
  }
  s_u32Questions.fetch_add(1);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  std::this_thread::yield();
  while (s_eReflashState.load() == waiting) T_MMC_vReflashWait();
}

// The hand-over file: exactly the update's path, no line end. FALSE (and
// nothing left behind) when it cannot be written whole.
bool write_hand_over(const std::string& unit_path) {
  const std::string host = path_map::map(kHandOverFile);
  FILE* f = std::fopen(host.c_str(), "w");
  if (f == nullptr) {
    log_me("[%d]%s: hand-over file %s cannot be created", __LINE__, kFn, kHandOverFile);
    return false;
  }
  bool ok = true;
  // fprintf returns the number of characters written; anything but the path's length means an
  // incomplete file.
  if (std::fprintf(f, "%s", unit_path.c_str()) != static_cast<int>(unit_path.size())) {
    std::perror("fprintf failed:");
    ok = false;
  }
  // The path may still sit in the stream's buffer after fprintf, so a full disk can first show up
  // here or in fclose. That is why all three results are checked.
  if (std::fflush(f) != 0) {
    std::perror("fflush failed:");
    ok = false;
  }
  if (std::fclose(f) != 0) {
    std::perror("fclose failed:");
    ok = false;
  }
  // Removes a partial file so that a cut path is not left for a reader to pick up.
  if (!ok) std::remove(host.c_str());
  return ok;
}

// Proceeding: the hand-over file first; only once it is there the settings
// go back to the factory's and the process ends.
void proceed(U32 device, const std::string& unit_path, U32 new_version) {
  if (!write_hand_over(unit_path)) {
    log_me("[%d]%s: update of %s not started: no hand-over file", __LINE__, kFn, unit_path.c_str());
    // Back to idle with the factory reset not yet begun; the user's settings are untouched on this
    // way out.
    s_eReflashState.store(REFLASH_IDLE);
    return;
  }
  H_DATABASE_bUpdateValueBoolean(FOURCC("SSRD"), TRUE, P_NORMAL);
  T_KEYBOARD_vRestoreFactoryDefaults();
  // Set before the progress layer is registered, because T_MMC_vDrawReflashProgressScreen paints
  // its progress text only in this state.
  s_eReflashState.store(REFLASH_STARTING);
  char text[kMessageBytes];
  versions_text(Mmc_UpdateProgress, &new_version, 1, text, sizeof text);
  set_message(text);
  U_KEYBOARD_bRegisterKeys(M_MMC, kAllKeys, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_REFLASH);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CMMC"), TRUE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_VIEW_bRegisterLayer(T_MMC_vDrawReflashProgressScreen, MMC_FULL_SCREEN, USED_BY_NONE, 0, FOURCC("CMMC"), TRUE,
                        nullptr, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), static_cast<S32>(MMC_FULL_SCREEN), P_HIGHEST);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Holds back the shutdown until the view task has drawn the screen, or until the time limit
  // passes.
  T_MMC_vAwaitScreenShown(s_u32ProgressDraws);
  L_CLOCK_Sleep(kSettleTicks);
  // The 0 at the end closes the list.
  static const FOURCHARID kSpared[] = {FOURCC("TMMC"), FOURCC("TVUE"), FOURCC("TDSP"), 0};
  U_SHUTDOWN_vShutdown(kSpared);
  // The device number is added to the base, so the exit code tells which device the update came
  // from: slot 1 gives MMC_UPDATE_EXIT_BASE + 1.
  lm_exit(kSource, __LINE__, MMC_UPDATE_EXIT_BASE + static_cast<int>(device));
}

}  // namespace

// Waits until `draws` has risen by two since entry. The progress screen counts at the start of a
// drawing, so a second rise shows that the drawing before it has ended. Without a view mailbox it
// returns at once, and after UPDATE_SCREEN_LIMIT_TICKS of sleeping it logs and gives up, so the
// caller goes on either way.
void T_MMC_vAwaitScreenShown(const std::atomic<U32>& draws) {
  MBOX view{};
  if (H_DATABASE_bFetchMailbox(FOURCC("TVUE"), &view) == FALSE) return;
  const U32 from = draws.load();
  // The unsigned difference stays right even if the counter wraps: from 4294967295 to 1 is still
  // 2.
  for (TICKS waited = 0; draws.load() - from < 2; waited += UPDATE_SCREEN_POLL_TICKS) {
    if (waited >= UPDATE_SCREEN_LIMIT_TICKS) {
      log_me("[%d]%s: the update screen was not shown within %u ms", __LINE__, "T_MMC_vAwaitScreenShown",
             static_cast<unsigned>(UPDATE_SCREEN_LIMIT_TICKS));
      return;
    }
    // Asks for a redraw on each pass, since the count rises only when the view task draws.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    L_CLOCK_Sleep(UPDATE_SCREEN_POLL_TICKS);
  }
}

namespace {

// One update file; returns when it is skipped.
void check_file(U32 device, const std::string& unit_path, const std::string& host_path) {
  Fd file(open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return;
  struct stat st{};
  // Leaves out folders and other non-regular entries whose names happen to end in the extension.
  if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const U64 size = static_cast<U64>(st.st_size);
  // 1. The trailer.
  log_me("[%d]%s: update file %s", __LINE__, kFn, unit_path.c_str());
  U8 trailer[MMC_UPDATE_TRAILER_BYTES];
  // The size is tested first: for a shorter file the unsigned subtraction would wrap to a huge
  // offset.
  if (size < MMC_UPDATE_TRAILER_BYTES || !read_at(file.get(), size - MMC_UPDATE_TRAILER_BYTES, trailer, sizeof trailer)) {
    log_me("[%d]%s: %s is shorter than its trailer", __LINE__, kFn, unit_path.c_str());
    return;
  }
  const char* block = reinterpret_cast<const char*>(trailer);
  // 2. Model.
  if (T_MMC_bVerifyNewCodeModel(block, sizeof trailer) == FALSE) return;
  // 3. Versions.
  const U32 running = T_MMC_u32RunningVersion();
  const U32 fresh = T_MMC_u32FetchNewCodeVersion(block, sizeof trailer);
  log_me("[%d]%s: running version %u, file version %u", __LINE__, kFn, static_cast<unsigned>(running),
         static_cast<unsigned>(fresh));
  // 0 stands for a missing or unreadable version number, so such a file is skipped without a note.
  if (fresh == 0) return;
  // 4. Signature.
  if (super_user()) {
    log_me("[%d]%s: super-user mode: signature not checked", __LINE__, kFn);
  } else if (T_MMC_bVerifySignature(file.get(), size, path_map::map(kKeyFile).c_str()) == FALSE) {
    note(phrase(Mmc_UpdateInvalid));
    return;
  }
  // 5. Same version.
  if (fresh == running) {
    char text[kMessageBytes];
    // The order matters: the first "#.###" in the text takes the running version, the second the
    // file's.
    const U32 both[2] = {running, fresh};
    versions_text(Mmc_UpdateSameVersion, both, 2, text, sizeof text);
    note(text);
    return;
  }
  // 6. The state of an update, unless a navigation import runs.
  U32 saved = STATE_NORMAL_RUN;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &saved, nullptr, nullptr);
  // From here on each way out has to put the saved state back; the import check, the first refusal
  // and the end of the second question all do so.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_UPDATING_CODE, P_NORMAL);
  U32 importing = 0;
  if (H_DATABASE_bFetchU32(FOURCC("CBMI"), &importing, nullptr, nullptr) != FALSE && importing == 1) {
    log_me("[%d]%s: navigation import under way: no update", __LINE__, kFn);
    restore_state(saved);
    return;
  }
  // 7. The first question.
  T_MMC_vSetUpdateQueried();
  // Keys pressed from now on queue up as messages and are judged only inside T_MMC_vReflashWait,
  // which this same task calls later.
  U_KEYBOARD_bRegisterKeys(M_MMC, kQuestionKeys, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_REFLASH);
  char text[kMessageBytes];
  const U32 both[2] = {running, fresh};
  versions_text(Mmc_UpdateQuery, both, 2, text, sizeof text);
  set_message(text);
  U_VIEW_bRegisterLayer(T_MMC_vDrawConfirmMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  // The state must be set before show_and_wait, whose loop runs only while it still has this
  // value.
  s_eReflashState.store(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  show_and_wait(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  // 8.
  if (s_eReflashState.load() == REFLASH_ABORT) {
    restore_state(saved);
    unregister_question();
    s_eReflashState.store(REFLASH_IDLE);
    return;
  }
  // 9. The second question.
  s_numLines.store(-1);
  // An older file gets its own text naming both versions: running 5210 against file 5100 fills in
  // "5.210" and "5.100". A newer one names only its own version.
  if (fresh < running) {
    versions_text(Mmc_UpdateAbortOlder, both, 2, text, sizeof text);
  } else {
    versions_text(Mmc_UpdateAbort, &fresh, 1, text, sizeof text);
  }
  set_message(text);
  // No store is needed before this wait: the key that accepted the first question has already
  // moved the state on in T_MMC_eReflashKey.
  show_and_wait(REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE);
  // State, layer and keys are put back whatever the answer, before it is looked at. proceed() then
  // registers its own layer and the full key set.
  restore_state(saved);
  unregister_question();
  s_numLines.store(-1);
  // Anything but an explicit go-ahead ends here, including the abort that a shutdown message sets.
  if (s_eReflashState.load() != REFLASH_PROCEED) {
    s_eReflashState.store(REFLASH_IDLE);
    return;
  }
  // 10.-12.
  proceed(device, unit_path, fresh);
}

}  // namespace

// Returns nullptr for a model that is not in the table; the model check then refuses the file.
const char* T_MMC_pcBuildModelName(U32 u32Model) {
  for (const MMC_BUILD_MODEL& row : s_mmcBuildModels) {
    if (row.u32Model == u32Model) return row.pcBuildName;
  }
  return nullptr;
}

// Searches a run of zero-terminated "key=value" lines and returns the first non-empty value for
// the key. "version= 5210 beta" yields "5210": leading blanks are skipped and the value ends at
// the next one. On FALSE, acValue is an empty string.
BOOLEAN T_MMC_bScanDescription(const char* pcBlock, U32 u32Length, const char* pcKey, char (&acValue)[64]) {
  acValue[0] = '\0';
  if (pcBlock == nullptr || pcKey == nullptr) return FALSE;
  const size_t keyLen = std::strlen(pcKey);
  U32 pos = 0;
  while (pos < u32Length) {
    const char* line = pcBlock + pos;
    const void* zero = std::memchr(line, '\0', u32Length - pos);
    // A last line without a zero byte runs to the end of the block, so nothing beyond u32Length is
    // read.
    const U32 len = zero != nullptr ? static_cast<U32>(static_cast<const char*>(zero) - line) : u32Length - pos;
    if (len == 0) return FALSE;  // the empty line ends the description
    // "key=" then the value up to the first blank, at most 63 characters.
    if (len > keyLen && std::memcmp(line, pcKey, keyLen) == 0 && line[keyLen] == '=') {
      U32 i = static_cast<U32>(keyLen) + 1;
      while (i < len && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
      U32 n = 0;
      while (i < len && n < 63 && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
        acValue[n++] = line[i++];
      }
      acValue[n] = '\0';
      // A key with an empty value does not end the search; a later line with the same key may
      // still supply one.
      if (n > 0) return TRUE;
    }
    pos += len + 1;
  }
  return FALSE;
}

// Looks in the description at the start of the block first. The one at MMC_UPDATE_UNSIGNED_OFFSET
// is consulted only in super-user mode and only if the first has no value for the key.
BOOLEAN T_MMC_bFindDescriptionValue(const char* pcBlock, U32 u32Length, const char* pcKey, BOOLEAN bSuperUser,
                                    char (&acValue)[64]) {
  if (T_MMC_bScanDescription(pcBlock, u32Length, pcKey, acValue) != FALSE) return TRUE;
  // The length test also keeps the subtraction below from wrapping for a short block.
  if (bSuperUser == FALSE || pcBlock == nullptr || u32Length <= MMC_UPDATE_UNSIGNED_OFFSET) return FALSE;
  return T_MMC_bScanDescription(pcBlock + MMC_UPDATE_UNSIGNED_OFFSET, u32Length - MMC_UPDATE_UNSIGNED_OFFSET, pcKey,
                                acValue);
}

BOOLEAN T_MMC_bVerifyNewCodeModel(const char* pcBlock, U32 u32Length) {
  U32 model = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SMDL"), &model, nullptr, nullptr) == FALSE) {
    log_me("[%d]%s: no model to compare", __LINE__, kFn);
    return FALSE;
  }
  const char* mine = T_MMC_pcBuildModelName(model);
  if (mine == nullptr) {
    log_me("[%d]%s: model %u has no build name", __LINE__, kFn, static_cast<unsigned>(model));
    return FALSE;
  }
  char value[64];
  if (T_MMC_bFindDescriptionValue(pcBlock, u32Length, "model", super_user() ? TRUE : FALSE, value) == FALSE) {
    return FALSE;
  }
  // The comparison is exact, letter case included; "all" fits whichever model the unit has.
  if (std::strcmp(value, mine) == 0 || std::strcmp(value, "all") == 0) {
    log_me("[%d]%s: model %s accepted", __LINE__, kFn, value);
    return TRUE;
  }
  log_me("[%d]%s: model %s is not this unit's (%s)", __LINE__, kFn, value, mine);
  return FALSE;
}

// The version is a whole number in thousandths, so "5210" means 5.210. strtoul stops at the first
// non-digit: "5.210" would give 5, and a value without leading digits gives 0, which check_file
// treats as no version.
U32 T_MMC_u32FetchNewCodeVersion(const char* pcBlock, U32 u32Length) {
  char value[64];
  if (T_MMC_bFindDescriptionValue(pcBlock, u32Length, "version", super_user() ? TRUE : FALSE, value) == FALSE) {
    return 0;
  }
  return static_cast<U32>(std::strtoul(value, nullptr, 10));
}

U32 T_MMC_u32RunningVersion() {
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  char text[48] = {};
  U_WSTRING_vUnicode2Ascii(text, v->version, sizeof text, FALSE);
  // Brings the "5.210" form to the file's scale of thousandths. The cast cuts off the fraction, so
  // without the small addend a product such as 5209.9999 would become 5209 and the same version
  // would look newer.
  return static_cast<U32>((std::atof(text) + 0.000001) * 1000.0);
}

void T_MMC_vFormatVersion(U32 u32Version, char (&acOut)[16]) {
  // The remainder is padded to three digits: 5007 becomes "5.007", not "5.7". The largest U32
  // gives "4294967.295", which fits the 16 bytes.
  std::snprintf(acOut, sizeof acOut, "%1d.%03d", static_cast<int>(u32Version / 1000),
                static_cast<int>(u32Version % 1000));
}

// Narrow counterpart of the two-byte branch in versions_text. Placeholders beyond nCount stay in
// the text as they are, a null template gives an empty string, and a result too long for u32Size
// is cut but still terminated.
void T_MMC_vFillVersions(const char* pcTemplate, const U32* pu32Versions, int nCount, char* pcOut, U32 u32Size) {
  if (pcOut == nullptr || u32Size == 0) return;
  std::string out;
  int used = 0;
  for (const char* p = pcTemplate; p != nullptr && *p != '\0';) {
    if (used < nCount && std::strncmp(p, "#.###", 5) == 0) {
      char v[16];
      T_MMC_vFormatVersion(pu32Versions[used++], v);
      out += v;
      p += 5;
    } else {
      out += *p++;
    }
  }
  std::snprintf(pcOut, u32Size, "%s", out.c_str());
}

// Checks the RSA signature held in the file's last MMC_UPDATE_SIGNATURE_BYTES against the SHA-1
// digest of all bytes before it. Each failure to read, hash or load the key gives FALSE, just as a
// wrong signature does.
BOOLEAN T_MMC_bVerifySignature(int fd, U64 u64Size, const char* pcKeyPath) {
  if (fd < 0 || u64Size < MMC_UPDATE_TRAILER_BYTES) return FALSE;
  U8 signature[MMC_UPDATE_SIGNATURE_BYTES];
  const U64 dataLength = u64Size - MMC_UPDATE_SIGNATURE_BYTES;
  if (!read_at(fd, dataLength, signature, sizeof signature)) return FALSE;
  // A first byte of 0 is taken as "no signature", which spares hashing the whole file.
  if (signature[0] == 0) {
    log_me("[%d]%s: the file carries no signature", __LINE__, kFn);
    return FALSE;
  }
  // The digest of the data, in 512-byte reads.
  U8 digest[EVP_MAX_MD_SIZE];
  unsigned digestLength = 0;
  {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    if (md == nullptr) return FALSE;
    bool ok = EVP_DigestInit_ex(md, EVP_sha1(), nullptr) == 1;
    U8 chunk[kReadBytes];
    for (U64 at = 0; ok && at < dataLength; at += kReadBytes) {
      // The last piece is shorter: 1300 bytes of data are read as 512, 512 and 276.
      const size_t n = static_cast<size_t>(std::min<U64>(kReadBytes, dataLength - at));
      ok = read_at(fd, at, chunk, n) && EVP_DigestUpdate(md, chunk, n) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(md, digest, &digestLength) == 1 && digestLength == 20;
    EVP_MD_CTX_free(md);
    if (!ok) {
      log_me("[%d]%s: the file could not be read for its digest", __LINE__, kFn);
      return FALSE;
    }
  }
  // The platform's public key.
  FILE* keyFile = pcKeyPath != nullptr ? std::fopen(pcKeyPath, "re") : nullptr;
  if (keyFile == nullptr) {
    log_me("[%d]%s: public key %s cannot be opened", __LINE__, kFn, kKeyFile);
    return FALSE;
  }
  EVP_PKEY* key = PEM_read_PUBKEY(keyFile, nullptr, nullptr, nullptr);
  std::fclose(keyFile);
  // The key's size must equal the signature's length. The clean-up below also serves a key that
  // failed to load, as EVP_PKEY_free accepts null.
  if (key == nullptr || EVP_PKEY_base_id(key) != EVP_PKEY_RSA ||
      EVP_PKEY_size(key) != static_cast<int>(MMC_UPDATE_SIGNATURE_BYTES)) {
    log_me("[%d]%s: public key %s is not an RSA key of 1024 bits", __LINE__, kFn, kKeyFile);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return FALSE;
  }
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  // The OpenSSL calls return 1 for success and may return negative values for errors, so each is
  // compared with 1 instead of being tested for non-zero.
  const bool good = ctx != nullptr && EVP_PKEY_verify_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1()) == 1 &&
                    EVP_PKEY_verify(ctx, signature, sizeof signature, digest, digestLength) == 1;
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  // Empties this thread's OpenSSL error queue, so later users of the library do not find errors
  // left over from here.
  ERR_clear_error();
  log_me("[%d]%s: signature %s", __LINE__, kFn, good ? "good" : "wrong");
  return good ? TRUE : FALSE;
}

void T_MMC_vUpdateFlash(U32 u32Device) {
  if (u32Device >= MMC_SLOTS && u32Device != MMC_UPDATE_DOWNLOAD_DEVICE) return;
  // Two forms of the folder are kept: the host path is used to open files, the unit path goes into
  // the log and the hand-over file.
  const std::string unit = unit_folder(u32Device);
  const std::string host = path_map::map(unit);
  TORVEX_DIR* dir = FS_OpenDir(host.c_str());
  if (dir == nullptr) return;
  // The names first: the folder is not held open across the questions.
  std::vector<std::string> names;
  while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
    char name[256];
    FS_DirEnt2Name(e, name);
    if (U_FILE_bCheckExtension(name, "BIN") != FALSE) names.emplace_back(name);
  }
  FS_CloseDir(dir);
  // A file that is skipped or refused leads on to the next one, so several files may each bring up
  // their own question.
  for (const std::string& name : names) check_file(u32Device, unit + name, host + name);
}

// Works out the next state from state and key alone, without touching shared data. Right means
// "Yes" and left "No" in both questions, but their effect is reversed: right then left proceeds,
// right then right aborts. Exit aborts in both. Other keys or states change nothing and report
// FALSE through pbGood.
REFLASH_STATUS T_MMC_eReflashKey(REFLASH_STATUS eState, U32 u32Key, U32 u32Cursor, BOOLEAN* pbGood) {
  BOOLEAN good = FALSE;
  REFLASH_STATUS next = eState;
  const bool exitKey = u32Key == KEY_BIT_EXIT;
  const bool east = u32Key == KEY_BIT_CURSOR && u32Cursor == CURSOR_EAST;
  const bool west = u32Key == KEY_BIT_CURSOR && u32Cursor == CURSOR_WEST;
  if (eState == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE) {
    if (exitKey || west) next = REFLASH_ABORT;
    if (east) next = REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE;
    good = exitKey || east || west ? TRUE : FALSE;
  } else if (eState == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE) {
    // The question asks whether to abort: "Yes" (right) aborts.
    if (exitKey || east) next = REFLASH_ABORT;
    if (west) next = REFLASH_PROCEED;
    good = exitKey || east || west ? TRUE : FALSE;
  }
  if (pbGood != nullptr) *pbGood = good;
  return next;
}

// Sleeps until the card mailbox is signalled, then empties it. While a question is open this
// replaces the task's normal message handling, so messages not named here are released without
// effect.
void T_MMC_vReflashWait() {
  L_SEMA_Wait(SEMA_MBOX_MMC);
  while (MSGHEADER* msg = L_MBOX_Receive(M_MMC)) {
    const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    switch (generic->Cmd) {
      case CMD_ID_KEY_CHANGE: {
        const auto* key = reinterpret_cast<const MSG_KEY_CHANGE*>(msg);
        BOOLEAN good = FALSE;
        // Keys are applied one after another to the current state, so each queued key sees the
        // result of the one before.
        s_eReflashState.store(T_MMC_eReflashKey(static_cast<REFLASH_STATUS>(s_eReflashState.load()), key->key,
                                                key->cursor, &good));
        L_SEMA_Signal(good != FALSE ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
        break;
      }
      case CMD_ID_SCREEN_DUMP:
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        log_me("[%d]%s: screen dump dropped during the update question", __LINE__, kFn);
        break;
      case CMD_ID_SHUTDOWN:
        // The abort ends the loop in show_and_wait, so the question does not keep waiting once a
        // shutdown has been asked for.
        s_eReflashState.store(REFLASH_ABORT);
        T_MMC_vShutdownCard();
        break;
      default:
        break;
    }
    // The message belongs to this task once received; releasing it here, after the switch, covers
    // each case once.
    H_MEMORY_vDumpMail(msg);
  }
}

void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr || s_numLines.load() == -1) return;
  char text[kMessageBytes];
  // Works on a private copy, so the message lock is not held during the drawing.
  T_MMC_vReflashMessage(text, sizeof text);
  const FONT_DEF* font = wide() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, phrase(Confirm), text, font, phrase(Choice_No), phrase(Choice_Yes),
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}

void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  const auto color = [](U32 entry) -> COLOR {
    return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0;
  };
  const FONT_DEF* font = wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  switch (s_eReflashState.load()) {
    case REFLASH_STARTING: {
      // Counted before painting; T_MMC_vAwaitScreenShown relies on this when it waits for two
      // rises.
      s_u32ProgressDraws.fetch_add(1);
      const U64 now = svc_clock::mono_ns() / 1000000u;
      if (s_u64BlinkAt == 0) s_u64BlinkAt = now;
      // The colour changes only when a drawing happens: with drawings at 0, 4900 and 5100 ms, the
      // swap between entries 37 and 36 comes at 5100 and the next is due from 10100.
      if (now - s_u64BlinkAt >= kBlinkMs) {
        s_u32BlinkEntry = s_u32BlinkEntry == 37 ? 36 : 37;
        s_u64BlinkAt = now;
      }
      G_BMP_vSet(pBitmap, color(s_u32BlinkEntry));
      char text[kMessageBytes];
      T_MMC_vReflashMessage(text, sizeof text);
      U_DIALOG_vDrawDialog(pBitmap, text, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
      break;
    }
    case REFLASH_COMPLETING:
      G_BMP_vSet(pBitmap, color(39));
      U_DIALOG_vDrawDialog(pBitmap, phrase(Mmc_UpdateComplete), font, nullptr, nullptr, JUSTIFICATION_CENTER,
                           JUSTIFICATION_SCREEN_CENTER);
      break;
    case REFLASH_MMC_READ_FAILURE:
      G_BMP_vSet(pBitmap, color(38));
      U_DIALOG_vDrawDialog(pBitmap, phrase(Mmc_UpdateReadError), font, nullptr, nullptr, JUSTIFICATION_CENTER,
                           JUSTIFICATION_SCREEN_CENTER);
      break;
    default:
      break;
  }
}

REFLASH_STATUS T_MMC_eReflashState() { return static_cast<REFLASH_STATUS>(s_eReflashState.load()); }

void T_MMC_vReflashMessage(char* pcOut, U32 u32Size) {
  if (pcOut == nullptr || u32Size < 2) return;
  std::lock_guard<std::mutex> lock(s_messageMutex);
  // Copies no more than either buffer holds; a smaller destination gets a cut text.
  const U32 n = std::min<U32>(u32Size, kMessageBytes);
  std::memcpy(pcOut, s_cMessage, n);
  // Two zero bytes end the text in the two-byte form as well as in the narrow one.
  pcOut[n - 1] = '\0';
  pcOut[n - 2] = '\0';
}

// Text and drawing flag are set before the state, so a drawing that sees the new state finds its
// text in place.
void T_MMC_vSetReflashStateForTests(REFLASH_STATUS eState, const char* pcText) {
  set_message(pcText);
  s_numLines.store(0);
  s_eReflashState.store(eState);
}

U32 T_MMC_u32QuestionsShown() { return s_u32Questions.load(); }

// The count of progress drawings is left alone; its waiter measures from its own starting value,
// so an old total does no harm.
void T_MMC_vResetUpdateForTests() {
  s_u32Questions.store(0);
  s_eReflashState.store(REFLASH_IDLE);
  s_numLines.store(-1);
  std::lock_guard<std::mutex> lock(s_messageMutex);
  std::memset(s_cMessage, 0, sizeof s_cMessage);
  s_u32BlinkEntry = 37;
  s_u64BlinkAt = 0;
}

BOOLEAN T_MMC_bWriteHandOver(const char* pcUnitPath) {
  // Needed before the call below, because building a std::string from a null pointer is undefined.
  if (pcUnitPath == nullptr) return FALSE;
  return write_hand_over(pcUnitPath) ? TRUE : FALSE;
}
