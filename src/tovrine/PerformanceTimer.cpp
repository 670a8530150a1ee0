/*
 * Takes two readings of the calendar clock and gives the gap between them in microseconds; setting
 * the clock between Start and Stop distorts the result, which can even be negative.
 */
#include "tovrine/PerformanceTimer.h"

#include "runtime/svc_clock.h"
#include "tovrine/DuzTypes.h"

namespace DuzLib {

namespace {

constexpr Int64 kMicrosPerSecond = 1000000;

timeval WallTime() {
  const Int64 ns = svc_clock::wall_ns();
  // The division drops what is below a microsecond: 1500000999 ns becomes 1 s and 500000 µs.
  timeval now{};
  now.tv_sec = static_cast<time_t>(ns / 1000000000);
  now.tv_usec = static_cast<suseconds_t>((ns % 1000000000) / 1000);
  return now;
}

void CarrySeconds(timeval& time) {
  if (time.tv_usec > kMicrosPerSecond - 1) {
    time.tv_sec += static_cast<time_t>(time.tv_usec / kMicrosPerSecond);
    time.tv_usec %= kMicrosPerSecond;
  }
}

}  // namespace

void PerformanceTimer::Start() { m_beginTime = WallTime(); }

void PerformanceTimer::Stop() { m_endTime = WallTime(); }

double PerformanceTimer::Elapsed() {
  CarrySeconds(m_beginTime);
  CarrySeconds(m_endTime);
  Int64 seconds = static_cast<Int64>(m_endTime.tv_sec) - static_cast<Int64>(m_beginTime.tv_sec);
  Int64 micros = static_cast<Int64>(m_endTime.tv_usec) - static_cast<Int64>(m_beginTime.tv_usec);
  // The borrow leaves the total unchanged: from 1.9 s to 3.1 s, 2 s and -800000 µs become 1 s and
  // 200000 µs.
  if (micros < 0) {
    micros += kMicrosPerSecond;
    seconds -= 1;
  }
  // In 64 bits: 32 would overflow past about 35 minutes.
  return static_cast<double>(seconds * kMicrosPerSecond + micros);
}

}  // namespace DuzLib
