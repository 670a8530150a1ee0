// Textured quads, the scan table and line strips of the 3-D renderer,
// against a reference written here: exact edge crossings at integer rows
// from the same screen vertices, and the exact ground back-projection of
// every pixel's texel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "graphics/tsdisplay.h"
#include "ts_env.h"

namespace {

using ts_test::GuardedDisplay;

constexpr u16 kPaint = 0xFFFF;

struct Screen {
  i64 x, y;  // 16.16
};

// What the reference expects of a pixel.
enum class Cover { kNo, kYes, kEither };

// Exact coverage of a polygon given by its screen vertices: row r holds the
// crossings of the edges with y = r (an edge covers the rows from its upper
// end, inclusive, to its lower end, exclusive), limited to 0 .. width; a row
// with two crossings fills the columns c with left <= c < right. Pixels
// whose column boundary lies within 1/64 pixel of a crossing may go either way.
std::vector<Cover> reference(const std::vector<Screen>& ring, int width, int height) {
  std::vector<Cover> out(static_cast<size_t>(width) * height, Cover::kNo);
  const size_t n = ring.size();
  for (int r = 0; r < height; ++r) {
    const i64 y = static_cast<i64>(r) * 65536;
    std::vector<double> xs;
    for (size_t k = 0; k < n; ++k) {
      Screen a = ring[k], b = ring[(k + 1) % n];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      if (!(a.y <= y && y < b.y)) continue;
      const double x =
          a.x + static_cast<double>(b.x - a.x) * static_cast<double>(y - a.y) / static_cast<double>(b.y - a.y);
      xs.push_back(std::clamp(x, 0.0, width * 65536.0));
    }
    if (xs.size() < 2) continue;
    const double left = *std::min_element(xs.begin(), xs.end());
    const double right = *std::max_element(xs.begin(), xs.end());
    for (int c = 0; c < width; ++c) {
      const double at = c * 65536.0;
      Cover v = (left <= at && at < right) ? Cover::kYes : Cover::kNo;
      if (std::fabs(at - left) < 1024 || std::fabs(at - right) < 1024) v = Cover::kEither;
      out[static_cast<size_t>(r) * width + c] = v;
    }
  }
  return out;
}

// Compares the painted pixels with the reference; the first mismatch or "".
std::string compare(const GuardedDisplay& g, const std::vector<Cover>& want) {
  for (int r = 0; r < g.height; ++r) {
    for (int c = 0; c < g.width; ++c) {
      const Cover w = want[static_cast<size_t>(r) * g.width + c];
      if (w == Cover::kEither) continue;
      const bool painted = g.at(c, r) != 0;
      if (painted != (w == Cover::kYes)) {
        return "pixel " + std::to_string(c) + "," + std::to_string(r) + (painted ? " painted" : " not painted");
      }
    }
  }
  return "";
}

// The screen vertices the quad was filled from: the pipeline's when no
// vertex was outside, else the clipped ring's; empty when nothing is drawn.
std::vector<Screen> drawn_ring(tsDisplay* d, const i32 idx[4]) {
  i32 all = 127, any = 0;
  for (int k = 0; k < 4; ++k) {
    all &= d->TVerts[idx[k]].clip;
    any |= d->TVerts[idx[k]].clip;
  }
  std::vector<Screen> ring;
  if (all != 0 || (any & TS_CLIP_W0) != 0) return ring;
  if ((any & 0x7F) == 0) {
    for (int k = 0; k < 4; ++k) ring.push_back({d->SVerts[idx[k]].x, d->SVerts[idx[k]].y});
    return ring;
  }
  for (i32 k = 0; k < d->ClipRingCount; ++k) {
    const tsVertex& v = d->ClipVerts[d->ClipIndices[k]];
    ring.push_back({v.x, v.y});
  }
  if (ring.size() < 3) ring.clear();
  return ring;
}

// A flat screen: Combine maps the array vertex (x, y, z) to clip
// (32x, -32z, 32y, W0), so x and z place the vertex on the screen linearly.
constexpr i64 kW0 = 1 << 24;
void flat_screen(tsDisplay* d, i64 w0 = kW0) {
  std::memset(&d->Combine, 0, sizeof(d->Combine));
  d->Combine.m[0][0] = 0x10000;
  d->Combine.m[1][1] = 0x10000;
  d->Combine.m[2][2] = 0x10000;
  d->Combine.m[3][3] = w0;
  d->RenderMode = 0;
}
// The array vertex at normalised screen position (nx, ny), -1 .. 1 the view.
void put(i32* v, double nx, double ny, i64 w0 = kW0) {
  v[0] = static_cast<i32>(std::lround(nx * w0 / 32));
  v[1] = 1000;
  v[2] = static_cast<i32>(std::lround(-ny * w0 / 32));
}

TEST(TsRaster, RandomQuadsFillExactlyTheReferencePixels) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  const std::vector<u16> tex = ts_test::flat_texture(kPaint);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> centre(-1.4, 1.4), radius(0.01, 0.9), turn(0, 6.283185307);
  i32 uv[8] = {0, 0, 65535, 0, 65535, 65535, 0, 65535};
  int clipped = 0, whole = 0, empty = 0;
  for (int n = 0; n < 400; ++n) {
    flat_screen(d);
    const double cx = centre(rng), cy = centre(rng), rx = radius(rng), ry = radius(rng);
    // Four points on an ellipse in angular order: a convex quad.
    std::vector<double> t = {turn(rng), turn(rng), turn(rng), turn(rng)};
    std::sort(t.begin(), t.end());
    i32 v[12];
    for (int k = 0; k < 4; ++k) put(v + 3 * k, cx + rx * std::cos(t[k]), cy + ry * std::sin(t[k]));
    tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
    tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
    tsDisplay_ClearColorx(d, 0, 0);
    const i32 ring[4] = {0, 1, 2, 3};
    if (tsDisplay_ProcessVertices(d, 0, 4)) tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
    const std::vector<Screen> s = drawn_ring(d, ring);
    (s.empty() ? empty
               : (s.size() == 4 && (d->TVerts[0].clip | d->TVerts[1].clip | d->TVerts[2].clip | d->TVerts[3].clip) == 0
                      ? whole
                      : clipped))++;
    const std::string bad = compare(g, reference(s, 800, 480));
    ASSERT_EQ(bad, "") << "quad " << n;
  }
  EXPECT_GT(clipped, 60);
  EXPECT_GT(whole, 60);
  EXPECT_TRUE(g.guards_intact());
}

