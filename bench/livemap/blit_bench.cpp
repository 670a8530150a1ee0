// Speed of the live map's palette blits into an 800 × 480 chart pane
// (compare with the page memcpy of this program): the depth picture turned
// by 30° (bilinear) and unturned (nearest), half opaque, with a share of
// transparent pixels and uniform patches as a map has them; and the
// bottom-type picture at two pixels a grid cell (code interpolation).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/g_buffers.h"
#include "livemap/t_nav_mwl_blit.h"

namespace {

constexpr S32 kW = 800;
constexpr S32 kH = 480;

BITMAP* pane() {
  static BITMAP* b = G_BUFFERS_pCreateBitmap(kW, kH, nullptr, nullptr);
  return b;
}

struct DepthScene {
  std::vector<U8> pic = std::vector<U8>(MWL_PIC_BYTES);
  std::unique_ptr<MWL_OVERLAY> ov = std::make_unique<MWL_OVERLAY>();
  IMAGE32 img{};
  DepthScene() {
    for (S32 y = 0; y < MWL_PIC_SIZE; ++y) {
      for (S32 x = 0; x < MWL_PIC_SIZE; ++x) {
        // Bands 12 pixels wide, a contour line between them, holes here and there.
        const S32 band = (x + y / 2) / 12;
        U8 v = static_cast<U8>(band % 20);
        if ((x + y / 2) % 12 == 0) v = 21;
        if (((x / 40) * 7 + (y / 40) * 3) % 11 == 0) v = 31;
        pic[static_cast<size_t>(y * MWL_PIC_SIZE + x)] = v;
      }
    }
    img = IMAGE32{pic.data(), nullptr, MWL_PIC_SIZE, MWL_PIC_SIZE, 0};
    ov->dScrCenterPixX = 800.3;
    ov->dScrCenterPixY = 799.6;
    ov->s32FrameMinX = 0;
    ov->s32FrameMaxX = MWL_PIC_SIZE;
    ov->s32FrameMinY = 0;
    ov->s32FrameMaxY = MWL_PIC_SIZE;
    ov->s32MapWeaverTransparentColorIndex = 31;
    Union_CLR pal[MWL_PALETTE_SIZE];
    for (int i = 0; i < MWL_PALETTE_SIZE; ++i) {
      pal[i] = Union_CLR{static_cast<U8>(12 * i), static_cast<U8>(255 - 6 * i), static_cast<U8>(100 + 4 * i), 160};
    }
    T_NAV_vUpdateMWLNeonColorPaletteVector(pal, 22);
  }
};

DepthScene& depth() {
  static DepthScene s;
  return s;
}

void BM_DepthBlit30Degrees(benchmark::State& state) {
  DepthScene& s = depth();
  for (auto _ : state) {
    vPutRotatedMWL_V2(pane(), &s.img, 30.0 * M_PI / 180.0, 0, 0, kW, kH, s.ov.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DepthBlit30Degrees)->Unit(benchmark::kMicrosecond);

void BM_DepthBlitUnrotated(benchmark::State& state) {
  DepthScene& s = depth();
  for (auto _ : state) {
    vPutRotatedMWL_V2(pane(), &s.img, 0.0, 0, 0, kW, kH, s.ov.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DepthBlitUnrotated)->Unit(benchmark::kMicrosecond);

void BM_BottomTypeBlitHalfScale(benchmark::State& state) {
  static std::vector<U8> pic(MWL_BT_BYTES);
  static std::unique_ptr<BT_OVERLAY> bt = std::make_unique<BT_OVERLAY>();
  for (S32 y = 0; y < 1024; ++y) {
    for (S32 x = 0; x < 1024; ++x) {
      U8 code = static_cast<U8>(16 + ((x / 5 + y / 7) % 20) * 8 + (x & 7));
      if (((x / 30) + (y / 30)) % 9 == 0) code = 8;  // no data
      pic[static_cast<size_t>(y * 1024 + x)] = code;
    }
  }
  const IMAGE32 img{pic.data(), nullptr, 1024, 1024, 0};
  for (int i = 0; i < MWL_PALETTE_SIZE; ++i) {
    bt->BTColor[i] = Union_CLR{static_cast<U8>(6 * i), static_cast<U8>(100 + 3 * i), static_cast<U8>(200 - 5 * i), 255};
  }
  bt->bValidBT = TRUE;
  bt->u16BTTransparency = 180;
  bt->s32BTTransparentColorIndex = 29;
  bt->dScale = 0.5;
  bt->dScrCenterPixX = 512.2;
  bt->dScrCenterPixY = 511.7;
  for (auto _ : state) {
    vPutRotatedBT(pane(), &img, 30.0 * M_PI / 180.0, 0, 0, kW, kH, bt.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BottomTypeBlitHalfScale)->Unit(benchmark::kMicrosecond);

}  // namespace
