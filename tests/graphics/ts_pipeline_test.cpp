// The 3-D renderer's display record, matrix stacks and vertex pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "graphics/tsdisplay.h"
#include "runtime/h_memory.h"
#include "ts_env.h"

namespace {

using ts_test::chart_camera;
using ts_test::GuardedDisplay;

TEST(TsDisplay, InitSetsSizeViewportAndBuffers) {
  GuardedDisplay g(800, 480);
  tsDisplay* d = g.get();
  EXPECT_EQ(d->Width, 800);
  EXPECT_EQ(d->Height, 480);
  EXPECT_EQ(d->DispSize, 384000);
  EXPECT_EQ(d->RenderPitch, 1600);
  EXPECT_EQ(d->RenderMode, 1);
  EXPECT_EQ(d->Error, TS_OK);
  EXPECT_EQ(d->ViewScaleX, 400);
  EXPECT_EQ(d->ViewScaleY, 240);
  EXPECT_EQ(d->ViewTransX, 400 << 16);
  EXPECT_EQ(d->ViewTransY, 240 << 16);
  EXPECT_EQ(d->FrontBuffer, g.front.data() + ts_test::kGuardWords);
  EXPECT_EQ(d->BackBuffer, g.back.data() + ts_test::kGuardWords);
  EXPECT_EQ(d->RenderSurface, d->BackBuffer);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(d->ModelView[0].m[i][j], 0);
  u32* front = d->FrontBuffer;
  u32* back = d->BackBuffer;
  tsDisplay_SwapBuffers(d);
  EXPECT_EQ(d->FrontBuffer, back);
  EXPECT_EQ(d->BackBuffer, front);
  EXPECT_EQ(d->RenderSurface, front);
}

// Sizes the scan table or the viewport cannot take are refused: Error
// TS_ERR, the size 0 after init and as it was after a resize.
TEST(TsDisplay, InitAndResizeRefuseSizesTheyCannotServe) {
  const struct {
    i32 w, h;
    bool ok;
  } cases[] = {{800, 480, true}, {800, 481, false},         {800, 479, true},
               {2, 2, true},     {1, 480, false},           {800, 1, false},
               {0, 0, false},    {-800, 480, false},        {800, -480, false},
               {3, 3, true},     {TS_MAX_WIDTH, 480, true}, {TS_MAX_WIDTH + 1, 480, false}};
  for (const auto& c : cases) {
    tsDisplay* d = new tsDisplay{};
    std::vector<u32> buf(8);
    tsDisplay_Init(d, c.w, c.h, buf.data(), buf.data(), nullptr);
    if (c.ok) {
      EXPECT_EQ(d->Error, TS_OK) << c.w << "x" << c.h;
      EXPECT_EQ(d->Width, c.w);
      EXPECT_EQ(d->Height, c.h);
    } else {
      EXPECT_EQ(d->Error, TS_ERR) << c.w << "x" << c.h;
      EXPECT_EQ(d->Width, 0);
      EXPECT_EQ(d->Height, 0);
      EXPECT_EQ(d->DispSize, 0);
      EXPECT_EQ(d->ViewScaleX, 0);
      // Nothing of a refused display divides by its zero scale or writes.
      i32 z = 1234;
      tsDisplay_CalcZ(d, 100, 0, 0, &z);
      EXPECT_EQ(z, 1234);
      i32 x = 4321;
      tsDisplay_CalcX(d, 100, &x, 0, 0);
      EXPECT_EQ(x, 4321);
      tsDisplay_ClearColorx(d, 0x1234, 0);
      tsVertex a{0, 0, 1, 1, 0, 0, 0};
      tsVertex b{5 << 16, 5 << 16, 1, 1, 0, 0, 0};
      tsDisplay_DrawLine(d, &a, &b, 0xFFFF);
    }
    delete d;
    GuardedDisplay g(640, 400);
    tsDisplay_Resize(g.get(), c.w, c.h);
    if (c.ok) {
      EXPECT_EQ(g->Width, c.w);
      EXPECT_EQ(g->Height, c.h);
      EXPECT_EQ(g->ViewScaleY, c.h >> 1);
      EXPECT_EQ(g->Error, TS_OK);
    } else {
      EXPECT_EQ(g->Width, 640);
      EXPECT_EQ(g->Height, 400);
      EXPECT_EQ(g->ViewScaleX, 320);
      EXPECT_EQ(g->ViewTransY, 200 << 16);
      EXPECT_EQ(g->Error, TS_ERR);
    }
  }
}

TEST(TsDisplay, ClearInModeOneFillsEveryPixel) {
  GuardedDisplay g(800, 480);
  tsDisplay_ClearColorx(g.get(), 0x001F, 0x55);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(g.at(x, y), 0x001F);
  EXPECT_TRUE(g.guards_intact());
  // An odd pixel count: the last pixel too, and nothing beyond.
  GuardedDisplay odd(5, 3);
  tsDisplay_ClearColorx(odd.get(), 0xF00F, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(odd.at(x, y), 0xF00F);
  EXPECT_EQ(reinterpret_cast<const u16*>(odd->BackBuffer)[15], 0xDEAD);  // beyond: untouched
  EXPECT_TRUE(odd.guards_intact());
}

// Other render modes write the word colour | alpha << 16 over the buffer's
// pixel pairs, not DispSize words (twice the buffer).
TEST(TsDisplay, ClearInOtherModesStaysInsideTheBuffer) {
  GuardedDisplay g(800, 480);
  g->RenderMode = 0;
  tsDisplay_ClearColorx(g.get(), 0x1234, 0x5678);
  EXPECT_TRUE(g.guards_intact());
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 800; ++x) ASSERT_EQ(g.at(x, y), (x & 1) == 0 ? 0x1234 : 0x5678) << x << "," << y;
  }
}

