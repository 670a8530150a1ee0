#include "nmea/nmea_hooks.h"

#include <atomic>

#include "runtime/h_memory.h"
#include "runtime/l_utils.h"

namespace {

void parse_nothing(char*, NMEA_PORT_INFO*) {}
void port_nothing(NMEA_PORT_INFO*) {}
void sentences_nothing(NMEA_PORT_INFO*, LAYER_ID) {}
void init_nothing(NMEA_RESET, NMEA_PORT_INFO*) {}
void tick_nothing(SEMA*) {}
void rate_nothing(NMEA_PORT_INFO*, int) {}
void nothing() {}
DRAW_FUNCTION* no_layer() { return nullptr; }
void drop_remote(MsgHeader* pMessage) {
  log_me("T_NMEA: no remote-control task; message to the remote dropped");
  H_MEMORY_vFree(pMessage);
}

constexpr NMEA_HOOKS kDefaults = {
    .parseSentence = parse_nothing,
    .gpsDetected = port_nothing,
    .setupSentences = sentences_nothing,
    .setupUBloxSentences = port_nothing,
    .transmitUBloxInitialization = init_nothing,
    .transmitNavmanInitialization = init_nothing,
    .handleTimer = tick_nothing,
    .changeBaudRate = rate_nothing,
    .aisInitStruct = nothing,
    .diagnosticViewDraw = no_layer,
    .infoTrackChartDraw = no_layer,
    .postRemote = drop_remote,
};

std::atomic<const NMEA_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const NMEA_HOOKS& NMEA_hooks() { return *s_hooks.load(); }
void NMEA_vSetHooks(const NMEA_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const NMEA_HOOKS& NMEA_defaultHooks() { return kDefaults; }
