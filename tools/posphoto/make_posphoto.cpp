// Writes the store demo's full-screen photos, drawn here:
//   PHOTO1.PNG  a boat on open water under an evening sky
//   PHOTO2.PNG  a sonar picture: surface clutter, fish arcs, a hard bottom
//   PHOTO3.PNG  a chart: shore, depth shading and contours, a track, marks
//   PHOTO4.PNG  a side-imaging picture: the water column and the bottom on
//               either side of the boat, a wreck and rocks
// Each is 800 x 480, 8-bit truecolour, not interlaced: the form the unit's
// image reader takes. The file format is written here, chunk by chunk, with
// zlib for the data and its checksums. Usage: make_posphoto <output folder>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kWide = 800;
constexpr int kHigh = 480;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A picture; row 0 is the top.
class Picture {
 public:
  Picture() : m_px(static_cast<size_t>(kWide) * kHigh, Rgb{0, 0, 0}) {}
  Rgb& at(int x, int y) { return m_px[static_cast<size_t>(y) * kWide + x]; }
  void put(int x, int y, Rgb c) {
    if (x >= 0 && x < kWide && y >= 0 && y < kHigh) at(x, y) = c;
  }
  void blend(int x, int y, Rgb c, double alpha) {
    if (x >= 0 && x < kWide && y >= 0 && y < kHigh) at(x, y) = mix(at(x, y), c, alpha);
  }
  void box(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put(x, y, c);
  }
  void disc(double cx, double cy, double radius, Rgb c) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y) {
      for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
        // Soft edge over one pixel.
        const double d = std::hypot(x - cx, y - cy);
        blend(x, y, c, radius + 0.5 - d);
      }
    }
  }
  void line(double x0, double y0, double x1, double y1, double width, Rgb c) {
    const double len = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
    for (double s = 0; s <= len; s += 0.5) {
      const double t = s / len;
      disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
    }
  }
  // A filled polygon (even-odd rule, sampled at pixel centres).
  void polygon(const std::vector<std::pair<double, double>>& pts, Rgb c) {
    for (int y = 0; y < kHigh; ++y) {
      const double sy = y + 0.5;
      std::vector<double> xs;
      for (size_t i = 0; i < pts.size(); ++i) {
        const auto& [ax, ay] = pts[i];
        const auto& [bx, by] = pts[(i + 1) % pts.size()];
        if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) xs.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x)
          put(x, y, c);
      }
    }
  }

  // The PNG: signature, IHDR, one IDAT, IEND; every row filtered with "sub".
  bool write(const std::string& path) const {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(kHigh) * (1 + kWide * 3));
    for (int y = 0; y < kHigh; ++y) {
      raw.push_back(1);
      unsigned char prev[3] = {0, 0, 0};
      for (int x = 0; x < kWide; ++x) {
        const Rgb& p = m_px[static_cast<size_t>(y) * kWide + x];
        const unsigned char cur[3] = {byte(p.r), byte(p.g), byte(p.b)};
        for (int c = 0; c < 3; ++c) raw.push_back(static_cast<unsigned char>(cur[c] - prev[c]));
        std::copy(cur, cur + 3, prev);
      }
    }
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(packed);
    if (compress2(z.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    z.resize(packed);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    be32(ihdr, kWide);
    be32(ihdr, kHigh);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, standard filters, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  static unsigned char byte(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }
  static void be32(std::vector<unsigned char>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
  }
  static void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  }

  std::vector<Rgb> m_px;
};

// Repeatable noise in [0, 1) from a point and a seed.
double hash01(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777216.0;
}

