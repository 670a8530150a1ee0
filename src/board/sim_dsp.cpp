#include "board/sim_dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/dsp_firmware.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"

namespace board {
namespace {

constexpr int kFirstHandle = 11;  // download, data, ainput0..2
constexpr const char* kPaths[5] = {"/dev/sonar1", "/dev/sonar2", "/dev/ainput0", "/dev/ainput1", "/dev/ainput2"};
constexpr int NODE_DOWNLOAD = 0, NODE_DATA = 1, NODE_ADC0 = 2;

// Default analog readings (raw, before the link's shift): a 12.99 V supply
// (0x874: ((0x8740 / 64) x 227 + 7147) / 100 hundredths) and both
// thermistors at 24.95 C (index 512 of the thermistor table).
constexpr std::array<U16, 3> kDefaultAdc = {0x0874, 0x0800, 0x0800};

int node_of(int handle) {
  const int n = handle - kFirstHandle;
  return (n >= 0 && n < 5) ? n : -1;
}

U16 le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 le32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

constexpr float kTwoPi = 6.2831853f;
// A listening window this short is the transducer detection's test ping.
constexpr U32 kTestPingSamples = 32;

// The receiver's samples are logarithmic: 255 steps span 90 dB.
constexpr float kStepsPerDb = 255.0f / 90.0f;

// A well-mixed 32-bit hash of two words: the scene's features are functions
// of time and place, so that every ping of a moment hears the same ones.
U32 mix(U32 a, U32 b) {
  U32 h = a * 0x9E3779B1u ^ b * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The passing fish: one chance of a fish per slot of time, at a depth
// between a quarter and seven tenths of the bottom's. A fish is heard from
// when it enters the beam to when it leaves it; its range is shortest right
// under the transducer and grows towards the beam's edges (the tangent of
// the half-angle is kPassEdgeTan), where its echo is weaker: drawn column by
// column it is an arc whose ends lie deeper than its middle.
constexpr U64 kPassSlotMs = 1400;
constexpr float kPassEdgeTan = 0.36f;     // about 20 degrees
constexpr float kPassEdgeLossSteps = 18;  // about 6 dB at the beam's edge
// A fish's strength at 1 m (receiver steps): 200 + 40 x its strength (0..1).
constexpr float kFishBase = 200.0f;
constexpr float kFishSpan = 40.0f;
// A fish is never louder than this many steps under the bottom's return.
constexpr float kFishUnderBottom = 8.0f;

// Surface clutter: patches of bubbles and plankton just under the surface
// that come and go from one moment to the next (a new set every
// kClutterSlotMs, some moments none at all), between kClutterTop and
// kClutterBottom. They stay within the top four feet and under
// kClutterLoudest, what the unit's bottom search passes over near the
// surface, so that they never stand in for the bottom.
constexpr U64 kClutterSlotMs = 120;
constexpr float kClutterTop = 0.3f;
constexpr float kClutterBottom = 1.1f;
constexpr float kClutterLoudest = 198.0f;


}  // namespace

SimDsp::SimDsp() { reset(1); }

SimDsp& sim_dsp() {
  static SimDsp dsp;
  return dsp;
}

void SimDsp::reset(U32 seed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_faults = SimDspFaults{};
  m_firmware = false;
  m_pacing = true;
  m_seed = seed != 0 ? seed : 1;
  m_rng = m_seed;
  m_epochMs = svc_clock::mono_ms();
  m_mode = BottomMode::Natural;
  m_bottomGoneAtMs = 0;
  m_bottomForMs = 0;
  m_bottom = 12.0f;
  m_fixedHardness = false;
  m_hardness = 0.8f;
  m_fish.clear();
  m_passingFish = true;
  m_surfaceClutter = true;
  m_noiseLevel = 6;
  m_speed = 1463;
  m_request.fill(0);
  m_lastShape.clear();
  m_sequences.clear();
  m_next = 0;
  m_lastDoneNs = 0;
  m_requests = 0;
  m_blocks = 0;
  m_adc = kDefaultAdc;
  m_adcReads.fill(0);
  m_open.fill(false);
}

U32 SimDsp::rand_u32() {
  m_rng ^= m_rng << 13;
  m_rng ^= m_rng >> 17;
  m_rng ^= m_rng << 5;
  return m_rng;
}

void SimDsp::set_bottom(float metres) { set_bottom_for(metres, 0); }

void SimDsp::set_bottom_for(float metres, U32 forMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = BottomMode::Fixed;
  m_bottom = metres;
  m_bottomGoneAtMs = 0;
  m_bottomForMs = forMs;
}

void SimDsp::apply_environment() {
  apply_bottom_environment();
  // Without fish the water holds nothing the bottom finder could take for a
  // bottom once the bottom is gone: a passing fish, as loud as a bottom at its
  // range, can be followed as one by a real unit too.
  if (const char* fish = std::getenv("TORVEX_SIM_FISH"); fish != nullptr) {
    if (std::strcmp(fish, "none") == 0) {
      set_fish({});
      svc_log("SIM DSP: no fish");
    } else {
      svc_log("SIM DSP: TORVEX_SIM_FISH \"%.40s\" ignored: not none", fish);
    }
  }
}

void SimDsp::apply_bottom_environment() {
  const char* text = std::getenv("TORVEX_SIM_BOTTOM");
  if (text == nullptr) return;
  char* end = nullptr;
  const float metres = std::strtof(text, &end);
  unsigned long forMs = 0;
  bool good = end != text && metres > 0.0f && metres < 2000.0f;
  const bool timed = good && *end == ',';
  if (timed) {
    const char* digits = end + 1;
    forMs = std::strtoul(digits, &end, 10);
    good = end != digits && *digits >= '0' && *digits <= '9' && forMs <= 0xFFFFFFFFul;
  }
  if (!good || *end != '\0') {
    svc_log("SIM DSP: TORVEX_SIM_BOTTOM \"%.40s\" ignored: not <metres>[,<ms>]", text);
    return;
  }
  set_bottom_for(metres, static_cast<U32>(forMs));
  svc_log("SIM DSP: bottom at %.2f m, for %lu ms from the first ping (0: for ever)", static_cast<double>(metres),
          forMs);
}

void SimDsp::ramp_bottom(float fromMetres, float toMetres, U32 overMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = BottomMode::Ramp;
  m_bottomGoneAtMs = 0;
  m_bottomForMs = 0;
  m_rampFrom = fromMetres;
  m_rampTo = toMetres;
  m_rampStartMs = svc_clock::mono_ms();
  m_rampMs = overMs;
}

void SimDsp::remove_bottom() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = BottomMode::None;
  m_bottomGoneAtMs = 0;
  m_bottomForMs = 0;
}

void SimDsp::natural_bottom(float aroundMetres) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = BottomMode::Natural;
  m_bottomGoneAtMs = 0;
  m_bottomForMs = 0;
  m_bottom = aroundMetres;
}

