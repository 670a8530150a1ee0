/*
 * Records sonar pings to a card and checks the headers of finished recordings. Opening claims a
 * numbered folder and writes the header file beside it; each saved ping then goes through a value
 * block into its slot's data file, next into that slot's index, and at intervals the header is
 * rewritten so its counts match. Closing writes the header a last time and either keeps or deletes
 * the recording. Two locks guard the state, the writer's and the statistics', and the writer's is
 * taken first when both are held. The statistics code serves playback too and posts its figures to
 * the database. Loading decodes a header and compares it with the files around it before accepting
 * it.
 */
#include "card/t_mmc_record.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "card/t_mmc_devices.h"
#include "card/t_mmc_playback.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_file.h"
#include "runtime/u_mmc.h"
#include "runtime/svc_clock.h"
#include "runtime/u_wstring.h"
#include "sonar/sonar_states.h"

namespace {

constexpr const char* kSave = "T_MMC_vSaveRawDataToMMC";
constexpr U32 kNameTries = 21;
// A stored number at or above this restarts the numbering at 1.
constexpr U32 kLastNumber = 99999;
// Used twice: opening is refused with this much free or less, and a running recording reports a
// full card when its estimate falls to it.
constexpr U32 kFullKB = 200;
constexpr U8 kMarkIcon = 28;
// A slot still counts as pinging for this many records after its own last one, so a beam that
// stops drops out as the reference.
constexpr U8 kCountdown = 8;
// Lies outside the slot numbers, so a comparison with a real slot fails while no reference beam is
// known.
constexpr U32 kNoBeam = 255;
// A record must start below 2^31: the unit's file positions are 32-bit and
// signed, and the index keeps 32-bit offsets.
constexpr S64 kMaxRecordStart = S64{1} << 31;
constexpr int kPriorityRaise = 10;
// While recording the header and the indexes reach the card at least this
// often (on the unit's clock): a power cut loses at most the pings since.
constexpr U64 kKeepCurrentMs = 2000;

// The writer's state: the process task's, but a remount for chart data or a
// transfer closes the recording from another task, so it is guarded.
std::recursive_mutex s_writerMutex;
std::string s_path;  // the recording folder; empty when none is open
FILE* s_son[SONAR_RECORD_SLOTS] = {};
// Opened and closed together with the slot's data file; both stay null until the slot's first
// ping.
BUFFERED_IO_CONTROL* s_idx[SONAR_RECORD_SLOTS] = {};
// Lies beside the recording folder, not in it, so removing the folder does not remove it.
FILE* s_headerFile = nullptr;
std::string s_headerName;
std::string s_name;  // "R%05d"
SONAR_RECORD_THUMB_HEADER s_SRHeader{};
// Counts records over all slots together; its value before the increment is the number written
// into the record.
U32 s_u32RecordIndex = 0;
U32 s_u32StartMs = 0;
U32 s_u32CurrentTime = 0;
U32 s_u32FirstPeriod = 0;
U32 s_u32PingSizeBytes = 0;
// Bytes of complete records in all data files; index and header bytes are not included.
U64 s_u64TotalBytes = 0;
// Read once at opening and not refreshed; the space left later is worked out from it and the bytes
// written.
VOL_INFO s_vol{};
U8 s_u8Countdown[SONAR_RECORD_SLOTS] = {};
U32 s_u32LowBeam = kNoBeam;
U8 s_u8CurrentSlot = 0;
bool s_bComplete = false;
bool s_bFullShown = false;
bool s_bKeptOnce = false;
U64 s_u64KeptAtMs = 0;
U8 s_au8Record[SON_RECORD_BUFFER_BYTES];

// The statistics' state (process task while recording, playback reader
// while playing; never both at once).
std::mutex s_statsMutex;
// Armed at opening; the next ping then sets the baseline instead of yielding a period.
bool s_bInitInfoParms = true;
U32 s_u32PrevRefTime = 0;
U32 s_u32PrevBytes = 0;
U32 s_u32PeriodCount = 0;
// 64 bits wide, so the sum of many 32-bit periods does not overflow before the average is taken.
U64 s_u64PeriodTotal = 0;
U32 s_u32LastShownTime = 0;

// ---- Database ----
bool fetch_u32(const char (&id)[5], U32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_s32(const char (&id)[5], S32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_float(const char (&id)[5], float* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
bool fetch_bool(const char (&id)[5]) {
  BOOLEAN v = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FOURCC(id), &v, &valid, nullptr) != FALSE && valid != FALSE && v != FALSE;
}
void put_u32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_bool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Cuts off rather than rounds: 12.37 gives 123. Zero, negative values and NaN all give 0, because
// the comparison fails for them.
U32 tenths(float v) { return v > 0.0f ? static_cast<U32>(v * 10.0f) : 0; }

// The heading word: "IHDC" (else "IHDG") in tenths with the valid bit, while
// "IHDG" is valid; else 0.
U32 heading_word() {
  float hdg = 0.0f;
  if (!fetch_float("IHDG", &hdg)) return 0;
  float hdc = 0.0f;
  const float v = fetch_float("IHDC", &hdc) ? hdc : hdg;
  return tenths(v) | SON_VALUE_VALID;
}
U32 speed_word() {
  // The valid bit keeps a real speed of 0 apart from no speed, which is a plain 0. The depth word
  // has no such bit, so there the two look alike.
  float spd = 0.0f;
  return fetch_float("ISPD", &spd) ? (tenths(spd) | SON_VALUE_VALID) : 0;
}
U32 depth_word() {
  float dep = 0.0f;
  return fetch_float("IDEP", &dep) ? tenths(dep) : 0;
}

// A frequency code of the header's mask: the value of the item named by the
// setting `setting`.
U32 frequency_code(const char (&setting)[5], bool side, bool extended) {
  U32 item = 0, value = 0;
  // Two lookups: the setting holds the id of another database item, and that item holds the
  // frequency. If the setting cannot be read, value stays 0 and the code falls to the default
  // branch.
  if (fetch_u32(setting, &item)) {
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchU32(item, &value, &valid, nullptr);
  }
  if (!side) {
    // The extended form moves the whole set up by 8, so 812 gives 3 or 11. The largest result is
    // 12, which still fits the four bits kept by the caller.
    const U32 code = value == 812 ? 3 : value == 262 ? 1 : value == 1210 ? 4 : 2;
    return extended ? code + 8 : code;
  }
  // For the side beams 812 and 262 keep their code whether extended or not; only 1210 and the
  // default change.
  if (value == 812) return 3;
  if (value == 262) return 1;
  if (value == 1210) return extended ? 5 : 4;
  return extended ? 3 : 2;
}

// Fills bits 16-31 of the beam mask and leaves the low half to the slot bits. With SCFE on, SCFT
// at 10 and both codes at 2, the result is 0x221A0000: 10 + 16 is 0x1A, and each code takes four
// bits above it.
U32 upper_mask_bits() {
  U32 mask = 0;
  if (fetch_bool("SCFE")) {
    U32 ft = 10;
    // The default is set again after a failed fetch, whatever that fetch left in ft.
    if (!fetch_u32("SCFT", &ft)) ft = 10;
    mask |= ((ft + 16) & 0xFF) << 16;
  }
  mask |= (frequency_code("SDIF", false, fetch_bool("SCIE")) & 0xF) << 24;
  mask |= (frequency_code("SSIF", true, fetch_bool("SCJE")) & 0xF) << 28;
  return mask;
}

// ---- Files ----
std::string slot_file(U32 slot, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "/B%03u.%s", static_cast<unsigned>(slot), ext);
  return s_path + name;
}

// Handles one flat level, which is what the recorder creates. Names starting with a dot are
// skipped, which also keeps "." and ".." out; rmdir succeeds only if nothing is left inside.
void remove_tree(const std::string& folder) {
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::remove((folder + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  rmdir(folder.c_str());
}

// The slot digit of a card path: the last character of its device part.
U8 slot_of(const std::string& path) {
  char device[U_FILE_NAME_SIZE + 1];
  std::snprintf(device, sizeof device, "%s", path.c_str());
  U_FILE_vMarkDeviceName(device);
  const size_t n = std::strlen(device);
  // A device part that does not end in a digit counts as slot 0, the same answer as for a real
  // slot 0.
  return (n > 0 && device[n - 1] >= '0' && device[n - 1] <= '9') ? static_cast<U8>(device[n - 1] - '0') : 0;
}

bool volume_of(const std::string& path, VOL_INFO* v) {
  char device[4096];
  std::snprintf(device, sizeof device, "%s", path.c_str());
  U_FILE_vMarkDeviceName(device);
  return T_MMC_bGetVolumeInfoFromDeviceName(device, v) != FALSE;
}

// The calling task's priority raised for the length of a write.
class PriorityRaise {
 public:
  PriorityRaise() : m_task(L_TASK_GetID(0)) {
    if (m_task == MAINTHREAD) return;
    m_old = L_TASK_GetPriority(m_task);
    // A smaller number is a higher priority here. The test keeps the result at 1 or more: 50
    // becomes 40, while 10 stays as it is.
    if (m_old > kPriorityRaise) {
      L_TASK_SetPriority(m_task, static_cast<PRIORITY>(m_old - kPriorityRaise));
      m_raised = true;
    }
  }
  ~PriorityRaise() {
    // Runs on each way out of the caller, including the early returns after a write error, so the
    // raised priority cannot outlast the write.
    if (m_raised) L_TASK_SetPriority(m_task, m_old);
  }
  PriorityRaise(const PriorityRaise&) = delete;
  PriorityRaise& operator=(const PriorityRaise&) = delete;

 private:
  TASK m_task;
  PRIORITY m_old = 0;
  bool m_raised = false;
};

// Clears the counters but not the path or the file handles. It must run after an open recording is
// closed, because the closing header is built from these same counters.
void reset_writer() {
  s_u32RecordIndex = 0;
  s_u64TotalBytes = 0;
  s_u32LowBeam = kNoBeam;
  std::fill(std::begin(s_u8Countdown), std::end(s_u8Countdown), 0);
  s_u32StartMs = 0;
  s_u32CurrentTime = 0;
  s_u32FirstPeriod = 0;
  s_u32PingSizeBytes = 0;
  s_bFullShown = false;
  s_bKeptOnce = false;
  s_u64KeptAtMs = 0;
  s_vol = VOL_INFO{};
}

void fill_header(const std::string& name) {
  SONAR_RECORD_THUMB_HEADER& h = s_SRHeader;
  // Also clears the beam mask; the slot bits are then collected ping by ping, and the counts and
  // times are added only when the header is written.
  h = SONAR_RECORD_THUMB_HEADER{};
  h.u8Version = SONAR_RECORD_VERSION;
  U32 water = 0;
  h.u8WaterType = fetch_u32("SSWA", &water) ? static_cast<U8>(water) : 255;
  float volts = 0.0f;
  // Tenths of a volt, rounded and capped at 255: 12.64 gives 126, and anything from 25.5 up gives
  // 255. No reading gives 0.
  h.u8BatteryVoltage = fetch_float("IVLT", &volts) && volts > 0.0f
                           ? static_cast<U8>(std::min(255L, std::lround(volts * 10.0f)))
                           : 0;
  S32 lat = 0, lon = 0;
  const bool hasLat = fetch_s32("ILAT", &lat);
  const bool hasLon = fetch_s32("ILON", &lon);
  // The flag needs both coordinates, yet each one that was read is stored below on its own, so a
  // nonzero coordinate does not mean the position is valid.
  h.bWaypointValid = (hasLat && hasLon) ? TRUE : FALSE;
  U32 model = 0;
  fetch_u32("SMDL", &model);
  h.u32ModelNumber = model;
  float t = 0.0f;
  // Adding a half before the cut rounds to the nearest whole number, 21.6 to 22; results that
  // would be negative become 0.
  h.u32Temperature = fetch_float("ITMP", &t) && t + 0.5f > 0.0f ? static_cast<U32>(t + 0.5f) : 0;
  float bar = 0.0f;
  h.u32Pressure = fetch_float("IBAR", &bar) && bar + 0.5f > 0.0f ? static_cast<U32>(bar + 0.5f) : 0;
  U32 dtm = 0;
  h.u32WaypointDateTime = fetch_u32("IDTM", &dtm) ? dtm : 0;
  h.s32WaypointX = hasLon ? lon : 0;
  h.s32WaypointY = hasLat ? lat : 0;
  // The load check rebuilds this name from the header file's own name and rejects the recording if
  // they differ, so the two must stay in step.
  std::snprintf(h.acWaypointName, sizeof h.acWaypointName, "%s.SON", name.c_str());
}

void post_view_start(U8 slot, const std::string& name) {
  MBOX view{};
  // Checked before the message is allocated, so nothing has to be freed when there is no receiver.
  // The header and the volume figures must already be filled in, as the message copies from both.
  if (H_DATABASE_bFetchMailbox(FOURCC("TVUE"), &view) == FALSE) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_PING_VIEW_START>(CMD_ID_PING_START);
  msg->u32StartDateTime = s_SRHeader.u32WaypointDateTime;
  msg->u32CardAvailableKB = s_vol.u32FreeKB;
  msg->u32CardSizeKB = s_vol.u32TotalKB;
  msg->u8DeviceNumber = slot;
  std::snprintf(msg->sFileName, sizeof msg->sFileName, "%.7s", name.c_str());
  H_MEMORY_eSendMail(view, reinterpret_cast<MSGHEADER*>(msg), NORMAL_PRIORITY);
}

// The header as it stands: counts, times, last size and the mask with its
// upper bits, written over the start of the header file. FALSE when it did
// not reach the file.
bool write_header() {
  // Works on a copy, so the upper mask bits are taken fresh from the settings at each write and do
  // not pile up in the kept header when a setting changes during the recording.
  SONAR_RECORD_THUMB_HEADER h = s_SRHeader;
  h.u32NumberOfPings = s_u32RecordIndex;
  h.u32TotalTimeMs = s_u32CurrentTime;
  h.u32PingSizeBytes = s_u32PingSizeBytes;
  h.u32FirstPingPeriodMs = s_u32FirstPeriod;
  h.u32BeamMask |= upper_mask_bits();
  U8 bytes[SONAR_RECORD_HEADER_BYTES];
  T_MMC_vEncodeRecordHeader(h, bytes);
  return std::fseek(s_headerFile, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, s_headerFile) == sizeof bytes &&
         std::fflush(s_headerFile) == 0;
}

// Brings the card up to date while recording: the records already written,
// then the index entries held in memory, then the header that counts them,
// each forced to the card. A recording cut by a power loss plays up to here.
void keep_current() {
  bool ok = true;
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    // The call stands before "&& ok" so that a failure on one file does not skip the forcing of
    // the others. The data streams are unbuffered, so there is nothing to flush first.
    if (s_son[i] != nullptr) ok = ::fdatasync(fileno(s_son[i])) == 0 && ok;
  }
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    if (s_idx[i] == nullptr) continue;
    ok = U_MMC_nBufferedWriteOut(s_idx[i]) == 0 && ok;
    if (s_idx[i]->pFile != nullptr) ok = ::fdatasync(fileno(s_idx[i]->pFile)) == 0 && ok;
  }
  if (s_headerFile != nullptr) ok = write_header() && ::fdatasync(fileno(s_headerFile)) == 0 && ok;
  // The recording goes on: what could not be forced now is tried again at
  // the next keep, and the close writes everything once more.
  if (!ok) log_me("[%d]%s: the recording could not be brought up to date on the card", __LINE__, kSave);
}

// The caller holds the writer lock. Data and index files are closed before the header is written,
// so the last header counts pings whose files are already finished.
void close_files(BOOLEAN bRemove) {
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    if (s_son[i] != nullptr) std::fclose(s_son[i]);
    s_son[i] = nullptr;
    if (s_idx[i] != nullptr && U_MMC_nBufferedClose(s_idx[i]) != 0 && U_MMC_nBufferedClose(s_idx[i]) != 0) {
      log_me("[%d]%s: index file of slot %u could not be closed", __LINE__, "T_MMC_vCloseSonarMMCFiles", i);
    }
    s_idx[i] = nullptr;
  }
  // The path is cleared here, which marks the recording as closed, but the removal further down
  // still needs the folder's name.
  const std::string folder = s_path;
  s_path.clear();
  if (s_headerFile != nullptr) {
    // Without a single ping no header is written and s_bComplete stays false, so the thumbnail and
    // save-complete hooks are not called.
    if (s_u32RecordIndex != 0 && write_header()) s_bComplete = true;
    std::fclose(s_headerFile);
    s_headerFile = nullptr;
  }
  if (!bRemove) {
    if (s_bComplete) {
      CARD_hooks().invalidateThumbnails();
      s_bComplete = false;
      CARD_hooks().recordingSaveComplete();
    }
  } else {
    if (!s_headerName.empty()) std::remove(s_headerName.c_str());
    if (!folder.empty()) remove_tree(folder);
    s_bComplete = false;
  }
  s_headerName.clear();
  sync();
}

// The common stop after a write error: the pings recorded so far are kept and CSRE is switched
// off.
void end_with(SAVE_STATUS status) {
  T_MMC_vShowStatus(status, nullptr);
  close_files(FALSE);
  put_bool("CSRE", FALSE);
}

}  // namespace

