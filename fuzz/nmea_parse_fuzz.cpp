// One sentence of a port through the sentence parser and the received
// position, as the receive framing hands it over (text without its start
// character, "*hh" when checksummed). The first byte chooses the port and
// its device family; the rest is the sentence, held in a buffer exactly as
// long as the text so that a read past its end is caught. A published
// position always lies within 80 degrees of latitude and 180 of longitude,
// and its dead reckoning runs for any speed, course and time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "navdata/u_convert.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_parse.h"
#include "nmea/t_nmea_position.h"
#include "runtime/h_database.h"

namespace {
NMEA_PORT_INFO* s_ports[2] = {};
// The Mercator metres of the farthest position that can be published.
POINT s_edge{};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  s_ports[0] = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  s_ports[1] = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  const POSITION edge{80.0, 180.0};
  nv_DegrToMeter(&edge, &s_edge);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SDTM"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const U8 choice = data[0];
  NMEA_PORT_INFO* port = s_ports[choice & 1];
  port->eGPSType = static_cast<GPS_TYPE>((choice >> 1) % 6);
  port->bChannelIsAIS = FALSE;
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  const size_t length = std::strlen(text.data());
  text.resize(length + 1);
  H_DATABASE_vDeleteEntry(FOURCC("SLAT"));
  T_NMEA_vParseSentence(text.data(), port);
  S32 y = 0, x = 0;
  if (H_DATABASE_bFetchS32(FOURCC("SLAT"), &y, nullptr, nullptr) != FALSE) {
    FUZZ_CHECK(H_DATABASE_bFetchS32(FOURCC("SLON"), &x, nullptr, nullptr) != FALSE);
    FUZZ_CHECK(y >= -s_edge.y && y <= s_edge.y);
    FUZZ_CHECK(x >= -s_edge.x && x <= s_edge.x);
    const POINT here{x, y};
    POINT there{};
    const double speed = (choice & 0x80) ? 1e12 : static_cast<double>(size);
    T_NMEA_vCalFuturePos(&here, speed, static_cast<double>(choice) * 7.3, static_cast<double>(length), &there);
  }
  float v = 0.f;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDC"), &v, nullptr, nullptr) != FALSE) FUZZ_CHECK(v >= 0.f && v < 360.f);
  if (H_DATABASE_bFetchFloat(FOURCC("ISOG"), &v, nullptr, nullptr) != FALSE) FUZZ_CHECK(std::isfinite(v));
  return 0;
}