// Smooth value noise over a grid of `cell` pixels.
double smooth_noise(double x, double y, double cell, uint32_t seed) {
  const double gx = x / cell, gy = y / cell;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  const double fx = gx - ix, fy = gy - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// ---- 1: a boat on the water ----
void draw_boat(Picture& p) {
  constexpr int horizon = 250;
  const Rgb skyTop{38, 72, 140}, skyLow{250, 176, 110}, sun{255, 236, 180};
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < kWide; ++x) p.at(x, y) = mix(skyTop, skyLow, std::pow(y / double(horizon), 1.6));
  // Clouds: soft streaks.
  for (int y = 40; y < 170; ++y) {
    for (int x = 0; x < kWide; ++x) {
      const double n = smooth_noise(x, y * 4.0, 90, 7) * smooth_noise(x, y * 4.0, 37, 8);
      if (n > 0.3) p.blend(x, y, Rgb{255, 222, 210}, (n - 0.3) * 1.6);
    }
  }
  p.disc(600, horizon - 28, 34, sun);
  // Distant shore.
  std::vector<std::pair<double, double>> shore = {{0, horizon}};
  for (int x = 0; x <= 360; x += 8) shore.push_back({x, horizon - 12 - 14 * smooth_noise(x, 0, 60, 3)});
  shore.push_back({360, horizon});
  p.polygon(shore, Rgb{40, 62, 58});
  // Water: darker towards the viewer, with ripples and the sun's glitter.
  const Rgb waterFar{86, 120, 150}, waterNear{16, 50, 86};
  for (int y = horizon; y < kHigh; ++y) {
    const double t = (y - horizon) / double(kHigh - horizon);
    for (int x = 0; x < kWide; ++x) {
      Rgb c = mix(waterFar, waterNear, t);
      const double ripple = std::sin(x * (0.05 + 0.03 * (1 - t)) + y * 0.9 + 6 * smooth_noise(x, y, 40, 11));
      c = mix(c, Rgb{150, 186, 210}, 0.12 * (ripple + 1) * (1 - t * 0.6));
      const double glitter = std::exp(-std::pow((x - 600) / (30 + 120 * t), 2));
      if (ripple > 0.6) c = mix(c, sun, glitter * (ripple - 0.6) * 2.2);
      p.at(x, y) = c;
    }
  }
  // The boat: hull, deck, console, windshield, motor, and its wake.
  const double bx = 300, by = 370;
  for (int i = 0; i < 40; ++i) {
    const double t = i / 40.0;
    p.line(bx - 10 - 380 * t, by + 6 + 40 * t, bx - 14 - 380 * t, by + 8 + 60 * t, 3 + 6 * t, Rgb{225, 236, 240});
  }
  p.polygon({{bx - 150, by - 40}, {bx + 170, by - 46}, {bx + 120, by + 10}, {bx - 140, by + 10}}, Rgb{236, 238, 240});
  p.polygon({{bx - 148, by - 14}, {bx + 150, by - 20}, {bx + 138, by - 6}, {bx - 144, by - 2}}, Rgb{170, 30, 36});
  p.box(static_cast<int>(bx - 150), static_cast<int>(by - 50), static_cast<int>(bx + 160), static_cast<int>(by - 41),
        Rgb{120, 120, 126});
  p.box(static_cast<int>(bx - 30), static_cast<int>(by - 100), static_cast<int>(bx + 30), static_cast<int>(by - 50),
        Rgb{230, 232, 236});
  p.polygon({{bx - 26, by - 100}, {bx + 28, by - 100}, {bx + 10, by - 126}, {bx - 18, by - 126}}, Rgb{70, 110, 140});
  p.box(static_cast<int>(bx - 176), static_cast<int>(by - 70), static_cast<int>(bx - 150), static_cast<int>(by - 10),
        Rgb{30, 32, 36});
  // The angler.
  p.disc(bx + 70, by - 100, 11, Rgb{226, 184, 150});
  p.box(static_cast<int>(bx + 60), static_cast<int>(by - 88), static_cast<int>(bx + 80), static_cast<int>(by - 50),
        Rgb{230, 150, 40});
  p.line(bx + 78, by - 80, bx + 250, by - 190, 2, Rgb{40, 40, 40});
  p.line(bx + 250, by - 190, bx + 300, by + 40, 1, Rgb{220, 220, 220});
}

// ---- 2: the sonar picture ----
Rgb sonar_colour(double v) {
  // Weak to strong: deep blue, light blue, green, yellow, red, dark red.
  static const Rgb stops[] = {{4, 10, 60}, {40, 120, 220}, {40, 200, 90}, {250, 230, 40}, {240, 60, 20}, {130, 10, 10}};
  v = std::clamp(v, 0.0, 1.0) * 5;
  const int i = std::min(4, static_cast<int>(v));
  return mix(stops[i], stops[i + 1], v - i);
}