BOOLEAN T_MMC_bRecordingOpen() {
  std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
  return s_path.empty() ? FALSE : TRUE;
}

const char* T_MMC_pcRecordingPathForTests() {
  static std::string copy;
  std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
  // The copy is static so that the returned text outlives the lock; it holds until the next call
  // changes it.
  copy = s_path;
  return copy.c_str();
}

void T_MMC_vHandleWaypointLanguage(char acDest[12], const char* pcName) {
  std::memset(acDest, 0, SONAR_RECORD_NAME_BYTES);
  if (pcName == nullptr) return;
  const size_t len = std::strlen(pcName);
  // Here the name is copied plainly, up to 11 characters, with the zero left by the memset.
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) {
    std::memcpy(acDest, pcName, std::min<size_t>(len, SONAR_RECORD_NAME_BYTES - 1));
    return;
  }
  const U32 language = nCurrentLanguage();
  size_t at = 0;
  // In the wide form the name is shortened to its first character and its tail, each stored as a
  // zero byte and the character. R00012 becomes R0012, or R012 when the two-byte prefix is used.
  // Both forms take 10 bytes, which leaves two zero bytes at the end.
  size_t tail = 4;
  if (language >= 23 && language <= 25) {
    acDest[at++] = static_cast<char>(0xFD);
    acDest[at++] = static_cast<char>(0xFF);
    tail = 3;
  }
  auto wide = [&](char c) {
    acDest[at++] = 0;
    acDest[at++] = c;
  };
  if (len == 0) return;
  wide(pcName[0]);
  const size_t rest = std::min(tail, len - 1);
  for (size_t i = len - rest; i < len; ++i) wide(pcName[i]);
}

