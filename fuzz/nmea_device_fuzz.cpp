// One receiver, heading-sensor or remote-dongle sentence through the device
// sentence handling, as the sentence parser hands it over. The first byte
// chooses the port, its state and device family and which entry reads the
// text: the dongle entry gets the whole sentence, the device entry a name
// and its fields cut at the first comma. Each text is held in a buffer
// exactly as long as it is, so that a read past its end is caught. Whatever
// the input, a port's device family stays one of the six.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_device.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"

namespace {
NMEA_PORT_INFO* s_ports[2] = {};
void free_remote(MsgHeader* m) { H_MEMORY_vFree(m); }
NMEA_HOOKS s_hooks{};

void drain(QUEUE q) {
  U8 b = 0;
  while (L_QUEUE_Get(q, &b) == 0) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  s_ports[0] = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  s_ports[1] = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  s_hooks = NMEA_defaultHooks();
  s_hooks.postRemote = free_remote;
  NMEA_vSetHooks(&s_hooks);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SMSU"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const U8 choice = data[0];
  NMEA_PORT_INFO* port = s_ports[choice & 1];
  port->eGPSType = static_cast<GPS_TYPE>((choice >> 1) % 6);
  port->eState = (choice & 0x10) != 0 ? NMEA_STATE_ONLINE : NMEA_STATE_SCAN;
  *T_NMEA_pbCompassIdentified() = (choice & 0x20) != 0 ? TRUE : FALSE;
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  text.resize(std::strlen(text.data()) + 1);
  if ((choice & 0x40) != 0) {
    T_NMEA_vParseDongleSentence(text.data(), port);
  } else {
    char* comma = std::strchr(text.data(), ',');
    if (comma == nullptr) return 0;
    *comma = '\0';
    std::vector<char> name(text.data(), comma + 1);
    std::vector<char> fields(comma + 1, text.data() + text.size());
    T_NMEA_bParseDeviceSentence(name.data(), fields.data(), port);
  }
  FUZZ_CHECK(port->eGPSType <= GPS_TYPE_COMPASS);
  drain(Q_TRANSMIT_UART1);
  drain(Q_TRANSMIT_UART2);
  return 0;
}