TEST(TsDisplay, StateCallsRecordTheirValues) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  tsDisplay_SetColor(d, 0xABCD1234u);
  EXPECT_EQ(d->CurColor, 0xABCD1234u);
  tsDisplay_Enable(d, 0x5);
  tsDisplay_Enable(d, 0x30);
  tsDisplay_Disable(d, 0x4);
  EXPECT_EQ(d->GeneralState, 0x31u);
  i32 v[3] = {}, c[3] = {}, t[2] = {};
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, v);
  tsDisplay_ColorPointer(d, 4, TS_UNSIGNED_BYTE, 4, c);
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, t);
  EXPECT_EQ(d->VertexArray, v);
  EXPECT_EQ(d->VertexSize, 3);
  EXPECT_EQ(d->VertexStride, 12);
  EXPECT_EQ(d->VertexType, TS_FIXED);
  EXPECT_EQ(d->ColorArray, c);
  EXPECT_EQ(d->ColorType, TS_UNSIGNED_BYTE);
  EXPECT_EQ(d->TexCoordArray, t);
  EXPECT_EQ(d->TexCoordStride, 8);
  tsTileCache tc{1, 1, 0};
  tsDisplay_Reserve(d, &tc);
  tsDisplay_UnReserve(d, &tc);
  EXPECT_EQ(tc.tile, 1);
}

TEST(TsDisplay, StacksOverflowAtFourteenAndUnderflowAtZero) {
  for (const i32 mode : {TS_MODELVIEW, TS_PROJECTION}) {
    GuardedDisplay g;
    tsDisplay* d = g.get();
    tsDisplay_MatrixMode(d, mode);
    i32* index = mode == TS_MODELVIEW ? &d->MVStackPtr : &d->ProjStackPtr;
    tsDisplay_PopMatrix(d);
    EXPECT_EQ(d->Error, mode == TS_MODELVIEW ? TS_ERR_MVStackUnderflow : TS_ERR_ProjStackUnderflow);
    EXPECT_EQ(*index, 0);
    d->Error = TS_OK;
    for (int k = 0; k < 14; ++k) tsDisplay_PushMatrix(d);
    EXPECT_EQ(*index, 14);
    EXPECT_EQ(d->Error, TS_OK);
    tsDisplay_PushMatrix(d);
    EXPECT_EQ(*index, 14);
    EXPECT_EQ(d->Error, mode == TS_MODELVIEW ? TS_ERR_MVStackOverflow : TS_ERR_ProjStackOverflow);
    tsDisplay_PopMatrix(d);
    EXPECT_EQ(*index, 13);
  }
}