BOOLEAN T_MMC_bOpenSonarMMCFiles() {
  std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
  // A recording still open is closed and kept; this has to come before the reset, since its last
  // header needs the old counters.
  if (!s_path.empty()) close_files(FALSE);
  reset_writer();
  static const char* const kFolders[] = {"RECORD", nullptr};
  char* folder = T_MMC_pcDeviceMakeDirectory(kFolders, nullptr);
  if (folder == nullptr) return FALSE;
  const std::string parent = std::string(folder) + "/";
  H_MEMORY_vFree(folder);

  U32 first = 0;
  // SFSR holds the number used last, so the search starts one above it. A missing value or 99999
  // starts again at 1.
  if (!fetch_u32("SFSR", &first) || first >= kLastNumber) first = 0;
  first += 1;
  U32 used = 0;
  char name[16] = {};
  for (U32 n = first; n < first + kNameTries; ++n) {
    std::snprintf(name, sizeof name, "R%05u", static_cast<unsigned>(n));
    // mkdir both tests and claims the name: it fails on an existing folder, so an older recording
    // is not written over. Any other failure also just uses up a try.
    if (mkdir((parent + name).c_str(), 0777) == 0) {
      used = n;
      break;
    }
  }
  if (used == 0) {
    log_me("[%d]%s: no free recording name from R%05u", __LINE__, "T_MMC_bOpenSonarMMCFiles",
           static_cast<unsigned>(first));
    // Moves the search window on by one for the next attempt: with 40 stored, R00041 to R00061
    // were tried, and the next opening starts at R00042.
    put_u32("SFSR", first);
    return FALSE;
  }
  put_u32("SFSR", used);
  s_name = name;
  s_path = parent + name;
  s_headerName = s_path + ".DAT";
  s_headerFile = std::fopen(s_headerName.c_str(), "wb");
  if (s_headerFile == nullptr) {
    // The folder already exists at this point, so the opening is undone with removal. The number
    // stays used.
    close_files(TRUE);
    return FALSE;
  }
  const U8 slot = slot_of(s_path);
  if (!volume_of(s_path, &s_vol)) s_vol = VOL_INFO{};
  // Zero bytes per block marks a volume that could not be read; the space test is then left out
  // and the recording goes ahead.
  if (s_vol.u32BytesPerBlock != 0 && s_vol.u32FreeKB <= kFullKB) {
    log_me("[%d]%s: card nearly full (%u KB free)", __LINE__, "T_MMC_bOpenSonarMMCFiles", s_vol.u32FreeKB);
    close_files(TRUE);
    return FALSE;
  }
  fill_header(s_name);
  post_view_start(slot, s_name);
  char mark[SONAR_RECORD_NAME_BYTES];
  T_MMC_vHandleWaypointLanguage(mark, s_name.c_str());
  CARD_hooks().handleNamedMarkWithIcon(mark, kMarkIcon, nullptr, nullptr);
  T_MMC_vInitViewParameters();
  return TRUE;
}

