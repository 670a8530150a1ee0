// Shared set-up of the 3-D renderer tests: a display over buffers guarded
// on both sides, the chart view's camera, and a runner of Python oracles.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/tsdisplay.h"
#include "support/test_paths.h"

namespace ts_test {

inline constexpr u32 kGuardWord = 0xDEADBEEFu;
inline constexpr int kGuardWords = 4096;

// The chart view's camera: yaw 0, pitch 0x3BE94 (about 23 degrees down),
// centre (0, 2048 m, 4096 m) in metres x 256.
inline constexpr i32 kPitch = 0x3BE94;
inline constexpr i32 kCentre[3] = {0, 2048 * 256, 4096 * 256};

// A display whose two pixel buffers lie between guard words.
struct GuardedDisplay {
  std::unique_ptr<tsDisplay> d = std::make_unique<tsDisplay>();
  std::vector<u32> front;
  std::vector<u32> back;
  i32 width;
  i32 height;

  GuardedDisplay(i32 w = 800, i32 h = 480) : width(w), height(h) {
    const size_t words = (static_cast<size_t>(w) * h + 1) / 2;
    front.assign(words + 2 * kGuardWords, kGuardWord);
    back.assign(words + 2 * kGuardWords, kGuardWord);
    *d = tsDisplay{};
    tsDisplay_Init(d.get(), w, h, front.data() + kGuardWords, back.data() + kGuardWords, nullptr);
    tsDisplay_ClearColorx(d.get(), 0, 0);
  }
  ~GuardedDisplay() { tsDisplay_ReleaseVertexBuffers(d.get()); }
  GuardedDisplay(const GuardedDisplay&) = delete;
  GuardedDisplay& operator=(const GuardedDisplay&) = delete;

  tsDisplay* operator->() { return d.get(); }
  tsDisplay* get() { return d.get(); }

  // The pixel at (column, row) of the back buffer, row 0 at the top.
  u16 at(i32 x, i32 y) const { return reinterpret_cast<const u16*>(d->BackBuffer)[y * width + x]; }
  u16* pixels() { return reinterpret_cast<u16*>(d->BackBuffer); }

  // True when every guard word of both buffers is untouched (and the
  // pixels of an odd count's last word beyond the buffer too).
  bool guards_intact() const {
    for (const std::vector<u32>* v : {&front, &back}) {
      for (int i = 0; i < kGuardWords; ++i) {
        if ((*v)[i] != kGuardWord || (*v)[v->size() - 1 - i] != kGuardWord) return false;
      }
    }
    return true;
  }
};

// Projection: identity, then the chart view's perspective; model-view: the
// camera; combined.
inline void chart_camera(tsDisplay* d, i32 yaw = 0, i32 pitch = kPitch, const i32* centre = kCentre) {
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Perspective(d, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  tsMatrix cam;
  i32 c[3] = {centre[0], centre[1], centre[2]};
  tsMatrix_Set(&cam, yaw, pitch, 0, c);
  tsDisplay_LoadMatrixx(d, &cam);
  tsDisplay_CombineMatrices(d);
}

// Runs /usr/bin/python3 on a script of tests/graphics with one argument;
// returns its exit status and fills *output with what it printed.
inline int run_oracle(const std::string& script, const std::string& arg, std::string* output) {
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/graphics/" + script + " " + arg + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> chunk{};
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output->append(chunk.data(), got);
  return pclose(pipe);
}

// A texture every texel of which is `value`.
inline std::vector<u16> flat_texture(u16 value) { return std::vector<u16>(TS_TEXTURE_TEXELS, value); }

}  // namespace ts_test
