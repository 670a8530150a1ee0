/*
 * Carries settings between the NVRAM store and the system database, in both directions. The start
 * brings the store to the current version, loads the header entries and then the others, applies
 * the test lists, and only after that publishes "TNVR" and starts the save timer. From then on the
 * loop hands each fired semaphore to T_NVRAM_vHandle, which saves or drains the mailbox. A changed
 * header item is written as soon as its message arrives, while other items wait for a save or an
 * explicit request. The signal exit action can run a save from another thread, so a mutex covers
 * the whole save.
 */
#include "runtime/t_nvram.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/runtime_hooks.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

// No id here begins with 'F', so a save in a restricted state writes no 'F' item at all. A list
// shorter than the count would still compile, with zeros in the missing places.
const FOURCHARID s_4chSaveAlways[NVR_SAVE_ALWAYS_COUNT] = {
    FOURCC("SCUO"), FOURCC("CREV"), FOURCC("SCFO"), FOURCC("SFVR"), FOURCC("SMDL"), FOURCC("SENB"), FOURCC("SENU"),
    FOURCC("SEDB"), FOURCC("SEDU"), FOURCC("SEIB"), FOURCC("SEIU"), FOURCC("SETB"), FOURCC("SLNG"), FOURCC("SIMT"),
    FOURCC("SCOM"), FOURCC("SCOP"), FOURCC("SNNS"), FOURCC("SFID"), FOURCC("SFSR"), FOURCC("STMD"), FOURCC("SDBV"),
    FOURCC("SDEN"), FOURCC("SNNT"), FOURCC("SMAC"), FOURCC("SNMV"),
};

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_nvram";

// The task's own state: touched by the task's thread only (tests drive the
// same calls from one thread).
TIMER_INFO* s_pSaveSettings = nullptr;
// One save at a time: the task's own, or the one a SIGTERM or SIGINT runs
// in the signals thread before the process ends.
std::mutex s_saveMutex;

void save_before_the_end() {
  T_NVRAM_vHandleDataSave();
  log_me("NVRAM: settings saved before the end");
}