void T_MMC_vSaveRawDataToMMC(const PING_DESCRIPTOR* pPing) {
  std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
  if (s_path.empty() || pPing == nullptr) return;
  const U8 slot = T_MMC_u8StoredSlot(pPing->u8Transducer, pPing->Beam);
  if (slot >= SONAR_RECORD_SLOTS) {
    log_me("[%d]%s: beam %u cannot be recorded", __LINE__, kSave, static_cast<unsigned>(pPing->Beam));
    end_with(MMC_WRITE_ERROR);
    return;
  }
  // Files are created at a slot's first ping, so only beams that really ping have files, matching
  // the bits set in the header's mask.
  if (s_son[slot] == nullptr) {
    s_son[slot] = std::fopen(slot_file(slot, "SON").c_str(), "wb");
    if (s_son[slot] != nullptr) {
      // Each record goes to the card with its one write, before its index
      // entry can: an index entry never points past what reached the card.
      std::setvbuf(s_son[slot], nullptr, _IONBF, 0);
      s_idx[slot] = U_MMC_psBufferedOpen(slot_file(slot, "IDX").c_str(), "wb", nullptr, 0);
    }
    if (s_son[slot] == nullptr || s_idx[slot] == nullptr) {
      log_me("[%d]%s: files of slot %u cannot be created", __LINE__, kSave, static_cast<unsigned>(slot));
      end_with(MMC_WRITE_ERROR);
      return;
    }
  }
  PriorityRaise raise;
  // Taken before the write: this is where the record starts, and it becomes the index entry's
  // offset. errno is saved at once because later calls may change it.
  const S64 offset = ftello(s_son[slot]);
  const int offsetErrno = errno;
  if (s_u32RecordIndex == 0) {
    s_u32StartMs = pPing->u32TimeStampMilliSeconds;
    s_u32CurrentTime = 0;
  } else {
    // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a ping at
    // 0x10 give 32 ms.
    s_u32CurrentTime = pPing->u32TimeStampMilliSeconds - s_u32StartMs;
    // The period runs from the first to the second record of the recording, whichever slots they
    // belong to.
    if (s_u32RecordIndex == 1) s_u32FirstPeriod = s_u32CurrentTime;
  }
  SON_RECORD_VALUES values{};
  values.u32RecordIndex = s_u32RecordIndex;
  values.u32TimeStampMs = s_u32CurrentTime;
  values.u32HeadingWord = heading_word();
  values.u32SpeedWord = speed_word();
  values.u32DepthWord = depth_word();
  values.u8Slot = slot;
  const U32 built = T_MMC_u32BuildPingRecord(s_au8Record, pPing, values);
  // The header's count, last size and beam mask take the record as it is
  // built, before it goes to the card: a record cut by the card's end or by
  // the length limit is counted (the index, which playback follows, is not).
  ++s_u32RecordIndex;
  s_u32PingSizeBytes = built;
  s_SRHeader.u32BeamMask |= 1u << slot;
  s_u8CurrentSlot = slot;
  if (offset < 0 || offset >= kMaxRecordStart) {
    const int err = offsetErrno;
    log_me("ECT ECT - errno=%d %s Beam=%d s_u32PingSizeBytes=%x u32CurrentFilePosition=%x\n", err,
           std::strerror(err), static_cast<int>(slot), built, static_cast<U32>(offset));
    T_MMC_vShowStatus(MMC_FILE_TOO_BIG, nullptr);
    close_files(FALSE);
    put_bool("CSRE", FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  if (std::fwrite(s_au8Record, 1, built, s_son[slot]) != built) {
    log_me("[%d]%s: record of slot %u not written (errno %d)", __LINE__, kSave, static_cast<unsigned>(slot), errno);
    end_with(MMC_WRITE_ERROR);
    return;
  }
  s_u64TotalBytes += built;
  U8 entry[IDX_ENTRY_BYTES];
  // The cast loses nothing, since offsets of 2^31 and above were turned away earlier.
  T_MMC_vEncodeIndexEntry(s_u32CurrentTime, static_cast<U32>(offset), entry);
  if (U_MMC_nBufferedWrite(entry, IDX_ENTRY_BYTES, s_idx[slot]) != static_cast<int>(IDX_ENTRY_BYTES)) {
    log_me("[%d]%s: index of slot %u not written", __LINE__, kSave, static_cast<unsigned>(slot));
    end_with(MMC_WRITE_ERROR);
    return;
  }
  // The lowest slot still counting becomes the reference beam. The current slot is reloaded only
  // afterwards, so the first record of all finds no reference. With slots 0 and 2 alternating, the
  // second record finds slot 0 at 8, lowers it to 7 and picks it.
  U32 low = kNoBeam;
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    if (s_u8Countdown[i] == 0) continue;
    --s_u8Countdown[i];
    if (low == kNoBeam) low = i;
  }
  s_u32LowBeam = low;
  s_u8Countdown[slot] = kCountdown;
  const U64 now = svc_clock::mono_ms();
  // The first record is brought to the card at once, so even a very short recording has a header;
  // later ones follow the interval, measured from the start of the previous keep.
  if (!s_bKeptOnce || now - s_u64KeptAtMs >= kKeepCurrentMs) {
    keep_current();
    s_bKeptOnce = true;
    s_u64KeptAtMs = now;
  }
  // Comes last because it reads the byte total, time and reference beam set above. The writer lock
  // is still held here.
  T_MMC_vUpdateViewParameters(pPing, PLAYBACK_MODE_RECORD);
}

void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove) {
  std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
  if (s_path.empty() && s_headerFile == nullptr) return;
  close_files(bRemove);
}

