/*
 * Supplies pings without a live echo, in two independent ways. The replay walks an index file of
 * offsets into a recording, fills the descriptor from the next playable record and starts again at
 * the end. The scene draws a bottom, fish, bait balls, a thermocline, weeds and surface clutter
 * into the sample buffer at a position given by a clock that follows elapsed time and wraps.
 * Drawing order matters, because some echoes fill only empty samples while others keep the
 * stronger value. Clock, random state and open files are static and unlocked, so the calls belong
 * on one thread.
 */
#include "sonar/s_synthsim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/svc_clock.h"
#include "runtime/ls_fs.h"
#include "runtime/model.h"
#include "runtime/path_map.h"
#include "runtime/u_mmc.h"
#include "sonar/h_coproc.h"
#include "sonar/s_tvg.h"
#include "sonar/sonar_services.h"

// ---- Scene tables ----

const SIM_DEPTH_POINT DepthData[SIM_DEPTH_POINTS] = {
    {0, 4.8f, 64},    {1100, 8.5f, 64},  {1400, 8.5f, 64},  {2300, 5.5f, 64}, {2800, 3.0f, 64},
    {2950, 3.2f, 64}, {3150, 3.5f, 255}, {3400, 3.5f, 255}, {4000, 4.0f, 64}, {4350, 4.8f, 64},
    {4600, 6.8f, 64}, {4850, 7.7f, 48},  {5000, 8.5f, 32},  {5200, 8.3f, 32}, {5600, 8.7f, 32},
    {5700, 8.6f, 32}, {6000, 8.9f, 64},  {6350, 8.5f, 48},  {6500, 7.0f, 64}, {7200, 4.8f, 64},
};

// Drawn on both scene beams despite the name. The search walks the whole table, so the entries
// need no particular order, but the count passed by fSynthesizeReturn has to match.
const SIM_FISH FishData200kHz[36] = {
    {420, 3.5f, 0},  {580, 3.8f, 1},  {620, 5.8f, 2},  {750, 4.5f, 2},  {870, 4.3f, 1},  {890, 6.0f, 1},
    {1000, 7.5f, 1}, {1200, 6.5f, 2}, {1280, 6.3f, 2}, {1380, 2.0f, 1}, {1580, 3.0f, 0}, {1680, 3.2f, 0},
    {1690, 2.5f, 1}, {1880, 2.9f, 0}, {2000, 4.5f, 0}, {2150, 4.0f, 2}, {2300, 5.0f, 0}, {2560, 2.8f, 2},
    {2730, 2.3f, 1}, {2810, 2.0f, 1}, {2900, 1.5f, 0}, {3130, 2.5f, 1}, {3500, 2.9f, 1}, {3610, 2.7f, 1},
    {3680, 2.2f, 1}, {4100, 1.8f, 1}, {4210, 2.5f, 1}, {4340, 2.6f, 0}, {4820, 5.2f, 2}, {4950, 5.8f, 2},
    {5400, 5.2f, 1}, {5700, 4.6f, 2}, {6000, 7.0f, 1}, {6550, 5.2f, 1}, {6690, 4.5f, 0}, {6850, 4.4f, 0},
};

// Extra fish for the low-frequency beam, added after the shared table.
const SIM_FISH FishData83kHz[8] = {
    {1750, 2.0f, 0}, {1900, 3.5f, 1}, {3530, 3.3f, 1}, {4440, 4.5f, 0},
    {5000, 8.0f, 1}, {5100, 6.5f, 1}, {5400, 7.5f, 2}, {6100, 7.8f, 1},
};

