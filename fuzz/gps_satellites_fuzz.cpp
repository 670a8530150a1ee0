// Satellite blocks of GSV sentences through the diagnostic view's parser,
// as the sentence parser hands them over (the text after the sentence's
// count fields). The first byte chooses the port, the channel, the system
// and the in-line test; the rest is the text, in a buffer exactly as long as
// it. The cursor never leaves the text, a published item always decodes to
// fields within their ranges, and the view's working list is built from it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_gpsview.h"
#include "nmea/t_nmea_parse.h"
#include "runtime/h_database.h"
#include "runtime/system_states.h"

namespace {
NMEA_PORT_INFO* s_ports[2] = {};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  s_ports[0] = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  s_ports[1] = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const U8 choice = data[0];
  NMEA_PORT_INFO* port = s_ports[choice & 1];
  const BOOLEAN glonass = (choice & 2) != 0 ? TRUE : FALSE;
  const int channel = (choice >> 2) % 23 - 1;  // -1 .. 21: the bounds and beyond
  T_NMEA_vSetSystemStateForTest((choice & 0x80) != 0 ? STATE_INLINE_TEST : STATE_NORMAL_RUN);
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  text.resize(std::strlen(text.data()) + 1);
  char* cur = text.data();
  while (*cur != '\0' && *cur != '*') {
    char* before = cur;
    T_NMEA_vParseSatelliteDetails(&cur, channel, port, glonass);
    FUZZ_CHECK(cur >= text.data() && cur < text.data() + text.size());
    if (cur == before) break;
  }
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  FUZZ_CHECK(sky.nCount >= 0 && sky.nCount <= NMEA_VIEW_SATELLITES);
  for (int i = 0; i < sky.nCount; ++i) {
    FUZZ_CHECK(sky.aSat[i].nSatNum > 0 && sky.aSat[i].nSatNum < 100);
    FUZZ_CHECK(sky.aSat[i].nElevation <= 90 && sky.aSat[i].nAzimuth < 360 && sky.aSat[i].nSNR < 100);
    FUZZ_CHECK(sky.aSat[i].nAngle < 360);
    if (i > 0) FUZZ_CHECK(sky.aSat[i - 1].nAzimuth <= sky.aSat[i].nAzimuth);
  }
  T_NMEA_u32GetAvgCnoValues(choice);
  return 0;
}