BOOLEAN T_MMC_bSeekRecordSlotForTests(U32 u32Slot, S64 s64Offset) {
  std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
  if (u32Slot >= SONAR_RECORD_SLOTS || s_son[u32Slot] == nullptr) return FALSE;
  // Moves the position only, so the next save sees a large start offset without gigabytes being
  // written first.
  return fseeko(s_son[u32Slot], static_cast<off_t>(s64Offset), SEEK_SET) == 0 ? TRUE : FALSE;
}

U32 T_MMC_u32LowBeamPinging() {
  U32 mask = 0;
  if (!fetch_u32("CSBP", &mask)) return kNoBeam;
  // The lowest set bit of the CSBP mask is the reference for playback: a mask of binary 1010 gives
  // 1. An empty mask gives no beam.
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    if (mask & (1u << i)) return i;
  }
  return kNoBeam;
}

void T_MMC_vInitViewParameters() {
  std::lock_guard<std::mutex> lock(s_statsMutex);
  s_bInitInfoParms = true;
}

namespace {

bool reverse_group(U32 mode) {
  // Relies on the order of the mode values, as forward_group does; a new mode placed between the
  // limits joins the group.
  return (mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_REVERSE_SLOW) || mode == PLAYBACK_MODE_END_FILL;
}
bool forward_group(U32 mode) { return mode >= PLAYBACK_MODE_FORWARD_SLOW && mode <= PLAYBACK_MODE_4XFORWARD; }

}  // namespace