TEST(TsDisplay, PushCopiesTheTopAndPopRestoresIt) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsMatrix cam;
  i32 centre[3] = {1, 2, 3};
  tsMatrix_Set(&cam, 0x1234, 0x3BE94, 0, centre);
  tsDisplay_LoadMatrixx(d, &cam);
  tsDisplay_PushMatrix(d);
  EXPECT_EQ(0, std::memcmp(&d->ModelView[1], &cam, sizeof(cam)));
  tsDisplay_LoadIdentity(d);
  EXPECT_EQ(d->ModelView[1].m[0][0], 0x10000);
  tsDisplay_PopMatrix(d);
  EXPECT_EQ(0, std::memcmp(&d->ModelView[d->MVStackPtr], &cam, sizeof(cam)));
  // The projection stack was not touched; the texture mode has no stack.
  EXPECT_EQ(d->ProjStackPtr, 0);
  EXPECT_EQ(d->Projection[0].m[0][0], 0);
  tsDisplay_MatrixMode(d, TS_TEXTURE);
  tsDisplay_LoadIdentity(d);
  tsDisplay_PushMatrix(d);
  tsDisplay_Translatex(d, 1, 2, 3);
  tsDisplay_Perspective(d, 35, 1, 1, 2);
  EXPECT_EQ(d->MVStackPtr, 0);
  EXPECT_EQ(0, std::memcmp(&d->ModelView[0], &cam, sizeof(cam)));
  EXPECT_EQ(d->Projection[0].m[0][0], 0);
}

TEST(TsDisplay, TranslateAndPerspectiveMultiplyFromTheLeft) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Translatex(d, 0x8000, 0, 0);
  tsDisplay_Perspective(d, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f);
  // P x T: the shift of x lands in row 3 scaled by P's w row; x is shifted
  // by half of w (m[2][3] 1.0 moves w into column 0 through T's row 3).
  tsMatrix p, t, expected;
  tsMatrix_SetFOV(&p, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f);
  tsMatrix_Identity(&t);
  t.m[3][0] = 0x8000;
  tsMatrix_Multiply(&expected, &t, &p);
  EXPECT_EQ(0, std::memcmp(&d->Projection[0], &expected, sizeof(expected)));
  EXPECT_EQ(d->Projection[0].m[2][0], 0x8000);
  const tsMatrix before = d->Projection[0];
  tsDisplay_Perspective(d, 0.0f, 1.0f, 0.1f, 10.0f);  // refused
  EXPECT_EQ(d->Error, TS_ERR);
  EXPECT_EQ(0, std::memcmp(&d->Projection[0], &before, sizeof(before)));
  tsDisplay_Rotatex(d, 0x10000, 1, 0, 0);
  EXPECT_EQ(0, std::memcmp(&d->Projection[0], &before, sizeof(before)));
}

// Identity model-view, a plain perspective, 800 x 480.
void plain(tsDisplay* d) {
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Perspective(d, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  tsDisplay_CombineMatrices(d);
}

TEST(TsDisplay, ProjectPointOnTheAxisIsTheCentreAndTheEyeFails) {
  GuardedDisplay g;
  plain(g.get());
  i32 sx = -5, sy = -5;
  EXPECT_EQ(tsDisplay_ProjectPoint(g.get(), 0, 0, 0, &sx, &sy), FALSE);
  EXPECT_EQ(sx, -5);
  EXPECT_EQ(sy, -5);
  for (const i32 depth : {1, 0x10000, 100 << 16, 0x7FFFFFFF}) {
    EXPECT_EQ(tsDisplay_ProjectPoint(g.get(), 0, depth, 0, &sx, &sy), TRUE);
    EXPECT_EQ(sx, 400);
    EXPECT_EQ(sy, 240);
  }
  // Far off to the side: limited to the screen edges; heights point up.
  EXPECT_EQ(tsDisplay_ProjectPoint(g.get(), 1 << 30, 0x10000, 1 << 30, &sx, &sy), TRUE);
  EXPECT_EQ(sx, 800);
  EXPECT_EQ(sy, 0);
  EXPECT_EQ(tsDisplay_ProjectPoint(g.get(), -(1 << 30), 0x10000, -(1 << 30), &sx, &sy), TRUE);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 480);
}

