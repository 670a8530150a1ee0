// The NMEA task's receive hand-over: bytes of the internal GPS's serial line
// through T_NMEA_vHandleReceive, which frames them and hands text sentences
// to the parser and UBX and SiRF binary frames to their handlers.
//
// Input: byte 0 holds the flags (bits 0-1 the unit's state: normal run,
// simulation, point of sale, normal run; bit 2 the course from UBX velocity;
// bit 3 the input ignored; bits 4-7 every how many elements one carries the
// driver's error flag, 0 never), the rest is the line.
//
// Whatever arrives, the queue is emptied in calls of at most a dozen frames,
// and what the binary frames publish stays usable: the heading 'IHDG' and
// the port's course are finite and within 0 to 360 degrees, the position
// error 'IEPE' finite and not negative.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_env.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_rx.h"
#include "runtime/h_database.h"
#include "runtime/system_states.h"

namespace {

constexpr U32 kStates[4] = {STATE_NORMAL_RUN, STATE_SIMULATION, STATE_POINT_OF_SALE, STATE_NORMAL_RUN};
constexpr size_t kQueueRoom = 1024;  // Q_RECEIVE_UART1

void check_heading() {
  float f = 0.f;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &f, nullptr, nullptr) != FALSE) {
    FUZZ_CHECK(std::isfinite(f) && f >= 0.f && f <= 360.f);
  }
  if (H_DATABASE_bFetchFloat(FOURCC("IEPE"), &f, nullptr, nullptr) != FALSE) {
    FUZZ_CHECK(std::isfinite(f) && f >= 0.f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  // A SiRF frame the unit does not use makes it send the switch to NMEA and
  // wait for the line to drain.
  fuzz_env::start_line_peer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const U8 flags = data[0];
  const unsigned every = flags >> 4;
  T_NMEA_vResetForTest();
  T_NMEA_vSetSystemStateForTest(kStates[flags & 3]);
  H_DATABASE_vDeleteEntry(FOURCC("IHDG"));
  H_DATABASE_vDeleteEntry(FOURCC("IEPE"));
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  FUZZ_CHECK(port != nullptr && port->pSerialInfo != nullptr);
  port->bCalculateCOG = (flags & 4) != 0 ? TRUE : FALSE;
  const BOOLEAN ignore = (flags & 8) != 0 ? TRUE : FALSE;
  const QUEUE q = port->pSerialInfo->RxDataQueue;
  L_QUEUE_Purge(q);
  size_t next = 1;
  while (next < size) {
    for (size_t room = kQueueRoom; next < size && room > 0; --room, ++next) {
      U16 element = data[next];
      if (every != 0 && next % every == 0) element |= 0x0100;
      FUZZ_CHECK(L_QUEUE_Put(q, &element) == 0);
    }
    // Each call takes at most a dozen frames; calls go on until the queue is empty.
    for (int calls = 0; L_QUEUE_Inquire(q) > 0; ++calls) {
      FUZZ_CHECK(calls <= static_cast<int>(kQueueRoom));
      const ERC before = L_QUEUE_Inquire(q);
      T_NMEA_vHandleReceive(ignore, port);
      FUZZ_CHECK(L_QUEUE_Inquire(q) < before);
      FUZZ_CHECK(std::isfinite(port->fLastCOG) && port->fLastCOG >= 0.f && port->fLastCOG <= 360.f);
      check_heading();
      // Ignored input (outside the simulation) goes in one call.
      if (ignore != FALSE && kStates[flags & 3] != STATE_SIMULATION) FUZZ_CHECK(L_QUEUE_Inquire(q) == 0);
    }
  }
  return 0;
}