void T_MMC_vUpdateViewParameters(const PING_DESCRIPTOR* pPing, U32 u32PlaybackMode) {
  const bool recording = u32PlaybackMode == PLAYBACK_MODE_RECORD;
  U32 reference = 0, bytes = 0, time = 0;
  U8 beam = 0;
  if (recording) {
    std::lock_guard<std::recursive_mutex> lock(s_writerMutex);
    reference = s_u32LowBeam;
    bytes = static_cast<U32>(s_u64TotalBytes);
    time = s_u32CurrentTime;
    beam = s_u8CurrentSlot;
  } else {
    reference = T_MMC_u32LowBeamPinging();
    bytes = T_MMC_u32PlaybackRecordOffset();
    time = T_MMC_u32PlaybackTimeStamp();
    // The signed offset is added modulo 2^32, so a negative one moves the time back.
    if (reverse_group(u32PlaybackMode)) time += static_cast<U32>(T_MMC_s32PlaybackReverseOffset());
    if (pPing != nullptr) beam = pPing->Beam;
  }
  std::lock_guard<std::mutex> lock(s_statsMutex);
  if (pPing == nullptr) {
    // Without a ping the shown time moves only in the direction of play, so a late or stale time
    // cannot make it jump the other way. Other modes leave it alone.
    const bool moved = ((reverse_group(u32PlaybackMode) && time < s_u32LastShownTime) ||
                        (forward_group(u32PlaybackMode) && time > s_u32LastShownTime));
    if (moved) {
      put_u32("CRTS", time);
      s_u32LastShownTime = time;
    }
    put_u32("CRBS", bytes);
    return;
  }
  if (s_bInitInfoParms) {
    s_bInitInfoParms = false;
    s_u32PeriodCount = 0;
    s_u64PeriodTotal = 0;
    s_u32PrevRefTime = time;
    s_u32PrevBytes = bytes;
    s_u32LastShownTime = time;
    put_u32("CRCP", 0);
    put_u32("CRAV", 0);
    put_u32("CRTS", time);
    // There is no earlier byte count to subtract yet, so the size comes from this ping's samples,
    // capped at the largest record.
    put_u32("CRPB", SON_RECORD_HEADER_BYTES + std::min<U32>(pPing->u32NumberOfSamples, MAX_SAMPLES_PER_PING));
    put_u32("CRBS", bytes);
    return;
  }
  // Figures are taken from one reference ping to the next, so they span the other beams' pings
  // between them. Reference times of 1000, 1120 and 1260 give periods of 120 and 140 and an
  // average of 130. The difference is taken either way round because playback can run backwards.
  if (beam == reference) {
    const U32 period = time >= s_u32PrevRefTime ? time - s_u32PrevRefTime : s_u32PrevRefTime - time;
    ++s_u32PeriodCount;
    s_u64PeriodTotal += period;
    put_u32("CRCP", period);
    put_u32("CRAV", static_cast<U32>(s_u64PeriodTotal / s_u32PeriodCount));
    put_u32("CRTS", time);
    put_u32("CRPB", bytes - s_u32PrevBytes);
    put_u32("CRBS", bytes);
    s_u32PrevRefTime = time;
    s_u32PrevBytes = bytes;
    s_u32LastShownTime = time;
    return;
  }
  put_u32("CRBS", bytes);
  if (!recording) return;
  // The free-space test runs on the other beams' pings only, so a recording
  // of one beam is never stopped by it.
  std::lock_guard<std::recursive_mutex> writer(s_writerMutex);
  if (s_path.empty() || s_bFullShown || s_vol.u32BytesPerBlock == 0) return;
  // An estimate from the space at opening and the data bytes since: 5000 KB free and 4800 KB
  // written leave 200, which counts as full. The status is shown once per recording, and the files
  // are not closed here.
  const S64 left = static_cast<S64>(s_vol.u32FreeKB) - static_cast<S64>(s_u64TotalBytes / 1024);
  if (left > static_cast<S64>(kFullKB)) return;
  s_bFullShown = true;
  T_MMC_vShowStatus(MMC_FULL, nullptr);
  CARD_hooks().setSRViewState(SR_VIEW_THUMBNAILS);
}

