/*
 * Holds the table of function pointers through which the NMEA code calls out, with a plain default
 * behind every entry. NMEA_hooks gives the table in force and NMEA_vSetHooks swaps a single atomic
 * pointer to it. The table is not copied, so one that is installed must live as long as it is in
 * use. Null puts the defaults back, so that pointer is never null.
 */
#include "nmea/nmea_hooks.h"

#include <atomic>
#include <cstring>

#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

namespace {

void dongle_nothing(char*, NMEA_PORT_INFO*) {}
BOOLEAN device_not_decoded(const char* pName, char*, NMEA_PORT_INFO*) {
  return std::strncmp(pName, "PTSI", 4) == 0 ? FALSE : TRUE;
}
void no_target_list(ULONG, int) {}
// Steps over the four fields of a satellite block: up to its fourth comma,
// or the end of the text ('*' or NUL) when fewer follow.
void skip_satellite(char** ppSentence, int, NMEA_PORT_INFO*, BOOLEAN) {
  char* p = *ppSentence;
  // From "05,40,083,46,12*" four commas are passed and the cursor ends on "12", the next block.
  // From "05,40*" one comma is passed and the cursor stays on the '*', so it never runs beyond the
  // text.
  for (int field = 0; field < 4; ++field) {
    while (*p != '\0' && *p != '*' && *p != ',') ++p;
    if (*p != ',') break;
    ++p;
  }
  *ppSentence = p;
}
BOOLEAN no_view(LAYER_ID) { return FALSE; }
void port_nothing(NMEA_PORT_INFO*) {}
void sentences_nothing(NMEA_PORT_INFO*, LAYER_ID) {}
void init_nothing(NMEA_RESET, NMEA_PORT_INFO*) {}
void tick_nothing(SEMA*) {}
void rate_nothing(NMEA_PORT_INFO*, int) {}
void nothing() {}
DRAW_FUNCTION* no_layer() { return nullptr; }
// Ends both texts at their first byte, so a caller's uninitialised buffer reads as an empty
// string.
void no_time(time_t, BOOLEAN, BOOLEAN, char* sTime, char* sDate, BOOLEAN* pbBlink) {
  if (sTime != nullptr) sTime[0] = 0;
  if (sDate != nullptr) sDate[0] = 0;
  if (pbBlink != nullptr) *pbBlink = FALSE;
}
void no_distance(double, UNIT_TYPE*, char* sValue) {
  if (sValue != nullptr) sValue[0] = 0;
}
U32 no_origin() { return 0; }
U32 slot_zero(U32) { return 0; }
CARD_PRESENT no_card(U32) { return NO_CARD_PRESENT; }
BOOLEAN no_volume(U32, U32*, U32*) { return FALSE; }
// The hook owns the message it is given, so dropping it means freeing it here; the sender does not
// touch it again.
void drop_remote(MsgHeader* pMessage) {
  log_me("T_NMEA: no remote-control task; message to the remote dropped");
  H_MEMORY_vFree(pMessage);
}

constexpr NMEA_HOOKS kDefaults = {
    .gpsDetected = port_nothing,
    .setupSentences = sentences_nothing,
    .setupUBloxSentences = port_nothing,
    .transmitUBloxInitialization = init_nothing,
    .transmitNavmanInitialization = init_nothing,
    .parseDongleSentence = dongle_nothing,
    .parseDeviceSentence = device_not_decoded,
    .handleTimer = tick_nothing,
    .changeBaudRate = rate_nothing,
    .handleTransmit = nothing,
    .deleteTargetListIndex = no_target_list,
    .parseSatelliteDetails = skip_satellite,
    .diagnosticViewDraw = no_layer,
    .infoTrackChartDraw = no_layer,
    .postRemote = drop_remote,
    .setupAISMenuItems = nothing,
    .isMyChartView = no_view,
    .isMyBirdsEyeView = no_view,
    .formatTime = no_time,
    .formatDistance = no_distance,
    .xOrigin = no_origin,
    .findMMCSlot = slot_zero,
    .readMMCCardType = no_card,
    .getVolumeInfoFromDeviceIndex = no_volume,
};

std::atomic<const NMEA_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const NMEA_HOOKS& NMEA_hooks() { return *s_hooks.load(); }
void NMEA_vSetHooks(const NMEA_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const NMEA_HOOKS& NMEA_defaultHooks() { return kDefaults; }
