// The oracle of the NMEA tests: gpsd (Debian's) reading the same bytes as the
// unit through a pseudo-terminal of the test, its fixes read as the JSON
// reports of its watch stream (what `gpspipe -w` prints), and the sentence
// sets of tools/nmea/gen_nmea_track.py.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The epochs the generator writes for `args` (each epoch's sentences with
// CR LF); empty when it cannot be run.
std::vector<std::string> generate_track(const std::string& args);

// One TPV report of gpsd. Fields it did not send are NaN.
struct GPSD_FIX {
  int mode = 0;
  std::string time;  // "2025-06-15T12:00:03.000Z"
  double lat, lon, track, speed, altMSL;
};

// Runs `gpsd -N -b` on a pseudo-terminal, writes the epochs to it 150 ms
// apart and returns the TPV reports that followed. False with a reason when
// gpsd cannot be started or reached.
bool run_gpsd(const std::vector<std::string>& epochs, std::vector<GPSD_FIX>* fixes, std::string* why);

// Seconds since 1970 of a report's time (UTC), -1 when it is not one.
long long gpsd_time_seconds(const std::string& time);

}  // namespace test_support