namespace {

constexpr const char* kSourceFile = "./Working/SOURCE/s_synthsim.c";

struct BAIT_BALL {
  U32 u32PingCount;
  float fDepth;
  // Half the ball's height in metres; it also scales how many scene counts the ball stays in view.
  float fSize;
};
// Both end counts are inclusive, and the layer is cut off where it would reach below the bottom.
struct THERMOCLINE {
  U32 u32StartPingCount;
  U32 u32EndPingCount;
  float fDepth;
  float fThickness;
};
struct WEED {
  U32 u32PingCount;
  // Half the width in scene counts: 180 around count 1200 covers counts 1020 to 1380.
  U32 u32Width;
  float fDepthToTop;
};

// Peak of the first bottom echo, indexed by beam.
constexpr S32 s32BottomReturnLevel[4] = {120, 160, 160, 160};
constexpr BAIT_BALL BaitBall[2] = {{900, 3.0f, 0.5f}, {5200, 2.5f, 0.75f}};
constexpr THERMOCLINE Thermocline[1] = {{4500, 7000, 6.2f, 0.5f}};
constexpr WEED Weed_83kHz[3] = {{1200, 180, 7.8f}, {2850, 180, 2.8f}, {5900, 150, 8.3f}};
constexpr WEED Weed_200kHz[3] = {{1200, 130, 7.8f}, {2850, 130, 2.8f}, {5900, 100, 8.3f}};
// Scene counts, per metre of depth, that a fish stays in view on either side of its own count, by
// beam. A fish at 5 m is seen for 150 counts each way on beam 0 and for 100 on beam 1.
constexpr U32 kFishFactor[2] = {30, 20};
constexpr U32 kBaitFactor[3] = {150, 100, 50};
constexpr U32 kRecordBufferBytes = 16384;

// ---- Scene state (the ping task's thread only) ----
U32 s_u32PingCounter = 0;
// Clock reading of the last advance in milliseconds. It starts at 0, so the first advance adds the
// clock's whole reading, reduced to less than two laps.
U64 s_LastAdvance = 0;
// Kept per beam, so that a fish is listed once on each beam even when pings of the two beams
// alternate.
U32 s_u32PrevPingCounter[NUMBER_OF_BEAMS] = {};
// The seed must not be 0, since the shifts and XORs in random_u32 would then give 0 for ever. A
// fixed seed makes the noise repeatable.
U32 s_u32Random = 0x2545F491u;

// ---- Replay state ----
bool s_bOpenTried = false;
BUFFERED_IO_CONTROL* s_pData = nullptr;
BUFFERED_IO_CONTROL* s_pIndex = nullptr;

// A xorshift generator: a state other than 0 never becomes 0, so any seed but 0 works.
U32 random_u32() {
  s_u32Random ^= s_u32Random << 13;
  s_u32Random ^= s_u32Random >> 17;
  s_u32Random ^= s_u32Random << 5;
  return s_u32Random;
}
// A whole number from 0 to n − 1.
S32 random_below(U32 n) { return n == 0 ? 0 : static_cast<S32>(random_u32() % n); }

// The casts come before the shifts because a byte would otherwise be promoted to a signed int, and
// a first byte of 0x80 or more would shift into the sign bit.
U32 be32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// The fallback also protects the divisions by this value when the global has not been set.
U32 speed_of_sound() { return g_u32SpeedOfSoundInWater != 0 ? g_u32SpeedOfSoundInWater : SPEED_OF_SOUND_FRESH; }

void live_position(PING_DESCRIPTOR* p) {
  S32 lat = 0, lon = 0;
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  const bool haveLat = sonar_svc::fetch_s32(FOURCC("ILAT"), &lat, &latValid);
  const bool haveLon = sonar_svc::fetch_s32(FOURCC("ILON"), &lon, &lonValid);
  p->Location.s32LatitudeMM = lat;
  p->Location.s32LongitudeMM = lon;
  // The position counts as valid only when both fetches succeed and both values are flagged valid;
  // the coordinates are stored either way.
  p->Location.bPositionValid = (haveLat && haveLon && latValid && lonValid) ? TRUE : FALSE;
}

// ---- Buffered files as replay sources ----
int file_read(void* ctx, void* buf, int n) {
  return U_MMC_nBufferedRead(buf, n, static_cast<BUFFERED_IO_CONTROL*>(ctx));
}
int file_seek(void* ctx, int offset) { return U_MMC_nBufferedSeek(static_cast<BUFFERED_IO_CONTROL*>(ctx), offset, 0); }
int file_tell(void* ctx) { return U_MMC_nBufferedTell(static_cast<BUFFERED_IO_CONTROL*>(ctx)); }

void open_recording() {
  // Set before the attempt, so a missing recording is looked for and logged once, not on each
  // ping. Only the reset clears it.
  s_bOpenTried = true;
  const bool ice = MODEL_bIceModel();
  const std::string data = path_map::map(ice ? "/usr/torvex/SONARSIM/2D_ICE.SON" : "/usr/torvex/SONARSIM/200_83.SON");
  const std::string index = path_map::map(ice ? "/usr/torvex/SONARSIM/2D_ICE.IDX" : "/usr/torvex/SONARSIM/200_83.IDX");
  s_pData = U_MMC_psBufferedOpen(data.c_str(), "rb", nullptr, kRecordBufferBytes);
  if (s_pData == nullptr) {
    sonar_svc::log("S_SYNTHSIM: no simulation file %s; no simulated pings\n", data.c_str());
    return;
  }
  s_pIndex = U_MMC_psBufferedOpen(index.c_str(), "rb", nullptr, kRecordBufferBytes);
  if (s_pIndex == nullptr) sonar_svc::log("S_SYNTHSIM: no simulation index %s; no simulated pings\n", index.c_str());
}

// The index of a distance in the ping's samples (nearest sample of the
// two-way travel time), limited to the sample count.
U32 index_of(float metres, U32 period, U32 samples) {
  // Written as a negated comparison so that a NaN gives index 0 as well.
  if (!(metres > 0.0f)) return 0;
  // The factor is two ways times a million microseconds. At 1500 m/s, 3 m take 4000 µs, which at a
  // period of 26 µs is sample (4000 + 13) / 26 = 154. The result can equal the sample count, one
  // past the last sample, so callers test it before writing.
  const U32 us = static_cast<U32>(metres * 2000000.0f / static_cast<float>(speed_of_sound()));
  return std::min((us + period / 2) / period, samples);
}

// Keeps the stronger of the old and the new echo, so overlapping echoes do not erase each other.
// The caller must keep the index below the sample count.
void raise(U8* s, U32 i, S32 v) {
  const U8 c = static_cast<U8>(std::clamp(v, 0, 255));
  if (c > s[i]) s[i] = c;
}
// Writes into empty samples only: what was drawn earlier hides what is filled in later.
void fill(U8* s, U32 i, S32 v) {
  if (s[i] == 0) s[i] = static_cast<U8>(std::clamp(v, 0, 255));
}

// The milliseconds since the previous advance (the service clock's own
// reading: the scene's time runs with the process's monotonic clock).
U64 elapsed_ms() {
  const U64 now = svc_clock::mono_ms();
  // A reading older than the stored one counts as no time, instead of wrapping to a huge unsigned
  // difference.
  const U64 ms = now >= s_LastAdvance ? now - s_LastAdvance : 0;
  s_LastAdvance = now;
  return ms;
}

void advance_clock() {
  // One scene count lasts 10 ms, so 250 ms advance the scene by 25 counts. The remainder of two
  // laps keeps the wrapping loop short after a long pause.
  const U64 ms = elapsed_ms();
  s_u32PingCounter += static_cast<U32>((ms / 10) % (2 * SIM_SCENE_COUNTS));
  while (s_u32PingCounter > SIM_SCENE_COUNTS) s_u32PingCounter -= SIM_SCENE_COUNTS;
}

// Draws the bottom and two repeats at two and three times its index, each a rising edge followed
// by a noisy exponential tail. It runs first on a cleared buffer, so fish that reach the bottom
// echo do not cover it.
void draw_bottom(PING_DESCRIPTOR* p, float depth, U8 h, float slope, U32 period) {
  U8* s = p->pu8RawSonarData;
  const U32 n = p->u32NumberOfSamples;
  const U32 at = index_of(depth, period, n);
  const S32 level = s32BottomReturnLevel[p->Beam];
  // A steeper bottom gets a longer leading edge: 7 samples on the flat, 21 at slope 3 in either
  // direction.
  const U32 ramp = static_cast<U32>((std::fabs(slope) * 2.0f / 3.0f + 1.0f) * 7.0f);
  const float k = p->Beam == BEAM_LOW_FREQUENCY ? 7.8125e-6f : 1.09375e-5f;
  // Factor by which the tail shrinks per sample. At 26 µs, hardness 64 and 10 m or more on the
  // low-frequency beam it is 1 - 0.013 = 0.987; at 5 m the loss doubles to 0.026.
  const float decay = 1.0f - static_cast<float>(period) * k * h * std::max(10.0f / depth, 1.0f);
  for (U32 r = 0; r < 3; ++r) {
    // Each repeat is weaker by an amount that grows as hardness falls. With level 160 and hardness
    // 64 the loss is 256 * 32 / 92 = 89, so the peaks are 160, 71 and 0; with hardness 255 they
    // are 160, 110 and 60.
    const S32 peak =
        std::max<S32>(0, level - static_cast<S32>(r) * 256 * (18 + static_cast<S32>(20 * (255 - h) / 256)) / 92);
    U32 i = at * (r + 1);
    for (U32 j = 0; j < ramp && i < n; ++j, ++i) raise(s, i, peak * static_cast<S32>(j + 1) / static_cast<S32>(ramp));
    float a = 1.0f;
    for (; i < n && a >= 1.0f / 512.0f; ++i) {
      raise(s, i, std::min(255, static_cast<S32>(a * static_cast<float>(peak)) + random_below(19) - 9));
      // Limiting the factor to 0 ends the tail at once when a long sample period makes it
      // negative, instead of flipping its sign at each sample.
      a *= std::max(decay, 0.0f);
    }
  }
}

void draw_bait_balls(PING_DESCRIPTOR* p, U32 clock, U32 period) {
  U8* s = p->pu8RawSonarData;
  const U32 n = p->u32NumberOfSamples;
  const U32 factor = kBaitFactor[std::min<U32>(p->Beam, 2)];
  for (const BAIT_BALL& b : BaitBall) {
    const float product = b.fDepth * b.fSize * static_cast<float>(factor);
    // The ball stays in view for at most 100 counts on either side of its own count, however deep
    // or large it is.
    const S32 range = product >= 99.5f ? 100 : static_cast<S32>(std::lround(product));
    const S32 off = std::abs(static_cast<S32>(clock) - static_cast<S32>(b.u32PingCount));
    // A range of 0 must be skipped, since the range is a divisor below; the same holds for the
    // half height.
    if (range <= 0 || off > range) continue;
    const S32 centre = static_cast<S32>(index_of(b.fDepth, period, n));
    const S32 half = static_cast<S32>(index_of(b.fSize, period, n));
    if (half <= 0) continue;
    // Steps by two and gives both samples the same value, so the ball is made of grains two
    // samples high.
    for (S32 i = std::max(centre - half, 0); i < centre + half && i < static_cast<S32>(n); i += 2) {
      // The chance is out of 512 and falls off linearly in time and in depth. At the very centre
      // it is 256, one grain in two; halfway out in both directions it is 64, one in eight. The
      // 64-bit type leaves room for the products.
      const S64 chance = static_cast<S64>(range - off) * 256 * (half - std::abs(i - centre)) / range / half;
      const S32 v = random_below(512) < chance ? 40 + random_below(60) : 0;
      fill(s, static_cast<U32>(i), v);
      if (static_cast<U32>(i) + 1 < n) fill(s, static_cast<U32>(i) + 1, v);
    }
  }
}

void draw_thermocline(PING_DESCRIPTOR* p, U32 clock, float depth, U32 period) {
  U8* s = p->pu8RawSonarData;
  const U32 n = p->u32NumberOfSamples;
  for (const THERMOCLINE& t : Thermocline) {
    if (clock < t.u32StartPingCount || clock > t.u32EndPingCount) continue;
    const U32 from = index_of(std::min(t.fDepth, depth), period, n);
    const U32 to = std::min(index_of(std::min(t.fDepth + t.fThickness, depth), period, n), n);
    S32 level = 60;
    for (U32 i = from; i < to; ++i) {
      if (random_below(2) == 0) raise(s, i, random_below(static_cast<U32>(level)));
      // The layer fades downwards from its top: 60, 56, 52 and so on. The limit can reach 0, which
      // random_below accepts.
      level = level * 240 / 255;
    }
  }
}

void draw_weeds(PING_DESCRIPTOR* p, U32 clock, float depth, U32 period) {
  const WEED* table = nullptr;
  if (p->Beam == BEAM_LOW_FREQUENCY) {
    table = Weed_83kHz;
  } else if (p->Beam == BEAM_200KHZ) {
    table = Weed_200kHz;
  } else {
    sonar_svc::fatal(kSourceFile, __LINE__, "Invalid beam");
  }
  U8* s = p->pu8RawSonarData;
  const U32 n = p->u32NumberOfSamples;
  for (U32 k = 0; k < 3; ++k) {
    const WEED& w = table[k];
    const S32 off = std::abs(static_cast<S32>(clock) - static_cast<S32>(w.u32PingCount));
    if (off > static_cast<S32>(w.u32Width)) continue;
    float height = depth - std::min(w.fDepthToTop, depth);
    // The last 100 counts before the edge taper the weed: with 25 counts left it has a quarter of
    // its height.
    const S32 left = static_cast<S32>(w.u32Width) - off;  // counts left to the weed's edge
    if (left < 100) height *= static_cast<float>(left) * 0.01f;
    const U32 top = index_of(depth - height, period, n);
    const U32 bottom = index_of(depth, period, n);
    for (U32 i = top; i < bottom && i < n; ++i) {
      if (random_below(2) == 0) raise(s, i, random_below(130));
    }
    // At most one weed is drawn, the first in the table that covers the clock, so overlapping
    // entries would hide each other.
    break;
  }
}

void draw_clutter(PING_DESCRIPTOR* p, U32 period) {
  U8* s = p->pu8RawSonarData;
  // The clutter ends about 1 m down, with up to 15 samples of random length added so that its
  // lower edge flickers.
  const U32 n = std::min(index_of(1.0f, period, p->u32NumberOfSamples) + static_cast<U32>(random_below(16)),
                         p->u32NumberOfSamples);
  // The upper limit of the noise falls linearly with the index. With n at 0 the loop does not run,
  // so nothing is divided by 0.
  for (U32 i = 0; i < n; ++i) raise(s, i, static_cast<S32>(n - i) * random_below(140) / static_cast<S32>(n));
}

}  // namespace