// The noreturn promise rests on U_RESET_vReset not coming back; callers have no return of their
// own after a fatal call.
[[noreturn]] void fatal(U32 line, const char* text) {
  ERROR_error(kSourceName, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

FOURCHARID id_of(const std::string& name) {
  if (name.size() != 4) return 0;
  return MAKE_FOURCHARID(name[0], name[1], name[2], name[3]);
}

// A stored value into the database at P_NORMAL: a plain write when the item
// exists, else one that gives it plain attributes.
void load_into_database(const NVR_ENTRY& entry) {
  // With null for every output the fetch only tests whether the item exists.
  if (H_DATABASE_bFetch(entry.id, nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateValue(entry.id, DB_U32(entry.data.u32Val), P_NORMAL);
  } else {
    H_DATABASE_bUpdateEverything(entry.id, DB_U32(entry.data.u32Val), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

// Leaves bRegistered to the callers, which set it once the item's value has been loaded or
// written. The flag keeps a repeated start from registering the item twice.
void subscribe_header(UNIT_HEADER_CONTROL& h) {
  if (h.bRegistered) return;
  if (!H_DATABASE_bRegisterForDataWithConditions(h.id, M_NVRAM, TRUE, FALSE, FALSE)) {
    fatal(590, "Database: problem registering");
  }
}

// Writes the database's valid value of a header item to the store, durably.
void write_header_from_database(const UNIT_HEADER_CONTROL& h) {
  // An item that is absent or not valid leaves the store as it was and is no error.
  DB_DATA_TYPE value{};
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetch(h.id, &value, &valid, nullptr) || !valid) return;
  const NVR_ENTRY entry{h.id, value};
  if (!H_NVRAM_bWriteFCID(&entry) || !H_NVRAM_bFlashWriteBack()) {
    fatal(730, "NVRAM - error writing header");
  }
}

// Flushed at once: a start that finds no marker, and no damage to explain it, wipes the store.
void write_version_marker() {
  const NVR_ENTRY entry{FOURCC("NVER"), DB_U32(NVR_VERSION_MARKER)};
  H_NVRAM_bWriteFCID(&entry);
  H_NVRAM_vFlashWriteBack();
}

}  // namespace

void T_NVRAM_vInitHardware() {
  NVR_STATE state = H_NVRAM_eInit();
  if (state == STATE_HARDWARE_FAILURE) fatal(349, "NVR Hardware Failure");
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CNVR"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A fresh store gets its marker before the check below, so it passes that check and is not
  // wiped.
  if (state == STATE_VIRGIN) write_version_marker();

  NVR_ENTRY version{};
  const BOOLEAN stored = H_NVRAM_bReadUnitHeaderEntry(0, &version);
  // The test is for equality, so a store with any other marker, higher or lower, goes on to the
  // wipe.
  if (stored && version.data.u32Val == NVR_VERSION_MARKER) return;
  // The version entry itself was damaged (the load has said so): the store
  // is of this version all the same, and what it kept stays.
  if (!stored && H_NVRAM_bLostToDamage(FOURCC("NVER"))) {
    write_version_marker();
    return;
  }
  // An older store, or one without a version entry that no damage explains:
  // keep the unit's identity, start the store afresh. A store without a
  // version cannot be trusted, and ending the process here would end every
  // start the same way.
  if (stored) {
    log_me("NVRAM: store version %08X, %08X wanted: store wiped", version.data.u32Val, NVR_VERSION_MARKER);
  } else {
    log_me("NVRAM - no NVR version number: store wiped");
  }
  // These two must come before the wipe, while the store still holds the items to find.
  H_NVRAM_vVersionChangeFindAndSave(FOURCC("SMDL"));
  H_NVRAM_vVersionChangeFindAndSave(FOURCC("SCFO"));
  H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
  state = H_NVRAM_eInit();
  if (state == STATE_HARDWARE_FAILURE) fatal(349, "NVR Hardware Failure");
  // Written after the wipe, which would otherwise take the marker with it.
  write_version_marker();
}

namespace {

void T_NVRAM_vReadHeaderItems() {
  for (U32 i = 0; i < NVR_HEADER_ENTRIES; ++i) {
    UNIT_HEADER_CONTROL& h = s_4chHeader[i];
    // An unused place is skipped and does not end the loop, so entries behind it are still
    // handled.
    if (h.id == NVR_HEADER_END) continue;
    NVR_ENTRY entry{};
    if (H_NVRAM_bReadUnitHeaderEntry(i, &entry)) {
      // A version entry read from the store stays out of the database and is not subscribed to.
      if (h.id == FOURCC("NVER")) continue;
      load_into_database(entry);
      subscribe_header(h);
      h.bRegistered = TRUE;
    } else {
      // Here the database fills the gap in the store. Subscribing before copying means that a
      // change made between the two steps still arrives as a message; in the other order it would
      // be missed.
      subscribe_header(h);
      write_header_from_database(h);
      h.bRegistered = TRUE;
    }
  }
}

// Each loop ends at the first index its read refuses, so an empty store loads nothing.
void T_NVRAM_vReadItems() {
  NVR_ENTRY entry{};
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &entry); ++i) load_into_database(entry);
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &entry); ++i) load_into_database(entry);
}

bool in_save_always(FOURCHARID id) {
  for (FOURCHARID s : s_4chSaveAlways) {
    if (s == id) return true;
  }
  return false;
}

// The kind of an item's numbers as the database holds it.
NVR_TEST_ITEM_KIND test_item_kind(FOURCHARID id) {
  // Items that load_into_database had to create carry D_UNKNOWN, so an item known only from the
  // store has no known kind here.
  DB_ATTRIBUTES extra{};
  if (H_DATABASE_bFetch(id, nullptr, nullptr, &extra) == FALSE || extra.DataType == D_UNKNOWN) {
    return NVR_TEST_ITEM_UNKNOWN;
  }
  // The kinds H_DATABASE_DataType reads as DF_SIGNED32 (it ends the process
  // for kinds it has no format for, so it is not asked).
  switch (extra.DataType) {
    case D_POSITION_LAT_MM:
    case D_POSITION_LON_MM:
    case D_PERCENT:
    case D_SIGNED32:
    case D_ELEVATION_ANGLE:
      return NVR_TEST_ITEM_SIGNED;
    default:
      return NVR_TEST_ITEM_UNSIGNED;
  }
}

// The items the testing aid wrote at start. Never destroyed: a task may ask
// while the process ends.
std::mutex& s_givenMutex = *new std::mutex;
std::vector<FOURCHARID>& s_given = *new std::vector<FOURCHARID>;  // guarded by s_givenMutex

// The testing aid of the unit's restart tests: TORVEX_NVR_SET="SCFO=5,SUDS=2"
// writes the listed items (decimal values, a '-' for a signed item such as the
// simulated boat's start "SNLT", "SNLN" west or south; owner P_NORMAL) once
// the store is loaded; TORVEX_NVR_SHOW="SCFO,SUDS" logs their values as loaded. Unset,
// nothing happens.
void run_test_hooks() {
  // The show list goes first, so it logs what the store held and not what the set list is about to
  // write.
  if (const char* show = std::getenv("TORVEX_NVR_SHOW")) {
    std::string list = show;
    // With "SCFO,SUDS" pos runs 0, 5, 10 and the loop ends above the length of 9. Allowing pos to
    // equal the length means a trailing comma yields one more, empty item, which is refused and
    // logged.
    for (size_t pos = 0; pos <= list.size();) {
      const size_t comma = std::min(list.find(',', pos), list.size());
      const std::string name = list.substr(pos, comma - pos);
      U32 value = 0;
      S64 unused = 0;
      BOOLEAN valid = FALSE;
      FOURCHARID id = 0;
      const char* why = nullptr;
      // The added "=0" completes a bare id, so both lists share one check of the id; the parsed
      // value is dropped.
      if (T_NVRAM_bReadTestItem(name + "=0", &id, &unused, &why) == FALSE) {
        log_me("NVRAM test: TORVEX_NVR_SHOW item \"%.40s\" refused: %s", name.c_str(), why);
      } else if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr)) {
        log_me("NVRAM test: %s = %u", name.c_str(), value);
      } else {
        log_me("NVRAM test: %s absent", name.c_str());
      }
      pos = comma + 1;
    }
  }
  if (const char* set = std::getenv("TORVEX_NVR_SET")) T_NVRAM_vSetTestItems(set);
}

