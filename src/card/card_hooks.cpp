/*
 * Holds the table of functions through which the card code calls other areas, with a default for
 * each entry. CARD_hooks() reads one atomic pointer that starts at the defaults and returns to
 * them on null. Each call reads the pointer again, so code that needs one consistent table keeps
 * the reference it got.
 */
#include "card/card_hooks.h"

#include <atomic>

#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"

namespace {

void slot_nothing(U32) {}
void close_nothing(BOOLEAN) {}
void nothing() {}
BOOLEAN no_image(U32) { return FALSE; }
BOOLEAN no_log() { return FALSE; }

// The card task sets "CSNE" to TRUE before it calls this hook, so the item is cleared here
// although nothing was exported; otherwise an export would seem to run on.
void no_export_all() {
  log_me("T_MMC: no navigation export built; nothing exported");
  H_DATABASE_bUpdateValueBoolean(FOURCC("CSNE"), FALSE, P_NORMAL);
}
void no_export_selected() { log_me("T_MMC: no navigation export built; nothing exported"); }
void no_import(U32 u32Slot) { log_me("T_MMC: no navigation import built; card %u not imported", u32Slot); }
U32 no_engine(const char*) { return 0; }

// The log line prints at most 12 characters because a full array has no terminator. pPosition
// stays unwritten, so its content means nothing after this default.
void no_mark(const char acName[12], U8 u8Icon, POINT*, BOOLEAN* pbValid) {
  log_me("T_MMC: no navigation task built; mark \"%.12s\" (icon %u) not made", acName, static_cast<unsigned>(u8Icon));
  if (pbValid != nullptr) *pbValid = FALSE;
}
BOOLEAN no_view(S32) { return FALSE; }
void no_plain_mark() { log_me("T_MMC: no navigation task built; plain mark not made"); }
BOOLEAN no_waypoint(U32, POINT*) { return FALSE; }
void zero_stamps(BOOLEAN, U32 au32Stamps[5]) {
  for (int i = 0; i < 5; ++i) au32Stamps[i] = 0;
}
void note_in_log(const char* pcText) {
  char ascii[256] = {};
  U_WSTRING_vUnicode2Ascii(ascii, pcText != nullptr ? pcText : "", sizeof ascii, FALSE);
  log_me("T_MMC: navigation note \"%s\"", ascii);
}

void end_recording_only(SR_VIEW_STATE eState) {
  if (eState == SR_VIEW_THUMBNAILS) H_DATABASE_bUpdateValueBoolean(FOURCC("CSRE"), FALSE, P_NORMAL);
}

// Give every new member an entry here: one left out would be a null pointer, and the card task
// calls through the table without testing entries.
constexpr CARD_HOOKS kDefaults = {
    .checkProfile = slot_nothing,
    .updateFlash = slot_nothing,
    .closeSonarFiles = close_nothing,
    .invalidateThumbnails = nothing,
    .updateMoviNAND = no_image,
    .closeLiveMapLog = no_log,
    .exportAllNavData = no_export_all,
    .exportSelectedNavData = no_export_selected,
    .importNavData = no_import,
    .updateTovrineEmbeddedData = no_engine,
    .setSRViewState = end_recording_only,
    .snapshotSaveComplete = nothing,
    .recordingSaveComplete = nothing,
    .deleteComplete = nothing,
    .deleteAllComplete = nothing,
    .handleNamedMarkWithIcon = no_mark,
    .isMyChartView = no_view,
    .isMyBirdsEyeView = no_view,
    .handleMark = no_plain_mark,
    .getWaypointPosition = no_waypoint,
    .historyPrepareForPlayback = nothing,
    .historyLookupColumnPingTimeStamps = zero_stamps,
    .setNavUIRawNote = note_in_log,
};

std::atomic<const CARD_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const CARD_HOOKS& CARD_hooks() { return *s_hooks.load(); }
void CARD_vSetHooks(const CARD_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const CARD_HOOKS& CARD_defaultHooks() { return kDefaults; }
