// A terrain scene for the 3-D renderer as the chart view draws it at
// bird's-eye scale 18: 2048 m tiles within 16384 m of the view centre, the
// nearest first (at most 128), each with its own texture fused from shade
// and height maps of a generated island, under the chart view's camera.
// Shared by the scene picture test and the benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/tsdisplay.h"

namespace ts_scene {

inline constexpr i32 kTileMetres = 2048;
inline constexpr i32 kReach = 16384;  // metres around the centre
inline constexpr int kMaxTiles = 128;
inline constexpr COLOR kSky = 0x867D;

// Colour map of shade and height (256 x 256, shade + 256 x height): the
// chart view's elevation colours, interpolated by height and scaled by shade.
inline std::vector<u16> colour_map() {
  struct Entry {
    int r, g, b, index;
  };
  const Entry e[] = {{17, 82, 97, 0},     {46, 115, 135, 42},  {76, 169, 196, 84},  {78, 203, 236, 127},
                     {255, 244, 89, 129}, {255, 244, 89, 255}, {255, 255, 255, 255}};
  std::vector<u16> map(65536);
  int k = 0;
  for (int h = 0; h < 256; ++h) {
    while (k + 1 < 6 && h >= e[k + 1].index) ++k;
    const int span = e[k + 1].index - e[k].index;
    auto lerp = [&](int a, int b) { return span == 0 ? a : a + ((h - e[k].index) * (b - a) + span / 2) / span; };
    const int R = lerp(e[k].r, e[k + 1].r), G = lerp(e[k].g, e[k + 1].g), B = lerp(e[k].b, e[k + 1].b);
    for (int s = 0; s < 256; ++s) {
      map[h * 256 + s] =
          static_cast<u16>((((255 + s * R) >> 11) << 11) | (((255 + s * G) >> 10) << 5) | ((255 + s * B) >> 11));
    }
  }
  return map;
}

// Height of the island at a point (metres from the centre), in height-byte
// units: water below 128, hills above, the shore about 6 km out.
inline double height_at(double x, double y) {
  const double d = std::hypot(x * 0.9, y + 2000) / 6500.0;
  const double hills = 30 * std::sin(x / 900.0) * std::cos(y / 1300.0) + 18 * std::sin((x + y) / 500.0);
  return 128 + 110 * (1 - d * d) + hills * std::max(0.0, 1.2 - d);
}

struct Tile {
  i32 west, south;            // metres
  std::vector<i32> vertices;  // four corners, metres x 8: SW, SE, NW, NE
  std::vector<u16> texture;
};

// The tiles within reach, nearest first by the chart view's measure (the
// larger of the nearer north/south and nearer west/east edge distance, in
// tiles), at most 128.
inline std::vector<Tile> tiles(bool withTextures) {
  std::vector<Tile> all;
  for (i32 s = -kReach; s < kReach; s += kTileMetres) {
    for (i32 w = -kReach; w < kReach; w += kTileMetres) {
      Tile t;
      t.west = w;
      t.south = s;
      all.push_back(t);
    }
  }
  auto measure = [](const Tile& t) {
    const int ns = std::min(std::abs(t.south), std::abs(t.south + kTileMetres)) / kTileMetres;
    const int we = std::min(std::abs(t.west), std::abs(t.west + kTileMetres)) / kTileMetres;
    return std::max(ns, we);
  };
  std::stable_sort(all.begin(), all.end(), [&](const Tile& a, const Tile& b) { return measure(a) < measure(b); });
  all.resize(std::min<size_t>(all.size(), kMaxTiles));
  const std::vector<u16> colours = withTextures ? colour_map() : std::vector<u16>();
  std::vector<u8> shade(512 * 512), height(512 * 512);
  std::vector<double> raw(513 * 513);
  for (Tile& t : all) {
    const i32 e = t.west + kTileMetres, n = t.south + kTileMetres;
    t.vertices = {t.west * 8, t.south * 8, 0, e * 8, t.south * 8, 0, t.west * 8, n * 8, 0, e * 8, n * 8, 0};
    if (!withTextures) continue;
    // Map row 0 is the southern edge; 4 m a sample.
    for (int r = 0; r < 513; ++r)
      for (int c = 0; c < 513; ++c) raw[r * 513 + c] = height_at(t.west + 4.0 * c, t.south + 4.0 * r);
    for (int r = 0; r < 512; ++r) {
      for (int c = 0; c < 512; ++c) {
        const double h = raw[r * 513 + c];
        // Light from the north-west: a slope facing it is brighter.
        const double slope = (raw[(r + 1) * 513 + c] - h) - (raw[r * 513 + c + 1] - h);
        height[r * 512 + c] = static_cast<u8>(std::clamp(static_cast<int>(h), 0, 255));
        shade[r * 512 + c] = static_cast<u8>(std::clamp(static_cast<int>(200 + 160 * slope), 40, 255));
      }
    }
    t.texture.assign(TS_TEXTURE_TEXELS, 0);
    tsDisplay_FuseShadeHeight(t.texture.data(), shade.data(), height.data(), const_cast<u16*>(colours.data()));
  }
  return all;
}

// The chart view's frame set-up: projection identity and perspective (35
// degrees, 800 / 480, 0.1, 10000), the camera yaw 0, pitch 0x3BE94, centre
// (0, 2048 m, 4096 m) in metres x 256, combined.
inline void camera(tsDisplay* d) {
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Perspective(d, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  tsMatrix cam;
  i32 centre[3] = {0, 2048 * 256, 4096 * 256};
  tsMatrix_Set(&cam, 0, 0x3BE94, 0, centre);
  tsDisplay_LoadMatrixx(d, &cam);
  tsDisplay_CombineMatrices(d);
}

// One terrain frame: clear, then every tile as the chart view draws it.
inline void draw_frame(tsDisplay* d, std::vector<Tile>& tiles) {
  static i32 corners[8] = {0, 0, 65535, 0, 0, 65535, 65535, 65535};
  static i32 ring[4] = {0, 1, 3, 2};
  tsDisplay_ClearColorx(d, kSky, 0);
  for (Tile& t : tiles) {
    tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, t.vertices.data());
    tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, corners);
    if (tsDisplay_ProcessVertices(d, 0, 4)) {
      d->CurTexturePtr = t.texture.data();
      tsDisplay_DrawTextureQuad(d, 4, ring);
    }
  }
}

}  // namespace ts_scene