// ---- Replay ----

SIM_REPLAY_RESULT S_SYNTHSIM_eReplayNext(const SIM_SOURCE& index, U32 u32IndexSize, const SIM_SOURCE& data,
                                         U32 u32DataSize, PING_DESCRIPTOR* pPing) {
  // An index entry is a 4-byte big-endian offset into the data file.
  const U32 entries = u32IndexSize / 4;
  if (entries == 0) return SIM_REPLAY_NOTHING;
  // Allows one try per index entry, so a recording without a playable record ends the call instead
  // of looping for ever.
  for (U32 tries = 0; tries < entries; ++tries) {
    U8 e[4];
    int got = index.read(index.ctx, e, 4);
    const int at = data.tell(data.ctx);
    // Starts over when the index runs out or the previous record ended at the end of the data.
    // Both files go back together, and the first entry is read at once so that this try is not
    // lost.
    if (got != 4 || (at >= 0 && static_cast<U32>(at) >= u32DataSize)) {
      index.seek(index.ctx, 0);
      data.seek(data.ctx, 0);
      got = index.read(index.ctx, e, 4);
      if (got != 4) return SIM_REPLAY_NOTHING;
    }
    const U32 offset = be32(e);
    // An error abandons only this record: the index already stands on the next entry, and the next
    // try seeks afresh.
    bool error = offset > u32DataSize || data.seek(data.ctx, static_cast<int>(offset)) != 0;

    pPing->u32PPIPositionInfo = SIM_NO_PPI_POSITION;
    U8 h[SIM_RECORD_HEADER_SIZE];
    if (!error && data.read(data.ctx, h, 1) != 1) error = true;
    if (!error) {
      U8 beam = h[0];
      if (beam > 6) return SIM_REPLAY_BAD_BEAM;
      // Record beams 5 and 6 are the left and right side beams with a position mark; the mark was
      // reset above, so one from an earlier record does not linger.
      if (beam == 5 || beam == 6) {
        beam = beam == 5 ? BEAM_SIDE_LEFT : BEAM_SIDE_RIGHT;
        pPing->u32PPIPositionInfo = 1;
      }
      pPing->Beam = beam;
      if (data.read(data.ctx, h + 1, SIM_RECORD_HEADER_SIZE - 1) != static_cast<int>(SIM_RECORD_HEADER_SIZE - 1)) {
        error = true;
      }
    }
    if (!error) {
      // Multi-byte header fields are big-endian: frequency at byte 1, longitude at 5, latitude at
      // 9, sample count at 15 and period at 19, with single bytes for the beam at 0, cycles at 13
      // and power at 14.
      const U32 samples = be32(h + 15);
      const U32 period = be32(h + 19);
      // Checked before the samples are read, because the count sets how many bytes go into the
      // ping's buffer. Unlike a short read, this ends the replay call.
      if (samples > MAX_SAMPLES_PER_PING) return SIM_REPLAY_BAD_SAMPLES;
      // The descriptor is filled before the record is known to be playable, so after any result
      // but SIM_REPLAY_PING its contents must not be used.
      pPing->u32TransmitFrequencyHertz = be32(h + 1);
      pPing->Location.s32LongitudeMM = static_cast<S32>(be32(h + 5));
      pPing->Location.s32LatitudeMM = static_cast<S32>(be32(h + 9));
      pPing->u8TransmitCycles = h[13];
      pPing->u8TransmitPower = h[14];
      pPing->u32NumberOfSamples = samples;
      pPing->u32SamplePeriodMicroSeconds = period;
      if (period == 0) {
        // The process task divides by the period: such a record is skipped.
        sonar_svc::log("S_SYNTHSIM: record at %u has sample period 0; skipped\n", offset);
        error = true;
      } else if (samples != 0 &&
                 data.read(data.ctx, pPing->pu8RawSonarData, static_cast<int>(samples)) != static_cast<int>(samples)) {
        error = true;
      }
    }
    if (!error) return SIM_REPLAY_PING;
  }
  sonar_svc::log("S_SYNTHSIM: no playable record in one pass over the index; no ping\n");
  return SIM_REPLAY_NOTHING;
}