void handle_message(GENERIC_MESSAGE* msg) {
  switch (msg->Cmd) {
    case CMD_ID_SHUTDOWN:
      // The timer goes before the last save, and the cleared pointer lets a second shutdown
      // message pass without releasing it again.
      if (s_pSaveSettings != nullptr) {
        L_TIMER_Stop(s_pSaveSettings);
        L_TIMER_Release(s_pSaveSettings);
        s_pSaveSettings = nullptr;
      }
      T_NVRAM_vHandleDataSave();
      break;
    case CMD_ID_NEW_DATA: {
      const auto* m = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
      // Other changed items are left for the next save.
      if (H_NVRAM_bIsHeaderId(m->FourCharId)) {
        const NVR_ENTRY entry{m->FourCharId, m->dbValue};
        H_NVRAM_bWriteFCID(&entry);
        H_NVRAM_vFlashWriteBack();
        log_me("NVRAM: header item %s written", FOURCHARID_Name(m->FourCharId).text);
      }
      break;
    }
    // Puts the stored "SLNG" back into the database; when the store has none, the database keeps
    // its value.
    case CMD_ID_RESET_POS: {
      NVR_ENTRY entry{FOURCC("SLNG"), DB_U32(0)};
      if (H_NVRAM_bGetItemByID(&entry)) H_DATABASE_bUpdateValue(entry.id, entry.data, P_NORMAL);
      break;
    }
    case CMD_ID_WRITE_TO_HEADER: {
      const auto* m = reinterpret_cast<const MSG_NVRAM_WRITE_TO_HEADER*>(msg);
      for (UNIT_HEADER_CONTROL& h : s_4chHeader) {
        // An item already registered needs nothing, since each change to it is written as it
        // arrives.
        if (h.id != m->id || h.id == NVR_HEADER_END || h.bRegistered) continue;
        subscribe_header(h);
        write_header_from_database(h);
        h.bRegistered = TRUE;
      }
      break;
    }
    case CMD_ID_WRITE_TO_NVR: {
      const auto* m = reinterpret_cast<const MSG_NVRAM_WRITE_TO_NVR*>(msg);
      // The id's low byte is its first character. Only the two letters that the save walks are
      // accepted.
      const char first = static_cast<char>(m->id & 0xFF);
      DB_DATA_TYPE value{};
      if ((first == 'F' || first == 'S') && H_DATABASE_bFetch(m->id, &value, nullptr, nullptr)) {
        const NVR_ENTRY entry{m->id, value};
        if (H_NVRAM_bWriteFCID(&entry)) H_NVRAM_vFlashWriteBack();
      }
      break;
    }
    // Only the store is wiped: the database keeps its values, and a later save writes back those
    // it finds missing from the store.
    case CMD_ID_SCRATCH_NVR:
      H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
      break;
    case CMD_ID_READ_SONAR_DATA: {
      auto* m = reinterpret_cast<MSG_READ_SONAR_DATA*>(msg);
      m->bSuccess = H_NVRAM_bReadSonarData(m->pSonarData);
      break;
    }
    case CMD_ID_WRITE_SONAR_DATA: {
      auto* m = reinterpret_cast<MSG_WRITE_SONAR_DATA*>(msg);
      m->bSuccess = H_NVRAM_bWriteSonarData(m->pSonarData);
      H_NVRAM_vFlashWriteBack();
      break;
    }
    case CMD_ID_READ_PERSONALIZED: {
      auto* m = reinterpret_cast<MSG_READ_PERSONALIZED*>(msg);
      m->bSuccess = H_NVRAM_bReadPersonalizationData(m->pPersonData);
      break;
    }
    case CMD_ID_WRITE_PERSONALIZED: {
      auto* m = reinterpret_cast<MSG_WRITE_PERSONALIZED*>(msg);
      m->bSuccess = H_NVRAM_bWritePersonalizationData(m->pPersonData);
      H_NVRAM_vFlashWriteBack();
      break;
    }
    default:  // CMD_ID_READ_NMEA2K_DATA, CMD_ID_WRITE_NMEA2K_DATA and others
      break;
  }
}

}  // namespace