// Ground tiles under the chart view's camera, some behind it (near plane).
TEST(TsRaster, GroundTilesFillExactlyTheReferencePixels) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  const std::vector<u16> tex = ts_test::flat_texture(kPaint);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  std::mt19937 rng(7);
  std::uniform_int_distribution<i32> at(-12000 * 8, 12000 * 8), size(50 * 8, 6000 * 8), yaw(0, 0x3FFFF);
  i32 uv[8] = {0, 0, 65535, 0, 0, 65535, 65535, 65535};
  int nearClipped = 0;
  for (int n = 0; n < 200; ++n) {
    ts_test::chart_camera(d, n % 3 == 0 ? 0 : yaw(rng));
    // Every other tile around the camera's own ground point (0, -4096 m).
    const bool around = n % 2 == 1;
    const i32 x0 = around ? at(rng) / 4 - 1000 * 8 : at(rng);
    const i32 y0 = around ? at(rng) / 4 - 5096 * 8 : at(rng);
    const i32 x1 = x0 + size(rng), y1 = y0 + size(rng);
    // South-west, south-east, north-west, north-east; the ring 0, 1, 3, 2.
    i32 v[12] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
    tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
    tsDisplay_ClearColorx(d, 0, 0);
    const i32 ring[4] = {0, 1, 3, 2};
    if (tsDisplay_ProcessVertices(d, 0, 4)) tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
    const std::vector<Screen> s = drawn_ring(d, ring);
    for (int k = 0; k < 4; ++k) nearClipped += !s.empty() && (d->TVerts[k].clip & TS_CLIP_NEAR) != 0;
    ASSERT_EQ(compare(g, reference(s, 800, 480)), "") << "tile " << n;
  }
  EXPECT_GT(nearClipped, 10);
  EXPECT_TRUE(g.guards_intact());
}