void SimDsp::set_hardness(float hardness) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fixedHardness = true;
  m_hardness = std::clamp(hardness, 0.0f, 1.0f);
}

void SimDsp::set_fish(const std::vector<SimFish>& fish) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fish = fish;
  m_passingFish = false;
}

void SimDsp::set_noise_level(U8 level) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_noiseLevel = level;
}

void SimDsp::set_surface_clutter(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_surfaceClutter = on;
}

void SimDsp::set_speed_of_sound(U32 metresPerSecond) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (metresPerSecond != 0) m_speed = metresPerSecond;
}

void SimDsp::set_pacing(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pacing = on;
}

void SimDsp::set_faults(const SimDspFaults& faults) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_faults = faults;
}

void SimDsp::set_adc(U32 input, U16 raw) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (input < m_adc.size()) m_adc[input] = raw;
}

bool SimDsp::firmware_loaded() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_firmware;
}
U32 SimDsp::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}
U32 SimDsp::blocks() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_blocks;
}
U32 SimDsp::adc_reads(U32 input) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return input < m_adcReads.size() ? m_adcReads[input] : 0;
}
std::array<U8, SimDsp::kRequestSize> SimDsp::last_request() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_request;
}

float SimDsp::bottom_now() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return bottom_at(svc_clock::mono_ms());
}