// The checks run from the left and the first failure gives the reason; *pId and *pValue are set
// only on success. "SCFO=5" has its '=' at index 4 and gives the value 5.
BOOLEAN T_NVRAM_bReadTestItem(const std::string& item, FOURCHARID* pId, S64* pValue, const char** ppWhy) {
  const size_t eq = item.find('=');
  if (item.empty()) {
    *ppWhy = "empty";
    return FALSE;
  }
  if (eq == std::string::npos) {
    *ppWhy = "no '=' and value";
    return FALSE;
  }
  if (eq != 4) {
    *ppWhy = "the id is not four characters";
    return FALSE;
  }
  for (size_t i = 0; i < 4; ++i) {
    const char c = item[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
      *ppWhy = "the id holds a character other than a letter, digit or '_'";
      return FALSE;
    }
  }
  // The '=' is known to be at index 4, so the string has at least five characters and this cannot
  // throw; "SCFO=" gives an empty string.
  const std::string digits = item.substr(5);
  if (digits.empty()) {
    *ppWhy = "the value is missing";
    return FALSE;
  }
  const bool negative = digits[0] == '-';
  if (negative && digits.size() == 1) {
    *ppWhy = "the value is missing";
    return FALSE;
  }
  U64 value = 0;
  for (size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
    const char c = digits[i];
    if (c < '0' || c > '9') {
      *ppWhy = "the value is not a decimal number";
      return FALSE;
    }
    // The limits are tested after every digit, so the value before this step is at most 4294967295
    // and the result at most 42949672959, which 64 bits hold however long the input is.
    value = value * 10 + static_cast<U64>(c - '0');
    // The magnitude may reach 2147483648 here, so "-2147483648" passes and "-2147483649" is
    // refused.
    if (negative && value > 0x80000000ull) {
      *ppWhy = "the value is below -2147483648";
      return FALSE;
    }
    if (value > 0xFFFFFFFFull) {
      *ppWhy = "the value exceeds 4294967295";
      return FALSE;
    }
  }
  *pId = id_of(item.substr(0, 4));
  *pValue = negative ? -static_cast<S64>(value) : static_cast<S64>(value);
  return TRUE;
}

