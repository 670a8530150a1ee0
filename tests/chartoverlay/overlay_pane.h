// A full-screen chart pane for the overlay tests: an 800 x 480 bitmap with
// the kit's context over the same pixels, a fresh database, English texts,
// a colour table and kit palette whose entries the tests tell apart, and a
// second bitmap of the same size on which a test draws what it expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "chart/nav_view_info.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/vendor_kit.h"

namespace overlay_test {

inline constexpr S32 kW = 800;
inline constexpr S32 kH = 480;
inline constexpr COLOR kBack = 0x0000;
// Colour-table entries the overlay reads, each its own colour.
inline constexpr COLOR kEntry32 = 0x0841;
inline constexpr COLOR kEntry35 = 0xFFFF;
inline constexpr COLOR kEntry39 = 0xFD20;
// Kit palette entries 20 and 32.
inline constexpr COLOR kKit20 = 0xF800;
inline constexpr COLOR kKit32 = 0x07E0;
// An international model (its Unicode face draws the Unicode languages).
inline constexpr U32 kInternationalModel = 622;

inline POINT mercator(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

// One pixel buffer, rows top first, seen as a BITMAP (y up).
struct Surface {
  Surface() {
    pixels.assign(static_cast<size_t>(kW * kH), kBack);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap, reinterpret_cast<const U32*>(pixels.data()));
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  COLOR at(S32 x, S32 y) const { return pixels[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  void clear() { std::fill(pixels.begin(), pixels.end(), kBack); }
  S32 count(COLOR c) const { return static_cast<S32>(std::count(pixels.begin(), pixels.end(), c)); }
  bool blank() const { return count(kBack) == kW * kH; }

  std::vector<COLOR> pixels;
  BITMAP bitmap{};
};

class OverlayPane : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), kInternationalModel, P_NORMAL);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());

    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    std::fill(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES, kBack);
    gCOLOR_pcolColorTable[32] = kEntry32;
    gCOLOR_pcolColorTable[35] = kEntry35;
    gCOLOR_pcolColorTable[39] = kEntry39;

    vendor_kit::reset();
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette_[i] = static_cast<COLOR>(0x2000 + i);
    palette_[20] = kKit20;
    palette_[32] = kKit32;
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    U_CHART_GENERIC_vSetPOSMode(FALSE);

    view_ = NAV_VIEW_INFO{};
    view_.pBitmap = &pane_.bitmap;
    ASSERT_EQ(gr_InitGC(&view_.GrContext, kW, kH, pane_.pixels.data()), VENDOR_OK);
    gr_ResetRotationContext(&view_.RotContext);
    view_.CenterOffset = POINT{kW / 2, kH / 2};
    view_.nWindowWidth = kW;
    view_.nWindowHeight = kH;
    scale(16);
    view_.ptCenterMM = mercator(0.0, 0.0);
    view_.ptBoatMM = view_.ptCenterMM;
  }
  void TearDown() override {
    vendor_kit::reset();
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    U_CHART_GENERIC_vResetForTests();
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }

  // The chart scale step and its pixels per 2^20 Mercator metres.
  void scale(S32 step) {
    view_.nChartScale = step;
    view_.nPixelsPerMMM = static_cast<S32>(1u << (32 - step));
  }
  // The pane pixel of an absolute Mercator point.
  POINT pixel_of(POINT mm) const {
    POINT d{mm.x - view_.ptCenterMM.x, mm.y - view_.ptCenterMM.y};
    U_NAV_vConvertMMToPixel(&d, &view_.RotContext, view_.CenterOffset, view_.nPixelsPerMMM);
    return d;
  }
  // The absolute Mercator point shown at a pane pixel (no rotation).
  POINT mm_at(S32 px, S32 py) const {
    const double perPixel = 1048576.0 / view_.nPixelsPerMMM;
    return POINT{view_.ptCenterMM.x + static_cast<S32>(std::lround((px - view_.CenterOffset.x) * perPixel)),
                 view_.ptCenterMM.y + static_cast<S32>(std::lround((py - view_.CenterOffset.y) * perPixel))};
  }

  static void set_u32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FOURCC(id), v, P_NORMAL); }
  static void set_s32(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FOURCC(id), v, P_NORMAL); }
  static void set_float(const char (&id)[5], float v) { H_DATABASE_bUpdateValueFloat(FOURCC(id), v, P_NORMAL); }
  static void set_bool(const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FOURCC(id), v, P_NORMAL); }

  // The pixels that differ between the pane and the expected picture.
  S32 differences() const {
    S32 n = 0;
    for (size_t i = 0; i < pane_.pixels.size(); ++i) n += pane_.pixels[i] != expected_.pixels[i] ? 1 : 0;
    return n;
  }

  std::vector<COLOR> saved_;
  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  Surface pane_;
  Surface expected_;
  NAV_VIEW_INFO view_{};
};

}  // namespace overlay_test
