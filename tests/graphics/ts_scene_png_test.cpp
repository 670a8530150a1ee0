// A 3-D terrain frame as the chart view draws it, with a line strip rising
// above the tiles, written as PNG and read back with an independent decoder.
// With TORVEX_UI_PNG_DIR set the picture is also left there ("terrain3d.png").
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "board/png_write.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "ts_env.h"
#include "ts_scene.h"

namespace {

using test_support::rgb565_to_rgb888;

constexpr u16 kRoute = 0xF800;

TEST(TsScenePng, TerrainWithARisingRoute) {
  ts_test::GuardedDisplay g;
  tsDisplay* d = g.get();
  std::vector<ts_scene::Tile> tiles = ts_scene::tiles(true);
  ASSERT_EQ(tiles.size(), 128u);
  ts_scene::camera(d);
  ts_scene::draw_frame(d, tiles);
  // What the ground alone looks like along the route's rows.
  const std::vector<u16> ground(g.pixels(), g.pixels() + 800 * 480);

  // The route: from behind the camera's ground point, rising to 900 m ahead.
  i32 route[] = {-1500 * 8, -6000 * 8, 0,       -800 * 8, -1500 * 8, 100 * 8,
                 300 * 8,   2000 * 8,  350 * 8, 1800 * 8, 6000 * 8,  900 * 8};
  d->RenderMode = 0;
  tsDisplay_SetColor(d, kRoute);
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, route);
  ASSERT_EQ(tsDisplay_ProcessVertices(d, 0, 4), TRUE);
  i32 strip[4] = {0, 1, 2, 3};
  tsDisplay_DrawLineStrip(d, 3, strip);
  d->RenderMode = 1;
  EXPECT_TRUE(g.guards_intact());

  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/terrain3d.png";
  ASSERT_EQ(PNG_bWriteRgb565(path.c_str(), g.pixels(), 800, 480, 1600), TRUE);
  if (const char* keep = std::getenv("TORVEX_UI_PNG_DIR"); keep != nullptr) {
    const std::string kept = std::string(keep) + "/terrain3d.png";
    EXPECT_EQ(PNG_bWriteRgb565(kept.c_str(), g.pixels(), 800, 480, 1600), TRUE);
  }
  test_support::DecodedPng png;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(path, &png, &error)) << error;
  ASSERT_EQ(png.width, 800);
  ASSERT_EQ(png.height, 480);
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 800; ++c) ASSERT_EQ(png.at(c, r), rgb565_to_rgb888(g.at(c, r))) << c << "," << r;

  // Sky above the far edge of the tiles, ground below it: the top row is
  // sky, the bottom row is terrain everywhere.
  for (int c = 0; c < 800; ++c) {
    EXPECT_EQ(g.at(c, 0), ts_scene::kSky) << c;
    EXPECT_NE(ground[479 * 800 + c], ts_scene::kSky) << c;
  }
  // The horizon: the first terrain row at the centre column lies in the
  // upper part of the picture (tiles reach 16 km ahead, the camera looks
  // 23 degrees down from 2048 m).
  int horizon = 0;
  while (horizon < 480 && ground[horizon * 800 + 400] == ts_scene::kSky) ++horizon;
  EXPECT_GT(horizon, 20);
  EXPECT_LT(horizon, 200);
  // Water and land both show: many colours, blue ones and yellow ones.
  std::set<u16> colours(ground.begin(), ground.end());
  EXPECT_GT(colours.size(), 60u);
  int water = 0, land = 0;
  for (u16 p : ground) {
    const int r = p >> 11, gg = (p >> 5) & 63, b = p & 31;
    water += p != ts_scene::kSky && b > r;
    land += r > b + 8 && gg > 2 * b;
  }
  EXPECT_GT(water, 10000);
  EXPECT_GT(land, 10000);
  // The route: drawn over the terrain, a connected line across many rows,
  // its far end above the ground seen at its column (it rises).
  int routeRows = 0, top = 480;
  for (int r = 0; r < 480; ++r) {
    bool onRow = false;
    for (int c = 0; c < 800; ++c) onRow |= g.at(c, r) == kRoute;
    routeRows += onRow;
    if (onRow) top = std::min(top, r);
  }
  EXPECT_GT(routeRows, 150);
  EXPECT_LT(top, horizon + 40);
}

}  // namespace