// Back-projects the sample point of pixel (c, r) onto the ground: model
// (X, 0, D) in the units of the point functions.
bool ground_at(const tsDisplay* d, int c, int r, double* X, double* D) {
  const auto& C = d->Combine.m;
  const double nx = (c * 65536.0 - d->ViewTransX) / (d->ViewScaleX * 65536.0);
  const double ny = (r * 65536.0 - d->ViewTransY) / (d->ViewScaleY * 65536.0);
  const double a1 = (C[0][0] - nx * C[0][3]) / 65536.0, b1 = (C[2][0] - nx * C[2][3]) / 65536.0;
  const double e1 = -(C[3][0] - nx * C[3][3]);
  const double a2 = (C[0][1] - ny * C[0][3]) / 65536.0, b2 = (C[2][1] - ny * C[2][3]) / 65536.0;
  const double e2 = -(C[3][1] - ny * C[3][3]);
  const double det = a1 * b2 - a2 * b1;
  if (det == 0) return false;
  *X = (e1 * b2 - e2 * b1) / det;
  *D = (a1 * e2 - a2 * e1) / det;
  return true;
}

// Textures whose texels hold their own column (then row): each pixel of a
// level tile nearer than 8 km shows the texel of the exact ground point of
// its sample position, within one texel.
TEST(TsRaster, TexelsFollowTheExactGroundBackProjection) {
  std::vector<u16> byColumn(TS_TEXTURE_TEXELS), byRow(TS_TEXTURE_TEXELS);
  for (i32 r = 0; r < 512; ++r) {
    for (i32 c = 0; c < 512; ++c) {
      byColumn[tsTexelIndex(r, c)] = static_cast<u16>(c + 1);
      byRow[tsTexelIndex(r, c)] = static_cast<u16>(r + 1);
    }
  }
  GuardedDisplay g;
  tsDisplay* d = g.get();
  std::mt19937 rng(11);
  std::uniform_int_distribution<i32> yaw(0, 0x3FFFF), offset(-3000 * 8, 3000 * 8), size(300 * 8, 2048 * 8);
  i32 uv[8] = {0, 0, 65535, 0, 0, 65535, 65535, 65535};
  long checked = 0;
  for (int n = 0; n < 60; ++n) {
    const i32 y = n < 4 ? 0 : yaw(rng);
    ts_test::chart_camera(d, y);
    // Around the ground point seen at column 400, row 300.
    const i32 size0 = size(rng);
    double gx = 0, gd = 0;
    ASSERT_TRUE(ground_at(d, 400, 300, &gx, &gd));
    const i32 x0 = static_cast<i32>(gx / 32) - size0 / 2 + offset(rng) / 3;
    const i32 y0 = static_cast<i32>(gd / 32) - size0 / 2 + offset(rng) / 3;
    const i32 x1 = x0 + size0, y1 = y0 + size0;
    i32 v[12] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
    tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
    const i32 ring[4] = {0, 1, 3, 2};
    for (int pass = 0; pass < 2; ++pass) {
      d->CurTexturePtr = pass == 0 ? byColumn.data() : byRow.data();
      tsDisplay_ClearColorx(d, 0, 0);
      if (!tsDisplay_ProcessVertices(d, 0, 4)) continue;
      tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
      for (int r = 0; r < 480; ++r) {
        for (int c = 0; c < 800; ++c) {
          const u16 got = g.at(c, r);
          if (got == 0) continue;
          double X = 0, D = 0;
          ASSERT_TRUE(ground_at(d, c, r, &X, &D));
          // Only ground within 8 km of the camera's ground point (0, -4096 m).
          if (std::hypot(X / 256.0, D / 256.0 + 4096.0) > 8000) continue;
          const double u = 65535.0 * (X / 32.0 - x0) / (x1 - x0);
          const double vv = 65535.0 - 65535.0 * (D / 32.0 - y0) / (y1 - y0);
          const int want = static_cast<int>(std::floor((pass == 0 ? u : vv) / 128.0));
          int diff = std::abs((got - 1) - (((want % 512) + 512) % 512));
          diff = std::min(diff, 512 - diff);
          ASSERT_LE(diff, 1) << "tile " << n << " pass " << pass << " pixel " << c << "," << r << " texel " << got - 1
                             << " exact " << want;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 100000);
}

TEST(TsRaster, SpanFromTenAndAHalfToThirteenFillsElevenAndTwelve) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  const std::vector<u16> tex = ts_test::flat_texture(kPaint);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  tsScanInfo& s = d->Scans[7];
  s.points = 2;
  s.x1 = 10 * 65536 + 32768;
  s.x2 = 13 * 65536;
  s.z1 = i64{1} << 40;  // w = 1.0
  d->MinScan = 7;
  d->MaxScan = 8;
  EXPECT_EQ(tsDisplay_DrawScans(d), 0);
  for (int c = 0; c < 800; ++c) EXPECT_EQ(g.at(c, 7) != 0, c == 11 || c == 12) << c;
  EXPECT_EQ(s.points, 0);
}

TEST(TsRaster, RowsCrossedByOneEdgeStayUntouched) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  const std::vector<u16> tex = ts_test::flat_texture(kPaint);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  d->MinScan = TS_MAX_HEIGHT;
  d->MaxScan = 0;
  tsVertex a{100 << 16, 10 << 16, 0x10000, 0x10000, 0, 0, 0};
  tsVertex b{300 << 16, 200 << 16, 0x10000, 0x10000, 0, 0, 0};
  EXPECT_EQ(tsDisplay_CalcScans(d, &a, &b), 1);
  EXPECT_EQ(d->MinScan, 10);
  EXPECT_EQ(d->MaxScan, 200);
  EXPECT_EQ(d->Scans[10].points, 1);
  tsDisplay_DrawScans(d);
  for (int r = 0; r < 480; ++r) {
    ASSERT_EQ(d->Scans[r].points, 0);
    for (int c = 0; c < 800; ++c) ASSERT_EQ(g.at(c, r), 0);
  }
  // A horizontal edge crosses no row.
  tsVertex h{500 << 16, 10 << 16, 0x10000, 0x10000, 0, 0, 0};
  tsDisplay_CalcScans(d, &a, &h);
  for (int r = 0; r < 480; ++r) ASSERT_EQ(d->Scans[r].points, 0);
}

TEST(TsRaster, QuadsOutsideOrWithoutATextureDrawNothing) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  flat_screen(d);
  i32 uv[8] = {0, 0, 65535, 0, 65535, 65535, 0, 65535};
  i32 v[12];
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
  const i32 ring[4] = {0, 1, 2, 3};
  auto painted = [&g]() {
    int n = 0;
    for (int r = 0; r < 480; ++r)
      for (int c = 0; c < 800; ++c) n += g.at(c, r) != 0;
    return n;
  };
  // All left of the view.
  put(v, -3, -0.5);
  put(v + 3, -1.1, -0.5);
  put(v + 6, -1.1, 0.5);
  put(v + 9, -3, 0.5);
  const std::vector<u16> tex = ts_test::flat_texture(kPaint);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, 4), FALSE);
  tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
  EXPECT_EQ(painted(), 0);
  // Covering the whole view: every pixel.
  put(v, -2, -2);
  put(v + 3, 2, -2);
  put(v + 6, 2, 2);
  put(v + 9, -2, 2);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  d->CurTexturePtr = nullptr;  // before any texture: nothing, and no crash
  tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
  EXPECT_EQ(painted(), 0);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
  EXPECT_EQ(painted(), 800 * 480);
  // Far away (a w whose reciprocal is rounded down): the edges clipped at
  // the left and top planes still reach the first column and row.
  for (const i64 w0 : {i64{30000001}, i64{65537}, i64{(1 << 28) - 3}}) {
    flat_screen(d, w0);
    tsDisplay_ClearColorx(d, 0, 0);
    put(v, -2, -2, w0);
    put(v + 3, 2, -2, w0);
    put(v + 6, 2, 2, w0);
    put(v + 9, -2, 2, w0);
    ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
    tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
    EXPECT_EQ(painted(), 800 * 480) << w0;
    EXPECT_EQ(g.at(0, 0), kPaint);
    EXPECT_EQ(g.at(0, 479), kPaint);
    EXPECT_EQ(g.at(799, 0), kPaint);
  }
  EXPECT_TRUE(g.guards_intact());
}