TEST(TsDisplay, ProcessVerticesTellsWhetherAnythingMayBeVisible) {
  GuardedDisplay g;
  plain(g.get());
  tsDisplay* d = g.get();
  i32 uv[8] = {0, 0, 65535, 0, 0, 65535, 65535, 65535};
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, uv);
  // 1 unit of the array is 32 units of the point functions.
  const i32 D = 100 << 11;
  i32 left[12] = {-10 * D, D, 0, -11 * D, D, 0, -10 * D, 2 * D, 0, -12 * D, 2 * D, 0};
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, left);
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, 4), FALSE);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d->TVerts[k].clip, TS_CLIP_LEFT) << k;
  i32 mixed[12] = {0, D, 0, -11 * D, D, 0, -10 * D, 2 * D, 0, 12 * D, 2 * D, 0};
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, mixed);
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  EXPECT_EQ(d->TVerts[0].clip, 0);
  EXPECT_EQ(d->SVerts[0].x, 400 << 16);
  EXPECT_EQ(d->SVerts[0].y, 240 << 16);
  EXPECT_EQ(d->TVerts[3].clip, TS_CLIP_RIGHT);
  // Texture coordinates: u as given, v turned over.
  EXPECT_EQ(d->TVerts[0].u, 0);
  EXPECT_EQ(d->TVerts[0].v, 65535);
  EXPECT_EQ(d->TVerts[2].v, 0);
  EXPECT_EQ(d->SVerts[1].u, 65535);
  // The eye itself: w = 0.
  i32 eye[3] = {0, 0, 0};
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, eye);
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, 1), FALSE);
  EXPECT_EQ(d->TVerts[0].clip, TS_CLIP_W0);
  // A reversed range is empty.
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 3, 1), TRUE);
}

TEST(TsDisplay, RenderModeDecidesWhetherHeightsCount) {
  GuardedDisplay g;
  plain(g.get());
  tsDisplay* d = g.get();
  const i32 D = 100 << 11;
  i32 pts[9] = {D, 3 * D, 0, D, 3 * D, D / 4, D, 3 * D, D / 2};
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, pts);
  tsDisplay_TexCoordPointer(d, 2, TS_FIXED, 8, nullptr);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 3), TRUE);
  EXPECT_EQ(d->SVerts[0].y, d->SVerts[1].y);
  EXPECT_EQ(d->SVerts[0].y, d->SVerts[2].y);
  EXPECT_EQ(d->SVerts[0].x, d->SVerts[2].x);
  d->RenderMode = 0;
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 3), TRUE);
  EXPECT_GT(d->SVerts[0].y, d->SVerts[1].y);  // higher: smaller row
  EXPECT_GT(d->SVerts[1].y, d->SVerts[2].y);
  EXPECT_EQ(d->SVerts[0].x, d->SVerts[2].x);
}

// Vertex buffers handed over stay the caller's; a longer range makes the
// display allocate its own and never release the caller's.
TEST(TsDisplay, CallersVertexBuffersAreNeverReleased) {
  GuardedDisplay g;
  plain(g.get());
  tsDisplay* d = g.get();
  tsTVertex tv[4];
  tsVertex sv[4];
  tsDisplay_SetVertexBuffers(d, tv, sv, 4);
  std::vector<i32> pts(3 * 6, 0);
  for (int k = 0; k < 6; ++k) pts[3 * k + 1] = (k + 1) << 16;
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, pts.data());
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  EXPECT_EQ(d->TVerts, tv);
  EXPECT_EQ(d->SVerts, sv);
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, 6), TRUE);
  EXPECT_NE(d->TVerts, tv);
  EXPECT_EQ(d->TVertCount, 6);
  EXPECT_EQ(d->TVertsOwned, TRUE);
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 2, 5), TRUE);  // fits: reused
  EXPECT_EQ(d->TVertCount, 6);
  // Handing buffers over again gives the display's own back (ASan would
  // report a release of the caller's arrays).
  tsDisplay_SetVertexBuffers(d, tv, sv, 4);
  EXPECT_EQ(d->TVerts, tv);
  EXPECT_EQ(d->TVertsOwned, FALSE);
}