// The ADC inputs are read on every call, even when there is no recording or no descriptor. The
// files are opened on the first call and stay open between pings, so their positions carry the
// replay forward.
BOOLEAN S_SYNTHSIM_bSynthesizeReturn(PING_DESCRIPTOR* pPing) {
  H_COPROC_vReadAdcInputs();
  if (!s_bOpenTried) open_recording();
  if (s_pData == nullptr || s_pIndex == nullptr || pPing == nullptr) return FALSE;
  const SIM_SOURCE data{s_pData, file_read, file_seek, file_tell};
  const SIM_SOURCE index{s_pIndex, file_read, file_seek, file_tell};
  const U32 dataSize = FS_GetFileSize(s_pData->pFile);
  const U32 indexSize = FS_GetFileSize(s_pIndex->pFile);
  switch (S_SYNTHSIM_eReplayNext(index, indexSize, data, dataSize, pPing)) {
    case SIM_REPLAY_PING:
      // Replaces the recorded position with the current one, so the replayed ping appears where
      // the unit is now.
      live_position(pPing);
      pPing->bSimulated = FALSE;
      return TRUE;
    case SIM_REPLAY_BAD_BEAM:
      sonar_svc::fatal(kSourceFile, __LINE__, "Invalid simulation Beam number");
    case SIM_REPLAY_BAD_SAMPLES:
      sonar_svc::fatal(kSourceFile, __LINE__, "Invalid Simulation sample size");
    case SIM_REPLAY_NOTHING:
    default:
      return FALSE;
  }
}