// ---- Scene ----

float SimDsp::bottom_at(U64 ms) const {
  if (m_bottomGoneAtMs != 0 && ms >= m_bottomGoneAtMs) return 0.0f;
  switch (m_mode) {
    case BottomMode::None:
      return 0.0f;
    case BottomMode::Fixed:
      return m_bottom;
    case BottomMode::Ramp: {
      if (m_rampMs == 0 || ms >= m_rampStartMs + m_rampMs) return m_rampTo;
      const float k = static_cast<float>(ms - m_rampStartMs) / static_cast<float>(m_rampMs);
      return m_rampFrom + (m_rampTo - m_rampFrom) * k;
    }
    case BottomMode::Natural:
    default: {
      // Two slow swells of the ground, their phases from the seed.
      const float t = static_cast<float>(ms - std::min(ms, m_epochMs)) / 1000.0f;
      const float p = static_cast<float>(m_seed % 1000) * 0.001f * kTwoPi;
      const float d = m_bottom * (1.0f + 0.05f * std::sin(kTwoPi * t / 90.0f + p) +
                                  0.02f * std::sin(kTwoPi * t / 23.0f + 2.0f * p));
      return std::max(d, 0.5f);
    }
  }
}

float SimDsp::hardness_at(U64 ms) const {
  if (m_fixedHardness) return m_hardness;
  const float t = static_cast<float>(ms - std::min(ms, m_epochMs)) / 1000.0f;
  return std::clamp(m_hardness + 0.15f * std::sin(kTwoPi * t / 130.0f), 0.0f, 1.0f);
}