// A range whose vertex buffers exceed message memory's largest block is
// refused, not fatal; indexes beyond the vertices in hand draw nothing.
TEST(TsDisplay, RangesAndIndexesBeyondTheBuffersAreRefused) {
  GuardedDisplay g;
  plain(g.get());
  tsDisplay* d = g.get();
  const i32 tooMany = static_cast<i32>(H_MEMORY_MAX_REQUEST / sizeof(tsTVertex)) + 1;
  std::vector<i32> pts(3 * static_cast<size_t>(tooMany), 0);
  for (size_t k = 1; k < pts.size(); k += 3) pts[k] = 0x10000;  // ahead, on the axis
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, pts.data());
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, tooMany), FALSE);
  EXPECT_EQ(d->Error, TS_ERR);
  EXPECT_EQ(d->TVerts, nullptr);
  d->Error = TS_OK;
  EXPECT_EQ(tsDisplay_ProcessVertices(d, 0, tooMany - 1), TRUE);
  EXPECT_EQ(d->Error, TS_OK);
  EXPECT_EQ(d->TVertCount, tooMany - 1);
  // Four vertices in hand (the caller's), indexes 4 and beyond name none.
  tsTVertex tv[4];
  tsVertex sv[4];
  tsDisplay_SetVertexBuffers(d, tv, sv, 4);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  const std::vector<u16> tex = ts_test::flat_texture(0xFFFF);
  d->CurTexturePtr = const_cast<u16*>(tex.data());
  i32 ring[4] = {0, 1, 7, 2};
  tsDisplay_DrawTextureQuad(d, 4, ring);
  i32 strip[3] = {0, 9, -1};
  tsDisplay_DrawLineStrip(d, 2, strip);
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 800; ++c) ASSERT_EQ(g.at(c, r), 0);
}

// The same Combine in double precision: X / W x scale + centre.
struct Exact {
  double sx, sy, w, x, y;
};
Exact exact(const tsDisplay* d, double a, double b, double c) {
  const auto& C = d->Combine.m;
  double v[4];
  for (int j = 0; j < 4; ++j) v[j] = (a * C[0][j] + b * C[1][j] + c * C[2][j]) / 65536.0 + C[3][j];
  return {v[0] / v[3] * d->ViewScaleX + d->ViewTransX / 65536.0, v[1] / v[3] * d->ViewScaleY + d->ViewTransY / 65536.0,
          v[3], v[0], v[1]};
}

// Random points under the chart view's camera: the rounded projection and
// the pipeline's screen vertices agree with double precision within half a
// pixel plus the rounding of the 16.16 reciprocal (|X| / 2^32 of the unit).
TEST(TsDisplay, ProjectionAgreesWithDoublePrecision) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  std::mt19937 rng(5);
  std::uniform_int_distribution<i32> ground(-16384 * 8, 16384 * 8);  // metres x 8
  std::uniform_int_distribution<i32> height(0, 1500 * 8);
  std::uniform_int_distribution<i32> yaw(0, 0x3FFFF);
  int inside = 0;
  for (int cam = 0; cam < 8; ++cam) {
    ts_test::chart_camera(d, cam == 0 ? 0 : yaw(rng));
    d->RenderMode = cam % 2;  // heights count in mode 0
    std::vector<i32> pts(3 * 500);
    for (int k = 0; k < 500; ++k) {
      pts[3 * k] = ground(rng);
      pts[3 * k + 1] = ground(rng);
      pts[3 * k + 2] = height(rng);
    }
    tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, pts.data());
    tsDisplay_ProcessVertices(d, 0, 500);
    for (int k = 0; k < 500; ++k) {
      const double x = pts[3 * k] * 32.0, depth = pts[3 * k + 1] * 32.0;
      const double h = d->RenderMode == 1 ? 0.0 : pts[3 * k + 2] * 32.0;
      const Exact e = exact(d, x, -h, depth);
      // The pipeline: unrounded 16.16 screen positions of inside vertices.
      if (d->TVerts[k].clip == 0) {
        ++inside;
        const double slackX = std::fabs(e.x) / 4294967296.0 * d->ViewScaleX + 2.0 * d->ViewScaleX / 65536.0;
        const double slackY = std::fabs(e.y) / 4294967296.0 * d->ViewScaleY + 2.0 * d->ViewScaleY / 65536.0;
        ASSERT_NEAR(d->SVerts[k].x / 65536.0, e.sx, 0.5 + slackX) << k;
        ASSERT_NEAR(d->SVerts[k].y / 65536.0, e.sy, 0.5 + slackY) << k;
        ASSERT_EQ(d->SVerts[k].w, d->TVerts[k].w);
        ASSERT_NEAR(d->SVerts[k].iw, 4294967296.0 / d->TVerts[k].w, 1.0);
      }
      // The point function: rounded pixels.
      i32 sx = 0, sy = 0;
      const i32 z = d->RenderMode == 1 ? 0 : pts[3 * k + 2] * 32;
      if (tsDisplay_ProjectPoint(d, pts[3 * k] * 32, pts[3 * k + 1] * 32, z, &sx, &sy) && e.w > 0 &&
          std::fabs(e.x) < e.w && std::fabs(e.y) < e.w) {
        const double slackX = std::fabs(e.x) / 4294967296.0 * d->ViewScaleX + 2.0 * d->ViewScaleX / 65536.0;
        const double slackY = std::fabs(e.y) / 4294967296.0 * d->ViewScaleY + 2.0 * d->ViewScaleY / 65536.0;
        ASSERT_NEAR(sx, e.sx, 0.5 + slackX) << k;
        ASSERT_NEAR(sy, e.sy, 0.5 + slackY) << k;
      }
    }
  }
  EXPECT_GT(inside, 300);
}