TEST(TsRaster, TextureCoordinatesBeyondTheRangeRepeat) {
  std::vector<u16> byColumn(TS_TEXTURE_TEXELS);
  for (i32 r = 0; r < 512; ++r)
    for (i32 c = 0; c < 512; ++c) byColumn[tsTexelIndex(r, c)] = static_cast<u16>(c + 1);
  GuardedDisplay g;
  tsDisplay* d = g.get();
  flat_screen(d);
  d->CurTexturePtr = byColumn.data();
  // Across the whole width u runs from 0 to 3 x 65536: the texture thrice.
  i32 uv[8] = {0, 0, 3 * 65536, 0, 3 * 65536, 65535, 0, 65535};
  i32 v[12];
  put(v, -1, -0.5);
  put(v + 3, 1, -0.5);
  put(v + 6, 1, 0.5);
  put(v + 9, -1, 0.5);
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
  const i32 ring[4] = {0, 1, 2, 3};
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
  const int r = 240;
  for (int c = 0; c < 800; ++c) {
    const double u = 3.0 * 65536 * c / 800.0;
    const int want = static_cast<int>(u / 128) % 512;
    int diff = std::abs((g.at(c, r) - 1) - want);
    diff = std::min(diff, 512 - diff);
    ASSERT_LE(diff, 1) << c;
  }
  EXPECT_EQ(g.at(0, r), 1);
  int wraps = 0;
  for (int c = 1; c < 800; ++c) wraps += g.at(c, r) < g.at(c - 1, r);
  EXPECT_EQ(wraps, 2);
}