// Writes up to len bytes of the echo block for one sequence; what does not
// fit is not made.
long SimDsp::make_block(const Sequence& seq, U8* out, std::size_t len) {
  const std::size_t head = kHeadSize + kSequenceSize;
  // In 64 bits: a request's sample count reaches 2^32 - 1, which a 32-bit
  // size_t would wrap into a short block.
  const U64 total = U64{head} + seq.noise + seq.samples;
  const std::size_t n = static_cast<std::size_t>(std::min<U64>(total, len));

  std::array<U8, kHeadSize + kSequenceSize> h{};
  const U32 counter = m_blocks;
  for (U32 i = 0; i < kHeadSize; ++i) h[i] = static_cast<U8>(counter >> (8 * i));
  std::memcpy(h.data() + kHeadSize, seq.raw.data(), kSequenceSize);
  if (m_faults.channel255) h[kHeadSize + 0] = 255;
  h[kHeadSize + 33] = m_faults.txFail ? 1 : 0;
  std::memcpy(out, h.data(), std::min(n, head));
  if (n <= head) return static_cast<long>(n);

  const std::size_t noiseBytes = std::min<std::size_t>(seq.noise, n - head);
  U8* noise = out + head;
  for (std::size_t i = 0; i < noiseBytes; ++i) noise[i] = static_cast<U8>(rand_u32() % (m_noiseLevel + 1u));
  const std::size_t sampleBytes = n - head - noiseBytes;
  U8* s = noise + noiseBytes;
  if (make_other_samples(seq, s, sampleBytes)) return static_cast<long>(n);

  const U64 now = svc_clock::mono_ms();
  const float fKHz = std::max<float>(seq.startKHz, 1.0f);
  const float rateUs = static_cast<float>(std::max<U8>(seq.sampleRateUs, 1));
  const float metresPerSample = rateUs * static_cast<float>(m_speed) * 5e-7f;
  // An echo's level is its strength at 1 m less the spreading (20 log r) and
  // the absorption, which grows with the frequency (two-way, dB per metre of
  // range).
  const float alphaDb = 0.00025f * fKHz;
  const auto level_at = [&](float atOneMetre, float range) {
    const float r = std::max(range, 1.0f);
    return atOneMetre - kStepsPerDb * (20.0f * std::log10(r) + alphaDb * r);
  };
  const float pulseUs = std::max(static_cast<float>(seq.cycles) * 1000.0f / fKHz, 2.0f * rateUs);
  const float bottom = bottom_at(now);
  const float hard = hardness_at(now);
  // A sample index of a depth, rounded to the nearest one.
  auto sample_of = [&](float depth) -> S64 {
    return (static_cast<S64>(depth * 2000000.0f / static_cast<float>(m_speed)) + static_cast<S64>(rateUs / 2)) /
           static_cast<S64>(rateUs);
  };
  const S64 b0 = bottom > 0.0f ? sample_of(bottom) : -1;
  const S64 b1 = bottom > 0.0f ? sample_of(2.0f * bottom) : -1;
  // The bottom answers at once at its full level and fades (linearly in the
  // receiver's units) over the pulse, the spread of the beam's footprint
  // (about 5 % of the round trip), the roughness of the ground and, on a
  // soft bottom, its penetration.
  const float bottomAtOneMetre = 200.0f + 40.0f * hard;
  const float level0 = bottom > 0.0f ? level_at(bottomAtOneMetre, bottom) : 0.0f;
  const float level1 = bottom > 0.0f ? level_at(bottomAtOneMetre - 30.0f, 2.0f * bottom) : 0.0f;
  const float roundTripUs = bottom * 2000000.0f / static_cast<float>(m_speed);
  const float tailUs = pulseUs + 0.05f * roundTripUs + 300.0f + (1.0f - hard) * 800.0f;
  const float fadePerSample = 40.0f * rateUs / tailUs;

  struct FishNow {
    S64 sample;
    float level;
  };
  std::array<FishNow, 8> fish{};
  std::size_t fishCount = 0;
  const U64 sinceMs = now - std::min(now, m_epochMs);
  const float t = static_cast<float>(sinceMs) / 1000.0f;
  const float loudest = bottom > 0.0f ? level0 - kFishUnderBottom : 255.0f;
  const auto add_fish = [&](float range, float atOneMetre) {
    if (fishCount < fish.size() && range > 0.3f && (bottom <= 0.0f || range < bottom - 0.3f)) {
      fish[fishCount++] = {sample_of(range), std::min(level_at(atOneMetre, range), loudest)};
    }
  };
  for (std::size_t k = 0; k < m_fish.size(); ++k) {
    const SimFish& f = m_fish[k];
    const float wander =
        f.wanderMetres * std::sin(kTwoPi * t / (17.0f + 5.0f * static_cast<float>(k)) + static_cast<float>(k));
    add_fish(f.depthMetres + wander, kFishBase + kFishSpan * f.strength);
  }
  if (m_passingFish) {
    const U64 slot = sinceMs / kPassSlotMs;
    for (U64 n = slot > 0 ? slot - 1 : 0; n <= slot + 1; ++n) {
      const U32 h = mix(static_cast<U32>(n) + 1u, m_seed);
      if ((h & 7u) == 0) continue;  // one slot in eight is empty water
      const float depth = (0.25f + 0.45f * static_cast<float>((h >> 3) & 1023u) / 1023.0f) *
                          (bottom > 0.0f ? bottom : 20.0f);
      const float strength = 0.35f + 0.65f * static_cast<float>((h >> 13) & 255u) / 255.0f;
      const S64 centreMs = static_cast<S64>(n * kPassSlotMs + kPassSlotMs / 2) + static_cast<S64>((h >> 21) % 401u) - 200;
      const S64 halfMs = 450 + static_cast<S64>((h >> 26) * 12u);  // 450 to 822 ms
      const S64 dt = static_cast<S64>(sinceMs) - centreMs;
      if (dt <= -halfMs || dt >= halfMs) continue;
      const float off = static_cast<float>(dt) / static_cast<float>(halfMs);  // -1..1 across the beam
      const float range = depth * std::sqrt(1.0f + kPassEdgeTan * kPassEdgeTan * off * off);
      add_fish(range, kFishBase + kFishSpan * strength - kPassEdgeLossSteps * off * off);
    }
  }
  struct Patch {
    float centre, half, level;
  };
  std::array<Patch, 3> patches{};
  std::size_t patchCount = 0;
  if (m_surfaceClutter) {
    const U32 h = mix(static_cast<U32>(sinceMs / kClutterSlotMs) + 7919u, m_seed ^ 0xC1u);
    // One moment in four is clear; the others hold one to three patches.
    if ((h & 3u) != 0) {
      patchCount = 1 + (h >> 2) % 3u;
      for (std::size_t k = 0; k < patchCount; ++k) {
        const U32 g = mix(h, static_cast<U32>(k) + 1u);
        const float half = 0.04f + 0.12f * static_cast<float>(g & 255u) / 255.0f;
        const float span = kClutterBottom - kClutterTop - 2.0f * half;
        patches[k] = {kClutterTop + half + span * static_cast<float>((g >> 8) & 1023u) / 1023.0f, half,
                      kClutterLoudest - 35.0f * static_cast<float>((g >> 18) & 255u) / 255.0f};
      }
    }
  }
  // A fish's echo is the pulse spread by its body: about ten pulse lengths
  // (of the pulse sent, however short) above the water around it, strongest
  // in the middle.
  const float fishPulseUs = std::max(static_cast<float>(seq.cycles) * 1000.0f / fKHz, 0.5f * rateUs);
  const S64 fishHalfWidth = static_cast<S64>(5.0f * fishPulseUs / rateUs) + 1;

  for (std::size_t i = 0; i < sampleBytes; ++i) {
    const float r = static_cast<float>(i) * metresPerSample;
    float v = static_cast<float>(rand_u32() % (m_noiseLevel + 1u));
    if (r < 2.5f) v += 150.0f * std::exp(-r / 0.45f) * (0.7f + 0.3f * static_cast<float>(rand_u32() % 100) / 100.0f);
    for (std::size_t k = 0; k < patchCount; ++k) {
      const float x = (r - patches[k].centre) / patches[k].half;
      if (x > -1.0f && x < 1.0f) {
        // Grainy: each sample of a patch a little weaker or stronger.
        const float grain = 12.0f * static_cast<float>(rand_u32() % 100) / 100.0f;
        v = std::max(v, patches[k].level - 30.0f * x * x - grain);
      }
    }
    // Echoes overlay the noise: the strongest one shows.
    const S64 si = static_cast<S64>(i);
    if (b0 >= 0 && si >= b0) v = std::max(v, level0 - fadePerSample * static_cast<float>(si - b0));
    if (b1 >= 0 && si >= b1) v = std::max(v, level1 - 0.5f * fadePerSample * static_cast<float>(si - b1));
    for (std::size_t k = 0; k < fishCount; ++k) {
      const S64 dx = si - fish[k].sample;
      if (dx > -fishHalfWidth && dx < fishHalfWidth) {
        const float x = static_cast<float>(dx) * rateUs / fishPulseUs;
        v = std::max(v, fish[k].level - 5.0f * x * x);
      }
    }
    s[i] = static_cast<U8>(std::clamp(v, 0.0f, 255.0f));
  }
  return static_cast<long>(n);
}