// The ground point that CalcZ finds for a row projects back onto that row.
TEST(TsDisplay, CalcZOfARowProjectsBackOntoTheRow) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  ts_test::chart_camera(d);
  int checked = 0;
  for (const i32 x : {0, -3000 * 256, 2500 * 256}) {
    for (i32 row = 100; row < 480; row += 7) {
      i32 z = 0;
      tsDisplay_CalcZ(d, row, x, 0, &z);
      i32 sx = 0, sy = 0;
      ASSERT_EQ(tsDisplay_ProjectPoint(d, x, z, 0, &sx, &sy), TRUE);
      const Exact e = exact(d, x, 0, z);
      if (std::fabs(e.x) >= e.w) continue;  // beside the view: x limited
      ASSERT_NEAR(sy, row, 1) << row << " x " << x;
      ++checked;
      // And CalcX at that depth finds the column of the point.
      i32 back = 0;
      tsDisplay_CalcX(d, sx, &back, 0, z);
      i32 sx2 = 0, sy2 = 0;
      tsDisplay_ProjectPoint(d, back, z, 0, &sx2, &sy2);
      ASSERT_NEAR(sx2, sx, 1) << row;
    }
  }
  EXPECT_GT(checked, 80);
}

// Clip planes tested just inside and just outside, on a Combine that maps
// the point (x, y, z) to clip (x, -z, y, 1000).
TEST(TsDisplay, ClipCheckAtEachPlane) {
  GuardedDisplay g;
  tsDisplay* d = g.get();
  tsMatrix_Identity(&d->Combine);
  d->Combine.m[3][3] = 1000;
  d->Combine.m[3][2] = 0;
  const struct {
    i32 x, y, z;
    u32 mask;
    i32 expected;
  } cases[] = {
      {1000, 500, 0, TS_CLIP_RIGHT, TRUE},  {1001, 500, 0, TS_CLIP_RIGHT, FALSE},
      {-1000, 500, 0, TS_CLIP_LEFT, TRUE},  {-1001, 500, 0, TS_CLIP_LEFT, FALSE},
      {0, 500, 1000, TS_CLIP_BOTTOM, TRUE}, {0, 500, 1001, TS_CLIP_BOTTOM, FALSE},  // y clip = -z
      {0, 500, -1000, TS_CLIP_TOP, TRUE},   {0, 500, -1001, TS_CLIP_TOP, FALSE},
      {0, 0, 0, TS_CLIP_NEAR, TRUE},        {0, -1, 0, TS_CLIP_NEAR, FALSE},
      {0, 1000, 0, TS_CLIP_FAR, TRUE},      {0, 1001, 0, TS_CLIP_FAR, FALSE},
      {1001, 500, 0, TS_CLIP_LEFT, TRUE},   {0, -1, 0, 0x12, FALSE},
      {1000, 1000, -1000, 0x7F, TRUE},      {1001, 1001, 0, 0x7F, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tsDisplay_ClipCheck(d, c.x, c.y, c.z, c.mask), c.expected) << c.x << "," << c.y << "," << c.z;
  }
  d->Combine.m[3][3] = 0;  // w = 0: never inside
  EXPECT_EQ(tsDisplay_ClipCheck(d, 0, 0, 0, 0), FALSE);
}

}  // namespace
