// Writes the unit's sonar simulation recordings from the synthetic scene:
//   200_83.SON / .IDX  one course of the scene, the 200 kHz and the low-frequency
//                      beam (1 and 0) alternating, then a few side-imaging
//                      records (beams 2 and 3, a 5/6 pair of the 360-degree
//                      sweep) and down-imaging ones (beam 4)
//   2D_ICE.SON / .IDX  the same course on the 200 kHz beam alone
// The records are big-endian and written here, byte by byte, by a writer of
// this tool's own. Usage: make_sonarsim <output folder>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "sonar/s_synthsim.h"
#include "sonar/sonar_services.h"

namespace {

// One record of each beam every 5 counts of the scene clock (50 ms of the course):
// played at the ping task's pace (53 ms a ping) the course runs at about half
// its speed, which the process task's depth filter follows closely.
constexpr U32 kCountsPerStep = 5;
constexpr U32 kSamplePeriodUs = 26;
// The course starts here (millimetres) and runs north-east.
constexpr S32 kStartLatMM = 5002345;
constexpr S32 kStartLonMM = -9312456;

struct Recording {
  std::vector<unsigned char> data;
  std::vector<unsigned char> index;
};

void put_be32(std::vector<unsigned char>& out, U32 v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

void add_record(Recording& r, U32 beam, U32 hz, S32 lonMM, S32 latMM, U32 cycles, U32 power,
                const std::vector<unsigned char>& samples) {
  put_be32(r.index, static_cast<U32>(r.data.size()));
  r.data.push_back(static_cast<unsigned char>(beam));
  put_be32(r.data, hz);
  put_be32(r.data, static_cast<U32>(lonMM));
  put_be32(r.data, static_cast<U32>(latMM));
  r.data.push_back(static_cast<unsigned char>(cycles));
  r.data.push_back(static_cast<unsigned char>(power));
  put_be32(r.data, static_cast<U32>(samples.size()));
  put_be32(r.data, kSamplePeriodUs);
  r.data.insert(r.data.end(), samples.begin(), samples.end());
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The tool has no system database: nothing is stored, no position is live.
BOOLEAN no_fetch(FOURCHARID, U32*, BOOLEAN*) { return FALSE; }
BOOLEAN no_update(FOURCHARID, U32, U32) { return FALSE; }
BOOLEAN no_update_everything(FOURCHARID, U32, U32, U32, const char* const*, U32) { return FALSE; }
void no_default(FOURCHARID, U32*, U32, U32) {}
BOOLEAN no_subscribe(FOURCHARID, U32, BOOLEAN, BOOLEAN, BOOLEAN) { return FALSE; }
void no_send(U32) {}
void no_remove(FOURCHARID) {}
const SONAR_DB_OPS kNoDb = {no_fetch, no_update, no_update_everything, no_default, no_subscribe, no_send, no_remove};

// One synthetic down-looking ping of the scene at a clock count.
std::vector<unsigned char> scene_ping(PING_DESCRIPTOR& p, U32 clock, BEAM beam) {
  S_SYNTHSIM_vSetSceneClock(clock);
  p.Beam = beam;
  p.u32TransmitFrequencyHertz = beam == BEAM_200KHZ ? 200000 : 83000;
  p.u32SamplePeriodMicroSeconds = kSamplePeriodUs;
  fSynthesizeReturn(&p);
  return std::vector<unsigned char>(p.pu8RawSonarData, p.pu8RawSonarData + p.u32NumberOfSamples);
}

// A side-looking ping of a simple model: a little water column, then the
// seabed from the bottom's slant range on, fading with range.
std::vector<unsigned char> side_ping(float depth, U32 samples, U32 seed) {
  std::vector<unsigned char> s(samples);
  U32 x = seed * 2654435761u + 1;
  for (U32 i = 0; i < samples; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const float r = static_cast<float>(i) * kSamplePeriodUs * 1463.0f * 5e-7f;
    float v = static_cast<float>(x % 8u);
    if (r >= depth) v = std::max(v, 210.0f - 60.0f * std::log10(r) - static_cast<float>(x % 40u));
    s[i] = static_cast<unsigned char>(std::fmin(std::fmax(v, 0.0f), 255.0f));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sonarsim <output folder>\n");
    return 1;
  }
  const std::string out = argv[1];
  sonar_svc::set_db_ops(&kNoDb);
  // The scene's clock is set for every ping; the service clock stands still.
  svc_clock::use_virtual();

  std::vector<U8> buffer(MAX_SAMPLES_PER_PING, 0);
  PING_DESCRIPTOR p{};
  p.pu8RawSonarData = buffer.data();

  Recording twoBeams, ice;
  for (U32 clock = 0; clock < SIM_SCENE_COUNTS; clock += kCountsPerStep) {
    const S32 lat = kStartLatMM + static_cast<S32>(clock) * 50;
    const S32 lon = kStartLonMM + static_cast<S32>(clock) * 40;
    for (BEAM beam : {BEAM_200KHZ, BEAM_LOW_FREQUENCY}) {
      const std::vector<unsigned char> s = scene_ping(p, clock, beam);
      add_record(twoBeams, beam, p.u32TransmitFrequencyHertz, lon, lat, 20, 2, s);
      if (beam == BEAM_200KHZ) add_record(ice, beam, p.u32TransmitFrequencyHertz, lon, lat, 20, 2, s);
    }
  }
  // Side imaging (455 kHz), the 360-degree sweep's two sides, down imaging (800 kHz).
  for (U32 k = 0; k < 4; ++k) {
    const float depth = fGetCurrentDepthAndHardness(k * 100, nullptr, nullptr);
    const struct {
      U32 beam;
      U32 hz;
    } kinds[] = {{2, 455000}, {3, 455000}, {5, 455000}, {6, 455000}, {4, 800000}};
    for (const auto& kind : kinds) {
      add_record(twoBeams, kind.beam, kind.hz, kStartLonMM, kStartLatMM, 30, 3,
                 side_ping(kind.beam == 4 ? depth : depth * 0.7f, 3000, k * 10 + kind.beam));
    }
  }

  const bool ok = write_file(out + "/200_83.SON", twoBeams.data) && write_file(out + "/200_83.IDX", twoBeams.index) &&
                  write_file(out + "/2D_ICE.SON", ice.data) && write_file(out + "/2D_ICE.IDX", ice.index);
  svc_clock::use_real();
  if (!ok) {
    std::fprintf(stderr, "make_sonarsim: cannot write the recordings to %s\n", out.c_str());
    return 1;
  }
  return 0;
}