// ---- Other listeners: no transducer, the test ping, the side channels ----

bool SimDsp::make_other_samples(const Sequence& seq, U8* s, std::size_t count) {
  if (m_faults.noTransducer) {
    for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<U8>(rand_u32() % (m_noiseLevel + 1u));
    return true;
  }
  if (seq.channel == 1 || seq.channel == 2) {
    make_side_samples(seq, s, count);
    return true;
  }
  if (seq.samples <= kTestPingSamples) {
    // The transducer rings on after its pulse: strong at first, fading over
    // the short window.
    for (std::size_t i = 0; i < count; ++i) {
      const int v = 230 - 3 * static_cast<int>(i) + static_cast<int>(rand_u32() % (m_noiseLevel + 1u));
      s[i] = static_cast<U8>(std::clamp(v, 0, 255));
    }
    return true;
  }
  return false;
}

void SimDsp::make_side_samples(const Sequence& seq, U8* s, std::size_t count) {
  const U64 now = svc_clock::mono_ms();
  const float fKHz = std::max<float>(seq.startKHz, 1.0f);
  const float rateUs = static_cast<float>(std::max<U8>(seq.sampleRateUs, 1));
  const float metresPerSample = rateUs * static_cast<float>(m_speed) * 5e-7f;
  const float bottom = bottom_at(now);
  const float hard = hardness_at(now);
  const float alphaDb = 0.00025f * fKHz;
  // The ground passes under the boat: one texture row per 200 ms.
  const U32 row = static_cast<U32>((now - std::min(now, m_epochMs)) / 200u);
  const U32 side = seq.channel;
  const auto hash = [this](U32 a, U32 b) {
    U32 h = a * 0x9E3779B1u ^ (b + m_seed) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
  };
  // A few objects per side, from the seed: ground range, the stretch of the
  // track (in rows of a 100-row round) where they lie, and their size.
  struct Object {
    float ground;
    U32 firstRow;
    U32 rows;
    float size;
  };
  std::array<Object, 3> objects{};
  for (U32 k = 0; k < objects.size(); ++k) {
    const U32 h = hash(100u + k, side);
    objects[k] = {4.0f + static_cast<float>(h % 2500u) / 100.0f, (h >> 12) % 100u, 3u + (h >> 20) % 5u,
                  0.3f + static_cast<float>((h >> 24) % 8u) / 10.0f};
  }
  for (std::size_t i = 0; i < count; ++i) {
    const float r = static_cast<float>(i) * metresPerSample;
    float v = static_cast<float>(rand_u32() % (m_noiseLevel + 1u));
    if (r < 1.0f) v += 90.0f * (1.0f - r);  // the ring of the pulse
    if (bottom > 0.0f && r >= bottom) {
      const float ground = std::sqrt(std::max(r * r - bottom * bottom, 0.0f));
      const U32 cell = static_cast<U32>(ground / 0.25f);
      const float texture = static_cast<float>(hash(cell, row / 3u + side * 7919u) % 1000u) / 1000.0f;
      const float atOneMetre = 190.0f + 30.0f * hard;
      float level = atOneMetre - kStepsPerDb * (20.0f * std::log10(std::max(r, 1.0f)) + alphaDb * r);
      // The first return of the seabed is the strongest.
      if (r < bottom * 1.05f) level += 20.0f;
      level *= 0.7f + 0.5f * texture;
      for (const Object& o : objects) {
        if ((row % 100u) < o.firstRow || (row % 100u) >= o.firstRow + o.rows) continue;
        if (ground >= o.ground && ground < o.ground + o.size) level = std::max(level, 235.0f);
        // Behind the object its shadow: nothing comes back.
        if (ground >= o.ground + o.size && ground < o.ground + o.size * (1.0f + o.ground / bottom)) level = 0.0f;
      }
      v = std::max(v, level);
    }
    s[i] = static_cast<U8>(std::clamp(v, 0.0f, 255.0f));
  }
}

