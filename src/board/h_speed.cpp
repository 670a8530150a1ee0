/*
 * Turns the pulses counted between two calls into a speed: count and elapsed time give a rate, the
 * band table gives knots, and a hook converts the unit. The first call only sets the time
 * reference and leaves *pfData unwritten.
 */
#include "board/h_speed.h"

#include <cmath>

#include "board/board_hooks.h"
#include "board/dd_speed.h"
#include "runtime/l_timer.h"

const float SpeedConvFactor[11] = {2.2063894f, 2.0027227f, 1.7651114f, 1.6293337f, 1.7007420f, 1.8330004f,
                                   1.8669449f, 1.8669449f, 1.9008893f, 1.9348012f, 1.9188033f};

namespace {

constexpr double kPlausibleLimit = 50.0;

// Only the speed task calls the facade: no lock.
BOOLEAN firstAccess = TRUE;
TICKS s_time = 0;  // reference of the elapsed-time measure
TICKS ticks = 0;
U32 pulses = 0;
BOOLEAN s_bFound = FALSE;

}  // namespace

void H_SPEED_vInit(void) { DD_SPEED_vInit(); }

float H_SPEED_fCalculateSpeed(float fTime, float fCount) {
  const float rate = fCount / (fTime * 0.001f);
  // 24 pulses in 1000 ms are 24 Hz: (24 - 1) / 10 gives band 2, and 24 * 1.7651 * 0.1 is about
  // 4.24 knots.
  int band = (static_cast<int>(std::floor(rate)) - 1) / 10;
  if (band > 10) band = 10;
  if (band < 0) band = 0;
  return rate * SpeedConvFactor[band] * 0.1f;
}

BOOLEAN H_SPEED_bGetSpeed(float* pfData) {
  if (firstAccess) {
    L_TIMER_GetElapsed(&s_time);
    firstAccess = FALSE;
    DD_SPEED_u32GetPulses();
    return s_bFound;
  }
  ticks = L_TIMER_GetElapsed(&s_time);
  pulses = DD_SPEED_u32GetPulses();
  if (ticks == 0) return FALSE;
  if (pulses == 0) {
    *pfData = 0.0f;
    // Standing still keeps the last verdict on the sensor.
    return s_bFound;
  }
  const double knots = H_SPEED_fCalculateSpeed(static_cast<float>(ticks), static_cast<float>(pulses));
  const double speed = BOARD_hooks().dSpeedToInternal(knots);
  *pfData = static_cast<float>(speed);
  // The limit applies after unit conversion; a rejected speed is still stored in *pfData.
  s_bFound = speed <= kPlausibleLimit ? TRUE : FALSE;
  return s_bFound;
}

void H_SPEED_vResetForTests(void) {
  firstAccess = TRUE;
  s_time = ticks = 0;
  pulses = 0;
  s_bFound = FALSE;
  DD_SPEED_vResetForTests();
}