void draw_sonar(Picture& p) {
  constexpr int kScale = 740;  // depth scale at the right
  auto bottom = [](int x) { return 330 + 40 * std::sin(x / 130.0) + 18 * std::sin(x / 37.0 + 1) + 20 * smooth_noise(x, 0, 25, 5); };
  for (int x = 0; x < kScale; ++x) {
    const double b = bottom(x);
    for (int y = 0; y < kHigh; ++y) {
      double v = 0.04 * hash01(x, y, 21);
      if (y < 30) v += 0.9 * (1 - y / 30.0) * (0.6 + 0.4 * hash01(x / 3, y, 22));  // surface clutter
      if (y > 40 && y < 70) v += 0.25 * std::max(0.0, smooth_noise(x, y * 3.0, 30, 23) - 0.55) * 3;  // a thermocline
      if (y >= b) {
        const double d = y - b;
        v += d < 6 ? 1.0 : d < 28 ? 0.75 - 0.015 * d : 0.35 * std::exp(-(d - 28) / 40) + 0.15 * hash01(x, y, 24);
      }
      p.at(x, y) = sonar_colour(v);
    }
  }
  // Fish arcs: a return that rises and falls as the boat passes over.
  const struct {
    double x, y, w;
  } fish[] = {{120, 160, 40}, {210, 240, 34}, {320, 120, 46}, {360, 200, 30}, {470, 270, 38}, {560, 150, 44},
              {640, 230, 32}, {420, 100, 28}};
  for (const auto& f : fish) {
    for (int dx = static_cast<int>(-f.w); dx <= f.w; ++dx) {
      const double t = dx / f.w;
      const double y = f.y + 10 * t * t;
      for (int k = -3; k <= 3; ++k) {
        const double strength = (1 - t * t * 0.6) * (1 - std::abs(k) / 4.0);
        p.put(static_cast<int>(f.x + dx), static_cast<int>(std::lround(y)) + k,
              sonar_colour(0.45 + 0.55 * strength));
      }
    }
  }
  // A small weed bed on the bottom.
  for (int x = 250; x < 300; x += 4) {
    const double b = bottom(x);
    p.line(x, b, x + 3, b - 20 - 18 * hash01(x, 0, 31), 2, sonar_colour(0.5));
  }
  // The depth scale: a white strip with ticks every 60 pixels.
  p.box(kScale, 0, kWide - 1, kHigh - 1, Rgb{12, 16, 40});
  for (int y = 60; y < kHigh; y += 60) p.box(kScale, y - 1, kScale + 18, y + 1, Rgb{240, 240, 240});
  p.box(kScale, 0, kScale + 1, kHigh - 1, Rgb{240, 240, 240});
}

// ---- 3: the chart ----
void draw_chart(Picture& p) {
  auto depth = [](int x, int y) {
    const double dx = (x - 430) / 360.0, dy = (y - 250) / 220.0;
    const double a = std::atan2(dy, dx);
    const double edge = 1 + 0.14 * std::sin(3 * a) + 0.08 * std::sin(5 * a + 2);
    return 1 - std::hypot(dx, dy) / edge + 0.08 * (smooth_noise(x, y, 70, 41) - 0.5);
  };
  const Rgb land{232, 214, 160}, shallow{190, 226, 246}, deep{58, 120, 196};
  for (int y = 0; y < kHigh; ++y) {
    for (int x = 0; x < kWide; ++x) {
      const double d = depth(x, y);
      Rgb c = d < 0 ? mix(land, Rgb{200, 186, 130}, smooth_noise(x, y, 25, 42)) : mix(shallow, deep, d * 1.6);
      // Contours every 0.12 of depth.
      if (d > 0) {
        const double ring = std::fmod(d, 0.12);
        if (ring < 0.006) c = mix(c, Rgb{30, 60, 110}, 0.8);
      } else if (d > -0.008) {
        c = Rgb{60, 50, 40};  // the shoreline
      }
      p.at(x, y) = c;
    }
  }
  // The grid.
  for (int x = 100; x < kWide; x += 100)
    for (int y = 0; y < kHigh; ++y) p.blend(x, y, Rgb{90, 90, 90}, 0.35);
  for (int y = 80; y < kHigh; y += 100)
    for (int x = 0; x < kWide; ++x) p.blend(x, y, Rgb{90, 90, 90}, 0.35);
  // The track (dashed), the waypoints and the boat's arrow.
  double px = 220, py = 330;
  for (int i = 0; i < 60; ++i) {
    const double nx = 220 + i * 7.0, ny = 330 - 110 * std::sin(i / 19.0) - i * 0.8;
    if (i % 2 == 0) p.line(px, py, nx, ny, 3, Rgb{200, 30, 30});
    px = nx;
    py = ny;
  }
  for (const auto& [wx, wy] : {std::pair{320.0, 210.0}, {560.0, 300.0}, {660.0, 170.0}}) {
    p.disc(wx, wy, 9, Rgb{20, 20, 20});
    p.disc(wx, wy, 6, Rgb{250, 200, 30});
  }
  p.polygon({{px + 18, py - 4}, {px - 10, py - 14}, {px - 4, py - 3}, {px - 10, py + 8}}, Rgb{20, 20, 20});
  // A scale bar at the bottom left.
  p.box(20, 450, 180, 455, Rgb{20, 20, 20});
  p.box(20, 440, 23, 455, Rgb{20, 20, 20});
  p.box(177, 440, 180, 455, Rgb{20, 20, 20});
}