// ---- Device files ----

int SimDsp::open(const char* unit_path, int /*flags*/) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (int node = 0; node < 5; ++node) {
    if (std::strcmp(unit_path, kPaths[node]) != 0) continue;
    if (node <= NODE_DATA && m_faults.absent) return -1;
    if (node == NODE_DATA && (m_faults.dataDeviceMissing || !m_firmware)) return -1;
    if (node >= NODE_ADC0 && m_faults.adcAbsent[static_cast<std::size_t>(node - NODE_ADC0)]) return -1;
    m_open[static_cast<std::size_t>(node)] = true;
    return kFirstHandle + node;
  }
  return -1;
}

int SimDsp::close(int handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int node = node_of(handle);
  if (node < 0 || !m_open[static_cast<std::size_t>(node)]) return -1;
  m_open[static_cast<std::size_t>(node)] = false;
  return 0;
}

long SimDsp::write(int handle, const void* buf, std::size_t len) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int node = node_of(handle);
  if (node < 0 || !m_open[static_cast<std::size_t>(node)]) return -1;
  const U8* p = static_cast<const U8*>(buf);
  if (node == NODE_DOWNLOAD) {
    m_firmware = dsp_firmware_valid(p, len);
    return static_cast<long>(len);
  }
  if (node != NODE_DATA || len != kRequestSize) return -1;

  std::memcpy(m_request.data(), p, kRequestSize);
  ++m_requests;
  m_sequences.clear();
  const U32 count = std::min<U32>(p[140], 4);
  for (U32 i = 0; i < count; ++i) {
    const U8* q = p + i * kSequenceSize;
    Sequence seq{};
    std::memcpy(seq.raw.data(), q, kSequenceSize);
    seq.channel = q[0];
    seq.startKHz = le16(q + 1);
    seq.cycles = le16(q + 5);
    seq.sampleRateUs = q[22];
    seq.samples = le32(q + 23);
    seq.noise = le16(q + 27);
    m_sequences.push_back(seq);
  }
  note_request_shape();
  m_next = 0;
  m_lastDoneNs = svc_clock::mono_ns();
  return static_cast<long>(len);
}