// A tile under the camera, its near corners behind it: clipped at the near
// plane and drawn in part.
TEST(TsRaster, TileReachingBehindTheCameraIsDrawnInPart) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  ts_test::chart_camera(d);
  const std::vector<u16> tex = ts_test::flat_texture(kPaint);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  i32 uv[8] = {0, 0, 65535, 0, 0, 65535, 65535, 65535};
  const i32 s = 2048 * 8;
  i32 v[12] = {-s, -8000 * 8, 0, s, -8000 * 8, 0, -s, 2048 * 8, 0, s, 2048 * 8, 0};
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  EXPECT_NE(d->TVerts[0].clip & TS_CLIP_NEAR, 0);
  EXPECT_EQ(d->TVerts[2].clip & TS_CLIP_NEAR, 0);
  const i32 ring[4] = {0, 1, 3, 2};
  tsDisplay_DrawTextureQuad(d, 4, const_cast<i32*>(ring));
  int painted = 0;
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 800; ++c) painted += g.at(c, r) != 0;
  EXPECT_GT(painted, 1000);
  EXPECT_LT(painted, 800 * 480);
  EXPECT_EQ(g.at(400, 479), kPaint);  // the ground under the camera, bottom centre
  EXPECT_EQ(g.at(400, 0), 0);         // the sky
  EXPECT_TRUE(g.guards_intact());
}

std::set<std::pair<int, int>> painted_pixels(const GuardedDisplay& g) {
  std::set<std::pair<int, int>> out;
  for (int r = 0; r < g.height; ++r)
    for (int c = 0; c < g.width; ++c)
      if (g.at(c, r) != 0) out.insert({c, r});
  return out;
}