// ---- 4: side imaging ----
void draw_side(Picture& p) {
  constexpr int centre = 400;
  const Rgb dark{10, 8, 4}, bronze{220, 160, 80}, bright{255, 240, 200};
  for (int y = 0; y < kHigh; ++y) {
    // The water column narrows and widens with the depth under the boat.
    const int column = 60 + static_cast<int>(20 * std::sin(y / 70.0));
    for (int x = 0; x < kWide; ++x) {
      const int range = std::abs(x - centre);
      Rgb c = dark;
      if (range >= column) {
        const double texture = smooth_noise(range, y, 14, 51) * 0.6 + smooth_noise(range, y, 4, 52) * 0.4;
        const double falloff = 1 - 0.55 * (range - column) / double(centre - column);
        c = mix(dark, bronze, (0.35 + 0.65 * texture) * falloff);
        // Sand ripples on the right.
        if (x > centre && std::sin(range * 0.18 + y * 0.05) > 0.85) c = mix(c, bright, 0.35 * falloff);
      } else if (range > column - 4) {
        c = mix(dark, bronze, 0.8);
      }
      p.at(x, y) = c;
    }
  }
  // Rocks on the left, each with its shadow away from the boat.
  for (const auto& [rx, ry, rr] : {std::tuple{210.0, 120.0, 12.0}, {150.0, 300.0, 18.0}, {260.0, 390.0, 9.0}}) {
    p.box(static_cast<int>(rx - rr * 4), static_cast<int>(ry - rr / 2), static_cast<int>(rx - rr), static_cast<int>(ry + rr / 2), dark);
    p.disc(rx, ry, rr, bright);
  }
  // A wreck on the right: a bright hull outline and its long shadow.
  p.polygon({{560, 200}, {700, 190}, {770, 210}, {770, 262}, {560, 262}}, Rgb{4, 3, 2});
  p.polygon({{520, 200}, {560, 196}, {560, 262}, {520, 258}}, bright);
  p.line(520, 200, 560, 196, 3, bright);
  p.line(540, 228, 556, 228, 2, dark);
  // The boat's line down the middle.
  p.box(centre - 1, 0, centre + 1, kHigh - 1, Rgb{250, 250, 250});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_posphoto <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    void (*draw)(Picture&);
  } photos[] = {{"PHOTO1.PNG", draw_boat}, {"PHOTO2.PNG", draw_sonar}, {"PHOTO3.PNG", draw_chart}, {"PHOTO4.PNG", draw_side}};
  for (const auto& photo : photos) {
    Picture p;
    photo.draw(p);
    if (!p.write(dir + "/" + photo.name)) {
      std::fprintf(stderr, "make_posphoto: cannot write %s/%s\n", dir.c_str(), photo.name);
      return 1;
    }
  }
  return 0;
}
