// A stopwatch with microsecond resolution on the service layer's calendar
// clock.
#pragma once

#include <sys/time.h>

namespace DuzLib {

class PerformanceTimer {
 public:
  // Neither time is set until Start and Stop.
  PerformanceTimer() {}

  void Start();
  void Stop();
  // The microseconds from Start to Stop. A stored microsecond part above
  // 999999 is first carried into the whole seconds (the stored time changes).
  double Elapsed();

 private:
  friend struct PerformanceTimerProbe;  // tests set the stored times

  timeval m_beginTime;
  timeval m_endTime;
};

}  // namespace DuzLib