// Without a descriptor this advances the scene and returns its depth; with one it replays a record
// and returns 0 whether or not a ping was found.
float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
  if (pPing == nullptr) return fSynthesizeReturn(nullptr);
  S_SYNTHSIM_bSynthesizeReturn(pPing);
  return 0.0f;
}

// ---- Scene ----

float fGetCurrentDepthAndHardness(U32 u32CurrentPingCount, U8* pu8Hardness, float* pfSlope) {
  // Finds the segment whose end is the first point at or after the count. The search stops at the
  // last point, and counts beyond it are limited to that point below.
  U32 e = 1;
  while (e < SIM_DEPTH_POINTS - 1 && DepthData[e].u32PingCount < u32CurrentPingCount) ++e;
  const SIM_DEPTH_POINT& s = DepthData[e - 1];
  const SIM_DEPTH_POINT& t = DepthData[e];
  const U32 clock = std::min(u32CurrentPingCount, t.u32PingCount);
  const float r =
      static_cast<float>(clock - std::min(clock, s.u32PingCount)) / static_cast<float>(t.u32PingCount - s.u32PingCount);
  const float x = r * 3.14159f;
  // Half a cosine wave eases from one point to the next, so the bottom has no kinks at the table
  // points. At count 550, halfway from 4.8 m to 8.5 m, g is 0.5 and the depth 6.65 m.
  const float g = (1.0f - std::cos(x)) / 2.0f;
  if (pu8Hardness != nullptr) {
    *pu8Hardness = static_cast<U8>(static_cast<float>(s.u8Hardness) +
                                   g * (static_cast<float>(t.u8Hardness) - static_cast<float>(s.u8Hardness)));
  }
  // Proportional to the rate of change: about 0 at the table points and largest halfway, -3.7 in
  // the example above. It is negative while the bottom deepens.
  if (pfSlope != nullptr) *pfSlope = std::sin(x) * (s.fDepthMetres - t.fDepthMetres);
  return s.fDepthMetres + g * (t.fDepthMetres - s.fDepthMetres);
}