TEST(TsRaster, LinesLeaveTheirEndPointOut) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  auto vtx = [](double x, double y) {
    return tsVertex{static_cast<i32>(x * 65536), static_cast<i32>(y * 65536), 1, 1, 0, 0, 0};
  };
  tsVertex a = vtx(5.9, 3.2), b = vtx(5.9, 3.7);
  tsDisplay_DrawLine(d, &a, &b, 0xF800);
  EXPECT_TRUE(painted_pixels(g).empty());
  a = vtx(0, 0);
  b = vtx(3, 0);
  tsDisplay_DrawLine(d, &a, &b, 0x1F07E0);  // the colour's low 16 bits
  const std::set<std::pair<int, int>> row0 = {{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(painted_pixels(g), row0);
  EXPECT_EQ(g.at(1, 0), 0x07E0);
  // A steep line: one pixel per row, from its first end.
  tsDisplay_ClearColorx(d, 0, 0);
  a = vtx(10, 10);
  b = vtx(12, 16);
  tsDisplay_DrawLine(d, &a, &b, 0xFFFF);
  const std::set<std::pair<int, int>> steep = {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}, {12, 15}};
  EXPECT_EQ(painted_pixels(g), steep);
}

// Coordinates left of or above the buffer are limited to 0, as those right
// of or below it are to the last column and row.
TEST(TsRaster, LineEndsOutsideTheBufferAreLimitedOnEverySide) {
  GuardedDisplay g(64, 32);
  tsDisplay* d = g.get();
  const struct {
    i32 x0, y0, x1, y1;
  } cases[] = {{-1000, 5, 10, 5},   {10, -1000, 10, 20}, {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30},
               {1 << 30, 5, -5, 5}, {63, 31, 64, 32},    {INT32_MIN >> 16, 0, INT32_MAX >> 16, 31}};
  for (const auto& c : cases) {
    tsDisplay_ClearColorx(d, 0, 0);
    tsVertex a{
        static_cast<i32>(static_cast<u32>(c.x0) << 16), static_cast<i32>(static_cast<u32>(c.y0) << 16), 1, 1, 0, 0, 0};
    tsVertex b{
        static_cast<i32>(static_cast<u32>(c.x1) << 16), static_cast<i32>(static_cast<u32>(c.y1) << 16), 1, 1, 0, 0, 0};
    tsDisplay_DrawLine(d, &a, &b, 0xFFFF);
    ASSERT_TRUE(g.guards_intact()) << c.x0 << "," << c.y0;
  }
  tsDisplay_ClearColorx(d, 0, 0);
  tsVertex a{-1000 << 16, 5 << 16, 1, 1, 0, 0, 0};
  tsVertex b{10 << 16, 5 << 16, 1, 1, 0, 0, 0};
  tsDisplay_DrawLine(d, &a, &b, 0xFFFF);
  EXPECT_EQ(g.at(0, 5), 0xFFFF);
  EXPECT_EQ(g.at(9, 5), 0xFFFF);
  EXPECT_EQ(g.at(10, 5), 0);
  EXPECT_EQ(painted_pixels(g).size(), 10u);
}

