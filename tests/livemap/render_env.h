// Shared set-up of the live-map picture tests: the service tables on the
// virtual clock, the database, a synthetic shared grid around 45° N 10° E and
// the main pane's depth and bottom-type states freshly initialised.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/h_database.h"
#include "support/svc_fixture.h"

namespace render_test {

constexpr S32 kGrid = MWSHMGRID_SIZE;
constexpr S32 kPic = MWL_PIC_SIZE;
constexpr double kLat = 45.0;
constexpr double kLong = 10.0;

using CellFn = std::function<S16(S32 x, S32 y)>;

// The byte of picture pixel (px, py) (rows are stored bottom-up).
inline U8 pixel(const MWL_OVERLAY& p, S32 px, S32 py) { return p.ps32MapWeaverBuffer[(kPic - 1 - py) * kPic + px]; }
// A table entry as 0xrrggbb.
inline U32 rgb_of(const Union_CLR& c) { return static_cast<U32>(c.r << 16 | c.g << 8 | c.b); }
// The byte of bottom-type cell (x, y).
inline U8 bt_byte(const BT_OVERLAY& p, S32 x, S32 y) { return p.ps32BtBuffer[(kGrid - 1 - y) * kGrid + x]; }

class RenderTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    MapGenerator.dMapCenterLat = kLat;
    MapGenerator.dMapCenterLong = kLong;
    U_MAPGENERATOR_vStoreExtent();
    MWShmGrid.bSurfaceIsRawData = FALSE;
    MWShmGrid.s32CurrentArray = 1;
    fill_depth([](S32, S32) { return S16{-1}; });
    fill_bt([](S32, S32) { return S16{-1}; });
    set_total(4, 1019, 4, 1019);
    set_last(0, 0, 0, 0);
    MWShmGrid.u32SequencyNo = 10;
    MWShmGrid.bValid = TRUE;
    MWShmGrid.bValidBT = TRUE;
    U_MAPGENERATOR_vInitMapWeaverRendering();
    p = &MapWeaverRenderingOverlay;
    std::memset(static_cast<void*>(p), 0, sizeof *p);  // as static storage starts
    U_MAPGENERATOR_bInitMwlOverlay(p, reinterpret_cast<char*>(pMapWeaverOverlay));
    std::fill(std::begin(pMapWeaverOverlay), std::end(pMapWeaverOverlay), U8{0xEE});
    view(1.0, kLat, kLong);
    p->s32ScreenW = 800;
    p->s32ScreenH = 480;
    p->u32CurrentDepthUnit = U_METRES;
    bt = &BTRenderingOverlay;
    std::memset(static_cast<void*>(bt), 0, sizeof *bt);
    U_MAPGENERATOR_bInitBtOverlay(bt, reinterpret_cast<char*>(pBTOverlay));
  }
  void TearDown() override {
    MWShmGrid.bValid = FALSE;
    MWShmGrid.bValidBT = FALSE;
    MWShmGrid.u32SequencyNo = 0;
    MWShmGrid.bSurfaceIsRawData = FALSE;
    SvcFixture::TearDown();
  }

  static S16 (*depth_array())[kGrid] { return MWShmGrid.s32CurrentArray ? MWShmGrid.s16Depth1 : MWShmGrid.s16Depth0; }
  static S16 (*bt_array())[kGrid] { return MWShmGrid.s32CurrentArray ? MWShmGrid.s16BT1 : MWShmGrid.s16BT0; }
  static void fill_depth(const CellFn& f) {
    for (S32 x = 0; x < kGrid; ++x) {
      for (S32 y = 0; y < kGrid; ++y) depth_array()[x][y] = f(x, y);
    }
  }
  static void fill_bt(const CellFn& f) {
    for (S32 x = 0; x < kGrid; ++x) {
      for (S32 y = 0; y < kGrid; ++y) bt_array()[x][y] = f(x, y);
    }
  }
  static void set_total(S16 x0, S16 x1, S16 y0, S16 y1) {
    const S16 r[4] = {x0, x1, y0, y1};
    std::copy_n(r, 4, MWShmGrid.s16UpdateRangeTotalInTile);
  }
  static void set_last(S16 x0, S16 x1, S16 y0, S16 y1) {
    const S16 r[4] = {x0, x1, y0, y1};
    std::copy_n(r, 4, MWShmGrid.s16UpdateRangeLast);
  }
  static void step(U32 n) { MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + n; }

  // The caller's per-frame inputs: scale (both fields) and chart centre.
  void view(double scale, double lat, double lon) {
    p->dScale = p->dScale2 = scale;
    p->dChartCenterLat = lat;
    p->dChartCenterLong = lon;
  }
  BOOLEAN update(BOOLEAN frequent = FALSE) { return U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, frequent); }

  // Draws once, then pins the picture's north-west corner on whole grid
  // cells and redraws in full, so that pixel (px, py) is exactly cell
  // (px + bx, py + by). The scale stays above 0.64, so the box stays.
  void draw_pinned(double bx, double by) {
    ASSERT_TRUE(update());
    p->dIGrid2BaseX = bx;
    p->dIGrid2BaseY = by;
    step(2);
    ASSERT_TRUE(update());
  }

  std::vector<U8> picture() const { return {p->ps32MapWeaverBuffer, p->ps32MapWeaverBuffer + MWL_PIC_BYTES}; }

  MWL_OVERLAY* p = nullptr;
  BT_OVERLAY* bt = nullptr;
};

}  // namespace render_test