void SimDsp::note_request_shape() {
  std::string shape;
  for (const Sequence& seq : m_sequences) {
    char part[64];
    // The level byte is the sequence's bandwidth field, as the single
    // transmit builder fills it.
    const unsigned endKHz = le16(seq.raw.data() + 3);
    char band[24];
    if (endKHz != seq.startKHz && endKHz != 0) {
      std::snprintf(band, sizeof band, "%u-%u", static_cast<unsigned>(seq.startKHz), endKHz);
    } else {
      std::snprintf(band, sizeof band, "%u", static_cast<unsigned>(seq.startKHz));
    }
    std::snprintf(part, sizeof part, "%s%s kHz noise filter %u", shape.empty() ? "" : ", ", band,
                  static_cast<unsigned>(seq.raw[30]));
    shape += part;
  }
  if (shape == m_lastShape) return;
  m_lastShape = shape;
  svc_log("SIM DSP: requests now %u sequences: %s", static_cast<unsigned>(m_sequences.size()),
          shape.empty() ? "none" : shape.c_str());
}

long SimDsp::read(int handle, void* buf, std::size_t len) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const int node = node_of(handle);
  if (node < 0 || !m_open[static_cast<std::size_t>(node)]) return -1;
  if (node >= NODE_ADC0) {
    if (len < 2) return -1;
    const std::size_t input = static_cast<std::size_t>(node - NODE_ADC0);
    U8* out = static_cast<U8*>(buf);
    out[0] = static_cast<U8>(m_adc[input]);
    out[1] = static_cast<U8>(m_adc[input] >> 8);
    ++m_adcReads[input];
    return 2;
  }
  if (node != NODE_DATA) return -1;
  if (m_sequences.empty()) return 0;  // nothing asked for: nothing to hear

  const Sequence seq = m_sequences[m_next];
  m_next = (m_next + 1) % static_cast<U32>(m_sequences.size());
  // One block per listening time: the sequence's samples × its sample period.
  const U64 listenNs = static_cast<U64>(seq.samples) * std::max<U8>(seq.sampleRateUs, 1) * 1000u;
  const U64 readyNs = m_lastDoneNs + listenNs;
  if (m_pacing) {
    const U64 now = svc_clock::mono_ns();
    if (now < readyNs) {
      lock.unlock();
      svc_clock::sleep_ns(readyNs - now);
      lock.lock();
    }
  }
  m_lastDoneNs = std::max(readyNs, svc_clock::mono_ns());
  if (m_bottomForMs != 0) {
    m_bottomGoneAtMs = svc_clock::mono_ms() + m_bottomForMs;
    m_bottomForMs = 0;
  }

  std::size_t want = len;
  if (m_faults.shortReadBytes != 0) want = std::min<std::size_t>(want, m_faults.shortReadBytes);
  const long n = make_block(seq, static_cast<U8*>(buf), want);
  ++m_blocks;
  return n;
}

}  // namespace board