// The kind narrows the range first, then the 32-bit limits apply to every kind. The bits are the
// two's complement form: -5 gives 0xFFFFFFFB for a signed or unknown item and is refused for an
// unsigned one.
BOOLEAN T_NVRAM_bFitTestValue(S64 s64Value, NVR_TEST_ITEM_KIND eKind, U32* pBits, const char** ppWhy) {
  if (s64Value < 0 && eKind == NVR_TEST_ITEM_UNSIGNED) {
    *ppWhy = "the item is not signed";
    return FALSE;
  }
  if (s64Value > 0x7FFFFFFFll && eKind == NVR_TEST_ITEM_SIGNED) {
    *ppWhy = "the value exceeds 2147483647, the largest of a signed item";
    return FALSE;
  }
  // Values from T_NVRAM_bReadTestItem are already within these limits; the test matters for other
  // callers.
  if (s64Value < -0x80000000ll || s64Value > 0xFFFFFFFFll) {
    *ppWhy = "the value does not fit 32 bits";
    return FALSE;
  }
  *pBits = static_cast<U32>(static_cast<U64>(s64Value) & 0xFFFFFFFFull);
  return TRUE;
}

void T_NVRAM_vSetTestItems(const char* pList) {
  // A null list counts as an empty one, which gives a single refused item in the log.
  const std::string list = pList != nullptr ? pList : "";
  for (size_t pos = 0; pos <= list.size();) {
    const size_t comma = std::min(list.find(',', pos), list.size());
    const std::string item = list.substr(pos, comma - pos);
    FOURCHARID id = 0;
    S64 value = 0;
    U32 bits = 0;
    const char* why = nullptr;
    // The order matters: the kind is looked up by the id that the first call sets, and a failed
    // first call leaves its own reason in why.
    if (T_NVRAM_bReadTestItem(item, &id, &value, &why) != FALSE &&
        T_NVRAM_bFitTestValue(value, test_item_kind(id), &bits, &why) != FALSE) {
      // The value's sign picks the call, not the item's kind. A signed item's positive value is at
      // most 2147483647, so its bits are the same either way.
      if (value < 0) {
        H_DATABASE_bUpdateValueS32(id, static_cast<S32>(value), P_NORMAL);
        log_me("NVRAM test: %s set to %d", FOURCHARID_Name(id).text, static_cast<S32>(value));
      } else {
        H_DATABASE_bUpdateValueU32(id, bits, P_NORMAL);
        log_me("NVRAM test: %s set to %u", FOURCHARID_Name(id).text, bits);
      }
      std::lock_guard<std::mutex> lock(s_givenMutex);
      // An id listed twice is stored twice, which the search in T_NVRAM_bGivenAtStart tolerates.
      s_given.push_back(id);
    } else {
      log_me("NVRAM test: TORVEX_NVR_SET item \"%.40s\" refused: %s", item.c_str(), why);
    }
    pos = comma + 1;
  }
}

BOOLEAN T_NVRAM_bGivenAtStart(FOURCHARID id) {
  std::lock_guard<std::mutex> lock(s_givenMutex);
  for (FOURCHARID g : s_given) {
    if (g == id) return TRUE;
  }
  return FALSE;
}

BOOLEAN T_NVRAM_bGivenItemHolds(FOURCHARID id, BOOLEAN bForced) {
  if (bForced == FALSE) return FALSE;
  BOOLEAN done = FALSE;
  const bool pending = H_DATABASE_bFetchBoolean(FOURCC("SQCD"), &done, nullptr, nullptr) == FALSE || done == FALSE;
  return pending ? T_NVRAM_bGivenAtStart(id) : FALSE;
}