// Draws the fish in view and appends to the ping's fish list those whose own count was passed
// since the beam's previous ping. The list is not cleared here, so several tables can be added in
// turn.
void vSearchAndAddFish(PING_DESCRIPTOR* pPing, U32 u32PrevPingCount, U32 u32CurrentPingCount, const SIM_FISH* pFish,
                       U32 u32Count) {
  U8* s = pPing->pu8RawSonarData;
  const U32 n = pPing->u32NumberOfSamples;
  const U32 period = pPing->u32SamplePeriodMicroSeconds;
  const U32 factor = pPing->Beam < 2 ? kFishFactor[pPing->Beam] : 1;
  const float c = static_cast<float>(speed_of_sound());
  FISH_TARGET_LIST& list = pPing->SimulatedFishList;
  for (U32 k = 0; k < u32Count; ++k) {
    const SIM_FISH& f = pFish[k];
    const S32 range = static_cast<S32>(std::lround(static_cast<float>(factor) * f.fDepth));
    const S32 off = std::abs(static_cast<S32>(u32CurrentPingCount) - static_cast<S32>(f.u32PingCount));
    if (range <= 0 || off > range) continue;
    // The boat moves 2 cm per count relative to the fish. The slant distance makes the echo rise
    // and sink again over successive pings, which draws the familiar arch.
    const float horizontal = 0.02f * static_cast<float>(off);
    const float slant = std::sqrt(f.fDepth * f.fDepth + horizontal * horizontal);
    const U32 from = index_of(slant, period, n);
    // The echo lengthens with size: at 1500 m/s and 26 µs, size 1 covers 12 samples and size 2
    // covers 15.
    const U32 length = static_cast<U32>(std::lround((f.u8Size + 3) * 116666.67f / c / static_cast<float>(period)));
    // 120 right under the boat, falling linearly to 0 at the edge of the range; half the range is
    // added for rounding.
    const S32 level = std::min(255, (range / 2 + (range - off) * 120) / range);
    for (U32 j = 0; j < length && from + j < n; ++j) {
      S32 v = level;
      // The first five samples rise from 0 to four fifths and the last four fall from four fifths
      // to one fifth, which gives a nearly symmetric echo.
      if (j < 5) {
        v = level * static_cast<S32>(j) / 5;
      } else if (length >= 4 && j >= length - 4) {
        v = level * static_cast<S32>(length - j) / 5;
      }
      fill(s, from + j, v);
    }
    // Interval open at the previous count and closed at the current one, so successive pings do
    // not list the same fish twice. The limit keeps the list at six entries.
    if (f.u32PingCount > u32PrevPingCount && f.u32PingCount <= u32CurrentPingCount && list.u8NumberOfTargets <= 5) {
      FISH_TARGET& t = list.target[list.u8NumberOfTargets++];
      t = FISH_TARGET{};
      t.u32DepthInSamples = from;
      t.u8Size = f.u8Size;
      t.u8Peak = 120;
      t.beam = pPing->Beam;
      t.bIgnoreThisFish = FALSE;
      t.bIdPlusThisFish = pPing->Beam <= BEAM_200KHZ ? TRUE : FALSE;
      t.pPreviousInstance = nullptr;
    }
  }
}

