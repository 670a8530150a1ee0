// Frames of pane 0 as the chart-source layer asks for them, for the engine
// interface's frame benchmarks: one frame into a 1024 x 768 buffer, frames
// until the pane is complete, the timed loop of a cached frame, and the tile
// counters every frame benchmark reports; and the checks, made once before
// any timing, that a frame shows what its chart holds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

namespace duz_pane_frames {

inline constexpr int kWidth = 1024;
inline constexpr int kHeight = 768;

// An opaque colour as an RGB16 frame holds it (each channel truncated).
constexpr quint16 Rgb16(unsigned rgb) {
  return static_cast<quint16>(((rgb >> 8) & 0xF800u) | ((rgb >> 5) & 0x07E0u) | ((rgb >> 3) & 0x001Fu));
}

// Something a frame must show: at least `pixels` pixels of `rgb` (0xRRGGBB).
struct Shows {
  const char* what;
  unsigned rgb;
  int pixels;
};

// What of `wanted` the frame lacks, as "what (n of m pixels)" parts; empty
// when it shows all.
inline std::string Lacks(const quint16* frame, size_t size, std::initializer_list<Shows> wanted) {
  std::unordered_map<quint16, int> count;
  for (size_t i = 0; i < size; ++i) ++count[frame[i]];
  std::string out;
  for (const Shows& s : wanted) {
    const int n = count[Rgb16(s.rgb)];
    if (n >= s.pixels) continue;
    if (!out.empty()) out += ", ";
    out += std::string(s.what) + " (" + std::to_string(n) + " of " + std::to_string(s.pixels) + " pixels)";
  }
  return out;
}

// How many pixels two frames of one size differ in.
inline int Differing(const std::vector<quint16>& a, const std::vector<quint16>& b) {
  int n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

inline std::vector<quint16> NewBuffer() { return std::vector<quint16>(static_cast<size_t>(kWidth) * kHeight, 0); }

// One frame of pane 0; 0 when the engine took it.
inline int Frame(std::vector<quint16>& buffer) {
  SetFastRendering(GetRenderingPercentage(0) == 0 ? TRUE : FALSE);
  vSetDuzViews();
  return vRenderDuzChart(kWidth, kHeight, buffer.data(), 0);
}

// Frames until pane 0 is complete and full.
inline bool Complete(std::vector<quint16>& buffer) {
  for (int i = 0; i < 10; ++i) {
    if (Frame(buffer) != 0) return false;
    if (GetRenderingPercentage(0) == 100 && m_renderStateMap[0].bPreviousRenderFull) return true;
  }
  return false;
}

// Tiles of the last render of pane 0 and how many it drew.
inline void CountTiles(benchmark::State& state) {
  const DuzRenderState& s = m_renderStateMap[0];
  const int tiles = s.renderProgress ? s.renderProgress->m_tileCount : 0;
  state.counters["tiles"] = tiles;
  state.counters["drawn"] = s.previousRenderedTileCount == 0 ? tiles : s.previousRenderedTileCount;
}

// Times frames of a completed view, each a new tide minute (a walk of the
// cached tiles), and checks that none drew a new tile. False with the
// benchmark skipped when a frame was refused or the view never completed.
inline bool CachedFrames(benchmark::State& state) {
  std::vector<quint16> buffer = NewBuffer();
  if (!Complete(buffer)) {
    state.SkipWithError("the view did not complete");
    return false;
  }
  // On from the time stored by an earlier run of this benchmark.
  U32 gps = std::max<U32>(1700000000u, static_cast<U32>(m_s64GpsTimeInMSec.load() / 1000));
  for (auto _ : state) {
    state.PauseTiming();
    gps += 360;
    if (bSetTovrineGPSTimeInSec(gps) != TRUE) std::abort();
    state.ResumeTiming();
    if (Frame(buffer) != 0) {
      state.SkipWithError("the render was refused");
      return false;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  const DuzRenderState& s = m_renderStateMap[0];
  if (!s.renderProgress || s.renderProgress->m_cachedCount != s.renderProgress->m_tileCount) {
    state.SkipWithError("a cached render drew new tiles");
  }
  return true;
}

}  // namespace duz_pane_frames
