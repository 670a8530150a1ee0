// Bytes of a serial port of the NMEA task through the receive framing. The
// first byte chooses how often an element carries a driver error flag (0:
// never); every completed frame is read by the decoders the task uses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_env.h"
#include "nmea/t_nmea_rx.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned every = data[0];
  RX_PARSE_INFO info{};
  float last = 0.f;
  for (size_t i = 1; i < size; ++i) {
    U16 element = data[i];
    if (every != 0 && i % every == 0) element |= 0x0100;
    const NMEA_RX_EVENT ev = NMEA_RX_eFeed(&info, element);
    FUZZ_CHECK(info.nCharCount >= 0 && info.nCharCount <= RX_SENTENCE_BYTES);
    switch (ev) {
      case NMEA_RX_TEXT_CHECKED:
      case NMEA_RX_TEXT_BAD_SUM:
      case NMEA_RX_TEXT_PLAIN:
        FUZZ_CHECK(std::memchr(info.sSentence, '\0', RX_SENTENCE_BYTES) != nullptr);
        FUZZ_CHECK(std::strlen(info.sSentence) < static_cast<size_t>(RX_SENTENCE_BYTES));
        break;
      case NMEA_RX_UBX: {
        float m = 0;
        NMEA_RX_bUbxHorizontalAccuracy(&info, &m);
        S32 n = 0, e = 0, acc = 0;
        if (NMEA_RX_bUbxVelocity(&info, &n, &e, &acc) != FALSE) {
          BOOLEAN keep = FALSE;
          last = NMEA_RX_fSmoothCourse(last, n, e, acc, &keep);
          FUZZ_CHECK(!std::isnan(last) && last >= 0.f && last <= 360.f);
        }
        char dump[100];
        NMEA_RX_vHexDump(&info, dump, sizeof dump);
        FUZZ_CHECK(std::strlen(dump) <= 99);
        break;
      }
      case NMEA_RX_SIRF: {
        float m = 0;
        NMEA_RX_bSirfPositionError(&info, &m);
        FUZZ_CHECK(!std::isnan(m));
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
