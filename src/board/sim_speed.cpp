#include "board/sim_speed.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "board/h_speed.h"
#include "runtime/svc_clock.h"

namespace sim_speed {
namespace {

// Guards the three values below.
std::mutex s_mutex;
double s_rate_hz = 0.0;
double s_base_count = 0.0;  // pulses at s_base_ns, fractions kept
U64 s_base_ns = 0;

double count_at_locked(U64 now_ns) {
  if (s_base_ns == 0) s_base_ns = now_ns;
  return s_base_count + s_rate_hz * static_cast<double>(now_ns - s_base_ns) / 1e9;
}

void rebase_locked() {
  const U64 now = svc_clock::mono_ns();
  s_base_count = std::fmod(count_at_locked(now), 4294967296.0);
  s_base_ns = now;
}

}  // namespace

double pulse_rate_for_knots(double knots) {
  if (knots <= 0.0) return 0.0;
  // Each band b covers the rates 10 b + 1 to 10 b + 10 Hz: the rate f with
  // f * factor[b] * 0.1 = knots that falls into its own band.
  for (int b = 0; b < 11; ++b) {
    const double f = knots * 10.0 / SpeedConvFactor[b];
    const int band = f < 1.0 ? 0 : std::min(10, (static_cast<int>(f) - 1) / 10);
    if (band == b) return f;
  }
  return knots * 10.0 / SpeedConvFactor[10];
}

void set_boat_speed_knots(double knots) {
  std::lock_guard<std::mutex> lock(s_mutex);
  rebase_locked();
  s_rate_hz = pulse_rate_for_knots(knots);
}

void set_count(U32 value) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_base_ns = svc_clock::mono_ns();
  s_base_count = value;
}

U32 count() {
  std::lock_guard<std::mutex> lock(s_mutex);
  const double c = std::fmod(count_at_locked(svc_clock::mono_ns()), 4294967296.0);
  return static_cast<U32>(std::floor(c));
}

}  // namespace sim_speed
