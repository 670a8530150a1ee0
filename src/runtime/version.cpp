/*
 * Builds the displayed version texts from the build constants and the settings database, and
 * compares the stored software number with the running one at start-up. Each text is written as
 * 8-bit or 16-bit by asking the registered query at that moment, so a language change shows at the
 * next fill of the record. The two flags read FALSE until VERSION_bDetectVersionChange has run.
 */
#include "runtime/version.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "runtime/h_database.h"

namespace {

std::atomic<BOOLEAN> s_bVersionChanged{FALSE};
std::atomic<BOOLEAN> s_bUpgradingToGroupedWaypointManagement{FALSE};
std::atomic<BOOLEAN (*)()> s_unicodeQuery{nullptr};

// One static record, refilled by every call.
VERSION_INFO s_versionInfo{};

bool wide() {
  // Loaded once, so the pointer tested is the pointer called even if another thread replaces it in
  // between.
  BOOLEAN (*query)() = s_unicodeQuery.load();
  return query != nullptr && query();
}

// The text in the current language's form, at most `limit` bytes (0: no
// limit beyond the field). A wide text ends with a zero unit when room remains.
void put_text(char* dest, size_t field, const char* text, size_t limit) {
  // Clearing the whole field removes the previous call's text and supplies the terminator that
  // strncpy leaves out when the text fills room - 1 bytes.
  std::memset(dest, 0, field);
  const size_t room = (limit == 0 || limit > field) ? field : limit;
  if (!wide()) {
    std::strncpy(dest, text, room - 1);
    return;
  }
  size_t units = 0;
  // Only whole units are written: a room of 20 bytes takes ten characters. "2.3" becomes 0, '2',
  // 0, '.', 0, '3'.
  for (; text[units] != '\0' && 2 * (units + 1) <= room; ++units) {
    dest[2 * units] = 0;
    dest[2 * units + 1] = text[units];
  }
}

// Appends in the same form, after the last non-zero unit.
void append_text(char* dest, size_t field, const char* text) {
  if (!wide()) {
    const size_t used = std::strlen(dest);
    // The test keeps the unsigned subtraction from wrapping when the field is already full.
    if (used + 1 < field) std::strncat(dest, text, field - used - 1);
    return;
  }
  // strlen would stop at the first byte, the zero high half of a unit, so the end is sought in
  // pairs. After "800" units is 3 and "Mhz" fills bytes 6 to 11.
  size_t units = 0;
  while (2 * units + 1 < field && (dest[2 * units] != 0 || dest[2 * units + 1] != 0)) ++units;
  for (size_t i = 0; text[i] != '\0' && 2 * (units + 1) <= field; ++i, ++units) {
    dest[2 * units] = 0;
    dest[2 * units + 1] = text[i];
  }
}

bool fetch_valid(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) && valid;
}

}  // namespace

const VERSION_INFO* VERSION_pversion_infoGetCurrentVersion() {
  char text[32];
  VERSION_INFO& v = s_versionInfo;

  std::snprintf(text, sizeof text, "%d", static_cast<int>(VERSION_CPU_MHZ));
  put_text(v.speed, sizeof v.speed, text, 20);
  append_text(v.speed, sizeof v.speed, "Mhz");

  U32 revision = 0;
  if (H_DATABASE_bFetchU32(FOURCC("CREV"), &revision, nullptr, nullptr)) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(revision));
  } else {
    std::snprintf(text, sizeof text, "---");
  }
  put_text(v.rev, sizeof v.rev, text, 20);

  // The minor number is padded to three digits: 2 and 330 give "2.330", and a minor of 5 would
  // give "2.005".
  std::snprintf(text, sizeof text, "%1d.%03d", static_cast<int>(VERSION_MAJOR), static_cast<int>(VERSION_MINOR));
  put_text(v.version, sizeof v.version, text, 40);
  put_text(v.date, sizeof v.date, VERSION_BUILD_DATE, 40);
  return &v;
}

BOOLEAN VERSION_bDetectVersionChange() {
  U32 stored = 0;
  const bool have_version = fetch_valid(FOURCC("SFVR"), &stored);
  // A missing or invalid "SFVR", as well as a different number, counts as a change.
  const BOOLEAN changed = (have_version && stored == VERSION_NUMBER) ? FALSE : TRUE;
  s_bVersionChanged.store(changed);

  U32 start = 0;
  U32 end = 0;
  // Any missing or invalid value leaves this false and so raises the upgrade flag, even when the
  // version itself is unchanged.
  const bool same_groups =
      have_version && fetch_valid(FOURCC("SAGS"), &start) && fetch_valid(FOURCC("SAGE"), &end) && start == end;
  s_bUpgradingToGroupedWaypointManagement.store(same_groups ? FALSE : TRUE);

  if (!changed) return FALSE;
  // Comes after both flags are stored, and they keep their values for the rest of the run. A
  // second call would find the new number and clear the changed flag.
  H_DATABASE_bUpdateValueU32(FOURCC("SFVR"), VERSION_NUMBER, P_NORMAL);
  return TRUE;
}

BOOLEAN VERSION_bIsVersionChanged() { return s_bVersionChanged.load(); }

BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement() { return s_bUpgradingToGroupedWaypointManagement.load(); }

void VERSION_vSetUnicodeLanguageQuery(BOOLEAN (*query)()) { s_unicodeQuery.store(query); }

// The registered language query stays in place.
void VERSION_vResetForTests() {
  s_bVersionChanged.store(FALSE);
  s_bUpgradingToGroupedWaypointManagement.store(FALSE);
}