namespace {

long file_bytes(const std::string& path) {
  struct stat st {};
  // An empty file gives 0 and passes as present; -1 stands for a missing path or something that is
  // not a regular file.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

// Returns the first reason to reject the recording, or null when it is accepted. The cheap checks
// on the header come first; the beam files are looked up only once those pass.
const char* T_MMC_pcRecordHeaderFault(const char* pcDatPath, long lFileBytes, const SONAR_RECORD_THUMB_HEADER* h) {
  if (pcDatPath == nullptr || h == nullptr) return "no header";
  if (lFileBytes != static_cast<long>(SONAR_RECORD_HEADER_BYTES)) return "not a 64-byte header";
  if (h->u8Version != SONAR_RECORD_VERSION) return "unknown version";
  if (h->bWaypointValid != FALSE && h->bWaypointValid != TRUE) return "start position flag is neither on nor off";
  // The start waypoint is named after the recording itself.
  std::string base = pcDatPath;
  const size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  // For a path ending in R00012.DAT the header must carry R00012.SON, in upper or lower case; a
  // name too long for the field is rejected.
  const std::string wanted = base + ".SON";
  if (wanted.size() >= SONAR_RECORD_NAME_BYTES ||
      strncasecmp(h->acWaypointName, wanted.c_str(), SONAR_RECORD_NAME_BYTES) != 0) {
    return "start waypoint not named after the recording";
  }
  const U32 beams = h->u32BeamMask & ((1u << SONAR_RECORD_SLOTS) - 1u);
  // Only bits 5 to 15 must be clear. The upper half carries the frequency settings, so 0x221A0005
  // passes this test.
  if ((h->u32BeamMask & 0xFFE0u) != 0) return "unknown beam mask bits";
  if (h->u32NumberOfPings == 0 || beams == 0) return "no pings";
  if (h->u32PingSizeBytes < SON_RECORD_HEADER_BYTES || h->u32PingSizeBytes > SON_RECORD_HEADER_BYTES + MAX_SAMPLES_PER_PING) {
    return "ping size out of range";
  }
  if (h->u32FirstPingPeriodMs > h->u32TotalTimeMs) return "first period past the length";
  // Every beam the header names has its files, and the indexes hold the
  // pings it counts (one more when the last write was refused).
  // The recording's folder: the header's path without its extension.
  std::string folder = pcDatPath;
  // The dot is looked for after the last slash, so a dot in a parent folder's name does not cut
  // the path short.
  const size_t extension = folder.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (extension != std::string::npos) folder.resize(extension);
  U64 entries = 0;
  for (U32 i = 0; i < SONAR_RECORD_SLOTS; ++i) {
    if ((beams & (1u << i)) == 0) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/B%03u.", static_cast<unsigned>(i));
    const long son = file_bytes(folder + name + "SON");
    const long idx = file_bytes(folder + name + "IDX");
    if (son < 0 || idx < 0) return "a beam's files are missing";
    entries += static_cast<U64>(idx) / IDX_ENTRY_BYTES;
  }
  // With 100 index entries a header count of 101 passes and 102 does not. More entries than pings
  // is accepted, since the indexes reach the card before the header that counts them.
  if (h->u32NumberOfPings > entries + 1) return "more pings than the indexes hold";
  return nullptr;
}

BOOLEAN T_MMC_bLoadRecordingHeader(const char* pcName, THUMBNAIL_HEADER_TYPE* pDest) {
  // FALSE here or for a file that cannot be opened leaves the destination untouched; for a damaged
  // header the destination is cleared and flagged instead.
  if (pcName == nullptr || pDest == nullptr || pDest->recording == nullptr) return FALSE;
  FILE* f = std::fopen(pcName, "rb");
  if (f == nullptr) return FALSE;
  U8 bytes[SONAR_RECORD_HEADER_BYTES] = {};
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  SONAR_RECORD_THUMB_HEADER h{};
  T_MMC_vDecodeRecordHeader(bytes, &h);
  // The real file size is used only after a full read, so a longer file is rejected as well as a
  // shorter one.
  const long size = got == sizeof bytes ? file_bytes(pcName) : static_cast<long>(got);
  if (const char* fault = T_MMC_pcRecordHeaderFault(pcName, size, &h)) {
    // Listed as damaged: nothing of the header is shown, and it is not played.
    log_me("[%d]%s: recording \"%s\" is damaged (%s)", __LINE__, "T_MMC_vHandleLoadRecording", pcName, fault);
    *pDest->recording = SONAR_RECORD_THUMB_HEADER{};
    pDest->bWrongSizeThumbnail = TRUE;
    return FALSE;
  }
  *pDest->recording = h;
  VOL_INFO vol{};
  // An unreadable volume only shows its sizes as 0; the recording still loads.
  if (!volume_of(pcName, &vol)) vol = VOL_INFO{};
  pDest->u32CardSizeKB = vol.u32TotalKB;
  pDest->u32CardAvailableKB = vol.u32FreeKB;
  return TRUE;
}

void T_MMC_vHandleLoadRecording(MSG_LOAD_THUMBNAIL* pMsg) {
  if (pMsg == nullptr) return;
  if (pMsg->pFilename != nullptr) {
    T_MMC_bLoadRecordingHeader(pMsg->pFilename, pMsg->pThumbnailDestination);
    // The handler owns the file name and frees it whether or not the load worked; the null keeps
    // it from being freed again through the message. The outcome reaches the sender only through
    // the destination.
    H_MEMORY_vFree(pMsg->pFilename);
    pMsg->pFilename = nullptr;
  }
}