void T_NVRAM_vStart() {
  log_me("[%d]%s: LWP ID %ld", 178, "T_NVRAM_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A true result is taken to mean that the item existed already.
  if (H_DATABASE_bUpdateEverythingBoolean(FOURCC("CNVR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES)) {
    fatal(295, "Somebody else registered the NVR status");
  }
  T_NVRAM_vInitHardware();
  T_NVRAM_vReadHeaderItems();
  T_NVRAM_vReadItems();
  // Runs after the load, so that listed values replace stored ones, and before "TNVR", so that
  // tasks waiting for it see them.
  run_test_hooks();
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    fatal(305, "Somebody else registered the NVR Task Maibox");
  }
  // Installed only after the load, so a signal during the load does not save a half-filled
  // database.
  L_UTILS_vSetSignalExitAction(save_before_the_end);
  s_pSaveSettings = L_TIMER_Start(nullptr, NVR_SAVE_PERIOD_MS, NVR_SAVE_PERIOD_MS, SEMA_NVRAM_UPDATE);
  // The task goes on without the timer; the saves at shutdown and on a signal do not depend on it.
  if (s_pSaveSettings == nullptr) log_me("NVRAM: no timer for the periodic save");
  RUNTIME_hooks().vSetupBacklight(4);
}

void T_NVRAM_vHandle(SEMA fired) {
  if (fired == SEMA_NVRAM_UPDATE) {
    T_NVRAM_vHandleDataSave();
    return;
  }
  if (fired != SEMA_MBOX_NVRAM) return;
  // Drains the mailbox until it is empty. The header goes to H_MEMORY_vDumpMail last, because
  // handle_message reads the message and writes results into it.
  while (MSGHEADER* header = L_MBOX_Receive(M_NVRAM)) {
    handle_message(reinterpret_cast<GENERIC_MESSAGE*>(header));
    H_MEMORY_vDumpMail(header);
  }
}

void T_NVRAM_vMain() {
  T_NVRAM_vStart();
  static const SEMA waitList[] = {SEMA_MBOX_NVRAM, SEMA_NVRAM_UPDATE, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired > 0) T_NVRAM_vHandle(fired);
  }
}

// Holds the lock from the state check to the flush, so two saves never interleave.
void T_NVRAM_vHandleDataSave() {
  std::lock_guard<std::mutex> lock(s_saveMutex);
  U32 state = 0;
  if (!H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr)) return;
  const bool restricted = state == STATE_BURN_IN || state == STATE_POINT_OF_SALE;
  for (const char letter : {'F', 'S'}) {
    // A new zeroed control for each letter starts that walk from the beginning.
    MULTI_FETCH_CONTROL_STRUCTURE walk{};
    walk.cMatch = letter;
    while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
      // This comes before the header test, so a restricted state holds back header items too.
      if (restricted && !in_save_always(walk.id)) continue;
      const NVR_ENTRY entry{walk.id, walk.data};
      if (H_NVRAM_bIsHeaderId(walk.id)) {
        H_NVRAM_bWriteFCID(&entry);
        continue;
      }
      NVR_ENTRY stored{walk.id, DB_U32(0)};
      // Only a missing or different value is written: stored 5 against 5 in the database is
      // skipped, against 7 it is written.
      if (!H_NVRAM_bGetItemByID(&stored) || stored.data.u32Val != walk.data.u32Val) {
        H_NVRAM_bWriteFCID(&entry);
      }
    }
  }
  H_NVRAM_vFlashWriteBack();
}

void T_NVRAM_vResetForTests() {
  // Removed first, so that a signal no longer starts a save while the store is being reset.
  L_UTILS_vSetSignalExitAction(nullptr);
  if (s_pSaveSettings != nullptr) {
    L_TIMER_Stop(s_pSaveSettings);
    L_TIMER_Release(s_pSaveSettings);
    s_pSaveSettings = nullptr;
  }
  H_NVRAM_vResetForTests();
  std::lock_guard<std::mutex> lock(s_givenMutex);
  s_given.clear();
}