// A null descriptor still advances the clock and returns the depth. A ping is cleared first, then
// drawn in a fixed order, and only a beam up to BEAM_200KHZ is accepted.
float fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
  advance_clock();
  const U32 clock = s_u32PingCounter;
  U8 h = 0;
  float slope = 0.0f;
  const float depth = fGetCurrentDepthAndHardness(clock, &h, &slope);
  if (pPing == nullptr) return depth;
  if (pPing->Beam > BEAM_200KHZ) sonar_svc::fatal(kSourceFile, __LINE__, "Invalid beam");
  // The scene is drawn at the live sample period when the descriptor names none.
  if (pPing->u32SamplePeriodMicroSeconds == 0) pPing->u32SamplePeriodMicroSeconds = SAMPLE_PERIOD_MICROSECONDS;
  const U32 period = pPing->u32SamplePeriodMicroSeconds;

  pPing->u32NumberOfSamples = SIM_SCENE_SAMPLES;
  // The drawing helpers compare with what is already in the buffer, so samples left from an
  // earlier ping would show through.
  std::memset(pPing->pu8RawSonarData, 0, SIM_SCENE_SAMPLES);
  pPing->SimulatedFishList.u8NumberOfTargets = 0;
  pPing->SimulatedFishList.bSimulatedFishList = TRUE;
  pPing->fDepthMetres = depth;

  draw_bottom(pPing, depth, h, slope, period);
  // Both fish tables have to see the same previous count, so the stored one is updated only after
  // they have been searched.
  const U32 prev = s_u32PrevPingCounter[pPing->Beam];
  vSearchAndAddFish(pPing, prev, clock, FishData200kHz, 36);
  if (pPing->Beam == BEAM_LOW_FREQUENCY) vSearchAndAddFish(pPing, prev, clock, FishData83kHz, 8);
  draw_bait_balls(pPing, clock, period);
  draw_thermocline(pPing, clock, depth, period);
  draw_weeds(pPing, clock, depth, period);
  draw_clutter(pPing, period);

  // Works in place on the finished ping, so any new echo has to be drawn before this step.
  S_TVG_ReverseTvgSonar(pPing, pPing->pu8RawSonarData, pPing->pu8RawSonarData);
  s_u32PrevPingCounter[pPing->Beam] = clock;
  live_position(pPing);
  pPing->bSimulated = TRUE;
  return depth;
}

U32 S_SYNTHSIM_u32SceneClock() { return s_u32PingCounter; }

void S_SYNTHSIM_vSetSceneClock(U32 u32Counts) {
  s_u32PingCounter = u32Counts;
  // Called for its side effect: time that passed before the setting is dropped, and the next
  // advance counts from here.
  elapsed_ms();
}

// Closes the recording and restores the starting values, including the random seed, so that a run
// draws the same noise again and the next replay reopens the files.
void S_SYNTHSIM_vResetForTests() {
  if (s_pData != nullptr) U_MMC_nBufferedClose(s_pData);
  if (s_pIndex != nullptr) U_MMC_nBufferedClose(s_pIndex);
  s_pData = nullptr;
  s_pIndex = nullptr;
  s_bOpenTried = false;
  s_u32PingCounter = 0;
  s_LastAdvance = 0;
  std::fill(std::begin(s_u32PrevPingCounter), std::end(s_u32PrevPingCounter), 0);
  s_u32Random = 0x2545F491u;
}