TEST(TsRaster, LineStripDrawsCountSegmentsAndClipsAtThePlanes) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  flat_screen(d);
  tsDisplay_SetColor(d, 0x07E0);
  i32 v[9];
  put(v, -0.5, 0);
  put(v + 3, 0.5, 0);
  put(v + 6, 0.5, 0.5);
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, nullptr);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 3), TRUE);
  i32 idx[3] = {0, 1, 2};
  tsDisplay_DrawLineStrip(d, 1, idx);  // one segment: (0, 1)
  auto p = painted_pixels(g);
  EXPECT_EQ(p.size(), 400u);
  EXPECT_TRUE(p.count({200, 240}) && p.count({599, 240}) && !p.count({600, 240}));
  tsDisplay_DrawLineStrip(d, 2, idx);
  EXPECT_GT(painted_pixels(g).size(), 500u);
  // An end far beyond the right edge (and beyond every other plane in turn):
  // cut at the planes, every pixel inside the buffer.
  const double far[][2] = {{9, 0.2}, {-9, 0.1}, {0.2, 9}, {0.1, -9}, {40, 40}, {-40, 30}};
  for (const auto& f : far) {
    tsDisplay_ClearColorx(d, 0, 0);
    put(v, 0, 0);
    put(v + 3, f[0], f[1]);
    ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 2), TRUE);
    ASSERT_NE(d->TVerts[1].clip, 0);
    tsDisplay_DrawLineStrip(d, 1, idx);
    const auto q = painted_pixels(g);
    EXPECT_TRUE(q.count({400, 240})) << f[0];
    // The line runs to the edge it leaves through.
    const bool toEdge = std::any_of(q.begin(), q.end(), [](const std::pair<int, int>& px) {
      return px.first <= 1 || px.first >= 798 || px.second <= 1 || px.second >= 478;
    });
    EXPECT_TRUE(toEdge) << f[0] << "," << f[1];
    EXPECT_TRUE(g.guards_intact());
  }
  // Behind the camera: the near plane cuts the line (chart camera, mode 0).
  ts_test::chart_camera(d);
  d->RenderMode = 0;
  tsDisplay_ClearColorx(d, 0, 0);
  i32 rising[6] = {0, -8000 * 8, 0, 0, 3000 * 8, 300 * 8};
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, rising);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 2), TRUE);
  ASSERT_NE(d->TVerts[0].clip & TS_CLIP_NEAR, 0);
  tsDisplay_DrawLineStrip(d, 1, idx);
  EXPECT_GT(painted_pixels(g).size(), 50u);
  EXPECT_TRUE(g.guards_intact());
}

// Random quads and lines, sane and wild, never write past the buffer.
TEST(TsRaster, RandomPrimitivesNeverWritePastTheBuffer) {
  for (const auto& size : {std::pair<i32, i32>{800, 480}, {37, 23}, {2, 2}}) {
    GuardedDisplay g(size.first, size.second);
    tsDisplay* d = g.get();
    const std::vector<u16> tex = ts_test::flat_texture(kPaint);
    d->CurTexturePtr = const_cast<u16*>(tex.data());
    std::mt19937_64 rng(1234);
    std::uniform_int_distribution<int> kind(0, 3);
    auto wild32 = [&rng]() { return static_cast<i32>(rng()); };
    for (int n = 0; n < 3000; ++n) {
      const int k = kind(rng);
      if (k == 0) {
        ts_test::chart_camera(d, wild32() & 0x3FFFF, wild32() & 0x3FFFF);
      } else if (k == 1) {
        for (auto& row : d->Combine.m)
          for (i64& e : row) e = static_cast<i64>(rng()) >> (rng() % 64);
      } else {
        flat_screen(d);
      }
      d->RenderMode = static_cast<i32>(rng() % 2);
      i32 v[15];
      for (i32& e : v) e = (rng() % 3 == 0) ? wild32() : static_cast<i32>(static_cast<i64>(wild32()) >> (rng() % 32));
      i32 uv[10];
      for (i32& e : uv) e = wild32();
      tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
      tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
      tsDisplay_ProcessVertices(d, 0, 5);
      i32 idx[8];
      for (i32& e : idx) e = static_cast<i32>(rng() % 5);
      tsDisplay_DrawTextureQuad(d, 8, idx);
      tsDisplay_DrawLineStrip(d, 7, idx);
      // The scan table and the line fed directly with arbitrary screen vertices.
      tsVertex a{wild32(), wild32(), wild32(), wild32(), wild32(), wild32(), 0};
      tsVertex b{wild32(), wild32(), wild32(), wild32(), wild32(), wild32(), 0};
      tsVertex c{wild32(), static_cast<i32>(rng() % (600 << 16)), wild32(), wild32(), wild32(), wild32(), 0};
      d->MinScan = TS_MAX_HEIGHT;
      d->MaxScan = 0;
      tsDisplay_CalcScans(d, &a, &b);
      tsDisplay_CalcScans(d, &b, &c);
      tsDisplay_CalcScans(d, &c, &a);
      tsDisplay_DrawScans(d);
      tsDisplay_DrawLine(d, &a, &c, 0xFFFF);
      ASSERT_TRUE(g.guards_intact()) << size.first << " primitive " << n;
    }
  }
}

}  // namespace
